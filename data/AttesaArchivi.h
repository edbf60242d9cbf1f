#pragma once

// Waiting for an archive that another clerk's process holds. Every connection of the program waits the busy
// timeout for a lock, and beyond it as long as another process compacts that archive: a compaction announces
// itself with a mark beside the archive (SegnoCompattazione), held exclusive while it runs and gone with its
// process, and a save meanwhile waits for it with the busy pointer and the notice of Servizi::attesaAltrui()
// instead of failing; a wait the clerk gives up fails as a busy archive, writing nothing. An archive busy for any
// other reason still gives the busy message after the timeout.
//
// The file whose lock was refused is known exactly: a thin layer over the system's file layer of SQLite notes
// it, so that the busy message names the archive that was busy, also one attached to another's connection; so is a
// file SQLite could not make (a journal, a commit's super-journal, a temporary file), named by the folder it was
// refused in.

#include "platform/Esito.h"

#include <QString>

#include <optional>

struct sqlite3;

namespace AttesaArchivi {

// The busy timeout, in milliseconds.
constexpr int Attesa = 5000;

// Puts the layer that notes refused locks under every later connection of the process (once).
void Prepara();
// The program's busy handler on a connection.
void Installa(sqlite3* db);

// The file of the last lock refused on this thread since Azzera(); empty when none was.
void Azzera();
QString UltimoOccupato();

// A read the system refused (a failing disk, a share that drops reads) is handed to SQLite as a plain read error
// (SQLITE_IOERR_READ): the system's own layer gives some as SQLITE_IOERR_CORRUPTFS, which SQLite turns into damage,
// and its checks list a page they could not read as a fault of the file. Each is counted for its file (a journal's
// for its archive): a judge of damage takes the count before its reads and compares it after, and damage met while it
// grew is that file's read error, never damage. A file is damaged only when SQLite finds it so with every read given.
quint64 LettureRifiutate(const QString& percorso);
// The file of the last read refused on this thread since Azzera(); empty when none was.
QString UltimaLetturaRifiutata();
// An error of damage or of the disk given by a statement during which the system refused a read (on this thread,
// since Azzera()): made that read's error, and the file whose read was refused returned; else empty, the error as it
// was.
QString LetturaRifiutataNellErrore(Errore& errore);
// The read error of a file the system refused a read of while its damage was judged: said as the disk's or the
// share's failure on it (TestoErroreSqlite), never as damage.
Errore ErroreLetturaRifiutata(const QString& percorso);

// A file SQLite could not make for a statement on this thread since Azzera() (a journal or a commit's super-journal
// beside its archive, a temporary file), as the system refused it; none when SQLite made every file it asked for.
std::optional<FileNonCreato> UltimoFileNonCreato();

// Tests: every read of a file of that name (in any folder) fails with SQLite's I/O error, or with the code given (what
// the system's layer gives for a read the disk refused, SQLITE_IOERR_CORRUPTFS; what SQLite gives when its temporary
// store is full, memory is short, a file cannot be opened), from the byte given on; only the first such read when
// `unaVolta`; empty: none. It stands below the layer: what it gives is handled as the system's own answer.
void SimulaErroreLettura(const QString& nome);
void SimulaErroreLettura(const QString& nome, int codice, qint64 daByte, bool unaVolta = false);

// The mark of a compaction of the archive, beside it.
QString SegnoCompattazione(const QString& archivio);
// The notice of a wait for another clerk's compaction of the archive.
QString TestoCompattazioneAltrui(const QString& archivio);
// Another process is compacting the archive now.
bool CompattazioneAltrui(const QString& archivio);

} // namespace AttesaArchivi
