// Two clerks' accounts of one group on one data folder and one set folder, both group-writable with the setgid bit,
// each account with a umask of 077, and a third account outside the group: what one clerk's program makes there the
// other's reads and goes on from, and the third reaches none of it. Every clerk's program is a process of this
// binary run under another uid through setpriv (no account is made: setpriv takes numeric ids).

#include "ProvaRipristino.h"
#include "attendance/ImportaPresenze.h"
#include "attendance/TracciatoLU.h"
#include "backup/CartelleAnno.h"
#include "data/BloccoRipristino.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "support/AclProva.h"
#include "support/AltroUtente.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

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

    // A clerk's program under `utente` with the umask of the set-up: a child test of this binary with its variables.
    // What it was told.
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
            EseguiFiglio(test, variabili, altro_.lanciatoreConUmask(opzioni(utente), umask_), altro_.programma());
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
        const EsitoFiglio figlio = EseguiFiglio(u"FiglioCopie.DISABLED_Esegui"_s, v,
                                                altro_.lanciatoreConUmask(opzioni(utente), umask_), altro_.programma());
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
    QString umask_ = u"077"_s;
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

    // The office gives the set its own mode, one its owner may not write included: the next backup keeps it.
    const QStringList membri = FileCome(insieme_, u"001.*"_s);
    ASSERT_GE(membri.size(), 4);
    for (const mode_t modo : {0640, 0440}) {
        for (const QString& m : membri)
            ASSERT_EQ(::chmod(QFile::encodeName(nelleCopie(m)).constData(), modo), 0);
        const QString copiato = copia(Impiegato2);
        EXPECT_TRUE(copiato.startsWith(u"riuscito"_s)) << copiato.toStdString();
        nessunaFalsaCausa({copiato});
        for (const QString& m : membri) {
            const Accesso s = accessoDi(nelleCopie(m));
            EXPECT_EQ(s.proprietario, Impiegato2) << m.toStdString();
            EXPECT_EQ(s.modo, modo) << m.toStdString();
            EXPECT_EQ(s.gruppo, Impiegati) << m.toStdString();
        }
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

// Account 2's backup of employer 1, whose attendance archive account 2 may not read, into the folder of the set account
// 1 made: refused in one box, which names the file and says that the set stayed as it was; the set byte for byte.
TEST_F(GruppoImpiegati, ABackupOfAnAttendanceArchiveClosedToTheAccountSaysItOnceAndKeepsTheSet)
{
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    const QString archivio = neiDati(u"001ARC09.mdb"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(archivio).constData(), 0600), 0);
    QMap<QString, QByteArray> prima;
    for (const QString& f : FileCome(insieme_, u"001.*"_s))
        prima.insert(f, contenuto(nelleCopie(f)));
    ASSERT_TRUE(prima.contains(u"001ARC09.zdt"_s));

    const QString detto = copia(Impiegato2);
    EXPECT_EQ(detto.toStdString(),
              (u"fallito\nErrori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\nErogante 001: "
               u"copia non eseguita, la copia già presente nella cartella è rimasta com'era.\n"_s
               + PermessiCondivisi::TestoAccessoNegato(archivio) + u"\n\x1e\n"_s)
                  .toStdString());
    QMap<QString, QByteArray> dopo;
    for (const QString& f : FileCome(insieme_, u"001.*"_s))
        dopo.insert(f, contenuto(nelleCopie(f)));
    EXPECT_EQ(dopo, prima);
}

// Account 2's backup of employer 1, whose attendance archive was moved out of the data folder, into the folder of the
// set account 1 made, whose attendance member is closed to account 2 (0600, as an earlier version made files with an
// account's umask): the member cannot be read, so the backup asks, naming it and why; No keeps the set byte for byte.
TEST_F(GruppoImpiegati, ABackupOverAMemberClosedToTheAccountAsksAndNoKeepsTheSet)
{
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    const QString membro = nelleCopie(u"001ARC09.zdt"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(membro).constData(), 0600), 0);
    ASSERT_TRUE(QFile::rename(neiDati(u"001ARC09.mdb"_s), QDir(condivisa_.path()).filePath(u"spostato.mdb"_s)));
    QMap<QString, QByteArray> prima;
    for (const QString& f : FileCome(insieme_, u"001.*"_s))
        prima.insert(f, contenuto(nelleCopie(f)));

    const QString detto = esegui(Impiegato2, u"FiglioCopie.DISABLED_Esegui"_s,
                                 {{u"VARNEL_PROVA_AZIONE"_s, u"copia"_s}, {u"VARNEL_PROVA_RISPOSTA"_s, u"no"_s}});
    const QString detta = QString(detto).replace(u'\n', u' ');
    EXPECT_TRUE(detta.startsWith(
        u"fallito La copia dell'erogante 001 nella cartella '%1' contiene l'archivio delle "
        u"presenze 001ARC09.zdt, che non può essere letto: "_s.arg(QDir::toNativeSeparators(insieme_))))
        << detto.toStdString();
    EXPECT_TRUE(detta.contains(u"accesso negato"_s)) << detto.toStdString();
    // What the archive holds, and what the office can do about the member.
    EXPECT_TRUE(detta.contains(u"mentre l'archivio delle presenze dell'erogante nella cartella dei dati (001ARC09.mdb) "
                               u"manca. Rispondere No e chiedere all'ufficio di dare al gruppo degli utenti del "
                               u"programma l'accesso a questo file"_s))
        << detto.toStdString();
    EXPECT_TRUE(detto.contains(u"Erogante 001: copia non eseguita, la copia già presente nella cartella è rimasta "
                               u"com'era."_s))
        << detto.toStdString();
    QMap<QString, QByteArray> dopo;
    for (const QString& f : FileCome(insieme_, u"001.*"_s))
        dopo.insert(f, contenuto(nelleCopie(f)));
    EXPECT_EQ(dopo, prima);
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

namespace {

// What the program made, seen at the seam right after each creation, before any content: "creato <d, a folder, or f>
// <mode> <group> <ACL mask, -1 without one> <path>".
QStringList creati;

void osservaCreazioni()
{
    PuntiControllo::Installa([](const QString& punto) {
        for (const auto* prefisso : {u"CreaFile:", u"CreaCartella:"}) {
            const QString p = QString::fromUtf16(prefisso);
            if (!punto.startsWith(p))
                continue;
            const QString file = punto.mid(p.size());
            const Accesso a = accessoDi(file);
            const auto acl = AclProva::Leggi(file);
            creati << u"creato %1 %2 %3 %4 %5"_s.arg(QFileInfo(file).isDir() ? u"d"_s : u"f"_s)
                          .arg(a.modo, 4, 8, QChar(u'0'))
                          .arg(a.gruppo)
                          .arg(acl ? AclProva::Permessi(*acl, AclProva::Maschera) : -1)
                          .arg(file);
        }
    });
}

} // namespace

// A clerk's program (VARNEL_PROVA_PROGRAMMA) on the data folder VARNEL_PROVA_DATI. "cartella": the folder
// VARNEL_PROVA_ANNO and a template's copy in it. "fai": a new employer 2, its
// missing 09, employer 1 duplicated as 3, the exchange file of April 2024 exported into VARNEL_PROVA_SCAMBIO, the new
// year's folder VARNEL_PROVA_ANNO with its month folders. "usa": a start on the data folder and on the year's folder
// and a save into each of their archives, then the import of that exchange file. What failed, what was made and what
// it was told go into VARNEL_PROVA_ESITO.
TEST(FiglioGiornata, DISABLED_Esegui)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    const QString dati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const QString anno = qEnvironmentVariable("VARNEL_PROVA_ANNO");
    const QString scambio = qEnvironmentVariable("VARNEL_PROVA_SCAMBIO");
    const QString azione = qEnvironmentVariable("VARNEL_PROVA_AZIONE");
    DirDati = dati;
    Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
    osservaCreazioni();
    QStringList righe;
    const auto passo = [&](const QString& nome, bool ok, const QString& perche = {}) {
        if (!ok)
            righe << u"non riuscito: %1 %2"_s.arg(nome, perche);
    };
    // An account outside the clerks' group reaches no data folder: this needs none.
    const bool cartella = azione == u"cartella"_s;
    if (cartella) {
        passo(u"cartella"_s, CreaCartellaSeManca(anno));
        passo(u"copia"_s, CopiaSicura(QDir(Percorsi::CartellaProgramma()).filePath(u"ArchSet.mdb"_s),
                                      QDir(anno).filePath(u"ArchSet.mdb"_s)));
    }
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(cartella ? 0 : -1);
    ASSERT_TRUE(cartella || cnErog.aperta());
    const QString fileScambio = QDir(scambio).filePath(NomeFileLU(1, u"202404"_s));
    if (azione == u"fai"_s) {
        const QDate oggi(2026, 12, 14);
        Esito e = OperazioniErogante::CreaErogante(cnErog, 2, u"uno"_s, oggi);
        passo(u"nuovo erogante"_s, bool(e), e.descrizione());
        passo(u"09 mancante"_s, CreaArchivioMancante(2, 9));
        e = OperazioniErogante::DuplicaErogante(cnErog, 1, 3, u"uno"_s, oggi);
        passo(u"duplicazione"_s, bool(e), e.descrizione());
        {
            Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
            e = cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01, tVmor, tVmgg) "
                          u"VALUES ('04/2024', 3, 1, '8', 8, 0)"_s);
            passo(u"presenze"_s, bool(e), e.descrizione());
        }
        PathARC09 = PercorsoArchivio(1, 9);
        passo(u"esportazione"_s, EsportaPresenzeLU(1, u"04/2024"_s, u"202404"_s, scambio));
        StatoOperazioniArchivi stato;
        ProgressoFinto progresso;
        stato.CartellaOrigine = dati;
        stato.ListaFile = CartelleAnno::CalcolaParametri(NuovoAnno, dati, 1, {}).file;
        stato.Scelte.sottocartelle = true;
        passo(u"nuovo anno"_s, CartelleAnno::CreaNuovaCartella(stato, progresso, anno, true));
    } else if (azione == u"usa"_s) {
        for (const QString& cartella : {dati, anno}) {
            bool valido = false;
            (void)ControllaDirDati(cartella, valido);
            passo(u"avvio su "_s + cartella, valido);
            for (const QString& nome : QDir(cartella).entryList({u"*.mdb"_s}, QDir::Files)) {
                const QString file = QDir(cartella).filePath(nome);
                Errore err;
                Connessione cn = ApriConnessione(file, &err);
                Esito e = cn.aperta() ? cn.esegui(u"CREATE TABLE ProvaSalvataggio (x INTEGER)"_s) : Esito::errore(err);
                if (e)
                    e = cn.esegui(u"DROP TABLE ProvaSalvataggio"_s);
                passo(u"salvataggio in "_s + file, bool(e), e.descrizione());
            }
        }
        for (const short codice : {3, 2, 1}) {
            CodErogConnesso = codice;
            const Esito e = ApriConnessioniERO(-1);
            passo(u"apertura dell'erogante %1"_s.arg(codice), bool(e), e.descrizione());
        }
        PathARC09 = PercorsoArchivio(1, 9);
        const EsitoImportazione importato = ImportaPresenzeLU(1, fileScambio, u"202404"_s);
        // Read whole (its reason is none of employer 1's: no row is stored, the month is left as it was).
        passo(u"importazione"_s, importato.record == 1);
        (void)ApriConnessioniERO(0);
    }
    PuntiControllo::Installa({});
    QFile f(qEnvironmentVariable("VARNEL_PROVA_ESITO"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(righe.isEmpty() ? "riuscito\n" : "fallito\n");
    for (const QString& t : std::as_const(righe) + creati + Fake::messaggi().testi())
        f.write(t.toUtf8() + "\n\x1e\n");
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
}

// The office's set-ups: the data, set, year and export folders 2771 setgid for the clerks' group (every account may
// pass through them, so that each file's own access is what is tested), or 0771 with a default ACL for the group;
// every clerk under umask 077, or Debian's 022.
struct Assetto {
    const char* nome;
    bool acl;
    const char* umask;
};

class GiornataUfficio : public GruppoImpiegati, public ::testing::WithParamInterface<Assetto> {
protected:
    void SetUp() override
    {
        GruppoImpiegati::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const Assetto& a = GetParam();
        umask_ = QString::fromLatin1(a.umask);
        anni_ = QDir(condivisa_.path()).filePath(u"anni"_s);
        scambio_ = QDir(condivisa_.path()).filePath(u"scambio"_s);
        anno_ = QDir(anni_).filePath(u"2027"_s);
        for (const QString& c : {anni_, scambio_})
            ASSERT_TRUE(QDir().mkdir(c));
        for (const QString& c : {dati_, insieme_, anni_, scambio_}) {
            const QByteArray nome = QFile::encodeName(c);
            ASSERT_EQ(::chown(nome.constData(), static_cast<uid_t>(-1), Impiegati), 0);
            ASSERT_EQ(::chmod(nome.constData(), a.acl ? 0771 : 02771), 0);
            if (a.acl && !AclProva::PredefinitaPerGruppo(c, Impiegati))
                GTEST_SKIP() << "il file system delle cartelle temporanee non tiene ACL";
        }
    }

    QString giornata(uid_t utente, const QString& azione)
    {
        return esegui(utente, u"FiglioGiornata.DISABLED_Esegui"_s,
                      {{u"VARNEL_PROVA_AZIONE"_s, azione},
                       {u"VARNEL_PROVA_ANNO"_s, anno_},
                       {u"VARNEL_PROVA_SCAMBIO"_s, scambio_}});
    }

    // What is open to the clerks' group and to nobody else: no world bit, and the group reads and writes it (enters a
    // folder) by its group or by an ACL whose mask is no narrower than the group's entry.
    void perIlGruppo(const QString& file, bool cartella, mode_t modo, gid_t gruppo, int maschera)
    {
        const std::string nome = file.toStdString();
        const mode_t voluti = cartella ? 070 : 060;
        EXPECT_EQ(modo & 07, 0u) << nome << " " << std::oct << modo;
        // A file that replaced one made before the office's ACL has that one's mode and group, and no ACL.
        if (const auto acl = AclProva::Leggi(file); GetParam().acl && acl) {
            EXPECT_EQ(AclProva::Permessi(*acl, AclProva::GruppoNominato, Impiegati), 7) << nome;
            if (maschera >= 0) {
                EXPECT_EQ(static_cast<mode_t>(maschera) & (voluti >> 3), voluti >> 3) << nome << " " << maschera;
            }
        } else {
            EXPECT_EQ(gruppo, Impiegati) << nome;
            EXPECT_EQ(modo & voluti, voluti) << nome << " " << std::oct << modo;
        }
    }

    // Every file and folder account 1's program made in the shared folders (the marks aside), as it is now.
    QStringList fattiDa(uid_t utente) const
    {
        QStringList fatti;
        for (const QString& cartella : condivise()) {
            QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo f(it.next());
                if (accessoDi(f.filePath()).proprietario == utente
                    && !(f.fileName().startsWith(u'.') && f.fileName().endsWith(u".lck"_s)))
                    fatti << f.filePath();
            }
        }
        return fatti;
    }

    QStringList condivise() const { return {dati_, insieme_, anni_, scambio_}; }

    QString anni_, anno_, scambio_;
};

INSTANTIATE_TEST_SUITE_P(Assetti, GiornataUfficio,
                         ::testing::Values(Assetto{"SetgidUmask077", false, "077"},
                                           Assetto{"SetgidUmask022", false, "022"},
                                           Assetto{"DefaultAclUmask077", true, "077"},
                                           Assetto{"DefaultAclUmask022", true, "022"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// Account 1 makes a new employer, a missing 09, a duplication, an exchange file, a new year's folder with its month
// folders, and a backup; account 2 starts on both folders, saves into every archive, imports the exchange file and
// restores account 1's set; account 1 restores account 2's. Nothing made has a world bit or an ACL mask narrower than
// the group's entry, neither at its creation nor at the end, and the third account reads none of it.
TEST_P(GiornataUfficio, WhatOneClerkMakesTheOtherUses)
{
    const QString fatto = giornata(Impiegato1, u"fai"_s);
    EXPECT_TRUE(fatto.startsWith(u"riuscito"_s)) << fatto.toStdString();
    EXPECT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    ASSERT_TRUE(QFileInfo(QDir(anno_).filePath(u"01-gennaio"_s)).isDir());
    const QString scambio = QDir(scambio_).filePath(NomeFileLU(1, u"202404"_s));
    ASSERT_TRUE(QFile::exists(scambio));

    // At the seam right after each creation.
    int creazioni = 0;
    for (const QString& riga : fatto.split(u'\n'))
        if (riga.startsWith(u"creato "_s)) {
            const QStringList parti = riga.split(u' ');
            ASSERT_GE(parti.size(), 6);
            const QString file = parti.mid(5).join(u' ');
            const QStringList cartelle = condivise();
            if (std::none_of(cartelle.cbegin(), cartelle.cend(),
                             [&](const QString& c) { return file.startsWith(c + u'/'); }))
                continue;
            ++creazioni;
            perIlGruppo(file, parti.at(1) == u"d"_s, static_cast<mode_t>(parti.at(2).toUInt(nullptr, 8)),
                        parti.at(3).toUInt(), parti.at(4).toInt());
        }
    EXPECT_GE(creazioni, 20);
    // As they are now, and the third account reads none of them.
    const QStringList fatti = fattiDa(Impiegato1);
    EXPECT_GE(fatti.size(), 30);
    for (const QString& f : fatti) {
        const auto acl = AclProva::Leggi(f);
        perIlGruppo(f, QFileInfo(f).isDir(), accessoDi(f).modo, accessoDi(f).gruppo,
                    acl ? AclProva::Permessi(*acl, AclProva::Maschera) : -1);
        if (QFileInfo(f).isFile()) {
            EXPECT_FALSE(estraneoLegge(f)) << f.toStdString();
        }
    }

    const QString usato = giornata(Impiegato2, u"usa"_s);
    EXPECT_TRUE(usato.startsWith(u"riuscito"_s)) << usato.toStdString();
    nessunaFalsaCausa({usato});
    const QString ripristinato = ripristino(Impiegato2);
    EXPECT_TRUE(ripristinato.startsWith(u"riuscito"_s)) << ripristinato.toStdString();
    EXPECT_TRUE(copia(Impiegato2).startsWith(u"riuscito"_s));
    const QString indietro = ripristino(Impiegato1);
    EXPECT_TRUE(indietro.startsWith(u"riuscito"_s)) << indietro.toStdString();
    for (const QString& f : fattiDa(Impiegato2)) {
        const auto acl = AclProva::Leggi(f);
        perIlGruppo(f, QFileInfo(f).isDir(), accessoDi(f).modo, accessoDi(f).gruppo,
                    acl ? AclProva::Permessi(*acl, AclProva::Maschera) : -1);
    }
}

// The same folders as an earlier version left them (a year's folder 2700 with archives 0600, archives 0644, set
// members 0600): after the README's line the other account starts on them, saves into them and restores the set; a
// member that replaces a 0644 one has no world bit.
TEST_P(GiornataUfficio, FoldersAnEarlierVersionMadeServeAfterTheReadmesLine)
{
    ASSERT_TRUE(giornata(Impiegato1, u"fai"_s).startsWith(u"riuscito"_s));
    ASSERT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    const QStringList membri = FileCome(insieme_, u"001.*"_s);
    ASSERT_GE(membri.size(), 4);
    // A backup over members an account under umask 022 left.
    for (const QString& m : membri)
        ASSERT_EQ(::chmod(QFile::encodeName(nelleCopie(m)).constData(), 0644), 0);
    ASSERT_TRUE(copia(Impiegato1).startsWith(u"riuscito"_s));
    for (const QString& m : membri) {
        EXPECT_EQ(accessoDi(nelleCopie(m)).modo & 07, 0u) << m.toStdString();
    }

    // What an earlier version made.
    for (const QString& f : fattiDa(Impiegato1)) {
        const QByteArray nome = QFile::encodeName(f);
        mode_t modo = 0600;
        if (QFileInfo(f).isDir())
            modo = 02700;
        else if (f.startsWith(dati_ + u'/'))
            modo = 0644;
        ASSERT_EQ(::chmod(nome.constData(), modo), 0) << f.toStdString();
    }
    const QString prima = giornata(Impiegato2, u"usa"_s);
    EXPECT_TRUE(prima.startsWith(u"fallito"_s)) << prima.toStdString();

    // The README's line, run once by the office.
    for (const QString& c : condivise()) {
        ASSERT_TRUE(
            comando(u"/bin/sh"_s, {u"-c"_s, u"chgrp -R %1 \"$0\" && chmod -R g+rwX,o-rwx \"$0\""_s.arg(Impiegati), c}));
        if (GetParam().acl && !QStandardPaths::findExecutable(u"setfacl"_s).isEmpty()) {
            ASSERT_TRUE(comando(u"setfacl"_s, {u"-R"_s, u"-m"_s, u"m::rwX"_s, c}));
        }
    }
    const QString usato = giornata(Impiegato2, u"usa"_s);
    EXPECT_TRUE(usato.startsWith(u"riuscito"_s)) << usato.toStdString();
    nessunaFalsaCausa({usato});
    const QString ripristinato = ripristino(Impiegato2);
    EXPECT_TRUE(ripristinato.startsWith(u"riuscito"_s)) << ripristinato.toStdString();
}

// A folder writable by every account (1777, of the clerks' group): what a clerk makes there has no world bit, and the
// folder's group where the account is in it; an account outside that group cannot give it, and what it makes is left
// as the system made it (its own group, under its umask).
struct CasoAperta {
    const char* nome;
    uid_t utente;
    gid_t gruppo;            // of the folder made
    mode_t cartella, file;   // their modes
};

class CartellaAperta : public GruppoImpiegati, public ::testing::WithParamInterface<CasoAperta> {};

INSTANTIATE_TEST_SUITE_P(Casi, CartellaAperta,
                         ::testing::Values(CasoAperta{"AClerkOfTheGroup", Impiegato1, Impiegati, 0770, 0660},
                                           CasoAperta{"AnAccountOutsideIt", Estraneo, Estraneo, 0750, 0644}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_P(CartellaAperta, GivesNoWorldBitAndTheGroupWhereItCan)
{
    const CasoAperta& c = GetParam();
    umask_ = u"022"_s;
    const QString aperta = QDir(condivisa_.path()).filePath(u"aperta"_s);
    ASSERT_TRUE(QDir().mkdir(aperta));
    ASSERT_EQ(::chown(QFile::encodeName(aperta).constData(), static_cast<uid_t>(-1), Impiegati), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(aperta).constData(), 01777), 0);
    const QString nuova = QDir(aperta).filePath(u"2027"_s);
    const QString detto = esegui(c.utente, u"FiglioGiornata.DISABLED_Esegui"_s,
                                 {{u"VARNEL_PROVA_AZIONE"_s, u"cartella"_s}, {u"VARNEL_PROVA_ANNO"_s, nuova}});
    EXPECT_TRUE(detto.startsWith(u"riuscito"_s)) << detto.toStdString();
    const Accesso cartella = accessoDi(nuova), file = accessoDi(QDir(nuova).filePath(u"ArchSet.mdb"_s));
    EXPECT_EQ(cartella.gruppo, c.gruppo);
    EXPECT_EQ(cartella.modo, c.cartella) << std::oct << cartella.modo;
    EXPECT_EQ(file.modo, c.file) << std::oct << file.modo;
}
