#pragma once

// What a test compares for "nothing changed" in an archive: its bytes, or its schema and rows.

#include "data/Database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

inline QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Schema and rows of a file; the tables named in `escluse` count by their schema only.
inline QString impronta(const QString& percorso, const QStringList& escluse = {})
{
    using namespace Qt::StringLiterals;
    Connessione cn = ApriConnessione(percorso);
    QString out;
    QStringList tabelle;
    cn.leggi(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s, {}, [&](const QVariantList& r) {
        out += r.value(2).toString() + u'\n';
        if (r.value(0).toString() == u"table"_s && !escluse.contains(r.value(1).toString()))
            tabelle << r.value(1).toString();
        return true;
    });
    for (const QString& t : tabelle) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        cn.leggi(u"SELECT * FROM \"%1\""_s.arg(t), {}, [&](const QVariantList& r) {
            for (const QVariant& v : r)
                h.addData((v.isNull() ? u"<null>"_s : v.toString()).toUtf8() + '|');
            return true;
        });
        out += t + u' ' + QString::fromLatin1(h.result().toHex()) + u'\n';
    }
    cn.chiudi();
    return out;
}
