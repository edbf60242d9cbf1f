/*
 * Lists several employers, several workers and one report table of that employer. The options drop
 * the all-workers row, the state filter and the workers' hourglass. Engine hooks keep the table
 * list in step: each employer listing empties it, and each worker listing, or the default employer
 * when workers are not chosen, reloads it from that code's worker archive. sincronizza draws the
 * base lists and then the table list.
 */
#include "controls/IOSelTabPer.h"

#include "controls/Quorid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Selezione;

namespace {

OpzioniSelezione opzioniTabPer()
{
    OpzioniSelezione o;
    o.rigaTutti = false;
    o.filtroStato = false;
    o.clessidraPercipienti = false;
    return o;
}

} // namespace

IOSelTabPer::IOSelTabPer(QWidget* parent) : ControlloSelezione(parent, opzioniTabPer())
{
    creaParteEroganti(u"Label1(1)"_s, u"Selezione Eroganti"_s, true);
    creaParteDipendenti(u"Label1(2)"_s);
    etichettaT_ = creaEtichetta(u"Label1(0)"_s, u"Selezione Tabulato"_s);
    listaT_ = new QListWidget(this);
    listaT_->setObjectName(u"List1(2)"_s);
    listaT_->setSelectionMode(QAbstractItemView::SingleSelection);
    // While motore_.clickAbilitato() is false, a selection change is dropped and tabulati_ keeps
    // its own selection.
    connect(listaT_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!motore_.clickAbilitato())
            return;
        // With single selection this holds at most one row. The current row is passed alongside
        // it.
        QList<int> scelte;
        for (const QModelIndex& i : listaT_->selectionModel()->selectedIndexes())
            scelte << i.row();
        tabulati_.selezioneUtente(scelte, listaT_->currentRow());
        sincronizza();
    });

    auto* griglia = new QGridLayout(this);
    griglia->addWidget(etichettaE_, 0, 0);
    griglia->addWidget(tuttiE_, 0, 1);
    griglia->addWidget(etichettaP_, 0, 2);
    griglia->addWidget(tuttiP_, 0, 3);
    // The table caption spans both columns above the table list. The frames in row 2 sit under the
    // first two lists only.
    griglia->addWidget(etichettaT_, 0, 4, 1, 2);
    griglia->addWidget(liste_[Eroganti], 1, 0, 1, 2);
    griglia->addWidget(liste_[Percipienti], 1, 2, 1, 2);
    griglia->addWidget(listaT_, 1, 4, 1, 2);
    griglia->addWidget(frameE_, 2, 0);
    griglia->addWidget(frameA_, 2, 1);
    griglia->addWidget(frameP_, 2, 2);
    griglia->setRowStretch(1, 1);

    // Every listing of workers lists the same employer's report tables; with workers not chosen, Init's
    // default employer does.
    motore_.primaEroganti = [this] { tabulati_.svuota(); };
    motore_.dopoPercipienti = [this](const QString& codice) { return caricaTabulati(codice); };
    motore_.predefinitoSenzaPercipienti = [this](const QString& codice) { return caricaTabulati(codice); };
    coloraDidascalie();
    sincronizza();
}

Esito IOSelTabPer::caricaTabulati(const QString& codice)
{
    // No pending event is delivered while the lists load: a click handled half-way would publish codes of a
    // half-built list.
    return tabulati_.carica(motore_.archivioPercipienti(codice));
}

Esito IOSelTabPer::Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault,
                        const QString& Extens, bool SceltaPerc, const std::optional<QVariant>& Vuoto,
                        const std::optional<QString>& ElencoErog, const std::optional<QString>& ElencoPerc,
                        const std::optional<int>& Tabdef)
{
    // A full copy of the table state, kept so it can be restored.
    const ElencoTabulati prima = tabulati_;
    // The employer rows' revision shows afterwards whether the employer list was reloaded during
    // Init.
    const quint64 revisione = motore_.righe(Eroganti).revisione;
    // Set before motore_.Init because the hooks may load the tables during Init, and that load
    // reads Tabdef.
    tabulati_.setTabdef(Tabdef);
    const Esito esito =
        motore_.Init(Tipo, GlobERO, PathPerc, ErogDefault, Extens, SceltaPerc, Vuoto, ElencoErog, ElencoPerc);
    // A failure before the employer list loaded changes nothing, Tabdef included.
    if (!esito && motore_.righe(Eroganti).revisione == revisione)
        tabulati_ = prima;
    sincronizza();
    return esito;
}

void IOSelTabPer::setElencoTab(const QString& testo)
{
    tabulati_.setElencoTab(testo);
    // Notified after the text is stored. The list itself is redrawn only at the next sincronizza.
    notificaProprieta(u"ElencoTab"_s);
}

void IOSelTabPer::sincronizza()
{
    ControlloSelezione::sincronizza();
    // revisioneT_ starts at ~0, so the first call always builds the table list.
    MostraRighe(tabulati_.righe(), listaT_, revisioneT_);
}

namespace {
const Quorid::Registrazione<IOSelTabPer> registrazione(u"Quorid.IOSelTabPer"_s);
}
