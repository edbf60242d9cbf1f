/*
 * Tests the frmCerca code picker by driving frmCerca::Init through the fixture's cerca helper.
 * Before Init runs, cerca arms a zero-delay timer that finds the modal dialog, runs the test's
 * actions on it, and cancels it with a failure if they left it open. The chosen code comes back
 * through NuovoCodice. Each test seeds the archives with esegui, then checks which free codes are
 * listed, "Serie succ." paging, each way out, error boxes recorded by Fake::messaggi, and
 * CreazioneDipendente using the picker.
 */
#include "FixtureAnagrafica.h"

#include "masterdata/SchedaPercipiente.h"
#include "masterdata/frmCerca.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Collects the item texts in list order, so whole lists can be compared; an empty combo gives an
// empty list.
QStringList voci(const QComboBox* lista)
{
    QStringList testi;
    for (int i = 0; i < lista->count(); ++i)
        testi << lista->itemText(i);
    return testi;
}

// What a test sees of the open dialog.
struct Vista {
    QString titolo, etichetta;
    QStringList codici;
    bool serieVisibile = false;
};

class Cerca : public FixtureAnagrafica {
protected:
    // Runs frmCerca::Init while `utente` acts on the open dialog (which it must close); gives NuovoCodice.
    qint32 cerca(qint32 modo, const std::function<void(frmCerca*)>& utente, qint64 dip = 0,
                 const QString& anno = u"0000"_s)
    {
        // Resetting both keeps a previous run from leaking: a dialog that never assigns
        // NuovoCodice leaves -1, which no test expects.
        aperto_ = false;
        NuovoCodice = -1;
        // The callback fires from the event loop that runs while Init shows its modal dialog, so
        // it acts on the open dialog.
        QTimer::singleShot(0, [this, utente] {
            // QPointer because utente may close and delete the dialog. With no modal frmCerca
            // (Init failed before showing one), aperto_ stays false.
            QPointer<frmCerca> d = qobject_cast<frmCerca*>(QApplication::activeModalWidget());
            if (!d)
                return;
            aperto_ = true;
            utente(d);
            // Without this cancel, a dialog left open would keep Init from returning and the test
            // would hang.
            if (d && d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->cmdCancel_Click();
            }
        });
        frmCerca::Init(modo, dip, anno);
        // Flushes pending events, among them the timer when Init returned without opening
        // anything, so it cannot fire during a later call.
        QApplication::processEvents();
        return NuovoCodice;
    }

    static QComboBox* lista(frmCerca* d) { return trova<QComboBox>(d, u"Cerca(0)"_s); }
    static void clic(frmCerca* d, const QString& pulsante)
    {
        QTest::mouseClick(trova<QPushButton>(d, pulsante), Qt::LeftButton);
    }
    static Vista guarda(frmCerca* d)
    {
        // The series button counts as shown when it is not hidden itself, whatever its parent's
        // state.
        return {d->windowTitle(), trova<QLabel>(d, u"E1(0)"_s)->text(), voci(lista(d)),
                !trova<QPushButton>(d, u"cmdGenera"_s)->isHidden()};
    }
    // Picks the entry with that text as the user does and presses "OK".
    static void scegli(frmCerca* d, const QString& codice)
    {
        QComboBox* l = lista(d);
        const int i = l->findText(codice);
        // On a missing entry the assertion leaves the dialog open, and cerca then cancels it and
        // reports that too.
        ASSERT_GE(i, 0) << codice.toStdString();
        l->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, so it is emitted by hand as a real pick
        // would be.
        emit l->activated(i);
        clic(d, u"cmdOK"_s);
    }

    void lavoratori(const QList<int>& codici)
    {
        // Rows carry only the code; their presence alone makes that code taken for mode 2.
        for (int c : codici)
            esegui(PathARC04, u"INSERT INTO AnaDP (CodDipendente) VALUES (?)"_s, {c});
    }

    // Set by the timer callback once a frmCerca was found open; read by tests after cerca returns.
    bool aperto_ = false;
};

} // namespace

TEST_F(Cerca, EachModeListsTheFreeCodesOfItsRange)
{
    const QString erog = QDir(DirDati).filePath(u"ArchErog.mdb"_s);
    for (int c : {2, 5})
        esegui(erog, u"INSERT INTO AnaErog (Codice) VALUES (?)"_s, {c});
    lavoratori({2, 3});
    // Worker 5's January and March 2005 count; another year and another worker do not.
    for (const auto& [dip, codi] : QList<std::pair<int, QString>>{
             {5, u"01/2005"_s}, {5, u"03/2005"_s}, {5, u"02/2004"_s}, {6, u"04/2005"_s}})
        esegui(PathARC10, u"INSERT INTO ContPresenze (CodDipendente, Codi) VALUES (?, ?)"_s, {dip, codi});
    // Report 999 only among the lines does not count; 5 and 7 do.
    esegui(PathARC04, u"INSERT INTO TabPersonali (IDTab) VALUES (5)"_s);
    // Riga takes the row count, giving the three rows 0, 1 and 2; code 7 appears twice and must
    // still be excluded once.
    for (int t : {7, 7, 999})
        esegui(PathARC04, u"INSERT INTO TabPersonaliEx (IDTab, Riga) VALUES (?, (SELECT COUNT(*) FROM TabPersonaliEx))"_s,
               {t});
    esegui(PathARC04, u"INSERT INTO TabFiliali (Codice) VALUES (1)"_s);

    struct Caso {
        qint32 modo;
        const char16_t* titolo;
        QStringList inizio;
        QString fine;
        int quanti;
        bool serie;
    };
    // Worked counts: mode 1 spans 1..999 with 1, 2 and 5 taken, giving 996 entries from 003. Mode
    // 2 shows one series of 10000 codes from 00004 to 10003. Mode 4 drops 5 and 7 from 1..999,
    // giving 997. Mode 7 drops 01 and 03 from twelve months, giving 10. Mode 5 lists nothing.
    const Caso casi[] = {
        {1, u"Nuovo Erogante", {u"003"_s, u"004"_s, u"006"_s}, u"999"_s, 996, false},
        {2, u"Nuovo Percipiente", {u"00004"_s, u"00005"_s}, u"10003"_s, 10000, true},
        {3, u"Nuova Voce", {u"002"_s}, u"999"_s, 998, false},
        {4, u"Nuovo Tabulato Personalizzato", {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0006"_s, u"0008"_s},
         u"0999"_s, 997, false},
        {5, u"Duplica Erogante su", {}, {}, 0, false},
        {6, u"Nuova Filiale", {u"02"_s, u"03"_s}, u"99"_s, 98, false},
        {7, u"Nuovo Periodo", {u"02"_s, u"04"_s, u"05"_s}, u"12"_s, 10, false},
    };
    for (const Caso& c : casi) {
        Vista vista;
        EXPECT_EQ(cerca(c.modo, [&vista](frmCerca* d) {
                      vista = guarda(d);
                      // Pressing OK with no entry selected must still close the dialog and return
                      // 0.
                      clic(d, u"cmdOK"_s);   // nothing picked
                  }, 5, u"2005"_s),
                  0);
        EXPECT_TRUE(aperto_) << c.modo;
        EXPECT_EQ(vista.titolo, QString::fromUtf16(c.titolo));
        EXPECT_EQ(vista.etichetta, c.modo == 7 ? u"Periodo"_s : u"&Codice"_s);
        EXPECT_EQ(vista.codici.size(), c.quanti) << c.modo;
        EXPECT_EQ(vista.codici.mid(0, c.inizio.size()), c.inizio) << c.modo;
        // Guarded because mode 5's list is empty and last() would fail on it.
        EXPECT_EQ(vista.codici.isEmpty() ? QString() : vista.codici.last(), c.fine) << c.modo;
        EXPECT_EQ(vista.serieVisibile, c.serie) << c.modo;
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Cerca, TheDesignedDialog)
{
    cerca(2, [](frmCerca* d) {
        EXPECT_TRUE(trova<QLabel>(d, u"E1(1)"_s)->isHidden());
        EXPECT_TRUE(trova<QComboBox>(d, u"Cerca(1)"_s)->isHidden());
        EXPECT_EQ(trova<QLabel>(d, u"E1(1)"_s)->text(), u"&Descrizione"_s);
        EXPECT_FALSE(lista(d)->isEditable());
        EXPECT_EQ(lista(d)->currentIndex(), -1);
        EXPECT_EQ(trova<QPushButton>(d, u"cmdGenera"_s)->text(), u"Serie succ."_s);
        EXPECT_TRUE(trova<QPushButton>(d, u"cmdGenera"_s)->isDefault());
        EXPECT_EQ(trova<QPushButton>(d, u"cmdOK"_s)->text(), u"OK"_s);
        EXPECT_EQ(trova<QPushButton>(d, u"cmdCancel"_s)->text(), u"Annulla"_s);
        EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        clic(d, u"cmdCancel"_s);
    });
}

TEST_F(Cerca, NextSeriesStartsAtTheLastCodeShown)
{
    struct Caso {
        QList<int> inUso;
        QStringList primaSerie, secondaSerie;   // first and last entry
    };
    // A taken code inside the series stretches it by one: with 10003 in use the first series ends
    // at 10004. The next series starts again at the last code shown.
    const Caso casi[] = {
        {{2, 3}, {u"00004"_s, u"10003"_s}, {u"10003"_s, u"20002"_s}},
        {{2, 3, 10003}, {u"00004"_s, u"10004"_s}, {u"10004"_s, u"20003"_s}},
    };
    for (const Caso& c : casi) {
        esegui(PathARC04, u"DELETE FROM AnaDP WHERE CodDipendente > 1"_s);
        lavoratori(c.inUso);
        QList<QStringList> serie;
        cerca(2, [&serie](frmCerca* d) {
            for (int i = 0; i < 2; ++i) {
                const QStringList v = voci(lista(d));
                serie << QStringList{v.first(), v.last()};
                clic(d, u"cmdGenera"_s);
            }
            EXPECT_TRUE(d->isVisible());
            clic(d, u"cmdCancel"_s);
        });
        EXPECT_EQ(serie, (QList<QStringList>{c.primaSerie, c.secondaSerie}));
    }
}

TEST_F(Cerca, TheEndOfTheRangeAndCodesAbove32767)
{
    // Codes outside the range (one above, two below) are simply not listed.
    lavoratori({2, 3, 45000, -3, 0});
    QList<QStringList> serie;
    EXPECT_EQ(cerca(2, [&serie](frmCerca* d) {
                  for (int i = 0; i < 5; ++i) {
                      clic(d, u"cmdGenera"_s);
                      const QStringList v = voci(lista(d));
                      serie << QStringList{v.first(), v.last()};
                  }
                  scegli(d, u"40000"_s);
              }),
              40000);
    // The fourth series holds only 40000, and a further click leaves that single entry unchanged.
    EXPECT_EQ(serie, (QList<QStringList>{{u"10003"_s, u"20002"_s}, {u"20002"_s, u"30001"_s},
                                         {u"30001"_s, u"40000"_s}, {u"40000"_s, u"40000"_s},
                                         {u"40000"_s, u"40000"_s}}));
    // A pick above 32767 reaches the caller unchanged.
    EXPECT_EQ(cerca(2, [](frmCerca* d) {
                  // Three clicks reach the series 30001..40000, the one that holds 32768.
                  for (int i = 0; i < 3; ++i)
                      clic(d, u"cmdGenera"_s);
                  scegli(d, u"32768"_s);
              }),
              32768);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Cerca, WaysOutAndTheirResult)
{
    struct Caso {
        const char* come;
        std::function<void(frmCerca*)> utente;
        qint32 atteso;
    };
    const Caso casi[] = {
        {"Annulla", [](frmCerca* d) { clic(d, u"cmdCancel"_s); }, 0},
        {"Esc", [](frmCerca* d) { Premi(lista(d), Qt::Key_Escape); }, 0},
        {"OK without a pick", [](frmCerca* d) { clic(d, u"cmdOK"_s); }, 0},
        {"Annulla after a pick",
         [](frmCerca* d) {
             // A selection made before Annulla is dropped: the result stays 0.
             lista(d)->setCurrentIndex(3);
             clic(d, u"cmdCancel"_s);
         },
         0},
        {"00012", [](frmCerca* d) { scegli(d, u"00012"_s); }, 12},
        {"keyboard", [](frmCerca* d) {
             lista(d)->setFocus();
             // From no selection, the first Down selects 00004 and the second 00005, so OK returns
             // 5.
             Premi(lista(d), Qt::Key_Down);
             Premi(lista(d), Qt::Key_Down);
             clic(d, u"cmdOK"_s);
         }, 5},
    };
    lavoratori({2, 3});
    for (const Caso& c : casi)
        EXPECT_EQ(cerca(2, c.utente), c.atteso) << c.come;
}

TEST_F(Cerca, EnterPressesNextSeriesInMode2)
{
    lavoratori({2, 3});
    cerca(2, [](frmCerca* d) {
        lista(d)->setFocus();
        // Return presses cmdGenera, the default button, so the dialog stays open on the next
        // series, which starts at 10003.
        Premi(lista(d), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(voci(lista(d)).first(), u"10003"_s);
        clic(d, u"cmdCancel"_s);
    });
}

TEST_F(Cerca, AFailingQueryShowsTheErrorAndOpensNothing)
{
    // Without TeSCa the mode 3 query fails, and the error box appears before any dialog opens.
    esegui(PathARC04, u"DROP TABLE TeSCa"_s);
    EXPECT_EQ(cerca(3, [](frmCerca* d) { clic(d, u"cmdOK"_s); }), 0);
    EXPECT_FALSE(aperto_);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Critico);
    // Mode 7 without an archive 10: GetADOcn's box, then the error box.
    ASSERT_TRUE(QFile::remove(PathARC10));
    EXPECT_EQ(cerca(7, [](frmCerca* d) { clic(d, u"cmdOK"_s); }, 1, u"2005"_s), 0);
    EXPECT_FALSE(aperto_);
    // Three boxes in all: the earlier error, GetADOcn's box and the new error box.
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 3);
}

TEST_F(Cerca, NextSeriesThatCannotReadKeepsItsList)
{
    lavoratori({2, 3});
    cerca(2, [this](frmCerca* d) {
        // Renaming the table while the dialog is open makes only the next series' read fail.
        esegui(PathARC04, u"ALTER TABLE AnaDP RENAME TO AnaDPx"_s);
        clic(d, u"cmdGenera"_s);
        EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
        const QStringList v = voci(lista(d));
        EXPECT_EQ(v.first(), u"00004"_s);
        // The failed read keeps the whole first series, so a pick from it still returns 4.
        EXPECT_EQ(v.size(), 10000);
        scegli(d, u"00004"_s);
    });
    EXPECT_EQ(NuovoCodice, 4);
}

TEST_F(Cerca, WorkerCreationThroughThePicker)
{
    const auto scelta = [] {
        // Passed to CreazioneDipendente as the chooser; it returns whatever the picker leaves in
        // NuovoCodice.
        frmCerca::Init(CercaPercipiente, 0, u"0000"_s);
        return static_cast<qint64>(NuovoCodice);
    };
    // Cancelled: nothing changes.
    QTimer::singleShot(0, [] { clic(qobject_cast<frmCerca*>(QApplication::activeModalWidget()), u"cmdCancel"_s); });
    EXPECT_EQ(CreazioneDipendente(scelta), 0);
    // A cancelled pick adds no rows: each table keeps its one row.
    EXPECT_EQ(conta(PathARC04, u"SELECT COUNT(*) FROM AnaDP"_s), 1);
    EXPECT_EQ(conta(PathARC05, u"SELECT COUNT(*) FROM CodiciDP"_s), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
    // The first free code, picked.
    QTimer::singleShot(0, [] { scegli(qobject_cast<frmCerca*>(QApplication::activeModalWidget()), u"00002"_s); });
    // The picked code 2 becomes the new worker, and one status message reports the creation.
    EXPECT_EQ(CreazioneDipendente(scelta), 2);
    EXPECT_EQ(righeScheda(2), ovunque(1));
    EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{u"Creazione dipendente 2 eseguita."_s});
}
