// The annual grid without its window: the year list, the day count, the layout and colours, the clean-up of
// holidays, the pay import, and the load and save of one worker's year.

#include "ArchiviDP.h"
#include "attendance/ColoriGiorno.h"
#include "attendance/GrigliaAnnuale.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "schema/Catalogo.h"
#include "support/AmbienteTest.h"
#include "support/Fakes.h"
#include "support/ImprontaArchivio.h"

#include <QDir>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// Drives GrigliaAnnuale against a QTableWidget and a new archive 007ARC10.mdb that holds only
// ContPresenze. The fixture helpers insert stored months directly by SQL (mese) and read them back
// as '|'-joined rows with Null written out (tabella). They also fill the grid one month per row
// and then call FormattaGriglia (righe), so layout and colours always come from the grid itself.
// carica sets the year before loading a worker. Giorno names a day's column, zero-padded to two
// digits: day 1 gives g01 and day 31 gives g31.
QString Giorno(int g) { return u"g%1"_s.arg(g, 2, 10, QChar(u'0')); }

// Worker code used by every load and save. Rows stored under Dipendente + 1 check that another
// worker's months are neither shown nor written.
constexpr int Dipendente = 7;

} // namespace

// The list starts at the given date's year and counts down to 2000 inclusive. 2026 gives 2026 -
// 2000 + 1 = 27 entries, 2000 gives one entry, and any year before 2000 gives none.
TEST(AnniPresenzeAnnuali, FromTheClocksYearDownTo2000)
{
    const QStringList dal2026 = AnniPresenzeAnnuali(QDate(2026, 1, 15));
    ASSERT_EQ(dal2026.size(), 27);
    EXPECT_EQ(dal2026.first(), u"2026"_s);
    EXPECT_EQ(dal2026.last(), u"2000"_s);
    EXPECT_EQ(AnniPresenzeAnnuali(QDate(2000, 12, 31)), QStringList{u"2000"_s});
    EXPECT_TRUE(AnniPresenzeAnnuali(QDate(1999, 12, 31)).isEmpty());
}

class GrigliaAnnualeTest : public AmbienteTest {
protected:
    // GoogleTest builds a new fixture for each test, so each test gets a new archive, table and
    // grid, and no month or cell carries over.
    void SetUp() override
    {
        AmbienteTest::SetUp();
        percorso10_ = percorso(u"007ARC10.mdb"_s);
        percorso05_ = percorso(u"007ARC05.mdb"_s);
        // Only ContPresenze is created from archive model 10; the 05 archive is created only in
        // the pay test.
        cn10_ = ArchiviDP::crea(percorso10_, Catalogo::ModelloArchivio(10), {u"ContPresenze"_s});
        griglia_ = std::make_unique<GrigliaAnnuale>(&tabella_);
    }
    void TearDown() override
    {
        // The connection is closed before the base class tears the environment down.
        cn10_.chiudi();
        AmbienteTest::TearDown();
    }

    // One stored month of a worker; giorni maps day to its cell; the pay columns stay Null.
    void mese(int codice, const QString& codi, const QMap<int, QString>& giorni = {}, const QVariant& tvmor = 0,
              const QVariant& tvmgg = 0)
    {
        // The key and the two totals always go in. Each entry of giorni adds its own gNN column
        // and bound value, so an empty map writes no day column at all.
        QString colonne = u"CodDipendente, Codi, tvmor, tvmgg"_s, valori = u"?, ?, ?, ?"_s;
        QVariantList parametri{codice, codi, tvmor, tvmgg};
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
            colonne += u", "_s + Giorno(it.key());
            valori += u", ?"_s;
            parametri << it.value();
        }
        ArchiviDP::esegui(cn10_, u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne, valori), parametri);
    }
    // The default columns cover the key, both totals, days 1 and 2 and the four pay columns.
    QStringList tabella(const QString& colonne = u"CodDipendente, Codi, tvmor, tvmgg, g01, g02, RetSpett, nGGnRet, "
                                                 "RetMens, nGGANF"_s) const
    {
        // rowid keeps insertion order, so the expected lists follow the order of the mese calls,
        // not the order of the save.
        const auto rs = GetADOrs(u"SELECT %1 FROM ContPresenze ORDER BY rowid"_s.arg(colonne), cn10_);
        EXPECT_TRUE(rs);
        QStringList righe;
        // The rs check keeps a failed query from being used; the EXPECT above has already reported
        // it.
        for (int r = 0; rs && r < rs->conteggio(); ++r) {
            QStringList campi;
            for (int c = 0; c < rs->campi(); ++c)
                campi << (rs->valore(r, c).isNull() ? u"Null"_s : rs->valore(r, c).toString());
            righe << campi.join(u'|');
        }
        return righe;
    }
    // A grid of the year with one row per month: its days from day 1 on.
    void righe(const QString& anno, const QList<std::pair<int, QStringList>>& mesi)
    {
        griglia_->impostaAnno(anno);
        // Row 0 is the header, so n months need n + 1 rows.
        tabella_.setRowCount(1 + static_cast<int>(mesi.size()));
        for (int r = 1; r <= mesi.size(); ++r) {
            // The month cell holds two digits: month 4 is written as 04.
            ScriviCella(&tabella_, r, GrigliaAnnuale::ColonnaMese, u"%1"_s.arg(mesi[r - 1].first, 2, 10, QChar(u'0')));
            // All 31 day cells are written. A list shorter than 31 fills the remaining cells with
            // a single blank, which is how these tests write an empty day.
            for (int g = 0; g < 31; ++g)
                ScriviCella(&tabella_, r, GrigliaAnnuale::PrimoGiorno + g, mesi[r - 1].second.value(g, u" "_s));
        }
        // Formatting runs after the cells are written, so colours and widths follow the months
        // just placed.
        griglia_->FormattaGriglia();
    }
    bool carica(const QString& anno)
    {
        // The year is set first because the load shows only the worker's months of that year.
        griglia_->impostaAnno(anno);
        return griglia_->CaricaDatiPercipiente(percorso10_, Dipendente);
    }
    QString cella(int r, int c) const { return LeggiCella(&tabella_, r, c); }

    QString percorso10_, percorso05_;
    Connessione cn10_;
    QTableWidget tabella_;
    std::unique_ptr<GrigliaAnnuale> griglia_;
};

TEST_F(GrigliaAnnualeTest, DayCountTakesXAndNumbersOfTheMonthsDaysOnly)
{
    struct Caso {
        QString anno;
        int mese;
        QMap<int, QString> giorni;
        QString atteso;
    };
    const QMap<int, QString> misti{{1, u"X"_s}, {2, u"8"_s}, {3, u"0"_s}, {4, u"8,5"_s}, {5, u"A"_s},
                                   {6, u" "_s}, {7, u""_s},  {8, u"x"_s}, {9, u" X "_s}, {30, u"8"_s}};
    // 29 February counts only in 2024, a leap year. In April the 31st lies past the month's end,
    // so only the 30th counts.
    const Caso casi[] = {
        {u"2023"_s, 2, misti, u"5"_s},   // "X", "8", "0", "8,5" and " X "; not "A", blanks, "x" or day 30
        {u"2023"_s, 2, {{29, u"X"_s}}, u"0"_s},
        {u"2024"_s, 2, {{29, u"X"_s}}, u"1"_s},
        {u"2024"_s, 4, {{30, u"8"_s}, {31, u"8"_s}}, u"1"_s},
        {u"2024"_s, 1, {}, u"0"_s},
    };
    // Each case blanks all 31 cells of one month row except the named days, counts that row, and
    // reads the result as text from ColonnaGiorni.
    for (const Caso& c : casi) {
        SCOPED_TRACE((c.anno + u" "_s + QString::number(c.mese)).toStdString());
        QStringList celle;
        for (int g = 1; g <= 31; ++g)
            celle << c.giorni.value(g, u" "_s);
        righe(c.anno, {{c.mese, celle}});
        // The count uses the year set by righe and the month in row 1 to decide which day cells
        // belong to the month.
        griglia_->ContaGiorniRiga(1);
        EXPECT_EQ(cella(1, GrigliaAnnuale::ColonnaGiorni), c.atteso);
    }
    // The count as the example gives it: without " X " and "x".
    EXPECT_EQ(ContaGiorni({u"X"_s, u"8"_s, u"0"_s, u"8,5"_s, u"A"_s, u" "_s, u""_s}, 28), 4);
}

TEST_F(GrigliaAnnualeTest, DayColoursFollowEachRowsMonth)
{
    struct Caso {
        QString anno;
        int mese;
        int giorno;
        std::optional<Vb::Colore> colore;   // none: the cell keeps what it had
    };
    // Days past a month's end are painted 0. Ordinary weekdays keep the colour set before the
    // call. 31 March 2024 takes the colour for a Sunday that is also a holiday.
    const Caso casi[] = {
        {u"2024"_s, 2, 29, std::nullopt},   // a Thursday of a leap year
        {u"2024"_s, 2, 30, 0},
        {u"2024"_s, 2, 31, 0},
        {u"2023"_s, 2, 29, 0},
        {u"2023"_s, 2, 28, std::nullopt},
        {u"2024"_s, 4, 31, 0},
        {u"2024"_s, 6, 31, 0},
        {u"2024"_s, 9, 31, 0},
        {u"2024"_s, 11, 31, 0},
        {u"2024"_s, 3, 31, ColoriGiorno::DomenicaFestiva},   // Easter Sunday
        {u"2024"_s, 4, 1, ColoriGiorno::Festivo},            // Easter Monday
        {u"2024"_s, 3, 3, ColoriGiorno::Domenica},
        {u"2024"_s, 12, 25, ColoriGiorno::Festivo},
        {u"2024"_s, 12, 31, std::nullopt},
    };
    // Prima is painted on the day before each formatting, so a case that leaves the cell alone
    // reads Prima back.
    constexpr Vb::Colore Prima = 0x123456;
    for (const Caso& c : casi) {
        SCOPED_TRACE(u"%1-%2-%3"_s.arg(c.anno).arg(c.mese).arg(c.giorno).toStdString());
        righe(c.anno, {{c.mese, {}}});
        const int colonna = GrigliaAnnuale::PrimoGiorno + c.giorno - 1;
        ImpostaColoreCella(&tabella_, 1, colonna, Prima);
        // A second formatting is needed because righe formatted the grid once before Prima was
        // painted.
        griglia_->FormattaGriglia();
        EXPECT_EQ(ColoreCella(&tabella_, 1, colonna), c.colore.value_or(Prima));
    }
    // These checks use row 1 of the grid left by the last case. Columns 1 to 3 carry 0xE0E0E0 and
    // columns 35 to 38 carry Editabile.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(ColoreCella(&tabella_, 1, c), 0xE0E0E0u) << c;
    for (int c = 35; c <= 38; ++c)
        EXPECT_EQ(ColoreCella(&tabella_, 1, c), ColoriGiorno::Editabile) << c;
    // With at least one month, exactly one row, the header, is fixed.
    EXPECT_EQ(FixedRows(&tabella_), 1);
    // The hours column is hidden by a width of zero.
    EXPECT_EQ(tabella_.columnWidth(GrigliaAnnuale::ColonnaOre), 0);
    // Header texts: column 1 holds a label, column 4 holds day number 1, and column 38 holds the
    // last column's title.
    EXPECT_EQ(cella(0, 1), u"Mensilità: "_s);
    EXPECT_EQ(cella(0, 4), u"1"_s);
    EXPECT_EQ(cella(0, 38), u"N GG ANF"_s);

    // No month: only the header row, nothing fixed, nothing painted.
    righe(u"2024"_s, {});
    EXPECT_EQ(tabella_.rowCount(), 1);
    EXPECT_EQ(FixedRows(&tabella_), 0);
    EXPECT_EQ(ColoreCella(&tabella_, 0, 35), 0u);
}

TEST_F(GrigliaAnnualeTest, HolidaysClearedPerMonthSaturdaysOnlyWhenAsked)
{
    // April 2026: Easter Monday the 6th, Saturday the 25th a holiday, Sundays 5, 12, 19, 26.
    QStringList pieno;
    for (int g = 1; g <= 31; ++g)
        pieno << u"8"_s;
    for (const bool sabati : {false, true}) {
        SCOPED_TRACE(sabati);
        // Each pass rebuilds both months full of 8, so the second pass does not start from the
        // blanks left by the first.
        righe(u"2026"_s, {{4, pieno}, {5, pieno}});
        // Day 6's cell is painted before the clean-up so the test can see that blanking keeps the
        // colour.
        ImpostaColoreCella(&tabella_, 1, GrigliaAnnuale::PrimoGiorno + 5, 0x123456);
        griglia_->EliminaFestivi(sabati);
        const auto giorno = [this](int riga, int g) { return cella(riga, GrigliaAnnuale::PrimoGiorno + g - 1); };
        EXPECT_EQ(giorno(1, 6), u" "_s);
        EXPECT_EQ(giorno(1, 25), u" "_s);
        EXPECT_EQ(giorno(1, 19), u" "_s);
        EXPECT_EQ(giorno(1, 18), sabati ? u" "_s : u"8"_s);
        EXPECT_EQ(giorno(1, 31), u"8"_s);   // April has no 31st: untouched
        EXPECT_EQ(giorno(2, 1), u" "_s);    // 1 May
        EXPECT_EQ(giorno(2, 4), u"8"_s);
        // Cleared cells keep their colour, and the rows are counted again.
        EXPECT_EQ(ColoreCella(&tabella_, 1, GrigliaAnnuale::PrimoGiorno + 5), 0x123456u);
        // April 2026 has 30 days. Without Saturdays, six days go (Easter Monday, the 25th and four
        // Sundays), leaving 24. With Saturdays, the 4th, 11th and 18th also go, because the 25th
        // is already counted, leaving 21.
        EXPECT_EQ(cella(1, 3), sabati ? u"21"_s : u"24"_s);
        // Clearing holidays does not mark the grid as modified.
        EXPECT_FALSE(griglia_->modificata());
    }
}

TEST_F(GrigliaAnnualeTest, LoadShowsTheWorkersMonthsOfTheYearInOrder)
{
    mese(Dipendente, u"03/2024"_s, {{1, u"8"_s}}, 12.5, 3);
    // January with Null totals loads them as blanks. 02/2023 belongs to another year and the
    // Dipendente + 1 row to another worker, so neither is loaded and the grid ends with the header
    // and two months.
    mese(Dipendente, u"01/2024"_s, {}, QVariant(), QVariant());
    mese(Dipendente, u"02/2023"_s);
    mese(Dipendente + 1, u"02/2024"_s);
    // RetSpett 1234.5 shows with a thousands dot and a decimal comma, and the Null RetMens shows
    // as 0,00.
    ArchiviDP::esegui(cn10_, u"UPDATE ContPresenze SET RetSpett = 1234.5, nGGnRet = 2, RetMens = NULL "
                             "WHERE Codi = '03/2024'"_s);
    ASSERT_TRUE(carica(u"2024"_s));
    ASSERT_EQ(tabella_.rowCount(), 3);
    // January loads before March even though March was inserted first.
    const QStringList attese[] = {
        {u"01"_s, u" "_s, u" "_s, u" "_s, u"0,00"_s, u"0"_s, u"0,00"_s, u"0"_s},
        {u"03"_s, u"12,5"_s, u"3"_s, u"8"_s, u"1.234,50"_s, u"2"_s, u"0,00"_s, u"0"_s},
    };
    for (int r = 1; r <= 2; ++r) {
        const QStringList letta{cella(r, 1),  cella(r, 2),  cella(r, 3),  cella(r, 4),
                                cella(r, 35), cella(r, 36), cella(r, 37), cella(r, 38)};
        EXPECT_EQ(letta, attese[r - 1]) << r;
    }
    // Column 34, day 31 of January, has no stored value and shows a blank.
    EXPECT_EQ(cella(1, 34), u" "_s);
    EXPECT_FALSE(tabella_.isHidden());

    // Another year without months: the grid has its header alone and is hidden.
    ASSERT_TRUE(carica(u"2022"_s));
    EXPECT_EQ(tabella_.rowCount(), 1);
    EXPECT_TRUE(tabella_.isHidden());
    // A year with no months is not an error, so no message is shown.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(GrigliaAnnualeTest, PayComesFromTheMonthsDataFieldUnmarked)
{
    // The 05 archive sits beside the 10 archive; CaricaRetribuzioni reads the pay from it by field
    // number.
    Connessione cn05 = ArchiviDP::creaArchivio05(percorso05_);
    mese(Dipendente, u"01/2024"_s);
    mese(Dipendente, u"12/2024"_s);
    ASSERT_TRUE(carica(u"2024"_s));
    griglia_->FormattaGriglia();

    // No row in NumDP05: nothing changes and nothing is shown.
    ArchiviDP::campo(cn05, Dipendente, 300, u"1"_s);
    ASSERT_TRUE(griglia_->CaricaRetribuzioni(percorso05_, Dipendente));
    EXPECT_EQ(cella(1, 35), u"0,00"_s);
    ScriviCella(&tabella_, 1, 35, u"9,99"_s);
    ASSERT_TRUE(griglia_->CaricaRetribuzioni(percorso05_, Dipendente));
    EXPECT_EQ(cella(1, 35), u"9,99"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // After these three fields, only January's pay changes, to 1.500,50, and the December row
    // stays at 0,00.
    ArchiviDP::campo(cn05, Dipendente, 1010, 1500.5);
    ArchiviDP::campo(cn05, Dipendente, 1021, QVariant());
    ArchiviDP::campo(cn05, Dipendente, 1011, 77);
    ASSERT_TRUE(griglia_->CaricaRetribuzioni(percorso05_, Dipendente));
    EXPECT_EQ(cella(1, 35), u"1.500,50"_s);
    EXPECT_EQ(cella(2, 35), u"0,00"_s);
    // Imported pay keeps the Editabile colour and does not mark the grid as modified.
    EXPECT_EQ(ColoreCella(&tabella_, 1, 35), ColoriGiorno::Editabile);
    EXPECT_FALSE(griglia_->modificata());
    cn05.chiudi();
}

TEST_F(GrigliaAnnualeTest, SaveWritesEveryMonthBoundAndLeavesTheHours)
{
    mese(Dipendente, u"01/2024"_s, {}, 7.5, 1);
    mese(Dipendente, u"02/2024"_s, {}, 9, 1);
    mese(Dipendente + 1, u"01/2024"_s, {{1, u"A"_s}}, 3, 3);
    ASSERT_TRUE(carica(u"2024"_s));
    // A quote inside a day value must reach the table unchanged, as X'.
    ScriviCella(&tabella_, 1, 4, u"X'"_s);
    // The thousands dot is dropped on save, so 1.234,56 is stored as 1234,56.
    ScriviCella(&tabella_, 1, 35, u"1.234,56"_s);
    ScriviCella(&tabella_, 1, 36, u"3"_s);
    ScriviCella(&tabella_, 2, 3, u" "_s);    // a blank total
    ScriviCella(&tabella_, 2, 36, u" "_s);   // a blank count
    ScriviCella(&tabella_, 2, 37, u""_s);
    ScriviCella(&tabella_, 2, 5, u"8,5"_s);
    // Blank or empty totals and counts are written as 0, while tvmor keeps its stored value on
    // both months. The other worker's row stays exactly as inserted.
    ASSERT_TRUE(griglia_->SalvaDatiPercipienti(percorso10_, Dipendente));
    EXPECT_EQ(tabella(), (QStringList{u"7|01/2024|7,5|1|X'| |1234,56|3|0|0"_s, u"7|02/2024|9|0| |8,5|0|0|0|0"_s,
                                      u"8|01/2024|3|3|A|Null|Null|Null|Null|Null"_s}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(GrigliaAnnualeTest, SaveIsWholeOrNothing)
{
    struct Caso {
        const char* nome;
        std::function<void(Connessione&, QTableWidget&)> guasto;
        QString messaggio;
        Servizi::Icona icona;
    };
    // Each case breaks one thing after the load. The save must then fail, leave the archive file
    // byte for byte as before, and show exactly one message with the given text and icon.
    const Caso casi[] = {
        {"a month gone from the table",
         [](Connessione& cn, QTableWidget&) {
             // With February gone from the table, the save finds no stored row for one grid month
             // and warns.
             ArchiviDP::esegui(cn, u"DELETE FROM ContPresenze WHERE Codi = '02/2024'"_s);
         },
         u"Errori nel salvataggio. Dati non salvati!"_s, Servizi::Icona::Avviso},
        {"a failing update",
         [](Connessione& cn, QTableWidget&) {
             // The trigger aborts only the February update, so January's update must not remain
             // either.
             ArchiviDP::esegui(cn, u"CREATE TRIGGER rifiuta BEFORE UPDATE ON ContPresenze WHEN NEW.Codi = '02/2024' "
                                   "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s);
         },
         u"Dati non ammessi dall'archivio %1. Dati non registrati."_s.arg(QDir::toNativeSeparators(percorso10_)),
         Servizi::Icona::Critico},
        {"a total that is no number", [](Connessione&, QTableWidget& t) { ScriviCella(&t, 2, 3, u"due"_s); },
         u"Tot GG"_s, Servizi::Icona::Critico},
        {"a count that is not whole", [](Connessione&, QTableWidget& t) { ScriviCella(&t, 2, 38, u"1,5"_s); },
         u"N GG ANF"_s, Servizi::Icona::Critico},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The trigger and the rows left by the previous case are removed first, so every case
        // starts from the same two months.
        ArchiviDP::esegui(cn10_, u"DROP TRIGGER IF EXISTS rifiuta"_s);
        ArchiviDP::esegui(cn10_, u"DELETE FROM ContPresenze"_s);
        mese(Dipendente, u"01/2024"_s);
        mese(Dipendente, u"02/2024"_s);
        ASSERT_TRUE(carica(u"2024"_s));
        // Both rows are edited so the save has something to write before the fault is hit.
        ScriviCella(&tabella_, 1, 4, u"8"_s);
        ScriviCella(&tabella_, 2, 4, u"8"_s);
        c.guasto(cn10_, tabella_);
        // The file is read after the fault is set up, so the comparison covers only what the save
        // does.
        const QByteArray prima = contenuto(percorso10_);
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(griglia_->SalvaDatiPercipienti(percorso10_, Dipendente));
        EXPECT_EQ(contenuto(percorso10_), prima);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(c.messaggio)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(Fake::messaggi().mostrati.last().icona, c.icona);
    }
}

// Only another worker has a month, so the grid has no row to save. The save still returns true and
// the file is unchanged.
TEST_F(GrigliaAnnualeTest, NoMonthWritesNothingAndSucceeds)
{
    mese(Dipendente + 1, u"01/2024"_s);
    ASSERT_TRUE(carica(u"2024"_s));
    const QByteArray prima = contenuto(percorso10_);
    EXPECT_TRUE(griglia_->SalvaDatiPercipienti(percorso10_, Dipendente));
    EXPECT_EQ(contenuto(percorso10_), prima);
}

TEST_F(GrigliaAnnualeTest, AnInsertedPeriodHasItsKeyAndZeroTotals)
{
    // The static call writes the key as MM/YYYY, so month 3 of 2024 becomes 03/2024. Both totals
    // are 0 and every other column read here is Null.
    ASSERT_TRUE(GrigliaAnnuale::InserisciPeriodo(percorso10_, Dipendente, 3, u"2024"_s));
    EXPECT_EQ(tabella(), QStringList{u"7|03/2024|0|0|Null|Null|Null|Null|Null|Null"_s});
}
