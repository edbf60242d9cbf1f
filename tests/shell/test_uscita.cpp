#include "data/Database.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

// Run only as a child of the tests below: the process then ends as the program does, with whatever the start
// and the exit left behind for the destruction of the globals.
class FiglioUscita : public AmbienteProgramma {};

TEST_F(FiglioUscita, DISABLED_AvvioEdEsci)
{
    auto finestra = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    ASSERT_TRUE(cnARC04.aperta());
    ASSERT_TRUE(finestra->Esci());
}

TEST_F(FiglioUscita, DISABLED_AvvioSenzaChiudere)
{
    auto finestra = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    ASSERT_TRUE(cnARC04.aperta());
    ASSERT_TRUE(cnErog.aperta());
}

namespace {

// Runs one of the tests above in a child process with freed memory scribbled over.
void eseguiFiglio(const QString& test)
{
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MALLOC_PERTURB_"_s, u"165"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A run left open on purpose leaves Qt's own connection data to the end of the process: only the exit counts.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioUscita.DISABLED_"_s + test});
    ASSERT_TRUE(figlio.waitForFinished(60000));
    const QString uscita = QString::fromLocal8Bit(figlio.readAll());
    EXPECT_EQ(figlio.exitStatus(), QProcess::NormalExit) << uscita.toStdString();
    EXPECT_EQ(figlio.exitCode(), 0) << uscita.toStdString();
    EXPECT_TRUE(uscita.contains(u"[  PASSED  ] 1 test"_s)) << uscita.toStdString();
}

} // namespace

TEST(Uscita, StartAndExitEndTheProcessCleanly) { eseguiFiglio(u"AvvioEdEsci"_s); }

TEST(Uscita, ConnectionsLeftOpenAtTheEndDoNotOutliveTheirRegistry) { eseguiFiglio(u"AvvioSenzaChiudere"_s); }
