/*
 * Builds the worker-only member of the selection family. Its options turn off multiple employers,
 * the state filter, the default employer and the archive-type restriction, and only the worker
 * part is laid out. Init and AggiornaLista pass their arguments to the engine's employer-fixed
 * calls, then sincronizza redraws the widgets from the engine, and the engine's result is returned
 * unchanged.
 */
#include "controls/IOSelOnlyDip.h"

#include "controls/Quorid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Selezione;

namespace {

// Every other option keeps its default from OpzioniSelezione.
OpzioniSelezione opzioniSoloDipendenti()
{
    OpzioniSelezione o;
    o.erogantiMultipli = false;
    o.filtroStato = false;
    o.erogantePredefinito = false;
    o.soloTipoArchivio = false;
    return o;
}

} // namespace

IOSelOnlyDip::IOSelOnlyDip(QWidget* parent) : ControlloSelezione(parent, opzioniSoloDipendenti())
{
    creaParteDipendenti();
    auto* griglia = new QGridLayout(this);
    griglia->addWidget(etichettaP_, 0, 0);
    griglia->addWidget(tuttiP_, 0, 1);
    // The worker list spans both columns, and its row is the only one that stretches.
    griglia->addWidget(liste_[Percipienti], 1, 0, 1, 2);
    griglia->addWidget(frameP_, 2, 0);
    griglia->setRowStretch(1, 1);
    coloraDidascalie();
    // Called before any Init, so the widgets start from the engine's empty state.
    sincronizza();
}

Esito IOSelOnlyDip::AggiornaLista(const QString& /*PathErog*/, const QString& PathPerc,
                                  const std::optional<bool>& Tutti)
{
    const Esito esito = motore_.AggiornaErogante(PathPerc, Tutti);
    // Runs on failure as well, so the lists always show what the engine now holds.
    sincronizza();
    return esito;
}

Esito IOSelOnlyDip::Init(const QString& Erogante, const QString& PathPerc, const QString& Extens,
                         const std::optional<QVariant>& Vuoto, const std::optional<QString>& /*ElencoErog*/,
                         const std::optional<QString>& /*ElencoPerc*/, const std::optional<bool>& Tutti)
{
    const Esito esito = motore_.InitErogante(Erogante, PathPerc, Extens, Vuoto, Tutti);
    sincronizza();
    return esito;
}

namespace {
const Quorid::Registrazione<IOSelOnlyDip> registrazione(u"Quorid.IOSelOnlyDip"_s);
}
