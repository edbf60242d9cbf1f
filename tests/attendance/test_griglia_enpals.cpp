// The ENPALS grid without its window: layout, totals, clean-up, and the load and save of the stored month.

#include "ArchiviDP.h"
#include "attendance/GrigliaENPALS.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "schema/Catalogo.h"
#include "support/AmbienteTest.h"
#include "support/Fakes.h"

#include <QFile>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// Drives GrigliaENPALS against a QTableWidget and two new archives. 007ARC04.mdb holds AnaDP for
// names and TabCauPre, whose reason 1 changes how days are totalled; 007ARC09.mdb holds
// ContPresenze for the stored month. Helpers add reason 1 with a chosen Ope, insert months by SQL,
// read ContPresenze back as '|'-joined rows, and fill a grid for one period before formatting it.
// Row 0 is the header; each data row has its code in column 0, its days total in column 3 and its
// days from PrimoGiorno on. Giorno names a day's column, zero-padded, as in g05.
QString Giorno(int g) { return u"g%1"_s.arg(g, 2, 10, QChar(u'0')); }

} // namespace

class GrigliaENPALSTest : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        percorso04_ = percorso(u"007ARC04.mdb"_s);
        percorso09_ = percorso(u"007ARC09.mdb"_s);
        // The archive built with AnaDP and TabCauPre supplies the names and reasons; the other
        // holds only the monthly presences.
        cn04_ = ArchiviDP::crea(percorso04_, Catalogo::ModelloArchivio(4), {u"AnaDP"_s, u"TabCauPre"_s});
        cn09_ = ArchiviDP::crea(percorso09_, Catalogo::ModelloArchivio(9), {u"ContPresenze"_s});
        griglia_ = std::make_unique<GrigliaENPALS>(&tabella_);
    }
    void TearDown() override
    {
        cn04_.chiudi();
        cn09_.chiudi();
        AmbienteTest::TearDown();
    }

    // Code 1 always gets the reason ORE; only Ope varies between tests.
    void causale1(const QString& ope)
    {
        ArchiviDP::esegui(cn04_, u"INSERT INTO TabCauPre (Codi, Caus, Ope) VALUES (1, 'ORE', ?)"_s, {ope});
    }
    void mese(int codice, const QString& codi, const QMap<int, QString>& giorni, const QVariant& tvmgg = 0)
    {
        // tvmor is always inserted as 0; only tvmgg and the named days vary.
        QString colonne = u"CodDipendente, Codi, tvmor, tvmgg"_s, valori = u"?, ?, 0, ?"_s;
        QVariantList parametri{codice, codi, tvmgg};
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
            colonne += u", "_s + Giorno(it.key());
            valori += u", ?"_s;
            parametri << it.value();
        }
        ArchiviDP::esegui(cn09_, u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne, valori), parametri);
    }
    // Rows of ContPresenze: code, period, totals and the named days, joined by "|".
    QStringList tabella(const QList<int>& giorni = {1, 2}) const
    {
        QString sql = u"SELECT CodDipendente, Codi, tvmor, tvmgg"_s;
        for (int g : giorni)
            sql += u", "_s + Giorno(g);
        // rowid keeps insertion order, so a save's rewrite shows up as a change of row order.
        const auto rs = GetADOrs(sql + u" FROM ContPresenze ORDER BY rowid"_s, cn09_);
        EXPECT_TRUE(rs);
        QStringList righe;
        for (int r = 0; rs && r < rs->conteggio(); ++r) {
            QStringList campi;
            for (int c = 0; c < rs->campi(); ++c)
                campi << (rs->valore(r, c).isNull() ? u"Null"_s : rs->valore(r, c).toString());
            righe << campi.join(u'|');
        }
        return righe;
    }
    // A grid of given rows for the month: code, days total and days.
    void righe(const QString& periodo, const QList<std::pair<QString, QStringList>>& righe)
    {
        // The period is set first so formatting and totals use its month.
        griglia_->impostaPeriodo(periodo);
        tabella_.setRowCount(1 + static_cast<int>(righe.size()));
        for (int r = 1; r <= righe.size(); ++r) {
            // Codes are five digits taken from the row number: row 5 gives 00005.
            ScriviCella(&tabella_, r, 0, u"%1"_s.arg(r, 5, 10, QChar(u'0')));
            ScriviCella(&tabella_, r, 3, righe[r - 1].first);
            // Only as many day cells as the list holds are written; the rest are not touched here.
            for (int g = 0; g < righe[r - 1].second.size(); ++g)
                ScriviCella(&tabella_, r, GrigliaENPALS::PrimoGiorno + g, righe[r - 1].second[g]);
        }
        griglia_->FormattaGriglia();
    }
    QString cella(int r, int c) const { return LeggiCella(&tabella_, r, c); }

    QString percorso04_, percorso09_;
    Connessione cn04_, cn09_;
    QTableWidget tabella_;
    std::unique_ptr<GrigliaENPALS> griglia_;
};

TEST(TotaleGiorniENPALS, CountsOrSumsTheDays)
{
    struct Caso {
        QString ope;
        QStringList celle;
        QString atteso;
    };
    // With an empty Ope, a number adds its value and X adds 1, so 8 and X give 9,00. With C, every
    // non-blank cell counts 1, even 0, so 8 and X give 2,00. A zero total shows as 0 and a
    // fraction keeps its bare comma (,50). 1.000 reads as a thousand, so 8,5 and 1.000 give
    // 1008,50.
    const Caso casi[] = {
        {u""_s, {u"8"_s, u"X"_s}, u"9,00"_s}, {u"C"_s, {u"8"_s, u"X"_s}, u"2,00"_s},
        {u""_s, {u",5"_s}, u",50"_s},         {u""_s, {}, u"0"_s},
        {u"C"_s, {u"0"_s}, u"1,00"_s},        {u""_s, {u"0"_s}, u"0"_s},
        {u"S"_s, {u" "_s, u""_s}, u"0"_s},    {u""_s, {u"8,5"_s, u"1.000"_s}, u"1008,50"_s},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TotaleGiorniENPALS(c.ope, c.celle), c.atteso)
            << c.ope.toStdString() << " " << c.celle.join(u'|').toStdString();
}

TEST_F(GrigliaENPALSTest, LayoutFollowsTheMonth)
{
    struct Caso {
        QString periodo;
        int giorni;
        QList<std::pair<int, Vb::Colore>> colori;   // day, colour of its column
        QString primo;                              // header of day 1
    };
    // Days past each month's length are hidden. The colour cases show one colour for Sundays, one
    // for holidays such as Easter Monday 2024, and a third for 25 December 2022, a Sunday that is
    // also a holiday.
    const Caso casi[] = {
        {u"02/2023"_s, 28, {{5, 0xC0C0FF}, {6, 0}}, u"mer 1"_s},
        {u"04/2024"_s, 30, {{1, 0xC0FFFF}, {7, 0xC0C0FF}, {25, 0xC0FFFF}, {24, 0}}, u"lun 1"_s},
        {u"09/2024"_s, 30, {{1, 0xC0C0FF}}, u"dom 1"_s},
        {u"12/2022"_s, 31, {{25, 0xC0FFC0}, {26, 0xC0FFFF}}, u"gio 1"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.periodo.toStdString());
        // Shrinking to one row and growing back to three leaves empty data rows for each case.
        tabella_.setRowCount(1);
        tabella_.setRowCount(3);
        griglia_->impostaPeriodo(c.periodo);
        griglia_->FormattaGriglia();
        EXPECT_EQ(cella(0, 1), u"Percip. -> Mensilità: "_s + c.periodo);
        EXPECT_EQ(cella(0, 4), c.primo);
        EXPECT_EQ(tabella_.columnWidth(2), 0);
        // Day g sits in column 3 + g, and its width is zero exactly when g passes the month's
        // length.
        for (int g = 1; g <= 31; ++g)
            EXPECT_EQ(tabella_.columnWidth(3 + g) == 0, g > c.giorni) << g;
        for (const auto& [g, colore] : c.colori)
            EXPECT_EQ(ColoreCella(&tabella_, 2, 3 + g), colore) << g;
        for (int col = 1; col <= 3; ++col)
            EXPECT_EQ(ColoreCella(&tabella_, 1, col), GrigliaENPALS::ColoreDescrizioni);
        EXPECT_EQ(FixedRows(&tabella_), 1);
    }
    // An empty month: the header alone, not fixed.
    tabella_.setRowCount(1);
    griglia_->FormattaGriglia();
    EXPECT_EQ(FixedRows(&tabella_), 0);
    // The header texts are still written when there is no data row.
    EXPECT_EQ(cella(0, 0), u"Cod."_s);
}

TEST_F(GrigliaENPALSTest, TotalsReadReasonOneAfreshAndSkipHiddenDays)
{
    QStringList giorni(31, QString());
    giorni[0] = u"8"_s;
    giorni[1] = u"X"_s;
    giorni[28] = u"X"_s;   // days 29 to 31 of February 2023 never count
    giorni[30] = u"5"_s;
    righe(u"02/2023"_s, {{u""_s, giorni}});
    griglia_->CalcolaTotaliRiga(1, cn04_);   // no reason 1: numbers add their value
    EXPECT_EQ(cella(1, 3), u"9,00"_s);
    causale1(u"C"_s);
    // Reason 1 is read from the connection on each call, so adding C makes the next total 2,00:
    // one each for the 8 on day 1 and the X on day 2.
    griglia_->CalcolaTotaliRiga(1, cn04_);
    EXPECT_EQ(cella(1, 3), u"2,00"_s);
}

TEST_F(GrigliaENPALSTest, HolidaysBlankedWithOrWithoutSaturdays)
{
    for (const bool sabati : {false, true}) {
        QStringList pieni(31, u"8"_s);
        // Two rows check that every data row is blanked, not only the first.
        righe(u"04/2024"_s, {{u""_s, pieni}, {u""_s, pieni}});
        griglia_->EliminaFestivi(sabati, cn04_);
        // April 2024: Easter Monday the 1st, Sundays 7, 14, 21, 28, the 25th; Saturdays 6, 13, 20, 27.
        for (int r = 1; r <= 2; ++r) {
            for (int g : {1, 7, 14, 21, 25, 28})
                EXPECT_EQ(cella(r, 3 + g), u" "_s) << g;
            for (int g : {6, 13, 20, 27})
                EXPECT_EQ(cella(r, 3 + g), sabati ? u" "_s : u"8"_s) << g;
            EXPECT_EQ(cella(r, 3 + 2), u"8"_s);
            // Totals are recomputed after blanking. Of April's 30 visible days of 8, 24 remain
            // without Saturdays (192,00) and 20 remain with them (160,00); day 31 is hidden and
            // never counts.
            EXPECT_EQ(cella(r, 3), sabati ? u"160,00"_s : u"192,00"_s);
        }
    }
    // February 2023: the hidden days are never blanked.
    QStringList pieni(31, u"8"_s);
    righe(u"02/2023"_s, {{u""_s, pieni}});
    griglia_->EliminaFestivi(true, cn04_);
    for (int g = 29; g <= 31; ++g)
        EXPECT_EQ(cella(1, 3 + g), u"8"_s);
}

TEST_F(GrigliaENPALSTest, EmptyRowsGoUnlessTheirDaysCount)
{
    QStringList conGiorno(31, QString());
    conGiorno[3] = u"X"_s;
    // Rows 1 and 2 have a zero or blank total and no days, so they go. Row 5 still shows 0 but
    // holds X on day 4.
    righe(u"03/2024"_s, {{u"0"_s, {}}, {u""_s, {}}, {u",50"_s, {}}, {u"3,00"_s, {}}, {u"0"_s, conGiorno}});
    // The reasons come from cn04_, so the days are counted again instead of relying on the total
    // shown.
    griglia_->EliminaVuoti(cn04_);
    ASSERT_EQ(tabella_.rowCount(), 4);
    EXPECT_EQ(cella(1, 3), u",50"_s);
    EXPECT_EQ(cella(2, 3), u"3,00"_s);
    EXPECT_EQ(cella(3, 0), u"00005"_s);   // a stale 0 beside a counted day
    // Rows that remain are renumbered into place, and the header stays fixed while data rows
    // exist.
    EXPECT_EQ(FixedRows(&tabella_), 1);

    // A blank day counts for nothing, so both rows go and only the header remains, no longer
    // fixed.
    righe(u"03/2024"_s, {{u"0"_s, {}}, {u""_s, {u" "_s}}});
    griglia_->EliminaVuoti(cn04_);
    EXPECT_EQ(tabella_.rowCount(), 1);
    EXPECT_EQ(FixedRows(&tabella_), 0);
}

TEST_F(GrigliaENPALSTest, LoadsInNameOrderAndSavesTheWholeMonth)
{
    ArchiviDP::dipendente(cn04_, 1, u"verdi"_s, u"anna"_s);
    ArchiviDP::dipendente(cn04_, 2, u"Bianchi"_s, u"Luca"_s);
    // Worker 3 has a Null surname, which sorts first.
    ArchiviDP::dipendente(cn04_, 3, QVariant(), u"Nullo"_s);
    mese(1, u"03/2024"_s, {{1, u"A'B"_s}, {2, u"8"_s}}, 1234.5);
    // Worker 2's month is 02/2024 while the others are 03/2024. All three still load, and the grid
    // takes 03/2024 as its period.
    mese(2, u"02/2024"_s, {{1, u"X"_s}});
    mese(3, u"03/2024"_s, {{2, u" "_s}});
    ASSERT_TRUE(griglia_->CaricaDatiPercipienti(percorso04_, percorso09_));
    griglia_->FormattaGriglia();
    ASSERT_EQ(tabella_.rowCount(), 4);
    EXPECT_EQ(cella(1, 0), u"00003"_s);   // a Null name first
    EXPECT_EQ(cella(1, 1), QString());
    EXPECT_EQ(cella(2, 1), u"Bianchi Luca"_s);
    EXPECT_EQ(cella(3, 1), u"verdi anna"_s);   // case aside
    EXPECT_EQ(griglia_->periodo(), u"03/2024"_s);
    EXPECT_EQ(cella(3, 3), u"1234,5"_s);
    EXPECT_EQ(cella(3, 4), u"A'B"_s);
    EXPECT_EQ(cella(2, 5), QString());   // a Null day shows empty

    // Rows of another period in the table: the save asks first; No leaves it.
    const QStringList prima = tabella();
    // Answering No makes the save return false without writing.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_FALSE(griglia_->SalvaDatiPercipienti(percorso04_, percorso09_));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"L'archivio contiene righe di altri periodi"_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"(periodo 03/2024).\nSi desidera continuare?"_s));
    EXPECT_EQ(tabella(), prima);

    // The edited total 1.234,50 is stored as 1234,5.
    ScriviCella(&tabella_, 3, 3, u"1.234,50"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    ASSERT_TRUE(griglia_->SalvaDatiPercipienti(percorso04_, percorso09_));
    // Every row is stored under 03/2024, including worker 2's former 02/2024 row, and each Null
    // day becomes a blank. The rows now follow the grid's order: worker 3, then 2, then 1.
    const QStringList salvate{u"3|03/2024|0|0| | "_s, u"2|03/2024|0|0|X| "_s, u"1|03/2024|0|1234,5|A'B|8"_s};
    EXPECT_EQ(tabella(), salvate);
    // Saving again asks nothing and gives the same rows.
    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(griglia_->SalvaDatiPercipienti(percorso04_, percorso09_));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(tabella(), salvate);
}

TEST_F(GrigliaENPALSTest, ATotalThatIsNoNumberFailsTheSave)
{
    QList<std::pair<QString, QStringList>> dieci;
    for (int i = 1; i <= 10; ++i) {
        // Names N01 to N10 fix the load order, so worker 10 lands on row 10.
        ArchiviDP::dipendente(cn04_, i, u"N%1"_s.arg(i, 2, 10, QChar(u'0')), u"X"_s);
        mese(i, u"05/2024"_s, {{1, u"8"_s}}, 1);
        dieci.append({u"1,00"_s, {u"8"_s}});
    }
    ASSERT_TRUE(griglia_->CaricaDatiPercipienti(percorso04_, percorso09_));
    // The bad total sits on the last row, after nine valid ones, yet the file must come out
    // unchanged.
    ScriviCella(&tabella_, 10, 3, u"abc"_s);
    // The connection is closed so the file can be read as bytes before the save and compared after
    // it.
    cn09_.chiudi();
    QFile file(percorso09_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray prima = file.readAll();
    file.close();
    EXPECT_FALSE(griglia_->SalvaDatiPercipienti(percorso04_, percorso09_));
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    // The message names the worker's five-digit code and the column that failed.
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Percipiente 00010, colonna \"Tot GG\""_s))
        << Fake::messaggi().ultimo().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), prima);
}

TEST_F(GrigliaENPALSTest, AnUnreadableArchiveIsReported)
{
    QFile::remove(percorso09_);
    cn09_.chiudi();
    // The file is removed again once its connection is closed, so the load finds no archive.
    QFile::remove(percorso09_);
    EXPECT_FALSE(griglia_->CaricaDatiPercipienti(percorso04_, percorso09_));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Impossibile accedere ai dati!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    // The failed load leaves only the header row.
    EXPECT_EQ(tabella_.rowCount(), 1);
}
