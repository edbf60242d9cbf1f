/*
 * Builds and drives the one shared progress window. A function-local QPointer holds the instance:
 * istanza creates it on demand with the main window as its parent, and Scarica deletes it. Init
 * sets the caption, the ranges and the row labels for the operation type, then shows the window
 * and pumps events. IncBar then moves one bar per call and can relabel that bar.
 * AvanzamentoFinestra forwards the Avanzamento interface to istanza, so a call after chiudi builds
 * a new window. Escape, close requests and reject all do nothing, so only Scarica removes the
 * window.
 */
#include "data/KovFrmAvanzamento.h"

#include "platform/Servizi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A function-local static, built on first use. QPointer turns null by itself when the window is
// destroyed elsewhere, for instance with its parent, and that is what istanza and caricata test.
QPointer<KovFrmAvanzamento>& condivisa()
{
    static QPointer<KovFrmAvanzamento> finestra;
    return finestra;
}

// 4455 x 255 twips at 15 twips to the pixel.
constexpr int LarghezzaRiga = 297;
constexpr int AltezzaRiga = 17;

// A boxed label of the common row size; autoFillBackground is needed, or the palette's Window
// colour would not be painted behind the text.
QLabel* Etichetta(QWidget* padre, const QString& nome, const QString& testo, Vb::Colore sfondo, Vb::Colore colore)
{
    auto* l = new QLabel(testo, padre);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Vb::InQColor(sfondo));
    p.setColor(QPalette::WindowText, Vb::InQColor(colore));
    l->setPalette(p);
    QFont f(u"Arial"_s);
    f.setPointSizeF(8.25);
    l->setFont(f);
    l->setFixedSize(LarghezzaRiga, AltezzaRiga);
    return l;
}

// The text is hidden so only the chunk shows, and the size matches the labels so every row lines
// up.
QProgressBar* Barra(QWidget* padre, const QString& nome)
{
    auto* b = new QProgressBar(padre);
    b->setObjectName(nome);
    b->setTextVisible(false);
    b->setFixedSize(LarghezzaRiga, AltezzaRiga);
    return b;
}

} // namespace

// The integer is kept as a property next to the stylesheet so it can be read back as given; the
// stylesheet itself only has the QColor's #rrggbb name.
void ColoreBarraAvanzamento(QProgressBar* barra, Vb::Colore colore)
{
    barra->setProperty("ColoreBarra", QVariant::fromValue<uint>(colore));
    barra->setStyleSheet(u"QProgressBar::chunk { background-color: %1; }"_s.arg(Vb::InQColor(colore).name()));
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons.
KovFrmAvanzamento::KovFrmAvanzamento(QWidget* proprietario)
    : QDialog(proprietario, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"KovFrmAvanzamento"_s);
    // Hiding or closing never destroys the window; Scarica deletes it explicitly.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(u"Avanzamento"_s);
    // Modal without a modal loop: the caller's work goes on while the rest of the program is closed to input.
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // Bar "E" goes with OpStatus(0) above it, bar "P" with OpStatus(1); IncBar relies on these
    // pairs.
    opStatus0_ = Etichetta(this, u"OpStatus(0)"_s, u"Stato Eroganti"_s, 0xFF0000, 0xFFFFFF);
    pbErog_ = Barra(this, u"PBErog"_s);
    opStatus1_ = Etichetta(this, u"OpStatus(1)"_s, u"Stato Percipienti"_s, 0xFFFF80, 0x000000);
    pbPerc_ = Barra(this, u"PBPerc"_s);
    layout->addWidget(opStatus0_);
    layout->addWidget(pbErog_);
    layout->addWidget(opStatus1_);
    layout->addWidget(pbPerc_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ColoreBarraAvanzamento(pbErog_, 0x0000FF);
    ColoreBarraAvanzamento(pbPerc_, 0x00C000);
}

KovFrmAvanzamento* KovFrmAvanzamento::istanza()
{
    QPointer<KovFrmAvanzamento>& finestra = condivisa();
    if (!finestra)
        finestra = new KovFrmAvanzamento(Servizi::finestraPrincipale().widget());
    return finestra;
}

// The window is deleted at once rather than later, so it is gone when Scarica returns, and the
// next istanza starts again from the constructor's state, with the lower row visible.
void KovFrmAvanzamento::Scarica()
{
    QPointer<KovFrmAvanzamento>& finestra = condivisa();
    if (!finestra)
        return;
    finestra->hide();
    delete finestra.data();
    finestra = nullptr;
}

bool KovFrmAvanzamento::caricata() { return !condivisa().isNull(); }

// Types 2, 5, 6 and 8 use one row; an unknown type clears both texts but leaves the lower row as
// it is.
void KovFrmAvanzamento::TestiOperazione(short tipo, QString& superiore, QString& inferiore, bool& nascondiInferiore)
{
    nascondiInferiore = false;
    switch (tipo) {
    case 0: superiore = u"Eroganti"_s; inferiore = u"Percipienti"_s; break;
    case 1: superiore = u"Voci"_s; inferiore = u"Istruzioni"_s; break;
    case 2: superiore = u"Files"_s; inferiore.clear(); nascondiInferiore = true; break;
    case 3: superiore = u"Importazione"_s; inferiore = u"Ricalcolo"_s; break;
    case 4: superiore = u"Collocamento"_s; inferiore = u"ENPALS"_s; break;
    case 5: superiore = u"Percipienti"_s; inferiore.clear(); nascondiInferiore = true; break;
    case 6: superiore = u"Fogli"_s; inferiore.clear(); nascondiInferiore = true; break;
    case 7: superiore = u"Verifica INDICI"_s; inferiore = u"Aggiornamento VERSIONI"_s; break;
    case 8: superiore = u"Eroganti"_s; inferiore.clear(); nascondiInferiore = true; break;
    case 9: superiore = u"Eroganti"_s; inferiore = u"Numerazioni"_s; break;
    case 10: superiore = u"Eroganti"_s; inferiore = u"Istruzioni"_s; break;
    default: superiore.clear(); inferiore.clear(); break;
    }
}

void KovFrmAvanzamento::Init(int passi, const QString& caption, short tipo)
{
    setWindowTitle(u"Avanzamento: "_s + caption);
    tipoAvanzamento_ = tipo;
    // The maximum is passi + 1 because IncBar never lets a bar reach its maximum: with passi 10
    // the range is 0..11, ten steps of 1 reach 10 and an eleventh is refused. The inner bar, at
    // 0..100, stops at 99.
    pbErog_->setRange(0, passi + 1);
    pbErog_->setValue(0);
    pbPerc_->setRange(0, 100);
    pbPerc_->setValue(0);

    QString superiore, inferiore;
    bool nascondi = false;
    TestiOperazione(tipo, superiore, inferiore, nascondi);
    if (nascondi) {   // hidden until the window is unloaded
        opStatus1_->setVisible(false);
        pbPerc_->setVisible(false);
    }
    opStatus0_->setText(superiore);
    opStatus1_->setText(inferiore);

    show();
    // Lets the window paint before the caller's work holds the event loop.
    QCoreApplication::processEvents();
}

void KovFrmAvanzamento::IncBar(const QString& barra, int passo, const std::optional<QString>& testoE,
                               const std::optional<QString>& testoP)
{
    QProgressBar* pb = nullptr;
    QLabel* etichetta = nullptr;
    const std::optional<QString>* testo = nullptr;
    if (barra == u"E"_s) {
        pb = pbErog_;
        etichetta = opStatus0_;
        testo = &testoE;
    } else if (barra == u"P"_s) {
        pb = pbPerc_;
        etichetta = opStatus1_;
        testo = &testoP;
    } else {
        // Any bar name other than "E" or "P" changes nothing.
        return;
    }

    // A step is taken only while the bar stays below its maximum (and, for the outer bar, above 0).
    const qint64 nuovo = static_cast<qint64>(pb->value()) + passo;
    // The sum is in 64 bits so a large passo cannot overflow int before the test. With the outer
    // bar at 0 a step of -1 gives -1 and is refused.
    if (pb->maximum() > nuovo && (pb != pbErog_ || nuovo > 0))
        pb->setValue(static_cast<int>(nuovo));

    // Only the text given for this bar counts, and events are pumped only then. With type 0, bar
    // "E" and text "12", the label reads "Eroganti - 12".
    if (*testo) {
        QString superiore, inferiore;
        bool nascondi = false;
        TestiOperazione(tipoAvanzamento_, superiore, inferiore, nascondi);
        etichetta->setText((pb == pbErog_ ? superiore : inferiore) + u" - "_s + **testo);
        QCoreApplication::processEvents();
    }
}

void KovFrmAvanzamento::keyPressEvent(QKeyEvent* evento)
{
    // Escape is dropped here, before QDialog's own handling would reach reject.
    if (evento->key() == Qt::Key_Escape) {
        evento->accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void KovFrmAvanzamento::closeEvent(QCloseEvent* evento)
{
    // Only Scarica ends the window (no close button, no Alt+F4 while the work runs).
    evento->ignore();
}

void KovFrmAvanzamento::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Centred on the available area of its own screen at each show, after the base class has shown
    // it; with no screen the position is kept.
    if (const QScreen* schermo = screen())
        move(schermo->availableGeometry().center() - rect().center());
}

void AvanzamentoFinestra::init(qint32 conteggio, const QString& testo, short tipo)
{
    KovFrmAvanzamento::istanza()->Init(conteggio, testo, tipo);
}

void AvanzamentoFinestra::incBar(QChar barra, int quantita)
{
    // The character is the bar's name, so only 'E' and 'P' move a bar; no text is passed, so the
    // labels stay.
    KovFrmAvanzamento::istanza()->IncBar(QString(barra), quantita);
}

void AvanzamentoFinestra::impostaBarraP(int massimo, int valore)
{
    // This sets the inner bar directly, not through IncBar's rule, so the value may equal the
    // maximum. The minimum stays 0, and a window not yet loaded is created without being shown.
    QProgressBar* p = KovFrmAvanzamento::istanza()->PBPerc();
    p->setMaximum(massimo);
    p->setValue(valore);
}

void AvanzamentoFinestra::chiudi() { KovFrmAvanzamento::Scarica(); }
