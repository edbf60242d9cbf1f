/*
 * Starts the main window in a prepared data folder, as the command line would, and checks what the
 * start leaves behind: the chosen employer and month, the global paths and connections, the status
 * panel, the menu and side-menu states, the translation of standard buttons and the print previews
 * some commands open. The fixture keeps the window in finestra_, so TearDown can close it before
 * the connections are reset and the base environment is torn down. Fake message, dialog and clock
 * services answer the window's questions and record what it said. Tests that start twice close and
 * reset the window themselves between starts.
 */
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Utilita.h"
#include "printing/PrnPrv.h"
#include "shell/MenuLaterale.h"
#include "shell/Programma.h"
#include "shell/TabellaMenu.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A child window that counts the refreshes the main window passes on.
class Figlia : public QWidget {
    Q_OBJECT
public:
    // Counts calls to Form_Requery. Q_INVOKABLE exposes that method to Qt's meta-object system,
    // and the employer tests expect exactly one call after a single switch.
    int richieste = 0;
    Q_INVOKABLE void Form_Requery() { ++richieste; }
};

} // namespace

class AvvioFinestra : public AmbienteProgramma {
protected:
    // The window is closed and destroyed before ApriConnessioniERO is called with 0 and the base
    // fixture runs. A test that already closed and reset the window leaves finestra_ null, so Esci
    // is skipped.
    void TearDown() override
    {
        if (finestra_)
            finestra_->Esci();
        finestra_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }
    // The list is read as argv, with the program name first. The returned reference stays valid
    // only until finestra_ is reset or replaced, so tests that start twice call Esci and reset in
    // between.
    frmMain& avvia(const QStringList& argomenti)
    {
        finestra_ = AvviaFinestraPrincipale(AnalizzaRigaComando(argomenti));
        return *finestra_;
    }
    // Adds an employer row to ArchErog.mdb and then builds its archives. CreaArchiviProva is given
    // only the code, so DirDati is pointed at the test's data folder first.
    void aggiungiErogante(int codice, const QString& nome)
    {
        Connessione cn = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaErog (Codice, Debr) VALUES (?, ?)"_s, {codice, nome}));
        DirDati = dirDati();
        ASSERT_TRUE(CreaArchiviProva(static_cast<short>(codice)));
    }
    // Owns the window under test; it is null before avvia and after a test's own reset.
    std::unique_ptr<frmMain> finestra_;
};

// "PAGHE001" names employer 1 on the command line, so AvvioSenzaComando stays false.
TEST_F(AvvioFinestra, StartsOnEmployerOneOfTheGeneratedFolder)
{
    frmMain& f = avvia({u"varnel"_s, u"PAGHE001"_s});
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(QDir(DirDati).canonicalPath(), QDir(dirDati()).canonicalPath());
    EXPECT_TRUE(cnErog.aperta());
    ASSERT_TRUE(cnARC04.aperta());
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"001ARC04.mdb"_s);
    EXPECT_TRUE(QFile::exists(QDir(dirDati()).filePath(u"001ARC09.mdb"_s)));   // made from its template
    // The panel shows the first 3 and the last 10 characters of DirDati. For
    // "/home/prova/cartella/dati" the expected text is "Utente: 1 - /ho..tella/dati".
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(3)"_s)->text(),
              u"Utente: 1 - %1..%2"_s.arg(DirDati.left(3), DirDati.right(10)));
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(3)"_s)->toolTip(), u"Percorso dati corrente: "_s + DirDati);
    EXPECT_FALSE(AvvioSenzaComando);
    EXPECT_TRUE(TitoloErogante.startsWith(u" - Erogante: "_s));
    EXPECT_EQ(f.SelPeriodo()->Periodo(), u"202512"_s);   // the month before the fake clock's January 2026
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    // Export is enabled because an employer and a month are selected.
    EXPECT_TRUE(trovaAzione(&f, u"mnuImpExp(0)"_s)->isEnabled());
}

// Each pass first blanks TestIndex's Data and Errori. After the start, Data holds the fake clock's
// today only if the check ran, and stays null when DisabilitaControlloIndici is "1".
TEST_F(AvvioFinestra, TheStartRunsTheArchiveCheckOnceUnlessDisabled)
{
    const QString archErog = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    // Reads Data through a connection of its own. An empty or failed query gives a null QDate,
    // which equals the disabled pass's expectation.
    auto dataControllo = [&archErog] {
        Connessione cn = ApriConnessione(archErog);
        auto rs = GetADOrs(u"SELECT Data FROM TestIndex"_s, cn);
        return rs && !rs->vuoto() ? rs->valore(0, 0).toDate() : QDate();
    };
    for (bool disabilitato : {true, false}) {
        SCOPED_TRACE(disabilitato ? "disabled" : "enabled");
        {
            Connessione cn = ApriConnessione(archErog);
            ASSERT_TRUE(cn.esegui(u"UPDATE TestIndex SET Data = NULL, Errori = NULL"_s));
        }
        ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s,
                                                   disabilitato ? u"1"_s : u"0"_s));
        avvia({u"varnel"_s, u"PAGHE001"_s});
        EXPECT_EQ(dataControllo(), disabilitato ? QDate() : Fake::orologio().oggi());
        EXPECT_TRUE(cnARC04.aperta());
        // The check must run without loading the progress form.
        EXPECT_FALSE(KovFrmAvanzamento::caricata());
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        // The window is closed and reset inside the loop, so the next pass starts fresh and
        // TearDown finds finestra_ null.
        finestra_->Esci();
        finestra_.reset();
    }
}

TEST_F(AvvioFinestra, SwitchingEmployerSwitchesPathsConnectionAndTheActiveChild)
{
    aggiungiErogante(12, u"DODICI SRL"_s);
    frmMain& f = avvia({u"varnel"_s});
    EXPECT_TRUE(AvvioSenzaComando);
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    auto* figlia = new Figlia;
    f.mostraFiglia(figlia);
    QFile::remove(QDir(dirDati()).filePath(u"012ARC09.mdb"_s));

    // Switching through the selector alone must update CodErogConnesso, the title, both archive
    // paths and the open child.
    f.SelErog()->setCodErogante(12);
    EXPECT_EQ(CodErogConnesso, 12);
    EXPECT_EQ(TitoloErogante, u" - Erogante: DODICI SRL"_s);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"012ARC04.mdb"_s);
    EXPECT_EQ(QFileInfo(PathARC09).fileName(), u"012ARC09.mdb"_s);
    EXPECT_TRUE(QFile::exists(PathARC09));
    EXPECT_EQ(figlia->richieste, 1);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);   // the exit question with a window open
}

// Uses the service interface rather than frmMain directly. sola lives on the stack; with no
// window, mostraFiglia returns nullptr and the test keeps it.
TEST_F(AvvioFinestra, TheWindowsReachTheSelectorsAndTheChildrenThroughTheServiceAndHearTheChanges)
{
    aggiungiErogante(12, u"DODICI SRL"_s);
    // Before the main window exists the service answers as no window would.
    EXPECT_FALSE(Servizi::finestraPrincipale().erogante());
    EXPECT_FALSE(Servizi::finestraPrincipale().periodo());
    EXPECT_EQ(Servizi::finestraPrincipale().areaFinestre(), nullptr);
    Figlia sola;
    EXPECT_EQ(Servizi::finestraPrincipale().mostraFiglia(&sola), nullptr);

    frmMain& f = avvia({u"varnel"_s});
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    EXPECT_EQ(principale.erogante(), 1);
    EXPECT_EQ(principale.periodo(), u"202512"_s);
    EXPECT_EQ(principale.titoloErogante(), TitoloErogante);
    EXPECT_EQ(principale.areaFinestre(), f.AreaFinestre());
    EXPECT_EQ(principale.barraSelettori(), static_cast<QWidget*>(f.Toolbar1()));
    EXPECT_EQ(principale.barraLaterale(), static_cast<QWidget*>(f.Toolbar2()));
    EXPECT_EQ(principale.attivaFiglia<Figlia>(), nullptr);
    auto* figlia = new Figlia;
    principale.mostraFiglia(figlia);
    // A second child is opened after figlia. The next two checks show that attivaFiglia<Figlia>
    // finds figlia among the children and leaves its subwindow active.
    f.mostraFiglia(new QWidget);
    EXPECT_EQ(principale.attivaFiglia<Figlia>(), figlia);
    EXPECT_EQ(f.AreaFinestre()->activeSubWindow()->widget(), figlia);

    std::vector<int> eroganti;
    QStringList periodi;
    // The receiver of both connections. Destroying it at the end of the test disconnects the
    // lambdas before the vectors they capture by reference go away.
    QObject ascolto;
    QObject::connect(&Servizi::avvisiFinestraPrincipale(), &Servizi::AvvisiFinestraPrincipale::eroganteCambiato,
                     &ascolto, [&eroganti](int codice) { eroganti.push_back(codice); });
    QObject::connect(&Servizi::avvisiFinestraPrincipale(), &Servizi::AvvisiFinestraPrincipale::periodoCambiato,
                     &ascolto, [&periodi](const QString& periodo) { periodi << periodo; });
    // One change of employer must move the selector, emit eroganteCambiato exactly once and
    // refresh the child exactly once.
    principale.impostaErogante(12);
    EXPECT_EQ(f.SelErog()->CodErogante(), 12);
    EXPECT_EQ(principale.nomeErogante(), u"DODICI SRL"_s);
    EXPECT_EQ(eroganti, std::vector<int>{12});
    EXPECT_EQ(figlia->richieste, 1);
    // The period is set in the "yyyy/mm" form and read back compact: "2025/11" becomes "202511",
    // and that is the value periodoCambiato carries.
    f.SelPeriodo()->setPeriodo(u"2025/11"_s);
    EXPECT_EQ(principale.periodo(), u"202511"_s);
    EXPECT_EQ(periodi, QStringList{u"202511"_s});
    Fake::messaggi().rispondi(Servizi::Risposta::Si);   // the exit question with a window open
}

// Three command lines are tried in turn. "/E:005" is accepted silently, "999" names an employer
// that does not exist, and "ABC" is no employer at all; both of the last two fall back to 001 with
// a message. The first two windows are closed and reset here, and the last is left to TearDown.
TEST_F(AvvioFinestra, AnUnknownOrInvalidCommandLineEmployerOpensEmployerOneAndSaysSo)
{
    aggiungiErogante(5, u"CINQUE SPA"_s);
    {
        frmMain& f = avvia({u"varnel"_s, u"/E:005"_s});
        EXPECT_EQ(f.SelErog()->CodErogante(), 5);
        EXPECT_EQ(CodErogConnesso, 5);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        f.Esci();
        finestra_.reset();
    }
    {
        frmMain& f = avvia({u"varnel"_s, u"999"_s});
        EXPECT_EQ(f.SelErog()->CodErogante(), 1);
        EXPECT_EQ(CodErogConnesso, 1);
        EXPECT_EQ(Fake::messaggi().ultimo(),
                  u"L'erogante 999 indicato nella riga di comando non esiste: viene aperto l'erogante 001."_s);
        f.Esci();
        finestra_.reset();
    }
    frmMain& f = avvia({u"varnel"_s, u"ABC"_s});
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"La riga di comando non indica un erogante valido"_s));
}

// A start without a command line says nothing of a command line, also in a folder without employer 001.
TEST_F(AvvioFinestra, AStartWithoutACommandLineNeverSpeaksOfOne)
{
    // With employer 1 deleted, only the added employer 5 is expected to open. No message may name
    // the absent command line.
    aggiungiErogante(5, u"CINQUE SPA"_s);
    {
        Connessione cn = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM AnaErog WHERE Codice = 1"_s));
    }
    frmMain& f = avvia({u"varnel"_s});
    EXPECT_EQ(f.SelErog()->CodErogante(), 5);
    EXPECT_EQ(CodErogConnesso, 5);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// An employers database whose repair fails: one message, naming the file, at start and for every command that
// needs an employer; the window opens with none.
TEST_F(AvvioFinestra, ADamagedEmployersDatabaseIsReportedOnceByItsName)
{
    const QString archErog = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    guastaSenzaRimedio(archErog);
    QFile f(archErog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray guasto = f.readAll();
    f.close();

    frmMain& principale = avvia({u"varnel"_s});
    const QString atteso =
        u"L'archivio degli eroganti %1 è danneggiato e non è stato possibile ripararlo: il file è stato lasciato "
        "com'è.\n\nPer continuare:\n- rimettere al suo posto il file da una copia della cartella dati fatta fuori "
        "dal programma (le copie di backup del programma non contengono questo file);\n- oppure scegliere un'altra "
        "cartella dati in File > Opzioni."_s.arg(archErog);
    // All shown texts are joined, so a second message fails the assert and appears in full.
    ASSERT_EQ(Fake::messaggi().testi().join(u"\n|\n"_s).toStdString(), atteso.toStdString());
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    // Code 0 means no employer is selected, and neither connection is open.
    EXPECT_EQ(principale.SelErog()->CodErogante(), 0);
    EXPECT_FALSE(cnErog.aperta());
    EXPECT_FALSE(cnARC04.aperta());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), guasto);   // kept as it is
    f.close();

    // A command that needs an employer, from the menu and from the side menu, says the same and opens nothing.
    trovaAzione(&principale, u"mnuAE(0)"_s)->trigger();
    principale.MenuSinistro()->clicca(2, 2);   // Presenze > Singolo
    // Three identical texts: the start's, then one for the menu command and one for the side-menu
    // click.
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{atteso, atteso, atteso}))
        << Fake::messaggi().testi().join(u"\n|\n"_s).toStdString();
    EXPECT_TRUE(principale.AreaFinestre()->subWindowList().isEmpty());
    // What needs none still runs: the options are there to choose another data folder.
    EXPECT_TRUE(trovaAzione(&principale, u"mnuF(3)"_s)->isEnabled());
}

// An employers database that opens with no employers to read, emptied or without its employers' table: nothing a
// repair could mend. The start says so once, naming the file, and no error of the database follows it (the picker's
// load, the archive check); every command that needs an employer repeats it. The window opens with none and the
// file is left as it is.
struct CasoSenzaEroganti {
    const char* nome;
    bool svuotato;   // else its employers' table dropped
    // Read only when svuotato is false; the emptied case uses "è vuoto:" instead.
    const char* causa;
};

// Reuses AvvioFinestra's avvia and TearDown for each parameter.
class SenzaEroganti : public AvvioFinestra, public ::testing::WithParamInterface<CasoSenzaEroganti> {};

// Test names end in the case's nome, for example SenzaEroganti.IsSaidOnceInItsCausesWords/emptied.
INSTANTIATE_TEST_SUITE_P(
    Casi, SenzaEroganti,
    ::testing::Values(CasoSenzaEroganti{"emptied", true, "è vuoto"},
                      CasoSenzaEroganti{"withoutTheEmployersTable", false,
                                        "è danneggiato: non contiene la tabella degli eroganti, e"}),
    [](const ::testing::TestParamInfo<CasoSenzaEroganti>& i) { return std::string(i.param.nome); });

TEST_P(SenzaEroganti, IsSaidOnceInItsCausesWords)
{
    const CasoSenzaEroganti& c = GetParam();
    const QString archErog = QDir(dirDati()).filePath(u"ArchErog.mdb"_s);
    if (c.svuotato) {
        // Truncates the database to zero bytes.
        ASSERT_TRUE(QFile::resize(archErog, 0));
    } else {
        Connessione cn = ApriConnessione(archErog);
        ASSERT_TRUE(cn.esegui(u"DROP TABLE AnaErog"_s));
        // Closed before the bytes are read as the baseline and the program opens the file.
        cn.chiudi();
    }
    QFile f(archErog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray prima = f.readAll();
    f.close();

    frmMain& principale = avvia({u"varnel"_s});
    // For the dropped table, the text reads "L'archivio degli eroganti <path> è danneggiato: non
    // contiene la tabella degli eroganti, e nessun erogante può essere aperto."; for the emptied
    // file, "<path> è vuoto: nessun erogante può essere aperto.".
    const QString atteso =
        u"L'archivio degli eroganti %1 %2 nessun erogante può essere aperto.\n\nPer continuare:\n- rimettere al suo "
        "posto il file da una copia della cartella dati fatta fuori dal programma (le copie di backup del programma "
        "non contengono questo file);\n- oppure scegliere un'altra cartella dati in File > Opzioni."_s.arg(
            archErog, c.svuotato ? u"è vuoto:"_s : QString::fromUtf8(c.causa));
    ASSERT_EQ(Fake::messaggi().testi().join(u"\n|\n"_s).toStdString(), atteso.toStdString());
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    EXPECT_EQ(principale.SelErog()->CodErogante(), 0);
    EXPECT_FALSE(cnErog.aperta());
    EXPECT_FALSE(cnARC04.aperta());

    // The menu command and the side-menu item must each repeat the start's text and open no
    // subwindow.
    trovaAzione(&principale, u"mnuAE(0)"_s)->trigger();
    principale.MenuSinistro()->clicca(2, 2);   // Presenze > Singolo
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{atteso, atteso, atteso}))
        << Fake::messaggi().testi().join(u"\n|\n"_s).toStdString();
    EXPECT_TRUE(principale.AreaFinestre()->subWindowList().isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
}

// The selector is locked by hand, one data window is counted as open, and closing it must
// re-enable the selector.
TEST_F(AvvioFinestra, DataWindowsLockTheEmployerSelector)
{
    frmMain& f = avvia({u"varnel"_s});
    f.abilitaSelettoreErogante(false);
    EXPECT_FALSE(f.SelErog()->Enabled());
    FinestreDatiAperte = 1;
    ChiudiFinestraDati();
    EXPECT_TRUE(f.SelErog()->Enabled());
}

TEST_F(AvvioFinestra, ExportFromTheMenuUsesTheSelectedEmployerAndMonth)
{
    frmMain& f = avvia({u"varnel"_s});
    // The month is set in compact form. The export's confirmation is answered yes and the folder
    // choice cancelled, so only the confirmation box and one folder dialog are expected.
    f.SelPeriodo()->setPeriodo(u"200903"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(QString());   // the folder choice is cancelled
    trovaAzione(&f, u"mnuImpExp(0)"_s)->trigger();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati[0].titolo, u"Esportazione ad altro Gestione Presenze"_s);
    EXPECT_EQ(Fake::dialoghi().titoliCartella, QStringList{u"Selezionare la destinazione dati!"_s});
}

// The side-menu route exports into a real folder. The generated data hold no attendance for the
// selected month, so the last message reports that nothing was exported.
TEST_F(AvvioFinestra, ExportOfAnEmptyMonthSaysThereIsNothingToExport)
{
    frmMain& f = avvia({u"varnel"_s});
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(percorso(u"export"_s));
    f.MenuSinistro()->clicca(3, 1);   // Import/Export > Esporta
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun dato da esportare!"_s);
}

// ENPALS is set to "1" before the start, and GruppiLaterali(true) is compared against the side
// menu, so the ENPALS entries are part of the layout being checked.
TEST_F(AvvioFinestra, EachSideMenuItemIsEnabledExactlyWhenItsMenuItemIs)
{
    Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"1"_s);
    frmMain& f = avvia({u"varnel"_s});
    MenuLaterale* m = f.MenuSinistro();
    const auto gruppi = GruppiLaterali(true);
    ASSERT_EQ(m->numeroGruppi(), gruppi.size());
    // Each side item's button must match voceAbilitata. Items with an empty array are always
    // disabled; every other item must match the menu action named "array(indice)", for example
    // "mnuStampa(3)".
    const auto confronta = [&](const char* quando) {
        for (int g = 1; g <= m->numeroGruppi(); ++g)
            for (int v = 1; v <= m->numeroVoci(g); ++v) {
                // Groups and items are numbered from 1 in the menu and from 0 in gruppi.
                const VoceLaterale& laterale = gruppi[g - 1].voci[v - 1];
                const QString nome = u"Voce(%1,%2)"_s.arg(g).arg(v);
                EXPECT_EQ(trova<QToolButton>(m, nome)->isEnabled(), m->voceAbilitata(g, v));
                if (laterale.array.isEmpty())
                    EXPECT_FALSE(m->voceAbilitata(g, v)) << nome.toStdString();   // the ENPALS items
                else
                    EXPECT_EQ(m->voceAbilitata(g, v),
                              trovaAzione(&f, u"%1(%2)"_s.arg(laterale.array).arg(laterale.indice))->isEnabled())
                        << nome.toStdString() << " " << quando;
            }
    };
    confronta("at start");
    EXPECT_TRUE(m->voceAbilitata(1, 4));   // Esci
    EXPECT_TRUE(m->voceAbilitata(3, 1));   // Esporta

    // A target registered later enables both, and a greyed side item does nothing on click.
    for (int g = 1; g <= 4; ++g)
        for (int v = 1; v <= m->numeroVoci(g); ++v) {
            if (m->voceAbilitata(g, v))
                continue;
            const VoceLaterale& laterale = gruppi[g - 1].voci[v - 1];
            int eseguita = 0;
            m->clicca(g, v);
            frmMain::registraAzione(laterale.array, laterale.indice, [&eseguita](frmMain&) { ++eseguita; });
            confronta("after a registration");
            m->clicca(g, v);
            EXPECT_EQ(eseguita, 1) << g << "," << v;
            frmMain::registraAzione(laterale.array, laterale.indice, {});
            confronta("after the registration is taken back");
            EXPECT_FALSE(m->voceAbilitata(g, v));
        }
}

// The translator lasts only as long as the object CaricaTraduzioneQt returns. A folder with no
// catalogue gives nullptr, yet the start must still succeed with English buttons.
TEST_F(AvvioFinestra, StandardButtonsSpeakItalianAndAMissingCatalogueDoesNotStopTheStart)
{
    const auto annulla = [] {
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Cancel)->text();
    };
    {
        const auto traduzione = CaricaTraduzioneQt(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        ASSERT_NE(traduzione, nullptr) << "qtbase_it missing: is qt6-translations-l10n installed?";
        EXPECT_EQ(annulla(), u"Annulla"_s);
    }
    EXPECT_EQ(annulla(), u"Cancel"_s);   // gone with its object

    // An empty folder, so no catalogue can be found there.
    QDir().mkpath(percorso(u"traduzioni"_s));
    const auto nessuna = CaricaTraduzioneQt(percorso(u"traduzioni"_s));
    EXPECT_EQ(nessuna, nullptr);
    frmMain& f = avvia({u"varnel"_s});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(annulla(), u"Cancel"_s);
}

#include "test_avvio_finestra.moc"

// Each entry closes any open preview first, so PrnPrv::aperta reflects only that entry; n
// identifies the entry in failure output.
TEST_F(AvvioFinestra, EachBlankSheetEntryLeavesThePreviewOnPage1Of1)
{
    frmMain& f = avvia({u"varnel"_s});
    const std::function<void()> voci[] = {
        [&] { trovaAzione(&f, u"mnuStampa(3)"_s)->trigger(); }, [&] { trovaAzione(&f, u"mnuStampa(4)"_s)->trigger(); },
        [&] { f.MenuSinistro()->clicca(4, 3); },   // "Presenze Bianco"
        [&] { f.MenuSinistro()->clicca(4, 4); },   // "Presenze Causali"
    };
    int n = 0;
    for (const auto& voce : voci) {
        PrnPrv::Chiudi();
        voce();
        PrnPrv* anteprima = PrnPrv::aperta();
        ASSERT_NE(anteprima, nullptr) << n;
        EXPECT_EQ(anteprima->numeroPagine(), 1) << n;
        EXPECT_EQ(anteprima->paginaMostrata(), 0) << n;
        // aPag and tPag label the page shown and the page total, both "1" here.
        EXPECT_EQ(trova<QLabel>(anteprima, u"aPag"_s)->text(), u"1"_s) << n;
        EXPECT_EQ(trova<QLabel>(anteprima, u"tPag"_s)->text(), u"1"_s) << n;
        ++n;
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    PrnPrv::Chiudi();
}

TEST_F(AvvioFinestra, TheAttendanceSheetsOfTheSelectedWorkersOpenInThePreview)
{
    frmMain& f = avvia({u"varnel"_s});
    ASSERT_EQ(f.SelPeriodo()->Periodo(), u"202512"_s);
    // Reason 1 and one December 2025 attendance row for worker 1 in archive 9 give the sheet
    // something to print.
    ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO TabCauPre (Codi, Caus) VALUES (1, 'ORE ORDINARIE')"_s));
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g02, tVMor, tVMgg) "
                              u"VALUES ('12/2025', 1, 1, '8', 8, 1)"_s));
    }
    // An empty selection must open no preview.
    MenuStampaFoglioPresenze(f, {});   // nothing chosen: nothing happens
    EXPECT_EQ(PrnPrv::aperta(), nullptr);

    MenuStampaFoglioPresenze(f, u"00001"_s);
    PrnPrv* anteprima = PrnPrv::aperta();
    ASSERT_NE(anteprima, nullptr) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(anteprima->numeroPagine(), 1);
    EXPECT_EQ(anteprima->documento().pagine()[0].orientamento, 2);
    EXPECT_FALSE(KovFrmAvanzamento::caricata());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    PrnPrv::Chiudi();

    // From the menu: the selection dialog lists the named worker; "Tutti i percipienti" then "&Ok" prints him.
    ASSERT_TRUE(cnARC04.esegui(u"UPDATE AnaDP SET Cogd = 'ROSSI', Nomd = 'MARIO' WHERE CodDipendente = 1"_s));
    {
        // Worker 1 also needs a DateDP row in archive 5, alongside the name set in AnaDP.
        Connessione cn05 = ApriConnessione(PercorsoArchivio(1, 5));
        ASSERT_TRUE(cn05.esegui(u"INSERT OR IGNORE INTO DateDP (CodDipendente) VALUES (1)"_s));
    }
    ASSERT_TRUE(trovaAzione(&f, u"mnuStampa(1)"_s)->isEnabled());
    bool scelto = false;
    std::function<void(int)> quandoAperto = [&](int tentativi) {
        QTimer::singleShot(0, [&, tentativi] {
            QWidget* dialogo = QApplication::activeModalWidget();
            if (!dialogo && tentativi > 0)
                return quandoAperto(tentativi - 1);
            ASSERT_NE(dialogo, nullptr);
            // cmdTutte selects every listed worker, and cmdPulsanti(0) confirms.
            QTest::mouseClick(trova<QPushButton>(dialogo, u"cmdTutte"_s), Qt::LeftButton);
            QTest::mouseClick(trova<QPushButton>(dialogo, u"cmdPulsanti(0)"_s), Qt::LeftButton);
            scelto = true;
        });
    };
    quandoAperto(100);
    trovaAzione(&f, u"mnuStampa(1)"_s)->trigger();
    EXPECT_TRUE(scelto);
    anteprima = PrnPrv::aperta();
    ASSERT_NE(anteprima, nullptr) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(anteprima->numeroPagine(), 1);
    PrnPrv::Chiudi();
}

TEST_F(AvvioFinestra, TheReasonListFromTheMenuAndTheSideMenuLeavesThePreview)
{
    frmMain& f = avvia({u"varnel"_s});
    ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO TabCauPre (Codi, Caus) VALUES (1, 'ORE ORDINARIE')"_s));
    ASSERT_TRUE(trovaAzione(&f, u"mnuStampa(0)"_s)->isEnabled());
    // The same print reached by action name and index, and through the side menu's group 4, item
    // 1.
    const std::function<void()> voci[] = {
        [&] { f.esegui(u"mnuStampa"_s, 0); }, [&] { f.MenuSinistro()->clicca(4, 1); },   // "Causali"
    };
    int n = 0;
    for (const auto& voce : voci) {
        PrnPrv::Chiudi();
        voce();
        PrnPrv* anteprima = PrnPrv::aperta();
        ASSERT_NE(anteprima, nullptr) << n << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(anteprima->numeroPagine(), 1) << n;
        EXPECT_EQ(anteprima->documento().pagine()[0].orientamento, 1) << n;
        EXPECT_EQ(trova<QLabel>(anteprima, u"tPag"_s)->text(), u"1"_s) << n;
        ++n;
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    PrnPrv::Chiudi();
}
