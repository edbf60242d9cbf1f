// Two clerks copy the archives of one employer at the same time, each from his own program folder on the shared data
// folder (one reaching it through a link): every work file of a run is in a folder of that run's own, and a set
// folder is written by one copy at a time. A set said done is whole and sound; a copy that could not be done says
// so. Every clerk's program is a process of this binary.

#include "ProvaRipristino.h"
#include "backup/Compressione.h"
#include "backup/CopiaRipristino.h"
#include "backup/CopieRiserva.h"
#include "backup/MesiInsieme.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "data/CartellaOperazione.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/MarcaArchivio.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/AltroUtente.h"
#include "support/AmbienteProgramma.h"
#include "support/CartellaImmutabile.h"
#include "support/Fakes.h"
#include "support/Figlio.h"
#include "support/ImprontaArchivio.h"
#include "support/PresaProva.h"
#include "support/ProgressoFinto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// At the n-th pass of a point ("name:n"): killed with VARNEL_PROVA_PUNTO, held with VARNEL_PROVA_TIENI (it writes
// VARNEL_PROVA_FERMO and waits for VARNEL_PROVA_RIPRENDI). With VARNEL_PROVA_GUASTA, the file it names is spoilt when
// the backup begins to read its members back, as a failing stick would give them.
void puntiDelFiglio()
{
    const QString uccidi = qEnvironmentVariable("VARNEL_PROVA_PUNTO");
    const QString tieni = qEnvironmentVariable("VARNEL_PROVA_TIENI");
    const QString guasta = qEnvironmentVariable("VARNEL_PROVA_GUASTA");
    if (uccidi.isEmpty() && tieni.isEmpty() && guasta.isEmpty())
        return;
    PuntiControllo::Installa(
        [uccidi, tieni, guasta, contati = std::make_shared<QMap<QString, int>>()](const QString& punto) {
            if (!guasta.isEmpty() && punto == u"CopiaRiserva:rilettura"_s) {
                QFile f(guasta);
                if (f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2))
                    f.write("guasto");
            }
            const int volta = ++(*contati)[punto];
            const auto e = [&](const QString& richiesta) {
                return !richiesta.isEmpty() && richiesta.section(u':', 0, -2) == punto
                       && richiesta.section(u':', -1).toInt() == volta;
            };
            if (e(uccidi))
                std::raise(SIGKILL);
            if (e(tieni)) {
                Segnala(qEnvironmentVariable("VARNEL_PROVA_FERMO"));
                AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_RIPRENDI"));
            }
        });
}

void scriviEsito(bool riuscito)
{
    QFile f(qEnvironmentVariable("VARNEL_PROVA_ESITO"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(riuscito ? "riuscito\n" : "fallito\n");
    for (const QString& t : Fake::messaggi().testi())
        f.write(t.toUtf8() + "\n\x1e\n");
}

} // namespace

// A clerk's program (VARNEL_PROVA_PROGRAMMA, the data folder by VARNEL_PROVA_DATI) runs VARNEL_PROVA_AZIONE on
// employer VARNEL_PROVA_EROGANTE: "copia" (the window's backup into VARNEL_PROVA_COPIE), "esportazione" (its export of
// the attendance archive there), "ripristino" (the restore of the set there, up to the end of its decompression step),
// "ripristinoArchivi" and "importazione" (the window's restore of the set there and its import of the attendance
// archive, confirmed), "inail" (the recovery of the INAIL numbering from the set there, confirmed) or "avvio" (what a
// start does with the interrupted restores). A backup copies the processed archives too with VARNEL_PROVA_ELABORATI,
// and stamps its label with VARNEL_PROVA_ORA when given. With VARNEL_PROVA_PRONTO it says it is ready and waits for
// VARNEL_PROVA_VIA, then VARNEL_PROVA_RITARDO ms. What it was told goes into VARNEL_PROVA_ESITO.
TEST(FiglioCopie, DISABLED_Esegui)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    puntiDelFiglio();
    const QString azione = qEnvironmentVariable("VARNEL_PROVA_AZIONE");
    const int cod = qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE");
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
    ContestoOperazione ctx{stato, progresso};
    stato.CodErogElab = cod;
    stato.LeggiElencoErog(CodiceTre(cod));
    stato.Scelte.percorso[0] = qEnvironmentVariable("VARNEL_PROVA_COPIE");
    stato.Scelte.tipoCopia = azione == u"ripristino"_s || azione == u"ripristinoArchivi"_s ? 5 : 1;
    stato.Scelte.genereCopia = 2;
    stato.Scelte.copiaElaborati = qEnvironmentVariableIsSet("VARNEL_PROVA_ELABORATI");
    if (const QString ora = qEnvironmentVariable("VARNEL_PROVA_ORA"); !ora.isEmpty())
        Fake::orologio().ora = QDateTime::fromString(ora, Qt::ISODate);
    if (const QString pronto = qEnvironmentVariable("VARNEL_PROVA_PRONTO"); !pronto.isEmpty()) {
        Segnala(pronto);
        ASSERT_TRUE(AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_VIA")));
    }
    QThread::msleep(static_cast<unsigned long>(qEnvironmentVariableIntValue("VARNEL_PROVA_RITARDO")));

    // The clerk's answer to a question of the backup, when the test gives one.
    if (const QString risposta = qEnvironmentVariable("VARNEL_PROVA_RISPOSTA"); !risposta.isEmpty())
        Fake::messaggi().rispondi(risposta == u"si"_s ? Servizi::Risposta::Si : Servizi::Risposta::No);
    bool riuscito = false;
    if (azione == u"copia"_s || azione == u"esportazione"_s) {
        stato.TipoOperazione = azione == u"copia"_s ? CopiaRiservaArchivi : EsportaFilePresenze;
        ASSERT_TRUE(azione == u"copia"_s ? Archivi::CopiaRiserva(ctx) : Archivi::EsportaPresenze(ctx));
        riuscito = Fake::messaggi().ultimo() == u"Operazioni eseguite."_s;
    } else if (azione == u"ripristinoArchivi"_s || azione == u"importazione"_s) {
        const bool ripristino = azione == u"ripristinoArchivi"_s;
        stato.TipoOperazione = ripristino ? ::RipristinoArchivi : ImportaFilePresenze;
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        ASSERT_TRUE(ripristino ? Archivi::RipristinoArchivi(ctx) : Archivi::ImportaPresenze(ctx));
        riuscito = Fake::messaggi().ultimo() == u"Operazioni eseguite."_s;
    } else if (azione == u"inail"_s) {
        stato.TipoOperazione = ::RecuperoNumerazioniINAIL;
        stato.Scelte.percorso[1] = stato.Scelte.percorso[0];
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        ASSERT_TRUE(Archivi::RecuperoNumerazioniINAIL(ctx));
        riuscito = Fake::messaggi().ultimo() == u"Operazioni eseguite."_s;
    } else if (azione == u"ripristino"_s) {
        riuscito = PreparaFiles(ctx, 2) && CopiaFiles(ctx, 2) && ComprimiFiles(ctx, 1);
    } else if (azione == u"avvio"_s) {
        QList<int> completati;
        AnnullaRipristiniInterrotti(DirDati, &completati);
        riuscito = !completati.isEmpty();
        for (const int c : std::as_const(completati))
            riuscito = ConcludiRipristinoCompletato(c) && riuscito;
    }
    scriviEsito(riuscito);
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
}

namespace {

const QString Eseguite = u"Operazioni eseguite."_s;

// A clerk's program to start: what it does, on which employer, into which folder, from which program folder and
// path of the data folder.
struct Figlio {
    Figlio(QString azione_, int erogante_, QString copie_, bool altraPostazione_ = false, int ritardo_ = 0)
        : azione(std::move(azione_)), erogante(erogante_), copie(std::move(copie_)), altraPostazione(altraPostazione_),
          ritardo(ritardo_)
    {}
    QString azione;
    int erogante = 1;
    QString copie;
    bool altraPostazione = false;   // the second program folder, which reaches the data folder through a link
    int ritardo = 0;
    QString tieni, uccidi;
    QStringList lanciatore;             // a program and its arguments that end by running this binary
    QString programma;                  // a copy of this binary to run instead (support/AltroUtente.h)
    QMap<QString, QString> variabili;   // more of the environment
};

class CopieContemporanee : public AmbienteProgramma {
protected:
    // With `zavorra`, the archives are large enough that two copies at once overlap in every step.
    explicit CopieContemporanee(bool zavorra = true) : zavorra_(zavorra) {}

    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
        // Employers 1 and 2; without the ballast employer 1 alone, whose set is all those tests look at.
        const QList<int> eroganti = zavorra_ ? QList<int>{1, 2} : QList<int>{1};
        if (zavorra_) {
            Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
            ASSERT_TRUE(
                erog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (2, 'Erogante 2', 'E2', -1)"_s));
            erog.chiudi();
        }
        QRandomGenerator caso(7);
        for (const int cod : eroganti) {
            for (const short n : {4, 5, 7, 9})
                if (!QFile::exists(PercorsoArchivio(cod, n))) {
                    ASSERT_TRUE(CopiaModelloProva(cod, n)) << cod << " " << n;
                }
            if (!zavorra_)
                continue;
            for (const short n : {4, 9}) {
                Connessione cn = ApriConnessione(PercorsoArchivio(cod, n));
                ASSERT_TRUE(cn.esegui(u"CREATE TABLE Zavorra (n INTEGER, x BLOB)"_s));
                for (int i = 0; i < 12; ++i) {
                    QByteArray blocco(128 * 1024, Qt::Uninitialized);
                    caso.fillRange(reinterpret_cast<quint32*>(blocco.data()), blocco.size() / 4);
                    ASSERT_TRUE(cn.esegui(u"INSERT INTO Zavorra VALUES (?, ?)"_s, {i, blocco}));
                }
                cn.chiudi();
            }
        }
        postazione2 = altraCartellaProgramma(u"postazione2"_s);
        ASSERT_TRUE(QFile::link(dirDati(), condivisa));
    }

    QString dati(const QString& nome) const { return QDir(dirDati()).filePath(nome); }

    // A folder made empty for a set.
    QString cartellaVuota(const QString& nome) const
    {
        const QString c = percorso(nome);
        QDir(c).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(c));
        return c;
    }

    void avvia(QProcess& p, const Figlio& f, const QString& nome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        env.insert(u"TMPDIR"_s, radice());
        const QMap<QString, QString> v{
            {u"VARNEL_PROVA_PROGRAMMA"_s, f.altraPostazione ? postazione2 : cartellaProgramma()},
            {u"VARNEL_PROVA_DATI"_s, f.altraPostazione ? condivisa : dirDati()},
            {u"VARNEL_PROVA_AZIONE"_s, f.azione},
            {u"VARNEL_PROVA_EROGANTE"_s, QString::number(f.erogante)},
            {u"VARNEL_PROVA_COPIE"_s, f.copie},
            {u"VARNEL_PROVA_RITARDO"_s, QString::number(f.ritardo)},
            {u"VARNEL_PROVA_PUNTO"_s, f.uccidi},
            {u"VARNEL_PROVA_TIENI"_s, f.tieni},
            {u"VARNEL_PROVA_FERMO"_s, percorso(nome + u"-fermo"_s)},
            {u"VARNEL_PROVA_RIPRENDI"_s, percorso(nome + u"-riprendi"_s)},
            {u"VARNEL_PROVA_PRONTO"_s, coppia_ ? percorso(nome + u"-pronto"_s) : QString()},
            {u"VARNEL_PROVA_VIA"_s, percorso(u"via"_s)},
            {u"VARNEL_PROVA_ESITO"_s, percorso(nome + u"-esito"_s)}};
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            env.insert(it.key(), it.value());
        for (auto it = f.variabili.cbegin(); it != f.variabili.cend(); ++it)
            env.insert(it.key(), it.value());
        for (const QString& segnale : {u"-fermo"_s, u"-riprendi"_s, u"-pronto"_s, u"-esito"_s})
            QFile::remove(percorso(nome + segnale));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList argomenti{u"--gtest_also_run_disabled_tests"_s,
                                    u"--gtest_filter=FiglioCopie.DISABLED_Esegui"_s};
        const QString binario = f.programma.isEmpty() ? QCoreApplication::applicationFilePath() : f.programma;
        if (!f.programma.isEmpty())
            p.setWorkingDirectory(u"/"_s);
        if (f.lanciatore.isEmpty())
            p.start(binario, argomenti);
        else
            p.start(f.lanciatore.first(), f.lanciatore.mid(1) << binario << argomenti);
        ASSERT_TRUE(p.waitForStarted());
    }

    static bool attendi(QProcess& p) { return AttendiFiglio(p); }

    // What the program of `nome` was told: its messages, after whether it succeeded ("riuscito" or "fallito").
    QStringList detto(const QString& nome) const
    {
        QStringList righe = QString::fromUtf8(contenuto(percorso(nome + u"-esito"_s))).split(u"\n\x1e\n"_s);
        if (righe.isEmpty())
            return {};
        const QString prima = righe.takeFirst();
        const qsizetype a = prima.indexOf(u'\n');
        QStringList out{prima.left(a)};
        if (a >= 0)
            out << prima.mid(a + 1);
        out << righe;
        out.removeAll(QString());
        return out;
    }

    // One program run to its end by itself; its messages.
    QStringList esegui(const Figlio& f, const QString& nome)
    {
        QProcess p;
        avvia(p, f, nome);
        EXPECT_TRUE(attendi(p));
        const QStringList d = detto(nome);
        EXPECT_FALSE(d.isEmpty()) << p.readAll().toStdString();
        return d.mid(1);
    }

    // The members of the employer's set in a folder, decompressed, by their rows; "" for one that does not
    // decompress to a sound archive.
    QMap<QString, QString> righeInsieme(const QString& cartella, int cod, const QString& nome) const
    {
        QMap<QString, QString> out;
        const QString nnn = CodiceTre(cod);
        for (const QString& f : FileCome(cartella, QRegularExpression::escape(nnn) + u"ARC\\d\\d\\.zdt"_s)) {
            const QString letto = percorso(nome + u"-"_s + f + u".mdb"_s);
            QString stato;
            const bool ok = DecomprimiFile(QDir(cartella).filePath(f), letto, stato)
                            && VerificaDatabase(letto) == StatoDatabase::Sano;
            out.insert(f, ok ? impronta(letto) : QString());
            QFile::remove(letto);
        }
        return out;
    }

    // Nothing of a run left in the data folder: no work copy, no folder of a run.
    void nienteDiLavoro() const
    {
        EXPECT_EQ(FileCome(dirDati(), u".*\\.mdk"_s).join(u' ').toStdString(), "");
        EXPECT_EQ(QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden).join(u' ').toStdString(), "");
    }

    // The set of a backup of the employer alone.
    QMap<QString, QString> insiemeDaSola(int cod)
    {
        const QString sola = cartellaVuota(u"sola-%1"_s.arg(cod));
        EXPECT_EQ(esegui({u"copia"_s, cod, sola}, u"sola"_s), QStringList{Eseguite});
        const auto righe = righeInsieme(sola, cod, u"sola"_s);
        EXPECT_EQ(righe.keys(),
                  (QStringList{u"00%1ARC01.zdt"_s.arg(cod), u"00%1ARC04.zdt"_s.arg(cod), u"00%1ARC05.zdt"_s.arg(cod),
                               u"00%1ARC07.zdt"_s.arg(cod), u"00%1ARC09.zdt"_s.arg(cod)}));
        for (auto it = righe.cbegin(); it != righe.cend(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        return righe;
    }

    QString postazione2;
    QString condivisa = percorso(u"condivisa"_s);
    bool coppia_ = false;

private:
    bool zavorra_;
};

std::string righe(const QStringList& testi) { return testi.join(u"\n--\n"_s).toStdString(); }

// The members in which two sets differ ("" for none), so that a failure names them.
std::string diversi(const QMap<QString, QString>& insieme, const QMap<QString, QString>& atteso)
{
    QStringList nomi, visti;
    for (const QString& n : insieme.keys() + atteso.keys()) {
        if (visti.contains(n) || insieme.value(n, u"-"_s) == atteso.value(n, u"-"_s))
            continue;
        visti << n;
        if (!insieme.contains(n) || insieme.value(n).isEmpty()) {
            nomi << n + (insieme.contains(n) ? u" (guasto)"_s : u" (manca)"_s);
            continue;
        }
        // The tables whose rows differ.
        QStringList righe;
        const QStringList attese = atteso.value(n).split(u'\n');
        for (const QString& r : insieme.value(n).split(u'\n'))
            if (!attese.contains(r))
                righe << r.section(u' ', 0, 0);
        nomi << n + u" ("_s + righe.join(u", "_s) + u')';
    }
    return nomi.join(u' ').toStdString();
}

struct CasoCoppia {
    const char* nome;
    const char* altra;   // what the second clerk does: "copia" or "esportazione"
    bool stessaCartella;
    int giri;
};

void PrintTo(const CasoCoppia& c, std::ostream* os) { *os << c.nome; }

class CoppiaDiCopie : public CopieContemporanee, public ::testing::WithParamInterface<CasoCoppia> {};

INSTANTIATE_TEST_SUITE_P(Casi, CoppiaDiCopie,
                         ::testing::Values(CasoCoppia{"twoBackupsIntoTwoFolders", "copia", false, 8},
                                           CasoCoppia{"twoBackupsIntoOneFolder", "copia", true, 5},
                                           CasoCoppia{"aBackupBesideTheExportOfTheAttendanceArchive", "esportazione",
                                                      false, 5}),
                         [](const ::testing::TestParamInfo<CasoCoppia>& i) { return std::string(i.param.nome); });

// Two clerks start at once, the second within a fraction of a second of the first (seeded): into folders of their own
// both are done and each set is a lone backup's; into one folder the set left is one backup's whole set, and a
// backup that could not write there says so in words that name the folder.
TEST_P(CoppiaDiCopie, EachSetSaidDoneIsWholeAndSound)
{
    const CasoCoppia& c = GetParam();
    const auto attese = insiemeDaSola(1);
    ASSERT_FALSE(HasFailure());
    coppia_ = true;
    QRandomGenerator caso(20261216);
    const QString altra = QString::fromLatin1(c.altra);
    for (int giro = 0; giro < c.giri; ++giro) {
        SCOPED_TRACE("giro " + std::to_string(giro));
        QFile::remove(percorso(u"via"_s));
        const QString cartellaA = cartellaVuota(u"insieme-a"_s);
        const QString cartellaB = c.stessaCartella ? cartellaA : cartellaVuota(u"insieme-b"_s);
        const bool primaA = caso.bounded(2) == 0;
        const int ritardo = caso.bounded(300);
        QProcess a, b;
        avvia(a, {u"copia"_s, 1, cartellaA, false, primaA ? 0 : ritardo}, u"a"_s);
        avvia(b, {altra, 1, cartellaB, true, primaA ? ritardo : 0}, u"b"_s);
        ASSERT_TRUE(AttendiSegnale(percorso(u"a-pronto"_s))) << a.readAll().toStdString();
        ASSERT_TRUE(AttendiSegnale(percorso(u"b-pronto"_s))) << b.readAll().toStdString();
        Segnala(percorso(u"via"_s));
        ASSERT_TRUE(attendi(a));
        ASSERT_TRUE(attendi(b));
        const QStringList dettoA = detto(u"a"_s).mid(1), dettoB = detto(u"b"_s).mid(1);
        const QMap<QString, QString> insiemeA = righeInsieme(cartellaA, 1, u"a"_s);

        if (!c.stessaCartella) {
            EXPECT_EQ(righe(dettoA), righe({Eseguite}));
            EXPECT_EQ(righe(dettoB), righe({Eseguite}));
            EXPECT_EQ(diversi(insiemeA, attese), "");
            const QMap<QString, QString> insiemeB = righeInsieme(cartellaB, 1, u"b"_s);
            if (altra == u"copia"_s)
                EXPECT_EQ(diversi(insiemeB, attese), "");
            else
                EXPECT_EQ(
                    diversi(insiemeB, QMap<QString, QString>{{u"001ARC09.zdt"_s, attese.value(u"001ARC09.zdt"_s)}}),
                    "");
        } else {
            const QString rifiuto = u"La cartella %1 è in uso da un'altra copia degli archivi: copia dell'erogante 001 "
                                    u"non eseguita. Riprovare al termine dell'altra copia."_s.arg(cartellaA);
            const QStringList rifiutata{rifiuto, u"Errori durante la copia o copia non eseguita!\nEroganti non "
                                                 u"elaborati: 001"_s};
            for (const QStringList& d : {dettoA, dettoB})
                EXPECT_TRUE(d == QStringList{Eseguite} || d == rifiutata) << righe(d);
            EXPECT_TRUE(dettoA == QStringList{Eseguite} || dettoB == QStringList{Eseguite});
            EXPECT_EQ(diversi(insiemeA, attese), "");
            // Nothing else of either: no member half swapped, no mark.
            EXPECT_EQ(QDir(cartellaA).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(u' ').toStdString(),
                      "001ARC01.zdt 001ARC04.zdt 001ARC05.zdt 001ARC07.zdt 001ARC09.zdt 001copia.txt");
        }
        nienteDiLavoro();
        if (HasFailure()) {
            ADD_FAILURE() << "a:\n" << a.readAll().toStdString() << "\nb:\n" << b.readAll().toStdString();
            break;
        }
    }
}

// A backup waits for another that writes into its folder, and is refused once the wait is over, naming the folder;
// the set there is the other's, whole. Neither holds the folder while a box asks its clerk.
TEST_F(CopieContemporanee, ABackupIntoAFolderAnotherBackupWritesIsRefusedAfterTheWait)
{
    const auto attese = insiemeDaSola(1);
    const QString cartella = cartellaVuota(u"insieme"_s);
    QProcess a;
    Figlio prima{u"copia"_s, 1, cartella};
    prima.tieni = u"PreparaCopia:copia:1"_s;
    avvia(a, prima, u"a"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    EXPECT_TRUE(SegnoPresenza::TenutoDaAltri(SegnoCartellaCopia(cartella)));

    QElapsedTimer tempo;
    tempo.start();
    const QStringList seconda = esegui({u"copia"_s, 1, cartella, true}, u"b"_s);
    EXPECT_GE(tempo.elapsed(), 4500);
    EXPECT_EQ(righe(seconda),
              righe({u"La cartella %1 è in uso da un'altra copia degli archivi: copia dell'erogante 001 non eseguita. "
                     u"Riprovare al termine dell'altra copia."_s.arg(cartella),
                     u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s}));
    Segnala(percorso(u"a-riprendi"_s));
    ASSERT_TRUE(attendi(a));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe({Eseguite}));
    EXPECT_EQ(diversi(righeInsieme(cartella, 1, u"a"_s), attese), "");
    EXPECT_FALSE(QFile::exists(SegnoCartellaCopia(cartella)));
    nienteDiLavoro();
}

// An export of the attendance archive run whole while a backup of the employer holds after its work copies: the
// export's end leaves the backup's copy of that archive alone, and both are done.
TEST_F(CopieContemporanee, AnExportWhileABackupHoldsItsWorkCopiesLeavesThemAlone)
{
    const auto attese = insiemeDaSola(1);
    const QString cartellaA = cartellaVuota(u"insieme-a"_s), cartellaB = cartellaVuota(u"insieme-b"_s);
    QProcess a;
    Figlio copia{u"copia"_s, 1, cartellaA};
    copia.tieni = u"PreparaCopia:copia:4"_s;
    avvia(a, copia, u"a"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    EXPECT_EQ(righe(esegui({u"esportazione"_s, 1, cartellaB, true}, u"b"_s)), righe({Eseguite}));
    EXPECT_EQ(diversi(righeInsieme(cartellaB, 1, u"b"_s),
                      QMap<QString, QString>{{u"001ARC09.zdt"_s, attese.value(u"001ARC09.zdt"_s)}}),
              "");
    Segnala(percorso(u"a-riprendi"_s));
    ASSERT_TRUE(attendi(a));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe({Eseguite}));
    EXPECT_EQ(diversi(righeInsieme(cartellaA, 1, u"a"_s), attese), "");
    nienteDiLavoro();
}

struct CasoAvvio {
    const char* nome;
    int ripristinato;   // the employer whose interrupted restore the start completes; the backup is employer 1's
};

void PrintTo(const CasoAvvio& c, std::ostream* os) { *os << c.nome; }

class CopiaEAvvio : public CopieContemporanee, public ::testing::WithParamInterface<CasoAvvio> {};

INSTANTIATE_TEST_SUITE_P(Casi, CopiaEAvvio,
                         ::testing::Values(CasoAvvio{"ofTheSameEmployer", 1}, CasoAvvio{"ofAnotherEmployer", 2}),
                         [](const ::testing::TestParamInfo<CasoAvvio>& i) { return std::string(i.param.nome); });

// Another clerk's start completes a restore killed after its merge while a backup is midway through its work copies:
// it removes the restore's extract, none of the backup's files, and the backup's set is whole (a lone backup's after
// the start, whose archive check gives the employers' rows their blanks).
TEST_P(CopiaEAvvio, AStartThatCompletesARestoreLeavesALiveBackupsWorkFilesAlone)
{
    const CasoAvvio& c = GetParam();
    const QString insieme = percorso(u"sola-%1"_s.arg(c.ripristinato));
    insiemeDaSola(c.ripristinato);
    ASSERT_FALSE(HasFailure());

    Figlio ripristino{u"ripristino"_s, c.ripristinato, insieme, true};
    ripristino.uccidi = u"Ripristino:concluso:1"_s;
    {
        QProcess r;
        avvia(r, ripristino, u"r"_s);
        ASSERT_TRUE(attendi(r));
        ASSERT_EQ(r.exitStatus(), QProcess::CrashExit) << r.readAll().toStdString();
    }
    const QString nnn = CodiceTre(c.ripristinato);
    ASSERT_TRUE(QFile::exists(dati(u"RipristinoInCorso-%1.txt"_s.arg(nnn))));
    ASSERT_TRUE(QFile::exists(dati(nnn + u"ARC01.mdk"_s)));

    const QString cartella = cartellaVuota(u"insieme"_s);
    QProcess a;
    Figlio copia{u"copia"_s, 1, cartella};
    copia.tieni = u"PreparaCopia:copia:2"_s;
    avvia(a, copia, u"a"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    EXPECT_EQ(righe(esegui({u"avvio"_s, 1, {}, true}, u"avvio"_s)),
              righe({u"Il ripristino dell'erogante %1 si era interrotto ed è stato completato."_s.arg(nnn)}));
    EXPECT_FALSE(QFile::exists(dati(u"RipristinoInCorso-%1.txt"_s.arg(nnn))));
    EXPECT_FALSE(QFile::exists(dati(nnn + u"ARC01.mdk"_s)));
    Segnala(percorso(u"a-riprendi"_s));
    ASSERT_TRUE(attendi(a));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe({Eseguite})) << a.readAll().toStdString();
    const auto fatto = righeInsieme(cartella, 1, u"a"_s);
    EXPECT_EQ(diversi(fatto, insiemeDaSola(1)), "");
    // Its stamp could go into the record only where no restore of the employer stood: else the archive lacks it, and
    // the next backup into the folder compares the days.
    {
        const std::optional<LineaMembro> linea = LineaDelMembro(QDir(cartella).filePath(u"001ARC09.zdt"_s));
        ASSERT_TRUE(linea);
        EXPECT_NE(linea->timbro, 0u);
        Connessione cn = ApriConnessione(PercorsoArchivio(1, 9));
        const Risultato<TimbriArchivio> timbri = LeggiTimbri(cn);
        cn.chiudi();
        ASSERT_TRUE(timbri);
        EXPECT_EQ(timbri->contains(linea->timbro), c.ripristinato != 1);
    }
    nienteDiLavoro();
}

struct CasoAvanzo {
    const char* nome;
    bool vivo;   // the earlier run is alive (held midway) rather than killed
};

void PrintTo(const CasoAvanzo& c, std::ostream* os) { *os << c.nome; }

class AvanzoDiCopia : public CopieContemporanee, public ::testing::WithParamInterface<CasoAvanzo> {};

INSTANTIATE_TEST_SUITE_P(Casi, AvanzoDiCopia,
                         ::testing::Values(CasoAvanzo{"ofAKilledBackup", false}, CasoAvanzo{"ofALiveBackup", true}),
                         [](const ::testing::TestParamInfo<CasoAvanzo>& i) { return std::string(i.param.nome); });

// The folder of a backup killed midway is removed by the next run, whatever is in it (a link's target outside stays);
// that of a backup alive in another program stays with its work copies, and both backups are done.
TEST_P(AvanzoDiCopia, TheNextRunRemovesOnlyTheFolderOfARunThatIsGone)
{
    const CasoAvanzo& c = GetParam();
    const auto attese = insiemeDaSola(1);
    const QString cartellaA = cartellaVuota(u"insieme-a"_s);
    QProcess a;
    Figlio prima{u"copia"_s, 1, cartellaA, true};
    (c.vivo ? prima.tieni : prima.uccidi) = u"PreparaCopia:copia:2"_s;
    avvia(a, prima, u"a"_s);
    if (c.vivo) {
        ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    } else {
        ASSERT_TRUE(attendi(a));
        ASSERT_EQ(a.exitStatus(), QProcess::CrashExit) << a.readAll().toStdString();
    }
    const QStringList avanzi = QDir(dirDati()).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(avanzi.size(), 1);
    const QString avanzo = dati(avanzi.first());
    EXPECT_TRUE(CartellaOperazione::NomeDiCartella(avanzi.first()));
    const QStringList copie = QDir(avanzo).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(copie.join(u' ').toStdString(), ".Lavoro.lck 001ARC04.mdk 001ARC05.mdk");
    const QString fuori = percorso(u"fuori"_s);
    QDir().mkpath(fuori);
    {
        QFile f(QDir(fuori).filePath(u"resta"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("resta");
    }
    if (!c.vivo) {
        ASSERT_TRUE(QFile::link(fuori, QDir(avanzo).filePath(u"collegamento"_s)));
    }

    const QString cartellaB = cartellaVuota(u"insieme-b"_s);
    EXPECT_EQ(righe(esegui({u"copia"_s, 1, cartellaB}, u"b"_s)), righe({Eseguite}));
    EXPECT_EQ(diversi(righeInsieme(cartellaB, 1, u"b"_s), attese), "");
    EXPECT_EQ(QFileInfo::exists(avanzo), c.vivo);
    EXPECT_EQ(contenuto(QDir(fuori).filePath(u"resta"_s)), QByteArray("resta"));
    if (c.vivo) {
        EXPECT_EQ(QDir(avanzo).entryList(QDir::Files | QDir::Hidden, QDir::Name), copie);
        Segnala(percorso(u"a-riprendi"_s));
        ASSERT_TRUE(attendi(a));
        EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe({Eseguite}));
        EXPECT_EQ(diversi(righeInsieme(cartellaA, 1, u"a"_s), attese), "");
    }
    nienteDiLavoro();
}

// The restore and the import of employer 1 from a set folder beside a backup into it or another restore of it: the
// set is read whole under the folder's mark (shared by readers), so the employer comes back all from one set or stays
// all as before, and every run's words are true.
class LetturaDiUnInsieme : public CopieContemporanee {
protected:
    void SetUp() override
    {
        CopieContemporanee::SetUp();
        cartella = cartellaVuota(u"insieme"_s);
        ASSERT_EQ(righe(esegui({u"copia"_s, 1, cartella}, u"prima"_s)), righe({Eseguite}));
        insieme = righeInsieme(cartella, 1, u"insieme"_s);
        // The employer moves on from its set.
        for (const short n : {4, 9}) {
            Connessione cn = ApriConnessione(PercorsoArchivio(1, n));
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
            cn.chiudi();
        }
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"UPDATE AnaErog SET Rags = 'Dopo' WHERE Codice = 1"_s));
        erog.chiudi();
        prima = vivi();
    }

    // Employer 1's archives by their rows, named as their members.
    QMap<QString, QString> vivi() const
    {
        QMap<QString, QString> out;
        for (const short n : {4, 5, 7, 9})
            out.insert(u"001ARC%1.zdt"_s.arg(n, 2, 10, QChar(u'0')), impronta(PercorsoArchivio(1, n)));
        return out;
    }
    // The members of the set of archives 04 to 09, as they were made.
    QMap<QString, QString> archiviInsieme() const
    {
        QMap<QString, QString> out = insieme;
        out.remove(u"001ARC01.zdt"_s);
        return out;
    }

    QString cartella;
    QMap<QString, QString> insieme, prima;
};

QString domanda(const QString& azione)
{
    return azione == u"importazione"_s
               ? u"Si desidera veramente importare l'archivio presenze degli eroganti 001?\nI dati attuali saranno "
                 u"sostituiti."_s
               : u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
                 u"sostituiti."_s;
}

// A run's words: done, or refused because the other run (`accanto`) holds the folder: a backup beside a restore or
// an import, which only read it, is told so.
QStringList parole(const QString& azione, const QString& cartella, bool rifiutata, const QString& accanto = {})
{
    const bool accantoLettura = accanto == u"ripristinoArchivi"_s || accanto == u"importazione"_s;
    if (azione == u"copia"_s)
        return rifiutata ? QStringList{(accantoLettura
                                            ? u"La cartella %1 è in uso da un ripristino o da un'importazione che ne "
                                              u"legge la copia degli archivi: copia dell'erogante 001 non eseguita. "
                                              u"Riprovare al termine del ripristino o dell'importazione."_s
                                            : u"La cartella %1 è in uso da un'altra copia degli archivi: copia "
                                              u"dell'erogante 001 non eseguita. Riprovare al termine dell'altra "
                                              u"copia."_s)
                                           .arg(cartella),
                                       u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s}
                         : QStringList{Eseguite};
    if (!rifiutata)
        return {domanda(azione), Eseguite};
    QStringList detto{
        domanda(azione),
        u"La cartella %1 è in uso da un'altra copia degli archivi: %2. Riprovare al termine dell'altra copia."_s.arg(
            cartella, azione == u"importazione"_s ? u"importazione dell'erogante 001 non eseguita"_s
                                                  : u"ripristino dell'erogante 001 non eseguito"_s)};
    // The restore's refusal is its own box; the import closes with its box.
    if (azione == u"importazione"_s)
        detto << u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s;
    return detto;
}

struct CasoLettura {
    const char* nome;
    const char* primo;    // held at its point
    int eroganteTenuto;   // the employer it works on (employer 1's restore or import runs beside it)
    const char* punto;
    const char* secondo;   // run whole meanwhile, from the other workstation
    bool secondoAttende;   // waits the busy wait and is refused
};

void PrintTo(const CasoLettura& c, std::ostream* os) { *os << c.nome; }

class LetturaAccanto : public LetturaDiUnInsieme, public ::testing::WithParamInterface<CasoLettura> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, LetturaAccanto,
    ::testing::Values(
        CasoLettura{"aBackupBesideARestoreHeldBetweenMembers", "ripristinoArchivi", 1, "CopiaFiles:membro:2", "copia",
                    true},
        // Another employer's backup into the folder: employer 1 is not held by it, the folder is.
        CasoLettura{"aRestoreBesideABackupWritingTheFolder", "copia", 2, "PreparaCopia:copia:1", "ripristinoArchivi",
                    true},
        CasoLettura{"anImportBesideABackupWritingTheFolder", "copia", 2, "PreparaCopia:copia:1", "importazione", true},
        CasoLettura{"twoRestoresOfOneSet", "ripristinoArchivi", 1, "CopiaFiles:membro:2", "ripristinoArchivi", false}),
    [](const ::testing::TestParamInfo<CasoLettura>& i) { return std::string(i.param.nome); });

TEST_P(LetturaAccanto, TheEmployerComesBackAllFromOneSetOrStaysAsItWas)
{
    const CasoLettura& c = GetParam();
    const QString primo = QString::fromLatin1(c.primo), secondo = QString::fromLatin1(c.secondo);
    QProcess a;
    Figlio tenuto{primo, c.eroganteTenuto, cartella};
    tenuto.tieni = QString::fromLatin1(c.punto);
    avvia(a, tenuto, u"a"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    QElapsedTimer tempo;
    tempo.start();
    const QStringList dettoB = esegui({secondo, 1, cartella, true}, u"b"_s);
    if (c.secondoAttende) {
        EXPECT_GE(tempo.elapsed(), 4500);
    }
    EXPECT_EQ(righe(dettoB), righe(parole(secondo, cartella, c.secondoAttende, primo)));
    const bool ripristinoB = secondo != u"copia"_s && !c.secondoAttende;
    if (ripristinoB) {
        EXPECT_EQ(diversi(vivi(), archiviInsieme()), "");
    } else if (secondo != u"copia"_s) {
        EXPECT_EQ(diversi(vivi(), prima), "");
    }
    Segnala(percorso(u"a-riprendi"_s));
    ASSERT_TRUE(attendi(a));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe(parole(primo, cartella, false)));
    if (primo == u"copia"_s) {
        // The reading refused left the employer as it was, and its set in the folder too.
        EXPECT_EQ(diversi(vivi(), prima), "");
        EXPECT_EQ(diversi(righeInsieme(cartella, 1, u"dopo"_s), insieme), "");
        EXPECT_EQ(righeInsieme(cartella, 2, u"due"_s).size(), 5);
    } else {
        EXPECT_EQ(diversi(vivi(), archiviInsieme()), "");
        EXPECT_EQ(diversi(righeInsieme(cartella, 1, u"dopo"_s), insieme), "");
    }
    EXPECT_FALSE(QFile::exists(SegnoCartellaCopia(cartella)));
    nienteDiLavoro();
}

// A set folder where no mark can be made (read-only here for the restoring program: a bind mount in a mount namespace
// of its own) is read unmarked: the restore is done when nothing changed, and refused with nothing replaced when a
// backup from another workstation replaced the set while it was read.
TEST_F(LetturaDiUnInsieme, ASetReadUnmarkedThatChangesWhileReadIsRefused)
{
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    const QStringList lanciatore{unshare,
                                 u"--mount"_s,
                                 u"--propagation"_s,
                                 u"private"_s,
                                 u"sh"_s,
                                 u"-c"_s,
                                 u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && shift && "
                                 u"exec \"$@\""_s,
                                 u"sh"_s,
                                 cartella};
    {
        QProcess prova;
        prova.setProcessChannelMode(QProcess::MergedChannels);
        prova.start(lanciatore.first(),
                    lanciatore.mid(1) << u"sh"_s << u"-c"_s << u"! touch \"$0/.prova\" 2>/dev/null"_s << cartella);
        if (unshare.isEmpty() || !prova.waitForFinished(20000) || prova.exitStatus() != QProcess::NormalExit
            || prova.exitCode() != 0)
            GTEST_SKIP() << "nessuna cartella di sola lettura in un mount namespace: " << prova.readAll().toStdString();
    }
    for (const bool cambia : {false, true}) {
        SCOPED_TRACE(cambia ? "changed" : "unchanged");
        QProcess a;
        Figlio ripristino{u"ripristinoArchivi"_s, 1, cartella};
        ripristino.tieni = u"CopiaFiles:membro:2"_s;
        ripristino.lanciatore = lanciatore;
        avvia(a, ripristino, u"a"_s);
        ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
        if (cambia) {
            EXPECT_EQ(righe(esegui({u"copia"_s, 1, cartella, true}, u"b"_s)), righe({Eseguite}));
        }
        Segnala(percorso(u"a-riprendi"_s));
        ASSERT_TRUE(attendi(a));
        if (cambia) {
            EXPECT_EQ(righe(detto(u"a"_s).mid(1)),
                      righe({domanda(u"ripristinoArchivi"_s),
                             u"Errore: 75 - La copia dell'erogante 001 nella cartella %1 è cambiata mentre veniva "
                             u"letta: ripristino dell'erogante 001 non eseguito. Ripetere l'operazione al termine "
                             u"dell'altra copia.\nCopia files\nErogante 001: archivi come prima."_s.arg(cartella)}))
                << a.readAll().toStdString();
            EXPECT_EQ(diversi(vivi(), prima), "");
        } else {
            EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe(parole(u"ripristinoArchivi"_s, cartella, false)))
                << a.readAll().toStdString();
            EXPECT_EQ(diversi(vivi(), archiviInsieme()), "");
            // The employer moves on again, and its set is made of it by the backup.
            for (const short n : {4, 9}) {
                Connessione cn = ApriConnessione(PercorsoArchivio(1, n));
                ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
                cn.chiudi();
            }
            prima = vivi();
        }
        QFile::remove(percorso(u"a-fermo"_s));
        QFile::remove(percorso(u"a-riprendi"_s));
    }
    nienteDiLavoro();
}

// A backup's new set takes the place of an earlier set of employer 1 whose members differ (06 and 24 in the earlier
// set only, 08 in the new one only). Wherever a kill or a stop leaves the swap, the next program that holds the folder
// ends it before anything else, and the folder then holds one whole set with that set's label and nothing else.
class SostituzioneInsieme : public CopieContemporanee {
protected:
    struct Insieme {
        QMap<QString, QString> membri;
        QByteArray etichetta;
        QMap<QString, QByteArray> compressi;   // the members' bytes as the folder holds them
    };

    // Small archives: here nothing needs two runs to overlap, and each case runs several.
    SostituzioneInsieme() : CopieContemporanee(false) {}

    void SetUp() override
    {
        CopieContemporanee::SetUp();
        for (const short n : {6, 24})
            ASSERT_TRUE(CopiaModelloProva(1, n)) << n;
        cartella = cartellaVuota(u"insieme"_s);
        ASSERT_EQ(righe(esegui(copia(cartella, u"09:00"_s), u"prima"_s)), righe({Eseguite}));
        precedente = insiemeIn(cartella, u"precedente"_s);
        ASSERT_EQ(precedente.membri.keys().join(u' ').toStdString(),
                  "001ARC01.zdt 001ARC04.zdt 001ARC05.zdt 001ARC06.zdt 001ARC07.zdt 001ARC09.zdt 001ARC24.zdt");
        salvaCartella(cartella, percorso(u"salva-precedente"_s));
        // The employer moves on: 06 and 24 go, 08 comes, 04 and 09 change.
        for (const short n : {6, 24})
            ASSERT_TRUE(QFile::remove(PercorsoArchivio(1, n)));
        ASSERT_TRUE(CopiaModelloProva(1, 8));
        for (const short n : {4, 9}) {
            Connessione cn = ApriConnessione(PercorsoArchivio(1, n));
            ASSERT_TRUE(cn.esegui(u"CREATE TABLE Dopo (x)"_s));
            cn.chiudi();
        }
        salvaCartella(dirDati(), percorso(u"salva-dati"_s));
        // The new set, as a backup alone makes it.
        const QString sola = cartellaVuota(u"sola"_s);
        ASSERT_EQ(righe(esegui(copia(sola, u"10:00"_s), u"sola"_s)), righe({Eseguite}));
        nuovo = insiemeIn(sola, u"nuovo"_s);
        ASSERT_EQ(nuovo.membri.keys().join(u' ').toStdString(),
                  "001ARC01.zdt 001ARC04.zdt 001ARC05.zdt 001ARC07.zdt 001ARC08.zdt 001ARC09.zdt");
        ASSERT_NE(nuovo.etichetta, precedente.etichetta);
        ricomincia();
    }

    // A backup of employer 1 into `c`, with its processed archives, its label stamped at `ora` on 14 December.
    static Figlio copia(const QString& c, const QString& ora)
    {
        Figlio f{u"copia"_s, 1, c};
        f.variabili = {{u"VARNEL_PROVA_ELABORATI"_s, u"1"_s}, {u"VARNEL_PROVA_ORA"_s, u"2026-12-14T"_s + ora}};
        return f;
    }

    Insieme insiemeIn(const QString& c, const QString& nome) const
    {
        return {righeInsieme(c, 1, nome), contenuto(QDir(c).filePath(u"001copia.txt"_s)), compressi(c)};
    }
    static QMap<QString, QByteArray> compressi(const QString& c)
    {
        QMap<QString, QByteArray> out;
        for (const QString& f : FileCome(c, u"001ARC\\d\\d\\.zdt"_s))
            out.insert(f, contenuto(QDir(c).filePath(f)));
        return out;
    }

    static void salvaCartella(const QString& da, const QString& a)
    {
        QDir(a).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(a));
        for (const QString& f : QDir(da).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(da).filePath(f), QDir(a).filePath(f))) << f.toStdString();
    }
    static void rimettiCartella(const QString& salvata, const QString& c)
    {
        for (const QString& f : QDir(c).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(QDir(c).filePath(f))) << f.toStdString();
        for (const QString& f : QDir(salvata).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(salvata).filePath(f), QDir(c).filePath(f))) << f.toStdString();
    }

    // A folder with all it holds, hidden files and folders too, into `a`; and back from there, nothing else left.
    static void salvaTutto(const QString& da, const QString& a)
    {
        ASSERT_TRUE(QDir().mkpath(a)) << a.toStdString();
        for (const QFileInfo& f :
             QDir(da).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString dove = QDir(a).filePath(f.fileName());
            if (f.isSymLink()) {
                ASSERT_TRUE(QFile::link(f.symLinkTarget(), dove)) << dove.toStdString();
            } else if (f.isDir()) {
                salvaTutto(f.filePath(), dove);
                ASSERT_TRUE(QFile::setPermissions(dove, f.permissions())) << dove.toStdString();
            } else {
                ASSERT_TRUE(QFile::copy(f.filePath(), dove)) << dove.toStdString();
            }
        }
    }
    static void rimettiTutto(const QString& salvata, const QString& c)
    {
        for (const QFileInfo& f :
             QDir(c).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (f.isDir() && !f.isSymLink()) {
                ASSERT_TRUE(QDir(f.filePath()).removeRecursively()) << f.filePath().toStdString();
            } else {
                ASSERT_TRUE(QFile::remove(f.filePath())) << f.filePath().toStdString();
            }
        }
        salvaTutto(salvata, c);
    }

    // What a backup killed at the n-th step of its swap leaves in the set folder, the data folder and its program's
    // folder of compressed members, made once by a backup killed there: each run that meets it is given it again, as
    // the kill left it.
    bool uccisaUnaVolta(int passo)
    {
        if (!copiaUccisa(passo))
            return false;
        for (const auto& [c, nome] : lasciatoDallaUccisa())
            salvaTutto(c, percorso(nome));
        return !HasFatalFailure();
    }
    void rimettiUccisa()
    {
        for (const auto& [c, nome] : lasciatoDallaUccisa())
            rimettiTutto(percorso(nome), c);
    }
    QList<std::pair<QString, QString>> lasciatoDallaUccisa() const
    {
        return {{cartella, u"uccisa-insieme"_s}, {dirDati(), u"uccisa-dati"_s}, {CartellaZipFiles(), u"uccisa-zip"_s}};
    }

    // The set folder with the earlier set, the employer as the new set will be made of it.
    void ricomincia()
    {
        rimettiCartella(percorso(u"salva-precedente"_s), cartella);
        rimettiCartella(percorso(u"salva-dati"_s), dirDati());
    }

    // Which whole set the folder holds with its own label and nothing else: "precedente", "nuovo", or what it holds.
    std::string insiemeIntero(const QString& nome) const
    {
        const QStringList file = QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // Members byte for byte a set's decompress as that set's: only a folder that differs is decompressed.
        const QMap<QString, QByteArray> byte = compressi(cartella);
        const QByteArray etichetta = contenuto(QDir(cartella).filePath(u"001copia.txt"_s));
        for (const auto& [quale, insieme] : {std::pair{"precedente", &precedente}, std::pair{"nuovo", &nuovo}})
            if (file == QStringList(insieme->membri.keys()) << u"001copia.txt"_s && byte == insieme->compressi
                && etichetta == insieme->etichetta)
                return quale;
        const Insieme trovato = insiemeIn(cartella, nome);
        for (const auto& [quale, insieme] : {std::pair{"precedente", &precedente}, std::pair{"nuovo", &nuovo}}) {
            const QStringList attesi = QStringList(insieme->membri.keys()) << u"001copia.txt"_s;
            if (file == attesi && diversi(trovato.membri, insieme->membri).empty()
                && trovato.etichetta == insieme->etichetta)
                return quale;
        }
        return "file " + file.join(u' ').toStdString() + "; dal precedente: "
               + diversi(trovato.membri, precedente.membri) + "; dal nuovo: " + diversi(trovato.membri, nuovo.membri)
               + "; etichetta " + trovato.etichetta.toStdString();
    }

    // Employer 1's archives 04 to 09 as `insieme` holds them.
    static QMap<QString, QString> archivi(const Insieme& insieme)
    {
        QMap<QString, QString> out;
        for (const short n : {4, 5, 7, 9}) {
            const QString nome = u"001ARC%1.zdt"_s.arg(n, 2, 10, QChar(u'0'));
            out.insert(nome, insieme.membri.value(nome));
        }
        return out;
    }
    QMap<QString, QString> vivi() const
    {
        QMap<QString, QString> out;
        for (const short n : {4, 5, 7, 9})
            out.insert(u"001ARC%1.zdt"_s.arg(n, 2, 10, QChar(u'0')), impronta(PercorsoArchivio(1, n)));
        return out;
    }

    // A backup killed at the n-th step of the swap; false when it got to its end instead.
    bool copiaUccisa(int passo)
    {
        Figlio f = copia(cartella, u"10:00"_s);
        f.uccidi = u"Scambio:passo:%1"_s.arg(passo);
        QProcess p;
        avvia(p, f, u"uccisa"_s);
        EXPECT_TRUE(attendi(p));
        if (p.exitStatus() == QProcess::CrashExit)
            return true;
        EXPECT_EQ(righe(detto(u"uccisa"_s).mid(1)), righe({Eseguite})) << p.readAll().toStdString();
        return false;
    }

    // Everything of the test open to another account.
    void apriAltroUtente() const
    {
        // The safety copies of a backup's compaction, made by the earlier backups.
        const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
        ASSERT_TRUE(QDir().mkpath(bak));
        for (const QString& p : {radice(), cartellaProgramma(), postazione2, dirDati(), CartellaZipFiles(), bak})
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0) << p.toStdString();
        for (const QString& c : {cartellaProgramma(), postazione2, dirDati(), CartellaZipFiles(), bak})
            for (const QString& f : QDir(c).entryList(QDir::Files | QDir::Hidden))
                ASSERT_EQ(::chmod(QFile::encodeName(QDir(c).filePath(f)).constData(), 0666), 0);
    }

    // The files of the folders with their bytes, so that a difference reads.
    static std::string fotografia(const QStringList& cartelle)
    {
        QStringList out;
        for (const QString& c : cartelle)
            for (const QString& f : QDir(c).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                out << f + u' '
                           + QString::fromLatin1(
                               QCryptographicHash::hash(contenuto(QDir(c).filePath(f)), QCryptographicHash::Sha256)
                                   .toHex());
        return out.join(u'\n').toStdString();
    }

    // The steps of a swap: the list, the new label, seven earlier members aside, six new ones in place, the label in
    // its place, the seven earlier members removed, the list removed. Up to the new label the earlier set stays.
    static constexpr int PassiScambio = 24;
    static constexpr int PassiPrimaEtichetta = 2;

    QString cartella;
    Insieme precedente, nuovo;
};

struct CasoPassi {
    const char* nome;
    int primo, ultimo;   // the steps of the swap at which the backup is killed
};

void PrintTo(const CasoPassi& c, std::ostream* os) { *os << c.nome; }

class SostituzioneUccisa : public SostituzioneInsieme, public ::testing::WithParamInterface<CasoPassi> {};

INSTANTIATE_TEST_SUITE_P(Casi, SostituzioneUccisa,
                         ::testing::Values(CasoPassi{"beforeTheNewLabel", 1, 2},
                                           CasoPassi{"whileEarlierMembersGoAside", 3, 9},
                                           CasoPassi{"whileNewMembersTakeTheirPlace", 10, 15},
                                           CasoPassi{"fromTheLabelToTheListsRemoval", 16, 24},
                                           CasoPassi{"nowhere", 25, 25}),
                         [](const ::testing::TestParamInfo<CasoPassi>& i) { return std::string(i.param.nome); });

// A backup killed at each step of its swap, then a restore and a backup that fails as on a failing stick (in turn one
// or the other first): the first of them ends the swap; the restore restores the whole set the folder holds, under
// that set's label; the failed backup says the set in the folder stayed as it was, and so it did.
TEST_P(SostituzioneUccisa, ABackupKilledAtEachStepOfItsSwapLeavesOneWholeSet)
{
    const CasoPassi& c = GetParam();
    for (int passo = c.primo; passo <= c.ultimo; ++passo) {
        SCOPED_TRACE("passo " + std::to_string(passo));
        ricomincia();
        if (passo > PassiScambio) {
            // Past its last step the backup is not killed: it ends by itself with the new set in place.
            EXPECT_FALSE(copiaUccisa(passo));
            EXPECT_EQ(insiemeIntero(u"intera"_s), "nuovo");
            break;
        }
        ASSERT_TRUE(copiaUccisa(passo));
        const bool nuovoInsieme = passo > PassiPrimaEtichetta;
        const std::string atteso = nuovoInsieme ? "nuovo" : "precedente";
        const auto ripristino = [&] {
            EXPECT_EQ(righe(esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r"_s)),
                      righe(parole(u"ripristinoArchivi"_s, cartella, false)));
            EXPECT_EQ(insiemeIntero(u"r"_s), atteso);
            EXPECT_EQ(diversi(vivi(), archivi(nuovoInsieme ? nuovo : precedente)), "");
        };
        const auto copiaGuasta = [&] {
            Figlio guasta = copia(cartella, u"11:00"_s);
            guasta.variabili.insert(u"VARNEL_PROVA_GUASTA"_s, QDir(cartella).filePath(u"001ARC04.zdt.nuovo"_s));
            const QStringList detto = esegui(guasta, u"g"_s);
            ASSERT_EQ(detto.size(), 2) << righe(detto);
            EXPECT_TRUE(detto.first().startsWith(
                u"Errore: 3049 - La copia dell'erogante 001 nella cartella '%1' non è riuscita.\n"_s.arg(cartella)))
                << righe(detto);
            EXPECT_TRUE(detto.first().contains(
                u"\nLa copia precedente dell'erogante in questa cartella è rimasta com'era.\nRipetere la copia."_s))
                << righe(detto);
            EXPECT_EQ(detto.last(), u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001"_s);
            EXPECT_EQ(insiemeIntero(u"g"_s), atteso);
        };
        if (passo % 2 == 1) {
            ripristino();
            copiaGuasta();
        } else {
            copiaGuasta();
            ripristino();
        }
        if (HasFailure())
            break;
    }
    nienteDiLavoro();
}

struct CasoFermo {
    const char* nome;
    int passo;          // the step of the swap at which the backup stands
    const char* chi;    // "ripristinoArchivi" or "importazione"
    bool oltreAttesa;   // the backup stands beyond the reader's wait
};

void PrintTo(const CasoFermo& c, std::ostream* os) { *os << c.nome; }

class SostituzioneFerma : public SostituzioneInsieme, public ::testing::WithParamInterface<CasoFermo> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, SostituzioneFerma,
    ::testing::Values(CasoFermo{"aRestoreBeforeTheList", 1, "ripristinoArchivi", false},
                      CasoFermo{"anImportBeforeTheNewLabel", 2, "importazione", false},
                      CasoFermo{"aRestoreWhileEarlierMembersGoAside", 5, "ripristinoArchivi", false},
                      CasoFermo{"anImportWhileNewMembersTakeTheirPlace", 12, "importazione", false},
                      CasoFermo{"aRestoreBeforeTheLabelTakesItsPlace", 16, "ripristinoArchivi", false},
                      CasoFermo{"anImportWhileEarlierMembersAreRemoved", 19, "importazione", false},
                      CasoFermo{"aRestoreBeforeTheListIsRemoved", 24, "ripristinoArchivi", false},
                      CasoFermo{"aRestoreRefusedWhileNewMembersTakeTheirPlace", 11, "ripristinoArchivi", true},
                      CasoFermo{"anImportRefusedBeforeTheLabelTakesItsPlace", 16, "importazione", true}),
    [](const ::testing::TestParamInfo<CasoFermo>& i) { return std::string(i.param.nome); });

// A restore or an import started while a backup stands stopped (not killed) at a step of its swap waits for the folder:
// it reads the backup's new set once the backup has ended its swap, or, when the backup stands beyond the wait, is
// refused with the employer as it was. The swap ends as the backup ends it.
TEST_P(SostituzioneFerma, AReaderBesideAStoppedSwapWaitsOrIsRefused)
{
    const CasoFermo& c = GetParam();
    const QString chi = QString::fromLatin1(c.chi);
    const QMap<QString, QString> prima = vivi();
    QProcess a, b;
    Figlio ferma = copia(cartella, u"10:00"_s);
    ferma.tieni = u"Scambio:passo:%1"_s.arg(c.passo);
    avvia(a, ferma, u"a"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-fermo"_s))) << a.readAll().toStdString();
    avvia(b, {chi, 1, cartella, true}, u"b"_s);
    if (c.oltreAttesa) {
        ASSERT_TRUE(attendi(b));
        EXPECT_EQ(righe(detto(u"b"_s).mid(1)), righe(parole(chi, cartella, true)));
        EXPECT_EQ(diversi(vivi(), prima), "");
    }
    Segnala(percorso(u"a-riprendi"_s));
    ASSERT_TRUE(attendi(a));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe({Eseguite}));
    if (!c.oltreAttesa) {
        ASSERT_TRUE(attendi(b));
        EXPECT_EQ(righe(detto(u"b"_s).mid(1)), righe(parole(chi, cartella, false)));
        QMap<QString, QString> attesi = prima;
        if (chi == u"importazione"_s)
            attesi.insert(u"001ARC09.zdt"_s, nuovo.membri.value(u"001ARC09.zdt"_s));
        else
            attesi = archivi(nuovo);
        EXPECT_EQ(diversi(vivi(), attesi), "");
    }
    EXPECT_EQ(insiemeIntero(u"dopo"_s), "nuovo");
    EXPECT_FALSE(QFile::exists(SegnoCartellaCopia(cartella)));
    nienteDiLavoro();
}

struct CasoCompletamento {
    const char* nome;
    int passoCopia;             // where the backup was killed
    const char* atteso;         // the set the folder ends with
    bool perdeMembro = false;   // a new member still waiting for its place is lost after the kill (a failing stick)
};

void PrintTo(const CasoCompletamento& c, std::ostream* os) { *os << c.nome; }

class CompletamentoUcciso : public SostituzioneInsieme, public ::testing::WithParamInterface<CasoCompletamento> {};

INSTANTIATE_TEST_SUITE_P(Casi, CompletamentoUcciso,
                         ::testing::Values(CasoCompletamento{"beforeTheNewLabel", 2, "precedente"},
                                           CasoCompletamento{"whileEarlierMembersGoAside", 6, "nuovo"},
                                           CasoCompletamento{"whileNewMembersTakeTheirPlace", 12, "nuovo"},
                                           CasoCompletamento{"whileEarlierMembersAreRemoved", 19, "nuovo"},
                                           CasoCompletamento{"backWhenANewMemberIsLost", 12, "precedente", true}),
                         [](const ::testing::TestParamInfo<CasoCompletamento>& i) {
                             return std::string(i.param.nome);
                         });

// The restore that ends a killed swap killed in turn at each step of its own, then another restore: the folder ends
// with the same whole set, which the last restore brings back. A swap whose new set lost a member goes back to the
// earlier set and its label.
TEST_P(CompletamentoUcciso, ACompletionKilledAtEachOfItsStepsIsEndedByTheNext)
{
    const CasoCompletamento& c = GetParam();
    const Insieme& atteso = std::string(c.atteso) == "nuovo" ? nuovo : precedente;
    ASSERT_TRUE(uccisaUnaVolta(c.passoCopia));
    for (int passo = 1;; ++passo) {
        SCOPED_TRACE("passo " + std::to_string(passo));
        rimettiUccisa();
        ASSERT_FALSE(HasFatalFailure());
        if (c.perdeMembro) {
            const QStringList inAttesa = FileCome(cartella, u"001ARC.*\\.zdt\\.nuovo"_s);
            ASSERT_FALSE(inAttesa.isEmpty());
            ASSERT_TRUE(QFile::remove(QDir(cartella).filePath(inAttesa.first())));
        }
        Figlio ripristino{u"ripristinoArchivi"_s, 1, cartella};
        ripristino.uccidi = u"Scambio:passo:%1"_s.arg(passo);
        QProcess r;
        avvia(r, ripristino, u"r"_s);
        ASSERT_TRUE(attendi(r));
        const bool ucciso = r.exitStatus() == QProcess::CrashExit;
        if (ucciso) {
            EXPECT_EQ(righe(esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r2"_s)),
                      righe(parole(u"ripristinoArchivi"_s, cartella, false)));
        } else {
            EXPECT_EQ(righe(detto(u"r"_s).mid(1)), righe(parole(u"ripristinoArchivi"_s, cartella, false)));
            EXPECT_GT(passo, 1);
        }
        EXPECT_EQ(insiemeIntero(u"dopo"_s), c.atteso);
        EXPECT_EQ(diversi(vivi(), archivi(atteso)), "");
        if (!ucciso || HasFailure())
            break;
    }
}

// Two restores of employer 1 started at once, each into a data folder of its own (one employer is restored by one
// program at a time), meet the same killed swap: one ends it, and both restore the same whole set.
TEST_F(SostituzioneInsieme, TwoRestoresMeetingOneKilledSwapBothRestoreTheSameSet)
{
    ASSERT_TRUE(copiaUccisa(12));
    const QString dati2 = percorso(u"dati2"_s);
    salvaCartella(dirDati(), dati2);
    coppia_ = true;
    QFile::remove(percorso(u"via"_s));
    QProcess a, b;
    avvia(a, {u"ripristinoArchivi"_s, 1, cartella}, u"a"_s);
    Figlio altro{u"ripristinoArchivi"_s, 1, cartella, true};
    altro.variabili.insert(u"VARNEL_PROVA_DATI"_s, dati2);
    avvia(b, altro, u"b"_s);
    ASSERT_TRUE(AttendiSegnale(percorso(u"a-pronto"_s))) << a.readAll().toStdString();
    ASSERT_TRUE(AttendiSegnale(percorso(u"b-pronto"_s))) << b.readAll().toStdString();
    Segnala(percorso(u"via"_s));
    ASSERT_TRUE(attendi(a));
    ASSERT_TRUE(attendi(b));
    EXPECT_EQ(righe(detto(u"a"_s).mid(1)), righe(parole(u"ripristinoArchivi"_s, cartella, false)));
    EXPECT_EQ(righe(detto(u"b"_s).mid(1)), righe(parole(u"ripristinoArchivi"_s, cartella, false)));
    EXPECT_EQ(insiemeIntero(u"dopo"_s), "nuovo");
    EXPECT_EQ(diversi(vivi(), archivi(nuovo)), "");
    QMap<QString, QString> vivi2;
    for (const short n : {4, 5, 7, 9})
        vivi2.insert(u"001ARC%1.zdt"_s.arg(n, 2, 10, QChar(u'0')),
                     impronta(QDir(dati2).filePath(u"001ARC%1.mdb"_s.arg(n, 2, 10, QChar(u'0')))));
    EXPECT_EQ(diversi(vivi2, archivi(nuovo)), "");
    EXPECT_FALSE(QFile::exists(SegnoCartellaCopia(cartella)));
}

// The recovery of the INAIL numbering from a set folder where a backup was killed midway through its swap, and the
// export of the attendance archive into it, end the swap first: the recovery reads the whole new set, the export
// writes its member into it. A restore whose list of the swap was damaged since does not act on it, says so, and
// changes nothing.
TEST_F(SostituzioneInsieme, TheInailRecoveryAndTheExportEndAKilledSwapAndADamagedListIsNotActedOn)
{
    const std::pair<QString, QStringList> casi[] = {
        {u"inail"_s,
         {u"Si desidera veramente eseguire l'importazione della numerazione INAIL?\nLe numerazioni esistenti per gli "
          u"eroganti selezionati \nsaranno eliminate."_s,
          Eseguite}},
        {u"esportazione"_s, {Eseguite}}};
    ASSERT_TRUE(uccisaUnaVolta(12));
    for (const auto& [azione, parole] : casi) {
        SCOPED_TRACE(azione.toStdString());
        rimettiUccisa();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(righe(esegui({azione, 1, cartella}, u"i"_s)), righe(parole));
        EXPECT_EQ(insiemeIntero(u"i"_s), "nuovo");
    }

    rimettiUccisa();
    ASSERT_FALSE(HasFatalFailure());
    const QString elenco = QDir(cartella).filePath(u"001copia.elenco"_s);
    QByteArray dati = contenuto(elenco);
    ASSERT_FALSE(dati.isEmpty());
    dati.replace("001ARC08.zdt", "001ARC06.zdt");
    {
        QFile f(elenco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dati);
    }
    const QStringList prima = QDir(cartella).entryList(QDir::Files, QDir::Name);
    const QStringList detto = esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r"_s);
    // The question and the refusal's own box, with no closing box after it.
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_EQ(detto.at(1),
              u"Errore: 75 - La copia dell'erogante 001 nella cartella '%1' era stata interrotta durante la "
              u"sostituzione della copia precedente, e non è stato possibile completarla: il file 001copia.elenco è "
              u"danneggiato. Controllare la cartella e ripetere l'operazione.\nCopia files\nErogante 001: archivi come "
              u"prima."_s.arg(cartella));
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files, QDir::Name), prima);
}

// A swap that cannot go on once the new label is written (here a folder stands where an earlier member goes aside):
// the backup says its set was written and checked but not put in place, not that the earlier set stayed as it was; the
// next backup says why it cannot end the swap; once the folder is cleared a restore ends it and restores the new set.
TEST_F(SostituzioneInsieme, ASwapStoppedAfterTheNewLabelIsSaidAsSuch)
{
    const QString ostacolo = QDir(cartella).filePath(u"001ARC24.zdt.vecchio"_s);
    ASSERT_TRUE(QDir().mkpath(ostacolo + u"/dentro"_s));
    const QStringList detto = esegui(copia(cartella, u"10:00"_s), u"c"_s);
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(detto.first().startsWith(
        u"Errore: 75 - La copia dell'erogante 001 nella cartella '%1' è stata scritta "
        u"e verificata, ma non è stato possibile sostituirla alla copia precedente: "
        u"il file 001ARC24.zdt non si può rinominare in 001ARC24.zdt.vecchio ("_s.arg(cartella)))
        << righe(detto);
    EXPECT_FALSE(detto.first().contains(u"com'era"_s)) << righe(detto);
    EXPECT_TRUE(detto.first().endsWith(u"La sostituzione sarà completata dalla prossima copia o esportazione "
                                       u"dell'erogante in questa cartella, o dal prossimo ripristino da essa.\nCopia "
                                       u"files"_s))
        << righe(detto);
    EXPECT_TRUE(QFile::exists(QDir(cartella).filePath(u"001copia.txt.nuovo"_s)));

    const QStringList dopo = esegui(copia(cartella, u"11:00"_s), u"d"_s);
    ASSERT_EQ(dopo.size(), 2) << righe(dopo);
    EXPECT_TRUE(
        dopo.first().startsWith(u"Errore: 75 - La copia dell'erogante 001 nella cartella '%1' era stata "
                                u"interrotta durante la sostituzione della copia precedente, e non è stato "
                                u"possibile completarla: il file 001ARC24.zdt non si può rinominare"_s.arg(cartella)))
        << righe(dopo);

    ASSERT_TRUE(QDir(ostacolo).removeRecursively());
    EXPECT_EQ(righe(esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r"_s)),
              righe(parole(u"ripristinoArchivi"_s, cartella, false)));
    EXPECT_EQ(insiemeIntero(u"r"_s), "nuovo");
    EXPECT_EQ(diversi(vivi(), archivi(nuovo)), "");
}

// A killed swap met by an account that may only read the set folder: its restore and its import say that a backup of
// the employer there was interrupted and who can end it, and write nothing, there or in the data folder; a backup by
// an account that may write the folder then ends it.
TEST_F(SostituzioneInsieme, AnAccountThatMayOnlyReadTheFolderRestoresNothingAndWritesNothing)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    ASSERT_TRUE(copiaUccisa(12));
    // The set folder, which it may only read.
    apriAltroUtente();
    ASSERT_EQ(::chmod(QFile::encodeName(cartella).constData(), 0755), 0);
    const auto fotografia = [&] { return SostituzioneInsieme::fotografia({cartella, dirDati()}); };
    const std::string prima = fotografia();
    const QMap<QString, QString> viviPrima = vivi();
    for (const QString& chi : {u"ripristinoArchivi"_s, u"importazione"_s}) {
        SCOPED_TRACE(chi.toStdString());
        Figlio lettore{chi, 1, cartella};
        lettore.lanciatore = altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
        lettore.programma = altro.programma();
        const QString operazione = chi == u"importazione"_s ? u"importazione dell'erogante 001 non eseguita"_s
                                                            : u"ripristino dell'erogante 001 non eseguito"_s;
        QStringList attesi{
            domanda(chi),
            u"Errore: 75 - Una copia dell'erogante 001 nella cartella %1 è stata interrotta durante la sostituzione "
            u"della copia precedente, e questo utente non può scrivere nella cartella per completarla: %2. La completa "
            u"una copia dell'erogante 001 in questa cartella eseguita da un utente che può scrivere nella cartella.\n"
            u"Copia files\nErogante 001: archivi come prima."_s.arg(cartella, operazione)};
        // The restore's refusal is its own box; the import closes with its box.
        if (chi == u"importazione"_s)
            attesi << u"Errori durante il ripristino o ripristino non eseguito!\nEroganti non elaborati: 001"_s;
        EXPECT_EQ(righe(esegui(lettore, u"l"_s)), righe(attesi));
        EXPECT_EQ(fotografia(), prima);
        EXPECT_EQ(diversi(vivi(), viviPrima), "");
    }
    EXPECT_EQ(righe(esegui(copia(cartella, u"10:00"_s), u"c"_s)), righe({Eseguite}));
    EXPECT_EQ(insiemeIntero(u"dopo"_s), "nuovo");
}

// A backup into a set folder this clerk's account may not write, by the folder's mode or its immutable flag, where a
// killed run left the folder's mark open to every account: with the employer's set there, its first member is refused;
// with no set there, the label; the attendance archive's export, its member; with the safety copies' folder closed
// instead, the compaction's safety copy. The words name that file and why, in the program's words, and nothing is
// left in the set folder or changed in the archives.
TEST_F(SostituzioneInsieme, ABackupIntoAFolderThisAccountMayNotWriteNamesWhatItCouldNotWrite)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    const auto chiusaLa = [](const QString& c) {
        return u"accesso negato alla cartella %1: chiedere all'ufficio di dare al gruppo degli utenti del programma "
               u"l'accesso in scrittura a questa cartella"_s.arg(c);
    };
    const QString chiusa = chiusaLa(cartella);
    const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
    const QStringList sicurezza = QDir(bak).entryList({u"001ARC04-*.bak"_s}, QDir::Files);
    ASSERT_EQ(sicurezza.size(), 1) << QDir(bak).entryList(QDir::Files).join(u' ').toStdString();
    const QString compattazione = u"Errore: 75 - Impossibile creare il file '%1/%2': %3.\nCompattazione database"_s.arg(
        bak, sicurezza.first(), chiusaLa(bak));
    const QString membro = u"Errore: 75 - La copia dell'erogante 001 nella cartella '%1' non è riuscita.\nIl file "
                           u"001ARC04.zdt non si può scrivere: %2.\nLa copia precedente dell'erogante in questa "
                           u"cartella è rimasta com'era.\nRipetere la copia.\nCopia files"_s.arg(cartella, chiusa);
    const QString etichetta =
        u"Errore: 75 - Impossibile scrivere il file '%1/001copia.txt': %2."_s.arg(cartella, chiusa);
    const QString esportato = u"Errore: 75 - Impossibile copiare '%1/001ARC09.zdt' in '%2/001ARC09.zdt': %3.\nCopia "
                              u"files"_s.arg(CartellaZipFiles(), cartella, chiusa);
    const struct Caso {
        const char* nome;
        const char16_t* azione;
        bool insieme;      // the employer's set there, with its label
        bool immutabile;   // the folder's flag, else its mode
        QString chiusa;    // the folder closed
        QString detto;     // the first box
    } casi[] = {
        {"mode, set there", u"copia", true, false, cartella, membro},
        {"mode, no set there", u"copia", false, false, cartella, etichetta},
        {"immutable, set there", u"copia", true, true, cartella, membro},
        {"export, mode", u"esportazione", true, false, cartella, esportato},
        {"safety copies' folder, mode", u"copia", true, false, bak, compattazione},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ricomincia();
        apriAltroUtente();
        if (!c.insieme) {
            for (const QString& f : QDir(cartella).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::remove(QDir(cartella).filePath(f)));
        }
        if (c.chiusa == cartella) {
            QFile segno(SegnoCartellaCopia(cartella));
            ASSERT_TRUE(segno.open(QIODevice::WriteOnly));
            segno.close();
            ASSERT_EQ(::chmod(QFile::encodeName(SegnoCartellaCopia(cartella)).constData(), 0666), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(c.chiusa).constData(), c.immutabile ? 0777 : 0755), 0);
        const auto apri = qScopeGuard([&] { ::chmod(QFile::encodeName(c.chiusa).constData(), 0777); });
        std::optional<CartellaImmutabile> fissa;
        if (c.immutabile && !fissa.emplace(c.chiusa)) {
            std::printf("%s: il flag immutabile non si può dare alla cartella, caso saltato\n", c.nome);
            continue;
        }
        const std::string prima = fotografia({cartella});
        const QMap<QString, QString> viviPrima = vivi();
        Figlio f = copia(cartella, u"10:00"_s);
        f.azione = QString::fromUtf16(c.azione);
        f.lanciatore = altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
        f.programma = altro.programma();
        const QStringList detto = esegui(f, u"c"_s);
        ASSERT_FALSE(detto.isEmpty());
        EXPECT_EQ(detto.first().toStdString(), c.detto.toStdString()) << righe(detto);
        EXPECT_EQ(fotografia({cartella}), prima);
        EXPECT_EQ(diversi(vivi(), viviPrima), "");
        nienteDiLavoro();
    }
}

// A swap an earlier version of the program was killed in (its label and the first earlier members aside, the new
// members waiting beside them, no list of which is whose): a restore says that the folder holds no whole set and how
// to get out of it, never that the label is missing, and restores nothing; the next backup there leaves one whole set
// with its label and nothing of the earlier version's.
TEST_F(SostituzioneInsieme, ASwapAnEarlierVersionLeftHalfMadeIsSaidAndEndedByTheNextBackup)
{
    const QString sola = cartellaVuota(u"sola-nuova"_s);
    ASSERT_EQ(righe(esegui(copia(sola, u"10:00"_s), u"s"_s)), righe({Eseguite}));
    const QDir c(cartella);
    for (const QString& f : QDir(sola).entryList({u"*.zdt"_s}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(sola).filePath(f), c.filePath(f + u".nuovo"_s))) << f.toStdString();
    for (const QString& f : {u"001copia.txt"_s, u"001ARC01.zdt"_s, u"001ARC04.zdt"_s})
        ASSERT_TRUE(QFile::rename(c.filePath(f), c.filePath(f + u".vecchio"_s))) << f.toStdString();
    const QMap<QString, QString> viviPrima = vivi();

    EXPECT_EQ(righe(esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r"_s)),
              righe({domanda(u"ripristinoArchivi"_s),
                     u"La copia dell'erogante 001 nella cartella '%1' è stata interrotta da una versione precedente "
                     u"del programma mentre sostituiva la copia precedente: la cartella non contiene una copia "
                     u"intera dell'erogante e non può essere ripristinata.\nEseguire di nuovo la copia "
                     u"dell'erogante in questa cartella, oppure ripristinare da un'altra copia."_s.arg(cartella)}));
    EXPECT_EQ(diversi(vivi(), viviPrima), "");
    for (const QString& f : {u"001copia.txt.vecchio"_s, u"001ARC01.zdt.vecchio"_s, u"001ARC04.zdt.vecchio"_s})
        EXPECT_TRUE(QFileInfo(c.filePath(f)).isFile()) << f.toStdString();

    EXPECT_EQ(righe(esegui(copia(cartella, u"10:00"_s), u"c"_s)), righe({Eseguite}));
    EXPECT_EQ(insiemeIntero(u"dopo"_s), "nuovo");
    EXPECT_EQ(righe(esegui({u"ripristinoArchivi"_s, 1, cartella}, u"r2"_s)),
              righe(parole(u"ripristinoArchivi"_s, cartella, false)));
    EXPECT_EQ(diversi(vivi(), archivi(nuovo)), "");
}

} // namespace

// Two runs of one program at once (two drivers, or a driver and a step that makes its own folder): the second's
// cleaning of leftovers leaves the first's folder alone, as it does another program's.
TEST(CartellaOperazioneStessoProgramma, AFolderOfALiveRunOfThisProcessIsNoLeftover)
{
    QTemporaryDir dati;
    ASSERT_TRUE(dati.isValid());
    CartellaOperazione prima(dati.path());
    ASSERT_TRUE(prima.valida());
    {
        QFile f(prima.file(u"001ARC04.mdk"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        CartellaOperazione seconda(dati.path());
        ASSERT_TRUE(seconda.valida());
        EXPECT_TRUE(QFileInfo::exists(prima.file(u"001ARC04.mdk"_s)));
    }
    CartellaOperazione::EliminaAbbandonate(dati.path());
    EXPECT_TRUE(QFileInfo::exists(prima.file(u"001ARC04.mdk"_s)));
    EXPECT_TRUE(prima.elimina());
    EXPECT_EQ(QDir(dati.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The question on the room of the disk waits for the clerk with the set folder let go (no other clerk's copy waits on
// it); after his Yes the folder is taken again and the set written, after his No it stays free.
TEST_F(InsiemeCopiaTest, TheQuestionOnTheRoomIsAskedWithTheSetFolderLetGo)
{
    ASSERT_TRUE(preparaEComprimi());
    ASSERT_TRUE(CreaEtichetta(ctx, true));
    const QString segno = SegnoCartellaCopia(copie);
    for (const bool si : {false, true}) {
        SCOPED_TRACE(si ? "Si" : "No");
        ASSERT_TRUE(PrendiCartellaCopia(ctx));
        ASSERT_TRUE(QFile::exists(segno));
        // More than any disk has free.
        stato.TotaleByteCompressi = 1e15;
        std::optional<bool> tenuta;
        Fake::messaggi().alMostrare = [&](const Servizi::Messaggio&) {
            tenuta = QFile::exists(segno) || stato.SegnoCartellaCopia != nullptr;
        };
        Fake::messaggi().rispondi(si ? Servizi::Risposta::Si : Servizi::Risposta::No);
        EXPECT_EQ(CopiaFiles(ctx, 1), si);
        Fake::messaggi().alMostrare = {};
        EXPECT_EQ(tenuta, std::optional<bool>(false));
        EXPECT_EQ(stato.SegnoCartellaCopia != nullptr, si);
        EXPECT_EQ(QFile::exists(segno), si);
        EXPECT_EQ(QFile::exists(QDir(copie).filePath(u"001ARC04.zdt"_s)), si);
        LasciaCartellaCopia(stato);
    }
    EXPECT_FALSE(QFile::exists(segno));
}

// A mark of the set folder that cannot be made (here a folder stands in its place) is nobody's backup: said with its
// file and why, never as another backup writing there.
TEST_F(InsiemeCopiaTest, ASetFolderMarkThatCannotBeMadeIsNotAnotherBackup)
{
    const QString segno = SegnoCartellaCopia(copie);
    ASSERT_TRUE(QDir().mkpath(segno));
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(PrendiCartellaCopia(ctx));
    EXPECT_EQ(stato.SegnoCartellaCopia, nullptr);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const QString testo = Fake::messaggi().ultimo();
    EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(segno))) << testo.toStdString();
    EXPECT_FALSE(testo.contains(u"in uso da un'altra copia"_s)) << testo.toStdString();
    QDir(segno).removeRecursively();
    EXPECT_TRUE(PrendiCartellaCopia(ctx));
    LasciaCartellaCopia(stato);
}
