// Benchmark, not a test: one employer with 500 workers, each with a row in the twelve data-field tables and
// eight reasons of attendance in a month. Runs the Libro Unico print of the month into the page file, then
// exports its pages to PDF, and prints the seconds of each.
// Run: build/bin/bench_libro_unico

#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/StampaLibroUnico.h"
#include "printing/UscitaStampa.h"

#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"
#include "support/MessaggiConsole.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs one statement and on failure writes the SQL and its error to stderr and ends the process
// with code 2, so a broken setup never prints timings.
void Esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {})
{
    if (const Esito e = cn.esegui(sql, parametri); !e) {
        QTextStream(stderr) << sql << u": "_s << e.descrizione() << u'\n';
        std::exit(2);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen Qt platform is chosen unless the caller set one, so the benchmark runs without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);

    // Everything lives in a temporary folder removed at exit. The program folder is generated
    // first, and employer 1's attendance archive (9) is then copied from its template.
    QTemporaryDir dir;
    if (const Esito e = GeneratoreModelli::GeneraCartellaProgramma(dir.path()); !e) {
        out << u"program folder: "_s << e.descrizione() << u'\n';
        return 2;
    }
    Percorsi::ImpostaCartellaProgramma(dir.path());
    // The global data folder and the employer and temporary connections are set before any print
    // code runs, since it reads them.
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);
    QFile::copy(QDir(dir.path()).filePath(Catalogo::ModelloArchivio(9)), PercorsoArchivio(1, 9));
    cnErog = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    cnTMP = ApriConnessione(QDir(dir.path()).filePath(u"KovTMP.mdb"_s));

    // 500 workers with 8 reasons each give 4000 attendance rows.
    const int lavoratori = 500, causali = 8;
    QString elenco;
    {
        const Connessione cn04 = ApriConnessione(PercorsoArchivio(1, 4));
        const Connessione cn05 = ApriConnessione(PercorsoArchivio(1, 5));
        const Connessione cn09 = ApriConnessione(PercorsoArchivio(1, 9));
        // One transaction per archive; if any commit fails the run exits with 2 before timing
        // anything.
        Transazione t04(cn04), t05(cn05), t09(cn09);
        // The worker and data-field tables are emptied first, so only the generated workers are
        // printed.
        Esegui(cn04, u"DELETE FROM AnaDP"_s);
        Esegui(cn05, u"DELETE FROM CodiciDP"_s);
        Esegui(cn05, u"DELETE FROM DateDP"_s);
        for (int n = 1; n <= 10; ++n)
            Esegui(cn05, u"DELETE FROM NumDP%1"_s.arg(n, 2, 10, QLatin1Char('0')));
        for (int c = 1; c <= causali; ++c)
            Esegui(cn04, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (?, ?)"_s, {c, u"CAUSALE %1"_s.arg(c)});
        for (int d = 1; d <= lavoratori; ++d) {
            // The selection passed to the print is the five-digit codes run together: "00001",
            // "00002" and so on.
            elenco += Vb::Format(d, u"00000"_s);
            Esegui(cn04, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi) VALUES (?, ?, ?, ?)"_s,
                   {d, u"COGNOME%1"_s.arg((d * 7919) % lavoratori), u"NOME"_s, u"XXXYYY80A01F205Z"_s});
            Esegui(cn05, u"INSERT INTO CodiciDP (CodDipendente, DP133) VALUES (?, '2')"_s, {d});
            Esegui(cn05, u"INSERT INTO DateDP (CodDipendente) VALUES (?)"_s, {d});
            for (int n = 1; n <= 10; ++n)
                Esegui(cn05, u"INSERT INTO NumDP%1 (CodDipendente) VALUES (?)"_s.arg(n, 2, 10, QLatin1Char('0')), {d});
            for (int c = 1; c <= causali; ++c) {
                QStringList colonne{u"Peri"_s, u"CodDipendente"_s, u"Codi"_s, u"tVMor"_s, u"tVMgg"_s};
                QVariantList valori{u"03/2009"_s, d, c, 0.0, 0.0};
                double ore = 0;
                // Reason c takes days c, c+8, c+16 and so on up to 31, 8 hours each. Reason 1 gets
                // days 1, 9, 17 and 25 (32 hours, 4 days), reason 8 only 8, 16 and 24. The eight
                // reasons cover every day once.
                for (int g = c; g <= 31; g += causali) {
                    colonne << u"g%1"_s.arg(g, 2, 10, QLatin1Char('0'));
                    valori << u"8"_s;
                    ore += 8;
                }
                // Total hours and days go into the placeholders at indexes 3 and 4 once the day
                // loop has counted them.
                valori[3] = ore;
                valori[4] = ore / 8;
                Esegui(cn09,
                       u"INSERT INTO GesPresenzeLU (%1) VALUES (%2)"_s.arg(
                           colonne.join(u", "_s), QStringList(colonne.size(), u"?"_s).join(u", "_s)),
                       valori);
            }
        }
        if (!t04.commit() || !t05.commit() || !t09.commit())
            return 2;
    }

    // The first timing covers starting job type 104 and the whole print into the page file.
    QElapsedTimer t;
    t.start();
    if (!InizializzaStampa(104))
        return 2;
    StampaLibroUnico(u"001"_s, elenco, u"3/2009"_s);
    const double sStampa = t.elapsed() / 1000.0;

    // The page file is read back with the job's orientation to count pages and feed the PDF export
    // of all of them.
    const auto documento = DocumentoStampa::Leggi(LavoroCorrente().FileStampa, LavoroCorrente().Orientamento);
    if (!documento) {
        out << documento.descrizione() << u'\n';
        return 2;
    }
    const int pagine = documento->numeroPagine();
    const QString pdf = QDir(dir.path()).filePath(u"libro_unico.pdf"_s);
    t.restart();
    const Esito esportato = EsportaPdf(*documento, 1, pagine, pdf);
    const double sPdf = t.elapsed() / 1000.0;

    out << u"Libro Unico print, %1 workers, %2 reasons each: %3 pages, page file %4 KiB in %5 s\n"_s.arg(lavoratori)
               .arg(causali)
               .arg(pagine)
               .arg(QFileInfo(LavoroCorrente().FileStampa).size() / 1024)
               .arg(sStampa, 0, 'f', 2);
    out << u"EsportaPdf of %1 pages: %2 KiB in %3 s%4\n"_s.arg(pagine)
               .arg(QFileInfo(pdf).size() / 1024)
               .arg(sPdf, 0, 'f', 2)
               .arg(esportato ? QString() : u" ("_s + esportato.descrizione() + u')');
    cnErog = Connessione();
    cnTMP = Connessione();
    // The connections are reset before exit. Code 0 needs exactly one page per worker and a
    // successful export; otherwise 1.
    return pagine == lavoratori && esportato ? 0 : 1;
}
