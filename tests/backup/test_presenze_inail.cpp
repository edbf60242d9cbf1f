// Compaction, attendance-archive export and import and the INAIL numbering recovery as the user meets them.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/CopiaRipristino.h"
#include "data/AttesaArchivi.h"
#include "platform/PuntiControllo.h"

#include <QDirIterator>
#include <QScopeGuard>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// --- Compaction ------------------------------------------------------------------------------------------

TEST_F(OperazioniArchiviMenu, CompactionOfEveryArchiveOfTheEmployers)
{
    // Employers 2 and 3 each get archives 04, 05 and 07, so three files per employer. Employer 1's
    // files come from the fixture.
    eroganti({{2, {4, 5, 7}}, {3, {4, 5, 7}}});
    // The copy's name does not match the 001ARC pattern, so the cleanup loop below keeps it.
    // Employer 1 then ends with three files: 04, 05 and this one.
    ASSERT_TRUE(QFile::copy(dati(u"001ARC05.mdb"_s), dati(u"001Vecchio.mdb"_s)));
    apri({}, CompattazioneArchivi);
    // Employer 1 left with 04, 05 and the old file (start-up may have added archives).
    for (const QString& f : FileCome(dirDati(), u"001ARC.*"_s))
        if (!f.startsWith(u"001ARC04"_s) && !f.startsWith(u"001ARC05"_s))
            QFile::remove(dati(f));
    // Only the first employer is selected.
    scegli({0});
    premi(4);
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const QStringList copieBak = QDir(QDir(cartellaProgramma()).filePath(u"BakFiles"_s)).entryList(QDir::Files);
    // One backup copy per file of employer 1 (04, 05 and the old file), so exactly three names
    // containing 001.
    EXPECT_EQ(copieBak.filter(u"001"_s).size(), 3) << copieBak.join(u' ').toStdString();
    // Compaction backs up only the employers' archives, never the employers database.
    EXPECT_TRUE(copieBak.filter(u"ArchErog"_s).isEmpty());

    // A file another clerk holds beyond the busy timeout stops its employer there with the busy message; the other
    // employers are compacted and its employer is named.
    Fake::messaggi().mostrati.clear();
    // An exclusive transaction on employer 2's archive 05 keeps it locked for the whole run, so
    // compaction waits past its busy timeout on that file.
    Connessione tenuta = ApriConnessione(PercorsoArchivio(2, 5));
    ASSERT_TRUE(tenuta.esegui(u"BEGIN EXCLUSIVE"_s));
    scegli({0, 1, 2});
    premi(4);
    // The lock is released only after the run has returned, so the busy path is the one taken.
    ASSERT_TRUE(tenuta.esegui(u"ROLLBACK"_s));
    tenuta.chiudi();
    // One busy box naming the held file and the step, then the summary naming employer 2 as not
    // processed.
    EXPECT_EQ(testi(),
              (QStringList{u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n002ARC05.mdb\n"
                           "Compattazione database"_s,
                           u"Errori durante la compattazione.\nEroganti non elaborati: 002"_s}));
    const QStringList dopo = QDir(QDir(cartellaProgramma()).filePath(u"BakFiles"_s)).entryList(QDir::Files);
    // Archive 04 comes before the held 05 and was still compacted. Archive 07 comes after it and
    // was never reached, so the employer stops at the first held file.
    EXPECT_EQ(dopo.filter(u"002ARC04"_s).size(), 1);
    EXPECT_TRUE(dopo.filter(u"002ARC07"_s).isEmpty());
    // Employer 3 is processed in full, three more copies, despite employer 2's failure.
    EXPECT_EQ(dopo.filter(u"003ARC"_s).size(), 3);
    EXPECT_EQ(w<QProgressBar>(u"PB1"_s)->maximum(), 24);
}

// --- Attendance archive export and import ----------------------------------------------------------------

TEST_F(OperazioniArchiviMenu, ExportAndImportOfTheAttendanceArchive)
{
    // Archive 09 is the attendance archive. Only it is exported, even though employer 2 has four
    // archives.
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    apri(u"mnuOA(7)"_s);
    scegli({0, 1});
    percorsoOperazione(copie);
    premi(2);
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    // One compressed .zdt per selected employer, named after its live archive.
    EXPECT_EQ(fileIn(copie), (QStringList{u"001ARC09.zdt"_s, u"002ARC09.zdt"_s}));
    // No decompressed .mdk work copies are left in the data folder.
    EXPECT_TRUE(FileCome(dirDati(), u".*\\.mdk"_s).isEmpty());
    // No hidden Lavoro-* work folders survive the operation.
    EXPECT_TRUE(QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden).isEmpty());
    // Closing the window and flushing deferred deletes lets the next apri build a fresh window.
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Import from a folder with employer 1's file only.
    const QString origine = percorso(u"origine"_s);
    QDir().mkpath(origine);
    // The import folder holds only employer 1's file, so employer 2 must be reported as not
    // processed.
    ASSERT_TRUE(QFile::copy(QDir(copie).filePath(u"001ARC09.zdt"_s), QDir(origine).filePath(u"001ARC09.zdt"_s)));
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
        // A marker table in the live archive. Its disappearance proves the import replaced the
        // file. The connection closes at the end of the block, before the import opens the file.
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Segno (x)"_s));
    }
    // Employer 2 has no file to import, so its bytes must stay identical.
    const QByteArray secondo = contenuto(PercorsoArchivio(2, 9));
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(8)"_s);
    scegli({0, 1});
    percorsoOperazione(origine);
    // Answering No to the confirmation question must leave everything untouched.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(3);
    // Only the question was shown, and the marker table is still there.
    EXPECT_EQ(testi().size(), 1);
    EXPECT_EQ(RigheQuery(PercorsoArchivio(1, 9), u"SELECT count(*) FROM sqlite_master WHERE name = 'Segno'"_s),
              QStringList{u"1"_s});
    Fake::messaggi().mostrati.clear();
    scegli({0, 1});
    // With Yes, employer 1 is replaced from the export, which predates Segno, and employer 2 is
    // named as not processed.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 002"_s);
    EXPECT_EQ(RigheQuery(PercorsoArchivio(1, 9), u"SELECT count(*) FROM sqlite_master WHERE name = 'Segno'"_s),
              QStringList{u"0"_s});
    EXPECT_EQ(contenuto(PercorsoArchivio(2, 9)), secondo);

    // A corrupted file leaves the live archive as it was.
    QByteArray b = contenuto(QDir(origine).filePath(u"001ARC09.zdt"_s));
    // Flipping one bit in the middle spoils the compressed data while keeping the file size.
    b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40);
    scrivi(QDir(origine).filePath(u"001ARC09.zdt"_s), b);
    const QByteArray primo = contenuto(PercorsoArchivio(1, 9));
    Fake::messaggi().mostrati.clear();
    scegli({0});
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errori durante il ripristino"_s));
    // A failed decompression or check must not touch the live archive.
    EXPECT_EQ(contenuto(PercorsoArchivio(1, 9)), primo);
}

TEST_F(OperazioniArchiviMenu, AnExportIntoABackupSetReplacesOnlyItsAttendanceArchive)
{
    // A full backup (mnuOA(4)) fills the folder, then an attendance export (mnuOA(7)) writes into
    // the same folder.
    eroganti({{1, {9}}});
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    QMap<QString, QByteArray> prima;
    for (const QString& f : fileIn(copie))
        prima.insert(f, contenuto(QDir(copie).filePath(f)));
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
        // The marker changes the live archive, so the re-exported 001ARC09.zdt must differ from
        // the backup's copy.
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Segno (x)"_s));
    }
    apri(u"mnuOA(7)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    for (const QString& f : fileIn(copie))
        EXPECT_EQ(contenuto(QDir(copie).filePath(f)) == prima.value(f), f != u"001ARC09.zdt"_s) << f.toStdString();
    // The export adds and removes no files in the set.
    EXPECT_EQ(fileIn(copie), prima.keys());
}

// --- INAIL numbering recovery -----------------------------------------------------------------------------

class RecuperoINAIL : public OperazioniArchiviMenu {
protected:
    void SetUp() override
    {
        OperazioniArchiviMenu::SetUp();
        // Employer 2 is the one that owns archives here. Employer 1 has only the extract placed in
        // origine.
        eroganti({{2, {4, 5, 7}}});
        origine = percorso(u"origine"_s);
        QDir().mkpath(origine);
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        // Existing numbering: employer 1 has 3 and 130, employer 2 has 120 and 7. The highest Nuri
        // left once employer 1's rows are removed is therefore 120.
        for (const auto& [codice, nuri] : {std::pair{1, 3}, {1, 130}, {2, 120}, {2, 7}})
            ASSERT_TRUE(erog.esegui(u"INSERT INTO RiepINAIL (Codice, Nuri) VALUES (?, ?)"_s, {codice, nuri}));
        erog.chiudi();
        // Employer 1's extract with three rows.
        const QString estratto = percorso(u"001ARC01.mdb"_s);
        // An empty file that SQLite opens as a new database.
        scrivi(estratto, {});
        Connessione ex = ApriConnessione(estratto);
        // An extra column Altro, so the extract's table does not match RiepINAIL column for
        // column.
        ASSERT_TRUE(ex.esegui(u"CREATE TABLE RiepINAIL (Codice integer, Nuri integer, Altro text)"_s));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(ex.esegui(u"INSERT INTO RiepINAIL VALUES (1, ?, 'x')"_s, {i}));
        ex.chiudi();
        QString st;
        // The compressed extract in origine is what the recovery reads.
        ASSERT_TRUE(ComprimiFile(estratto, QDir(origine).filePath(u"001ARC01.zdt"_s), st));
    }
    QStringList righe() const
    {
        return RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice, Nuri FROM RiepINAIL ORDER BY Codice, Nuri"_s);
    }
    void avviaRecupero(std::initializer_list<int> scelti, const QString& o, std::optional<bool> risposta)
    {
        apri({}, RecuperoNumerazioniINAIL);
        scegli(scelti);
        percorsoOperazione(o, 1);
        Fake::messaggi().mostrati.clear();
        // Without a preset answer no question is expected, as in the cases where the input is
        // refused before asking.
        if (risposta)
            Fake::messaggi().rispondi(*risposta ? Servizi::Risposta::Si : Servizi::Risposta::No);
        premi(9);
    }
    QString origine;
};

TEST_F(RecuperoINAIL, RowsRenumberedAfterTheHighestLeft)
{
    avviaRecupero({0}, origine, true);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni eseguite."_s);
    // Employer 1's rows 3 and 130 are removed and the extract's three rows are numbered after the
    // highest left, 120: 121, 122 and 123. Employer 2's rows are unchanged.
    EXPECT_EQ(righe(), (QStringList{u"1|121"_s, u"1|122"_s, u"1|123"_s, u"2|7"_s, u"2|120"_s}));
    // The decompressed .mdk work copy is removed after the run.
    EXPECT_FALSE(QFile::exists(dati(u"001ARC01.mdk"_s)));
    EXPECT_TRUE(QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden).isEmpty());
}

TEST_F(RecuperoINAIL, RefusalsAndNo)
{
    const QStringList prima = righe();
    // A path of spaces only counts as no path.
    avviaRecupero({0}, u"   "_s, std::nullopt);
    EXPECT_EQ(testi(), QStringList{u"Specificare il percorso di origine dei dati!"_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty selection is refused before any question.
    avviaRecupero({}, origine, std::nullopt);
    EXPECT_EQ(testi(), QStringList{u"Nessun erogante selezionato!"_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Answering No shows only the question and leaves RiepINAIL as it was.
    avviaRecupero({0}, origine, false);
    EXPECT_EQ(testi().size(), 1);
    EXPECT_EQ(righe(), prima);
}

// An extract whose RiepINAIL cannot be read is no extract without the table: the employer is not done and the box
// gives the read's reason. The table is a view over a table gone from the file.
TEST_F(RecuperoINAIL, AnExtractThatCannotBeReadFailsWithItsReason)
{
    const QString estratto = percorso(u"001ARC01.mdb"_s);
    ASSERT_TRUE(QFile::remove(estratto));
    scrivi(estratto, {});
    Connessione ex = ApriConnessione(estratto);
    ASSERT_TRUE(ex.esegui(u"CREATE TABLE Via (Codice integer, Nuri integer)"_s));
    // The name RiepINAIL exists, but reading it fails once the table under the view is dropped.
    ASSERT_TRUE(ex.esegui(u"CREATE VIEW RiepINAIL AS SELECT * FROM Via"_s));
    ASSERT_TRUE(ex.esegui(u"DROP TABLE Via"_s));
    ex.chiudi();
    QString st;
    ASSERT_TRUE(ComprimiFile(estratto, QDir(origine).filePath(u"001ARC01.zdt"_s), st));
    const QStringList prima = righe();

    avviaRecupero({0}, origine, true);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni non eseguite correttamente!\nEroganti non elaborati: 001"_s);
    // The reason in the program's words, naming the extract's work copy; none of SQLite's English.
    const QString detto = testi().join(u'\n');
    // The message names the .mdk work copy, not the .zdt it came from.
    EXPECT_TRUE(detto.contains(u"001ARC01.mdk: l'archivio non ha la struttura che il programma si aspetta"_s))
        << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"no such table"_s)) << detto.toStdString();
    EXPECT_EQ(righe(), prima);
}

// An extract that the check could not read is not called damaged: a read error of the disk, no memory, or the
// extract held by another program (a connection takes it as soon as it is decompressed) is said as what it is,
// naming the member; the employer is not done and its rows stay. An extract SQLite finds damaged still is.
TEST_F(RecuperoINAIL, AnExtractIsDamagedOnlyWhenSQLiteFindsItSo)
{
    const QString integro = u"Il file 001ARC01.zdt non contiene un archivio integro."_s;
    const QString nonVerificato =
        u"Errore: 3049 - Impossibile verificare l'archivio decompresso dal file 001ARC01.zdt nella cartella dei dati: "_s;
    // Declared outside the cases so the checkpoint lambda can take the lock and the scope guard
    // can release it.
    Connessione tenuta;
    QString estratto;
    const struct Caso {
        const char* nome;
        std::function<void()> prepara;
        std::function<void(const QString&)> verifica;
        bool danno = false;
    } casi[] = {
        {"readError", [] { AttesaArchivi::SimulaErroreLettura(u"001ARC01.mdk"_s); },
         [&](const QString& t) { EXPECT_TRUE(t.startsWith(nonVerificato)) << t.toStdString(); }},
        {"readErrorPastTheFirstPage",
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC01.mdk"_s, SQLITE_IOERR_READ, 4096); },
         [&](const QString& t) { EXPECT_TRUE(t.startsWith(nonVerificato)) << t.toStdString(); }},
        {"noMemory", [] { AttesaArchivi::SimulaErroreLettura(u"001ARC01.mdk"_s, SQLITE_NOMEM, 0); },
         [&](const QString& t) { EXPECT_TRUE(t.startsWith(nonVerificato)) << t.toStdString(); }},
        {"heldByAnotherProgram",
         [&] {
             // The checkpoint runs once the extract has been decompressed, before the program's
             // check of it.
             PuntiControllo::Installa([&](const QString& punto) {
                 if (punto != u"RecuperoINAIL:decompresso"_s)
                     return;
                 // The work copy sits in a hidden subfolder of the data folder, so the search is
                 // recursive and includes hidden files.
                 QDirIterator it(dirDati(), {u"001ARC01.mdk"_s}, QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
                 ASSERT_TRUE(it.hasNext());
                 estratto = it.next();
                 tenuta = ApriConnessione(estratto);
                 // An exclusive lock makes the program's check find the extract held by another
                 // program.
                 ASSERT_TRUE(tenuta.esegui(u"BEGIN EXCLUSIVE"_s));
             });
         },
         [&](const QString& t) {
             EXPECT_EQ(t.toStdString(),
                       (TestoArchivioOccupato(estratto) + u"\nDecompressione Database"_s).toStdString());
         }},
        {"damaged",
         [this] {
             // The table's page spoilt: SQLite finds the extract malformed.
             const QString guasto = percorso(u"001ARC01.mdb"_s);
             QByteArray b = contenuto(guasto);
             // The byte at offset 4096 must exist before it is overwritten.
             ASSERT_GT(b.size(), 4096);
             b[4096] = static_cast<char>(0xff);
             scrivi(guasto, b);
             QString st;
             // The spoilt extract is recompressed so that the recovery decompresses damaged data.
             ASSERT_TRUE(ComprimiFile(guasto, QDir(origine).filePath(u"001ARC01.zdt"_s), st));
         },
         [&](const QString& t) {
             EXPECT_EQ(t.toStdString(),
                       (u"Errore: 3049 - "_s + integro + u"\nDecompressione Database"_s).toStdString());
         },
         true},
    };
    const QStringList prima = righe();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        // Resets the simulated read errors, the checkpoint and any held lock even when an ASSERT
        // leaves the iteration early, so each case starts clean.
        const auto togli = qScopeGuard([&] {
            AttesaArchivi::SimulaErroreLettura({});
            PuntiControllo::Installa({});
            if (tenuta.aperta()) {
                (void)tenuta.esegui(u"ROLLBACK"_s);
                tenuta.chiudi();
            }
        });
        avviaRecupero({0}, origine, true);
        const QStringList detti = testi();
        // Three boxes: the question, the error for the extract, and the closing summary.
        ASSERT_EQ(detti.size(), 3) << detti.join(u'\n').toStdString();
        c.verifica(detti.at(1));
        // None of SQLite's English messages may leak into the error box.
        for (const char* inglese : {"disk I/O error", "out of memory", "malformed"})
            EXPECT_EQ(detti.at(1).toStdString().find(inglese), std::string::npos) << inglese;
        // The not-intact wording appears only in the damaged case.
        EXPECT_EQ(detti.at(1).contains(integro), c.danno) << detti.at(1).toStdString();
        EXPECT_EQ(detti.at(2), u"Operazioni non eseguite correttamente!\nEroganti non elaborati: 001"_s);
        EXPECT_EQ(righe(), prima);
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RecuperoINAIL, AMissingExtractAndAFailingInsert)
{
    // Only employer 1 has an extract in origine, so employer 2 is named as not processed while
    // employer 1 still gets 121 to 123.
    avviaRecupero({0, 1}, origine, true);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni non eseguite correttamente!\nEroganti non elaborati: 002"_s);
    EXPECT_EQ(righe(), (QStringList{u"1|121"_s, u"1|122"_s, u"1|123"_s, u"2|7"_s, u"2|120"_s}));
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The second insert fails: the employer's rows stay as they were.
    ASSERT_TRUE(cnErog.esegui(u"CREATE TRIGGER blocca BEFORE INSERT ON RiepINAIL WHEN NEW.Nuri = 122 "
                              "BEGIN SELECT RAISE(ABORT, 'bloccato'); END"_s));
    const QStringList prima = righe();
    avviaRecupero({0}, origine, true);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Operazioni non eseguite correttamente!\nEroganti non elaborati: 001"_s);
    // The abort on the second insert rolls back the whole employer, including the removal of its
    // old rows.
    EXPECT_EQ(righe(), prima);
}

} // namespace
