#include "data/FileSicuri.h"

#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <QDir>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

bool SostituisciFile(const QString& sorgente, const QString& destinazione, QString* errore)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(sorgente.toStdU16String()),
                            std::filesystem::path(destinazione.toStdU16String()), ec);
    if (ec && errore)
        *errore = PermessiCondivisi::CausaFileNonScritto(destinazione, ec.value());
    return !ec;
}

bool ScriviSuDisco(const QString& percorso)
{
    QFile file(percorso);
    // A file that takes the place of one its owner may not write is flushed through a descriptor for reading.
    if (!file.open(QIODevice::ReadWrite) && !file.open(QIODevice::ReadOnly))
        return false;
    return ::fsync(file.handle()) == 0;
}

bool ScriviCartellaSuDisco(const QString& cartella)
{
    const int fd = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool CopiaSicura(const QString& sorgente, const QString& destinazione, QString* errore)
{
    const QString temporaneo = destinazione + u".tmp"_s;
    QFile::remove(temporaneo);
    const auto fallisce = [&](const QString& causa) {
        if (errore)
            *errore = causa.isEmpty() ? u"Impossibile copiare '%1' in '%2'."_s.arg(sorgente, destinazione)
                                      : u"Impossibile copiare '%1' in '%2': %3."_s.arg(sorgente, destinazione, causa);
        QFile::remove(temporaneo);
        return false;
    };
    // Made for the clerks' group, as the file it replaces was: never with the source's mode. Where the source reads,
    // what failed is the writing.
    if (!PermessiCondivisi::CopiaFile(sorgente, temporaneo, destinazione)) {
        const int e = errno;
        return fallisce(QFileInfo(sorgente).isReadable() ? PermessiCondivisi::CausaFileNonScritto(destinazione, e)
                                                         : QString());
    }
    // Flushed before the rename, so that a power cut cannot leave an empty file under the real name.
    if (!ScriviSuDisco(temporaneo))
        return fallisce({});
    if (QString causa; !SostituisciFile(temporaneo, destinazione, &causa))
        return fallisce(causa);
    return true;
}

bool ErroreDiLettura(const Errore& errore)
{
    return (errore.codiceSqlite & 0xFF) == SQLITE_IOERR;
}

namespace {

std::atomic<int> primoModoPosa{0};

// What one way of landing a file answered.
enum class Risposta { Fatto, Esiste, Manca, Errore };

#ifdef _WIN32
std::wstring nativo(const QString& percorso) { return QDir::toNativeSeparators(percorso).toStdWString(); }

Risposta risposta(DWORD e)
{
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
        return Risposta::Esiste;
    if (e == ERROR_INVALID_FUNCTION || e == ERROR_NOT_SUPPORTED || e == ERROR_NOT_SAME_DEVICE
        || e == ERROR_CALL_NOT_IMPLEMENTED)
        return Risposta::Manca;
    return Risposta::Errore;
}
#else
Risposta risposta(int e)
{
    if (e == EEXIST)
        return Risposta::Esiste;
    // The file system or the share has no such operation (vfat, some network shares, older kernels).
    if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == ENOSYS || e == EINVAL)
        return Risposta::Manca;
    return Risposta::Errore;
}
#endif

Risposta collega(const QString& nuovo, const QString& destinazione)
{
#ifdef _WIN32
    if (::CreateHardLinkW(nativo(destinazione).c_str(), nativo(nuovo).c_str(), nullptr))
        return Risposta::Fatto;
    return risposta(::GetLastError());
#else
    if (::link(QFile::encodeName(nuovo).constData(), QFile::encodeName(destinazione).constData()) == 0)
        return Risposta::Fatto;
    return risposta(errno);
#endif
}

Risposta rinominaSenzaSostituire(const QString& nuovo, const QString& destinazione)
{
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING an existing destination refuses the move.
    if (::MoveFileExW(nativo(nuovo).c_str(), nativo(destinazione).c_str(), MOVEFILE_WRITE_THROUGH))
        return Risposta::Fatto;
    return risposta(::GetLastError());
#elif defined(Q_OS_LINUX)
    if (::renameat2(AT_FDCWD, QFile::encodeName(nuovo).constData(), AT_FDCWD,
                    QFile::encodeName(destinazione).constData(), RENAME_NOREPLACE)
        == 0)
        return Risposta::Fatto;
    return risposta(errno);
#else
    return Risposta::Manca;
#endif
}

// The name, not followed where it is a link: free only when nothing at all is there.
Risposta nomeLibero(const QString& destinazione)
{
#ifdef _WIN32
    if (::GetFileAttributesW(nativo(destinazione).c_str()) != INVALID_FILE_ATTRIBUTES)
        return Risposta::Esiste;
    const DWORD e = ::GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Risposta::Fatto : Risposta::Errore;
#else
    struct stat st = {};
    if (::lstat(QFile::encodeName(destinazione).constData(), &st) == 0)
        return Risposta::Esiste;
    return errno == ENOENT ? Risposta::Fatto : Risposta::Errore;
#endif
}

// A plain rename to a name found free: safe only while the caller's hold keeps every other program off that name.
Risposta rinominaSeLibero(const QString& nuovo, const QString& destinazione)
{
    if (const Risposta r = nomeLibero(destinazione); r != Risposta::Fatto)
        return r;
    PuntiControllo::Passa(u"Posa:libero"_s);
    return SostituisciFile(nuovo, destinazione) ? Risposta::Fatto : Risposta::Errore;
}

} // namespace

EsitoPosa PosaSeAssente(const QString& nuovo, const QString& destinazione, bool nomeTenuto)
{
    const auto esito = [&](EsitoPosa e) {
        QFile::remove(nuovo);
        // Made in a run's folder, which has the data folder's group and access.
        if (e == EsitoPosa::Posato)
            ScriviCartellaSuDisco(QFileInfo(destinazione).absolutePath());
        return e;
    };
    const auto lascia = [](ModoPosa modo) { return static_cast<int>(modo) < primoModoPosa.load(); };
    for (const ModoPosa modo : {ModoPosa::Collegamento, ModoPosa::RinominaEsclusiva, ModoPosa::RinominaLibera}) {
        if (lascia(modo))
            continue;
        Risposta r = Risposta::Manca;
        switch (modo) {
        case ModoPosa::Collegamento: r = collega(nuovo, destinazione); break;
        case ModoPosa::RinominaEsclusiva: r = rinominaSenzaSostituire(nuovo, destinazione); break;
        case ModoPosa::RinominaLibera:
            if (nomeTenuto)
                r = rinominaSeLibero(nuovo, destinazione);
            break;
        }
        switch (r) {
        case Risposta::Fatto: return esito(EsitoPosa::Posato);
        case Risposta::Esiste: return esito(EsitoPosa::Esistente);
        case Risposta::Errore: return esito(EsitoPosa::Fallito);
        case Risposta::Manca: break;
        }
    }
    return esito(EsitoPosa::Fallito);
}

void SimulaPosaDa(ModoPosa primo) { primoModoPosa.store(static_cast<int>(primo)); }

namespace {

// What a check that did not run to its end met, by SQLite's code alone: damage, a busy file, or a check that could not
// be made.
StatoDatabase statoDellErrore(const Errore& err)
{
    if (ErroreArchivioDanneggiato(err))
        return StatoDatabase::Danneggiato;
    return ArchivioOccupato(err) ? StatoDatabase::Occupato : StatoDatabase::Illeggibile;
}

} // namespace

StatoDatabase VerificaDatabase(const QString& percorso, QString* causa, Errore* errore)
{
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (cn.aperta()) {
        bool ok = false;
        auto rs = GetADOrs(u"PRAGMA integrity_check"_s, cn, &ok);
        if (ok && AttesaArchivi::LettureRifiutate(percorso) == rifiutate)
            return rs->conteggio() == 1 && rs->valore(0, 0).toString() == u"ok"_s ? StatoDatabase::Sano
                                                                                  : StatoDatabase::Danneggiato;
        err = ok ? Errore{} : rs.esito().errore();
    }
    // A check that met a read the system refused found nothing of the file, even where the read went at a second
    // try or the check listed the page it could not read.
    if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
        err = AttesaArchivi::ErroreLetturaRifiutata(percorso);
    // Damaged only by SQLite's code of damage: whatever else the check met (a busy file, no room for its temporary
    // store, no memory, a file it cannot open, a read error, a file closed to this account) says nothing of the content.
    if (const StatoDatabase stato = statoDellErrore(err); stato != StatoDatabase::Illeggibile)
        return stato;
    if (err.archivio.isEmpty())
        err.archivio = percorso;
    // The check only reads the file: no room can only be its temporary store's.
    err.descrizione = (err.codiceSqlite & 0xFF) == SQLITE_FULL
                          ? TestoSpazioEsauritoIn(CartellaTemporaneaSqlite(percorso))
                          : TestoErroreSqlite(err);
    if (causa)
        *causa = err.descrizione;
    if (errore)
        *errore = err;
    return StatoDatabase::Illeggibile;
}

StatoDatabase VerificaRapida(const QString& percorso)
{
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    AttesaArchivi::Prepara();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* istruzione = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, AttesaArchivi::Attesa);
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &istruzione, nullptr);
    }
    int righe = 0;
    bool ok = false;
    while (rc == SQLITE_OK && (rc = sqlite3_step(istruzione)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        ok = ++righe == 1 && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(istruzione, 0)), "ok") == 0;
    }
    Errore err;
    if (rc != SQLITE_DONE)
        err.codiceSqlite = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_finalize(istruzione);
    sqlite3_close(db);
    // As VerificaDatabase's: a check that met a read the system refused found nothing of the file.
    if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
        return StatoDatabase::Illeggibile;
    if (rc == SQLITE_DONE)
        return ok ? StatoDatabase::Sano : StatoDatabase::Danneggiato;
    return statoDellErrore(err);
}

Esito CompattaIn(const QString& sorgente, const QString& destinazione, const QString& sostituisce)
{
    Errore err;
    Connessione cn = ApriConnessione(sorgente, &err);
    if (!cn.aperta())
        return Esito::errore(err);
    if (QFileInfo::exists(destinazione) && !EliminaFile(destinazione))
        return Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(destinazione), 75);
    // SQLite would make the file with its own 0644: it is made empty first, for the clerks' group, and SQLite
    // writes into it.
    const int fd = PermessiCondivisi::CreaFile(destinazione, sostituisce);
    if (fd < 0) {
        const int errore = errno;
        // Said of the file it is to replace, not of its temporary name.
        const QString detto = sostituisce.isEmpty() ? destinazione : sostituisce;
        return Esito::errore(
            u"Impossibile creare il file '%1': %2."_s.arg(detto, PermessiCondivisi::CausaFileNonScritto(detto, errore)),
            75);
    }
    ::close(fd);
    Esito e = cn.esegui(u"VACUUM INTO ?"_s, {destinazione});
    cn.chiudi();
    if (!e) {
        QFile::remove(destinazione);
        return e;
    }
    PuntiControllo::Passa(u"CompattaIn:copiata"_s);
    Errore verifica;
    if (const StatoDatabase copia = VerificaDatabase(destinazione, nullptr, &verifica); copia != StatoDatabase::Sano) {
        QFile::remove(destinazione);
        // A check that could not be made is said as what it met (no room, no memory...), never as damage.
        if (copia == StatoDatabase::Illeggibile)
            return Esito::errore(Errore{verifica.numero,
                                        u"Impossibile verificare la copia compattata di '%1': %2."_s.arg(
                                            sorgente, verifica.descrizione),
                                        verifica.archivio, verifica.codiceSqlite});
        if (copia == StatoDatabase::Occupato)
            return Esito::errore(Errore{SQLITE_BUSY, TestoArchivioOccupato(destinazione), destinazione, SQLITE_BUSY});
        // The copy holds what the archive gave: an archive that is itself damaged is said so, not the copy.
        if (VerificaDatabase(sorgente) == StatoDatabase::Danneggiato)
            return Esito::errore(
                Errore{SQLITE_CORRUPT, u"L'archivio '%1' è danneggiato."_s.arg(sorgente), sorgente, SQLITE_CORRUPT});
        return Esito::errore(u"La copia compattata di '%1' non è integra."_s.arg(sorgente));
    }
    return Esito::ok();
}
