// A backup set of one employer: the codec, the file list, the work copies and the extract, the compression
// of a set and its verified restore, called directly.

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/GuardiaScritture.h"
#include "data/MarcaArchivio.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
// After the backup's headers on purpose: the workbook class keeps its name beside the run folder's function.
#include "ProvaRipristino.h"
#include "duplication/FoglioPercipienti.h"
#include "platform/Percorsi.h"
#include "schema/ControlloIndici.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/ImprontaArchivio.h"
#include "support/ProgressoFinto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include <sqlite3.h>
#include <zlib.h>

using namespace Qt::StringLiterals;


// --- The codec ------------------------------------------------------------------------------------------

class CodecTest : public AmbienteTest {};

TEST_F(CodecTest, RoundTripsGiveIdenticalBytes)
{
    QByteArray casuali(10 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(54);
    gen.fillRange(reinterpret_cast<quint32*>(casuali.data()), casuali.size() / 4);
    const struct {
        const char* nome;
        QByteArray byte;
    } casi[] = {{"vuoto", {}}, {"uno", "x"}, {"casuali", casuali}, {"ripetuti", QByteArray(3 * 1024 * 1024, 'a')}};
    for (const auto& c : casi) {
        const QString in = percorso(QString::fromLatin1(c.nome)), zdt = in + u".zdt"_s, out = in + u".out"_s;
        scrivi(in, c.byte);
        QString stato;
        ASSERT_TRUE(ComprimiFile(in, zdt, stato)) << c.nome << stato.toStdString();
        EXPECT_EQ(stato, u"Compressione completata."_s);
        ASSERT_TRUE(DecomprimiFile(zdt, out, stato)) << c.nome << stato.toStdString();
        EXPECT_EQ(stato, u"Decompressione completata."_s);
        EXPECT_TRUE(contenuto(out) == c.byte) << c.nome;
        EXPECT_EQ(contenuto(zdt).left(2), QByteArray("\x1f\x8b")) << c.nome;
        EXPECT_FALSE(QFile::exists(zdt + u".parziale"_s));
    }
}

TEST_F(CodecTest, DamagedInputIsRefusedAndLeavesNoOutput)
{
    const QString in = percorso(u"dati"_s), zdt = percorso(u"dati.zdt"_s);
    QByteArray byte;
    for (int i = 0; i < 20000; ++i)
        byte += QByteArray::number(i * 7919 % 1000) + ' ';
    scrivi(in, byte);
    QString stato;
    ASSERT_TRUE(ComprimiFile(in, zdt, stato));
    const QByteArray buono = contenuto(zdt);
    QByteArray capovolto = buono;
    capovolto[buono.size() / 2] = static_cast<char>(capovolto[buono.size() / 2] ^ 0x55);
    QByteArray crc = buono;   // the CRC-32 of the trailer
    crc[buono.size() - 6] = static_cast<char>(crc[buono.size() - 6] ^ 1);
    const struct {
        const char* nome;
        QByteArray byte;
    } casi[] = {{"flipped byte", capovolto},
                {"crc", crc},
                {"truncated", buono.left(buono.size() - 3)},
                {"half", buono.left(buono.size() / 2)},
                {"plain file", byte.left(5000)},
                {"empty", {}},
                {"trailing data", buono + "coda"},
                {"two members", buono + buono}};
    for (const auto& c : casi) {
        const QString guasto = percorso(u"guasto.zdt"_s), out = percorso(u"uscita"_s);
        scrivi(guasto, c.byte);
        EXPECT_FALSE(DecomprimiFile(guasto, out, stato)) << c.nome;
        EXPECT_FALSE(stato.isEmpty()) << c.nome;
        EXPECT_FALSE(QFile::exists(out)) << c.nome;
        EXPECT_FALSE(QFile::exists(out + u".parziale"_s)) << c.nome;
    }
    EXPECT_FALSE(DecomprimiFile(percorso(u"manca.zdt"_s), percorso(u"uscita"_s), stato));
    EXPECT_FALSE(ComprimiFile(percorso(u"manca"_s), percorso(u"uscita"_s), stato));
    EXPECT_FALSE(QFile::exists(percorso(u"uscita"_s)));
}

// A file whose trailer declares more than the bound, and a crafted one (a compressed bomb) whose output passes what its
// trailer declares but not the bound: refused, by the decompression and by the read that writes nothing, the first as
// larger than any archive, the second as damaged, and nothing of the output is left.
TEST_F(CodecTest, AFileInflatingBeyondItsBoundIsRefused)
{
    const QString zeri = percorso(u"zeri"_s), zdt = percorso(u"002ARC05.zdt"_s), out = percorso(u"uscita"_s);
    scrivi(zeri, QByteArray(8 * 1024 * 1024, '\0'));
    QString stato;
    ASSERT_TRUE(ComprimiFile(zeri, zdt, stato));
    ASSERT_LT(QFileInfo(zdt).size(), 64 * 1024);
    const QByteArray intero = contenuto(zdt);
    // The same stream with a trailer that says 1 MiB.
    QByteArray bomba = intero;
    bomba.replace(bomba.size() - 4, 4, QByteArray::fromHex("00001000"));
    const QString oltre = u"File compresso 002ARC05.zdt non valido: decompresso sarebbe più grande di qualsiasi "
                          u"archivio."_s;
    const QString danneggiato = u"File compresso 002ARC05.zdt danneggiato (%1)."_s.arg(Z_DATA_ERROR);
    const struct {
        const char* nome;
        QByteArray byte;
        qint64 massimo;
        QString detto;
    } casi[] = {{"trailer above the bound", intero, 1024 * 1024, oltre},
                {"output above the bound", bomba, 2 * 1024 * 1024, oltre},
                {"output beyond its trailer", bomba, MassimoDecompresso, danneggiato}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(zdt, c.byte);
        stato.clear();
        EXPECT_FALSE(DecomprimiFile(zdt, out, stato, c.massimo));
        EXPECT_EQ(stato, c.detto);
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_FALSE(QFile::exists(out + u".parziale"_s));
        stato.clear();
        QByteArray hash;
        qint64 dimensione = -1;
        EXPECT_FALSE(LeggiDecompresso(zdt, stato, &hash, &dimensione, c.massimo));
        EXPECT_EQ(stato, c.detto);
    }
    scrivi(zdt, intero);
    // Short of room on the disk of its output, it says so before writing, naming that disk's folder.
    EXPECT_FALSE(DecomprimiFile(zdt, out, stato, MassimoDecompresso, 65 * 1024 * 1024));
    EXPECT_EQ(stato, u"Spazio insufficiente sul disco della cartella '%1' per decomprimere il file 002ARC05.zdt: "
                     u"servono 72 MB, liberi 65 MB."_s.arg(QDir::toNativeSeparators(QFileInfo(out).absolutePath())));
    EXPECT_FALSE(QFile::exists(out));
    // Up to its bound it is a file like any other, and the documented cap holds archives of any real size; the read
    // gives the fingerprint of the file it decompresses to.
    ASSERT_TRUE(DecomprimiFile(zdt, out, stato, 8 * 1024 * 1024));
    EXPECT_EQ(QFileInfo(out).size(), 8 * 1024 * 1024);
    ASSERT_TRUE(DecomprimiFile(zdt, out, stato));
    QByteArray hash, compresso, atteso;
    qint64 dimensione = -1, dimensioneCompresso = -1, dimensioneAttesa = -2;
    ASSERT_TRUE(ImprontaFile(zeri, &atteso, &dimensioneAttesa));
    ASSERT_TRUE(LeggiDecompresso(zdt, stato, &hash, &dimensione));
    EXPECT_EQ(hash, atteso);
    EXPECT_EQ(dimensione, dimensioneAttesa);
    // The compression takes the same fingerprint of what it reads.
    ASSERT_TRUE(ComprimiFile(zeri, zdt, stato, &compresso, &dimensioneCompresso));
    EXPECT_EQ(compresso, atteso);
    EXPECT_EQ(dimensioneCompresso, dimensioneAttesa);
    EXPECT_LE(MassimoDecompresso, qint64(4) * 1024 * 1024 * 1024);
}

// A member cut short, or followed by other data, is said as such whatever room its disk has: never as a disk short
// of room (its last four bytes are no trailer, whatever size they read as) nor as larger than any archive. A whole one
// on a disk short of room is said with the room it really needs and the room free, in a unit that shows the
// shortfall, and nothing of it is left.
TEST_F(CodecTest, AMemberCutShortOrFollowedByOtherDataIsSaidAsSuchWhateverTheRoom)
{
    const QString in = percorso(u"dati"_s), zdt = percorso(u"001ARC04.zdt"_s), out = percorso(u"uscita"_s);
    QByteArray byte;
    for (int i = 0; byte.size() < 3 * 1024 * 1024; ++i)
        byte += QByteArray::number(qint64{i} * 7919 % 100003) + ' ';
    scrivi(in, byte);
    QString stato;
    ASSERT_TRUE(ComprimiFile(in, zdt, stato));
    const QByteArray buono = contenuto(zdt);
    const QString incompleto = u"File compresso 001ARC04.zdt incompleto."_s;
    const QString coda = u"Dati estranei in coda al file compresso 001ARC04.zdt."_s;
    // Cut where its last four bytes read as nearly 4 GB.
    qsizetype taglioGrande = buono.size() / 2;
    const auto dichiarati = [&](qsizetype n) { return qFromLittleEndian<quint32>(buono.constData() + n - 4); };
    while (dichiarati(taglioGrande) < 0xF0000000u)
        ++taglioGrande;
    const struct {
        const char* nome;
        QByteArray byte;
        QString detto;
    } casi[] = {{"cut short, its last bytes a large size", buono.left(taglioGrande), incompleto},
                {"cut short", buono.left(buono.size() / 3), incompleto},
                {"cut in its trailer", buono.left(buono.size() - 3), incompleto},
                {"padded with zeros", buono + QByteArray(4096, '\0'), coda},
                {"padded with ones", buono + QByteArray(4096, '\xff'), coda},
                {"a second member", buono + buono, coda}};
    // The room of the output's disk: unbounded, and a few kilobytes.
    for (const qint64 liberi : {qint64(-1), qint64(200 * 1024)}) {
        for (const auto& c : casi) {
            SCOPED_TRACE(c.nome);
            SCOPED_TRACE(liberi);
            scrivi(zdt, c.byte);
            stato.clear();
            EsitoDecompressione esito;
            EXPECT_FALSE(DecomprimiFile(zdt, out, stato, MassimoDecompresso, liberi, &esito));
            EXPECT_EQ(stato, c.detto);
            EXPECT_FALSE(esito.integro);
            EXPECT_FALSE(esito.senzaSpazio);
            EXPECT_FALSE(QFile::exists(out));
            EXPECT_FALSE(QFile::exists(out + u".parziale"_s));
            QByteArray hash;
            qint64 dimensione = -1;
            stato.clear();
            EXPECT_FALSE(LeggiDecompresso(zdt, stato, &hash, &dimensione));
            EXPECT_EQ(stato, c.detto);
        }
    }
    // Whole, on a disk short of room: its real size and the figures, nothing left.
    scrivi(zdt, buono);
    EsitoDecompressione esito;
    EXPECT_FALSE(DecomprimiFile(zdt, out, stato, MassimoDecompresso, 200 * 1024, &esito));
    EXPECT_TRUE(esito.integro);
    EXPECT_TRUE(esito.senzaSpazio);
    EXPECT_EQ(esito.dimensione, byte.size());
    EXPECT_EQ(stato, u"Spazio insufficiente sul disco della cartella '%1' per decomprimere il file 001ARC04.zdt: "
                     u"servono 68 MB, liberi 200 KB."_s.arg(QDir::toNativeSeparators(QFileInfo(out).absolutePath())));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(out + u".parziale"_s));
}

TEST(SpazioDetto, EachFigureInAUnitThatShowsTheShortfall)
{
    constexpr qint64 K = 1024, M = 1024 * 1024;
    const struct {
        qint64 byte;
        const char* necessario;
        const char* libero;
    } casi[] = {{0, "0 KB", "0 KB"},
                {1, "1 KB", "0 KB"},
                {190 * K, "190 KB", "190 KB"},
                {104 * K + 1, "105 KB", "104 KB"},
                {M - 1, "1024 KB", "1023 KB"},
                {M, "1 MB", "1 MB"},
                {M + 1, "2 MB", "1 MB"},
                {5501 * M, "5501 MB", "5501 MB"},
                {-5, "0 KB", "0 KB"}};
    for (const auto& c : casi) {
        EXPECT_EQ(SpazioNecessario(c.byte), QString::fromUtf8(c.necessario)) << c.byte;
        EXPECT_EQ(SpazioLibero(c.byte), QString::fromUtf8(c.libero)) << c.byte;
    }
}

TEST(Dischetto, OnlyTheExactDriveLetterCounts)
{
    const struct {
        const char* percorso;
        bool atteso;
    } casi[] = {{"A:", true},  {"A:\\copie", true},  {"a:\\copie", false}, {" A:", false},
                {"B:", false}, {"/media/A:", false}, {"", false},          {"A", false}};
    for (const auto& c : casi)
        EXPECT_EQ(SuDischetto(QString::fromLatin1(c.percorso)), c.atteso) << c.percorso;
}

// --- The set of one employer ----------------------------------------------------------------------------

TEST_F(InsiemeCopiaTest, PreparaFilesListsTheSetAndSetsTheBar)
{
    QDir(dirDati()).remove(u"001ARC05.mdb"_s);
    QDir(dirDati()).remove(u"001ARC07.mdb"_s);
    EXPECT_FALSE(PreparaFiles(ctx, 1));
    EXPECT_EQ(progresso.fasi.last(), u"Preparazione files Erogante 001"_s);
    aggiungiArchivi({5});
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    EXPECT_EQ(progresso.massimo, 10);
    EXPECT_EQ(stato.ListaFile, (QStringList{u"001ARC04"_s, u"001ARC05"_s}));

    stato.Scelte.tipoCopia = 5;
    for (const char* nome : {"001ARC01.zdt", "001ARC04.zdt", "001arc05.ZDT", "001ARC07.zdt", "001ARC-old04.zdt",
                             "001ARC11.zdt", "002ARC04.zdt"})
        scrivi(QDir(copie).filePath(QString::fromLatin1(nome)), "x");
    ASSERT_TRUE(PreparaFiles(ctx, 2));
    EXPECT_EQ(stato.ListaFile, (QStringList{u"001ARC01"_s, u"001ARC04"_s, u"001arc05"_s, u"001ARC07"_s}));
    EXPECT_EQ(progresso.massimo, 8);
    // A member every backup writes missing: the folder holds no whole set of the employer, and says so.
    QFile::remove(QDir(copie).filePath(u"001arc05.ZDT"_s));
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(PreparaFiles(ctx, 2));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(
        u"La cartella '%1' non contiene una copia intera dell'erogante 001: manca il file 001ARC05.zdt.\n"_s.arg(
            copie)))
        << Fake::messaggi().ultimo().toStdString();
}

TEST_F(InsiemeCopiaTest, WithoutCopyElaTheWorkCopiesLeaveOutProcessedDataAndClearFlst)
{
    aggiungiArchivi({6, 9});
    ASSERT_TRUE(QFile::copy(dati(u"001ARC05.mdb"_s), dati(u"001ARC11.mdb"_s)));
    lavoratori(dati(u"001ARC04.mdb"_s), 3);
    stato.Scelte.genereCopia = 3;
    stato.Scelte.mensilita = u"05"_s;
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    ASSERT_TRUE(CompattaFiles(ctx));
    const QByteArray vivo = contenuto(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(PreparaCopia(ctx, 1));
    EXPECT_TRUE(contenuto(dati(u"001ARC04.mdb"_s)) == vivo);
    EXPECT_EQ(stato.ListaFile.last(), u"001ARC01"_s);
    for (const char* n : {"001ARC04", "001ARC05", "001ARC07", "001ARC09", "001ARC01"})
        EXPECT_TRUE(QFile::exists(lavoro(QString::fromLatin1(n)))) << n;
    for (const char* n : {"001ARC06", "001ARC11"})
        EXPECT_FALSE(QFile::exists(lavoro(QString::fromLatin1(n)))) << n;
    // In a folder of the run's own, nothing of them in the data folder itself.
    EXPECT_TRUE(FileCome(dirDati(), u".*\\.mdk"_s).isEmpty());
    Connessione copia = ApriConnessione(lavoro(u"001ARC04"_s));
    EXPECT_EQ(conta(copia, u"SELECT count(*) FROM AnaDP WHERE Flst <> 0"_s), 0);
    EXPECT_EQ(conta(copia, u"SELECT count(*) FROM AnaDP WHERE CodDipendente > 100"_s), 3);
    copia.chiudi();
    EXPECT_EQ(controllo(lavoro(u"001ARC04"_s)), (QVariantList{-1, 0, 0, 0}));
    // After the set: the live archive marked as a monthly history copy.
    ASSERT_TRUE(PreparaCopia(ctx, 2));
    EXPECT_EQ(controllo(dati(u"001ARC04.mdb"_s)), (QVariantList{0, -1, -1, 0}));
    stato.Scelte.genereCopia = 4;
    ASSERT_TRUE(PreparaCopia(ctx, 2));
    EXPECT_EQ(controllo(dati(u"001ARC04.mdb"_s)), (QVariantList{0, -1, -1, -1}));
    EXPECT_FALSE(PreparaCopia(ctx, 3));
}

TEST_F(InsiemeCopiaTest, WithCopyElaTheArchive04WorkCopyIsTheCompactedArchive)
{
    aggiungiArchivi({6, 8});
    lavoratori(dati(u"001ARC04.mdb"_s), 2);
    stato.Scelte.copiaElaborati = true;
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    ASSERT_TRUE(CompattaFiles(ctx));
    ASSERT_TRUE(PreparaCopia(ctx, 1));
    EXPECT_EQ(impronta(lavoro(u"001ARC04"_s)), impronta(dati(u"001ARC04.mdb"_s)));
    EXPECT_TRUE(QFile::exists(lavoro(u"001ARC06"_s)));
    EXPECT_TRUE(QFile::exists(lavoro(u"001ARC08"_s)));
    // An empty status table: nothing to mark.
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"DELETE FROM ControlloStato"_s));
    cn.chiudi();
    const QString prima = impronta(dati(u"001ARC04.mdb"_s));
    stato.Scelte.genereCopia = 3;
    EXPECT_TRUE(PreparaCopia(ctx, 2));
    EXPECT_EQ(impronta(dati(u"001ARC04.mdb"_s)), prima);
}

// Another clerk holds an archive beyond the busy timeout: the backup says so and stops, changing nothing.
TEST_F(InsiemeCopiaTest, AnArchiveBusyBeyondTheTimeoutStopsTheCompactionAndTheWorkCopies)
{
    aggiungiArchivi({9});
    const QString occupato = u"Archivio in uso da un altro utente: riprovare tra qualche istante.\n001ARC05.mdb\n"_s;
    Connessione altro = ApriConnessione(dati(u"001ARC05.mdb"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN EXCLUSIVE"_s));
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    EXPECT_FALSE(CompattaFiles(ctx));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{occupato + u"Compattazione database"_s});
    // 04 before it was compacted; 07 and 09 after it were not touched.
    EXPECT_EQ(QDir(bak).entryList({u"001ARC*.bak"_s}).size(), 1);
    EXPECT_EQ(QDir(bak).entryList({u"001ARC04*.bak"_s}).size(), 1);

    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(PreparaCopia(ctx, 1));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{occupato + u"Aggiornamento Database"_s});
    EXPECT_FALSE(QFile::exists(lavoro(u"001ARC05"_s)));
    ASSERT_TRUE(altro.esegui(u"ROLLBACK"_s));
    altro.chiudi();

    // Free again, the same steps go through.
    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    EXPECT_TRUE(CompattaFiles(ctx));
    EXPECT_TRUE(PreparaCopia(ctx, 1));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(impronta(lavoro(u"001ARC05"_s)), impronta(dati(u"001ARC05.mdb"_s)));
}

TEST_F(InsiemeCopiaTest, TheExtractCascade)
{
    const struct {
        const char* nome;
        bool anagrafica;
        int riep, numeri, memo;
        bool esito;
        int attesiRiep, attesiNumeri, attesiMemo;
    } casi[] = {
        {"all", true, 2, 3, 1, true, 2, 3, 1},
        {"no RiepINAILnew", true, 0, 3, 1, true, 0, 0, 0},
        {"no NumeriLibroUnico", true, 2, 0, 1, true, 2, 0, 0},
        {"no AnaErog", false, 2, 3, 1, false, 0, 0, 0},
    };
    for (const auto& c : casi) {
        for (const char* t : {"RiepINAILnew", "NumeriLibroUnico", "MemoEMENS"})
            ASSERT_TRUE(cnErog.esegui(u"DELETE FROM %1"_s.arg(QString::fromLatin1(t))));
        if (!c.anagrafica) {
            ASSERT_TRUE(cnErog.esegui(u"DELETE FROM AnaErog WHERE Codice = 1"_s));
        }
        righeErogante(c.riep, c.numeri, c.memo);
        ASSERT_TRUE(PreparaFiles(ctx, 1)) << c.nome;
        EXPECT_EQ(PreparaCopia(ctx, 1), c.esito) << c.nome;
        EXPECT_EQ(stato.ListaFile.last(), u"001ARC01"_s) << c.nome;
        Connessione ex = ApriConnessione(lavoro(u"001ARC01"_s));
        EXPECT_EQ(conta(ex, u"SELECT count(*) FROM AnaErog WHERE Codice = 1"_s), c.anagrafica ? 1 : 0) << c.nome;
        EXPECT_EQ(conta(ex, u"SELECT count(*) FROM RiepINAILnew"_s), c.attesiRiep) << c.nome;
        EXPECT_EQ(conta(ex, u"SELECT count(*) FROM NumeriLibroUnico"_s), c.attesiNumeri) << c.nome;
        EXPECT_EQ(conta(ex, u"SELECT count(*) FROM MemoEMENS"_s), c.attesiMemo) << c.nome;
        ex.chiudi();
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(InsiemeCopiaTest, AColumnTheEmployersDatabaseLacksEndsWithTheErrorBox)
{
    Connessione modello = ApriConnessione(QDir(cartellaProgramma()).filePath(u"TirvoGen1.mdb"_s));
    ASSERT_TRUE(modello.esegui(u"ALTER TABLE AnaErog ADD COLUMN Nuova text"_s));
    modello.chiudi();
    ASSERT_TRUE(PreparaFiles(ctx, 1));
    EXPECT_FALSE(PreparaCopia(ctx, 1));
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Aggiornamento Database"_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Nuova"_s));
}

TEST_F(InsiemeCopiaTest, ComprimiFilesWritesTheSetMembersAndTheirTotal)
{
    aggiungiArchivi({6, 9});
    stato.ListaFile = QStringList{u"001ARC04"_s, u"001ARC05"_s, u"001ARC06"_s, u"001ARC07"_s, u"001ARC09"_s};
    ASSERT_TRUE(CartellaDiLavoro(stato, {}));
    for (const QString& v : std::as_const(stato.ListaFile))
        ASSERT_TRUE(QFile::copy(dati(v + u".mdb"_s), lavoro(v)));
    scrivi(PercorsoCompresso(u"001ARC04"_s), "vecchio");
    progresso.impostaBarra(100);
    ASSERT_TRUE(ComprimiFiles(ctx, 0));
    EXPECT_EQ(progresso.valore, 5);
    EXPECT_EQ(progresso.fasi.last(), u"Compressione files Erogante 001"_s);
    qint64 totale = 0;
    for (const QString& v : std::as_const(stato.ListaFile)) {
        const bool atteso = !v.endsWith(u"06"_s);
        EXPECT_EQ(QFile::exists(PercorsoCompresso(v)), atteso) << v.toStdString();
        if (atteso) {
            totale += QFileInfo(PercorsoCompresso(v)).size();
            QString st;
            ASSERT_TRUE(DecomprimiFile(PercorsoCompresso(v), percorso(u"prova"_s), st));
            EXPECT_EQ(contenuto(percorso(u"prova"_s)), contenuto(lavoro(v))) << v.toStdString();
        }
    }
    EXPECT_EQ(static_cast<qint64>(stato.TotaleByteCompressi), totale);
    // A missing work copy fails with the step's box; above 3 nothing is done.
    QFile::remove(lavoro(u"001ARC05"_s));
    EXPECT_FALSE(ComprimiFiles(ctx, 0));
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Compressione Database"_s));
    EXPECT_TRUE(ComprimiFiles(ctx, 4));
}

// --- The verified restore -------------------------------------------------------------------------------

TEST_F(RipristinoTest, ASetComesBackByteIdenticalAndTheExtractIsMerged)
{
    aggiungiArchivi({6, 8});
    faiInsieme();
    // Changes after the backup.
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Cambiato' WHERE CodDipendente = 101"_s));
    cn.chiudi();
    const QString cambiato = impronta(dati(u"001ARC04.mdb"_s));
    const QByteArray sei = contenuto(dati(u"001ARC06.mdb"_s)), otto = contenuto(dati(u"001ARC08.mdb"_s));
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO NumeriLibroUnico (Numced, Codice) VALUES (9, 1)"_s));
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO NumeriLibroUnico (Numced, Codice) VALUES (9, 2)"_s));
    scrivi(dati(u"001ARC01.mdk"_s), "vecchio");
    // An archive of a number no set holds.
    ASSERT_TRUE(QFile::copy(dati(u"001ARC09.mdb"_s), dati(u"001ARC11.mdb"_s)));
    const QByteArray undici = contenuto(dati(u"001ARC11.mdb"_s));

    ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(contenuto(dati(u"001ARC11.mdb"_s)), undici);
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
        EXPECT_EQ(impronta(dati(it.key())), improntaAttesa(it.key())) << it.key().toStdString();
    // Made without "Copia Elaborati": the live 06 and 08 are not the set's, and stay as they are.
    EXPECT_EQ(contenuto(dati(u"001ARC06.mdb"_s)), sei);
    EXPECT_EQ(contenuto(dati(u"001ARC08.mdb"_s)), otto);
    const QString sicurezza = UltimaCartellaSicurezza();
    EXPECT_TRUE(sicurezza.contains(u"Ripristino-001-20261214-090000"_s)) << sicurezza.toStdString();
    EXPECT_EQ(impronta(QDir(sicurezza).filePath(u"001ARC04.mdb"_s)), cambiato);
    EXPECT_FALSE(QFile::exists(QDir(sicurezza).filePath(u"001ARC06.mdb"_s)));
    EXPECT_EQ(contenuto(QDir(sicurezza).filePath(u"001ARC01.mdk"_s)), QByteArray("vecchio"));
    // The extract stays for the driver, its rows merged.
    EXPECT_TRUE(QFile::exists(dati(u"001ARC01.mdk"_s)));
    EXPECT_EQ(GetADOrs(u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s, cnErog)->valore(0, 0).toString(), u"Alfa"_s);
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM AnaErog"_s), 1);
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM NumeriLibroUnico WHERE Codice = 1"_s), 2);
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM NumeriLibroUnico WHERE Codice = 2"_s), 1);
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM MemoEMENS WHERE Codice = 1"_s), 1);
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A second run keeps the first run's safety folder.
    Fake::orologio().ora = Fake::orologio().ora.addSecs(1);
    ASSERT_TRUE(ripristina());
    EXPECT_NE(UltimaCartellaSicurezza(), sicurezza);
    EXPECT_EQ(impronta(QDir(sicurezza).filePath(u"001ARC04.mdb"_s)), cambiato);
}

TEST_F(RipristinoTest, ASetWithProcessedDataRestoredWithoutCopyElaTouchesNoneOfThem)
{
    aggiungiArchivi({6, 8});
    stato.Scelte.copiaElaborati = true;
    faiInsieme();
    stato.Scelte.copiaElaborati = false;
    Connessione cn = ApriConnessione(dati(u"001ARC06.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
    cn.chiudi();
    const QByteArray sei = contenuto(dati(u"001ARC06.mdb"_s)), otto = contenuto(dati(u"001ARC08.mdb"_s));
    ASSERT_TRUE(ripristina());
    EXPECT_EQ(contenuto(dati(u"001ARC06.mdb"_s)), sei);
    EXPECT_EQ(contenuto(dati(u"001ARC08.mdb"_s)), otto);
    EXPECT_FALSE(QFile::exists(QDir(UltimaCartellaSicurezza()).filePath(u"001ARC06.mdb"_s)));
    // With the box ticked they come back.
    stato.Scelte.copiaElaborati = true;
    const QString seiPrima = impronta(dati(u"001ARC06.mdb"_s));
    ASSERT_TRUE(ripristina());
    EXPECT_EQ(impronta(dati(u"001ARC06.mdb"_s)), improntaAttesa(u"001ARC06.mdb"_s));
    EXPECT_EQ(impronta(QDir(UltimaCartellaSicurezza()).filePath(u"001ARC06.mdb"_s)), seiPrima);
}

TEST_F(RipristinoTest, AnExtractWithoutRowsLeavesTheEmployersRows)
{
    ASSERT_TRUE(cnErog.esegui(u"DELETE FROM RiepINAILnew"_s));
    faiInsieme();
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO RiepINAILnew (NumCed, Codice) VALUES (7, 1)"_s));
    const int numeri = conta(cnErog, u"SELECT count(*) FROM NumeriLibroUnico WHERE Codice = 1"_s);
    ASSERT_TRUE(ripristina());
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM RiepINAILnew WHERE Codice = 1"_s), 1);
    EXPECT_EQ(conta(cnErog, u"SELECT count(*) FROM NumeriLibroUnico WHERE Codice = 1"_s), numeri);
}

TEST_F(RipristinoTest, AnyFailureLeavesEverythingAsItWas)
{
    aggiungiArchivi({6});
    faiInsieme();
    const auto comprimiIn = [&](const char* voce, const QByteArray& byte) {
        scrivi(percorso(u"sorgente"_s), byte);
        QString st;
        ASSERT_TRUE(ComprimiFile(percorso(u"sorgente"_s), QDir(copie).filePath(QString::fromLatin1(voce)), st));
    };
    const QMap<QString, QByteArray> insieme = [&] {
        QMap<QString, QByteArray> m;
        for (const QString& f : fileIn(copie))
            m.insert(f, contenuto(QDir(copie).filePath(f)));
        return m;
    }();
    Connessione tenuta;
    const struct Caso {
        const char* nome;
        std::function<void()> guasta;
    } casi[] = {
        {"corrupted member",
         [&] {
             QByteArray b = insieme.value(u"001ARC05.zdt"_s);
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x11);
             scrivi(QDir(copie).filePath(u"001ARC05.zdt"_s), b);
         }},
        {"not a database", [&] { comprimiIn("001ARC07.zdt", "testo qualsiasi"); }},
        {"without 04", [&] { QFile::remove(QDir(copie).filePath(u"001ARC04.zdt"_s)); }},
        {"without 07", [&] { QFile::remove(QDir(copie).filePath(u"001ARC07.zdt"_s)); }},
        {"employer missing", [&] { ASSERT_TRUE(cnErog.esegui(u"DELETE FROM AnaErog WHERE Codice = 1"_s)); }},
        {"insert failing",
         [&] {
             ASSERT_TRUE(cnErog.esegui(u"CREATE TRIGGER blocca BEFORE INSERT ON MemoEMENS "
                                       "BEGIN SELECT RAISE(ABORT, 'bloccato'); END"_s));
         }},
        {"directory in a file's place", [&] { ASSERT_TRUE(QDir().mkpath(dati(u"001ARC09.mdb"_s))); }},
        {"kept busy by another connection",
         [&] {
             tenuta = ApriConnessione(dati(u"001ARC05.mdb"_s));
             ASSERT_TRUE(tenuta.esegui(u"BEGIN IMMEDIATE"_s));
             ASSERT_TRUE(tenuta.esegui(u"DELETE FROM CodiciDP WHERE 0"_s));
         }},
    };
    for (const Caso& c : casi) {
        if (std::string(c.nome) == "directory in a file's place")
            QFile::remove(dati(u"001ARC09.mdb"_s));
        const QMap<QString, QByteArray> prima = fotografia();
        c.guasta();
        const QMap<QString, QByteArray> guasta = fotografia();
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(ripristina()) << c.nome;
        if (std::string(c.nome) == "kept busy by another connection") {
            EXPECT_EQ(Fake::messaggi().ultimo(),
                      TestoArchivioOccupato(dati(u"001ARC05.mdb"_s)) + u"\nErogante 001: archivi come prima."_s);
            EXPECT_TRUE(tenuta.esegui(u"ROLLBACK"_s));
        } else if (std::string(c.nome) != "without 04" && std::string(c.nome) != "without 07") {
            EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Decompressione Database"_s)) << c.nome;
        }
        tenuta.chiudi();
        EXPECT_EQ(fotografia(), guasta) << c.nome;
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList()) << c.nome;
        // Put right for the next case.
        ASSERT_TRUE(cnErog.esegui(u"DROP TRIGGER IF EXISTS blocca"_s));
        if (std::string(c.nome) == "employer missing") {
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (1, 'Alfa')"_s));
        }
        if (std::string(c.nome) == "directory in a file's place")
            QDir(dati(u"001ARC09.mdb"_s)).removeRecursively();
        for (auto it = insieme.cbegin(); it != insieme.cend(); ++it)
            scrivi(QDir(copie).filePath(it.key()), it.value());
        (void)prima;
    }
    // The set itself is sound.
    EXPECT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(RipristinoTest, Mode3ReplacesOnlyTheAttendanceArchive)
{
    faiInsieme();
    Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Segno (x)"_s));
    cn.chiudi();
    scrivi(dati(u"001ARC09.mdk"_s), "copia di lavoro");
    QMap<QString, QByteArray> prima = fotografia();
    ASSERT_TRUE(ripristina(3));
    EXPECT_EQ(impronta(dati(u"001ARC09.mdb"_s)), improntaAttesa(u"001ARC09.mdb"_s));
    // A work copy is no archive of the set: it stays.
    EXPECT_EQ(contenuto(dati(u"001ARC09.mdk"_s)), QByteArray("copia di lavoro"));
    QMap<QString, QByteArray> dopo = fotografia();
    for (const char* n : {"001ARC09.mdb", "001ARC09.mdk"}) {
        prima.remove(QString::fromLatin1(n));
        dopo.remove(QString::fromLatin1(n));
    }
    EXPECT_EQ(dopo, prima);
    EXPECT_EQ(fileIn(UltimaCartellaSicurezza()), QStringList{u"001ARC09.mdb"_s});
    // A corrupted one leaves the live archive as it is.
    const QByteArray vivo = contenuto(dati(u"001ARC09.mdb"_s));
    QByteArray b = contenuto(PercorsoCompresso(u"001ARC09"_s));
    b[b.size() - 5] = static_cast<char>(b[b.size() - 5] ^ 1);
    scrivi(PercorsoCompresso(u"001ARC09"_s), b);
    EXPECT_FALSE(ComprimiFiles(ctx, 3));
    EXPECT_EQ(contenuto(dati(u"001ARC09.mdb"_s)), vivo);
}

TEST_F(RipristinoTest, ARestoreKilledMidwayIsUndoneAtTheNextStart)
{
    const QString sicurezza = QDir(cartellaProgramma()).filePath(u"BakFiles/Ripristino-001-x"_s);
    ASSERT_TRUE(QDir().mkpath(sicurezza));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    for (const char* n : {"001ARC04.mdb", "001ARC05.mdb", "001ARC07.mdb", "001ARC09.mdb"})
        ASSERT_TRUE(QFile::copy(dati(QString::fromLatin1(n)), QDir(sicurezza).filePath(QString::fromLatin1(n))));
    const QString staging = dati(u"Ripristino-001.tmp"_s);
    ASSERT_TRUE(QDir().mkpath(staging));
    scrivi(dati(u"RipristinoInCorso-001.txt"_s),
           (u"sicurezza="_s + sicurezza + u"\npreparazione="_s + staging + u"\nmodello=001ARC.*\\.md.*\n"_s).toUtf8());
    // Half swapped: one archive replaced, one gone. The marker of an earlier version names no archive the run
    // made: every one it names existed.
    scrivi(dati(u"001ARC04.mdb"_s), "nuovo");
    QFile::remove(dati(u"001ARC05.mdb"_s));
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 1);
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
}

// A restore killed after its merge is complete, whatever restores of other employers came between: the seal is
// the employer's own. A marker of an earlier version, sealed in the folder's user_version, is still told apart.
TEST_F(RipristinoTest, ARestoreKilledAfterItsMergeIsCompletedWhateverRestoresCameAfter)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:unito:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    ApriConnessioneErog(-1);
    // Restores of employer 2 since, of this version and of an earlier one, as they leave the employers database.
    ASSERT_TRUE(cnErog.esegui(u"INSERT OR REPLACE INTO SigilliRipristino (Codice, Sigillo) VALUES (2, 4242)"_s));
    ASSERT_TRUE(cnErog.esegui(u"PRAGMA user_version = 4243"_s));
    QList<int> completati;
    EXPECT_EQ(avvioSuccessivo(&completati), 0);
    EXPECT_EQ(completati, QList<int>{1});
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
    EXPECT_EQ(impronta(dati(u"001ARC05.mdb"_s)), improntaAttesa(u"001ARC05.mdb"_s));
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    const QStringList accantonate =
        QDir(QDir(cartellaProgramma()).filePath(u"BakFiles"_s)).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
    ASSERT_EQ(accantonate.size(), 1);
    const QString sicurezza = QDir(QDir(cartellaProgramma()).filePath(u"BakFiles"_s)).filePath(accantonate.first());

    // An earlier version's marker: its seal in user_version.
    const QMap<QString, QByteArray> dopo = fotografia();
    const QString staging = dati(u"Ripristino-001.tmp"_s);
    const auto segnale = [&](const QString& s) {
        ASSERT_TRUE(QDir().mkpath(staging));
        scrivi(dati(u"RipristinoInCorso-001.txt"_s), (u"sicurezza="_s + sicurezza + u"\npreparazione="_s + staging
                                                      + u"\nmodello=001ARC.*\\.md.*\nsigillo="_s + s + u"\n"_s)
                                                         .toUtf8());
    };
    segnale(u"4243"_s);
    EXPECT_EQ(avvioSuccessivo(&completati), 0);
    EXPECT_EQ(completati, QList<int>{1});
    EXPECT_EQ(fotografia(), dopo);
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
    // Another run's seal: that restore never committed, so the files go back.
    segnale(u"4244"_s);
    EXPECT_EQ(avvioSuccessivo(), 1);
    EXPECT_NE(fotografia(), dopo);
}

// A save into archive 04 of employer 1, as a clerk's window makes it: the words of its refusal, empty when stored.
QString salvaIn04(const QString& cartellaDati)
{
    Connessione cn = ApriConnessione(QDir(cartellaDati).filePath(u"001ARC04.mdb"_s));
    const Esito e = cn.esegui(u"UPDATE AnaDP SET cogd = cogd WHERE CodDipendente = 102"_s);
    cn.chiudi();
    return e ? QString() : TestoMostraErrore(0, e.errore());
}

// What a start says of employer 1's marker that nobody may obey: the file, that nothing was touched, the way out.
void dettoDanneggiato(const QStringList& detti)
{
    ASSERT_EQ(detti.size(), 1) << detti.join(u'\n').toStdString();
    const QString& t = detti.first();
    EXPECT_TRUE(t.startsWith(u"Il file RipristinoInCorso-001.txt della cartella dei dati è danneggiato"_s))
        << t.toStdString();
    EXPECT_TRUE(t.contains(u"nessun file è stato modificato"_s)) << t.toStdString();
    EXPECT_TRUE(t.contains(u"ripristinarlo da una copia di backup (Oper. Archivi > Ripristino archivi)"_s))
        << t.toStdString();
}

// A marker is obeyed only for its employer's own restore files: the staging folder of the data folder, a safety
// folder of that employer under BakFiles, and that employer's archive names. Anything else is obeyed by no start:
// every file stays where it is, the marker included, each start says it is damaged, and the employer's saves are
// refused with the way out.
TEST_F(RipristinoTest, AMarkerNamingAnythingElseIsObeyedByNoStart)
{
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    const QString sicurezza = QDir(bak).filePath(u"Ripristino-001-x"_s);
    const QString altra = QDir(bak).filePath(u"Ripristino-002-x"_s);
    const QString fuori = percorso(u"fuori"_s);
    for (const QString& cartella : {sicurezza, altra, fuori}) {
        ASSERT_TRUE(QDir().mkpath(cartella));
        // A copy that, obeyed, would replace the live archive, and a file that, obeyed, would go.
        ASSERT_TRUE(QFile::copy(dati(u"001ARC09.mdb"_s), QDir(cartella).filePath(u"001ARC04.mdb"_s)));
        scrivi(QDir(cartella).filePath(u"caro.txt"_s), "da tenere");
    }
    const QString staging = dati(u"Ripristino-001.tmp"_s);
    const QString valida = u"sicurezza="_s + sicurezza + u"\npreparazione="_s + staging;
    const struct Caso {
        const char* nome;
        QString testo;
    } casi[] = {
        {"staging outside the data folder",
         u"sicurezza="_s + sicurezza + u"\npreparazione="_s + fuori + u"\narchivi=001ARC04.mdb\n"_s},
        {"safety folder outside BakFiles",
         u"sicurezza="_s + fuori + u"\npreparazione="_s + staging + u"\narchivi=001ARC04.mdb\n"_s},
        {"safety folder climbing out",
         u"sicurezza="_s + sicurezza + u"/../../../fuori\npreparazione="_s + staging + u"\narchivi=001ARC04.mdb\n"_s},
        {"another employer's safety folder",
         u"sicurezza="_s + altra + u"\npreparazione="_s + staging + u"\narchivi=001ARC04.mdb\n"_s},
        {"a pattern for every file", valida + u"\nmodello=.*\n"_s},
        {"another employer's pattern", valida + u"\nmodello=002ARC.*\\.md.*\n"_s},
        {"the employers database", valida + u"\narchivi=ArchErog.mdb\n"_s},
        {"another employer's archive", valida + u"\narchivi=001ARC04.mdb,002ARC04.mdb\n"_s},
        {"a path for an archive", valida + u"\narchivi=../001ARC04.mdb\n"_s},
        {"an unknown line", valida + u"\narchivi=001ARC04.mdb\ncomando=rm\n"_s},
        {"no archives", valida + u"\n"_s},
    };
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
        scrivi(segnale, c.testo.toUtf8());
        for (int avvio = 0; avvio < 2; ++avvio) {
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
            dettoDanneggiato(Fake::messaggi().testi());
        }
        EXPECT_EQ(contenutiDati(dirDati()), prima);
        for (const QString& cartella : {sicurezza, altra, fuori}) {
            EXPECT_TRUE(QFile::exists(QDir(cartella).filePath(u"caro.txt"_s)));
            EXPECT_TRUE(QFile::exists(QDir(cartella).filePath(u"001ARC04.mdb"_s)));
        }
        EXPECT_EQ(contenuto(segnale), c.testo.toUtf8());
        EXPECT_FALSE(QFile::exists(segnale + u".ignorato"_s));
        EXPECT_EQ(salvaIn04(dirDati()), u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1));
    }
    QFile::remove(dati(u"RipristinoInCorso-001.txt"_s));
    // A marker named for no employer refuses no employer: it is set aside, and said once.
    Fake::messaggi().mostrati.clear();
    scrivi(dati(u"RipristinoInCorso-1.txt"_s), (valida + u"\narchivi=001ARC04.mdb\n"_s).toUtf8());
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}

// This version names a restore's folders by name, inside the data folder. A marker whose proof matches but that
// names a folder by a path (a BakFiles folder outside the data folder, one climbing out of it) was not written by
// it: no start obeys it, though the folder it names holds copies that would replace the live archives.
TEST_F(RipristinoTest, AWholeMarkerNamingAFolderOutsideTheDataFolderIsObeyedByNoStart)
{
    faiInsieme();
    cambiaDopoInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    const SegnaleRipristino::Segnale scritto = SegnaleRipristino::Leggi(dirDati(), 1);
    ASSERT_TRUE(scritto.valido);
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles/"_s + scritto.nomeSicurezza);
    const QString fuori = percorso(u"fuori/"_s + scritto.nomeSicurezza);
    for (const QString& cartella : {bak, fuori}) {
        ASSERT_TRUE(QDir().mkpath(cartella));
        for (const QString& f : QDir(scritto.sicurezza).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(scritto.sicurezza).filePath(f), QDir(cartella).filePath(f)));
    }
    // The live archives as the killed run left them (04 from the set), which an obeyed marker would change.
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    for (const QString& sicurezza :
         {bak, fuori, u"../"_s + QFileInfo(fuori).dir().dirName() + u"/"_s + scritto.nomeSicurezza}) {
        SCOPED_TRACE(sicurezza.toStdString());
        SegnaleRipristino::Segnale s = scritto;
        s.nomeSicurezza = sicurezza;
        const QByteArray testo = SegnaleRipristino::Testo(s);
        ASSERT_TRUE(SegnaleRipristino::Scrivi(segnale, testo));
        for (int avvio = 0; avvio < 2; ++avvio) {
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
            dettoDanneggiato(Fake::messaggi().testi());
        }
        EXPECT_EQ(contenutiDati(dirDati()), prima);
        EXPECT_EQ(contenuto(segnale), testo);
        EXPECT_TRUE(QFileInfo::exists(QDir(bak).filePath(u"001ARC04.mdb"_s)));
        EXPECT_EQ(salvaIn04(dirDati()), u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1));
    }
    ApriConnessioneErog(-1);
}

// A real restore killed after its first archive leaves a marker whole. Cut short at the start of any of its lines
// or inside any of them (as a sync tool or a clean-up may leave it), it is obeyed by no start: nothing is written,
// deleted or moved in the data folder or in BakFiles (the restore's lock included), each start says the marker is
// damaged, and saves into the employer are refused with the way out. Whole again, the next start undoes the restore.
TEST_F(RipristinoTest, AMarkerCutShortIsObeyedByNoStart)
{
    faiInsieme();
    cambiaDopoInsieme();
    const QMap<QString, QString> primaDelRipristino = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    const QByteArray intero = contenuto(segnale);
    ASSERT_TRUE(SegnaleRipristino::Leggi(dirDati(), 1).valido);
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    // Every place the marker can be cut: at the start of each line (the empty file and the marker without its last
    // line included) and halfway through each line.
    QList<qsizetype> tagli;
    for (qsizetype inizio = 0; inizio < intero.size();) {
        const qsizetype fine = intero.indexOf('\n', inizio);
        tagli << inizio << inizio + (fine - inizio) / 2;
        inizio = fine + 1;
    }
    ASSERT_GE(tagli.size(), 2 * 10);
    for (const qsizetype taglio : std::as_const(tagli)) {
        const QByteArray tagliato = intero.left(taglio);
        SCOPED_TRACE(tagliato.toStdString());
        scrivi(segnale, tagliato);
        const QMap<QString, QByteArray> dati = ogniFile(dirDati()), copie = ogniFile(bak);
        for (int avvio = 0; avvio < 2; ++avvio) {
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(avvioSuccessivo(), 0);
            dettoDanneggiato(Fake::messaggi().testi());
            EXPECT_EQ(ogniFile(dirDati()), dati);
            EXPECT_EQ(ogniFile(bak), copie);
        }
        EXPECT_EQ(salvaIn04(dirDati()), u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1));
    }
    // Whole, it is obeyed: the archives as before the restore.
    scrivi(segnale, intero);
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 1);
    EXPECT_EQ(
        Fake::messaggi().testi(),
        QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s});
    EXPECT_EQ(contenutiDati(dirDati()), primaDelRipristino);
    ApriConnessioneErog(-1);
}

// A restore killed after its first archive, its marker cut inside the line of the archives that
// existed. No start obeys it; a restore from the backup set is the way out: one that fails leaves the damaged marker as
// it found it (and says the way out), one that completes makes the employer whole, marker gone, saves taken again.
TEST_F(RipristinoTest, ARestoreFromABackupSetMendsAnEmployerWhoseMarkerIsDamaged)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    const QByteArray intero = contenuto(segnale);
    const qsizetype esistenti = intero.indexOf("\nesistenti=");
    ASSERT_GT(esistenti, 0);
    const QByteArray tagliato = intero.left(intero.indexOf(',', esistenti) + 1);
    scrivi(segnale, tagliato);
    const QMap<QString, QByteArray> prima = ogniFile(dirDati());
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 0);
    dettoDanneggiato(Fake::messaggi().testi());
    EXPECT_EQ(ogniFile(dirDati()), prima);

    ApriConnessioneErog(-1);
    SimulaDiscoPieno(8192);
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(ripristina());
    SimulaDiscoPieno(-1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"ripristinarlo da una copia di backup"_s))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(contenuto(segnale), tagliato);
    EXPECT_EQ(salvaIn04(dirDati()), u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1));

    ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(QFileInfo::exists(segnale));
    for (const char* n : {"001ARC04.mdb", "001ARC05.mdb", "001ARC07.mdb", "001ARC09.mdb"})
        EXPECT_EQ(impronta(dati(QString::fromLatin1(n))), improntaAttesa(QString::fromLatin1(n))) << n;
    EXPECT_EQ(salvaIn04(dirDati()), QString());
    ApriConnessioneErog(0);
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    ApriConnessioneErog(-1);
}

// A whole marker whose fields contradict each other (an archive said to exist that the restore does not write, more
// archives touched than it writes, safety copies that do not match the archives that existed) is obeyed by no start
// either. A marker of the version before the proof is obeyed as that version's start obeyed it only with every field
// that version always wrote.
TEST_F(RipristinoTest, AMarkerWhoseFieldsContradictOrThatLacksOneIsObeyedByNoStart)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    const QByteArray intero = contenuto(segnale);
    const SegnaleRipristino::Segnale letto = SegnaleRipristino::Leggi(dirDati(), 1);
    ASSERT_TRUE(letto.valido);
    ASSERT_EQ(letto.esistenti.size(), 4);
    ASSERT_EQ(letto.copie.size(), 4);
    // The marker as the version before the proof wrote it: the same lines without the first.
    const QByteArray senzaProva = intero.mid(intero.indexOf('\n') + 1);
    const auto senzaRiga = [&](const QByteArray& chiave) {
        QByteArrayList righe = senzaProva.split('\n');
        righe.removeIf([&](const QByteArray& r) { return r.startsWith(chiave); });
        return righe.join('\n');
    };
    const auto cambiato = [&](const std::function<void(SegnaleRipristino::Segnale&)>& cambia) {
        SegnaleRipristino::Segnale s = letto;
        cambia(s);
        return SegnaleRipristino::Testo(s);
    };
    const struct Caso {
        const char* nome;
        QByteArray testo;
    } casi[] = {
        {"an archive that existed is not written", cambiato([](auto& s) { s.esistenti << u"001ARC24.mdb"_s; })},
        {"an archive said to exist twice", cambiato([](auto& s) { s.esistenti << s.esistenti.first(); })},
        {"more archives touched than written", cambiato([](auto& s) { s.toccati = s.nomi.size() + 1; })},
        {"an archive written twice", cambiato([](auto& s) { s.nomi << s.nomi.first(); })},
        {"a copy of an archive that did not exist", cambiato([](auto& s) { s.esistenti.removeLast(); })},
        {"an archive that existed without its copy", cambiato([](auto& s) { s.copie.removeLast(); })},
        {"earlier version: no archives that existed", senzaRiga("esistenti=")},
        {"earlier version: no archives touched", senzaRiga("toccati=")},
        {"earlier version: a copy's figures missing", senzaRiga("copia=" + letto.copie.last().nome.toUtf8())},
        {"earlier version: no seal", senzaRiga("sigilloErogante=")},
    };
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(segnale, c.testo);
        const QMap<QString, QByteArray> dati = ogniFile(dirDati()), copie = ogniFile(bak);
        Fake::messaggi().mostrati.clear();
        EXPECT_EQ(avvioSuccessivo(), 0);
        dettoDanneggiato(Fake::messaggi().testi());
        EXPECT_EQ(ogniFile(dirDati()), dati);
        EXPECT_EQ(ogniFile(bak), copie);
        EXPECT_EQ(salvaIn04(dirDati()), u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1));
    }
    // With every field it always wrote, the earlier version's marker is obeyed as before.
    scrivi(segnale, senzaProva);
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 1);
    EXPECT_EQ(
        Fake::messaggi().testi(),
        QStringList{u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s});
    EXPECT_FALSE(QFileInfo::exists(segnale));
    EXPECT_EQ(salvaIn04(dirDati()), QString());
    ApriConnessioneErog(-1);
}

// What a restore killed before its marker was written leaves goes at the next start: its staging folder, its
// half-written marker, its safety copies (into BakFiles) and its lock; those of a restore another clerk is
// running stay.
TEST_F(RipristinoTest, AStagingFolderWithoutMarkerGoesAtTheNextStart)
{
    for (const char* n : {"Ripristino-001.tmp", "Ripristino-002.tmp"}) {
        const QString staging = dati(QString::fromLatin1(n));
        ASSERT_TRUE(QDir().mkpath(staging));
        scrivi(QDir(staging).filePath(u"001ARC04.mdb"_s), "mezzo");
    }
    for (const char* n : {"Ripristino-001-20261214-090000", "Ripristino-002-20261214-090000"}) {
        ASSERT_TRUE(QDir().mkpath(dati(QString::fromLatin1(n))));
        scrivi(dati(QString::fromLatin1(n) + u"/001ARC04.mdb"_s), "copia");
    }
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    // A marker killed while being written: its run had not written anything.
    for (const char* n : {"RipristinoInCorso-001.txt.tmp", "RipristinoInCorso-002.txt.tmp"})
        scrivi(dati(QString::fromLatin1(n)), "sicurezza=");
    // The lock of a process that is gone, with nothing else left.
    scrivi(dati(u"Ripristino-003.lock"_s), "2147483646\nvarnel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    BloccoRipristino altroUtente(dirDati(), 2);
    ASSERT_EQ(altroUtente.prendi(), BloccoRipristino::Presa::Presa);
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
    EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-001.tmp"_s)));
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt.tmp"_s)));
    EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-001-20261214-090000"_s)));
    EXPECT_EQ(contenuto(QDir(bak).filePath(u"Ripristino-001-20261214-090000/001ARC04.mdb"_s)), QByteArray("copia"));
    EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-003.lock"_s)));
    EXPECT_TRUE(QFileInfo::exists(dati(u"Ripristino-002.tmp/001ARC04.mdb"_s)));
    EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-002.txt.tmp"_s)));
    EXPECT_TRUE(QFileInfo::exists(dati(u"Ripristino-002-20261214-090000/001ARC04.mdb"_s)));
    altroUtente.rilascia();
    EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
    EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-002.tmp"_s)));
    EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-002.txt.tmp"_s)));
    EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-002-20261214-090000"_s)));
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// An archive another connection keeps in a write transaction beyond the busy timeout: the restore says so with
// the busy message and changes nothing; once it is free the restore goes through.
TEST_F(RipristinoTest, AnArchiveKeptBusyRefusesTheRestore)
{
    faiInsieme();
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Cambiato' WHERE CodDipendente = 101"_s));
    cn.chiudi();
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    Connessione altro = ApriConnessione(dati(u"001ARC05.mdb"_s));
    ASSERT_TRUE(altro.esegui(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(altro.esegui(u"UPDATE CodiciDP SET CodDipendente = CodDipendente"_s));
    EXPECT_FALSE(ripristina());
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{TestoArchivioOccupato(dati(u"001ARC05.mdb"_s)) + u"\nErogante 001: archivi come prima."_s});
    ASSERT_TRUE(altro.esegui(u"COMMIT"_s));
    altro.chiudi();
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_EQ(GetADOrs(u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s, cnErog)->valore(0, 0).toString(), u"Beta"_s);
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());

    Fake::messaggi().mostrati.clear();
    ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(GetADOrs(u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s, cnErog)->valore(0, 0).toString(), u"Alfa"_s);
}

// The child of the kill tests below: the restore of employer 1's set (of VARNEL_PROVA_EROGANTE's, when given), killed
// at its point, or saying when it starts (a file written at its first point) for a kill from outside.
TEST(FiglioRipristino, DISABLED_Ripristina)
{
    // VARNEL_PROVA_PAUSA="name:n": at that pass the run writes VARNEL_PROVA_FERMO and waits for
    // VARNEL_PROVA_RIPRENDI; the staging file named by VARNEL_PROVA_GUASTA is then damaged, so the run fails.
    if (const QString pausa = qEnvironmentVariable("VARNEL_PROVA_PAUSA"); !pausa.isEmpty())
        PuntiControllo::Installa([pausa, contati = std::make_shared<int>(0)](const QString& punto) {
            if (punto != pausa.section(u':', 0, -2) || ++*contati != pausa.section(u':', -1).toInt())
                return;
            Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
            AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
            if (const QString guasta = qEnvironmentVariable("VARNEL_PROVA_GUASTA"); !guasta.isEmpty()) {
                QFile f(QDir(qEnvironmentVariable("VARNEL_PROVA_DATI")).filePath(u"Ripristino-001.tmp/"_s + guasta));
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(QByteArray(8192, 'x'));
            }
        });
    else if (const QString avvio = qEnvironmentVariable("VARNEL_PROVA_AVVIO"); !avvio.isEmpty())
        PuntiControllo::Installa([avvio](const QString& punto) {
            if (punto == u"Ripristino:inizio"_s) {
                QFile f(avvio);
                f.open(QIODevice::WriteOnly);
            }
        });
    else
        FermaAlPunto();
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    const int codice =
        qEnvironmentVariableIsSet("VARNEL_PROVA_EROGANTE") ? qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE") : 1;
    ASSERT_TRUE(RipristinaInsiemeErogante(codice, qEnvironmentVariable("VARNEL_PROVA_COPIE")));
    // As the driver ends a restore: the archive check, then the restore is over.
    ApriConnessioniGEN(-1);
    EXPECT_TRUE(AggiornaVersioni::ControlloIndici(codice, false, true));
    ConcludiControlloRipristino(codice);
}

// A restore killed at any point: the next start leaves the employer's archives and rows all as they were
// before it, or all as the set holds them.
TEST_F(RipristinoTest, ARestoreKilledAnywhereIsUndoneOrCompleteAtTheNextStart)
{
    faiInsieme();
    QMap<QString, QString> dalSet;
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it) {
        scrivi(percorso(it.key()), it.value());
        dalSet.insert(it.key(), impronta(percorso(it.key())));
    }
    cambiaDopoInsieme();
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    // Inside the write of an archive (its syncs: journal, archive): killed with the journal on
    // disk, before and after the archive's own pages, the archive reads as before for any other clerk.
    const struct Punto {
        const char* punto;
        bool completo;
        const char* caldo = nullptr;   // the archive whose journal the kill leaves
    } punti[] = {{"Ripristino:segnale:1", false},
                 {"ScritturaArchivio:sincronia:1", false, "001ARC04.mdb"},
                 {"ScritturaArchivio:sincronia:2", false, "001ARC04.mdb"},
                 {"Ripristino:archivio:1", false},
                 {"ScritturaArchivio:sincronia:4", false, "001ARC05.mdb"},
                 {"Ripristino:archivio:3", false},
                 {"Ripristino:unito:1", true},
                 // Over, and killed letting go of its lock: its take-over mark stands alone.
                 {"BloccoRipristino:rilascio:1", true}};
    ApriConnessioneErog(0);
    for (const Punto& p : punti) {
        SCOPED_TRACE(p.punto);
        const EsitoFiglio figlio = ripristinoUcciso(QString::fromLatin1(p.punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        if (p.caldo) {
            const QString archivio = dati(QString::fromLatin1(p.caldo));
            EXPECT_TRUE(QFileInfo::exists(archivio + u"-journal"_s));
            EXPECT_EQ(impronta(archivio), prima.value(QString::fromLatin1(p.caldo)));
            EXPECT_EQ(VerificaDatabase(archivio), StatoDatabase::Sano);
        }
        avvioSuccessivo();
        const QMap<QString, QString> dopo = contenutiDati(dirDati());
        if (!p.completo) {
            EXPECT_EQ(QStringList(dopo.keys()).join(u' ').toStdString(),
                      QStringList(prima.keys()).join(u' ').toStdString());
            for (auto it = prima.cbegin(); it != prima.cend(); ++it)
                EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
        } else {
            for (auto it = dalSet.cbegin(); it != dalSet.cend(); ++it)
                EXPECT_EQ(dopo.value(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
            // Completed by the start, the attendance archive put in place carries a mark of its own, never the set's:
            // a backup into a newer set compares its days.
            const auto marca = [](const QString& f) {
                QFile file(f);
                return file.open(QIODevice::ReadOnly) ? MarcaDaIntestazione(file.read(100)).value_or(0) : 0u;
            };
            EXPECT_NE(marca(dati(u"001ARC09.mdb"_s)), 0u);
            EXPECT_NE(marca(dati(u"001ARC09.mdb"_s)), marca(percorso(u"001ARC09.mdb"_s)));
        }
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
    }
    ApriConnessioneErog(-1);
}

// --- A restore over an attendance archive that is no database ----------------------------------------------------

// Employer 1's attendance archive, with many rows in the set, and then the first 100 bytes of the live one overwritten
// as a failing disk or an interrupted copy leaves them; the other archives changed since the set.
class RipristinoSuGuasto : public RipristinoTest {
protected:
    void SetUp() override
    {
        RipristinoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ArchivioDanneggiato::ConRighe(presenze()));
        faiInsieme();
        dalSet = improntaAttesa(u"001ARC09.mdb"_s);
        cambiaDopoInsieme();
        QFile f(presenze());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(100, '\x5a')), 100);
        f.close();
        danneggiato = contenuto(presenze());
        ASSERT_EQ(VerificaDatabase(presenze()), StatoDatabase::Danneggiato);
        prima = altri();
    }
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        RipristinoTest::TearDown();
    }

    QString presenze() const { return dati(u"001ARC09.mdb"_s); }
    // The employer's other archives by their schema and rows.
    QMap<QString, QString> altri()
    {
        QMap<QString, QString> c;
        for (const QString& f : fileIn(dirDati()))
            if (f.startsWith(u"001ARC"_s) && f.endsWith(u".mdb"_s) && f != u"001ARC09.mdb"_s)
                c.insert(f, impronta(dati(f)));
        return c;
    }
    // The employer as it was before the restore: the damaged file byte for byte, the rest by schema and rows.
    void comePrima()
    {
        EXPECT_TRUE(contenuto(presenze()) == danneggiato);
        EXPECT_EQ(altri(), prima);
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
    }

    QString dalSet;
    QByteArray danneggiato;
    QMap<QString, QString> prima;
};

// Killed at a point of its run, the restore is undone by the next start, the damaged file back byte for byte, or
// completed, the set's archive in place and the damaged file kept in BakFiles.
TEST_F(RipristinoSuGuasto, KilledAnywhereItIsUndoneOrCompletedByTheNextStart)
{
    const struct Punto {
        const char* punto;
        bool completo;
    } punti[] = {{"Ripristino:bloccati:1", false},
                 {"Ripristino:segnale:1", false},
                 // Inside the write of the damaged file, its first block written.
                 {"ScritturaArchivio:blocco:1", false},
                 {"Ripristino:scritti:1", false},
                 {"Ripristino:unito:1", true}};
    ApriConnessioneErog(0);
    for (const Punto& p : punti) {
        SCOPED_TRACE(p.punto);
        const EsitoFiglio figlio = ripristinoUcciso(QString::fromLatin1(p.punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        avvioSuccessivo();
        if (!p.completo) {
            comePrima();
            continue;
        }
        EXPECT_EQ(impronta(presenze()), dalSet);
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
        const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
        const QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs, QDir::Name);
        ASSERT_FALSE(corse.isEmpty());
        EXPECT_TRUE(contenuto(QDir(bak).filePath(corse.last() + u"/001ARC09.mdb"_s)) == danneggiato);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
    }
    ApriConnessioneErog(-1);
}

// Killed after its merge over the damaged file, or over one emptied or cut to its header, the restore is completed by
// the next start (the run on this workstation or on another, with a program folder of its own), which names the file
// it replaced as the run itself would, and where this start's BakFiles keep it.
TEST_F(RipristinoSuGuasto, TheStartThatCompletesItNamesTheFileItReplacedAndWhereItIsKept)
{
    const struct Caso {
        const char* nome;
        qint64 taglio;          // the size the damaged file is cut to; -1: as it is
        bool altraPostazione;   // the run killed on another workstation
        QString stato;
    } casi[] = {{"first bytes spoilt", -1, false, u"danneggiato"_s},
                {"first bytes spoilt, the run on another workstation", -1, true, u"danneggiato"_s},
                {"cut to its header", 100, false, u"vuoto o troncato"_s},
                {"emptied, the run on another workstation", 0, true, u"vuoto o troncato"_s}};
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    const QString altroProgramma = altraCartellaProgramma(u"postazione2"_s);
    ApriConnessioneErog(0);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(presenze(), danneggiato);
        if (c.taglio >= 0) {
            ASSERT_TRUE(QFile(presenze()).resize(c.taglio));
        }
        const QByteArray prima = contenuto(presenze());
        const QStringList corsePrima = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
        const EsitoFiglio figlio =
            ripristinoUcciso(u"Ripristino:unito:1"_s, c.altraPostazione ? altroProgramma : QString());
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        Fake::messaggi().mostrati.clear();
        avvioSuccessivo();
        QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
        for (const QString& corsa : corsePrima)
            corse.removeOne(corsa);
        ASSERT_EQ(corse.size(), 1);
        const QString tenuto = QDir(bak).filePath(corse.first() + u"/001ARC09.mdb"_s);
        EXPECT_EQ(Fake::messaggi().testi().join(u"\n--\n"_s).toStdString(),
                  (u"Il ripristino dell'erogante 001 si era interrotto ed è stato completato.\nErogante 001: "
                   u"l'archivio delle presenze "_s
                   + c.stato + u" 001ARC09.mdb è stato sostituito; il file com'era è conservato in "_s
                   + QDir::toNativeSeparators(tenuto) + u"."_s)
                      .toStdString());
        EXPECT_TRUE(contenuto(tenuto) == prima);
        EXPECT_EQ(impronta(presenze()), dalSet);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
    }
    ApriConnessioneErog(-1);
}

// Another program's connection, in another process, while the restore holds the damaged file: told busy, never
// damage; once the restore goes on, the file is the set's.
TEST_F(RipristinoSuGuasto, AnotherProgramIsToldBusyWhileTheRestoreHoldsTheFile)
{
    ApriConnessioneErog(0);
    const QString fermo = percorso(u"fermo"_s), riprendi = percorso(u"riprendi"_s);
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TMPDIR"_s, radice());
    env.insert(u"VARNEL_PROVA_PAUSA"_s, u"Ripristino:segnale:1"_s);
    env.insert(u"VARNEL_PROVA_FERMO"_s, fermo);
    env.insert(u"VARNEL_PROVA_RIPRENDI"_s, riprendi);
    env.insert(u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma());
    env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
    env.insert(u"VARNEL_PROVA_COPIE"_s, copie);
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QCoreApplication::applicationFilePath(),
                 {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioRipristino.DISABLED_Ripristina"_s});
    ASSERT_TRUE(figlio.waitForStarted());
    while (!QFileInfo::exists(fermo) && figlio.state() != QProcess::NotRunning)
        figlio.waitForFinished(20);
    ASSERT_TRUE(QFileInfo::exists(fermo)) << figlio.readAll().toStdString();

    // Another program: a connection of its own, a short busy timeout.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(presenze()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 100);
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr), SQLITE_BUSY)
        << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY) << sqlite3_errmsg(db);
    EXPECT_TRUE(contenuto(presenze()) == danneggiato);

    Segnala(riprendi);
    ASSERT_TRUE(figlio.waitForFinished(60000));
    EXPECT_EQ(figlio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(figlio.exitCode(), 0) << figlio.readAll().toStdString();
    // The same connection reads the set's archive.
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM Storico", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    EXPECT_EQ(impronta(presenze()), dalSet);
    ApriConnessioneErog(-1);
}

// A read the disk refuses of the live archive, at the lock (its first page) or while its safety copy is taken (a page
// in its middle): a read error naming the file, never damage, and the employer as it was.
TEST_F(RipristinoSuGuasto, ARefusedReadStopsTheRestoreWithTheArchivesAsTheyWere)
{
    const qint64 pagina = 4096;
    for (const qint64 daByte : {qint64{0}, QFileInfo(presenze()).size() / pagina / 2 * pagina}) {
        SCOPED_TRACE(daByte);
        Fake::messaggi().mostrati.clear();
        // The live archive alone, by its folder and name: not the staged copy of the same name.
        AttesaArchivi::SimulaErroreLettura(QFileInfo(dirDati()).fileName() + u"/001ARC09.mdb"_s,
                                           SQLITE_IOERR_CORRUPTFS, daByte);
        EXPECT_FALSE(ripristina());
        AttesaArchivi::SimulaErroreLettura({});
        const QString detto = Fake::messaggi().testi().join(u"\n--\n"_s);
        EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
        EXPECT_TRUE(detto.contains(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene "
                                   u"il file %1"_s.arg(QDir::toNativeSeparators(presenze())),
                                   Qt::CaseInsensitive))
            << detto.toStdString();
        EXPECT_TRUE(detto.endsWith(u"Erogante 001: archivi come prima."_s)) << detto.toStdString();
        comePrima();
    }
}

// --- A restore among other clerks ---------------------------------------------------------------------------


// A write that fails partway (a full disk, here the archive layer's writes failing from a chosen moment) ends
// with the employer wholly as before: at once when the archives already written can be put back, else at the
// next start, which tries and says so until it can. Until then nobody's save goes into the employer.
TEST_F(RipristinoTest, AFullDiskWhileWritingEndsWithTheEmployerWhole)
{
    faiInsieme();
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Cambiato' WHERE CodDipendente = 101"_s));
    cn.chiudi();
    // The live attendance archive smaller than the set's: its write grows the file.
    cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
    for (const QString& t : cn.tabelle())
        ASSERT_TRUE(cn.esegui(u"DROP TABLE \"%1\""_s.arg(t)));
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
    cn.chiudi();
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const struct Caso {
        const char* nome;
        int scritti;      // archives written before the disk fills
        qint64 spazio;    // bytes the layer still writes then
        bool perAnnullare;   // room again for the put-back
    } casi[] = {{"first archive", 0, 0, true},
                {"attendance archive, halfway", 3, 20000, true},
                {"attendance archive, no room to put back", 3, 20000, false}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        int passati = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if ((punto == u"Ripristino:segnale"_s && c.scritti == 0)
                || (punto == u"Ripristino:archivio"_s && ++passati == c.scritti))
                SimulaDiscoPieno(c.spazio);
            if (punto == u"Ripristino:annulla"_s && c.perAnnullare)
                SimulaDiscoPieno(-1);
        });
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(ripristina());
        PuntiControllo::Installa({});
        const QString messaggio = Fake::messaggi().ultimo();
        EXPECT_TRUE(messaggio.contains(u"Decompressione Database"_s)) << messaggio.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dati(u"Ripristino-001.tmp"_s)));
        if (!c.perAnnullare) {
            EXPECT_TRUE(messaggio.endsWith(
                u"Erogante 001: ripristino da completare: sarà annullato al prossimo avvio."_s))
                << messaggio.toStdString();
            ASSERT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
            ASSERT_TRUE(QFileInfo(UltimaCartellaSicurezza()).isDir());
            // Nobody's save goes into the employer meanwhile, whatever the statement; other employers' do.
            Connessione altro = ApriConnessione(dati(u"001ARC04.mdb"_s));
            const Esito e = altro.esegui(u"UPDATE AnaDP SET cogd = 'Perso' WHERE CodDipendente = 102"_s);
            ASSERT_FALSE(e);
            EXPECT_TRUE(TestoMostraErrore(0, e.errore()).contains(u"sarà annullato al prossimo avvio"_s))
                << TestoMostraErrore(0, e.errore()).toStdString();
            {
                Transazione t(altro);
                ASSERT_TRUE(altro.esegui(u"UPDATE AnaDP SET cogd = 'Perso' WHERE CodDipendente = 102"_s));
                EXPECT_FALSE(t.commit());
            }
            altro.chiudi();
            // A start while the disk is still full tries, says so and keeps the marker.
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 0);
            EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(
                u"Impossibile annullare il ripristino interrotto dell'erogante 001"_s))
                << Fake::messaggi().ultimo().toStdString();
            EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
            // The next one, with room again, puts the employer back.
            SimulaDiscoPieno(-1);
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati()), 1);
            EXPECT_EQ(Fake::messaggi().ultimo(),
                      u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s);
        } else {
            EXPECT_TRUE(messaggio.endsWith(u"Erogante 001: archivi come prima."_s)) << messaggio.toStdString();
        }
        SimulaDiscoPieno(-1);
        EXPECT_EQ(contenutiDati(dirDati()), prima);
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList());
        for (const char* n : {"001ARC04.mdb", "001ARC05.mdb", "001ARC07.mdb", "001ARC09.mdb"})
            EXPECT_EQ(VerificaDatabase(dati(QString::fromLatin1(n))), StatoDatabase::Sano) << n;
    }
    // The set itself is sound.
    EXPECT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);
}

// A commit into an employer whose restore has not ended is refused under the write lock, whatever the statement:
// while the restore runs it is a busy archive; after a restore that must still be undone it says so, and after one
// whose marker is damaged it gives the way out; a file that
// is gone (a deleted employer) never takes a save. Other employers, reads and the restore's own process go on.
TEST_F(RipristinoTest, NoCommitGoesWhereARestoreMayStillPutTheArchiveBack)
{
    aggiungiArchivi({4});
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    const QString scrittura = u"UPDATE AnaDP SET cogd = 'Nuovo' WHERE CodDipendente = 101"_s;
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.attacca(dati(u"001ARC05.mdb"_s), u"a05"_s));
    std::unique_ptr<BloccoRipristino> inCorso;
    const struct Caso {
        const char* nome;
        std::function<void()> prepara;
        bool passa;
        std::function<QString(const QString&)> testo;   // of the archive's name
    } casi[] = {
        {"no marker", [] {}, true, nullptr},
        {"restore running",
         [&] {
             scrivi(segnale, "x");
             inCorso = std::make_unique<BloccoRipristino>(dirDati(), 1);
             ASSERT_EQ(inCorso->prendi(), BloccoRipristino::Presa::Presa);
         },
         false, [&](const QString&) {
             return u"Errore: 19 - Ripristino dell'erogante 001 in corso sul computer %1: i suoi dati non possono "
                    u"essere modificati fino al termine."_s.arg(BloccoRipristino::NomeComputer());
         }},
        {"restore to undo",
         [&] {
             // Whole, naming an archive the restore made (which needs no safety copy) in a safety folder of its own.
             SegnaleRipristino::Segnale s;
             s.codice = u"001"_s;
             s.nomeSicurezza = u"Ripristino-001-20261214-090000"_s;
             s.nomi = QStringList{u"001ARC24.mdb"_s};
             s.toccati = 1;
             ASSERT_TRUE(QDir().mkpath(dati(s.nomeSicurezza)));
             scrivi(segnale, SegnaleRipristino::Testo(s));
         },
         false,
         [](const QString& nome) {
             return u"Errore: 19 - Il ripristino dell'erogante 001 si è interrotto: sarà annullato al prossimo avvio "
                    u"del programma. Dati non registrati (%1)."_s.arg(nome);
         }},
        {"restore whose marker is damaged", [&] { scrivi(segnale, "x"); }, false,
         [](const QString&) { return u"Errore: 19 - "_s + GuardiaScritture::TestoEroganteBloccato(1); }},
        {"another employer's marker", [&] { scrivi(dati(u"RipristinoInCorso-002.txt"_s), "x"); }, true, nullptr},
        {"this process's own restore", [&] { scrivi(segnale, "x"); }, true, nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        std::optional<GuardiaScritture::Esenzione> esenzione;
        if (std::string(c.nome) == "this process's own restore")
            esenzione.emplace(dirDati(), 1);
        // An attached archive of the employer counts as much as the main one.
        const QPair<QString, QString> scritture[] = {
            {scrittura, u"001ARC04.mdb"_s},
            {u"UPDATE a05.CodiciDP SET CodDipendente = CodDipendente"_s, u"001ARC05.mdb"_s}};
        for (const auto& [sql, nome] : scritture) {
            const Esito e = cn.esegui(sql);
            EXPECT_EQ(e.riuscito(), c.passa) << sql.toStdString();
            if (!e) {
                EXPECT_EQ(TestoMostraErrore(0, e.errore()), c.testo(nome));
            }
        }
        {
            Transazione t(cn);
            ASSERT_TRUE(t.iniziata());
            ASSERT_TRUE(cn.esegui(scrittura));
            EXPECT_EQ(t.commit().riuscito(), c.passa);
        }
        // Reads go on as ever.
        bool letto = false;
        EXPECT_TRUE(GetADOrs(u"SELECT * FROM AnaDP"_s, cn, &letto));
        EXPECT_TRUE(letto);
        esenzione.reset();
        inCorso.reset();
        QFile::remove(segnale);
        QFile::remove(dati(u"RipristinoInCorso-002.txt"_s));
    }
    cn.chiudi();
    // A deleted employer's file: the connection opened before still writes into it, never with success.
    cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(QFile::rename(dati(u"001ARC04.mdb"_s), dati(u"001ARC04.mdb.eliminato"_s)));
    const Esito e = cn.esegui(scrittura);
    ASSERT_FALSE(e);
    EXPECT_EQ(TestoMostraErrore(0, e.errore()),
              u"Errore: 19 - L'archivio 001ARC04.mdb non è più presente (erogante eliminato?): dati non registrati."_s);
    cn.chiudi();
    ASSERT_TRUE(QFile::rename(dati(u"001ARC04.mdb.eliminato"_s), dati(u"001ARC04.mdb"_s)));
}

// A link planted in the staging folder's place, before the run or during it, is removed as a link: nothing in
// the folder it points to is deleted or written.
TEST_F(RipristinoTest, APlantedLinkMakesNoRestoreTouchAnythingOutside)
{
    faiInsieme();
    const QString fuori = percorso(u"fuori"_s);
    ASSERT_TRUE(QDir().mkpath(fuori));
    scrivi(QDir(fuori).filePath(u"tenere.txt"_s), "da tenere");
    const QString staging = dati(u"Ripristino-001.tmp"_s);
    const auto fuoriIntatta = [&] {
        EXPECT_EQ(fileIn(fuori).filter(u".txt"_s), QStringList{u"tenere.txt"_s});
        EXPECT_EQ(contenuto(QDir(fuori).filePath(u"tenere.txt"_s)), QByteArray("da tenere"));
        EXPECT_TRUE(fileIn(fuori).filter(u"ARC"_s).isEmpty()) << fileIn(fuori).join(u' ').toStdString();
    };
    // Before the run.
    ASSERT_TRUE(QFile::link(fuori, staging));
    EXPECT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
    fuoriIntatta();
    EXPECT_FALSE(QFileInfo(staging).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(staging));
    // During it, after the archives are written: the staging folder swapped for a link.
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != u"Ripristino:unito"_s)
            return;
        ASSERT_TRUE(QDir().rename(staging, QDir(fuori).filePath(u"spostata"_s)));
        ASSERT_TRUE(QFile::link(fuori, staging));
    });
    ripristina();
    PuntiControllo::Installa({});
    fuoriIntatta();
    EXPECT_TRUE(QFileInfo(QDir(fuori).filePath(u"spostata"_s)).isDir());
    EXPECT_FALSE(QFileInfo(staging).isSymLink());
    // The shared removal never follows a link.
    ASSERT_TRUE(QFile::link(fuori, staging));
    EXPECT_TRUE(EliminaFile(staging, true));
    EXPECT_FALSE(QFileInfo(staging).isSymLink());
    fuoriIntatta();
}

// The child of the test below: a clerk saving into archive 04 every few milliseconds, writing down each commit he
// was told succeeded ("ok n") or failed ("no n"), until told to stop.
namespace {

// What the saving process below was told: the numbers reported stored, and those reported not stored.
struct EsitiSalvataggi {
    QSet<qint64> riusciti, falliti;
};

EsitiSalvataggi leggiEsiti(const QString& file)
{
    EsitiSalvataggi esiti;
    for (const QByteArray& riga : contenuto(file).split('\n')) {
        if (riga.startsWith("ok "))
            esiti.riusciti.insert(riga.mid(3).toLongLong());
        else if (riga.startsWith("no "))
            esiti.falliti.insert(riga.mid(3).toLongLong());
    }
    return esiti;
}

// The numbers table Segni of the archive holds, from `da` up to before `a`.
QSet<qint64> segniPresenti(const QString& archivio, qint64 da, qint64 a)
{
    QSet<qint64> presenti;
    Connessione cn = ApriConnessione(archivio);
    EXPECT_TRUE(cn.leggi(u"SELECT n FROM Segni WHERE n >= ? AND n < ?"_s, {da, a}, [&](const QVariantList& r) {
        presenti.insert(r.value(0).toLongLong());
        return true;
    }));
    cn.chiudi();
    return presenti;
}

} // namespace

TEST(FiglioRipristino, DISABLED_Salva)
{
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    ASSERT_TRUE(cn.aperta());
    QFile esiti(qEnvironmentVariable("VARNEL_PROVA_ESITI"));
    ASSERT_TRUE(esiti.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    const QString ferma = qEnvironmentVariable("VARNEL_PROVA_FERMA");
    QElapsedTimer durata;
    durata.start();
    for (qint64 n = qEnvironmentVariable("VARNEL_PROVA_BASE").toLongLong();
         !QFileInfo::exists(ferma) && durata.elapsed() < 60000; ++n) {
        const Esito e = cn.esegui(u"INSERT INTO Segni (n) VALUES (?)"_s, {n});
        esiti.write((e ? "ok " : "no ") + QByteArray::number(n) + '\n');
        QThread::msleep(2);
    }
}

// Another clerk saves through a restore killed at seeded random moments, and on until the next start has undone
// or completed it. Undone: every commit he was told succeeded is there. Completed: the set replaced what was
// there before the restore took the archives, and every commit reported after that is there. A commit he was
// told failed is never there.
TEST_F(RipristinoTest, AClerkSavingThroughAKilledRestoreLosesNoReportedCommit)
{
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Segni (n INTEGER PRIMARY KEY)"_s));
    // Some weight, so that the restore lasts long enough for the saves and the kills to fall inside it.
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Zavorra (x)"_s));
    ASSERT_TRUE(cn.esegui(u"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 40000) "
                          "INSERT INTO Zavorra SELECT randomblob(100) FROM c"_s));
    cn.chiudi();
    faiInsieme();
    ApriConnessioneErog(0);
    const QString archErog = dati(u"ArchErog.mdb"_s), archivio = dati(u"001ARC04.mdb"_s);
    const auto ambiente = [&](const QMap<QString, QString>& extra) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        env.insert(u"TMPDIR"_s, radice());
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    };
    const auto avvia = [&](QProcess& p, const char* test, const QMap<QString, QString>& extra) {
        p.setProcessEnvironment(ambiente(extra));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioRipristino."_s + QString::fromLatin1(test)});
        ASSERT_TRUE(p.waitForStarted());
    };
    QRandomGenerator caso(84);
    qint64 durata = 0;
    int annullati = 0, completati = 0;
    for (int giro = 0; giro < 9; ++giro) {
        SCOPED_TRACE(giro);
        {
            Connessione erog = ApriConnessione(archErog);
            ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
            erog.chiudi();
        }
        const qint64 base = (giro + 1) * 1000000LL;
        const QString esiti = percorso(u"esiti-%1"_s.arg(giro)), ferma = percorso(u"ferma-%1"_s.arg(giro)),
                      avvio = percorso(u"avvio-%1"_s.arg(giro));
        QProcess salva, ripristino;
        avvia(salva, "DISABLED_Salva",
              {{u"VARNEL_PROVA_ARCHIVIO"_s, archivio}, {u"VARNEL_PROVA_ESITI"_s, esiti},
               {u"VARNEL_PROVA_FERMA"_s, ferma}, {u"VARNEL_PROVA_BASE"_s, QString::number(base)}});
        ASSERT_TRUE(AttendiSegnale(esiti));
        avvia(ripristino, "DISABLED_Ripristina",
              {{u"VARNEL_PROVA_AVVIO"_s, avvio}, {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
               {u"VARNEL_PROVA_DATI"_s, dirDati()}, {u"VARNEL_PROVA_COPIE"_s, copie}});
        ASSERT_TRUE(AttendiSegnale(avvio)) << ripristino.readAll().toStdString();
        QElapsedTimer orologio;
        orologio.start();
        // The first round runs whole, and gives the time within which the others are killed.
        if (giro > 0 && !ripristino.waitForFinished(static_cast<int>(caso.bounded(durata + 1))))
            ripristino.kill();
        if (ripristino.state() != QProcess::NotRunning) {
            ASSERT_TRUE(ripristino.waitForFinished(60000));
        }
        if (giro == 0) {
            ASSERT_EQ(ripristino.exitStatus(), QProcess::NormalExit) << ripristino.readAll().toStdString();
            durata = orologio.elapsed();
        }
        // The next start, with the clerk still saving.
        QThread::msleep(static_cast<unsigned long>(caso.bounded(20)));
        avvioSuccessivo();
        QThread::msleep(30);
        scrivi(ferma, "");
        ASSERT_TRUE(salva.waitForFinished(60000));

        const auto [riusciti, falliti] = leggiEsiti(esiti);
        const QSet<qint64> presenti = segniPresenti(archivio, base, base + 1000000);
        EXPECT_EQ(VerificaDatabase(archivio), StatoDatabase::Sano);
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
        for (const qint64 n : std::as_const(falliti))
            EXPECT_FALSE(presenti.contains(n)) << "told failed, stored: " << n;
        const bool completo = rags(archErog) == u"Alfa"_s;
        (completo ? completati : annullati) += 1;
        QList<qint64> persi, tenuti;
        for (const qint64 n : std::as_const(riusciti))
            (presenti.contains(n) ? tenuti : persi).append(n);
        if (!completo) {
            EXPECT_TRUE(persi.isEmpty()) << "undone, reported commits lost: " << persi.size();
        } else if (!persi.isEmpty() && !tenuti.isEmpty()) {
            // Only what came before the restore took the archive may be gone.
            EXPECT_LT(*std::max_element(persi.cbegin(), persi.cend()), *std::min_element(tenuti.cbegin(), tenuti.cend()));
        }
        EXPECT_FALSE(riusciti.isEmpty());
    }
    RecordProperty("annullati", annullati);
    RecordProperty("completati", completati);
    ApriConnessioneErog(-1);
}

// A restore killed after its merge is complete: the next start ends it as a whole run ends, with the extract it
// left in the data folder gone (a file of a work copy's name, which may be another run's, stays) and the archives
// verified and upgraded (which gives an employer row of an older set its blanks). So does
// one killed after it let go of the staging folder but before the archive check, during the check, and after the
// check but before the restore was over.
TEST_F(RipristinoTest, ARestoreFoundCompleteAtTheStartEndsAsAWholeRunEnds)
{
    // A set of a version before the blanks.
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Sess = '', selr = '', s20 = '2.0204' WHERE Codice = 1"_s));
    faiInsieme();
    ApriConnessioneErog(0);
    for (const char* punto :
         {"Ripristino:unito:1", "Ripristino:concluso:1", "ControlloIndici:commit:1", "ControlloIndici:fatto:1"}) {
        SCOPED_TRACE(punto);
        const EsitoFiglio figlio = ripristinoUcciso(QString::fromLatin1(punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        scrivi(dati(u"001ARC04.mdk"_s), "copia di lavoro");
        QList<int> completati;
        EXPECT_EQ(AnnullaRipristiniInterrotti(dirDati(), &completati), 0);
        EXPECT_EQ(completati, QList<int>{1});
        // As at a start: the program folder's databases and the employers database open.
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        const bool concluso = ConcludiRipristinoCompletato(1);
        ApriConnessioniGEN(0);
        ASSERT_TRUE(concluso) << Fake::messaggi().ultimo().toStdString();
        const auto riga = GetADOrs(u"SELECT Sess, selr FROM AnaErog WHERE Codice = 1"_s, cnErog);
        EXPECT_EQ(riga->valore(0, 0).toString(), u" "_s);
        EXPECT_EQ(riga->valore(0, 1).toString(), u" "_s);
        EXPECT_EQ(FileCome(dirDati(), u"001ARC.*\\.mdk"_s), QStringList{u"001ARC04.mdk"_s});
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
        ApriConnessioneErog(0);
    }
}

// A save that begins while a restore of its employer runs waits for it, as for any busy archive, and goes
// through when the restore ends within the busy timeout.
TEST_F(RipristinoTest, ASaveBesideARunningRestoreWaitsForItsEnd)
{
    const QString segnale = dati(u"RipristinoInCorso-001.txt"_s);
    scrivi(segnale, "x");
    BloccoRipristino inCorso(dirDati(), 1);
    ASSERT_EQ(inCorso.prendi(), BloccoRipristino::Presa::Presa);
    std::thread fine([&] {
        QThread::msleep(300);
        QFile::remove(segnale);
        inCorso.rilascia();
    });
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    {
        Transazione t(cn, TipoTransazione::Immediata);
        ASSERT_TRUE(t.iniziata());
        ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Atteso' WHERE CodDipendente = 101"_s));
        EXPECT_TRUE(t.commit()) << "the save did not wait for the restore";
    }
    fine.join();
    EXPECT_EQ(GetADOrs(u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s, cn)->valore(0, 0).toString(),
              u"Atteso"_s);
    cn.chiudi();
}

// --- A restore among the workstations of an office -----------------------------------------------------------

// Another workstation (its own program folder, the same data folder) runs a restore of employer 1 and stops at
// its second archive. A third clerk saves into archive 04 meanwhile. This workstation's program starts while the
// restore is at work: it leaves the restore alone, and the saves stay refused. The restore then fails (its next
// archive unreadable) and puts everything back, or is killed and the next start puts everything back: either way
// every commit the clerk was told succeeded is there, and nothing told failed is.
TEST_F(RipristinoTest, AStartBesideAnotherWorkstationsRestoreLeavesItAloneAndNoReportedCommitIsLost)
{
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"CREATE TABLE Segni (n INTEGER PRIMARY KEY)"_s));
    cn.chiudi();
    faiInsieme();
    ApriConnessioneErog(0);
    const QString altroProgramma = altraCartellaProgramma(u"postazione2"_s);
    const QString archivio = dati(u"001ARC04.mdb"_s);
    for (const bool ucciso : {false, true}) {
        SCOPED_TRACE(ucciso ? "killed" : "failed");
        const QString giro = ucciso ? u"-b"_s : u"-a"_s;
        const QString esiti = percorso(u"esiti"_s + giro), ferma = percorso(u"ferma"_s + giro),
                      fermo = percorso(u"fermo"_s + giro), riprendi = percorso(u"riprendi"_s + giro);
        QProcess salva, ripristino;
        const auto avvia = [&](QProcess& p, const QString& test, const QMap<QString, QString>& extra) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
            env.insert(u"TMPDIR"_s, radice());
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                env.insert(it.key(), it.value());
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioRipristino."_s + test});
            ASSERT_TRUE(p.waitForStarted());
        };
        avvia(salva, u"DISABLED_Salva"_s,
              {{u"VARNEL_PROVA_ARCHIVIO"_s, archivio}, {u"VARNEL_PROVA_ESITI"_s, esiti},
               {u"VARNEL_PROVA_FERMA"_s, ferma}, {u"VARNEL_PROVA_BASE"_s, ucciso ? u"2000000"_s : u"1000000"_s}});
        ASSERT_TRUE(AttendiSegnale(esiti));
        QMap<QString, QString> variabili{{u"VARNEL_PROVA_PAUSA"_s, u"Ripristino:archivio:2"_s},
                                         {u"VARNEL_PROVA_FERMO"_s, fermo},
                                         {u"VARNEL_PROVA_RIPRENDI"_s, riprendi},
                                         {u"VARNEL_PROVA_PROGRAMMA"_s, altroProgramma},
                                         {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                         {u"VARNEL_PROVA_COPIE"_s, copie}};
        if (!ucciso)
            variabili.insert(u"VARNEL_PROVA_GUASTA"_s, u"001ARC07.mdb"_s);
        avvia(ripristino, u"DISABLED_Ripristina"_s, variabili);
        ASSERT_TRUE(AttendiSegnale(fermo)) << ripristino.readAll().toStdString();
        const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
        ASSERT_FALSE(segnale.isEmpty());
        // This workstation starts while the other's restore is at work: nothing of it is touched, and the clerk
        // is told where it runs.
        Fake::messaggi().mostrati.clear();
        EXPECT_EQ(avvioSuccessivo(), 0);
        EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), segnale);
        EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt.ignorato"_s)));
        EXPECT_EQ(Fake::messaggi().testi(),
                  QStringList{GuardiaScritture::TestoRipristinoInCorso(1, BloccoRipristino::NomeComputer())});
        // The clerk's saves meet the restore: at least one refused before it goes on.
        const auto attendiEsiti = [&](qsizetype rifiutati, qsizetype registrati) {
            QElapsedTimer attesa;
            attesa.start();
            while (attesa.elapsed() < 30000) {
                const EsitiSalvataggi e = leggiEsiti(esiti);
                if (e.falliti.size() >= rifiutati && e.riusciti.size() >= registrati)
                    return true;
                QThread::msleep(5);
            }
            return false;
        };
        ASSERT_TRUE(attendiEsiti(1, 0));
        if (ucciso) {
            ripristino.kill();
            ASSERT_TRUE(ripristino.waitForFinished(60000));
            QThread::msleep(50);
            EXPECT_EQ(avvioSuccessivo(), 1);
        } else {
            Segnala(riprendi);
            ASSERT_TRUE(ripristino.waitForFinished(60000));
            EXPECT_EQ(ripristino.exitStatus(), QProcess::NormalExit);
        }
        // And saves again once it is over.
        const EsitiSalvataggi finora = leggiEsiti(esiti);
        ASSERT_TRUE(attendiEsiti(0, finora.riusciti.size() + 3));
        Segnala(ferma);
        ASSERT_TRUE(salva.waitForFinished(60000));
        EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
        EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Alfa"_s);

        const auto [riusciti, falliti] = leggiEsiti(esiti);
        const QSet<qint64> presenti = segniPresenti(archivio, 0, std::numeric_limits<qint64>::max());
        EXPECT_FALSE(riusciti.isEmpty());
        EXPECT_FALSE(falliti.isEmpty());
        int persi = 0;
        for (const qint64 n : std::as_const(riusciti))
            persi += presenti.contains(n) ? 0 : 1;
        EXPECT_EQ(persi, 0) << "reported commits lost";
        for (const qint64 n : std::as_const(falliti))
            EXPECT_FALSE(presenti.contains(n)) << "told failed, stored: " << n;
    }
    ApriConnessioneErog(-1);
}

// A restore of another workstation killed at its second archive, and this workstation's program starts first:
// it undoes the restore from the copies the other left in the data folder.
TEST_F(RipristinoTest, ARestoreKilledOnAnotherWorkstationIsUndoneByTheFirstStart)
{
    faiInsieme();
    Connessione cn = ApriConnessione(dati(u"001ARC04.mdb"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Cambiato' WHERE CodDipendente = 101"_s));
    cn.chiudi();
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Beta' WHERE Codice = 1"_s));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s, altraCartellaProgramma(u"postazione2"_s));
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    EXPECT_NE(contenutiDati(dirDati()), prima);
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 1);
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_EQ(rags(dati(u"ArchErog.mdb"_s)), u"Beta"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Il ripristino dell'erogante 001 si era interrotto ed è stato annullato: archivi come prima."_s);
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s).join(u' ').toStdString(), "");
    ApriConnessioneErog(-1);
}

// A restore killed at its second archive whose undo lacks something: the safety copy of an archive the run had
// not reached yet, or the whole safety folder. The start removes nothing that existed, keeps the marker and says
// what is missing and how to get out; saves stay refused. A new restore of the employer from a backup set, one
// that fails first and then one that completes, ends the refusal only when it completes.
TEST_F(RipristinoTest, AnUndoMissingACopyRemovesNothingAndANewRestoreMakesTheEmployerWhole)
{
    faiInsieme();
    ApriConnessioneErog(0);
    for (const bool cartella : {false, true}) {
        SCOPED_TRACE(cartella ? "safety folder gone" : "one copy gone");
        const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:2"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        const QStringList sicurezze = QDir(dirDati()).entryList({u"Ripristino-001-*"_s}, QDir::Dirs);
        ASSERT_EQ(sicurezze.size(), 1);
        const QString sicurezza = dati(sicurezze.first());
        if (cartella)
            ASSERT_TRUE(QDir(sicurezza).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(QDir(sicurezza).filePath(u"001ARC09.mdb"_s)));
        const QByteArray nove = contenuto(dati(u"001ARC09.mdb"_s));
        for (int avvio = 0; avvio < 2; ++avvio) {
            Fake::messaggi().mostrati.clear();
            EXPECT_EQ(avvioSuccessivo(), 0);
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
            const QString testo = Fake::messaggi().ultimo();
            EXPECT_TRUE(testo.startsWith(u"Il ripristino interrotto dell'erogante 001 non può essere annullato: "_s))
                << testo.toStdString();
            EXPECT_TRUE(testo.contains(cartella ? u"manca la cartella delle copie di sicurezza"_s
                                                : u"manca la copia di sicurezza di 001ARC09.mdb"_s))
                << testo.toStdString();
            EXPECT_TRUE(testo.contains(u"ripristinarlo da una copia di backup (Oper. Archivi > Ripristino archivi)"_s));
            EXPECT_EQ(contenuto(dati(u"001ARC09.mdb"_s)), nove);
            EXPECT_TRUE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        }
        Connessione cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        EXPECT_FALSE(cn.esegui(u"CREATE TABLE Rifiutata (x)"_s));
        cn.chiudi();
        const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));

        // A new restore that fails leaves the employer as it found it, refusal included.
        ApriConnessioneErog(-1);
        SimulaDiscoPieno(8192);
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(ripristina());
        SimulaDiscoPieno(-1);
        // Its message says that the employer is still to be restored from a backup set.
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"ripristinarlo da una copia di backup"_s))
            << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), segnale);
        // One that completes makes the employer whole and ends the refusal.
        ASSERT_TRUE(ripristina()) << Fake::messaggi().ultimo().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dati(u"RipristinoInCorso-001.txt"_s)));
        for (const char* n : {"001ARC04.mdb", "001ARC05.mdb", "001ARC07.mdb", "001ARC09.mdb"})
            EXPECT_EQ(impronta(dati(QString::fromLatin1(n))), improntaAttesa(QString::fromLatin1(n))) << n;
        cn = ApriConnessione(dati(u"001ARC09.mdb"_s));
        EXPECT_TRUE(cn.esegui(u"CREATE TABLE Accettata%1 (x)"_s.arg(cartella ? 1 : 0)));
        cn.chiudi();
        ApriConnessioneErog(0);
        Fake::messaggi().mostrati.clear();
        EXPECT_EQ(avvioSuccessivo(), 0);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    }
    ApriConnessioneErog(-1);
}

// A start that cannot take a restore's lock for another reason than a live holder (here a folder in its place; a
// full disk does the same) says why and that the employer is not yet whole, and touches nothing; so does a
// restore asked then.
TEST_F(RipristinoTest, AStartThatCannotTakeTheRestoreLockSaysWhy)
{
    faiInsieme();
    ApriConnessioneErog(0);
    const EsitoFiglio figlio = ripristinoUcciso(u"Ripristino:archivio:1"_s);
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    ASSERT_TRUE(QFile::remove(dati(u"Ripristino-001.lock"_s)) || !QFileInfo::exists(dati(u"Ripristino-001.lock"_s)));
    ASSERT_TRUE(QDir().mkpath(dati(u"Ripristino-001.lock"_s)));
    const QMap<QString, QString> prima = contenutiDati(dirDati());
    const QByteArray segnale = contenuto(dati(u"RipristinoInCorso-001.txt"_s));
    Fake::messaggi().mostrati.clear();
    EXPECT_EQ(avvioSuccessivo(), 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Impossibile verificare il ripristino dell'erogante 001: il file Ripristino-001.lock non può essere "
              u"creato (al suo posto c'è una cartella). L'erogante non è ancora integro: il ripristino interrotto sarà "
              u"annullato o completato a un prossimo avvio, e fino ad allora i suoi dati non possono essere "
              u"modificati."_s);
    EXPECT_EQ(contenutiDati(dirDati()), prima);
    EXPECT_EQ(contenuto(dati(u"RipristinoInCorso-001.txt"_s)), segnale);
    ApriConnessioneErog(-1);
    EXPECT_FALSE(ripristina());
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(
        u"Impossibile creare il file Ripristino-001.lock (al suo posto c'è una cartella)."_s))
        << Fake::messaggi().ultimo().toStdString();
    // Once the lock can be taken, the start undoes it.
    ASSERT_TRUE(QDir(dati(u"Ripristino-001.lock"_s)).removeRecursively());
    ApriConnessioneErog(0);
    EXPECT_EQ(avvioSuccessivo(), 1);
    ApriConnessioneErog(-1);
}
