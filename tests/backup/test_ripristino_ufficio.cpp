// A restore among the computers of an office: each runs its own program, reaches the shared data folder by a path
// of its own, and can crash or freeze in the middle of a restore. The processes of another computer run in a
// namespace of their own (their own host name, machine-id and boot id) where this machine allows it, else they
// present themselves through the lock's seam: either way the real lock and heartbeat code of two computers runs.

#include "ProvaRipristino.h"
#include "backup/AzzeramentoAnno.h"
#include "backup/CartelleAnno.h"
#include "backup/CopieRiserva.h"
#include "backup/KovFrmDuplica.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/GuardiaScritture.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "schema/ControlloIndici.h"
#include "schema/Inizializza.h"
#include "schema/InizializzaArchivi.h"
#include "shell/Avvio.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/CartellaImmutabile.h"
#include "support/DiscoPiccolo.h"
#include "support/FinestreProva.h"
#include "support/PilotaOpzioni.h"
#include "support/PresaProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <signal.h>
#include <sys/types.h>

using namespace Qt::StringLiterals;
using SegnaleRipristino::Segnale;

namespace {

// How long a silent holder of another computer stays alive for a process that must find it dead: the tests wait
// well past it (the load of the machine only makes the holder staler). A process that must find a silent holder
// alive judges with the long limit, which no load reaches.
constexpr int LimiteBreve = 1000;
constexpr int OltreLimiteBreve = 2500;
constexpr int LimiteLungo = 10 * 60 * 1000;

struct Computer {
    QString nome, macchina, avvio;
};

const Computer AltroPc{u"altro-pc"_s, u"0123456789abcdef0123456789abcdef"_s, u"11111111-2222-3333-4444-555555555555"_s};
const Computer TerzoPc{u"terzo-pc"_s, u"fedcba9876543210fedcba9876543210"_s, u"66666666-7777-8888-9999-000000000000"_s};

QString copione(const QString& cartella)
{
    const QString percorso = QDir(cartella).filePath(u"altro-computer.sh"_s);
    if (!QFileInfo::exists(percorso))
        ScriviCopione(percorso, "hostname \"$1\" && mount --bind \"$2\" /etc/machine-id && "
                                "mount --bind \"$3\" /proc/sys/kernel/random/boot_id && shift 3 && exec \"$@\"");
    return percorso;
}

QStringList comandoAltroComputer(const QString& cartella, const Computer& c)
{
    const QString macchina = QDir(cartella).filePath(u"machine-id-"_s + c.nome);
    const QString avvio = QDir(cartella).filePath(u"boot-id-"_s + c.nome);
    for (const auto& [file, testo] : {std::pair{macchina, c.macchina}, std::pair{avvio, c.avvio}}) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(testo.toUtf8() + '\n');
    }
    return {u"--uts"_s,        u"--mount"_s, u"--propagation"_s, u"private"_s, u"sh"_s,
            copione(cartella), c.nome,       macchina,           avvio};
}

// Whether this machine lets a test process take a host name, machine-id and boot id of its own.
bool namespaceDisponibili(const QString& cartella)
{
    static const bool disponibili = [&] {
        QProcess p;
        p.start(u"unshare"_s, comandoAltroComputer(cartella, AltroPc) << u"true"_s);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return disponibili;
}

QProcessEnvironment ambienteFiglio(const QMap<QString, QString>& variabili, const QString& radice)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    env.insert(u"TMPDIR"_s, radice);
    for (auto it = variabili.cbegin(); it != variabili.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// Starts DISABLED_<test> of this binary as another process of this computer.
void avviaQui(QProcess& p, const QString& test, const QMap<QString, QString>& variabili, const QString& radice)
{
    p.setProcessEnvironment(ambienteFiglio(variabili, radice));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter="_s + test});
    ASSERT_TRUE(p.waitForStarted());
}

// Starts DISABLED_<test> of this binary as a process of computer `c`.
void avviaSuComputer(QProcess& p, const Computer& c, const QString& test, const QMap<QString, QString>& variabili,
                     const QString& radice)
{
    QProcessEnvironment env = ambienteFiglio(variabili, radice);
    const QStringList argomenti{u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter="_s + test};
    if (namespaceDisponibili(radice)) {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"unshare"_s, comandoAltroComputer(radice, c) << QCoreApplication::applicationFilePath() << argomenti);
    } else {
        env.insert(u"VARNEL_PROVA_COMPUTER"_s, QStringList{c.nome, c.macchina, c.avvio}.join(u'|'));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), argomenti);
    }
    ASSERT_TRUE(p.waitForStarted());
}

// In a child: the computer it presents itself as when no namespace gives it one, the limit of the heartbeat,
// and the points where it stops: killed (VARNEL_PROVA_PUNTO, "name:n") or frozen (VARNEL_PROVA_SOSPENDI: it writes
// VARNEL_PROVA_FERMO, then stops itself with SIGSTOP until the test wakes it with SIGCONT). With VARNEL_PROVA_BOX its
// first box stays up, as its clerk is away: it writes that file, and goes on once VARNEL_PROVA_RIPRENDI exists.
void preparaFiglio()
{
    if (const QStringList c = qEnvironmentVariable("VARNEL_PROVA_COMPUTER").split(u'|'); c.size() == 3)
        BloccoRipristino::ImpostaComputer(c.at(0), c.at(1), c.at(2));
    BloccoRipristino::ImpostaLimite(LimiteBreve);
    // "dopo>punto:n": the n-th pass of `punto` once `dopo` has been passed.
    if (const QString sospendi = qEnvironmentVariable("VARNEL_PROVA_SOSPENDI"); !sospendi.isEmpty())
        PuntiControllo::Installa([sospendi, contati = std::make_shared<int>(0),
                                  armato = std::make_shared<bool>(!sospendi.contains(u'>'))](const QString& punto) {
            const QString nome = sospendi.section(u':', 0, -2);
            if (!*armato) {
                *armato = punto == nome.section(u'>', 0, 0);
                return;
            }
            if (punto != nome.section(u'>', -1) || ++*contati != sospendi.section(u':', -1).toInt())
                return;
            Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
            std::raise(SIGSTOP);
        });
    else
        FermaAlPunto();
    if (const QString box = qEnvironmentVariable("VARNEL_PROVA_BOX"); !box.isEmpty())
        Fake::messaggi().alMostrare = [box](const Servizi::Messaggio&) {
            if (QFileInfo::exists(box))
                return;
            Segnala(box);
            AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
        };
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
}

// What a child was told, for the test to read: its outcome, then every message.
void scriviEsito(bool riuscito)
{
    QFile f(qEnvironmentVariable("VARNEL_PROVA_ESITO"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(riuscito ? "riuscito\n" : "fallito\n");
    for (const QString& t : Fake::messaggi().testi())
        f.write(t.toUtf8() + '\n');
}

bool attendiFine(QProcess& p)
{
    if (p.waitForFinished(90000))
        return true;
    p.kill();
    p.waitForFinished();
    return false;
}

} // namespace

// The children of the tests below.
// With VARNEL_PROVA_EROG_DAL ("Ripristino:scritti", "Ripristino:concluso") the employers database is kept in a write
// from that point of the run on, so that its merge or its archive check fails.
TEST(FiglioUfficio, DISABLED_Ripristina)
{
    preparaFiglio();
    Connessione erog;
    if (const QString dal = qEnvironmentVariable("VARNEL_PROVA_EROG_DAL"); !dal.isEmpty())
        PuntiControllo::Installa([&erog, dal](const QString& punto) {
            if (punto != dal || erog.aperta())
                return;
            erog = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
            EXPECT_TRUE(erog.esegui(u"BEGIN IMMEDIATE"_s));
        });
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    bool riuscito = RipristinaInsiemeErogante1(qEnvironmentVariable("VARNEL_PROVA_COPIE"));
    if (riuscito) {
        ApriConnessioniGEN(-1);
        riuscito = ControllaRipristino(1);
    }
    // Closing ends it as well.
    if (erog.aperta()) {
        (void)erog.esegui(u"ROLLBACK"_s);
        erog.chiudi();
    }
    scriviEsito(riuscito);
}

TEST(FiglioUfficio, DISABLED_Avvio)
{
    preparaFiglio();
    OperazioniErogante::RimuoviArchiviAccantonati();
    QList<int> completati;
    AnnullaRipristiniInterrotti(DirDati, &completati);
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    for (const int cod : std::as_const(completati))
        ConcludiRipristinoCompletato(cod);
    scriviEsito(true);
}

// The deletion of employer 1 (the window offers it for no employer but 1; the deletion holds the mark alike).
TEST(FiglioUfficio, DISABLED_Elimina)
{
    preparaFiglio();
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    scriviEsito(OperazioniErogante::EliminaErogante(cn, 1).riuscito());
}

// Another program holding an archive (VARNEL_PROVA_ARCHIVIO) in a transaction begun as VARNEL_PROVA_INIZIO says
// ("BEGIN EXCLUSIVE": not even read; "BEGIN IMMEDIATE": read but not written) until told to let go.
TEST(FiglioUfficio, DISABLED_TieneArchivio)
{
    preparaFiglio();
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    ASSERT_TRUE(cn.esegui(qEnvironmentVariable("VARNEL_PROVA_INIZIO")));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
    // Closing ends it as well.
    (void)cn.esegui(u"ROLLBACK"_s);
    cn.chiudi();
}

// A clerk with employer 1 open (idle) until told to close.
TEST(FiglioUfficio, DISABLED_ApreErogante)
{
    preparaFiglio();
    CodErogConnesso = 1;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    ASSERT_TRUE(cnARC04.aperta());
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
    (void)ApriConnessioniERO(0);
}

class RipristinoUfficioTest : public RipristinoTest {
protected:
    void SetUp() override
    {
        RipristinoTest::SetUp();
        BloccoRipristino::ImpostaLimite(LimiteLungo);
    }
    void TearDown() override
    {
        BloccoRipristino::ImpostaLimite(0);
        RipristinoTest::TearDown();
    }

    // From here this process finds a silent holder of another computer dead: the short limit, waited past.
    static void oltreIlLimite()
    {
        BloccoRipristino::ImpostaLimite(LimiteBreve);
        QThread::msleep(OltreLimiteBreve);
    }

    QMap<QString, QString> variabili(const QString& esito, const QMap<QString, QString>& altre = {})
    {
        if (programma2.isEmpty())
            programma2 = altraCartellaProgramma(u"postazione2"_s);
        QMap<QString, QString> v{{u"VARNEL_PROVA_PROGRAMMA"_s, programma2},
                                 {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                 {u"VARNEL_PROVA_COPIE"_s, copie},
                                 {u"VARNEL_PROVA_ESITO"_s, esito}};
        for (auto it = altre.cbegin(); it != altre.cend(); ++it)
            v.insert(it.key(), it.value());
        return v;
    }

    // A save into archive 04 of employer 1: the text of its refusal, empty when it is stored.
    QString salva()
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        const Esito e = cn.esegui(u"UPDATE AnaDP SET cogd = cogd WHERE CodDipendente = 102"_s);
        cn.chiudi();
        return e ? QString() : TestoMostraErrore(0, e.errore());
    }

    QStringList avvio()
    {
        Fake::messaggi().mostrati.clear();
        avvioSuccessivo();
        return Fake::messaggi().testi();
    }

    static QString testoInCorso(const QString& computer)
    {
        return u"Errore: 19 - "_s + GuardiaScritture::TestoRipristinoInCorso(1, computer);
    }
    static QString testoBloccato() { return u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1); }

    QString programma2;
};

// Messages compared as text, so that a failure shows them.
std::string righe(const QStringList& testi) { return testi.join(u'\n').toStdString(); }
std::string righe(const QString& testo) { return testo.toStdString(); }

// The files whose content differs between two views of the data folder, so that a failure names them.
std::string diverso(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    QStringList nomi;
    for (const QString& k : QSet<QString>(a.keyBegin(), a.keyEnd()) + QSet<QString>(b.keyBegin(), b.keyEnd()))
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            nomi << k;
    nomi.sort();
    return nomi.join(u' ').toStdString();
}

// A restore of another computer stops at its second archive: killed (the computer crashed), or frozen between two
// archives or inside an archive's write (the computer hung): at a sync of a write of one step or of an early step of
// a write of several, or at the commit of the only or the last step. While its heartbeat is fresh every start here
// says where it runs and leaves it, and saves are refused in the same words. Once the heartbeat has been still past
// the limit, the next start here undoes it; a restore frozen inside its write still holds that archive, so the start
// says it is busy and leaves the marker. A frozen restore that wakes writes nothing more: every file of the data
// folder is as the start that took it over left it. Only one frozen in the moment between its last look at its lock
// and the commit commits that archive, and says so; the marker it leaves puts the archive back at the next start.
struct CasoFermo {
    const char* nome;
    const char* punto;
    bool congelato;
    bool occupato;                   // the frozen restore still holds an archive in a write
    bool grande = false;             // archive 04 is written in several steps
    const char* scritto = nullptr;   // the archive it commits as it wakes
    bool cresciuto = false;          // archive 09 has grown since the set: its commit ends by cutting the file
};

// One case a test, so that they run side by side.
class ComputerFermo : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoFermo> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, ComputerFermo,
    ::testing::Values(
        CasoFermo{"killed", "Ripristino:archivio:2", false, false},
        CasoFermo{"frozenBetweenTwoArchives", "Ripristino:archivio:1", true, false},
        CasoFermo{"frozenInsideAnArchivesWrite", "ScritturaArchivio:sincronia:2", true, true},
        CasoFermo{"frozenAtTheCommitOfAWriteOfOneStep", "ScritturaArchivio:conferma:1", true, true},
        CasoFermo{"frozenInsideAnEarlyStepOfAWriteOfSeveral", "ScritturaArchivio:sincronia:2", true, true, true},
        CasoFermo{"frozenAtTheCommitOfTheLastStepOfAWriteOfSeveral", "ScritturaArchivio:conferma:1", true, true, true},
        CasoFermo{"frozenBetweenItsLastLookAndTheCommit", "ScritturaArchivio:confermaDecisa:1", true, true, false,
                  "001ARC04.mdb"},
        CasoFermo{"frozenBetweenItsLastLookAndTheCommitOfAnArchiveLargerThanTheSets",
                  "ScritturaArchivio:confermaDecisa:4", true, true, false, "001ARC09.mdb", true}),
    [](const ::testing::TestParamInfo<CasoFermo>& i) { return std::string(i.param.nome); });

// The files of two views of the data folder that differ, so that a failure names them.
std::string diversi(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b)
{
    QStringList nomi;
    for (const QString& k : QSet<QString>(a.keyBegin(), a.keyEnd()) + QSet<QString>(b.keyBegin(), b.keyEnd()))
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            nomi << k;
    nomi.sort();
    return nomi.join(u' ').toStdString();
}

TEST_P(ComputerFermo, HoldsNobodyUpPastTheLimitAndWritesNothingAfter)
{
    if (GetParam().grande) {
        // Archive 04 well beyond one step of the write (16 MiB), live and in the set: every page the write replaces
        // goes through the journal, synced before each spill of the cache into the archive.
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Grande (x BLOB)"_s));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Grande (x) VALUES (zeroblob(1048576))"_s));
        cn.chiudi();
    }
    faiInsieme();
    if (GetParam().grande) {
        ASSERT_GT(attesi.value(u"001ARC04.mdb"_s).size(), 2 * 16 * 1024 * 1024);
    }
    cambiaDopoInsieme();
    if (GetParam().cresciuto) {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Cresciuto (x BLOB)"_s));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Cresciuto (x) VALUES (zeroblob(1048576))"_s));
        cn.chiudi();
        ASSERT_GT(QFileInfo(dati(u"001ARC09.mdb"_s)).size(), attesi.value(u"001ARC09.mdb"_s).size() + 3000000);
    }
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    {
        const CasoFermo& c = GetParam();
        const QString giro = QString::fromLatin1(c.nome).replace(u' ', u'-');
        const QString esito = percorso(u"esito-"_s + giro), fermo = percorso(u"fermo-"_s + giro);
        QProcess altro;
        avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                        variabili(esito, {{c.congelato ? u"VARNEL_PROVA_SOSPENDI"_s : u"VARNEL_PROVA_PUNTO"_s,
                                           QString::fromLatin1(c.punto)},
                                          {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                        radice());
        if (c.congelato)
            ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
        else
            ASSERT_TRUE(attendiFine(altro));
        const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
        ASSERT_FALSE(segnale.isEmpty()) << altro.readAll().toStdString();
        // Its heartbeat is fresh: left alone, and said.
        EXPECT_EQ(righe(avvio()), righe(QStringList{GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome)}));
        EXPECT_TRUE(contenuto(dati(u"RipristinoInCorso-001.txt"_s)) == segnale);
        if (!c.occupato) {
            EXPECT_EQ(righe(salva()), righe(testoInCorso(AltroPc.nome)));
        }
        // Silent past the limit: taken over.
        oltreIlLimite();
        const QStringList detto = avvio();
        if (c.occupato) {
            ASSERT_EQ(detto.size(), 1);
            EXPECT_TRUE(detto.first().startsWith(
                u"Il ripristino interrotto dell'erogante 001 non può ancora essere annullato: l'archivio %1 è in uso"_s
                    .arg(QString::fromLatin1(c.scritto ? c.scritto : "001ARC04.mdb"))))
                << detto.first().toStdString();
            EXPECT_TRUE(contenuto(dati(u"RipristinoInCorso-001.txt"_s)) == segnale);
        } else {
            EXPECT_EQ(righe(detto), righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato "
                                                      u"annullato: archivi come prima."_s}));
            EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
            // The archive it had written is back; those it had not reached it may still hold, untouched.
            EXPECT_EQ(impronta(dati(u"001ARC04.mdb"_s)), prima.value(u"001ARC04.mdb"_s));
        }
        if (c.congelato) {
            // Woken: it finds the lock is no longer its own and writes nothing more.
            const QByteArray lasciato = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
            QMap<QString, QByteArray> lasciati = ogniFile(dirDati());
            ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
            ASSERT_TRUE(attendiFine(altro));
            EXPECT_EQ(contenuto(esito).split('\n').value(0), "fallito") << altro.readAll().toStdString();
            // The start that took it over let go: its lock file is gone, which is what it says.
            EXPECT_TRUE(QString::fromUtf8(contenuto(esito))
                            .contains(u"il file Ripristino-001.lock, che riservava il ripristino a questo programma, "
                                      u"non è più nella cartella dei dati"_s))
                << contenuto(esito).data();
            EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), lasciato);
            QMap<QString, QByteArray> dopo = ogniFile(dirDati());
            std::string attesi;
            if (c.scritto) {
                const QString scritto = QString::fromLatin1(c.scritto);
                EXPECT_TRUE(QString::fromUtf8(contenuto(esito))
                                .contains(u"L'archivio %1 è stato scritto dopo che il file Ripristino-001.lock è "
                                          u"sparito e sarà rimesso com'era al prossimo avvio"_s.arg(scritto)))
                    << contenuto(esito).data();
                // The archive's pages were in place before its last look: the commit is its journal's going, and
                // for an archive larger than the set's the cut of the file that ends it.
                attesi = ((c.cresciuto ? scritto + u" "_s : QString()) + scritto + u"-journal"_s).toStdString();
            } else {
                EXPECT_TRUE(contenuto(esito).contains("Questo programma non ha scritto altro."))
                    << contenuto(esito).data();
            }
            // Not writes of the run: the journal of its own merge into the employers database, still open when it
            // froze, goes as it lets go of that transaction (no row of it was ever committed), and the employer's
            // mark it held goes as every program lets go of one.
            for (QMap<QString, QByteArray>* m : {&dopo, &lasciati}) {
                m->remove(u"ArchErog.mdb-journal"_s);
                m->remove(u".Erogante-001.lck"_s);
            }
            EXPECT_EQ(diversi(dopo, lasciati), attesi);
        }
        if (c.occupato) {
            // The archive it held is free again: the next start undoes the restore.
            EXPECT_EQ(righe(avvio()), righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è "
                                                        u"stato annullato: archivi come prima."_s}));
        }
        EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
        EXPECT_EQ(righe(salva()), righe(QString()));
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    }
    ApriConnessioneErog(-1);
}

// A restore of employer 1, whose attendance archive is not in the data folder, frozen on another computer as it is
// about to land the set's: before its last look at its lock, or after it. Once its heartbeat has been still past the
// limit the start here undoes it, its staging folder first: the run, woken, lands nothing, and no file stands under
// the archive's name. With the staging folder kept from removal (made immutable here, as a share may refuse) the
// start leaves the marker for a later start; a run woken after its last look then lands the archive and says so, and
// that later start removes it.
struct CasoPosa {
    const char* nome;
    const char* punto;
    bool preparazioneTenuta;
    bool posato;   // the woken run lands the archive
};

class PosaPresaInCarico : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoPosa> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, PosaPresaInCarico,
    ::testing::Values(CasoPosa{"beforeItsLastLook", "Ripristino:posa:1", false, false},
                      CasoPosa{"beforeItsLastLookWithTheStagingFolderKept", "Ripristino:posa:1", true, false},
                      CasoPosa{"afterItsLastLook", "Ripristino:posaDecisa:1", false, false},
                      CasoPosa{"afterItsLastLookWithTheStagingFolderKept", "Ripristino:posaDecisa:1", true, true}),
    [](const ::testing::TestParamInfo<CasoPosa>& i) { return std::string(i.param.nome); });

TEST_P(PosaPresaInCarico, LandsNothingThatOutlivesTheUndo)
{
    const CasoPosa& c = GetParam();
    faiInsieme();
    const QString presenze = dati(u"001ARC09.mdb"_s), segnale = dati(u"RipristinoInCorso-001.txt"_s);
    ASSERT_TRUE(QFile::remove(presenze));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const QString esito = percorso(u"esito"_s), fermo = percorso(u"fermo"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                    variabili(esito, {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(c.punto)},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
    // A test that ends early wakes it all the same.
    const auto sveglia = qScopeGuard([&] {
        if (altro.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
            attendiFine(altro);
        }
    });
    EXPECT_FALSE(QFileInfo::exists(presenze));
    oltreIlLimite();
    const QString preparazione = dati(u"Ripristino-001.tmp"_s);
    std::optional<CartellaImmutabile> tenuta;
    if (c.preparazioneTenuta && !tenuta.emplace(preparazione))
        GTEST_SKIP() << "il flag immutabile non si può dare alla cartella";
    const QString annullato =
        u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s;
    if (c.preparazioneTenuta) {
        EXPECT_EQ(
            righe(avvio()),
            righe(u"Il ripristino interrotto dell'erogante 001 non può ancora essere annullato: la cartella %1 "
                  u"non si è potuta eliminare del tutto. Sarà annullato a un prossimo avvio; fino ad allora i "
                  u"dati dell'erogante non possono essere modificati."_s.arg(QDir::toNativeSeparators(preparazione))));
        EXPECT_TRUE(QFileInfo::exists(segnale));
        EXPECT_TRUE(salva().contains(u"Il ripristino dell'erogante 001 si è interrotto: sarà annullato al prossimo "
                                     u"avvio del programma."_s))
            << righe(salva());
    } else {
        EXPECT_EQ(righe(avvio()), righe(annullato));
        EXPECT_FALSE(QFileInfo::exists(segnale));
    }

    // Woken: its lock is no longer its own.
    ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
    ASSERT_TRUE(attendiFine(altro));
    const QString detto = QString::fromUtf8(contenuto(esito));
    EXPECT_EQ(detto.section(u'\n', 0, 0), u"fallito"_s) << altro.readAll().toStdString();
    if (c.posato) {
        EXPECT_TRUE(detto.contains(u"L'archivio 001ARC09.mdb è stato scritto dopo che il file Ripristino-001.lock è "
                                   u"sparito e sarà rimesso com'era al prossimo avvio"_s))
            << righe(detto);
        EXPECT_EQ(VerificaDatabase(presenze), StatoDatabase::Sano);
    } else {
        EXPECT_TRUE(detto.contains(u"Questo programma non ha scritto altro."_s)) << righe(detto);
        EXPECT_FALSE(QFileInfo::exists(presenze));
    }
    EXPECT_EQ(QFileInfo::exists(segnale), c.preparazioneTenuta);

    // The staging folder free again: the next start undoes what is left.
    tenuta.reset();
    if (c.preparazioneTenuta) {
        EXPECT_EQ(righe(avvio()), righe(annullato));
    }
    EXPECT_FALSE(QFileInfo::exists(presenze));
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_EQ(righe(salva()), righe(QString()));
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// The start that undoes a restore runs on another computer and is killed in its undo: that start's lock stops
// beating, and once past the limit a start here finishes the undo.
TEST_F(RipristinoUfficioTest, AnUndoKilledOnAnotherComputerIsFinishedHere)
{
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:3"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    // The other computer judges with the short limit: this one's lock, whose process is gone, is stale past it.
    QThread::msleep(OltreLimiteBreve);
    const QString esito = percorso(u"esito-avvio"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Avvio"_s,
                    variabili(esito, {{u"VARNEL_PROVA_PUNTO"_s, u"ScritturaArchivio:sincronia:2"_s}}), radice());
    ASSERT_TRUE(attendiFine(altro));
    ASSERT_EQ(altro.exitStatus(), QProcess::CrashExit) << altro.readAll().toStdString();
    EXPECT_EQ(righe(avvio()), righe(QStringList{GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome)}));
    oltreIlLimite();
    EXPECT_EQ(righe(avvio()),
              righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: "
                                u"archivi come prima."_s}));
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// A restore over a damaged attendance archive killed after its merge, completed by the start of another computer that
// reaches the data folder through a link: its words name the file the restore replaced, and where that computer's
// own BakFiles keep it.
TEST_F(RipristinoUfficioTest, AStartOnAnotherComputerCompletingARestoreNamesTheDamagedFileWhereItKeepsIt)
{
    faiInsieme();
    {
        QFile f(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(100, '\x5a')), 100);
    }
    const QByteArray danneggiato = contenuto(dati(u"001ARC09.mdb"_s));
    const QString collegamento = percorso(u"condivisa"_s);
    ASSERT_TRUE(QFile::link(dirDati(), collegamento));
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    // The other computer judges with the short limit: this one's lock, whose process is gone, is stale past it.
    QThread::msleep(OltreLimiteBreve);
    const QString esito = percorso(u"esito-avvio"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Avvio"_s,
                    variabili(esito, {{u"VARNEL_PROVA_DATI"_s, collegamento}}), radice());
    ASSERT_TRUE(attendiFine(altro));
    ASSERT_EQ(altro.exitCode(), 0) << altro.readAll().toStdString();
    const QString bak = QDir(programma2).filePath(u"BakFiles"_s);
    const QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
    ASSERT_EQ(corse.size(), 1);
    const QString tenuto = QDir(bak).filePath(corse.first() + u"/001ARC09.mdb"_s);
    EXPECT_EQ(righe(QString::fromUtf8(contenuto(esito))),
              righe(u"riuscito\nIl ripristino dell'erogante 001 si era interrotto ed è stato completato.\nErogante "
                    u"001: l'archivio delle presenze danneggiato 001ARC09.mdb è stato sostituito; il file com'era è "
                    u"conservato in "_s
                    + QDir::toNativeSeparators(tenuto) + u".\n"_s));
    EXPECT_TRUE(contenuto(tenuto) == danneggiato);
    EXPECT_EQ(VerificaDatabase(dati(u"001ARC09.mdb"_s)), StatoDatabase::Sano);
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// The data folder reached through a link, as a workstation that mounts the share elsewhere reaches it: a restore
// killed before its merge is undone, one killed after it is completed with its archive check. A marker of an
// earlier version, whose paths name another workstation's mount, is read by the last element of each path.
TEST_F(RipristinoUfficioTest, AMarkerBelongsToTheDataFolderItIsFoundInWhateverPathReachesIt)
{
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    QMap<QString, QString> dalSet;
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
        dalSet.insert(it.key(), improntaAttesa(it.key()));
    const QString collegamento = percorso(u"condivisa"_s);
    ASSERT_TRUE(QFile::link(dirDati(), collegamento));
    const QString vero = DirDati;
    ApriConnessioneErog(0);
    const struct Caso {
        const char* nome;
        const char* punto;
        bool vecchio;   // rewritten as an earlier version wrote it, with another workstation's paths
        bool completo;
    } casi[] = {{"killed before the merge", "Ripristino:archivio:2", false, false},
                {"an earlier version's marker", "Ripristino:archivio:2", true, false},
                {"killed after the merge", "Ripristino:unito:1", false, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const EsitoFiglio figlio = ripristinoUcciso(QString::fromLatin1(c.punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        if (c.vecchio) {
            Segnale seg = SegnaleRipristino::Leggi(dirDati(), 1);
            ASSERT_TRUE(seg.valido);
            scrivi(dati(u"RipristinoInCorso-001.txt"_s),
                   (u"sicurezza=/mnt/ufficio/Dati/"_s + seg.nomeSicurezza
                    + u"\npreparazione=/mnt/ufficio/Dati/Ripristino-001.tmp\narchivi="_s + seg.nomi.join(u',')
                    + u"\nesistenti="_s + seg.esistenti.join(u',') + u'\n')
                       .toUtf8());
        }
        DirDati = collegamento;
        QList<int> completati;
        Fake::messaggi().mostrati.clear();
        const int annullati = AnnullaRipristiniInterrotti(collegamento, &completati);
        EXPECT_EQ(annullati, c.completo ? 0 : 1) << Fake::messaggi().ultimo().toStdString();
        if (c.completo) {
            ASSERT_EQ(completati, QList<int>{1});
            ApriConnessioniGEN(-1);
            ApriConnessioneErog(-1);
            EXPECT_TRUE(ConcludiRipristinoCompletato(1)) << Fake::messaggi().ultimo().toStdString();
            ApriConnessioniGEN(0);
            ApriConnessioneErog(0);
            EXPECT_EQ(Fake::messaggi().ultimo(),
                      u"Il ripristino dell'erogante 001 si era interrotto ed è stato completato."_s);
        }
        DirDati = vero;
        EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt.ignorato"_s)));
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
        const QMap<QString, QString> dopo = contenutiDati(dirDati());
        if (c.completo) {
            for (auto it = dalSet.cbegin(); it != dalSet.cend(); ++it)
                EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
        } else {
            EXPECT_EQ(diverso(dopo, prima), "");
        }
    }
    ApriConnessioneErog(-1);
}

// A safety copy spoilt after the restore wrote it (emptied, replaced by text, cut short, replaced by a link) is
// never written over the live archive: the start writes and removes nothing, keeps the marker and says which copy
// is damaged and the way out, at every start; saves say the way out too. A marker of an earlier version, which
// has no figures of its copies, refuses an empty copy or one that is no archive.
TEST_F(RipristinoUfficioTest, ASafetyCopyIsPutBackOnlyWhenItIsTheArchiveItReplaced)
{
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const struct Caso {
        const char* nome;
        std::function<void(const QString&)> guasta;
        bool vecchio = false;
    } casi[] = {
        {"emptied", [](const QString& c) { scrivi(c, {}); }},
        {"replaced by text", [](const QString& c) { scrivi(c, "copia pulita dal programma di sincronia\n"); }},
        {"cut short",
         [](const QString& c) {
             QFile f(c);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() / 2));
         }},
        {"replaced by a link",
         [this](const QString& c) {
             QFile::remove(c);
             ASSERT_TRUE(QFile::link(dati(u"001ARC04.mdb"_s), c));
         }},
        {"emptied, earlier version's marker", [](const QString& c) { scrivi(c, {}); }, true},
        {"text, earlier version's marker", [](const QString& c) { scrivi(c, "SQLite format 3?"); }, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        Segnale seg = SegnaleRipristino::Leggi(dirDati(), 1);
        ASSERT_TRUE(seg.valido);
        if (c.vecchio) {
            seg.copie.clear();
            scrivi(dati(u"RipristinoInCorso-001.txt"_s), SegnaleRipristino::Testo(seg));
        }
        c.guasta(QDir(seg.sicurezza).filePath(u"001ARC09.mdb"_s));
        const QMap<QString, QString> lasciato = contenutiDati(dirDati());
        for (int volta = 0; volta < 2; ++volta) {
            const QStringList detto = avvio();
            ASSERT_EQ(detto.size(), 1);
            EXPECT_TRUE(detto.first().startsWith(
                u"Il ripristino interrotto dell'erogante 001 non può essere annullato: la copia di sicurezza di "
                u"001ARC09.mdb nella cartella %1 è danneggiata.\nPer rendere di nuovo integro l'erogante 001 "
                u"ripristinarlo da una copia di backup"_s.arg(seg.sicurezza)))
                << detto.first().toStdString();
            EXPECT_EQ(diverso(contenutiDati(dirDati()), lasciato), "");
            EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
            EXPECT_EQ(righe(salva()), righe(testoBloccato()));
        }
        // The way out: a restore from the set.
        ApriConnessioneErog(-1);
        ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        EXPECT_EQ(righe(salva()), righe(QString()));
        ApriConnessioneErog(0);
    }
    ApriConnessioneErog(-1);
}

// A safety copy the start's check cannot read, or cannot check, is not called damaged: held by another program (a
// marker of an earlier version checks its copies through SQLite), a read error of the share or no memory while the
// copy is read. The start writes nothing, leaves the marker as it was (no copy named damaged in it), says why the
// restore cannot be undone now and that a later start will; saves are refused without the way out of a damaged
// employer. The next start without the obstacle undoes the restore. A copy with one byte changed is still damaged.
struct CasoCopiaNonLetta {
    const char* nome;
    bool vecchio;   // the marker of an earlier version, without the copies' figures
    enum Ostacolo { Figlio, Connessione, Lettura, ByteCambiato } ostacolo;
    int codice = SQLITE_IOERR_READ;   // Lettura: what the read gives, from byte `daByte` on
    qint64 daByte = 0;
};

class CopiaNonLetta : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoCopiaNonLetta> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, CopiaNonLetta,
    ::testing::Values(CasoCopiaNonLetta{"earlierMarkerCopyHeldByAChild", true, CasoCopiaNonLetta::Figlio},
                      CasoCopiaNonLetta{"earlierMarkerCopyHeldByAConnection", true, CasoCopiaNonLetta::Connessione},
                      CasoCopiaNonLetta{"earlierMarkerReadError", true, CasoCopiaNonLetta::Lettura},
                      CasoCopiaNonLetta{"earlierMarkerReadErrorPastTheFirstPage", true, CasoCopiaNonLetta::Lettura,
                                        SQLITE_IOERR_READ, 8192},
                      CasoCopiaNonLetta{"readError", false, CasoCopiaNonLetta::Lettura},
                      CasoCopiaNonLetta{"readErrorMidway", false, CasoCopiaNonLetta::Lettura, SQLITE_IOERR_READ, 8192},
                      CasoCopiaNonLetta{"noMemory", false, CasoCopiaNonLetta::Lettura, SQLITE_NOMEM},
                      CasoCopiaNonLetta{"oneByteChanged", false, CasoCopiaNonLetta::ByteCambiato}),
    [](const ::testing::TestParamInfo<CasoCopiaNonLetta>& i) { return std::string(i.param.nome); });

TEST_P(CopiaNonLetta, IsNoAnswerAndALaterStartUndoesTheRestore)
{
    const CasoCopiaNonLetta& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    Segnale seg = SegnaleRipristino::Leggi(dirDati(), 1);
    ASSERT_TRUE(seg.valido);
    if (c.vecchio) {
        seg.copie.clear();
        scrivi(dati(u"RipristinoInCorso-001.txt"_s), SegnaleRipristino::Testo(seg));
    }
    const QString copia = QDir(seg.sicurezza).filePath(u"001ARC09.mdb"_s);
    // The copy alone, not the live archive of the same name.
    const QString nomeCopia = QFileInfo(seg.sicurezza).fileName() + u"/001ARC09.mdb"_s;
    const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));

    QProcess tiene;
    Connessione tenuta;
    const QString fermo = percorso(u"fermo-tiene"_s), riprendi = percorso(u"riprendi-tiene"_s);
    switch (c.ostacolo) {
    case CasoCopiaNonLetta::Figlio:
        avviaSuComputer(tiene, AltroPc, u"FiglioUfficio.DISABLED_TieneArchivio"_s,
                        variabili(percorso(u"esito-tiene"_s), {{u"VARNEL_PROVA_ARCHIVIO"_s, copia},
                                                               {u"VARNEL_PROVA_INIZIO"_s, u"BEGIN EXCLUSIVE"_s},
                                                               {u"VARNEL_PROVA_FERMO"_s, fermo},
                                                               {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}}),
                        radice());
        ASSERT_TRUE(AttendiSegnale(fermo)) << tiene.readAll().toStdString();
        break;
    case CasoCopiaNonLetta::Connessione:
        tenuta = ApriConnessione(copia);
        ASSERT_TRUE(tenuta.esegui(u"BEGIN EXCLUSIVE"_s));
        break;
    case CasoCopiaNonLetta::Lettura: AttesaArchivi::SimulaErroreLettura(nomeCopia, c.codice, c.daByte); break;
    case CasoCopiaNonLetta::ByteCambiato: {
        QByteArray b = contenuto(copia);
        b[b.size() / 2] = static_cast<char>(b.at(b.size() / 2) ^ 0x01);
        scrivi(copia, b);
        break;
    }
    }
    const auto togliOstacolo = qScopeGuard([&] {
        AttesaArchivi::SimulaErroreLettura({});
        if (tenuta.aperta()) {
            (void)tenuta.esegui(u"ROLLBACK"_s);
            tenuta.chiudi();
        }
        if (tiene.state() != QProcess::NotRunning) {
            Segnala(riprendi);
            attendiFine(tiene);
        }
    });
    const QMap<QString, QString> lasciato = contenutiDati(dirDati());

    if (c.ostacolo == CasoCopiaNonLetta::ByteCambiato) {
        // The guard: damage read whole is still damage, said at every start and kept in the marker.
        for (int volta = 0; volta < 2; ++volta) {
            const QStringList detto = avvio();
            ASSERT_EQ(detto.size(), 1) << righe(detto);
            EXPECT_TRUE(detto.first().startsWith(
                u"Il ripristino interrotto dell'erogante 001 non può essere annullato: la copia di sicurezza di "
                u"001ARC09.mdb nella cartella %1 è danneggiata."_s.arg(seg.sicurezza)))
                << righe(detto);
            EXPECT_EQ(SegnaleRipristino::Leggi(dirDati(), 1).danneggiata, u"001ARC09.mdb"_s);
            EXPECT_EQ(righe(salva()), righe(testoBloccato()));
        }
        EXPECT_EQ(diverso(contenutiDati(dirDati()), lasciato), "");
        return;
    }

    const QString inizio = u"Il ripristino interrotto dell'erogante 001 non può ancora essere annullato: "_s;
    const QString laCopia = u"la copia di sicurezza di 001ARC09.mdb nella cartella %1"_s.arg(seg.sicurezza);
    const QString fine = u"Sarà annullato a un prossimo avvio; fino ad allora i dati dell'erogante non possono "
                         u"essere modificati."_s;
    for (int volta = 0; volta < 2; ++volta) {
        const QStringList detto = avvio();
        ASSERT_EQ(detto.size(), 1) << righe(detto);
        const QString& t = detto.first();
        if (c.ostacolo == CasoCopiaNonLetta::Lettura)
            EXPECT_TRUE(t.startsWith(inizio + u"non è stato possibile leggere "_s + laCopia + u" per controllarla ("_s)
                        && t.endsWith(u"). "_s + fine))
                << righe(t);
        else
            EXPECT_EQ(righe(t), righe(inizio + laCopia + u" è in uso da un altro programma. "_s + fine));
        for (const char* inglese : {"disk I/O error", "out of memory", "malformed", "danneggiata"})
            EXPECT_EQ(righe(t).find(inglese), std::string::npos) << inglese;
        // Nothing written: the marker as it was, no copy named damaged in it, no archive touched.
        EXPECT_TRUE(contenuto(dati(u"RipristinoInCorso-001.txt"_s)) == segnale);
        EXPECT_TRUE(SegnaleRipristino::Leggi(dirDati(), 1).danneggiata.isEmpty());
        EXPECT_EQ(diverso(contenutiDati(dirDati()), lasciato), "");
        // Saves wait for the undo, without the way out of an employer that cannot be undone.
        const QString rifiuto = salva();
        EXPECT_FALSE(rifiuto.isEmpty());
        EXPECT_NE(righe(rifiuto), righe(testoBloccato()));
    }

    // Without the obstacle the next start undoes the restore.
    AttesaArchivi::SimulaErroreLettura({});
    if (tenuta.aperta()) {
        ASSERT_TRUE(tenuta.esegui(u"ROLLBACK"_s));
        tenuta.chiudi();
    }
    if (c.ostacolo == CasoCopiaNonLetta::Figlio) {
        Segnala(riprendi);
        ASSERT_TRUE(attendiFine(tiene));
    }
    EXPECT_EQ(righe(avvio()),
              righe(QStringList{
                  u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s}));
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    EXPECT_EQ(righe(salva()), righe(QString()));
}

// An employer whose interrupted restore cannot be undone (its safety folder gone) stays refused, with the way out,
// through new restores of it killed at their marker or at an archive: the undo of such a restore puts the archives
// back as that restore found them and the earlier marker with them, whose refusal is on the disk before the new
// restore writes any archive. Only a restore that completes makes the employer whole.
TEST_F(RipristinoUfficioTest, AStuckEmployerStaysRefusedThroughKilledRestoresUntilOneCompletes)
{
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio primo = ripristinoUcciso(u"Ripristino:archivio:2"_s);
    ASSERT_TRUE(primo.ucciso) << primo.uscita.toStdString();
    ASSERT_TRUE(QDir(SegnaleRipristino::Leggi(dirDati(), 1).sicurezza).removeRecursively());
    ASSERT_EQ(avvio().size(), 1);
    const QByteArray bloccato = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
    const QMap<QString, QString> misto = contenutiDati(dirDati());
    EXPECT_EQ(righe(salva()), righe(testoBloccato()));
    for (const char* punto : {"Ripristino:segnale:1", "Ripristino:archivio:1", "Ripristino:archivio:3"}) {
        SCOPED_TRACE(punto);
        const EsitoFiglio figlio = ripristinoUcciso(QString::fromLatin1(punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        // Before any start: saves already say the way out.
        EXPECT_EQ(righe(salva()), righe(testoBloccato())) << contenuto(dati(u"RipristinoInCorso-001.txt"_s)).data();
        const QStringList detto = avvio();
        ASSERT_EQ(detto.size(), 1);
        EXPECT_TRUE(detto.first().startsWith(u"Il ripristino dell'erogante 001 si era interrotto ed è stato "
                                             u"annullato: l'erogante è com'era prima di quel ripristino.\nIl "
                                             u"ripristino interrotto dell'erogante 001 non può essere annullato"_s))
            << detto.first().toStdString();
        EXPECT_FALSE(detto.first().contains(u"archivi come prima"_s));
        EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), bloccato);
        EXPECT_EQ(diverso(contenutiDati(dirDati()), misto), "");
        EXPECT_EQ(righe(salva()), righe(testoBloccato()));
    }
    ApriConnessioneErog(-1);
    ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    EXPECT_EQ(righe(salva()), righe(QString()));
    for (const QString& n : {u"001ARC04.mdb"_s, u"001ARC05.mdb"_s, u"001ARC07.mdb"_s})
        EXPECT_EQ(impronta(dati(n)), improntaAttesa(n)) << n.toStdString();
}

// A lock file left empty or unreadable (a power cut between its creation and its write), or an empty removal lock
// of an earlier version beside it, has no live holder: the first start undoes the restore at once, and tidies a
// lock left half made.
TEST_F(RipristinoUfficioTest, AnEmptyOrUnreadableLockHasNoLiveHolder)
{
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const struct Caso {
        const char* nome;
        QByteArray blocco;
        bool rmlock;
    } casi[] = {{"empty lock", {}, false},
                {"unreadable lock", QByteArray("\x01\x02garbage\n", 10), false},
                {"empty removal lock", {}, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        scrivi(dati(u"Ripristino-001.lock"_s), c.blocco);
        if (c.rmlock)
            scrivi(dati(u"Ripristino-001.lock.rmlock"_s), {});
        // A lock half made by a program killed before it renamed it into place: one of an hour ago goes, one just
        // made (its program renames it at once) stays.
        const QString vecchio = dati(u".Ripristino-001.lock.0123456789abcdef.tmp"_s);
        const QString nuovo = dati(u".Ripristino-001.lock.fedcba9876543210.tmp"_s);
        scrivi(vecchio, "varnel-ripristino 1\n");
        scrivi(nuovo, "varnel-ripristino 1\n");
        {
            QFile f(vecchio);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(righe(avvio()),
                  righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: "
                                    u"archivi come prima."_s}));
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(),
                  ".Ripristino-001.lock.fedcba9876543210.tmp");
        QFile::remove(nuovo);
        EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    }
    ApriConnessioneErog(-1);
}

// The restore lock's files in the data folder, by name; a lock under its temporary name as
// ".Ripristino-NNN.lock.*.tmp".
std::string fileDelBlocco(const QString& cartella)
{
    static const QRegularExpression temporaneo(u"^\\.Ripristino-(\\d{3})\\.lock\\.[0-9a-f]+\\.tmp$"_s);
    QStringList nomi = fileIn(cartella).filter(u"Ripristino"_s);
    for (QString& nome : nomi)
        nome.replace(temporaneo, u".Ripristino-\\1.lock.*.tmp"_s);
    return nomi.join(u' ').toStdString();
}

// A restore of this computer killed as it let go of its lock (the lock removed, its take-over mark not yet), while
// it took over a dead restore's lock (holding the mark, its own lock under its temporary name), or once it had
// written its lock under that name: the next start, a process as the program starts, leaves neither the mark nor the
// temporary file, however young, and the employer is usable: no restore pending, saves go in.
TEST_F(RipristinoUfficioTest, AStartLeavesNothingOfARestoreKilledAroundItsLock)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const struct Caso {
        const char* nome;
        QStringList punti;   // the restores killed in turn, each at its point
        const char* lasciati;
    } casi[] = {
        {"killed letting go of its lock", {u"BloccoRipristino:rilascio:1"_s}, ".RipristinoPresa-001.lck"},
        {"killed taking over a dead restore's lock",
         {u"Ripristino:inizio:1"_s, u"BloccoRipristino:presaInCarico:1"_s},
         ".Ripristino-001.lock.*.tmp .RipristinoPresa-001.lck Ripristino-001.lock"},
        {"killed with its lock under its temporary name", {u"BloccoRipristino:scritto:1"_s},
         ".Ripristino-001.lock.*.tmp"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const QString& punto : c.punti) {
            const EsitoFiglio figlio =
                EseguiFiglio(u"FiglioUfficio.DISABLED_Ripristina"_s,
                             variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_PUNTO"_s, punto}, {u"TMPDIR"_s, radice()}}));
            ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        }
        EXPECT_EQ(fileDelBlocco(dirDati()), c.lasciati);
        const QString esito = percorso(u"esito-avvio"_s);
        const EsitoFiglio avvio =
            EseguiFiglio(u"FiglioUfficio.DISABLED_Avvio"_s, variabili(esito, {{u"TMPDIR"_s, radice()}}));
        ASSERT_EQ(avvio.codice, 0) << avvio.uscita.toStdString();
        EXPECT_EQ(contenuto(esito), "riuscito\n");
        EXPECT_EQ(fileDelBlocco(dirDati()), "");
        EXPECT_FALSE(BloccoRipristino::Stato(dirDati(), 1).vivo);
        EXPECT_EQ(righe(salva()), "");
    }
    ApriConnessioneErog(-1);
}

// What a live restore has beside the lock is left alone by a start: the take-over mark of a restore of this
// computer frozen in its take-over of a dead restore's lock, with its own lock under its temporary name; the lock
// under its temporary name of another computer's restore frozen before it gave it the lock's name, fresh on the
// share's clock. Woken, the restore runs to its end and nothing of the lock stays; another computer's that dies
// instead leaves its file until the first start past the limit.
TEST_F(RipristinoUfficioTest, AStartLeavesWhatALiveRestoreHasBesideItsLock)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const struct Caso {
        const char* nome;
        std::optional<Computer> computer;   // none: this one
        const char* ucciso;                 // a restore killed before, at this point
        const char* fermo;                  // where the restore is frozen
        const char* lasciati;
        bool muore;   // killed frozen, instead of woken
    } casi[] = {
        {"taking over here", std::nullopt, "Ripristino:inizio:1", "BloccoRipristino:presaInCarico:1",
         ".Ripristino-001.lock.*.tmp .RipristinoPresa-001.lck Ripristino-001.lock", false},
        {"writing its lock on another computer", AltroPc, nullptr, "BloccoRipristino:scritto:1",
         ".Ripristino-001.lock.*.tmp", false},
        {"writing its lock on another computer, which dies", AltroPc, nullptr, "BloccoRipristino:scritto:1",
         ".Ripristino-001.lock.*.tmp", true},
    };
    const QString presa = dati(u".RipristinoPresa-001.lck"_s);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BloccoRipristino::ImpostaLimite(LimiteLungo);
        if (c.ucciso) {
            const EsitoFiglio figlio = EseguiFiglio(
                u"FiglioUfficio.DISABLED_Ripristina"_s,
                variabili(percorso(u"esito"_s),
                          {{u"VARNEL_PROVA_PUNTO"_s, QString::fromLatin1(c.ucciso)}, {u"TMPDIR"_s, radice()}}));
            ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        }
        const QString giro = QString::fromLatin1(c.nome).replace(u' ', u'-');
        const QString esito = percorso(u"esito-"_s + giro), fermo = percorso(u"fermo-"_s + giro);
        const QMap<QString, QString> v = variabili(
            esito, {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(c.fermo)}, {u"VARNEL_PROVA_FERMO"_s, fermo}});
        QProcess altro;
        if (c.computer)
            avviaSuComputer(altro, *c.computer, u"FiglioUfficio.DISABLED_Ripristina"_s, v, radice());
        else
            avviaQui(altro, u"FiglioUfficio.DISABLED_Ripristina"_s, v, radice());
        auto sveglia = qScopeGuard([&altro] {
            if (altro.processId() > 0)
                ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
        });
        ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
        const QStringList prima = fileIn(dirDati()).filter(u"Ripristino"_s);
        EXPECT_EQ(fileDelBlocco(dirDati()), c.lasciati);
        const bool tenuta = prima.contains(presa.section(u'/', -1));
        EXPECT_EQ(SegnoPresenza::TenutoDaAltri(presa), tenuta);
        EXPECT_EQ(righe(avvio()), "");
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), prima);
        EXPECT_EQ(SegnoPresenza::TenutoDaAltri(presa), tenuta);
        if (c.muore) {
            altro.kill();
            ASSERT_TRUE(attendiFine(altro));
            oltreIlLimite();
            EXPECT_EQ(righe(avvio()), "");
        } else {
            ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
            ASSERT_TRUE(attendiFine(altro));
            EXPECT_EQ(contenuto(esito).split('\n').value(0), "riuscito") << altro.readAll().toStdString();
        }
        EXPECT_EQ(fileDelBlocco(dirDati()), "");
        EXPECT_EQ(righe(salva()), "");
    }
    ApriConnessioneErog(-1);
}

// A restore killed after its merge whose archive check then fails at the start (the employers database another
// clerk keeps in a write): the marker stays, saves say that the restore will be completed, a second failure adds the
// way out, and the start that completes it says so.
TEST_F(RipristinoUfficioTest, ACompletionWhoseCheckFailsIsNotCalledComplete)
{
    // A set of an earlier version: its check has steps to run over the archives.
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    Connessione altro = ApriConnessione(dati(u"ArchErog.mdb"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        Fake::messaggi().mostrati.clear();
        QList<int> completati;
        EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati(), &completati), 0);
        ASSERT_EQ(completati, QList<int>{1});
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        EXPECT_FALSE(ConcludiRipristinoCompletato(1));
        ApriConnessioniGEN(0);
        ApriConnessioneErog(0);
        const QString detto = Fake::messaggi().ultimo();
        EXPECT_TRUE(detto.startsWith(u"Il ripristino dell'erogante 001 si era interrotto e non è stato possibile "
                                     u"completarlo: il controllo degli archivi non è riuscito"_s))
            << detto.toStdString();
        EXPECT_EQ(detto.contains(u"ripristinarlo da una copia di backup"_s), volta == 2) << detto.toStdString();
        // The check's own message names the archive.
        EXPECT_TRUE(Fake::messaggi().testi().join(u'\n').contains(u"ArchErog.mdb"_s))
            << Fake::messaggi().testi().join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        EXPECT_EQ(salva(), u"Errore: 19 - Il ripristino dell'erogante 001 si è interrotto: sarà completato al "
                           u"prossimo avvio del programma. Dati non registrati (001ARC04.mdb)."_s);
    }
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    altro.chiudi();
    EXPECT_EQ(righe(avvio()),
              righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato completato."_s}));
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    EXPECT_EQ(righe(salva()), righe(QString()));
    ApriConnessioneErog(-1);
}

// A restore asked while another clerk's program (another computer) has the employer open, even idle: nothing of
// the employer is written and the clerk is told why and what the others must do; once they leave it, the restore
// goes through.
TEST_F(RipristinoUfficioTest, ARestoreDoesNotReplaceAnEmployerOpenElsewhere)
{
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const QString fermo = percorso(u"aperto"_s), riprendi = percorso(u"chiudi"_s);
    QProcess altro;
    avviaSuComputer(
        altro, AltroPc, u"FiglioUfficio.DISABLED_ApreErogante"_s,
        variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_FERMO"_s, fermo}, {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}}),
        radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(ripristina());
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Erogante 001 in uso da un altro utente: ripristino non eseguito. Gli altri utenti devono "
                          u"scegliere un altro erogante o chiudere il programma."_s});
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    Segnala(riprendi);
    ASSERT_TRUE(attendiFine(altro));
    ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
}

// What stands in an archive's place where the restore would put the set's archive is named for what it is, and
// nothing of the employer is replaced.
TEST_F(RipristinoUfficioTest, WhatStandsInAnArchivesPlaceIsNamedForWhatItIs)
{
    faiInsieme();
    const QString vivo = dati(u"001ARC07.mdb"_s);
    const QString altrove = percorso(u"altrove.mdb"_s);
    ASSERT_TRUE(QFile::rename(vivo, altrove));
    const struct Caso {
        const char* nome;
        std::function<bool()> metti;
        QString detto;
    } casi[] = {
        {"folder", [&] { return QDir().mkdir(vivo); }, u"al suo posto c'è una cartella"_s},
        {"dangling link", [&] { return QFile::link(percorso(u"manca.mdb"_s), vivo); },
         u"è un collegamento a un file che non esiste"_s},
        {"link to a file", [&] { return QFile::link(altrove, vivo); },
         u"è un collegamento a un altro file, non l'archivio stesso"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(vivo);
        QDir(vivo).removeRecursively();
        ASSERT_TRUE(c.metti());
        const QMap<QString, QString> prima = contenutiDati(dirDati());
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(ripristina());
        const QString tutto = Fake::messaggi().testi().join(u'\n');
        EXPECT_TRUE(tutto.contains(c.detto)) << tutto.toStdString();
        if (std::string_view(c.nome) != "folder") {
            EXPECT_FALSE(tutto.contains(u"cartella."_s)) << tutto.toStdString();
        }
        EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    }
}

// --- A clerk who picks an employer another computer's operation holds -------------------------------------------

// Another computer's restore of employer 1 (or its deletion) stops midway, holding the employer's mark, while a
// clerk here, on employer 2, picks employer 1 in the main window: after the usual wait the pick is refused in
// words that say why, and the program stays on employer 2, open under its mark. The operation's computer then
// dies; a third computer's start undoes what it left, and that computer's restore of employer 1 runs: the clerk
// never had the employer.
struct CasoImpegnato {
    const char* nome;
    const char* figlio;
    const char* punto;
};

// A clerk's program started here, ended at the test's end as the clerk ends it.
class ConProgramma : public RipristinoUfficioTest {
protected:
    void TearDown() override
    {
        if (principale) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            principale->Esci();
        }
        principale.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioniGEN(0);
        RipristinoUfficioTest::TearDown();
    }

    std::unique_ptr<frmMain> principale;
};

class EroganteImpegnato : public ConProgramma, public ::testing::WithParamInterface<CasoImpegnato> {
protected:
    // The clerk's program, started on the employer of the command line, without the archive check.
    void avviaProgramma(const QString& riga)
    {
        ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s, u"1"_s));
        principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s, riga}));
        principale->activateWindow();
        QApplication::processEvents();
    }
    // The clerk's pick in the code list, from the keyboard: Home the first employer, End the last.
    void scegli(Qt::Key tasto)
    {
        auto* codici = trova<QComboBox>(principale->SelErog(), u"Cerca(0)"_s);
        codici->setFocus();
        Premi(codici, tasto);
        QApplication::processEvents();
    }
    QString codiceMostrato() const { return trova<QComboBox>(principale->SelErog(), u"Cerca(0)"_s)->currentText(); }
};

INSTANTIATE_TEST_SUITE_P(
    Casi, EroganteImpegnato,
    ::testing::Values(CasoImpegnato{"restore", "FiglioUfficio.DISABLED_Ripristina", "Ripristino:archivio:2"},
                      CasoImpegnato{"deletion", "FiglioUfficio.DISABLED_Elimina", "EliminaErogante:accantonato:2"}),
    [](const ::testing::TestParamInfo<CasoImpegnato>& i) { return std::string(i.param.nome); });

TEST_P(EroganteImpegnato, APickOfItIsRefusedAndTheProgramStaysOnItsEmployer)
{
    const CasoImpegnato& c = GetParam();
    const bool ripristino = QString::fromLatin1(c.figlio).endsWith(u"Ripristina"_s);
    faiInsieme();
    cambiaDopoInsieme();
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
    ASSERT_TRUE(CreaArchiviProva(2));
    avviaProgramma(u"PAGHE002"_s);
    ASSERT_EQ(EroganteAperto(), 2);
    ASSERT_EQ(codiceMostrato(), u"002"_s);
    const QMap<QString, QString> prima = contenutiDati(dirDati());

    const QString esito = percorso(u"esito-operazione"_s), fermo = percorso(u"fermo-operazione"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, QString::fromLatin1(c.figlio),
                    variabili(esito, {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(c.punto)},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();

    Fake::messaggi().mostrati.clear();
    scegli(Qt::Key_Home);
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{ripristino ? GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome)
                                     : u"L'erogante 001 è impegnato in un'operazione di un altro utente (un "
                                       u"ripristino o un'eliminazione) e non può essere aperto ora: riprovare più "
                                       u"tardi."_s});
    EXPECT_EQ(codiceMostrato(), u"002"_s);
    EXPECT_EQ(principale->SelErog()->CodErogante(), 2);
    EXPECT_EQ(principale->SelErog()->Erogante(), u"DUE"_s);
    EXPECT_EQ(CodErogConnesso, 2);
    EXPECT_EQ(EroganteAperto(), 2);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"002ARC04.mdb"_s);
    EXPECT_EQ(QFileInfo(PathARC09).fileName(), u"002ARC09.mdb"_s);

    // Its computer dies; a third computer's start, past the limit, undoes what it left.
    ::kill(static_cast<pid_t>(altro.processId()), SIGKILL);
    ASSERT_TRUE(attendiFine(altro));
    QThread::msleep(OltreLimiteBreve);
    QProcess avvio;
    const QString esitoAvvio = percorso(u"esito-avvio"_s);
    avviaSuComputer(avvio, TerzoPc, u"FiglioUfficio.DISABLED_Avvio"_s, variabili(esitoAvvio), radice());
    ASSERT_TRUE(attendiFine(avvio));
    EXPECT_EQ(contenuto(esitoAvvio),
              ripristino ? QByteArray("riuscito\nIl ripristino dell'erogante 001 si era interrotto ed è stato "
                                      "annullato: archivi come prima.\n")
                         : QByteArray("riuscito\n"))
        << avvio.readAll().toStdString();
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");

    // That computer's restore of employer 1 runs.
    QProcess nuovo;
    const QString esitoNuovo = percorso(u"esito-nuovo"_s);
    avviaSuComputer(nuovo, TerzoPc, u"FiglioUfficio.DISABLED_Ripristina"_s, variabili(esitoNuovo), radice());
    ASSERT_TRUE(attendiFine(nuovo));
    EXPECT_EQ(contenuto(esitoNuovo).split('\n').value(0), "riuscito") << contenuto(esitoNuovo).data();
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        EXPECT_EQ(GetADOrs(u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s, cn)->valore(0, 0).toString(),
                  u"Rossi 1"_s);
    }
    EXPECT_EQ(CodErogConnesso, 2);
    EXPECT_EQ(EroganteAperto(), 2);

    // Now free, employer 1 opens at the clerk's pick.
    Fake::messaggi().mostrati.clear();
    scegli(Qt::Key_Home);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_EQ(codiceMostrato(), u"001"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// --- A restore short of room, on a small disk of its own -------------------------------------------------------

// In a child: employer 1's data folder copied onto the small disk and made the data folder; its path, empty when
// it could not be copied.
QString datiSuDiscoPiccolo(const QString& piccolo)
{
    const QString dati = QDir(piccolo).filePath(u"Dati"_s);
    if (!QDir().mkpath(dati))
        return {};
    const QDir origine(qEnvironmentVariable("VARNEL_PROVA_DATI"));
    for (const QString& f : origine.entryList(QDir::Files))
        if (!QFile::copy(origine.filePath(f), QDir(dati).filePath(f)))
            return {};
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = dati;
    return dati;
}

// A restore refused on a small disk: nothing of it left in the data folder, the archives as they were.
static void nienteLasciato(const QString& dati, const QMap<QString, QString>& prima)
{
    for (const QString& f : QDir(dati).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        EXPECT_FALSE(f.endsWith(u"-journal"_s)) << f.toStdString();
        EXPECT_FALSE(f.startsWith(u"Ripristino"_s)) << f.toStdString();
        EXPECT_FALSE(f.endsWith(u".mdk"_s)) << f.toStdString();
    }
    for (auto it = prima.cbegin(); it != prima.cend(); ++it)
        EXPECT_EQ(impronta(QDir(dati).filePath(it.key())), it.value()) << it.key().toStdString();
}

// The child: employer 1's data folder copied onto the small disk, then restored from the set. With
// VARNEL_PROVA_RIEMPI another program fills the disk once the restore has written its marker, leaving a few
// kilobytes. Either way the restore is refused with the room it needs and the room free, and leaves the archives
// as they were, no staging folder, no work file and no journal.
TEST(FiglioUfficio, DISABLED_RipristinaSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    const QString dati = datiSuDiscoPiccolo(piccolo);
    ASSERT_FALSE(dati.isEmpty());
    QMap<QString, QString> prima;
    for (const QString& f : QDir(dati).entryList({u"*.mdb"_s}, QDir::Files))
        prima.insert(f, impronta(QDir(dati).filePath(f)));
    if (qEnvironmentVariableIsSet("VARNEL_PROVA_RIEMPI"))
        PuntiControllo::Installa([piccolo](const QString& punto) {
            if (punto != u"Ripristino:segnale"_s)
                return;
            QFile riempitivo(QDir(piccolo).filePath(u"riempitivo"_s));
            if (!riempitivo.open(QIODevice::WriteOnly))
                return;
            const QByteArray blocco(64 * 1024, '\0');
            const qint64 lascia = 24 * 1024;
            while (QStorageInfo(piccolo).bytesAvailable() > lascia + blocco.size() && riempitivo.write(blocco) > 0)
                riempitivo.flush();
            riempitivo.close();
        });
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    EXPECT_FALSE(RipristinaInsiemeErogante1(qEnvironmentVariable("VARNEL_PROVA_COPIE")));
    ApriConnessioneErog(0);
    PuntiControllo::Installa({});
    QFile::remove(QDir(piccolo).filePath(u"riempitivo"_s));

    // Both figures: before anything is written the need above the room; midway (another program took the room) the
    // room the run needs, which was free when it began.
    const QString detto = Fake::messaggi().testi().join(u'\n');
    static const QRegularExpression figure(u"servono (almeno )?(\\d+) MB, liberi (\\d+) MB"_s);
    const auto m = figure.match(detto);
    ASSERT_TRUE(m.hasMatch()) << detto.toStdString();
    if (qEnvironmentVariableIsSet("VARNEL_PROVA_RIEMPI"))
        EXPECT_LE(m.captured(2).toLongLong(), m.captured(3).toLongLong()) << detto.toStdString();
    else
        EXPECT_GT(m.captured(2).toLongLong(), m.captured(3).toLongLong()) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"Erogante 001: archivi come prima."_s)) << detto.toStdString();
    nienteLasciato(dati, prima);
}

TEST_F(RipristinoUfficioTest, ARestoreShortOfRoomSaysBothFiguresAndLeavesNothingBehind)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const struct Caso {
        const char* nome;
        qint64 kib;
        bool riempi;
    } casi[] = {{"before anything is written", 16 * 1024, false}, {"midway", 96 * 1024, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QMap<QString, QString> v{{u"VARNEL_PROVA_PICCOLO"_s, piccolo},
                                 {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                 {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                 {u"VARNEL_PROVA_COPIE"_s, copie}};
        if (c.riempi)
            v.insert(u"VARNEL_PROVA_RIEMPI"_s, u"1"_s);
        const EsitoFiglio e =
            EseguiFiglioSuDischiPiccoli(u"FiglioUfficio.DISABLED_RipristinaSuDiscoPiccolo"_s, {{piccolo, c.kib}}, v);
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
    }
    ApriConnessioneErog(-1);
}

// In a child on the small disk VARNEL_PROVA_PICCOLO: the restore of employer 1 from VARNEL_PROVA_COPIE into the data
// folder there, which fails; `dati` that folder and `prima` its archives' fingerprints before it, for nienteLasciato.
void ripristinoFallitoSuDiscoPiccolo(QString& dati, QMap<QString, QString>& prima)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    dati = datiSuDiscoPiccolo(piccolo);
    ASSERT_FALSE(dati.isEmpty());
    for (const QString& f : QDir(dati).entryList({u"*.mdb"_s}, QDir::Files))
        prima.insert(f, impronta(QDir(dati).filePath(f)));
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    EXPECT_FALSE(RipristinaInsiemeErogante1(qEnvironmentVariable("VARNEL_PROVA_COPIE")));
    ApriConnessioneErog(0);
}

// The child: the same restore on a disk short of room, while the system refuses every read of the set's attendance
// member copied into "ZipFiles" (VARNEL_PROVA_EIO_FILE): the restore reads on past the room to reckon it, and the
// refused read is that file's read error, naming it; archives as they were and nothing left behind.
TEST(FiglioUfficio, DISABLED_RipristinaLetturaRifiutataSuDiscoPiccolo)
{
    QString dati;
    QMap<QString, QString> prima;
    ASSERT_NO_FATAL_FAILURE(ripristinoFallitoSuDiscoPiccolo(dati, prima));
    const QString detto = Fake::messaggi().testi().join(u'\n');
    const QString zip = QDir::toNativeSeparators(QDir(CartellaZipFiles()).filePath(u"001ARC09.zdt"_s));
    EXPECT_TRUE(detto.contains(zip)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura"_s, Qt::CaseInsensitive)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"Errore di lettura del file"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"servono"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"Erogante 001: archivi come prima"_s)) << detto.toStdString();
    nienteLasciato(dati, prima);
}

TEST_F(RipristinoUfficioTest, ARestoreShortOfRoomWhoseMemberTheSystemWillNotReadSaysItsReadError)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(
        u"FiglioUfficio.DISABLED_RipristinaLetturaRifiutataSuDiscoPiccolo"_s, {{piccolo, 16 * 1024}},
        {{u"VARNEL_PROVA_PICCOLO"_s, piccolo},
         {u"VARNEL_PROVA_DATI"_s, dirDati()},
         {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
         {u"VARNEL_PROVA_COPIE"_s, copie},
         {u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
         {u"ASAN_OPTIONS"_s, qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
         {u"VARNEL_PROVA_EIO_FILE"_s, u"ZipFiles/001ARC09.zdt"_s},
         {u"VARNEL_PROVA_EIO_DA"_s, u"0"_s}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
    ApriConnessioneErog(-1);
}

// The child: the same restore from a set with a damaged member, on a disk short of room for it. The member is
// refused by name as damaged, with nothing said of room or of a size beyond any archive; archives as they were and
// nothing left behind.
TEST(FiglioUfficio, DISABLED_RipristinaGuastoSuDiscoPiccolo)
{
    QString dati;
    QMap<QString, QString> prima;
    ASSERT_NO_FATAL_FAILURE(ripristinoFallitoSuDiscoPiccolo(dati, prima));
    const QString detto = Fake::messaggi().testi().join(u'\n');
    EXPECT_TRUE(detto.contains(qEnvironmentVariable("VARNEL_PROVA_DETTO"))) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"Spazio"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"servono"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"più grande"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"Erogante 001: archivi come prima."_s)) << detto.toStdString();
    nienteLasciato(dati, prima);
}

// A set member cut short (its last four bytes then read as a size of gigabytes, or of nothing) or followed by other
// data, restored onto a disk short of room: said as the damaged member it is, never as a disk short of room.
TEST_F(RipristinoUfficioTest, ADamagedMemberOnADiskShortOfRoomIsSaidAsDamaged)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QByteArray buono = contenuto(QDir(copie).filePath(u"001ARC04.zdt"_s));
    ASSERT_GT(buono.size(), 64);
    // Cut where its last four bytes read as more than a gigabyte.
    qsizetype taglio = buono.size() / 2;
    while (taglio < buono.size() - 8 && qFromLittleEndian<quint32>(buono.constData() + taglio - 4) < 0x40000000u)
        ++taglio;
    ASSERT_LT(taglio, buono.size() - 8);
    const QString incompleto = u"File compresso 001ARC04.zdt incompleto."_s;
    const QString coda = u"Dati estranei in coda al file compresso 001ARC04.zdt."_s;
    const struct {
        const char* nome;
        QByteArray byte;
        QString detto;
    } casi[] = {{"cut short", buono.left(taglio), incompleto},
                {"padded with zeros", buono + QByteArray(512, '\0'), coda},
                {"a second member", buono + buono, coda}};
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString insieme = percorso(u"guasto-%1"_s.arg(++n));
        ASSERT_TRUE(QDir().mkpath(insieme));
        for (const QString& f : QDir(copie).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(QDir(copie).filePath(f), QDir(insieme).filePath(f)));
        scrivi(QDir(insieme).filePath(u"001ARC04.zdt"_s), c.byte);
        const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"FiglioUfficio.DISABLED_RipristinaGuastoSuDiscoPiccolo"_s,
                                                          {{piccolo, 16 * 1024}},
                                                          {{u"VARNEL_PROVA_PICCOLO"_s, piccolo},
                                                           {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                                           {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                                           {u"VARNEL_PROVA_COPIE"_s, insieme},
                                                           {u"VARNEL_PROVA_DETTO"_s, c.detto}});
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
    }
    ApriConnessioneErog(-1);
}

// A restore asked while another restore of the employer runs is refused, says where that one runs, and leaves its
// files alone (its staging folder included).
TEST_F(RipristinoUfficioTest, ARestoreRefusedBesideARunningOneLeavesItsFilesAlone)
{
    faiInsieme();
    BloccoRipristino altro(dirDati(), 1);
    ASSERT_EQ(altro.prendi(), BloccoRipristino::Presa::Presa);
    const QString staging = dati(u"Ripristino-001.tmp"_s);
    ASSERT_TRUE(QDir().mkpath(staging));
    scrivi(QDir(staging).filePath(u"001ARC04.mdb"_s), "in corso");
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(ripristina());
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(
        u"Un ripristino dell'erogante 001 è già in corso sul computer %1."_s.arg(BloccoRipristino::NomeComputer())))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(contenuto(QDir(staging).filePath(u"001ARC04.mdb"_s)), QByteArray("in corso"));
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_TRUE(altro.mio());
}

// --- A restore says what it must once it has let go ----------------------------------------------------------

// The restore's box stays up in another computer's program (its clerk away): meanwhile its lock, the employer's
// mark and every archive it writes are free for the others, and the box says what it said before.
struct CasoBox {
    const char* nome;
    const char* detto;      // what the box says
    bool segnoAltrui;       // this process holds the employer's mark (shared), as a clerk who has it open
    bool setGuasto;         // a member of the set is damaged
    bool erogOccupato;      // this process keeps the employers database in a write until the box is up
    const char* erogDal;    // the point from which the child keeps the employers database in a write
    bool versioneVecchia;   // a set of an earlier version: its check has steps to run on the employers database
};

class BoxDelRipristino : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoBox> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, BoxDelRipristino,
    ::testing::Values(
        CasoBox{"employerInUse", "Erogante 001 in uso da un altro utente: ripristino non eseguito.", true, false, false,
                nullptr, false},
        CasoBox{"damagedMember", "Decompressione Database", false, true, false, nullptr, false},
        CasoBox{"employersDatabaseBusy", "Erogante 001: archivi come prima.", false, false, true, nullptr, false},
        CasoBox{"undoneAfterItsArchives", "Erogante 001: archivi come prima.", false, false, false,
                "Ripristino:scritti", false},
        CasoBox{"archiveCheckAfterACompleteRun", "ArchErog.mdb", false, false, false, "Ripristino:concluso", true}),
    [](const ::testing::TestParamInfo<CasoBox>& i) { return std::string(i.param.nome); });

TEST_P(BoxDelRipristino, IsShownOnlyOnceTheRunHasLetGo)
{
    const CasoBox& c = GetParam();
    if (c.versioneVecchia) {
        // A set of an earlier version: its check has steps to run on the employers database.
        ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
    }
    faiInsieme();
    cambiaDopoInsieme();
    if (c.setGuasto)
        scrivi(QDir(copie).filePath(u"001ARC05.zdt"_s), "non compresso");
    ApriConnessioneErog(0);
    std::optional<SegnoPresenza> segno;
    if (c.segnoAltrui) {
        segno.emplace(SegnoErogante(1));
        ASSERT_TRUE(segno->prendi(SegnoPresenza::Modo::Condiviso));
    }
    Connessione erog;
    if (c.erogOccupato) {
        erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"BEGIN IMMEDIATE"_s));
    }
    const QString esito = percorso(u"esito"_s), box = percorso(u"box"_s), riprendi = percorso(u"riprendi"_s);
    QMap<QString, QString> altre{{u"VARNEL_PROVA_BOX"_s, box}, {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}};
    if (c.erogDal)
        altre.insert(u"VARNEL_PROVA_EROG_DAL"_s, QString::fromLatin1(c.erogDal));
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s, variabili(esito, altre), radice());
    ASSERT_TRUE(AttendiSegnale(box)) << altro.readAll().toStdString();
    // Closing ends it as well.
    if (erog.aperta()) {
        (void)erog.esegui(u"ROLLBACK"_s);
        erog.chiudi();
    }
    // While the box is up: the restore lock, the employer's mark and the archives are free.
    {
        BloccoRipristino blocco(dirDati(), 1);
        EXPECT_EQ(blocco.prendi(), BloccoRipristino::Presa::Presa);
    }
    EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(SegnoErogante(1)));
    for (const QString& nome : {u"001ARC04.mdb"_s, u"001ARC05.mdb"_s, u"001ARC07.mdb"_s, u"001ARC09.mdb"_s}) {
        Connessione cn = ApriConnessione(dati(nome));
        const Esito e = cn.esegui(u"BEGIN IMMEDIATE"_s);
        EXPECT_TRUE(e) << nome.toStdString() << ": " << e.descrizione().toStdString();
        if (e) {
            EXPECT_TRUE(cn.esegui(u"ROLLBACK"_s));
        }
        cn.chiudi();
    }
    Segnala(riprendi);
    ASSERT_TRUE(attendiFine(altro));
    EXPECT_TRUE(contenuto(esito).contains(c.detto)) << contenuto(esito).data();
    ApriConnessioneErog(-1);
}

// --- One refusal, one box ------------------------------------------------------------------------------------

// The restore through the archive window ("Oper. Archivi", "Ripristino archivi") while a clerk on another computer has
// employer 1 open: employer 1's refusal is its own box. Employer 2 beside it, its set whole: restored, and one closing
// box names it; its label with a single member: refused in one box naming the folder and the members missing, and
// no closing box follows.
enum class Secondo { Nessuno, Intero, UnMembro };

struct CasoUnBox {
    const char* nome;
    Secondo secondo;   // employer 2 chosen too, and what its set in the folder is
};

void PrintTo(const CasoUnBox& c, std::ostream* os) { *os << c.nome; }

class RifiutoDelRipristino : public ConProgramma, public ::testing::WithParamInterface<CasoUnBox> {
protected:
    void TearDown() override
    {
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->cmdPulsanti_Click(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConProgramma::TearDown();
    }
    static void etichetta(const QString& cartella, const QString& nnn)
    {
        EtichettaDisco e;
        e.UtenteCopia = u"01"_s;
        e.TipoCopia = u"1000"_s;
        scrivi(QDir(cartella).filePath(nnn + u"copia.txt"_s), e.record());
    }
    // Employer 2's whole set beside employer 1's, made as a backup makes it.
    void insiemeDi2()
    {
        stato.CodErogElab = 2;
        stato.Scelte.tipoCopia = 1;
        ASSERT_TRUE(preparaEComprimi());
        for (const QString& f : FileCome(CartellaZipFiles(), u"002ARC.*\\.zdt"_s))
            ASSERT_TRUE(CopiaSicura(QDir(CartellaZipFiles()).filePath(f), QDir(copie).filePath(f)));
        stato.Lavoro.reset();
        stato.CodErogElab = 1;
        stato.Scelte.tipoCopia = 5;
    }
    // The window's restore of the employers at these rows from the backup folder, confirmed: what it said.
    QStringList ripristinaDallaFinestra(std::initializer_list<int> righe)
    {
        trovaAzione(principale.get(), u"mnuOA(5)"_s)->trigger();
        QApplication::processEvents();
        KovFrmDuplica* f = KovFrmDuplica::aperta();
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        auto* lista = trova<QListWidget>(f, u"List1(0)"_s);
        bool primo = true;
        for (const int r : righe) {
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, primo ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              lista->visualItemRect(lista->item(r)).center());
            primo = false;
        }
        trova<QLineEdit>(f, u"txtPercorso(0)"_s)->setText(copie);
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::messaggi().mostrati.clear();
        QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(3)"_s), Qt::LeftButton);
        QApplication::processEvents();
        return Fake::messaggi().testi();
    }
};

INSTANTIATE_TEST_SUITE_P(Casi, RifiutoDelRipristino,
                         ::testing::Values(CasoUnBox{"oneEmployerRefused", Secondo::Nessuno},
                                           CasoUnBox{"besideAnEmployerRestored", Secondo::Intero},
                                           CasoUnBox{"besideALabelWithASingleMember", Secondo::UnMembro}),
                         [](const ::testing::TestParamInfo<CasoUnBox>& i) { return std::string(i.param.nome); });

TEST_P(RifiutoDelRipristino, IsSaidInOneBox)
{
    const CasoUnBox& c = GetParam();
    faiInsieme();
    etichetta(copie, u"001"_s);
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
    ASSERT_TRUE(CreaArchiviProva(2));
    etichetta(copie, u"002"_s);
    if (c.secondo == Secondo::Intero)
        insiemeDi2();
    else
        ASSERT_TRUE(QFile::copy(QDir(copie).filePath(u"001ARC04.zdt"_s), QDir(copie).filePath(u"002ARC04.zdt"_s)));
    // Employer 2 moves on after its set.
    const QString archivio2 = dati(u"002ARC04.mdb"_s);
    const auto dopo2 = [&archivio2] {
        Connessione cn = ApriConnessione(archivio2);
        return GetADOrs(u"SELECT count(*) FROM sqlite_master WHERE name = 'Dopo'"_s, cn)->valore(0, 0).toInt() > 0;
    };
    {
        Connessione cn = ApriConnessione(archivio2);
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
    }
    cambiaDopoInsieme();
    const QMap<QString, QString> prima1 = contenutiDati(dirDati(), u"001"_s);
    const QMap<QString, QString> prima2 = contenutiDati(dirDati(), u"002"_s);
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    principale->activateWindow();
    QApplication::processEvents();

    const QString fermo = percorso(u"aperto"_s), riprendi = percorso(u"chiudi"_s);
    QProcess altro;
    avviaSuComputer(
        altro, AltroPc, u"FiglioUfficio.DISABLED_ApreErogante"_s,
        variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_FERMO"_s, fermo}, {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}}),
        radice());
    const auto chiudi = qScopeGuard([&] {
        Segnala(riprendi);
        attendiFine(altro);
    });
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();

    const bool conSecondo = c.secondo != Secondo::Nessuno;
    QStringList attesi{u"Si desidera veramente ripristinare gli archivi degli eroganti %1?\nI dati attuali saranno "
                       u"sostituiti."_s.arg(conSecondo ? u"001, 002"_s : u"001"_s),
                       u"Erogante 001 in uso da un altro utente: ripristino non eseguito. Gli altri utenti devono "
                       u"scegliere un altro erogante o chiudere il programma."_s};
    if (c.secondo == Secondo::Intero)
        attesi << u"Eroganti ripristinati: 002\nLa copia dell'erogante 002 non conteneva l'archivio presenze "
                  u"(002ARC09.zdt): è rimasto quello attuale."_s;
    if (c.secondo == Secondo::UnMembro)
        attesi << u"La cartella '%1' non contiene una copia intera dell'erogante 002: mancano i file 002ARC01.zdt, "
                  u"002ARC05.zdt, 002ARC07.zdt.\nNessun archivio dell'erogante è stato ripristinato: ripristinare da "
                  u"un'altra copia, oppure eseguire di nuovo la copia dell'erogante in questa cartella."_s.arg(copie);
    const QStringList detto = conSecondo ? ripristinaDallaFinestra({0, 1}) : ripristinaDallaFinestra({0});
    EXPECT_EQ(righe(detto), righe(attesi));
    // Employer 1 as it was; employer 2 as its set holds it where it was restored, else as it was.
    EXPECT_EQ(diverso(contenutiDati(dirDati(), u"001"_s), prima1), "");
    if (c.secondo == Secondo::Intero)
        EXPECT_FALSE(dopo2());
    else
        EXPECT_EQ(diverso(contenutiDati(dirDati(), u"002"_s), prima2), "");
}

// --- The employers database is held only for the merge -----------------------------------------------------------

// A restore of another computer stops inside an archive's write or after its last archive, before its merge: frozen
// (the computer hung) or killed. Meanwhile another clerk writes his own employer's row into the employers database
// within the usual wait; the start that undoes the restore leaves employer 1's rows of the four tables the merge
// writes as they were before it, and the other clerk's row as he wrote it. A frozen run woken after it was taken
// over writes nothing more. One frozen inside its merge's transaction holds the employers database's write lock:
// the start cannot read its seal, so it neither undoes nor completes it and says so; woken, the run either finds its
// lock gone at the commit's look and commits nothing (the next start undoes it), or was already past that look and
// completes the commit, which it names, and the next start completes the restore: the employer is never mixed.
struct CasoUnione {
    const char* nome;
    const char* punto;
    bool congelato;
    bool svegliato;   // woken once a start here has taken it over; else killed
    // Frozen inside the merge's own transaction: the other clerk writes once it is woken.
    bool nellUnione = false;
    bool unito = false;   // past the commit's look: woken, it commits the merge
};

class UnioneFerma : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoUnione> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, UnioneFerma,
    ::testing::Values(CasoUnione{"frozenInsideAnArchivesWriteThenKilled", "ScritturaArchivio:sincronia:2", true, false},
                      CasoUnione{"frozenAfterItsLastArchiveTakenOver", "Ripristino:scritti:1", true, true},
                      CasoUnione{"killedAfterItsLastArchive", "Ripristino:scritti:1", false, false},
                      CasoUnione{"frozenInItsMergesCommitTakenOver", "Ripristino:confermaUnione:1", true, true, true},
                      CasoUnione{"frozenAtItsMergesJournalDeletionTakenOver",
                                 "Ripristino:confermaUnione>AttesaArchivi:eliminaGiornale:ArchErog.mdb-journal:1", true,
                                 true, true, true}),
    [](const ::testing::TestParamInfo<CasoUnione>& i) { return std::string(i.param.nome); });

TEST_P(UnioneFerma, LeavesTheEmployersDatabaseToTheOfficeAndItsRowsAsBefore)
{
    const CasoUnione& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    // The employer's rows of the other three tables changed since the set too.
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO RiepINAILnew (NumCed, Codice) VALUES (9, 1)"_s));
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO NumeriLibroUnico (Numced, Codice) VALUES (9, 1)"_s));
    ASSERT_TRUE(cnErog.esegui(u"UPDATE MemoEMENS SET Mese01 = 'dopo' WHERE Codice = 1"_s));
    const auto righeErog = [this] {
        QStringList out;
        for (const QString& t : {u"AnaErog"_s, u"RiepINAILnew"_s, u"NumeriLibroUnico"_s, u"MemoEMENS"_s})
            out << t + u": "_s
                       + RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT * FROM %1 WHERE Codice = 1"_s.arg(t))
                             .join(u" | "_s);
        return out.join(u'\n');
    };
    const QString prima = righeErog();
    const QMap<QString, QString> archiviPrima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const QString esito = percorso(u"esito"_s), fermo = percorso(u"fermo"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                    variabili(esito, {{c.congelato ? u"VARNEL_PROVA_SOSPENDI"_s : u"VARNEL_PROVA_PUNTO"_s,
                                       QString::fromLatin1(c.punto)},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    if (c.congelato)
        ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
    else
        ASSERT_TRUE(attendiFine(altro));
    const auto scriveAltro = [this] {
        // Another employer's row, written as a save does, within the usual wait.
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        const Esito e = erog.esegui(u"INSERT INTO MemoEMENS (Codice) VALUES (2)"_s);
        EXPECT_TRUE(e) << e.descrizione().toStdString();
        erog.chiudi();
    };
    if (!c.nellUnione)
        scriveAltro();
    if (c.congelato && !c.svegliato) {
        ::kill(static_cast<pid_t>(altro.processId()), SIGKILL);
        ASSERT_TRUE(attendiFine(altro));
    }
    oltreIlLimite();
    const QString annullato =
        u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s;
    if (c.nellUnione) {
        // Its seal cannot be read: nothing is done, and the marker says so to every save.
        const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
        EXPECT_EQ(righe(avvio()),
                  righe(QStringList{u"Il ripristino interrotto dell'erogante 001 non può essere concluso ora: "
                                    u"l'archivio eroganti (ArchErog.mdb) è in uso da un altro programma, e senza "
                                    u"leggerlo non si può sapere se il ripristino era arrivato alla fine. Sarà "
                                    u"annullato o completato a un prossimo avvio; fino ad allora i dati "
                                    u"dell'erogante non possono essere modificati."_s}));
        EXPECT_TRUE(contenuto(dati(u"RipristinoInCorso-001.txt"_s)) == segnale);
    } else {
        EXPECT_EQ(righe(avvio()), righe(QStringList{annullato}));
    }
    if (c.svegliato) {
        const QMap<QString, QByteArray> lasciati = ogniFile(dirDati());
        ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
        ASSERT_TRUE(attendiFine(altro));
        const QString detto = QString::fromUtf8(contenuto(esito));
        EXPECT_EQ(detto.split(u'\n').value(0), u"fallito"_s) << altro.readAll().toStdString();
        if (c.unito) {
            EXPECT_TRUE(detto.contains(u"L'archivio eroganti (ArchErog.mdb) è stato scritto dopo"_s)
                        && detto.contains(u"il ripristino sarà completato al prossimo avvio"_s))
                << detto.toStdString();
            // Its commit, and nothing else: its pages were in place as it froze, the commit is its journal's going.
            QMap<QString, QByteArray> dopo = ogniFile(dirDati()), prima = lasciati;
            for (QMap<QString, QByteArray>* m : {&dopo, &prima})
                m->remove(u".Erogante-001.lck"_s);
            EXPECT_EQ(diversi(dopo, prima), "ArchErog.mdb-journal");
        } else {
            EXPECT_TRUE(detto.contains(u"Questo programma non ha scritto altro."_s)) << detto.toStdString();
            EXPECT_FALSE(detto.contains(u"preso in carico da un altro computer"_s)) << detto.toStdString();
        }
    }
    if (c.nellUnione)
        scriveAltro();
    if (c.unito) {
        // Sealed whole: completed, the employer the set's in the employers database and in its archives.
        EXPECT_EQ(righe(avvio()), righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato "
                                                    u"completato."_s}));
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
        EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT NumCed FROM RiepINAILnew WHERE NumCed = 9"_s),
                  QStringList());
        for (const QString& nome : {u"001ARC04.mdb"_s, u"001ARC09.mdb"_s})
            EXPECT_EQ(impronta(dati(nome)), improntaAttesa(nome)) << nome.toStdString();
    } else {
        if (c.nellUnione) {
            EXPECT_EQ(righe(avvio()), righe(QStringList{annullato}));
        }
        EXPECT_EQ(righeErog().toStdString(), prima.toStdString());
        QMap<QString, QString> archiviDopo = contenutiDati(dirDati());
        archiviDopo.remove(u"ArchErog.mdb"_s);
        QMap<QString, QString> attesi = archiviPrima;
        attesi.remove(u"ArchErog.mdb"_s);
        EXPECT_EQ(diverso(archiviDopo, attesi), "");
    }
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice FROM MemoEMENS WHERE Codice = 2"_s),
              QStringList{u"2"_s});
    EXPECT_EQ(fileIn(dirDati()).filter(u"RipristinoInCorso"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// The child: employer 1's data folder copied onto the small disk, restored from a set whose attendance archive is
// far larger than the live one, with its archive check as the driver runs it. What it was told goes into
// VARNEL_PROVA_ESITO; a refusal leaves the archives as they were and nothing behind.
TEST(FiglioUfficio, DISABLED_RipristinaCresciutoSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    const QString dati = datiSuDiscoPiccolo(piccolo);
    ASSERT_FALSE(dati.isEmpty());
    QMap<QString, QString> prima;
    for (const QString& f : QDir(dati).entryList({u"*.mdb"_s}, QDir::Files))
        prima.insert(f, impronta(QDir(dati).filePath(f)));
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    bool riuscito = RipristinaInsiemeErogante1(qEnvironmentVariable("VARNEL_PROVA_COPIE"));
    if (riuscito) {
        ApriConnessioniGEN(-1);
        riuscito = ControllaRipristino(1);
        ApriConnessioniGEN(0);
    }
    ApriConnessioneErog(0);
    scriviEsito(riuscito);
    if (riuscito)
        return;
    for (const QString& f : QDir(dati).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        EXPECT_FALSE(f.endsWith(u"-journal"_s)) << f.toStdString();
        EXPECT_FALSE(f.startsWith(u"Ripristino"_s)) << f.toStdString();
    }
    for (auto it = prima.cbegin(); it != prima.cend(); ++it)
        EXPECT_EQ(impronta(QDir(dati).filePath(it.key())), it.value()) << it.key().toStdString();
}

// A set whose attendance archive is far larger than the live one, on a disk with room for the set decompressed and
// the safety copies but not for the archive grown to the set's size besides: refused before anything is written
// with the room the run needs; given that room, the same restore is done.
TEST_F(RipristinoUfficioTest, ARestoreOfArchivesLargerThanTheLiveOnesIsRefusedBeforeWritingOrDone)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    constexpr qint64 MiB = 1024 * 1024;
    {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Grande (b BLOB)"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Grande VALUES (zeroblob(?))"_s, {96 * MiB}));
        cn.chiudi();
    }
    faiInsieme();
    {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DROP TABLE Grande"_s));
        ASSERT_TRUE(cn.esegui(u"VACUUM"_s));
        cn.chiudi();
    }
    ApriConnessioneErog(0);
    qint64 occupati = 0;
    for (const QFileInfo& f : QDir(dirDati()).entryInfoList(QDir::Files | QDir::Hidden))
        occupati += f.size();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const auto ripristinaCon = [&](qint64 liberi) {
        const QString esito = percorso(u"esito-%1"_s.arg(liberi));
        const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"FiglioUfficio.DISABLED_RipristinaCresciutoSuDiscoPiccolo"_s,
                                                          {{piccolo, (occupati + liberi) / 1024 + 1024}},
                                                          {{u"VARNEL_PROVA_PICCOLO"_s, piccolo},
                                                           {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                                           {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                                           {u"VARNEL_PROVA_COPIE"_s, copie},
                                                           {u"VARNEL_PROVA_ESITO"_s, esito}});
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
        return QString::fromUtf8(contenuto(esito));
    };
    // Room for the set and the copies, with the margin of a decompression, but not for the archive grown as well.
    const QString detto = ripristinaCon(180 * MiB);
    ASSERT_TRUE(detto.startsWith(u"fallito\n"_s)) << detto.toStdString();
    static const QRegularExpression prima(
        u"Spazio insufficiente sul disco della cartella dei dati '(.*)' per ripristinare l'erogante 001: servono "
        u"(\\d+) MB, liberi (\\d+) MB\\."_s);
    const auto m = prima.match(detto);
    ASSERT_TRUE(m.hasMatch()) << detto.toStdString();
    EXPECT_EQ(m.captured(1), QDir::toNativeSeparators(QDir(piccolo).filePath(u"Dati"_s)));
    const qint64 servono = m.captured(2).toLongLong();
    EXPECT_GT(servono, m.captured(3).toLongLong());
    // That room freed: done.
    EXPECT_TRUE(ripristinaCon(servono * MiB).startsWith(u"riuscito\n"_s)) << detto.toStdString();
}

// --- A start decides only on what it could read -------------------------------------------------------------------

namespace {

// What every file of the data folder holds, but the restore's lock and the marks that come and go with each start.
QMap<QString, QByteArray> fileDaTenere(const QString& cartella)
{
    QMap<QString, QByteArray> f = ogniFile(cartella);
    for (auto it = f.begin(); it != f.end();)
        it = it.key().startsWith(u"Ripristino-001.lock"_s) || it.key().startsWith(u".RipristinoPresa"_s)
                     || it.key().startsWith(u".Erogante-"_s) || it.key().startsWith(u".Ora-"_s)
                 ? f.erase(it)
                 : std::next(it);
    return f;
}

QString testoNonConcluso(const QString& perche)
{
    return u"Il ripristino interrotto dell'erogante 001 non può essere concluso ora: %1, e senza leggerlo non si può "
           u"sapere se il ripristino era arrivato alla fine. Sarà annullato o completato a un prossimo avvio; fino ad "
           u"allora i dati dell'erogante non possono essere modificati."_s.arg(perche);
}

} // namespace

// A restore killed right after its merge: every archive written, its seal committed. A start that cannot read the
// seal (the employers database held exclusive by another program past the usual wait, renamed away, a read that
// fails) takes that as no answer: it neither completes nor undoes the restore, leaves every file as it is, and says
// why; a save into the employer meanwhile is refused in the interrupted restore's words. Once the seal reads, the
// next start completes the restore: the employer is the set's, in its archives and in the employers database.
struct CasoSigillo {
    const char* nome;
    enum Causa { Tenuto, Spostato, ErroreDiLettura } causa;
    const char* perche;
};

class SigilloIlleggibile : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoSigillo> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, SigilloIlleggibile,
    ::testing::Values(CasoSigillo{"heldExclusiveByAnotherProgram", CasoSigillo::Tenuto,
                                  "l'archivio eroganti (ArchErog.mdb) è in uso da un altro programma"},
                      CasoSigillo{"renamedAway", CasoSigillo::Spostato,
                                  "l'archivio eroganti (ArchErog.mdb) non si trova nella cartella dei dati"},
                      CasoSigillo{"aReadError", CasoSigillo::ErroreDiLettura,
                                  "l'archivio eroganti (ArchErog.mdb) non è leggibile (errore di lettura o scrittura "
                                  "del disco o della cartella condivisa)"}),
    [](const ::testing::TestParamInfo<CasoSigillo>& i) { return std::string(i.param.nome); });

TEST_P(SigilloIlleggibile, IsNoAnswerAndALaterStartConcludesTheRestore)
{
    const CasoSigillo& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    ASSERT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
    const QString erog = dati(u"ArchErog.mdb"_s), altrove = percorso(u"ArchErog-altrove.mdb"_s);
    const QString fermo = percorso(u"fermo-tiene"_s), riprendi = percorso(u"riprendi-tiene"_s);
    QProcess tiene;
    switch (c.causa) {
    case CasoSigillo::Tenuto:
        avviaSuComputer(tiene, AltroPc, u"FiglioUfficio.DISABLED_TieneArchivio"_s,
                        variabili(percorso(u"esito-tiene"_s), {{u"VARNEL_PROVA_ARCHIVIO"_s, erog},
                                                               {u"VARNEL_PROVA_INIZIO"_s, u"BEGIN EXCLUSIVE"_s},
                                                               {u"VARNEL_PROVA_FERMO"_s, fermo},
                                                               {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}}),
                        radice());
        ASSERT_TRUE(AttendiSegnale(fermo)) << tiene.readAll().toStdString();
        break;
    case CasoSigillo::Spostato: ASSERT_TRUE(QFile::rename(erog, altrove)); break;
    case CasoSigillo::ErroreDiLettura: SegnaleRipristino::SimulaErroreSigillo(SQLITE_IOERR); break;
    }
    const QMap<QString, QByteArray> lasciati = fileDaTenere(dirDati());
    EXPECT_EQ(righe(avvio()), righe(QStringList{testoNonConcluso(QString::fromUtf8(c.perche))}));
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), "");
    EXPECT_EQ(righe(salva()),
              righe(u"Errore: 19 - Il ripristino dell'erogante 001 si è interrotto: sarà annullato o completato a un "
                    u"prossimo avvio del programma (ora %1). Dati non registrati (001ARC04.mdb)."_s.arg(
                        QString::fromUtf8(c.perche))));
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), "");
    // A new restore asked meanwhile cannot know what an undo of it would give back: refused before anything.
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(ripristina());
    EXPECT_TRUE(Fake::messaggi().testi().join(u'\n').startsWith(
        u"L'erogante 001 ha un ripristino interrotto che non può essere valutato ora: %1."_s.arg(
            QString::fromUtf8(c.perche))))
        << righe(Fake::messaggi().testi());
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), "");
    switch (c.causa) {
    case CasoSigillo::Tenuto:
        Segnala(riprendi);
        ASSERT_TRUE(attendiFine(tiene));
        break;
    case CasoSigillo::Spostato: ASSERT_TRUE(QFile::rename(altrove, erog)); break;
    case CasoSigillo::ErroreDiLettura: SegnaleRipristino::SimulaErroreSigillo(0); break;
    }
    EXPECT_EQ(righe(avvio()),
              righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato completato."_s}));
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
    for (const QString& nome : {u"001ARC04.mdb"_s, u"001ARC09.mdb"_s})
        EXPECT_EQ(impronta(dati(nome)), improntaAttesa(nome)) << nome.toStdString();
    EXPECT_EQ(fileIn(dirDati()).filter(u"RipristinoInCorso"_s).join(u' ').toStdString(), "");
    EXPECT_EQ(righe(salva()), righe(QString()));
    ApriConnessioneErog(-1);
}

// The same restore killed after its merge, its employers database then cut short (the page of the seals' table
// incomplete), emptied or without its employers' table: a database that opens but is damaged tells nothing about the
// seal, not even that there is none. The start neither completes nor undoes the restore, leaves every file as it is
// and says why, before it opens the employers database (and tries to repair it); saves into the employer stay refused
// in the same words. What the program's start says of that database afterwards is a new fact only where its repair
// failed: one with no employers to read is not said again, nor followed by an error of the database.
struct CasoGuasto {
    const char* nome;
    enum Guasto { Tagliato, Svuotato, SenzaTabella } guasto;
    const char* perche;
    const char* poi;   // what the program's start says next, if anything
};

class ArchErogGuasto : public ConProgramma, public ::testing::WithParamInterface<CasoGuasto> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, ArchErogGuasto,
    ::testing::Values(
        CasoGuasto{"cutShort", CasoGuasto::Tagliato, "l'archivio eroganti (ArchErog.mdb) è danneggiato",
                   "L'archivio degli eroganti %1 è danneggiato e non è stato possibile ripararlo: il file è stato "
                   "lasciato com'è.\n\nPer continuare:\n- rimettere al suo posto il file da una copia della cartella "
                   "dati fatta fuori dal programma (le copie di backup del programma non contengono questo file);\n- "
                   "oppure scegliere un'altra cartella dati in File > Opzioni."},
        CasoGuasto{"emptied", CasoGuasto::Svuotato, "l'archivio eroganti (ArchErog.mdb) è vuoto", nullptr},
        CasoGuasto{"withoutTheEmployersTable", CasoGuasto::SenzaTabella,
                   "l'archivio eroganti (ArchErog.mdb) è danneggiato: non contiene la tabella degli eroganti",
                   nullptr}),
    [](const ::testing::TestParamInfo<CasoGuasto>& i) { return std::string(i.param.nome); });

TEST_P(ArchErogGuasto, IsNoAnswerAndTheRestoreIsNeitherCompletedNorUndone)
{
    const CasoGuasto& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    const QString erog = dati(u"ArchErog.mdb"_s);
    ASSERT_EQ(
        SegnaleRipristino::LeggiSigillo(dirDati(), 1, true).confronta(SegnaleRipristino::Leggi(dirDati(), 1).sigillo),
        SegnaleRipristino::LetturaSigillo::Confronto::Stesso);
    switch (c.guasto) {
    case CasoGuasto::Tagliato: {
        // Cut in the middle of the seals' table's page.
        Connessione cn = ApriConnessione(erog);
        const auto radice = GetADOrs(u"SELECT rootpage FROM sqlite_master WHERE name = 'SigilliRipristino'"_s, cn);
        const auto pagina = GetADOrs(u"PRAGMA page_size"_s, cn);
        ASSERT_TRUE(radice && pagina && radice->conteggio() == 1);
        const qint64 dimensione = pagina->valore(0, 0).toLongLong();
        const qint64 taglio = (radice->valore(0, 0).toLongLong() - 1) * dimensione + dimensione / 2;
        cn.chiudi();
        ASSERT_TRUE(QFile::resize(erog, taglio));
        break;
    }
    case CasoGuasto::Svuotato: ASSERT_TRUE(QFile::resize(erog, 0)); break;
    case CasoGuasto::SenzaTabella: {
        Connessione cn = ApriConnessione(erog);
        ASSERT_TRUE(cn.esegui(u"DROP TABLE AnaErog"_s));
        cn.chiudi();
        break;
    }
    }
    const QMap<QString, QByteArray> lasciati = fileDaTenere(dirDati());
    const QString perche = QString::fromUtf8(c.perche);
    EXPECT_EQ(righe(avvio()), righe(QStringList{testoNonConcluso(perche)}));
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), "");
    EXPECT_EQ(righe(salva()),
              righe(u"Errore: 19 - Il ripristino dell'erogante 001 si è interrotto: sarà annullato o completato a un "
                    u"prossimo avvio del programma (ora %1). Dati non registrati (001ARC04.mdb)."_s.arg(perche)));
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), "");

    // The program's start says the same, then opens the employers database: the file cut short is left as it is
    // (its repair keeps the file as it was in ArchErog.mdx, and fails), one without employers is left unopened.
    // The restore stays as the kill left it, for a start that finds the database put back.
    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s, u"1"_s));
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    QApplication::processEvents();
    QStringList attesi{testoNonConcluso(perche)};
    if (c.poi)
        attesi << QString::fromUtf8(c.poi).replace(u"%1"_s, erog);
    EXPECT_EQ(righe(Fake::messaggi().testi()), righe(attesi));
    EXPECT_EQ(diversi(fileDaTenere(dirDati()), lasciati), c.guasto == CasoGuasto::Tagliato ? "ArchErog.mdx" : "");
}

// What a restore lock file says, as its holder (whose file another text has replaced) and as a start read it: an
// earlier version's lock only when the whole file is as that version wrote it (its process id alone on the first line,
// the program and the computer on the next), this version's by its heading; any other text is unreadable, as a
// damaged lock is, and names no holder, alive or not.
struct CasoTestoBlocco {
    const char* nome;
    QByteArray testo;
    BloccoRipristino::Possesso possesso;
    bool vivo;
    const char* computer;
};

class TestoBlocco : public AmbienteTest, public ::testing::WithParamInterface<CasoTestoBlocco> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, TestoBlocco,
    ::testing::Values(CasoTestoBlocco{"digitsThenGarbage", "6 \n\x01\x02garbage\n",
                                      BloccoRipristino::Possesso::Illeggibile, false, ""},
                      CasoTestoBlocco{"digitsThenGarbageOnTheirLine", "6garbage\nvarnel\nPC-ALTRO\n",
                                      BloccoRipristino::Possesso::Illeggibile, false, ""},
                      CasoTestoBlocco{"digitsAlone", "6\n", BloccoRipristino::Possesso::Illeggibile, false, ""},
                      CasoTestoBlocco{"anEarlierLockAndMore", "6\nvarnel\nPC-ALTRO\naltro\n",
                                      BloccoRipristino::Possesso::Illeggibile, false, ""},
                      CasoTestoBlocco{"aWholeEarlierLock", "@PID\nvarnel\n@COMPUTER\n",
                                      BloccoRipristino::Possesso::Altro, true, "@COMPUTER"},
                      CasoTestoBlocco{"aWholeEarlierLockWithoutTheLastNewline", "@PID\nvarnel\n@COMPUTER",
                                      BloccoRipristino::Possesso::Altro, true, "@COMPUTER"},
                      CasoTestoBlocco{
                          "thisVersionsLock",
                          "varnel-ripristino 1\ntitolare=0123456789abcdef\ncomputer=PC-ALTRO\nmacchina=m\navvio=a\n"
                          "pid=4242\n",
                          BloccoRipristino::Possesso::Altro, true, "PC-ALTRO"},
                      CasoTestoBlocco{"empty", "", BloccoRipristino::Possesso::Illeggibile, false, ""}),
    [](const ::testing::TestParamInfo<CasoTestoBlocco>& i) { return std::string(i.param.nome); });

TEST_P(TestoBlocco, IsAnEarlierVersionsLockOnlyWhenWhole)
{
    const CasoTestoBlocco& c = GetParam();
    // The earlier version's lock of a live process of this computer: this very one.
    const QString computer = QString::fromUtf8(c.computer).replace(u"@COMPUTER"_s, BloccoRipristino::NomeComputer());
    QByteArray testo = c.testo;
    testo.replace("@PID", QByteArray::number(QCoreApplication::applicationPid()))
        .replace("@COMPUTER", BloccoRipristino::NomeComputer().toUtf8());
    const QString dati = percorso(u"Dati"_s);
    ASSERT_TRUE(QDir().mkpath(dati));
    BloccoRipristino blocco(dati, 1);
    ASSERT_EQ(blocco.prendi(), BloccoRipristino::Presa::Presa);
    // Replaced whole, as another program's lock would be.
    scrivi(dati + u"/altro.tmp"_s, testo);
    ASSERT_TRUE(SostituisciFile(dati + u"/altro.tmp"_s, blocco.percorso()));
    const BloccoRipristino::Titolare t = BloccoRipristino::Stato(dati, 1);
    EXPECT_EQ(t.vivo, c.vivo);
    EXPECT_EQ(t.computer, computer);
    EXPECT_EQ(blocco.possesso(), c.possesso);
}

// The lock file of a running restore read as its holder asks whether it is still its own, inside an archive's write:
// unreadable once, the run goes on to its end; unreadable for longer than a moment, the run stops as a run taken
// over does (nothing more written, its marker left) and says that its lock file could not be read. The next start
// then undoes it.
struct CasoLettura {
    const char* nome;
    int volte;   // readings of the lock file that fail
    bool riuscito;
};

class BloccoIlleggibile : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoLettura> {};

INSTANTIATE_TEST_SUITE_P(Casi, BloccoIlleggibile,
                         ::testing::Values(CasoLettura{"once", 1, true},
                                           CasoLettura{"longerThanTheRunWaits", 1000000, false}),
                         [](const ::testing::TestParamInfo<CasoLettura>& i) { return std::string(i.param.nome); });

TEST_P(BloccoIlleggibile, IsAskedAgainAndNeverTakenForAnotherHolder)
{
    const CasoLettura& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    PuntiControllo::Installa([volte = c.volte, contati = std::make_shared<int>(0)](const QString& punto) {
        if (punto == u"ScritturaArchivio:sincronia"_s && ++*contati == 2)
            BloccoRipristino::SimulaLettureFallite(volte);
    });
    Fake::messaggi().mostrati.clear();
    const bool riuscito = ripristina();
    PuntiControllo::Installa({});
    BloccoRipristino::SimulaLettureFallite(0);
    const QStringList detti = Fake::messaggi().testi();
    EXPECT_EQ(riuscito, c.riuscito) << righe(detti);
    EXPECT_FALSE(detti.join(u'\n').contains(u"preso in carico"_s)) << righe(detti);
    if (c.riuscito) {
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
        return;
    }
    EXPECT_EQ(righe(detti),
              righe(QStringList{u"Ripristino dell'erogante 001 interrotto: il file Ripristino-001.lock, che riserva il "
                                u"ripristino a questo programma, non si è potuto leggere. Questo programma non ha "
                                u"scritto altro. Il ripristino sarà annullato o completato al prossimo avvio del "
                                u"programma; fino ad allora i dati dell'erogante non possono essere modificati."_s}));
    EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    EXPECT_EQ(righe(avvio()), righe(QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato "
                                                u"annullato: archivi come prima."_s}));
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
}

// Meanwhile another program replaced an archive the restore never wrote by an empty one and removed another, as an
// initialization run elsewhere did. Whichever undo runs, the run's own after a failure or a start's after a kill, it
// compares every archive that existed with its safety copy and writes back those that differ or are gone, and says
// "come prima" only then. One it cannot write back now (another program holds it) is named: the marker and the
// copies stay, and a later start ends the undo.
struct CasoAnnullo {
    const char* nome;
    bool diAvvio;   // the start's undo of a killed run, else the run's own
    bool tenuto;    // another program holds the replaced archive
};

class AnnulloCompleto : public RipristinoUfficioTest, public ::testing::WithParamInterface<CasoAnnullo> {};

INSTANTIATE_TEST_SUITE_P(Casi, AnnulloCompleto,
                         ::testing::Values(CasoAnnullo{"theRunsOwn", false, false},
                                           CasoAnnullo{"theRunsOwnWithAnArchiveHeld", false, true},
                                           CasoAnnullo{"aStarts", true, false},
                                           CasoAnnullo{"aStartsWithAnArchiveHeld", true, true}),
                         [](const ::testing::TestParamInfo<CasoAnnullo>& i) { return std::string(i.param.nome); });

TEST_P(AnnulloCompleto, PutsBackEveryArchiveThatExistedOrSaysWhichIsNot)
{
    const CasoAnnullo& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const QString fermo = percorso(u"fermo-tiene"_s), riprendi = percorso(u"riprendi-tiene"_s);
    QProcess tiene;
    // Archive 07 replaced by a new file renamed over it, archive 09 removed; the new 07 held when the case says so.
    const auto altroProgramma = [&] {
        const QString nuovo = percorso(u"nuovo07.mdb"_s);
        EXPECT_TRUE(QFile::copy(dati(u"001ARC05.mdb"_s), nuovo));
        EXPECT_EQ(
            std::rename(QFile::encodeName(nuovo).constData(), QFile::encodeName(dati(u"001ARC07.mdb"_s)).constData()),
            0);
        EXPECT_TRUE(QFile::remove(dati(u"001ARC09.mdb"_s)));
        if (!c.tenuto)
            return;
        avviaSuComputer(tiene, AltroPc, u"FiglioUfficio.DISABLED_TieneArchivio"_s,
                        variabili(percorso(u"esito-tiene"_s), {{u"VARNEL_PROVA_ARCHIVIO"_s, dati(u"001ARC07.mdb"_s)},
                                                               {u"VARNEL_PROVA_INIZIO"_s, u"BEGIN IMMEDIATE"_s},
                                                               {u"VARNEL_PROVA_FERMO"_s, fermo},
                                                               {u"VARNEL_PROVA_RIPRENDI"_s, riprendi}}),
                        radice());
        EXPECT_TRUE(AttendiSegnale(fermo)) << tiene.readAll().toStdString();
    };
    const QString annullato =
        u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s;
    if (c.diAvvio) {
        ApriConnessioneErog(0);
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        altroProgramma();
        const QStringList detti = avvio();
        if (c.tenuto) {
            EXPECT_EQ(righe(detti),
                      righe(QStringList{u"Il ripristino interrotto dell'erogante 001 non può ancora essere annullato: "
                                        u"l'archivio 001ARC07.mdb è in uso da un altro programma. Sarà annullato a un "
                                        u"prossimo avvio; fino ad allora i dati dell'erogante non possono essere "
                                        u"modificati."_s}));
        } else {
            EXPECT_EQ(righe(detti), righe(QStringList{annullato}));
        }
    } else {
        // The run fails writing its second archive, after another program did its work.
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"Ripristino:archivio"_s && !QFileInfo::exists(percorso(u"nuovo07.fatto"_s))) {
                Segnala(percorso(u"nuovo07.fatto"_s));
                altroProgramma();
                SimulaDiscoPieno(0);
            } else if (punto == u"Ripristino:annulla"_s) {
                SimulaDiscoPieno(-1);
            }
        });
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(ripristina());
        PuntiControllo::Installa({});
        SimulaDiscoPieno(-1);
        const QString detto = Fake::messaggi().testi().join(u'\n');
        if (c.tenuto)
            EXPECT_TRUE(detto.contains(u"Erogante 001: ripristino da completare: l'archivio 001ARC07.mdb è in uso da "
                                       u"un altro programma; sarà rimesso com'era e il ripristino sarà annullato al "
                                       u"prossimo avvio."_s))
                << detto.toStdString();
        else
            EXPECT_TRUE(detto.contains(u"Erogante 001: archivi come prima."_s)) << detto.toStdString();
    }
    if (c.tenuto) {
        // Nothing more was written; the marker and the copies wait for the next start.
        EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        EXPECT_FALSE(QFileInfo::exists(dati(u"001ARC09.mdb"_s)));
        Segnala(riprendi);
        ASSERT_TRUE(attendiFine(tiene));
        EXPECT_EQ(righe(avvio()), righe(QStringList{annullato}));
    }
    EXPECT_EQ(diverso(contenutiDati(dirDati()), prima), "");
    EXPECT_EQ(fileIn(dirDati()).filter(u"RipristinoInCorso"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// --- What a start and the options say beside another computer's restore -------------------------------------------

// A restore of another computer frozen with its heartbeat fresh: between two archives, inside an archive's write, or
// inside the merge's commit, which holds the employers database. A start here (the archive check on, the load's pick
// employer 1) says once where the restore runs, however many of its steps meet the restore; its archive check leaves
// the employer the restore holds alone, and the employers database it finds held is named in the restore's words,
// with its computer, and so is an archive held from readers in the Options' check of that data folder: no step
// promises a short wait. Woken, the restore ends whole.
struct CasoTenuto {
    const char* nome;
    const char* punto;
    const char* archivio;   // the archive the start's check finds held
    bool daiLettori;        // held from readers too: the Options' check finds it
};

class ArchivioDelRipristino : public ConProgramma, public ::testing::WithParamInterface<CasoTenuto> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, ArchivioDelRipristino,
    ::testing::Values(CasoTenuto{"betweenTwoArchives", "Ripristino:archivio:1", "001ARC05.mdb", false},
                      CasoTenuto{"insideAnArchivesWrite", "ScritturaArchivio:sincronia:2", "001ARC04.mdb", true},
                      CasoTenuto{"insideTheMergesCommit", "Ripristino:confermaUnione:1", "ArchErog.mdb", true}),
    [](const ::testing::TestParamInfo<CasoTenuto>& i) { return std::string(i.param.nome); });

TEST_P(ArchivioDelRipristino, IsSaidOnceAndInTheRestoresWords)
{
    const CasoTenuto& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QString esito = percorso(u"esito"_s), fermo = percorso(u"fermo"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                    variabili(esito, {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(c.punto)},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
    const QString inCorso = GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome);
    const QString tenuto = u"Ripristino dell'erogante 001 in corso sul computer %1: l'archivio %2 è in uso fino al "
                           u"termine del ripristino."_s.arg(AltroPc.nome, QString::fromLatin1(c.archivio));

    Fake::messaggi().mostrati.clear();
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    QApplication::processEvents();
    const QStringList avvio = Fake::messaggi().testi();
    EXPECT_EQ(avvio.count(inCorso), 1) << righe(avvio);
    // The start's archive check leaves an employer another clerk's operation holds alone: only the employers
    // database, which the start opens whatever employer is held, is met held.
    if (QString::fromLatin1(c.archivio) == u"ArchErog.mdb"_s) {
        EXPECT_TRUE(avvio.contains(tenuto)) << righe(avvio);
    } else {
        EXPECT_EQ(avvio.size(), 1) << righe(avvio);
    }
    EXPECT_EQ(righe(avvio).find("qualche istante"), std::string::npos) << righe(avvio);
    EXPECT_EQ(principale->SelErog()->CodErogante(), 0);

    if (c.daiLettori) {
        // The Options' check of the same data folder: refused in the same words, the folder kept as it was.
        const QString dati = DirDati;
        Fake::messaggi().mostrati.clear();
        {
            PilotaOpzioni pilota({[this](KovFrmOptions& d) {
                                      scegliCartella(d, dirDati());
                                      for (const QString& nome : {u"cmdPercorsoDati"_s, u"cmdOK"_s}) {
                                          auto* p = trova<QPushButton>(&d, nome);
                                          p->setFocus();
                                          QTest::keyClick(p, Qt::Key_Space);
                                      }
                                  },
                                  [](KovFrmOptions&) {}});
            trovaAzione(principale.get(), u"mnuF(3)"_s)->trigger();
            EXPECT_EQ(pilota.mostrati, 2);
        }
        EXPECT_EQ(righe(Fake::messaggi().testi()), righe(QStringList{tenuto}));
        EXPECT_EQ(DirDati, dati);
    }

    ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
    ASSERT_TRUE(attendiFine(altro));
    EXPECT_EQ(contenuto(esito).split('\n').value(0), "riuscito") << contenuto(esito).data();
}

// A start while another computer restores its last employer, before the restore's first write and in the middle of
// its writes: the restore is said once, no employer is open, and what needs one (the month window first of all)
// says so and opens nothing, so that nothing can be typed into the employer being restored.
class AvvioAccantoAlRipristino : public ConProgramma, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Punti, AvvioAccantoAlRipristino,
                         ::testing::Values("Ripristino:segnale:1", "Ripristino:archivio:1"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return QString::fromLatin1(i.param).section(u':', 1, 1).toStdString();
                         });

TEST_P(AvvioAccantoAlRipristino, OpensNoEmployerAndNoMonthWindow)
{
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QString esito = percorso(u"esito"_s), fermo = percorso(u"fermo"_s);
    QProcess altro;
    avviaSuComputer(altro, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                    variabili(esito, {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(GetParam())},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << altro.readAll().toStdString();
    auto sveglia = qScopeGuard([&altro] { ::kill(static_cast<pid_t>(altro.processId()), SIGCONT); });

    Fake::messaggi().mostrati.clear();
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    QApplication::processEvents();
    EXPECT_EQ(righe(Fake::messaggi().testi()),
              righe(QStringList{GuardiaScritture::TestoRipristinoInCorso(1, AltroPc.nome)}));
    EXPECT_EQ(principale->SelErog()->CodErogante(), 0);
    EXPECT_EQ(CodErogConnesso, 0);
    EXPECT_EQ(EroganteAperto(), 0);

    for (const char* voce : {"mnuInsert(2)", "mnuInsert(3)"}) {
        SCOPED_TRACE(voce);
        Fake::messaggi().mostrati.clear();
        trovaAzione(principale.get(), QString::fromLatin1(voce))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(Fake::messaggi().testi(),
                  QStringList{u"Nessun erogante è aperto: sceglierne uno nell'elenco EROGANTE e ripetere."_s});
        EXPECT_TRUE(principale->AreaFinestre()->subWindowList().isEmpty());
    }
    sveglia.dismiss();
    ::kill(static_cast<pid_t>(altro.processId()), SIGCONT);
    ASSERT_TRUE(attendiFine(altro));
}

// The same while another computer's start completes a restore killed after its merge: that start holds the
// restore's lock through the archive check, and not the employer's mark, which it leaves to the check.
TEST_F(ConProgramma, AStartBesideAnotherComputersCompletionOpensNoEmployer)
{
    // A set of an earlier version: its check has steps to run over the archives.
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    QThread::msleep(OltreLimiteBreve);
    const QString esito = percorso(u"esito"_s), fermo = percorso(u"fermo"_s);
    QProcess completa;
    avviaSuComputer(completa, TerzoPc, u"FiglioUfficio.DISABLED_Avvio"_s,
                    variabili(esito, {{u"VARNEL_PROVA_SOSPENDI"_s, u"ControlloIndici:erogante:1"_s},
                                      {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                    radice());
    ASSERT_TRUE(AttendiSegnale(fermo)) << completa.readAll().toStdString();
    auto sveglia = qScopeGuard([&completa] { ::kill(static_cast<pid_t>(completa.processId()), SIGCONT); });

    Fake::messaggi().mostrati.clear();
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi().count(GuardiaScritture::TestoRipristinoInCorso(1, TerzoPc.nome)), 1)
        << righe(Fake::messaggi().testi());
    EXPECT_EQ(principale->SelErog()->CodErogante(), 0);
    EXPECT_EQ(CodErogConnesso, 0);
    EXPECT_EQ(EroganteAperto(), 0);
    Fake::messaggi().mostrati.clear();
    trovaAzione(principale.get(), u"mnuInsert(2)"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Nessun erogante è aperto: sceglierne uno nell'elenco EROGANTE e ripetere."_s});
    EXPECT_TRUE(principale->AreaFinestre()->subWindowList().isEmpty());

    sveglia.dismiss();
    ::kill(static_cast<pid_t>(completa.processId()), SIGCONT);
    ASSERT_TRUE(attendiFine(completa));
}

// A start beside an interrupted restore that it cannot conclude now says so in one box, naming the cause once: the
// rest of the start does not say again that the archive is busy, nor call an unreadable employers database damaged.
// A frozen restore is guessed at only where a restore's lock named another computer. While the restore frozen in its
// merge may still hold the employers database, a save into it names that restore, its computer and what to do,
// with no promise of a short wait. A data folder that has lost its employers database is named with the file.
struct CasoUnaCausa {
    const char* nome;
    enum Tipo {
        UnioneFerma,                // frozen inside its merge's commit on another computer, taken over by a start here
        ScritturaFerma,             // frozen inside an archive's write on another computer, past its limit
        ErogantiIlleggibile,        // killed after its merge here; every read of the employers database fails
        SenzaErogantiIlleggibile,   // no restore; every read of the employers database fails
        ErogantiMancante            // killed at its second archive here; the employers database renamed away
    } tipo;
};

class UnaCausa : public ConProgramma, public ::testing::WithParamInterface<CasoUnaCausa> {
protected:
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        if (altro_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(altro_.processId()), SIGCONT);
            attendiFine(altro_);
        }
        ConProgramma::TearDown();
    }
    QProcess altro_;
};

INSTANTIATE_TEST_SUITE_P(
    Casi, UnaCausa,
    ::testing::Values(CasoUnaCausa{"employersDatabaseHeldByARestoreFrozenInItsMerge", CasoUnaCausa::UnioneFerma},
                      CasoUnaCausa{"anArchiveHeldByARestoreFrozenInItsWrite", CasoUnaCausa::ScritturaFerma},
                      CasoUnaCausa{"anUnreadableEmployersDatabase", CasoUnaCausa::ErogantiIlleggibile},
                      CasoUnaCausa{"anUnreadableEmployersDatabaseWithoutARestore",
                                   CasoUnaCausa::SenzaErogantiIlleggibile},
                      CasoUnaCausa{"aDataFolderThatLostItsEmployersDatabase", CasoUnaCausa::ErogantiMancante}),
    [](const ::testing::TestParamInfo<CasoUnaCausa>& i) { return std::string(i.param.nome); });

TEST_P(UnaCausa, IsSaidInOneBoxInWordsTheClerkCanActOn)
{
    const CasoUnaCausa& c = GetParam();
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const QString erog = dati(u"ArchErog.mdb"_s);
    const QString fermo = percorso(u"fermo"_s);
    const auto sospeso = [&](const char* punto) {
        avviaSuComputer(altro_, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                        variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_SOSPENDI"_s, QString::fromLatin1(punto)},
                                                         {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                        radice());
        ASSERT_TRUE(AttendiSegnale(fermo)) << altro_.readAll().toStdString();
        oltreIlLimite();
    };
    QStringList attesi;
    switch (c.tipo) {
    case CasoUnaCausa::UnioneFerma:
        sospeso("Ripristino:confermaUnione:1");
        attesi << testoNonConcluso(u"l'archivio eroganti (ArchErog.mdb) è in uso da un altro programma"_s);
        // The start that takes it over says why it cannot conclude it, rightly.
        ASSERT_EQ(righe(avvio()), righe(attesi));
        break;
    case CasoUnaCausa::ScritturaFerma:
        sospeso("ScritturaArchivio:sincronia:2");
        attesi << u"Il ripristino interrotto dell'erogante 001 non può ancora essere annullato: l'archivio "
                  u"001ARC04.mdb è in uso da un altro programma (un ripristino fermo sul computer %1?). Sarà annullato "
                  u"a un prossimo avvio; fino ad allora i dati dell'erogante non possono essere modificati."_s.arg(
                      AltroPc.nome);
        break;
    case CasoUnaCausa::ErogantiIlleggibile: {
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s);
        attesi << testoNonConcluso(u"l'archivio eroganti (ArchErog.mdb) non è leggibile (errore di lettura o "
                                   u"scrittura del disco o della cartella condivisa)"_s);
        break;
    }
    case CasoUnaCausa::SenzaErogantiIlleggibile: AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s); break;
    case CasoUnaCausa::ErogantiMancante: {
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        ASSERT_TRUE(QFile::rename(erog, percorso(u"ArchErog-altrove.mdb"_s)));
        attesi << u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile.\nNemmeno la "
                  u"cartella %3 contiene dati validi.\n\nVerrà avviata la funzione di impostazione."_s.arg(
                      dirDati(), erog, QDir(cartellaProgramma()).filePath(u"2026"_s));
        break;
    }
    }
    const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));

    Fake::messaggi().mostrati.clear();
    {
        // The set-up function the start opens for a folder without data: closed unchanged.
        std::optional<PilotaOpzioni> pilota;
        if (c.tipo == CasoUnaCausa::ErogantiMancante)
            pilota.emplace(QList<PilotaOpzioni::Passo>{[](KovFrmOptions& d) {
                auto* ok = trova<QPushButton>(&d, u"cmdOK"_s);
                ok->setFocus();
                QTest::keyClick(ok, Qt::Key_Space);
            }});
        principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        QApplication::processEvents();
    }
    const QStringList detti = Fake::messaggi().testi();
    if (c.tipo == CasoUnaCausa::SenzaErogantiIlleggibile) {
        ASSERT_EQ(detti.size(), 1) << righe(detti);
        EXPECT_TRUE(detti.first().startsWith(u"Impossibile leggere l'archivio degli eroganti %1 ("_s.arg(erog))
                    && detti.first().contains(u"errore di lettura o scrittura del disco o della cartella condivisa"_s)
                    && !detti.first().contains(u"disk I/O error"_s)
                    && detti.first().contains(u"Verificare la connessione alla cartella condivisa o il disco"_s))
            << righe(detti);
    } else {
        EXPECT_EQ(righe(detti), righe(attesi));
    }
    EXPECT_EQ(righe(detti).find("qualche istante"), std::string::npos) << righe(detti);
    EXPECT_EQ(righe(detti).find("danneggiato"), std::string::npos) << righe(detti);
    EXPECT_EQ(righe(detti).find("GetADOcn"), std::string::npos) << righe(detti);
    // Nothing of the restore was decided.
    EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), segnale);

    if (c.tipo == CasoUnaCausa::UnioneFerma) {
        // A save into the employers database meanwhile names the restore that may hold it.
        const Esito e = cnErog.esegui(u"INSERT INTO MemoEMENS (Codice) VALUES (2)"_s);
        ASSERT_FALSE(e);
        EXPECT_EQ(righe(TestoMostraErrore(0, e.errore())),
                  righe(u"Il ripristino dell'erogante 001 interrotto sul computer %1 non è concluso e potrebbe tenere "
                        u"occupato l'archivio degli eroganti (ArchErog.mdb): chiudere il programma sul computer %1 o "
                        u"riavviare quel computer, poi avviare di nuovo il programma."_s.arg(AltroPc.nome)));
    }
}

// The employers database held past the usual wait, plainly by another program's transaction or by another computer's
// restore frozen in its merge's commit. The new year's folder in the archive operations window says why nothing can
// be made, in the busy words naming the database (the restore's, with its computer, while that restore holds it):
// once as the window opens, where no error of the employer list comes before them, and again at "&Crea", which asks
// nothing and makes nothing.
struct CasoErogantiTenuti {
    const char* nome;
    bool ripristino;   // held by a restore frozen in its merge; else by a program's exclusive transaction
    const char* parole;
};

class ErogantiTenuti : public ConProgramma, public ::testing::WithParamInterface<CasoErogantiTenuti> {
protected:
    void TearDown() override
    {
        if (altro_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(altro_.processId()), SIGCONT);
            Segnala(percorso(u"riprendi"_s));
            attendiFine(altro_);
        }
        ConProgramma::TearDown();
    }
    // Another program of another computer holds the employers database in a transaction of its own until the end.
    void tieniErog()
    {
        const QString fermo = percorso(u"fermo"_s);
        avviaSuComputer(altro_, AltroPc, u"FiglioUfficio.DISABLED_TieneArchivio"_s,
                        variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_ARCHIVIO"_s, dati(u"ArchErog.mdb"_s)},
                                                         {u"VARNEL_PROVA_INIZIO"_s, u"BEGIN EXCLUSIVE"_s},
                                                         {u"VARNEL_PROVA_FERMO"_s, fermo},
                                                         {u"VARNEL_PROVA_RIPRENDI"_s, percorso(u"riprendi"_s)}}),
                        radice());
        ASSERT_TRUE(AttendiSegnale(fermo)) << altro_.readAll().toStdString();
    }
    QProcess altro_;
};

INSTANTIATE_TEST_SUITE_P(
    Casi, ErogantiTenuti,
    ::testing::Values(CasoErogantiTenuti{"byAnotherProgram", false,
                                         "Archivio in uso da un altro utente: riprovare tra qualche istante.\n"
                                         "ArchErog.mdb"},
                      CasoErogantiTenuti{"byARestoreFrozenInItsMerge", true,
                                         "Ripristino dell'erogante 001 in corso sul computer altro-pc: l'archivio "
                                         "ArchErog.mdb è in uso fino al termine del ripristino."}),
    [](const ::testing::TestParamInfo<CasoErogantiTenuti>& i) { return std::string(i.param.nome); });

TEST_P(ErogantiTenuti, TheNewYearsFolderSaysWhyNothingCanBeMade)
{
    const CasoErogantiTenuti& c = GetParam();
    ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s, u"1"_s));
    if (c.ripristino) {
        // The program starts beside the frozen restore (what its start says is another test's).
        faiInsieme();
        ApriConnessioneErog(0);
        const QString fermo = percorso(u"fermo"_s);
        avviaSuComputer(altro_, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s,
                        variabili(percorso(u"esito"_s), {{u"VARNEL_PROVA_SOSPENDI"_s, u"Ripristino:confermaUnione:1"_s},
                                                         {u"VARNEL_PROVA_FERMO"_s, fermo}}),
                        radice());
        ASSERT_TRUE(AttendiSegnale(fermo)) << altro_.readAll().toStdString();
        // As a new process: no employer open before the start, which opens none beside the held database.
        CodErogConnesso = 0;
        principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    } else {
        // The program starts on employer 1, then the other program takes the database.
        ApriConnessioneErog(0);
        principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        ASSERT_EQ(EroganteAperto(), 1);
        tieniErog();
    }
    QApplication::processEvents();
    const QString dati = DirDati;
    const QString parole = QString::fromUtf8(c.parole);

    Fake::messaggi().mostrati.clear();
    KovFrmDuplica* f = KovFrmDuplica::finestra();
    f->Init(NuovoAnno);
    QApplication::processEvents();
    EXPECT_EQ(righe(Fake::messaggi().testi()), righe(QStringList{parole}));
    auto* crea = trova<QPushButton>(f, u"cmdPulsanti(5)"_s);
    ASSERT_TRUE(crea->isVisibleTo(f));
    ASSERT_TRUE(crea->isEnabled());
    const QString nuova = percorso(u"2027"_s);
    trova<QLineEdit>(f, u"txtPercorso(3)"_s)->setText(nuova);

    Fake::messaggi().mostrati.clear();
    QTest::mouseClick(crea, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(righe(Fake::messaggi().testi()), righe(QStringList{parole}));
    EXPECT_FALSE(QFileInfo::exists(nuova));
    EXPECT_EQ(DirDati, dati);
}

// An employer picked while another program holds the employers database past the usual wait: refused in the busy
// words naming the database, and the program stays on the employer it has open.
class ErogantiTenutiAllaScelta : public ErogantiTenuti {};

TEST_F(ErogantiTenutiAllaScelta, APickSaysTheBusyWordsAndTheProgramStaysOnItsEmployer)
{
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
    ASSERT_TRUE(CreaArchiviProva(2));
    ASSERT_TRUE(Servizi::impostazioni().scrivi(u"TIRVO"_s, u"Settings"_s, u"DisabilitaControlloIndici"_s, u"1"_s));
    principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s, u"PAGHE002"_s}));
    principale->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(EroganteAperto(), 2);
    tieniErog();

    Fake::messaggi().mostrati.clear();
    auto* codici = trova<QComboBox>(principale->SelErog(), u"Cerca(0)"_s);
    codici->setFocus();
    Premi(codici, Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_EQ(
        righe(Fake::messaggi().testi()),
        righe(QStringList{u"Archivio in uso da un altro utente: riprovare tra qualche istante.\nArchErog.mdb"_s}));
    EXPECT_EQ(codici->currentText(), u"002"_s);
    EXPECT_EQ(principale->SelErog()->CodErogante(), 2);
    EXPECT_EQ(CodErogConnesso, 2);
    EXPECT_EQ(EroganteAperto(), 2);
}

// --- Operations that rewrite an employer's archives beside another computer -----------------------------------
//
// They hold its mark exclusive for their whole length: the initialization in every mode, the year-end reset, a new
// year's folder written over a data folder in use. The other program, of another computer reaching the data folder
// through a link, has the employer open, restores it (stopped at its second archive, or killed there), or keeps one
// of its archives in a write without any mark. The operation leaves that employer as it was, says which one and
// why, and does the others; the other program then ends what it was doing with nothing lost.

// A clerk with employer 1 open, idle until told; then he saves a worker's name through his open archive.
TEST(FiglioEsclusivo, DISABLED_ApreESalva)
{
    preparaFiglio();
    CodErogConnesso = static_cast<short>(qEnvironmentVariableIsEmpty("VARNEL_PROVA_EROGANTE")
                                             ? 1
                                             : qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE"));
    ASSERT_TRUE(ApriConnessioniERO(-1));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
    const Esito e = cnARC04.esegui(u"UPDATE AnaDP SET cogd = 'Salvato dopo' WHERE CodDipendente = 101"_s);
    if (!e)
        Servizi::messaggi().avviso(e.descrizione());
    (void)ApriConnessioniERO(0);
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

// Employer 1 of the restore's fixture with its set made and changed since, employer 2 beside it; another program of
// another computer on employer 1 as each case says.
class OperazioniEsclusive : public RipristinoUfficioTest {
protected:
    void SetUp() override
    {
        RipristinoUfficioTest::SetUp();
        ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Due', 'DUE', -1)"_s));
        ASSERT_TRUE(CreaArchiviProva(2));
        ASSERT_TRUE(CopiaModelloProva(2, 9));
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
        (void)ApriConnessioniERO(0);
        ApriConnessioniGEN(0);
        RipristinoUfficioTest::TearDown();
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
        altre.insert(u"VARNEL_PROVA_FERMO"_s, fermo_);
        altre.insert(u"VARNEL_PROVA_RIPRENDI"_s, riprendi_);
        if (codiceAltro_ != 1)
            altre.insert(u"VARNEL_PROVA_EROGANTE"_s, QString::number(codiceAltro_));
        avviaSuComputer(altro_, AltroPc, figlio, variabili(esito_, altre), radice());
        if (tipo != Altro::RipristinoInterrotto) {
            ASSERT_TRUE(AttendiSegnale(fermo_)) << altro_.readAll().toStdString();
            return;
        }
        ASSERT_TRUE(attendiFine(altro_));
        ASSERT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s))) << altro_.readAll().toStdString();
        // Its computer's heartbeat still past the limit: the next start here will undo it.
        oltreIlLimite();
    }

    // The other program goes on to its end: the restore ends whole, the clerk's save is in the archive of `cartella`.
    void concludiAltro(const QString& cartella)
    {
        if (tipo_ == Altro::RipristinoInterrotto) {
            // The next start undoes it: the employer as before the restore.
            EXPECT_EQ(avvioSuccessivo(), 1);
            EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(u"RipristinoInCorso-001.txt"_s)));
            EXPECT_EQ(righe(RigheQuery(QDir(cartella).filePath(u"001ARC04.mdb"_s),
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
            EXPECT_EQ(righe(rags(QDir(cartella).filePath(u"ArchErog.mdb"_s))), "Alfa");
            EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(u"RipristinoInCorso-001.txt"_s)));
            break;
        case Altro::Aperto:
            EXPECT_EQ(righe(RigheQuery(QDir(cartella).filePath(u"001ARC04.mdb"_s),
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
    int codiceAltro_ = 1;   // the employer a clerk's program (Altro::Aperto) opens
    QProcess altro_;
    QString esito_, fermo_, riprendi_;
    std::unique_ptr<frmMain> principale_;
};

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
    EXPECT_EQ(righe(Fake::messaggi().ultimo()), righe(u"Inizializzazione non eseguita correttamente!\n"_s + detto));
    EXPECT_EQ(diverso(erogante1(dirDati()), prima), "");
    // Employer 2 is done, and open again as before.
    if (c.casella == 0) {
        EXPECT_EQ(righe(RigheQuery(PercorsoArchivio(2, 4), u"SELECT CodDipendente FROM AnaDP"_s)), righe(modello04));
        EXPECT_FALSE(QFileInfo::exists(PercorsoArchivio(2, 9)));
    } else {
        EXPECT_EQ(righe(RigheQuery(PercorsoArchivio(2, 4), u"SELECT CodDipendente FROM AnaDP"_s)), "1");
    }
    EXPECT_EQ(EroganteAperto(), 2);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"002ARC04.mdb"_s);

    concludiAltro(dirDati());
}

// --- The year-end reset ---------------------------------------------------------------------------------------

// The reset of employers 1 and 2 while the other program holds employer 1: refused as a whole in words that say why,
// nothing of either changed and neither archive 24 moved aside, employer 2's no more than the held one's.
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
    ASSERT_TRUE(CopiaModelloProva(1, 24));
    ASSERT_TRUE(CopiaModelloProva(2, 24));
    avviaAltro(GetParam().altro);
    const QMap<QString, QString> prima = erogante1(dirDati());
    // Employer 1's archives are held by the other program (a restore holds them locked): only employer 2's are read.
    const QMap<QString, QString> prima2 = contenutiDati(dirDati(), u"002"_s);

    StatoOperazioniArchivi s;
    s.TipoOperazione = AzzeramentoAnno;
    s.LeggiElencoErog(u"001002"_s);
    ProgressoFinto avanzamento;
    ContestoOperazione contesto{s, avanzamento};
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    ASSERT_TRUE(AzzeramentoAnnuale::AzzeramentoAnnoPrecedente(contesto));
    EXPECT_EQ(righe(Fake::messaggi().ultimo()), righe(perche(u"azzeramento non eseguito"_s)));
    EXPECT_EQ(diverso(erogante1(dirDati()), prima), "");
    EXPECT_TRUE(QFileInfo::exists(dati(u"001ARC24.mdb"_s)));
    EXPECT_EQ(diverso(contenutiDati(dirDati(), u"002"_s), prima2), "");
    EXPECT_TRUE(QFileInfo::exists(dati(u"002ARC24.mdb"_s)));

    concludiAltro(dirDati());
}

// The reset of employers 1 and 2 asked while nobody holds them; another computer's clerk opens employer 2 as the
// question waits: the reset is refused as a whole, employer 1 no more reset than 2.
TEST_F(OperazioniEsclusive, AResetWhoseSecondEmployerIsTakenAfterTheQuestionResetsNone)
{
    ASSERT_TRUE(CopiaModelloProva(1, 24));
    ASSERT_TRUE(CopiaModelloProva(2, 24));
    const QMap<QString, QString> prima1 = erogante1(dirDati());
    const QMap<QString, QString> prima2 = contenutiDati(dirDati(), u"002"_s);
    codiceAltro_ = 2;
    Fake::messaggi().alMostrare = [this](const Servizi::Messaggio& m) {
        if (m.testo.startsWith(u"Si desidera veramente azzerare"_s) && altro_.state() == QProcess::NotRunning)
            avviaAltro(Altro::Aperto);
    };
    StatoOperazioniArchivi s;
    s.TipoOperazione = AzzeramentoAnno;
    s.LeggiElencoErog(u"001002"_s);
    ProgressoFinto avanzamento;
    ContestoOperazione contesto{s, avanzamento};
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    ASSERT_TRUE(AzzeramentoAnnuale::AzzeramentoAnnoPrecedente(contesto));
    Fake::messaggi().alMostrare = {};
    ASSERT_NE(altro_.state(), QProcess::NotRunning);
    EXPECT_EQ(righe(Fake::messaggi().ultimo()),
              righe(u"Erogante 002 in uso da un altro utente: azzeramento non eseguito. Gli altri utenti devono "
                    u"scegliere un altro erogante o chiudere il programma."_s));
    EXPECT_EQ(diverso(erogante1(dirDati()), prima1), "");
    EXPECT_TRUE(QFileInfo::exists(dati(u"001ARC24.mdb"_s)));
    EXPECT_TRUE(QFileInfo::exists(dati(u"002ARC24.mdb"_s)));
    EXPECT_EQ(diverso(contenutiDati(dirDati(), u"002"_s), prima2), "");
    Segnala(riprendi_);
    ASSERT_TRUE(attendiFine(altro_));
}

// --- The new year's folder ------------------------------------------------------------------------------------

// The new year's folder made again over one where a clerk already works on employer 1: refused as a whole, nothing
// of it is replaced, employer 2's files (changed in the source since) no more than the held one's, and the clerk's
// later save is in his archive.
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
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(2, 4));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd, Flst) VALUES (150, 'Nuovo', -1)"_s));
        cn.chiudi();
    }
    ASSERT_NE(impronta(PercorsoArchivio(2, 4)), impronta(QDir(nuova).filePath(u"002ARC04.mdb"_s)));

    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_FALSE(CartelleAnno::CreaNuovaCartella(s, avanzamento, nuova, true));
    EXPECT_EQ(righe(Fake::messaggi().ultimo()),
              righe(perche(u"copia nella cartella %1 non eseguita"_s.arg(QDir::toNativeSeparators(nuova)))));
    EXPECT_EQ(diverso(contenutiDati(nuova), prima), "");

    concludiAltro(nuova);
}

// A new year's folder beside another computer's restore of employer 1, which it copies: made while the restore is
// frozen before its last archive, it is refused as a whole in words that name employer 1 and the restore, nothing
// of it made and the data folder the old one; begun just before the restore, it has employer 1 whole as before the
// restore (its archives and its row), the restore being refused meanwhile and done once the folder is made.
struct CasoNuovoAnno {
    const char* nome;
    bool congelato;   // the restore is under way (frozen) when the folder is asked for, else it starts midway
};

void PrintTo(const CasoNuovoAnno& c, std::ostream* os) { *os << c.nome; }

class NuovoAnnoRipristino : public OperazioniEsclusive, public ::testing::WithParamInterface<CasoNuovoAnno> {};

INSTANTIATE_TEST_SUITE_P(Casi, NuovoAnnoRipristino,
                         ::testing::Values(CasoNuovoAnno{"whileARestoreRuns", true},
                                           CasoNuovoAnno{"justBeforeARestore", false}),
                         [](const ::testing::TestParamInfo<CasoNuovoAnno>& i) { return std::string(i.param.nome); });

TEST_P(NuovoAnnoRipristino, HasEachEmployerWholeOrIsRefusedAsAWhole)
{
    const CasoNuovoAnno& c = GetParam();
    ApriConnessioniGEN(-1);
    const QString nuova = percorso(u"2027"_s);
    // The other computer's restore run to its end; its first line.
    const auto ripristino = [this](const QString& esito) {
        QProcess p;
        avviaSuComputer(p, AltroPc, u"FiglioUfficio.DISABLED_Ripristina"_s, variabili(esito), radice());
        EXPECT_TRUE(attendiFine(p));
        return contenuto(esito).split('\n').value(0);
    };
    QByteArray primo;
    if (c.congelato) {
        avviaAltro(Altro::Ripristino);
    } else {
        faiInsieme();
        cambiaDopoInsieme();
        // The restore is asked for once the first file is copied, and has ended before the next is.
        PuntiControllo::Installa([&, avviato = false](const QString& punto) mutable {
            if (punto != u"CreaNuovaCartella:copiato"_s || std::exchange(avviato, true))
                return;
            primo = ripristino(percorso(u"esito-durante"_s));
        });
    }
    const auto toglie = qScopeGuard([] { PuntiControllo::Installa({}); });
    const QString dirPrima = DirDati;

    StatoOperazioniArchivi s;
    s.TipoOperazione = NuovoAnno;
    s.NumUtente = 1;
    s.CartellaOrigine = DirDati;
    s.ListaFile = CartelleAnno::CalcolaParametri(NuovoAnno, DirDati, 1, {}).file;
    s.Scelte.percorso[3] = nuova;
    ProgressoFinto avanzamento;
    ContestoOperazione contesto{s, avanzamento};
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().risposte = {Servizi::Risposta::Si, Servizi::Risposta::No};
    EXPECT_TRUE(CartelleAnno::CreaNuovoAnno(contesto));
    PuntiControllo::Installa({});
    QStringList detti = Fake::messaggi().testi();
    if (!detti.isEmpty())
        detti.removeFirst();   // the question

    if (c.congelato) {
        EXPECT_EQ(righe(detti), righe(QStringList{perche(u"creazione della nuova cartella non eseguita"_s),
                                                  u"Errori durante la copia o copia non eseguita!"_s}));
        EXPECT_FALSE(QFileInfo::exists(nuova));
        EXPECT_EQ(DirDati, dirPrima);
        concludiAltro(dirDati());
        return;
    }
    EXPECT_EQ(detti.value(0).section(u'\n', 0, 0), u"Operazioni eseguite."_s) << righe(detti);
    DirDati = dirPrima;
    ApriConnessioneErog(0);
    ApriConnessioneErog(-1);
    EXPECT_EQ(primo, "fallito");
    EXPECT_EQ(righe(RigheQuery(QDir(nuova).filePath(u"001ARC04.mdb"_s),
                               u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s)),
              "Cambiato");
    EXPECT_EQ(righe(RigheQuery(QDir(nuova).filePath(u"001ARC09.mdb"_s),
                               u"SELECT count(*) FROM sqlite_master WHERE name = 'Dopo'"_s)),
              "1");
    EXPECT_EQ(rags(QDir(nuova).filePath(u"ArchErog.mdb"_s)), u"Beta"_s);
    // Let go, the restore runs.
    EXPECT_EQ(ripristino(percorso(u"esito-dopo"_s)), "riuscito");
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
}

// --- The employer deletion and duplication --------------------------------------------------------------------

// An operation of the employer window on employer 1 whose restore on another computer was killed, or beside a clerk
// who has it open: refused in the words the initialization gives, employer 1 as it was. The next start then puts
// back the archives of an employer that is still listed, and nothing of an unlisted one is ever in the folder.
struct CasoOperazioneErogante {
    const char* nome;
    Altro altro;
    bool duplicazione;   // of 1 into 3, else the deletion of 1
};

class OperazioneEroganteEsclusiva : public OperazioniEsclusive,
                                    public ::testing::WithParamInterface<CasoOperazioneErogante> {
protected:
    // The archives of the data folder whose employer the employers database does not list.
    QStringList senzaErogante() const
    {
        const QStringList elencati = RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice FROM AnaErog"_s);
        QStringList orfani;
        for (const QString& f : QDir(dirDati()).entryList({u"???ARC*.mdb"_s}, QDir::Files))
            if (!elencati.contains(QString::number(f.left(3).toInt())))
                orfani << f;
        return orfani;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Casi, OperazioneEroganteEsclusiva,
    ::testing::Values(CasoOperazioneErogante{"deletionAfterAKilledRestore", Altro::RipristinoInterrotto, false},
                      CasoOperazioneErogante{"duplicationAfterAKilledRestore", Altro::RipristinoInterrotto, true},
                      CasoOperazioneErogante{"deletionBesideAClerk", Altro::Aperto, false}),
    [](const ::testing::TestParamInfo<CasoOperazioneErogante>& i) { return std::string(i.param.nome); });

TEST_P(OperazioneEroganteEsclusiva, IsRefusedAndTheNextStartBringsBackNothingOfAnUnlistedEmployer)
{
    const CasoOperazioneErogante& c = GetParam();
    avviaAltro(c.altro);
    const QMap<QString, QString> prima = erogante1(dirDati());

    const Esito e = c.duplicazione ? OperazioniErogante::DuplicaErogante(cnErog, 1, 3, u"prova"_s, QDate(2026, 12, 14))
                                   : OperazioniErogante::EliminaErogante(cnErog, 1);
    EXPECT_FALSE(e);
    if (!e) {
        EXPECT_EQ(e.errore().numero, OperazioniErogante::ErroreInUso);
    }
    EXPECT_EQ(righe(e.descrizione()),
              righe(perche(c.duplicazione ? u"duplicazione non eseguita"_s : u"eliminazione non eseguita"_s)));
    EXPECT_EQ(diverso(erogante1(dirDati()), prima), "");
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice FROM AnaErog WHERE Codice = 3"_s), QStringList());

    concludiAltro(dirDati());
    EXPECT_EQ(senzaErogante(), QStringList());
}

// A mark that cannot be asked (a folder in its place, which no account can lock) is nobody's hold: every place that
// holds employer 1 says so, naming the file and why, never another user, and nothing of employer 1 changes.
TEST_F(OperazioniEsclusive, AMarkThatCannotBeAskedIsSaidAsSuchEverywhere)
{
    faiInsieme();
    ApriConnessioniGEN(-1);
    ASSERT_TRUE(QDir().mkdir(SegnoErogante(1)));
    const QMap<QString, QString> prima = erogante1(dirDati());
    const QString causa = u"Impossibile usare il file di segnalazione %1 dell'erogante 001: al suo posto c'è una "
                          u"cartella. Controllare i permessi della cartella dei dati (ogni utente deve poter scrivere "
                          u"i file che contiene) e riprovare.\n"_s.arg(QDir::toNativeSeparators(SegnoErogante(1)));
    const struct Caso {
        const char* nome;
        std::function<QString()> esegui;   // the words said
        QString detto;
    } casi[] = {
        {"opening",
         [] {
             CodErogConnesso = 1;
             return ApriConnessioniERO(-1).descrizione();
         },
         u"L'erogante 001 non può essere aperto ora."_s},
        {"deletion", [] { return OperazioniErogante::EliminaErogante(cnErog, 1).descrizione(); },
         u"Eliminazione non eseguita."_s},
        {"initialization",
         [] { return InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1)).descrizione(); },
         u"Inizializzazione non eseguita."_s},
        {"archiveOperation",
         [] {
             EXPECT_EQ(SegnoPerOperazione(1, u"Titolo"_s), nullptr);
             return Fake::messaggi().ultimo();
         },
         u"L'erogante 001 non è stato elaborato."_s},
        {"archiveCheck",
         [] {
             AggiornaVersioni::ControlloIndici(0, true, false);
             return Fake::messaggi().testi().value(0);
         },
         u"L'erogante 001 non è stato controllato."_s},
        {"restore",
         [this] {
             ripristina();
             return Fake::messaggi().testi().value(0);
         },
         u"Ripristino non eseguito."_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        EXPECT_EQ(righe(c.esegui()), righe(causa + c.detto));
        EXPECT_EQ(diverso(erogante1(dirDati()), prima), "");
    }
}

} // namespace
