/*
 * Checks the Vb helpers against fixed cases: pattern matching with Like, Val's reading of a
 * leading number, the strict Italian number test, half-to-even rounding in CInt, CLng and Round,
 * Format on numbers and dates with Italian names and separators, Str, BGR colour packing, and the
 * Windows-1252 conversion both ways. Most tests run a table through one call and print the failing
 * input next to the expectation.
 */
#include "platform/Vb.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

TEST(Like, Patterns)
{
    struct Caso { const char16_t* testo; const char16_t* modello; bool atteso; };
    // Like compares case by case: '*' is any run, '?' one character, '#' one digit, '[A-Z]' a
    // class and '[!A-Z]' its negation, and '[*]' a literal star. An unclosed bracket matches
    // nothing, and "[]" matches the empty text, so "a[]b" matches "ab".
    const Caso casi[] = {
        {u"ROSSI MARIO", u"ROSSI*", true},
        {u"ROSSI MARIO", u"rossi*", false},   // binary compare
        {u"ROSSI MARIO", u"*MARIO", true},
        {u"ROSSI MARIO", u"*SS*", true},
        {u"ROSSI", u"R?SSI", true},
        {u"ROSSI", u"R?SI", false},
        {u"A12", u"A##", true},
        {u"A1B", u"A##", false},
        {u"F", u"[A-Z]", true},
        {u"f", u"[A-Z]", false},
        {u"f", u"[!A-Z]", true},
        {u"*", u"[*]", true},
        {u"abc", u"a[bx]c", true},
        {u"", u"*", true},
        {u"", u"", true},
        {u"x", u"", false},
        {u"abc", u"a[bc", false},   // malformed
        {u"aXbXc", u"a*b*c", true},
        {u"aXbXd", u"a*b*c", false},
        {u"ab", u"a[]b", true},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Vb::Like(QString::fromUtf16(c.testo), QString::fromUtf16(c.modello)), c.atteso)
            << QString::fromUtf16(c.testo).toStdString() << " like " << QString::fromUtf16(c.modello).toStdString();
}

TEST(Val, LeadingNumber)
{
    struct Caso { const char16_t* testo; double atteso; };
    // Val skips leading blanks and drops inner spaces ("1 2 3" gives 123). It stops at the first
    // character that cannot continue the number, so "3,5" gives 3 and "2.5.6" gives 2.5. "&H" and
    // "&O" read hex and octal: "&HFF" is 255 and "&O17" is 15.
    const Caso casi[] = {
        {u"", 0}, {u"abc", 0}, {u"12", 12}, {u"  12abc", 12}, {u"1 2 3", 123}, {u"-3.5x", -3.5},
        {u"3,5", 3}, {u"1e3", 1000}, {u"&HFF", 255}, {u"&O17", 15}, {u"2.5.6", 2.5}, {u"+.5", 0.5},
    };
    for (const auto& c : casi)
        EXPECT_DOUBLE_EQ(Vb::Val(QString::fromUtf16(c.testo)), c.atteso) << QString::fromUtf16(c.testo).toStdString();
}

TEST(Val, ANumberBeyondADoubleSaturates)
{
    constexpr double massimo = std::numeric_limits<double>::max();
    // Overflow clamps to the largest finite double and keeps the sign, also for 400 nines with no
    // exponent; underflow gives 0.
    EXPECT_EQ(Vb::Val(u"1e309"_s), massimo);
    EXPECT_EQ(Vb::Val(u"-1e309"_s), -massimo);
    EXPECT_EQ(Vb::Val(QString(400, u'9')), massimo);
    EXPECT_EQ(Vb::Val(u"1e-400"_s), 0.0);
}

TEST(NumeroItaliano, NarrowTestAndValue)
{
    struct Caso { const char16_t* testo; bool numero; double valore; };
    // Only dots in groups of three before an optional comma with at least one digit after it pass.
    // So "1.23", "12.5", "12," and exponents are refused, and NumeroItaliano then returns 0 with
    // ok false.
    const Caso casi[] = {
        {u"12", true, 12}, {u"-12,5", true, -12.5}, {u"1.234,56", true, 1234.56}, {u"1.234.567", true, 1234567},
        {u" 7 ", true, 7}, {u"+3", true, 3}, {u"", false, 0}, {u"1.23", false, 0}, {u"12,", false, 0},
        {u"1,2,3", false, 0}, {u"abc", false, 0}, {u"1e3", false, 0}, {u"12.5", false, 0},
    };
    for (const auto& c : casi) {
        const QString t = QString::fromUtf16(c.testo);
        EXPECT_EQ(Vb::IsNumeroItaliano(t), c.numero) << t.toStdString();
        bool ok = false;
        EXPECT_DOUBLE_EQ(Vb::NumeroItaliano(t, &ok), c.valore) << t.toStdString();
        EXPECT_EQ(ok, c.numero);
    }
}

TEST(CIntRound, HalfToEven)
{
    struct Caso { double valore; int atteso; };
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2; 32767.4 still fits
    // in 16 bits.
    const Caso casi[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {32767.4, 32767}};
    for (const auto& c : casi) {
        bool ok = false;
        EXPECT_EQ(Vb::CInt(c.valore, &ok), c.atteso) << c.valore;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // 32767.5 rounds to the even 32768, one past the 16-bit range, so ok turns false; CLng has
    // room for 100000.5, which rounds down to the even 100000.
    Vb::CInt(32767.5, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Vb::CLng(100000.5), 100000);
    EXPECT_DOUBLE_EQ(Vb::Round(2.5), 2.0);
    // 0.125 is an exact binary half, so it goes to the even 0.12, while 1.2345 is stored just
    // below its half and drops to 1.234.
    EXPECT_DOUBLE_EQ(Vb::Round(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(Vb::Round(1.2345, 3), 1.234);   // binary image just below the half
    EXPECT_DOUBLE_EQ(Vb::Round(-1.5), -2.0);
}

TEST(Format, Numbers)
{
    struct Caso { double valore; const char16_t* modello; const char16_t* atteso; };
    // Format rounds halves upward in magnitude, unlike Round: 0.125 gives "0,13" and 2.5 with "0"
    // gives "3". -0.001 rounds to zero and loses its sign. A '#' before the decimal mark prints no
    // zero (0.5 gives ",50"), "0.##" keeps the comma with no decimals ("7,"), and text outside the
    // digits is copied.
    const Caso casi[] = {
        {1234.5, u"#,##0.00", u"1.234,50"},
        {1234567.891, u"#,##0.00", u"1.234.567,89"},
        {0, u"#,##0.00", u"0,00"},
        {-1234.5, u"#,##0.00", u"-1.234,50"},
        {12, u"00000", u"00012"},
        {123456, u"00000", u"123456"},
        {1.005, u"0.00", u"1,01"},
        {0.125, u"0.00", u"0,13"},
        {2.5, u"0", u"3"},
        {-0.001, u"0.00", u"0,00"},
        {999.999, u"#,##0.00", u"1.000,00"},
        {0.5, u"#.00", u",50"},
        {9, u"#.00", u"9,00"},
        {1234.5, u"#.00", u"1234,50"},
        {7, u"0.##", u"7,"},
        {7.25, u"0.##", u"7,25"},
        {42, u"Pag. 0", u"Pag. 42"},
        {1e-7, u"0.00", u"0,00"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Vb::Format(c.valore, QString::fromUtf16(c.modello)), QString::fromUtf16(c.atteso))
            << c.valore << " " << QString::fromUtf16(c.modello).toStdString();
}

TEST(Format, NoFigureForInfinityOrNaN)
{
    // Infinity and NaN give the empty text whatever the pattern, even one with literal text.
    for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        for (const QString& modello : {u"0.00"_s, u"#,##0"_s, u"Pag. 0"_s, u"00000"_s})
            EXPECT_EQ(Vb::Format(v, modello), QString()) << v << " " << modello.toStdString();
}

TEST(Format, Dates)
{
    const QDateTime dt(QDate(2026, 3, 2), QTime(9, 5, 7));
    struct Caso { const char16_t* modello; const char16_t* atteso; };
    // "mm" is the month except after "hh", where it is minutes like "nn". Names are Italian and
    // lower case: 2 March 2026 is a Monday, so "dddd" gives "lunedì". Quoted text is copied as it
    // stands.
    const Caso casi[] = {
        {u"dd/mm/yyyy", u"02/03/2026"}, {u"d/m/yy", u"2/3/26"}, {u"mmmm", u"marzo"}, {u"mmm", u"mar"},
        {u"ddd", u"lun"}, {u"dddd", u"lunedì"}, {u"yyyymm", u"202603"}, {u"mm/yyyy", u"03/2026"},
        {u"hh:mm:ss", u"09:05:07"}, {u"hh:nn", u"09:05"}, {u"\"Mese \"mmmm yyyy", u"Mese marzo 2026"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Vb::Format(dt, QString::fromUtf16(c.modello)), QString::fromUtf16(c.atteso))
            << QString::fromUtf16(c.modello).toStdString();
}

TEST(Str, GeneralForm)
{
    // Str uses the general form with a comma: the few significant digits print 0.1 + 0.2 as "0,3",
    // and 1e20 switches to "1E+20".
    EXPECT_EQ(Vb::Str(1234.5), u"1234,5"_s);
    EXPECT_EQ(Vb::Str(0.1 + 0.2), u"0,3"_s);
    EXPECT_EQ(Vb::Str(-7), u"-7"_s);
    EXPECT_EQ(Vb::Str(1e20), u"1E+20"_s);
}

TEST(Colori, BgrAndSystem)
{
    // Colours pack red in the low byte and blue in the high one, so InQColor(0x8080FF) is red FF
    // and DaQColor packs it back the same way.
    EXPECT_EQ(Vb::RGB(0xC0, 0xFF, 0xC0), 0xC0FFC0u);
    const QColor c = Vb::InQColor(0x8080FF);   // red FF, green 80, blue 80
    EXPECT_EQ(c.red(), 0xFF);
    EXPECT_EQ(c.green(), 0x80);
    EXPECT_EQ(c.blue(), 0x80);
    EXPECT_EQ(Vb::DaQColor(c), 0x8080FFu);
    // A system colour constant still converts to a valid QColor.
    EXPECT_TRUE(Vb::InQColor(Vb::ColoreSistemaSfondoFinestra).isValid());
}

TEST(Cp1252, RoundTripAndErrors)
{
    const QString testo = u"Perù € – “città” ÀÈÌÒÙ"_s;
    bool ok = false;
    const QByteArray b = Vb::InCp1252(testo, &ok);
    ASSERT_TRUE(ok);
    // Each character here is one byte: "Perù" puts ù at index 3, the spaces sit at 4 and 6, so €
    // is at 5 and the dash at 7.
    EXPECT_EQ(static_cast<unsigned char>(b.at(3)), 0xF9);   // ù
    EXPECT_EQ(static_cast<unsigned char>(b.at(5)), 0x80);   // €
    EXPECT_EQ(static_cast<unsigned char>(b.at(7)), 0x96);   // –
    EXPECT_EQ(Vb::DaCp1252(b), testo);
    QByteArray tutti;
    for (int i = 0; i < 256; ++i)
        tutti.append(static_cast<char>(i));
    // All 256 byte values come back unchanged through text and back, including bytes that
    // Windows-1252 leaves undefined.
    EXPECT_EQ(Vb::InCp1252(Vb::DaCp1252(tutti)), tutti);
    QString errore;
    // Ł has no Windows-1252 byte, so the result is empty, ok is false and the error names position
    // 1, counting from 1.
    EXPECT_TRUE(Vb::InCp1252(u"Łódź"_s, &ok, &errore).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(errore.contains(u"posizione 1"_s)) << errore.toStdString();
}
