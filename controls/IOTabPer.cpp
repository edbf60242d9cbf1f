/*
 * Registers the report-table picker under "Quorid.IOTabPer"; Init stores the host before
 * Cerca_AggLista, so that the first pick can reach it.
 */
#include "controls/IOTabPer.h"

#include "controls/Quorid.h"

using namespace Qt::StringLiterals;

IOTabPer::IOTabPer(QWidget* parent)
    : PickerTabella(parent, 4, u"SELECT IDTab, Tito FROM TabPersonali UNION ALL SELECT DISTINCT IDTab,Tito FROM TabPersonaliEx "
                                         u"ORDER BY IDTab"_s, true)
{
}

Esito IOTabPer::Init(const Connessione& Glob04, QObject* Frm)
{
    host_ = Frm;
    return Cerca_AggLista(Glob04);
}

namespace {
const Quorid::Registrazione<IOTabPer> registrazione(u"Quorid.IOTabPer"_s);
}
