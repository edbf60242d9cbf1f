// An archive operation holds the mark of every employer whose archives it works on, as an open employer does, for
// its whole length: another clerk's restore or deletion of it, asked meanwhile from another program (its own program
// folder, the data folder reached through a link), is refused, the operation ends whole, and the clerk's program
// still has its employer open after it. Clerks who only have the employer open keep it, and the operation goes on.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/CopiaRipristino.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "schema/GeneratoreModelli.h"
#include "support/Figlio.h"
#include "support/ProgressoFinto.h"

#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Another clerk's program: employer VARNEL_PROVA_EROGANTE open when VARNEL_PROVA_APERTO is set, then, once told
// (VARNEL_PROVA_VIA), his restore of it from the set in VARNEL_PROVA_COPIE through the window's driver, or his
// deletion of it; what he was told goes into VARNEL_PROVA_ESITO, and VARNEL_PROVA_FATTO says it is there. He keeps
// the employer open until VARNEL_PROVA_FINE. With VARNEL_PROVA_AZIONE "nessuna" he only has it open. With
// VARNEL_PROVA_SEGNO_AI_BOX each box he is shown adds a line to his words: whether another program could take the set
// folder's mark exclusive meanwhile ("cartella libera al box") or not ("cartella tenuta al box").
TEST(FiglioSegni, DISABLED_AltroUtente)
{
    QStringList aiBox;
    if (!qEnvironmentVariableIsEmpty("VARNEL_PROVA_SEGNO_AI_BOX"))
        Fake::messaggi().alMostrare = [&aiBox](const Servizi::Messaggio&) {
            const EsitoFiglio e = EseguiFiglio(u"FiglioCopia.DISABLED_PrendeCartella"_s,
                                               {{u"VARNEL_PROVA_COPIE"_s, qEnvironmentVariable("VARNEL_PROVA_COPIE")}});
            aiBox << (e.codice == 0 && e.uscita.contains(u"[  PASSED  ] 1 test"_s) ? u"cartella libera al box"_s
                                                                                   : u"cartella tenuta al box"_s);
        };
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const int cod = qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE");
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    if (!qEnvironmentVariableIsEmpty("VARNEL_PROVA_APERTO")) {
        CodErogConnesso = static_cast<short>(cod);
        ASSERT_TRUE(ApriConnessioniERO(-1));
    }
    Segnala(qEnvironmentVariable("VARNEL_PROVA_PRONTO"));
    ASSERT_TRUE(AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_VIA")));

    const QString azione = qEnvironmentVariable("VARNEL_PROVA_AZIONE");
    bool riuscito = true;
    if (azione == u"eliminazione"_s) {
        const Esito e = OperazioniErogante::EliminaErogante(cnErog, cod);
        riuscito = e.riuscito();
        if (!e)
            Fake::messaggi().avviso(e.descrizione());
    } else if (azione == u"ripristino"_s) {
        StatoOperazioniArchivi stato;
        ProgressoFinto progresso;
        ContestoOperazione ctx{stato, progresso};
        stato.TipoOperazione = RipristinoArchivi;
        stato.LeggiElencoErog(QString::number(cod).rightJustified(3, u'0'));
        stato.Scelte.percorso[0] = qEnvironmentVariable("VARNEL_PROVA_COPIE");
        stato.Scelte.tipoCopia = 5;
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        ASSERT_TRUE(Archivi::RipristinoArchivi(ctx));
        riuscito = Fake::messaggi().ultimo() == u"Operazioni eseguite."_s;
    }
    {
        QFile f(qEnvironmentVariable("VARNEL_PROVA_ESITO"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(riuscito ? "riuscito\n" : "fallito\n");
        for (const QString& t : Fake::messaggi().testi() + aiBox)
            f.write(t.toUtf8() + '\n');
    }
    Fake::messaggi().alMostrare = {};
    Segnala(qEnvironmentVariable("VARNEL_PROVA_FATTO"));
    if (!qEnvironmentVariableIsEmpty("VARNEL_PROVA_APERTO"))
        AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_FINE"));
    (void)ApriConnessioniERO(0);
}

enum class Operazione { Copia, Compattazione, Esportazione, Controllo };

struct CasoSegno {
    const char* nome;
    Operazione operazione;
    int erogante;        // the employer the operation works on (employer 1 is the current one)
    const char* punto;   // where the operation is when the other clerk asks ("name:n")
    bool eliminazione;   // the other clerk deletes the employer rather than restore it
    bool aperto;         // the other clerk has had the employer open since before the operation
};

// The clerk's program here, and another clerk's program (a process of its own) on the same data folder.
void PrintTo(const CasoSegno& c, std::ostream* os) { *os << c.nome; }

// Messages and rows compared as text, so that a failure shows them.
std::string righe(const QStringList& testi) { return testi.join(u'\n').toStdString(); }

class AltroUtente : public OperazioniArchiviMenu {
protected:
    QString insieme(int cod) const { return percorso(u"insieme-%1"_s.arg(cod)); }

    // A set of each employer in a folder of its own, through the window, before anything else.
    void insiemi()
    {
        for (int cod : {1, 2}) {
            apri(u"mnuOA(4)"_s);
            scegli({cod - 1});
            QDir().mkpath(insieme(cod));
            percorsoOperazione(insieme(cod));
            premi(2);
            ASSERT_EQ(righe(testi()), "Operazioni eseguite.");
            premi(1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Fake::messaggi().mostrati.clear();
        }
    }

    // The employer's work since its set: what a restore would take back.
    void lavoroDopo(int cod)
    {
        Connessione cn = ApriConnessione(PercorsoArchivio(cod, 9));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Dopo (x) VALUES (40000)"_s));
        cn.chiudi();
    }
    // That work as the archive holds it; empty when the archive has none.
    static QString dopo(const QString& archivio09)
    {
        if (RigheQuery(archivio09, u"SELECT count(*) FROM sqlite_master WHERE name = 'Dopo'"_s).value(0) != u"1"_s)
            return {};
        return RigheQuery(archivio09, u"SELECT x FROM Dopo"_s).value(0);
    }

    void avviaAltro(QProcess& altro, int erogante, const QString& azione, bool aperto)
    {
        const QString condivisa = percorso(u"condivisa"_s);
        ASSERT_TRUE(QFile::link(dirDati(), condivisa));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TMPDIR"_s, radice());
        const QMap<QString, QString> v{{u"VARNEL_PROVA_PROGRAMMA"_s, altraCartellaProgramma(u"postazione2"_s)},
                                       {u"VARNEL_PROVA_DATI"_s, condivisa},
                                       {u"VARNEL_PROVA_EROGANTE"_s, QString::number(erogante)},
                                       {u"VARNEL_PROVA_COPIE"_s, insieme(erogante)},
                                       {u"VARNEL_PROVA_AZIONE"_s, azione},
                                       {u"VARNEL_PROVA_APERTO"_s, aperto ? u"1"_s : QString()},
                                       {u"VARNEL_PROVA_PRONTO"_s, pronto},
                                       {u"VARNEL_PROVA_VIA"_s, via},
                                       {u"VARNEL_PROVA_ESITO"_s, esito},
                                       {u"VARNEL_PROVA_FATTO"_s, fatto},
                                       {u"VARNEL_PROVA_FINE"_s, fine}};
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            env.insert(it.key(), it.value());
        altro.setProcessEnvironment(env);
        altro.setProcessChannelMode(QProcess::MergedChannels);
        altro.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioSegni.DISABLED_AltroUtente"_s});
        ASSERT_TRUE(altro.waitForStarted());
    }

    static bool finito(QProcess& altro)
    {
        altro.waitForFinished(60000);
        return altro.state() == QProcess::NotRunning;
    }

    // What the other clerk was told, after his outcome.
    QStringList altroDetto() const { return QString::fromUtf8(contenuto(esito)).split(u'\n', Qt::SkipEmptyParts); }

    QString pronto = percorso(u"pronto"_s), via = percorso(u"via"_s), esito = percorso(u"esito"_s),
            fatto = percorso(u"fatto"_s), fine = percorso(u"fine"_s);
};

class SegnoOperazione : public AltroUtente, public ::testing::WithParamInterface<CasoSegno> {
protected:
    // The operation of the case through its menu item (or Init, or the archive check's hook), on the employer of
    // the case, into a destination of its own.
    void esegui(const CasoSegno& c)
    {
        const int riga = c.erogante - 1;
        switch (c.operazione) {
        case Operazione::Copia:
            apri(u"mnuOA(4)"_s);
            scegli({riga});
            percorsoOperazione(destinazione);
            premi(2);
            break;
        case Operazione::Compattazione:
            apri({}, CompattazioneArchivi);
            scegli({riga});
            premi(4);
            break;
        case Operazione::Esportazione:
            apri(u"mnuOA(7)"_s);
            scegli({riga});
            percorsoOperazione(destinazione);
            premi(2);
            break;
        case Operazione::Controllo: frmMain::ControlloIndici()(*principale_); break;
        }
    }

    QString destinazione = percorso(u"destinazione"_s);
};

INSTANTIATE_TEST_SUITE_P(
    Casi, SegnoOperazione,
    ::testing::Values(
        CasoSegno{"backupOfTheCurrentEmployer", Operazione::Copia, 1, "PreparaCopia:copia:2", false, false},
        CasoSegno{"backupOfAnotherEmployer", Operazione::Copia, 2, "PreparaCopia:copia:2", false, false},
        CasoSegno{"backupOfAnotherEmployerItsDeletion", Operazione::Copia, 2, "PreparaCopia:copia:2", true, false},
        CasoSegno{"backupOfAnEmployerOpenElsewhere", Operazione::Copia, 1, "PreparaCopia:copia:2", false, true},
        CasoSegno{"compactionOfAnEmployerOpenElsewhere", Operazione::Compattazione, 1, "CompattaArchivi:file:2", false,
                  true},
        CasoSegno{"compactionOfAnotherEmployerItsDeletion", Operazione::Compattazione, 2, "CompattaArchivi:file:2",
                  true, false},
        CasoSegno{"exportOfTheAttendanceArchive", Operazione::Esportazione, 1, "PreparaCopia:copia:1", false, false},
        CasoSegno{"archiveCheck", Operazione::Controllo, 1, "ControlloIndici:erogante:1", false, false},
        CasoSegno{"archiveCheckOfAnEmployerOpenElsewhere", Operazione::Controllo, 1, "ControlloIndici:erogante:1",
                  false, true},
        CasoSegno{"archiveCheckOfAnotherEmployer", Operazione::Controllo, 2, "ControlloIndici:erogante:1", false,
                  false}),
    [](const ::testing::TestParamInfo<CasoSegno>& i) { return std::string(i.param.nome); });

TEST_P(SegnoOperazione, AnotherClerksRestoreOrDeletionIsRefusedAndTheOperationEndsWhole)
{
    const CasoSegno& c = GetParam();
    eroganti({{1, {4, 5, 7, 9}}, {2, {4, 5, 7, 9}}});
    avvia();
    ASSERT_EQ(EroganteAperto(), 1);
    insiemi();
    lavoroDopo(1);
    lavoroDopo(2);
    QDir().mkpath(destinazione);
    if (c.operazione == Operazione::Controllo) {
        // An employer of an earlier version: the check has steps to run over its archives.
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(
            erog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = ?"_s, {c.erogante}));
        erog.chiudi();
    }

    QProcess altro;
    avviaAltro(altro, c.erogante, c.eliminazione ? u"eliminazione"_s : u"ripristino"_s, c.aperto);
    ASSERT_TRUE(AttendiSegnale(pronto)) << altro.readAll().toStdString();

    // In the middle of the operation the other clerk asks, and is answered, while the operation waits.
    int passaggi = 0;
    int mostrato = -1;
    const QString nome = QString::fromLatin1(c.punto).section(u':', 0, -2);
    const int volta = QString::fromLatin1(c.punto).section(u':', -1).toInt();
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != nome || ++passaggi != volta)
            return;
        mostrato = principale_->SelErog()->CodErogante();
        Segnala(via);
        EXPECT_TRUE(AttendiSegnale(fatto));
    });
    Fake::messaggi().mostrati.clear();
    esegui(c);
    PuntiControllo::Installa({});
    ASSERT_GE(passaggi, volta);
    const QStringList detto = testi();

    // The other clerk was refused in the words for an employer in use.
    const QStringList dettoAltro = altroDetto();
    ASSERT_FALSE(dettoAltro.isEmpty()) << altro.readAll().toStdString();
    EXPECT_EQ(dettoAltro.first().toStdString(), "fallito") << righe(dettoAltro);
    const QRegularExpression rifiuto(
        c.eliminazione ? u"^Erogante 0*%1 in uso da un altro utente: eliminazione non eseguita\\. "_s.arg(c.erogante)
                       : u"^Erogante %1 in uso da un altro utente: ripristino non eseguito\\. "_s.arg(
                           QString::number(c.erogante).rightJustified(3, u'0')));
    EXPECT_FALSE(dettoAltro.filter(rifiuto).isEmpty()) << righe(dettoAltro);
    Segnala(fine);
    EXPECT_TRUE(finito(altro));

    // The employer is as its clerks left it: their work since the set is there, the employer and its files too.
    const QString archivio09 = PercorsoArchivio(c.erogante, 9);
    EXPECT_EQ(dopo(archivio09).toStdString(), "40000");
    EXPECT_EQ(
        righe(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT count(*) FROM AnaErog WHERE Codice = %1"_s.arg(c.erogante))),
        "1");

    // The operation went through whole, on the archives as they are.
    switch (c.operazione) {
    case Operazione::Copia:
    case Operazione::Esportazione: {
        EXPECT_EQ(righe(detto), "Operazioni eseguite.");
        const QString nnn = QString::number(c.erogante).rightJustified(3, u'0');
        const QStringList numeri =
            c.operazione == Operazione::Copia ? QStringList{u"04"_s, u"05"_s, u"07"_s, u"09"_s} : QStringList{u"09"_s};
        for (const QString& nn : numeri) {
            const QString compresso = QDir(destinazione).filePath(nnn + u"ARC"_s + nn + u".zdt"_s);
            const QString letto = percorso(u"letto-"_s + nn + u".mdb"_s);
            QString stato;
            ASSERT_TRUE(DecomprimiFile(compresso, letto, stato)) << stato.toStdString();
            EXPECT_EQ(VerificaDatabase(letto), StatoDatabase::Sano) << nn.toStdString();
            if (nn == u"09"_s) {
                EXPECT_EQ(dopo(letto).toStdString(), "40000");
            }
        }
        EXPECT_TRUE(FileCome(dirDati(), u".*\\.mdk"_s).isEmpty());
        EXPECT_TRUE(QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden).isEmpty());
        break;
    }
    case Operazione::Compattazione: EXPECT_EQ(righe(detto), "Operazioni eseguite."); break;
    case Operazione::Controllo:
        EXPECT_EQ(righe(detto), "");
        EXPECT_EQ(
            righe(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT s20 FROM AnaErog WHERE Codice = %1"_s.arg(c.erogante))),
            GeneratoreModelli::EtichettaProgramma().toStdString());
        break;
    }

    // The selector showed the current employer throughout, and it is open here under its mark.
    EXPECT_EQ(mostrato, 1);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"001ARC04.mdb"_s);
}

// The import of the attendance archive replaces the employer's archive: it takes the mark exclusive, also over the
// mark the window keeps for the current employer, so it is refused while another clerk has the employer open, in
// words that name it, and goes through once he has left it. The employer stays open here either way.
TEST_F(AltroUtente, AnImportOfTheAttendanceArchiveWaitsForTheEmployerToBeLeftElsewhere)
{
    eroganti({{1, {4, 5, 7, 9}}, {2, {4, 5, 7, 9}}});
    avvia();
    insiemi();
    lavoroDopo(1);
    QProcess altro;
    avviaAltro(altro, 1, u"nessuna"_s, true);
    ASSERT_TRUE(AttendiSegnale(pronto)) << altro.readAll().toStdString();

    const auto importa = [this] {
        Fake::messaggi().mostrati.clear();
        apri(u"mnuOA(8)"_s);
        scegli({0});
        percorsoOperazione(insieme(1));
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(3);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detto;
    };
    EXPECT_EQ(righe(importa()),
              righe({u"Si desidera veramente importare l'archivio presenze degli eroganti 001?\nI dati attuali "
                     u"saranno sostituiti."_s,
                     u"Erogante 001 in uso da un altro utente: ripristino non eseguito. Gli altri utenti devono "
                     u"scegliere un altro erogante o chiudere il programma."_s,
                     u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s}));
    EXPECT_EQ(dopo(PercorsoArchivio(1, 9)).toStdString(), "40000");
    EXPECT_EQ(EroganteAperto(), 1);

    Segnala(via);
    Segnala(fine);
    ASSERT_TRUE(finito(altro));
    EXPECT_EQ(importa().value(1).toStdString(), "Operazioni eseguite.");
    EXPECT_EQ(dopo(PercorsoArchivio(1, 9)).toStdString(), "");
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(EroganteAperto(), 1);
}

} // namespace
