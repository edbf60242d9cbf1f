#pragma once

// The 23 duplicable tables of the current employer's ARC04 (index 0-22): the panel's boxes, the default copy
// ranges `Limiti`, and the copy rule of each. The panel, the copy engine, the schema save and the run by schema
// all read this one table.

#include "data/Database.h"
#include "duplication/RegoleDuplicazione.h"
#include "platform/Esito.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Duplicazione {

constexpr int NumeroTabelle = 23;
// Index of a table's second range in `Limiti` (tables 4, 5, 6).
constexpr int SecondoIntervallo = 50;
constexpr int VociLimiti = 57;

// How the range of a table is written and tested.
enum class GenereChiave {
    Numero,      // a numeric key between the numbers of From and To
    Testo,       // a text key between the texts From and To (the test reads their numbers)
    Carattere,   // one character, from From's first to To's first (table 7, boxes TM)
    Posizione,   // a row or column number, not a key of the table
    Nessuna,     // whole table or first row, no range
};

struct VoceTabella {
    int indice = 0;
    QString didascalia;    // caption of C1(i)
    QStringList tabelle;   // the tables copied
    QString chiave;        // the range key
    GenereChiave genere = GenereChiave::Numero;
    int casellaDa = -1;               // index of the first range's From box (TN, or TM for table 7); -1 none
    bool secondoIntervallo = false;   // TN(100 + 2i), TN(101 + 2i)
    QString minimo, massimo;          // fixed default of `Limiti`(i)
    RegolaDuplicazione regola;        // null: the table is not copied
};

using Limiti = QList<QPair<QString, QString>>;

const std::array<VoceTabella, NumeroTabelle>& TabellaDuplicazione();

// The captions of the tables, joined by ", ".
QString Didascalie(const QList<int>& tabelle);

// The label of the first and second range of a table in `Limiti`.
inline int VoceLimiti(int tabella, bool secondo = false) { return secondo ? SecondoIntervallo + tabella : tabella; }

// The fixed pairs: the table's defaults, 1-9 for 6, 1-40 for 56, 0-0 for 54 and 55, the rest empty.
Limiti LimitiFissi();

// `ImpostaLimiti`: the fixed pairs, then the lowest and highest keys of the current archive for 9, 12, 15, 19,
// 21 (under the export-tables switch), 54 and 55. A failing query keeps the fixed pair of its entry; the first
// error comes back in `errore`.
Limiti ImpostaLimiti(const Connessione& cnARC04, bool tabelleExport, std::optional<Errore>* errore = nullptr);

// The highest branch code of TabFiliali (table 5's Max on ticking), read on a connection of its own.
Risultato<QString> MassimoFiliali(const QString& percorsoARC04);

// The range test of the runs: Min of entry `voce` not above the number of From nor of To; table 7 compares the
// texts by character codes. The maximum is not consulted.
bool IntervalloValido(const Limiti& limiti, int voce, const QString& da, const QString& a);

// The save's test of a schema line: numeric for every entry, table 7 included.
bool IntervalloValidoSchema(const Limiti& limiti, int voce, const QString& da, const QString& a);

} // namespace Duplicazione
