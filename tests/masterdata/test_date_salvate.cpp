// A date the clerk typed is stored in its form, whatever moved the focus before the save: another window opened, a
// tab switched, a move of the program's, or the box not left at all. Each data window that saves date boxes is
// opened from its menu of the started program, saved as the clerk saves it ("&Conferma", "Applica", a question
// answered Sì on closing or on a pick, "Copia su altri percipienti"), and its save read back from the archive.

#include "controls/CasellaIO.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "printing/CEDLibroUnico.h"
#include "shell/KovFrmOptions.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

// Texts in the failures as texts.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// What the clerk types and what the save stores; a null form: the save is refused.
struct Digitata {
    const char16_t* testo;
    const char16_t* forma;
};
// The five inputs cover a one-digit day and month padded to two digits, eight digits without
// slashes, blanks stored as an empty date, a trailing blank dropped, and a day and month out of
// range refused.
const Digitata Digitate[] = {
    {u"1/2/1980", u"01/02/1980"},  {u"01021980", u"01/02/1980"}, {u"   ", u""},
    {u"1/2/1980 ", u"01/02/1980"}, {u"32/13/1980", nullptr},
};

// The value each date holds before the clerk types.
const QString Prima = u"05/05/2005"_s;
// The refusal message: contaNonValido counts how often it was shown, and each refused save must
// show it exactly once.
const QString NonValido = u"DATO NON VALIDO!!!"_s;

// How the focus leaves the date box before the save: another data window opened from the main
// window, the next tab of the window, a setFocus by code onto another box of the same window, or
// no move at all.
enum class Via { AltraFinestra, Scheda, Programma, NonLasciata };
// The way the save is started: the window's first button, Sì to the question on ending the
// program, Sì to the question on picking another worker, Sì to the question on bringing the window
// forward again, or the copy button with its worker dialog.
enum class Salvataggio { Conferma, SiAllaChiusura, SiAllaScelta, SiAlRitorno, Copia };

// One row of a test table; casella is the objectName of the date box to type in.
struct Caso {
    const char* nome;
    const char16_t* casella;
    Via via;
    Salvataggio salvataggio;
};

// A null form becomes a null QString, so a refused input has no expected stored text.
QString testoDi(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

class DateSalvate : public ProgrammaProva {
protected:
    void TearDown() override
    {
        // A failed ASSERT returns before the loop's own chiudiProgramma, so the program may still
        // be open here and is closed before the base teardown.
        chiudiProgramma();
        (void)ApriConnessioniERO(0);
        ProgrammaProva::TearDown();
    }

    // The next tab comes forward and the focus moves on to it without the clerk leaving the box: Ctrl+Tab, which
    // in a window of the main window's area moves among the windows, so that there the tab is made current.
    static void schedaSeguente(QTabWidget* schede)
    {
        // The tab index is kept so that a Ctrl+Tab taken by the main window's area can be
        // detected.
        const int prima = schede->currentIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
        // When Ctrl+Tab moved among the windows instead, the next tab is chosen by code, wrapping
        // round: with three tabs, index 2 goes to 0.
        if (schede->currentIndex() == prima)
            schede->setCurrentIndex((prima + 1) % schede->count());
        QApplication::processEvents();
        EXPECT_NE(schede->currentIndex(), prima);
    }
    // Counts only the shown texts that equal NonValido exactly, so other messages do not count.
    static int contaNonValido() { return static_cast<int>(Fake::messaggi().testi().count(NonValido)); }
};

}   // namespace

// The worker window's hiring and termination dates.
TEST_F(DateSalvate, TheWorkerWindowStoresEachTypedDateInItsForm)
{
    // Seven cases over both date boxes, each run for all five inputs: 35 runs, each with a freshly
    // started program.
    const Caso casi[] = {
        {"another window, Conferma", u"DT(0)", Via::AltraFinestra, Salvataggio::Conferma},
        {"another window, the program's end answered Sì", u"DT(1)", Via::AltraFinestra, Salvataggio::SiAllaChiusura},
        {"another window, a pick answered Sì", u"DT(0)", Via::AltraFinestra, Salvataggio::SiAllaScelta},
        {"the program, Conferma", u"DT(1)", Via::Programma, Salvataggio::Conferma},
        {"the program, Copia su altri percipienti", u"DT(0)", Via::Programma, Salvataggio::Copia},
        {"not left, a pick answered Sì", u"DT(1)", Via::NonLasciata, Salvataggio::SiAllaScelta},
        {"not left, the program's end answered Sì", u"DT(0)", Via::NonLasciata, Salvataggio::SiAllaChiusura},
    };
    // Workers 12 and 13 get a row in each of the three tables, so that 13 can be picked as the
    // other worker when the pick is answered Sì.
    for (int c : {12, 13}) {
        esegui(u"001ARC04.mdb"_s, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, 'ROSSI', 'MARIO')"_s, {c});
        esegui(u"001ARC05.mdb"_s, u"INSERT INTO DateDP (CodDipendente) VALUES (?)"_s, {c});
        esegui(u"001ARC05.mdb"_s, u"INSERT INTO CodiciDP (CodDipendente) VALUES (?)"_s, {c});
    }
    for (const Caso& caso : casi)
        for (const Digitata& d : Digitate) {
            // DT(0) is read back from DP267 and DT(1) from DP268.
            const QString nome = QString::fromUtf16(caso.casella), digitato = QString::fromUtf16(d.testo);
            const QString forma = testoDi(d.forma);
            const QString colonna = nome == u"DT(0)"_s ? u"DP267"_s : u"DP268"_s;
            SCOPED_TRACE(std::string(caso.nome) + ", " + nome.toStdString() + " \"" + digitato.toStdString() + '"');
            // Both dates go back to Prima before every run, so a refused input can be checked as
            // leaving Prima and no stored form carries over into the next run.
            esegui(u"001ARC05.mdb"_s, u"UPDATE DateDP SET DP267 = ?, DP268 = ? WHERE CodDipendente = 12"_s,
                   {Prima, Prima});
            // Only this run's messages are counted.
            Fake::messaggi().mostrati.clear();
            avvia();
            // mnuPerc(0) opens the worker window; it is then found by its objectName.
            trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
            QApplication::processEvents();
            auto* f = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
            ASSERT_NE(f, nullptr);
            // The worker is chosen through the selector, as the clerk would pick him.
            trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(12);
            QApplication::processEvents();
            CasellaIO* box = trova<CasellaIO>(f, nome);
            digita(box, digitato);

            switch (caso.via) {
            // The other window here is the employer window, opened by mnuAE; the Programma route
            // puts the focus on TM(0) without a keystroke.
            case Via::AltraFinestra: principale_->esegui(u"mnuAE"_s, 0); break;
            case Via::Programma: trova<CasellaIO>(f, u"TM(0)"_s)->setFocus(Qt::OtherFocusReason); break;
            case Via::Scheda:
            case Via::NonLasciata: break;
            }
            QApplication::processEvents();
            // None of these moves may show the refusal yet, not even for 32/13/1980; it is
            // expected only at the save.
            ASSERT_EQ(contaNonValido(), 0);

            bool resta = true;   // the window still shows worker 12
            switch (caso.salvataggio) {
            case Salvataggio::Conferma: clicca(trova<QPushButton>(f, u"cmdPulsanti(0)"_s)); break;
            case Salvataggio::SiAllaScelta:
                // Sì is queued for the question that the window asks about unsaved edits when
                // another worker is picked.
                Fake::messaggi().rispondi(Risposta::Si);
                trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(13);
                QApplication::processEvents();
                // A refused date keeps worker 12 on screen; a valid one lets the window move on to
                // 13, so the box text is then no longer checked.
                resta = !d.forma;
                break;
            case Salvataggio::SiAllaChiusura:
                Fake::messaggi().rispondi(Risposta::Si);
                // Esci returns true only when the save went through and the program may end; a
                // refused date keeps it running.
                EXPECT_EQ(principale_->Esci(), d.forma != nullptr);
                QApplication::processEvents();
                resta = !d.forma;
                if (!resta)
                    principale_.reset();
                break;
            case Salvataggio::SiAlRitorno: break;
            case Salvataggio::Copia:
                // The worker dialog is expected only for a valid date: its handler picks every
                // worker with cmdTutte and confirms with cmdPulsanti(0). For a refused date the
                // dialog must not appear at all.
                if (d.forma)
                    QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& dialogo) {
                        QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdTutte"_s), Qt::LeftButton);
                        QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdPulsanti(0)"_s), Qt::LeftButton);
                    });
                // cmdPulsanti(5) is the window's copy button.
                clicca(trova<QPushButton>(f, u"cmdPulsanti(5)"_s));
                break;
            }
            // Every queued answer must have been used, which proves that the question was really
            // asked.
            EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
            const QString memorizzato =
                letto(u"001ARC05.mdb"_s, u"SELECT %1 FROM DateDP WHERE CodDipendente = 12"_s.arg(colonna));
            if (d.forma) {
                EXPECT_EQ(memorizzato, forma);
                EXPECT_EQ(contaNonValido(), 0) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                if (resta) {
                    // The box shows the stored form, so 1/2/1980 now reads 01/02/1980.
                    EXPECT_EQ(box->text(), forma);
                }
            } else {
                // Refused as for a box left by the clerk: said once, nothing stored, the text kept and selected.
                EXPECT_EQ(memorizzato, Prima);
                EXPECT_EQ(contaNonValido(), 1) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                ASSERT_TRUE(resta);
                EXPECT_EQ(box->text(), digitato);
                EXPECT_EQ(QApplication::focusWidget(), box);
                EXPECT_EQ(box->selectedText(), digitato);
            }
            // Closed here so the next run starts a new program from scratch.
            chiudiProgramma();
        }
}

// The employer window's date of birth.
TEST_F(DateSalvate, TheEmployerWindowStoresTheTypedDateInItsForm)
{
    // Only the employer's DT(0) is tried; the question on bringing the window forward again exists
    // only in this window.
    const Caso casi[] = {
        {"another window, the question on coming back answered Sì", u"DT(0)", Via::AltraFinestra,
         Salvataggio::SiAlRitorno},
        {"a tab switched, Conferma", u"DT(0)", Via::Scheda, Salvataggio::Conferma},
        {"the program, Conferma", u"DT(0)", Via::Programma, Salvataggio::Conferma},
        {"not left, the program's end answered Sì", u"DT(0)", Via::NonLasciata, Salvataggio::SiAllaChiusura},
        {"another window, the program's end answered Sì", u"DT(0)", Via::AltraFinestra, Salvataggio::SiAllaChiusura},
    };
    for (const Caso& caso : casi)
        for (const Digitata& d : Digitate) {
            const QString digitato = QString::fromUtf16(d.testo), forma = testoDi(d.forma);
            SCOPED_TRACE(std::string(caso.nome) + " \"" + digitato.toStdString() + '"');
            // The employer's date goes back to Prima before each run.
            esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET dnas = ? WHERE Codice = 1"_s, {Prima});
            Fake::messaggi().mostrati.clear();
            avvia();
            principale_->esegui(u"mnuAE"_s, 0);
            QApplication::processEvents();
            auto* f = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
            ASSERT_NE(f, nullptr);
            CasellaIO* box = trova<CasellaIO>(f, u"DT(0)"_s);
            digita(box, digitato);

            switch (caso.via) {
            // From the employer window, the other window is the worker window.
            case Via::AltraFinestra: trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger(); break;
            case Via::Scheda: schedaSeguente(trova<QTabWidget>(f, u"SSTab1"_s)); break;
            // The Programma route puts the focus on TX(18) by code.
            case Via::Programma: trova<CasellaIO>(f, u"TX(18)"_s)->setFocus(Qt::OtherFocusReason); break;
            case Via::NonLasciata: break;
            }
            QApplication::processEvents();
            ASSERT_EQ(contaNonValido(), 0);

            bool resta = true;
            switch (caso.salvataggio) {
            case Salvataggio::Conferma: clicca(trova<QPushButton>(f, u"cmdPulsanti(0)"_s)); break;
            case Salvataggio::SiAlRitorno: {
                // Brought forward again (its title bar, the Window menu), the window asks about the typed texts
                // before it reads the employer again.
                Fake::messaggi().rispondi(Risposta::Si);
                // The form lives in a QMdiSubWindow; making that subwindow active again is what
                // makes the form ask its question.
                auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
                ASSERT_NE(sub, nullptr);
                sub->mdiArea()->setActiveSubWindow(sub);
                QApplication::processEvents();
                break;
            }
            case Salvataggio::SiAllaChiusura:
                Fake::messaggi().rispondi(Risposta::Si);
                EXPECT_EQ(principale_->Esci(), d.forma != nullptr);
                QApplication::processEvents();
                resta = !d.forma;
                if (!resta)
                    principale_.reset();
                break;
            case Salvataggio::SiAllaScelta:
            case Salvataggio::Copia: break;
            }
            EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
            // Read back from the employer archive for employer 1.
            const QString memorizzato = letto(u"ArchErog.mdb"_s, u"SELECT dnas FROM AnaErog WHERE Codice = 1"_s);
            if (d.forma) {
                EXPECT_EQ(memorizzato, forma);
                EXPECT_EQ(contaNonValido(), 0) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                if (resta) {
                    EXPECT_EQ(box->text(), forma);
                }
            } else {
                EXPECT_EQ(memorizzato, Prima);
                EXPECT_EQ(contaNonValido(), 1) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                ASSERT_TRUE(resta);
                EXPECT_EQ(box->text(), digitato);
                EXPECT_EQ(QApplication::focusWidget(), box);
                EXPECT_EQ(box->selectedText(), digitato);
            }
            chiudiProgramma();
        }
}

// The options' footer dates of the Libro Unico sheets.
TEST_F(DateSalvate, TheLibroUnicoPageStoresEachTypedDateInItsForm)
{
    // On the options dialog, Applica goes through Salvataggio::Conferma and Esc answered Sì goes
    // through SiAllaChiusura.
    const Caso casi[] = {
        {"a tab switched, Applica", u"txtLUData", Via::Scheda, Salvataggio::Conferma},
        {"the program, Applica", u"txtLUNumerazioneData", Via::Programma, Salvataggio::Conferma},
        {"not left, Esc answered Sì", u"txtLUData", Via::NonLasciata, Salvataggio::SiAllaChiusura},
        {"not left, Esc answered Sì", u"txtLUNumerazioneData", Via::NonLasciata, Salvataggio::SiAllaChiusura},
    };
    // The Libro Unico record that is written to the data folder before every run, with number 45
    // and both dates at Prima.
    AutorizzazioniLibroUnico base;
    base.numero = u"45"_s;
    base.data = Prima;
    base.dataNumerazione = Prima;
    // The program is started once for all runs; each run opens the options dialog from mnuF(3).
    avvia();
    for (const Caso& caso : casi)
        for (const Digitata& d : Digitate) {
            const QString nome = QString::fromUtf16(caso.casella), digitato = QString::fromUtf16(d.testo);
            const QString forma = testoDi(d.forma);
            SCOPED_TRACE(std::string(caso.nome) + ", " + nome.toStdString() + " \"" + digitato.toStdString() + '"');
            ASSERT_TRUE(base.SalvaCartellaDati());
            Fake::messaggi().mostrati.clear();
            QString mostrato, selezionato;
            bool focoNellaCasella = false;
            // Starts at -1, so that a handler that never ran fails the check against 0.
            int nonValidiPrima = -1;
            // The handler runs while the dialog is open and saves into the captured locals what
            // the checks need after trigger() returns.
            QuandoAperto<KovFrmOptions>([&](KovFrmOptions& dialogo) {
                // The dialog is made the active window so that focus moves and key clicks reach
                // it.
                QApplication::setActiveWindow(&dialogo);
                auto* schede = trova<QTabWidget>(&dialogo, u"SSTab1"_s);
                // Page 2 is made current before the Libro Unico boxes are looked up.
                schede->setCurrentIndex(2);
                QApplication::processEvents();
                auto* box = trova<CasellaIO>(&dialogo, nome);
                digita(box, digitato);
                switch (caso.via) {
                case Via::Scheda: schedaSeguente(schede); break;
                case Via::Programma:
                    trova<QLineEdit>(&dialogo, u"txtLUNumero"_s)->setFocus(Qt::OtherFocusReason);
                    break;
                case Via::AltraFinestra:
                case Via::NonLasciata: break;
                }
                QApplication::processEvents();
                nonValidiPrima = contaNonValido();
                if (caso.salvataggio == Salvataggio::Conferma) {
                    // Applica here is the button named cmdPercorsoDati.
                    clicca(trova<QPushButton>(&dialogo, u"cmdPercorsoDati"_s));
                } else {
                    Fake::messaggi().rispondi(Risposta::Si);
                    // Esc goes to the box that has the focus, or to wherever the focus went; the
                    // queued Sì answers the save question that follows.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    QApplication::processEvents();
                }
                // Read while the dialog is still open.
                mostrato = box->text();
                selezionato = box->selectedText();
                focoNellaCasella = QApplication::focusWidget() == box;
                // A dialog still open after Applica, or after a refused Esc, is closed here so
                // that trigger() can return.
                if (dialogo.isVisible()) {
                    // What was refused is dropped.
                    if (!d.forma)
                        Fake::messaggi().rispondi(Risposta::No);
                    dialogo.reject();
                }
            });
            // Opening the dialog runs the handler registered above.
            trovaAzione(principale_.get(), u"mnuF(3)"_s)->trigger();
            QApplication::processEvents();
            EXPECT_EQ(nonValidiPrima, 0);
            EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
            const auto letti = AutorizzazioniLibroUnico::LeggiCartellaDati();
            // Both the outcome of the read and the record it holds must be present.
            ASSERT_TRUE(letti && *letti);
            // txtLUData is stored in data, txtLUNumerazioneData in dataNumerazione.
            const QString memorizzato = nome == u"txtLUData"_s ? (*letti)->data : (*letti)->dataNumerazione;
            if (d.forma) {
                EXPECT_EQ(memorizzato, forma);
                EXPECT_EQ(contaNonValido(), 0) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                // The shown form is checked only after Applica; after Esc the dialog has gone.
                if (caso.salvataggio == Salvataggio::Conferma) {
                    EXPECT_EQ(mostrato, forma);
                }
            } else {
                EXPECT_EQ(memorizzato, Prima);
                EXPECT_EQ(contaNonValido(), 1) << Fake::messaggi().testi().join(u" / "_s).toStdString();
                EXPECT_EQ(mostrato, digitato);
                EXPECT_TRUE(focoNellaCasella);
                EXPECT_EQ(selezionato, digitato);
            }
        }
}
