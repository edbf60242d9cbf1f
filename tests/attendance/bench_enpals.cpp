// Benchmark, not a test: the ENPALS month of 1,000 workers (every day filled) loaded into the grid and laid out,
// then saved whole in one transaction, as the window does; each step's milliseconds, median of three rounds.
// Run: build/bin/bench_enpals

#include "ArchiviDP.h"
#include "attendance/GrigliaENPALS.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "schema/Catalogo.h"
#include "support/MessaggiConsole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // Chooses the offscreen platform unless one is already set, before QApplication is created, so
    // the widgets can run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);

    QTemporaryDir dir;
    // These paths are handed to the grid directly; the global archive paths are not set.
    const QString percorso04 = dir.filePath(u"001ARC04.mdb"_s);
    const QString percorso09 = dir.filePath(u"001ARC09.mdb"_s);
    const int lavoratori = 1000;
    {
        // Each archive gets only the listed tables of its template.
        Connessione cn04 = ArchiviDP::crea(percorso04, Catalogo::ModelloArchivio(4), {u"AnaDP"_s, u"TabCauPre"_s});
        Connessione cn09 = ArchiviDP::crea(percorso09, Catalogo::ModelloArchivio(9), {u"ContPresenze"_s});
        Transazione t04(cn04);
        Transazione t09(cn09);
        // Every row has the same values. Days with g % 7 == 3 (days 3, 10, 17, 24 and 31) hold a
        // blank, and the other 26 days hold '8'.
        QString colonne = u"CodDipendente, Codi, tvmor, tvmgg"_s, valori = u"?, '03/2024', 0, 21"_s;
        for (int g = 1; g <= 31; ++g) {
            colonne += u", g%1"_s.arg(g, 2, 10, QChar(u'0'));
            valori += g % 7 == 3 ? u", ' '"_s : u", '8'"_s;
        }
        for (int d = 1; d <= lavoratori; ++d) {
            // 7919 shares no factor with 1,000, so d * 7919 % 1000 gives each worker a different
            // surname number out of code order. For example, worker 1 gets COGNOME919, worker 2
            // gets COGNOME838 and worker 1000 gets COGNOME0.
            ArchiviDP::esegui(cn04, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, ?, 'NOME')"_s,
                              {d, u"COGNOME%1"_s.arg(d * 7919 % lavoratori)});
            ArchiviDP::esegui(cn09, u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne, valori), {d});
        }
        (void)t04.commit();
        (void)t09.commit();
    }

    QTableWidget tabella;
    // The grid fills the QTableWidget it is given; the row count is checked on that widget.
    GrigliaENPALS griglia(&tabella);
    griglia.impostaPeriodo(u"04/2024"_s);
    QList<double> carica, salva;
    // Each of the three rounds loads the month and then saves it back over the same files.
    for (int giro = 0; giro < 3; ++giro) {
        QElapsedTimer tempo;
        tempo.start();
        const bool letto = griglia.CaricaDatiPercipienti(percorso04, percorso09);
        // Loading and layout are timed together as a single figure.
        griglia.FormattaGriglia();
        carica << static_cast<double>(tempo.nsecsElapsed()) / 1e6;
        tempo.restart();
        const bool scritto = griglia.SalvaDatiPercipienti(percorso04, percorso09);
        salva << static_cast<double>(tempo.nsecsElapsed()) / 1e6;
        // The check expects one table row more than the 1,000 workers, and any failed load or save
        // ends the run with status 1.
        if (!letto || !scritto || tabella.rowCount() != lavoratori + 1) {
            out << "failed" << Qt::endl;
            return 1;
        }
    }
    // With three sorted values, index 1 is the median.
    std::sort(carica.begin(), carica.end());
    std::sort(salva.begin(), salva.end());
    out << "ENPALS month of " << lavoratori << " workers: load and layout " << QString::number(carica[1], 'f', 0)
        << " ms, save " << QString::number(salva[1], 'f', 0) << " ms" << Qt::endl;
    return 0;
}
