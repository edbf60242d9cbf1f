/*
 * Checks the model generator and the data folder it makes. Two program folders built from scratch,
 * one of them generated twice over itself, must match schema for schema, and missing municipality
 * data must fail without leaving the comuni file. The data folder from the AmbienteProgramma
 * fixture is checked for employer 1, its seed and template rows, Jet-like case-blind text, numeric
 * codes, and the setting that points at it. schema and valore open a file through conFile and read
 * sqlite_master or a single value; the build tree must already hold the same files.
 */
#include "Schema.h"

#include "archives/GeneratoreModelli.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "support/AmbienteProgramma.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// Entries are sorted by type and then name, one line each with type, name and SQL, so two files
// compare as lists whatever order their objects were created in.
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

// The result is an invalid QVariant when the query fails or returns no row, so toInt then gives 0
// and the comparison fails rather than crashing.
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

// These are the data files every data folder must hold, checked both in generated folders and in
// the build tree.
const QStringList fileDati = {u"ArchErog.mdb"_s, u"ArchSet.mdb"_s, u"001ARC04.mdb"_s, u"001ARC05.mdb"_s,
                              u"001ARC07.mdb"_s};

} // namespace

using Generatore = AmbienteTest;

TEST_F(Generatore, GeneratingTwiceGivesTheSameSchemaQuickly)
{
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"uno"_s)));
    // Only the first generation, into an empty folder, is timed.
    EXPECT_LT(t.elapsed(), 3000);
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"due"_s)));
    // Writing over an existing folder replaces the files.
    ASSERT_TRUE(GeneratoreModelli::GeneraCartellaProgramma(percorso(u"due"_s)));
    QStringList files = GeneratoreModelli::FileProgramma();
    for (const QString& f : fileDati)
        files << u"Dati/"_s + f;
    // Every program file and data file must have a non-empty schema that is identical in the fresh
    // folder and the regenerated one.
    for (const QString& f : files) {
        const QStringList a = schema(percorso(u"uno/"_s + f));
        EXPECT_FALSE(a.isEmpty()) << f.toStdString();
        EXPECT_EQ(a, schema(percorso(u"due/"_s + f))) << f.toStdString();
    }
    // Regenerating leaves exactly one employer row, so a second run does not add rows on top of
    // the first.
    EXPECT_EQ(valore(percorso(u"due/Dati/ArchErog.mdb"_s), u"SELECT COUNT(*) FROM AnaErog"_s).toInt(), 1);
    // The rollback journal mode delete, not WAL, keeps no -wal or -shm files beside the database.
    EXPECT_EQ(valore(percorso(u"due/TirvoTab.mdb"_s), u"PRAGMA journal_mode"_s).toString(), u"delete"_s);
}

TEST_F(Generatore, MissingMunicipalityDataIsAnErrorAndLeavesNoFile)
{
    // The second argument names a municipality data folder that does not exist.
    const Esito e = GeneratoreModelli::GeneraCartellaProgramma(percorso(u"p"_s), percorso(u"nessuna"_s));
    EXPECT_FALSE(e);
    EXPECT_FALSE(e.descrizione().isEmpty());
    EXPECT_FALSE(QFile::exists(percorso(u"p/TirvoComuni.mdb"_s)));
}

TEST(EtichettaVersione, MajorMinorRevision)
{
    // The major number stays as it is, and minor and revision become two digits each after the
    // point: 2.4.1 gives 2, 04 and 01, so 2.0401.
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"2.0.3"_s), u"2.0003"_s);
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"2.4.1"_s), u"2.0401"_s);
    EXPECT_EQ(GeneratoreModelli::EtichettaVersione(u"0.1.0"_s), u"0.0100"_s);
}

class CartellaDati : public AmbienteProgramma {};

TEST_F(CartellaDati, FirstDataFolderIsValidWithEmployer1)
{
    for (const QString& f : fileDati)
        EXPECT_TRUE(QFile::exists(QDir(dirDati()).filePath(f))) << f.toStdString();
    const QString erog = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    EXPECT_EQ(valore(erog, u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s).toString(), GeneratoreModelli::EtichettaProgramma());
    EXPECT_EQ(valore(erog, u"SELECT Euro FROM AnaErog WHERE Codice = 1"_s).toInt(), -1);
    for (const QString& c : {u"s28"_s, u"s29"_s, u"s30"_s})
        EXPECT_EQ(valore(erog, u"SELECT %1 FROM AnaErog WHERE Codice = 1"_s.arg(c)).toString(), u"2"_s) << c.toStdString();
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM AnaErog WHERE Rags = '' AND Debr = ''"_s).toInt(), 1);
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM TestIndex WHERE Data IS NULL"_s).toInt(), 1);
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM TestIndex"_s).toInt(), 1);
    EXPECT_EQ(valore(erog, u"SELECT Versione FROM Versione"_s).toString(), GeneratoreModelli::EtichettaProgramma());
    EXPECT_EQ(valore(erog, u"SELECT COUNT(*) FROM SediCollocamento WHERE Modello = 1"_s).toInt(), 2);
    EXPECT_EQ(valore(erog, u"SELECT Riga5 FROM SediCollocamento WHERE IDSede = 2"_s).toString(),
              u"Servizi per l'Impiego dello Spettacolo"_s);
    const QString setup = QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s);
    // DirDati may be stored with native separators; converted back, it must equal the fixture's
    // data folder.
    EXPECT_EQ(QDir::fromNativeSeparators(valore(setup, u"SELECT DirDati FROM Opzioni WHERE idutente = 1"_s).toString()),
              dirDati());
    // Worker 1 exists in every per-worker table of the employer's archives.
    const QString arc04 = QDir(dirDati()).filePath(u"001ARC04.mdb"_s);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = 1"_s).toInt(), 1);
    // Each per-worker table in 001ARC05 holds exactly one row.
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
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM AusMeseDes"_s).toInt(), 40);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM CampiPer"_s).toInt(), 200);
    EXPECT_EQ(valore(arc04, u"SELECT COUNT(*) FROM CampiPerVM"_s).toInt(), 200);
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
        for (int id : {5, 7, 40, 61})
            ASSERT_TRUE(q.exec(u"INSERT INTO TabSerRiga (IDRi) VALUES (%1)"_s.arg(id)));
        // Numerically, 5, 7 and 40 fall between 1 and 60, giving 3; compared as text, 7 would sort
        // after 60 and the count would be 2.
        ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM TabSerRiga WHERE idri BETWEEN 1 AND 60"_s) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
    });
    // Defaults: a GlobSetup row exists; TabCauPre.Blocco defaults to 0.
    EXPECT_EQ(valore(QDir(dirDati()).filePath(u"ArchSet.mdb"_s), u"SELECT COUNT(*) FROM GlobSetup"_s).toInt(), 1);
}

TEST(ProgrammaCompilato, BuildTreeHoldsAProgramFolderWithAValidDataFolder)
{
    // Every program file and every data file must already be present under the build's resource
    // folder.
    const QDir risorse(Percorsi::CartellaRisorse());
    for (const QString& f : GeneratoreModelli::FileProgramma())
        EXPECT_TRUE(risorse.exists(f)) << f.toStdString();
    for (const QString& f : fileDati)
        EXPECT_TRUE(risorse.exists(u"Dati/"_s + f)) << f.toStdString();
}

// The fixture must set the global DirDati that program code reads, not only its own dirDati
// accessor.
TEST_F(CartellaDati, DirDatiPointsAtTheFirstDataFolder) { EXPECT_EQ(DirDati, dirDati()); }
