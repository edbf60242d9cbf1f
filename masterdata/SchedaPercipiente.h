#pragma once

// A worker's record: one row keyed by his code in each of 23 tables, AnaDP (archive 04), CodiciDP, DateDP and
// NumDP01..NumDP10 (archive 05), VarDP01..VarDP10 (archive 07), plus his processing results in TabRisultati
// (archive 08). The record is created and deleted whole, each in one transaction over the current employer's
// archives (PathARC04, PathARC05, PathARC07, PathARC08) attached to one connection, so a failure leaves no
// row of a new code anywhere, or a deleted worker whole. His rows of archive 06, AnaFami and the attendance
// tables are never touched.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// The 22 data tables of a record besides AnaDP, with their archive number (5 or 7), in writing order.
struct TabellaScheda {
    QString nome;
    int archivio = 0;
};
const QList<TabellaScheda>& TabelleScheda();

// The outcome of writing a new record.
struct EsitoCreazione {
    Esito esito;             // a failure of the archives: nothing written
    bool occupato = false;   // the code was taken since it was picked: nothing written
    qint64 proposto = 0;     // then the next free code after it (going round), 0 when none is left
};

// Writes the fresh record of `codice`: AnaDP with empty Cogd and Nomd, s08 = utente, d10 = oggi, and a
// key-only row in each data table. All or nothing, in one transaction that holds the write lock of the archives
// from before the check that the code is still free to the commit, so that two clerks never get the same code.
[[nodiscard]] EsitoCreazione CreaSchedaPercipiente(qint64 codice, const QString& utente, const QDate& oggi);

// Deletes the record of `codice` and, when archive 08 exists, his TabRisultati rows. All or nothing; rows
// already missing are no error.
[[nodiscard]] Esito EliminaSchedaPercipiente(qint64 codice);

// How the worker window asks for a new code: frmCerca in mode 2, giving NuovoCodice (below 1: none).
using SceltaNuovoCodice = std::function<qint64()>;

// The worker window's "&Nuovo": asks `scelta` for the code; below 1 nothing happens. Otherwise writes the
// record with the user name and today's date and says "Creazione dipendente n eseguita." in the status bar.
// When another clerk took the code meanwhile it proposes the next free one (OK creates that, Annulla nothing);
// a failure shows the common error box when a statement failed, then the warning "Creazione dipendente n non
// eseguita!!!", also in the status bar. Returns the code created, 0 when none. The window then reloads its
// recordsets and its worker picker and selects the new worker.
qint64 CreazioneDipendente(const SceltaNuovoCodice& scelta);

// The worker window's "&Elimina" for the worker it shows: never worker 1 (nor a code below 1); asks the
// question, No being the default, titled with the window's caption; on Yes deletes the record and says
// "Cancellazione dipendente n eseguita." in the status bar; a failure shows the common error box and keeps
// the worker whole. Returns true when the worker was deleted; the window then reloads and shows worker 1.
bool CancellazioneDipendente(qint64 codice, const QString& titoloFinestra);

// The AnaDP column of personal field DP n (1..100): the Campo of the row IDDP = n of CampiDP in the general
// tables (cnTab), accepted only when AnaDP has that column. An error when the row is missing, its Campo empty
// or unknown, or the read fails.
Risultato<QString> ColonnaCampoAnagrafico(int n, const Connessione& cnTabelle);
