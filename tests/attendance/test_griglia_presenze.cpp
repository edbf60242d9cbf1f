// The grid of the monthly attendance window without the window: layout and day colours, loading, and the
// save of one worker's month.

#include "FixturePresenze.h"
#include "RighePresenzeProva.h"
#include "attendance/ColoriGiorno.h"
#include "attendance/GrigliaPresenze.h"
#include "attendance/SalvaPresenze.h"
#include "data/Database.h"
#include "data/GestGriglie.h"

#include <QTableWidget>

#include <cmath>

using namespace Qt::StringLiterals;
using ArchiviProva::inserisciRiga;

namespace {

const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {2, {}, 2, u"F"_s, u"S"_s, 1, {}, u"FERIE"_s},
    {5, 5, {}, {}, u"S"_s, 0, {}, u"PERMESSO"_s},
};

// Maps a day of the month, counted from 1, to its grid column: day 1 is PrimoGiorno itself and day
// 31 is PrimoGiorno + 30.
int Colonna(int giorno) { return GrigliaPresenze::PrimoGiorno + giorno - 1; }

} // namespace

// Each test gets the parent fixture's archives plus the three reasons above in archive 04, and
// builds its grid through prepara.
class GrigliaPresenzeTest : public FixturePresenze {
protected:
    void SetUp() override
    {
        // The parent's SetUp runs first because the inserts below go through cnARC04.
        FixturePresenze::SetUp();
        // Reasons 1, 2 and 5 are inserted in that order, and the layout test then finds them on
        // grid rows 1, 2 and 3.
        for (const auto& c : Causali)
            ArchiviProva::inserisci(cnARC04, c);
    }
    // A grid of the month with the reasons loaded and laid out.
    void prepara(const QString& periodo, bool conCausali = true)
    {
        // Each call replaces both the table and its GrigliaPresenze, so a test may call prepara
        // once per case and always start from a grid with nothing typed in it.
        griglia_ = std::make_unique<QTableWidget>();
        presenze_ = std::make_unique<GrigliaPresenze>(griglia_.get());
        // The period is set before the reasons and the layout. The layout test shows that the
        // month decides the day headers and which day columns are hidden.
        presenze_->impostaPeriodo(periodo);
        if (conCausali) {
            // An ASSERT inside a void helper only returns from prepara, so a failed load still
            // lets the calling test go on.
            ASSERT_TRUE(presenze_->CaricaRigheCausali(cnARC04));
        }
        // The layout comes after the reasons so that it can give each reason a row. Without
        // reasons only the header row exists, as the test at 123 shows.
        presenze_->ImpostaGrigliaPresenze();
    }
    QString cella(int riga, int colonna) const { return LeggiCella(griglia_.get(), riga, colonna); }
    // Each stored row of the month and worker: code, totals, days.
    std::string righe(const QString& peri, int dipendente) const { return righeLette(peri, dipendente).join(u'\n').toStdString(); }
    // RighePresenze renders each stored row as "code|totals|days" with '|' between fields. righe
    // joins these lines with newlines so that a mismatch prints the whole month.
    QStringList righeLette(const QString& peri, int dipendente) const { return RighePresenze(cn09(), peri, dipendente); }

    std::unique_ptr<QTableWidget> griglia_;
    std::unique_ptr<GrigliaPresenze> presenze_;
};

// TestoSingolo writes a decimal comma and drops trailing zeros. A float widened to double, such as
// 7.33f, still prints "7,33". 22/3 prints seven significant digits, "7,333333".
TEST(TestoSingolo_, StoredTotalsShowAsSinglePrecision)
{
    const std::pair<double, QString> casi[] = {
        {7.5, u"7,5"_s}, {static_cast<double>(7.33f), u"7,33"_s}, {8, u"8"_s}, {0, u"0"_s},
        {22.0 / 3.0, u"7,333333"_s}, {static_cast<double>(0.1f), u"0,1"_s}, {-2.25, u"-2,25"_s},
    };
    for (const auto& [valore, atteso] : casi)
        EXPECT_EQ(TestoSingolo(valore), atteso) << valore;
}

// Each case rebuilds the grid for its month. A day that exists gets a visible column, a "weekday
// day" header and the expected colour in every reason row. A day that does not exist gets a hidden
// column of width 0.
TEST_F(GrigliaPresenzeTest, HeadersWidthsAndDayColoursFollowTheMonth)
{
    struct Caso {
        QString periodo;
        int giorno;
        std::optional<Vb::Colore> colore;   // none: the day does not exist
        QString intestazione;
    };
    const Caso casi[] = {
        {u"02/2024"_s, 1, 0, u"gio 1"_s},
        {u"02/2024"_s, 29, 0, u"gio 29"_s},
        {u"02/2024"_s, 30, std::nullopt, {}},
        {u"02/2024"_s, 31, std::nullopt, {}},
        {u"04/2024"_s, 1, ColoriGiorno::Festivo, u"lun 1"_s},            // Easter Monday
        {u"04/2024"_s, 5, 0, u"ven 5"_s},
        {u"04/2024"_s, 7, ColoriGiorno::Domenica, u"dom 7"_s},
        {u"04/2024"_s, 25, ColoriGiorno::Festivo, u"gio 25"_s},
        {u"04/2024"_s, 30, 0, u"mar 30"_s},
        {u"04/2024"_s, 31, std::nullopt, {}},
        {u"03/2024"_s, 31, ColoriGiorno::DomenicaFestiva, u"dom 31"_s},   // Easter Sunday
        {u"12/2024"_s, 25, ColoriGiorno::Festivo, u"mer 25"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE((c.periodo + u" day "_s + QString::number(c.giorno)).toStdString());
        prepara(c.periodo);
        const int colonna = Colonna(c.giorno);
        // February 2024 has 29 days, so its 30th and 31st are hidden. April's 31st is hidden too:
        // the column stays but cannot be seen.
        if (!c.colore) {
            EXPECT_EQ(griglia_->columnWidth(colonna), 0);
            EXPECT_TRUE(griglia_->isColumnHidden(colonna));
            continue;
        }
        EXPECT_GT(griglia_->columnWidth(colonna), 0);
        EXPECT_EQ(cella(0, colonna), c.intestazione);
        // The loop starts at row 1 because row 0 is the header row, which carries no day colour.
        for (int r = 1; r < griglia_->rowCount(); ++r)
            EXPECT_EQ(ColoreCella(griglia_.get(), r, colonna), *c.colore);
    }
    prepara(u"04/2024"_s);
    // There are 35 columns even for a 30-day month: four fixed columns (code, description, two
    // totals) plus one column for each of the 31 days.
    EXPECT_EQ(griglia_->columnCount(), 35);
    // The grid has one header row plus one row per reason, so three reasons give 4 rows, and only
    // the header row is fixed.
    EXPECT_EQ(griglia_->rowCount(), 4);
    EXPECT_EQ(FixedRows(griglia_.get()), 1);
    EXPECT_EQ((QStringList{cella(0, 0), cella(0, 1), cella(0, 2), cella(0, 3)}),
              (QStringList{u"Cod."_s, u"Causali -> Mensilità: 04/2024"_s, u"Tot ore"_s, u"Tot GG"_s}));
    // Row 3 holds reason 5, so the rows follow the order of the codes 1, 2, 5.
    EXPECT_EQ((QStringList{cella(3, 0), cella(3, 1)}), (QStringList{u"5"_s, u"PERMESSO"_s}));
    for (int r = 1; r < 4; ++r) {
        // The code column stays uncoloured (0), while the description and both totals columns get
        // ColoreDescrizioni in every reason row.
        EXPECT_EQ(ColoreCella(griglia_.get(), r, 0), 0u);
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(ColoreCella(griglia_.get(), r, c), GrigliaPresenze::ColoreDescrizioni);
    }
    // causali() is indexed by reason code: code 5 sits on row 3, and code 3, which has no reason,
    // reads Riga 0.
    EXPECT_EQ(presenze_->causali()[5].Riga, 3);
    EXPECT_TRUE(presenze_->causali()[2].Blocco);
    EXPECT_EQ(presenze_->causali()[3].Riga, 0);
}

// With conCausali false the reasons are never loaded, so the layout leaves only the header row and
// colours none of its 35 cells.
TEST_F(GrigliaPresenzeTest, WithoutReasonsOnlyTheHeaderRowAndNothingColoured)
{
    prepara(u"04/2024"_s, false);
    EXPECT_EQ(griglia_->rowCount(), 1);
    for (int c = 0; c < 35; ++c)
        EXPECT_EQ(ColoreCella(griglia_.get(), 0, c), 0u) << c;
}

// The archive also holds a row of another month and a row of another worker; neither may reach the
// grid.
TEST_F(GrigliaPresenzeTest, AWorkersMonthLoadsAsStored)
{
    Connessione cn = cn09();
    // The arguments are: period, worker, reason code, day → cell text, then the stored hours and
    // days totals.
    inserisciRiga(cn, u"04/2024"_s, 42, 1, {{1, u"8,5"_s}, {2, u"0"_s}, {3, u""_s}, {4, u"8"_s}}, 16.5, 0);
    inserisciRiga(cn, u"04/2024"_s, 42, 2, {{5, u"F"_s}, {31, u"F"_s}}, 0, static_cast<double>(7.33f));
    inserisciRiga(cn, u"03/2024"_s, 42, 5, {{1, u"9"_s}}, 9, 0);    // another month
    inserisciRiga(cn, u"04/2024"_s, 43, 5, {{1, u"9"_s}}, 9, 0);    // another worker
    prepara(u"04/2024"_s);
    ASSERT_TRUE(presenze_->CaricaPresenzeDipendente(cn, 42));
    // Column 2 shows the stored hours total (16.5 → "16,5") and column 3 the days total.
    EXPECT_EQ(cella(1, 2), u"16,5"_s);
    EXPECT_EQ(cella(1, 3), u"0"_s);
    EXPECT_EQ(cella(1, Colonna(1)), u"8,5"_s);
    // A stored "0", an empty string and a Null cell (day 5) all show as an empty cell.
    EXPECT_EQ(cella(1, Colonna(2)), QString());   // "0"
    EXPECT_EQ(cella(1, Colonna(3)), QString());
    EXPECT_EQ(cella(1, Colonna(5)), QString());   // Null
    EXPECT_EQ(cella(2, Colonna(5)), u"F"_s);
    // The days total 7.33f is shown through TestoSingolo as "7,33".
    EXPECT_EQ(cella(2, 3), u"7,33"_s);
    for (int c = 2; c < 35; ++c)
        EXPECT_EQ(cella(3, c), QString()) << c;   // no row of reason 5 in April

    // Another worker's load first empties what the grid showed.
    ASSERT_TRUE(presenze_->CaricaPresenzeDipendente(cn, 44));
    // Worker 44 has no rows. The load still clears every value and total that worker 42 left in
    // rows 1–3, while the description column keeps the reasons' names.
    for (int r = 1; r < 4; ++r)
        for (int c = 2; c < 35; ++c)
            EXPECT_EQ(cella(r, c), QString()) << r << ',' << c;
    EXPECT_EQ(cella(2, 1), u"FERIE"_s);
}

// Two saves in a row give the same rows. This shows that a save replaces the worker's month
// instead of adding to it, and that it leaves March and worker 43 alone.
TEST_F(GrigliaPresenzeTest, TheSaveReplacesTheWorkersMonthOnly)
{
    Connessione cn = cn09();
    inserisciRiga(cn, u"04/2024"_s, 42, 1, {{1, u"9"_s}}, 9, 0);
    inserisciRiga(cn, u"04/2024"_s, 42, 3, {{1, u"1"_s}}, 1, 0);    // a reason no longer listed
    inserisciRiga(cn, u"03/2024"_s, 42, 1, {{1, u"9"_s}}, 9, 0);
    inserisciRiga(cn, u"04/2024"_s, 43, 1, {{1, u"9"_s}}, 9, 0);
    prepara(u"04/2024"_s);
    ScriviCella(griglia_.get(), 1, Colonna(2), u"8,5"_s);
    ScriviCella(griglia_.get(), 1, Colonna(3), u"7,5"_s);
    ScriviCella(griglia_.get(), 1, 2, u"1.000,00"_s);   // the grid's total is recalculated anyway
    ScriviCella(griglia_.get(), 2, Colonna(4), u"F"_s);
    ScriviCella(griglia_.get(), 2, Colonna(31), u"X"_s);   // a day past April is written as "0"
    ScriviCella(griglia_.get(), 3, Colonna(6), u"O'K"_s);
    // Every day column is written, and days without a value become "0". Row 1, for example, is
    // "1|16|0" (code, hours 8,5 + 7,5 = 16, days 0), then day 1 "0", day 2 "8,5", day 3 "7,5",
    // then 28 "|0" for days 4–31.
    const QString zeri = u"|0"_s;

    for (int volta = 0; volta < 2; ++volta) {
        AvanzamentoFinto avanzamento;
        // The arguments are: archive path, period, list of workers, the worker shown, the grid's
        // rows and the progress sink. Each pass checks that the progress is opened first and
        // closed last.
        ASSERT_TRUE(SalvaPresenzeMese(PathARC09, u"04/2024"_s, {42}, 42, presenze_->righe(), &avanzamento));
        EXPECT_EQ(avanzamento.eventi.first(), u"init 2 FOGLIO PRESENZE 0"_s);
        EXPECT_EQ(avanzamento.eventi.last(), u"chiudi"_s);
        // Reason 2 stores one day because of its "F" on day 4, and its 31st "X" is stored as "0".
        // Reason 3's old row is gone, and "O'K" keeps its quote.
        EXPECT_EQ(righe(u"04/2024"_s, 42),
                  (QStringList{u"1|16|0|0|8,5|7,5"_s + zeri.repeated(28),
                               u"2|0|1|0|0|0|F"_s + zeri.repeated(27),
                               u"5|0|0|0|0|0|0|0|O'K"_s + zeri.repeated(25)}).join(u'\n').toStdString())
            << "save " << volta + 1;
    }
    // Rows not saved keep their Null days, which show as 30 empty fields after day 1's "9".
    EXPECT_EQ(righe(u"03/2024"_s, 42), (u"1|9|0|9"_s + QString(u"|"_s).repeated(30)).toStdString());
    EXPECT_EQ(righe(u"04/2024"_s, 43), (u"1|9|0|9"_s + QString(u"|"_s).repeated(30)).toStdString());
    // A successful save shows no message box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// Each case makes the save fail at a different point. Afterwards the month must read exactly as
// before, the progress must be closed and one box must name the failure.
TEST_F(GrigliaPresenzeTest, AFailedSaveLeavesTheArchiveAsItWas)
{
    struct Caso {
        const char* nome;
        QString innesco;
        QString messaggio;
    };
    // The first trigger aborts any insert once the worker already has 4 rows in the month, so the
    // fifth insert fails. The second aborts every update, so it hits the recalculation of totals.
    const Caso casi[] = {
        {"fifth insert",
         u"CREATE TRIGGER guasto BEFORE INSERT ON GesPresenzeLU WHEN (SELECT count(*) FROM GesPresenzeLU "
         "WHERE Peri = NEW.Peri AND CodDipendente = NEW.CodDipendente) >= 4 BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s,
         u"Errore: "_s},
        {"recalculation",
         u"CREATE TRIGGER guasto BEFORE UPDATE ON GesPresenzeLU BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s,
         u"in procedure RicalcolaTotaliLU"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a fresh archive 09, so the previous case's trigger is gone.
        ArchiviProva::creaArchivio09(PathARC09);
        Connessione cn = cn09();
        inserisciRiga(cn, u"04/2024"_s, 42, 1, {{1, u"9"_s}}, 9, 0);
        ASSERT_TRUE(cn.esegui(c.innesco));
        // The connection is closed before the save, which opens the archive through its path.
        cn.chiudi();
        const std::string prima = righe(u"04/2024"_s, 42);

        prepara(u"04/2024"_s);
        for (int r = 1; r < griglia_->rowCount(); ++r)
            ScriviCella(griglia_.get(), r, Colonna(1), u"1"_s);
        QList<RigaPresenze> righeGriglia = presenze_->righe();
        righeGriglia += righeGriglia;   // six rows, codes repeated: only the trigger may stop the first five
        // The copies from index 3 on get codes 13, 14 and 15, so no repeated key can stop the save
        // before the trigger does.
        for (int i = 3; i < righeGriglia.size(); ++i)
            righeGriglia[i].codi = QString::number(10 + i);
        Fake::messaggi().mostrati.clear();
        AvanzamentoFinto avanzamento;
        // Six rows reach the save, so the first trigger fires on the fifth insert, after four rows
        // have already been written in the same save.
        EXPECT_FALSE(SalvaPresenzeMese(PathARC09, u"04/2024"_s, {42}, 42, righeGriglia, &avanzamento));
        EXPECT_EQ(avanzamento.eventi.last(), u"chiudi"_s);
        EXPECT_EQ(righe(u"04/2024"_s, 42), prima);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(c.messaggio)) << Fake::messaggi().ultimo().toStdString();
    }
}

// A code that cannot be read as a number stops the save before anything is written. The box starts
// "Errore: 13".
TEST_F(GrigliaPresenzeTest, ACodeThatIsNotANumberFailsTheSave)
{
    prepara(u"04/2024"_s);
    QList<RigaPresenze> righeGriglia = presenze_->righe();
    righeGriglia[1].codi = u"X"_s;
    EXPECT_FALSE(SalvaPresenzeMese(PathARC09, u"04/2024"_s, {42}, 42, righeGriglia, nullptr));
    EXPECT_TRUE(righeLette(u"04/2024"_s, 42).isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 13"_s)) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(GrigliaPresenzeTest, AnEmptyWorkerListWritesNothing)
{
    prepara(u"04/2024"_s);
    AvanzamentoFinto avanzamento;
    // An empty list of workers is a success: the progress only opens and closes, and no row is
    // written.
    EXPECT_TRUE(SalvaPresenzeMese(PathARC09, u"04/2024"_s, {}, 0, presenze_->righe(), &avanzamento));
    EXPECT_EQ(avanzamento.eventi, (QStringList{u"init 2 FOGLIO PRESENZE 0"_s, u"chiudi"_s}));
    EXPECT_TRUE(righeLette(u"04/2024"_s, 0).isEmpty());
    // DipendentiElenco reads five-digit fields, so "0004200007" gives 42 from "00042" and 7 from
    // "00007".
    EXPECT_EQ(DipendentiElenco(u"0004200007"_s), (QList<qint32>{42, 7}));
}
