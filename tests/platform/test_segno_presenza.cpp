// The marks that other clerks' programs see, looked at from a real second process (this test program started
// again), while this one takes, shares, looks at and lets go of them.

#include "platform/SegnoPresenza.h"
#include "support/AmbienteTest.h"
#include "support/AltroUtente.h"
#include "support/Figlio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The other process: whether the mark is held by another process, and whether it takes it shared and exclusive.
TEST(AltroProcessoSegno, DISABLED_Guarda)
{
    const QString percorso = qEnvironmentVariable("VARNEL_PROVA_SEGNO");
    const bool tenuto = SegnoPresenza::TenutoDaAltri(percorso);
    SegnoPresenza segno(percorso);
    const bool condiviso = segno.prendi(SegnoPresenza::Modo::Condiviso);
    segno.rilascia();
    const bool esclusivo = segno.prendi(SegnoPresenza::Modo::Esclusivo);
    segno.rilascia();
    std::printf("visto:%d%d%d\n", tenuto, condiviso, esclusivo);
}

// The other process, under another account: the answer of a take in the mode asked, with its reason; kept in
// the folder (let go without removing its file).
TEST(AltroProcessoSegno, DISABLED_Prova)
{
    SegnoPresenza segno(qEnvironmentVariable("VARNEL_PROVA_SEGNO"));
    const bool esclusivo = qEnvironmentVariable("VARNEL_PROVA_MODO") == u"esclusivo"_s;
    const SegnoPresenza::Risposta r =
        segno.prova(esclusivo ? SegnoPresenza::Modo::Esclusivo : SegnoPresenza::Modo::Condiviso);
    std::printf("risposta:%d:%s\n", static_cast<int>(r), qPrintable(segno.causa()));
}

class SegnoPresenza_ : public AmbienteTest {
protected:
    // "held by another, shared taken, exclusive taken" as the other process sees them, as three digits.
    QString visto() const
    {
        const EsitoFiglio figlio =
            EseguiFiglio(u"AltroProcessoSegno.DISABLED_Guarda"_s, {{u"VARNEL_PROVA_SEGNO"_s, segno_}});
        const qsizetype i = figlio.uscita.indexOf(u"visto:"_s);
        return i < 0 ? figlio.uscita : figlio.uscita.mid(i + 6, 3);
    }
    QString segno_ = percorso(u".Erogante-005.lck"_s);
};

TEST_F(SegnoPresenza_, OtherProcessesSeeTheMarkAsLongAsOneHolderHereKeepsIt)
{
    EXPECT_EQ(visto(), u"011"_s);
    {
        SegnoPresenza primo(segno_);
        ASSERT_TRUE(primo.prendi(SegnoPresenza::Modo::Condiviso));
        EXPECT_EQ(visto(), u"110"_s);
        // Holders here never exclude each other, nor see themselves as others; one going, or a look at the file
        // from here, leaves the mark held.
        EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(segno_));
        EXPECT_EQ(visto(), u"110"_s);
        {
            SegnoPresenza secondo(segno_);
            ASSERT_TRUE(secondo.prendi(SegnoPresenza::Modo::Esclusivo));
            EXPECT_EQ(visto(), u"100"_s);
        }
        EXPECT_EQ(visto(), u"110"_s);
    }
    EXPECT_EQ(visto(), u"011"_s);

    // An exclusive mark let go with its file: gone for everyone.
    SegnoPresenza esclusivo(segno_);
    ASSERT_TRUE(esclusivo.prendi(SegnoPresenza::Modo::Esclusivo));
    EXPECT_EQ(visto(), u"100"_s);
    esclusivo.rilasciaERimuovi();
    EXPECT_FALSE(QFile::exists(segno_));
    EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(segno_));
}

// A mark file one account made with its usual umask, that nobody holds: another account that may write the folder
// is kept out of it by nobody. Its exclusive take says it could not ask, and why, never that another holds it; once
// the file is writable it is had. A mark this program makes is writable by every account whatever the umask.
TEST_F(SegnoPresenza_, AMarkAnotherAccountCannotLockIsNobodysHold)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(radice()).constData(), 0777), 0);
    const auto comeUtente = [&](const char* utente, const char* modo) {
        const EsitoFiglio figlio = EseguiFiglio(
            u"AltroProcessoSegno.DISABLED_Prova"_s, {{u"VARNEL_PROVA_SEGNO"_s, segno_}, {u"VARNEL_PROVA_MODO"_s, QString::fromLatin1(modo)}},
            altro.lanciatoreConUmask(
                {u"--reuid=%1"_s.arg(QString::fromLatin1(utente)), u"--regid=nogroup"_s, u"--clear-groups"_s}, u"077"_s),
            altro.programma());
        const qsizetype i = figlio.uscita.indexOf(u"risposta:"_s);
        return i < 0 ? figlio.uscita : figlio.uscita.mid(i + 9).section(u'\n', 0, 0);
    };
    const QString preso = QString::number(static_cast<int>(SegnoPresenza::Risposta::Preso)) + u':';
    const QString impossibile = QString::number(static_cast<int>(SegnoPresenza::Risposta::Impossibile)) + u':';

    QFile vecchio(segno_);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.close();
    ASSERT_EQ(::chmod(QFile::encodeName(segno_).constData(), 0644), 0);
    EXPECT_EQ(comeUtente("nobody", "esclusivo"), impossibile + u"accesso negato"_s);
    EXPECT_EQ(comeUtente("nobody", "condiviso"), preso);
    ASSERT_EQ(::chmod(QFile::encodeName(segno_).constData(), 0666), 0);
    EXPECT_EQ(comeUtente("nobody", "esclusivo"), preso);

    // Made by one account under umask 077, then taken exclusive by another.
    ASSERT_TRUE(QFile::remove(segno_));
    EXPECT_EQ(comeUtente("nobody", "esclusivo"), preso);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(segno_).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_EQ(comeUtente("daemon", "esclusivo"), preso);
}

// A mark that cannot be made (its folder missing) is not another's either.
TEST_F(SegnoPresenza_, AMarkThatCannotBeMadeIsNotHeld)
{
    SegnoPresenza segno(percorso(u"manca/.Erogante-005.lck"_s));
    EXPECT_EQ(segno.prova(SegnoPresenza::Modo::Esclusivo, 200), SegnoPresenza::Risposta::Impossibile);
    EXPECT_EQ(segno.causa(), u"la cartella non esiste"_s);
    EXPECT_FALSE(segno.preso());
}

// One mark file reached by two paths (the data folder and a link to it, as a clerk may set in the options) is one
// mark in this process: letting go of the hold taken through one path keeps the one taken through the other.
TEST_F(SegnoPresenza_, AMarkIsItsFileWhateverThePath)
{
    ASSERT_TRUE(QDir(radice()).mkdir(u"dati"_s));
    ASSERT_TRUE(QFile::link(percorso(u"dati"_s), percorso(u"collegamento"_s)));
    segno_ = percorso(u"dati/.Erogante-005.lck"_s);
    const QString perLink = percorso(u"collegamento/.Erogante-005.lck"_s);

    SegnoPresenza diretto(segno_);
    ASSERT_TRUE(diretto.prendi(SegnoPresenza::Modo::Condiviso));
    {
        SegnoPresenza collegato(perLink);
        ASSERT_TRUE(collegato.prendi(SegnoPresenza::Modo::Esclusivo));
        EXPECT_EQ(visto(), u"100"_s);
        EXPECT_FALSE(SegnoPresenza::TenutoDaAltri(perLink));
    }
    EXPECT_EQ(visto(), u"110"_s);
    {
        SegnoPresenza collegato(perLink);
        ASSERT_TRUE(collegato.prendi(SegnoPresenza::Modo::Condiviso));
    }
    EXPECT_EQ(visto(), u"110"_s);
    diretto.rilascia();
    EXPECT_EQ(visto(), u"011"_s);
}

// A mark that cannot be made says the real cause.
TEST_F(SegnoPresenza_, AMarkThatCannotBeMadeSaysWhy)
{
    ASSERT_TRUE(QFile::link(percorso(u"nessuno"_s), percorso(u"vuoto.lck"_s)));
    ASSERT_TRUE(QDir(radice()).mkdir(u"cartella.lck"_s));
    const struct {
        const char* nome;
        QString causa;
    } casi[] = {
        {"vuoto.lck", u"è un collegamento a un file che non esiste"_s},
        {"cartella.lck", u"al suo posto c'è una cartella"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        SegnoPresenza segno(percorso(QString::fromLatin1(c.nome)));
        EXPECT_EQ(segno.prova(SegnoPresenza::Modo::Esclusivo, 200), SegnoPresenza::Risposta::Impossibile);
        EXPECT_EQ(segno.causa(), c.causa);
    }
}
