/*
 * Registers the pay-item picker under "Quorid.IOSistCal" and builds its loading and its two
 * writable properties on PickerTabella's shared selection state and host.
 */
#include "controls/IOSistCal.h"

#include "controls/Quorid.h"

using namespace Qt::StringLiterals;

IOSistCal::IOSistCal(QWidget* parent)
    : PickerTabella(parent, 3, u"SELECT Covo, Devo FROM TeSCa ORDER BY covo"_s, true)
{
}

Esito IOSistCal::AggiornaLista(const Connessione& Glob04, int Ope, int Cod)
{
    // Ope and Cod are stored before loading, so that Init's later call passes the same values
    // again.
    ope_ = Ope;
    cod_ = Cod;
    const Esito esito = carica(Glob04);
    if (esito)
        scegliPrimo();
    return esito;
}

Esito IOSistCal::Init(const Connessione& Glob04, QObject* Frm)
{
    host_ = Frm;
    return AggiornaLista(Glob04, ope_, cod_);
}

void IOSistCal::setCodVoce(int codice)
{
    // sincronizza runs only when scegliCodice returns true.
    if (scelta_.scegliCodice(codice, [this] { notificaProprieta(u"CodVoce"_s); }))
        sincronizza();
}

void IOSistCal::setVoce(const QString& testo)
{
    // Only an exact listed item passes; partial text returns before anything changes.
    if (!scelta_.nomi().contains(testo))
        return;
    scelta_.impostaDescrizione(testo, [this] { notificaProprieta(u"Voce"_s); });
    sincronizza();
}

namespace {
const Quorid::Registrazione<IOSistCal> registrazione(u"Quorid.IOSistCal"_s);
}
