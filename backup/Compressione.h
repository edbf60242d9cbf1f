#pragma once

// The compression of a backup set: one file into one gzip file and back, and the step that compresses the
// work copies of an employer's set (and, in the other modes, puts a set back).

#include "backup/OperazioniArchivi.h"

#include <QByteArray>
#include <QString>

#include <functional>

// No archive of a set decompresses to more than this: below 4 GiB, so that the gzip trailer states its size whole.
inline constexpr qint64 MassimoDecompresso = qint64(4) * 1024 * 1024 * 1024 - 1;
// What a decompression leaves free on its disk.
inline constexpr qint64 MargineDisco = qint64(64) * 1024 * 1024;

// One file into one gzip file (level 9), streamed through fixed buffers, written under a temporary name and
// renamed when complete: no partial output is ever left under `destinazione`. Outputs are work files, not
// flushed to disk here (the copy that keeps them does). `stato` receives a
// short Italian text for ZipStatus, of success or of what failed. Given `hash` and `dimensione`, the BLAKE2b-256
// fingerprint (as ImprontaFile's) and size of the bytes compressed, taken as they are read. A disk that fills under
// the output stops the writing and the file is read on to its end: false, `senzaSpazio` (when given) set, and `stato`
// names the output's folder with the room the whole output needs and the room free there. `campoExtra`, when given,
// goes into the gzip header as its extra field (whole subfields, at most 65535 bytes).
bool ComprimiFile(const QString& sorgente, const QString& destinazione, QString& stato, QByteArray* hash = nullptr,
                  qint64* dimensione = nullptr, bool* senzaSpazio = nullptr, const QByteArray& campoExtra = {});
// What a decompression found of its file, beyond its status text.
struct EsitoDecompressione {
    bool integro = false;            // read to the end of one whole stream (CRC-32 and length) with nothing after it
    qint64 dimensione = -1;          // what it decompresses to, once read whole
    bool senzaSpazio = false;        // whole, but its output did not fit on its disk with MargineDisco to spare
    bool letturaRifiutata = false;   // the system refused a read of the file (a failing disk, a share that drops it)
};

// The reverse: the gzip CRC-32 and length are checked and trailing data is refused. A file whose last four bytes
// declare more than MassimoDecompresso is refused before anything is written, one whose output passes the bound as
// soon as it does; one whose output passes what its own trailer declares, but not the bound, is damaged. The output
// is written only while MargineDisco stays free on the disk of `destinazione`; past that the file is read on to its
// end, writing nothing, and refused as damaged when it is, otherwise in words naming that disk's folder with the room
// it needs and the room free. Nothing of a refused file is left.
// `sostituisce`: the file the output is to replace later, whose access it takes (else `destinazione`'s).
bool DecomprimiFile(const QString& sorgente, const QString& destinazione, QString& stato,
                    const QString& sostituisce = {});
// The same with an explicit bound on the output (the tests'); 0 or less: no bound. `liberi` >= 0: the room of the
// disk, which held that many bytes free. `esito`, when given, gets what was found of the file.
bool DecomprimiFile(const QString& sorgente, const QString& destinazione, QString& stato, qint64 massimo,
                    qint64 liberi = -1, EsitoDecompressione* esito = nullptr, const QString& sostituisce = {});
// A gzip file read through and checked as DecomprimiFile does, with the same bounds, writing nothing: the
// fingerprint (as ImprontaFile's) and size of what it decompresses to. `letturaRifiutata`, when given, is set when a
// read of the file failed (the disk's or the share's failure, not the file's).
bool LeggiDecompresso(const QString& sorgente, QString& stato, QByteArray* hash, qint64* dimensione,
                      qint64 massimo = MassimoDecompresso, bool* letturaRifiutata = nullptr);
// The same reading with its output handed to `scrivi` block by block; false from `scrivi` stops it (false, `stato`
// untouched by that stop).
bool LeggiDecompressoIn(const QString& sorgente, const std::function<bool(const char*, qint64)>& scrivi, QString& stato,
                        qint64 massimo = MassimoDecompresso, bool* letturaRifiutata = nullptr);

// The size a gzip file says it decompresses to (its last four bytes: exact below 4 GiB for a whole file, anything
// for one cut short or followed by other data), -1 when it cannot be read.
qint64 DimensioneDecompressa(const QString& compresso);

// The archive numbers a set may hold, and whether an entry of ListaFile enters the set.
bool NumeroInsieme(const QString& nn);
bool EntraNellInsieme(const QString& voce, bool copiaElaborati);

// The folder of the run's own for the employer in hand (StatoOperazioniArchivi::Lavoro), made at the first call:
// two programs that back up one employer at once never meet on a work file. Null, after the box titled `titolo`
// that says why, when it cannot be made.
CartellaOperazione* CartellaDiLavoro(StatoOperazioniArchivi& s, const QString& titolo);
// A new, empty one in place of the folder the state holds (removed with its files).
CartellaOperazione* NuovaCartellaLavoro(StatoOperazioniArchivi& s, const QString& titolo);
// The name of an entry's work copy: NNNARCnn.mdk.
QString NomeCopiaLavoro(const QString& voce);
// The work copy of an entry in the run's folder; empty while the state holds none.
QString PercorsoCopiaLavoro(const StatoOperazioniArchivi& s, const QString& voce);
// The compressed file of an entry in "ZipFiles".
QString PercorsoCompresso(const QString& voce);

// 0 compresses the set's work copies into "ZipFiles" (their sizes and fingerprints into ImpronteCopie), and sets
// `spazio` (when given) when that folder's disk had no room, said in the one box with the folder and the figures;
// 1 restores a set, 2 recovers the INAIL numbering from its extract, 3 puts back the attendance archive; above 3
// nothing, true.
bool ComprimiFiles(ContestoOperazione& ctx, int modo, bool* spazio = nullptr);
