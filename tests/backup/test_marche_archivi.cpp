// The mark of an attendance (09) and annual (10) archive's line of history: every place that puts one in place or
// makes one gives it a new mark before its bytes land; the clerk's work and the program's upkeep keep it; a start
// marks an archive an earlier version made, only once it reads whole.

#include "ProvaRipristino.h"
#include "attendance/MainGesPre.h"
#include "backup/CartelleAnno.h"
#include "data/AttesaArchivi.h"
#include "data/MarcaArchivio.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "masterdata/OperazioniErogante.h"
#include "schema/ControlloIndici.h"
#include "support/ArchivioDanneggiato.h"

#include <QDirIterator>
#include <QScopeGuard>

#include <sqlite3.h>

#include <functional>

namespace {

// The mark in the file's header as it stands on disk; a file with no SQLite header fails the test.
quint32 marcaDi(const QString& percorso)
{
    QFile f(percorso);
    const std::optional<quint32> marca = f.open(QIODevice::ReadOnly) ? MarcaDaIntestazione(f.read(100)) : std::nullopt;
    EXPECT_TRUE(marca.has_value()) << percorso.toStdString();
    return marca.value_or(0);
}

QByteArray byteDi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The copies named `nome` anywhere below `cartella` but at its top: an operation's work copies in its run folder.
QStringList copieSotto(const QString& cartella, const QString& nome)
{
    QStringList trovate;
    QDirIterator it(cartella, {nome}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.absolutePath() != QFileInfo(cartella).absoluteFilePath())
            trovate << f.filePath();
    }
    return trovate;
}

// An index of the archive's rows spoilt at its root page: the rows read whole, and a repair rebuilds the index.
void indiceGuasto(const QString& archivio)
{
    Connessione cn = ApriConnessione(archivio);
    ASSERT_TRUE(cn.esegui(u"CREATE INDEX StoricoNota ON Storico (Nota)"_s));
    const int radice = GetADOrs(u"SELECT rootpage FROM sqlite_master WHERE name = 'StoricoNota'"_s, cn)
                           ->valore(0, 0)
                           .toInt();
    const int pagina = GetADOrs(u"PRAGMA page_size"_s, cn)->valore(0, 0).toInt();
    cn.chiudi();
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(static_cast<qint64>(radice - 1) * pagina));
    ASSERT_EQ(f.write(QByteArray(pagina, static_cast<char>(0xA5))), pagina);
}

// What a place did to the archives, for the common checks.
struct Visto {
    QMap<QString, quint32> sorgenti;    // a live archive it put in place, and the mark of the bytes it came from
    QMap<QString, quint32> preparate;   // the same live archive, and the mark its staged copy carried before landing
    QMap<QString, quint32> lasciati;    // an archive it only read, and the mark it keeps
};

class MarcheArchivi : public RipristinoTest {
protected:
    void TearDown() override
    {
        PuntiControllo::Installa({});
        AttesaArchivi::SimulaErroreLettura({});
        RipristinoTest::TearDown();
    }

    QString arc(int codice, int numero) const { return PercorsoArchivio(codice, numero); }

    // Employer 1's 09 and 10, each with a mark of its own: what they carry.
    QMap<int, quint32> marcaEroganteUno()
    {
        if (!QFileInfo::exists(arc(1, 10))) {
            EXPECT_TRUE(CopiaModelloProva(1, 10));
        }
        QMap<int, quint32> marche;
        for (const int n : {9, 10}) {
            const Risultato<quint32> m = ScriviNuovaMarca(arc(1, n));
            EXPECT_TRUE(m) << m.descrizione().toStdString();
            marche.insert(n, m ? *m : 0);
        }
        return marche;
    }

    // At `punto`, the marks of the staged copies `preparate` gives (live archive -> its staged copy), when there.
    void osserva(const QString& punto, std::function<QMap<QString, QString>()> preparate, Visto& visto)
    {
        PuntiControllo::Installa([punto, preparate, &visto](const QString& p) {
            if (p != punto)
                return;
            const QMap<QString, QString> copie = preparate();
            for (auto it = copie.cbegin(); it != copie.cend(); ++it)
                if (QFileInfo::exists(it.value()))
                    visto.preparate.insert(it.key(), marcaDi(it.value()));
        });
    }

    // The staged copies of employer `codice`'s 09 and 10 in a run folder of the data folder.
    QMap<QString, QString> copieDiLavoro(int codice)
    {
        QMap<QString, QString> copie;
        for (const int n : {9, 10})
            for (const QString& c : copieSotto(dirDati(), QFileInfo(arc(codice, n)).fileName()))
                copie.insert(arc(codice, n), c);
        return copie;
    }

    // A restore of employer 1's set (modo 1) or the import of its attendance archive (modo 3).
    void ripristinoOImportazione(int modo, Visto& visto)
    {
        const QMap<int, quint32> marche = marcaEroganteUno();
        faiInsieme();
        const QString staging = QDir(dirDati()).filePath(SegnaleRipristino::NomePreparazione(1));
        osserva(u"Ripristino:bloccati"_s,
                [&] {
                    return QMap<QString, QString>{{arc(1, 9), QDir(staging).filePath(u"001ARC09.mdb"_s)},
                                                  {arc(1, 10), QDir(staging).filePath(u"001ARC10.mdb"_s)}};
                },
                visto);
        ASSERT_TRUE(ripristina(modo)) << Fake::messaggi().ultimo().toStdString();
        visto.sorgenti.insert(arc(1, 9), marche[9]);
        if (modo == 1 && QFileInfo::exists(QDir(copie).filePath(u"001ARC10.zdt"_s)))
            visto.sorgenti.insert(arc(1, 10), marche[10]);
        else
            visto.lasciati.insert(arc(1, 10), marche[10]);
    }

    // The 09 and 10 of a new year's (or month's) folder, copied from the data folder.
    void cartellaNuova(bool nuovoAnno, Visto& visto)
    {
        const QMap<int, quint32> marche = marcaEroganteUno();
        StatoOperazioniArchivi s;
        ProgressoFinto p;
        s.CartellaOrigine = dirDati();
        s.ListaFile = CartelleAnno::CalcolaParametri(nuovoAnno ? NuovoAnno : CartellaMese, dirDati(), 1, {}).file;
        s.LeggiElencoErog(u"000"_s);
        const QString nuova = percorso(u"2027"_s);
        osserva(u"CreaNuovaCartella:copiato"_s,
                [&] {
                    QMap<QString, QString> copie;
                    for (const int n : {9, 10}) {
                        const QString finale = QDir(nuova).filePath(QFileInfo(arc(1, n)).fileName());
                        copie.insert(finale, finale + u".nuovo~"_s);
                    }
                    return copie;
                },
                visto);
        ASSERT_TRUE(CartelleAnno::CreaNuovaCartella(s, p, nuova, nuovoAnno)) << Fake::messaggi().ultimo().toStdString();
        for (const int n : {9, 10}) {
            visto.sorgenti.insert(QDir(nuova).filePath(QFileInfo(arc(1, n)).fileName()), marche[n]);
            visto.lasciati.insert(arc(1, n), marche[n]);
        }
    }
};

struct Posto {
    const char* nome;
    bool preparata;   // the place writes a staged copy, whose mark is seen before it lands
    std::function<void(MarcheArchivi&, Visto&)> esegui;
};

class MarcaNuova : public MarcheArchivi, public ::testing::WithParamInterface<Posto> {
    friend struct Posti;
};

// The places that put an archive in place or make one. Each is run through the program's own operation.
struct Posti {
    static void restore(MarcheArchivi& t, Visto& v) { static_cast<MarcaNuova&>(t).ripristinoOImportazione(1, v); }
    static void import(MarcheArchivi& t, Visto& v) { static_cast<MarcaNuova&>(t).ripristinoOImportazione(3, v); }
    static void templateAtThePick(MarcheArchivi& tt, Visto& v)
    {
        auto& t = static_cast<MarcaNuova&>(tt);
        // The damage box's way out: the clerk moved the file out of the data folder; the window makes it anew.
        const quint32 spostato = t.marcaEroganteUno()[9];
        ASSERT_TRUE(QFile::rename(t.arc(1, 9), t.percorso(u"spostato.mdb"_s)));
        t.osserva(u"ArchivioMancante:segnato"_s, [&t] { return t.copieDiLavoro(1); }, v);
        ASSERT_TRUE(VerificaArchivio(1, t.arc(1, 9), 9)) << Fake::messaggi().ultimo().toStdString();
        v.sorgenti.insert(t.arc(1, 9), spostato);
    }
    static void missingArchiveMade(MarcheArchivi& tt, Visto& v)
    {
        auto& t = static_cast<MarcaNuova&>(tt);
        ASSERT_FALSE(QFileInfo::exists(t.arc(1, 10)));
        t.osserva(u"ArchivioMancante:segnato"_s, [&t] { return t.copieDiLavoro(1); }, v);
        ASSERT_TRUE(CreaArchivioMancante(1, 10)) << Fake::messaggi().ultimo().toStdString();
        v.sorgenti.insert(t.arc(1, 10), 0);
    }
    static void newEmployer(MarcheArchivi& tt, Visto& v)
    {
        auto& t = static_cast<MarcaNuova&>(tt);
        ASSERT_TRUE(OperazioniErogante::CreaErogante(cnErog, 2, u"prova"_s, QDate(2026, 12, 14)));
        t.osserva(u"ArchivioMancante:segnato"_s, [&t] { return t.copieDiLavoro(2); }, v);
        // Its 09 and 10 are made at its first opening and at the annual window's.
        for (const short n : {9, 10}) {
            ASSERT_TRUE(VerificaArchivio(2, t.arc(2, n), n)) << Fake::messaggi().ultimo().toStdString();
            v.sorgenti.insert(t.arc(2, n), 0);
        }
    }
    static void duplicatedEmployer(MarcheArchivi& tt, Visto& v)
    {
        auto& t = static_cast<MarcaNuova&>(tt);
        const QMap<int, quint32> marche = t.marcaEroganteUno();
        t.osserva(u"DuplicaErogante:copiato"_s, [&t] { return t.copieDiLavoro(2); }, v);
        const Esito e = OperazioniErogante::DuplicaErogante(cnErog, 1, 2, u"prova"_s, QDate(2026, 12, 14));
        ASSERT_TRUE(e) << e.descrizione().toStdString();
        for (const int n : {9, 10}) {
            v.sorgenti.insert(t.arc(2, n), marche[n]);
            v.lasciati.insert(t.arc(1, n), marche[n]);
        }
    }
    static void repair(MarcheArchivi& tt, Visto& v)
    {
        auto& t = static_cast<MarcaNuova&>(tt);
        ArchivioDanneggiato::ConRighe(t.arc(1, 9));
        const quint32 marca = t.marcaEroganteUno()[9];
        indiceGuasto(t.arc(1, 9));
        ASSERT_EQ(VerificaDatabase(t.arc(1, 9)), StatoDatabase::Danneggiato);
        ASSERT_EQ(marcaDi(t.arc(1, 9)), marca);
        // The write-back's source, in a work folder of the temporary folder: the test's own.
        const QString temporanea = t.percorso(u"tmp"_s);
        ASSERT_TRUE(QDir().mkpath(temporanea));
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporanea));
        const auto rimetti = qScopeGuard([tmpdir] {
            if (tmpdir.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
        });
        t.osserva(u"RiparaArchivio:compattata"_s,
                  [&t, temporanea] {
                      QMap<QString, QString> copie;
                      for (const QString& c : copieSotto(temporanea, u"riparato.mdb"_s))
                          copie.insert(t.arc(1, 9), c);
                      return copie;
                  },
                  v);
        const Esito e = RiparaArchivio(t.arc(1, 9), t.percorso(u"copia09.mdb"_s));
        ASSERT_TRUE(e) << e.descrizione().toStdString();
        ASSERT_EQ(VerificaDatabase(t.arc(1, 9)), StatoDatabase::Sano);
        v.sorgenti.insert(t.arc(1, 9), marca);
    }
    static void newYearsFolder(MarcheArchivi& t, Visto& v) { static_cast<MarcaNuova&>(t).cartellaNuova(true, v); }
    static void newMonthsFolder(MarcheArchivi& t, Visto& v) { static_cast<MarcaNuova&>(t).cartellaNuova(false, v); }
};

void PrintTo(const Posto& p, std::ostream* os) { *os << p.nome; }

const Posto PostiMarcaNuova[] = {
    {"restore", true, Posti::restore},
    {"import", true, Posti::import},
    {"templateAtThePick", true, Posti::templateAtThePick},
    {"missingArchiveMade", true, Posti::missingArchiveMade},
    {"newEmployer", true, Posti::newEmployer},
    {"duplicatedEmployer", true, Posti::duplicatedEmployer},
    {"repair", true, Posti::repair},
    {"newYearsFolder", true, Posti::newYearsFolder},
    {"newMonthsFolder", true, Posti::newMonthsFolder},
};

// The live archive carries a mark of its own, never the one of the bytes it came from (nor none), and its staged copy
// already carried it before it landed; the archives the place only read keep theirs.
TEST_P(MarcaNuova, AnArchivePutInPlaceCarriesANewMarkFromBeforeItLands)
{
    Visto visto;
    GetParam().esegui(*this, visto);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(visto.sorgenti.isEmpty());
    for (auto it = visto.sorgenti.cbegin(); it != visto.sorgenti.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const quint32 marca = marcaDi(it.key());
        EXPECT_NE(marca, 0u);
        EXPECT_NE(marca, it.value());
        if (GetParam().preparata) {
            ASSERT_TRUE(visto.preparate.contains(it.key()));
            EXPECT_EQ(visto.preparate.value(it.key()), marca);
        }
    }
    for (auto it = visto.lasciati.cbegin(); it != visto.lasciati.cend(); ++it)
        EXPECT_EQ(marcaDi(it.key()), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Posti, MarcaNuova, ::testing::ValuesIn(PostiMarcaNuova),
                         [](const ::testing::TestParamInfo<Posto>& i) { return std::string(i.param.nome); });

// The program's upkeep of an archive keeps its mark: it rewrites the file, or puts back its own bytes.
struct Manutenzione {
    const char* nome;
    std::function<void(MarcheArchivi&)> esegui;
};

class MarcaTenuta : public MarcheArchivi, public ::testing::WithParamInterface<Manutenzione> {
    friend struct Manutenzioni;
};

struct Manutenzioni {
    static void compaction(MarcheArchivi& tt)
    {
        auto& t = static_cast<MarcaTenuta&>(tt);
        ArchivioDanneggiato::ConRighe(t.arc(1, 9), 2000);
        Connessione cn = ApriConnessione(t.arc(1, 9));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM Storico WHERE Codice % 2 = 0"_s));
        cn.chiudi();
        const qint64 prima = QFileInfo(t.arc(1, 9)).size();
        ASSERT_TRUE(CompattaDatabase(t.dirDati(), u"001ARC09"_s)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_LT(QFileInfo(t.arc(1, 9)).size(), prima);
    }
    static void upgrade(MarcheArchivi&)
    {
        // An employer of an older version: the steps over its 09 (and 04) run in place.
        ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET s20 = '2.04' WHERE Codice = 1"_s));
        int passi = 0;
        PuntiControllo::Installa([&passi](const QString& p) { passi += p == u"ControlloIndici:passo"_s; });
        ApriConnessioniGEN(-1);
        EXPECT_TRUE(AggiornaVersioni::ControlloIndici(1, false, false)) << Fake::messaggi().ultimo().toStdString();
        ApriConnessioniGEN(0);
        PuntiControllo::Installa({});
        EXPECT_GT(passi, 0);
    }
    static void undoOfARestoreKilledAfterItsWrite(MarcheArchivi& tt)
    {
        auto& t = static_cast<MarcaTenuta&>(tt);
        const quint32 marca = marcaDi(t.arc(1, 9));
        t.faiInsieme();
        ApriConnessioneErog(0);
        const EsitoFiglio figlio = t.ripristinoUcciso(u"Ripristino:scritti:1"_s);
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        // Killed with the set's archive written: a mark of its own, which the undo takes back.
        EXPECT_NE(marcaDi(t.arc(1, 9)), marca);
        EXPECT_EQ(t.avvioSuccessivo(), 1);
        ApriConnessioneErog(-1);
    }
};

void PrintTo(const Manutenzione& m, std::ostream* os) { *os << m.nome; }

const Manutenzione Manutenzioni_[] = {
    {"compaction", Manutenzioni::compaction},
    {"upgrade", Manutenzioni::upgrade},
    {"undoOfARestoreKilledAfterItsWrite", Manutenzioni::undoOfARestoreKilledAfterItsWrite},
};

TEST_P(MarcaTenuta, TheUpkeepOfAnArchiveKeepsItsMark)
{
    const QMap<int, quint32> marche = marcaEroganteUno();
    GetParam().esegui(*this);
    if (HasFatalFailure())
        return;
    for (const int n : {9, 10})
        EXPECT_EQ(marcaDi(arc(1, n)), marche[n]) << n;
}

INSTANTIATE_TEST_SUITE_P(Manutenzioni, MarcaTenuta, ::testing::ValuesIn(Manutenzioni_),
                         [](const ::testing::TestParamInfo<Manutenzione>& i) { return std::string(i.param.nome); });

// An archive an earlier version made carries no mark: the start's check gives it one, once, when it reads whole; a
// damaged one, or one whose reads the system refuses, is not written at all.
TEST_F(MarcheArchivi, TheStartMarksAnUnmarkedArchiveOnlyWhenItReadsWhole)
{
    const struct {
        const char* nome;
        std::function<void(const QString&)> prepara;
        bool marcato;
    } casi[] = {
        {"whole", [](const QString&) {}, true},
        {"damaged",
         [](const QString& a) { ArchivioDanneggiato::Danneggia(a, ArchivioDanneggiato::Danno::PaginaGuasta); }, false},
        {"readsRefused",
         [](const QString& a) {
             AttesaArchivi::SimulaErroreLettura(QFileInfo(a).fileName(), SQLITE_IOERR_CORRUPTFS,
                                                QFileInfo(a).size() / 2);
         },
         false},
    };
    ApriConnessioniGEN(-1);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString a = arc(1, 9);
        ASSERT_TRUE(QFile::remove(a));
        ASSERT_TRUE(CopiaModelloProva(1, 9));
        ArchivioDanneggiato::ConRighe(a, 5000);
        ASSERT_EQ(marcaDi(a), 0u);
        c.prepara(a);
        const QByteArray prima = byteDi(a);
        AggiornaVersioni::ControlloIndici(0, false, false);
        AttesaArchivi::SimulaErroreLettura({});
        if (!c.marcato) {
            EXPECT_EQ(byteDi(a), prima);
            continue;
        }
        const quint32 marca = marcaDi(a);
        EXPECT_NE(marca, 0u);
        // Marked once: the next start keeps it.
        AggiornaVersioni::ControlloIndici(0, false, false);
        EXPECT_EQ(marcaDi(a), marca);
    }
    ApriConnessioniGEN(0);
}

} // namespace
