// The duplication rules of the auxiliary, service, DM10, category, calculation-system, IRE-TFR and payslip-field
// tables, called directly on two archives made from the templates, each inside the target's transaction.

#include "data/Database.h"
#include "duplication/RegoleDuplicazioneSpeciali.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <functional>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace Duplicazione;

namespace {

// The range texts of a table without a second range.
IntervalliTabella iv(const QString& da, const QString& a) { return {da, a, {}, {}, {}}; }

// Fixture shared by every table's tests: the target archive starts as a file copy of the source,
// so both share schema and content until each derived fixture marks its rows with "S" (source) or
// "D" (target). A copied value can then be told from a kept one by its letter. Three connections
// are kept open (source, target, employer archive); esegui runs the rules in one target
// transaction, and scrivi and righe write and read rows as text.
class RegoleDuplicazioneTest : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        percorsoSorgente = PercorsoArchivio(1, 4);
        // The target path is written by the file copy below, so both archives start alike.
        percorsoDestinazione = PercorsoArchivio(2, 4);
        percorsoEroganti = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
        // A failed copy is a fatal failure in SetUp, so the test body does not run and no
        // connection is opened.
        ASSERT_TRUE(QFile::copy(percorsoSorgente, percorsoDestinazione));
        sorgente = ApriConnessione(percorsoSorgente);
        destinazione = ApriConnessione(percorsoDestinazione);
        eroganti = ApriConnessione(percorsoEroganti);
        // All three connections must be open; a rule may read any of them through its context.
        ASSERT_TRUE(sorgente.aperta() && destinazione.aperta() && eroganti.aperta());
        // The rules take the source employer from their context, not from the connected one.
        CodErogConnesso = 9;
        // The lowest values of the ranges, as the panel fills them on the templates.
        minimi = {{1, 1}, {4, 1}, {54, 1}, {5, 0}, {55, 1}, {6, 1}, {56, 1}, {11, 1}, {13, 1}, {18, 1}};
    }

    void TearDown() override
    {
        // The connections are closed before the base environment is torn down, the reverse of the
        // order SetUp used.
        sorgente.chiudi();
        destinazione.chiudi();
        eroganti.chiudi();
        AmbienteProgramma::TearDown();
    }

    // Runs the rules one after the other in one transaction of the target, as the engine does, and commits only
    // when all succeed.
    Esito esegui(const QList<std::pair<RegolaDuplicazione, IntervalliTabella>>& passi, bool perSchema = false)
    {
        // The source is attached to the target under "origine" and the employer archive under the
        // name in SchemaEroganti, so the rules' SQL on the target reaches all three. Both are
        // attached before the transaction begins and detached only after its scope closes, even
        // when a rule fails.
        EXPECT_TRUE(destinazione.attacca(percorsoSorgente, u"origine"_s));
        EXPECT_TRUE(destinazione.attacca(percorsoEroganti, QString::fromUtf16(SchemaEroganti)));
        Esito esito;
        {
            // The inner scope ends the transaction before the detach calls. The tests expect that
            // leaving this scope without commit undoes every write, the descriptions in Tabella1
            // and the employer fields in Tabelle13e18 among them.
            Transazione t(destinazione);
            EXPECT_TRUE(t.iniziata());
            ContestoDuplicazione ctx;
            ctx.destinazione = destinazione;
            ctx.sorgente = sorgente;
            ctx.eroganti = eroganti;
            // Codes 1 and 2 are the AnaErog rows that Tabelle13e18 prepares for source and target.
            ctx.codiceSorgente = 1;
            ctx.codiceDestinazione = 2;
            ctx.perSchema = perSchema;
            // The rules append the protected items they keep to the fixture's list. Tabella11
            // clears it before each case and compares it afterwards.
            ctx.vociProtette = &vociProtette;
            // A range is valid only if both ends, read as numbers, reach the item's minimum. Empty
            // or non-numeric text reads as 0, and an item missing from minimi has minimum 0.
            // Example: iv("", "5") for item 1 gives 0 < 1, so the range is rejected, as
            // IntervalloSottoIlMinimoNonCopiaNulla expects.
            ctx.intervalloValido = [this](int voce, const QString& da, const QString& a) {
                const double minimo = minimi.value(voce);
                return minimo <= da.toDouble() && minimo <= a.toDouble();
            };
            // The steps run in the order given. The first failure stops the loop, so later rules
            // never run, and that failure's Esito is what comes back.
            for (const auto& [regola, intervalli] : passi) {
                esito = regola(ctx, intervalli);
                if (!esito)
                    break;
            }
            // The commit happens only when the last result is a success; otherwise the transaction
            // is left uncommitted.
            if (esito) {
                EXPECT_TRUE(t.commit());
            }
        }
        EXPECT_TRUE(destinazione.stacca(u"origine"_s));
        EXPECT_TRUE(destinazione.stacca(QString::fromUtf16(SchemaEroganti)));
        return esito;
    }
    // Single-rule form of the same run, with one step in the list.
    Esito esegui(const RegolaDuplicazione& regola, const IntervalliTabella& intervalli, bool perSchema = false)
    {
        return esegui({{regola, intervalli}}, perSchema);
    }

    // The default of one empty parameter row makes a statement without placeholders run exactly
    // once. ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
    // after a failed write.
    static void scrivi(const Connessione& cn, const QString& sql, const QList<QVariantList>& righe = {{}})
    {
        const Esito e = cn.eseguiMolti(sql, righe);
        ASSERT_TRUE(e) << e.descrizione().toStdString();
    }

    // The rows of a query, each as its values joined by "|" (Null as "N").
    static QStringList righe(const Connessione& cn, const QString& sql)
    {
        QStringList out;
        const Esito e = cn.leggi(sql, {}, [&](const QVariantList& r) {
            QStringList valori;
            for (const QVariant& v : r)
                valori << (v.isNull() ? u"N"_s : v.toString());
            out << valori.join(u'|');
            return true;
        });
        EXPECT_TRUE(e) << e.descrizione().toStdString();
        return out;
    }

    // percorsoDestinazione is the file copy of percorsoSorgente made in SetUp.
    QString percorsoSorgente, percorsoDestinazione, percorsoEroganti;
    Connessione sorgente, destinazione, eroganti;
    // Minimum value per item number, read by intervalloValido; tests may overwrite one entry
    // before a run.
    QMap<int, double> minimi;
    // Filled by the rules through ctx.vociProtette.
    QStringList vociProtette;
};

// --- Table 1 -------------------------------------------------------------------------------------------------------

class Tabella1 : public RegoleDuplicazioneTest {
protected:
    // Marks both archives: each AusMeseDes description becomes the letter plus its IDDeco (e.g.
    // "S3"), and each column of AusMeseTab becomes the letter plus the column's index (e.g. "D0").
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        for (auto [cn, lettera] : {std::pair{sorgente, u"S"_s}, std::pair{destinazione, u"D"_s}}) {
            scrivi(cn, u"UPDATE AusMeseDes SET Deco = ? || IDDeco"_s, {{lettera}});
            // WHERE 1=2 returns no rows; the query is used only for the column names.
            const Recordset colonne = *GetADOrs(u"SELECT * FROM AusMeseTab WHERE 1=2"_s, cn);
            QStringList assegnazioni;
            for (int i = 0; i < colonne.campi(); ++i)
                assegnazioni << u"\"%1\" = '%2%3'"_s.arg(colonne.nomiCampi().at(i), lettera).arg(i);
            scrivi(cn, u"UPDATE AusMeseTab SET "_s + assegnazioni.join(u", "_s));
        }
    }
    QStringList descrizioni() { return righe(destinazione, u"SELECT IDDeco, Deco FROM AusMeseDes ORDER BY IDDeco"_s); }
    // With exactly one row, it returns that row split into its 40 columns. Any other row count is
    // returned as is, so the size checks fail visibly.
    QStringList valori()
    {
        const QStringList r = righe(destinazione, u"SELECT * FROM AusMeseTab"_s);
        return r.size() == 1 ? r.first().split(u'|') : r;
    }
};

// Range 3-5 replaces descriptions 3, 4 and 5. Among the values it replaces the columns at indices
// 2 to 4, since the column at index i holds item i + 1. Everything else keeps its "D".
TEST_F(Tabella1, CopiaDescrizioniEValoriDelIntervallo)
{
    ASSERT_TRUE(esegui(RegolaTabella1, iv(u"3"_s, u"5"_s)));
    const QStringList d = descrizioni();
    ASSERT_EQ(d.size(), 40);
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(d.at(n - 1), u"%1|%2"_s.arg(n).arg((n >= 3 && n <= 5 ? u"S"_s : u"D"_s) + QString::number(n)));
    const QStringList v = valori();
    ASSERT_EQ(v.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(v.at(i), u"%1%2"_s.arg(i >= 2 && i <= 4 ? u"S"_s : u"D"_s).arg(i)) << i;
}

TEST_F(Tabella1, DescrizioneMancanteNellaDestinazioneVaAlSuoNumero)
{
    // Description 7 is missing in the target before the copy.
    scrivi(destinazione, u"DELETE FROM AusMeseDes WHERE IDDeco = 7"_s);
    // The full range 1-40 brings back all 40 descriptions, so the missing one is inserted under
    // its own number as "S7".
    ASSERT_TRUE(esegui(RegolaTabella1, iv(u"1"_s, u"40"_s)));
    const QStringList d = descrizioni();
    ASSERT_EQ(d.size(), 40);
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(d.at(n - 1), u"%1|S%1"_s.arg(n));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(valori().value(i), u"S%1"_s.arg(i));
}

TEST_F(Tabella1, IntervalloSottoIlMinimoNonCopiaNulla)
{
    const QStringList prima = descrizioni();
    // The empty start reads as 0, below item 1's minimum of 1, so the rule succeeds but writes
    // nothing.
    ASSERT_TRUE(esegui(RegolaTabella1, iv(u""_s, u"5"_s)));
    EXPECT_EQ(descrizioni(), prima);
    EXPECT_EQ(valori().value(3), u"D3"_s);
}

TEST_F(Tabella1, DestinazioneSenzaRigaDeiValoriAnnullaTutto)
{
    // With the target's only AusMeseTab row gone, the values cannot be written.
    scrivi(destinazione, u"DELETE FROM AusMeseTab"_s);
    const QStringList prima = descrizioni();
    const Esito e = esegui(RegolaTabella1, iv(u"3"_s, u"5"_s));
    ASSERT_FALSE(e);
    // The failure carries this error number; its meaning is not checked here.
    EXPECT_EQ(e.errore().numero, 3021);
    EXPECT_EQ(descrizioni(), prima);   // the descriptions written before the failure are rolled back
}

// --- Table 4 -------------------------------------------------------------------------------------------------------

// Source: rows 1-12 and cells of columns 0-4, without column 0 of even rows. Target: rows 1-15 and cells of
// columns 0-5, without column 2 of odd rows.
class Tabella4 : public RegoleDuplicazioneTest {
protected:
    using Cella = std::pair<int, int>;
    // Source rows 1-12 with cells in columns 0-4; target rows 1-15 with cells in columns 0-5. The
    // gaps differ, so a copied cell set can be told from a kept one.
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        riempi(sorgente, u"S"_s, 12, 4, [](int r, int c) { return !(c == 0 && r % 2 == 0); });
        riempi(destinazione, u"D"_s, 15, 5, [](int r, int c) { return !(c == 2 && r % 2 == 1); });
    }
    // Replaces all rows and cells of the archive. Each row is described as the letter plus its
    // number, and a cell is written for each (row, column) the predicate keeps.
    void riempi(const Connessione& cn, const QString& lettera, int righeN, int ultimaColonna,
                const std::function<bool(int, int)>& presente)
    {
        QList<QVariantList> r, c;
        for (int i = 1; i <= righeN; ++i) {
            r.append({i, lettera + QString::number(i)});
            for (int j = 0; j <= ultimaColonna; ++j)
                if (presente(i, j))
                    c.append({i, j});
        }
        scrivi(cn, u"DELETE FROM TabSerRiga"_s);
        scrivi(cn, u"DELETE FROM TabSerDati"_s);
        scrivi(cn, u"INSERT INTO TabSerRiga (IDRi, Deri) VALUES (?, ?)"_s, r);
        scrivi(cn, u"INSERT INTO TabSerDati (idri, idco) VALUES (?, ?)"_s, c);
    }
    // A multiset, so a cell written twice would show up as a difference.
    std::multiset<Cella> celle(const Connessione& cn)
    {
        std::multiset<Cella> out;
        EXPECT_TRUE(cn.leggi(u"SELECT idri, idco FROM TabSerDati"_s, {}, [&](const QVariantList& r) {
            out.insert({r.at(0).toInt(), r.at(1).toInt()});
            return true;
        }));
        return out;
    }
    QStringList descrizioni(const Connessione& cn)
    {
        return righe(cn, u"SELECT IDRi, Deri FROM TabSerRiga ORDER BY IDRi"_s);
    }
};

TEST_F(Tabella4, IntervalliDiRigheEColonne)
{
    // minimoColonne goes into the minimum under key 54, the one the column range is checked
    // against, as the first two cases show. righeSostituite says whether descriptions 1-10 come
    // from the source.
    struct Caso {
        const char* nome;
        double minimoColonne;
        IntervalliTabella intervalli;
        bool righeSostituite;
        std::function<bool(Cella)> dallaSorgente;   // the cells whose rows and columns the copy covers
    };
    // With minimum 1, empty columns fail the check and whole rows 1-10 are copied. With minimum 0,
    // the empty texts read as 0 and pass, so only column 0 of rows 1-10 is copied and the
    // descriptions stay.
    const QList<Caso> casi = {
        {"righe senza colonne: forma B",
         1,
         {u"1"_s, u"10"_s, u""_s, u""_s, {}},
         true,
         [](Cella c) { return c.first <= 10; }},
        {"colonne vuote con minimo 0: forma A sulla colonna 0",
         0,
         {u"1"_s, u"10"_s, u""_s, u""_s, {}},
         false,
         [](Cella c) { return c.first <= 10 && c.second == 0; }},
        {"righe e colonne 2-3: forma A",
         1,
         {u"1"_s, u"10"_s, u"2"_s, u"3"_s, {}},
         false,
         [](Cella c) { return c.first <= 10 && c.second >= 2 && c.second <= 3; }},
        {"righe vuote: nulla", 1, {u""_s, u""_s, u"2"_s, u"3"_s, {}}, false, [](Cella) { return false; }},
    };
    // Snapshots taken once. The source never changes, and the target is refilled at the start of
    // each case, so the cases do not affect one another.
    const std::multiset<Cella> celleSorgente = celle(sorgente), celleDestinazione = celle(destinazione);
    const QStringList righeSorgente = descrizioni(sorgente), righeDestinazione = descrizioni(destinazione);
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        riempi(destinazione, u"D"_s, 15, 5, [](int r, int c) { return !(c == 2 && r % 2 == 1); });
        // Assigns the minimum per case, so each case sets the value it needs instead of inheriting
        // the previous one.
        minimi[54] = caso.minimoColonne;
        ASSERT_TRUE(esegui(RegolaTabella4, caso.intervalli));

        // Expected cells are the target's uncovered cells plus the source's covered ones, so
        // covered target cells the source lacks disappear. In case 2, target row 2 column 0 exists
        // but source row 2 has no column 0, so it is removed.
        std::multiset<Cella> attese;
        for (const Cella& c : celleDestinazione)
            if (!caso.dallaSorgente(c))
                attese.insert(c);
        for (const Cella& c : celleSorgente)
            if (caso.dallaSorgente(c))
                attese.insert(c);
        EXPECT_EQ(celle(destinazione), attese);
        const QStringList attesi =
            caso.righeSostituite ? righeSorgente.mid(0, 10) + righeDestinazione.mid(10) : righeDestinazione;
        EXPECT_EQ(descrizioni(destinazione), attesi);
    }
}

// --- Table 5 -------------------------------------------------------------------------------------------------------

// Source: rows 1-25 of codes 0 to 5 (none of 6). Target: rows 1-25 of codes 0 to 6.
class Tabella5 : public RegoleDuplicazioneTest {
protected:
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        // Writes 25 rows for each code, codes 0-5 in the source and 0-6 in the target.
        for (auto [cn, lettera, ultimo] : {std::tuple{sorgente, u"S"_s, 5}, std::tuple{destinazione, u"D"_s, 6}}) {
            QList<QVariantList> r;
            for (int c = 0; c <= ultimo; ++c)
                for (int n = 1; n <= 25; ++n)
                    r.append({c, n, lettera});
            scrivi(cn, u"DELETE FROM TabDM10"_s);
            scrivi(cn, u"INSERT INTO TabDM10 (Codice, Nuri, Descri) VALUES (?, ?, ?)"_s, r);
        }
        // The source's branches do not count.
        scrivi(sorgente, u"INSERT INTO TabFiliali (Codice) VALUES (?)"_s, {{1}, {3}, {5}});
    }
};

TEST_F(Tabella5, FilialiDellaDestinazioneERighe)
{
    // filiali replace the target's branches per case. attesa gives each (code, row) its expected
    // origin, and "-" means the row must be gone.
    struct Caso {
        const char* nome;
        QList<int> filiali;   // the target's branches
        IntervalliTabella intervalli;
        std::function<QString(int, int)> attesa;   // "S", "D" or "-" for code and row
    };
    const auto solo0 = [](int c, int) { return c == 0 ? u"S"_s : u"D"_s; };
    // Within the code range, code 0 and the target's branches are copied and the other codes are
    // deleted. Example, range 0-5 with branches 2 and 4: codes 0, 2 and 4 become "S", codes 1, 3
    // and 5 vanish, and code 6 stays "D". A row range limits this to rows 1-20. Branch 6, absent
    // from the source, loses its rows with nothing copied.
    const QList<Caso> casi = {
        {"0-0 senza righe", {2, 4}, {u"0"_s, u"0"_s, u""_s, u""_s, {}}, solo0},
        {"0-5 con filiali 2 e 4",
         {2, 4},
         {u"0"_s, u"5"_s, u""_s, u""_s, {}},
         [](int c, int) { return c == 6       ? u"D"_s
                                 : c % 2 == 0 ? u"S"_s
                                              : u"-"_s; }},
        {"1-5 senza filiali nell'intervallo",
         {7},
         {u"1"_s, u"5"_s, u""_s, u""_s, {}},
         [](int c, int) { return c == 0 || c == 6 ? u"D"_s : u"-"_s; }},
        {"0-5 con righe 1-20",
         {2, 4},
         {u"0"_s, u"5"_s, u"1"_s, u"20"_s, {}},
         [](int c, int n) { return c == 6 || n > 20 ? u"D"_s
                                   : c % 2 == 0     ? u"S"_s
                                                    : u"-"_s; }},
        {"filiale che la sorgente non ha",
         {6},
         {u"6"_s, u"6"_s, u""_s, u""_s, {}},
         [](int c, int) { return c == 6 ? u"-"_s : u"D"_s; }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Branches and rows are reset per case, so each case starts from the same target.
        scrivi(destinazione, u"DELETE FROM TabFiliali"_s);
        QList<QVariantList> filiali;
        for (int f : caso.filiali)
            filiali.append(QVariantList{f});
        scrivi(destinazione, u"INSERT INTO TabFiliali (Codice) VALUES (?)"_s, filiali);
        QList<QVariantList> r;
        for (int c = 0; c <= 6; ++c)
            for (int n = 1; n <= 25; ++n)
                r.append({c, n, u"D"_s});
        scrivi(destinazione, u"DELETE FROM TabDM10"_s);
        scrivi(destinazione, u"INSERT INTO TabDM10 (Codice, Nuri, Descri) VALUES (?, ?, ?)"_s, r);

        ASSERT_TRUE(esegui(RegolaTabella5, caso.intervalli));

        QStringList attese;
        for (int c = 0; c <= 6; ++c)
            for (int n = 1; n <= 25; ++n)
                if (const QString a = caso.attesa(c, n); a != u"-"_s)
                    attese << u"%1|%2|%3"_s.arg(c).arg(n).arg(a);
        EXPECT_EQ(righe(destinazione, u"SELECT Codice, Nuri, Descri FROM TabDM10 ORDER BY Codice, Nuri"_s), attese);
    }
}

// --- Table 6 -------------------------------------------------------------------------------------------------------

class Tabella6 : public RegoleDuplicazioneTest {
protected:
    // Descriptions: source numbers 1-45, target 1-42 plus 50, so a range can reach numbers only
    // one side has.
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        // Source: categories 1, 5 (twice, the second on another line), 7, 10 and A; amounts 1000 + column.
        for (const auto& [qudi, lidi] : QList<std::pair<QString, QString>>{{u"1"_s, u"L"_s},
                                                                           {u"5"_s, u"L"_s},
                                                                           {u"5"_s, u"X"_s},
                                                                           {u"7"_s, u"L"_s},
                                                                           {u"10"_s, u"L"_s},
                                                                           {u"A"_s, u"L"_s}})
            categoria(sorgente, qudi, lidi, 1000);
        // Target: categories 1, 3, 5, 7 (twice with the same line), 10 and A; amounts the column, 2000 + column for
        // the second 7.
        for (const auto& [qudi, base] : QList<std::pair<QString, int>>{
                 {u"1"_s, 0}, {u"3"_s, 0}, {u"5"_s, 0}, {u"7"_s, 0}, {u"7"_s, 2000}, {u"10"_s, 0}, {u"A"_s, 0}})
            categoria(destinazione, qudi, u"L"_s, base);
        QList<QVariantList> s, d;
        for (int i = 1; i <= 45; ++i)
            s.append({i, u"S%1"_s.arg(i)});
        for (int i = 1; i <= 42; ++i)
            d.append({i, u"D%1"_s.arg(i)});
        d.append({50, u"D50"_s});
        scrivi(sorgente, u"INSERT INTO TabCatDes (IDDeco, Deco) VALUES (?, ?)"_s, s);
        scrivi(destinazione, u"INSERT INTO TabCatDes (IDDeco, Deco) VALUES (?, ?)"_s, d);
    }
    // Inserts one category row: six fixed columns plus IM01 to IM40, 46 placeholders in all.
    // Column IMnn holds base + n, so with base 1000 IM05 is 1005.
    void categoria(const Connessione& cn, const QString& qudi, const QString& lidi, int base)
    {
        QStringList colonne{u"Qudi"_s, u"Lidi"_s, u"Deta"_s, u"aeta"_s, u"Danz"_s, u"aanz"_s};
        QVariantList valori{qudi, lidi, 18, 65, 0, 99};
        for (int i = 1; i <= 40; ++i) {
            // Zero-padded to two digits, giving IM04 and not IM4.
            colonne << u"IM%1"_s.arg(i, 2, 10, QChar(u'0'));
            valori << base + i;
        }
        scrivi(cn,
               u"INSERT INTO TabCatDati (%1) VALUES (%2)"_s.arg(colonne.join(u','),
                                                                QString(u"?,"_s.repeated(46)).chopped(1)),
               {valori});
    }
    // Category, line and the amounts of columns 4 to 8 and 38 to 40, in storage order.
    QStringList categorie()
    {
        // Storage order shows where rows are placed: replaced categories are removed and the
        // source's copies follow the kept rows.
        return righe(destinazione, u"SELECT Qudi, Lidi, IM04, IM05, IM06, IM07, IM08, IM38, IM39, IM40 FROM TabCatDati "
                                   u"ORDER BY rowid"_s);
    }
    QStringList descrizioni() { return righe(destinazione, u"SELECT IDDeco, Deco FROM TabCatDes ORDER BY IDDeco"_s); }
    // A selected number comes from the source only if the source has it (up to 45); an unselected
    // one stays only if the target has it (up to 42, or 50). A selected 50 therefore disappears.
    static QStringList descrizioniAttese(const std::function<bool(int)>& dallaSorgente)
    {
        QStringList out;
        for (int i = 1; i <= 50; ++i) {
            if (dallaSorgente(i) && i <= 45)
                out << u"%1|S%1"_s.arg(i);
            else if (!dallaSorgente(i) && (i <= 42 || i == 50))
                out << u"%1|D%1"_s.arg(i);
        }
        return out;
    }
};

TEST_F(Tabella6, CategorieVuoteNonCambianoNulla)
{
    const QStringList c = categorie(), d = descrizioni();
    // Columns without a category range change nothing, neither amounts nor descriptions.
    ASSERT_TRUE(esegui(RegolaTabella6, {u""_s, u""_s, u"5"_s, u"7"_s, {}}));
    EXPECT_EQ(categorie(), c);
    EXPECT_EQ(descrizioni(), d);
}

TEST_F(Tabella6, ModoRigheSostituisceLeCategorieComeTesto)
{
    // Rows mode: every target row with a selected category is deleted, both 7s among them. The
    // source's selected rows, both lines of 5 included, are appended after the kept "A", and all
    // descriptions are replaced.
    ASSERT_TRUE(esegui(RegolaTabella6, {u"1"_s, u"9"_s, u""_s, u""_s, {}}));
    // '10' lies between '1' and '9' as text; 'A' does not; the target's 3 has no source row.
    EXPECT_EQ(categorie(), (QStringList{u"A|L|4|5|6|7|8|38|39|40"_s, u"1|L|1004|1005|1006|1007|1008|1038|1039|1040"_s,
                                        u"5|L|1004|1005|1006|1007|1008|1038|1039|1040"_s,
                                        u"5|X|1004|1005|1006|1007|1008|1038|1039|1040"_s,
                                        u"7|L|1004|1005|1006|1007|1008|1038|1039|1040"_s,
                                        u"10|L|1004|1005|1006|1007|1008|1038|1039|1040"_s}));
    EXPECT_EQ(descrizioni(), descrizioniAttese([](int) { return true; }));
}

TEST_F(Tabella6, ModoColonneScriveLeColonneDelleRigheCorrispondenti)
{
    // Columns mode writes only IM05-IM07 into target rows matched by category. The target's 3 has
    // no source row and stays; the second 7 also keeps its 2000-based amounts. Only descriptions
    // 5-7 are replaced.
    ASSERT_TRUE(esegui(RegolaTabella6, {u"1"_s, u"9"_s, u"5"_s, u"7"_s, {}}));
    EXPECT_EQ(categorie(), (QStringList{u"1|L|4|1005|1006|1007|8|38|39|40"_s, u"3|L|4|5|6|7|8|38|39|40"_s,
                                        u"5|L|4|1005|1006|1007|8|38|39|40"_s, u"7|L|4|1005|1006|1007|8|38|39|40"_s,
                                        u"7|L|2004|2005|2006|2007|2008|2038|2039|2040"_s,
                                        u"10|L|4|1005|1006|1007|8|38|39|40"_s, u"A|L|4|5|6|7|8|38|39|40"_s}));
    EXPECT_EQ(descrizioni(), descrizioniAttese([](int i) { return i >= 5 && i <= 7; }));
}

TEST_F(Tabella6, ColonneOltreQuarantaSiFermanoAQuaranta)
{
    // Only columns 38-40 exist, so amounts stop there. Descriptions 38-45 are still replaced,
    // adding 43-45 from the source.
    ASSERT_TRUE(esegui(RegolaTabella6, {u"1"_s, u"9"_s, u"38"_s, u"45"_s, {}}));
    EXPECT_EQ(categorie().at(0), u"1|L|4|5|6|7|8|1038|1039|1040"_s);
    EXPECT_EQ(categorie().at(4), u"7|L|2004|2005|2006|2007|2008|2038|2039|2040"_s);
    EXPECT_EQ(descrizioni(), descrizioniAttese([](int i) { return i >= 38 && i <= 45; }));
}

TEST_F(Tabella6, ZeriInTestaSelezionanoIlNumero)
{
    // With "07"-"09" only category 7 is selected: both target 7 rows are dropped and the source's
    // 7 is appended last. The text "10" is not picked up, unlike in rows mode with "1"-"9".
    ASSERT_TRUE(esegui(RegolaTabella6, {u"07"_s, u"09"_s, u""_s, u""_s, {}}));
    EXPECT_EQ(categorie(),
              (QStringList{u"1|L|4|5|6|7|8|38|39|40"_s, u"3|L|4|5|6|7|8|38|39|40"_s, u"5|L|4|5|6|7|8|38|39|40"_s,
                           u"10|L|4|5|6|7|8|38|39|40"_s, u"A|L|4|5|6|7|8|38|39|40"_s,
                           u"7|L|1004|1005|1006|1007|1008|1038|1039|1040"_s}));
}

// --- Table 11 ------------------------------------------------------------------------------------------------------

// Source: items 5, 6 (protected), 7 and 9 (no calculation rows). Target: items 5, 7 and 8 protected, 10 outside
// the range 5-9.
class Tabella11 : public RegoleDuplicazioneTest {
protected:
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        voci(sorgente, u"S"_s, {{5, 0}, {6, -1}, {7, 0}, {9, 0}}, {5, 6, 7});
        voci(destinazione, u"D"_s, {{5, 0}, {7, -1}, {8, -1}, {10, 0}}, {5, 7, 8, 10});
        // A fixed clock and a user name longer than 25 characters, so the stamp on copied items
        // can be checked exactly, truncation included.
        Fake::orologio().ora = QDateTime(QDate(2026, 3, 9), QTime(17, 45));
        Fake::desktop().utente = u"un nome utente di più di venticinque caratteri"_s;
    }
    // Rewrites the item list. Prot is 0 or -1, and every item gets the same modification fields (5
    // and 9 in the last two), so a stamp written by the copy stands out. Items in conRighe get
    // calculation rows 2 and 1, stored in that order.
    void voci(const Connessione& cn, const QString& lettera, const QList<std::pair<int, int>>& elenco,
              const QList<int>& conRighe)
    {
        scrivi(cn, u"DELETE FROM TeSCa"_s);
        QList<QVariantList> t, r;
        for (auto [covo, prot] : elenco)
            t.append({covo, lettera + QString::number(covo), prot, u"2020-01-01"_s, u"altri"_s, 5, 9});
        for (int covo : conRighe)
            for (int nuri : {2, 1})
                r.append({covo, nuri});
        scrivi(cn,
               u"INSERT INTO TeSCa (Covo, Devo, Prot, Modificata, Utente, T_Modifica, Origine) "
               u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
               t);
        scrivi(cn, u"INSERT INTO RiSCa (Covo, Nuri) VALUES (?, ?)"_s, r);
    }
    QStringList elencoVoci() { return righe(destinazione, u"SELECT Covo, Devo, Prot FROM TeSCa ORDER BY Covo"_s); }
    QStringList righeCalcolo() { return righe(destinazione, u"SELECT Covo, count(*) FROM RiSCa GROUP BY Covo"_s); }
};

TEST_F(Tabella11, VociProtetteTenuteOSostituite)
{
    struct Caso {
        const char* nome;
        IntervalliTabella intervalli;
        bool perSchema;
        QStringList voci, righe, elencate;
    };
    // Range 5-9. Per schema with a null fifth value, protected target items 7 and 8 are kept and
    // listed. Source 6 is copied and 9 arrives without calculation rows, while 10 lies outside the
    // range. By hand with 0 the same rows result but nothing is listed. With -1, 7 is replaced and
    // 8, absent from the source, is deleted. A reversed range or empty boxes change nothing.
    const QList<Caso> casi = {
        {"per schema, senza sostituzione",
         {u"5"_s, u"9"_s, {}, {}, QVariant()},
         true,
         {u"5|S5|0"_s, u"6|S6|-1"_s, u"7|D7|-1"_s, u"8|D8|-1"_s, u"9|S9|0"_s, u"10|D10|0"_s},
         {u"5|2"_s, u"6|2"_s, u"7|2"_s, u"8|2"_s, u"10|2"_s},
         {u"002-7"_s, u"002-8"_s}},
        {"a mano, senza sostituzione",
         {u"5"_s, u"9"_s, {}, {}, 0},
         false,
         {u"5|S5|0"_s, u"6|S6|-1"_s, u"7|D7|-1"_s, u"8|D8|-1"_s, u"9|S9|0"_s, u"10|D10|0"_s},
         {u"5|2"_s, u"6|2"_s, u"7|2"_s, u"8|2"_s, u"10|2"_s},
         {}},
        {"per schema, con sostituzione",
         {u"5"_s, u"9"_s, {}, {}, -1},
         true,
         {u"5|S5|0"_s, u"6|S6|-1"_s, u"7|S7|0"_s, u"9|S9|0"_s, u"10|D10|0"_s},
         {u"5|2"_s, u"6|2"_s, u"7|2"_s, u"10|2"_s},
         {}},
        {"da sopra a",
         {u"9"_s, u"5"_s, {}, {}, 1},
         true,
         {u"5|D5|0"_s, u"7|D7|-1"_s, u"8|D8|-1"_s, u"10|D10|0"_s},
         {u"5|2"_s, u"7|2"_s, u"8|2"_s, u"10|2"_s},
         {}},
        {"caselle vuote",
         {u""_s, u""_s, {}, {}, QVariant()},
         true,
         {u"5|D5|0"_s, u"7|D7|-1"_s, u"8|D8|-1"_s, u"10|D10|0"_s},
         {u"5|2"_s, u"7|2"_s, u"8|2"_s, u"10|2"_s},
         {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Resets the items without calculation rows, then writes two rows per item directly, so
        // each case starts with 5, 7, 8 and 10 holding two rows each.
        voci(destinazione, u"D"_s, {{5, 0}, {7, -1}, {8, -1}, {10, 0}}, {});
        scrivi(destinazione, u"DELETE FROM RiSCa"_s);
        scrivi(destinazione, u"INSERT INTO RiSCa (Covo, Nuri) VALUES (?, ?)"_s,
               {{5, 1}, {5, 2}, {7, 1}, {7, 2}, {8, 1}, {8, 2}, {10, 1}, {10, 2}});
        // The list accumulates across runs, so it is cleared before each case.
        vociProtette.clear();
        ASSERT_TRUE(esegui(RegolaTabella11, caso.intervalli, caso.perSchema));
        EXPECT_EQ(elencoVoci(), caso.voci);
        EXPECT_EQ(righeCalcolo(), caso.righe);
        EXPECT_EQ(vociProtette, caso.elencate);
    }
}

TEST_F(Tabella11, VoceCopiataPortaIlTimbro)
{
    // Copies item 6 alone by hand.
    ASSERT_TRUE(esegui(RegolaTabella11, {u"6"_s, u"6"_s, {}, {}, 0}));
    const QStringList copiata = righe(destinazione, u"SELECT * FROM TeSCa WHERE Covo = 6"_s);
    const QStringList originale = righe(sorgente, u"SELECT * FROM TeSCa WHERE Covo = 6"_s);
    ASSERT_EQ(copiata.size(), 1);
    const Recordset campi = *GetADOrs(u"SELECT * FROM TeSCa WHERE 1=2"_s, destinazione);
    const QStringList c = copiata.first().split(u'|'), o = originale.first().split(u'|');
    for (int i = 0; i < campi.campi(); ++i) {
        const QString nome = campi.nomiCampi().at(i);
        // Only these four fields differ from the source row: the fake clock's date, the user name
        // cut to 25 characters, and 1 in T_Modifica and Origine. Every other field must equal the
        // original.
        const QMap<QString, QString> timbro{{u"Modificata"_s, u"2026-03-09"_s},
                                            {u"Utente"_s, u"un nome utente di più di v"_s.left(25)},
                                            {u"T_Modifica"_s, u"1"_s},
                                            {u"Origine"_s, u"1"_s}};
        EXPECT_EQ(c.at(i), timbro.value(nome, o.at(i))) << nome.toStdString();
    }
    // Its calculation rows follow in row order.
    EXPECT_EQ(righe(destinazione, u"SELECT Nuri FROM RiSCa WHERE Covo = 6 ORDER BY rowid"_s),
              (QStringList{u"1"_s, u"2"_s}));
}

// --- Tables 13 and 18 ----------------------------------------------------------------------------------------------

class Tabelle13e18 : public RegoleDuplicazioneTest {
protected:
    void SetUp() override
    {
        RegoleDuplicazioneTest::SetUp();
        // The target's rows are stored in reverse month order: the pairing goes by month, not by storage.
        QList<QVariantList> s, d;
        for (int m = 1; m <= 11; ++m) {
            // Source months hold 100 + m and 200 + m; target months hold m in both fields, stored
            // from month 11 down.
            s.append({m, 100 + m, 200 + m});
            d.prepend({m, m, m});
        }
        scrivi(sorgente, u"INSERT INTO TabIRPEFTFR (Mese, RIDU, COEF) VALUES (?, ?, ?)"_s, s);
        scrivi(destinazione, u"INSERT INTO TabIRPEFTFR (Mese, RIDU, COEF) VALUES (?, ?, ?)"_s, d);

        // Employer 2 is recreated with just a name, then its 17 cdp fields are set to n while
        // employer 1 gets 100 + n.
        scrivi(eroganti, u"DELETE FROM AnaErog WHERE Codice = 2"_s);
        scrivi(eroganti, u"INSERT INTO AnaErog (Codice, Rags) VALUES (2, 'Destinazione')"_s);
        QStringList s18, d18;
        for (int n = 1; n <= 17; ++n) {
            s18 << u"cdp%1 = %2"_s.arg(n).arg(100 + n);
            d18 << u"cdp%1 = %1"_s.arg(n);
        }
        scrivi(eroganti, u"UPDATE AnaErog SET "_s + s18.join(u", "_s) + u" WHERE Codice = 1"_s);
        scrivi(eroganti, u"UPDATE AnaErog SET "_s + d18.join(u", "_s) + u" WHERE Codice = 2"_s);
    }
    QStringList mesi() { return righe(destinazione, u"SELECT Mese, RIDU, COEF FROM TabIRPEFTFR ORDER BY Mese"_s); }
    // Reads cdp1 to cdp17 of one employer as texts. A missing employer yields a single empty text.
    QStringList campi(int codice)
    {
        QStringList colonne;
        for (int n = 1; n <= 17; ++n)
            colonne << u"cdp%1"_s.arg(n);
        return righe(eroganti,
                     u"SELECT %1 FROM AnaErog WHERE Codice = %2"_s.arg(colonne.join(u','), QString::number(codice)))
            .value(0)
            .split(u'|');
    }
};

TEST_F(Tabelle13e18, IreTfrCopiaLeRigheDelIntervallo)
{
    // Months 2-4 take the source's values, and the rest keep m.
    ASSERT_TRUE(esegui(RegolaTabella13, iv(u"2"_s, u"4"_s)));
    QStringList attese;
    for (int m = 1; m <= 11; ++m)
        attese << (m >= 2 && m <= 4 ? u"%1|%2|%3"_s.arg(m).arg(100 + m).arg(200 + m) : u"%1|%1|%1"_s.arg(m));
    EXPECT_EQ(mesi(), attese);
}

TEST_F(Tabelle13e18, IreTfrConMenoRigheFallisceSenzaCambiare)
{
    // The target keeps only months 1-3, so month 4 of the range has no row. The rule fails, and
    // months 2 and 3 are left unchanged too.
    scrivi(destinazione, u"DELETE FROM TabIRPEFTFR WHERE Mese > 3"_s);
    const QStringList prima = mesi();
    const Esito e = esegui(RegolaTabella13, iv(u"2"_s, u"4"_s));
    ASSERT_FALSE(e);
    EXPECT_EQ(mesi(), prima);
}

TEST_F(Tabelle13e18, CampiCedolinoDelIntervallo)
{
    const QStringList origine = campi(1);
    // Fields 1-7 are copied from employer 1 to employer 2; employer 1 stays as it was.
    ASSERT_TRUE(esegui(RegolaTabella18, iv(u"1"_s, u"7"_s)));
    QStringList attesi;
    for (int n = 1; n <= 17; ++n)
        attesi << QString::number(n <= 7 ? 100 + n : n);
    EXPECT_EQ(campi(2), attesi);
    EXPECT_EQ(campi(1), origine);
}

TEST_F(Tabelle13e18, CampiCedolinoTornanoIndietroConLaDestinazione)
{
    const QStringList prima = campi(2);
    // A later failure in the same target: a trigger refuses the IRE-TFR rows.
    scrivi(destinazione, u"CREATE TRIGGER rifiuta BEFORE UPDATE ON TabIRPEFTFR BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    // Both rules share one uncommitted transaction, so the employer fields rule 18 wrote through
    // the attached archive are undone as well.
    const Esito e = esegui({{RegolaTabella18, iv(u"1"_s, u"7"_s)}, {RegolaTabella13, iv(u"2"_s, u"4"_s)}});
    ASSERT_FALSE(e);
    EXPECT_EQ(campi(2), prima);
}

TEST_F(Tabelle13e18, ColonnaOltreDiciassetteEUnErrore)
{
    const QStringList prima = campi(2);
    // The range asks for a field 18 where only 17 exist; the rule fails and employer 2 stays
    // unchanged.
    ASSERT_FALSE(esegui(RegolaTabella18, iv(u"1"_s, u"18"_s)));
    EXPECT_EQ(campi(2), prima);
}

} // namespace
