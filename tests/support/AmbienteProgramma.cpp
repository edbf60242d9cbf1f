/*
 * Gives each test a program folder copied from one generated template tree, then points user 1 of
 * KovSetup.mdb and the DirDati global at the copy's Dati folder. The template is generated on the
 * first call and kept for the whole process, so later tests only pay for a recursive copy. SetUp
 * needs the base SetUp first, because the program folder path comes from it.
 */
#include "support/AmbienteProgramma.h"

#include "data/Database.h"
#include "schema/GeneratoreModelli.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The folder is generated once per process and copied for each test, which is faster than generating it.
const QString& modelloGenerato()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString percorso, errore;
    // Generation runs only on the first call. After a failure, the error stays set, so each later
    // call fails its own test while still returning the path.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        percorso = dir->path();
        const Esito esito = GeneratoreModelli::GeneraCartellaProgramma(percorso);
        if (!esito)
            errore = esito.descrizione();
    }
    EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
    return percorso;
}

bool copiaCartella(const QString& da, const QString& a)
{
    QDir sorgente(da);
    if (!QDir().mkpath(a))
        return false;
    for (const QFileInfo& fi : sorgente.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString destinazione = QDir(a).filePath(fi.fileName());
        // QFile::copy does not overwrite, so copying into a folder that already holds the same
        // files fails. The copy stops at the first failure.
        if (fi.isDir() ? !copiaCartella(fi.filePath(), destinazione) : !QFile::copy(fi.filePath(), destinazione))
            return false;
    }
    return true;
}

} // namespace

void AmbienteProgramma::SetUp()
{
    AmbienteTest::SetUp();
    ASSERT_TRUE(copiaCartella(modelloGenerato(), cartellaProgramma()));
    // User 1 points at this copy's data folder.
    const QString nome = nomeConnessione(u"programma"_s);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s));
        q.addBindValue(QDir::toNativeSeparators(dirDati()));
        ASSERT_TRUE(q.exec());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // DirDati is set only after the row is written, so both name the same folder.
    DirDati = dirDati();
}

QString AmbienteProgramma::dirDati() const { return QDir(cartellaProgramma()).filePath(u"Dati"_s); }

QString AmbienteProgramma::altraCartellaProgramma(const QString& nome) const
{
    const QString cartella = QDir(radice()).filePath(nome);
    EXPECT_TRUE(copiaCartella(modelloGenerato(), cartella)) << cartella.toStdString();
    return cartella;
}

void AmbienteProgramma::guastaSenzaRimedio(const QString& archivio)
{
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Offset 108 is past SQLite's 100-byte file header, so the header stays readable while page
    // 1's tree is overwritten.
    ASSERT_TRUE(f.seek(108));
    ASSERT_EQ(f.write(QByteArray(32, '\xA5')), 32);
}
