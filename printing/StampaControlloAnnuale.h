#pragma once

// "CONTROLLO PRESENZE ANNUALE": one worker's stored months of one year from the annual attendance archive
// (ContPresenze of the archive at PathARC10), one row a month with the weekday letters, holidays, day values
// and the month's days, then the year's total. One landscape page.

#include <QString>

class Avanzamento;

// codiceDipendente: the worker code as text (no leading zeros). Needs a started plain job, cnErog and cnARC04
// (the employer's archive 04, with AnaDP) open and PathARC10 set. Sets CodErogCorrente. No month for the worker
// and year, or an employer missing from AnaErog, writes no page ("Non ci sono pagine da stampare!"); an empty
// PathARC10, a missing annual archive or any read failure shows the common error box and no preview. The
// progress window is unloaded on every path.
void StampaControlloAnnuale(const QString& codiceDipendente, short anno, short codErogante,
                            Avanzamento* avanzamento = nullptr);
