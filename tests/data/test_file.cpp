/*
 * Checks the file helpers of data/Utilita.h on real files under the test environment: telling
 * files from folders, deleting files and folders, creating folders and reading free space.
 */
#include "data/Utilita.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

class FileHelpers : public AmbienteTest {
protected:
    // Makes any missing parent folders, writes one byte and returns the full path.
    QString crea(const QString& relativo)
    {
        const QString p = percorso(relativo);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return p;
    }
};

TEST_F(FileHelpers, EsisteTellsFilesFromFolders)
{
    const QString file = crea(u"Dati/ARC.mdb"_s);
    const QString cartella = percorso(u"Dati"_s);
    // With the third argument true, Esiste asks for a folder, so only the folder passes then.
    EXPECT_FALSE(Esiste(cartella));
    EXPECT_TRUE(Esiste(cartella, nullptr, true));
    EXPECT_FALSE(Esiste(file, nullptr, true));
    QString nome;
    // The second argument receives the name without its folder.
    EXPECT_TRUE(Esiste(file, &nome));
    EXPECT_EQ(nome, u"ARC.mdb"_s);
    EXPECT_FALSE(Esiste(percorso(u"Dati/*.mdb"_s)));   // taken literally
    EXPECT_FALSE(Esiste(QString()));
}

TEST_F(FileHelpers, EliminaFile)
{
    // A missing file counts as deleted, and read-only permission does not stop deletion.
    EXPECT_TRUE(EliminaFile(percorso(u"manca.txt"_s)));
    const QString solaLettura = crea(u"ro.txt"_s);
    QFile::setPermissions(solaLettura, QFileDevice::ReadOwner);
    EXPECT_TRUE(EliminaFile(solaLettura));
    EXPECT_FALSE(QFile::exists(solaLettura));

    crea(u"Vecchia/sub/a.txt"_s);
    crea(u"Vecchia/b.txt"_s);
    // With true the folder goes together with its subfolders.
    EXPECT_TRUE(EliminaFile(percorso(u"Vecchia"_s), true));
    EXPECT_FALSE(QDir(percorso(u"Vecchia"_s)).exists());

    const QString altro = crea(u"*.txt"_s);   // a real file named with a wildcard
    crea(u"tieni.txt"_s);
    // Only the file named with the star goes; tieni.txt, which the star would match as a pattern,
    // stays.
    EXPECT_TRUE(EliminaFile(altro));
    EXPECT_TRUE(QFile::exists(percorso(u"tieni.txt"_s)));
}

TEST_F(FileHelpers, EliminaCartellaRefusesDangerousPaths)
{
    // Empty, root, relative and current-folder paths are all refused.
    for (const QString& p : {QString(), u"/"_s, u"relativa"_s, u"."_s})
        EXPECT_FALSE(EliminaFile(p, true)) << p.toStdString();
    EXPECT_TRUE(QDir(u"/"_s).exists());
}

TEST_F(FileHelpers, CreaCartellaSeManca)
{
    EXPECT_TRUE(CreaCartellaSeManca(percorso(u"Nuova"_s)));
    EXPECT_TRUE(CreaCartellaSeManca(percorso(u"Nuova"_s)));
    // Only the last level is made: a missing parent fails and creates nothing.
    EXPECT_FALSE(CreaCartellaSeManca(percorso(u"Manca/Figlia"_s)));
    EXPECT_FALSE(QDir(percorso(u"Manca"_s)).exists());
    const QString file = crea(u"unfile"_s);
    EXPECT_FALSE(CreaCartellaSeManca(file));
}

TEST_F(FileHelpers, FreeSpace)
{
    EXPECT_GT(CheckFreeSpace(radice()), 0.0);
    // A missing path gives zero and shows no message.
    EXPECT_EQ(CheckFreeSpace(percorso(u"nonesiste"_s)), 0.0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    qint64 settore = 0;
    // The second argument receives the sector size.
    EXPECT_GT(SpazioLiberoDisco(radice(), &settore), 0);
    EXPECT_GT(settore, 0);
    EXPECT_EQ(SpazioLiberoDisco(percorso(u"nonesiste"_s)), 0);
}
