/*
 * Registers the service-row picker under "Quorid.IOTabSer"; Init stores host_ before the reload,
 * so that the first pick can reach the host.
 */
#include "controls/IOTabSer.h"

#include "controls/Quorid.h"

using namespace Qt::StringLiterals;

IOTabSer::IOTabSer(QWidget* parent)
    : PickerTabella(parent, 2, u"SELECT IDRi, Deri FROM TabSerRiga ORDER BY IDRi"_s, true)
{
}

Esito IOTabSer::Init(const Connessione& Glob04, QObject* Frm)
{
    host_ = Frm;
    return Cerca_AggLista(Glob04);
}

namespace {
const Quorid::Registrazione<IOTabSer> registrazione(u"Quorid.IOTabSer"_s);
}
