/*
 * Checks the attendance totaliser and the archive operations built on it. Each reason's rules
 * pass, with a list of day cells, through two variants: TotaliMemorizzati gives double totals from
 * trimmed cells, and CalcolaTotaliRiga gives single-precision grid totals from the cells as they
 * stand, or an overflow error. The Presenze fixture covers period reading, archive creation from a
 * template and loading reasons by code. The Ricalcolo fixture seeds reasons and monthly rows, then
 * checks that RicalcolaTotaliLU rewrites only the selected rows. On failure it must leave them
 * untouched and hand the error back to the caller.
 */
#include "FixturePresenze.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"

#include <QDir>
#include <QFile>

#include <limits>

using namespace Qt::StringLiterals;
using ArchiviProva::Causale;

namespace {

// Builds rules with reason code 1 from the four fields the totaliser cases vary; every other field
// keeps its default.
DatiCausale regole(const QString& ope, qint32 vmor, qint32 vmgg, const QString& cagg)
{
    DatiCausale c;
    c.Codi = 1;
    c.Ope = ope;
    c.Vmor = vmor;
    c.Vmgg = vmgg;
    c.CaGG = cagg;
    return c;
}

} // namespace

// --- The totaliser in its two variants ------------------------------------------------------------------------

TEST(Totalizzatore, BothVariantsOverATableOfReasonsAndCells)
{
    // Stored and grid totals are expected apart because the variants disagree on padded
    // characters: " F " counts as the character in the stored variant but not in the grid variant.
    struct Caso {
        const char* nome;
        QString ope;
        qint32 vmor, vmgg;
        QString cagg;
        QStringList celle;
        double ore, giorni;                 // stored totals (cells trimmed)
        float oreGriglia, giorniGriglia;    // grid totals (cells as they stand)
    };
    // Worked rows: with a days target and character F, cells 1, 0,5 and F give 1 + 0.5 + 1 = 2.5
    // days. With both targets set, 8 goes to hours, so the hours target wins. Counting reason C
    // with character 1 counts the two "1" cells and ignores the 8. The comma is the decimal mark
    // and the point only a thousands mark, so "1.000" is 1000 and "7.5" is no number.
    const Caso casi[] = {
        {"days target sums into days", u"S"_s, 0, 5, QString(), {u"1"_s, u"0,5"_s, u"F"_s}, 0, 1.5, 0, 1.5f},
        {"days target and its character", u"S"_s, 0, 5, u"F"_s, {u"1"_s, u"0,5"_s, u"F"_s}, 0, 2.5, 0, 2.5f},
        {"hours target", u"S"_s, 3, 0, QString(), {u"8"_s, u"8,5"_s}, 16.5, 0, 16.5f, 0},
        {"no target: numbers are hours", u"S"_s, 0, 0, QString(), {u"8"_s, u"8,5"_s}, 16.5, 0, 16.5f, 0},
        {"both targets: hours", u"S"_s, 3, 5, QString(), {u"8"_s}, 8, 0, 8, 0},
        {"counting reason counts only its character", u"C"_s, 3, 0, u"1"_s, {u"1"_s, u"1"_s, u"8"_s}, 0, 2, 0, 2},
        {"count is case-sensitive", u"C"_s, 0, 5, u"F"_s, {u"F"_s, u"f"_s}, 0, 1, 0, 1},
        {"sum reason, character case-sensitive", u"S"_s, 3, 0, u"F"_s, {u"F"_s, u"f"_s, u"X"_s}, 0, 1, 0, 1},
        {"blanks around a character: stored only", u"S"_s, 3, 0, u"F"_s, {u" F "_s, u"F "_s}, 0, 2, 0, 0},
        {"blanks around a number still a number", u"S"_s, 3, 0, QString(), {u" 8 "_s}, 8, 0, 8, 0},
        {"nothing in blanks and zeros", u"S"_s, 3, 0, u"F"_s, {QString(), u"0"_s, u"0,00"_s, u"   "_s}, 0, 0, 0, 0},
        {"empty Ope sums", QString(), 0, 0, QString(), {u"7,25"_s}, 7.25, 0, 7.25f, 0},
        {"lower-case c is not the counting mark", u"c"_s, 3, 0, u"8"_s, {u"8"_s}, 8, 0, 8, 0},
        {"count: number equal to the character", u"C"_s, 3, 0, u"8"_s, {u"8"_s, u"8,0"_s, u"F"_s}, 0, 1, 0, 1},
        {"thousands point", u"S"_s, 3, 0, QString(), {u"1.000"_s}, 1000, 0, 1000, 0},
        {"a point is not a decimal mark", u"S"_s, 3, 0, u"7.5"_s, {u"7.5"_s}, 0, 1, 0, 1},
        {"a comma with digits on one side", u"S"_s, 3, 0, QString(), {u"8,"_s, u",5"_s}, 8.5, 0, 8.5f, 0},
    };
    // Each case runs through both variants with the same rules, so a difference between them shows
    // up in one case.
    for (const Caso& c : casi) {
        const DatiCausale r = regole(c.ope, c.vmor, c.vmgg, c.cagg);
        const auto salvati = TotaliMemorizzati(r, c.celle);
        EXPECT_DOUBLE_EQ(salvati.ore, c.ore) << c.nome;
        EXPECT_DOUBLE_EQ(salvati.giorni, c.giorni) << c.nome;
        const auto griglia = CalcolaTotaliRiga(r, c.celle);
        // The grid result can carry an error; asserting stops this case and prints the error text,
        // rather than reading totals that are not there.
        ASSERT_TRUE(griglia) << c.nome << " " << griglia.descrizione().toStdString();
        EXPECT_FLOAT_EQ(griglia->ore, c.oreGriglia) << c.nome;
        EXPECT_FLOAT_EQ(griglia->giorni, c.giorniGriglia) << c.nome;
    }
}

TEST(Totalizzatore, GridTotalsTexts)
{
    // Totals print with a comma and two decimals and no thousands separator. Zero prints as a bare
    // "0".
    EXPECT_EQ(TestoTotale(7.5f), u"7,50"_s);
    EXPECT_EQ(TestoTotale(8.0f), u"8,00"_s);
    EXPECT_EQ(TestoTotale(0.0f), u"0"_s);
    EXPECT_EQ(TestoTotale(1234.5f), u"1234,50"_s);
    // An infinite total gives an empty text rather than any spelling of infinity.
    EXPECT_EQ(TestoTotale(std::numeric_limits<float>::infinity()), QString());   // no letter of "inf"
}

// A grid total is single precision: a cell or a sum beyond it is an overflow naming the cell, never an
// infinite total.
TEST(Totalizzatore, GridTotalsBeyondSinglePrecisionAreAnOverflow)
{
    // Thirty-nine nines is about 1e39, above the float maximum of about 3.4e38, while 3 followed
    // by 38 zeros (3e38) still fits.
    const QString trentanove(39, u'9');   // 1e39, beyond 3.4e38
    const QString grande = u"3"_s + QString(38, u'0');
    struct Caso {
        const char* nome;
        QString ope;
        qint32 vmor, vmgg;
        QStringList celle;
        QString cella;   // the cell the error names; empty: no error
    };
    // In the "a sum" case each cell fits, but 3e38 + 1 + 3e38 passes the float range. The error
    // names a cell with the large text, not the total.
    const Caso casi[] = {
        {"a cell of hours", u"S"_s, 3, 0, {u"8"_s, trentanove}, trentanove},
        {"a cell of days", u"S"_s, 0, 5, {trentanove, u"1"_s}, trentanove},
        {"a negative cell", u"S"_s, 3, 0, {u"-"_s + trentanove}, u"-"_s + trentanove},
        {"a number in a counting reason", u"C"_s, 3, 0, {trentanove}, trentanove},
        {"a sum", u"S"_s, 3, 0, {grande, u"1"_s, grande, u"1"_s}, grande},
        {"the largest that fits", u"S"_s, 3, 0, {grande}, QString()},
    };
    for (const Caso& c : casi) {
        // No character is set here, so every cell is read as a number.
        const auto totali = CalcolaTotaliRiga(regole(c.ope, c.vmor, c.vmgg, QString()), c.celle);
        // An empty expected cell marks the one case that must succeed; its total is the largest
        // value that fits.
        if (c.cella.isEmpty()) {
            ASSERT_TRUE(totali) << c.nome;
            EXPECT_FLOAT_EQ(totali->ore, 3e38f) << c.nome;
            continue;
        }
        ASSERT_FALSE(totali) << c.nome;
        // An overflow is error number 6, and its Italian description quotes the cell text.
        EXPECT_EQ(totali.esito().errore().numero, 6) << c.nome;
        EXPECT_EQ(totali.descrizione(), u"Valore troppo grande per il totale: \"%1\""_s.arg(c.cella)) << c.nome;
    }
}

TEST(Totalizzatore, ValoreGiornoKinds)
{
    // Null and blank-only texts are empty; "8,5" is a number worth 8.5; "F" is neither empty nor a
    // number.
    EXPECT_TRUE(ValoreGiorno(QString()).vuoto());
    EXPECT_TRUE(ValoreGiorno(u"  "_s).vuoto());
    EXPECT_TRUE(ValoreGiorno(u"8,5"_s).numero());
    EXPECT_DOUBLE_EQ(ValoreGiorno(u"8,5"_s).valore(), 8.5);
    EXPECT_FALSE(ValoreGiorno(u"F"_s).numero());
    EXPECT_FALSE(ValoreGiorno(u"F"_s).vuoto());
}

TEST(Periodo, KeyOfAMonth)
{
    // The month key pads the month to two digits, giving the form MM/YYYY.
    EXPECT_EQ(ChiaveDelMese(3, 2009), u"03/2009"_s);
    EXPECT_EQ(ChiaveDelMese(12, 2024), u"12/2024"_s);
}

// --- Operations on the archives -------------------------------------------------------------------------------

class Presenze : public FixturePresenze {};

TEST_F(Presenze, LeggiPeriodoConvertsTheSelectorMonth)
{
    ChiavePeriodo p;
    // With mode 1 the period comes from the selector's YYYYMM text and is only reformatted, with
    // no message.
    EXPECT_TRUE(LeggiPeriodo(1, p, u"202412"_s));
    EXPECT_EQ(p, u"12/2024"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Presenze, LeggiPeriodoReadsTheMonthlyAuxiliaryTable)
{
    // The key starts non-empty so the test can see that a failed read clears it. With mode 0 an
    // empty AusMeseTab gives one warning, and a dat2 of 01/04/2024 then gives 04/2024.
    ChiavePeriodo p = u"xx"_s;
    EXPECT_FALSE(LeggiPeriodo(0, p));
    EXPECT_TRUE(p.isEmpty());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Incongruenza con periododo in ausiliaria mese!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);

    ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO AusMeseTab (dat2) VALUES (?)"_s, {u"01/04/2024"_s}));
    EXPECT_TRUE(LeggiPeriodo(0, p));
    EXPECT_EQ(p, u"04/2024"_s);
}

TEST_F(Presenze, LeggiPeriodoReportsADatabaseFailure)
{
    // With the table gone, the database error reaches the user as a message starting "Errore: ".
    ASSERT_TRUE(cnARC04.esegui(u"DROP TABLE AusMeseTab"_s));
    ChiavePeriodo p;
    EXPECT_FALSE(LeggiPeriodo(0, p));
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::messaggi().mostrati.first().testo.startsWith(u"Errore: "_s));
}

TEST_F(Presenze, VerificaArchivioKeepsAnExistingFileAndMakesAMissingOne)
{
    // The bytes are read before and after so the test can tell that an existing archive is left as
    // it is.
    QFile f(PathARC09);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();
    EXPECT_TRUE(VerificaArchivio(7, PathARC09, 9));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
    f.close();

    const QString nuovo = PercorsoArchivio(8, 9);
    // Without the TirvoGen9.mdb template in the program folder, creation fails and leaves no
    // partial file behind.
    EXPECT_FALSE(VerificaArchivio(8, nuovo, 9));   // no template yet
    EXPECT_FALSE(QFile::exists(nuovo));
    ArchiviProva::creaArchivio09(QDir(cartellaProgramma()).filePath(u"TirvoGen9.mdb"_s));
    EXPECT_TRUE(VerificaArchivio(8, nuovo, 9));
    EXPECT_TRUE(QFile::exists(nuovo));
    // Archive number 3 has no template, so its creation fails even after the number 9 template
    // exists.
    EXPECT_FALSE(VerificaArchivio(8, PercorsoArchivio(8, 3), 3));   // a number without template
}

TEST_F(Presenze, CaricaCausaliFillsByCodeWithTrimmedTexts)
{
    Causale a;
    a.codi = 10;
    a.vmor = 3;
    a.cagg = u"X"_s;
    ArchiviProva::inserisci(cnARC04, a);
    Causale b;
    b.codi = 3;
    b.codExt = u" EXT1 "_s;
    b.vmgg = 5;
    b.cagg = u" F "_s;
    b.ope = u" C"_s;
    b.blocco = 1;
    ArchiviProva::inserisci(cnARC04, b);

    // Slots are indexed by reason code. Riga follows reading order, so code 3, inserted second,
    // gets Riga 1. Texts come back trimmed, a null Vmor reads as 0, and Blocco 1 reads as true.
    // Unused slot 4 stays zeroed.
    ArrayCausali c{};
    EXPECT_TRUE(CaricaCausali(c));
    EXPECT_EQ(c[3].Riga, 1);
    EXPECT_EQ(c[3].Codi, 3);
    EXPECT_EQ(c[3].CodExt, u"EXT1"_s);
    EXPECT_EQ(c[3].Vmor, 0);   // Null
    EXPECT_EQ(c[3].Vmgg, 5);
    EXPECT_EQ(c[3].CaGG, u"F"_s);
    EXPECT_EQ(c[3].Ope, u"C"_s);
    EXPECT_TRUE(c[3].Blocco);
    EXPECT_EQ(c[10].Riga, 2);
    EXPECT_EQ(c[10].Vmor, 3);
    EXPECT_FALSE(c[10].Blocco);
    EXPECT_EQ(c[4].Riga, 0);
    EXPECT_EQ(c[4].Codi, 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// Code 100 lies outside the array, so loading stops with error 9. Code 2, read before it, stays
// filled.
TEST_F(Presenze, CaricaCausaliStopsAtACodeOutsideTheArray)
{
    Causale a;
    a.codi = 2;
    ArchiviProva::inserisci(cnARC04, a);
    a.codi = 100;
    ArchiviProva::inserisci(cnARC04, a);
    ArrayCausali c{};
    EXPECT_FALSE(CaricaCausali(c));
    EXPECT_EQ(c[2].Riga, 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore: 9 - Indice non compreso nell'intervallo"_s);
}

// --- RicalcolaTotaliLU ----------------------------------------------------------------------------------------------

class Ricalcolo : public FixturePresenze {
protected:
    // The reasons are hours reason 1 (target 3) and days reason 5 (target 5, character F). Seeded
    // rows carry totals 77 or 99 so a test can tell recalculated rows from untouched ones. Seeding
    // is skipped when the base setup already failed fatally.
    void SetUp() override
    {
        FixturePresenze::SetUp();
        if (HasFatalFailure())
            return;
        Causale ore;
        ore.codi = 1;
        ore.vmor = 3;
        ArchiviProva::inserisci(cnARC04, ore);
        Causale giorni;
        giorni.codi = 5;
        giorni.vmor = 0;
        giorni.vmgg = 5;
        giorni.cagg = u"F"_s;
        ArchiviProva::inserisci(cnARC04, giorni);

        cn_ = cn09();
        using ArchiviProva::inserisciRiga;
        // 8 + 8,5 gives 16.5 hours; day 31 does not exist in April, so its cell is ignored.
        inserisciRiga(cn_, u"04/2024"_s, 42, 1, {{1, u"8"_s}, {2, u"8,5"_s}, {31, u"1"_s}}, 77, 77);
        // 1 + " F " + null + 0,5 gives 2.5 days, because the stored variant trims the padded
        // character.
        inserisciRiga(cn_, u"04/2024"_s, 42, 5, {{1, u"1"_s}, {2, u" F "_s}, {3, QVariant()}, {4, u"0,5"_s}}, 77, 77);
        inserisciRiga(cn_, u"04/2024"_s, 43, 1, {{1, u"4"_s}}, 77, 77);
        // The rows for March 2024 and April 2023 share worker 42 but must keep 99, proving that
        // the period filters the update.
        inserisciRiga(cn_, u"03/2024"_s, 42, 1, {{1, u"8"_s}}, 99, 99);
        inserisciRiga(cn_, u"04/2023"_s, 42, 1, {{1, u"8"_s}}, 99, 99);
    }
    void TearDown() override
    {
        // The fixture's own connection is closed before the base teardown runs.
        cn_.chiudi();
        FixturePresenze::TearDown();
    }

    using Totali = std::pair<double, double>;
    Connessione cn_;
};

TEST_F(Ricalcolo, OneWorkerOfOneMonth)
{
    AvanzamentoFinto av;
    // Only worker 42 is recalculated; worker 43 keeps its 77 totals.
    EXPECT_TRUE(RicalcolaTotaliLU(cn_, u"04/2024"_s, &av, 42));
    // April's 31st names no day: its cell stays stored and counts nowhere.
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(16.5, 0));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 5), Totali(0, 2.5));
    EXPECT_EQ(totali(u"04/2024"_s, 43, 1), Totali(77, 77));
    EXPECT_EQ(totali(u"03/2024"_s, 42, 1), Totali(99, 99));
    EXPECT_EQ(totali(u"04/2023"_s, 42, 1), Totali(99, 99));
    // The progress object records a single event and a bar position of 2 for worker 42's two rows.
    EXPECT_EQ(av.eventi, QStringList{u"P 2 0"_s});
    EXPECT_EQ(av.barraP, 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Ricalcolo, AllWorkersOfOneMonth)
{
    // Worker code 0 selects every worker of the month, and a null progress pointer is accepted.
    EXPECT_TRUE(RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 0));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(16.5, 0));
    EXPECT_EQ(totali(u"04/2024"_s, 43, 1), Totali(4, 0));
    EXPECT_EQ(totali(u"03/2024"_s, 42, 1), Totali(99, 99));
}

TEST_F(Ricalcolo, ReasonMissingFromTheTableSumsIntoHours)
{
    // Reason 9 is absent from the reason table, so its numbers sum into hours and the character F
    // counts nowhere.
    ArchiviProva::inserisciRiga(cn_, u"04/2024"_s, 50, 9, {{1, u"6"_s}, {2, u"F"_s}}, 0, 0);
    EXPECT_TRUE(RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 50));
    EXPECT_EQ(totali(u"04/2024"_s, 50, 9), Totali(6, 0));
}

TEST_F(Ricalcolo, FailureUndoesItsUpdatesAndIsReported)
{
    // Reason 120 lies outside the reason array, which raises error 9 during the run. The earlier
    // rows of worker 42 must keep 77.
    ASSERT_TRUE(cn_.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) VALUES ('04/2024', 42, 120, '8')"_s));
    const Esito e = RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 42);
    EXPECT_FALSE(e);
    // The failure goes back to the caller, who shows it once his transaction is over.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // The error is shown only by this explicit call, in English and with an Ok button.
    MostraErroreRicalcolo(e.errore());
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Error 9 (Indice non compreso nell'intervallo) in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().pulsanti, Servizi::Pulsanti::Ok);
    // Rows before the failing one keep their old totals: none is left half recalculated.
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(77, 77));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 5), Totali(77, 77));
}

TEST_F(Ricalcolo, ACellTooLargeForANumberIsAnOverflowNotATotal)
{
    // 309 nines exceed the double range, so the cell is an overflow (error 6) rather than an
    // infinite total.
    ASSERT_TRUE(cn_.esegui(u"UPDATE GesPresenzeLU SET g05 = ? WHERE Peri = '04/2024' AND CodDipendente = 42 AND Codi = 1"_s,
                           {QString(309, u'9')}));
    const Esito e = RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 42);
    EXPECT_FALSE(e);
    MostraErroreRicalcolo(e.errore());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Error 6 (Overflow) in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s);
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(77, 77));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 5), Totali(77, 77));
}

TEST_F(Ricalcolo, FailureOfTheReasonTableIsReported)
{
    // Without the reason table the recalculation fails before any row is changed.
    ASSERT_TRUE(cnARC04.esegui(u"DROP TABLE TabCauPre"_s));
    const Esito e = RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 0);
    EXPECT_FALSE(e);
    MostraErroreRicalcolo(e.errore());
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(77, 77));
}

TEST_F(Ricalcolo, InsideTheCallersTransaction)
{
    {
        // The first block shows that the recalculation works inside the caller's open transaction
        // and sees its uncommitted row.
        Transazione tr(cn_);
        ASSERT_TRUE(tr.iniziata());
        ArchiviProva::inserisciRiga(cn_, u"04/2024"_s, 60, 1, {{1, u"3"_s}}, 0, 0);
        ASSERT_TRUE(RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 60));   // sees the uncommitted row
        ASSERT_TRUE(tr.commit());
    }
    EXPECT_EQ(totali(u"04/2024"_s, 60, 1), Totali(3, 0));

    // A failing recalculation makes the caller roll back its own writes too.
    {
        Transazione tr(cn_);
        ASSERT_TRUE(tr.iniziata());
        ASSERT_TRUE(cn_.esegui(u"UPDATE GesPresenzeLU SET g01 = '5' WHERE CodDipendente = 60"_s));
        // The checks after this block hold only if the recalculation failed and the rollback
        // branch ran: g01 is back to "3" and the reason-0 row is gone.
        ASSERT_TRUE(cn_.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi) VALUES ('04/2024', 60, 0)"_s));
        if (RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 60))
            ASSERT_TRUE(tr.commit());
        else
            tr.rollback();
    }
    const auto rs = GetADOrs(u"SELECT g01 FROM GesPresenzeLU WHERE CodDipendente = 60 AND Codi = 1"_s, cn_);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->valore(0, 0).toString(), u"3"_s);
    EXPECT_EQ(totali(u"04/2024"_s, 60, 1), Totali(3, 0));
    // The test reads a NaN hour total as the absence of the reason-0 row.
    EXPECT_TRUE(std::isnan(totali(u"04/2024"_s, 60, 0).first));
}

TEST_F(Ricalcolo, AnArchiveShortOfADayColumnFailsInsteadOfReadingBlanks)
{
    // A missing day column must give error 3265 naming g02, not be read as blank cells.
    ASSERT_TRUE(cn_.esegui(u"ALTER TABLE GesPresenzeLU DROP COLUMN g02"_s));
    const Esito e = RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 42);
    EXPECT_FALSE(e);
    MostraErroreRicalcolo(e.errore());
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Error 3265 ("_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"(g02)"_s));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), Totali(77, 77));
}

TEST_F(Presenze, CaricaCausaliNeedsEveryColumnItReads)
{
    Causale a;
    a.codi = 2;
    a.cagg = u"F"_s;
    ArchiviProva::inserisci(cnARC04, a);
    // Loading reasons fails with error 3265 when a column it reads, here cagg, is gone.
    ASSERT_TRUE(cnARC04.esegui(u"ALTER TABLE TabCauPre DROP COLUMN cagg"_s));
    ArrayCausali c{};
    EXPECT_FALSE(CaricaCausali(c));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 3265 - "_s)) << Fake::messaggi().ultimo().toStdString();
}

// The stored totals read the cells as their bytes: every kind of cell gives what the totaliser gives its text.
TEST_F(Presenze, RicalcolaTotaliLUStoresWhatTheTotaliserGivesTheCells)
{
    // Each case becomes reason i + 1 with one row for worker 42. After one recalculation of all
    // workers, each stored pair is compared with what TotaliMemorizzati gives that row's cells
    // read back as text.
    struct Caso {
        const char* nome;
        QString ope;
        qint32 vmor, vmgg;
        QString cagg;
        QList<QVariant> celle;
    };
    const QList<Caso> casi = {
        {"hours and halves", u"S"_s, 3, 0, QString(), {u"8"_s, u"8,5"_s, u"7,25"_s, u"0"_s, u"0,00"_s}},
        {"days target and its character", u"S"_s, 0, 5, u"F"_s, {u"1"_s, u"0,5"_s, u"F"_s, u"f"_s}},
        {"counting reason", u"C"_s, 3, 0, u"8"_s, {u"8"_s, u"8,0"_s, u"F"_s, u"8"_s}},
        {"blanks, tabs and line ends around", u"S"_s, 3, 0, u"F"_s,
         {u" 8 "_s, u"\t7,5\r\n"_s, u" F "_s, u"\vF\f"_s, u"   "_s, QString()}},
        {"thousands point and commas at the edge", u"S"_s, 3, 0, QString(), {u"1.000"_s, u"8,"_s, u",5"_s, u"7.5"_s}},
        {"accented characters", u"S"_s, 0, 5, u"é"_s, {u"é"_s, u" é "_s, u"É"_s, u"è"_s}},
        {"non-breaking spaces around a number", u"S"_s, 3, 0, QString(), {u"\u00A08\u00A0"_s, u"\u00A0"_s}},
        {"a character that is no Latin-1", u"S"_s, 0, 5, u"Ω"_s, {u"Ω"_s, u"ΩΩ"_s, u"8"_s}},
        {"numbers stored as numbers", u"S"_s, 3, 0, QString(), {8.5, 4, QVariant(0)}},
        {"bytes stored as a blob", u"S"_s, 0, 5, u"F"_s, {QByteArray("F"), QByteArray("2"), QByteArray()}},
    };
    Connessione cn = cn09();
    for (int i = 0; i < casi.size(); ++i) {
        const Caso& c = casi.at(i);
        ArchiviProva::Causale causale;
        causale.codi = i + 1;
        causale.vmor = c.vmor;
        causale.vmgg = c.vmgg;
        causale.cagg = c.cagg;
        causale.ope = c.ope;
        ArchiviProva::inserisci(cnARC04, causale);
        QMap<int, QVariant> giorni;
        for (int g = 0; g < c.celle.size(); ++g)
            giorni.insert(g + 1, c.celle.at(g));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 42, i + 1, giorni, 77, 77);
    }
    // The last message is printed on failure to show why the recalculation stopped.
    ASSERT_TRUE(RicalcolaTotaliLU(cn, u"04/2024"_s, nullptr, 0)) << Fake::messaggi().ultimo().toStdString();

    ArrayCausali regole{};
    // The rules are loaded straight from the reason archive, so both sides use the same reason
    // table.
    ASSERT_TRUE(LeggiCausali(cnARC04, regole));
    // What the cells read as through the general data layer, given to the totaliser as text.
    const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = '04/2024' ORDER BY Codi"_s, cn);
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->conteggio(), casi.size());
    for (int r = 0; r < rs->conteggio(); ++r) {
        QStringList celle;
        // Every day column is read, null becoming a non-null default, and then turned into text,
        // as the general data layer would give it.
        for (const QString& g : CampiGiorni())
            celle << ValoreNonNullo(rs->valore(r, g)).toString();
        const auto attesi = TotaliMemorizzati(regole[static_cast<size_t>(r + 1)], celle);
        EXPECT_EQ(totali(u"04/2024"_s, 42, r + 1), (std::pair{attesi.ore, attesi.giorni})) << casi.at(r).nome;
    }
    // The local connection is closed here because the fixture closes only its own.
    cn.chiudi();
}
