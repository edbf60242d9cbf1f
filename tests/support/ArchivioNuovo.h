#pragma once

// A new, empty database file for a test, made by SQLite itself so that it has its header (an attendance or annual
// archive shorter than that is refused at its opening, as an empty file proves nothing), then opened through the
// program's own opening. Whatever was at `percorso` goes first.

#include "data/Database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <stdexcept>

inline Connessione NuovoArchivioProva(const QString& percorso)
{
    QFile::remove(percorso);
    const QString nome = QStringLiteral("NuovoArchivioProva");
    bool fatto = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(percorso);
        // Writing a field of the header writes the first page.
        fatto = db.open() && QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 0"));
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    if (!fatto)
        throw std::runtime_error("cannot create the database file");
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (!cn.aperta())
        throw std::runtime_error(err.descrizione.toStdString());
    return cn;
}
