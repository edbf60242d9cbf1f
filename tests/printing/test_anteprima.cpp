/*
 * Checks the print preview: the scroll range of a page in its bar, the hooks called at a job's
 * start and at each preview, and the preview window inside the main window. The window is driven
 * through its buttons Cmd(0) to Cmd(10), its page and zoom lists, and keys sent to the page
 * surface Prv. The FinestraAnteprima fixture shows a fresh main window and installs the preview.
 * On tear-down it closes the open preview and clears both hooks, so no test sees another's window
 * or callback. The drawing count disegni tells whether a command redrew the page or did nothing.
 */
#include "printing/Anteprima.h"
#include "printing/LavoroStampa.h"
#include "printing/PrnPrv.h"

#include "shell/frmMain.h"
#include "support/AmbienteTest.h"
#include "support/Trova.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TEST(IntervalloAnteprima, ScrollRangeOfAPageInItsBar)
{
    struct Caso { double pagina, barra; Anteprima::IntervalloBarra atteso; };
    // Sizes are twips. The maximum is page minus bar when the page is larger, else 0, and the
    // small change is 20. In each case the large change equals the maximum scaled by bar over
    // page, rounded: 19338 × 4476 / 23814 ≈ 3634.7 gives 3635.
    const Caso casi[] = {
        {23814, 4476, {0, 19338, 20, 3635}},
        {3000, 4476, {0, 0, 20, 0}},     // narrower than its bar
        {4476, 4476, {0, 0, 20, 0}},     // exactly as wide
        {11907, 9000, {0, 2907, 20, 2197}},
    };
    for (const Caso& c : casi) {
        const Anteprima::IntervalloBarra r = Anteprima::IntervalloScorrimento(c.pagina, c.barra);
        EXPECT_EQ(r, c.atteso) << c.pagina << " in " << c.barra << ": " << r.massimo << " " << r.grande;
    }
}

TEST(IntervalloAnteprima, HooksReceiveTheDocumentTheJobTypeAndTheJobStart)
{
    int inizi = 0;
    QList<short> tipi;
    // The start hook counts jobs; the show hook records each preview's job type, here 0 for the
    // call without a type and 104 for the explicit one.
    Anteprima::installaInizioLavoro([&inizi] { ++inizi; });
    Anteprima::installaMostra([&tipi](const DocumentoStampa& d, short tipo) {
        EXPECT_EQ(d.numeroPagine(), 1);
        tipi.append(tipo);
    });
    ASSERT_TRUE(InizializzaStampa(0));
    EXPECT_EQ(inizi, 1);
    IniziaPagina();
    FinePagina();
    const std::optional<DocumentoStampa> d = ApriAnteprima();
    ASSERT_TRUE(d.has_value());
    MostraAnteprima(*d);
    MostraAnteprima(*d, 104);
    EXPECT_EQ(tipi, (QList<short>{0, 104}));
    Anteprima::installaInizioLavoro({});
    Anteprima::installaMostra({});
    ASSERT_TRUE(InizializzaStampa(-1));   // no hook: nothing happens
    EXPECT_EQ(inizi, 1);
}

namespace {

// Three pages, the second landscape.
DocumentoStampa TrePagine()
{
    // Each page runs from #startpage to #endpage, with CR LF lines; page 2 switches to landscape
    // and page 3 back to portrait.
    return DocumentoStampa("#startpage\r\n#txt_l\r\nUNO\r\n#endpage\r\n"
                           "#startpage\r\n#PRORLandscape\r\n#txt_l\r\nDUE\r\n#endpage\r\n"
                           "#startpage\r\n#PRORPortrait\r\n#txt_l\r\nTRE\r\n#endpage\r\n");
}

} // namespace

class FinestraAnteprima : public AmbienteTest {
protected:
    // The window gets a fixed 1000 × 700 size before the preview is installed, and the scroll
    // ranges and the fitted zoom are derived from that area.
    void SetUp() override
    {
        AmbienteTest::SetUp();
        finestra_ = std::make_unique<frmMain>();
        finestra_->resize(1000, 700);
        finestra_->show();
        InstallaAnteprima();
    }
    // Preview and hooks are cleared before the window is destroyed, so nothing left refers to the
    // destroyed window.
    void TearDown() override
    {
        PrnPrv::Chiudi();
        Anteprima::installaMostra({});
        Anteprima::installaInizioLavoro({});
        finestra_.reset();
        AmbienteTest::TearDown();
    }

    // Shows TrePagine with the given job type and returns the open preview, recording a failure
    // when none opened.
    PrnPrv* mostra(short tipo = -1)
    {
        MostraAnteprima(TrePagine(), tipo);
        PrnPrv* p = PrnPrv::aperta();
        EXPECT_NE(p, nullptr);
        return p;
    }
    template <typename T>
    T* c(const QString& nome)
    {
        // The lookup goes through PrnPrv::aperta() on each call, so after a preview is replaced it
        // finds the new one's children.
        return trova<T>(PrnPrv::aperta(), nome);
    }
    void clic(int indice) { c<QToolButton>(u"Cmd(%1)"_s.arg(indice))->click(); }
    void tasto(Qt::Key tasto, Qt::KeyboardModifiers modificatori = Qt::NoModifier)
    {
        // As the keyboard delivers it: to the focused surface, on to the window when the surface ignores it.
        QKeyEvent evento(QEvent::KeyPress, tasto, modificatori);
        // Window keys such as Esc, page and zoom keys therefore work only if Prv passes them on.
        QApplication::sendEvent(c<QWidget>(u"Prv"_s), &evento);
    }
    QString testo(const QString& nome) { return c<QLabel>(nome)->text(); }
    QString zoom() { return c<QComboBox>(u"zVal"_s)->currentText(); }
    QString pagina() { return c<QComboBox>(u"ePag"_s)->currentText(); }
    // Closed subwindows are removed through deferred deletes; flushing them makes the subwindow
    // list show the close at once.
    static void eliminazioni() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<frmMain> finestra_;
};

TEST_F(FinestraAnteprima, CaptionFollowsTheJobType)
{
    // Only job type 0 adds " - TABULATI PERSONALIZZATI" to the caption; the other types keep the
    // plain one.
    const std::pair<short, QString> casi[] = {
        {0, u"Anteprima di stampa - TABULATI PERSONALIZZATI"_s},
        {-1, u"Anteprima di stampa"_s},
        {103, u"Anteprima di stampa"_s},
        {104, u"Anteprima di stampa"_s},
    };
    for (const auto& [tipo, titolo] : casi) {
        PrnPrv* p = mostra(tipo);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->windowTitle(), titolo) << tipo;
        // A new preview replaces the open one.
        eliminazioni();
        // After the flush one subwindow is left, since each new preview replaces the open one.
        EXPECT_EQ(finestra_->AreaFinestre()->subWindowList().size(), 1);
    }
}

TEST_F(FinestraAnteprima, OpensMaximisedWithoutCloseBoxOnTheFirstPage)
{
    PrnPrv* p = mostra();
    ASSERT_NE(p, nullptr);
    QMdiSubWindow* sub = finestra_->AreaFinestre()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->widget(), p);
    EXPECT_TRUE(sub->isMaximized());
    // With no close or minimise box, the preview closes only through Cmd(9) or Esc.
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    QStringList voci;
    for (int i = 0; i < c<QComboBox>(u"ePag"_s)->count(); ++i)
        voci << c<QComboBox>(u"ePag"_s)->itemText(i);
    EXPECT_EQ(voci, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // tPag is the page count, aPag the current page and zPag the zoom; zVal lists 25 to 200 in
    // steps of 25.
    EXPECT_EQ(testo(u"tPag"_s), u"3"_s);
    EXPECT_EQ(testo(u"aPag"_s), u"1"_s);
    EXPECT_EQ(testo(u"zPag"_s), u"100%"_s);
    EXPECT_EQ(c<QComboBox>(u"zVal"_s)->count(), 8);
    EXPECT_EQ(c<QComboBox>(u"zVal"_s)->itemText(0), u"25"_s);
    EXPECT_EQ(c<QComboBox>(u"zVal"_s)->itemText(7), u"200"_s);

    const char16_t* suggerimenti[10] = {u"ridisegna l'anteprima", u"ingrandisci", u"riduci", u"stampa",
                                        u"impostazione stampante", u"prima pagina", u"pagina precedente",
                                        u"pagina successiva", u"ultima pagina", u"chiudi"};
    // From the tooltips the buttons are, in order: redraw, zoom in, zoom out, print, printer
    // setup, first, previous, next, last page and close.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c<QToolButton>(u"Cmd(%1)"_s.arg(i))->toolTip(), QString::fromUtf16(suggerimenti[i]));
    EXPECT_EQ(c<QToolButton>(u"Cmd(9)"_s)->text(), u"Chiudi"_s);
    EXPECT_EQ(c<QComboBox>(u"ePag"_s)->toolTip(), u"pagina da visualizzare"_s);
    for (const auto& [nome, t] : {std::pair{u"Label1"_s, u"pagina:"_s}, {u"Label2"_s, u"Zoom"_s},
                                  {u"Label3"_s, u"di"_s}, {u"Label4"_s, u"Pag."_s}, {u"Label5"_s, u"zoom:"_s}})
        EXPECT_EQ(testo(nome), t);
    for (const char16_t* nome : {u"bBar", u"sBar", u"vBar", u"hBar"})
        EXPECT_NE(PrnPrv::aperta()->findChild<QWidget*>(QString::fromUtf16(nome)), nullptr);
}

TEST_F(FinestraAnteprima, CommandsAtTheEndsOfTheirListsDoNothing)
{
    PrnPrv* p = mostra();
    ASSERT_NE(p, nullptr);
    int disegni = p->disegni();
    clic(5);   // first page, already there
    clic(6);
    tasto(Qt::Key_PageUp);
    // The drawing count is unchanged, so first, previous and PageUp on page 1 drew nothing.
    EXPECT_EQ(p->disegni(), disegni);
    EXPECT_EQ(pagina(), u"1"_s);

    clic(7);
    EXPECT_EQ(testo(u"aPag"_s), u"2"_s);
    clic(8);
    EXPECT_EQ(testo(u"aPag"_s), u"3"_s);
    disegni = p->disegni();
    clic(7);
    clic(8);
    tasto(Qt::Key_PageDown);
    EXPECT_EQ(p->disegni(), disegni);
    clic(6);
    EXPECT_EQ(pagina(), u"2"_s);
    clic(5);
    EXPECT_EQ(pagina(), u"1"_s);
    tasto(Qt::Key_PageDown);
    tasto(Qt::Key_PageDown);
    EXPECT_EQ(pagina(), u"3"_s);
    tasto(Qt::Key_PageUp);
    EXPECT_EQ(pagina(), u"2"_s);
    EXPECT_EQ(testo(u"aPag"_s), u"2"_s);

    // Zoom up to 200 and down to 25, by button and by the keypad keys; the main keyboard's + is no zoom.
    for (int i = 0; i < 4; ++i)
        clic(1);
    // Four zoom-ins from 100 in steps of 25 reach 200.
    EXPECT_EQ(zoom(), u"200"_s);
    EXPECT_EQ(testo(u"zPag"_s), u"200%"_s);
    disegni = p->disegni();
    clic(1);
    tasto(Qt::Key_Plus, Qt::KeypadModifier);
    // At 200 neither the button nor keypad plus draws again.
    EXPECT_EQ(p->disegni(), disegni);
    tasto(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(zoom(), u"175"_s);
    for (int i = 0; i < 5; ++i)
        clic(2);
    EXPECT_EQ(zoom(), u"50"_s);
    tasto(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(zoom(), u"25"_s);
    disegni = p->disegni();
    clic(2);
    tasto(Qt::Key_Minus, Qt::KeypadModifier);
    // The main keyboard's minus and plus are ignored: the zoom stays at 25 and nothing is drawn.
    tasto(Qt::Key_Minus);
    EXPECT_EQ(p->disegni(), disegni);
    tasto(Qt::Key_Plus);
    EXPECT_EQ(zoom(), u"25"_s);

    // Redraw: button 0, Enter, and a pick in either list.
    clic(0);
    tasto(Qt::Key_Return);
    // Button 0 and Return each redraw once even though nothing changed.
    EXPECT_EQ(p->disegni(), disegni + 2);
    QComboBox* ePag = c<QComboBox>(u"ePag"_s);
    ePag->setCurrentIndex(0);
    // setCurrentIndex emits no activated signal, so it is emitted by hand as a user's pick would;
    // the redraw then shows page 1.
    emit ePag->activated(0);
    EXPECT_EQ(p->disegni(), disegni + 3);
    EXPECT_EQ(testo(u"aPag"_s), u"1"_s);
}

TEST_F(FinestraAnteprima, ScrollKeysMoveTheBarsByTheirLargeChange)
{
    PrnPrv* p = mostra();
    ASSERT_NE(p, nullptr);
    auto* vBar = c<QScrollBar>(u"vBar"_s);
    auto* hBar = c<QScrollBar>(u"hBar"_s);
    QWidget* prv = c<QWidget>(u"Prv"_s);
    // At 100 % a portrait page is higher than the window and narrower than it.
    const Anteprima::IntervalloBarra atteso =
        Anteprima::IntervalloScorrimento(16839.9, vBar->height() * PrnPrv::TwipPerPixel);
    ASSERT_GT(atteso.massimo, 0);
    EXPECT_EQ(vBar->maximum(), atteso.massimo);
    EXPECT_EQ(vBar->pageStep(), atteso.grande);
    EXPECT_EQ(vBar->singleStep(), 20);
    EXPECT_EQ(hBar->maximum(), 0);

    tasto(Qt::Key_Down);
    // Down moves by the large change, clamped to the maximum. The surface moves up by the value
    // over 15 twips a pixel: a value of 3000 puts Prv at y = -200.
    EXPECT_EQ(vBar->value(), std::min(atteso.grande, atteso.massimo));
    EXPECT_EQ(prv->y(), -qRound(vBar->value() / 15.0));
    tasto(Qt::Key_End);
    EXPECT_EQ(vBar->value(), atteso.massimo);
    EXPECT_EQ(prv->y(), -qRound(atteso.massimo / 15.0));
    tasto(Qt::Key_Down);
    EXPECT_EQ(vBar->value(), atteso.massimo);
    tasto(Qt::Key_Up);
    EXPECT_EQ(vBar->value(), std::max(0, atteso.massimo - atteso.grande));
    tasto(Qt::Key_Home);
    EXPECT_EQ(vBar->value(), 0);
    EXPECT_EQ(prv->y(), 0);
    tasto(Qt::Key_Up);
    EXPECT_EQ(vBar->value(), 0);
    tasto(Qt::Key_Right);
    // At 100 % the horizontal bar has no range, so Right leaves it at 0.
    EXPECT_EQ(hBar->value(), 0);

    // At 200 % the page is wider than the window too.
    for (int i = 0; i < 4; ++i)
        clic(1);
    ASSERT_GT(hBar->maximum(), 0);
    tasto(Qt::Key_Right);
    EXPECT_EQ(hBar->value(), std::min(hBar->pageStep(), hBar->maximum()));
    EXPECT_EQ(prv->x(), -qRound(hBar->value() / 15.0));
    tasto(Qt::Key_Left);
    tasto(Qt::Key_Left);
    EXPECT_EQ(hBar->value(), 0);
    // A redraw starts again from the top left.
    tasto(Qt::Key_End);
    tasto(Qt::Key_Right);
    clic(0);
    EXPECT_EQ(vBar->value(), 0);
    EXPECT_EQ(hBar->value(), 0);
    // A redraw puts both bars and the surface back at the top left, even after End and Right moved
    // them.
    EXPECT_EQ(prv->pos(), QPoint(0, 0));
}

TEST_F(FinestraAnteprima, SurfaceSizeFollowsZoomAndEachPageItsOrientation)
{
    PrnPrv* p = mostra();
    ASSERT_NE(p, nullptr);
    auto* prv = qobject_cast<SuperficieAnteprima*>(c<QWidget>(u"Prv"_s));
    ASSERT_NE(prv, nullptr);
    // At 15 twips a pixel, 11907 / 15 = 793.8 and 16839.9 / 15 ≈ 1122.7 round to 794 × 1123; at 50
    // %, 396.9 and 561.3 give 397 × 561.
    EXPECT_EQ(prv->size(), QSize(794, 1123));
    EXPECT_DOUBLE_EQ(p->FattoreZoom(), 1.0);
    // scala is the page size in twips and does not change with zoom.
    EXPECT_EQ(prv->scala(), QSizeF(11907, 16839.9));
    clic(2);
    clic(2);
    EXPECT_EQ(zoom(), u"50"_s);
    EXPECT_DOUBLE_EQ(p->FattoreZoom(), 0.5);
    EXPECT_EQ(prv->size(), QSize(397, 561));   // half of 11907 × 16839.9 twips at 15 twips a pixel
    EXPECT_EQ(prv->scala(), QSizeF(11907, 16839.9));

    // The landscape page shows landscape at its first drawing.
    clic(1);
    clic(1);
    clic(7);
    // Back at 100 %, page 2 swaps width and height, and its image is drawn at the landscape size
    // on the first drawing; page 3 returns to portrait.
    EXPECT_EQ(prv->scala(), QSizeF(16839.9, 11907));
    EXPECT_EQ(prv->size(), QSize(1123, 794));
    EXPECT_EQ(prv->immagine().size(), QSize(1123, 794));
    clic(7);
    EXPECT_EQ(prv->scala(), QSizeF(11907, 16839.9));
}

TEST_F(FinestraAnteprima, MainToolbarsHiddenWhileActiveAndGivenBackAsTheyWere)
{
    QToolBar* t1 = finestra_->Toolbar1();
    QToolBar* t2 = finestra_->Toolbar2();
    finestra_->VisToolBarL(false);   // the user had hidden the side menu
    ASSERT_TRUE(mostra());
    // While the preview is active both main toolbars are hidden, whatever their state before.
    EXPECT_TRUE(t1->isHidden());
    EXPECT_TRUE(t2->isHidden());

    // Another window becomes active: the toolbars are back as they were, the side menu still hidden.
    auto* altra = new QWidget;
    altra->setWindowTitle(u"Altra"_s);
    QMdiSubWindow* sub = finestra_->mostraFiglia(altra);
    ASSERT_EQ(finestra_->AreaFinestre()->activeSubWindow(), sub);
    EXPECT_FALSE(t1->isHidden());
    EXPECT_TRUE(t2->isHidden());

    // Active again, then closed from the toolbar.
    finestra_->AreaFinestre()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(PrnPrv::aperta()->parentWidget()));
    EXPECT_TRUE(t1->isHidden());
    EXPECT_TRUE(t2->isHidden());
    clic(9);
    // The open preview is gone at once, but the subwindow is deleted later, hence the flush before
    // counting the remaining one.
    EXPECT_EQ(PrnPrv::aperta(), nullptr);
    EXPECT_FALSE(t1->isHidden());
    EXPECT_TRUE(t2->isHidden());
    eliminazioni();
    EXPECT_EQ(finestra_->AreaFinestre()->subWindowList().size(), 1);

    // Esc closes it too.
    finestra_->VisToolBarL(true);
    ASSERT_TRUE(mostra());
    EXPECT_TRUE(t2->isHidden());
    tasto(Qt::Key_Escape);
    EXPECT_EQ(PrnPrv::aperta(), nullptr);
    EXPECT_FALSE(t1->isHidden());
    // With the side menu shown before the preview, Esc brings both bars back.
    EXPECT_FALSE(t2->isHidden());
}

// The preview gives the side menu back with its tick in "Barra Strumenti", so that the next choice of the item
// turns the bar the other way.
TEST_F(FinestraAnteprima, TheToolbarTickFollowsTheBarAfterAPreview)
{
    QToolBar* t2 = finestra_->Toolbar2();
    QAction* barra = trovaAzione(finestra_.get(), u"mnuF(0)"_s);
    for (const bool visibile : {true, false}) {
        SCOPED_TRACE(visibile);
        finestra_->VisToolBarL(visibile);
        ASSERT_TRUE(mostra());
        // While the preview is open the tick is cleared. After Esc it matches the bar again, so
        // the next trigger turns bar and tick the other way.
        EXPECT_FALSE(barra->isChecked());
        tasto(Qt::Key_Escape);
        ASSERT_EQ(PrnPrv::aperta(), nullptr);
        EXPECT_EQ(t2->isHidden(), !visibile);
        EXPECT_EQ(barra->isChecked(), visibile);
        barra->trigger();
        EXPECT_EQ(t2->isHidden(), visibile);
        EXPECT_EQ(barra->isChecked(), !visibile);
        eliminazioni();
    }
}

TEST_F(FinestraAnteprima, ANewJobClosesTheOpenPreview)
{
    ASSERT_TRUE(InizializzaStampa(0));
    for (int i = 0; i < 3; ++i) {
        IniziaPagina();
        PrintInSx(2, 2, u"PAGINA %1"_s.arg(i + 1), u"Arial"_s, 12, 0);
        FinePagina();
    }
    if (const std::optional<DocumentoStampa> d = ApriAnteprima())
        MostraAnteprima(*d);
    PrnPrv* p = PrnPrv::aperta();
    ASSERT_NE(p, nullptr);
    // A job started with type 0 captions the preview as a custom listing.
    EXPECT_EQ(p->windowTitle(), u"Anteprima di stampa - TABULATI PERSONALIZZATI"_s);
    EXPECT_EQ(testo(u"tPag"_s), u"3"_s);
    EXPECT_TRUE(finestra_->Toolbar1()->isHidden());

    ASSERT_TRUE(InizializzaStampa(-1));
    // Starting a new job closes the open preview and gives the toolbars back; after the flush no
    // subwindow is left.
    EXPECT_EQ(PrnPrv::aperta(), nullptr);
    EXPECT_FALSE(finestra_->Toolbar1()->isHidden());
    eliminazioni();
    EXPECT_TRUE(finestra_->AreaFinestre()->subWindowList().isEmpty());

    // A job without pages says so and opens nothing.
    if (const std::optional<DocumentoStampa> d = ApriAnteprima())
        MostraAnteprima(*d);
    EXPECT_EQ(PrnPrv::aperta(), nullptr);
    EXPECT_TRUE(finestra_->AreaFinestre()->subWindowList().isEmpty());
    // The job started at -1 has no pages: no preview opens, and one information message is shown.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Non ci sono pagine da stampare!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Anteprima non disponibile"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Informazione);
}

// The two printer buttons show printers: the desktop theme's pictures when it has them, the program's own
// otherwise (the test platform has no theme).
TEST_F(FinestraAnteprima, ThePrinterButtonsShowPrinters)
{
    ASSERT_NE(mostra(), nullptr);
    const QImage stampa = c<QToolButton>(u"Cmd(3)"_s)->icon().pixmap(24, 24).toImage();
    const QImage impostazione = c<QToolButton>(u"Cmd(4)"_s)->icon().pixmap(24, 24).toImage();
    ASSERT_FALSE(stampa.isNull());
    ASSERT_FALSE(impostazione.isNull());
    EXPECT_NE(stampa, impostazione);
    // The pixels are checked only when the platform has no theme printer icon, since only then the
    // program draws its own; the corner pixel is transparent.
    if (!QIcon::hasThemeIcon(u"document-print"_s)) {
        // The program's printer: a dark outline around white paper above a grey body.
        EXPECT_EQ(stampa.pixelColor(10, 3), QColor(Qt::white));
        EXPECT_EQ(stampa.pixelColor(6, 3), QColor(0x30, 0x30, 0x30));
        EXPECT_EQ(stampa.pixelColor(4, 11), QColor(0xB8, 0xB8, 0xB8));
        EXPECT_EQ(stampa.pixelColor(0, 0).alpha(), 0);
    }
}

// Ctrl+P opens the print dialog as the button does; "adatta la pagina alla finestra" picks the zoom that shows
// the whole page, a number in the zoom list, which the zoom buttons then step from.
TEST_F(FinestraAnteprima, CtrlPPrintsAndFitPageSetsTheZoomThatFits)
{
    PrnPrv* p = mostra();
    ASSERT_NE(p, nullptr);
    tasto(Qt::Key_P, Qt::ControlModifier);
    // Ctrl+P reaches the window through Prv and opens the print dialog PrnPrn as a child of the
    // main window.
    QWidget* dialogo = finestra_->findChild<QWidget*>(u"PrnPrn"_s);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_TRUE(dialogo->isVisible());
    dialogo->close();
    eliminazioni();

    EXPECT_EQ(c<QToolButton>(u"Cmd(10)"_s)->toolTip(), u"adatta la pagina alla finestra"_s);
    QWidget* area = c<QWidget>(u"AreaPagina"_s);
    QWidget* prv = c<QWidget>(u"Prv"_s);
    clic(10);
    // The fitted zoom is the floor of 100 times the smaller of the area-to-page ratios, in twips.
    // An area of 600 × 900 pixels gives 9000 / 11907 ≈ 0.756 against 13500 / 16839.9 ≈ 0.802, so
    // 75.
    const int atteso = static_cast<int>(std::floor(
        100.0 * std::min(area->width() * 15.0 / 11907, area->height() * 15.0 / 16839.9)));
    EXPECT_EQ(zoom(), QString::number(atteso));
    EXPECT_EQ(testo(u"zPag"_s), QString::number(atteso) + u"%"_s);
    EXPECT_LE(prv->width(), area->width());
    EXPECT_LE(prv->height(), area->height());
    // The page's height comes within 3 pixels of the area's, so height is the limiting side here.
    EXPECT_GT(prv->height(), area->height() - 3);
    QComboBox* zVal = c<QComboBox>(u"zVal"_s);
    // The eight zooms of the list, and the one that fits among them when it is none of them.
    const bool tra = QStringList{u"25"_s, u"50"_s, u"75"_s, u"100"_s, u"125"_s, u"150"_s, u"175"_s, u"200"_s}
                         .contains(QString::number(atteso));
    // A fitted zoom that is not one of the eight steps is added to the list in numeric order,
    // making nine entries.
    EXPECT_EQ(zVal->count(), tra ? 8 : 9);
    for (int i = 1; i < zVal->count(); ++i)
        EXPECT_LT(zVal->itemText(i - 1).toInt(), zVal->itemText(i).toInt());
    // The zoom buttons step on from it; a second fit on another page keeps one zoom of its own in the list.
    clic(1);
    // Zoom in from the fitted value goes to a larger step.
    EXPECT_GT(zoom().toInt(), atteso);
    clic(7);   // the landscape page
    clic(10);
    // A fit on the landscape page replaces the earlier fitted entry instead of adding one, so the
    // list stays at nine at most.
    EXPECT_LE(zVal->count(), 9);
    EXPECT_LE(prv->width(), area->width());
    EXPECT_LE(prv->height(), area->height());
}
