// The archive operations window as the user meets it: arranged by Init for each operation on employer 1 of a
// fresh program folder, driven by the names of its controls, its dialogs answered through the fakes; the button
// dispatch through entries registered for the test.

#include "backup/KovFrmDuplica.h"
#include "backup/OperazioniArchivi.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/Utilita.h"
#include "schema/InizializzaArchivi.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/ProgressoFinto.h"
#include "support/Trova.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// --- The shared state and the button table, without the window --------------------------------------------

// Every entry of the button table goes, the program's own too (a start of it earlier in this process registers them):
// a test that drives the table finds none, and the program's own are registered again by the next start.
void svuotaTabella()
{
    for (int pulsante = 0; pulsante < 10; ++pulsante) {
        TabellaOperazioni::registra(pulsante, std::nullopt, {});
        for (int tipo = 0; tipo <= 12; ++tipo)
            TabellaOperazioni::registra(pulsante, tipo, {});
    }
}

// LeggiElencoErog reads the list as consecutive three-digit codes. "000" and an empty string give
// no selection, an empty ElencoErogSel and a count of 0. "001000007" gives three codes, the middle
// one 0. "003012" gives 3 and 12, so ErogSel(1), the second code, is 12.
TEST(StatoOperazioniArchivi, ElencoErogSelReadsTheUntouchedListAsNone)
{
    // Each case holds the text passed to LeggiElencoErog, the text ElencoErogSel must give back,
    // the expected count and the code expected at position 1.
    const struct {
        QString elenco, atteso;
        int numero, secondo;
    } casi[] = {
        {u"000"_s, QString(), 0, 0},       {QString(), QString(), 0, 0},
        {u"001"_s, u"001"_s, 1, 0},        {u"001000007"_s, u"001000007"_s, 3, 0},
        {u"003012"_s, u"003012"_s, 2, 12},
    };
    for (const auto& c : casi) {
        StatoOperazioniArchivi stato;
        stato.LeggiElencoErog(c.elenco);
        EXPECT_EQ(stato.ElencoErogSel(), c.atteso) << c.elenco.toStdString();
        EXPECT_EQ(stato.NumeroErogSel(), c.numero) << c.elenco.toStdString();
        EXPECT_EQ(stato.ErogSel(1), c.secondo) << c.elenco.toStdString();
    }
    // UltimoFile is the index of the last entry in ListaFile. It is -1 with an empty list and 1
    // with two names.
    StatoOperazioniArchivi stato;
    EXPECT_EQ(stato.UltimoFile(), -1);
    stato.ListaFile = {u"001ARC04.mdb"_s, u"001ARC05.mdb"_s};
    EXPECT_EQ(stato.UltimoFile(), 1);
}

TEST(StatoOperazioniArchivi, MonthItemsAndFolders)
{
    // For 2026 the items are the twelve months written as "NN - month", followed by the bare items
    // "13", "14" and "15": fifteen in all.
    const QStringList voci = VociMeseElaborazione(2026);
    ASSERT_EQ(voci.size(), 15);
    EXPECT_EQ(voci.first(), u"01 - gennaio"_s);
    EXPECT_EQ(voci.at(8), u"09 - settembre"_s);
    EXPECT_EQ(voci.at(11), u"12 - dicembre"_s);
    EXPECT_EQ(voci.mid(12), (QStringList{u"13"_s, u"14"_s, u"15"_s}));
    // The folder name comes from the number that leads the item: "03 - marzo" gives
    // Elaborazione-03 and "13" gives Elaborazione-13. Under the root "/" no second slash is added.
    EXPECT_EQ(CartellaElaborazione(u"/dati/2026"_s, u"03 - marzo"_s), u"/dati/2026/Elaborazione-03"_s);
    EXPECT_EQ(CartellaElaborazione(u"/"_s, u"13"_s), u"/Elaborazione-13"_s);
}

TEST(StatoOperazioniArchivi, ReducedEditionByProductName)
{
    // The match ignores case, as "Voldra" shows, but not extra characters, as "VOLDRA2" shows. The
    // test program's own application name does not count as the reduced edition.
    EXPECT_TRUE(EdizioneRidotta(u"VOLDRA"_s));
    EXPECT_TRUE(EdizioneRidotta(u"Voldra"_s));
    EXPECT_FALSE(EdizioneRidotta(u"Varnel"_s));
    EXPECT_FALSE(EdizioneRidotta(u"VOLDRA2"_s));
    EXPECT_FALSE(EdizioneRidotta(QCoreApplication::applicationName()));
}

TEST(StatoOperazioniArchivi, ButtonTableFallsBackToTheEntryForEveryTipo)
{
    // The table starts empty, so only the three entries registered below can run.
    svuotaTabella();
    QStringList corse;
    TabellaOperazioni::registra(0, std::nullopt, [&](ContestoOperazione&) {
        corse << u"a mano"_s;
        return Esito();
    });
    TabellaOperazioni::registra(0, 12, [&](ContestoOperazione&) {
        corse << u"schema"_s;
        return Esito();
    });
    TabellaOperazioni::registra(7, 6, [&](ContestoOperazione&) {
        corse << u"importa"_s;
        return Esito();
    });
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    EsecutoreOperazioni esecutore;
    // The comma expression sets the tipo and then runs button 0. Tipo 12 has its own entry. Tipi 0
    // and 3 have none, so they fall back to the entry without a tipo, giving "a mano", "schema",
    // "a mano".
    for (const int tipo : {0, 12, 3})
        (stato.TipoOperazione = tipo, esecutore.esegui(0, stato, progresso, u"t"_s));
    // Button 7 has only an entry for tipo 6 and no entry without a tipo. Tipo 2 therefore runs
    // nothing, and only "importa" is added.
    for (const int tipo : {6, 2})
        (stato.TipoOperazione = tipo, esecutore.esegui(7, stato, progresso, u"t"_s));
    EXPECT_EQ(corse, (QStringList{u"a mano"_s, u"schema"_s, u"a mano"_s, u"importa"_s}));
    // Registering empty callables removes the three entries again, so voce finds nothing for
    // button 0 and tipo 0. None of the runs showed a message.
    TabellaOperazioni::registra(0, std::nullopt, {});
    TabellaOperazioni::registra(0, 12, {});
    TabellaOperazioni::registra(7, 6, {});
    EXPECT_FALSE(TabellaOperazioni::voce(0, 0));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST(StatoOperazioniArchivi, BarStopsAtItsMaximum)
{
    ProgressoFinto p;
    // The maximum is 3. One step plus two steps reach it, and a further step leaves the value at
    // 3.
    p.impostaBarra(3);
    p.AvanzaBarra();
    p.AvanzaBarra(2);
    EXPECT_EQ(p.valoreBarra(), 3);
    p.AvanzaBarra();
    EXPECT_EQ(p.valoreBarra(), 3);
    // The text is the number, " - ", the description, then a fixed line saying the operation
    // failed.
    EXPECT_EQ(TestoOperazioneNonEseguita({61, u"Disco pieno"_s}),
              u"61 - Disco pieno\nOperazione non eseguita correttamente!"_s);
}

// --- The window --------------------------------------------------------------------------------------------

const QStringList Riquadri = {u"IOSel"_s,  u"Frame1"_s, u"Frame2"_s,        u"Frame3"_s,
                              u"Frame4"_s, u"Frame5"_s, u"frDuplAuto(0)"_s, u"frDuplAuto(1)"_s};

// Each test runs on a fresh program folder with employer 1 connected. The window is opened through
// apri and its controls are looked up by object name.
class FinestraDuplica : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Employer 1 is set before the connections open. TearDown makes the same calls with 0,
        // after closing the window.
        CodErogConnesso = 1;
        ApriConnessioneErog(-1);
        EXPECT_TRUE(ApriConnessioniERO(-1));
    }
    void TearDown() override
    {
        // Every entry a test put in goes, also those of the other types, so that the program's own entries are
        // registered again by the tests that follow in this process.
        svuotaTabella();
        // Any window a test left open is closed before the main window is released and deferred
        // deletions are run, so the next test starts with no window and FinestreDatiAperte at 0.
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->close();
        principale_.reset();
        // close schedules the widget's deletion, and sending DeferredDelete carries it out now
        // instead of in a later event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinestreDatiAperte = 0;
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }

    KovFrmDuplica* apri(int tipo, bool mensile = false)
    {
        // finestra() on a window that is already open returns that same window. The List1(0)
        // pointer kept across apri(2) and apri(9) shows this, as does the counter staying at 1
        // after two calls to Init.
        f_ = KovFrmDuplica::finestra();
        f_->Init(tipo, mensile);
        // Lets the changes queued by Init take effect before the test reads titles and visibility.
        QApplication::processEvents();
        return f_;
    }
    template <typename T = QWidget>
    T* w(const QString& nome) const
    {
        return trova<T>(f_, nome);
    }
    // isVisibleTo(f_) judges a control against the window itself, so the result holds even when
    // the window is not shown on screen.
    bool visibile(const QString& nome) const { return w(nome)->isVisibleTo(f_); }
    QString testo(const QString& nome) const { return w<QLineEdit>(nome)->text(); }
    // Only the names in Riquadri are checked, in their order, so every expected list in the tests
    // follows that order.
    QStringList riquadriVisibili() const
    {
        QStringList v;
        for (const QString& r : Riquadri)
            if (visibile(r))
                v << r;
        return v;
    }
    std::set<int> pulsantiVisibili() const
    {
        std::set<int> v;
        // The buttons are named cmdPulsanti(0) to cmdPulsanti(9).
        for (int i = 0; i < 10; ++i)
            if (visibile(u"cmdPulsanti(%1)"_s.arg(i)))
                v.insert(i);
        return v;
    }
    void premi(const QString& nome) const
    {
        // A real mouse click goes through the same connection as the clerk's click. processEvents
        // then runs the work it queued.
        QTest::mouseClick(w<QAbstractButton>(nome), Qt::LeftButton);
        QApplication::processEvents();
    }

    KovFrmDuplica* f_ = nullptr;
    // Set only by the test that starts the main program, and released in TearDown before the
    // deferred deletions.
    std::unique_ptr<frmMain> principale_;
};

TEST_F(FinestraDuplica, InitArrangesTheWindowForEachOperation)
{
    const struct {
        int tipo;
        QString titolo;
        QStringList riquadri;
        int pulsante;
        QString didascalia;
    } casi[] = {
        {0, u"Duplicazione Archivi"_s, {u"IOSel"_s, u"Frame1"_s, u"frDuplAuto(0)"_s}, 0, u"&Duplica"_s},
        {1, u"Copie di riserva Archivi"_s, {u"IOSel"_s, u"Frame2"_s, u"Frame3"_s}, 2, u"&Copia"_s},
        {2, u"Ripristino Archivi"_s, {u"IOSel"_s, u"Frame2"_s, u"Frame3"_s}, 3, u"&Ripristina"_s},
        {3, u"Compattazione Archivi"_s, {u"IOSel"_s}, 4, u"&Compatta"_s},
        {4, u"Crea cartella per nuovo anno"_s, {u"Frame4"_s}, 5, u"&Crea"_s},
        {5, u"Azzeramento dati Anno Prececente"_s, {u"IOSel"_s}, 6, u"&Azzera"_s},
        {6, u"Importazione percipienti da File Excel"_s, {u"IOSel"_s, u"Frame5"_s}, 7, u"&Importa"_s},
        {7, u"Recupera Numerazioni INAIL"_s, {u"IOSel"_s, u"Frame5"_s}, 9, u"&Importa"_s},
        {8, u"Crea cartella per mese di elaborazione"_s, {u"IOSel"_s, u"Frame4"_s}, 8, u"&Crea"_s},
        {9, u"Duplicazione Archivi"_s, {u"IOSel"_s, u"Frame2"_s, u"Frame3"_s}, -1, {}},
        {10, u"Esportazione File Presenze"_s, {u"IOSel"_s, u"Frame2"_s}, 2, u"Esporta"_s},
        {11, u"Importazione File Presenze"_s, {u"IOSel"_s, u"Frame2"_s}, 3, u"Importa"_s},
        {12, u"Duplicazione Archivi Automatica"_s, {u"IOSel"_s, u"frDuplAuto(1)"_s}, 0, u"&Duplica"_s},
        {42, u"Duplicazione Archivi"_s, {u"IOSel"_s, u"Frame2"_s, u"Frame3"_s}, -1, {}},
    };
    // For every case, button 1, Chiudi, is always visible. A pulsante of -1, used by tipo 9 and
    // the unknown tipo 42, means no other button shows, and those tipi keep the backup title and
    // frames.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tipo);
        apri(c.tipo);
        EXPECT_EQ(f_->windowTitle(), c.titolo);
        EXPECT_EQ(riquadriVisibili(), c.riquadri);
        std::set<int> attesi{1};
        if (c.pulsante >= 0)
            attesi.insert(c.pulsante);
        EXPECT_EQ(pulsantiVisibili(), attesi);
        if (c.pulsante >= 0) {
            EXPECT_EQ(w<QPushButton>(u"cmdPulsanti(%1)"_s.arg(c.pulsante))->text(), c.didascalia);
        }
        EXPECT_EQ(w<QPushButton>(u"cmdPulsanti(1)"_s)->text(), u"C&hiudi"_s);
        // CopyEla is checked against Frame3 rather than the window, so it must count as visible
        // inside that frame for every tipo, including tipi where Frame3 is hidden.
        EXPECT_TRUE(w(u"CopyEla"_s)->isVisibleTo(w(u"Frame3"_s)));
        EXPECT_EQ(f_->stato().TipoOperazione, c.tipo);
        // Chiudi followed by the deferred deletions must leave no window open and the data-window
        // counter at 0, so each case opens a fresh window.
        premi(u"cmdPulsanti(1)"_s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(KovFrmDuplica::aperta(), nullptr);
        EXPECT_EQ(FinestreDatiAperte, 0);
    }
}

TEST_F(FinestraDuplica, OptionsOfEachOperation)
{
    // Backup starts on TC(1) with TC(5) disabled. TC(0) turns button 2 into label creation, TC(3)
    // shows the month controls L1 and M1, TC(1) restores "&Copia", and TC(4) hides M1 again.
    apri(1);
    EXPECT_TRUE(w<QRadioButton>(u"TC(1)"_s)->isChecked());
    EXPECT_FALSE(w(u"TC(5)"_s)->isEnabled());
    EXPECT_EQ(w<QLabel>(u"lblPercorso"_s)->text(), u"Percorso destinazione"_s);
    premi(u"TC(0)"_s);
    EXPECT_EQ(w<QPushButton>(u"cmdPulsanti(2)"_s)->text(), u"&Crea etichetta"_s);
    premi(u"TC(3)"_s);
    EXPECT_TRUE(visibile(u"M1"_s));
    EXPECT_TRUE(visibile(u"L1"_s));
    premi(u"TC(1)"_s);
    EXPECT_EQ(w<QPushButton>(u"cmdPulsanti(2)"_s)->text(), u"&Copia"_s);
    premi(u"TC(4)"_s);
    EXPECT_FALSE(visibile(u"M1"_s));
    premi(u"cmdPulsanti(1)"_s);

    // Restore disables TC(0), checks TC(5) and labels the path as the origin.
    apri(2);
    EXPECT_FALSE(w(u"TC(0)"_s)->isEnabled());
    EXPECT_TRUE(w<QRadioButton>(u"TC(5)"_s)->isChecked());
    EXPECT_EQ(w<QLabel>(u"lblPercorso"_s)->text(), u"Percorso origine"_s);
    premi(u"cmdPulsanti(1)"_s);

    // Tipo 7 browses with cmdPercorso(2) and hides cmdPercorso(1).
    apri(7);
    EXPECT_FALSE(visibile(u"cmdPercorso(1)"_s));
    EXPECT_TRUE(visibile(u"cmdPercorso(2)"_s));
    premi(u"cmdPulsanti(1)"_s);

    // Tipo 8 renames Frame4, hides and unchecks SubFolder, and fills M2 with the fifteen items of
    // VociMeseElaborazione, with no item chosen.
    apri(8);
    EXPECT_EQ(w<QGroupBox>(u"Frame4"_s)->title(), u"Crea cartella per mese di elaborazione"_s);
    EXPECT_FALSE(visibile(u"SubFolder"_s));
    EXPECT_FALSE(w<QCheckBox>(u"SubFolder"_s)->isChecked());
    EXPECT_TRUE(visibile(u"L2"_s));
    auto* m2 = w<QComboBox>(u"M2"_s);
    EXPECT_TRUE(visibile(u"M2"_s));
    EXPECT_EQ(m2->count(), 15);
    EXPECT_EQ(m2->currentIndex(), -1);
    EXPECT_EQ(m2->itemText(0), u"01 - gennaio"_s);
    EXPECT_EQ(m2->itemText(14), u"15"_s);
    premi(u"cmdPulsanti(1)"_s);

    // Tipi 10 and 11 hide TC(0) and TC(5) and give TC(1) their own text. The window from tipo 11
    // is left open for TearDown to close.
    apri(10);
    EXPECT_FALSE(visibile(u"TC(0)"_s));
    EXPECT_FALSE(visibile(u"TC(5)"_s));
    EXPECT_EQ(w<QRadioButton>(u"TC(1)"_s)->text(), u"Esportazione file presenze"_s);
    EXPECT_TRUE(w<QRadioButton>(u"TC(1)"_s)->isChecked());
    premi(u"cmdPulsanti(1)"_s);

    apri(11);
    EXPECT_EQ(w<QRadioButton>(u"TC(1)"_s)->text(), u"Importazione file presenze"_s);
    EXPECT_EQ(w<QLabel>(u"lblPercorso"_s)->text(), u"Percorso origine"_s);
}

TEST_F(FinestraDuplica, MonthlyBackupFocusesTheEmptyMonthCombo)
{
    // A monthly backup checks TC(3) and puts the focus on M1, which has fifteen items and no
    // choice yet.
    apri(1, true);
    EXPECT_TRUE(w<QRadioButton>(u"TC(3)"_s)->isChecked());
    EXPECT_TRUE(visibile(u"L1"_s));
    EXPECT_TRUE(visibile(u"M1"_s));
    EXPECT_EQ(w<QComboBox>(u"M1"_s)->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>(u"M1"_s)->count(), 15);
    EXPECT_EQ(f_->focusWidget(), w(u"M1"_s));
}

TEST_F(FinestraDuplica, YearEndResetUndoesTheNewYearArrangement)
{
    // Init(5) on the window still arranged for tipo 4 must show IOSel again, hide Frame4 and leave
    // only button 6. The counter stays at 1, so a second Init on the same window does not count it
    // twice.
    apri(4);
    EXPECT_FALSE(visibile(u"IOSel"_s));
    apri(5);
    EXPECT_EQ(f_->windowTitle(), u"Azzeramento dati Anno Prececente"_s);
    EXPECT_EQ(riquadriVisibili(), QStringList{u"IOSel"_s});
    EXPECT_EQ(pulsantiVisibili(), (std::set<int>{1, 6}));
    EXPECT_EQ(FinestreDatiAperte, 1);
}

TEST_F(FinestraDuplica, TipoNineOnlyRefreshesTheEmployerList)
{
    // Tipo 9 on the window arranged for restore only reloads the employer list. The row inserted
    // directly into AnaErog appears, while the title, the buttons and the path typed in the box
    // remain.
    apri(2);
    auto* lista = w<QListWidget>(u"List1(0)"_s);
    const int prima = lista->count();
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (2, 'Seconda')"_s));
    w<QLineEdit>(u"txtPercorso(0)"_s)->setText(u"/resta"_s);
    apri(9);
    EXPECT_EQ(lista->count(), prima + 1);
    EXPECT_EQ(f_->windowTitle(), u"Ripristino Archivi"_s);
    EXPECT_EQ(pulsantiVisibili(), (std::set<int>{1, 3}));
    EXPECT_EQ(testo(u"txtPercorso(0)"_s), u"/resta"_s);
}

TEST_F(FinestraDuplica, BrowseButtonsFillTheirBoxes)
{
    // Each case holds the tipo, the index of cmdPercorso, the expected folder dialog title, the
    // answer given, the box to fill and its expected text. A trailing slash is dropped ("/copie/"
    // gives "/copie") but the root "/" stays. An empty answer leaves "prima".
    const QString dest = u"Selezionare la destinazione dati!"_s, orig = u"Selezionare l'origine dati!"_s;
    const struct {
        int tipo, indice;
        QString titolo, risposta, casella, atteso;
    } casi[] = {
        {1, 0, dest, u"/copie/"_s, u"txtPercorso(0)"_s, u"/copie"_s},
        {10, 0, dest, u"/esporta"_s, u"txtPercorso(0)"_s, u"/esporta"_s},
        {2, 0, orig, u"/copie/"_s, u"txtPercorso(0)"_s, u"/copie"_s},
        {11, 0, orig, u"/importa"_s, u"txtPercorso(0)"_s, u"/importa"_s},
        {7, 2, orig, u"/inail/"_s, u"txtPercorso(1)"_s, u"/inail"_s},
        {1, 0, dest, u"/"_s, u"txtPercorso(0)"_s, u"/"_s},
        {4, 3, dest, u"/anni/2027/"_s, u"txtPercorso(3)"_s, u"/anni/2027"_s},
        {4, 3, dest, u"/"_s, u"txtPercorso(3)"_s, u"/"_s},
        {1, 0, dest, QString(), u"txtPercorso(0)"_s, u"prima"_s},
        {4, 3, dest, QString(), u"txtPercorso(3)"_s, u"prima"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(u"%1 %2 %3"_s.arg(c.tipo).arg(c.indice).arg(c.risposta).toStdString());
        apri(c.tipo);
        w<QLineEdit>(c.casella)->setText(u"prima"_s);
        // Only this press's dialog is counted, and exactly one folder dialog must be asked for.
        Fake::dialoghi().titoliCartella.clear();
        Fake::dialoghi().rispondi(c.risposta);
        premi(u"cmdPercorso(%1)"_s.arg(c.indice));
        EXPECT_EQ(Fake::dialoghi().titoliCartella, QStringList{c.titolo});
        EXPECT_EQ(testo(c.casella), c.atteso);
        premi(u"cmdPulsanti(1)"_s);
    }
}

TEST_F(FinestraDuplica, MonthFolderFollowsTheChosenMonth)
{
    // Index 2 is "03 - marzo", so the path becomes DirDati/Elaborazione-03. activated is emitted
    // by hand because Qt emits it only on a user's choice, not on setCurrentIndex.
    apri(8);
    auto* m2 = w<QComboBox>(u"M2"_s);
    m2->setCurrentIndex(2);
    emit m2->activated(2);
    EXPECT_EQ(testo(u"txtPercorso(3)"_s), QDir(DirDati).filePath(u"Elaborazione-03"_s));

    // Browsing to "/mesi/" keeps the month's folder name appended to the chosen folder.
    Fake::dialoghi().rispondi(u"/mesi/"_s);
    premi(u"cmdPercorso(3)"_s);
    EXPECT_EQ(testo(u"txtPercorso(3)"_s), u"/mesi/Elaborazione-03"_s);

    // Outside the month folder a month choice changes nothing.
    apri(4);
    // After Init(4) on the same window, calling M2_Click directly with another month leaves the
    // new-year path as typed.
    w<QLineEdit>(u"txtPercorso(3)"_s)->setText(u"/anni/2027"_s);
    m2->setCurrentIndex(5);
    f_->M2_Click();
    EXPECT_EQ(testo(u"txtPercorso(3)"_s), u"/anni/2027"_s);
}

TEST_F(FinestraDuplica, WorkbookBrowseCutsAtTheFirstNul)
{
    // The answer holds a NUL character followed by "resto". The box keeps only the text before the
    // NUL.
    apri(6);
    Fake::dialoghi().rispondi(u"/fogli/percipienti.xls"_s + QChar(0) + u"resto"_s);
    premi(u"cmdPercorso(1)"_s);
    // There is a single file request, with its title and a filter converted by FiltroQt from the
    // pipe-separated form.
    ASSERT_EQ(Fake::dialoghi().richieste.size(), 1);
    EXPECT_EQ(Fake::dialoghi().richieste.first().titolo, u"Selezionare un file."_s);
    EXPECT_EQ(Fake::dialoghi().richieste.first().filtro,
              FiltroQt(u"File di Excel (*.xls;*.xlsx)|*.xls;*.xlsx|Tutti i file (*.*) | *.*"_s));
    EXPECT_EQ(testo(u"txtPercorso(1)"_s), u"/fogli/percipienti.xls"_s);
    // An empty answer leaves the file chosen before.
    Fake::dialoghi().rispondi(QString());
    premi(u"cmdPercorso(1)"_s);
    EXPECT_EQ(testo(u"txtPercorso(1)"_s), u"/fogli/percipienti.xls"_s);
}

TEST_F(FinestraDuplica, FailuresOfTheArchiveButtonsEndInTheCatchAllBox)
{
    const struct {
        int pulsante, tipo;
        bool eccezione;
        QString testo;
    } casi[] = {
        {2, 1, false, u"75 - Accesso negato\nOperazione non eseguita correttamente!"_s},
        {3, 2, false, u"75 - Accesso negato\nOperazione non eseguita correttamente!"_s},
        {4, 3, false, u"75 - Accesso negato\nOperazione non eseguita correttamente!"_s},
        {5, 4, false, u"75 - Accesso negato\nOperazione non eseguita correttamente!"_s},
        // What the exception says of itself is the library's English: the box says the operation stopped.
        {6, 5, true,
         u"0 - L'operazione si è interrotta: errore interno del programma.\nOperazione non eseguita correttamente!"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.pulsante);
        apri(c.tipo);
        Fake::messaggi().mostrati.clear();
        bool chiusaDurante = false;
        // The entry records whether cnARC04 was closed while it ran, then shows the progress, sets
        // a wait cursor and either throws or returns error 75. Afterwards the progress is hidden,
        // the cursor is restored, the connection is reopened on PercorsoArchivio(1, 4) and Chiudi
        // is enabled again.
        TabellaOperazioni::registra(c.pulsante, c.tipo, [&](ContestoOperazione& ctx) -> Esito {
            chiusaDurante = !cnARC04.aperta();
            ctx.progresso.mostraAvanzamento(true);
            ctx.progresso.impostaBarra(4);
            ctx.progresso.statoOperazione(u"Copia files in corso..."_s);
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            if (c.eccezione)
                throw std::runtime_error("guasto interno");
            return Esito::errore(u"Accesso negato"_s, 75);
        });
        premi(u"cmdPulsanti(%1)"_s.arg(c.pulsante));
        EXPECT_TRUE(chiusaDurante);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
        EXPECT_EQ(m.testo, c.testo);
        EXPECT_EQ(m.titolo, f_->windowTitle());
        EXPECT_EQ(m.icona, Servizi::Icona::Avviso);
        EXPECT_FALSE(visibile(u"PB1"_s));
        EXPECT_FALSE(visibile(u"OpStatus"_s));
        EXPECT_TRUE(cnARC04.aperta());
        // cleanPath on both sides compares the paths without differences in separators or
        // redundant parts.
        EXPECT_EQ(QDir::cleanPath(cnARC04.percorso()), QDir::cleanPath(PercorsoArchivio(1, 4)));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(w(u"cmdPulsanti(1)"_s)->isEnabled());
        premi(u"cmdPulsanti(1)"_s);
    }
}

TEST_F(FinestraDuplica, OtherButtonsLeaveTheArchiveConnectionAlone)
{
    // Buttons 0, 7, 8 and 9, and button 0 again under tipo 12, keep cnARC04 open and equal to the
    // connection held before, both during the run and after it, and show no message.
    for (const auto& [pulsante, tipo] : {std::pair{0, 0}, {7, 6}, {8, 8}, {9, 7}, {0, 12}}) {
        SCOPED_TRACE(pulsante);
        apri(tipo);
        const Connessione prima = cnARC04;
        bool apertaDurante = false;
        TabellaOperazioni::registra(pulsante, tipo, [&](ContestoOperazione&) {
            apertaDurante = cnARC04.aperta() && cnARC04 == prima;
            return Esito();
        });
        premi(u"cmdPulsanti(%1)"_s.arg(pulsante));
        EXPECT_TRUE(apertaDurante);
        EXPECT_TRUE(cnARC04 == prima);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        premi(u"cmdPulsanti(1)"_s);
    }
}

TEST_F(FinestraDuplica, ARunningOperationCannotBeEnteredAgainNorClosed)
{
    apri(1);
    int corse = 0;
    bool bloccata = false, chiusa = true;
    QString elenco = u"?"_s;
    TabellaOperazioni::registra(2, 1, [&](ContestoOperazione& ctx) {
        ++corse;
        elenco = ctx.stato.ElencoErogSel();
        ctx.progresso.statoOperazione(u"Copia files in corso..."_s);
        // Inside the running operation, buttons 2 and 1 are disabled. A second click on button 2,
        // an Esc and close() must all be refused: the count stays 1, close returns false and the
        // window is still open.
        bloccata = !w(u"cmdPulsanti(2)"_s)->isEnabled() && !w(u"cmdPulsanti(1)"_s)->isEnabled();
        f_->cmdPulsanti_Click(2);
        QTest::keyClick(f_, Qt::Key_Escape);
        chiusa = f_->close();
        return Esito();
    });
    premi(u"cmdPulsanti(2)"_s);
    EXPECT_EQ(corse, 1);
    EXPECT_TRUE(bloccata);
    EXPECT_FALSE(chiusa);
    EXPECT_EQ(KovFrmDuplica::aperta(), f_);
    // The list untouched since Init reads as no employer.
    EXPECT_EQ(elenco, QString());
    // Once the operation returns, button 2 is enabled again.
    EXPECT_TRUE(w(u"cmdPulsanti(2)"_s)->isEnabled());

    // After a choice in the list the operation reads it.
    auto* lista = w<QListWidget>(u"List1(0)"_s);
    ASSERT_GE(lista->count(), 1);
    // The click lands at the centre of the first item's rectangle, selecting it as the clerk
    // would, so the next run reads "001".
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(0)).center());
    premi(u"cmdPulsanti(2)"_s);
    EXPECT_EQ(corse, 2);
    EXPECT_EQ(elenco, u"001"_s);
}

TEST_F(FinestraDuplica, OpeningLocksTheEmployerSelectorAndClosingReleasesIt)
{
    // Opening locks the employer selector and counts one data window. Esc on IOSel closes the
    // window and undoes both.
    apri(3);
    EXPECT_FALSE(Fake::finestra().selettoreAbilitato);
    EXPECT_EQ(FinestreDatiAperte, 1);
    QTest::keyClick(w(u"IOSel"_s), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(KovFrmDuplica::aperta(), nullptr);
    EXPECT_TRUE(Fake::finestra().selettoreAbilitato);
    EXPECT_EQ(FinestreDatiAperte, 0);
    // Without an entry, the button runs nothing and the connection is back.
    apri(1);
    // No entry is registered for button 2 under tipo 1, so nothing runs and no message appears,
    // yet cnARC04 is open again after the press.
    premi(u"cmdPulsanti(2)"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(cnARC04.aperta());
}

TEST_F(FinestraDuplica, AListThatCannotLoadEndsInitButShowsTheWindow)
{
    // With the employer connection closed before Init, the list cannot load. Exactly one critical
    // message appears, and the window still shows with the default title and only Chiudi, which
    // releases the counter and the selector.
    ApriConnessioneErog(0);
    apri(3);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
    EXPECT_TRUE(f_->isVisible());
    EXPECT_EQ(f_->windowTitle(), u"Duplicazione Archivi"_s);
    EXPECT_EQ(pulsantiVisibili(), std::set<int>{1});
    premi(u"cmdPulsanti(1)"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(Fake::finestra().selettoreAbilitato);
}

TEST_F(FinestraDuplica, OpensMaximisedInTheMainWindowWithoutCloseBox)
{
    // With the main program started, the window sits maximised in an MDI subwindow without a
    // system menu or close button, leaving Chiudi and Esc as the ways out. The employer picker is
    // locked until the subwindow is gone.
    principale_ = AvviaProgrammaProva();
    apri(2);
    auto* sub = qobject_cast<QMdiSubWindow*>(f_->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    premi(u"cmdPulsanti(1)"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    EXPECT_TRUE(principale_->SelErog()->Enabled());
}

} // namespace
