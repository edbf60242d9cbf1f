#pragma once

// The marker of an employer's restore, RipristinoInCorso-NNN.txt in the data folder: from before the restore lets
// go of any archive until it is complete or undone it says what the next start must do, and keeps every other
// commit out of the employer's archives (data/GuardiaScritture.h).
//
// A marker found in a data folder belongs to that folder, whatever path reaches it: the folders it names (the
// safety folder and the staging folder) are written by name and read back by name inside the folder where the
// marker is, so that workstations that mount the share at different places, or reach it through a link, read
// the same marker. An earlier version wrote absolute paths: their last element is read the same way, and its
// safety folder under a program's BakFiles is used where it is.

#include <QByteArray>
#include <QList>
#include <QString>

#include <QStringList>
#include <optional>

namespace SegnaleRipristino {

// A safety copy as the restore wrote it: its size and BLAKE2b-256 fingerprint, taken while it was written.
struct Copia {
    QString nome;
    qint64 dimensione = -1;
    QByteArray hash;   // hex
};

struct Segnale {
    QString codice;          // NNN
    QString sicurezza;       // the safety folder, resolved in the data folder (or an older BakFiles one)
    QString nomeSicurezza;   // as the marker writes it
    QString preparazione;    // the staging folder, resolved in the data folder; empty when none is named
    QStringList nomi;        // archive names of NNN the run writes (an older marker: its pattern's files)
    QStringList esistenti;   // those that existed before the run (an older marker: all of them)
    // How many of `nomi`, in their order, the run may have written: it says so before each write, so the ones
    // after are as they were (an older marker: all of them).
    qsizetype toccati = -1;
    QList<Copia> copie;   // the figures of the safety copies (none in a marker of an earlier version)
    QString sigillo;
    bool sigilloErogante = false;   // the employer's own seal (an older marker: the folder's)
    QByteArray
        precedente;        // the marker this restore found (an employer not whole before it), written back by its undo
    QString danneggiata;   // a safety copy a start found damaged: the undo cannot run
    int controlliFalliti = 0;   // archive checks of a completion that failed
    QString computer;           // the computer the restore ran on, as its lock named it (none in an older marker)
    bool valido = false;
    // Not read at all: the file is there but closed to this account. Nothing is known of it, and it is not damaged.
    bool negato = false;
};

QString Percorso(const QString& cartellaDati, int codErog);
// The name of a restore's staging folder in the data folder.
QString NomePreparazione(int codErog);
// Reads the employer's marker of the data folder; not valid when it is not whole (its proof, the first line, does
// not match what follows; one of an earlier version, without proof, lacks a field its version always wrote), when
// its fields contradict each other, when it names anything but the employer's own restore files, or is no marker.
// A marker that is not valid is obeyed by nobody.
Segnale Leggi(const QString& cartellaDati, int codErog);
Segnale Analizza(const QString& cartellaDati, const QString& nnn, const QByteArray& testo);
// The marker's text, its proof first.
QByteArray Testo(const Segnale& segnale);
// Written whole under another name, flushed, then renamed into place.
bool Scrivi(const QString& percorso, const QByteArray& testo);
// The BLAKE2b-256 fingerprint (hex) of a text: the first line of a marker that proves it whole.
QByteArray ImprontaTesto(const QByteArray& testo);

// The seal of a restore as read in the employers database: read (the employer's seal of its last complete
// restore when `perErogante`, else the folder's older one; empty when none), or not read at all, which tells
// nothing either way: the database in use past the wait, missing, not readable, or open but damaged (empty, its quick
// check not "ok", its employers' table missing).
// The seal as read, or why it could not be read. It answers itself whether it is the seal a marker keeps: the same,
// another (none included), or not read, which is neither; no value leaves it to be compared by mistake.
class LetturaSigillo {
public:
    LetturaSigillo() = default;   // not read, no reason yet
    static LetturaSigillo Letto(QString valore)
    {
        LetturaSigillo l;
        l.valore_ = std::move(valore);
        return l;
    }
    static LetturaSigillo NonLetto(QString causa, bool occupato = false)
    {
        LetturaSigillo l;
        l.causa_ = std::move(causa);
        l.occupato_ = occupato;
        return l;
    }

    enum class Confronto { Stesso, Altro, NonLetto };
    [[nodiscard]] Confronto confronta(const QString& sigillo) const
    {
        if (!valore_)
            return Confronto::NonLetto;
        return *valore_ == sigillo ? Confronto::Stesso : Confronto::Altro;
    }
    bool letto() const { return valore_.has_value(); }
    // Not read: another program holds the employers database.
    bool occupato() const { return occupato_; }
    // Not read: why, for the clerk.
    const QString& causa() const { return causa_; }

private:
    std::optional<QString> valore_;
    QString causa_;
    bool occupato_ = false;
};
// `perDecidere`: read under the database's write lock, so that a restore still inside the transaction of its merge
// (which holds that lock from its first row to its commit's end) makes the seal unreadable rather than absent.
// Every read waits as every connection of the program does.
LetturaSigillo LeggiSigillo(const QString& cartellaDati, int codErog, bool perErogante, bool perDecidere = false);
// Tests: the next reads of the seal fail with this SQLite error (0: as the program reads).
void SimulaErroreSigillo(int codice);

// The safety copy of an archive in the safety folder (a plain file, not a link), empty when there is none.
QString CopiaDi(const QString& sicurezza, const QString& nome);

// What the next start will do with a marker.
enum class Destino {
    Annullare,    // the restore stopped before its end: the safety copies go back
    Completare,   // it was sealed whole: its archive check is still to run
    Bloccato,     // it cannot be undone (the marker damaged, a safety folder or copy missing or damaged): only a
                  // new restore mends it
    Indeciso      // its seal could not be read: neither undone nor completed until a start reads it
};
// Judged on what can be seen without reading the copies whole (their presence and size); a copy whose bytes
// the start found damaged is recorded in the marker. `lettura`, when given, gets the seal's reading (Indeciso:
// why it could not be read).
Destino DestinoDi(const QString& cartellaDati, const Segnale& segnale, LetturaSigillo* lettura = nullptr);

} // namespace SegnaleRipristino
