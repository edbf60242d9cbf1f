// Benchmark, not a test: a month of 1,000 workers with 20 reasons each (20,000 rows of GesPresenzeLU),
// RicalcolaTotaliLU over the month and the export of its exchange file, with the rows per second of each.
// Run: build/bin/bench_presenze

#include "ArchiviProva.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
    PathARC09 = PercorsoArchivio(1, 9);
    ArchiviProva::creaArchivio04(PathARC04);
    ArchiviProva::creaArchivio09(PathARC09);
    cnARC04 = ApriConnessione(PathARC04);

    const int lavoratori = 1000, causali = 20;
    for (int c = 1; c <= causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c % 4 == 0 ? 0 : c;
        r.vmgg = c % 4 == 0 ? c : 0;
        r.cagg = c % 5 == 0 ? u"F"_s : QString();
        r.ope = c % 10 == 0 ? u"C"_s : u"S"_s;
        ArchiviProva::inserisci(cnARC04, r);
    }

    Connessione cn = ApriConnessione(PathARC09);
    {
        Transazione tr(cn);
        for (int d = 1; d <= lavoratori; ++d)
            for (int c = 1; c <= causali; ++c) {
                QMap<int, QVariant> giorni;
                for (int g = 1; g <= 30; ++g) {
                    const bool festivo = g % 7 == 6 || g % 7 == 0;
                    giorni[g] = festivo ? u"0"_s : (c % 5 == 0 ? u"F"_s : u"7,5"_s);
                }
                ArchiviProva::inserisciRiga(cn, u"04/2024"_s, d, c, giorni);
            }
        tr.commit();
    }
    const int righe = lavoratori * causali;

    QElapsedTimer t;
    t.start();
    const bool ricalcolo = RicalcolaTotaliLU(cn, u"04/2024"_s, nullptr, 0);
    const qint64 msRicalcolo = t.restart();
    cn.chiudi();

    const QString uscita = QDir(dir.path()).filePath(u"Uscita"_s);
    const bool esportazione = EsportaPresenzeLU(1, u"04/2024"_s, u"202404"_s, uscita);
    const qint64 msEsportazione = t.elapsed();
    const QFileInfo file(QDir(uscita).filePath(NomeFileLU(1, u"202404"_s)));

    const auto alSecondo = [&](qint64 ms) { return ms > 0 ? righe * 1000 / ms : 0; };
    out << u"RicalcolaTotaliLU: %1 rows in %2 ms (%3 rows/s)%4\n"_s.arg(righe).arg(msRicalcolo)
               .arg(alSecondo(msRicalcolo)).arg(ricalcolo ? QString() : u" FAILED"_s)
        << u"EsportaPresenzeLU: %1 rows in %2 ms (%3 rows/s), %4 records%5\n"_s.arg(righe).arg(msEsportazione)
               .arg(alSecondo(msEsportazione)).arg(file.size() / 130).arg(esportazione ? QString() : u" FAILED"_s);
    cnARC04.chiudi();
    return ricalcolo && esportazione ? 0 : 1;
}
