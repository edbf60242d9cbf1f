#pragma once

// The DL86/88 form of one worker and one calendar year, on its two layout models: page 1 (portrait) with the
// employer's identification or that of the worker's branch, the worker's personal data and the days worked in
// the year; page 2 (landscape) with a row a month (a mark for every day with something recorded, the month's
// days, pay, unpaid days and family-allowance days) and the totals. The run then writes the worked-periods
// workbook, the attachment page 1 announces.

#include "printing/FoglioPeriodiLavorati.h"

#include "data/Database.h"
#include "data/TabelleDP.h"
#include "platform/Esito.h"

#include <QString>

// What one run reads, for the two pages and the workbook.
struct DatiModelloDL8688 {
    QString codiceDipendente;   // as the caller passed it
    QString logo;               // the program folder's Immagini/INPS.jpg; empty when there is none
    Recordset erogante;         // the AnaErog row
    Recordset dipendente;       // the AnaDP row
    TabelleDP tabelleDP;        // the twelve data-field tables of archive 05, on the worker's rows
    // Yearly sums of the stored months: the days rounded to a whole number (halves to even).
    qint32 TotGG = 0;
    double TotRS = 0;
    double TotnGGr = 0;
    double TotRM = 0;
    double TotANF = 0;
    Recordset mesi;             // the worker's ContPresenze rows of the year, by Codi

    // Both the employer and the worker were found: the form has pages.
    bool trovati() const { return !erogante.vuoto() && !dipendente.vuoto(); }
    // The workbook's input: worker, employer and the months' day cells.
    DatiFoglioPeriodi datiFoglio() const;
};

// Reads the run's data for the worker (code as text) and the year from the employer's archives: AnaErog on
// cnErog, AnaDP, the sums and the months on a connection of the run to cnARC04's file with the annual archive
// PathARC10 attached by a bound path, archive 05 of the employer in the data folder. An employer or a worker
// that is missing leaves trovati() false and reads nothing else. Any failure is an error (an empty PathARC10
// or a file that is not there included); no connection stays open either way.
Esito LeggiDatiModelloDL8688(DatiModelloDL8688& dati, const QString& codiceDipendente, short anno,
                             short codErogante);

// Page 1 on its model; the worker's branch (DP1026, its whole part) is read from TabFiliali on cnARC04.
Esito StampaDL8688Pagina1(const DatiModelloDL8688& dati);
// Page 2 on its model, with the four yearly sums for the totals row.
void StampaDL8688Pagina2(const DatiModelloDL8688& dati, double TotRS, double TotnGGr, double TotRM,
                         double TotANF);

// The whole run, as the annual attendance window's "&Modello DL86/88" calls it after starting a job of type 0:
// the employer is the one the main window's picker made current (CodErogConnesso, which becomes
// CodErogCorrente), cnErog and cnARC04 open and PathARC10 set. Writes both pages, then the workbook (whose
// failures it reports and goes past), then shows the preview. An employer or worker that is missing writes no
// page and no workbook ("Non ci sono pagine da stampare!"); any other failure closes the page file and shows the
// common error box, and no preview.
void StampaModelloDL8688(const QString& codiceDipendente, short anno);
