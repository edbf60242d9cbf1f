#pragma once

// Shared by the attendance benchmarks (programs, not tests): the elapsed and processor time of one piece of work,
// program and limit measured in the same run in interleaved rounds and compared by their medians, and the raw
// SQLite handle the limits are written with.

#include "data/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace Bench {

using namespace Qt::StringLiterals;

[[noreturn]] inline void fallisce(const QString& testo)
{
    QTextStream(stderr) << u"bench: "_s << testo.left(400) << u'\n';
    std::_Exit(1);
}

// Elapsed and processor time in milliseconds. On a busy machine the processor time tells more than the clock.
struct Tempo {
    double trascorso = 0, processore = 0;
};

inline double processore()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline Tempo misura(const std::function<void()>& lavoro)
{
    QElapsedTimer t;
    const double inizio = processore();
    t.start();
    lavoro();
    return {static_cast<double>(t.nsecsElapsed()) / 1e6, processore() - inizio};
}

inline double mediana(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

// One path against its limit, per size (rows), round by round.
struct Confronto {
    QString nome;
    QString limite;
    double soglia = 0;   // the goal for the ratio; 0 for none
    QMap<int, QList<Tempo>> programma, diretto;

    void aggiungi(int righe, const Tempo& p, const Tempo& d)
    {
        programma[righe] << p;
        diretto[righe] << d;
    }

    // Per size: the medians of the times, the median of the rounds' ratios (elapsed and processor).
    void stampa(QTextStream& out) const
    {
        out << nome << u" against "_s << limite;
        if (soglia > 0)
            out << u" (goal %1x)"_s.arg(soglia, 0, 'f', 1);
        out << u":\n"_s;
        for (auto it = programma.cbegin(); it != programma.cend(); ++it) {
            const QList<Tempo>& p = it.value();
            const QList<Tempo>& d = diretto.value(it.key());
            QList<double> tp, td, r, rp;
            for (qsizetype i = 0; i < p.size(); ++i) {
                tp << p.at(i).trascorso;
                td << d.at(i).trascorso;
                r << p.at(i).trascorso / d.at(i).trascorso;
                rp << p.at(i).processore / d.at(i).processore;
            }
            const double rapporto = mediana(r);
            out << u"  %1 rows: %2 ms / %3 ms = %4x, processor %5x%6\n"_s
                       .arg(QLocale(QLocale::English).toString(it.key()), 7)
                       .arg(mediana(tp), 9, 'f', 1)
                       .arg(mediana(td), 9, 'f', 1)
                       .arg(rapporto, 0, 'f', 2)
                       .arg(mediana(rp), 0, 'f', 2)
                       .arg(soglia > 0 && rapporto > soglia ? u"  ABOVE"_s : QString());
        }
        out.flush();
    }
};

// A raw SQLite connection, opened as the data layer opens its files.
class Sqlite {
public:
    explicit Sqlite(const QString& percorso)
    {
        if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fallisce(u"sqlite3_open_v2 "_s + percorso);
        sqlite3_busy_timeout(db_, 5000);
        esegui("PRAGMA journal_mode=DELETE");
        esegui("PRAGMA foreign_keys=OFF");
    }
    ~Sqlite() { sqlite3_close_v2(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void esegui(const char* sql)
    {
        char* errore = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &errore) != SQLITE_OK)
            fallisce(QString::fromUtf8(sql).left(200) + u": "_s + QString::fromUtf8(errore));
    }
    sqlite3_stmt* prepara(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            fallisce(QString::fromUtf8(sql).left(200) + u": "_s + QString::fromUtf8(sqlite3_errmsg(db_)));
        return st;
    }
    void passo(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            fallisce(u"step: "_s + QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_reset(st);
    }

private:
    sqlite3* db_ = nullptr;
};

// "Peri, CodDipendente, Codi, tVmor, tVmgg, g01, ..., g31" and its 36 placeholders.
inline QByteArray sqlInserimento()
{
    QByteArray colonne = "Peri, CodDipendente, Codi, tVmor, tVmgg", segnaposto = "?, ?, ?, ?, ?";
    for (int g = 1; g <= 31; ++g) {
        colonne += QByteArray(", g") + (g < 10 ? "0" : "") + QByteArray::number(g);
        segnaposto += ", ?";
    }
    return "INSERT INTO GesPresenzeLU (" + colonne + ") VALUES (" + segnaposto + ")";
}

// The one UPDATE that computes the totals of RicalcolaTotaliLU for cells of numbers with the decimal comma, reason
// characters and Null (no blanks around them): per row the sum of its numbers and the count of its cells equal to
// the significant character, given to the hours or the days by the reason's rules. The reasons are in a04.
inline QByteArray sqlRicalcolo(const QByteArray& mese)
{
    QByteArray numeri = "0.0", uguali = "0";
    for (int g = 1; g <= 31; ++g) {
        const QByteArray v = "g" + QByteArray(g < 10 ? "0" : "") + QByteArray::number(g);
        numeri += " + CASE WHEN " + v + " GLOB '[0-9]*' THEN replace(" + v + ", ',', '.') + 0 ELSE 0 END";
        uguali += " + ifnull(" + v + " = c.cagg COLLATE BINARY, 0)";
    }
    return "UPDATE GesPresenzeLU SET"
           " tVmor = CASE WHEN t.conta OR t.soloGiorni THEN 0 ELSE t.numeri END,"
           " tVmgg = CASE WHEN t.conta THEN t.uguali WHEN t.soloGiorni THEN t.numeri + t.uguali ELSE t.uguali END"
           " FROM (SELECT g.rowid AS id, " + numeri + " AS numeri, " + uguali + " AS uguali,"
           " ifnull(c.Ope = 'C' COLLATE BINARY, 0) AS conta,"
           " (ifnull(c.Vmor, 0) = 0 AND ifnull(c.Vmgg, 0) <> 0) AS soloGiorni"
           " FROM GesPresenzeLU AS g LEFT JOIN a04.TabCauPre AS c ON c.Codi = g.Codi WHERE g.Peri = '" + mese + "') AS t"
           " WHERE GesPresenzeLU.rowid = t.id";
}

// Archive 04 as a04, outside a transaction.
inline void attacca04(Sqlite& db, const QString& percorso04)
{
    db.esegui(("ATTACH DATABASE '" + QFile::encodeName(percorso04) + "' AS a04").constData());
}

inline void ricalcolaDiretto(Sqlite& db, const QString& percorso04, const QByteArray& mese)
{
    attacca04(db, percorso04);
    db.esegui(sqlRicalcolo(mese).constData());
    db.esegui("DETACH DATABASE a04");
}

// The load of the machine now (the 1-minute average), for the record of a run.
inline QString carico()
{
    QFile f(u"/proc/loadavg"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 0) : u"?"_s;
}

// The rows that one table has and the other lacks, both ways (0 when the two months are the same).
inline qint64 differenze(const QString& a, const QString& b, const QString& colonne = u"*"_s)
{
    Connessione cn = ApriConnessione(a);
    if (const Esito e = cn.attacca(b, u"altro"_s); !e)
        fallisce(e.descrizione());
    const QString sql = u"SELECT (SELECT COUNT(*) FROM (SELECT %1 FROM main.GesPresenzeLU EXCEPT SELECT %1 FROM "
                        "altro.GesPresenzeLU)) + (SELECT COUNT(*) FROM (SELECT %1 FROM altro.GesPresenzeLU EXCEPT "
                        "SELECT %1 FROM main.GesPresenzeLU))"_s.arg(colonne);
    const auto rs = GetADOrs(sql, cn);
    if (!rs)
        fallisce(rs.descrizione());
    const qint64 n = rs->valore(0, 0).toLongLong();
    // Only read, and the connection closes on return.
    (void)cn.stacca(u"altro"_s);
    return n;
}

} // namespace Bench
