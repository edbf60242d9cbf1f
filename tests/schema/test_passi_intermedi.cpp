/*
 * Tests the fifteen intermediate upgrade steps that PassiIntermedi lists. The first fixture calls
 * each step directly on copies of the template archives and on ArchErog.mdb. The second runs the
 * steps through ControlloIndici, with every other TabellaPassi entry replaced by a fake.
 * dalModello resets an archive to its template, riduci cuts a table back to its shape below a
 * label, and formaFile is compared with formaCatalogo to check the shape a step leaves.
 * Idempotence and "touched nothing" are checked by comparing impronte, or raw contenuto, before
 * and after a run.
 */
#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/PassiIntermedi.h"
#include "schema/SchemaArchivio.h"
#include "support/AmbienteProgramma.h"

#include "AmbientePassi.h"
#include "FormaCatalogo.h"
#include "support/ImprontaArchivio.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace AggiornaVersioni;

namespace {

// Archive number -> template name.
QString modello(int numero) { return Catalogo::ModelloArchivio(numero); }

// Fixture that adds an open connection to the employers database in contesto_.cnErog, for the two
// steps that work on that database rather than on a numbered archive.
class PassiIntermediTest : public AmbientePassi {
protected:
    // The base SetUp runs before the employers connection is opened, and ASSERT_TRUE ends the test
    // at once if ArchErog.mdb cannot be opened.
    void SetUp() override
    {
        AmbientePassi::SetUp();
        contesto_.cnErog = ApriConnessione(erog());
        ASSERT_TRUE(contesto_.cnErog.aperta());
    }
    // Undoes SetUp in reverse order: the employers connection is closed before the base fixture
    // tears down.
    void TearDown() override
    {
        contesto_.cnErog.chiudi();
        AmbientePassi::TearDown();
    }
    // Path of the employers database inside the test data directory, used both for opening it and
    // for fingerprinting it.
    QString erog() const { return QDir(dirDati()).filePath(u"ArchErog.mdb"_s); }
    // Resets archive n to a fresh copy of its template under programma/, so a case starts from the
    // current shape; a failed copy ends the test.
    void dalModello(int n) { ASSERT_TRUE(CopiaSicura(percorso(u"programma/"_s + modello(n)), arc(n))); }
    // The table as it was just below `etichetta`: a table made at that label or later goes, so do the columns
    // made then, and a column that label changed gets its earlier shape back.
    void riduci(int n, const QString& tabella, double etichetta)
    {
        // The catalogue is looked up through the template name of archive n; a table name the
        // catalogue lacks fails here rather than later.
        const Catalogo::Tabella* t = Catalogo::TrovaDatabase(modello(n))->tabella(tabella);
        ASSERT_TRUE(t) << tabella.toStdString();
        Connessione& cn = apri(n);
        // The comparison is inclusive: with label 2.0, a table whose origin is also 2.0 is dropped
        // whole, and no column handling follows.
        if (livello(t->origine) >= etichetta) {
            ASSERT_TRUE(cn.esegui(u"DROP TABLE "_s + tabella));
            return;
        }
        // Drops every column added at the label or later, each in its own ALTER TABLE; the column
        // name is streamed on failure.
        for (const Catalogo::Colonna& c : t->colonne)
            if (livello(c.origine) >= etichetta) {
                ASSERT_TRUE(cn.esegui(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(tabella, c.nome))) << c.nome.toStdString();
            }
        // Both layers of the result must be present, the outer read and the table description it
        // carries, before the description is copied and edited.
        auto file = SchemaArchivio::LeggiTabella(cn, tabella);
        ASSERT_TRUE(file && file->has_value());
        SchemaArchivio::TabellaFile f = **file;
        bool cambiata = false;
        // A column whose earlier shape was set at the label or later gets that earlier type and
        // size back in the in-memory description.
        for (const Catalogo::Colonna& c : t->colonne)
            if (c.precedente && livello(c.precedente->passo) >= etichetta) {
                SchemaArchivio::ColonnaFile& x = f.colonne[f.indice(c.nome)];
                x.tipo = c.precedente->tipo;
                x.dimensione = c.precedente->dimensione;
                cambiata = true;
            }
        // The table is rebuilt only when some column was reverted, so tables with no type change
        // are not rewritten.
        if (cambiata) {
            ASSERT_TRUE(SchemaArchivio::RicostruisciTabella(cn, f));
        }
        cn.chiudi();
    }
    // Returns the first column of the first row; the callback returns false to stop after that
    // row, and an empty result leaves an invalid QVariant.
    QVariant valore(int n, const QString& query)
    {
        QVariant v;
        EXPECT_TRUE(apri(n).leggi(query, {}, [&](const QVariantList& r) {
            v = r.value(0);
            return false;
        }));
        // The connection opened by apri is closed before returning, so a later impronte or file
        // copy does not run with it still open.
        cn_.chiudi();
        return v;
    }
    // Concatenates fingerprints in the given order, with "<manca>" for an absent archive, so a
    // created or deleted archive also changes the string.
    QString impronte(const QList<int>& numeri)
    {
        // Closes the shared connection first, so the fingerprint is taken with no connection from
        // apri left open.
        cn_.chiudi();
        QString out;
        for (int n : numeri)
            out += QFile::exists(arc(n)) ? impronta(arc(n)) : u"<manca>"_s;
        return out;
    }
    // Fails if any message box was shown, printing all message texts joined by '|' so the
    // unexpected box can be read.
    void nessunMessaggio()
    {
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
    }
};

// Collects every row of the query; the callback returns true so reading goes on to the end.
QList<QVariantList> righe(const Connessione& cn, const QString& query)
{
    QList<QVariantList> out;
    EXPECT_TRUE(cn.leggi(query, {}, [&](const QVariantList& r) {
        out << r;
        return true;
    }));
    return out;
}

} // namespace

// The steps registered in TabellaPassi with a threshold in (1.85, 2.0106] and an esegui function
// must be exactly PassiIntermedi's names, in the same order, and there must be fifteen of them.
TEST_F(PassiIntermediTest, RegisteredInTheDriverTable)
{
    QStringList registrati;
    for (const Passo& p : TabellaPassi())
        if (p.soglia > 1.85f && p.soglia <= 2.0106f && p.esegui)
            registrati << p.nome;
    QStringList attesi;
    for (const auto& [nome, passo] : PassiIntermedi())
        attesi << nome;
    EXPECT_EQ(registrati, attesi);
    EXPECT_EQ(attesi.size(), 15);
}

// Current archives and employers database (the templates) hold every change: all fifteen are done, twice,
// and touch nothing.
TEST_F(PassiIntermediTest, CurrentArchivesPassUnchanged)
{
    // Archives 8 and 24 are reset from their templates; archive 4 is fingerprinted as the fixture
    // leaves it.
    dalModello(8);
    dalModello(24);
    // The employers connection is closed so its file can be fingerprinted, then reopened for the
    // steps.
    contesto_.cnErog.chiudi();
    const QString prima = impronte({4, 8, 24}) + impronta(erog());
    contesto_.cnErog = ApriConnessione(erog());
    // Two rounds, so a second pass over already current files is covered as well.
    for (int giro = 0; giro < 2; ++giro)
        for (const auto& [nome, passo] : PassiIntermedi())
            EXPECT_EQ(esegui(passo), EsitoPasso::Fatto) << nome.toStdString();
    contesto_.cnErog.chiudi();
    EXPECT_EQ(impronte({4, 8, 24}) + impronta(erog()), prima);
    nessunMessaggio();
}

// Each step on archives just below its label: the tables it touches are as the catalogue has them at its
// label (columns, order, types, defaults, key); run again, nothing changes.
TEST_F(PassiIntermediTest, StepMakesTheCatalogueShapeAtItsLabel)
{
    // One step with its label and, for each archive number, the tables that are reduced below the
    // label and then checked against the catalogue.
    struct Caso {
        const char* nome;
        FunzionePasso passo;
        double etichetta;
        QList<QPair<int, QStringList>> tabelle;
    };
    const QList<Caso> casi = {
        {"1.87", Aggiorna1_807, 1.87, {{4, {u"TabCollocTesta"_s, u"TabCollocamento"_s, u"TabLibroMatricola"_s}}}},
        {"1.871", Aggiorna1_871, 1.871, {{4, {u"TabINAIL"_s}}}},
        {"1.88", Aggiorna1_88, 1.88, {{24, {u"F24Gen"_s, u"F24Comuni"_s}}}},
        {"1.883", Aggiorna1_883, 1.883, {{4, {u"TabPersonaliEx"_s}}}},
        {"1.885", Aggiorna1_885, 1.885, {{4, {u"TabCollocTesta"_s}}}},
        {"1.98", Aggiorna1_98, 1.98, {{4, {u"AnaDP"_s}}}},
        {"1.994", Aggiorna1_994, 1.994, {{4, {u"TabMalattia"_s}}}},
        {"2.00",
         Aggiorna2_00,
         2.0,
         {{4, {u"TabMalattia"_s, u"TabMalattiaGen"_s, u"TeSCa"_s, u"TabPersonali"_s, u"TabPersonaliEx"_s}},
          {8, {u"TabRisultati"_s}}}},
        {"2.0001", Aggiorna2_0001, 2.0001, {{4, {u"TabINAIL"_s}}}},
        {"2.0003", Aggiorna2_0003, 2.0003, {{4, {u"TabCollocamento"_s}}}},
        {"2.0012", Aggiorna2_0012, 2.0012, {{4, {u"TabDM10"_s}}}},
        {"2.0106", Aggiorna2_0106, 2.0106, {{4, {u"TabPersonaliEx"_s, u"TabCollocamento"_s}}, {24, {u"F24Comuni"_s}}}},
    };
    // Every case resets all three archives, so a table changed by one case cannot affect the next.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (int n : {4, 8, 24})
            dalModello(n);
        // Each listed table is cut back to its shape just below the step's label, leaving the step
        // something to do.
        for (const auto& [n, tabelle] : c.tabelle)
            for (const QString& t : tabelle)
                riduci(n, t, c.etichetta);
        EXPECT_EQ(esegui(c.passo), EsitoPasso::Fatto);
        // After one run, each touched table must match the catalogue's shape at the label in that
        // archive's template catalogue.
        for (const auto& [n, tabelle] : c.tabelle) {
            Connessione& cn = apri(n);
            for (const QString& t : tabelle)
                EXPECT_EQ(formaFile(cn, t), formaCatalogo(t, c.etichetta, modello(n))) << t.toStdString();
        }
        // A second run must leave all three fingerprints unchanged.
        const QString dopo = impronte({4, 8, 24});
        EXPECT_EQ(esegui(c.passo), EsitoPasso::Fatto);
        EXPECT_EQ(impronte({4, 8, 24}), dopo);
    }
    nessunMessaggio();
}

// The two steps on the employers database: the RiepINAILNew key and SediCollocamento.Modello.
TEST_F(PassiIntermediTest, EmployersDatabaseSteps)
{
    // A reference to the fixture's employers connection; the later assignment to cn therefore
    // reopens contesto_.cnErog itself.
    Connessione& cn = contesto_.cnErog;
    // The key is removed and the Modello column dropped, taking the database below both steps.
    ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(cn, u"RiepINAILNew"_s));
    ASSERT_TRUE(cn.esegui(u"ALTER TABLE SediCollocamento DROP COLUMN Modello"_s));
    // Two distinct (NumCed, Codice) pairs, so the key can be put back without a duplicate.
    ASSERT_TRUE(cn.esegui(u"INSERT INTO RiepINAILNew (NumCed, Codice) VALUES (1, 1), (1, 2)"_s));
    EXPECT_EQ(esegui(Aggiorna2_0021), EsitoPasso::Fatto);
    EXPECT_EQ(esegui(Aggiorna2_0100), EsitoPasso::Fatto);
    // The last entry of the shape is the key line, and entry 8 is the re-created Modello column
    // with its default.
    EXPECT_EQ(formaFile(cn, u"RiepINAILNew"_s).last(), u"key NumCed,Codice"_s);
    EXPECT_EQ(formaFile(cn, u"SediCollocamento"_s).at(8), u"Modello long default 1"_s);
    // Two rows are expected to carry Modello = 1 after the column is added, and the two inserted
    // RiepINAILNew rows survive the key change.
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM SediCollocamento WHERE Modello = 1"_s), 2);
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM RiepINAILNew"_s), 2);
    // Closed before fingerprinting, then reopened so the second run works on the same database.
    cn.chiudi();
    const QString dopo = impronta(erog());
    cn = ApriConnessione(erog());
    EXPECT_EQ(esegui(Aggiorna2_0021), EsitoPasso::Fatto);
    EXPECT_EQ(esegui(Aggiorna2_0100), EsitoPasso::Fatto);
    cn.chiudi();
    EXPECT_EQ(impronta(erog()), dopo);
    nessunMessaggio();
}

// With the run flag set, or without their table, the two steps are not done and touch nothing.
TEST_F(PassiIntermediTest, EmployersDatabaseStepsNotDone)
{
    contesto_.cnErog.chiudi();
    // Raw bytes are compared here, so even a change the fingerprint might ignore would fail the
    // test.
    const QByteArray prima = contenuto(erog());
    contesto_.cnErog = ApriConnessione(erog());
    // With the run flag set, both steps report NonFatto and the file must stay byte-identical.
    contesto_.passoEseguito = true;
    EXPECT_EQ(esegui(Aggiorna2_0021), EsitoPasso::NonFatto);
    EXPECT_EQ(esegui(Aggiorna2_0100), EsitoPasso::NonFatto);
    contesto_.cnErog.chiudi();
    EXPECT_EQ(contenuto(erog()), prima);

    contesto_.cnErog = ApriConnessione(erog());
    contesto_.passoEseguito = false;
    // Without their tables, both steps are NonFatto, and neither table is re-created, which the
    // filter on "Sedi" checks.
    ASSERT_TRUE(contesto_.cnErog.esegui(u"DROP TABLE RiepINAILNew"_s));
    ASSERT_TRUE(contesto_.cnErog.esegui(u"DROP TABLE SediCollocamento"_s));
    EXPECT_EQ(esegui(Aggiorna2_0021), EsitoPasso::NonFatto);
    EXPECT_EQ(esegui(Aggiorna2_0100), EsitoPasso::NonFatto);
    EXPECT_EQ(contesto_.cnErog.tabelle().filter(u"Sedi"_s), QStringList());
    nessunMessaggio();
}

TEST_F(PassiIntermediTest, Step1_995AddsRows61To100OfEveryBranch)
{
    // The exact warning text expected when the step finds a row already in the range it adds.
    const QString avviso = u"Erogante 001\nErrori nell'aggiornamento Tabella DM10!\nAggiornamento 1.995 "
                           u"Avvisare il servizio di assistenza."_s;
    struct Caso {
        const char* nome;
        QStringList righe;   // (Codice, Nuri) in TabDM10 before the step
        EsitoPasso esito;
        qint64 dopo;   // rows after it
        bool avviso;
    };
    // Worked count for the first case: 3 existing rows plus 40 rows (Nuri 61 to 100) for each of
    // codes 0 and 3 gives 3 + 80 = 83. The empty table gives 0. A row with Nuri 70 stops the step:
    // NonFatto, 3 rows, one warning.
    const QList<Caso> casi = {
        {"codes 0 and 3", {u"(0, 1)"_s, u"(3, 1)"_s, u"(0, 2)"_s}, EsitoPasso::Fatto, 83, false},
        {"empty table", {}, EsitoPasso::Fatto, 0, false},
        {"a row already there", {u"(0, 1)"_s, u"(3, 1)"_s, u"(0, 70)"_s}, EsitoPasso::NonFatto, 3, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Messages are cleared per case, so the count of boxes refers to this case alone.
        Fake::messaggi().mostrati.clear();
        dalModello(4);
        // TabDM10 is emptied first, so the case's rows are the whole table.
        QStringList s = {u"DELETE FROM TabDM10"_s};
        for (const QString& r : c.righe)
            s << u"INSERT INTO TabDM10 (Codice, Nuri) VALUES "_s + r;
        sql(4, s);
        const QString prima = impronte({4});
        EXPECT_EQ(esegui(Aggiorna1_995), c.esito);
        EXPECT_EQ(valore(4, u"SELECT COUNT(*) FROM TabDM10"_s).toLongLong(), c.dopo);
        if (c.avviso) {
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            EXPECT_EQ(Fake::messaggi().ultimo(), avviso);
            EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
            EXPECT_EQ(impronte({4}), prima);
        } else {
            nessunMessaggio();
        }
        // When the table ends empty, nothing may have been written to the archive.
        if (c.dopo == 0) {
            EXPECT_EQ(impronte({4}), prima);
        }
    }
    // The rows of the first case, and a second run over them: no box, nothing written.
    sql(4, {u"DELETE FROM TabDM10"_s, u"INSERT INTO TabDM10 (Codice, Nuri) VALUES (0, 1), (3, 1)"_s});
    Fake::messaggi().mostrati.clear();
    // The same two branches again, now read back row by row.
    EXPECT_EQ(esegui(Aggiorna1_995), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    const auto lette = righe(cn, u"SELECT Codice, Nuri, Aliq, DP1, DP2, DP3, DP4, Descri, Codi, Stam FROM TabDM10 "
                                 u"WHERE Nuri IN (61, 100) ORDER BY Codice, Nuri"_s);
    const QList<QVariantList> attese = {
        {0, 61, 0, 1501, 1502, 1503, 1504, QString(), QString(), QString()},
        {0, 100, 0, 1657, 1658, 1659, 1660, QString(), QString(), QString()},
        {3, 61, 0, 1501, 1502, 1503, 1504, QString(), QString(), QString()},
        {3, 100, 0, 1657, 1658, 1659, 1660, QString(), QString(), QString()},
    };
    ASSERT_EQ(lette.size(), attese.size());
    // Values are compared as strings, so a number read back from the database matches an int in
    // the expected list whatever its variant type.
    for (int i = 0; i < lette.size(); ++i)
        for (int j = 0; j < attese[i].size(); ++j)
            EXPECT_EQ(lette[i][j].toString(), attese[i][j].toString()) << i << ',' << j;
    // 40 rows per branch for the two branches, codes 0 and 3: 80.
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabDM10 WHERE Nuri BETWEEN 61 AND 100"_s), 80);
    cn.chiudi();
    const QString dopo = impronte({4});
    // A second run over complete branches is Fatto and writes nothing.
    EXPECT_EQ(esegui(Aggiorna1_995), EsitoPasso::Fatto);
    EXPECT_EQ(impronte({4}), dopo);
    nessunMessaggio();
}

// The counts move into the amounts only in the columns made here; a current TabMalattia keeps its values.
TEST_F(PassiIntermediTest, Step1_994MovesTheCountsOnce)
{
    // A row with counts in the TN columns, inserted after ND47 to ND50 are dropped, so the archive
    // is below 1.994.
    const QString riga = u"INSERT INTO TabMalattia (IDPratica, TN31, TN33, TN35, TN37) VALUES (1, 5, 6, 7, 8)"_s;
    sql(4, {u"ALTER TABLE TabMalattia DROP COLUMN ND47"_s, u"ALTER TABLE TabMalattia DROP COLUMN ND48"_s,
            u"ALTER TABLE TabMalattia DROP COLUMN ND49"_s, u"ALTER TABLE TabMalattia DROP COLUMN ND50"_s, riga});
    EXPECT_EQ(esegui(Aggiorna1_994), EsitoPasso::Fatto);
    const QString letta = u"SELECT ND47 || ',' || ND48 || ',' || ND49 || ',' || ND50 || ',' "
                          u"|| coalesce(TN31, 'N') || coalesce(TN33, 'N') || coalesce(TN35, 'N') "
                          u"|| coalesce(TN37, 'N') FROM TabMalattia"_s;
    // Each count lands in the new ND column (5 becomes 5.0 and so on) and its TN column reads back
    // NULL, shown as N by coalesce.
    EXPECT_EQ(valore(4, letta).toString(), u"5.0,6.0,7.0,8.0,NNNN"_s);
    const QString dopo = impronte({4});
    // Run again, the step must not move anything a second time.
    EXPECT_EQ(esegui(Aggiorna1_994), EsitoPasso::Fatto);
    EXPECT_EQ(impronte({4}), dopo);

    // With the template, the ND columns already exist, so the same row must keep its values and
    // the archive its fingerprint.
    dalModello(4);
    sql(4, {riga});
    const QString corrente = impronte({4});
    EXPECT_EQ(esegui(Aggiorna1_994), EsitoPasso::Fatto);
    EXPECT_EQ(impronte({4}), corrente);
    nessunMessaggio();
}

TEST_F(PassiIntermediTest, Step2_0012SetsEmensOnlyWhenItMakesIt)
{
    // Each pair is a Codi value and the Emens value the step is expected to give it; row i gets
    // Nuri i + 1.
    const QList<QPair<QString, int>> codici = {{u"W020"_s, 0},  {u"W150"_s, -1}, {u"P430"_s, -1}, {u"P440"_s, 0},
                                               {u"1234"_s, -1}, {u" 22"_s, 0},   {u"o12"_s, -1},  {u"W030"_s, 0},
                                               {u"r1"_s, -1},   {u"Y7"_s, -1},   {u"22"_s, 0},    {u"A1"_s, 0}};
    QStringList s = {u"ALTER TABLE TabDM10 DROP COLUMN Emens"_s, u"DELETE FROM TabDM10"_s};
    for (int i = 0; i < codici.size(); ++i)
        s << u"INSERT INTO TabDM10 (Codice, Nuri, Codi) VALUES (0, %1, '%2')"_s.arg(i + 1).arg(codici[i].first);
    // A row with NULL Codi, expected to get Emens 0.
    s << u"INSERT INTO TabDM10 (Codice, Nuri, Codi) VALUES (0, 99, NULL)"_s;
    sql(4, s);
    EXPECT_EQ(esegui(Aggiorna2_0012), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    for (int i = 0; i < codici.size(); ++i)
        EXPECT_EQ(conta(cn, u"SELECT Emens FROM TabDM10 WHERE Nuri = %1"_s.arg(i + 1)), codici[i].second)
            << codici[i].first.toStdString();
    EXPECT_EQ(conta(cn, u"SELECT Emens FROM TabDM10 WHERE Nuri = 99"_s), 0);
    // Emens is changed by hand on row 1; because the column now exists, a second run must not set
    // it again, and the fingerprint stays.
    ASSERT_TRUE(cn.esegui(u"UPDATE TabDM10 SET Emens = -1 WHERE Nuri = 1"_s));
    cn.chiudi();
    const QString modificata = impronte({4});
    EXPECT_EQ(esegui(Aggiorna2_0012), EsitoPasso::Fatto);
    EXPECT_EQ(impronte({4}), modificata);
    nessunMessaggio();
}

TEST_F(PassiIntermediTest, Step2_00TwiceGivesOneSeedRowAndTheWideDescription)
{
    // Archive 8 is reset, then the two tables of archive 4 are cut back below 2.0.
    dalModello(8);
    riduci(4, u"TabMalattiaGen"_s, 2.0);
    riduci(4, u"TabPersonaliEx"_s, 2.0);
    // A 14-character description, kept across the widening of Descri.
    sql(4, {u"INSERT INTO TabPersonaliEx (IDTab, Riga, Descri) VALUES (1, 1, '12345678901234')"_s});
    EXPECT_EQ(esegui(Aggiorna2_00), EsitoPasso::Fatto);
    // Two runs in a row; the seed row must still be there only once.
    EXPECT_EQ(esegui(Aggiorna2_00), EsitoPasso::Fatto);
    Connessione& cn = apri(4);
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabMalattiaGen"_s), 1);
    const auto seme = righe(cn, u"SELECT IDPratica, coalesce(CodDipendente, 'N'), FamCar, DT01, ND60, TN01, TX20, "
                                u"AL20 FROM TabMalattiaGen"_s);
    ASSERT_EQ(seme.size(), 1);
    QStringList valori;
    for (const QVariant& v : seme[0])
        valori << v.toString();
    // The seed row's values, read as strings, with a NULL CodDipendente shown as N.
    EXPECT_EQ(valori, (QStringList{u"0"_s, u"N"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    // Descri is widened to text(45) and the existing value is unchanged.
    EXPECT_TRUE(formaFile(cn, u"TabPersonaliEx"_s).contains(u"Descri text(45)"_s));
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabPersonaliEx WHERE Descri = '12345678901234'"_s), 1);
    nessunMessaggio();
}

// Which archives a step finds decides what it changes and its result; nothing is ever created.
TEST_F(PassiIntermediTest, MissingArchives)
{
    // 2.00 and 2.0106 with either of their archives.
    riduci(4, u"TabMalattiaGen"_s, 2.0);
    // With archive 4 present, 2.00 gives TabMalattiaGen back, which must not read as the single
    // "-" shape.
    EXPECT_EQ(esegui(Aggiorna2_00), EsitoPasso::Fatto);
    EXPECT_NE(formaFile(apri(4), u"TabMalattiaGen"_s), QStringList{u"-"_s});
    riduci(4, u"TabPersonaliEx"_s, 2.0106);
    EXPECT_EQ(esegui(Aggiorna2_0106), EsitoPasso::Fatto);
    EXPECT_EQ(formaFile(apri(4), u"TabPersonaliEx"_s), formaCatalogo(u"TabPersonaliEx"_s, 2.0106));
    // The shared connection is closed before archive 4 is deleted.
    cn_.chiudi();
    ASSERT_TRUE(QFile::remove(arc(4)));
    dalModello(8);
    riduci(8, u"TabRisultati"_s, 2.0);
    dalModello(24);
    riduci(24, u"F24Comuni"_s, 1.88);
    // With archive 4 gone, 2.00 still works on archive 8 alone and is Fatto.
    EXPECT_EQ(esegui(Aggiorna2_00), EsitoPasso::Fatto);
    EXPECT_EQ(formaFile(apri(8), u"TabRisultati"_s), formaCatalogo(u"TabRisultati"_s, 2.0, modello(8)));
    // Core is added as VARCHAR(2); 2.0106 must widen it to text(4) with archive 4 missing.
    sql(24, {u"ALTER TABLE F24Comuni ADD COLUMN Core VARCHAR(2)"_s});
    EXPECT_EQ(esegui(Aggiorna2_0106), EsitoPasso::Fatto);
    EXPECT_TRUE(formaFile(apri(24), u"F24Comuni"_s).contains(u"Core text(4)"_s));
    cn_.chiudi();

    // Archive 04 missing: the Part's result for each step on it alone.
    const QList<QPair<FunzionePasso, EsitoPasso>> soloArc04 = {
        {Aggiorna1_807, EsitoPasso::Fatto},     {Aggiorna1_871, EsitoPasso::Fatto},
        {Aggiorna1_883, EsitoPasso::Fatto},     {Aggiorna1_885, EsitoPasso::NonFatto},
        {Aggiorna1_98, EsitoPasso::NonFatto},   {Aggiorna1_994, EsitoPasso::Fatto},
        {Aggiorna1_995, EsitoPasso::Fatto},     {Aggiorna2_0001, EsitoPasso::Fatto},
        {Aggiorna2_0003, EsitoPasso::NonFatto}, {Aggiorna2_0012, EsitoPasso::NonFatto},
    };
    for (int i = 0; i < soloArc04.size(); ++i)
        EXPECT_EQ(esegui(soloArc04[i].first), soloArc04[i].second) << i;
    // None of these steps re-creates archive 4.
    EXPECT_FALSE(QFile::exists(arc(4)));

    // 1.88 without archive 24: not done, nothing changed.
    ASSERT_TRUE(QFile::remove(arc(24)));
    // Archive 4 is restored so the fingerprint string covers it too, while archive 24 stays
    // missing.
    dalModello(4);
    const QString prima = impronte({4, 8});
    EXPECT_EQ(esegui(Aggiorna1_88), EsitoPasso::NonFatto);
    EXPECT_FALSE(QFile::exists(arc(24)));
    EXPECT_EQ(impronte({4, 8}), prima);
    nessunMessaggio();
}

namespace {

// The steps run by the driver: the fifteen as they are, every other step a fake that is not done.
class PassiIntermediDriverTest : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        salvata_ = TabellaPassi();
        QStringList nostri;
        for (const auto& [nome, passo] : PassiIntermedi())
            nostri << nome;
        for (Passo& p : TabellaPassi())
            if (!nostri.contains(p.nome))
                p.esegui = [](const ContestoPasso&) { return EsitoPasso::NonFatto; };
        // The connections are opened with -1 here and closed with 0 in TearDown.
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        ASSERT_TRUE(cnErog.aperta());
        // The key check is not due.
        esegui(u"UPDATE TestIndex SET Data = '2026-01-15', Errori = 0"_s);
    }
    void TearDown() override
    {
        // TabellaPassi() is assignable and outlives the test, so the saved table is put back for
        // later tests.
        TabellaPassi() = salvata_;
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }
    // Runs a statement on the employers connection and fails the test, showing the statement, if
    // it does not succeed.
    static void esegui(const QString& sql) { ASSERT_TRUE(cnErog.esegui(sql)) << sql.toStdString(); }
    // Reads the s20 label of one employer; an unknown code leaves an empty string.
    static QString s20(int codice)
    {
        QString v;
        EXPECT_TRUE(cnErog.leggi(u"SELECT s20 FROM AnaErog WHERE Codice = ?"_s, {codice}, [&](const QVariantList& r) {
            v = r.value(0).toString();
            return false;
        }));
        return v;
    }
    QString erog() const { return QDir(dirDati()).filePath(u"ArchErog.mdb"_s); }

    QList<Passo> salvata_;
};

} // namespace

// Three employers below 2.0021 in one run: the key is replaced for the first one, the run flag keeps the
// others from doing it again.
TEST_F(PassiIntermediDriverTest, ThreeEmployersReplaceTheKeyOnce)
{
    // Employers 3 and 2 are added, and all employers are put at 2.0012, just below 2.0021.
    esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (3, 'Tre'), (2, 'Due')"_s);
    esegui(u"UPDATE AnaErog SET s20 = '2.0012'"_s);
    ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(cnErog, u"RiepINAILNew"_s));
    QList<QPair<int, EsitoPasso>> esiti;
    // Aggiorna2_0021 is wrapped to record each employer's code with its result, in call order.
    for (Passo& p : TabellaPassi())
        if (p.nome == u"Aggiorna2_0021"_s)
            p.esegui = [&esiti](const ContestoPasso& c) {
                const EsitoPasso e = Aggiorna2_0021(c);
                esiti.append({c.codErog, e});
                return e;
            };
    EXPECT_TRUE(ControlloIndici(0, false, true));
    // Employer 1 is Fatto and the others NonFatto, in ascending code order, yet all three labels
    // reach 2.0106.
    const QList<QPair<int, EsitoPasso>> attesi = {
        {1, EsitoPasso::Fatto}, {2, EsitoPasso::NonFatto}, {3, EsitoPasso::NonFatto}};
    EXPECT_EQ(esiti, attesi);
    EXPECT_EQ(formaFile(cnErog, u"RiepINAILNew"_s).last(), u"key NumCed,Codice"_s);
    for (int codice : {1, 2, 3})
        EXPECT_EQ(s20(codice), u"2.0106"_s) << codice;
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
}

// A step that fails part-way, run through the driver: one box naming employer 7 and the step, the archives
// byte-identical, the employers database as it was (its version and key-check rows aside, which the run's
// general phase writes), the label unchanged.
TEST_F(PassiIntermediDriverTest, AFailingStepLeavesEverythingAsItWas)
{
    // One step, the label placing employer 7 just below it, and the statements that prepare a file
    // so that step fails.
    struct Caso {
        const char* passo;
        const char* sotto;                        // the employer's label: the step is the first to run
        QList<QPair<int, QStringList>> prepara;   // archive number (0: the employers database), statements
    };
    // Trigger template that aborts the given statement kind on the given table.
    const QString blocca = u"CREATE TRIGGER Blocca BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'bloccato'); END"_s;
    const QList<Caso> casi = {
        {"Aggiorna1_807",
         "1.804",
         {{4,
           {u"DROP TABLE TabCollocTesta"_s, u"DROP TABLE TabCollocamento"_s, u"DROP TABLE TabLibroMatricola"_s,
            u"CREATE VIEW TabLibroMatricola AS SELECT 1 AS Matr"_s}}}},
        {"Aggiorna1_871", "1.87", {{4, {u"DROP TABLE TabINAIL"_s, u"CREATE VIEW TabINAIL AS SELECT 1 AS Codice"_s}}}},
        {"Aggiorna1_88", "1.871", {{24, {u"ALTER TABLE F24Gen DROP COLUMN Detra"_s, u"DROP TABLE F24Comuni"_s}}}},
        {"Aggiorna1_883",
         "1.88",
         {{4, {u"DROP TABLE TabPersonaliEx"_s, u"CREATE VIEW TabPersonaliEx AS SELECT 1 AS IDTab"_s}}}},
        {"Aggiorna1_885", "1.883", {{4, {u"DROP TABLE TabCollocTesta"_s}}}},
        {"Aggiorna1_98", "1.885", {{4, {u"ALTER TABLE AnaDP RENAME TO AnaDPVecchia"_s}}}},
        {"Aggiorna1_994",
         "1.98",
         {{4,
           {u"ALTER TABLE TabMalattia DROP COLUMN ND47"_s, u"ALTER TABLE TabMalattia DROP COLUMN ND48"_s,
            u"ALTER TABLE TabMalattia DROP COLUMN ND49"_s, u"ALTER TABLE TabMalattia DROP COLUMN ND50"_s,
            u"INSERT INTO TabMalattia (IDPratica, TN31) VALUES (1, 5)"_s, blocca.arg(u"UPDATE"_s, u"TabMalattia"_s)}}}},
        {"Aggiorna1_995", "1.994", {{4, {u"DROP TABLE TabDM10"_s}}}},
        {"Aggiorna2_00",
         "1.995",
         {{4,
           {u"ALTER TABLE TabMalattia DROP COLUMN FamCar"_s, u"DELETE FROM TabMalattiaGen"_s,
            blocca.arg(u"INSERT"_s, u"TabMalattiaGen"_s)}}}},
        {"Aggiorna2_0001", "2.0000", {{4, {u"DROP TABLE TabINAIL"_s}}}},
        {"Aggiorna2_0003", "2.0001", {{4, {u"DROP TABLE TabCollocamento"_s}}}},
        {"Aggiorna2_0012",
         "2.0003",
         {{4,
           {u"ALTER TABLE TabDM10 DROP COLUMN Emens"_s, u"INSERT INTO TabDM10 (Codice, Nuri) VALUES (0, 1)"_s,
            blocca.arg(u"UPDATE"_s, u"TabDM10"_s)}}}},
        {"Aggiorna2_0021",
         "2.0012",
         {{0,
           {u"DROP TABLE RiepINAILNew"_s, u"CREATE TABLE RiepINAILNew (NumCed INTEGER, Codice INTEGER)"_s,
            u"INSERT INTO RiepINAILNew VALUES (1, 1), (1, 1)"_s}}}},
        {"Aggiorna2_0100",
         "2.0021",
         {{0,
           {u"DROP TABLE SediCollocamento"_s, u"CREATE VIRTUAL TABLE SediCollocamento USING fts5(IDSede, Riga1)"_s}}}},
        {"Aggiorna2_0106",
         "2.0100",
         {{4, {u"ALTER TABLE TabPersonaliEx DROP COLUMN Conto"_s}}, {24, {u"DROP TABLE F24Comuni"_s}}}},
    };
    // Employer 7 is the one under test; employer 1 is put at 2.0401, above every step here.
    esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (7, 'Sette')"_s);
    esegui(u"UPDATE AnaErog SET s20 = '2.0401' WHERE Codice = 1"_s);
    // The employers database is closed before its bytes are saved as the state each case starts
    // from.
    ApriConnessioneErog(0);
    const QByteArray erogIniziale = contenuto(erog());
    const QList<int> numeri = {4, 8, 24};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.passo);
        // Each case restores the employers database bytes and fresh archives for employer 7 before
        // preparing.
        ApriConnessioneErog(0);
        {
            QFile f(erog());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(erogIniziale);
        }
        for (int n : numeri)
            ASSERT_TRUE(CopiaSicura(percorso(u"programma/"_s + Catalogo::ModelloArchivio(n)), PercorsoArchivio(7, n)));
        for (const auto& [n, istruzioni] : c.prepara) {
            // Archive number 0 in prepara stands for the employers database.
            Connessione cn = ApriConnessione(n == 0 ? erog() : PercorsoArchivio(7, n));
            for (const QString& s : istruzioni)
                ASSERT_TRUE(cn.esegui(s)) << s.toStdString();
            cn.chiudi();
        }
        // Reopened so the label can be set through the shared connection.
        ApriConnessioneErog(-1);
        esegui(u"UPDATE AnaErog SET s20 = '%1' WHERE Codice = 7"_s.arg(QString::fromLatin1(c.sotto)));
        QList<QByteArray> prima;
        for (int n : numeri)
            prima << contenuto(PercorsoArchivio(7, n));
        // TestIndex and Versione are left out of the employers fingerprint, since the run's
        // general phase writes them.
        const QStringList escluse = {u"TestIndex"_s, u"Versione"_s};
        const QString erogPrima = impronta(erog(), escluse);
        Fake::messaggi().mostrati.clear();

        // The driver fails, shows one box ending with employer 7 and the step's name, and leaves
        // every archive byte-identical and the label as it was.
        EXPECT_FALSE(ControlloIndici(7, false, true));
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u'|').toStdString();
        EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nErogante 007 - "_s + QString::fromLatin1(c.passo)))
            << Fake::messaggi().ultimo().toStdString();
        for (int i = 0; i < numeri.size(); ++i)
            EXPECT_EQ(contenuto(PercorsoArchivio(7, numeri[i])), prima[i]) << numeri[i];
        EXPECT_EQ(impronta(erog(), escluse), erogPrima);
        EXPECT_EQ(s20(7), QString::fromLatin1(c.sotto));
    }
}

// An employer labelled below 1.87 with every archive present: the fifteen run in the table's order, each is
// done, the label ends at 2.0106, and what they made is the catalogue's shape at 2.0106.
TEST_F(PassiIntermediDriverTest, AnEmployerBelow1_87GoesThroughAllFifteen)
{
    // Archives 8 and 24 are copied from templates for employer 1.
    for (int n : {8, 24})
        ASSERT_TRUE(CopiaSicura(percorso(u"programma/"_s + Catalogo::ModelloArchivio(n)), PercorsoArchivio(1, n)));
    // The tables only these steps give columns to go; so do the columns they add at the end of a table.
    const QStringList tabelle = {u"TabINAIL"_s, u"TabPersonaliEx"_s, u"TabMalattia"_s, u"TabMalattiaGen"_s};
    // Archive 4 loses the tables these steps build and TabDM10.Emens; the W150 row checks Emens
    // later. Archives 8 and 24 lose the columns added at the end of their tables.
    const QList<QPair<int, QStringList>> prepara = {
        {4,
         {u"DROP TABLE TabINAIL"_s, u"DROP TABLE TabPersonaliEx"_s, u"DROP TABLE TabMalattia"_s,
          u"DROP TABLE TabMalattiaGen"_s, u"ALTER TABLE TabDM10 DROP COLUMN Emens"_s,
          u"INSERT INTO TabDM10 (Codice, Nuri, Codi) VALUES (0, 1, 'W150')"_s}},
        {8, {u"ALTER TABLE TabRisultati DROP COLUMN STCe"_s, u"ALTER TABLE TabRisultati DROP COLUMN STBo"_s}},
        {24,
         {u"ALTER TABLE F24Comuni DROP COLUMN Core"_s, u"ALTER TABLE F24Comuni DROP COLUMN Ravv"_s,
          u"ALTER TABLE F24Comuni DROP COLUMN Varia"_s, u"ALTER TABLE F24Comuni DROP COLUMN Acc"_s,
          u"ALTER TABLE F24Comuni DROP COLUMN Saldo"_s, u"ALTER TABLE F24Comuni DROP COLUMN Nimm"_s}},
    };
    for (const auto& [n, istruzioni] : prepara) {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, n));
        for (const QString& s : istruzioni)
            ASSERT_TRUE(cn.esegui(s)) << s.toStdString();
        cn.chiudi();
    }
    // Label 1.85 puts employer 1 below every one of the fifteen.
    esegui(u"UPDATE AnaErog SET s20 = '1.85' WHERE Codice = 1"_s);
    QStringList chiamati, attesi;
    for (const auto& [nome, passo] : PassiIntermedi()) {
        attesi << nome + u" fatto"_s;
        for (Passo& p : TabellaPassi())
            if (p.nome == nome)
                p.esegui = [&chiamati, nome, passo](const ContestoPasso& c) {
                    const EsitoPasso e = passo(c);
                    chiamati << nome + (e == EsitoPasso::Fatto ? u" fatto"_s : u" no"_s);
                    return e;
                };
    }
    // Every step must be called once, in PassiIntermedi order, and be Fatto, ending with label
    // 2.0106 and no message.
    EXPECT_TRUE(ControlloIndici(1, false, true));
    EXPECT_EQ(chiamati, attesi);
    EXPECT_EQ(s20(1), u"2.0106"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();

    Connessione cn = ApriConnessione(PercorsoArchivio(1, 4));
    for (const QString& t : tabelle + QStringList{u"TabDM10"_s})
        EXPECT_EQ(formaFile(cn, t), formaCatalogo(t, 2.0106)) << t.toStdString();
    // 1 inserted row plus 40 rows (Nuri 61 to 100) for its only branch, code 0: 41.
    EXPECT_EQ(conta(cn, u"SELECT COUNT(*) FROM TabDM10"_s), 41);
    // The W150 row gets Emens -1, as in the Step2_0012 test.
    EXPECT_EQ(conta(cn, u"SELECT Emens FROM TabDM10 WHERE Nuri = 1"_s), -1);
    cn.chiudi();
    // Archives 8 and 24 are checked against their own template catalogues at 2.0106.
    for (const auto& [n, tabella] : {std::pair{8, u"TabRisultati"_s}, std::pair{24, u"F24Comuni"_s}}) {
        cn = ApriConnessione(PercorsoArchivio(1, n));
        EXPECT_EQ(formaFile(cn, tabella), formaCatalogo(tabella, 2.0106, Catalogo::ModelloArchivio(n)));
        cn.chiudi();
    }
}
