/*
 * Turns a system error number, a Qt file error or a caught exception into an Italian reason for
 * the program's messages. CausaSistema first asks AlPostoDelFile what stands at the path, then
 * maps the number per platform (Windows error codes, else errno), leaving a not-found case to
 * nonTrovato, which decides between file and folder. CausaFile and CausaEccezione hand any system
 * number they carry to CausaSistema, so every caller gets the same wording.
 */
#include "platform/CausaSistema.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <filesystem>
#include <new>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

using namespace Qt::StringLiterals;

QString AlPostoDelFile(const QString& percorso)
{
    // With no path there is nothing to look at, and the caller falls back to the error number.
    if (percorso.isEmpty())
        return {};
    const QFileInfo info(percorso);
    // exists() follows the link: a link that leads nowhere is there only as a link.
    if (info.isSymLink() && !info.exists())
        return u"è un collegamento a un file che non esiste"_s;
    // isDir follows links, so a link that leads to a folder is reported here too.
    if (info.isDir())
        return u"al suo posto c'è una cartella"_s;
    // A FIFO or a socket is no folder, and reading it could wait for ever.
    if (info.exists() && !info.isFile())
        return u"al suo posto c'è un file speciale, non un file ordinario"_s;
    return {};
}

namespace {

// What the system did not find: the file, where its folder is there (a read of a file another clerk moved, a share
// dropped); else the folder. Without a path, the folder, as a file made where none is.
QString nonTrovato(const QString& percorso)
{
    // The parent folder decides: for "/dati/a.mdb", a present /dati gives the missing file, an
    // absent /dati the missing folder.
    if (!percorso.isEmpty() && QFileInfo(QFileInfo(percorso).absolutePath()).isDir())
        return u"il file non esiste"_s;
    return u"la cartella non esiste"_s;
}

} // namespace

QString CausaSistema(int errore, const QString& percorso)
{
    // What stands at the path wins over the number, whatever code the system gave.
    if (const QString alPosto = AlPostoDelFile(percorso); !alPosto.isEmpty())
        return alPosto;
#ifdef Q_OS_WIN
    switch (errore) {
    case ERROR_ACCESS_DENIED: return u"accesso negato"_s;
    case ERROR_WRITE_PROTECT: return u"la cartella è di sola lettura"_s;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return u"disco pieno"_s;
    case ERROR_FILE_NOT_FOUND:
    // Both not-found codes go to nonTrovato, which looks at the path to choose the wording.
    case ERROR_PATH_NOT_FOUND: return nonTrovato(percorso);
    default: break;
    }
    // An unlisted code is shown by its decimal number alone.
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
    case ENOENT: return nonTrovato(percorso);
    case EISDIR: return u"al suo posto c'è una cartella"_s;
    case ENOTDIR: return u"un elemento del percorso non è una cartella"_s;
    case ENOLCK: return u"il file system non concede blocchi"_s;
    case ENOMEM: return u"memoria del computer insufficiente"_s;
    case EMFILE:
    case ENFILE: return u"troppi file aperti"_s;
    case ENAMETOOLONG: return u"percorso troppo lungo"_s;
    case ETIMEDOUT:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    // Failures of a network connection, reported as a shared folder that does not answer.
    case EHOSTUNREACH: return u"la cartella condivisa non risponde"_s;
    default: break;
    }
    // The system's own text is English: its number alone tells the technician what it was.
    return u"errore %1 del sistema"_s.arg(errore);
#endif
}

QString CausaFile(const QFileDevice& file, int errore)
{
    // A system number, when there is one, takes precedence over the file's own kind of error.
    if (errore != 0)
        return CausaSistema(errore, file.fileName());
    // Without a number, a folder or special file at the path is told before the generic failure
    // kind.
    if (const QString alPosto = AlPostoDelFile(file.fileName()); !alPosto.isEmpty())
        return alPosto;
    switch (file.error()) {
    case QFileDevice::ReadError: return u"errore di lettura"_s;
    case QFileDevice::WriteError: return u"errore di scrittura"_s;
    case QFileDevice::ResourceError: return u"spazio su disco o risorse del sistema esauriti"_s;
    case QFileDevice::PermissionsError: return u"accesso negato"_s;
    case QFileDevice::OpenError: return u"impossibile aprire il file"_s;
    case QFileDevice::RemoveError: return u"impossibile eliminare il file"_s;
    case QFileDevice::RenameError: return u"impossibile rinominare il file"_s;
    case QFileDevice::CopyError: return u"impossibile copiare il file"_s;
    case QFileDevice::ResizeError: return u"impossibile cambiare la dimensione del file"_s;
    case QFileDevice::PositionError: return u"impossibile posizionarsi nel file"_s;
    case QFileDevice::TimeOutError: return u"tempo scaduto"_s;
    default: return u"errore del file system"_s;
    }
}

QString CausaEccezione(const std::exception& eccezione)
{
    // No memory is tested first, whatever else the exception is.
    if (dynamic_cast<const std::bad_alloc*>(&eccezione))
        return u"memoria del computer insufficiente"_s;
    // filesystem_error derives from system_error, so it must be tested before the case below, or
    // its path would be lost.
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&eccezione)) {
        const QString percorso = QString::fromStdU16String(fs->path1().u16string());
        const QString causa = CausaSistema(fs->code().value(), percorso);
        // For example an access denial on "C:/dati/x" gives "file C:\dati\x: accesso negato" under
        // Windows.
        return percorso.isEmpty() ? causa : u"file %1: %2"_s.arg(QDir::toNativeSeparators(percorso), causa);
    }
    // Only the generic and system categories carry numbers that CausaSistema maps; a code of any
    // other category falls through to the program's own fault.
    if (const auto* sistema = dynamic_cast<const std::system_error*>(&eccezione);
        sistema && (sistema->code().category() == std::generic_category()
                    || sistema->code().category() == std::system_category()))
        return CausaSistema(sistema->code().value());
    return u"errore interno del programma"_s;
}
