// Benchmark, not a test: 1,000 workers with a row in each of the twelve data-field tables and a sort definition
// of three levels (a number of NumDP01, a code of CodiciDP, a number of NumDP10). Prints the milliseconds of
// CreaOrdinamenti, and of ApriTabelleDP followed by positioning every worker in all twelve tables.
// Run: build/bin/bench_ordinamenti

#include "ArchiviDP.h"
#include "data/Ordinamenti.h"
#include "data/TabelleDP.h"
#include "platform/Percorsi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Installs MessaggiConsole as the message service before any database work.
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);

    QTemporaryDir dir;
    // The temporary folder serves as the program folder, and every file below is made inside it.
    Percorsi::ImpostaCartellaProgramma(dir.path());
    const auto file = [&](const QString& nome) { return QDir(dir.path()).filePath(nome); };
    const int lavoratori = 1000;

    Connessione tab = ArchiviDP::crea(file(u"TirvoTab.mdb"_s), u"TirvoTab.mdb"_s, {u"TabOEPar"_s});
    // TabOEPar maps level numbers 1 to 3 to data fields 470, 101 and 2000, which the worker rows
    // fill in NumDP01, CodiciDP and NumDP10.
    ArchiviDP::esegui(tab, u"INSERT INTO TabOEPar (Nuri, NumDP) VALUES (1, 470), (2, 101), (3, 2000)"_s);
    // cnTMP is a shared connection, set here and closed at the end of main.
    cnTMP = ArchiviDP::crea(file(u"KovTMP.mdb"_s), u"KovTMP.mdb"_s, {u"Ordinamenti"_s});
    Connessione cn04 = ArchiviDP::creaArchivio04(file(u"001ARC04.mdb"_s));
    Connessione cn05 = ArchiviDP::creaArchivio05(file(u"001ARC05.mdb"_s));
    // Sort definition 10, the one CreaOrdinamenti is asked for, with levels 1, 2 and 3.
    ArchiviDP::esegui(cn04, u"INSERT INTO TabOrdEla (Nuri, Liv1, Liv2, Liv3, Dett, Cres) VALUES (10, 1, 2, 3, 'A', 'C')"_s);
    {
        Transazione tr04(cn04), tr05(cn05);
        for (int c = 1; c <= lavoratori; ++c) {
            // Surnames follow (c * 7919) % 1000. Since 7919 and 1000 share no factor, every worker
            // gets a different surname, and surname order differs from code order.
            ArchiviDP::dipendente(cn04, c, u"Cognome%1"_s.arg((c * 7919) % lavoratori), u"Nome"_s);
            for (const QString& t : {u"CodiciDP"_s, u"DateDP"_s})
                ArchiviDP::esegui(cn05, u"INSERT INTO %1 (CodDipendente) VALUES (?)"_s.arg(t), {c});
            for (int i = 1; i <= 10; ++i)
                ArchiviDP::esegui(cn05, u"INSERT INTO NumDP%1 (CodDipendente) VALUES (?)"_s.arg(i, 2, 10, QLatin1Char('0')),
                                  {c});
            // DP101 cycles through A to E, DP470 runs from -18.5 to 17.5, and DP2000 takes 0, 1 or
            // 2, so each level has many equal values.
            ArchiviDP::esegui(cn05, u"UPDATE CodiciDP SET DP101 = ? WHERE CodDipendente = ?"_s,
                              {QString(QChar(u'A' + c % 5)), c});
            ArchiviDP::esegui(cn05, u"UPDATE NumDP01 SET DP470 = ? WHERE CodDipendente = ?"_s, {(c % 37) - 18.5, c});
            ArchiviDP::esegui(cn05, u"UPDATE NumDP10 SET DP2000 = ? WHERE CodDipendente = ?"_s, {c % 3, c});
        }
        // Each commit is checked, and the first failure ends the run with exit code 1.
        for (Transazione* tr : {&tr04, &tr05})
            if (const Esito e = tr->commit(); !e) {
                out << "workers not written: " << e.descrizione() << "\n";
                return 1;
            }
    }

    QElapsedTimer t;
    t.start();
    InfoOrdinamento info;
    // Timed on its own; the returned text holds five characters per worker, which both the
    // printout and the exit code rely on.
    const QString codici = CreaOrdinamenti(10, cn04.percorso(), info, {}, cn05.percorso());
    const qint64 msOrdinamento = t.elapsed();

    t.restart();
    TabelleDP tabelle;
    const Esito aperte = ApriTabelleDP(tabelle, cn05);
    int trovati = 0;
    for (int c = 1; c <= lavoratori; ++c)
        trovati += tabelle.trova(c) ? 1 : 0;
    ChiudiTabelleDP(tabelle);
    const qint64 msTabelle = t.elapsed();

    out << u"CreaOrdinamenti, %1 workers, %2 levels: %3 ms\n"_s.arg(codici.size() / 5).arg(info.NumLivelli).arg(msOrdinamento);
    out << u"ApriTabelleDP and positioning %1 workers in 12 tables: %2 ms%3\n"_s.arg(trovati).arg(msTabelle).arg(
        aperte ? QString() : u" ("_s + aperte.descrizione() + u')');
    cnTMP.chiudi();
    // Exits with 0 only when all 1,000 workers appear in the sort text and every one is found in
    // the tables.
    return codici.size() == 5 * lavoratori && trovati == lavoratori ? 0 : 1;
}
