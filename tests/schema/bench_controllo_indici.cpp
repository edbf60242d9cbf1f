// Benchmark, not a test: a data folder of 100 employers (archives 04, 05, 07 and 09 from the templates) at
// version "2.0003", so that the first run checks every employer's keys and runs the steps above that version on
// copies of its archives, and the second run finds everything current. Prints the milliseconds of each run.
// Run: build/bin/bench_controllo_indici

#include "data/Database.h"
#include "platform/Percorsi.h"
#include "schema/Catalogo.h"
#include "schema/ControlloIndici.h"
#include "schema/GeneratoreModelli.h"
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
    if (!GeneratoreModelli::GeneraCartellaProgramma(dir.path())) {
        out << "program folder not generated\n";
        return 1;
    }
    Percorsi::ImpostaCartellaProgramma(dir.path());
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);
    const int eroganti = 100;
    for (int codice = 1; codice <= eroganti; ++codice)
        for (int n : {4, 5, 7, 9}) {
            const QString archivio = PercorsoArchivio(codice, n);
            QFile::remove(archivio);
            QFile::copy(QDir(dir.path()).filePath(Catalogo::ModelloArchivio(n)), archivio);
        }
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    {
        Transazione t(cnErog);
        Esito e;
        for (int codice = 2; e && codice <= eroganti; ++codice)
            e = cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (?, ?)"_s,
                              {codice, u"Erogante %1"_s.arg(codice)});
        if (e)
            e = cnErog.esegui(u"UPDATE AnaErog SET s20 = '2.0003'"_s);
        if (e)
            e = t.commit();
        if (!e) {
            out << "employers not written: " << e.descrizione() << "\n";
            return 1;
        }
    }
    if (!AggiornaVersioni::PassiCompleti()) {
        out << "upgrade steps missing\n";
        return 1;
    }

    for (const char* giro : {"first run", "second run"}) {
        QElapsedTimer t;
        t.start();
        const bool ok = AggiornaVersioni::ControlloIndici(0, false, false);
        out << giro << ": " << t.elapsed() << " ms" << (ok ? "" : " (not every employer upgraded)") << '\n';
    }
    return 0;
}
