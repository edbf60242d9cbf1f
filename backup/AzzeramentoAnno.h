#pragma once

// The year-end reset: in the archives of the current data folder (the new year's copy), each chosen
// employer's running counters, numberings and yearly tables of the previous year are cleared. One employer
// is reset wholly or not at all: its part of the employers database, its ARC04 and its ARC05 change in one
// transaction; its ARC24 and ARC77 are then moved aside into BakFiles.
//
// A reset cannot be undone, so ARC04 records the year it was reset for (table StoricoAzzeramenti) in the
// same transaction: a second reset for that year changes nothing. The new year's folder copies the record
// along with the archive, which is why a year is kept rather than a flag.

#include "backup/OperazioniArchivi.h"
#include "data/Database.h"

#include <QString>

namespace AzzeramentoAnnuale {

// Button 6 (Tipo 5).
Esito AzzeramentoAnnoPrecedente(ContestoOperazione& contesto);

// The year a reset of the data folder `cartella` is for: the year its name ends in, as the new year's folder
// is named ("/srv/paghe/2027"), else the year of today.
int AnnoAzzeramento(const QString& cartella);

// Whether the employer's ARC04 of `cartella` records a reset for `anno` (false when it cannot be read).
bool GiaAzzerato(int codice, const QString& cartella, int anno);

enum class EsitoAzzeramento { Eseguito, GiaEseguito };

// The reset of one employer of the data folder `cartella` for `anno`; `cartellaBak` receives its ARC24 and
// ARC77 (made when needed). On failure, or when the archive was already reset for `anno`, nothing of the
// employer has changed.
Risultato<EsitoAzzeramento> AzzeraErogante(int codice, const QString& cartella, const QString& cartellaBak, int anno);

} // namespace AzzeramentoAnnuale
