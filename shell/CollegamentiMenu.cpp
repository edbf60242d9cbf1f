// What the menu items run, for the targets that are built.

#include "attendance/TracciatoLU.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "shell/frmMain.h"

void RegistraAzioniMenu()
{
    // Import/Export: the month to the payroll package.
    frmMain::registraAzione(QStringLiteral("mnuImpExp"), 0, [](frmMain& f) {
        MenuEsportaPresenze(static_cast<short>(f.SelErog()->CodErogante()), f.SelPeriodo()->mese(),
                            f.SelPeriodo()->Anno(), f.SelPeriodo()->Periodo());
    });
}
