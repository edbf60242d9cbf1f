#pragma once

// Writing database and backup files so that a failure or a power cut never leaves a short file under the
// real name: copies through a flushed temporary file and a rename, integrity check and compaction into a
// new file.

#include "platform/Esito.h"

#include <QString>

// Replaces the destination by the source file in one rename: the destination never goes missing.
bool SostituisciFile(const QString& sorgente, const QString& destinazione, QString* errore = nullptr);
// Copies a file through a temporary file beside the target, flushed to disk, then replaces the target in
// one rename: the target is never left half written. errore (when given) receives the reason of a failure.
bool CopiaSicura(const QString& sorgente, const QString& destinazione, QString* errore = nullptr);
// Flushes a written file to disk; false when it cannot be opened or flushed.
bool ScriviSuDisco(const QString& percorso);
// Flushes a folder's entries to disk, so that the files just made in it are found after a power cut.
bool ScriviCartellaSuDisco(const QString& cartella);

// A database is sound when it opens and its integrity check answers "ok". A busy file is not damaged, nor is one
// the system could not read (an I/O error of the disk or the share: Illeggibile, its reason in `causa`).
enum class StatoDatabase { Sano, Danneggiato, Occupato, Illeggibile };
StatoDatabase VerificaDatabase(const QString& percorso, QString* causa = nullptr);

// VACUUM INTO a new file, then checks the copy. The source is only read; a copy that is not sound is removed.
Esito CompattaIn(const QString& sorgente, const QString& destinazione);
