/*
 * Tests the selection control that lists employers, their workers and the report tables of a
 * single chosen employer. The fixture registers four employers and writes archives for employers
 * 1, 5 and 7. Each archive's tables come from TabPersonali followed by TabPersonaliEx, and
 * employer 7 lacks TabPersonaliEx. Employer 9 has no archive at all. The tests check how the table
 * list and ElencoTab follow employer clicks, the archive and order options, the tabdef default,
 * and failures.
 */
#include "FixtureSelezione.h"

#include "controls/IOSelDupPerc.h"
#include "controls/IOSelOnlyDip.h"
#include "controls/IOSelTabPer.h"
#include "controls/IOSelezione.h"
#include "controls/Quorid.h"
#include "support/Trova.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A null value, used as the title of table 12 for employer 5.
const QVariant Null;

class TabPer : public FixtureSelezione {
protected:
    void SetUp() override
    {
        FixtureSelezione::SetUp();
        // The returned connection lists the four employers and is passed to every Init.
        cn = erogatori({{1, u"ROSSI SPA"_s}, {5, u"bianchi srl"_s}, {7, u"VERDI SNC"_s}, {9, u"NERI SRL"_s}});
        archivio(1, {{1, u"ROSSI"_s, u"MARIO"_s, true}, {3, u"VERDI"_s, u"ANNA"_s, true}});
        // 30 is in both tables; 40 twice in TabPersonaliEx with one title.
        tabulati(1, {{12, u"ORE MENSILI"_s}, {30, u"PRESENZE"_s}}, {{30, u"PRESENZE"_s}, {40, u"STRAORDINARI"_s},
                                                                    {40, u"STRAORDINARI"_s}});
        archivio(5, {{2, u"NERI"_s, u"PAOLO"_s, true}});
        tabulati(5, {{12, Null}, {50, u"FERIE"_s}}, {});
        archivio(7, {{4, u"GIALLI"_s, u"EVA"_s, true}});
        // Without this table, reading employer 7's report tables fails while its workers can still
        // be read.
        esegui(file(7), u"DROP TABLE TabPersonaliEx"_s);

        auto* layout = new QVBoxLayout(&ospite);
        sel = qobject_cast<IOSelTabPer*>(Quorid::crea(u"Quorid.IOSelTabPer"_s, &ospite));
        ASSERT_NE(sel, nullptr);
        layout->addWidget(sel);
        ospite.resize(1100, 500);
        ospite.show();
        erog = trova<QListWidget>(sel, u"List1(0)"_s);
        perc = trova<QListWidget>(sel, u"List1(1)"_s);
        tab = trova<QListWidget>(sel, u"List1(2)"_s);
    }

    // Builds the archive path from the three-digit zero-padded code, e.g. 7 gives "007ARC04.mdb"
    // in the data folder.
    QString file(int codErog) const { return QDir(dati()).filePath(u"%1ARC04.mdb"_s.arg(codErog, 3, 10, QChar(u'0'))); }

    // Empties both tables before inserting. Each extended row gets Riga equal to its position in
    // the list, so duplicate codes stay distinct rows.
    void tabulati(int codErog, const QList<QVariantList>& personali, const QList<QVariantList>& estese)
    {
        esegui(file(codErog), u"DELETE FROM TabPersonali"_s);
        esegui(file(codErog), u"DELETE FROM TabPersonaliEx"_s);
        for (const QVariantList& r : personali)
            esegui(file(codErog), u"INSERT INTO TabPersonali (IDTab, Tito) VALUES (?, ?)"_s, r);
        for (int i = 0; i < estese.size(); ++i)
            esegui(file(codErog), u"INSERT INTO TabPersonaliEx (IDTab, Riga, Tito) VALUES (?, ?, ?)"_s,
                   {estese.at(i).at(0), i, estese.at(i).at(1)});
    }

    // Passes Init's arguments in the control's order: tipo, connection, folder, default employer,
    // extension, worker choice, an unset seventh argument, preselected employers, preselected
    // workers, and the default table.
    Esito init(int predefinito, std::optional<int> tabdef, bool sceltaPerc = true, int tipo = 0,
               std::optional<QString> elencoErog = std::nullopt, std::optional<QString> elencoPerc = std::nullopt)
    {
        return sel->Init(tipo, cn, dati(), predefinito, u".mdb"_s, sceltaPerc, std::nullopt, elencoErog, elencoPerc,
                         tabdef);
    }

    QRadioButton* opzione(const QString& nome) { return trova<QRadioButton>(sel, nome); }

    QWidget ospite;
    Connessione cn;
    IOSelTabPer* sel = nullptr;
    QListWidget* erog = nullptr;
    QListWidget* perc = nullptr;
    QListWidget* tab = nullptr;
};

// The rows show 12 and 30 from TabPersonali, then 30 and 40 from TabPersonaliEx. Code 30 appears
// in both tables, so it is listed twice, while the duplicated 40 rows show once.
const QStringList TabulatiRossi = {u"0012 - ORE MENSILI"_s, u"0030 - PRESENZE"_s, u"0030 - PRESENZE"_s,
                                   u"0040 - STRAORDINARI"_s};
// The null title of table 12 is shown as "0".
const QStringList TabulatiBianchi = {u"0012 - 0"_s, u"0050 - FERIE"_s};

} // namespace

TEST_F(TabPer, LooksAsItsHostsExpectAtCreation)
{
    const QList<std::pair<QString, QString>> didascalie = {{u"Label1(0)"_s, u"Selezione Tabulato"_s},
                                                           {u"Label1(1)"_s, u"Selezione Eroganti"_s},
                                                           {u"Label1(2)"_s, u"Selezione Percipienti"_s}};
    for (const auto& [nome, testo] : didascalie)
        EXPECT_EQ(trova<QLabel>(sel, nome)->text(), testo);
    const QList<std::pair<QString, bool>> scelte = {{u"OrdinE(0)"_s, false}, {u"OrdinE(1)"_s, true},
                                                    {u"Archi(0)"_s, false},  {u"Archi(1)"_s, true},
                                                    {u"OrdinP(0)"_s, false}, {u"OrdinP(1)"_s, true}};
    for (const auto& [nome, scelta] : scelte)
        EXPECT_EQ(opzione(nome)->isChecked(), scelta) << nome.toStdString();
    EXPECT_EQ(trova<QPushButton>(sel, u"cmdTutte(0)"_s)->text(), u"Tutti gli eroganti"_s);
    // Employers allow several selections, while report tables allow only one.
    EXPECT_EQ(erog->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tab->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(sel->ElencoTab(), u""_s);
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelErogChange()"), -1);
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelPercChange()"), -1);
}

TEST_F(TabPer, TabdefChoosesTheDefaultEmployersReportTable)
{
    struct Caso {
        std::optional<int> tabdef;
        QString elencoTab;
        QList<int> scelte;
    };
    // A table the employer lacks leaves no row highlighted.
    const QList<Caso> casi = {{std::nullopt, u""_s, {}}, {0, u""_s, {}}, {12, u"0012"_s, {0}}, {40, u"0040"_s, {3}},
                              {99, u""_s, {}}};
    for (const Caso& c : casi) {
        // An absent tabdef is traced as -1.
        SCOPED_TRACE(c.tabdef.value_or(-1));
        ASSERT_TRUE(init(1, c.tabdef).riuscito());
        EXPECT_EQ(sel->ElencoErog(), u"001"_s);
        EXPECT_EQ(righe(perc), (QStringList{u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s}));
        EXPECT_EQ(righe(tab), TabulatiRossi);
        EXPECT_EQ(sel->ElencoTab(), c.elencoTab);
        EXPECT_EQ(selezionate(tab), c.scelte);
        EXPECT_EQ(tab->currentRow(), c.scelte.isEmpty() ? -1 : c.scelte.first());
    }
}

TEST_F(TabPer, NoDefaultEmployerLeavesEveryListButTheEmployersEmpty)
{
    ASSERT_TRUE(init(0, 12).riuscito());
    // With no default employer, every employer is listed by code but none is selected.
    EXPECT_EQ(righe(erog), (QStringList{u"001 - ROSSI SPA"_s, u"005 - bianchi srl"_s, u"007 - VERDI SNC"_s,
                                        u"009 - NERI SRL"_s}));
    EXPECT_EQ(perc->count(), 0);
    EXPECT_EQ(tab->count(), 0);
    EXPECT_EQ(sel->ElencoErog(), u""_s);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(sel->ElencoTab(), u""_s);
}

TEST_F(TabPer, ReportTablesFollowTheListingsOfWorkers)
{
    ASSERT_TRUE(init(1, 12).riuscito());
    struct Passo {
        QString descrizione;
        std::function<void()> azione;
        QString elencoErog;
        QString elencoPerc;
        QString elencoTab;
        QStringList tabulati;
        QList<int> scelte;
        bool abilitata;
    };
    // Each step's action runs before the checks, so the state carries over from step to step.
    // setElencoTab changes ElencoTab but not the highlighted row. The archive or worker order
    // options relist the tables, reselect table 12 and clear the workers. Selecting several
    // employers disables the worker list but keeps the last single employer's tables.
    const QList<Passo> passi = {
        {u"employer 5: its tables, Null title read as 0"_s, [&] { clic(erog, 1); }, u"005"_s, u""_s, u"0012"_s,
         TabulatiBianchi, {0}, true},
        {u"table 50"_s, [&] { clic(tab, 1); }, u"005"_s, u""_s, u"0050"_s, TabulatiBianchi, {1}, true},
        {u"worker"_s, [&] { clic(perc, 0); }, u"005"_s, u"00002"_s, u"0050"_s, TabulatiBianchi, {1}, true},
        {u"ElencoTab let"_s, [&] { sel->setElencoTab(u"0099"_s); }, u"005"_s, u"00002"_s, u"0099"_s,
         TabulatiBianchi, {1}, true},
        {u"archive Permanente lists the tables again"_s, [&] { opzione(u"Archi(0)"_s)->click(); }, u"005"_s, u""_s,
         u"0012"_s, TabulatiBianchi, {0}, true},
        {u"two employers after one"_s, [&] { clic(erog, 0, Qt::ControlModifier); }, u"001005"_s, u""_s, u"0012"_s,
         TabulatiBianchi, {0}, false},
        {u"all employers"_s, [&] { trova<QPushButton>(sel, u"cmdTutte(0)"_s)->click(); }, u"001005007009"_s, u""_s,
         u"0012"_s, TabulatiBianchi, {0}, false},
        {u"employer 1 alone"_s, [&] { clic(erog, 0); }, u"001"_s, u""_s, u"0012"_s, TabulatiRossi, {0}, true},
        {u"all workers"_s, [&] { trova<QPushButton>(sel, u"cmdTutte(1)"_s)->click(); }, u"001"_s,
         u"0000100003"_s, u"0012"_s, TabulatiRossi, {0}, true},
        {u"no table"_s, [&] { clic(tab, 0, Qt::ControlModifier); }, u"001"_s, u"0000100003"_s, u""_s,
         TabulatiRossi, {}, true},
        {u"worker order lists the tables again"_s, [&] { opzione(u"OrdinP(0)"_s)->click(); }, u"001"_s, u""_s,
         u"0012"_s, TabulatiRossi, {0}, true},
    };
    // The table list must stay enabled in every step, even when several employers are selected.
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.descrizione.toStdString());
        p.azione();
        EXPECT_EQ(sel->ElencoErog(), p.elencoErog);
        EXPECT_EQ(sel->ElencoPerc(), p.elencoPerc);
        EXPECT_EQ(sel->ElencoTab(), p.elencoTab);
        EXPECT_EQ(righe(tab), p.tabulati);
        EXPECT_EQ(selezionate(tab), p.scelte);
        EXPECT_EQ(perc->isEnabled(), p.abilitata);
        EXPECT_TRUE(tab->isEnabled());
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(TabPer, WithoutWorkersTheTablesStayOnTheDefaultOrPreselectedEmployer)
{
    // Without the worker choice, the worker list and its label are hidden, and the tables stay on
    // employer 1 even after employer 5 is clicked.
    ASSERT_TRUE(init(1, 30, false).riuscito());
    EXPECT_FALSE(perc->isVisible());
    EXPECT_FALSE(trova<QLabel>(sel, u"Label1(2)"_s)->isVisible());
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(righe(tab), TabulatiRossi);
    EXPECT_EQ(sel->ElencoTab(), u"0030"_s);
    clic(erog, 1);
    EXPECT_EQ(sel->ElencoErog(), u"005"_s);
    EXPECT_EQ(righe(tab), TabulatiRossi);
    EXPECT_EQ(sel->ElencoTab(), u"0030"_s);

    // With no default employer, a single preselected employer supplies the tables and table 50 is
    // selected.
    ASSERT_TRUE(init(0, 50, false, 0, u"005"_s, u""_s).riuscito());
    EXPECT_EQ(righe(tab), TabulatiBianchi);
    EXPECT_EQ(sel->ElencoTab(), u"0050"_s);
    // Two preselected employers list no table.
    ASSERT_TRUE(init(0, 50, true, 0, u"001005"_s, u""_s).riuscito());
    EXPECT_EQ(tab->count(), 0);
}

TEST_F(TabPer, TipoOutsideZeroToThreeChangesNothing)
{
    // From the tipo 3 state, each out-of-range tipo keeps Frame3 visible, Archi(0) checked,
    // TipoArch 0 and all four employers listed. Tipo 1 then hides Frame3.
    ASSERT_TRUE(init(0, std::nullopt, true, 3).riuscito());
    for (const int tipo : {4, 8, -1}) {
        SCOPED_TRACE(tipo);
        ASSERT_TRUE(init(0, std::nullopt, true, tipo).riuscito());
        EXPECT_TRUE(trova<QGroupBox>(sel, u"Frame3"_s)->isVisible());
        EXPECT_TRUE(opzione(u"Archi(0)"_s)->isChecked());
        EXPECT_EQ(sel->TipoArch(), 0);
        EXPECT_EQ(erog->count(), 4);
    }
    ASSERT_TRUE(init(0, std::nullopt, true, 1).riuscito());
    EXPECT_FALSE(trova<QGroupBox>(sel, u"Frame3"_s)->isVisible());
}

TEST_F(TabPer, UnreadableArchivesLeaveTheTablesEmpty)
{
    // During Init the failure goes back to the host.
    const Esito esito = init(7, 12);
    EXPECT_FALSE(esito.riuscito());
    EXPECT_TRUE(esito.descrizione().contains(u"007ARC04.mdb"_s));
    EXPECT_EQ(tab->count(), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // During a click the user is told once, whether the tables or the workers cannot be read.
    ASSERT_TRUE(init(1, 12).riuscito());
    // Employer 7's workers are still listed while its tables fail, and a single message names the
    // archive.
    clic(erog, 2);
    EXPECT_EQ(righe(perc), QStringList{u"00004 - GIALLI EVA"_s});
    EXPECT_EQ(tab->count(), 0);
    EXPECT_EQ(sel->ElencoTab(), u""_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"007ARC04.mdb"_s));
    clic(erog, 0);
    ASSERT_EQ(sel->ElencoTab(), u"0012"_s);
    // Employer 9 has no archive, so neither workers nor tables load, and one more message is shown
    // for the click.
    clic(erog, 3);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_EQ(tab->count(), 0);
    EXPECT_EQ(sel->ElencoTab(), u""_s);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
}

TEST_F(TabPer, AFailingInitKeepsTheDefaultReportTable)
{
    ASSERT_TRUE(init(1, 12).riuscito());
    // A non-boolean seventh argument makes this Init fail. The earlier state stays, including the
    // default table 12 rather than 30.
    EXPECT_FALSE(sel->Init(0, cn, dati(), 5, u".mdb"_s, true, QVariant(u"forse"_s), std::nullopt, std::nullopt, 30)
                     .riuscito());
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(righe(tab), TabulatiRossi);
    clic(erog, 1);
    clic(erog, 0);
    EXPECT_EQ(sel->ElencoTab(), u"0012"_s);
}

// The variants leave out the worker order property and the colours of IOSelezione.
template <typename T>
constexpr bool OffreOrdineEColori = requires(T& c) {
    c.setOrdiPerc(0);
    c.setBackCol(0u);
    c.setForeCol(0u);
};
// These checks run at compile time, so adding the order setter or colour setters to the two
// variants breaks the build.
static_assert(OffreOrdineEColori<IOSelezione> && OffreOrdineEColori<IOSelOnlyDip>);
static_assert(!OffreOrdineEColori<IOSelDupPerc> && !OffreOrdineEColori<IOSelTabPer>);

TEST(ControlliSelezione, BothVariantsAreCreatedByProgID)
{
    for (const QString& progId : {u"Quorid.IOSelDupPerc"_s, u"Quorid.IOSelTabPer"_s}) {
        QWidget ospite;
        // Each ProgID must yield a widget.
        QWidget* w = Quorid::crea(progId, &ospite);
        EXPECT_NE(w, nullptr) << progId.toStdString();
    }
}
