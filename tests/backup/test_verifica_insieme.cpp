// A backup set is trusted only once it is checked: the restore and the import of the attendance archive refuse a
// member that is no sound archive of its kind before they replace anything, and the backup reads back what it wrote
// into the set folder before it says the employer is done.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/VerificaInsieme.h"
#include "data/AttesaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "schema/Catalogo.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"
#include "support/FormeAllaVersione.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each table the check asks for is in every version of its archive: made by the template and never dropped, so
// that a set of an earlier version passes and is upgraded after the restore.
TEST(TabelleArchivio, EveryVersionOfEachArchiveHasTheTablesItsCheckAsksFor)
{
    for (int numero : {1, 4, 5, 6, 7, 8, 9, 10, 24}) {
        const QString nn = u"%1"_s.arg(numero, 2, 10, QLatin1Char('0'));
        const Catalogo::Database* db = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(numero));
        ASSERT_NE(db, nullptr) << numero;
        const Catalogo::Database primo = Catalogo::AllaVersione(*db, u"0"_s);
        const QStringList tabelle = TabelleArchivio(nn);
        EXPECT_FALSE(tabelle.isEmpty()) << numero;
        for (const QString& t : tabelle) {
            EXPECT_NE(primo.tabella(t), nullptr) << numero << " " << t.toStdString();
            EXPECT_NE(db->tabella(t), nullptr) << numero << " " << t.toStdString();
        }
    }
}

class VerificaInsiemeTest : public OperazioniArchiviMenu {
protected:
    // A file compressed into `membro`.
    void comprimi(const QString& sorgente, const QString& membro)
    {
        QString st;
        ASSERT_TRUE(ComprimiFile(sorgente, membro, st)) << st.toStdString();
    }
    void comprimiByte(const QByteArray& byte, const QString& membro)
    {
        scrivi(percorso(u"sorgente"_s), byte);
        comprimi(percorso(u"sorgente"_s), membro);
    }
    // A database with no table at all.
    QString senzaTabelle()
    {
        const QString p = percorso(u"senza-tabelle.mdb"_s);
        QFile::remove(p);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(p).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_GT(QFileInfo(p).size(), 0);
        return p;
    }
    QByteArray casuali()
    {
        QRandomGenerator g(20261216);
        QByteArray b(8192, '\0');
        for (char& c : b)
            c = static_cast<char>(g.bounded(256));
        return b;
    }
    // The employer's archives and the data folder's names: what a refused restore leaves as it found.
    QMap<QString, QString> archiviErogante()
    {
        QMap<QString, QString> out;
        for (const QString& f : FileCome(dirDati(), u"001ARC.*"_s))
            out.insert(
                f, QString::fromLatin1(QCryptographicHash::hash(contenuto(dati(f)), QCryptographicHash::Sha1).toHex()));
        return out;
    }
    // The set folder's files with their bytes (the mark, which holds nothing, aside).
    QMap<QString, QByteArray> insieme(const QString& cartella)
    {
        QMap<QString, QByteArray> out;
        for (const QString& f : fileIn(cartella))
            if (f != u".CopiaInCorso.lck"_s)
                out.insert(f, contenuto(QDir(cartella).filePath(f)));
        return out;
    }
    // Employer 1 with 20 attendance rows, and its set made by the program's backup.
    void insiemeErogante1()
    {
        eroganti({{1, {9}}});
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        for (int i = 1; i <= 20; ++i)
            ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) VALUES "
                                  "('2026/11', ?, 1, '8')"_s,
                                  {100 + i}));
        cn.chiudi();
        apri(u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(copie);
        premi(2);
        ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The restore of the whole set (mnuOA(5)) and the import of the attendance archive (mnuOA(8)), each from a set whose
// 09 member decompresses to something that is no attendance archive: refused in words naming the member and why,
// every archive of the employer as it was, the staging folder gone, no "Operazioni eseguite.". A sound member whose
// decompressed copy the disk does not let the check read is that copy's read error, never a member not intact.
TEST_F(VerificaInsiemeTest, AMemberThatIsNoSoundArchiveOfItsKindIsRefusedAndNothingIsReplaced)
{
    insiemeErogante1();
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const QByteArray buono = contenuto(membro);
    const auto nonIntegro = [](const QString& perche) {
        return u"Il file 001ARC09.zdt non contiene un archivio presenze integro: "_s + perche + u'.';
    };
    const QString preparato = QDir(dati(SegnaleRipristino::NomePreparazione(1))).filePath(u"001ARC09.mdb"_s);
    const struct Caso {
        const char* nome;
        std::function<void()> guasta;
        QString detto;
    } casi[] = {
        {"a gzip of nothing", [&] { comprimiByte({}, membro); }, nonIntegro(u"il file è vuoto"_s)},
        {"random bytes", [&] { comprimiByte(casuali(), membro); }, nonIntegro(u"non è un database"_s)},
        {"a database without tables", [&] { comprimi(senzaTabelle(), membro); },
         nonIntegro(u"non contiene alcuna tabella"_s)},
        {"a database of another archive",
         [&] { comprimi(QDir(cartellaProgramma()).filePath(u"TirvoGen4.mdb"_s), membro); },
         nonIntegro(u"mancano le tabelle GesPresenze, ContPresenze"_s)},
        // The member is sound, the disk fails the check's reads: the read error of the copy it could not read.
        {"a read error of the disk",
         [&] {
             scrivi(membro, buono);
             AttesaArchivi::SimulaErroreLettura(u"001ARC09.mdb"_s, SQLITE_IOERR_READ, 4096);
         },
         u"Errore: 266 - Errore di lettura o scrittura del disco o della cartella condivisa che contiene il file %1"_s
             .arg(QDir::toNativeSeparators(preparato))},
    };
    const struct {
        const char* nome;
        QString voce;
    } operazioni[] = {{"restore", u"mnuOA(5)"_s}, {"import", u"mnuOA(8)"_s}};
    for (const auto& op : operazioni) {
        for (const Caso& c : casi) {
            c.guasta();
            const QMap<QString, QString> prima = archiviErogante();
            Fake::messaggi().mostrati.clear();
            apri(op.voce);
            scegli({0});
            percorsoOperazione(copie);
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            premi(3);
            AttesaArchivi::SimulaErroreLettura({});
            const QString detto = testi().join(u"\n"_s);
            EXPECT_TRUE(detto.contains(c.detto)) << op.nome << ", " << c.nome << ": " << detto.toStdString();
            // The import closes with its box; the restore leaves the member's box alone.
            if (op.voce == u"mnuOA(8)"_s) {
                EXPECT_EQ(testi().value(testi().size() - 1),
                          u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s)
                    << op.nome << ", " << c.nome;
            } else {
                EXPECT_FALSE(testi().join(u"\n"_s).contains(u"Errori durante il ripristino"_s))
                    << op.nome << ", " << c.nome;
            }
            EXPECT_FALSE(testi().contains(u"Operazioni eseguite."_s)) << op.nome << ", " << c.nome;
            EXPECT_EQ(archiviErogante(), prima) << op.nome << ", " << c.nome;
            EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList()) << op.nome << ", " << c.nome;
            premi(1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The set as the backup made it comes back, its 20 rows with it.
    scrivi(membro, buono);
    {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU"_s));
    }
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(8)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi().value(testi().size() - 1), u"Operazioni eseguite."_s) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(RigheQuery(dati(u"001ARC09.mdb"_s), u"SELECT count(*) FROM GesPresenzeLU"_s), QStringList{u"20"_s});
}

// A set of an earlier version (before GesPresenzeLU and the other tables of later steps) passes the check and is
// upgraded after the restore.
TEST_F(VerificaInsiemeTest, ASetOfAnEarlierVersionIsRestoredAndUpgraded)
{
    insiemeErogante1();
    {
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET s20 = '1.5' WHERE Codice = 1"_s));
    }
    // The extract says 1.5: made again by the backup, whose archives are then put back as they were at 1.5.
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().mostrati.clear();
    premi(2);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int n : {4, 5, 7, 9}) {
        const QString vecchio = formaAllaVersione(Catalogo::ModelloArchivio(n), u"1.5"_s);
        ASSERT_FALSE(vecchio.isEmpty()) << n;
        comprimi(vecchio, QDir(copie).filePath(u"001ARC%1.zdt"_s.arg(n, 2, 10, QLatin1Char('0'))));
    }
    ASSERT_TRUE(RigheQuery(formaAllaVersione(Catalogo::ModelloArchivio(9), u"1.5"_s),
                           u"SELECT name FROM sqlite_schema WHERE name = 'GesPresenzeLU'"_s)
                    .isEmpty());
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi().value(testi().size() - 1), u"Operazioni eseguite."_s) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(RigheQuery(dati(u"001ARC09.mdb"_s), u"SELECT count(*) FROM sqlite_schema WHERE name = 'GesPresenzeLU'"_s),
              QStringList{u"1"_s});
}

// The backup reads back every member where it lies in the set folder, under its temporary name, before anything of
// the earlier set moves: one spoilt there after the copy's own check (a medium that fails after it was written) fails
// the employer in words naming the member and why and saying that the earlier set is kept; that set and its label
// stay byte for byte and restore whole.
TEST_F(VerificaInsiemeTest, AMemberSpoiltAfterTheCopyLeavesTheEarlierSetAsItWas)
{
    insiemeErogante1();
    const QMap<QString, QByteArray> prima = insieme(copie);
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt.nuovo"_s);
    const QString decompresso = percorso(u"001ARC09.letto"_s);
    // Rows the spoilt backups would have carried: not in the set that stays.
    {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU WHERE CodDipendente > 110"_s));
    }
    const struct Caso {
        const char* nome;
        std::function<void()> guasta;
        QString perche;
    } casi[] = {
        {"gone", [&] { QFile::remove(membro); }, u"Il file 001ARC09.zdt manca nella cartella della copia."_s},
        {"a byte changed",
         [&] {
             QByteArray b = contenuto(membro);
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x20);
             scrivi(membro, b);
         },
         u"Il file 001ARC09.zdt non si può decomprimere: "_s},
        {"a gzip of nothing", [&] { comprimiByte({}, membro); },
         u"Il file 001ARC09.zdt decompresso è di 0 byte invece dei "_s},
        {"another archive of the same size",
         [&] {
             QString st;
             ASSERT_TRUE(DecomprimiFile(membro, decompresso, st));
             QByteArray b = contenuto(decompresso);
             b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 0x01);
             comprimiByte(b, membro);
         },
         u"Il file 001ARC09.zdt decompresso è diverso dall'archivio copiato."_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"CopiaRiserva:rilettura"_s)
                c.guasta();
        });
        Fake::messaggi().mostrati.clear();
        apri(u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(copie);
        // The set holds months the archive no longer does: the clerk lets them go.
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(2);
        PuntiControllo::Installa({});
        ASSERT_EQ(testi().size(), 3) << testi().join(u"\n"_s).toStdString();
        EXPECT_TRUE(
            QString(testi().at(0)).replace(u'\n', u' ').contains(
                u" mesi che l'archivio delle presenze dell'erogante nella cartella dei dati "_s))
            << testi().at(0).toStdString();
        Fake::messaggi().mostrati.removeFirst();
        EXPECT_TRUE(testi().at(0).startsWith(u"Errore: 3049 - La copia dell'erogante 001 nella cartella '"_s
                                             + QDir::toNativeSeparators(copie) + u"' non è riuscita.\n"_s + c.perche))
            << testi().at(0).toStdString();
        EXPECT_TRUE(testi().at(0).endsWith(u"\nLa copia precedente dell'erogante in questa cartella è rimasta com'era."
                                           u"\nRipetere la copia.\nVerifica copia"_s))
            << testi().at(0).toStdString();
        EXPECT_EQ(testi().at(1), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s);
        EXPECT_TRUE(insieme(copie) == prima);
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The set kept is the earlier one, whole: its 20 rows come back.
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(5)"_s);
    scegli({0});
    percorsoOperazione(copie);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(3);
    EXPECT_EQ(testi().value(testi().size() - 1), u"Operazioni eseguite."_s) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(RigheQuery(dati(u"001ARC09.mdb"_s), u"SELECT count(*) FROM GesPresenzeLU"_s), QStringList{u"20"_s});
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Into a folder that held no set of the employer, nothing of it is left, not even the label the backup wrote there,
    // and the box says the folder holds none.
    const QString nuova = percorso(u"nuova"_s);
    ASSERT_TRUE(QDir().mkpath(nuova));
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto == u"CopiaRiserva:rilettura"_s)
            QFile::remove(QDir(nuova).filePath(u"001ARC09.zdt.nuovo"_s));
    });
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(nuova);
    premi(2);
    PuntiControllo::Installa({});
    ASSERT_EQ(testi().size(), 2) << testi().join(u"\n"_s).toStdString();
    EXPECT_TRUE(testi().at(0).endsWith(u"non è riuscita.\nIl file 001ARC09.zdt manca nella cartella della copia.\n"
                                       u"La cartella non contiene una copia dell'erogante.\nRipetere la copia.\n"
                                       u"Verifica copia"_s))
        << testi().at(0).toStdString();
    EXPECT_EQ(fileIn(nuova), QStringList());
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Left alone, the same backup reads its set back and is done.
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
}

// While the box of a failed backup waits for its clerk, the set folder is free: another process takes its mark.
TEST_F(VerificaInsiemeTest, NoSetFolderMarkIsKeptWhileABoxWaits)
{
    insiemeErogante1();
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto == u"CopiaRiserva:rilettura"_s)
            QFile::remove(QDir(copie).filePath(u"001ARC09.zdt.nuovo"_s));
    });
    QStringList presa;
    Fake::messaggi().alMostrare = [&](const Servizi::Messaggio& m) {
        const EsitoFiglio e =
            EseguiFiglio(u"FiglioCopia.DISABLED_PrendeCartella"_s, {{u"VARNEL_PROVA_COPIE"_s, copie}});
        presa << (e.codice == 0 && e.uscita.contains(u"[  PASSED  ] 1 test"_s) ? u"libera"_s : e.uscita) + u": "_s
                     + m.testo.left(40);
    };
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    PuntiControllo::Installa({});
    Fake::messaggi().alMostrare = {};
    EXPECT_EQ(presa, (QStringList{u"libera: Errore: 3049 - La copia dell'erogante 00"_s,
                                  u"libera: Errori durante la copia o copia non eseg"_s}))
        << presa.join(u"\n"_s).toStdString();
}

// The child of the test above: the set folder's mark taken exclusive at once, as another clerk's backup takes it.
TEST(FiglioCopia, DISABLED_PrendeCartella)
{
    SegnoPresenza segno(SegnoCartellaCopia(qEnvironmentVariable("VARNEL_PROVA_COPIE")));
    ASSERT_EQ(segno.prova(SegnoPresenza::Modo::Esclusivo), SegnoPresenza::Risposta::Preso);
    segno.rilasciaERimuovi();
}

// A backup short of room, on a small disk of its own: with the temporary folder too small for any member decompressed
// the backup is done (its read-back writes nothing); with the set folder's disk too small for the new set beside the
// earlier one, the words name that disk with its figures and the earlier set stays byte for byte.
TEST_F(VerificaInsiemeTest, ABackupShortOfRoomNamesTheDiskOrNeedsNone)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    for (const char* caso : {"temporanea", "insieme", "pochi"}) {
        SCOPED_TRACE(caso);
        const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(
            u"VerificaInsiemeTest.DISABLED_CopiaSuDiscoPiccolo"_s, {{piccolo, 1024}},
            {{u"VARNEL_PROVA_PICCOLO"_s, piccolo}, {u"VARNEL_PROVA_CASO"_s, QString::fromLatin1(caso)}});
        EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
    }
}

// The child of the test above, the small disk at VARNEL_PROVA_PICCOLO: the temporary folder, or the set folder.
TEST_F(VerificaInsiemeTest, DISABLED_CopiaSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    const bool temporanea = qEnvironmentVariable("VARNEL_PROVA_CASO") == u"temporanea"_s;
    eroganti({{1, {9}}});
    // 1.5 MB that do not compress: more than the small disk holds.
    const auto cresci = [&] {
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Riempimento (b BLOB)"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Riempimento VALUES (randomblob(?))"_s, {1536 * 1024}));
    };
    const auto copia = [&](const QString& cartella) {
        Fake::messaggi().mostrati.clear();
        apri(u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(cartella);
        premi(2);
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    if (temporanea) {
        cresci();
        qputenv("TMPDIR", QFile::encodeName(piccolo));
        ASSERT_TRUE(Percorsi::CartellaTemporanea().startsWith(piccolo)) << Percorsi::CartellaTemporanea().toStdString();
        copia(copie);
        EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
        return;
    }
    copia(piccolo);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const QMap<QString, QByteArray> prima = insieme(piccolo);
    if (qEnvironmentVariable("VARNEL_PROVA_CASO") == u"pochi"_s) {
        // The same set again on a disk left with about half its size free: figures below a megabyte in kilobytes.
        qint64 dimensione = 0;
        for (const QFileInfo& f : QDir(piccolo).entryInfoList({u"*.zdt"_s}, QDir::Files))
            dimensione += f.size();
        ASSERT_GT(dimensione, 2 * 1024);
        QFile zavorra(QDir(piccolo).filePath(u"zavorra"_s));
        ASSERT_TRUE(zavorra.open(QIODevice::WriteOnly));
        const QByteArray blocco(1024, 'z');
        while (QStorageInfo(piccolo).bytesAvailable() > dimensione / 2 && zavorra.write(blocco) == blocco.size())
            zavorra.flush();
        zavorra.close();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        copia(piccolo);
        const QStringList detti = testi().filter(u"Errore: 61 - "_s);
        ASSERT_EQ(detti.size(), 1) << testi().join(u"\n"_s).toStdString();
        static const QRegularExpression figure(u"servono (\\d+) KB, liberi (\\d+) KB\\."_s);
        const auto m = figure.match(detti.first());
        ASSERT_TRUE(m.hasMatch()) << detti.first().toStdString();
        EXPECT_EQ(m.captured(1).toLongLong(), (dimensione + 1023) / 1024);
        EXPECT_GT(m.captured(1).toLongLong(), m.captured(2).toLongLong());
        QMap<QString, QByteArray> dopo = insieme(piccolo);
        dopo.remove(u"zavorra"_s);
        EXPECT_TRUE(dopo == prima);
        return;
    }
    cresci();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    copia(piccolo);
    ASSERT_EQ(testi().size(), 3) << testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(testi().at(0), u"Lo spazio su disco potrebbe essere insufficiente!\nTentare ugualmente la copia?"_s);
    const QString cartella = QDir::toNativeSeparators(piccolo);
    static const QRegularExpression parole(
        u"^Errore: 61 - La copia dell'erogante 001 nella cartella '(.*)' non è riuscita.\nSpazio insufficiente sul "
        u"disco della cartella '(.*)': servono (\\d+) MB, liberi (\\d+) KB.\nLa copia precedente dell'erogante in "
        u"questa cartella è rimasta com'era.\nLiberare spazio sul disco e ripetere la copia.\nCopia files$"_s);
    const auto m = parole.match(testi().at(1));
    ASSERT_TRUE(m.hasMatch()) << testi().at(1).toStdString();
    EXPECT_EQ(m.captured(1), cartella);
    EXPECT_EQ(m.captured(2), cartella);
    EXPECT_GT(m.captured(3).toLongLong() * 1024, m.captured(4).toLongLong());
    EXPECT_EQ(testi().at(2), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s);
    EXPECT_TRUE(insieme(piccolo) == prima);
}

// A live archive that is no sound archive of its kind fails the backup before the copy: the set in the folder stays
// as it was, and no set is made that the restore would refuse.
TEST_F(VerificaInsiemeTest, AnArchiveWithoutItsTablesFailsTheBackupAndTheSetInTheFolderStays)
{
    insiemeErogante1();
    QMap<QString, QByteArray> insieme;
    for (const QString& f : fileIn(copie))
        insieme.insert(f, contenuto(QDir(copie).filePath(f)));
    ASSERT_TRUE(QFile::copy(senzaTabelle(), dati(u"001ARC24.mdb"_s)));
    {
        Connessione cn = ApriConnessione(dati(u"001ARC24.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Altro (x)"_s));
    }
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    EXPECT_EQ(testi(),
              (QStringList{u"Errore: 3049 - L'archivio 001ARC24.mdb non è un archivio integro: mancano le "
                           "tabelle F24Erario, F24Gen. Copia dell'erogante 001 non eseguita.\nVerifica copia"_s,
                           u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\nErogante 001: "
                           u"copia non eseguita, la copia già presente nella cartella è rimasta com'era."_s}));
    QMap<QString, QByteArray> dopo;
    for (const QString& f : fileIn(copie))
        dopo.insert(f, contenuto(QDir(copie).filePath(f)));
    EXPECT_EQ(dopo.keys(), insieme.keys());
    EXPECT_TRUE(dopo == insieme);
}

} // namespace
