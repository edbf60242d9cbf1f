/*
 * Tests the worker-only selection control, which has no employer side. The fixture builds an
 * archive for employer 7 and creates the control by ProgID inside a host widget. Each test then
 * drives Init, AggiornaLista, SelPerc, the order options and the colours, and reads back the list
 * rows and ElencoPerc. Every selection string is a concatenation of five-digit zero-padded worker
 * codes in list order.
 */
#include "FixtureSelezione.h"

#include "controls/IOSelOnlyDip.h"
#include "controls/Quorid.h"
#include "support/Trova.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A null value, used as the surname of the nameless worker.
const QVariant Null;

class SoloDipendenti : public FixtureSelezione {
protected:
    void SetUp() override
    {
        FixtureSelezione::SetUp();
        // Worker 20 has a null surname and an empty name, so it is listed only when Init's Vuoto
        // argument is true.
        archivio(7, {{12, u"ROSSI"_s, u"ANNA"_s, true},
                     {5, u"BIANCHI"_s, u"LUCA"_s, false},
                     {1, u"VERDI"_s, u"MARIO"_s, true},
                     {20, Null, u""_s, false}});
        auto* layout = new QVBoxLayout(&ospite);
        // qobject_cast gives null if the ProgID builds another class, which the next assertion
        // catches.
        sel = qobject_cast<IOSelOnlyDip*>(Quorid::crea(u"Quorid.IOSelOnlyDip"_s, &ospite));
        ASSERT_NE(sel, nullptr);
        layout->addWidget(sel);
        ospite.resize(400, 500);
        ospite.show();
        // Only index 1 exists on this control, so this is the only list.
        lista = trova<QListWidget>(sel, u"List1(1)"_s);
    }

    QWidget ospite;
    IOSelOnlyDip* sel = nullptr;
    QListWidget* lista = nullptr;
};

} // namespace

// Controls indexed 0 and Frame1 and Frame3 belong to the employer side and must be absent; neither
// change signal may be declared.
TEST_F(SoloDipendenti, HasOnlyTheWorkerPartAndNoEvents)
{
    for (const QString& nome : {u"Label1(1)"_s, u"cmdTutte(1)"_s, u"List1(1)"_s, u"Frame2"_s, u"OrdinP(0)"_s,
                                u"OrdinP(1)"_s})
        EXPECT_NE(sel->findChild<QWidget*>(nome), nullptr) << nome.toStdString();
    for (const QString& nome : {u"List1(0)"_s, u"cmdTutte(0)"_s, u"Frame1"_s, u"Frame3"_s, u"Label1(0)"_s})
        EXPECT_EQ(sel->findChild<QWidget*>(nome), nullptr) << nome.toStdString();
    EXPECT_EQ(trova<QLabel>(sel, u"Label1(1)"_s)->text(), u"Selezione Percipienti"_s);
    EXPECT_TRUE(trova<QRadioButton>(sel, u"OrdinP(1)"_s)->isChecked());
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelPercChange()"), -1);
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelErogChange()"), -1);
}

TEST_F(SoloDipendenti, InitListsEveryWorkerOfTheEmployer)
{
    sel->setElencoErog(u"123"_s);
    // With OrdinP(1) checked by default the rows are ordered by code. No row is selected and
    // ElencoPerc stays empty despite the trailing arguments.
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s, std::nullopt, u"007"_s, u"00012"_s).riuscito());
    EXPECT_EQ(righe(lista), (QStringList{u"00001 - VERDI MARIO"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s}));
    EXPECT_TRUE(selezionate(lista).isEmpty());
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(sel->ElencoErog(), u"123"_s);
    EXPECT_EQ(sel->TipoArch(), 0);

    // With Vuoto the nameless worker too; Tutti given as false heads the list with the all-workers row.
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s, true, std::nullopt, std::nullopt, false).riuscito());
    EXPECT_EQ(righe(lista), (QStringList{u"00000 - (*Tutti)"_s, u"00001 - VERDI MARIO"_s, u"00005 - BIANCHI LUCA"_s,
                                         u"00012 - ROSSI ANNA"_s, u"00020 -  "_s}));
    clic(lista, 0);
    EXPECT_EQ(sel->ElencoPerc(), u"00000"_s);
    // Codes join in row order: "00000" followed by "00012".
    clic(lista, 3, Qt::ControlModifier);
    EXPECT_EQ(sel->ElencoPerc(), u"0000000012"_s);
    // When the all-workers row is present, cmdTutte selects only that row.
    trova<QPushButton>(sel, u"cmdTutte(1)"_s)->click();
    EXPECT_EQ(sel->ElencoPerc(), u"00000"_s);
    EXPECT_EQ(selezionate(lista), QList<int>{0});
}

TEST_F(SoloDipendenti, SelPercAddsEachSavedWorker)
{
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s).riuscito());
    EXPECT_TRUE(sel->SelPerc(u"12"_s));
    EXPECT_TRUE(sel->SelPerc(u"5"_s));
    // The result follows list order, not call order: 5 was added after 12 yet comes first.
    EXPECT_EQ(sel->ElencoPerc(), u"0000500012"_s);
    EXPECT_EQ(selezionate(lista), (QList<int>{1, 2}));
    EXPECT_FALSE(sel->SelPerc(u"99"_s));
    EXPECT_EQ(sel->ElencoPerc(), u"0000500012"_s);
    EXPECT_FALSE(sel->SelPerc(u"ROSSI"_s));
    // Across the unknown code and the surname given under code order, exactly one message is
    // shown.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Selezione Percipiente"_s);
}

TEST_F(SoloDipendenti, OrdiPercReloadsAndTheSelectionIsLost)
{
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s).riuscito());
    trova<QPushButton>(sel, u"cmdTutte(1)"_s)->click();
    // With no all-workers row, cmdTutte selects every worker: 00001, 00005, 00012.
    EXPECT_EQ(sel->ElencoPerc(), u"000010000500012"_s);
    // An out-of-range order fails and leaves the selection untouched.
    EXPECT_FALSE(sel->setOrdiPerc(-1).riuscito());
    EXPECT_EQ(sel->ElencoPerc(), u"000010000500012"_s);
    ASSERT_TRUE(sel->setOrdiPerc(0).riuscito());
    EXPECT_EQ(sel->OrdiPerc(), 0);
    EXPECT_TRUE(trova<QRadioButton>(sel, u"OrdinP(0)"_s)->isChecked());
    // Name order puts the name first and the code last, and reloading clears the selection.
    EXPECT_EQ(righe(lista), (QStringList{u"BIANCHI LUCA - 00005"_s, u"ROSSI ANNA - 00012"_s, u"VERDI MARIO - 00001"_s}));
    EXPECT_TRUE(selezionate(lista).isEmpty());
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    // Under name order a trailing asterisk matches by surname prefix.
    EXPECT_TRUE(sel->SelPerc(u"ROSSI*"_s));
    EXPECT_EQ(sel->ElencoPerc(), u"00012"_s);
}

TEST_F(SoloDipendenti, AggiornaListaReadsTheSameEmployerFromAnotherFolder)
{
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s).riuscito());
    const QString altra = dati(u"Altra"_s);
    archivio(7, {{3, u"NERI"_s, u"PAOLO"_s, false}}, altra);
    archivio(8, {{4, u"ALTRO"_s, u"EROGANTE"_s, true}}, altra);
    clic(lista, 0);
    // The first argument is ignored. The list comes from employer 7's archive in the new folder,
    // and employer 8's archive there is not read.
    ASSERT_TRUE(sel->AggiornaLista(u"qualsiasi/percorso"_s, altra).riuscito());
    EXPECT_EQ(righe(lista), QStringList{u"00003 - NERI PAOLO"_s});
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    // Passing false as the third argument adds the all-workers row back at the top.
    ASSERT_TRUE(sel->AggiornaLista({}, altra, false).riuscito());
    EXPECT_EQ(righe(lista).first(), u"00000 - (*Tutti)"_s);
}

TEST_F(SoloDipendenti, FailuresComeBackToTheHost)
{
    // Employer 9 has no archive, so Init fails and leaves the list empty.
    EXPECT_FALSE(sel->Init(u"009"_s, dati(), u".mdb"_s).riuscito());
    EXPECT_EQ(lista->count(), 0);
    // A Vuoto value that is not a boolean makes Init fail.
    EXPECT_FALSE(sel->Init(u"007"_s, dati(), u".mdb"_s, QVariant(u"xyz"_s)).riuscito());
    ASSERT_TRUE(sel->Init(u"007"_s, dati(), u".mdb"_s).riuscito());
    EXPECT_FALSE(sel->AggiornaLista({}, dati(u"Vuota"_s)).riuscito());
    EXPECT_EQ(lista->count(), 0);
    // None of these failures shows a message; each is reported only through the returned result.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(SoloDipendenti, ColoursPaintTheFrameTheLabelAndTheOptions)
{
    // Colours are 0xBBGGRR values: BackCol 0xFFFF00 paints cyan Window backgrounds and ForeCol
    // 0x00FFFF paints yellow WindowText.
    sel->setBackCol(0xFFFF00);
    sel->setForeCol(0x00FFFF);
    for (const QString& nome : {u"Frame2"_s, u"Label1(1)"_s, u"OrdinP(0)"_s, u"OrdinP(1)"_s})
        EXPECT_EQ(trova<QWidget>(sel, nome)->palette().color(QPalette::Window), QColor(Qt::cyan)) << nome.toStdString();
    for (const QString& nome : {u"Frame2"_s, u"Label1(1)"_s})
        EXPECT_EQ(trova<QWidget>(sel, nome)->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    // The getters return the raw values as they were set.
    EXPECT_EQ(sel->ForeCol(), 0x00FFFFu);
    EXPECT_EQ(sel->BackCol(), 0xFFFF00u);
}
