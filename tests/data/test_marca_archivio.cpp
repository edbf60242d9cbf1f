/*
 * Tests the archive mark kept in the SQLite file header. Zero is the unset value and never
 * matches. Fresh marks are nonzero and almost never repeat. A written mark survives a file copy,
 * an in-place VACUUM, VACUUM INTO and the online backup API. Each check reads the first 100 bytes
 * straight from disk through primiByte, after SetUp has built a one-table attendance archive.
 */
#include "data/Database.h"
#include "data/MarcaArchivio.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QByteArray primiByte(const QString& percorso)
{
    QFile f(percorso);
    // Returns an empty array when the file cannot be opened, which MarcaDaIntestazione treats like
    // a header-less file, giving no mark.
    return f.open(QIODevice::ReadOnly) ? f.read(100) : QByteArray();
}

class MarcaArchivio_ : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        archivio_ = percorso(u"001ARC09.mdb"_s);
        // Made under another name: an attendance archive shorter than SQLite's header is refused as cut short.
        const QString nuovo = percorso(u"nuovo.mdb"_s);
        Connessione cn = ApriConnessioneNuova(nuovo);
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE GesPresenzeLU (CodDipendente INTEGER, Peri VARCHAR(7))"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU VALUES (1, '12/2026')"_s));
        cn.chiudi();
        // Renamed only after chiudi, so the archive first appears under its final name already
        // holding the table and its row.
        ASSERT_TRUE(QFile::rename(nuovo, archivio_));
    }
    static Connessione ApriConnessioneNuova(const QString& p)
    {
        QFile f(p);
        (void)f.open(QIODevice::WriteOnly);
        f.close();
        return ApriConnessione(p);
    }
    QString archivio_;
};

} // namespace

TEST_F(MarcaArchivio_, NoMarkEqualsAnotherAndNewMarksAreNeverZeroNorRepeated)
{
    // Zero stands for no mark, so it matches nothing, not even itself.
    EXPECT_FALSE(StessaMarca(0, 0));
    EXPECT_FALSE(StessaMarca(0, 7));
    EXPECT_TRUE(StessaMarca(7, 7));
    QSet<quint32> viste;
    for (int i = 0; i < 1000; ++i) {
        const quint32 m = NuovaMarca();
        EXPECT_NE(m, 0u);
        viste.insert(m);
    }
    // Up to ten repeats in 1000 draws are allowed rather than demanding every mark be distinct.
    EXPECT_GT(viste.size(), 990);
    // 100 bytes that are not a SQLite header, and an empty array, both give no mark at all rather
    // than zero.
    EXPECT_FALSE(MarcaDaIntestazione(QByteArray(100, 'x')));
    EXPECT_FALSE(MarcaDaIntestazione(QByteArray()));
}

// The mark lives in the header, so every way the program copies an archive carries it, and no table changes.
TEST_F(MarcaArchivio_, EveryCopyOfAnArchiveCarriesItsMark)
{
    // A fresh archive's header yields mark 0, present but unset, unlike the empty optional for a
    // non-SQLite file.
    EXPECT_EQ(MarcaDaIntestazione(primiByte(archivio_)), std::optional<quint32>(0u));
    const Risultato<quint32> marca = ScriviNuovaMarca(archivio_);
    ASSERT_TRUE(marca) << marca.descrizione().toStdString();
    EXPECT_EQ(MarcaDaIntestazione(primiByte(archivio_)), std::optional<quint32>(*marca));

    const QString file = percorso(u"copia.mdb"_s), into = percorso(u"into.mdb"_s), online = percorso(u"online.mdb"_s);
    ASSERT_TRUE(QFile::copy(archivio_, file));
    {
        Connessione cn = ApriConnessione(archivio_);
        ASSERT_TRUE(cn.esegui(u"VACUUM"_s));
        ASSERT_TRUE(cn.esegui(u"VACUUM INTO ?"_s, {into}));
        const Risultato<quint32> letta = LeggiMarca(cn);
        ASSERT_TRUE(letta);
        EXPECT_EQ(*letta, *marca);
        cn.chiudi();
    }
    {
        // The online backup API copies pages through live connections, a fourth way besides the
        // file copy and the two VACUUMs.
        sqlite3 *src = nullptr, *dst = nullptr;
        ASSERT_EQ(sqlite3_open(archivio_.toUtf8().constData(), &src), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(online.toUtf8().constData(), &dst), SQLITE_OK);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
        sqlite3_backup_finish(b);
        sqlite3_close(dst);
        sqlite3_close(src);
    }
    for (const QString& p : {archivio_, file, into, online}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(MarcaDaIntestazione(primiByte(p)), std::optional<quint32>(*marca));
    }
    // A mark drawn again is another.
    const Risultato<quint32> seconda = ScriviNuovaMarca(file);
    ASSERT_TRUE(seconda);
    EXPECT_NE(*seconda, *marca);
    EXPECT_EQ(MarcaDaIntestazione(primiByte(file)), std::optional<quint32>(*seconda));
}
