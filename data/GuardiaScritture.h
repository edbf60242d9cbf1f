#pragma once

// Commits that must never be reported done. Every connection of the program carries a check in SQLite's commit
// hook, which runs under the transaction's write locks whatever the statement, and turns the commit into a
// rollback:
// - into an employer archive whose restore has not ended: its marker RipristinoInCorso-NNN.txt stands in the
//   data folder from before the restore lets go of any archive until the restore is complete or undone, so a
//   commit there could be replaced by the undo (after a failure, or at the next start after a kill);
// - into an archive file that is no longer at its path: a deleted employer's files, or a file another program
//   replaced by renaming a new one over it (the commit would go into the unlinked file).
// A process running a restore exempts its own commits into that employer while it runs.

#include "platform/Esito.h"

#include <QString>

struct sqlite3;

namespace GuardiaScritture {

// Puts the check on a connection's handle (every connection the program opens).
void Installa(sqlite3* db);
// The same check, for a hook of its own that a connection puts in its place for a while: non-zero refuses the commit.
int Controlla(sqlite3* db);

// The error a failed statement gives, told in words when the check refused its commit on this thread (a restore
// running, to undo or to complete, an employer to restore from a backup set, a deleted or replaced archive); any
// other error as it is.
// Given the connection's handle, a write refused as read-only because a file of the connection is gone or was
// replaced (SQLite will not make the journal of a file no longer at its path) is told as such too.
Errore Traduci(const Errore& errore, sqlite3* db = nullptr);

// The restore marker and the lock a running restore holds, for employer codErog of the data folder.
QString PercorsoSegnale(const QString& cartellaDati, int codErog);
QString PercorsoBlocco(const QString& cartellaDati, int codErog);
// The restore of that employer is running now: its lock has a live holder (data/BloccoRipristino.h).
bool RipristinoVivo(const QString& cartellaDati, int codErog);
// What a save meets while a restore of the employer runs on a computer, and while the employer waits for a
// restore from a backup set to be whole again.
QString TestoRipristinoInCorso(int codErog, const QString& computer);
QString TestoEroganteBloccato(int codErog);
// The words for an archive held beyond the busy timeout when its holder is another process's restore: an
// employer's archive (NNNARCnn.mdb) while that employer's restore lock has a live holder that names its computer,
// the employers database while a restore's marker stands beside it with such a lock. They name the archive, the
// restore and its computer, and promise no short wait: a restore whose computer froze holds it for as long as that
// computer stays frozen. Empty for any other archive or holder, this process's own restores included.
// The employers database held while a whole restore's marker stands without a live lock (a run frozen in its merge
// and taken over, or past its limit) gets TestoArchivioErogantiInterrotto: it may be that run that holds it.
QString TestoArchivioDelRipristino(const QString& archivio);
// The restore of the employer interrupted on that computer (empty: not known) may hold the employers database: what
// the clerk can do.
QString TestoArchivioErogantiInterrotto(int codErog, const QString& computer);

// Before a transaction begins: waits, at most the busy timeout, while a restore runs on an archive the
// connection holds, so that a save beside a restore waits for it as for any busy archive.
void AttendiRipristini(sqlite3* db);

// While alive, this process's commits into that employer's archives pass the marker (the restore's own steps,
// its undo and its completion).
class Esenzione {
public:
    Esenzione(const QString& cartellaDati, int codErog);
    ~Esenzione();
    Esenzione(const Esenzione&) = delete;
    Esenzione& operator=(const Esenzione&) = delete;

private:
    QString segnale_;
};

} // namespace GuardiaScritture
