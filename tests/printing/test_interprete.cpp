/*
 * Tests the print interpreter in two parts. DocumentoStampa takes a Latin-1 byte stream of
 * CRLF-ended lines, in which '#' keywords are followed by their argument lines, and splits it into
 * pages with their numbers, labels and orientations. DisegnaPagine replays a range of those pages
 * onto a SuperficieStampa. Registro is a recording surface that turns each drawing call into one
 * text line and measures text at a fixed size, so the expected output can be written out as string
 * lists. The tests cover positions and alignment, fonts, lines and boxes, state across pages,
 * keyword-aware page splitting, 32-bit page numbers, orientation, pictures and a surface stopping
 * the drawing.
 */
#include "printing/DocumentoStampa.h"
#include "printing/InterpreteStampa.h"

#include "support/AmbienteTest.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

// Writes down what the interpreter draws; texts measure 100 twips a character and 200 high.
class Registro : public SuperficieStampa {
public:
    bool iniziaPagina(int voce, const VocePagina& pagina, bool primo) override
    {
        // The entry gives the page index, its number and its orientation, and marks with "prima"
        // the first page of the drawn range.
        voci.append(u"pagina %1 n%2 o%3%4"_s.arg(voce).arg(pagina.numero).arg(pagina.orientamento)
                        .arg(primo ? u" prima"_s : QString()));
        // Returning false refuses the page. With fermaDopo 2, the first page and its text make two
        // entries, so the second page's entry is the third and is refused.
        return fermaDopo < 0 || voci.size() <= fermaDopo;
    }
    // Text is 100 wide per character and 200 high, so "xyz" measures 300 × 200.
    QSizeF misura(const FontStampa&, const QString& testo) override { return {100.0 * testo.size(), 200.0}; }
    void testo(const QPointF& p, const QString& testo, const FontStampa& f, Vb::Colore c, double angolo) override
    {
        voci.append(u"testo %1,%2 [%3] %4 %5%6 c%7 a%8"_s.arg(p.x()).arg(p.y()).arg(testo, f.nome)
                        .arg(f.dimensione).arg(f.grassetto ? u" g"_s : QString()).arg(static_cast<qint32>(c))
                        .arg(angolo));
    }
    void linea(const QPointF& a, const QPointF& b, Vb::Colore c) override
    {
        voci.append(u"linea %1,%2 %3,%4 c%5"_s.arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).arg(static_cast<qint32>(c)));
    }
    void riquadroPieno(const QRectF& r, Vb::Colore c) override
    {
        voci.append(u"pieno %1 c%2"_s.arg(rettangolo(r)).arg(static_cast<qint32>(c)));
    }
    void riquadro(const QRectF& r, Vb::Colore bordo, int stile, Vb::Colore riempimento) override
    {
        voci.append(u"riquadro %1 c%2 s%3 r%4"_s.arg(rettangolo(r)).arg(static_cast<qint32>(bordo)).arg(stile)
                        .arg(static_cast<qint32>(riempimento)));
    }
    void immagine(const QRectF& r, const QString& percorso, const QImage& i) override
    {
        voci.append(u"immagine %1 %2 %3x%4"_s.arg(rettangolo(r), QFileInfo(percorso).fileName()).arg(i.width())
                        .arg(i.height()));
    }

    static QString rettangolo(const QRectF& r)
    {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    QStringList voci;
    int fermaDopo = -1;
};

DocumentoStampa Documento(const QStringList& righe, short orientamento = 1)
{
    // Each line is written in Latin-1 and ended with CRLF, and the orientation is the job's
    // starting orientation.
    QByteArray b;
    for (const QString& r : righe)
        b += r.toLatin1() + "\r\n";
    return DocumentoStampa(b, orientamento);
}

QStringList Disegna(const DocumentoStampa& d, int prima, int ultima)
{
    Registro r;
    DisegnaPagine(d, prima, ultima, r);
    return r.voci;
}

} // namespace

class Interprete : public AmbienteTest {};

TEST_F(Interprete, PositionsAndTexts)
{
    // A decimal comma is accepted, giving y = 2000.5. After each text, y drops by the text height
    // of 200. Right alignment ends the text at x: 3000 − 300 = 2700.
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#x"_s, u"1000"_s, u"#y"_s, u"2000,5"_s,
                                         u"#txt_l"_s, u"ab"_s,           // at the position, then a line lower
                                         u"#txt_c"_s, u"c"_s,            // at x 0
                                         u"#x"_s, u"3000"_s, u"#txt_r"_s, u"xyz"_s,   // ends at x
                                         u"#endpage"_s});
    EXPECT_EQ(Disegna(d, 0, 0),
              (QStringList{u"pagina 0 n1 o1 prima"_s,
                           u"testo 1000,2000.5 [ab] Arial 9.75 c-2147483640 a0"_s,
                           u"testo 0,2200.5 [c] Arial 9.75 c-2147483640 a0"_s,
                           u"testo 2700,2400.5 [xyz] Arial 9.75 c-2147483640 a0"_s}));
}

TEST_F(Interprete, FontsColoursAndBold)
{
    // Bold is set by -1, by 1 and by an empty value, and only 0 clears it. The size "12,5" becomes
    // 12.5.
    const DocumentoStampa d =
        Documento({u"#startpage"_s, u"#fontname"_s, u"Courier new"_s, u"#fontsize"_s, u"12,5"_s,
                   u"#fontbold"_s, u"-1"_s, u"#forecolor"_s, u"255"_s, u"#txt_l"_s, u"a"_s,
                   u"#fontbold"_s, u"0"_s, u"#txt_l"_s, u"b"_s, u"#fontbold"_s, u"1"_s, u"#txt_l"_s, u"c"_s,
                   u"#fontbold"_s, QString(), u"#txt_l"_s, u"d"_s, u"#endpage"_s});
    const QStringList v = Disegna(d, 0, 0);
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(v[1], u"testo 0,0 [a] Courier new 12.5 g c255 a0"_s);
    EXPECT_EQ(v[2], u"testo 0,200 [b] Courier new 12.5 c255 a0"_s);
    EXPECT_TRUE(v[3].contains(u"12.5 g c255"_s));
    EXPECT_TRUE(v[4].contains(u"12.5 g c255"_s));
}

TEST_F(Interprete, LinesAndBoxes)
{
    // Each #line takes x1, y1, x2, y2, a colour and a flag. With the colour given, "B" and "BF"
    // both come out as solid boxes in that colour. With no colour, "x" draws a box with the
    // forecolor border, the #fill style and the #color fill, and an empty flag draws a plain line
    // in the forecolor.
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#forecolor"_s, u"128"_s, u"#fill"_s, u"6"_s,
                                         u"#color"_s, u"65280"_s,
                                         u"#line"_s, u"10"_s, u"20"_s, u"110"_s, u"220"_s, u"255"_s, u"B"_s,
                                         u"#line"_s, u"110"_s, u"220"_s, u"10"_s, u"20"_s, QString(), u"x"_s,
                                         u"#line"_s, u"10"_s, u"20"_s, u"110"_s, u"20"_s, QString(), QString(),
                                         u"#line"_s, u"0"_s, u"0"_s, u"5"_s, u"5"_s, u"-2147483640"_s, u"BF"_s,
                                         u"#endpage"_s});
    // The box whose corners are given in reverse order is still recorded from 10,20 with size
    // 100x200.
    EXPECT_EQ(Disegna(d, 0, 0), (QStringList{u"pagina 0 n1 o1 prima"_s, u"pieno 10,20 100x200 c255"_s,
                                             u"riquadro 10,20 100x200 c128 s6 r65280"_s,
                                             u"linea 10,20 110,20 c128"_s, u"pieno 0,0 5x5 c-2147483640"_s}));
}

TEST_F(Interprete, StateGoesOnAcrossPagesAndOtherPagesAreSkipped)
{
    const DocumentoStampa d = Documento({
        u"#startpage"_s, u"#fontname"_s, u"Times New Roman"_s, u"#forecolor"_s, u"255"_s, u"#x"_s, u"500"_s,
        u"#txt_l"_s, u"uno"_s, u"#line"_s, u"0"_s, u"0"_s, u"1"_s, u"1"_s, QString(), QString(), u"#endpage"_s,
        u"#startpage"_s, u"#txt_l"_s, u"due"_s, u"#fontsize"_s, u"20"_s, u"#endpage"_s,
        u"#startpage"_s, u"#txt_v"_s, u"tre"_s, u"#endpage"_s,
    });
    ASSERT_EQ(d.numeroPagine(), 3);
    // Page 2 alone: nothing of pages 1 and 3, the font and colour set on page 1, the position from the top left.
    const QStringList sola = Disegna(d, 1, 1);
    // The position resets at each page, so page 1's x of 500 is not carried over, while the font
    // and colour are.
    EXPECT_EQ(sola, (QStringList{u"pagina 1 n2 o1 prima"_s, u"testo 0,0 [due] Times New Roman 9.75 c255 a0"_s}));
    // The same page inside a range looks the same.
    const QStringList tutte = Disegna(d, 0, 2);
    // #fontsize 20 is set after page 2's text, so it first shows on page 3. #txt_v draws at angle
    // 90 there.
    EXPECT_EQ(tutte, (QStringList{u"pagina 0 n1 o1 prima"_s, u"testo 500,0 [uno] Times New Roman 9.75 c255 a0"_s,
                                  u"linea 0,0 1,1 c255"_s, u"pagina 1 n2 o1"_s,
                                  u"testo 0,0 [due] Times New Roman 9.75 c255 a0"_s, u"pagina 2 n3 o1"_s,
                                  u"testo 0,0 [tre] Times New Roman 20 c255 a90"_s}));
    // Page 3 drawn alone gives the same entries as inside the full range, apart from its "prima"
    // page line.
    EXPECT_EQ(Disegna(d, 2, 2).mid(1), tutte.mid(6));
    // Out of the list: nothing.
    EXPECT_TRUE(Disegna(d, 3, 5).isEmpty());
    // A range past the last page, or one whose first page comes after its last, draws nothing.
    EXPECT_TRUE(Disegna(d, 2, 1).isEmpty());
}

TEST_F(Interprete, RotatedTextUsesTheCurrentFontAngleAndPosition)
{
    // The angle "270,7" is recorded as 270. The rotated text does not move the position, so the
    // following #txt_l is drawn at the same point at angle 0, with bold still on.
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#fontEsc"_s, u"270,7"_s, u"#fontbold"_s, u"1"_s,
                                         u"#x"_s, u"1000"_s, u"#y"_s, u"2000"_s, u"#txt_v"_s, u"su"_s,
                                         u"#txt_l"_s, u"dopo"_s, u"#endpage"_s});
    EXPECT_EQ(Disegna(d, 0, 0), (QStringList{u"pagina 0 n1 o1 prima"_s,
                                             u"testo 1000,2000 [su] Arial 9.75 g c-2147483640 a270"_s,
                                             u"testo 1000,2000 [dopo] Arial 9.75 g c-2147483640 a0"_s}));
}

TEST_F(Interprete, PageListIsKeywordAware)
{
    // Lines before the first #startpage are ignored. An argument line spelled like a keyword is
    // taken as text, so page 1 ends only at the third line from its #startpage. The last
    // #startpage has no #endpage and is not counted, which leaves two labels.
    const DocumentoStampa d = Documento({u"prima di tutto"_s, u"#startpage"_s, u"#txt_l"_s, u"#endpage"_s,
                                         u"#txt_l"_s, u"#startpage"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#fontEsc"_s, u"90"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#x"_s, u"1"_s});   // the last page has no end
    EXPECT_EQ(d.etichette(), (QStringList{u"1"_s, u"2"_s}));
    const QStringList v = Disegna(d, 0, 0);
    EXPECT_EQ(v, (QStringList{u"pagina 0 n1 o1 prima"_s, u"testo 0,0 [#endpage] Arial 9.75 c-2147483640 a0"_s,
                              u"testo 0,200 [#startpage] Arial 9.75 c-2147483640 a0"_s}));
}

// A long print numbers its pages on 32 bits: the 32,768th page is not labelled "-32768".
TEST_F(Interprete, PageNumbersDoNotWrapAfter32767)
{
    // 40000 is more than a 16-bit signed counter can hold.
    constexpr int pagine = 40000;
    QByteArray b;
    for (int i = 0; i < pagine; ++i)
        b += "#startpage\r\n#endpage\r\n";
    const DocumentoStampa d(b);
    const QStringList etichette = d.etichette();
    ASSERT_EQ(etichette.size(), pagine);
    // Index 32767 carries the label 32768, and the last page's label is 40000.
    EXPECT_EQ(etichette.at(32767), u"32768"_s);
    EXPECT_EQ(etichette.last(), u"40000"_s);
    EXPECT_EQ(Disegna(d, pagine - 1, pagine - 1), QStringList{u"pagina 39999 n40000 o1 prima"_s});
}

TEST_F(Interprete, OrientationOfEachPage)
{
    // #PRORLandscape also carries on to the following page, until #PRORPortrait restores 1. The
    // first page takes the orientation given to the document.
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#PRORLandscape"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#PRORPortrait"_s, u"#endpage"_s}, 1);
    QList<short> o;
    for (const VocePagina& p : d.pagine())
        o.append(p.orientamento);
    EXPECT_EQ(o, (QList<short>{1, 2, 2, 1}));
    // A job that set landscape itself.
    const DocumentoStampa orizzontale = Documento({u"#startpage"_s, u"#endpage"_s}, 2);
    EXPECT_EQ(orizzontale.pagine().at(0).orientamento, 2);
    // Landscape simply swaps the width and height of the portrait size.
    EXPECT_EQ(DimensionePagina(2), QSizeF(16839.9, 11907));
    EXPECT_EQ(DimensionePagina(1), QSizeF(11907, 16839.9));
}

TEST_F(Interprete, PicturesAndMissingPictures)
{
    const QString logo = percorso(u"logo.png"_s);
    QImage immagine(8, 4, QImage::Format_RGB32);
    immagine.fill(Qt::blue);
    ASSERT_TRUE(immagine.save(logo));
    const QString manca = percorso(u"manca.png"_s);
    // Each #img takes a path followed by x, y, width and height, and decimal commas are accepted
    // here as well.
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#img"_s, logo, u"10"_s, u"20"_s, u"300"_s, u"400,5"_s,
                                         u"#img"_s, manca, u"0"_s, u"0"_s, u"1"_s, u"1"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#img"_s, manca, u"0"_s, u"0"_s, u"1"_s, u"1"_s,
                                         u"#endpage"_s});
    // The missing picture draws nothing, not the picture before it.
    EXPECT_EQ(Disegna(d, 0, 0), (QStringList{u"pagina 0 n1 o1 prima"_s, u"immagine 10,20 300x400.5 logo.png 8x4"_s}));
    EXPECT_EQ(Disegna(d, 1, 1), QStringList{u"pagina 1 n2 o1 prima"_s});
    // Drawing both pages together gives the two page entries plus the one picture that exists.
    EXPECT_EQ(Disegna(d, 0, 1).size(), 3);
    // It is reported once for the document.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The warning names the missing file and carries the warning icon.
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Avviso);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"manca.png"_s));
}

TEST_F(Interprete, ASurfaceCanStopTheDrawing)
{
    const DocumentoStampa d = Documento({u"#startpage"_s, u"#txt_l"_s, u"a"_s, u"#endpage"_s,
                                         u"#startpage"_s, u"#txt_l"_s, u"b"_s, u"#endpage"_s});
    Registro r;
    r.fermaDopo = 2;
    // The call returns 1 here. The second page is refused by iniziaPagina, and its text is never
    // drawn.
    EXPECT_EQ(DisegnaPagine(d, 0, 1, r), 1);
    EXPECT_EQ(r.voci.size(), 3);   // page 1, its text, the refused page 2
}
