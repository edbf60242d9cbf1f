/*
 * Builds the family's widgets and keeps them in step with the selection engine. Each user action
 * (a list selection, a "Tutti" button, an order or archive option) goes to the engine first, and
 * then sincronizza redraws every widget from the engine's state. Lists are redrawn through
 * MostraRighe with their signals blocked, so a redraw never comes back as a user change. The
 * setters of the shared properties pass their values to the engine or paint the widgets gathered
 * in sfondo_ and testo_, then name the property to the container.
 */
#include "controls/ControlloSelezione.h"

#include <QGroupBox>
#include <QItemSelection>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace Selezione;

void MostraRighe(const RigheLista& righe, QListWidget* lista, quint64& revisioneMostrata)
{
    // Without the block, the selection set below would raise itemSelectionChanged and send the
    // engine's own selection back to it as the user's.
    const QSignalBlocker blocco(lista);
    // revisioni_ starts at all ones, so the first call always fills the list.
    if (revisioneMostrata != righe.revisione) {
        lista->clear();
        lista->addItems(righe.righe);
        revisioneMostrata = righe.revisione;
    }
    // One selection change for the whole list: rows one by one would be slow on long lists.
    QItemSelection selezione;
    QAbstractItemModel* modello = lista->model();
    // Adjacent selected rows are merged into ranges: rows 2, 3, 4 and 7 give the two ranges 2–4
    // and 7–7.
    for (int i = 0; i < righe.conteggio();) {
        if (!righe.selezionate.at(i)) {
            ++i;
            continue;
        }
        int fine = i;
        while (fine + 1 < righe.conteggio() && righe.selezionate.at(fine + 1))
            ++fine;
        selezione.select(modello->index(i, 0), modello->index(fine, 0));
        i = fine + 1;
    }
    QItemSelectionModel* sm = lista->selectionModel();
    // A negative current row means no current item, shown as an invalid index.
    const QModelIndex corrente = righe.corrente >= 0 ? modello->index(righe.corrente, 0) : QModelIndex();
    // NoUpdate moves the current row without touching the selection, which is set on its own just
    // after; each step runs only when it differs from what the view already has.
    if (sm->currentIndex() != corrente)
        sm->setCurrentIndex(corrente, QItemSelectionModel::NoUpdate);
    if (sm->selection() != selezione)
        sm->select(selezione, QItemSelectionModel::ClearAndSelect);
}

ControlloSelezione::ControlloSelezione(QWidget* parent, OpzioniSelezione opzioni)
    : ControlloQuorid(parent), motore_(opzioni)
{
    // Every child widget built later copies this font and then changes only its italic flag.
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(8.25);
    setFont(carattere);
}

QLabel* ControlloSelezione::creaEtichetta(const QString& nome, const QString& testo)
{
    auto* l = new QLabel(testo, this);
    l->setObjectName(nome);
    QFont f = font();
    f.setItalic(true);
    l->setFont(f);
    // Listed in both sfondo_ and testo_, so BackCol and ForeCol both paint the label.
    sfondo_ << l;
    testo_ << l;
    return l;
}

QPushButton* ControlloSelezione::creaPulsante(const QString& nome, const QString& testo, const QString& suggerimento)
{
    auto* b = new QPushButton(testo, this);
    b->setObjectName(nome);
    b->setToolTip(suggerimento);
    return b;
}

QListWidget* ControlloSelezione::creaLista(Lista lista)
{
    auto* l = new QListWidget(this);
    // The name takes the enum's value: List1(0) for the employers, List1(1) for the workers.
    l->setObjectName(u"List1(%1)"_s.arg(static_cast<int>(lista)));
    // Only the employer list can be held to one row, and only when the engine's options do not
    // allow several employers.
    l->setSelectionMode(lista == Eroganti && !motore_.opzioni().erogantiMultipli
                            ? QAbstractItemView::SingleSelection
                            : QAbstractItemView::ExtendedSelection);
    // The engine keeps the rows in the family's order; the view shows them as they are.
    l->setSortingEnabled(false);
    liste_[lista] = l;
    connect(l, &QListWidget::itemSelectionChanged, this, [this, lista, l] {
        // The selected rows go to the engine in the order the selection model reports them, with
        // the current row; the redraw afterwards shows whatever the engine kept.
        QList<int> selezionate;
        for (const QModelIndex& i : l->selectionModel()->selectedIndexes())
            selezionate << i.row();
        motore_.selezioneUtente(lista, selezionate, l->currentRow());
        sincronizza();
    });
    return l;
}

QGroupBox* ControlloSelezione::creaFrame(const QString& nome, const QString& titolo, const QString& suggerimento,
                                         const QString& nomeOpzioni, QRadioButton* opzioni[2],
                                         const QStringList& didascalie)
{
    auto* frame = new QGroupBox(titolo, this);
    frame->setObjectName(nome);
    frame->setToolTip(suggerimento);
    QFont corsivo = font();
    corsivo.setItalic(true);
    frame->setFont(corsivo);
    auto* colonna = new QVBoxLayout(frame);
    // A non-empty didascalie must hold at least two captions, since entries 0 and 1 are read.
    const QStringList testi = didascalie.isEmpty() ? QStringList{u"Alfabetico"_s, u"Per codice"_s} : didascalie;
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(testi.at(i), frame);
        o->setObjectName(u"%1(%2)"_s.arg(nomeOpzioni).arg(i));
        QFont diritto = font();
        diritto.setItalic(false);
        o->setFont(diritto);
        // The buttons get their own explicit black text, so the colour that ForeCol later sets on
        // the frame does not reach them; they are listed in sfondo_ only.
        QPalette p = o->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        o->setPalette(p);
        colonna->addWidget(o);
        opzioni[i] = o;
        sfondo_ << o;
    }
    sfondo_ << frame;
    testo_ << frame;
    return frame;
}

void ControlloSelezione::creaParteDipendenti(const QString& etichetta)
{
    etichettaP_ = creaEtichetta(etichetta, u"Selezione Percipienti"_s);
    tuttiP_ = creaPulsante(u"cmdTutte(1)"_s, u"Tutti i percipienti"_s,
                           u"Premere per selezionare tutti i dipendenti di un'unica società"_s);
    creaLista(Percipienti);
    frameP_ = creaFrame(u"Frame2"_s, u"Ordin. Percipienti"_s, u"Ordina lista Percipienti"_s, u"OrdinP"_s, ordinP_);
    // Each control here changes the engine and then redraws, so any widget the engine's change
    // affects is shown updated.
    connect(tuttiP_, &QPushButton::clicked, this, [this] {
        motore_.TuttiPercipienti();
        sincronizza();
    });
    for (int i = 0; i < 2; ++i)
        connect(ordinP_[i], &QRadioButton::clicked, this, [this, i] {
            motore_.sceltaOrdinePercipienti(i);
            sincronizza();
        });
}

void ControlloSelezione::creaParteEroganti(const QString& etichetta, const QString& testo, bool conTutti)
{
    etichettaE_ = creaEtichetta(etichetta, testo);
    // Without conTutti, tuttiE_ stays null and no button is made.
    if (conTutti) {
        tuttiE_ = creaPulsante(u"cmdTutte(0)"_s, u"Tutti gli eroganti"_s, u"Premere per selezionare tutte le società"_s);
        connect(tuttiE_, &QPushButton::clicked, this, [this] {
            motore_.TuttiEroganti();
            sincronizza();
        });
    }
    creaLista(Eroganti);
    frameE_ = creaFrame(u"Frame1"_s, u"Ordinam. Eroganti"_s, u"Ordina lista Eroganti"_s, u"OrdinE"_s, ordinE_);
    frameA_ = creaFrame(u"Frame3"_s, u"Tipo archivi"_s, u"Utilizza il tipo di archivio selezionato"_s, u"Archi"_s,
                        archi_, {u"Permanente"_s, u"Elaborato"_s});
    for (int i = 0; i < 2; ++i) {
        connect(ordinE_[i], &QRadioButton::clicked, this, [this, i] {
            motore_.sceltaOrdineEroganti(i);
            sincronizza();
        });
        connect(archi_[i], &QRadioButton::clicked, this, [this, i] {
            motore_.sceltaArchivio(i);
            sincronizza();
        });
    }
}

void ControlloSelezione::sincronizza()
{
    // A list that was never built is skipped; ordinP_ below is read unconditionally, so the worker
    // part must have been built before the first call.
    for (int i = 0; i < 2; ++i)
        if (liste_[i])
            MostraRighe(motore_.righe(static_cast<Lista>(i)), liste_[i], revisioni_[i]);
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker blocco(ordinP_[i]);
        ordinP_[i]->setChecked(motore_.ordinePercipienti() == i);
    }
    // A member without the employer half stops here, so its worker part keeps its own enabling and
    // visibility.
    if (!liste_[Eroganti])
        return;
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker bloccoE(ordinE_[i]);
        ordinE_[i]->setChecked(motore_.ordineEroganti() == i);
        const QSignalBlocker bloccoA(archi_[i]);
        archi_[i]->setChecked(motore_.archivio() == i);
    }
    frameA_->setVisible(motore_.frameArchiviVisibile());
    const bool abilitata = motore_.parteDipendentiAbilitata();
    const bool visibile = motore_.parteDipendentiVisibile();
    // The worker list, its button and its frame share the engine's enabled and visible states; the
    // caption follows only the visibility.
    for (QWidget* w : {static_cast<QWidget*>(liste_[Percipienti]), static_cast<QWidget*>(tuttiP_),
                       static_cast<QWidget*>(frameP_)}) {
        w->setEnabled(abilitata);
        w->setVisible(visibile);
    }
    etichettaP_->setVisible(visibile);
}

bool ControlloSelezione::SelPerc(const QString& s)
{
    // The redraw runs whether or not the row was found; the engine's answer is returned
    // afterwards.
    const bool trovato = motore_.SelPerc(s);
    sincronizza();
    return trovato;
}

void ControlloSelezione::setTipoArch(int valore)
{
    motore_.setTipoArch(valore);
    notificaProprieta(u"TipoArch"_s);
}

Esito ControlloSelezione::setOrdiPerc(int valore)
{
    const Esito esito = motore_.setOrdiPerc(valore);
    // A refused value leaves the widgets unchanged and sends no notification.
    if (!esito)
        return esito;
    sincronizza();
    notificaProprieta(u"OrdiPerc"_s);
    return esito;
}

void ControlloSelezione::setElencoErog(const QString& testo)
{
    motore_.setElencoErog(testo);
    notificaProprieta(u"ElencoErog"_s);
}

void ControlloSelezione::setElencoPerc(const QString& testo)
{
    motore_.setElencoPerc(testo);
    notificaProprieta(u"ElencoPerc"_s);
}

void ControlloSelezione::setBackCol(Vb::Colore colore)
{
    backCol_ = colore;
    const QColor c = Vb::InQColor(colore);
    // The control itself and every widget in sfondo_ get the Window colour with auto-fill, since
    // plain widgets do not fill their background otherwise.
    for (QWidget* w : QList<QWidget*>{this} + sfondo_) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    notificaProprieta(u"BackCol"_s);
}

void ControlloSelezione::coloraDidascalie()
{
    // Paints the caption colour on the WindowText role of every widget in testo_, using the stored
    // foreCol_.
    const QColor c = Vb::InQColor(foreCol_);
    for (QWidget* w : testo_) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, c);
        w->setPalette(p);
    }
}

void ControlloSelezione::setForeCol(Vb::Colore colore)
{
    // Stored first, because coloraDidascalie reads foreCol_ rather than its argument.
    foreCol_ = colore;
    coloraDidascalie();
    notificaProprieta(u"ForeCol"_s);
}
