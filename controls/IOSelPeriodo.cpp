/*
 * SceltaPeriodo holds the month list and the picked month apart from any widget, and IOSelPeriodo
 * shows it in one combo box. The user's choice goes through activated to scegli. Each pick then
 * runs cambiato, which redraws the box and emits PeriodoCambiato. For a today in March of year Y,
 * item 0 is Y+1/03, item 12 is Y/03 and the default item 13 is Y/02.
 */
#include "controls/IOSelPeriodo.h"

#include "controls/IOSelErog.h"
#include "controls/Quorid.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

// --- SceltaPeriodo -------------------------------------------------------------------------------------------

QStringList SceltaPeriodo::periodi(const QDate& oggi)
{
    // Counted in months, not days: a year of days from 1 March lands in February before a leap year.
    QDate mese = QDate(oggi.year(), oggi.month(), 1).addMonths(12);
    QStringList voci;
    for (int i = 0; i < NumeroPeriodi; ++i) {
        voci << mese.toString(u"yyyy/MM"_s);
        mese = mese.addMonths(-1);
    }
    return voci;
}

void SceltaPeriodo::carica(const QDate& oggi)
{
    voci_ = periodi(oggi);
    // Cleared first so no stale row stays current. NumeroPeriodi is 62, so index 13 is always in
    // range and carica always ends in a pick.
    corrente_ = -1;
    scegli(IndicePredefinito);
}

void SceltaPeriodo::scegli(int indice)
{
    if (indice < 0 || indice >= voci_.size())
        return;
    corrente_ = indice;
    const QString& voce = voci_.at(indice);
    // An item ending in "/02" gives mese 2. periodo_ drops the slash, giving the form "yyyyMM".
    mese_ = static_cast<int>(Vb::Val(voce.right(2)));
    anno_ = static_cast<int>(Vb::Val(voce.left(4)));
    periodo_ = voce.left(4) + voce.right(2);
    if (cambiato)
        cambiato();
}

void SceltaPeriodo::impostaPeriodo(const QString& testo, const std::function<void()>& prima)
{
    // Stored before prima so that the notification reads the new text. When the text matches an
    // item, the pick then overwrites periodo_ with the slashless form.
    periodo_ = testo;
    if (prima)
        prima();
    const int i = voci_.indexOf(testo);
    if (i >= 0)
        scegli(i);
}

// --- IOSelPeriodo ----------------------------------------------------------------------------------------------

IOSelPeriodo::IOSelPeriodo(QWidget* parent) : ControlloQuorid(parent)
{
    coolBar_ = CreaCoolBar(this);
    auto* banda = static_cast<QHBoxLayout*>(coolBar_->layout());
    cerca_ = new QComboBox(coolBar_);
    cerca_->setObjectName(u"Cerca"_s);
    cerca_->setMinimumWidth(97);   // 1455 twips
    ColoraPicker(cerca_);
    banda->addWidget(cerca_);
    // activated comes only from the user's choice, never from setCurrentIndex, so sincronizza
    // cannot loop back into a pick.
    connect(cerca_, &QComboBox::activated, this, [this](int indice) { scelta_.scegli(indice); });
    scelta_.cambiato = [this] {
        sincronizza();
        emit PeriodoCambiato();
    };
}

void IOSelPeriodo::Init()
{
    const Clessidra clessidra;
    scelta_.carica(Servizi::orologio().oggi());
    sincronizza();
}

void IOSelPeriodo::setPeriodo(const QString& testo)
{
    scelta_.impostaPeriodo(testo, [this] { notificaProprieta(u"Periodo"_s); });
}

void IOSelPeriodo::impostaEnabled(bool abilitato)
{
    enabled_ = abilitato;
    // The property is notified before the box changes state.
    notificaProprieta(u"Enabled"_s);
    cerca_->setEnabled(abilitato);
}

void IOSelPeriodo::sincronizza()
{
    // Blocks the box's own signals while it is cleared, filled and repositioned.
    const QSignalBlocker blocco(cerca_);
    const QStringList& voci = scelta_.voci();
    // The items are rebuilt only when some text differs, for example after Init in a new month.
    bool uguali = cerca_->count() == voci.size();
    for (int i = 0; uguali && i < voci.size(); ++i)
        uguali = cerca_->itemText(i) == voci.at(i);
    if (!uguali) {
        cerca_->clear();
        cerca_->addItems(voci);
    }
    // A current of -1 shows no selected row.
    cerca_->setCurrentIndex(scelta_.corrente());
}

namespace {
const Quorid::Registrazione<IOSelPeriodo> registrazione(u"Quorid.IOSelPeriodo"_s);
}
