#include "platform/PermessiCondivisi.h"

#include "platform/CausaSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace PermessiCondivisi {

#ifdef Q_OS_UNIX
namespace {

QByteArray nativo(const QString& percorso) { return QFile::encodeName(percorso); }

QString cartellaDi(const QString& percorso) { return QFileInfo(percorso).absolutePath(); }

bool aclPredefinita(const QByteArray& cartella)
{
    return ::getxattr(cartella.constData(), "system.posix_acl_default", nullptr, 0) >= 0;
}

// The group of the folder, given where the account may give it; true when the file has it.
bool gruppoDellaCartella(const QByteArray& file, const struct stat& f, gid_t gruppo)
{
    if (f.st_gid == gruppo)
        return true;
    return ::lchown(file.constData(), static_cast<uid_t>(-1), gruppo) == 0;
}

} // namespace

bool HaAclPredefinita(const QString& cartella) { return aclPredefinita(nativo(cartella)); }

void AdattaAllaCartella(const QString& percorso)
{
    const QByteArray file = nativo(percorso), cartella = nativo(cartellaDi(percorso));
    struct stat c {
    }, f{};
    if (::stat(cartella.constData(), &c) != 0 || ::lstat(file.constData(), &f) != 0 || S_ISLNK(f.st_mode)
        || aclPredefinita(cartella))
        return;
    const bool delGruppo = gruppoDellaCartella(file, f, c.st_gid);
    const bool dir = S_ISDIR(f.st_mode);
    const mode_t prima = f.st_mode & 07777;
    mode_t modo = prima & (S_ISGID | S_IRWXU);
    if (delGruppo && (c.st_mode & S_IWGRP)) {
        modo |= dir ? S_IRWXG : (S_IRGRP | S_IWGRP | ((prima & S_IXUSR) ? S_IXGRP : 0));
        if (dir && (c.st_mode & S_ISGID))
            modo |= S_ISGID;
    } else {
        // Not a shared folder (or not its group): nothing beyond what the folder gives.
        modo |= prima & (S_IRWXG | S_IRWXO) & (c.st_mode & (S_IRWXG | S_IRWXO));
    }
    // A chown by the account may have cleared the setgid bit of a folder: the mode is set whole again.
    if (modo != prima || f.st_gid != c.st_gid)
        ::chmod(file.constData(), modo);
}

void AccessoPerDestinazione(const QString& nuovo, const QString& destinazione)
{
    const QByteArray file = nativo(nuovo), vecchio = nativo(destinazione);
    struct stat v {
    }, f{};
    if (aclPredefinita(nativo(cartellaDi(destinazione))))
        return;
    if (::lstat(vecchio.constData(), &v) != 0 || !S_ISREG(v.st_mode) || ::lstat(file.constData(), &f) != 0
        || S_ISLNK(f.st_mode)) {
        AdattaAllaCartella(nuovo);
        return;
    }
    if (!gruppoDellaCartella(file, f, v.st_gid)) {
        // The group of the file it replaces cannot be given: its group bits would go to another group.
        AdattaAllaCartella(nuovo);
        return;
    }
    ::chmod(file.constData(), v.st_mode & 07777);
}

bool LetturaNegata(const QString& percorso)
{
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
    return ::access(nativo(percorso).constData(), modo) != 0 && (errno == EACCES || errno == EPERM);
}

}   // namespace

bool ScritturaNegata(const QString& percorso) { return accessoRifiutato(percorso, W_OK); }
#else
namespace {

bool accessoRifiutato(const QString& percorso, int modo)
{
    const QFileInfo info(percorso);
    return info.exists() && (modo == 4 ? !info.isReadable() : !info.isWritable());
}

}   // namespace

bool ScritturaNegata(const QString& percorso) { return accessoRifiutato(percorso, 2); }
bool HaAclPredefinita(const QString&) { return false; }
void AdattaAllaCartella(const QString&) {}
void AccessoPerDestinazione(const QString&, const QString&) {}
bool LetturaNegata(const QString& percorso)
{
    QFile f(percorso);
    return f.exists() && !f.open(QIODevice::ReadOnly) && f.error() == QFileDevice::PermissionsError;
}
#endif

QString TestoAccessoNegato(const QString& percorso)
{
    return u"Impossibile leggere il file %1: accesso negato. Chiedere all'ufficio di dare al gruppo degli utenti del "
           u"programma l'accesso a questo file (e alla sua cartella), poi riprovare."_s.arg(
               QDir::toNativeSeparators(percorso));
}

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

enum class Ostacolo { Nessuno, AlPosto, Lettura, Scrittura };

Ostacolo ostacolo(const QString& percorso, bool scrittura, QString* alPosto)
{
    if (percorso.isEmpty())
        return Ostacolo::Nessuno;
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
    if (scrittura && accessoRifiutato(percorso, perScrivere))
        return Ostacolo::Scrittura;
    return Ostacolo::Nessuno;
}

}   // namespace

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

QString CausaCartellaNonCreata(const QString& cartella)
{
    const QFileInfo info(cartella);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        const QString alPosto = AlPostoDelFile(cartella);
        return alPosto.isEmpty() ? u"al suo posto c'è un file"_s : alPosto;
    }
    const QString padre = info.absolutePath();
    if (!QFileInfo(padre).isDir())
        return u"la cartella %1 non esiste"_s.arg(QDir::toNativeSeparators(padre));
#ifdef Q_OS_UNIX
    if (::access(nativo(padre).constData(), W_OK | X_OK) != 0) {
        const int errore = errno;
        if (errore == EACCES || errore == EPERM)
            return u"accesso negato alla cartella %1: chiedere all'ufficio di dare al gruppo degli utenti del "
                   u"programma l'accesso in scrittura a questa cartella"_s.arg(QDir::toNativeSeparators(padre));
        return CausaSistema(errore);
    }
#endif
    return u"il sistema non ha permesso di crearla"_s;
}

} // namespace PermessiCondivisi
