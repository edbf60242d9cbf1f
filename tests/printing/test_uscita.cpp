#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/UscitaStampa.h"

#include "support/AmbienteTest.h"
#include "support/Poppler.h"

#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QPrinter>

#include <limits>

using namespace Qt::StringLiterals;

class Uscita : public AmbienteTest {
protected:
    // Two pages written by the writers: a portrait one and a landscape one from a model.
    DocumentoStampa dueePagine()
    {
        EXPECT_TRUE(lavoro.InizializzaStampa(-1));
        lavoro.IniziaPagina();
        lavoro.PrintInSx(2, 2, u"PRIMA PAGINA"_s, u"Arial"_s, 14, 1);
        lavoro.PrintInDx(80, 4, u"1.234,50"_s, u"Courier new"_s, 10, 0);
        lavoro.PrintBox(1, 1, 81, 10);
        lavoro.FinePagina();
        const QString modello = percorso(u"orizzontale.Lay"_s);
        QFile f(modello);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#startpage\r\n#PRORLandscape\r\n");
        f.close();
        EXPECT_TRUE(lavoro.AccodaModello(modello));
        lavoro.PrintInSx(2, 2, u"SECONDA PAGINA è qui"_s, u"Times New Roman"_s, 12, 0, Vb::RGB(200, 0, 0));
        lavoro.PrintBoxPieno(2, 5, 20, 6, Vb::RGB(0, 0, 0));
        lavoro.FinePagina();
        std::optional<DocumentoStampa> d = ApriAnteprima(lavoro);
        EXPECT_TRUE(d.has_value());
        return d ? *d : DocumentoStampa();
    }

    LavoroStampa lavoro;
};

TEST_F(Uscita, TwoPagesToPdf)
{
    const DocumentoStampa d = dueePagine();
    ASSERT_EQ(d.numeroPagine(), 2);
    const QString pdf = percorso(u"stampa.pdf"_s);
    ASSERT_TRUE(EsportaPdf(d, 1, 2, pdf).riuscito());
    EXPECT_EQ(Pdf::Pagine(pdf), 2);
    EXPECT_EQ(Pdf::Dimensioni(pdf, 2), (QStringList{u"595x842"_s, u"842x595"_s}));
    const QString uno = Pdf::TestoPagina(pdf, 1);
    EXPECT_TRUE(uno.contains(u"PRIMA PAGINA"_s)) << uno.toStdString();
    EXPECT_TRUE(uno.contains(u"1.234,50"_s));
    EXPECT_FALSE(uno.contains(u"SECONDA"_s));
    const QString due = Pdf::TestoPagina(pdf, 2);
    EXPECT_TRUE(due.contains(u"SECONDA PAGINA è qui"_s)) << due.toStdString();

    // A range of one page, and ranges outside the list.
    const QString seconda = percorso(u"seconda.pdf"_s);
    ASSERT_TRUE(EsportaPdf(d, 2, 2, seconda).riuscito());
    EXPECT_EQ(Pdf::Pagine(seconda), 1);
    EXPECT_TRUE(Pdf::TestoPagina(seconda, 1).contains(u"SECONDA PAGINA"_s));
    EXPECT_FALSE(EsportaPdf(d, 2, 3, percorso(u"x.pdf"_s)).riuscito());
    EXPECT_FALSE(EsportaPdf(d, 0, 1, percorso(u"x.pdf"_s)).riuscito());
    EXPECT_FALSE(EsportaPdf(d, 1, 2, percorso(u"manca/x.pdf"_s)).riuscito());
}

TEST_F(Uscita, TextIsPlacedInTwips)
{
    // A text at one inch from the left and top of an A4 page: 72 points in the PDF.
    const DocumentoStampa d(
        "#startpage\r\n#fontname\r\nCourier new\r\n#fontsize\r\n10\r\n#x\r\n1440\r\n#y\r\n1440\r\n#txt_l\r\nQUI\r\n"
        "#endpage\r\n");
    const QString pdf = percorso(u"posizione.pdf"_s);
    ASSERT_TRUE(EsportaPdf(d, 1, 1, pdf).riuscito());
    const QString bbox = Poppler(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    const QRegularExpressionMatch m =
        QRegularExpression(u"xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">QUI"_s)
            .match(bbox);
    ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 72.0, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 72.0, 2.0);
    // Three characters of a 10 point mono font: 18 points.
    EXPECT_NEAR(m.captured(3).toDouble() - m.captured(1).toDouble(), 18.0, 1.0);
}

TEST_F(Uscita, PageImageForThePreview)
{
    const DocumentoStampa d = dueePagine();
    const QImage verticale = ImmaginePagina(d, 0, 100);
    EXPECT_EQ(verticale.size(), QSize(794, 1123));
    const QImage orizzontale = ImmaginePagina(d, 1, 50);
    EXPECT_EQ(orizzontale.size(), QSize(561, 397));
    // The filled black box of page 2 (columns 2..20, rows 5..6) at 50%: twips / 30.
    EXPECT_EQ(orizzontale.pixelColor(qRound(1500 / 30.0), qRound(1320 / 30.0)), QColor(Qt::black));
    EXPECT_NE(orizzontale.pixelColor(qRound(1500 / 30.0), qRound(2000 / 30.0)), QColor(Qt::black));
    // The bold title of page 1 leaves dark pixels in its row.
    int scuri = 0;
    for (int x = 19; x < 200; ++x)
        for (int y = 32; y < 48; ++y)
            scuri += verticale.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(scuri, 50);
    EXPECT_TRUE(ImmaginePagina(d, 2).isNull());
}

TEST_F(Uscita, FillStylesAndColoursOnThePage)
{
    // An outline box from 157.5 to 1657.5 twips (the middle of pixels 10 and 110 at 100%) in the window-text
    // system colour, filled in red (255) with each style; the inside is examined from pixel 20 to 100.
    const auto rosso = [](const QImage& i, int x, int y) { return i.pixelColor(x, y) == QColor(255, 0, 0); };
    const struct {
        int stile;
        bool riga, colonna, sale, scende;   // a full row, a full column, a "/" run, a "\" run of red
    } casi[] = {
        {0, true, true, true, true},    {1, false, false, false, false}, {2, true, false, false, false},
        {3, false, true, false, false}, {4, false, false, true, false},  {5, false, false, false, true},
        {6, true, true, false, false},  {7, false, false, true, true},
    };
    for (const auto& c : casi) {
        const DocumentoStampa d("#startpage\r\n#forecolor\r\n-2147483640\r\n#fill\r\n" + QByteArray::number(c.stile) +
                                "\r\n#color\r\n255\r\n#line\r\n157,5\r\n157,5\r\n1657,5\r\n1657,5\r\n\r\nB\r\n#endpage\r\n");
        const QImage i = ImmaginePagina(d, 0, 100);
        bool riga = false, colonna = false, sale = false, scende = false;
        for (int a = 20; a <= 100; ++a) {
            bool r = true, k = true;
            for (int b = 20; b <= 100; ++b) {
                r = r && rosso(i, b, a);
                k = k && rosso(i, a, b);
            }
            riga = riga || r;
            colonna = colonna || k;
            for (int b = 28; b <= 92 && a <= 92; ++b) {
                bool su = true, giu = true;
                for (int n = 0; n < 8; ++n) {
                    su = su && rosso(i, a + n, b - n);
                    giu = giu && rosso(i, a + n, b + n);
                }
                sale = sale || su;
                scende = scende || giu;
            }
        }
        EXPECT_EQ(riga, c.riga) << c.stile;
        EXPECT_EQ(colonna, c.colonna) << c.stile;
        EXPECT_EQ(sale, c.sale) << c.stile;
        EXPECT_EQ(scende, c.scende) << c.stile;
        EXPECT_EQ(i.pixelColor(10, 60), QColor(Qt::black)) << c.stile;   // the border
        EXPECT_EQ(i.pixelColor(5, 60), ColoreSfondoPagina()) << c.stile;
    }
    // A filled box: red + 256 x green + 65536 x blue, the border in the same colour.
    const DocumentoStampa pieno(
        "#startpage\r\n#line\r\n157.5\r\n157.5\r\n1657.5\r\n1657.5\r\n" + QByteArray::number(0x336699) + "\r\nBF\r\n#endpage\r\n");
    const QImage i = ImmaginePagina(pieno, 0, 100);
    EXPECT_EQ(i.pixelColor(10, 60), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(i.pixelColor(60, 60), QColor(0x99, 0x66, 0x33));
}

TEST_F(Uscita, SystemColoursPrintAsOnPaperWhateverTheDesktopTheme)
{
    const QPalette prima = QGuiApplication::palette();
    QPalette scura = prima;
    scura.setColor(QPalette::Text, Qt::white);
    scura.setColor(QPalette::WindowText, Qt::white);
    scura.setColor(QPalette::Base, Qt::black);
    QGuiApplication::setPalette(scura);
    const DocumentoStampa d(
        "#startpage\r\n#forecolor\r\n-2147483640\r\n#line\r\n157,5\r\n157,5\r\n1657,5\r\n1657,5\r\n\r\nB\r\n#endpage\r\n");
    const QImage i = ImmaginePagina(d, 0, 100);
    QGuiApplication::setPalette(prima);
    EXPECT_EQ(i.pixelColor(10, 60), QColor(Qt::black));
    EXPECT_EQ(i.pixelColor(5, 60), QColor(Qt::white));
}

TEST_F(Uscita, LinesOnTheGridAreSharpInTheirColour)
{
    // Rows fall on pixel edges of the preview (240 twips = 16 pixels at 100%): a line or a box edge there is
    // one pixel in the fore colour, not two half-tone ones.
    const DocumentoStampa d("#startpage\r\n#forecolor\r\n255\r\n"
                            "#line\r\n0\r\n240\r\n1440\r\n240\r\n\r\n\r\n"
                            "#line\r\n0\r\n480\r\n1440\r\n960\r\n\r\nB\r\n"
                            "#line\r\n0\r\n1200\r\n1440\r\n1440\r\n65280\r\nBF\r\n#endpage\r\n");
    const QColor rosso(255, 0, 0), verde(0, 255, 0);
    for (const int zoom : {100, 200}) {
        const QImage i = ImmaginePagina(d, 0, zoom);
        // The pixels of column 40 around a row edge: the colours met, from two pixels above to two below.
        const auto intorno = [&](int riga) {
            QList<QColor> colori;
            const int y = riga * 16 * zoom / 100;
            for (int k = y - 2; k <= y + 2; ++k)
                colori.append(i.pixelColor(40, k));
            return colori;
        };
        for (const int riga : {1, 2, 4}) {
            const QList<QColor> c = intorno(riga);
            EXPECT_EQ(c.count(rosso), 1) << zoom << " " << riga;
            EXPECT_EQ(c.count(ColoreSfondoPagina()), 4) << zoom << " " << riga;
        }
        const QList<QColor> c = intorno(5);   // the top of the filled box
        EXPECT_EQ(c.count(verde) + c.count(ColoreSfondoPagina()), 5) << zoom;
    }
}

TEST_F(Uscita, PrintingARangeOnAPrinter)
{
    const DocumentoStampa d = dueePagine();
    QPrinter stampante(QPrinter::HighResolution);
    stampante.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = percorso(u"stampante.pdf"_s);
    stampante.setOutputFileName(pdf);
    StampaAnnullata = false;
    int avanzamenti = 0;
    ASSERT_TRUE(TempStampa(d, stampante, 1, 2, 1, -4, true, [&] { ++avanzamenti; }).riuscito());
    EXPECT_EQ(avanzamenti, 2);
    EXPECT_EQ(stampante.copyCount(), 1);
    EXPECT_EQ(Pdf::Pagine(pdf), 2);
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 2).contains(u"SECONDA PAGINA"_s));

    // Three copies into a file: one after another in that file, none overwriting the one before.
    avanzamenti = 0;
    ASSERT_TRUE(TempStampa(d, stampante, 2, 2, 3, -1, true, [&] { ++avanzamenti; }).riuscito());
    EXPECT_EQ(avanzamenti, 3);
    EXPECT_EQ(stampante.copyCount(), 1);
    EXPECT_EQ(Pdf::Pagine(pdf), 3);
    EXPECT_EQ(Pdf::Dimensioni(pdf, 3), (QStringList{u"842x595"_s, u"842x595"_s, u"842x595"_s}));

    // A cancel during the first page: that page is printed, the rest is not.
    avanzamenti = 0;
    ASSERT_TRUE(TempStampa(d, stampante, 1, 2, 3, std::nullopt, true, [&] {
                    ++avanzamenti;
                    StampaAnnullata = true;
                }).riuscito());
    EXPECT_EQ(avanzamenti, 1);
    EXPECT_EQ(Pdf::Pagine(pdf), 1);
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 1).contains(u"PRIMA PAGINA"_s));
    StampaAnnullata = false;
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A printer that cannot start stops the print; the error is the caller's to show once its progress is gone.
    stampante.setOutputFileName(percorso(u"manca/stampante.pdf"_s));
    const Esito manca = TempStampa(d, stampante, 1, 2, 1, std::nullopt, true);
    EXPECT_FALSE(manca.riuscito());
    EXPECT_EQ(manca.descrizione(), u"Impossibile scrivere il file %1."_s.arg(percorso(u"manca/stampante.pdf"_s)));
    EXPECT_FALSE(QFile::exists(percorso(u"manca/stampante.pdf"_s)));

    // No printer at all: Qt's stand-in is a PDF writer without a file.
    stampante.setOutputFileName(QString());
    const Esito nessuna = TempStampa(d, stampante, 1, 2, 1, std::nullopt, true);
    EXPECT_FALSE(nessuna.riuscito());
    EXPECT_EQ(nessuna.descrizione(), u"Nessuna stampante disponibile."_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST(Caratteri, SystemFacesPrintInTheLiberationFontsAndMeasureInTwips)
{
    const struct {
        const char16_t* nome;
        const char16_t* famiglia;
    } casi[] = {
        {u"Arial", u"Liberation Sans"}, {u"arial", u"Liberation Sans"}, {u"Courier new", u"Liberation Mono"},
        {u"Courier New", u"Liberation Mono"}, {u"Times New Roman", u"Liberation Serif"},
    };
    for (const auto& c : casi) {
        const FontStampa f{QString::fromUtf16(c.nome), 10, false};
        EXPECT_EQ(CaratteriStampa::Famiglia(f.nome), QString::fromUtf16(c.famiglia));
        EXPECT_EQ(QFontInfo(CaratteriStampa::Font(f)).family(), QString::fromUtf16(c.famiglia));
    }
    // A 10 point mono font advances 6 points (120 twips) a character, bold or not.
    EXPECT_NEAR(CaratteriStampa::Larghezza(FontStampa{u"Courier new"_s, 10, false}, u"ABC"_s), 360.0, 0.5);
    EXPECT_NEAR(CaratteriStampa::Larghezza(FontStampa{u"Courier new"_s, 10, true}, u"ABC"_s), 360.0, 0.5);
    // Arial's metrics: "Arial" 10 point "AB" is 2 × 6.67 points.
    EXPECT_NEAR(CaratteriStampa::Larghezza(FontStampa{u"Arial"_s, 10, false}, u"AB"_s), 266.8, 1.0);
    EXPECT_GT(CaratteriStampa::Misura(FontStampa{u"Arial"_s, 9.75f, false}, u"x"_s).height(), 195.0);
}

// Sizes the page file can name but no page can show: the letter is as tall as a page at most and a twip at
// least, converted only once within those bounds (a size of 1e30 points once gave a negative pixel size,
// and Qt warned at every letter).
TEST(Caratteri, SizesAreKeptWithinWhatAPageCanShow)
{
    const struct {
        float punti;
        int twip;
    } casi[] = {
        {10.0f, 200}, {0.04f, 1}, {0.0f, 1}, {-5.0f, 1}, {842.0f, 16840}, {1e8f, 16840}, {1e30f, 16840},
        {std::numeric_limits<float>::max(), 16840}, {std::numeric_limits<float>::infinity(), 16840},
        {-std::numeric_limits<float>::infinity(), 1}, {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CaratteriStampa::Font(FontStampa{u"Arial"_s, c.punti, false}).pixelSize(), c.twip) << c.punti;
}

TEST_F(Uscita, AHugeFontSizeDrawsAPageWithoutWarnings)
{
    static QStringList avvisi;
    avvisi.clear();
    const QtMessageHandler prima = qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& m) {
        if (tipo != QtDebugMsg)
            avvisi.append(m);
    });
    const DocumentoStampa d(QByteArray("#startpage\r\n#fontsize\r\n1e39\r\n#txt_l\r\nAB\r\n"
                                       "#fontsize\r\n1e30\r\n#txt_l\r\nCD\r\n#endpage\r\n"));
    const QImage pagina = ImmaginePagina(d, 0, 10);
    qInstallMessageHandler(prima);
    EXPECT_FALSE(pagina.isNull());
    EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join(u'\n').toStdString();
}
