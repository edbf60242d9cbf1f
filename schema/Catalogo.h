#pragma once

// The table catalogue: every database of the system with its tables, keys, ordered columns and saved
// queries. The template generator makes the shipped files from it; the schema verification and the upgrade
// steps read the same description. Column order is part of the contract: several procedures read or copy
// columns by position, so a template and an upgraded archive must agree.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Catalogo {

// Jet column types, declared in SQLite so that PRAGMA table_info keeps them readable.
enum class Tipo { Long, Short, Byte, Single, Double, Date, Bit, Text, Memo };

// The earlier shape of a column that an upgrade step changed (type, size), and the step that changed it.
struct FormaPrecedente {
    QString passo;   // label of the step that brought the column to its present shape
    Tipo tipo = Tipo::Text;
    int dimensione = 0;
};

struct Colonna {
    QString nome;
    Tipo tipo = Tipo::Text;
    int dimensione = 0;   // characters, for Text only
    bool nullable = true;
    QVariant predefinito;   // invalid: no default
    QString origine;        // what made it: "template", "step 2.0321", "general L19", "shipped"
    std::optional<FormaPrecedente> precedente;
    // The type came from the fixed rule (codes and counts long, amounts double, flags bit, text sizes from a
    // named twin, else text(255)), not from a statement of the system.
    bool dedotta = false;
    QString regola;   // the reason of an inferred type

    // Builders, so that the catalogue reads as a list.
    // clang-format off
    Colonna& da(const QString& o) { origine = o; return *this; }
    Colonna& def(const QVariant& v) { predefinito = v; return *this; }
    Colonna& obbligatoria() { nullable = false; return *this; }
    Colonna& prima(const QString& passo, Tipo t, int n = 0) { precedente = FormaPrecedente{passo, t, n}; return *this; }
    Colonna& dedotto(const QString& r) { dedotta = true; regola = r; return *this; }
    // clang-format on
};

struct Tabella {
    QString nome;
    QList<Colonna> colonne;
    QStringList chiave;      // empty: no key
    QString origine;         // what made the table
    QString origineChiave;   // what made the key when it differs ("step 1.5", "key check")
    // The key the table had until the step of `origineChiave` replaced it, and what made that one; empty
    // when the table had none before.
    QStringList chiavePrecedente;
    QString origineChiavePrecedente;
    // Seed rows: column name -> value; the other columns take their defaults.
    QList<QList<QPair<QString, QVariant>>> righe;
    // What made the seed rows (fixed and computed ones): the table's origin unless a later step added them.
    // Empty in a shape below that origin: the table holds none.
    QString origineRighe;
    QString eliminataDa;   // a table of Database::passate: the step that dropped it

    const Colonna* colonna(const QString& nome) const;   // case-insensitive
    int indice(const QString& nome) const;               // -1 when missing
};

struct Vista {
    QString nome;
    QString sql;   // the SELECT
};

// Where a database lies.
enum class Luogo { Programma, Dati, Erogante, Backup };

struct Database {
    QString nome;   // file name, "TirvoGen4.mdb"; for employer archives "ARC04"
    Luogo luogo = Luogo::Programma;
    QList<Tabella> tabelle;
    QList<Vista> viste;
    // Tables that lived between two steps and are gone from the present shape (made by one step, dropped by
    // a later one): only the shape of an earlier label holds them.
    QList<Tabella> passate;

    const Tabella* tabella(const QString& nome) const;   // case-insensitive
    const Vista* vista(const QString& nome) const;
};

// Every database: the program-folder files (setup, work, general tables, municipalities, ArchSet template,
// TirvoGen1..24 templates) and the data-folder employers database ArchErog.mdb.
const QList<Database>& Databases();
// By file name, case-insensitive; nullptr when unknown.
const Database* TrovaDatabase(const QString& nome);
// The template of an employer archive number (4 -> "TirvoGen4.mdb"; 6 and 66 -> "TirvoGen5.mdb").
QString ModelloArchivio(int numero);

// SQL type text of a column: INTEGER, SMALLINT, TINYINT, FLOAT, DOUBLE, DATETIME, BOOLEAN,
// VARCHAR(n) COLLATE NOCASE, TEXT COLLATE NOCASE.
QString TipoSql(Tipo tipo, int dimensione);
QString TipoSql(const Colonna& c);
// Jet name of a type, as the catalogue writes it: long, short, byte, single, double, date, bit, text(n), memo.
QString NomeTipo(Tipo tipo, int dimensione);
// A default value as SQL text: numbers as they are, Booleans -1/0, dates 'yyyy-MM-dd', anything else quoted
// text with its quotes doubled; NULL for a null value.
QString LetteraleSql(const QVariant& v);
// CREATE TABLE text of a table (identifiers from the catalogue only).
QString SqlCreaTabella(const Tabella& t);
QString SqlCreaVista(const Vista& v);

// Where an origin lies on the scale of the version labels: what the template, the shipped file or the key
// check made at 0 (always there); the driver's version table just above 0 (a file at "0" has never been
// through a run); a step at its label; a general block at the version from which a database holds it. Nothing
// for an origin the catalogue does not use.
std::optional<double> Collocazione(const QString& origine);
// A label as a number ("2.0100" -> 2.01); empty or no number is 0.
double ValoreEtichetta(const QString& etichetta);
// Whether an element of this origin exists in a file at the label `valore`.
bool Presente(const QString& origine, double valore);

// The database in the shape it had at a label: an employer archive at a step label, a general database at its
// own version. An element is there when its origin lies at or below the label; a changed column keeps its
// earlier type until its step (a column a step re-made existed before it in its earlier type); a key replaced
// by a step is the earlier one below it; a table of `passate` is there between its two steps; seed rows only
// where their origin, their table and their columns are. At "0" only what the template, the shipped file and
// the key check made; at the program's label the catalogue as it is.
Database AllaVersione(const Database& db, const QString& etichetta);

// The inferred columns, one a line, for review: "database.table.column  type  rule".
QString ElencoColonneDedotte();

} // namespace Catalogo
