#pragma once

// The reason-code table as its window edits it: the grid's columns, the help text of each column, the rules
// of the boxes laid over the cells, and the reading and the writing of TabCauPre. The window (KovFrmCauPre)
// only shows the grid and wires these rules to it.

#include "attendance/MainGesPre.h"
#include "data/EditorGriglia.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace TabellaCausali {

// Grid columns: 0 an empty narrow column, 1 to 11 the columns of TabCauPre below.
enum Colonna {
    ColVuota = 0,
    ColCodi,
    ColCodExt,
    ColCaus,
    ColVmor,
    ColVmgg,
    ColCagg,
    ColOpe,
    ColBlocco,
    ColStampa,
    ColTipo,
    ColEvento,
    NumeroColonne
};

// Rows 0 and 1 are the header rows; the reasons follow.
inline constexpr int RigheIntestazione = 2;
inline constexpr int PrimaRigaCausale = 2;

// The texts of one grid row, by column (column 0 stays empty).
using RigaCausale = std::array<QString, NumeroColonne>;

struct DescrizioneColonna {
    QString intestazione0;
    QString intestazione1;
    int larghezza = 0;                 // twips
    Qt::Alignment allineamento;        // of the reason cells; empty: the grid's default
};

// The set-up of every grid column at opening.
const std::array<DescrizioneColonna, NumeroColonne>& Colonne();

// NoteColonne: the help text of each column, 0 to the last.
QStringList NoteColonne();

// The grid cells of each stored reason, in code order: Codi, Ope, Stampa and Tipo as stored, the other texts
// trimmed, the numbers as texts (empty when Null), Blocco "X" when not 0. A failure leaves `righe` empty; damage of
// the 04 comes in its words (DannoArchivio).
Esito LeggiTabCauPre(const QString& percorso04, QList<RigaCausale>& righe);

// Replaces TabCauPre of archive 04 with the rows that have a code (cells trimmed) and deletes the GesPresenze
// rows of archive 09 whose reason is no longer saved (none when no code is saved), as one unit of work: on any
// failure neither table changes. GesPresenzeLU is never touched.
Esito ScriviTabCauPre(const QString& percorso04, const QString& percorso09, const QList<RigaCausale>& righe);

// True when no row from 1 to the last, `riga` apart, holds the code `testo` in column 1. Codes compare as
// numbers ("05" and "5" are the same reason); an empty text matches the empty code of header row 1.
bool CodiceUnico(const QStringList& codiciGriglia, const QString& testo, int riga);

// The rules of the boxes over the grid: TN(0) on the code (required, 1 to 999, unique: a code another row
// holds is refused with "Codice causale già presente!"), TM(0) on the texts and
// flags, TN(1) on the monthly variables and the event. `codiciGriglia` gives column 1 of every grid row.
RegoleGriglia RegoleCausali(std::function<QStringList()> codiciGriglia);

} // namespace TabellaCausali
