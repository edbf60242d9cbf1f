#pragma once

// The twelve tables of a worker's numbered data fields (DP) in an employer's archive 05, read as one group:
// CodiciDP (DP101-DP250, one character), DateDP (DP251-DP300, dates as "dd/mm/yyyy" text) and NumDP01 to
// NumDP10 (DP301-DP2000, 170 numbers to a table), each keyed by CodDipendente. The attendance prints and the
// annual attendance window open the group on their own connection to an archive 05, position it on each
// worker they print and read the fields of the current rows.

#include "data/Database.h"
#include "platform/Esito.h"
#include "platform/Valore.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct TabelleDP {
    // An empty optional is a closed table.
    std::optional<Recordset> CodiciDP;
    std::optional<Recordset> DateDP;
    std::array<std::optional<Recordset>, 10> NumDP;   // [0] is NumDP01, [9] NumDP10

    bool aperte() const;

    // Moves every open table to the worker's row (each table's own trova, but by a lookup built when the group
    // was opened); a table without a row for the worker ends at its end (fine()). True when CodiciDP has one.
    bool trova(qint64 codDipendente);

    // The recordset that holds field DP n (101..2000); nullptr outside those numbers or when closed.
    const Recordset* tabellaDi(int dp) const;
    // Field DP n on its table's current row: Empty when the number is outside 101..2000, the table is closed
    // or positioned past its rows; Null for a stored Null.
    Valore valore(int dp) const;

    // Filled by ApriTabelleDP: for each of the twelve tables, worker code -> row.
    std::array<QHash<qint64, int>, 12> righe;
    // Filled by ApriTabelleDP: for DP101..DP2000 ([n - 101]) the field's position in its table, -1 when the
    // table lacks it; the prints read every field of every worker. Empty: fields are found by name.
    std::vector<int> colonne;
};

// The table of field DP n: "CodiciDP" (101..250), "DateDP" (251..300), "NumDP" + two digits of
// ceil((n - 300) / 170) (301..2000: DP470 in NumDP01, DP471 in NumDP02); empty for any other number.
QString TabellaCampoDP(int dp);

// Opens the twelve tables on the connection (an archive 05), replacing what the group held. When one fails
// the group is left closed and the error names that table.
[[nodiscard]] Esito ApriTabelleDP(TabelleDP& tabelle, const Connessione& cnArc05);

// Closes the tables of the group that are open.
void ChiudiTabelleDP(TabelleDP& tabelle);
