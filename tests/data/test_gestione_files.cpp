/*
 * Tests the dialog and text helpers of data/GestioneFiles.h. The fake dialogs of the test support
 * hand out queued answers in order and record each request, so the converted filter and the titles
 * can be checked. SostituisciTesto is checked for making a single pass over the text and for
 * finishing in time.
 */
#include "data/GestioneFiles.h"
#include "support/AmbienteTest.h"
#include "support/Scadenza.h"

using namespace Qt::StringLiterals;

class Dialoghi : public AmbienteTest {};

TEST_F(Dialoghi, ApriFileDialogConvertsTheFilterAndReturnsThePath)
{
    Fake::dialoghi().rispondi(u"/dati/pres.txt"_s);
    // The pipe-separated name|pattern pairs become names joined by ';;'. The space after a name is
    // trimmed, and a name without its pattern gets it appended, as 'Archivi|*.mdb' becomes
    // 'Archivi (*.mdb)' below.
    EXPECT_EQ(ApriFileDialog(u"File di testo (*.txt)|*.txt|Tutti i file (*.*) | *.*|"_s, u"Importa"_s, u"txt"_s),
              u"/dati/pres.txt"_s);
    ASSERT_EQ(Fake::dialoghi().richieste.size(), 1);
    EXPECT_EQ(Fake::dialoghi().richieste[0].filtro, u"File di testo (*.txt);;Tutti i file (*.*)"_s);
    EXPECT_EQ(Fake::dialoghi().richieste[0].titolo, u"Importa"_s);
    // An empty answer comes back unchanged.
    Fake::dialoghi().rispondi(QString());
    EXPECT_EQ(ApriFileDialog(u"Archivi|*.mdb"_s, u"T"_s, u"mdb"_s), QString());
    EXPECT_EQ(Fake::dialoghi().richieste[1].filtro, u"Archivi (*.mdb)"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Dialoghi, SelezionaCartellaTitles)
{
    // Three answers are queued, and the three calls take them in order.
    Fake::dialoghi().rispondi(u"/backup"_s);
    Fake::dialoghi().rispondi(QString());
    Fake::dialoghi().rispondi(QString());
    EXPECT_EQ(SelezionaCartella(u"0"_s), u"/backup"_s);
    EXPECT_EQ(SelezionaCartella(u"1"_s), QString());
    EXPECT_EQ(SelezionaCartella(u"Scegli"_s), QString());
    // '0' and '1' pick fixed destination and origin titles; any other text is the title itself.
    EXPECT_EQ(Fake::dialoghi().titoliCartella,
              (QStringList{u"Selezionare la destinazione dati!"_s, u"Selezionare l'origine dati!"_s, u"Scegli"_s}));
}

TEST(SostituisciTesto, Replacements)
{
    EXPECT_EQ(SostituisciTesto(u"1.234.5"_s, u"."_s, u","_s), u"1,234,5"_s);
    EXPECT_EQ(SostituisciTesto(u"abc"_s, u"x"_s, u"y"_s), u"abc"_s);
    // One pass over the original text: what a replacement forms with the text after it is not searched again.
    EXPECT_EQ(SostituisciTesto(u"aab"_s, u"ab"_s, u"b"_s), u"ab"_s);
    // A replacement that holds the searched text is not searched again.
    EXPECT_EQ(SostituisciTesto(u"a.b"_s, u"."_s, u".."_s), u"a..b"_s);
    const QString lungo = QString(40000, u'x') + u'.';
    EXPECT_EQ(SostituisciTesto(lungo, u"."_s, u","_s), QString(40000, u'x') + u',');
}

TEST(SostituisciTesto, EndsWhateverTheReplacementForms)
{
    // Replacements that form the searched text again with their neighbours once grew the text for ever.
    struct Caso {
        QString testo, cercato, sostituto, atteso;
    };
    // In the first case the only match, at index 1, gives 'a' + 'bbaa' = 'abbaa', and the new 'ab'
    // it forms is left as it is.
    const Caso casi[] = {
        {u"aab"_s, u"ab"_s, u"bbaa"_s, u"abbaa"_s},
        {u"abb"_s, u"ab"_s, u"bbaa"_s, u"bbaab"_s},
        {u"aaab"_s, u"ab"_s, u"bbaa"_s, u"aabbaa"_s},
        {u"abab"_s, u"ab"_s, u"ba"_s, u"baba"_s},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FinisceEntro([&] { return SostituisciTesto(c.testo, c.cercato, c.sostituto); }), c.atteso)
            << c.testo.toStdString() << " " << c.cercato.toStdString() << " " << c.sostituto.toStdString();

    // Many occurrences in one pass, not a new search from the start after each (which took minutes here).
    const QString molti = QStringLiteral("x.").repeated(400000);
    const QString sostituiti = FinisceEntro([&] { return SostituisciTesto(molti, u"."_s, u","_s); });
    EXPECT_EQ(sostituiti, QStringLiteral("x,").repeated(400000));
}
