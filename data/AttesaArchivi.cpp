#include "data/AttesaArchivi.h"

#include "data/Database.h"
#include "data/VfsSopra.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AttesaArchivi {

namespace {

// --- The layer that notes refused locks ------------------------------------------------------------------------
//
// Everything goes to the system's own layer unchanged; a lock the system refuses as busy leaves the file's name
// for this thread. SQLite keeps a file's name for as long as the file is open.

thread_local std::string ultimoOccupato;
// The notice of a wait for another clerk's compaction is up for this thread's connection.
thread_local bool avvisoAperto = false;

void chiudiAvviso()
{
    if (!avvisoAperto)
        return;
    avvisoAperto = false;
    Servizi::attesaAltrui().chiudi();
}

sqlite3_vfs* sistema = nullptr;

struct FileAttesa {
    sqlite3_file base;   // first: SQLite sees this
    sqlite3_file* reale;
    const char* nome;
    bool giornale;   // a journal (or a write-ahead log) of the archive whose name its own begins with
};

FileAttesa* di(sqlite3_file* f) { return reinterpret_cast<FileAttesa*>(f); }
sqlite3_file* r(sqlite3_file* f) { return di(f)->reale; }
const sqlite3_io_methods* m(sqlite3_file* f) { return di(f)->reale->pMethods; }

int chiudi(sqlite3_file* f)
{
    const int rc = m(f)->xClose(r(f));
    sqlite3_free(r(f));
    return rc;
}
// Tests: the name of a file whose every read fails as a disk's or a share's would, or with the code given, from the
// byte given on (only its first such read when `unaVolta`). It stands for the system's layer: what it gives is handled
// as the system's answer.
std::atomic<bool> letturaGuasta{false};
std::mutex mutexLetturaGuasta;
QByteArray nomeLetturaGuasta;
std::atomic<int> codiceLetturaGuasta{SQLITE_IOERR_READ};
std::atomic<sqlite3_int64> inizioLetturaGuasta{0};
bool letturaGuastaUnaVolta = false;

bool letturaGuastaDi(const char* nome)
{
    if (!letturaGuasta.load() || !nome)
        return false;
    const std::lock_guard<std::mutex> blocco(mutexLetturaGuasta);
    if (!QByteArray(nome).endsWith(nomeLetturaGuasta))
        return false;
    if (letturaGuastaUnaVolta)
        letturaGuasta.store(false);
    return true;
}

// --- Reads the system refused ------------------------------------------------------------------------------------
//
// The system gives a read the disk or the share refused (EIO) as SQLITE_IOERR_CORRUPTFS, which SQLite turns into
// damage; the layer hands every refused read up as a plain read error, and counts it for the file it belongs to (a
// journal's for its archive), so that a judge of damage can tell a check that could not read from one that found
// the file spoilt.
std::mutex mutexRifiutate;
std::map<QString, quint64>& rifiutate()
{
    static auto* m = new std::map<QString, quint64>;
    return *m;
}
std::atomic<quint64> rifiutateTutte{0};
thread_local std::string ultimaRifiutata;

// A file by what it is, whatever path reached it.
QString chiaveFile(const QString& percorso)
{
    const QFileInfo info(percorso);
    const QString canonico = info.canonicalFilePath();
    return canonico.isEmpty() ? info.absoluteFilePath() : canonico;
}

bool rifiutata(int rc)
{
    return (rc & 0xFF) == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ && rc != SQLITE_IOERR_NOMEM;
}

void notaRifiutata(const char* nome, bool giornale)
{
    if (!nome)
        return;
    // SQLite names a journal as its archive followed by "-journal" or "-wal" (the layers above may be others than
    // this one, so the name is what links them).
    std::string archivio = nome;
    if (giornale)
        archivio.erase(std::min(archivio.size(), archivio.rfind('-')));
    ultimaRifiutata = archivio;
    const QString chiave = chiaveFile(QFile::decodeName(archivio.c_str()));
    const std::lock_guard<std::mutex> blocco(mutexRifiutate);
    ++rifiutate()[chiave];
    rifiutateTutte.fetch_add(1);
}

int leggi(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    const int rc = o + n > inizioLetturaGuasta.load() && letturaGuastaDi(di(f)->nome)
                       ? codiceLetturaGuasta.load()
                       : m(f)->xRead(r(f), b, n, o);
    if (!rifiutata(rc))
        return rc;
    notaRifiutata(di(f)->nome, di(f)->giornale);
    return SQLITE_IOERR_READ;
}
int scrivi(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return m(f)->xWrite(r(f), b, n, o); }
int tronca(sqlite3_file* f, sqlite3_int64 n) { return m(f)->xTruncate(r(f), n); }
int sincronizza(sqlite3_file* f, int flag) { return m(f)->xSync(r(f), flag); }
int dimensione(sqlite3_file* f, sqlite3_int64* n) { return m(f)->xFileSize(r(f), n); }
int blocca(sqlite3_file* f, int livello)
{
    const int rc = m(f)->xLock(r(f), livello);
    if (rc == SQLITE_BUSY && di(f)->nome)
        ultimoOccupato = di(f)->nome;
    // The lock waited for is taken (or failed otherwise): the wait, and its notice, are over.
    else if (avvisoAperto)
        chiudiAvviso();
    return rc;
}
int sblocca(sqlite3_file* f, int livello) { return m(f)->xUnlock(r(f), livello); }
int riservato(sqlite3_file* f, int* esito) { return m(f)->xCheckReservedLock(r(f), esito); }
int controllo(sqlite3_file* f, int op, void* arg) { return m(f)->xFileControl(r(f), op, arg); }
int settore(sqlite3_file* f) { return m(f)->xSectorSize(r(f)); }
int caratteristiche(sqlite3_file* f) { return m(f)->xDeviceCharacteristics(r(f)); }
int mappaCondivisa(sqlite3_file* f, int i, int n, int b, void volatile** p)
{
    return m(f)->iVersion >= 2 ? m(f)->xShmMap(r(f), i, n, b, p) : SQLITE_IOERR;
}
int bloccaCondivisa(sqlite3_file* f, int o, int n, int flag)
{
    return m(f)->iVersion >= 2 ? m(f)->xShmLock(r(f), o, n, flag) : SQLITE_IOERR;
}
void barrieraCondivisa(sqlite3_file* f)
{
    if (m(f)->iVersion >= 2)
        m(f)->xShmBarrier(r(f));
}
int liberaCondivisa(sqlite3_file* f, int elimina)
{
    return m(f)->iVersion >= 2 ? m(f)->xShmUnmap(r(f), elimina) : SQLITE_OK;
}
int prendiMappa(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    if (m(f)->iVersion >= 3)
        return m(f)->xFetch(r(f), o, n, p);
    *p = nullptr;
    return SQLITE_OK;
}
int lasciaMappa(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return m(f)->iVersion >= 3 ? m(f)->xUnfetch(r(f), o, p) : SQLITE_OK;
}

const sqlite3_io_methods metodi = {3,
                                   chiudi,
                                   leggi,
                                   scrivi,
                                   tronca,
                                   sincronizza,
                                   dimensione,
                                   blocca,
                                   sblocca,
                                   riservato,
                                   controllo,
                                   settore,
                                   caratteristiche,
                                   mappaCondivisa,
                                   bloccaCondivisa,
                                   barrieraCondivisa,
                                   liberaCondivisa,
                                   prendiMappa,
                                   lasciaMappa};

// --- Files the system refused to make ------------------------------------------------------------------------------
//
// A file SQLite makes for a statement (a journal or a commit's super-journal beside its archive, a temporary file)
// that the system refused leaves its name and the system's error for this thread, so that the failure names the
// folder where it was refused. An archive's own opening is said as the archive stands.
thread_local bool nonCreato = false;
thread_local std::string nomeNonCreato;
thread_local int erroreNonCreato = 0;

void notaNonCreato(const char* nome, int flag, int errore)
{
    if ((flag & SQLITE_OPEN_MAIN_DB) || (nome && !(flag & SQLITE_OPEN_CREATE)))
        return;
    // SQLite's own layer, refused the making of a file, tries it again read-only or asks whether it is there: the error
    // left may be that try's (the file not found). A folder closed to new files, or missing, is what refused it.
    if (nome) {
        const QByteArray cartella = QFile::encodeName(QFileInfo(QFile::decodeName(nome)).absolutePath());
        if (::access(cartella.constData(), W_OK | X_OK) != 0)
            errore = errno;
        else if (errore == ENOENT)
            errore = 0;
    } else if (errore == ENOENT) {
        // SQLite's temporary folder is one that is there.
        errore = 0;
    }
    nonCreato = true;
    nomeNonCreato = nome ? nome : "";
    erroreNonCreato = errore;
}

int apriFile(sqlite3_vfs*, const char* nome, sqlite3_file* p, int flag, int* flagUscita)
{
    auto* f = di(p);
    f->base.pMethods = nullptr;
    f->nome = nome;
    f->giornale = (flag & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    if (const int rc = VfsSopra::apriSotto(sistema, nome, &f->reale, flag, flagUscita); rc != SQLITE_OK) {
        notaNonCreato(nome, flag, errno);
        return rc;
    }
    f->base.pMethods = &metodi;
    return SQLITE_OK;
}

// --- The busy handler ---------------------------------------------------------------------------------------------

thread_local std::chrono::steady_clock::time_point inizioAttesa;
thread_local bool clessidraMostrata = false;

// The busy pointer while a save waits for a compaction, back as soon as the program takes input again.
void mostraClessidra()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (clessidraMostrata || !app || QThread::currentThread() != app->thread())
        return;
    clessidraMostrata = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QTimer::singleShot(0, app, [] {
        QGuiApplication::restoreOverrideCursor();
        clessidraMostrata = false;
    });
}

int attendi(void*, int volte)
{
    using namespace std::chrono;
    const auto adesso = steady_clock::now();
    if (volte == 0)
        inizioAttesa = adesso;
    const auto trascorsi = static_cast<int>(duration_cast<milliseconds>(adesso - inizioAttesa).count());
    const bool compattazione =
        !ultimoOccupato.empty() && CompattazioneAltrui(QFile::decodeName(ultimoOccupato.c_str()));
    if (!compattazione && trascorsi >= Attesa) {
        chiudiAvviso();
        return 0;
    }
    // The steps of SQLite's own busy timeout.
    static constexpr int Pause[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    int pausa = volte < static_cast<int>(std::size(Pause)) ? Pause[volte] : 100;
    if (compattazione) {
        mostraClessidra();
        PuntiControllo::Passa(u"AttesaArchivi:compattazione"_s);
        // As long as the compaction lasts, with its notice: the program stays painted and the clerk may give up,
        // which ends the wait as a busy archive.
        avvisoAperto = true;
        if (!Servizi::attesaAltrui().attendi(TestoCompattazioneAltrui(QFile::decodeName(ultimoOccupato.c_str())),
                                             pausa)) {
            chiudiAvviso();
            return 0;
        }
        return 1;
    }
    pausa = std::min(pausa, Attesa - trascorsi);
    std::this_thread::sleep_for(milliseconds(pausa));
    return 1;
}

// A journal goes at the commit (or the rollback) of its transaction: where a test may stop a process that is in
// the middle of a commit.
int eliminaFile(sqlite3_vfs* vfs, const char* nome, int sinc)
{
    PuntiControllo::Passa(u"AttesaArchivi:eliminaGiornale:"_s + QFileInfo(QFile::decodeName(nome)).fileName());
    return VfsSopra::elimina(vfs, nome, sinc);
}

} // namespace

void SimulaErroreLettura(const QString& nome) { SimulaErroreLettura(nome, SQLITE_IOERR_READ, 0); }

void SimulaErroreLettura(const QString& nome, int codice, qint64 daByte, bool unaVolta)
{
    const std::lock_guard<std::mutex> blocco(mutexLetturaGuasta);
    nomeLetturaGuasta = '/' + QFile::encodeName(nome);
    codiceLetturaGuasta.store(codice);
    inizioLetturaGuasta.store(daByte);
    letturaGuastaUnaVolta = unaVolta;
    letturaGuasta.store(!nome.isEmpty());
}

quint64 LettureRifiutate(const QString& percorso)
{
    if (rifiutateTutte.load() == 0 || percorso.isEmpty())
        return 0;
    const QString chiave = chiaveFile(percorso);
    const std::lock_guard<std::mutex> blocco(mutexRifiutate);
    const auto i = rifiutate().find(chiave);
    return i == rifiutate().end() ? 0 : i->second;
}

QString UltimaLetturaRifiutata() { return QFile::decodeName(ultimaRifiutata.c_str()); }

QString LetturaRifiutataNellErrore(Errore& errore)
{
    const long primario = errore.codiceSqlite & 0xFF;
    if (primario != SQLITE_IOERR && !ErroreArchivioDanneggiato(errore))
        return {};
    const QString file = UltimaLetturaRifiutata();
    if (file.isEmpty())
        return {};
    if (errore.numero == errore.codiceSqlite || errore.numero == primario)
        errore.numero = SQLITE_IOERR_READ;
    errore.codiceSqlite = SQLITE_IOERR_READ;
    return file;
}

Errore ErroreLetturaRifiutata(const QString& percorso)
{
    Errore e{SQLITE_IOERR_READ, QString(), percorso, SQLITE_IOERR_READ};
    e.descrizione = TestoErroreSqlite(e);
    return e;
}

void Prepara()
{
    static sqlite3_vfs vfs{};
    static std::once_flag fatto;
    std::call_once(fatto, [] {
        sistema = sqlite3_vfs_find(nullptr);
        VfsSopra::Riempi(vfs, sistema, "varnel-attesa", static_cast<int>(sizeof(FileAttesa)), apriFile);
        vfs.xDelete = eliminaFile;
        sqlite3_vfs_register(&vfs, 1);
    });
}

void Installa(sqlite3* db)
{
    if (db)
        sqlite3_busy_handler(db, attendi, nullptr);
}

void Azzera()
{
    ultimoOccupato.clear();
    ultimaRifiutata.clear();
    nonCreato = false;
    nomeNonCreato.clear();
    erroreNonCreato = 0;
}

std::optional<FileNonCreato> UltimoFileNonCreato()
{
    if (!nonCreato)
        return std::nullopt;
    return FileNonCreato{QFile::decodeName(nomeNonCreato.c_str()), erroreNonCreato};
}

QString UltimoOccupato() { return QFile::decodeName(ultimoOccupato.c_str()); }

QString SegnoCompattazione(const QString& archivio)
{
    const QFileInfo info(archivio);
    return info.dir().filePath(u".Compattazione-"_s + info.fileName() + u".lck"_s);
}

QString TestoCompattazioneAltrui(const QString& archivio)
{
    return u"Archivio in compattazione da parte di un altro utente: attendere la fine della compattazione o "
           u"annullare.\n"_s
           + QFileInfo(archivio).fileName();
}

bool CompattazioneAltrui(const QString& archivio) { return SegnoPresenza::TenutoDaAltri(SegnoCompattazione(archivio)); }

} // namespace AttesaArchivi
