// A backup whose compaction or work copies in the data folder fail says the file or the folder and why once: no room
// in a box with the folder and the room needed and free, after which no further employer is copied; a read the system
// refuses, or damage met deep inside an archive, in the closing words, which say that the set stayed as it was.

#include "FinestraOperazioni.h"
#include "data/AttesaArchivi.h"
#include "platform/Percorsi.h"
#include "support/ArchivioDanneggiato.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

std::string righe(const QStringList& testi) { return testi.join(u"\n--\n"_s).toStdString(); }

const QString Eseguite = u"Operazioni eseguite."_s;

class CopieLavoro : public OperazioniArchiviMenu {
protected:
    QString archivio(short numero, short erogante = 1) const { return PercorsoArchivio(erogante, numero); }

    // The program ended, its connections closed, as before a file is changed from outside it.
    void esci()
    {
        if (!principale_)
            return;
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }
    // The backup of the employers at these rows into `copie` through the archive window; what it said.
    QStringList copia(std::initializer_list<int> righe = {0})
    {
        apri(u"mnuOA(4)"_s);
        scegli(righe);
        percorsoOperazione(copie);
        Fake::messaggi().mostrati.clear();
        premi(2);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detto;
    }
    // The set folder's files of every employer.
    QMap<QString, QByteArray> insiemi() const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(copie))
            c.insert(f, contenuto(QDir(copie).filePath(f)));
        return c;
    }
    // The closing words of a backup of employer 1 alone that stopped before its set, with what they say of the cause.
    static QString chiusura(const QString& perche)
    {
        return u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\nErogante 001: copia non "
               u"eseguita, la copia già presente nella cartella è rimasta com'era."_s
               + (perche.isEmpty() ? QString() : u'\n' + perche);
    }
    // Rows the compaction keeps and compression cannot shrink, after every other row of the archive.
    static void zavorra(const QString& archivio, int blocchi)
    {
        Connessione cn = ApriConnessione(archivio);
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Zavorra (x BLOB)"_s));
        QRandomGenerator caso(7);
        for (int i = 0; i < blocchi; ++i) {
            QByteArray blocco(128 * 1024, Qt::Uninitialized);
            caso.fillRange(reinterpret_cast<quint32*>(blocco.data()), blocco.size() / 4);
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Zavorra VALUES (?)"_s, {blocco}));
        }
    }
};

// --- No room for the work copies -----------------------------------------------------------------------------------

// The child of the test below: the data folder on the small disk at VARNEL_PROVA_PICCOLO, with sets of employers 1 and
// 2 in the set folder; employer 1's 04 and 09 each about 2 MB. Then a backup of both with room on that disk for the
// compaction of each archive (its journal) but not for all of employer 1's work copies.
TEST_F(CopieLavoro, DISABLED_CopiaConCopieLavoroSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    eroganti({{1, {4, 5, 7, 9}}, {2, {4, 5, 7, 9}}});
    for (const short n : {4, 9})
        zavorra(archivio(n), 16);
    for (const QString& f : fileIn(dirDati()))
        ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(f), QDir(piccolo).filePath(f))) << f.toStdString();
    ASSERT_TRUE(ApriConnessione(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s))
                    .esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {piccolo}));
    DirDati = piccolo;
    ASSERT_EQ(copia({0, 1}), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insiemi();
    ASSERT_TRUE(prima.contains(u"001ARC09.zdt"_s) && prima.contains(u"002copia.txt"_s));
    const QDir bak(QDir(cartellaProgramma()).filePath(u"BakFiles"_s));
    for (const QString& f : bak.entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(bak.filePath(f)));
    const QMap<QString, QByteArray> archivi2{{u"04"_s, contenuto(archivio(4, 2))},
                                             {u"09"_s, contenuto(archivio(9, 2))}};

    // Room for one large archive and a half: each compaction's journal fits, the copies of 04 and 09 together do not.
    const qint64 grande = QFileInfo(archivio(9)).size();
    ASSERT_GE(grande, 2 * 1024 * 1024);
    QFile zavorraDisco(QDir(piccolo).filePath(u"zavorra"_s));
    ASSERT_TRUE(zavorraDisco.open(QIODevice::WriteOnly));
    const QByteArray blocco(4096, 'z');
    while (QStorageInfo(piccolo).bytesAvailable() > grande * 3 / 2 && zavorraDisco.write(blocco) == blocco.size())
        zavorraDisco.flush();
    zavorraDisco.close();

    const QStringList detto = copia({0, 1});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    static const QRegularExpression spazio(
        u"^Errore: 61 - Spazio insufficiente sul disco della cartella '(.*)' per la copia di lavoro dell'archivio "
        u"001ARC09\\.mdb: servono (\\d+) MB, liberi (\\d+) (KB|MB)\\. Liberare spazio sul disco e ripetere "
        u"l'operazione\\.\nAggiornamento Database$"_s);
    const auto m = spazio.match(detto[0]);
    ASSERT_TRUE(m.hasMatch()) << righe(detto);
    EXPECT_EQ(m.captured(1), QDir::toNativeSeparators(piccolo));
    EXPECT_GT(m.captured(2).toLongLong() * 1024, m.captured(3).toLongLong() * (m.captured(4) == u"MB"_s ? 1024 : 1));
    EXPECT_EQ(righe({detto[1]}),
              righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001, 002\nErogante 001: "
                     u"copia non eseguita, la copia già presente nella cartella è rimasta com'era.\nErogante 002: "
                     u"copia non eseguita, la copia già presente nella cartella è rimasta com'era."_s}));
    EXPECT_TRUE(insiemi() == prima);
    // Employer 1's archives were compacted; none of employer 2's was, nor changed.
    const QStringList copieSicurezza = bak.entryList(QDir::Files);
    EXPECT_EQ(copieSicurezza.filter(QRegularExpression(u"^001ARC"_s)).size(), 4) << righe(copieSicurezza);
    EXPECT_EQ(copieSicurezza.filter(QRegularExpression(u"^002ARC"_s)), QStringList{}) << righe(copieSicurezza);
    for (auto it = archivi2.cbegin(); it != archivi2.cend(); ++it)
        EXPECT_TRUE(contenuto(archivio(it.key().toShort(), 2)) == it.value()) << it.key().toStdString();
    // The run's work folder went with its copies.
    EXPECT_EQ(QDir(piccolo).entryList({u"Lavoro-*"_s}, QDir::Dirs | QDir::Hidden), QStringList{});
}

// A backup of employers 1 and 2 on a data folder's disk without room for employer 1's work copies says the folder and
// the room once, copies no further employer, and its closing words say that each set stayed, as the folder holds it.
TEST_F(CopieLavoro, ABackupWithoutRoomForItsWorkCopiesSaysItOnceAndCopiesNoFurtherEmployer)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"CopieLavoro.DISABLED_CopiaConCopieLavoroSuDiscoPiccolo"_s,
                                                      {{piccolo, 24 * 1024}}, {{u"VARNEL_PROVA_PICCOLO"_s, piccolo}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

// --- Reads the system refuses ----------------------------------------------------------------------------------------

// In a child process, with the library that makes the system refuse reads preloaded: the backup of employer 1 into
// VARNEL_PROVA_COPIE, with the program folder VARNEL_PROVA_PROGRAMMA; prints "detto:" and its boxes.
TEST_F(CopieLavoro, DISABLED_CopiaConLettureRifiutate)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    copie = qEnvironmentVariable("VARNEL_PROVA_COPIE");
    avvia();
    std::printf("detto:%s\n", copia().join(u'|').toUtf8().toPercentEncoding("|:").constData());
}

struct Rifiuto {
    const char* nome;
    QString file;   // whose reads the system refuses
    bool mezzo;     // from a page in its middle, else from its first byte
};

void PrintTo(const Rifiuto& r, std::ostream* os) { *os << r.nome; }

class CopieLavoroLetture : public CopieLavoro, public ::testing::WithParamInterface<Rifiuto> {};

INSTANTIATE_TEST_SUITE_P(Casi, CopieLavoroLetture,
                         ::testing::Values(Rifiuto{"theAttendanceArchivesWorkCopy", u"001ARC09.mdk"_s, false},
                                           Rifiuto{"theWorkerArchiveAtTheCompaction", u"001ARC04.mdb"_s, true}),
                         [](const ::testing::TestParamInfo<Rifiuto>& i) { return std::string(i.param.nome); });

// The system refuses the reads of a file the backup reads whole (a work copy it checks, an archive it compacts): one
// box, the closing words, saying that the set stayed and the read error of the file, never damage; the set and the
// archive byte for byte.
TEST_P(CopieLavoroLetture, AreSaidOnceInTheClosingWordsAsTheFilesReadErrorAndTheSetStays)
{
    const Rifiuto& r = GetParam();
    eroganti({{1, {9}}});
    ArchivioDanneggiato::ConRighe(archivio(9));
    // Rows after the worker archive's own: the opening of the employer reads none of them.
    ArchivioDanneggiato::ConRighe(archivio(4));
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insiemi();
    // An archive of the data folder whose reads are refused is not compacted either.
    const bool archivioDati = QFileInfo::exists(dati(r.file));
    const QByteArray primaFile = archivioDati ? contenuto(dati(r.file)) : QByteArray();
    esci();

    const qint64 pagina = r.mezzo ? ArchivioDanneggiato::Dettaglio::DimensionePagina(dati(r.file)) : 0;
    const qint64 da = r.mezzo ? QFileInfo(dati(r.file)).size() / pagina / 2 * pagina : 0;
    const EsitoFiglio figlio = EseguiFiglio(
        u"CopieLavoro.DISABLED_CopiaConLettureRifiutate"_s,
        {{u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
         // A build with the address sanitizer takes a library preloaded before its own.
         {u"ASAN_OPTIONS"_s, qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
         {u"VARNEL_PROVA_EIO_FILE"_s, r.file},
         {u"VARNEL_PROVA_EIO_DA"_s, QString::number(da)},
         {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
         {u"VARNEL_PROVA_COPIE"_s, copie}});
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    const QStringList detto =
        QString::fromUtf8(QByteArray::fromPercentEncoding(figlio.uscita.mid(i + 6).section(u'\n', 0, 0).toUtf8()))
            .split(u'|');
    // The work copy lies in the run's own folder, whose name is the run's.
    QString file = dati(r.file);
    if (r.file.endsWith(u".mdk"_s)) {
        const QRegularExpression cartellaRun(u"[/\\\\](Lavoro-[0-9a-fA-F]+)[/\\\\]"_s
                                             + QRegularExpression::escape(r.file));
        const QString lavoro = cartellaRun.match(detto.join(u'\n')).captured(1);
        ASSERT_FALSE(lavoro.isEmpty()) << righe(detto);
        file = QDir(dati(lavoro)).filePath(r.file);
    }
    EXPECT_EQ(
        righe(detto),
        righe({chiusura(TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(file), FormaErrore::Descrizione))}));
    EXPECT_TRUE(insiemi() == prima);
    if (archivioDati) {
        EXPECT_TRUE(contenuto(dati(r.file)) == primaFile);
    }
}

// --- Damage deep inside an archive -----------------------------------------------------------------------------------

// An archive of employer 1 with one page deep inside spoilt after his set was made, which only a read of the whole file
// meets (the compaction's): one box, the closing words, saying that the set stayed and naming the archive as damaged in
// its own words; the set and the archive byte for byte.
TEST_F(CopieLavoro, DamageDeepInsideAnArchiveIsSaidOnceInTheClosingWordsAndTheSetStays)
{
    const struct {
        const char* nome;
        short numero;
    } casi[] = {{"theAnnualArchive", 10}, {"theWorkerArchive", 4}};
    eroganti({{1, {9, 10}}});
    for (const short n : {4, 10})
        ArchivioDanneggiato::ConRighe(archivio(n));
    esci();
    QMap<short, QByteArray> sani;
    for (const short n : {4, 10})
        sani.insert(n, contenuto(archivio(n)));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const short n : {4, 10})
            scrivi(archivio(n), sani.value(n));
        ASSERT_EQ(copia(), QStringList{Eseguite});
        const QMap<QString, QByteArray> prima = insiemi();
        esci();
        ArchivioDanneggiato::Danneggia(archivio(c.numero), ArchivioDanneggiato::Danno::PaginaGuasta);
        const QByteArray danneggiato = contenuto(archivio(c.numero));
        const QString parole = c.numero == 10 ? TestoArchivioPresenzeDanneggiato(archivio(c.numero))
                                              : TestoArchivioDanneggiato(archivio(c.numero));
        EXPECT_EQ(righe(copia()), righe({chiusura(parole)}));
        EXPECT_TRUE(insiemi() == prima);
        EXPECT_TRUE(contenuto(archivio(c.numero)) == danneggiato);
        esci();
    }
}

} // namespace
