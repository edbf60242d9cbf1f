#pragma once

// The family-allowance lookup over the read-only tables ANFTabelle and ANFAssegni of TirvoTab.mdb: the years,
// a year's tables, a table's bands as the grid shows them, the band of an income and the amount of a family
// size. Every value reaches SQL as a bound parameter.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace CalcoloANF {

// One entry of the table list: "numtabella - Descrizione" with its IDTabella.
struct VoceTabella {
    qint32 id = 0;
    QString testo;
};

// A band found for an income: its number and its amounts C1..C12 (Null where the table gives none).
struct FasciaTrovata {
    int fascia = 0;
    QList<Valore> importi;
};

// Tables 401 to 407 give twelve family sizes, all others seven.
bool DodiciComponenti(qint32 idTabella);
int NumeroComponenti(qint32 idTabella);

// The number under which data field 608 holds a table code: the listed codes (case matters), 0 for the empty
// text, else the value of a text that is wholly a whole number; anything else gives 0.
double TDP608(const QString& codice);
// The table number of a table-list text: TDP608 of its first three characters with blanks trimmed, as a 16-bit
// integer; a number outside 16 bits gives 0.
int NumeroTabella(const QString& testoTabella);

// The years of ANFTabelle, as the query returns them.
Risultato<QStringList> Anni(const Connessione& cn);
// The tables of a year (Anno compared as text).
Risultato<QList<VoceTabella>> Tabelle(const Connessione& cn, const QString& anno);
// Mode 0 the description, mode 1 the notes of a table; no row, a Null or any other mode give "".
Risultato<QString> DescNote(const Connessione& cn, int modo, qint32 idTabella);
// The grid rows of a table's bands in band order: Fascia, FasciaDA and FasciaA as "#,##0.00" (empty when
// Null), then one amount per family size as "#,##0.00" or "-" when empty.
Risultato<QList<QStringList>> RigheFasce(const Connessione& cn, qint32 idTabella);
// The first band whose limits (both inclusive) hold the income; nothing when none does.
Risultato<std::optional<FasciaTrovata>> CercaFascia(const Connessione& cn, qint32 idTabella, double reddito);

// The amount of a family size typed as text: only "1" to "7" (to "12" on the twelve-column tables) name an
// amount column; anything else (0, "05", 8 on a seven-column table) has no amount. An empty amount is 0.
std::optional<double> Importo(const FasciaTrovata& fascia, const QString& componenti, qint32 idTabella);

} // namespace CalcoloANF
