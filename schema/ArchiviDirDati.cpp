#include "schema/ArchiviDirDati.h"

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/VfsSopra.h"
#include "platform/Avanzamento.h"
#include "platform/CausaSistema.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "schema/Catalogo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What SQLite keeps beside an archive: the journal of a save and the log of the WAL mode.
const QStringList Accanto = {u"-journal"_s, u"-wal"_s};

constexpr qint64 Blocco = 1 << 20;

// There, but no regular file: opening it could wait for ever (a FIFO) or read anything (a device).
bool nonRegolare(const QString& percorso)
{
    const QFileInfo info(percorso);
    return info.exists() && !info.isFile();
}

// The name SQLite itself gives the file, links followed: the name it opens, and beside which a connection
// through the link keeps the journal and the log. Empty when the layer cannot make it.
QString nomeReale(sqlite3_vfs* vfs, const QString& percorso)
{
    QByteArray uscita(vfs->mxPathname + 1, '\0');
    const int rc = vfs->xFullPathname(vfs, QFile::encodeName(QFileInfo(percorso).absoluteFilePath()).constData(),
                                      static_cast<int>(uscita.size()), uscita.data());
    // SQLITE_OK_SYMLINK too: a link was followed.
    if ((rc & 0xFF) != SQLITE_OK)
        return {};
    return QFile::decodeName(uscita.constData());
}

struct EsitoCopia {
    ControlloDirDati::Esito esito = ControlloDirDati::Esito::Valida;
    QString file;   // the file that could not be read
    QString dettaglio;
};

// A write into a copy that failed (`errore`: errno right after it): the temporary folder is full, or cannot be
// written for another reason.
EsitoCopia scritturaFallita(const QFile& copia, int errore)
{
    return {copia.error() == QFileDevice::ResourceError ? ControlloDirDati::Esito::SenzaSpazio
                                                        : ControlloDirDati::Esito::TemporaneaInutilizzabile,
            {},
            CausaFile(copia, errore)};
}

// What SQLite met, in the program's words.
QString causaSqlite(int codice) { return TestoErroreSqlite(Errore{codice, {}, {}, codice}); }

EsitoCopia copiaFile(const QString& da, const QString& a)
{
    QFile sorgente(da);
    QFile copia(a);
    if (!sorgente.open(QIODevice::ReadOnly))
        return {ControlloDirDati::Esito::NonLeggibile, da, CausaFile(sorgente, errno)};
    if (!copia.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return scritturaFallita(copia, errno);
    while (!sorgente.atEnd()) {
        const QByteArray blocco = sorgente.read(Blocco);
        if (blocco.isEmpty())
            return {ControlloDirDati::Esito::NonLeggibile, da, CausaFile(sorgente, errno)};
        if (copia.write(blocco) != blocco.size())
            return scritturaFallita(copia, errno);
    }
    return {};
}

// The archive's bytes as they stand under its shared lock, with its journal (unless a live save holds the
// archive's reserved lock and still writes it) and its WAL log, copied beside `copia` under the names SQLite
// looks for. `reale` is the archive's name as SQLite gives it (the layer refuses to open a link). The file is
// opened read only through SQLite's own file layer, which keeps this process's other connections' locks on it
// when it closes; nothing is written beside the archive.
EsitoCopia copiaSottoBlocco(sqlite3_vfs* vfs, const QString& reale, const QString& copia)
{
    using Esito = ControlloDirDati::Esito;
    const QByteArray percorso = QFile::encodeName(reale);
    const QByteArray journal = percorso + "-journal";
    const QByteArray wal = percorso + "-wal";
    // The layer keeps the name while the file is open: it must be one of SQLite's own names.
    const sqlite3_filename nome =
        sqlite3_create_filename(percorso.constData(), journal.constData(), wal.constData(), 0, nullptr);
    if (!nome)
        return {Esito::NonLeggibile, reale, u"memoria insufficiente"_s};
    sqlite3_file* file = nullptr;
    int flagUscita = 0;
    EsitoCopia esito{Esito::NonLeggibile, reale, {}};
    if (VfsSopra::apriSotto(vfs, nome, &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flagUscita) == SQLITE_OK) {
        const sqlite3_io_methods* m = file->pMethods;
        const QDeadlineTimer scadenza(AttesaArchivi::Attesa);
        int rc = SQLITE_BUSY;
        while ((rc = m->xLock(file, SQLITE_LOCK_SHARED)) == SQLITE_BUSY && !scadenza.hasExpired())
            QThread::msleep(10);
        int riservato = 0;
        sqlite3_int64 dimensione = 0;
        if (rc == SQLITE_BUSY) {
            esito = {Esito::Occupato, reale, {}};
        } else if (rc == SQLITE_OK && m->xCheckReservedLock(file, &riservato) == SQLITE_OK
                   && m->xFileSize(file, &dimensione) == SQLITE_OK) {
            esito = {};
            QFile uscita(copia);
            if (!uscita.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                esito = scritturaFallita(uscita, errno);
            std::vector<char> blocco(static_cast<size_t>(std::min<sqlite3_int64>(dimensione, Blocco)));
            for (sqlite3_int64 posizione = 0; esito.esito == Esito::Valida && posizione < dimensione;) {
                const auto n = static_cast<int>(std::min<sqlite3_int64>(Blocco, dimensione - posizione));
                if (const int letto = m->xRead(file, blocco.data(), n, posizione); letto != SQLITE_OK)
                    esito = {Esito::NonLeggibile, reale, causaSqlite(letto)};
                else if (uscita.write(blocco.data(), n) != n)
                    esito = scritturaFallita(uscita, errno);
                posizione += n;
            }
            // A killed save's journal goes with the copy, to be rolled back there; the journal of a save still
            // running is not hot, and the file holds none of its pages while the shared lock stands.
            if (esito.esito == Esito::Valida && !riservato && QFileInfo::exists(reale + Accanto[0]))
                esito = copiaFile(reale + Accanto[0], copia + Accanto[0]);
            if (esito.esito == Esito::Valida && QFileInfo::exists(reale + Accanto[1]))
                esito = copiaFile(reale + Accanto[1], copia + Accanto[1]);
            m->xUnlock(file, SQLITE_LOCK_NONE);
        }
        m->xClose(file);
        sqlite3_free(file);
    }
    sqlite3_free_filename(nome);
    return esito;
}

// The room a private copy may take at its largest: the archive, its journal and its log, as much again of the
// journal and the log for the rollback or the checkpoint that reading the copy may make into it, and a margin
// for the shared-memory index of a log and the file system's blocks.
qint64 spazioCopia(const QString& reale)
{
    constexpr qint64 Margine = 128 * 1024;
    const qint64 accanto = QFileInfo(reale + Accanto[0]).size() + QFileInfo(reale + Accanto[1]).size();
    return QFileInfo(reale).size() + 2 * accanto + Margine;
}

// The tables of a private copy, read through a connection of its own that may roll back the copy's journal or
// checkpoint its log; none when it is no database. A failure of the temporary folder under the copy (full, or
// not writable) is told apart from a file that is no database.
struct TabelleCopia {
    std::optional<QSet<QString>> tabelle;
    ControlloDirDati::Esito esito = ControlloDirDati::Esito::NonArchivio;   // when there are none
    QString dettaglio;
};

TabelleCopia TabelleDellaCopia(const QString& percorso)
{
    TabelleCopia risultato;
    sqlite3* db = nullptr;
    AttesaArchivi::Prepara();
    int rc = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* istruzione = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &istruzione, nullptr);
    if (rc == SQLITE_OK) {
        QSet<QString> tabelle;
        while ((rc = sqlite3_step(istruzione)) == SQLITE_ROW)
            tabelle.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(istruzione, 0))).toLower());
        if (rc == SQLITE_DONE)
            risultato.tabelle = std::move(tabelle);
    }
    if (!risultato.tabelle && db) {
        const int primario = sqlite3_errcode(db) & 0xFF;
        if (primario == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC)
            risultato.esito = ControlloDirDati::Esito::SenzaSpazio;
        else if (primario == SQLITE_IOERR || primario == SQLITE_CANTOPEN || primario == SQLITE_READONLY
                 || primario == SQLITE_PERM || primario == SQLITE_NOMEM)
            risultato.esito = ControlloDirDati::Esito::TemporaneaInutilizzabile;
        risultato.dettaglio = causaSqlite(sqlite3_extended_errcode(db));
    }
    sqlite3_finalize(istruzione);
    sqlite3_close(db);
    return risultato;
}

// The tables an employer archive has held since its template and still holds.
QStringList TabelleDalModello(int numero)
{
    QStringList nomi;
    const Catalogo::Database* db = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(numero));
    if (!db)
        return nomi;
    for (const Catalogo::Tabella& t : Catalogo::AllaVersione(*db, u"0"_s).tabelle)
        if (db->tabella(t.nome))
            nomi << t.nome;
    return nomi;
}

} // namespace

ControlloDirDati ControllaArchiviDirDati(const QString& cartella, const QString& temporanea,
                                         const std::function<void(int, const QString&)>& passo)
{
    using Esito = ControlloDirDati::Esito;
    // clang-format off
    const std::pair<QString, QStringList> insieme[] = {
        {u"ArchErog.mdb"_s, {u"AnaErog"_s}},
        {u"ArchSet.mdb"_s, {u"GlobSetup"_s}},
        {u"001ARC04.mdb"_s, {u"AnaDP"_s}},
        {u"001ARC05.mdb"_s, TabelleDalModello(5)},
        {u"001ARC07.mdb"_s, TabelleDalModello(7)},
    };
    // clang-format on
    ControlloDirDati esito;
    esito.temporanea = temporanea.isEmpty() ? QDir::tempPath() : temporanea;
    const auto rifiuto = [&esito](Esito perche, const QString& file, const QString& dettaglio = {}) {
        esito.esito = perche;
        esito.file = file;
        esito.dettaglio = dettaglio;
        return esito;
    };
    AttesaArchivi::Prepara();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return rifiuto(Esito::NonLeggibile, QDir(cartella).filePath(insieme[0].first));
    // Each archive by the name SQLite gives it; what lies beside it is named beside that.
    QStringList reali;
    for (const auto& [file, proprie] : insieme) {
        const QString percorso = QDir(cartella).filePath(file);
        const QString reale = nomeReale(vfs, percorso);
        if (reale.isEmpty())
            return rifiuto(Esito::NonLeggibile, percorso);
        if (nonRegolare(percorso))
            return rifiuto(Esito::NonArchivio, percorso);
        const QString accanto = QFileInfo(percorso).isSymLink() ? reale : percorso;
        for (const QString& a : Accanto)
            if (nonRegolare(reale + a))
                return rifiuto(Esito::NonArchivio, accanto + a);
        reali << reale;
    }
    // The copies go one at a time: the largest must find room where they are read.
    qsizetype maggiore = 0;
    for (qsizetype i = 0; i < reali.size(); ++i) {
        const qint64 spazio = spazioCopia(reali[i]);
        if (spazio > esito.necessari) {
            esito.necessari = spazio;
            maggiore = i;
        }
    }
    const auto liberi = [&esito] {
        const QStorageInfo disco(esito.temporanea);
        return disco.isValid() ? disco.bytesAvailable() : -1;
    };
    if (const qint64 ora = liberi(); ora >= 0 && ora < esito.necessari) {
        esito.liberi = ora;
        return rifiuto(Esito::SenzaSpazio, QDir(cartella).filePath(insieme[maggiore].first));
    }
    // The copies are read where SQLite may write: a folder of this run, never the picked one.
    QTemporaryDir lavoro(QDir(esito.temporanea).filePath(u"controllo-dati-XXXXXX"_s));
    if (!lavoro.isValid())
        return rifiuto(Esito::TemporaneaInutilizzabile, {}, CausaSistema(errno, esito.temporanea));
    for (qsizetype i = 0; i < reali.size(); ++i) {
        const auto& [file, proprie] = insieme[i];
        const QString percorso = QDir(cartella).filePath(file);
        if (passo)
            passo(static_cast<int>(i), file);
        const QString copia = QDir(lavoro.path()).filePath(file);
        const EsitoCopia copiata = copiaSottoBlocco(vfs, reali[i], copia);
        TabelleCopia tabelle;
        if (copiata.esito == Esito::Valida)
            tabelle = TabelleDellaCopia(copia);
        // What a full folder could not hold: the room free at that moment, beside the need.
        const qint64 liberiOra = liberi();
        for (const QString& a : {QString(), Accanto[0], Accanto[1], u"-shm"_s})
            QFile::remove(copia + a);
        // The file is named as the clerk picked it; a journal or a log that could not be read, by its own name.
        const QString nominato = copiata.file.isEmpty() || copiata.file == reali[i] ? percorso : copiata.file;
        if (copiata.esito != Esito::Valida || !tabelle.tabelle) {
            const Esito perche = copiata.esito != Esito::Valida ? copiata.esito : tabelle.esito;
            if (perche == Esito::SenzaSpazio)
                esito.liberi = liberiOra;
            return rifiuto(perche, nominato, copiata.esito != Esito::Valida ? copiata.dettaglio : tabelle.dettaglio);
        }
        if (proprie.isEmpty())
            return rifiuto(Esito::NonArchivio, percorso);
        for (const QString& t : proprie)
            if (!tabelle.tabelle->contains(t.toLower()))
                return rifiuto(Esito::NonArchivio, percorso);
    }
    return esito;
}

ControlloDirDati ControllaArchiviDirDatiInAttesa(const QString& cartella, Avanzamento* avanzamento)
{
    // A check still running after this long shows its progress.
    constexpr qint64 Momento = 300;
    struct Stato {
        std::mutex mutex;
        int passo = -1;
        std::optional<ControlloDirDati> esito;
    };
    auto stato = std::make_shared<Stato>();
    // Made on this thread: the folder of the run is no thread's to make.
    const QString temporanea = Percorsi::CartellaTemporanea();
    const Clessidra clessidra;
    std::thread controllo([stato, cartella, temporanea] {
        ControlloDirDati esito = ControllaArchiviDirDati(cartella, temporanea, [&stato](int indice, const QString&) {
            const std::lock_guard blocco(stato->mutex);
            stato->passo = indice;
        });
        const std::lock_guard blocco(stato->mutex);
        stato->esito = std::move(esito);
    });
    QEventLoop attesa;
    QTimer battito;
    QElapsedTimer trascorso;
    trascorso.start();
    bool mostrato = false;
    int passi = 0;
    QObject::connect(&battito, &QTimer::timeout, &attesa, [&] {
        int passo = -1;
        {
            const std::lock_guard blocco(stato->mutex);
            if (stato->esito) {
                attesa.quit();
                return;
            }
            passo = stato->passo;
        }
        if (!avanzamento || trascorso.elapsed() < Momento)
            return;
        if (!mostrato) {
            avanzamento->init(5, u"CONTROLLO CARTELLA DATI"_s, 2);
            mostrato = true;
        }
        for (; passi <= passo; ++passi)
            avanzamento->incBar(u'E');
    });
    battito.start(20);
    attesa.exec(QEventLoop::ExcludeUserInputEvents);
    controllo.join();
    if (mostrato)
        avanzamento->chiudi();
    return std::move(*stato->esito);
}
