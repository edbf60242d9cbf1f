// A file or folder made in a folder takes what the folder gives its group, whatever the umask; a folder with a
// default ACL is left to it; a file that replaces another takes its access. The shared folders of several clerks
// are tested with real accounts in tests/backup/test_gruppo_impiegati.cpp; here the folders they do not meet.

#include "platform/PermessiCondivisi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A default ACL of the owner, the owning group (read and write) and nobody else, as the system stores it.
bool aclPredefinita(const QString& cartella)
{
    struct Voce {
        std::uint16_t tag, permessi;
        std::uint32_t id;
    };
    struct {
        std::uint32_t versione = 2;
        Voce voci[3] = {{0x01, 7, UINT32_MAX}, {0x04, 6, UINT32_MAX}, {0x20, 0, UINT32_MAX}};
    } acl;
    return ::setxattr(QFile::encodeName(cartella).constData(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

class Umask {
public:
    explicit Umask(mode_t m) : prima_(::umask(m)) {}
    ~Umask() { ::umask(prima_); }

private:
    mode_t prima_;
};

struct Caso {
    const char* nome;
    mode_t cartella;
    bool acl;
    mode_t umask;
    bool sottocartella;   // a folder is made, else a file
    mode_t atteso;
};

class Adatta : public ::testing::TestWithParam<Caso> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, Adatta,
    ::testing::Values(Caso{"SetgidFolderFile", 02770, false, 077, false, 0660},
                      Caso{"SetgidFolderFolder", 02770, false, 077, true, 02770},
                      Caso{"GroupWritableWithoutSetgidGetsTheGroupByChown", 0770, false, 077, false, 0660},
                      Caso{"NotGroupWritableCutsToWhatTheFolderGives", 0750, false, 022, false, 0640},
                      Caso{"DefaultAclIsLeftAlone", 02700, true, 077, false, 0660}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_P(Adatta, ToItsFolder)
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
    if (c.acl && !aclPredefinita(cartella))
        GTEST_SKIP() << "il file system delle cartelle temporanee non tiene ACL";
    const QString nuovo = QDir(cartella).filePath(u"nuovo"_s);
    {
        const Umask u(c.umask);
        if (c.sottocartella) {
            ASSERT_EQ(::mkdir(QFile::encodeName(nuovo).constData(), 0777), 0);
        } else {
            const int fd = ::open(QFile::encodeName(nuovo).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    PermessiCondivisi::AdattaAllaCartella(nuovo);
    const Stato s = stato(nuovo);
    EXPECT_EQ(s.modo, c.atteso) << std::oct << s.modo;
    EXPECT_EQ(s.gruppo, Gruppo);
}

// A file that replaces another takes its mode and group; where nothing is replaced, it takes the folder's.
TEST(PermessiCondivisi_, AFileThatReplacesAnotherTakesItsAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "serve root per dare al file un gruppo di prova";
    QTemporaryDir radice;
    ASSERT_TRUE(radice.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(radice.path()).constData(), 0700), 0);
    const QString vecchio = radice.filePath(u"vecchio"_s), nuovo = radice.filePath(u"nuovo"_s);
    for (const QString& f : {vecchio, nuovo}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(QFile::encodeName(vecchio).constData(), static_cast<uid_t>(-1), Gruppo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(vecchio).constData(), 0664), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(nuovo).constData(), 0600), 0);
    PermessiCondivisi::AccessoPerDestinazione(nuovo, vecchio);
    EXPECT_EQ(stato(nuovo).modo, 0664u);
    EXPECT_EQ(stato(nuovo).gruppo, Gruppo);

    const QString altro = radice.filePath(u"altro"_s);
    {
        QFile file(altro);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(altro).constData(), 0644), 0);
    PermessiCondivisi::AccessoPerDestinazione(altro, radice.filePath(u"manca"_s));
    EXPECT_EQ(stato(altro).modo, 0600u);
}

} // namespace
