// Benchmark, not a test: reads 10,000 attendance rows into memory and writes them back in one transaction.
// Run: build/bin/bench_database

#include "data/Database.h"
#include "platform/Percorsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The directory and the file inside it are removed when dir goes out of scope at the end of
    // main.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(u"001ARC09.mdb"_s);
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    }
    Connessione cn = ApriConnessione(file);
    QString colonne, segnaposto;
    // Builds the 31 day columns g01..g31 and one placeholder for each, so the INSERT binds 3 + 31
    // + 2 = 36 parameters.
    for (int g = 1; g <= 31; ++g) {
        colonne += u", g%1 VARCHAR(5) COLLATE NOCASE"_s.arg(g, 2, 10, QLatin1Char('0'));
        segnaposto += u", ?"_s;
    }
    cn.esegui(u"CREATE TABLE GesPresenzeLU (Periodo VARCHAR(7), CodDipendente INTEGER, CodCausale INTEGER"_s + colonne
              + u", TotOre DOUBLE, TotGG DOUBLE)"_s);
    const int righe = 10000;
    const QString insert = u"INSERT INTO GesPresenzeLU VALUES (?, ?, ?"_s + segnaposto + u", ?, ?)"_s;
    QTextStream out(stdout);

    QElapsedTimer t;
    t.start();
    {
        Transazione tr(cn);
        for (int i = 0; i < righe; ++i) {
            // Row i belongs to worker i / 20 + 1 with CodCausale i % 20 + 1, so 10,000 rows give
            // 500 workers of 20 rows each.
            QVariantList p{u"01/2026"_s, i / 20 + 1, i % 20 + 1};
            for (int g = 1; g <= 31; ++g)
                p << (g % 7 == 0 ? QVariant(QString()) : QVariant(u"8"_s));
            p << 208.0 << 26.0;
            cn.esegui(insert, p);
        }
        tr.commit();
    }
    // restart returns the write time and starts timing the read.
    const qint64 scrittura = t.restart();
    auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Periodo = ?"_s, cn, nullptr, {u"01/2026"_s});
    const qint64 lettura = t.elapsed();
    // The rate is rows * 1000 / ms, guarded against 0 ms: 10,000 rows in 250 ms print 40000.
    out << u"write %1 rows in one transaction: %2 ms (%3 rows/s)\n"_s.arg(righe).arg(scrittura)
               .arg(scrittura ? righe * 1000 / scrittura : 0)
        << u"read %1 rows into memory: %2 ms (%3 rows/s)\n"_s.arg(rs->conteggio()).arg(lettura)
               .arg(lettura ? rs->conteggio() * 1000 / lettura : 0);
    return 0;
}
