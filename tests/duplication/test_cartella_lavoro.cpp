/*
 * Tests reading Excel workbooks (.xlsx packages, and .xls files through a separate reader program)
 * and the percipienti sheet built on them: identifying the sheet, finding its last row, converting
 * cell values into RigaPercipiente fields for the general and extended layouts, and writing each
 * row's outcome back. Workbooks are made on the fly with libxlsxwriter in the fixture's directory.
 * Many are then edited one zip entry at a time with libzip, through VociZip and SostituisciVoce,
 * to produce unusual or damaged packages. Most tests create a workbook, open it with
 * FoglioPercipienti::apri or CartellaLavoro::apri, read rows, set outcomes and save, then reopen
 * it with PrimoFoglio to check cell values. Several checks compare file bytes before and after, to
 * show that opening or a failed write leaves the file untouched.
 */
#include "data/CartellaLavoro.h"
#include "duplication/FoglioPercipienti.h"
#include "platform/Servizi.h"
#include "support/AmbienteTest.h"
#include "support/Figlio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A workbook made with libxlsxwriter: `riempi` gets the workbook and its first sheet "Percipienti".
void CreaLibro(const QString& percorso, const std::function<void(lxw_workbook*, lxw_worksheet*)>& riempi,
               const char* primoFoglio = "Percipienti", bool memoriaCostante = false)
{
    // memoriaCostante turns on libxlsxwriter's constant-memory mode, in which strings are written
    // inline in the sheet instead of into xl/sharedStrings.xml; ValoriDelleCelle uses it to cover
    // both ways of storing text.
    lxw_workbook_options opzioni{};
    opzioni.constant_memory = memoriaCostante ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(percorso).constData(), &opzioni);
    // An ASSERT in a void helper only returns from the helper; the calling test goes on after the
    // failure is recorded.
    ASSERT_NE(wb, nullptr);
    // The first sheet added gets the name primoFoglio, so a case can give the first sheet another
    // name and add "Percipienti" after it.
    lxw_worksheet* ws = workbook_add_worksheet(wb, primoFoglio);
    riempi(wb, ws);
    // libxlsxwriter writes the file only when the workbook is closed.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The identification texts of the default settings in row 1, some captions in row 2.
void Intestazione(lxw_worksheet* ws)
{
    // libxlsxwriter rows and columns are zero-based, so (0, 1) is B1 and (0, 2) is C1; the reader
    // counts from one, which is why an index r written here is read back as row r + 1.
    worksheet_write_string(ws, 0, 1, "Anagrafica Percipienti", nullptr);
    worksheet_write_string(ws, 0, 2, "Varnel", nullptr);
    // Row 2 holds captions only, and data rows start at row 3 (index 2).
    worksheet_write_string(ws, 1, 0, "Cognome", nullptr);
    worksheet_write_string(ws, 1, 1, "Nome", nullptr);
}

// Reads every entry of a zip package into a map from entry name to its bytes; a file that cannot
// be opened gives an empty map, so value() on it then yields an empty QByteArray.
QMap<QString, QByteArray> VociZip(const QString& percorso)
{
    QMap<QString, QByteArray> voci;
    int errore = 0;
    zip_t* z = zip_open(QFile::encodeName(percorso).constData(), ZIP_RDONLY, &errore);
    if (!z)
        return voci;
    // Each entry is read whole, into a buffer sized from its stat, so the map holds the
    // decompressed bytes exactly.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray dati(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, dati.data(), st.size);
        zip_fclose(f);
        voci.insert(QString::fromUtf8(st.name), dati);
    }
    // The archive was opened read-only, so it is discarded without writing anything.
    zip_discard(z);
    return voci;
}

// Replaces (or adds) one entry of a package.
void SostituisciVoce(const QString& percorso, const QString& nome, const QByteArray& dati)
{
    int errore = 0;
    // ZIP_CREATE makes a new package when the file does not exist, which the "zip senza cartella
    // di lavoro" case needs after removing the file.
    zip_t* z = zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE, &errore);
    ASSERT_NE(z, nullptr);
    // The source borrows the buffer of dati without copying or freeing it (last argument 0);
    // libzip reads it at zip_close, which happens while dati is still alive.
    zip_source_t* s = zip_source_buffer(z, dati.constData(), zip_uint64_t(dati.size()), 0);
    // ZIP_FL_OVERWRITE replaces an entry with the same name; without it, adding a name that
    // already exists fails.
    ASSERT_GE(zip_file_add(z, nome.toUtf8().constData(), s, ZIP_FL_OVERWRITE), 0);
    // zip_close writes the changed archive back to percorso.
    ASSERT_EQ(zip_close(z), 0);
}

// Returns the file's bytes, or an empty array when the file cannot be opened; tests compare two
// such reads to show a file did not change.
QByteArray LeggiFile(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the workbook and reads its first sheet, recording a non-fatal failure with the reported
// description at each step; on failure it returns an empty FoglioLetto, so the caller's later
// checks fail instead of crashing.
FoglioLetto PrimoFoglio(const QString& percorso)
{
    auto cartella = CartellaLavoro::apri(percorso);
    EXPECT_TRUE(cartella) << qPrintable(cartella.descrizione());
    if (!cartella)
        return {};
    auto foglio = (*cartella)->leggiFoglio(0);
    EXPECT_TRUE(foglio) << qPrintable(foglio.descrizione());
    return foglio ? *foglio : FoglioLetto{};
}

// Fixture built on AmbienteTest, which supplies percorso() and radice() for the files of the
// test's own directory.
class CartellaLavoroTest : public AmbienteTest {
protected:
    // Every test works on the same file name; tests that build several workbooks remove it before
    // making each new one.
    QString libro() const { return percorso(u"Percipienti.xlsx"_s); }
    // The settings are read anew on each call, so a value written to Servizi::impostazioni()
    // beforehand is seen by the next FoglioPercipienti::apri.
    ImpostazioniImportaPercipienti impostazioni() const { return ImpostazioniImportaPercipienti::leggi(); }
};

TEST_F(CartellaLavoroTest, LettereEColonne)
{
    // Column letters are a one-based base-26 numbering with no zero digit: AJ is 1 × 26 + 10 = 36,
    // and XFD, 16384, is the last column of the format. Each pair is checked in both directions.
    for (const auto& [lettere, numero] : std::initializer_list<std::pair<QString, int>>{
             {u"A"_s, 1}, {u"Z"_s, 26}, {u"AA"_s, 27}, {u"AJ"_s, 36}, {u"XFD"_s, 16384}}) {
        EXPECT_EQ(NumeroColonna(lettere), numero);
        EXPECT_EQ(LettereColonna(numero), lettere);
    }
    // One past the last column, and letters followed by a digit, both give 0 instead of a number.
    EXPECT_EQ(NumeroColonna(u"XFE"_s), 0);
    EXPECT_EQ(NumeroColonna(u"A1"_s), 0);
}

// Each case writes a fresh file and asks FoglioPercipienti::apri to identify it. The test then
// checks whether it was accepted, that every refusal gives the one message, and that the file's
// bytes did not change by being opened.
TEST_F(CartellaLavoroTest, IdentificazioneDelFoglio)
{
    struct Caso {
        const char* nome;
        std::function<void()> crea;
        bool accettato;
    };
    const QString p = libro();
    const std::vector<Caso> casi = {
        {"B1 e C1 diversi solo nelle maiuscole",
         [&] {
             // B1 and C1 are compared with the settings regardless of case; the settings hold them
             // in capitals, as the Impostazioni test shows.
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) {
                 worksheet_write_string(ws, 0, 1, "anagrafica PERCIPIENTI", nullptr);
                 worksheet_write_string(ws, 0, 2, "vArNeL", nullptr);
             });
         },
         true},
        {"primo foglio con un altro nome",
         [&] {
             // A sheet named "Percipienti" exists but comes second, and only the first sheet is
             // considered.
             CreaLibro(
                 p, [](lxw_workbook* wb, lxw_worksheet*) { Intestazione(workbook_add_worksheet(wb, "Percipienti")); },
                 "Altro");
         },
         false},
        {"nome del foglio in minuscolo",
         [&] {
             // Unlike B1 and C1, the sheet name must match with the same case.
             CreaLibro(
                 p, [](lxw_workbook*, lxw_worksheet* ws) { Intestazione(ws); }, "percipienti");
         },
         false},
        {"B1 diverso",
         [&] {
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) {
                 Intestazione(ws);
                 // Writing B1 again replaces the value Intestazione put there, leaving it one
                 // letter short.
                 worksheet_write_string(ws, 0, 1, "Anagrafica Percipient", nullptr);
             });
         },
         false},
        {"C1 diverso",
         [&] {
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) {
                 Intestazione(ws);
                 // A trailing blank in C1 is enough to refuse the sheet, so the texts are not
                 // trimmed before they are compared.
                 worksheet_write_string(ws, 0, 2, "Varnel ", nullptr);
             });
         },
         false},
        {"non un pacchetto zip",
         [&] {
             // A plain text file with the .xlsx name, not a zip package.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("Cognome;Nome\nRossi;Mario\n");
         },
         false},
        {"zip senza cartella di lavoro",
         [&] {
             // After the remove, SostituisciVoce creates a package whose only entry is a text
             // file, with no workbook part.
             QFile::remove(p);
             SostituisciVoce(p, u"leggimi.txt"_s, "niente");
         },
         false},
        {"DOCTYPE nel foglio",
         [&] {
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) { Intestazione(ws); });
             // An internal DTD declaring an entity goes before the root element of the first
             // sheet; the next case puts a bare DOCTYPE into the shared strings, and both
             // workbooks are refused.
             QByteArray xml = VociZip(p).value(u"xl/worksheets/sheet1.xml"_s);
             xml.replace("<worksheet", "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]><worksheet");
             SostituisciVoce(p, u"xl/worksheets/sheet1.xml"_s, xml);
         },
         false},
        {"DOCTYPE nelle stringhe condivise",
         [&] {
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) { Intestazione(ws); });
             QByteArray xml = VociZip(p).value(u"xl/sharedStrings.xml"_s);
             xml.replace("<sst", "<!DOCTYPE sst><sst");
             SostituisciVoce(p, u"xl/sharedStrings.xml"_s, xml);
         },
         false},
        {"XML malformato",
         [&] {
             CreaLibro(p, [](lxw_workbook*, lxw_worksheet* ws) { Intestazione(ws); });
             // The sheet is replaced by XML that ends without closing its elements.
             SostituisciVoce(p, u"xl/worksheets/sheet1.xml"_s, "<worksheet><sheetData><row r=\"1\">");
         },
         false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Removing the file first makes every case start from nothing; the cases that build the
        // package with libzip depend on it.
        QFile::remove(p);
        caso.crea();
        // These bytes, taken before opening, show afterwards that opening never writes to the
        // file.
        const QByteArray prima = LeggiFile(p);
        auto foglio = FoglioPercipienti::apri(p, impostazioni());
        EXPECT_EQ(bool(foglio), caso.accettato);
        if (!foglio) {
            // Every reason for refusal, from a wrong cell text to broken XML, reaches the user as
            // this one message.
            EXPECT_EQ(foglio.descrizione(), u"Il foglio selezionato non è valido per l'elaborazione!"_s);
        }
        EXPECT_EQ(LeggiFile(p), prima);
    }
}

TEST_F(CartellaLavoroTest, ParteTroppoGrandeRifiutata)
{
    CreaLibro(libro(), [](lxw_workbook*, lxw_worksheet* ws) { Intestazione(ws); });
    QByteArray enorme = VociZip(libro()).value(u"xl/sharedStrings.xml"_s);
    // Appending MassimoParte spaces makes the shared strings part larger than the limit by at
    // least its original size, so opening must fail on size, and the description says the part is
    // too large.
    enorme.append(QByteArray(CartellaLavoro::MassimoParte, ' '));
    SostituisciVoce(libro(), u"xl/sharedStrings.xml"_s, enorme);
    // The large buffer is released once it has been written into the package.
    enorme.clear();
    auto cartella = CartellaLavoro::apri(libro());
    ASSERT_FALSE(cartella);
    EXPECT_TRUE(cartella.descrizione().contains(u"troppo grande"_s));
    // FoglioPercipienti::apri refuses the same package.
    EXPECT_FALSE(FoglioPercipienti::apri(libro(), impostazioni()));
}

TEST_F(CartellaLavoroTest, UltimaRiga)
{
    struct Caso {
        const char* nome;
        std::function<void(lxw_workbook*, lxw_worksheet*)> riempi;
        int ultima;
    };
    const std::vector<Caso> casi = {
        {"dati fino alla riga 57, righe vuote in mezzo",
         [](lxw_workbook*, lxw_worksheet* ws) {
             // Names in rows 3, 8, … 53 (indices 2 to 52 in steps of 5) leave empty rows between
             // them. The number at index 56, in column AE, makes row 57 the last one, even though
             // it is far from the names.
             for (lxw_row_t r = 2; r < 57; r += 5)
                 worksheet_write_string(ws, r, 0, "Rossi", nullptr);
             worksheet_write_number(ws, 56, 30, 1, nullptr);
         },
         57},
        {"ultima riga usata la 2", [](lxw_workbook*, lxw_worksheet*) {}, 2},
        {"cella vuota con formato nella riga 60",
         [](lxw_workbook* wb, lxw_worksheet* ws) {
             worksheet_write_string(ws, 5, 0, "Rossi", nullptr);
             lxw_format* f = workbook_add_format(wb);
             format_set_bold(f);
             // A blank cell counts as used when it has a format. libxlsxwriter writes a formatted
             // blank, but writes nothing for a blank without one. With no data under the header,
             // the "ultima riga usata la 2" case ends at row 2, the caption row.
             worksheet_write_blank(ws, 59, 3, f);
         },
         60},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(libro());
        // Each case gets the header first, then its own cells.
        CreaLibro(libro(), [&](lxw_workbook* wb, lxw_worksheet* ws) {
            Intestazione(ws);
            caso.riempi(wb, ws);
        });
        auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
        ASSERT_TRUE(foglio);
        EXPECT_EQ(foglio->ultimaRiga(), caso.ultima);
    }

    // Empty rows inside the range are rows like the others, refused for the missing names.
    QFile::remove(libro());
    CreaLibro(libro(), [](lxw_workbook*, lxw_worksheet* ws) {
        Intestazione(ws);
        worksheet_write_string(ws, 2, 0, "Rossi", nullptr);
        worksheet_write_string(ws, 2, 1, "Mario", nullptr);
        // A surname made only of blanks counts as missing. Row 4 (index 3) has no cells at all,
        // yet it still lies inside the range that ends at row 5.
        worksheet_write_string(ws, 4, 0, "   ", nullptr);
        worksheet_write_string(ws, 4, 1, "Anna", nullptr);
    });
    auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
    ASSERT_TRUE(foglio);
    ASSERT_EQ(foglio->ultimaRiga(), 5);
    // leggiRiga takes the one-based sheet row; row 3 has both names.
    EXPECT_FALSE(foglio->leggiRiga(3).cognomeONomeMancante);
    EXPECT_TRUE(foglio->leggiRiga(4).cognomeONomeMancante);
    EXPECT_TRUE(foglio->leggiRiga(5).cognomeONomeMancante);
    EXPECT_EQ(foglio->leggiRiga(5).cogd, u"   "_s);   // kept as typed
}

TEST_F(CartellaLavoroTest, ValoriDelleCelle)
{
    // Shared strings (the default) and inline strings (constant memory) read alike.
    for (const bool inLinea : {false, true}) {
        SCOPED_TRACE(inLinea ? "stringhe in linea" : "stringhe condivise");
        QFile::remove(libro());
        CreaLibro(
            libro(),
            [](lxw_workbook* wb, lxw_worksheet* ws) {
                Intestazione(ws);
                lxw_format* incorporato = workbook_add_format(wb);
                // Built-in number format 14 is a date format in the spreadsheet standard, so
                // serial 45000 reads as 15 March 2023.
                format_set_num_format_index(incorporato, 14);
                lxw_format* personale = workbook_add_format(wb);
                // A custom format with day, month and year tokens also marks a date; with the
                // fraction .5 the value becomes a date and time at noon.
                format_set_num_format(personale, "[$-410]d mmmm yyyy;@");
                lxw_format* ora = workbook_add_format(wb);
                // A format with hours and minutes but no day, month or year is a time, so 0.5
                // stays a number, as checked below.
                format_set_num_format(ora, "hh:mm");
                lxw_format* euro = workbook_add_format(wb);
                // The m and s inside the quoted text are literal and not date tokens, so 1234.5
                // stays a plain number.
                format_set_num_format(euro, "#,##0.00 \"mesi\"");
                worksheet_write_string(ws, 2, 0, "Città è €", nullptr);
                worksheet_write_number(ws, 2, 1, 45000, incorporato);
                worksheet_write_number(ws, 2, 2, 45000.5, personale);
                worksheet_write_number(ws, 2, 3, 0.5, ora);
                worksheet_write_number(ws, 2, 4, 1234.5, euro);
                // A boolean cell reads as true; column G of row 3 is left empty.
                worksheet_write_boolean(ws, 2, 5, 1, nullptr);
                // Serials 1, 59, 60 and 61 in the 1900 system. Serial 60 is the nonexistent 29
                // February 1900 and reads as 28 February, so 59 and 60 give the same date.
                worksheet_write_number(ws, 3, 0, 1, incorporato);
                worksheet_write_number(ws, 3, 1, 59, incorporato);
                worksheet_write_number(ws, 3, 2, 60, incorporato);
                worksheet_write_number(ws, 3, 3, 61, incorporato);
            },
            "Percipienti", inLinea);
        // Reading is one-based: row index 2 written above is row 3 here, and column index 0 is
        // column 1.
        const FoglioLetto f = PrimoFoglio(libro());
        EXPECT_EQ(f.valore(3, 1), Valore(u"Città è €"_s));
        EXPECT_EQ(f.valore(3, 2), Valore(QDate(2023, 3, 15)));
        EXPECT_EQ(f.valore(3, 3), Valore(QDateTime(QDate(2023, 3, 15), QTime(12, 0))));
        EXPECT_EQ(f.valore(3, 4), Valore(0.5));   // a time is no date
        EXPECT_EQ(f.valore(3, 5), Valore(1234.5));
        EXPECT_EQ(f.valore(3, 6), Valore(true));
        EXPECT_TRUE(f.valore(3, 7).isEmpty());
        // The 1900 system counts a 29th of February 1900 that never was.
        EXPECT_EQ(f.valore(4, 1), Valore(QDate(1900, 1, 1)));
        EXPECT_EQ(f.valore(4, 2), Valore(QDate(1900, 2, 28)));
        EXPECT_EQ(f.valore(4, 3), Valore(QDate(1900, 2, 28)));
        EXPECT_EQ(f.valore(4, 4), Valore(QDate(1900, 3, 1)));
    }

    // The same serial number in the 1904 system.
    QByteArray cartella = VociZip(libro()).value(u"xl/workbook.xml"_s);
    // The file left by the last loop pass (the constant-memory one) gets date1904="1" added to
    // workbookPr.
    ASSERT_TRUE(cartella.contains("<workbookPr "));
    cartella.replace("<workbookPr ", "<workbookPr date1904=\"1\" ");
    SostituisciVoce(libro(), u"xl/workbook.xml"_s, cartella);
    // In the 1904 system the same serial 45000 falls 1462 days later: 15 March 2023 plus 1462 days
    // is 16 March 2027.
    EXPECT_EQ(PrimoFoglio(libro()).valore(3, 2), Valore(QDate(2027, 3, 16)));
}

TEST_F(CartellaLavoroTest, ConversioniTracciatoGenerale)
{
    // 45 letters, five more than the 40 the surname field keeps.
    const QString cognome45 = QString(45, u'X');
    CreaLibro(libro(), [&](lxw_workbook* wb, lxw_worksheet* ws) {
        Intestazione(ws);
        lxw_format* data = workbook_add_format(wb);
        format_set_num_format(data, "dd/mm/yyyy");
        const QByteArray c45 = cognome45.toUtf8();
        // Columns A to Y of row 3 in the general layout; a nullptr leaves a column for the numeric
        // or date writes after the loop.
        const char* riga3[] = {c45.constData(),
                               "Mario",
                               " rssmra80a01h501uX ",
                               "Roma",
                               "RMX",
                               nullptr,
                               "A",
                               "Via Roma 1",
                               "San Giovanni in Persiceto",
                               "BOLOGNA",
                               nullptr,
                               "0612345678901",
                               "B",
                               "Italia",
                               "UFF123",
                               "abc",
                               nullptr,
                               "non letto",
                               "Banca di Roma",
                               "IT60X",
                               "03069",
                               "05034",
                               "000012345678",
                               "Sì",
                               "Nota lunga da tagliare a 27 caratteri"};
        for (lxw_col_t c = 0; c < 25; ++c)
            if (riga3[c])
                worksheet_write_string(ws, 2, c, riga3[c], nullptr);
        worksheet_write_number(ws, 2, 5, 45363, data);   // 12/03/2024
        // Column K gets the number 123 and column Q an amount written as Italian text; F was given
        // a real date serial with a date format.
        worksheet_write_number(ws, 2, 10, 123, nullptr);
        worksheet_write_string(ws, 2, 16, "1.234,5", nullptr);
        // row 4: texts where dates and numbers go, K blank
        worksheet_write_string(ws, 3, 0, "Bianchi", nullptr);
        worksheet_write_string(ws, 3, 1, "Anna", nullptr);
        worksheet_write_string(ws, 3, 5, "12/03/2024", nullptr);
        worksheet_write_string(ws, 3, 10, "     ", nullptr);
        worksheet_write_number(ws, 3, 15, 45363, data);
        worksheet_write_string(ws, 3, 16, "abc", nullptr);
        // row 5: F not a date, K a text, P a text date
        worksheet_write_string(ws, 4, 5, "abc", nullptr);
        worksheet_write_string(ws, 4, 10, "I-40100", nullptr);
        worksheet_write_string(ws, 4, 15, "1/3/24", nullptr);
        worksheet_write_number(ws, 4, 16, -2.25, nullptr);
    });
    auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
    ASSERT_TRUE(foglio);
    ASSERT_EQ(foglio->tracciato(), TracciatoPercipienti::Generale);
    const RigaPercipiente r = foglio->leggiRiga(3);
    // The surname is cut to 40 characters.
    EXPECT_EQ(r.cogd, cognome45.left(40));
    EXPECT_EQ(r.nomd, u"Mario"_s);
    // The tax code without its blanks, in capitals, cut to 16.
    EXPECT_EQ(r.cofi, u"RSSMRA80A01H501U"_s);
    EXPECT_EQ(r.cmna, u"Roma"_s);
    // Province codes keep their first two characters (RMX gives RM, BOLOGNA gives BO), while
    // provinciaRicerca keeps the whole text for the municipality search.
    EXPECT_EQ(r.pvna, u"RM"_s);
    // The date in F comes back as dd/MM/yyyy text.
    EXPECT_EQ(r.DP266, u"12/03/2024"_s);
    EXPECT_EQ(r.DP126, u"A"_s);
    EXPECT_EQ(r.indd, u"Via Roma 1"_s);
    EXPECT_EQ(r.cmre, u"San Giovanni in Persiceto"_s);
    EXPECT_EQ(r.comuneRicerca, u"San Giovanni in Persiceto"_s);
    EXPECT_EQ(r.pvre, u"BO"_s);
    EXPECT_EQ(r.provinciaRicerca, u"BOLOGNA"_s);
    // The number 123 in K is padded with zeros to five digits.
    EXPECT_EQ(r.capd, u"00123"_s);
    // maen keeps the first 10 of the 13 characters.
    EXPECT_EQ(r.maen, u"0612345678"_s);
    EXPECT_EQ(r.DP155, u"B"_s);
    // The country keeps its first three characters.
    EXPECT_EQ(r.nazi, u"Ita"_s);
    EXPECT_TRUE(r.s07.isEmpty());
    EXPECT_EQ(r.nuff, u"UFF123"_s);
    // "abc" in column P is not a date, so d01 stays null.
    EXPECT_TRUE(r.d01.isNull());
    // "1.234,5" is read with a dot for thousands and a comma for decimals.
    EXPECT_DOUBLE_EQ(r.DP428, 1234.5);
    EXPECT_EQ(r.Doba, u"Banca di Roma"_s);
    EXPECT_EQ(r.Fiba, u"IT60X"_s);
    EXPECT_EQ(r.Abib, u"03069"_s);
    EXPECT_EQ(r.Cabb, u"05034"_s);
    EXPECT_EQ(r.Nuco, u"000012345678"_s);
    // "Sì" gives the single letter S.
    EXPECT_EQ(r.S26, u"S"_s);
    // The note is cut to 27 characters.
    EXPECT_EQ(r.S09, u"Nota lunga da tagliare a 27"_s);
    EXPECT_DOUBLE_EQ(r.DP407, 0);   // the extended layout's default does not apply here

    const RigaPercipiente r4 = foglio->leggiRiga(4);
    // A date typed as text in F is kept as the same text.
    EXPECT_EQ(r4.DP266, u"12/03/2024"_s);
    EXPECT_TRUE(r4.capd.isEmpty());   // left to the municipality lookup
    // A real date serial in P gives d01 as a date.
    EXPECT_EQ(r4.d01, Valore(QDate(2024, 3, 12)));
    // "abc" in Q gives an amount of 0.
    EXPECT_DOUBLE_EQ(r4.DP428, 0);
    // Column C has no cell in row 4, so cofi is an empty string, not a null one.
    EXPECT_FALSE(r4.cofi.isNull());
    EXPECT_TRUE(r4.cofi.isEmpty());

    const RigaPercipiente r5 = foglio->leggiRiga(5);
    // Text in F that is not a date gives an empty, non-null DP266.
    EXPECT_TRUE(r5.DP266.isEmpty());
    EXPECT_FALSE(r5.DP266.isNull());
    // Text in K is cut to five characters, without padding.
    EXPECT_EQ(r5.capd, u"I-401"_s);
    // "1/3/24" is read day first, with 24 taken as 2024: 1 March 2024.
    EXPECT_EQ(r5.d01, Valore(QDate(2024, 3, 1)));
    // A negative amount is kept as it is.
    EXPECT_DOUBLE_EQ(r5.DP428, -2.25);
    // Row 5 has neither surname nor name.
    EXPECT_TRUE(r5.cognomeONomeMancante);
}

TEST_F(CartellaLavoroTest, ConversioniTracciatoEsteso)
{
    // The layout comes from the settings written before the sheet is opened.
    Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, u"ImportaPercipientiTracciato"_s, u"Esteso"_s);
    CreaLibro(libro(), [](lxw_workbook* wb, lxw_worksheet* ws) {
        Intestazione(ws);
        lxw_format* data = workbook_add_format(wb);
        format_set_num_format(data, "dd/mm/yyyy");
        for (lxw_row_t r = 2; r < 6; ++r) {
            worksheet_write_string(ws, r, 0, "Rossi", nullptr);
            worksheet_write_string(ws, r, 1, "Mario", nullptr);
        }
        // In the extended layout column N holds the full country name in s07, and nazi gets its
        // first three letters.
        worksheet_write_string(ws, 2, 13, "Lussemburgo", nullptr);
        worksheet_write_number(ws, 2, 18, 7, nullptr);          // S
        worksheet_write_string(ws, 2, 19, "Milano", nullptr);   // T
        worksheet_write_string(ws, 2, 20, "20100", nullptr);    // U
        worksheet_write_string(ws, 2, 21, "Z", nullptr);        // V
        worksheet_write_number(ws, 2, 22, 45363, data);         // W
        worksheet_write_string(ws, 2, 24, "CCNL1", nullptr);    // Y
        for (lxw_col_t c = 25; c <= 32; ++c)                    // Z to AG
            worksheet_write_number(ws, 2, c, c, nullptr);
        worksheet_write_string(ws, 2, 29, "Q", nullptr);   // AD
        worksheet_write_string(ws, 2, 31, "W", nullptr);   // AF
        // X: empty in row 3, then 0, a text and 50
        worksheet_write_number(ws, 3, 23, 0, nullptr);
        worksheet_write_string(ws, 4, 23, "x", nullptr);
        worksheet_write_number(ws, 5, 23, 50, nullptr);
        worksheet_write_string(ws, 3, 22, "31/02/2024", nullptr);   // W: no such date
    });
    auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
    ASSERT_TRUE(foglio);
    ASSERT_EQ(foglio->tracciato(), TracciatoPercipienti::Esteso);
    const RigaPercipiente r = foglio->leggiRiga(3);
    EXPECT_EQ(r.s07, u"Lussemburgo"_s);
    EXPECT_EQ(r.nazi, u"Lus"_s);
    EXPECT_DOUBLE_EQ(r.DP1022, 7);
    EXPECT_EQ(r.PVla, u"Milano"_s);
    EXPECT_EQ(r.Cap1, u"20100"_s);
    EXPECT_EQ(r.DP122, u"Z"_s);
    EXPECT_EQ(r.DP267, u"12/03/2024"_s);
    // "CCNL1" is cut to four characters.
    EXPECT_EQ(r.CCon, u"CCNL"_s);
    EXPECT_DOUBLE_EQ(r.DP1026, 25);
    EXPECT_DOUBLE_EQ(r.DP468, 26);
    EXPECT_DOUBLE_EQ(r.DP998, 27);
    EXPECT_DOUBLE_EQ(r.DP405, 28);
    EXPECT_EQ(r.DP146, u"Q"_s);
    EXPECT_DOUBLE_EQ(r.DP437, 30);
    EXPECT_EQ(r.DP147, u"W"_s);
    EXPECT_DOUBLE_EQ(r.DP472, 32);
    EXPECT_TRUE(r.Doba.isEmpty());   // S to Y of the general layout are not read
    EXPECT_TRUE(r.S09.isEmpty());
    EXPECT_DOUBLE_EQ(r.DP407, 100);
    EXPECT_DOUBLE_EQ(foglio->leggiRiga(4).DP407, 100);
    EXPECT_DOUBLE_EQ(foglio->leggiRiga(5).DP407, 100);
    EXPECT_DOUBLE_EQ(foglio->leggiRiga(6).DP407, 50);
    // An impossible date typed as text in W gives an empty DP267.
    EXPECT_TRUE(foglio->leggiRiga(4).DP267.isEmpty());
    // In the extended layout the outcome columns start at AH; in the general layout outcomes go to
    // columns 26 to 28, as EsitiScrittiNelFoglio shows.
    EXPECT_EQ(foglio->colonnaEsito(), NumeroColonna(u"AH"_s));
}

TEST_F(CartellaLavoroTest, Impostazioni)
{
    auto i = impostazioni();
    // The texts come back in capitals whatever case they are stored in, and the layout name is
    // matched regardless of case ("generale").
    EXPECT_EQ(i.testoB1, u"ANAGRAFICA PERCIPIENTI"_s);
    EXPECT_EQ(i.testoC1, u"VARNEL"_s);
    EXPECT_EQ(i.tracciato, TracciatoPercipienti::Generale);
    auto& s = Servizi::impostazioni();
    // Keys under VARNEL/Settings hold the B1 text, the C1 text and the layout name.
    s.scrivi(u"VARNEL"_s, u"Settings"_s, u"ImportaPercipientiTestoB1"_s, u"Modello dipendenti"_s);
    s.scrivi(u"VARNEL"_s, u"Settings"_s, u"ImportaPercipientiTestoC1"_s, u"v2"_s);
    s.scrivi(u"VARNEL"_s, u"Settings"_s, u"ImportaPercipientiTracciato"_s, u"generale"_s);
    i = impostazioni();
    EXPECT_EQ(i.testoB1, u"MODELLO DIPENDENTI"_s);
    EXPECT_EQ(i.testoC1, u"V2"_s);
    EXPECT_EQ(i.tracciato, TracciatoPercipienti::Generale);
}

// The cell format of a cell of the rewritten sheet, as the attributes of its <xf> and <alignment>.
QString FormatoCella(const QMap<QString, QByteArray>& voci, const QString& indirizzo)
{
    // The first loop takes the s attribute of the cell at indirizzo, 0 when the cell or the
    // attribute is missing; that is the index of its format in cellXfs.
    int stile = 0;
    QXmlStreamReader foglio(voci.value(u"xl/worksheets/sheet1.xml"_s));
    while (!foglio.atEnd())
        if (foglio.readNext() == QXmlStreamReader::StartElement && foglio.name() == u"c"
            && foglio.attributes().value(u"r"_s) == indirizzo)
            stile = foglio.attributes().value(u"s"_s).toInt();
    // The second loop counts the xf elements inside cellXfs. For the one whose zero-based position
    // equals that index, it collects the attributes of its child elements as
    // element.attribute=value pairs, such as alignment.horizontal=center or protection.locked=0.
    QXmlStreamReader stili(voci.value(u"xl/styles.xml"_s));
    int n = -1;
    bool inXf = false;
    QString out;
    while (!stili.atEnd()) {
        stili.readNext();
        if (stili.isStartElement() && stili.name() == u"cellXfs")
            inXf = true;
        else if (stili.isEndElement() && stili.name() == u"cellXfs")
            inXf = false;
        else if (inXf && stili.isStartElement() && stili.name() == u"xf")
            ++n;
        else if (inXf && n == stile && stili.isStartElement())
            for (const auto& a : stili.attributes())
                out += stili.name().toString() + u'.' + a.name().toString() + u'=' + a.value().toString() + u' ';
    }
    // Two cells compare equal when their formats have the same children and attributes, in the
    // same order.
    return out.trimmed();
}

TEST_F(CartellaLavoroTest, EsitiScrittiNelFoglio)
{
    CreaLibro(libro(), [](lxw_workbook* wb, lxw_worksheet* ws) {
        Intestazione(ws);
        lxw_format* sbloccato = workbook_add_format(wb);
        format_set_unlocked(sbloccato);
        format_set_text_wrap(sbloccato);
        format_set_align(sbloccato, LXW_ALIGN_CENTER);
        // Rows 3 to 7, one per outcome; row 8 beyond them untouched.
        const char* cognomi[] = {"Rossi", "", "Verdi", "Neri", "Gialli", "Blu"};
        for (lxw_row_t r = 2; r < 8; ++r) {
            worksheet_write_string(ws, r, 0, cognomi[r - 2], nullptr);
            worksheet_write_string(ws, r, 1, "Nome", nullptr);
            worksheet_write_string(ws, r, 2, "RSSMRA80A01H501U", nullptr);
            // Column Q gets the row index as a number, so unchanged cells can be told apart row by
            // row.
            worksheet_write_number(ws, r, 16, double(r), nullptr);
            worksheet_write_string(ws, r, 24, "Y", nullptr);
        }
        // The template's result cells: unlocked and formatted; an earlier run left values in row 6.
        for (lxw_row_t r = 2; r < 8; ++r)
            for (lxw_col_t c = 25; c < 28; ++c)
                worksheet_write_blank(ws, r, c, sbloccato);
        // Row 6 carries a result, a code and a note from an earlier run, which the new outcome of
        // that row must replace.
        worksheet_write_string(ws, 5, 25, "SI", sbloccato);
        worksheet_write_number(ws, 5, 26, 99, sbloccato);
        worksheet_write_string(ws, 5, 27, "vecchia nota", sbloccato);
        // A cell at AE10, past the rows with outcomes, makes 10 the last row before saving.
        worksheet_write_string(ws, 9, 30, "dopo", nullptr);
        // The sheet is protected, and saving must keep its sheetProtection element.
        worksheet_protect(ws, "abcdef", nullptr);
        // A second sheet, whose part must come out of the save byte for byte.
        worksheet_write_string(workbook_add_worksheet(wb, "Altro"), 0, 0, "altro foglio", nullptr);
    });
    // The package's entries and the sheet's values, taken before any outcome is written.
    const QMap<QString, QByteArray> prima = VociZip(libro());
    const FoglioLetto datiPrima = PrimoFoglio(libro());

    auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
    ASSERT_TRUE(foglio);
    using T = EsitoRigaPercipiente::Tipo;
    // An imported row gets SI and its code. Its third field decides the note: true leaves it
    // empty, while false writes that the tax code is not correct, as row 7 shows.
    foglio->impostaEsito(3, {T::Importato, 13, true});
    foglio->impostaEsito(4, {T::Mancante, 0, true});
    foglio->impostaEsito(5, {T::Esistente, 0, true});
    foglio->impostaEsito(6, {T::Fallito, 0, true});
    foglio->impostaEsito(7, {T::Fallito, 0, true});
    foglio->impostaEsito(7, {T::Importato, 14, false});   // the last outcome of a row counts
    // Row 11 has no cell in the sheet; writing its outcome creates the row and moves the last row
    // from 10 to 11.
    foglio->impostaEsito(11, {T::Mancante, 0, true});     // a row without any cell yet
    // salva returns the path it wrote, here the .xlsx itself.
    auto salvato = foglio->salva();
    ASSERT_TRUE(salvato) << qPrintable(salvato.descrizione());
    EXPECT_EQ(*salvato, libro());

    const FoglioLetto dopo = PrimoFoglio(libro());
    struct Atteso {
        int riga;
        Valore esito, codice, nota;
    };
    // Columns 26 to 28 hold SI or NO, the worker code and the note. Mancante and Esistente get
    // their own notes, and Fallito none, so it clears the values row 6 had from the earlier run.
    for (const Atteso& a : std::initializer_list<Atteso>{{3, u"SI"_s, 13.0, {}},
                                                         {4, u"NO"_s, {}, u"Cognome o nome non presenti"_s},
                                                         {5, u"NO"_s, {}, u"Percipiente già esistente"_s},
                                                         {6, u"NO"_s, {}, {}},
                                                         {7, u"SI"_s, 14.0, u"Codice fiscale non corretto!"_s},
                                                         {11, u"NO"_s, {}, u"Cognome o nome non presenti"_s}}) {
        SCOPED_TRACE(a.riga);
        EXPECT_EQ(dopo.valore(a.riga, 26), a.esito);
        EXPECT_EQ(dopo.valore(a.riga, 27), a.codice);
        EXPECT_EQ(dopo.valore(a.riga, 28), a.nota);
    }
    // Every other cell as it was, refused rows included.
    for (const auto& c : datiPrima.celle())
        if (c.colonna < 26 || c.colonna > 28) {
            EXPECT_EQ(dopo.valore(c.riga, c.colonna), datiPrima.valore(c.riga, c.colonna))
                << qPrintable(LettereColonna(c.colonna)) << c.riga;
        }
    // After the save the last row is 11, the row whose outcome created it.
    EXPECT_EQ(dopo.ultimaRiga, 11);

    // Only the sheet and the styles changed in the package; the protection is still there.
    const QMap<QString, QByteArray> voci = VociZip(libro());
    // The save rewrites only sheet1.xml and styles.xml; the entry list and every other entry stay
    // identical.
    EXPECT_EQ(voci.keys(), prima.keys());
    for (auto it = prima.cbegin(); it != prima.cend(); ++it)
        if (it.key() != u"xl/worksheets/sheet1.xml" && it.key() != u"xl/styles.xml") {
            EXPECT_EQ(voci.value(it.key()), it.value()) << qPrintable(it.key());
        }
    const QByteArray xml = voci.value(u"xl/worksheets/sheet1.xml"_s);
    EXPECT_TRUE(xml.contains("<sheetProtection "));
    // The sheet keeps its default namespace.
    EXPECT_TRUE(xml.contains("xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""));

    // The emptied worker-code cells of the refused rows: their format, left-aligned and not wrapped, still
    // unlocked; the other result cells keep theirs.
    const QString originale = FormatoCella(prima, u"AA4"_s);
    EXPECT_TRUE(originale.contains(u"alignment.horizontal=center"_s)) << qPrintable(originale);
    const QString allineato = FormatoCella(voci, u"AA4"_s);
    EXPECT_TRUE(allineato.contains(u"alignment.horizontal=left"_s)) << qPrintable(allineato);
    EXPECT_TRUE(allineato.contains(u"alignment.wrapText=0"_s)) << qPrintable(allineato);
    EXPECT_TRUE(allineato.contains(u"protection.locked=0"_s)) << qPrintable(allineato);
    EXPECT_EQ(FormatoCella(voci, u"AA5"_s), allineato);
    EXPECT_EQ(FormatoCella(voci, u"AA6"_s), originale);
    EXPECT_EQ(FormatoCella(voci, u"AA3"_s), originale);
    EXPECT_EQ(FormatoCella(voci, u"AB4"_s), originale);
    EXPECT_TRUE(FormatoCella(voci, u"AA11"_s).contains(u"alignment.horizontal=left"_s));

    // Written again, the same outcomes give the same workbook.
    ASSERT_TRUE(foglio->salva());
    EXPECT_EQ(VociZip(libro()), voci);
}

TEST_F(CartellaLavoroTest, ScritturaFallitaLasciaIlFile)
{
    // The sheet to write is not well-formed: the rewrite fails half way.
    CreaLibro(libro(), [](lxw_workbook* wb, lxw_worksheet* ws) {
        Intestazione(ws);
        worksheet_write_string(workbook_add_worksheet(wb, "Rotto"), 0, 0, "x", nullptr);
    });
    // The replaced sheet2.xml lacks its closing worksheet tag.
    SostituisciVoce(libro(), u"xl/worksheets/sheet2.xml"_s,
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                    "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    // The sound sheet is written (a cell named twice gets its last value), the broken one is not.
    ASSERT_TRUE(ScriviCelleXlsx(libro(), u"Percipienti"_s, {{3, 26, u"NO"_s, false}, {3, 26, u"SI"_s, false}}));
    EXPECT_EQ(PrimoFoglio(libro()).valore(3, 26), Valore(u"SI"_s));
    const QByteArray prima = LeggiFile(libro());
    // Writing the broken sheet fails, and the file stays byte for byte as it was.
    EXPECT_FALSE(ScriviCelleXlsx(libro(), u"Rotto"_s, {{3, 26, u"SI"_s, false}}));
    EXPECT_EQ(LeggiFile(libro()), prima);
    // No temporary file is left in the directory, hidden ones included.
    EXPECT_EQ(QDir(radice()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Percipienti.xlsx"_s});

    // A missing sheet name and a missing file also fail without touching the workbook.
    EXPECT_FALSE(ScriviCelleXlsx(libro(), u"Manca"_s, {{3, 26, u"SI"_s, false}}));
    EXPECT_FALSE(ScriviCelleXlsx(percorso(u"manca.xlsx"_s), u"Percipienti"_s, {{3, 26, u"SI"_s, false}}));
    EXPECT_EQ(LeggiFile(libro()), prima);
}

TEST_F(CartellaLavoroTest, CartellaXls)
{
    const QString xls = percorso(u"Dipendenti marzo.xls"_s);
    // VARNEL_DATI_TEST is a string macro naming the directory of the test data.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"), xls));
    const QByteArray prima = LeggiFile(xls);

    auto cartella = CartellaLavoro::apri(xls);
    ASSERT_TRUE(cartella) << qPrintable(cartella.descrizione());
    // The file is recognised as the old format, with both of its sheets.
    EXPECT_EQ((*cartella)->formato(), CartellaLavoro::Formato::Xls);
    EXPECT_EQ((*cartella)->fogli(), (QStringList{u"Percipienti"_s, u"Altro"_s}));

    auto foglio = FoglioPercipienti::apri(xls, impostazioni());
    ASSERT_TRUE(foglio);
    EXPECT_EQ(foglio->ultimaRiga(), 5);
    // Row 3 of the .xls gets the same conversions as an .xlsx: the date as text and the postcode
    // padded to five digits.
    const RigaPercipiente r = foglio->leggiRiga(3);
    EXPECT_EQ(r.cogd, u"Rossi"_s);
    EXPECT_EQ(r.cofi, u"RSSMRA80A01H501U"_s);
    EXPECT_EQ(r.DP266, u"01/01/1980"_s);
    EXPECT_EQ(r.capd, u"00123"_s);
    EXPECT_DOUBLE_EQ(r.DP428, 2.5);
    EXPECT_TRUE(foglio->leggiRiga(4).cognomeONomeMancante);
    EXPECT_EQ(foglio->leggiRiga(5).cogd, u"Perché"_s);
    EXPECT_EQ(foglio->leggiRiga(5).DP266, u"12/03/2024"_s);

    using T = EsitoRigaPercipiente::Tipo;
    foglio->impostaEsito(3, {T::Importato, 13, true});
    foglio->impostaEsito(4, {T::Mancante, 0, true});
    foglio->impostaEsito(5, {T::Importato, 14, false});
    // An .xls is never written back. The outcomes go to a new .xlsx next to it, named after the
    // original with "-esiti", and the original's bytes stay the same.
    auto salvato = foglio->salva();
    ASSERT_TRUE(salvato) << qPrintable(salvato.descrizione());
    EXPECT_EQ(*salvato, percorso(u"Dipendenti marzo-esiti.xlsx"_s));
    EXPECT_EQ(LeggiFile(xls), prima);

    auto esiti = CartellaLavoro::apri(*salvato);
    ASSERT_TRUE(esiti);
    // The new workbook holds only the percipienti sheet, with the original values: a real date in
    // F, the number in K and accented text.
    EXPECT_EQ((*esiti)->fogli(), QStringList{u"Percipienti"_s});
    const FoglioLetto f = PrimoFoglio(*salvato);
    EXPECT_EQ(f.valore(1, 2), Valore(u"Anagrafica Percipienti"_s));
    EXPECT_EQ(f.valore(3, 1), Valore(u"Rossi"_s));
    EXPECT_EQ(f.valore(3, 6), Valore(QDate(1980, 1, 1)));
    EXPECT_EQ(f.valore(3, 11), Valore(123.0));
    EXPECT_EQ(f.valore(5, 2), Valore(u"Nicolò"_s));
    EXPECT_EQ(f.valore(3, 26), Valore(u"SI"_s));
    EXPECT_EQ(f.valore(3, 27), Valore(13.0));
    EXPECT_TRUE(f.valore(3, 28).isEmpty());
    EXPECT_EQ(f.valore(4, 26), Valore(u"NO"_s));
    EXPECT_EQ(f.valore(4, 28), Valore(u"Cognome o nome non presenti"_s));
    EXPECT_EQ(f.valore(5, 28), Valore(u"Codice fiscale non corretto!"_s));
    // The last row is unchanged, since outcomes were set only in rows 3 to 5.
    EXPECT_EQ(f.ultimaRiga, 5);
}

} // namespace

namespace {

// Some producers write the sheet with a prefix for its namespace ("x:c"): read and written back alike, the new
// elements with the same prefix.
TEST_F(CartellaLavoroTest, FoglioConPrefisso)
{
    CreaLibro(libro(), [](lxw_workbook*, lxw_worksheet* ws) {
        Intestazione(ws);
        worksheet_write_string(ws, 2, 0, "Rossi", nullptr);
        worksheet_write_number(ws, 3, 1, 5, nullptr);
    });
    QString xml = QString::fromUtf8(VociZip(libro()).value(u"xl/worksheets/sheet1.xml"_s));
    // Every start and end tag that begins with a letter gets the x: prefix; declarations and
    // processing instructions begin with ! or ? and are left alone.
    xml.replace(QRegularExpression(u"<(/?)([A-Za-z])"_s), u"<\\1x:\\2"_s);
    // The default namespace becomes the namespace of the prefix x, so the prefixed names keep
    // their meaning.
    xml.replace(u"<x:worksheet xmlns="_s, u"<x:worksheet xmlns:x="_s);
    SostituisciVoce(libro(), u"xl/worksheets/sheet1.xml"_s, xml.toUtf8());

    auto foglio = FoglioPercipienti::apri(libro(), impostazioni());
    ASSERT_TRUE(foglio);
    EXPECT_EQ(foglio->ultimaRiga(), 4);
    EXPECT_EQ(foglio->leggiRiga(3).cogd, u"Rossi"_s);
    foglio->impostaEsito(3, {EsitoRigaPercipiente::Tipo::Importato, 7, true});
    foglio->impostaEsito(4, {EsitoRigaPercipiente::Tipo::Mancante, 0, true});
    ASSERT_TRUE(foglio->salva());
    const QByteArray scritto = VociZip(libro()).value(u"xl/worksheets/sheet1.xml"_s);
    // A written text goes in as an inline string, with the sheet's prefix on each new element.
    EXPECT_TRUE(scritto.contains("<x:c r=\"Z3\" t=\"inlineStr\"><x:is><x:t xml:space=\"preserve\">SI</x:t>"));
    const FoglioLetto f = PrimoFoglio(libro());
    EXPECT_EQ(f.valore(3, 27), Valore(7.0));
    // Cells already in the sheet keep their values after the rewrite.
    EXPECT_EQ(f.valore(4, 2), Valore(5.0));
    EXPECT_EQ(f.valore(4, 28), Valore(u"Cognome o nome non presenti"_s));
}

} // namespace

namespace {

// Damaged workbooks are refused or read, never a crash: a fixed series of random changes to the sheet's XML
// and to the package's bytes.
TEST_F(CartellaLavoroTest, CartelleDanneggiateNonFannoCadere)
{
    CreaLibro(libro(), [](lxw_workbook* wb, lxw_worksheet* ws) {
        Intestazione(ws);
        lxw_format* data = workbook_add_format(wb);
        format_set_num_format(data, "dd/mm/yyyy");
        for (lxw_row_t r = 2; r < 8; ++r) {
            worksheet_write_string(ws, r, 0, "Rossi", nullptr);
            worksheet_write_number(ws, r, 5, 45000 + r, data);
            worksheet_write_string(ws, r, 25, "SI", nullptr);
        }
    });
    const QByteArray pacchetto = LeggiFile(libro());
    const QByteArray foglio = VociZip(libro()).value(u"xl/worksheets/sheet1.xml"_s);
    const QByteArray stili = VociZip(libro()).value(u"xl/styles.xml"_s);
    // A fixed seed makes the same changes on every run, so a failure can be repeated.
    QRandomGenerator caso(66);
    const QString danneggiato = percorso(u"danneggiato.xlsx"_s);
    // Opens the damaged copy and, when it has sheets, reads the first one and writes three cells,
    // among them an empty value and a row beyond the data. The results are ignored: only getting
    // through without a crash counts.
    auto prova = [&] {
        auto cartella = CartellaLavoro::apri(danneggiato);
        if (cartella && !(*cartella)->fogli().isEmpty()) {
            (void)(*cartella)->leggiFoglio(0);
            (void)ScriviCelleXlsx(danneggiato, (*cartella)->fogli().at(0),
                                  {{3, 26, u"NO"_s, false}, {3, 27, Valore(), true}, {9, 28, 1.0, true}});
        }
    };
    // Takes its bytes by value and overwrites 'volte' randomly chosen bytes with random values;
    // the same position may be hit more than once.
    auto guasta = [&](QByteArray dati, int volte) {
        for (int i = 0; i < volte; ++i)
            dati[caso.bounded(dati.size())] = char(caso.bounded(256));
        return dati;
    };
    // Even passes damage styles.xml and odd ones the sheet, with 1 to 4 bytes changed, inside an
    // otherwise sound package.
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        QFile::remove(danneggiato);
        ASSERT_TRUE(QFile::copy(libro(), danneggiato));
        SostituisciVoce(danneggiato, i % 2 ? u"xl/worksheets/sheet1.xml"_s : u"xl/styles.xml"_s,
                        guasta(i % 2 ? foglio : stili, 1 + i % 4));
        prova();
    }
    // Then the whole package's bytes are damaged, 1 to 8 of them, so the zip structure itself may
    // break.
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        QFile f(danneggiato);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(guasta(pacchetto, 1 + i % 8));
        f.close();
        prova();
    }
}

} // namespace

namespace {

// A damaged old workbook (a few bytes of a valid one changed) makes the library that reads .xls files read or
// write outside its buffers: it runs in the helper process, so the program gets a workbook, a refusal or the
// error of an unreadable workbook, and goes on.
TEST_F(CartellaLavoroTest, XlsDanneggiatiNonToccanoIlProgramma)
{
    const QByteArray buono = LeggiFile(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"));
    const QString danneggiato = percorso(u"danneggiato.xls"_s);
    // A fixed seed, so the same damaged files are made on every run.
    QRandomGenerator caso(79);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        QByteArray dati = buono;
        // The header stays, so that the file is still taken for an .xls.
        for (int k = 0; k < 1 + i % 4; ++k)
            dati[8 + caso.bounded(dati.size() - 8)] = char(caso.bounded(256));
        QFile f(danneggiato);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dati);
        f.close();
        auto cartella = CartellaLavoro::apri(danneggiato);
        // A refusal must carry one of the two known messages. Any other outcome means the workbook
        // was read, and each of its sheets is then read too.
        if (!cartella) {
            EXPECT_TRUE(cartella.descrizione().startsWith(u"Cartella di lavoro non valida"_s)
                        || cartella.descrizione().startsWith(
                            u"Impossibile leggere la cartella di lavoro '%1': "_s.arg(danneggiato)))
                << cartella.descrizione().toStdString();
            continue;
        }
        for (int foglio = 0; foglio < (*cartella)->fogli().size(); ++foglio)
            (void)(*cartella)->leggiFoglio(foglio);
    }
}

// The helper that crashes, runs past its time, answers nonsense or is missing: the error of an unreadable
// workbook, naming it and why; the events go on meanwhile (a timer of the window fires while the helper hangs).
TEST_F(CartellaLavoroTest, XlsIlLettoreCheCadeEUnErrore)
{
    const QString xls = percorso(u"Dipendenti.xls"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNEL_DATI_TEST "/percipienti.xls"), xls));
    // Builds a reader program with the given body in the test directory, through ScriviCopione,
    // and returns its path.
    const auto lettore = [this](const QString& nome, const QByteArray& corpo) {
        return ScriviCopione(percorso(nome), corpo);
    };
    // An empty file that is not a program.
    const QString nonEseguibile = percorso(u"non-eseguibile"_s);
    {
        QFile f(nonEseguibile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each case sets a reader program and a time limit in milliseconds, with the reason the error
    // must name; 1000 is reported as "1 s".
    const struct Caso {
        const char* nome;
        QString programma;
        int tempo;
        QString motivo;
    } casi[] = {
        {"crash", lettore(u"cade"_s, "kill -SEGV $$"), 0, u"programma di lettura dei file .xls interrotto"_s},
        {"time limit", lettore(u"lento"_s, "exec sleep 30"), 1000,
         u"programma di lettura dei file .xls fermato, tempo scaduto (1 s)"_s},
        {"nonsense", lettore(u"confuso"_s, "echo qualcosa"), 0,
         u"risposta non valida del programma di lettura dei file .xls"_s},
        {"half an answer", lettore(u"mezzo"_s, "printf 'VXLS1\\000\\001'"), 0,
         u"risposta non valida del programma di lettura dei file .xls"_s},
        {"exit code", lettore(u"fallisce"_s, "exit 3"), 0,
         u"risposta non valida del programma di lettura dei file .xls"_s},
        {"missing", percorso(u"non-esiste"_s), 0, u"programma di lettura dei file .xls non trovato"_s},
        {"not executable", nonEseguibile, 0, u"programma di lettura dei file .xls non avviabile"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The reader and its limit are set for CartellaLavoro as a whole, so each case replaces
        // them and the test resets them at the end.
        CartellaLavoro::impostaLettoreXls(c.programma, c.tempo);
        int scatti = 0;
        // A 10 ms timer stands for the window's events; in the time-limit case it must fire while
        // apri waits for the hung reader.
        QTimer finestra;
        QObject::connect(&finestra, &QTimer::timeout, [&] { ++scatti; });
        finestra.start(10);
        auto cartella = CartellaLavoro::apri(xls);
        ASSERT_FALSE(cartella);
        EXPECT_EQ(cartella.descrizione(), u"Impossibile leggere la cartella di lavoro '%1': %2."_s.arg(xls, c.motivo));
        // Every reader failure has the error number ErroreLettoreXls, whatever reason the text
        // gives.
        EXPECT_EQ(cartella.esito().errore().numero, CartellaLavoro::ErroreLettoreXls);
        if (c.tempo > 0) {
            EXPECT_GT(scatti, 0);
        }
    }
    // An empty program restores the default reader, which then opens the file.
    CartellaLavoro::impostaLettoreXls({});
    auto cartella = CartellaLavoro::apri(xls);
    ASSERT_TRUE(cartella) << cartella.descrizione().toStdString();
    // A sheet whose reading goes wrong gives the same error.
    CartellaLavoro::impostaLettoreXls(lettore(u"cade2"_s, "kill -SEGV $$"));
    auto foglio = (*cartella)->leggiFoglio(0);
    // The reader is reset before the assertions, so a failing ASSERT does not leave the crashing
    // reader for later tests.
    CartellaLavoro::impostaLettoreXls({});
    ASSERT_FALSE(foglio);
    EXPECT_EQ(foglio.descrizione(), u"Impossibile leggere la cartella di lavoro '%1': %2."_s.arg(
                                        xls, u"programma di lettura dei file .xls interrotto"_s));
}

} // namespace
