/*
 * Google Test cases for IOCont's static key filter TestKey, its validator TestColor, its message
 * box helper VisMsgBox and its shared silence switch. Most tests walk a table of cases, and each
 * failure carries a label naming the selector and text. TestKey and TestColor take the text, and
 * for TestKey the key code, by reference and may rewrite them, so each case checks both the return
 * value and what was left behind. Warning boxes are not shown but recorded by Fake::messaggi().
 * QuoridMod::ImpostaVisMsgBoxStop is the thread-wide silence switch that the fixture turns back
 * off after each test.
 */
#include "controls/IOCont.h"
#include "controls/QuoridMod.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

namespace {

// The silence switch is shared by the whole thread: every test leaves it off.
class IOContTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed expectation, so a test that turns silence on can never
    // hide boxes that a later test, such as WarningBoxesBelongToTheVerdict, expects to see.
    void TearDown() override { QuoridMod::ImpostaVisMsgBoxStop(false); }
};

using Effetto = IOCont::Effetto;

// One TestKey row: the selector, the key code passed in, the text before the call, the key code
// and text expected afterwards, and the Effetto returned. An expected key of 0 marks a key the
// filter swallows.
struct CasoTasto {
    const char16_t* sel;
    int ka;
    const char16_t* testo;
    int kaAtteso;
    const char16_t* testoAtteso;
    Effetto effetto;
};

// One TestColor row: the selector, the text, the obb and speciale flags, Tipo, the Mn/Mx bounds,
// the expected colour and the text expected after any rewrite. Tipo means different things per
// selector in these cases: decimals for ND, date layout for DT, and a length for TM and TN.
struct CasoColore {
    const char16_t* sel;
    const char16_t* testo;
    bool obb;
    bool speciale;
    int tipo;
    qint32 mn, mx;
    Vb::Colore atteso;
    const char16_t* testoAtteso;
};

// Builds a failure label such as ND «1,5», so the failing row can be found in the table.
std::string descrivi(const QString& sel, const QString& testo) { return (sel + u" «"_s + testo + u'»').toStdString(); }

} // namespace

TEST_F(IOContTest, TestKeyByFieldType)
{
    // AL takes one decimal separator, turns '.' into ',' and swallows a second one or a '-'. ND
    // instead moves a typed '-' to the front of digits ("12" becomes "-12"). A refused key gives
    // Beep only for DT and TN, and Enter (13) becomes Tab with key 0 for every known selector.
    // Matching is case-sensitive: "nd" is unknown and lets everything through.
    const CasoTasto casi[] = {
        // AL
        {u"AL", '5', u"1", '5', u"1", Effetto::Nessuno},
        {u"AL", 8, u"1", 8, u"1", Effetto::Nessuno},
        {u"AL", 27, u"1", 27, u"1", Effetto::Nessuno},
        {u"AL", ',', u"12", ',', u"12", Effetto::Nessuno},
        {u"AL", ',', u"1,2", 0, u"1,2", Effetto::Nessuno},
        {u"AL", '.', u"12", ',', u"12", Effetto::Nessuno},
        {u"AL", '.', u"1,2", 0, u"1,2", Effetto::Nessuno},
        {u"AL", '-', u"", 0, u"", Effetto::Nessuno},
        {u"AL", 'a', u"1", 0, u"1", Effetto::Nessuno},
        {u"AL", 13, u"1", 0, u"1", Effetto::Tab},
        // ND
        {u"ND", '7', u"", '7', u"", Effetto::Nessuno},
        {u"ND", '-', u"", '-', u"", Effetto::Nessuno},
        {u"ND", '-', u"12", 0, u"-12", Effetto::Nessuno},
        {u"ND", '-', u"-12", 0, u"-12", Effetto::Nessuno},
        {u"ND", '-', u"1-", 0, u"1-", Effetto::Nessuno},
        {u"ND", '.', u"-12", ',', u"-12", Effetto::Nessuno},
        {u"ND", ',', u"1,5", 0, u"1,5", Effetto::Nessuno},
        {u"ND", '.', u"1,5", 0, u"1,5", Effetto::Nessuno},
        {u"ND", 'x', u"1", 0, u"1", Effetto::Nessuno},
        {u"ND", 13, u"1", 0, u"1", Effetto::Tab},
        // DT
        {u"DT", '0', u"", '0', u"", Effetto::Nessuno},
        {u"DT", '/', u"01", '/', u"01", Effetto::Nessuno},
        {u"DT", ' ', u"01", ' ', u"01", Effetto::Nessuno},
        {u"DT", 8, u"01", 8, u"01", Effetto::Nessuno},
        {u"DT", 'a', u"01", 0, u"01", Effetto::Beep},
        {u"DT", '-', u"01", 0, u"01", Effetto::Beep},
        {u"DT", 13, u"01", 0, u"01", Effetto::Tab},
        // TN
        {u"TN", '9', u"", '9', u"", Effetto::Nessuno},
        {u"TN", 27, u"", 27, u"", Effetto::Nessuno},
        {u"TN", '/', u"1", 0, u"1", Effetto::Beep},
        {u"TN", ',', u"1", 0, u"1", Effetto::Beep},
        {u"TN", 13, u"1", 0, u"1", Effetto::Tab},
        // CF and TM: capitals
        {u"CF", 'a', u"", 'A', u"", Effetto::Nessuno},
        {u"CF", 'z', u"", 'Z', u"", Effetto::Nessuno},
        {u"CF", 'Q', u"", 'Q', u"", Effetto::Nessuno},
        {u"CF", '4', u"", '4', u"", Effetto::Nessuno},
        {u"CF", 13, u"", 0, u"", Effetto::Tab},
        {u"TM", 'b', u"", 'B', u"", Effetto::Nessuno},
        {u"TM", 0xE0, u"", 0xE0, u"", Effetto::Nessuno},   // accented letters stay as typed
        {u"TM", '-', u"", '-', u"", Effetto::Nessuno},
        {u"TM", 13, u"", 0, u"", Effetto::Tab},
        // TX
        {u"TX", 'a', u"", 'a', u"", Effetto::Nessuno},
        {u"TX", 13, u"", 0, u"", Effetto::Tab},
        // unknown: nothing filtered
        {u"ZZ", 'a', u"", 'a', u"", Effetto::Nessuno},
        {u"ZZ", 13, u"", 13, u"", Effetto::Nessuno},
        {u"nd", 'x', u"", 'x', u"", Effetto::Nessuno},
    };
    // The key and the text are copied into mutable locals because TestKey rewrites them in place.
    for (const CasoTasto& c : casi) {
        const QString sel = QString::fromUtf16(c.sel);
        int ka = c.ka;
        QString testo = QString::fromUtf16(c.testo);
        const Effetto effetto = IOCont::TestKey(sel, ka, testo);
        // The label is built after the call, so it shows the text as rewritten, next to the
        // original key code.
        const std::string caso = descrivi(sel, testo) + " key " + std::to_string(c.ka);
        EXPECT_EQ(ka, c.kaAtteso) << caso;
        EXPECT_EQ(testo, QString::fromUtf16(c.testoAtteso)) << caso;
        EXPECT_EQ(effetto, c.effetto) << caso;
    }
    // The overload without a text argument still upper-cases letters for TM.
    int ka = 'a';
    EXPECT_EQ(IOCont::TestKey(u"TM"_s, ka), Effetto::Nessuno);
    EXPECT_EQ(ka, 'A');
}

TEST_F(IOContTest, TestColorByFieldType)
{
    // Sfondo is the colour expected when a field that is not required is blank, zero or
    // unreadable. In that case, as with AL "abc", the text is left untouched.
    const Vb::Colore Sfondo = ColoreSfondoFinestra;
    const CasoColore casi[] = {
        // AL: 0..100, two decimals
        {u"AL", u"100", false, false, 0, 0, 0, ColoreValido, u"100,00"},
        {u"AL", u"100,01", false, false, 0, 0, 0, ColoreNonValido, u"100,01"},
        {u"AL", u"5,555", false, false, 0, 0, 0, ColoreValido, u"5,56"},
        {u"AL", u"0,5", false, false, 0, 0, 0, ColoreValido, u"0,50"},
        {u"AL", u"-1", false, false, 0, 0, 0, ColoreNonValido, u"-1"},
        {u"AL", u"0", false, false, 0, 0, 0, Sfondo, u"0"},
        {u"AL", u"0", true, false, 0, 0, 0, ColoreObbligatorio, u"0"},
        {u"AL", u"abc", false, false, 0, 0, 0, Sfondo, u"abc"},
        // ND: grouping and decimals of Tipo
        {u"ND", u"1234,5", false, false, 2, 0, 0, ColoreValido, u"1.234,50"},
        {u"ND", u"1.000.000", false, false, 2, 0, 0, ColoreValido, u"1.000.000,00"},
        {u"ND", u"10.000.000.000", false, false, 2, 0, 0, ColoreNonValido, u"10000000000"},
        {u"ND", u"9.999.999.999,99", false, false, 2, 0, 0, ColoreValido, u"9.999.999.999,99"},
        {u"ND", u"-9.999.999.999", false, false, 2, 0, 0, ColoreValido, u"-9.999.999.999,00"},
        {u"ND", u"-10.000.000.000", false, false, 2, 0, 0, ColoreNonValido, u"-10000000000"},
        {u"ND", u"2,5", false, false, 0, 0, 0, ColoreValido, u"3"},
        {u"ND", u"-2,5", false, false, 0, 0, 0, ColoreValido, u"-2"},
        {u"ND", u"-12,345", false, false, 1, 0, 0, ColoreValido, u"-12,3"},
        {u"ND", u"8,3", false, false, 2, 0, 0, ColoreValido, u"8,30"},
        {u"ND", u"0", false, false, 2, 0, 0, Sfondo, u"0"},
        {u"ND", u"", false, false, 2, 0, 0, Sfondo, u""},
        {u"ND", u"", true, false, 2, 0, 0, ColoreObbligatorio, u""},
        {u"ND", u"0,00", true, false, 2, 0, 0, ColoreObbligatorio, u"0,00"},
        // DT
        {u"DT", u"01022005", false, false, 0, 0, 0, ColoreValido, u"01/02/2005"},
        {u"DT", u"01/02/2005", false, false, 0, 0, 0, ColoreValido, u"01/02/2005"},
        {u"DT", u"31/04/2005", false, false, 0, 0, 0, ColoreNonValido, u"31/04/2005"},
        {u"DT", u"31042005", false, false, 0, 0, 0, ColoreNonValido, u"31/04/2005"},
        {u"DT", u"00/00/0000", false, false, 0, 0, 0, ColoreNonValido, u"00/00/0000"},
        {u"DT", u"00/00/0000", false, true, 0, 0, 0, ColoreValido, u"00/00/0000"},
        {u"DT", u"29/02/1900", false, false, 0, 0, 0, ColoreNonValido, u"29/02/1900"},
        {u"DT", u"02/2005", false, false, 1, 0, 0, ColoreValido, u"02/2005"},
        {u"DT", u"13/2005", false, false, 1, 0, 0, ColoreNonValido, u"13/2005"},
        {u"DT", u"", false, false, 0, 0, 0, Sfondo, u""},
        {u"DT", u"   ", true, false, 0, 0, 0, ColoreObbligatorio, u""},   // blanks alone are nothing
        {u"DT", u"1/2/2009", false, false, 0, 0, 0, ColoreValido, u"01/02/2009"},
        {u"DT", u"1/2/2009", false, false, 1, 0, 0, ColoreNonValido, u"1/2/2009"},
        {u"DT", u"0102200a", false, false, 0, 0, 0, ColoreNonValido, u"0102200a"},
        {u"DT", u"", true, false, 1, 0, 0, ColoreObbligatorio, u""},
        {u"DT", u"01/02/2005", false, false, 2, 0, 0, 0, u"01/02/2005"},
        // CF
        {u"CF", u"12345678903", false, false, 0, 0, 0, ColoreValido, u"12345678903"},
        {u"CF", u"12345678904", false, false, 0, 0, 0, ColoreCodFiscErrato, u"12345678904"},
        {u"CF", u"RSSMRA80A01H501U", false, false, 0, 0, 0, ColoreValido, u"RSSMRA80A01H501U"},
        {u"CF", u"RSSMRA80A01H501A", false, false, 0, 0, 0, ColoreCodFiscErrato, u"RSSMRA80A01H501A"},
        {u"CF", u"RSSMRA80A01H501U ", false, false, 0, 0, 0, ColoreCodFiscErrato, u"RSSMRA80A01H501U "},
        {u"CF", u"RSSMRA80A01H501", false, false, 0, 0, 0, ColoreNonValido, u"RSSMRA80A01H501"},
        {u"CF", u"", false, false, 0, 0, 0, Sfondo, u""},
        {u"CF", u"  ", true, false, 0, 0, 0, ColoreObbligatorio, u"  "},
        // TM
        {u"TM", u"AB", false, false, 2, 0, 0, ColoreValido, u"AB"},
        {u"TM", u"A", false, false, 2, 0, 0, ColoreNonValido, u"A"},
        {u"TM", u"A ", false, false, 2, 0, 0, ColoreValido, u"A "},   // the untrimmed length counts
        {u"TM", u"QUALSIASI", false, false, 0, 0, 0, ColoreValido, u"QUALSIASI"},
        {u"TM", u" ", false, false, 2, 0, 0, Sfondo, u" "},
        {u"TM", u"", true, false, 0, 0, 0, ColoreObbligatorio, u""},
        // TN
        {u"TN", u"13", false, false, 0, 1, 12, ColoreNonValido, u"13"},
        {u"TN", u"12", false, false, 0, 1, 12, ColoreValido, u"12"},
        {u"TN", u"0", false, false, 0, 1, 12, ColoreValido, u"0"},
        {u"TN", u"", false, false, 0, 1, 12, ColoreValido, u"0"},
        {u"TN", u"0", true, false, 0, 1, 12, ColoreObbligatorio, u"0"},
        {u"TN", u"", true, false, 0, 1, 12, ColoreObbligatorio, u""},
        {u"TN", u"", false, false, 0, 0, 0, Sfondo, u""},
        {u"TN", u"3", false, false, 0, -5, 0, ColoreNonValido, u"3"},   // Mx 0 admits no positive value
        {u"TN", u"-3", false, false, 0, -5, 0, ColoreValido, u"-3"},
        {u"TN", u"5", false, false, 2, 1, 12, ColoreNonValido, u"5"},   // length before range
        {u"TN", u"05", false, false, 2, 1, 12, ColoreValido, u"05"},
        {u"TN", u"99999", false, false, 0, 0, 0, ColoreValido, u"99999"},
        // TX
        {u"TX", u"x", false, false, 0, 0, 0, ColoreValido, u"x"},
        {u"TX", u"  ", false, false, 0, 0, 0, Sfondo, u"  "},
        {u"TX", u"", true, false, 0, 0, 0, ColoreObbligatorio, u""},
        // unknown
        {u"ZZ", u"", true, false, 0, 0, 0, 0, u""},
    };
    // Silence is set before every call, so verdicts are checked without any box reaching Fake.
    for (const CasoColore& c : casi) {
        const QString sel = QString::fromUtf16(c.sel);
        QString testo = QString::fromUtf16(c.testo);
        // This label is built before the call and so shows the input text.
        const std::string caso = descrivi(sel, testo) + " obb " + std::to_string(c.obb) + " speciale "
                                 + std::to_string(c.speciale) + " tipo " + std::to_string(c.tipo);
        QuoridMod::ImpostaVisMsgBoxStop(true);
        EXPECT_EQ(IOCont::TestColor(sel, testo, c.obb, c.speciale, c.tipo, c.mn, c.mx), c.atteso) << caso;
        EXPECT_EQ(testo, QString::fromUtf16(c.testoAtteso)) << caso;
    }
    // Proves that, with silence on, no verdict in the table recorded a box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// The value judged is the one kept, rounded to the field's own decimals however many: a rewritten text, judged
// again (as it is when the box is left a second time), gets the verdict it got the first time. A value that is
// not zero but rounds to zero is not valid: never an empty (required) field.
TEST_F(IOContTest, RoundedValuesAreJudgedOnceForAll)
{
    // Sfondo names the background colour here too, for the one blank, non-required row.
    const Vb::Colore Sfondo = ColoreSfondoFinestra;
    // Each row is judged on the value rounded to Tipo decimals (two for AL). For example, AL
    // "100,005" rounds to 100,01, which is over 100, so it is invalid and kept as typed. "100,004"
    // rounds to 100,00 and is valid. "0,004" rounds to zero but is not zero, so it is invalid
    // rather than empty. "1e400" overflows and is invalid.
    const CasoColore casi[] = {
        {u"AL", u"0,001", true, false, 0, 0, 0, ColoreNonValido, u"0,001"},
        {u"AL", u"0,004", false, false, 0, 0, 0, ColoreNonValido, u"0,004"},
        {u"AL", u"0,005", false, false, 0, 0, 0, ColoreValido, u"0,01"},
        {u"AL", u"100,004", false, false, 0, 0, 0, ColoreValido, u"100,00"},
        {u"AL", u"100,005", false, false, 0, 0, 0, ColoreNonValido, u"100,005"},
        {u"ND", u"0,4", true, false, 0, 0, 0, ColoreNonValido, u"0,4"},
        {u"ND", u"-0,4", false, false, 0, 0, 0, ColoreNonValido, u"-0,4"},
        {u"ND", u"0,004", true, false, 2, 0, 0, ColoreNonValido, u"0,004"},
        {u"ND", u"0,00", true, false, 2, 0, 0, ColoreObbligatorio, u"0,00"},
        {u"ND", u"9.999.999.999,5", false, false, 0, 0, 0, ColoreNonValido, u"9999999999,5"},
        {u"ND", u"-9.999.999.999,4", false, false, 0, 0, 0, ColoreValido, u"-9.999.999.999"},
        {u"ND", u"1e400", false, false, 2, 0, 0, ColoreNonValido, u"1e400"},
        // More than 4 decimals (Tipo 6 and 10 in the data fields).
        {u"ND", u"0,0000001", true, false, 6, 0, 0, ColoreNonValido, u"0,0000001"},
        {u"ND", u"0,0000001", false, false, 6, 0, 0, ColoreNonValido, u"0,0000001"},
        {u"ND", u"0,0000005", true, false, 6, 0, 0, ColoreValido, u"0,000001"},
        {u"ND", u"-0,0000005", false, false, 6, 0, 0, ColoreNonValido, u"-0,0000005"},   // halves towards plus
        {u"ND", u"1,234565", false, false, 5, 0, 0, ColoreValido, u"1,23457"},
        {u"ND", u"1.234,5678904", false, false, 6, 0, 0, ColoreValido, u"1.234,567890"},
        {u"ND", u"0,00000004", false, false, 7, 0, 0, ColoreNonValido, u"0,00000004"},
        {u"ND", u"12,123456785", false, false, 8, 0, 0, ColoreValido, u"12,12345679"},
        {u"ND", u"0,0000000001", false, false, 9, 0, 0, ColoreNonValido, u"0,0000000001"},
        {u"ND", u"0,00000000004", true, false, 10, 0, 0, ColoreNonValido, u"0,00000000004"},
        {u"ND", u"0,00000000005", true, false, 10, 0, 0, ColoreValido, u"0,0000000001"},
        {u"ND", u"0", true, false, 10, 0, 0, ColoreObbligatorio, u"0"},
        {u"ND", u"", false, false, 8, 0, 0, Sfondo, u""},
    };
    // One silence call serves all rows, since nothing here turns it back off before TearDown.
    QuoridMod::ImpostaVisMsgBoxStop(true);
    for (const CasoColore& c : casi) {
        const QString sel = QString::fromUtf16(c.sel);
        QString testo = QString::fromUtf16(c.testo);
        const std::string caso = descrivi(sel, testo) + " obb " + std::to_string(c.obb) + " tipo " + std::to_string(c.tipo);
        // Mn and Mx are left to their defaults, because only ND and AL rows appear.
        const Vb::Colore prima = IOCont::TestColor(sel, testo, c.obb, c.speciale, c.tipo);
        EXPECT_EQ(prima, c.atteso) << caso;
        EXPECT_EQ(testo, QString::fromUtf16(c.testoAtteso)) << caso;
        // The rewritten text is kept so the second call can be shown to leave it as it is.
        const QString riscritto = testo;
        // Judging the rewritten text again must give the same colour. For example, "0,005" becomes
        // "0,01" and is valid, and "0,01" then stays valid and unchanged.
        EXPECT_EQ(IOCont::TestColor(sel, testo, c.obb, c.speciale, c.tipo), prima) << caso << " judged again";
        EXPECT_EQ(testo, riscritto) << caso << " judged again";
    }
}

// Each invalid or required verdict must show exactly one Critico box with an Ok button. Its text
// depends on the verdict and its title on the selector: Valore for ND, Aliquota for AL, Data for
// DT, Cod. Fisc./P.IVA for CF and Testo for the rest. Valid, background and unknown-selector
// results show none.
TEST_F(IOContTest, WarningBoxesBelongToTheVerdict)
{
    struct Caso {
        const char16_t* sel;
        const char16_t* testo;
        bool obb;
        // Both messaggio and titolo are empty for rows that expect no box.
        const char16_t* messaggio;   // empty: no box
        const char16_t* titolo;
    };
    const Caso casi[] = {
        {u"ND", u"10.000.000.000", false, u"DATO NON VALIDO!!!", u"Valore"},
        {u"AL", u"", true, u"CAMPO OBBLIGATORIO!!!", u"Aliquota"},
        {u"DT", u"31/04/2005", false, u"DATO NON VALIDO!!!", u"Data"},
        {u"CF", u"RSSMRA80A01H501A", false, u"Codice Fiscale o Partita IVA ERRATO/A!!!", u"Cod. Fisc./P.IVA"},
        {u"CF", u"RSSMRA80A01H50", false, u"DATO NON VALIDO!!!", u"Cod. Fisc./P.IVA"},
        {u"TM", u"", true, u"CAMPO OBBLIGATORIO!!!", u"Testo"},
        {u"TN", u"0", true, u"CAMPO OBBLIGATORIO!!!", u"Testo"},
        {u"TX", u"", true, u"CAMPO OBBLIGATORIO!!!", u"Testo"},
        {u"TX", u"ok", false, u"", u""},
        {u"ND", u"", false, u"", u""},
        {u"ZZ", u"", true, u"", u""},
    };
    for (const Caso& c : casi) {
        // The recorded boxes are cleared for each row, so the size check below counts only this
        // call.
        Fake::messaggi().mostrati.clear();
        QString testo = QString::fromUtf16(c.testo);
        // The three-argument call leaves speciale, Tipo and the bounds at their defaults.
        IOCont::TestColor(QString::fromUtf16(c.sel), testo, c.obb);
        const QString atteso = QString::fromUtf16(c.messaggio);
        if (atteso.isEmpty()) {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << descrivi(QString::fromUtf16(c.sel), testo);
            continue;
        }
        // ASSERT stops the row before first() can be called on an empty list.
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << descrivi(QString::fromUtf16(c.sel), testo);
        const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
        EXPECT_EQ(m.testo, atteso);
        EXPECT_EQ(m.titolo, QString::fromUtf16(c.titolo));
        EXPECT_EQ(m.icona, Servizi::Icona::Critico);
        EXPECT_EQ(m.pulsanti, Servizi::Pulsanti::Ok);
    }
}

// VisMsgBox decides from the colour and the title whether a box is shown at all.
TEST_F(IOContTest, VisMsgBoxRules)
{
    // ColoreCodFiscErrato shows nothing under the Testo title.
    IOCont::VisMsgBox(ColoreCodFiscErrato, u"Testo"_s);   // only under the fiscal-code title
    // Valid and background colours never show a box, whatever the title.
    IOCont::VisMsgBox(ColoreValido, u"Valore"_s);
    IOCont::VisMsgBox(ColoreSfondoFinestra, u"Valore"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // ColoreNonValido shows a box under whatever title the caller passes.
    IOCont::VisMsgBox(ColoreNonValido, u"Mio titolo"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Mio titolo"_s);
}

// The VisMsgBoxStop property reads the same shared switch from every IOCont. Setting it through
// one instance is seen by another, both by its getter and through the Qt property system.
TEST_F(IOContTest, VisMsgBoxStopSilencesEveryValidatorButKeepsColours)
{
    IOCont a, b;
    QStringList notifiche;
    // Only a is connected, so the notification list records changes made through a alone.
    QObject::connect(&a, &ControlloQuorid::proprietaCambiata, &a, [&notifiche](const QString& n) { notifiche << n; });
    EXPECT_FALSE(b.VisMsgBoxStop());
    a.setVisMsgBoxStop(true);
    // Setting the switch emits proprietaCambiata once, with the property name as its argument.
    EXPECT_EQ(notifiche, QStringList{u"VisMsgBoxStop"_s});
    EXPECT_TRUE(b.VisMsgBoxStop());
    EXPECT_TRUE(b.property("VisMsgBoxStop").toBool());

    // While silenced, TestColor still returns each failing colour (invalid, required, fiscal-code
    // error) but records no box.
    QString testo = u"31/04/2005"_s;
    EXPECT_EQ(IOCont::TestColor(u"DT"_s, testo), ColoreNonValido);
    QString vuoto;
    EXPECT_EQ(IOCont::TestColor(u"TX"_s, vuoto, true), ColoreObbligatorio);
    QString cf = u"RSSMRA80A01H501A"_s;
    EXPECT_EQ(IOCont::TestColor(u"CF"_s, cf), ColoreCodFiscErrato);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // Turning the switch off through b's Qt property also turns it off for a. The next invalid
    // date then shows one box with the invalid-data text.
    b.setProperty("VisMsgBoxStop", false);
    EXPECT_FALSE(a.VisMsgBoxStop());
    EXPECT_EQ(IOCont::TestColor(u"DT"_s, testo), ColoreNonValido);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
}

// An IOCont ignores resize and keeps its own size of 37 by 36, whatever size is asked for.
TEST_F(IOContTest, KeepsItsSize)
{
    IOCont c;
    c.resize(300, 200);
    EXPECT_EQ(c.size(), QSize(37, 36));
}
