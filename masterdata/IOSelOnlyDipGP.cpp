/*
 * Implements the worker selection control: a label and an all-workers button above a
 * multi-selection list, with a frame of two ordering options below it. Init or AggiornaLista
 * stores the folder and options and calls CaricaElenco. CaricaElenco opens the employer's ARC04
 * and ARC05, refreshes the period start and fills the list through ElencoPercipienti. Once Init
 * has run, each selection change rebuilds ElencoPerc from the five-digit codes of the selected
 * rows, or "00000" alone when the all-workers row is picked. Changing the order or the ceased
 * option reloads the list and clears the pick.
 */
#include "masterdata/IOSelOnlyDipGP.h"

#include "controls/IOSelPeriodo.h"
#include "controls/Quorid.h"
#include "controls/QuoridMod.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const Quorid::Registrazione<IOSelOnlyDipGP> registrazione(u"Varnel.IOSelOnlyDipGP"_s);

QFont Carattere(bool corsivo = false)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(8.25);
    f.setItalic(corsivo);
    return f;
}

} // namespace

IOSelOnlyDipGP::IOSelOnlyDipGP(QWidget* parent) : ControlloQuorid(parent)
{
    setObjectName(u"IOSelOnlyDipGP"_s);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);

    auto* testa = new QHBoxLayout;
    etichetta_ = new QLabel(u"Selezione Percipienti"_s, this);
    etichetta_->setObjectName(u"Label1"_s);
    etichetta_->setFont(Carattere(true));
    etichetta_->setAutoFillBackground(true);
    cmdTutte = new QPushButton(u"Tutti i percipienti"_s, this);
    cmdTutte->setObjectName(u"cmdTutte"_s);
    cmdTutte->setFont(Carattere());
    cmdTutte->setToolTip(u"Premere per selezionare tutti i dipendenti di un'unica società"_s);
    testa->addWidget(etichetta_);
    testa->addStretch();
    testa->addWidget(cmdTutte);
    layout->addLayout(testa);

    List1 = new QListWidget(this);
    List1->setObjectName(u"List1"_s);
    List1->setFont(Carattere());
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(List1, 1);

    cornice_ = new QGroupBox(u"Ordin. Percipienti"_s, this);
    cornice_->setObjectName(u"FrameOrdinamento"_s);
    cornice_->setFont(Carattere(true));
    cornice_->setToolTip(u"Ordina lista Percipienti"_s);
    cornice_->setAutoFillBackground(true);
    auto* opzioni = new QVBoxLayout(cornice_);
    const QString titoli[2] = {u"Alfabetico"_s, u"Per codice"_s};
    for (int i = 0; i < 2; ++i) {
        OrdinP[i] = new QRadioButton(titoli[i], cornice_);
        OrdinP[i]->setObjectName(u"OrdinP(%1)"_s.arg(i));
        OrdinP[i]->setFont(Carattere());
        OrdinP[i]->setAutoFillBackground(true);
        QPalette p = OrdinP[i]->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        OrdinP[i]->setPalette(p);
        opzioni->addWidget(OrdinP[i]);
        // Option i stands for the order of value i: 0 Alfabetico, 1 Per codice.
        connect(OrdinP[i], &QRadioButton::clicked, this,
                [this, i] { sceltaOrdine(static_cast<OrdinePercipienti>(i)); });
    }
    // Matches the initial ordine_, Per codice.
    OrdinP[1]->setChecked(true);
    auto* piede = new QHBoxLayout;
    piede->addWidget(cornice_);
    piede->addStretch();
    layout->addLayout(piede);

    // Selection changes the code makes itself are kept out: clic_ is false before Init and during
    // tutti, and inClic_ is true while clicLista deselects the other rows.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] {
        if (clic_ && !inClic_)
            clicLista();
    });
    connect(cmdTutte, &QPushButton::clicked, this, &IOSelOnlyDipGP::tutti);

    // Applies the default colours to the child widgets and notifies both properties.
    setBackCol(backCol_);
    setForeCol(foreCol_);
}

// --- Loading ------------------------------------------------------------------------------------------------------

void IOSelOnlyDipGP::AggiornaLista(const QString& PathErog, const QString& PathPerc,
                                   const std::optional<QVariant>& Tutti)
{
    pathErog_ = PathErog;
    pathPerc_ = PathPerc;
    // Only whether Tutti is given counts, not its value.
    rigaTutti_ = Tutti.has_value();
    CaricaElenco();
}

void IOSelOnlyDipGP::Init(const QString& Erogante, const QString& PathPerc, const QString& Extens, bool Vuoto,
                          const QString& /*ElencoErog*/, const QString& /*ElencoPerc*/,
                          const std::optional<QVariant>& Tutti, bool Cessati)
{
    // TipoArch goes back to 0 on every Init.
    tipoArch_ = 0;
    vuoto_ = Vuoto;
    pathPerc_ = PathPerc;
    extens_ = Extens;
    includiCessati_ = Cessati;
    erogante_ = Erogante;
    rigaTutti_ = Tutti.has_value();
    CaricaElenco();
    // Set only after the first load, so filling the list does not count as a click.
    clic_ = true;
}

void IOSelOnlyDipGP::CaricaPeriodo()
{
    // An unreadable period keeps the start from the previous load. Before any readable period
    // there is no start, so nobody is treated as ceased.
    const QString periodo = Servizi::finestraPrincipale().periodo().value_or(QString());
    if (const std::optional<QDate> inizio = InizioPeriodoElenco(periodo)) {
        inizioPeriodo_ = inizio;
        return;
    }
    // The start of the last readable month stays.
    Servizi::messaggi().semplice(u"Error 13 (Tipo non corrispondente) in procedure CaricaPeriodo of Controllo "
                                 "utente IOSelOnlyDipGP"_s);
}

void IOSelOnlyDipGP::CaricaElenco()
{
    const Clessidra clessidra;
    const QDir cartella(pathPerc_);
    Connessione cn04 = GetADOcn(cartella.filePath(erogante_ + u"ARC04"_s + extens_), PasswordDatabase());
    // ARC05 is opened only when ARC04 opened; both lie in PathPerc and are named by the employer
    // prefix and the extension.
    Connessione cn05 = cn04.aperta() ? GetADOcn(cartella.filePath(erogante_ + u"ARC05"_s + extens_), PasswordDatabase())
                                     : Connessione();

    // With the list's signals blocked, clearing and refilling it fires no selection change, so
    // clicLista does not run; the published pick is cleared explicitly instead.
    const QSignalBlocker blocco(List1);
    List1->clear();
    elencoPerc_.clear();
    // The period is refreshed even when an archive fails to open.
    CaricaPeriodo();
    // Without both archives there is nothing to list (their opener has shown its box).
    if (!cn04.aperta() || !cn05.aperta())
        return;
    FiltroPercipienti filtro;
    filtro.inizioPeriodo = inizioPeriodo_;
    filtro.includiCessati = includiCessati_;
    filtro.vuoto = vuoto_;
    const auto percipienti = LeggiPercipientiElenco(cn04, cn05, filtro);
    if (!percipienti) {
        MostraErrore(0, percipienti.esito().errore());
        return;
    }
    // Rows follow the current order, with the all-workers row first when it is set.
    List1->addItems(RigheElencoPercipienti(*percipienti, ordine_, rigaTutti_));
}

// --- The pick ----------------------------------------------------------------------------------------------------

void IOSelOnlyDipGP::clicLista()
{
    elencoPerc_.clear();
    // When the current row is the all-workers row and it became selected, every other row is
    // deselected and the pick is "00000". If it was deselected, the pick stays empty even though
    // other rows may remain selected.
    if (rigaTutti_ && List1->currentRow() == 0) {
        if (List1->item(0)->isSelected()) {
            // Keeps the deselections from re-entering this method through itemSelectionChanged.
            inClic_ = true;
            for (int r = 1; r < List1->count(); ++r)
                List1->item(r)->setSelected(false);
            inClic_ = false;
            elencoPerc_ = u"00000"_s;
        }
        return;
    }
    // Codes are appended in list order without separators: rows "00042 - ROSSI" and "00107 -
    // BIANCHI" give "0004200107".
    for (int r = 0; r < List1->count(); ++r)
        if (List1->item(r)->isSelected())
            elencoPerc_ += CodiceRigaPercipiente(ordine_, List1->item(r)->text());
}

void IOSelOnlyDipGP::tutti()
{
    elencoPerc_.clear();
    // With the all-workers row, only that row is selected; otherwise every worker row is selected
    // and its code appended. clic_ is lowered meanwhile so these selection changes do not rebuild
    // the pick, and it is true afterwards.
    if (rigaTutti_) {
        clic_ = false;
        List1->item(0)->setSelected(true);
        for (int r = 1; r < List1->count(); ++r)
            List1->item(r)->setSelected(false);
        elencoPerc_ = u"00000"_s;
    } else {
        // An empty list leaves the pick empty.
        if (List1->count() == 0)
            return;
        clic_ = false;
        for (int r = 0; r < List1->count(); ++r) {
            elencoPerc_ += CodiceRigaPercipiente(ordine_, List1->item(r)->text());
            List1->item(r)->setSelected(true);
        }
    }
    clic_ = true;
}

void IOSelOnlyDipGP::sceltaOrdine(OrdinePercipienti ordine)
{
    ordine_ = ordine;
    // Checks the option too when the order comes from the OrdiPerc property rather than a click.
    // The reload rebuilds the rows in the new order and clears the pick.
    OrdinP[static_cast<int>(ordine)]->setChecked(true);
    CaricaElenco();
}

// --- Search ------------------------------------------------------------------------------------------------------

bool IOSelOnlyDipGP::SelPerc(const QString& s)
{
    const int ultima = List1->count() - 1;
    // With Per codice, a number such as "42" is formatted with the pattern "00000" and searched as
    // kind "N"; under Alfabetico, a text that is no number is searched as a pattern of kind "S".
    const bool numero = Vb::IsNumeroItaliano(s);
    if (ordine_ == OrdinePercipienti::PerCodice && numero)
        return CercaInLista(0, ultima, Vb::Format(Vb::NumeroItaliano(s), u"00000"_s), u"N"_s, *List1);
    if (ordine_ == OrdinePercipienti::Alfabetico && !numero)
        return CercaInLista(0, ultima, s, u"S"_s, *List1);
    Servizi::messaggi().avviso(u"Ordinamento percipienti non valido!\nModificare la modalità di ordinamento e "
                               "riprovare."_s,
                               u"Selezione Percipiente"_s);
    return false;
}

QString IOSelOnlyDipGP::EliChar(const QString& s, const QString& eli) const { return QuoridMod::EliChar(s, eli); }

bool IOSelOnlyDipGP::CercaInLista(qint32 i, qint32 F, const QString& s, const QString& t, QListWidget& List) const
{
    // Scanned in list order: a halving search misses the rows a wildcard pattern fits.
    return QuoridMod::CercaInLista(i, F, s, t, List);
}

// --- Properties ----------------------------------------------------------------------------------------------------

void IOSelOnlyDipGP::setTipoArch(short valore)
{
    tipoArch_ = valore;
    notificaProprieta(u"TipoArch"_s);
}

void IOSelOnlyDipGP::setOrdiPerc(short valore)
{
    // Values other than 0 and 1 are ignored, and no notification is sent.
    if (valore != 0 && valore != 1)
        return;
    sceltaOrdine(static_cast<OrdinePercipienti>(valore));
    notificaProprieta(u"OrdiPerc"_s);
}

void IOSelOnlyDipGP::setElencoErog(const QString& valore)
{
    elencoErog_ = valore;
    notificaProprieta(u"ElencoErog"_s);
}

void IOSelOnlyDipGP::setElencoPerc(const QString& valore)
{
    elencoPerc_ = valore;
    notificaProprieta(u"ElencoPerc"_s);
}

void IOSelOnlyDipGP::colora(QWidget* w, Vb::Colore colore, QPalette::ColorRole ruolo)
{
    QPalette p = w->palette();
    p.setColor(ruolo, Vb::InQColor(colore));
    w->setPalette(p);
}

void IOSelOnlyDipGP::setBackCol(uint colore)
{
    backCol_ = colore;
    // The list and the button keep their own background.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(cornice_), static_cast<QWidget*>(etichetta_),
                       static_cast<QWidget*>(OrdinP[0]), static_cast<QWidget*>(OrdinP[1])})
        colora(w, colore, QPalette::Window);
    notificaProprieta(u"BackCol"_s);
}

void IOSelOnlyDipGP::setForeCol(uint colore)
{
    foreCol_ = colore;
    colora(cornice_, colore, QPalette::WindowText);
    colora(etichetta_, colore, QPalette::WindowText);
    // The options keep their black text.
    for (QRadioButton* opzione : OrdinP)
        colora(opzione, 0, QPalette::WindowText);
    notificaProprieta(u"ForeCol"_s);
}

void IOSelOnlyDipGP::setIncludiCessati(bool valore)
{
    includiCessati_ = valore;
    // The reload also clears the current pick.
    CaricaElenco();
    notificaProprieta(u"Cesati"_s);
}
