#include "platform/SegnoPresenza.h"

#include "platform/CausaSistema.h"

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

using namespace Qt::StringLiterals;

namespace {

enum Stato { Libero, Condiviso, Esclusivo };

#ifdef Q_OS_WIN
using Maniglia = HANDLE;
const Maniglia Nessuna = INVALID_HANDLE_VALUE;

// The file opened (made when crea) for reading and writing, else for reading only (a mark another account made
// that this one may only read: enough for a shared mark); *errore says why it could not, *scrittura why only to read.
Maniglia apri(const QString& percorso, bool crea, int* errore, int* scrittura)
{
    const auto nome = reinterpret_cast<const wchar_t*>(percorso.utf16());
    const DWORD condivisione = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    *scrittura = 0;
    Maniglia m = Nessuna;
    if (crea) {
        m = CreateFileW(nome, GENERIC_READ | GENERIC_WRITE, condivisione, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (m != Nessuna)
            return m;
        *scrittura = static_cast<int>(GetLastError());
        if (*scrittura != ERROR_ACCESS_DENIED) {
            *errore = *scrittura;
            return Nessuna;
        }
    }
    m = CreateFileW(nome, GENERIC_READ, condivisione, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m == Nessuna)
        *errore = static_cast<int>(GetLastError());
    return m;
}
void chiudi(Maniglia m) { CloseHandle(m); }
bool occupato(int errore) { return errore == ERROR_LOCK_VIOLATION || errore == ERROR_SHARING_VIOLATION; }
// 0, or the system's error (occupato(): another process's lock).
int blocca(Maniglia m, Stato da, Stato a)
{
    OVERLAPPED ov{};
    // Windows changes no lock in place: the old one goes first.
    if (da != Libero)
        UnlockFileEx(m, 0, 1, 0, &ov);
    if (a == Libero)
        return 0;
    ov = OVERLAPPED{};
    const DWORD modo = LOCKFILE_FAIL_IMMEDIATELY | (a == Esclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(m, modo, 0, 1, 0, &ov))
        return 0;
    const int errore = static_cast<int>(GetLastError());
    if (da != Libero) {
        ov = OVERLAPPED{};
        LockFileEx(m, LOCKFILE_FAIL_IMMEDIATELY | (da == Esclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1, 0, &ov);
    }
    return errore == 0 ? ERROR_LOCK_VIOLATION : errore;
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
// A file that could not be made for want of the right to write its folder.
bool soloLettura(int errore) { return errore == ERROR_ACCESS_DENIED || errore == ERROR_WRITE_PROTECT; }
// The file's identity (its volume and index), which any path that reaches it shares.
bool identita(Maniglia m, quint64* dispositivo, quint64* inode)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(m, &info))
        return false;
    *dispositivo = info.dwVolumeSerialNumber;
    *inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}
// Closing a handle of its own drops no lock under Windows.
bool identitaPercorso(const QString& percorso, quint64* dispositivo, quint64* inode)
{
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(percorso.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = identita(h, dispositivo, inode);
    CloseHandle(h);
    return ok;
}
#else
using Maniglia = int;
const Maniglia Nessuna = -1;

// The file opened (made when crea) for reading and writing, else for reading only (a mark another account made
// that this one may only read: enough for a shared mark); *errore says why it could not, *scrittura why only to read.
Maniglia apri(const QString& percorso, bool crea, int* errore, int* scrittura)
{
    const QByteArray nome = QFile::encodeName(percorso);
    *scrittura = 0;
    if (!crea) {
        const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
        *errore = fd < 0 ? errno : 0;
        return fd;
    }
    // A file made here is opened to every account whatever the umask (see the header); one that is there is taken
    // as it is. Removed by its holder between the two opens: made again.
    for (int volta = 0; volta < 5; ++volta) {
        int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::fchmod(fd, 0666);
            return fd;
        }
        if (errno != EEXIST) {
            *errore = errno;
            return Nessuna;
        }
        fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno == ENOENT)
            continue;
        *scrittura = errno;
        if (errno != EACCES && errno != EPERM && errno != EROFS) {
            *errore = errno;
            return Nessuna;
        }
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        *errore = errno;
        if (errno != ENOENT)
            return Nessuna;
    }
    // The name stands and no file opens through it: a link to nothing.
    *errore = ENOENT;
    return Nessuna;
}
void chiudi(Maniglia fd) { ::close(fd); }
// F_SETLK refuses a lock another process holds with EAGAIN or EACCES, and nothing else with them.
bool occupato(int errore) { return errore == EAGAIN || errore == EACCES; }
// 0, or the system's error (occupato(): another process's lock).
int blocca(Maniglia fd, Stato, Stato a)
{
    struct flock fl = {};
    fl.l_type = a == Esclusivo ? F_WRLCK : a == Condiviso ? F_RDLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : errno;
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
// A file that could not be made for want of the right to write its folder.
bool soloLettura(int errore) { return errore == EACCES || errore == EPERM || errore == EROFS; }
// The file's identity (device and inode), which any path that reaches it (a link, a bind mount) shares.
bool identita(Maniglia fd, quint64* dispositivo, quint64* inode)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return false;
    *dispositivo = static_cast<quint64>(st.st_dev);
    *inode = static_cast<quint64>(st.st_ino);
    return true;
}
// The same through the path, without a descriptor: closing one would drop the locks this process holds on it.
bool identitaPercorso(const QString& percorso, quint64* dispositivo, quint64* inode)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0)
        return false;
    *dispositivo = static_cast<quint64>(st.st_dev);
    *inode = static_cast<quint64>(st.st_ino);
    return true;
}
#endif

// The marks this process holds, by the file's identity: one open file each, whatever the number of holders in it
// and the paths they came by. A file opened by a path that turned out to reach one already held is kept open
// beside it (closing it would drop the lock) until the mark is let go.
struct Voce {
    Maniglia maniglia = Nessuna;
    int scrittura = 0;   // why the file is open only to read: it cannot be held exclusive
    Stato stato = Libero;
    int condivisi = 0;
    int esclusivi = 0;
    QList<Maniglia> altre;
};

using Chiave = QPair<quint64, quint64>;

std::mutex& guardia()
{
    static auto* m = new std::mutex;
    return *m;
}

QHash<Chiave, Voce>& registro()
{
    static auto* r = new QHash<Chiave, Voce>;
    return *r;
}

QString assoluto(const QString& percorso) { return QFileInfo(percorso).absoluteFilePath(); }

// The entry of the file the path reaches now, if this process holds it.
QHash<Chiave, Voce>::iterator cercaTenuto(const QString& percorso)
{
    Chiave k;
    if (!identitaPercorso(percorso, &k.first, &k.second))
        return registro().end();
    return registro().find(k);
}

// Closes the entry's files and forgets it.
void chiudiVoce(QHash<Chiave, Voce>::iterator it)
{
    chiudi(it->maniglia);
    for (const Maniglia m : std::as_const(it->altre))
        chiudi(m);
    registro().erase(it);
}

// Sets the lock to what the holders in this process need: 0, or why not (occupato(): another process).
int adegua(Voce& v)
{
    const Stato voluto = v.esclusivi > 0 ? Esclusivo : v.condivisi > 0 ? Condiviso : Libero;
    if (voluto == v.stato)
        return 0;
    // A file this account may only read takes no exclusive lock, whoever else holds it.
    if (voluto == Esclusivo && v.scrittura != 0)
        return v.scrittura;
    if (const int errore = blocca(v.maniglia, v.stato, voluto); errore != 0)
        return errore;
    v.stato = voluto;
    return 0;
}

} // namespace

SegnoPresenza::SegnoPresenza(QString percorso) : percorso_(assoluto(percorso)) {}

SegnoPresenza::~SegnoPresenza() { rilascia(); }

SegnoPresenza::Risposta SegnoPresenza::prova(Modo modo, int attesaMs)
{
    causa_.clear();
    nonCreabile_ = false;
    if (preso_)
        return modo == modo_ ? Risposta::Preso : Risposta::Tenuto;
    const QDeadlineTimer scadenza(attesaMs);
    const auto impossibile = [this](int errore) {
        causa_ = CausaSistema(errore, percorso_);
        return Risposta::Impossibile;
    };
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(guardia());
            auto it = cercaTenuto(percorso_);
            if (it == registro().end()) {
                int errore = 0;
                int scrittura = 0;
                const Maniglia m = apri(percorso_, true, &errore, &scrittura);
                if (m == Nessuna) {
                    nonCreabile_ = soloLettura(errore) && !QFileInfo::exists(percorso_);
                    return impossibile(errore);
                }
                Chiave k;
                if (!identita(m, &k.first, &k.second)) {
#ifdef Q_OS_WIN
                    errore = static_cast<int>(GetLastError());
#else
                    errore = errno;
#endif
                    chiudi(m);
                    return impossibile(errore);
                }
                it = registro().find(k);
                if (it == registro().end())
                    it = registro().insert(k, Voce{m, scrittura, Libero, 0, 0, {}});
                else
                    it->altre << m;
            }
            chiave_ = it.key();
            Voce& v = *it;
            const bool nuovo = v.stato == Libero;
            (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) += 1;
            const int errore = adegua(v);
            // An exclusive lock this account may not take is nobody's hold.
            const bool tenuto = occupato(errore) && !(modo == Modo::Esclusivo && v.scrittura != 0);
            if (errore == 0) {
                if (!nuovo || stessoFile(v.maniglia, percorso_)) {
                    modo_ = modo;
                    preso_ = true;
                    return Risposta::Preso;
                }
                // Removed by the holder before: the mark is the file now at the path.
                (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
                adegua(v);
                chiudiVoce(it);
                if (!scadenza.hasExpired())
                    continue;
                return Risposta::Tenuto;
            }
            (modo == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
            if (v.condivisi + v.esclusivi == 0)
                chiudiVoce(it);
            if (!tenuto)
                return impossibile(errore);
        }
        if (scadenza.hasExpired())
            return Risposta::Tenuto;
        QThread::msleep(20);
    }
}

void SegnoPresenza::rilascia()
{
    if (!preso_)
        return;
    preso_ = false;
    const std::lock_guard<std::mutex> lock(guardia());
    const auto it = registro().find(chiave_);
    if (it == registro().end())
        return;
    Voce& v = *it;
    (modo_ == Modo::Esclusivo ? v.esclusivi : v.condivisi) -= 1;
    if (v.condivisi + v.esclusivi > 0) {
        adegua(v);   // from exclusive to shared never fails
        return;
    }
    adegua(v);
    chiudiVoce(it);
}

void SegnoPresenza::rilasciaERimuovi()
{
    if (preso_ && modo_ == Modo::Esclusivo) {
        const std::lock_guard<std::mutex> lock(guardia());
        const auto it = registro().constFind(chiave_);
        // Removed while still held: whoever waits for it finds it gone and takes a new one. Only while the path
        // still reaches the file held.
        if (it != registro().cend() && it->condivisi + it->esclusivi == 1 && stessoFile(it->maniglia, percorso_))
            QFile::remove(percorso_);
    }
    rilascia();
}

bool SegnoPresenza::TenutoDaAltri(const QString& percorso)
{
    const QString k = assoluto(percorso);
    const std::lock_guard<std::mutex> lock(guardia());
    if (const auto it = cercaTenuto(k); it != registro().end()) {
#ifdef Q_OS_WIN
        // Our own lock excludes a test on another handle: only a shared mark can have other holders.
        return false;
#else
        return altriTengono(it->maniglia);
#endif
    }
    // Not held here, so a descriptor of our own closes without dropping anything.
    int errore = 0;
    int scrittura = 0;
    const Maniglia m = apri(k, false, &errore, &scrittura);
    if (m == Nessuna)
        return false;
    // Reached by a path that led elsewhere a moment ago: the file held here, kept open with it.
    if (Chiave c; identita(m, &c.first, &c.second)) {
        if (const auto it = registro().find(c); it != registro().end()) {
            it->altre << m;
#ifdef Q_OS_WIN
            return false;
#else
            return altriTengono(it->maniglia);
#endif
        }
    }
    const bool tenuto = altriTengono(m);
    chiudi(m);
    return tenuto;
}
