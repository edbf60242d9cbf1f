// The monthly auxiliary table as the user meets it: opened through the (hidden) Eroganti menu item of the
// started program on employer 1 of a fresh program folder, driven by the names of its controls.

#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "masterdata/AusiliariaMese.h"
#include "masterdata/KovFrmAusMese.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace AusiliariaMese;

// Starts the program only when a test first needs it and opens the window through its menu item,
// so every check goes through the main window's own paths.
class FinestraAusiliaria : public AmbienteProgramma {
protected:
    void TearDown() override
    {
        // The Yes answer is queued before Esci because an open window makes the exit ask a
        // question.
        if (principale_) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);   // the exit question when a window is open
            principale_->Esci();
        }
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    // Path of the archive that holds both AusMese tables in the data folder.
    QString archivio04() const { return QDir(dirDati()).filePath(u"001ARC04.mdb"_s); }

    void esegui(const QString& sql, const QVariantList& parametri = {}) const
    {
        // Each statement opens its own connection to the archive, so it also works while the
        // window holds its own.
        const Esito e = ApriConnessione(archivio04()).esegui(sql, parametri);
        // The SQL and the error description are printed when the statement fails.
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // Rows come back as one string each, with columns joined by "|", as the expected values below
    // show.
    QStringList leggi(const QString& sql) const { return RigheQuery(archivio04(), sql); }
    // The whole archive content of both tables, to compare before and after.
    QStringList tabelle() const
    {
        return leggi(u"SELECT IDDeco, Deco FROM AusMeseDes ORDER BY IDDeco"_s) + leggi(u"SELECT * FROM AusMeseTab"_s);
    }
    // Values 1 to 4 filled, so that "&Conferma" passes its check.
    void valoriObbligatori() const
    {
        // dat2 has day zero, a month value that these rows accept.
        esegui(u"UPDATE AusMeseTab SET desp = 'MAGGIO', dat1 = '01/05/2024', dat2 = '00/05/2024', "
               "dat3 = '31/05/2024'"_s);
    }

    frmMain& avvia()
    {
        // The fixture owns the main window, so TearDown can exit and destroy it.
        principale_ = AvviaProgrammaProva();
        return *principale_;
    }

    KovFrmAusMese* apri()
    {
        if (!principale_)
            avvia();
        // Runs item 2 of the mnuAE menu even though it is hidden, then processes events so the
        // window is created before it is looked up.
        principale_->esegui(u"mnuAE"_s, 2);
        QApplication::processEvents();
        finestra_ = principale_->findChild<KovFrmAusMese*>(u"KovFrmAusMese"_s);
        // The grid pointer stays null when no window opened, so the helpers see null rather than
        // an old grid.
        grid_ = finestra_ ? finestra_->Grid() : nullptr;
        // Returns null when the window did not open, which the tests guard with ASSERT_NE.
        return finestra_;
    }

    QPushButton* pulsante(int i) const { return trova<QPushButton>(finestra_, u"cmdPulsanti(%1)"_s.arg(i)); }
    void premi(int i) const { CliccaPulsante(finestra_, i); }
    QLineEdit* boxVisibile() const { return CasellaVisibile(finestra_); }
    void clicca(int riga, int colonna) const { CliccaCella(grid_, riga, colonna); }
    // Opens the box of a cell, types the text in place of its own and leaves it as a click elsewhere does.
    QLineEdit* scrivi(int riga, int colonna, const QString& testo) const
    {
        // The click on the cell opens its edit box; a null box means the cell opens none.
        clicca(riga, colonna);
        QLineEdit* b = boxVisibile();
        EXPECT_NE(b, nullptr) << riga << "," << colonna;
        if (!b)
            return nullptr;
        // The text is cleared first so the typed keys replace the cell's value instead of adding
        // to it.
        b->clear();
        Digita(b, testo);
        // Moving the focus to the grid is how the box is left, which validates and writes its
        // text; processEvents lets that finish.
        grid_->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // The box is returned even when refused, so the caller can check that it stayed visible.
        return b;
    }
    // The text of status panel 2, where a good save shows "Registrazione eseguita.".
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    std::unique_ptr<frmMain> principale_;
    KovFrmAusMese* finestra_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

TEST_F(FinestraAusiliaria, OpensOnTheStoredValuesAndLocksTheEmployerWhileOpen)
{
    // Every description but 7 is set, so row 7 checks the display of an empty one.
    esegui(u"UPDATE AusMeseDes SET Deco = 'DESCRIZIONE ' || IDDeco WHERE IDDeco <> 7"_s);
    esegui(u"UPDATE AusMeseTab SET desp = 'TESTO', dat1 = '15/05/2024', dat2 = '00/06/2024', Val06 = 1234.5, "
           "Val07 = -0.000011, Val08 = 0, Val40 = 9876543.21"_s);
    frmMain& f = avvia();
    // The menu item is hidden, yet apri opens the window through it.
    EXPECT_FALSE(f.voce(u"mnuAE"_s, 2)->isVisible());
    ASSERT_NE(apri(), nullptr);

    EXPECT_TRUE(TitoloErogante.startsWith(u" - Erogante: "_s));
    EXPECT_EQ(finestra_->windowTitle(), u"Ausiliaria Mese "_s + TitoloErogante);
    QMdiSubWindow* sub = f.AreaFinestre()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->widget(), finestra_);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // One data window is counted as open, and the employer selector stays disabled until it
    // closes.
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(f.SelErog()->Enabled());
    EXPECT_FALSE(finestra_->GiornoZeroAmmesso());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // One header row plus forty value rows; the four columns are blank, code, description and
    // value.
    ASSERT_EQ(grid_->rowCount(), 41);
    ASSERT_EQ(grid_->columnCount(), 4);
    const QStringList intestazioni{{}, u"Cod."_s, u"Descrizione"_s, u"Valore"_s};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(LeggiCella(grid_, 0, c), intestazioni[c]);
    struct Riga {
        int riga;
        QString descrizione, valore;
    };
    const Riga righe[] = {
        {1, u"DESCRIZIONE 1"_s, u"TESTO"_s},      {2, u"DESCRIZIONE 2"_s, u"15/05/2024"_s},
        {3, u"DESCRIZIONE 3"_s, u"00/06/2024"_s}, {4, u"DESCRIZIONE 4"_s, {}},
        {6, u"DESCRIZIONE 6"_s, u"1.234,50000"_s}, {7, {}, u"-0,00001"_s},
        {8, u"DESCRIZIONE 8"_s, u"0,00000"_s},    {9, u"DESCRIZIONE 9"_s, {}},
        {40, u"DESCRIZIONE 40"_s, u"9.876.543,21000"_s},
    };
    for (const Riga& r : righe) {
        EXPECT_EQ(LeggiCella(grid_, r.riga, ColCodice), QString::number(r.riga));
        EXPECT_EQ(LeggiCella(grid_, r.riga, ColDescrizione), r.descrizione) << r.riga;
        EXPECT_EQ(LeggiCella(grid_, r.riga, ColValore), r.valore) << r.riga;
        EXPECT_EQ(ColoreCella(grid_, r.riga, ColCodice), 0xE0E0E0u) << r.riga;
        EXPECT_FALSE(grid_->item(r.riga, ColCodice)->font().bold()) << r.riga;
        EXPECT_EQ(grid_->item(r.riga, ColDescrizione)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    }
    // Value 1 holds text and is left aligned; the date of value 2 is right aligned.
    EXPECT_EQ(grid_->item(1, ColValore)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(grid_->item(2, ColValore)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    const int larghezze[] = {150, 600, 4500, 3500};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid_->columnWidth(c), qRound(larghezze[c] * grid_->logicalDpiX() / 1440.0)) << c;
    EXPECT_EQ(boxVisibile(), nullptr);
    EXPECT_EQ(pulsante(0)->text(), u"&Conferma"_s);
    EXPECT_EQ(pulsante(1)->text(), u"C&hiudi"_s);
    EXPECT_TRUE(pulsante(0)->isEnabled());

    // A second opening brings the same window forward.
    f.esegui(u"mnuAE"_s, 2);
    EXPECT_EQ(f.AreaFinestre()->subWindowList().size(), 1);
    EXPECT_EQ(FinestreDatiAperte, 1);

    // QPointer turns null once the window is deleted, and QTRY_VERIFY waits for that deferred
    // deletion.
    QPointer<KovFrmAusMese> finestra = finestra_;
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(f.SelErog()->Enabled());
}

TEST_F(FinestraAusiliaria, ConfermaRefusesBlankRequiredValuesAndWritesNothing)
{
    esegui(u"UPDATE AusMeseTab SET desp = 'TESTO', dat3 = '  '"_s);
    ASSERT_NE(apri(), nullptr);
    scrivi(10, ColDescrizione, u"cambiata"_s);
    // Emptying the cell leaves a single blank, which the check treats as missing.
    scrivi(1, ColValore, {});   // emptied: a single blank
    ASSERT_EQ(LeggiCella(grid_, 1, ColValore), u" "_s);
    // Snapshot after the edits are only on screen, so a write by the refused save would show as a
    // difference.
    const QStringList prima = tabelle();

    Fake::messaggi().mostrati.clear();
    premi(0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const Servizi::Messaggio& m = Fake::messaggi().mostrati.last();
    EXPECT_EQ(m.testo, u"Impossibile confermare!\nDati errati o incompleti."_s);
    EXPECT_EQ(m.icona, Servizi::Icona::Critico);
    EXPECT_EQ(m.titolo, finestra_->windowTitle());
    // Values 1 to 4 are all coloured as required, whether blank or filled.
    for (int riga = 1; riga <= 4; ++riga)
        EXPECT_EQ(ColoreCella(grid_, riga, ColValore), ColoriValidazione::ColoreObbligatorio) << riga;
    // Value 5 may stay empty.
    EXPECT_EQ(ColoreCella(grid_, 5, ColValore), 0u);
    EXPECT_EQ(tabelle(), prima);
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
}

TEST_F(FinestraAusiliaria, DateBoxesAcceptADateOrAMonthInValuesTwoToFour)
{
    esegui(u"UPDATE AusMeseTab SET desp = 'X', dat1 = '01/01/2024', dat2 = '01/02/2024', dat3 = '01/03/2024', "
           "dat4 = '01/04/2024'"_s);
    ASSERT_NE(apri(), nullptr);
    struct Caso {
        int riga;
        QString digitato;
        QString cella;   // the cell afterwards
        bool rifiutato;
        QString messaggio;
    };
    // In rows 2 to 4 digits alone are formatted as a date and day zero is taken, while a zero
    // month, month 13, day 32 or an empty box are refused; only day 32 also shows a message.
    const Caso casi[] = {
        {3, u"00052024"_s, u"00/05/2024"_s, false, {}},
        {2, u"15/05/2024"_s, u"15/05/2024"_s, false, {}},
        {2, u"00/00/2024"_s, u"15/05/2024"_s, true, {}},
        {3, u"00/00/2024"_s, u"00/05/2024"_s, true, {}},
        {4, u"00/00/2024"_s, u"01/03/2024"_s, true, {}},
        {4, u"00/13/2024"_s, u"01/03/2024"_s, true, {}},
        {4, u"15/00/2024"_s, u"01/03/2024"_s, true, {}},
        {2, {}, u"15/05/2024"_s, true, {}},
        {2, u"32/05/2024"_s, u"15/05/2024"_s, true, u"DATO NON VALIDO!!!"_s},
        {5, u"00/00/2024"_s, u"00/00/2024"_s, false, {}},
        {5, {}, u" "_s, false, {}},
        {5, u"29022024"_s, u"29/02/2024"_s, false, {}},
    };
    for (const Caso& c : casi) {
        const std::string nome = u"value %1 typed '%2'"_s.arg(c.riga).arg(c.digitato).toStdString();
        Fake::messaggi().mostrati.clear();
        const QString prima = LeggiCella(grid_, c.riga, ColValore);
        // The cell colour is reset first, so the later check sees only the mark left by this edit.
        ImpostaColoreCella(grid_, c.riga, ColValore, 0);
        QLineEdit* b = scrivi(c.riga, ColValore, c.digitato);
        ASSERT_NE(b, nullptr) << nome;
        EXPECT_EQ(b->objectName(), u"DT(0)"_s) << nome;
        // The box allows day zero in every row but 5.
        EXPECT_EQ(finestra_->GiornoZeroAmmesso(), c.riga != 5) << nome;
        EXPECT_EQ(LeggiCella(grid_, c.riga, ColValore), c.cella) << nome;
        EXPECT_EQ(b->isVisible(), c.rifiutato) << nome;
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggio.isEmpty() ? QStringList() : QStringList{c.messaggio})
            << nome;
        // A refused box keeps the focus and its invalid colour, and a click on another cell cannot
        // move away from it.
        if (c.rifiutato) {
            // The box cannot be left: a click on another cell keeps it.
            EXPECT_TRUE(b->hasFocus()) << nome;
            EXPECT_EQ(ColoreSfondo(b), ColoriValidazione::ColoreNonValido) << nome;
            EXPECT_EQ(ColoreCella(grid_, c.riga, ColValore), 0u) << nome;
            clicca(7, ColDescrizione);
            EXPECT_TRUE(b->isVisible()) << nome;
            EXPECT_EQ(grid_->currentRow(), c.riga) << nome;
            // Writing back the previous text is what lets the box be left, so the next case starts
            // with it closed.
            b->setText(prima);
            grid_->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            ASSERT_FALSE(b->isVisible()) << nome;
        } else {
            // The cell is marked as changed only when its text differs from before.
            EXPECT_EQ(ColoreCella(grid_, c.riga, ColValore), c.cella == prima ? 0u : ColoreModificato) << nome;
        }
    }

    // What the boxes took is what "&Conferma" writes.
    premi(0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    // The refused entries never reached the cells, so the save writes the last accepted date of
    // each row.
    EXPECT_EQ(leggi(u"SELECT dat1, dat2, dat3, dat4 FROM AusMeseTab"_s),
              QStringList{u"15/05/2024|00/05/2024|01/03/2024|29/02/2024"_s});
}

TEST_F(FinestraAusiliaria, NumbersTakeFiveDecimalsAndAnEmptyNumberIsSavedAsZero)
{
    valoriObbligatori();
    esegui(u"UPDATE AusMeseTab SET Val11 = 7"_s);
    ASSERT_NE(apri(), nullptr);
    QLineEdit* b = scrivi(10, ColValore, u"1234,5"_s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"ND(0)"_s);
    // A number box holds at most 18 characters and shows five decimals with thousands dots.
    EXPECT_EQ(b->maxLength(), 18);
    EXPECT_EQ(b->text(), u"1.234,50000"_s);
    EXPECT_EQ(LeggiCella(grid_, 10, ColValore), u"1.234,50000"_s);
    EXPECT_EQ(ColoreCella(grid_, 10, ColValore), ColoreModificato);
    // A point is typed as the decimal comma, the minus goes in front.
    scrivi(12, ColValore, u"2.25-"_s);
    EXPECT_EQ(LeggiCella(grid_, 12, ColValore), u"-2,25000"_s);
    scrivi(11, ColValore, {});
    // An emptied number stays empty on screen, yet the save writes 0.
    EXPECT_EQ(LeggiCella(grid_, 11, ColValore), QString());

    premi(0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(u"SELECT Val10, Val11, Val12, Val13 FROM AusMeseTab"_s), QStringList{u"1234,5|0|-2,25|0"_s});
    // Numbers are stored as real values, the emptied one included.
    EXPECT_EQ(leggi(u"SELECT typeof(Val10), typeof(Val11) FROM AusMeseTab"_s), QStringList{u"real|real"_s});

    // Emptied after a save, it is saved as 0; a value still in its open box reaches the cell before the save.
    scrivi(10, ColValore, {});
    clicca(13, ColValore);
    ASSERT_NE(boxVisibile(), nullptr);
    Digita(boxVisibile(), u"3"_s);
    premi(0);
    EXPECT_EQ(leggi(u"SELECT Val10, Val13 FROM AusMeseTab"_s), QStringList{u"0|3"_s});
    // The open box's value reached both the cell and the archive.
    EXPECT_EQ(LeggiCella(grid_, 13, ColValore), u"3,00000"_s);
}

TEST_F(FinestraAusiliaria, DescriptionsAreMarkedSavedAndUnmarked)
{
    valoriObbligatori();
    esegui(u"UPDATE AusMeseDes SET Deco = 'VECCHIA' WHERE IDDeco IN (3, 40)"_s);
    ASSERT_NE(apri(), nullptr);

    // At most 25 characters, in capitals.
    QLineEdit* b = scrivi(2, ColDescrizione, u"giorni lavorabili del mese corrente"_s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TM(0)"_s);
    EXPECT_EQ(b->maxLength(), 25);
    EXPECT_EQ(LeggiCella(grid_, 2, ColDescrizione), u"GIORNI LAVORABILI DEL MES"_s);
    EXPECT_EQ(ColoreCella(grid_, 2, ColDescrizione), ColoreModificato);
    scrivi(3, ColDescrizione, {});
    // An emptied description becomes a single blank and is saved that way.
    EXPECT_EQ(LeggiCella(grid_, 3, ColDescrizione), u" "_s);
    // Unchanged text leaves the cell unmarked.
    scrivi(40, ColDescrizione, u"vecchia"_s);
    // "vecchia" turns into the stored "VECCHIA", so the cell is not marked.
    EXPECT_EQ(ColoreCella(grid_, 40, ColDescrizione), 0u);

    premi(0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(u"SELECT IDDeco, Deco FROM AusMeseDes WHERE IDDeco IN (1, 2, 3, 40) ORDER BY IDDeco"_s),
              (QStringList{u"1|"_s, u"2|GIORNI LAVORABILI DEL MES"_s, u"3| "_s, u"40|VECCHIA"_s}));
    for (int riga = 1; riga <= 40; ++riga)
        for (int colonna : {ColDescrizione, ColValore})
            ASSERT_EQ(ColoreCella(grid_, riga, colonna), Vb::ColoreSistemaSfondoFinestra) << riga << "," << colonna;
    EXPECT_EQ(ColoreCella(grid_, 2, ColCodice), 0xE0E0E0u);
    EXPECT_EQ(boxVisibile(), nullptr);
}

TEST_F(FinestraAusiliaria, EnterWalksDownTheColumnAndWrapsToRowOne)
{
    valoriObbligatori();
    ASSERT_NE(apri(), nullptr);

    clicca(40, ColValore);
    QLineEdit* b = boxVisibile();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"ND(0)"_s);
    // Enter on row 40 wraps to row 1 in the same column and opens the box that row needs.
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(grid_->currentRow(), 1);
    EXPECT_EQ(grid_->currentColumn(), ColValore);
    b = boxVisibile();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TM(0)"_s);
    EXPECT_EQ(b->text(), u"MAGGIO"_s);
    EXPECT_TRUE(b->hasFocus());
    // Down through the dates into the numbers.
    const QString attese[] = {u"DT(0)"_s, u"DT(0)"_s, u"DT(0)"_s, u"DT(0)"_s, u"ND(0)"_s};
    for (int riga = 2; riga <= 6; ++riga) {
        Premi(boxVisibile(), Qt::Key_Return);
        EXPECT_EQ(grid_->currentRow(), riga);
        ASSERT_NE(boxVisibile(), nullptr) << riga;
        EXPECT_EQ(boxVisibile()->objectName(), attese[riga - 2]) << riga;
    }

    // The descriptions: down the same column, from row 40 to row 1.
    grid_->setFocus(Qt::OtherFocusReason);
    clicca(40, ColDescrizione);
    b = boxVisibile();
    ASSERT_NE(b, nullptr);
    Digita(b, u"ultima"_s);
    // The description column wraps from row 40 to row 1 as the value column does.
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(LeggiCella(grid_, 40, ColDescrizione), u"ULTIMA"_s);
    EXPECT_EQ(grid_->currentRow(), 1);
    EXPECT_EQ(grid_->currentColumn(), ColDescrizione);
    ASSERT_NE(boxVisibile(), nullptr);

    // A click on a value number opens nothing.
    grid_->setFocus(Qt::OtherFocusReason);
    // The code column opens no box, records no key and has no editor.
    clicca(5, ColCodice);
    EXPECT_EQ(boxVisibile(), nullptr);
    EXPECT_EQ(finestra_->UltimoTasto(), 0);
    EXPECT_FALSE(finestra_->ApriEditor());
}

// Closing with unsaved changes asks: No (by "C&hiudi", or by Esc once the box is closed by its own Esc) drops
// them, Cancel stays, Yes saves as "&Conferma" does; without changes nothing is asked.
TEST_F(FinestraAusiliaria, ChiudiAfterChangesAsksAndReopeningShowsWhatWasKept)
{
    valoriObbligatori();
    esegui(u"UPDATE AusMeseDes SET Deco = 'GIORNI' WHERE IDDeco = 6"_s);
    esegui(u"UPDATE AusMeseTab SET Val06 = 22"_s);
    frmMain& f = avvia();
    const QStringList prima = tabelle();
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    // Both ways of closing with the answer No are tried, once by button and once by two Esc
    // presses.
    for (const bool conEsc : {false, true}) {
        ASSERT_NE(apri(), nullptr) << conEsc;
        scrivi(6, ColDescrizione, u"altro"_s);
        scrivi(6, ColValore, u"99"_s);
        // The click opens the box of value 2, so in the Esc case the first Esc belongs to that
        // box.
        clicca(2, ColValore);
        QPointer<KovFrmAusMese> finestra = finestra_;
        Fake::messaggi().rispondi(Servizi::Risposta::No);
        if (conEsc) {
            // The first Esc is the box's: it closes, the window stays.
            QTest::keyClick(boxVisibile(), Qt::Key_Escape);
            EXPECT_EQ(boxVisibile(), nullptr);
            EXPECT_FALSE(finestra.isNull());
            QTest::keyClick(grid_, Qt::Key_Escape);
        } else {
            premi(1);
        }
        QTRY_VERIFY(finestra.isNull());
        EXPECT_EQ(Fake::messaggi().ultimo(), domanda) << conEsc;
        // With No the archive is unchanged and the window closes and frees the employer selector.
        EXPECT_EQ(tabelle(), prima) << conEsc;
        EXPECT_EQ(FinestreDatiAperte, 0) << conEsc;
        EXPECT_TRUE(f.SelErog()->Enabled()) << conEsc;
    }
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(LeggiCella(grid_, 6, ColDescrizione), u"GIORNI"_s);
    EXPECT_EQ(LeggiCella(grid_, 6, ColValore), u"22,00000"_s);

    scrivi(6, ColValore, u"33"_s);
    // Cancel keeps the window open and writes nothing.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    premi(1);
    ASSERT_NE(principale_->findChild<KovFrmAusMese*>(), nullptr);
    EXPECT_EQ(tabelle(), prima);
    QPointer<KovFrmAusMese> finestra = finestra_;
    // Yes saves before closing, as Conferma does.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(leggi(u"SELECT Val06 FROM AusMeseTab"_s), QStringList{u"33"_s});

    ASSERT_NE(apri(), nullptr);
    Fake::messaggi().mostrati.clear();
    finestra = finestra_;
    // With no changes Chiudi closes at once without a question.
    premi(1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(FinestraAusiliaria, AValueRowDeletedBehindTheWindowFailsTheSaveAndChangesNeitherTable)
{
    valoriObbligatori();
    ASSERT_NE(apri(), nullptr);
    scrivi(8, ColDescrizione, u"nuova"_s);
    scrivi(8, ColValore, u"5"_s);
    // The value row is removed behind the open window, so the save cannot write the values.
    esegui(u"DELETE FROM AusMeseTab"_s);
    const QStringList prima = tabelle();

    Fake::messaggi().mostrati.clear();
    premi(0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    // The description write is not kept either: both tables match the state before the save.
    EXPECT_EQ(tabelle(), prima);
    // The edits stay on screen, still marked.
    EXPECT_EQ(LeggiCella(grid_, 8, ColDescrizione), u"NUOVA"_s);
    EXPECT_EQ(ColoreCella(grid_, 8, ColDescrizione), ColoreModificato);
    EXPECT_EQ(ColoreCella(grid_, 8, ColValore), ColoreModificato);

    // With its row back the same grid saves.
    esegui(u"INSERT INTO AusMeseTab (desp) VALUES ('')"_s);
    premi(0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(u"SELECT desp, dat2, Val08 FROM AusMeseTab"_s), QStringList{u"MAGGIO|00/05/2024|5"_s});
    EXPECT_EQ(leggi(u"SELECT Deco FROM AusMeseDes WHERE IDDeco = 8"_s), QStringList{u"NUOVA"_s});
}

TEST_F(FinestraAusiliaria, TablesReadOnlyInPartKeepConfermaDisabled)
{
    struct Caso {
        const char16_t* nome;
        const char16_t* guasto;
        // With 30 descriptions the codes reach row 31 but the descriptions only row 30.
        int righeNumerate;   // the rows the load reached before it stopped
        bool messaggio;
    };
    const Caso casi[] = {
        {u"30 descriptions", u"DELETE FROM AusMeseDes WHERE IDDeco > 30", 31, true},
        {u"no value row", u"DELETE FROM AusMeseTab", 1, true},
        {u"no description", u"DELETE FROM AusMeseDes", 0, false},
    };
    avvia();
    esegui(u"UPDATE AusMeseDes SET Deco = 'D' || IDDeco"_s);
    for (const Caso& c : casi) {
        const std::string nome = QString::fromUtf16(c.nome).toStdString();
        const QStringList salvate = tabelle();
        esegui(QString::fromUtf16(c.guasto));
        Fake::messaggi().mostrati.clear();
        ASSERT_NE(apri(), nullptr) << nome;
        // Missing values or a short description table report an error; an empty description table
        // loads with no message.
        EXPECT_EQ(Fake::messaggi().mostrati.size(), c.messaggio ? 1 : 0) << nome;
        if (c.messaggio) {
            EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << nome;
        }
        EXPECT_FALSE(pulsante(0)->isEnabled()) << nome;
        for (int riga = 1; riga <= 40; ++riga) {
            const bool numerata = riga <= c.righeNumerate;
            EXPECT_EQ(LeggiCella(grid_, riga, ColCodice), numerata ? QString::number(riga) : QString())
                << nome << " row " << riga;
            EXPECT_EQ(LeggiCella(grid_, riga, ColDescrizione), numerata && riga <= 30 ? u"D%1"_s.arg(riga) : QString())
                << nome << " row " << riga;
        }
        EXPECT_EQ(finestra_->windowTitle(), u"Ausiliaria Mese "_s + TitoloErogante) << nome;
        EXPECT_EQ(FinestreDatiAperte, 1) << nome;
        // A direct call saves nothing either.
        finestra_->cmdPulsanti_Click(0);
        EXPECT_NE(stato(), u"Registrazione eseguita."_s) << nome;
        QPointer<KovFrmAusMese> finestra = finestra_;
        premi(1);
        QTRY_VERIFY(finestra.isNull());
        // Back to the tables as they were for the next case.
        esegui(u"DELETE FROM AusMeseDes"_s);
        esegui(u"DELETE FROM AusMeseTab"_s);
        // The recursive query rebuilds descriptions D1 to D40 and one value row, matching the
        // snapshot taken before the damage.
        esegui(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
               "INSERT INTO AusMeseDes (IDDeco, Deco) SELECT i, 'D' || i FROM n"_s);
        esegui(u"INSERT INTO AusMeseTab (desp) VALUES ('')"_s);
        ASSERT_EQ(tabelle(), salvate) << nome;
    }
}

// The save without a window: descriptions pair with the rows by IDDeco order, and a save that cannot write
// everything writes nothing.
TEST_F(FinestraAusiliaria, SaveWritesByPositionOrNothingAtAll)
{
    // Description 40 is moved to IDDeco 45, so the save's pairing by IDDeco order puts the
    // fortieth text there.
    esegui(u"UPDATE AusMeseDes SET IDDeco = 45 WHERE IDDeco = 40"_s);
    const Connessione cn = ApriConnessione(archivio04());
    QStringList descrizioni, valori;
    for (int i = 1; i <= 40; ++i) {
        descrizioni << u"D%1"_s.arg(i);
        // Values 1 to 5 are text; from 6 on, value i is i,5, for example 6,5.
        valori << (i <= 5 ? u"T%1"_s.arg(i) : u"%1,5"_s.arg(i));
    }
    // Value 7 is only blanks and is saved as 0.
    valori[6] = u"  "_s;
    ASSERT_TRUE(SalvaAusMese(cn, descrizioni, valori));
    EXPECT_EQ(leggi(u"SELECT IDDeco, Deco FROM AusMeseDes WHERE IDDeco > 38 ORDER BY IDDeco"_s),
              (QStringList{u"39|D39"_s, u"45|D40"_s}));
    EXPECT_EQ(leggi(u"SELECT desp, dat4, Val06, Val07, Val40 FROM AusMeseTab"_s),
              QStringList{u"T1|T5|6,5|0|40,5"_s});

    struct Caso {
        const char16_t* nome;
        const char16_t* guasto;   // run before the save, on the archive
        int valore;               // 0: none; else the value given a text that is not a number
    };
    const Caso casi[] = {
        {u"39 descriptions", u"DELETE FROM AusMeseDes WHERE IDDeco = 45", 0},
        {u"no value row", u"DELETE FROM AusMeseTab", 0},
        {u"a value that is not a number", u"SELECT 1", 12},
    };
    for (const Caso& c : casi) {
        const std::string nome = QString::fromUtf16(c.nome).toStdString();
        esegui(QString::fromUtf16(c.guasto));
        const QStringList dopoGuasto = tabelle();
        QStringList altre = valori;
        if (c.valore)
            altre[c.valore - 1] = u"12a"_s;
        // D becomes N in every description, so any partial write would show in the tables.
        const QStringList altreDescrizioni = QStringList(descrizioni).replaceInStrings(u"D"_s, u"N"_s);
        const Esito e = SalvaAusMese(cn, altreDescrizioni, altre);
        EXPECT_FALSE(e) << nome;
        EXPECT_EQ(tabelle(), dopoGuasto) << nome;
        // Both tables whole again for the next case.
        esegui(u"INSERT INTO AusMeseTab (desp) SELECT 'T1' WHERE NOT EXISTS (SELECT * FROM AusMeseTab)"_s);
        esegui(u"INSERT OR IGNORE INTO AusMeseDes (IDDeco, Deco) VALUES (45, 'D40')"_s);
    }
}
