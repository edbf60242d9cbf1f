// The selective entry as the user meets it: opened through the (hidden) Percipienti menu item of the started
// program (mode 1 and "Elabora cedolino" through Init), on three fixture employers, with IoSel driven by object
// name; the values read back from each employer's archives.

#include "controls/CasellaIO.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmInsSelettivo.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Fixture that starts the program for each test, opens the selective entry window through apri,
// and drives its controls by object name. The helpers below read values back from the SQLite
// archives of the three fixture employers.
class FinestraInsSelettivo : public ProgrammaProva {
protected:
    void SetUp() override
    {
        // The base setup runs first, before any fixture archive is touched. Archive 04 holds
        // AnaDP, archive 05 the four value tables and archive 07 the two monthly variable tables.
        ProgrammaProva::SetUp();
        // Employer 1 with workers 1 to 3, a row in every table; employers 2 and 3 copies of it.
        esegui(1, 4, u"DELETE FROM AnaDP"_s);
        for (const QString& t : {u"CodiciDP"_s, u"DateDP"_s, u"NumDP01"_s, u"NumDP02"_s})
            esegui(1, 5, u"DELETE FROM %1"_s.arg(t));
        for (const QString& t : {u"VarDP01"_s, u"VarDP02"_s})
            esegui(1, 7, u"DELETE FROM %1"_s.arg(t));
        // Only CodDipendente is set for workers 1 to 3, so every other column starts as NULL. The
        // tests read untouched values back as "Null".
        for (int codice = 1; codice <= 3; ++codice) {
            esegui(1, 4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, ?, 'MARIO')"_s,
                   {codice, u"COGNOME %1"_s.arg(codice)});
            for (const QString& t : {u"CodiciDP"_s, u"DateDP"_s, u"NumDP01"_s, u"NumDP02"_s})
                esegui(1, 5, u"INSERT INTO %1 (CodDipendente) VALUES (?)"_s.arg(t), {codice});
            for (const QString& t : {u"VarDP01"_s, u"VarDP02"_s})
                esegui(1, 7, u"INSERT INTO %1 (CodDipendente) VALUES (?)"_s.arg(t), {codice});
        }
        // Archive 06 gets the same tables as 05. The cases with archive kind 1 read DateDP from
        // archive 06.
        ASSERT_TRUE(QFile::copy(archivio(1, 5), archivio(1, 6)));
        // Employers 2 and 3 get byte copies of archives 04 to 07 and a row in AnaErog of
        // ArchErog.mdb. An ASSERT failing here ends SetUp, and gtest then skips the test body.
        for (int erogante : {2, 3}) {
            for (int numero : {4, 5, 6, 7})
                ASSERT_TRUE(QFile::copy(archivio(1, numero), archivio(erogante, numero)));
            Connessione cn = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaErog (Codice, Debr) VALUES (?, ?)"_s,
                                  {erogante, u"EROGANTE %1"_s.arg(erogante)}));
        }
    }

    // The employer code is padded to three digits and the archive number to two, so archivio(2, 5)
    // gives "002ARC05.mdb" inside dirDati().
    QString archivio(int erogante, int numero) const
    {
        return QDir(dirDati()).filePath(
            u"%1ARC%2.mdb"_s.arg(erogante, 3, 10, QChar(u'0')).arg(numero, 2, 10, QChar(u'0')));
    }
    // Opens a new connection for each statement. Being a void helper, its ASSERT stops only this
    // helper, not the calling test, and the failure message carries the SQL and the error text.
    void esegui(int erogante, int numero, const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = ApriConnessione(archivio(erogante, numero)).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // Rows come back as strings; an SQL NULL compares equal to "Null" in the expectations below.
    QStringList leggi(int erogante, int numero, const QString& sql) const
    {
        return RigheQuery(archivio(erogante, numero), sql);
    }
    // Edits the field definitions in TirvoTab.mdb in the program folder. The first test calls it
    // before apri so the window loads the altered definitions.
    void tabelle(const QString& sql) const
    {
        const Esito e = ApriConnessione(QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s)).esegui(sql);
        ASSERT_TRUE(e) << e.descrizione().toStdString();
    }

    // Records whether the employer selector is enabled before the window opens, so a test can
    // check that opening left it unchanged. Mode 0 without processing goes through the hidden menu
    // item mnuPerc 3; any other mode calls Init on the shared window. Returns null when no child
    // named KovFrmInsSelettivo exists, which the tests guard with ASSERT_NE.
    KovFrmInsSelettivo* apri(short tipo = 0, bool elaborazione = false)
    {
        principale_ = AvviaProgrammaProva();
        selettore_ = principale_->SelErog()->Enabled();
        if (tipo == 0 && !elaborazione) {
            EXPECT_FALSE(principale_->voce(u"mnuPerc"_s, 3)->isVisible());
            principale_->esegui(u"mnuPerc"_s, 3);
        } else {
            KovFrmInsSelettivo::finestra()->Init(tipo, elaborazione);
        }
        QApplication::processEvents();
        f_ = principale_->findChild<KovFrmInsSelettivo*>(u"KovFrmInsSelettivo"_s);
        return f_;
    }
    IOSelezione* ioSel() const { return trova<IOSelezione>(f_, u"IoSel"_s); }
    // Both lists are fixed-width codes written one after another: three digits per employer and
    // five per worker. For example, "001002" means employers 1 and 2, "0000100003" means workers 1
    // and 3, and an empty string means none is listed.
    void seleziona(const QString& erogatori, const QString& percipienti) const
    {
        ioSel()->setElencoErog(erogatori);
        ioSel()->setElencoPerc(percipienti);
    }
    // List1 items begin with the three-digit code and " - ", so 4 matches "004 - ". Exactly one
    // match is required, so two items sharing a prefix fail the test instead of picking one at
    // random.
    void scegliPersonale(int n) const
    {
        auto* lista = trova<QListWidget>(f_, u"List1"_s);
        const QList<QListWidgetItem*> righe =
            lista->findItems(u"%1 - "_s.arg(n, 3, 10, QChar(u'0')), Qt::MatchStartsWith);
        ASSERT_EQ(righe.size(), 1) << n;
        lista->setCurrentItem(righe.first());
        QApplication::processEvents();
    }
    // cifre is the code width used in that combo: 4 for CodDP and 3 for SelVM. For example,
    // scegli("CodDP", 470, 4) searches for "0470 - ".
    void scegli(const QString& tendina, int n, int cifre) const
    {
        auto* c = trova<QComboBox>(f_, tendina);
        const int i = c->findText(u"%1 - "_s.arg(n, cifre, 10, QChar(u'0')), Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << n;
        c->setCurrentIndex(i);
        QApplication::processEvents();
    }
    // The value editors shown now, by name.
    QStringList editori() const
    {
        QStringList nomi;
        for (const QString& n : {u"CF(0)"_s, u"DT(0)"_s, u"ND(0)"_s, u"SN(0)"_s, u"SX(0)"_s, u"TM(0)"_s, u"TN(0)"_s,
                                 u"TX(0)"_s})
            if (trova<QWidget>(f_, n)->isVisible())
                nomi << n;
        return nomi;
    }
    CasellaIO* box(const QString& nome) const { return trova<CasellaIO>(f_, nome); }
    // The box is cleared before typing, so earlier text never mixes with the new value. Focus then
    // moves to TM(1) with a Tab reason, so the box loses focus as if the user tabbed away before
    // the events are processed.
    void batti(const QString& nome, const QString& testo) const
    {
        box(nome)->setFocus(Qt::OtherFocusReason);
        box(nome)->clear();
        Digita(box(nome), testo);
        trova<QWidget>(f_, u"TM(1)"_s)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Button 0 is "&Conferma". stato() reads Pannello(2) of the main window, where a successful
    // run writes "Registrazione eseguita.".
    void conferma() const { CliccaPulsante(f_, 0); }
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    // Set by apri; stays null until a window has been found.
    KovFrmInsSelettivo* f_ = nullptr;
    bool selettore_ = false;
};

} // namespace

TEST_F(FinestraInsSelettivo, OffersTheFieldsAndShowsOnlyTheChosenFieldsEditor)
{
    // A length of 0 for personal field 5 later yields a box with maxLength 32767; the unknown type
    // 'XX' for field 6 gives no editor at all.
    tabelle(u"UPDATE CampiDP SET Lung = 0 WHERE IDDP = 5"_s);
    tabelle(u"UPDATE CampiDP SET Tipo = 'XX' WHERE IDDP = 6"_s);
    // With CampiDP row 123 removed from employer 1, entry 0123 keeps its code but loses its
    // description. The combo starts at 101, so index i holds code 101 + i: index 22 is 0123 and
    // index 32 is 0133, and 1900 entries reach 2000.
    esegui(1, 4, u"DELETE FROM CampiDP WHERE IDDP = 123"_s);
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(f_->windowTitle(), u"Inserimento selettivo"_s);
    // No data window: the employer selector is left as it was.
    EXPECT_EQ(principale_->SelErog()->Enabled(), selettore_);
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(trova<QWidget>(f_, u"InserSel"_s)->isVisible());
    EXPECT_FALSE(trova<QWidget>(f_, u"InserVar"_s)->isVisible());
    EXPECT_FALSE(trova<QWidget>(f_, u"cmdPulsanti(2)"_s)->isVisible());
    auto* lista = trova<QListWidget>(f_, u"List1"_s);
    EXPECT_EQ(lista->item(0)->text(), u"001 - Cognome"_s);
    auto* dp = trova<QComboBox>(f_, u"CodDP"_s);
    ASSERT_EQ(dp->count(), 1900);
    EXPECT_EQ(dp->itemText(32), u"0133 - Qualifica"_s);
    EXPECT_EQ(dp->itemText(22), u"0123 - "_s);
    EXPECT_EQ(editori(), QStringList());

    scegliPersonale(1);
    EXPECT_EQ(editori(), QStringList{u"TX(0)"_s});
    EXPECT_EQ(box(u"TX(0)"_s)->maxLength(), 40);
    batti(u"TX(0)"_s, u"rossi"_s);
    // Picking a DP clears the personal list selection and drops the text typed in TX(0). Label E1
    // then shows the DP code with its description.
    scegli(u"CodDP"_s, 470, 4);
    EXPECT_EQ(editori(), QStringList{u"ND(0)"_s});
    EXPECT_TRUE(lista->selectedItems().isEmpty());
    EXPECT_EQ(box(u"TX(0)"_s)->text(), QString());
    EXPECT_EQ(trova<QLabel>(f_, u"E1"_s)->text(), u"DP 470 - "_s);
    EXPECT_EQ(f_->CampoScelto(), 470);
    // A minus sign in the empty number box stays.
    box(u"ND(0)"_s)->setFocus(Qt::OtherFocusReason);
    Digita(box(u"ND(0)"_s), u"-"_s);
    EXPECT_EQ(box(u"ND(0)"_s)->text(), u"-"_s);

    // Codes up to 100 come from List1 and share CampoScelto with the DP codes. Picking personal
    // field 4 resets CodDP to no selection.
    scegliPersonale(4);
    EXPECT_EQ(editori(), QStringList{u"SN(0)"_s});
    EXPECT_EQ(dp->currentIndex(), -1);
    EXPECT_EQ(f_->CampoScelto(), 4);
    scegliPersonale(5);   // length 0: no limit
    EXPECT_EQ(editori(), QStringList{u"TX(0)"_s});
    EXPECT_EQ(box(u"TX(0)"_s)->maxLength(), 32767);
    scegliPersonale(6);   // a kind without an editor
    EXPECT_EQ(editori(), QStringList());
    EXPECT_TRUE(trova<QLabel>(f_, u"E1"_s)->isVisible());
    // DP 101 is a single-character code box, and DP 251 takes a date.
    scegli(u"CodDP"_s, 101, 4);
    EXPECT_EQ(editori(), QStringList{u"TM(0)"_s});
    EXPECT_EQ(box(u"TM(0)"_s)->maxLength(), 1);
    scegli(u"CodDP"_s, 251, 4);
    EXPECT_EQ(editori(), QStringList{u"DT(0)"_s});
}

TEST_F(FinestraInsSelettivo, WorkerSearchWarnsWhenTheKeyDoesNotFitTheOrder)
{
    ASSERT_NE(apri(), nullptr);
    // Ordering by name makes a numeric key unfit. Two Ok answers are queued: one for the order
    // warning and one for the not-found box. The typed key stays in the search box afterwards.
    ASSERT_TRUE(ioSel()->setOrdiPerc(0));   // by name
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Ok);
    Fake::messaggi().rispondi(Servizi::Risposta::Ok);
    auto* cerca = box(u"TM(1)"_s);
    cerca->setFocus(Qt::OtherFocusReason);
    Digita(cerca, u"00002"_s);
    Premi(cerca, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_TRUE(Fake::messaggi().testi().first().startsWith(u"Ordinamento percipienti non valido!"_s));
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Non è stato trovato nessun record corrispondente alla chiave di ricerca."_s);
    EXPECT_EQ(cerca->text(), u"00002"_s);
}

TEST_F(FinestraInsSelettivo, ConfermaChecksTheChoiceAndWritesEveryChosenEmployer)
{
    ASSERT_NE(apri(), nullptr);
    // A case with an empty messaggio must succeed; otherwise that exact message must be the only
    // one shown. tipoArch is the archive kind set on IoSel; in these cases kind 1 is read back
    // from archive 06.
    const struct {
        const char* nome;
        QString erogatori, percipienti;
        int campo;
        QString editore, testo;
        int tipoArch;
        QString messaggio;
        QList<int> eroganti;   // written
        int archivio;
        QString lettura;
        QStringList atteso;   // of each employer written
    } casi[] = {
        {"all workers of one employer", u"001"_s, u"00000"_s, 470, u"ND(0)"_s, u"1234,5"_s, 0, {}, {1}, 5,
         u"SELECT DP470 FROM NumDP01 ORDER BY CodDipendente"_s, {u"1234,5"_s, u"1234,5"_s, u"1234,5"_s}},
        {"listed workers, DP 471", u"001"_s, u"0000100003"_s, 471, u"ND(0)"_s, {}, 0, {}, {1}, 5,
         u"SELECT DP471 FROM NumDP02 ORDER BY CodDipendente"_s, {u"0"_s, u"Null"_s, u"0"_s}},
        {"several employers", u"001002"_s, {}, 101, u"TM(0)"_s, u"'"_s, 0, {}, {1, 2}, 5,
         u"SELECT DP101 FROM CodiciDP ORDER BY CodDipendente"_s, {u"'"_s, u"'"_s, u"'"_s}},
        {"no employer", {}, u"00001"_s, 101, u"TM(0)"_s, u"A"_s, 0, u"Nessun erogante selezionato!"_s, {}, 5, {}, {}},
        {"no worker", u"001"_s, {}, 101, u"TM(0)"_s, u"A"_s, 0, u"Nessun percipiente selezionato!"_s, {}, 5, {}, {}},
        {"Elaborato", u"001"_s, u"00002"_s, 252, u"DT(0)"_s, u"01022024"_s, 1, {}, {1}, 6,
         u"SELECT DP252 FROM DateDP WHERE CodDipendente = 2"_s, {u"01/02/2024"_s}},
        {"personal date", u"002"_s, u"00002"_s, 16, u"DT(0)"_s, u"03032023"_s, 1, {}, {2}, 4,
         u"SELECT substr(d01, 1, 10) FROM AnaDP WHERE CodDipendente = 2"_s, {u"2023-03-03"_s}},
        {"personal yes/no unticked", u"001"_s, u"00002"_s, 4, u"SN(0)"_s, {}, 0, {}, {1}, 4,
         u"SELECT Flst FROM AnaDP WHERE CodDipendente = 2"_s, {u"0"_s}},
        {"personal text", u"001"_s, u"00001"_s, 1, u"TX(0)"_s, u"d'amico"_s, 0, {}, {1}, 4,
         u"SELECT Cogd FROM AnaDP WHERE CodDipendente = 1"_s, {u"d'amico"_s}},
    };
    // Every Flst starts as -1, so the unticked yes/no case visibly stores 0.
    esegui(1, 4, u"UPDATE AnaDP SET Flst = -1"_s);
    for (const auto& c : casi) {
        // This runs again before each case. Worker 2 holds NULL and the others hold 9, so "listed
        // workers, DP 471", confirmed with an empty box, shows workers 1 and 3 set to 0 and worker
        // 2 untouched.
        esegui(1, 5, u"UPDATE NumDP02 SET DP471 = CASE CodDipendente WHEN 2 THEN NULL ELSE 9 END"_s);
        // Same split as the field numbers: up to 100 is a personal field in List1, otherwise a DP
        // in CodDP.
        if (c.campo <= 100)
            scegliPersonale(c.campo);
        else
            scegli(u"CodDP"_s, c.campo, 4);
        ASSERT_EQ(editori(), QStringList{c.editore}) << c.nome;
        // An empty testo leaves the editor as the pick left it, which covers the empty-number and
        // unticked cases.
        if (!c.testo.isEmpty())
            batti(c.editore, c.testo);
        seleziona(c.erogatori, c.percipienti);
        ioSel()->setTipoArch(c.tipoArch);
        Fake::messaggi().mostrati.clear();
        // Cleared before confirming, so a status left by the previous case cannot satisfy the
        // success check.
        trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->clear();
        conferma();
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggio.isEmpty() ? QStringList() : QStringList{c.messaggio})
            << c.nome;
        // A refused run shows its message under the window title and keeps the chosen field, so
        // the user can fix the selection and confirm again.
        if (!c.messaggio.isEmpty()) {
            EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, f_->windowTitle()) << c.nome;
            EXPECT_EQ(f_->CampoScelto(), c.campo) << c.nome;
            continue;
        }
        EXPECT_EQ(stato(), u"Registrazione eseguita."_s) << c.nome;
        for (int erogante : c.eroganti)
            EXPECT_EQ(leggi(erogante, c.archivio, c.lettura), c.atteso) << c.nome << " " << erogante;
        // A successful run clears the choice and hides every editor, which is why each case picks
        // its field again.
        EXPECT_EQ(f_->CampoScelto(), 0) << c.nome;
        EXPECT_EQ(editori(), QStringList()) << c.nome;
    }
    // The personal date is stored as a date, not as "dd/mm/yyyy" text.
    EXPECT_EQ(leggi(2, 4, u"SELECT d01 = '2023-03-03' FROM AnaDP WHERE CodDipendente = 2"_s), QStringList{u"1"_s});
    // A second "&Conferma" without a pick.
    Fake::messaggi().mostrati.clear();
    // The last case cleared the choice, so confirming again is refused with the DP message.
    conferma();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Per eseguire l'inserimento è necessario selezionare un DP"_s});
}

TEST_F(FinestraInsSelettivo, MonthlyVariablesGoToTheirTableOneEmployerAtATime)
{
    // Mode 1 hides InserSel and offers 900 monthly variables in SelVM, the last coded 900.
    ASSERT_NE(apri(1), nullptr);
    EXPECT_EQ(f_->windowTitle(), u"Inserimento Selettivo Varianti Mensili"_s);
    EXPECT_FALSE(trova<QWidget>(f_, u"InserSel"_s)->isVisible());
    auto* voci = trova<QComboBox>(f_, u"SelVM"_s);
    ASSERT_EQ(voci->count(), 900);
    EXPECT_TRUE(voci->itemText(899).startsWith(u"900 - "_s));

    // Several employers leave no worker list.
    scegli(u"SelVM"_s, 100, 3);
    EXPECT_EQ(editori(), QStringList{u"ND(0)"_s});
    EXPECT_TRUE(trova<QLabel>(f_, u"E1"_s)->text().startsWith(u"VM 100 - "_s));
    batti(u"ND(0)"_s, u"5"_s);
    // With two employers and no worker list the run is refused. In the DP cases, by contrast,
    // several employers with an empty list wrote every worker.
    seleziona(u"001002"_s, {});
    conferma();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Nessun percipiente selezionato!"_s});

    const struct {
        int vm;
        QString testo, tabella, atteso;
    } casi[] = {
        {100, u"1234,5"_s, u"VarDP01"_s, u"1234,5"_s},
        {101, {}, u"VarDP02"_s, u"Null"_s},
    };
    // VM101 starts at 7 for everyone, so worker 2, who is never listed, shows it is left alone. VM
    // 100 lives in VarDP01 and VM 101 in VarDP02. Unlike a DP number, an empty monthly value is
    // stored as NULL, not 0.
    esegui(1, 7, u"UPDATE VarDP02 SET VM101 = 7"_s);
    for (const auto& c : casi) {
        scegli(u"SelVM"_s, c.vm, 3);
        if (!c.testo.isEmpty())
            batti(u"ND(0)"_s, c.testo);
        seleziona(u"001"_s, u"0000100003"_s);
        Fake::messaggi().mostrati.clear();
        conferma();
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << c.vm << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
        EXPECT_EQ(leggi(1, 7, u"SELECT VM%1 FROM %2 ORDER BY CodDipendente"_s.arg(c.vm).arg(c.tabella)),
                  (QStringList{c.atteso, c.vm == 101 ? u"7"_s : u"Null"_s, c.atteso}))
            << c.vm;
        EXPECT_EQ(f_->VariabileScelta(), 0);
    }
    Fake::messaggi().mostrati.clear();
    conferma();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Per eseguire l'inserimento è necessario selezionare un DP"_s});
}

TEST_F(FinestraInsSelettivo, AtMost7500WorkersAndAFailingEmployerStopsTheRun)
{
    ASSERT_NE(apri(), nullptr);
    // Builds 7500 five-digit codes (37500 characters). Adding "07501" makes 7501 codes and must be
    // refused with nothing written; exactly 7500 is accepted.
    QString elenco;
    for (int codice = 1; codice <= 7500; ++codice)
        elenco += u"%1"_s.arg(codice, 5, 10, QChar(u'0'));
    for (const bool troppi : {true, false}) {
        scegli(u"CodDP"_s, 301, 4);
        batti(u"ND(0)"_s, troppi ? u"1"_s : u"2"_s);
        seleziona(u"001"_s, troppi ? elenco + u"07501"_s : elenco);
        Fake::messaggi().mostrati.clear();
        trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->clear();
        conferma();
        EXPECT_EQ(Fake::messaggi().testi(),
                  troppi ? QStringList{u"Troppi percipienti selezionati!\nNumero massimo pari a 7500"_s}
                         : QStringList())
            << troppi;
        EXPECT_EQ(stato(), troppi ? QString() : u"Registrazione eseguita."_s);
        // Only workers 1 to 3 exist, so the accepted run leaves the single value 2, while the
        // refused one leaves NULL.
        EXPECT_EQ(leggi(1, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{troppi ? u"Null"_s : u"2"_s});
        EXPECT_EQ(f_->CampoScelto(), 0);
    }

    // The second of three employers has no archive 05.
    ASSERT_TRUE(QFile::remove(archivio(2, 5)));
    scegli(u"CodDP"_s, 301, 4);
    batti(u"ND(0)"_s, u"3"_s);
    seleziona(u"001002003"_s, {});
    Fake::messaggi().mostrati.clear();
    trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->clear();
    conferma();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Erogante 002"_s)) << Fake::messaggi().ultimo().toStdString();
    // The message names the employers already written; the choice stays for another try.
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nEroganti già aggiornati: 001"_s))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(f_->CampoScelto(), 301);
    EXPECT_EQ(stato(), QString());
    // The failed run must not recreate the missing archive.
    EXPECT_FALSE(QFile::exists(archivio(2, 5)));
    EXPECT_EQ(leggi(1, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{u"3"_s});
    EXPECT_EQ(leggi(3, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{u"Null"_s});
    // The failed run left no lock behind: another writer takes every archive at once, without waiting.
    for (int erogante : {1, 3}) {
        const Connessione cn = ApriConnessione(archivio(erogante, 5));
        ASSERT_TRUE(cn.esegui(u"PRAGMA busy_timeout = 0"_s));
        EXPECT_TRUE(cn.esegui(u"BEGIN IMMEDIATE"_s)) << erogante;
        EXPECT_TRUE(cn.esegui(u"COMMIT"_s)) << erogante;
    }

    // The archive back, the same choice is confirmed again for every employer.
    ASSERT_TRUE(QFile::copy(archivio(1, 5), archivio(2, 5)));
    Fake::messaggi().mostrati.clear();
    conferma();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    for (int erogante : {1, 2, 3})
        EXPECT_EQ(leggi(erogante, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{u"3"_s}) << erogante;
    EXPECT_EQ(f_->CampoScelto(), 0);
}

// An employer whose archive SQLite cannot read or write stops the run: the box words the failure by what SQLite met,
// naming the file, never in SQLite's English (a damaged archive in its own words alone), and after those words says
// which employer was not written and which were.
TEST_F(FinestraInsSelettivo, AnArchiveThatFailsIsNamedInTheProgramsWords)
{
    ASSERT_NE(apri(), nullptr);
    // The message must name the file with native separators.
    const QString file = QDir::toNativeSeparators(archivio(2, 5));
    const QString aggiunta = u"\nErogante 002 non aggiornato.\nEroganti già aggiornati: 001"_s;
    const struct {
        const char* caso;
        std::function<void()> guasta;   // what SQLite meets in employer 2's archive, undone after the run
        std::function<void()> ripara;
        QString inizio;
    } casi[] = {
        {"a read error", [] { AttesaArchivi::SimulaErroreLettura(u"002ARC05.mdb"_s, SQLITE_IOERR_READ, 0); },
         [] { AttesaArchivi::SimulaErroreLettura({}); },
         u"Errore: -2147467259 - Errore di lettura o scrittura del disco o della cartella condivisa che contiene il "
         u"file "_s + file},
        {"no memory", [] { AttesaArchivi::SimulaErroreLettura(u"002ARC05.mdb"_s, SQLITE_IOERR_NOMEM, 0); },
         [] { AttesaArchivi::SimulaErroreLettura({}); },
         u"Errore: -2147467259 - Memoria del computer insufficiente per leggere o scrivere il file "_s + file},
        {"a damaged table", [this] { ArchivioDanneggiato::GuastaTabella(archivio(2, 5), u"NumDP01"_s); }, [] {},
         TestoArchivioDanneggiato(archivio(2, 5))},
    };
    // Each round writes 4 to employer 1 before failing at employer 2, so employer 1 reads 4 and
    // employer 3 stays NULL.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        scegli(u"CodDP"_s, 301, 4);
        batti(u"ND(0)"_s, u"4"_s);
        seleziona(u"001002003"_s, {});
        Fake::messaggi().mostrati.clear();
        // The fault is applied just before the run and undone right after it, so only this confirm
        // meets it and the reads below work normally.
        c.guasta();
        conferma();
        c.ripara();
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        const QString testo = Fake::messaggi().ultimo();
        EXPECT_TRUE(testo.startsWith(c.inizio)) << testo.toStdString();
        EXPECT_TRUE(testo.endsWith(aggiunta)) << testo.toStdString();
        // The file must appear exactly once, so it is not repeated by both the program's wording
        // and any appended text.
        EXPECT_EQ(testo.count(file), 1) << testo.toStdString();
        for (const QString& inglese : {u"disk I/O error"_s, u"out of memory"_s, u"unable to open"_s, u"malformed"_s})
            EXPECT_FALSE(testo.contains(inglese, Qt::CaseInsensitive)) << testo.toStdString();
        EXPECT_EQ(leggi(1, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{u"4"_s});
        EXPECT_EQ(leggi(3, 5, u"SELECT DISTINCT DP301 FROM NumDP01"_s), QStringList{u"Null"_s});
    }
}

TEST_F(FinestraInsSelettivo, ElaboraCedolinoClosesTheWindow)
{
    // The processing mode shows button 2; clicking it must destroy the window. QPointer turns null
    // only when the object is deleted, so merely hiding the window would fail this check.
    ASSERT_NE(apri(0, true), nullptr);
    QPointer<KovFrmInsSelettivo> finestra = f_;
    EXPECT_TRUE(trova<QWidget>(f_, u"cmdPulsanti(2)"_s)->isVisible());
    EXPECT_EQ(trova<QWidget>(f_, u"cmdPulsanti(2)"_s)->toolTip(), u"Selezione di stampa cedolini elaborati"_s);
    CliccaPulsante(f_, 2);
    QApplication::processEvents();
    EXPECT_TRUE(finestra.isNull());
}

namespace {

// A value its box refused is never written: a date typed in the value box, and "&Conferma" clicked.
TEST_F(FinestraInsSelettivo, ARefusedValueIsNeverWritten)
{
    ASSERT_NE(apri(), nullptr);
    scegli(u"CodDP"_s, 252, 4);
    CasellaIO* data = box(u"DT(0)"_s);
    data->setFocus(Qt::OtherFocusReason);
    // Day 32 and month 13 cannot form a date.
    Digita(data, u"32/13/2020"_s);
    seleziona(u"001"_s, u"00002"_s);
    // Kind 1 is read back from archive 06, where DP252 must stay NULL.
    ioSel()->setTipoArch(1);
    conferma();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(leggi(1, 6, u"SELECT DP252 FROM DateDP WHERE CodDipendente = 2"_s), QStringList{u"Null"_s});
    // After the refusal the focus returns to the date box with its text selected, and the chosen
    // field is kept for another try.
    EXPECT_EQ(QApplication::focusWidget(), data);
    EXPECT_EQ(data->selectedText(), u"32/13/2020"_s);
    EXPECT_EQ(f_->CampoScelto(), 252);
}

} // namespace
