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
    QString passo;       // label of the step that brought the column to its present shape
    Tipo tipo = Tipo::Text;
    int dimensione = 0;
};

struct Colonna {
    QString nome;
    Tipo tipo = Tipo::Text;
    int dimensione = 0;            // characters, for Text only
    bool nullable = true;
    QVariant predefinito;          // invalid: no default
    QString origine;               // what made it: "template", "step 2.0321", "general L19", "shipped"
    std::optional<FormaPrecedente> precedente;
    // The type came from the fixed rule (codes and counts long, amounts double, flags bit, text sizes from a
    // named twin, else text(255)), not from a statement of the system.
    bool dedotta = false;
    QString regola;                // the reason of an inferred type

    // Builders, so that the catalogue reads as a list.
    Colonna& da(const QString& o) { origine = o; return *this; }
    Colonna& def(const QVariant& v) { predefinito = v; return *this; }
    Colonna& obbligatoria() { nullable = false; return *this; }
    Colonna& prima(const QString& passo, Tipo t, int n = 0) { precedente = FormaPrecedente{passo, t, n}; return *this; }
    Colonna& dedotto(const QString& r) { dedotta = true; regola = r; return *this; }
};

struct Tabella {
    QString nome;
    QList<Colonna> colonne;
    QStringList chiave;            // empty: no key
    QString origine;               // what made the table
    QString origineChiave;         // what made the key when it differs ("step 1.5", "key check")
    // Seed rows: column name -> value; the other columns take their defaults.
    QList<QList<QPair<QString, QVariant>>> righe;

    const Colonna* colonna(const QString& nome) const;   // case-insensitive
    int indice(const QString& nome) const;               // -1 when missing
};

struct Vista {
    QString nome;
    QString sql;                   // the SELECT
};

// Where a database lies.
enum class Luogo { Programma, Dati, Erogante, Backup };

struct Database {
    QString nome;                  // file name, "TirvoGen4.mdb"; for employer archives "ARC04"
    Luogo luogo = Luogo::Programma;
    QList<Tabella> tabelle;
    QList<Vista> viste;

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

// The inferred columns, one a line, for review: "database.table.column  type  rule".
QString ElencoColonneDedotte();

} // namespace Catalogo
