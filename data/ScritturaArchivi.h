#pragma once

// A whole archive written into an archive file through SQLite's online backup, under the file's own locks:
// another clerk's connection on the file stays valid and reads the new content at its next access, a hot
// journal of the file is rolled back first, and a file another process keeps busy beyond the busy timeout
// refuses instead of being overwritten. Nothing is ever renamed over an archive file.

#include "platform/Esito.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class ScritturaArchivio {
public:
    // The destination is created when it does not exist.
    ScritturaArchivio(const QString& sorgente, const QString& destinazione);
    ~ScritturaArchivio();   // a write not completed leaves the destination as it was and releases its lock
    ScritturaArchivio(const ScritturaArchivio&) = delete;
    ScritturaArchivio& operator=(const ScritturaArchivio&) = delete;

    // Takes the destination's exclusive lock, waiting at most the busy timeout, and keeps it until the write
    // or the end of the object. An error whose ArchivioOccupato() is true when the file stayed busy. Where SQLite
    // finds no database or damage in the first page of either file (a live archive whose header a failing disk
    // spoilt, or the damaged file it was, kept and now put back), no transaction can lock the destination: its own
    // lock is taken through SQLite's handle of the file, and the write copies the source's bytes as they are (the
    // caller has checked a source that must be an archive).
    Esito blocca();
    // After blocca(): the destination is locked through its file handle and written byte for byte.
    bool bloccataComeFile() const;
    // After blocca(): the destination's bytes as they stand under the lock, into a new file flushed to disk (a
    // safety copy that no other clerk's commit can slip past); `hash` gets their BLAKE2b-256 fingerprint (hex), taken
    // as they are written. `continua` is asked between blocks: false gives the copy up (SQLITE_ABORT).
    Esito copiaSicurezza(const QString& copia, QByteArray* hash = nullptr, const std::function<bool()>& continua = {});
    // Copies every page of the source and commits (taking the lock first when it was not taken). `continua` is
    // asked before every write that reaches the destination or its journal and last at the commit itself: false
    // gives the write up (SQLITE_ABORT) and from then on nothing more reaches those files, not even a rollback:
    // the destination reads as it was for whoever opens it next (its journal, if any, is rolled back then).
    Esito scrivi(const std::function<bool()>& continua = {});
    // After a scrivi() that committed: `continua`, asked right after the commit, said false. The commit may have
    // come after the run lost the right to write, in the moment between the last look and the commit.
    bool scrittaDopoRevoca() const;

    QString sorgente() const;
    QString destinazione() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The BLAKE2b-256 fingerprint (hex) and size of an archive file's bytes as they stand under its shared lock (a hot
// journal rolled back first); a file that is no database is read as it is. An error whose ArchivioOccupato() is true
// when another process keeps it in a write.
Esito ImprontaFileArchivio(const QString& archivio, QByteArray* hash, qint64* dimensione);

// BLAKE2b-256 fingerprint (hex) of a plain file, with its size, read whole through SQLite's file layer and without
// any lock (a file another program holds is read as it stands; one this process holds keeps its locks). A read that
// fails says why by SQLite's code kept in the error with the file (SQLITE_CANTOPEN, SQLITE_IOERR..., SQLITE_NOMEM),
// and the reads that tests make fail (AttesaArchivi::SimulaErroreLettura) fail here too.
Esito ImprontaFileLetto(const QString& percorso, QByteArray* hash, qint64* dimensione);
// The same; false when it cannot be read.
bool ImprontaFile(const QString& percorso, QByteArray* hash, qint64* dimensione);

// The same fingerprint of bytes given a block at a time, taken while they pass for something else (a compression).
class ImprontaFlusso {
public:
    ImprontaFlusso();
    ~ImprontaFlusso();
    ImprontaFlusso(const ImprontaFlusso&) = delete;
    ImprontaFlusso& operator=(const ImprontaFlusso&) = delete;
    void aggiungi(const char* dati, qint64 n);
    // The fingerprint (hex) of every byte given; once, at the end.
    QByteArray esadecimale();

private:
    struct Stato;
    std::unique_ptr<Stato> stato_;
};

// Rolls back the journal a write that failed left beside an archive, by opening the archive for writing as any
// program would; false when the archive stays busy or cannot be opened.
bool RiprendiGiornale(const QString& archivio);

// One archive copied whole from start to end into an archive file (through ScritturaArchivio).
Esito CopiaArchivio(const QString& sorgente, const QString& destinazione);

// A safety copy of a live archive into a new file: its bytes as they stand under the archive's shared lock
// (a hot journal rolled back first, no other process's commit halfway), read in large blocks through SQLite's
// own handle of the file, written and flushed to disk. A busy archive gives an error whose ArchivioOccupato()
// is true; nothing of a copy that failed is left.
Esito CopiaSicurezzaArchivio(const QString& sorgente, const QString& destinazione);

// The room a repair lacked on one disk: the folder it writes there, the bytes it needs there in all and the bytes
// free there once the repair has given back what it wrote.
struct SpazioRiparazione {
    QString cartella;
    qint64 necessari = 0;
    qint64 liberi = 0;
};

// A damaged archive mended in place without losing another clerk's commit: the file's write lock is taken first
// and held to the end; under it the file's bytes are copied into `copia` (the file as it was, kept), that copy is
// compacted, its indexes are built anew from its tables, and it is written back into the file. A file found sound
// under the lock (mended by another clerk meanwhile) is left alone and `copia` untouched. `compattando` runs once
// the copy is made. An error whose ArchivioOccupato() is true when the file stayed busy; after any error the file
// is as it was. A step refused for lack of room (the copy beside the file, the compacted copy and the write-back's
// source in the temporary folder, the write-back's journal beside the file) gives an error numbered SQLITE_FULL
// and, in *spazio, where and how much room the whole repair needs; the copy it made is then removed.
Esito RiparaArchivio(const QString& archivio, const QString& copia, const std::function<void()>& compattando = {},
                     SpazioRiparazione* spazio = nullptr);

// For tests: the writes of whole archives fail as on a full disk once this many more bytes went through them
// (negative: no limit, as in the program).
void SimulaDiscoPieno(qint64 byteAncora);
