/*
 * Tests for the model generator: it builds program and data folders, or a single catalogue
 * database at a given version label, in a test folder, then reads the files back with SQLite
 * queries. The helpers schema, valore and fatti each open a file through conFile and turn what
 * they read into strings or values that the tests compare. The first group checks that generation
 * repeats exactly, seed rows and employer 1 data, and the build's resource folder. ShapeAtALabel
 * checks that files built at older labels follow the catalogue's history. The last test checks
 * that history by itself, without files.
 */
#include "Schema.h"
#include "support/ImprontaArchivio.h"

#include "data/Database.h"
#include "platform/Percorsi.h"
#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"
#include "support/AmbienteProgramma.h"

#include <QFile>

#include <algorithm>

namespace {

// Gives one "type name sql" string per sqlite_master entry, sorted by type then name, so two files
// compare equal whatever order their objects were created in; a failed query gives an empty list.
QStringList schema(const QString& percorso)
{
    QStringList out;
    conFile(percorso, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s);
        while (q.next())
            out << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
    });
    return out;
}

// Gives column 0 of the first row, or an invalid QVariant when the query fails or has no rows;
// that reads as 0 through toInt and as an empty string through toString.
QVariant valore(const QString& percorso, const QString& sql)
{
    QVariant v;
    conFile(percorso, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            v = q.value(0);
    });
    return v;
}

// Data-folder files, named relative to the Dati/ subfolder of a program folder.
const QStringList fileDati = {u"ArchErog.mdb"_s, u"ArchSet.mdb"_s, u"001ARC04.mdb"_s, u"001ARC05.mdb"_s,
                              u"001ARC07.mdb"_s};

} // namespace

using Generatore = AmbienteTest;

TEST_F(Generatore, GeneratingTwiceGivesTheSameSchema)
{
    // "uno" is generated once and "due" twice, so the comparison below also covers writing over an
    // existing folder.
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"uno"_s)));
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"due"_s)));
    // Writing over an existing folder replaces the files.
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"due"_s)));
    // Program files are at the folder root and data files are under Dati/, which gives the
    // relative path of every generated file.
    QStringList files = GeneratoreModelli::FileProgramma();
    for (const QString& f : fileDati)
        files << u"Dati/"_s + f;
    for (const QString& f : files) {
        const QStringList a = schema(percorso(u"uno/"_s + f));
        // An empty schema means a missing or unreadable file; without this check two missing files
        // would pass the equality below.
        EXPECT_FALSE(a.isEmpty()) << f.toStdString();
        EXPECT_EQ(a, schema(percorso(u"due/"_s + f))) << f.toStdString();
    }
    // A second generation over "due" still leaves a single employer row, so seed rows are replaced
    // rather than added a second time.
    EXPECT_EQ(valore(percorso(u"due/Dati/ArchErog.mdb"_s), u"SELECT COUNT(*) FROM AnaErog"_s).toInt(), 1);
    // WAL mode persists in an SQLite file, so reading "delete" shows the generated file is left in
    // rollback-journal mode.
    EXPECT_EQ(valore(percorso(u"due/TirvoTab.mdb"_s), u"PRAGMA journal_mode"_s).toString(), u"delete"_s);
}

TEST_F(Generatore, MissingMunicipalityDataIsAnErrorAndLeavesNoFile)
{
    // The second argument is a municipality-data folder that does not exist; Esito converts to
    // false and carries a text.
    const Esito e = GeneratoreModelli::GeneraCartellaProgramma(percorso(u"p"_s), percorso(u"nessuna"_s));
    EXPECT_FALSE(e);
    EXPECT_FALSE(e.descrizione().isEmpty());
    // A failed run must not leave a partial municipality database behind.
    EXPECT_FALSE(QFile::exists(percorso(u"p/TirvoComuni.mdb"_s)));
}

TEST(EtichettaVersione, MajorMinorRevision)
{
    // The major part stays as it is, and minor and revision are each padded to two digits after
    // the dot: "2.4.1" gives "2" + "." + "04" + "01" = "2.0401".
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"2.0.3"_s), u"2.0003"_s);
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"2.4.1"_s), u"2.0401"_s);
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"0.1.0"_s), u"0.0100"_s);
}

// Fixture that provides an installed program folder (cartellaProgramma) and its first data folder
// (dirDati).
class CartellaDati : public AmbienteProgramma {};

TEST_F(CartellaDati, FirstDataFolderIsValidWithEmployer1)
{
    for (const QString& f : fileDati)
        EXPECT_TRUE(QFile::exists(QDir(dirDati()).filePath(f))) << f.toStdString();
    const QString erog = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    EXPECT_EQ(valore(erog, u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s).toString(),
              GeneratoreModelli::EtichettaProgramma());
    // Employer 1's Euro flag is stored as -1, the Jet value for true.
    EXPECT_EQ(valore(erog, u"SELECT Euro FROM AnaErog WHERE Codice = 1"_s).toInt(), -1);
    for (const QString& c : {u"s28"_s, u"s29"_s, u"s30"_s})
        EXPECT_EQ(valore(erog, u"SELECT %1 FROM AnaErog WHERE Codice = 1"_s.arg(c)).toString(), u"2"_s)
            << c.toStdString();
    // Exactly one employer row has both Rags and Debr empty.
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM AnaErog WHERE Rags = '' AND Debr = ''"_s).toInt(), 1);
    // TestIndex has a single row, and that row has a NULL Data.
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM TestIndex WHERE Data IS NULL"_s).toInt(), 1);
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM TestIndex"_s).toInt(), 1);
    EXPECT_EQ(valore(erog, u"SELECT Versione FROM Versione"_s).toString(), GeneratoreModelli::EtichettaProgramma());
    // Two collocation offices are tied to model 1; office 2's fifth line is checked below.
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM SediCollocamento WHERE Modello = 1"_s).toInt(), 2);
    EXPECT_EQ(valore(erog, u"SELECT Riga5 FROM SediCollocamento WHERE IDSede = 2"_s).toString(),
              u"Servizi per l'Impiego dello Spettacolo"_s);
    const QString setup = QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s);
    // The stored folder may use native separators, so it is normalised before being compared with
    // dirDati().
    EXPECT_EQ(QDir::fromNativeSeparators(valore(setup, u"SELECT DirDati FROM Opzioni WHERE idutente = 1"_s).toString()),
              dirDati());
    // Worker 1 exists in every per-worker table of the employer's archives.
    const QString arc04 = QDir(dirDati()).filePath(u"001ARC04.mdb"_s);
    // Employer 1's ARC04, ARC05 and ARC07 archives each hold one row for worker 1.
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = 1"_s).toInt(), 1);
    for (const QString& t : {u"CodiciDP"_s, u"DateDP"_s, u"NumDP01"_s, u"NumDP10"_s})
        EXPECT_EQ(valore(QDir(dirDati()).filePath(u"001ARC05.mdb"_s), u"SELECT COUNT(*) FROM "_s + t).toInt(), 1);
    EXPECT_EQ(valore(QDir(dirDati()).filePath(u"001ARC07.mdb"_s), u"SELECT COUNT(*) FROM VarDP10"_s).toInt(), 1);
}

TEST_F(CartellaDati, SeedRowsOfTheTemplates)
{
    const QString arc04 = QDir(dirDati()).filePath(u"001ARC04.mdb"_s);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM TabMalattiaGen WHERE IDPratica = 0"_s).toInt(), 1);
    EXPECT_EQ(valore(arc04, u"SELECT DT01 FROM TabMalattiaGen"_s).toString(), u"0"_s);
    EXPECT_EQ(valore(arc04, u"SELECT ND60 FROM TabMalattiaGen"_s).toDouble(), 0.0);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM ControlloStato"_s).toInt(), 1);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM AusMeseTab"_s).toInt(), 1);
    // Fixed seed counts: 40 month descriptions, and 200 rows in each of the two period-field
    // tables.
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM AusMeseDes"_s).toInt(), 40);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM CampiPer"_s).toInt(), 200);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM CampiPerVM"_s).toInt(), 200);
    // 75 IRPEF rows across table numbers 2 to 6.
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM TabIRPEF WHERE NuTa BETWEEN 2 AND 6"_s).toInt(), 75);
    EXPECT_EQ(valore(arc04, u"SELECT Devo FROM TeSCa WHERE Covo = 1"_s).toString(), u"Voce di default"_s);
    EXPECT_EQ(valore(arc04, u"SELECT Tipo FROM TeSCa WHERE Covo = 1"_s).toString(), u"I"_s);
    // Reference tables whose rows the system does not give stay empty.
    for (const QString& t : {u"TabDM10"_s, u"TabDate"_s, u"TabQualifiche"_s})
        EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM "_s + t).toInt(), 0) << t.toStdString();
    // Text compares without regard to case, as Jet does.
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM TeSCa WHERE Devo = 'VOCE DI DEFAULT'"_s).toInt(), 1);
    // Codes are numbers: a numeric range over the service rows takes 5 and 40, not only what sorts as text.
    conFile(arc04, [](QSqlDatabase& db) {
        QSqlQuery q(db);
        // IDRi values 5, 7, 40 and 61 are inserted into a table that starts empty.
        for (int id : {5, 7, 40, 61})
            ASSERT_TRUE(q.exec(u"INSERT INTO TabSerRiga (IDRi) VALUES (%1)"_s.arg(id)));
        // Compared as numbers, 5, 7 and 40 fall within 1..60, which gives 3; compared as text, '7'
        // sorts after '60' and would be left out, which gives 2.
        ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM TabSerRiga WHERE idri BETWEEN 1 AND 60"_s) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
    });
    // Defaults: a GlobSetup row exists; TabCauPre.Blocco defaults to 0.
    EXPECT_EQ(valore(QDir(dirDati()).filePath(u"ArchSet.mdb"_s), u"SELECT COUNT(*) FROM GlobSetup"_s).toInt(), 1);
}

TEST(ProgrammaCompilato, BuildTreeHoldsAProgramFolderWithAValidDataFolder)
{
    // Checks the folder the build placed in the resources, with no fixture: every program file at
    // its root and every data file under Dati/.
    const QDir risorse(Percorsi::CartellaRisorse());
    for (const QString& f : GeneratoreModelli::FileProgramma())
        EXPECT_TRUE(risorse.exists(f)) << f.toStdString();
    for (const QString& f : fileDati)
        EXPECT_TRUE(risorse.exists(u"Dati/"_s + f)) << f.toStdString();
}

// The DirDati variable must point at the fixture's first data folder.
TEST_F(CartellaDati, DirDatiPointsAtTheFirstDataFolder) { EXPECT_EQ(DirDati, dirDati()); }

// --- Files in the shape of an earlier label ----------------------------------------------------------------

namespace {

// What a test says of a table at a label: "absent", "cols=N", "key=A,B", "rows=N", "last=name type", a column
// as "name type", or "no name" for a column that must not be there.
QStringList fatti(const QString& percorso, const QString& tabella)
{
    QStringList out;
    conFile(percorso, [&](QSqlDatabase& db) {
        // colonneDi gives no columns for a table that is not there; that case is reported as the
        // single fact "absent".
        const QList<ColonnaLetta> colonne = colonneDi(db, tabella);
        if (colonne.isEmpty()) {
            out << u"absent"_s;
            return;
        }
        // Key columns are listed by their 1-based key position, not by column order: a key of
        // (NuTa, Nuri) gives "key=NuTa,Nuri". Columns with chiave 0 are not in the key, and a
        // table without a key gives "key=".
        QStringList chiave;
        for (int k = 1; k <= colonne.size(); ++k)
            for (const ColonnaLetta& c : colonne)
                if (c.chiave == k)
                    chiave << c.nome;
        out << u"cols=%1"_s.arg(colonne.size()) << u"key="_s + chiave.join(u',');
        for (const ColonnaLetta& c : colonne)
            out << c.nome + u' ' + c.tipo;
        out << u"last="_s + colonne.last().nome + u' ' + colonne.last().tipo;
        QSqlQuery q(db);
        // The table name is quoted because names such as 031CMCorpo start with a digit; rows= is
        // left out if the count fails.
        if (q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(tabella)) && q.next())
            out << u"rows=%1"_s.arg(q.value(0).toInt());
    });
    return out;
}

} // namespace

// Builds single databases at a chosen version label within this test's folder.
class ShapeAtALabel : public AmbienteTest {
protected:
    QString genera(const QString& database, const QString& etichetta)
    {
        // Files are named "label-database", for example "1.7-TirvoGen4.mdb". An existing file is
        // reused, so several cases on the same label and database build it only once.
        const QString f = percorso(etichetta + u'-' + database);
        if (!QFile::exists(f)) {
            // The result of TrovaDatabase is dereferenced, so the name must be in the catalogue.
            const Esito e = GeneratoreModelli::CreaDatabaseAllaVersione(
                *Catalogo::TrovaDatabase(database), etichetta, f, GeneratoreModelli::CartellaComuniPredefinita());
            // A failed build is only recorded, not fatal; the path is still returned and later
            // reads of it show as "absent".
            EXPECT_TRUE(e) << e.descrizione().toStdString();
        }
        return f;
    }
};

// The catalogue's history, as the Parts give it, read back from generated files.
TEST_F(ShapeAtALabel, HistoryOfTablesColumnsKeysAndSeedRows)
{
    // Each case lists the facts that must appear in what fatti reads for one table of one database
    // at one label.
    struct Caso {
        const char16_t* database;
        const char16_t* etichetta;
        const char16_t* tabella;
        QStringList fatti;
    };
    const QList<Caso> casi = {
        // Template-only shape: nothing a step made, a re-made column in its earlier type, no step key or row.
        {u"TirvoGen4.mdb", u"0", u"AnaDP", {u"key=CodDipendente"_s, u"last=Numa text(255)"_s, u"no M1"_s}},
        {u"TirvoGen4.mdb", u"0", u"TabIRPEF", {u"cols=5"_s, u"key="_s, u"rows=0"_s}},
        {u"TirvoGen4.mdb", u"0", u"TabCauPre", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"0", u"TabTrascodifica", {u"key="_s}},
        {u"TirvoGen4.mdb", u"1.2", u"TabIRPEF", {u"cols=7"_s, u"key=NuTa,Nuri"_s, u"rows=75"_s}},
        {u"TirvoGen4.mdb", u"1.5", u"TabTrascodifica", {u"key=IDLi"_s}},
        {u"TirvoGen4.mdb", u"1.5", u"CampiPerVM", {u"rows=200"_s}},
        {u"TirvoGen4.mdb", u"1.5", u"TabFiliali", {u"cols=24"_s, u"last=Inpd text(10)"_s, u"rows=0"_s}},
        // Step 1.7's tables live until step 1.72.
        {u"TirvoGen4.mdb", u"1.6", u"TabO1MA", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"1.7", u"TabO1MA", {u"cols=25"_s, u"key=Nuri,CodDipendente"_s, u"DP052 bit"_s}},
        {u"TirvoGen4.mdb",
         u"1.7",
         u"TabO1MB",
         {u"cols=101"_s, u"key=Nuri,CodDipendente"_s, u"DP468 double"_s, u"DP1002 single"_s}},
        {u"TirvoGen4.mdb", u"1.7", u"TabO1M", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"1.7", u"TabCauPre", {u"cols=5"_s, u"Codi long"_s, u"Caus text(10)"_s, u"cagg text(1)"_s}},
        {u"TirvoGen4.mdb", u"1.72", u"TabO1MA", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"1.72", u"TabO1MB", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"1.72", u"TabO1M", {u"cols=124"_s, u"key=Nuri"_s}},
        {u"TirvoGen4.mdb", u"1.8", u"AnaDP", {u"last=Numa text(15)"_s}},
        {u"TirvoGen4.mdb", u"1.883", u"TabPersonaliEx", {u"Descri text(14)"_s, u"no Conto"_s}},
        {u"TirvoGen4.mdb", u"1.995", u"TabMalattiaGen", {u"absent"_s}},
        {u"TirvoGen4.mdb", u"2.0000", u"TabMalattiaGen", {u"rows=1"_s, u"key="_s}},
        {u"TirvoGen4.mdb", u"2.0209", u"TabMansioni", {u"DescENPALS text(20)"_s}},
        {u"TirvoGen4.mdb", u"2.0210", u"TabMansioni", {u"DescENPALS text(150)"_s}},
        {u"TirvoGen4.mdb", u"2.0202", u"TabFiliali", {u"cols=24"_s, u"no s21"_s, u"no flst"_s}},
        {u"TirvoGen4.mdb", u"2.0205", u"TabFiliali", {u"cols=39"_s, u"Telr text(20)"_s, u"last=flst bit"_s}},
        {u"TirvoGen4.mdb", u"2.0321", u"TabCauPre", {u"Caus text(25)"_s, u"cagg text(1)"_s}},
        {u"TirvoGen4.mdb", u"2.04", u"TabCauPre", {u"cagg text(7)"_s}},
        {u"TirvoGen5.mdb", u"1.5", u"CodiciDP", {u"key="_s, u"rows=1"_s}},
        {u"TirvoGen5.mdb", u"1.6", u"CodiciDP", {u"key=CodDipendente"_s}},
        {u"TirvoGen9.mdb", u"2.0318", u"GesPresenzeLU", {u"absent"_s}},
        {u"TirvoGen9.mdb", u"2.0321", u"GesPresenzeLU", {u"cols=37"_s, u"no Blocco"_s}},
        // General databases at their own version, blocks placed by their thresholds.
        {u"ArchErog.mdb", u"1.82", u"TestIndex", {u"absent"_s}},
        {u"ArchErog.mdb", u"1.83", u"TestIndex", {u"cols=2"_s, u"rows=1"_s}},
        {u"ArchErog.mdb", u"1.83", u"AnaErog", {u"no Boll1"_s}},
        {u"ArchErog.mdb", u"1.85", u"AnaErog", {u"Boll1 text(255)"_s, u"no Fiel"_s}},
        {u"ArchErog.mdb", u"2.0006", u"RiepINAILNew", {u"absent"_s}},
        {u"ArchErog.mdb", u"2.0012", u"RiepINAILNew", {u"key=NumCed"_s}},
        {u"ArchErog.mdb", u"2.0021", u"RiepINAILNew", {u"key=NumCed,Codice"_s}},
        {u"ArchErog.mdb", u"2.001", u"SediCollocamento", {u"rows=2"_s, u"no Modello"_s}},
        {u"ArchErog.mdb", u"2.0100", u"SediCollocamento", {u"rows=2"_s, u"last=Modello long"_s}},
        {u"ArchErog.mdb", u"2.04", u"AnaErog", {u"no O6"_s}},
        {u"ArchErog.mdb", u"2.0401", u"AnaErog", {u"O6 bit"_s, u"last=s50 text(50)"_s}},
        {u"KovTMP.mdb", u"0", u"SpoolStTMP", {u"cols=1"_s}},
        {u"KovTMP.mdb", u"0", u"031CMCorpo", {u"cols=1"_s}},
        {u"KovTMP.mdb", u"0", u"RiepVarMe", {u"absent"_s}},
        {u"KovTMP.mdb", u"1.85", u"SpoolStTMP", {u"last=Num long"_s}},
        {u"KovTMP.mdb", u"1.9", u"031CMCorpo", {u"last=Taal text(2)"_s}},
        {u"KovTMP.mdb", u"2.031", u"F24TMP1", {u"absent"_s}},
        {u"KovTMP.mdb", u"2.0311", u"F24TMP1", {u"cols=2"_s}},
        {u"ArchSet.mdb", u"1.92", u"GlobSetup", {u"st20 text(10)"_s, u"no EM01"_s, u"rows=1"_s}},
    };
    for (const Caso& c : casi) {
        const QString database = QString::fromUtf16(c.database), etichetta = QString::fromUtf16(c.etichetta);
        const QString tabella = QString::fromUtf16(c.tabella);
        // Each failure names the database, label and table of the case being checked.
        SCOPED_TRACE((database + u' ' + etichetta + u' ' + tabella).toStdString());
        const QStringList letti = fatti(genera(database, etichetta), tabella);
        for (const QString& f : c.fatti) {
            // "no X" fails if any read line starts with "X ". The trailing space keeps "no s2"
            // from matching "s21", and lines such as "key=" or "rows=" never match a column name.
            if (f.startsWith(u"no "_s)) {
                const QString nome = f.mid(3) + u' ';
                EXPECT_FALSE(std::any_of(letti.begin(), letti.end(), [&](const QString& l) {
                    return l.startsWith(nome);
                })) << f.toStdString();
            } else {
                // The failure message shows at most 400 characters of what was read.
                EXPECT_TRUE(letti.contains(f))
                    << f.toStdString() << " in " << letti.join(u" | "_s).left(400).toStdString();
            }
        }
    }
    // A general database records its label; at "0" it has no version table, as a file no run has seen.
    EXPECT_EQ(valore(genera(u"ArchSet.mdb"_s, u"1.92"_s), u"SELECT Versione FROM Versione"_s).toString(), u"1.92"_s);
    // KovTMP at "0" has no Versione table at all.
    EXPECT_EQ(fatti(genera(u"KovTMP.mdb"_s, u"0"_s), u"Versione"_s), QStringList{u"absent"_s});
}

// At the program's label every file is exactly what CreaDatabase writes; at "0" nothing a step or a block made.
TEST_F(ShapeAtALabel, LastLabelIsTheCatalogueAndZeroIsTheTemplateOnly)
{
    // ultima is the program's own label, so a file generated at it must equal one from
    // CreaDatabase.
    const QString ultima = GeneratoreModelli::EtichettaProgramma();
    const QString comuni = GeneratoreModelli::CartellaComuniPredefinita();
    for (const Catalogo::Database& d : Catalogo::Databases()) {
        SCOPED_TRACE(d.nome.toStdString());
        const QString attuale = percorso(u"attuale-"_s + d.nome);
        ASSERT_TRUE(GeneratoreModelli::CreaDatabase(d, attuale, comuni));
        // forma and differenze compare the two files' shapes and report what differs on failure.
        const QStringList a = forma(attuale), b = forma(genera(d.nome, ultima));
        EXPECT_TRUE(a == b) << differenze(a, b).toStdString();

        // At "0", each table, column, key and seed set that is found must have its origin placed
        // at 0.
        conFile(genera(d.nome, u"0"_s), [&](QSqlDatabase& db) {
            for (const QString& nome : db.tables()) {
                const Catalogo::Tabella* t = d.tabella(nome);
                ASSERT_NE(t, nullptr) << nome.toStdString();
                EXPECT_EQ(Catalogo::Collocazione(t->origine), 0.0) << nome.toStdString();
                for (const ColonnaLetta& c : colonneDi(db, nome)) {
                    const Catalogo::Colonna* k = t->colonna(c.nome);
                    ASSERT_NE(k, nullptr) << nome.toStdString() << "." << c.nome.toStdString();
                    // A column that a later step re-made appears at "0" in its earlier definition,
                    // so its origin is that step and not 0.
                    const bool rifatta = k->precedente && k->precedente->passo == k->origine;
                    EXPECT_TRUE(rifatta || Catalogo::Collocazione(k->origine) == 0.0)
                        << nome.toStdString() << "." << c.nome.toStdString();
                    // A column that is part of a key shows that the key itself comes from the
                    // template.
                    if (c.chiave) {
                        EXPECT_EQ(Catalogo::Collocazione(t->origineChiave), 0.0) << nome.toStdString();
                    }
                }
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(nome)) && q.next());
                // Rows in a template-only file must come from seed rows whose origin is at 0.
                if (q.value(0).toInt() > 0) {
                    EXPECT_EQ(Catalogo::Collocazione(t->origineRighe), 0.0) << nome.toStdString();
                }
            }
        });
    }
}

// The history the generator reads must be whole and in order: every origin placed on the label scale, a
// table's columns in the order their steps added them and none older than the table, a dropped table
// dropped after it was made, seed rows naming columns of their table.
TEST(CatalogoStorico, EveryOriginIsPlacedAndColumnsFollowTheirSteps)
{
    // An unknown origin fails the test but counts as 0, so the remaining checks of the table still
    // run.
    const auto collocata = [](const QString& o) {
        const std::optional<double> c = Catalogo::Collocazione(o);
        EXPECT_TRUE(c.has_value()) << "unknown origin '" << o.toStdString() << "'";
        return c.value_or(0);
    };
    for (const Catalogo::Database& d : Catalogo::Databases())
        for (const Catalogo::Tabella& t : d.tabelle + d.passate) {
            SCOPED_TRACE((d.nome + u' ' + t.nome).toStdString());
            const double tabella = collocata(t.origine);
            if (!t.chiave.isEmpty())
                collocata(t.origineChiave);
            if (!t.chiavePrecedente.isEmpty()) {
                // A replaced key must have been placed before the key that replaced it.
                EXPECT_LT(collocata(t.origineChiavePrecedente), collocata(t.origineChiave));
            }
            if (!t.eliminataDa.isEmpty()) {
                EXPECT_GT(collocata(t.eliminataDa), tabella);
            }
            // Running maximum: column origins must not decrease in list order and must not precede
            // the table. A table at 1.5 with columns at 1.5, 1.7 and then 1.6 fails on the third.
            double prima = tabella;
            for (const Catalogo::Colonna& c : t.colonne) {
                const double x = collocata(c.origine);
                EXPECT_GE(x, prima) << c.nome.toStdString();
                prima = std::max(prima, x);
                if (c.precedente) {
                    // The step that re-made a column must not come before that column's own
                    // origin.
                    EXPECT_GE(collocata(c.precedente->passo), x) << c.nome.toStdString();
                }
            }
            if (!t.righe.isEmpty()) {
                EXPECT_GE(collocata(t.origineRighe), tabella);
            }
            // Every field named in a seed row must be a column of its table; indice gives -1
            // otherwise.
            for (const auto& riga : t.righe)
                for (const auto& campo : riga)
                    EXPECT_GE(t.indice(campo.first), 0) << campo.first.toStdString();
        }
    // Trailing zeros do not change a placement: "step 2.0100" and label "2.01" map to the same
    // value.
    EXPECT_EQ(Catalogo::Collocazione(u"step 2.0100"_s), Catalogo::ValoreEtichetta(u"2.01"_s));
    // A general block for a label the catalogue does not know has no placement.
    EXPECT_FALSE(Catalogo::Collocazione(u"general L99"_s).has_value());
    EXPECT_EQ(Catalogo::ValoreEtichetta(QString()), 0.0);
}
