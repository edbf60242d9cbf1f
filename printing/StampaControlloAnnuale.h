#pragma once

// "CONTROLLO PRESENZE ANNUALE": one worker's stored months of one year from the annual attendance archive
// (ContPresenze of the archive at PathARC10), one row a month with the weekday letters, holidays, day values
// and the month's days, then the year's total. One landscape page.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>

class Avanzamento;

// The name under which the annual archive joins the worker's archive.
inline const QString AliasArchivioAnnuale = QStringLiteral("Arc10");

// A connection of the caller's own on cnARC04's file with the annual archive PathARC10 attached (by a bound
// path) as AliasArchivioAnnuale. An error when cnARC04 is not open, or PathARC10 is empty or names no file.
Risultato<Connessione> ConnessioneAnnuale();
// On such a connection: the worker's stored months of the year (ContPresenze.*, with "cono", surname and name,
// and "CodFis" of AnaDP), ordered by Codi; a worker missing from AnaDP has none.
Risultato<Recordset> MesiAnnuali(const Connessione& cn, qint64 dipendente, short anno);

// codiceDipendente: the worker code as text (no leading zeros). Needs a started plain job, cnErog and cnARC04
// (the employer's archive 04, with AnaDP) open and PathARC10 set. Sets CodErogCorrente. No month for the worker
// and year, or an employer missing from AnaErog, writes no page ("Non ci sono pagine da stampare!"); an empty
// PathARC10, a missing annual archive or any read failure shows the common error box and no preview. The
// progress window is unloaded on every path.
void StampaControlloAnnuale(const QString& codiceDipendente, short anno, short codErogante,
                            Avanzamento* avanzamento = nullptr);
