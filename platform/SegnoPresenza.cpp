#include "platform/SegnoPresenza.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

enum Stato { Libero, Condiviso, Esclusivo };

#ifdef Q_OS_WIN
using Maniglia = HANDLE;
const Maniglia Nessuna = INVALID_HANDLE_VALUE;

Maniglia apri(const QString& percorso, bool crea)
{
    return CreateFileW(reinterpret_cast<const wchar_t*>(percorso.utf16()), GENERIC_READ | (crea ? GENERIC_WRITE : 0),
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       crea ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
void chiudi(Maniglia m) { CloseHandle(m); }
bool blocca(Maniglia m, Stato da, Stato a)
{
    OVERLAPPED ov{};
    // Windows changes no lock in place: the old one goes first.
    if (da != Libero)
        UnlockFileEx(m, 0, 1, 0, &ov);
    if (a == Libero)
        return true;
    ov = OVERLAPPED{};
    const DWORD modo = LOCKFILE_FAIL_IMMEDIATELY | (a == Esclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(m, modo, 0, 1, 0, &ov))
        return true;
    if (da != Libero) {
        ov = OVERLAPPED{};
        LockFileEx(m, LOCKFILE_FAIL_IMMEDIATELY | (da == Esclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1, 0, &ov);
    }
    return false;
}
bool stessoFile(Maniglia, const QString&) { return true; }   // an open file is not removed under Windows
bool altriTengono(Maniglia m)
{
    OVERLAPPED ov{};
    if (!LockFileEx(m, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov))
        return true;
    ov = OVERLAPPED{};
    UnlockFileEx(m, 0, 1, 0, &ov);
    return false;
}
#else
using Maniglia = int;
const Maniglia Nessuna = -1;

Maniglia apri(const QString& percorso, bool crea)
{
    const QByteArray nome = QFile::encodeName(percorso);
    if (!crea)
        return ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A mark made by another user that this one may only read: enough for a shared mark.
    if (fd < 0 && errno == EACCES)
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}
void chiudi(Maniglia fd) { ::close(fd); }
bool blocca(Maniglia fd, Stato, Stato a)
{
    struct flock fl = {};
    fl.l_type = a == Esclusivo ? F_WRLCK : a == Condiviso ? F_RDLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}
// The file at the path is still the one locked: a holder that removed it leaves its successor to the next one.
bool stessoFile(Maniglia fd, const QString& percorso)
{
    struct stat aperto = {};
    struct stat nome = {};
    return ::fstat(fd, &aperto) == 0 && ::stat(QFile::encodeName(percorso).constData(), &nome) == 0
           && aperto.st_dev == nome.st_dev && aperto.st_ino == nome.st_ino;
}
// F_GETLK answers for the locks of other processes only.
bool altriTengono(Maniglia fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}
#endif

// The marks this process holds: one open file each, whatever the number of holders in it.
struct Voce {
    Maniglia maniglia = Nessuna;
    Stato stato = Libero;
    int condivisi = 0;
    int esclusivi = 0;
};

std::mutex& guardia()
{
    static auto* m = new std::mutex;
    return *m;
}

QHash<QString, Voce>& registro()
{
    static auto* r = new QHash<QString, Voce>;
    return *r;
}

QString chiave(const QString& percorso) { return QFileInfo(percorso).absoluteFilePath(); }

// Sets the lock to what the holders in this process need; false when another process prevents it.
bool adegua(Voce& v)
{
    const Stato voluto = v.esclusivi > 0 ? Esclusivo : v.condivisi > 0 ? Condiviso : Libero;
    if (voluto == v.stato)
        return true;
    if (!blocca(v.maniglia, v.stato, voluto))
        return false;
    v.stato = voluto;
    return true;
}

} // namespace

SegnoPresenza::SegnoPresenza(QString percorso) : percorso_(chiave(percorso)) {}

SegnoPresenza::~SegnoPresenza() { rilascia(); }

bool SegnoPresenza::prendi(Modo modo, int attesaMs)
{
    if (preso_)
        return modo == modo_;
    const QDeadlineTimer scadenza(attesaMs);
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(guardia());
            auto it = registro().find(percorso_);
            if (it == registro().end()) {
                const Maniglia m = apri(percorso_, true);
                if (m == Nessuna)
                    return false;
                it = registro().insert(percorso_, Voce{m});
            }
            Voce& v = *it;
            const bool nuovo = v.stato == Libero;
            (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) += 1;
            if (adegua(v)) {
                if (!nuovo || stessoFile(v.maniglia, percorso_)) {
                    modo_ = modo;
                    preso_ = true;
                    return true;
                }
                // Removed by the holder before: the mark is the file now at the path.
                (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
                adegua(v);
                chiudi(v.maniglia);
                registro().erase(it);
                if (!scadenza.hasExpired())
                    continue;
                return false;
            }
            (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
            if (v.condivisi + v.esclusivi == 0) {
                chiudi(v.maniglia);
                registro().erase(it);
            }
        }
        if (scadenza.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

void SegnoPresenza::rilascia()
{
    if (!preso_)
        return;
    preso_ = false;
    const std::lock_guard<std::mutex> lock(guardia());
    const auto it = registro().find(percorso_);
    if (it == registro().end())
        return;
    Voce& v = *it;
    (modo_ == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
    if (v.condivisi + v.esclusivi > 0) {
        adegua(v);   // from exclusive to shared never fails
        return;
    }
    adegua(v);
    chiudi(v.maniglia);
    registro().erase(it);
}

void SegnoPresenza::rilasciaERimuovi()
{
    if (preso_ && modo_ == Modo::Esclusivo) {
        const std::lock_guard<std::mutex> lock(guardia());
        const auto it = registro().constFind(percorso_);
        // Removed while still held: whoever waits for it finds it gone and takes a new one.
        if (it != registro().cend() && it->condivisi + it->esclusivi == 1)
            QFile::remove(percorso_);
    }
    rilascia();
}

bool SegnoPresenza::TenutoDaAltri(const QString& percorso)
{
    const QString k = chiave(percorso);
    const std::lock_guard<std::mutex> lock(guardia());
    if (const auto it = registro().constFind(k); it != registro().cend()) {
#ifdef Q_OS_WIN
        // Our own lock excludes a test on another handle: only a shared mark can have other holders.
        return false;
#else
        return altriTengono(it->maniglia);
#endif
    }
    // Not held here, so a descriptor of our own closes without dropping anything.
    const Maniglia m = apri(k, false);
    if (m == Nessuna)
        return false;
    const bool tenuto = altriTengono(m);
    chiudi(m);
    return tenuto;
}
