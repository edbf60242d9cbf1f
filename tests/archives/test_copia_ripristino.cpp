// Backup and restore of employers' archives as the user meets them: the archive window opened through "Oper.
// Archivi", its questions answered through the fakes, the sets and archives read back.

#include "archives/Compressione.h"
#include "archives/CopiaRipristino.h"
#include "FinestraOperazioni.h"

using namespace Qt::StringLiterals;

namespace {

// An empty list of failed employers gives the success text; otherwise the error text is followed
// by a line listing the codes, separated by commas.
TEST(TestoConclusivo, SuccessOnlyWhenNoEmployerFailed)
{
    EXPECT_EQ(Archivi::TestoConclusivo({}, u"Fatto."_s, u"Errori."_s), u"Fatto."_s);
    EXPECT_EQ(Archivi::TestoConclusivo({u"002"_s, u"005"_s}, u"Fatto."_s, u"Errori."_s),
              u"Errori.\nEroganti non elaborati: 002, 005"_s);
}

// --- Backup and restore ----------------------------------------------------------------------------------

TEST_F(OperazioniArchiviMenu, BackupRefusals)
{
    // Each case opens a fresh backup window, sets only what it needs, presses button 2 and expects
    // a single refusal in a box titled for backups.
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
        // A refused run never shows PB1 and never writes into the folder.
        EXPECT_FALSE(w(u"PB1"_s)->isVisible()) << c.nome;
        if (!c.fuoco.isEmpty()) {
            EXPECT_EQ(QApplication::focusWidget(), w(c.fuoco)) << c.nome;
        }
        EXPECT_TRUE(fileIn(copie).isEmpty()) << c.nome;
        // Button 1 closes the window; processing the pending deferred deletions removes it before
        // the next case opens another.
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
    // TC(0) writes only the label, so the folder ends up holding 001copia.txt alone.
    w<QRadioButton>(u"TC(0)"_s)->click();
    premi(2);
    EXPECT_EQ(fileIn(copie), QStringList{u"001copia.txt"_s});
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    // The label is removed so that the next backup meets a folder with no label.
    QFile::remove(QDir(copie).filePath(u"001copia.txt"_s));

    // A backup to a folder without a label makes it without asking.
    Fake::messaggi().mostrati.clear();
    // With TC(1) and no label present, the backup writes the label and the archives without a
    // question, so the only box is the closing one.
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
    // The run goes on past the failing employer: 003's archive is written, 002's is not, and the
    // closing box names only 002.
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
    EXPECT_EQ(fileIn(copie), (QStringList{u"001ARC01.zdt"_s, u"001ARC04.zdt"_s, u"001ARC05.zdt"_s,
                                          u"001ARC07.zdt"_s, u"001ARC09.zdt"_s, u"001copia.txt"_s}));
    EXPECT_EQ(QFileInfo(QDir(copie).filePath(u"001copia.txt"_s)).size(), 41);
    EXPECT_TRUE(FileCome(dirDati(), u".*\\.mdk"_s).isEmpty());
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What the set holds, as compacted before the backup.
    QMap<QString, QByteArray> attesi;
    // Each archive in the set is decompressed to a path of the fixture and its bytes are kept as
    // the reference for the restore.
    for (const char* n : {"04", "05", "07", "09"}) {
        QString st;
        const QString voce = u"001ARC"_s + QString::fromLatin1(n);
        ASSERT_TRUE(DecomprimiFile(QDir(copie).filePath(voce + u".zdt"_s), percorso(voce), st));
        attesi.insert(voce + u".mdb"_s, contenuto(percorso(voce)));
    }
    {
        Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
        // The live archive is changed after the backup, so the restore must bring back Rossi and
        // set this changed file aside.
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Bianchi' WHERE CodDipendente = 101"_s));
    }
    const QByteArray cambiato = contenuto(dati(u"001ARC04.mdb"_s));

    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    // The fake answers Si to the confirmation, which is the first box; the second box is the
    // closing one.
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
    // The restore makes one Ripristino-001-* folder under BakFiles, which holds the archive as it
    // was before, here the Bianchi version.
    const QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
    ASSERT_EQ(corse.size(), 1);
    EXPECT_EQ(contenuto(QDir(bak).filePath(corse.first() + u"/001ARC04.mdb"_s)), cambiato);
    // After the restore the selector still holds employer 1, the list selection is cleared, and
    // the ARC04 connection is open again.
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
    EXPECT_EQ(testi().mid(1), (QStringList{u"Etichetta disco non presente!\nImpossibile eseguire l'operazione"_s,
                                           u"Errori durante il ripristino o ripristino non eseguito!\n"
                                           "Eroganti non elaborati: 001"_s}));
    // A set of one member.
    EtichettaDisco e;
    e.UtenteCopia = u"01"_s;
    e.TipoCopia = u"1000"_s;
    scrivi(QDir(copie).filePath(u"001copia.txt"_s), e.record());
    // A member file that is not compressed data makes the restore fail, and the live ARC04 must
    // keep its bytes.
    scrivi(QDir(copie).filePath(u"001ARC04.zdt"_s), "x");
    const QByteArray vivo = contenuto(dati(u"001ARC04.mdb"_s));
    Fake::messaggi().mostrati.clear();
    scegli({0});
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errori durante il ripristino"_s));
    EXPECT_EQ(contenuto(dati(u"001ARC04.mdb"_s)), vivo);
}

// A restore reloads the employer selector on the same data folder: the current employer stays current.
TEST_F(OperazioniArchiviMenu, ARestoreKeepsTheCurrentEmployer)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    // The main window is started first so that its selector can be set to employer 2.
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
    // value(1) skips the confirmation question, which is always the first box.
    ASSERT_EQ(testi().value(1), u"Operazioni eseguite."_s);
    // The selector, the global connected code and the ARC04 connection all follow employer 2 after
    // the reload.
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 2);
    EXPECT_EQ(principale_->SelErog()->Erogante(), u"E2"_s);
    EXPECT_EQ(CodErogConnesso, 2);
    EXPECT_EQ(QFileInfo(cnARC04.percorso()).fileName(), u"002ARC04.mdb"_s);
}

} // namespace
