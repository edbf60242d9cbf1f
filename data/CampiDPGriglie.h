#pragma once

// The descriptions of the numbered worker data fields of the current employer (table CampiDP of archive 04,
// through cnARC04), edited in three grids: one-character codes (DP101-DP250), dates (DP251-DP300) and
// numbers (DP301-DP2000). Row 0 of a grid is the header; column 1 holds the field number, column 2 the
// description. An edited description carries the back colour ColoreModificato.

class QTableWidget;

// Mode 0 fills the three grids from CampiDP (grid 1 row r is DP 100 + r, grid 2 DP 250 + r, grid 3 DP 300 + r;
// numbers above 2000 are skipped); mode 1 fills grid 1 with the monthly variables of TeSCa (row r is variable
// r). Each grid must already have its rows. A failure shows the common error box and stops the load there;
// the result tells whether it completed.
bool CaricaGriglieCampiDP(short modo, QTableWidget* griglia1, QTableWidget* griglia2, QTableWidget* griglia3);

// Writes the marked descriptions of the grids whose bit (1, 2, 4) is set in maschera, all in one transaction.
// A failure shows the common error box and writes nothing, so that the marks still name every description
// to save; the result tells whether the save completed.
bool SalvaGriglieCampiDP(QTableWidget* griglia1, QTableWidget* griglia2, QTableWidget* griglia3, short maschera);
