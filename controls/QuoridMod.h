#pragma once

// The routines the library's controls share. Where the program's helpers already do the same, these are
// the same functions (a single implementation in the base library), with the library's policy: silent.

#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Valore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QListWidget;

namespace QuoridMod {

// The value unless it is Null; for Null the default, or the integer 0 without one. Empty stays Empty.
Valore Nz(const Valore& valore, const std::optional<Valore>& predefinito = std::nullopt);

// An Italian number text made readable by Val: every "." leaves the caller's text (thousands marks), and
// the result has the first "," as decimal point ("1.234.567,89" gives "1234567.89", the caller keeps
// "1234567,89").
QString NormalizzaNumero(QString& testo);

using ::Arrotonda;

// Days of the month, Gregorian; 31 for any month outside 1..12.
int GiorniMese(int mese, int anno);

// Date check: Tipo 0 exactly "dd/mm/yyyy", Tipo 1 exactly "mm/yyyy", digits and "/" in their places; with
// speciale a zero day (and for Tipo 0 any month and year, for Tipo 1 a zero month) is allowed. Any other Tipo:
// true.
bool ControllaData(const QString& testo, bool speciale, int tipo);

// A date as typed, in the form "dd/mm/yyyy" when it can be read so: eight digits as ddmmyyyy, or a day and a
// month of one or two digits and a four-digit year parted by "/" ("1/2/2009" gives "01/02/2009"). Any other
// text comes back as it is.
QString CompletaData(const QString& testo);

using ::CifraDoppia;
using ::VerificaCodiceFiscale;

// The text without any occurrence of carattere.
QString EliChar(const QString& testo, const QString& carattere);

// The first index from primo to ultimo, in display order, whose key matches the search text as a Like
// pattern, or -1. Key mode "S" (by name): the item without its 8-character code tail; "N" (by code): its
// first 5 characters; apostrophes are dropped from both keys and from the search text. Any other mode: the
// whole item.
int CercaIndice(int primo, int ultimo, const QString& testo, const QString& modoChiave,
                const std::function<QString(int)>& voce);

// The same search on a list box: the hit becomes selected.
bool CercaInLista(int primo, int ultimo, const QString& testo, const QString& modoChiave, QListWidget& lista);
// The same search on a combo box: the hit becomes its current item (raising its change of item).
bool CercaInCombo(int primo, int ultimo, const QString& testo, const QString& modoChiave, QComboBox& combo);

// Opens a database file; on failure a connection that is not open, and no message: each caller decides
// what a missing connection means. The files carry no password of their own, so the password (when the
// caller has one, always PasswordDatabase()) is accepted as the program's opener accepts it.
Connessione GetADOcn(const QString& percorso, const std::optional<QString>& password = std::nullopt);

// The program's reader, which is silent already: an error result (and ok false) on failure.
using ::GetADOrs;

// The one switch that silences the validator's warning boxes, shared by every validator of the thread.
bool VisMsgBoxStop();
void ImpostaVisMsgBoxStop(bool silenzia);

} // namespace QuoridMod
