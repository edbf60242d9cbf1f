#include "controls/IOSelezione.h"

#include "controls/Quorid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace Selezione;

IOSelezione::IOSelezione(QWidget* parent) : ControlloSelezione(parent, OpzioniSelezione{})
{
    etichettaE_ = creaEtichetta(u"Label1(0)"_s, u"Selezione Eroganti"_s);
    tuttiE_ = creaPulsante(u"cmdTutte(0)"_s, u"Tutti gli eroganti"_s, u"Premere per selezionare tutte le società"_s);
    QListWidget* listaE = creaLista(Eroganti);
    creaParteDipendenti();
    frameE_ = creaFrame(u"Frame1"_s, u"Ordinam. Eroganti"_s, u"Ordina lista Eroganti"_s, u"OrdinE"_s, ordinE_);
    frameA_ = creaFrame(u"Frame3"_s, u"Tipo archivi"_s, u"Utilizza il tipo di archivio selezionato"_s, u"Archi"_s,
                        archi_, {u"Permanente"_s, u"Elaborato"_s});

    auto* griglia = new QGridLayout(this);
    griglia->addWidget(etichettaE_, 0, 0);
    griglia->addWidget(tuttiE_, 0, 1);
    griglia->addWidget(etichettaP_, 0, 2);
    griglia->addWidget(tuttiP_, 0, 3);
    griglia->addWidget(listaE, 1, 0, 1, 2);
    griglia->addWidget(liste_[Percipienti], 1, 2, 1, 2);
    griglia->addWidget(frameE_, 2, 0);
    griglia->addWidget(frameA_, 2, 1);
    griglia->addWidget(frameP_, 2, 2);
    griglia->setRowStretch(1, 1);

    connect(tuttiE_, &QPushButton::clicked, this, [this] {
        motore_.TuttiEroganti();
        sincronizza();
    });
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
    // The host hears of a change once the lists show it.
    motore_.selErogChange = [this] {
        sincronizza();
        emit SelErogChange();
    };
    motore_.selPercChange = [this] {
        sincronizza();
        emit SelPercChange();
    };
    coloraDidascalie();
    sincronizza();
}

Esito IOSelezione::AggiornaLista(const Connessione& GlobERO, const QString& PathPerc, const std::optional<bool>& Tutti)
{
    const Esito esito = motore_.AggiornaLista(GlobERO, PathPerc, Tutti);
    sincronizza();
    return esito;
}

Esito IOSelezione::Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault,
                        const QString& Extens, bool SceltaPerc, const std::optional<QVariant>& Vuoto,
                        const std::optional<QString>& ElencoErog, const std::optional<QString>& ElencoPerc,
                        const std::optional<bool>& Tutti)
{
    const Esito esito =
        motore_.Init(Tipo, GlobERO, PathPerc, ErogDefault, Extens, SceltaPerc, Vuoto, ElencoErog, ElencoPerc, Tutti);
    sincronizza();
    return esito;
}

void IOSelezione::sincronizza()
{
    ControlloSelezione::sincronizza();
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker bloccoE(ordinE_[i]);
        ordinE_[i]->setChecked(motore_.ordineEroganti() == i);
        const QSignalBlocker bloccoA(archi_[i]);
        archi_[i]->setChecked(motore_.archivio() == i);
    }
    frameA_->setVisible(motore_.frameArchiviVisibile());
    const bool abilitata = motore_.parteDipendentiAbilitata();
    const bool visibile = motore_.parteDipendentiVisibile();
    for (QWidget* w : {static_cast<QWidget*>(liste_[Percipienti]), static_cast<QWidget*>(tuttiP_),
                       static_cast<QWidget*>(frameP_)}) {
        w->setEnabled(abilitata);
        w->setVisible(visibile);
    }
    etichettaP_->setVisible(visibile);
}

namespace {
const Quorid::Registrazione<IOSelezione> registrazione(u"Quorid.IOSelezione"_s);
}
