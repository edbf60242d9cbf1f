#pragma once

// The print run of the Libro Unico attendance sheets of one month: one sheet for every chosen worker of every
// chosen employer who has attendance in the month, written into the current print job and shown in the
// preview at the end.

#include <QString>

class Avanzamento;

// elencoErog: three-digit employer codes without separator; elencoPerc: five-digit worker codes (with one
// employer the sheets follow it, each worker once, in the order of sort definition 10; with several employers
// every worker of each is printed); periodo: "m/yyyy" (one or two month digits).
// Needs a started job of type 103 or 104 and cnErog open. An employer missing from AnaErog is skipped without
// a message. A read of an employer's archives that fails (whatever SQLite answers) refuses that employer in one box
// and takes back his sheets; the others print. Any other failure shows the common error box and ends the run without
// a preview; either way the progress window is unloaded and every connection of the run is closed. With the official
// numbering on (off as delivered) each sheet is numbered and recorded; a print date that is neither a date nor "-"
// refuses the run, and a record that cannot be stored stops it with that sheet left out.
void StampaLibroUnico(const QString& elencoErog, const QString& elencoPerc, const QString& periodo,
                      Avanzamento* avanzamento = nullptr);

// Starts the job of the attendance sheet that the print settings choose: 103 (model Presenze01) with o6 set,
// 104 (Presenze02) when clear, Null or without a settings row. False when no job started: the settings could
// not be read (after the common error box) or the job start failed (after its own message).
bool InizializzaStampaPresenze();

// What "&Stampa foglio presenze" does once the workers are picked: nothing for an empty list; otherwise the
// job of the sheet model chosen by the print settings (103 with o6 set, else 104), then the run for the
// employer with the list and the month.
void MenuStampaLibroUnico(short codErogante, const QString& elencoPerc, int mese, int anno,
                          Avanzamento* avanzamento = nullptr);
