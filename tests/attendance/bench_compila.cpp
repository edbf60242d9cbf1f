// Benchmark, not a test: a month (May 2009) compiled from the weekly timetables of 1,000 workers into an archive
// that already holds their rows, each worker's row replaced in its own transaction, as the menu runs it.
// Run: build/bin/bench_compila

#include "ArchiviDP.h"
#include "ArchiviProva.h"
#include "attendance/CompilazioneAutomatica.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "schema/Catalogo.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    // creaArchivio04 makes only TabCauPre and AusMeseTab, so the AnaDP table the compilation reads
    // is added here from the same catalogue.
    ArchiviDP::esegui(
        cnARC04, Catalogo::SqlCreaTabella(*Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(4))->tabella(u"AnaDP"_s)));
    // A single reason, code 1, with vmor 1 and the other fields left at their defaults.
    ArchiviProva::Causale ore;
    ore.codi = 1;
    ore.vmor = 1;
    ArchiviProva::inserisci(cnARC04, ore);

    const int lavoratori = 1000;
    QList<qint32> dipendenti;
    {
        // Archive 05 holds only the DateDP table.
        Connessione cn05 = ArchiviDP::crea(PathARC05, u"TirvoGen5.mdb"_s, {u"DateDP"_s});
        // Both transactions span the loop, so the 2,000 inserts are committed as one transaction
        // per archive.
        Transazione t04(cnARC04);
        Transazione t05(cn05);
        for (int d = 1; d <= lavoratori; ++d) {
            // Every worker gets the same fixed values in n29..n37 and O3, so the compiled work
            // differs only by worker code.
            ArchiviDP::esegui(cnARC04,
                              u"INSERT INTO AnaDP (CodDipendente, n29, n30, n31, n32, n33, n34, n35, n36, n37, "
                              "O3) VALUES (?, 8, 8, 8, 8, 7.3, 4, 0, 43.3, 1, 0)"_s,
                              {d});
            // The same DP267 date is stored for every worker.
            ArchiviDP::esegui(cn05, u"INSERT INTO DateDP (CodDipendente, DP267) VALUES (?, '01/01/2000')"_s, {d});
            dipendenti << d;
        }
        (void)t04.commit();
        (void)t05.commit();
    }
    // A first run fills the month, so that the measured one replaces stored rows.
    if (const Esito e = CompilaPresenzeMese(dipendenti, u"05/2009"_s, PathARC05, PathARC09, nullptr).esito(); !e) {
        out << "failed: " << e.descrizione() << Qt::endl;
        return 1;
    }
    // Only this second run is timed; it replaces the rows the first run stored.
    QElapsedTimer tempo;
    tempo.start();
    const Esito e = CompilaPresenzeMese(dipendenti, u"05/2009"_s, PathARC05, PathARC09, nullptr).esito();
    const double secondi = static_cast<double>(tempo.nsecsElapsed()) / 1e9;
    if (!e) {
        out << "failed: " << e.descrizione() << Qt::endl;
        return 1;
    }
    // The rate is workers divided by seconds; for example, 1,000 workers in 2.50 s prints 400
    // workers/s.
    out << "compiled " << lavoratori << " workers in " << QString::number(secondi, 'f', 2)
        << " s: " << QString::number(lavoratori / secondi, 'f', 0) << " workers/s" << Qt::endl;
    // The global connection is closed before the temporary folder is removed on return.
    cnARC04.chiudi();
    return 0;
}
