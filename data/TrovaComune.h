#pragma once

// The municipality lookup on the municipalities database of the program folder (TirvoComuni.mdb, read only):
// the cadastral code, postal code, name, region code or tax rate of a municipality by name and province,
// asking the user to confirm each match when the name is given only in part.

#include "platform/Esito.h"
#include "platform/Valore.h"

#include "data/Database.h"

#include <QHash>
#include <QString>

#include <optional>

// TirvoComuni.mdb of the program folder.
QString PercorsoComuni();

// The date of the municipality data (table Aggiornamento) on an open connection to that database, as
// "dd/mm/yyyy"; nothing when the table has no row.
Risultato<std::optional<QString>> DataAggiornamentoComuni(const Connessione& cn);

// What TrovaComune searches for and returns (out 1 and out 2 are its optional extra values).
//  1, 2, 3, 4  name begins with; the user confirms a row; Codice, CAP, Comune, Codice (+ out 1 Aliquota)
//  5           the date of the data, "dd/mm/yyyy" (name and province not needed)
//  6           exact name; CodReg
//  7           exact name; Codice, out 1 Aliquota, out 2 CodReg
//  8           exact name; Aliquota ("0" when missing), out 2 Codice
//  9           exact name; Codice
//  20          name begins with; CAP of the first match, without asking
// Any other mode asks like 1, but a Yes takes nothing from the row.
namespace ModoComune {
inline constexpr short Codice = 1;
inline constexpr short CAP = 2;
inline constexpr short Nome = 3;
inline constexpr short CodiceEAliquota = 4;
inline constexpr short DataAggiornamento = 5;
inline constexpr short Regione = 6;
inline constexpr short CodiceAliquotaRegione = 7;
inline constexpr short Aliquota = 8;
inline constexpr short CodiceEsatto = 9;
inline constexpr short PrimoCAP = 20;
} // namespace ModoComune

// Looks the municipality up by its name (blanks around it removed) and its province. `precedente` is what the
// calling box holds: it comes back when the user refuses every match or cancels, and when the database
// cannot be read (after its box). `annullato` becomes true at the first No or Cancel. Without a province or a
// name (mode 5 aside) the result is empty and nothing is opened. Matches are proposed in name order.
QString TrovaComune(short modo, const QString& comune, const QString& provincia, const QString& precedente,
                    bool& annullato, Valore* altro1 = nullptr, Valore* altro2 = nullptr);

// The lookups of a long run (one per row of an import): the database opened once, the municipalities of each
// province read once, and the modes that ask nothing (6 to 9 and 20) answered as TrovaComune answers them; any
// other mode goes to TrovaComune.
class RicercaComuni {
public:
    RicercaComuni();
    ~RicercaComuni();
    RicercaComuni(const RicercaComuni&) = delete;
    RicercaComuni& operator=(const RicercaComuni&) = delete;

    QString trova(short modo, const QString& comune, const QString& provincia, const QString& precedente,
                  bool& annullato, Valore* altro1 = nullptr, Valore* altro2 = nullptr);

private:
    Connessione cn_;
    bool aperta_ = false, nonApribile_ = false;
    QHash<QString, Recordset> province_;   // by province, its letters in lower case
};
