#pragma once

// What a test compares for "nothing changed" in an archive: its bytes, or its schema and rows.

#include "data/Database.h"
#include "data/MarcaArchivio.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

inline QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Schema and rows of a file; the tables named in `escluse` count by their schema only. The record of an archive's
// backups (TimbriCopie), which each backup adds to, is the program's and not counted at all.
inline QString impronta(const QString& percorso, const QStringList& escluse = {})
{
    using namespace Qt::StringLiterals;
    // A file that is not there reads as such; one that is there is read whole or the test fails.
    if (!QFile::exists(percorso))
        return u"<manca>"_s;
    Connessione cn = ApriConnessione(percorso);
    QString out;
    QStringList tabelle;
    EXPECT_TRUE(cn.leggi(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s, {},
                         [&](const QVariantList& r) {
                             if (TabellaDeiTimbri(r.value(1).toString()))
                                 return true;
                             out += r.value(2).toString() + u'\n';
                             if (r.value(0).toString() == u"table"_s && !escluse.contains(r.value(1).toString()))
                                 tabelle << r.value(1).toString();
                             return true;
                         }));
    for (const QString& t : tabelle) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        EXPECT_TRUE(cn.leggi(u"SELECT * FROM \"%1\""_s.arg(t), {},
                             [&](const QVariantList& r) {
                                 for (const QVariant& v : r) {
                                     // A blob by its bytes: through a string it would cost as much as a backup.
                                     if (v.isNull())
                                         h.addData("<null>");
                                     else if (v.typeId() == QMetaType::QByteArray)
                                         h.addData(v.toByteArray());
                                     else
                                         h.addData(v.toString().toUtf8());
                                     h.addData("|");
                                 }
                                 return true;
                             }))
            << t.toStdString();
        out += t + u' ' + QString::fromLatin1(h.result().toHex()) + u'\n';
    }
    cn.chiudi();
    return out;
}

// The shape of a file as the upgrade tests compare it, one line an element: every table (case aside, by name)
// with its columns in order (name, declared type, NOT NULL, default, place in the key), a checksum of its rows
// taken in any order, and every view.
inline QStringList forma(const QString& percorso)
{
    using namespace Qt::StringLiterals;
    if (!QFile::exists(percorso))
        return {u"<manca>"_s};
    Connessione cn = ApriConnessione(percorso);
    QStringList out, tabelle;
    // A read that fails would read as an archive without the rows it could not read.
    EXPECT_TRUE(cn.leggi(
        u"SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY lower(name)"_s, {},
        [&](const QVariantList& r) {
            if (r.value(0).toString() == u"view"_s)
                out << u"view "_s + r.value(1).toString() + u' ' + r.value(2).toString();
            else
                tabelle << r.value(1).toString();
            return true;
        }));
    for (const QString& t : tabelle) {
        int i = 0;
        EXPECT_TRUE(cn.leggi(u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"_s, {t},
                             [&](const QVariantList& r) {
                                 out << u"%1 #%2 %3 %4%5%6%7"_s.arg(t).arg(++i).arg(
                                     r.value(0).toString(), r.value(1).toString(),
                                     r.value(2).toInt() ? u" NOT NULL"_s : QString(),
                                     r.value(3).isNull() ? QString() : u" DEFAULT "_s + r.value(3).toString(),
                                     r.value(4).toInt() ? u" key %1"_s.arg(r.value(4).toInt()) : QString());
                                 return true;
                             }))
            << t.toStdString();
        QStringList righe;
        EXPECT_TRUE(cn.leggi(u"SELECT * FROM \"%1\""_s.arg(t), {},
                             [&](const QVariantList& r) {
                                 QString riga;
                                 for (const QVariant& v : r)
                                     riga += (v.isNull() ? u"<null>"_s : v.toString()) + u'|';
                                 righe << riga;
                                 return true;
                             }))
            << t.toStdString();
        righe.sort();
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const QString& riga : righe)
            h.addData(riga.toUtf8() + '\n');
        out << u"%1 rows %2 %3"_s.arg(t).arg(righe.size()).arg(QString::fromLatin1(h.result().toHex()));
    }
    cn.chiudi();
    return out;
}

// The lines only in `a` ("-") and only in `b` ("+"), for a readable failure.
inline QString differenze(const QStringList& a, const QStringList& b)
{
    using namespace Qt::StringLiterals;
    QString out;
    for (const QString& x : a)
        if (!b.contains(x))
            out += u"- "_s + x + u'\n';
    for (const QString& x : b)
        if (!a.contains(x))
            out += u"+ "_s + x + u'\n';
    return out;
}
