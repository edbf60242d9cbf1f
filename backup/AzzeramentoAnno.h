#pragma once

// The year-end reset: in the archives of the current data folder (the new year's copy), each chosen
// employer's running counters, numberings and yearly tables of the previous year are cleared. One employer
// is reset wholly or not at all: its part of the employers database, its ARC04 and its ARC05 change in one
// transaction; its ARC24 and ARC77 are then moved aside into BakFiles.
//
// A reset cannot be undone, so ARC04 records the year it was reset for (table StoricoAzzeramenti) in the
// same transaction: a second reset for that year changes nothing. The new year's folder copies the record
// along with the archive, which is why a year is kept rather than a flag; the year comes from the employer's
// data, never from the folder's name or the day of the run.

#include "backup/OperazioniArchivi.h"
#include "data/Database.h"

#include <QDate>
#include <QString>

namespace AzzeramentoAnnuale {

// Button 6 (Tipo 5).
Esito AzzeramentoAnnoPrecedente(ContestoOperazione& contesto);

// The year a reset of the data of month `ultimoMese` is for: the year the data go into. The reset runs at the
// turn of the year, on a copy made in December or January, possibly with the first months of the new year
// already entered: up to June a month counts for its own year, from July for the next.
int AnnoAzzeramento(const QDate& ultimoMese);
// The same for the employer's data in `cartella`: from the latest attendance month stored in its archive 09,
// which the reset does not change; without one, from today.
int AnnoAzzeramento(int codice, const QString& cartella);

// Whether the employer's ARC04 of `cartella` records a reset for `anno` (false when it cannot be read).
bool GiaAzzerato(int codice, const QString& cartella, int anno);

enum class EsitoAzzeramento { Eseguito, GiaEseguito };

// The reset of one employer of the data folder `cartella` for `anno`, under the employer's mark held exclusive;
// `cartellaBak` receives its ARC24 and ARC77 (made when needed). On failure, or when the archive was already reset
// for `anno`, nothing of the employer has changed; an employer another clerk or operation holds gives an error
// numbered ErroreEroganteImpegnato that says why.
Risultato<EsitoAzzeramento> AzzeraErogante(int codice, const QString& cartella, const QString& cartellaBak, int anno);

} // namespace AzzeramentoAnnuale
