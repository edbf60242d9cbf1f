#pragma once

// The monthly auxiliary table of an employer as its window edits it: 40 values (a text, four dates kept as
// "dd/mm/yyyy" and 35 numbers) in the one row of AusMeseTab, addressed by position, each with its description
// in AusMeseDes. This class holds the grid's set-up, the rules of the boxes laid over its cells, the check of
// the required values and the reading and writing of both tables; KovFrmAusMese only shows the grid.

#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace AusiliariaMese {

inline constexpr int NumeroValori = 40;
// Row 0 is the header row; row i (1 to 40) holds value i.
inline constexpr int NumeroRighe = NumeroValori + 1;

enum Colonna { ColVuota = 0, ColCodice, ColDescrizione, ColValore, NumeroColonne };

// Values 1 to 5 are texts (value 1 free, 2 to 5 dates); 6 to 40 numbers with five decimals.
inline constexpr int UltimoTesto = 5;
// Values 1 to 4 cannot be confirmed blank.
inline constexpr int UltimoObbligatorio = 4;

struct DescrizioneColonna {
    QString intestazione;
    int larghezza = 0;            // twips
    Qt::Alignment allineamento;   // of the data cells; empty: the grid's default
};

const QList<DescrizioneColonna>& Colonne();

// The back colour of the value numbers in column 1.
inline constexpr Vb::Colore ColoreCodici = 0xE0E0E0;

// The cell text of a stored value: values 1 to 5 as text, 6 to 40 "#,##0.00000"; Null gives an empty text.
QString TestoValore(int valore, const Valore& memorizzato);

// The grid's load (CaricaAusMese): writes, row by row, the value number, the description of the i-th row of
// AusMeseDes by IDDeco and value i, through `scrivi`. An empty description table loads nothing. A description
// table with fewer than 40 rows, or a value table without its row, stops the load with an error where it
// found out; the cells written so far stay. `completo` tells whether every row was loaded.
Esito CaricaAusMese(const Connessione& cn, const std::function<void(int riga, int colonna, const QString&)>& scrivi,
                    bool* completo = nullptr);

// The save (SalvaAusMese) of the 40 descriptions and the 40 value texts of the grid, as one unit of work:
// description i into the i-th row of AusMeseDes by IDDeco, value i into column i - 1 of the value row (1 to 5
// the text unchanged, 6 to 40 the text read as an Italian number, empty as 0). A missing description or value
// row is a failure, and on any failure neither table changes.
Esito SalvaAusMese(const Connessione& cn, const QStringList& descrizioni, const QStringList& valori);

// ControllaObbligatori: the values (1 to 4) among `valori` (value 1 first) that are blank after trimming.
QList<int> ValoriObbligatoriVuoti(const QStringList& valori);

// A month written "00/mm/yyyy", as values 2 to 4 accept it beside a date: day "00", a month from 1 to 12 and a
// numeric year.
bool MeseScritto(const QString& testo);
// A date written "dd/mm/yyyy".
bool DataScritta(const QString& testo);

// What the boxes share with the window: whether the date box serves values 2 to 4 (GiornoZeroAmmesso).
struct StatoCaselle {
    bool giornoZeroAmmesso = false;
};

// The boxes over the grid: TM(0) on the descriptions and value 1, DT(0) on values 2 to 5 (a zero day allowed;
// values 2 to 4 refuse, without a message, an empty text and a text that is neither a date nor a month
// "00/mm/yyyy"), ND(0) on values 6 to 40 (five decimals). Enter walks down the column.
RegoleGriglia RegoleAusMese(std::shared_ptr<StatoCaselle> stato);

} // namespace AusiliariaMese
