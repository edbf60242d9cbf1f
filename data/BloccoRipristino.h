#pragma once

// The lock of an employer's restore, Ripristino-NNN.lock in the data folder, held by a restore (or by the start
// that undoes or completes one) from its first step to the end of the archive check after it.
//
// The office's workstations are computers of their own that can crash or freeze at any moment, and a process id
// proves nothing to another computer. So the file names its holder (a random token, the computer's name, machine
// id and boot id, the process id), and while it is held a thread of the holder rewrites its last byte every
// second: the file's modification time, set by the share itself, is the holder's heartbeat. Another computer
// counts a holder dead when that time has not moved for Limite() by the share's own clock (the time of a file it
// has just written there), never by its own; this computer counts one of its own processes dead as soon as the
// process is gone, or when the computer has started again since. An empty or unreadable file has no live holder.
//
// A dead holder's lock is taken over: the file is replaced by the new holder's, under a mark that keeps two
// takeovers from crossing. A holder that was only frozen finds, when it wakes, that the file no longer names it
// (mio() false) and must write nothing more: what it left belongs to whoever took over.
//
// A holder killed at a bad moment may leave beside the lock its take-over mark (killed while it held it, or between
// removing its lock and removing the mark) or its lock file under its temporary name (killed before the rename): the
// start removes them (RimuoviAvanzi).

#include <QString>

#include <memory>

class BloccoRipristino {
public:
    enum class Presa { Presa, Occupato, Errore };

    BloccoRipristino(const QString& cartellaDati, int codErog);
    ~BloccoRipristino();   // releases
    BloccoRipristino(const BloccoRipristino&) = delete;
    BloccoRipristino& operator=(const BloccoRipristino&) = delete;

    // Takes the lock, taking over one whose holder is dead. Occupato: a live holder has it (computerTitolare());
    // Errore: the file cannot be made (causa()).
    Presa prendi();
    // Whether the lock file still names this holder. Altro as soon as it names another holder; a file that is
    // missing, or that cannot be read or makes no sense, is read again for a moment (a share may drop a read)
    // before it counts as lost. Once lost, never this holder's again: the holder writes nothing more.
    enum class Possesso { Mio, Altro, Illeggibile, Mancante };
    Possesso possesso() const;
    bool mio() const { return possesso() == Possesso::Mio; }
    // Stops the heartbeat and removes the file when it is still this holder's.
    void rilascia();

    QString computerTitolare() const;
    QString causa() const;
    QString percorso() const;

    struct Titolare {
        bool vivo = false;   // and its holder is alive
        QString computer;    // the holder's computer name, when the file says it
    };
    // Who holds the employer's restore lock now.
    static Titolare Stato(const QString& cartellaDati, int codErog);
    static QString Percorso(const QString& cartellaDati, int codErog);

    // At the start: what killed holders left beside the employers' locks of the data folder. A take-over mark that
    // no process holds is taken exclusive and, under it, every lock file of that employer still under its temporary
    // name whose writer is gone (judged as a lock's holder is; one that names no writer, once past the limit on the
    // share's clock) is removed, then the mark itself. A mark another process holds, or that cannot be asked, is left
    // with everything beside it; so is a temporary file whose writer is alive or cannot be judged.
    static void RimuoviAvanzi(const QString& cartellaDati);

    // How long a holder of another computer may stay silent before it counts as dead.
    static int Limite();
    // Tests shorten it (milliseconds; 0 or less: the program's own).
    static void ImpostaLimite(int ms);
    // Tests: this process presents itself as another computer (empty texts: the real one).
    static void ImpostaComputer(const QString& nome, const QString& macchina, const QString& avvio);
    // Tests: the next `volte` readings of a holder's own lock file fail as unreadable ones.
    static void SimulaLettureFallite(int volte);
    // The name this computer gives itself in the lock file.
    static QString NomeComputer();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
