// The restore of archives their employer does not have (employer 2's attendance archive moved out of the data folder,
// as the damage box's second way out says, and employer 1's annual one gone): nothing stands under such an archive's
// name until the set's archive lands there whole, after the run's marker names it. A run killed anywhere before that
// leaves nothing there, one killed after it is undone by the next start, and a file another program put there is
// left as it is.

#include "FinestraOperazioni.h"
#include "attendance/KovFrmPresenzeAnnuali.h"
#include "backup/OperazioniArchivi.h"
#include "data/FileSicuri.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "printing/Anteprima.h"
#include "printing/StampaLibroUnico.h"
#include "support/Figlio.h"
#include "support/Tastiera.h"

#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Texts and files compared so that a failure shows them.
std::string unite(const QStringList& testi) { return testi.join(u"\n--\n").toStdString(); }
std::string diversi(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b)
{
    QStringList nomi;
    for (const QString& k : QSet<QString>(a.keyBegin(), a.keyEnd()) + QSet<QString>(b.keyBegin(), b.keyEnd()))
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            nomi << k;
    nomi.sort();
    return nomi.join(u' ').toStdString();
}

class ArchiviMancanti : public OperazioniArchiviMenu {
protected:
    void TearDown() override
    {
        PuntiControllo::Installa({});
        SimulaDiscoPieno(-1);
        if (KovFrmPresenzeAnnuali* f = KovFrmPresenzeAnnuali::aperta())
            f->cmdPulsanti_Click(1);
        OperazioniArchiviMenu::TearDown();
    }

    QString presenze2() const { return PercorsoArchivio(2, 9); }
    QString annuale1() const { return PercorsoArchivio(1, 10); }
    // Where the archives moved out of the data folder are kept: what the sets hold of them.
    QString fuori(const QString& archivio) const { return percorso(u"fuori-"_s + QFileInfo(archivio).fileName()); }

    // The program ended, its connections closed, as before files are changed from outside it.
    void esci()
    {
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }

    // An operation of the archive window on the employers at these rows, its question answered Yes when asked.
    void opera(const QString& voce, int pulsante, std::initializer_list<int> righe, const QString& cartella,
               bool domanda)
    {
        apri(voce);
        scegli(righe);
        percorsoOperazione(cartella);
        if (domanda)
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::messaggi().mostrati.clear();
        premi(pulsante);
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QMap<QString, QByteArray> contenuti(const QString& cartella) const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(cartella))
            c.insert(f, contenuto(QDir(cartella).filePath(f)));
        return c;
    }

    // Employers 1 (with its attendance and annual archives) and 2 (with its workers), their sets in `copie`; then
    // employer 2's attendance archive and employer 1's annual one moved out of the data folder.
    void preparaInsiemi()
    {
        eroganti({{1, {9, 10}}, {2, {4, 5, 7, 9}}});
        ASSERT_NE(RigheQuery(PercorsoArchivio(2, 4), u"SELECT COUNT(*) FROM AnaDP"_s), QStringList{u"0"_s});
        opera(u"mnuOA(4)"_s, 2, {0, 1}, copie, false);
        ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
        ASSERT_TRUE(fileIn(copie).contains(u"002ARC09.zdt"_s));
        ASSERT_TRUE(fileIn(copie).contains(u"001ARC10.zdt"_s));
        esci();
        for (const QString& a : {presenze2(), annuale1()})
            ASSERT_TRUE(QFile::rename(a, fuori(a)));
    }

    // The restore of the employer's set by another process, which kills itself at `punto` ("name:n").
    EsitoFiglio ripristinoUcciso(int codice, const QString& punto)
    {
        return EseguiFiglio(u"FiglioRipristino.DISABLED_Ripristina"_s,
                            {{u"VARNEL_PROVA_PUNTO"_s, punto},
                             {u"VARNEL_PROVA_EROGANTE"_s, QString::number(codice)},
                             {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                             {u"VARNEL_PROVA_DATI"_s, dirDati()},
                             {u"VARNEL_PROVA_COPIE"_s, copie},
                             {u"TMPDIR"_s, radice()}});
    }

    // The employer picked in the main window (1 is the first of the list, 2 the last).
    void scegliErogante(int codice)
    {
        auto* codici = trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s);
        codici->setFocus();
        Premi(codici, codice == 1 ? Qt::Key_Home : Qt::Key_End);
        QApplication::processEvents();
        ASSERT_EQ(EroganteAperto(), codice);
    }

    // The annual window through its menu item, on the current employer; closed again when it opened.
    bool finestraAnnuale()
    {
        principale_->esegui(u"mnuInsert"_s, 7);
        QApplication::processEvents();
        KovFrmPresenzeAnnuali* f = KovFrmPresenzeAnnuali::aperta();
        if (f) {
            f->cmdPulsanti_Click(1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return f != nullptr;
    }

    // The boxes that name either archive, so that a failure shows them.
    QStringList suiMancanti() const
    {
        QStringList detti;
        for (const QString& t : testi())
            if (t.contains(u"002ARC09"_s) || t.contains(u"001ARC10"_s))
                detti << t;
        return detti;
    }
};

// Where the restore of each employer is killed: `segnale` when its marker was written, `posato` when the set's
// archive had landed.
struct Uccisione {
    const char* nome;
    const char* punto;
    bool segnale;
    bool posato;
};

class RipristinoUcciso : public ArchiviMancanti, public ::testing::WithParamInterface<Uccisione> {};

INSTANTIATE_TEST_SUITE_P(Punti, RipristinoUcciso,
                         ::testing::Values(Uccisione{"afterItsLocks", "Ripristino:bloccati:1", false, false},
                                           Uccisione{"afterItsMarker", "Ripristino:segnale:1", true, false},
                                           Uccisione{"onceItsMarkerCountsTheArchive", "Ripristino:posa:1", true, false},
                                           Uccisione{"afterItsLanding", "Ripristino:posato:1", true, true}),
                         [](const ::testing::TestParamInfo<Uccisione>& i) { return std::string(i.param.nome); });

// The restores of 2 and of 1 killed: right after, no file under either archive's name that is not the set's whole;
// a start (employer 1 current), a backup of 1 and 2 and the compaction of 2 say nothing of either archive, the Libro
// Unico print says employer 2's missing, and the backup writes a set of 2. A second restore of both lands the sets'
// archives, and says nothing else. Cut afterwards (a copy interrupted, a disk fault), such an archive is the clerk's:
// the pick of 2 and the annual window of 1 say it in one box and keep it, and a backup into the sets' folder keeps
// the sets byte for byte. Moved out, each is made again where it is made when missing.
TEST_P(RipristinoUcciso, LeavesNoArchiveThatIsNotWholeAndASecondRestoreLandsTheSets)
{
    preparaInsiemi();
    const QStringList archivi{presenze2(), annuale1()};
    for (const auto& [codice, archivio] : {std::pair{2, presenze2()}, std::pair{1, annuale1()}}) {
        SCOPED_TRACE(codice);
        const EsitoFiglio figlio = ripristinoUcciso(codice, QString::fromLatin1(GetParam().punto));
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        EXPECT_EQ(QFileInfo::exists(SegnaleRipristino::Percorso(dirDati(), codice)), GetParam().segnale);
        if (GetParam().posato) {
            EXPECT_EQ(VerificaDatabase(archivio), StatoDatabase::Sano);
            EXPECT_EQ(impronta(archivio), impronta(fuori(archivio)));
        } else {
            EXPECT_FALSE(QFileInfo::exists(archivio));
        }
    }
    EXPECT_EQ(unite(fileIn(dirDati()).filter(u".Creazione-"_s)), unite(QStringList{}));

    // A start, with employer 1 current: the restores undone where they had their marker, no file under the names.
    Fake::messaggi().mostrati.clear();
    avvia();
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_EQ(unite(suiMancanti()), unite(QStringList{}));
    for (const QString& a : archivi)
        EXPECT_FALSE(QFileInfo::exists(a)) << a.toStdString();
    EXPECT_EQ(unite(fileIn(dirDati()).filter(u"Ripristino"_s)), unite(QStringList{}));

    // A backup of 1 and 2 into another folder: both sets written, without the archives the employers lack.
    const QString altre = percorso(u"altre"_s);
    QDir().mkpath(altre);
    opera(u"mnuOA(4)"_s, 2, {0, 1}, altre, false);
    EXPECT_EQ(unite(testi()), unite(QStringList{u"Operazioni eseguite."_s}));
    EXPECT_TRUE(fileIn(altre).contains(u"002copia.txt"_s));
    EXPECT_TRUE(fileIn(altre).contains(u"002ARC04.zdt"_s));
    EXPECT_FALSE(fileIn(altre).contains(u"002ARC09.zdt"_s));
    EXPECT_FALSE(fileIn(altre).contains(u"001ARC10.zdt"_s));

    // The Libro Unico print of 1 and 2 reaches employer 2's workers: his attendance archive is said missing.
    Fake::messaggi().mostrati.clear();
    Anteprima::installaMostra([](const DocumentoStampa&, short) {});
    ASSERT_TRUE(InizializzaStampaPresenze());
    StampaLibroUnico(u"001002"_s, {}, u"12/2026"_s);
    Anteprima::installaMostra({});
    EXPECT_EQ(unite(suiMancanti()), unite(QStringList{u"File Gestione presenze Libro unico non presente: "_s
                                                      + QDir::toNativeSeparators(presenze2())}));

    // The compaction of 2.
    apri({}, CompattazioneArchivi);
    scegli({1});
    Fake::messaggi().mostrati.clear();
    premi(4);
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(unite(testi()), unite(QStringList{u"Operazioni eseguite."_s}));
    for (const QString& a : archivi)
        EXPECT_FALSE(QFileInfo::exists(a)) << a.toStdString();

    // The second restore, whole: the sets' archives land, and nothing is said of a file replaced.
    opera(u"mnuOA(5)"_s, 3, {0, 1}, copie, true);
    ASSERT_EQ(testi().size(), 2) << testi().join(u"\n--\n").toStdString();
    EXPECT_EQ(testi().at(1), u"Operazioni eseguite."_s);
    for (const QString& a : archivi)
        EXPECT_EQ(impronta(a), impronta(fuori(a))) << a.toStdString();
    EXPECT_EQ(unite(fileIn(dirDati()).filter(u".Creazione-"_s)), unite(QStringList{}));

    const QMap<QString, QByteArray> insiemi = contenuti(copie);
    for (const qint64 taglio : {40, 0}) {
        SCOPED_TRACE(taglio);
        esci();
        QMap<QString, QByteArray> tagliati;
        for (const QString& a : archivi) {
            QFile f(a);
            ASSERT_TRUE(f.resize(taglio));
            tagliati.insert(a, contenuto(a));
        }
        avvia();
        // The pick of 2: one box naming its attendance archive; the file kept.
        Fake::messaggi().mostrati.clear();
        scegliErogante(2);
        EXPECT_EQ(unite(testi()), unite(QStringList{TestoArchivioPresenzeDanneggiato(presenze2())}));
        // Back on 1, its annual window is refused in one box naming its archive.
        scegliErogante(1);
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(finestraAnnuale());
        EXPECT_EQ(unite(testi()), unite(QStringList{TestoArchivioPresenzeDanneggiato(annuale1())}));
        // A backup of 1 and 2 into the sets' folder leaves both sets as they were.
        opera(u"mnuOA(4)"_s, 2, {0, 1}, copie, false);
        EXPECT_EQ(diversi(contenuti(copie), insiemi), "");
        for (const QString& a : archivi)
            EXPECT_EQ(contenuto(a), tagliati.value(a)) << a.toStdString();
    }

    // Moved out of the data folder, each is made again, without a word, where a missing one is made.
    esci();
    for (const QString& a : archivi)
        ASSERT_TRUE(QFile::rename(a, a + u".spostato"_s));
    avvia();
    Fake::messaggi().mostrati.clear();
    scegliErogante(2);
    EXPECT_EQ(unite(testi()), unite(QStringList{}));
    EXPECT_EQ(VerificaDatabase(presenze2()), StatoDatabase::Sano);
    scegliErogante(1);
    Fake::messaggi().mostrati.clear();
    EXPECT_TRUE(finestraAnnuale());
    EXPECT_EQ(unite(testi()), unite(QStringList{}));
    EXPECT_EQ(VerificaDatabase(annuale1()), StatoDatabase::Sano);
}

// A file another program puts under the name of employer 2's attendance archive while its restore runs: before the
// marker counts that archive, or in the moment of its landing. The run writes nothing there: it is undone, its other
// archives as they were, the file as it was put, and one box names it.
struct Comparso {
    const char* nome;
    const char* punto;
};

class FileComparso : public ArchiviMancanti, public ::testing::WithParamInterface<Comparso> {};

INSTANTIATE_TEST_SUITE_P(Momenti, FileComparso,
                         ::testing::Values(Comparso{"beforeTheMarkerCountsTheArchive", "Ripristino:segnale"},
                                           Comparso{"asTheArchiveLands", "Ripristino:posaDecisa"}),
                         [](const ::testing::TestParamInfo<Comparso>& i) { return std::string(i.param.nome); });

TEST_P(FileComparso, IsLeftAsItIsAndTheRestoreUndone)
{
    preparaInsiemi();
    // Employer 2 changed since its set: what the undo must give back.
    ASSERT_TRUE(ApriConnessione(PercorsoArchivio(2, 4)).esegui(u"UPDATE AnaDP SET Cogd = 'CAMBIATO'"_s));
    // Its other archives by their schema and rows: those written and put back differ in SQLite's change counter.
    const auto altri = [&] {
        QMap<QString, QString> c;
        for (const QString& f : fileIn(dirDati()))
            if (f.startsWith(u"002ARC"_s) && f != u"002ARC09.mdb"_s)
                c.insert(f, impronta(QDir(dirDati()).filePath(f)));
        return c;
    };
    const QMap<QString, QString> prima = altri();
    // Another program's attendance archive, sound and with rows of its own.
    const QString suo = percorso(u"suo.mdb"_s);
    ASSERT_TRUE(QFile::copy(fuori(presenze2()), suo));
    ASSERT_TRUE(ApriConnessione(suo).esegui(u"CREATE TABLE Suo (x)"_s));
    const QByteArray messo = contenuto(suo);
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto == QString::fromLatin1(GetParam().punto) && !QFileInfo::exists(presenze2()))
            QFile::copy(suo, presenze2());
    });
    avvia();
    opera(u"mnuOA(5)"_s, 3, {1}, copie, true);
    PuntiControllo::Installa({});
    EXPECT_EQ(unite(testi()),
              unite(QStringList{
                  u"Si desidera veramente ripristinare gli archivi degli eroganti 002?\nI dati attuali saranno "
                  u"sostituiti."_s,
                  u"Errore: 58 - Impossibile ripristinare l'archivio '%1': un file con questo nome è comparso "
                  u"nella cartella dei dati durante il ripristino ed è stato lasciato com'era.\nDecompressione "
                  u"Database\nErogante 002: archivi come prima."_s.arg(QDir::toNativeSeparators(presenze2()))}));
    EXPECT_EQ(contenuto(presenze2()), messo);
    EXPECT_EQ(altri(), prima);
    EXPECT_EQ(unite(fileIn(dirDati()).filter(u"Ripristino"_s)), unite(QStringList{}));
}

// The archive landed is made for the clerks' group as every file the program makes in the data folder: in a folder
// of the group, group-writable with its setgid bit, it has the folder's group and the group's access, whatever this
// account's umask.
TEST_F(ArchiviMancanti, TheLandedArchiveIsMadeForTheClerksGroup)
{
    preparaInsiemi();
    constexpr gid_t Impiegati = 47100;
    const QByteArray cartella = QFile::encodeName(dirDati());
    ASSERT_EQ(::chown(cartella.constData(), static_cast<uid_t>(-1), Impiegati), 0);
    ASSERT_EQ(::chmod(cartella.constData(), 02770), 0);
    const mode_t umask = ::umask(077);
    const auto ripristina = qScopeGuard([&] { ::umask(umask); });
    const auto accesso = [](const QString& file) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        return std::pair{st.st_mode & 07777, st.st_gid};
    };
    const QString prova = QDir(dirDati()).filePath(u"prova"_s);
    const int fd = PermessiCondivisi::CreaFile(prova);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto atteso = accesso(prova);
    ASSERT_TRUE(QFile::remove(prova));
    EXPECT_EQ(atteso, (std::pair{mode_t{0660}, Impiegati}));

    opera(u"mnuOA(5)"_s, 3, {1}, copie, true);
    ASSERT_EQ(testi().size(), 2) << unite(testi());
    EXPECT_EQ(testi().at(1), u"Operazioni eseguite."_s);
    EXPECT_EQ(accesso(presenze2()), atteso);
}

// A restore of employer 1 that lands its attendance archive, then fails on a full disk writing its annual one: its
// undo removes the archive it landed and puts back the others.
TEST_F(ArchiviMancanti, AFailedRestoreRemovesTheArchiveItLanded)
{
    preparaInsiemi();
    ASSERT_TRUE(QFile::rename(fuori(annuale1()), annuale1()));
    // Employer 2 current, so that no pick makes employer 1's attendance archive again.
    avvia();
    scegliErogante(2);
    const QString presenze1 = PercorsoArchivio(1, 9);
    ASSERT_TRUE(QFile::rename(presenze1, fuori(presenze1)));
    ASSERT_TRUE(ApriConnessione(PercorsoArchivio(1, 4)).esegui(u"UPDATE AnaDP SET Cogd = 'CAMBIATO'"_s));
    const auto altri = [&] {
        QMap<QString, QString> c;
        for (const QString& f : fileIn(dirDati()))
            if (f.startsWith(u"001ARC"_s))
                c.insert(f, impronta(QDir(dirDati()).filePath(f)));
        return c;
    };
    const QMap<QString, QString> prima = altri();
    PuntiControllo::Installa([](const QString& punto) {
        if (punto == u"Ripristino:posato"_s)
            SimulaDiscoPieno(0);
        if (punto == u"Ripristino:annulla"_s)
            SimulaDiscoPieno(-1);
    });
    opera(u"mnuOA(5)"_s, 3, {0}, copie, true);
    PuntiControllo::Installa({});
    SimulaDiscoPieno(-1);
    ASSERT_EQ(testi().size(), 2) << unite(testi());
    EXPECT_TRUE(testi().at(1).endsWith(u"Erogante 001: archivi come prima."_s)) << unite(testi());
    EXPECT_FALSE(QFileInfo::exists(presenze1));
    EXPECT_EQ(altri(), prima);
    EXPECT_EQ(unite(fileIn(dirDati()).filter(u"Ripristino"_s)), unite(QStringList{}));
}

// Whichever way the share lets a file take a free name, the restore lands the set's attendance archive whole: its
// rows, and nothing of the run left in the data folder.
TEST_F(ArchiviMancanti, TheSetsArchiveLandsWholeByEveryWayOfLanding)
{
    preparaInsiemi();
    const QStringList righe = RigheQuery(fuori(presenze2()), u"SELECT COUNT(*) FROM GesPresenze"_s);
    const auto ripristina = qScopeGuard([] { SimulaPosaDa(ModoPosa::Collegamento); });
    for (const ModoPosa modo : {ModoPosa::Collegamento, ModoPosa::RinominaEsclusiva, ModoPosa::RinominaLibera}) {
        SCOPED_TRACE(static_cast<int>(modo));
        if (QFileInfo::exists(presenze2())) {
            ASSERT_TRUE(QFile::remove(presenze2()));
        }
        SimulaPosaDa(modo);
        opera(u"mnuOA(5)"_s, 3, {1}, copie, true);
        ASSERT_EQ(testi().size(), 2) << unite(testi());
        EXPECT_EQ(testi().at(1), u"Operazioni eseguite."_s);
        EXPECT_TRUE(ControllaArchivioPresenze(presenze2()));
        EXPECT_EQ(RigheQuery(presenze2(), u"SELECT COUNT(*) FROM GesPresenze"_s), righe);
        EXPECT_EQ(unite(fileIn(dirDati()).filter(u"Ripristino"_s)), unite(QStringList{}));
        EXPECT_EQ(unite(fileIn(dirDati()).filter(u"002ARC09"_s)), unite(QStringList{u"002ARC09.mdb"_s}));
    }
}

} // namespace
