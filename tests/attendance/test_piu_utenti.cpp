// Two clerks on one data folder, each in a process of his own: this test program runs a second copy of itself
// (one of the disabled tests below, by name) on the same data folder, as a second clerk's program would, and
// both call what the windows call.

#include "attendance/MainGesPre.h"
#include "attendance/SalvaPresenze.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/CodiciLiberi.h"
#include "masterdata/SchedaPercipiente.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "support/AmbienteProgramma.h"
#include "support/Figlio.h"
#include "support/PresaProva.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

using namespace Qt::StringLiterals;

inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// What the two processes share: the data folder, and a folder for their signals and reports.
constexpr char DatiCondivisi[] = "VARNEL_PROVA_DATI";
constexpr char Segnali[] = "VARNEL_PROVA_SEGNALI";

const ChiavePeriodo Mese = u"04/2024"_s;

void apriErogante1(const QString& dati)
{
    DirDati = dati;
    CodErogConnesso = 1;
    EXPECT_TRUE(ApriConnessioniERO(-1));
    PathARC09 = PercorsoArchivio(1, 9);
}



void aggiungi(const QString& file, const QString& riga)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append | QIODevice::Text));
    f.write(riga.toUtf8() + '\n');
}

QStringList righeFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The month of worker `dipendente` as save number `n` writes it: three reasons, day 1 holding n.
QList<RigaPresenze> righeSalvataggio(int n)
{
    QList<RigaPresenze> righe;
    for (int codi = 1; codi <= 3; ++codi) {
        RigaPresenze r{QString::number(codi), {}, {}, QStringList(31, QString())};
        r.celle[0] = QString::number(n);
        righe << r;
    }
    return righe;
}

// The first free worker code, as the new-code picker shows it.
qint64 primoCodiceLibero()
{
    const auto inUso = CodiciInUso(CercaPercipiente);
    EXPECT_TRUE(inUso);
    return inUso ? CodiciLiberi(CercaPercipiente, *inUso).value(0).toLongLong() : 0;
}

// Rounds of worker creations beside the other clerk: in each round this clerk picks the first free code, waits
// until the other has picked his, and creates; a code taken meanwhile is answered with OK to the proposal.
// The codes created go into the signals folder ("<io>.creati"); any message other than a proposal fails.
void creaAGiri(const QString& segnali, const QString& io, const QString& altro, int giri)
{
    const QRegularExpression proposta(
        u"^Il codice \\d{5} è stato appena assegnato da un altro utente: si propone il codice \\d{5}\\.$"_s);
    for (int giro = 1; giro <= giri; ++giro) {
        for (int i = 0; i < 3; ++i)
            Fake::messaggi().rispondi(Servizi::Risposta::Ok);
        const qint64 creato = CreazioneDipendente([&] {
            const qint64 scelto = primoCodiceLibero();
            Segnala(QDir(segnali).filePath(u"%1-%2"_s.arg(io).arg(giro)));
            EXPECT_TRUE(AttendiSegnale(QDir(segnali).filePath(u"%1-%2"_s.arg(altro).arg(giro))));
            return scelto;
        });
        ASSERT_GT(creato, 0) << giro << " " << Fake::messaggi().ultimo().toStdString();
        aggiungi(QDir(segnali).filePath(io + u".creati"_s), QString::number(creato));
    }
    for (const QString& testo : Fake::messaggi().testi())
        EXPECT_TRUE(proposta.match(testo).hasMatch()) << testo.toStdString();
    aggiungi(QDir(segnali).filePath(io + u".proposte"_s), QString::number(Fake::messaggi().mostrati.size()));
}

constexpr int Giri = 8;

} // namespace

// --- The second clerk -------------------------------------------------------------------------------------------

// Run only by the tests below, as the second clerk's process.
class SecondoUtente : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        dati_ = qEnvironmentVariable(DatiCondivisi);
        segnali_ = qEnvironmentVariable(Segnali);
        ASSERT_FALSE(dati_.isEmpty());
        ASSERT_FALSE(segnali_.isEmpty());
        apriErogante1(dati_);
        ASSERT_TRUE(cnARC04.aperta());
    }
    void TearDown() override
    {
        (void)ApriConnessioniERO(0);
        AmbienteTest::TearDown();
    }

    QString dati_, segnali_;
};

// Saves of the month, each of another worker, until told to stop; each reported as the user would see it.
TEST_F(SecondoUtente, DISABLED_SalvaMesi)
{
    const QString rapporto = QDir(segnali_).filePath(u"salvataggi"_s);
    Segnala(QDir(segnali_).filePath(u"pronto"_s));
    for (int n = 1; n <= 2000 && !QFile::exists(QDir(segnali_).filePath(u"basta"_s)); ++n) {
        Fake::messaggi().mostrati.clear();
        const qint32 dipendente = 1000 + n;
        const bool fatto = SalvaPresenzeMese(PathARC09, Mese, {dipendente}, dipendente, righeSalvataggio(n), nullptr);
        QString esito = fatto ? u"fatto"_s : u"fallito"_s;
        if (!Fake::messaggi().mostrati.isEmpty())
            esito += u' ' + Fake::messaggi().ultimo().replace(u'\n', u'|');
        aggiungi(rapporto, u"%1 %2"_s.arg(n).arg(esito));
        // A clerk's saves come one after another, not in a tight loop.
        QThread::msleep(2);
    }
}

TEST_F(SecondoUtente, DISABLED_CreaDipendenti) { creaAGiri(segnali_, u"secondo"_s, u"primo"_s, Giri); }

// Holds one archive of employer 1 (VARNEL_PROVA_ARCHIVIO) for the first clerk's save to meet: by compacting it
// (VARNEL_PROVA_MODO "compatta"), slowed down at its first step so that its lock lasts well beyond the busy
// timeout, as on a large archive; otherwise under a plain exclusive lock until told to let go.
TEST_F(SecondoUtente, DISABLED_TieneArchivio)
{
    const QString nome = qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO");
    if (qEnvironmentVariable("VARNEL_PROVA_MODO") == u"compatta"_s) {
        bool fermata = false;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto != u"CompattaDatabase:vacuum"_s || fermata)
                return;
            fermata = true;
            Segnala(QDir(segnali_).filePath(u"tenuto"_s));
            QThread::msleep(7000);
        });
        EXPECT_TRUE(CompattaDatabase(dati_, QFileInfo(nome).completeBaseName())) << Fake::messaggi().ultimo().toStdString();
        PuntiControllo::Installa({});
        EXPECT_TRUE(fermata);
        return;
    }
    Connessione cn = ApriConnessione(QDir(dati_).filePath(nome));
    ASSERT_TRUE(cn.esegui(u"BEGIN EXCLUSIVE"_s));
    Segnala(QDir(segnali_).filePath(u"tenuto"_s));
    EXPECT_TRUE(AttendiSegnale(QDir(segnali_).filePath(u"basta"_s)));
    EXPECT_TRUE(cn.esegui(u"ROLLBACK"_s));
}

// Opens employer 1's attendance archive, missing, as an attendance window does, stopped between its copy of the
// template and its landing until the first clerk has saved into the archive he made; then saves of its own.
TEST_F(SecondoUtente, DISABLED_ApreLePresenzeMancanti)
{
    // The templates of the first clerk's program folder.
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != u"ArchivioMancante:copiato"_s)
            return;
        Segnala(QDir(segnali_).filePath(u"copiato"_s));
        EXPECT_TRUE(AttendiSegnale(QDir(segnali_).filePath(u"salvati"_s)));
    });
    EXPECT_TRUE(VerificaArchivio(1, PathARC09, 9)) << Fake::messaggi().ultimo().toStdString();
    PuntiControllo::Installa({});
    for (int n = 11; n <= 20; ++n)
        EXPECT_TRUE(SalvaPresenzeMese(PathARC09, Mese, {1000 + n}, 1000 + n, righeSalvataggio(n), nullptr))
            << n << " " << Fake::messaggi().ultimo().toStdString();
}

// --- The first clerk --------------------------------------------------------------------------------------------

class PiuUtenti : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        apriErogante1(dirDati());
        ASSERT_TRUE(cnARC04.aperta());
        ASSERT_TRUE(CopiaModelloProva(1, 9));
        segnali_ = percorso(u"segnali"_s);
        QDir().mkpath(segnali_);
    }
    void TearDown() override
    {
        if (secondo_.state() != QProcess::NotRunning) {
            secondo_.kill();
            secondo_.waitForFinished();
        }
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    void avviaSecondo(const QString& test, const QMap<QString, QString>& variabili = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(DatiCondivisi), dirDati());
        env.insert(QString::fromLatin1(Segnali), segnali_);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        for (auto it = variabili.cbegin(); it != variabili.cend(); ++it)
            env.insert(it.key(), it.value());
        secondo_.setProcessEnvironment(env);
        secondo_.setProcessChannelMode(QProcess::MergedChannels);
        secondo_.start(QCoreApplication::applicationFilePath(),
                       {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=SecondoUtente.DISABLED_"_s + test});
        ASSERT_TRUE(secondo_.waitForStarted());
    }
    void attendiSecondo()
    {
        ASSERT_TRUE(secondo_.waitForFinished(180000));
        const QString uscita = QString::fromLocal8Bit(secondo_.readAll());
        EXPECT_EQ(secondo_.exitStatus(), QProcess::NormalExit) << uscita.toStdString();
        EXPECT_EQ(secondo_.exitCode(), 0) << uscita.toStdString();
        EXPECT_TRUE(uscita.contains(u"[  PASSED  ] 1 test"_s)) << uscita.toStdString();
    }
    QString segnale(const QString& nome) const { return QDir(segnali_).filePath(nome); }

    QString segnali_;
    QProcess secondo_;
};

// One clerk compacts the attendance archive (as the compaction and every backup do) while the other saves months:
// every save reported done is in the archive afterwards; a save that could not wait says the archive is busy.
TEST_F(PiuUtenti, CompactionBesideSavesLosesNoSaveReportedDone)
{
    {
        // Other months of many workers, so that each compaction takes a while.
        Connessione cn = ApriConnessione(PathARC09);
        Transazione t(cn);
        for (int dip = 1; dip <= 300; ++dip)
            for (int codi = 1; codi <= 20; ++codi)
                ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01, g02) "
                                      "VALUES ('03/2024', ?, ?, '8', '8')"_s,
                                      {dip, codi}));
        ASSERT_TRUE(t.commit());
    }
    avviaSecondo(u"SalvaMesi"_s);
    ASSERT_TRUE(AttendiSegnale(segnale(u"pronto"_s)));
    int compattazioni = 0, occupate = 0;
    const QDeadlineTimer minimo(3000), fine(60000);
    while ((!minimo.hasExpired() || compattazioni < 5) && !fine.hasExpired() && secondo_.state() == QProcess::Running) {
        Fake::messaggi().mostrati.clear();
        bool occupato = false;
        if (CompattaDatabase(dirDati(), u"001ARC09"_s, &occupato)) {
            ++compattazioni;
        } else {
            EXPECT_TRUE(occupato) << Fake::messaggi().ultimo().toStdString();
            ++occupate;
        }
    }
    Segnala(segnale(u"basta"_s));
    attendiSecondo();
    EXPECT_GT(compattazioni, 0);

    const QString occupato = TestoArchivioOccupato(PathARC09).replace(u'\n', u'|');
    const QStringList rapporto = righeFile(segnale(u"salvataggi"_s));
    ASSERT_FALSE(rapporto.isEmpty());
    Connessione cn = ApriConnessione(PathARC09);
    int fatti = 0;
    for (const QString& riga : rapporto) {
        const int n = riga.section(u' ', 0, 0).toInt();
        const QString esito = riga.section(u' ', 1);
        const auto rs = GetADOrs(u"SELECT Codi, g01, g02 FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                                 "ORDER BY Codi"_s,
                                 cn, nullptr, {Mese, 1000 + n});
        ASSERT_TRUE(rs);
        if (esito == u"fatto"_s) {
            ++fatti;
            ASSERT_EQ(rs->conteggio(), 3) << riga.toStdString();
            EXPECT_EQ(rs->valore(0, 1).toString(), QString::number(n)) << riga.toStdString();
            EXPECT_EQ(rs->valore(2, 2).toString(), u"0"_s) << riga.toStdString();
        } else {
            // Refused as busy, and nothing of it written.
            EXPECT_TRUE(esito.startsWith(u"fallito "_s + occupato)) << riga.toStdString();
            EXPECT_EQ(rs->conteggio(), 0) << riga.toStdString();
        }
    }
    EXPECT_GT(fatti, 0);
    EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cn)->valore(0, 0).toString(), u"ok"_s);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE Peri = '03/2024'"_s, cn)->valore(0, 0).toInt(), 6000);
    RecordProperty("compattazioni", compattazioni);
    RecordProperty("compattazioniOccupate", occupate);
    RecordProperty("salvataggi", static_cast<int>(rapporto.size()));
    RecordProperty("salvataggiFatti", fatti);
}

// Two clerks open employer 1 at once, its attendance archive missing: both make it from its template. The first
// lands his copy and saves into it before the second lands his: the second keeps the first's archive and opens it,
// so both work on one archive and every save reported done is in it.
TEST_F(PiuUtenti, AMissingArchiveMadeByTwoProgramsAtOnceKeepsEverySave)
{
    ASSERT_TRUE(QFile::remove(PathARC09));
    avviaSecondo(u"ApreLePresenzeMancanti"_s, {{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()}});
    ASSERT_TRUE(AttendiSegnale(segnale(u"copiato"_s)));
    ASSERT_TRUE(VerificaArchivio(1, PathARC09, 9)) << Fake::messaggi().ultimo().toStdString();
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(SalvaPresenzeMese(PathARC09, Mese, {1000 + n}, 1000 + n, righeSalvataggio(n), nullptr))
            << n << " " << Fake::messaggi().ultimo().toStdString();
    Segnala(segnale(u"salvati"_s));
    attendiSecondo();

    const QStringList archivi = QDir(dirDati())
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                                    .filter(QRegularExpression(u"ARC09|^Lavoro-"_s));
    EXPECT_EQ(archivi, QStringList{u"001ARC09.mdb"_s});
    Connessione cn = ApriConnessione(PathARC09);
    for (int n = 1; n <= 20; ++n) {
        const auto rs = GetADOrs(u"SELECT g01 FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? ORDER BY Codi"_s,
                                 cn, nullptr, {Mese, 1000 + n});
        ASSERT_TRUE(rs);
        ASSERT_EQ(rs->conteggio(), 3) << n;
        EXPECT_EQ(rs->valore(0, 0).toString(), QString::number(n));
    }
}

// Both clerks create a worker at the same time from the same free code, round after round: every creation gets
// a code of its own, proposed again when the other clerk took it first, and every record is whole.
TEST_F(PiuUtenti, ConcurrentWorkerCreationsGetDifferentCodes)
{
    avviaSecondo(u"CreaDipendenti"_s);
    creaAGiri(segnali_, u"primo"_s, u"secondo"_s, Giri);
    attendiSecondo();

    QList<qint64> creati;
    for (const QString& chi : {u"primo"_s, u"secondo"_s})
        for (const QString& riga : righeFile(segnale(chi + u".creati"_s)))
            creati << riga.toLongLong();
    ASSERT_EQ(creati.size(), 2 * Giri);
    EXPECT_EQ(QSet<qint64>(creati.cbegin(), creati.cend()).size(), 2 * Giri);
    // The first round both picked code 2: one of them was told and given another.
    const qint64 proposte = righeFile(segnale(u"primo.proposte"_s)).value(0).toLongLong()
                            + righeFile(segnale(u"secondo.proposte"_s)).value(0).toLongLong();
    EXPECT_GE(proposte, 1);
    Connessione cn04 = ApriConnessione(PathARC04);
    EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM AnaDP"_s, cn04)->valore(0, 0).toInt(), 1 + 2 * Giri);
    for (const auto& [percorso, tabella] : {std::pair{PathARC05, u"CodiciDP"_s}, std::pair{PathARC05, u"NumDP10"_s},
                                            std::pair{PathARC07, u"VarDP10"_s}}) {
        Connessione cn = ApriConnessione(percorso);
        for (qint64 codice : std::as_const(creati))
            EXPECT_EQ(GetADOrs(u"SELECT COUNT(*) FROM %1 WHERE CodDipendente = ?"_s.arg(tabella), cn, nullptr, {codice})
                          ->valore(0, 0)
                          .toInt(),
                      1)
                << tabella.toStdString() << " " << codice;
    }
}

// A save that meets an archive another clerk holds: while he compacts it (his backup, or the archive operation)
// the save waits for the compaction with the busy pointer and is done; held for any other reason beyond the busy
// timeout, it fails with the busy message naming that archive, also one attached to archive 04, and writes
// nothing. Saves of a worker's record (archive 04 with 05 and 07 attached) and of the attendance month (09).
TEST_F(PiuUtenti, ASaveWaitsForACompactionAndOtherwiseNamesTheBusyArchive)
{
    {
        // Enough rows that the compaction has many steps.
        Connessione cn = ApriConnessione(PathARC09);
        Transazione t(cn);
        for (int dip = 1; dip <= 100; ++dip)
            for (int codi = 1; codi <= 20; ++codi)
                ASSERT_TRUE(cn.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, g01) "
                                      "VALUES ('03/2024', ?, ?, '8')"_s,
                                      {dip, codi}));
        ASSERT_TRUE(t.commit());
    }
    struct Caso {
        const char16_t* archivio;
        bool compatta;   // else held under a plain lock
        bool scheda;     // a worker's record, else the month
    };
    const Caso casi[] = {{u"001ARC05.mdb", false, true}, {u"001ARC07.mdb", false, true},
                         {u"001ARC09.mdb", false, false}, {u"001ARC09.mdb", true, false},
                         {u"001ARC05.mdb", true, true}};
    int n = 0;
    for (const Caso& c : casi) {
        const QString archivio = QDir(dirDati()).filePath(QString::fromUtf16(c.archivio));
        const std::string caso = QString::fromUtf16(c.archivio).toStdString() + (c.compatta ? " compattato" : " tenuto");
        ++n;
        QFile::remove(segnale(u"tenuto"_s));
        QFile::remove(segnale(u"basta"_s));
        avviaSecondo(u"TieneArchivio"_s, {{u"VARNEL_PROVA_ARCHIVIO"_s, QString::fromUtf16(c.archivio)},
                                          {u"VARNEL_PROVA_MODO"_s, c.compatta ? u"compatta"_s : u"tieni"_s}});
        const QDeadlineTimer scadenza(60000);
        while (!QFile::exists(segnale(u"tenuto"_s)) && secondo_.state() == QProcess::Running && !scadenza.hasExpired())
            QThread::msleep(2);
        ASSERT_TRUE(QFile::exists(segnale(u"tenuto"_s))) << caso << QString::fromLocal8Bit(secondo_.readAll()).toStdString();

        Fake::messaggi().mostrati.clear();
        Fake::attesaAltrui() = {};
        int attese = 0, conClessidra = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto != u"AttesaArchivi:compattazione"_s)
                return;
            ++attese;
            if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
                ++conClessidra;
        });
        QString esito;
        const qint64 codice = 500 + n;
        if (c.scheda) {
            const EsitoCreazione e = CreaSchedaPercipiente(codice, u"primo"_s, QDate(2024, 4, 1));
            esito = e.esito ? u"fatto"_s : TestoMostraErrore(0, e.esito.errore());
        } else {
            const bool fatto =
                SalvaPresenzeMese(PathARC09, Mese, {static_cast<qint32>(codice)}, static_cast<qint32>(codice),
                                  righeSalvataggio(n), nullptr);
            esito = fatto ? u"fatto"_s : Fake::messaggi().ultimo();
        }
        PuntiControllo::Installa({});
        Segnala(segnale(u"basta"_s));
        attendiSecondo();
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << caso;

        const QString tabella = c.scheda ? u"AnaDP"_s : u"GesPresenzeLU"_s;
        Connessione cn = ApriConnessione(c.scheda ? PathARC04 : PathARC09);
        const int righe =
            GetADOrs(u"SELECT COUNT(*) FROM %1 WHERE CodDipendente = ?"_s.arg(tabella), cn, nullptr, {codice})
                ->valore(0, 0)
                .toInt();
        if (c.compatta) {
            EXPECT_EQ(esito, u"fatto"_s) << caso;
            EXPECT_GT(attese, 0) << caso;
            EXPECT_EQ(conClessidra, attese) << caso;
            // Told why it waits, and the notice gone once the archive is free.
            EXPECT_EQ(Fake::attesaAltrui().avvisi, QStringList{AttesaArchivi::TestoCompattazioneAltrui(archivio)}) << caso;
            EXPECT_FALSE(Fake::attesaAltrui().aperto) << caso;
            EXPECT_EQ(righe, c.scheda ? 1 : 3) << caso;
        } else {
            const QString occupato = TestoArchivioOccupato(archivio);
            EXPECT_TRUE(esito == occupato || esito.startsWith(occupato + u'\n')) << caso << " " << esito.toStdString();
            EXPECT_EQ(attese, 0) << caso;
            EXPECT_TRUE(Fake::attesaAltrui().avvisi.isEmpty()) << caso;
            EXPECT_EQ(righe, 0) << caso;
        }
        EXPECT_EQ(GetADOrs(u"PRAGMA integrity_check"_s, cn)->valore(0, 0).toString(), u"ok"_s) << caso;
    }
}
