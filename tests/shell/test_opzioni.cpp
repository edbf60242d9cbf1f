#include "controls/IOSelErog.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Opzioni.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "printing/CEDLibroUnico.h"
#include "schema/ArchiviDirDati.h"
#include "shell/KovFrmOptions.h"
#include "shell/MenuLaterale.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"
#include "support/PilotaOpzioni.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A start on a recorded folder without its employers database: that folder and the file are named, beside the
// fallback that has no data either.
QString RifiutoAvvio(const QString& registrata, const QString& ripiego)
{
    return u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile.\nNemmeno la "
           u"cartella %3"_s.arg(registrata, QDir(registrata).filePath(u"ArchErog.mdb"_s), ripiego)
           + u" contiene dati validi.\n\nVerrà avviata la funzione di impostazione."_s;
}

// The refusal of a folder picked in the dialog: it names that folder and the first file it lacks.
QString RifiutoScelta(const QString& cartella, const QString& file)
{
    return u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile."_s.arg(
        cartella, QDir(cartella).filePath(file));
}

QString tirvo(const QString& chiave) { return Servizi::impostazioni().leggi(u"TIRVO"_s, u"Settings"_s, chiave); }

void scriviTirvo(const QString& chiave, const QString& valore)
{
    ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, chiave, valore));
}

// The folder recorded for a user, read back from the setup database; "<nessuna riga>" without a row.
QString cartellaRegistrata(int utente)
{
    auto rs = GetADOrs(u"SELECT DirDati FROM Opzioni WHERE idutente = ?"_s, cnSetup, nullptr, {utente});
    EXPECT_TRUE(rs.riuscito()) << rs.descrizione().toStdString();
    if (!rs || rs->vuoto())
        return u"<nessuna riga>"_s;
    return rs->valore(0, 0).toString();
}

void registraCartella(const QString& cartella)
{
    ASSERT_TRUE(cnSetup.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {cartella}));
}

void clicca(KovFrmOptions& d, const QString& pulsante) { trova<QPushButton>(&d, pulsante)->click(); }

QStringList voci(QListWidget* lista)
{
    QStringList v;
    for (int i = 0; i < lista->count(); ++i)
        v << lista->item(i)->text();
    return v;
}

bool copiaFile(const QString& da, const QString& a)
{
    if (!QDir().mkpath(a))
        return false;
    for (const QFileInfo& fi : QDir(da).entryInfoList(QDir::Files))
        if (!QFile::copy(fi.filePath(), QDir(a).filePath(fi.fileName())))
            return false;
    return true;
}

using Pilota = PilotaOpzioni;

} // namespace

// --- Values kept by the options ----------------------------------------------------------------------------

TEST(Opzioni, TheStoredFolderLosesOneTrailingSeparatorExceptAtTheRoot)
{
    const struct {
        const char16_t* scelta;
        const char16_t* salvata;
    } casi[] = {
        {u"/srv/dati/", u"/srv/dati"},
        {u"/srv/dati", u"/srv/dati"},
        {u"/", u"/"},
        {u"C:\\", u"C:\\"},
        {u"C:\\Dati\\2009\\", u"C:\\Dati\\2009"},
        {u"\\\\server\\dati\\", u"\\\\server\\dati"},
        {u"", u""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CartellaDaSalvare(QString::fromUtf16(c.scelta)), QString::fromUtf16(c.salvata))
            << QString::fromUtf16(c.scelta).toStdString();
}

// --- The dialog ------------------------------------------------------------------------------------------------

class DialogoOpzioni : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        ApriConnessioniGEN(-1);
        AvvioSenzaComando = true;
    }
    void TearDown() override
    {
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }
};

TEST_F(DialogoOpzioni, TheLoadShowsUserOnesFolderItsArchivesAndTheSettings)
{
    KovFrmOptions d;
    d.Carica();
    EXPECT_EQ(d.windowTitle(), u"Opzioni"_s);
    auto* tab = trova<QTabWidget>(&d, u"SSTab1"_s);
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(tab->tabText(0), u"Percorso Dati comuni"_s);
    EXPECT_EQ(tab->tabText(1), u"Internet / Controlli"_s);
    EXPECT_EQ(d.cartellaSelezionata(), QDir(dirDati()).absolutePath());
    auto* dir1 = trova<QTreeView>(&d, u"Dir1"_s);
    EXPECT_EQ(qobject_cast<QFileSystemModel*>(dir1->model())->filePath(dir1->currentIndex()),
              QDir(dirDati()).absolutePath());
    EXPECT_EQ(trova<QComboBox>(&d, u"Drive1"_s)->currentData().toString(), QStorageInfo(dirDati()).rootPath());
    auto* file1 = trova<QListWidget>(&d, u"File1"_s);
    EXPECT_FALSE(file1->isEnabled());
    EXPECT_EQ(voci(file1), (QStringList{u"ArchErog.mdb"_s, u"ArchSet.mdb"_s}));   // "Arc*.mdb", case aside
    auto* tx = trova<QLineEdit>(&d, u"TX(200)"_s);
    EXPECT_EQ(tx->text(), IndirizzoServerPredefinito());
    EXPECT_TRUE(tx->text().startsWith(u"https://"_s));
    EXPECT_EQ(tx->maxLength(), 50);
    EXPECT_FALSE(trova<QCheckBox>(&d, u"pwdchk(2)"_s)->isChecked());
    EXPECT_TRUE(trova<QCheckBox>(&d, u"pwdchk(3)"_s)->isHidden());
    EXPECT_EQ(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->text(), u"Applica"_s);
    EXPECT_TRUE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
    EXPECT_EQ(trova<QPushButton>(&d, u"cmdOK"_s)->text(), u"&Chiudi"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // Stored settings are shown; rows of users outside 1 to 10 are passed over.
    scriviTirvo(u"ServerIPAdress"_s, u"http://127.0.0.1:8080"_s);
    scriviTirvo(u"AutoAggiornamento"_s, u"1"_s);
    scriviTirvo(u"DisabilitaControlloIndici"_s, u"1"_s);
    ASSERT_TRUE(cnSetup.esegui(u"INSERT INTO Opzioni (idutente, DirDati) VALUES (0, 'x'), (11, 'y')"_s));
    KovFrmOptions altro;
    altro.Carica();
    EXPECT_EQ(trova<QLineEdit>(&altro, u"TX(200)"_s)->text(), u"http://127.0.0.1:8080"_s);
    EXPECT_TRUE(trova<QCheckBox>(&altro, u"pwdchk(2)"_s)->isChecked());
    EXPECT_TRUE(trova<QCheckBox>(&altro, u"pwdchk(3)"_s)->isChecked());
    EXPECT_EQ(altro.cartellaSelezionata(), QDir(dirDati()).absolutePath());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(DialogoOpzioni, AMissingFolderShowsTheProgramFolderAndSaysSo)
{
    const QString manca = percorso(u"manca/2009"_s);
    registraCartella(manca);
    KovFrmOptions d;
    d.Carica();
    EXPECT_EQ(d.cartellaSelezionata(), QDir(cartellaProgramma()).absolutePath());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Si è verificato il seguente errore di configurazione:\n\n76 - Impossibile trovare il percorso\n"
              "Il percorso "_s
                  + manca
                  + u" non esiste o il disco specificato non è valido!\nViene impostata la "
                    "cartella di default."_s);
    EXPECT_TRUE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
}

TEST_F(DialogoOpzioni, ApplyTakesTheFolderAndRecordsTheThreeSettings)
{
    const QString registrata = cartellaRegistrata(1);
    scriviTirvo(u"DisabilitaControlloIndici"_s, u"1"_s);
    const QString apostrofo = percorso(u"Dati dell'anno"_s);
    ASSERT_TRUE(QDir().mkpath(apostrofo));
    const struct {
        QString scelta;
        QString registrata;
    } casi[] = {
        {apostrofo, QDir(apostrofo).absolutePath()},   // stored whole
        {u"/"_s, u"/"_s},                              // the root stays the root
    };
    for (const auto& c : casi) {
        KovFrmOptions d;
        d.Carica();
        d.show();
        scegliCartella(d, c.scelta);
        trova<QLineEdit>(&d, u"TX(200)"_s)->setText(u"https://aggiornamenti.example/p'q"_s);
        trova<QCheckBox>(&d, u"pwdchk(2)"_s)->setChecked(true);
        EXPECT_TRUE(trova<QCheckBox>(&d, u"pwdchk(3)"_s)->isChecked());   // the hidden box keeps its value
        clicca(d, u"cmdPercorsoDati"_s);
        EXPECT_TRUE(d.isVisible());   // the dialog stays open and says nothing
        EXPECT_TRUE(d.applicato());
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        // The folder waits for the data-folder search of the options path before it is recorded.
        EXPECT_EQ(d.cartellaApplicata(), c.registrata);
        EXPECT_EQ(cartellaRegistrata(1), registrata);
        EXPECT_EQ(tirvo(u"ServerIPAdress"_s), u"https://aggiornamenti.example/p'q"_s);
        EXPECT_EQ(tirvo(u"AutoAggiornamento"_s), u"1"_s);
        EXPECT_EQ(tirvo(u"DisabilitaControlloIndici"_s), u"1"_s);
    }

    // Unticking writes "0".
    KovFrmOptions d;
    d.Carica();
    trova<QCheckBox>(&d, u"pwdchk(2)"_s)->setChecked(false);
    clicca(d, u"cmdPercorsoDati"_s);
    EXPECT_EQ(tirvo(u"AutoAggiornamento"_s), u"0"_s);
    EXPECT_EQ(tirvo(u"DisabilitaControlloIndici"_s), u"1"_s);
}

TEST_F(DialogoOpzioni, AfterACommandLineStartApplyIsUnavailableUnlessAFolderWasRejected)
{
    AvvioSenzaComando = false;
    KovFrmOptions d;
    d.Carica();
    EXPECT_FALSE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
    KovFrmOptions dopoRifiuto(nullptr, true);
    dopoRifiuto.Carica();
    EXPECT_TRUE(trova<QPushButton>(&dopoRifiuto, u"cmdPercorsoDati"_s)->isEnabled());
}

TEST_F(DialogoOpzioni, AnAcceptedFolderInsertsTheMissingRowOfUserOne)
{
    ASSERT_TRUE(cnSetup.esegui(u"DELETE FROM Opzioni"_s));
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            // User 1 has no folder: the program folder is shown.
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Il percorso  non esiste"_s));
            scegliCartella(d, dirDati());
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        EXPECT_TRUE(ScegliCartellaDati(nullptr, false));
    }
    EXPECT_EQ(cartellaRegistrata(1), QDir(dirDati()).absolutePath());
    bool valida = false;
    EXPECT_EQ(CercaDirDati(1, valida), QDir(dirDati()).absolutePath());
    EXPECT_TRUE(valida);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}

TEST_F(DialogoOpzioni, FailedWritesAreReported)
{
    const QString prima = cartellaRegistrata(1);
    const QString dirPrima = DirDati;
    const QString altra = percorso(u"altra"_s);
    ASSERT_TRUE(copiaFile(dirDati(), altra));

    // A setup database that cannot be written: the accepted folder is not recorded, and the dialog comes back.
    ASSERT_TRUE(cnSetup.esegui(u"PRAGMA query_only = 1"_s));
    {
        Pilota pilota(
            {[&](KovFrmOptions& d) {
                 scegliCartella(d, altra);
                 clicca(d, u"cmdPercorsoDati"_s);
                 clicca(d, u"cmdOK"_s);
             },
             [&](KovFrmOptions& d) {
                 ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
                 EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
                 EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nIl percorso dei dati non è stato salvato."_s))
                     << Fake::messaggi().ultimo().toStdString();
                 clicca(d, u"cmdOK"_s);
             }});
        EXPECT_FALSE(ScegliCartellaDati(nullptr, false));
    }
    ASSERT_TRUE(cnSetup.esegui(u"PRAGMA query_only = 0"_s));
    EXPECT_EQ(cartellaRegistrata(1), prima);
    EXPECT_EQ(DirDati, dirPrima);

    // A settings file that cannot be written.
    Fake::messaggi().mostrati.clear();
    KovFrmOptions d;
    d.Carica();
    d.show();
    ASSERT_TRUE(QFile::remove(percorso(u"impostazioni/TIRVO.ini"_s)));
    ASSERT_TRUE(QDir().mkpath(percorso(u"impostazioni/TIRVO.ini"_s)));
    clicca(d, u"cmdPercorsoDati"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Impossibile salvare l'impostazione ServerIPAdress (TIRVO).\nLe "
                                         "impostazioni non sono state salvate."_s);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(DialogoOpzioni, AFailingLoadIsReportedAndLeavesApplyDisabled)
{
    ApriConnessioniGEN(0);
    KovFrmOptions d;
    d.Carica();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Si è verificato il seguente errore di configurazione:\n\n"_s));
    EXPECT_FALSE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
}

TEST_F(DialogoOpzioni, AnUnreadableVolumeIsAConfigurationErrorAndTheListsStay)
{
    KovFrmOptions d;
    d.Carica();
    auto* drive1 = trova<QComboBox>(&d, u"Drive1"_s);
    const int prima = drive1->currentIndex();
    drive1->addItem(u"assente"_s, percorso(u"assente"_s));
    drive1->setCurrentIndex(drive1->count() - 1);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Si è verificato il seguente errore di configurazione:\n\n68 - Periferica non disponibile"_s);
    EXPECT_EQ(drive1->currentIndex(), prima);
    EXPECT_EQ(d.cartellaSelezionata(), QDir(dirDati()).absolutePath());
}

// --- The options path ---------------------------------------------------------------------------------------

class PercorsoOpzioni_ : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        frmMain::ControlloIndici() = [this](frmMain&) { ++controlliIndici_; };
        frmMain::VerificaArchSet() = [this](frmMain&) { verificheArchSet_ << DirDati; };
    }
    void TearDown() override
    {
        if (finestra_)
            finestra_->Esci();
        finestra_.reset();
        frmMain::ControlloIndici() = {};
        frmMain::VerificaArchSet() = {};
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }
    frmMain& avvia(const QStringList& argomenti)
    {
        finestra_ = AvviaFinestraPrincipale(AnalizzaRigaComando(argomenti));
        return *finestra_;
    }
    // A second valid data folder whose employer 1 has another name, and an employer 12.
    QString secondaCartella()
    {
        const QString dati2 = percorso(u"Dati2"_s);
        EXPECT_TRUE(copiaFile(dirDati(), dati2));
        Connessione cn = ApriConnessione(QDir(dati2).filePath(u"ArchErog.mdb"_s));
        EXPECT_TRUE(cn.esegui(u"UPDATE AnaErog SET Debr = 'SECONDA SRL' WHERE Codice = 1"_s));
        EXPECT_TRUE(cn.esegui(u"INSERT INTO AnaErog (Codice, Debr) VALUES (12, 'DODICI SPA')"_s));
        return QDir(dati2).absolutePath();
    }
    QString pannello2() { return trova<QLabel>(finestra_.get(), u"Pannello(2)"_s)->text(); }
    QString pannello3() { return trova<QLabel>(finestra_.get(), u"Pannello(3)"_s)->text(); }
    bool avvisoDefault()
    {
        QApplication::processEvents();   // the toolbar lays the label out (and shows it) on its next layout
        return trova<QLineEdit>(finestra_.get(), u"lblGlobalPathDef"_s)->isVisible();
    }

    std::unique_ptr<frmMain> finestra_;
    int controlliIndici_ = 0;
    QStringList verificheArchSet_;
};

TEST_F(PercorsoOpzioni_, AppliedFolderBecomesTheDataFolderOfTheWholeWindow)
{
    const QString dati2 = secondaCartella();
    frmMain& f = avvia({u"varnel"_s});
    EXPECT_EQ(controlliIndici_, 1);   // at start-up
    EXPECT_TRUE(trovaAzione(&f, u"mnuF(3)"_s)->isEnabled());
    EXPECT_TRUE(f.MenuSinistro()->voceAbilitata(1, 1));
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            EXPECT_EQ(d.parentWidget(), &f);
            scegliCartella(d, dati2);
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        EXPECT_EQ(pilota.mostrati, 1);
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(DirDati, dati2);
    EXPECT_EQ(pannello3(), u"Utente: 1 - %1..%2"_s.arg(dati2.left(3), dati2.right(10)));
    EXPECT_EQ(trova<QLabel>(&f, u"Pannello(3)"_s)->toolTip(), u"Percorso dati corrente: "_s + dati2);
    EXPECT_FALSE(avvisoDefault());
    EXPECT_EQ(QFileInfo(cnErog.percorso()).absolutePath(), dati2);
    EXPECT_TRUE(f.SelErog()->scelta().codici().contains(u"012"_s));
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(f.SelErog()->Erogante(), u"SECONDA SRL"_s);
    // Another folder: the same code may be another company there, so the first is current and the status bar
    // says so.
    EXPECT_EQ(pannello2(), u"Cartella dati cambiata: erogante corrente 001."_s);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(TitoloErogante, u" - Erogante: SECONDA SRL"_s);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).absoluteFilePath(), QDir(dati2).filePath(u"001ARC04.mdb"_s));
    EXPECT_TRUE(QFile::exists(QDir(dati2).filePath(u"001ARC09.mdb"_s)));
    EXPECT_EQ(controlliIndici_, 2);
    EXPECT_EQ(verificheArchSet_, QStringList{dati2});
    // The picker still calls the window back.
    f.SelErog()->setCodErogante(12);
    EXPECT_EQ(CodErogConnesso, 12);

    // With the archive check disabled under TIRVO, Varie > Opzioni runs the path without it.
    scriviTirvo(u"DisabilitaControlloIndici"_s, u"1"_s);
    {
        Pilota pilota({[](KovFrmOptions& d) { clicca(d, u"cmdOK"_s); }});
        f.MenuSinistro()->clicca(1, 1);
    }
    EXPECT_EQ(controlliIndici_, 2);
    EXPECT_EQ(verificheArchSet_, (QStringList{dati2, dati2}));
    EXPECT_EQ(DirDati, dati2);
    // The same folder: the current employer stays current.
    EXPECT_EQ(f.SelErog()->CodErogante(), 12);
    EXPECT_EQ(f.SelErog()->Erogante(), u"DODICI SPA"_s);
    EXPECT_EQ(CodErogConnesso, 12);

    // An employer that is gone: the first becomes current, and the status bar says so.
    {
        Connessione cn = ApriConnessione(QDir(dati2).filePath(u"ArchErog.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM AnaErog WHERE Codice = 12"_s));
    }
    {
        Pilota pilota({[](KovFrmOptions& d) { clicca(d, u"cmdOK"_s); }});
        f.MenuSinistro()->clicca(1, 1);
    }
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(pannello2(), u"L'erogante 012 non è più presente: erogante corrente 001."_s);
}

// A start on an employers database whose repair failed: after its one message, another data folder chosen in
// File > Opzioni is the way out, and its employers are there to work on.
TEST_F(PercorsoOpzioni_, AnotherDataFolderIsTheWayOutOfADamagedEmployersDatabase)
{
    const QString dati2 = secondaCartella();
    guastaSenzaRimedio(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
    frmMain& f = avvia({u"varnel"_s});
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), ArchivioErogantiGuasto());
    EXPECT_EQ(controlliIndici_, 0);   // nothing to check without the employers
    EXPECT_FALSE(f.SelErog()->Enabled());
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            scegliCartella(d, dati2);
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        f.MenuSinistro()->clicca(1, 1);   // Varie > Opzioni
        EXPECT_EQ(pilota.mostrati, 1);
    }
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(DirDati, dati2);
    EXPECT_TRUE(ArchivioErogantiGuasto().isEmpty());
    EXPECT_TRUE(f.SelErog()->Enabled());
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(f.SelErog()->Erogante(), u"SECONDA SRL"_s);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).absoluteFilePath(), QDir(dati2).filePath(u"001ARC04.mdb"_s));
    EXPECT_EQ(controlliIndici_, 1);
}

// The page "Libro Unico": the footer's authorisation of the data folder in use, typed in and applied, is what
// every clerk of the folder prints; the settings file's values are only shown (and kept) while the folder holds
// none.
TEST_F(PercorsoOpzioni_, TheLibroUnicoPageKeepsTheFooterInTheDataFolder)
{
    const auto varnel = [](const QString& chiave, const QString& valore) {
        ASSERT_TRUE(Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, chiave, valore));
    };
    varnel(AutorizzazioniLibroUnico::ChiaveNumero, u"7"_s);
    varnel(AutorizzazioniLibroUnico::ChiaveCodiceSede, u"999"_s);
    frmMain& f = avvia({u"varnel"_s});
    const auto casella = [](KovFrmOptions& d, const QString& nome) { return trova<QLineEdit>(&d, nome); };
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            auto* tab = trova<QTabWidget>(&d, u"SSTab1"_s);
            ASSERT_EQ(tab->count(), 3);
            EXPECT_EQ(tab->tabText(2), u"Libro Unico"_s);
            tab->setCurrentIndex(2);
            // The settings file's values while the folder holds none.
            EXPECT_EQ(casella(d, u"txtLUNumero"_s)->text(), u"7"_s);
            EXPECT_EQ(casella(d, u"txtLUCodiceSede"_s)->text(), u"999"_s);
            EXPECT_FALSE(trova<QCheckBox>(&d, u"chkLUTestoStandard"_s)->isChecked());
            EXPECT_TRUE(trova<QLabel>(&d, u"lblLUCartella"_s)->text().contains(QDir::toNativeSeparators(DirDati)));
            QLineEdit* numero = casella(d, u"txtLUNumero"_s);
            numero->setFocus();
            numero->selectAll();
            Digita(numero, u"45/B"_s);
            Premi(numero, Qt::Key_Tab);
            casella(d, u"txtLUData"_s)->setFocus();
            Digita(casella(d, u"txtLUData"_s), u"01/02/2009"_s);
            casella(d, u"txtLUNumerazioneNumero"_s)->setFocus();
            Digita(casella(d, u"txtLUNumerazioneNumero"_s), u"12"_s);
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    auto rs = GetADOrs(u"SELECT Numero, Data, CodiceSede, NumerazioneNumero, TestoStandardAttivo FROM "
                       u"AutorizzazioniLibroUnico"_s,
                       ApriConnessione(QDir(DirDati).filePath(u"ArchSet.mdb"_s)));
    ASSERT_TRUE(rs) << rs.descrizione().toStdString();
    ASSERT_EQ(rs->conteggio(), 1);
    EXPECT_EQ(rs->valore(0, 0).toString(), u"45/B"_s);
    EXPECT_EQ(rs->valore(0, 1).toString(), u"01/02/2009"_s);
    EXPECT_EQ(rs->valore(0, 2).toString(), u"999"_s);
    EXPECT_EQ(rs->valore(0, 3).toString(), u"12"_s);
    EXPECT_EQ(rs->valore(0, 4).toInt(), 0);

    // Another clerk of the folder, whose settings file says otherwise, prints the folder's footer.
    varnel(AutorizzazioniLibroUnico::ChiaveNumero, u"1"_s);
    varnel(AutorizzazioniLibroUnico::ChiaveCodiceSede, u""_s);
    const AutorizzazioniLibroUnico a = AutorizzazioniLibroUnico::Leggi();
    EXPECT_EQ(a.Testo(), u"Codice sede 999 - Autorizzazione n. 45/B - del 01/02/2009"_s);
    EXPECT_EQ(a.TestoNumerazione(), u"Autorizzazione Numerazione Unica 12 - "_s);

    // Shown again from the folder; changes closed with "&Chiudi", no "Applica" and the question answered No are
    // not stored.
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            EXPECT_EQ(casella(d, u"txtLUNumero"_s)->text(), u"45/B"_s);
            EXPECT_EQ(casella(d, u"txtLUCodiceSede"_s)->text(), u"999"_s);
            trova<QCheckBox>(&d, u"chkLUTestoStandard"_s)->click();
            casella(d, u"txtLUTestoStandard"_s)->setFocus();
            Digita(casella(d, u"txtLUTestoStandard"_s), u"Aut. INAIL 99/2008"_s);
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            clicca(d, u"cmdOK"_s);
        }});
        f.MenuSinistro()->clicca(1, 1);
    }
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"I dati sono stati modificati.\nSalvare le modifiche?"_s});
    EXPECT_FALSE(AutorizzazioniLibroUnico::Leggi().testoStandardAttivo);
}

// The footer's dates print on the legal sheet: what the clerk types is a real date or nothing, refused by the
// validator on leaving the box and again on "Applica"; a value stored before, that is no date, is shown and
// printed as it stands until the clerk changes it.
TEST_F(PercorsoOpzioni_, TheFootersDatesAreRealDatesOrEmpty)
{
    frmMain& f = avvia({u"varnel"_s});
    AutorizzazioniLibroUnico base;
    base.numero = u"45"_s;
    base.data = u"01/01/2009"_s;
    base.dataNumerazione = u"02/01/2009"_s;
    const QString nonValido = u"DATO NON VALIDO!!!"_s;
    // A refused date is a change "Applica" did not store: "&Chiudi" asks, answered No.
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    const struct {
        const char* nome;
        QString casella, digitato;
        QString data, dataNumerazione;   // stored afterwards
        QStringList messaggi;
    } casi[] = {
        {"a real date", u"txtLUData"_s, u"29/02/2008"_s, u"29/02/2008"_s, base.dataNumerazione, {}},
        {"typed without slashes", u"txtLUNumerazioneData"_s, u"01022009"_s, base.data, u"01/02/2009"_s, {}},
        {"emptied", u"txtLUData"_s, {}, {}, base.dataNumerazione, {}},
        {"the 31st of February", u"txtLUData"_s, u"31/02/2009"_s, base.data, base.dataNumerazione,
         {nonValido, nonValido, domanda}},
        {"the 31st of April", u"txtLUNumerazioneData"_s, u"31/04/2009"_s, base.data, base.dataNumerazione,
         {nonValido, nonValido, domanda}},
        {"a month 13", u"txtLUData"_s, u"01/13/2009"_s, base.data, base.dataNumerazione, {nonValido, nonValido, domanda}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(base.SalvaCartellaDati());
        Fake::messaggi().mostrati.clear();
        {
            Pilota pilota({[&](KovFrmOptions& d) {
                QApplication::setActiveWindow(&d);
                trova<QTabWidget>(&d, u"SSTab1"_s)->setCurrentIndex(2);
                QApplication::processEvents();
                auto* casella = trova<QLineEdit>(&d, c.casella);
                casella->setFocus(Qt::MouseFocusReason);
                casella->clear();
                Digita(casella, c.digitato);
                Premi(casella, Qt::Key_Tab);
                QApplication::processEvents();
                // A refused date keeps the focus.
                EXPECT_EQ(QApplication::focusWidget() == casella, !c.messaggi.isEmpty());
                clicca(d, u"cmdPercorsoDati"_s);
                if (c.messaggi.contains(domanda))
                    Fake::messaggi().rispondi(Servizi::Risposta::No);
                clicca(d, u"cmdOK"_s);
            }});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        }
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        const auto letti = AutorizzazioniLibroUnico::LeggiCartellaDati();
        ASSERT_TRUE(letti && *letti);
        EXPECT_EQ((*letti)->data, c.data);
        EXPECT_EQ((*letti)->dataNumerazione, c.dataNumerazione);
        EXPECT_EQ((*letti)->numero, base.numero);
    }

    // Stored before dates were checked: shown, passed through and kept while another value changes.
    AutorizzazioniLibroUnico vecchia = base;
    vecchia.data = u"31/02/2009"_s;
    ASSERT_TRUE(vecchia.SalvaCartellaDati());
    Fake::messaggi().mostrati.clear();
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            QApplication::setActiveWindow(&d);
            trova<QTabWidget>(&d, u"SSTab1"_s)->setCurrentIndex(2);
            QApplication::processEvents();
            auto* data = trova<QLineEdit>(&d, u"txtLUData"_s);
            EXPECT_EQ(data->text(), u"31/02/2009"_s);
            data->setFocus(Qt::MouseFocusReason);
            Premi(data, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_NE(QApplication::focusWidget(), data);
            auto* numero = trova<QLineEdit>(&d, u"txtLUNumero"_s);
            numero->setFocus(Qt::MouseFocusReason);
            Digita(numero, u"/B"_s);
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(AutorizzazioniLibroUnico::Leggi().Testo(), u"Autorizzazione n. 45/B - del 31/02/2009"_s);
}

// The footer typed on the page "Libro Unico" is not dropped unasked: "&Chiudi" (or Esc) asks as the data windows
// do. Yes applies, checks and all; No closes; Cancel stays. After a start with a command line, when "Applica" is
// unavailable, nothing is asked and nothing stored.
TEST_F(PercorsoOpzioni_, ClosingTheLibroUnicoPageWithTypedChangesAsks)
{
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    const QString nonValido = u"DATO NON VALIDO!!!"_s;
    using R = Servizi::Risposta;
    const struct {
        const char* nome;
        bool comando;          // started with a command line
        QString data;          // typed into the footer's date after the number
        bool esc;              // closed with Esc rather than "&Chiudi"
        QList<R> risposte;     // one per question, in order
        QStringList messaggi;
        bool salvato;          // the number typed is stored
    } casi[] = {
        {"Yes applies", false, {}, false, {R::Si}, {domanda}, true},
        {"No closes", false, {}, false, {R::No}, {domanda}, false},
        {"Cancel stays, then No", false, {}, false, {R::Annulla, R::No}, {domanda, domanda}, false},
        {"Esc asks the same", false, {}, true, {R::Si}, {domanda}, true},
        {"Yes over a refused date stays, then No", false, u"31/02/2009"_s, false, {R::Si, R::No},
         {domanda, nonValido, domanda}, false},
        {"a start with a command line asks nothing", true, {}, false, {}, {}, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        AutorizzazioniLibroUnico base;
        base.numero = u"45"_s;
        ASSERT_TRUE(base.SalvaCartellaDati());
        frmMain& f = avvia(c.comando ? QStringList{u"varnel"_s, u"PAGHE001"_s} : QStringList{u"varnel"_s});
        const QString registrata = cartellaRegistrata(1);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().risposte = c.risposte;
        int mostrati = 0;
        {
            Pilota pilota({[&](KovFrmOptions& d) {
                QApplication::setActiveWindow(&d);
                trova<QTabWidget>(&d, u"SSTab1"_s)->setCurrentIndex(2);
                QApplication::processEvents();
                auto* numero = trova<QLineEdit>(&d, u"txtLUNumero"_s);
                numero->setFocus(Qt::MouseFocusReason);
                numero->end(false);
                QTest::keyClicks(numero, u"/B"_s);
                if (!c.data.isEmpty()) {
                    auto* data = trova<QLineEdit>(&d, u"txtLUData"_s);
                    data->setFocus(Qt::MouseFocusReason);
                    data->clear();
                    QTest::keyClicks(data, c.data);
                }
                const auto chiudi = [&] {
                    if (c.esc)
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    else
                        clicca(d, u"cmdOK"_s);
                    QApplication::processEvents();
                };
                chiudi();
                // Every question left the dialog open but the last one.
                while (d.isVisible() && Fake::messaggi().risposte.size() > 0) {
                    EXPECT_EQ(numero->text(), u"45/B"_s);
                    chiudi();
                }
                mostrati = d.isVisible() ? 1 : 0;
            }});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        }
        EXPECT_EQ(mostrati, 0);
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        for (const auto& m : Fake::messaggi().mostrati)
            if (m.testo == domanda) {
                EXPECT_EQ(m.titolo, u"Opzioni"_s);
                EXPECT_EQ(m.pulsanti, Servizi::Pulsanti::SiNoAnnulla);
            }
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        const auto letti = AutorizzazioniLibroUnico::LeggiCartellaDati();
        ASSERT_TRUE(letti && *letti);
        EXPECT_EQ((*letti)->numero, c.salvato ? u"45/B"_s : u"45"_s);
        EXPECT_EQ(cartellaRegistrata(1), registrata);
        finestra_->Esci();
        finestra_.reset();
        Fake::messaggi().risposte.clear();
    }
}

// The two dates of the page tell which one refused its value: each message is titled with its caption and group.
TEST_F(PercorsoOpzioni_, TheLibroUnicoDatesTitleTheirMessagesApart)
{
    frmMain& f = avvia({u"varnel"_s});
    QStringList titoli;
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            QApplication::setActiveWindow(&d);
            trova<QTabWidget>(&d, u"SSTab1"_s)->setCurrentIndex(2);
            QApplication::processEvents();
            for (const QString& nome : {u"txtLUData"_s, u"txtLUNumerazioneData"_s}) {
                auto* data = trova<QLineEdit>(&d, nome);
                data->setFocus(Qt::MouseFocusReason);
                QTest::keyClicks(data, u"31/02/2009"_s);
                QTest::keyClick(data, Qt::Key_Tab);
                QApplication::processEvents();
                data->clear();
                QTest::keyClick(data, Qt::Key_Tab);
                QApplication::processEvents();
            }
            clicca(d, u"cmdOK"_s);
        }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
    }
    for (const auto& m : Fake::messaggi().mostrati)
        titoli << m.titolo;
    EXPECT_EQ(titoli, (QStringList{u"del - Autorizzazione n."_s, u"del - Numerazione unica n."_s}));
}

// A picked folder without the data set is refused, also when the search could stand the year folder in for it:
// Opzioni keeps the folder it held, the dialog comes back, and the message names the folder picked. The next start
// finds the folder kept, without a word.
TEST_F(PercorsoOpzioni_, APickedFolderWithoutTheDataIsRefusedEvenWithTheYearFolderThere)
{
    const QString vuota = QDir(percorso(u"vuota"_s)).absolutePath();
    ASSERT_TRUE(QDir().mkpath(vuota));
    const QString anno = QDir(cartellaProgramma()).filePath(u"2026"_s);
    const QString rifiuto = RifiutoScelta(vuota, u"ArchErog.mdb"_s);
    frmMain& f = avvia({u"varnel"_s});
    const QString prima = DirDati;
    const QString registrata = cartellaRegistrata(1);
    const QString erogPrima = cnErog.percorso();
    for (const bool conAnno : {false, true}) {
        SCOPED_TRACE(conAnno ? "with the year folder" : "without it");
        if (conAnno) {
            ASSERT_TRUE(copiaFile(dirDati(), anno));
        }
        Fake::messaggi().mostrati.clear();
        {
            Pilota pilota({[&](KovFrmOptions& d) {
                               scegliCartella(d, vuota);
                               clicca(d, u"cmdPercorsoDati"_s);
                               clicca(d, u"cmdOK"_s);
                           },
                           [&](KovFrmOptions& d) {
                               EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
                               EXPECT_TRUE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
                               clicca(d, u"cmdOK"_s);
                           }});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, 2);
        }
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
        EXPECT_EQ(cartellaRegistrata(1), registrata);
        EXPECT_EQ(DirDati, prima);
        EXPECT_FALSE(DirDatiDefault);
        EXPECT_FALSE(avvisoDefault());
        EXPECT_EQ(cnErog.percorso(), erogPrima);

        // The next start.
        Fake::messaggi().mostrati.clear();
        bool valida = false;
        EXPECT_EQ(CercaDirDati(NumUtente, valida), prima);
        EXPECT_TRUE(valida);
        EXPECT_FALSE(DirDatiDefault);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    }
}

// A picked folder with no file in its employers database's place (a folder, a link to nothing) is refused naming what
// is there, never as a file that is missing, and what is there stays.
TEST_F(PercorsoOpzioni_, APickedFolderWithNoFileInTheEmployersDatabasesPlaceSaysWhatIsThere)
{
    const QString scelta = QDir(percorso(u"scelta"_s)).absolutePath();
    ASSERT_TRUE(copiaFile(dirDati(), scelta));
    const QString eroganti = QDir(scelta).filePath(u"ArchErog.mdb"_s);
    frmMain& f = avvia({u"varnel"_s});
    const QString registrata = cartellaRegistrata(1);
    const struct Caso {
        const char* nome;
        std::function<bool(const QString&)> metti;
        QString alPosto;
    } casi[] = {
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, u"al suo posto c'è una cartella"_s},
        {"dangling link", [](const QString& p) { return QFile::link(p + u".manca"_s, p); },
         u"è un collegamento a un file che non esiste"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(eroganti);
        QDir(eroganti).removeRecursively();
        ASSERT_TRUE(c.metti(eroganti));
        const QString rifiuto =
            u"La cartella %1 non può essere usata.\nImpossibile usare il file %2: %3. Non è stato modificato nulla: "
            u"chiedere all'ufficio di controllare che cosa occupa quel nome nella cartella, poi riprovare."_s.arg(
                scelta, eroganti, c.alPosto);
        Fake::messaggi().mostrati.clear();
        {
            Pilota pilota({[&](KovFrmOptions& d) {
                               scegliCartella(d, scelta);
                               clicca(d, u"cmdPercorsoDati"_s);
                               clicca(d, u"cmdOK"_s);
                           },
                           [&](KovFrmOptions& d) {
                               EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
                               clicca(d, u"cmdOK"_s);
                           }});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, 2);
        }
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
        EXPECT_EQ(cartellaRegistrata(1), registrata);
        EXPECT_TRUE(QFileInfo(eroganti).isSymLink() || QFileInfo(eroganti).isDir());
    }
}

// A picked folder whose files bear the data set's names but are not its archives (empty files, or another
// archive under the name) is refused by the file that is not, without a byte written into it; the folder held
// before stays, recorded and in use.
TEST_F(PercorsoOpzioni_, APickedFolderWhoseFilesAreNotItsArchivesIsRefusedAndLeftUntouched)
{
    const QStringList nomi = {u"ArchErog.mdb"_s, u"ArchSet.mdb"_s, u"001ARC04.mdb"_s, u"001ARC05.mdb"_s,
                              u"001ARC07.mdb"_s};
    // Every file of a folder with its bytes and its time.
    const auto contenuto = [](const QString& cartella) {
        QStringList righe;
        for (const QFileInfo& fi : QDir(cartella).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile f(fi.filePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            righe << fi.fileName() + u' ' + QString::fromLatin1(f.readAll().toHex().left(64)) + u' '
                         + QString::number(fi.size()) + u' ' + fi.lastModified().toString(Qt::ISODateWithMs);
        }
        return righe;
    };
    const struct {
        const char* nome;
        QString vuoto;       // the file left empty; none: every file of the set is empty
        QString scambiato;   // the file that is a copy of archive 04; the rest is the data set
        QString rifiutato;
    } casi[] = {
        {"every file empty", {}, {}, u"ArchErog.mdb"_s},
        {"an empty archive 07", u"001ARC07.mdb"_s, {}, u"001ARC07.mdb"_s},
        {"an empty ArchSet", u"ArchSet.mdb"_s, {}, u"ArchSet.mdb"_s},
        {"archive 04 as the employers database", {}, u"ArchErog.mdb"_s, u"ArchErog.mdb"_s},
        {"archive 04 as ArchSet", {}, u"ArchSet.mdb"_s, u"ArchSet.mdb"_s},
        {"archive 04 as archive 05", {}, u"001ARC05.mdb"_s, u"001ARC05.mdb"_s},
        {"archive 05 as archive 04", {}, u"001ARC04.mdb"_s, u"001ARC04.mdb"_s},
    };
    frmMain& f = avvia({u"varnel"_s});
    const QString prima = DirDati;
    const QString registrata = cartellaRegistrata(1);
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString cartella = QDir(percorso(u"falsa%1"_s.arg(++n))).absolutePath();
        if (c.vuoto.isEmpty() && c.scambiato.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(cartella));
            for (const QString& nome : nomi) {
                QFile vuoto(QDir(cartella).filePath(nome));
                ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
            }
        } else {
            ASSERT_TRUE(copiaFile(dirDati(), cartella));
            const QString bersaglio = QDir(cartella).filePath(c.vuoto.isEmpty() ? c.scambiato : c.vuoto);
            ASSERT_TRUE(QFile::remove(bersaglio));
            if (c.vuoto.isEmpty()) {
                const QString altro = c.scambiato == u"001ARC04.mdb"_s ? u"001ARC05.mdb"_s : u"001ARC04.mdb"_s;
                ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(altro), bersaglio));
            } else {
                QFile vuoto(bersaglio);
                ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
            }
        }
        const QStringList file = contenuto(cartella);
        const QString rifiuto = u"La cartella %1 non contiene dati validi!\nIl file %2 non è un archivio valido."_s.arg(
            cartella, QDir(cartella).filePath(c.rifiutato));
        Fake::messaggi().mostrati.clear();
        {
            Pilota pilota({[&](KovFrmOptions& d) {
                               scegliCartella(d, cartella);
                               clicca(d, u"cmdPercorsoDati"_s);
                               clicca(d, u"cmdOK"_s);
                           },
                           [&](KovFrmOptions& d) { clicca(d, u"cmdOK"_s); }});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, 2);
        }
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
        EXPECT_EQ(contenuto(cartella), file);
        EXPECT_EQ(cartellaRegistrata(1), registrata);
        EXPECT_EQ(DirDati, prima);
        EXPECT_TRUE(cnErog.aperta());
        EXPECT_EQ(QFileInfo(cnErog.percorso()).absolutePath(), QDir(prima).absolutePath());
    }
}

TEST_F(PercorsoOpzioni_, AtStartUpTheDefaultFolderShowsTheRedWarningToo)
{
    ASSERT_TRUE(copiaFile(dirDati(), QDir(cartellaProgramma()).filePath(u"2026"_s)));
    ApriConnessioniGEN(-1);
    const QString manca = percorso(u"manca"_s);
    registraCartella(manca);
    ApriConnessioniGEN(0);
    avvia({u"varnel"_s});
    EXPECT_TRUE(avvisoDefault());
    EXPECT_EQ(DirDati, QDir(cartellaProgramma()).filePath(u"2026"_s));
    EXPECT_EQ(CodErogConnesso, 1);
}

TEST_F(PercorsoOpzioni_, ARejectedFolderBringsTheDialogBackUntilItIsClosedUnchanged)
{
    const QString vuota = percorso(u"vuota"_s);
    ASSERT_TRUE(QDir().mkpath(vuota));
    const QString rifiuto = RifiutoScelta(QDir(vuota).absolutePath(), u"ArchErog.mdb"_s);
    frmMain& f = avvia({u"varnel"_s});
    const QString prima = DirDati;
    const QString pannelloPrima = pannello3();
    const QString erogPrima = cnErog.percorso();
    const auto applicaVuota = [&](KovFrmOptions& d) {
        scegliCartella(d, vuota);
        clicca(d, u"cmdPercorsoDati"_s);
        clicca(d, u"cmdOK"_s);
    };
    {
        Pilota pilota({applicaVuota,
                       [&](KovFrmOptions& d) {
                           EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});   // said before it came back
                           applicaVuota(d);
                       },
                       [&](KovFrmOptions& d) { clicca(d, u"cmdOK"_s); }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        EXPECT_EQ(pilota.mostrati, 3);
    }
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{rifiuto, rifiuto}));
    EXPECT_EQ(DirDati, prima);
    EXPECT_FALSE(DirDatiDefault);
    EXPECT_EQ(pannello3(), pannelloPrima);
    EXPECT_TRUE(cnErog.aperta());
    EXPECT_EQ(cnErog.percorso(), erogPrima);
    EXPECT_TRUE(cnARC04.aperta());
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(controlliIndici_, 1);   // only the start-up's
    EXPECT_TRUE(verificheArchSet_.isEmpty());
}

// File > "Opzioni" as the user goes through it, read back from Opzioni: a folder is recorded only once the
// data-folder search accepts it, and the folder tree opens on the current data folder, scrolled into view.
TEST_F(PercorsoOpzioni_, OnlyAFolderTheSearchAcceptsIsStored)
{
    // Many folders before the data folder in the tree.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QDir(cartellaProgramma()).mkpath(u"a%1"_s.arg(i, 2, 10, QChar(u'0'))));
    const QString vuota = percorso(u"vuota"_s);
    ASSERT_TRUE(QDir().mkpath(vuota));
    const QString dati2 = secondaCartella();
    const QString rifiuto = RifiutoScelta(QDir(vuota).absolutePath(), u"ArchErog.mdb"_s);
    // The user's keys: the button taken with the space bar, the dialog left with Esc.
    const auto premi = [](KovFrmOptions& d, const QString& pulsante) {
        auto* p = trova<QPushButton>(&d, pulsante);
        p->setFocus();
        QTest::keyClick(p, Qt::Key_Space);
    };
    const auto esci = [](KovFrmOptions& d) { QTest::keyClick(&d, Qt::Key_Escape); };
    // Each showing: the tree on the folder of the setup database, visible once the folders are read.
    const auto passo = [&](const QString& scelta) {
        return [&, scelta](KovFrmOptions& d) {
            auto* dir1 = trova<QTreeView>(&d, u"Dir1"_s);
            auto* modello = qobject_cast<QFileSystemModel*>(dir1->model());
            const QModelIndex genitore = modello->index(QFileInfo(d.cartellaSelezionata()).absolutePath());
            for (int i = 0; i < 500 && modello->rowCount(genitore) < 60; ++i)
                QTest::qWait(10);
            QTest::qWait(50);
            EXPECT_EQ(modello->filePath(dir1->currentIndex()), QDir(cartellaRegistrata(1)).absolutePath());
            EXPECT_TRUE(dir1->viewport()->rect().contains(dir1->visualRect(dir1->currentIndex())))
                << dir1->visualRect(dir1->currentIndex()).y();
            if (!scelta.isEmpty()) {
                scegliCartella(d, scelta);
                premi(d, u"cmdPercorsoDati"_s);
            }
            esci(d);
        };
    };
    const QString prima = QDir(dirDati()).absolutePath();
    const struct {
        const char* nome;
        QList<Pilota::Passo> passi;
        QStringList messaggi;
        QString registrata, dirDati;
    } casi[] = {
        {"closed without applying", {passo({})}, {}, prima, prima},
        {"a rejected folder, then closed", {passo(vuota), passo({})}, {rifiuto}, prima, prima},
        {"a rejected folder, then a good one", {passo(vuota), passo(dati2)}, {rifiuto}, dati2, dati2},
    };
    frmMain& f = avvia({u"varnel"_s});
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        registraCartella(prima);
        DirDati = prima;
        Fake::messaggi().mostrati.clear();
        {
            Pilota pilota(c.passi);
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, c.passi.size());
        }
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        EXPECT_EQ(cartellaRegistrata(1), c.registrata);
        EXPECT_EQ(DirDati, c.dirDati);
    }
}

TEST_F(PercorsoOpzioni_, AfterACommandLineStartARejectedFolderStillAllowsApply)
{
    frmMain& f = avvia({u"varnel"_s, u"PAGHE001"_s});
    registraCartella(percorso(u"manca"_s));   // changed behind the program's back
    const QString prima = DirDati;
    {
        Pilota pilota({[](KovFrmOptions& d) {
                           EXPECT_FALSE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
                           Fake::messaggi().mostrati.clear();   // the missing folder's box
                           clicca(d, u"cmdOK"_s);
                       },
                       [&](KovFrmOptions& d) {
                           EXPECT_TRUE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());
                           scegliCartella(d, dirDati());
                           clicca(d, u"cmdPercorsoDati"_s);
                           clicca(d, u"cmdOK"_s);
                       }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        EXPECT_EQ(pilota.mostrati, 2);
    }
    EXPECT_EQ(DirDati, prima);
    EXPECT_EQ(cartellaRegistrata(1), QDir(dirDati()).absolutePath());
    EXPECT_EQ(CodErogConnesso, 1);
}

TEST_F(PercorsoOpzioni_, AStartOnAnEmptyFolderOpensTheDialogAndGoesOnWithTheAppliedFolder)
{
    ApriConnessioniGEN(-1);
    const QString vuota = percorso(u"vuota"_s);
    ASSERT_TRUE(QDir().mkpath(vuota));
    registraCartella(vuota);
    ApriConnessioniGEN(0);
    const QString rifiuto = RifiutoAvvio(vuota, QDir(cartellaProgramma()).filePath(u"2026"_s));
    {
        Pilota pilota({[&](KovFrmOptions& d) {
            EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
            EXPECT_TRUE(trova<QPushButton>(&d, u"cmdPercorsoDati"_s)->isEnabled());   // even with a command line
            EXPECT_EQ(d.cartellaSelezionata(), QDir(vuota).absolutePath());
            scegliCartella(d, dirDati());
            clicca(d, u"cmdPercorsoDati"_s);
            clicca(d, u"cmdOK"_s);
        }});
        avvia({u"varnel"_s, u"PAGHE001"_s});
        EXPECT_EQ(pilota.mostrati, 1);
    }
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
    EXPECT_EQ(DirDati, QDir(dirDati()).absolutePath());
    EXPECT_TRUE(cnErog.aperta());
    EXPECT_EQ(finestra_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"001ARC04.mdb"_s);
    EXPECT_EQ(pannello3(), u"Utente: 1 - %1..%2"_s.arg(DirDati.left(3), DirDati.right(10)));
    EXPECT_FALSE(avvisoDefault());
}

TEST_F(PercorsoOpzioni_, AStartWhoseDialogIsClosedUnchangedGoesOnWithoutEmployers)
{
    ApriConnessioniGEN(-1);
    const QString manca = percorso(u"manca"_s);
    registraCartella(manca);
    ApriConnessioniGEN(0);
    {
        Pilota pilota({[](KovFrmOptions& d) { clicca(d, u"cmdOK"_s); }});
        avvia({u"varnel"_s});
        EXPECT_EQ(pilota.mostrati, 1);
    }
    // The folder and the file named: no error of the connection to a file that is not there follows.
    EXPECT_EQ(Fake::messaggi().testi().value(0), RifiutoAvvio(manca, QDir(cartellaProgramma()).filePath(u"2026"_s)));
    EXPECT_FALSE(Fake::messaggi().testi().join(u'\n').contains(u"GetADOcn"_s))
        << Fake::messaggi().testi().join(u'\n').toStdString();
    EXPECT_FALSE(cnErog.aperta());
    EXPECT_TRUE(finestra_->SelErog()->scelta().codici().isEmpty());
    EXPECT_TRUE(finestra_->isVisible());
}

// --- The check of a picked folder, on archives other processes left behind -------------------------------------

// The child of the tests below: runs the statements it is given (one a line) on the archive, then is killed as a
// clerk's program is killed midway in a save.
TEST(FiglioOpzioni, DISABLED_EsegueESiFerma)
{
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    for (const QString& istruzione : qEnvironmentVariable("VARNEL_PROVA_ISTRUZIONI").split(u'\n'))
        ASSERT_TRUE(cn.esegui(istruzione)) << istruzione.toStdString();
    std::raise(SIGKILL);
}

namespace {

// Every entry of a folder as it stands: its kind, and for a file its bytes and its time; a link by its target,
// never followed (it may lead to a FIFO).
QStringList impronta(const QString& cartella)
{
    QStringList righe;
    const auto voci =
        QDir(cartella).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : voci) {
        if (fi.isSymLink()) {
            righe << fi.fileName() + u" -> "_s + fi.symLinkTarget();
        } else if (!fi.isFile()) {
            righe << fi.fileName() + u" (non un file)"_s;
        } else {
            QFile f(fi.filePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fi.filePath().toStdString();
            righe << u"%1 %2 %3 %4"_s.arg(
                fi.fileName(),
                QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()),
                QString::number(fi.size()), fi.lastModified().toString(Qt::ISODateWithMs));
        }
    }
    return righe;
}

// The tables of an archive's file alone, read from a copy without its journal or WAL log.
QStringList tabelleDelSoloFile(const QString& archivio, const QString& copia)
{
    for (const QString& accanto : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(copia + accanto);
    EXPECT_TRUE(QFile::copy(archivio, copia));
    QFile(copia).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString nome = AmbienteTest::nomeConnessione(u"senza-journal"_s);
    QStringList tabelle;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(copia);
        if (db.open())
            tabelle = db.tables();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return tabelle;
}

QVariant valore(Connessione& cn, const QString& sql)
{
    auto rs = GetADOrs(sql, cn);
    EXPECT_TRUE(rs.riuscito()) << sql.toStdString();
    return rs && !rs->vuoto() ? rs->valore(0, 0).variant() : QVariant();
}

} // namespace

class CartellaScelta : public PercorsoOpzioni_ {
protected:
    // A copy of the data folder, as another office's folder the clerk picks.
    QString cartella(const QString& nome)
    {
        const QString c = QDir(percorso(nome)).absolutePath();
        EXPECT_TRUE(copiaFile(dirDati(), c));
        return c;
    }
    // A clerk's program killed in a save into `archivio` after `istruzioni`, run by a child process of this test.
    void uccidiDopo(const QString& archivio, const QStringList& istruzioni)
    {
        const EsitoFiglio figlio = EseguiFiglio(u"FiglioOpzioni.DISABLED_EsegueESiFerma"_s,
                                                {{u"VARNEL_PROVA_ARCHIVIO"_s, archivio},
                                                 {u"VARNEL_PROVA_ISTRUZIONI"_s, istruzioni.join(u'\n')},
                                                 {u"TMPDIR"_s, radice()}});
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    }
    // A big save into ArchErog.mdb killed midway: it dropped AnaErog and rewrote a large table, so that the file
    // holds pages of the save and lacks AnaErog until its hot journal is rolled back.
    void salvaUccisaInArchErog(const QString& c)
    {
        const QString archErog = QDir(c).filePath(u"ArchErog.mdb"_s);
        {
            Connessione cn = ApriConnessione(archErog);
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Grande (n INTEGER, t TEXT)"_s));
            QList<QVariantList> righe;
            for (int i = 0; i < 3000; ++i)
                righe.append({i, QString(300, QChar(u'a' + i % 26))});
            ASSERT_TRUE(cn.esegui(u"BEGIN"_s));
            ASSERT_TRUE(cn.eseguiMolti(u"INSERT INTO Grande VALUES (?, ?)"_s, righe));
            ASSERT_TRUE(cn.esegui(u"COMMIT"_s));
        }
        uccidiDopo(archErog, {u"PRAGMA cache_size = 1"_s, u"BEGIN"_s, u"DROP TABLE AnaErog"_s,
                              u"UPDATE Grande SET t = 'Fantasma ' || t"_s});
        ASSERT_GT(QFileInfo(archErog + u"-journal"_s).size(), 0);
        ASSERT_FALSE(tabelleDelSoloFile(archErog, percorso(u"solo-file.mdb"_s)).contains(u"AnaErog"_s));
    }
    // ArchSet.mdb whose GlobSetup is only in the WAL log of a writer killed after its commit.
    void globSetupSoloNelLog(const QString& c)
    {
        const QString archSet = QDir(c).filePath(u"ArchSet.mdb"_s);
        {
            Connessione cn = ApriConnessione(archSet);
            ASSERT_TRUE(cn.esegui(u"ALTER TABLE GlobSetup RENAME TO Vecchia"_s));
        }
        uccidiDopo(archSet, {u"PRAGMA journal_mode = WAL"_s, u"PRAGMA wal_autocheckpoint = 0"_s,
                             u"ALTER TABLE Vecchia RENAME TO GlobSetup"_s});
        ASSERT_GT(QFileInfo(archSet + u"-wal"_s).size(), 0);
        ASSERT_FALSE(tabelleDelSoloFile(archSet, percorso(u"solo-file.mdb"_s)).contains(u"GlobSetup"_s));
    }
    void fifo(const QString& file)
    {
        QFile::remove(file);
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0) << file.toStdString();
        fifo_ << file;
    }
    // The check, given 10 s: one that waits on a FIFO longer fails, and is freed by a writer on each FIFO.
    QString controlla(const QString& c)
    {
        auto esito = std::make_shared<std::promise<QString>>();
        std::future<QString> futuro = esito->get_future();
        std::thread controllo([c, esito] {
            const ControlloDirDati controllo = ControllaArchiviDirDati(c, QDir::tempPath());
            esito->set_value(
                controllo.valida() || controllo.esito == ControlloDirDati::Esito::NonArchivio
                    ? controllo.file
                    : u"<non controllata %1: %2>"_s.arg(static_cast<int>(controllo.esito)).arg(controllo.file));
        });
        if (futuro.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the check of " << c.toStdString() << " still waits after 10 s";
            for (int i = 0; i < 200 && futuro.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++i)
                for (const QString& f : std::as_const(fifo_))
                    if (const int fd = ::open(QFile::encodeName(f).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        ::close(fd);
        }
        if (futuro.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            controllo.detach();
            return u"<in attesa>"_s;
        }
        controllo.join();
        return futuro.get();
    }
    // The file of the folder made a link (relative or absolute) to a sound copy of it in a folder of its own
    // beside the folder, "altrove-" and its name; that folder.
    QString collega(const QString& c, const QString& file, bool relativo = false)
    {
        const QString altrove = QDir(c).filePath(u"../altrove-"_s + file);
        EXPECT_TRUE(QDir().mkpath(altrove));
        EXPECT_TRUE(QFile::rename(QDir(c).filePath(file), QDir(altrove).filePath(file)));
        const QString bersaglio =
            relativo ? u"../altrove-"_s + file + u'/' + file : QDir(QDir::cleanPath(altrove)).filePath(file);
        EXPECT_EQ(
            ::symlink(QFile::encodeName(bersaglio).constData(), QFile::encodeName(QDir(c).filePath(file)).constData()),
            0);
        return QDir::cleanPath(altrove);
    }
    QStringList fifo_;
};

// A sound folder is accepted whatever another program left in it: a journal of a save killed midway, an archive
// in WAL mode (with its log or without); a file that is no regular file is refused by its name, without waiting
// on it. An archive reached through a link is judged as the file it names, with what lies beside that file.
// Either way not a byte of the folder changes and nothing is created in it.
TEST_F(CartellaScelta, SoundArchivesAreReadFromPrivateCopiesAndOddFilesAreRefusedByName)
{
    const struct {
        const char* nome;
        std::function<void(const QString&)> prepara;
        QString rifiutato;   // empty: accepted
    } casi[] = {
        {"a save killed in the employers database", [this](const QString& c) { salvaUccisaInArchErog(c); }, {}},
        {"the same, with another archive empty",
         [this](const QString& c) {
             salvaUccisaInArchErog(c);
             QFile f(QDir(c).filePath(u"001ARC05.mdb"_s));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         u"001ARC05.mdb"_s},
        {"archive 07 in WAL mode, closed",
         [](const QString& c) {
             Connessione cn = ApriConnessione(QDir(c).filePath(u"001ARC07.mdb"_s));
             ASSERT_TRUE(cn.esegui(u"PRAGMA journal_mode = WAL"_s));
         },
         {}},
        {"a table only in the WAL log of a killed writer", [this](const QString& c) { globSetupSoloNelLog(c); }, {}},
        {"a FIFO as archive 05", [this](const QString& c) { fifo(QDir(c).filePath(u"001ARC05.mdb"_s)); },
         u"001ARC05.mdb"_s},
        {"a FIFO as the journal of archive 04",
         [this](const QString& c) { fifo(QDir(c).filePath(u"001ARC04.mdb-journal"_s)); }, u"001ARC04.mdb-journal"_s},
        {"a link to a FIFO as ArchSet",
         [this](const QString& c) {
             fifo(percorso(u"altrove.fifo"_s));
             QFile::remove(QDir(c).filePath(u"ArchSet.mdb"_s));
             ASSERT_TRUE(QFile::link(percorso(u"altrove.fifo"_s), QDir(c).filePath(u"ArchSet.mdb"_s)));
         },
         u"ArchSet.mdb"_s},
        {"a link to a device as archive 07",
         [](const QString& c) {
             QFile::remove(QDir(c).filePath(u"001ARC07.mdb"_s));
             ASSERT_TRUE(QFile::link(u"/dev/zero"_s, QDir(c).filePath(u"001ARC07.mdb"_s)));
         },
         u"001ARC07.mdb"_s},
        {"archive 04 a link to a sound archive", [this](const QString& c) { collega(c, u"001ARC04.mdb"_s); }, {}},
        {"the employers database a relative link to one with a killed save's journal beside it",
         [this](const QString& c) { salvaUccisaInArchErog(collega(c, u"ArchErog.mdb"_s, true)); },
         {}},
        {"archive 05 a link to an empty file",
         [this](const QString& c) {
             QFile vuoto(QDir(collega(c, u"001ARC05.mdb"_s)).filePath(u"001ARC05.mdb"_s));
             ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         u"001ARC05.mdb"_s},
        {"archive 07 a link to an archive whose journal is a FIFO",
         [this](const QString& c) { fifo(QDir(collega(c, u"001ARC07.mdb"_s)).filePath(u"001ARC07.mdb-journal"_s)); },
         u"../altrove-001ARC07.mdb/001ARC07.mdb-journal"_s},
    };
    int n = 0;
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString c = cartella(u"scelta%1"_s.arg(++n));
        caso.prepara(c);
        if (HasFatalFailure())
            return;
        // The folder and what its links lead to.
        const auto tutto = [&c] {
            QStringList righe = impronta(c);
            for (const QFileInfo& altrove : QDir(c + u"/.."_s).entryInfoList({u"altrove-*"_s}, QDir::Dirs))
                righe << altrove.fileName() + u':' << impronta(altrove.filePath());
            return righe.join(u'\n');
        };
        const QString prima = tutto();
        EXPECT_EQ(
            controlla(c).toStdString(),
            (caso.rifiutato.isEmpty() ? QString() : QDir::cleanPath(QDir(c).filePath(caso.rifiutato))).toStdString());
        EXPECT_EQ(tutto().toStdString(), prima.toStdString());
    }
}

// A temporary folder that cannot take the copies for another reason than room (here it is a file) stops the check
// with that folder and the system's reason, not with a file of the picked folder, which is left as it was.
TEST_F(CartellaScelta, ATemporaryFolderThatCannotBeWrittenIsWhatTheCheckNames)
{
    const QString c = cartella(u"sana"_s);
    const QString nonCartella = percorso(u"non-una-cartella"_s);
    {
        QFile f(nonCartella);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString prima = impronta(c).join(u'\n');
    const ControlloDirDati controllo = ControllaArchiviDirDati(c, nonCartella);
    EXPECT_EQ(controllo.esito, ControlloDirDati::Esito::TemporaneaInutilizzabile);
    EXPECT_EQ(controllo.temporanea, nonCartella);
    EXPECT_FALSE(controllo.dettaglio.isEmpty());
    EXPECT_EQ(impronta(c).join(u'\n').toStdString(), prima.toStdString());
    EXPECT_TRUE(ControllaArchiviDirDati(c, percorso({})).valida());
}

// File > "Opzioni" as the clerk goes through it: a folder with a FIFO in place of an archive is refused by that
// file's name and left as it was; the next pick, a folder where another clerk's program was killed in a save, is
// accepted and recorded, and the first ordinary open of its employers database rolls that save back.
TEST_F(CartellaScelta, TheOptionsTakeAFolderWithAKilledSaveAndRefuseAFifoByName)
{
    const QString conFifo = cartella(u"con-fifo"_s);
    fifo(QDir(conFifo).filePath(u"001ARC05.mdb"_s));
    const QString interrotta = cartella(u"interrotta"_s);
    const QString archErog = QDir(interrotta).filePath(u"ArchErog.mdb"_s);
    {
        Connessione cn = ApriConnessione(archErog);
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaErog SET Debr = 'INTERROTTA SRL' WHERE Codice = 1"_s));
    }
    salvaUccisaInArchErog(interrotta);
    ASSERT_FALSE(HasFatalFailure());
    const QString primaFifo = impronta(conFifo).join(u'\n');
    const QString rifiuto = u"La cartella %1 non contiene dati validi!\nIl file %2 non è un archivio valido."_s.arg(
        conFifo, QDir(conFifo).filePath(u"001ARC05.mdb"_s));
    frmMain& f = avvia({u"varnel"_s});
    const QString registrata = cartellaRegistrata(1);
    // The buttons taken with the space bar, as the clerk does.
    const auto applica = [](const QString& c) {
        return [c](KovFrmOptions& d) {
            scegliCartella(d, c);
            for (const QString& nome : {u"cmdPercorsoDati"_s, u"cmdOK"_s}) {
                auto* p = trova<QPushButton>(&d, nome);
                p->setFocus();
                QTest::keyClick(p, Qt::Key_Space);
            }
        };
    };
    {
        Pilota pilota({applica(conFifo), [&](KovFrmOptions& d) {
                           EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
                           EXPECT_EQ(cartellaRegistrata(1), registrata);
                           applica(interrotta)(d);
                       }});
        trovaAzione(&f, u"mnuF(3)"_s)->trigger();
        EXPECT_EQ(pilota.mostrati, 2);
    }
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto});
    EXPECT_EQ(impronta(conFifo).join(u'\n').toStdString(), primaFifo.toStdString());
    EXPECT_EQ(cartellaRegistrata(1), interrotta);
    EXPECT_EQ(DirDati, interrotta);
    EXPECT_EQ(f.SelErog()->CodErogante(), 1);
    EXPECT_EQ(f.SelErog()->Erogante(), u"INTERROTTA SRL"_s);
    EXPECT_FALSE(QFile::exists(archErog + u"-journal"_s));
    Connessione cn = ApriConnessione(archErog);
    EXPECT_EQ(valore(cn, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    EXPECT_EQ(valore(cn, u"SELECT count(*) FROM Grande WHERE t LIKE 'Fantasma%'"_s).toInt(), 0);
    EXPECT_EQ(valore(cn, u"SELECT count(*) FROM Grande"_s).toInt(), 3000);
}

// --- A picked folder that could not be checked ------------------------------------------------------------------

// Another clerk's program holding an archive's write lock, as a restore or a compaction holds it, until it is told
// to let go.
TEST(FiglioOpzioni, DISABLED_TieneLArchivio)
{
    const QString segnali = qEnvironmentVariable("VARNEL_PROVA_SEGNALI");
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    ASSERT_TRUE(cn.esegui(u"BEGIN EXCLUSIVE"_s));
    Segnala(QDir(segnali).filePath(u"tenuto"_s));
    ASSERT_TRUE(AttendiSegnale(QDir(segnali).filePath(u"lascia"_s)));
    ASSERT_TRUE(cn.esegui(u"ROLLBACK"_s));
}

class SceltaDaOpzioni : public CartellaScelta {
protected:
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> prepara;
        // The words that refuse the folder, read once it is prepared; none: it is taken at once.
        std::function<QStringList(const QString&)> rifiuto;
        // After the refusal: what the words ask for, after which the same pick is taken.
        std::function<void(const QString&)> libera;
        bool lungo = false;        // the check lasts: the progress window and the busy pointer show meanwhile
        qint64 discoPiccolo = 0;   // the temporary folder on a disk of its own of this many KiB
    };

    void TearDown() override
    {
        lascia();
        CartellaScelta::TearDown();
    }

    std::vector<Caso> casi()
    {
        return {
            {"an archive another program holds",
             [this](const QString& c) { tieni(QDir(c).filePath(u"001ARC04.mdb"_s)); },
             [](const QString&) {
                 return QStringList{u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n"
                                    u"001ARC04.mdb"_s};
             },
             [this](const QString&) { lascia(); }, true},
            {"a temporary folder with less room than the largest archive",
             [this](const QString& c) { riempiTemporanea(c); },
             [this](const QString& c) {
                 return QStringList{
                     u"Impossibile controllare la cartella %1: spazio insufficiente nella cartella temporanea %2 per "
                     u"le copie degli archivi da controllare (servono %3 MB, liberi %4 MB).\nLiberare spazio nella "
                     u"cartella temporanea e ripetere la scelta."_s.arg(c, Percorsi::CartellaTemporanea())
                         .arg(servonoMB_)
                         .arg(liberiTemporanea() / MiB)};
             },
             [this](const QString&) {
                 // Freed as the words say, and no more.
                 ASSERT_TRUE(
                     QFile::resize(zavorra_, QFileInfo(zavorra_).size() - (servonoMB_ * MiB - liberiTemporanea())));
                 ASSERT_LT(liberiTemporanea(), (servonoMB_ + 1) * MiB);
             },
             false, 16 * 1024},
            {"archive 04 reached through a link", [this](const QString& c) { collega(c, u"001ARC04.mdb"_s); }, {}, {}},
            // The disk fails the reads of archive 05: said as what it is, in the program's words, never as missing.
            {"a read error of the disk",
             [](const QString&) { AttesaArchivi::SimulaErroreLettura(u"001ARC05.mdb"_s, SQLITE_IOERR_READ, 0); },
             [](const QString& c) {
                 return QStringList{u"La cartella %1 non può essere usata.\nIl file %2 non si può leggere (errore di "
                                    u"lettura o scrittura del disco o della cartella condivisa)."_s.arg(
                                        c, QDir(c).filePath(u"001ARC05.mdb"_s))};
             },
             [](const QString&) { AttesaArchivi::SimulaErroreLettura({}); }},
        };
    }

    // The steps of every case: the folder prepared, picked in File > "Opzioni" with the clerk's keys; a refusal is
    // said, in its words, before the dialog comes back, with the picked folder and the recorded one as they were;
    // then what the words ask for is done and the same pick is taken.
    void prova(const Caso& caso, int n)
    {
        const QString c = cartella(u"opzioni%1"_s.arg(n));
        frmMain& f = finestra_ ? *finestra_ : avvia({u"varnel"_s});
        caso.prepara(c);
        if (HasFatalFailure())
            return;
        const QStringList rifiuto = caso.rifiuto ? caso.rifiuto(c) : QStringList{};
        const QString registrata = cartellaRegistrata(1);
        const QString dati = DirDati;
        const QString prima = improntaConLink(c);
        // What shows while the check runs.
        bool clessidra = false;
        QString avanzamento;
        QTimer sonda;
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
                clessidra = true;
            if (KovFrmAvanzamento::caricata() && KovFrmAvanzamento::istanza()->isVisible())
                avanzamento = KovFrmAvanzamento::istanza()->windowTitle() + u' '
                              + KovFrmAvanzamento::istanza()->OpStatus(0)->text() + u' '
                              + QString::number(KovFrmAvanzamento::istanza()->PBErog()->value());
        });
        Fake::messaggi().mostrati.clear();
        {
            QList<Pilota::Passo> passi{applica(c)};
            if (!rifiuto.isEmpty())
                passi << [&](KovFrmOptions& d) {
                    EXPECT_EQ(testi(), rifiuto.join(u'|').toStdString());
                    EXPECT_EQ(improntaConLink(c).toStdString(), prima.toStdString());
                    EXPECT_EQ(cartellaRegistrata(1), registrata);
                    EXPECT_FALSE(KovFrmAvanzamento::caricata() && KovFrmAvanzamento::istanza()->isVisible());
                    QTest::keyClick(&d, Qt::Key_Escape);
                };
            const auto mostrate = passi.size();
            Pilota pilota(passi);
            sonda.start(20);
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            sonda.stop();
            EXPECT_EQ(pilota.mostrati, mostrate);
        }
        if (!rifiuto.isEmpty()) {
            EXPECT_EQ(testi(), rifiuto.join(u'|').toStdString());
            EXPECT_EQ(DirDati, dati);
            EXPECT_EQ(cartellaRegistrata(1), registrata);
            if (caso.lungo) {
                EXPECT_TRUE(clessidra);
                // ArchErog.mdb, ArchSet.mdb and 001ARC04.mdb begun.
                EXPECT_EQ(avanzamento.toStdString(), "Avanzamento: CONTROLLO CARTELLA DATI Files 3");
            }
            caso.libera(c);
            if (HasFatalFailure())
                return;
            Fake::messaggi().mostrati.clear();
            Pilota pilota({applica(c)});
            trovaAzione(&f, u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, 1);
        }
        EXPECT_EQ(testi(), "");
        EXPECT_EQ(cartellaRegistrata(1), c);
        EXPECT_EQ(DirDati, c);
        EXPECT_EQ(QFileInfo(cnARC04.percorso()).absoluteFilePath(), QDir(c).filePath(u"001ARC04.mdb"_s));
    }

    static std::string testi() { return Fake::messaggi().testi().join(u'|').toStdString(); }

    // The folder picked, "Applica" and "&Chiudi" taken with the space bar.
    static Pilota::Passo applica(const QString& c)
    {
        return [c](KovFrmOptions& d) {
            scegliCartella(d, c);
            for (const QString& nome : {u"cmdPercorsoDati"_s, u"cmdOK"_s}) {
                auto* p = trova<QPushButton>(&d, nome);
                p->setFocus();
                QTest::keyClick(p, Qt::Key_Space);
            }
        };
    }

    // The folder and the folders its links lead to.
    QString improntaConLink(const QString& c)
    {
        QStringList righe = impronta(c);
        for (const QFileInfo& altrove : QDir(c + u"/.."_s).entryInfoList({u"altrove-*"_s}, QDir::Dirs))
            righe << altrove.fileName() + u':' << impronta(altrove.filePath());
        return righe.join(u'\n');
    }

    // Another program holds the archive's write lock until lascia().
    void tieni(const QString& archivio)
    {
        segnali_ = percorso(u"segnali"_s);
        ASSERT_TRUE(QDir().mkpath(segnali_));
        altro_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"VARNEL_PROVA_SEGNALI"_s, segnali_);
        env.insert(u"VARNEL_PROVA_ARCHIVIO"_s, archivio);
        altro_->setProcessEnvironment(env);
        altro_->setProcessChannelMode(QProcess::MergedChannels);
        altro_->start(
            QCoreApplication::applicationFilePath(),
            {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioOpzioni.DISABLED_TieneLArchivio"_s});
        ASSERT_TRUE(AttendiSegnale(QDir(segnali_).filePath(u"tenuto"_s))) << altro_->readAll().toStdString();
    }
    void lascia()
    {
        if (!altro_)
            return;
        Segnala(QDir(segnali_).filePath(u"lascia"_s));
        EXPECT_TRUE(altro_->waitForFinished(30000));
        EXPECT_EQ(altro_->exitCode(), 0) << altro_->readAll().toStdString();
        altro_.reset();
    }

    static constexpr qint64 MiB = 1024 * 1024;
    static qint64 liberiTemporanea() { return QStorageInfo(Percorsi::CartellaTemporanea()).bytesAvailable(); }
    // Archive 04 of the folder grown to about 3 MB, and the temporary folder left with about 1.5 MB free.
    void riempiTemporanea(const QString& c)
    {
        const QString archivio04 = QDir(c).filePath(u"001ARC04.mdb"_s);
        {
            Connessione cn = ApriConnessione(archivio04);
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Grande (t BLOB)"_s));
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Grande VALUES (zeroblob(3 * 1024 * 1024))"_s));
        }
        // The need the words must give: the archive and the margin the check keeps, in MB rounded up.
        servonoMB_ = (QFileInfo(archivio04).size() + 128 * 1024 + MiB - 1) / MiB;
        zavorra_ = QDir(Percorsi::CartellaTemporanea()).filePath(u"zavorra.bin"_s);
        // Written out: a file on a tmpfs takes its room only as it is written.
        QFile f(zavorra_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray blocco(static_cast<int>(MiB), '\0');
        for (qint64 resta = liberiTemporanea() - 3 * MiB / 2; resta > 0; resta -= MiB)
            ASSERT_EQ(f.write(blocco.constData(), std::min(resta, MiB)), std::min(resta, MiB));
        f.close();
        ASSERT_LT(liberiTemporanea(), servonoMB_ * MiB);
    }

    std::unique_ptr<QProcess> altro_;
    QString segnali_;
    QString zavorra_;
    qint64 servonoMB_ = 0;
};

// File > "Opzioni" on a sound folder that could not be checked: refused in words that say why, with the folder
// left as it was and the dialog back; taken once that is mended. An archive reached through a link is judged as
// the file it names. The temporary folder short of room runs in a child on a small disk of its own.
TEST_F(SceltaDaOpzioni, ASoundFolderIsRefusedOnlyForWhatStoppedItsCheckAndSaysSo)
{
    const std::vector<Caso> tabella = casi();
    for (int n = 0; n < static_cast<int>(tabella.size()); ++n) {
        const Caso& caso = tabella[static_cast<size_t>(n)];
        SCOPED_TRACE(caso.nome);
        if (!caso.discoPiccolo) {
            prova(caso, n);
            continue;
        }
        if (QString perche; !DischiPiccoliPossibili(&perche)) {
            std::cout << "[ SKIPPED  ] " << caso.nome << ": no small disk can be mounted here: " << perche.toStdString()
                      << std::endl;
            continue;
        }
        const QString temporanea = percorso(u"temporanea%1"_s.arg(n));
        ASSERT_TRUE(QDir().mkpath(temporanea));
        const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(
            u"SceltaDaOpzioni.DISABLED_CasoSuDiscoPiccolo"_s, {{temporanea, caso.discoPiccolo}},
            {{u"VARNEL_PROVA_TEMP"_s, temporanea}, {u"VARNEL_PROVA_CASO"_s, QString::number(n)}});
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
    }
}

// The child of the case above whose temporary folder is on a small disk.
TEST_F(SceltaDaOpzioni, DISABLED_CasoSuDiscoPiccolo)
{
    const QString temporanea = qEnvironmentVariable("VARNEL_PROVA_TEMP");
    ASSERT_TRUE(DiscoPiccolo::attivo(temporanea));
    qputenv("TMPDIR", QFile::encodeName(temporanea));
    ASSERT_TRUE(Percorsi::CartellaTemporanea().startsWith(temporanea + u'/'))
        << Percorsi::CartellaTemporanea().toStdString();
    const int n = qEnvironmentVariable("VARNEL_PROVA_CASO").toInt();
    prova(casi().at(static_cast<size_t>(n)), n);
}
