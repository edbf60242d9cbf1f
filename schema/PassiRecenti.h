#pragma once

// The nineteen last upgrade steps (labels 2.0113 to 2.0401): the eleven up to 2.0212 run only when the older
// steps are asked for, the eight from 2.0301 on at every check. Each goes through the step frame; every
// change first looks at what is there, so a current archive goes through all of them unchanged.

#include "schema/ControlloIndici.h"

namespace AggiornaVersioni {

EsitoPasso Aggiorna2_0113(const ContestoPasso& c);
EsitoPasso Aggiorna2_0114(const ContestoPasso& c);
EsitoPasso Aggiorna2_0200(const ContestoPasso& c);
EsitoPasso Aggiorna2_0201(const ContestoPasso& c);
EsitoPasso Aggiorna2_0202(const ContestoPasso& c);
EsitoPasso Aggiorna2_0205(const ContestoPasso& c);
EsitoPasso Aggiorna2_0206(const ContestoPasso& c);
EsitoPasso Aggiorna2_0209(const ContestoPasso& c);
EsitoPasso Aggiorna2_0210(const ContestoPasso& c);
EsitoPasso Aggiorna2_0211(const ContestoPasso& c);
EsitoPasso Aggiorna2_0212(const ContestoPasso& c);
EsitoPasso Aggiorna2_0301(const ContestoPasso& c);
EsitoPasso Aggiorna2_0302(const ContestoPasso& c);
EsitoPasso Aggiorna2_0314(const ContestoPasso& c);
EsitoPasso Aggiorna2_0315(const ContestoPasso& c);
EsitoPasso Aggiorna2_0318(const ContestoPasso& c);
EsitoPasso Aggiorna2_0321(const ContestoPasso& c);
EsitoPasso Aggiorna2_0400(const ContestoPasso& c);
EsitoPasso Aggiorna2_0401(const ContestoPasso& c);

// The nineteen steps by procedure name, for the driver's table.
QList<QPair<QString, FunzionePasso>> PassiRecenti();

} // namespace AggiornaVersioni
