#pragma once

// Writing database and backup files so that a failure or a power cut never leaves a short file under the
// real name: copies through a flushed temporary file and a rename, integrity check and compaction into a
// new file.

#include "platform/Esito.h"

#include <QString>

// Replaces the destination by the source file in one rename: the destination never goes missing. errore (when given)
// receives why it could not, as a cause within a sentence (PermessiCondivisi::CausaFileNonScritto).
bool SostituisciFile(const QString& sorgente, const QString& destinazione, QString* errore = nullptr);
// Copies a file through a temporary file beside the target, flushed to disk, then replaces the target in
// one rename: the target is never left half written. errore (when given) receives the reason of a failure.
bool CopiaSicura(const QString& sorgente, const QString& destinazione, QString* errore = nullptr);

// How a new archive takes a name that another program may have just given a file of its own: never by a rename over
// it, never by writing under that name. The ways in the order they are tried; a share that lacks one goes on to the
// next.
enum class ModoPosa { Collegamento, RinominaEsclusiva, RinominaLibera };
enum class EsitoPosa { Posato, Esistente, Fallito };
// Lands `nuovo` (an archive already written whole and flushed, on the destination's file system) under
// `destinazione` in one step, only while nothing has that name: a hard link, else a rename that never replaces. A
// share that has neither takes a plain rename to the name found free only when `nomeTenuto`: the caller holds what
// keeps every other program from landing or making a file under that name meanwhile (the making's mark exclusive
// together with the employer's mark, or the employer's mark exclusive); without it the landing fails. Esistente: a
// file (or a link) was there and is left as it is. `nuovo` is gone afterwards whatever the outcome.
EsitoPosa PosaSeAssente(const QString& nuovo, const QString& destinazione, bool nomeTenuto = false);
// Tests: the ways before `primo` answer as on a share that lacks them.
void SimulaPosaDa(ModoPosa primo);

// Flushes a written file to disk; false when it cannot be opened or flushed.
bool ScriviSuDisco(const QString& percorso);
// Flushes a folder's entries to disk, so that the files just made in it are found after a power cut.
bool ScriviCartellaSuDisco(const QString& cartella);

// A database is sound when it opens and its integrity check answers "ok"; damaged only when the check answers with
// faults or SQLite gives its code of damage. A busy file is not damaged, nor is one whose check could not be made
// (an I/O error of the disk or the share, no room for SQLite's temporary store, no memory, a file that cannot be
// opened, a file closed to this account, no file in its place: Illeggibile, what it met in words in `causa`, and as
// the error with SQLite's code in `errore`).
enum class StatoDatabase { Sano, Danneggiato, Occupato, Illeggibile };
StatoDatabase VerificaDatabase(const QString& percorso, QString* causa = nullptr, Errore* errore = nullptr);
// The same judgement by SQLite's quick check, which leaves out the indexes' agreement with their tables, without the
// words: on a read-only connection of its own through SQLite's C API (Qt's connections belong to the thread that made
// them), so it may run on any thread. For a file nobody writes meanwhile (a safety copy).
StatoDatabase VerificaRapida(const QString& percorso);
// An I/O error of the disk or the share (also as an extended code): it says nothing of the file's content.
bool ErroreDiLettura(const Errore& errore);

// VACUUM INTO a new file, then checks the copy. The source is only read; a copy that is not sound is removed.
// `sostituisce`: the file the copy is to replace, whose access it takes (platform/PermessiCondivisi.h).
Esito CompattaIn(const QString& sorgente, const QString& destinazione, const QString& sostituisce = {});
