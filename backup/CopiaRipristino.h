#pragma once

// The drivers of the archive window that chain the steps of a backup set per chosen employer: the backup
// and the restore of employers' archives, the compaction, the export and import of the attendance archive
// and the recovery of the INAIL numbering. Each shows its own refusals and its closing box.

#include "backup/OperazioniArchivi.h"

#include <QString>
#include <QStringList>

namespace Archivi {

Esito CopiaRiserva(ContestoOperazione& ctx);
Esito RipristinoArchivi(ContestoOperazione& ctx);
Esito CompattaArchivi(ContestoOperazione& ctx);
Esito EsportaPresenze(ContestoOperazione& ctx);
Esito ImportaPresenze(ContestoOperazione& ctx);
Esito RecuperoNumerazioniINAIL(ContestoOperazione& ctx);

// The closing text: the success text when no employer failed, otherwise the failure text and a line naming
// the failed employers.
QString TestoConclusivo(const QStringList& falliti, const QString& riuscito, const QString& fallito);

// Registers the drivers in the button table (a Tipo's entry already there is kept).
void RegistraOperazioniCopia();

} // namespace Archivi
