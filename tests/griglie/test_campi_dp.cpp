/*
 * Tests CaricaGriglieCampiDP and SalvaGriglieCampiDP on an archive-04 file created empty for each
 * test, holding only hand-made CampiDP and TeSCa tables and published through the global cnARC04.
 * The three grids put field numbers 101–250, 251–300 and 301–2000 at row number minus 100, 250 and
 * 300, with the number in column 1 and the description in column 2. Mode 1 instead fills the first
 * grid from TeSCa. Saving writes back only the description cells marked with ColoreModificato in
 * the grids picked by a bit mask; a failed save writes nothing and keeps the marks. Errors reach
 * the fake message service as "Errore: code - text" followed by the function name.
 */
#include "data/CampiDPGriglie.h"
#include "data/Database.h"
#include "data/GestGriglie.h"

#include "support/AmbienteTest.h"

#include <QFile>
#include <QTableWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Archive 04 with the two tables the grids read, and the three grids of the data-field catalogue.
class CampiDP : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        const QString file = percorso(u"001ARC04.mdb"_s);
        // Opening the path for writing creates it as an empty file, which ApriConnessione then
        // opens and the tables below fill.
        QFile vuoto(file);
        ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
        vuoto.close();
        cn = ApriConnessione(file);
        ASSERT_TRUE(cn.aperta());
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE CampiDP (IDDP INTEGER, Deco VARCHAR(255) COLLATE NOCASE, "
                              "Campo VARCHAR(255) COLLATE NOCASE, Tipo VARCHAR(255) COLLATE NOCASE, Lung INTEGER, "
                              "CONSTRAINT PrimaryKey PRIMARY KEY (IDDP))"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE TeSCa (Covo INTEGER, Devo VARCHAR(255) COLLATE NOCASE, "
                              "CONSTRAINT PrimaryKey PRIMARY KEY (Covo))"_s));
        // The grid functions take their connection from cnARC04, not from a parameter; TearDown
        // resets it before closing cn.
        cnARC04 = cn;
        // Row 0 of each grid is left out; 151, 51 and 1701 rows give exactly 150, 50 and 1700
        // places for field numbers.
        griglie = {std::make_unique<QTableWidget>(151, 3), std::make_unique<QTableWidget>(51, 3),
                   std::make_unique<QTableWidget>(1701, 3)};
    }

    void TearDown() override
    {
        cnARC04 = Connessione();
        cn.chiudi();
        AmbienteTest::TearDown();
    }

    void campo(int n, const QVariant& descrizione)
    {
        ASSERT_TRUE(cn.esegui(u"INSERT INTO CampiDP (IDDP, Deco) VALUES (?, ?)"_s, {n, descrizione}));
    }

    QVariant deco(int n)
    {
        const Risultato<Recordset> rs = GetADOrs(u"SELECT Deco FROM CampiDP WHERE IDDP = ?"_s, cn, nullptr, {n});
        EXPECT_TRUE(rs.riuscito());
        // An invalid QVariant stands for a failed query or a number with no row.
        return rs && !rs->vuoto() ? rs->valore(0, 0).variant() : QVariant();
    }

    // Mode 0 loads the field descriptions into all three grids; mode 1 loads TeSCa into the first;
    // other modes return true without touching anything.
    bool carica(short modo = 0)
    {
        return CaricaGriglieCampiDP(modo, griglie[0].get(), griglie[1].get(), griglie[2].get());
    }
    // Mask bits 1, 2 and 4 select the first, second and third grid.
    bool salva(short maschera) { return SalvaGriglieCampiDP(griglie[0].get(), griglie[1].get(), griglie[2].get(), maschera); }

    // The user's edit as the window makes it: new text and the change mark.
    void modifica(int griglia, int riga, const QString& testo, Vb::Colore colore = ColoreModificato)
    {
        ScriviCella(griglie[griglia].get(), riga, 2, testo);
        ImpostaColoreCella(griglie[griglia].get(), riga, 2, colore);
    }

    QString cella(int griglia, int riga, int colonna) { return LeggiCella(griglie[griglia].get(), riga, colonna); }

    Connessione cn;
    std::array<std::unique_ptr<QTableWidget>, 3> griglie;
};

} // namespace

TEST_F(CampiDP, CaricaOgniNumeroNellaSuaGriglia)
{
    campo(101, u"SESSO"_s);
    campo(250, u"ULTIMO CODICE"_s);
    campo(251, u"DATA ASSUNZIONE"_s);
    // A Null description loads as an empty cell (300 goes to row 50 of the second grid).
    campo(300, QVariant(QMetaType::fromType<QString>()));   // Null
    campo(301, u"ORE"_s);
    campo(2000, u"ULTIMO NUMERO"_s);
    campo(2001, u"FUORI"_s);
    EXPECT_TRUE(carica());

    struct Caso {
        int griglia, riga;
        QString numero, descrizione;
    };
    // 2000 fills the last row of the third grid (2000 − 300 = 1700); 2001 would need row 1701, and
    // the loop below checks it lands nowhere, with no message shown.
    const QList<Caso> casi = {
        {0, 1, u"101"_s, u"SESSO"_s},          {0, 150, u"250"_s, u"ULTIMO CODICE"_s},
        {1, 1, u"251"_s, u"DATA ASSUNZIONE"_s}, {1, 50, u"300"_s, u""_s},
        {2, 1, u"301"_s, u"ORE"_s},            {2, 1700, u"2000"_s, u"ULTIMO NUMERO"_s},
        {0, 2, u""_s, u""_s},   // a number without a row leaves its grid row blank
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(cella(caso.griglia, caso.riga, 1), caso.numero) << caso.griglia << '/' << caso.riga;
        EXPECT_EQ(cella(caso.griglia, caso.riga, 2), caso.descrizione) << caso.griglia << '/' << caso.riga;
    }
    for (const auto& g : griglie)
        for (int r = 0; r < g->rowCount(); ++r)
            EXPECT_NE(LeggiCella(g.get(), r, 2), u"FUORI"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CampiDP, UnaGrigliaSenzaLaRigaFermaIlCaricamento)
{
    campo(101, u"SESSO"_s);
    campo(1500, u"ORE"_s);
    campo(1600, u"ALTRO"_s);
    // With 1000 rows, 1500 needs row 1200 (1500 − 300), past the end, so the load stops with error
    // 381 and returns false.
    griglie[2]->setRowCount(1000);
    EXPECT_FALSE(carica());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore: 381 - Subscript out of range\nCaricaGriglieCampiDP of GestGriglie"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_EQ(cella(0, 1, 2), u"SESSO"_s);   // what was read before stays
}

TEST_F(CampiDP, CaricaLeVariabiliMensiliNellaPrimaGriglia)
{
    // Covo picks the row of the first grid and Devo goes to column 2; a Null Devo leaves the cell
    // empty.
    ASSERT_TRUE(cn.esegui(u"INSERT INTO TeSCa (Covo, Devo) VALUES (1, 'VOCE DI DEFAULT'), (3, NULL)"_s));
    campo(251, u"DATA"_s);
    EXPECT_TRUE(carica(1));
    EXPECT_EQ(cella(0, 1, 2), u"VOCE DI DEFAULT"_s);
    EXPECT_EQ(cella(0, 3, 2), u""_s);
    // Mode 1 writes the numbers 1 to 150 into column 1 even for rows with no TeSCa entry.
    for (int r = 1; r < 151; ++r)
        EXPECT_EQ(cella(0, r, 1), QString::number(r));
    EXPECT_EQ(cella(1, 1, 2), u""_s);   // the other grids are not touched

    EXPECT_TRUE(carica(2));   // any other mode does nothing
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CampiDP, SalvaSoloLeDescrizioniMarcateDelleGriglieNellaMaschera)
{
    for (int n : {101, 102, 103, 252, 305})
        campo(n, u"VECCHIA"_s);
    EXPECT_TRUE(carica());
    modifica(0, 1, u"Data dell'evento"_s);
    // Only ColoreModificato counts as a mark: the rows given other colours keep their old
    // description.
    modifica(0, 2, u"NON VALIDA"_s, 0x8080FF);
    modifica(0, 3, u"SFONDO"_s, Vb::ColoreSistemaSfondoFinestra);
    modifica(1, 2, u"DATA NUOVA"_s);
    modifica(2, 5, u"NUMERO NUOVO"_s);   // grid 3 is not in the mask

    // Mask 1 | 2 = 3 selects the first two grids, so 305 in the third keeps its value.
    EXPECT_TRUE(salva(1 | 2));
    EXPECT_EQ(deco(101).toString(), u"Data dell'evento"_s);
    EXPECT_EQ(deco(102).toString(), u"VECCHIA"_s);
    EXPECT_EQ(deco(103).toString(), u"VECCHIA"_s);
    EXPECT_EQ(deco(252).toString(), u"DATA NUOVA"_s);
    EXPECT_EQ(deco(305).toString(), u"VECCHIA"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // Read back as typed.
    griglie[0]->clearContents();
    EXPECT_TRUE(carica());
    EXPECT_EQ(cella(0, 1, 2), u"Data dell'evento"_s);

    // An empty description is a valid change.
    modifica(2, 5, u""_s);
    // Mask 4 selects only the third grid, where row 5 holds 305 (305 − 300).
    EXPECT_TRUE(salva(4));
    EXPECT_EQ(deco(305).toString(), u""_s);
}

TEST_F(CampiDP, UnSalvataggioFallitoNonScriveNullaETieneLeMarche)
{
    campo(101, u"VECCHIA"_s);
    campo(102, u"VECCHIA"_s);
    EXPECT_TRUE(carica());
    modifica(0, 1, u"NUOVA"_s);
    // Row 5 has no number in column 1, so its update fails with error 3075 and the whole save is
    // undone.
    modifica(0, 5, u"SENZA NUMERO"_s);   // a blank row: no field number in column 1

    EXPECT_FALSE(salva(1));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 3075 - "_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nSalvaGriglieCampiDP of GestGriglie"_s));
    EXPECT_EQ(deco(101).toString(), u"VECCHIA"_s);   // rolled back with the rest
    // Both marks survive the failure, so a later save still writes both rows.
    EXPECT_EQ(ColoreCella(griglie[0].get(), 1, 2), ColoreModificato);
    EXPECT_EQ(ColoreCella(griglie[0].get(), 5, 2), ColoreModificato);

    // Once the row is mended, a second save writes every marked row.
    ScriviCella(griglie[0].get(), 5, 1, u"105"_s);
    // The row for 105 is added so the mended update has a CampiDP row to change.
    campo(105, u"VECCHIA"_s);
    EXPECT_TRUE(salva(1));
    EXPECT_EQ(deco(101).toString(), u"NUOVA"_s);
    EXPECT_EQ(deco(105).toString(), u"SENZA NUMERO"_s);
}

TEST_F(CampiDP, SenzaConnessioneMostraLErrore)
{
    // With cnARC04 reset, both functions return false and report error 3704.
    cnARC04 = Connessione();
    modifica(0, 1, u"NUOVA"_s);
    EXPECT_FALSE(salva(1));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore: 3704 - Connessione non aperta\nSalvaGriglieCampiDP of GestGriglie"_s);
    EXPECT_FALSE(carica());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore: 3704 - Connessione non aperta\nCaricaGriglieCampiDP of GestGriglie"_s);
}
