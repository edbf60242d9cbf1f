// Benchmark, not a test: the schema of the monthly window (20 reasons) saved into 1,000 workers, by full and by
// partial replace (each with the month's totals recalculated, in one transaction, as the window saves), beside
// a raw bulk insert of the same 20,000 rows through one prepared statement.
// Run: build/bin/bench_salva_multiplo

#include "ArchiviDP.h"
#include "ArchiviProva.h"
#include "attendance/MainGesPre.h"
#include "attendance/SalvaPresenze.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);

    QTemporaryDir dir;
    DirDati = dir.path();
    CodErogConnesso = 1;
    PathARC04 = PercorsoArchivio(1, 4);
    PathARC05 = PercorsoArchivio(1, 5);
    PathARC09 = PercorsoArchivio(1, 9);
    ArchiviProva::creaArchivio04(PathARC04);
    ArchiviProva::creaArchivio09(PathARC09);
    cnARC04 = ApriConnessione(PathARC04);

    const int lavoratori = 1000, causali = 20;
    QList<RigaPresenze> schema;
    for (int c = 1; c <= causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c % 4 == 0 ? 0 : c;
        r.vmgg = c % 4 == 0 ? c : 0;
        r.cagg = c % 5 == 0 ? u"F"_s : QString();
        ArchiviProva::inserisci(cnARC04, r);
        // Half of the reasons carry days: hours on the weekdays, or F.
        RigaPresenze riga{QString::number(c), {}, {}, {}};
        for (int g = 1; g <= 31; ++g) {
            const bool lavorato = c % 2 == 1 && g <= 30 && g % 7 != 6 && g % 7 != 0;
            riga.celle << (lavorato ? (c % 5 == 0 ? u"F"_s : u"7,5"_s) : QString());
        }
        schema << riga;
    }
    QList<qint32> dipendenti;
    {
        Connessione cn05 = ArchiviDP::creaArchivio05(PathARC05);
        Transazione tr(cn05);
        for (int d = 1; d <= lavoratori; ++d) {
            dipendenti << d;
            ArchiviDP::campo(cn05, d, 128, u"S"_s);
        }
        tr.commit();
    }
    const int righe = lavoratori * causali;
    const auto misura = [&](const QString& nome, const std::function<bool()>& lavoro) {
        QElapsedTimer t;
        t.start();
        const bool ok = lavoro();
        const qint64 ms = t.elapsed();
        out << u"%1: %2 rows in %3 ms (%4 rows/s)%5\n"_s.arg(nome).arg(righe).arg(ms)
                   .arg(ms > 0 ? righe * 1000 / ms : 0).arg(ok ? QString() : u" FAILED"_s);
        out.flush();
    };

    misura(u"Full replace, empty month"_s, [&] {
        return SalvaPresenzeMese(PathARC09, u"04/2024"_s, dipendenti, 0, schema, nullptr, Sostituzione::Completa,
                                 PathARC05);
    });
    misura(u"Full replace, stored month"_s, [&] {
        return SalvaPresenzeMese(PathARC09, u"04/2024"_s, dipendenti, 0, schema, nullptr, Sostituzione::Completa,
                                 PathARC05);
    });
    misura(u"Partial replace, stored month"_s, [&] {
        return SalvaPresenzeMese(PathARC09, u"04/2024"_s, dipendenti, 0, schema, nullptr, Sostituzione::Parziale,
                                 PathARC05);
    });
    misura(u"Partial replace, empty month"_s, [&] {
        return SalvaPresenzeMese(PathARC09, u"05/2024"_s, dipendenti, 0, schema, nullptr, Sostituzione::Parziale,
                                 PathARC05);
    });
    misura(u"Recalculation of the month alone"_s, [&] {
        Connessione cn = ApriConnessione(PathARC09);
        return RicalcolaTotaliLU(cn, u"04/2024"_s, nullptr, 0);
    });

    // The floor: the same rows through one prepared statement, in one transaction, no totals.
    const QString grezzo = PercorsoArchivio(1, 19);
    ArchiviProva::creaArchivio09(grezzo);
    misura(u"Raw bulk insert"_s, [&] {
        Connessione cn = ApriConnessione(grezzo);
        QSqlDatabase db = cn.db();
        if (!db.transaction())
            return false;
        QString colonne = u"Peri, CodDipendente, Codi, tvmor, tvmgg"_s, valori = u"?, ?, ?, ?, ?"_s;
        for (const QString& g : CampiGiorni()) {
            colonne += u", "_s + g;
            valori += u", ?"_s;
        }
        QSqlQuery q(db);
        if (!q.prepare(u"INSERT INTO GesPresenzeLU (%1) VALUES (%2)"_s.arg(colonne, valori)))
            return false;
        for (const qint32 d : dipendenti)
            for (const RigaPresenze& riga : schema) {
                q.addBindValue(u"04/2024"_s);
                q.addBindValue(d);
                q.addBindValue(riga.codi.toInt());
                q.addBindValue(0.0);
                q.addBindValue(0.0);
                for (const QString& cella : riga.celle)
                    q.addBindValue(cella.isEmpty() ? u"0"_s : cella);
                if (!q.exec())
                    return false;
            }
        return db.commit();
    });
    return 0;
}
