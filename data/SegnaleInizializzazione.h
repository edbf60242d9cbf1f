#pragma once

// The marker of an initialization "Totale" that is landing an employer's archives: InizializzazioneInCorso-NNN.txt
// in the data folder. The run writes it once the templates are copied aside into its folder of the data folder
// and every archive is held, before anything lands; it removes it once every archive is written and every other
// archive of the employer removed. A marker found at a start means the run was cut short after it decided: the
// start lands the copies again (data written from them twice is the same), or, when it cannot, the employer stays
// refused until an initialization "Totale" of it ends. Never the templates' 04 beside the old 09.
//
// Its first line is the BLAKE2b-256 fingerprint of everything after it, so that a marker cut or spoilt is not
// obeyed; it names its folder by its name within the data folder, each copy with its size and fingerprint, and
// the archives to remove.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace SegnaleInizializzazione {

struct Copia {
    QString nome;   // the archive's file name, the same in the folder and in the data folder
    qint64 dimensione = 0;
    QByteArray hash;
};

struct Segnale {
    QString cartella;     // the folder of the copies, by its name within the data folder
    QList<Copia> copie;   // the archives written from the copies
    QStringList tolti;    // the archives removed, by file name
};

QString Percorso(const QString& cartellaDati, int codErog);
// The prefix of the run folders of an employer: "Inizializzazione-NNN-".
QString PrefissoCartella(int codErog);

// The marker's text, fingerprint first.
QByteArray Testo(const Segnale& segnale);
// Written whole (a flushed temporary file renamed into place).
bool Scrivi(const QString& cartellaDati, int codErog, const Segnale& segnale);

struct Lettura {
    bool presente = false;   // a marker is there
    bool valido = false;     // whole, consistent, its folder and every copy there with its size and fingerprint
    QString motivo;          // why it is not valid
    QString negato;          // a file of it closed to this account: not damaged, only the office can open it
    Segnale segnale;
};
Lettura Leggi(const QString& cartellaDati, int codErog);

// The words of an employer whose marker stands, empty when there is none: it will be completed at the next start,
// or (not valid) the initialization must be run again.
QString TestoInterrotta(const QString& cartellaDati, int codErog);

} // namespace SegnaleInizializzazione
