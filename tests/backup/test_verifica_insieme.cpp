// A backup set is trusted only once it is checked: the restore and the import of the attendance archive refuse a
// member that is no sound archive of its kind before they replace anything, and the backup reads back what it wrote
// into the set folder before it says the employer is done.

#include "FinestraOperazioni.h"
#include "backup/Compressione.h"
#include "backup/VerificaInsieme.h"
#include "platform/PuntiControllo.h"
#include "schema/Catalogo.h"
#include "support/FormeAllaVersione.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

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
// every archive of the employer as it was, the staging folder gone, no "Operazioni eseguite.".
TEST_F(VerificaInsiemeTest, AMemberThatIsNoSoundArchiveOfItsKindIsRefusedAndNothingIsReplaced)
{
    insiemeErogante1();
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const QByteArray buono = contenuto(membro);
    const struct Caso {
        const char* nome;
        std::function<void()> guasta;
        QString perche;
    } casi[] = {
        {"a gzip of nothing", [&] { comprimiByte({}, membro); }, u"il file è vuoto"_s},
        {"random bytes", [&] { comprimiByte(casuali(), membro); }, u"non è un database"_s},
        {"a database without tables", [&] { comprimi(senzaTabelle(), membro); }, u"non contiene alcuna tabella"_s},
        {"a database of another archive",
         [&] { comprimi(QDir(cartellaProgramma()).filePath(u"TirvoGen4.mdb"_s), membro); },
         u"mancano le tabelle GesPresenze, ContPresenze"_s},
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
            const QString detto = testi().join(u"\n"_s);
            EXPECT_TRUE(
                detto.contains(u"Il file 001ARC09.zdt non contiene un archivio presenze integro: "_s + c.perche + u'.'))
                << op.nome << ", " << c.nome << ": " << detto.toStdString();
            EXPECT_EQ(testi().value(testi().size() - 1),
                      u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s)
                << op.nome << ", " << c.nome;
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

// The backup reads back every member from the set folder: one spoilt there after the copy fails the employer in
// words naming the member and why, and the closing box names the employer.
TEST_F(VerificaInsiemeTest, AMemberSpoiltInTheSetFolderAfterTheCopyFailsTheBackup)
{
    insiemeErogante1();
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const QString decompresso = percorso(u"001ARC09.letto"_s);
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
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"CopiaRiserva:rilettura"_s)
                c.guasta();
        });
        Fake::messaggi().mostrati.clear();
        apri(u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(copie);
        premi(2);
        PuntiControllo::Installa({});
        ASSERT_EQ(testi().size(), 2) << c.nome << ": " << testi().join(u"\n"_s).toStdString();
        EXPECT_TRUE(testi().at(0).startsWith(u"Errore: 3049 - La copia dell'erogante 001 nella cartella '"_s
                                             + QDir::toNativeSeparators(copie) + u"' non è valida.\n"_s + c.perche))
            << c.nome << ": " << testi().at(0).toStdString();
        EXPECT_TRUE(testi().at(0).endsWith(u"\nRipetere la copia.\nVerifica copia"_s)) << c.nome;
        EXPECT_EQ(testi().at(1), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s)
            << c.nome;
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Left alone, the same backup reads its set back and is done.
    Fake::messaggi().mostrati.clear();
    apri(u"mnuOA(4)"_s);
    scegli({0});
    percorsoOperazione(copie);
    premi(2);
    EXPECT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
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
                           u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s}));
    QMap<QString, QByteArray> dopo;
    for (const QString& f : fileIn(copie))
        dopo.insert(f, contenuto(QDir(copie).filePath(f)));
    EXPECT_EQ(dopo.keys(), insieme.keys());
    EXPECT_TRUE(dopo == insieme);
}

}   // namespace
