// Which workers the selection dialog's list offers, and how their rows read.

#include "ArchiviDP.h"
#include "masterdata/ElencoPercipienti.h"
#include "support/AmbienteTest.h"

using namespace Qt::StringLiterals;

namespace {

// The codes are kept in list order, so the comparison checks the order as well.
QList<qint32> Codici(const QList<PercipienteElenco>& percipienti)
{
    QList<qint32> codici;
    for (const PercipienteElenco& p : percipienti)
        codici << p.codice;
    return codici;
}

} // namespace

class ElencoPercipientiTest : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        cn04_ = ArchiviDP::creaArchivio04(percorso(u"001ARC04.mdb"_s));
        cn05_ = ArchiviDP::creaArchivio05(percorso(u"001ARC05.mdb"_s));
        // Worker 10 ceased in June, 11 on 1 July, 12 has a null date, 13 has no date row, 14 has a
        // blank surname and an empty date, 15 has no first name, and 16 has a date that cannot be
        // read.
        const struct {
            int codice;
            QVariant cognome, nome;
            std::optional<QVariant> cessazione;   // none: no row of dates
        } dipendenti[] = {
            {10, u"ROSSI"_s, u"MARIO"_s, u"30/06/2009"_s},
            {11, u"VERDI"_s, u"ANNA"_s, u"01/07/2009"_s},
            {12, u"BIANCHI"_s, u"LUCA"_s, QVariant()},
            {13, u"NERI"_s, u"PIA"_s, std::nullopt},
            {14, u" "_s, QVariant(), u""_s},
            {15, u"GIALLI"_s, QVariant(), u"31/07/2009"_s},
            {16, u"BRUNI"_s, u"EVA"_s, u"presto"_s},
        };
        for (const auto& d : dipendenti) {
            ArchiviDP::dipendente(cn04_, d.codice, d.cognome, d.nome);
            // The date is written to field 268 of the dates archive only when one is given.
            if (d.cessazione)
                ArchiviDP::campo(cn05_, d.codice, 268, *d.cessazione);
        }
    }

    Connessione cn04_, cn05_;
};

TEST_F(ElencoPercipientiTest, CeasedBlankAndDatelessWorkersAreLeftOut)
{
    struct Caso {
        const char* nome;
        QString periodo;
        bool cessati, vuoto;
        QList<qint32> attesi;
    };
    // In July, 10 is out and 11 is in; 13, with no date row, is always out; 14 is out unless blank
    // names are asked for; 16's unreadable date never ceases him. For August, 11 and 15 go out as
    // well.
    const Caso casi[] = {
        {"July: ceased in June out, on 1 July in", u"200907"_s, false, false, {11, 12, 15, 16}},
        {"July with the ceased", u"200907"_s, true, false, {10, 11, 12, 15, 16}},
        {"reloaded for August", u"200908"_s, false, false, {12, 16}},
        {"blank names too", u"200907"_s, false, true, {11, 12, 14, 15, 16}},
        {"no readable period: nobody is ceased", u"2009xx"_s, false, false, {10, 11, 12, 15, 16}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        FiltroPercipienti filtro;
        // "200907" becomes 1 July 2009; a period that cannot be read leaves the start empty, so no
        // date can cease anyone.
        filtro.inizioPeriodo = InizioPeriodoElenco(c.periodo);
        filtro.includiCessati = c.cessati;
        filtro.vuoto = c.vuoto;
        const auto percipienti = LeggiPercipientiElenco(cn04_, cn05_, filtro);
        ASSERT_TRUE(percipienti) << percipienti.descrizione().toStdString();
        EXPECT_EQ(Codici(*percipienti), c.attesi);
    }
    EXPECT_EQ(InizioPeriodoElenco(u"200907"_s), QDate(2009, 7, 1));
    EXPECT_EQ(InizioPeriodoElenco(u""_s), std::nullopt);
}

TEST_F(ElencoPercipientiTest, RowsReadByNameOrByCodeInCodeUnitOrder)
{
    FiltroPercipienti filtro;
    filtro.includiCessati = true;
    const auto percipienti = LeggiPercipientiElenco(cn04_, cn05_, filtro);
    ASSERT_TRUE(percipienti);
    // A worker without a first name keeps the blank after his surname.
    EXPECT_EQ(RigheElencoPercipienti(*percipienti, OrdinePercipienti::Alfabetico, true),
              (QStringList{u"  (*Tutti) - 00000"_s, u"BIANCHI LUCA - 00012"_s, u"BRUNI EVA - 00016"_s,
                           u"GIALLI  - 00015"_s, u"ROSSI MARIO - 00010"_s, u"VERDI ANNA - 00011"_s}));
    EXPECT_EQ(RigheElencoPercipienti(*percipienti, OrdinePercipienti::PerCodice, false),
              (QStringList{u"00010 - ROSSI MARIO"_s, u"00011 - VERDI ANNA"_s, u"00012 - BIANCHI LUCA"_s,
                           u"00015 - GIALLI "_s, u"00016 - BRUNI EVA"_s}));
    EXPECT_EQ(RigaTuttiPercipienti(OrdinePercipienti::PerCodice), u"00000 - (*Tutti)"_s);
    // Small letters and accents sort after the capitals, as the search compares them.
    EXPECT_EQ(RigheElencoPercipienti({{3, u"Zeta A"_s}, {1, u"ÀLFA B"_s}, {2, u"ZETA C"_s}},
                                     OrdinePercipienti::Alfabetico, false),
              (QStringList{u"ZETA C - 00002"_s, u"Zeta A - 00003"_s, u"ÀLFA B - 00001"_s}));
    // The five-digit code is taken from either layout, the (*Tutti) row included.
    for (const auto& [ordine, riga] : {std::pair{OrdinePercipienti::Alfabetico, u"ROSSI MARIO - 00042"_s},
                                       {OrdinePercipienti::PerCodice, u"00042 - ROSSI MARIO"_s},
                                       {OrdinePercipienti::Alfabetico, u"  (*Tutti) - 00000"_s},
                                       {OrdinePercipienti::PerCodice, u"00000 - (*Tutti)"_s}})
        EXPECT_EQ(CodiceRigaPercipiente(ordine, riga), riga.contains(u"42"_s) ? u"00042"_s : u"00000"_s);
}

TEST_F(ElencoPercipientiTest, AnArchiveWithoutTheTableIsAnError)
{
    // A missing DateDP table makes the read fail instead of returning every worker.
    ASSERT_TRUE(cn05_.esegui(u"DROP TABLE DateDP"_s));
    EXPECT_FALSE(LeggiPercipientiElenco(cn04_, cn05_, {}));
}
