// The reason-code window as the user meets it: opened from the Inserimento menu of the started program on
// employer 1 of a fresh program folder, driven by the names of its controls.

#include "attendance/KovFrmCauPre.h"
#include "attendance/KovFrmPresenze.h"
#include "attendance/TabellaCausali.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "printing/LavoroStampa.h"
#include "printing/PrnPrv.h"
#include "shell/MenuLaterale.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/FinestreProva.h"
#include "support/TabellaGuasta.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace TabellaCausali;

namespace {

// Tests of the reason-code window, driven the way a user drives it: the started program's menus
// and side menu, then grid cells, input boxes and the buttons at the bottom, found by their object
// names. The FinestraCausali fixture seeds TabCauPre in archive 04 of employer 1 with direct SQL,
// starts the main window and opens the window from its menu action. It keeps the main window, the
// window and its grid in three members that every helper shares. Questions are answered by the
// Fake message service, which must be told its answer before the button that asks is pressed. The
// parameterised suites spoil an archive or make disk reads fail, and compare the archive bytes
// before and after a save. A few tests call the TabellaCausali functions with no window at all.
struct Causale {
    // The key column, a plain int; every other column is a QVariant so a case can store either a
    // value or a null.
    int codi;
    // Declared in the same order as the parameter list of the INSERT in inserisci, which binds
    // them by position.
    QVariant codExt, caus, vmor, vmgg, cagg, ope, blocco, stampa, tipo, evento;
};

// A null QVariant that still carries the int type, used wherever a seeded column is left without a
// value.
QVariant Nullo() { return QVariant(QMetaType::fromType<int>()); }

} // namespace

// The main window exists only once avvia or apri has run; each test starts with no main window and
// no reason window.
class FinestraCausali : public AmbienteProgramma {
protected:
    // When a main window was started, Yes is queued before Esci so that a question asked on exit
    // finds an answer; a test that never started one skips straight to the base teardown.
    void TearDown() override
    {
        if (principale_) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);   // the exit question when a window is open
            principale_->Esci();
        }
        // The main window is destroyed here, before the base TearDown runs, so no widget outlives
        // the test environment.
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    // Builds the file name with the number padded to two digits: 4 gives "001ARC04.mdb" and 9
    // gives "001ARC09.mdb", inside the data folder.
    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }

    // Writes one row straight into TabCauPre of archive 04 through a fresh connection; the window
    // reads the table only when it opens, so rows must be seeded before apri to appear in the
    // grid.
    void inserisci(const Causale& c) const
    {
        const Connessione cn = ApriConnessione(archivio(4));
        const Esito e = cn.esegui(u"INSERT INTO TabCauPre (Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco, Stampa, "
                                  "Tipo, Evento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                  {c.codi, c.codExt, c.caus, c.vmor, c.vmgg, c.cagg, c.ope, c.blocco, c.stampa, c.tipo,
                                   c.evento});
        // A failed ASSERT in a void helper ends only the helper, not the test that called it.
        ASSERT_TRUE(e) << e.descrizione().toStdString();
    }
    // Short form for a plain reason, deriving its other columns from the code: code 3 gives CodExt
    // "E3" and Vmor 13, with Cagg "F", Ope "S", Blocco 0 and Evento 0; the save test later reads
    // this back as "3|E3|FERIE|13|Null|F|S|0|||0".
    void inserisci(int codi, const QString& caus) const
    {
        inserisci({codi, u"E%1"_s.arg(codi), caus, 10 + codi, Nullo(), u"F"_s, u"S"_s, 0, Nullo(), Nullo(), 0});
    }

    // Runs one statement on archive 04 or 09 of employer 1.
    void esegui(int numero, const QString& sql, const QVariantList& parametri = {}) const
    {
        // Each call opens its own connection to the archive, so the window's connection is not
        // involved.
        const Esito e = ApriConnessione(archivio(numero)).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // Each row comes back as one string with its columns joined by "|"; as the tests read them, a
    // null shows as "Null" and an empty text as nothing between the bars.
    QStringList leggi(int numero, const QString& sql) const { return RigheQuery(archivio(numero), sql); }

    // Any main window from an earlier call is released when the new one is stored.
    frmMain& avvia()
    {
        principale_ = AvviaProgrammaProva();
        return *principale_;
    }

    // The window as the menu opens it.
    KovFrmCauPre* apri()
    {
        // A test that seeds nothing can call apri alone; it then starts the program first.
        if (!principale_)
            avvia();
        // The first Inserimento entry opens the window; processing events lets the window be
        // created and shown before it is looked up.
        trovaAzione(principale_.get(), u"mnuInsert(0)"_s)->trigger();
        QApplication::processEvents();
        // Null when the window did not open, which the tests with a missing or spoilt archive
        // expect; grid_ is only refreshed when the window is found.
        finestra_ = principale_->findChild<KovFrmCauPre*>(u"KovFrmCauPre"_s);
        if (finestra_)
            grid_ = finestra_->Grid();
        return finestra_;
    }

    // Buttons by index, as the first test lists their captions: 0 Conferma, 1 Chiudi, 2 Nuovo, 3
    // Elimina, 4 Stampa, 5 "?".
    QPushButton* pulsante(int i) const { return trova<QPushButton>(finestra_, u"cmdPulsanti(%1)"_s.arg(i)); }
    void premi(int i) const { CliccaPulsante(finestra_, i); }
    QLineEdit* box(const QString& nome) const { return finestra_->findChild<QLineEdit*>(nome); }
    // The input box currently shown over the grid, or null when no box is open.
    QLineEdit* boxVisibile() const { return CasellaVisibile(finestra_); }
    void clicca(int riga, int colonna) const { CliccaCella(grid_, riga, colonna); }
    // Reads every cell of one grid row; rows 0 and 1 are the two header rows, and the first reason
    // is at row 2.
    QStringList riga(int r) const
    {
        QStringList celle;
        for (int c = 0; c < NumeroColonne; ++c)
            celle << LeggiCella(grid_, r, c);
        return celle;
    }
    // The main window's status label, where a successful save writes "Registrazione eseguita.".
    QString statoPrincipale() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    std::unique_ptr<frmMain> principale_;
    // Not owned here; the window belongs to the main window, so tests that close it watch it
    // through a QPointer instead.
    KovFrmCauPre* finestra_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

// Seeded out of order (12, 3, 5), the reasons appear sorted by code in rows 2 to 4, trimmed, with
// nulls shown as empty cells.
TEST_F(FinestraCausali, OpensFromTheMenuWithTheStoredReasonsInCodeOrder)
{
    // The padded texts " ESTERNO ", "  MALATTIA  " and " M" must come out trimmed in row 4.
    inserisci({12, u" ESTERNO "_s, u"  MALATTIA  "_s, 4, 5, u" M"_s, u"C"_s, 0, Nullo(), u"2"_s, 7});
    // Blocco -1 and Stampa "X" are the stored forms that the grid shows as "X"; Blocco 0 in the
    // other rows shows as empty.
    inserisci({3, u"E3"_s, u"FERIE"_s, Nullo(), Nullo(), u"F"_s, u"S"_s, -1, u"X"_s, u"X"_s, 0});
    // A row with every column null except Vmor 0: the grid shows Vmor "0" and Evento empty, unlike
    // the seeded Evento 0 of the other rows.
    inserisci({5, Nullo(), Nullo(), 0, Nullo(), Nullo(), Nullo(), Nullo(), Nullo(), Nullo(), Nullo()});
    frmMain& f = avvia();
    EXPECT_TRUE(f.voce(u"mnuInsert"_s, 0)->isEnabled());
    ASSERT_NE(apri(), nullptr);

    EXPECT_EQ(finestra_->windowTitle(), u"Tabella Causali Presenze"_s);
    QMdiSubWindow* sub = f.AreaFinestre()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->widget(), finestra_);
    // The window fills the MDI area and offers no close button of its own, so "C&hiudi" is its way
    // out.
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Opening counts one open data window, disables the employer selector and hides the second
    // toolbar; closing must undo all three.
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(f.SelErog()->Enabled());
    EXPECT_TRUE(f.Toolbar2()->isHidden());
    EXPECT_EQ(CodErogCorrente, 1);
    EXPECT_EQ(QFileInfo(PathARC09).fileName(), u"001ARC09.mdb"_s);

    ASSERT_EQ(grid_->rowCount(), 5);
    ASSERT_EQ(grid_->columnCount(), 12);
    EXPECT_EQ(riga(0), (QStringList{{}, u"Cod."_s, u"Cod."_s, u"Causale"_s, u"VM"_s, u"VM"_s, u"Car."_s,
                                    u"Operaz."_s, u"Blocco"_s, u"No"_s, u"Tipo"_s, u"Evento"_s}));
    EXPECT_EQ(riga(1), (QStringList{{}, {}, u"Esterno"_s, u"Descrizione"_s, u"(ore)"_s, u"(gg)"_s, u"gg"_s, {}, {},
                                    u"Stampa"_s, {}, {}}));
    EXPECT_EQ(riga(2), (QStringList{{}, u"3"_s, u"E3"_s, u"FERIE"_s, {}, {}, u"F"_s, u"S"_s, u"X"_s, u"X"_s, u"X"_s,
                                    u"0"_s}));
    EXPECT_EQ(riga(3), (QStringList{{}, u"5"_s, {}, {}, u"0"_s, {}, {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(riga(4), (QStringList{{}, u"12"_s, u"ESTERNO"_s, u"MALATTIA"_s, u"4"_s, u"5"_s, u"M"_s, u"C"_s, {}, {},
                                    u"2"_s, u"7"_s}));
    // Alignment differs by column: the code right, the external code left, the operation centred.
    EXPECT_EQ(grid_->item(4, ColCodi)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(grid_->item(4, ColCodExt)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(grid_->item(4, ColOpe)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_EQ(grid_->toolTip(), u"Selezionare una colonna e premere \"?\" per una breve descrizione del campo."_s);
    EXPECT_GT(grid_->columnWidth(ColCaus), grid_->columnWidth(ColCodExt));

    // Column 1 of header row 1 is current; no box is open.
    EXPECT_EQ(grid_->currentRow(), 1);
    EXPECT_EQ(grid_->currentColumn(), 1);
    EXPECT_EQ(boxVisibile(), nullptr);
    // No key has been recorded yet right after opening.
    EXPECT_EQ(finestra_->UltimoTasto(), 0);

    const QStringList titoli{u"&Conferma"_s, u"C&hiudi"_s, u"&Nuovo"_s, u"&Elimina"_s, u"&Stampa"_s, u"?"_s};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pulsante(i)->text(), titoli[i]);
    // Printing is available straight after opening, before any change.
    EXPECT_TRUE(pulsante(4)->isEnabled());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // A second choice, from the side menu, brings the same window forward.
    f.MenuSinistro()->clicca(2, 1);
    EXPECT_EQ(f.AreaFinestre()->subWindowList().size(), 1);
    EXPECT_EQ(FinestreDatiAperte, 1);
}

// The cases run in order on the same grid, so each one sees the cell as the cases before it left
// it; row 2 holds code 5 and row 3 code 6.
TEST_F(FinestraCausali, BoxesAcceptAndRefuseAsEachColumnSays)
{
    inserisci(5, u"FERIE"_s);
    inserisci(6, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    const Vb::Colore nonValido = ColoriValidazione::ColoreNonValido;

    struct Caso {
        int riga, colonna;
        QString digitato;
        // Expected cell text once the box is left; for a refused value this is still the previous
        // value.
        QString cella;     // the cell afterwards
        bool rifiutato;
        QString messaggio;
    };
    // Ope accepts "c" as "C" and refuses "x"; Tipo refuses "3" and accepts "1"; any character
    // typed in Blocco or Stampa becomes "X"; "0" typed in Vmor leaves the cell empty while Evento
    // keeps "0"; Caus is upper-cased with its apostrophe kept.
    const Caso casi[] = {
        {2, ColOpe, u"c"_s, u"C"_s, false, {}},
        {2, ColOpe, u"x"_s, u"C"_s, true, {}},
        {2, ColTipo, u"3"_s, {}, true, {}},
        {2, ColTipo, u"1"_s, u"1"_s, false, {}},
        {2, ColBlocco, u"q"_s, u"X"_s, false, {}},
        {2, ColStampa, u"7"_s, u"X"_s, false, {}},
        {2, ColVmor, u"0"_s, {}, false, {}},
        {2, ColVmgg, u"42"_s, u"42"_s, false, {}},
        {2, ColEvento, u"0"_s, u"0"_s, false, {}},
        {2, ColCaus, u"l'ape"_s, u"L'APE"_s, false, {}},
        {2, ColCagg, {}, {}, false, {}},
        {2, ColCodi, {}, u"5"_s, true, u"CAMPO OBBLIGATORIO!!!"_s},
        {2, ColCodi, u"0"_s, u"5"_s, true, u"CAMPO OBBLIGATORIO!!!"_s},
        {2, ColCodi, u"00"_s, u"5"_s, true, u"Il codice causale deve essere compreso tra 1 e 999!"_s},
        {2, ColCodi, u"6"_s, u"5"_s, true, u"Codice causale già presente!"_s},
        {2, ColCodi, u"06"_s, u"5"_s, true, u"Codice causale già presente!"_s},
        {3, ColCodi, u"05"_s, u"6"_s, true, u"Codice causale già presente!"_s},
        {2, ColCodi, u"5"_s, u"5"_s, false, {}},
        {3, ColCodi, u"9"_s, u"9"_s, false, {}},
    };
    for (const Caso& c : casi) {
        const std::string nome = u"row %1 column %2 typed '%3'"_s.arg(c.riga).arg(c.colonna).arg(c.digitato)
                                     .toStdString();
        Fake::messaggi().mostrati.clear();
        const QString prima = LeggiCella(grid_, c.riga, c.colonna);
        // Clearing the cell colour first lets each case's colour check see only its own change.
        ImpostaColoreCella(grid_, c.riga, c.colonna, 0);
        clicca(c.riga, c.colonna);
        QLineEdit* b = boxVisibile();
        ASSERT_NE(b, nullptr) << nome;
        EXPECT_TRUE(b->hasFocus()) << nome;
        // The box opens holding the cell's current text.
        EXPECT_EQ(b->text(), prima) << nome;
        b->clear();
        Digita(b, c.digitato);
        grid_->setFocus(Qt::OtherFocusReason);   // leaving the box as a click elsewhere does
        QApplication::processEvents();
        EXPECT_EQ(LeggiCella(grid_, c.riga, c.colonna), c.cella) << nome;
        // A refused value keeps its box open; an accepted one closes it.
        EXPECT_EQ(b->isVisible(), c.rifiutato) << nome;
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggio.isEmpty() ? QStringList() : QStringList{c.messaggio})
            << nome;
        // Refused: the box keeps focus and the invalid background, and the cell is neither changed
        // nor marked.
        if (c.rifiutato) {
            EXPECT_TRUE(b->hasFocus()) << nome;
            EXPECT_EQ(ColoreSfondo(b), nonValido) << nome;
            EXPECT_EQ(ColoreCella(grid_, c.riga, c.colonna), 0u) << nome;
            // The old value lets the box go.
            b->setText(prima);
            grid_->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_FALSE(b->isVisible()) << nome;
        } else {
            // An accepted value marks the cell only when it differs from what it held, so retyping
            // code "5" over 5 leaves no mark.
            EXPECT_EQ(ColoreCella(grid_, c.riga, c.colonna), c.cella == prima ? 0u : ColoreModificato) << nome;
        }
    }
}

// Two reasons make rows 2 and 3; row 3 is the last row of the grid.
TEST_F(FinestraCausali, EnterMovesAcrossAndWrapsToTheFirstReason)
{
    inserisci(1, u"ORDINARIO"_s);
    inserisci(2, u"FERIE"_s);
    ASSERT_NE(apri(), nullptr);

    // Enter on the grid itself: down one row, never past the last.
    clicca(2, ColVmor);
    ASSERT_NE(boxVisibile(), nullptr);
    // Focus goes back to the grid so the Return below reaches the grid and not the open box.
    grid_->setFocus(Qt::OtherFocusReason);
    grid_->setCurrentCell(2, ColCodi);
    Premi(grid_, Qt::Key_Return);
    EXPECT_EQ(grid_->currentRow(), 3);
    Premi(grid_, Qt::Key_Return);
    // On the last row Return stays put, and it opens no box.
    EXPECT_EQ(grid_->currentRow(), 3);
    EXPECT_EQ(boxVisibile(), nullptr);

    // Enter in a box: the next column with its box; after column 11 of the last row, column 2 of row 2.
    clicca(3, ColTipo);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    // The Tipo column and, below, the CodExt column both use the box named "TM(0)"; Evento uses
    // "TN(1)".
    EXPECT_EQ(b->objectName(), u"TM(0)"_s);
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(grid_->currentColumn(), ColEvento);
    b = boxVisibile();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TN(1)"_s);
    // The box opened by Return also selects its whole text.
    EXPECT_EQ(b->selectedText(), b->text());
    b->clear();
    Digita(b, u"8"_s);
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(LeggiCella(grid_, 3, ColEvento), u"8"_s);
    // Return after Evento, column 11 of the last row, wraps to row 2 at ColCodExt, since code
    // column 1 is skipped.
    EXPECT_EQ(grid_->currentRow(), 2);
    EXPECT_EQ(grid_->currentColumn(), ColCodExt);
    b = boxVisibile();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TM(0)"_s);
    // The CodExt box takes at most 15 characters, as the help text of that column also says.
    EXPECT_EQ(b->maxLength(), 15);
    EXPECT_EQ(b->text(), u"E1"_s);
}

// A box opens with its whole text selected: what is typed replaces the cell's value, whatever key leaves it.
TEST_F(FinestraCausali, TypingOverACellReplacesIt)
{
    // A single reason at row 2, with Vmor 200 and Evento 0, whose cells the cases overwrite one by
    // one.
    inserisci({4, u"E4"_s, u"PERMESSO"_s, 200, Nullo(), u"P"_s, u"S"_s, 0, Nullo(), Nullo(), 0});
    ASSERT_NE(apri(), nullptr);
    struct Caso {
        int colonna;
        QString prima, digitato;
        // The key that leaves the box after typing; each case uses a different one.
        Qt::Key tasto;
        QString dopo;
    };
    const Caso casi[] = {
        {ColVmor, u"200"_s, u"201"_s, Qt::Key_Return, u"201"_s},
        {ColEvento, u"0"_s, u"7"_s, Qt::Key_Tab, u"7"_s},
        {ColCaus, u"PERMESSO"_s, u"ore"_s, Qt::Key_Up, u"ORE"_s},
        {ColCagg, u"P"_s, u"q"_s, Qt::Key_Backtab, u"Q"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.colonna);
        clicca(2, c.colonna);
        QLineEdit* b = boxVisibile();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.prima);
        // The box opens with all its text selected, so the keys typed next replace the old value
        // instead of adding to it.
        EXPECT_EQ(b->selectedText(), c.prima);
        QTest::keyClicks(b, c.digitato);
        // QTest needs the Shift modifier to deliver Backtab as a user would press it.
        QTest::keyClick(b, c.tasto, c.tasto == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(LeggiCella(grid_, 2, c.colonna), c.dopo);
        // Escape closes any box the leaving key opened, so the next click starts with no box open.
        if (QLineEdit* aperta = boxVisibile())
            QTest::keyClick(aperta, Qt::Key_Escape);
    }
    // The save writes the four changed columns, read back as "4|ORE|201|Q|7".
    premi(0);
    EXPECT_EQ(statoPrincipale(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(4, u"SELECT Codi, Caus, Vmor, Cagg, Evento FROM TabCauPre"_s), QStringList{u"4|ORE|201|Q|7"_s});
}

// A code another row holds is refused with its reason; the refused box keeps neither "&Elimina" nor "C&hiudi"
// from acting, and closing with unsaved work asks first.
TEST_F(FinestraCausali, ARefusedCodeSaysWhyAndTheWindowStillDeletesAndCloses)
{
    inserisci(5, u"FERIE"_s);
    inserisci(6, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    // Row 3 holds code 6; typing 5 clashes with row 2.
    clicca(3, ColCodi);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    QTest::keyClicks(b, u"5"_s);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Codice causale già presente!"_s});
    // The duplicate is a warning, and the box stays open with focus.
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->hasFocus());

    // "&Elimina" removes the row of the refused box.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // With Yes queued, Elimina removes row 3, the row whose box was refused, and closes the box.
    premi(3);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera veramente eseguire l'eliminazione?"_s);
    ASSERT_EQ(grid_->rowCount(), 3);
    EXPECT_EQ(LeggiCella(grid_, 2, ColCodi), u"5"_s);
    EXPECT_EQ(boxVisibile(), nullptr);

    // A new row whose code is left empty: the validator refuses it, "C&hiudi" still asks and closes.
    premi(2);
    b = boxVisibile();
    ASSERT_NE(b, nullptr);
    Fake::messaggi().mostrati.clear();
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"CAMPO OBBLIGATORIO!!!"_s});
    ASSERT_TRUE(b->isVisible());
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    // Annulla on the close question keeps the window open and saves nothing: the archive still
    // holds 5 and 6.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    premi(1);
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    ASSERT_NE(principale_->findChild<KovFrmCauPre*>(), nullptr);
    EXPECT_EQ(leggi(4, u"SELECT Codi FROM TabCauPre ORDER BY Codi"_s), (QStringList{u"5"_s, u"6"_s}));

    // Yes saves as "&Conferma" does (the row without code is not saved), then the window closes.
    QPointer<KovFrmCauPre> finestra = finestra_;
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    // Yes saved the deletion of code 6 and left out the new row without a code.
    EXPECT_EQ(leggi(4, u"SELECT Codi FROM TabCauPre ORDER BY Codi"_s), QStringList{u"5"_s});
}

// Moving through a stored reason with Tab changes nothing: "0" and empty cells stay as loaded, nothing is
// marked and "C&hiudi" closes without a question.
TEST_F(FinestraCausali, TabAlongAReasonRowMarksNothing)
{
    // Evento 0, Vmor 0 and several nulls are the values that a Tab through the row must leave
    // exactly as loaded.
    inserisci({4, Nullo(), u"PERMESSO"_s, 0, Nullo(), Nullo(), Nullo(), 0, Nullo(), Nullo(), 0});
    ASSERT_NE(apri(), nullptr);
    const QStringList prima = riga(2);
    ASSERT_EQ(prima.at(ColEvento), u"0"_s);
    ASSERT_EQ(prima.at(ColVmor), u"0"_s);
    clicca(2, ColCodi);
    // Eleven Tab presses, one for each column from ColCodi to ColEvento, each leaving the box that
    // is currently open.
    for (int c = ColCodi; c <= ColEvento; ++c) {
        QLineEdit* b = boxVisibile();
        ASSERT_NE(b, nullptr) << c;
        QTest::keyClick(b, Qt::Key_Tab);
    }
    if (QLineEdit* b = boxVisibile())
        QTest::keyClick(b, Qt::Key_Escape);
    EXPECT_EQ(riga(2), prima);
    for (int c = ColCodi; c <= ColEvento; ++c)
        EXPECT_NE(ColoreCella(grid_, 2, c), ColoreModificato) << c;
    // With nothing changed the window reports no modification, so Chiudi closes without asking.
    EXPECT_FALSE(finestra_->modificata());
    QPointer<KovFrmCauPre> finestra = finestra_;
    Fake::messaggi().mostrati.clear();
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// A refused code keeps its text selected, as a box just opened does: the next key replaces it.
TEST_F(FinestraCausali, AfterARefusedCodeTheNextKeyReplacesIt)
{
    // Codes 2 and 6 at rows 2 and 3; typing 2 on row 3 clashes with row 2.
    inserisci(2, u"FERIE"_s);
    inserisci(6, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    clicca(3, ColCodi);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    QTest::keyClicks(b, u"2"_s);
    QTest::keyClick(b, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Codice causale già presente!"_s});
    ASSERT_TRUE(b->isVisible());
    // The refused text stays fully selected, as when a box first opens.
    EXPECT_EQ(b->selectedText(), u"2"_s);
    QTest::keyClicks(b, u"4"_s);
    EXPECT_EQ(b->text(), u"4"_s);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(LeggiCella(grid_, 3, ColCodi), u"4"_s);
    premi(0);
    // The replacement 4 is saved in place of 6.
    EXPECT_EQ(leggi(4, u"SELECT Codi FROM TabCauPre ORDER BY Codi"_s), (QStringList{u"2"_s, u"4"_s}));
}

TEST_F(FinestraCausali, NuovoAddsUpToNinetyNineReasons)
{
    {
        const Connessione cn = ApriConnessione(archivio(4));
        // The 98 rows are written in one transaction on one connection, then committed before the
        // window opens.
        Transazione t(cn);
        for (int codi = 1; codi <= 98; ++codi)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO TabCauPre (Codi, Caus) VALUES (?, ?)"_s, {codi, u"C%1"_s.arg(codi)}));
        ASSERT_TRUE(t.commit());
    }
    ASSERT_NE(apri(), nullptr);
    // 100 grid rows: 2 header rows and 98 reasons.
    ASSERT_EQ(grid_->rowCount(), 100);

    premi(2);
    ASSERT_EQ(grid_->rowCount(), 101);
    // A new row starts with Vmor and Vmgg set to "0" and every other cell empty.
    EXPECT_EQ(riga(100), (QStringList{{}, {}, {}, {}, u"0"_s, u"0"_s, {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(grid_->currentRow(), 100);
    EXPECT_EQ(grid_->currentColumn(), ColCodi);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TN(0)"_s);
    EXPECT_TRUE(b->hasFocus());
    // The code box "TN(0)" takes two digits, matching the help text that speaks of at most 2
    // digits.
    EXPECT_EQ(b->maxLength(), 2);
    Digita(b, u"99"_s);
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(LeggiCella(grid_, 100, ColCodi), u"99"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // With 99 reasons (101 grid rows) Nuovo refuses to add another and warns instead.
    premi(2);
    EXPECT_EQ(grid_->rowCount(), 101);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Raggiunto il numero massimo di righe!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
}

TEST_F(FinestraCausali, EliminaAsksAndRemovesOnlyReasonRowsThenChiudiKeepsTheArchive)
{
    inserisci(4, u"PERMESSO"_s);
    frmMain& f = avvia();
    ASSERT_NE(apri(), nullptr);

    // Right after opening the current cell is on a header row: nothing goes.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera veramente eseguire l'eliminazione?"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Domanda);
    EXPECT_EQ(grid_->rowCount(), 3);

    clicca(2, ColCaus);
    // No keeps the row; the Yes that follows removes it.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(3);
    EXPECT_EQ(grid_->rowCount(), 3);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(grid_->rowCount(), 2);   // the only reason row can go too

    // The removal is not saved: closing asks, and No drops it.
    QPointer<KovFrmCauPre> finestra = finestra_;
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().pulsanti, Servizi::Pulsanti::SiNoAnnulla);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Domanda);
    EXPECT_TRUE(f.AreaFinestre()->subWindowList().isEmpty());
    // The archive still holds the reason that was removed only in the grid.
    EXPECT_EQ(leggi(4, u"SELECT Codi, Caus FROM TabCauPre"_s), QStringList{u"4|PERMESSO"_s});
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(f.SelErog()->Enabled());
    EXPECT_FALSE(f.Toolbar2()->isHidden());
    // Closing the last data window enables the selector again, shows the second toolbar, and
    // leaves the first mnuF entry checked.
    EXPECT_TRUE(f.voce(u"mnuF"_s, 0)->isChecked());
}

TEST_F(FinestraCausali, ClosingBesideAnotherDataWindowKeepsTheSelectorAndSideMenuLocked)
{
    frmMain& f = avvia();
    // Another data window, opened first, counts itself and locks the selector.
    Incrementa(FinestreDatiAperte);
    f.abilitaSelettoreErogante(false);
    auto* altra = new QWidget;
    altra->setWindowTitle(u"Altra finestra dati"_s);
    f.mostraFiglia(altra);

    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(FinestreDatiAperte, 2);
    premi(1);
    QApplication::processEvents();
    // Closing the reason window lowers the count by one only; with another data window still
    // counted, the selector stays disabled and the toolbar hidden.
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(f.SelErog()->Enabled());
    EXPECT_TRUE(f.Toolbar2()->isHidden());

    // Only when the other window's count is released does the selector come back.
    ChiudiFinestraDati();
    EXPECT_TRUE(f.SelErog()->Enabled());
}

TEST_F(FinestraCausali, ClosingBesideTheMonthlyWindowKeepsTheSelectorAndSideMenuLocked)
{
    frmMain& f = avvia();
    // The main window is shown so that isVisible, checked below, can become true for the toolbar;
    // a child is never visible while its window is hidden.
    f.show();
    QApplication::processEvents();
    // The third Inserimento entry opens the monthly attendance window, which counts as the first
    // data window.
    trovaAzione(&f, u"mnuInsert(2)"_s)->trigger();
    QApplication::processEvents();
    auto* mensile = f.findChild<KovFrmPresenze*>();
    ASSERT_NE(mensile, nullptr);

    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(FinestreDatiAperte, 2);
    premi(1);
    QApplication::processEvents();
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(f.SelErog()->Enabled());
    EXPECT_FALSE(f.Toolbar2()->isVisible());

    // Closing the monthly window through its button 1 brings the count to 0 and unlocks
    // everything.
    mensile->cmdPulsanti_Click(1);
    QApplication::processEvents();
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(f.SelErog()->Enabled());
    EXPECT_TRUE(f.Toolbar2()->isVisible());
}

TEST_F(FinestraCausali, WithoutAnAttendanceArchiveTheWindowClosesAtOnce)
{
    frmMain& f = avvia();
    (void)ApriConnessioniERO(0);
    ASSERT_TRUE(QFile::remove(archivio(9)));
    ASSERT_TRUE(QFile::remove(QDir(cartellaProgramma()).filePath(u"TirvoGen9.mdb"_s)));
    // With neither file present the window does not open, and no count, selector or toolbar state
    // is left changed.
    EXPECT_EQ(apri(), nullptr);
    EXPECT_TRUE(f.AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(f.SelErog()->Enabled());
    EXPECT_FALSE(f.Toolbar2()->isHidden());
}

TEST_F(FinestraCausali, HelpShowsTheTextOfTheCurrentColumn)
{
    ASSERT_NE(apri(), nullptr);
    // Columns 4 and 5 share the same help text.
    const QString variante = u"Variante mensile di destinazione in fase di esportazione.\n"
                             "Il codice può essere numerico con un massimo di 3 cifre."_s;
    // One help text per column, indexed by column number, including column 0.
    const QStringList attesi{
        u"Nessuna nota di rilevo."_s,
        u"Codice interno di causale.\nIl codice può essere numerico con un massimo di 2 cifre."_s,
        u"Codice esterno di causale, proveniente da altro applicativo.\nIl codice può essere alfanumerico con un "
        "massimo di 15 caratteri."_s,
        u"La descrizione può essere lunga al massimo 25 caratteri."_s,
        variante,
        variante,
        u"Il campo Car. gg contiene il carattere significativo, utilizzato dal totalizzatore.\nE' possibile "
        "inserire lettere o cifre"_s,
        u"Operazione accetta i caratteri 'C' o 'S'.\nCon 'C' il totalizzatore conterà le ricorrenze del carattere "
        "inserito in 'Car. gg' ancorché sia un valore numerico.\nCon 'S', il totalizzatore eseguirà la somma dei "
        "valori inseriti in tabella."_s,
        u"Nella colonna BLOCCO inserire 'X' per indicare carattere bloccato.\nIl carattere specificato nella "
        "corrispondente casella 'Car gg.' sarà l'unico consentito per l'inserimento. \nIn caso contrario sarà "
        "possibile inserire qualunque carattere, ma solamente quello indicato nella colonna 'Car. gg' sarà "
        "utilizzato per i conteggi e le sommatorie."_s,
        u"Se impostato, il campo impedisce che la causale venga stampata sul libro presenze.\nIl libro presenze "
        "prevede un massimo di 36 causali stampate, ma il limite delle causali utilizzate è di 99"_s,
        u"Valori accettati per il campo Tipo: 'X', '1', '2'"_s,
        u"Inserire un valore di tipo numerico."_s,
    };
    // An employer without reasons: column 1 of the header row is current.
    premi(5);
    EXPECT_EQ(Fake::messaggi().ultimo(), attesi[1]);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Informazione);
    // Each column's text is asked for with the current cell on header row 1, which holds no
    // reason.
    for (int c = 0; c < NumeroColonne; ++c) {
        grid_->setCurrentCell(1, c);
        premi(5);
        EXPECT_EQ(Fake::messaggi().ultimo(), attesi[c]) << c;
    }
}

TEST_F(FinestraCausali, ConfermaWritesTheGridBackAndPurgesOnlyGesPresenze)
{
    inserisci(3, u"FERIE"_s);
    inserisci(5, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    // Attendance rows for codes 3, 5 (twice) and 8; code 8 is not a reason of the table at all.
    for (int codi : {3, 5, 5, 8}) {
        esegui(9, u"INSERT INTO GesPresenze (CodDipendente, Codi, g01) VALUES (1, ?, '8')"_s, {codi});
        // The same codes in GesPresenzeLU, which the save must leave untouched.
        esegui(9, u"INSERT OR IGNORE INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) VALUES ('01/2026', 1, ?, '8')"_s,
               {codi});
    }

    // A new reason typed in: a description with an apostrophe, no monthly variables, locked, not printed.
    premi(2);
    // One text for each column from ColCodi to ColEvento, in order, each followed by Return, which
    // moves on to the next column's box.
    for (const QString& testo : {u"7"_s, u"EXT"_s, u"l'anno"_s, u"0"_s, u"0"_s, u"f"_s, u"c"_s, u"s"_s, u"x"_s,
                                  u"2"_s, u"0"_s}) {
        QLineEdit* b = boxVisibile();
        ASSERT_NE(b, nullptr) << testo.toStdString();
        b->clear();
        Digita(b, testo);
        Premi(b, Qt::Key_Return);
    }
    grid_->setFocus(Qt::OtherFocusReason);
    // Reason 5 goes.
    clicca(3, ColCaus);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    ASSERT_EQ(grid_->rowCount(), 4);
    EXPECT_EQ(ColoreCella(grid_, 3, ColCaus), ColoreModificato);

    premi(0);
    // The one message counted is the deletion question; the save itself shows none.
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(statoPrincipale(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(4, u"SELECT Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco, Stampa, Tipo, Evento "
                       "FROM TabCauPre ORDER BY Codi"_s),
              (QStringList{u"3|E3|FERIE|13|Null|F|S|0|||0"_s, u"7|EXT|L'ANNO|Null|Null|F|C|1|X|2|0"_s}));
    // The save purges from GesPresenze every code no longer in the table (5 twice and 8), and
    // keeps 3.
    EXPECT_EQ(leggi(9, u"SELECT Codi FROM GesPresenze ORDER BY Codi"_s), (QStringList{u"3"_s}));
    EXPECT_EQ(leggi(9, u"SELECT Codi FROM GesPresenzeLU ORDER BY Codi"_s), (QStringList{u"3"_s, u"5"_s, u"8"_s}));
    // The marks are gone, column 1 of row 2 is current.
    EXPECT_EQ(ColoreCella(grid_, 3, ColCaus), Vb::ColoreSistemaSfondoFinestra);
    EXPECT_EQ(grid_->currentRow(), 2);
    EXPECT_EQ(grid_->currentColumn(), ColCodi);

    // Every reason removed: the table empties, GesPresenze stays.
    for (int i = 0; i < 2; ++i) {
        grid_->setCurrentCell(2, ColCodi);
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(3);
    }
    ASSERT_EQ(grid_->rowCount(), 2);
    premi(0);
    EXPECT_TRUE(leggi(4, u"SELECT Codi FROM TabCauPre"_s).isEmpty());
    // Saving an empty table purges nothing: the attendance row of code 3 stays.
    EXPECT_EQ(leggi(9, u"SELECT Codi FROM GesPresenze ORDER BY Codi"_s), (QStringList{u"3"_s}));
}

// Two saves made to fail, one by a trigger on inserting code 4 into TabCauPre of archive 04, the
// other on any delete from GesPresenze in 09; each trigger is dropped again after its case.
TEST_F(FinestraCausali, AFailedSaveChangesNeitherTableAndKeepsTheMarks)
{
    struct Caso {
        const char16_t* nome;
        const char16_t* innesco;
        int archivio;
    };
    const Caso casi[] = {
        {u"insert", u"CREATE TRIGGER guasto BEFORE INSERT ON TabCauPre WHEN NEW.Codi = 4 "
                    "BEGIN SELECT RAISE(ABORT, 'inserimento rifiutato'); END", 4},
        {u"purge", u"CREATE TRIGGER guasto BEFORE DELETE ON GesPresenze "
                   "BEGIN SELECT RAISE(ABORT, 'eliminazione rifiutata'); END", 9},
    };
    inserisci(3, u"FERIE"_s);
    inserisci(4, u"PERMESSO"_s);
    inserisci(5, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    for (int codi : {3, 5})
        esegui(9, u"INSERT INTO GesPresenze (CodDipendente, Codi) VALUES (1, ?)"_s, {codi});
    // Snapshots taken after the attendance rows are added, to compare each failed save against.
    const QStringList tabella = leggi(4, u"SELECT * FROM TabCauPre ORDER BY Codi"_s);
    const QStringList presenze = leggi(9, u"SELECT CodDipendente, Codi FROM GesPresenze ORDER BY Codi"_s);

    // Reason 5 goes and reason 3 gets another description.
    clicca(4, ColCaus);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    clicca(2, ColCaus);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    b->clear();
    Digita(b, u"ferie godute"_s);
    grid_->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(ColoreCella(grid_, 2, ColCaus), ColoreModificato);

    // For each failing case the save shows one critical message starting with "Errore: ", and
    // neither table nor the grid's marks change, so a failure in either archive leaves both tables
    // as they were.
    for (const Caso& c : casi) {
        const std::string nome = QString::fromUtf16(c.nome).toStdString();
        esegui(c.archivio, QString::fromUtf16(c.innesco));
        Fake::messaggi().mostrati.clear();
        premi(0);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << nome;
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << nome;
        EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico) << nome;
        EXPECT_NE(statoPrincipale(), u"Registrazione eseguita."_s) << nome;
        EXPECT_EQ(leggi(4, u"SELECT * FROM TabCauPre ORDER BY Codi"_s), tabella) << nome;
        EXPECT_EQ(leggi(9, u"SELECT CodDipendente, Codi FROM GesPresenze ORDER BY Codi"_s), presenze) << nome;
        EXPECT_EQ(ColoreCella(grid_, 2, ColCaus), ColoreModificato) << nome;
        esegui(c.archivio, u"DROP TRIGGER guasto"_s);
    }
    // Without the faults the same grid saves.
    premi(0);
    EXPECT_EQ(statoPrincipale(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(9, u"SELECT Codi FROM GesPresenze"_s), QStringList{u"3"_s});
}

// A save that meets a damaged archive through its connection, which holds the 04 with the 09 attached.
class SalvataggioSuArchivioGuasto : public FinestraCausali, public ::testing::WithParamInterface<CasoTabellaGuasta> {
protected:
    // The file's bytes, or an empty array when it cannot be opened.
    QByteArray contenuto(int numero) const
    {
        QFile f(archivio(numero));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// One case spoils GesPresenze in archive 09, the other TabCauPre in archive 04.
INSTANTIATE_TEST_SUITE_P(Casi, SalvataggioSuArchivioGuasto,
                         ::testing::Values(CasoTabellaGuasta{"aSpoiltPageOfTheAttendanceArchive", 9, "GesPresenze"},
                                           CasoTabellaGuasta{"aSpoiltPageOfArchive04", 4, "TabCauPre"}),
                         NomeCasoTabellaGuasta);

TEST_P(SalvataggioSuArchivioGuasto, NamesTheDamagedFileInItsWordsOnceAndWritesNothing)
{
    const CasoTabellaGuasta& c = GetParam();
    inserisci(3, u"FERIE"_s);
    inserisci(5, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    for (int codi : {3, 5})
        esegui(9, u"INSERT INTO GesPresenze (CodDipendente, Codi) VALUES (1, ?)"_s, {codi});
    // Reason 5 goes: the save rewrites the table and purges the attendance of reason 5.
    clicca(3, ColCaus);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    ASSERT_EQ(grid_->rowCount(), 3);
    // The table is spoilt after the deletion and before the snapshots, so the bytes compared are
    // those of the spoilt file.
    GuastaTabella(archivio(c.archivio), QString::fromLatin1(c.tabella));
    const QByteArray prima04 = contenuto(4), prima09 = contenuto(9);

    Fake::messaggi().mostrati.clear();
    premi(0);
    // A single message, critical, that names the damaged file with native separators and " è
    // danneggiato", does not name the sound file, and does not pass on SQLite's own "malformed"
    // wording.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    const QString detto = Fake::messaggi().ultimo();
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    const QString danneggiato = QDir::toNativeSeparators(archivio(c.archivio));
    const QString sano = QDir::toNativeSeparators(archivio(c.archivio == 9 ? 4 : 9));
    EXPECT_TRUE(detto.contains(danneggiato + u" è danneggiato"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(sano)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"malformed"_s)) << detto.toStdString();
    // The 09's ways out are said only of the 09; the 04's is the restore of the employer.
    EXPECT_EQ(detto.contains(u"L'archivio delle presenze"_s), c.archivio == 9) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"Ripristino archivi"_s)) << detto.toStdString();
    EXPECT_NE(statoPrincipale(), u"Registrazione eseguita."_s);
    // A save that meets damage leaves both files byte for byte as they were.
    EXPECT_EQ(contenuto(4), prima04);
    EXPECT_EQ(contenuto(9), prima09);
}

// The reason table of the 04 spoilt before the window opens: its load says so once, naming the 04 with the restore of the
// employer, and the window shows nothing it read (it does not open), so that no save can write the table over.
TEST_F(FinestraCausali, ALoadOverADamaged04NamesItOnceAndTheWindowDoesNotOpen)
{
    // The reason is seeded and the program started before the table is spoilt; the window opens
    // only afterwards.
    inserisci(3, u"FERIE"_s);
    frmMain& f = avvia();
    GuastaTabella(archivio(4), u"TabCauPre"_s);
    QFile file(archivio(4));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray prima = file.readAll();
    file.close();

    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(apri(), nullptr);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n---\n"_s).toStdString();
    const QString detto = Fake::messaggi().ultimo();
    // The whole text must equal the wording TestoArchivioDanneggiato gives for archive 04, shown
    // once.
    EXPECT_EQ(detto.toStdString(), TestoArchivioDanneggiato(archivio(4)).toStdString());
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_TRUE(f.AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(f.SelErog()->Enabled());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The spoilt file is not written, since the window never opened and so there is nothing it
    // could save.
    EXPECT_EQ(file.readAll(), prima);
}

// The disk refusing reads of the attendance archive, attached to the window's connection: from its first byte (met
// by the attach at the opening), from a page in its middle, or there once (met by the save's purge of the reasons
// that go). The system's layer gives such a read as SQLITE_IOERR_CORRUPTFS, which SQLite would call damage.
struct CasoLetturaRifiutata {
    const char* nome;
    // When true the refusal begins at byte 0 and is set before opening; otherwise it begins at a
    // middle page and is set only before the save.
    bool dalPrimoByte;
    // Passed through to the simulation as its last argument, so that the read is refused only
    // once.
    bool unaVolta;
};

// Lets googletest print a case by its name.
inline void PrintTo(const CasoLetturaRifiutata& c, std::ostream* os) { *os << c.nome; }

class LetturaRifiutataCausali : public FinestraCausali, public ::testing::WithParamInterface<CasoLetturaRifiutata> {
protected:
    void TearDown() override
    {
        // The simulated refusal is cleared before the base teardown, so the exit and the release
        // of the main window read the archives normally.
        AttesaArchivi::SimulaErroreLettura({});
        FinestraCausali::TearDown();
    }
    QByteArray contenuto(int numero) const
    {
        QFile f(archivio(numero));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The lambda gives each instance the name carried in its case.
INSTANTIATE_TEST_SUITE_P(Casi, LetturaRifiutataCausali,
                         ::testing::Values(CasoLetturaRifiutata{"fromTheFirstByte", true, false},
                                           CasoLetturaRifiutata{"fromAMiddlePage", false, false},
                                           CasoLetturaRifiutata{"onceInTheMiddle", false, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_P(LetturaRifiutataCausali, IsTheAttendanceArchivesReadErrorNeverDamageAndWritesNothing)
{
    const CasoLetturaRifiutata& c = GetParam();
    inserisci(3, u"FERIE"_s);
    inserisci(5, u"MALATTIA"_s);
    // The pick makes the 09; attendance rows of both reasons fill most of its pages.
    avvia();
    // 20000 attendance rows, codes alternating 3 and 5 (i even gives 3, i odd gives 5), make the
    // 09 large enough for a middle page to exist.
    esegui(9, u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
              u"INSERT INTO GesPresenze (CodDipendente, Codi, g01) SELECT i, 3 + 2 * (i % 2), '8' FROM n"_s);
    const qint64 pagina = 4096;
    // Half the file size rounded down to a whole page: a size of 1000000 bytes gives 1000000 /
    // 4096 = 244, then 122, then 499712.
    const qint64 daByte = c.dalPrimoByte ? 0 : QFileInfo(archivio(9)).size() / pagina / 2 * pagina;
    const QByteArray prima04 = contenuto(4), prima09 = contenuto(9);

    Fake::messaggi().mostrati.clear();
    // Only the first-byte case sets the refusal before opening, so that the attach made at the
    // opening meets it.
    if (c.dalPrimoByte)
        AttesaArchivi::SimulaErroreLettura(u"001ARC09.mdb"_s, SQLITE_IOERR_CORRUPTFS, daByte, c.unaVolta);
    // The window may hold the 09 attached since the pick: then its save meets the refusal.
    if (apri()) {
        // Reason 5 goes: the save purges its attendance.
        clicca(3, ColCaus);
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(3);
        ASSERT_EQ(grid_->rowCount(), 3);
        AttesaArchivi::SimulaErroreLettura(u"001ARC09.mdb"_s, SQLITE_IOERR_CORRUPTFS, daByte, c.unaVolta);
        premi(0);
        EXPECT_NE(statoPrincipale(), u"Registrazione eseguita."_s);
    }
    AttesaArchivi::SimulaErroreLettura({});
    const QString detto = Fake::messaggi().testi().join(u"\n---\n"_s);
    // Whatever was shown must never call the archive damaged, and must name a disk or
    // shared-folder read error for the 09 file, in any letter case.
    EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene il "
                               u"file %1"_s.arg(QDir::toNativeSeparators(archivio(9))),
                               Qt::CaseInsensitive))
        << detto.toStdString();
    // Neither archive changes, whether the refusal came at the opening or at the save.
    EXPECT_TRUE(contenuto(4) == prima04);
    EXPECT_TRUE(contenuto(9) == prima09);
}

TEST_F(FinestraCausali, RowsWithoutCodeAreNotSavedAndCellsAreTrimmed)
{
    // Archive 09 is filled from the program folder's TirvoGen9.mdb before the direct write below.
    ASSERT_TRUE(QFile::copy(QDir(cartellaProgramma()).filePath(u"TirvoGen9.mdb"_s), archivio(9)));
    inserisci(1, u"VECCHIA"_s);
    // Builds a grid row with only the code and description columns set.
    const auto riga = [](const QString& codi, const QString& caus) {
        RigaCausale r;
        r[ColCodi] = codi;
        r[ColCaus] = caus;
        return r;
    };
    // Calls the save function directly, without a window: a padded code, a row without a code, and
    // a code without a description.
    const Esito e = ScriviTabCauPre(archivio(4), archivio(9),
                                    {riga(u" 8 "_s, u" OTTO "_s), riga({}, u"SENZA CODICE"_s), riga(u"2"_s, {})});
    ASSERT_TRUE(e) << e.descrizione().toStdString();
    // The old reason 1 is gone because the table is rewritten from the rows given; " 8 " and "
    // OTTO " are trimmed, the row without a code is dropped, and unset columns come out as an
    // empty CodExt, a Null Vmor, Blocco 0 and Evento 0.
    EXPECT_EQ(leggi(4, u"SELECT Codi, Caus, CodExt, Vmor, Blocco, Evento FROM TabCauPre ORDER BY Codi"_s),
              (QStringList{u"2|||Null|0|0"_s, u"8|OTTO||Null|0|0"_s}));
}

// The rules without a window.
TEST(TabellaCausali, CodesCompareAsNumbers)
{
    // Index 0 is the header text and index 1 the empty header cell, as in grid rows 0 and 1;
    // reasons sit at indexes 2 and 3.
    const QStringList codici{u"Cod."_s, {}, u"5"_s, u"12"_s, {}};
    // The third argument is the row being edited, which is left out of the search: "05" on row 4
    // clashes with "5" on row 2, since codes compare as numbers.
    EXPECT_FALSE(CodiceUnico(codici, u"05"_s, 4));
    EXPECT_FALSE(CodiceUnico(codici, u"12"_s, 2));
    // Code 12 on its own row 3 meets no other 12.
    EXPECT_TRUE(CodiceUnico(codici, u"12"_s, 3));
    EXPECT_TRUE(CodiceUnico(codici, u"7"_s, 4));
    EXPECT_FALSE(CodiceUnico(codici, {}, 2));   // header row 1 holds the empty code
}

TEST_F(FinestraCausali, PrintListsTheStoredReasonsInThePreview)
{
    inserisci(5, u"FERIE"_s);
    inserisci(6, u"MALATTIA"_s);
    ASSERT_NE(apri(), nullptr);
    // A deletion not yet confirmed: the list reads the stored table.
    clicca(RigheIntestazione + 1, ColCaus);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    ASSERT_EQ(grid_->rowCount(), RigheIntestazione + 1);

    premi(4);
    PrnPrv* anteprima = PrnPrv::aperta();
    ASSERT_NE(anteprima, nullptr) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(anteprima->numeroPagine(), 1);
    // One page, whose orientation field holds 1.
    EXPECT_EQ(anteprima->documento().pagine()[0].orientamento, 1);
    // The printed page is read back from the file of the current print job to find its title and
    // both descriptions.
    QFile file(LavoroCorrente().FileStampa);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pagina = file.readAll();
    EXPECT_TRUE(pagina.contains("LISTA CAUSALI PRESENZE"));
    EXPECT_TRUE(pagina.contains("FERIE"));
    EXPECT_TRUE(pagina.contains("MALATTIA"));
    PrnPrv::Chiudi();
    // Closing the preview leaves the unsaved deletion unwritten: both codes are still in the
    // archive.
    EXPECT_EQ(leggi(4, u"SELECT Codi FROM TabCauPre ORDER BY Codi"_s), (QStringList{u"5"_s, u"6"_s}));
}
