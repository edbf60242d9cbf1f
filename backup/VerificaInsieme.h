#pragma once

// A backup set is trusted only once it is checked. A member is sound when it decompresses into a sound archive of
// its number: a database whose check answers "ok" and that holds the tables every version of that archive has
// (a set of an earlier version passes, the restore upgrades it afterwards). The restore checks each member so
// before it replaces anything; the backup reads back every member it wrote into the set folder against the size
// and fingerprint of the work copy it was made from before the new set takes the place of the earlier one.

#include "backup/OperazioniArchivi.h"

#include <QString>
#include <QStringList>

// The tables that every version of archive `nn` ("09"; "01" the extract of the employers database) has; empty
// for a number of no known kind.
QStringList TabelleArchivio(const QString& nn);

// How thorough the database check is: the full integrity check (indexes against their tables too), the quick one
// (pages and records), or none beyond opening it and reading its tables (a file checked whole as it was made).
enum class ControlloArchivio { Tabelle, Rapido, Completo };

// Why the file is not a sound archive of number `nn`, in words that follow a colon ("il file è vuoto"); empty
// when it is one.
QString DifettoArchivio(const QString& percorso, const QString& nn,
                        ControlloArchivio controllo = ControlloArchivio::Completo);

// The refusal of a set member: "Il file 001ARC09.zdt non contiene un archivio presenze integro: <difetto>."
QString TestoMembroNonIntegro(const QString& membro, const QString& nn, const QString& difetto);

// A step of the backup, after the work copies: each work copy that goes into the set checked as a sound archive of
// its number (its size and fingerprint are taken as it is compressed). False after the box that names the copy and
// why; a copy whose read the system refused is its read error, said in `illeggibile` when given instead of a box.
bool RegistraCopieLavoro(ContestoOperazione& ctx, QString* illeggibile = nullptr);

// The read-back of one member of the set `membro` (its own name `nome`, which it may stand under a temporary name
// of): empty when it decompresses, in a stream that writes nothing, to the size and fingerprint recorded; otherwise
// why not, as a sentence.
QString DifettoMembro(const QString& membro, const QString& nome, const ImprontaCopia& attesa);
