#include "data/ScritturaArchivi.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The busy timeout of every connection of the program.
constexpr int AttesaOccupato = 5000;

// The engine's text of the code (the backup's errors are not kept by either connection), naming the file.
Errore erroreDi(int codice, const QString& percorso)
{
    return Errore{codice, QString::fromUtf8(sqlite3_errstr(codice)) + u" ("_s + QFileInfo(percorso).fileName() + u')'};
}

sqlite3* apri(const QString& percorso, int flag, int* codice)
{
    sqlite3* db = nullptr;
    *codice = sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, flag, nullptr);
    if (*codice == SQLITE_OK)
        sqlite3_busy_timeout(db, AttesaOccupato);
    return db;
}

} // namespace

struct ScritturaArchivio::Impl {
    QString sorgente, destinazione;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    sqlite3_backup* backup = nullptr;
    bool bloccata = false;
    bool fatta = false;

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
            src = apri(sorgente, SQLITE_OPEN_READWRITE, &rc);
            if (rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, sorgente));
        }
        if (!dst) {
            dst = apri(destinazione, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &rc);
            if (rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, destinazione));
            rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                return Esito::errore(erroreDi(rc, destinazione));
        }
        backup = sqlite3_backup_init(dst, "main", src, "main");
        if (!backup)
            return Esito::errore(erroreDi(sqlite3_extended_errcode(dst), destinazione));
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
    const int rc = sqlite3_backup_step(d_->backup, 0);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const Errore e = erroreDi(rc, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    d_->bloccata = true;
    return {};
}

Esito ScritturaArchivio::scrivi()
{
    if (d_->fatta)
        return {};
    if (Esito e = d_->prepara(); !e)
        return e;
    const int rc = sqlite3_backup_step(d_->backup, -1);
    if (rc != SQLITE_DONE) {
        const Errore e = erroreDi(rc, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    const int fine = sqlite3_backup_finish(d_->backup);
    d_->backup = nullptr;
    if (fine != SQLITE_OK) {
        const Errore e = erroreDi(fine, d_->destinazione);
        d_->chiudi();
        return Esito::errore(e);
    }
    d_->fatta = true;
    d_->chiudi();
    return {};
}

Esito CopiaArchivio(const QString& sorgente, const QString& destinazione)
{
    ScritturaArchivio s(sorgente, destinazione);
    return s.scrivi();
}
