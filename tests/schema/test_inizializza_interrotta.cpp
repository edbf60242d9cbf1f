// The initialization "Totale" beside other processes: killed after any of its writes, the next start finds employer
// 1 with every archive as before it or every archive as it makes them (or refuses it in words until a "Totale" of it
// ends), never the templates' 04 beside the old 09; and an employer deleted by another program while the "Totale"
// waits for its mark is left alone and named.

#include "data/Database.h"
#include "data/SegnaleInizializzazione.h"
#include "data/Utilita.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "schema/InizializzaArchivi.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/FinestreProva.h"
#include "support/PresaProva.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The "Totale" of employer 1 in a process of its own, killed at VARNEL_PROVA_PUNTO.
TEST(FiglioInizializza, DISABLED_Totale)
{
    // Runs only when the parent starts this binary with disabled tests enabled and this filter.
    // Both folders come from the parent's environment.
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    FermaAlPunto();
    const Esito e = InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1));
    EXPECT_TRUE(e) << e.descrizione().toStdString();
}

// Another clerk's deletion of employer 1, which stays a while after it has taken the employer's mark: it says so
// (VARNEL_PROVA_FERMO) and goes on after a second and a half.
TEST(FiglioInizializza, DISABLED_Elimina)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    // Acts only at "EliminaErogante:accantonato" and only while the marker file is absent. The
    // first pass creates the marker for the parent to see and then waits 1.5 seconds; later passes
    // find the marker and return at once.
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

// No employer is connected (CodErogConnesso = 0), so the test holds no archive of employer 1 while
// a child or the start-up recovery works on it.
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
    // Environment for the children: the two folders, TMPDIR under the test root, and the marker
    // path of the deletion child.
    QMap<QString, QString> variabili() const
    {
        return {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                {u"VARNEL_PROVA_DATI"_s, dirDati()},
                {u"TMPDIR"_s, radice()},
                {u"VARNEL_PROVA_FERMO"_s, percorso(u"fermo"_s)}};
    }

    // Employer 1 made again with a worker of its own and attendance rows: archives 04, 05, 07 and 09.
    void prepara()
    {
        // Removes employer 1's archives, leftover "InizializzazioneInCorso-*" files and
        // "Inizializzazione-*" folders, so that every case starts from the same state.
        QDir dati(dirDati());
        for (const QString& f : dati.entryList({u"001ARC*"_s, u"InizializzazioneInCorso-*"_s}, QDir::Files))
            ASSERT_TRUE(dati.remove(f));
        for (const QString& c : dati.entryList({u"Inizializzazione-*"_s}, QDir::Dirs))
            ASSERT_TRUE(QDir(dati.filePath(c)).removeRecursively());
        for (short n : {4, 5, 7, 9})
            ASSERT_TRUE(CopiaModelloProva(1, n));
        ASSERT_TRUE(ApriConnessione(arc(4)).esegui(u"INSERT INTO AnaDP (CodDipendente) VALUES (2)"_s));
        ASSERT_TRUE(ApriConnessione(arc(9)).esegui(
            u"INSERT INTO GesPresenze (CodDipendente, Codi) VALUES (1, 1), (2, 1), (2, 2)"_s));
    }

    // Employer 1 as the test sees it: its files, its workers, its attendance rows, what the run left beside them.
    struct Stato {
        QStringList file, lavoratori, presenze, resti;
    };
    // Hidden files are listed too, so journals show up. presenze stays empty when archive 9 does
    // not exist, and resti holds whatever markers or folders a run left behind.
    Stato stato() const
    {
        const QDir dati(dirDati());
        Stato s;
        s.file = dati.entryList({u"001*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
        s.lavoratori = RigheQuery(arc(4), u"SELECT CodDipendente FROM AnaDP ORDER BY 1"_s);
        if (QFile::exists(arc(9)))
            s.presenze = RigheQuery(arc(9), u"SELECT CodDipendente, Codi FROM GesPresenze ORDER BY 1, 2"_s);
        s.resti = dati.entryList({u"InizializzazioneInCorso-*"_s, u"Inizializzazione-*"_s},
                                 QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        return s;
    }
    // One string per state, so a mismatch prints every part of both states at once.
    static std::string testo(const Stato& s)
    {
        return (QStringList{u"file: "_s + s.file.join(u' '), u"lavoratori: "_s + s.lavoratori.join(u' '),
                            u"presenze: "_s + s.presenze.join(u' '), u"resti: "_s + s.resti.join(u' ')})
            .join(u'\n')
            .toStdString();
    }
    // The employer opened as a clerk opens it: empty when it opens, else the words of the refusal.
    static QString apertura()
    {
        // Leaves employer 1 as the connected one and closes right after opening, so that the
        // archives are free again for the next step of the test.
        CodErogConnesso = 1;
        const Esito e = ApriConnessioniERO(-1);
        (void)ApriConnessioniERO(0);
        return e ? QString() : e.descrizione();
    }
};

// Prima: the state equals the one before the run, with no message. Fatta: it equals a finished
// Totale. Rifiutata: the employer is refused in words.
enum class Dopo { Prima, Fatta, Rifiutata };

struct Interruzione {
    const char* punto;   // "name:n"
    Dopo atteso;
    bool copiaGuasta = false;   // a copy the marker names spoilt before the start
};

// A Totale run in-process first records the finished state: archives 04, 05 and 07, the template's
// workers and no leftovers. Each case then resets, runs the child Totale killed at its point,
// optionally spoils the prepared copy, and runs the start-up recovery. The result is compared with
// the expected outcome.
TEST_F(InizializzazioneInterrotta, AKilledTotaleLeavesEveryArchiveBeforeOrAfterOrARefusalInWords)
{
    prepara();
    const Stato prima = stato();
    ASSERT_TRUE(InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1)));
    const Stato fatta = stato();
    ASSERT_EQ(fatta.lavoratori, RigheQuery(modello(4), u"SELECT CodDipendente FROM AnaDP ORDER BY 1"_s));
    ASSERT_EQ(fatta.file, (QStringList{u"001ARC04.mdb"_s, u"001ARC05.mdb"_s, u"001ARC07.mdb"_s}));
    ASSERT_TRUE(fatta.resti.isEmpty());

    const Interruzione casi[] = {
        {"Inizializzazione:copia:1", Dopo::Prima},
        {"Inizializzazione:copia:3", Dopo::Prima},
        {"Inizializzazione:segnale:1", Dopo::Fatta},
        {"ScritturaArchivio:sincronia:1", Dopo::Fatta},
        {"Inizializzazione:scritto:1", Dopo::Fatta},
        {"ScritturaArchivio:conferma:2", Dopo::Fatta},
        {"Inizializzazione:scritto:3", Dopo::Fatta},
        {"Inizializzazione:tolto:1", Dopo::Fatta},
        {"Inizializzazione:concluso:1", Dopo::Fatta},
        {"Inizializzazione:scritto:1", Dopo::Rifiutata, true},
    };
    for (const Interruzione& c : casi) {
        SCOPED_TRACE(std::string(c.punto) + (c.copiaGuasta ? " (a copy spoilt)" : ""));
        prepara();
        QMap<QString, QString> v = variabili();
        v.insert(u"VARNEL_PROVA_PUNTO"_s, QString::fromLatin1(c.punto));
        const EsitoFiglio figlio = EseguiFiglio(u"FiglioInizializza.DISABLED_Totale"_s, v);
        // The child must have been killed at its point, not have finished. Its output is printed
        // if it was not.
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        if (c.copiaGuasta) {
            // The marker gives the folder of the prepared copies. Six bytes are written at offset
            // 100 of its 001ARC05.mdb copy.
            const auto l = SegnaleInizializzazione::Leggi(dirDati(), 1);
            ASSERT_TRUE(l.valido) << l.motivo.toStdString();
            QFile copia(QDir(QDir(dirDati()).filePath(l.segnale.cartella)).filePath(u"001ARC05.mdb"_s));
            ASSERT_TRUE(copia.open(QIODevice::ReadWrite));
            copia.seek(100);
            copia.write("guasta");
        }

        // The next start.
        Fake::messaggi().mostrati.clear();
        // Stands for the next start of the program.
        InizializzazioneArchivi::ConcludiInterrotte(dirDati());
        const QStringList detti = Fake::messaggi().testi();
        const Stato dopo = stato();
        switch (c.atteso) {
        case Dopo::Prima:
            EXPECT_EQ(testo(dopo), testo(prima));
            EXPECT_TRUE(detti.isEmpty()) << detti.join(u'\n').toStdString();
            EXPECT_EQ(apertura(), QString());
            break;
        case Dopo::Fatta:
            EXPECT_EQ(testo(dopo), testo(fatta));
            // A run killed at "concluso" needs no completion, so nothing is said. Every other
            // Fatta case reports the completion once.
            if (QString(QString::fromLatin1(c.punto)).startsWith(u"Inizializzazione:concluso"_s))
                EXPECT_TRUE(detti.isEmpty()) << detti.join(u'\n').toStdString();
            else
                EXPECT_EQ(detti,
                          QStringList{u"L'inizializzazione dell'erogante 001 si era interrotta ed è stata completata."_s});
            EXPECT_EQ(apertura(), QString());
            break;
        case Dopo::Rifiutata: {
            const QString parole =
                u"L'inizializzazione dell'erogante 001 si è interrotta e non può essere completata (la copia "
                u"001ARC05.mdb preparata dall'inizializzazione manca o è danneggiata): eseguire di nuovo "
                u"l'inizializzazione Totale dell'erogante. Fino ad allora l'erogante non può essere aperto."_s;
            EXPECT_EQ(detti, QStringList{parole});
            EXPECT_EQ(apertura(), parole);
            // Until a "Totale" of it ends.
            ASSERT_TRUE(InizializzazioneArchivi::RicreaArchivi(InizializzazioneArchivi::Presa(1)));
            EXPECT_EQ(testo(stato()), testo(fatta));
            EXPECT_EQ(apertura(), QString());
            break;
        }
        }
    }
}

// The deletion child is started first and the test waits until it has taken the employer's mark.
// Only then does it run a Totale of 001 (box 0). The Totale must succeed as a whole but list
// employer 1 in Rifiuti with the absence text and nothing in Falliti. Employer 1 must have no
// files or leftovers.
TEST_F(InizializzazioneInterrotta, AnEmployerDeletedWhileTheTotaleWaitsIsLeftAloneAndNamed)
{
    ASSERT_TRUE(QFile::exists(arc(4)));
    QProcess altro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs this same test binary, so it needs the offscreen platform to start without a
    // display.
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
    // Value-initialized, so every box is false before box 0 is set.
    InizializzazioneArchivi::Caselle caselle{};
    caselle[0] = true;
    const Esito e = op.Esegui(caselle, {}, {}, {});
    // Waits up to 60 seconds for the deletion to end, and only then checks the Totale's outcome.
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
