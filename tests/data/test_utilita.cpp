/*
 * Unit tests of the data layer's small helpers: Null-aware defaults and comparisons, counters and
 * progress-bar steps, decimal rounding, days in a month, text cuts that keep surrogate pairs whole
 * and SQL texts for quotes and numbers. They also cover the count of open data windows, error box
 * texts and long division on digit strings.
 */
#include "data/Utilita.h"
#include "support/AmbienteTest.h"

#include <QProgressBar>

using namespace Qt::StringLiterals;

TEST(ValoreNonNullo, DefaultsOnlyForEmptyAndNull)
{
    // Null and an invalid Valore both take the default (an empty string when none is given). An
    // empty string counts as a value and is kept.
    EXPECT_EQ(ValoreNonNullo(Valore::null()), Valore(QString()));
    EXPECT_EQ(ValoreNonNullo(Valore(), 0), Valore(0));
    EXPECT_EQ(ValoreNonNullo(Valore(QString()), 5), Valore(QString()));
    EXPECT_EQ(ValoreNonNullo(Valore(7), 5), Valore(7));
}

TEST(ValoreMaggioreMinore, NullAndOrder)
{
    // Null loses to any value; only two Nulls give Null.
    EXPECT_TRUE(ValoreMaggiore(Valore::null(), Valore::null()).isNull());
    EXPECT_EQ(ValoreMaggiore(3, Valore::null()), Valore(3));
    EXPECT_EQ(ValoreMinore(Valore::null(), 2), Valore(2));
    EXPECT_EQ(ValoreMaggiore(3, 10), Valore(10));
    EXPECT_EQ(ValoreMinore(3, 10), Valore(3));
    EXPECT_EQ(ValoreMaggiore(QDate(2026, 1, 2), QDate(2025, 12, 31)), Valore(QDate(2026, 1, 2)));
    // Equal values: Minore gives the second argument.
    const Valore a(5.0), b(5);
    EXPECT_EQ(ValoreMinore(a, b).variant().typeId(), QMetaType::Int);
    // With equal values Maggiore returns the first argument, the double.
    EXPECT_EQ(ValoreMaggiore(a, b).variant().typeId(), QMetaType::Double);
}

TEST(Contatori, IncrementaDecrementaAvanzaBarra)
{
    // Defaults step by one: 3 + 1 + 5 − 2 = 7.
    int n = 3;
    Incrementa(n);
    Incrementa(n, 5);
    Decrementa(n, 2);
    EXPECT_EQ(n, 7);
    QProgressBar barra;
    barra.setRange(0, 10);
    barra.setValue(8);
    AvanzaBarra(barra);
    EXPECT_EQ(barra.value(), 9);
    // 9 + 2 = 11 exceeds the maximum of 10, so the bar is left at 9 rather than clamped.
    AvanzaBarra(barra, 2);   // would pass Max: stays
    EXPECT_EQ(barra.value(), 9);
    AvanzaBarra(barra);
    EXPECT_EQ(barra.value(), 10);
}

TEST(Arrotonda, DecimalHalvesTowardsPlusInfinity)
{
    struct Caso { double valore; short decimali; double atteso; };
    // Halves go toward +infinity, so −2.5 gives −2 and −0.125 gives −0.12. Negative decimals round
    // to tens or hundreds: 1250 at −2 gives 1300. At 5 or −5 decimals the value comes back
    // unchanged.
    const Caso casi[] = {
        {2.5, 0, 3}, {-2.5, 0, -2}, {-2.51, 0, -3}, {-2.4, 0, -2}, {1234.5678, -2, 1200}, {1250, -2, 1300},
        {1.005, 2, 1.01},   // the decimal value is rounded, not its binary image
        {2.675, 2, 2.68}, {0.125, 2, 0.13}, {-0.125, 2, -0.12}, {9.995, 2, 10}, {1.23456, 5, 1.23456},
        {1.23456, -5, 1.23456}, {0, 2, 0}, {0.00004, 4, 0}, {0.00005, 4, 0.0001}, {123.456, 1, 123.5},
    };
    for (const auto& c : casi)
        EXPECT_DOUBLE_EQ(Arrotonda(c.valore, c.decimali), c.atteso) << c.valore << " to " << c.decimali;
}

// The validator's rounding: Arrotonda's rule for any number of decimals.
TEST(Arrotonda, AnyNumberOfDecimalsOnRequest)
{
    struct Caso { double valore; int decimali; double atteso; };
    // ArrotondaDecimali reaches where Arrotonda stops: 1234567.5 at −5 gives 1200000, and
    // −0.0000005 at 6 goes up to 0.
    const Caso casi[] = {
        {1.005, 2, 1.01}, {-2.5, 0, -2}, {1.23456, 5, 1.23456}, {1.234565, 5, 1.23457}, {0.0000001, 6, 0},
        {0.0000005, 6, 0.000001}, {-0.0000005, 6, 0}, {0.00000000005, 10, 0.0000000001}, {1234567.5, -5, 1200000},
    };
    for (const auto& c : casi)
        EXPECT_DOUBLE_EQ(ArrotondaDecimali(c.valore, c.decimali), c.atteso) << c.valore << " to " << c.decimali;
    // Arrotonda itself keeps its limit, which its other callers rely on.
    EXPECT_DOUBLE_EQ(Arrotonda(0.0000001, 6), 0.0000001);
}

TEST(GiorniMese, GregorianRule)
{
    struct Caso { int mese, anno, giorni; };
    // 1900 and 2100 are not leap years but 2000 is. Month 0 gives 31, while 13 and −1 give 0.
    const Caso casi[] = {{2, 1900, 28}, {2, 2100, 28}, {2, 2000, 29}, {2, 2024, 29}, {2, 2001, 28}, {1, 2026, 31},
                         {4, 2026, 30}, {12, 2026, 31}, {0, 2026, 31}, {13, 2026, 0}, {-1, 2026, 0}};
    for (const auto& c : casi)
        EXPECT_EQ(GiorniMese(c.mese, c.anno), c.giorni) << c.mese << "/" << c.anno;
    EXPECT_EQ(PrimoDelMese(QDate(2026, 2, 17)), QDate(2026, 2, 1));
}

// A cut never leaves half of a character outside the first plane.
TEST(PrimiCaratteri, ACutKeepsEveryCharacterWhole)
{
    const QString astrale = u"\U0001D400"_s;   // a letter of two UTF-16 units
    struct Caso {
        QString testo;
        qsizetype n;
        QString atteso;
    };
    // n counts UTF-16 units. A cut inside a pair drops the whole pair, so two astral letters cut
    // at 3 keep one; n of 0 gives a null string.
    const Caso casi[] = {
        {u"ABCDEF"_s, 4, u"ABCD"_s},
        {u"ABC"_s, 16, u"ABC"_s},
        {u"ABC"_s, 0, QString()},
        {u"ABC"_s + astrale + u"D"_s, 4, u"ABC"_s},             // the pair would be split: left out
        {u"ABC"_s + astrale + u"D"_s, 5, u"ABC"_s + astrale},   // the pair whole
        {u"ABC"_s + astrale, 4, u"ABC"_s},
        {astrale + astrale, 3, astrale},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(PrimiCaratteri(c.testo, c.n), c.atteso) << c.testo.toStdString() << " " << c.n;
}

TEST(TestoSql, ApiciAndNumbers)
{
    // Apostrophes are doubled for SQL literals; Null gives an empty text and numbers their plain
    // text.
    EXPECT_EQ(ApiciSql(u"l'anno d'oro"_s), u"l''anno d''oro"_s);
    EXPECT_EQ(ApiciSql(Valore::null()), QString());
    EXPECT_EQ(ApiciSql(12), u"12"_s);
    struct Caso { const char16_t* testo; bool converti; const char16_t* atteso; };
    // With conversion, dots are dropped and the first comma becomes the decimal point, so "12,5,3"
    // gives "12.5,3". Without it the text passes unchanged. An empty text gives "0" either way.
    const Caso casi[] = {
        {u"", true, u"0"}, {u"1.234.567,89", true, u"1234567.89"}, {u"12,5,3", true, u"12.5,3"},
        {u"1.234,56", false, u"1.234,56"}, {u"", false, u"0"}, {u"7", true, u"7"}, {u"1,5", true, u"1.5"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(NumeroPerSql(QString::fromUtf16(c.testo), c.converti), QString::fromUtf16(c.atteso));
    EXPECT_EQ(DoublePerSql(1234.5), u"1234.5"_s);
    EXPECT_EQ(DoublePerSql(-0.25), u"-0.25"_s);
}

class FinestreDati : public AmbienteTest {};

TEST_F(FinestreDati, ChiudiFinestraDatiReleasesTheSelectorAtZero)
{
    struct Caso { short prima, dopo; bool abilitato; };
    // The count drops by one but never below zero, and the selector is enabled only when it
    // reaches zero. 2 becomes 1 and stays disabled; 1, 0 and −3 all end at 0 and enabled.
    const Caso casi[] = {{2, 1, false}, {1, 0, true}, {0, 0, true}, {-3, 0, true}};
    for (const auto& c : casi) {
        Fake::finestra().selettoreAbilitato = false;
        FinestreDatiAperte = c.prima;
        ChiudiFinestraDati();
        EXPECT_EQ(FinestreDatiAperte, c.dopo) << c.prima;
        EXPECT_EQ(Fake::finestra().selettoreAbilitato, c.abilitato) << c.prima;
    }
}

TEST_F(FinestreDati, MostraErroreTexts)
{
    const Errore err{91, u"Variabile oggetto non impostata"_s};
    // Mode 0 frames the error as "Errore: number - text" with the place on a second line and the
    // critical icon. Mode 1 uses the configuration-error wording, and mode 2 shows only a newline
    // and the extra text.
    MostraErrore(0, err, u"CheckFreeSpace of Utilità"_s);
    MostraErrore(1, err);
    MostraErrore(2, err, u"Extra"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 3);
    EXPECT_EQ(Fake::messaggi().mostrati[0].testo,
              u"Errore: 91 - Variabile oggetto non impostata\nCheckFreeSpace of Utilità"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    EXPECT_EQ(Fake::messaggi().mostrati[1].testo,
              u"Si è verificato il seguente errore di configurazione:\n\n91 - Variabile oggetto non impostata"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[2].testo, u"\nExtra"_s);
    EXPECT_EQ(NomeUtenteWindows(), u"collaudo"_s);
}

TEST(DividiNumeroLungo, QuotientAndRemainderTexts)
{
    struct Caso {
        QString cifre, divisore, quoziente, resto;
    };
    // The result holds the quotient and remainder as decimal texts, and leading zeros are dropped
    // ("0097" / 97 = 1 remainder 0). Empty digits give quotient "0" and an empty remainder.
    const Caso casi[] = {
        {u"1000"_s, u"97"_s, u"10"_s, u"30"_s},
        {u"0097"_s, u"97"_s, u"1"_s, u"0"_s},
        {u"5"_s, u"97"_s, u"0"_s, u"5"_s},
        {u""_s, u"97"_s, u"0"_s, u""_s},
        {u"0000"_s, u"97"_s, u"0"_s, u"0"_s},
        {u"1234567890123456789012345678901234567890"_s, u"97"_s, u"12727504021891307103220058545373552246"_s,
         u"28"_s},
        // A divisor of ten digits: the remainder no longer fits 32 bits.
        {u"1234567890123456789012345678901234567890"_s, u"9999999999"_s, u"123456789024691357803703703670"_s,
         u"4938271560"_s},
        {u"7"_s, u"1"_s, u"7"_s, u"0"_s},
    };
    for (const Caso& c : casi) {
        // The result at index 0 is the quotient and at index 1 the remainder.
        const auto r = DividiNumeroLungo(c.cifre, c.divisore);
        ASSERT_TRUE(r) << c.cifre.toStdString();
        EXPECT_EQ(r->at(0), c.quoziente) << c.cifre.toStdString();
        EXPECT_EQ(r->at(1), c.resto) << c.cifre.toStdString();
    }
}

TEST(DividiNumeroLungo, BadDigitsAndDivisorsAreErrors)
{
    // The digits may hold only 0–9, with no sign, blank or comma. The divisor must be a positive
    // whole number; zero, negative, empty, decimal, non-numeric and twenty-digit divisors are all
    // refused.
    const std::pair<QString, QString> casi[] = {
        {u"12a4"_s, u"97"_s}, {u"-5"_s, u"97"_s},       {u"1 2"_s, u"97"_s},  {u"1,5"_s, u"97"_s},
        {u"100"_s, u"0"_s},   {u"100"_s, u"-97"_s},     {u"100"_s, u""_s},    {u"100"_s, u"9.7"_s},
        {u"100"_s, u"x"_s},   {u"100"_s, u"99999999999999999999"_s},
    };
    for (const auto& [cifre, divisore] : casi)
        EXPECT_FALSE(DividiNumeroLungo(cifre, divisore)) << cifre.toStdString() << " / " << divisore.toStdString();
}
