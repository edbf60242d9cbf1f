/*
 * Makes files and folders in shared folders with a group and access that suit the folder, and
 * turns the system's refusals into the program's words. On Unix, CreaFile reads the parent
 * folder's stat and default ACL, picks the creation mode from them, and, where a file replaces
 * another, gives the new descriptor that file's group, ACL or mode before anything is written.
 * ApriNuovo and CopiaFile build on CreaFile, and CreaCartella applies the same folder rules
 * through diGruppo. On other systems each function falls back to a plain Qt or open call. The
 * Causa and Testo functions share ostacolo, so the two forms of one problem choose the same kind.
 */
#include "platform/PermessiCondivisi.h"

#include "platform/CausaSistema.h"
#include "platform/PuntiControllo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace PermessiCondivisi {

#ifdef Q_OS_UNIX
namespace {

// The extended attribute names under which Linux stores a file's access ACL and a folder's default
// ACL.
constexpr char AclAccesso[] = "system.posix_acl_access";
constexpr char AclPredefinitaNome[] = "system.posix_acl_default";

QByteArray nativo(const QString& percorso) { return QFile::encodeName(percorso); }

QString cartellaDi(const QString& percorso) { return QFileInfo(percorso).absolutePath(); }

// Asks only for the attribute's size: any non-negative answer means a default ACL is there, and
// any error, a file system without extended attributes included, counts as none.
bool aclPredefinita(const QByteArray& cartella)
{
    return ::getxattr(cartella.constData(), AclPredefinitaNome, nullptr, 0) >= 0;
}

// The umask of this process, read without changing it (umask() would, for every thread).
mode_t umaskAttuale()
{
    // Reads the kernel's status file, whose Umask line holds an octal value parsed in base 8; when
    // the file cannot be opened or no line parses, 022 is assumed.
    QFile stato(u"/proc/self/status"_s);
    if (stato.open(QIODevice::ReadOnly))
        for (const QByteArray& riga : stato.readAll().split('\n'))
            if (riga.startsWith("Umask:")) {
                bool ok = false;
                const uint m = riga.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(m & 0777);
            }
    return 022;
}

// What the folder asks of what is made in it.
struct Cartella {
    // The parent folder's stat and whether it has a default ACL, read once by leggiCartella and
    // used for every choice of mode.
    struct stat st {};
    bool acl = false;
    // A default ACL or group-writable: made for a group, never with a world bit.
    bool condivisa() const { return acl || (st.st_mode & S_IWGRP); }
};

bool leggiCartella(const QString& percorso, Cartella& c)
{
    // The folder read is the path's parent, not the path itself; a failed stat tells the caller
    // that the folder's rules are unknown.
    const QByteArray cartella = nativo(cartellaDi(percorso));
    if (::stat(cartella.constData(), &c.st) != 0)
        return false;
    c.acl = aclPredefinita(cartella);
    return true;
}

// The folder's group and group access for what was just made 0600/0700 in a group-writable folder without a
// default ACL; where the group cannot be given, what the system would have made of 0660/0770.
void diGruppo(int fd, const Cartella& c, bool cartella)
{
    struct stat f {};
    if (::fstat(fd, &f) != 0)
        return;
    // The group counts as given when the file already has the folder's group or when the chown to
    // it succeeds; the owner is left unchanged.
    const bool gruppo = f.st_gid == c.st.st_gid || ::fchown(fd, static_cast<uid_t>(-1), c.st.st_gid) == 0;
    mode_t modo = cartella ? 0770 : 0660;
    // Without the folder's group, the group bits would go to the account's own group, so the mode
    // is cut by the umask as the system would cut it: with umask 022 a file gets 0660 & ~022 =
    // 0640.
    if (!gruppo)
        modo &= ~umaskAttuale();
    // The folder's setgid bit is carried into a new subfolder, so what is made further down also
    // takes the group.
    if (cartella && (c.st.st_mode & S_ISGID))
        modo |= S_ISGID;
    // A chown clears a folder's setgid bit: the mode is set whole after it.
    ::fchmod(fd, modo);
}

// The ACL as stored, with the world's entry emptied.
QByteArray senzaMondo(QByteArray acl)
{
    // Walks the stored ACL as a Testa-byte header followed by Voce-byte entries, each starting
    // with a two-byte tag. For every entry tagged Altri it zeroes the two bytes after the tag, so
    // the world's entry stays but grants nothing. A partial entry at the end is left as it is.
    constexpr int Testa = 4, Voce = 8;
    constexpr quint16 Altri = 0x20;
    for (qsizetype i = Testa; i + Voce <= acl.size(); i += Voce) {
        quint16 tag = 0;
        std::memcpy(&tag, acl.constData() + i, sizeof tag);
        if (tag == Altri) {
            const quint16 nulla = 0;
            std::memcpy(acl.data() + i + 2, &nulla, sizeof nulla);
        }
    }
    return acl;
}

QByteArray leggiAcl(const QByteArray& file)
{
    // A first call with no buffer gives the size; a missing or empty attribute gives an empty
    // array, which the caller treats as no ACL.
    const ssize_t n = ::getxattr(file.constData(), AclAccesso, nullptr, 0);
    if (n <= 0)
        return {};
    QByteArray acl(n, '\0');
    // The second read may return fewer bytes than were asked for, so the result is cut to what was
    // read; an error gives empty.
    const ssize_t letti = ::getxattr(file.constData(), AclAccesso, acl.data(), static_cast<size_t>(acl.size()));
    return letti > 0 ? acl.left(letti) : QByteArray();
}

// The access of `vecchio` given to `fd` (made 0600): its group, then its ACL or its mode, less the world's access in
// a folder made for a group. False where its group cannot be given (its group bits would go to another group).
bool comeIlSostituito(int fd, const QByteArray& vecchio, const struct stat& v, const Cartella& c)
{
    struct stat f {};
    if (::fstat(fd, &f) != 0)
        return false;
    // The group is given first, so the group bits copied next never reach another group; when it
    // fails the caller applies the folder's rule instead.
    if (f.st_gid != v.st_gid && ::fchown(fd, static_cast<uid_t>(-1), v.st_gid) != 0)
        return false;
    const QByteArray acl = leggiAcl(vecchio);
    // An old ACL is copied, without the world's permissions in a shared folder. With no ACL, or
    // when setting it fails, the old mode is used, masked with 07770 in a shared folder (an old
    // 0644 becomes 0640) or with 07777 elsewhere.
    if (!acl.isEmpty()) {
        const QByteArray dato = c.condivisa() ? senzaMondo(acl) : acl;
        if (::fsetxattr(fd, AclAccesso, dato.constData(), static_cast<size_t>(dato.size()), 0) == 0)
            return true;
    }
    // Its mode alone: what a default ACL of the folder gave the new file goes.
    ::fremovexattr(fd, AclAccesso);
    ::fchmod(fd, v.st_mode & (c.condivisa() ? 07770 : 07777));
    return true;
}

} // namespace

bool HaAclPredefinita(const QString& cartella) { return aclPredefinita(nativo(cartella)); }

int CreaFile(const QString& percorso, const QString& sostituisce)
{
    const QByteArray file = nativo(percorso);
    // O_EXCL with O_CREAT fails when anything already has the name, and O_NOFOLLOW refuses a link
    // there, so no existing file is ever opened; O_CLOEXEC keeps the descriptor out of child
    // processes.
    constexpr int Flag = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    Cartella c;
    // When the parent cannot be read, nothing is known of its rules, and the file is made as the
    // system would make it: 0666 less the umask.
    if (!leggiCartella(percorso, c))
        return ::open(file.constData(), Flag, 0666);
    struct stat v {};
    const QByteArray vecchio = nativo(sostituisce);
    // Only an existing regular file is copied from; lstat keeps a link from lending its target's
    // access, and a link, a folder or a missing file leaves the new file to the folder's rules.
    const bool sostituito = !sostituisce.isEmpty() && ::lstat(vecchio.constData(), &v) == 0 && S_ISREG(v.st_mode);
    int fd = -1;
    if (sostituito) {
        // Made 0600 so the new file is open to its owner alone until comeIlSostituito gives it the
        // old access.
        fd = ::open(file.constData(), Flag, 0600);
        if (fd >= 0 && !comeIlSostituito(fd, vecchio, v, c)) {
            // When the old group cannot be given, the folder's rule applies: 0660 under a default
            // ACL, the folder's group through diGruppo in a group-writable folder, else 0666 less
            // the umask.
            if (c.acl)
                ::fchmod(fd, 0660);
            else if (c.st.st_mode & S_IWGRP)
                diGruppo(fd, c, false);
            else
                ::fchmod(fd, 0666 & ~umaskAttuale());
        }
    } else if (c.acl) {
        // Under a default ACL the ACL, not the umask, shapes the access; the requested 0660 has no
        // world bits for it to keep.
        fd = ::open(file.constData(), Flag, 0660);
    } else if (c.st.st_mode & S_IWGRP) {
        // Made 0600 and widened by diGruppo afterwards, so the file never carries group access
        // while it still has the account's own group.
        fd = ::open(file.constData(), Flag, 0600);
        if (fd >= 0)
            diGruppo(fd, c, false);
    } else {
        fd = ::open(file.constData(), Flag, 0666);
    }
    // The check point is passed only for a file that was actually made.
    if (fd >= 0)
        PuntiControllo::Passa(u"CreaFile:"_s + percorso);
    return fd;
}

bool ApriNuovo(QFile& file, const QString& sostituisce)
{
    const int fd = CreaFile(file.fileName(), sostituisce);
    if (fd < 0)
        return false;
    // Opened again by its name, which a QFile on a descriptor would not keep; one that takes the place of a file its
    // owner may not write is writable by its owner alone for that moment.
    struct stat st {};
    // A mode taken from a read-only file lacks S_IWUSR, so the open by name below would be
    // refused; the bit is added for the open alone and taken away before returning.
    const bool solaLettura = ::fstat(fd, &st) == 0 && !(st.st_mode & S_IWUSR);
    if (solaLettura)
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    const bool aperto = file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly);
    // errno is saved at once, because the fchmod, close and unlink after it may change it; the
    // caller sees the open's error.
    const int e = errno;
    if (solaLettura)
        ::fchmod(fd, st.st_mode & 07777);
    ::close(fd);
    // On failure the file just made is removed, so a retry with the same name does not meet
    // O_EXCL's refusal.
    if (aperto)
        return true;
    ::unlink(nativo(file.fileName()).constData());
    errno = e;
    return false;
}

bool CreaCartella(const QString& percorso)
{
    const QByteArray nome = nativo(percorso);
    Cartella c;
    // Unknown parent: 0777 less the umask. Default ACL: 0770, and the ACL decides. Group-writable
    // without an ACL: 0700, then diGruppo opens it to the folder's group as 0770. Otherwise 0777
    // less the umask.
    const bool nota = leggiCartella(percorso, c);
    const bool gruppo = nota && !c.acl && (c.st.st_mode & S_IWGRP);
    if (::mkdir(nome.constData(), !nota ? 0777 : c.acl ? 0770 : gruppo ? 0700 : 0777) != 0)
        return false;
    if (gruppo) {
        // The folder is reopened with O_DIRECTORY and O_NOFOLLOW so its mode is set through a
        // descriptor on the folder itself; when that open fails, the folder keeps 0700 and the
        // call still succeeds.
        const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            diGruppo(fd, c, true);
            ::close(fd);
        }
    }
    PuntiControllo::Passa(u"CreaCartella:"_s + percorso);
    return true;
}

bool CopiaFile(const QString& sorgente, const QString& nuovo, const QString& sostituisce, bool* letturaFallita)
{
    // A local flag stands in when the caller passes null, so the code below can write through the
    // pointer unconditionally.
    bool lettura = false;
    if (!letturaFallita)
        letturaFallita = &lettura;
    *letturaFallita = false;
    QFile da(sorgente);
    if (!da.open(QIODevice::ReadOnly)) {
        *letturaFallita = true;
        return false;
    }
    // A failed creation is not a read failure: the flag stays false and errno comes from the open.
    const int fd = CreaFile(nuovo, sostituisce);
    if (fd < 0)
        return false;
    bool ok = true;
    QByteArray blocco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 letti = da.read(blocco.data(), blocco.size());
        if (letti < 0) {
            *letturaFallita = true;
            ok = false;
            break;
        }
        if (letti == 0)
            break;
        // A short write goes on from where it stopped; EINTR repeats the write, while an error or
        // a write of zero bytes ends the copy as failed.
        for (qint64 fatti = 0; fatti < letti;) {
            const ssize_t n = ::write(fd, blocco.constData() + fatti, static_cast<size_t>(letti - fatti));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            fatti += n;
        }
        if (!ok)
            break;
    }
    // The system may report a delayed write error on close, so a failed close also fails the copy.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        // errno is kept across the unlink, so the caller sees the error of the open, read, write
        // or close that failed, not the unlink's.
        const int e = errno;
        ::unlink(nativo(nuovo).constData());
        errno = e;
    }
    return ok;
}

bool LetturaNegata(const QString& percorso)
{
    // O_NONBLOCK keeps the probe from waiting on a FIFO or device in the path's place; only EACCES
    // or EPERM count as a refusal, so a missing file gives false.
    const int fd = ::open(nativo(percorso).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

namespace {

// The system's answer for this account, without opening the file: refused for its access or not.
bool accessoRifiutato(const QString& percorso, int modo)
{
    // Only EACCES or EPERM count as refused; a missing path or any other error gives false.
    return ::access(nativo(percorso).constData(), modo) != 0 && (errno == EACCES || errno == EPERM);
}

}   // namespace

bool ScritturaNegata(const QString& percorso) { return accessoRifiutato(percorso, W_OK); }
#else
namespace {

bool accessoRifiutato(const QString& percorso, int modo)
{
    // A missing path is never refused; ostacolo passes 4 for read and 2 for write, and any other
    // value is checked as write.
    const QFileInfo info(percorso);
    return info.exists() && (modo == 4 ? !info.isReadable() : !info.isWritable());
}

}   // namespace

bool ScritturaNegata(const QString& percorso) { return accessoRifiutato(percorso, 2); }
bool HaAclPredefinita(const QString&) { return false; }
int CreaFile(const QString& percorso, const QString&)
{
    // O_BINARY stops the C runtime from translating line ends in what is written; the replaced
    // file's access is not carried over here.
    return ::open(QFile::encodeName(percorso).constData(), O_RDWR | O_CREAT | O_EXCL | O_BINARY, 0666);
}
bool ApriNuovo(QFile& file, const QString&) { return file.open(QIODevice::NewOnly | QIODevice::WriteOnly); }
bool CreaCartella(const QString& percorso) { return QDir().mkdir(percorso); }
bool CopiaFile(const QString& sorgente, const QString& nuovo, const QString&, bool* letturaFallita)
{
    if (letturaFallita)
        *letturaFallita = false;
    // QFile::copy does not overwrite an existing target, and a failed read is not told apart here,
    // so the flag stays false.
    return QFile::copy(sorgente, nuovo);
}
bool LetturaNegata(const QString& percorso)
{
    QFile f(percorso);
    // Only a file that exists and fails to open with a permission error counts as refused.
    return f.exists() && !f.open(QIODevice::ReadOnly) && f.error() == QFileDevice::PermissionsError;
}
#endif

QString TestoAccessoNegato(const QString& percorso)
{
    return u"Impossibile leggere il file %1: accesso negato. Chiedere all'ufficio di dare al gruppo degli utenti del "
           u"programma l'accesso a questo file (e alla sua cartella), poi riprovare."_s.arg(
               QDir::toNativeSeparators(percorso));
}

// The same request as TestoAccessoNegato, lower-case and without a closing sentence, so it fits
// inside another sentence.
QString CausaAccessoNegato(const QString& percorso)
{
    return u"impossibile leggere il file %1 (accesso negato): chiedere all'ufficio di dare al gruppo degli utenti "
           u"del programma l'accesso a questo file (e alla sua cartella)"_s.arg(QDir::toNativeSeparators(percorso));
}

QString TestoScritturaNegata(const QString& percorso)
{
    return u"Impossibile scrivere nel file %1: accesso in scrittura negato (questo utente può leggerlo ma non "
           u"modificarlo). Chiedere all'ufficio di dare al gruppo degli utenti del programma l'accesso in scrittura a "
           u"questo file (e alla sua cartella), poi riprovare."_s.arg(QDir::toNativeSeparators(percorso));
}

QString CausaScritturaNegata(const QString& percorso)
{
    return u"impossibile scrivere nel file %1 (accesso in scrittura negato): chiedere all'ufficio di dare al gruppo "
           u"degli utenti del programma l'accesso in scrittura a questo file (e alla sua cartella)"_s.arg(
               QDir::toNativeSeparators(percorso));
}

namespace {

// Nessuno also covers an empty path and a missing file, which these functions do not report.
enum class Ostacolo { Nessuno, AlPosto, Lettura, Scrittura };

Ostacolo ostacolo(const QString& percorso, bool scrittura, QString* alPosto)
{
    if (percorso.isEmpty())
        return Ostacolo::Nessuno;
    // Something that is no file in the path's place is reported first, in AlPostoDelFile's words,
    // before any check of access.
    if (*alPosto = AlPostoDelFile(percorso); !alPosto->isEmpty())
        return Ostacolo::AlPosto;
#ifdef Q_OS_UNIX
    constexpr int lettura = R_OK, perScrivere = W_OK;
#else
    constexpr int lettura = 4, perScrivere = 2;
#endif
    // A folder closed to this account hides whether its file is there: refused all the same.
    if (accessoRifiutato(percorso, lettura))
        return Ostacolo::Lettura;
    // Writing is checked only when asked for and only after reading passes, so a file refused both
    // ways is reported as unreadable.
    if (scrittura && accessoRifiutato(percorso, perScrivere))
        return Ostacolo::Scrittura;
    return Ostacolo::Nessuno;
}

}   // namespace

// Empty when ostacolo finds nothing; TestoFileInutilizzabile makes the same choice into a whole
// message.
QString CausaFileInutilizzabile(const QString& percorso, bool scrittura)
{
    QString alPosto;
    switch (ostacolo(percorso, scrittura, &alPosto)) {
    case Ostacolo::AlPosto:
        return u"impossibile usare il file %1: %2"_s.arg(QDir::toNativeSeparators(percorso), alPosto);
    case Ostacolo::Lettura: return CausaAccessoNegato(percorso);
    case Ostacolo::Scrittura: return CausaScritturaNegata(percorso);
    case Ostacolo::Nessuno: break;
    }
    return {};
}

QString TestoFileInutilizzabile(const QString& percorso, bool scrittura)
{
    QString alPosto;
    switch (ostacolo(percorso, scrittura, &alPosto)) {
    case Ostacolo::AlPosto:
        return u"Impossibile usare il file %1: %2. Non è stato modificato nulla: chiedere all'ufficio di controllare "
               u"che cosa occupa quel nome nella cartella, poi riprovare."_s.arg(QDir::toNativeSeparators(percorso),
                                                                                 alPosto);
    case Ostacolo::Lettura: return TestoAccessoNegato(percorso);
    case Ostacolo::Scrittura: return TestoScritturaNegata(percorso);
    case Ostacolo::Nessuno: break;
    }
    return {};
}

namespace {

QString cartellaMancante(const QString& cartella)
{
    return u"la cartella %1 non esiste"_s.arg(QDir::toNativeSeparators(cartella));
}

#ifdef Q_OS_UNIX
QString cartellaChiusa(const QString& cartella)
{
    return u"accesso negato alla cartella %1: chiedere all'ufficio di dare al gruppo degli utenti del programma "
           u"l'accesso in scrittura a questa cartella"_s.arg(QDir::toNativeSeparators(cartella));
}

// The system's answer on making an entry in the folder: 0, or the errno of the refusal.
int scritturaInCartella(const QString& cartella)
{
    // Making an entry needs both writing to the folder and searching it, hence W_OK together with
    // X_OK.
    return ::access(nativo(cartella).constData(), W_OK | X_OK) == 0 ? 0 : errno;
}
#endif

}   // namespace

QString CausaCartellaNonCreata(const QString& cartella)
{
    const QFileInfo info(cartella);
    // A link, even one to a folder, or any non-folder at the name blocks the folder;
    // AlPostoDelFile words it, with a plain phrase when it gives nothing.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        const QString alPosto = AlPostoDelFile(cartella);
        return alPosto.isEmpty() ? u"al suo posto c'è un file"_s : alPosto;
    }
    const QString padre = info.absolutePath();
    // A missing parent is reported before any check of access.
    if (!QFileInfo(padre).isDir())
        return cartellaMancante(padre);
#ifdef Q_OS_UNIX
    // Only a refusal for access becomes the ask-the-office message; any other error from access is
    // given in the system's words through CausaSistema.
    if (const int errore = scritturaInCartella(padre); errore != 0)
        return errore == EACCES || errore == EPERM ? cartellaChiusa(padre) : CausaSistema(errore);
#endif
    // Reached when the parent exists and looks writable, so the refusal came from something these
    // checks cannot tell.
    return u"il sistema non ha permesso di crearla"_s;
}

QString CausaFileNonScritto(const QString& percorso, int errore)
{
    if (const QString alPosto = AlPostoDelFile(percorso); !alPosto.isEmpty())
        return alPosto;
    const QFileInfo info(percorso);
    const QString cartella = info.absolutePath();
#ifdef Q_OS_UNIX
    // ENOENT or ENOTDIR are blamed on the folder only when it is not there; otherwise the system's
    // words are kept.
    if ((errore == ENOENT || errore == ENOTDIR) && !QFileInfo(cartella).isDir())
        return cartellaMancante(cartella);
    if (errore == EACCES || errore == EPERM) {
        // A refusal is put on the folder first when the folder is closed to this account;
        // otherwise the sticky-bit case below may explain it.
        if (const int e = scritturaInCartella(cartella); e == EACCES || e == EPERM)
            return cartellaChiusa(cartella);
        // A folder with the sticky bit (as /tmp) lets only its owner replace a file, and the file's.
        struct stat c {};
        struct stat f {};
        // Every condition must hold: the folder has the sticky bit and another owner, and a file
        // of that name exists with another owner; lstat judges a link by its own owner.
        const uid_t io = ::geteuid();
        if (::stat(nativo(cartella).constData(), &c) == 0 && (c.st_mode & S_ISVTX) && c.st_uid != io
            && ::lstat(nativo(percorso).constData(), &f) == 0 && f.st_uid != io)
            return u"il file %1 che c'è già è di un altro utente, e la cartella %2 permette di sostituirlo solo a "
                   u"lui: chiedere all'ufficio di toglierlo dalla cartella, oppure scegliere un'altra cartella"_s.arg(
                       info.fileName(), QDir::toNativeSeparators(cartella));
    }
#endif
    // Every other case falls to CausaSistema, which is given the path.
    return CausaSistema(errore, percorso);
}

} // namespace PermessiCondivisi
