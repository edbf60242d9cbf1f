// The disk label and the copies of a backup set between "ZipFiles" and a backup folder, called directly.

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "support/AltroUtente.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/ProgressoFinto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a whole file; a file that cannot be opened yields an empty array, so a missing file
// compares equal to an empty one.
QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates or truncates the file. A failed open ends only this helper through ASSERT_TRUE, so
// callers go on and the failure shows in the test result.
void scrivi(const QString& percorso, const QByteArray& byte)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    f.write(byte);
}

// Every entry of a folder with the bytes of its files ("<dir>" for a folder).
QMap<QString, QByteArray> fotografia(const QString& cartella)
{
    // Hidden entries are listed so dot-named leftovers count too. A folder maps to "<dir>", so a
    // directory standing where a file was makes two snapshots differ. QMap keeps the names sorted,
    // which is why keys() can be compared with an ordered list.
    QMap<QString, QByteArray> out;
    const QDir dir(cartella);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        out.insert(fi.fileName(), fi.isDir() ? QByteArray("<dir>") : contenuto(fi.filePath()));
    return out;
}

// Builds a 41-byte label record in which only the kind varies. It plants another employer's label,
// or one of a chosen kind, without going through CreaEtichetta.
QByteArray etichetta(const char* tipo)
{
    EtichettaDisco e;
    e.UtenteCopia = u"01"_s;
    e.TipoCopia = QString::fromLatin1(tipo);
    e.DataOraCopia = u"01/01/2026 08:00:00"_s;
    e.VersioneCopia = u"001.000.00"_s;
    return e.record();
}

class CopieRiservaTest : public AmbienteProgramma {
protected:
    // Box 0 (percorso[0]) is the backup folder "copie" and box 1 is "origine". The clock is fixed
    // at 13/12/2026 09:05:00, and version "2.0.3" becomes "002.000.03" in the label bytes the
    // tests expect.
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        copie = percorso(u"copie"_s);
        origine = percorso(u"origine"_s);
        QDir().mkpath(copie);
        QDir().mkpath(origine);
        zip = CartellaZipFiles();
        QDir().mkpath(zip);
        // Employer 1 gives the "001" prefix seen in every member and label name below.
        stato.CodErogElab = 1;
        stato.Scelte.percorso[0] = copie;
        stato.Scelte.percorso[1] = origine;
        stato.Scelte.genereCopia = 2;
        stato.VersioneEtichetta = u"2.0.3"_s;
        Fake::orologio().ora = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 0));
        progresso.impostaBarra(100);
    }

    // The first row of the employer's monthly auxiliary table, or none.
    void meseAusiliario(const QString& dat1)
    {
        // The first statement keeps only the row with the lowest rowid. A null dat1 then empties
        // the table, otherwise that single row is inserted or updated, so the table never holds
        // more than one row afterwards.
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 4));
        ASSERT_TRUE(cn.aperta());
        ASSERT_TRUE(cn.esegui(u"DELETE FROM AusMeseTab WHERE rowid NOT IN (SELECT min(rowid) FROM AusMeseTab)"_s));
        if (dat1.isNull())
            ASSERT_TRUE(cn.esegui(u"DELETE FROM AusMeseTab"_s));
        else if (GetADOrs(u"SELECT * FROM AusMeseTab"_s, cn)->vuoto())
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AusMeseTab (dat1) VALUES (?)"_s, {dat1}));
        else
            ASSERT_TRUE(cn.esegui(u"UPDATE AusMeseTab SET dat1 = ?"_s, {dat1}));
    }

    // Joins a folder and a file name; used for every path in these tests.
    QString in(const QString& cartella, const QString& nome) const { return QDir(cartella).filePath(nome); }

    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    // Members are initialized in declaration order, so stato and progresso exist before ctx is
    // built from them; moving this line above them would bind ctx to unconstructed objects.
    ContestoOperazione ctx{stato, progresso};
    QString copie, origine, zip;
};

// --- The label -------------------------------------------------------------------------------------------

TEST_F(CopieRiservaTest, TheLabelIsByteExactAndTheRefreshKeepsUserAndKind)
{
    // The record is 2 bytes of user, 4 of kind, 20 of date and time with a trailing blank, and 15
    // of version. That gives 2+4+20+15 = 41, and "011000" is user "01" followed by kind "1000".
    ASSERT_TRUE(CreaEtichetta(ctx, true));
    const QByteArray atteso = QByteArrayLiteral("011000") + "13/12/2026 09:05:00 " + "002.000.03     ";
    ASSERT_EQ(atteso.size(), 41);
    EXPECT_EQ(contenuto(in(copie, u"001copia.txt"_s)), atteso);

    // The clock, kind and version all change before the refresh, yet the first six bytes must
    // stay. Only date and version are rewritten, and "2.10.105" becomes "002.010.105" padded to
    // 15.
    Fake::orologio().ora = QDateTime(QDate(2027, 1, 2), QTime(23, 59, 58));
    stato.Scelte.genereCopia = 4;
    stato.VersioneEtichetta = u"2.10.105"_s;
    ASSERT_TRUE(AggiornaEtichetta(ctx));
    const QByteArray dopo = contenuto(in(copie, u"001copia.txt"_s));
    EXPECT_EQ(dopo.size(), 41);
    EXPECT_EQ(dopo.left(6), atteso.left(6));
    EXPECT_EQ(dopo.mid(6), QByteArrayLiteral("02/01/2027 23:59:58 ") + "002.010.105    ");
    // The refresh must leave no temporary file beside the label.
    EXPECT_FALSE(QFile::exists(in(copie, u"001copia.txt.tmp"_s)));
}

TEST(EtichettaDisco, FieldsArePaddedOrCutAndTheKindIsItsLeadingNumber)
{
    // User "123" is cut to two characters and kind "3" is padded to four, giving "123   ". The
    // empty date and version fields become 35 blanks.
    EtichettaDisco e;
    e.UtenteCopia = u"123"_s;
    e.TipoCopia = u"3"_s;
    EXPECT_EQ(e.record(), QByteArray("123   ") + QByteArray(35, ' '));
    const struct {
        const char* tipo;
        int atteso;
    } casi[] = {{"1000", 1000}, {"0003", 3}, {"0016", 16}, {"    ", 0}, {"12ab", 12}, {"x", 0}};
    // tipo() reads the leading digits of the kind field: "12ab" gives 12, while "x" and four
    // blanks give 0.
    for (const auto& c : casi)
        EXPECT_EQ(EtichettaDisco::daRecord(etichetta(c.tipo)).tipo(), c.atteso) << c.tipo;
    // A record too short to hold a kind still yields a four-blank kind rather than an empty one.
    EXPECT_EQ(EtichettaDisco::daRecord("01").TipoCopia, u"    "_s);
}

TEST_F(CopieRiservaTest, TestEtichettaCases)
{
    // A null string makes meseAusiliario delete the auxiliary row, so those cases run with no
    // month on file.
    const QString nessuno;   // no auxiliary row
    const struct {
        const char* nome;
        QMap<QString, QByteArray> file;
        int genere;
        QString mese, ausiliario;
        bool controllaTipo;
        int casella, atteso;
        QString erog;
    } casi[] = {
        {"empty folder", {}, 2, {}, nessuno, true, 0, 0, {}},
        {"only another's", {{u"002copia.txt"_s, etichetta("1000")}}, 2, {}, nessuno, true, 0, 2, u"002"_s},
        {"two others",
         {{u"003copia.txt"_s, etichetta("1000")}, {u"002COPIA.TXT"_s, etichetta("2000")}},
         4,
         {},
         nessuno,
         false,
         0,
         2,
         u"002"_s},
        {"another's, origin box", {{u"002copia.txt"_s, etichetta("1000")}}, 2, {}, nessuno, true, 1, 0, {}},
        {"transitory, yearly chosen", {{u"001copia.txt"_s, etichetta("1000")}}, 4, {}, nessuno, true, 0, 3, u"001"_s},
        {"transitory, transitory chosen",
         {{u"001copia.txt"_s, etichetta("1000")}},
         2,
         {},
         nessuno,
         true,
         0,
         1,
         u"001"_s},
        {"transitory, no kind check", {{u"001copia.txt"_s, etichetta("1000")}}, 4, {}, nessuno, false, 0, 1, u"001"_s},
        {"case aside", {{u"001COPIA.TXT"_s, etichetta("2000")}}, 4, {}, nessuno, true, 0, 1, u"001"_s},
        {"month 3 of 3", {{u"001copia.txt"_s, etichetta("0003")}}, 3, u"3"_s, u"01/03/2026"_s, true, 0, 1, u"001"_s},
        {"month 4, aux 3", {{u"001copia.txt"_s, etichetta("0003")}}, 3, u"4"_s, u"01/03/2026"_s, true, 0, 4, {}},
        {"month 4, origin box",
         {{u"001copia.txt"_s, etichetta("0003")}},
         3,
         u"4"_s,
         u"01/03/2026"_s,
         true,
         1,
         3,
         u"001"_s},
        {"month 3 of 4", {{u"001copia.txt"_s, etichetta("0004")}}, 3, u"3"_s, u"01/03/2026"_s, true, 0, 3, u"001"_s},
        {"no aux row", {{u"001copia.txt"_s, etichetta("0003")}}, 3, u"3"_s, nessuno, true, 0, 1, u"001"_s},
        {"0016", {{u"001copia.txt"_s, etichetta("0016")}}, 3, u"3"_s, nessuno, true, 0, 0, u"001"_s},
        {"blanks", {{u"001copia.txt"_s, etichetta("    ")}}, 2, {}, nessuno, true, 0, 0, u"001"_s},
    };
    // The rows pin TestEtichetta's codes. For example, kind 1000 with transitory genere 2 gives 1,
    // and the same label with genere 4 gives 3. Another employer's label in box 0 gives 2 and
    // names "002", but in box 1 it gives 0. Label 0003 with month 4 against an auxiliary row of
    // March gives 4 and names no employer.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The folder is rebuilt for each case so labels from earlier cases cannot leak in. Box 1
        // points at the same folder, so casella 1 inspects the same files as casella 0.
        QDir(copie).removeRecursively();
        QDir().mkpath(copie);
        stato.Scelte.percorso[1] = copie;
        for (auto it = c.file.begin(); it != c.file.end(); ++it)
            scrivi(in(copie, it.key()), it.value());
        meseAusiliario(c.ausiliario);
        stato.Scelte.genereCopia = c.genere;
        stato.Scelte.mensilita = c.mese;
        // Cleared so the expected employer code can only come from this call.
        stato.ErogEtichetta.clear();
        EXPECT_EQ(TestEtichetta(ctx, c.controllaTipo, c.casella), c.atteso);
        EXPECT_EQ(stato.ErogEtichetta, c.erog);
    }
    // No case may show a message. The expected codes alone carry each outcome.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();

    // A missing backup folder is read as no label at all, giving 0.
    stato.Scelte.percorso[0] = percorso(u"manca"_s);
    EXPECT_EQ(TestEtichetta(ctx, true, 0), 0);
}

TEST_F(CopieRiservaTest, AnotherEmployersLabelIsNamedBeforeWriting)
{
    // Another employer's label of kind 2000 is planted before this employer's label is created.
    scrivi(in(copie, u"002copia.txt"_s), etichetta("2000"));
    // With a No answer, CreaEtichetta returns false and writes nothing. With Si it writes the
    // label and leaves the other employer's file byte for byte.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_FALSE(CreaEtichetta(ctx, false));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Sul disco indicato esiste un'etichetta per l'erogante 002\n"
                                         "Procedere ugualmente?"_s);
    EXPECT_FALSE(QFile::exists(in(copie, u"001copia.txt"_s)));

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_TRUE(CreaEtichetta(ctx, false));
    EXPECT_EQ(contenuto(in(copie, u"001copia.txt"_s)).left(6), "011000");
    EXPECT_EQ(contenuto(in(copie, u"002copia.txt"_s)), etichetta("2000"));

    // Now its own label: the question names the kind; the month is written as four digits.
    stato.Scelte.genereCopia = 3;
    stato.Scelte.mensilita = u"7"_s;
    meseAusiliario(QString());
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_TRUE(CreaEtichetta(ctx, false));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Etichetta disco già presente per questo erogante!\nTipo: Transitoria\n"
                                         "Procedere ugualmente?"_s);
    EXPECT_EQ(contenuto(in(copie, u"001copia.txt"_s)).left(6), "010007");
}

TEST_F(CopieRiservaTest, ARestoreIsNotRefusedBecauseTheLiveArchiveIsDamaged)
{
    scrivi(in(copie, u"001copia.txt"_s), etichetta("0003"));
    stato.Scelte.genereCopia = 3;
    stato.Scelte.mensilita = u"3"_s;
    (void)ApriConnessioniERO(0);
    // 4096 bytes of 'x' overwrite the employer's archive, so it no longer opens as a database.
    scrivi(PercorsoArchivio(1, 4), QByteArray(4096, 'x'));

    // With the restore flag, the label test accepts the matching label without opening the damaged
    // archive. Without the flag, the month check reads it, fails, shows a message naming "Test
    // Etichetta", and returns 0.
    EXPECT_EQ(TestEtichetta(ctx, true, 0, true), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // The backup keeps the month check: the unreadable archive fails the test.
    EXPECT_EQ(TestEtichetta(ctx, true, 0, false), 0);
    EXPECT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Test Etichetta"_s));
}

// --- The copies ----------------------------------------------------------------------------------------------

TEST(CopiaFiles, SpaceEstimate)
{
    // Needed blocks are the whole blocks of totale plus ultimo, checked against free bytes over
    // block size. For example, 9000/512 = 17.58 counts as 17, and 17+8 = 25 exceeds 10000/512 =
    // 19.53, so it asks. With 8704 free, 17 equals 17 and it does not ask; a zero block size
    // always asks.
    const struct {
        qint64 liberi, blocco, totale;
        int ultimo;
        bool domanda;
    } casi[] = {
        {10'000, 512, 9'000, 8, true},    // 25 blocks needed against 19.53 free
        {10'000, 512, 9'000, 0, false},   // 17 needed
        {8'704, 512, 9'000, 0, false},    // exactly 17 free
        {8'703, 512, 9'000, 0, true},
        {qint64(1) << 40, 4096, qint64(3) << 30, 12, false},   // a set above 2 GiB
        {qint64(1) << 30, 4096, qint64(3) << 30, 12, true},
        {10'000, 0, 1, 0, true},
    };
    for (const auto& c : casi)
        EXPECT_EQ(SpazioForseInsufficiente(c.liberi, c.blocco, c.totale, c.ultimo), c.domanda)
            << c.liberi << ' ' << c.totale;
}

// Modes outside 1 to 4 return true without starting any progress phase.
TEST_F(CopieRiservaTest, AnyOtherModeDoesNothing)
{
    EXPECT_TRUE(CopiaFiles(ctx, 0));
    EXPECT_TRUE(CopiaFiles(ctx, 5));
    EXPECT_TRUE(progresso.fasi.isEmpty());
}

class CopiaInsiemeTest : public CopieRiservaTest {
protected:
    // Seven members are compressed into ZipFiles exactly as the backup does it, with each hash and
    // size recorded in ImpronteCopie under the member name. The backup folder gets older members
    // (some outside the list), this employer's label, and a member and label of employer 002.
    void SetUp() override
    {
        CopieRiservaTest::SetUp();
        // Members compressed as the backup compresses them, their work copies' fingerprints recorded.
        for (const char* n : {"01", "04", "05", "06", "07", "08", "09"}) {
            const QString voce = u"001ARC%1"_s.arg(QLatin1StringView(n));
            // The shared work file is rewritten with distinct bytes each time, so every compressed
            // member differs and mixing them up would show.
            scrivi(percorso(u"lavoro"_s), QByteArray("nuovo ") + n);
            QString st;
            ImprontaCopia impronta;
            ASSERT_TRUE(ComprimiFile(percorso(u"lavoro"_s), in(zip, voce + u".zdt"_s), st, &impronta.hash,
                                     &impronta.dimensione));
            stato.ImpronteCopie.insert(voce, impronta);
            nuovi.insert(QString::fromLatin1(n), contenuto(in(zip, voce + u".zdt"_s)));
        }
        for (const char* n : {"04", "05", "07", "09", "10", "24", "66"})
            scrivi(in(copie, u"001ARC%1.zdt"_s.arg(QLatin1StringView(n))), QByteArray("vecchio ") + n);
        scrivi(in(copie, u"001copia.txt"_s), etichetta("1000"));
        scrivi(in(copie, u"002ARC04.zdt"_s), "altro");
        scrivi(in(copie, u"002copia.txt"_s), etichetta("2000"));
        for (const char* n : {"01", "04", "05", "06", "07", "08", "09"})
            stato.ListaFile << u"001ARC%1"_s.arg(QLatin1StringView(n));
        // A total of 100 bytes keeps the space estimate from asking a question.
        stato.TotaleByteCompressi = 100;
    }
    QMap<QString, QByteArray> nuovi;   // the compressed members by number
};

TEST_F(CopiaInsiemeTest, TheBackupReplacesTheWholeSetAndLeavesOtherEmployers)
{
    // Leftovers of a backup of this employer that was stopped midway go.
    scrivi(in(copie, u"001ARC04.zdt.nuovo"_s), "resto");
    // Half-finished ".nuovo" and ".vecchio" files must disappear along with members 10, 24 and 66,
    // which are not in the new set. Members 06 and 08 are not copied unless copiaElaborati is set.
    scrivi(in(copie, u"001ARC10.zdt.vecchio"_s), "resto");
    ASSERT_TRUE(CopiaFiles(ctx, 1)) << Fake::messaggi().testi().join(u'|').toStdString();
    EXPECT_EQ(progresso.fasi, (QStringList{u"Copia files Erogante 001"_s, u"Verifica files Erogante 001"_s}));
    EXPECT_EQ(progresso.valore, 12);   // 06 and 08 skipped, the bar still advances; then the five members read back
    const auto dopo = fotografia(copie);
    // Employer 002's files survive unchanged. This employer's label is refreshed with the fixed
    // clock time.
    EXPECT_EQ(dopo.keys(), (QStringList{u"001ARC01.zdt"_s, u"001ARC04.zdt"_s, u"001ARC05.zdt"_s, u"001ARC07.zdt"_s,
                                        u"001ARC09.zdt"_s, u"001copia.txt"_s, u"002ARC04.zdt"_s, u"002copia.txt"_s}));
    EXPECT_EQ(dopo.value(u"001ARC05.zdt"_s), nuovi.value(u"05"_s));
    EXPECT_EQ(dopo.value(u"002ARC04.zdt"_s), "altro");
    EXPECT_EQ(dopo.value(u"002copia.txt"_s), etichetta("2000"));
    const QByteArray label = dopo.value(u"001copia.txt"_s);
    EXPECT_EQ(label.size(), 41);
    EXPECT_EQ(label.left(26), QByteArrayLiteral("011000") + "13/12/2026 09:05:00 ");
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // With "Copia Elaborati" the processed archives go too.
    stato.Scelte.copiaElaborati = true;
    ASSERT_TRUE(CopiaFiles(ctx, 1));
    EXPECT_EQ(contenuto(in(copie, u"001ARC08.zdt"_s)), nuovi.value(u"08"_s));
}

TEST_F(CopiaInsiemeTest, RefusalsLeaveTheFolderUntouched)
{
    const auto prima = fotografia(copie);
    // With a huge total the space question comes up, and a No answer returns false before anything
    // in the folder changes.
    stato.TotaleByteCompressi = 1e15;   // beyond any free space
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_FALSE(CopiaFiles(ctx, 1));
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Lo spazio su disco potrebbe essere insufficiente!\nTentare ugualmente la copia?"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_EQ(fotografia(copie), prima);

    // With the label gone the backup stops with a critical message, again touching nothing.
    QFile::remove(in(copie, u"001copia.txt"_s));
    const auto senza = fotografia(copie);
    EXPECT_FALSE(CopiaFiles(ctx, 1));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Etichetta disco non presente!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_EQ(fotografia(copie), senza);
}

TEST_F(CopiaInsiemeTest, AFailureLeavesTheOldSetAndLabelAsTheyWere)
{
    const struct {
        const char* nome;
        std::function<void()> guasto;
    } casi[] = {
        // During the swap: a directory stands where a member goes.
        {"directory in place",
         [&] { QFile::remove(in(copie, u"001ARC01.zdt"_s)), QDir().mkpath(in(copie, u"001ARC01.zdt"_s)); }},
        // Before it: a member missing from ZipFiles.
        {"member missing",
         [&] { QDir(in(copie, u"001ARC01.zdt"_s)).removeRecursively(), QFile::remove(in(zip, u"001ARC07.zdt"_s)); }},
    };
    // Both faults act on the same fixture in turn, so the second lambda first removes the
    // directory planted by the first. Each snapshot is taken after the fault, so only the failed
    // call's own effects are checked.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        c.guasto();
        const auto prima = fotografia(copie);
        EXPECT_FALSE(CopiaFiles(ctx, 1));
        EXPECT_EQ(fotografia(copie), prima);
    }
}

TEST_F(CopieRiservaTest, RestoreCopiesWhatItFindsAndFailsOnAMissingMember)
{
    // Restore mode 2 copies from the backup folder into ZipFiles. The lowercase "001arc05.ZDT" is
    // found and lands as "001ARC05.zdt". This employer's unlisted 66 is gone afterwards, while
    // employer 002's member stays.
    scrivi(in(copie, u"001ARC04.zdt"_s), "quattro");
    scrivi(in(copie, u"001arc05.ZDT"_s), "cinque");
    scrivi(in(zip, u"001ARC66.zdt"_s), "vecchio");
    scrivi(in(zip, u"002ARC04.zdt"_s), "altro");
    stato.ListaFile = {u"001ARC04"_s, u"001ARC05"_s, u"001ARC07"_s};
    EXPECT_FALSE(CopiaFiles(ctx, 2));
    // The bar advances for all three listed members, the missing 07 included. The single error
    // message comes only after the loop.
    EXPECT_EQ(progresso.valore, 3);
    EXPECT_EQ(fotografia(zip),
              (QMap<QString, QByteArray>{
                  {u"001ARC04.zdt"_s, "quattro"}, {u"001ARC05.zdt"_s, "cinque"}, {u"002ARC04.zdt"_s, "altro"}}));
    // The missing member is named, once the copy is over.
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Errore: 53 - Il file 001ARC07.zdt manca nella copia.\nCopia "
                                                    u"files\nErogante 001: archivi come prima."_s});
}

TEST_F(CopieRiservaTest, TheInailRecoveryNamesTheMissingSource)
{
    stato.ListaFile = {u"001ARC01"_s};
    scrivi(in(zip, u"001ARC01.zdt"_s), "vecchio");
    // Mode 3 reads members from box 1 ("origine"). When the source is missing, the old ZipFiles
    // member is also gone afterwards, and the bar has advanced once.
    EXPECT_FALSE(CopiaFiles(ctx, 3));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Il file "_s + in(origine, u"001ARC01.zdt"_s)
                  + u"\nnecessario per l'importazione non è presente nella cartella "
                    "origine.\nNon è possibile importare i dati relativi all'erogante 001"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_FALSE(QFile::exists(in(zip, u"001ARC01.zdt"_s)));
    EXPECT_EQ(progresso.valore, 1);

    // Once the source exists, the same call succeeds and copies its bytes.
    scrivi(in(origine, u"001ARC01.zdt"_s), "uno");
    EXPECT_TRUE(CopiaFiles(ctx, 3));
    EXPECT_EQ(contenuto(in(zip, u"001ARC01.zdt"_s)), "uno");
}

// What stands at the member's name and is no file is said as such, never as a member that is not there; nothing is
// copied and it stays as it was.
TEST_F(CopieRiservaTest, TheInailRecoveryNamesWhatStandsInItsMembersPlace)
{
    const struct Caso {
        const char* nome;
        std::function<bool(const QString&)> metti;
        QString causa;
    } casi[] = {
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, u"al suo posto c'è una cartella"_s},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
         u"al suo posto c'è un file speciale, non un file ordinario"_s},
        {"dangling link", [](const QString& p) { return QFile::link(p + u".manca"_s, p); },
         u"è un collegamento a un file che non esiste"_s},
    };
    stato.ListaFile = {u"001ARC01"_s};
    const QString membro = in(origine, u"001ARC01.zdt"_s);
    // Each case plants a different non-regular entry at the member's path and expects a message
    // naming that cause.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.metti(membro));
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(CopiaFiles(ctx, 3));
        EXPECT_EQ(Fake::messaggi().testi(),
                  QStringList{u"Il file %1\nnecessario per l'importazione non può essere letto: %2.\nNon è possibile "
                              u"importare i dati relativi all'erogante 001"_s.arg(membro, c.causa)});
        EXPECT_FALSE(QFileInfo(in(zip, u"001ARC01.zdt"_s)).exists());
        // A dangling link does not satisfy exists(), so the link check keeps that case from
        // failing after the entry is left in place.
        EXPECT_TRUE(QFileInfo(membro).isSymLink() || QFileInfo::exists(membro));
        // A folder needs removeRecursively while a fifo or link needs remove. Both are called so
        // the next case starts from an empty path.
        QDir(membro).removeRecursively();
        QFile::remove(membro);
    }
}

// In a child process, run as another account: the INAIL recovery of employer 1 from VARNEL_PROVA_ORIGINE, with the
// program folder VARNEL_PROVA_PROGRAMMA; prints "detto:" and its boxes.
TEST(FiglioRecupero, DISABLED_Recupera)
{
    // Everything comes from the environment set by the parent test, since this process shares no
    // fixture with it. The DISABLED_ prefix keeps it out of normal runs.
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    ContestoOperazione ctx{stato, progresso};
    stato.CodErogElab = 1;
    stato.Scelte.percorso[1] = qEnvironmentVariable("VARNEL_PROVA_ORIGINE");
    stato.ListaFile = {u"001ARC01"_s};
    const bool ok = CopiaFiles(ctx, 3);
    // The parent finds this line by the "detto:" prefix, so the outcome and messages must stay on
    // it.
    std::printf("detto:%s|%s\n", ok ? "riuscito" : "fallito", qPrintable(Fake::messaggi().testi().join(u'|')));
}

// A member another account made and this one may not read: named with why, not a failure without a word.
TEST_F(CopieRiservaTest, TheInailRecoveryNamesAMemberClosedToThisAccount)
{
    QString perche;
    // When no second account can be prepared, the test is skipped with the reason prepara filled
    // in.
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    // These three folders are opened to everyone so the child account can write in them. "origine"
    // is left readable, and the member at 0600 is readable only by its owner.
    for (const QString& p : {radice(), cartellaProgramma(), zip})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0) << p.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(origine).constData(), 0755), 0);
    const QString membro = in(origine, u"001ARC01.zdt"_s);
    scrivi(membro, "uno");
    ASSERT_EQ(::chmod(QFile::encodeName(membro).constData(), 0600), 0);
    // The child runs the disabled test above by name through the other account's launcher. The
    // environment passes the program and origin folders, and TMPDIR points at the test root.
    const EsitoFiglio figlio = EseguiFiglio(
        u"FiglioRecupero.DISABLED_Recupera"_s,
        {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
         {u"VARNEL_PROVA_ORIGINE"_s, origine},
         {u"TMPDIR"_s, radice()}},
        altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}), altro.programma());
    // The child's output is taken from after "detto:" up to the next line starting with "[". It
    // must show failure and the access-denied cause PermessiCondivisi gives for the member.
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    EXPECT_EQ(
        figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed().toStdString(),
        (u"fallito|Il file %1\nnecessario per l'importazione non può essere letto: %2.\nNon è possibile importare "
         u"i dati relativi all'erogante 001"_s.arg(membro, PermessiCondivisi::CausaAccessoNegato(membro)))
            .toStdString());
    // Nothing reaches ZipFiles, and the unreadable member keeps its bytes.
    EXPECT_FALSE(QFile::exists(in(zip, u"001ARC01.zdt"_s)));
    EXPECT_EQ(contenuto(membro), "uno");
}

TEST_F(CopieRiservaTest, TheExportReplacesOnlyWhatItCopies)
{
    scrivi(in(copie, u"001ARC04.zdt"_s), "quattro");
    scrivi(in(copie, u"001ARC09.zdt"_s), "vecchio");
    scrivi(in(copie, u"001copia.txt"_s), etichetta("1000"));
    scrivi(in(zip, u"001ARC09.zdt"_s), "nuovo");
    // Export mode 4 writes only the listed member from ZipFiles into the backup folder. Member 04
    // and the label, though they belong to this employer, stay as they were.
    stato.ListaFile = {u"001ARC09"_s};
    EXPECT_TRUE(CopiaFiles(ctx, 4));
    EXPECT_EQ(fotografia(copie), (QMap<QString, QByteArray>{{u"001ARC04.zdt"_s, "quattro"},
                                                            {u"001ARC09.zdt"_s, "nuovo"},
                                                            {u"001copia.txt"_s, etichetta("1000")}}));
}

} // namespace
