// What stands in a set folder under a member's name is read only as a file: anything else refuses the restore and
// the import by name and reason, with nothing replaced. A member in WAL mode comes back in the program's own
// rollback-journal mode.

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "data/Database.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/AltroUtente.h"
#include "ProvaRipristino.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The restore of employer 1's set in the backup folder as the driver chains its steps, or the import of its
// attendance archive; the archive check after it, as the driver runs it once the steps succeeded.
bool riporta(ContestoOperazione& ctx, bool importazione)
{
    StatoOperazioniArchivi& s = ctx.stato;
    bool ok = false;
    if (importazione) {
        s.TipoOperazione = ImportaFilePresenze;
        s.ListaFile = QStringList{u"001ARC09"_s};
        ok = CopiaFiles(ctx, 2) && ComprimiFiles(ctx, 3);
    } else {
        ok = PreparaFiles(ctx, 2) && CopiaFiles(ctx, 2) && ComprimiFiles(ctx, 1);
    }
    if (ok)
        ConcludiControlloRipristino(s.CodErogElab);
    return ok;
}

QString rifiuto(const QString& perche)
{
    return u"Errore: 75 - Il file 001ARC09.zdt della copia non può essere letto: %1.\nCopia files\nErogante 001: "
           u"archivi come prima."_s.arg(perche);
}

// The data folder's snapshot as text, so that a difference reads.
std::string testo(const QMap<QString, QByteArray>& foto)
{
    QStringList righe;
    for (auto it = foto.cbegin(); it != foto.cend(); ++it)
        righe << it.key() + u' ' + QString::fromLatin1(it.value());
    return righe.join(u'\n').toStdString();
}

// Bytes 18 and 19 of an SQLite file's header: its file format numbers, 2 for WAL.
QByteArray formato(const QString& archivio) { return contenuto(archivio).mid(18, 2); }

} // namespace

// In a child process, run as another account: the restore (VARNEL_PROVA_MODO "ripristino") or the import of employer
// 1's set in VARNEL_PROVA_COPIE; prints "esito:" with whether it succeeded and what it was told.
TEST(FiglioLettura, DISABLED_Riporta)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    ContestoOperazione ctx{stato, progresso};
    stato.CodErogElab = 1;
    stato.Scelte.percorso[0] = qEnvironmentVariable("VARNEL_PROVA_COPIE");
    stato.Scelte.tipoCopia = 5;
    stato.Scelte.genereCopia = 2;
    const bool ok = riporta(ctx, qEnvironmentVariable("VARNEL_PROVA_MODO") == u"importazione"_s);
    std::printf("esito:%s\n%s\n", ok ? "riuscito" : "fallito", qPrintable(Fake::messaggi().testi().join(u'\n')));
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
}

class LetturaInsieme : public RipristinoTest {
protected:
    void SetUp() override
    {
        RipristinoTest::SetUp();
        faiInsieme();
        cambiaDopoInsieme();
        membro09 = QDir(copie).filePath(u"001ARC09.zdt"_s);
        Fake::messaggi().mostrati.clear();
    }

    QString membro09;
};

// A folder, a FIFO or a link to nothing in place of member 09: the restore and the import refuse the set, naming the
// member and why, and the data folder stays as it was.
TEST_F(LetturaInsieme, AMemberThatIsNoFileRefusesTheSetByName)
{
    const struct Caso {
        const char* nome;
        std::function<bool(const QString&)> metti;
        QString perche;
    } casi[] = {
        {"folder", [](const QString& p) { return QDir().mkpath(p); }, u"al suo posto c'è una cartella"_s},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
         u"al suo posto c'è un file speciale, non un file ordinario"_s},
        {"dangling link", [](const QString& p) { return QFile::link(p + u".manca"_s, p); },
         u"è un collegamento a un file che non esiste"_s},
    };
    const QByteArray sano = contenuto(membro09);
    for (const Caso& c : casi) {
        for (const bool importazione : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (importazione ? " import" : " restore"));
            QFile::remove(membro09);
            QDir(membro09).removeRecursively();
            ASSERT_TRUE(c.metti(membro09));
            const std::string prima = testo(fotografia());
            Fake::messaggi().mostrati.clear();
            EXPECT_FALSE(riporta(ctx, importazione));
            EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto(c.perche)});
            EXPECT_EQ(testo(fotografia()), prima);
            EXPECT_FALSE(QFile::exists(SegnoCartellaCopia(copie)));
        }
    }
    // The same set with its member 09 a file again is restored.
    QDir(membro09).removeRecursively();
    QFile::remove(membro09);
    scrivi(membro09, sano);
    Fake::messaggi().mostrati.clear();
    EXPECT_TRUE(riporta(ctx, false)) << Fake::messaggi().testi().join(u'\n').toStdString();
    EXPECT_EQ(impronta(dati(u"001ARC09.mdb"_s)), improntaAttesa(u"001ARC09.mdb"_s));
}

// A member 09 that goes between the listing of the set and its reading (another clerk moved it, the share dropped
// it) is said as a missing file, never as a missing folder nor as a file closed to the account.
TEST_F(LetturaInsieme, AMemberGoneAfterTheListingIsSaidAsAMissingFile)
{
    for (const bool importazione : {false, true}) {
        SCOPED_TRACE(importazione ? "import" : "restore");
        const QByteArray sano = contenuto(membro09);
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"CopiaFiles:letturaMembro:001ARC09.zdt"_s)
                QFile::remove(membro09);
        });
        const std::string prima = testo(fotografia());
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(riporta(ctx, importazione));
        PuntiControllo::Installa({});
        const QString testi = Fake::messaggi().testi().join(u'\n');
        EXPECT_TRUE(testi.contains(u"il file non esiste"_s)) << testi.toStdString();
        EXPECT_FALSE(testi.contains(u"cartella non esiste"_s)) << testi.toStdString();
        EXPECT_FALSE(testi.contains(u"accesso"_s)) << testi.toStdString();
        if (!importazione) {
            EXPECT_EQ(Fake::messaggi().testi(), QStringList{rifiuto(u"il file non esiste"_s)});
        }
        EXPECT_EQ(testo(fotografia()), prima);
        scrivi(membro09, sano);
    }
}

// A member 09 that this account may not read: refused by name and reason, nothing replaced. Run as another account,
// since this one may read every file.
TEST_F(LetturaInsieme, AMemberThisAccountMayNotReadRefusesTheSetByName)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    ApriConnessioneErog(0);
    // Everything of the test open to the other account but the member.
    for (const QString& p : {radice(), cartellaProgramma(), dirDati(), copie, CartellaZipFiles()})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0) << p.toStdString();
    for (const QString& cartella : {cartellaProgramma(), dirDati(), copie, CartellaZipFiles()})
        for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
            ASSERT_EQ(::chmod(QFile::encodeName(QDir(cartella).filePath(f)).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(membro09).constData(), 0), 0);
    const std::string prima = testo(fotografia());
    for (const bool importazione : {false, true}) {
        SCOPED_TRACE(importazione ? "import" : "restore");
        const EsitoFiglio figlio = EseguiFiglio(
            u"FiglioLettura.DISABLED_Riporta"_s,
            {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
             {u"VARNEL_PROVA_DATI"_s, dirDati()},
             {u"VARNEL_PROVA_COPIE"_s, copie},
             {u"VARNEL_PROVA_MODO"_s, importazione ? u"importazione"_s : u"ripristino"_s},
             {u"TMPDIR"_s, radice()}},
            altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}), altro.programma());
        const qsizetype i = figlio.uscita.indexOf(u"esito:"_s);
        ASSERT_GE(i, 0) << figlio.uscita.toStdString();
        EXPECT_EQ(figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed().toStdString(),
                  (u"fallito\n"_s + rifiuto(PermessiCondivisi::CausaAccessoNegato(membro09))).toStdString());
        EXPECT_EQ(testo(fotografia()), prima);
    }
    ApriConnessioneErog(-1);
}

// A member 09 whose header asks for a write-ahead log comes back, by the restore and by the import, in the
// rollback-journal mode: no -wal or -shm file beside the live archive, and it stays so when opened.
TEST_F(LetturaInsieme, AMemberInWalModeIsRestoredInJournalModeDelete)
{
    // The set's member made a WAL one, as another program may have left it.
    const QString decompresso = percorso(u"wal.mdb"_s);
    QString st;
    ASSERT_TRUE(DecomprimiFile(membro09, decompresso, st)) << st.toStdString();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(decompresso).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE DaWal (x); INSERT INTO DaWal VALUES (1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(formato(decompresso), QByteArray("\x02\x02", 2));
    ASSERT_TRUE(ComprimiFile(decompresso, membro09, st)) << st.toStdString();
    const QString atteso = impronta(decompresso);

    const QString vivo = dati(u"001ARC09.mdb"_s);
    for (const bool importazione : {false, true}) {
        SCOPED_TRACE(importazione ? "import" : "restore");
        ASSERT_TRUE(riporta(ctx, importazione)) << Fake::messaggi().testi().join(u'\n').toStdString();
        EXPECT_EQ(formato(vivo), QByteArray("\x01\x01", 2));
        EXPECT_FALSE(QFile::exists(vivo + u"-wal"_s));
        EXPECT_FALSE(QFile::exists(vivo + u"-shm"_s));
        Connessione cn = ApriConnessione(vivo);
        EXPECT_EQ(GetADOrs(u"PRAGMA journal_mode"_s, cn)->valore(0, 0).toString(), u"delete"_s);
        EXPECT_TRUE(cn.esegui(u"INSERT INTO DaWal VALUES (2)"_s));
        cn.chiudi();
        EXPECT_EQ(formato(vivo), QByteArray("\x01\x01", 2));
        EXPECT_FALSE(QFile::exists(vivo + u"-wal"_s));
        Connessione cambia = ApriConnessione(vivo);
        EXPECT_EQ(GetADOrs(u"SELECT group_concat(x) FROM DaWal"_s, cambia)->valore(0, 0).toString(), u"1,2"_s);
        ASSERT_TRUE(cambia.esegui(u"DELETE FROM DaWal WHERE x = 2"_s));
        cambia.chiudi();
        EXPECT_EQ(impronta(vivo), atteso);
    }
}

// A set folder's mark that cannot be asked for another reason than a folder this account may not write (here a folder
// stands in its place) is said with its file and why, and nothing is read or replaced.
TEST_F(LetturaInsieme, ASetFolderMarkThatCannotBeAskedIsSaidWithItsFile)
{
    const QString segno = SegnoCartellaCopia(copie);
    ASSERT_TRUE(QDir().mkpath(segno));
    const std::string prima = testo(fotografia());
    for (const bool importazione : {false, true}) {
        SCOPED_TRACE(importazione ? "import" : "restore");
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(riporta(ctx, importazione));
        EXPECT_EQ(Fake::messaggi().testi(),
                  QStringList{u"Errore: 75 - Impossibile usare il file '%1' (al suo posto c'è una cartella): controllare "
                              u"i permessi della cartella e riprovare.\nCopia files\nErogante 001: archivi come prima."_s
                                  .arg(QDir::toNativeSeparators(segno))});
        EXPECT_EQ(testo(fotografia()), prima);
    }
}
