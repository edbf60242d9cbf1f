#pragma once

// A mark that other clerks' programs see while this process holds it and that goes with the process however it
// ends (a kill included): a byte-range lock on a small file of its own in the data folder (fcntl on Unix,
// LockFileEx on Windows), which a shared folder passes on to the other computers through its file locks. Held
// shared by several processes, or exclusive by one.
//
// Never on a database file: the locks of a process on a file are dropped when any of its descriptors of that
// file closes, SQLite's own included. For the same reason this process keeps one descriptor per mark file, shared
// by every holder in it whatever path each came by (a link, a bind mount: the file is known by its device and
// inode), and never closes a second one while it holds the first.
//
// The file it makes can be locked by every account that may write in the folder (read and write for all, whatever
// the creating account's umask): it holds nothing, the folder's own permissions decide who reaches it, and an
// account that cannot lock it would be kept out of the employer by nobody.

#include <QPair>
#include <QString>

class SegnoPresenza {
public:
    enum class Modo { Condiviso, Esclusivo };

    explicit SegnoPresenza(QString percorso);
    ~SegnoPresenza();   // releases
    SegnoPresenza(const SegnoPresenza&) = delete;
    SegnoPresenza& operator=(const SegnoPresenza&) = delete;

    // Taken; held by another process in a mode that excludes this one; or not asked at all, since the mark file
    // could not be opened, made or locked for another reason (permissions, an I/O error, a full disk): that is
    // nobody's hold, and causa() says why.
    enum class Risposta { Preso, Tenuto, Impossibile };

    // Takes the mark (creating its file), trying again for at most attesaMs (-1: for as long as it takes) while
    // another process holds it in a mode that excludes this one. Holders in this process never exclude each other.
    Risposta prova(Modo modo, int attesaMs = 0);
    // The same, true only when taken.
    bool prendi(Modo modo, int attesaMs = 0) { return prova(modo, attesaMs) == Risposta::Preso; }
    // Why the last prova() could not ask, in words (empty after any other answer).
    const QString& causa() const { return causa_; }
    // The last prova() could not ask since the file is not there and cannot be made: the folder is one this
    // account may only read, or on a read-only file system. Nobody holds such a mark.
    bool nonCreabile() const { return nonCreabile_; }
    void rilascia();
    // Releases an exclusive mark and removes its file, so that nothing of it stays in the folder.
    void rilasciaERimuovi();
    bool preso() const { return preso_; }
    const QString& percorso() const { return percorso_; }

    // Whether a process other than this one holds the mark now, in any mode (no file: nobody).
    static bool TenutoDaAltri(const QString& percorso);

private:
    QString percorso_;
    QPair<quint64, quint64> chiave_;   // the file held: device and inode
    Modo modo_ = Modo::Condiviso;
    bool preso_ = false;
    QString causa_;
    bool nonCreabile_ = false;
};
