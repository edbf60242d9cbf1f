// "&Nuovo", "&Elimina" and "&Duplica" of the employer window as the user meets them: the started program on a
// data folder with employers 1 and 5 (5 with its archives and two INAIL numbering rows), the new-code picker
// driven by object name, the questions answered through the message fake, the effect read back from the
// employers database and the data folder.

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "masterdata/OperazioniErogante.h"
#include "masterdata/frmCerca.h"
#include "platform/SegnoPresenza.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;
using Servizi::Risposta;
namespace OpErog = OperazioniErogante;

inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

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
        ASSERT_TRUE(CreaArchiviErogante(5));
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
        ApriConnessioniERO(0);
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
    static void Scegli(const QString& codice, bool annulla = false)
    {
        QuandoAperto<frmCerca>([codice, annulla](frmCerca& d) {
            if (annulla) {
                QTest::mouseClick(trova<QPushButton>(&d, u"cmdCancel"_s), Qt::LeftButton);
                return;
            }
            if (!codice.isEmpty()) {
                auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
                const int i = lista->findText(codice);
                ASSERT_GE(i, 0);
                lista->setCurrentIndex(i);
                emit lista->activated(i);
            }
            QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
        });
    }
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
    EXPECT_EQ(testoStato(), u"Eliminazione codice 12 eseguita"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
}

TEST_F(OperazioniErogante, DuplicationCopiesRowNumberingAndEveryArchiveEvenTheOpenOne)
{
    ASSERT_NE(apri(5), nullptr);
    ASSERT_TRUE(CopiaArchivioModello(5, 9));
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

TEST_F(OperazioniErogante, FailuresLeaveEverythingAsItWas)
{
    ASSERT_NE(apri(5), nullptr);
    crea12();
    esegui(u"INSERT INTO RiepINAILNew (NumCED, Codice, Periodo, Data, Tipo, CodSede, Prov, Filiale) VALUES "
           "(42, 12, '01/2026', '2026-02-01', 1, 'S1', 'RM', 0)"_s);
    Fake::messaggi().mostrati.clear();

    // Deletion while another connection holds one of the files.
    {
        const Connessione tenuto = ApriConnessione(QDir(dirDati()).filePath(u"012ARC05.mdb"_s));
        const QStringList prima = stato();
        Fake::messaggi().rispondi(Risposta::Si);
        premi(3);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore nella cancellazione dell'erogante!"_s);
        EXPECT_EQ(stato(), prima);
    }

    // Duplication whose copy cannot be written.
    principale_->SelErog()->setCodErogante(5);
    QApplication::processEvents();
    ASSERT_TRUE(QDir(dirDati()).mkdir(u"013ARC05.mdb.copia"_s));
    QStringList prima = stato();
    Scegli(u"013"_s);
    premi(4);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore nella duplicazione dell'erogante!"_s);
    EXPECT_EQ(stato(), prima);

    // Creation from a template that cannot be read.
    ASSERT_TRUE(QFile::remove(QDir(cartellaProgramma()).filePath(u"TirvoGen7.mdb"_s)));
    prima = stato();
    Scegli(u"013"_s);
    premi(2);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Errore nella creazione dell'erogante!"_s);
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
    ApriConnessioniERO(-1);
    ASSERT_TRUE(cnARC04.aperta());
    { QFile(QDir(DirDati).filePath(u"../aperto"_s)).open(QIODevice::WriteOnly); }
    QThread::sleep(60);
}

// While another clerk's program has the employer open, its deletion is refused and says so, nothing deleted; the
// mark goes with his process, and the deletion then runs.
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
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Erogante 5 in uso da un altro utente: eliminazione non eseguita."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_EQ(stato(), prima);

    altro.kill();
    ASSERT_TRUE(altro.waitForFinished());
    principale_->SelErog()->setCodErogante(5);
    QApplication::processEvents();
    Fake::messaggi().rispondi(Risposta::Si);
    premi(3);
    EXPECT_EQ(riga(5), QString());
    EXPECT_EQ(QDir(dirDati()).entryList({u"005*"_s}), QStringList());
    EXPECT_EQ(testoStato(), u"Eliminazione codice 5 eseguita"_s);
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
    EXPECT_EQ(testoStato(), u"Eliminazione codice 5 eseguita"_s);
    EXPECT_EQ(EroganteAperto(), 1);
}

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
            ASSERT_TRUE(CreaArchiviErogante(5));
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
