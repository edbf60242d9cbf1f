#include "data/ScritturaArchivi.h"

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/MarcaArchivio.h"
#include "data/VfsSopra.h"
#include "platform/CausaSistema.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The fingerprint of a file's bytes: BLAKE2b-256 (libsodium's, which uses the processor's vector units), hex.
// Fast enough to take while a whole archive is copied.
class Impronta {
public:
    Impronta()
    {
        static const bool pronta = sodium_init() >= 0;
        Q_UNUSED(pronta);
        crypto_generichash_init(&stato_, nullptr, 0, 32);
    }
    void aggiungi(const char* dati, qint64 n)
    {
        crypto_generichash_update(&stato_, reinterpret_cast<const unsigned char*>(dati), static_cast<size_t>(n));
    }
    QByteArray esadecimale()
    {
        unsigned char risultato[32];
        crypto_generichash_final(&stato_, risultato, sizeof risultato);
        return QByteArray(reinterpret_cast<const char*>(risultato), sizeof risultato).toHex();
    }

private:
    crypto_generichash_state stato_;
};

// The error of the code (the backup's errors are not kept by either connection), in the program's words naming the
// file.
Errore erroreDi(int codice, const QString& percorso)
{
    // A file closed to this account, one it may only read, or no file in its place: said in words, not the engine's.
    const int primario = codice & 0xFF;
    if (primario == SQLITE_READONLY || primario == SQLITE_CANTOPEN || primario == SQLITE_PERM)
        if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(percorso, primario == SQLITE_READONLY);
            !testo.isEmpty())
            return Errore{ErroreFileInutilizzabile, testo, percorso};
    const Errore errore{codice, {}, percorso, codice};
    return Errore{codice, TestoErroreSqlite(errore), percorso, codice};
}

// --- The files of a whole-archive copy ------------------------------------------------------------------------
//
// The online backup moves an archive one page at a time: per page a read of the source, a read of the old page
// and a journal record of it, a write of the new one, several system calls of 4 KiB each, and on this class of
// machine a system call costs more than the bytes it moves. The connections of a copy therefore open their
// files through this layer over the system's own: writes that follow one another go out together, and a
// database file is read a block at a time. The files stay exactly as SQLite writes them, in the same order:
// gathered writes are handed on before every sync (so the journal is on disk before any page it protects is
// written), lock change, truncation, size question, file control and overlapping read; read blocks are dropped
// at every lock change and by any write over them, so nothing read under one lock is used under another. The
// destination's journal is synced once, whole, before any page of the archive is written (synchronous NORMAL):
// the order of journal and pages on disk holds, the journal's records carry their checksums, and a whole-archive
// write always has a flushed safety copy of the archive behind it.

constexpr size_t MassimoScrittura = 126976;   // what the system layer writes in one call (below 128 KiB)
constexpr size_t BloccoScrittura = 1 << 20;
constexpr size_t BloccoLettura = 1 << 20;

sqlite3_vfs* vfsSistema = nullptr;

// A write whose run may lose the right to write while it works (a restore whose lock another computer took over
// while it was frozen): its `continua` is asked by the layer itself before every write, truncation and sync that
// reaches the destination or its journal, and before the journal goes (the commit). Once it says no, nothing more
// reaches those files, whatever SQLite asks: the write fails, and the destination stays as it was left, with its
// journal (hot once the run lets go) for whoever opens it next, as after a kill at that moment.
struct Sorveglianza {
    std::function<bool()> continua;   // set while the write runs
    bool fermata = false;
    bool giornaleScritto = false;   // this write has put records into the journal
    // The journal this write filled is gone: the commit is made, and whatever SQLite does after it (cutting the
    // archive to its new size, letting go of its locks) belongs to that commit, never to a run that stops.
    bool confermata = false;

    bool ferma()
    {
        if (!fermata && !confermata && continua && !continua())
            fermata = true;
        return fermata;
    }
};

// The destinations being written under watch, by the name SQLite opens them with (their journals are that name
// and "-journal"); the destination's connection is opened with `inApertura` set.
std::mutex mutexSorvegliati;
std::map<std::string, Sorveglianza*>& sorvegliati()
{
    static auto* m = new std::map<std::string, Sorveglianza*>;
    return *m;
}
thread_local Sorveglianza* inApertura = nullptr;

Sorveglianza* sorveglianzaDelGiornale(const char* nome)
{
    constexpr std::string_view suffisso = "-journal";
    const std::string_view n(nome ? nome : "");
    if (n.size() <= suffisso.size() || n.substr(n.size() - suffisso.size()) != suffisso)
        return nullptr;
    const std::lock_guard<std::mutex> l(mutexSorvegliati);
    const auto it = sorvegliati().find(std::string(n.substr(0, n.size() - suffisso.size())));
    return it == sorvegliati().end() ? nullptr : it->second;
}

struct FileCopia {
    sqlite3_file base;   // first: SQLite sees this
    sqlite3_file* reale = nullptr;
    bool database = false;
    Sorveglianza* sorveglianza = nullptr;
    std::string nome;   // of a watched destination, as it is registered
    std::vector<char> scritti;
    sqlite3_int64 inizioScritti = 0;
    std::vector<char> letti;
    sqlite3_int64 inizioLetti = 0;
    bool lettiValidi = false;

    static FileCopia* di(sqlite3_file* f) { return reinterpret_cast<FileCopia*>(f); }
    const sqlite3_io_methods* m() const { return reale->pMethods; }
};

bool sovrapposti(sqlite3_int64 a, sqlite3_int64 na, sqlite3_int64 b, sqlite3_int64 nb)
{
    return na > 0 && nb > 0 && a < b + nb && b < a + na;
}

// The room a test leaves for the layer's writes before they fail as on a full disk (negative: no limit).
std::atomic<qint64> spazioProva{-1};

int scriviReale(FileCopia* f, const void* dati, int n, sqlite3_int64 posizione)
{
    for (qint64 resta = spazioProva.load(); resta >= 0;) {
        if (resta < n)
            return SQLITE_FULL;
        if (spazioProva.compare_exchange_weak(resta, resta - n))
            break;
    }
    return f->m()->xWrite(f->reale, dati, n, posizione);
}

// The write is watched and its run may no longer write.
bool fermato(FileCopia* f) { return f->sorveglianza && f->sorveglianza->ferma(); }

int scarica(FileCopia* f)
{
    if (!f->scritti.empty() && fermato(f)) {
        f->scritti.clear();
        return SQLITE_IOERR_WRITE;
    }
    int rc = SQLITE_OK;
    for (size_t fatto = 0; fatto < f->scritti.size() && rc == SQLITE_OK;) {
        const size_t n = std::min(f->scritti.size() - fatto, MassimoScrittura);
        rc = scriviReale(f, f->scritti.data() + fatto, static_cast<int>(n),
                         f->inizioScritti + static_cast<sqlite3_int64>(fatto));
        fatto += n;
    }
    f->scritti.clear();
    return rc;
}

int scaricaSe(FileCopia* f, sqlite3_int64 inizio, sqlite3_int64 n)
{
    return sovrapposti(inizio, n, f->inizioScritti, static_cast<sqlite3_int64>(f->scritti.size())) ? scarica(f)
                                                                                                   : SQLITE_OK;
}

int chiudiFile(sqlite3_file* p)
{
    FileCopia* f = FileCopia::di(p);
    const int rc = scarica(f);
    if (!f->nome.empty()) {
        const std::lock_guard<std::mutex> l(mutexSorvegliati);
        sorvegliati().erase(f->nome);
    }
    const int rc2 = f->m()->xClose(f->reale);
    sqlite3_free(f->reale);
    f->~FileCopia();
    return rc != SQLITE_OK ? rc : rc2;
}

int leggiFile(sqlite3_file* p, void* dati, int n, sqlite3_int64 posizione)
{
    FileCopia* f = FileCopia::di(p);
    if (const int rc = scaricaSe(f, posizione, n); rc != SQLITE_OK)
        return rc;
    const auto nelBlocco = [&] {
        return f->lettiValidi && posizione >= f->inizioLetti
               && posizione + n <= f->inizioLetti + static_cast<sqlite3_int64>(f->letti.size());
    };
    if (f->database && !nelBlocco() && static_cast<size_t>(n) < BloccoLettura / 4) {
        // A new block from here, within the file as it is.
        f->lettiValidi = false;
        sqlite3_int64 dimensione = 0;
        if (const int rc = scarica(f); rc != SQLITE_OK)
            return rc;
        if (f->m()->xFileSize(f->reale, &dimensione) == SQLITE_OK && posizione + n <= dimensione) {
            const auto lunghezza = std::min<sqlite3_int64>(BloccoLettura, dimensione - posizione);
            f->letti.resize(static_cast<size_t>(lunghezza));
            if (f->m()->xRead(f->reale, f->letti.data(), static_cast<int>(lunghezza), posizione) == SQLITE_OK) {
                f->inizioLetti = posizione;
                f->lettiValidi = true;
            }
        }
    }
    if (!nelBlocco())
        return f->m()->xRead(f->reale, dati, n, posizione);
    std::memcpy(dati, f->letti.data() + (posizione - f->inizioLetti), static_cast<size_t>(n));
    return SQLITE_OK;
}

int scriviFile(sqlite3_file* p, const void* dati, int n, sqlite3_int64 posizione)
{
    FileCopia* f = FileCopia::di(p);
    if (f->sorveglianza && !f->database)
        f->sorveglianza->giornaleScritto = true;
    if (f->lettiValidi && sovrapposti(posizione, n, f->inizioLetti, static_cast<sqlite3_int64>(f->letti.size())))
        f->lettiValidi = false;
    const auto* byte = static_cast<const char*>(dati);
    if (!f->scritti.empty() && posizione == f->inizioScritti + static_cast<sqlite3_int64>(f->scritti.size())
        && f->scritti.size() + static_cast<size_t>(n) <= BloccoScrittura) {
        f->scritti.insert(f->scritti.end(), byte, byte + n);
        return SQLITE_OK;
    }
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    if (static_cast<size_t>(n) >= MassimoScrittura)
        return fermato(f) ? SQLITE_IOERR_WRITE : scriviReale(f, dati, n, posizione);
    f->scritti.reserve(BloccoScrittura);
    f->scritti.assign(byte, byte + n);
    f->inizioScritti = posizione;
    return SQLITE_OK;
}

int tronca(sqlite3_file* p, sqlite3_int64 dimensione)
{
    FileCopia* f = FileCopia::di(p);
    f->lettiValidi = false;
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    if (fermato(f))
        return SQLITE_IOERR_TRUNCATE;
    return f->m()->xTruncate(f->reale, dimensione);
}

int sincronizza(sqlite3_file* p, int flag)
{
    FileCopia* f = FileCopia::di(p);
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    if (fermato(f))
        return SQLITE_IOERR_FSYNC;
    const int rc = f->m()->xSync(f->reale, flag);
    // Every sync of a copy (journal or archive) is where a test may stop the process halfway through a write.
    PuntiControllo::Passa(u"ScritturaArchivio:sincronia"_s);
    return rc;
}

int dimensioneFile(sqlite3_file* p, sqlite3_int64* dimensione)
{
    FileCopia* f = FileCopia::di(p);
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->xFileSize(f->reale, dimensione);
}

int bloccaFile(sqlite3_file* p, int livello)
{
    FileCopia* f = FileCopia::di(p);
    f->lettiValidi = false;
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->xLock(f->reale, livello);
}

int sbloccaFile(sqlite3_file* p, int livello)
{
    FileCopia* f = FileCopia::di(p);
    f->lettiValidi = false;
    const int rc = scarica(f);
    const int rc2 = f->m()->xUnlock(f->reale, livello);
    return rc != SQLITE_OK ? rc : rc2;
}

int riservato(sqlite3_file* p, int* esito)
{
    FileCopia* f = FileCopia::di(p);
    return f->m()->xCheckReservedLock(f->reale, esito);
}

int controllo(sqlite3_file* p, int operazione, void* argomento)
{
    FileCopia* f = FileCopia::di(p);
    f->lettiValidi = false;
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->xFileControl(f->reale, operazione, argomento);
}

int settore(sqlite3_file* p) { return FileCopia::di(p)->m()->xSectorSize(FileCopia::di(p)->reale); }

int caratteristiche(sqlite3_file* p) { return FileCopia::di(p)->m()->xDeviceCharacteristics(FileCopia::di(p)->reale); }

// Shared memory (a file still in WAL mode, before the copy turns it to a rollback journal): as the system's.
int mappaCondivisa(sqlite3_file* p, int regione, int dimensione, int estendi, void volatile** indirizzo)
{
    FileCopia* f = FileCopia::di(p);
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->iVersion >= 2 ? f->m()->xShmMap(f->reale, regione, dimensione, estendi, indirizzo)
                                 : SQLITE_IOERR_SHMMAP;
}

int bloccaCondivisa(sqlite3_file* p, int inizio, int n, int flag)
{
    FileCopia* f = FileCopia::di(p);
    f->lettiValidi = false;
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->iVersion >= 2 ? f->m()->xShmLock(f->reale, inizio, n, flag) : SQLITE_IOERR_SHMLOCK;
}

void barrieraCondivisa(sqlite3_file* p)
{
    if (FileCopia::di(p)->m()->iVersion >= 2)
        FileCopia::di(p)->m()->xShmBarrier(FileCopia::di(p)->reale);
}

int liberaCondivisa(sqlite3_file* p, int elimina)
{
    FileCopia* f = FileCopia::di(p);
    if (const int rc = scarica(f); rc != SQLITE_OK)
        return rc;
    return f->m()->iVersion >= 2 ? f->m()->xShmUnmap(f->reale, elimina) : SQLITE_OK;
}

const sqlite3_io_methods metodiCopia = {2,
                                        chiudiFile,
                                        leggiFile,
                                        scriviFile,
                                        tronca,
                                        sincronizza,
                                        dimensioneFile,
                                        bloccaFile,
                                        sbloccaFile,
                                        riservato,
                                        controllo,
                                        settore,
                                        caratteristiche,
                                        mappaCondivisa,
                                        bloccaCondivisa,
                                        barrieraCondivisa,
                                        liberaCondivisa,
                                        nullptr,
                                        nullptr};

int apriFile(sqlite3_vfs*, const char* nome, sqlite3_file* p, int flag, int* flagUscita)
{
    auto* f = new (p) FileCopia();
    f->base.pMethods = nullptr;
    if (const int rc = VfsSopra::apriSotto(vfsSistema, nome, &f->reale, flag, flagUscita); rc != SQLITE_OK) {
        f->~FileCopia();
        return rc;
    }
    f->database = (flag & SQLITE_OPEN_MAIN_DB) != 0;
    if (f->database && inApertura && nome) {
        f->sorveglianza = inApertura;
        f->nome = nome;
        const std::lock_guard<std::mutex> l(mutexSorvegliati);
        sorvegliati()[f->nome] = inApertura;
    } else if (flag & SQLITE_OPEN_MAIN_JOURNAL) {
        f->sorveglianza = sorveglianzaDelGiornale(nome);
    }
    f->base.pMethods = &metodiCopia;
    return SQLITE_OK;
}

// The journal of a watched destination goes at its commit: the run's last look before it.
int eliminaFile(sqlite3_vfs* vfs, const char* nome, int sinc)
{
    if (Sorveglianza* s = sorveglianzaDelGiornale(nome)) {
        PuntiControllo::Passa(u"ScritturaArchivio:conferma"_s);
        if (s->ferma())
            return SQLITE_IOERR_DELETE;
        // Between the look and the commit: as short as the layer allows.
        PuntiControllo::Passa(u"ScritturaArchivio:confermaDecisa"_s);
        const int rc = VfsSopra::elimina(vfs, nome, sinc);
        // A journal a rollback played back goes too; only the one this write filled is its commit.
        if (rc == SQLITE_OK && s->giornaleScritto)
            s->confermata = true;
        return rc;
    }
    return VfsSopra::elimina(vfs, nome, sinc);
}

// The layer's name, registered once (not as the default).
const char* vfsCopia()
{
    static sqlite3_vfs vfs{};
    static std::once_flag fatto;
    std::call_once(fatto, [] {
        // Over the program's own layer, which tells a read the system refused from damage.
        AttesaArchivi::Prepara();
        vfsSistema = sqlite3_vfs_find(nullptr);
        VfsSopra::Riempi(vfs, vfsSistema, "varnel-copia", static_cast<int>(sizeof(FileCopia)), apriFile);
        vfs.xDelete = eliminaFile;
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

sqlite3* apri(const QString& percorso, int flag, int* codice, const char* vfs = nullptr)
{
    sqlite3* db = nullptr;
    AttesaArchivi::Prepara();
    *codice = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, flag, vfs);
    if (*codice == SQLITE_OK)
        sqlite3_busy_timeout(db, AttesaArchivi::Attesa);
    return db;
}

// The bytes of an archive file as SQLite's handle of it reads them (under the caller's lock), into a new file
// flushed to disk; nothing of a copy that failed is left.
Esito copiaBlocchi(sqlite3_file* file, sqlite3_int64 dimensione, const QString& sorgente, const QString& destinazione,
                   QByteArray* hash = nullptr, const std::function<bool()>& continua = {})
{
    Impronta impronta;
    QFile uscita(destinazione);
    const auto fallisce = [&](const Errore& e) {
        uscita.close();
        QFile::remove(destinazione);
        return Esito::errore(e);
    };
    const Errore scrittura{75, u"Impossibile scrivere il file '%1'."_s.arg(destinazione)};
    // A safety copy: another clerk's start may have to put it back, so it is made for the clerks' group.
    QFile::remove(destinazione);
    if (!PermessiCondivisi::ApriNuovo(uscita))
        return fallisce(scrittura);
    std::vector<char> blocco(static_cast<size_t>(std::min<sqlite3_int64>(dimensione, BloccoLettura)));
    for (sqlite3_int64 posizione = 0; posizione < dimensione;) {
        const auto n = static_cast<int>(std::min<sqlite3_int64>(BloccoLettura, dimensione - posizione));
        if (continua && !continua())
            return fallisce(
                Errore{SQLITE_ABORT, u"Copia di sicurezza interrotta (%1)."_s.arg(QFileInfo(sorgente).fileName())});
        if (const int r = file->pMethods->xRead(file, blocco.data(), n, posizione); r != SQLITE_OK)
            return fallisce(erroreDi(r, sorgente));
        if (uscita.write(blocco.data(), n) != n)
            return fallisce(scrittura);
        if (hash)
            impronta.aggiungi(blocco.data(), n);
        posizione += n;
    }
    if (!uscita.flush())
        return fallisce(scrittura);
    uscita.close();
    if (!ScriviSuDisco(destinazione))
        return fallisce(scrittura);
    if (hash)
        *hash = impronta.esadecimale();
    return {};
}

// A little more than the bytes of a file, for the file system's own blocks and SQLite's headers.
constexpr qint64 MargineSpazio = 256 * 1024;

qint64 spazioLibero(const QString& cartella)
{
    const QStorageInfo disco(cartella);
    return disco.isValid() && disco.isReady() ? disco.bytesAvailable() : 0;
}

bool pieno(const Errore& e) { return (e.numero & 0xFF) == SQLITE_FULL; }

// A journal left beside an archive by a write that failed, ended through SQLite, never deleted by hand: taking the
// write lock rolls back a hot one, and a commit of the file's own user_version (no change) ends by deleting the
// journal file, as every commit does, also one SQLite had only invalidated.
void riavvolgiGiornale(const QString& archivio)
{
    if (!QFileInfo::exists(archivio + u"-journal"_s))
        return;
    int rc = SQLITE_OK;
    sqlite3* db = apri(archivio, SQLITE_OPEN_READWRITE, &rc);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        st = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);   // rolls back what did not commit
}

// A new database file made empty for the clerks' group, for SQLite to write into: SQLite would make it 0644.
bool creaVuoto(const QString& percorso)
{
    const int fd = PermessiCondivisi::CreaFile(percorso);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A damaged file's tables copied row by row, read through the tables alone, never an index, into a new file whose
// indexes are then made from those rows; its views and triggers follow, with its sequences and user_version. For a
// file whose indexes do not read at all, which VACUUM (copying them as they are) cannot copy.
int ricostruisci(const QString& sorgente, const QString& destinazione)
{
    QFile::remove(destinazione);
    if (!creaVuoto(destinazione))
        return SQLITE_CANTOPEN;
    int rc = SQLITE_OK;
    sqlite3* db = apri(destinazione, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, &rc);
    struct Chiusura {
        sqlite3* db;
        ~Chiusura() { sqlite3_close_v2(db); }
    } chiusura{db};
    if (rc != SQLITE_OK)
        return rc;
    const auto esegui = [db](const QByteArray& sql) {
        return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    };
    const auto righe = [db](const QByteArray& sql, QList<QByteArrayList>* uscita) {
        sqlite3_stmt* st = nullptr;
        int r = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (r == SQLITE_OK && (r = sqlite3_step(st)) == SQLITE_ROW) {
            QByteArrayList riga;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                riga << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            uscita->append(riga);
            r = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return r == SQLITE_DONE ? SQLITE_OK : r;
    };
    const auto nome = [](const QByteArray& n) { return '"' + QByteArray(n).replace('"', "\"\"") + '"'; };
    const auto testo = [](const QByteArray& t) { return '\'' + QByteArray(t).replace('\'', "''") + '\''; };

    QUrl uri = QUrl::fromLocalFile(sorgente);
    uri.setQuery(u"mode=ro"_s);
    if ((rc = esegui("ATTACH DATABASE " + testo(uri.toEncoded()) + " AS s")) != SQLITE_OK)
        return rc;
    QList<QByteArrayList> impostazioni, schema;
    rc = righe("SELECT (SELECT page_size FROM s.pragma_page_size), (SELECT auto_vacuum FROM s.pragma_auto_vacuum), "
               "(SELECT user_version FROM s.pragma_user_version)",
               &impostazioni);
    if (rc == SQLITE_OK)
        rc = righe("SELECT type, name, sql FROM s.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' "
                   "ESCAPE '\\' ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'view' THEN 2 "
                   "ELSE 3 END, rowid",
                   &schema);
    if (rc != SQLITE_OK || impostazioni.size() != 1)
        return rc != SQLITE_OK ? rc : SQLITE_CORRUPT;
    const QByteArrayList& valori = impostazioni.first();
    if ((rc = esegui("PRAGMA main.page_size = " + QByteArray::number(valori.value(0).toInt())
                     + "; PRAGMA main.auto_vacuum = " + QByteArray::number(valori.value(1).toInt())
                     + "; PRAGMA main.journal_mode = OFF; BEGIN"))
        != SQLITE_OK)
        return rc;
    for (const QByteArrayList& voce : std::as_const(schema)) {
        if ((rc = esegui(voce.value(2))) != SQLITE_OK)
            return rc;
        if (voce.value(0) != "table")
            continue;
        QList<QByteArrayList> colonne;
        if ((rc = righe("SELECT name FROM s.pragma_table_xinfo(" + testo(voce.value(1)) + ") WHERE hidden = 0",
                        &colonne))
            != SQLITE_OK)
            return rc;
        QByteArrayList nomi;
        for (const QByteArrayList& c : std::as_const(colonne))
            nomi << nome(c.value(0));
        // The row ids kept, as VACUUM keeps them.
        if (!voce.value(2).toUpper().contains("WITHOUT ROWID"))
            nomi.prepend("_rowid_");
        const QByteArray elenco = nomi.join(", ");
        if ((rc = esegui("INSERT INTO main." + nome(voce.value(1)) + " (" + elenco + ") SELECT " + elenco + " FROM s."
                         + nome(voce.value(1)) + " NOT INDEXED"))
            != SQLITE_OK)
            return rc;
    }
    // The sequences of AUTOINCREMENT tables as they were (none when there is no such table).
    if (esegui("SELECT 1 FROM s.sqlite_sequence") == SQLITE_OK
        && (rc = esegui("DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM "
                        "s.sqlite_sequence"))
               != SQLITE_OK)
        return rc;
    if ((rc = esegui("PRAGMA main.user_version = " + QByteArray::number(valori.value(2).toLongLong()) + "; COMMIT"))
        != SQLITE_OK)
        return rc;
    return esegui("DETACH DATABASE s");
}

// VACUUM INTO a new file whose indexes are then built anew from its tables: VACUUM copies the entries of an
// index as they are, so a row missing from an index would stay missing in the copy. A file that VACUUM cannot copy,
// or whose copy does not come out sound, is copied table by table instead. The copy is checked; nothing of one that
// failed is left.
Esito compattaRicostruendo(const QString& sorgente, const QString& destinazione)
{
    QFile::remove(destinazione);
    if (!creaVuoto(destinazione))
        return Esito::errore(u"Impossibile creare il file '%1'."_s.arg(destinazione), 75);
    int rc = SQLITE_OK;
    {
        sqlite3* db = apri(sorgente, SQLITE_OPEN_READONLY, &rc);
        sqlite3_stmt* st = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray nome = QFile::encodeName(destinazione);
            sqlite3_bind_text(st, 1, nome.constData(), static_cast<int>(nome.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        }
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
    if (rc == SQLITE_OK) {
        sqlite3* db = apri(destinazione, SQLITE_OPEN_READWRITE, &rc);
        // A work file: a failure leaves nothing to roll back, so it takes no room for a journal.
        if (rc == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA journal_mode = OFF; REINDEX", nullptr, nullptr, nullptr) != SQLITE_OK)
            rc = sqlite3_extended_errcode(db);
        sqlite3_close_v2(db);
    }
    const auto sana = [&] { return VerificaDatabase(destinazione) == StatoDatabase::Sano; };
    if (rc == SQLITE_OK && sana())
        return {};
    QFile::remove(destinazione);
    // A damaged file can also give "full" (a page number out of range) where the disk has room.
    const bool spazio =
        spazioLibero(QFileInfo(destinazione).absolutePath()) > QFileInfo(sorgente).size() + MargineSpazio;
    if (rc == SQLITE_OK || (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB
        || ((rc & 0xFF) == SQLITE_FULL && spazio)) {
        rc = ricostruisci(sorgente, destinazione);
        if (rc == SQLITE_OK && sana())
            return {};
        QFile::remove(destinazione);
    }
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, sorgente));
    return Esito::errore(u"La copia compattata di '%1' non è integra."_s.arg(sorgente));
}

} // namespace

struct ScritturaArchivio::Impl {
    QString sorgente, destinazione;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    sqlite3_backup* backup = nullptr;
    bool bloccata = false;
    bool fatta = false;
    Sorveglianza sorveglianza;
    bool scrittaDopoRevoca = false;

    Esito prepara()
    {
        if (backup)
            return {};
        int rc = SQLITE_OK;
        if (!src) {
            // Read and write without creating: a hot journal of the source can be rolled back; nothing else
            // is written to it.
            if (!QFileInfo(sorgente).isFile())
                return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(sorgente), SQLITE_CANTOPEN);
            src = apri(sorgente, SQLITE_OPEN_READWRITE, &rc, vfsCopia());
            if (rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, sorgente));
        }
        if (!dst) {
            // A destination that is not there is made for the clerks' group, not by SQLite with its 0644; one made
            // meanwhile by another program is opened as it is.
            if (!QFileInfo::exists(destinazione))
                (void)creaVuoto(destinazione);
            inApertura = &sorveglianza;
            dst = apri(destinazione, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &rc, vfsCopia());
            inApertura = nullptr;
            if (rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, destinazione));
            // A file cut short (its header counts more pages than it holds) is locked and written over as it is,
            // not refused: the copy replaces every page of it.
            rc = sqlite3_exec(dst, "PRAGMA writable_schema=ON; PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL",
                              nullptr, nullptr, nullptr);
            // A damaged file whose schema does not read (one being repaired) is written with the engine's own
            // settings: the copy works below the schema.
            const int primario = rc & 0xFF;
            if (rc != SQLITE_OK && primario != SQLITE_CORRUPT && primario != SQLITE_NOTADB)
                return Esito::errore(erroreDi(rc, destinazione));
        }
        backup = sqlite3_backup_init(dst, "main", src, "main");
        if (!backup)
            return Esito::errore(erroreDi(sqlite3_extended_errcode(dst), destinazione));
        return {};
    }

    // A file SQLite finds no database or damage in at its first page: the backup cannot begin its transaction.
    bool comeFile = false;

    static sqlite3_file* fileDi(sqlite3* db)
    {
        sqlite3_file* file = nullptr;
        if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods)
            return nullptr;
        return file;
    }

    // The destination's own lock, up to exclusive, taken through SQLite's handle of the file as its pager would take
    // it, waiting at most the busy timeout at each level. Held until the connection closes: every other connection,
    // of any process, is kept out as by a write transaction (a plain open and close of the file in this process
    // would let it go, so the file is only ever read and written through this handle meanwhile).
    int bloccaComeFile()
    {
        sqlite3_file* file = fileDi(dst);
        if (!file)
            return SQLITE_CANTOPEN;
        const QDeadlineTimer scadenza(AttesaArchivi::Attesa);
        for (const int livello : {SQLITE_LOCK_SHARED, SQLITE_LOCK_RESERVED, SQLITE_LOCK_EXCLUSIVE}) {
            int rc = SQLITE_OK;
            while ((rc = file->pMethods->xLock(file, livello)) == SQLITE_BUSY && !scadenza.hasExpired())
                sqlite3_sleep(20);
            if (rc != SQLITE_OK) {
                file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
                return rc;
            }
        }
        return SQLITE_OK;
    }

    // Under that lock: the source's bytes into the destination, the rest of it cut away and synced. A journal beside
    // the destination is nobody's under the lock, and a later opening would play it over these bytes: it goes. A
    // kill in the middle leaves the file half written, which the caller's safety copy and marker undo.
    Esito scriviComeFile()
    {
        sqlite3_file* da = fileDi(src);
        sqlite3_file* a = fileDi(dst);
        if (!da || !a)
            return Esito::errore(erroreDi(SQLITE_CANTOPEN, da ? destinazione : sorgente));
        sqlite3_int64 dimensione = 0;
        if (const int rc = da->pMethods->xFileSize(da, &dimensione); rc != SQLITE_OK)
            return Esito::errore(erroreDi(rc, sorgente));
        std::vector<char> blocco(static_cast<size_t>(std::min<sqlite3_int64>(std::max<sqlite3_int64>(dimensione, 1),
                                                                             BloccoLettura)));
        for (sqlite3_int64 posizione = 0; posizione < dimensione;) {
            const auto n = static_cast<int>(std::min<sqlite3_int64>(BloccoLettura, dimensione - posizione));
            if (const int rc = da->pMethods->xRead(da, blocco.data(), n, posizione); rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, sorgente));
            // In pieces the system layer writes in one call.
            for (int fatto = 0; fatto < n;) {
                const int k = std::min(n - fatto, static_cast<int>(MassimoScrittura));
                const int rc = a->pMethods->xWrite(a, blocco.data() + fatto, k, posizione + fatto);
                if (rc != SQLITE_OK)
                    return Esito::errore(erroreDi(rc, destinazione));
                fatto += k;
            }
            posizione += n;
            PuntiControllo::Passa(u"ScritturaArchivio:blocco"_s);
        }
        int rc = a->pMethods->xTruncate(a, dimensione);
        if (rc == SQLITE_OK)
            rc = a->pMethods->xSync(a, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK)
            return Esito::errore(erroreDi(rc, destinazione));
        const QString giornale = destinazione + u"-journal"_s;
        if (QFileInfo::exists(giornale) && !QFile::remove(giornale))
            return Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(giornale), SQLITE_IOERR_DELETE);
        return {};
    }

    void chiudi()
    {
        if (backup)
            sqlite3_backup_finish(backup);
        backup = nullptr;
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        src = dst = nullptr;
    }
};

ScritturaArchivio::ScritturaArchivio(const QString& sorgente, const QString& destinazione)
    : d_(std::make_unique<Impl>())
{
    d_->sorgente = sorgente;
    d_->destinazione = destinazione;
}

ScritturaArchivio::~ScritturaArchivio() { d_->chiudi(); }

QString ScritturaArchivio::sorgente() const { return d_->sorgente; }
QString ScritturaArchivio::destinazione() const { return d_->destinazione; }

Esito ScritturaArchivio::blocca()
{
    if (d_->bloccata)
        return {};
    if (d_->fatta)
        return Esito::errore(u"Scrittura già completata."_s);
    if (Esito e = d_->prepara(); !e)
        return e;
    // No page yet: the destination's write transaction (an exclusive lock) is opened and stays open.
    int rc = sqlite3_backup_step(d_->backup, 0);
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT) {
        // No transaction can begin on a file whose first page is no database's: the backup goes, the files stay open.
        sqlite3_backup_finish(d_->backup);
        d_->backup = nullptr;
        rc = d_->bloccaComeFile();
        d_->comeFile = rc == SQLITE_OK;
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const Errore e = erroreDi(rc, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    d_->bloccata = true;
    return {};
}

bool ScritturaArchivio::bloccataComeFile() const { return d_->comeFile; }

Esito ScritturaArchivio::scrivi(const std::function<bool()>& continua)
{
    if (d_->fatta)
        return {};
    if (d_->comeFile) {
        d_->sorveglianza.continua = continua;
        Esito e = d_->scriviComeFile();
        d_->sorveglianza.continua = nullptr;
        if (!e && d_->sorveglianza.fermata)
            e = Esito::errore(u"Scrittura interrotta (%1)."_s.arg(QFileInfo(d_->destinazione).fileName()),
                              SQLITE_ABORT);
        if (e) {
            d_->scrittaDopoRevoca = continua && !continua();
            d_->fatta = true;
        }
        d_->chiudi();
        return e;
    }
    if (Esito e = d_->prepara(); !e)
        return e;
    // Asked by the file layer at every write into the destination and at its commit, and between steps of 16 MiB
    // (of 4 KiB pages); the commit comes with the last step. Not asked once the write has ended.
    d_->sorveglianza.continua = continua;
    struct Fine {
        Sorveglianza& s;
        ~Fine() { s.continua = nullptr; }
    } fineSorveglianza{d_->sorveglianza};
    const auto interrotta = [&] {
        d_->chiudi();
        return Esito::errore(u"Scrittura interrotta (%1)."_s.arg(QFileInfo(d_->destinazione).fileName()), SQLITE_ABORT);
    };
    const int passo = continua ? 4096 : -1;
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(d_->backup, passo);
        if (rc == SQLITE_OK && d_->sorveglianza.ferma())
            return interrotta();
    } while (rc == SQLITE_OK);
    // Once its journal is gone the write is committed, whatever SQLite says of what it does after.
    const bool confermata = d_->sorveglianza.confermata;
    if (rc != SQLITE_DONE && !confermata) {
        if (d_->sorveglianza.fermata)
            return interrotta();
        const Errore e = erroreDi(rc, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    // Committed: a no that comes now may have come in the moment between the layer's last look and the commit.
    d_->scrittaDopoRevoca = continua && !continua();
    const int fine = sqlite3_backup_finish(d_->backup);
    d_->backup = nullptr;
    if (fine != SQLITE_OK && !confermata) {
        const Errore e = erroreDi(fine, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    d_->fatta = true;
    d_->chiudi();
    return {};
}

bool ScritturaArchivio::scrittaDopoRevoca() const { return d_->scrittaDopoRevoca; }

Esito ScritturaArchivio::copiaSicurezza(const QString& copia, QByteArray* hash, const std::function<bool()>& continua)
{
    if (!d_->bloccata || d_->fatta)
        return Esito::errore(u"Copia di sicurezza senza blocco dell'archivio."_s);
    sqlite3_file* file = nullptr;
    sqlite3_int64 dimensione = 0;
    int rc = sqlite3_file_control(d_->dst, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc == SQLITE_OK && (!file || !file->pMethods))
        rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_OK)
        rc = file->pMethods->xFileSize(file, &dimensione);
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, d_->destinazione));
    return copiaBlocchi(file, dimensione, d_->destinazione, copia, hash, continua);
}

Esito RiparaArchivio(const QString& archivio, const QString& copia, const std::function<void()>& compattando,
                     SpazioRiparazione* spazio)
{
    // Where a step ran out of room, and the sizes the room is reckoned from.
    enum class Disco { Nessuno, Archivio, Temporanea };
    Disco senzaSpazio = Disco::Nessuno;
    qint64 originale = 0, compattato = -1;
    bool copiaFatta = false;
    const QString cartellaArchivio = QFileInfo(archivio).absolutePath();
    const QString temporanea = QDir::tempPath();

    const Esito esito = [&]() -> Esito {
        QTemporaryDir lavoro;
        if (!lavoro.isValid())
            return Esito::errore(u"Impossibile creare una cartella temporanea in %1: %2"_s.arg(
                                     QDir::toNativeSeparators(QDir::tempPath()), CausaSistema(errno, {})),
                                 75);
        // The write-back's source is opened before the lock is taken and read only by the write: a file of one
        // page now, the compacted copy written into it through SQLite later (SQLite's backup then reads it anew).
        const QString sorgente = lavoro.filePath(u"riparato.mdb"_s);
        const QString compattata = lavoro.filePath(u"compattato.mdb"_s);
        {
            int rc = SQLITE_OK;
            sqlite3* db = apri(sorgente, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &rc);
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            if (rc != SQLITE_OK) {
                if ((rc & 0xFF) == SQLITE_FULL)
                    senzaSpazio = Disco::Temporanea;
                return Esito::errore(erroreDi(rc, sorgente));
            }
        }
        ScritturaArchivio scrittura(sorgente, archivio);
        if (Esito e = scrittura.blocca(); !e)
            return e;
        // From here no other clerk commits into the file until the write-back has ended (or failed).
        originale = QFileInfo(archivio).size();
        const QString letta = copia + u".tmp"_s;
        // A step refused for room is one that needed more than was free before it (a damaged file can also
        // give "full", and a copy's failure has no code).
        const auto senza = [](const Esito& e, qint64 bisogno, qint64 liberi, bool pienoDetto) {
            return !e && (pienoDetto || pieno(e.errore())) && bisogno + MargineSpazio > liberi;
        };
        qint64 liberiPrima = spazioLibero(cartellaArchivio);
        if (Esito e = scrittura.copiaSicurezza(letta); !e) {
            if (senza(e, originale, liberiPrima, true))
                senzaSpazio = Disco::Archivio;
            return e;
        }
        if (VerificaDatabase(letta) == StatoDatabase::Sano) {
            QFile::remove(letta);
            return {};
        }
        QString errore;
        if (!SostituisciFile(letta, copia, &errore)) {
            QFile::remove(letta);
            return Esito::errore(u"Impossibile scrivere il file '%1': %2."_s.arg(copia, errore), 75);
        }
        copiaFatta = true;
        if (compattando)
            compattando();
        liberiPrima = spazioLibero(temporanea);
        if (Esito e = compattaRicostruendo(copia, compattata); !e) {
            if (senza(e, originale, liberiPrima, false))
                senzaSpazio = Disco::Temporanea;
            return e;
        }
        compattato = QFileInfo(compattata).size();
        liberiPrima = spazioLibero(temporanea);
        if (Esito e = CopiaArchivio(compattata, sorgente); !e) {
            if (senza(e, compattato, liberiPrima, false))
                senzaSpazio = Disco::Temporanea;
            return e;
        }
        // Its room goes back before the write-back's journal takes room of its own.
        QFile::remove(compattata);
        // The rebuild copies no header field (it takes the new file's own settings): the archive written back starts a
        // line of its own, with a mark drawn now into the copy before it reaches the file.
        if (ArchivioConMarca(archivio))
            if (const Risultato<quint32> marca = ScriviNuovaMarca(sorgente); !marca)
                return marca.esito();
        PuntiControllo::Passa(u"RiparaArchivio:compattata"_s);
        liberiPrima = spazioLibero(cartellaArchivio);
        Esito e = scrittura.scrivi();
        if (senza(e, originale + originale / 128, liberiPrima, false))
            senzaSpazio = Disco::Archivio;
        // The journal of a write that failed holds room until the file is next opened for writing: it is rolled
        // back now (never deleted), so the room said free is free.
        if (!e)
            riavvolgiGiornale(archivio);
        return e;
    }();
    if (esito || senzaSpazio == Disco::Nessuno)
        return esito;

    // The file is as it was, so the copy of it this repair made holds room for nothing: it goes, and the room
    // reckoned below is what the next start finds.
    if (copiaFatta)
        QFile::remove(copia);
    const qint64 c = compattato >= 0 ? compattato : originale;
    // The write-back journals every page of the file it overwrites or cuts away.
    const qint64 giornale = originale + originale / 128 + MargineSpazio;
    SpazioRiparazione s;
    if (QStorageInfo(cartellaArchivio) == QStorageInfo(temporanea)) {
        s.cartella = cartellaArchivio;
        s.necessari = originale + std::max(2 * c, c + giornale);
    } else if (senzaSpazio == Disco::Archivio) {
        s.cartella = cartellaArchivio;
        s.necessari = originale + giornale;
    } else {
        s.cartella = temporanea;
        s.necessari = 2 * c + MargineSpazio;
    }
    s.liberi = spazioLibero(s.cartella);
    // A copy of an earlier repair is replaced by this one's.
    if (s.cartella == cartellaArchivio && !copiaFatta)
        s.liberi += QFileInfo(copia).size();
    if (spazio)
        *spazio = s;
    Errore e = esito.errore();
    e.numero = SQLITE_FULL;
    return Esito::errore(e);
}

void SimulaDiscoPieno(qint64 byteAncora) { spazioProva.store(byteAncora); }

Esito CopiaArchivio(const QString& sorgente, const QString& destinazione)
{
    ScritturaArchivio s(sorgente, destinazione);
    return s.scrivi();
}

Esito CopiaSicurezzaArchivio(const QString& sorgente, const QString& destinazione)
{
    if (!QFileInfo(sorgente).isFile())
        return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(sorgente), SQLITE_CANTOPEN);
    int rc = SQLITE_OK;
    sqlite3* db = apri(sorgente, SQLITE_OPEN_READWRITE, &rc);
    struct Chiusura {
        sqlite3* db;
        ~Chiusura() { sqlite3_close_v2(db); }
    } chiusura{db};
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, sorgente));
    // A file in WAL mode keeps part of its content beside it: only SQLite's own copy takes it whole.
    bool wal = false;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        return Esito::errore(erroreDi(rc == SQLITE_DONE ? SQLITE_ERROR : rc, sorgente));
    if (wal) {
        sqlite3_close_v2(db);
        chiusura.db = nullptr;
        QFile::remove(destinazione);
        return CopiaArchivio(sorgente, destinazione);
    }
    // The first read takes the shared lock (rolling back a hot journal) and the transaction keeps it.
    rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, sorgente));
    sqlite3_file* file = nullptr;
    sqlite3_int64 dimensione = 0;
    rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc == SQLITE_OK && (!file || !file->pMethods))
        rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_OK)
        rc = file->pMethods->xFileSize(file, &dimensione);
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, sorgente));

    if (const Esito e = copiaBlocchi(file, dimensione, sorgente, destinazione); !e)
        return e;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return {};
}

bool ImprontaFile(const QString& percorso, QByteArray* hash, qint64* dimensione)
{
    return ImprontaFileLetto(percorso, hash, dimensione).riuscito();
}

Esito ImprontaFileLetto(const QString& percorso, QByteArray* hash, qint64* dimensione)
{
    AttesaArchivi::Prepara();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const auto errore = [&](int rc) {
        const Errore e{rc, {}, percorso, rc};
        return Esito::errore(
            Errore{rc, u"Impossibile leggere il file '%1': %2."_s.arg(percorso, TestoErroreSqlite(e)), percorso, rc});
    };
    // The name as SQLite's own opens hand it to the layers, kept for as long as the file is open.
    const QByteArray nome = QFile::encodeName(percorso);
    const std::unique_ptr<const char, void (*)(sqlite3_filename)> nomeFile(
        sqlite3_create_filename(nome.constData(), "", "", 0, nullptr), sqlite3_free_filename);
    auto* file = vfs ? static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile)) : nullptr;
    if (!nomeFile || !file) {
        sqlite3_free(file);
        return errore(vfs ? SQLITE_NOMEM : SQLITE_CANTOPEN);
    }
    std::memset(file, 0, static_cast<size_t>(vfs->szOsFile));
    int uscita = 0;
    int rc = vfs->xOpen(vfs, nomeFile.get(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &uscita);
    sqlite3_int64 n = 0;
    Impronta h;
    if (rc == SQLITE_OK)
        rc = file->pMethods->xFileSize(file, &n);
    std::vector<char> blocco;
    if (rc == SQLITE_OK)
        blocco.resize(static_cast<size_t>(std::min<sqlite3_int64>(std::max<sqlite3_int64>(n, 1), BloccoLettura)));
    for (sqlite3_int64 posizione = 0; rc == SQLITE_OK && posizione < n;) {
        const auto k = static_cast<int>(std::min<sqlite3_int64>(BloccoLettura, n - posizione));
        // A file cut shorter while it is read (SQLITE_IOERR_SHORT_READ) is not read whole either.
        rc = file->pMethods->xRead(file, blocco.data(), k, posizione);
        h.aggiungi(blocco.data(), k);
        posizione += k;
    }
    if (file->pMethods)
        file->pMethods->xClose(file);
    sqlite3_free(file);
    if (rc != SQLITE_OK)
        return errore(rc);
    *hash = h.esadecimale();
    *dimensione = n;
    return {};
}

struct ImprontaFlusso::Stato {
    Impronta impronta;
};

ImprontaFlusso::ImprontaFlusso() : stato_(std::make_unique<Stato>()) {}
ImprontaFlusso::~ImprontaFlusso() = default;
void ImprontaFlusso::aggiungi(const char* dati, qint64 n) { stato_->impronta.aggiungi(dati, n); }
QByteArray ImprontaFlusso::esadecimale() { return stato_->impronta.esadecimale(); }

Esito ImprontaFileArchivio(const QString& archivio, QByteArray* hash, qint64* dimensione)
{
    if (!QFileInfo(archivio).isFile())
        return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(archivio), SQLITE_CANTOPEN);
    int rc = SQLITE_OK;
    sqlite3* db = apri(archivio, SQLITE_OPEN_READWRITE, &rc);
    struct Chiusura {
        sqlite3* db;
        ~Chiusura() { sqlite3_close_v2(db); }
    } chiusura{db};
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_NOTADB) {
        // No database (a file half written by an older run): its bytes as they are.
        if (!ImprontaFile(archivio, hash, dimensione))
            return Esito::errore(u"Impossibile leggere il file '%1'."_s.arg(archivio), SQLITE_IOERR);
        return {};
    }
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, archivio));
    sqlite3_file* file = nullptr;
    rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    sqlite3_int64 n = 0;
    if (rc == SQLITE_OK && (!file || !file->pMethods))
        rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_OK)
        rc = file->pMethods->xFileSize(file, &n);
    Impronta h;
    std::vector<char> blocco(
        static_cast<size_t>(std::min<sqlite3_int64>(std::max<sqlite3_int64>(n, 1), BloccoLettura)));
    for (sqlite3_int64 posizione = 0; rc == SQLITE_OK && posizione < n;) {
        const auto k = static_cast<int>(std::min<sqlite3_int64>(BloccoLettura, n - posizione));
        rc = file->pMethods->xRead(file, blocco.data(), k, posizione);
        h.aggiungi(blocco.data(), k);
        posizione += k;
    }
    if (rc != SQLITE_OK)
        return Esito::errore(erroreDi(rc, archivio));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    *hash = h.esadecimale();
    *dimensione = n;
    return {};
}

bool RiprendiGiornale(const QString& archivio)
{
    if (!QFileInfo::exists(archivio + u"-journal"_s))
        return true;
    int rc = SQLITE_OK;
    sqlite3* db = apri(archivio, SQLITE_OPEN_READWRITE, &rc);
    // The first read rolls a hot journal back (and removes it). One still there then is not hot: under the write
    // lock it belongs to nobody, and goes as SQLite itself would overwrite it.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && QFileInfo::exists(archivio + u"-journal"_s))
        QFile::remove(archivio + u"-journal"_s);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return rc == SQLITE_OK && !QFileInfo::exists(archivio + u"-journal"_s);
}
