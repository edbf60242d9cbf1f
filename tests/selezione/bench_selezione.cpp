// Lists 5,000 workers in IOSelezione and selects them all with "Tutti i percipienti", printing the
// milliseconds of each step. Not a test: build/bin/bench_selezione

#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // An explicit platform choice wins; otherwise the offscreen platform lets the benchmark run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QTemporaryDir removes the folder and both archives when main returns.
    QTemporaryDir dir;
    const QString dati = dir.path();
    const int lavoratori = 5000;

    const QString erog = QDir(dati).filePath(u"ArchErog.mdb"_s);
    const QString arc04 = QDir(dati).filePath(u"001ARC04.mdb"_s);
    // Both databases come from the catalogue templates; "001ARC04.mdb" is the archive 04 of
    // employer 1, the only employer written.
    if (!GeneratoreModelli::CreaDatabase(*Catalogo::TrovaDatabase(u"ArchErog.mdb"_s), erog)
        || !GeneratoreModelli::CreaDatabase(*Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(4)), arc04)) {
        std::fprintf(stderr, "cannot create the archives\n");
        return 1;
    }
    {
        Connessione cn = ApriConnessione(erog);
        if (!cn.esegui(u"DELETE FROM AnaErog"_s)
            || !cn.esegui(u"INSERT INTO AnaErog (Codice, Debr) VALUES (1, 'EROGANTE DI PROVA')"_s)) {
            std::fprintf(stderr, "cannot write the employer\n");
            return 1;
        }
        cn.chiudi();
    }
    {
        Connessione cn = ApriConnessione(arc04);
        // All 5,000 inserts run inside one transaction and are kept only if commit succeeds.
        Transazione t(cn);
        bool scritti = cn.esegui(u"DELETE FROM AnaDP"_s).riuscito();
        // The loop stops at the first failed statement because scritti is part of its condition.
        for (int i = 1; scritti && i <= lavoratori; ++i)
            scritti = cn.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Flst) VALUES (?, ?, ?, -1)"_s,
                                {i, u"COGNOME%1"_s.arg(i * 7919 % lavoratori), u"NOME"_s})
                          .riuscito();
        if (!scritti) {
            std::fprintf(stderr, "cannot write the workers\n");
            return 1;
        }
        if (!t.commit()) {
            std::fprintf(stderr, "cannot write the workers\n");
            return 1;
        }
    }
    // This connection stays open for Init to read the employers.
    Connessione cn = ApriConnessione(erog);

    QWidget ospite;
    auto* sel = new IOSelezione(&ospite);
    ospite.resize(900, 500);
    ospite.show();
    auto* lista = sel->findChild<QListWidget*>(u"List1(1)"_s);

    QElapsedTimer t;
    t.start();
    // restart returns the milliseconds since the previous start and restarts the timer, so each
    // variable times one step.
    const Esito esito = sel->Init(3, cn, dati, 1, u".mdb"_s, true);
    const qint64 init = t.restart();
    sel->findChild<QPushButton*>(u"cmdTutte(1)"_s)->click();
    const qint64 tutti = t.restart();
    sel->findChild<QRadioButton*>(u"OrdinP(0)"_s)->click();
    const qint64 ordine = t.restart();
    // The second "Tutti i percipienti" times the same selection in alphabetical order.
    sel->findChild<QPushButton*>(u"cmdTutte(1)"_s)->click();
    const qint64 tuttiAlfa = t.restart();

    // Each worker code adds five characters to ElencoPerc, so selecting all 5,000 gives 25,000.
    if (!esito || lista->count() != lavoratori || sel->ElencoPerc().size() != 5 * lavoratori) {
        std::fprintf(stderr, "unexpected result: %d rows, %d characters %s\n", int(lista->count()),
                     int(sel->ElencoPerc().size()), qPrintable(esito.descrizione()));
        return 1;
    }
    std::printf("%d workers: Init and listing %lld ms, \"Tutti i percipienti\" %lld ms, "
                "order \"Alfabetico\" %lld ms, \"Tutti i percipienti\" again %lld ms\n",
                lavoratori, static_cast<long long>(init), static_cast<long long>(tutti), static_cast<long long>(ordine),
                static_cast<long long>(tuttiAlfa));
    return 0;
}
