/*
 * Loads a code table from a query into a SceltaCodiceNome and mirrors that choice in one search
 * combo box, or two when descriptions are shown. Every method that changes the pick ends with
 * sincronizza, so the combo boxes always follow the choice rather than lead it. A pick made in the
 * lists reaches richiamaHost, which shows the pick first and then calls the host's Form_Requery
 * through host_.
 */
#include "controls/PickerTabella.h"

#include "controls/Quorid.h"
#include "controls/QuoridMod.h"
#include "data/Utilita.h"

#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

PickerTabella::PickerTabella(QWidget* parent, int cifre, const QString& query, bool conDescrizioni)
    : ControlloQuorid(parent), scelta_(cifre, false), query_(query), conDescrizioni_(conDescrizioni)
{
    QFrame* coolBar = CreaCoolBar(this);
    // The names set how many combo boxes CreaListeScelta builds: two, for codes and for
    // descriptions, or one alone.
    const QStringList nomi = conDescrizioni ? QStringList{u"Cerca(0)"_s, u"Cerca(1)"_s} : QStringList{u"Cerca"_s};
    CreaListeScelta(this, coolBar, scelta_, nomi, cerca_, [this] { sincronizza(); });
    scelta_.richiamaHost = [this] { richiamaHost(); };
}

Esito PickerTabella::carica(const Connessione& cn, bool sede)
{
    QList<VoceScelta> voci;
    // The head-office item carries code 0 and an empty description, and goes in before any row
    // that is read.
    if (sede)
        voci.append({0, QString()});
    const auto rs = QuoridMod::GetADOrs(query_, cn);
    if (rs) {
        for (int r = 0; r < rs->conteggio(); ++r) {
            const Valore codice = rs->valore(r, 0);
            // A row with no code gives no item, so the item count can be lower than the row count.
            if (!codice.presente())
                continue;
            voci.append({codice.toInt(), conDescrizioni_ ? ValoreNonNullo(rs->valore(r, 1)).toString().trimmed()
                                                         : QString()});
        }
    } else {
        // A failed read also drops the head-office item, so the lists end up empty rather than
        // holding only "000".
        voci.clear();
    }
    scelta_.carica(voci);
    sincronizza();
    return rs.esito();
}

void PickerTabella::scegliPrimo()
{
    scelta_.scegliPrimo();
    sincronizza();
}

bool PickerTabella::scegliCodiceOPrimo(int codice, const QString& proprieta)
{
    const auto notifica = [this, &proprieta] { notificaProprieta(proprieta); };
    if (codice > 0) {
        // For a positive code, the choice itself finds the item and runs the property notice.
        if (!scelta_.scegliCodice(codice, notifica))
            return false;
    } else {
        if (scelta_.codici().isEmpty())
            return false;
        // Zero or a negative code is stored as it is and announced before the first item is
        // picked; the guard opens only after that pick.
        scelta_.impostaCodice(codice);
        notifica();
        scelta_.scegli(SceltaCodiceNome::Codici, 0);
        scelta_.apriGuardia();
    }
    sincronizza();
    return true;
}

Esito PickerTabella::cercaAggLista(const Connessione& cn, bool azzera)
{
    const Esito esito = carica(cn);
    if (!esito)
        return esito;
    if (azzera)
        scelta_.impostaCodice(0);
    scegliPrimo();
    return esito;
}

void PickerTabella::selAgglista(int codice)
{
    const int i = scelta_.indiceCodice(codice);
    if (i < 0)
        return;
    // Here the guard opens before the pick, unlike in scegliCodiceOPrimo.
    scelta_.apriGuardia();
    scelta_.scegli(SceltaCodiceNome::Codici, i);
    sincronizza();
}

void PickerTabella::scriviCodice(int codice, const QString& proprieta)
{
    if (scelta_.scegliCodice(codice, [this, &proprieta] { notificaProprieta(proprieta); }, false))
        sincronizza();
}

void PickerTabella::sincronizza()
{
    if (conDescrizioni_) {
        MostraScelta(scelta_, cerca_, revisioneMostrata_);
        return;
    }
    // Blocks the combo's signals, so that refilling and repositioning it do not send a change of
    // item back into the choice.
    const QSignalBlocker blocco(cerca_[0]);
    // Items are rebuilt only when the choice's revision moved. The starting value of all ones
    // makes the first call rebuild.
    if (revisioneMostrata_ != scelta_.revisione()) {
        cerca_[0]->clear();
        cerca_[0]->addItems(scelta_.codici());
        revisioneMostrata_ = scelta_.revisione();
    }
    cerca_[0]->setCurrentIndex(scelta_.correnteCodici());
}

void PickerTabella::richiamaHost()
{
    // The host reads the properties, and may look at the lists, so they show the pick first.
    sincronizza();
    // A host that is gone gives null, which RichiamaFormRequery turns down and returns false for.
    Quorid::RichiamaFormRequery(host_.data());
}
