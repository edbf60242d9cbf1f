#pragma once

// Reading the schema of a generated file back, for the catalogue tests.

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

// Runs `lavoro` on an open connection to `percorso` and removes the connection afterwards.
inline void conFile(const QString& percorso, const std::function<void(QSqlDatabase&)>& lavoro)
{
    static int n = 0;
    const QString nome = u"schema-%1"_s.arg(++n);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(percorso);
        if (db.open())
            lavoro(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

struct ColonnaLetta {
    QString nome;
    QString tipo;                // Jet name: long, text(40), ...
    int chiave = 0;              // position in the primary key, 0 when not part of it
    bool obbligatoria = false;   // NOT NULL
    QString predefinito;         // the default's SQL text ("0", "'x'"); empty when there is none
};

inline QString nomeJet(const QString& tipoSql)
{
    const QString t = tipoSql.toUpper();
    if (t.startsWith(u"VARCHAR("_s))
        return u"text("_s + t.mid(8, t.indexOf(u')') - 8) + u")"_s;
    static const QList<QPair<QString, QString>> mappa = {
        {u"INTEGER"_s, u"long"_s},  {u"SMALLINT"_s, u"short"_s}, {u"TINYINT"_s, u"byte"_s}, {u"FLOAT"_s, u"single"_s},
        {u"DOUBLE"_s, u"double"_s}, {u"DATETIME"_s, u"date"_s},  {u"BOOLEAN"_s, u"bit"_s},  {u"TEXT"_s, u"memo"_s}};
    for (const auto& [sql, jet] : mappa)
        if (t == sql)
            return jet;
    return tipoSql;
}

inline QList<ColonnaLetta> colonneDi(QSqlDatabase& db, const QString& tabella)
{
    QList<ColonnaLetta> out;
    QSqlQuery q(db);
    q.exec(u"PRAGMA table_info(\"%1\")"_s.arg(tabella));
    while (q.next())
        out.append({q.value(1).toString(), nomeJet(q.value(2).toString()), q.value(5).toInt(), q.value(3).toInt() != 0,
                    q.value(4).toString()});
    return out;
}
