// The initialization "Totale" beside other processes: an employer deleted by another program while the "Totale"
// waits for its mark is left alone and named.

#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "schema/InizializzaArchivi.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/FinestreProva.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Another clerk's deletion of employer 1, which stays a while after it has taken the employer's mark: it says so
// (VARNEL_PROVA_FERMO) and goes on after a second and a half.
TEST(FiglioInizializza, DISABLED_Elimina)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    PuntiControllo::Installa([](const QString& punto) {
        if (punto != u"EliminaErogante:accantonato"_s || QFile::exists(qEnvironmentVariable("VARNEL_PROVA_FERMO")))
            return;
        Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
        QThread::msleep(1500);
    });
    const Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s));
    ASSERT_TRUE(cn.aperta());
    const Esito e = OperazioniErogante::EliminaErogante(cn, 1);
    EXPECT_TRUE(e) << e.descrizione().toStdString();
}

class InizializzazioneInterrotta : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        CodErogConnesso = 0;
    }
    void TearDown() override
    {
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString arc(int n) const { return PercorsoArchivio(1, n); }
    QString modello(int n) const { return QDir(cartellaProgramma()).filePath(u"TirvoGen%1.mdb"_s.arg(n)); }
    QMap<QString, QString> variabili() const
    {
        return {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                {u"VARNEL_PROVA_DATI"_s, dirDati()},
                {u"TMPDIR"_s, radice()},
                {u"VARNEL_PROVA_FERMO"_s, percorso(u"fermo"_s)}};
    }
};

TEST_F(InizializzazioneInterrotta, AnEmployerDeletedWhileTheTotaleWaitsIsLeftAloneAndNamed)
{
    ASSERT_TRUE(QFile::exists(arc(4)));
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const QMap<QString, QString> v = variabili();
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        env.insert(it.key(), it.value());
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::MergedChannels);
    altro.start(QCoreApplication::applicationFilePath(), {u"--gtest_also_run_disabled_tests"_s,
                                                          u"--gtest_filter=FiglioInizializza.DISABLED_Elimina"_s});
    ASSERT_TRUE(AttendiSegnale(percorso(u"fermo"_s))) << altro.readAll().toStdString();

    InizializzazioneArchivi op;
    op.ElencoErog = u"001"_s;
    InizializzazioneArchivi::Caselle caselle{};
    caselle[0] = true;
    const Esito e = op.Esegui(caselle, {}, {}, {});
    ASSERT_TRUE(altro.waitForFinished(60000));
    EXPECT_EQ(altro.exitCode(), 0) << altro.readAll().toStdString();

    EXPECT_TRUE(e) << e.descrizione().toStdString();
    EXPECT_EQ(op.Rifiuti, QStringList{InizializzazioneArchivi::TestoEroganteAssente(1)});
    EXPECT_EQ(op.Rifiuti.value(0),
              u"L'erogante 001 non è più presente nell'archivio degli eroganti: inizializzazione non eseguita."_s);
    EXPECT_TRUE(op.Falliti.isEmpty()) << op.Falliti.join(u'\n').toStdString();
    // Nothing of it written: no archive of the deleted employer, nothing beside.
    EXPECT_EQ(QDir(dirDati()).entryList({u"001*"_s, u"Inizializzazione*"_s}, QDir::Files | QDir::Dirs | QDir::Hidden),
              QStringList());
}

} // namespace
