/*
 * Tests IOSelDupPerc, created by name through Quorid::crea inside a host widget, on four employers
 * (7 with an empty name, 9 with no archive) and on archives for employers 1 and 7. Unlike
 * IOSelezione, its employer list takes one row, Init selects no default employer, and it has
 * neither "Tutti gli eroganti" nor change signals. The scenario tests run a table of steps, where
 * each action is followed by checks on the code lists, the worker rows, the worker tooltip and the
 * enabled state of the worker part. Warnings are counted through Fake::messaggi.
 */
#include "FixtureSelezione.h"

#include "controls/IOSelDupPerc.h"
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

class DupPerc : public FixtureSelezione {
protected:
    void SetUp() override
    {
        FixtureSelezione::SetUp();
        // Employer 7's empty name keeps it out of the list unless Init is given Vuoto true.
        cn = erogatori({{1, u"ROSSI SPA"_s}, {5, u"bianchi srl"_s}, {7, u""_s}, {9, u"NERI SRL"_s}});
        // Worker 5 has Flst false, so only "Permanente" lists it; worker 3's surname carries
        // blanks that the rows show trimmed.
        archivio(1, {{1, u"ROSSI"_s, u"MARIO"_s, true},
                     {3, u" VERDI "_s, u"ANNA"_s, true},
                     {5, u"BIANCHI"_s, u"LUCA"_s, false},
                     {12, u"ROSSI"_s, u"ANNA"_s, true}});
        const QString file = QDir(dati()).filePath(u"001ARC04.mdb"_s);
        // Every worker gets the same fiscal code and birthplace; worker 12 then loses its
        // birthplace, so its tooltip ends in "nato a: ".
        esegui(file, u"UPDATE AnaDP SET Cofi = ?, Cmna = ?"_s, {u"VRDNNA80A41H501X"_s, u"ROMA"_s});
        esegui(file, u"UPDATE AnaDP SET Cmna = NULL WHERE CodDipendente = 12"_s);
        // Employer 7 has an archive with no workers.
        archivio(7, {});

        auto* layout = new QVBoxLayout(&ospite);
        sel = qobject_cast<IOSelDupPerc*>(Quorid::crea(u"Quorid.IOSelDupPerc"_s, &ospite));
        ASSERT_NE(sel, nullptr);
        layout->addWidget(sel);
        ospite.resize(900, 500);
        ospite.show();
        erog = trova<QListWidget>(sel, u"List1(0)"_s);
        perc = trova<QListWidget>(sel, u"List1(1)"_s);
        tuttiP = trova<QPushButton>(sel, u"cmdTutte(1)"_s);
    }

    Esito init(int tipo = 0, const std::optional<QString>& datiEtichetta = std::nullopt,
               const QString& predefinito = u"000"_s, bool vuoto = false)
    {
        // Here the default employer is a three-digit string, and Vuoto is passed as a QVariant
        // bool.
        return sel->Init(tipo, cn, dati(), predefinito, u".mdb"_s, true, QVariant(vuoto), datiEtichetta);
    }

    QRadioButton* opzione(const QString& nome) { return trova<QRadioButton>(sel, nome); }

    QWidget ospite;
    Connessione cn;
    IOSelDupPerc* sel = nullptr;
    QListWidget* erog = nullptr;
    QListWidget* perc = nullptr;
    QPushButton* tuttiP = nullptr;
};

// The surname appears without the blanks stored in AnaDP.
const QString TooltipVerdi = u"Percipiente: VERDI ANNA - Cod. Fisc.: VRDNNA80A41H501X - nato a: ROMA"_s;

} // namespace

TEST_F(DupPerc, LooksAsItsHostsExpectAtCreation)
{
    const QList<std::pair<QString, QString>> didascalie = {{u"Label1(0)"_s, u"Selezione Erogante"_s},
                                                           {u"Label1(1)"_s, u"Dati"_s},
                                                           {u"Label1(2)"_s, u"Selezione Percipienti"_s}};
    for (const auto& [nome, testo] : didascalie)
        EXPECT_EQ(trova<QLabel>(sel, nome)->text(), testo);
    const QList<std::pair<QString, bool>> scelte = {{u"OrdinE(0)"_s, true}, {u"OrdinE(1)"_s, false},
                                                    {u"Archi(0)"_s, false}, {u"Archi(1)"_s, true},
                                                    {u"OrdinP(0)"_s, true}, {u"OrdinP(1)"_s, false}};
    for (const auto& [nome, scelta] : scelte)
        EXPECT_EQ(opzione(nome)->isChecked(), scelta) << nome.toStdString();
    // There is no employer "Tutti" button at all.
    EXPECT_EQ(sel->findChild<QWidget*>(u"cmdTutte(0)"_s), nullptr);
    EXPECT_EQ(tuttiP->text(), u"Tutti i percipienti"_s);
    EXPECT_EQ(erog->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(perc->selectionMode(), QAbstractItemView::ExtendedSelection);
    // An index of -1 means the class declares no such signal.
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelErogChange()"), -1);
    EXPECT_EQ(sel->metaObject()->indexOfSignal("SelPercChange()"), -1);
}

TEST_F(DupPerc, InitSetsTheCaptionAndSelectsNoDefaultEmployer)
{
    // The third argument becomes the caption of Label1(1).
    ASSERT_TRUE(init(0, u"Duplica su"_s, u"005"_s).riuscito());
    EXPECT_EQ(trova<QLabel>(sel, u"Label1(1)"_s)->text(), u"Duplica su"_s);
    EXPECT_EQ(sel->ErogDefault(), u"005"_s);
    // Rows are "name - code" in case-blind alphabetical order; employer 7 is left out without
    // Vuoto, and default 005 is listed but not selected.
    EXPECT_EQ(righe(erog), (QStringList{u"bianchi srl - 005"_s, u"NERI SRL - 009"_s, u"ROSSI SPA - 001"_s}));
    EXPECT_TRUE(selezionate(erog).isEmpty());
    EXPECT_EQ(sel->ElencoErog(), u""_s);
    EXPECT_EQ(perc->count(), 0);

    // No caption clears the label; Vuoto true lists employer 7 as well.
    ASSERT_TRUE(init(0, std::nullopt, u"001"_s, true).riuscito());
    EXPECT_EQ(trova<QLabel>(sel, u"Label1(1)"_s)->text(), u""_s);
    EXPECT_EQ(erog->count(), 4);
    EXPECT_TRUE(selezionate(erog).isEmpty());

    // A failing Init changes nothing.
    EXPECT_FALSE(sel->Init(0, cn, dati(), u"005"_s, u".mdb"_s, true, QVariant(u"forse"_s), u"Altro"_s).riuscito());
    // After the refused Init (Vuoto not a bool), caption and default keep the previous call's
    // values.
    EXPECT_EQ(trova<QLabel>(sel, u"Label1(1)"_s)->text(), u""_s);
    EXPECT_EQ(sel->ErogDefault(), u"001"_s);
}

TEST_F(DupPerc, TipoChoosesTheArchiveOptionsAndOtherValuesChangeNothing)
{
    struct Caso {
        int tipo;
        bool frame;
        bool elaborato;
        int tipoArch;
    };
    // Each Init starts from the state the row before left: Tipo 4 and 7 keep Tipo 3's.
    const QList<Caso> casi = {{0, true, true, 1},  {1, false, false, 0}, {2, false, true, 1},
                              {3, true, false, 0}, {4, true, false, 0},  {7, true, false, 0}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(init(c.tipo).riuscito());
        EXPECT_EQ(trova<QGroupBox>(sel, u"Frame3"_s)->isVisible(), c.frame);
        EXPECT_EQ(opzione(u"Archi(1)"_s)->isChecked(), c.elaborato);
        EXPECT_EQ(sel->TipoArch(), c.tipoArch);
        // Three rows in every case because Vuoto is false.
        EXPECT_EQ(erog->count(), 3);
    }
}

TEST_F(DupPerc, WorkersTheirTooltipAndTheOrders)
{
    ASSERT_TRUE(init().riuscito());
    struct Passo {
        QString descrizione;
        std::function<void()> azione;
        QString elencoErog;
        QString elencoPerc;
        QStringList righe;
        QString suggerimento;
        bool abilitata;
    };
    const QStringList perCodice = {u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s, u"00012 - ROSSI ANNA"_s};
    // ElencoPerc joins five-digit codes in row order. Deselecting every worker keeps the last
    // tooltip, while "Tutti i percipienti" clears it. Changing archive or employer order reloads
    // with no worker selected, but the employer-order change leaves ElencoPerc as it was.
    // Ctrl+clicking the only selected employer deselects it and disables the worker part.
    const QList<Passo> passi = {
        {u"employer ROSSI SPA"_s, [&] { clic(erog, 2); }, u"001"_s, u""_s,
         {u"ROSSI ANNA - 00012"_s, u"ROSSI MARIO - 00001"_s, u"VERDI ANNA - 00003"_s}, u""_s, true},
        {u"order by code"_s, [&] { opzione(u"OrdinP(1)"_s)->click(); }, u"001"_s, u""_s, perCodice, u""_s, true},
        {u"worker 3"_s, [&] { clic(perc, 1); }, u"001"_s, u"00003"_s, perCodice, TooltipVerdi, true},
        {u"and worker 12"_s, [&] { clic(perc, 2, Qt::ControlModifier); }, u"001"_s, u"0000300012"_s, perCodice,
         TooltipVerdi, true},
        {u"worker 12 alone, born nowhere known"_s, [&] { clic(perc, 2); }, u"001"_s, u"00012"_s, perCodice,
         u"Percipiente: ROSSI ANNA - Cod. Fisc.: VRDNNA80A41H501X - nato a: "_s, true},
        {u"none: the tooltip stays"_s, [&] { clic(perc, 2, Qt::ControlModifier); }, u"001"_s, u""_s, perCodice,
         u"Percipiente: ROSSI ANNA - Cod. Fisc.: VRDNNA80A41H501X - nato a: "_s, true},
        {u"all workers"_s, [&] { tuttiP->click(); }, u"001"_s, u"000010000300012"_s, perCodice, u""_s, true},
        {u"archive Permanente"_s, [&] { opzione(u"Archi(0)"_s)->click(); }, u"001"_s, u""_s,
         {u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s}, u""_s,
         true},
        {u"worker 5"_s, [&] { clic(perc, 2); }, u"001"_s, u"00005"_s,
         {u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s},
         u"Percipiente: BIANCHI LUCA - Cod. Fisc.: VRDNNA80A41H501X - nato a: ROMA"_s, true},
        {u"employer order by code"_s, [&] { opzione(u"OrdinE(1)"_s)->click(); }, u""_s, u"00005"_s, {},
         u"Percipiente: BIANCHI LUCA - Cod. Fisc.: VRDNNA80A41H501X - nato a: ROMA"_s, true},
        {u"employer 001 again"_s, [&] { clic(erog, 0); }, u"001"_s, u""_s,
         {u"00001 - ROSSI MARIO"_s, u"00003 - VERDI ANNA"_s, u"00005 - BIANCHI LUCA"_s, u"00012 - ROSSI ANNA"_s},
         u"Percipiente: BIANCHI LUCA - Cod. Fisc.: VRDNNA80A41H501X - nato a: ROMA"_s, true},
        {u"no employer"_s, [&] { clic(erog, 0, Qt::ControlModifier); }, u""_s, u""_s, {},
         u"Percipiente: BIANCHI LUCA - Cod. Fisc.: VRDNNA80A41H501X - nato a: ROMA"_s, false},
    };
    // Each step starts from the state the previous step left.
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.descrizione.toStdString());
        p.azione();
        EXPECT_EQ(sel->ElencoErog(), p.elencoErog);
        EXPECT_EQ(sel->ElencoPerc(), p.elencoPerc);
        EXPECT_EQ(righe(perc), p.righe);
        EXPECT_EQ(perc->toolTip(), p.suggerimento);
        EXPECT_EQ(perc->isEnabled(), p.abilitata);
        EXPECT_EQ(tuttiP->isEnabled(), p.abilitata);
        EXPECT_EQ(trova<QGroupBox>(sel, u"Frame2"_s)->isEnabled(), p.abilitata);
    }
    // No warning at any point, not even when the worker list is emptied.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(DupPerc, TuttiOnAnEmptyListChangesNothing)
{
    ASSERT_TRUE(init(0, std::nullopt, u"000"_s, true).riuscito());
    // With Vuoto true the nameless employer 7 becomes row 0.
    clic(erog, 3);   // ROSSI SPA, after the nameless employer
    clic(perc, 2);
    // This tooltip must still be there after the employer changes.
    ASSERT_EQ(perc->toolTip(), TooltipVerdi);
    clic(erog, 0);   // employer 7, without workers
    EXPECT_EQ(sel->ElencoErog(), u"007"_s);
    // On an empty list the button selects nothing and leaves the earlier tooltip.
    tuttiP->click();
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    EXPECT_EQ(perc->toolTip(), TooltipVerdi);
    EXPECT_EQ(perc->count(), 0);
}

TEST_F(DupPerc, AnUnreadableArchiveLeavesTheWorkersEmptyAndWarnsOnce)
{
    ASSERT_TRUE(init().riuscito());
    clic(erog, 2);
    // A selected worker shows that switching employer clears the worker selection.
    clic(perc, 0);
    clic(erog, 1);   // NERI SRL has no archive
    EXPECT_EQ(sel->ElencoErog(), u"009"_s);
    EXPECT_EQ(perc->count(), 0);
    EXPECT_EQ(sel->ElencoPerc(), u""_s);
    // Exactly one warning, and it names the unreadable archive file.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"009ARC04.mdb"_s));
}

TEST_F(DupPerc, SelPercAddsAWorkerAndDescribesTheFirst)
{
    ASSERT_TRUE(init().riuscito());
    clic(erog, 2);
    // A trailing * searches by name in the default alphabetical order; the first match is added
    // and described in the tooltip.
    EXPECT_TRUE(sel->SelPerc(u"VERDI*"_s));
    EXPECT_EQ(sel->ElencoPerc(), u"00003"_s);
    EXPECT_EQ(perc->toolTip(), TooltipVerdi);
    // A code search in alphabetical order is refused, and shows the one warning counted here.
    EXPECT_FALSE(sel->SelPerc(u"12"_s));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}
