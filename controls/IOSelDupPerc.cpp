/*
 * Sets up the shared selection control for one employer and its workers: the options drop multiple
 * employers, the all row, the state filter and the default employer, start in alphabetical order
 * and show an hourglass while employers load. The constructor places the employer part, the Dati
 * caption and the worker part in a three-row grid. After each click in the worker list the
 * engine's hook puts the first selected worker's description into the list's tooltip. Init passes
 * its arguments to motore_ and keeps the caption and ErogDefault only when that succeeds.
 */
#include "controls/IOSelDupPerc.h"

#include "controls/Quorid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Selezione;

namespace {

OpzioniSelezione opzioniDupPerc()
{
    OpzioniSelezione o;
    o.erogantiMultipli = false;
    o.rigaTutti = false;
    o.filtroStato = false;
    o.erogantePredefinito = false;
    o.ordineIniziale = Alfabetico;
    o.clessidraEroganti = true;
    return o;
}

} // namespace

IOSelDupPerc::IOSelDupPerc(QWidget* parent) : ControlloSelezione(parent, opzioniDupPerc())
{
    // false is passed on as creaParteEroganti's third argument.
    creaParteEroganti(u"Label1(0)"_s, u"Selezione Erogante"_s, false);
    dati_ = creaEtichetta(u"Label1(1)"_s, u"Dati"_s);
    creaParteDipendenti(u"Label1(2)"_s);

    auto* griglia = new QGridLayout(this);
    // Row 0 holds the captions and the all-workers button, row 1 the two lists, each two columns
    // wide, and row 2 the frames; only row 1 stretches.
    griglia->addWidget(etichettaE_, 0, 0);
    griglia->addWidget(dati_, 0, 1);
    griglia->addWidget(etichettaP_, 0, 2);
    griglia->addWidget(tuttiP_, 0, 3);
    griglia->addWidget(liste_[Eroganti], 1, 0, 1, 2);
    griglia->addWidget(liste_[Percipienti], 1, 2, 1, 2);
    griglia->addWidget(frameE_, 2, 0);
    griglia->addWidget(frameA_, 2, 1);
    griglia->addWidget(frameP_, 2, 2);
    griglia->setRowStretch(1, 1);
    // The worker list is the wider one.
    griglia->setColumnStretch(0, 3);
    griglia->setColumnStretch(2, 4);

    // Runs after each click in the worker list.
    motore_.dopoClickPercipienti = [this] { descriviPrimo(); };
    // "Tutti i percipienti" empties the tooltip, unless there was nothing to select.
    connect(tuttiP_, &QPushButton::clicked, this, [this] {
        if (liste_[Percipienti]->count() > 0)
            liste_[Percipienti]->setToolTip({});
    });
    coloraDidascalie();
    sincronizza();
}

QString IOSelDupPerc::ArchivioPerc() const
{
    const QString codice = motore_.erogSelezionato();
    // With no employer selected the engine is not asked and the result is empty.
    return codice.isEmpty() ? QString() : motore_.archivioPercipienti(codice);
}

void IOSelDupPerc::descriviPrimo()
{
    const RigheLista& righe = motore_.righe(Percipienti);
    const QList<int> scelti = righe.selezionati();
    // With nothing selected the tooltip keeps its old text.
    if (scelti.isEmpty())
        return;
    // The first selected row's code, read with the worker's digit count and the list's current
    // order.
    const QString codice = CodiceRiga(righe.righe.at(scelti.first()), CifrePercipiente, motore_.ordinePercipienti());
    // A worker that cannot be read leaves the tooltip as it was.
    if (const auto descrizione = DescriviPercipiente(ArchivioPerc(), codice))
        liste_[Percipienti]->setToolTip(*descrizione);
}

Esito IOSelDupPerc::Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, const QString& ErogDefault,
                         const QString& Extens, bool SceltaPerc, const std::optional<QVariant>& Vuoto,
                         const std::optional<QString>& Dati)
{
    // The fourth argument of motore_.Init is always 0 here.
    const Esito esito = motore_.Init(Tipo, GlobERO, PathPerc, 0, Extens, SceltaPerc, Vuoto);
    if (esito) {
        // Caption and ErogDefault change only on success; sincronizza below runs either way.
        dati_->setText(Dati.value_or(QString()));
        erogDefault_ = ErogDefault;
    }
    sincronizza();
    return esito;
}

namespace {
const Quorid::Registrazione<IOSelDupPerc> registrazione(u"Quorid.IOSelDupPerc"_s);
}
