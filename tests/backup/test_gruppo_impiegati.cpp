// Two clerks' accounts of one group on one data folder and one set folder, both group-writable with the setgid bit,
// each account with a umask of 077, and a third account outside the group: what one clerk's program makes there the
// other's reads and goes on from, and the third reaches none of it. Every clerk's program is a process of this
// binary run under another uid through setpriv (no account is made: setpriv takes numeric ids).

#include "ProvaRipristino.h"
#include "data/BloccoRipristino.h"
#include "data/SegnaleRipristino.h"
#include "support/AltroUtente.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Ids no account of the machine is expected to have.
constexpr uid_t Impiegato1 = 47101, Impiegato2 = 47102, Estraneo = 47103;
constexpr gid_t Impiegati = 47100;

struct Accesso {
    mode_t modo = 0;
    gid_t gruppo = 0;
    uid_t proprietario = 0;
};

Accesso accessoDi(const QString& percorso)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(percorso).constData(), &st) != 0)
        return {};
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_gid, st.st_uid};
}

bool comando(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programma, argomenti);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The words no clerk may read for a file that is there and whole.
void nessunaFalsaCausa(const QStringList& detti)
{
    for (const QString& t : detti) {
        EXPECT_FALSE(t.contains(u"danneggiat"_s)) << t.toStdString();
        EXPECT_FALSE(t.contains(u"copia di backup"_s)) << t.toStdString();
        EXPECT_FALSE(t.contains(u"non presente"_s)) << t.toStdString();
        EXPECT_FALSE(t.contains(u"Errore: 57"_s)) << t.toStdString();
    }
}

} // namespace

class GruppoImpiegati : public RipristinoTest {
protected:
    void SetUp() override
    {
        RipristinoTest::SetUp();
        if (HasFatalFailure())
            return;
        QString perche;
        altro_ = AltroUtente::prepara(&perche);
        if (!altro_)
            GTEST_SKIP() << perche.toStdString();
        ASSERT_TRUE(condivisa_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(condivisa_.path()).constData(), 0755), 0);
        dati_ = QDir(condivisa_.path()).filePath(u"dati"_s);
        insieme_ = QDir(condivisa_.path()).filePath(u"copie"_s);
        // The office's set-up: one group for the clerks, the folders group-writable with the setgid bit.
        ASSERT_TRUE(comando(u"cp"_s, {u"-a"_s, dirDati(), dati_}));
        ASSERT_TRUE(QDir().mkpath(insieme_));
        for (const QString& cartella : {dati_, insieme_}) {
            ASSERT_TRUE(comando(u"chgrp"_s, {u"-R"_s, QString::number(Impiegati), cartella}));
            ASSERT_TRUE(comando(u"chmod"_s, {u"-R"_s, u"g+rwX,o-rwx"_s, cartella}));
            ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 02770), 0);
        }
        for (const uid_t u : {Impiegato1, Impiegato2, Estraneo}) {
            const QString casa = casaDi(u);
            ASSERT_TRUE(QDir().mkpath(casa));
            ASSERT_TRUE(comando(u"cp"_s, {u"-a"_s, altraCartellaProgramma(u"programma-%1"_s.arg(u)), programmaDi(u)}));
            ASSERT_TRUE(comando(u"chown"_s, {u"-R"_s, u"%1:%1"_s.arg(u), casa}));
            ASSERT_EQ(::chmod(QFile::encodeName(casa).constData(), 0700), 0);
        }
        // A machine whose temporary folder is closed to other accounts cannot run this.
        if (!comando(altro_.lanciatore(opzioni(Impiegato1)).first(), altro_.lanciatore(opzioni(Impiegato1)).mid(1)
                                                                         << u"/bin/sh"_s << u"-c"_s
                                                                         << u"test -w \"$1\" && test -w \"$2\""_s
                                                                         << u"sh"_s << dati_ << casaDi(Impiegato1)))
            GTEST_SKIP() << "la cartella " << condivisa_.path().toStdString()
                         << " non è raggiungibile da un altro utente";
    }

    static QStringList opzioni(uid_t utente)
    {
        const gid_t gruppo = utente == Estraneo ? static_cast<gid_t>(Estraneo) : Impiegati;
        return {u"--reuid=%1"_s.arg(utente), u"--regid=%1"_s.arg(gruppo), u"--groups=%1"_s.arg(gruppo)};
    }
    QString casaDi(uid_t utente) const { return QDir(condivisa_.path()).filePath(u"casa-%1"_s.arg(utente)); }
    QString programmaDi(uid_t utente) const { return QDir(casaDi(utente)).filePath(u"programma"_s); }
    QString esitoDi(uid_t utente) const { return QDir(casaDi(utente)).filePath(u"esito"_s); }
    QString nelleCopie(const QString& nome) const { return QDir(insieme_).filePath(nome); }
    QString neiDati(const QString& nome) const { return QDir(dati_).filePath(nome); }

    // A clerk's program under `utente` with a umask of 077: a child test of this binary with its variables. What it
    // was told.
    QString esegui(uid_t utente, const QString& test, QMap<QString, QString> variabili, bool* ucciso = nullptr)
    {
        const QString casa = casaDi(utente);
        QFile::remove(esitoDi(utente));
        variabili.insert(u"VARNEL_PROVA_PROGRAMMA"_s, programmaDi(utente));
        variabili.insert(u"VARNEL_PROVA_DATI"_s, dati_);
        variabili.insert(u"VARNEL_PROVA_COPIE"_s, insieme_);
        variabili.insert(u"VARNEL_PROVA_EROGANTE"_s, u"1"_s);
        variabili.insert(u"VARNEL_PROVA_ESITO"_s, esitoDi(utente));
        for (const char* v : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            variabili.insert(QString::fromLatin1(v), casa);
        const EsitoFiglio figlio =
            EseguiFiglio(test, variabili, altro_.lanciatoreConUmask(opzioni(utente), u"077"_s), altro_.programma());
        if (ucciso)
            *ucciso = figlio.ucciso;
        else
            EXPECT_FALSE(figlio.ucciso) << figlio.uscita.toStdString();
        const QString esito = QString::fromUtf8(contenuto(esitoDi(utente)));
        EXPECT_FALSE(esito.isEmpty()) << figlio.uscita.toStdString();
        return esito;
    }
    // The window's backup of employer 1 into the set folder.
    QString copia(uid_t utente)
    {
        return esegui(utente, u"FiglioCopie.DISABLED_Esegui"_s, {{u"VARNEL_PROVA_AZIONE"_s, u"copia"_s}});
    }
    // The window's restore of employer 1 from the set folder (its label read first).
    QString ripristino(uid_t utente, QMap<QString, QString> variabili = {})
    {
        const QString via = QDir(casaDi(utente)).filePath(u"via"_s);
        Segnala(via);
        variabili.insert({{u"VARNEL_PROVA_AZIONE"_s, u"ripristino"_s},
                          {u"VARNEL_PROVA_PRONTO"_s, QDir(casaDi(utente)).filePath(u"pronto"_s)},
                          {u"VARNEL_PROVA_VIA"_s, via},
                          {u"VARNEL_PROVA_FATTO"_s, QDir(casaDi(utente)).filePath(u"fatto"_s)}});
        return esegui(utente, u"FiglioSegni.DISABLED_AltroUtente"_s, variabili);
    }
    // A restore of employer 1 killed at its second archive, after its marker and safety copies.
    void ripristinoUcciso(uid_t utente)
    {
        bool ucciso = false;
        QFile::remove(esitoDi(utente));
        const QString casa = casaDi(utente);
        QMap<QString, QString> v{{u"VARNEL_PROVA_AZIONE"_s, u"ripristino"_s},
                                 {u"VARNEL_PROVA_PUNTO"_s, u"Ripristino:archivio:2"_s},
                                 {u"VARNEL_PROVA_PROGRAMMA"_s, programmaDi(utente)},
                                 {u"VARNEL_PROVA_DATI"_s, dati_},
                                 {u"VARNEL_PROVA_COPIE"_s, insieme_},
                                 {u"VARNEL_PROVA_EROGANTE"_s, u"1"_s},
                                 {u"VARNEL_PROVA_ESITO"_s, esitoDi(utente)}};
        for (const char* n : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            v.insert(QString::fromLatin1(n), casa);
        const EsitoFiglio figlio =
            EseguiFiglio(u"FiglioCopie.DISABLED_Esegui"_s, v, altro_.lanciatoreConUmask(opzioni(utente), u"077"_s),
                         altro_.programma());
        ucciso = figlio.ucciso;
        ASSERT_TRUE(ucciso) << figlio.uscita.toStdString();
        ASSERT_TRUE(QFile::exists(SegnaleRipristino::Percorso(dati_, 1)));
    }
    // What a start of `utente`'s program does with the interrupted restores.
    QString avvio(uid_t utente)
    {
        return esegui(utente, u"FiglioCopie.DISABLED_Esegui"_s, {{u"VARNEL_PROVA_AZIONE"_s, u"avvio"_s}});
    }

    // Every file and folder the clerks' programs made in the shared folders, but the marks (which every account may
    // lock): the clerks' group, no world bits, and the group may read (and write a folder).
    void soloPerIlGruppo(int attesi)
    {
        int visti = 0;
        for (const QString& cartella : {dati_, insieme_}) {
            QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo f(it.next());
                const Accesso s = accessoDi(f.filePath());
                if ((s.proprietario != Impiegato1 && s.proprietario != Impiegato2)
                    || (f.fileName().startsWith(u'.') && f.fileName().endsWith(u".lck"_s)))
                    continue;
                ++visti;
                const std::string nome = f.filePath().toStdString();
                EXPECT_EQ(s.gruppo, Impiegati) << nome;
                EXPECT_EQ(s.modo & 07, 0u) << nome;
                EXPECT_EQ(s.modo & 040, 040u) << nome;
                if (f.isDir()) {
                    EXPECT_EQ(s.modo & 02070, 02070u) << nome;
                }
            }
        }
        EXPECT_GE(visti, attesi);
    }
    // The third account, outside the group, reads and writes none of them: a real attempt.
    bool estraneoLegge(const QString& file)
    {
        return comando(u"setpriv"_s, opzioni(Estraneo) << u"/bin/cat"_s << file);
    }
    bool estraneoScrive(const QString& file)
    {
        return comando(u"setpriv"_s, opzioni(Estraneo)
                                         << u"/bin/sh"_s << u"-c"_s << u"echo x >> \"$1\""_s << u"sh"_s << file);
    }

    AltroUtente altro_;
    QTemporaryDir condivisa_{QDir::tempPath() + u"/varnel-gruppo-XXXXXX"_s};
    QString dati_, insieme_;
};

// Account 1 makes a set and its restore is killed midway; account 2's start, which reads what account 1 left (the
// marker, the lock, the safety copies, the staging folder), undoes it and names no damage. All of it is the group's
// and none of it reaches the third account.
TEST_F(GruppoImpiegati, AnotherAccountsStartUndoesARestoreKilledMidway)
{
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    ripristinoUcciso(Impiegato1);
    if (HasFatalFailure())
        return;
    const QString segnale = SegnaleRipristino::Percorso(dati_, 1);
    const SegnaleRipristino::Segnale seg = SegnaleRipristino::Leggi(dati_, 1);
    ASSERT_TRUE(seg.valido);
    const QString copiaSicurezza = SegnaleRipristino::CopiaDi(seg.sicurezza, u"001ARC04.mdb"_s);
    ASSERT_FALSE(copiaSicurezza.isEmpty());
    for (const QString& f : {segnale, BloccoRipristino::Percorso(dati_, 1), seg.sicurezza, seg.preparazione,
                             copiaSicurezza, nelleCopie(u"001ARC04.zdt"_s), nelleCopie(u"001copia.txt"_s)})
        EXPECT_EQ(accessoDi(f).proprietario, Impiegato1) << f.toStdString();
    soloPerIlGruppo(8);
    for (const QString& f : {segnale, copiaSicurezza, nelleCopie(u"001ARC04.zdt"_s), nelleCopie(u"001copia.txt"_s)}) {
        EXPECT_FALSE(estraneoLegge(f)) << f.toStdString();
        EXPECT_FALSE(estraneoScrive(f)) << f.toStdString();
    }

    const QString detto = avvio(Impiegato2);
    nessunaFalsaCausa({detto});
    EXPECT_FALSE(QFile::exists(segnale)) << detto.toStdString();
    EXPECT_FALSE(QFileInfo::exists(seg.sicurezza));
    EXPECT_FALSE(QFileInfo::exists(seg.preparazione));
    EXPECT_EQ(rags(neiDati(u"ArchErog.mdb"_s)), u"Alfa"_s);
    soloPerIlGruppo(3);
}

// Account 2 restores the set account 1 made (label and members read), then backs up into that folder: both done,
// and each member and the label account 2 put in place keep the mode and group of the ones they replaced.
TEST_F(GruppoImpiegati, AnotherAccountRestoresAndReplacesTheSetOneMade)
{
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    soloPerIlGruppo(4);
    const QString detto = ripristino(Impiegato2);
    EXPECT_TRUE(detto.startsWith(u"riuscito"_s)) << detto.toStdString();
    nessunaFalsaCausa({detto});

    // The office gives the set its own mode: the next backup keeps it.
    const QStringList membri = FileCome(insieme_, u"001.*"_s);
    ASSERT_GE(membri.size(), 4);
    for (const QString& m : membri)
        ASSERT_EQ(::chmod(QFile::encodeName(nelleCopie(m)).constData(), 0640), 0);
    const QString copiato = copia(Impiegato2);
    EXPECT_TRUE(copiato.startsWith(u"riuscito"_s)) << copiato.toStdString();
    nessunaFalsaCausa({copiato});
    for (const QString& m : membri) {
        const Accesso s = accessoDi(nelleCopie(m));
        EXPECT_EQ(s.proprietario, Impiegato2) << m.toStdString();
        EXPECT_EQ(s.modo, 0640u) << m.toStdString();
        EXPECT_EQ(s.gruppo, Impiegati) << m.toStdString();
    }
    soloPerIlGruppo(4);
    EXPECT_FALSE(estraneoLegge(nelleCopie(u"001ARC04.zdt"_s)));
    EXPECT_FALSE(estraneoScrive(nelleCopie(u"001ARC04.zdt"_s)));
}

// A restore told that the set's label is closed to its account says so with the set folder let go: while its box
// waits for the clerk, another clerk's backup may take the folder.
TEST_F(GruppoImpiegati, ALabelClosedToTheAccountIsSaidWithTheSetFolderFree)
{
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    const QString etichetta = nelleCopie(u"001copia.txt"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(etichetta).constData(), 0600), 0);
    const QString detto = ripristino(Impiegato2, {{u"VARNEL_PROVA_SEGNO_AI_BOX"_s, u"1"_s}});
    EXPECT_TRUE(detto.startsWith(u"fallito"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"001copia.txt (accesso negato)"_s) || detto.contains(u"001copia.txt: accesso negato"_s))
        << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"cartella libera al box"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"cartella tenuta al box"_s)) << detto.toStdString();
    EXPECT_EQ(rags(neiDati(u"ArchErog.mdb"_s)), u"Alfa"_s);
}

// A file another account made that this account cannot read (as an earlier version made them, with the account's
// umask) is said so, with the file and what to do; never as damaged or missing, and no restore is advised. Nothing
// is done with it.
struct CasoNegato {
    const char* nome;
    const char* file;     // in the data folder ("dati/...") or the set folder ("copie/...")
    bool dopoUccisione;   // after account 1's restore was killed, the start of account 2; else its restore
};

class FileNegato : public GruppoImpiegati, public ::testing::WithParamInterface<CasoNegato> {};

INSTANTIATE_TEST_SUITE_P(Casi, FileNegato,
                         ::testing::Values(CasoNegato{"marker", "dati/RipristinoInCorso-001.txt", true},
                                           CasoNegato{"lock", "dati/Ripristino-001.lock", true},
                                           CasoNegato{"label", "copie/001copia.txt", false},
                                           CasoNegato{"member", "copie/001ARC04.zdt", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_P(FileNegato, IsSaidAsAccessDenied)
{
    const CasoNegato& c = GetParam();
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    if (c.dopoUccisione) {
        ripristinoUcciso(Impiegato1);
        if (HasFatalFailure())
            return;
    }
    const QString file = QDir(condivisa_.path()).filePath(QString::fromLatin1(c.file));
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    const QByteArray prima = contenuto(file);

    const QString detto = c.dopoUccisione ? avvio(Impiegato2) : ripristino(Impiegato2);
    EXPECT_TRUE(detto.startsWith(u"fallito"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QFileInfo(file).fileName() + u" (accesso negato)"_s)
                || detto.contains(QFileInfo(file).fileName() + u": accesso negato"_s))
        << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"gruppo degli utenti del programma"_s)) << detto.toStdString();
    nessunaFalsaCausa({detto});
    EXPECT_EQ(contenuto(file), prima);
    if (c.dopoUccisione) {
        EXPECT_TRUE(SegnaleRipristino::Leggi(dati_, 1).valido);
    }
    EXPECT_EQ(rags(neiDati(u"ArchErog.mdb"_s)), u"Alfa"_s);
}
