#include "schema/ArchiviDirDati.h"

#include "data/AttesaArchivi.h"
#include "data/VfsSopra.h"
#include "platform/Percorsi.h"
#include "schema/Catalogo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <optional>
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

bool copiaFile(const QString& da, const QString& a)
{
    QFile sorgente(da);
    QFile copia(a);
    if (!sorgente.open(QIODevice::ReadOnly) || !copia.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    while (!sorgente.atEnd()) {
        const QByteArray blocco = sorgente.read(Blocco);
        if (blocco.isEmpty() || copia.write(blocco) != blocco.size())
            return false;
    }
    return copia.flush();
}

// The archive's bytes as they stand under its shared lock, with its journal (unless a live save holds the
// archive's reserved lock and still writes it) and its WAL log, copied beside `copia` under the names SQLite
// looks for. The file is opened read only through SQLite's own file layer, which keeps this process's other
// connections' locks on it when it closes; nothing is written beside the archive. False when the archive cannot
// be read or stays locked beyond the busy timeout.
bool copiaSottoBlocco(const QString& archivio, const QString& copia)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    const QByteArray percorso = QFile::encodeName(QFileInfo(archivio).absoluteFilePath());
    const QByteArray journal = percorso + "-journal";
    const QByteArray wal = percorso + "-wal";
    // The layer keeps the name while the file is open: it must be one of SQLite's own names.
    const sqlite3_filename nome =
        sqlite3_create_filename(percorso.constData(), journal.constData(), wal.constData(), 0, nullptr);
    if (!nome)
        return false;
    sqlite3_file* file = nullptr;
    int flagUscita = 0;
    bool copiata = false;
    if (VfsSopra::apriSotto(vfs, nome, &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flagUscita) == SQLITE_OK) {
        const sqlite3_io_methods* m = file->pMethods;
        const QDeadlineTimer scadenza(AttesaArchivi::Attesa);
        int rc = SQLITE_BUSY;
        while ((rc = m->xLock(file, SQLITE_LOCK_SHARED)) == SQLITE_BUSY && !scadenza.hasExpired())
            QThread::msleep(10);
        int riservato = 0;
        sqlite3_int64 dimensione = 0;
        if (rc == SQLITE_OK && m->xCheckReservedLock(file, &riservato) == SQLITE_OK
            && m->xFileSize(file, &dimensione) == SQLITE_OK) {
            QFile uscita(copia);
            copiata = uscita.open(QIODevice::WriteOnly | QIODevice::Truncate);
            std::vector<char> blocco(static_cast<size_t>(std::min<sqlite3_int64>(dimensione, Blocco)));
            for (sqlite3_int64 posizione = 0; copiata && posizione < dimensione;) {
                const auto n = static_cast<int>(std::min<sqlite3_int64>(Blocco, dimensione - posizione));
                copiata =
                    m->xRead(file, blocco.data(), n, posizione) == SQLITE_OK && uscita.write(blocco.data(), n) == n;
                posizione += n;
            }
            copiata = copiata && uscita.flush();
            // A killed save's journal goes with the copy, to be rolled back there; the journal of a save still
            // running is not hot, and the file holds none of its pages while the shared lock stands.
            if (copiata && !riservato && QFileInfo::exists(archivio + Accanto[0]))
                copiata = copiaFile(archivio + Accanto[0], copia + Accanto[0]);
            if (copiata && QFileInfo::exists(archivio + Accanto[1]))
                copiata = copiaFile(archivio + Accanto[1], copia + Accanto[1]);
            m->xUnlock(file, SQLITE_LOCK_NONE);
        }
        m->xClose(file);
        sqlite3_free(file);
    }
    sqlite3_free_filename(nome);
    return copiata;
}

// The tables of a private copy, read through a connection of its own that may roll back the copy's journal;
// none when it is no database.
std::optional<QSet<QString>> TabelleDellaCopia(const QString& percorso)
{
    static std::atomic<int> contatore{0};
    const QString nome = u"varnel-controllo-dati-%1"_s.arg(++contatore);
    std::optional<QSet<QString>> tabelle;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(percorso);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s)) {
                tabelle.emplace();
                while (q.next())
                    tabelle->insert(q.value(0).toString().toLower());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return tabelle;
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

QString FileNonArchivioDirDati(const QString& cartella)
{
    const std::pair<QString, QStringList> insieme[] = {
        {u"ArchErog.mdb"_s, {u"AnaErog"_s}},
        {u"ArchSet.mdb"_s, {u"GlobSetup"_s}},
        {u"001ARC04.mdb"_s, {u"AnaDP"_s}},
        {u"001ARC05.mdb"_s, TabelleDalModello(5)},
        {u"001ARC07.mdb"_s, TabelleDalModello(7)},
    };
    for (const auto& [file, proprie] : insieme) {
        const QString percorso = QDir(cartella).filePath(file);
        if (nonRegolare(percorso))
            return percorso;
        for (const QString& accanto : Accanto)
            if (nonRegolare(percorso + accanto))
                return percorso + accanto;
    }
    // The copies are read where SQLite may write: a folder of this run, never the picked one.
    const QString temporanea = Percorsi::CartellaTemporanea();
    QTemporaryDir lavoro(
        QDir(temporanea.isEmpty() ? QDir::tempPath() : temporanea).filePath(u"controllo-dati-XXXXXX"_s));
    for (const auto& [file, proprie] : insieme) {
        const QString percorso = QDir(cartella).filePath(file);
        const QString copia = QDir(lavoro.path()).filePath(file);
        const auto tabelle = lavoro.isValid() && copiaSottoBlocco(percorso, copia) ? TabelleDellaCopia(copia)
                                                                                   : std::optional<QSet<QString>>();
        for (const QString& accanto : {QString(), Accanto[0], Accanto[1], u"-shm"_s})
            QFile::remove(copia + accanto);
        if (!tabelle || proprie.isEmpty())
            return percorso;
        for (const QString& t : proprie)
            if (!tabelle->contains(t.toLower()))
                return percorso;
    }
    return {};
}
