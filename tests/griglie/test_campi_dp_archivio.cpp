/*
 * Runs the same load and save against archive 04 of employer 1 as AmbienteProgramma builds it from
 * the template, so the SQL meets the real CampiDP and TeSCa columns rather than hand-made tables.
 * SetUp opens that file into the global cnARC04 that the grid functions read, and TearDown closes
 * and resets it. The tests check that every number from 101 to 2000 fills its row, that a save
 * with mask 1 | 4 writes the marked descriptions of the first and third grids and leaves the
 * second alone, and that mode 1 reads the monthly variables.
 */
#include "data/CampiDPGriglie.h"
#include "data/Database.h"
#include "data/GestGriglie.h"

#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QTableWidget>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The field-description grids on archive 04 of employer 1 as the template makes it, so that the load and the
// save meet the table and column names the archives really have.
class CampiDPArchivio : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // The grid functions read cnARC04 directly, so the archive is opened there rather than in
        // a fixture field.
        cnARC04 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cnARC04.aperta());
        griglie = nuoveGriglie();
    }

    void TearDown() override
    {
        cnARC04.chiudi();
        cnARC04 = Connessione();
        AmbienteProgramma::TearDown();
    }

    // Fresh grids let the second load read only what the archive holds, not what earlier edits
    // left in the cells.
    static std::array<std::unique_ptr<QTableWidget>, 3> nuoveGriglie()
    {
        return {std::make_unique<QTableWidget>(151, 3), std::make_unique<QTableWidget>(51, 3),
                std::make_unique<QTableWidget>(1701, 3)};
    }

    static bool carica(const std::array<std::unique_ptr<QTableWidget>, 3>& g, short modo = 0)
    {
        return CaricaGriglieCampiDP(modo, g[0].get(), g[1].get(), g[2].get());
    }

    QString deco(int n)
    {
        const Risultato<Recordset> rs =
            GetADOrs(u"SELECT Deco FROM CampiDP WHERE IDDP = ?"_s, cnARC04, nullptr, {n});
        EXPECT_TRUE(rs.riuscito());
        // "<missing>" tells a missing row apart from an empty or Null description, which both give
        // an empty string.
        return rs && !rs->vuoto() ? rs->valore(0, 0).toString() : u"<missing>"_s;
    }

    std::array<std::unique_ptr<QTableWidget>, 3> griglie;
};

} // namespace

TEST_F(CampiDPArchivio, LoadsEveryFieldOfTheTemplateIntoItsRow)
{
    ASSERT_TRUE(carica(griglie));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // The template holds every number from 101 to 2000: every data row is filled.
    const std::array<int, 3> base = {100, 250, 300};
    for (int k = 0; k < 3; ++k)
        for (int r = 1; r < griglie[k]->rowCount(); ++r)
            ASSERT_EQ(LeggiCella(griglie[k].get(), r, 1), QString::number(base[k] + r)) << k << '/' << r;

    struct Caso {
        int griglia, riga;
        QString descrizione;
    };
    const QList<Caso> casi = {
        {0, 21, u"Codice Mail"_s},      {0, 1, u""_s},   // a Null description
        {1, 17, u"Data assunzione"_s}, {2, 168, u"Codice filiale"_s},
        {2, 1700, u""_s},
    };
    for (const Caso& caso : casi)
        EXPECT_EQ(LeggiCella(griglie[caso.griglia].get(), caso.riga, 2), caso.descrizione)
            << caso.griglia << '/' << caso.riga;
}

TEST_F(CampiDPArchivio, SavesTheMarkedDescriptionsAndReadsThemBack)
{
    ASSERT_TRUE(carica(griglie));
    const auto modifica = [this](int k, int riga, const QString& testo) {
        ScriviCella(griglie[k].get(), riga, 2, testo);
        ImpostaColoreCella(griglie[k].get(), riga, 2, ColoreModificato);
    };
    modifica(0, 1, u"Data dell'evento"_s);
    // Outside mask 1 | 4, this edit to number 300 (250 + 50) is not saved, as the re-read checks.
    modifica(1, 50, u"FINE PERIODO"_s);   // grid 2 is not in the mask
    modifica(2, 1700, u"ULTIMO NUMERO"_s);
    modifica(2, 168, u""_s);

    ASSERT_TRUE(SalvaGriglieCampiDP(griglie[0].get(), griglie[1].get(), griglie[2].get(), 1 | 4));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(deco(101), u"Data dell'evento"_s);
    EXPECT_EQ(deco(300), u""_s);
    EXPECT_EQ(deco(2000), u"ULTIMO NUMERO"_s);
    // Number 468 is row 168 of the third grid, emptied above and saved as an empty text.
    EXPECT_EQ(deco(468), u""_s);
    // Number 121 (row 21) was not marked and keeps its template text.
    EXPECT_EQ(deco(121), u"Codice Mail"_s);

    const auto riletto = nuoveGriglie();
    ASSERT_TRUE(carica(riletto));
    EXPECT_EQ(LeggiCella(riletto[0].get(), 1, 2), u"Data dell'evento"_s);
    EXPECT_EQ(LeggiCella(riletto[1].get(), 50, 2), u""_s);
    EXPECT_EQ(LeggiCella(riletto[2].get(), 1700, 2), u"ULTIMO NUMERO"_s);
    EXPECT_EQ(LeggiCella(riletto[2].get(), 168, 2), u""_s);
}

TEST_F(CampiDPArchivio, LoadsTheMonthlyVariablesOfTheTemplate)
{
    ASSERT_TRUE(carica(griglie, 1));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // In mode 1, row 1 holds variable 1 and its default description.
    EXPECT_EQ(LeggiCella(griglie[0].get(), 1, 1), u"1"_s);
    EXPECT_EQ(LeggiCella(griglie[0].get(), 1, 2), u"Voce di default"_s);
    EXPECT_EQ(LeggiCella(griglie[0].get(), 150, 1), u"150"_s);
}
