// The archive initialization on employer 1 of a fresh program folder: the table operations without the window,
// then the window as the user meets it, opened through its (hidden) menu item and driven by object names.

#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "schema/Inizializza.h"
#include "schema/InizializzaArchivi.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each test starts with employer 1 connected (CodErogConnesso = 1, then both openings called with
// -1), and TearDown undoes this in reverse order with 0. It first closes the employer opened by
// op_. If a test started the main window, TearDown pre-answers Yes for the exit and flushes
// deferred deletions before closing the connections.
class Inizializzazione : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        CodErogConnesso = 1;
        ApriConnessioneErog(-1);
        EXPECT_TRUE(ApriConnessioniERO(-1));
    }
    void TearDown() override
    {
        op_.ChiudiErogante();
        if (principale_) {
            // Queued before Esci so that any question the fake message service is asked on exit is
            // answered Yes and the test does not stall.
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            principale_->Esci();
        }
        principale_.reset();
        // Deletes the objects scheduled with deleteLater by the closed window, so none of them
        // still holds a connection when the connections are closed below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        AmbienteProgramma::TearDown();
    }

    // arc(n) is archive n of employer 1 in the data folder. modello(n) is the template
    // TirvoGen<n>.mdb in the program folder, which the operations copy from.
    QString arc(int n) const { return PercorsoArchivio(1, n); }
    QString modello(int n) const { return QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoGen%1.mdb"_s.arg(n)); }
    // Runs one statement on its own connection. On failure the test fails with the statement and
    // the reason; the ASSERT ends only this helper, so the calling test goes on.
    static void sql(const QString& file, const QString& testo)
    {
        const Esito e = ApriConnessione(file).esegui(testo);
        ASSERT_TRUE(e) << testo.toStdString() << ": " << e.descrizione().toStdString();
    }
    // The tests pass worker lists as five-digit codes run together: "0000100002" is workers 1 and
    // 2, and an empty list gives the no-list case.
    void apri(const QString& elencoPerc)
    {
        op_.ElencoErog = u"001"_s;
        ASSERT_TRUE(op_.ApriErogante(1, elencoPerc));
    }

    InizializzazioneArchivi op_;
    std::unique_ptr<frmMain> principale_;
};

// IniziaTabella(table, type, archive, first column) against an archive TabRegioni that is reset to
// (1,10,10), (2,20,20), (3,30,30) in every case. The expectations show what each case does. Type 0
// overwrites the archive rows in order with the template rows from the given column on and keeps
// the rest. With more template rows than archive rows it returns 1 and changes nothing. Type 1
// replaces every row with the template's. Types 2 and 4 empty the table. A trigger failure returns
// 1 and leaves the whole table as it was.
TEST_F(Inizializzazione, IniziaTabellaTypes)
{
    const QString regioni = u"SELECT IDReg, IMAC, IMAP FROM TabRegioni ORDER BY IDReg"_s;
    const struct {
        const char* caso;
        QString modello;   // rows of the template
        int tipo, prima;
        QString trigger;   // made on the archive
        int risultato;
        QStringList dopo;
    } casi[] = {
        {"type 0, fewer template rows", u"(1, 1, 1), (2, 2, 2)"_s, 0, 0, {}, 0, {u"1|1|1"_s, u"2|2|2"_s, u"3|30|30"_s}},
        {"type 0, more template rows",
         u"(1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4)"_s,
         0,
         0,
         {},
         1,
         {u"1|10|10"_s, u"2|20|20"_s, u"3|30|30"_s}},
        {"type 0 from column 1", u"(7, 1, 1), (8, 2, 2)"_s, 0, 1, {}, 0, {u"1|1|1"_s, u"2|2|2"_s, u"3|30|30"_s}},
        {"type 1", u"(7, 1, 1)"_s, 1, 0, {}, 0, {u"7|1|1"_s}},
        {"type 2", u"(7, 1, 1)"_s, 2, 0, {}, 0, {}},
        {"type 4", u"(7, 1, 1)"_s, 4, 0, {}, 0, {}},
        {"type 1, a failing insert",
         u"(7, 1, 1), (8, 2, 2)"_s,
         1,
         0,
         u"CREATE TRIGGER t BEFORE INSERT ON TabRegioni WHEN NEW.IDReg = 8 BEGIN SELECT RAISE(ABORT, 'no'); END"_s,
         1,
         {u"1|10|10"_s, u"2|20|20"_s, u"3|30|30"_s}},
        {"type 0, a failing update",
         u"(1, 1, 1), (2, 2, 2)"_s,
         0,
         0,
         u"CREATE TRIGGER t BEFORE UPDATE ON TabRegioni WHEN NEW.IMAC = 2 BEGIN SELECT RAISE(ABORT, 'no'); END"_s,
         1,
         {u"1|10|10"_s, u"2|20|20"_s, u"3|30|30"_s}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // The trigger of an earlier case would otherwise stay and make a later case fail.
        sql(arc(4), u"DROP TRIGGER IF EXISTS t"_s);
        sql(arc(4), u"DELETE FROM TabRegioni"_s);
        sql(arc(4), u"INSERT INTO TabRegioni VALUES (1, 10, 10), (2, 20, 20), (3, 30, 30)"_s);
        if (!c.trigger.isEmpty())
            sql(arc(4), c.trigger);
        sql(modello(4), u"DELETE FROM TabRegioni"_s);
        sql(modello(4), u"INSERT INTO TabRegioni VALUES "_s + c.modello);
        // Cleared per case so that the count checked at the end is this case's alone: a result of
        // 1 must come with exactly one message, and a result of 0 with none.
        Fake::messaggi().mostrati.clear();
        apri({});
        EXPECT_EQ(op_.IniziaTabella(u"TabRegioni"_s, c.tipo, 4, c.prima), c.risultato);
        op_.ChiudiErogante();
        EXPECT_EQ(RigheQuery(arc(4), regioni), c.dopo);
        EXPECT_EQ(Fake::messaggi().mostrati.size(), c.risultato);
    }
}

// Type 3 on TabDM10, as the expected rows show: Codice, the second column and columns 7 to 10 are
// kept. The three text columns become empty, and the sixth and last columns become 0.
TEST_F(Inizializzazione, TypeThreeBlanksOnlyTheDescriptions)
{
    sql(arc(4), u"DELETE FROM TabDM10"_s);
    sql(arc(4), u"INSERT INTO TabDM10 VALUES (1, 2, 'A', 'B', 'C', 1.5, 3, 4, 5, 6, 7), "
                "(9, 1, 'X', 'Y', 'Z', 2, 1, 1, 1, 1, 1)"_s);
    apri({});
    EXPECT_EQ(op_.IniziaTabella(u"TabDM10"_s, 3, 4), 0);
    op_.ChiudiErogante();
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT * FROM TabDM10 ORDER BY Codice"_s),
              (QStringList{u"1|2||||0|3|4|5|6|0"_s, u"9|1||||0|1|1|1|1|0"_s}));
}

// Archive 9 is made from its template so that GesPresenze exists. With no worker list,
// IniziaTabellaGP keeps both workers' rows. With the list "00002" it removes only worker 2's rows.
TEST_F(Inizializzazione, AttendanceRowsOfTheListedWorkersOnly)
{
    ASSERT_TRUE(CopiaModelloProva(1, 9));
    sql(arc(9), u"INSERT INTO GesPresenze (CodDipendente, Codi) VALUES (2, 1), (3, 1)"_s);
    const QString righe = u"SELECT CodDipendente FROM GesPresenze ORDER BY 1"_s;
    apri({});
    EXPECT_EQ(op_.IniziaTabellaGP(), 0);
    EXPECT_EQ(RigheQuery(arc(9), righe), (QStringList{u"2"_s, u"3"_s}));
    apri(u"00002"_s);
    EXPECT_EQ(op_.IniziaTabellaGP(), 0);
    EXPECT_EQ(RigheQuery(arc(9), righe), QStringList{u"3"_s});
}

// Worker 1 already has a VarDP03 row with values, and worker 2 has none. After AzzeraTabelle,
// worker 1's values are 0 and worker 2 has a new row with Null. Each of the ten tables ends with
// exactly one row per listed worker.
TEST_F(Inizializzazione, AzzeraTabellaClearsOrAddsTheRows)
{
    sql(arc(7), u"UPDATE VarDP03 SET VM201 = 5, VM300 = 7 WHERE CodDipendente = 1"_s);
    apri(u"0000100002"_s);
    QStringList tabelle;
    // Zero-padded to width 2, giving VarDP01 to VarDP10.
    for (int n = 1; n <= 10; ++n)
        tabelle << u"VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
    ASSERT_TRUE(op_.AzzeraTabelle(tabelle, 7));
    op_.ChiudiErogante();
    EXPECT_EQ(RigheQuery(arc(7), u"SELECT CodDipendente, VM201, VM300 FROM VarDP03 ORDER BY 1"_s),
              (QStringList{u"1|0|0"_s, u"2|Null|Null"_s}));
    for (const QString& t : tabelle)
        EXPECT_EQ(RigheQuery(arc(7), u"SELECT COUNT(*) FROM "_s + t), QStringList{u"2"_s}) << t.toStdString();
}

// A count that fails is no count of 0: the clearing fails with the read's reason and adds no row. The table is a view
// whose column cannot be computed (the count reads it), with rows added through its trigger.
TEST_F(Inizializzazione, AFailedCountFailsTheClearingWithItsReason)
{
    sql(arc(4), u"CREATE TABLE Righe (c)"_s);
    sql(arc(4), u"INSERT INTO Righe VALUES (1)"_s);
    // The view's value is the smallest 64-bit integer (written as -9223372036854775807 - 1), and
    // SQLite's abs raises "integer overflow" on it. Any read of CodDipendente from a non-null row
    // therefore fails.
    sql(arc(4), u"CREATE VIEW Prova AS SELECT CASE WHEN c IS NOT NULL THEN abs(-9223372036854775807 - 1) END "
                u"AS CodDipendente FROM Righe"_s);
    sql(arc(4), u"CREATE TRIGGER t INSTEAD OF INSERT ON Prova BEGIN INSERT INTO Righe VALUES (NEW.CodDipendente); END"_s);
    apri(u"00001"_s);
    const Esito e = op_.AzzeraTabella(u"Prova"_s, 4);
    op_.ChiudiErogante();
    EXPECT_FALSE(e);
    EXPECT_EQ(e.descrizione(), u"integer overflow"_s);
    // Righe still has only its original row, so nothing was inserted after the failed read.
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT c FROM Righe"_s), QStringList{u"1"_s});
}

// Worker 2 is given rows in archives 04, 05 and 07, and NumDP04 is emptied. Deleting workers 2 and
// 1 must leave exactly worker 1 in every table of TabelleDipendente, including tables that had no
// row for it before.
TEST_F(Inizializzazione, DeletingEveryWorkerLeavesWorkerOne)
{
    sql(arc(4), u"INSERT INTO AnaDP (CodDipendente) VALUES (2)"_s);
    sql(arc(5), u"INSERT INTO CodiciDP (CodDipendente) VALUES (2)"_s);
    sql(arc(7), u"INSERT INTO VarDP03 (CodDipendente) VALUES (2)"_s);
    sql(arc(5), u"DELETE FROM NumDP04"_s);
    apri(u"0000200001"_s);
    ASSERT_TRUE(op_.EliminaPercipiente());
    op_.ChiudiErogante();
    for (QString t : InizializzazioneArchivi::TabelleDipendente()) {
        // An "a05." or "a07." prefix on a table name means archive 05 or 07, and no prefix means
        // archive 04. The prefix is stripped before the query.
        const QString file = t.startsWith(u"a05."_s) ? arc(5) : t.startsWith(u"a07."_s) ? arc(7) : arc(4);
        t.remove(u"a05."_s).remove(u"a07."_s);
        EXPECT_EQ(RigheQuery(file, u"SELECT CodDipendente FROM "_s + t), QStringList{u"1"_s}) << t.toStdString();
    }
}

// A trigger makes the deletion from VarDP10 in archive 07 abort. Worker 2 must still be in
// archives 04 and 05, so the deletion is undone in the archives that were already written.
TEST_F(Inizializzazione, AFailingDeletionKeepsEveryArchive)
{
    sql(arc(4), u"INSERT INTO AnaDP (CodDipendente) VALUES (2)"_s);
    sql(arc(5), u"INSERT INTO CodiciDP (CodDipendente) VALUES (2)"_s);
    sql(arc(7), u"INSERT INTO VarDP10 (CodDipendente) VALUES (2)"_s);
    sql(arc(7), u"CREATE TRIGGER t BEFORE DELETE ON VarDP10 BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    apri(u"00002"_s);
    EXPECT_FALSE(op_.EliminaPercipiente());
    op_.ChiudiErogante();
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT CodDipendente FROM AnaDP ORDER BY 1"_s), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(RigheQuery(arc(5), u"SELECT CodDipendente FROM CodiciDP ORDER BY 1"_s), (QStringList{u"1"_s, u"2"_s}));
}

TEST_F(Inizializzazione, TotaleMakesTheSetAgainFromTheTemplates)
{
    sql(arc(4), u"INSERT INTO AnaDP (CodDipendente) VALUES (2)"_s);
    ASSERT_TRUE(CopiaModelloProva(1, 9));
    // While the archive is held the old set stays whole.
    EXPECT_FALSE(InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1)));
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT COUNT(*) FROM AnaDP"_s), QStringList{u"2"_s});
    EXPECT_TRUE(QFile::exists(arc(9)));
    (void)ApriConnessioniERO(0);
    // A damaged archive of the set is made anew; a journal nobody holds goes with its archive, or alone.
    for (const auto& [file, byte] :
         {std::pair{arc(7), QByteArray("rovinato")}, std::pair{arc(10) + u"-journal"_s, QByteArray("x")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(byte);
    }
    // After the rebuild, archives 04 and 07 match their templates' row counts and archive 9 is
    // gone. The listing, which also shows hidden files, must be exactly 04, 05 and 07, so neither
    // journal remains.
    EXPECT_TRUE(InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1)));
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT COUNT(*) FROM AnaDP"_s),
              RigheQuery(modello(4), u"SELECT COUNT(*) FROM AnaDP"_s));
    EXPECT_EQ(RigheQuery(arc(7), u"SELECT COUNT(*) FROM VarDP01"_s),
              RigheQuery(modello(7), u"SELECT COUNT(*) FROM VarDP01"_s));
    EXPECT_FALSE(QFile::exists(arc(9)));
    EXPECT_TRUE(QFile::exists(arc(5)) && QFile::exists(arc(7)));
    EXPECT_EQ(QDir(dirDati()).entryList({u"001*"_s}, QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"001ARC04.mdb"_s, u"001ARC05.mdb"_s, u"001ARC07.mdb"_s}));
}

// --- The window ---------------------------------------------------------------------------------------------

class FinestraInizializza : public Inizializzazione {
protected:
    // Starts the program, runs the menu item mnuOA and processes events so that the window exists.
    // It returns the child named "Inizializza", or null if none was made, and the tests assert on
    // that.
    Inizializza* apriFinestra()
    {
        principale_ = AvviaProgrammaProva();
        principale_->esegui(u"mnuOA"_s, 0);
        QApplication::processEvents();
        f_ = principale_->findChild<Inizializza*>(u"Inizializza"_s);
        return f_;
    }
    // Box i of the window, found by its object name C1(i).
    QCheckBox* c(int i) const { return trova<QCheckBox>(f_, u"C1(%1)"_s.arg(i)); }
    void clicca(int i) const
    {
        // The click lands 5 pixels from the left edge at mid-height, so it falls inside the check
        // box rather than past its text.
        QTest::mouseClick(c(i), Qt::LeftButton, {}, QPoint(5, c(i)->height() / 2));
        QApplication::processEvents();
    }
    // Queues the given answers for the questions in order and then presses cmdPulsanti(0). The
    // default is one Yes; an empty list queues none.
    void inizializza(QList<Servizi::Risposta> risposte = {Servizi::Risposta::Si})
    {
        Fake::messaggi().mostrati.clear();
        for (auto r : risposte)
            Fake::messaggi().rispondi(r);
        trova<QPushButton>(f_, u"cmdPulsanti(0)"_s)->click();
        QApplication::processEvents();
    }
    Inizializza* f_ = nullptr;
};

// Box 0 checks all 30 boxes, and unchecking box 7 then unchecks box 0 but leaves the others alone.
// In the second half the window is reopened under another application name. Exactly the
// CaselleRidotte boxes must be disabled, and box 0 then leaves box 5 unchecked while checking box
// 4.
TEST_F(FinestraInizializza, BoxZeroAndTheReducedEdition)
{
    ASSERT_TRUE(apriFinestra());
    EXPECT_EQ(f_->windowTitle(), u"Inizializzazione Archivi"_s);
    clicca(0);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(c(i)->isChecked()) << i;
    clicca(7);
    EXPECT_FALSE(c(0)->isChecked());
    EXPECT_TRUE(c(8)->isChecked());
    trova<QPushButton>(f_, u"cmdPulsanti(1)"_s)->click();
    QApplication::processEvents();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    principale_->Esci();
    principale_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QString nome = QCoreApplication::applicationName();
    // Restored right after the window is built, so only its construction sees the changed name.
    QCoreApplication::setApplicationName(u"Voldra"_s);
    apriFinestra();
    QCoreApplication::setApplicationName(nome);
    ASSERT_TRUE(f_);
    QList<int> disabilitate;
    for (int i = 0; i < 30; ++i)
        if (!c(i)->isEnabled())
            disabilitate << i;
    EXPECT_EQ(disabilitate, InizializzazioneArchivi::CaselleRidotte());
    clicca(0);
    EXPECT_FALSE(c(5)->isChecked());
    EXPECT_TRUE(c(4)->isChecked());
}

TEST_F(FinestraInizializza, RefusalsAndQuestions)
{
    ASSERT_TRUE(apriFinestra());
    auto* sel = trova<IOSelezione>(f_, u"IOSel"_s);
    EXPECT_EQ(sel->ElencoErog(), u"001"_s);
    // The bytes of archive 4 before any run, kept to prove that the refused Totale below writes
    // nothing.
    const QByteArray prima = [&] {
        QFile f(arc(4));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    clicca(24);
    // With no employer selected, only the "no employer" message is shown and no question is asked.
    sel->setElencoErog({});
    inizializza({});
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Nessun erogante selezionato!"_s});
    sel->setElencoErog(u"001"_s);

    // A No to the confirmation shows that single question and runs nothing.
    inizializza({Servizi::Risposta::No});
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Si desidera eseguire l'inizializzazione degli archivi selezionati?"_s});

    inizializza();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Inizializzazione eseguita."_s);
    // The progress bar ends at 29 and is hidden once the run ends.
    EXPECT_EQ(trova<QProgressBar>(f_, u"PB1"_s)->value(), 29);
    EXPECT_FALSE(trova<QProgressBar>(f_, u"PB1"_s)->isVisible());

    clicca(0);
    // With box 0 (Totale) a second question follows. Its default answer must be No, and answering
    // No leaves archive 4 byte for byte as before with cnARC04 still open.
    inizializza({Servizi::Risposta::Si, Servizi::Risposta::No});
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(Fake::messaggi().mostrati.at(1).predefinita, Servizi::Risposta::No);
    QFile f(arc(4));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
    EXPECT_TRUE(cnARC04.aperta());
}

// Workers 2 and 3 get rows, and the run uses the worker list "00002" with boxes 1 and 5. Box 4
// ends up checked. Worker 2 leaves AnaDP and GesPresenze, while worker 3 keeps his VarDP01 value.
TEST_F(FinestraInizializza, BoxesOneFourAndFive)
{
    sql(arc(4), u"INSERT INTO AnaDP (CodDipendente) VALUES (2), (3)"_s);
    sql(arc(7), u"INSERT INTO VarDP01 (CodDipendente, VM1) VALUES (3, 9)"_s);
    ASSERT_TRUE(CopiaModelloProva(1, 9));
    sql(arc(9), u"INSERT INTO GesPresenze (CodDipendente, Codi) VALUES (2, 1), (3, 1)"_s);
    ASSERT_TRUE(apriFinestra());
    auto* sel = trova<IOSelezione>(f_, u"IOSel"_s);
    sel->setElencoPerc(u"00002"_s);
    ASSERT_EQ(sel->ElencoPerc(), u"00002"_s);
    clicca(1);
    clicca(5);
    inizializza();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Inizializzazione eseguita."_s);
    EXPECT_TRUE(c(4)->isChecked());
    EXPECT_EQ(RigheQuery(arc(4), u"SELECT CodDipendente FROM AnaDP ORDER BY 1"_s), (QStringList{u"1"_s, u"3"_s}));
    // Box 4 skipped: worker 3 keeps his variables; box 5 used the run's list.
    EXPECT_EQ(RigheQuery(arc(7), u"SELECT VM1 FROM VarDP01 WHERE CodDipendente = 3"_s), QStringList{u"9"_s});
    EXPECT_EQ(RigheQuery(arc(9), u"SELECT CodDipendente FROM GesPresenze"_s), QStringList{u"3"_s});
    EXPECT_TRUE(cnARC04.aperta());
}

// A failed initialization names the employer and the reason its result carried; the main archive is open again.
TEST_F(FinestraInizializza, AFailureNamesTheEmployerAndWhy)
{
    // Each case hides one template by renaming it to ".via". The final message must name employer
    // 001 and the missing file's path, and cnARC04 must be open again. The template is then
    // restored and the program closed, so the next case starts fresh.
    const struct {
        const char* caso;
        QList<int> caselle;
        int modelloMancante;
    } casi[] = {
        {"two table boxes", {2, 3}, 4},
        {"Totale", {0}, 5},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(apriFinestra());
        ASSERT_TRUE(QFile::rename(modello(c.modelloMancante), modello(c.modelloMancante) + u".via"_s));
        for (int i : c.caselle)
            clicca(i);
        if (c.caselle.contains(0))
            inizializza({Servizi::Risposta::Si, Servizi::Risposta::Si});
        else
            inizializza();
        EXPECT_EQ(Fake::messaggi().ultimo(),
                  u"Inizializzazione non eseguita correttamente!\nErogante 001: Impossibile trovare il file '%1'."_s.arg(
                      modello(c.modelloMancante)));
        EXPECT_TRUE(cnARC04.aperta());
        ASSERT_TRUE(QFile::rename(modello(c.modelloMancante) + u".via"_s, modello(c.modelloMancante)));
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        principale_->Esci();
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
