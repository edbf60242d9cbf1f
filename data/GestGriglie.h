#pragma once

// Grid helpers of the data windows, on Qt table widgets used as the system's flex grids: row 0 is the header
// row held as an ordinary row, the current cell is the table's current cell, and a cell's back colour is kept
// as the system's integer (read back by the windows, for instance to find the edited cells) and only painted
// through Vb::InQColor. The routines keep no state of their own.

#include "platform/Vb.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QTableWidget;
class QWidget;

// The back colour of the input box that has the focus (light cyan).
constexpr Vb::Colore ColoreFocus = 0xFFFFC0;
// The mark of a grid cell edited and not yet saved; the same value as the validator's ColoreValido.
constexpr Vb::Colore ColoreModificato = 0xC0FFC0;

// --- Flex-grid members on a table widget -------------------------------------------------------------------

// Header rows at the top (FixedRows); a table that never set it has 1, as the flex grid.
int FixedRows(const QTableWidget* griglia);
void ImpostaFixedRows(QTableWidget* griglia, int righe);

// CellBackColor of one cell: the colour last given, 0 (the standard colour) when none was.
Vb::Colore ColoreCella(const QTableWidget* griglia, int riga, int colonna);
// Colour 0 gives the cell back the grid's standard colour.
void ImpostaColoreCella(QTableWidget* griglia, int riga, int colonna, Vb::Colore colore);

// A length in twips (1440 per inch) on the control's screen, for column widths and window sizes.
int TwipsInPixel(const QWidget* controllo, int twips);

// RowIsVisible: some part of the row lies in the visible part of the grid.
bool RigaVisibile(const QTableWidget* griglia, int riga);
// TopRow.
int RigaInAlto(const QTableWidget* griglia);
void ImpostaRigaInAlto(QTableWidget* griglia, int riga);

// The back colour a control was given through EvidenziaFocus (or by the validator's verdict), 0 when none.
Vb::Colore ColoreSfondo(const QWidget* controllo);
// Gives a control its back colour: the colour is kept in its property "BackColor"; a control that declares
// that property paints it itself, any other is painted here.
void ImpostaColoreSfondo(QWidget* controllo, Vb::Colore colore);

// --- The routines of the grid windows ------------------------------------------------------------------------

void EvidenziaFocus(QWidget* controllo, Vb::Colore colore = ColoreFocus);

// The design's font: Arial of the given size in points.
QFont FontArial(double punti);

// False when the cell lies outside the grid (nothing is written then).
bool ScriviCella(QTableWidget* griglia, int riga, int colonna, const QString& testo);
QString LeggiCella(const QTableWidget* griglia, int riga, int colonna);

// Colours the block primaRiga..ultimaRiga by colonna..ultimaColonna, one row at a time. A negative last row
// or last column becomes the first row or the column, written back into the caller's variables.
void ColoraRighe(QTableWidget* griglia, int primaRiga, int colonna, Vb::Colore colore, int& ultimaRiga,
                 int& ultimaColonna);
// Colours the column from row 1 to the last row, then leaves (1, colonnaDopo) current.
void ColoraColonna(QTableWidget* griglia, int colonna, Vb::Colore colore, int colonnaDopo = 1, int rigaDopo = 1);
// Colours from (riga, colonna) to the last row and the last column, then selects that single cell.
void ColoraDaRiga(QTableWidget* griglia, int riga, int colonna, Vb::Colore colore,
                  std::optional<int> ultimaColonna = std::nullopt);
// Mode 0 removes the rows from primaRiga on (FixedRows becomes 0); mode 1 blanks the cells from primaRiga
// and primaColonna on, keeping rows and colours; any other mode does nothing.
void PulisciGriglia(QTableWidget* griglia, int primaRiga = 1, int primaColonna = 1, short modo = 0);
// After Enter (key 13) in a box over the grid: gives the grid the focus and moves its current cell. Mode 0
// across and then down to colonnaRitorno, mode 1 down, mode 2 down to colonnaModo2; after the last row back
// to the first data row; a new row out of view becomes the top row.
void AvanzaConInvio(short tasto, QTableWidget* griglia, short colonnaRitorno, short modo = 0,
                    short colonnaModo2 = 0, std::optional<int> ultimaColonna = std::nullopt);
// True when no data row holds the text in column 1 (exact comparison).
bool NonInColonna1(const QTableWidget* griglia, const QString& testo);
// The texts of every cell from row primaRiga down, one text per row: what a window keeps as loaded or saved to
// tell unsaved edits.
QStringList TestiGriglia(const QTableWidget* griglia, int primaRiga = 1);

// --- Building the data windows ----------------------------------------------------------------------------------

// A grid of a data window: no header sections of its own (row 0 is the header row), the narrow first column
// kept, one cell selected at a time, no word wrap.
QTableWidget* NuovaGriglia(int righe, int colonne, QWidget* padre, const QString& nome);
// The bar "Toolbar1" along the bottom of a data window, `altezza` twips high, with the buttons "cmdPulsanti(i)"
// (1335 x 375 twips, Arial 8.25) from the left; a click on button i calls clic(i). pulsanti receives them.
QWidget* BarraPulsanti(QWidget* finestra, const QStringList& titoli, int altezza,
                       const std::function<void(int)>& clic, QList<QPushButton*>* pulsanti = nullptr);
// Closes a window: its MDI frame when it is an MDI child, else the window itself.
void ChiudiFinestraFiglia(QWidget* finestra);
