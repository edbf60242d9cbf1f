// The data-field catalogue as the user meets it: opened through the (hidden) Percipienti menu item of the started
// program on employer 1 of a fresh program folder, driven by the names of its controls.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmCampiDP.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>

using namespace Qt::StringLiterals;

class FinestraCampiDP : public ProgrammaProva {
protected:
    QString archivio04() const { return QDir(dirDati()).filePath(u"001ARC04.mdb"_s); }
    void esegui(const QString& sql) const
    {
        // A failing statement stops the test and reports the SQL together with the error.
        const Esito e = ApriConnessione(archivio04()).esegui(sql);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // Each row is one string of fields joined by '|', with Null for a database null, as the
    // expectations below read them.
    QStringList leggi(const QString& sql) const { return RigheQuery(archivio04(), sql); }

    KovFrmCampiDP* apri()
    {
        // The menu item must be hidden, yet running it by name opens the window; the result is
        // null when the window did not open.
        principale_ = AvviaProgrammaProva();
        EXPECT_FALSE(principale_->voce(u"mnuPerc"_s, 1)->isVisible());
        principale_->esegui(u"mnuPerc"_s, 1);
        QApplication::processEvents();
        finestra_ = principale_->findChild<KovFrmCampiDP*>(u"KovFrmCampiDP"_s);
        return finestra_;
    }
    QTableWidget* griglia(int k) const { return finestra_->Grid(k); }
    void scheda(int k) const
    {
        trova<QTabWidget>(finestra_, u"SSTab1"_s)->setCurrentIndex(k);
        QApplication::processEvents();
    }
    // The description editor laid over a grid now, if any.
    QLineEdit* editor() const
    {
        // More than one box is named TM(0); only the visible one is the open editor.
        for (QLineEdit* b : finestra_->findChildren<QLineEdit*>(u"TM(0)"_s))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    // Opens the editor on a description, types the text in place of its own and ends with Enter.
    QLineEdit* scrivi(int k, int riga, const QString& testo) const
    {
        // A click on column 2 opens the editor.
        CliccaCella(griglia(k), riga, 2);
        QLineEdit* b = editor();
        EXPECT_NE(b, nullptr) << riga;
        if (!b)
            return nullptr;
        b->clear();
        Digita(b, testo);
        Premi(b, Qt::Key_Return);
        QApplication::processEvents();
        return b;
    }
    void riempi(const QString& nome, const QString& testo) const { RiempiCasella(finestra_, nome, testo); }
    // Pannello(2) is the main window's status panel that the save writes to.
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    KovFrmCampiDP* finestra_ = nullptr;
};

TEST_F(FinestraCampiDP, OpensOnTheThreeRangesAndLocksTheEmployerWhileOpen)
{
    esegui(u"UPDATE CampiDP SET Deco = 'DP ' || IDDP WHERE IDDP IN (101, 300, 2000)"_s);
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(finestra_->windowTitle(), u"Campi dati generali "_s + TitoloErogante);
    EXPECT_TRUE(principale_->AreaFinestre()->activeSubWindow()->isMaximized());
    // While the window is open it is counted as a data window, and the employer cannot be changed.
    EXPECT_EQ(FinestreDatiAperte, 1);
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    const struct {
        int griglia, righe, riga;
        QString dp;
    } casi[] = {{0, 151, 1, u"101"_s}, {1, 51, 50, u"300"_s}, {2, 1701, 1700, u"2000"_s}, {0, 151, 33, u"133"_s}};
    for (const auto& c : casi) {
        QTableWidget* g = griglia(c.griglia);
        EXPECT_EQ(g->rowCount(), c.righe);
        EXPECT_EQ(LeggiCella(g, 0, 1), u"DP"_s);
        EXPECT_EQ(LeggiCella(g, 0, 2), u"Descrizione"_s);
        EXPECT_EQ(LeggiCella(g, c.riga, 1), c.dp);
        EXPECT_EQ(LeggiCella(g, c.riga, 2), c.dp == u"133"_s ? u"Qualifica"_s : u"DP "_s + c.dp);
        // The DP column is grey.
        EXPECT_EQ(ColoreCella(g, c.riga, 1), 0xE0E0E0u);
    }
    const QStringList schede{u"&Codici"_s, u"&Date"_s, u"&Numeri"_s};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(trova<QTabWidget>(finestra_, u"SSTab1"_s)->tabText(k), schede[k]);
    // TN(11) takes the numbers of grid 2.
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TN(11)"_s)->toolTip(), u"Valori validi: 301 .. 2000"_s);
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TN(11)"_s)->maxLength(), 4);
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TX(26)"_s)->maxLength(), 40);

    // The Chiudi button releases the count and the employer selector.
    CliccaPulsante(finestra_, 1);
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
}

TEST_F(FinestraCampiDP, DescriptionsAreTypedInCapitalsMarkedSavedAndUnmarked)
{
    esegui(u"UPDATE CampiDP SET Deco = 'ORE LAVORATE' WHERE IDDP = 305"_s);
    ASSERT_NE(apri(), nullptr);

    // Lower case is shown in capitals, at most 26 characters, and the cell is marked as changed.
    QLineEdit* b = scrivi(0, 2, u"codice d'esempio"_s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->maxLength(), 26);
    EXPECT_EQ(LeggiCella(griglia(0), 2, 2), u"CODICE D'ESEMPIO"_s);
    EXPECT_EQ(ColoreCella(griglia(0), 2, 2), ColoreModificato);
    // Maschera has one bit for each grid with edits: 1 for grid 0, so after grid 1 it reads 3.
    EXPECT_EQ(finestra_->Maschera(), 1);
    // Enter went on to the next description and opened its editor.
    EXPECT_EQ(griglia(0)->currentRow(), 3);
    ASSERT_NE(editor(), nullptr);
    Premi(editor(), Qt::Key_Escape);

    // An unchanged text marks nothing.
    scheda(2);
    scrivi(2, 5, u"ore lavorate"_s);
    // Colour 0 means that the cell is not marked.
    EXPECT_EQ(ColoreCella(griglia(2), 5, 2), 0u);
    EXPECT_EQ(finestra_->Maschera(), 1);
    // Enter on the last row goes on to the first.
    scheda(1);
    scrivi(1, 50, u"fine"_s);
    EXPECT_EQ(finestra_->Maschera(), 3);
    EXPECT_EQ(griglia(1)->currentRow(), 1);
    EXPECT_EQ(griglia(1)->currentColumn(), 2);
    ASSERT_NE(editor(), nullptr);
    // The focus goes to the grid, away from the editor that the wrap opened, before the save.
    griglia(1)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();

    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    // DP 305 kept its old text, which the unchanged edit did not alter.
    EXPECT_EQ(leggi(u"SELECT IDDP, Deco FROM CampiDP WHERE IDDP IN (102, 300, 305) ORDER BY IDDP"_s),
              (QStringList{u"102|CODICE D'ESEMPIO"_s, u"300|FINE"_s, u"305|ORE LAVORATE"_s}));
    // After a successful save every description cell of every grid goes back to the system
    // background colour.
    for (int k = 0; k < 3; ++k)
        for (int r = 1; r < griglia(k)->rowCount(); ++r)
            ASSERT_EQ(ColoreCella(griglia(k), r, 2), Vb::ColoreSistemaSfondoFinestra) << k << "," << r;
}

TEST_F(FinestraCampiDP, AFailedSaveKeepsEveryMarkAndShowsNoConfirmation)
{
    // Only the update of DP 2000 is refused, yet DP 101 must stay Null, so a refused save writes
    // none of the descriptions.
    esegui(u"CREATE TRIGGER rifiuta BEFORE UPDATE ON CampiDP WHEN NEW.IDDP = 2000 "
           "BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"_s);
    ASSERT_NE(apri(), nullptr);
    scrivi(0, 1, u"primo"_s);
    scheda(2);
    scrivi(2, 1700, u"ultimo"_s);
    griglia(2)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    Fake::messaggi().mostrati.clear();

    CliccaPulsante(finestra_, 0);
    // Exactly one box, the error; no confirmation in the status panel.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(ColoreCella(griglia(0), 1, 2), ColoreModificato);
    EXPECT_EQ(ColoreCella(griglia(2), 1700, 2), ColoreModificato);
    EXPECT_EQ(leggi(u"SELECT Deco FROM CampiDP WHERE IDDP = 101"_s), QStringList{u"Null"_s});

    // The marks are still in place, so a second save writes both descriptions.
    esegui(u"DROP TRIGGER rifiuta"_s);
    CliccaPulsante(finestra_, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(u"SELECT Deco FROM CampiDP WHERE IDDP IN (101, 2000) ORDER BY IDDP"_s),
              (QStringList{u"PRIMO"_s, u"ULTIMO"_s}));
}

// Closing with unsaved descriptions asks: Yes runs the save (one that fails keeps the window), Cancel stays,
// No closes without writing.
TEST_F(FinestraCampiDP, ChiudiWithUnsavedDescriptionsAsks)
{
    // Every update is refused, so a save that is answered Sì fails.
    esegui(u"CREATE TRIGGER rifiuta BEFORE UPDATE ON CampiDP BEGIN SELECT RAISE(ABORT, 'rifiutato'); END"_s);
    ASSERT_NE(apri(), nullptr);
    scrivi(0, 1, u"primo"_s);
    Premi(editor(), Qt::Key_Escape);
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    // Sì brings the question and then the error box, two messages; Annulla brings the question
    // only. In both cases the window stays open.
    for (const Servizi::Risposta risposta : {Servizi::Risposta::Si, Servizi::Risposta::Annulla}) {
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(risposta);
        CliccaPulsante(finestra_, 1);
        ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
        EXPECT_EQ(Fake::messaggi().mostrati.first().testo, domanda);
        EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, finestra_->windowTitle());
        // A failing save has its error box and the window stays.
        EXPECT_EQ(Fake::messaggi().mostrati.size(), risposta == Servizi::Risposta::Si ? 2 : 1);
        ASSERT_NE(principale_->findChild<KovFrmCampiDP*>(), nullptr);
    }
    // Closing may be deferred, so the window's deletion is awaited through a QPointer.
    QPointer<KovFrmCampiDP> finestra = finestra_;
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(finestra_, 1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(leggi(u"SELECT Deco FROM CampiDP WHERE IDDP = 101"_s), QStringList{u"Null"_s});
}

TEST_F(FinestraCampiDP, VaiAMovesOnlyToANumberOfItsRange)
{
    ASSERT_NE(apri(), nullptr);
    const struct {
        int scheda;
        QString box, testo, messaggio;
        int riga;   // the current row after; -1: unchanged
    } casi[] = {
        {0, u"TN(9)"_s, u""_s, {}, -1},
        {0, u"TN(9)"_s, u"0"_s, {}, -1},
        {0, u"TN(9)"_s, u"99"_s, u"DATO NON VALIDO!!!"_s, -1},
        {2, u"TN(11)"_s, u"2000"_s, {}, 1700},
        {1, u"TN(10)"_s, u"260"_s, {}, 10},
    };
    for (const auto& c : casi) {
        const std::string nome = (c.box + u" "_s + c.testo).toStdString();
        scheda(c.scheda);
        QTableWidget* g = griglia(c.scheda);
        {
            // Blocked, so that putting the current cell back on row 1 fires none of the grid's
            // handlers.
            const QSignalBlocker blocco(g);
            g->setCurrentCell(1, 1);
        }
        Fake::messaggi().mostrati.clear();
        riempi(c.box, c.testo);
        auto* box = trova<CasellaIO>(finestra_, c.box);
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggio.isEmpty() ? QStringList() : QStringList{c.messaggio})
            << nome;
        if (!c.messaggio.isEmpty()) {
            EXPECT_TRUE(box->hasFocus()) << nome;
            EXPECT_EQ(box->colore(), ColoriValidazione::ColoreNonValido) << nome;
            // The refused box is emptied and left, so that the next case starts clean.
            box->clear();
            g->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            continue;
        }
        // A number that was accepted empties the box and clears its colour.
        EXPECT_EQ(box->text(), QString()) << nome;
        EXPECT_EQ(box->colore(), Vb::ColoreSistemaSfondoFinestra) << nome;
        EXPECT_EQ(g->currentRow(), c.riga < 0 ? 1 : c.riga) << nome;
        if (c.riga > 0) {
            // The last row goes as high as the grid scrolls.
            EXPECT_EQ(RigaInAlto(g), c.riga == g->rowCount() - 1 ? RigaInAlto(g) : c.riga) << nome;
            EXPECT_TRUE(RigaVisibile(g, c.riga)) << nome;
            EXPECT_GT(RigaInAlto(g), 1) << nome;
            EXPECT_TRUE(g->hasFocus()) << nome;
        }
        EXPECT_EQ(editor(), nullptr) << nome;
    }
}

TEST_F(FinestraCampiDP, CercaFindsEitherCaseAndAsksWhetherToGoOn)
{
    esegui(u"UPDATE CampiDP SET Deco = 'Ore ordinarie' WHERE IDDP = 310"_s);
    esegui(u"UPDATE CampiDP SET Deco = 'MAGGIORE' WHERE IDDP = 1200"_s);
    ASSERT_NE(apri(), nullptr);
    scheda(2);

    // Yes after the last hit: the rows run out.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::Ok);
    // "ore" matches "Ore ordinarie" and "MAGGIORE", whatever the case.
    riempi(u"TX(27)"_s, u"ore"_s);
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{u"Trovata ricorrenza in DP 310\nOre ordinarie\n\nContinuare la ricerca?"_s,
                           u"Trovata ricorrenza in DP 1200\nMAGGIORE\n\nContinuare la ricerca?"_s,
                           u"Nessuna ricorrenza trovata!"_s}));
    const Servizi::Messaggio& domanda = Fake::messaggi().mostrati.first();
    // The question offers Sì, No and Annulla, with No as the default.
    EXPECT_EQ(domanda.pulsanti, Servizi::Pulsanti::SiNoAnnulla);
    EXPECT_EQ(domanda.predefinita, Servizi::Risposta::No);
    // The current row stays on the last hit, row 900 (DP 1200), and the searched text is kept.
    EXPECT_EQ(griglia(2)->currentRow(), 900);
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TX(27)"_s)->text(), u"ore"_s);

    // No at the first hit: the box is emptied.
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // No at the first hit, DP 310, leaves row 10 current at the top, empties the box and opens no
    // editor.
    riempi(u"TX(27)"_s, u"ORE"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(griglia(2)->currentRow(), 10);
    EXPECT_EQ(RigaInAlto(griglia(2)), 10);
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TX(27)"_s)->text(), QString());
    EXPECT_EQ(editor(), nullptr);
}
