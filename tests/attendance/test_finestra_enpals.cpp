// The ENPALS attendance window as the clerk meets it, opened through Init on the generated program folder.

#include "ArchiviDP.h"
#include "attendance/GrigliaENPALS.h"
#include "attendance/KovFrmPresenzeENPALS.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/ImprontaArchivio.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/TabellaGuasta.h"
#include "support/Tastiera.h"

#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

// Fixture for the ENPALS window: the program starts on period 2024/04 with three workers 901 to
// 903 in archive 04. Each test stores month rows in the ContPresenze table of archive 09 and then
// drives the window with clicks, keys and queued message answers.
class FinestraENPALS : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // The period is set before any window opens. The tests then show that the grid follows the
        // stored month instead, such as 03/2024.
        principale_ = AvviaProgrammaProva();
        principale_->SelPeriodo()->setPeriodo(u"2024/04"_s);
        QApplication::processEvents();
        Connessione cn04 = ApriConnessione(archivio(4));
        // i = 1..3 gives the codes 901, 902 and 903 with surnames COGNOME1..COGNOME3. Row 1 of the
        // grid then reads "COGNOME1 NOME".
        for (int i = 1; i <= 3; ++i)
            ArchiviDP::dipendente(cn04, 900 + i, u"COGNOME%1"_s.arg(i), u"NOME"_s);
    }
    void TearDown() override
    {
        // Unsaved edits a test left are dropped.
        if (KovFrmPresenzeENPALS* f = KovFrmPresenzeENPALS::aperta()) {
            // The No is queued before button 1 is clicked, so the unsaved-edit question drops the
            // edits. The queue is cleared afterwards so a leftover answer cannot reach the next
            // test.
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            f->cmdPulsanti_Click(1);
            Fake::messaggi().risposte.clear();
        }
        // The main window is closed through Esci before the pointer is reset. Connections are then
        // reopened for code 0 and the result is discarded.
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(int numero) const
    {
        // The number is padded to two digits: archivio(4) gives "001ARC04.mdb" and archivio(9)
        // gives "001ARC09.mdb", inside dirDati().
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    // Pads the day so that it names its column: 1 gives "01" (g01) and 31 gives "31" (g31).
    static QString giorno(int g) { return u"%1"_s.arg(g, 2, 10, QChar(u'0')); }
    // One stored month row; giorni maps day to its cell.
    void mese(int codice, const QString& codi, const QMap<int, QString>& giorni)
    {
        // Each call opens its own connection to archive 09.
        Connessione cn09 = ApriConnessione(archivio(9));
        // The row starts with both totals at 0. The days are then written with one UPDATE each, so
        // {31, "X"} sets g31 to 'X' and an empty map leaves every day unset.
        ArchiviDP::esegui(cn09, u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, tvmgg) VALUES (?, ?, 0, 0)"_s,
                          {codice, codi});
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it)
            ArchiviDP::esegui(cn09, u"UPDATE ContPresenze SET g%1 = ? WHERE CodDipendente = ?"_s.arg(giorno(it.key())),
                              {it.value(), codice});
    }
    // multiplo 0 shows the worker picker, and the first test checks it is hidden for 1.
    KovFrmPresenzeENPALS* apri(short multiplo = 0)
    {
        KovFrmPresenzeENPALS::finestra()->Init(multiplo);
        QApplication::processEvents();
        KovFrmPresenzeENPALS* f = KovFrmPresenzeENPALS::aperta();
        // griglia_ only changes when a window opened. After a failed open it keeps its previous
        // value.
        if (f)
            griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
        return f;
    }
    // The window on one stored worker, with a day typed in and not saved yet; null when it did not open.
    KovFrmPresenzeENPALS* apriConUnGiornoScritto()
    {
        // Worker 901 gets an empty March 2024. The box over row 1, column 5 then takes "x", which
        // a later assertion reads back as "X" with the 0xC0FFC0 mark.
        mese(901, u"03/2024"_s, {});
        KovFrmPresenzeENPALS* f = apri();
        if (!f)
            return nullptr;
        QLineEdit* box = clicca(1, 5);
        if (!box)
            return nullptr;
        Digita(box, u"x"_s);
        Premi(box, Qt::Key_Return);
        return f;
    }
    QLineEdit* casella() const
    {
        // TM(0) is checked first and is the box over the day columns; ND(0) lies over the totals
        // column 2. When neither is visible, for example on a hidden day column, the result is
        // null.
        for (const QString& nome : {u"TM(0)"_s, u"ND(0)"_s})
            if (auto* box = griglia_->findChild<QLineEdit*>(nome); box && box->isVisible())
                return box;
        return nullptr;
    }
    QLineEdit* clicca(int riga, int colonna)
    {
        // The scroll comes first so that visualItemRect yields a rectangle inside the viewport for
        // days off screen, such as column 34.
        griglia_->scrollTo(griglia_->model()->index(riga, colonna));
        QTest::mouseClick(griglia_->viewport(), Qt::LeftButton, {},
                          griglia_->visualItemRect(griglia_->item(riga, colonna)).center());
        return casella();
    }
    QString cella(int r, int c) const { return LeggiCella(griglia_, r, c); }
    QStringList tabella() const
    {
        // Only g01, g02 and g31 are read, and rows come out ordered by worker. Each row is joined
        // with '|', as in "901|03/2024|8,5|8,5| | ".
        return RigheQuery(archivio(9), u"SELECT CodDipendente, Codi, tvmgg, g01, g02, g31 FROM ContPresenze "
                                       "ORDER BY CodDipendente"_s);
    }

    // Owns the main window; TearDown closes it and resets the pointer.
    std::unique_ptr<frmMain> principale_;
    // Not owned: it points into the open window and is refreshed by apri.
    QTableWidget* griglia_ = nullptr;
};

TEST_F(FinestraENPALS, OpensThroughInitAndLocksTheEmployer)
{
    mese(901, u"03/2024"_s, {{1, u"8"_s}});
    mese(902, u"03/2024"_s, {});
    // Both modes run in one test. Each pass closes the window with button 1, so the next Init
    // starts unlocked.
    for (const short multiplo : {short(1), short(0)}) {
        SCOPED_TRACE(multiplo);
        KovFrmPresenzeENPALS* f = apri(multiplo);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), u"Rilevamento presenze"_s);
        EXPECT_EQ(trova<IOSelDip>(f, u"SelDip"_s)->isVisible(), multiplo == 0);
        EXPECT_FALSE(principale_->SelErog()->Enabled());
        // The stored month, not the main window's, lays the grid out.
        EXPECT_EQ(cella(0, 1), u"Percip. -> Mensilità: 03/2024"_s);
        // Three rows are the header row and one row for each stored month (901 and 902); worker
        // 903 has none.
        EXPECT_EQ(griglia_->rowCount(), 3);
        EXPECT_EQ(cella(1, 1), u"COGNOME1 NOME"_s);
        QStringList ordine;
        for (const QPushButton* b : f->findChild<QWidget*>(u"Toolbar1"_s)->findChildren<QPushButton*>())
            ordine << b->text();
        EXPECT_EQ(ordine.join(u'|'), u"&Conferma|C&hiudi|&Azzera|&Elimina vuoti|Elimina Festivi|&Legenda|"
                                     "E&sporta EMENS|E&sporta Date"_s);
        // Closing must give the employer selector back.
        CliccaPulsante(f, 1);
        EXPECT_EQ(KovFrmPresenzeENPALS::aperta(), nullptr);
        EXPECT_TRUE(principale_->SelErog()->Enabled());
    }
}

TEST_F(FinestraENPALS, TypedDaysAndEnterMoves)
{
    mese(901, u"03/2024"_s, {});
    mese(902, u"03/2024"_s, {});
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"TM(0)"_s);
    EXPECT_EQ(box->maxLength(), 5);
    Digita(box, u"8.5"_s);
    Premi(box, Qt::Key_Return);
    // Day columns start at 4, so day d is column 3 + d. "8.5" is shown with a comma, and the row
    // total in column 3 becomes 8,50.
    EXPECT_EQ(cella(1, 4), u"8,5"_s);
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), 0xC0FFC0u);
    EXPECT_EQ(cella(1, 3), u"8,50"_s);
    EXPECT_EQ(griglia_->currentColumn(), 5);

    // From day 31 to column 2 of the next row, then 3, then day 1; the last row wraps to row 1.
    for (int riga : {1, 2}) {
        // Column 34 is day 31. From row 1, Enter goes to row 2; from row 2, the last row, it wraps
        // back to row 1.
        box = clicca(riga, 34);
        ASSERT_NE(box, nullptr);
        Premi(box, Qt::Key_Return);
        const int dopo = riga == 1 ? 2 : 1;
        EXPECT_EQ(griglia_->currentRow(), dopo);
        EXPECT_EQ(griglia_->currentColumn(), 2);
        box = casella();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), u"ND(0)"_s);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(griglia_->currentColumn(), 3);
        box = casella();
        ASSERT_NE(box, nullptr);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(griglia_->currentColumn(), 4);
        ASSERT_NE(casella(), nullptr);
        Premi(casella(), Qt::Key_Return);
    }

    // Saved: the marks go, the table holds the typed day.
    CliccaPulsante(f, 0);
    EXPECT_EQ(trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(), u"Registrazione eseguita."_s);
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), Vb::ColoreSistemaSfondoFinestra);
    // tvmgg holds the saved total 8,5. Worker 902's row is saved with total 0 even though nothing
    // was typed for it.
    EXPECT_EQ(tabella(), (QStringList{u"901|03/2024|8,5|8,5| | "_s, u"902|03/2024|0| | | "_s}));
}

TEST_F(FinestraENPALS, AShortMonthStopsOnItsFirstHiddenDay)
{
    mese(901, u"02/2023"_s, {});
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    // February 2023 has 28 days, so column 31 is the last visible day and column 32 (day 29) is
    // hidden.
    QLineEdit* box = clicca(1, 31);   // 28 February
    ASSERT_NE(box, nullptr);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(griglia_->currentColumn(), 32);
    EXPECT_EQ(casella(), nullptr);
}

TEST_F(FinestraENPALS, HolidaysBlankedOnAnswers)
{
    QMap<int, QString> pieno;
    for (int g = 1; g <= 30; ++g)
        pieno.insert(g, u"8"_s);
    mese(901, u"04/2024"_s, pieno);
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // Index 7 is the button that asks about Sundays and holidays. After No, day 7 (a Sunday in
    // April 2024) keeps its 8.
    CliccaPulsante(f, 7);
    EXPECT_EQ(cella(1, 3 + 7), u"8"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Two answers are queued: Yes to the holiday question and No to the following Saturday
    // question.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f, 7);
    EXPECT_EQ(Fake::messaggi().mostrati.at(Fake::messaggi().mostrati.size() - 2).testo,
              u"Si desidera veramente cancellare domeniche e festivi?"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera cancellare anche i sabati?"_s);
    EXPECT_EQ(cella(1, 3 + 7), u" "_s);
    EXPECT_EQ(cella(1, 3 + 6), u"8"_s);
    // Thirty days at 8 make 240. The result 192 means six 8-hour days were blanked: the four
    // Sundays of April 2024 plus two holidays. Saturday 6 is kept.
    EXPECT_EQ(cella(1, 3), u"192,00"_s);
}

TEST_F(FinestraENPALS, ClearedThenClosedLeavesTheTable)
{
    mese(901, u"03/2024"_s, {{1, u"8"_s}, {31, u"X"_s}});
    const QStringList prima = tabella();
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    CliccaPulsante(f, 2);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Si desidera veramente eseguire la cancellazione?\n"
              "La cancellazione sarà definitiva solo dopo la conferma."_s);
    EXPECT_EQ(cella(1, 4), QString());
    // Clearing empties the days but keeps the worker code, shown with five digits.
    EXPECT_EQ(cella(1, 0), u"00901"_s);
    // The cleared grid is unsaved work: closing asks, No drops it.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f, 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_EQ(KovFrmPresenzeENPALS::aperta(), nullptr);
    // The table is compared with its snapshot from before the window opened, so the clear reached
    // neither the table nor a save.
    EXPECT_EQ(tabella(), prima);
}

TEST_F(FinestraENPALS, ExportsFollowEachRowsOwnMonth)
{
    // Worker 1 in March 2024 (the 31st is week 6), worker 2 in September 2024 (the 1st a Sunday, week 1).
    mese(901, u"03/2024"_s, {{31, u"8"_s}});
    mese(902, u"09/2024"_s, {{1, u"X"_s}, {30, u"8"_s}});
    {
        Connessione cn05 = ApriConnessione(archivio(5));
        for (int c : {901, 902}) {
            // Fields 133, 134 and 267 of archive 05 are set the same way for both workers, so only
            // their months differ.
            ArchiviDP::campo(cn05, c, 133, u"6"_s);
            ArchiviDP::campo(cn05, c, 134, u"0"_s);
            ArchiviDP::campo(cn05, c, 267, QVariant());
        }
    }
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    CliccaPulsante(f, 5);
    // Both exports run; only the second one's closing message is checked.
    CliccaPulsante(f, 6);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Esportazione date eseguita!"_s);
    const QStringList campi = RigheQuery(archivio(5),
                                         u"SELECT c.CodDipendente, DP211, DP212, DP215, DP216, DP128, DP267, DP268 "
                                      "FROM CodiciDP AS c INNER JOIN DateDP AS d ON c.CodDipendente = d.CodDipendente "
                                      "WHERE c.CodDipendente > 900 ORDER BY c.CodDipendente"_s);
    // DP267 and DP268 are each row's first and last marked day in its own month. For 902 they are
    // 01/09/2024 and 30/09/2024, not dates in the main window's April.
    EXPECT_EQ(campi, (QStringList{u"901| | | |X|C|31/03/2024|31/03/2024"_s, u"902|X| |X| |C|01/09/2024|30/09/2024"_s}))
        << campi.join(u'/').toStdString();
}

TEST_F(FinestraENPALS, APickAsksThenReloadsEveryWorker)
{
    mese(901, u"03/2024"_s, {{1, u"8"_s}});
    mese(902, u"03/2024"_s, {});
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, u"x"_s);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_EQ(cella(1, 4), u"8"_s);   // Esc gave the cell its value back
    box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, u"x"_s);
    // Return stores the typed "x" upper-cased.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(cella(1, 4), u"X"_s);
    // Cancel keeps the edit; No reloads without it.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    // Cancelling the question on this pick keeps the edited cell.
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(902);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_EQ(cella(1, 4), u"X"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(901);
    QApplication::processEvents();
    EXPECT_EQ(griglia_->rowCount(), 3);
    EXPECT_EQ(cella(1, 4), u"8"_s);
    // Picking 901 after No reloads every worker, so 902's row is still there.
    EXPECT_EQ(cella(2, 0), u"00902"_s);
}

// The page of the month's table spoilt in a sound attendance archive (header and schema): after the window read the
// month, met at a later pick once the question on the edit is answered, and before, met at the opening. One box each
// time, no window left on a month it could not read, the employer unlocked, the file as it was.
TEST_F(FinestraENPALS, AMonthThatCannotBeReadIsNotShown)
{
    mese(901, u"03/2024"_s, {{1, u"8"_s}});
    mese(902, u"03/2024"_s, {});
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    // Writing the cell straight into the grid is enough to make the later pick ask the
    // unsaved-edit question.
    ScriviCella(griglia_, 1, 4, u"X"_s);
    ArchivioDanneggiato::GuastaTabella(archivio(9), u"ContPresenze"_s);
    const QByteArray danneggiato = contenuto(archivio(9));
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;

    Fake::messaggi().rispondi(Servizi::Risposta::No);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(902);
    QApplication::processEvents();
    // Posted deletions are flushed before aperta() is checked, so a window that was scheduled for
    // deletion counts as gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two boxes are expected: the question and one box about the damage.
    ASSERT_EQ(Fake::messaggi().testi().size(), 2) << Fake::messaggi().testi().join(u"\n--\n").toStdString();
    EXPECT_EQ(Fake::messaggi().testi()[0], domanda);
    EXPECT_EQ(KovFrmPresenzeENPALS::aperta(), nullptr);
    EXPECT_TRUE(principale_->SelErog()->Enabled());

    Fake::messaggi().mostrati.clear();
    // A second open on the damaged month must return no window and show one box.
    EXPECT_EQ(apri(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Fake::messaggi().testi().size(), 1) << Fake::messaggi().testi().join(u"\n--\n").toStdString();
    EXPECT_EQ(KovFrmPresenzeENPALS::aperta(), nullptr);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_EQ(contenuto(archivio(9)), danneggiato);
}

TEST_F(FinestraENPALS, AFailedSaveKeepsTheMarks)
{
    KovFrmPresenzeENPALS* f = apriConUnGiornoScritto();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ColoreCella(griglia_, 1, 5), 0xC0FFC0u);
    {
        Connessione cn09 = ApriConnessione(archivio(9));
        // The trigger aborts every insert into ContPresenze, so the save fails after the day was
        // typed.
        ArchiviDP::esegui(cn09, u"CREATE TRIGGER rifiuta BEFORE INSERT ON ContPresenze BEGIN "
                                "SELECT RAISE(ABORT, 'rifiutata'); END"_s);
    }
    const QStringList prima = tabella();
    CliccaPulsante(f, 0);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_EQ(ColoreCella(griglia_, 1, 5), 0xC0FFC0u);
    EXPECT_EQ(cella(1, 5), u"X"_s);
    EXPECT_EQ(tabella(), prima);
}

// The save reads archive 04 attached to the 09's connection: a damaged page of either is said as its own file's.
class SalvataggioENPALSGuasto : public FinestraENPALS, public ::testing::WithParamInterface<CasoTabellaGuasta> {};

// One case damages AnaDP in archive 04 and the other ContPresenze in archive 09.
// NomeCasoTabellaGuasta names each case.
INSTANTIATE_TEST_SUITE_P(Casi, SalvataggioENPALSGuasto,
                         ::testing::Values(CasoTabellaGuasta{"aSpoiltPageOfArchive04", 4, "AnaDP"},
                                           CasoTabellaGuasta{"aSpoiltPageOfTheAttendanceArchive", 9, "ContPresenze"}),
                         NomeCasoTabellaGuasta);

TEST_P(SalvataggioENPALSGuasto, NamesTheDamagedFileOnceAndWritesNothing)
{
    const CasoTabellaGuasta& c = GetParam();
    KovFrmPresenzeENPALS* f = apriConUnGiornoScritto();
    ASSERT_NE(f, nullptr);
    GuastaTabella(archivio(c.archivio), QString::fromLatin1(c.tabella));
    // This local lambda hides the fixture's contenuto helper. It returns an empty array when the
    // file cannot be opened.
    const auto contenuto = [this](int numero) {
        QFile file(archivio(numero));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray prima04 = contenuto(4), prima09 = contenuto(9);

    Fake::messaggi().mostrati.clear();
    CliccaPulsante(f, 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    const QString detto = Fake::messaggi().ultimo();
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    // The healthy file is the other archive: 9 when archive 04 is damaged, and 4 otherwise.
    const QString sano = QDir::toNativeSeparators(archivio(c.archivio == 9 ? 4 : 9));
    EXPECT_TRUE(detto.contains(QDir::toNativeSeparators(archivio(c.archivio)) + u" è danneggiato"_s))
        << detto.toStdString();
    EXPECT_FALSE(detto.contains(sano)) << detto.toStdString();
    // The attendance wording appears only when the 09 is the damaged one. The raw "malformed" text
    // must never appear.
    EXPECT_EQ(detto.contains(u"L'archivio delle presenze"_s), c.archivio == 9) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"malformed"_s)) << detto.toStdString();
    EXPECT_EQ(contenuto(4), prima04);
    EXPECT_EQ(contenuto(9), prima09);
}

TEST_F(FinestraENPALS, ALoadMeetingADamagedAttendanceArchiveNamesItOnceAndShowsNoRow)
{
    mese(901, u"03/2024"_s, {{1, u"8"_s}});
    // The load reads the 09 attached to archive 04's connection.
    GuastaTabella(archivio(9), u"ContPresenze"_s);
    Fake::messaggi().mostrati.clear();
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    const QString detto = Fake::messaggi().ultimo();
    EXPECT_TRUE(detto.startsWith(u"L'archivio delle presenze %1 è danneggiato"_s.arg(
        QDir::toNativeSeparators(archivio(9)))))
        << detto.toStdString();
    EXPECT_FALSE(detto.contains(QDir::toNativeSeparators(archivio(4)))) << detto.toStdString();
    // The window may or may not open here, but if it does it shows at most the header row.
    if (f) {
        EXPECT_LE(griglia_->rowCount(), 1);
    }
}

TEST_F(FinestraENPALS, TheLegendShowsTheEditableSample)
{
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    bool visto = false;
    // The single shot runs inside the event loop of the modal legend, which CliccaPulsante waits
    // on. A failed ASSERT inside the lambda only leaves the lambda, so visto stays false.
    QTimer::singleShot(0, [&visto] {
        auto* legenda = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(legenda, nullptr);
        visto = !legenda->findChild<QFrame*>(u"Campione(4)"_s)->isHidden();
        QTest::mouseClick(legenda->findChild<QPushButton*>(u"cmdChiudi"_s), Qt::LeftButton);
    });
    CliccaPulsante(f, 4);
    EXPECT_TRUE(visto);
}

TEST_F(FinestraENPALS, EmptyRowsGoOnlyAfterYes)
{
    mese(901, u"03/2024"_s, {});
    mese(902, u"03/2024"_s, {{2, u"8"_s}});
    {
        Connessione cn09 = ApriConnessione(archivio(9));
        // 902 has day 2 set to 8 and a total of 1; 901 stays empty.
        ArchiviDP::esegui(cn09, u"UPDATE ContPresenze SET tvmgg = 1 WHERE CodDipendente = 902"_s);
    }
    KovFrmPresenzeENPALS* f = apri();
    ASSERT_NE(f, nullptr);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // After No, all three rows remain.
    CliccaPulsante(f, 3);
    EXPECT_EQ(griglia_->rowCount(), 3);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    CliccaPulsante(f, 3);
    // After Yes, only 901's empty row goes, leaving the header and 902.
    ASSERT_EQ(griglia_->rowCount(), 2);
    EXPECT_EQ(cella(1, 0), u"00902"_s);
    // Confirmed, the dropped worker leaves the table.
    CliccaPulsante(f, 0);
    // Confirming writes the table without 901: g01 comes back as " " and g02 as 8.
    EXPECT_EQ(tabella(), QStringList{u"902|03/2024|1| |8| "_s});
}
