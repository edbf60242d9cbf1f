/*
 * Tests the schema helpers of SchemaArchivio (AggiungiColonna, CreaTabella, CreaChiavePrimaria,
 * EliminaChiavePrimaria, HaChiavePrimaria, ConvertiColonnaLong) on small SQLite files and on the
 * program's model archives. SchemaProva gives each case a fresh file holding tabellaProva through
 * apri. It reads the result back with colonneDi, so type, required flag, default and key position
 * can be checked. impronta records the table statement and each stored value's storage class and
 * quoted text, so a refused change can be shown to leave rows byte-identical. SchemaGenerato
 * rebuilds real tables, then holds every column against the catalogue.
 */
#include "Schema.h"

#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/SchemaArchivio.h"
#include "support/AmbienteProgramma.h"

#include <QFile>

#include <functional>

using namespace SchemaArchivio;

namespace {

// A small archive: T with a keyed code, a text of 20 and an amount, two rows, and an index on the text.
const QStringList tabellaProva = {
    u"CREATE TABLE T (Codice INTEGER, Nome VARCHAR(20) COLLATE NOCASE, Importo DOUBLE DEFAULT 0, "
    "Gruppo SMALLINT NOT NULL DEFAULT 1, CONSTRAINT Pk_CodDip PRIMARY KEY (Codice))"_s,
    u"CREATE INDEX ixNome ON T (Nome)"_s,
    u"INSERT INTO T VALUES (1, 'Rossi', 10.5, 2)"_s,
    u"INSERT INTO T VALUES (2, 'Bianchi', NULL, 2)"_s,
};

// Fixture whose single connection cn always points at the most recent file made by apri; helpers
// read through cn, so they see only that file.
class SchemaProva : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // Every test starts from T with key Codice, four columns, two rows and the index ixNome.
        apri(tabellaProva);
    }

    void apri(const QStringList& sql)
    {
        // The old file is closed before a new one is opened. ++n_ names each call's file
        // prova1.mdb, prova2.mdb and so on, so a case in a loop never inherits the previous case's
        // changes.
        cn.chiudi();
        const QString file = percorso(u"prova%1.mdb"_s.arg(++n_));
        // An empty file is written first so that the path exists before the connection opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        cn = ApriConnessione(file);
        ASSERT_TRUE(cn.aperta());
        for (const QString& s : sql)
            ASSERT_TRUE(cn.esegui(s)) << s.toStdString();
    }

    // colonneDi reads the columns through the QSqlDatabase behind cn, in declaration order.
    QList<ColonnaLetta> colonne(const QString& tabella = u"T"_s)
    {
        QSqlDatabase db = cn.db();
        return colonneDi(db, tabella);
    }

    // Builds the key in key order, not column order. ColonnaLetta::chiave is the 1-based place in
    // the primary key and 0 outside it. Example: Gruppo at 1 and Codice at 2 give "Gruppo,Codice";
    // a table with no key gives an empty string.
    QString chiave(const QString& tabella = u"T"_s)
    {
        QStringList k;
        const auto c = colonne(tabella);
        for (int i = 1; i <= c.size(); ++i)
            for (const ColonnaLetta& x : c)
                if (x.chiave == i)
                    k << x.nome;
        return k.join(u',');
    }

    // The rows with each value's storage class and exact text, and the table's statement.
    QString impronta(const QString& tabella = u"T"_s)
    {
        QStringList parti;
        // The first part is the CREATE statement stored in sqlite_master, so a change of
        // declarations also alters the print.
        auto sql = GetADOrs(u"SELECT sql FROM sqlite_master WHERE name = ?"_s, cn, nullptr, {tabella});
        parti << sql->valore(0, 0).variant().toString();
        QStringList espr;
        for (const ColonnaLetta& c : colonne(tabella))
            espr << u"typeof(\"%1\") || ':' || quote(\"%1\")"_s.arg(c.nome);
        // One expression per row joins typeof and quote of each column with '|'. Row 1 of T gives
        // "integer:1|text:'Rossi'|real:10.5|integer:2" and row 2 "…|null:NULL|…". A change of
        // storage class alone, such as 12 turning into '12', therefore shows. Ordering by rowid
        // keeps the rows comparable across a rebuild.
        auto rs = GetADOrs(u"SELECT %1 FROM \"%2\" ORDER BY rowid"_s.arg(espr.join(u" || '|' || "_s), tabella), cn);
        for (int i = 0; i < rs->conteggio(); ++i)
            parti << rs->valore(i, 0).variant().toString();
        return parti.join(u'\n');
    }

    QVariant scalare(const QString& sql)
    {
        auto rs = GetADOrs(sql, cn);
        // An invalid QVariant stands for both a failed query and an empty result.
        return rs && !rs->vuoto() ? rs->valore(0, 0).variant() : QVariant();
    }

    Connessione cn;

private:
    // Only grows, so file names are never reused within a test.
    int n_ = 0;
};

} // namespace

// Each case adds to T through a lower-case "t", which also checks that the table is found whatever
// the letter case.
TEST_F(SchemaProva, AggiungiColonnaAddsOnlyWhatIsMissingAndNeverNarrows)
{
    struct Caso {
        const char* nome;
        QString colonna;
        int tipo, dimensione;
        bool nullable;
        QVariant predefinito;
        int volte;
        // Expected read-back of the column, and the number of columns of T.
        QString tipoLetto;
        bool obbligatoria;
        QString predefinitoLetto;
        int colonne;
    };
    // The expected reads pair each code with its name: 202 text(n), 3 long, 11 bit, 5 double, 17
    // byte, 4 single, 7 date, 2 short and 203 memo. colonne is 5 when a column is added and 4 when
    // an existing one is matched. Defaults come back as SQL literals: "M'I" as 'M''I' and true as
    // -1.
    const Caso casi[] = {
        {"new text", u"Note"_s, 202, 30, true, {}, 1, u"text(30)"_s, false, u""_s, 5},
        {"added twice, once", u"Note"_s, 202, 30, true, {}, 2, u"text(30)"_s, false, u""_s, 5},
        {"other letter case is the same column", u"NOME"_s, 202, 20, true, {}, 1, u"text(20)"_s, false, u""_s, 4},
        {"text 20 asked 30 widens", u"Nome"_s, 202, 30, true, {}, 1, u"text(30)"_s, false, u""_s, 4},
        {"text 20 asked 10 stays", u"Nome"_s, 202, 10, true, {}, 1, u"text(20)"_s, false, u""_s, 4},
        {"text 20 asked 20 stays", u"nome"_s, 202, 20, true, {}, 1, u"text(20)"_s, false, u""_s, 4},
        {"long asked as text stays long", u"Codice"_s, 202, 5, true, {}, 1, u"long"_s, false, u""_s, 4},
        {"text asked as long stays text", u"Nome"_s, 3, 0, true, {}, 1, u"text(20)"_s, false, u""_s, 4},
        {"required with a default", u"Stato"_s, 3, 0, false, 0, 1, u"long"_s, true, u"0"_s, 5},
        {"plain text default", u"Sigla"_s, 202, 2, true, u"M'I"_s, 1, u"text(2)"_s, false, u"'M''I'"_s, 5},
        {"yes/no default true", u"Attivo"_s, 11, 0, true, true, 1, u"bit"_s, false, u"-1"_s, 5},
        {"double default", u"Quota"_s, 5, 0, true, 0.5, 1, u"double"_s, false, u"0.5"_s, 5},
        {"byte", u"Mese"_s, 17, 0, true, {}, 1, u"byte"_s, false, u""_s, 5},
        {"single", u"Perc"_s, 4, 0, true, {}, 1, u"single"_s, false, u""_s, 5},
        {"date", u"Data"_s, 7, 0, true, {}, 1, u"date"_s, false, u""_s, 5},
        {"short", u"Anno"_s, 2, 0, true, {}, 1, u"short"_s, false, u""_s, 5},
        {"memo", u"Testo"_s, 203, 0, true, {}, 1, u"memo"_s, false, u""_s, 5},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apri(tabellaProva);
        for (int i = 0; i < c.volte; ++i)
            EXPECT_TRUE(AggiungiColonna(cn, u"t"_s, c.colonna, c.tipo, c.dimensione, c.nullable, c.predefinito));
        const auto lette = colonne();
        ASSERT_EQ(lette.size(), c.colonne);
        // Searched without regard to case because the asked name (NOME, nome) may differ from the
        // stored one.
        const auto it = std::find_if(lette.cbegin(), lette.cend(), [&](const ColonnaLetta& x) {
            return x.nome.compare(c.colonna, Qt::CaseInsensitive) == 0;
        });
        ASSERT_NE(it, lette.cend());
        EXPECT_EQ(it->tipo, c.tipoLetto);
        EXPECT_EQ(it->obbligatoria, c.obbligatoria);
        EXPECT_EQ(it->predefinito, c.predefinitoLetto);
        // Whatever happened, the rows, the key and the other declarations are kept.
        EXPECT_EQ(chiave(), u"Codice"_s);
        // Traced: 1, Rossi, 10.5, 2 give "1Rossi10.52"; row 2 has a null Importo, which ifnull
        // turns into '-', giving "2Bianchi-2".
        EXPECT_EQ(scalare(u"SELECT group_concat(Codice || Nome || ifnull(Importo, '-') || Gruppo) FROM T"_s).toString(),
                  u"1Rossi10.52,2Bianchi-2"_s);
        // Column 3 is Gruppo, declared SMALLINT NOT NULL DEFAULT 1. It must keep its type,
        // required flag and default even when another column was widened.
        EXPECT_EQ(lette.at(3).tipo, u"short"_s);
        EXPECT_TRUE(lette.at(3).obbligatoria);
        EXPECT_EQ(lette.at(3).predefinito, u"1"_s);
    }
}

TEST_F(SchemaProva, AWidenedTextKeepsItsIndexAndComparesCaseAside)
{
    // Widening Nome from 20 to 40 must keep COLLATE NOCASE, so 'ROSSI' still matches 'Rossi', and
    // must keep ixNome.
    ASSERT_TRUE(AggiungiColonna(cn, u"T"_s, u"Nome"_s, 202, 40, true));
    EXPECT_EQ(colonne().at(1).tipo, u"text(40)"_s);
    EXPECT_EQ(scalare(u"SELECT count(*) FROM T WHERE Nome = 'ROSSI'"_s).toInt(), 1);
    EXPECT_EQ(scalare(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'ixNome'"_s).toInt(), 1);
    // No work table is left behind.
    EXPECT_EQ(cn.tabelle(), QStringList{u"T"_s});
}

TEST_F(SchemaProva, AggiungiColonnaReturnsTheEngineErrorAndChangesNothing)
{
    // Taken before the failing calls so that the last line can prove that none of them touched T.
    const QString prima = impronta();
    // SQLite refuses a required column without a default: that is not emulated.
    const Esito richiesta = AggiungiColonna(cn, u"T"_s, u"Nuova"_s, 3, 0, false);
    EXPECT_FALSE(richiesta);
    EXPECT_FALSE(richiesta.descrizione().isEmpty());
    // A missing table, the type code 72 and a text of width 0 are refused as well.
    EXPECT_FALSE(AggiungiColonna(cn, u"Manca"_s, u"X"_s, 3, 0, true));
    EXPECT_FALSE(AggiungiColonna(cn, u"T"_s, u"X"_s, 72, 0, true));
    EXPECT_FALSE(AggiungiColonna(cn, u"T"_s, u"X"_s, 202, 0, true));
    EXPECT_EQ(impronta(), prima);
}

// The sixth argument is read back as the first column's default. {} gives none; false gives "0",
// as true gave -1 for AggiungiColonna.
TEST_F(SchemaProva, CreaTabellaMakesOrExtendsCaseAside)
{
    ASSERT_TRUE(CreaTabella(cn, u"Versione"_s, u"Versione"_s, 202, 10, {}, true));
    auto v = colonne(u"Versione"_s);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v.at(0).tipo, u"text(10)"_s);
    EXPECT_FALSE(v.at(0).obbligatoria);
    // Again: nothing changes.
    ASSERT_TRUE(CreaTabella(cn, u"Versione"_s, u"Versione"_s, 202, 10, {}, true));
    EXPECT_EQ(colonne(u"Versione"_s).size(), 1);
    // Another letter case finds the table and adds the column.
    ASSERT_TRUE(CreaTabella(cn, u"VERSIONE"_s, u"Data"_s, 7, 0));
    v = colonne(u"Versione"_s);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v.at(1).tipo, u"date"_s);
    EXPECT_EQ(cn.tabelle().size(), 2);
    // A default on the first column.
    ASSERT_TRUE(CreaTabella(cn, u"Stato"_s, u"F1"_s, 11, 0, false));
    EXPECT_EQ(colonne(u"Stato"_s).at(0).predefinito, u"0"_s);
}

TEST_F(SchemaProva, KeysAreLeftWhenEqualRebuiltWhenDifferentAndDropped)
{
    auto sqlTabella = [&] { return scalare(u"SELECT sql FROM sqlite_master WHERE name = 'T'"_s).toString(); };
    // T's key is named Pk_CodDip, not PrimaryKey, yet it counts as a key.
    EXPECT_EQ(HaChiavePrimaria(cn, u"T"_s).valore(), true);
    // The same columns in other letter case: the key named Pk_CodDip is the key asked for; nothing is rebuilt.
    const QString prima = sqlTabella();
    // The same single column asked as "CODICE" on "t" is accepted as the existing key. valore() is
    // true and the stored statement is left as it was.
    auto r = CreaChiavePrimaria(cn, u"t"_s, {u"CODICE"_s});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.valore());
    EXPECT_EQ(sqlTabella(), prima);

    // Other columns: rebuilt as PrimaryKey, in the order asked.
    r = CreaChiavePrimaria(cn, u"T"_s, {u"Gruppo"_s, u"Codice"_s});
    ASSERT_TRUE(r) << r.descrizione().toStdString();
    EXPECT_TRUE(r.valore());
    EXPECT_EQ(chiave(), u"Gruppo,Codice"_s);
    EXPECT_TRUE(sqlTabella().contains(u"CONSTRAINT PrimaryKey PRIMARY KEY (\"Gruppo\", \"Codice\")"_s));
    EXPECT_EQ(colonne().size(), 4);
    EXPECT_EQ(scalare(u"SELECT count(*) FROM T"_s).toInt(), 2);

    ASSERT_TRUE(EliminaChiavePrimaria(cn, u"T"_s));
    EXPECT_EQ(HaChiavePrimaria(cn, u"T"_s).valore(), false);
    EXPECT_EQ(chiave(), QString());
    // Dropping a key that is not there succeeds without work.
    EXPECT_TRUE(EliminaChiavePrimaria(cn, u"T"_s));   // none: nothing to do

    // A missing table: False and no error for the key, an error for the others.
    r = CreaChiavePrimaria(cn, u"Manca"_s, {u"Codice"_s});
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.valore());
    EXPECT_FALSE(HaChiavePrimaria(cn, u"Manca"_s));
    EXPECT_FALSE(EliminaChiavePrimaria(cn, u"Manca"_s));
    EXPECT_FALSE(CreaChiavePrimaria(cn, u"T"_s, {u"Manca"_s}));
}

TEST_F(SchemaProva, DuplicateValuesKeepTheOldKeyAndTheRowsByteIdentical)
{
    // Both rows have Gruppo 2.
    const QString prima = impronta();
    // Both rows have Gruppo 2, so the new key cannot hold. Either of two engine error numbers is
    // accepted, and T, Codice's key, ixNome and the absence of work tables must all be as before.
    auto r = CreaChiavePrimaria(cn, u"T"_s, {u"Gruppo"_s});
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.esito().errore().numero == 1555 || r.esito().errore().numero == 2067) << r.esito().errore().numero;
    EXPECT_EQ(impronta(), prima);
    EXPECT_EQ(chiave(), u"Codice"_s);
    EXPECT_EQ(scalare(u"SELECT count(*) FROM sqlite_master WHERE name = 'ixNome'"_s).toInt(), 1);
    EXPECT_EQ(cn.tabelle(), QStringList{u"T"_s});
}

TEST_F(SchemaProva, ANullInTheNewKeyIsRefusedNotRenumbered)
{
    // The key is dropped first so that a row with a null Codice can be stored.
    ASSERT_TRUE(EliminaChiavePrimaria(cn, u"T"_s));
    ASSERT_TRUE(cn.esegui(u"INSERT INTO T (Codice, Nome) VALUES (NULL, 'Verdi')"_s));
    const QString prima = impronta();
    // A null in the asked column makes the call fail with 3058, and the row is left unchanged.
    auto r = CreaChiavePrimaria(cn, u"T"_s, {u"Codice"_s});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.esito().errore().numero, 3058);
    EXPECT_EQ(impronta(), prima);
}

TEST_F(SchemaProva, TheRebuildNestsInTheCallersTransaction)
{
    {
        // A failure inside the caller's transaction undoes only the rebuild.
        Transazione tr(cn);
        ASSERT_TRUE(tr.iniziata());
        // Row 3 also has Gruppo 2, so the rebuild below must fail. Its undo must not reach this
        // insert: the caller's commit still stores three rows.
        ASSERT_TRUE(cn.esegui(u"INSERT INTO T VALUES (3, 'Verdi', 1, 2)"_s));
        EXPECT_FALSE(CreaChiavePrimaria(cn, u"T"_s, {u"Gruppo"_s}));
        ASSERT_TRUE(tr.commit());
    }
    EXPECT_EQ(scalare(u"SELECT count(*) FROM T"_s).toInt(), 3);
    EXPECT_EQ(chiave(), u"Codice"_s);
    {
        // A rebuild the caller then rolls back leaves nothing of it.
        Transazione tr(cn);
        // This rebuild succeeds inside the open transaction and is visible there, but the rollback
        // must bring back the Codice key.
        ASSERT_TRUE(CreaChiavePrimaria(cn, u"T"_s, {u"Nome"_s}));
        EXPECT_EQ(chiave(), u"Nome"_s);
        tr.rollback();
    }
    EXPECT_EQ(chiave(), u"Codice"_s);
}

TEST_F(SchemaProva, ARebuildKeepsDefaultsOfEveryForm)
{
    // Defaults in every literal form: a parenthesised expression, a negative number, text with a
    // doubled quote, an explicit NULL and a blob literal.
    apri(
        {u"CREATE TABLE D (Id INTEGER, Somma INTEGER DEFAULT (1 + 2), Meno INTEGER DEFAULT -1, "
         "Testo VARCHAR(5) COLLATE NOCASE DEFAULT 'a''b', Vuoto VARCHAR(5) COLLATE NOCASE DEFAULT NULL, Esa BLOB DEFAULT x'0A')"_s});
    const auto prima = colonne(u"D"_s);
    ASSERT_TRUE(CreaChiavePrimaria(cn, u"D"_s, {u"Id"_s}));
    const auto dopo = colonne(u"D"_s);
    ASSERT_EQ(dopo.size(), prima.size());
    for (int i = 0; i < dopo.size(); ++i) {
        EXPECT_EQ(dopo.at(i).predefinito, prima.at(i).predefinito) << dopo.at(i).nome.toStdString();
        EXPECT_EQ(dopo.at(i).tipo, prima.at(i).tipo) << dopo.at(i).nome.toStdString();
    }
    // Traced: Somma 3, Meno -1, Testo a'b, Vuoto null shown as '-', and hex of x'0A' as "0A" give
    // "3-1a'b-0A".
    ASSERT_TRUE(cn.esegui(u"INSERT INTO D (Id) VALUES (1)"_s));
    EXPECT_EQ(scalare(u"SELECT Somma || Meno || Testo || ifnull(Vuoto, '-') || hex(Esa) FROM D"_s).toString(),
              u"3-1a'b-0A"_s);
}

// Only code 3 converts. Another code leaves the column untouched and still succeeds; code 3 on
// values that are not whole numbers fails without changing anything.
TEST_F(SchemaProva, ConvertiColonnaLongOnlyForWholeNumbers)
{
    struct Caso {
        const char* nome;
        QString tipoDichiarato;
        QVariantList valori;
        int codice;
        bool convertita;   // else unchanged (with an error when code 3)
    };
    // 2147483647 is the largest 32-bit signed value and 3000000000 lies beyond it. A NULL converts
    // and stays null, while an empty text or a fraction blocks the whole column.
    const Caso casi[] = {
        {"texts of whole numbers", u"VARCHAR(10)"_s, {u"12"_s, u"-3"_s, QVariant()}, 3, true},
        {"short", u"SMALLINT"_s, {7, -2}, 3, true},
        {"whole doubles", u"DOUBLE"_s, {12.0, 2147483647.0}, 3, true},
        {"a fraction", u"DOUBLE"_s, {12.0, 1.5}, 3, false},
        {"a word", u"VARCHAR(10)"_s, {u"12"_s, u"abc"_s}, 3, false},
        {"an empty text", u"VARCHAR(10)"_s, {u""_s}, 3, false},
        {"out of the long range", u"DOUBLE"_s, {3000000000.0}, 3, false},
        {"code other than 3", u"VARCHAR(10)"_s, {u"12"_s}, 202, false},
        {"code 5", u"SMALLINT"_s, {7}, 5, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // V has a key on Id so that the conversion can be shown to keep it.
        apri({u"CREATE TABLE V (Id INTEGER, X %1, CONSTRAINT PrimaryKey PRIMARY KEY (Id))"_s.arg(c.tipoDichiarato)});
        for (int i = 0; i < c.valori.size(); ++i)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO V VALUES (?, ?)"_s, {i + 1, c.valori.at(i)}));
        const QString prima = impronta(u"V"_s);
        // Lower-case table and column names: both are found without regard to case.
        const Esito e = ConvertiColonnaLong(cn, u"v"_s, u"x"_s, c.codice);
        if (c.convertita) {
            ASSERT_TRUE(e) << e.descrizione().toStdString();
            EXPECT_EQ(colonne(u"V"_s).at(1).tipo, u"long"_s);
            EXPECT_EQ(chiave(u"V"_s), u"Id"_s);
            auto rs = GetADOrs(u"SELECT X, typeof(X) FROM V ORDER BY Id"_s, cn);
            ASSERT_EQ(rs->conteggio(), c.valori.size());
            for (int i = 0; i < c.valori.size(); ++i) {
                const QVariant atteso = c.valori.at(i);
                if (atteso.isNull()) {
                    EXPECT_EQ(rs->valore(i, 1).variant().toString(), u"null"_s);
                } else {
                    EXPECT_EQ(rs->valore(i, 1).variant().toString(), u"integer"_s);
                    // A stored value is compared with the rounded double of the original, so "12",
                    // 12 and 12.0 must all become integer 12.
                    EXPECT_EQ(rs->valore(i, 0).variant().toLongLong(), qRound64(atteso.toDouble()));
                }
            }
        } else {
            // With code 3 a refusal is a failure; with any other code nothing is done and the call
            // succeeds. In both cases the rows keep their print.
            EXPECT_EQ(e.riuscito(), c.codice != 3);
            EXPECT_EQ(impronta(u"V"_s), prima);
        }
    }
    // A column that is already long, or missing, is left alone.
    apri(tabellaProva);
    const QString prima = impronta();
    EXPECT_TRUE(ConvertiColonnaLong(cn, u"T"_s, u"Codice"_s, 3));
    EXPECT_TRUE(ConvertiColonnaLong(cn, u"T"_s, u"Manca"_s, 3));
    EXPECT_EQ(impronta(), prima);
}

namespace {

// Works on copies of the program's real archives provided by AmbienteProgramma.
class SchemaGenerato : public AmbienteProgramma {
protected:
    // Compares every column of a file's table with the catalogue, `salvo` aside.
    void comeIlCatalogo(QSqlDatabase& db, const QString& file, const QString& tabella, const QString& salvo)
    {
        // The catalogue is looked up by file name, then by table.
        const Catalogo::Tabella* t = Catalogo::TrovaDatabase(file)->tabella(tabella);
        ASSERT_NE(t, nullptr);
        const QList<ColonnaLetta> lette = colonneDi(db, tabella);
        ASSERT_EQ(lette.size(), t->colonne.size());
        for (int i = 0; i < lette.size(); ++i) {
            const Catalogo::Colonna& c = t->colonne.at(i);
            SCOPED_TRACE(c.nome.toStdString());
            EXPECT_EQ(lette.at(i).nome, c.nome);
            // The salvo column may legitimately differ in type from the catalogue; its name,
            // required flag, default and key place are still checked.
            if (c.nome != salvo) {
                EXPECT_EQ(lette.at(i).tipo, Catalogo::NomeTipo(c.tipo, c.dimensione));
            }
            EXPECT_EQ(lette.at(i).obbligatoria, !c.nullable);
            EXPECT_EQ(lette.at(i).predefinito,
                      c.predefinito.isValid() ? Catalogo::LetteraleSql(c.predefinito) : QString());
            // indexOf gives -1 for a column outside the catalogue key, so +1 yields 0, which is
            // what colonneDi reports for non-key columns.
            EXPECT_EQ(lette.at(i).chiave, t->chiave.indexOf(c.nome) + 1);
        }
    }
};

} // namespace

TEST_F(SchemaGenerato, TheSavedQueriesOfARebuiltAnaErogStillAnswer)
{
    const QString file = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    {
        Connessione cn = ApriConnessione(file);
        ASSERT_TRUE(cn.aperta());
        // The value is set before the change so that the rows can be shown to carry it through.
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaErog SET Debr = 'Prima srl' WHERE Codice = 1"_s));
        const Esito e = AggiungiColonna(cn, u"AnaErog"_s, u"Debr"_s, 202, 40, true);
        ASSERT_TRUE(e) << e.descrizione().toStdString();
        // AnaErogRags is a saved query opened by name. It must still answer after the change, with
        // the value set above, and the other two saved queries must still open, three in all.
        auto rs = GetADOrs(u"AnaErogRags"_s, cn);
        ASSERT_TRUE(rs) << rs.descrizione().toStdString();
        ASSERT_EQ(rs->conteggio(), 1);
        EXPECT_EQ(rs->valore(0, u"debr"_s).toString(), u"Prima srl"_s);
        EXPECT_EQ(rs->valore(0, u"codice"_s).toInt(), 1);
        for (const QString& v : {u"AnaErogCod"_s, u"qeroganti"_s})
            EXPECT_TRUE(GetADOrs(v, cn)) << v.toStdString();
        EXPECT_EQ(cn.viste().size(), 3);
    }
    // Runs after cn has gone out of scope, so the file is read again through a separate database
    // handle.
    conFile(file, [&](QSqlDatabase& db) {
        comeIlCatalogo(db, u"ArchErog.mdb"_s, u"AnaErog"_s, u"Debr"_s);
        const auto lette = colonneDi(db, u"AnaErog"_s);
        const auto debr =
            std::find_if(lette.cbegin(), lette.cend(), [](const ColonnaLetta& c) { return c.nome == u"Debr"_s; });
        ASSERT_NE(debr, lette.cend());
        EXPECT_EQ(debr->tipo, u"text(40)"_s);
    });
}

TEST_F(SchemaGenerato, ARebuildKeepsDeclaredTypesRequiredColumnsAndDefaults)
{
    // GlobSetup has required bytes with defaults; TabMalattiaGen has defaults on some 200 columns.
    const QString archSet = QDir(cartellaProgramma()).filePath(u"ArchSet.mdb"_s);
    {
        Connessione cn = ApriConnessione(archSet);
        // A key is made on o3 and then dropped, which changes the table twice. Afterwards every
        // column must still match the catalogue in declared type, required flag and default.
        ASSERT_TRUE(CreaChiavePrimaria(cn, u"GlobSetup"_s, {u"o3"_s}));
        ASSERT_TRUE(EliminaChiavePrimaria(cn, u"GlobSetup"_s));
    }
    conFile(archSet, [&](QSqlDatabase& db) { comeIlCatalogo(db, u"ArchSet.mdb"_s, u"GlobSetup"_s, {}); });

    const QString gen4 = QDir(cartellaProgramma()).filePath(u"TirvoGen4.mdb"_s);
    {
        Connessione cn = ApriConnessione(gen4);
        ASSERT_TRUE(CreaChiavePrimaria(cn, u"TabMalattiaGen"_s, {u"IDPratica"_s}));
        ASSERT_TRUE(EliminaChiavePrimaria(cn, u"TabMalattiaGen"_s));
    }
    conFile(gen4, [&](QSqlDatabase& db) { comeIlCatalogo(db, u"TirvoGen4.mdb"_s, u"TabMalattiaGen"_s, {}); });
}
