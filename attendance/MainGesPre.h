#pragma once

// The data side of the monthly attendance: the reason rules, the day cells and the totaliser, the month
// key and the current month and employer, and the operations shared by the attendance windows, the
// exchange files and the imports.

#include "data/ValoriPresenze.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

class Avanzamento;
class Connessione;
class Recordset;

// --- Reason rules -----------------------------------------------------------------------------------------------

// DatiCausale, one reason's rules, is in data/ValoriPresenze.h.

inline constexpr int CausaliMassime = 99;

// Rules indexed by reason code 1 to 99; element 0 is unused and stays empty.
using ArrayCausali = std::array<DatiCausale, CausaliMassime + 1>;

// Fills the rules from TabCauPre read on cn; entries filled before a failure stay. A code outside 1 to 99
// is a failure.
Esito LeggiCausali(const Connessione& cn, ArrayCausali& causali);
// The same on cnARC04, with the hourglass; a failure shows the common error box. True when all were read.
bool CaricaCausali(ArrayCausali& causali);

// --- Day cells and the totaliser ------------------------------------------------------------------------------------

// ValoreGiorno, the content of a day cell, and the totaliser rule Totalizza are in data/ValoriPresenze.h.

// The row totals of the entry grid: the cells of the month's days as they stand (not trimmed), single
// precision. A cell or a total beyond single precision is an overflow error (6) naming the cell.
Risultato<TotaliCausale<float>> CalcolaTotaliRiga(const DatiCausale& causale, const QStringList& celleGiorni);
// A grid total as its cell shows it: "0.00" with the decimal comma, "0" for nothing.
QString TestoTotale(float totale);

// The stored totals of one row: the cells given (Null as empty), trimmed, double precision.
TotaliCausale<double> TotaliMemorizzati(const DatiCausale& causale, const QStringList& celle);

// --- Month key and current values
// -------------------------------------------------------------------------------------

// The key of month/year.
ChiavePeriodo ChiaveDelMese(int mese, int anno);

// PeriodoCorrente and CodErogCorrente, the month and the employer being worked on, are in data/ValoriPresenze.h.

// --- Reading the attendance tables ------------------------------------------------------------------------------

// "g01" .. "g31", the day cells of GesPresenzeLU.
QStringList CampiGiorni();
// Positions of the named fields in rs. A missing field is an error (3265, as reading a field by name that the
// row lacks), so that an archive short of a column fails instead of reading blanks.
Risultato<QList<int>> PosizioniCampi(const Recordset& rs, const QStringList& nomi);

// The text of a cell as read from the archive (a Null as the empty text), without a copy when it is one;
// `appoggio` holds a converted value.
const QString& TestoCella(const QVariant& valore, QString& appoggio);
// Checks that the table (a catalogue name) has every named column, with the error of PosizioniCampi, so that a
// SELECT may name only the columns it reads.
Esito VerificaCampi(const Connessione& cn, const QString& tabella, const QStringList& nomi);

// --- Operations ----------------------------------------------------------------------------------------------------

// True when the archive file exists or could be made from its template; false, after its box, for an attendance
// archive that cannot be read whole (left as it is).
bool VerificaArchivio(short codErog, const QString& percorsoArchivio, short numeroArchivio);

// Mode 0: the month of AusMeseTab (archive PathARC04); mode 1: the month "yyyymm" given in `mese`. The key goes
// into `periodo`. False, after a box, when no month was found.
bool LeggiPeriodo(short modo, ChiavePeriodo& periodo, const QString& mese = {});

// Recomputes and stores the totals of the month's rows (all workers when `dipendente` is 0) on the caller's
// connection, inside the caller's transaction when it has one. All rows or none: a failure undoes this call's
// updates and comes back without a box; the caller must not commit, and shows it with MostraErroreRicalcolo once
// its transaction is rolled back, so that no box stands while the archive's write lock is held.
Esito RicalcolaTotaliLU(const Connessione& cn, const ChiavePeriodo& periodo, Avanzamento* avanzamento,
                        qint32 dipendente = 0);
// The box of a failed recalculation: the busy message, or "Error n (text) in procedure RicalcolaTotaliLU...".
void MostraErroreRicalcolo(const Errore& errore);

// The automatic compilation of the menu: the month month/year (which becomes PeriodoCorrente) from the weekly
// timetables of the workers of Elenco (five digits each) into the current employer's archive 09, with the
// progress "COMPILAZIONE AUTOMATICA PRESENZE"; ends with "Operazioni eseguite.", or with the common error box
// and false on a failure (the workers written before it keep their rows).
bool CompilaPresenze(const QString& Elenco, int mese, int anno, Avanzamento* avanzamento);
