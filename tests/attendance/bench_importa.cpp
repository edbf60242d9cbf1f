// Benchmark, not a test: an exchange file of 5,000 workers for one month (10 reasons in TabCauPre, 22 days of hours
// and 2 days of holiday each: 120,000 records) imported into an archive that already holds the month, with the
// records per second. Run: build/bin/bench_importa

#include "ArchiviProva.h"
#include "attendance/ImportaPresenze.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

    const int lavoratori = 5000, causali = 10;
    for (int c = 1; c <= causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c == 5 ? 0 : c;
        r.vmgg = c == 5 ? c : 0;
        r.cagg = c == 5 ? u"F"_s : QString();
        ArchiviProva::inserisci(cnARC04, r);
    }
    {
        // The month is there already: the import replaces it.
        Connessione cn = ApriConnessione(PathARC09);
        Transazione tr(cn);
        for (int d = 1; d <= lavoratori; ++d)
            ArchiviProva::inserisciRiga(cn, u"04/2024"_s, d, 1, {{1, u"8"_s}});
        tr.commit();
    }

    const QString percorso = QDir(dir.path()).filePath(NomeFileLU(1, u"202404"_s));
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    int record = 0;
    for (int d = 1; d <= lavoratori; ++d)
        for (int g = 1; g <= 24; ++g) {
            TracciatoLU r;
            r.data = u"202404%1"_s.arg(g, 2, 10, QChar(u'0'));
            r.codErog = 1;
            r.codDipendente = d;
            if (g <= 22) {
                r.codi = 1 + g % 4;
                r.ore = 8;
                r.centesimi = g % 2 ? u"00"_s : u"50"_s;
            } else {
                r.codi = 5;
                r.carattere = u"F"_s;
            }
            file.write(*r.record());
            ++record;
        }
    file.close();

    QElapsedTimer t;
    t.start();
    const EsitoImportazione esito = ImportaPresenzeLU(1, percorso, u"202404"_s);
    const qint64 ms = t.elapsed();

    const bool riuscito = esito.stato == EsitoImportazione::Stato::Eseguita && esito.errori == 0;
    out << u"ImportaPresenzeLU: %1 records, %2 workers in %3 ms (%4 records/s)%5\n"_s.arg(record).arg(lavoratori)
               .arg(ms).arg(ms > 0 ? record * 1000LL / ms : 0).arg(riuscito ? QString() : u" FAILED"_s);
    cnARC04.chiudi();
    return riuscito ? 0 : 1;
}
