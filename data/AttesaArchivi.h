#pragma once

// Waiting for an archive that another clerk's process holds. Every connection of the program waits the busy
// timeout for a lock, and beyond it as long as another process compacts that archive: a compaction announces
// itself with a mark beside the archive (SegnoCompattazione), held exclusive while it runs and gone with its
// process, and a save meanwhile waits for it with the busy pointer and the notice of Servizi::attesaAltrui()
// instead of failing; a wait the clerk gives up fails as a busy archive, writing nothing. An archive busy for any
// other reason still gives the busy message after the timeout.
//
// The file whose lock was refused is known exactly: a thin layer over the system's file layer of SQLite notes
// it, so that the busy message names the archive that was busy, also one attached to another's connection.

#include <QString>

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

// Tests: every read of a file of that name (in any folder) fails with SQLite's I/O error, or with the code given (what
// SQLite gives when its temporary store is full, memory is short, a file cannot be opened), from the byte given on;
// empty: none.
void SimulaErroreLettura(const QString& nome);
void SimulaErroreLettura(const QString& nome, int codice, qint64 daByte);

// The mark of a compaction of the archive, beside it.
QString SegnoCompattazione(const QString& archivio);
// The notice of a wait for another clerk's compaction of the archive.
QString TestoCompattazioneAltrui(const QString& archivio);
// Another process is compacting the archive now.
bool CompattazioneAltrui(const QString& archivio);

} // namespace AttesaArchivi
