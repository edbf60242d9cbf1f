// What a backup leaves in a set folder and says of it when it does not copy an employer: a folder that held a set of
// the employer keeps it byte for byte and is said to, one that held none is said to hold none and keeps no label of
// the employer. The option "Etichetta disco" writes its label under the set folder's mark, beside another clerk's
// backup of the employer stopped or killed inside its swap.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "platform/PuntiControllo.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QThread>

#include <string_view>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

std::string righe(const QStringList& testi) { return testi.join(u"\n--\n"_s).toStdString(); }

class CartellaCopia : public OperazioniArchiviMenu {
protected:
    // An operation of the archive window on the employers at these rows, its question answered Yes when asked; what
    // it said.
    QStringList opera(const QString& voce, int pulsante, std::initializer_list<int> righe, bool domanda,
                      bool soloEtichetta = false, const QString& cartella = {})
    {
        apri(voce);
        scegli(righe);
        percorsoOperazione(cartella.isEmpty() ? copie : cartella);
        if (soloEtichetta)
            w<QRadioButton>(u"TC(0)"_s)->click();
        if (domanda)
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::messaggi().mostrati.clear();
        premi(pulsante);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detto;
    }
    QMap<QString, QByteArray> contenuti() const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(copie))
            c.insert(f, contenuto(QDir(copie).filePath(f)));
        return c;
    }
    QString archivio09() const { return dati(u"001ARC09.mdb"_s); }
};

// --- The words of a backup that did not copy an employer, and the folder after it -----------------------------

struct CasoCartella {
    const char* nome;
    bool insiemePrecedente;     // the folder holds a sound set of employer 1
    bool presenzeDanneggiate;   // employer 1's attendance archive cut by a page; else a member of its new set
                                // spoilt as the backup reads it back from the folder
};

void PrintTo(const CasoCartella& c, std::ostream* os) { *os << c.nome; }

class ParoleDellaCartella : public CartellaCopia, public ::testing::WithParamInterface<CasoCartella> {};

INSTANTIATE_TEST_SUITE_P(Casi, ParoleDellaCartella,
                         ::testing::Values(CasoCartella{"damagedAttendanceIntoAnEmptyFolder", false, true},
                                           CasoCartella{"damagedAttendanceIntoAFolderWithASet", true, true},
                                           CasoCartella{"memberSpoiltIntoAnEmptyFolder", false, false},
                                           CasoCartella{"memberSpoiltIntoAFolderWithASet", true, false}),
                         [](const ::testing::TestParamInfo<CasoCartella>& i) { return std::string(i.param.nome); });

// A backup of employers 1 and 2 where employer 1 is not copied: employer 2's set is made; of employer 1 the folder
// holds afterwards what it held before, byte for byte, with no label where it held no set; the words say which. A
// restore of employer 1 from a folder that held none of it finds no label.
TEST_P(ParoleDellaCartella, SayWhatTheFolderHoldsAndLeaveNoLabelWithoutASet)
{
    const CasoCartella& c = GetParam();
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    {
        // Months of attendance: many pages, so that a cut of one page leaves most rows in the file.
        Connessione cn = ApriConnessione(archivio09());
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Storico (Codice INTEGER, Nota VARCHAR(60))"_s));
        ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                              u"INSERT INTO Storico SELECT i, printf('presenza del giorno %d', i) FROM n"_s));
    }
    if (c.insiemePrecedente) {
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, false), QStringList{u"Operazioni eseguite."_s});
    }
    if (principale_) {
        // Closed while its file is cut, as the office's copy of a damaged file would reach it.
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    if (c.presenzeDanneggiate) {
        QFile f(archivio09());
        ASSERT_TRUE(f.resize(f.size() - 4096));
    }
    // A damaged archive is kept byte for byte; a sound one is compacted by the backup.
    const QByteArray archivio = contenuto(archivio09());
    // A failing stick: the member spoilt once it lies in the folder under its temporary name.
    const QString spoilt = QDir(copie).filePath(u"001ARC04.zdt.nuovo"_s);
    if (!c.presenzeDanneggiate)
        PuntiControllo::Installa([spoilt](const QString& punto) {
            QFile f(spoilt);
            if (punto == u"CopiaRiserva:rilettura"_s && f.exists() && f.open(QIODevice::ReadWrite)
                && f.seek(f.size() / 2))
                f.write("guasto");
        });
    const auto togli = qScopeGuard([] { PuntiControllo::Installa({}); });
    const QMap<QString, QByteArray> prima = contenuti();
    avvia();

    const QStringList detto = opera(u"mnuOA(4)"_s, 2, {0, 1}, false);
    const QString cartella = c.insiemePrecedente ? u"la copia già presente nella cartella è rimasta com'era."_s
                                                 : u"la cartella non contiene una copia dell'erogante."_s;
    if (c.presenzeDanneggiate) {
        EXPECT_EQ(righe(detto), righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                       u"Erogante 001: copia non eseguita, "_s
                                       + cartella + u'\n' + TestoArchivioPresenzeDanneggiato(archivio09())}));
    } else {
        ASSERT_EQ(detto.size(), 2) << righe(detto);
        EXPECT_TRUE(detto.first().startsWith(
            u"Errore: 3049 - La copia dell'erogante 001 nella cartella '%1' non è riuscita.\n"_s.arg(copie)))
            << righe(detto);
        const QString riga = c.insiemePrecedente ? u"La copia precedente dell'erogante in questa cartella è rimasta "
                                                   u"com'era."_s
                                                 : u"La cartella non contiene una copia dell'erogante."_s;
        EXPECT_TRUE(detto.first().contains(u'\n' + riga + u"\nRipetere la copia."_s)) << righe(detto);
        EXPECT_EQ(detto.last(), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s);
    }
    QMap<QString, QByteArray> dopo = contenuti();
    for (auto it = dopo.begin(); it != dopo.end();)
        it = it.key().startsWith(u"002"_s) ? dopo.erase(it) : std::next(it);
    EXPECT_EQ(QStringList(dopo.keys()), QStringList(prima.keys()));
    EXPECT_EQ(dopo, prima);
    EXPECT_TRUE(fileIn(copie).contains(u"002ARC09.zdt"_s));
    EXPECT_TRUE(fileIn(copie).contains(u"002copia.txt"_s));
    if (c.presenzeDanneggiate) {
        EXPECT_EQ(contenuto(archivio09()), archivio);
    }

    if (!c.insiemePrecedente) {
        const QByteArray primaRipristino = contenuto(archivio09());
        EXPECT_EQ(righe(opera(u"mnuOA(5)"_s, 3, {0}, true)),
                  righe({u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
                         u"sostituiti."_s,
                         u"Etichetta disco non presente!\nImpossibile eseguire l'operazione"_s}));
        EXPECT_EQ(contenuto(archivio09()), primaRipristino);
    }
}

// A label run over employers 1 and 2, each asked whether to write over the label there: an employer answered No is
// named nowhere and no box speaks of a copy; the closing box names the labels written, and none follows when none was.
TEST_F(CartellaCopia, ALabelRunNamesTheLabelsItWroteAndNeverAnEmployerAnsweredNo)
{
    const struct {
        const char* nome;
        Servizi::Risposta secondo;   // the answer for employer 2 (employer 1 is answered No)
        QStringList chiusura;
    } casi[] = {
        {"one answered No, one written", Servizi::Risposta::Si,
         {u"Etichetta disco scritta per gli eroganti: 002"_s}},
        {"every one answered No", Servizi::Risposta::No, {}},
    };
    eroganti({{1, {4, 5, 7, 9}}, {2, {4, 5, 7, 9}}});
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const QString& f : fileIn(copie))
            QFile::remove(QDir(copie).filePath(f));
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, false, true), QStringList{u"Operazioni eseguite."_s});
        const QString etichetta1 = QDir(copie).filePath(u"001copia.txt"_s);
        const QByteArray prima = contenuto(etichetta1);

        apri(u"mnuOA(4)"_s);
        scegli({0, 1});
        percorsoOperazione(copie);
        w<QRadioButton>(u"TC(0)"_s)->click();
        Fake::messaggi().rispondi(Servizi::Risposta::No);   // employer 1's label stays as it is
        Fake::messaggi().rispondi(c.secondo);               // employer 2's beside it
        Fake::messaggi().mostrati.clear();
        premi(2);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_EQ(detto.size(), 2 + c.chiusura.size()) << righe(detto);
        EXPECT_TRUE(detto[0].startsWith(u"Etichetta disco già presente per questo erogante!"_s)) << righe(detto);
        EXPECT_TRUE(detto[1].startsWith(u"Sul disco indicato esiste un'etichetta per l'erogante 001"_s))
            << righe(detto);
        EXPECT_EQ(righe(detto.mid(2)), righe(c.chiusura));
        EXPECT_EQ(contenuto(etichetta1), prima);
        EXPECT_EQ(fileIn(copie).contains(u"002copia.txt"_s), c.secondo == Servizi::Risposta::Si);
    }
}

// --- A backup whose data folder has no room to compact ---------------------------------------------------------

// The child of the test below: the data folder on the small disk at VARNEL_PROVA_PICCOLO, the set folder holding a set
// of employer 2 and none of employer 1, then a backup of both with less room left on that disk than the compaction of
// an archive needs.
TEST_F(CartellaCopia, DISABLED_CopiaConDatiSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    eroganti({{1, {4, 5, 7, 9}}, {2, {4, 5, 7, 9}}});
    for (const QString& f : fileIn(dirDati()))
        ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(f), QDir(piccolo).filePath(f))) << f.toStdString();
    ASSERT_TRUE(ApriConnessione(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s))
                    .esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {piccolo}));
    DirDati = piccolo;
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {1}, false), QStringList{u"Operazioni eseguite."_s});
    const QMap<QString, QByteArray> prima = contenuti();
    ASSERT_TRUE(prima.contains(u"002copia.txt"_s));
    const QDir bak(QDir(cartellaProgramma()).filePath(u"BakFiles"_s));
    for (const QString& f : bak.entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(bak.filePath(f)));

    // Room left for the marks, far less than any archive's compaction needs.
    QFile zavorra(QDir(piccolo).filePath(u"zavorra"_s));
    ASSERT_TRUE(zavorra.open(QIODevice::WriteOnly));
    const QByteArray blocco(4096, 'z');
    while (QStorageInfo(piccolo).bytesAvailable() > 32 * 1024 && zavorra.write(blocco) == blocco.size())
        zavorra.flush();
    zavorra.close();

    const QStringList detto = opera(u"mnuOA(4)"_s, 2, {0, 1}, false);
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(detto[0].startsWith(u"Errore: 61 - Spazio insufficiente sul disco della cartella '%1' per compattare "
                                    u"l'archivio 001ARC04.mdb: servono "_s.arg(QDir::toNativeSeparators(piccolo))))
        << righe(detto);
    EXPECT_EQ(righe({detto[1]}),
              righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001, 002\n"
                     u"Erogante 001: copia non eseguita, la cartella non contiene una copia dell'erogante.\n"
                     u"Erogante 002: copia non eseguita, la copia già presente nella cartella è rimasta com'era."_s}));
    // No label of employer 1 is left without its set.
    EXPECT_TRUE(contenuti() == prima);
    // No archive after the first was compacted: none other has its safety copy.
    const QStringList copieSicurezza = bak.entryList(QDir::Files);
    ASSERT_EQ(copieSicurezza.size(), 1) << righe(copieSicurezza);
    EXPECT_TRUE(copieSicurezza.first().startsWith(u"001ARC04-"_s)) << righe(copieSicurezza);
}

// A backup of employers 1 and 2 on a data folder's disk without room to compact their archives says so once, compacts
// no further archive and copies neither; its closing words say of each what the set folder holds of it (a set as it
// was, or none), and the folder holds that, byte for byte.
TEST_F(CartellaCopia, ABackupWithoutRoomToCompactSaysItOnceAndKeepsTheSets)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"CartellaCopia.DISABLED_CopiaConDatiSuDiscoPiccolo"_s,
                                                      {{piccolo, 8192}}, {{u"VARNEL_PROVA_PICCOLO"_s, piccolo}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

// --- "Etichetta disco" beside another clerk's backup in its swap ------------------------------------------------

struct CasoEtichetta {
    const char* nome;
    int passo;               // the step of the swap at which the other clerk's backup stands
    bool uccisa;             // killed there; else stopped there
    int ripresaDopo;         // ms after which a stopped backup goes on (-1: only once the label is refused)
    const char* insieme;     // the set the folder ends with: "precedente" or "nuovo"
    bool etichettaScritta;   // the label is written by "Etichetta disco" (else it is refused)
};

void PrintTo(const CasoEtichetta& c, std::ostream* os) { *os << c.nome; }

class EtichettaAccantoAlloScambio : public CartellaCopia, public ::testing::WithParamInterface<CasoEtichetta> {
protected:
    void SetUp() override
    {
        CartellaCopia::SetUp();
        eroganti({{1, {9}}});
        postazione2 = altraCartellaProgramma(u"postazione2"_s);
        // The earlier set; then the employer moves on, and the other clerk's backup will make the new set of it, as a
        // backup alone into another folder makes it.
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, false), QStringList{u"Operazioni eseguite."_s});
        precedente = insieme(copie);
        ASSERT_EQ(precedente.keys().join(u' ').toStdString(),
                  "001ARC01.zdt 001ARC04.zdt 001ARC05.zdt 001ARC07.zdt 001ARC09.zdt");
        for (const short n : {4, 9}) {
            Connessione cn = ApriConnessione(PercorsoArchivio(1, n));
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
            cn.chiudi();
        }
        const QString sola = percorso(u"sola"_s);
        ASSERT_TRUE(QDir().mkpath(sola));
        Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0));
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, false, false, sola), QStringList{u"Operazioni eseguite."_s});
        nuovo = archivi(insieme(sola));
        ASSERT_NE(nuovo, archivi(precedente));
    }

    // The employer's archives 04 to 09 as the members of its set in the folder hold them; "" for one that does not
    // decompress to a sound archive.
    QMap<QString, QString> insieme(const QString& cartella) const
    {
        QMap<QString, QString> out;
        for (const QString& f : FileCome(cartella, u"001ARC\\d\\d\\.zdt"_s)) {
            const QString letto = percorso(u"letto.mdb"_s);
            QFile::remove(letto);
            QString stato;
            out.insert(f, DecomprimiFile(QDir(cartella).filePath(f), letto, stato) ? impronta(letto) : QString());
        }
        return out;
    }
    static QMap<QString, QString> archivi(const QMap<QString, QString>& membri)
    {
        QMap<QString, QString> out = membri;
        out.remove(u"001ARC01.zdt"_s);
        return out;
    }

    // The other clerk's backup of employer 1 into the folder, stamped at 10:00, from his workstation's program
    // folder: killed or held at the n-th step of its swap.
    void avviaCopia(QProcess& p, int passo, bool uccidi)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        env.insert(u"TMPDIR"_s, radice());
        const QString punto = u"Scambio:passo:%1"_s.arg(passo);
        const QMap<QString, QString> v{{u"VARNEL_PROVA_PROGRAMMA"_s, postazione2},
                                       {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                       {u"VARNEL_PROVA_AZIONE"_s, u"copia"_s},
                                       {u"VARNEL_PROVA_EROGANTE"_s, u"1"_s},
                                       {u"VARNEL_PROVA_COPIE"_s, copie},
                                       {u"VARNEL_PROVA_ORA"_s, u"2026-12-14T10:00"_s},
                                       {uccidi ? u"VARNEL_PROVA_PUNTO"_s : u"VARNEL_PROVA_TIENI"_s, punto},
                                       {u"VARNEL_PROVA_FERMO"_s, fermo},
                                       {u"VARNEL_PROVA_RIPRENDI"_s, riprendi},
                                       {u"VARNEL_PROVA_ESITO"_s, esito}};
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioCopie.DISABLED_Esegui"_s});
        ASSERT_TRUE(p.waitForStarted());
    }
    static bool attendi(QProcess& p) { return AttendiFiglio(p); }
    // What the other clerk's program was told.
    QStringList dettoAltra() const
    {
        QStringList out = QString::fromUtf8(contenuto(esito)).section(u'\n', 1).split(u"\n\x1e\n"_s);
        out.removeAll(QString());
        return out;
    }

    QString postazione2;
    QString fermo = percorso(u"fermo"_s), riprendi = percorso(u"riprendi"_s), esito = percorso(u"esito"_s);
    QMap<QString, QString> precedente, nuovo;
};

INSTANTIATE_TEST_SUITE_P(
    Casi, EtichettaAccantoAlloScambio,
    ::testing::Values(CasoEtichetta{"afterABackupKilledBeforeItsNewLabel", 2, true, 0, "precedente", true},
                      CasoEtichetta{"afterABackupKilledWhileNewMembersTakeTheirPlace", 9, true, 0, "nuovo", true},
                      CasoEtichetta{"besideABackupStoppedWhileEarlierMembersGoAside", 4, false, 1000, "nuovo", true},
                      CasoEtichetta{"besideABackupStoppedBeyondTheWait", 13, false, -1, "nuovo", false}),
    [](const ::testing::TestParamInfo<CasoEtichetta>& i) { return std::string(i.param.nome); });

// A clerk writes the label of employer 1 ("Etichetta disco", at 11:00) while another clerk's backup of it stands in
// its swap: a swap a kill left is ended first; a backup still swapping is waited for, and the label refused when it
// goes on beyond the wait, in one box (no copy was asked, so no box about one follows). The folder ends with one whole
// set and a label, the clerk's when he was told it was written.
TEST_P(EtichettaAccantoAlloScambio, WaitsForTheSwapOrIsRefusedAndTheFolderEndsWithOneWholeSet)
{
    const CasoEtichetta& c = GetParam();
    QProcess altra;
    avviaCopia(altra, c.passo, c.uccisa);
    if (c.uccisa) {
        ASSERT_TRUE(attendi(altra));
        ASSERT_EQ(altra.exitStatus(), QProcess::CrashExit) << altra.readAll().toStdString();
    } else {
        ASSERT_TRUE(AttendiSegnale(fermo)) << altra.readAll().toStdString();
    }
    std::thread ripresa;
    if (c.ripresaDopo >= 0 && !c.uccisa)
        ripresa = std::thread([this, dopo = c.ripresaDopo] {
            QThread::msleep(static_cast<unsigned long>(dopo));
            Segnala(riprendi);
        });
    const auto fine = qScopeGuard([&] {
        Segnala(riprendi);
        if (ripresa.joinable())
            ripresa.join();
        if (altra.state() != QProcess::NotRunning)
            attendi(altra);
    });

    Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(11, 0, 0));
    const QStringList detto = opera(u"mnuOA(4)"_s, 2, {0}, c.etichettaScritta, true);
    if (c.etichettaScritta)
        EXPECT_EQ(righe(detto), righe({u"Etichetta disco già presente per questo erogante!\nTipo: Transitoria\n"
                                       u"Procedere ugualmente?"_s,
                                       u"Operazioni eseguite."_s}));
    else
        EXPECT_EQ(righe(detto),
                  righe({u"La cartella %1 è in uso da un'altra copia degli archivi: copia dell'erogante 001 non "
                         u"eseguita. Riprovare al termine dell'altra copia."_s.arg(copie)}));
    if (!c.uccisa) {
        Segnala(riprendi);
        ASSERT_TRUE(attendi(altra));
        EXPECT_EQ(righe(dettoAltra()), righe({u"Operazioni eseguite."_s})) << altra.readAll().toStdString();
    }

    const QMap<QString, QString> membri = insieme(copie);
    const QMap<QString, QString> atteso = std::string_view(c.insieme) == "nuovo" ? nuovo : archivi(precedente);
    EXPECT_EQ(QStringList(membri.keys()) << u"001copia.txt"_s, fileIn(copie));
    EXPECT_EQ(archivi(membri), atteso);
    for (auto it = membri.cbegin(); it != membri.cend(); ++it)
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    const QByteArray etichetta = contenuto(QDir(copie).filePath(u"001copia.txt"_s));
    EXPECT_EQ(etichetta.size(), EtichettaDisco::Lunghezza);
    EXPECT_EQ(EtichettaDisco::daRecord(etichetta).DataOraCopia.left(19),
              c.etichettaScritta ? u"14/12/2026 11:00:00"_s : u"14/12/2026 10:00:00"_s);
    EXPECT_EQ(EtichettaDisco::daRecord(etichetta).TipoCopia, u"1000"_s);
}

} // namespace
