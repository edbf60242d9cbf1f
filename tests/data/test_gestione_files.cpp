#include "data/GestioneFiles.h"
#include "support/AmbienteTest.h"

using namespace Qt::StringLiterals;

class Dialoghi : public AmbienteTest {};

TEST_F(Dialoghi, ApriFileDialogConvertsTheFilterAndReturnsThePath)
{
    Fake::dialoghi().rispondi(u"/dati/pres.txt"_s);
    EXPECT_EQ(ApriFileDialog(u"File di testo (*.txt)|*.txt|Tutti i file (*.*) | *.*|"_s, u"Importa"_s, u"txt"_s),
              u"/dati/pres.txt"_s);
    ASSERT_EQ(Fake::dialoghi().richieste.size(), 1);
    EXPECT_EQ(Fake::dialoghi().richieste[0].filtro, u"File di testo (*.txt);;Tutti i file (*.*)"_s);
    EXPECT_EQ(Fake::dialoghi().richieste[0].titolo, u"Importa"_s);
    Fake::dialoghi().rispondi(QString());
    EXPECT_EQ(ApriFileDialog(u"Archivi|*.mdb"_s, u"T"_s, u"mdb"_s), QString());
    EXPECT_EQ(Fake::dialoghi().richieste[1].filtro, u"Archivi (*.mdb)"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Dialoghi, SelezionaCartellaTitles)
{
    Fake::dialoghi().rispondi(u"/backup"_s);
    Fake::dialoghi().rispondi(QString());
    Fake::dialoghi().rispondi(QString());
    EXPECT_EQ(SelezionaCartella(u"0"_s), u"/backup"_s);
    EXPECT_EQ(SelezionaCartella(u"1"_s), QString());
    EXPECT_EQ(SelezionaCartella(u"Scegli"_s), QString());
    EXPECT_EQ(Fake::dialoghi().titoliCartella,
              (QStringList{u"Selezionare la destinazione dati!"_s, u"Selezionare l'origine dati!"_s, u"Scegli"_s}));
}

TEST(SostituisciTesto, Replacements)
{
    EXPECT_EQ(SostituisciTesto(u"1.234.5"_s, u"."_s, u","_s), u"1,234,5"_s);
    EXPECT_EQ(SostituisciTesto(u"abc"_s, u"x"_s, u"y"_s), u"abc"_s);
    EXPECT_EQ(SostituisciTesto(u"aab"_s, u"ab"_s, u"b"_s), u"b"_s);   // restarts from the beginning
    EXPECT_EQ(SostituisciTesto(u"a.b"_s, u"."_s, u".."_s), u"a..b"_s);   // ends even so
    const QString lungo = QString(40000, u'x') + u'.';
    EXPECT_EQ(SostituisciTesto(lungo, u"."_s, u","_s), QString(40000, u'x') + u',');
}
