// The save of a schema into many workers: full and partial replace, ceased workers, and one transaction
// for all of them.

#include "ArchiviDP.h"
#include "FixturePresenze.h"
#include "RighePresenzeProva.h"
#include "attendance/SalvaPresenze.h"
#include "support/Fakes.h"

using namespace Qt::StringLiterals;
using ArchiviProva::inserisciRiga;

namespace {

const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {2, {}, 2, u"F"_s, u"S"_s, 1, {}, u"FERIE"_s},
    {5, 5, {}, u"F"_s, u"S"_s, 0, {}, u"PERMESSO"_s},
};

// The schema of three reasons; giorni maps (reason row, day) to a cell.
QList<RigaPresenze> Schema(const QMap<std::pair<int, int>, QString>& giorni)
{
    QList<RigaPresenze> righe;
    for (int r = 0; r < 3; ++r) {
        RigaPresenze riga{QString::number(Causali[r].codi), {}, {}, {}};
        for (int g = 1; g <= 31; ++g)
            riga.celle << giorni.value({r, g});
        righe << riga;
    }
    return righe;
}

// A stored row: code, totals, then the days given (day: cell), every other day as stored ("0" or Null).
QString Riga(int codi, const QString& ore, const QString& gg, const QMap<int, QString>& giorni,
             const QString& altro = u"0"_s)
{
    QStringList campi{QString::number(codi), ore, gg};
    for (int g = 1; g <= 31; ++g)
        campi << giorni.value(g, altro);
    return campi.join(u'|');
}

} // namespace

class SalvaMultiploTest : public FixturePresenze {
protected:
    void SetUp() override
    {
        FixturePresenze::SetUp();
        for (const auto& c : Causali)
            ArchiviProva::inserisci(cnARC04, c);
        PathARC05 = PercorsoArchivio(7, 5);
        cn05_ = ArchiviDP::creaArchivio05(PathARC05);
    }
    void TearDown() override
    {
        cn05_.chiudi();
        FixturePresenze::TearDown();
    }
    QStringList righe(int dipendente, const QString& peri = u"04/2024"_s) const
    {
        return RighePresenze(cn09(), peri, dipendente);
    }
    bool salva(const QList<qint32>& dipendenti, Sostituzione sostituzione, const QList<RigaPresenze>& schema)
    {
        avanzamento_ = AvanzamentoFinto();
        return SalvaPresenzeMese(PathARC09, u"04/2024"_s, dipendenti, 0, schema, &avanzamento_, sostituzione,
                                 PathARC05);
    }

    Connessione cn05_;
    AvanzamentoFinto avanzamento_;
};

// F on day 3 of reason 5 only: stored rows keep their other cells, missing rows come with "0".
TEST_F(SalvaMultiploTest, PartialReplaceWritesOnlyTheSchemasCells)
{
    {
        Connessione cn = cn09();
        inserisciRiga(cn, u"04/2024"_s, 42, 1, {{1, u"8"_s}, {2, u"0"_s}}, 99, 0);
        inserisciRiga(cn, u"04/2024"_s, 42, 5, {{1, u"2"_s}, {3, u"4"_s}}, 6, 0);
        inserisciRiga(cn, u"03/2024"_s, 42, 5, {{3, u"4"_s}}, 4, 0);
        inserisciRiga(cn, u"04/2024"_s, 44, 5, {{3, u"4"_s}}, 4, 0);
    }
    const auto schema = Schema({{{2, 3}, u"F"_s}});
    // A second save of the same schema gives the same rows.
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        ASSERT_TRUE(salva({42, 43}, Sostituzione::Parziale, schema));
        EXPECT_EQ(righe(42), (QStringList{Riga(1, u"8"_s, u"0"_s, {{1, u"8"_s}, {2, u"0"_s}}, {}),
                                          Riga(2, u"0"_s, u"0"_s, {}),
                                          Riga(5, u"2"_s, u"1"_s, {{1, u"2"_s}, {3, u"F"_s}}, {})}));
        EXPECT_EQ(righe(43), (QStringList{Riga(1, u"0"_s, u"0"_s, {}), Riga(2, u"0"_s, u"0"_s, {}),
                                          Riga(5, u"0"_s, u"1"_s, {{3, u"F"_s}})}));
    }
    EXPECT_EQ(righe(42, u"03/2024"_s), QStringList{Riga(5, u"4"_s, u"0"_s, {{3, u"4"_s}}, {})});
    EXPECT_EQ(righe(44), QStringList{Riga(5, u"4"_s, u"0"_s, {{3, u"4"_s}}, {})});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(SalvaMultiploTest, FullReplacePutsTheSchemaInPlaceOfTheMonth)
{
    const quint32 marca = marca09Nuova();
    {
        Connessione cn = cn09();
        inserisciRiga(cn, u"04/2024"_s, 42, 1, {{1, u"8"_s}}, 8, 0);
        inserisciRiga(cn, u"04/2024"_s, 42, 9, {{1, u"8"_s}}, 8, 0);   // a reason the schema lacks
    }
    ASSERT_TRUE(salva({42, 43}, Sostituzione::Completa, Schema({{{0, 2}, u"7,5"_s}, {{1, 4}, u"F"_s}})));
    for (int dipendente : {42, 43})
        EXPECT_EQ(righe(dipendente), (QStringList{Riga(1, u"7,5"_s, u"0"_s, {{2, u"7,5"_s}}),
                                                  Riga(2, u"0"_s, u"1"_s, {{4, u"F"_s}}),
                                                  Riga(5, u"0"_s, u"0"_s, {})}))
            << dipendente;
    // The clerk's own work keeps the archive's line of history.
    EXPECT_EQ(marca09(), marca);
}

// DP128 "N": the question names him; Yes skips only him, No ends the writing and keeps those before him.
TEST_F(SalvaMultiploTest, ACeasedWorkerIsSkippedOrEndsTheSave)
{
    ArchiviDP::campo(cn05_, 43, 128, u"N"_s);
    ArchiviDP::campo(cn05_, 42, 128, u"S"_s);   // 44 has no row of codes: written like any other
    const auto schema = Schema({{{0, 1}, u"8"_s}});
    struct Caso {
        Servizi::Risposta risposta;
        QList<qint32> scritti;
    };
    for (const Caso& c : {Caso{Servizi::Risposta::Si, {42, 44}}, Caso{Servizi::Risposta::No, {42}}}) {
        SCOPED_TRACE(c.risposta == Servizi::Risposta::Si ? "Yes" : "No");
        ArchiviProva::creaArchivio09(PathARC09);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(c.risposta);
        ASSERT_TRUE(salva({42, 43, 44}, Sostituzione::Completa, schema));
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Per il percipiente 43 non è possibile eseguire il caricamento automatico "
                                             "in quanto cessato!\nContinuare ugualmente?"_s);
        for (int dipendente : {42, 43, 44}) {
            // Written workers have their totals recalculated.
            const QStringList attese = c.scritti.contains(dipendente)
                                           ? QStringList{Riga(1, u"8"_s, u"0"_s, {{1, u"8"_s}}), Riga(2, u"0"_s, u"0"_s, {}),
                                                         Riga(5, u"0"_s, u"0"_s, {})}
                                           : QStringList{};
            EXPECT_EQ(righe(dipendente), attese) << dipendente;
        }
    }
}

TEST_F(SalvaMultiploTest, AFailureOnTheFifthWorkerUndoesTheFourBefore)
{
    for (const Sostituzione sostituzione : {Sostituzione::Completa, Sostituzione::Parziale}) {
        ArchiviProva::creaArchivio09(PathARC09);
        {
            Connessione cn = cn09();
            inserisciRiga(cn, u"04/2024"_s, 2, 1, {{1, u"3"_s}}, 3, 0);
            ASSERT_TRUE(cn.esegui(u"CREATE TRIGGER guasto BEFORE INSERT ON GesPresenzeLU WHEN NEW.CodDipendente = 5 "
                                  "BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s));
        }
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(salva({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, sostituzione, Schema({{{0, 1}, u"8"_s}})));
        for (int dipendente = 1; dipendente <= 10; ++dipendente)
            EXPECT_EQ(righe(dipendente).size(), dipendente == 2 ? 1 : 0) << dipendente;
        EXPECT_EQ(righe(2), QStringList{Riga(1, u"3"_s, u"0"_s, {{1, u"3"_s}}, {})});
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(avanzamento_.eventi.last(), u"chiudi"_s);
    }
}

TEST_F(SalvaMultiploTest, AnArchiveOfCodesThatCannotBeReadWritesNothing)
{
    ASSERT_TRUE(cn05_.esegui(u"DROP TABLE CodiciDP"_s));
    EXPECT_FALSE(salva({42}, Sostituzione::Completa, Schema({{{0, 1}, u"8"_s}})));
    EXPECT_TRUE(righe(42).isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
}
