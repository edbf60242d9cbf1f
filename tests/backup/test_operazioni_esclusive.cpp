// Operations that replace, remove or rewrite an employer's archives hold its mark exclusive for their whole length:
// the initialization in every mode, the year-end reset, a new year's folder written over a data folder in use. The
// other program runs as another computer of the office: it has the employer open, restores it (stopped at its second
// archive) or keeps one of its archives in a write without any mark. The operation leaves that employer as it was,
// says which one and why, and does the others; the other program then ends what it was doing with nothing lost.

#include "AltroComputer.h"
#include "ProvaRipristino.h"
#include "backup/AzzeramentoAnno.h"
#include "backup/CartelleAnno.h"
#include "controls/IOSelezione.h"
#include "data/GuardiaScritture.h"
#include "schema/Inizializza.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/FinestreProva.h"
#include "support/Trova.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <csignal>

#include <signal.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;

// --- The other programs ---------------------------------------------------------------------------------------

// A clerk with employer 1 open, idle until told; then he saves a worker's name through his open archive.
TEST(FiglioEsclusivo, DISABLED_ApreESalva)
{
    preparaFiglio();
    CodErogConnesso = 1;
    ASSERT_TRUE(ApriConnessioniERO(-1));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
    const Esito e = cnARC04.esegui(u"UPDATE AnaDP SET cogd = 'Salvato dopo' WHERE CodDipendente = 101"_s);
    if (!e)
        Servizi::messaggi().avviso(e.descrizione());
    ApriConnessioniERO(0);
    scriviEsito(e.riuscito());
}

// A program that takes no mark and keeps employer 1's archive 05 in a write until told.
TEST(FiglioEsclusivo, DISABLED_TieneArchivio05)
{
    preparaFiglio();
    Connessione cn = ApriConnessione(PercorsoArchivio(1, 5));
    ASSERT_TRUE(cn.esegui(u"BEGIN IMMEDIATE"_s));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
    (void)cn.esegui(u"ROLLBACK"_s);
    cn.chiudi();
    scriviEsito(true);
}

namespace {

// The other program: a restore stopped at its second archive, the same killed there on a computer dead since, a
// clerk with the employer open, a program (of no mark) keeping its archive 05 in a write.
enum class Altro { Ripristino, RipristinoInterrotto, Aperto, ArchivioInScrittura };

// Texts compared as such, so that a failure shows them.
std::string testo(const QString& t) { return t.toStdString(); }
std::string testo(const QStringList& t) { return t.join(u'\n').toStdString(); }

// Employer 1 of the restore's fixture with its set made and changed since, employer 2 beside it; another program of
// another computer on employer 1 as each case says.
class OperazioniEsclusive : public RipristinoTest {
protected:
    void SetUp() override
    {
        RipristinoTest::SetUp();
        BloccoRipristino::ImpostaLimite(LimiteLungo);
        ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
        ASSERT_TRUE(CreaArchiviErogante(2));
        ASSERT_TRUE(CopiaArchivioModello(2, 9));
        lavoratori(PercorsoArchivio(2, 4), 2);
    }
    void TearDown() override
    {
        if (altro_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(altro_.processId()), SIGCONT);
            Segnala(riprendi_);
            attendiFine(altro_);
        }
        if (principale_) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            principale_->Esci();
        }
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApriConnessioniERO(0);
        ApriConnessioniGEN(0);
        BloccoRipristino::ImpostaLimite(0);
        RipristinoTest::TearDown();
    }

    QMap<QString, QString> variabili(const QMap<QString, QString>& altre)
    {
        if (programma2_.isEmpty())
            programma2_ = altraCartellaProgramma(u"postazione2"_s);
        QMap<QString, QString> v{{u"VARNEL_PROVA_PROGRAMMA"_s, programma2_}, {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                 {u"VARNEL_PROVA_COPIE"_s, copie},           {u"VARNEL_PROVA_ESITO"_s, esito_},
                                 {u"VARNEL_PROVA_FERMO"_s, fermo_},          {u"VARNEL_PROVA_RIPRENDI"_s, riprendi_}};
        for (auto it = altre.cbegin(); it != altre.cend(); ++it)
            v.insert(it.key(), it.value());
        return v;
    }

    // The other program started; it returns once that program holds employer 1 (of `cartella` when given).
    void avviaAltro(Altro tipo, const QString& cartella = {})
    {
        tipo_ = tipo;
        esito_ = percorso(u"esito-altro"_s);
        fermo_ = percorso(u"fermo-altro"_s);
        riprendi_ = percorso(u"riprendi-altro"_s);
        // Its computer mounts the shared folder elsewhere: here, a link to it.
        const QString collegamento = percorso(u"dati-altro-pc"_s);
        QFile::remove(collegamento);
        ASSERT_TRUE(QFile::link(cartella.isEmpty() ? dirDati() : cartella, collegamento));
        QMap<QString, QString> altre{{u"VARNEL_PROVA_DATI"_s, collegamento}};
        QString figlio;
        switch (tipo) {
        case Altro::Ripristino:
            faiInsieme();
            cambiaDopoInsieme();
            figlio = u"FiglioUfficio.DISABLED_Ripristina"_s;
            altre.insert(u"VARNEL_PROVA_SOSPENDI"_s, u"Ripristino:archivio:2"_s);
            break;
        case Altro::RipristinoInterrotto:
            faiInsieme();
            cambiaDopoInsieme();
            figlio = u"FiglioUfficio.DISABLED_Ripristina"_s;
            altre.insert(u"VARNEL_PROVA_PUNTO"_s, u"Ripristino:archivio:2"_s);
            break;
        case Altro::Aperto: figlio = u"FiglioEsclusivo.DISABLED_ApreESalva"_s; break;
        case Altro::ArchivioInScrittura: figlio = u"FiglioEsclusivo.DISABLED_TieneArchivio05"_s; break;
        }
        avviaSuComputer(altro_, AltroPc, figlio, variabili(altre), radice());
        if (tipo != Altro::RipristinoInterrotto) {
            ASSERT_TRUE(AttendiSegnale(fermo_)) << altro_.readAll().toStdString();
            return;
        }
        ASSERT_TRUE(attendiFine(altro_));
        ASSERT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s))) << altro_.readAll().toStdString();
        // Its computer's heartbeat still past the limit: the next start here will undo it.
        BloccoRipristino::ImpostaLimite(LimiteBreve);
        QThread::msleep(OltreLimiteBreve);
    }

    // The other program goes on to its end: the restore ends whole, the clerk's save is in the archive of `cartella`.
    void concludiAltro(const QString& cartella)
    {
        if (tipo_ == Altro::RipristinoInterrotto) {
            // The next start undoes it: the employer as before the restore.
            EXPECT_EQ(avvioSuccessivo(), 1);
            EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(u"RipristinoInCorso-001.txt"_s)));
            EXPECT_EQ(testo(RigheQuery(QDir(cartella).filePath(u"001ARC04.mdb"_s),
                                       u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s)),
                      "Cambiato");
            return;
        }
        if (tipo_ == Altro::Ripristino)
            ::kill(static_cast<pid_t>(altro_.processId()), SIGCONT);
        else
            Segnala(riprendi_);
        ASSERT_TRUE(attendiFine(altro_));
        EXPECT_EQ(contenuto(esito_).split('\n').value(0), "riuscito") << contenuto(esito_).data();
        switch (tipo_) {
        case Altro::Ripristino:
            for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
                EXPECT_TRUE(impronta(QDir(cartella).filePath(it.key())) == improntaAttesa(it.key()))
                    << it.key().toStdString();
            EXPECT_EQ(testo(rags(QDir(cartella).filePath(u"ArchErog.mdb"_s))), "Alfa");
            EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(u"RipristinoInCorso-001.txt"_s)));
            break;
        case Altro::Aperto:
            EXPECT_EQ(testo(RigheQuery(QDir(cartella).filePath(u"001ARC04.mdb"_s),
                                       u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s)),
                      "Salvato dopo");
            break;
        case Altro::RipristinoInterrotto:
        case Altro::ArchivioInScrittura: break;
        }
    }

    // The files of employer 1 in the data folder by their bytes (read without waiting for the archives' locks), and
    // its row of the employers database.
    QMap<QString, QString> erogante1(const QString& cartella) const
    {
        QMap<QString, QString> out;
        const QMap<QString, QByteArray> tutti = ogniFile(cartella);
        for (auto it = tutti.cbegin(); it != tutti.cend(); ++it)
            if (it.key().startsWith(u"001"_s))
                out.insert(it.key(), QString::fromLatin1(it.value()));
        out.insert(u"AnaErog 001"_s,
                   RigheQuery(QDir(cartella).filePath(u"ArchErog.mdb"_s), u"SELECT * FROM AnaErog WHERE Codice = 1"_s)
                       .join(u'\n'));
        return out;
    }

    // Why employer 1 was left alone and what was not done, as the operations say it.
    QString perche(const QString& nonEseguito) const
    {
        const QString frase = nonEseguito.left(1).toUpper() + nonEseguito.mid(1) + u'.';
        switch (tipo_) {
        case Altro::Ripristino: return GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome) + u'\n' + frase;
        case Altro::RipristinoInterrotto:
            return u"Il ripristino dell'erogante 001 si è interrotto: sarà annullato al prossimo avvio del "
                   u"programma.\n"_s
                   + frase;
        case Altro::Aperto:
            return u"Erogante 001 in uso da un altro utente: %1. Gli altri utenti devono scegliere un altro erogante o "
                   u"chiudere il programma."_s.arg(nonEseguito);
        case Altro::ArchivioInScrittura: break;
        }
        return {};
    }

    Altro tipo_ = Altro::Aperto;
    QProcess altro_;
    QString programma2_, esito_, fermo_, riprendi_;
    std::unique_ptr<frmMain> principale_;
};

// Files that differ between two views, so that a failure names them.
std::string differenti(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    QStringList nomi;
    for (const QString& k : QSet<QString>(a.keyBegin(), a.keyEnd()) + QSet<QString>(b.keyBegin(), b.keyEnd()))
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            nomi << k;
    nomi.sort();
    return nomi.join(u' ').toStdString();
}

// --- The initialization ---------------------------------------------------------------------------------------

// The clerk here, on employer 2, opens the initialization window from its menu, picks employers 1 and 2, ticks
// "Totale" or the first table box and runs it while the other program holds employer 1: employer 1 is left as it
// was and named with why, employer 2 is done and open again afterwards.
struct CasoInizializza {
    const char* nome;
    Altro altro;
    int casella;
};

class InizializzazioneEsclusiva : public OperazioniEsclusive, public ::testing::WithParamInterface<CasoInizializza> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, InizializzazioneEsclusiva,
    ::testing::Values(CasoInizializza{"totaleBesideARestore", Altro::Ripristino, 0},
                      CasoInizializza{"firstBoxBesideARestore", Altro::Ripristino, 1},
                      CasoInizializza{"totaleAfterAKilledRestore", Altro::RipristinoInterrotto, 0},
                      CasoInizializza{"totaleBesideAClerk", Altro::Aperto, 0},
                      CasoInizializza{"firstBoxBesideAClerk", Altro::Aperto, 1},
                      CasoInizializza{"totaleBesideAnArchiveInAWrite", Altro::ArchivioInScrittura, 0},
                      CasoInizializza{"firstBoxBesideAnArchiveInAWrite", Altro::ArchivioInScrittura, 1}),
    [](const ::testing::TestParamInfo<CasoInizializza>& i) { return std::string(i.param.nome); });

TEST_P(InizializzazioneEsclusiva, LeavesTheHeldEmployerAsItWasNamesItAndDoesTheOthers)
{
    const CasoInizializza& c = GetParam();
    ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s, u"1"_s));
    principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s, u"PAGHE002"_s}));
    principale_->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(EroganteAperto(), 2);
    avviaAltro(c.altro);
    const QMap<QString, QString> prima = erogante1(dirDati());
    const QStringList modello04 =
        RigheQuery(QDir(cartellaProgramma()).filePath(u"TirvoGen4.mdb"_s), u"SELECT CodDipendente FROM AnaDP"_s);

    principale_->esegui(u"mnuOA"_s, 0);
    QApplication::processEvents();
    auto* f = principale_->findChild<Inizializza*>(u"Inizializza"_s);
    ASSERT_NE(f, nullptr);
    trova<IOSelezione>(f, u"IOSel"_s)->setElencoErog(u"001002"_s);
    auto* casella = trova<QCheckBox>(f, u"C1(%1)"_s.arg(c.casella));
    QTest::mouseClick(casella, Qt::LeftButton, {}, QPoint(5, casella->height() / 2));
    ASSERT_TRUE(casella->isChecked());
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    if (c.casella == 0)
        Fake::messaggi().rispondi(Servizi::Risposta::Si);   // every archive deleted: sure?
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    QApplication::processEvents();

    const QString detto =
        c.altro == Altro::ArchivioInScrittura
            ? u"Erogante 001: archivio 001ARC05.mdb in uso da un altro utente, inizializzazione non completata. "
              u"Riprovare tra qualche istante."_s
            : perche(u"inizializzazione non eseguita"_s);
    EXPECT_EQ(testo(Fake::messaggi().ultimo()), testo(u"Inizializzazione non eseguita correttamente!\n"_s + detto));
    EXPECT_EQ(differenti(erogante1(dirDati()), prima), "");
    // Employer 2 is done, and open again as before.
    if (c.casella == 0) {
        EXPECT_EQ(testo(RigheQuery(PercorsoArchivio(2, 4), u"SELECT CodDipendente FROM AnaDP"_s)), testo(modello04));
        EXPECT_FALSE(QFileInfo::exists(PercorsoArchivio(2, 9)));
    } else {
        EXPECT_EQ(testo(RigheQuery(PercorsoArchivio(2, 4), u"SELECT CodDipendente FROM AnaDP"_s)), "1");
    }
    EXPECT_EQ(EroganteAperto(), 2);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"002ARC04.mdb"_s);

    concludiAltro(dirDati());
}

// --- The year-end reset ---------------------------------------------------------------------------------------

// The reset of employer 1 while the other program holds it: refused in words that say why, nothing of it changed
// and its archive 24 not moved aside.
struct CasoAzzeramento {
    const char* nome;
    Altro altro;
};

class AzzeramentoEsclusivo : public OperazioniEsclusive, public ::testing::WithParamInterface<CasoAzzeramento> {};

INSTANTIATE_TEST_SUITE_P(Casi, AzzeramentoEsclusivo,
                         ::testing::Values(CasoAzzeramento{"besideAClerk", Altro::Aperto},
                                           CasoAzzeramento{"besideARestore", Altro::Ripristino}),
                         [](const ::testing::TestParamInfo<CasoAzzeramento>& i) { return std::string(i.param.nome); });

TEST_P(AzzeramentoEsclusivo, IsRefusedInClearWordsAndMovesNothing)
{
    ASSERT_TRUE(CopiaArchivioModello(1, 24));
    avviaAltro(GetParam().altro);
    const QMap<QString, QString> prima = erogante1(dirDati());

    StatoOperazioniArchivi s;
    s.TipoOperazione = AzzeramentoAnno;
    s.LeggiElencoErog(u"001"_s);
    ProgressoFinto avanzamento;
    ContestoOperazione contesto{s, avanzamento};
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    ASSERT_TRUE(AzzeramentoAnnuale::AzzeramentoAnnoPrecedente(contesto));
    EXPECT_EQ(testo(Fake::messaggi().ultimo()), testo(perche(u"azzeramento non eseguito"_s)));
    EXPECT_EQ(differenti(erogante1(dirDati()), prima), "");
    EXPECT_TRUE(QFileInfo::exists(dati(u"001ARC24.mdb"_s)));

    concludiAltro(dirDati());
}

// --- The new year's folder ------------------------------------------------------------------------------------

// The new year's folder made again over one where a clerk already works on employer 1: nothing of it is replaced,
// and the clerk's later save is in his archive.
TEST_F(OperazioniEsclusive, ANewYearsFolderIsNotWrittenOverOneInUse)
{
    StatoOperazioniArchivi s;
    s.CartellaOrigine = DirDati;
    s.ListaFile = CartelleAnno::CalcolaParametri(NuovoAnno, DirDati, 1, {}).file;
    ProgressoFinto avanzamento;
    const QString nuova = percorso(u"2027"_s);
    ASSERT_TRUE(CartelleAnno::CreaNuovaCartella(s, avanzamento, nuova, true));
    avviaAltro(Altro::Aperto, nuova);
    const QMap<QString, QString> prima = contenutiDati(nuova);

    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(s, avanzamento, nuova, true));
    EXPECT_EQ(testo(Fake::messaggi().ultimo()),
              testo(perche(u"copia nella cartella %1 non eseguita"_s.arg(QDir::toNativeSeparators(nuova)))));
    EXPECT_EQ(differenti(contenutiDati(nuova), prima), "");

    concludiAltro(nuova);
}

} // namespace
