/*
 * Shows a DocumentoStampa as an MDI preview, one page image at a time, with zoom and page lists,
 * scroll bars, a toolbar and a status line; corrente() holds the one open preview. Mostra closes
 * any earlier preview and opens the new one maximised. While it is the active subwindow it hides
 * the main window's selector and side bars, and restituisciBarre restores them on deactivation,
 * close or destruction. MostraPagina resets the scroll position and calls TempShow. TempShow takes
 * the page image from a cache keyed by page and zoom, places the surface by the scroll values in
 * twips and recomputes the scroll ranges. The print button opens PrnPrn, which reads the page
 * count and the shown page back through numeroPagine and paginaMostrata.
 */
#include "printing/PrnPrv.h"

#include "printing/Anteprima.h"
#include "printing/InterpreteStampa.h"
#include "printing/PrnPrn.h"
#include "printing/UscitaStampa.h"
#include "printing/clsPrintDialog.h"

#include "platform/Clessidra.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QPointer<PrnPrv>& corrente()
{
    // The QPointer clears itself when the window is deleted, so a dead preview is never returned.
    static QPointer<PrnPrv> p;
    return p;
}

// Twips to pixels, rounded to the nearest whole pixel.
int Pixel(double twip) { return static_cast<int>(std::lround(twip / PrnPrv::TwipPerPixel)); }

QFont Arial(double punti)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(punti);
    return f;
}

QLabel* etichetta(const QString& nome, const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

// Only job type 0 has a name for the caption.
QString ParolaLavoro(short tipoStampa) { return tipoStampa == 0 ? u"TABULATI PERSONALIZZATI"_s : QString(); }

// The program's own pictures of the two printer buttons, for a desktop whose theme has none.
// clang-format off
const char* const Stampante[] = {
    "24 24 8 1",
    ". c None",
    "k c #303030",
    "g c #B8B8B8",
    "l c #E4E4E4",
    "w c #FFFFFF",
    "o c #30A030",
    "t c #7A7A7A",
    "b c #6A8CC0",
    "........................",
    "......kkkkkkkkkkkk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "..kkkkkkkkkkkkkkkkkkkk..",
    ".kllllllllllllllllllllk.",
    ".kllllllllllllllllllllk.",
    ".kggggggggggggggggooggk.",
    ".kggggggggggggggggggggk.",
    ".kggggggggggggggggggggk.",
    ".kgggkkkkkkkkkkkkkkgggk.",
    ".kggggkkkkkkkkkkkkggggk.",
    ".kggggkwwwwwwwwwwkggggk.",
    ".kggggkwttttttttwkggggk.",
    "..kkkkkwwwwwwwwwwkkkkk..",
    "......kwttttttttwk......",
    "......kwwwwwwwwwwk......",
    "......kwtttttwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kkkkkkkkkkkk......",
    "........................"
};

const char* const ImpostazioneStampante[] = {
    "24 24 8 1",
    ". c None",
    "k c #303030",
    "g c #B8B8B8",
    "l c #E4E4E4",
    "w c #FFFFFF",
    "o c #30A030",
    "t c #7A7A7A",
    "b c #6A8CC0",
    "........................",
    "......kkkkkkkkkkkk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "......kwwwwwwwwwwk......",
    "..kkkkkkkkkkkkkkkkkkkk..",
    ".kllllllllllllllllllllk.",
    ".kllllllllllllllllllllk.",
    ".kggggggggggggggggooggk.",
    ".kggggggggggggggggggggk.",
    ".kgggggggggggggggkkgggk.",
    ".kgggkkkkkkkkkkkkbbkgkk.",
    ".kggggkkkkkkkkbkkbbkkbk.",
    ".kggggkwwwwwwwkbbbbbbkk.",
    ".kggggkwtttttkkbbkkbbkk.",
    "..kkkkkwwwwwkbbbk..kbbbk",
    "......kwttttkbbbk..kbbbk",
    "......kwwwwwwkkbbkkbbkk.",
    "......kwtttttwkbbbbbbk..",
    "......kwwwwwwkbkkbbkkbk.",
    "......kkkkkkkkkkkbbk.kk.",
    ".................kk....."
};
// clang-format on

} // namespace

// Anteprima's show request then opens this window, and each new job closes the open preview.
void InstallaAnteprima()
{
    Anteprima::installaMostra([](const DocumentoStampa& documento, short tipo) { PrnPrv::Mostra(documento, tipo); });
    Anteprima::installaInizioLavoro([] { PrnPrv::Chiudi(); });
}

// --- Page surface ----------------------------------------------------------------------------------------

SuperficieAnteprima::SuperficieAnteprima(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"Prv"_s);
    setFont(Arial(9.75));
    // paintEvent paints its whole rectangle, so nothing underneath needs to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The surface takes the keys, which it leaves to the window.
    setFocusPolicy(Qt::StrongFocus);
}

void SuperficieAnteprima::impostaPagina(const QImage& immagine, const QSizeF& scala)
{
    immagine_ = immagine;
    scala_ = scala;
    // The surface takes the image's size; area_ clips it, and moving it scrolls the page.
    resize(immagine.size());
    update();
}

void SuperficieAnteprima::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColoreSfondoPagina());
    p.drawImage(QPoint(0, 0), immagine_);
}

// --- Window ----------------------------------------------------------------------------------------------

PrnPrv::PrnPrv(DocumentoStampa documento, short tipoStampa, QWidget* parent)
    : QWidget(parent), documento_(std::move(documento)), tipoStampa_(tipoStampa)
{
    setObjectName(u"PrnPrv"_s);
    // A job without a name of its own leaves no dangling separator in the caption.
    const QString parola = ParolaLavoro(tipoStampa_);
    setWindowTitle(parola.isEmpty() ? u"Anteprima di stampa"_s : u"Anteprima di stampa - "_s + parola);
    setFont(Arial(8.25));
    creaControlli();
    // The list holds the document's page labels, so an item's index is the page's index.
    ePag_->addItems(documento_.etichette());
    ePag_->setCurrentIndex(0);
    // The zoom list runs 25, 50, 75, 100, so index 3 starts at 100%.
    zVal_->setCurrentIndex(3);
    // Focus given to the window goes to the surface, which leaves the keys to keyPressEvent here.
    setFocusProxy(prv_);
}

// Restores the bars also when the window is destroyed without a close event.
PrnPrv::~PrnPrv() { restituisciBarre(); }

void PrnPrv::creaControlli()
{
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    bBar_ = new QWidget(this);
    bBar_->setObjectName(u"bBar"_s);
    bBar_->setFixedHeight(Pixel(375));
    auto* barra = new QHBoxLayout(bBar_);
    barra->setContentsMargins(2, 0, 2, 0);
    barra->setSpacing(2);
    const QStyle* stile = QApplication::style();
    struct Comando {
        const char16_t* suggerimento;
        const char16_t* tema;
        QStyle::StandardPixmap icona;
        const char16_t* testo;
    };
    // Cmd_Click switches on these positions, and the layout below picks buttons by index, so rows
    // must not be reordered.
    const Comando comandi[11] = {
        {u"ridisegna l'anteprima", u"view-refresh", QStyle::SP_BrowserReload, u""},
        {u"ingrandisci", u"zoom-in", QStyle::SP_CustomBase, u"+"},
        {u"riduci", u"zoom-out", QStyle::SP_CustomBase, u"\u2212"},
        {u"stampa", u"document-print", QStyle::SP_CustomBase, u""},
        {u"impostazione stampante", u"preferences-devices-printer", QStyle::SP_CustomBase, u""},
        {u"prima pagina", u"go-first", QStyle::SP_MediaSkipBackward, u""},
        {u"pagina precedente", u"go-previous", QStyle::SP_ArrowLeft, u""},
        {u"pagina successiva", u"go-next", QStyle::SP_ArrowRight, u""},
        {u"ultima pagina", u"go-last", QStyle::SP_MediaSkipForward, u""},
        {u"chiudi", u"window-close", QStyle::SP_DialogCloseButton, u"Chiudi"},
        {u"adatta la pagina alla finestra", u"zoom-fit-best", QStyle::SP_TitleBarMaxButton, u""},
    };
    for (int i = 0; i < 11; ++i) {
        const Comando& c = comandi[i];
        auto* b = new QToolButton(bBar_);
        b->setObjectName(u"Cmd(%1)"_s.arg(i));
        b->setToolTip(QString::fromUtf16(c.suggerimento));
        b->setAutoRaise(true);
        // The window's keys work wherever the pointer clicked: only the page surface takes the focus.
        b->setFocusPolicy(Qt::NoFocus);
        // The two printer buttons show printers, from the theme or the program's own.
        const QIcon fallback = i == 3                             ? QIcon(QPixmap(Stampante))
                               : i == 4                           ? QIcon(QPixmap(ImpostazioneStampante))
                               : c.icona == QStyle::SP_CustomBase ? QIcon()
                                                                  : stile->standardIcon(c.icona);
        // A theme icon comes first; the fallback is used only when the theme has none.
        const QIcon icona = QIcon::fromTheme(QString::fromUtf16(c.tema), fallback);
        b->setIcon(icona);
        b->setText(QString::fromUtf16(c.testo));
        // Buttons without any icon, such as zoom + and −, show their text; the close button shows
        // text beside its icon.
        b->setToolButtonStyle(i == 9 ? Qt::ToolButtonTextBesideIcon
                                     : (icona.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly));
        connect(b, &QToolButton::clicked, this, [this, i] { Cmd_Click(i); });
        cmd_[i] = b;
    }

    const auto lista = [this](const QString& nome, const QString& suggerimento) {
        auto* c = new QComboBox(bBar_);
        c->setObjectName(nome);
        c->setFont(Arial(9.75));
        c->setToolTip(suggerimento);
        c->setFocusPolicy(Qt::NoFocus);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setMinimumContentsLength(4);
        // A pick acts as the redraw button, also on the entry already shown.
        connect(c, &QComboBox::activated, this, [this] { Cmd_Click(0); });
        return c;
    };
    zVal_ = lista(u"zVal"_s, u"zoom dell'anteprima (%)"_s);
    // Eight entries, 25 to 200 in steps of 25; ImpostaZoom may add one more of its own.
    for (int z = 25; z <= 200; z += 25)
        zVal_->addItem(QString::number(z));
    ePag_ = lista(u"ePag"_s, u"pagina da visualizzare"_s);

    // The bar's order differs from the index order: redraw, zoom and fit first, navigation, print
    // and close after the lists.
    for (int i : {0, 1, 2, 10})
        barra->addWidget(cmd_[i]);
    barra->addSpacing(6);
    barra->addWidget(etichetta(u"Label2"_s, u"Zoom"_s, bBar_));
    barra->addWidget(zVal_);
    barra->addSpacing(6);
    barra->addWidget(etichetta(u"Label4"_s, u"Pag."_s, bBar_));
    barra->addWidget(ePag_);
    for (int i : {5, 6, 7, 8, 3, 4, 9})
        barra->addWidget(cmd_[i]);
    barra->addStretch(1);
    colonna->addWidget(bBar_);

    auto* centro = new QGridLayout;
    centro->setContentsMargins(0, 0, 0, 0);
    centro->setSpacing(0);
    area_ = new QWidget(this);
    area_->setObjectName(u"AreaPagina"_s);
    area_->setAutoFillBackground(true);
    {
        QPalette p = area_->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Dark));
        area_->setPalette(p);
    }
    // Resizes of the page area reach eventFilter.
    area_->installEventFilter(this);
    prv_ = new SuperficieAnteprima(area_);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    vBar_->setObjectName(u"vBar"_s);
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    hBar_->setObjectName(u"hBar"_s);
    for (QScrollBar* b : {vBar_, hBar_}) {
        b->setFocusPolicy(Qt::NoFocus);
        // No scrolling until the first drawing sets real ranges.
        b->setRange(0, 0);
    }
    connect(hBar_, &QScrollBar::valueChanged, this, &PrnPrv::SistemaHBAR);
    connect(vBar_, &QScrollBar::valueChanged, this, &PrnPrv::SistemaVBAR);
    centro->addWidget(area_, 0, 0);
    centro->addWidget(vBar_, 0, 1);
    centro->addWidget(hBar_, 1, 0);
    colonna->addLayout(centro, 1);

    auto* sBar = new QWidget(this);
    sBar->setObjectName(u"sBar"_s);
    sBar->setFixedHeight(Pixel(330));
    auto* stato = new QHBoxLayout(sBar);
    stato->setContentsMargins(4, 0, 4, 0);
    stato->addWidget(etichetta(u"Label1"_s, u"pagina:"_s, sBar));
    aPag_ = etichetta(u"aPag"_s, {}, sBar);
    stato->addWidget(aPag_);
    stato->addWidget(etichetta(u"Label3"_s, u"di"_s, sBar));
    tPag_ = etichetta(u"tPag"_s, {}, sBar);
    stato->addWidget(tPag_);
    stato->addSpacing(12);
    stato->addWidget(etichetta(u"Label5"_s, u"zoom:"_s, sBar));
    zPag_ = etichetta(u"zPag"_s, {}, sBar);
    stato->addWidget(zPag_);
    stato->addStretch(1);
    colonna->addWidget(sBar);
}

// --- Opening and closing --------------------------------------------------------------------------------

PrnPrv* PrnPrv::Mostra(const DocumentoStampa& documento, short tipoStampa)
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    QMdiArea* area = principale.areaFinestre();
    // Without an MDI area or with an empty document nothing opens and the caller gets null.
    if (!area || documento.numeroPagine() == 0)
        return nullptr;
    // The earlier preview goes first, so corrente() only ever holds the new window.
    Chiudi();
    auto* finestra = new PrnPrv(documento, tipoStampa);
    corrente() = finestra;
    // Closed from its toolbar or with Esc: no close box, no minimise.
    QMdiSubWindow* sub =
        principale.mostraFiglia(finestra, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    finestra->sub_ = sub;
    // Activating another subwindow gives the bars back; a null window, when no subwindow is
    // active, changes nothing.
    connect(area, &QMdiArea::subWindowActivated, finestra, [finestra](QMdiSubWindow* w) {
        if (w && w == finestra->sub_)
            finestra->attivazione();
        else if (w)
            finestra->disattivazione();
    });
    sub->showMaximized();
    // If showing already made it active, the bars are hidden here; otherwise the page is only
    // drawn.
    if (area->activeSubWindow() == sub)
        finestra->attivazione();
    else
        finestra->MostraPagina();
    return finestra;
}

PrnPrv* PrnPrv::aperta() { return corrente(); }

void PrnPrv::Chiudi()
{
    if (PrnPrv* p = corrente())
        p->Scarica();
}

void PrnPrv::Scarica()
{
    restituisciBarre();
    // Cleared only when this window is the current one, so an older window closing late does not
    // drop a newer preview.
    if (corrente() == this)
        corrente() = nullptr;
    if (sub_)
        sub_->close();
    else
        close();
}

void PrnPrv::closeEvent(QCloseEvent* evento)
{
    restituisciBarre();
    if (corrente() == this)
        corrente() = nullptr;
    QWidget::closeEvent(evento);
}

void PrnPrv::attivazione()
{
    // The bars are hidden once per activation, and their visibility is saved first so it can be
    // restored as it was.
    if (!barreNascoste_) {
        Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
        // Without both bars nothing is hidden, barreNascoste_ stays false, and restoring does
        // nothing.
        if (principale.barraSelettori() && principale.barraLaterale()) {
            toolbar1Visibile_ = !principale.barraSelettori()->isHidden();
            toolbar2Visibile_ = !principale.barraLaterale()->isHidden();
            principale.mostraBarre(false);
            barreNascoste_ = true;
        }
    }
    MostraPagina();
}

void PrnPrv::disattivazione() { restituisciBarre(); }

void PrnPrv::restituisciBarre()
{
    if (!barreNascoste_)
        return;
    // Cleared first, so deactivation, close and destruction restore the bars only once between
    // them.
    barreNascoste_ = false;
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (principale.barraSelettori() && principale.barraLaterale()) {
        principale.barraSelettori()->setVisible(toolbar1Visibile_);
        // Through the call that ticks the menu item, as the hiding went: the tick follows the bar.
        principale.mostraMenuLaterale(toolbar2Visibile_);
    }
}

// --- Drawing -------------------------------------------------------------------------------------------------

QImage PrnPrv::immagine(int voce, int zoom)
{
    // The page goes in the high 16 bits and the zoom in the low 16. Example: page 2 at 100% gives
    // 131172.
    const quint32 chiave = (static_cast<quint32>(voce) << 16) | static_cast<quint32>(zoom);
    if (const QImage* i = immagini_.object(chiave))
        return *i;
    QImage nuova = ImmaginePagina(documento_, voce, zoom);
    // The cache owns the new copy; its cost is the size in KiB, at least 1, and it evicts older
    // pages by total cost.
    immagini_.insert(chiave, new QImage(nuova),
                     static_cast<qsizetype>(std::max<qint64>(1, nuova.sizeInBytes() / 1024)));
    return nuova;
}

void PrnPrv::MostraPagina()
{
    const int zoom = zVal_->currentText().toInt();
    // sistemaBarre scales the page size by this factor.
    fattoreZoom_ = zoom / 100.0;
    {
        // Blocked so the reset does not move the surface; TempShow places it at 0, 0 itself.
        const QSignalBlocker h(hBar_);
        const QSignalBlocker v(vBar_);
        hBar_->setValue(0);
        vBar_->setValue(0);
    }
    TempShow(0, 0);
}

void PrnPrv::TempShow(int h, int v)
{
    const Clessidra clessidra;
    ++disegni_;
    const int voce = ePag_->currentIndex();
    // With no valid page selected, nothing is drawn and the scroll bars and status line stay as
    // they were.
    if (voce < 0 || voce >= documento_.numeroPagine())
        return;
    // Each page in its own orientation, from the first drawing on.
    const QSizeF scala = DimensionePagina(documento_.pagine().at(voce).orientamento);
    prv_->impostaPagina(immagine(voce, zVal_->currentText().toInt()), scala);
    colloca(h, v);
    sistemaBarre();
    AggiornaStatoAnteprima();
}

void PrnPrv::sistemaBarre()
{
    const QSizeF scala = prv_->scala();
    const auto imposta = [](QScrollBar* barra, double pagina, double lunghezza) {
        // Both lengths are in twips: the zoomed page and the visible length of the bar.
        const Anteprima::IntervalloBarra r = Anteprima::IntervalloScorrimento(pagina, lunghezza);
        barra->setRange(r.minimo, r.massimo);
        barra->setSingleStep(r.piccolo);
        // The page step is set only when there is something to scroll.
        if (r.massimo > 0)
            barra->setPageStep(r.grande);
    };
    imposta(hBar_, scala.width() * fattoreZoom_, hBar_->width() * TwipPerPixel);
    imposta(vBar_, scala.height() * fattoreZoom_, vBar_->height() * TwipPerPixel);
}

// Scroll values are in twips; the negative offset moves the page up and left inside area_.
void PrnPrv::colloca(int h, int v) { prv_->move(-Pixel(h), -Pixel(v)); }

// Both handlers apply both values, so either bar repositions the page fully.
void PrnPrv::SistemaHBAR() { colloca(hBar_->value(), vBar_->value()); }

void PrnPrv::SistemaVBAR() { colloca(hBar_->value(), vBar_->value()); }

// Counts the page labels, which is the number of pages.
int PrnPrv::numeroPagine() const { return ePag_->count(); }

int PrnPrv::paginaMostrata() const { return ePag_->currentIndex(); }

void PrnPrv::AggiornaStatoAnteprima()
{
    aPag_->setText(ePag_->currentText());
    tPag_->setText(QString::number(ePag_->count()));
    zPag_->setText(zVal_->currentText() + u"%"_s);
}

bool PrnPrv::eventFilter(QObject* oggetto, QEvent* evento)
{
    // A resized page area keeps its scroll ranges right; the page itself needs no drawing.
    if (oggetto == area_ && evento->type() == QEvent::Resize && prv_->scala().isValid()) {
        sistemaBarre();
        // The new ranges may have clamped the values, so the surface is placed again.
        SistemaVBAR();
    }
    return QWidget::eventFilter(oggetto, evento);
}

// --- Commands and keys --------------------------------------------------------------------------------------

void PrnPrv::spostaVoce(QComboBox* lista, int indice)
{
    // A command at the end of its list does nothing, not even a redraw.
    if (indice < 0 || indice >= lista->count() || indice == lista->currentIndex())
        return;
    lista->setCurrentIndex(indice);
    MostraPagina();
}

void PrnPrv::Cmd_Click(int indice)
{
    switch (indice) {
    case 0: MostraPagina(); break;
    // Zooming in means the next, larger entry of the ordered list.
    case 1: spostaVoce(zVal_, zVal_->currentIndex() + 1); break;
    case 2: spostaVoce(zVal_, zVal_->currentIndex() - 1); break;
    // PrnPrn::Mostra raises an existing dialog instead of opening a second one.
    case 3: PrnPrn::Mostra(this); break;
    case 4: {
        // The printer changes for the next prints; the preview stays as it is.
        clsPrintDialog dialogo;
        dialogo.Flags = 64;
        dialogo.ShowPrinter();
        break;
    }
    case 5: spostaVoce(ePag_, 0); break;
    case 6: spostaVoce(ePag_, ePag_->currentIndex() - 1); break;
    case 7: spostaVoce(ePag_, ePag_->currentIndex() + 1); break;
    case 8: spostaVoce(ePag_, ePag_->count() - 1); break;
    case 9: Scarica(); break;
    case 10: AdattaPagina(); break;
    default: break;
    }
}

void PrnPrv::AdattaPagina()
{
    const int voce = ePag_->currentIndex();
    if (voce < 0 || voce >= documento_.numeroPagine())
        return;
    const QSizeF pagina = DimensionePagina(documento_.pagine().at(voce).orientamento);
    // The whole page in the area beside the scroll bars.
    const double larghezza = area_->width();
    const double altezza = area_->height();
    // Example: if the width fits at 0.8 and the height at 0.6 of the page, the zoom is floor(60) =
    // 60.
    const double zoom = std::floor(
        100.0 * std::min(larghezza * TwipPerPixel / pagina.width(), altezza * TwipPerPixel / pagina.height()));
    ImpostaZoom(std::clamp(static_cast<int>(zoom), ZoomMinimo, ZoomMassimo));
}

void PrnPrv::ImpostaZoom(int zoom)
{
    // The list keeps numbers in order; a zoom of its own stands among them until another replaces it.
    const QString testo = QString::number(zoom);
    int indice = zVal_->findText(testo);
    if (indice < 0) {
        // Any earlier zoom of its own, marked by item data true, is removed first.
        for (int i = zVal_->count() - 1; i >= 0; --i)
            if (zVal_->itemData(i).toBool())
                zVal_->removeItem(i);
        indice = 0;
        // The new entry goes before the first larger one: 60 lands between 50 and 75.
        while (indice < zVal_->count() && zVal_->itemText(indice).toInt() < zoom)
            ++indice;
        zVal_->insertItem(indice, testo, true);
    }
    zVal_->setCurrentIndex(indice);
    MostraPagina();
}

void PrnPrv::keyPressEvent(QKeyEvent* evento)
{
    const bool tastierino = evento->modifiers().testFlag(Qt::KeypadModifier);
    // The Print key sequence opens the print dialog.
    if (evento->matches(QKeySequence::Print)) {
        Cmd_Click(3);
        evento->accept();
        return;
    }
    switch (evento->key()) {
    case Qt::Key_Escape: Scarica(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: MostraPagina(); break;
    case Qt::Key_PageUp: spostaVoce(ePag_, ePag_->currentIndex() - 1); break;
    case Qt::Key_PageDown: spostaVoce(ePag_, ePag_->currentIndex() + 1); break;
    case Qt::Key_End: vBar_->setValue(vBar_->maximum()); break;
    case Qt::Key_Home: vBar_->setValue(vBar_->minimum()); break;
    // The arrow keys scroll by one page step and stop at the ends of the range.
    case Qt::Key_Left: hBar_->setValue(std::max(hBar_->minimum(), hBar_->value() - hBar_->pageStep())); break;
    case Qt::Key_Up: vBar_->setValue(std::max(vBar_->minimum(), vBar_->value() - vBar_->pageStep())); break;
    case Qt::Key_Right: hBar_->setValue(std::min(hBar_->maximum(), hBar_->value() + hBar_->pageStep())); break;
    case Qt::Key_Down: vBar_->setValue(std::min(vBar_->maximum(), vBar_->value() + vBar_->pageStep())); break;
    case Qt::Key_Plus:
        // Only the keypad + and − change the zoom; the main-row keys do nothing here.
        if (tastierino)
            spostaVoce(zVal_, zVal_->currentIndex() + 1);
        break;
    case Qt::Key_Minus:
        if (tastierino)
            spostaVoce(zVal_, zVal_->currentIndex() - 1);
        break;
    default: break;
    }
    // Not consumed: whatever holds the window's keys may see them too.
    evento->ignore();
}
