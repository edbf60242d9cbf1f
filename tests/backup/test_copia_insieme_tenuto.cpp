// A backup into the folder of an employer's last set replaces that set only with what the data folder really holds of
// him: a name that holds no file the program can read refuses the employer, an attendance archive missing or made anew
// replaces a set's attendance only on the clerk's word, and a step that finds no room or an archive cut short says so
// once, with the closing words saying that the set stayed as it was.

#include "FinestraOperazioni.h"
#include "attendance/ImportaPresenze.h"
#include "attendance/TracciatoLU.h"
#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/MesiInsieme.h"
#include "data/MarcaArchivio.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/ServiziQt.h"
#include "support/ArchivioDanneggiato.h"
#include "support/DiscoPiccolo.h"
#include "support/Figlio.h"

#include <sqlite3.h>

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

std::string righe(const QStringList& testi) { return testi.join(u"\n--\n"_s).toStdString(); }

// A box's text as the backup words it: every line within the width.
QString riquadro(const QString& testo) { return Avvolgi(testo).join(u'\n'); }

// The lines of a box's text that end a sentence begun on the line before with a word or two.
QStringList mozziconi(const QString& testo)
{
    const auto fineFrase = [](const QString& l) { return !l.isEmpty() && u".:?!"_s.contains(l.back()); };
    const QStringList linee = testo.split(u'\n');
    QStringList trovati;
    for (qsizetype i = 1; i < linee.size(); ++i)
        if (fineFrase(linee[i]) && !fineFrase(linee[i - 1]) && linee[i].split(u' ', Qt::SkipEmptyParts).size() <= 2)
            trovati << linee[i - 1] + u" / "_s + linee[i];
    return trovati;
}

const QString Eseguite = u"Operazioni eseguite."_s;

class CopiaInsiemeTenuto : public OperazioniArchiviMenu {
protected:
    QString archivio(short numero) const { return PercorsoArchivio(1, numero); }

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
    // An operation of the archive window (by its menu item, or Init with `tipo`) on the employers at these rows, its
    // questions answered as given; what it said.
    QStringList opera(const QString& voce, int pulsante, std::initializer_list<int> righe,
                      const QList<Servizi::Risposta>& risposte = {}, int tipo = -1, const QString& cartella = {},
                      int casella = 0)
    {
        apri(voce, tipo);
        if (righe.size() > 0)
            scegli(righe);
        percorsoOperazione(cartella.isEmpty() ? copie : cartella, casella);
        for (const Servizi::Risposta r : risposte)
            Fake::messaggi().rispondi(r);
        Fake::messaggi().mostrati.clear();
        premi(pulsante);
        const QStringList detto = testi();
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detto;
    }
    QStringList copia(std::initializer_list<int> righe = {0}, const QList<Servizi::Risposta>& risposte = {})
    {
        return opera(u"mnuOA(4)"_s, 2, righe, risposte);
    }
    QMap<QString, QByteArray> insieme(const QString& prefisso = u"001"_s) const
    {
        QMap<QString, QByteArray> c;
        for (const QString& f : fileIn(copie))
            if (f.startsWith(prefisso))
                c.insert(f, contenuto(QDir(copie).filePath(f)));
        return c;
    }
    // The backup into the set asks about days 6-10 of December of workers 1 to 3, which the archive lacks; No keeps the
    // set byte for byte.
    void chiedeIGiorniDiDicembre()
    {
        const QMap<QString, QByteArray> tenuto = insieme();
        const QStringList detto = copia({0}, {Servizi::Risposta::No});
        ASSERT_EQ(detto.size(), 2) << righe(detto);
        EXPECT_TRUE(QString(detto[0]).replace(u'\n', u' ').contains(u"percipienti 1, 2, 3: 12/2026, giorni 6-10"_s))
            << righe(detto);
        EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
        EXPECT_EQ(insieme(), tenuto);
    }
    static QString chiusura(const QString& perche)
    {
        return u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\nErogante 001: copia non "
               u"eseguita, la copia già presente nella cartella è rimasta com'era."_s
               + (perche.isEmpty() ? QString() : u'\n' + perche);
    }
};

// --- A folder in the attendance archive's place ------------------------------------------------------------------

// Employer 1's attendance archive, with its rows, moved aside and a folder made at its name: the backup into the
// folder of his last set, the compaction, the export of the attendance archive and the new year's folder each end in
// their failure words naming the file, once; the set and the folder at the name stay as they were, and no new year's
// folder is made.
TEST_F(CopiaInsiemeTenuto, AFolderAtTheAttendanceArchivesNameIsNoMissingArchive)
{
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    ArchivioDanneggiato::ConRighe(archivio(9));
    ASSERT_EQ(copia({0, 1}), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insieme();
    ASSERT_TRUE(prima.contains(u"001ARC09.zdt"_s));
    esci();
    ASSERT_TRUE(QFile::rename(archivio(9), percorso(u"001ARC09-spostato.mdb"_s)));
    ASSERT_TRUE(QDir().mkdir(archivio(9)));
    const QString parole = PermessiCondivisi::TestoFileInutilizzabile(archivio(9));
    ASSERT_TRUE(parole.contains(u"al suo posto c'è una cartella"_s)) << parole.toStdString();
    avvia();

    EXPECT_EQ(righe(copia({0, 1})), righe({chiusura(parole)}));
    EXPECT_EQ(insieme(), prima);
    EXPECT_TRUE(insieme(u"002"_s).contains(u"002ARC09.zdt"_s));

    EXPECT_EQ(righe(opera({}, 4, {0}, {}, CompattazioneArchivi)),
              righe({u"Errori durante la compattazione.\nEroganti non elaborati: 001\nErogante 001: archivio "
                     u"001ARC09.mdb non compattato.\n"_s
                     + parole}));

    const QString esportate = percorso(u"esportate"_s);
    ASSERT_TRUE(QDir().mkpath(esportate));
    EXPECT_EQ(righe(opera(u"mnuOA(7)"_s, 2, {0}, {}, -1, esportate)),
              righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001\nErogante 001: "
                     u"esportazione non eseguita.\n"_s
                     + parole}));
    EXPECT_EQ(fileIn(esportate), QStringList{});

    const QString nuova = percorso(u"2027"_s);
    EXPECT_EQ(righe(opera({}, 5, {}, {Servizi::Risposta::Si}, NuovoAnno, nuova, 3)),
              righe({u"Si desidera veramente eseguire la creazione della nuova cartella?\nI file esistenti nella "
                     u"cartella, ove questa sia esistente, \nverranno sovrascritti."_s,
                     u"Errori durante la copia o copia non eseguita!\n"_s + parole}));
    EXPECT_FALSE(QFileInfo::exists(nuova));
    EXPECT_EQ(DirDati, dirDati());
    EXPECT_TRUE(QFileInfo(archivio(9)).isDir());
}

// --- An attendance archive missing or made anew -------------------------------------------------------------------

struct CasoSvuotamento {
    const char* nome;
    short numero;                 // the archive moved out of the data folder (the pick makes a 09 anew, not a 10)
    bool insieme;                 // into the folder of the employer's last set, else into a folder without a set
    Servizi::Risposta risposta;   // to the question, when one is asked
};

void PrintTo(const CasoSvuotamento& c, std::ostream* os) { *os << c.nome; }

class SvuotamentoInsieme : public CopiaInsiemeTenuto, public ::testing::WithParamInterface<CasoSvuotamento> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, SvuotamentoInsieme,
    ::testing::Values(CasoSvuotamento{"attendanceMadeAnewAnsweredNo", 9, true, Servizi::Risposta::No},
                      CasoSvuotamento{"attendanceMadeAnewAnsweredYes", 9, true, Servizi::Risposta::Si},
                      CasoSvuotamento{"annualMissingAnsweredNo", 10, true, Servizi::Risposta::No},
                      CasoSvuotamento{"annualMissingAnsweredYes", 10, true, Servizi::Risposta::Si},
                      CasoSvuotamento{"attendanceMadeAnewWithoutASet", 9, false, Servizi::Risposta::No}),
    [](const ::testing::TestParamInfo<CasoSvuotamento>& i) { return std::string(i.param.nome); });

// Employer 1's attendance (or annual) archive, with its rows, moved out of the data folder as the damage box's second
// way out says, after his last set was made: a backup into that set's folder asks first, naming the employer, the
// archive and the rows the set holds. No leaves the set byte for byte and the closing words say so; Yes replaces it.
// Into a folder without a set of him, nothing is asked.
TEST_P(SvuotamentoInsieme, ABackupAsksBeforeItEmptiesTheSetsAttendance)
{
    const CasoSvuotamento& c = GetParam();
    eroganti({{1, {9, 10}}});
    ArchivioDanneggiato::ConRighe(archivio(c.numero), 23003);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QString membro = u"001ARC%1.zdt"_s.arg(c.numero, 2, 10, QChar(u'0'));
    ASSERT_TRUE(insieme().contains(membro));
    esci();
    ASSERT_TRUE(QFile::rename(archivio(c.numero), percorso(u"spostato.mdb"_s)));
    avvia();
    ASSERT_EQ(QFileInfo::exists(archivio(c.numero)), c.numero == 9);
    if (!c.insieme) {
        copie = percorso(u"altre"_s);
        ASSERT_TRUE(QDir().mkpath(copie));
    }
    const QMap<QString, QByteArray> prima = insieme();

    const QStringList detto = copia({0}, {c.risposta});
    if (!c.insieme) {
        EXPECT_EQ(righe(detto), righe({Eseguite}));
        return;
    }
    const QString domanda = riquadro(
        u"La copia dell'erogante 001 nella cartella '%1' contiene l'archivio %2delle presenze %3 con 23.003 righe, "
        u"mentre nella cartella dei dati l'archivio %2delle presenze dell'erogante (%4) %5.\nEseguendo la copia quelle "
        u"righe non sarebbero più in questa cartella.\nEseguire ugualmente la copia dell'erogante 001?"_s.arg(
            QDir::toNativeSeparators(copie), c.numero == 10 ? u"annuale "_s : QString(), membro,
            QFileInfo(archivio(c.numero)).fileName(), c.numero == 10 ? u"manca"_s : u"non contiene righe"_s));
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(Fake::messaggi().mostrati.first().predefinita, Servizi::Risposta::No);
    if (c.risposta == Servizi::Risposta::No) {
        EXPECT_EQ(righe(detto), righe({domanda, chiusura({})}));
        EXPECT_EQ(insieme(), prima);
    } else {
        EXPECT_EQ(righe(detto), righe({domanda, Eseguite}));
        EXPECT_NE(insieme().value(membro), prima.value(membro));
        EXPECT_EQ(insieme().contains(membro), c.numero == 9);
    }
}

// --- An annual archive cut short -----------------------------------------------------------------------------------

// Employer 1's annual archive cut to 40 bytes after his set was made: the backup into that set's folder says it in one
// box, whose closing words say that the set stayed as it was; the compaction in its closing words alone; the set and
// the archive byte for byte.
TEST_F(CopiaInsiemeTenuto, AnAnnualArchiveCutShortIsSaidOnceAndTheSetKept)
{
    eroganti({{1, {9, 10}}});
    ArchivioDanneggiato::ConRighe(archivio(10));
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insieme();
    ASSERT_TRUE(prima.contains(u"001ARC10.zdt"_s));
    esci();
    ASSERT_TRUE(QFile(archivio(10)).resize(40));
    const QByteArray tagliato = contenuto(archivio(10));
    avvia();

    const QString parole = TestoArchivioPresenzeDanneggiato(archivio(10));
    EXPECT_EQ(righe(copia()), righe({chiusura(parole)}));
    EXPECT_EQ(insieme(), prima);
    EXPECT_EQ(contenuto(archivio(10)), tagliato);
    // Nor compacted; the employer's other archives are.
    EXPECT_EQ(righe(opera({}, 4, {0}, {}, CompattazioneArchivi)),
              righe({u"Errori durante la compattazione.\nEroganti non elaborati: 001\nErogante 001: archivio annuale "
                     u"delle presenze non compattato.\n"_s
                     + parole}));
    EXPECT_EQ(contenuto(archivio(10)), tagliato);
}

// --- No room for the compressed archives --------------------------------------------------------------------------

// The child of the test below: the program folder's "ZipFiles" on the small disk at VARNEL_PROVA_PICCOLO, after a set
// of employer 1 was made with room to spare; then a backup of employers 1 and 2 whose compressed attendance archive of
// employer 1 cannot fit there.
TEST_F(CopiaInsiemeTenuto, DISABLED_CopiaConZipFilesSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
    {
        // Attendance that does not compress: its compressed archive is far larger than the small disk.
        Connessione cn = ApriConnessione(archivio(9));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Zavorra (x BLOB)"_s));
        QRandomGenerator caso(11);
        for (int i = 0; i < 8; ++i) {
            QByteArray blocco(128 * 1024, Qt::Uninitialized);
            caso.fillRange(reinterpret_cast<quint32*>(blocco.data()), blocco.size() / 4);
            ASSERT_TRUE(cn.esegui(u"INSERT INTO Zavorra VALUES (?)"_s, {blocco}));
        }
    }
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insieme(), primaAltro = insieme(u"002"_s);
    ASSERT_TRUE(prima.contains(u"001ARC09.zdt"_s));
    const QString zip = CartellaZipFiles();
    ASSERT_TRUE(QDir(zip).removeRecursively());
    ASSERT_TRUE(QFile::link(piccolo, zip));

    const QStringList detto = copia({0, 1});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(
        detto[0].startsWith(u"Errore: 61 - Spazio insufficiente sul disco della cartella '%1' per comprimere il "
                            u"file 001ARC09.mdk: servono "_s.arg(QDir::toNativeSeparators(zip))))
        << righe(detto);
    EXPECT_TRUE(detto[0].contains(u", liberi "_s)) << righe(detto);
    EXPECT_EQ(righe({detto[1]}),
              righe({u"Errori durante la copia o copia non eseguita!\nEroganti non elaborati: 001, 002\nErogante 001: "
                     u"copia non eseguita, la copia già presente nella cartella è rimasta com'era.\nErogante 002: "
                     u"copia non eseguita, la cartella non contiene una copia dell'erogante."_s}));
    EXPECT_EQ(insieme(), prima);
    EXPECT_EQ(insieme(u"002"_s), primaAltro);
}

// A backup whose program folder has no room for the compressed archives says that folder and the room free there
// once, backs up no further employer, and its closing words say of each what the set folder holds of it, which holds
// that byte for byte.
TEST_F(CopiaInsiemeTenuto, ABackupWithoutRoomForItsCompressedArchivesSaysItOnceAndKeepsTheSets)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"CopiaInsiemeTenuto.DISABLED_CopiaConZipFilesSuDiscoPiccolo"_s,
                                                      {{piccolo, 256}}, {{u"VARNEL_PROVA_PICCOLO"_s, piccolo}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

// --- The damage box's ways out ----------------------------------------------------------------------------------

// An attendance or annual archive that cannot be read whole, met by a backup into the folder of the employer's set:
// the box's second way out (moving the file out) says that the sets already made still hold the archive as it was at
// their backup, and that a backup into their folder would replace it.
TEST_F(CopiaInsiemeTenuto, TheDamageBoxSaysTheSetsStillHoldTheArchiveAndABackupWouldReplaceIt)
{
    const struct {
        const char* nome;
        short numero;
        qint64 taglio;   // bytes cut off the end; -1: cut to 40 bytes
        QString archivio;
    } casi[] = {
        {"attendanceCutByAPage", 9, 4096, u"l'archivio delle presenze"_s},
        {"attendanceCutTo40Bytes", 9, -1, u"l'archivio delle presenze"_s},
        {"annualCutTo40Bytes", 10, -1, u"l'archivio annuale delle presenze"_s},
    };
    eroganti({{1, {9, 10}}});
    for (const short n : {9, 10})
        ArchivioDanneggiato::ConRighe(archivio(n));
    esci();
    QMap<short, QByteArray> sani;
    for (const short n : {9, 10})
        sani.insert(n, contenuto(archivio(n)));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const short n : {9, 10})
            scrivi(archivio(n), sani.value(n));
        avvia();
        ASSERT_EQ(copia(), QStringList{Eseguite});
        esci();
        QFile f(archivio(c.numero));
        ASSERT_TRUE(f.resize(c.taglio < 0 ? 40 : f.size() - c.taglio));
        avvia();
        const QStringList detto = copia();
        esci();
        ASSERT_EQ(detto.size(), 1) << righe(detto);
        EXPECT_TRUE(detto.first().endsWith(
            u" del file spostato restano soltanto in quel file, che va conservato. Le copie di riserva già eseguite "
            u"contengono ancora %1 com'era al momento della copia: una nuova copia di riserva nella loro cartella "
            u"chiede conferma prima di sostituirlo."_s.arg(c.archivio)))
            << righe(detto);
    }
}

// --- A month the set holds and the archive lacks -----------------------------------------------------------------

// Workers' months written into employer 1's attendance (09) or annual (10) archive, one row each, a day typed in it.
void mesi(const QString& archivio, short numero, const QList<QPair<int, QString>>& elenco)
{
    Connessione cn = ApriConnessione(archivio);
    ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
    const QString sql =
        numero == 10 ? u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, tvmgg, g01) VALUES (?, ?, 0, 0, '8')"_s
                     : u"INSERT INTO GesPresenzeLU (CodDipendente, Peri, Codi, g01) VALUES (?, ?, 1, '8')"_s;
    for (const auto& [dipendente, mese] : elenco)
        ASSERT_TRUE(cn.esegui(sql, {dipendente, mese}));
    cn.chiudi();
}

// The member as an earlier version wrote it: the same archive compressed with a plain gzip header.
void comeVersionePrecedente(const QString& membro, const QString& lavoro)
{
    const QString mdb = QDir(lavoro).filePath(u"membro.mdb"_s);
    QString stato;
    ASSERT_TRUE(DecomprimiFile(membro, mdb, stato)) << stato.toStdString();
    ASSERT_TRUE(QFile::remove(membro));
    ASSERT_TRUE(ComprimiFile(mdb, membro, stato)) << stato.toStdString();
    const QByteArray testa = contenuto(membro).left(4);
    ASSERT_EQ(testa[3] & 0x04, 0);
}

struct CasoMesi {
    const char* nome;
    short numero;
    bool precedente;              // the set's member written by an earlier version (no months in its header)
    bool ogniMese;                // the archive holds every month of the member (and one more)
    Servizi::Risposta risposta;   // to the question, when one is asked
};

void PrintTo(const CasoMesi& c, std::ostream* os) { *os << c.nome; }

class MesiInsieme : public CopiaInsiemeTenuto, public ::testing::WithParamInterface<CasoMesi> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, MesiInsieme,
    ::testing::Values(CasoMesi{"attendanceDayTypedAnsweredNo", 9, false, false, Servizi::Risposta::No},
                      CasoMesi{"attendanceDayTypedAnsweredYes", 9, false, false, Servizi::Risposta::Si},
                      CasoMesi{"attendanceOfAnEarlierVersionAnsweredNo", 9, true, false, Servizi::Risposta::No},
                      CasoMesi{"annualMonthTypedAnsweredNo", 10, false, false, Servizi::Risposta::No},
                      CasoMesi{"annualOfAnEarlierVersionAnsweredYes", 10, true, false, Servizi::Risposta::Si},
                      CasoMesi{"attendanceHoldsEveryMonth", 9, false, true, Servizi::Risposta::No},
                      CasoMesi{"attendanceOfAnEarlierVersionHoldsEveryMonth", 9, true, true, Servizi::Risposta::No}),
    [](const ::testing::TestParamInfo<CasoMesi>& i) { return std::string(i.param.nome); });

// Employer 1's archive, after his last set was made, moved out of the data folder and made anew, and one day typed in
// it: the backup into that set's folder asks, naming the workers' months the set holds and the archive lacks; No keeps
// the set byte for byte and the closing words say so, Yes replaces it. An archive that holds every month the set holds
// asks nothing. The same for a set an earlier version made, read whole.
TEST_P(MesiInsieme, ABackupAsksBeforeItTakesAMonthOutOfTheSet)
{
    const CasoMesi& c = GetParam();
    eroganti({{1, {9, 10}}});
    mesi(archivio(c.numero), c.numero,
         {{1, u"11/2026"_s},
          {2, u"11/2026"_s},
          {3, u"11/2026"_s},
          {1, u"12/2026"_s},
          {7, u"01/2026"_s},
          {7, u"02/2026"_s},
          {7, u"03/2026"_s},
          {7, u"04/2026"_s}});
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QString membro = u"001ARC%1.zdt"_s.arg(c.numero, 2, 10, QChar(u'0'));
    ASSERT_TRUE(insieme().contains(membro));
    esci();
    if (c.precedente)
        comeVersionePrecedente(QDir(copie).filePath(membro), percorso({}));
    if (c.ogniMese) {
        mesi(archivio(c.numero), c.numero, {{4, u"12/2026"_s}});
    } else {
        ASSERT_TRUE(QFile::rename(archivio(c.numero), percorso(u"spostato.mdb"_s)));
        ASSERT_TRUE(CopiaModelloProva(1, c.numero));
        mesi(archivio(c.numero), c.numero, {{1, u"12/2026"_s}, {7, u"02/2026"_s}});
    }
    avvia();
    const QMap<QString, QByteArray> prima = insieme();

    const QStringList detto = copia({0}, {c.risposta});
    if (c.ogniMese) {
        EXPECT_EQ(righe(detto), righe({Eseguite}));
        return;
    }
    const QString attesa = riquadro(
        u"La copia dell'erogante 001 nella cartella '%1' contiene nell'archivio %2delle presenze %3 mesi che "
        u"l'archivio %2delle presenze dell'erogante nella cartella dei dati (%4) non contiene:\nIn tutto: 4 "
        u"percipienti, 6 mesi.\npercipienti 1, 2, 3: 11/2026\npercipiente 7: 01/2026; 03/2026; 04/2026\nEseguendo la "
        u"copia quei mesi non sarebbero più in questa cartella. Una copia in un'altra cartella lascia com'è questa "
        u"copia.\nEseguire ugualmente la copia dell'erogante 001?"_s.arg(
            QDir::toNativeSeparators(copie), c.numero == 10 ? u"annuale "_s : QString(), membro,
            QFileInfo(archivio(c.numero)).fileName()));
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(Fake::messaggi().mostrati.first().predefinita, Servizi::Risposta::No);
    // Shown in its own lines, none a sentence's stub.
    EXPECT_TRUE(Fake::messaggi().mostrati.first().righeProprie);
    EXPECT_EQ(righe(mozziconi(Fake::messaggi().mostrati.first().testo)), "") << attesa.toStdString();
    if (c.risposta == Servizi::Risposta::No) {
        EXPECT_EQ(righe(detto), righe({attesa, chiusura({})}));
        EXPECT_EQ(insieme(), prima);
    } else {
        EXPECT_EQ(righe(detto), righe({attesa, Eseguite}));
        EXPECT_NE(insieme().value(membro), prima.value(membro));
        // The new member carries its months: the next backup asks nothing.
        EXPECT_EQ(righe(copia()), righe({Eseguite}));
    }
}

// The months of a run of three or more said as a run with its count; workers lacking the same months on one line.
TEST(DescrizioneMesi, RunsAndGroups)
{
    Perdita p;
    for (int anno = 2012; anno <= 2026; ++anno)
        for (int mese = 1; mese <= 12; ++mese)
            if (anno < 2026 || mese <= 10)
                for (const qint64 d : {5, 9})
                    p.mesi.emplace(d, u"%1/%2"_s.arg(mese, 2, 10, QChar(u'0')).arg(anno));
    p.mesi.emplace(12, u"11/2026"_s);
    p.mesi.emplace(12, u"12/2026"_s);
    p.mesi.emplace(13, u"13/2026"_s);
    EXPECT_EQ(DescriviPerdita(p).toStdString(),
              "percipienti 5, 9: da 01/2012 a 10/2026, 178 mesi\npercipiente 12: 11/2026; 12/2026\n"
              "percipiente 13: 13/2026");
    EXPECT_EQ(DescriviPerdita(p, 1).toStdString(), "e altri 4 percipienti: 359 mesi");
    EXPECT_EQ(DescriviPerdita(p, 2).toStdString(),
              "percipienti 5, 9: da 01/2012 a 10/2026, 178 mesi\ne altri 2 percipienti: 3 mesi");
    // One left over is said as one.
    Perdita undici;
    for (qint64 d = 1; d <= 11; ++d)
        undici.mesi.emplace(d, u"12/2026"_s);
    EXPECT_EQ(DescriviPerdita(undici).toStdString(), "percipienti 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 e un altro: 12/2026");
    Perdita g;
    g.giorni[{4, u"11/2026"_s}] = {1, 3, 5, 7, 9, 11, 13};
    EXPECT_EQ(DescriviPerdita(g).toStdString(), "percipiente 4: 11/2026, giorni 1, 3, 5, 7, 9, 11 e un altro giorno");
    EXPECT_EQ(ContaRighe(1), u"1 riga"_s);
    EXPECT_EQ(ContaRighe(23003), u"23.003 righe"_s);
}

// A set of an older month restored over the employer's archive, then the usual backup into the folder of the newer
// set: the question names the months only the newer set holds; No keeps it byte for byte.
TEST_F(CopiaInsiemeTenuto, ABackupAfterAnOlderSetWasRestoredAsksBeforeItReplacesTheNewerSet)
{
    eroganti({{1, {9, 10}}});
    mesi(archivio(9), 9, {{1, u"10/2026"_s}, {2, u"10/2026"_s}});
    const QString vecchia = percorso(u"ottobre"_s);
    ASSERT_TRUE(QDir().mkpath(vecchia));
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, vecchia), QStringList{Eseguite});
    esci();
    mesi(archivio(9), 9, {{1, u"11/2026"_s}, {2, u"11/2026"_s}});
    avvia();
    ASSERT_EQ(copia(), QStringList{Eseguite});
    const QMap<QString, QByteArray> prima = insieme();
    ASSERT_EQ(
        opera(u"mnuOA(5)"_s, 3, {0}, {Servizi::Risposta::Si}, -1, vecchia),
        (QStringList{u"Si desidera veramente ripristinare gli archivi degli eroganti 001?\nI dati attuali saranno "
                     u"sostituiti."_s,
                     Eseguite}));

    const QStringList detto = copia({0}, {Servizi::Risposta::No});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(QString(detto[0]).replace(u'\n', u' ').contains(
        u"(001ARC09.mdb) non contiene: In tutto: 2 percipienti, 2 mesi. percipienti 1, 2: 11/2026 "_s))
        << righe(detto);
    EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
    EXPECT_EQ(insieme(), prima);
}

// A set's member of one row, the archive made anew: the question says "1 riga".
TEST_F(CopiaInsiemeTenuto, AMemberOfOneRowIsSaidAsOneRow)
{
    eroganti({{1, {9}}});
    mesi(archivio(9), 9, {{1, u"11/2026"_s}});
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    ASSERT_TRUE(QFile::rename(archivio(9), percorso(u"spostato.mdb"_s)));
    avvia();
    const QStringList detto = copia({0}, {Servizi::Risposta::No});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(QString(detto[0]).replace(u'\n', u' ').contains(u"001ARC09.zdt con 1 riga, mentre"_s)) << righe(detto);
}

// Between the first look (every month there, no question) and the listing under the employer's mark, another clerk's
// step takes a month out of the attendance archive: the backup stops, says which months, and keeps the set.
TEST_F(CopiaInsiemeTenuto, AMonthTakenOutAfterTheFirstLookStopsTheBackupAndKeepsTheSet)
{
    eroganti({{1, {9}}});
    mesi(archivio(9), 9, {{1, u"11/2026"_s}, {2, u"11/2026"_s}, {2, u"12/2026"_s}});
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    // The archive another clerk's restore would land: an older one, without worker 2's November.
    const QString altro = percorso(u"altro.mdb"_s);
    ASSERT_TRUE(QFile::copy(archivio(9), altro));
    {
        Connessione cn = ApriConnessione(altro);
        ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU WHERE CodDipendente = 2 AND Peri = '11/2026'"_s));
        cn.chiudi();
    }
    const QByteArray sano = contenuto(archivio(9));
    const QMap<QString, QByteArray> prima = insieme();
    const struct {
        const char* nome;
        std::function<void()> cambia;
    } casi[] = {
        // Another process puts that archive in place of the live one, by a rename.
        {"swappedByAnotherProcess",
         [&] {
             const QString posato = percorso(u"posato.mdb"_s);
             ASSERT_TRUE(QFile::copy(altro, posato));
             ASSERT_EQ(QProcess::execute(u"mv"_s, {u"-f"_s, posato, archivio(9)}), 0);
         }},
        // A write through SQLite takes the month out of the live archive.
        {"rowsDeleted",
         [&] {
             Connessione cn = ApriConnessione(archivio(9));
             ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU WHERE CodDipendente = 2 AND Peri = '11/2026'"_s));
             cn.chiudi();
         }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        esci();
        scrivi(archivio(9), sano);
        int passaggi = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto != u"CopiaRiserva:risposta"_s)
                return;
            ++passaggi;
            c.cambia();
        });
        const QStringList detto = copia();
        PuntiControllo::Installa({});
        EXPECT_EQ(passaggi, 1);
        EXPECT_EQ(righe(detto),
                  righe({chiusura(u"L'archivio delle presenze dell'erogante (001ARC09.mdb) è cambiato durante la "
                                  u"copia.\nRipetere la copia: sarà chiesto se sostituirla."_s)}));
        EXPECT_EQ(insieme(), prima);
    }
}

// In a child process, with the library that makes the system refuse reads preloaded: the backup of employer 1 into
// VARNEL_PROVA_COPIE, with the program folder VARNEL_PROVA_PROGRAMMA, its question answered No; prints "detto:" and
// its boxes.
TEST_F(CopiaInsiemeTenuto, DISABLED_CopiaNelFiglio)
{
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    avvia();
    copie = qEnvironmentVariable("VARNEL_PROVA_COPIE");
    // Another clerk's step puts a sound archive in place once the first look is over.
    const QString sano = qEnvironmentVariable("VARNEL_PROVA_SANO");
    if (!sano.isEmpty())
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto == u"CopiaRiserva:risposta"_s)
                (void)QProcess::execute(u"mv"_s, {u"-f"_s, sano, qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO")});
        });
    const QStringList detto = copia({0}, qEnvironmentVariableIsSet("VARNEL_PROVA_RISPOSTA_NO")
                                             ? QList<Servizi::Risposta>{Servizi::Risposta::No}
                                             : QList<Servizi::Risposta>{});
    std::printf("detto:%s\n", detto.join(u'|').toUtf8().constData());
}

// That child, the system refusing every read of `file` from its first byte, its question answered No when `no`: the
// boxes it showed.
QStringList copiaConLettureRifiutate(const QString& programma, const QString& copie, const QString& file, bool no,
                                     const QMap<QString, QString>& altre = {})
{
    QMap<QString, QString> variabili{
        {u"LD_PRELOAD"_s, QStringLiteral(VARNEL_PROVA_EIO)},
        {u"ASAN_OPTIONS"_s, qEnvironmentVariable("ASAN_OPTIONS") + u":detect_leaks=0:verify_asan_link_order=0"_s},
        {u"VARNEL_PROVA_EIO_FILE"_s, file},
        {u"VARNEL_PROVA_EIO_DA"_s, u"0"_s},
        {u"VARNEL_PROVA_PROGRAMMA"_s, programma},
        {u"VARNEL_PROVA_COPIE"_s, copie}};
    if (no)
        variabili.insert(u"VARNEL_PROVA_RISPOSTA_NO"_s, u"1"_s);
    variabili.insert(altre);
    const EsitoFiglio figlio = EseguiFiglio(u"CopiaInsiemeTenuto.DISABLED_CopiaNelFiglio"_s, variabili);
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    if (i < 0) {
        ADD_FAILURE() << figlio.uscita.toStdString();
        return {};
    }
    return figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed().split(u'|');
}

// The attendance archive moved out, then the backup into the last set's folder while the system refuses every read of
// the set's attendance member (a bad sector of a USB disk, a share that drops reads): the member cannot be read, so
// the backup asks, naming it and the read error; No keeps the set byte for byte.
TEST_F(CopiaInsiemeTenuto, ABackupOverAMemberTheSystemWillNotReadAsksAndNoKeepsTheSet)
{
    eroganti({{1, {9}}});
    mesi(archivio(9), 9, {{1, u"11/2026"_s}, {2, u"11/2026"_s}});
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    ASSERT_TRUE(QFile::rename(archivio(9), percorso(u"spostato.mdb"_s)));
    const QMap<QString, QByteArray> prima = insieme();

    const QStringList detto = copiaConLettureRifiutate(cartellaProgramma(), copie, u"001ARC09.zdt"_s, true);
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_EQ(
        detto[0].toStdString(),
        riquadro(
            u"La copia dell'erogante 001 nella cartella '%1' contiene l'archivio delle presenze 001ARC09.zdt, che "
            u"non può essere letto: errore di lettura o scrittura sul disco.\nNon si può sapere quali mesi contiene, "
            u"mentre l'archivio delle presenze dell'erogante nella cartella dei dati (001ARC09.mdb) non contiene "
            u"righe.\nRispondere "
            u"No, controllare il disco o il collegamento alla cartella condivisa e ripetere la copia; rispondendo Sì "
            u"la copia 001ARC09.zdt è sostituita con l'archivio com'è ora.\nEseguire ugualmente la copia "
            u"dell'erogante 001?"_s.arg(QDir::toNativeSeparators(copie)))
            .toStdString());
    EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
    EXPECT_EQ(insieme(), prima);
}

// The set's member cannot be read (the system refuses its reads) and the archive is damaged at the first look, so the
// backup asks nothing; before the employer's mark is taken a sound archive is put in place. The member, never read nor
// asked about, is not replaced: the backup of the employer stops, the set byte for byte, the closing words naming the
// member and why. The same for the annual archive.
TEST_F(CopiaInsiemeTenuto, AMemberNotReadIsNeverReplacedUnaskedWhenTheArchiveBecomesSound)
{
    for (const short numero : {9, 10}) {
        SCOPED_TRACE(numero);
        eroganti({{1, {9, 10}}});
        if (numero == 10)
            avvia();
        mesi(archivio(numero), numero, {{1, u"11/2026"_s}, {2, u"11/2026"_s}});
        ArchivioDanneggiato::ConRighe(archivio(numero), 3000);
        ASSERT_EQ(copia(), QStringList{Eseguite});
        esci();
        const QString sano = percorso(u"sano.mdb"_s);
        QFile::remove(sano);
        ASSERT_TRUE(QFile::copy(archivio(numero), sano));
        // Met at its opening: the first look refuses it and asks nothing.
        ArchivioDanneggiato::Danneggia(archivio(numero), ArchivioDanneggiato::Danno::TagliatoDiUnaPagina);
        const QMap<QString, QByteArray> prima = insieme();
        const QString membro = u"001ARC%1.zdt"_s.arg(numero, 2, 10, QChar(u'0'));

        const QStringList detto = copiaConLettureRifiutate(
            cartellaProgramma(), copie, QFileInfo(copie).fileName() + u'/' + membro, false,
            {{u"VARNEL_PROVA_SANO"_s, sano}, {u"VARNEL_PROVA_ARCHIVIO"_s, archivio(numero)}});
        EXPECT_EQ(righe(detto),
                  righe({chiusura(u"La copia %1 nella cartella non può essere letta: errore di lettura o scrittura "
                                  u"sul disco; non è stato chiesto se sostituirla.\nRipetere la copia: sarà chiesto "
                                  u"se sostituirla."_s.arg(membro))}));
        EXPECT_EQ(insieme(), prima);
        EXPECT_FALSE(QFileInfo::exists(sano));
    }
}

// The child of the test below: the data folder on the small disk at VARNEL_PROVA_PICCOLO; a set of employer 1 whose
// attendance member holds 23,003 rows; the archive moved out (the pick makes it anew) and the disk filled to a few
// MiB, room for the backup but not for the member decompressed with any margin; then the usual backup, answered No.
TEST_F(CopiaInsiemeTenuto, DISABLED_CopiaConDatiSuDiscoPiccolo)
{
    const QString piccolo = qEnvironmentVariable("VARNEL_PROVA_PICCOLO");
    ASSERT_TRUE(DiscoPiccolo::attivo(piccolo));
    eroganti({{1, {9}}});
    ArchivioDanneggiato::ConRighe(archivio(9), 23003);
    for (const QString& f : fileIn(dirDati()))
        ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(f), QDir(piccolo).filePath(f))) << f.toStdString();
    ASSERT_TRUE(ApriConnessione(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s))
                    .esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {piccolo}));
    DirDati = piccolo;
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    ASSERT_TRUE(QFile::remove(archivio(9)));
    QFile zavorra(QDir(piccolo).filePath(u"zavorra"_s));
    ASSERT_TRUE(zavorra.open(QIODevice::WriteOnly));
    const QByteArray blocco(4096, 'z');
    while (QStorageInfo(piccolo).bytesAvailable() > 6 * 1024 * 1024 && zavorra.write(blocco) == blocco.size())
        zavorra.flush();
    zavorra.close();
    const QMap<QString, QByteArray> prima = insieme();

    const QStringList detto = copia({0}, {Servizi::Risposta::No});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(QString(detto[0]).replace(u'\n', u' ').startsWith(
        u"La copia dell'erogante 001 nella cartella '%1' contiene l'archivio delle presenze 001ARC09.zdt con 23.003 "
        u"righe, mentre"_s.arg(QDir::toNativeSeparators(copie))))
        << righe(detto);
    EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
    EXPECT_EQ(insieme(), prima);
}

// The set's member is counted without room on the data folder's disk: a backup there still asks before it empties the
// set's attendance, and No keeps the set.
TEST_F(CopiaInsiemeTenuto, ABackupOnADataDiskWithLittleRoomStillAsksBeforeItEmptiesTheSet)
{
    if (QString perche; !DischiPiccoliPossibili(&perche))
        GTEST_SKIP() << perche.toStdString();
    const QString piccolo = percorso(u"piccolo"_s);
    ASSERT_TRUE(QDir().mkpath(piccolo));
    const EsitoFiglio e = EseguiFiglioSuDischiPiccoli(u"CopiaInsiemeTenuto.DISABLED_CopiaConDatiSuDiscoPiccolo"_s,
                                                      {{piccolo, 32768}}, {{u"VARNEL_PROVA_PICCOLO"_s, piccolo}});
    EXPECT_TRUE(FiglioRiuscito(e)) << e.uscita.toStdString();
}

// The backup reads each new member back from the set folder before its swap: a read the system refuses there is the
// folder's disk failing, said as such with the member named, never as a member that cannot be decompressed; the set
// that was there stays byte for byte.
TEST_F(CopiaInsiemeTenuto, ANewMemberTheSystemWillNotReadBackIsSaidAsTheDisksReadError)
{
    eroganti({{1, {9}}});
    mesi(archivio(9), 9, {{1, u"11/2026"_s}});
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    mesi(archivio(9), 9, {{1, u"12/2026"_s}});
    const QMap<QString, QByteArray> prima = insieme();

    const QString detto =
        copiaConLettureRifiutate(cartellaProgramma(), copie, u"001ARC09.zdt.nuovo"_s, false).join(u'\n');
    EXPECT_TRUE(
        detto.contains(u"Il file 001ARC09.zdt nella cartella della copia non può essere letto: errore di "
                       u"lettura o scrittura del disco o della cartella condivisa che lo contiene. Verificare il "
                       u"disco o la connessione alla cartella condivisa."_s))
        << detto.toStdString();
    EXPECT_FALSE(detto.contains(u"decomprimere"_s)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(Eseguite)) << detto.toStdString();
    EXPECT_EQ(insieme(), prima);
}


// --- Days of a set after an archive was put in place --------------------------------------------------------------

// Cells of employer 1's attendance rows (reason 1), the row made where there is none: {day, value}.
void giorni(const QString& archivio, qint64 dipendente, const QString& mese, const QList<QPair<int, QString>>& celle)
{
    Connessione cn = ApriConnessione(archivio);
    ASSERT_TRUE(cn.aperta()) << archivio.toStdString();
    ASSERT_TRUE(cn.esegui(u"INSERT OR IGNORE INTO GesPresenzeLU (CodDipendente, Peri, Codi) VALUES (?, ?, 1)"_s,
                          {dipendente, mese}));
    for (const auto& [giorno, valore] : celle)
        ASSERT_TRUE(cn.esegui(u"UPDATE GesPresenzeLU SET g%1 = ? WHERE CodDipendente = ? AND Peri = ? AND Codi = 1"_s.arg(
                                  giorno, 2, 10, QChar(u'0')),
                              {valore, dipendente, mese}));
    cn.chiudi();
}

// The cells of one day for workers 1 to 3 of December 2026.
void giorniDicembre(const QString& archivio, int da, int a, const QString& valore = u"8"_s)
{
    for (qint64 d = 1; d <= 3; ++d) {
        QList<QPair<int, QString>> celle;
        for (int g = da; g <= a; ++g)
            celle.append({g, valore});
        giorni(archivio, d, u"12/2026"_s, celle);
    }
}

// The hours of the attendance rows of a set's member or an archive: what a clerk would lose.
double oreArchivio(const QString& archivio)
{
    Connessione cn = ApriConnessione(archivio);
    double ore = 0;
    QStringList celle;
    for (int g = 1; g <= 31; ++g)
        celle << u"COALESCE(g%1, '')"_s.arg(g, 2, 10, QChar(u'0'));
    EXPECT_TRUE(cn.leggi(u"SELECT %1 FROM GesPresenzeLU"_s.arg(celle.join(u", "_s)), {}, [&](const QVariantList& r) {
        for (const QVariant& v : r)
            ore += QString(v.toString()).replace(u',', u'.').toDouble();
        return true;
    }));
    cn.chiudi();
    return ore;
}

double oreMembro(const QString& membro, const QString& lavoro)
{
    const QString mdb = QDir(lavoro).filePath(u"letto.mdb"_s);
    QFile::remove(mdb);
    QString stato;
    EXPECT_TRUE(DecomprimiFile(membro, mdb, stato)) << stato.toStdString();
    const double ore = oreArchivio(mdb);
    QFile::remove(mdb);
    return ore;
}

struct CasoGiorni {
    const char* nome;
    enum { RestauroGiorniAggiunti, RestauroValoreCorretto, ModelloMeseInParte } come;
    Servizi::Risposta risposta;
    qint64 campo = 0;   // the most the months may take in a member's header (0: the program's own)
};

void PrintTo(const CasoGiorni& c, std::ostream* os) { *os << c.nome; }

class GiorniInsieme : public CopiaInsiemeTenuto, public ::testing::WithParamInterface<CasoGiorni> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, GiorniInsieme,
    ::testing::Values(CasoGiorni{"restoreWithinAMonthDaysAddedNo", CasoGiorni::RestauroGiorniAggiunti,
                                 Servizi::Risposta::No},
                      CasoGiorni{"restoreWithinAMonthDaysAddedYes", CasoGiorni::RestauroGiorniAggiunti,
                                 Servizi::Risposta::Si},
                      CasoGiorni{"restoreWithinAMonthDaysAddedNoMonthsBeyondTheField",
                                 CasoGiorni::RestauroGiorniAggiunti, Servizi::Risposta::No, 32},
                      CasoGiorni{"restoreWithinAMonthValueCorrectedNo", CasoGiorni::RestauroValoreCorretto,
                                 Servizi::Risposta::No},
                      CasoGiorni{"restoreWithinAMonthValueCorrectedYes", CasoGiorni::RestauroValoreCorretto,
                                 Servizi::Risposta::Si},
                      CasoGiorni{"templateAndAMonthTypedAgainInPartNo", CasoGiorni::ModelloMeseInParte,
                                 Servizi::Risposta::No},
                      CasoGiorni{"templateAndAMonthTypedAgainInPartYes", CasoGiorni::ModelloMeseInParte,
                                 Servizi::Risposta::Si}),
    [](const ::testing::TestParamInfo<CasoGiorni>& i) { return std::string(i.param.nome); });

// An archive put in place (a set restored within a month, or the template after the damage box's way out with a
// month typed again in part) holds every worker's month the newer set holds, but not all their days: the usual backup
// into the newer set asks, naming the days that would leave it; No keeps the set byte for byte, Yes replaces it, and
// the next backup asks nothing.
TEST_P(GiorniInsieme, ABackupAsksBeforeItTakesADayOutOfTheSetAfterAnArchiveWasPutInPlace)
{
    const CasoGiorni& c = GetParam();
    ImpostaMassimoCampo(c.campo);
    const auto campo = qScopeGuard([] { ImpostaMassimoCampo(0); });
    eroganti({{1, {9}}});
    const QString vecchia = percorso(u"vecchia"_s);
    ASSERT_TRUE(QDir().mkpath(vecchia));
    QString attesa;
    const QString intro = u"La copia dell'erogante 001 nella cartella '%1' contiene nell'archivio delle presenze "
                          u"001ARC09.zdt %2 che l'archivio delle presenze dell'erogante nella cartella dei dati "
                          u"(001ARC09.mdb) non contiene o contiene con un altro valore:\n"_s.arg(
                              QDir::toNativeSeparators(copie), c.come == CasoGiorni::ModelloMeseInParte
                                                                   ? u"mesi e giorni"_s
                                                                   : u"giorni"_s);
    const QString fine = u"\nEseguendo la copia %1 non sarebbero più in questa cartella. Una copia in un'altra "
                         u"cartella lascia com'è questa copia.\nEseguire ugualmente la copia dell'erogante 001?"_s;
    if (c.come == CasoGiorni::ModelloMeseInParte) {
        for (qint64 d = 1; d <= 3; ++d) {
            giorni(archivio(9), d, u"11/2026"_s, {{2, u"8"_s}, {3, u"8"_s}, {4, u"8"_s}});
            giorni(archivio(9), d, u"12/2026"_s, {{1, u"8"_s}, {2, u"8"_s}});
        }
        ASSERT_EQ(copia(), QStringList{Eseguite});
        esci();
        ASSERT_TRUE(QFile::rename(archivio(9), percorso(u"spostato.mdb"_s)));
        ASSERT_TRUE(CopiaModelloProva(1, 9));
        for (qint64 d = 1; d <= 3; ++d)
            giorni(archivio(9), d, u"11/2026"_s, {{2, u"8"_s}});
        giorni(archivio(9), 1, u"12/2026"_s, {{1, u"8"_s}});
        avvia();
        attesa = riquadro(intro
                          + u"In tutto: 3 percipienti, 2 mesi senza alcun giorno nell'archivio, 7 giorni di altri "
                            u"mesi, mancanti o con un altro valore.\npercipienti 2, 3: 12/2026; 11/2026, giorni 3-4\n"
                            u"percipiente 1: 11/2026, giorni 3-4; 12/2026, giorno 2"_s
                          + fine.arg(u"quei mesi e quei giorni"_s));
    } else {
        giorniDicembre(archivio(9), 1, 5);
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, vecchia), QStringList{Eseguite});
        esci();
        if (c.come == CasoGiorni::RestauroGiorniAggiunti) {
            giorniDicembre(archivio(9), 6, 10);
            attesa = u"In tutto: 3 percipienti, 15 giorni mancanti o con un altro valore.\npercipienti 1, 2, 3: "
                     u"12/2026, giorni 6-10"_s;
        } else {
            giorniDicembre(archivio(9), 3, 3, u"4"_s);
            attesa = u"In tutto: 3 percipienti, 3 giorni mancanti o con un altro valore.\npercipienti 1, 2, 3: "
                     u"12/2026, giorno 3"_s;
        }
        attesa = riquadro(intro + attesa + fine.arg(u"quei giorni"_s));
        avvia();
        ASSERT_EQ(copia(), QStringList{Eseguite});
        ASSERT_EQ(opera(u"mnuOA(5)"_s, 3, {0}, {Servizi::Risposta::Si}, -1, vecchia).value(1), Eseguite);
    }
    const QMap<QString, QByteArray> prima = insieme();

    const QStringList detto = copia({0}, {c.risposta});
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(Fake::messaggi().mostrati.first().predefinita, Servizi::Risposta::No);
    EXPECT_TRUE(Fake::messaggi().mostrati.first().righeProprie);
    EXPECT_EQ(righe(mozziconi(Fake::messaggi().mostrati.first().testo)), "") << attesa.toStdString();
    if (c.risposta == Servizi::Risposta::No) {
        EXPECT_EQ(righe(detto), righe({attesa, chiusura({})}));
        EXPECT_EQ(insieme(), prima);
        return;
    }
    EXPECT_EQ(righe(detto), righe({attesa, Eseguite}));
    EXPECT_NE(insieme().value(u"001ARC09.zdt"_s), prima.value(u"001ARC09.zdt"_s));
    EXPECT_EQ(oreMembro(QDir(copie).filePath(u"001ARC09.zdt"_s), percorso({})), oreArchivio(archivio(9)));
    EXPECT_EQ(righe(copia()), righe({Eseguite}));
}

// The days rule, as a backup applies it where the marks differ, on a worker's month of a member and of the archive:
// entries equal as the attendance reads them are equal ("8", "8,00", " 8 "), "0", blanks and "0,0" are no entry, a day
// past the month's end is not one of its days, and a month holding nothing is nothing to lose. The annual archive is
// compared by its days, its pay values left out, but a month holding a pay value is not a month holding nothing.
TEST_F(CopiaInsiemeTenuto, TheDaysRuleComparesEntriesAsTheAttendanceReadsThem)
{
    eroganti({{1, {9, 10}}});
    struct Mese {
        QString mese;
        QList<QPair<int, QString>> celle;
        double retSpett = 0;
    };
    const struct {
        const char* nome;
        short numero;
        QList<Mese> membro, archivio;
        size_t mesi;
        qint64 giorni;
    } casi[] = {
        {"eightAndEightWithDecimals",
         9,
         {{u"12/2026"_s, {{1, u"8"_s}, {2, u"8,00"_s}}}},
         {{u"12/2026"_s, {{1, u"8,00"_s}, {2, u" 8 "_s}}}},
         0,
         0},
        {"zerosAndBlanksOfAMonthTheArchiveLacks",
         9,
         {{u"12/2026"_s, {{1, u"0"_s}, {2, u""_s}, {3, u"0,0"_s}}}},
         {},
         0,
         0},
        {"zerosAgainstBlanks",
         9,
         {{u"12/2026"_s, {{1, u"0"_s}, {2, u"0,0"_s}, {3, u"8"_s}}}},
         {{u"12/2026"_s, {{1, {}}, {2, u" "_s}, {3, u"8"_s}}}},
         0,
         0},
        {"anEntryAgainstZeroOrAnotherValue",
         9,
         {{u"12/2026"_s, {{1, u"8"_s}, {2, u"8"_s}, {3, u"8"_s}}}},
         {{u"12/2026"_s, {{1, u"0"_s}, {2, u"4"_s}, {3, u"8"_s}}}},
         0,
         2},
        {"aDayPastTheMonthsEnd",
         9,
         {{u"11/2026"_s, {{30, u"8"_s}, {31, u"8"_s}}}, {u"02/2026"_s, {{29, u"8"_s}}}},
         {{u"11/2026"_s, {{30, u"8"_s}}}},
         0,
         0},
        {"aMonthWithAnEntryTheArchiveLacks", 9, {{u"12/2026"_s, {{1, u"0"_s}, {2, u"8"_s}}}}, {}, 1, 0},
        {"annualPayLeftOut", 10, {{u"12/2026"_s, {{1, u"8"_s}}, 1500}}, {{u"12/2026"_s, {{1, u"8,0"_s}}, 2000}}, 0, 0},
        {"annualPayOnlyOfAMonthTheArchiveHolds", 10, {{u"12/2026"_s, {}, 1500}}, {{u"12/2026"_s, {}, 0}}, 0, 0},
        {"annualPayOnlyOfAMonthTheArchiveLacks", 10, {{u"12/2026"_s, {}, 1500}}, {}, 1, 0},
        {"annualNothingOfAMonthTheArchiveLacks", 10, {{u"12/2026"_s, {{1, u"0"_s}}, 0}}, {}, 0, 0},
        {"annualDaysDiffer",
         10,
         {{u"12/2026"_s, {{1, u"8"_s}, {2, u"8"_s}}}},
         {{u"12/2026"_s, {{1, u"4"_s}, {2, u"8"_s}}}},
         0,
         1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto leggi = [&](const QString& nome, const QList<Mese>& mesi) {
            const QString file = percorso(nome);
            QFile::remove(file);
            EXPECT_TRUE(QFile::copy(archivio(c.numero), file));
            for (const Mese& m : mesi) {
                if (c.numero == 9) {
                    giorni(file, 2, m.mese, m.celle);
                    continue;
                }
                Connessione cn = ApriConnessione(file);
                EXPECT_TRUE(cn.esegui(u"INSERT INTO ContPresenze (CodDipendente, Codi, RetSpett) VALUES (2, ?, ?)"_s,
                                      {m.mese, m.retSpett}));
                for (const auto& [giorno, valore] : m.celle)
                    EXPECT_TRUE(
                        cn.esegui(u"UPDATE ContPresenze SET g%1 = ? WHERE Codi = ?"_s.arg(giorno, 2, 10, QChar(u'0')),
                                  {valore, m.mese}));
                cn.chiudi();
            }
            return MesiArchivio(file, c.numero, true);
        };
        const LetturaMesi membro = leggi(u"membro.mdb"_s, c.membro), vivo = leggi(u"vivo.mdb"_s, c.archivio);
        ASSERT_TRUE(membro.letto() && vivo.letto());
        const Perdita p = PerditaGiorni(membro, vivo);
        EXPECT_EQ(p.mesi.size(), c.mesi);
        EXPECT_EQ(p.numeroGiorni(), c.giorni);
    }
}

// The new year's folder goes on apart from the folder it was made from: each holds a day the other lacks, and a backup
// of either into the other's set asks, naming that day.
TEST_F(CopiaInsiemeTenuto, FoldersOfTwoYearsGoOnApartAndEachAsksBeforeTheOthersSet)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    const QString vecchia = dirDati(), nuova = percorso(u"2027"_s);
    const QString insiemeVecchia = percorso(u"copie-vecchia"_s), insiemeNuova = percorso(u"copie-nuova"_s);
    ASSERT_TRUE(QDir().mkpath(insiemeVecchia));
    ASSERT_TRUE(QDir().mkpath(insiemeNuova));
    // The archive marked as the program's own before the year is split.
    ASSERT_EQ(copia(), QStringList{Eseguite});
    // Made, and no reset of the year before.
    const QStringList fatta = opera({}, 5, {}, {Servizi::Risposta::Si, Servizi::Risposta::No}, NuovoAnno, nuova, 3);
    ASSERT_TRUE(fatta.value(1).startsWith(Eseguite)) << righe(fatta);
    ASSERT_EQ(DirDati, nuova);
    // Another folder in the options, as the clerk picks it in File > "Opzioni".
    const auto cartella = [&](const QString& dati) {
        esci();
        Connessione cn = ApriConnessione(QDir(cartellaProgramma()).filePath(u"KovSetup.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"UPDATE Opzioni SET DirDati = ? WHERE idutente = 1"_s, {dati}));
        cn.chiudi();
        DirDati = dati;
    };
    cartella(nuova);
    giorniDicembre(archivio(9), 6, 6);
    avvia();
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, insiemeNuova), QStringList{Eseguite});
    cartella(vecchia);
    giorniDicembre(archivio(9), 7, 7);
    avvia();
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, insiemeVecchia), QStringList{Eseguite});

    const QStringList inNuova = opera(u"mnuOA(4)"_s, 2, {0}, {Servizi::Risposta::No}, -1, insiemeNuova);
    ASSERT_EQ(inNuova.size(), 2) << righe(inNuova);
    EXPECT_TRUE(QString(inNuova[0]).replace(u'\n', u' ').contains(u"percipienti 1, 2, 3: 12/2026, giorno 6"_s))
        << righe(inNuova);
    cartella(nuova);
    avvia();
    const QStringList inVecchia = opera(u"mnuOA(4)"_s, 2, {0}, {Servizi::Risposta::No}, -1, insiemeVecchia);
    ASSERT_EQ(inVecchia.size(), 2) << righe(inVecchia);
    EXPECT_TRUE(QString(inVecchia[0]).replace(u'\n', u' ').contains(u"percipienti 1, 2, 3: 12/2026, giorno 7"_s))
        << righe(inVecchia);
}

// The clerk's own work on an archive that keeps its mark asks nothing, whatever it clears or changes: a day cleared, a
// "0" typed, a value corrected, the days after a cessation cleared, a whole row of a month emptied.
// The months of a member fit its header's field, or (an employer of many thousand workers, the field's bound lowered)
// they do not: the field then carries the mark and the stamp without them, and the clerk's own work asks nothing either
// way.
class LavoroProprio : public CopiaInsiemeTenuto, public ::testing::WithParamInterface<qint64> {};

INSTANTIATE_TEST_SUITE_P(Casi, LavoroProprio, ::testing::Values(0, 32),
                         [](const ::testing::TestParamInfo<qint64>& i) {
                             return i.param == 0 ? std::string("monthsInTheField")
                                                 : std::string("monthsBeyondTheField");
                         });

TEST_P(LavoroProprio, TheClerksOwnWorkAsksNothing)
{
    ImpostaMassimoCampo(GetParam());
    const auto campo = qScopeGuard([] { ImpostaMassimoCampo(0); });
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 20);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    // Every member carries its mark in its header, its own bytes none.
    {
        Connessione cn = ApriConnessione(archivio(9));
        const Risultato<quint32> marca = LeggiMarca(cn);
        cn.chiudi();
        ASSERT_TRUE(marca && *marca != 0);
        const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
        const std::optional<LineaMembro> linea = LineaDelMembro(membro);
        ASSERT_TRUE(linea);
        EXPECT_EQ(linea->marca, *marca);
        EXPECT_NE(linea->timbro, 0u);
        const LetturaMesi letta = MesiMembro(membro, 9);
        ASSERT_TRUE(letta.letto()) << letta.perche.toStdString();
        EXPECT_EQ(letta.marca, *marca);
        EXPECT_EQ(letta.mesi.size(), 3u);
    }
    const struct {
        const char* nome;
        QList<QPair<int, QString>> celle;
    } casi[] = {
        {"aDayCleared", {{3, {}}}},
        {"aZeroTyped", {{4, u"0"_s}}},
        {"aValueCorrected", {{5, u"4"_s}}},
        {"theDaysAfterACessation", {{16, {}}, {17, u""_s}, {18, u" "_s}, {19, u"0,0"_s}, {20, u",0"_s}}},
        {"aMonthEmptied", {{1, {}}, {2, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {}}, {10, {}}, {11, {}}}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        esci();
        giorni(archivio(9), 2, u"12/2026"_s, c.celle);
        avvia();
        const qint64 letture = LettureGiorni();
        EXPECT_EQ(righe(copia()), righe({Eseguite}));
        // Its months compared, and no day read.
        EXPECT_EQ(LettureGiorni(), letture);
    }
    // The export of the attendance archive into the set's folder leaves a member with its mark and stamp too.
    EXPECT_EQ(righe(opera(u"mnuOA(7)"_s, 2, {0})), righe({Eseguite}));
    esci();
    giorni(archivio(9), 3, u"12/2026"_s, {{3, {}}});
    avvia();
    const qint64 letture = LettureGiorni();
    EXPECT_EQ(righe(copia()), righe({Eseguite}));
    EXPECT_EQ(LettureGiorni(), letture);
}

// A worker's month the set holds, dropped from the archive: worker 2's December of employer 1 left out of the exchange
// file of December, and the import of that file replacing the month (or, for the annual archive, the month's row
// deleted). A month holding nothing (only "0", or emptied) is nothing to lose and asks nothing, when the marks are
// equal as after a restore; a month holding a day with an entry, or an annual month holding only a pay value, is
// asked about, and No keeps the set byte for byte.
TEST_F(CopiaInsiemeTenuto, AMonthDroppedFromTheArchiveIsAskedAboutOnlyWhenItHeldSomething)
{
    const QList<QPair<int, QString>> zeri{{1, u"0"_s}, {2, u"0"_s}, {3, u"0,0"_s}, {4, u"0"_s}, {5, u" 0 "_s}};
    const QList<QPair<int, QString>> vuoti{{1, {}}, {2, u""_s}, {3, u" "_s}};
    const QList<QPair<int, QString>> otto{{1, u"8"_s}, {2, u"8"_s}, {3, u"8"_s}, {4, u"8"_s}, {5, u"8"_s}};
    const struct {
        const char* nome;
        short numero;
        QList<QPair<int, QString>> celle;   // worker 2's December in the 09
        const char* paga;                   // in the 10: the column set, or none
        bool ripristino;                    // the set restored before the month is dropped: the marks differ
        bool chiesto;
    } casi[] = {
        {"aMonthOfZeros", 9, zeri, nullptr, false, false},
        {"aMonthOfZerosAfterARestore", 9, zeri, nullptr, true, false},
        {"anEmptiedMonth", 9, vuoti, nullptr, false, false},
        {"aMonthOfEights", 9, otto, nullptr, false, true},
        {"aMonthOfEightsAfterARestore", 9, otto, nullptr, true, true},
        {"anAnnualMonthOfNothing", 10, {}, nullptr, false, false},
        {"anAnnualMonthOfPayOnly", 10, {}, "RetSpett", false, true},
        {"anAnnualMonthOfAllowanceDaysOnlyAfterARestore", 10, {}, "nGGANF", true, true},
    };
    eroganti({{1, {4, 9, 10}}});
    {
        Connessione cn = ApriConnessione(archivio(4));
        ASSERT_TRUE(cn.esegui(u"INSERT OR IGNORE INTO TabCauPre (Codi, Vmor, Ope) VALUES (1, 1, 'S')"_s));
        cn.chiudi();
    }
    const QString scambio = percorso(u"scambio"_s);
    ASSERT_TRUE(QDir().mkpath(scambio));
    const QString fileScambio = QDir(scambio).filePath(NomeFileLU(1, u"202612"_s));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // A set folder of the case's own.
        const QString cartella = percorso(QString::fromLatin1(c.nome));
        ASSERT_TRUE(QDir().mkpath(cartella));
        const auto copiaIn = [&](const QList<Servizi::Risposta>& risposte = {}) {
            return opera(u"mnuOA(4)"_s, 2, {0}, risposte, -1, cartella);
        };
        const auto insiemeIn = [&] {
            QMap<QString, QByteArray> file;
            for (const QString& f : fileIn(cartella))
                file.insert(f, contenuto(QDir(cartella).filePath(f)));
            return file;
        };
        esci();
        for (const short n : {9, 10}) {
            Connessione cn = ApriConnessione(archivio(n));
            ASSERT_TRUE(cn.esegui(n == 9 ? u"DELETE FROM GesPresenzeLU"_s : u"DELETE FROM ContPresenze"_s));
            cn.chiudi();
        }
        if (c.numero == 9) {
            // Workers 1 and 3 typed and exported: the file holds no day of worker 2.
            for (const qint64 d : {1, 3})
                giorni(archivio(9), d, u"12/2026"_s, otto);
            {
                // Their totals, as the save stores them: the export takes the rows that have one.
                Connessione cn = ApriConnessione(archivio(9));
                ASSERT_TRUE(cn.esegui(u"UPDATE GesPresenzeLU SET tVmor = 40"_s));
                cn.chiudi();
            }
            avvia();
            PathARC09 = archivio(9);
            ASSERT_TRUE(EsportaPresenzeLU(1, u"12/2026"_s, u"202612"_s, scambio));
            esci();
            giorni(archivio(9), 2, u"12/2026"_s, c.celle);
        } else {
            Connessione cn = ApriConnessione(archivio(10));
            ASSERT_TRUE(
                cn.esegui(u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, tvmgg, g01) VALUES (1, '12/2026', "
                          u"0, 0, '8'), (2, '12/2026', 0, 0, NULL)"_s));
            if (c.paga) {
                ASSERT_TRUE(cn.esegui(
                    u"UPDATE ContPresenze SET %1 = 3 WHERE CodDipendente = 2"_s.arg(QString::fromLatin1(c.paga))));
            }
            cn.chiudi();
        }
        ASSERT_EQ(righe(copiaIn()), righe({Eseguite}));
        if (c.ripristino) {
            const QStringList ripristino = opera(u"mnuOA(5)"_s, 3, {0}, {Servizi::Risposta::Si}, -1, cartella);
            ASSERT_EQ(ripristino.value(1), Eseguite) << righe(ripristino);
        }
        if (c.numero == 9) {
            PathARC09 = archivio(9);
            ASSERT_EQ(ImportaPresenzeLU(1, fileScambio, u"202612"_s).stato, EsitoImportazione::Stato::Eseguita);
            const auto rs =
                GetADOrs(u"SELECT COUNT(*) FROM GesPresenzeLU WHERE CodDipendente = 2"_s, ApriConnessione(archivio(9)));
            ASSERT_TRUE(rs);
            ASSERT_EQ(rs->valore(0, 0).toInt(), 0);
        } else {
            esci();
            Connessione cn = ApriConnessione(archivio(10));
            ASSERT_TRUE(cn.esegui(u"DELETE FROM ContPresenze WHERE CodDipendente = 2"_s));
            cn.chiudi();
        }
        const QMap<QString, QByteArray> prima = insiemeIn();

        // No answer waits for a question not expected: one asked fails the test.
        const QStringList detto = copiaIn(c.chiesto ? QList{Servizi::Risposta::No} : QList<Servizi::Risposta>{});
        if (!c.chiesto) {
            EXPECT_EQ(righe(detto), righe({Eseguite}));
            continue;
        }
        ASSERT_EQ(detto.size(), 2) << righe(detto);
        const QString domanda = QString(detto[0]).replace(u'\n', u' ');
        EXPECT_TRUE(domanda.contains(u"In tutto: 1 percipiente, 1 mese. percipiente 2: 12/2026 "_s)) << righe(detto);
        EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
        EXPECT_EQ(insiemeIn(), prima);
        // Until the month is typed again, every backup asks the same.
        EXPECT_EQ(copiaIn({Servizi::Risposta::No}).value(0), detto[0]);
    }
}

// A member this version made carries no mark in its own bytes: put back as they are (the restore of the version before
// the marks, or a member decompressed by hand), they make an archive with none, which the next start marks anew. The
// days typed since that member was made are then compared by their days, and the usual backup into the newer set asks
// about them.
TEST_F(CopiaInsiemeTenuto, AnArchivePutBackFromAMembersBytesIsComparedByItsDays)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    const QString vecchia = percorso(u"vecchia"_s);
    ASSERT_TRUE(QDir().mkpath(vecchia));
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, vecchia), QStringList{Eseguite});
    esci();
    giorniDicembre(archivio(9), 6, 10);
    avvia();
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    const auto marcaNelFile = [](const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return MarcaDaIntestazione(f.read(100));
    };
    const std::optional<quint32> marca = marcaNelFile(archivio(9));
    ASSERT_TRUE(marca && *marca != 0);
    EXPECT_EQ(LineaDelMembro(QDir(copie).filePath(u"001ARC09.zdt"_s)).value_or(LineaMembro{}).marca, marca);
    EXPECT_EQ(LineaDelMembro(QDir(vecchia).filePath(u"001ARC09.zdt"_s)).value_or(LineaMembro{}).marca, marca);
    const QString posato = percorso(u"posato.mdb"_s);
    QString stato;
    ASSERT_TRUE(DecomprimiFile(QDir(vecchia).filePath(u"001ARC09.zdt"_s), posato, stato)) << stato.toStdString();
    EXPECT_EQ(marcaNelFile(posato), std::optional<quint32>(0));
    ASSERT_EQ(QProcess::execute(u"cp"_s, {posato, archivio(9)}), 0);
    avvia();
    chiedeIGiorniDiDicembre();
}

// --- An archive gone back to an earlier state of its line ------------------------------------------------------------

// `sorgente` written over `archivio` through SQLite's online backup, as an earlier version's restore writes a set's
// archive into the live file: its pages, the mark among them.
void scriviConBackupOnline(const QString& sorgente, const QString& archivio)
{
    sqlite3* da = nullptr;
    sqlite3* a = nullptr;
    const auto chiudi = qScopeGuard([&] {
        sqlite3_close(da);
        sqlite3_close(a);
    });
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(sorgente).constData(), &da, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(archivio).constData(), &a, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_backup* b = sqlite3_backup_init(a, "main", da, "main");
    ASSERT_NE(b, nullptr) << sqlite3_errmsg(a);
    EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
    EXPECT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
}

struct CasoRitorno {
    const char* nome;
    enum {
        RestauroVersionePrima,     // the earlier version's member (a compacted copy) restored by that version
        RestauroEPoiAltraCopia,    // the same, then a backup into another folder
        CopiaAManoPiuSalvataggi,   // an older copy of the file put back by hand, then more saves than the two sets had
        Salvataggi,                // the clerk's own saves alone
        Compattazione,             // the compaction, then the clerk's saves
        Avvii,                     // two starts, then the clerk's saves
    } come;
};

void PrintTo(const CasoRitorno& c, std::ostream* os) { *os << c.nome; }

class RitornoArchivio : public CopiaInsiemeTenuto, public ::testing::WithParamInterface<CasoRitorno> {};

INSTANTIATE_TEST_SUITE_P(
    Casi, RitornoArchivio,
    ::testing::Values(CasoRitorno{"restoredByTheVersionBeforeTheMarks", CasoRitorno::RestauroVersionePrima},
                      CasoRitorno{"restoredThenBackedUpIntoAnotherFolder", CasoRitorno::RestauroEPoiAltraCopia},
                      CasoRitorno{"anOlderCopyPutBackByHandThenManySaves", CasoRitorno::CopiaAManoPiuSalvataggi},
                      CasoRitorno{"theClerksOwnSaves", CasoRitorno::Salvataggi},
                      CasoRitorno{"aCompaction", CasoRitorno::Compattazione},
                      CasoRitorno{"starts", CasoRitorno::Avvii}),
    [](const ::testing::TestParamInfo<CasoRitorno>& i) { return std::string(i.param.nome); });

// An office updated one computer at a time: an earlier version backs up the marked archive (a compacted copy that keeps
// the mark), the clerk types days 6-10 of December, this version backs up into its folder, and the earlier version's
// restore writes that copy back into the archive, mark and all; or an older copy of the file is put back by hand and
// saved over more often than between the two sets. The next backup into the newer set compares the archive by its days
// and asks; No keeps the set byte for byte. The clerk's own saves, a compaction and a start ask nothing, even over a
// cleared day.
TEST_P(RitornoArchivio, AnArchiveGoneBackToAnEarlierStateIsComparedByItsDays)
{
    const CasoRitorno& c = GetParam();
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    // A backup before: the record of the archive's backups is there, without the newer set's stamp.
    const QString prima = percorso(u"prima"_s);
    ASSERT_TRUE(QDir().mkpath(prima));
    ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, prima), QStringList{Eseguite});
    esci();
    const QString vecchio = percorso(u"vecchio.mdb"_s);
    if (c.come == CasoRitorno::CopiaAManoPiuSalvataggi) {
        ASSERT_TRUE(QFile::copy(archivio(9), vecchio));
    } else {
        Connessione cn = ApriConnessione(archivio(9));
        ASSERT_TRUE(cn.esegui(u"VACUUM INTO ?"_s, {vecchio}));
        cn.chiudi();
    }
    {
        Connessione cn = ApriConnessione(vecchio);
        const Risultato<quint32> marca = LeggiMarca(cn);
        cn.chiudi();
        ASSERT_TRUE(marca && *marca != 0);
    }
    giorniDicembre(archivio(9), 6, 10);
    avvia();
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    bool chiede = true;
    switch (c.come) {
    case CasoRitorno::RestauroVersionePrima: scriviConBackupOnline(vecchio, archivio(9)); break;
    case CasoRitorno::RestauroEPoiAltraCopia: {
        scriviConBackupOnline(vecchio, archivio(9));
        const QString altra = percorso(u"altra"_s);
        ASSERT_TRUE(QDir().mkpath(altra));
        ASSERT_EQ(opera(u"mnuOA(4)"_s, 2, {0}, {}, -1, altra), QStringList{Eseguite});
        esci();
        break;
    }
    case CasoRitorno::CopiaAManoPiuSalvataggi:
        ASSERT_TRUE(QFile::remove(archivio(9)));
        ASSERT_TRUE(QFile::copy(vecchio, archivio(9)));
        for (int g = 1; g <= 30; ++g)
            giorni(archivio(9), 4, u"11/2026"_s, {{g, u"8"_s}});
        break;
    case CasoRitorno::Salvataggi: chiede = false; break;
    case CasoRitorno::Compattazione:
        chiede = false;
        ASSERT_EQ(righe(opera({}, 4, {0}, {}, CompattazioneArchivi)), righe({Eseguite}));
        esci();
        break;
    case CasoRitorno::Avvii:
        chiede = false;
        avvia();
        esci();
        avvia();
        esci();
        break;
    }
    if (!chiede) {
        giorni(archivio(9), 2, u"12/2026"_s, {{3, {}}, {7, u"4"_s}});
        avvia();
        EXPECT_EQ(righe(copia()), righe({Eseguite}));
        return;
    }
    avvia();
    chiedeIGiorniDiDicembre();
}

// A member made before the mark left its bytes (its mark in its archive's header, a field of the earlier form with its
// months) is still read with that mark: the clerk's own clearing since asks nothing.
TEST_F(CopiaInsiemeTenuto, AMemberMadeBeforeTheMarkLeftItsBytesIsReadWithItsMark)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const quint32 marca = LineaDelMembro(membro).value_or(LineaMembro{}).marca;
    ASSERT_NE(marca, 0u);
    const QString mdb = percorso(u"membro.mdb"_s);
    QString stato;
    ASSERT_TRUE(DecomprimiFile(membro, mdb, stato)) << stato.toStdString();
    {
        Connessione cn = ApriConnessione(mdb);
        ASSERT_TRUE(cn.esegui(u"PRAGMA application_id = %1"_s.arg(static_cast<qint32>(marca))));
        cn.chiudi();
    }
    const LetturaMesi letta = MesiArchivio(mdb, 9);
    ASSERT_TRUE(letta.letto());
    const auto crc = Crc32File(mdb);
    ASSERT_TRUE(crc);
    // The earlier form: "2", the size and CRC-32, the months; no mark, no stamp.
    QByteArray dati = CampoMesi(letta, QFileInfo(mdb).size(), *crc, 7).mid(4);
    ASSERT_EQ(dati.at(0), '4');
    dati[0] = '2';
    dati.remove(9, 12);
    const QByteArray campo = QByteArray("Vm") + char(dati.size() & 0xff) + char(dati.size() >> 8) + dati;
    ASSERT_TRUE(QFile::remove(membro));
    ASSERT_TRUE(ComprimiFile(mdb, membro, stato, nullptr, nullptr, nullptr, campo)) << stato.toStdString();
    EXPECT_EQ(LineaDelMembro(membro), (LineaMembro{marca, 0}));
    EXPECT_EQ(MesiMembro(membro, 9).marca, marca);
    EXPECT_EQ(MesiMembro(membro, 9).mesi, letta.mesi);
    EXPECT_EQ(MesiMembro(membro, 9, true).marca, marca);
    giorni(archivio(9), 2, u"12/2026"_s, {{3, {}}});
    avvia();
    EXPECT_EQ(righe(copia()), righe({Eseguite}));
}

// An archive and a set an earlier version made carry no mark: the first backup compares their days and asks once about
// a day cleared since; the second, the set now made of the archive as marked, compares months only.
TEST_F(CopiaInsiemeTenuto, AnArchiveOfAnEarlierVersionComparesItsDaysOnceOnly)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    const QString membro = QDir(copie).filePath(u"001ARC09.zdt"_s);
    const auto senzaMarca = [](const QString& mdb) {
        Connessione cn = ApriConnessione(mdb);
        ASSERT_TRUE(cn.esegui(u"PRAGMA application_id = 0"_s));
        cn.chiudi();
    };
    {
        const QString mdb = percorso(u"membro.mdb"_s);
        QString stato;
        ASSERT_TRUE(DecomprimiFile(membro, mdb, stato)) << stato.toStdString();
        senzaMarca(mdb);
        ASSERT_TRUE(QFile::remove(membro));
        ASSERT_TRUE(ComprimiFile(mdb, membro, stato)) << stato.toStdString();
    }
    senzaMarca(archivio(9));
    giorni(archivio(9), 2, u"12/2026"_s, {{3, {}}});
    avvia();
    const QStringList detto = copia({0}, {Servizi::Risposta::Si});
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    EXPECT_TRUE(QString(detto[0]).replace(u'\n', u' ').contains(u"percipiente 2: 12/2026, giorno 3"_s)) << righe(detto);
    EXPECT_EQ(detto[1], Eseguite);
    esci();
    giorni(archivio(9), 2, u"12/2026"_s, {{4, {}}});
    avvia();
    EXPECT_EQ(righe(copia()), righe({Eseguite}));
}

// Between the first look (marks equal, nothing asked) and the employer's mark, another process puts in place an archive
// with a mark of its own, even one holding every day of the set: the answer was given on another archive, so the
// backup stops with the set byte for byte and says to repeat it.
TEST_F(CopiaInsiemeTenuto, AnArchivePutInPlaceAfterTheFirstLookStopsTheBackup)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    const QString posato = percorso(u"posato.mdb"_s);
    ASSERT_TRUE(QFile::copy(archivio(9), posato));
    giorniDicembre(posato, 6, 6);
    ASSERT_TRUE(ScriviNuovaMarca(posato));
    avvia();
    const QMap<QString, QByteArray> prima = insieme();
    int passaggi = 0;
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto != u"CopiaRiserva:risposta"_s)
            return;
        ++passaggi;
        ASSERT_EQ(QProcess::execute(u"mv"_s, {u"-f"_s, posato, archivio(9)}), 0);
    });
    const QStringList detto = copia();
    PuntiControllo::Installa({});
    EXPECT_EQ(passaggi, 1);
    EXPECT_EQ(righe(detto), righe({chiusura(u"L'archivio delle presenze dell'erogante (001ARC09.mdb) è stato sostituito "
                                            u"durante la copia.\nRipetere la copia: sarà chiesto se sostituirla."_s)}));
    EXPECT_EQ(insieme(), prima);
}

// Another clerk's program, as a process of its own: marks the archive as its start or backup marks one an earlier
// version made, then, when asked, clears a day of worker 2's December.
TEST(MarcaAltrui, DISABLED_NelFiglio)
{
    const QString archivio = qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO");
    const Risultato<quint32> marca = MarcaNuovaSeAssente(archivio);
    ASSERT_TRUE(marca) << marca.esito().descrizione().toStdString();
    ASSERT_NE(*marca, 0u);
    if (const int giorno = qEnvironmentVariableIntValue("VARNEL_PROVA_GIORNO"); giorno > 0)
        giorni(archivio, 2, u"12/2026"_s, {{giorno, {}}});
    std::printf("marcato\n");
}

// An archive an earlier version made (no mark) compared at the first look with the set, nothing asked; before the
// employer's mark another clerk's program marks it. The same file, as it was: the backup goes on. The same file with a
// day cleared meanwhile: it stops, the set byte for byte, saying the archive changed. Another file put in its place:
// it says the archive was replaced.
TEST_F(CopiaInsiemeTenuto, AnArchiveMarkedByAnotherClerkAfterTheFirstLookIsComparedWhole)
{
    const struct Caso {
        const char* nome;
        int giorno;      // cleared by the other clerk; 0: none
        bool altroFile;  // a copy moved in at the name instead
        QString detto;   // the first words of the closing box; empty: the backup is done
    } casi[] = {
        {"markedAlone", 0, false, {}},
        {"markedAndADayCleared", 3, false,
         u"L'archivio delle presenze dell'erogante (001ARC09.mdb) è cambiato durante la copia."_s},
        {"anotherFileMovedIn", 0, true,
         u"L'archivio delle presenze dell'erogante (001ARC09.mdb) è stato sostituito durante la copia."_s},
    };
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(copia(), QStringList{Eseguite});
        // The mark taken away while the program runs (its start marks an archive without one), as a copy an earlier
        // version restored would be.
        {
            Connessione cn = ApriConnessione(archivio(9));
            ASSERT_TRUE(cn.esegui(u"PRAGMA application_id = 0"_s));
            cn.chiudi();
        }
        const QString altro = percorso(u"altro.mdb"_s);
        if (c.altroFile) {
            QFile::remove(altro);
            ASSERT_TRUE(QFile::copy(archivio(9), altro));
        }
        const QMap<QString, QByteArray> prima = insieme();
        int passaggi = 0;
        PuntiControllo::Installa([&](const QString& punto) {
            if (punto != u"CopiaRiserva:risposta"_s)
                return;
            ++passaggi;
            const QString bersaglio = c.altroFile ? altro : archivio(9);
            const EsitoFiglio figlio =
                EseguiFiglio(u"MarcaAltrui.DISABLED_NelFiglio"_s,
                             {{u"VARNEL_PROVA_ARCHIVIO"_s, bersaglio},
                              {u"VARNEL_PROVA_GIORNO"_s, QString::number(c.giorno)}});
            ASSERT_TRUE(figlio.uscita.contains(u"marcato"_s)) << figlio.uscita.toStdString();
            if (c.altroFile) {
                ASSERT_EQ(QProcess::execute(u"mv"_s, {u"-f"_s, altro, archivio(9)}), 0);
            }
        });
        const QStringList detto = copia();
        PuntiControllo::Installa({});
        EXPECT_EQ(passaggi, 1);
        if (c.detto.isEmpty()) {
            EXPECT_EQ(righe(detto), righe({Eseguite}));
            continue;
        }
        ASSERT_EQ(detto.size(), 1) << righe(detto);
        const QString parole = QString(detto[0]).replace(u'\n', u' ');
        EXPECT_TRUE(parole.startsWith(QString(chiusura(c.detto)).replace(u'\n', u' '))) << righe(detto);
        EXPECT_EQ(insieme(), prima);
        // The day back, for the next case.
        esci();
        giorniDicembre(archivio(9), 1, 5);
        avvia();
    }
}

// A member whose whole reading does not fit the memory it may take is a member not read, asked about in the words for
// a lack of memory, and No keeps the set.
TEST_F(CopiaInsiemeTenuto, AMemberTooLargeForMemoryIsAskedAboutAsNotRead)
{
    eroganti({{1, {9}}});
    giorniDicembre(archivio(9), 1, 5);
    ASSERT_EQ(copia(), QStringList{Eseguite});
    esci();
    ASSERT_TRUE(QFile::rename(archivio(9), percorso(u"spostato.mdb"_s)));
    ASSERT_TRUE(CopiaModelloProva(1, 9));
    giorniDicembre(archivio(9), 1, 1);
    avvia();
    const QMap<QString, QByteArray> prima = insieme();
    ImpostaMassimoInMemoria(4096);
    const QStringList detto = copia({0}, {Servizi::Risposta::No});
    ImpostaMassimoInMemoria(0);
    ASSERT_EQ(detto.size(), 2) << righe(detto);
    const QString domanda = QString(detto[0]).replace(u'\n', u' ');
    EXPECT_TRUE(domanda.contains(u"che non può essere letto: memoria del computer insufficiente."_s)) << righe(detto);
    EXPECT_TRUE(domanda.contains(u"dati (001ARC09.mdb) contiene 3 righe."_s)) << righe(detto);
    EXPECT_EQ(righe({detto[1]}), righe({chiusura({})}));
    EXPECT_EQ(insieme(), prima);
}

// The months a member's header carries are believed only for the bytes they were written for: a field written for an
// archive of the same size but other content is passed over and the member read whole.
TEST_F(CopiaInsiemeTenuto, AHeaderWrittenForOtherBytesOfTheSameSizeIsNotBelieved)
{
    eroganti({{1, {9}}});
    giorni(archivio(9), 1, u"11/2026"_s, {{1, u"8"_s}});
    esci();
    const QString a = percorso(u"a.mdb"_s), b = percorso(u"b.mdb"_s);
    ASSERT_TRUE(QFile::copy(archivio(9), a));
    ASSERT_TRUE(QFile::copy(archivio(9), b));
    {
        Connessione cn = ApriConnessione(b);
        ASSERT_TRUE(cn.esegui(u"UPDATE GesPresenzeLU SET CodDipendente = 2"_s));
        cn.chiudi();
    }
    ASSERT_EQ(QFileInfo(a).size(), QFileInfo(b).size());
    const LetturaMesi letta = MesiArchivio(a, 9);
    ASSERT_TRUE(letta.letto());
    const auto crc = Crc32File(a);
    ASSERT_TRUE(crc);
    const QString membro = percorso(u"001ARC09.zdt"_s);
    QString stato;
    ASSERT_TRUE(ComprimiFile(b, membro, stato, nullptr, nullptr, nullptr, CampoMesi(letta, QFileInfo(a).size(), *crc)));
    EXPECT_EQ(MesiMembro(membro, 9).mesi, (MesiDipendenti{{2, u"11/2026"_s}}));
    // Written for these bytes, it is believed as it stands.
    ASSERT_TRUE(QFile::remove(membro));
    ASSERT_TRUE(ComprimiFile(a, membro, stato, nullptr, nullptr, nullptr, CampoMesi(letta, QFileInfo(a).size(), *crc)));
    EXPECT_EQ(MesiMembro(membro, 9).mesi, (MesiDipendenti{{1, u"11/2026"_s}}));
}

// Whatever the workers and months, the question has at most 20 lines of at most 120 characters (a longer folder on a
// line of its own, whole), its totals first and the question last; those who lose the most come first and none is left
// out of the counts.
// Thousands of workers (or as many as asked), each losing days scattered over many months, a third of them whole
// months too.
Perdita perditaGrande(qint64 dipendenti = 3000)
{
    Perdita p;
    const auto mese = [](int n) { return u"%1/%2"_s.arg(n % 12 + 1, 2, 10, QChar(u'0')).arg(2012 + n / 12); };
    for (qint64 d = 1; d <= dipendenti; ++d) {
        for (int m = 0; m < 180; m += 1 + static_cast<int>(d % 7))
            p.giorni[{d, mese(m)}] = {1, 3, 5, 7, 9, 11, 13, 15, static_cast<int>(d % 28) + 1};
        if (d % 3 == 0)
            for (int m = static_cast<int>(d % 5); m < 180; m += 12)
                p.mesi.insert({d * 1000, mese(m)});
    }
    return p;
}

// The question of such a loss as the backup asks it, over the set in `cartella`.
QString domandaGrande(const Perdita& p, const QString& cartella)
{
    return TestoPerdita(
        u"La copia dell'erogante 001 nella cartella '%1' contiene nell'archivio delle presenze "
        u"001ARC09.zdt mesi e giorni che l'archivio delle presenze dell'erogante nella cartella dei "
        u"dati (001ARC09.mdb) non contiene o contiene con un altro valore:"_s.arg(cartella),
        p,
        u"Eseguendo la copia quei mesi e quei giorni non sarebbero più in questa cartella. Una copia in "
        u"un'altra cartella lascia com'è questa copia.\nEseguire ugualmente la copia dell'erogante "
        u"001?"_s);
}

TEST(DescrizionePerdita, ThousandsOfWorkersWithScatteredDaysFitTheBox)
{
    const Perdita p = perditaGrande();
    const QString cartella = u"'/mnt/ufficio/"_s + QString(300, u'x') + u"'"_s;
    const QString prima = u"La copia dell'erogante 001 nella cartella %1 contiene nell'archivio delle presenze "
                          u"001ARC09.zdt mesi e giorni che l'archivio delle presenze dell'erogante nella cartella "
                          u"dei dati (001ARC09.mdb) non contiene o contiene con un altro valore:"_s.arg(cartella);
    const QString testo = TestoPerdita(prima, p, u"Eseguendo la copia quei mesi e quei giorni non sarebbero più in "
                                                 u"questa cartella.\nEseguire ugualmente la copia dell'erogante 001?"_s);
    const QStringList linee = testo.split(u'\n');
    EXPECT_LE(linee.size(), 20) << testo.toStdString();
    EXPECT_TRUE(linee.contains(cartella)) << testo.toStdString();
    for (const QString& l : linee)
        EXPECT_TRUE(l.size() <= 120 || l == cartella) << l.toStdString();
    EXPECT_EQ(linee.last(), u"Eseguire ugualmente la copia dell'erogante 001?"_s);
    EXPECT_TRUE(linee.join(u' ').contains(u"In tutto: "_s + TotaliPerdita(p) + u'.')) << testo.toStdString();
    EXPECT_EQ(TotaliPerdita(p).left(19), u"3.999 percipienti, "_s);
    EXPECT_TRUE(testo.contains(u" e altri "_s)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(u"\ne altri "_s)) << testo.toStdString();
    EXPECT_EQ(righe(mozziconi(testo)), "") << testo.toStdString();
    const QString comeLaCopia = domandaGrande(p, u"/mnt/ufficio/copie"_s);
    EXPECT_EQ(righe(mozziconi(comeLaCopia)), "") << comeLaCopia.toStdString();

    // A small loss, said whole.
    Perdita q;
    q.mesi = {{7, u"01/2026"_s}, {7, u"02/2026"_s}, {7, u"03/2026"_s}, {9, u"05/2026"_s}};
    for (const qint64 d : {1, 2})
        q.giorni[{d, u"12/2026"_s}] = {6, 7, 8, 9, 10, 14};
    q.giorni[{2, u"11/2026"_s}] = {1, 3, 5, 7, 9, 11, 13, 15};
    EXPECT_EQ(DescriviPerdita(q).toStdString(),
              "percipiente 7: da 01/2026 a 03/2026, 3 mesi\npercipiente 9: 05/2026\n"
              "percipiente 2: 11/2026, giorni 1, 3, 5, 7, 9, 11 e altri 2 giorni; 12/2026, giorni 6-10, 14\n"
              "percipiente 1: 12/2026, giorni 6-10, 14");
    EXPECT_EQ(TotaliPerdita(q), u"4 percipienti, 4 mesi senza alcun giorno nell'archivio, 20 giorni di altri mesi, "
                                u"mancanti o con un altro valore"_s);
    EXPECT_EQ(DescriviPerdita(q, 2).toStdString(),
              "percipiente 7: da 01/2026 a 03/2026, 3 mesi\ne altri 3 percipienti: 1 mese, 20 giorni");
}

// The totals agree with their numbers: one worker, one month, one day are said as one.
TEST(DescrizionePerdita, TheTotalsAgreeWithTheirNumbers)
{
    struct Caso {
        const char* nome;
        MesiDipendenti mesi;
        GiorniDipendenti giorni;
        QString attesa;
    };
    const QList<Caso> casi{
        {"un giorno", {}, {{{2, u"12/2026"_s}, {5}}}, u"1 percipiente, 1 giorno mancante o con un altro valore"_s},
        {"due giorni", {}, {{{2, u"12/2026"_s}, {5, 6}}}, u"1 percipiente, 2 giorni mancanti o con un altro valore"_s},
        {"un mese", {{2, u"11/2026"_s}}, {}, u"1 percipiente, 1 mese"_s},
        {"un mese e un giorno",
         {{2, u"11/2026"_s}},
         {{{3, u"12/2026"_s}, {5}}},
         u"2 percipienti, 1 mese senza alcun giorno nell'archivio, 1 giorno di altri mesi, mancante o con un altro "
         u"valore"_s},
        {"mesi e giorni",
         {{2, u"10/2026"_s}, {2, u"11/2026"_s}},
         {{{2, u"12/2026"_s}, {5}}, {{3, u"12/2026"_s}, {5}}},
         u"2 percipienti, 2 mesi senza alcun giorno nell'archivio, 2 giorni di altri mesi, mancanti o con un altro "
         u"valore"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Perdita p;
        p.mesi = c.mesi;
        p.giorni = c.giorni;
        EXPECT_EQ(TotaliPerdita(p), c.attesa);
        const QString testo = TestoPerdita(u"Mesi e giorni:"_s, p, u"Continuare?"_s);
        EXPECT_TRUE(QString(testo).replace(u'\n', u' ').contains(u": In tutto: "_s + c.attesa + u". "_s))
            << testo.toStdString();
    }
}

// A text's lines break between sentences, as many whole ones on a line as fit; a sentence too long for a line goes
// into the fewest lines of about equal length, a number staying with its word and a month's days with their word; a
// word longer than a line is cut. A folder in quotes is never broken: one longer than a line has a line of its own.
TEST(DescrizionePerdita, LinesBreakBetweenSentencesAndSplitALongOneEvenly)
{
    struct Caso {
        const char* nome;
        QString testo;
        int larghezza;
        QStringList attese;
        QStringList interi = {};   // each on one line
    };
    const QString lunga = u"'/media/clerk/Copie di riserva/Studio Rossi e associati/Clienti della provincia di Bergamo/"
                          u"Presenze dei dipendenti/2026 dicembre'"_s;
    const QList<Caso> casi{
        {"una riga", u"Tutto qui.\nContinuare?"_s, 20, {u"Tutto qui."_s, u"Continuare?"_s}},
        {"frasi intere",
         u"Eseguendo la copia quei mesi non sarebbero più in questa cartella. Una copia in un'altra cartella lascia "
         u"com'è questa copia."_s,
         120,
         {u"Eseguendo la copia quei mesi non sarebbero più in questa cartella."_s,
          u"Una copia in un'altra cartella lascia com'è questa copia."_s}},
        {"frasi insieme",
         u"Prima frase breve. Seconda frase. Terza."_s,
         22,
         {u"Prima frase breve."_s, u"Seconda frase. Terza."_s}},
        {"totali",
         u"In tutto: 3.999 percipienti, 1.234 mesi senza alcun giorno nell'archivio, 14 giorni di altri "
         u"mesi, mancanti o con un altro valore."_s,
         120,
         {}},
        {"parola troppo lunga",
         u"a "_s + QString(25, u'x'),
         10,
         {u"a"_s, QString(10, u'x'), QString(10, u'x'), QString(5, u'x')}},
        {"cartella con spazi",
         u"La copia dell'erogante 001 nella cartella '/media/clerk/Copie di riserva/2026 dicembre' contiene "
         u"nell'archivio delle presenze 001ARC09.zdt mesi che l'archivio delle presenze dell'erogante nella cartella "
         u"dei dati (001ARC09.mdb) non contiene:"_s,
         120,
         {},
         {u"'/media/clerk/Copie di riserva/2026 dicembre'"_s}},
        {"cartella con un punto",
         u"La copia dell'erogante 001 nella cartella '/srv/Dott. Rossi/Copie' contiene mesi. Eseguire ugualmente?"_s,
         50,
         {},
         {u"'/srv/Dott. Rossi/Copie'"_s}},
        {"cartella più lunga di una riga",
         u"La copia dell'erogante 001 nella cartella "_s + lunga
             + u" contiene nell'archivio delle presenze 001ARC09.zdt mesi che l'archivio non contiene:"_s,
         120,
         {u"La copia dell'erogante 001 nella cartella"_s, lunga,
          u"contiene nell'archivio delle presenze 001ARC09.zdt mesi che l'archivio non contiene:"_s}},
        {"giorni di un mese",
         u"percipienti 3, 4, 12: 05/2020, giorni 2, 9, 16, 23, 30; 06/2020, giorni 2-3; 07/2020, giorni 1, 3, 5, 7, 9, "
         u"11 e altri 2 giorni; e altri 2 mesi"_s,
         120,
         {},
         {u"giorni 2-3"_s}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QStringList linee = Avvolgi(c.testo, c.larghezza);
        if (!c.attese.isEmpty()) {
            EXPECT_EQ(righe(linee), righe(c.attese));
        }
        for (const QString& intero : c.interi)
            EXPECT_FALSE(linee.filter(intero).isEmpty()) << intero.toStdString() << "\n" << righe(linee);
        // Wider than a line only as a folder on a line of its own.
        for (const QString& l : linee)
            EXPECT_TRUE(l.size() <= c.larghezza || (l.startsWith(u'\'') && l.endsWith(u'\'')))
                << l.toStdString();
        EXPECT_EQ(righe(mozziconi(linee.join(u'\n'))), "");
    }
    // The totals: two lines of about equal length, "14 giorni" together.
    const QStringList totali = Avvolgi(casi[3].testo, 120);
    ASSERT_EQ(totali.size(), 2) << totali.join(u'\n').toStdString();
    EXPECT_EQ(totali.join(u' '), casi[3].testo);
    EXPECT_GE(std::min(totali[0].size(), totali[1].size()) * 4, std::max(totali[0].size(), totali[1].size()) * 3)
        << totali.join(u'\n').toStdString();
    for (const QString& l : totali)
        EXPECT_FALSE(l.back().isDigit()) << l.toStdString();
}

// The long question of a loss on an offscreen laptop screen and on a larger one, in the size of a usual desktop's font:
// each of its lines whole in the box (its label as wide as the line in its font), the box within the screen with both
// buttons and the last line in sight. The screen is the child process's own.
TEST(DomandaPerdita, TheLongQuestionShowsItsOwnLinesWholeOnTheScreen)
{
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    for (const QSize dimensione : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString configurazione = cartella.filePath(u"schermo%1.json"_s.arg(dimensione.width()));
        QFile f(configurazione);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArrayLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "Schermo", "x": 0, "y": 0, )")
                + u"\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}"_s.arg(dimensione.width())
                      .arg(dimensione.height())
                      .toUtf8());
        f.close();
        const EsitoFiglio figlio =
            EseguiFiglio(u"DomandaPerdita.DISABLED_SulloSchermo"_s,
                         {{u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + configurazione},
                          {u"VARNEL_PROVA_SCHERMO"_s, u"%1x%2"_s.arg(dimensione.width()).arg(dimensione.height())}});
        EXPECT_EQ(figlio.codice, 0) << figlio.uscita.toStdString();
        EXPECT_TRUE(figlio.uscita.contains(u"[  PASSED  ] 1 test"_s)) << figlio.uscita.toStdString();
    }
}

// In the child, on its screen.
TEST(DomandaPerdita, DISABLED_SulloSchermo)
{
    const QStringList atteso = qEnvironmentVariable("VARNEL_PROVA_SCHERMO").split(u'x');
    const QRect schermo = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(schermo.size(), QSize(atteso.value(0).toInt(), atteso.value(1).toInt()));
    // The font of a usual desktop, a size up from the bare platform's.
    QFont carattere = QApplication::font();
    carattere.setPointSize(11);
    QApplication::setFont(carattere);

    Perdita piccola;
    piccola.mesi = {{7, u"01/2026"_s}, {7, u"02/2026"_s}, {7, u"03/2026"_s}};
    piccola.giorni[{2, u"12/2026"_s}] = {6, 7, 8, 9, 10, 14};
    const QString cartella = u"/mnt/ufficio/Copie di riserva/Presenze 2026"_s;
    Servizi::MessaggiQt messaggi;
    for (const QString& testo : {domandaGrande(perditaGrande(300), cartella), domandaGrande(piccola, cartella)}) {
        SCOPED_TRACE(testo.toStdString());
        const QStringList linee = testo.split(u'\n');
        bool visto = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            const auto chiudi = qScopeGuard([box] {
                if (box->isVisible())
                    box->reject();
            });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            visto = true;
            EXPECT_TRUE(schermo.contains(box->frameGeometry()))
                << box->frameGeometry().width() << "x" << box->frameGeometry().height();
            const QList<QPushButton*> pulsanti = box->findChildren<QPushButton*>();
            EXPECT_EQ(pulsanti.size(), 2);
            for (QPushButton* p : pulsanti) {
                EXPECT_TRUE(p->isVisible()) << p->text().toStdString();
                EXPECT_TRUE(box->rect().contains(QRect(p->mapTo(box, QPoint(0, 0)), p->size())))
                    << p->text().toStdString();
            }
            QLabel* etichetta = nullptr;
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == testo)
                    etichetta = l;
            ASSERT_NE(etichetta, nullptr);
            // The whole text in the box's own label: every line in sight, each whole on a line of its own.
            EXPECT_EQ(box->findChild<QScrollArea*>(), nullptr);
            EXPECT_TRUE(box->rect().contains(QRect(etichetta->mapTo(box, QPoint(0, 0)), etichetta->size())));
            EXPECT_FALSE(etichetta->wordWrap());
            const QFontMetrics metrica = etichetta->fontMetrics();
            const QRect contenuto = etichetta->contentsRect();
            for (const QString& l : linee)
                EXPECT_LE(metrica.horizontalAdvance(l), contenuto.width()) << l.toStdString();
            EXPECT_GE(contenuto.height(), metrica.height() + (linee.size() - 1) * metrica.lineSpacing());
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            EXPECT_FALSE(box->isVisible()) << "the key left the box up";
        });
        EXPECT_EQ(messaggi.mostra({testo, u"Copie di riserva Archivi"_s, Servizi::Pulsanti::SiNo,
                                   Servizi::Icona::Avviso, Servizi::Risposta::No, true}),
                  Servizi::Risposta::No);
        EXPECT_TRUE(visto);
    }
}

} // namespace
