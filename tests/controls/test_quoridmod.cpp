/*
 * Pins the behaviour of the module's helpers through tables of cases: Null handling, number text,
 * month lengths, rounding, date checks and completion, and fiscal-code checks. It also covers the
 * wildcard search that the list and combo wrappers share through CercaIndice. The last fixture
 * opens a real database file. It shows that both openers report failure only through their return
 * value and the ok flag, with no message shown.
 */
#include "controls/QuoridMod.h"
#include "support/AmbienteTest.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace QuoridMod;

TEST(QuoridModNz, NullGivesDefaultOrZero)
{
    // Nz replaces only a Null: with no default the result is 0, with a default it is that value,
    // and a non-Null value passes unchanged.
    EXPECT_EQ(Nz(Valore::null()), Valore(0));
    EXPECT_EQ(Nz(Valore::null(), Valore(QString())), Valore(QString()));
    EXPECT_EQ(Nz(Valore(7)), Valore(7));
    // A default-built Valore is empty, not Null, so Nz returns it as it is.
    EXPECT_TRUE(Nz(Valore()).isEmpty());
}

TEST(QuoridModNormalizzaNumero, DotsLeaveTheCallerCommaBecomesPoint)
{
    struct Caso {
        QString testo, risultato, rimasto;
    };
    // NormalizzaNumero edits the caller's string and also returns a result. Dots are removed from
    // both, but only the returned text has a comma turned into a point. For example, 1.234.567,89
    // leaves 1234567,89 in the string and returns 1234567.89. With 1,2,3 only the first comma
    // changes.
    const Caso casi[] = {
        {u"1.234.567,89"_s, u"1234567.89"_s, u"1234567,89"_s},
        {u"12,5"_s, u"12.5"_s, u"12,5"_s},
        {u"1.000"_s, u"1000"_s, u"1000"_s},   // a dot is always a thousands mark
        {u"1,2,3"_s, u"1.2,3"_s, u"1,2,3"_s},
        {u""_s, u""_s, u""_s},
    };
    for (const Caso& c : casi) {
        QString t = c.testo;
        EXPECT_EQ(NormalizzaNumero(t), c.risultato) << c.testo.toStdString();
        EXPECT_EQ(t, c.rimasto) << c.testo.toStdString();
    }
}

TEST(QuoridModGiorniMese, GregorianAnd31OutsideTheYear)
{
    // Gregorian rule: 1900 is divisible by 100 but not by 400, so its February has 28 days, while
    // 2000 is divisible by 400 and has 29.
    EXPECT_EQ(QuoridMod::GiorniMese(2, 1900), 28);
    EXPECT_EQ(QuoridMod::GiorniMese(2, 2000), 29);
    EXPECT_EQ(QuoridMod::GiorniMese(2, 2004), 29);
    EXPECT_EQ(QuoridMod::GiorniMese(2, 2001), 28);
    EXPECT_EQ(QuoridMod::GiorniMese(4, 2005), 30);
    EXPECT_EQ(QuoridMod::GiorniMese(12, 2005), 31);
    EXPECT_EQ(QuoridMod::GiorniMese(0, 2005), 31);
    EXPECT_EQ(QuoridMod::GiorniMese(13, 2005), 31);
    EXPECT_EQ(QuoridMod::GiorniMese(-1, 2005), 31);
}

TEST(QuoridModArrotonda, SameAsTheProgram)
{
    // Halves go up toward positive infinity: 2.5 becomes 3, but -2.5 becomes -2.
    EXPECT_DOUBLE_EQ(Arrotonda(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(Arrotonda(-2.5, 0), -2.0);
    // 1.005 has no exact binary form and is stored just below itself, yet the expected result is
    // 1.01.
    EXPECT_DOUBLE_EQ(Arrotonda(1.005, 2), 1.01);
}

TEST(QuoridModControllaData, Table)
{
    struct Caso {
        QString testo;
        bool speciale;
        int tipo;
        bool atteso;
    };
    // Kind 0 is dd/mm/yyyy in exactly ten characters, kind 1 is mm/yyyy in seven, and years before
    // 1900 fail. With speciale, the all-zero date and month 00 pass, and kind 0 skips the month
    // check while still bounding the day. So 15/13 passes and 32/13 fails, in line with GiorniMese
    // giving 31 for a month outside the year.
    const Caso casi[] = {
        {u"31/02/2004"_s, false, 0, false},
        {u"29/02/2004"_s, false, 0, true},
        {u"29/02/1900"_s, false, 0, false},   // Gregorian: 1900 is no leap year
        {u"29/02/2000"_s, false, 0, true},
        {u"31/04/2005"_s, false, 0, false},
        {u"01/01/1900"_s, false, 0, true},
        {u"31/12/1899"_s, false, 0, false},
        {u"00/01/2005"_s, false, 0, false},
        {u"01/13/2005"_s, false, 0, false},
        {u"00/00/0000"_s, false, 0, false},
        {u"00/00/0000"_s, true, 0, true},
        {u"15/13/2004"_s, true, 0, true},     // no month check with speciale
        {u"32/13/2004"_s, true, 0, false},
        {u"01-02-2005"_s, false, 0, false},   // "/" parts the date, nothing else
        {u"01/02-2005"_s, false, 0, false},
        {u"01/ 2/2005"_s, false, 0, false},   // digits only
        {u"1//2//2009"_s, false, 0, false},
        {u"1/02/2005"_s, false, 0, false},    // 9 characters
        {u"01/02/20055"_s, false, 0, false},
        {u"02/2005"_s, false, 1, true},
        {u"00/2004"_s, true, 1, true},
        {u"00/2004"_s, false, 1, false},
        {u"13/2004"_s, true, 1, false},
        {u"01/1899"_s, false, 1, false},
        {u"2/2005"_s, false, 1, false},
        {u"01/01/2E03"_s, false, 0, false},   // not read as Val reads it: digits only
        {u"02-2005"_s, false, 1, false},
        {u"01/01/1E10"_s, false, 0, false},   // a year beyond any whole number is no date
        {u"29/02/9E99"_s, true, 0, false},
        {u"01/9E99"_s, false, 1, false},
        {u""_s, false, 2, true},              // any other kind: not checked
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ControllaData(c.testo, c.speciale, c.tipo), c.atteso)
            << c.testo.toStdString() << " speciale " << c.speciale << " tipo " << c.tipo;
}

TEST(QuoridModCompletaData, EightDigitsOrShortPartsBecomeTheOneForm)
{
    // Eight digits get slashes after the day and the month. Slash-parted dates with a one- or
    // two-digit day and month and a four-digit year get zero-padded parts. Any other text comes
    // back unchanged, and nothing is checked as a date, so 31022020 becomes 31/02/2020.
    const struct {
        const char16_t* testo;
        const char16_t* atteso;
    } casi[] = {
        {u"01022009", u"01/02/2009"}, {u"31022020", u"31/02/2020"},   // the form only: the check judges the date
        {u"1/2/2009", u"01/02/2009"}, {u"01/2/2009", u"01/02/2009"}, {u"1/12/2009", u"01/12/2009"},
        {u"01/02/2009", u"01/02/2009"}, {u"0/0/0000", u"00/00/0000"},
        // Anything else as it is.
        {u"1/2/09", u"1/2/09"},       {u"123/2/2009", u"123/2/2009"}, {u"1/2/20091", u"1/2/20091"},
        {u"1-2-2009", u"1-2-2009"},   {u"1//2/2009", u"1//2/2009"},   {u"1/2/2009/", u"1/2/2009/"},
        {u"a1/2/2009", u"a1/2/2009"}, {u"0102200", u"0102200"},       {u"010220091", u"010220091"},
        {u"01 02 2009", u"01 02 2009"}, {u"0102 2009", u"0102 2009"}, {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CompletaData(QString::fromUtf16(c.testo)), QString::fromUtf16(c.atteso))
            << QString::fromUtf16(c.testo).toStdString();
}

TEST(QuoridModEliChar, RemovesEveryOccurrence)
{
    // Repeated and leading occurrences all go; an empty text to remove leaves the input as it is.
    EXPECT_EQ(EliChar(u"D'ANGELO"_s, u"'"_s), u"DANGELO"_s);
    EXPECT_EQ(EliChar(u"''A''"_s, u"'"_s), u"A"_s);
    EXPECT_EQ(EliChar(u"ROSSI"_s, u"'"_s), u"ROSSI"_s);
    EXPECT_EQ(EliChar(u""_s, u"'"_s), u""_s);
    EXPECT_EQ(EliChar(u"ABC"_s, u""_s), u"ABC"_s);
}

TEST(QuoridModCodiceFiscale, DigitDoublingAndControlCharacters)
{
    // Doubling with nines cast out: a digit d maps to 2d, less 9 when above 9, so 5 gives 1 and 9
    // gives 9.
    const int doppie[] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(CifraDoppia(c), doppie[c]) << c;

    struct Caso {
        QString codice;
        bool atteso;
    };
    // Sixteen-character codes must be upper case and exactly sixteen long. The eleven-digit cases
    // agree with this rule: add the odd-place digits and the CifraDoppia of the even-place ones,
    // and the last digit must bring the total to a multiple of ten. For 1234567890 that is 25 + 22
    // = 47, so 3. For 0123456789 it is 20 + 23 = 43, so 7.
    const Caso casi[] = {
        {u"RSSMRA80A01H501U"_s, true},
        {u"BNCLCU75D45F205T"_s, true},
        {u"RSSMRA80A01H501A"_s, false},
        {u"rssmra80a01h501u"_s, false},
        {u"RSSMRA80A01H501"_s, false},
        {u"RSSMRA80A01H501UX"_s, false},
        {u"RSSMRA80A01H501U "_s, false},
        {QString(16, u'C'), false},
        {QString(16, u'G'), false},
        {QString(16, u'X'), false},
        {u"12345678903"_s, true},
        {u"01234567897"_s, true},
        {u"12345678904"_s, false},
        {u"1234567890A"_s, false},
        {u"+1234567897"_s, true},    // reads as a number; the sign's position adds nothing
        {u"+1234567890"_s, false},
        {u""_s, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(VerificaCodiceFiscale(c.codice), c.atteso) << c.codice.toStdString();
}

namespace {

// Rows in the shape the selection controls build, sorted by name; D'ANGELO carries the apostrophe
// that the search drops.
const QStringList nomi = {u"BIANCHI LUCA - 00003"_s, u"D'ANGELO PIA - 00021"_s, u"ROSSI MARIO - 00012"_s,
                          u"VERDI ANNA - 00007"_s};

// ultimo uses -2 to mean the last index, because -1 is the real last index of an empty list.
// CercaIndice reads items only through the lambda, so the same search serves any container.
int cerca(const QStringList& voci, const QString& testo, const QString& modo, int primo = 0, int ultimo = -2)
{
    if (ultimo == -2)
        ultimo = static_cast<int>(voci.size()) - 1;
    return CercaIndice(primo, ultimo, testo, modo, [&voci](int i) { return voci.at(i); });
}

} // namespace

TEST(QuoridModCerca, FirstMatchInDisplayOrder)
{
    EXPECT_EQ(cerca(nomi, u"ROSSI"_s, u"S"_s), -1);   // the key is the whole name part
    EXPECT_EQ(cerca(nomi, u"ROSSI*"_s, u"S"_s), 2);
    EXPECT_EQ(cerca(nomi, u"ROSSI MARIO"_s, u"S"_s), 2);
    EXPECT_EQ(cerca(nomi, u"rossi*"_s, u"S"_s), -1);   // binary compare
    // A leading wildcard finds what a search on the sort order would miss.
    EXPECT_EQ(cerca(nomi, u"*ANNA"_s, u"S"_s), 3);
    EXPECT_EQ(cerca(nomi, u"*A*"_s, u"S"_s), 0);
    // Apostrophes are dropped from the key and from the text.
    EXPECT_EQ(cerca(nomi, u"DANGELO*"_s, u"S"_s), 1);
    EXPECT_EQ(cerca(nomi, u"D'ANGELO*"_s, u"S"_s), 1);
    // Only the given range is searched.
    EXPECT_EQ(cerca(nomi, u"BIANCHI*"_s, u"S"_s, 1, 3), -1);
    EXPECT_EQ(cerca(nomi, u"VERDI*"_s, u"S"_s, 0, 2), -1);
    // Any other key mode: the whole item.
    EXPECT_EQ(cerca(nomi, u"*00012"_s, u""_s), 2);
    EXPECT_EQ(cerca(nomi, u"ROSSI*"_s, u"N"_s), 2);   // the first 5 characters
    EXPECT_EQ(cerca(nomi, u"MARIO*"_s, u"N"_s), -1);

    const QStringList codici = {u"00003 BIANCHI LUCA"_s, u"00007 VERDI ANNA"_s, u"00012 ROSSI MARIO"_s};
    EXPECT_EQ(cerca(codici, u"00007"_s, u"N"_s), 1);
    // The # takes the place of the final digit, so 0001# matches 00012. The pattern 0000 has no
    // wildcard and is shorter than the five-character code, so it fails.
    EXPECT_EQ(cerca(codici, u"0001#"_s, u"N"_s), 2);
    EXPECT_EQ(cerca(codici, u"0000"_s, u"N"_s), -1);

    // One item: that one and no other; short items have an empty name key.
    const QStringList una = {u"ROSSI MARIO - 00012"_s};
    EXPECT_EQ(cerca(una, u"ROSSI*"_s, u"S"_s, 0, 0), 0);
    EXPECT_EQ(cerca(una, u"VERDI*"_s, u"S"_s, 0, 0), -1);
    EXPECT_EQ(cerca({u"ABC"_s}, u"*"_s, u"S"_s), 0);
    EXPECT_EQ(cerca({}, u"*"_s, u"S"_s), -1);
}

TEST(QuoridModCerca, ListSelectsAndComboMakesCurrent)
{
    QListWidget lista;
    lista.addItems(nomi);
    EXPECT_FALSE(CercaInLista(0, lista.count() - 1, u"ROSSI"_s, u"S"_s, lista));
    EXPECT_TRUE(lista.selectedItems().isEmpty());
    // On success the match becomes the one selected item and, as the VERDI search shows, the
    // current row.
    EXPECT_TRUE(CercaInLista(0, lista.count() - 1, u"ROSSI*"_s, u"S"_s, lista));
    ASSERT_EQ(lista.selectedItems().size(), 1);
    EXPECT_EQ(lista.selectedItems().first()->text(), u"ROSSI MARIO - 00012"_s);
    // Indexes beyond the list are not read.
    EXPECT_TRUE(CercaInLista(0, 99, u"VERDI*"_s, u"S"_s, lista));
    EXPECT_EQ(lista.currentRow(), 3);

    QListWidget vuota;
    EXPECT_FALSE(CercaInLista(0, -1, u"*"_s, u"S"_s, vuota));

    QComboBox combo;
    combo.addItems(nomi);
    combo.setCurrentIndex(0);
    int cambi = 0;
    // Counting currentIndexChanged shows that a match sets the index exactly once and that a
    // failed search leaves it where it was.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, [&cambi] { ++cambi; });
    EXPECT_TRUE(CercaInCombo(0, combo.count() - 1, u"*ANNA"_s, u"S"_s, combo));
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(cambi, 1);
    EXPECT_FALSE(CercaInCombo(0, combo.count() - 1, u"NERI*"_s, u"S"_s, combo));
    EXPECT_EQ(combo.currentIndex(), 3);
}

class QuoridModApertura : public AmbienteTest {};

TEST_F(QuoridModApertura, OpenersAreSilent)
{
    const QString file = percorso(u"prova.mdb"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));   // an empty file is an empty SQLite database
    }
    Connessione cn = QuoridMod::GetADOcn(file, PasswordDatabase());
    ASSERT_TRUE(cn.aperta());
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Voci (Codice INTEGER, Nome VARCHAR(20))"_s).riuscito());
    ASSERT_TRUE(cn.esegui(u"INSERT INTO Voci VALUES (?, ?)"_s, {3, u"TRE"_s}).riuscito());
    bool ok = false;
    // GetADOrs takes a bare table name here, and ok reports the outcome alongside the returned
    // result.
    auto rs = GetADOrs(u"Voci"_s, cn, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(rs->conteggio(), 1);
    EXPECT_EQ((*rs)[u"Nome"_s].toString(), u"TRE"_s);
    // Without a password too.
    EXPECT_TRUE(QuoridMod::GetADOcn(file).aperta());

    // Failures: nothing open, no result, no message.
    EXPECT_FALSE(QuoridMod::GetADOcn(percorso(u"manca.mdb"_s)).aperta());
    EXPECT_FALSE(GetADOrs(u"NonEsiste"_s, cn, &ok).riuscito());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(GetADOrs(u"Voci"_s, Connessione(), &ok).riuscito());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}
