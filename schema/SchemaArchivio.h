#pragma once

// Schema helpers: the routines through which the upgrade steps, the key check and the additions of the
// general databases change an archive's structure without knowing its present state. Calling one again on
// an archive that already has the wanted structure changes nothing.
//
// Every helper works on a connection the caller has opened and keeps; it shows nothing and returns the
// engine's error number and text, for the caller to show once. Tables and columns are found without regard
// to letter case. What SQLite cannot alter in place (a text widened, a type changed, a key added, replaced or
// dropped) is done by rebuilding the table inside a savepoint, so it nests in a caller's transaction and a
// failure leaves the table exactly as it was.

#include "data/Database.h"
#include "platform/Esito.h"
#include "schema/Catalogo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace SchemaArchivio {

// Column type codes of the data-definition interface the steps are written with.
enum CodiceTipo : int {
    TipoShort = 2,
    TipoLong = 3,
    TipoSingle = 4,
    TipoDouble = 5,
    TipoData = 7,
    TipoBit = 11,
    TipoByte = 17,
    TipoTesto = 202,   // text of `dimensione` characters (1 to 255)
    TipoMemo = 203,
};

// The catalogue type of a code; nothing for a code the archives do not use.
std::optional<Catalogo::Tipo> TipoDaCodice(int codice);

// A column as the file declares it (PRAGMA table_info).
struct ColonnaFile {
    QString nome;
    QString tipoDichiarato;               // as declared: "VARCHAR(20)", "INTEGER", ...
    std::optional<Catalogo::Tipo> tipo;   // the catalogue type it reads as; nothing for a foreign declaration
    int dimensione = 0;                   // characters, for text
    bool obbligatoria = false;            // NOT NULL
    QVariant predefinito;                 // the default's SQL text; null when there is none
    int posizioneChiave = 0;              // 1-based position in the primary key, 0 when not in it
};

struct TabellaFile {
    QString nome;                 // as stored
    QList<ColonnaFile> colonne;   // in the file's order
    QStringList chiave;           // primary-key columns in key order; empty when unkeyed

    int indice(const QString& colonna) const;   // case aside; -1 when missing
};

// The structure of a table; nothing (and no error) when the file has no such table.
Risultato<std::optional<TabellaFile>> LeggiTabella(const Connessione& cn, const QString& tabella);

// Adds the column when the table has none of that name. An existing column changes only when a text column
// is asked wider (type 202 with a larger size): it is never narrowed nor turned into another type. SQLite
// refuses a required column without a default: that error is returned. The zero-length flag has no effect:
// SQLite has no such property.
Esito AggiungiColonna(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo, int dimensione,
                      bool nullable, const QVariant& predefinito = {}, bool zeroLength = false);

// Makes the table with this first column (nullable) when the file has no table of that name; on an existing
// table it adds the column as AggiungiColonna does.
Esito CreaTabella(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo, int dimensione,
                  const QVariant& predefinito = {}, bool zeroLength = false);

// Gives the table the key "PrimaryKey" over `colonne` in that order. False when the table does not exist;
// True when the key was made or already had these columns in this order (then nothing is touched). Values
// that the key refuses (duplicates: extended codes 1555 and 2067; Null in a key column: 3058) return the
// error and keep the old key.
Risultato<bool> CreaChiavePrimaria(const Connessione& cn, const QString& tabella, const QStringList& colonne);

// Drops the table's primary key; nothing when it has none.
Esito EliminaChiavePrimaria(const Connessione& cn, const QString& tabella);

// Whether the table has a primary key; an error when the table does not exist.
Risultato<bool> HaChiavePrimaria(const Connessione& cn, const QString& tabella);

// Turns the column into a long integer when `tipo` is 3 and the column is of another type; any other code,
// or a missing column, changes nothing. A value that is not a whole number in the long range returns an
// error and leaves the table unchanged.
Esito ConvertiColonnaLong(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo);

// Makes the table again with these columns (same names and order as now; the declaration may differ) and
// this key, copying the rows by name, re-creating its indexes, triggers and the views that name it. For
// changes ALTER TABLE cannot make; the routines above call it.
Esito RicostruisciTabella(const Connessione& cn, const TabellaFile& nuova);

// The SQL declaration of a column: type (text and memo with COLLATE NOCASE), NOT NULL, DEFAULT.
QString DichiarazioneColonna(const ColonnaFile& c);

} // namespace SchemaArchivio
