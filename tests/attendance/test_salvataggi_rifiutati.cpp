// Saves refused for a cause the program knows: every save path tells it in the same words. The running restore
// is another process holding the restore's lock, as a clerk's program restoring that employer holds it.

#include "attendance/SalvaPresenze.h"
#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/GuardiaScritture.h"
#include "data/IstruzioneSqlite.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
#include "support/AmbienteProgramma.h"
#include "platform/PuntiControllo.h"
#include "support/Figlio.h"
#include "support/PresaProva.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <functional>

#include <unistd.h>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// What the child and the test share.
constexpr char Blocco[] = "VARNEL_PROVA_BLOCCO";
constexpr char Segnali[] = "VARNEL_PROVA_SEGNALI";

const QString Scrittura = u"UPDATE AnaDP SET cogd = 'Nuovo'"_s;

const QString Sostituito = u"Errore: 19 - L'archivio 001ARC04.mdb è stato sostituito da un altro programma mentre "
                           u"era aperto: chiudere e riavviare il programma."_s;

} // namespace

// The child: holds the restore's lock of an employer until told to let go, or until killed.
TEST(FiglioRifiuti, DISABLED_TieneRipristino)
{
    BloccoRipristino blocco(QFileInfo(qEnvironmentVariable(Blocco)).absolutePath(), 1);
    ASSERT_EQ(blocco.prendi(), BloccoRipristino::Presa::Presa);
    const QDir segnali(qEnvironmentVariable(Segnali));
    Segnala(segnali.filePath(u"tenuto"_s));
    EXPECT_TRUE(AttendiSegnale(segnali.filePath(u"basta"_s)));
}

// The child: another clerk's save of a row into an archive (VARNEL_PROVA_ARCHIVIO), which must be done.
TEST(FiglioRifiuti, DISABLED_Salva)
{
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    const Esito e = cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) VALUES ('05/2024', 77, 1, '8')"_s);
    EXPECT_TRUE(e) << TestoMostraErrore(0, e.errore()).toStdString();
}

// The child: another clerk's compaction of an archive (VARNEL_PROVA_ARCHIVIO), stopped at its first step, as a
// program that hangs there, until told to go on.
TEST(FiglioRifiuti, DISABLED_CompattazioneFerma)
{
    const QString archivio = qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO");
    const QDir segnali(qEnvironmentVariable(Segnali));
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != u"CompattaDatabase:vacuum"_s)
            return;
        Segnala(segnali.filePath(u"tenuto"_s));
        EXPECT_TRUE(AttendiSegnale(segnali.filePath(u"basta"_s)));
    });
    EXPECT_TRUE(CompattaDatabase(QFileInfo(archivio).absolutePath(), QFileInfo(archivio).completeBaseName()));
    PuntiControllo::Installa({});
}

class SalvataggiRifiutati : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        archivio_ = QDir(dirDati()).filePath(u"001ARC04.mdb"_s);
        segnali_ = percorso(u"segnali"_s);
        ASSERT_TRUE(QDir().mkpath(segnali_));
        {
            Connessione cn = ApriConnessione(archivio_);
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd) VALUES (101, 'Prima')"_s));
        }
        ASSERT_TRUE(QFile::copy(archivio_, percorso(u"001ARC04.copia"_s)));
    }
    void TearDown() override
    {
        fermaFiglio(false);
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    // Another process holds the restore's lock of employer 1, as that employer's running restore does.
    void avviaRipristino() { avviaFiglio(u"TieneRipristino"_s); }
    void avviaFiglio(const QString& test, const QString& archivio = {})
    {
        QFile::remove(QDir(segnali_).filePath(u"tenuto"_s));
        QFile::remove(QDir(segnali_).filePath(u"basta"_s));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(Blocco), QDir(dirDati()).filePath(u"Ripristino-001.lock"_s));
        env.insert(QString::fromLatin1(Segnali), segnali_);
        env.insert(u"VARNEL_PROVA_ARCHIVIO"_s, archivio);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        figlio_.setProcessEnvironment(env);
        figlio_.setProcessChannelMode(QProcess::MergedChannels);
        figlio_.start(QCoreApplication::applicationFilePath(),
                      {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioRifiuti.DISABLED_"_s + test});
        ASSERT_TRUE(figlio_.waitForStarted());
        const QDeadlineTimer scadenza(60000);
        while (!QFile::exists(QDir(segnali_).filePath(u"tenuto"_s)) && figlio_.state() == QProcess::Running
               && !scadenza.hasExpired())
            QThread::msleep(2);
        ASSERT_TRUE(QFile::exists(QDir(segnali_).filePath(u"tenuto"_s)))
            << QString::fromLocal8Bit(figlio_.readAll()).toStdString();
    }
    // Lets the child go, or kills it (a restore killed: its lock stays with a dead holder).
    void fermaFiglio(bool uccidi)
    {
        if (figlio_.state() == QProcess::NotRunning)
            return;
        if (uccidi)
            figlio_.kill();
        else
            Segnala(QDir(segnali_).filePath(u"basta"_s));
        figlio_.waitForFinished();
    }
    // The marker of a restore of archive 04 that the next start can undo (the archive is one the restore made, so
    // no safety copy is needed), or a damaged one (empty, as a marker cut short at its start).
    void scriviSegnale(bool intero = true)
    {
        const QString segnale = QDir(dirDati()).filePath(u"RipristinoInCorso-001.txt"_s);
        if (!intero) {
            Segnala(segnale);
            return;
        }
        SegnaleRipristino::Segnale s;
        s.codice = u"001"_s;
        s.nomeSicurezza = u"Ripristino-001-20261214-090000"_s;
        s.nomi = QStringList{u"001ARC04.mdb"_s};
        s.toccati = 1;
        ASSERT_TRUE(QDir().mkpath(QDir(dirDati()).filePath(s.nomeSicurezza)));
        ASSERT_TRUE(SegnaleRipristino::Scrivi(segnale, SegnaleRipristino::Testo(s)));
    }
    // Everything as before the case.
    void rimetti()
    {
        fermaFiglio(false);
        QFile::remove(QDir(dirDati()).filePath(u"RipristinoInCorso-001.txt"_s));
        QDir(QDir(dirDati()).filePath(u"Ripristino-001-20261214-090000"_s)).removeRecursively();
        QFile::remove(QDir(dirDati()).filePath(u"Ripristino-001.lock"_s));
        QFile::remove(archivio_);
        ASSERT_TRUE(QFile::copy(percorso(u"001ARC04.copia"_s), archivio_));
    }

    // What a sync tool or an antivirus does: a copy of the archive as it stands renamed over it.
    void sostituisciArchivio()
    {
        const QString nuovo = archivio_ + u".sync"_s;
        QFile::remove(nuovo);
        ASSERT_TRUE(QFile::copy(archivio_, nuovo));
        ASSERT_EQ(std::rename(QFile::encodeName(nuovo).constData(), QFile::encodeName(archivio_).constData()), 0);
    }

    // Employer 1 open with its attendance archive, whose path it gives.
    QString apriErogante()
    {
        DirDati = dirDati();
        CodErogConnesso = 1;
        EXPECT_TRUE(ApriConnessioniERO(-1));
        EXPECT_TRUE(CopiaModelloProva(1, 9));
        return PercorsoArchivio(1, 9);
    }

    QString archivio_, segnali_;
    QProcess figlio_;
};

// Causes x save paths: a restore of the employer running in another clerk's process, a restore killed that the
// next start will undo, one whose marker is damaged (obeyed by no start: only a restore from a backup set mends it), the employer's archive deleted or replaced (a copy renamed over it) under an open
// connection; saved by one statement on its own, by a transaction (deferred and immediate) and by a statement
// prepared on the handle. Each cause gives one text whatever the path, never the engine's bare text nor error 0,
// and nothing is written.
TEST_F(SalvataggiRifiutati, EverySavePathSaysWhyInTheSameWords)
{
    struct Causa {
        const char* nome;
        std::function<void()> prepara;
        QString testo;
    };
    const Causa cause[] = {
        {"restore running",
         [&] {
             scriviSegnale();
             avviaRipristino();
         },
         u"Errore: 19 - "_s + GuardiaScritture::TestoRipristinoInCorso(1, BloccoRipristino::NomeComputer())},
        {"restore to undo",
         [&] {
             scriviSegnale();
             avviaRipristino();
             fermaFiglio(true);
         },
         u"Errore: 19 - Il ripristino dell'erogante 001 si è interrotto: sarà annullato al prossimo avvio del "
         u"programma. Dati non registrati (001ARC04.mdb)."_s},
        {"restore killed, its marker damaged",
         [&] {
             scriviSegnale(false);
             avviaRipristino();
             fermaFiglio(true);
         },
         u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1)},
        {"archive deleted", [&] { ASSERT_TRUE(QFile::remove(archivio_)); },
         u"Errore: 19 - L'archivio 001ARC04.mdb non è più presente (erogante eliminato?): dati non registrati."_s},
        {"archive replaced by a rename", [&] { sostituisciArchivio(); }, Sostituito},
    };
    struct Percorso {
        const char* nome;
        std::function<Esito(const Connessione&)> salva;
    };
    const auto transazione = [](TipoTransazione tipo) {
        return [tipo](const Connessione& cn) {
            Transazione t(cn, tipo);
            if (!t.iniziata())
                return Esito::errore(t.erroreInizio());
            if (const Esito e = cn.esegui(Scrittura); !e)
                return e;
            return t.commit();
        };
    };
    const Percorso percorsi[] = {
        {"statement", [](const Connessione& cn) { return cn.esegui(Scrittura); }},
        {"transaction", transazione(TipoTransazione::Differita)},
        {"immediate transaction", transazione(TipoTransazione::Immediata)},
        {"prepared statement",
         [](const Connessione& cn) {
             IstruzioneSqlite st;
             if (const Esito e = st.prepara(cn, Scrittura); !e)
                 return e;
             return st.esegui();
         }},
    };
    for (const Causa& c : cause)
        for (const Percorso& p : percorsi) {
            SCOPED_TRACE(std::string(c.nome) + ", " + p.nome);
            // Opened before, as a window holds its connection.
            Connessione cn = ApriConnessione(archivio_);
            ASSERT_TRUE(cn.aperta());
            c.prepara();
            Fake::messaggi().mostrati.clear();
            const Esito e = p.salva(cn);
            ASSERT_FALSE(e);
            EXPECT_EQ(TestoMostraErrore(0, e.errore()), c.testo);
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
            cn.chiudi();
            if (QFile::exists(archivio_)) {
                Connessione letta = ApriConnessione(archivio_);
                EXPECT_EQ(GetADOrs(u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s, letta)->valore(0, 0).toString(), u"Prima"_s);
            }
            rimetti();
        }
}

// The archive replaced by a rename while a save is under way (its first write done, its journal made): the commit
// is refused in words, nothing goes into the file renamed away nor into the new one, and no journal is left beside
// the new file. Saves reported done before are in the new file, as the sync tool copied them.
TEST_F(SalvataggiRifiutati, ASaveUnderWayWhenTheArchiveIsReplacedIsRefusedBeforeItCommits)
{
    const QString vecchio = percorso(u"001ARC04.vecchio"_s);
    Connessione cn = ApriConnessione(archivio_);
    ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd) VALUES (102, 'Detto fatto')"_s));
    // The file the connection holds stays reachable, to read what went into it.
    ASSERT_EQ(::link(QFile::encodeName(archivio_).constData(), QFile::encodeName(vecchio).constData()), 0);
    Esito e;
    {
        Transazione t(cn);
        ASSERT_TRUE(t.iniziata());
        ASSERT_TRUE(cn.esegui(Scrittura));
        ASSERT_TRUE(QFile::exists(archivio_ + u"-journal"_s));
        sostituisciArchivio();
        e = t.commit();
    }
    ASSERT_FALSE(e);
    EXPECT_EQ(TestoMostraErrore(0, e.errore()), Sostituito);
    EXPECT_FALSE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd) VALUES (103, 'Dopo')"_s));
    cn.chiudi();
    EXPECT_FALSE(QFile::exists(archivio_ + u"-journal"_s));
    for (const QString& file : {archivio_, vecchio}) {
        SCOPED_TRACE(file.toStdString());
        Connessione letta = ApriConnessione(file);
        EXPECT_EQ(GetADOrs(u"SELECT group_concat(CodDipendente || ' ' || cogd, ', ') FROM (SELECT * FROM AnaDP "
                           "WHERE CodDipendente > 100 ORDER BY CodDipendente)"_s,
                           letta)
                      ->valore(0, 0)
                      .toString(),
                  u"101 Prima, 102 Detto fatto"_s);
    }
}

// A month save whose recalculation fails (a row of reason 1000, which no table holds) shows its error box after
// its rollback: while the box is up another clerk's process saves into the same archive at once, and the month
// is as it was.
TEST_F(SalvataggiRifiutati, NoBoxIsUpWhileTheMonthSaveHoldsTheArchive)
{
    const QString archivio09 = apriErogante();
    QList<RigaPresenze> righe;
    for (const char16_t* codi : {u"1", u"1000"}) {
        RigaPresenze r{QString::fromUtf16(codi), {}, {}, QStringList(31, QString())};
        r.celle[0] = u"8"_s;
        righe << r;
    }
    QStringList box;
    EsitoFiglio altro;
    Fake::messaggi().alMostrare = [&](const Servizi::Messaggio& m) {
        box << m.testo;
        altro = EseguiFiglio(u"FiglioRifiuti.DISABLED_Salva"_s, {{u"VARNEL_PROVA_ARCHIVIO"_s, archivio09}});
    };
    EXPECT_FALSE(SalvaPresenzeMese(archivio09, u"04/2024"_s, {42}, 42, righe, nullptr));
    Fake::messaggi().alMostrare = {};
    ASSERT_EQ(box.size(), 1);
    EXPECT_TRUE(box.first().endsWith(u"in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s)) << box.first().toStdString();
    EXPECT_EQ(altro.codice, 0) << altro.uscita.toStdString();
    Connessione cn = ApriConnessione(archivio09);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE Peri = '04/2024'"_s, cn)->valore(0, 0).toInt(), 0);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE Peri = '05/2024'"_s, cn)->valore(0, 0).toInt(), 1);
}

// A save beside another clerk's compaction that does not end (his program stopped) waits with the notice, which
// the clerk gives up: the save is refused with the busy message and writes nothing, and the notice goes. By a
// statement on its own and by the month save.
TEST_F(SalvataggiRifiutati, ASaveBesideAStoppedCompactionCanBeGivenUp)
{
    const QString archivio09 = apriErogante();
    {
        // Rows of another month, so that the compaction has steps to stop at.
        Connessione cn = ApriConnessione(archivio09);
        ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500) "
                              "INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) "
                              "SELECT '03/2024', i, 1, '8' FROM c"_s));
    }
    // Opened before, as a window holds it.
    Connessione aperta = ApriConnessione(archivio09);
    avviaFiglio(u"CompattazioneFerma"_s, archivio09);
    const QString occupato = TestoArchivioOccupato(archivio09);
    const std::function<QString()> salvataggi[] = {
        [&] {
            const Esito e = aperta.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi) VALUES ('04/2024', 42, 1)"_s);
            return e ? u"fatto"_s : TestoMostraErrore(0, e.errore());
        },
        [&] {
            RigaPresenze r{u"1"_s, {}, {}, QStringList(31, QString())};
            r.celle[0] = u"8"_s;
            return SalvaPresenzeMese(archivio09, u"04/2024"_s, {42}, 42, {r}, nullptr) ? u"fatto"_s
                                                                                     : Fake::messaggi().ultimo();
        },
    };
    for (const auto& salva : salvataggi) {
        Fake::attesaAltrui() = {};
        Fake::attesaAltrui().rinunciaAl = 4;
        EXPECT_EQ(salva(), occupato);
        EXPECT_EQ(Fake::attesaAltrui().avvisi, QStringList{AttesaArchivi::TestoCompattazioneAltrui(archivio09)});
        EXPECT_EQ(Fake::attesaAltrui().passi, 4);
        EXPECT_FALSE(Fake::attesaAltrui().aperto);
    }
    fermaFiglio(false);
    EXPECT_EQ(figlio_.exitCode(), 0) << QString::fromLocal8Bit(figlio_.readAll()).toStdString();
    Connessione cn = ApriConnessione(archivio09);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE Peri = '04/2024'"_s, cn)->valore(0, 0).toInt(), 0);
}
