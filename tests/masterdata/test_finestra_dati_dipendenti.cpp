// The worker general-data window as the user meets it: opened from the Percipienti menu of the started program
// on employer 1 of a fresh program folder, driven by the names of its controls.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/QuoridMod.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/frmCerca.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

namespace {

// Fixture for the worker window tests. The main window is started lazily by apri(), or directly by
// tests that need Init. Archives of employer 1 are read and written through their own connections,
// both to set up rows before the window loads them and to check what a save wrote.
class FinestraDatiDipendenti : public AmbienteProgramma {
protected:
    void TearDown() override
    {
        // The main window exists only once a test has started it. Tests that stop before apri()
        // skip the exit path.
        if (principale_) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);   // the exit question when a window is open
            // Esci runs with the queued Yes already in place, so the question raised by an open
            // window is answered and teardown never blocks on it.
            principale_->Esci();
        }
        // The main window is destroyed before the base TearDown, so it is gone before the
        // environment's own teardown runs.
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    // Builds the archive path from the employer prefix and a zero-padded two-digit number. For
    // example, 4 gives "001ARC04.mdb" and 5 gives "001ARC05.mdb" inside the data folder.
    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    // Opens a new connection for every statement, so nothing is shared with the window's own
    // connections. ASSERT_TRUE inside a void helper only leaves the helper, so the test goes on
    // after a failed statement.
    void esegui(int numero, const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = ApriConnessione(archivio(numero)).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // One row as "a|b|c" (Null for a Null), "" when missing.
    QString riga(int numero, const QString& sql, int codice) const
    {
        // The worker code is the only bound parameter, so each query passed here must hold exactly
        // one "?". EXPECT rather than ASSERT lets a failed query show up as an empty result.
        const auto rs = GetADOrs(sql, ApriConnessione(archivio(numero)), nullptr, {codice});
        EXPECT_TRUE(rs) << rs.descrizione().toStdString();
        QStringList campi;
        // Only row 0 is read. A missing row or a failed query leaves the list empty, so the result
        // is "". A Null column becomes "Null", which keeps it apart from an empty string.
        for (int c = 0; rs && !rs->vuoto() && c < rs->campi(); ++c)
            campi << (rs->valore(0, c).isNull() ? u"Null"_s : rs->valore(0, c).toString());
        return campi.join(u'|');
    }
    QString ana(int codice, const QString& colonne) const
    {
        // All AnaDP columns live in archive 04. Several columns may be asked for at once, for
        // example "Nomd, s08" giving "LUIGI|collaudo".
        return riga(4, u"SELECT %1 FROM AnaDP WHERE CodDipendente = ?"_s.arg(colonne), codice);
    }
    void lavoratore(int codice, const QString& cognome, const QString& nome, const QString& cofi = {}) const
    {
        // The AnaDP row carries the names and tax code. The worker also gets empty DateDP and
        // CodiciDP rows in archive 05 under the same code, which the tests later read for DP267
        // and DP133.
        esegui(4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi) VALUES (?, ?, ?, ?)"_s,
               {codice, cognome, nome, cofi});
        esegui(5, u"INSERT INTO DateDP (CodDipendente) VALUES (?)"_s, {codice});
        esegui(5, u"INSERT INTO CodiciDP (CodDipendente) VALUES (?)"_s, {codice});
    }

    // Starts the main window only on the first call, then triggers the Percipienti menu entry on
    // every call. A second call on an open window must bring the same window forward, not create
    // another. Returns nullptr when no window with that object name was created, which callers
    // assert against.
    KovFrmDatiDipendenti* apri()
    {
        if (!principale_) {
            principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
            // The main window is made active so that the focus moves done by scrivi() land on the
            // window's boxes. QWidget::hasFocus is true only inside the active window.
            principale_->activateWindow();
            QApplication::setActiveWindow(principale_.get());
            QApplication::processEvents();
        }
        trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
        QApplication::processEvents();
        // f_ is a raw pointer to a child of the main window. It points at nothing once the window
        // closes, until apri() or aperta() sets it again.
        f_ = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
        return f_;
    }

    // The boxes of the tab area (the picker has a search box of its own).
    QWidget* schede() const { return trova<QWidget>(f_, u"SSTab1"_s); }
    // Searching under SSTab1 keeps the picker's own search box out of name lookups.
    CasellaIO* box(const QString& nome) const { return trova<CasellaIO>(schede(), nome); }
    QString testo(const QString& nome) const { return trova<QLineEdit>(schede(), nome)->text(); }
    IOSelDip* picker() const { return trova<IOSelDip>(f_, u"SelDip"_s); }
    QPushButton* pulsante(const QString& nome) const { return trova<QPushButton>(f_, nome); }
    // A simulated mouse click moves the focus to the button as a user's click would. Any box being
    // left therefore gets its leave handling before the button acts, which
    // ARefusedDateStopsEverySave depends on.
    void premi(const QString& nome) const
    {
        QTest::mouseClick(pulsante(nome), Qt::LeftButton);
        QApplication::processEvents();
    }
    void scegli(int codice) const
    {
        // Sets the worker on the picker directly. The window reacts through the picker as on a
        // user choice, including the save question when texts are unconfirmed.
        picker()->setCodDipendente(codice);
        QApplication::processEvents();
    }
    // Enters the box, replaces its text by typing, and leaves it for `verso`.
    void scrivi(const QString& nome, const QString& nuovo, const QString& verso = u"TM(0)"_s) const
    {
        CasellaIO* b = box(nome);
        b->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        b->selectAll();
        Premi(b, Qt::Key_Backspace);
        Digita(b, nuovo);
        // Moving the focus to verso is what makes the box's leave check run. Without it, a refused
        // value would not keep the focus or show its message.
        box(verso)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Status panel text of the main window, where a successful save reports "Registrazione
    // eseguita.".
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    std::unique_ptr<frmMain> principale_;
    KovFrmDatiDipendenti* f_ = nullptr;
};

} // namespace

TEST_F(FinestraDatiDipendenti, OpensOnceLocksTheEmployerAndShowsThePickedWorker)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    // Opening the window sets its title, maximises its subwindow, counts it in FinestreDatiAperte,
    // disables the employer selector and hides the second toolbar. Closing at the end is checked
    // to undo each of these.
    EXPECT_EQ(f_->windowTitle(), u"Dati generali "_s + TitoloErogante);
    EXPECT_TRUE(f_->parentWidget()->isMaximized());
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_FALSE(principale_->Toolbar2()->isVisible());
    // Worker 1 comes first: he cannot be deleted.
    EXPECT_EQ(testo(u"Codice"_s), u"1"_s);
    // cmdPulsanti(3) is "&Elimina". It is disabled while worker 1 is shown and enabled for worker
    // 12.
    EXPECT_FALSE(pulsante(u"cmdPulsanti(3)"_s)->isEnabled());
    // HR(36) is the weekly total, computed by the window and never typed.
    EXPECT_TRUE(box(u"HR(36)"_s)->isReadOnly());
    EXPECT_EQ(pulsante(u"cmdPulsanti(5)"_s)->toolTip(), u"Copia la tabella oraria su altri percipienti a scelta"_s);

    scegli(12);
    EXPECT_EQ(testo(u"TX(0)"_s), u"ROSSI"_s);
    EXPECT_TRUE(pulsante(u"cmdPulsanti(3)"_s)->isEnabled());
    // Typed but unconfirmed text goes with the next pick when the user says so.
    scrivi(u"TX(1)"_s, u"LUIGI"_s);
    EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
    // No to the save question drops LUIGI, so showing worker 12 again reloads the stored MARIO.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    scegli(1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    scegli(12);
    EXPECT_EQ(testo(u"TX(1)"_s), u"MARIO"_s);

    // The menu again brings the same window forward.
    trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(principale_->findChildren<KovFrmDatiDipendenti*>().size(), 1);
    EXPECT_EQ(FinestreDatiAperte, 1);

    // cmdPulsanti(1) is "C&hiudi". Nothing is pending after the drop, so it closes without a
    // question.
    premi(u"cmdPulsanti(1)"_s);
    QApplication::processEvents();
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_TRUE(principale_->Toolbar2()->isVisible());
    EXPECT_EQ(KovFrmDatiDipendenti::aperta(), nullptr);
    EXPECT_EQ(ana(12, u"Nomd"_s), u"MARIO"_s);
}

// Typed texts are never dropped unasked: picking another worker or closing asks whether to save; Yes saves as
// "&Conferma" does (a refused save keeps the window and the worker), No drops them, Cancel stays. A reason code
// the employer's table does not hold is refused by "&Conferma".
TEST_F(FinestraDatiDipendenti, UnsavedTextsAreNeverDroppedUnasked)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    lavoratore(13, u"BIANCHI"_s, u"LUCA"_s);
    // TabCauPre holds only reason 5. The window checks reason codes against this table, so 9 is
    // refused later and 5 accepted.
    esegui(4, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (5, 'ORE')"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;

    // Cancel keeps the worker and his text.
    scrivi(u"TX(1)"_s, u"LUIGI"_s);
    // Clearing the record first makes the size check count only the question raised by this pick.
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    scegli(13);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    EXPECT_EQ(Fake::messaggi().mostrati.last().pulsanti, Servizi::Pulsanti::SiNoAnnulla);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Domanda);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, f_->windowTitle());
    EXPECT_EQ(picker()->CodDipendente(), 12);
    EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
    EXPECT_EQ(ana(12, u"Nomd"_s), u"MARIO"_s);

    // Yes saves the worker shown (his entry in the picker renamed), then shows the one picked.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    scegli(13);
    // s08 turns from Null to "collaudo" on every save this file checks. That makes it the marker
    // that a row was written, while rows never saved keep Null.
    EXPECT_EQ(ana(12, u"Nomd, s08"_s), u"LUIGI|collaudo"_s);
    EXPECT_EQ(testo(u"TX(0)"_s), u"BIANCHI"_s);
    EXPECT_EQ(picker()->CodDipendente(), 13);
    EXPECT_EQ(picker()->Dipendente(), u"BIANCHI LUCA - 00013"_s);
    // The picker's list must hold the renamed entry. On failure all names are printed.
    EXPECT_TRUE(picker()->scelta().nomi().contains(u"ROSSI LUIGI - 00012"_s))
        << picker()->scelta().nomi().join(u'/').toStdString();

    // A reason the table does not hold: "&Conferma" refuses it, and so does Yes on closing.
    scrivi(u"TN(0)"_s, u"9"_s);
    Fake::messaggi().mostrati.clear();
    // cmdPulsanti(0) is "&Conferma". With reason 9 it only warns, and n37 with a Null s08 shows
    // the row untouched.
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Causale 9 non presente nella tabella causali!"_s});
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_EQ(ana(13, u"n37, s08"_s), u"0|Null"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(1)"_s);
    ASSERT_NE(KovFrmDatiDipendenti::aperta(), nullptr);
    // mid(1) skips the refusal still recorded from "&Conferma". On closing, Yes asks, then hits
    // the same reason check, so the window stays on worker 13.
    EXPECT_EQ(Fake::messaggi().testi().mid(1),
              (QStringList{domanda, u"Causale 9 non presente nella tabella causali!"_s}));
    EXPECT_EQ(picker()->CodDipendente(), 13);
    // A reason of the table is saved.
    scrivi(u"TN(0)"_s, u"5"_s);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(13, u"n37"_s), u"5"_s);

    // "&Nuovo" shows another worker too: Cancel stays, and no code is asked for.
    scrivi(u"TX(1)"_s, u"PAOLO"_s);
    bool nuovoCodice = false;
    // The zero-delay timer fires once a modal loop runs. If the new-code search dialog opened, it
    // would be cancelled and flagged. Cancel on the save question must stop "&Nuovo" before that
    // dialog shows.
    QTimer::singleShot(0, [&nuovoCodice] {
        if (auto* d = qobject_cast<frmCerca*>(QApplication::activeModalWidget())) {
            nuovoCodice = true;
            d->cmdCancel_Click();
        }
    });
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    premi(u"cmdPulsanti(2)"_s);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    EXPECT_FALSE(nuovoCodice);
    EXPECT_EQ(testo(u"TX(1)"_s), u"PAOLO"_s);

    // No closes and drops the text.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // No on closing drops PAOLO, and the archive keeps LUCA.
    premi(u"cmdPulsanti(1)"_s);
    EXPECT_EQ(KovFrmDatiDipendenti::aperta(), nullptr);
    EXPECT_EQ(ana(13, u"Nomd"_s), u"LUCA"_s);

    // Nothing typed: nothing asked.
    ASSERT_NE(apri(), nullptr);
    Fake::messaggi().mostrati.clear();
    scegli(12);
    premi(u"cmdPulsanti(1)"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(KovFrmDatiDipendenti::aperta(), nullptr);
}

TEST_F(FinestraDatiDipendenti, ConfirmStoresTheEditsWithTheAuditPairAndRenamesThePickerEntry)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    // Each scrivi leaves its box, so DT(0) gets its leave formatting before the save. "01022020"
    // shows with slashes.
    scrivi(u"TX(0)"_s, u"VERDI"_s);
    scrivi(u"DT(0)"_s, u"01022020"_s);
    EXPECT_EQ(testo(u"DT(0)"_s), u"01/02/2020"_s);
    // Check1(1) is stored as O4 = -1, while O3 stays Null.
    trova<QCheckBox>(f_, u"Check1(1)"_s)->click();
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(12, u"Cogd, Nomd, O4, O3, s08, d10"_s), u"VERDI|MARIO|-1|Null|collaudo|2026-01-15"_s);
    // The hiring date is saved in DateDP in archive 05, in the form the box shows.
    EXPECT_EQ(riga(5, u"SELECT DP267 FROM DateDP WHERE CodDipendente = ?"_s, 12), u"01/02/2020"_s);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(picker()->Dipendente(), u"VERDI MARIO - 00012"_s);
    // The recolouring after the save: a valid box shows the window colour again.
    EXPECT_EQ(box(u"TX(0)"_s)->colore(), ColoreSfondoFinestra);
}

TEST_F(FinestraDatiDipendenti, ASurnameSavedByAnotherUserSinceTheLoadIsNotOverwrittenWithoutAsking)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    scrivi(u"TX(0)"_s, u"VERDI"_s);
    // A separate connection changes the row after the window loaded it, so the save finds the
    // surname differs from what was read. No leaves the other user's values and keeps the typed
    // VERDI on screen.
    esegui(4, u"UPDATE AnaDP SET Cogd = 'BIANCHI', s08 = 'altro' WHERE CodDipendente = 12"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Il percipiente è stato modificato da un altro utente dopo il "
                                                    "caricamento. Sovrascrivere?"_s});
    EXPECT_EQ(ana(12, u"Cogd, s08"_s), u"BIANCHI|altro"_s);
    EXPECT_EQ(testo(u"TX(0)"_s), u"VERDI"_s);
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Yes overwrites both the surname and the marker.
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(12, u"Cogd, s08"_s), u"VERDI|collaudo"_s);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
}

TEST_F(FinestraDatiDipendenti, AFiscalCodeOfAnotherWorkerIsAQuestion)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s, u"RSSMRA80A01H501U"_s);
    // Both workers hold the same tax code. Saving worker 13 names the lower holder, 00012, in a
    // Yes/No warning.
    lavoratore(13, u"ROSSI"_s, u"MARIO"_s, u"RSSMRA80A01H501U"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(13);
    scrivi(u"TX(1)"_s, u"LUIGI"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(u"cmdPulsanti(0)"_s);
    const Servizi::Messaggio domanda = Fake::messaggi().mostrati.last();
    EXPECT_EQ(domanda.testo, u"Il codice fiscale relativo al percipiente è già presente in archivio,\nassegnato al "
                             "percipiente n. 00012\n\nSi desidera salvare ugualmente?"_s);
    EXPECT_EQ(domanda.pulsanti, Servizi::Pulsanti::SiNo);
    EXPECT_EQ(domanda.icona, Servizi::Icona::Avviso);
    EXPECT_EQ(ana(13, u"Nomd, s08"_s), u"MARIO|Null"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(13, u"Nomd, s08"_s), u"LUIGI|collaudo"_s);
}

TEST_F(FinestraDatiDipendenti, AnEmptySurnameIsSavedAndShownAsRequired)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    // An empty nuovo leaves the surname box empty. The save still stores it, and only the colour
    // marks the field as required.
    scrivi(u"TX(0)"_s, QString());
    Fake::messaggi().mostrati.clear();
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(12, u"Cogd"_s), QString());
    EXPECT_EQ(box(u"TX(0)"_s)->colore(), ColoreObbligatorio);
    // The recolouring is silent, and the validator speaks again for the next box the user leaves.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // VisMsgBoxStop is false after the save. The silent recolouring must not leave it set, or the
    // next refused box would show no message.
    EXPECT_FALSE(QuoridMod::VisMsgBoxStop());
    scrivi(u"DT(0)"_s, u"99"_s);
    QApplication::processEvents();
    EXPECT_TRUE(box(u"DT(0)"_s)->hasFocus());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"DATO NON VALIDO!!!"_s);
    // A zero day and month: refused for the hiring date, allowed for the termination date.
    scrivi(u"DT(0)"_s, u"00002020"_s);
    EXPECT_TRUE(box(u"DT(0)"_s)->hasFocus());
    scrivi(u"DT(0)"_s, u"01012020"_s);
    scrivi(u"DT(1)"_s, u"00002020"_s);
    EXPECT_FALSE(box(u"DT(1)"_s)->hasFocus());
    EXPECT_EQ(box(u"DT(1)"_s)->colore(), ColoreValido);
}

TEST_F(FinestraDatiDipendenti, ACodeGivenToInitIsShownOnceLoaded)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    lavoratore(13, u"BIANCHI"_s, u"LUCA"_s);
    principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    // Init is called on the instance from finestra() without the menu. aperta() then returns the
    // window it opened, already showing worker 13.
    KovFrmDatiDipendenti::finestra()->Init(13);
    QApplication::processEvents();
    f_ = KovFrmDatiDipendenti::aperta();
    ASSERT_NE(f_, nullptr);
    EXPECT_EQ(testo(u"TX(0)"_s), u"BIANCHI"_s);
    EXPECT_EQ(picker()->CodDipendente(), 13);
}

TEST_F(FinestraDatiDipendenti, WithoutWorkersItOpensEmpty)
{
    esegui(4, u"DELETE FROM AnaDP"_s);
    principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    // With AnaDP emptied, the window opens with empty boxes even though a code was asked for.
    KovFrmDatiDipendenti::finestra()->Init(1);   // a code to show, which is not there
    QApplication::processEvents();
    f_ = KovFrmDatiDipendenti::aperta();
    ASSERT_NE(f_, nullptr);
    EXPECT_EQ(testo(u"TX(0)"_s), QString());
    EXPECT_EQ(testo(u"Codice"_s), QString());
    premi(u"cmdPulsanti(0)"_s);
    // Counts rows with any nonzero code. Zero shows that confirming an empty window inserted no
    // worker.
    EXPECT_EQ(riga(4, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente <> ?"_s, 0), u"0"_s);
}

TEST_F(FinestraDatiDipendenti, TheQualificationListFollowsTheCodesNotThePositions)
{
    // The codes 1, 3, 7 and 12 have gaps, and "0 - Non Specificata" is listed too. A list index
    // therefore never equals its code, and a position-based mapping would store the wrong one.
    for (const auto& [codice, descrizione] :
         {std::pair{u"1"_s, u"OPERAIO"_s}, {u"3"_s, u"IMPIEGATO"_s}, {u"7"_s, u"QUADRO"_s}, {u"12"_s, u"DIRIGENTE"_s}})
        esegui(4, u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES (?, ?)"_s, {codice, descrizione});
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    lavoratore(13, u"BIANCHI"_s, u"LUCA"_s);
    esegui(5, u"UPDATE CodiciDP SET DP133 = '7' WHERE CodDipendente = 12"_s);
    esegui(5, u"UPDATE CodiciDP SET DP133 = '5' WHERE CodDipendente = 13"_s);
    ASSERT_NE(apri(), nullptr);
    auto* lista = trova<QComboBox>(f_, u"CTab(0)"_s);
    EXPECT_EQ(lista->itemText(0), u"0 - Non Specificata"_s);
    scegli(12);
    EXPECT_EQ(lista->currentText(), u"7 - QUADRO"_s);
    // A code without an entry leaves the list as it was.
    scegli(13);
    // Code 5 of worker 13 has no entry, so the list keeps QUADRO from worker 12.
    EXPECT_EQ(lista->currentText(), u"7 - QUADRO"_s);

    scegli(12);
    const auto pick = [&](const QString& voce) -> QString {
        const int i = lista->findText(voce);
        EXPECT_GE(i, 0) << voce.toStdString();
        lista->setCurrentIndex(i);
        // QComboBox::setCurrentIndex does not emit activated, which Qt sends only for user
        // choices. It is emitted by hand to reach the window as a user pick would.
        emit lista->activated(i);
        premi(u"cmdPulsanti(0)"_s);
        return riga(5, u"SELECT DP133 FROM CodiciDP WHERE CodDipendente = ?"_s, 12);
    };
    EXPECT_EQ(pick(u"12 - DIRIGENTE"_s), u"12"_s);
    EXPECT_EQ(pick(u"3 - IMPIEGATO"_s), u"3"_s);
    EXPECT_EQ(pick(u"1 - OPERAIO"_s), u"1"_s);
    // The "0 - Non Specificata" entry stores an empty string, not Null, since riga() returns ""
    // only for that.
    EXPECT_EQ(pick(u"0 - Non Specificata"_s), QString());
    // Leaving worker 12 and coming back makes the list reload from the archive rather than keep
    // its screen state.
    scegli(1);
    scegli(12);
    EXPECT_EQ(lista->currentText(), u"0 - Non Specificata"_s);
}

TEST_F(FinestraDatiDipendenti, TimesAndTotals)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    // HR boxes are numbered seven per row, Monday 1 to Sunday 7. Rows run: shift 1 start (1 to 7),
    // shift 1 end (8 to 14), shift 2 start (15 to 21), shift 2 end (22 to 28), day totals (29 to
    // 35), then HR(36) as the weekly total.
    const auto hr = [](int i) { return u"HR(%1)"_s.arg(i); };
    struct Caso {
        QString i1, f1, i2, f2, giorno;
    };
    // Hours,minutes cases for Monday. 8 to 12 plus 14 to 18 gives 4,00 + 4,00 = 8,00. 8 to 12,30
    // gives 4,30. A start without an end gives 0,00. 22 to 6 crosses midnight and gives 0,00.
    const Caso casi[] = {
        {u"8"_s, u"12"_s, u"14"_s, u"18"_s, u"8,00"_s},
        {u"8"_s, u"12,30"_s, {}, {}, u"4,30"_s},
        {u"8"_s, {}, {}, {}, u"0,00"_s},
        {u"22"_s, u"6"_s, {}, {}, u"0,00"_s},
    };
    for (const Caso& c : casi) {
        // cmdPulsanti(4) empties the timetable, so each case starts from blank boxes and the
        // weekly total equals Monday's.
        premi(u"cmdPulsanti(4)"_s);
        scrivi(hr(1), c.i1);
        scrivi(hr(8), c.f1);
        scrivi(hr(15), c.i2);
        scrivi(hr(22), c.f2);
        EXPECT_EQ(testo(hr(29)), c.giorno) << c.i1.toStdString() << "-" << c.f1.toStdString();
        EXPECT_EQ(testo(hr(36)), c.giorno);
    }

    // Out of range times keep the focus; 23,59 passes.
    for (const QString& t : {u"7,60"_s, u"24"_s}) {
        scrivi(hr(7), t);
        EXPECT_TRUE(box(hr(7))->hasFocus()) << t.toStdString();
        EXPECT_EQ(box(hr(7))->colore(), ColoreNonValido);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"DATO NON VALIDO!!!"_s);
        // The headings repeat over the two shifts: the message names the day and the shift.
        EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Domenica - Inizio 1° turno"_s);
    }
    scrivi(hr(7), u"0"_s);
    EXPECT_FALSE(box(hr(7))->hasFocus());
    // Sunday 0 to 23,59 gives a day total of 23,59.
    scrivi(hr(14), u"23,59"_s);
    EXPECT_FALSE(box(hr(14))->hasFocus());
    EXPECT_EQ(testo(hr(35)), u"23,59"_s);

    // Sunday's second shift too: a computed total beyond 23,59 can be passed through, a typed one cannot.
    scrivi(hr(21), u"0"_s);
    scrivi(hr(28), u"23,59"_s);
    EXPECT_EQ(testo(hr(35)), u"47,58"_s);
    box(hr(35))->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    box(u"TM(0)"_s)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(box(hr(35))->hasFocus());
    EXPECT_EQ(testo(hr(36)), u"47,58"_s);   // with Monday 22 to 6: nothing
    // Typed into Saturday's total box, 24 is refused. 2,30 is accepted and raises the week to
    // 47,58 + 2,30 = 50,28.
    scrivi(hr(34), u"24"_s);
    EXPECT_TRUE(box(hr(34))->hasFocus());
    scrivi(hr(34), u"2,30"_s);
    EXPECT_EQ(testo(hr(36)), u"50,28"_s);

    // The day buttons: "Come lunedì" on Tuesday, "x" on Sunday.
    premi(u"cmdPulsanti(4)"_s);
    scrivi(hr(1), u"8"_s);
    scrivi(hr(8), u"12"_s);
    scrivi(hr(15), u"14"_s);
    scrivi(hr(22), u"18"_s);
    // Sunday 9 to 10 adds 1,00 to Monday's 8,00, giving a week of 9,00.
    scrivi(hr(7), u"9"_s);
    scrivi(hr(14), u"10"_s);
    EXPECT_EQ(testo(hr(36)), u"9,00"_s);
    // cmdTab0(1) copies Monday's five boxes into Tuesday's and adds 8,00, giving 17,00.
    // cmdTab0(13) then empties Sunday and takes off its 1,00, giving 16,00.
    premi(u"cmdTab0(1)"_s);
    EXPECT_EQ((QStringList{testo(hr(2)), testo(hr(9)), testo(hr(16)), testo(hr(23)), testo(hr(30))}),
              (QStringList{u"8,00"_s, u"12,00"_s, u"14,00"_s, u"18,00"_s, u"8,00"_s}));
    EXPECT_EQ(testo(hr(36)), u"17,00"_s);
    premi(u"cmdTab0(13)"_s);
    EXPECT_EQ(testo(hr(7)) + testo(hr(14)) + testo(hr(35)), QString());
    EXPECT_EQ(testo(hr(36)), u"16,00"_s);
}

TEST_F(FinestraDatiDipendenti, ClearingAllTimesAndClosingLeavesTheTimetable)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    // Preset values show the window loads n01 into HR(1), n37 into TN(0) and O3 into Check1(0).
    esegui(4, u"UPDATE AnaDP SET n01 = 8, n08 = 12, n29 = 4, n36 = 4, n37 = 1, O3 = -1 WHERE CodDipendente = 12"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    EXPECT_EQ(testo(u"HR(1)"_s), u"8,00"_s);
    EXPECT_EQ(testo(u"TN(0)"_s), u"1"_s);
    EXPECT_TRUE(trova<QCheckBox>(f_, u"Check1(0)"_s)->isChecked());
    // Emptying the timetable clears the times and totals on screen but leaves the reason box.
    premi(u"cmdPulsanti(4)"_s);
    EXPECT_EQ(testo(u"HR(1)"_s) + testo(u"HR(29)"_s) + testo(u"HR(36)"_s), QString());
    EXPECT_EQ(testo(u"TN(0)"_s), u"1"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(u"cmdPulsanti(1)"_s);
    // No on closing writes nothing. Every preset stays, and s08 stays Null.
    EXPECT_EQ(ana(12, u"n01, n08, n29, n36, n37, O3, s08"_s), u"8|12|4|4|1|-1|Null"_s);
}

TEST_F(FinestraDatiDipendenti, TheTimetableIsCopiedToTheChosenWorkers)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    for (int c : {13, 14, 15})
        lavoratore(c, u"ALTRO%1"_s.arg(c), u"X"_s);
    esegui(4, u"UPDATE AnaDP SET O4 = -1, n02 = 7 WHERE CodDipendente = 14"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    scrivi(u"HR(1)"_s, u"8"_s);
    scrivi(u"HR(8)"_s, u"12"_s);
    scrivi(u"TX(1)"_s, u"LUIGI"_s);

    // Cancelled: nothing is written, not even the shown worker's edits.
    QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& d) {
        EXPECT_EQ(d.modo(), 3);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(1)"_s), Qt::LeftButton);
    });
    premi(u"cmdPulsanti(5)"_s);
    // Cancelling the copy also discards the shown worker's typed name and times.
    EXPECT_EQ(ana(12, u"Nomd, n01"_s), u"MARIO|Null"_s);
    EXPECT_EQ(ana(13, u"n01, s08"_s), u"Null|Null"_s);

    QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& d) {
        auto* lista = trova<QListWidget>(&d, u"List1"_s);
        // Ctrl-clicks add to the selection, so workers 13 to 15 are chosen together whatever their
        // row order.
        for (int r = 0; r < lista->count(); ++r) {
            const QString t = lista->item(r)->text();
            if (t.contains(u"00013"_s) || t.contains(u"00014"_s) || t.contains(u"00015"_s))
                QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  lista->visualItemRect(lista->item(r)).center());
        }
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    });
    premi(u"cmdPulsanti(5)"_s);
    // After the copy, worker 12's typed name and times are stored while s08 stays Null. Each
    // target gets the timetable, totals 4, reason 0, O3 0 and the marker.
    EXPECT_EQ(ana(12, u"Nomd, n01, n08, s08"_s), u"LUIGI|8|12|Null"_s);
    for (int c : {13, 14, 15})
        EXPECT_EQ(ana(c, u"n01, n02, n08, n29, n36, n37, O3, s08, d10"_s).toStdString(),
                  "8|Null|12|4|4|0|0|collaudo|2026-01-15")
            << c;
    // O4 is not part of the copy. Worker 14 keeps -1 and worker 13 keeps Null.
    EXPECT_EQ(ana(14, u"O4"_s), u"-1"_s);
    EXPECT_EQ(ana(13, u"O4"_s), u"Null"_s);
    EXPECT_EQ(stato(), u"Duplicazione tabella eseguita."_s);
    EXPECT_EQ(picker()->CodDipendente(), 12);
    EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);

    // A pasted text that is not a number stops the copy with its box, before anything is written.
    trova<QLineEdit>(schede(), u"TN(0)"_s)->setText(u"x1"_s);
    scrivi(u"TX(1)"_s, u"PIERO"_s);
    QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& d) {
        // cmdTutte selects every worker, worker 1 included. Worker 1's s08 still being Null shows
        // the copy stopped before writing to any target.
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdTutte"_s), Qt::LeftButton);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    });
    premi(u"cmdPulsanti(5)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Error 13 (Tipo non corrispondente) in procedure DuplicaTabellaOraria of Form KovFrmDatiDipendenti"_s);
    // PIERO was not stored either: the failing copy runs before the shown worker's edits are
    // saved.
    EXPECT_EQ(ana(12, u"Nomd, n37"_s), u"LUIGI|0"_s);
    EXPECT_EQ(ana(1, u"s08"_s), u"Null"_s);
}

TEST_F(FinestraDatiDipendenti, NewShowsTheNewWorkerAndDeleteShowsWorkerOne)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    QuandoAperto<frmCerca>([](frmCerca& d) {
        auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
        // The new-code dialog lists free codes as five digits. Choosing 00020 makes "&Nuovo"
        // create worker 20 at once, marker included.
        const int i = lista->findText(u"00020"_s);
        ASSERT_GE(i, 0);
        lista->setCurrentIndex(i);
        emit lista->activated(i);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
    });
    premi(u"cmdPulsanti(2)"_s);
    EXPECT_EQ(testo(u"Codice"_s), u"20"_s);
    EXPECT_EQ(picker()->CodDipendente(), 20);
    EXPECT_EQ(ana(20, u"s08"_s), u"collaudo"_s);

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Yes to the delete question removes row 20, so riga() finds no row. The window falls back to
    // worker 1, whose delete button is disabled.
    premi(u"cmdPulsanti(3)"_s);
    EXPECT_EQ(ana(20, u"s08"_s), QString());
    EXPECT_EQ(testo(u"Codice"_s), u"1"_s);
    EXPECT_FALSE(pulsante(u"cmdPulsanti(3)"_s)->isEnabled());
}

// "&Elimina" asks before anything on screen changes: No leaves the typed texts, their colours and the window's
// question on closing as they were.
TEST_F(FinestraDatiDipendenti, DeleteAnsweredNoKeepsTheTypedTexts)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    scrivi(u"TX(1)"_s, u"LUIGI"_s);
    // The colour before the question is kept, so a No that recoloured the box would show.
    const Vb::Colore colore = box(u"TX(1)"_s)->colore();
    Fake::messaggi().mostrati.clear();
    // The hook runs while the question is shown, proving nothing on screen changed before the
    // answer.
    Fake::messaggi().alMostrare = [this](const Servizi::Messaggio&) {
        // While the question is up the window still shows what was typed.
        EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
    };
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(u"cmdPulsanti(3)"_s);
    Fake::messaggi().alMostrare = nullptr;
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Si desidera veramente eseguire l'eliminazione?\nNon sarà possibile annullare "
                          "l'operazione."_s});
    EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
    EXPECT_EQ(box(u"TX(1)"_s)->colore(), colore);
    EXPECT_EQ(ana(12, u"Nomd"_s), u"MARIO"_s);

    // The edits still count as unsaved, so closing asks again, and Cancel keeps the window.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    premi(u"cmdPulsanti(1)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_NE(KovFrmDatiDipendenti::aperta(), nullptr);
    EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
}

// The program started while another clerk held archive 04 beyond the busy timeout: the start says that the archive
// is busy; the worker window opened once it is free reads and saves on it as ever, never "Connessione non aperta".
TEST_F(FinestraDatiDipendenti, AStartWhileArchive04IsBusyLeavesAWindowThatWorksOnceItIsFree)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    {
        Connessione altro = ApriConnessione(archivio(4));
        // The exclusive transaction on another connection holds archive 04 while the program
        // starts. ROLLBACK releases it, and leaving the block drops that connection before the
        // window opens.
        ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    }
    EXPECT_TRUE(Fake::messaggi().testi().contains(TestoArchivioOccupato(archivio(4))))
        << Fake::messaggi().testi().join(u"||"_s).toStdString();
    Fake::messaggi().mostrati.clear();

    ASSERT_NE(apri(), nullptr);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    scegli(12);
    EXPECT_EQ(testo(u"TX(0)"_s), u"ROSSI"_s);
    scrivi(u"TX(1)"_s, u"LUIGI"_s);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(ana(12, u"Nomd"_s), u"LUIGI"_s);
}

namespace {

// A value its box refused is never stored: "32/13/2020" in "Data assunzione", then "&Conferma" clicked with the
// mouse, "C&hiudi" answered Yes, or the program's end answered Yes. Said once, nothing stored, the typed texts
// kept, the focus in the refused box with its text selected so that the next key replaces it.
TEST_F(FinestraDatiDipendenti, ARefusedDateStopsEverySave)
{
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s);
    ASSERT_NE(apri(), nullptr);
    scegli(12);
    // Leaving TX(1) for DT(0) puts the focus on the empty date box, so the next characters go
    // straight into it.
    scrivi(u"TX(1)"_s, u"LUIGI"_s, u"DT(0)"_s);
    CasellaIO* data = box(u"DT(0)"_s);
    ASSERT_TRUE(data->hasFocus());
    Digita(data, u"32/13/2020"_s);
    enum class Via { Conferma, ChiudiSi, EsciSi };
    // Each route must end the same way: one validation message, after the save question where one
    // is asked, and nothing written.
    for (const Via via : {Via::Conferma, Via::ChiudiSi, Via::EsciSi}) {
        SCOPED_TRACE(static_cast<int>(via));
        Fake::messaggi().mostrati.clear();
        QStringList attesi{u"DATO NON VALIDO!!!"_s};
        switch (via) {
        case Via::Conferma: premi(u"cmdPulsanti(0)"_s); break;
        case Via::ChiudiSi:
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            premi(u"cmdPulsanti(1)"_s);
            attesi.prepend(domanda);
            break;
        case Via::EsciSi:
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            // Esci returns false, so the program does not end while the refused date is pending.
            EXPECT_FALSE(principale_->Esci());
            QApplication::processEvents();
            attesi.prepend(domanda);
            break;
        }
        ASSERT_EQ(KovFrmDatiDipendenti::aperta(), f_);
        EXPECT_EQ(Fake::messaggi().testi(), attesi);
        // No queued answer is left over, so the save question consumed the Yes and nothing else
        // was asked.
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        EXPECT_EQ(ana(12, u"Nomd, s08"_s), u"MARIO|Null"_s);
        EXPECT_EQ(riga(5, u"SELECT DP267 FROM DateDP WHERE CodDipendente = ?"_s, 12), u"Null"_s);
        EXPECT_NE(stato(), u"Registrazione eseguita."_s);
        EXPECT_EQ(testo(u"DT(0)"_s), u"32/13/2020"_s);
        EXPECT_EQ(testo(u"TX(1)"_s), u"LUIGI"_s);
        EXPECT_EQ(QApplication::focusWidget(), data);
        EXPECT_EQ(data->selectedText(), u"32/13/2020"_s);
    }
    // Tab refuses it again; the next key replaces the whole text, and a date typed short is stored in its form.
    QTest::keyClick(data, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), data);
    Digita(data, u"1"_s);
    EXPECT_EQ(testo(u"DT(0)"_s), u"1"_s);
    Digita(data, u"/2/1980"_s);
    // The date typed short is stored padded to two-digit day and month.
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(ana(12, u"Nomd"_s), u"LUIGI"_s);
    EXPECT_EQ(riga(5, u"SELECT DP267 FROM DateDP WHERE CodDipendente = ?"_s, 12), u"01/02/1980"_s);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
}

// A tax code typed with a blank, or pasted in small letters, is the code without blanks in capitals: the box's
// 16 characters hold all of it, the check passes, the duplicate question names the worker who holds it (stored
// with or without blanks) and the code is stored clean. So is one that carries a character that shows nothing.
TEST_F(FinestraDatiDipendenti, ATaxCodeTypedWithBlanksOrPastedInSmallLettersIsTheSameCode)
{
    lavoratore(12, u"ROSSI"_s, u"MARIO"_s, u"RSSMRA80A01H501U"_s);
    // Worker 14's code is stored in small letters with blanks. The duplicate check must still find
    // him when the clean code is entered.
    lavoratore(14, u"BIANCHI"_s, u"ANNA"_s, u"bnc nna 85c41 f205d"_s);
    lavoratore(13, u"ROSSI"_s, u"MARIO"_s);
    const struct {
        const char* nome;
        const char16_t* testo;
        bool incolla;
        const char16_t* codice;
        const char16_t* titolare;
    } casi[] = {
        {"typed with a blank", u"RSSMRA 80A01H501U", false, u"RSSMRA80A01H501U", u"00012"},
        {"typed in small letters with blanks", u"rssmra 80a01 h501u", false, u"RSSMRA80A01H501U", u"00012"},
        {"pasted in small letters", u"rssmra80a01h501u", true, u"RSSMRA80A01H501U", u"00012"},
        {"pasted in groups", u" rss mra 80a01 h501u ", true, u"RSSMRA80A01H501U", u"00012"},
        {"stored with blanks", u"BNCNNA85C41F205D", false, u"BNCNNA85C41F205D", u"00014"},
        // Characters that show nothing go with the blanks.
        {"pasted with a soft hyphen", u"RSSMRA\u00ad80A01H501U", true, u"RSSMRA80A01H501U", u"00012"},
        {"pasted with a zero-width space", u"RSSMRA80A01\u200bH501U", true, u"RSSMRA80A01H501U", u"00012"},
        {"pasted with a word joiner in small letters", u"rssmra\u206080a01h501u", true, u"RSSMRA80A01H501U", u"00012"},
        {"pasted after a byte order mark", u"\ufeffRSSMRA80A01H501U", true, u"RSSMRA80A01H501U", u"00012"},
        {"pasted with a tag outside the first plane", u"RSSMRA80A01H501\U000E0020U", true, u"RSSMRA80A01H501U",
         u"00012"},
        {"typed with a zero-width space", u"RSSMRA80\u200bA01H501U", false, u"RSSMRA80A01H501U", u"00012"},
        {"typed with a soft hyphen into a code stored with blanks", u"BNCNNA85C41\u00adF205D", false,
         u"BNCNNA85C41F205D", u"00014"},
    };
    ASSERT_NE(apri(), nullptr);
    scegli(13);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString codice = QString::fromUtf16(c.codice);
        CasellaIO* cf = box(u"CF(0)"_s);
        cf->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        cf->selectAll();
        Premi(cf, Qt::Key_Backspace);
        if (c.incolla) {
            // Pasting goes through the clipboard and the Paste key sequence, so the box's handling
            // of pasted text is used rather than setText.
            QApplication::clipboard()->setText(QString::fromUtf16(c.testo));
            QTest::keySequence(cf, QKeySequence::Paste);
        } else {
            Digita(cf, QString::fromUtf16(c.testo));
        }
        // Blanks, the invisible characters and small letters are already gone in the box, so the
        // 16 characters fit.
        EXPECT_EQ(testo(u"CF(0)"_s), codice);
        Fake::messaggi().mostrati.clear();
        // Leaving the box runs its check, which must stay silent for a clean code.
        box(u"TM(0)"_s)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        // No: nothing stored; Yes: the clean code.
        Fake::messaggi().rispondi(Servizi::Risposta::No);
        premi(u"cmdPulsanti(0)"_s);
        // Exactly one message: the duplicate question naming the holder, with No storing nothing.
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Il codice fiscale relativo al percipiente è già presente in archivio,"
                                             "\nassegnato al percipiente n. "_s
                                                 + QString::fromUtf16(c.titolare)
                                                 + u"\n\nSi desidera salvare ugualmente?"_s);
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(u"cmdPulsanti(0)"_s);
        // Each case overwrites worker 13's code from the previous one, and Yes must store it
        // clean.
        EXPECT_EQ(ana(13, u"Cofi"_s), codice);
    }
}

} // namespace
