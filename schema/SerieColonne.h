#pragma once

// The numbered column series of the archives: day cells g01..g31, worker data fields DP1..DP100 (personal
// columns of AnaDP) and DP101..DP2000 in CodiciDP, DateDP and NumDP01..NumDP10, monthly variables VM1..VM1000
// in VarDP01..VarDP10. Only these names, built from validated numbers or checked against the catalogue, are
// ever composed into SQL text.

#include <QString>

namespace SerieColonne {

// Day cell of day 1..31: "g05"; empty outside the range.
QString ColonnaGiorno(int giorno);

// Worker data field 101..2000: table, column ("DP" and n without leading zeros) and position in its table
// (the key CodDipendente is position 0). Fields 1..100 lie in "AnaDP", addressed by name only (position -1,
// column through ColonnaAnagraficaDP). Outside 1..2000: empty texts and -1.
QString TabellaCampoDP(int n);
QString ColonnaCampoDP(int n);
int PosizioneCampoDP(int n);

// Field 1..100: the AnaDP column that `campo` (the Campo of the field's CampiDP row in the general tables)
// names, spelt as the catalogue spells it; empty when n is outside 1..100 or AnaDP has no such column, so
// that a stray Campo never reaches SQL text.
QString ColonnaAnagraficaDP(int n, const QString& campo);
// Number of the NumDP table of field 301..2000 (1..10), 0 outside.
int NumeroTabellaNumDP(int n);

// Monthly variable 1..1000: "VarDP01".."VarDP10", "VM" and n, position (key at 0).
QString TabellaVariabile(int n);
QString ColonnaVariabile(int n);
int PosizioneVariabile(int n);

} // namespace SerieColonne
