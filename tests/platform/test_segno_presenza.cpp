// The marks that other clerks' programs see, looked at from a real second process (this test program started
// again), while this one takes, shares, looks at and lets go of them.

#include "platform/SegnoPresenza.h"
#include "support/AmbienteTest.h"
#include "support/Figlio.h"

#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

// The other process: whether the mark is held by another process, and whether it takes it shared and exclusive.
TEST(AltroProcessoSegno, DISABLED_Guarda)
{
    const QString percorso = qEnvironmentVariable("VARNEL_PROVA_SEGNO");
    const bool tenuto = SegnoPresenza::TenutoDaAltri(percorso);
    SegnoPresenza segno(percorso);
    const bool condiviso = segno.prendi(SegnoPresenza::Modo::Condiviso);
    segno.rilascia();
    const bool esclusivo = segno.prendi(SegnoPresenza::Modo::Esclusivo);
    segno.rilascia();
    std::printf("visto:%d%d%d\n", tenuto, condiviso, esclusivo);
}

class SegnoPresenza_ : public AmbienteTest {
protected:
    // "held by another, shared taken, exclusive taken" as the other process sees them, as three digits.
    QString visto() const
    {
        const EsitoFiglio figlio =
            EseguiFiglio(u"AltroProcessoSegno.DISABLED_Guarda"_s, {{u"VARNEL_PROVA_SEGNO"_s, segno_}});
        const qsizetype i = figlio.uscita.indexOf(u"visto:"_s);
        return i < 0 ? figlio.uscita : figlio.uscita.mid(i + 6, 3);
    }
    QString segno_ = percorso(u".Erogante-005.lck"_s);
};

TEST_F(SegnoPresenza_, OtherProcessesSeeTheMarkAsLongAsOneHolderHereKeepsIt)
{
    EXPECT_EQ(visto(), u"011"_s);
    {
        SegnoPresenza primo(segno_);
        ASSERT_TRUE(primo.prendi(SegnoPresenza::Modo::Condiviso));
        EXPECT_EQ(visto(), u"110"_s);
        // Holders here never exclude each other, nor see themselves as others; one going, or a look at the file
        // from here, leaves the mark held.
        EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(segno_));
        EXPECT_EQ(visto(), u"110"_s);
        {
            SegnoPresenza secondo(segno_);
            ASSERT_TRUE(secondo.prendi(SegnoPresenza::Modo::Esclusivo));
            EXPECT_EQ(visto(), u"100"_s);
        }
        EXPECT_EQ(visto(), u"110"_s);
    }
    EXPECT_EQ(visto(), u"011"_s);

    // An exclusive mark let go with its file: gone for everyone.
    SegnoPresenza esclusivo(segno_);
    ASSERT_TRUE(esclusivo.prendi(SegnoPresenza::Modo::Esclusivo));
    EXPECT_EQ(visto(), u"100"_s);
    esclusivo.rilasciaERimuovi();
    EXPECT_FALSE(QFile::exists(segno_));
    EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(segno_));
}
