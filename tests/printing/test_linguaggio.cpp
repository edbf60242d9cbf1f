/*
 * Checks the PrnScript page-file helpers: splitting a byte file into lines, turning lines into
 * keyword commands, and reading and writing numbers. Lines end at CR LF or at a bare CR, and a
 * lone LF stays inside its line. Each keyword takes a fixed number of the following lines whole as
 * its arguments, and a command cut off by the end of the file is dropped. Numbers read with either
 * a comma or a point and saturate at the float range. Whole numbers round halves to even, and
 * written numbers use single precision with a decimal comma.
 */
#include "printing/LinguaggioStampa.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using namespace Qt::StringLiterals;
using namespace PrnScript;

TEST(Linguaggio, LinesEndAtCrLfOrBareCrAndABareLfStays)
{
    // "c\nd" stays one line because its LF has no CR before it. The two CR LF pairs after "d" give
    // an empty line before "e".
    const QList<QByteArray> righe = DividiRighe("a\r\nb\rc\nd\r\n\r\ne");
    EXPECT_EQ(righe, (QList<QByteArray>{"a", "b", "c\nd", "", "e"}));
    // Empty input gives no lines, and a final terminator adds no empty last line.
    EXPECT_TRUE(DividiRighe("").isEmpty());
    EXPECT_EQ(DividiRighe("x\r\n"), QList<QByteArray>{"x"});
}

TEST(Linguaggio, BareCrLinesReadLikeCrLfLines)
{
    // The lines are indexed #fill 0, 1 1, #color 2, 0 3, so the second command's riga is 2: the
    // zero-based index of its keyword line.
    const QList<Comando> comandi = LeggiComandi("#fill\r1\r#color\r\n0\r\n");
    ASSERT_EQ(comandi.size(), 2);
    EXPECT_EQ(comandi[0].parola, Parola::Fill);
    EXPECT_EQ(comandi[0].argomenti, QStringList{u"1"_s});
    EXPECT_EQ(comandi[1].parola, Parola::Color);
    EXPECT_EQ(comandi[1].argomenti, QStringList{u"0"_s});
    EXPECT_EQ(comandi[1].riga, 2);
}

TEST(Linguaggio, KeywordsAreExactAndArgumentsAreTakenWhole)
{
    // Unknown lines are skipped; an argument line equal to a keyword is still an argument.
    const QList<Comando> comandi =
        LeggiComandi("rumore\r\n#Startpage\r\n #x\r\n#startpage\r\n#txt_l\r\n#endpage\r\n#line\r\n1\r\n2\r\n3\r\n4\r\n\r\nB\r\n"
                     "#img\r\nC:\\a b.jpg\r\n1\r\n2\r\n3\r\n4\r\n#endpage\r\n");
    // Matching is exact: "rumore", "#Startpage" and " #x" are skipped. "#endpage" right after
    // #txt_l is taken as that command's one argument, so only the last #endpage counts as a
    // keyword.
    ASSERT_EQ(comandi.size(), 5);
    EXPECT_EQ(comandi[0].parola, Parola::StartPage);
    EXPECT_EQ(comandi[1].parola, Parola::TxtL);
    EXPECT_EQ(comandi[1].argomenti, QStringList{u"#endpage"_s});
    EXPECT_EQ(comandi[2].parola, Parola::Line);
    // #line takes six lines, and the empty one is kept as an empty string in its slot.
    EXPECT_EQ(comandi[2].argomenti, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, QString(), u"B"_s}));
    EXPECT_EQ(comandi[3].parola, Parola::Img);
    EXPECT_EQ(comandi[3].argomenti.at(0), u"C:\\a b.jpg"_s);
    EXPECT_EQ(comandi[4].parola, Parola::EndPage);
}

TEST(Linguaggio, EveryKeywordKnowsItsArguments)
{
    const struct {
        const char16_t* riga;
        Parola parola;
        int argomenti;
    } casi[] = {
        {u"#startpage", Parola::StartPage, 0}, {u"#endpage", Parola::EndPage, 0},
        {u"#PRORPortrait", Parola::Verticale, 0}, {u"#PRORLandscape", Parola::Orizzontale, 0},
        {u"#fontname", Parola::FontName, 1}, {u"#fontsize", Parola::FontSize, 1},
        {u"#fontbold", Parola::FontBold, 1}, {u"#forecolor", Parola::ForeColor, 1},
        {u"#fill", Parola::Fill, 1}, {u"#color", Parola::Color, 1}, {u"#fontEsc", Parola::FontEsc, 1},
        {u"#x", Parola::X, 1}, {u"#y", Parola::Y, 1}, {u"#txt_l", Parola::TxtL, 1},
        {u"#txt_r", Parola::TxtR, 1}, {u"#txt_c", Parola::TxtC, 1}, {u"#txt_v", Parola::TxtV, 1},
        {u"#line", Parola::Line, 6}, {u"#img", Parola::Img, 5},
    };
    for (const auto& c : casi) {
        Parola p;
        // Riconosci fills p, and Testo must give back the exact spelling, so the table round-trips
        // in both directions.
        ASSERT_TRUE(Riconosci(QString::fromUtf16(c.riga), &p)) << QString::fromUtf16(c.riga).toStdString();
        EXPECT_EQ(p, c.parola);
        EXPECT_EQ(Testo(p), QString::fromUtf16(c.riga));
        EXPECT_EQ(NumeroArgomenti(p), c.argomenti);
    }
    // Case and trailing spaces both break recognition. These calls pass a null output because only
    // the result is checked.
    EXPECT_FALSE(Riconosci(u"#fontesc"_s, nullptr));
    EXPECT_FALSE(Riconosci(u"#x "_s, nullptr));
}

TEST(Linguaggio, ACommandCutOffByTheEndOfTheFileIsDropped)
{
    // #line needs six argument lines but only two follow, so only #startpage survives.
    const QList<Comando> comandi = LeggiComandi("#startpage\r\n#line\r\n1\r\n2\r\n");
    ASSERT_EQ(comandi.size(), 1);
    EXPECT_EQ(comandi[0].parola, Parola::StartPage);
}

TEST(Linguaggio, TextArgumentsAreCp1252)
{
    // Argument bytes are decoded as Windows-1252, which is why the expected text carries the euro
    // sign and the accented letter.
    const QList<Comando> comandi = LeggiComandi("#txt_l\r\n\x80 perch\xe8\r\n");
    ASSERT_EQ(comandi.size(), 1);
    EXPECT_EQ(comandi[0].argomenti.at(0), u"€ perchè"_s);
}

TEST(Linguaggio, NumbersReadWithEitherSeparator)
{
    const struct {
        const char16_t* riga;
        float valore;
    } casi[] = {
        {u"1512,5", 1512.5f}, {u"1512.5", 1512.5f}, {u"", 0.0f}, {u"12ab", 12.0f}, {u"ab12", 0.0f},
        {u" - 3 , 5", -3.5f}, {u"1E3", 1000.0f}, {u"14,4", 14.4f},
    };
    for (const auto& c : casi) {
        QString riga = QString::fromUtf16(c.riga);
        // LeggiNumero takes the line by reference. Spaces are dropped (" - 3 , 5" reads -3.5), and
        // reading stops at the first non-number character ("12ab" is 12, "ab12" is 0).
        EXPECT_FLOAT_EQ(LeggiNumero(riga), c.valore) << QString::fromUtf16(c.riga).toStdString();
        // The line comes back with its commas already replaced.
        EXPECT_FALSE(riga.contains(u','));
    }
}

TEST(Linguaggio, NumbersBeyondSinglePrecisionSaturate)
{
    constexpr float massimo = std::numeric_limits<float>::max();
    // Values past float range, even past double range or 400 digits long, clamp to plus or minus
    // the largest float rather than becoming infinite.
    for (const auto& [testo, valore] : {std::pair{u"1e39"_s, massimo}, std::pair{u"-1e39"_s, -massimo},
                                        std::pair{u"1e309"_s, massimo}, std::pair{QString(400, u'9'), massimo}}) {
        QString riga = testo;
        EXPECT_EQ(LeggiNumero(riga), valore) << testo.toStdString();
    }
}

TEST(Linguaggio, ColoursAndFillStylesAreWholeNumbers)
{
    EXPECT_EQ(LeggiIntero(u"-2147483640"_s), -2147483640);
    EXPECT_EQ(LeggiIntero(u"16777215"_s), 16777215);
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(LeggiIntero(u"2.5"_s), 2);
    EXPECT_EQ(LeggiIntero(u"3.5"_s), 4);
    // "1,7" reads as 1 because LeggiIntero stops at the comma.
    EXPECT_EQ(LeggiIntero(u"1,7"_s), 1);   // no comma replacement here
    EXPECT_EQ(LeggiIntero(u""_s), 0);
}

TEST(Linguaggio, NumbersAreWrittenInSinglePrecisionWithTheDecimalComma)
{
    const struct {
        float valore;
        const char16_t* testo;
    } casi[] = {
        {0.1f * 144.0f, u"14,4"}, {1.5f * 144.0f, u"216"}, {0.0f, u"0"}, {-3.5f, u"-3,5"},
        {16839.9f, u"16839,9"}, {2.3f * 240.0f, u"552"}, {12.25f * 144.0f, u"1764"}, {1.0f / 3.0f, u"0,3333333"},
        {0.35f * 240.0f, u"84"},
    };
    // Whole results such as 1.5f*144 print with no decimals, and 1/3 prints seven significant
    // digits.
    for (const auto& c : casi)
        EXPECT_EQ(FormattaNumero(c.valore), QString::fromUtf16(c.testo)) << c.valore;
}
