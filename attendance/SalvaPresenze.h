#pragma once

// The save of the monthly attendance window: the grid's rows written into GesPresenzeLU of archive 09 for
// the month and each listed worker, and the month's totals recalculated, all in one transaction.

#include "attendance/GrigliaPresenze.h"
#include "attendance/MainGesPre.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Avanzamento;
class Connessione;

// Replaces the worker's rows of the month by one row per grid row (on cn, inside the caller's transaction).
// Empty totals are written as 0 and empty days as "0". A code that is not a whole number is an error.
Esito SostituisciPresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                    const QList<RigaPresenze>& righe);

// Writes the grid's non-empty day cells into the worker's rows of the month (on cn, inside the caller's
// transaction): a stored row keeps its other days and totals; a missing row is inserted with its empty days as
// "0" and totals 0, also for a reason whose grid row is empty.
Esito SostituisciParzialePresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                            const QList<RigaPresenze>& righe);

enum class Sostituzione { Completa, Parziale };

// The workers of a list in the form of ElencoPerc (five digits each, no separator).
QList<qint32> DipendentiElenco(const QString& elencoPerc);

// The stored rows of one worker's month (all their columns, in code order) as one fingerprint: what a window
// loaded, to tell later whether another user saved the month since.
Risultato<QByteArray> ImprontaMeseDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente);

// Writes the rows for every worker of the list into the archive 09 at percorso09, in the list's order and the
// chosen replace, and recalculates the month's totals (of the one worker when ricalcoloDipendente is not 0,
// else of the whole month), in one transaction that holds the archive's write lock from its start. With
// percorso05 (the archive 05 of the workers' codes) a worker whose DP128 is "N" is ceased: a question names him,
// Yes skips him, No ends the writing there and keeps the workers before him. With caricato (the fingerprint of
// ricalcoloDipendente's month as the window loaded it) a month that another user saved since asks "Il mese è
// stato modificato da un altro utente dopo il caricamento. Sovrascrivere?": No writes nothing and returns false,
// Yes writes; after a save caricato holds the fingerprint of what was saved. Shows the progress "FOGLIO
// PRESENZE" while it runs. A failure rolls everything back, shows its box (the recalculation shows its own; a
// busy archive the busy message) and returns false. An empty list writes nothing and is a success.
bool SalvaPresenzeMese(const QString& percorso09, const ChiavePeriodo& periodo, const QList<qint32>& dipendenti,
                       qint32 ricalcoloDipendente, const QList<RigaPresenze>& righe, Avanzamento* avanzamento,
                       Sostituzione sostituzione = Sostituzione::Completa, const QString& percorso05 = {},
                       QByteArray* caricato = nullptr);
