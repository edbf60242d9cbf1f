/*
 * Tests the main window frmMain through a fixture that builds it and fills its dynamic menus, then
 * drives it through its menus, side menu, toolbars, status bar, exit and position handling.
 * Nothing reaches a real user: Fake::messaggi() records each message box and gives the answer set
 * with rispondi, Fake::dialoghi() does the same for file pickers, and Fake::desktop() counts
 * beeps. Servizi::impostazioni() holds the settings that the window reads and writes. Tests that
 * replace a menu command register a handler with frmMain::registraAzione before crea() builds the
 * window, then check whether that handler ran or a message was shown instead.
 */
#include "shell/MenuLaterale.h"
#include "shell/TabellaMenu.h"
#include "shell/frmMain.h"
#include "support/AmbienteTest.h"
#include "support/Trova.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

// Fixture that owns one main window per test and destroys it before the environment is torn down.
class Finestra : public AmbienteTest {
protected:
    void TearDown() override
    {
        // Resetting before AmbienteTest::TearDown destroys the window while the test environment
        // it used still exists.
        finestra_.reset();
        AmbienteTest::TearDown();
    }
    // Replaces any earlier window, which destroys it, and builds the menus, so every test must
    // call this before using the window.
    frmMain& crea()
    {
        finestra_ = std::make_unique<frmMain>();
        finestra_->Configurazione_MenuDinamico();
        return *finestra_;
    }
    // Tests reset this themselves to make a later crea() act like a program restart.
    std::unique_ptr<frmMain> finestra_;
};

// Checks a sample of menu items, looked up by object name in the "array(index)" form, for caption
// and visibility, then checks the menu bar order.
TEST_F(Finestra, MenuTreeCaptionsIndicesAndHiddenItems)
{
    frmMain& f = crea();
    // visibile false means the item exists but is hidden, so it must still be found.
    struct Caso { const char16_t* nome; const char16_t* titolo; bool visibile; };
    const Caso casi[] = {
        {u"mnuF(0)", u"&Barra Strumenti", true}, {u"mnuF(3)", u"Opzioni", true}, {u"mnuF(10)", u"&Esci", true},
        {u"mnuAE(0)", u"&Dati anagrafici", true}, {u"mnuAE(2)", u"&Caricamento Ausiliaria mese", false},
        {u"mnuPerc(0)", u"&Dati generali", true}, {u"mnuPerc(1)", u"&Campi dati generali", false},
        {u"mnuPerc(4)", u"Inserimento Personalizzato", false}, {u"mnuInsert(0)", u"&Causali presenze", true},
        {u"mnuInsert(2)", u"Inserimento Presenze &Singolo", true},
        {u"mnuInsert(5)", u"Compilazione &automatica presenze", true},
        {u"mnuInsert(7)", u"Controllo presenze mensile", false},
        {u"mnuImpExp(0)", u"&Esporta su Gestione Presenze", true},
        {u"mnuImpExp(3)", u"Importa da tracciato esterno", true},
        {u"mnuStampa(4)", u"Stampa foglio presenze in bianco con &causali", true},
        {u"mnuOA(0)", u"&Inizializzazione archivi", false}, {u"mnuOA(4)", u"&Copia archivi", true},
        {u"mnuOA(5)", u"&Ripristino archivi", true}, {u"mnuOA(8)", u"Importa file presenze", false},
        {u"mnuInfo(0)", u"Aggiornamenti su internet", true}, {u"mnuInfo(10)", u"&Informazioni", true},
    };
    for (const auto& c : casi) {
        // ASSERT stops the loop at the first missing item, because the checks below would
        // dereference null.
        QAction* a = trovaAzione(&f, QString::fromUtf16(c.nome));
        ASSERT_NE(a, nullptr);
        // The case name is streamed so that a failure says which item it was.
        EXPECT_EQ(a->text(), QString::fromUtf16(c.titolo)) << QString::fromUtf16(c.nome).toStdString();
        EXPECT_EQ(a->isVisible(), c.visibile) << QString::fromUtf16(c.nome).toStdString();
    }
    QStringList titoli;
    for (QAction* m : f.menuBar()->actions())
        titoli << m->text();
    EXPECT_EQ(titoli, (QStringList{u"&File"_s, u"&Eroganti"_s, u"&Percipienti"_s, u"&Inserimento"_s,
                                   u"&Import/Export"_s, u"&Stampa"_s, u"Oper. Archivi"_s, u"&?"_s}));
    // mnuF(1) is a separator between Barra Strumenti and the next File items.
    EXPECT_TRUE(trovaAzione(&f, u"mnuF(1)"_s)->isSeparator());
    // Barra Strumenti starts checked because the side toolbar starts shown.
    EXPECT_TRUE(trovaAzione(&f, u"mnuF(0)"_s)->isChecked());
}

// Group and item numbers of the side menu start at 1, and the menu opens on group 2.
TEST_F(Finestra, SideMenuGroupsOpenOnPresenzeAndEnpalsAddsAGroup)
{
    frmMain& f = crea();
    MenuLaterale* m = f.MenuSinistro();
    ASSERT_EQ(m->numeroGruppi(), 4);
    EXPECT_EQ(m->gruppoCorrente(), 2);
    EXPECT_EQ(m->titoloGruppo(2), u"Presenze"_s);
    EXPECT_EQ(m->numeroVoci(1), 4);
    EXPECT_EQ(m->numeroVoci(3), 3);
    EXPECT_EQ(m->titoloVoce(3, 3), u"Tracciato ext."_s);
    EXPECT_EQ(m->titoloVoce(4, 4), u"Presenze Causali"_s);

    // Setting ENPALS to 1 and rebuilding the menus of the same window adds a fifth group, and m
    // stays valid across the rebuild.
    Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"1"_s);
    f.Configurazione_MenuDinamico();
    ASSERT_EQ(m->numeroGruppi(), 5);
    EXPECT_EQ(m->titoloGruppo(5), u"ENPALS"_s);
    EXPECT_EQ(m->numeroVoci(5), 2);
    m->clicca(5, 1);   // does nothing
    // Clicking the inert ENPALS item must not show a message either.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// The window has no employer: the side items of an employer's archives say so as their menu items do, and run
// nothing.
TEST_F(Finestra, SideMenuDispatchesAsTheMenuItems)
{
    // Each registered handler appends its own "array(index)" name, so the order of the list shows
    // the order of dispatch.
    QStringList eseguite;
    for (const auto& [array, indice] : {std::pair{u"mnuInsert"_s, 5}, {u"mnuImpExp"_s, 3}, {u"mnuStampa"_s, 4},
                                         {u"mnuStampa"_s, 3}, {u"mnuInfo"_s, 0}, {u"mnuInfo"_s, 10}})
        frmMain::registraAzione(array, indice, [&eseguite, array, indice](frmMain&) {
            eseguite << u"%1(%2)"_s.arg(array).arg(indice);
        });
    frmMain& f = crea();
    // Side item (4,3) runs mnuStampa(3), and items (1,2) and (1,3) run mnuInfo(0) and mnuInfo(10),
    // the same commands as the menu.
    f.MenuSinistro()->clicca(4, 3);
    f.MenuSinistro()->clicca(1, 2);
    f.MenuSinistro()->clicca(1, 3);
    EXPECT_EQ(eseguite, (QStringList{u"mnuStampa(3)"_s, u"mnuInfo(0)"_s, u"mnuInfo(10)"_s}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // These three side items need an employer, so each shows the warning and none of the recorded
    // handlers runs.
    eseguite.clear();
    f.MenuSinistro()->clicca(2, 4);
    f.MenuSinistro()->clicca(3, 3);
    f.MenuSinistro()->clicca(4, 4);
    EXPECT_TRUE(eseguite.isEmpty()) << eseguite.join(u", "_s).toStdString();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList(3, u"Nessun erogante selezionato!"_s));
}

// The window must be shown, since isVisible is false for every widget of a hidden window.
TEST_F(Finestra, BarraStrumentiTogglesTheSideMenu)
{
    frmMain& f = crea();
    f.show();
    QAction* barra = trovaAzione(&f, u"mnuF(0)"_s);
    // Triggering mnuF(0) toggles the side toolbar, and the item's check mark follows it.
    barra->trigger();
    EXPECT_FALSE(f.Toolbar2()->isVisible());
    EXPECT_FALSE(barra->isChecked());
    barra->trigger();
    EXPECT_TRUE(f.Toolbar2()->isVisible());
    EXPECT_TRUE(barra->isChecked());
    // VisToolBarL(false) clears the check mark.
    f.VisToolBarL(false);
    EXPECT_FALSE(barra->isChecked());
    // VisToolBar hides or shows both toolbars together and keeps the mark in step.
    f.VisToolBar(false);
    EXPECT_FALSE(f.Toolbar1()->isVisible());
    EXPECT_FALSE(f.Toolbar2()->isVisible());
    f.VisToolBar(true);
    EXPECT_TRUE(f.Toolbar2()->isVisible());
    EXPECT_TRUE(barra->isChecked());
    f.VisToolBar(false);
    EXPECT_FALSE(barra->isChecked());
}

// stBarMsg writes to the second status panel, beeps once and leaves the first panel with the
// program title.
TEST_F(Finestra, StBarMsgBeepsAndShowsTheMessage)
{
    frmMain& f = crea();
    f.stBarMsg(u"Registrazione eseguita."_s);
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(2)"_s)->text(), u"Registrazione eseguita."_s);
    EXPECT_EQ(Fake::desktop().beep_, 1);
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(1)"_s)->text(), u"TirvoWin Gestione Presenze"_s);
}

// A message shown while the clearing timer of an earlier one (or of the start) runs stays for its own time. The
// test sleeps without handling events past the earlier deadline, then lets the overdue timer fire.
TEST_F(Finestra, AMessageIsNotClearedByTheTimerOfAnEarlierOne)
{
    frmMain& f = crea();
    f.stBarMsg(u"Prima"_s);
    // msleep blocks the event loop, so the first message's clearing timer comes due without firing
    // until the event loop runs again.
    QThread::msleep(5500);
    f.stBarMsg(u"Registrazione eseguita."_s);
    // qWait runs the event loop, letting the overdue timer fire; the second message must survive
    // it.
    QTest::qWait(100);
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(2)"_s)->text(), u"Registrazione eseguita."_s);
}

// With no child window nothing is refused; with one open, a warning names the child by its
// caption.
TEST_F(Finestra, RefusalRuleNamesTheOpenWindow)
{
    frmMain& f = crea();
    EXPECT_FALSE(f.RifiutaSeFinestreAperte());
    auto* figlia = new QWidget;
    figlia->setWindowTitle(u"Tabella Causali Presenze"_s);
    f.mostraFiglia(figlia);
    EXPECT_TRUE(f.RifiutaSeFinestreAperte());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Per avviare la funzionalità, è necessario chiudere tutte le finestre "
                                         "aperte e ripetere.\nFinestra: Tabella Causali Presenze"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
}

// Three children still get a single question, not one per window.
TEST_F(Finestra, ExitAsksOnceWithChildrenAndNoKeepsThemOpen)
{
    frmMain& f = crea();
    f.show();
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setWindowTitle(u"F%1"_s.arg(i));
        f.mostraFiglia(w);
    }
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_FALSE(f.Esci());
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Si desidera veramente uscire dall'applicazione?\nI dati non salvati verranno persi."_s);
    // Answering No keeps every child open and saves no position.
    EXPECT_EQ(f.AreaFinestre()->subWindowList().size(), 3);
    EXPECT_TRUE(Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s).isEmpty());

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Answering Yes exits and writes the window geometry to the settings.
    EXPECT_TRUE(f.Esci());
    EXPECT_FALSE(Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, u"MainWidth"_s).isEmpty());
}

TEST_F(Finestra, ExitWithoutChildrenAsksNothingAndMinimisedKeepsThePosition)
{
    frmMain& f = crea();
    f.showMinimized();
    Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s, u"77"_s);
    // Some platforms do not minimise the window, so then only the exit itself is checked.
    if (f.isMinimized()) {
        EXPECT_TRUE(f.Esci());
        // A minimised window leaves the stored position as it was.
        EXPECT_EQ(Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s), u"77"_s);
    } else {
        EXPECT_TRUE(f.Esci());
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// Options and the two archive commands are refused while any child is open, and run again once all
// are closed.
TEST_F(Finestra, OptionsAndArchiveOperationsAreRefusedWhileAWindowIsOpen)
{
    int avviate = 0;
    frmMain::registraAzione(u"mnuF"_s, 3, [&avviate](frmMain&) { ++avviate; });
    frmMain::registraAzione(u"mnuOA"_s, 4, [&avviate](frmMain&) { ++avviate; });
    frmMain::registraAzione(u"mnuOA"_s, 5, [&avviate](frmMain&) { ++avviate; });
    frmMain& f = crea();
    auto* figlia = new QWidget;
    figlia->setObjectName(u"KovFrmCauPre"_s);   // no caption: its name is shown
    f.mostraFiglia(figlia);
    for (const auto& [array, indice] : {std::pair{u"mnuF"_s, 3}, {u"mnuOA"_s, 4}, {u"mnuOA"_s, 5}})
        f.esegui(array, indice);
    EXPECT_EQ(avviate, 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 3);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nFinestra: KovFrmCauPre"_s));
    // With no child left, mnuOA(4) reaches its handler.
    f.AreaFinestre()->closeAllSubWindows();
    f.esegui(u"mnuOA"_s, 4);
    EXPECT_EQ(avviate, 1);
}

// MenuImporta asks for confirmation under the given title, then asks for a file, and calls the
// importer only when that file exists.
TEST_F(Finestra, ImportItemsAskPickAndRunOnlyOnAnExistingFile)
{
    frmMain& f = crea();
    QStringList chiamate;
    // The first argument of the importer is ignored, so only the chosen paths are recorded.
    const auto importa = [&chiamate](short, const QString& file) { chiamate << file; };
    const QString esistente = percorso(u"pres.txt"_s);
    // Opening for writing creates an empty file, which is enough for the existence check.
    QFile(esistente).open(QIODevice::WriteOnly);

    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // Answering No returns false before any file dialog is requested.
    EXPECT_FALSE(MenuImporta(f, u"Importazione da Gestione Presenze"_s, importa));
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Importazione da Gestione Presenze"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().testo,
              u"Si desidera veramente eseguire l'importazione?\nI dati esistenti verranno sovrascritti."_s);
    EXPECT_TRUE(Fake::dialoghi().richieste.isEmpty());

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(percorso(u"manca.txt"_s));
    // A chosen path that does not exist returns false without calling the importer.
    EXPECT_FALSE(MenuImporta(f, u"Importazione da Tracciato esterno"_s, importa));

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(esistente);
    EXPECT_TRUE(MenuImporta(f, u"Importazione da Tracciato esterno"_s, importa));
    EXPECT_EQ(chiamate, QStringList{esistente});
    const auto& r = Fake::dialoghi().richieste.last();
    EXPECT_EQ(r.titolo, u"Selezionare un file."_s);
    EXPECT_EQ(r.filtro, u"File di testo (*.txt);;Tutti i file (*.*)"_s);
}

// With no saved position the window is centred on the primary screen's available area.
TEST_F(Finestra, APositionOffEveryScreenOrNoneCentresTheWindowOnThePrimaryScreen)
{
    const QRect disponibile = QGuiApplication::primaryScreen()->availableGeometry();
    frmMain& f = crea();
    f.RipristinaPosizione();
    EXPECT_EQ(f.geometry().center(), disponibile.center());
    auto& imp = Servizi::impostazioni();
    // MainLeft 36000 puts the window off every screen, so it is centred again, but the saved width
    // is still used.
    for (const auto& [chiave, valore] : {std::pair{u"MainLeft"_s, u"36000"_s}, {u"MainTop"_s, u"300"_s},
                                         {u"MainWidth"_s, u"7000"_s}, {u"MainHeight"_s, u"5000"_s}})
        imp.scrivi(u"VARNEL"_s, u"Settings"_s, chiave, valore);
    f.RipristinaPosizione();
    EXPECT_EQ(f.geometry().center(), disponibile.center());
    // Stored sizes are in units of 1/1440 inch; at 96 dpi, for example, 7000 gives 7000 * 96 /
    // 1440, about 467 pixels.
    EXPECT_NEAR(f.geometry().width(), 7000 * f.logicalDpiX() / 1440.0, 1);
}

TEST_F(Finestra, ThePositionSavedAtExitIsRestored)
{
    frmMain& f = crea();
    f.setGeometry(40, 50, 700, 500);
    f.show();
    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(f.Esci());
    // Destroying the first window before crea() builds the next one makes this behave like a
    // restart.
    finestra_.reset();
    frmMain& g = crea();
    g.RipristinaPosizione();
    EXPECT_NEAR(g.geometry().width(), 700, 1);
    EXPECT_NEAR(g.geometry().height(), 500, 1);

    // Maximised, as the program starts: the normal place is what is kept.
    g.showMaximized();
    // Events are processed so the maximised state has taken effect before Esci saves the position.
    QApplication::processEvents();
    ASSERT_TRUE(g.isMaximized());
    ASSERT_TRUE(g.Esci());
    finestra_.reset();
    frmMain& h = crea();
    h.RipristinaPosizione();
    // The normal geometry of 700 by 500 is saved, not the maximised size.
    EXPECT_NEAR(h.geometry().width(), 700, 1);
    EXPECT_NEAR(h.geometry().height(), 500, 1);
}

namespace {

// The buttons of the side menu a user sees now: the group headers and the items of the open group.
QList<QToolButton*> pulsantiVisibili(MenuLaterale* m)
{
    // isVisibleTo(m) counts buttons that are shown within the menu, even those scrolled out of
    // view.
    QList<QToolButton*> pulsanti;
    for (QToolButton* b : m->findChildren<QToolButton*>())
        if (b->isVisibleTo(m))
            pulsanti << b;
    return pulsanti;
}

} // namespace

// Clicking each group, and then group 2 again, must never make the window grow or shrink, at any
// of the three sizes.
TEST_F(Finestra, OpeningASideMenuGroupLeavesTheWindowSizeAlone)
{
    frmMain& f = crea();
    for (const QSize dimensione : {QSize(933, 450), QSize(933, 600), QSize(500, 300)}) {
        f.resize(dimensione);
        f.show();
        QApplication::processEvents();
        // ASSERT makes sure the starting size took effect, otherwise the later comparisons would
        // mean nothing.
        ASSERT_EQ(f.size(), dimensione);
        for (int g : {1, 2, 3, 4, 2}) {
            trova<QToolButton>(&f, u"Gruppo(%1)"_s.arg(g))->click();
            QApplication::processEvents();
            EXPECT_EQ(f.size(), dimensione) << "group " << g << " at " << dimensione.height();
        }
    }
}

TEST_F(Finestra, InAShortWindowTheSideMenuScrollsAndItsItemsStayWholeAndApart)
{
    // With five groups, a 300 pixel high window is too short, so at least one open group must
    // scroll.
    Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"1"_s);
    frmMain& f = crea();
    f.resize(500, 300);
    f.show();
    QApplication::processEvents();
    MenuLaterale* m = f.MenuSinistro();
    QScrollArea* scorrimento = m->scorrimento();
    QWidget* vista = scorrimento->viewport();
    bool scorre = false;
    for (int g = 1; g <= m->numeroGruppi(); ++g) {
        trova<QToolButton>(&f, u"Gruppo(%1)"_s.arg(g))->click();
        QApplication::processEvents();
        // Scrolling is counted across all groups, since a short group may fit without it.
        scorre = scorre || scorrimento->verticalScrollBar()->maximum() > 0;
        const auto pulsanti = pulsantiVisibili(m);
        // Visible buttons are every group header plus the items of the open group.
        ASSERT_EQ(pulsanti.size(), m->numeroGruppi() + m->numeroVoci(g));
        for (QToolButton* b : pulsanti) {
            const std::string nome = b->objectName().toStdString();
            // Reachable: scrolled to, it lies wholly in the visible part.
            scorrimento->ensureWidgetVisible(b, 0, 0);
            QApplication::processEvents();
            EXPECT_TRUE(vista->rect().contains(QRect(b->mapTo(vista, QPoint()), b->size()))) << nome;
            // Its caption is not cut and its picture has the size of every other.
            EXPECT_GE(b->width(), b->sizeHint().width()) << nome;
            // The picture size is checked only on item buttons, and only when the open group's
            // first item has a caption.
            if (b->objectName().startsWith(u"Voce"_s) && !m->titoloVoce(g, 1).isEmpty()) {
                EXPECT_EQ(b->icon().pixmap(b->iconSize()).deviceIndependentSize().toSize(),
                          QSize(MenuLaterale::LatoImmagine, MenuLaterale::LatoImmagine)) << nome;
            }
            for (QToolButton* altro : pulsanti) {
                if (altro != b) {
                    // Rectangles are mapped to the menu's coordinates so that buttons inside
                    // different parents can be compared.
                    EXPECT_FALSE(QRect(b->mapTo(m, QPoint()), b->size())
                                     .intersects(QRect(altro->mapTo(m, QPoint()), altro->size())))
                        << nome << " overlaps " << altro->objectName().toStdString();
                }
            }
        }
    }
    EXPECT_TRUE(scorre);
    // After all the clicking and scrolling, the window keeps its 500 by 300 size.
    EXPECT_EQ(f.size(), QSize(500, 300));
}
