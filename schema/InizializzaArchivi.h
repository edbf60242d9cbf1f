#pragma once

// The archive initialization: chosen tables of chosen employers reset from the template archives, or an
// employer's whole archive set made again. The run state (lists, paths, the six connections of the employer
// being processed, the error count) lives here; the window only reads its choices and shows the bar.

#include "data/Database.h"
#include "data/PresaErogante.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The edition whose duplication and initialization leave out some tables: the product name in capitals is
// "VOLDRA".
bool EdizioneRidotta(const QString& nomeProdotto);

class InizializzazioneArchivi {
public:
    static constexpr int NumeroCaselle = 30;
    using Caselle = std::array<bool, NumeroCaselle>;

    // Captions of the boxes C1(0) .. C1(29).
    static const QStringList& Didascalie();
    // Boxes disabled in the reduced edition.
    static const QList<int>& CaselleRidotte();

    QString ElencoErog;   // three digits per employer
    QString ElencoPerc;   // five digits per worker: the employer being processed

    QString PathModello4, PathModello5, PathModello7;
    QString PathArc04, PathArc05, PathArc07, PathArc09;
    Connessione cnModello4, cnModello5, cnModello7;
    Connessione cnArc04, cnArc05, cnArc07;
    int Errori = 0;
    // The employers of the last run left as they were or not completed, each in the clerk's words: another clerk or
    // operation held it, or one of its archives was kept busy by another program.
    QStringList Rifiuti;
    // The employers of the last run where an operation failed, one line each: "Erogante NNN: " and the reasons its
    // results carried.
    QStringList Falliti;

    // Paths and the six connections of one employer; its worker list is the run's, or every worker of its
    // AnaDP when several employers are selected.
    Esito ApriErogante(short codErog, const QString& elencoPercRun);
    void ChiudiErogante();

    // Types: 0 template rows written over the existing ones, 1 delete and copy, 2 and 4 delete, 3 blank the
    // DM10 descriptions. A failure shows its description and gives 1; the table stays as it was. An archive another
    // program keeps busy shows nothing and is noted in Occupato() instead, as by the other operations that give 1.
    int IniziaTabella(const QString& tabella, int tipo, int archivio, int primaColonna = 0);
    // Several IniziaTabella steps on archive 04 in one transaction (one box).
    struct Passo {
        QString tabella;
        int tipo = 0;
        int primaColonna = 0;
    };
    int IniziaTabelle(const QList<Passo>& passi, const QString& sqlFinale = {});
    int IniziaTabellaIRPEF();
    int IniziaTabellaGP();
    int IniziaTabellaF24(short codErog);
    // Each listed worker's row cleared (every field after the first set to 0), or added when missing.
    Esito AzzeraTabella(const QString& tabella, int archivio);
    Esito AzzeraTabelle(const QStringList& tabelle, int archivio);
    // The listed workers deleted from the 23 worker tables of archives 04, 05 and 07 together; worker 1 is
    // there afterwards.
    Esito EliminaPercipiente();

    // The employer's archive set made again, under its mark held exclusive: archives 04, 05 and 07 written in place
    // from their templates through SQLite, the others removed. Every archive's write lock is had before anything
    // is written, so that an archive another program keeps busy refuses the whole (an error whose
    // ArchivioOccupato() is true) and no journal of another program's transaction is ever removed.
    // The templates are copied first into a folder of the run in the data folder, and the marker
    // (data/SegnaleInizializzazione.h) written before anything lands: a run cut short from then on is landed whole by
    // the next start. A failure after the marker keeps it and the copies for that start.
    // Run under the hold given, which Presa() takes as the initialization does (refused over another's marker).
    static Esito RicreaArchivi(const PresaErogante& presa);
    static PresaErogante Presa(short codErog);
    // At the start: each employer whose "Totale" was cut short after its marker is landed from its copies, under
    // its mark; one that cannot be is named, and stays refused at its opening until it is, or until a "Totale"
    // of it ends. The run folders no marker names are removed. Returns how many were completed.
    static int ConcludiInterrotte(const QString& cartellaDati);
    // Whether the employer's row is still in the employers database of the data folder; an error when it cannot be
    // read. Asked once its mark is held: a deletion that ran while the run waited for it leaves no row.
    static Risultato<bool> ErogantePresente(short codErog);
    static QString TestoEroganteAssente(short codErog);
    static constexpr long ErroreEroganteAssente = 3047;

    // The run over ElencoErog, each employer under its mark held exclusive from its first write to its last, its
    // boxes shown once the mark is let go. An employer whose mark cannot be had, or whose archive another program
    // keeps busy, is left (or left uncompleted) and told in Rifiuti; the others are done. avanza receives the
    // bar's value; dopoEliminazione runs after box 1. Returns the ending error; Errori holds the count of failed
    // operations.
    Esito Esegui(Caselle caselle, const QString& elencoPercRun, const std::function<void(int)>& avanza,
                 const std::function<void()>& dopoEliminazione);

    static QStringList TabelleDipendente();   // the 23 per-worker tables, "a05."/"a07." prefixed when attached

    // The busy archive that stopped the last table operation, if any.
    const std::optional<Errore>& Occupato() const { return occupato_; }

private:
    // The action of box c for the employer; an error that ends the run.
    Esito casella(int c, Caselle& caselle, short codice, const std::function<void()>& dopoEliminazione);
    // True when the error is a busy archive, noted for the run.
    bool occupato(const Esito& e);
    std::optional<Errore> occupato_;
    // A failure that is no busy archive: its reason noted for the employer being processed.
    void fallito(const Esito& e);
    QStringList motivi_;
    Connessione archivio(int numero) const;
    Connessione modello(int numero) const;
    // Why the connection of archive (or template) `numero` is not open: its file missing, or closed.
    Esito chiusa(int numero, bool diModello = false) const;
    Esito passo(int numero, const QString& tabella, int tipo, int primaColonna);
    Esito azzera(const Connessione& cn, const QString& tabella);
    QList<qint64> codici() const;
};
