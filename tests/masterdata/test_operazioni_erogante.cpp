// "&Nuovo", "&Elimina" and "&Duplica" of the employer window as the user meets them: the started program on a
// data folder with employers 1 and 5 (5 with its archives and two INAIL numbering rows), the new-code picker
// driven by object name, the questions answered through the message fake, the effect read back from the
// employers database and the data folder.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/GuardiaScritture.h"
#include "data/PresaErogante.h"
#include "data/SegnaleInizializzazione.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "masterdata/OperazioniErogante.h"
#include "masterdata/frmCerca.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Percorsi.h"
#include "platform/SegnoPresenza.h"
#include "shell/frmMain.h"
#include "SceltaCodice.h"
#include "support/AltroUtente.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>

#include <cstdio>
#include <sqlite3.h>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Servizi::Risposta;
namespace OpErog = OperazioniErogante;

inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// Texts as gtest prints them readably.
std::string T(const QString& testo) { return testo.toStdString(); }
std::string T(const QStringList& righe) { return righe.join(u'\n').toStdString(); }

class OperazioniErogante : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, PiCf, Comu, Prov, n14, s20, Euro, s08, d10) VALUES (5, "
               "'BIANCHI SRL', 'BIANCHI', '01234567890', 'ROMA', 'RM', 2, '2.0401', -1, 'altro', '2020-01-02')"_s);
        esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) VALUES "
               "(40, 5, '01/2026', '2026-02-01', 1, 'S1', 'RM', 0), "
               "(41, 5, '02/2026', '2026-03-01', 1, 'S1', 'RM', 0)"_s);
        DirDati = dirDati();
        ASSERT_TRUE(CreaArchiviProva(5));
        Fake::desktop().utente = u"d'amico"_s;
        Fake::orologio().ora = QDateTime(QDate(2026, 3, 9), QTime(9, 0));
    }
    void TearDown() override
    {
        if (principale_) {
            Fake::messaggi().rispondi(Risposta::Si);
            principale_->Esci();
        }
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archErog() const { return QDir(dirDati()).filePath(u"ArchErog.mdb"_s); }
    void esegui(const QString& sql) const
    {
        const Esito e = ApriConnessione(archErog()).esegui(sql);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    QStringList righe(const QString& sql) const { return RigheQuery(archErog(), sql); }
    QString riga(int codice, const QString& colonne = u"*"_s) const
    {
        return righe(u"SELECT %1 FROM AnaErog WHERE Codice = %2"_s.arg(colonne).arg(codice)).value(0);
    }
    // Everything the operations may change: both tables and the data folder's names.
    QStringList stato() const
    {
        QStringList s = righe(u"SELECT * FROM AnaErog ORDER BY Codice"_s)
                        + righe(u"SELECT * FROM RiepINAILNew ORDER BY NumCED, Codice"_s);
        for (const QString& nome : QDir(dirDati()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            if (!nome.endsWith(u"-wal"_s) && !nome.endsWith(u"-shm"_s))
                s << nome;
        return s;
    }
    bool esiste(const QString& nome) const { return QFile::exists(QDir(dirDati()).filePath(nome)); }

    KovfrmAnagErogantiGP* apri(int codice)
    {
        principale_ = AvviaProgrammaProva();
        principale_->SelErog()->setCodErogante(codice);
        principale_->esegui(u"mnuAE"_s, 0);
        QApplication::processEvents();
        finestra_ = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
        return finestra_;
    }
    // The picker of "&Nuovo" and "&Duplica" answered: a code picked and "OK", "OK" with nothing picked (empty
    // code), or "Annulla" (annulla true).
    static void Scegli(const QString& codice, bool annulla = false) { ScegliCodice(codice, annulla); }
    void premi(int indice) const { CliccaPulsante(finestra_, indice); }
    QString testoStato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }
    QString codiceMostrato() const { return trova<QLineEdit>(finestra_, u"Codice"_s)->text(); }
    // Employer 12 made by "&Nuovo".
    void crea12()
    {
        Scegli(u"012"_s);
        premi(2);
        ASSERT_EQ(codiceMostrato(), u"12"_s);
    }

    // Where the program ends: on an employer that exists, shown as current, open under its mark and shown by the
    // window, or on none (0). atteso < 0: any such employer, or none.
    void controllaCorrente(int atteso) const
    {
        const int mostrato = principale_->SelErog()->CodErogante();
        if (atteso >= 0) {
            EXPECT_EQ(mostrato, atteso);
        }
        EXPECT_EQ(EroganteAperto(), mostrato);
        EXPECT_EQ(CodErogConnesso, mostrato);
        const QString voce = mostrato > 0 ? u"%1"_s.arg(mostrato, 3, 10, QChar(u'0')) : QString();
        EXPECT_EQ(T(trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s)->currentText()), T(voce));
        if (mostrato > 0) {
            EXPECT_FALSE(riga(mostrato).isEmpty()) << mostrato;
            EXPECT_EQ(T(QFileInfo(cnARC04.percorso()).fileName()), T(voce + u"ARC04.mdb"_s));
            EXPECT_EQ(T(codiceMostrato()), T(QString::number(mostrato)));
        } else {
            EXPECT_FALSE(cnARC04.aperta());
        }
    }
    // Employer 2, a second one with its archives and a numbering row, and no employer 001 when asked (its row
    // removed by hand: its archives stay, as a data folder needs them).
    void aggiungiErogante2(bool senzaUno)
    {
        esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, s20, Euro) VALUES (2, 'ROSSI SPA', 'ROSSI', '2.0401', -1)"_s);
        esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) VALUES "
               "(50, 2, '01/2026', '2026-02-01', 1, 'S1', 'RM', 0)"_s);
        ASSERT_TRUE(CreaArchiviProva(2));
        if (senzaUno)
            esegui(u"DELETE FROM AnaErog WHERE Codice = 1"_s);
    }

    std::unique_ptr<frmMain> principale_;
    KovfrmAnagErogantiGP* finestra_ = nullptr;
};

} // namespace

TEST_F(OperazioniErogante, NewEmployerGetsItsRowAndArchivesAndIsShown)
{
    // A first data folder carries the program's version label too.
    EXPECT_EQ(riga(1, u"s20"_s), u"2.0401"_s);
    ASSERT_NE(apri(5), nullptr);
    crea12();
    EXPECT_EQ(riga(12, u"Rags, Debr, s20, Euro, s28, s29, s30, s08, date(d10)"_s),
              u"||2.0401|-1|2|2|2|d'amico|2026-03-09"_s);
    for (const QString& nome : {u"012ARC04.mdb"_s, u"012ARC05.mdb"_s, u"012ARC07.mdb"_s})
        EXPECT_TRUE(esiste(nome)) << nome.toStdString();
    EXPECT_EQ(testoStato(), u"Creazione codice 12 eseguita"_s);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 12);
    EXPECT_EQ(trova<CasellaIO>(finestra_, u"TX(0)"_s)->colore(), ColoriValidazione::ColoreObbligatorio);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(OperazioniErogante, DeletionAskedNoChangesNothingYesRemovesTheWholeEmployer)
{
    ASSERT_NE(apri(5), nullptr);
    crea12();
    esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) VALUES "
           "(40, 12, '01/2026', '2026-02-01', 1, 'S1', 'RM', 0)"_s);
    ASSERT_TRUE(trova<QPushButton>(finestra_, u"cmdPulsanti(3)"_s)->isEnabled());
    const QStringList prima = stato();

    Fake::messaggi().rispondi(Risposta::No);
    premi(3);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const Servizi::Messaggio domanda = Fake::messaggi().mostrati.first();
    EXPECT_EQ(domanda.testo, u"Verranno eliminate anche tutte le informazioni correlate.\nSi desidera veramente "
                             "eseguire l'eliminazione?\nNon sarà possibile annullare l'operazione."_s);
    EXPECT_EQ(domanda.titolo, finestra_->windowTitle());
    EXPECT_EQ(domanda.pulsanti, Servizi::Pulsanti::SiNo);
    EXPECT_EQ(domanda.predefinita, Risposta::No);
    EXPECT_EQ(stato(), prima);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 12);

    Fake::messaggi().rispondi(Risposta::Si);
    premi(3);
    EXPECT_EQ(riga(12), QString());
    EXPECT_EQ(righe(u"SELECT NumCED FROM RiepINAILNew WHERE Codice = 12"_s), QStringList());
    EXPECT_EQ(righe(u"SELECT NumCED FROM RiepINAILNew WHERE Codice = 5"_s), (QStringList{u"40"_s, u"41"_s}));
    EXPECT_EQ(QDir(dirDati()).entryList({u"012*"_s}), QStringList());
    EXPECT_TRUE(esiste(u"005ARC04.mdb"_s));
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(codiceMostrato(), u"1"_s);
    EXPECT_FALSE(trova<QPushButton>(finestra_, u"cmdPulsanti(3)"_s)->isEnabled());
    EXPECT_EQ(testoStato(), u"Eliminazione codice 012 eseguita"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
}

TEST_F(OperazioniErogante, DuplicationCopiesRowNumberingAndEveryArchiveEvenTheOpenOne)
{
    ASSERT_NE(apri(5), nullptr);
    ASSERT_TRUE(CopiaModelloProva(5, 9));
    // A row written into the source's open archive 04 just before.
    ASSERT_TRUE(cnARC04.aperta());
    ASSERT_TRUE(cnARC04.esegui(u"CREATE TABLE Prova (x INTEGER)"_s));
    ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO Prova VALUES (77)"_s));

    Scegli(u"012"_s);
    premi(4);
    const QString colonne = u"Rags, Debr, PiCf, Comu, Prov, n14, s20, Euro"_s;
    EXPECT_EQ(riga(12, colonne), riga(5, colonne));
    EXPECT_EQ(riga(12, u"s08, date(d10)"_s), u"d'amico|2026-03-09"_s);
    EXPECT_EQ(riga(5, u"s08"_s), u"altro"_s);
    EXPECT_EQ(righe(u"SELECT NumCED, Periodo, Data, CodSede FROM RiepINAILNew WHERE Codice = 12 ORDER BY NumCED"_s),
              righe(u"SELECT NumCED, Periodo, Data, CodSede FROM RiepINAILNew WHERE Codice = 5 ORDER BY NumCED"_s));
    EXPECT_EQ(righe(u"SELECT COUNT(*) FROM RiepINAILNew WHERE Codice = 12"_s), QStringList{u"2"_s});
    EXPECT_EQ(QDir(dirDati()).entryList({u"012*"_s}),
              (QStringList{u"012ARC04.mdb"_s, u"012ARC05.mdb"_s, u"012ARC07.mdb"_s, u"012ARC09.mdb"_s}));
    EXPECT_EQ(RigheQuery(QDir(dirDati()).filePath(u"012ARC04.mdb"_s), u"SELECT x FROM Prova"_s),
              QStringList{u"77"_s});
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 12);
    EXPECT_EQ(codiceMostrato(), u"12"_s);
    EXPECT_EQ(testoStato(), u"Duplicazione su codice 12 eseguita"_s);

    // Employer 1 can be duplicated as well.
    principale_->SelErog()->setCodErogante(1);
    QApplication::processEvents();
    ASSERT_TRUE(trova<QPushButton>(finestra_, u"cmdPulsanti(4)"_s)->isEnabled());
    Scegli(u"002"_s);
    premi(4);
    EXPECT_EQ(riga(2, u"s20, s28"_s), u"2.0401|2"_s);
    EXPECT_TRUE(esiste(u"002ARC04.mdb"_s));
    EXPECT_EQ(testoStato(), u"Duplicazione su codice 2 eseguita"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// With "Dati generali" open the current employer cannot change under it: creation, deletion and duplication, each
// of which makes another employer current, are refused before any question in words that name the window to close,
// and the program stays on its employer with nothing made or removed.
TEST_F(OperazioniErogante, UnderAnOpenDataWindowCreationDeletionAndDuplicationAreRefusedFirst)
{
    const struct {
        const char* nome;
        int pulsante;
    } casi[] = {{"creation", 2}, {"deletion", 3}, {"duplication", 4}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_NE(apri(5), nullptr);
        principale_->esegui(u"mnuPerc"_s, 0);
        QApplication::processEvents();
        const auto* dati = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
        ASSERT_NE(dati, nullptr);
        principale_->esegui(u"mnuAE"_s, 0);
        QApplication::processEvents();
        const QStringList prima = stato();
        // A new code's picker that opened all the same is cancelled, so that the case fails rather than waits.
        QTimer::singleShot(500, [] {
            if (QWidget* modale = QApplication::activeModalWidget())
                modale->close();
        });
        Fake::messaggi().mostrati.clear();
        premi(c.pulsante);
        EXPECT_EQ(T(Fake::messaggi().testi()),
                  T(u"Per avviare la funzionalità, è necessario chiudere le finestre dei dati aperte e ripetere.\n"
                    "Finestra: "_s
                    + dati->windowTitle()));
        EXPECT_EQ(T(stato()), T(prima));
        controllaCorrente(5);
        EXPECT_FALSE(principale_->SelErog()->Enabled());
        Fake::messaggi().rispondi(Risposta::Si);
        principale_->Esci();
        principale_.reset();
    }
}

TEST_F(OperazioniErogante, NothingChosenInThePickerDoesNothing)
{
    ASSERT_NE(apri(5), nullptr);
    const QStringList prima = stato();
    for (const int pulsante : {2, 4})
        for (const bool annulla : {true, false}) {
            Scegli({}, annulla);
            premi(pulsante);
            EXPECT_EQ(stato(), prima) << pulsante << annulla;
            EXPECT_EQ(principale_->SelErog()->CodErogante(), 5);
        }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(OperazioniErogante, ArchivesLeftUnderTheFreeCodeAreDeletedOnlyWhenTheUserSays)
{
    ASSERT_NE(apri(5), nullptr);
    ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(u"005ARC05.mdb"_s), QDir(dirDati()).filePath(u"012ARC05.mdb"_s)));
    const QStringList prima = stato();
    for (const int pulsante : {2, 4}) {
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Risposta::No);
        Scegli(u"012"_s);
        premi(pulsante);
        EXPECT_EQ(Fake::messaggi().ultimo(),
                  u"Nella cartella dei dati esistono già archivi del codice 012.\nVerranno eliminati. Continuare?"_s);
        EXPECT_EQ(stato(), prima) << pulsante;
    }
    Fake::messaggi().rispondi(Risposta::Si);
    Scegli(u"012"_s);
    premi(2);
    EXPECT_EQ(testoStato(), u"Creazione codice 12 eseguita"_s);
    for (const QString& nome : {u"012ARC04.mdb"_s, u"012ARC05.mdb"_s, u"012ARC07.mdb"_s})
        EXPECT_TRUE(esiste(nome)) << nome.toStdString();
}

// Each failure in one box: the operation's own words, then the file and what happened to it.
TEST_F(OperazioniErogante, FailuresLeaveEverythingAsItWas)
{
    ASSERT_NE(apri(5), nullptr);
    crea12();
    esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) VALUES "
           "(42, 12, '01/2026', '2026-02-01', 1, 'S1', 'RM', 0)"_s);
    const auto dati = [this](const QString& nome) { return QDir(dirDati()).filePath(nome); };

    // Deletion while another connection holds one of the files.
    {
        const Connessione tenuto = ApriConnessione(dati(u"012ARC05.mdb"_s));
        const QStringList prima = stato();
        Fake::messaggi().rispondi(Risposta::Si);
        premi(3);
        Fake::messaggi().mostrati.removeFirst();   // the question
        EXPECT_EQ(T(Fake::messaggi().testi()),
                  T(u"Errore nella cancellazione dell'erogante!\nIl file '%1' è in uso."_s.arg(dati(u"012ARC05.mdb"_s))));
        EXPECT_EQ(stato(), prima);
    }

    // Deletion whose second file cannot be set aside: a folder with something in it where it would go.
    {
        principale_->SelErog()->setCodErogante(12);
        QApplication::processEvents();
        ASSERT_EQ(codiceMostrato(), u"12"_s);
        ASSERT_TRUE(QDir().mkpath(dati(u"012ARC05.mdb.eliminato/x"_s)));
        const QStringList prima = stato();
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Risposta::Si);
        premi(3);
        Fake::messaggi().mostrati.removeFirst();   // the question
        EXPECT_EQ(T(Fake::messaggi().testi()),
                  T(u"Errore nella cancellazione dell'erogante!\nImpossibile spostare il file %1 in %2: al suo posto c'è "
                    u"una cartella."_s.arg(dati(u"012ARC05.mdb"_s), dati(u"012ARC05.mdb.eliminato"_s))));
        EXPECT_EQ(stato(), prima);
        ASSERT_TRUE(QDir(dati(u"012ARC05.mdb.eliminato"_s)).removeRecursively());
    }

    // Duplication whose copy cannot be written: a folder where one of its archives would land.
    principale_->SelErog()->setCodErogante(5);
    QApplication::processEvents();
    ASSERT_TRUE(QDir(dirDati()).mkdir(u"013ARC05.mdb"_s));
    QStringList prima = stato();
    Fake::messaggi().mostrati.clear();
    Scegli(u"013"_s);
    premi(4);
    EXPECT_EQ(T(Fake::messaggi().testi()), T(u"Errore nella duplicazione dell'erogante!\n"_s
                                             + PermessiCondivisi::TestoFileInutilizzabile(dati(u"013ARC05.mdb"_s))));
    EXPECT_EQ(stato(), prima);
    ASSERT_TRUE(QDir(dirDati()).rmdir(u"013ARC05.mdb"_s));

    // Creation from a template that cannot be read.
    ASSERT_TRUE(QFile::remove(QDir(cartellaProgramma()).filePath(u"TirvoGen7.mdb"_s)));
    prima = stato();
    Fake::messaggi().mostrati.clear();
    Scegli(u"013"_s);
    premi(2);
    EXPECT_EQ(T(Fake::messaggi().testi()),
              T(u"Errore nella creazione dell'erogante!\nImpossibile creare il file %1: il modello %2 non esiste."_s
                    .arg(dati(u"013ARC07.mdb"_s), QDir(cartellaProgramma()).filePath(u"TirvoGen7.mdb"_s))));
    EXPECT_EQ(stato(), prima);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
}

TEST_F(OperazioniErogante, StartRemovesWhatAnInterruptedDeletionLeftAside)
{
    for (const QString& nome :
         {u"012ARC04.mdb.eliminato"_s, u"012ARC05.mdb-wal.eliminato"_s, u"013ARC04.mdb.copia"_s}) {
        QFile f(QDir(dirDati()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_NE(apri(5), nullptr);
    EXPECT_EQ(QDir(dirDati()).entryList({u"01*"_s}), QStringList());
}

// Another clerk's program with employer 5 current, idle: it holds no lock of the archives until it is killed.
TEST(FiglioEliminazione, DISABLED_TieneErogante5)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    CodErogConnesso = 5;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    ASSERT_TRUE(cnARC04.aperta());
    { QFile(QDir(DirDati).filePath(u"../aperto"_s)).open(QIODevice::WriteOnly); }
    QThread::sleep(60);
}

// While another clerk's program has the employer open, its deletion is refused and says so, nothing deleted, and
// the clerk stays on it; the mark goes with his process, and the deletion then runs.
TEST_F(OperazioniErogante, AnEmployerOpenInAnotherClerksProgramIsNotDeleted)
{
    ASSERT_NE(apri(5), nullptr);
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
    altro.setProcessEnvironment(env);
    altro.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioEliminazione.DISABLED_TieneErogante5"_s});
    const QString aperto = QDir(dirDati()).filePath(u"../aperto"_s);
    const QDeadlineTimer scadenza(60000);
    while (!QFile::exists(aperto) && !scadenza.hasExpired() && altro.state() != QProcess::NotRunning)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(aperto)) << altro.readAll().toStdString();

    const QStringList prima = stato();
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    premi(3);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Erogante 005 in uso da un altro utente: eliminazione non eseguita. Gli altri "
                                         u"utenti devono scegliere un altro erogante o chiudere il programma."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_EQ(stato(), prima);
    // The clerk stays on the employer he was on, open under its mark.
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 5);
    EXPECT_EQ(CodErogConnesso, 5);
    EXPECT_EQ(EroganteAperto(), 5);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"005ARC04.mdb"_s);

    altro.kill();
    ASSERT_TRUE(altro.waitForFinished());
    principale_->SelErog()->setCodErogante(5);
    QApplication::processEvents();
    Fake::messaggi().rispondi(Risposta::Si);
    premi(3);
    EXPECT_EQ(riga(5), QString());
    EXPECT_EQ(QDir(dirDati()).entryList({u"005*"_s}), QStringList());
    EXPECT_EQ(testoStato(), u"Eliminazione codice 005 eseguita"_s);
}

// Another clerk's operation on employer 1 (a restore or a deletion holds its mark exclusive) until it is killed.
TEST(FiglioEliminazione, DISABLED_ImpegnaErogante1)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    SegnoPresenza segno(SegnoErogante(1));
    ASSERT_TRUE(segno.prendi(SegnoPresenza::Modo::Esclusivo));
    QFile segnale(QDir(DirDati).filePath(u"../impegnato"_s));
    segnale.open(QIODevice::WriteOnly);
    segnale.close();
    QThread::sleep(60);
}

// Creation and deletion make employer 1 current first. While another clerk's operation holds employer 1, that
// switch is refused and said, the operation is not done and says so, and the program stays on the employer it
// had, open under its mark; once the other operation is over, the deletion runs.
TEST_F(OperazioniErogante, CreationAndDeletionDoNotGoOnWhileEmployerOneIsHeldElsewhere)
{
    ASSERT_NE(apri(5), nullptr);
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
    altro.setProcessEnvironment(env);
    altro.start(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioEliminazione.DISABLED_ImpegnaErogante1"_s});
    const QString impegnato = QDir(dirDati()).filePath(u"../impegnato"_s);
    const QDeadlineTimer scadenza(60000);
    while (!QFile::exists(impegnato) && !scadenza.hasExpired() && altro.state() != QProcess::NotRunning)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(impegnato)) << altro.readAll().toStdString();

    const QString rifiuto = u"L'erogante 001 è impegnato in un'operazione di un altro utente (un ripristino o "
                            u"un'eliminazione) e non può essere aperto ora: riprovare più tardi."_s;
    const struct Caso {
        const char* nome;
        int pulsante;
        QString nonEseguita;
    } casi[] = {{"deletion", 3, u"eliminazione dell'erogante 005 non eseguita."_s},
                {"creation", 2, u"creazione dell'erogante 012 non eseguita."_s}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QStringList prima = stato();
        Fake::messaggi().mostrati.clear();
        if (c.pulsante == 2)
            Scegli(u"012"_s);
        else
            Fake::messaggi().rispondi(Risposta::Si);
        premi(c.pulsante);
        QStringList detto = Fake::messaggi().testi();
        if (c.pulsante == 3 && !detto.isEmpty())
            detto.removeFirst();   // the question
        EXPECT_EQ(detto, (QStringList{rifiuto, u"L'erogante 001 non può essere aperto ora: "_s + c.nonEseguita}));
        EXPECT_EQ(stato(), prima);
        EXPECT_EQ(principale_->SelErog()->CodErogante(), 5);
        EXPECT_EQ(trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s)->currentText(), u"005"_s);
        EXPECT_EQ(CodErogConnesso, 5);
        EXPECT_EQ(EroganteAperto(), 5);
        EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"005ARC04.mdb"_s);
        EXPECT_EQ(codiceMostrato(), u"5"_s);
    }

    altro.kill();
    ASSERT_TRUE(altro.waitForFinished());
    Fake::messaggi().rispondi(Risposta::Si);
    premi(3);
    EXPECT_EQ(riga(5), QString());
    EXPECT_EQ(testoStato(), u"Eliminazione codice 005 eseguita"_s);
    EXPECT_EQ(EroganteAperto(), 1);
}

namespace {

// A data folder without employer 001, the program on employer 2: creation and deletion go on without 001, and the
// program ends on an employer that exists, open under its mark, or on none.
struct CasoSenzaUno {
    const char* nome;
    int pulsante;               // 2 "&Nuovo", 3 "&Elimina"
    QString codice;             // picked for a creation
    QList<Risposta> risposte;   // the questions' answers
    QString stato;              // the status bar's words
    int dopo;                   // the employer current at the end; -1: one that exists, or none
};

void PrintTo(const CasoSenzaUno& c, std::ostream* os) { *os << c.nome; }

class OperazioniEroganteSenzaUno : public OperazioniErogante, public ::testing::WithParamInterface<CasoSenzaUno> {};

} // namespace

TEST_P(OperazioniEroganteSenzaUno, CreationAndDeletionGoOnAndEndOnAnEmployerThatExists)
{
    const CasoSenzaUno& c = GetParam();
    aggiungiErogante2(true);
    ASSERT_NE(apri(2), nullptr);
    ASSERT_EQ(EroganteAperto(), 2);
    Fake::messaggi().mostrati.clear();
    for (const Risposta r : c.risposte)
        Fake::messaggi().rispondi(r);
    if (c.pulsante == 2)
        Scegli(c.codice);
    premi(c.pulsante);

    EXPECT_EQ(T(testoStato()), T(c.stato));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), c.risposte.size()) << T(Fake::messaggi().testi());
    if (c.pulsante == 2) {
        const int n = c.codice.toInt();
        EXPECT_EQ(T(riga(n, u"s20, s08"_s)), "2.0401|d'amico");
        for (const int numero : {4, 5, 7})
            EXPECT_TRUE(esiste(u"%1ARC%2.mdb"_s.arg(c.codice).arg(numero, 2, 10, QChar(u'0'))));
    } else {
        // Nothing of employer 2 is left: row, numbering, archives, mark.
        EXPECT_EQ(T(riga(2)), "");
        EXPECT_EQ(T(righe(u"SELECT NumCED FROM RiepINAILNew WHERE Codice = 2"_s)), "");
        EXPECT_EQ(T(QDir(dirDati()).entryList({u"002*"_s, u"*002.lck"_s}, QDir::Files | QDir::Hidden)), "");
        EXPECT_FALSE(riga(5).isEmpty());
        EXPECT_TRUE(esiste(u"005ARC04.mdb"_s));
    }
    controllaCorrente(c.dopo);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, OperazioniEroganteSenzaUno,
    ::testing::Values(
        CasoSenzaUno{"Creation", 2, u"003"_s, {}, u"Creazione codice 3 eseguita"_s, 3},
        // Its archives are there (a data folder holds them): the clerk agrees to their replacement.
        CasoSenzaUno{"CreationOfEmployerOne", 2, u"001"_s, {Risposta::Si}, u"Creazione codice 1 eseguita"_s, 1},
        CasoSenzaUno{"DeletionOfTheCurrentEmployer", 3, {}, {Risposta::Si}, u"Eliminazione codice 002 eseguita"_s, -1}),
    [](const ::testing::TestParamInfo<CasoSenzaUno>& i) { return std::string(i.param.nome); });

// Another program on the same data folder, which it reaches through a link from a program folder of its own, holds
// employer VARNEL_PROVA_EROGANTE until it is killed: as a clerk's program with it open (its mark shared), or with
// VARNEL_PROVA_RIPRISTINO as another computer's restore of it (its live restore lock, its mark exclusive).
TEST(FiglioEliminazione, DISABLED_TieneErogante)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const auto codice = static_cast<short>(qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE"));
    std::optional<BloccoRipristino> blocco;
    std::optional<SegnoPresenza> segno;
    if (qEnvironmentVariableIsSet("VARNEL_PROVA_RIPRISTINO")) {
        BloccoRipristino::ImpostaComputer(u"altro-pc"_s, u"0123456789abcdef0123456789abcdef"_s,
                                          u"11111111-2222-3333-4444-555555555555"_s);
        blocco.emplace(DirDati, codice);
        ASSERT_EQ(blocco->prendi(), BloccoRipristino::Presa::Presa);
        segno.emplace(SegnoErogante(codice));
        ASSERT_TRUE(segno->prendi(SegnoPresenza::Modo::Esclusivo));
    } else {
        CodErogConnesso = codice;
        ASSERT_TRUE(ApriConnessioniERO(-1));
        ASSERT_TRUE(cnARC04.aperta());
    }
    Segnala(qEnvironmentVariable("VARNEL_PROVA_PRONTO"));
    QThread::sleep(60);
}

namespace {

// An operation that replaces or removes the archives of an employer another program holds: refused in words that
// name the employer, nothing touched, the program on the employer it should be on.
struct CasoTenuto {
    const char* nome;
    int pulsante;   // 2 creation of 012 over its archives, 3 deletion of the current 002, 4 duplication of 005 onto 012
    bool senzaUno;   // a data folder without employer 001
    // Held by another computer's restore, else open in another clerk's program (a restore of the current 002
    // cannot start while this program has it open).
    bool ripristino;
    int dopo;   // the employer current at the end (0: none)
};

void PrintTo(const CasoTenuto& c, std::ostream* os) { *os << c.nome; }

class OperazioniEroganteTenuto : public OperazioniErogante, public ::testing::WithParamInterface<CasoTenuto> {
protected:
    // A row of its own in each archive of the employer, which a replaced or removed archive would lose.
    void segnaArchivi(int codice) const
    {
        for (const QString& p : FileArchiviErogante(static_cast<short>(codice))) {
            const Connessione cn = ApriConnessione(p);
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Prova (x INTEGER)"_s));
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Prova VALUES (77)"_s));
        }
    }
    QStringList segni(int codice) const
    {
        QStringList s;
        for (const QString& p : FileArchiviErogante(static_cast<short>(codice)))
            s << QFileInfo(p).fileName() + u':' + RigheQuery(p, u"SELECT x FROM Prova"_s).join(u',');
        return s;
    }
};

} // namespace

TEST_P(OperazioniEroganteTenuto, IsRefusedAndNamedAndTouchesNothing)
{
    const CasoTenuto& c = GetParam();
    aggiungiErogante2(c.senzaUno);
    // Archives of 012 without its row: a free code to the picker.
    ASSERT_TRUE(CreaArchiviProva(12));
    const int tenuto = c.pulsante == 3 ? 2 : 12;
    ASSERT_NE(apri(c.pulsante == 3 ? 2 : 5), nullptr);
    segnaArchivi(tenuto);

    const QString collegamento = QDir(radice()).filePath(u"dati-collegati"_s);
    ASSERT_TRUE(QFile::link(dirDati(), collegamento));
    const QString pronto = QDir(radice()).filePath(u"pronto"_s);
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_PROGRAMMA"_s, altraCartellaProgramma(u"altro-programma"_s));
    env.insert(u"VARNEL_PROVA_DATI"_s, collegamento);
    env.insert(u"VARNEL_PROVA_EROGANTE"_s, QString::number(tenuto));
    env.insert(u"VARNEL_PROVA_PRONTO"_s, pronto);
    if (c.ripristino)
        env.insert(u"VARNEL_PROVA_RIPRISTINO"_s, u"1"_s);
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::MergedChannels);
    altro.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioEliminazione.DISABLED_TieneErogante"_s});
    const auto fine = qScopeGuard([&altro] {
        altro.kill();
        altro.waitForFinished();
    });
    const QDeadlineTimer scadenza(60000);
    while (!QFile::exists(pronto) && !scadenza.hasExpired() && altro.state() != QProcess::NotRunning)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(pronto)) << altro.readAll().toStdString();

    const QStringList prima = stato();
    const QStringList segniPrima = segni(tenuto);
    ASSERT_GE(segniPrima.size(), 3);
    ASSERT_TRUE(segniPrima.filter(u":77"_s).size() == segniPrima.size()) << T(segniPrima);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Risposta::Si);
    if (c.pulsante != 3)
        Scegli(u"012"_s);
    premi(c.pulsante);

    const QString operazione = c.pulsante == 2   ? u"creazione"_s
                               : c.pulsante == 3 ? u"eliminazione"_s
                                                 : u"duplicazione"_s;
    const QString codice = u"%1"_s.arg(tenuto, 3, 10, QChar(u'0'));
    const QString rifiuto = c.ripristino
                                ? GuardiaScritture::TestoRipristinoInCorso(tenuto, u"altro-pc"_s) + u"\n"_s
                                      + operazione.at(0).toUpper() + operazione.mid(1) + u" non eseguita."_s
                                : u"Erogante %1 in uso da un altro utente: %2 non eseguita. Gli altri utenti devono "
                                  u"scegliere un altro erogante o chiudere il programma."_s.arg(codice, operazione);
    QStringList detto = Fake::messaggi().testi();
    ASSERT_FALSE(detto.isEmpty());
    detto.removeFirst();   // the question: the deletion's, or that of the archives already under 012
    EXPECT_EQ(T(detto), T(rifiuto));
    EXPECT_EQ(T(stato()), T(prima));
    EXPECT_EQ(T(segni(tenuto)), T(segniPrima));
    controllaCorrente(c.dopo);
}

INSTANTIATE_TEST_SUITE_P(Casi, OperazioniEroganteTenuto,
                         ::testing::Values(CasoTenuto{"CreationOverOpenArchives", 2, false, false, 1},
                                           CasoTenuto{"CreationOverRestoredArchives", 2, false, true, 1},
                                           CasoTenuto{"CreationWithoutOneOverOpenArchives", 2, true, false, 5},
                                           CasoTenuto{"CreationWithoutOneOverRestoredArchives", 2, true, true, 5},
                                           CasoTenuto{"DuplicationOverOpenArchives", 4, false, false, 5},
                                           CasoTenuto{"DuplicationOverRestoredArchives", 4, false, true, 5},
                                           CasoTenuto{"DeletionOfAnOpenEmployer", 3, false, false, 2},
                                           CasoTenuto{"DeletionWithoutOneOfAnOpenEmployer", 3, true, false, 2}),
                         [](const ::testing::TestParamInfo<CasoTenuto>& i) { return std::string(i.param.nome); });

// The child of the kill test below: deletes employer 5 of the data folder it is given and is killed at its point.
TEST(FiglioEliminazione, DISABLED_EliminaErogante5)
{
    FermaAlPunto();
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    EXPECT_TRUE(OpErog::EliminaErogante(cn, 5));
}

// A deletion killed at any moment leaves the employer whole (listed, every archive as it was) or gone (no row,
// no file), once the next start's clean-up has run.
TEST_F(OperazioniErogante, ADeletionKilledAnywhereLeavesTheEmployerWholeOrGone)
{
    struct Punto {
        const char16_t* nome;
        int volta;
        bool elencato;   // still listed afterwards
    };
    const Punto punti[] = {{u"EliminaErogante:accantonato", 1, true},
                           {u"EliminaErogante:accantonato", 2, true},
                           {u"EliminaErogante:accantonato", 3, true},
                           {u"EliminaErogante:eliminato", 1, false},
                           {u"EliminaErogante:rimosso", 1, false},
                           {u"EliminaErogante:rimosso", 2, false}};
    const auto contenuto = [this] {
        QMap<QString, QByteArray> file;
        for (const QString& nome : QDir(dirDati()).entryList({u"005*"_s}, QDir::Files)) {
            QFile f(QDir(dirDati()).filePath(nome));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            file.insert(nome, f.readAll());
        }
        return file;
    };
    for (const Punto& p : punti) {
        const QString punto = QString::fromUtf16(p.nome) + u':' + QString::number(p.volta);
        // Employer 5 whole again, with something of its own in each archive.
        if (riga(5).isEmpty())
            esegui(u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (5, 'BIANCHI SRL', '2.0401')"_s);
        if (!esiste(u"005ARC04.mdb"_s)) {
            ASSERT_TRUE(CreaArchiviProva(5));
        }
        const QMap<QString, QByteArray> prima = contenuto();
        ASSERT_EQ(prima.size(), 3);

        const EsitoFiglio figlio = EseguiFiglio(u"FiglioEliminazione.DISABLED_EliminaErogante5"_s,
                                                {{u"VARNEL_PROVA_DATI"_s, dirDati()},
                                                 {u"VARNEL_PROVA_PUNTO"_s, punto},
                                                 {u"TMPDIR"_s, radice()}});
        ASSERT_TRUE(figlio.ucciso) << punto.toStdString() << figlio.uscita.toStdString();

        OpErog::RimuoviArchiviAccantonati();
        EXPECT_TRUE(QDir(dirDati()).entryList({u"*.eliminato"_s}).isEmpty()) << punto.toStdString();
        if (p.elencato) {
            EXPECT_FALSE(riga(5).isEmpty()) << punto.toStdString();
            EXPECT_EQ(contenuto(), prima) << punto.toStdString();
        } else {
            EXPECT_TRUE(riga(5).isEmpty()) << punto.toStdString();
            EXPECT_TRUE(contenuto().isEmpty()) << punto.toStdString();
        }
    }
}

// A duplication in a process of its own (sorgente into destinazione of the data folder given): once it holds its
// first employer it tells the other process and gives it a moment to take its own first one; says its result and
// how long it took.
TEST(FiglioDuplicazione, DISABLED_Duplica)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const QString mio = qEnvironmentVariable("VARNEL_PROVA_PRESO");
    const QString altro = qEnvironmentVariable("VARNEL_PROVA_ALTRO");
    auto primo = std::make_shared<bool>(true);
    PuntiControllo::Installa([mio, altro, primo](const QString& punto) {
        if (punto != u"PresaErogante:presa"_s || !*primo)
            return;
        *primo = false;
        Segnala(mio);
        const QDeadlineTimer scadenza(1000);
        while (!QFile::exists(altro) && !scadenza.hasExpired())
            QThread::msleep(2);
    });
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    QElapsedTimer tempo;
    tempo.start();
    const Esito e = OpErog::DuplicaErogante(cn, qEnvironmentVariableIntValue("VARNEL_PROVA_SORGENTE"),
                                            qEnvironmentVariableIntValue("VARNEL_PROVA_DESTINAZIONE"), u"prova"_s,
                                            QDate(2026, 3, 9));
    std::printf("esito:%d:%ld:%lld\n", e ? 1 : 0, e ? 0L : e.errore().numero, static_cast<long long>(tempo.elapsed()));
}

// Two duplications over employers 5 and 7 in the opposite order, at the same moment in two processes, each holding
// its first employer before the other asks for its own: the holds are taken in ascending code order, so neither
// waits for the other past the usual wait. 5 into 7 is done; 7 into 5 finds no employer 7, or 5 already there, and
// fails on its rows, never on a hold.
TEST_F(OperazioniErogante, TwoOperationsOverTheSameEmployersInOppositeOrderDoNotWaitForEachOther)
{
    struct Figlio {
        int sorgente, destinazione;
        QString preso;
        QProcess processo;
    } figli[2];
    figli[0].sorgente = figli[1].destinazione = 5;
    figli[0].destinazione = figli[1].sorgente = 7;
    for (int i = 0; i < 2; ++i) {
        figli[i].preso = QDir(radice()).filePath(u"preso-%1"_s.arg(figli[i].sorgente));
    }
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
        env.insert(u"VARNEL_PROVA_SORGENTE"_s, QString::number(figli[i].sorgente));
        env.insert(u"VARNEL_PROVA_DESTINAZIONE"_s, QString::number(figli[i].destinazione));
        env.insert(u"VARNEL_PROVA_PRESO"_s, figli[i].preso);
        env.insert(u"VARNEL_PROVA_ALTRO"_s, figli[1 - i].preso);
        figli[i].processo.setProcessEnvironment(env);
        figli[i].processo.setProcessChannelMode(QProcess::MergedChannels);
    }
    for (Figlio& f : figli)
        f.processo.start(QCoreApplication::applicationFilePath(),
                         {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioDuplicazione.DISABLED_Duplica"_s});
    QStringList esiti;
    for (Figlio& f : figli) {
        EXPECT_TRUE(f.processo.waitForFinished(60000));
        const QString uscita = QString::fromLocal8Bit(f.processo.readAll());
        const qsizetype i = uscita.indexOf(u"esito:"_s);
        esiti << (i < 0 ? uscita : uscita.mid(i + 6).section(u'\n', 0, 0));
    }
    ASSERT_EQ(esiti.size(), 2);
    const QStringList a = esiti[0].split(u':');
    const QStringList b = esiti[1].split(u':');
    ASSERT_EQ(a.size(), 3) << T(esiti[0]);
    ASSERT_EQ(b.size(), 3) << T(esiti[1]);
    EXPECT_EQ(a[0], u"1"_s) << T(esiti[0]);
    EXPECT_EQ(b[0], u"0"_s) << T(esiti[1]);
    EXPECT_NE(b[1].toLong(), OpErog::ErroreInUso) << T(esiti[1]);
    EXPECT_LT(a[2].toLongLong(), AttesaArchivi::Attesa) << T(esiti[0]);
    EXPECT_LT(b[2].toLongLong(), AttesaArchivi::Attesa) << T(esiti[1]);
    EXPECT_EQ(riga(7).isEmpty(), false);
    EXPECT_EQ(QDir(dirDati()).entryList({u"007ARC*.mdb"_s}).size(), QDir(dirDati()).entryList({u"005ARC*.mdb"_s}).size());
}

// A duplication of employer 5 into 7 in the data folder given that stops once its copies are written, until told to
// go on; says how it went.
TEST(FiglioDuplicazione, DISABLED_DuplicaFermandosi)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const QString pronto = qEnvironmentVariable("VARNEL_PROVA_PRONTO");
    const QString via = qEnvironmentVariable("VARNEL_PROVA_VIA");
    PuntiControllo::Installa([pronto, via](const QString& punto) {
        if (punto != u"DuplicaErogante:copiato"_s)
            return;
        Segnala(pronto);
        AttendiSegnale(via);
    });
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    const Esito e = OpErog::DuplicaErogante(cn, 5, 7, u"prova"_s, QDate(2026, 3, 9));
    std::printf("esito:%s\n", e ? "eseguita" : qPrintable(e.descrizione()));
}

// Another program starts while a duplication has written its copies and not yet put them in place: its clean-up
// leaves them alone, and the duplication is done whole.
TEST_F(OperazioniErogante, ADuplicationBesideAnotherProgramsStartIsDoneWhole)
{
    const QString pronto = percorso(u"pronto"_s);
    const QString via = percorso(u"via"_s);
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
    env.insert(u"VARNEL_PROVA_PRONTO"_s, pronto);
    env.insert(u"VARNEL_PROVA_VIA"_s, via);
    env.insert(u"TMPDIR"_s, radice());
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioDuplicazione.DISABLED_DuplicaFermandosi"_s});
    const auto fine = qScopeGuard([&] {
        Segnala(via);
        figlio.waitForFinished(60000);
    });
    ASSERT_TRUE(AttendiSegnale(pronto));

    OpErog::RimuoviArchiviAccantonati();
    Segnala(via);
    ASSERT_TRUE(figlio.waitForFinished(60000));
    const QString uscita = QString::fromLocal8Bit(figlio.readAll());
    EXPECT_TRUE(uscita.contains(u"esito:eseguita"_s)) << T(uscita);
    EXPECT_FALSE(riga(7).isEmpty());
    EXPECT_EQ(T(QDir(dirDati()).entryList({u"007*"_s}, QDir::Files)),
              T(QStringList{u"007ARC04.mdb"_s, u"007ARC05.mdb"_s, u"007ARC07.mdb"_s}));
    EXPECT_EQ(T(QDir(dirDati()).entryList({u"Lavoro-*"_s, u"*.copia"_s}, QDir::AllEntries | QDir::Hidden)), "");
}

// Deletes employer 5 of the data folder given and says how it went.
TEST(FiglioEliminazione, DISABLED_DiceEliminazione5)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    const Esito e = OpErog::EliminaErogante(cn, 5);
    std::printf("esito:%s\n", e ? "eseguita" : qPrintable(e.descrizione()));
}

// The data folder set to a link to itself, as the options may, and the open employer opened again through it: it
// stays open under its one mark, and another clerk's deletion of it is refused.
TEST_F(OperazioniErogante, AnEmployerOpenedAgainThroughALinkToItsFolderStaysHeld)
{
    const QString collegamento = percorso(u"collegamento"_s);
    ASSERT_TRUE(QFile::link(dirDati(), collegamento));
    CodErogConnesso = 5;
    ASSERT_TRUE(ApriConnessioniERO(-1));
    DirDati = collegamento;
    ASSERT_TRUE(ApriConnessioniERO(-1));
    EXPECT_EQ(EroganteAperto(), 5);

    const EsitoFiglio figlio = EseguiFiglio(u"FiglioEliminazione.DISABLED_DiceEliminazione5"_s,
                                            {{u"VARNEL_PROVA_DATI"_s, dirDati()}, {u"TMPDIR"_s, radice()}});
    EXPECT_FALSE(figlio.uscita.contains(u"esito:eseguita"_s)) << T(figlio.uscita);
    EXPECT_FALSE(riga(5).isEmpty());
    EXPECT_TRUE(esiste(u"005ARC04.mdb"_s));
}

// Employer 5's mark left by a clerk's earlier program with his umask (0644), nobody holding it; another clerk, who
// may write everything else of the data folder, deletes employer 5: refused in words that name the mark file and
// the reason, not another user, and done once the office has made the file writable.
TEST_F(OperazioniErogante, AMarkAnotherAccountCannotLockIsNotSaidAsAnotherUsersHold)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    const QString segno = SegnoErogante(5);
    QFile vecchio(segno);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.close();
    for (const QString& p : {radice(), dirDati()})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0);
    for (const QString& f : QDir(dirDati()).entryList(QDir::Files | QDir::Hidden))
        ASSERT_EQ(::chmod(QFile::encodeName(QDir(dirDati()).filePath(f)).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(segno).constData(), 0644), 0);
    const auto eliminaComeAltro = [&] {
        const EsitoFiglio figlio =
            EseguiFiglio(u"FiglioEliminazione.DISABLED_DiceEliminazione5"_s, {{u"VARNEL_PROVA_DATI"_s, dirDati()}},
                         altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}),
                         altro.programma());
        const qsizetype i = figlio.uscita.indexOf(u"esito:"_s);
        return i < 0 ? figlio.uscita : figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed();
    };

    EXPECT_EQ(T(eliminaComeAltro()),
              T(u"Impossibile usare il file di segnalazione %1 dell'erogante 005: accesso negato. Controllare i "
                u"permessi della cartella dei dati (ogni utente deve poter scrivere i file che contiene) e riprovare.\n"
                u"Eliminazione non eseguita."_s.arg(QDir::toNativeSeparators(segno))));
    EXPECT_FALSE(riga(5).isEmpty());

    ASSERT_EQ(::chmod(QFile::encodeName(segno).constData(), 0666), 0);
    EXPECT_EQ(T(eliminaComeAltro()), "eseguita");
    EXPECT_EQ(riga(5), QString());
}

// Employer 5 deleted by another clerk's program while this program's list still shows it: neither a pick of it
// from the list nor the reopening of it after an operation opens it. The clerk is told, the list no longer has it,
// the program stays on the employer it had open (or on none), and nothing of employer 5 is made in the data folder:
// no archive from its template, no mark file.
TEST_F(OperazioniErogante, AnEmployerDeletedElsewhereIsNotOpened)
{
    const struct Caso {
        const char* nome;
        bool riapertura;   // the reopening after an operation, rather than a pick from the list
        int corrente;      // the employer the program ends on, 0 for none
        QString detto;
    } casi[] = {
        {"pick", false, 1,
         u"L'erogante 005 non è più presente (eliminato da un altro utente?): erogante corrente 001."_s},
        {"reopening", true, 0,
         u"L'erogante 005 non è più presente (eliminato da un altro utente?): non può essere aperto."_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (riga(5).isEmpty())
            esegui(u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (5, 'BIANCHI SRL', '2.0401')"_s);
        if (!esiste(u"005ARC04.mdb"_s)) {
            ASSERT_TRUE(CreaArchiviProva(5));
        }
        principale_ = AvviaProgrammaProva();
        if (c.riapertura) {
            principale_->SelErog()->setCodErogante(5);
            ASSERT_EQ(EroganteAperto(), 5);
            (void)ApriConnessioniERO(0);   // as an operation on the current employer does
        }
        ASSERT_TRUE(trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s)->findText(u"005"_s) >= 0);

        const EsitoFiglio figlio = EseguiFiglio(u"FiglioEliminazione.DISABLED_DiceEliminazione5"_s,
                                                {{u"VARNEL_PROVA_DATI"_s, dirDati()}, {u"TMPDIR"_s, radice()}});
        ASSERT_TRUE(figlio.uscita.contains(u"esito:eseguita"_s)) << T(figlio.uscita);

        Fake::messaggi().mostrati.clear();
        if (c.riapertura)
            EXPECT_FALSE(RiapriConnessioniERO());
        else
            principale_->SelErog()->setCodErogante(5);
        QApplication::processEvents();

        EXPECT_EQ(T(Fake::messaggi().testi()), T(c.detto));
        EXPECT_EQ(trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s)->findText(u"005"_s), -1);
        EXPECT_EQ(principale_->SelErog()->CodErogante(), c.corrente);
        EXPECT_EQ(EroganteAperto(), c.corrente);
        EXPECT_EQ(CodErogConnesso, c.corrente);
        EXPECT_EQ(T(QDir(dirDati()).entryList({u"005*"_s, u".Erogante-005*"_s}, QDir::Files | QDir::Hidden)), "");

        Fake::messaggi().rispondi(Risposta::Si);
        principale_->Esci();
        principale_.reset();
    }
}

// A standing restore marker refuses an exclusive hold built through the general constructor, unless its caller says
// the marker is no concern of his.
TEST_F(OperazioniErogante, AStandingRestoreMarkerRefusesAnExclusiveHoldUnlessTheCallerAdmitsIt)
{
    {
        QFile segnale(GuardiaScritture::PercorsoSegnale(dirDati(), 5));
        ASSERT_TRUE(segnale.open(QIODevice::WriteOnly));
        segnale.write("guasto\n");
    }
    EXPECT_FALSE(PresaErogante(5, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Subito).presa());
    EXPECT_TRUE(PresaErogante(5, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Subito,
                              PresaErogante::Interrotto::Ammesso)
                    .presa());
}

// An initialization cut short leaves its marker for the next start, which lands it over the archives: no operation
// that writes the employer's files (a deletion, a restore) goes under it, while the initialization itself, which
// replaces that marker with its own, and a plain reader do.
TEST_F(OperazioniErogante, AnInterruptedInitializationsMarkerRefusesEveryOtherWriterOfTheEmployer)
{
    ApriConnessioneErog(-1);
    // A marker that is not whole: the next start cannot land it either, and says the initialization must run again.
    {
        QFile segnale(SegnaleInizializzazione::Percorso(dirDati(), 5));
        ASSERT_TRUE(segnale.open(QIODevice::WriteOnly));
        segnale.write("guasto\n");
    }
    const struct {
        PresaErogante::Modo modo;
        PresaErogante::Interrotto interrotto;
        bool presa;
    } casi[] = {
        {PresaErogante::Modo::Esclusiva, PresaErogante::Interrotto::Rifiutato, false},
        {PresaErogante::Modo::Esclusiva, PresaErogante::Interrotto::DelRipristino, false},
        {PresaErogante::Modo::Esclusiva, PresaErogante::Interrotto::Inizializzazione, true},
        {PresaErogante::Modo::Condivisa, PresaErogante::Interrotto::Ammesso, true},
    };
    const QString parole = SegnaleInizializzazione::TestoInterrotta(dirDati(), 5);
    ASSERT_FALSE(parole.isEmpty());
    for (const auto& c : casi) {
        SCOPED_TRACE(static_cast<int>(c.interrotto));
        const PresaErogante presa(5, c.modo, PresaErogante::Attesa::Subito, c.interrotto);
        EXPECT_EQ(presa.presa(), c.presa);
        if (!c.presa) {
            EXPECT_EQ(presa.perche(u"eliminazione non eseguita"_s), parole + u"\nEliminazione non eseguita."_s);
        }
    }

    const Esito e = ::OperazioniErogante::EliminaErogante(cnErog, 5);
    EXPECT_FALSE(e);
    EXPECT_TRUE(e.descrizione().startsWith(parole)) << e.descrizione().toStdString();
    EXPECT_FALSE(riga(5).isEmpty());
    EXPECT_TRUE(esiste(u"005ARC04.mdb"_s));
}

// What can stand at an archive's name that is no file the program can use, and its words.
struct AlPostoDiUnArchivio {
    const char* nome;
    std::function<bool(const QString&)> metti;
    const char16_t* cosa;
};

const AlPostoDiUnArchivio CasiAlPosto[] = {
    {"folder", [](const QString& p) { return QDir().mkdir(p); }, u"al suo posto c'è una cartella"},
    {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0666) == 0; },
     u"al suo posto c'è un file speciale, non un file ordinario"},
    {"link to nothing", [](const QString& p) { return QFile::link(p + u".manca"_s, p); },
     u"è un collegamento a un file che non esiste"},
    {"link to a folder",
     [](const QString& p) { return QDir().mkdir(p + u".cartella"_s) && QFile::link(p + u".cartella"_s, p); },
     u"al suo posto c'è una cartella"},
};

QString TestoAlPosto(const QString& percorso, const char16_t* cosa)
{
    return u"Impossibile usare il file %1: %2. Non è stato modificato nulla: chiedere all'ufficio di controllare che "
           u"cosa occupa quel nome nella cartella, poi riprovare."_s.arg(QDir::toNativeSeparators(percorso),
                                                                         QString::fromUtf16(cosa));
}

// Employer 1 duplicated onto 3 with something other than a file at the name of 001's attendance archive, or at the
// name 3's would take: one box, in the duplication's words, naming it; nothing of employer 3 made, the program left
// on employer 1 and no word of success.
TEST_F(OperazioniErogante, ADuplicationOverANameThatHoldsNoFileMakesNothing)
{
    ASSERT_NE(apri(1), nullptr);
    for (const AlPostoDiUnArchivio& c : CasiAlPosto)
        for (const QString& nome : {u"001ARC09.mdb"_s, u"003ARC09.mdb"_s}) {
            SCOPED_TRACE(std::string(c.nome) + " at " + T(nome));
            const QString percorso = QDir(dirDati()).filePath(nome);
            const QString spostato = percorso + u".vero"_s;
            ASSERT_TRUE(!QFileInfo::exists(percorso) || QFile::rename(percorso, spostato));
            ASSERT_TRUE(c.metti(percorso));
            const QStringList prima = stato();
            principale_->messaggioStato(QString());
            Fake::messaggi().mostrati.clear();
            Scegli(u"003"_s);
            premi(4);
            EXPECT_EQ(T(Fake::messaggi().testi()),
                      T(u"Errore nella duplicazione dell'erogante!\n"_s + TestoAlPosto(percorso, c.cosa)));
            EXPECT_EQ(T(stato()), T(prima));
            EXPECT_EQ(T(testoStato()), "");
            controllaCorrente(1);
            // Put back for the next case.
            if (QFileInfo(percorso).isDir() && !QFileInfo(percorso).isSymLink())
                ASSERT_TRUE(QDir().rmdir(percorso));
            else
                ASSERT_TRUE(QFile::remove(percorso));
            QDir().rmdir(percorso + u".cartella"_s);
            ASSERT_TRUE(!QFileInfo::exists(spostato) || QFile::rename(spostato, percorso));
        }
}

// The deletion of employer 12 with something other than a file at the name of its attendance archive: the employer
// goes, that name stays as it is, and a box says so, naming it.
TEST_F(OperazioniErogante, ADeletionLeavesANameThatHoldsNoFileAndSaysSo)
{
    ASSERT_NE(apri(5), nullptr);
    for (const AlPostoDiUnArchivio& c : CasiAlPosto) {
        SCOPED_TRACE(c.nome);
        crea12();
        const QString percorso = QDir(dirDati()).filePath(u"012ARC09.mdb"_s);
        // In place of the empty archive its pick made.
        ASSERT_TRUE(QFile::remove(percorso));
        ASSERT_TRUE(c.metti(percorso));
        const QFileInfo prima(percorso);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Risposta::Si);
        premi(3);
        Fake::messaggi().mostrati.removeFirst();   // the question
        EXPECT_EQ(T(Fake::messaggi().testi()),
                  T(u"L'erogante 012 è stato eliminato; questi nomi dei suoi archivi restano nella cartella dei dati "
                    u"come sono:\nImpossibile usare il file %1: %2.\nChiedere all'ufficio di controllare che cosa "
                    u"occupa quei nomi prima di usare di nuovo il codice 012."_s.arg(
                        QDir::toNativeSeparators(percorso), QString::fromUtf16(c.cosa))));
        EXPECT_EQ(riga(12), QString());
        EXPECT_EQ(T(QDir(dirDati()).entryList({u"012*.mdb"_s, u"012*.mdb-*"_s},
                                              QDir::AllEntries | QDir::System | QDir::Hidden)),
                  "012ARC09.mdb");
        const QFileInfo dopo(percorso);
        EXPECT_EQ(dopo.isSymLink(), prima.isSymLink());
        EXPECT_EQ(dopo.isDir(), prima.isDir());
        EXPECT_EQ(dopo.symLinkTarget(), prima.symLinkTarget());
        EXPECT_EQ(T(testoStato()), "Eliminazione codice 012 eseguita");
        controllaCorrente(1);
        // Cleared for the next case.
        if (dopo.isDir() && !dopo.isSymLink())
            QDir().rmdir(percorso);
        else
            QFile::remove(percorso);
        QDir().rmdir(percorso + u".cartella"_s);
    }
}

// The duplication of employer 5 onto 12 failing on a file of the source (a read the disk refuses, from its first
// byte or from a middle page; no memory): one box, the duplication's words and then the file and what happened to
// it in the program's words; nothing of employer 12 made, and no word of success.
TEST_F(OperazioniErogante, ADuplicationThatCannotReadASourceFileNamesItInOneBoxAndMakesNothing)
{
    ASSERT_NE(apri(5), nullptr);
    const QString archivio = QDir(dirDati()).filePath(u"005ARC05.mdb"_s);
    const struct {
        const char* nome;
        int codice;
        qint64 daByte;
        const char16_t* parole;
    } casi[] = {
        {"read error from the first byte", SQLITE_IOERR_READ, 0, u"errore di lettura o scrittura"},
        {"read error from a middle page", SQLITE_IOERR_READ, 4096, u"errore di lettura o scrittura"},
        {"no memory", SQLITE_NOMEM, 4096, u"memoria del computer insufficiente"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QStringList prima = stato();
        principale_->messaggioStato(QString());
        Fake::messaggi().mostrati.clear();
        AttesaArchivi::SimulaErroreLettura(u"005ARC05.mdb"_s, c.codice, c.daByte);
        Scegli(u"012"_s);
        premi(4);
        AttesaArchivi::SimulaErroreLettura({});
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << T(Fake::messaggi().testi());
        const QString detto = Fake::messaggi().ultimo();
        EXPECT_TRUE(detto.startsWith(u"Errore nella duplicazione dell'erogante!\n"_s)) << T(detto);
        EXPECT_TRUE(detto.contains(QDir::toNativeSeparators(archivio))) << T(detto);
        EXPECT_TRUE(detto.contains(QString::fromUtf16(c.parole), Qt::CaseInsensitive)) << T(detto);
        EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << T(detto);
        EXPECT_EQ(T(stato()), T(prima));
        EXPECT_EQ(T(testoStato()), "");
        controllaCorrente(5);
    }
}

// The same on a data disk with no room left for the copies (a small disk of a child process of its own): the room
// the folder short of it has, in the duplication's one box; the creation's copies that find no room likewise.
TEST_F(OperazioniErogante, ADuplicationOnAFullDiskSaysTheRoomInOneBoxAndMakesNothing)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << "no small disk can be mounted here: " << perche.toStdString();
    const QString disco = QDir(radice()).filePath(u"disco"_s);
    ASSERT_TRUE(QDir().mkpath(disco));
    const EsitoFiglio e =
        EseguiFiglioSuDischiPiccoli(u"OperazioniErogante.DISABLED_DuplicazioneSuDiscoPieno"_s, {{disco, 64 * 1024}},
                                    {{u"VARNEL_PROVA_DISCO"_s, disco}, {u"TMPDIR"_s, disco}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

// The child of the case above: its program folder, data folder and temporary folder on the small disk.
TEST_F(OperazioniErogante, DISABLED_DuplicazioneSuDiscoPieno)
{
    const QString disco = qEnvironmentVariable("VARNEL_PROVA_DISCO");
    ASSERT_TRUE(DiscoPiccolo::attivo(disco));
    ASSERT_TRUE(dirDati().startsWith(disco + u'/')) << T(dirDati());
    ASSERT_NE(apri(5), nullptr);
    // All but a few pages of the disk taken.
    QFile zavorra(QDir(disco).filePath(u"zavorra.bin"_s));
    ASSERT_TRUE(zavorra.open(QIODevice::WriteOnly));
    const QByteArray blocco(64 * 1024, 'z');
    while (QStorageInfo(disco).bytesAvailable() > 96 * 1024 && zavorra.write(blocco) == blocco.size()
           && zavorra.flush()) {
    }
    zavorra.close();
    const QStringList prima = stato();
    Fake::messaggi().mostrati.clear();
    Scegli(u"012"_s);
    premi(4);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << T(Fake::messaggi().testi());
    const QString detto = Fake::messaggi().ultimo();
    EXPECT_TRUE(
        detto.startsWith(u"Errore nella duplicazione dell'erogante!\nSpazio su disco esaurito nella cartella "_s))
        << T(detto);
    EXPECT_TRUE(detto.contains(u"005ARC0"_s)) << T(detto);
    EXPECT_EQ(T(stato()), T(prima));
    EXPECT_EQ(T(testoStato()), "");
    controllaCorrente(5);

    // The creation of employer 12 likewise: its archives' copies find no room.
    Fake::messaggi().mostrati.clear();
    Scegli(u"012"_s);
    premi(2);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << T(Fake::messaggi().testi());
    const QString creazione = Fake::messaggi().ultimo();
    EXPECT_TRUE(creazione.startsWith(u"Errore nella creazione dell'erogante!\nImpossibile copiare "_s)) << T(creazione);
    EXPECT_TRUE(creazione.contains(u"012ARC0"_s)) << T(creazione);
    EXPECT_TRUE(creazione.contains(u"disco pieno"_s)) << T(creazione);
    EXPECT_EQ(T(stato()), T(prima));
    EXPECT_EQ(T(testoStato()), "");
}

// Something other than a file at the name of employer 1's attendance archive, met by each door that reads it
// ("Singolo", "Multiplo", the reason codes, the Libro Unico print over his workers): each click says it once, as what it is,
// never as a missing file, and leaves it as it is.
TEST_F(OperazioniErogante, EachDoorSaysANameThatHoldsNoFileOnceAsWhatItIs)
{
    {
        Connessione cn04 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC04.mdb"_s));
        Connessione cn05 = ApriConnessione(QDir(dirDati()).filePath(u"001ARC05.mdb"_s));
        for (const int codice : {1, 2, 3}) {
            ASSERT_TRUE(cn04.esegui(u"INSERT OR IGNORE INTO AnaDP (CodDipendente) VALUES (?)"_s, {codice}));
            ASSERT_TRUE(cn04.esegui(u"UPDATE AnaDP SET Cogd = 'ROSSI', Nomd = 'LUCA' WHERE CodDipendente = ?"_s,
                                    {codice}));
            ASSERT_TRUE(cn05.esegui(u"INSERT OR IGNORE INTO DateDP (CodDipendente) VALUES (?)"_s, {codice}));
        }
    }
    const QString percorso = QDir(dirDati()).filePath(u"001ARC09.mdb"_s);
    // The print's selection of workers: all of them, then "&Ok".
    QTimer scelta;
    QObject::connect(&scelta, &QTimer::timeout, [] {
        QWidget* dialogo = QApplication::activeModalWidget();
        if (!dialogo || !dialogo->inherits("KovFrmSelDip"))
            return;
        trova<QPushButton>(dialogo, u"cmdTutte"_s)->click();
        trova<QPushButton>(dialogo, u"cmdPulsanti(0)"_s)->click();
    });
    scelta.start(20);
    for (const AlPostoDiUnArchivio& c : CasiAlPosto) {
        // There from the start, which opens employer 1 all the same, having said it.
        ASSERT_TRUE(c.metti(percorso));
        const QFileInfo prima(percorso);
        ASSERT_NE(apri(1), nullptr);
        principale_->SelPeriodo()->setPeriodo(u"2026/01"_s);
        QApplication::processEvents();
        for (const QString& porta : {u"mnuInsert(2)"_s, u"mnuInsert(3)"_s, u"mnuInsert(0)"_s, u"mnuStampa(1)"_s}) {
            SCOPED_TRACE(std::string(c.nome) + ", " + T(porta));
            Fake::messaggi().mostrati.clear();
            trovaAzione(principale_.get(), porta)->trigger();
            QApplication::processEvents();
            EXPECT_EQ(T(Fake::messaggi().testi()), T(TestoAlPosto(percorso, c.cosa)));
            const QFileInfo dopo(percorso);
            EXPECT_EQ(dopo.isSymLink(), prima.isSymLink());
            EXPECT_EQ(dopo.isDir(), prima.isDir());
            EXPECT_EQ(dopo.exists(), prima.exists());
            // Whatever opened all the same is closed for the next door.
            principale_->areaFinestre()->closeAllSubWindows();
            QApplication::processEvents();
        }
        principale_->Esci();
        principale_.reset();
        if (QFileInfo(percorso).isDir() && !QFileInfo(percorso).isSymLink())
            ASSERT_TRUE(QDir().rmdir(percorso));
        else
            ASSERT_TRUE(QFile::remove(percorso));
        QDir().rmdir(percorso + u".cartella"_s);
    }
}
