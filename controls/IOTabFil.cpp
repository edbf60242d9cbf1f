/*
 * Registers the branch picker under "Quorid.IOTabFil" and builds its reload and Init, which
 * records whether the head office row is wanted before the first load.
 */
#include "controls/IOTabFil.h"

#include "controls/Quorid.h"

using namespace Qt::StringLiterals;

IOTabFil::IOTabFil(QWidget* parent)
    : PickerTabella(parent, 3, u"SELECT Codice FROM TabFiliali ORDER by codice"_s, false)
{
}

Esito IOTabFil::AggiornaLista(const Connessione& Glob04, int Ope, int Cod)
{
    ope_ = Ope;
    cod_ = Cod;
    const Esito esito = CaricaLista(Glob04);
    if (esito)
        scegliPrimo();
    return esito;
}

Esito IOTabFil::Init(const Connessione& Glob04, QObject* Frm, const std::optional<QVariant>& sede)
{
    host_ = Frm;
    // Set before loading, because CaricaLista passes sede_ to carica.
    sede_ = sede.has_value();
    return AggiornaLista(Glob04, ope_, cod_);
}

namespace {
const Quorid::Registrazione<IOTabFil> registrazione(u"Quorid.IOTabFil"_s);
}
