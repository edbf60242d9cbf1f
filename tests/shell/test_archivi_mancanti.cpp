// An archive the program makes when it is missing (the attendance archive 09 at the employer's pick and when the
// "Singolo", reason-code or ENPALS window opens, the annual archive 10 when the annual window opens) stands under its
// name whole or not at all, whoever makes it and wherever the making stops: so a file shorter than SQLite's header
// there is never the program's own, and every door says it in one box and keeps it byte for byte, whatever stands
// beside it. Another workstation's making is waited for and said once, never undone, never replaced.

#include "attendance/KovFrmPresenzeENPALS.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/MarcaArchivio.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/FinestreProva.h"
#include "support/PresaProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// In a child process, another clerk's program on another workstation: its own program folder
// (VARNEL_PROVA_PROGRAMMA), whose setup names the shared data folder as that workstation reaches it, started on
// employer 1 with its landing forced to the way VARNEL_PROVA_MODO. Killed at the n-th point whose name begins with
// VARNEL_PROVA_PUNTO ("beginning:n"); stopped at the point VARNEL_PROVA_FERMA, having written VARNEL_PROVA_PRONTO,
// until VARNEL_PROVA_VIA is there. With VARNEL_PROVA_RIGA it writes a worker's month into the archive it has landed
// before it lets the making's mark go. Prints what it said ("detto:", one box a line).
TEST(FiglioArchiviMancanti, DISABLED_Avvia)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    SimulaPosaDa(static_cast<ModoPosa>(qEnvironmentVariableIntValue("VARNEL_PROVA_MODO")));
    const QString punto = qEnvironmentVariable("VARNEL_PROVA_PUNTO");
    const QString inizio = punto.section(u':', 0, -2);
    const int volta = punto.section(u':', -1).toInt();
    const QString ferma = qEnvironmentVariable("VARNEL_PROVA_FERMA");
    const QString pronto = qEnvironmentVariable("VARNEL_PROVA_PRONTO");
    const QString via = qEnvironmentVariable("VARNEL_PROVA_VIA");
    const bool riga = qEnvironmentVariableIsSet("VARNEL_PROVA_RIGA");
    int contati = 0;
    PuntiControllo::Installa([&](const QString& p) {
        if (!inizio.isEmpty() && p.startsWith(inizio) && ++contati == volta)
            std::raise(SIGKILL);
        if (p == ferma) {
            Segnala(pronto);
            AttendiSegnale(via);
        }
        if (riga && p == u"ArchivioMancante:posato"_s) {
            Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
            EXPECT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) "
                                  u"VALUES ('01/2026', 7, '1', 'altro')"_s));
        }
    });
    std::unique_ptr<frmMain> principale = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    PuntiControllo::Installa({});
    QStringList detti;
    for (const Servizi::Messaggio& m : std::as_const(Fake::messaggi().mostrati))
        detti << QString(m.testo).replace(u'\n', u'|');
    std::printf("detto:%s\n", qPrintable(detti.join(u" // "_s)));
    principale->Esci();
    principale.reset();
}

namespace {

QByteArray contenuto(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(manca)");
}

void scrivi(const QString& percorso, const QByteArray& byte)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    ASSERT_EQ(f.write(byte), byte.size());
}

// The file's identity, 0 where there is none: the same file landed once stays the same inode.
quint64 inode(const QString& percorso)
{
    struct stat s {};
    return ::lstat(QFile::encodeName(percorso).constData(), &s) == 0 ? static_cast<quint64>(s.st_ino) : 0;
}

const ModoPosa Modi[] = {ModoPosa::Collegamento, ModoPosa::RinominaEsclusiva, ModoPosa::RinominaLibera};

class ArchiviMancanti : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Employer 2, to pick employer 1 again from it.
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(
            erog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Erogante 2', 'E2', -1)"_s));
        erog.chiudi();
        for (short n : {4, 5, 7, 9}) {
            ASSERT_TRUE(CopiaModelloProva(2, n));
        }
    }
    void TearDown() override
    {
        if (altro_.state() != QProcess::NotRunning) {
            altro_.kill();
            altro_.waitForFinished();
        }
        if (principale_)
            esci();
        SimulaPosaDa(ModoPosa::Collegamento);
        PuntiControllo::Installa({});
        AmbienteProgramma::TearDown();
    }

    QString dati(const QString& nome) const { return QDir(dirDati()).filePath(nome); }
    QString archivio(int numero) const { return dati(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0'))); }
    QByteArray modello(int numero) const
    {
        return contenuto(QDir(cartellaProgramma()).filePath(u"TirvoGen%1.mdb"_s.arg(numero)));
    }
    // The template's bytes under the archive's name, but for the header fields the archive's own mark changes (its
    // mark, and the change counter and version its commit writes): made from the template, it carries a mark of its
    // own.
    bool comeModello(int numero) const
    {
        const QByteArray fatto = contenuto(archivio(numero));
        const std::optional<quint32> marca = MarcaDaIntestazione(fatto);
        return marca && *marca != 0 && senzaMarca(fatto) == senzaMarca(modello(numero));
    }
    static QByteArray senzaMarca(QByteArray byte)
    {
        for (const auto& [da, a] : {std::pair{24, 28}, std::pair{68, 72}, std::pair{92, 100}})
            for (qsizetype i = da; i < a && i < byte.size(); ++i)
                byte[i] = 0;
        return byte;
    }
    QStringList testi() const { return Fake::messaggi().testi(); }
    // What a making leaves beside the archives: run folders and marks.
    QStringList avanzi() const
    {
        return QDir(dirDati())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .filter(QRegularExpression(u"^(Lavoro-|\\.Creazione-)"_s));
    }

    void avvia()
    {
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->activateWindow();
        QApplication::processEvents();
    }
    void chiudiFinestre()
    {
        for (QMdiSubWindow* s : principale_->AreaFinestre()->subWindowList())
            s->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The program ended, its connections closed.
    void esci()
    {
        chiudiFinestre();
        principale_->Esci();
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    // The clerk's pick in the code list: employer 2 (the last) or 1 (the first).
    void scegli(int codice)
    {
        auto* codici = trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s);
        codici->setFocus();
        Premi(codici, codice == 1 ? Qt::Key_Home : Qt::Key_End);
        QApplication::processEvents();
    }

    // The variables of another workstation's program: its own program folder, whose setup names the data folder
    // through a link of its own.
    QMap<QString, QString> altraPostazione(ModoPosa modo, QMap<QString, QString> v)
    {
        if (postazione_.isEmpty()) {
            postazione_ = altraCartellaProgramma(u"postazione2"_s);
            const QString collegamento = QDir(radice()).filePath(u"dati-postazione2"_s);
            EXPECT_TRUE(QFile::link(dirDati(), collegamento));
            Connessione cn = ApriConnessione(QDir(postazione_).filePath(u"KovSetup.mdb"_s));
            EXPECT_TRUE(cn.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s,
                                  {QDir::toNativeSeparators(collegamento)}));
            datiAltrove_ = collegamento;
        }
        v.insert(u"VARNEL_PROVA_PROGRAMMA"_s, postazione_);
        v.insert(u"VARNEL_PROVA_MODO"_s, QString::number(static_cast<int>(modo)));
        v.insert(u"TMPDIR"_s, radice());
        return v;
    }
    void avviaAltro(const QMap<QString, QString>& variabili)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (auto it = variabili.cbegin(); it != variabili.cend(); ++it)
            env.insert(it.key(), it.value());
        altro_.setProcessEnvironment(env);
        altro_.setProcessChannelMode(QProcess::MergedChannels);
        altro_.start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioArchiviMancanti.DISABLED_Avvia"_s});
        ASSERT_TRUE(altro_.waitForStarted());
    }
    // What the other program said, once it has ended whole.
    QString dettoDallAltro()
    {
        EXPECT_TRUE(AttendiFiglio(altro_));
        const QString uscita = QString::fromLocal8Bit(altro_.readAll());
        EXPECT_EQ(altro_.exitStatus(), QProcess::NormalExit) << uscita.toStdString();
        EXPECT_TRUE(uscita.contains(u"[  PASSED  ] 1 test"_s)) << uscita.toStdString();
        return uscita.section(u"detto:"_s, 1).section(u'\n', 0, 0);
    }

    std::unique_ptr<frmMain> principale_;
    QProcess altro_;
    QString postazione_, datiAltrove_;
};

// A door that makes the archive when it is missing.
struct Porta {
    const char* nome;
    int archivio;
    std::function<void(frmMain&)> apri;   // none: the pick of the employer
};

}   // namespace

// A 09 or a 10 made of the template's first bytes: shorter than SQLite's header (none at all, 40, 99), beside nothing,
// beside the mark a making or a restore left, or beside a link at that mark's name, it is said in one box at the pick
// and at each window that makes the archive, in the words of any file cut short, and kept byte for byte; the pick
// opens the employer all the same. Of 100 bytes or 4,096 it holds nothing and is made again there without a word.
TEST_F(ArchiviMancanti, AShortArchiveIsSaidAtEveryDoorThatMakesItAndKeptUnlessItIsTheTemplatesHeaderAndMore)
{
    enum class Accanto { Niente, Segno, Collegamento };
    const Porta porte[] = {
        {"pick", 9, {}},
        {"Singolo", 9, [](frmMain& p) { trovaAzione(&p, u"mnuInsert(2)"_s)->trigger(); }},
        {"reason codes", 9, [](frmMain& p) { trovaAzione(&p, u"mnuInsert(0)"_s)->trigger(); }},
        {"ENPALS", 9, [](frmMain&) { KovFrmPresenzeENPALS::finestra()->Init(0); }},
        {"annual", 10, [](frmMain& p) { p.esegui(u"mnuInsert"_s, 7); }},
    };
    const QString altrove = percorso(u"altrove"_s);
    scrivi(altrove, "un file di un altro");
    avvia();
    for (const Porta& porta : porte) {
        for (const qsizetype byte : {0, 40, 99, 100, 4096}) {
            for (const Accanto accanto : {Accanto::Niente, Accanto::Segno, Accanto::Collegamento}) {
                SCOPED_TRACE(testing::Message()
                             << porta.nome << ", " << byte << " bytes, beside " << static_cast<int>(accanto));
                const QString file = archivio(porta.archivio);
                const QString segno = SegnoCreazione(file);
                const bool scelta = !porta.apri;
                if (scelta)
                    scegli(2);
                QFile::remove(segno);
                const QByteArray prima = modello(porta.archivio).left(byte);
                scrivi(file, prima);
                if (accanto == Accanto::Segno) {
                    scrivi(segno, {});
                } else if (accanto == Accanto::Collegamento) {
                    ASSERT_TRUE(QFile::link(altrove, segno));
                }
                Fake::messaggi().mostrati.clear();

                if (scelta)
                    scegli(1);
                else
                    porta.apri(*principale_);
                QApplication::processEvents();

                const bool finestra = !principale_->AreaFinestre()->subWindowList().isEmpty();
                if (byte < DimensioneTestataSqlite) {
                    EXPECT_EQ(testi(), QStringList{TestoArchivioTroncato(file)});
                    EXPECT_EQ(contenuto(file), prima);
                    EXPECT_FALSE(finestra);
                } else {
                    EXPECT_EQ(testi(), QStringList{});
                    EXPECT_TRUE(comeModello(porta.archivio));
                    EXPECT_EQ(finestra, !scelta);
                }
                EXPECT_EQ(EroganteAperto(), 1);
                EXPECT_EQ(contenuto(altrove), QByteArray("un file di un altro"));
                chiudiFinestre();
            }
        }
    }
}

// Another workstation's making killed at each of its steps (the template's copy begun and done, the making's mark
// taken, the name found free, the file landed), with every way of landing: under the archive's name there is then
// nothing or the whole template, never a part of it. The next start says nothing, opens employer 1 with its archive
// whole, and leaves nothing of the killed making behind.
TEST_F(ArchiviMancanti, AMakingKilledAtAnyStepLeavesTheArchiveWholeOrAbsent)
{
    for (const ModoPosa modo : Modi) {
        (void)altraPostazione(modo, {});
        const QString passi[] = {u"CreaFile:"_s + QDir(datiAltrove_).filePath(u"Lavoro-"_s),
                                 u"ArchivioMancante:copiato"_s, u"ArchivioMancante:segnato"_s, u"Posa:libero"_s,
                                 u"ArchivioMancante:posato"_s};
        for (const QString& passo : passi) {
            if (passo == u"Posa:libero"_s && modo != ModoPosa::RinominaLibera)
                continue;
            SCOPED_TRACE(testing::Message() << static_cast<int>(modo) << " " << passo.toStdString());
            QFile::remove(archivio(9));
            ASSERT_FALSE(QFileInfo::exists(archivio(9)));
            const EsitoFiglio figlio =
                EseguiFiglio(u"FiglioArchiviMancanti.DISABLED_Avvia"_s,
                             altraPostazione(modo, {{u"VARNEL_PROVA_PUNTO"_s, passo + u":1"_s}}));
            ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
            const bool posato = passo == u"ArchivioMancante:posato"_s;
            if (posato) {
                EXPECT_TRUE(comeModello(9));
            } else {
                EXPECT_EQ(contenuto(archivio(9)), QByteArray("(manca)"));
            }
            EXPECT_EQ(inode(archivio(9)) != 0, posato);

            Fake::messaggi().mostrati.clear();
            avvia();
            EXPECT_EQ(testi(), QStringList{});
            EXPECT_EQ(EroganteAperto(), 1);
            EXPECT_TRUE(comeModello(9));
            EXPECT_EQ(avanzi(), QStringList{});
            esci();
        }
    }
}

// The start while another workstation's program holds the making of employer 1's missing 09, stopped before its
// landing: the pick waits for it as for a busy archive, then says so in one box and opens the employer; the other's
// mark and run folder stay as they are. That program's landing then stands alone under the name, and the next pick
// keeps it. With every way of landing the other program may be forced to.
TEST_F(ArchiviMancanti, AStartWhileAnotherComputerMakesTheArchiveSaysItOnceAndLeavesItsMaking)
{
    for (const ModoPosa modo : Modi) {
        SCOPED_TRACE(static_cast<int>(modo));
        QFile::remove(archivio(9));
        ASSERT_FALSE(QFileInfo::exists(archivio(9)));
        const QString pronto = percorso(u"pronto"_s), via = percorso(u"via"_s);
        QFile::remove(pronto);
        QFile::remove(via);
        avviaAltro(altraPostazione(modo, {{u"VARNEL_PROVA_FERMA"_s, u"ArchivioMancante:segnato"_s},
                                          {u"VARNEL_PROVA_PRONTO"_s, pronto},
                                          {u"VARNEL_PROVA_VIA"_s, via}}));
        ASSERT_TRUE(AttendiSegnale(pronto)) << altro_.readAll().toStdString();
        const QString segno = SegnoCreazione(archivio(9));
        const quint64 suoSegno = inode(segno);
        ASSERT_NE(suoSegno, 0u);
        const QStringList suoi = avanzi();

        Fake::messaggi().mostrati.clear();
        avvia();
        EXPECT_EQ(testi(), QStringList{TestoArchivioOccupato(archivio(9))});
        EXPECT_EQ(EroganteAperto(), 1);
        EXPECT_FALSE(QFileInfo::exists(archivio(9)));
        EXPECT_EQ(inode(segno), suoSegno);
        EXPECT_EQ(avanzi(), suoi);

        Segnala(via);
        EXPECT_EQ(dettoDallAltro(), QString());
        EXPECT_TRUE(comeModello(9));
        EXPECT_EQ(QDir(dirDati()).entryList({u"001ARC09*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList{u"001ARC09.mdb"_s});
        EXPECT_EQ(avanzi(), QStringList{});
        const quint64 suo = inode(archivio(9));

        Fake::messaggi().mostrati.clear();
        scegli(2);
        scegli(1);
        EXPECT_EQ(testi(), QStringList{});
        EXPECT_EQ(EroganteAperto(), 1);
        EXPECT_EQ(inode(archivio(9)), suo);
        esci();
    }
}

// Two programs make employer 1's missing 09 at once, each forced to land by a plain rename to the name found free:
// one is stopped once it has found the name free, while the other waits; the first to land keeps its file, with what
// was written into it, and the other keeps that one and lands nothing. Either way round.
TEST_F(ArchiviMancanti, TwoMakingsByAPlainRenameNeverReplaceALandedFile)
{
    SimulaPosaDa(ModoPosa::RinominaLibera);
    const QString pronto = percorso(u"pronto"_s), via = percorso(u"via"_s);
    const QString riga = u"01/2026|7|altro"_s;
    const auto righe = [&] { return RigheQuery(archivio(9), u"SELECT Peri, CodDipendente, g01 FROM GesPresenzeLU"_s); };

    // The other program first: stopped with the name found free, let go while this one's start waits for its mark.
    {
        QFile::remove(archivio(9));
        ASSERT_FALSE(QFileInfo::exists(archivio(9)));
        avviaAltro(altraPostazione(ModoPosa::RinominaLibera, {{u"VARNEL_PROVA_FERMA"_s, u"Posa:libero"_s},
                                                              {u"VARNEL_PROVA_PRONTO"_s, pronto},
                                                              {u"VARNEL_PROVA_VIA"_s, via},
                                                              {u"VARNEL_PROVA_RIGA"_s, u"1"_s}}));
        ASSERT_TRUE(AttendiSegnale(pronto)) << altro_.readAll().toStdString();
        EXPECT_FALSE(QFileInfo::exists(archivio(9)));
        std::thread lascia([via] {
            QThread::msleep(500);
            Segnala(via);
        });
        Fake::messaggi().mostrati.clear();
        avvia();
        lascia.join();
        EXPECT_EQ(testi(), QStringList{});
        EXPECT_EQ(EroganteAperto(), 1);
        EXPECT_EQ(dettoDallAltro(), QString());
        EXPECT_EQ(righe(), QStringList{riga});
        EXPECT_EQ(QDir(dirDati()).entryList({u"001ARC09*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList{u"001ARC09.mdb"_s});
        EXPECT_EQ(avanzi(), QStringList{});
        esci();
    }

    // This one first: stopped with the name found free until the other program waits for its mark; its file then
    // stays the one it landed.
    {
        QFile::remove(archivio(9));
        ASSERT_FALSE(QFileInfo::exists(archivio(9)));
        QFile::remove(pronto);
        QFile::remove(via);
        Segnala(via);
        quint64 mio = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"Posa:libero"_s) {
                avviaAltro(
                    altraPostazione(ModoPosa::RinominaLibera, {{u"VARNEL_PROVA_FERMA"_s, u"ArchivioMancante:copiato"_s},
                                                               {u"VARNEL_PROVA_PRONTO"_s, pronto},
                                                               {u"VARNEL_PROVA_VIA"_s, via}}));
                EXPECT_TRUE(AttendiSegnale(pronto));
                // Its making is past its copy and waits for the mark.
                QThread::msleep(300);
            }
            if (punto == u"ArchivioMancante:posato"_s)
                mio = inode(archivio(9));
        });
        Fake::messaggi().mostrati.clear();
        avvia();
        PuntiControllo::Installa({});
        EXPECT_EQ(testi(), QStringList{});
        ASSERT_NE(mio, 0u);
        EXPECT_EQ(dettoDallAltro(), QString());
        EXPECT_EQ(inode(archivio(9)), mio);
        EXPECT_TRUE(comeModello(9));
        EXPECT_EQ(avanzi(), QStringList{});
        esci();
    }
}

// Employer 1 open, its 09 gone, and another workstation's program holding the making of it, stopped before its
// landing: "Singolo" waits for it as for a busy archive, then says so in one box and opens no window; the other's
// making stays as it was and then lands alone.
TEST_F(ArchiviMancanti, SingoloWhileAnotherComputerMakesTheArchiveSaysItOnce)
{
    avvia();
    ASSERT_EQ(EroganteAperto(), 1);
    ASSERT_TRUE(QFile::remove(archivio(9)));
    const QString pronto = percorso(u"pronto"_s), via = percorso(u"via"_s);
    avviaAltro(altraPostazione(ModoPosa::Collegamento, {{u"VARNEL_PROVA_FERMA"_s, u"ArchivioMancante:segnato"_s},
                                                        {u"VARNEL_PROVA_PRONTO"_s, pronto},
                                                        {u"VARNEL_PROVA_VIA"_s, via}}));
    ASSERT_TRUE(AttendiSegnale(pronto)) << altro_.readAll().toStdString();
    const QString segno = SegnoCreazione(archivio(9));
    const quint64 suoSegno = inode(segno);
    ASSERT_NE(suoSegno, 0u);

    Fake::messaggi().mostrati.clear();
    trovaAzione(principale_.get(), u"mnuInsert(2)"_s)->trigger();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(testi(), QStringList{TestoArchivioOccupato(archivio(9))});
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_FALSE(QFileInfo::exists(archivio(9)));
    EXPECT_EQ(inode(segno), suoSegno);

    Segnala(via);
    EXPECT_EQ(dettoDallAltro(), QString());
    EXPECT_TRUE(comeModello(9));
}
