// The layers of the program, read from the source tree: every folder includes only itself and the folders below
// it, so nothing outside shell/ includes shell/ and the folder graph of the includes has no cycle. A folder of the
// program that is missing from the order fails too, so that a new folder gets its place.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Bottom to top; the same order as the top CMakeLists.txt adds them.
const QStringList Strati = {
    u"platform"_s, u"data"_s,        u"controls"_s,   u"schema"_s,     u"printing"_s,
    u"backup"_s,   u"duplication"_s, u"masterdata"_s, u"attendance"_s, u"shell"_s,
};

// A file (relative to the root) and the header it names in an include.
struct Inclusione {
    QString file;
    QString incluso;
    bool operator==(const Inclusione&) const = default;
};

// Upward includes allowed on purpose: none. An entry that no longer matches an include fails the test too.
const QList<Inclusione> Eccezioni = {};

struct Esame {
    QList<Inclusione> versoLAlto;   // includes of a folder above the file's own
    QStringList cartelleIgnote;     // folders with a CMakeLists.txt that have no layer
};

// The folders of the program are the root's subfolders with a CMakeLists.txt, tests/ aside.
Esame esamina(const QString& radice)
{
    static const QRegularExpression direttiva(uR"(^\s*#\s*include\s*[<"]([^">]+)[">])"_s);
    Esame esame;
    const QDir dir(radice);
    for (const QString& cartella : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (cartella == u"tests"_s || !QFile::exists(dir.filePath(cartella + u"/CMakeLists.txt"_s)))
            continue;
        const qsizetype strato = Strati.indexOf(cartella);
        if (strato < 0) {
            esame.cartelleIgnote << cartella;
            continue;
        }
        QDirIterator it(dir.filePath(cartella), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString percorso = it.next();
            QFile file(percorso);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                ADD_FAILURE() << "unreadable: " << percorso.toStdString();
                continue;
            }
            const QString relativo = dir.relativeFilePath(percorso);
            while (!file.atEnd()) {
                const auto m = direttiva.match(QString::fromUtf8(file.readLine()));
                if (!m.hasMatch())
                    continue;
                const QString incluso = m.captured(1);
                if (incluso.contains(u'/') && Strati.indexOf(incluso.section(u'/', 0, 0)) > strato)
                    esame.versoLAlto << Inclusione{relativo, incluso};
            }
        }
    }
    return esame;
}

std::string elenco(const QList<Inclusione>& inclusioni)
{
    std::string testo;
    for (const auto& i : inclusioni)
        testo += "\n  " + i.file.toStdString() + " includes " + i.incluso.toStdString();
    return testo;
}

void scrivi(const QString& percorso, const QByteArray& testo)
{
    QDir().mkpath(QFileInfo(percorso).path());
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testo);
}

} // namespace

TEST(Strati, LeCartelleIncludonoSoloQuelleSottoDiLoro)
{
    const Esame esame = esamina(QStringLiteral(VARNEL_SORGENTI));
    EXPECT_TRUE(esame.cartelleIgnote.isEmpty())
        << "folders without a layer: " << esame.cartelleIgnote.join(u", "_s).toStdString();

    QList<Inclusione> nuove, superate;
    for (const auto& i : esame.versoLAlto)
        if (!Eccezioni.contains(i))
            nuove << i;
    for (const auto& e : Eccezioni)
        if (!esame.versoLAlto.contains(e))
            superate << e;
    EXPECT_TRUE(nuove.isEmpty()) << "includes of a folder above:" << elenco(nuove);
    EXPECT_TRUE(superate.isEmpty()) << "exceptions no longer needed, remove them from the list:" << elenco(superate);
    // The tree is really read: the core's own headers are there to be found.
    EXPECT_TRUE(QFile::exists(QStringLiteral(VARNEL_SORGENTI "/schema/Catalogo.h")));
}

// The check itself, on a small tree: what it must find and what it must leave alone.
TEST(Strati, TrovaOgniInclusioneVersoLAlto)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString r = dir.path();
    for (const QString& cartella : Strati)
        scrivi(r + u'/' + cartella + u"/CMakeLists.txt"_s, "");
    scrivi(r + u"/platform/A.h"_s, "#pragma once\n");
    scrivi(r + u"/data/B.cpp"_s,
           "#include \"data/B.h\"\n#include \"platform/A.h\"\n#include <QString>\n#include \"Versione.h\"\n");
    scrivi(r + u"/printing/P.cpp"_s, "#include \"schema/Catalogo.h\"\n  #  include \"backup/Copia.h\"\n");
    scrivi(r + u"/masterdata/M.cpp"_s, "#include <shell/frmMain.h>\n// #include \"shell/Opzioni.h\"\n");
    scrivi(r + u"/schema/strumento/main.cpp"_s, "#include \"duplication/D.h\"\n");
    scrivi(r + u"/attendance/G.h"_s, "#include \"masterdata/frmCerca.h\"\n#include \"shell/Programma.h\"\n");
    scrivi(r + u"/shell/S.cpp"_s, "#include \"attendance/G.h\"\n#include \"platform/A.h\"\n");
    // Tests may include anything; a folder without a CMakeLists.txt (a build tree) is no program folder.
    scrivi(r + u"/tests/T.cpp"_s, "#include \"shell/frmMain.h\"\n");
    scrivi(r + u"/build/gen.cpp"_s, "#include \"shell/frmMain.h\"\n");
    scrivi(r + u"/nuova/CMakeLists.txt"_s, "");
    scrivi(r + u"/nuova/N.cpp"_s, "#include \"shell/frmMain.h\"\n");

    const Esame esame = esamina(r);
    const QList<Inclusione> attese = {
        {u"attendance/G.h"_s, u"shell/Programma.h"_s},
        {u"masterdata/M.cpp"_s, u"shell/frmMain.h"_s},
        {u"printing/P.cpp"_s, u"backup/Copia.h"_s},
        {u"schema/strumento/main.cpp"_s, u"duplication/D.h"_s},
    };
    QList<Inclusione> trovate = esame.versoLAlto;
    std::sort(trovate.begin(), trovate.end(),
              [](const Inclusione& a, const Inclusione& b) { return a.file + a.incluso < b.file + b.incluso; });
    EXPECT_EQ(trovate, attese) << elenco(trovate);
    EXPECT_EQ(esame.cartelleIgnote, QStringList{u"nuova"_s});
}
