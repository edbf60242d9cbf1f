// Benchmark, not a test: a workbook of 5,000 worker rows (general layout, all with new tax codes, every fourth
// without a postal code so that the prefix lookup runs) imported into employer 1 of a fresh program folder.
// Prints the seconds and the rows per second.
// Run: build/bin/bench_importa_percipienti

#include "archives/GeneratoreModelli.h"
#include "archives/ImportaPercipienti.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <xlsxwriter.h>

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
    // Both the program folder and the global DirDati must point into the temporary folder before
    // the import, which works on employer 1 there.
    Percorsi::ImpostaCartellaProgramma(dir.path());
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);

    const int righe = 5000;
    const QString libro = QDir(dir.path()).filePath(u"Percipienti.xlsx"_s);
    lxw_workbook* wb = workbook_new(QFile::encodeName(libro).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Percipienti");
    worksheet_write_string(ws, 0, 1, "ANAGRAFICA PERCIPIENTI", nullptr);
    worksheet_write_string(ws, 0, 2, "VARNEL", nullptr);
    // Data rows start at zero-based worksheet row 2, below the header cells in row 0; each surname
    // is unique, and the tax code is CF plus the index padded to 14 digits, 16 characters in all.
    for (int i = 0; i < righe; ++i) {
        const auto r = lxw_row_t(i + 2);
        worksheet_write_string(ws, r, 0, u"COGNOME%1"_s.arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, "NOME", nullptr);
        worksheet_write_string(ws, r, 2, u"CF%1"_s.arg(i, 14, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 8, "ABANO TERME", nullptr);
        worksheet_write_string(ws, r, 9, "PD", nullptr);
        // Rows 0, 4, 8 and so on get no postal code: 1,250 of the 5,000.
        if (i % 4 != 0)
            worksheet_write_string(ws, r, 10, "35031", nullptr);
        worksheet_write_number(ws, r, 16, 10.5, nullptr);
    }
    // The file exists only after workbook_close, so a failure there ends the run before any
    // timing.
    if (workbook_close(wb) != LXW_NO_ERROR) {
        out << "workbook not written\n";
        return 1;
    }

    // Only the import is timed; generating the folder and writing the workbook are not.
    QElapsedTimer t;
    t.start();
    const auto riepilogo = ImportazionePercipienti::Esegui(1, libro, nullptr);
    const double secondi = double(t.elapsed()) / 1000.0;
    // Importing fewer rows than were written counts as a failure, so no rate is ever printed for a
    // partial import.
    if (!riepilogo || riepilogo->importati != righe) {
        out << "import failed\n";
        return 1;
    }
    // The rate is truncated to an integer; for example, 5,000 rows in 2.5 s print 2000.
    out << righe << " workers imported in " << secondi << " s: " << int(righe / secondi) << " rows per second\n";
    return 0;
}
