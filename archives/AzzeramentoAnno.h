#pragma once

// The year-end reset: in the archives of the current data folder (the new year's copy), each chosen
// employer's running counters, numberings and yearly tables of the previous year are cleared. One employer
// is reset wholly or not at all: its part of the employers database, its ARC04 and its ARC05 change in one
// transaction; its ARC24 and ARC77 are then moved aside into BakFiles.

#include "archives/OperazioniArchivi.h"
#include "data/Database.h"

#include <QString>

namespace AzzeramentoAnnuale {

// Button 6 (Tipo 5).
Esito AzzeramentoAnnoPrecedente(ContestoOperazione& contesto);

// The reset of one employer of the data folder `cartella`; `cartellaBak` receives its ARC24 and ARC77 (made
// when needed). On failure nothing of the employer has changed.
Esito AzzeraErogante(int codice, const QString& cartella, const QString& cartellaBak);

}  // namespace AzzeramentoAnnuale
