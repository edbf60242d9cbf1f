/*
 * A modal dialog that offers the free codes for a record about to be created. Init builds it on
 * the main window, and prepara, under the hourglass, sets the title by mode, reads the codes in
 * use and fills the code list with the free ones through riempi; only when that succeeds does exec
 * show it. OK, Annulla and Esc write the static NuovoCodice, and "Serie succ." refills the list
 * from the last code shown. selezioneAttiva_ keeps the list signals from reacting while the code
 * fills a list or moves a selection itself.
 */
#include "masterdata/frmCerca.h"

#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmCerca::frmCerca(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"frmCerca"_s);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(9.75);
    setFont(carattere);

    auto* griglia = new QGridLayout;
    const QString etichette[2] = {u"&Codice"_s, u"&Descrizione"_s};
    for (int i = 0; i < 2; ++i) {
        E1_[i] = new QLabel(etichette[i], this);
        E1_[i]->setObjectName(u"E1(%1)"_s.arg(i));
        Cerca_[i] = new QComboBox(this);
        Cerca_[i]->setObjectName(u"Cerca(%1)"_s.arg(i));
        E1_[i]->setBuddy(Cerca_[i]);
        griglia->addWidget(E1_[i], i, 0);
        griglia->addWidget(Cerca_[i], i, 1, Qt::AlignLeft);
        // currentIndexChanged also fires while riempi clears and fills the list; Cerca_Click
        // ignores those because selezioneAttiva_ is off then.
        connect(Cerca_[i], &QComboBox::currentIndexChanged, this, [this, i] { Cerca_Click(i); });
    }
    // The code list only shows its own entries; the description list takes typing.
    Cerca_[0]->setEditable(false);
    Cerca_[0]->setMinimumWidth(81);   // 1215 twips
    Cerca_[1]->setEditable(true);
    Cerca_[1]->setMinimumWidth(241);   // 3615 twips
    connect(Cerca_[1], &QComboBox::editTextChanged, this, [this] { Cerca_Change(1); });
    E1_[1]->hide();
    Cerca_[1]->hide();

    cmdGenera_ = new QPushButton(u"Serie succ."_s, this);
    cmdGenera_->setObjectName(u"cmdGenera"_s);
    cmdOK_ = new QPushButton(u"OK"_s, this);
    cmdOK_->setObjectName(u"cmdOK"_s);
    cmdCancel_ = new QPushButton(u"Annulla"_s, this);
    cmdCancel_->setObjectName(u"cmdCancel"_s);
    // Enter presses "Serie succ." only where it shows (mode 2), never the button that has the focus.
    for (QPushButton* b : {cmdGenera_, cmdOK_, cmdCancel_})
        b->setAutoDefault(false);
    cmdGenera_->setDefault(true);
    cmdGenera_->hide();
    connect(cmdGenera_, &QPushButton::clicked, this, &frmCerca::cmdGenera_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmCerca::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmCerca::cmdCancel_Click);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(cmdGenera_);
    pulsanti->addStretch();
    pulsanti->addWidget(cmdOK_);
    pulsanti->addWidget(cmdCancel_);
    auto* principale = new QVBoxLayout(this);
    principale->addLayout(griglia);
    principale->addLayout(pulsanti);
    // The size is fixed at the designed size, or larger where the layout needs more room.
    setFixedSize(sizeHint().expandedTo(QSize(374, 116)));   // 5610 by 1740 twips
}

void frmCerca::Init(qint32 modo, qint64 codDipendente, const QString& anno)
{
    // Reset first, so a failure in prepara or a dialog closed without a pick leaves 0.
    NuovoCodice = 0;
    frmCerca dialogo(Servizi::finestraPrincipale().widget());
    bool pronto = false;
    {
        // The hourglass lives only in this block, so it is gone before exec shows the dialog.
        Clessidra clessidra;
        // False only when the codes in use cannot be read; the error box has already shown then.
        pronto = dialogo.prepara(modo, codDipendente, anno);
    }
    if (pronto)
        dialogo.exec();
}

bool frmCerca::prepara(qint32 modo, qint64 codDipendente, const QString& anno)
{
    modo_ = modo;
    // An empty title marks a mode TitoloCerca does not know.
    const QString titolo = TitoloCerca(modo);
    if (titolo.isEmpty())
        return true;   // an unknown mode opens the designed dialog with an empty list
    setWindowTitle(titolo);
    const auto inUso = CodiciInUso(modo, codDipendente, anno);
    if (!inUso) {
        const Esito esito = inUso.esito();
        // The error is shown here, not by the caller; returning false makes Init skip exec.
        MostraErrore(0, esito.errore());
        return false;
    }
    if (modo == CercaPeriodo)
        E1_[0]->setText(u"Periodo"_s);
    riempi(CodiciLiberi(modo, *inUso));
    cmdGenera_->setVisible(modo == CercaPercipiente);
    return true;
}

void frmCerca::riempi(const QStringList& codici)
{
    // Off while clearing and adding, since both emit currentIndexChanged.
    selezioneAttiva_ = false;
    Cerca_[0]->clear();
    Cerca_[0]->addItems(codici);
    // As a drop-down list does, nothing is picked until the user picks.
    Cerca_[0]->setCurrentIndex(-1);
    selezioneAttiva_ = true;
}

void frmCerca::cmdOK_Click()
{
    // The value comes from the text shown, not from an item's data.
    NuovoCodice = static_cast<qint32>(Vb::Val(Cerca_[0]->currentText()));
    accept();
}

void frmCerca::cmdCancel_Click()
{
    // Also reached through reject(), so Esc and the window's close button leave 0 too.
    NuovoCodice = 0;
    QDialog::reject();
}

void frmCerca::reject() { cmdCancel_Click(); }

void frmCerca::cmdGenera_Click()
{
    // The codes in use are read again at each press, not reused from prepara.
    const auto inUso = CodiciInUso(CercaPercipiente);
    if (!inUso) {
        const Esito esito = inUso.esito();
        MostraErrore(0, esito.errore());
        return;
    }
    const int ultimo = Cerca_[0]->count() - 1;
    // The last listed code is the start: a list ending at "120" passes 120, an empty list passes
    // 1.
    const qint64 inizio = ultimo < 0 ? 1 : static_cast<qint64>(Vb::Val(Cerca_[0]->itemText(ultimo)));
    riempi(SerieCodiciPercipiente(*inUso, inizio));
}

void frmCerca::Cerca_Change(int indice)
{
    if (selezioneAttiva_)
        SelezionaTesto(indice);
}

void frmCerca::Cerca_Click(int indice)
{
    if (selezioneAttiva_)
        SelezionaTesto(indice);
}

void frmCerca::SelezionaTesto(int indice)
{
    QComboBox* lista = Cerca_[indice];
    // Off while this method sets an index itself, so that change does not come back in through
    // Cerca_Click.
    selezioneAttiva_ = false;
    // Only when no item is picked: the typed text picks the first item equal to it regardless of
    // case, so "rossi" picks "ROSSI".
    if (lista->currentIndex() < 0) {
        const QString testo = lista->currentText().toUpper();
        for (int i = 0; i < lista->count(); ++i)
            if (lista->itemText(i).toUpper() == testo) {
                lista->setCurrentIndex(i);
                break;
            }
    }
    // Duplicating an employer pairs each code with its description.
    if (modo_ == CercaDuplicaErogante && indice == 0 && Cerca_[0]->currentIndex() < Cerca_[1]->count())
        Cerca_[1]->setCurrentIndex(Cerca_[0]->currentIndex());
    selezioneAttiva_ = true;
}
