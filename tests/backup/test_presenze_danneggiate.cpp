// An attendance archive that holds months of rows and has lost its end (an interrupted copy, a failing disk): the
// opening leaves it as it is and opens the employer, what would read or write it refuses in words that name it and
// the ways out, a backup keeps the set it would have replaced, and the import of an export of it or the restore of
// the employer put a sound one in its place, keeping the damaged file where the restore keeps what it replaced.

#include "FinestraOperazioni.h"
#include "attendance/KovFrmPresenze.h"
#include "backup/RipristinoArchivi.h"
#include "data/AttesaArchivi.h"
#include "data/FileSicuri.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "masterdata/frmCerca.h"
#include "platform/Percorsi.h"
#include "support/ArchivioDanneggiato.h"
#include "support/Figlio.h"
#include "support/Tastiera.h"

#include <QLocale>
#include <QMdiArea>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

struct Taglio {
    const char* nome;
    bool meta;            // to half, else by one page
    bool tutto = false;   // to nothing: what a copy cut at its start leaves
};

// The archive window's operations on employer 1, whose attendance archive holds months of rows.
class OperazioniPresenze : public OperazioniArchiviMenu {
protected:
    QString archivio09() const { return dati(u"001ARC09.mdb"_s); }

    // The program ended, its connections closed, as before a file is changed from outside it.
    void esci()
    {
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
    }

    // Months of attendance: many pages, so that a cut of one page leaves most rows in the file.
    void conRighe() { ArchivioDanneggiato::ConRighe(archivio09()); }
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
    QString cartellaRipristino() const
    {
        const QString bak = QDir(cartellaProgramma()).filePath(u"BakFiles"_s);
        const QStringList corse = QDir(bak).entryList({u"Ripristino-001-*"_s}, QDir::Dirs, QDir::Name);
        return corse.isEmpty() ? QString() : QDir(bak).filePath(corse.last());
    }
};

class PresenzeDanneggiate : public OperazioniPresenze, public ::testing::WithParamInterface<Taglio> {
protected:
    void taglia()
    {
        QFile f(archivio09());
        const qint64 dimensione = f.size();
        ASSERT_TRUE(f.resize(GetParam().tutto ? 0 : GetParam().meta ? dimensione / 2 : dimensione - 4096));
    }
};

INSTANTIATE_TEST_SUITE_P(Tagli, PresenzeDanneggiate,
                         ::testing::Values(Taglio{"byOnePage", false}, Taglio{"toHalf", true},
                                           Taglio{"toNothing", false, true}),
                         [](const ::testing::TestParamInfo<Taglio>& i) { return std::string(i.param.nome); });

TEST_P(PresenzeDanneggiate, IsLeftAsItIsSaidAndReplacedOnlyByAnImportOrARestore)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    conRighe();
    const QString esportate = percorso(u"esportate"_s);
    QDir().mkpath(esportate);
    // A sound backup of employer 1 and an export of its attendance archive, made before the damage.
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    opera(u"mnuOA(7)"_s, 2, {0}, esportate, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    esci();

    taglia();
    const QByteArray danneggiato = contenuto(archivio09());
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio09());

    // The opening: the employer open, the file as it was. An empty one, which SQLite would open as a sound, empty
    // archive, is said there.
    Fake::messaggi().mostrati.clear();
    avvia();
    EXPECT_EQ(testi(), GetParam().tutto ? QStringList{parole} : QStringList{});
    if (GetParam().tutto) {
        EXPECT_TRUE(parole.startsWith(
            u"L'archivio delle presenze %1 è vuoto o troncato"_s.arg(QDir::toNativeSeparators(archivio09()))))
            << parole.toStdString();
    }
    EXPECT_EQ(CodErogConnesso, 1);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_TRUE(cnARC04.aperta());
    EXPECT_EQ(contenuto(archivio09()), danneggiato);
    EXPECT_EQ(fileIn(dirDati()).filter(u"001ARC09"_s, Qt::CaseInsensitive), QStringList{u"001ARC09.mdb"_s});

    // The attendance window: refused in the words, none opened.
    Fake::messaggi().mostrati.clear();
    trovaAzione(principale_.get(), u"mnuInsert(2)"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(testi(), QStringList{parole});
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    // A backup of employers 1 and 2: employer 1's set as it was, employer 2's made; the closing words say why.
    const QMap<QString, QByteArray> insieme = contenuti(copie);
    opera(u"mnuOA(4)"_s, 2, {0, 1}, copie, false);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: copia non eseguita, la copia già presente nella cartella è rimasta "
                                   u"com'era.\n"_s
                                   + parole});
    QMap<QString, QByteArray> dopo = contenuti(copie);
    for (auto it = dopo.begin(); it != dopo.end();)
        it = it.key().startsWith(u"002"_s) ? dopo.erase(it) : std::next(it);
    EXPECT_EQ(dopo, insieme);
    EXPECT_TRUE(fileIn(copie).contains(u"002ARC09.zdt"_s));
    EXPECT_TRUE(fileIn(copie).contains(u"002copia.txt"_s));
    EXPECT_EQ(contenuto(archivio09()), danneggiato);
    // Neither is it exported.
    const QMap<QString, QByteArray> esportazione = contenuti(esportate);
    opera(u"mnuOA(7)"_s, 2, {0}, esportate, false);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: esportazione non eseguita.\n"_s
                                   + parole});
    EXPECT_EQ(contenuti(esportate), esportazione);
    // Nor compacted; the employer's other archives are.
    apri({}, CompattazioneArchivi);
    scegli({0});
    Fake::messaggi().mostrati.clear();
    premi(4);
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la compattazione.\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: archivio delle presenze non compattato.\n"_s
                                   + parole});
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    // The import of the export, then the restore of the set made before the damage: each done, the damaged file
    // kept where the restore keeps what it replaced, and named.
    const struct {
        const char* nome;
        QString voce, cartella, domanda;
        int pulsante;
    } sostituzioni[] = {
        {"import", u"mnuOA(8)"_s, esportate,
         u"Si desidera veramente importare l'archivio presenze degli eroganti 001?\nI dati attuali saranno "
         u"sostituiti."_s,
         3},
        {"restore", u"mnuOA(5)"_s, copie,
         u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno sostituiti."_s,
         3},
    };
    for (const auto& c : sostituzioni) {
        SCOPED_TRACE(c.nome);
        if (std::string_view(c.nome) != "import") {
            taglia();
        }
        const QByteArray prima = contenuto(archivio09());
        opera(c.voce, c.pulsante, {0}, c.cartella, true);
        const QString tenuto = QDir(cartellaRipristino()).filePath(u"001ARC09.mdb"_s);
        // An emptied file is named as such, not as a damaged one.
        const QString stato = GetParam().tutto ? u"vuoto o troncato"_s : u"danneggiato"_s;
        EXPECT_EQ(testi(), (QStringList{c.domanda, u"Operazioni eseguite.\nErogante 001: l'archivio delle presenze "_s
                                                       + stato
                                                       + u" 001ARC09.mdb è stato sostituito; il file com'era è "
                                                         u"conservato in "_s
                                                       + QDir::toNativeSeparators(tenuto) + u"."_s}));
        EXPECT_EQ(contenuto(tenuto), prima);
        EXPECT_EQ(RigheQuery(archivio09(), u"SELECT COUNT(*) FROM Storico"_s), QStringList{u"20000"_s});
        EXPECT_TRUE(ControllaArchivioPresenze(archivio09()));
    }
}

// The damage met beside the archive window's doors, by the operations that read the attendance archive: each says
// the file, the damage and the ways out in one box, writes nothing of employer 1 and leaves the file byte for byte.
// Damage deep inside is met only by the operations that read the whole file (the copies and the compaction); the
// others work as on a sound archive.
class DannoNelleOperazioni : public OperazioniPresenze,
                             public ::testing::WithParamInterface<ArchivioDanneggiato::Caso> {
protected:
    // The employers database's codes and the data folder's files of employer `codice`.
    QStringList erogante(int codice) const
    {
        const QString nnn = QString::number(codice).rightJustified(3, u'0');
        return RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice FROM AnaErog WHERE Codice = %1"_s.arg(codice))
               + fileIn(dirDati()).filter(QRegularExpression(u"^"_s + nnn + u"ARC"_s));
    }
};

INSTANTIATE_TEST_SUITE_P(Danni, DannoNelleOperazioni, ::testing::ValuesIn(ArchivioDanneggiato::Casi),
                         ArchivioDanneggiato::Nome);

TEST_P(DannoNelleOperazioni, IsSaidInOneBoxWhereverSQLiteMeetsIt)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    ArchivioDanneggiato::ConRighe(archivio09());
    // A sound set of employer 1, made before the damage.
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const QMap<QString, QByteArray> insieme = contenuti(copie);
    esci();

    ArchivioDanneggiato::Danneggia(archivio09(), GetParam().danno);
    const QByteArray danneggiato = contenuto(archivio09());
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio09());
    const bool apertura = GetParam().allApertura();
    const bool vuoto = GetParam().danno == ArchivioDanneggiato::Danno::Svuotato;

    // The pick of the employer opens it; a file shorter than SQLite's header, which SQLite would take for a sound,
    // empty archive, is said there.
    Fake::messaggi().mostrati.clear();
    avvia();
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_EQ(testi(), vuoto ? QStringList{parole} : QStringList{});

    // The attendance window reads its header and schema only.
    Fake::messaggi().mostrati.clear();
    trovaAzione(principale_.get(), u"mnuInsert(2)"_s)->trigger();
    QApplication::processEvents();
    if (apertura) {
        EXPECT_EQ(testi(), QStringList{parole});
        EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    } else {
        EXPECT_FALSE(testi().join(u'\n').contains(parole)) << testi().join(u'\n').toStdString();
        ASSERT_NE(KovFrmPresenze::aperta(), nullptr);
        KovFrmPresenze::aperta()->cmdPulsanti_Click(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    // The duplication onto code 3 reads the whole file: refused, nothing of code 3 made.
    trovaAzione(principale_.get(), u"mnuAE(0)"_s)->trigger();
    QApplication::processEvents();
    auto* anagrafica = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
    ASSERT_NE(anagrafica, nullptr);
    Fake::messaggi().mostrati.clear();
    QuandoAperto<frmCerca>([](frmCerca& d) {
        auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
        const int i = lista->findText(u"003"_s);
        ASSERT_GE(i, 0);
        lista->setCurrentIndex(i);
        emit lista->activated(i);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
    });
    CliccaPulsante(anagrafica, 4);
    EXPECT_EQ(testi(), QStringList{parole});
    EXPECT_EQ(erogante(3), QStringList{});
    EXPECT_EQ(contenuto(archivio09()), danneggiato);
    CliccaPulsante(anagrafica, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());

    // The backup of 1 and 2 into an empty folder, the export of the attendance archive and the compaction read the
    // whole file: one closing box, whose words for 1 name the live file.
    const QString vuota = percorso(u"vuota"_s), esportate = percorso(u"esportate"_s);
    QDir().mkpath(vuota);
    QDir().mkpath(esportate);
    opera(u"mnuOA(4)"_s, 2, {0, 1}, vuota, false);
    ASSERT_EQ(testi().size(), 1) << testi().join(u"\n--\n").toStdString();
    EXPECT_TRUE(testi()[0].startsWith(u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                      u"Erogante 001: copia non eseguita"_s))
        << testi()[0].toStdString();
    EXPECT_TRUE(testi()[0].endsWith(u'\n' + parole)) << testi()[0].toStdString();
    EXPECT_FALSE(fileIn(vuota).contains(u"001ARC09.zdt"_s));
    EXPECT_TRUE(fileIn(vuota).contains(u"002ARC09.zdt"_s));
    EXPECT_EQ(contenuto(archivio09()), danneggiato);
    // Into the folder of the sound set: the same words, the set byte for byte.
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: copia non eseguita, la copia già presente nella cartella è rimasta "
                                   u"com'era.\n"_s
                                   + parole});
    EXPECT_EQ(contenuti(copie), insieme);
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    opera(u"mnuOA(7)"_s, 2, {0}, esportate, false);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: esportazione non eseguita.\n"_s
                                   + parole});
    EXPECT_FALSE(fileIn(esportate).contains(u"001ARC09.zdt"_s));
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    apri({}, CompattazioneArchivi);
    scegli({0});
    Fake::messaggi().mostrati.clear();
    premi(4);
    premi(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la compattazione.\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: archivio delle presenze non compattato.\n"_s
                                   + parole});
    EXPECT_EQ(contenuto(archivio09()), danneggiato);

    // The start's archive check of an employer of an earlier version, whose steps take in the attendance archive
    // and whose check reads it whole: one box, the employer left at its version.
    esci();
    ASSERT_TRUE(
        ApriConnessione(dati(u"ArchErog.mdb"_s)).esegui(u"UPDATE AnaErog SET s20 = '2.0204' WHERE Codice = 1"_s));
    Fake::messaggi().mostrati.clear();
    avvia();
    ASSERT_EQ(testi().size(), 1) << testi().join(u"\n--\n").toStdString();
    EXPECT_TRUE(testi()[0].startsWith(parole)) << testi()[0].toStdString();
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s),
              QStringList{u"2.0204"_s});
    EXPECT_EQ(contenuto(archivio09()), danneggiato);
}

// --- An attendance or annual archive that cannot be read whole, met by the duplication and the new year's folder ---

struct CasoIlleggibile {
    const char* nome;
    short numero;   // 9 the attendance archive, 10 the annual one
    int byte;       // the template's first bytes it holds
};

void PrintTo(const CasoIlleggibile& c, std::ostream* os) { *os << c.nome; }

class ArchivioIlleggibile : public OperazioniPresenze, public ::testing::WithParamInterface<CasoIlleggibile> {};

INSTANTIATE_TEST_SUITE_P(Casi, ArchivioIlleggibile,
                         ::testing::Values(CasoIlleggibile{"annualOf99Bytes", 10, 99},
                                           CasoIlleggibile{"annualOfTheTemplatesFirstPage", 10, 4096},
                                           CasoIlleggibile{"attendanceOf99Bytes", 9, 99}),
                         [](const ::testing::TestParamInfo<CasoIlleggibile>& i) { return std::string(i.param.nome); });

// The duplication of employer 1 onto code 3 and the new year's folder read every archive of the employer whole: one
// that cannot be is named in one box with its ways out, nothing of code 3 nor the new folder is made, and the file
// stays byte for byte.
TEST_P(ArchivioIlleggibile, IsNamedInOneBoxByTheDuplicationAndTheNewYearsFolder)
{
    const CasoIlleggibile& c = GetParam();
    eroganti({{1, {9, 10}}});
    const QString archivio = dati(u"001ARC%1.mdb"_s.arg(c.numero, 2, 10, QChar(u'0')));
    scrivi(archivio, contenuto(QDir(cartellaProgramma()).filePath(u"TirvoGen%1.mdb"_s.arg(c.numero))).left(c.byte));
    const QByteArray prima = contenuto(archivio);
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio);
    avvia();

    trovaAzione(principale_.get(), u"mnuAE(0)"_s)->trigger();
    QApplication::processEvents();
    auto* anagrafica = principale_->findChild<KovfrmAnagErogantiGP*>(u"KovfrmAnagErogantiGP"_s);
    ASSERT_NE(anagrafica, nullptr);
    Fake::messaggi().mostrati.clear();
    QuandoAperto<frmCerca>([](frmCerca& d) {
        auto* lista = trova<QComboBox>(&d, u"Cerca(0)"_s);
        const int i = lista->findText(u"003"_s);
        ASSERT_GE(i, 0);
        lista->setCurrentIndex(i);
        emit lista->activated(i);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdOK"_s), Qt::LeftButton);
    });
    CliccaPulsante(anagrafica, 4);
    EXPECT_EQ(testi().join(u"\n--\n"_s).toStdString(), parole.toStdString());
    EXPECT_EQ(RigheQuery(dati(u"ArchErog.mdb"_s), u"SELECT Codice FROM AnaErog WHERE Codice = 3"_s), QStringList{});
    EXPECT_EQ(fileIn(dirDati()).filter(QRegularExpression(u"^003"_s)), QStringList{});
    EXPECT_EQ(contenuto(archivio), prima);
    CliccaPulsante(anagrafica, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QString nuova = percorso(u"2027"_s);
    apri({}, NuovoAnno);
    percorsoOperazione(nuova, 3);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(5);
    EXPECT_EQ(testi().join(u"\n--\n"_s).toStdString(),
              (u"Si desidera veramente eseguire la creazione della nuova cartella?\nI file esistenti nella cartella, "
               u"ove questa sia esistente, \nverranno sovrascritti.\n--\nErrori durante la copia o copia non "
               u"eseguita!\n"_s
               + parole)
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(nuova));
    EXPECT_EQ(DirDati, dirDati());
    EXPECT_EQ(contenuto(archivio), prima);
}

// A restore of employer 1 over its annual archive cut short or damaged: the closing words name the file as they name
// an attendance archive, and where the file as it was is kept.
TEST_F(OperazioniPresenze, ARestoreOverADamagedAnnualArchiveNamesItAndWhereItIsKept)
{
    eroganti({{1, {9, 10}}});
    const QString annuale = dati(u"001ARC10.mdb"_s);
    ArchivioDanneggiato::ConRighe(annuale);
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const struct {
        const char* nome;
        std::function<void()> danneggia;
        QString stato;
    } casi[] = {
        {"cutTo40Bytes", [&] { ASSERT_TRUE(QFile(annuale).resize(40)); }, u"vuoto o troncato"_s},
        // Its header whole, and not one page.
        {"cutTo100Bytes", [&] { ASSERT_TRUE(QFile(annuale).resize(100)); }, u"vuoto o troncato"_s},
        {"aMalformedSchema",
         [&] { ArchivioDanneggiato::Danneggia(annuale, ArchivioDanneggiato::Danno::SchemaMalformato); },
         u"danneggiato"_s},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        esci();
        c.danneggia();
        const QByteArray prima = contenuto(annuale);
        opera(u"mnuOA(5)"_s, 3, {0}, copie, true);
        const QString tenuto = QDir(cartellaRipristino()).filePath(u"001ARC10.mdb"_s);
        EXPECT_EQ(testi(),
                  (QStringList{u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati "
                               u"attuali saranno sostituiti."_s,
                               u"Operazioni eseguite.\nErogante 001: l'archivio annuale delle presenze "_s + c.stato
                                   + u" 001ARC10.mdb è stato sostituito; il file com'era è conservato in "_s
                                   + QDir::toNativeSeparators(tenuto) + u"."_s}));
        EXPECT_EQ(contenuto(tenuto), prima);
        EXPECT_EQ(RigheQuery(annuale, u"SELECT COUNT(*) FROM Storico"_s), QStringList{u"20000"_s});
    }
}

// --- The restore over an archive SQLite finds no database or damaged ------------------------------------------------

// An archive of employer 1, with many rows, damaged as a failing disk or an interrupted copy leaves it: its first 100
// bytes overwritten (SQLite finds no database and no transaction can lock it), or a page deep inside spoilt.
struct ArchivioGuasto {
    const char* nome;
    short numero;
    bool testata;
};

void PrintTo(const ArchivioGuasto& c, std::ostream* os) { *os << c.nome; }

// The first 100 bytes of the file overwritten.
void sovrascriviTestata(const QString& archivio)
{
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << archivio.toStdString();
    ASSERT_EQ(f.write(QByteArray(100, '\x5a')), 100);
}

class RipristinoSuGuasto : public OperazioniPresenze, public ::testing::WithParamInterface<ArchivioGuasto> {};

INSTANTIATE_TEST_SUITE_P(Archivi, RipristinoSuGuasto,
                         ::testing::Values(ArchivioGuasto{"attendanceHeader", 9, true},
                                           ArchivioGuasto{"annualHeader", 10, true},
                                           ArchivioGuasto{"archive04Header", 4, true},
                                           ArchivioGuasto{"archive05Header", 5, true},
                                           ArchivioGuasto{"archive07Header", 7, true},
                                           ArchivioGuasto{"attendancePageDeepInside", 9, false},
                                           ArchivioGuasto{"archive04PageDeepInside", 4, false}),
                         [](const ::testing::TestParamInfo<ArchivioGuasto>& i) { return std::string(i.param.nome); });

// Oper. Archivi > "Ripristino archivi" of employer 1 from a set made before the damage: the archive becomes the
// set's, the damaged file is kept byte for byte where the restore keeps what it replaced, and the closing words name
// it and where it is kept.
TEST_P(RipristinoSuGuasto, PutsTheSetsArchiveInPlaceAndKeepsTheDamagedFile)
{
    const ArchivioGuasto& c = GetParam();
    eroganti({{1, {9, 10}}});
    const QString archivio = PercorsoArchivio(1, c.numero);
    const QString nome = QFileInfo(archivio).fileName();
    ArchivioDanneggiato::ConRighe(archivio);
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    esci();
    if (c.testata)
        sovrascriviTestata(archivio);
    else
        ArchivioDanneggiato::Danneggia(archivio, ArchivioDanneggiato::Danno::PaginaGuasta);
    const QByteArray danneggiato = contenuto(archivio);
    ASSERT_EQ(VerificaDatabase(archivio), StatoDatabase::Danneggiato);

    opera(u"mnuOA(5)"_s, 3, {0}, copie, true);
    const QString tenuto = QDir(cartellaRipristino()).filePath(nome);
    const QString cosa =
        c.numero == 9 ? u"delle presenze "_s : c.numero == 10 ? u"annuale delle presenze "_s : QString();
    EXPECT_EQ(testi().join(u"\n--\n"_s).toStdString(),
              (u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
               u"sostituiti.\n--\nOperazioni eseguite.\nErogante 001: l'archivio "_s
               + cosa + u"danneggiato "_s + nome + u" è stato sostituito; il file com'era è conservato in "_s
               + QDir::toNativeSeparators(tenuto) + u"."_s)
                  .toStdString());
    EXPECT_TRUE(contenuto(tenuto) == danneggiato);
    EXPECT_EQ(VerificaDatabase(archivio), StatoDatabase::Sano);
    EXPECT_EQ(RigheQuery(archivio, u"SELECT COUNT(*) FROM Storico"_s), QStringList{u"20000"_s});
    EXPECT_EQ(fileIn(dirDati()).filter(u"Ripristino"_s), QStringList{});
    EXPECT_EQ(fileIn(dirDati()).filter(nome), QStringList{nome});
}

// A damaged annual archive the set does not hold (the set made before the employer had one) stays as it is, and the
// closing words say so.
TEST_F(OperazioniPresenze, ARestoreLeavesADamagedArchiveTheSetDoesNotHoldAndSaysSo)
{
    eroganti({{1, {9}}});
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    ASSERT_FALSE(fileIn(copie).contains(u"001ARC10.zdt"_s));
    esci();
    const QString annuale = PercorsoArchivio(1, 10);
    ASSERT_TRUE(CopiaModelloProva(1, 10));
    sovrascriviTestata(annuale);
    const QByteArray danneggiato = contenuto(annuale);
    opera(u"mnuOA(5)"_s, 3, {0}, copie, true);
    EXPECT_EQ(testi().join(u"\n--\n"_s).toStdString(),
              u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
              u"sostituiti.\n--\nOperazioni eseguite.\nLa copia dell'erogante 001 non conteneva l'archivio annuale "
              u"delle presenze (001ARC10.zdt): è rimasto quello attuale, danneggiato."_s.toStdString());
    EXPECT_TRUE(contenuto(annuale) == danneggiato);
}

// Files an earlier version set aside in place of the attendance archive (with rows, one with its journal): the
// opening of the employer names each with its size and date, once for the run, and leaves them byte for byte.
TEST_F(OperazioniArchiviMenu, FilesSetAsideByAnEarlierVersionAreKeptAndNamedOnce)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    const QString primo = dati(u"001ARC09.mdb.incompleto"_s), secondo = dati(u"001ARC09.mdb.incompleto-2"_s);
    ASSERT_TRUE(QFile::copy(dati(u"001ARC09.mdb"_s), primo));
    {
        Connessione cn = ApriConnessione(primo);
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Storico (Codice INTEGER, Nota VARCHAR(60))"_s));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO Storico VALUES (1, 'presenza messa da parte')"_s));
    }
    scrivi(secondo, QByteArray(5000, 'x'));
    scrivi(secondo + u"-journal"_s, "il suo giornale");
    const QDateTime quando(QDate(2025, 11, 3), QTime(17, 45));
    for (const QString& f : {primo, secondo}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(quando, QFileDevice::FileModificationTime));
    }
    const QStringList nomi{primo, secondo, secondo + u"-journal"_s};
    QMap<QString, QByteArray> prima;
    for (const QString& f : nomi)
        prima.insert(f, contenuto(f));

    Fake::messaggi().mostrati.clear();
    avvia();
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    const auto riga = [&](const QString& f) {
        return u"%1 (%2 byte, 03/11/2025 17:45)"_s.arg(QDir::toNativeSeparators(f),
                                                       italiano.toString(QFileInfo(f).size()));
    };
    EXPECT_EQ(testi(), QStringList{u"Nella cartella dei dati ci sono file che una versione precedente del programma ha "
                                   u"messo da parte al posto di archivi dell'erogante 001:\n"_s
                                   + riga(primo) + u'\n' + riga(secondo)
                                   + u"\nPossono contenere presenze: sono conservati così come sono, il programma non "
                                     u"li modifica né li elimina."_s});
    EXPECT_EQ(EroganteAperto(), 1);

    // Employer 2, then 1 again: not named again in this run.
    Fake::messaggi().mostrati.clear();
    auto* codici = trova<QComboBox>(principale_->SelErog(), u"Cerca(0)"_s);
    codici->setFocus();
    Premi(codici, Qt::Key_End);
    EXPECT_EQ(EroganteAperto(), 2);
    Premi(codici, Qt::Key_Home);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_TRUE(testi().isEmpty()) << testi().join(u'\n').toStdString();
    for (const QString& f : nomi)
        EXPECT_EQ(contenuto(f), prima.value(f)) << f.toStdString();
}

// --- A read the system refuses: a read error of the file, never damage ---------------------------------------------

// How the disk or the share refuses the reads of a file: every read from its first byte, every read from a page in
// its middle, or one read there, given at a second try. The system's layer gives such a read as SQLite's
// SQLITE_IOERR_CORRUPTFS, which SQLite would turn into damage.
struct Rifiuto {
    const char* nome;
    bool dalPrimoByte;
    bool unaVolta;
};

const Rifiuto Rifiuti[] = {
    {"everyReadFromTheFirstByte", true, false},
    {"everyReadFromAMiddlePage", false, false},
    {"oneReadInTheMiddleOnce", false, true},
};

// The byte the refusals start at: a page in the middle of the file, or its first byte.
qint64 inizioRifiuto(const QString& archivio, const Rifiuto& r)
{
    if (r.dalPrimoByte)
        return 0;
    const qint64 pagina = ArchivioDanneggiato::Dettaglio::DimensionePagina(archivio);
    return QFileInfo(archivio).size() / pagina / 2 * pagina;
}

void rifiuta(const QString& archivio, const Rifiuto& r)
{
    AttesaArchivi::SimulaErroreLettura(QFileInfo(archivio).fileName(), SQLITE_IOERR_CORRUPTFS,
                                       inizioRifiuto(archivio, r), r.unaVolta);
}

// The words a read error of the file has, naming it.
QString paroleLettura(const QString& archivio)
{
    return u"errore di lettura o scrittura del disco o della cartella condivisa che contiene il file %1"_s.arg(
        QDir::toNativeSeparators(archivio));
}

class LettureRifiutate : public OperazioniPresenze {
protected:
    void TearDown() override
    {
        AttesaArchivi::SimulaErroreLettura({});
        OperazioniPresenze::TearDown();
    }
};

// A backup into the folder of the last set, while the disk refuses reads of the attendance archive: no box says it
// damaged, the read error's words name it, and the file and the set stay byte for byte. The same file with a page
// really spoilt is still said damaged there.
TEST_F(LettureRifiutate, ABackupSaysAReadErrorOfTheAttendanceArchiveNeverDamageAndKeepsTheSet)
{
    eroganti({{1, {9}}});
    conRighe();
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const QMap<QString, QByteArray> insieme = contenuti(copie);
    const QByteArray archivio = contenuto(archivio09());

    for (const Rifiuto& r : Rifiuti) {
        SCOPED_TRACE(r.nome);
        rifiuta(archivio09(), r);
        opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
        AttesaArchivi::SimulaErroreLettura({});
        const QString detto = testi().join(u"\n--\n");
        EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
        EXPECT_TRUE(detto.contains(paroleLettura(archivio09()), Qt::CaseInsensitive)) << detto.toStdString();
        EXPECT_FALSE(detto.contains(u"Operazioni eseguite."_s)) << detto.toStdString();
        EXPECT_TRUE(contenuti(copie) == insieme);
        EXPECT_TRUE(contenuto(archivio09()) == archivio);
    }

    esci();
    ArchivioDanneggiato::Danneggia(archivio09(), ArchivioDanneggiato::Danno::PaginaGuasta);
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    EXPECT_EQ(testi(), QStringList{u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\n"
                                   u"Erogante 001: copia non eseguita, la copia già presente nella cartella è rimasta "
                                   u"com'era.\n"_s
                                   + TestoArchivioPresenzeDanneggiato(archivio09())});
    EXPECT_EQ(contenuti(copie), insieme);
}

// A restore over a sound attendance archive while the disk refuses reads of the archive's safety copy, which only the
// check of that copy reads: a check that could not read the copy finds no damage, and the closing words name none.
TEST_F(LettureRifiutate, ARestoreWhoseKeptCopyCannotBeReadNamesNoArchiveDamaged)
{
    eroganti({{1, {9}}});
    conRighe();
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    // The safety copy by its folder in the data folder (the run's, named by the clock) and its name: not the live
    // archive nor the staged copy of the same name.
    const QString copia =
        u"Ripristino-001-%1/001ARC09.mdb"_s.arg(Servizi::orologio().adesso().toString(u"yyyyMMdd-hhmmss"_s));
    for (const Rifiuto& r : Rifiuti) {
        SCOPED_TRACE(r.nome);
        AttesaArchivi::SimulaErroreLettura(copia, SQLITE_IOERR_CORRUPTFS, inizioRifiuto(archivio09(), r), r.unaVolta);
        opera(u"mnuOA(5)"_s, 3, {0}, copie, true);
        AttesaArchivi::SimulaErroreLettura({});
        EXPECT_EQ(testi().join(u"\n--\n"_s).toStdString(),
                  "Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
                  "sostituiti.\n--\nOperazioni eseguite.");
        EXPECT_EQ(VerificaDatabase(QDir(cartellaRipristino()).filePath(u"001ARC09.mdb"_s)), StatoDatabase::Sano);
    }
}

// The start's check of the employers database, while the disk refuses its reads past the first pages: nothing is
// repaired nor called damaged, the file stays byte for byte.
TEST_F(LettureRifiutate, TheStartsCheckOfTheEmployersDatabaseRepairsNothingTheSystemCouldNotRead)
{
    const QString erog = dati(u"ArchErog.mdb"_s);
    const QByteArray prima = contenuto(erog);
    for (const Rifiuto& r : Rifiuti) {
        if (r.dalPrimoByte)
            continue;
        SCOPED_TRACE(r.nome);
        Fake::messaggi().mostrati.clear();
        AttesaArchivi::SimulaErroreLettura(u"ArchErog.mdb"_s, SQLITE_IOERR_CORRUPTFS,
                                           2 * ArchivioDanneggiato::Dettaglio::DimensionePagina(erog), r.unaVolta);
        avvia();
        AttesaArchivi::SimulaErroreLettura({});
        const QString detto = testi().join(u"\n--\n");
        EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
        if (!r.unaVolta) {
            ASSERT_EQ(testi().size(), 1) << detto.toStdString();
            EXPECT_TRUE(testi()[0].startsWith(u"Impossibile leggere l'archivio degli eroganti %1 ("_s.arg(erog)))
                << detto.toStdString();
            EXPECT_TRUE(testi()[0].contains(u"errore di lettura o scrittura del disco o della cartella condivisa"_s,
                                            Qt::CaseInsensitive))
                << detto.toStdString();
        }
        EXPECT_TRUE(contenuto(erog) == prima);
        EXPECT_FALSE(QFileInfo::exists(erog.left(erog.size() - 1) + u'x'));
        esci();
    }
}

// In a child process, with the library that makes the system refuse reads preloaded: the backup of employer 1 into
// VARNEL_PROVA_COPIE, with the program folder VARNEL_PROVA_PROGRAMMA; prints "detto:" and its boxes.
TEST_F(LettureRifiutate, DISABLED_CopiaNelFiglio)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    avvia();
    opera(u"mnuOA(4)"_s, 2, {0}, qEnvironmentVariable("VARNEL_PROVA_COPIE"), false);
    std::printf("detto:%s\n", testi().join(u'|').toUtf8().constData());
}

// The same backup while the system itself refuses the reads of the attendance archive from its middle (EIO, as a
// failing disk gives them): a read error naming the file, no damage, the file and the set byte for byte.
TEST_F(LettureRifiutate, ABackupWhoseReadsTheSystemItselfRefusesSaysAReadErrorAndKeepsTheSet)
{
    eroganti({{1, {9}}});
    conRighe();
    opera(u"mnuOA(4)"_s, 2, {0}, copie, false);
    ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
    const QMap<QString, QByteArray> insieme = contenuti(copie);
    const QByteArray archivio = contenuto(archivio09());
    esci();

    const EsitoFiglio figlio =
        EseguiFiglio(u"LettureRifiutate.DISABLED_CopiaNelFiglio"_s,
                     {{u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
                      // A build with the address sanitizer takes a library preloaded before its own.
                      {u"ASAN_OPTIONS"_s,
                       qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
                      {u"VARNEL_PROVA_EIO_FILE"_s, u"001ARC09.mdb"_s},
                      {u"VARNEL_PROVA_EIO_DA"_s, QString::number(inizioRifiuto(archivio09(), Rifiuti[1]))},
                      {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                      {u"VARNEL_PROVA_COPIE"_s, copie}});
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    const QString detto = figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed();
    EXPECT_FALSE(detto.contains(u"danneggiat"_s)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(paroleLettura(archivio09()), Qt::CaseInsensitive)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"Operazioni eseguite."_s)) << detto.toStdString();
    EXPECT_TRUE(contenuti(copie) == insieme);
    EXPECT_TRUE(contenuto(archivio09()) == archivio);
}

} // namespace
