/*
 * A modal colour legend. The constructor builds five framed samples with their labels and colours
 * only the fifth. Init stores the mode, carica paints the four day colours and, in modes 1 and 2,
 * shows the fifth row only in mode 2, then exec blocks until Chiudi or the close button. The
 * samples are found again by object name, so the names "Campione(i)" and "Etichetta(i)" must stay
 * as they are set here.
 */
#include "attendance/KovFrmLegenda.h"

#include "attendance/ColoriGiorno.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The number of sample rows; the label array and the constructor's loop are sized by it.
constexpr int Campioni = 5;

} // namespace

KovFrmLegenda::KovFrmLegenda(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"KovFrmLegenda"_s);
    setWindowTitle(u"Legenda colori"_s);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto* principale = new QVBoxLayout(this);
    auto* campioni = new QGridLayout;
    const QString etichette[Campioni] = {u"Giorno Feriale"_s, u"Giorno Festivo"_s, u"Domenica"_s,
                                         u"Domenica Festiva"_s, u"Campi editabili"_s};
    QFont carattere(u"Arial"_s);
    carattere.setPointSize(9);
    carattere.setBold(true);
    for (int i = 0; i < Campioni; ++i) {
        auto* campione = new QFrame(this);
        campione->setObjectName(u"Campione(%1)"_s.arg(i));
        campione->setFrameShape(QFrame::Box);
        campione->setFixedSize(21, 17);   // 315 by 255 twips
        campione->setAutoFillBackground(true);
        auto* etichetta = new QLabel(etichette[i], this);
        etichetta->setObjectName(u"Etichetta(%1)"_s.arg(i));
        etichetta->setFont(carattere);
        campioni->addWidget(campione, i, 0);
        campioni->addWidget(etichetta, i, 1);
    }
    // The fifth keeps the colour it was designed with.
    QPalette p = findChild<QFrame*>(u"Campione(4)"_s)->palette();
    p.setColor(QPalette::Window, Vb::InQColor(ColoriGiorno::Editabile));
    findChild<QFrame*>(u"Campione(4)"_s)->setPalette(p);
    // The BackColor property holds the raw colour value alongside the palette, as carica also sets
    // for the other four.
    findChild<QFrame*>(u"Campione(4)"_s)->setProperty("BackColor", QVariant::fromValue<uint>(ColoriGiorno::Editabile));
    principale->addLayout(campioni);

    auto* barra = new QHBoxLayout;
    auto* chiudi = new QPushButton(u"C&hiudi"_s, this);
    chiudi->setObjectName(u"cmdChiudi"_s);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    barra->addStretch();
    barra->addWidget(chiudi);
    principale->addLayout(barra);
    // The dialog is fixed at its layout's size, never smaller than 299 by 160 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(299, 160)));
}

void KovFrmLegenda::carica()
{
    const Vb::Colore colori[4] = {ColoriGiorno::Feriale, ColoriGiorno::Festivo, ColoriGiorno::Domenica,
                                  ColoriGiorno::DomenicaFestiva};
    // Only the four day samples are painted here; the fifth keeps what the constructor gave it.
    for (int i = 0; i < 4; ++i) {
        auto* campione = findChild<QFrame*>(u"Campione(%1)"_s.arg(i));
        QPalette p = campione->palette();
        p.setColor(QPalette::Window, Vb::InQColor(colori[i]));
        campione->setPalette(p);
        campione->setProperty("BackColor", QVariant::fromValue<uint>(colori[i]));
    }
    // Any other mode leaves the fifth row's visibility as it was, which is visible in a freshly
    // built dialog.
    if (modo_ == 1 || modo_ == 2) {
        findChild<QFrame*>(u"Campione(4)"_s)->setVisible(modo_ == 2);
        findChild<QLabel*>(u"Etichetta(4)"_s)->setVisible(modo_ == 2);
    }
}

void KovFrmLegenda::Init(short modo)
{
    modo_ = modo;
    carica();
    // Blocks until Chiudi accepts or the dialog is closed.
    exec();
}
