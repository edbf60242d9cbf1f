/*
 * Checks how a worker field number picks its table in archive 05, and then the group of those
 * tables opened together over one connection. The fixture writes a few fields for workers 1 to 3.
 * ApriTabelleDP opens the group, trova puts every table on one worker, and valore reads a field
 * through the table its number maps to. The tests also cover a table that fails to open and
 * closing a group that is only partly open.
 */
#include "ArchiviDP.h"

#include "data/TabelleDP.h"
#include "support/AmbienteTest.h"

using namespace Qt::StringLiterals;

TEST(TabellaCampoDP, NumeroETabella)
{
    // Ranges as the cases show them: 101–250 CodiciDP, 251–300 DateDP, then ten NumDP tables of
    // 170 numbers each (301–470 NumDP01, 471–640 NumDP02 … 1831–2000 NumDP10). Any number of 100
    // or less, above 2000 or negative maps to a null string.
    const QList<QPair<int, QString>> casi = {
        {0, {}},          {100, {}},        {101, u"CodiciDP"_s}, {250, u"CodiciDP"_s}, {251, u"DateDP"_s},
        {300, u"DateDP"_s}, {301, u"NumDP01"_s}, {470, u"NumDP01"_s}, {471, u"NumDP02"_s}, {640, u"NumDP02"_s},
        {641, u"NumDP03"_s}, {1831, u"NumDP10"_s}, {2000, u"NumDP10"_s}, {2001, {}},         {-301, {}}};
    for (const auto& [dp, tabella] : casi)
        EXPECT_EQ(TabellaCampoDP(dp), tabella) << dp;
}

class TabelleDP_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        cn_ = ArchiviDP::creaArchivio05(percorso(u"001ARC05.mdb"_s));
        // Every worker gets a value in CodiciDP, DateDP, NumDP01 and NumDP02. Field 2000 goes only
        // to workers 1 and 3, so worker 2 has no row in NumDP10.
        for (int codice : {1, 2, 3}) {
            ArchiviDP::campo(cn_, codice, 101, u"A"_s);
            ArchiviDP::campo(cn_, codice, 251, u"01/02/2026"_s);
            // Gives 1.5, 3 and 4.5, so the reads below can tell which worker each table stands on.
            ArchiviDP::campo(cn_, codice, 470, codice * 1.5);
            ArchiviDP::campo(cn_, codice, 471, codice * 10);
            if (codice != 2)
                ArchiviDP::campo(cn_, codice, 2000, -codice);
        }
        // Stores a Null in a CodiciDP field for worker 2, so a stored Null can be told from a
        // field with no row or no table.
        ArchiviDP::campo(cn_, 2, 150, QVariant());
    }
    Connessione cn_;
};

TEST_F(TabelleDP_, ApreIlGruppoESiPosizionaSulDipendente)
{
    TabelleDP t;
    ASSERT_TRUE(ApriTabelleDP(t, cn_));
    ASSERT_TRUE(t.aperte());
    // The column lists match the ranges above: NumDP01 has DP301 after its first column and
    // NumDP10 ends at DP2000.
    EXPECT_EQ(t.NumDP[0]->nomiCampi().at(1), u"DP301"_s);
    EXPECT_EQ(t.NumDP[9]->nomiCampi().last(), u"DP2000"_s);

    // Every table in the group moves to worker 3, so each valore below reads the row of that
    // worker in the table the number selects.
    ASSERT_TRUE(t.trova(3));
    EXPECT_EQ(t.valore(101).toString(), u"A"_s);
    EXPECT_EQ(t.valore(251).toString(), u"01/02/2026"_s);
    EXPECT_DOUBLE_EQ(t.valore(470).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(t.valore(471).toDouble(), 30);
    EXPECT_DOUBLE_EQ(t.valore(2000).toDouble(), -3);
    EXPECT_EQ((*t.CodiciDP)[u"CodDipendente"_s].toInt(), 3);

    // Worker 2 has no row in NumDP10: that table alone stands past its rows.
    ASSERT_TRUE(t.trova(2));
    // A stored Null reads as null, while field 2000 (table past its rows) and field 100 (no table)
    // read as empty.
    EXPECT_TRUE(t.valore(150).isNull());
    EXPECT_DOUBLE_EQ(t.valore(470).toDouble(), 3);
    EXPECT_TRUE(t.NumDP[9]->fine());
    EXPECT_TRUE(t.valore(2000).isEmpty());
    EXPECT_TRUE(t.valore(100).isEmpty());
    EXPECT_EQ(t.tabellaDi(2001), nullptr);

    // An unknown worker leaves CodiciDP past its rows, and reading through it then gives an empty
    // value.
    EXPECT_FALSE(t.trova(99));
    EXPECT_TRUE(t.CodiciDP->fine());
    EXPECT_TRUE(t.valore(101).isEmpty());
}

TEST_F(TabelleDP_, UnaTabellaCheNonSiApreLasciaIlGruppoChiusoENominaLaTabella)
{
    TabelleDP t;
    ASSERT_TRUE(ApriTabelleDP(t, cn_));
    // The first open succeeded, so the failing second open must also close the tables it had
    // opened. The failure is only returned in the Esito, with no box shown.
    ArchiviDP::esegui(cn_, u"DROP TABLE NumDP07"_s);
    const Esito e = ApriTabelleDP(t, cn_);
    ASSERT_FALSE(e);
    EXPECT_TRUE(e.descrizione().contains(u"NumDP07"_s)) << e.descrizione().toStdString();
    EXPECT_FALSE(t.CodiciDP.has_value());
    EXPECT_FALSE(t.NumDP[0].has_value());
    EXPECT_FALSE(t.trova(1));
    EXPECT_TRUE(t.valore(101).isEmpty());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(TabelleDP_, ChiudeSoloQuelleAperte)
{
    TabelleDP t;
    // Closing a group that was never opened must not fail.
    ChiudiTabelleDP(t);   // nothing open
    ASSERT_TRUE(ApriTabelleDP(t, cn_));
    // Resetting two members by hand makes aperte() false; ChiudiTabelleDP then closes only the
    // ones still open.
    t.DateDP.reset();
    t.NumDP[4].reset();
    EXPECT_FALSE(t.aperte());
    ChiudiTabelleDP(t);
    EXPECT_FALSE(t.CodiciDP.has_value());
    for (const auto& rs : t.NumDP)
        EXPECT_FALSE(rs.has_value());
    EXPECT_FALSE(t.trova(1));
}
