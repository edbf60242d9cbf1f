#pragma once

// A backup set is trusted only once it is checked. A member is sound when it decompresses into a sound archive of
// its number: a database whose check answers "ok" and that holds the tables every version of that archive has
// (a set of an earlier version passes, the restore upgrades it afterwards). The restore checks each member so
// before it replaces anything; the backup reads back every member it wrote into the set folder against the size
// and fingerprint of the work copy it was made from before it says the employer is done.

#include "backup/OperazioniArchivi.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The tables that every version of archive `nn` ("09"; "01" the extract of the employers database) has; empty
// for a number of no known kind.
QStringList TabelleArchivio(const QString& nn);

// How thorough the database check is: the full integrity check (indexes against their tables too) or the quick
// one (pages and records).
enum class ControlloArchivio { Rapido, Completo };

// Why the file is not a sound archive of number `nn`, in words that follow a colon ("il file è vuoto"); empty
// when it is one.
QString DifettoArchivio(const QString& percorso, const QString& nn,
                        ControlloArchivio controllo = ControlloArchivio::Completo);

// The refusal of a set member: "Il file 001ARC09.zdt non contiene un archivio presenze integro: <difetto>."
QString TestoMembroNonIntegro(const QString& membro, const QString& nn, const QString& difetto);

// What the backup knows of the work copies it puts into the set, entry by entry (NNNARCnn).
struct ImprontaCopia {
    qint64 dimensione = -1;
    QByteArray hash;   // BLAKE2b-256, hex
};
using RegistroInsieme = QMap<QString, ImprontaCopia>;

// A step of the backup, after the work copies: each work copy that goes into the set checked as a sound archive of
// its number, its size and fingerprint recorded. False after the box that names the copy and why.
bool RegistraCopieLavoro(ContestoOperazione& ctx, RegistroInsieme& registro);
// A step of the backup, after the copy into the set folder: every member read back from there, decompressed into
// the run's temporary folder, its size and fingerprint compared with those recorded and its archive checked.
// False after the box that names the member and why.
bool RileggiInsieme(ContestoOperazione& ctx, const RegistroInsieme& registro);

// The read-back of one member: empty when it decompresses (into `decompresso`, removed afterwards) to the bytes
// recorded and they are a sound archive of its number; otherwise why not, as a sentence.
QString DifettoMembro(const QString& membro, const QString& nn, const ImprontaCopia& attesa,
                      const QString& decompresso);
