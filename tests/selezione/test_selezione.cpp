/*
 * Tests IOSelezione, the employer and worker selection control, created through Quorid::crea
 * inside a host widget. SetUp writes four employers (7 with an empty name, 9 with a Null name and
 * no archive) and archives for employers 1, 5 and 7, and counts SelErogChange and SelPercChange
 * from then on. Tests act through simulated clicks and keys, option buttons and property setters.
 * They then read ElencoErog and ElencoPerc, which join three-digit employer codes and five-digit
 * worker codes in row order, and check the enabled state and the signal counts. passi runs a table
 * of steps and checks everything after each one. Message boxes are recorded by Fake::messaggi.
 */
#include "FixtureSelezione.h"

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

const QVariant Null;

class ListaSelezione : public FixtureSelezione {
protected:
    void SetUp() override
    {
        FixtureSelezione::SetUp();
        // A Null name and an empty name are both left out of the employer list when Vuoto is
        // false.
        cn = erogatori({{1, u"ROSSI SPA"_s}, {5, u"bianchi srl"_s}, {7, u""_s}, {9, Null}});
        // Worker 3 has Flst false, so "Elaborato" leaves it out; worker 20 has no names and shows
        // as "00020 -  ".
        archivio(1, {{1, u"ROSSI"_s, u"MARIO"_s, true},
                     {3, u"  VERDI "_s, u"ANNA "_s, false},
                     {5, u"BIANCHI"_s, u"LUCA"_s, true},
                     {12, u"ROSSI"_s, u"ANNA"_s, true},
                     {20, Null, Null, true}});
        archivio(5, {{2, u"NERI"_s, u"PAOLO"_s, true}});
        archivio(7, {{4, u"GIALLI"_s, u"EVA"_s, true}});

        auto* layout = new QVBoxLayout(&ospite);
        sel = qobject_cast<IOSelezione*>(Quorid::crea(u"Quorid.IOSelezione"_s, &ospite));
        ASSERT_NE(sel, nullptr);
        layout->addWidget(sel);
        ospite.resize(900, 500);
        ospite.show();
        erog = trova<QListWidget>(sel, u"List1(0)"_s);
        perc = trova<QListWidget>(sel, u"List1(1)"_s);
        tuttiE = trova<QPushButton>(sel, u"cmdTutte(0)"_s);
        tuttiP = trova<QPushButton>(sel, u"cmdTutte(1)"_s);
        // The counters include any signal emitted from here on, Init included.
        QObject::connect(sel, &IOSelezione::SelErogChange, [this] { ++segnaliErog; });
        QObject::connect(sel, &IOSelezione::SelPercChange, [this] { ++segnaliPerc; });
    }

    Esito init(int tipo, int predefinito, bool vuoto = true, std::optional<QString> elencoErog = std::nullopt,
               std::optional<QString> elencoPerc = std::nullopt, std::optional<bool> tutti = std::nullopt)
    {
        // The default employer is an int here; the last three arguments preselect employers and
        // workers and ask for the all-workers row.
        return sel->Init(tipo, cn, dati(), predefinito, u".mdb"_s, true, QVariant(vuoto), elencoErog, elencoPerc,
                         tutti);
    }

    QRadioButton* opzione(const QString& nome) { return trova<QRadioButton>(sel, nome); }

    // One step of a scenario and what the host reads after it.
    struct Passo {
        QString descrizione;
        std::function<void()> azione;
        QString elencoErog;
        QString elencoPerc;
        bool abilitata;
        int segnaliErog;   // counted from the scenario's start
        int segnaliPerc;
    };

    // Runs each action, then checks both code lists, the enabled state of the worker part and the
    // two signal counts.
    void passi(const QList<Passo>& passi)
    {
        for (const Passo& p : passi) {
            SCOPED_TRACE(p.descrizione.toStdString());
            p.azione();
            EXPECT_EQ(sel->ElencoErog(), p.elencoErog);
            EXPECT_EQ(sel->ElencoPerc(), p.elencoPerc);
            EXPECT_EQ(perc->isEnabled(), p.abilitata);
            EXPECT_EQ(tuttiP->isEnabled(), p.abilitata);
            EXPECT_EQ(trova<QGroupBox>(sel, u"Frame2"_s)->isEnabled(), p.abilitata);
            EXPECT_EQ(segnaliErog, p.segnaliErog);
            EXPECT_EQ(segnaliPerc, p.segnaliPerc);
        }
    }

    QWidget ospite;
    Connessione cn;
    IOSelezione* sel = nullptr;
    QListWidget* erog = nullptr;
    QListWidget* perc = nullptr;
    QPushButton* tuttiE = nullptr;
    QPushButton* tuttiP = nullptr;
    int segnaliErog = 0;
    int segnaliPerc = 0;
};

} // namespace

TEST_F(ListaSelezione, LooksAsTheHostsExpectAtCreation)
{
    const QList<std::pair<QString, QString>> didascalie = {
        {u"Label1(0)"_s, u"Selezione Eroganti"_s}, {u"Label1(1)"_s, u"Selezione Percipienti"_s}};
    for (const auto& [nome, testo] : didascalie) {
        QLabel* l = trova<QLabel>(sel, nome);
        EXPECT_EQ(l->text(), testo);
        EXPECT_TRUE(l->font().italic());
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    const QList<std::tuple<QString, QString, QString>> frame = {
        {u"Frame1"_s, u"Ordinam. Eroganti"_s, u"Ordina lista Eroganti"_s},
        {u"Frame3"_s, u"Tipo archivi"_s, u"Utilizza il tipo di archivio selezionato"_s},
        {u"Frame2"_s, u"Ordin. Percipienti"_s, u"Ordina lista Percipienti"_s}};
    for (const auto& [nome, titolo, suggerimento] : frame) {
        QGroupBox* f = trova<QGroupBox>(sel, nome);
        EXPECT_EQ(f->title(), titolo);
        EXPECT_EQ(f->toolTip(), suggerimento);
        EXPECT_EQ(f->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_EQ(tuttiE->text(), u"Tutti gli eroganti"_s);
    EXPECT_EQ(tuttiE->toolTip(), u"Premere per selezionare tutte le società"_s);
    EXPECT_EQ(tuttiP->text(), u"Tutti i percipienti"_s);
    EXPECT_EQ(tuttiP->toolTip(), u"Premere per selezionare tutti i dipendenti di un'unica società"_s);
    EXPECT_EQ(sel->font().family(), u"Arial"_s);
    EXPECT_DOUBLE_EQ(sel->font().pointSizeF(), 8.25);

    const QList<std::tuple<QString, QString, bool>> opzioni = {
        {u"OrdinE(0)"_s, u"Alfabetico"_s, false}, {u"OrdinE(1)"_s, u"Per codice"_s, true},
        {u"Archi(0)"_s, u"Permanente"_s, false},  {u"Archi(1)"_s, u"Elaborato"_s, true},
        {u"OrdinP(0)"_s, u"Alfabetico"_s, false}, {u"OrdinP(1)"_s, u"Per codice"_s, true}};
    for (const auto& [nome, testo, scelta] : opzioni) {
        QRadioButton* o = opzione(nome);
        EXPECT_EQ(o->text(), testo) << nome.toStdString();
        // Out of the box the "Per codice" and "Elaborato" options are checked.
        EXPECT_EQ(o->isChecked(), scelta) << nome.toStdString();
        EXPECT_EQ(o->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_FALSE(o->font().italic());
    }
    EXPECT_EQ(erog->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(perc->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(perc->isEnabled());
    EXPECT_EQ(sel->ElencoErog(), u""_s);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    // TipoArch starts at 0 although "Elaborato" is checked.
    EXPECT_EQ(sel->TipoArch(), 0);
    // OrdiPerc 1 matches the checked "Per codice" option for workers.
    EXPECT_EQ(sel->OrdiPerc(), 1);
}

TEST_F(ListaSelezione, InitListsTheEmployersAndTheDefaultEmployersWorkers)
{
    // Tipo 1 with default employer 1 and Vuoto true.
    ASSERT_TRUE(init(1, 1).riuscito());
    // In code order, rows are "code - name", and both nameless employers appear because Vuoto is
    // true.
    EXPECT_EQ(righe(erog), (QStringList{u"001 - ROSSI SPA"_s, u"005 - bianchi srl"_s, u"007 - "_s, u"009 - "_s}));
    EXPECT_EQ(selezionate(erog), QList<int>{0});
    EXPECT_EQ(erog->currentRow(), 0);
    // Tipo 1 reads the permanent archive, so worker 3 with Flst false is listed too.
    EXPECT_EQ(righe(perc), (QStringList{u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s, u"00005 - BIANCHI LUCA"_s,
                                        u"00012 - ROSSI ANNA"_s, u"00020 -  "_s}));
    EXPECT_TRUE(selezionate(perc).isEmpty());
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(sel->TipoArch(), 0);
    EXPECT_TRUE(opzione(u"Archi(0)"_s)->isChecked());
    EXPECT_TRUE(trova<QGroupBox>(sel, u"Frame3"_s)->isHidden());
    // Init emits neither signal.
    EXPECT_EQ(segnaliErog + segnaliPerc, 0);
}

TEST_F(ListaSelezione, TipoSetsTheArchiveOptionsAndTheirFrame)
{
    struct Caso {
        int tipo;
        bool frameVisibile;
        QString scelta;
        int tipoArch;
    };
    // Tipo 4 and 9 hide Frame3 and keep the archive option that the previous row left.
    const QList<Caso> casi = {{0, true, u"Archi(1)"_s, 1},
                              {1, false, u"Archi(0)"_s, 0},
                              {2, false, u"Archi(1)"_s, 1},
                              {3, true, u"Archi(0)"_s, 0},
                              {4, false, u"Archi(0)"_s, 0},
                              {9, false, u"Archi(0)"_s, 0}};   // as the call before left them
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(init(c.tipo, 0).riuscito());
        // isHidden is checked rather than isVisible.
        EXPECT_EQ(!trova<QGroupBox>(sel, u"Frame3"_s)->isHidden(), c.frameVisibile);
        EXPECT_TRUE(opzione(c.scelta)->isChecked());
        EXPECT_EQ(sel->TipoArch(), c.tipoArch);
    }
}

TEST_F(ListaSelezione, DefaultEmployerCases)
{
    // No default: nothing selected, the worker list empty and enabled.
    ASSERT_TRUE(init(1, 0).riuscito());
    EXPECT_TRUE(selezionate(erog).isEmpty());
    EXPECT_EQ(sel->ElencoErog(), u""_s);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_TRUE(perc->isEnabled());

    // A default whose name is empty is not listed without Vuoto: nothing is selected.
    ASSERT_TRUE(init(1, 7, false).riuscito());
    // Without Vuoto, employers 7 and 9 drop out, so default 7 selects nothing.
    EXPECT_EQ(righe(erog), (QStringList{u"001 - ROSSI SPA"_s, u"005 - bianchi srl"_s}));
    EXPECT_TRUE(selezionate(erog).isEmpty());
    EXPECT_EQ(sel->ElencoErog(), u""_s);
    EXPECT_EQ(perc->count(), 0);
}

TEST_F(ListaSelezione, EmployerClicksDriveTheWorkerPart)
{
    ASSERT_TRUE(init(1, 1).riuscito());
    // Every change to the employer selection signals once: the Shift step's plain click and range
    // click make two (4 to 6). Selecting more than one employer disables the worker part. From
    // current row 2, the Down key moves to row 3, employer 9, alone.
    passi({
        {u"a click on employer 5"_s, [this] { clic(erog, 1); }, u"005"_s, u""_s, true, 1, 0},
        {u"Ctrl+click on employer 1: two employers"_s, [this] { clic(erog, 0, Qt::ControlModifier); },
         u"001005"_s, u""_s, false, 2, 0},
        {u"Ctrl+click on employer 1 again: one employer"_s, [this] { clic(erog, 0, Qt::ControlModifier); },
         u"005"_s, u""_s, true, 3, 0},
        {u"a worker chosen"_s, [this] { clic(perc, 0); }, u"005"_s, u"00002"_s, true, 3, 1},
        {u"Tutti gli eroganti"_s, [this] { tuttiE->click(); }, u"001005007009"_s, u""_s, false, 4, 1},
        {u"Shift+click from the first employer: a range"_s,
         [this] {
             clic(erog, 0);
             clic(erog, 2, Qt::ShiftModifier);
         },
         u"001005007"_s, u""_s, false, 6, 1},
        {u"the Down key moves the selection to one employer"_s, [this] { tasto(erog, Qt::Key_Down); }, u"009"_s,
         u""_s, true, 7, 1},
    });
    EXPECT_EQ(perc->count(), 0) << "employer 9 has no archive";
    // motore reports the single selected employer.
    EXPECT_EQ(sel->motore().erogSelezionato(), u"009"_s);
}

TEST_F(ListaSelezione, WorkersOfOneEmployerListAgainWhenSelectedAgain)
{
    ASSERT_TRUE(init(1, 1).riuscito());
    clic(perc, 1);
    // A second employer empties and disables the worker list.
    clic(erog, 1, Qt::ControlModifier);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_FALSE(perc->isEnabled());
    // Back to one employer, its five workers are listed again with no selection carried over.
    clic(erog, 1, Qt::ControlModifier);
    EXPECT_EQ(righe(perc).size(), 5);
    EXPECT_TRUE(selezionate(perc).isEmpty());
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
}

TEST_F(ListaSelezione, AllEmployersDisablesTheWorkersAlsoWithOneEmployerListed)
{
    Connessione solo = erogatori({{1, u"ROSSI SPA"_s}});
    // An employers database with one row, so "Tutti gli eroganti" selects the same single employer
    // already chosen.
    ASSERT_TRUE(sel->Init(1, solo, dati(), 1, u".mdb"_s, true).riuscito());
    clic(perc, 0);
    EXPECT_EQ(sel->ElencoPerc(), u"00001"_s);
    tuttiE->click();
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(perc->count(), 0);
    // Even so, the worker part is cleared and disabled.
    EXPECT_FALSE(perc->isEnabled());
    EXPECT_FALSE(tuttiP->isEnabled());
}

TEST_F(ListaSelezione, TheAllWorkersRow)
{
    // Tutti given as false adds the row all the same.
    ASSERT_TRUE(init(3, 1, false, std::nullopt, std::nullopt, false).riuscito());
    EXPECT_EQ(righe(perc), (QStringList{u"00000 - (*Tutti)"_s, u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s,
                                        u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s}));
    // Each worker click signals once; the final step's click and button make two (4 to 6), and the
    // button leaves only row 0 selected.
    passi({
        {u"worker 5 clicked"_s, [this] { clic(perc, 3); }, u"001"_s, u"00005"_s, true, 0, 1},
        {u"the all-workers row clicked"_s, [this] { clic(perc, 0); }, u"001"_s, u"00000"_s, true, 0, 2},
        {u"Ctrl+click on worker 12"_s, [this] { clic(perc, 4, Qt::ControlModifier); }, u"001"_s, u"0000000012"_s,
         true, 0, 3},
        {u"Ctrl+click on the all-workers row: it alone stays"_s, [this] { clic(perc, 0, Qt::ControlModifier); },
         u"001"_s, u""_s, true, 0, 4},
        {u"Tutti i percipienti selects only the all-workers row"_s,
         [this] {
             clic(perc, 2);
             tuttiP->click();
         },
         u"001"_s, u"00000"_s, true, 0, 6},
    });
    EXPECT_EQ(selezionate(perc), QList<int>{0});

    // In the order "Alfabetico" the row leads with two blanks and still comes first.
    opzione(u"OrdinP(0)"_s)->click();
    // Two leading blanks sort the row before every name.
    EXPECT_EQ(righe(perc).first(), u"  (*Tutti) - 00000"_s);
    EXPECT_EQ(righe(perc).at(1), u"BIANCHI LUCA - 00005"_s);
}

TEST_F(ListaSelezione, AllWorkersInCodeOrderWithoutTheAllWorkersRow)
{
    // "Elaborato": only the workers whose Flst is true; without Vuoto the nameless one is left out.
    ASSERT_TRUE(init(0, 1, false).riuscito());
    EXPECT_EQ(righe(perc), (QStringList{u"00001 - ROSSI MARIO"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s}));
    tuttiP->click();
    EXPECT_EQ(sel->ElencoPerc(), u"000010000500012"_s);
    // One signal for the whole selection.
    EXPECT_EQ(segnaliPerc, 1);

    // Also on an empty list the button tells the host.
    archivio(5, {});
    // In code order, row 1 is employer 5.
    clic(erog, 1);
    tuttiP->click();
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    // The button signals even though it selects nothing.
    EXPECT_EQ(segnaliPerc, 2);
}

TEST_F(ListaSelezione, ArchiveOptionReloadsTheWorkersAndTipoArchLetStoresOnlyTheNumber)
{
    ASSERT_TRUE(init(3, 1).riuscito());
    clic(perc, 0);
    // The setter stores the number only: the option, the rows and the selection stay as they were.
    sel->setTipoArch(1);
    EXPECT_EQ(sel->TipoArch(), 1);
    EXPECT_TRUE(opzione(u"Archi(0)"_s)->isChecked());
    EXPECT_EQ(righe(perc).size(), 5);
    EXPECT_EQ(sel->ElencoPerc(), u"00001"_s);

    // Clicking the option reloads: Flst-true workers, worker 20 included since Vuoto is true, and
    // the selection is cleared.
    opzione(u"Archi(1)"_s)->click();
    EXPECT_EQ(sel->TipoArch(), 1);
    EXPECT_EQ(righe(perc), (QStringList{u"00001 - ROSSI MARIO"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s,
                                        u"00020 -  "_s}));
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    opzione(u"Archi(0)"_s)->click();
    EXPECT_EQ(sel->TipoArch(), 0);
    EXPECT_EQ(righe(perc).size(), 5);
    // Only the first worker click signalled; option clicks and setTipoArch emit nothing.
    EXPECT_EQ(segnaliErog + segnaliPerc, 1);
}

TEST_F(ListaSelezione, OrderOptionsReloadInTheirOrder)
{
    ASSERT_TRUE(init(1, 1).riuscito());
    clic(erog, 1, Qt::ControlModifier);
    ASSERT_EQ(sel->ElencoErog(), u"001005"_s);
    const int prima = segnaliErog;

    // The employer order replaces the user's selection with the default employer, silently.
    opzione(u"OrdinE(0)"_s)->click();
    // In alphabetical order rows become "name - code", and the nameless employers sort first.
    EXPECT_EQ(righe(erog), (QStringList{u" - 007"_s, u" - 009"_s, u"bianchi srl - 005"_s, u"ROSSI SPA - 001"_s}));
    // Row 3 holds default employer 1, which replaces the two-employer selection.
    EXPECT_EQ(selezionate(erog), QList<int>{3});
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(segnaliErog, prima);
    EXPECT_EQ(righe(perc).size(), 5);

    // Codes come from the end of each row in this order.
    clic(erog, 2);
    EXPECT_EQ(sel->ElencoErog(), u"005"_s);
    clic(erog, 3, Qt::ControlModifier);
    // Codes follow row order, so 005 comes before 001.
    EXPECT_EQ(sel->ElencoErog(), u"005001"_s);
    // A single employer again, so its workers are listed.
    clic(erog, 3);

    opzione(u"OrdinP(0)"_s)->click();
    EXPECT_EQ(sel->OrdiPerc(), 0);
    // The nameless worker 20 sorts first.
    EXPECT_EQ(righe(perc), (QStringList{u"  - 00020"_s, u"BIANCHI LUCA - 00005"_s, u"ROSSI ANNA - 00012"_s,
                                        u"ROSSI MARIO - 00001"_s, u"VERDI ANNA - 00003"_s}));
    clic(perc, 2);
    clic(perc, 4, Qt::ControlModifier);
    // Rows 2 and 4 are ROSSI ANNA and VERDI ANNA, so 12 comes before 3.
    EXPECT_EQ(sel->ElencoPerc(), u"0001200003"_s);

    // The let chooses as the click does; other values are refused with nothing changed.
    EXPECT_FALSE(sel->setOrdiPerc(2).riuscito());
    EXPECT_EQ(sel->OrdiPerc(), 0);
    EXPECT_EQ(sel->ElencoPerc(), u"0001200003"_s);
    // Switching to code order reloads the rows and clears the worker selection.
    ASSERT_TRUE(sel->setOrdiPerc(1).riuscito());
    EXPECT_TRUE(opzione(u"OrdinP(1)"_s)->isChecked());
    EXPECT_EQ(righe(perc).first(), u"00001 - ROSSI MARIO"_s);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
}

TEST_F(ListaSelezione, PreselectionInBothOrders)
{
    for (const int ordine : {1, 0}) {
        SCOPED_TRACE(ordine);
        // segnaliErog is not reset, since option clicks and Init emit no employer signal.
        segnaliPerc = 0;
        opzione(u"OrdinE(%1)"_s.arg(ordine))->click();
        opzione(u"OrdinP(%1)"_s.arg(ordine))->click();
        // Tipo 3, default employer 1, with employers 001 and 005 and worker 00003 preselected.
        ASSERT_TRUE(init(3, 1, true, u"001005"_s, u"00003"_s).riuscito());
        EXPECT_EQ(sel->ElencoErog(), u"001005"_s);
        QStringList scelti;
        for (const int i : selezionate(erog))
            scelti << righe(erog).at(i);
        // The same two employers are selected whichever way their rows read.
        EXPECT_EQ(scelti, ordine == 1 ? QStringList({u"001 - ROSSI SPA"_s, u"005 - bianchi srl"_s})
                                      : QStringList({u"bianchi srl - 005"_s, u"ROSSI SPA - 001"_s}));
        // The worker list still shows the default employer's workers, worker 3 selected.
        EXPECT_EQ(righe(perc).size(), 5);
        ASSERT_EQ(selezionate(perc).size(), 1);
        EXPECT_TRUE(righe(perc).at(selezionate(perc).first()).contains(u"VERDI ANNA"_s));
        EXPECT_EQ(sel->ElencoPerc(), u"00003"_s);
        // Preselecting the worker emits one SelPercChange.
        EXPECT_EQ(segnaliPerc, 1);
        EXPECT_EQ(segnaliErog, 0);
    }

    // Only one of the two lists given: nothing is preselected from it.
    ASSERT_TRUE(init(3, 0, true, u"005"_s).riuscito());
    // An employer list alone preselects nothing.
    EXPECT_TRUE(selezionate(erog).isEmpty());

    // A single employer lists its workers; Init's text stays also for codes that are not listed.
    ASSERT_TRUE(init(3, 0, true, u"005"_s, u"00002"_s).riuscito());
    // The previous loop pass left alphabetical order, so employer 5's only worker reads "name -
    // code".
    EXPECT_EQ(righe(perc), QStringList{u"NERI PAOLO - 00002"_s});
    EXPECT_EQ(sel->ElencoPerc(), u"00002"_s);
    // A single employer without an archive: its workers cannot be listed, which Init reports.
    EXPECT_FALSE(init(3, 0, true, u"123"_s, u""_s).riuscito());
    // ElencoErog keeps "123" although no such employer is listed.
    EXPECT_EQ(sel->ElencoErog(), u"123"_s);
    EXPECT_EQ(perc->count(), 0);
}

TEST_F(ListaSelezione, TipoFourListsOnlyEmployersWhoseStateAllowsIt)
{
    // Six employers; 11 and 13 get empty archives so that only their state rows decide.
    Connessione tutti = erogatori({{1, u"A"_s}, {5, u"B"_s}, {7, u"C"_s}, {9, u"D"_s}, {11, u"E"_s}, {13, u"F"_s}});
    archivio(11, {});
    archivio(13, {});
    stato(1, false, true, true);                 // passes
    stato(5, true, true, true);                  // F1 true
    stato(7, Null, true, Null);                  // Null counts as false
    stato(11, false, true, true, false);         // no row
    stato(13, Null, true, true);                 // Null F1 is false: passes
    // In these cases an employer is listed when F1 is false or Null and F9 is true: 5 fails on F1,
    // 7 on its Null F9, 11 has no state row, and 9 has no archive yet raises no warning.
    ASSERT_TRUE(sel->Init(4, tutti, dati(), 0, u".mdb"_s, true).riuscito());   // 9: no archive
    EXPECT_EQ(righe(erog), (QStringList{u"001 - A"_s, u"013 - F"_s}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // The state test can also be called directly by employer number.
    EXPECT_EQ(sel->motore().TestControlloStato(5), false);
    EXPECT_EQ(sel->motore().TestControlloStato(1), true);

    // Another Tipo drops the filter.
    ASSERT_TRUE(sel->Init(1, tutti, dati(), 0, u".mdb"_s, true).riuscito());
    // All six names are non-empty, so without the Tipo 4 filter every employer is listed.
    EXPECT_EQ(erog->count(), 6);
}

TEST_F(ListaSelezione, SelPercByCodeByPatternAndItsWarning)
{
    ASSERT_TRUE(init(3, 1).riuscito());
    // In code order the text is a worker code: 12 finds 00012.
    EXPECT_TRUE(sel->SelPerc(u"12"_s));
    EXPECT_EQ(sel->ElencoPerc(), u"00012"_s);
    EXPECT_TRUE(sel->SelPerc(u"1"_s));
    // The match is added to the selection, and codes follow row order.
    EXPECT_EQ(sel->ElencoPerc(), u"0000100012"_s);
    EXPECT_FALSE(sel->SelPerc(u"99"_s));
    // The failed search for 99 emits no signal.
    EXPECT_EQ(segnaliPerc, 2);

    struct Avviso {
        QString ordine;
        QString testo;
    };
    // A name pattern in code order and a code in alphabetical order are both refused with the same
    // warning.
    for (const Avviso& a : {Avviso{u"OrdinP(1)"_s, u"ROSSI*"_s}, Avviso{u"OrdinP(0)"_s, u"12"_s}}) {
        SCOPED_TRACE(a.testo.toStdString());
        opzione(a.ordine)->click();
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(sel->SelPerc(a.testo));
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
        EXPECT_EQ(m.testo, u"Ordinamento percipienti non valido!\nModificare la modalità di ordinamento e riprovare."_s);
        EXPECT_EQ(m.titolo, u"Selezione Percipiente"_s);
        EXPECT_EQ(m.icona, Servizi::Icona::Avviso);
    }

    // By name: the first row whose name matches, added to the selection.
    clic(perc, 0);
    EXPECT_TRUE(sel->SelPerc(u"ROSSI*"_s));
    // ROSSI ANNA is the first row matching ROSSI*, added after worker 20.
    EXPECT_EQ(sel->ElencoPerc(), u"0002000012"_s);
    // NERI is not in employer 1's archive.
    EXPECT_FALSE(sel->SelPerc(u"NERI*"_s));
}

TEST_F(ListaSelezione, HiddenWorkerPartKeepsTheEmployerSelection)
{
    // The last argument false hides the whole worker part.
    ASSERT_TRUE(sel->Init(1, cn, dati(), 1, u".mdb"_s, false).riuscito());
    for (const QString& nome : {u"Label1(1)"_s, u"cmdTutte(1)"_s, u"List1(1)"_s, u"Frame2"_s})
        EXPECT_TRUE(trova<QWidget>(sel, nome)->isHidden()) << nome.toStdString();
    EXPECT_EQ(perc->count(), 0);
    clic(erog, 1);
    EXPECT_EQ(sel->ElencoErog(), u"005"_s);
    EXPECT_EQ(sel->motore().erogSelezionato(), u"005"_s);
    EXPECT_EQ(perc->count(), 0);
    clic(erog, 0, Qt::ControlModifier);
    EXPECT_EQ(sel->ElencoErog(), u"001005"_s);
    // With two employers there is no single selected employer.
    EXPECT_EQ(sel->motore().erogSelezionato(), u""_s);
    // Employer clicks still signal while the worker part is hidden.
    EXPECT_EQ(segnaliErog, 2);
}

TEST_F(ListaSelezione, AnArchiveThatCannotBeReadAfterAClickIsToldOnce)
{
    ASSERT_TRUE(init(1, 1).riuscito());
    clic(perc, 0);
    clic(erog, 3);   // employer 9: no archive
    EXPECT_EQ(perc->count(), 0);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(sel->ElencoErog(), u"009"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The warning names the archive file that could not be read.
    EXPECT_TRUE(Fake::messaggi().mostrati.first().testo.contains(u"009ARC04.mdb"_s));
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Avviso);
    // One signal for the employer click, and none for clearing the workers.
    EXPECT_EQ(segnaliErog, 1);

    // An archive without its worker table is read as badly.
    esegui(QDir(dati()).filePath(u"005ARC04.mdb"_s), u"DROP TABLE AnaDP"_s);
    clic(erog, 1);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
    clic(erog, 0);
    // Employer 1's archive is still read normally.
    EXPECT_EQ(perc->count(), 5);
}

TEST_F(ListaSelezione, InitFailuresComeBackWithNothingChanged)
{
    ASSERT_TRUE(init(3, 1).riuscito());
    clic(perc, 0);

    Connessione chiusa;
    // A closed connection, a Vuoto that is not a bool, and a dropped AnaErogCod view each make
    // Init fail.
    EXPECT_FALSE(sel->Init(1, chiusa, dati(), 5, u".mdb"_s, false).riuscito());
    EXPECT_FALSE(sel->Init(1, cn, dati(), 5, u".mdb"_s, false, QVariant(u"forse"_s)).riuscito());
    esegui(QDir(dati()).filePath(u"ArchErog.mdb"_s), u"DROP VIEW AnaErogCod"_s);
    EXPECT_FALSE(sel->Init(1, cn, dati(), 5, u".mdb"_s, false).riuscito());

    // Everything the successful Tipo 3 Init and the worker click set is still in place, including
    // the visible worker part that the failing calls asked to hide.
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(sel->ElencoPerc(), u"00001"_s);
    EXPECT_EQ(sel->TipoArch(), 0);
    EXPECT_FALSE(trova<QGroupBox>(sel, u"Frame3"_s)->isHidden());
    EXPECT_FALSE(perc->isHidden());
    EXPECT_EQ(righe(perc).size(), 5);
    // Failures are reported only through the returned Esito.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

}

TEST_F(ListaSelezione, ADefaultEmployerWithoutArchiveIsReportedByInit)
{
    // Default employer 9 has no archive file.
    const Esito esito = init(1, 9);
    ASSERT_FALSE(esito.riuscito());
    EXPECT_TRUE(esito.descrizione().contains(u"009ARC04.mdb"_s));
    // The employers are listed and 009 is selected even though Init failed, and no message box is
    // shown.
    EXPECT_EQ(erog->count(), 4);
    EXPECT_EQ(sel->ElencoErog(), u"009"_s);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // The control works on: a click lists another employer's workers.
    clic(erog, 0);
    EXPECT_EQ(perc->count(), 5);
}

TEST_F(ListaSelezione, AggiornaListaReloadsWithTheNewFolderAndTutti)
{
    ASSERT_TRUE(init(3, 1).riuscito());
    const QString altra = dati(u"Altra"_s);
    // Employer 1 gets a different archive in another folder.
    archivio(1, {{8, u"ALTRI"_s, u"UNO"_s, true}}, altra);
    clic(erog, 1, Qt::ControlModifier);
    // Reloading from the other folder with Tutti true brings the selection back to the single
    // employer 001 and puts the all-workers row first.
    ASSERT_TRUE(sel->AggiornaLista(cn, altra, true).riuscito());
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    EXPECT_EQ(righe(perc), (QStringList{u"00000 - (*Tutti)"_s, u"00008 - ALTRI UNO"_s}));
    ASSERT_TRUE(sel->AggiornaLista(cn, altra).riuscito());
    // Without Tutti the all-workers row is gone.
    EXPECT_EQ(righe(perc), QStringList{u"00008 - ALTRI UNO"_s});
}

TEST_F(ListaSelezione, ClicksBeforeInitDoNothing)
{
    tuttiE->click();
    opzione(u"OrdinE(0)"_s)->click();
    // Before Init there is nothing to list and nothing to warn about.
    EXPECT_EQ(erog->count(), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(sel->ElencoErog(), u""_s);
}

TEST_F(ListaSelezione, ColoursOfTheLets)
{
    QList<QString> notifiche;
    // Every property setter reports its name through proprietaCambiata.
    QObject::connect(sel, &ControlloQuorid::proprietaCambiata, [&notifiche](const QString& n) { notifiche << n; });
    sel->setBackCol(0x00FF00);
    sel->setForeCol(0x0000FF);
    EXPECT_EQ(sel->BackCol(), 0x00FF00u);
    EXPECT_EQ(sel->ForeCol(), 0x0000FFu);
    for (const QString& nome : {u"Frame1"_s, u"Frame2"_s, u"Frame3"_s, u"Label1(0)"_s, u"Label1(1)"_s}) {
        QWidget* w = trova<QWidget>(sel, nome);
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::green)) << nome.toStdString();
        // 0x0000FF shows as red, so ForeCol is read with its low byte as red.
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::red)) << nome.toStdString();
    }
    for (const QString& nome : {u"OrdinE(0)"_s, u"OrdinE(1)"_s, u"Archi(0)"_s, u"Archi(1)"_s, u"OrdinP(0)"_s,
                                u"OrdinP(1)"_s}) {
        EXPECT_EQ(opzione(nome)->palette().color(QPalette::Window), QColor(Qt::green));
        // Option buttons take the background colour but keep black text.
        EXPECT_EQ(opzione(nome)->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    EXPECT_EQ(sel->palette().color(QPalette::Window), QColor(Qt::green));
    // These setters store the text as given, even codes that are not listed.
    sel->setElencoErog(u"999"_s);
    sel->setElencoPerc(u"00099"_s);
    EXPECT_EQ(sel->ElencoErog(), u"999"_s);
    EXPECT_EQ(sel->ElencoPerc(), u"00099"_s);
    // One notification for each setter, in call order.
    EXPECT_EQ(notifiche, (QList<QString>{u"BackCol"_s, u"ForeCol"_s, u"ElencoErog"_s, u"ElencoPerc"_s}));
}
