// The EMENS week flags and the period dates copied from ContPresenze into the workers' data fields.

#include "ArchiviDP.h"
#include "attendance/EsportazioniEMENS.h"
#include "data/Database.h"
#include "schema/Catalogo.h"
#include "support/AmbienteTest.h"
#include "support/AvanzamentoFinto.h"

#include <QMap>

using namespace Qt::StringLiterals;

// Each test gets two archives in the test folder: 007ARC05 holds the worker rows (CodiciDP,
// DateDP) and 007ARC09 holds ContPresenze. The export functions take both paths, while the helpers
// below read and write through the two open connections.
class EsportazioniEMENSTest : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        percorso05_ = percorso(u"007ARC05.mdb"_s);
        percorso09_ = percorso(u"007ARC09.mdb"_s);
        cn05_ = ArchiviDP::crea(percorso05_, u"TirvoGen5.mdb"_s, {u"CodiciDP"_s, u"DateDP"_s});
        cn09_ = ArchiviDP::crea(percorso09_, Catalogo::ModelloArchivio(9), {u"ContPresenze"_s});
    }
    void TearDown() override
    {
        cn05_.chiudi();
        cn09_.chiudi();
        AmbienteTest::TearDown();
    }

    // A worker with both rows of fields; campi maps DP n to its value (invalid: Null).
    void lavoratore(int codice, const QMap<int, QVariant>& campi = {})
    {
        // Both tables get a row, so any DP number passed in campi has a row to land in.
        ArchiviDP::esegui(cn05_, u"INSERT INTO CodiciDP (CodDipendente) VALUES (?)"_s, {codice});
        ArchiviDP::esegui(cn05_, u"INSERT INTO DateDP (CodDipendente) VALUES (?)"_s, {codice});
        for (auto it = campi.cbegin(); it != campi.cend(); ++it)
            ArchiviDP::campo(cn05_, codice, it.key(), it.value());
    }
    // Writes one ContPresenze row in which only the days in giorni get a column. For example, {1:
    // "8", 31: "F"} gives columns "CodDipendente, Codi, g01, g31" and values "?, ?, ?, ?". Every
    // other day is left unset.
    void mese(int codice, const QString& codi, const QMap<int, QString>& giorni)
    {
        QString colonne = u"CodDipendente, Codi"_s, valori = u"?, ?"_s;
        QVariantList parametri{codice, codi};
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
            // Day numbers are padded to two digits, so 5 becomes g05.
            colonne += u", g%1"_s.arg(it.key(), 2, 10, QChar(u'0'));
            valori += u", ?"_s;
            parametri << it.value();
        }
        ArchiviDP::esegui(cn09_, u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne, valori), parametri);
    }
    // The fields of a worker joined by "|", Null as "".
    QString campi(int codice, const QList<int>& dp) const
    {
        QStringList testi;
        for (int n : dp) {
            // DP numbers up to 250 are read from CodiciDP and higher ones from DateDP. So 128 and
            // 211 to 216 come from CodiciDP, and 267 to 269 from DateDP.
            const QString tabella = n <= 250 ? u"CodiciDP"_s : u"DateDP"_s;
            const auto rs = GetADOrs(u"SELECT DP%1 FROM %2 WHERE CodDipendente = ?"_s.arg(n).arg(tabella), cn05_,
                                     nullptr, {codice});
            // "-" stands for a missing row or a failed query. A Null field converts to an empty
            // string, so it shows as "" instead.
            testi << (rs && !rs->vuoto() ? rs->valore(0, 0).toString() : u"-"_s);
        }
        return testi.join(u'|');
    }
    // Both ends are included: giorni(3, 20) gives the 18 days from 3 to 20.
    static QMap<int, QString> giorni(int dal, int al, const QString& testo = u"8"_s)
    {
        QMap<int, QString> g;
        for (int i = dal; i <= al; ++i)
            g.insert(i, testo);
        return g;
    }

    QString percorso05_, percorso09_;
    Connessione cn05_, cn09_;
    AvanzamentoFinto avanzamento_;
};

// 1 March 2009 is a Sunday, so days 1 to 7 are week 1 and day 8 starts week 2. 1 August 2009 is a
// Saturday, so it is week 1 on its own, 2 August starts week 2, and days 30 and 31 are week 6.
TEST(SettimanaDelMese, WeeksBeginOnSunday)
{
    const std::pair<QDate, int> casi[] = {
        {{2009, 3, 1}, 1}, {{2009, 3, 7}, 1}, {{2009, 3, 8}, 2},  {{2009, 3, 31}, 5},
        {{2009, 8, 1}, 1}, {{2009, 8, 2}, 2}, {{2009, 8, 30}, 6}, {{2009, 8, 31}, 6},
    };
    for (const auto& [data, settimana] : casi)
        EXPECT_EQ(SettimanaDelMese(data), settimana) << data.toString(Qt::ISODate).toStdString();
}

// Fields DP211 to DP216 hold the flags of weeks 1 to 6.
const QList<int> Settimane{211, 212, 213, 214, 215, 216};

// Any non-blank day, "F" and "0" included, marks its week with "X". Every other week flag of a
// worker who has a row becomes " ", which overwrites "Q". Worker 3's day 10 falls in week 3 (9 to
// 15 August). In September, day 30 is week 5 and day 31 is ignored.
TEST_F(EsportazioniEMENSTest, WeekFlagsOfEachRowInItsOwnMonth)
{
    for (int c = 1; c <= 5; ++c)
        lavoratore(c, {{211, u"Q"_s}, {216, u"Q"_s}});
    mese(1, u"08/2009"_s, {{1, u"8"_s}, {31, u"F"_s}});
    mese(2, u"08/2009"_s, {{5, u" "_s}});
    mese(3, u"08/2009"_s, {{10, u"0"_s}});
    // Read in August, day 30 would be week 6 and day 31 would count.
    mese(4, u"09/2009"_s, {{30, u"8"_s}, {31, u"8"_s}});
    mese(99, u"08/2009"_s, {{1, u"8"_s}});   // no fields: nothing to write
    ASSERT_TRUE(EsportaEMENS(percorso05_, percorso09_, &avanzamento_));
    EXPECT_EQ(campi(1, Settimane), u"X| | | | |X"_s);
    EXPECT_EQ(campi(2, Settimane), u" | | | | | "_s);
    EXPECT_EQ(campi(3, Settimane), u" | |X| | | "_s);
    EXPECT_EQ(campi(4, Settimane), u" | | | |X| "_s);
    EXPECT_EQ(campi(5, Settimane), u"Q|||||Q"_s);   // no row of attendance
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(avanzamento_.eventi,
              (QStringList{u"init 2 ESPORTAZIONE DATI PER EMENS INPS 0"_s, u"P 6 0"_s, u"chiudi"_s}));
    EXPECT_EQ(avanzamento_.barraP, 5);
}

// With no ContPresenze rows, both exports succeed. EsportaDatePeriodo still shows its success
// message, and the marked worker's fields stay as they were.
TEST_F(EsportazioniEMENSTest, NoRowsWriteNothing)
{
    lavoratore(1, {{211, u"Q"_s}, {133, u"6"_s}, {134, u"0"_s}});
    ASSERT_TRUE(EsportaEMENS(percorso05_, percorso09_, nullptr));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    ASSERT_TRUE(EsportaDatePeriodo(percorso05_, percorso09_, nullptr));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Esportazione date eseguita!"_s});
    EXPECT_EQ(campi(1, {211, 128, 267, 268}), u"Q|||"_s);
}

TEST_F(EsportazioniEMENSTest, PeriodDatesOfTheMarkedWorkers)
{
    struct Caso {
        const char* nome;
        QMap<int, QVariant> campi;
        QString codi;
        QMap<int, QString> giorni;
        QString attesi;   // DP128|DP267|DP268|DP269
    };
    // A worker gets dates only with DP133 "6" and DP134 "0". Changing DP134 to "1" or dropping it
    // leaves DP128 and the dates Null. A marked worker gets "C" in DP128, the first filled day in
    // DP267 and the last in DP268. If DP267 already holds a date, it stays, and the first day goes
    // to DP269 instead.
    const QMap<int, QVariant> segnato{{133, u"6"_s}, {134, u"0"_s}};
    QMap<int, QVariant> assunto = segnato;
    assunto.insert(267, u"01/01/2005"_s);
    QMap<int, QVariant> altro = segnato;
    altro.insert(134, u"1"_s);
    const Caso casi[] = {
        {"days 3 to 20", segnato, u"08/2009"_s, giorni(3, 20), u"C|03/08/2009|20/08/2009|"_s},
        {"hiring date already there", assunto, u"08/2009"_s, giorni(3, 20), u"C|01/01/2005|20/08/2009|03/08/2009"_s},
        {"no filled day", segnato, u"08/2009"_s, {{4, u" "_s}}, u"C|||"_s},
        {"\"0\" is filled", segnato, u"08/2009"_s, {{7, u"0"_s}}, u"C|07/08/2009|07/08/2009|"_s},
        {"day 31 of a 30-day month", segnato, u"09/2009"_s, {{5, u"8"_s}, {31, u"8"_s}}, u"C|05/09/2009|05/09/2009|"_s},
        {"DP134 1", altro, u"08/2009"_s, giorni(3, 20), u"|||"_s},
        {"DP134 missing", {{133, u"6"_s}}, u"08/2009"_s, giorni(3, 20), u"|||"_s},
    };
    // Workers are numbered from 1 in the order of casi. The checking loop numbers them the same
    // way, so each expectation meets its own worker.
    int codice = 0;
    for (const Caso& c : casi) {
        lavoratore(++codice, c.campi);
        mese(codice, c.codi, c.giorni);
    }
    ASSERT_TRUE(EsportaDatePeriodo(percorso05_, percorso09_, &avanzamento_));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Esportazione date eseguita!"_s});
    codice = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(campi(++codice, {128, 267, 268, 269}), c.attesi);
    }
    EXPECT_EQ(avanzamento_.eventi.first(), u"init 2 ESPORTAZIONE DATE PERIODO 0"_s);
    EXPECT_EQ(avanzamento_.eventi.last(), u"chiudi"_s);
}

// DP268 ends on the last filled day of the later month, 10 August.
TEST_F(EsportazioniEMENSTest, TwoMonthsOfOneWorkerFollowEachOther)
{
    lavoratore(1, {{133, u"6"_s}, {134, u"0"_s}});
    mese(1, u"07/2009"_s, {{6, u"8"_s}});
    mese(1, u"08/2009"_s, {{3, u"8"_s}, {10, u"8"_s}});
    ASSERT_TRUE(EsportaDatePeriodo(percorso05_, percorso09_, nullptr));
    // July sets the hiring date, so August's first day goes to DP269.
    EXPECT_EQ(campi(1, {128, 267, 268, 269}), u"C|06/07/2009|10/08/2009|03/08/2009"_s);
}

TEST_F(EsportazioniEMENSTest, AFailureLeavesEveryFieldAsItWas)
{
    for (int c = 1; c <= 3; ++c) {
        lavoratore(c, {{133, u"6"_s}, {134, u"0"_s}, {211, u"Q"_s}});
        mese(c, u"08/2009"_s, giorni(3, 20));
    }
    // Only updates to worker 3 abort. The expected untouched fields of workers 1 and 2 show that
    // one failing worker leaves no field of any worker changed, in both exports.
    ArchiviDP::esegui(cn05_, u"CREATE TRIGGER guasto1 BEFORE UPDATE ON CodiciDP WHEN NEW.CodDipendente = 3 "
                             "BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s);
    EXPECT_FALSE(EsportaEMENS(percorso05_, percorso09_, &avanzamento_));
    EXPECT_EQ(avanzamento_.eventi.last(), u"chiudi"_s);
    EXPECT_FALSE(EsportaDatePeriodo(percorso05_, percorso09_, nullptr));
    // Each failing export shows exactly one message starting "Errore: ".
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    for (const auto& m : Fake::messaggi().mostrati)
        EXPECT_TRUE(m.testo.startsWith(u"Errore: "_s)) << m.testo.toStdString();
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(campi(c, {211, 212, 128, 267, 268}), u"Q||||"_s);
}
