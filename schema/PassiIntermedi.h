#pragma once

// The fifteen upgrade steps from label 1.87 to 2.0106: archives 04, 08 and 24, and two changes of the
// employers database made inside the driver's transaction. Like the older steps, each one passes over what is
// already in place, so a current archive set goes through all of them unchanged.

#include "schema/ControlloIndici.h"

namespace AggiornaVersioni {

EsitoPasso Aggiorna1_807(const ContestoPasso& c);
EsitoPasso Aggiorna1_871(const ContestoPasso& c);
EsitoPasso Aggiorna1_88(const ContestoPasso& c);
EsitoPasso Aggiorna1_883(const ContestoPasso& c);
EsitoPasso Aggiorna1_885(const ContestoPasso& c);
EsitoPasso Aggiorna1_98(const ContestoPasso& c);
EsitoPasso Aggiorna1_994(const ContestoPasso& c);
EsitoPasso Aggiorna1_995(const ContestoPasso& c);
EsitoPasso Aggiorna2_00(const ContestoPasso& c);
EsitoPasso Aggiorna2_0001(const ContestoPasso& c);
EsitoPasso Aggiorna2_0003(const ContestoPasso& c);
EsitoPasso Aggiorna2_0012(const ContestoPasso& c);
EsitoPasso Aggiorna2_0021(const ContestoPasso& c);
EsitoPasso Aggiorna2_0100(const ContestoPasso& c);
EsitoPasso Aggiorna2_0106(const ContestoPasso& c);

// The fifteen steps by procedure name, for the driver's table.
QList<QPair<QString, FunzionePasso>> PassiIntermedi();

} // namespace AggiornaVersioni
