/*
 * Tests VerificaChiaviErogante and VerificaArchSet on the archives of employer 1, with the message
 * boxes captured by Fake::messaggi. senzaChiave removes keys so that the check has something to
 * restore; each restored key is reported in a box naming the table and the path in upper case. A
 * duplicate value keeps its table unkeyed and produces a critical box, while the remaining tables
 * are still handled. The missing-archive tests fix what happens when archive 04, 05 or 06 is
 * absent. VerificaArchSet is run against the data folder and the program folder in turn.
 */
#include "data/Database.h"
#include "schema/SchemaArchivio.h"
#include "schema/VerificaChiavi.h"
#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class VerificaChiavi : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Employer 1 also with its archive 06, so that every pass has something to visit.
        ASSERT_TRUE(QFile::copy(QDir(cartellaProgramma()).filePath(u"TirvoGen5.mdb"_s), PercorsoArchivio(1, 6)));
    }

    // Drops the keys through SchemaArchivio and stops the test on any failure, so the check always
    // starts from known keyless tables.
    static void senzaChiave(int archivio, const QStringList& tabelle)
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, archivio));
        ASSERT_TRUE(cn.aperta());
        for (const QString& t : tabelle)
            ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(cn, t)) << t.toStdString();
    }

    static bool haChiave(int archivio, const QString& tabella)
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, archivio));
        auto r = SchemaArchivio::HaChiavePrimaria(cn, tabella);
        return r && r.valore();
    }

    // The informational text expected for a restored key; callers pass the table name already in
    // upper case.
    static QString aggiunta(const QString& tabella, int archivio)
    {
        return u"La tabella %1 nel file \n%2 non era provvista di chiave.\nIl problema è stato risolto e si potrà "
               "lavorare regolarmente.\nSi consiglia di segnalare il caso al servizio di assistenza."_s.arg(
                   tabella, PercorsoArchivio(1, archivio).toUpper());
    }

    static QStringList testi() { return Fake::messaggi().testi(); }
};

} // namespace

TEST_F(VerificaChiavi, AllKeyedIsFalseWithoutABox)
{
    // With every table keyed the check returns false and shows nothing.
    EXPECT_FALSE(VerificaChiaviErogante(1));
    EXPECT_TRUE(testi().isEmpty()) << testi().join(u"\n---\n"_s).toStdString();
}

TEST_F(VerificaChiavi, AnUnkeyedTableGetsItsKeyAndTheCheckGoesOn)
{
    senzaChiave(5, {u"NumDP07"_s, u"NumDP08"_s});
    senzaChiave(6, {u"CodiciDP"_s});
    EXPECT_TRUE(VerificaChiaviErogante(1));
    // Three boxes in this order: the two tables of archive 05 in the order given, then archive 06.
    EXPECT_EQ(testi(), (QStringList{aggiunta(u"NUMDP07"_s, 5), aggiunta(u"NUMDP08"_s, 5), aggiunta(u"CODICIDP"_s, 6)}));
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Informazione);
    EXPECT_TRUE(haChiave(5, u"NumDP07"_s));
    EXPECT_TRUE(haChiave(5, u"NumDP08"_s));
    EXPECT_TRUE(haChiave(6, u"CodiciDP"_s));
    // Keyed now: the next check is quiet.
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(VerificaChiaviErogante(1));
    EXPECT_TRUE(testi().isEmpty());
}

TEST_F(VerificaChiavi, DuplicateCodesAreReportedAndTheCheckGoesOn)
{
    senzaChiave(4, {u"AnaDP"_s, u"TabLibroMatricola"_s});
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 4));
        // Two rows with CodDipendente 3 make AnaDP's key impossible to restore.
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd) VALUES (3, 'Rossi'), (3, 'Bianchi')"_s));
    }
    EXPECT_TRUE(VerificaChiaviErogante(1));
    const QString percorso = PercorsoArchivio(1, 4).toUpper();
    // The duplicate box comes first and carries the critical icon. TabLibroMatricola is still
    // fixed afterwards, so one failure does not end the check.
    EXPECT_EQ(testi(),
              (QStringList{u"Errore: 3022 - Valori duplicati nella chiave primaria.\nLa tabella ANADP nel file \n"_s
                               + percorso
                               + u" è sprovvista di chiave!!!\nAvvertire immediatamente il servizio di assistenza."_s,
                           aggiunta(u"TABLIBROMATRICOLA"_s, 4)}));
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
    EXPECT_FALSE(haChiave(4, u"AnaDP"_s));
    EXPECT_TRUE(haChiave(4, u"TabLibroMatricola"_s));
    Connessione cn = ApriConnessione(PercorsoArchivio(1, 4));
    // The check drops no row: both duplicates remain.
    EXPECT_EQ(GetADOrs(u"SELECT * FROM AnaDP WHERE CodDipendente = 3"_s, cn)->conteggio(), 2);
}

TEST_F(VerificaChiavi, WithoutArc04ThePassIsSkipped)
{
    // Without archive 04 the pass over archive 05 still runs.
    ASSERT_TRUE(QFile::remove(PercorsoArchivio(1, 4)));
    senzaChiave(5, {u"NumDP01"_s});
    EXPECT_TRUE(VerificaChiaviErogante(1));
    EXPECT_EQ(testi(), QStringList{aggiunta(u"NUMDP01"_s, 5)});
}

TEST_F(VerificaChiavi, WithoutArc06TheCheckEndsSilently)
{
    // No box mentions the missing archive 06, and the key in archive 07 is still restored.
    ASSERT_TRUE(QFile::remove(PercorsoArchivio(1, 6)));
    senzaChiave(7, {u"VarDP10"_s});
    EXPECT_TRUE(VerificaChiaviErogante(1));
    EXPECT_EQ(testi(), QStringList{aggiunta(u"VARDP10"_s, 7)});
}

TEST_F(VerificaChiavi, WithoutArc05OneBoxAndTheCheckEnds)
{
    // Without archive 05 the open fails and its error text, followed by the path, is the only box.
    // Archive 07 is never reached, so VarDP01 stays unkeyed.
    ASSERT_TRUE(QFile::remove(PercorsoArchivio(1, 5)));
    senzaChiave(7, {u"VarDP01"_s});
    EXPECT_TRUE(VerificaChiaviErogante(1));
    EXPECT_EQ(testi(), QStringList{u"Error -2147467259 (Il file non esiste. Verificare la connessione alla cartella "
                                   "condivisa o il disco che contiene il file, poi ripetere l'operazione.) in procedure "
                                   "GetADOcn of Modulo UtilDatabase\n%1"_s.arg(PercorsoArchivio(1, 5))});
    EXPECT_FALSE(haChiave(7, u"VarDP01"_s));
}

TEST_F(VerificaChiavi, AListedTableTheArchiveLacksIsLeftToTheUpgrade)
{
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 5));
        // A listed table missing from the archive produces no box, and the following unkeyed table
        // is still handled.
        ASSERT_TRUE(cn.esegui(u"DROP TABLE NumDP03"_s));
    }
    senzaChiave(5, {u"NumDP04"_s});
    EXPECT_TRUE(VerificaChiaviErogante(1));
    EXPECT_EQ(testi(), QStringList{aggiunta(u"NUMDP04"_s, 5)});
}

TEST_F(VerificaChiavi, VerificaArchSetInItsThreeCases)
{
    const QString dati = QDir(dirDati()).filePath(u"ArchSet.mdb"_s);
    const QString modello = QDir(cartellaProgramma()).filePath(u"ArchSet.mdb"_s);
    const QString testo = u"Il file di Setup globale non è disponibile!\nConsultare il servizio di assistenza."_s;

    // Present in the data folder: nothing happens, whatever the program folder holds.
    const QString riserva = percorso(u"ArchSet.riserva"_s);
    // The program folder's copy is moved aside to show that a file in the data folder is enough on
    // its own.
    ASSERT_TRUE(QFile::rename(modello, riserva));
    VerificaArchSet();
    EXPECT_TRUE(testi().isEmpty());
    EXPECT_TRUE(QFile::exists(dati));

    // Neither: the box with the error icon.
    ASSERT_TRUE(QFile::remove(dati));
    VerificaArchSet();
    ASSERT_EQ(testi(), QStringList{testo});
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
    EXPECT_FALSE(QFile::exists(dati));

    // Only in the program folder: copied silently, no work file left.
    Fake::messaggi().mostrati.clear();
    // The model is put back, so the missing data file can only be restored from the program
    // folder.
    ASSERT_TRUE(QFile::rename(riserva, modello));
    VerificaArchSet();
    EXPECT_TRUE(testi().isEmpty());
    QFile a(dati), b(modello);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // No .tmp file may remain in the data folder after the copy.
    EXPECT_EQ(QDir(dirDati()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());

    // The copy fails (the target name is taken by a folder): the same box.
    QFile::remove(dati);
    // A folder named ArchSet.mdb takes the target name, so the copy fails and the same error text
    // is the latest box.
    ASSERT_TRUE(QDir(dirDati()).mkdir(u"ArchSet.mdb"_s));
    VerificaArchSet();
    EXPECT_EQ(Fake::messaggi().ultimo(), testo);
}
