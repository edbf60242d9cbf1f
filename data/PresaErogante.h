#pragma once

// The one way to hold an employer for anything done to its files: its mark `.Erogante-NNN.lck` in the data folder
// (platform/SegnoPresenza), held for as long as the object lives.
//
// - Condivisa: to read its archives or write inside them, as an open employer or a clerk's save does; many
//   programs hold it at once. Esclusiva: to replace, rename, create or remove its files; nobody else holds it
//   meanwhile, nor has the employer open.
// - Subito, or within the usual busy wait (AttesaArchivi::Attesa) with the busy pointer; never longer.
// - Interrotto::Rifiutato: refused while an interrupted restore's marker of the employer stands, since the next
//   start undoes or completes that restore over what the operation would write. Ammesso: the marker is not looked
//   at. DelRipristino: the restore's own hold, taken under its restore lock, which decides on a marker it finds
//   and whose restore lock is no other's hold (the start that ends a restore keeps its own locks, no hold).
// - Three answers: taken, held by another program, or the mark could not be asked (its file could not be opened,
//   made or locked: permissions, a disk error), which is nobody's hold and is never said as one.
//
// A program holds several employers in ascending code order (PreseEroganti), so that two operations over the same
// employers never wait for each other past the usual wait. No exclusive hold is kept while a box waits for the
// clerk.

#include "platform/SegnoPresenza.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class PresaErogante {
public:
    enum class Modo { Condivisa, Esclusiva };
    enum class Attesa { Subito, Usuale };
    // Rifiutato and DelRipristino are also refused while an interrupted initialization's marker stands (the next
    // start lands that initialization over what the operation wrote); Inizializzazione is Rifiutato for the
    // initialization itself, which replaces that marker with its own.
    enum class Interrotto { Ammesso, Rifiutato, DelRipristino, Inizializzazione };
    enum class Risposta { Presa, Tenuta, Impossibile };

    // In the current data folder when cartellaDati is empty. A standing marker refuses it unless the caller says
    // Ammesso (a reader that another rule keeps from writing over the marker).
    PresaErogante(short codErog, Modo modo, Attesa attesa = Attesa::Usuale,
                  Interrotto interrotto = Interrotto::Rifiutato, const QString& cartellaDati = {});
    // To replace, create or remove its files: exclusive, within the usual wait, refused over an interrupted restore.
    static PresaErogante Esclusiva(short codErog, const QString& cartellaDati = {})
    {
        return PresaErogante(codErog, Modo::Esclusiva, Attesa::Usuale, Interrotto::Rifiutato, cartellaDati);
    }
    PresaErogante(PresaErogante&&) noexcept;
    PresaErogante& operator=(PresaErogante&&) noexcept;
    ~PresaErogante();

    [[nodiscard]] Risposta risposta() const { return risposta_; }
    [[nodiscard]] bool presa() const { return risposta_ == Risposta::Presa && segno_ && segno_->preso(); }
    short codice() const { return codErog_; }
    Modo modo() const { return modo_; }
    // The mark file.
    QString percorso() const;

    // Why it was not had, naming the employer, with what is not done (an operation: "eliminazione non eseguita");
    // empty when had. Held by another: a live restore in the words its saves get, an interrupted restore in the
    // words of what the next start does, else another clerk's program (exclusive) or operation (shared), with what
    // to do; not asked: the mark file, the system's reason and what to do.
    QString perche(const QString& nonEseguita) const;
    // The same for what becomes of the employer as a whole ("non può essere aperto ora", "non è stato elaborato");
    // a live restore's words alone, which say that nothing of it can be used until its end.
    QString percheErogante(const QString& predicato) const;

    // Its file goes when it is let go (held exclusive and nobody else in this process holds it): nothing of an
    // employer created, deleted or restored stays in the folder.
    void rimuoviAlRilascio() { rimuovi_ = true; }
    void rilascia();

private:
    std::unique_ptr<SegnoPresenza> segno_;
    short codErog_ = 0;
    Modo modo_ = Modo::Condivisa;
    Risposta risposta_ = Risposta::Tenuta;
    bool rimuovi_ = false;
    QString cartella_;
    QString ripristino_;        // held by a restore: its words
    QString causa_;             // not asked: the system's reason
    bool interrotto_ = false;   // ripristino_ is an interrupted restore's

    // The cause a refusal names before what is not done; empty for another clerk's plain hold.
    QString causa() const;
};

// Holds of several employers, taken in ascending code order, each within its own wait (never longer than the
// usual one). With LasciaTutte one that cannot be had lets go of all those taken and stops there; with Prosegui
// the others are held and that one is left out.
class PreseEroganti {
public:
    struct Voce {
        short codice;
        PresaErogante::Modo modo;
    };
    enum class SeRifiutata { LasciaTutte, Prosegui };

    PreseEroganti(QList<Voce> voci, PresaErogante::Attesa attesa, PresaErogante::Interrotto interrotto,
                  SeRifiutata seRifiutata, const QString& cartellaDati = {});
    // The same mode for all.
    PreseEroganti(const QList<short>& codici, PresaErogante::Modo modo, PresaErogante::Attesa attesa,
                  PresaErogante::Interrotto interrotto, SeRifiutata seRifiutata, const QString& cartellaDati = {});

    // Every employer asked for is held.
    [[nodiscard]] bool tutte() const { return rifiutate_.empty(); }
    // The hold of an employer asked for, null when it is not held.
    const PresaErogante* presa(short codice) const;
    PresaErogante* presa(short codice);
    // Those not had, in ascending order (with LasciaTutte: the one that stopped the others).
    const std::vector<PresaErogante>& rifiutate() const { return rifiutate_; }
    // The words of the first not had (empty when all are held).
    QString perche(const QString& nonFatto) const;
    void rilascia();

private:
    std::vector<PresaErogante> prese_;
    std::vector<PresaErogante> rifiutate_;
};
