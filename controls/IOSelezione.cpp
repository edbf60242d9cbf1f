/*
 * Provides the full selection control, with default options, for employers and their workers. The
 * two parts are laid out side by side with their frames beneath. The engine's selErogChange and
 * selPercChange hooks redraw the widgets and then emit the matching signal. Init and AggiornaLista
 * forward every argument to the engine, redraw, and return the engine's result.
 */
#include "controls/IOSelezione.h"

#include "controls/Quorid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Selezione;

// Default options keep every feature of the family on.
IOSelezione::IOSelezione(QWidget* parent) : ControlloSelezione(parent, OpzioniSelezione{})
{
    creaParteEroganti(u"Label1(0)"_s, u"Selezione Eroganti"_s, true);
    creaParteDipendenti();

    auto* griglia = new QGridLayout(this);
    griglia->addWidget(etichettaE_, 0, 0);
    griglia->addWidget(tuttiE_, 0, 1);
    griglia->addWidget(etichettaP_, 0, 2);
    griglia->addWidget(tuttiP_, 0, 3);
    griglia->addWidget(liste_[Eroganti], 1, 0, 1, 2);
    griglia->addWidget(liste_[Percipienti], 1, 2, 1, 2);
    griglia->addWidget(frameE_, 2, 0);
    griglia->addWidget(frameA_, 2, 1);
    griglia->addWidget(frameP_, 2, 2);
    griglia->setRowStretch(1, 1);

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
    // Shows the engine's initial empty state before Init.
    sincronizza();
}

Esito IOSelezione::AggiornaLista(const Connessione& GlobERO, const QString& PathPerc, const std::optional<bool>& Tutti)
{
    const Esito esito = motore_.AggiornaLista(GlobERO, PathPerc, Tutti);
    // Runs whatever the result, so a partial reload is still shown.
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
    // Redraws after Init even on failure.
    sincronizza();
    return esito;
}

namespace {
const Quorid::Registrazione<IOSelezione> registrazione(u"Quorid.IOSelezione"_s);
}
