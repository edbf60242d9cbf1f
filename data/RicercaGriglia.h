#pragma once

// "Vai a" and "Cerca" of the grids that list numbered fields with their descriptions (column 1 the number,
// column 2 the description): bringing a row to the top of the view and searching the descriptions, asking
// after each hit whether to go on.

#include <QString>

class QTableWidget;

// The first data row whose column 1 reads exactly testo; -1 when none.
int RigaDelNumero(const QTableWidget* griglia, const QString& testo);

// Gives the grid the focus and makes the row current (in the current column) and the top row shown. It is
// the window's move, not the user's: no box is laid by it.
void PortaRigaInAlto(QTableWidget* griglia, int riga);

// Searches the descriptions of rows 1 to the last for testo, letter case ignored, from the first row. At each
// hit the row is brought to the top and the box asks intestazione + number + the description + "Continuare la
// ricerca?"; Yes goes on. True when the user ended the search (No or Cancel); false once the rows ran out,
// after "Nessuna ricorrenza trovata!".
bool CercaDescrizione(QTableWidget* griglia, const QString& testo, const QString& intestazione);
