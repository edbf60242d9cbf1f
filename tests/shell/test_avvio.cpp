/*
 * Tests for the program's start. They cover reading the employer code from the command line, the
 * one-instance lock and how a lock from a dead process is taken over, preparing a program folder
 * from its resources, where each user's lock file lives, and where the main window is first
 * placed. The Istanza fixture gives each test a private runtime folder and clears USER and
 * USERNAME, so the lock's place can only come from XDG_RUNTIME_DIR.
 */
#include "data/Database.h"
#include "shell/Avvio.h"
#include "shell/Programma.h"
#include "support/AmbienteTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>

using namespace Qt::StringLiterals;

TEST(RigaComando, EmployerFromTheLastThreeCharacters)
{
    // vuota is expected true when nothing but the option and its folder follow the program name.
    // codice is the number the program will use, 1 whenever the text is not a valid code.
    struct Caso { QStringList argomenti; bool vuota; const char16_t* codiceTesto; int codice; bool valido; };
    // The code text is taken from the last three characters of the last argument, so "/E:005" and
    // "xx007" give 005 and 007. "7" stands as it is and gives 7. "ABC" and "000" are kept as text
    // but marked invalid and fall back to employer 1.
    const Caso casi[] = {
        {{u"varnel"_s}, true, u"001", 1, true},
        {{u"varnel"_s, u"   "_s}, false, u"001", 1, true},
        {{u"varnel"_s, u"/E:005"_s}, false, u"005", 5, true},
        {{u"varnel"_s, u"PAGHE"_s, u"012"_s}, false, u"012", 12, true},
        {{u"varnel"_s, u"--cartella-programma"_s, u"/x/y"_s}, true, u"001", 1, true},
        {{u"varnel"_s, u"--cartella-programma"_s, u"/x/y"_s, u"xx007"_s}, false, u"007", 7, true},
        {{u"varnel"_s, u"ABC"_s}, false, u"ABC", 1, false},
        {{u"varnel"_s, u"000"_s}, false, u"000", 1, false},
        {{u"varnel"_s, u"7"_s}, false, u"7", 7, true},
    };
    for (const auto& c : casi) {
        const RigaComando r = AnalizzaRigaComando(c.argomenti);
        EXPECT_EQ(r.vuota, c.vuota) << c.argomenti.join(u' ').toStdString();
        EXPECT_EQ(r.codiceTesto, QString::fromUtf16(c.codiceTesto)) << c.argomenti.join(u' ').toStdString();
        EXPECT_EQ(r.codice, c.codice) << c.argomenti.join(u' ').toStdString();
        EXPECT_EQ(r.codiceValido, c.valido) << c.argomenti.join(u' ').toStdString();
    }
}

class Avvio_ : public AmbienteTest {};

// Two locks on the same file in one scope: the second must fail while the first is held. Both are
// released at the closing brace.
TEST_F(Avvio_, OneInstanceAndAStaleLockDoesNotBlock)
{
    const QString blocco = percorso(u"varnel.lock"_s);
    {
        IstanzaUnica prima(blocco);
        ASSERT_TRUE(prima.acquisita());
        IstanzaUnica seconda(blocco);
        EXPECT_FALSE(seconda.acquisita());
    }
    // A lock file left by a process that no longer runs.
    QProcess morto;
    // "true" exits at once, which gives a process id that is certainly no longer running.
    morto.start(u"true"_s, {});
    ASSERT_TRUE(morto.waitForFinished());
    QFile f(blocco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The stale lock is written as id, program name and host name, one to a line. 999999 stands in
    // when processId reports 0 for the finished process.
    f.write(QByteArray::number(morto.processId() ? morto.processId() : 999999) + "\nvarnel\n"
            + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    IstanzaUnica dopo(blocco);
    EXPECT_TRUE(dopo.acquisita());
}

// The resources hold a template, a data archive and a setup whose DirDati points elsewhere.
// Preparing must copy them and rewrite DirDati to the new folder's Dati, in native separators.
TEST_F(Avvio_, PreparaCartellaProgrammaCopiesWhatIsMissingAndPointsTheSetupAtItsData)
{
    const QString risorse = percorso(u"risorse"_s);
    QDir().mkpath(risorse + u"/Modelli"_s);
    QDir().mkpath(risorse + u"/Dati"_s);
    QFile(risorse + u"/Dati/ArchErog.mdb"_s).open(QIODevice::WriteOnly);
    {
        QFile m(risorse + u"/Modelli/Presenze01.Lay"_s);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("modello");
    }
    {
        QFile s(risorse + u"/KovSetup.mdb"_s);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    }
    {
        Connessione cn = ApriConnessione(risorse + u"/KovSetup.mdb"_s);
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Opzioni (idutente INTEGER, DirDati VARCHAR(255))"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Opzioni VALUES (1, '/altrove/Dati')"_s));
    }
    const QString programma = percorso(u"nuovo"_s);
    ASSERT_TRUE(PreparaCartellaProgramma(programma, risorse));
    EXPECT_TRUE(QFile::exists(programma + u"/Modelli/Presenze01.Lay"_s));
    EXPECT_TRUE(QFile::exists(programma + u"/Dati/ArchErog.mdb"_s));
    {
        Connessione cn = ApriConnessione(programma + u"/KovSetup.mdb"_s);
        EXPECT_EQ(GetADOrs(u"SELECT DirDati FROM Opzioni"_s, cn)->valore(0, 0).toString(),
                  QDir::toNativeSeparators(programma + u"/Dati"_s));
        // The user's own choice, which the second run must not overwrite.
        ASSERT_TRUE(cn.esegui(u"UPDATE Opzioni SET DirDati = 'scelta'"_s));
    }
    // A second run keeps what the user has: shipped files come back, data files do not.
    QFile::remove(programma + u"/Modelli/Presenze01.Lay"_s);
    QFile::remove(programma + u"/Dati/ArchErog.mdb"_s);
    // The second run restores the removed template but not the removed data archive, and leaves
    // DirDati as "scelta".
    ASSERT_TRUE(PreparaCartellaProgramma(programma, risorse));
    EXPECT_TRUE(QFile::exists(programma + u"/Modelli/Presenze01.Lay"_s));
    EXPECT_FALSE(QFile::exists(programma + u"/Dati/ArchErog.mdb"_s));
    Connessione cn = ApriConnessione(programma + u"/KovSetup.mdb"_s);
    EXPECT_EQ(GetADOrs(u"SELECT DirDati FROM Opzioni"_s, cn)->valore(0, 0).toString(), u"scelta"_s);
}

// Each test its own runtime folder, as a session gives each user one; the variables it changes come back.
class Istanza : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // Each variable is saved as a value or as absent, so TearDown can set it back or unset it
        // exactly.
        for (const char* nome : {"USER", "USERNAME", "XDG_RUNTIME_DIR"})
            salvate_.append({nome, qEnvironmentVariableIsSet(nome) ? std::optional(qgetenv(nome)) : std::nullopt});
        usaRuntime(u"run"_s);
        qunsetenv("USER");
        qunsetenv("USERNAME");
    }
    void TearDown() override
    {
        for (const auto& [nome, valore] : salvate_)
            valore ? qputenv(nome, *valore) : qunsetenv(nome);
        AmbienteTest::TearDown();
    }
    QString usaRuntime(const QString& nome)
    {
        const QString cartella = percorso(nome);
        QDir().mkpath(cartella);
        // Owner-only permissions, as a session's runtime folder has.
        QFile::setPermissions(cartella, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", cartella.toLocal8Bit());
        return cartella;
    }

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> salvate_;
};

// Changing USER or USERNAME after the first call must not move the lock file.
TEST_F(Istanza, TheLockLivesInTheUsersOwnFolderWhateverUserSays)
{
    const QString file = IstanzaUnica::fileUtente();
    EXPECT_EQ(QFileInfo(file).dir().canonicalPath(), QDir(percorso(u"run"_s)).canonicalPath());
    qputenv("USER", "altro");
    EXPECT_EQ(IstanzaUnica::fileUtente(), file);
    qputenv("USERNAME", "altro");
    EXPECT_EQ(IstanzaUnica::fileUtente(), file);
}

TEST_F(Istanza, ASecondStartOfTheSameUserIsRefusedBeforeWritingTheProgramFolder)
{
    IstanzaUnica prima(IstanzaUnica::fileUtente());
    ASSERT_TRUE(prima.acquisita());
    const QString programma = percorso(u"nuovo"_s);
    // EseguiProgramma is expected to return 0 and show one warning. It must not create the program
    // folder, since the refusal comes before any preparation.
    EXPECT_EQ(EseguiProgramma({u"varnel"_s, u"--cartella-programma"_s, programma}), 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Il programma è già attivo..."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    EXPECT_FALSE(QFileInfo::exists(programma));

    // Another user's session has its own runtime folder, so its start is not refused.
    usaRuntime(u"run-altro"_s);
    IstanzaUnica altro(IstanzaUnica::fileUtente());
    EXPECT_TRUE(altro.acquisita());
}

TEST(GeometriaIniziale, TheSavedPlaceOnlyWhenItsTitleBarIsOnAScreen)
{
    const QRect primario(0, 0, 1400, 860);      // a 1400x900 display less its panel
    const QRect secondo(1400, 0, 1920, 1040);
    struct Caso { const char* nome; std::optional<QRect> salvata; QList<QRect> schermi; QRect attesa; };
    // Saved places that are off screen keep their size, centred on the primary screen. For example
    // 933x600 gives ((1400-933)/2, (860-600)/2) = (233, 130), and 800x600 gives (300, 130). With
    // nothing saved the size is 1024x700 at (188, 80). A saved place larger than the screen is cut
    // down to the whole screen.
    const Caso casi[] = {
        {"on screen", QRect(100, 80, 933, 600), {primario}, QRect(100, 80, 933, 600)},
        {"title bar partly off the right, enough to grab", QRect(1250, 80, 933, 600), {primario},
         QRect(1250, 80, 933, 600)},
        {"off to the right (36000 twips)", QRect(2400, 80, 933, 600), {primario}, QRect(233, 130, 933, 600)},
        {"off below", QRect(100, 1000, 933, 600), {primario}, QRect(233, 130, 933, 600)},
        {"negative", QRect(-2400, -2400, 933, 600), {primario}, QRect(233, 130, 933, 600)},
        {"title bar above the top", QRect(100, -10, 933, 600), {primario}, QRect(233, 130, 933, 600)},
        {"nothing saved", std::nullopt, {primario}, QRect(188, 80, 1024, 700)},
        {"off and larger than the screen", QRect(5000, 0, 2000, 1200), {primario}, QRect(0, 0, 1400, 860)},
        {"on a second monitor", QRect(1500, 50, 800, 600), {primario, secondo}, QRect(1500, 50, 800, 600)},
        {"second monitor unplugged", QRect(1500, 50, 800, 600), {primario}, QRect(300, 130, 800, 600)},
    };
    for (const auto& c : casi)
        EXPECT_EQ(GeometriaIniziale(c.salvata, c.schermi, primario), c.attesa) << c.nome;
}
