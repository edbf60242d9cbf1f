/*
 * Checks the family allowance dialog KovFrmANF and the CalcoloANF helpers against a tables
 * database that SetUp fills with six tables over three years and three income bands per table.
 * Each test opens the dialog through Init and runs its steps from a zero-delay timer, so they
 * execute inside the dialog's modal loop and must end it with a button. Controls are found by
 * object name, and text reaches the boxes through simulated keys and focus moves, so the lookups
 * fire as they do for a user. Fake::messaggi records every message shown and supplies the answer
 * to each question. The checks cover the years, tables and grid shown on load, the band lookup,
 * clicks on amount cells and the confirmation that hands back the four values.
 */
#include "controls/CasellaIO.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "masterdata/CalcoloANF.h"
#include "masterdata/KovFrmANF.h"
#include "support/AmbienteProgramma.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;
using Servizi::Icona;
using Servizi::Risposta;

// Texts in failure reports as text.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// The warning expected whenever the lookup finds no band, or finds a band with no amount for the
// family size.
const QString NonSpettanti = u"Assegni non spettanti o dati incongruenti!"_s;

// Collects the item texts in list order, so a whole combo box compares against one QStringList.
QStringList voci(const QComboBox* lista)
{
    QStringList testi;
    for (int i = 0; i < lista->count(); ++i)
        testi << lista->itemText(i);
    return testi;
}

// Reads every column of row r through LeggiCella, so header rows and band rows compare as one list
// of displayed texts.
QStringList riga(const QTableWidget* g, int r)
{
    QStringList testi;
    for (int c = 0; c < g->columnCount(); ++c)
        testi << LeggiCella(g, r, c);
    return testi;
}

// The amount cells that are green.
QList<std::pair<int, int>> celleVerdi(const QTableWidget* g)
{
    // Rows start at 2 and columns at 3 to skip the two header rows and the band and income
    // columns, so only amount cells are counted.
    QList<std::pair<int, int>> verdi;
    for (int r = 2; r < g->rowCount(); ++r)
        for (int c = 3; c < g->columnCount(); ++c)
            if (ColoreCella(g, r, c) == KovFrmANF::ColoreScelta)
                verdi.append({r, c});
    return verdi;
}

// A click on a cell, as the user makes it.
void cliccaCella(QTableWidget* g, int r, int c)
{
    // Scrolls first because visualRect of a cell outside the viewport lies off screen, and the
    // click would then miss the cell.
    g->scrollToItem(g->item(r, c));
    // Clicks with no modifier keys at the centre of the cell's rectangle, which is in viewport
    // coordinates as mouseClick on the viewport expects.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, c)).center());
}

// Groups the four results the dialog hands back; the defaulted equality lets EXPECT_EQ compare
// them in one check, and the PrintTo below prints each field when a check fails.
struct Valori {
    int tbl, fascia, componenti;
    double assegno;
    bool operator==(const Valori&) const = default;
};
void PrintTo(const Valori& v, std::ostream* os)
{
    *os << "{tbl " << v.tbl << ", fascia " << v.fascia << ", componenti " << v.componenti << ", assegno "
        << v.assegno << "}";
}
// Reads the dialog's four getters in the same order as the Valori fields.
Valori valori(const KovFrmANF& f) { return {f.Tbl(), f.Fascia(), f.Componenti(), f.Assegno()}; }

} // namespace

// Two years (and a "-" entry) with tables 400 and 408 (seven family sizes) and 401 and 407 (twelve).
class CalcolatoreANF : public AmbienteProgramma {
protected:
    // Table 50 has the year "-" and 408 gets no band rows, so those two show the empty and the
    // header-only cases; only 100, 400, 401 and 407 receive amounts.
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        cnTab = GetADOcn(QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s));
        ASSERT_TRUE(cnTab.aperta());
        esegui(u"INSERT INTO ANFTabelle (IDTabella, Anno, numtabella, Descrizione, note) VALUES "
               "(50, '-', '99', 'Nessuna', NULL), "
               "(100, '2023', '20A', 'Anno prima', 'Note prima'), "
               "(400, '2024', '21A', 'Sette componenti', 'Note della 400'), "
               "(401, '2024', '21B', 'Dodici componenti', NULL), "
               "(407, '2024', '21D', 'Dodici, ultima', 'Note della 407'), "
               "(408, '2024', '11', 'Senza fasce', NULL)"_s);
        // Band f, family size n: f * 100 + n, with a few gaps and the amount of the confirmation.
        for (const int tabella : {100, 400, 401, 407}) {
            // Consecutive bands are 0.01 apart, so band 2 runs from 10000.01 to 20000 and both
            // limits can be tested as inclusive.
            const double limiti[3][2] = {{0, 10000}, {10000.01, 20000}, {20000.01, 30000}};
            for (int f = 1; f <= 3; ++f) {
                QVariantList valori{tabella, f, limiti[f - 1][0], limiti[f - 1][1]};
                for (int n = 1; n <= 12; ++n) {
                    // Tables 401 to 407 fill all twelve family sizes and the rest stop at seven;
                    // size 6 of band 2 on table 400 stays null and is shown as "-".
                    const bool dodici = tabella >= 401 && tabella <= 407;
                    // Every other cell holds f * 100 + n, for example table 400, band 2, five
                    // members gives 205, while size 4 of band 3 on 407 holds the 137.5 used by the
                    // confirmation.
                    if (n > (dodici ? 12 : 7) || (tabella == 400 && f == 2 && n == 6))
                        valori << QVariant();
                    else if (tabella == 407 && f == 3 && n == 4)
                        valori << 137.5;
                    else
                        valori << f * 100 + n;
                }
                // One placeholder per bound value: the ID, the band and its two limits plus twelve
                // amounts make sixteen.
                QString segni = u"?"_s;
                for (int i = 1; i < valori.size(); ++i)
                    segni += u", ?"_s;
                ASSERT_TRUE(cnTab.esegui(u"INSERT INTO ANFAssegni (IDTabella, Fascia, FasciaDA, FasciaA, C1, C2, C3, "
                                         "C4, C5, C6, C7, C8, C9, C10, C11, C12) VALUES (%1)"_s.arg(segni), valori));
            }
        }
    }
    // Closes the tables connection and replaces it with an empty one before the base teardown, so
    // no handle stays open on the program folder.
    void TearDown() override
    {
        cnTab.chiudi();
        cnTab = Connessione();
        AmbienteProgramma::TearDown();
    }
    // A failing statement is printed with the assertion, so the broken SQL shows in the report.
    void esegui(const QString& sql) { ASSERT_TRUE(cnTab.esegui(sql)) << sql.toStdString(); }

    // Opens the dialog through Init and runs `azioni` inside its modal loop; they must end it with a button.
    bool apri(KovFrmANF& f, const std::function<void(KovFrmANF&)>& azioni)
    {
        // The zero-delay timer fires only once Init has entered its modal loop; capturing f and
        // azioni by reference holds because apri does not return until Init does.
        QTimer::singleShot(0, &f, [&] {
            EXPECT_TRUE(f.isVisible());
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            azioni(f);
            // If the steps left the dialog open, the test records a failure and presses button 1
            // to end the loop instead of hanging.
            if (f.isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                f.cmdPulsanti_Click(1);
            }
        });
        // Returns Init's result; the tests expect false after button 1 and after the answer No,
        // and true after Yes.
        return f.Init(42);
    }

    static QComboBox* anno(KovFrmANF& f) { return trova<QComboBox>(&f, u"Anno"_s); }
    static QComboBox* tabella(KovFrmANF& f) { return trova<QComboBox>(&f, u"Tabella"_s); }
    // The box that the tests fill with the family size.
    static CasellaIO* tn(KovFrmANF& f) { return trova<CasellaIO>(&f, u"TN(0)"_s); }
    // The box that the tests fill with the income.
    static CasellaIO* nd(KovFrmANF& f) { return trova<CasellaIO>(&f, u"ND(0)"_s); }
    static QTableWidget* grid(KovFrmANF& f) { return trova<QTableWidget>(&f, u"Grid"_s); }
    static void clicca(KovFrmANF& f, int indice)
    {
        // Buttons are named "cmdPulsanti(i)"; the tests use 0 to confirm and 1 to close.
        QTest::mouseClick(trova<QPushButton>(&f, u"cmdPulsanti(%1)"_s.arg(indice)), Qt::LeftButton);
    }
    static void scegliTabella(KovFrmANF& f, qint32 id)
    {
        // Looks the table up by the IDTabella held as item data, and fails the test when that
        // table is not listed.
        const int i = tabella(f)->findData(id);
        ASSERT_GE(i, 0);
        tabella(f)->setCurrentIndex(i);
    }
    // Types into a box and leaves it for `verso`, as the keyboard does; the lookup runs once the focus settles.
    static void compila(CasellaIO* casella, const QString& testo, QWidget* verso)
    {
        // Tab focus plus select-all and Backspace clears the box as a keyboard user would, so its
        // own key handling runs.
        casella->setFocus(Qt::TabFocusReason);
        casella->selectAll();
        Premi(casella, Qt::Key_Backspace);
        Digita(casella, testo);
        // Moving the focus out of the box is what starts the lookup; processEvents lets the focus
        // change and its handlers finish before the checks.
        verso->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    Fake::Messaggi& msg() { return Fake::messaggi(); }
};

TEST_F(CalcolatoreANF, TDP608GivesTheListedNumbersAndTheValueOfNumericCodes)
{
    // A code of digits and a capital A to D gives the digits times ten plus the letter's position,
    // so "21D" gives 210 + 3 = 213; all-digit codes give their own value, while a lowercase
    // letter, another letter, "-" or an empty code give 0.
    const std::pair<QString, double> casi[] = {
        {u"20A"_s, 200}, {u"20B"_s, 201}, {u"21A"_s, 210}, {u"21B"_s, 211}, {u"21C"_s, 212}, {u"21D"_s, 213},
        {u""_s, 0},      {u"11"_s, 11},   {u"21d"_s, 0},   {u"2X"_s, 0},    {u"-"_s, 0},
    };
    for (const auto& [codice, numero] : casi)
        EXPECT_EQ(KovFrmANF::TDP608(codice), numero) << codice.toStdString();
    // The table number is the first three characters, trimmed, in 16 bits.
    EXPECT_EQ(CalcoloANF::NumeroTabella(u"21D - Dodici"_s), 213);
    EXPECT_EQ(CalcoloANF::NumeroTabella(u"11 - Senza fasce"_s), 11);
    EXPECT_EQ(CalcoloANF::NumeroTabella(u"999 - Troppo"_s), 999);
    // Only the first three characters count, so "99999" reads as 999.
    EXPECT_EQ(CalcoloANF::NumeroTabella(u"99999 - Troppo"_s), 999);
    EXPECT_EQ(KovFrmANF::TDP608(u"40000"_s), 40000);
}

TEST_F(CalcolatoreANF, OnlyAFamilySizeWithAnAmountColumnHasAnAmount)
{
    CalcoloANF::FasciaTrovata fascia;
    // Amounts run 10, 20 … 120 with the third left null, to separate a null amount from a missing
    // column.
    for (int n = 1; n <= 12; ++n)
        fascia.importi.append(n == 3 ? Valore::null() : Valore(n * 10.0));
    // Table 400 accepts sizes 1 to 7 and 401 and 407 up to 12; "0", "05", an empty text and "1 OR
    // 1" give no amount, while the null third amount gives 0.
    const std::tuple<QString, qint32, std::optional<double>> casi[] = {
        {u"1"_s, 400, 10},           {u"7"_s, 400, 70},          {u"8"_s, 400, std::nullopt},
        {u"12"_s, 400, std::nullopt}, {u"8"_s, 401, 80},          {u"12"_s, 407, 120},
        {u"13"_s, 407, std::nullopt}, {u"0"_s, 401, std::nullopt}, {u"05"_s, 400, std::nullopt},
        {u"3"_s, 400, 0},            {u""_s, 400, std::nullopt},  {u"1 OR 1"_s, 400, std::nullopt},
    };
    for (const auto& [componenti, id, importo] : casi)
        EXPECT_EQ(CalcoloANF::Importo(fascia, componenti, id), importo)
            << componenti.toStdString() << " on " << id;
}

TEST_F(CalcolatoreANF, LoadListsTheYearsTheTablesAndTheGridOfTheLastYear)
{
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        EXPECT_EQ(f.windowTitle(), u"Gestione ANF"_s);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
        // The years are listed ascending with "-" first, and the last year is selected on load.
        EXPECT_EQ(voci(anno(f)), (QStringList{u"-"_s, u"2023"_s, u"2024"_s}));
        EXPECT_EQ(anno(f)->currentText(), u"2024"_s);
        // The tables of 2024 are listed as "numtabella - Descrizione" in IDTabella order; the item
        // data holds the IDTabella.
        EXPECT_EQ(voci(tabella(f)), (QStringList{u"21A - Sette componenti"_s, u"21B - Dodici componenti"_s,
                                                 u"21D - Dodici, ultima"_s, u"11 - Senza fasce"_s}));
        EXPECT_EQ(tabella(f)->currentIndex(), 0);
        EXPECT_EQ(tabella(f)->itemData(2).toInt(), 407);
        EXPECT_EQ(trova<QPlainTextEdit>(&f, u"TBdesc"_s)->toPlainText(), u"Sette componenti"_s);
        EXPECT_EQ(trova<QPlainTextEdit>(&f, u"TBNote"_s)->toPlainText(), u"Note della 400"_s);
        EXPECT_EQ(tn(f)->toolTip(), u"Doppio clic per il calcolo automatico"_s);

        QTableWidget* g = grid(f);
        EXPECT_TRUE(g->isVisible());
        // Three fixed columns (band, from, to) plus seven family sizes make 10 columns; two header
        // rows plus three bands make 5 rows.
        ASSERT_EQ(g->columnCount(), 10);
        ASSERT_EQ(g->rowCount(), 5);
        EXPECT_EQ(riga(g, 0), (QStringList{u"Fascia"_s, u"Reddito"_s, u"Reddito"_s} + QStringList(7, u"Componenti"_s)));
        EXPECT_EQ(riga(g, 1), (QStringList{u"Fascia"_s, u"DA"_s, u"A"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s,
                                          u"6"_s, u"7"_s}));
        // Band 2 of table 400: the limits and amounts are in Italian format and the null size-6
        // amount shows "-".
        EXPECT_EQ(riga(g, 3), (QStringList{u"2"_s, u"10.000,01"_s, u"20.000,00"_s, u"201,00"_s, u"202,00"_s,
                                          u"203,00"_s, u"204,00"_s, u"205,00"_s, u"-"_s, u"207,00"_s}));
        EXPECT_EQ(g->rowSpan(0, 0), 2);
        EXPECT_EQ(g->columnSpan(0, 1), 2);
        EXPECT_EQ(g->columnSpan(0, 3), 7);
        EXPECT_EQ(FixedRows(g), 2);
        EXPECT_EQ(g->property("FixedCols").toInt(), 3);

        // Twelve family sizes on 401 and 407, seven on 408, whose header rows stay non-fixed without bands.
        const std::tuple<qint32, int, int> tabelle[] = {{401, 15, 5}, {407, 15, 5}, {408, 10, 2}, {400, 10, 5}};
        for (const auto& [id, colonne, righe] : tabelle) {
            scegliTabella(f, id);
            EXPECT_EQ(g->columnCount(), colonne) << id;
            EXPECT_EQ(g->rowCount(), righe) << id;
            // With no bands (table 408) the grid has only its two header rows, which are then not
            // fixed.
            EXPECT_EQ(FixedRows(g), righe > 2 ? 2 : 0) << id;
            EXPECT_EQ(g->columnSpan(0, 3), colonne - 3) << id;
            EXPECT_TRUE(g->isVisible()) << id;
        }
        // After going back to 400 the grid has ten columns, so column 14 reads empty; on 407 it
        // holds the header of size 12.
        EXPECT_EQ(LeggiCella(g, 1, 14), u""_s);
        scegliTabella(f, 407);
        EXPECT_EQ(LeggiCella(g, 1, 14), u"12"_s);
        // Row 4 is band 3 and column 6 is family size 4, the cell that holds 137.5 on table 407.
        EXPECT_EQ(LeggiCella(g, 4, 6), u"137,50"_s);

        // "-" empties the lists, the description and both boxes and hides the grid.
        tn(f)->setText(u"3"_s);
        nd(f)->setText(u"1.000,00"_s);
        // Index 0 is the "-" year, which has only the table with no bands.
        anno(f)->setCurrentIndex(0);
        EXPECT_EQ(tabella(f)->count(), 0);
        EXPECT_FALSE(g->isVisible());
        EXPECT_EQ(trova<QPlainTextEdit>(&f, u"TBdesc"_s)->toPlainText(), u""_s);
        EXPECT_EQ(tn(f)->text(), u""_s);
        EXPECT_EQ(nd(f)->text(), u""_s);

        anno(f)->setCurrentIndex(1);
        EXPECT_EQ(voci(tabella(f)), QStringList{u"20A - Anno prima"_s});
        EXPECT_TRUE(g->isVisible());
        // Button 1 closes the dialog, which is why Init returns false.
        clicca(f, 1);
    }));
    EXPECT_TRUE(msg().mostrati.isEmpty()) << msg().testi().join(u" | "_s).toStdString();
}

TEST_F(CalcolatoreANF, WithoutYearsTheListsStayEmptyWithoutAnError)
{
    // With no tables there are no years, and the load must still show no message.
    esegui(u"DELETE FROM ANFTabelle"_s);
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        EXPECT_EQ(anno(f)->count(), 0);
        EXPECT_EQ(tabella(f)->count(), 0);
        EXPECT_FALSE(grid(f)->isVisible());
        clicca(f, 1);
    }));
    EXPECT_TRUE(msg().mostrati.isEmpty());
}

TEST_F(CalcolatoreANF, ANotOpenTablesDatabaseIsReportedByTheLoad)
{
    // Closing the connection first makes the load fail, which the dialog reports as a single error
    // message naming Form_Load.
    cnTab.chiudi();
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) { clicca(f, 1); }));
    ASSERT_EQ(msg().mostrati.size(), 1);
    const Servizi::Messaggio& m = msg().mostrati.first();
    EXPECT_TRUE(m.testo.startsWith(u"Error "_s)) << m.testo.toStdString();
    EXPECT_TRUE(m.testo.endsWith(u") in procedure Form_Load of Form KovFrmANF"_s)) << m.testo.toStdString();
    EXPECT_EQ(m.icona, Icona::Nessuna);
}

TEST_F(CalcolatoreANF, TheLookupFindsTheBandWithInclusiveLimits)
{
    struct Caso {
        QString reddito;       // typed
        QString mostrato;      // after leaving the box
        int fascia;
        double assegno;
    };
    const Caso casi[] = {
        {u"10000,01"_s, u"10.000,01"_s, 2, 205},   // FasciaDA of band 2
        {u"20000"_s, u"20.000,00"_s, 2, 205},      // FasciaA of band 2
        {u"10000"_s, u"10.000,00"_s, 1, 105},      // FasciaA of band 1
        {u""_s, u"0,00"_s, 1, 105},                // empty: zero with two decimals, band 1
    };
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        // The family box is filled while the income is empty, so leaving it moves the focus to the
        // income with no message.
        compila(tn(f), u"5"_s, nd(f));
        // The income is still empty: the focus goes to it without a message.
        EXPECT_EQ(QApplication::focusWidget(), nd(f));
        EXPECT_TRUE(msg().mostrati.isEmpty());
        for (const Caso& caso : casi) {
            compila(nd(f), caso.reddito, anno(f));
            EXPECT_EQ(nd(f)->text(), caso.mostrato);
            // The table code of 21A is 210; with five members the amount is band * 100 + 5, for
            // example 205 for band 2.
            EXPECT_EQ(valori(f), (Valori{210, caso.fascia, 5, caso.assegno})) << caso.reddito.toStdString();
            // Band b sits on grid row b + 1 and family size n on column n + 2, so five members in
            // band 2 mark cell (3, 7).
            EXPECT_EQ(celleVerdi(grid(f)), (QList<std::pair<int, int>>{{caso.fascia + 1, 7}}));
        }
        EXPECT_TRUE(msg().mostrati.isEmpty()) << msg().testi().join(u" | "_s).toStdString();

        // No band, and family sizes without an amount: the warning, and the amount 0. An empty amount (band 2,
        // six members) is a found band whose cell is still marked.
        struct Senza {
            QString componenti, reddito;
            Valori attesi;
            QList<std::pair<int, int>> verdi;
        };
        const Senza senza[] = {
            {u"5"_s, u"30.000,01"_s, {0, 0, 0, 0}, {{2, 7}}},   // the grid keeps its mark
            {u"8"_s, u"1.000,00"_s, {210, 1, 8, 0}, {}},
            {u"0"_s, u"1.000,00"_s, {210, 1, 0, 0}, {}},
            {u"6"_s, u"15.000,00"_s, {210, 2, 6, 0}, {{3, 8}}},
        };
        for (const Senza& caso : senza) {
            msg().mostrati.clear();
            // The income is set without keys, so the lookup comes only from leaving the family
            // box.
            nd(f)->setText(caso.reddito);
            compila(tn(f), caso.componenti, anno(f));
            EXPECT_EQ(msg().testi(), QStringList{NonSpettanti}) << caso.componenti.toStdString();
            EXPECT_EQ(msg().mostrati.last().icona, Icona::Avviso);
            EXPECT_EQ(valori(f), caso.attesi) << caso.componenti.toStdString();
            EXPECT_EQ(celleVerdi(grid(f)), caso.verdi) << caso.componenti.toStdString();
        }
        clicca(f, 1);
    }));
}

TEST_F(CalcolatoreANF, ClickingAnAmountFillsTheBoxesAndTheValues)
{
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        QTableWidget* g = grid(f);
        // Row 4, column 7 is band 3 with five members; the income box takes that band's upper
        // limit.
        cliccaCella(g, 4, 7);   // band 3, five members
        EXPECT_EQ(tn(f)->text(), u"5"_s);
        EXPECT_EQ(nd(f)->text(), u"30.000,00"_s);
        EXPECT_EQ(valori(f), (Valori{210, 3, 5, 305}));
        EXPECT_EQ(celleVerdi(g), (QList<std::pair<int, int>>{{4, 7}}));
        // A cell that is not chosen keeps the amount colour.
        EXPECT_EQ(ColoreCella(g, 2, 3), KovFrmANF::ColoreImporto);

        // Headers and the band and income columns change nothing.
        for (const auto& [r, c] : {std::pair{0, 5}, std::pair{1, 4}, std::pair{3, 0}, std::pair{3, 2}}) {
            cliccaCella(g, r, c);
            EXPECT_EQ(valori(f), (Valori{210, 3, 5, 305})) << r << "," << c;
            EXPECT_EQ(tn(f)->text(), u"5"_s);
            EXPECT_EQ(celleVerdi(g), (QList<std::pair<int, int>>{{4, 7}}));
        }
        EXPECT_TRUE(msg().mostrati.isEmpty());

        // A "-" cell empties the boxes and the values without a message, and still turns green.
        cliccaCella(g, 3, 8);
        EXPECT_EQ(tn(f)->text(), u""_s);
        EXPECT_EQ(nd(f)->text(), u""_s);
        EXPECT_EQ(valori(f), (Valori{0, 0, 0, 0}));
        EXPECT_EQ(celleVerdi(g), (QList<std::pair<int, int>>{{3, 8}}));
        EXPECT_TRUE(msg().mostrati.isEmpty());
        clicca(f, 1);
    }));
}

TEST_F(CalcolatoreANF, ConfirmationAsksForTheFourFieldsAndHandsThemBack)
{
    // The question lists each field with its code: 404 amount, 606 band, 607 family size, 608
    // table code from TDP608.
    const QString domanda = u"Si conferma la modifica dei seguenti DP?\n404 = 137,5 (Assegno) \n606 = 3 (Fascia "
                            "reddito)\n607 = 4 (Componenti Famiglia)\n608 = 213 (Tabella INPS)"_s;
    for (const Risposta risposta : {Risposta::No, Risposta::Si}) {
        msg().mostrati.clear();
        msg().rispondi(risposta);
        KovFrmANF f;
        const bool confermato = apri(f, [&](KovFrmANF& f) {
            // Table 407 (code 21D, so 213), four members and 25000 fall in band 3, whose size-4
            // amount is 137.5.
            scegliTabella(f, 407);
            compila(tn(f), u"4"_s, nd(f));
            compila(nd(f), u"25000"_s, tn(f));
            clicca(f, 0);
        });
        // Only the answer Yes makes Init return true; with No the dialog still closes and keeps
        // the values it looked up.
        EXPECT_EQ(confermato, risposta == Risposta::Si);
        ASSERT_EQ(msg().mostrati.size(), 1);
        EXPECT_EQ(msg().mostrati.first().testo, domanda);
        EXPECT_EQ(msg().mostrati.first().icona, Icona::Domanda);
        EXPECT_EQ(valori(f), (Valori{213, 3, 4, 137.5}));
        EXPECT_FALSE(f.isVisible());
    }

    // Without a lookup the answer Yes hands back zeros.
    msg().mostrati.clear();
    msg().rispondi(Risposta::Si);
    KovFrmANF f;
    // Confirming straight away hands back zeros, and the question shows 404 = 0.
    EXPECT_TRUE(apri(f, [&](KovFrmANF& f) { clicca(f, 0); }));
    EXPECT_EQ(valori(f), (Valori{0, 0, 0, 0}));
    EXPECT_TRUE(msg().ultimo().startsWith(u"Si conferma la modifica dei seguenti DP?\n404 = 0 (Assegno) \n"_s));
}

TEST_F(CalcolatoreANF, AFailedLookupWarnsBeforeTheConfirmation)
{
    msg().rispondi(Risposta::Si);
    KovFrmANF f;
    EXPECT_TRUE(apri(f, [&](KovFrmANF& f) {
        compila(tn(f), u"3"_s, nd(f));
        // Straight from the income box to the button: the lookup of the box runs first.
        nd(f)->setFocus(Qt::TabFocusReason);
        // 99999 is typed without leaving the box; the click on button 0 must still run the box's
        // lookup before the question.
        Digita(nd(f), u"99999"_s);
        clicca(f, 0);
    }));
    // Two messages: the warning from the lookup first, then the confirmation question, answered
    // Yes with zero values.
    ASSERT_EQ(msg().testi().size(), 2);
    EXPECT_EQ(msg().testi().first(), NonSpettanti);
    EXPECT_EQ(valori(f), (Valori{0, 0, 0, 0}));
}

TEST_F(CalcolatoreANF, AFamilySizeAboveTwelveIsRefusedWithoutALookup)
{
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        nd(f)->setText(u"1.000,00"_s);
        // Thirteen is above the largest family size, so the box refuses it, keeps the focus and
        // runs no lookup.
        compila(tn(f), u"13"_s, anno(f));
        EXPECT_EQ(msg().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
        EXPECT_EQ(QApplication::focusWidget(), tn(f));
        EXPECT_EQ(valori(f), (Valori{0, 0, 0, 0}));
        // An empty box becomes 0, valid: the lookup runs and finds no amount for it.
        msg().mostrati.clear();
        // An emptied box is shown as "0", which is accepted and so runs the lookup, which finds no
        // amount.
        compila(tn(f), u""_s, anno(f));
        EXPECT_EQ(tn(f)->text(), u"0"_s);
        EXPECT_EQ(msg().testi(), QStringList{NonSpettanti});
        clicca(f, 1);
    }));
}

// The values of an earlier lookup are not handed back while the family box refuses what the user typed since.
TEST_F(CalcolatoreANF, ConfirmationWaitsForARefusedBox)
{
    KovFrmANF f;
    EXPECT_FALSE(apri(f, [&](KovFrmANF& f) {
        scegliTabella(f, 407);
        compila(tn(f), u"4"_s, nd(f));
        compila(nd(f), u"25000"_s, tn(f));
        // A complete lookup first, so it is clear that its values are not handed back later.
        ASSERT_EQ(valori(f), (Valori{213, 3, 4, 137.5}));
        tn(f)->selectAll();
        // Typing replaces the selected text without leaving the box, so only the click on button 0
        // validates it.
        Digita(tn(f), u"13"_s);
        msg().mostrati.clear();
        clicca(f, 0);
        EXPECT_EQ(msg().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
        // The refusal keeps the dialog open with the focus on the family box and its text selected
        // for retyping.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), tn(f));
        EXPECT_EQ(tn(f)->selectedText(), u"13"_s);
        clicca(f, 1);
    }));
}
