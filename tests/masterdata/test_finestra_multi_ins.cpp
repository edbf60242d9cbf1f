// The personalised entry as the user meets it: mode 0 opened through the (hidden) Percipienti menu item of the
// started program on employer 1 of a fresh program folder, mode 1 and "Elabora cedolino" through Init; driven by
// the names of the controls, the effects read back from the archives.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelOnlyDip.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmMultiIns.h"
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
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// The fixture list: list row -> field number, in both modes.
struct VoceElenco {
    // List row as stored in IDCampo; row 0 of the grid is the heading, so list rows are grid rows
    // 1 to 200.
    int riga;
    // Stored into IDDP. A null QVariant writes NULL, which the grid shows as number "0" with empty
    // description and value, like a row numbered 0.
    QVariant numero;
};

// Parameterised on the mode: 0 works on the list CampiPer and the DP tables of archive 05, 1 on
// CampiPerVM and the VarDP tables of archive 07. Lists and descriptions live in archive 04.
class FinestraMultiIns : public ProgrammaProva, public ::testing::WithParamInterface<short> {
protected:
    // Every test starts from the same two workers, so an expected value traces back to one
    // statement below.
    void SetUp() override
    {
        // Base set-up first; everything below writes through archivio() into employer 001's
        // archives in dirDati().
        ProgrammaProva::SetUp();
        // Worker 1 with a row in every table, worker 2 with rows only in NumDP01 and VarDP01.
        esegui(4, u"DELETE FROM AnaDP"_s);
        // Codes and dates live only in archive 05, so the VM mode never reads them.
        for (const QString& t : {u"CodiciDP"_s, u"DateDP"_s})
            esegui(5, u"DELETE FROM %1"_s.arg(t));
        // Ten numbered tables per kind, named with a two-digit suffix: t = 3 gives NumDP03 and
        // VarDP03.
        for (int t = 1; t <= 10; ++t) {
            esegui(5, u"DELETE FROM NumDP%1"_s.arg(t, 2, 10, QChar(u'0')));
            esegui(7, u"DELETE FROM VarDP%1"_s.arg(t, 2, 10, QChar(u'0')));
        }
        // Both workers are MARIO; the surname tells them apart.
        for (int codice : {1, 2})
            esegui(4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, ?, ?)"_s,
                   {codice, codice == 1 ? u"ROSSI"_s : u"VERDI"_s, u"MARIO"_s});
        esegui(5, u"INSERT INTO CodiciDP (CodDipendente, DP101) VALUES (1, 'A')"_s);
        esegui(5, u"INSERT INTO DateDP (CodDipendente, DP251) VALUES (1, '15/05/2024')"_s);
        // An empty row for worker 1 in each numbered table, so the UPDATEs below have a row to
        // change.
        for (int t = 1; t <= 10; ++t) {
            const QString due = u"%1"_s.arg(t, 2, 10, QChar(u'0'));
            esegui(5, u"INSERT INTO NumDP%1 (CodDipendente) VALUES (1)"_s.arg(due));
            esegui(7, u"INSERT INTO VarDP%1 (CodDipendente) VALUES (1)"_s.arg(due));
        }
        // Worker 2's only rows, with 7 in the first field, which the tests read as "7,00000".
        esegui(5, u"INSERT INTO NumDP01 (CodDipendente, DP301) VALUES (2, 7)"_s);
        esegui(7, u"INSERT INTO VarDP01 (CodDipendente, VM1) VALUES (2, 7)"_s);
        // DP470 left NULL: in mode 0 it shows "0,00000", not an empty cell.
        esegui(5, u"UPDATE NumDP01 SET DP301 = 1234.5, DP470 = NULL WHERE CodDipendente = 1"_s);
        // 1500 sits in NumDP08 and 999 in VarDP10: the tests that type these numbers expect
        // "3,00000", and the trigger test blocks exactly these tables.
        esegui(5, u"UPDATE NumDP08 SET DP1500 = 3 WHERE CodDipendente = 1"_s);
        esegui(7, u"UPDATE VarDP01 SET VM1 = 1234.5 WHERE CodDipendente = 1"_s);
        esegui(7, u"UPDATE VarDP10 SET VM999 = 3 WHERE CodDipendente = 1"_s);
        // Each field's description becomes "DESCR " plus its number, e.g. 301 gives "DESCR 301".
        esegui(4, u"UPDATE CampiDP SET Deco = 'DESCR ' || IDDP"_s);
        // Same for the pay items: Covo 100 gives "VOCE 100".
        esegui(4, u"UPDATE TeSCa SET Devo = 'VOCE ' || Covo"_s);
        // Items 1, 100, 101 and 999 are made sure to exist, with INSERT OR IGNORE leaving existing
        // rows alone; 1000 is never added, which is how the VM mode meets an invalid item.
        if (conta(4, u"SELECT COUNT(*) FROM TeSCa WHERE Covo IN (1, 100, 101, 999)"_s) < 4)
            for (int covo : {1, 100, 101, 999})
                esegui(4, u"INSERT OR IGNORE INTO TeSCa (Covo, Devo) VALUES (?, ?)"_s,
                       {covo, u"VOCE %1"_s.arg(covo)});
    }

    // Archive of employer 001 with a zero-padded number: 4 gives "001ARC04.mdb".
    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    // One connection per statement. A failed statement fails the test showing the SQL and the
    // error's description.
    void esegui(int numero, const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = ApriConnessione(archivio(numero)).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // First column of the first row as an integer; -1 when the query returns no rows.
    qint64 conta(int numero, const QString& sql) const
    {
        const QStringList r = RigheQuery(archivio(numero), sql);
        return r.isEmpty() ? -1 : r.first().toLongLong();
    }
    // One string per row, columns joined by '|' and NULL read back as "Null", as the expectations
    // below show.
    QStringList leggi(int numero, const QString& sql) const { return RigheQuery(archivio(numero), sql); }
    QString elenco() const { return GetParam() == 0 ? u"CampiPer"_s : u"CampiPerVM"_s; }
    // Only the rows named are changed; an UPDATE on a row absent from the list changes nothing.
    void elenca(const QList<VoceElenco>& voci) const
    {
        for (const VoceElenco& v : voci)
            esegui(4, u"UPDATE %1 SET IDDP = ? WHERE IDCampo = ?"_s.arg(elenco()), {v.numero, v.riga});
    }

    // The window is looked up by object name after one round of events. A null return means it
    // never opened, and each test asserts against that.
    KovFrmMultiIns* apri(short tipo, bool elaborazione = false)
    {
        principale_ = AvviaProgrammaProva();
        if (tipo == 0 && !elaborazione) {
            // Mode 0 is reached through menu item 4 of mnuPerc even though it is not visible.
            EXPECT_FALSE(principale_->voce(u"mnuPerc"_s, 4)->isVisible());
            principale_->esegui(u"mnuPerc"_s, 4);
        } else {
            // Mode 1 and "Elabora cedolino" go straight to Init on the shared window.
            KovFrmMultiIns::finestra()->Init(tipo, elaborazione);
        }
        QApplication::processEvents();
        f_ = principale_->findChild<KovFrmMultiIns*>(u"KovFrmMultiIns"_s);
        g_ = f_ ? f_->Grid() : nullptr;
        return f_;
    }
    // The box laid over the grid now, if any.
    QLineEdit* editor() const
    {
        // One box per kind of value: TN(0) for the number, ND(0) for numbers, TM(0) for text,
        // DT(0) for dates. The first one visible is the one over the grid.
        for (const QString& nome : {u"TN(0)"_s, u"TM(0)"_s, u"DT(0)"_s, u"ND(0)"_s})
            for (QLineEdit* b : f_->findChildren<QLineEdit*>(nome))
                if (b->isVisible())
                    return b;
        return nullptr;
    }
    // Opens the box of a cell, types the text in place of its own and leaves it for the grid.
    QLineEdit* scrivi(int riga, int colonna, const QString& testo, bool invio = false, bool incolla = false) const
    {
        // The click is what lays a box over the cell; a cell that takes no box gives a failed
        // expectation and nullptr.
        CliccaCella(g_, riga, colonna);
        QLineEdit* b = editor();
        EXPECT_NE(b, nullptr) << riga << "," << colonna;
        if (!b)
            return nullptr;
        // Clearing first makes the text replace the cell's own value rather than add to it.
        b->clear();
        if (incolla)
            b->insert(testo);   // as pasted: the key filter would turn the thousands point into a comma
        else
            Digita(b, testo);
        // Enter leaves through the box's own key handling, which moves on to the next row;
        // otherwise focus goes back to the grid.
        if (invio)
            Premi(b, Qt::Key_Return);
        else
            g_->setFocus(Qt::OtherFocusReason);
        // Two rounds of events are run before the caller reads the grid back.
        QApplication::processEvents();
        QApplication::processEvents();
        return b;
    }
    void riempi(const QString& nome, const QString& testo) const { RiempiCasella(f_, nome, testo); }
    void scegli(int codice) const
    {
        // Sets the worker code directly on the selector. If values are unsaved, the window's
        // question is answered by the next queued fake reply.
        trova<IOSelDip>(f_, u"SelDip"_s)->setCodDipendente(codice);
        QApplication::processEvents();
    }
    QString cella(int riga, int colonna) const { return LeggiCella(g_, riga, colonna); }
    // Text of the main window's status pane 2, where "Registrazione eseguita." appears after a
    // save.
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    // Both are set by apri() and stay null until it runs.
    KovFrmMultiIns* f_ = nullptr;
    QTableWidget* g_ = nullptr;
};

} // namespace

TEST_P(FinestraMultiIns, LoadsTheListTheDescriptionsAndThePickedWorkersValues)
{
    const bool dp = GetParam() == 0;
    // Mode 0 mixes kinds: 301 and 470 numeric, 101 a code, 251 a date, 2000 numeric in NumDP10,
    // row 5 null. Mode 1 uses 1000 as an item TeSCa lacks.
    if (dp)
        elenca({{1, 301}, {2, 470}, {3, 101}, {4, 251}, {5, QVariant()}, {6, 2000}});
    else
        elenca({{1, 1}, {2, 999}, {3, 1000}, {4, QVariant()}, {5, 100}});
    ASSERT_NE(apri(GetParam()), nullptr);
    // Opening shows no message box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(f_->windowTitle(), (dp ? u"Dati generali percipienti (Inserimento personalizzato)"_s
                                     : u"Varianti Mensili percipienti (Inserimento personalizzato)"_s)
                                     + TitoloErogante);
    EXPECT_EQ(FinestreDatiAperte, 1);
    // The employer selector stays disabled while the window is open and is enabled again on close.
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_FALSE(trova<QWidget>(f_, u"cmdPulsanti(2)"_s)->isVisible());
    // Heading row plus list rows 1 to 200.
    ASSERT_EQ(g_->rowCount(), 201);
    ASSERT_EQ(g_->columnCount(), 4);
    EXPECT_EQ(cella(0, 1), dp ? u"DP"_s : u"VM"_s);
    EXPECT_EQ(cella(0, 3), u"Valore"_s);

    struct Atteso {
        int riga;
        QString numero, descrizione, valore;
    };
    // Numbers use a thousands point and five decimals: 1234.5 becomes "1.234,50000". A null VM100
    // shows empty, while a null DP470 or DP2000 shows "0,00000".
    const QList<Atteso> attesi =
        dp ? QList<Atteso>{{1, u"301"_s, u"DESCR 301"_s, u"1.234,50000"_s},
                           {2, u"470"_s, u"DESCR 470"_s, u"0,00000"_s},
                           {3, u"101"_s, u"DESCR 101"_s, u"A"_s},
                           {4, u"251"_s, u"DESCR 251"_s, u"15/05/2024"_s},
                           {5, u"0"_s, {}, {}},
                           {6, u"2000"_s, u"DESCR 2000"_s, u"0,00000"_s},
                           {200, u"0"_s, {}, {}}}
           : QList<Atteso>{{1, u"1"_s, u"VOCE 1"_s, u"1.234,50000"_s},
                           {2, u"999"_s, u"VOCE 999"_s, u"3,00000"_s},
                           {3, u"1000"_s, u"CODICE VOCE NON VALIDO!!!"_s, {}},
                           {4, u"0"_s, {}, {}},
                           {5, u"100"_s, u"VOCE 100"_s, {}}};
    for (const Atteso& a : attesi) {
        EXPECT_EQ(cella(a.riga, 1), a.numero) << a.riga;
        EXPECT_EQ(cella(a.riga, 2), a.descrizione) << a.riga;
        EXPECT_EQ(cella(a.riga, 3), a.valore) << a.riga;
    }
    // The description column is painted light grey.
    EXPECT_EQ(ColoreCella(g_, 1, 2), 0xE0E0E0u);
    if (!dp) {
        // 1000 stands on its row as an empty one: no box over its value.
        CliccaCella(g_, 3, 3);
        EXPECT_EQ(editor(), nullptr);
    }

    // Worker 2 has no row in most tables: those fields show empty values.
    scegli(2);
    EXPECT_EQ(cella(1, 3), u"7,00000"_s);
    if (dp) {
        EXPECT_EQ(cella(3, 3), QString());
        EXPECT_EQ(cella(4, 3), QString());
        EXPECT_EQ(cella(6, 3), u"0,00000"_s);
    } else {
        EXPECT_EQ(cella(2, 3), QString());
    }
    // Button 1 closes the window.
    CliccaPulsante(f_, 1);
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
}

TEST_P(FinestraMultiIns, NumbersOnTheListAreCheckedAndFillTheirRow)
{
    const bool dp = GetParam() == 0;
    const QString nuovo = dp ? u"1500"_s : u"999"_s;
    // Rows 1 and 2 start unnumbered, so each typed number is new to the list except where it
    // repeats.
    elenca({{1, 0}, {2, 0}, {3, dp ? 301 : 1}});
    ASSERT_NE(apri(GetParam()), nullptr);

    QLineEdit* b = scrivi(1, 1, nuovo);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"TN(0)"_s);
    // The number box is limited to four digits for DP and three for VM.
    EXPECT_EQ(b->maxLength(), dp ? 4 : 3);
    EXPECT_EQ(cella(1, 1), nuovo);
    // A valid number fills its row at once: description from the archive and the worker's value
    // ("3,00000" from the set-up).
    EXPECT_EQ(cella(1, 2), (dp ? u"DESCR "_s : u"VOCE "_s) + nuovo);
    EXPECT_EQ(cella(1, 3), u"3,00000"_s);
    EXPECT_EQ(ColoreCella(g_, 1, 1), ColoriValidazione::ColoreValido);

    // The same number on another row.
    Fake::messaggi().mostrati.clear();
    scrivi(2, 1, nuovo);
    // A number already on another row is refused with this message; the cell goes back to 0 and
    // loses its colour.
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Chiave già esistente!"_s});
    EXPECT_EQ(cella(2, 1), u"0"_s);
    EXPECT_EQ(ColoreCella(g_, 2, 1), 0u);

    // Emptied: 0, the row emptied.
    scrivi(3, 1, {});
    EXPECT_EQ(cella(3, 1), u"0"_s);
    EXPECT_EQ(cella(3, 2), QString());
    EXPECT_EQ(cella(3, 3), QString());

    if (dp) {
        // 50 is refused and holds the box.
        Fake::messaggi().mostrati.clear();
        // 50 is no valid DP number: the message is shown, the box stays open and the cell keeps
        // "50" until a valid value (0) is typed.
        QLineEdit* r = scrivi(2, 1, u"50"_s);
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
        EXPECT_EQ(editor(), r);
        EXPECT_EQ(cella(2, 1), u"50"_s);
        r->clear();
        Digita(r, u"0"_s);
        g_->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(editor(), nullptr);
    }

    // Another worker, the values dropped as the user says: the list changes stay marked and are saved with the
    // next "&Conferma".
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // Answering No drops the values but not the list edits: row 1 keeps its valid colour.
    scegli(2);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_EQ(ColoreCella(g_, 1, 1), ColoriValidazione::ColoreValido);

    // The arrows onto the value of a row numbered 0 open nothing; onto a numbered row its box.
    g_->setFocus(Qt::OtherFocusReason);
    // Row 2 is numbered 0, so moving onto its value opens no box; row 1 is numbered and opens
    // ND(0).
    g_->setCurrentCell(2, 2);
    QApplication::processEvents();
    Premi(g_, Qt::Key_Right);
    EXPECT_EQ(g_->currentColumn(), 3);
    EXPECT_EQ(editor(), nullptr);
    Premi(g_, Qt::Key_Up);
    EXPECT_EQ(g_->currentRow(), 1);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->objectName(), u"ND(0)"_s);
    g_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();

    // Button 0 ("&Conferma") saves the list, writing the new number and the two zeros.
    CliccaPulsante(f_, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(4, u"SELECT IDCampo, IDDP FROM %1 WHERE IDCampo <= 3 ORDER BY IDCampo"_s.arg(elenco())),
              (QStringList{u"1|"_s + nuovo, u"2|0"_s, u"3|0"_s}));
    // Once saved, the mark colour goes back to the window background.
    EXPECT_EQ(ColoreCella(g_, 1, 1), Vb::ColoreSistemaSfondoFinestra);
}

TEST_P(FinestraMultiIns, ValuesAreEditedSavedIntoTheirTablesAndASecondConfermaWritesNothing)
{
    const bool dp = GetParam() == 0;
    // Rows of different tables and kinds are edited together, so one save must reach each table.
    // Row 200 is also numbered to test the wrap of Enter.
    if (dp)
        elenca({{1, 470}, {2, 471}, {3, 2000}, {4, 101}, {5, 251}, {6, 252}, {200, 301}});
    else
        elenca({{1, 100}, {2, 999}, {3, 1}, {200, 101}});
    ASSERT_NE(apri(GetParam()), nullptr);

    // Pasted, so "1.234,5" keeps its thousands point.
    QLineEdit* b = scrivi(1, 3, u"1.234,5"_s, false, true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), u"ND(0)"_s);
    EXPECT_EQ(cella(1, 3), u"1.234,50000"_s);
    EXPECT_EQ(ColoreCella(g_, 1, 3), ColoriValidazione::ColoreValido);
    scrivi(2, 3, u"-2"_s);
    scrivi(3, 3, {});
    EXPECT_EQ(cella(3, 3), QString());
    if (dp) {
        // A single quote in a code field goes through TM(0) and is stored as typed.
        QLineEdit* c = scrivi(4, 3, u"'"_s);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->objectName(), u"TM(0)"_s);
        scrivi(5, 3, u"01022024"_s);
        EXPECT_EQ(cella(5, 3), u"01/02/2024"_s);
        // Changed behind the window, so the reload below can only have come from the archive.
        esegui(5, u"UPDATE DateDP SET DP252 = '03/03/2023' WHERE CodDipendente = 1"_s);
        // A pick whose question is answered No drops the unsaved values: everything again from the archive.
        Fake::messaggi().rispondi(Servizi::Risposta::No);
        scegli(1);
        EXPECT_EQ(cella(1, 3), u"0,00000"_s);
        EXPECT_EQ(cella(6, 3), u"03/03/2023"_s);
        EXPECT_EQ(ColoreCella(g_, 1, 3), Vb::ColoreSistemaSfondoFinestra);
        scrivi(1, 3, u"1.234,5"_s, false, true);
        scrivi(2, 3, u"-2"_s);
        scrivi(3, 3, {});
        scrivi(4, 3, u"'"_s);
        scrivi(5, 3, u"01022024"_s);
        // An emptied date shows a single space and is stored as NULL.
        scrivi(6, 3, {});
        EXPECT_EQ(cella(6, 3), u" "_s);
    }
    // Enter from row 200 goes on to row 1.
    QLineEdit* ultimo = scrivi(200, 3, u"5"_s, true);
    ASSERT_NE(ultimo, nullptr);
    EXPECT_EQ(g_->currentRow(), 1);
    EXPECT_EQ(g_->currentColumn(), 3);
    ASSERT_NE(editor(), nullptr);
    g_->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();

    CliccaPulsante(f_, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    if (dp) {
        // The emptied DP2000 is stored as 0, while an emptied VM1 becomes NULL.
        EXPECT_EQ(leggi(5, u"SELECT DP470, DP301 FROM NumDP01 WHERE CodDipendente = 1"_s), QStringList{u"1234,5|5"_s});
        EXPECT_EQ(leggi(5, u"SELECT DP471 FROM NumDP02 WHERE CodDipendente = 1"_s), QStringList{u"-2"_s});
        EXPECT_EQ(leggi(5, u"SELECT DP2000 FROM NumDP10 WHERE CodDipendente = 1"_s), QStringList{u"0"_s});
        EXPECT_EQ(leggi(5, u"SELECT DP101 FROM CodiciDP WHERE CodDipendente = 1"_s), QStringList{u"'"_s});
        EXPECT_EQ(leggi(5, u"SELECT DP251, DP252 FROM DateDP WHERE CodDipendente = 1"_s),
                  QStringList{u"01/02/2024|Null"_s});
    } else {
        EXPECT_EQ(leggi(7, u"SELECT VM100, VM1 FROM VarDP01 WHERE CodDipendente = 1"_s),
                  QStringList{u"1234,5|Null"_s});
        EXPECT_EQ(leggi(7, u"SELECT VM999 FROM VarDP10 WHERE CodDipendente = 1"_s), QStringList{u"-2"_s});
        EXPECT_EQ(leggi(7, u"SELECT VM101 FROM VarDP02 WHERE CodDipendente = 1"_s), QStringList{u"5"_s});
        // The confirmed worker joins the hidden list's selection.
        EXPECT_EQ(trova<IOSelOnlyDip>(f_, u"IOSel"_s)->ElencoPerc(), u"00001"_s);
    }

    // A second "&Conferma" writes nothing.
    esegui(dp ? 5 : 7, dp ? u"UPDATE NumDP01 SET DP470 = 9"_s : u"UPDATE VarDP01 SET VM100 = 9"_s);
    CliccaPulsante(f_, 0);
    EXPECT_EQ(leggi(dp ? 5 : 7, dp ? u"SELECT DP470 FROM NumDP01 WHERE CodDipendente = 1"_s
                                   : u"SELECT VM100 FROM VarDP01 WHERE CodDipendente = 1"_s),
              QStringList{u"9"_s});
}

TEST_P(FinestraMultiIns, AFailingStatementKeepsTheUnwrittenMarksAndConfirmsNothing)
{
    const bool dp = GetParam() == 0;
    elenca({{1, dp ? 301 : 1}, {2, dp ? 1500 : 999}});
    // The trigger aborts every update of the table holding the row 2 field, while row 1's table
    // stays writable.
    esegui(dp ? 5 : 7, dp ? u"CREATE TRIGGER rifiuta BEFORE UPDATE ON NumDP08 BEGIN SELECT RAISE(ABORT, 'no'); END"_s
                          : u"CREATE TRIGGER rifiuta BEFORE UPDATE ON VarDP10 BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    ASSERT_NE(apri(GetParam()), nullptr);
    scrivi(1, 3, u"11"_s);
    scrivi(2, 3, u"22"_s);
    Fake::messaggi().mostrati.clear();

    CliccaPulsante(f_, 0);
    // One box, worded "Errore: ...", and no success text.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    // Row 1's value was written, so its mark is cleared; row 2's stays marked and coloured, ready
    // for the next save.
    EXPECT_FALSE(f_->dati().campo(dp ? 301 : 1).ValoreModificato);
    EXPECT_TRUE(f_->dati().campo(dp ? 1500 : 999).ValoreModificato);
    EXPECT_EQ(ColoreCella(g_, 2, 3), ColoriValidazione::ColoreValido);

    // With the trigger gone, the same save writes the 22 that was still pending.
    esegui(dp ? 5 : 7, u"DROP TRIGGER rifiuta"_s);
    CliccaPulsante(f_, 0);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(dp ? 5 : 7, dp ? u"SELECT DP1500 FROM NumDP08 WHERE CodDipendente = 1"_s
                                   : u"SELECT VM999 FROM VarDP10 WHERE CodDipendente = 1"_s),
              QStringList{u"22"_s});
}

// Unsaved values are never dropped unasked: picking another worker asks (Cancel keeps the worker shown, Yes
// saves his values first), and so does closing (No drops them).
TEST_P(FinestraMultiIns, UnsavedValuesAreNeverDroppedUnasked)
{
    const bool dp = GetParam() == 0;
    elenca({{1, dp ? 301 : 1}});
    ASSERT_NE(apri(GetParam()), nullptr);
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    const QString valore = dp ? u"SELECT DP301 FROM NumDP01 WHERE CodDipendente = ?"_s
                              : u"SELECT VM1 FROM VarDP01 WHERE CodDipendente = ?"_s;
    // Puts the worker code into the query in place of '?'.
    const auto memorizzato = [&](int codice) { return leggi(dp ? 5 : 7, QString(valore).replace(u'?', QString::number(codice))); };
    auto* selDip = trova<IOSelDip>(f_, u"SelDip"_s);
    scrivi(1, 3, u"11"_s);
    ASSERT_EQ(cella(1, 3), u"11,00000"_s);

    Fake::messaggi().mostrati.clear();
    // Cancel keeps worker 1 shown with 11 unsaved and the archive untouched.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    scegli(2);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    EXPECT_EQ(selDip->CodDipendente(), 1);
    EXPECT_EQ(cella(1, 3), u"11,00000"_s);
    EXPECT_EQ(memorizzato(1), QStringList{u"1234,5"_s});

    // Yes saves worker 1's 11 before showing worker 2.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    scegli(2);
    EXPECT_EQ(memorizzato(1), QStringList{u"11"_s});
    EXPECT_EQ(selDip->CodDipendente(), 2);
    EXPECT_EQ(cella(1, 3), u"7,00000"_s);

    scrivi(1, 3, u"8"_s);
    // QPointer becomes null when the window is deleted; QTRY_VERIFY keeps processing events until
    // that happens or it times out.
    QPointer<KovFrmMultiIns> finestra = f_;
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    CliccaPulsante(f_, 1);
    QTRY_VERIFY(finestra.isNull());
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    // Closing with No leaves worker 2's 7 in the archive, not the typed 8.
    EXPECT_EQ(memorizzato(2), QStringList{u"7"_s});
}

TEST_P(FinestraMultiIns, VaiAAndCercaFindTheirRows)
{
    const bool dp = GetParam() == 0;
    elenca({{150, dp ? 305 : 1}, {180, dp ? 306 : 100}});
    ASSERT_NE(apri(GetParam()), nullptr);

    // A number on no row leaves the text in the box and moves nothing.
    riempi(u"TN(1)"_s, dp ? u"999"_s : u"998"_s);   // on no row
    EXPECT_EQ(trova<CasellaIO>(f_, u"TN(1)"_s)->text(), dp ? u"999"_s : u"998"_s);
    riempi(u"TN(1)"_s, dp ? u"305"_s : u"1"_s);
    // A listed number makes its row current, scrolls it to the top and clears the box.
    EXPECT_EQ(g_->currentRow(), 150);
    EXPECT_EQ(RigaInAlto(g_), 150);
    EXPECT_EQ(trova<CasellaIO>(f_, u"TN(1)"_s)->text(), QString());

    const QString testo = dp ? u"descr"_s : u"voce"_s;
    Fake::messaggi().mostrati.clear();
    // Two Yes replies continue the search past each hit; Ok closes the final message.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::Ok);
    // Lower-case text finds the upper-case descriptions.
    riempi(u"TX(1)"_s, testo);
    const QString prefisso = dp ? u"Trovata ricorrenza in DP"_s : u"Trovata ricorrenza in VM"_s;
    const QString d150 = dp ? u"DESCR 305"_s : u"VOCE 1"_s, d180 = dp ? u"DESCR 306"_s : u"VOCE 100"_s;
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{prefisso + (dp ? u"305"_s : u"1"_s) + u"\n"_s + d150 + u"\n\nContinuare la ricerca?"_s,
                           prefisso + (dp ? u"306"_s : u"100"_s) + u"\n"_s + d180 + u"\n\nContinuare la ricerca?"_s,
                           u"Nessuna ricorrenza trovata!"_s}));
    // The current row is left on the last hit, and the search text stays in its box.
    EXPECT_EQ(g_->currentRow(), 180);
    EXPECT_EQ(trova<CasellaIO>(f_, u"TX(1)"_s)->text(), testo);
}

TEST_P(FinestraMultiIns, ElaboraCedolinoHandsOverAndClosesTheWindow)
{
    ASSERT_NE(apri(GetParam(), true), nullptr);
    QPointer<KovFrmMultiIns> finestra = f_;
    // Button 2 is shown only when the window is opened for elaboration.
    EXPECT_TRUE(trova<QWidget>(f_, u"cmdPulsanti(2)"_s)->isVisible());
    CliccaPulsante(f_, 2);
    QApplication::processEvents();
    EXPECT_TRUE(finestra.isNull());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
}

// Runs every test once per mode, DP (0) and VM (1).
INSTANTIATE_TEST_SUITE_P(Modi, FinestraMultiIns, ::testing::Values(short(0), short(1)));
