/*
 * Tests TirvoDE, which knows the paths of four files (archive 04, the employers' archive, KovTMP
 * in the program folder, archive 24) and opens a file only when an operation needs it. The fixture
 * creates KovTMP with MSGElaborazione and ArchErog with AnaErog, opens its own connection to
 * ArchErog and sets the global paths, which TearDown clears. The tests check that the paths are
 * taken when the object is built, and that rows written after SvuotaMSGElaborazione read back in
 * order through MSGElaboraz. They also check that every read or write fails with a box when KovTMP
 * is missing.
 */
#include "ArchiviDP.h"

#include "data/TirvoDE.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

class TirvoDE_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        ArchiviDP::crea(kovTmp(), u"KovTMP.mdb"_s, {u"MSGElaborazione"_s});
        ArchiviDP::crea(percorso(u"ArchErog.mdb"_s), u"ArchErog.mdb"_s, {u"AnaErog"_s});
        // This connection is the one counted on ArchErog below, not one of de's.
        cnErog = ApriConnessione(percorso(u"ArchErog.mdb"_s));
        PathARC04 = percorso(u"007ARC04.mdb"_s);
        PathARC24 = percorso(u"007ARC24.mdb"_s);
    }
    void TearDown() override
    {
        cnErog.chiudi();
        cnErog = Connessione();
        // Clearing the globals keeps a later test from inheriting this test's archive paths.
        PathARC04.clear();
        PathARC24.clear();
        AmbienteTest::TearDown();
    }
    QString kovTmp() const { return QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s); }
};

TEST_F(TirvoDE_, IPercorsiSonoQuelliDellaCreazioneEUnFileSiApreSoloSeServe)
{
    TirvoDE de;
    // The global changes after de was built, but de still reports the path it had at construction.
    PathARC04 = percorso(u"008ARC04.mdb"_s);
    EXPECT_EQ(de.percorso(TirvoDE::Collegamento::Arc04), percorso(u"007ARC04.mdb"_s));
    EXPECT_EQ(de.percorso(TirvoDE::Collegamento::AnaErog), percorso(u"ArchErog.mdb"_s));
    EXPECT_EQ(de.percorso(TirvoDE::Collegamento::KOVTMP), kovTmp());
    EXPECT_EQ(de.percorso(TirvoDE::Collegamento::F24), percorso(u"007ARC24.mdb"_s));
    // Building the object opens nothing.
    EXPECT_EQ(ConnessioniAperteSu(kovTmp()), 0);

    ASSERT_TRUE(de.SvuotaMSGElaborazione());
    // The first operation opens KovTMP; the next one reuses that connection, so the count stays at
    // 1.
    EXPECT_EQ(ConnessioniAperteSu(kovTmp()), 1);
    ASSERT_TRUE(de.AggiungiMSGElaborazione(u"x"_s));
    EXPECT_EQ(ConnessioniAperteSu(kovTmp()), 1);
    EXPECT_EQ(ConnessioniAperteSu(percorso(u"ArchErog.mdb"_s)), 1);   // cnErog's own

    // Archive 04 does not exist: only asking for it tells so, through GetADOcn's box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // 007ARC04.mdb was never created, so opening it fails and GetADOcn shows one box naming the
    // file.
    EXPECT_FALSE(de.apri(TirvoDE::Collegamento::Arc04));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"007ARC04.mdb"_s));
}

TEST_F(TirvoDE_, ScriveERileggeLeRigheInOrdine)
{
    {
        // A row left by an earlier object, destroyed at the end of its scope;
        // SvuotaMSGElaborazione must remove it, or the count below would be 4.
        TirvoDE prima;
        ASSERT_TRUE(prima.AggiungiMSGElaborazione(u"resto di un report precedente"_s));
    }
    TirvoDE de;
    ASSERT_TRUE(de.SvuotaMSGElaborazione());
    // With one argument the text goes into Erogante and the other two columns stay Null.
    ASSERT_TRUE(de.AggiungiMSGElaborazione(u"Schema duplicazione: Schema dell'anno"_s));
    ASSERT_TRUE(de.AggiungiMSGElaborazione(u"002 - L'Aquila S.r.l."_s, u"Voce Protetta non duplicata"_s, u"0100 Paga"_s));
    ASSERT_TRUE(de.AggiungiMSGElaborazione(u"003 - Beta"_s, u"Voce Protetta non duplicata"_s, u"0007 Ore"_s));
    // Rows come back in the order they were added, which the checks by row index rely on.
    const Risultato<Recordset> rs = de.MSGElaboraz();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->nomiCampi(), (QStringList{u"Erogante"_s, u"Messaggio"_s, u"Voce"_s}));
    ASSERT_EQ(rs->conteggio(), 3);
    EXPECT_EQ(rs->valore(0, 0).toString(), u"Schema duplicazione: Schema dell'anno"_s);
    EXPECT_TRUE(rs->valore(0, 1).isNull());
    EXPECT_TRUE(rs->valore(0, 2).isNull());
    EXPECT_EQ(rs->valore(1, 0).toString(), u"002 - L'Aquila S.r.l."_s);
    EXPECT_EQ(rs->valore(1, 1).toString(), u"Voce Protetta non duplicata"_s);
    EXPECT_EQ(rs->valore(1, 2).toString(), u"0100 Paga"_s);
    EXPECT_EQ(rs->valore(2, 0).toString(), u"003 - Beta"_s);
    EXPECT_EQ(rs->valore(2, 2).toString(), u"0007 Ore"_s);
}

TEST_F(TirvoDE_, SenzaKovTmpLeScrittureDannoErrore)
{
    // With KovTMP gone, each of the three calls fails and shows its own box, hence 3 boxes.
    ASSERT_TRUE(QFile::remove(kovTmp()));
    TirvoDE de;
    EXPECT_FALSE(de.SvuotaMSGElaborazione());
    EXPECT_FALSE(de.AggiungiMSGElaborazione(u"x"_s));
    EXPECT_FALSE(de.MSGElaboraz());
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 3);
}
