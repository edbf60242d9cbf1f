// Backup and restore of employers' archives as the user meets them: the archive window opened through "Oper.
// Archivi", its questions answered through the fakes, the sets and archives read back.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/CopiaRipristino.h"
#include "backup/RipristinoArchivi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "schema/Catalogo.h"
#include "schema/ControlloIndici.h"
#include "schema/SchemaArchivio.h"
#include "support/Figlio.h"
#include "support/FormeAllaVersione.h"
#include "support/Tastiera.h"

#include <QMdiArea>
#include <QProcess>
#include <QThread>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST(TestoConclusivo, SuccessOnlyWhenNoEmployerFailed)
{
    EXPECT_EQ(Archivi::TestoConclusivo({}, u"Fatto."_s, u"Errori."_s), u"Fatto."_s);
    EXPECT_EQ(Archivi::TestoConclusivo({u"002"_s, u"005"_s}, u"Fatto."_s, u"Errori."_s),
              u"Errori.\nEroganti non elaborati: 002, 005"_s);
}

// --- Backup and restore ----------------------------------------------------------------------------------

TEST_F(OperazioniArchiviMenu, BackupRefusals)
{
    const struct {
        const char* nome;
        bool erogante, mensile;
        QString percorso, atteso, fuoco;
    } casi[] = {
        {"no employer", false, false, copie, u"Nessun erogante selezionato!"_s, {}},
        {"monthly without month", true, true, copie, u"Parametro obbligatorio."_s, u"M1"_s},
        {"missing folder", true, false, copie + u"/manca"_s, u"Parametro obbligatorio.\r\nPercorso non valido!"_s,
         u"txtPercorso(0)"_s},
    };
    for (const auto& c : casi) {
        apri(u"mnuOA(4)"_s);
        if (c.erogante)
            scegli({0});
        if (c.mensile)
            w<QRadioButton>(u"TC(3)"_s)->click();
        percorsoOperazione(c.percorso);
        Fake::messaggi().mostrati.clear();
        premi(2);
        EXPECT_EQ(testi(), QStringList{c.atteso}) << c.nome;
        EXPECT_EQ(Fake::messaggi().mostrati.value(0).titolo, u"Copie di riserva Archivi"_s) << c.nome;
        EXPECT_FALSE(w(u"PB1"_s)->isVisible()) << c.nome;
        if (!c.fuoco.isEmpty()) {
            EXPECT_EQ(QApplication::focusWidget(), w(c.fuoco)) << c.nome;
        }
        EXPECT_TRUE(fileIn(copie).isEmpty()) << c.nome;
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OperazioniArchiviMenu, LabelsOnlyAndALabelMadeWithoutAQuestion)
{
    eroganti({{1, {9}}});
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    w<QRadioButton>(u"TC(0)"_s)->click();
    premi(2);
    EXPECT_EQ(fileIn(copie), QStringList{u"001copia.txt"_s});
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    QFile::remove(QDir(copie).filePath(u"001copia.txt"_s));

    // A backup to a folder without a label makes it without asking.
    Fake::messaggi().mostrati.clear();
    w<QRadioButton>(u"TC(1)"_s)->click();
    premi(2);
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    EXPECT_TRUE(fileIn(copie).contains(u"001copia.txt"_s));
    EXPECT_TRUE(fileIn(copie).contains(u"001ARC04.zdt"_s));
}

TEST_F(OperazioniArchiviMenu, ThreeEmployersWhoseSecondFails)
{
    eroganti({{1, {9}}, {2, {4, 5, 7}}, {3, {4, 5, 7}}});
    // Employer 2's label in the folder is of a yearly set.
    EtichettaDisco annuale;
    annuale.UtenteCopia = u"01"_s;
    annuale.TipoCopia = u"2000"_s;
    scrivi(QDir(copie).filePath(u"002copia.txt"_s), annuale.record());
    apri(u"mnuOA(4)"_s);
    scegli({0, 1, 2});
    percorsoOperazione(copie);
    premi(2);
    EXPECT_EQ(testi(), (QStringList{u"Etichetta su disco non conforme!\nErogante 002"_s,
                                    u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 002"_s}));
    EXPECT_TRUE(fileIn(copie).contains(u"003ARC04.zdt"_s));
    EXPECT_FALSE(fileIn(copie).contains(u"002ARC04.zdt"_s));
}

TEST_F(OperazioniArchiviMenu, RoundTrip)
{
    eroganti({{1, {9}}});
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd, Flst) VALUES (101, 'Rossi', -1)"_s));
    }
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    w<QCheckBox>(u"CopyEla"_s)->setChecked(true);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    EXPECT_EQ(fileIn(copie), (QStringList{u"001ARC01.zdt"_s, u"001ARC04.zdt"_s, u"001ARC05.zdt"_s, u"001ARC07.zdt"_s,
                                          u"001ARC09.zdt"_s, u"001copia.txt"_s}));
    EXPECT_EQ(QFileInfo(QDir(copie).filePath(u"001copia.txt"_s)).size(), 41);
    EXPECT_TRUE(FileCome(dirDati(), u".*\\.mdk"_s).isEmpty());
    EXPECT_TRUE(QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden).isEmpty());
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What the set holds, as compacted before the backup.
    QMap<QString, QByteArray> attesi;
    for (const char* n : {"04", "05", "07", "09"}) {
        QString st;
        const QString voce = u"001ARC"_s + QString::fromLatin1(n);
        ASSERT_TRUE(DecomprimiFile(QDir(copie).filePath(voce + u".zdt"_s), percorso(voce), st));
        attesi.insert(voce + u".mdb"_s, contenuto(percorso(voce)));
    }
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Bianchi' WHERE CodDipendente = 101"_s));
    }
    const QString cambiato = impronta(dati(u"001ARC04.mdb"_s));

    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    ASSERT_EQ(testi(), (QStringList{u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\n"
                                    "I dati attuali saranno sostituiti."_s,
                                    u"Operazioni eseguite."_s}));
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
        EXPECT_EQ(impronta(dati(it.key())), impronta(percorso(it.key().left(8)))) << it.key().toStdString();
    EXPECT_EQ(RigheQuery(dati(u"001ARC04.mdb"_s), u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s),
              QStringList{u"Rossi"_s});
    EXPECT_FALSE(QFile::exists(dati(u"001ARC01.mdk"_s)));
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    const QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
    ASSERT_EQ(corse.size(), 1);
    EXPECT_EQ(impronta(QDir(bak).filePath(corse.first() + u"/001ARC04.mdb"_s)), cambiato);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_TRUE(w<QListWidget>(u"List1(0)"_s)->selectedItems().isEmpty());
    EXPECT_TRUE(cnARC04.aperta());

    // No: nothing is done and no closing box.
    Fake::messaggi().mostrati.clear();
    scegli({0});
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(3);
    EXPECT_EQ(testi().size(), 1);
}

// A set that holds no attendance archive restores the others and keeps the live one, and the closing words say so.
TEST_F(OperazioniArchiviMenu, ASetWithoutAnAttendanceArchiveKeepsTheLiveOneAndSaysSo)
{
    eroganti({{1, {9}}});
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A set without its member 09, as one made when the employer had no attendance archive.
    ASSERT_TRUE(QFile::remove(QDir(copie).filePath(u"001ARC09.zdt"_s)));
    {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Vivo (x)"_s));
    }
    const QString vivo = impronta(dati(u"001ARC09.mdb"_s));

    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi(), (QStringList{u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\n"
                                    "I dati attuali saranno sostituiti."_s,
                                    u"Operazioni eseguite.\nLa copia dell'erogante 001 non conteneva l'archivio "
                                    u"presenze (001ARC09.zdt): è rimasto quello attuale."_s}));
    EXPECT_EQ(impronta(dati(u"001ARC09.mdb"_s)), vivo);
}

// A monthly set is made while the live month is its month. The live month moves on; the restore compares the
// label with the chosen kind and month only (months 13 to 15 included), while the backup keeps its check.
TEST_F(OperazioniArchiviMenu, AMonthlySetIsRestoredAfterTheMonthMovedOn)
{
    eroganti({{1, {9}}});
    const QString conferma = u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\n"
                             "I dati attuali saranno sostituiti."_s;
    const QString copiaFallita = u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s;
    const struct {
        const char* nome;
        bool ripristino;
        QString meseVivo, mese, etichetta;   // the label's kind written over the set's, when given
        QStringList messaggi;
        QString vivoDopo;
    } casi[] = {
        {"backup of March in March", false, u"01/03/2026"_s, u"3"_s, {}, {u"Operazioni eseguite."_s}, u"01/03/2026"_s},
        {"backup of March in April",
         false,
         u"01/04/2026"_s,
         u"3"_s,
         {},
         {u"Incongruenza con periododo in ausiliaria mese!"_s, copiaFallita},
         u"01/04/2026"_s},
        {"restore of March in April",
         true,
         u"01/04/2026"_s,
         u"3"_s,
         {},
         {conferma, u"Operazioni eseguite."_s},
         u"01/03/2026"_s},
        {"restore of April from March's set",
         true,
         u"01/04/2026"_s,
         u"4"_s,
         {},
         {conferma, u"Etichetta su disco non conforme!\nErogante 001"_s},
         u"01/04/2026"_s},
        {"restore of month 13",
         true,
         u"01/04/2026"_s,
         u"13"_s,
         u"0013"_s,
         {conferma, u"Operazioni eseguite."_s},
         u"01/03/2026"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        {
            Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
            ASSERT_TRUE(cn.esegui(u"DELETE FROM AusMeseTab"_s));
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AusMeseTab (dat1) VALUES (?)"_s, {c.meseVivo}));
        }
        if (!c.etichetta.isEmpty()) {
            const QString file = QDir(copie).filePath(u"001copia.txt"_s);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EtichettaDisco e = EtichettaDisco::daRecord(f.readAll());
            f.close();
            e.TipoCopia = c.etichetta;
            scrivi(file, e.record());
        }
        apri(c.ripristino ? u"mnuOA(5)"_s : u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(copie);
        w<QRadioButton>(u"TC(3)"_s)->click();
        auto* m1 = w<QComboBox>(u"M1"_s);
        m1->setFocus();
        QTest::keyClicks(m1, c.mese);   // the month typed into the list
        ASSERT_EQ(m1->currentText(), c.mese);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().risposte = {Servizi::Risposta::Si};
        premi(c.ripristino ? 3 : 2);
        Fake::messaggi().risposte.clear();
        EXPECT_EQ(testi(), c.messaggi);
        EXPECT_EQ(RigheQuery(dati(u"001ARC04.mdb"_s), u"SELECT dat1 FROM AusMeseTab"_s), QStringList{c.vivoDopo});
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OperazioniArchiviMenu, RestoreRefusals)
{
    eroganti({{1, {}}, {2, {4, 5, 7}}});
    // Only another employer's label.
    QFile::copy(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s), QDir(copie).filePath(u"002copia.txt"_s));
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    // Its box alone: no closing box names the employer again.
    EXPECT_EQ(testi().mid(1), (QStringList{u"Etichetta disco non presente!\nImpossibile eseguire l'operazione"_s}));
    // The employer's label without each member every backup writes (a label run into an empty folder, a backup
    // stopped after its label): one box naming the folder and what it lacks, nothing restored, no closing box.
    EtichettaDisco e;
    e.UtenteCopia = u"01"_s;
    e.TipoCopia = u"1000"_s;
    scrivi(QDir(copie).filePath(u"001copia.txt"_s), e.record());
    const struct {
        const char* nome;
        QStringList membri;
        QString mancano;
    } incompleti[] = {
        {"a lone label", {}, u"mancano i file 001ARC01.zdt, 001ARC04.zdt, 001ARC05.zdt, 001ARC07.zdt"_s},
        {"the label and one member", {u"001ARC04.zdt"_s}, u"mancano i file 001ARC01.zdt, 001ARC05.zdt, 001ARC07.zdt"_s},
        {"every member but one", {u"001ARC01.zdt"_s, u"001ARC04.zdt"_s, u"001ARC05.zdt"_s, u"001ARC09.zdt"_s},
         u"manca il file 001ARC07.zdt"_s},
    };
    const auto vivi = [this] {
        QMap<QString, QByteArray> out;
        for (const QString& f : FileCome(dirDati(), u"(001ARC.*|ArchErog)\\.mdb"_s))
            out.insert(f, contenuto(dati(f)));
        return out;
    };
    for (const auto& c : incompleti) {
        SCOPED_TRACE(c.nome);
        for (const QString& f : FileCome(copie, u"001ARC.*"_s))
            QFile::remove(QDir(copie).filePath(f));
        for (const QString& m : c.membri)
            scrivi(QDir(copie).filePath(m), "x");
        const QMap<QString, QByteArray> prima = vivi();
        Fake::messaggi().mostrati.clear();
        scegli({0});
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(3);
        EXPECT_EQ(testi().mid(1),
                  QStringList{u"La cartella '%1' non contiene una copia intera dell'erogante 001: %2.\nNessun archivio "
                              u"dell'erogante è stato ripristinato: ripristinare da un'altra copia, oppure eseguire di "
                              u"nuovo la copia dell'erogante in questa cartella."_s.arg(copie, c.mancano)});
        EXPECT_EQ(vivi(), prima);
    }
}

// A whole set without an attendance archive (an employer's set from before it had one): restored as any set, the live
// attendance archive kept and said.
TEST_F(OperazioniArchiviMenu, ASetWithoutTheMembersOnlySomeEmployersHaveIsRestored)
{
    eroganti({{1, {9}}});
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    ASSERT_TRUE(QFile::remove(QDir(copie).filePath(u"001ARC09.zdt"_s)));
    ASSERT_EQ(fileIn(copie), (QStringList{u"001ARC01.zdt"_s, u"001ARC04.zdt"_s, u"001ARC05.zdt"_s, u"001ARC07.zdt"_s,
                                          u"001copia.txt"_s}));
    const QByteArray presenze = contenuto(dati(u"001ARC09.mdb"_s));
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A worker added after the backup.
    const QString dopo = u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s;
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd, Flst) VALUES (101, 'Dopo', -1)"_s));
    }
    ASSERT_EQ(RigheQuery(dati(u"001ARC04.mdb"_s), dopo), QStringList{u"Dopo"_s});

    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi().mid(1), QStringList{u"Operazioni eseguite.\nLa copia dell'erogante 001 non conteneva l'archivio "
                                          u"presenze (001ARC09.zdt): è rimasto quello attuale."_s});
    EXPECT_EQ(RigheQuery(dati(u"001ARC04.mdb"_s), dopo), QStringList{});
    EXPECT_EQ(contenuto(dati(u"001ARC09.mdb"_s)), presenze);
}

// A set made before the data-field tables had their keys, with one worker twice in a table that has none yet:
// the restore and its upgrade finish, that table stays without its key (the key check's box sends the user to
// support), the others get theirs and the employer reaches today's label; the next run finds nothing to do.
TEST_F(OperazioniArchiviMenu, ADuplicateInAnOldKeylessTableDoesNotBlockTheUpgradeOfARestoredSet)
{
    // Today's set of employer 1 (the program started), its label saying 1.5 ...
    avvia();
    {
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET s20 = '1.5' WHERE Codice = 1"_s));
    }
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // ... and its archives as they were at 1.5, worker 7 twice in NumDP03.
    for (int n : {4, 5, 7}) {
        const QString vecchio = percorso(u"vecchio%1.mdb"_s.arg(n));
        ASSERT_TRUE(QFile::copy(formaAllaVersione(Catalogo::ModelloArchivio(n), u"1.5"_s), vecchio));
        QFile::setPermissions(vecchio, QFile::permissions(vecchio) | QFileDevice::WriteOwner);
        Connessione cn = ApriConnessione(vecchio);
        if (n == 4) {
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, cogd) VALUES (7, 'Rossi')"_s));
        }
        if (n == 5) {
            ASSERT_TRUE(cn.esegui(u"INSERT INTO NumDP03 (CodDipendente) VALUES (7), (7)"_s));
            ASSERT_TRUE(cn.esegui(u"INSERT INTO NumDP04 (CodDipendente) VALUES (7)"_s));
        }
        cn.chiudi();
        QString st;
        ASSERT_TRUE(ComprimiFile(vecchio, QDir(copie).filePath(u"001ARC%1.zdt"_s.arg(n, 2, 10, QLatin1Char('0'))), st));
    }

    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi().last(), u"Operazioni eseguite."_s) << testi().join(u"\n"_s).toStdString();
    EXPECT_TRUE(testi().filter(u"non superano la verifica"_s).isEmpty()) << testi().join(u"\n"_s).toStdString();
    EXPECT_FALSE(testi().filter(u"NUMDP03"_s).isEmpty()) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s),
              QStringList{u"2.0401"_s});
    Connessione cn = ApriConnessione(dati(u"001ARC05.mdb"_s));
    EXPECT_FALSE(*SchemaArchivio::HaChiavePrimaria(cn, u"NumDP03"_s));
    EXPECT_TRUE(*SchemaArchivio::HaChiavePrimaria(cn, u"NumDP04"_s));
    EXPECT_EQ(GetADOrs(u"SELECT count(*) FROM NumDP03 WHERE CodDipendente = 7"_s, cn)->valore(0, 0).toInt(), 2);
    cn.chiudi();

    // Upgraded: the next run has no step left to try.
    Fake::messaggi().mostrati.clear();
    EXPECT_TRUE(AggiornaVersioni::ControlloIndici(1, false, true));
    EXPECT_TRUE(testi().filter(u"non superano la verifica"_s).isEmpty()) << testi().join(u"\n"_s).toStdString();
}

// A restore reloads the employer selector on the same data folder: the current employer stays current.
TEST_F(OperazioniArchiviMenu, ARestoreKeepsTheCurrentEmployer)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    avvia();
    principale_->SelErog()->setCodErogante(2);
    ASSERT_EQ(principale_->SelErog()->CodErogante(), 2);
    apri(u"mnuOA(4)"_s);
    scegli({1});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({1});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    ASSERT_EQ(testi().value(1), u"Operazioni eseguite."_s);
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 2);
    EXPECT_EQ(principale_->SelErog()->Erogante(), u"E2"_s);
    EXPECT_EQ(CodErogConnesso, 2);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"002ARC04.mdb"_s);
}

// Another clerk's operation on employer 1 (his restore or deletion holds its mark exclusive): it starts when told
// and keeps the employer until killed. With VARNEL_PROVA_TENTATO it first says there whether the employer was free
// at once ("preso") or not ("rifiutato"), then waits for it.
TEST(FiglioMenu, DISABLED_ImpegnaErogante1)
{
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    ASSERT_TRUE(AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_VIA")));
    SegnoPresenza segno(SegnoErogante(1));
    if (const QString tentato = qEnvironmentVariable("VARNEL_PROVA_TENTATO"); !tentato.isEmpty()) {
        const bool subito = segno.prendi(SegnoPresenza::Modo::Esclusivo);
        QFile f(tentato + u".tmp"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(subito ? "preso" : "rifiutato");
        f.close();
        ASSERT_TRUE(QFile::rename(f.fileName(), tentato));
    }
    ASSERT_TRUE(segno.prendi(SegnoPresenza::Modo::Esclusivo, 60000));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_PRESO"));
    QThread::sleep(60);
}

void impegnaErogante1(QProcess& altro, const QString& dati, const QString& via, const QString& preso,
                      const QString& tentato = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"VARNEL_PROVA_DATI"_s, dati);
    env.insert(u"VARNEL_PROVA_VIA"_s, via);
    env.insert(u"VARNEL_PROVA_PRESO"_s, preso);
    env.insert(u"VARNEL_PROVA_TENTATO"_s, tentato);
    altro.setProcessEnvironment(env);
    altro.setProcessChannelMode(QProcess::MergedChannels);
    altro.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioMenu.DISABLED_ImpegnaErogante1"_s});
    ASSERT_TRUE(altro.waitForStarted());
}

// An archive operation and the archive check close the current employer's archives and open them again at their
// end, but keep its mark meanwhile: another clerk's operation that asks for the employer in the middle of them (his
// restore or deletion, which takes the mark exclusive) is refused, and the employer is open again at their end,
// with nothing said. Once the clerk picks another employer the other clerk has employer 1; a pick of it is then
// refused in words that say why, and once the other clerk is done, employer 1 opens again.
TEST_F(OperazioniArchiviMenu, AnEmployerIsNotTakenDuringAnOperationAndIsOpenAgainAfterIt)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    avvia();
    const QString rifiuto = u"L'erogante 001 è impegnato in un'operazione di un altro utente (un ripristino o "
                            u"un'eliminazione) e non può essere aperto ora: riprovare più tardi."_s;
    const struct Caso {
        const char* nome;
        const char* punto;   // passed while the employer's archives are closed
        std::function<void()> esegui;
        QStringList detto;
    } casi[] = {
        {"backup",
         "CompattaDatabase:vacuum",
         [this] {
             apri(u"mnuOA(4)"_s);
             scegli({0});
             percorsoOperazione(copie);
             premi(2);
         },
         {u"Operazioni eseguite."_s}},
        {"archive check",
         "ControlloIndici:passo",
         [this] {
             // An employer of an earlier version: the check has steps to run over its archives.
             Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
             ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
             erog.chiudi();
             frmMain::ControlloIndici()(*principale_);
         },
         {}},
    };
    auto* codici = trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(EroganteAperto(), 1);
        const QString via = percorso(u"via-"_s + QString::fromLatin1(c.nome));
        const QString preso = percorso(u"preso-"_s + QString::fromLatin1(c.nome));
        const QString tentato = percorso(u"tentato-"_s + QString::fromLatin1(c.nome));
        QProcess altro;
        impegnaErogante1(altro, dirDati(), via, preso, tentato);
        // While the employer's archives are closed, the other clerk asks for it.
        int passaggi = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == QString::fromLatin1(c.punto) && ++passaggi == 1) {
                Segnala(via);
                EXPECT_TRUE(AttendiSegnale(tentato));
            }
        });
        Fake::messaggi().mostrati.clear();
        c.esegui();
        PuntiControllo::Installa({});
        ASSERT_GT(passaggi, 0);
        EXPECT_EQ(contenuto(tentato).toStdString(), "rifiutato");
        EXPECT_EQ(testi(), c.detto);
        EXPECT_EQ(codici->currentText(), u"001"_s);
        EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
        EXPECT_EQ(CodErogConnesso, 1);
        EXPECT_EQ(EroganteAperto(), 1);
        EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"001ARC04.mdb"_s);
        if (KovFrmDuplica::aperta())
            premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The clerk picks employer 2 from the keyboard: employer 1 is let go, and the other clerk has it.
        Fake::messaggi().mostrati.clear();
        codici->setFocus();
        Premi(codici, Qt::Key_End);
        EXPECT_EQ(codici->currentText(), u"002"_s);
        EXPECT_EQ(EroganteAperto(), 2);
        ASSERT_TRUE(AttendiSegnale(preso)) << altro.readAll().toStdString();

        // A pick of employer 1 is refused in words that say why; the program stays on employer 2.
        Premi(codici, Qt::Key_Home);
        EXPECT_EQ(testi(), QStringList{rifiuto});
        EXPECT_EQ(codici->currentText(), u"002"_s);
        EXPECT_EQ(EroganteAperto(), 2);

        // Once the other clerk is done, employer 1 opens again.
        Fake::messaggi().mostrati.clear();
        altro.kill();
        ASSERT_TRUE(altro.waitForFinished());
        Premi(codici, Qt::Key_Home);
        EXPECT_EQ(EroganteAperto(), 1);
        EXPECT_TRUE(testi().isEmpty()) << testi().join(u'\n').toStdString();
    }
}

// A start whose employer another clerk's operation holds opens none, says why once, and lets the clerk pick any
// free employer; what needs an employer waits for that pick.
TEST_F(OperazioniArchiviMenu, AStartOnAnEmployerHeldElsewhereOpensNoneAndSaysSoOnce)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    const QString via = percorso(u"via"_s), preso = percorso(u"preso"_s);
    Segnala(via);
    QProcess altro;
    impegnaErogante1(altro, dirDati(), via, preso);
    ASSERT_TRUE(AttendiSegnale(preso)) << altro.readAll().toStdString();

    avvia();
    EXPECT_EQ(testi(), QStringList{u"L'erogante 001 è impegnato in un'operazione di un altro utente (un ripristino o "
                                   u"un'eliminazione) e non può essere aperto ora: riprovare più tardi."_s});
    auto* codici = trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s);
    EXPECT_EQ(codici->currentIndex(), -1);
    EXPECT_EQ(CodErogConnesso, 0);
    EXPECT_EQ(EroganteAperto(), 0);
    EXPECT_FALSE(cnARC04.aperta());

    // What needs an employer waits for a pick.
    Fake::messaggi().mostrati.clear();
    trovaAzione(principale_.get(), u"mnuAE(0)"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(testi(), QStringList{u"Nessun erogante è aperto: sceglierne uno nell'elenco EROGANTE e ripetere."_s});
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());

    Fake::messaggi().mostrati.clear();
    codici->setFocus();
    Premi(codici, Qt::Key_End);
    EXPECT_EQ(EroganteAperto(), 2);
    EXPECT_EQ(principale_->SelErog()->Erogante(), u"E2"_s);
    EXPECT_TRUE(testi().isEmpty()) << testi().join(u'\n').toStdString();
    altro.kill();
    ASSERT_TRUE(altro.waitForFinished());
}

// The archive check after a restore fails (the employers database another clerk keeps in a write while it runs):
// the restore is not called complete. Its marker stays, saves into the employer say that it will be completed, and
// the next start completes it.
TEST_F(OperazioniArchiviMenu, ARestoreWhoseCheckFailsIsCompletedAtTheNextStart)
{
    avvia();
    {
        // A set of an earlier version: its check has steps to run on the employers database.
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
    }
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Connessione altro;
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != u"Ripristino:concluso"_s)
            return;
        altro = ApriConnessione(dati(u"ArchErog.mdb"_s));
        EXPECT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    });
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    PuntiControllo::Installa({});
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    altro.chiudi();
    EXPECT_TRUE(testi().contains(u"Il controllo degli archivi dopo il ripristino dell'erogante 001 non è riuscito: "
                                 u"sarà ripetuto al prossimo avvio del programma, e fino ad allora i dati "
                                 u"dell'erogante non possono essere modificati."_s))
        << testi().join(u"\n"_s).toStdString();
    // Said in its own box, not again in a closing one.
    EXPECT_FALSE(testi().last().startsWith(u"Errori durante il ripristino"_s)) << testi().join(u"\n"_s).toStdString();
    ASSERT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        const Esito e = cn.esegui(u"UPDATE AnaDP SET cogd = cogd"_s);
        ASSERT_FALSE(e);
        EXPECT_TRUE(e.descrizione().contains(u"sarà completato al prossimo avvio"_s)) << e.descrizione().toStdString();
        cn.chiudi();
    }
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The next start.
    Fake::messaggi().mostrati.clear();
    QList<int> completati;
    EXPECT_EQ(AnnullaRipristiniInterrotti(DirDati, &completati), 0);
    ASSERT_EQ(completati, QList<int>{1});
    EXPECT_TRUE(ConcludiRipristinoCompletato(1)) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(testi().last(), u"Il ripristino dell'erogante 001 si era interrotto ed è stato completato."_s);
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s),
              QStringList{u"2.0401"_s});
}

} // namespace
