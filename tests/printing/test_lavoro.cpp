/*
 * Drives one print job through its calls and compares the page file it writes with the expected
 * command lines. Each command word, such as #fontname or #txt_l, is followed by its values, one
 * per line, and every line ends with CR LF. Positions are given in columns and rows and come out
 * in twips: 144 per column and 240 per row, with a comma as the decimal mark. The fixture starts a
 * job of type -1 before each test and reads the file back only after closing it. Further cases
 * cover copying models, failures that stop a job with one message, and the preview's page list.
 */
#include "printing/CaratteriStampa.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"

#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Reads the whole file. A file that cannot be opened yields the marker "<mancante>", so a missing
// print file fails a comparison with its own text instead of matching an empty expectation.
QByteArray Contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
}

// The expected lines, each ended by CR LF.
QByteArray Righe(const QStringList& righe)
{
    QByteArray b;
    for (const QString& r : righe)
        b += r.toLatin1() + "\r\n";
    return b;
}

} // namespace

class Lavoro : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // Each test starts from a job of type -1, which the first test shows has no model, zero
        // margins and an empty print file.
        ASSERT_TRUE(lavoro.InizializzaStampa(-1));
    }
    // What the writers appended since the job started.
    QByteArray scritto()
    {
        // The print file is closed before it is read, so everything the writers have sent is in
        // the file; its path stays in FileStampa.
        lavoro.ChiudiFileStampa();
        return Contenuto(lavoro.FileStampa);
    }
    void scriviModello(const QString& percorso, const QByteArray& contenuto)
    {
        // Creates the model's folder first, because a model path under the program folder may not
        // exist yet in a fresh environment.
        QDir().mkpath(QFileInfo(percorso).path());
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }

    // Each test owns this job; the last test uses the free functions, which work on
    // LavoroCorrente() instead.
    LavoroStampa lavoro;
};

TEST_F(Lavoro, JobStartValuesForEachType)
{
    const QString modelli = QDir(cartellaProgramma()).filePath(u"Modelli"_s);
    // Expected starting values per job type: 103 and 104 get their Presenze model and margins 2, 1
    // and 1, type 0 only a left margin of 1.5, and -1 and the unknown 7 get nothing.
    const struct {
        int tipo;
        QString modello;
        float sx, sup, riga;
    } casi[] = {
        {-1, QString(), 0, 0, 0},
        {0, QString(), 1.5f, 0, 0},
        {103, modelli + u"/Presenze01.Lay"_s, 2, 1, 1},
        {104, modelli + u"/Presenze02.Lay"_s, 2, 1, 1},
        {7, QString(), 0, 0, 0},
    };
    for (const auto& c : casi) {
        // Every job starts from the values of a job that changed them all.
        lavoro.ModelloStampa = u"altro.Lay"_s;
        lavoro.MargineSx = lavoro.MargineSup = lavoro.RigaIniziale = 9;
        lavoro.Orientamento = 2;
        // The open and close write to the print file, so the size check below proves that
        // InizializzaStampa empties it again.
        lavoro.IniziaPagina();
        lavoro.FinePagina();
        ASSERT_TRUE(lavoro.InizializzaStampa(c.tipo)) << c.tipo;
        EXPECT_EQ(lavoro.TipoStampa, c.tipo);
        EXPECT_EQ(lavoro.ModelloStampa, c.modello) << c.tipo;
        EXPECT_FLOAT_EQ(lavoro.MargineSx, c.sx) << c.tipo;
        EXPECT_FLOAT_EQ(lavoro.MargineSup, c.sup) << c.tipo;
        EXPECT_FLOAT_EQ(lavoro.RigaIniziale, c.riga) << c.tipo;
        // Orientation goes back to 1 whatever the previous job set.
        EXPECT_EQ(lavoro.Orientamento, 1);
        // Every type reuses the same file name in the temporary folder.
        EXPECT_EQ(lavoro.FileStampa, QDir(Percorsi::CartellaTemporanea()).filePath(u"_$$_TEMP.TMP"_s));
        EXPECT_EQ(QFileInfo(lavoro.FileStampa).size(), 0) << c.tipo;
        EXPECT_FALSE(lavoro.fallito());
    }
    // No type, including the unknown 7, shows a message when it starts.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Lavoro, PagesAndTextBlocks)
{
    lavoro.IniziaPagina();
    // Worked: row 1.5 × 240 = 360 and column 0.1 × 144 = 14.4, written "14,4".
    lavoro.PrintInSx(0.1f, 1.5f, u"Nome"_s, u"Arial"_s, 8, 0);
    // RGB(255, 0, 0) is written as 255 before the text, and the colour goes back to -2147483640
    // after it; a default-colour call writes no #forecolor.
    lavoro.PrintInDx(10, 2, u"Totale"_s, u"Courier new"_s, 10, -1, Vb::RGB(255, 0, 0));
    lavoro.FinePagina();
    // Each text restates its whole font before its position, even when it matches the previous
    // one.
    EXPECT_EQ(scritto(), Righe({u"#startpage"_s,
                                u"#fontname"_s, u"Arial"_s, u"#fontsize"_s, u"8"_s, u"#fontbold"_s, u"0"_s,
                                u"#y"_s, u"360"_s, u"#x"_s, u"14,4"_s, u"#txt_l"_s, u"Nome"_s,
                                u"#fontname"_s, u"Courier new"_s, u"#fontsize"_s, u"10"_s, u"#fontbold"_s, u"-1"_s,
                                u"#y"_s, u"480"_s, u"#x"_s, u"1440"_s, u"#forecolor"_s, u"255"_s,
                                u"#txt_r"_s, u"Totale"_s, u"#forecolor"_s, u"-2147483640"_s,
                                u"#endpage"_s}));
}

TEST_F(Lavoro, CentredTextStartsHalfItsWidthLeft)
{
    const QString testo = u"INTESTAZIONE"_s;
    const double larghezza = CaratteriStampa::Larghezza(FontStampa{u"Arial"_s, 12, true}, testo);
    // A width above 1000 twips makes the centring shift large enough to show in x.
    ASSERT_GT(larghezza, 1000);
    // RGB(0, 0, 255) comes out as 16711680 = 255 × 65536, with blue in the high byte.
    lavoro.PrintInCen(50, 1, testo, u"Arial"_s, 12, 1, Vb::RGB(0, 0, 255));
    // Expected start: the centre at 50 × 144 = 7200 twips, minus half the measured width rounded
    // down.
    const QString x = PrnScript::FormattaNumero(50.0f * 144.0f - static_cast<float>(std::floor(larghezza / 2)));
    EXPECT_EQ(scritto(), Righe({u"#fontname"_s, u"Arial"_s, u"#fontsize"_s, u"12"_s, u"#fontbold"_s, u"1"_s,
                                u"#y"_s, u"240"_s, u"#x"_s, x, u"#forecolor"_s, u"16711680"_s,
                                u"#txt_c"_s, testo, u"#forecolor"_s, u"-2147483640"_s}));
}

TEST_F(Lavoro, CentredTextLeftOfThePageIsRefusedAndTheJobGoesOn)
{
    // Column 1's centre is only 144 twips from the edge, which is less than half this text's
    // width, so the start would fall left of the page. The call is refused with one critical
    // message and writes nothing.
    lavoro.PrintInCen(1, 1, u"UN TESTO LUNGO DA CENTRARE"_s, u"Arial"_s, 12, 0);
    lavoro.PrintInSx(1, 2, u"dopo"_s, u"Arial"_s, 8, 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati[0].testo, u"ATTENZIONE: errore nelle coordinate!!!!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[0].titolo, u"PrintInCen"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    const QByteArray b = scritto();
    EXPECT_FALSE(b.contains("#txt_c"));
    // Later calls on the same job still write.
    EXPECT_TRUE(b.contains("#txt_l\r\ndopo\r\n"));
    EXPECT_FALSE(lavoro.fallito());
}

TEST_F(Lavoro, TruncatedText)
{
    const FontStampa f{u"Arial"_s, 8, false};
    const QString testo = u"Rossi Mario Giuseppe"_s;
    // The limit is the full width divided by 58, rounded up, so the whole text fits. The reduced
    // limit is just over the width of "Rossi Mar", so the text is cut there. A limit of 0 leaves
    // an empty text that is still written with its font and position.
    const float piena = static_cast<float>(std::ceil(CaratteriStampa::Larghezza(f, testo) / 58.0));
    const float ridotta = static_cast<float>(CaratteriStampa::Larghezza(f, u"Rossi Mar"_s) / 58.0) + 0.01f;
    lavoro.PrintInSxTroncato(1, 1, testo, u"Arial"_s, 8, piena, 0);
    lavoro.PrintInSxTroncato(1, 2, testo, u"Arial"_s, 8, ridotta, 0);
    lavoro.PrintInSxTroncato(1, 3, testo, u"Arial"_s, 8, 0, 0);
    const QByteArray blocco = Righe({u"#fontname"_s, u"Arial"_s, u"#fontsize"_s, u"8"_s, u"#fontbold"_s, u"0"_s});
    // Rows 1 to 3 give y 240, 480 and 720; column 1 gives x 144.
    EXPECT_EQ(scritto(), blocco + Righe({u"#y"_s, u"240"_s, u"#x"_s, u"144"_s, u"#txt_l"_s, testo}) + blocco +
                             Righe({u"#y"_s, u"480"_s, u"#x"_s, u"144"_s, u"#txt_l"_s, u"Rossi Mar"_s}) + blocco +
                             Righe({u"#y"_s, u"720"_s, u"#x"_s, u"144"_s, u"#txt_l"_s, QString()}));
}

TEST_F(Lavoro, Boxes)
{
    // Worked: x 1 × 144 = 144, y 2 × 240 = 480, x2 3.5 × 144 = 504, y2 4.1 × 240 = 984; grey
    // RGB(192, 192, 192) = 192 × 65793 = 12632256, flagged "BF".
    lavoro.PrintBoxPieno(1, 2, 3.5f, 4.1f, Vb::RGB(192, 192, 192));
    // An unfilled box writes an empty colour line and the flag "B"; 60 rows × 240 and 100 columns
    // × 144 both give 14400.
    lavoro.PrintBox(0.5f, 0, 100, 60);
    EXPECT_EQ(scritto(), Righe({u"#fill"_s, u"1"_s, u"#color"_s, u"0"_s, u"#line"_s, u"144"_s, u"480"_s,
                                u"504"_s, u"984"_s, u"12632256"_s, u"BF"_s,
                                u"#fill"_s, u"1"_s, u"#color"_s, u"0"_s, u"#line"_s, u"72"_s, u"0"_s,
                                u"14400"_s, u"14400"_s, QString(), u"B"_s}));
}

TEST_F(Lavoro, Values)
{
    lavoro.MargineSx = 2;
    lavoro.MargineSup = 1;
    lavoro.StampaValoriD(0, 10, 3, u"#,##0.00"_s);                              // zero: nothing
    lavoro.StampaValoriD(1234.5, 10, 3, u"#,##0.00"_s);                         // defaults
    lavoro.StampaValoriD(0, 10, 3, u"0"_s, 9, true, 0);                         // zero printed
    lavoro.StampaValoriD(7, 0.5f, 3, u"00"_s, 7, false, 1, false);              // absolute row, even if false
    // Worked: 1764 = (10 + 2 + 0.25) × 144 with left margin 2, and 960 = (3 + 1) × 240 with top
    // margin 1. The last call gives 720 = 3 × 240 without the top margin, and 396 = (0.5 + 2 +
    // 0.25) × 144. The defaults are Courier new, size 7, bold 1.
    EXPECT_EQ(scritto(),
              Righe({u"#fontname"_s, u"Courier new"_s, u"#fontsize"_s, u"7"_s, u"#fontbold"_s, u"1"_s,
                     u"#y"_s, u"960"_s, u"#x"_s, u"1764"_s, u"#txt_r"_s, u"1.234,50"_s,
                     u"#fontname"_s, u"Courier new"_s, u"#fontsize"_s, u"9"_s, u"#fontbold"_s, u"0"_s,
                     u"#y"_s, u"960"_s, u"#x"_s, u"1764"_s, u"#txt_r"_s, u"0"_s,
                     u"#fontname"_s, u"Courier new"_s, u"#fontsize"_s, u"7"_s, u"#fontbold"_s, u"1"_s,
                     u"#y"_s, u"720"_s, u"#x"_s, u"396"_s, u"#txt_r"_s, u"07"_s}));
}

TEST_F(Lavoro, Pictures)
{
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString p1 = lavoro.PrintImmagine(logo, 1, 1, 5, 2);
    const QString p2 = lavoro.PrintImmagine(logo, 1, 1, 5, 2);
    // Two saves of the same image still get different file names.
    EXPECT_NE(p1, p2);
    for (const QString& p : {p1, p2}) {
        EXPECT_EQ(QFileInfo(p).path(), Percorsi::CartellaTemporanea());
        // The name is "_$$_", then six digits not starting with 0, then ".tmp".
        EXPECT_TRUE(QFileInfo(p).fileName().contains(QRegularExpression(u"^_\\$\\$_[1-9]\\d{5}\\.tmp$"_s)))
            << p.toStdString();
        // The image is saved at its own pixel size, not scaled to the box.
        EXPECT_EQ(QImage(p).size(), logo.size());
    }
    // The returned path passed back is written as it is, and nothing is saved.
    const QString p3 = lavoro.PrintImmagine(QImage(), 2, 0.5f, 1.5f, 3, p1);
    EXPECT_EQ(p3, p1);
    // Worked: (1, 1, 5, 2) gives 144, 240, 720, 480, and (2, 0.5, 1.5, 3) gives 288, 120, 216,
    // 720.
    EXPECT_EQ(scritto(), Righe({u"#img"_s, p1, u"144"_s, u"240"_s, u"720"_s, u"480"_s,
                                u"#img"_s, p2, u"144"_s, u"240"_s, u"720"_s, u"480"_s,
                                u"#img"_s, p1, u"288"_s, u"120"_s, u"216"_s, u"720"_s}));
}

TEST_F(Lavoro, LineBreaksInTextsBecomeBlanksAndTextIsCp1252)
{
    // A CR LF pair, a lone LF and a lone CR each become a single blank, in the font name as well
    // as in the text.
    lavoro.PrintInSx(0, 0, u"a\r\nb\nc\rd"_s, u"Arial\n"_s, 8, 0);
    lavoro.PrintInSx(0, 0, u"€ è Ł"_s, u"Arial"_s, 8, 0);
    const QByteArray b = scritto();
    EXPECT_TRUE(b.contains("#fontname\r\nArial \r\n"));
    EXPECT_TRUE(b.contains("#txt_l\r\na b c d\r\n"));
    // Text is converted to CP1252: € becomes 0x80, è becomes 0xE8, and Ł, which has no code there,
    // becomes '?'.
    EXPECT_TRUE(b.contains("#txt_l\r\n\x80 \xe8 ?\r\n"));
}

TEST_F(Lavoro, ModelsAreCopiedLineByLine)
{
    ASSERT_TRUE(lavoro.InizializzaStampa(103));
    // The model of type 103 is written at the path the job chose. It mixes a lone CR with an
    // unterminated last line.
    scriviModello(lavoro.ModelloStampa, "#startpage\r#PRORLandscape\r\n#x\r\n10\r\nfine");
    const QString altro = percorso(u"altro.Lay"_s);
    scriviModello(altro, "#y\n\r\n");
    EXPECT_TRUE(lavoro.AccodaModello());
    lavoro.PrintInSx(0, 0, u"t"_s, u"Arial"_s, 8, 0);
    EXPECT_TRUE(lavoro.AccodaModello(altro));   // into the page that is open
    lavoro.FinePagina();
    const QByteArray b = scritto();
    // The lone CR and the unterminated last line each come out ended by CR LF; the rest is copied
    // byte for byte.
    EXPECT_TRUE(b.startsWith("#startpage\r\n#PRORLandscape\r\n#x\r\n10\r\nfine\r\n#fontname\r\n"));
    // The bytes "#y\n\r\n" of the second model come out unchanged, after the page's text and
    // before #endpage.
    EXPECT_TRUE(b.endsWith("#txt_l\r\nt\r\n#y\n\r\n#endpage\r\n"));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Lavoro, AMissingModelAbortsTheJob)
{
    ASSERT_TRUE(lavoro.InizializzaStampa(104));   // no model file in the program folder
    EXPECT_FALSE(lavoro.AccodaModello());
    EXPECT_TRUE(lavoro.fallito());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Modello di stampa non trovato o non leggibile:\n"_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"Presenze02.Lay"_s));
    // The rest of the job writes nothing and shows no preview.
    lavoro.PrintInSx(0, 0, u"t"_s, u"Arial"_s, 8, 0);
    lavoro.FinePagina();
    // A failed job gives no preview and shows no second message.
    EXPECT_FALSE(ApriAnteprima(lavoro).has_value());
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    // A type without a model has nothing to copy either.
    ASSERT_TRUE(lavoro.InizializzaStampa(-1));
    EXPECT_FALSE(lavoro.fallito());
    // Asking for the model of a type that has none returns false and adds one more message.
    EXPECT_FALSE(lavoro.AccodaModello());
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
}

TEST_F(Lavoro, AFailedWriteAbortsTheJobWithOneMessage)
{
    // The folder "manca" does not exist, so no page can be written.
    lavoro.FileStampa = percorso(u"manca/_$$_TEMP.TMP"_s);
    lavoro.IniziaPagina();
    lavoro.PrintInSx(0, 0, u"t"_s, u"Arial"_s, 8, 0);
    lavoro.FinePagina();
    EXPECT_TRUE(lavoro.fallito());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The message carries the code "002" followed by more text.
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"002"_s));
    EXPECT_GT(Fake::messaggi().ultimo().size(), 3);
    EXPECT_FALSE(ApriAnteprima(lavoro).has_value());
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The next job starts clean.
    ASSERT_TRUE(lavoro.InizializzaStampa(-1));
    // Starting a new job clears the failure.
    EXPECT_FALSE(lavoro.fallito());
}

// A print file that cannot be made, written or read is named, with why in the program's words, in the frame of its
// box ("001", "002", the common box), never in the system's English.
TEST_F(Lavoro, AFailedPrintFileIsNamedWithWhyInItalian)
{
    const QString cartellaAlPosto = u"al suo posto c'è una cartella"_s;
    struct Caso {
        const char* nome;
        std::function<void(LavoroStampa&)> fa;   // what fails, the print file's path in FileStampa
        QString inizio;
        QString causa;
    };
    // The path every job starts its print file at, used by the first case and cleaned up after
    // each case.
    const QString temporaneo = QDir(Percorsi::CartellaTemporanea()).filePath(u"_$$_TEMP.TMP"_s);
    const std::vector<Caso> casi{
        {"a folder where the job starts its file",
         [&](LavoroStampa& l) {
             QFile::remove(temporaneo);
             // Once the file is removed, a folder with its name keeps InizializzaStampa from
             // creating it.
             ASSERT_TRUE(QDir().mkpath(temporaneo));
             EXPECT_FALSE(l.InizializzaStampa(-1));
         },
         u"001"_s, cartellaAlPosto},
        {"a missing folder where the page is written",
         [&](LavoroStampa& l) {
             l.FileStampa = percorso(u"manca/_$$_TEMP.TMP"_s);
             l.IniziaPagina();
             l.FinePagina();
         },
         u"002"_s, u"la cartella non esiste"_s},
        {"a folder where the preview reads the pages",
         [&](LavoroStampa& l) {
             l.FileStampa = percorso(u"pagine"_s);
             ASSERT_TRUE(QDir().mkpath(l.FileStampa));
             EXPECT_FALSE(ApriAnteprima(l).has_value());
         },
         u"Errore: 0 - "_s, cartellaAlPosto},
        {"a page file taken away before the preview reads it",
         [&](LavoroStampa& l) {
             l.FileStampa = percorso(u"_$$_TEMP.TMP"_s);
             l.IniziaPagina();
             l.FinePagina();
             // The hook runs at the named check point inside the preview. Removing the file there
             // makes the preview's read fail after its earlier checks have passed.
             PuntiControllo::Installa([&l](const QString& punto) {
                 if (punto == u"Anteprima:lettura"_s)
                     QFile::remove(l.FileStampa);
             });
             EXPECT_FALSE(ApriAnteprima(l).has_value());
             // Clears the hook so later cases and tests run without it.
             PuntiControllo::Installa({});
         },
         u"Errore: 0 - "_s, u"il file non esiste"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        // Each case gets a fresh job and a cleared message list, so exactly one message per case
        // can be asserted.
        LavoroStampa l;
        c.fa(l);
        // Removes the folder the first case made, so later cases and tests can create the
        // temporary file.
        QDir(temporaneo).removeRecursively();
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        const QString testo = Fake::messaggi().ultimo();
        EXPECT_TRUE(testo.startsWith(c.inizio)) << testo.toStdString();
        // The path appears with native separators.
        EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(l.FileStampa))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(c.causa)) << testo.toStdString();
        for (const QString& inglese : {u"Is a directory"_s, u"No such file"_s, u"Permission denied"_s,
                                       u"Unknown error"_s})
            EXPECT_FALSE(testo.contains(inglese, Qt::CaseInsensitive)) << testo.toStdString();
        // A folder is named only where one is missing or stands in the file's place.
        if (!c.causa.contains(u"cartella"_s)) {
            EXPECT_FALSE(testo.contains(u"cartella"_s)) << testo.toStdString();
        }
    }
}

TEST_F(Lavoro, PageListOfAJob)
{
    // Page 2's text is "#endpage" and the others' is "#startpage"; the preview must still find
    // exactly three pages.
    for (int i = 0; i < 3; ++i) {
        lavoro.IniziaPagina();
        lavoro.PrintInSx(1, 1, i == 1 ? u"#endpage"_s : u"#startpage"_s, u"Arial"_s, 8, 0);
        lavoro.FinePagina();
    }
    const std::optional<DocumentoStampa> d = ApriAnteprima(lavoro);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->etichette(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Lavoro, NoPagesNoPreview)
{
    // Text written without IniziaPagina has no #startpage around it, so the preview finds no
    // pages.
    lavoro.PrintInSx(1, 1, u"fuori pagina"_s, u"Arial"_s, 8, 0);
    EXPECT_FALSE(ApriAnteprima(lavoro).has_value());
    QFile::remove(lavoro.FileStampa);
    EXPECT_FALSE(ApriAnteprima(lavoro).has_value());
    // The second call also recreates the removed file, empty.
    EXPECT_TRUE(QFile::exists(lavoro.FileStampa));   // a missing page file is created empty
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    for (const auto& m : Fake::messaggi().mostrati) {
        EXPECT_EQ(m.testo, u"Non ci sono pagine da stampare!"_s);
        EXPECT_EQ(m.titolo, u"Anteprima non disponibile"_s);
        EXPECT_EQ(m.icona, Servizi::Icona::Informazione);
    }
}

TEST_F(Lavoro, TheCurrentJobServesTheReports)
{
    // The free functions work on the job LavoroCorrente() returns; type 0 gives it the left margin
    // 1.5 seen in the first test.
    ASSERT_TRUE(InizializzaStampa(0));
    EXPECT_FLOAT_EQ(LavoroCorrente().MargineSx, 1.5f);
    IniziaPagina();
    PrintBox(0, 0, 1, 1);
    FinePagina();
    const std::optional<DocumentoStampa> d = ApriAnteprima();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->numeroPagine(), 1);
    // A new job empties the shared print file again.
    ASSERT_TRUE(InizializzaStampa(-1));
    EXPECT_EQ(QFileInfo(LavoroCorrente().FileStampa).size(), 0);
}
