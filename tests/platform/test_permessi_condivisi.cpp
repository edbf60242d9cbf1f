// A file or folder made in a folder through the one function gets what the folder gives its group, whatever the
// umask and whatever the mode of a copy's source, and never more at its creation than it ends with; a file that
// replaces another takes its access. The shared folders of several clerks are tested with real accounts in
// tests/backup/test_gruppo_impiegati.cpp; here the folders they do not meet.

#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "support/AclProva.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr gid_t Gruppo = 47100;

struct Stato {
    mode_t modo = 0;
    gid_t gruppo = 0;
};

Stato stato(const QString& p)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0)
        return {};
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_gid};
}

class Umask {
public:
    explicit Umask(mode_t m) : prima_(::umask(m)) {}
    ~Umask() { ::umask(prima_); }

private:
    mode_t prima_;
};

enum class Fa { File, Copia, Cartella };
enum class Acl { Nessuna, Gruppo };

struct Caso {
    const char* nome;
    mode_t cartella;
    Acl acl;
    mode_t umask;
    Fa fa;
    mode_t sostituito;   // the mode of the file it replaces; 0: nothing is replaced
    mode_t atteso;
    bool delGruppo;   // it gets the folder's group
};

class Crea : public ::testing::TestWithParam<Caso> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, Crea,
    ::testing::Values(
        Caso{"SetgidFolderFile", 02770, Acl::Nessuna, 077, Fa::File, 0, 0660, true},
        Caso{"SetgidFolderFolder", 02770, Acl::Nessuna, 077, Fa::Cartella, 0, 02770, true},
        Caso{"SetgidFolderFolderUmask022", 02770, Acl::Nessuna, 022, Fa::Cartella, 0, 02770, true},
        Caso{"SetgidFolderCopyOfA0644Source", 02771, Acl::Nessuna, 022, Fa::Copia, 0, 0660, true},
        Caso{"GroupWritableWithoutSetgidGetsTheGroupByChown", 0770, Acl::Nessuna, 077, Fa::File, 0, 0660, true},
        Caso{"WorldWritableFolderGivesNoWorldBit", 0777, Acl::Nessuna, 022, Fa::File, 0, 0660, true},
        Caso{"StickyWorldWritableFolderGivesNoWorldBit", 01777, Acl::Nessuna, 0, Fa::Cartella, 0, 0770, true},
        Caso{"NotGroupWritableAsTheSystemMakesIt", 0755, Acl::Nessuna, 022, Fa::Copia, 0, 0644, false},
        Caso{"DefaultAclFile", 02700, Acl::Gruppo, 077, Fa::File, 0, 0660, false},
        Caso{"DefaultAclCopyOfA0644Source", 0771, Acl::Gruppo, 022, Fa::Copia, 0, 0660, false},
        Caso{"DefaultAclFolder", 0771, Acl::Gruppo, 077, Fa::Cartella, 0, 0770, false},
        Caso{"ReplacesA0644FileWithoutItsWorldBit", 02771, Acl::Nessuna, 077, Fa::Copia, 0644, 0640, true},
        Caso{"ReplacesKeepingItsMode", 02770, Acl::Nessuna, 022, Fa::File, 0600, 0600, true},
        Caso{"ReplacesInAFolderOfOneAccountKeepingItsMode", 0755, Acl::Nessuna, 077, Fa::File, 0644, 0644, true},
        Caso{"ReplacesUnderDefaultAclKeepingItsAcl", 0771, Acl::Gruppo, 022, Fa::Copia, 0640, 0640, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_P(Crea, ForItsFolder)
{
    const Caso& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "serve root per dare alla cartella un gruppo di prova";
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString cartella = radice.filePath(u"cartella"_s);
    ASSERT_TRUE(QDir().mkdir(cartella));
    ASSERT_EQ(::chown(QFile::encodeName(cartella).constData(), static_cast<uid_t>(-1), Gruppo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), c.cartella), 0);
    if (c.acl == Acl::Gruppo && !AclProva::PredefinitaPerGruppo(cartella, Gruppo))
        GTEST_SKIP() << "il file system delle cartelle temporanee non tiene ACL";
    const QString sorgente = radice.filePath(u"modello"_s);
    {
        QFile f(sorgente);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("contenuto"), 9);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(sorgente).constData(), 0644), 0);
    const QString vecchio = QDir(cartella).filePath(u"vecchio"_s);
    std::optional<std::vector<AclProva::Voce>> aclVecchio;
    if (c.sostituito) {
        const int fd = ::open(QFile::encodeName(vecchio).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchown(fd, static_cast<uid_t>(-1), Gruppo), 0);
        ASSERT_EQ(::fchmod(fd, c.sostituito), 0);
        ::close(fd);
        aclVecchio = AclProva::Leggi(vecchio);
    }

    const QString nuovo = QDir(cartella).filePath(u"nuovo"_s);
    // What it carries at the seam right after its creation, before any content.
    std::optional<Stato> allaCreazione;
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto.endsWith(u':' + nuovo))
            allaCreazione = stato(nuovo);
    });
    {
        const Umask u(c.umask);
        switch (c.fa) {
        case Fa::File: {
            const int fd = PermessiCondivisi::CreaFile(nuovo, c.sostituito ? vecchio : QString());
            ASSERT_GE(fd, 0);
            ::close(fd);
            break;
        }
        case Fa::Copia:
            ASSERT_TRUE(PermessiCondivisi::CopiaFile(sorgente, nuovo, c.sostituito ? vecchio : QString()));
            break;
        case Fa::Cartella: ASSERT_TRUE(PermessiCondivisi::CreaCartella(nuovo)); break;
        }
    }
    PuntiControllo::Installa({});
    const Stato s = stato(nuovo);
    EXPECT_EQ(s.modo, c.atteso) << std::oct << s.modo;
    ASSERT_TRUE(allaCreazione.has_value());
    EXPECT_EQ(allaCreazione->modo, s.modo) << std::oct << allaCreazione->modo;
    if (c.delGruppo) {
        EXPECT_EQ(s.gruppo, Gruppo);
    }
    if (c.fa == Fa::Copia) {
        QFile f(nuovo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("contenuto"));
    }
    if (c.acl == Acl::Gruppo) {
        const auto acl = AclProva::Leggi(nuovo);
        ASSERT_TRUE(acl.has_value());
        EXPECT_EQ(AclProva::Permessi(*acl, AclProva::Altri), 0);
        if (c.sostituito) {
            // The ACL of the one it replaces.
            ASSERT_TRUE(aclVecchio.has_value());
            EXPECT_EQ(AclProva::Permessi(*acl, AclProva::Maschera),
                      AclProva::Permessi(*aclVecchio, AclProva::Maschera));
            EXPECT_EQ(AclProva::Permessi(*acl, AclProva::GruppoNominato, Gruppo), 7);
        } else {
            // No mask narrower than the group's entry: the group reads and writes it (and enters a folder).
            const int voluti = c.fa == Fa::Cartella ? 7 : 6;
            EXPECT_EQ(AclProva::Permessi(*acl, AclProva::GruppoNominato, Gruppo), 7);
            EXPECT_EQ(AclProva::Permessi(*acl, AclProva::Maschera) & voluti, voluti);
        }
    }
}

// A file that cannot be made (its name taken) is not made over the one there.
TEST(PermessiCondivisi_, ANameThatIsTakenIsLeftAsItIs)
{
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    const QString file = radice.filePath(u"preso"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("di un altro"), 11);
    }
    errno = 0;
    EXPECT_LT(PermessiCondivisi::CreaFile(file), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(PermessiCondivisi::CreaCartella(file));
    EXPECT_FALSE(PermessiCondivisi::CopiaFile(radice.filePath(u"manca"_s), radice.filePath(u"copia"_s)));
    EXPECT_FALSE(QFile::exists(radice.filePath(u"copia"_s)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("di un altro"));
}

} // namespace
