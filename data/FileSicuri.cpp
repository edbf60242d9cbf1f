#include "data/FileSicuri.h"

#include "data/Database.h"
#include "data/Utilita.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool SostituisciFile(const QString& sorgente, const QString& destinazione, QString* errore)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(sorgente.toStdU16String()),
                            std::filesystem::path(destinazione.toStdU16String()), ec);
    if (ec && errore)
        *errore = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

bool ScriviSuDisco(const QString& percorso)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadWrite))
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
    const auto fallisce = [&] {
        if (errore)
            *errore = u"Impossibile copiare '%1' in '%2'."_s.arg(sorgente, destinazione);
        QFile::remove(temporaneo);
        return false;
    };
    if (!QFile::copy(sorgente, temporaneo))
        return fallisce();
    QFile::setPermissions(temporaneo, QFile::permissions(temporaneo) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    // Flushed before the rename, so that a power cut cannot leave an empty file under the real name.
    if (!ScriviSuDisco(temporaneo))
        return fallisce();
    if (!SostituisciFile(temporaneo, destinazione, errore)) {
        QFile::remove(temporaneo);
        return false;
    }
    return true;
}

namespace {

// SQLite's I/O errors, also as extended codes, say nothing of the file's content.
bool erroreDiLettura(const Errore& errore)
{
    return (errore.numero & 0xFF) == SQLITE_IOERR || errore.descrizione.contains(u"disk I/O error"_s);
}

} // namespace

StatoDatabase VerificaDatabase(const QString& percorso, QString* causa)
{
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    const auto illeggibile = [&](const Errore& e) {
        if (causa)
            *causa = e.descrizione;
        return StatoDatabase::Illeggibile;
    };
    if (!cn.aperta()) {
        if (erroreDiLettura(err))
            return illeggibile(err);
        return err.descrizione.contains(u"locked"_s) ? StatoDatabase::Occupato : StatoDatabase::Danneggiato;
    }
    bool ok = false;
    auto rs = GetADOrs(u"PRAGMA integrity_check"_s, cn, &ok);
    if (!ok) {
        if (erroreDiLettura(rs.esito().errore()))
            return illeggibile(rs.esito().errore());
        const QString testo = rs.descrizione();
        return testo.contains(u"locked"_s) || testo.contains(u"busy"_s) ? StatoDatabase::Occupato
                                                                           : StatoDatabase::Danneggiato;
    }
    return rs->conteggio() == 1 && rs->valore(0, 0).toString() == u"ok"_s ? StatoDatabase::Sano
                                                                            : StatoDatabase::Danneggiato;
}

Esito CompattaIn(const QString& sorgente, const QString& destinazione)
{
    Errore err;
    Connessione cn = ApriConnessione(sorgente, &err);
    if (!cn.aperta())
        return Esito::errore(err);
    if (QFileInfo::exists(destinazione) && !EliminaFile(destinazione))
        return Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(destinazione), 75);
    Esito e = cn.esegui(u"VACUUM INTO ?"_s, {destinazione});
    cn.chiudi();
    if (!e) {
        QFile::remove(destinazione);
        return e;
    }
    if (VerificaDatabase(destinazione) != StatoDatabase::Sano) {
        QFile::remove(destinazione);
        return Esito::errore(u"La copia compattata di '%1' non è integra."_s.arg(sorgente));
    }
    return Esito::ok();
}
