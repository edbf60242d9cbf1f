#include "data/BloccoRipristino.h"

#include "data/FileSicuri.h"
#include "platform/CausaSistema.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A holder of another computer that has not beaten for this long is dead. A share may show another client's
// change of a file's time up to a minute late (attribute caching), and a heartbeat comes every second.
constexpr int LimitePredefinito = 90 * 1000;
constexpr int IntervalloBattito = 1000;
// How long a holder reads its own lock file again before one it cannot read counts as lost.
constexpr int LimiteRilettura = 2000;
constexpr int PausaRilettura = 50;
// The share's clock is measured again after this long.
constexpr qint64 DurataMisuraOra = 30 * 1000;

constexpr auto Intestazione = "varnel-ripristino 1";

std::atomic<int> limiteProva{0};
std::atomic<int> lettureFallite{0};

struct Computer {
    QString nome, macchina, avvio;
};

QMutex& mutex()
{
    static QMutex m;
    return m;
}

std::optional<Computer>& computerProva()
{
    static std::optional<Computer> c;
    return c;
}

Computer questoComputer()
{
    {
        QMutexLocker blocco(&mutex());
        if (computerProva())
            return *computerProva();
    }
    return Computer{QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId()),
                    QString::fromLatin1(QSysInfo::bootUniqueId())};
}

QString codice(int codErog) { return u"%1"_s.arg(codErog, 3, 10, QChar(u'0')); }

QString segnoPresa(const QString& cartellaDati, int codErog)
{
    return QDir(cartellaDati).filePath(u".RipristinoPresa-%1.lck"_s.arg(codice(codErog)));
}

struct Contenuto {
    bool valido = false;
    QString titolare, nome, macchina, avvio;
    qint64 pid = 0;
};

Contenuto analizza(const QByteArray& testo)
{
    Contenuto c;
    const QList<QByteArray> righe = testo.split('\n');
    if (righe.value(0) == Intestazione) {
        for (const QByteArray& riga : righe.mid(1)) {
            const qsizetype uguale = riga.indexOf('=');
            if (uguale < 0)
                continue;
            const QByteArray chiave = riga.left(uguale);
            const QString valore = QString::fromUtf8(riga.mid(uguale + 1));
            if (chiave == "titolare")
                c.titolare = valore;
            else if (chiave == "computer")
                c.nome = valore;
            else if (chiave == "macchina")
                c.macchina = valore;
            else if (chiave == "avvio")
                c.avvio = valore;
            else if (chiave == "pid")
                c.pid = valore.toLongLong();
        }
        c.valido = !c.titolare.isEmpty() && c.pid > 0;
        return c;
    }
    // The lock of an earlier version, only when the whole file is as that version wrote it: its process id alone on
    // the first line, the program and the computer on the next two, nothing after. Anything else is damaged, not
    // another holder's.
    QList<QByteArray> vecchie = righe;
    if (vecchie.size() == 4 && vecchie.last().isEmpty())
        vecchie.removeLast();
    if (vecchie.size() != 3)
        return c;
    const QByteArray& pid = vecchie.at(0);
    const auto cifra = [](char x) { return x >= '0' && x <= '9'; };
    if (pid.isEmpty() || pid.size() > 18 || !std::all_of(pid.cbegin(), pid.cend(), cifra))
        return c;
    QStringList testi;
    for (const QByteArray& riga : vecchie.mid(1)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString testo = utf8(riga);
        if (utf8.hasError() || testo.trimmed().isEmpty()
            || std::any_of(testo.cbegin(), testo.cend(), [](QChar x) { return x.category() == QChar::Other_Control; }))
            return c;
        testi << testo;
    }
    if (pid.toLongLong() <= 0)
        return c;
    c.pid = pid.toLongLong();
    c.nome = testi.at(1);
    c.valido = true;
    return c;
}

// The lock file's bytes and time; an empty text for a file that cannot be read (or is no file).
struct Lettura {
    bool esiste = false;
    bool negato = false;   // there, but closed to this account: nothing is known of its holder
    QByteArray testo;
    qint64 ora = 0;   // modification time, ms since the epoch, as the share keeps it
};

Lettura leggi(const QString& percorso)
{
    Lettura l;
    const QFileInfo info(percorso);
    l.esiste = info.exists() || info.isSymLink();
    if (!l.esiste || !info.isFile() || info.isSymLink())
        return l;
    QFile f(percorso);
    if (f.open(QIODevice::ReadOnly))
        l.testo = f.read(4096);
    else
        l.negato = PermessiCondivisi::LetturaNegata(percorso);
    l.ora = info.lastModified().toMSecsSinceEpoch();
    return l;
}

bool processoVivo(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
#else
    // Without a way to ask here, a holder of this computer counts as alive until its heartbeat stops.
    return pid > 0;
#endif
}

// The share's clock against this computer's: the time the share gives a file written there now, less this
// computer's time. Measured again every half minute; false when nothing can be written there.
bool scartoCondiviso(const QString& cartella, qint64* scarto)
{
    struct Misura {
        QElapsedTimer eta;
        qint64 scarto = 0;
    };
    static QHash<QString, Misura> misure;
    const QString chiave = QDir::cleanPath(QFileInfo(cartella).absoluteFilePath());
    {
        QMutexLocker blocco(&mutex());
        const auto it = misure.constFind(chiave);
        if (it != misure.cend() && it->eta.isValid() && it->eta.elapsed() < DurataMisuraOra) {
            *scarto = it->scarto;
            return true;
        }
    }
    const QString prova =
        QDir(cartella).filePath(u".Ora-%1.tmp"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0')));
    QFile f(prova);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool scritto = f.write("x", 1) == 1;
    f.close();
    const qint64 ora = QFileInfo(prova).lastModified().toMSecsSinceEpoch();
    const qint64 locale = QDateTime::currentMSecsSinceEpoch();
    QFile::remove(prova);
    if (!scritto)
        return false;
    Misura m;
    m.eta.start();
    m.scarto = ora - locale;
    *scarto = m.scarto;
    QMutexLocker blocco(&mutex());
    misure.insert(chiave, m);
    return true;
}

bool stessoComputer(const Contenuto& c, const Computer& io)
{
    if (c.nome != io.nome)
        return false;
    return c.macchina.isEmpty() || io.macchina.isEmpty() || c.macchina == io.macchina;
}

// Whether the holder the file names is alive.
bool vivo(const Lettura& l, const QString& cartella)
{
    const Contenuto c = analizza(l.testo);
    if (!c.valido)
        return false;
    const Computer io = questoComputer();
    if (stessoComputer(c, io)) {
        // This computer has started again since: nothing of then runs.
        if (!c.avvio.isEmpty() && !io.avvio.isEmpty() && c.avvio != io.avvio)
            return false;
        return processoVivo(c.pid);
    }
    qint64 scarto = 0;
    // A folder this program cannot write to: it cannot take over anything there either.
    if (!scartoCondiviso(cartella, &scarto))
        return true;
    const qint64 oraCondivisa = QDateTime::currentMSecsSinceEpoch() + scarto;
    return oraCondivisa - l.ora <= BloccoRipristino::Limite();
}

// `sorgente` takes the name `destinazione` only when nothing has that name: 0, or the system's error.
int rinominaSeLibero(const QString& sorgente, const QString& destinazione)
{
#ifdef Q_OS_LINUX
    const QByteArray a = QFile::encodeName(sorgente), b = QFile::encodeName(destinazione);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename so: a hard link is made only when the name is free.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return errno;
#endif
    if (QFileInfo::exists(destinazione) || QFileInfo(destinazione).isSymLink())
        return EEXIST;
    return QFile::rename(sorgente, destinazione) ? 0 : EIO;
}

int rinominaSostituendo(const QString& sorgente, const QString& destinazione)
{
    std::error_code e;
    std::filesystem::rename(QFile::encodeName(sorgente).toStdString(), QFile::encodeName(destinazione).toStdString(),
                            e);
    return e ? (e.value() ? e.value() : EIO) : 0;
}

// A lock file under its temporary name: whether its writer is alive, and the file judged (device and inode).
enum class Scrittore { Vivo, Morto, Incerto };

struct Temporaneo {
    Scrittore scrittore = Scrittore::Incerto;
    QPair<quint64, quint64> file;
};

// Judged as the lock's holder is. A file that names no writer yet (cut short between its creation and its write) is
// a dead writer's only once it has stood past the limit on the share's clock; one that cannot be read, or is no
// file, cannot be judged.
Temporaneo giudica(const QString& percorso, const QString& cartella)
{
    Temporaneo t;
    Lettura l;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return t;
    struct stat st = {};
    bool letto = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (letto) {
        l.testo.resize(4096);
        const ssize_t n = ::read(fd, l.testo.data(), static_cast<size_t>(l.testo.size()));
        letto = n >= 0;
        l.testo.resize(letto ? static_cast<qsizetype>(n) : 0);
#ifdef Q_OS_LINUX
        l.ora = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
#else
        l.ora = qint64(st.st_mtime) * 1000;
#endif
        t.file = {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
    }
    ::close(fd);
    if (!letto)
        return t;
#else
    l = leggi(percorso);
    if (!l.esiste || l.negato || !QFileInfo(percorso).isFile())
        return t;
#endif
    l.esiste = true;
    if (analizza(l.testo).valido) {
        t.scrittore = vivo(l, cartella) ? Scrittore::Vivo : Scrittore::Morto;
        return t;
    }
    qint64 scarto = 0;
    if (scartoCondiviso(cartella, &scarto))
        t.scrittore = QDateTime::currentMSecsSinceEpoch() + scarto - l.ora > BloccoRipristino::Limite()
                          ? Scrittore::Morto
                          : Scrittore::Incerto;
    return t;
}

// Removes the file judged, only while its name still reaches it.
void rimuoviGiudicato(const QString& percorso, const Temporaneo& t)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::lstat(QFile::encodeName(percorso).constData(), &st) != 0 || static_cast<quint64>(st.st_dev) != t.file.first
        || static_cast<quint64>(st.st_ino) != t.file.second)
        return;
#endif
    QFile::remove(percorso);
}

} // namespace

struct BloccoRipristino::Impl {
    QString cartella, percorso, mark;
    QString titolare;
    QString computerTitolare, causa;
    bool preso = false;

    std::thread battito;
    std::mutex m;
    std::condition_variable cv;
    bool fine = false;

    void avviaBattito(std::unique_ptr<QFile> file)
    {
        fine = false;
        battito = std::thread([this, f = std::move(file)] {
            std::unique_lock<std::mutex> l(m);
            while (!fine) {
                // Rewriting the last byte moves the file's time, on the share's clock.
                if (f->seek(f->size() - 1) && f->write("\n", 1) == 1)
                    f->flush();
                cv.wait_for(l, std::chrono::milliseconds(IntervalloBattito), [this] { return fine; });
            }
        });
    }

    void fermaBattito()
    {
        if (!battito.joinable())
            return;
        {
            std::lock_guard<std::mutex> l(m);
            fine = true;
        }
        cv.notify_all();
        battito.join();
    }

    bool nomina() const
    {
        const Contenuto c = analizza(leggi(percorso).testo);
        return c.valido && c.titolare == titolare;
    }

    // The last answer that was not Mio: from then on the holder has lost the lock.
    mutable Possesso perso = Possesso::Mio;

    Possesso leggiPossesso() const
    {
        if (int resta = lettureFallite.load(); resta > 0 && lettureFallite.compare_exchange_strong(resta, resta - 1))
            return Possesso::Illeggibile;
        const Lettura l = leggi(percorso);
        if (!l.esiste)
            return Possesso::Mancante;
        const Contenuto c = analizza(l.testo);
        if (!c.valido)
            return Possesso::Illeggibile;
        return c.titolare == titolare ? Possesso::Mio : Possesso::Altro;
    }
};

BloccoRipristino::BloccoRipristino(const QString& cartellaDati, int codErog) : d_(std::make_unique<Impl>())
{
    d_->cartella = cartellaDati;
    d_->percorso = Percorso(cartellaDati, codErog);
    d_->mark = segnoPresa(cartellaDati, codErog);
}

BloccoRipristino::~BloccoRipristino() { rilascia(); }

QString BloccoRipristino::Percorso(const QString& cartellaDati, int codErog)
{
    return QDir(cartellaDati).filePath(u"Ripristino-"_s + codice(codErog) + u".lock"_s);
}

QString BloccoRipristino::percorso() const { return d_->percorso; }
QString BloccoRipristino::computerTitolare() const { return d_->computerTitolare; }
QString BloccoRipristino::causa() const { return d_->causa; }

BloccoRipristino::Presa BloccoRipristino::prendi()
{
    if (d_->preso)
        return Presa::Presa;
    d_->computerTitolare.clear();
    d_->causa.clear();
    const Computer io = questoComputer();
    d_->titolare = u"%1%2"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'))
                       .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    const QByteArray testo = QByteArray(Intestazione) + "\ntitolare=" + d_->titolare.toUtf8() + "\ncomputer="
                             + io.nome.toUtf8() + "\nmacchina=" + io.macchina.toUtf8() + "\navvio=" + io.avvio.toUtf8()
                             + "\npid=" + QByteArray::number(QCoreApplication::applicationPid()) + "\n";
    // Written whole and flushed under a name of its own, then given the lock's name at once: the lock is never
    // seen half written.
    const QString temporaneo =
        QDir(d_->cartella).filePath(u".%1.%2.tmp"_s.arg(QFileInfo(d_->percorso).fileName(), d_->titolare.left(16)));
    const auto errore = [&](int codiceErrore) {
        d_->causa = CausaSistema(codiceErrore, d_->percorso);
        QFile::remove(temporaneo);
        return Presa::Errore;
    };
    {
        QFile f(temporaneo);
        errno = 0;
        // Read by every clerk's program, which must tell a live holder from a dead one: made for the clerks' group.
        if (!PermessiCondivisi::ApriNuovo(f))
            return errore(errno ? errno : EIO);
        errno = 0;
        if (f.write(testo) != testo.size() || !f.flush()) {
            const int e = errno ? errno : ENOSPC;
            f.close();
            return errore(e);
        }
        f.close();
        if (!ScriviSuDisco(temporaneo))
            return errore(errno ? errno : EIO);
    }
    PuntiControllo::Passa(u"BloccoRipristino:scritto"_s);
    int rc = rinominaSeLibero(temporaneo, d_->percorso);
    if (rc == EEXIST) {
        // Someone's lock is there: taken over only when its holder is dead, and only by one program at a time.
        SegnoPresenza presa(d_->mark);
        if (!presa.prendi(SegnoPresenza::Modo::Esclusivo, 5000)) {
            QFile::remove(temporaneo);
            d_->computerTitolare = analizza(leggi(d_->percorso).testo).nome;
            return Presa::Occupato;
        }
        PuntiControllo::Passa(u"BloccoRipristino:presaInCarico"_s);
        const Lettura l = leggi(d_->percorso);
        if (l.negato) {
            // Its holder may be alive: never taken over unread.
            presa.rilasciaERimuovi();
            QFile::remove(temporaneo);
            d_->causa = PermessiCondivisi::CausaAccessoNegato(d_->percorso);
            return Presa::Errore;
        }
        if (l.esiste && vivo(l, d_->cartella)) {
            QFile::remove(temporaneo);
            d_->computerTitolare = analizza(l.testo).nome;
            presa.rilasciaERimuovi();
            return Presa::Occupato;
        }
        rc = l.esiste ? rinominaSostituendo(temporaneo, d_->percorso) : rinominaSeLibero(temporaneo, d_->percorso);
        presa.rilasciaERimuovi();
    }
    if (rc != 0)
        return errore(rc);
    ScriviCartellaSuDisco(d_->cartella);
    // The heartbeat goes through a handle of this very file: once another holder's file has replaced it, the
    // beats of a holder that was frozen reach nobody.
    auto file = std::make_unique<QFile>(d_->percorso);
    if (!file->open(QIODevice::ReadWrite) || !d_->nomina()) {
        d_->computerTitolare = analizza(leggi(d_->percorso).testo).nome;
        return Presa::Occupato;
    }
    d_->preso = true;
    // What an earlier version's lock left beside it.
    QFile::remove(d_->percorso + u".rmlock"_s);
    d_->avviaBattito(std::move(file));
    return Presa::Presa;
}

BloccoRipristino::Possesso BloccoRipristino::possesso() const
{
    if (!d_->preso)
        return Possesso::Altro;
    if (d_->perso != Possesso::Mio)
        return d_->perso;
    Possesso p = d_->leggiPossesso();
    // Asked again for a moment, well within the limit another computer waits before taking over.
    QElapsedTimer eta;
    eta.start();
    while ((p == Possesso::Illeggibile || p == Possesso::Mancante) && eta.elapsed() < LimiteRilettura) {
        std::this_thread::sleep_for(std::chrono::milliseconds(PausaRilettura));
        p = d_->leggiPossesso();
    }
    if (p != Possesso::Mio)
        d_->perso = p;
    return p;
}

void BloccoRipristino::SimulaLettureFallite(int volte) { lettureFallite.store(volte); }

void BloccoRipristino::rilascia()
{
    d_->fermaBattito();
    if (!d_->preso)
        return;
    d_->preso = false;
    SegnoPresenza presa(d_->mark);
    // A lock another program has taken over is its own: left as it is.
    if (!presa.prendi(SegnoPresenza::Modo::Esclusivo, 5000))
        return;
    if (d_->nomina())
        QFile::remove(d_->percorso);
    PuntiControllo::Passa(u"BloccoRipristino:rilascio"_s);
    presa.rilasciaERimuovi();
}

BloccoRipristino::Titolare BloccoRipristino::Stato(const QString& cartellaDati, int codErog)
{
    Titolare t;
    const Lettura l = leggi(Percorso(cartellaDati, codErog));
    if (!l.esiste)
        return t;
    t.computer = analizza(l.testo).nome;
    t.vivo = vivo(l, cartellaDati);
    return t;
}

void BloccoRipristino::RimuoviAvanzi(const QString& cartellaDati)
{
    static const QRegularExpression avanzo(
        u"^(?:\\.RipristinoPresa-(\\d{3})\\.lck|\\.Ripristino-(\\d{3})\\.lock\\.[0-9a-f]+\\.tmp)$"_s);
    const QDir dati(cartellaDati);
    const auto voci = [&] {
        return dati.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    std::set<int> codici;
    for (const QString& nome : voci())
        if (const auto m = avanzo.match(nome); m.hasMatch())
            codici.insert((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt());
    for (const int cod : codici) {
        SegnoPresenza presa(segnoPresa(cartellaDati, cod));
        // Held: a take-over at work, whose file lies beside the lock. Not asked: nothing is known of it.
        if (presa.prova(SegnoPresenza::Modo::Esclusivo) != SegnoPresenza::Risposta::Preso)
            continue;
        // Listed again under the mark: a live writer may have given its file the lock's name meanwhile.
        for (const QString& nome : voci()) {
            const auto m = avanzo.match(nome);
            if (!m.hasMatch() || m.captured(2).isEmpty() || m.captured(2).toInt() != cod)
                continue;
            const QString percorso = dati.filePath(nome);
            if (const Temporaneo t = giudica(percorso, cartellaDati); t.scrittore == Scrittore::Morto)
                rimuoviGiudicato(percorso, t);
        }
        presa.rilasciaERimuovi();
    }
}

int BloccoRipristino::Limite()
{
    const int prova = limiteProva.load();
    return prova > 0 ? prova : LimitePredefinito;
}

void BloccoRipristino::ImpostaLimite(int ms) { limiteProva.store(ms); }

void BloccoRipristino::ImpostaComputer(const QString& nome, const QString& macchina, const QString& avvio)
{
    QMutexLocker blocco(&mutex());
    if (nome.isEmpty() && macchina.isEmpty() && avvio.isEmpty())
        computerProva().reset();
    else
        computerProva() = Computer{nome, macchina, avvio};
}

QString BloccoRipristino::NomeComputer() { return questoComputer().nome; }
