#include "platform/CausaSistema.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

using namespace Qt::StringLiterals;

QString AlPostoDelFile(const QString& percorso)
{
    if (percorso.isEmpty())
        return {};
    const QFileInfo info(percorso);
    // exists() follows the link: a link that leads nowhere is there only as a link.
    if (info.isSymLink() && !info.exists())
        return u"è un collegamento a un file che non esiste"_s;
    if (info.isDir())
        return u"al suo posto c'è una cartella"_s;
    // A FIFO or a socket is no folder, and reading it could wait for ever.
    if (info.exists() && !info.isFile())
        return u"al suo posto c'è un file speciale, non un file ordinario"_s;
    return {};
}

QString CausaSistema(int errore, const QString& percorso)
{
    if (const QString alPosto = AlPostoDelFile(percorso); !alPosto.isEmpty())
        return alPosto;
#ifdef Q_OS_WIN
    switch (errore) {
    case ERROR_ACCESS_DENIED: return u"accesso negato"_s;
    case ERROR_WRITE_PROTECT: return u"la cartella è di sola lettura"_s;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return u"disco pieno"_s;
    case ERROR_PATH_NOT_FOUND: return u"la cartella non esiste"_s;
    default: break;
    }
    return u"errore %1 del sistema"_s.arg(errore);
#else
    switch (errore) {
    case EACCES:
    case EPERM: return u"accesso negato"_s;
    case EROFS: return u"la cartella è di sola lettura"_s;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return u"disco pieno"_s;
    case EIO: return u"errore di lettura o scrittura sul disco"_s;
    case ENOENT: return u"la cartella non esiste"_s;
    case EISDIR: return u"al suo posto c'è una cartella"_s;
    case ENOLCK: return u"il file system non concede blocchi"_s;
    default: break;
    }
    return u"errore %1 del sistema (%2)"_s.arg(errore).arg(QString::fromLocal8Bit(std::strerror(errore)));
#endif
}
