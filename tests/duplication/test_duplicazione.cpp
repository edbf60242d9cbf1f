// The duplication between employers: the table of duplicable tables and its limits, the copy engine and the
// plain range-copy rules on the archives of three employers made from the generated templates (employer 1 the
// source), and the run by hand through the archive operations window.

#include "backup/KovFrmDuplica.h"
#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "data/Database.h"
#include "data/KovFrmAvanzamento.h"
#include "data/PresaErogante.h"
#include "data/TirvoDE.h"
#include "data/Utilita.h"
#include "duplication/AltroUtente.h"
#include "duplication/Duplicazione.h"
#include "duplication/DuplicazioneSchema.h"
#include "duplication/PannelloDuplicazione.h"
#include "duplication/SchemiDuplicazione.h"
#include "platform/Percorsi.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/UscitaStampa.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/ProgressoFinto.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Duplicazione;

namespace {

// Runs a read and returns each row as its fields joined by '|', so a row (101, 'S') becomes
// "101|S" and a NULL field becomes an empty part, as in "1||". A failed read is recorded as a
// non-fatal failure, and the rows gathered before it are still returned.
QStringList righe(const Connessione& cn, const QString& sql)
{
    QStringList r;
    const Esito e = cn.leggi(sql, {}, [&](const QVariantList& v) {
        QStringList campi;
        for (const QVariant& x : v)
            campi << x.toString();
        r << campi.join(u'|');
        return true;
    });
    EXPECT_TRUE(e) << e.descrizione().toStdString();
    return r;
}

// Runs the statements in order. ASSERT_TRUE returns only from this helper, so the first failing
// statement skips the rest of the list and the calling test goes on.
void esegui(const Connessione& cn, const QStringList& istruzioni)
{
    for (const QString& sql : istruzioni) {
        const Esito e = cn.esegui(sql);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
}

// Sets up employer 1 as the connected employer and the source. Adds employers 2 and 3 to AnaErog,
// each with archives built from the templates, so every test has two targets.
class Duplica : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // The connected code must be set before the employer connection is opened, because the
        // archives opened afterwards belong to it.
        CodErogConnesso = 1;
        ApriConnessioneErog(-1);
        for (int codice : {2, 3}) {
            // The company name "Erogante %1" gives employer 3 the name "Erogante 3", which the
            // report rows later show as "003 - Erogante 3".
            ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (?, ?)"_s,
                                      {codice, u"Erogante %1"_s.arg(codice)}));
            ASSERT_TRUE(CreaArchiviProva(static_cast<short>(codice)));
        }
        // Opens employer 1's archives, including cnARC04, which the tests use as the source
        // archive.
        EXPECT_TRUE(ApriConnessioniERO(-1));
    }
    void TearDown() override
    {
        // Closes any window left open, then flushes the deferred deletes so the next test starts
        // without it.
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears the registered operations and the window's static hooks so that no test inherits
        // another's handlers, then closes the connections in the reverse order of SetUp.
        TabellaOperazioni::registra(0, DuplicazioneManuale, {});
        TabellaOperazioni::registra(0, OperazioneArchivi::DuplicazioneAutomatica, {});
        KovFrmDuplica::ImpostaLimiti() = {};
        KovFrmDuplica::RicaricaSchemi() = {};
        FinestreDatiAperte = 0;
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        AmbienteProgramma::TearDown();
    }
    // Each call opens a new connection to archive 4 of the given employer, so the checks read what
    // the engine committed rather than what an open connection holds.
    static Connessione archivio(int codice) { return ApriConnessione(PercorsoArchivio(codice, 4)); }

    // An engine reading employer 1's current archives, with the fixed limits instead of the limits
    // read from the archive. This keeps the range tests independent of the archive's contents.
    MotoreDuplicazione motore()
    {
        MotoreDuplicazione m;
        m.usaArchiviCorrenti(1);
        m.limiti = LimitiFissi();
        return m;
    }
};

// --- The table and its limits ------------------------------------------------------------------------------

TEST_F(Duplica, TableOfTheDuplicableTables)
{
    // Holds 23 entries, indexed 0 to 22. The first box of entry i is 2*i: entry 7 starts at box 14
    // and entry 11 at box 22, which is why the panel helpers use TN(2*i) and TN(2*i+1).
    const auto& t = TabellaDuplicazione();
    EXPECT_EQ(t.at(0).didascalia, u"Campi Percipienti"_s);
    EXPECT_EQ(t.at(22).didascalia, u"Parametri indennità INPS"_s);
    EXPECT_EQ(t.at(7).casellaDa, 14);
    EXPECT_EQ(t.at(11).casellaDa, 22);
    // Every one of the 23 entries must carry a rule, otherwise the engine would skip it silently.
    for (int i = 0; i < 23; ++i)
        EXPECT_TRUE(t.at(i).regola) << i;

    // The fixed limits have 57 entries, more than the 23 tables. Entry 7 is the character range
    // "0" to "^", and entries 16 and 30 are empty pairs.
    const Limiti fissi = LimitiFissi();
    ASSERT_EQ(fissi.size(), 57);
    EXPECT_EQ(fissi.at(0), (QPair<QString, QString>{u"101"_s, u"2000"_s}));
    EXPECT_EQ(fissi.at(7), (QPair<QString, QString>{u"0"_s, u"^"_s}));
    EXPECT_EQ(fissi.at(6), (QPair<QString, QString>{u"1"_s, u"9"_s}));
    EXPECT_EQ(fissi.at(16), (QPair<QString, QString>{}));
    EXPECT_EQ(fissi.at(56), (QPair<QString, QString>{u"1"_s, u"40"_s}));
    EXPECT_EQ(fissi.at(30), (QPair<QString, QString>{}));
}

TEST_F(Duplica, LimitsReadTheCurrentArchive)
{
    // Sets up TabMansioni with IDMans 3 and 57, an empty TabDM10, and TabSerDati with idco 2 and
    // 9, so each limit read has a known minimum and maximum.
    esegui(cnARC04, {u"DELETE FROM TabMansioni"_s, u"INSERT INTO TabMansioni (IDMans) VALUES (3)"_s,
                     u"INSERT INTO TabMansioni (IDMans) VALUES (57)"_s, u"DELETE FROM TabDM10"_s,
                     u"DELETE FROM TabSerDati"_s, u"INSERT INTO TabSerDati (idri, idco) VALUES (1, 2)"_s,
                     u"INSERT INTO TabSerDati (idri, idco) VALUES (1, 9)"_s});
    std::optional<Errore> errore;
    Limiti l = ImpostaLimiti(cnARC04, false, &errore);
    EXPECT_FALSE(errore);
    // Entry 9 takes the lowest and highest IDMans, 3 and 57, as strings. Entry 54 takes 2 and 9
    // from TabSerDati.
    EXPECT_EQ(l.at(9), (QPair<QString, QString>{u"3"_s, u"57"_s}));
    EXPECT_EQ(l.at(54), (QPair<QString, QString>{u"2"_s, u"9"_s}));
    EXPECT_EQ(l.at(55), (QPair<QString, QString>{u"0"_s, u"0"_s}));   // Null read as 0
    esegui(cnARC04, {u"DELETE FROM TabMansioni"_s});
    // Once TabMansioni is empty, entry 9 falls back to 0 to 0, the same as for an empty TabDM10.
    l = ImpostaLimiti(cnARC04, false, &errore);
    EXPECT_EQ(l.at(9), (QPair<QString, QString>{u"0"_s, u"0"_s}));

    // A missing table: the first error comes back, every entry keeps usable limits.
    esegui(cnARC04, {u"DROP TABLE TabMansioni"_s});
    // When one query fails, the error is reported but the reading goes on: entry 9 still reads 0
    // to 0, the fixed entries 6 and 56 stay as they were, and entry 54 is read after the failure.
    l = ImpostaLimiti(cnARC04, false, &errore);
    ASSERT_TRUE(errore);
    EXPECT_EQ(l.at(9), (QPair<QString, QString>{u"0"_s, u"0"_s}));
    EXPECT_EQ(l.at(6), (QPair<QString, QString>{u"1"_s, u"9"_s}));
    EXPECT_EQ(l.at(56), (QPair<QString, QString>{u"1"_s, u"40"_s}));
    EXPECT_EQ(l.at(54), (QPair<QString, QString>{u"2"_s, u"9"_s}));   // the later queries still ran

    esegui(cnARC04, {u"DELETE FROM TabFiliali"_s, u"INSERT INTO TabFiliali (Codice) VALUES (0)"_s,
                     u"INSERT INTO TabFiliali (Codice) VALUES (4)"_s, u"INSERT INTO TabFiliali (Codice) VALUES (1)"_s});
    // Reads the highest branch code from the archive's path rather than a connection. Codes 0, 4
    // and 1 give "4".
    const Risultato<QString> massimo = MassimoFiliali(PathARC04);
    ASSERT_TRUE(massimo);
    EXPECT_EQ(*massimo, u"4"_s);
}

TEST_F(Duplica, RangeTests)
{
    // Entry 9 is set to 0 to 0, as an empty TabMansioni leaves it, so the case with empty bounds
    // on entry 9 has matching limits.
    Limiti l = LimitiFissi();
    l[9] = {u"0"_s, u"0"_s};
    // Each case lists the entry, the bounds, and the outcome expected from the plain check and
    // from the schema check. The schema check is looser only on entry 7: it also accepts an empty
    // "from" and a "from" below "0", such as "/". A reversed range such as 250 to 101 passes both
    // checks, while "100" or "50", below the minimum 101, fails both.
    const struct {
        int voce;
        QString da, a;
        bool atteso, schema;
    } casi[] = {
        {0, u"101"_s, u"250"_s, true, true},
        {0, u"100"_s, u"250"_s, false, false},
        {0, u"50"_s, u"150"_s, false, false},
        {0, u"250"_s, u"101"_s, true, true},
        {8, {}, {}, false, false},
        {9, {}, {}, true, true},
        {7, u"0"_s, u"^"_s, true, true},
        {7, u"A"_s, u"C"_s, true, true},
        {7, {}, u"C"_s, false, true},
        {7, u"/"_s, u"A"_s, false, true},
        {20, u"7"_s, u"9"_s, true, true},
        {20, u"10"_s, u"9"_s, true, true},
        {56, u"0"_s, u"40"_s, false, false},
    };
    // The bounds are printed on failure so that a failing row of the table can be found.
    for (const auto& c : casi) {
        EXPECT_EQ(IntervalloValido(l, c.voce, c.da, c.a), c.atteso) << c.voce << " " << c.da.toStdString();
        EXPECT_EQ(IntervalloValidoSchema(l, c.voce, c.da, c.a), c.schema) << c.voce << " " << c.da.toStdString();
    }
    // Counts each character from '0' (code 48) to '^' (code 94), which gives 94 - 48 + 1 = 47
    // keys.
    EXPECT_EQ(ChiaviCarattere(u"0"_s, u"^"_s).size(), 47);
    EXPECT_EQ(ChiaviCarattere(u"0"_s, u"^"_s).first(), u"0"_s);
    EXPECT_EQ(ChiaviCarattere(u"0"_s, u"^"_s).last(), u"^"_s);
    // Only the first character of each bound is used, so "AB" to "C" gives A, B and C. A reversed
    // pair gives nothing.
    EXPECT_EQ(ChiaviCarattere(u"AB"_s, u"C"_s), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_TRUE(ChiaviCarattere(u"C"_s, u"A"_s).isEmpty());
}

// --- The rules -----------------------------------------------------------------------------------------------

TEST_F(Duplica, PlainRangeRules)
{
    const struct {
        int tabella;
        QString da, a;
        QStringList sorgente, destinazione;
        QString lettura;
        QStringList atteso;
    } casi[] = {
        {0,
         u"101"_s,
         u"250"_s,
         {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'S'), (150, 'S'), (251, 'S')"_s},
         {u"DELETE FROM CampiDP"_s,
          u"INSERT INTO CampiDP (IDDP, Deco) VALUES (100, 'T'), (150, 'T'), (180, 'T'), (250, 'T'), (251, 'T')"_s},
         u"SELECT IDDP, Deco FROM CampiDP ORDER BY IDDP"_s,
         {u"100|T"_s, u"101|S"_s, u"150|S"_s, u"251|T"_s}},
        {0,
         u"100"_s,
         u"250"_s,
         {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'S')"_s},
         {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (180, 'T')"_s},
         u"SELECT IDDP, Deco FROM CampiDP ORDER BY IDDP"_s,
         {u"180|T"_s}},
        {2,
         u"2"_s,
         u"4"_s,
         {u"DELETE FROM TabIRPEF"_s,
          u"INSERT INTO TabIRPEF (NuTa, Nuri, perc) VALUES (1,1,1), (2,1,1), (3,1,1), (3,2,1), (4,1,1), (5,1,1)"_s},
         {u"DELETE FROM TabIRPEF"_s,
          u"INSERT INTO TabIRPEF (NuTa, Nuri, perc) VALUES (1,1,2), (2,1,2), (3,1,2), (4,1,2), (4,2,2), (5,1,2), (6,1,2)"_s},
         u"SELECT NuTa, Nuri, CAST(perc AS INTEGER) FROM TabIRPEF ORDER BY NuTa, Nuri"_s,
         {u"1|1|2"_s, u"2|1|1"_s, u"3|1|1"_s, u"3|2|1"_s, u"4|1|1"_s, u"5|1|2"_s, u"6|1|2"_s}},
        {2,
         u"4"_s,
         u"2"_s,
         {u"DELETE FROM TabIRPEF"_s, u"INSERT INTO TabIRPEF (NuTa, Nuri, perc) VALUES (3,1,1)"_s},
         {u"DELETE FROM TabIRPEF"_s, u"INSERT INTO TabIRPEF (NuTa, Nuri, perc) VALUES (3,1,2)"_s},
         u"SELECT NuTa, Nuri, CAST(perc AS INTEGER) FROM TabIRPEF"_s,
         {u"3|1|2"_s}},
        {3,
         u"5"_s,
         u"5"_s,
         {u"DELETE FROM TabDate"_s, u"INSERT INTO TabDate (Nuri, Descri) VALUES (4, 'S'), (5, 'S')"_s},
         {u"DELETE FROM TabDate"_s, u"INSERT INTO TabDate (Nuri, Descri) VALUES (4, 'T'), (5, 'T'), (6, 'T')"_s},
         u"SELECT Nuri, Descri FROM TabDate ORDER BY Nuri"_s,
         {u"4|T"_s, u"5|S"_s, u"6|T"_s}},
        {7,
         u"0"_s,
         u"^"_s,
         {u"DELETE FROM TabTrascodifica"_s,
          u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('0','S'), ('A','S'), ('Z','S'), ('^','S'), ('_','S')"_s},
         {u"DELETE FROM TabTrascodifica"_s,
          u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('/','T'), ('0','T'), ('B','T'), ('_','T')"_s},
         u"SELECT IDLi, deli FROM TabTrascodifica ORDER BY IDLi COLLATE BINARY"_s,
         {u"/|T"_s, u"0|S"_s, u"A|S"_s, u"Z|S"_s, u"^|S"_s, u"_|T"_s}},
        {7,
         u"AB"_s,
         u"C"_s,
         {u"DELETE FROM TabTrascodifica"_s,
          u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('A','S'), ('B','S'), ('C','S'), ('D','S')"_s},
         {u"DELETE FROM TabTrascodifica"_s, u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('A','T'), ('D','T')"_s},
         u"SELECT IDLi, deli FROM TabTrascodifica ORDER BY IDLi COLLATE BINARY"_s,
         {u"A|S"_s, u"B|S"_s, u"C|S"_s, u"D|T"_s}},
        {7,
         u"C"_s,
         u"A"_s,
         {u"DELETE FROM TabTrascodifica"_s, u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('B','S')"_s},
         {u"DELETE FROM TabTrascodifica"_s, u"INSERT INTO TabTrascodifica (IDLi, deli) VALUES ('B','T')"_s},
         u"SELECT IDLi, deli FROM TabTrascodifica"_s,
         {u"B|T"_s}},
        {8,
         {},
         {},
         {u"DELETE FROM TabCodTR"_s, u"INSERT INTO TabCodTR (Nuri, Descri) VALUES (0, 'S'), (1, 'S')"_s},
         {u"DELETE FROM TabCodTR"_s, u"INSERT INTO TabCodTR (Nuri, Descri) VALUES (0, 'T')"_s},
         u"SELECT Nuri, Descri FROM TabCodTR"_s,
         {u"0|T"_s}},
        {8,
         u"1"_s,
         u"60"_s,
         {u"DELETE FROM TabCodTR"_s, u"INSERT INTO TabCodTR (Nuri, Descri) VALUES (1, 'S'), (60, 'S')"_s},
         {u"DELETE FROM TabCodTR"_s, u"INSERT INTO TabCodTR (Nuri, Descri) VALUES (2, 'T'), (61, 'T')"_s},
         u"SELECT Nuri, Descri FROM TabCodTR ORDER BY Nuri"_s,
         {u"1|S"_s, u"60|S"_s, u"61|T"_s}},
        {9,
         {},
         {},
         {u"DELETE FROM TabMansioni"_s, u"INSERT INTO TabMansioni (IDMans, DeMa) VALUES (0, 'S'), (1, 'S')"_s},
         {u"DELETE FROM TabMansioni"_s, u"INSERT INTO TabMansioni (IDMans, DeMa) VALUES (0, 'T'), (1, 'T')"_s},
         u"SELECT IDMans, DeMa FROM TabMansioni ORDER BY IDMans"_s,
         {u"0|S"_s, u"1|T"_s}},
        {10,
         {},
         {},
         {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (0, 'S')"_s},
         {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (0, 'T')"_s},
         u"SELECT Nuri, Dett FROM TabOrdEla"_s,
         {u"0|T"_s}},
        {10,
         u"1"_s,
         u"20"_s,
         {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (3, 'S'), (21, 'S')"_s},
         {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (10, 'T'), (21, 'T')"_s},
         u"SELECT Nuri, Dett FROM TabOrdEla ORDER BY Nuri"_s,
         {u"3|S"_s, u"21|T"_s}},
        {20,
         u"7"_s,
         u"9"_s,
         {u"DELETE FROM TabQualifiche"_s,
          u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('7', 'S'), ('8', 'S'), ('10', 'S')"_s},
         {u"DELETE FROM TabQualifiche"_s,
          u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('7', 'T'), ('9', 'T'), ('10', 'T')"_s},
         u"SELECT Codice, Descrizione FROM TabQualifiche ORDER BY Codice"_s,
         {u"10|T"_s, u"7|S"_s, u"8|S"_s}},
        {15,
         u"2"_s,
         u"3"_s,
         {u"DELETE FROM TabCauPre"_s, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (2, 'S'), (4, 'S')"_s},
         {u"DELETE FROM TabCauPre"_s, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (3, 'T'), (4, 'T')"_s},
         u"SELECT Codi, Caus FROM TabCauPre ORDER BY Codi"_s,
         {u"2|S"_s, u"4|T"_s}},
        {16,
         {},
         {},
         {u"DELETE FROM CampiPer"_s},
         {u"DELETE FROM CampiPer"_s, u"INSERT INTO CampiPer (IDCampo, IDDP) VALUES (1, 101)"_s},
         u"SELECT IDCampo FROM CampiPer"_s,
         {}},
        {17,
         {},
         {},
         {u"DELETE FROM CampiPerVM"_s},
         {u"DELETE FROM CampiPerVM"_s, u"INSERT INTO CampiPerVM (IDCampo, IDDP) VALUES (1, 101)"_s},
         u"SELECT IDCampo FROM CampiPerVM"_s,
         {}},
        {16,
         {},
         {},
         {u"DELETE FROM CampiPer"_s, u"INSERT INTO CampiPer (IDCampo, IDDP) VALUES (4, 104), (5, 105)"_s},
         {u"DELETE FROM CampiPer"_s, u"INSERT INTO CampiPer (IDCampo, IDDP) VALUES (1, 101)"_s},
         u"SELECT IDCampo, IDDP FROM CampiPer ORDER BY IDCampo"_s,
         {u"4|104"_s, u"5|105"_s}},
        {22,
         {},
         {},
         {u"DELETE FROM TabMalattiaGen"_s, u"INSERT INTO TabMalattiaGen (IDPratica) VALUES (5)"_s,
          u"INSERT INTO TabMalattiaGen (IDPratica) VALUES (3)"_s},
         {u"DELETE FROM TabMalattiaGen"_s, u"INSERT INTO TabMalattiaGen (IDPratica) VALUES (9)"_s},
         u"SELECT IDPratica FROM TabMalattiaGen"_s,
         {u"5"_s}},
    };
    // One connection to employer 2 serves every case. Each case deletes the tables it uses before
    // inserting, so cases do not leak into one another.
    Connessione destinazione = archivio(2);
    for (const auto& c : casi) {
        SCOPED_TRACE(u"%1 %2-%3"_s.arg(c.tabella).arg(c.da, c.a).toStdString());
        esegui(cnARC04, c.sorgente);
        esegui(destinazione, c.destinazione);
        // A new engine for each case, so that no state, such as the list of tables not duplicated,
        // carries over.
        MotoreDuplicazione m = motore();
        IntervalliTabella r;
        r.da = c.da;
        r.a = c.a;
        // The target is employer 2 with its archive 4. A single step names the table and its
        // range.
        const Esito e = m.duplica(2, PercorsoArchivio(2, 4), {PassoDuplicazione{c.tabella, r}});
        ASSERT_TRUE(e) << e.descrizione().toStdString();
        EXPECT_EQ(righe(destinazione, c.lettura), c.atteso);
    }
}

TEST_F(Duplica, EngineCountsEveryStepAndSkipsNullRules)
{
    // dopoPasso is called after every step, including the steps that copy nothing, so the count
    // below is 23 tables plus the step for 42, which makes 24.
    MotoreDuplicazione m = motore();
    int passi = 0;
    m.dopoPasso = [&] { ++passi; };
    esegui(cnARC04, {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'S')"_s});
    Connessione destinazione = archivio(3);
    esegui(destinazione, {u"DELETE FROM CampiDP"_s});
    // Only steps 0 and 1 carry true as their third field, and their rules are cleared. CampiDP
    // therefore stays empty even though the source holds 101 inside the range.
    m.regole[0] = {};   // a table without a rule is not copied
    m.regole[1] = {};
    IntervalliTabella r{u"101"_s, u"101"_s, {}, {}, {}};
    QList<PassoDuplicazione> tutti;
    for (int i = 0; i < NumeroTabelle; ++i)
        tutti << PassoDuplicazione{i, r, i == 0 || i == 1};
    tutti << PassoDuplicazione{42, r, true};   // outside 0-22: nothing
    ASSERT_TRUE(m.duplica(3, PercorsoArchivio(3, 4), tutti));
    EXPECT_EQ(passi, 24);
    EXPECT_TRUE(righe(destinazione, u"SELECT IDDP FROM CampiDP"_s).isEmpty());
    // Neither a cleared rule nor an index outside 0 to 22 is listed as not duplicated.
    EXPECT_TRUE(m.nonDuplicate().isEmpty());

    // A range below its minimum is named.
    MotoreDuplicazione n = motore();
    // The range 50 to 150 on table 0 is below the minimum 101. The run still succeeds, and the
    // table's caption is listed.
    ASSERT_TRUE(n.duplica(3, PercorsoArchivio(3, 4), {PassoDuplicazione{0, {u"50"_s, u"150"_s, {}, {}, {}}}}));
    EXPECT_EQ(RigaNonDuplicate(n.nonDuplicate()),
              u"Tabelle non duplicate (intervallo non valido): Campi Percipienti"_s);
}

TEST_F(Duplica, PayslipFieldsShareTheTargetsTransaction)
{
    // Employer 1 holds S1 to S3 in its payslip fields, and the targets hold T1 to T3, so it is
    // visible which fields were copied.
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET cdp1 = 'S1', cdp2 = 'S2', cdp3 = 'S3' WHERE Codice = 1"_s));
    ASSERT_TRUE(cnErog.esegui(u"UPDATE AnaErog SET cdp1 = 'T1', cdp2 = 'T2', cdp3 = 'T3' WHERE Codice IN (2, 3)"_s));
    esegui(cnARC04,
           {u"DELETE FROM TabQualifiche"_s, u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('8', 'S')"_s});
    // Makes every insert into employer 2's TabQualifiche abort, so the table 20 step fails there
    // after the table 18 step has run.
    esegui(archivio(2),
           {u"CREATE TRIGGER rifiuta BEFORE INSERT ON TabQualifiche BEGIN SELECT RAISE(ABORT, 'no'); END"_s});
    const auto campi = [](int codice) {
        return righe(cnErog, u"SELECT cdp1, cdp2, cdp3 FROM AnaErog WHERE Codice = %1"_s.arg(codice));
    };
    // Table 18 with range 1 to 2 copies cdp1 and cdp2 only. Employer 3 therefore ends with
    // "S1|S2|T3".
    const QList<PassoDuplicazione> passi{{18, {u"1"_s, u"2"_s, {}, {}, {}}}, {20, {u"7"_s, u"9"_s, {}, {}, {}}}};
    // The source is the engine's employer, whatever employer is connected.
    const short connesso = CodErogConnesso;
    // The engine is built after the connected code is set to 3, but usaArchiviCorrenti(1) keeps
    // employer 1 as the source.
    CodErogConnesso = 3;
    MotoreDuplicazione m = motore();
    // Table 20 fails after the fields were written: they go back with the target.
    EXPECT_FALSE(m.duplica(2, PercorsoArchivio(2, 4), passi));
    // The fields written for employer 2 before the failure are gone, because they were written in
    // the same transaction as the target's tables.
    EXPECT_EQ(campi(2), QStringList{u"T1|T2|T3"_s});
    ASSERT_TRUE(m.duplica(3, PercorsoArchivio(3, 4), passi));
    CodErogConnesso = connesso;
    EXPECT_EQ(campi(3), QStringList{u"S1|S2|T3"_s});
    // The source employer's own fields are left untouched.
    EXPECT_EQ(campi(1), QStringList{u"S1|S2|S3"_s});
}

// --- The run by hand -----------------------------------------------------------------------------------------

class DuplicaAMano : public Duplica {
protected:
    // Reads the selected employers as three-digit codes, so "001002003" means 1, 2 and 3. Resets
    // the limits to the fixed ones and runs with employer 1 as the current employer. The title is
    // the one expected on the message boxes. pulisci reports whether the panel should be cleared.
    Esito corsa(const QString& elenco, const SceltaDuplicazione& s, bool& pulisci)
    {
        stato.LeggiElencoErog(elenco);
        stato.Limiti = LimitiFissi();
        ContestoOperazione c{stato, progresso};
        return DuplicazioneAMano(c, s, 1, u"Duplicazione Archivi"_s, pulisci);
    }
    // Ticks each listed table and writes its "from" and "to" bounds into the choice.
    static SceltaDuplicazione tabelle(std::initializer_list<std::tuple<int, QString, QString>> t)
    {
        SceltaDuplicazione s;
        for (const auto& [i, da, a] : t) {
            s.spuntate[i] = true;
            s.intervalli[i].da = da;
            s.intervalli[i].a = a;
        }
        return s;
    }
    // The state lives in the fixture, so a later run within a test reads the employer list and
    // CodErogElab left by the earlier one.
    StatoOperazioniArchivi stato;
    ProgressoFinto progresso;
};

TEST_F(DuplicaAMano, RefusalsQuestionAndProgress)
{
    bool pulisci = true;
    // With nothing ticked, the run is refused with a message, returns success and leaves pulisci
    // false. An empty employer list is handled the same way.
    ASSERT_TRUE(corsa(u"002"_s, {}, pulisci));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessuna tabella selezionata!"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Duplicazione Archivi"_s);
    EXPECT_FALSE(pulisci);
    const SceltaDuplicazione s = tabelle({{10, u"1"_s, u"20"_s}});
    ASSERT_TRUE(corsa(u"000"_s, s, pulisci));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun erogante selezionato!"_s);
    EXPECT_FALSE(pulisci);

    // When the question is answered No, pulisci stays true and no progress is started, so the
    // maximum stays 0.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    ASSERT_TRUE(corsa(u"002"_s, s, pulisci));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera eseguire la duplicazione degli archivi selezionati?"_s);
    EXPECT_TRUE(pulisci);
    EXPECT_EQ(progresso.massimo, 0);

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Three employers times 23 tables gives a maximum of 69. Only employers 2 and 3 are targets,
    // so 2 × 23 = 46 steps advance the bar. CodErogElab ends on the last employer in the list.
    ASSERT_TRUE(corsa(u"001002003"_s, s, pulisci));
    EXPECT_EQ(progresso.massimo, 69);
    EXPECT_EQ(progresso.valore, 46);
    EXPECT_FALSE(progresso.visibile);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    EXPECT_EQ(stato.CodErogElab, 3);
    EXPECT_TRUE(pulisci);

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    progresso = {};
    // With only employer 1 listed, the maximum is 1 × 23 = 23 and no step advances the bar.
    ASSERT_TRUE(corsa(u"001"_s, tabelle({{0, u"50"_s, u"150"_s}}), pulisci));
    EXPECT_EQ(progresso.massimo, 23);
    EXPECT_EQ(progresso.valore, 0);
    // Only the current employer: no target, so no table was tested either.
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // The invalid range on table 0 does not stop table 10. Its caption is added to the success
    // message after a newline.
    ASSERT_TRUE(corsa(u"002"_s, tabelle({{0, u"50"_s, u"150"_s}, {10, u"1"_s, u"20"_s}}), pulisci));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita.\n"
                                         "Tabelle non duplicate (intervallo non valido): Campi Percipienti"_s);
}

TEST_F(DuplicaAMano, FailingTargetIsRolledBackAndEndsTheRun)
{
    // Source and targets differ in one row of CampiDP and one of TabOrdEla: 'S' in the source and
    // 'T' in each target.
    esegui(cnARC04, {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'S')"_s,
                     u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (1, 'S')"_s});
    for (int codice : {2, 3}) {
        Connessione cn = archivio(codice);
        esegui(cn, {u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'T')"_s,
                    u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (1, 'T')"_s});
        // Only employer 3 refuses inserts into TabOrdEla, so employer 2, which comes first, is
        // copied completely before the failure.
        if (codice == 3)
            esegui(
                cn,
                {u"CREATE TRIGGER rifiuta BEFORE INSERT ON TabOrdEla BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s});
    }
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    bool pulisci = true;
    // The failure comes back as the run's result, carrying the trigger's text, and pulisci is
    // false, so the panel keeps the choice.
    const Esito e = corsa(u"002003"_s, tabelle({{0, u"101"_s, u"101"_s}, {10, u"1"_s, u"1"_s}}), pulisci);
    ASSERT_FALSE(e);
    EXPECT_TRUE(e.descrizione().contains(u"rifiutata"_s)) << e.descrizione().toStdString();
    EXPECT_FALSE(pulisci);
    EXPECT_NE(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    // The UNION ALL lists CampiDP's row first and TabOrdEla's second. Employer 2 has both rows
    // from the source.
    EXPECT_EQ(righe(archivio(2), u"SELECT Deco FROM CampiDP UNION ALL SELECT Dett FROM TabOrdEla"_s),
              (QStringList{u"S"_s, u"S"_s}));
    // Employer 3 keeps both target rows. Its CampiDP row, copied before the failing table, did not
    // stay either.
    EXPECT_EQ(righe(archivio(3), u"SELECT Deco FROM CampiDP UNION ALL SELECT Dett FROM TabOrdEla"_s),
              (QStringList{u"T"_s, u"T"_s}));
}

TEST_F(DuplicaAMano, DataFolderNameWithBracketAndApostrophe)
{
    (void)ApriConnessioniERO(0);
    ApriConnessioneErog(0);
    // The new folder name contains a ']' and an apostrophe. The run must still reach employer 2's
    // archive under it.
    const QString strana = QDir(cartellaProgramma()).filePath(u"Da]t'i"_s);
    ASSERT_TRUE(QDir().rename(dirDati(), strana));
    DirDati = strana;
    ApriConnessioneErog(-1);
    EXPECT_TRUE(ApriConnessioniERO(-1));
    ASSERT_TRUE(cnARC04.aperta());
    esegui(cnARC04, {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (5, 'S')"_s});
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    bool pulisci = false;
    ASSERT_TRUE(corsa(u"002"_s, tabelle({{10, u"1"_s, u"20"_s}}), pulisci));
    EXPECT_EQ(righe(archivio(2), u"SELECT Nuri, Dett FROM TabOrdEla"_s), QStringList{u"5|S"_s});
}

// --- The panel in the window ---------------------------------------------------------------------------------

class PannelloFinestra : public Duplica {
protected:
    // Registers the duplication operations and opens the single window. Type 0 is used for the run
    // by hand, and the schedule tests pass 12. Making the window active and processing events lets
    // focus and the queued slots work as they would for a user.
    KovFrmDuplica* apri(int tipo = 0)
    {
        RegistraDuplicazione();
        f_ = KovFrmDuplica::finestra();
        f_->Init(tipo);
        QApplication::setActiveWindow(f_);
        QApplication::processEvents();
        return f_;
    }
    template <typename T = QWidget>
    T* w(const QString& nome) const
    {
        // Finds a child of the window by its object name.
        return trova<T>(f_, nome);
    }
    // TN boxes hold numeric bounds and TM boxes hold character bounds. Table i uses boxes 2*i and
    // 2*i+1, so table 7 uses TM(14) and TM(15).
    CasellaIO* tn(int n) const { return w<CasellaIO>(u"TN(%1)"_s.arg(n)); }
    CasellaIO* tm(int n) const { return w<CasellaIO>(u"TM(%1)"_s.arg(n)); }
    QCheckBox* c1(int i) const { return w<QCheckBox>(u"C1(%1)"_s.arg(i)); }
    // isVisibleTo checks visibility relative to the window, so it works even if the window was
    // never shown on screen.
    bool visibile(const QString& nome) const { return w(nome)->isVisibleTo(f_); }
    void premi(const QString& nome) const
    {
        // Events are processed after the click so that the slots run before the test checks
        // anything.
        QTest::mouseClick(w<QAbstractButton>(nome), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Types the text into the box and leaves it for `verso`.
    void scrivi(CasellaIO* casella, const QString& testo, QWidget* verso) const
    {
        casella->setFocus(Qt::OtherFocusReason);
        casella->selectAll();
        QTest::keyClicks(casella, testo);
        // The Tab reason stands for the user moving on, which triggers the checks a box runs on
        // leaving.
        verso->setFocus(Qt::TabFocusReason);   // the user leaves the box
        QApplication::processEvents();
    }
    // Reads the limits held in the window's state, not the fixed table.
    QPair<QString, QString> limite(int voce) const { return f_->stato().Limiti.at(voce); }
    KovFrmDuplica* f_ = nullptr;
};

TEST_F(PannelloFinestra, LimitsOfTheCurrentArchiveAndOfTheBranches)
{
    // IDMans 3 and 57 give entry 9 its limits. Branch codes 0, 1 and 4 give 4 as the highest.
    esegui(cnARC04, {u"DELETE FROM TabMansioni"_s, u"INSERT INTO TabMansioni (IDMans) VALUES (3), (57)"_s,
                     u"DELETE FROM TabFiliali"_s, u"INSERT INTO TabFiliali (Codice) VALUES (0), (1), (4)"_s});
    apri();
    EXPECT_EQ(limite(9), (QPair<QString, QString>{u"3"_s, u"57"_s}));
    // The branch limits are read only when table 5 is ticked, so entry 5 reads 0 to 0 before that
    // and 0 to 4 after.
    EXPECT_EQ(limite(5), (QPair<QString, QString>{u"0"_s, u"0"_s}));
    EXPECT_FALSE(visibile(u"C1(21)"_s));
    c1(5)->click();
    EXPECT_EQ(limite(5), (QPair<QString, QString>{u"0"_s, u"4"_s}));
    EXPECT_TRUE(visibile(u"F(5)"_s));
    EXPECT_TRUE(visibile(u"lblDM10"_s));
    // Double-clicking box 11, the "to" box of table 5, writes the maximum 4. Double-clicking box
    // 18, the "from" box of table 9, writes the minimum 3.
    QTest::mouseDClick(tn(11), Qt::LeftButton);
    EXPECT_EQ(tn(11)->text(), u"4"_s);
    QTest::mouseDClick(tn(18), Qt::LeftButton);
    EXPECT_EQ(tn(18)->text(), u"3"_s);
    EXPECT_EQ(tn(0)->toolTip(), u"Doppio clic per impostare il valore minimo"_s);
    EXPECT_EQ(tn(1)->toolTip(), u"Doppio clic per impostare il valore massimo"_s);
    // Four characters fit the largest fixed bound of table 0, which is "2000".
    EXPECT_EQ(tn(0)->maxLength(), 4);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(PannelloFinestra, UnreadableBranchesKeepTheLimitsOfTableFive)
{
    // The window opens before the table is dropped, so the failure happens only when ticking table
    // 5 reads the branches.
    apri();
    esegui(cnARC04, {u"DROP TABLE TabFiliali"_s});
    c1(5)->click();
    EXPECT_TRUE(visibile(u"F(5)"_s));
    // The limits of entry 5 stay at 0 to 0, and exactly one message is shown.
    EXPECT_EQ(limite(5), (QPair<QString, QString>{u"0"_s, u"0"_s}));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The archive without the table named in the program's words; none of SQLite's English.
    const QString atteso = QFileInfo(cnARC04.percorso()).fileName()
                           + u": l'archivio non ha la struttura che il programma si aspetta"_s;
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(atteso)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(Fake::messaggi().ultimo().contains(u"no such table"_s)) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(PannelloFinestra, MissingTableIsReportedAndLimitsStayUsable)
{
    // Dropping the table before the window opens makes the limit reading fail while the window is
    // opening. One message is shown, and the other limits are still filled.
    esegui(cnARC04, {u"DROP TABLE TabMansioni"_s});
    apri();
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const QString atteso = QFileInfo(cnARC04.percorso()).fileName()
                           + u": l'archivio non ha la struttura che il programma si aspetta"_s;
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(atteso)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(Fake::messaggi().ultimo().contains(u"no such table"_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(limite(6), (QPair<QString, QString>{u"1"_s, u"9"_s}));
    EXPECT_EQ(limite(56), (QPair<QString, QString>{u"1"_s, u"40"_s}));
    EXPECT_EQ(limite(0), (QPair<QString, QString>{u"101"_s, u"2000"_s}));
}

TEST_F(PannelloFinestra, LeavingABoxPullsItsPartner)
{
    // Ticking tables 0 and 7 enables their boxes.
    apri();
    c1(0)->click();
    c1(7)->click();
    // With "from" at B, leaving the "to" box at "A" pulls "from" down to A, because A sorts before
    // B.
    tm(14)->setText(u"B"_s);
    scrivi(tm(15), u"a"_s, tm(14));   // typed upper-cased
    EXPECT_EQ(tm(15)->text(), u"A"_s);
    EXPECT_EQ(tm(14)->text(), u"A"_s);

    // With "to" at 120, typing 150 into "from" pulls "to" up to 150, and focus reaches the "to"
    // box.
    tn(1)->setText(u"120"_s);
    scrivi(tn(0), u"150"_s, tn(1));
    EXPECT_EQ(tn(1)->text(), u"150"_s);
    EXPECT_EQ(QApplication::focusWidget(), tn(1));

    // Typing 90 into "to" pulls "from" down to 90. Since 90 is below the minimum 101, the "to" box
    // turns red and keeps the focus. The message appears only once the queued events are
    // processed.
    scrivi(tn(1), u"90"_s, tn(0));
    EXPECT_EQ(tn(0)->text(), u"90"_s);
    EXPECT_EQ(tn(1)->colore(), ColoriValidazione::ColoreNonValido);
    EXPECT_EQ(QApplication::focusWidget(), tn(1));
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"DATO NON VALIDO!!!"_s);
}

TEST_F(PannelloFinestra, SelectAllAndClear)
{
    apri();
    // Selecting all ticks every table. The frames of tables 16, 17, 21 and 22 stay hidden, and the
    // other boxes take the fixed limits: 101 to 2000 for table 0, "0" to "^" for table 7, 1 to 9
    // for table 6 and 0 to 0 for table 21.
    premi(u"cmdTutto(0)"_s);
    for (int i = 0; i < 23; ++i) {
        EXPECT_TRUE(c1(i)->isChecked()) << i;
        const bool atteso = i != 16 && i != 17 && i != 22 && i != 21;
        EXPECT_EQ(visibile(u"F(%1)"_s.arg(i)), atteso) << i;
    }
    EXPECT_EQ(tn(0)->text(), u"101"_s);
    EXPECT_EQ(tn(1)->text(), u"2000"_s);
    EXPECT_EQ(tm(14)->text(), u"0"_s);
    EXPECT_EQ(tm(15)->text(), u"^"_s);
    EXPECT_EQ(tn(12)->text(), u"1"_s);
    EXPECT_EQ(tn(13)->text(), u"9"_s);
    EXPECT_EQ(tn(42)->text(), u"0"_s);
    EXPECT_EQ(tn(43)->text(), u"0"_s);
    // Boxes 108 to 113 are not filled by selecting all.
    for (int n = 108; n <= 113; ++n)
        EXPECT_TRUE(tn(n)->text().isEmpty()) << n;
    EXPECT_TRUE(visibile(u"lblTC"_s));
    EXPECT_TRUE(visibile(u"Protette"_s));

    // Unticking table 6 empties its boxes 12 and 13, and also box 112 and 113, restores the
    // window's background colour and hides lblTC.
    tn(112)->setText(u"3"_s);
    w<QCheckBox>(u"Protette"_s)->setChecked(true);
    c1(6)->click();
    for (int n : {12, 13, 112, 113})
        EXPECT_TRUE(tn(n)->text().isEmpty()) << n;
    EXPECT_EQ(tn(12)->colore(), ColoriValidazione::ColoreSfondoFinestra);
    EXPECT_FALSE(visibile(u"lblTC"_s));
    // Unticking table 11 hides Protette but leaves it checked.
    c1(11)->click();
    EXPECT_FALSE(visibile(u"Protette"_s));
    EXPECT_TRUE(w<QCheckBox>(u"Protette"_s)->isChecked());

    // Clearing all unticks every table, empties the boxes and hides the frames.
    premi(u"cmdTutto(1)"_s);
    for (int i = 0; i < 23; ++i)
        EXPECT_FALSE(c1(i)->isChecked()) << i;
    EXPECT_TRUE(tn(0)->text().isEmpty());
    EXPECT_FALSE(visibile(u"F(0)"_s));
}

TEST_F(PannelloFinestra, ReducedEditionLeavesItsTablesClear)
{
    const QString nomeApplicazione = QCoreApplication::applicationName();
    // The name is read when the window is initialised, so it can be restored right after apri.
    QCoreApplication::setApplicationName(u"VOLDRA"_s);
    apri();
    QCoreApplication::setApplicationName(nomeApplicazione);
    premi(u"cmdTutto(0)"_s);
    for (int i = 0; i < 23; ++i) {
        // Tables 3, 5, 7, 8, 13, 15, 19 and 22 are disabled, and selecting all skips them, so box
        // 6, the "from" box of table 3, stays empty.
        const bool esclusa = QList<int>{3, 5, 7, 8, 13, 15, 19, 22}.contains(i);
        EXPECT_EQ(c1(i)->isEnabled(), !esclusa) << i;
        EXPECT_EQ(c1(i)->isChecked(), !esclusa) << i;
    }
    EXPECT_TRUE(tn(6)->text().isEmpty());
}

TEST_F(PannelloFinestra, DuplicaButtonRunsAndClearsThePanel)
{
    esegui(cnARC04, {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (5, 'S')"_s});
    apri();
    auto* lista = w<QListWidget>(u"List1(0)"_s);
    // The list holds all three employers. Clicking row 1 and Ctrl-clicking row 2 selects both of
    // the other employers.
    ASSERT_EQ(lista->count(), 3);
    for (int riga : {1, 2})
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, riga == 1 ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                          lista->visualItemRect(lista->item(riga)).center());
    c1(10)->click();
    // Double-clicking boxes 20 and 21 fills table 10's range with its minimum and maximum.
    QTest::mouseDClick(tn(20), Qt::LeftButton);
    QTest::mouseDClick(tn(21), Qt::LeftButton);
    w<QCheckBox>(u"Protette"_s)->setChecked(true);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    for (int codice : {2, 3})
        EXPECT_EQ(righe(archivio(codice), u"SELECT Nuri, Dett FROM TabOrdEla"_s), QStringList{u"5|S"_s}) << codice;
    // After a successful run the panel is cleared: the tick, the bounds and Protette are reset,
    // and PB1 is hidden.
    EXPECT_FALSE(c1(10)->isChecked());
    EXPECT_TRUE(tn(20)->text().isEmpty());
    EXPECT_FALSE(w<QCheckBox>(u"Protette"_s)->isChecked());
    EXPECT_FALSE(visibile(u"PB1"_s));

    // A failure: the catch-all box, the panel kept.
    esegui(archivio(3), {u"DROP TABLE TabOrdEla"_s});
    c1(10)->click();
    tn(20)->setText(u"1"_s);
    tn(21)->setText(u"20"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    // The failure is shown in the catch-all message, and the choice is kept so the user can run it
    // again.
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nOperazione non eseguita correttamente!"_s));
    EXPECT_TRUE(c1(10)->isChecked());
    EXPECT_EQ(tn(20)->text(), u"1"_s);
}

// --- Schemas -------------------------------------------------------------------------------------------------

class Schemi : public PannelloFinestra {
protected:
    void salva(const QString& nome, const QString& allegato = {}, const QString& descrizione = {})
    {
        // The combo box's edit text is the schema's version name. The two line edits hold its
        // attachment and description.
        auto* combo = w<QComboBox>(u"cmbAuto(0)"_s);
        combo->setEditText(nome);
        w<QLineEdit>(u"txtAuto(1)"_s)->setText(allegato);
        w<QLineEdit>(u"txtAuto(2)"_s)->setText(descrizione);
        premi(u"cmdAuto(0)"_s);
    }
    void spunta(int i, const QString& da, const QString& a)
    {
        // Ticks the table and writes its bounds into boxes 2i and 2i+1.
        c1(i)->setChecked(true);
        tn(2 * i)->setText(da);
        tn(2 * i + 1)->setText(a);
    }
    QStringList teste() const
    {
        // Reads the schema heads, one row for each schema.
        return righe(cnARC04, u"SELECT ID, Versione, Allegato, Descrizione FROM TabDupliche ORDER BY ID"_s);
    }
    QStringList linee() const
    {
        // Reads the schema lines, one row for each saved table of a head.
        return righe(cnARC04,
                     u"SELECT ID, Nuri, Tabella, D1, A1, D2, A2, Protette FROM TabDuplicheDett ORDER BY ID, Nuri"_s);
    }
};

TEST_F(Schemi, SaveAddsLinesUnderOneHead)
{
    apri();
    // Saving with an empty version is refused with a message.
    salva(u""_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Specificare una versione!"_s);
    spunta(0, u"101"_s, u"200"_s);
    spunta(2, u"1"_s, u"6"_s);
    // The first save creates head 1 and its lines, numbered from 1 in the order of the tables,
    // then clears the panel.
    salva(u"Base"_s, u"Man'uale"_s, u"Prima"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Schema salvato!"_s);
    EXPECT_FALSE(c1(0)->isChecked());   // the panel is cleared
    EXPECT_EQ(w<QComboBox>(u"cmbAuto(0)"_s)->count(), 1);
    spunta(15, u"0"_s, u"0"_s);
    // "base" matches "Base" regardless of case, so its line is added to head 1 as Nuri 3, and the
    // head keeps its first attachment and description.
    salva(u"base"_s, u"Altro"_s, u"Seconda"_s);
    EXPECT_EQ(teste(), QStringList{u"1|Base|Man'uale|Prima"_s});
    EXPECT_EQ(linee(), (QStringList{u"1|1|0|101|200|||0"_s, u"1|2|2|1|6|||0"_s, u"1|3|15|0|0|||0"_s}));

    // The name is trimmed and cut to 15 characters, which gives "LungoNomeDiSche". With no table
    // ticked, only a head is written.
    salva(u"  LungoNomeDiSchemaXYZ "_s);
    EXPECT_EQ(teste().last(), u"2|LungoNomeDiSche||"_s);
    EXPECT_EQ(linee().size(), 3);   // no table ticked: the head only

    // A range below its minimum, a missing second range, the protected items.
    spunta(0, u"50"_s, u"150"_s);
    spunta(4, u"1"_s, u"60"_s);
    spunta(11, u"1"_s, u"900"_s);
    w<QCheckBox>(u"Protette"_s)->setChecked(true);
    c1(16)->setChecked(true);
    salva(u"Terzo"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Schema salvato!\nTabelle non salvate (intervallo non valido): Campi Percipienti"_s);
    // Table 0 is skipped, so the lines are numbered 1 to 3 across tables 4, 11 and 16. A Protette
    // of 1 is saved only on table 11's line. Table 16 saves no bounds.
    EXPECT_EQ(linee().mid(3), (QStringList{u"3|1|4|1|60|||0"_s, u"3|2|11|1|900|||1"_s, u"3|3|16|||||0"_s}));
    // The missing second range of table 4 is saved as an empty string, not as NULL.
    EXPECT_EQ(righe(cnARC04, u"SELECT D2 IS NULL, D2 = '' FROM TabDuplicheDett WHERE ID = 3 AND Tabella = 4"_s),
              QStringList{u"0|1"_s});

    // Picking a schema shows its texts and ticks nothing.
    auto* combo = w<QComboBox>(u"cmbAuto(0)"_s);
    // The newest schema is listed first. Index 2 is "Base".
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), u"Terzo"_s);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(w<QLineEdit>(u"txtAuto(1)"_s)->text(), u"Man'uale"_s);
    EXPECT_EQ(w<QLineEdit>(u"txtAuto(2)"_s)->text(), u"Prima"_s);
    for (int i = 0; i < 23; ++i)
        EXPECT_FALSE(c1(i)->isChecked()) << i;
}

TEST_F(Schemi, DeleteIsWholeAndSaveIsOneTransaction)
{
    apri();
    spunta(0, u"101"_s, u"200"_s);
    salva(u"Uno"_s);
    auto* combo = w<QComboBox>(u"cmbAuto(0)"_s);
    combo->setEditText(u"Nessuno"_s);
    // Deleting an unknown version is refused with a message.
    premi(u"cmdAuto(1)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Non esiste nessuno schema con questa versione!"_s);
    // The name matches regardless of case. The No answer leaves the schema in place.
    combo->setEditText(u"uno"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    premi(u"cmdAuto(1)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera veramente eliminare lo schema uno?"_s);
    EXPECT_EQ(teste().size(), 1);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdAuto(1)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Schema eliminato!"_s);
    // The Yes answer deletes the head together with its lines.
    EXPECT_TRUE(teste().isEmpty());
    EXPECT_TRUE(linee().isEmpty());

    // Lines left behind by older deletes never join a new schema.
    esegui(cnARC04, {u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella) VALUES (4, 1, 16)"_s});
    spunta(2, u"1"_s, u"6"_s);
    salva(u"Due"_s);
    EXPECT_EQ(teste(), QStringList{u"5|Due||"_s});

    // A failing line: nothing of the save stays.
    esegui(cnARC04, {u"CREATE TRIGGER rifiuta BEFORE INSERT ON TabDuplicheDett WHEN NEW.Nuri = 2 "
                     "BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s});
    spunta(2, u"1"_s, u"6"_s);
    spunta(3, u"1"_s, u"20"_s);
    salva(u"Tre"_s);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Error "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"in procedure cmdAuto_Click of Form KovFrmDuplica"_s));
    EXPECT_EQ(teste(), QStringList{u"5|Due||"_s});
}

TEST_F(Schemi, Attachment)
{
    // The schemas have an empty attachment, a plain name, a relative path and a file that is not
    // there.
    esegui(cnARC04,
           {u"INSERT INTO TabDupliche (ID, Versione, Allegato) VALUES (1, 'Vuoto', ''), (2, 'Man', 'Manuale'), "
            "(3, 'Fuori', '../Manuale'), (4, 'Manca', 'Assente')"_s});
    apri(12);
    auto* combo = w<QComboBox>(u"cmbAuto(1)"_s);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), -1);
    // While no schema is chosen, the open button is disabled, and it stays disabled for an empty
    // attachment.
    EXPECT_FALSE(w(u"cmdAuto(2)"_s)->isEnabled());
    const auto scegli = [&](const QString& nome) {
        const int k = combo->findText(nome);
        combo->setCurrentIndex(k);
        emit combo->activated(k);
    };
    scegli(u"Vuoto"_s);
    EXPECT_FALSE(w(u"cmdAuto(2)"_s)->isEnabled());
    // The attachment is looked up as a .pdf in the Duplicazioni folder under the program folder.
    const QString cartella = QDir(Percorsi::CartellaProgramma()).filePath(u"Duplicazioni"_s);
    ASSERT_TRUE(QDir().mkpath(cartella));
    QFile pdf(QDir(cartella).filePath(u"Manuale.pdf"_s));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    scegli(u"Man"_s);
    EXPECT_EQ(w<QLineEdit>(u"txtAuto(3)"_s)->text(), u"Manuale"_s);
    ASSERT_TRUE(w(u"cmdAuto(2)"_s)->isEnabled());
    premi(u"cmdAuto(2)"_s);
    // Opening the attachment passes the path with ".pdf" added.
    EXPECT_EQ(Fake::desktop().documenti, QStringList{pdf.fileName()});
    // Neither "Fuori" nor "Manca" finds a file. Each gets the "does not exist" message, and
    // nothing more is opened.
    for (const QString& nome : {u"Fuori"_s, u"Manca"_s}) {
        scegli(nome);
        premi(u"cmdAuto(2)"_s);
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Il file "_s));
        EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u".pdf non esiste!"_s));
    }
    EXPECT_EQ(Fake::desktop().documenti.size(), 1);

    // No program opens the document.
    struct DesktopSenzaProgrammi final : Servizi::Desktop {
        bool apriUrl(const QString&) override { return false; }
        bool apriDocumento(const QString&) override { return false; }
        QString nomeUtente() const override { return {}; }
        void beep() override {}
    };
    Servizi::installa(std::make_unique<DesktopSenzaProgrammi>());
    scegli(u"Man"_s);
    premi(u"cmdAuto(2)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Applicazione non trovata o non istallata correttamente!\nAcrobat Reader"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
}

// --- The run by schema and its report ------------------------------------------------------------------------

class Automatica : public PannelloFinestra {
protected:
    void SetUp() override
    {
        PannelloFinestra::SetUp();
        // The source holds TabOrdEla row 5 and CampiDP row 101. Head 1, "L'Uno" (doubled quote in
        // SQL), has lines for table 10 (1 to 20), table 0 (101 to 101) and index 42. Head 2,
        // "VuotoSchemaLung", has no lines.
        esegui(cnARC04, {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (5, 'S')"_s,
                         u"DELETE FROM CampiDP"_s, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (101, 'S')"_s,
                         u"INSERT INTO TabDupliche (ID, Versione) VALUES (1, 'L''Uno'), (2, 'VuotoSchemaLung')"_s,
                         u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1) VALUES (1, 2, 10, '1', '20'), "
                         "(1, 1, 0, '101', '101'), (1, 3, 42, NULL, NULL)"_s});
    }
    void corsa(const QString& elenco, const QString& combo, QStringList* riportate = nullptr,
               MotoreDuplicazione motore = {})
    {
        // Runs the schema with employer 1 as the current employer. The callback stores the version
        // followed by the items, and it does so only when a list is passed.
        stato.LeggiElencoErog(elenco);
        Duplicazione::DuplicazioneAutomatica(
            stato, combo, 1, u"Duplicazione Archivi Automatica"_s, nullptr,
            [&](const QString& v, const QStringList& voci) {
                if (riportate)
                    *riportate = QStringList{v} + voci;
            },
            std::move(motore));
    }
    // Reads each employer's d07 and s07 columns, which record a target's last run by schema.
    QStringList timbri() const { return righe(cnErog, u"SELECT Codice, d07, s07 FROM AnaErog ORDER BY Codice"_s); }
    StatoOperazioniArchivi stato;
};

TEST_F(Automatica, RunsTheSchemaAndStampsEachTarget)
{
    corsa(u"002"_s, u"Nessuno"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Non esiste nessuno schema con questa versione!"_s);
    // The name is trimmed and cut to 15 characters, so it matches the schema without lines.
    corsa(u"002"_s, u"  VuotoSchemaLungoPiùDiQuindici"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun comando da eseguire per lo schema selezionato!"_s);
    corsa(u"000"_s, u"L'Uno"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun erogante selezionato!"_s);

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // With only the current employer listed, the run ends with nothing stamped.
    corsa(u"001"_s, u"L'Uno"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    EXPECT_EQ(timbri(), (QStringList{u"1||"_s, u"2||"_s, u"3||"_s}));

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // The spaces are trimmed. Employer 3 is stamped in s07 with the source code as three digits
    // followed by the version, "001L'Uno", and employer 1 gets no stamp.
    corsa(u"001003"_s, u" L'Uno "_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    EXPECT_EQ(timbri(), (QStringList{u"1||"_s, u"2||"_s, u"3|2026-01-15|001L'Uno"_s}));
    EXPECT_EQ(righe(archivio(3),
                    u"SELECT Nuri, Dett FROM TabOrdEla UNION ALL SELECT IDDP, Deco FROM CampiDP WHERE IDDP = 101"_s),
              (QStringList{u"5|S"_s, u"101|S"_s}));
}

TEST_F(Automatica, DuplicaButtonOfTheScheduleWindow)
{
    // Window type 12. Row 1 of the list is employer 2.
    apri(12);
    auto* lista = w<QListWidget>(u"List1(0)"_s);
    ASSERT_EQ(lista->count(), 3);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    auto* combo = w<QComboBox>(u"cmbAuto(1)"_s);
    const int k = combo->findText(u"L'Uno"_s);
    ASSERT_GE(k, 0);
    combo->setCurrentIndex(k);
    emit combo->activated(k);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    premi(u"cmdPulsanti(0)"_s);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Duplicazione eseguita."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Duplicazione Archivi Automatica"_s);
    EXPECT_EQ(timbri().at(1), u"2|2026-01-15|001L'Uno"_s);
    // The run leaves the progress window unloaded.
    EXPECT_FALSE(KovFrmAvanzamento::caricata());
}

TEST_F(Automatica, FailingTargetIsUnchangedAndUnstamped)
{
    // Employer 3 refuses inserts into TabOrdEla, so it fails after employer 2 has been copied and
    // stamped.
    esegui(archivio(3),
           {u"CREATE TRIGGER rifiuta BEFORE INSERT ON TabOrdEla BEGIN SELECT RAISE(ABORT, 'rifiutata'); END"_s});
    const QStringList prima = righe(archivio(3), u"SELECT IDDP, Deco FROM CampiDP ORDER BY IDDP"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    corsa(u"002003"_s, u"L'Uno"_s);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Error "_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"in procedure DuplicazioneAutomatica of Form KovFrmDuplica"_s));
    EXPECT_EQ(timbri(), (QStringList{u"1||"_s, u"2|2026-01-15|001L'Uno"_s, u"3||"_s}));
    EXPECT_EQ(righe(archivio(2), u"SELECT Nuri, Dett FROM TabOrdEla"_s), QStringList{u"5|S"_s});
    // Employer 3 gets no stamp, and its CampiDP matches what it held before the run.
    EXPECT_EQ(righe(archivio(3), u"SELECT IDDP, Deco FROM CampiDP ORDER BY IDDP"_s), prima);
}

TEST_F(Automatica, KeptProtectedItemsOfferTheReport)
{
    // A stand-in rule for table 11 that keeps items, as the calculation system's rule reports them.
    MotoreDuplicazione motore;
    motore.regole[11] = [](const ContestoDuplicazione& c, const IntervalliTabella&) {
        const QString codice = u"%1"_s.arg(c.codiceDestinazione, 3, 10, QChar(u'0'));
        for (const QString& voce : c.codiceDestinazione == 3 ? QStringList{u"12"_s, u"40"_s} : QStringList{u"7"_s})
            c.vociProtette->append(codice + u"-"_s + voce);
        return Esito::ok();
    };
    // Adds a line for table 11 to "L'Uno" and creates employer 5, so that both targets keep items.
    esegui(cnARC04, {u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1) VALUES (1, 4, 11, '1', '900')"_s});
    ASSERT_TRUE(cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags) VALUES (5, 'Quinta')"_s));
    ASSERT_TRUE(CreaArchiviProva(5));
    TirvoDE de;
    // Empties the message table and adds "precedente". The run then checks that declining the
    // report leaves this row in place.
    ASSERT_TRUE(de.SvuotaMSGElaborazione());
    ASSERT_TRUE(de.AggiungiMSGElaborazione(u"precedente"_s));

    QStringList riportate;
    // The first answer confirms the run, and the second declines the report. The report question
    // is joined to the success text with '\r'.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    corsa(u"003005"_s, u"L'Uno"_s, &riportate, std::move(motore));
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Duplicazione eseguita.\rSi desidera visualizzare il report di esportazione?"_s);
    EXPECT_TRUE(riportate.isEmpty());
    EXPECT_EQ(
        righe(ApriConnessione(de.percorso(TirvoDE::Collegamento::KOVTMP)), u"SELECT Erogante FROM MSGElaborazione"_s),
        QStringList{u"precedente"_s});

    const QStringList voci{u"003-12"_s, u"003-40"_s, u"005-7"_s, u"009-1"_s};
    // "009-1" names an employer that is not in AnaErog, so its row shows only the code. The other
    // rows show "code - name". The header row carries the version, and the "precedente" row is
    // gone.
    ASSERT_TRUE(PreparaRapportoDuplicazione(de, u"L'Uno"_s, voci, cnErog));
    const Risultato<Recordset> rs = de.MSGElaboraz();
    ASSERT_TRUE(rs);
    QStringList tabella;
    for (int r = 0; r < rs->conteggio(); ++r)
        tabella << u"%1|%2|%3"_s.arg(rs->valore(r, 0).toString(), rs->valore(r, 1).toString(),
                                     rs->valore(r, 2).toString());
    EXPECT_EQ(tabella,
              (QStringList{u"Schema duplicazione: L'Uno||"_s, u"003 - Erogante 3|Voce Protetta non duplicata|12"_s,
                           u"003 - Erogante 3|Voce Protetta non duplicata|40"_s,
                           u"005 - Quinta|Voce Protetta non duplicata|7"_s, u"009|Voce Protetta non duplicata|1"_s}));

    // The report's pages, and as a PDF read back.
    ASSERT_TRUE(InizializzaStampa(-1));
    ScriviKovErroriDup(*rs, u"Studio Rossi"_s, QDate(2026, 1, 15));
    LavoroCorrente().ChiudiFileStampa();
    QFile pagine(LavoroCorrente().FileStampa);
    ASSERT_TRUE(pagine.open(QIODevice::ReadOnly));
    // The page file is read as Latin-1 and searched for the headings, the date line and the page
    // label.
    const QString testo = QString::fromLatin1(pagine.readAll());
    for (const QString& atteso : {u"RAPPORTO DI DUPLICAZIONE"_s, u"Studio Rossi"_s, u"Foglio stampato il 15/01/2026"_s,
                                  u"Erogante:"_s, u"Descrizione:"_s, u"Voce:"_s, u"005 - Quinta"_s, u"Pag. 1 di 1"_s})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString();
    // An empty report still takes one page. 50 rows fit on one page and 121 rows take three.
    EXPECT_EQ(PagineRapporto(0), 1);
    EXPECT_EQ(PagineRapporto(50), 1);
    EXPECT_EQ(PagineRapporto(121), 3);
}

TEST_F(Automatica, ManyItemsGiveSeveralNumberedPages)
{
    Recordset rs;
    rs.impostaCampi({u"Erogante"_s, u"Messaggio"_s, u"Voce"_s});
    // 121 rows of one employer, enough for three pages.
    for (int i = 0; i < 121; ++i)
        rs.aggiungiRiga(QVariantList{u"003 - Terza"_s, u"Voce Protetta non duplicata"_s, QString::number(i)});
    ASSERT_TRUE(InizializzaStampa(-1));
    ScriviKovErroriDup(rs, u"Studio"_s, QDate(2026, 1, 15));
    const std::optional<DocumentoStampa> documento = ApriAnteprima();
    ASSERT_TRUE(documento);
    const QString pdf = QDir(cartellaProgramma()).filePath(u"rapporto.pdf"_s);
    ASSERT_EQ(documento->numeroPagine(), 3);
    // Exports pages 1 to 3 and reads them back with an external text extractor. The heading must
    // appear on each of the three pages, along with its "Pag. n di 3" label.
    ASSERT_TRUE(EsportaPdf(*documento, 1, 3, pdf));
    QProcess testo;
    testo.start(u"pdftotext"_s, {pdf, u"-"_s});
    ASSERT_TRUE(testo.waitForFinished(30000));
    const QString letto = QString::fromUtf8(testo.readAllStandardOutput());
    EXPECT_EQ(letto.count(u"RAPPORTO DI DUPLICAZIONE"_s), 3);
    for (const QString& atteso :
         {u"Pag. 1 di 3"_s, u"Pag. 2 di 3"_s, u"Pag. 3 di 3"_s, u"Voce Protetta non duplicata"_s})
        EXPECT_TRUE(letto.contains(atteso)) << atteso.toStdString();
}

} // namespace

// --- Beside another clerk's program ---------------------------------------------------------------------------

// The other program of AltroUtente.h: a restore of the employer begun (its restore lock and the employer's hold
// exclusive, as another computer), or the employer open.
TEST(FiglioAltroUtente, DISABLED_TieneErogante)
{
    // Run as a child program by AltroUtente. The DISABLED_ prefix keeps it out of normal runs. It
    // takes its data folder, employer and mode from the environment.
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    const auto codice = static_cast<short>(qEnvironmentVariableIntValue("VARNEL_PROVA_EROGANTE"));
    std::unique_ptr<BloccoRipristino> blocco;
    std::unique_ptr<PresaErogante> presa;
    if (!qEnvironmentVariableIsEmpty("VARNEL_PROVA_RIPRISTINO")) {
        // Registers itself under another computer's name and start, then takes the restore lock
        // and the employer's exclusive hold at once. If either cannot be taken, the child stops.
        BloccoRipristino::ImpostaComputer(QString::fromLatin1(AltroUtente::Computer), u"macchina-altra"_s,
                                          u"avvio-altro"_s);
        blocco = std::make_unique<BloccoRipristino>(DirDati, codice);
        ASSERT_EQ(blocco->prendi(), BloccoRipristino::Presa::Presa) << blocco->causa().toStdString();
        presa = std::make_unique<PresaErogante>(codice, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Subito,
                                                PresaErogante::Interrotto::DelRipristino);
        ASSERT_TRUE(presa->presa());
    } else {
        // In the other mode it only opens the employer's archives as the connected employer.
        CodErogConnesso = codice;
        ASSERT_TRUE(ApriConnessioniERO(-1));
    }
    // Signals that it is ready, holds everything until the parent signals the end, then closes the
    // archives.
    Segnala(qEnvironmentVariable("VARNEL_PROVA_PRONTO"));
    EXPECT_TRUE(AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_FINE")));
    (void)ApriConnessioniERO(0);
}

// A duplication by hand from employer 1 into 2 and 3, beside another clerk's program on employer 2: while a
// restore of employer 2 has begun there, the run is refused in words that name employer 2 and the restore, and
// nothing is written into either target; beside a clerk who only has employer 2 open, it is done, as a save is.
TEST_F(DuplicaAMano, BesideAnotherProgramOnATarget)
{
    // The source row has Dett 'S'. Each case first resets both targets to 'T'.
    esegui(cnARC04, {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (1, 'S')"_s});
    const struct Caso {
        const char* nome;
        bool ripristino;
        QString detto;
        QString dett;   // the targets' row afterwards
    } casi[] = {
        {"a restore begun", true, AltroUtente::Ripristino(2, u"duplicazione non eseguita"_s), u"T"_s},
        {"a clerk with it open", false, u"Duplicazione eseguita."_s, u"S"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (int codice : {2, 3})
            esegui(archivio(codice),
                   {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (1, 'T')"_s});
        // The other program runs on employer 2 for this case only. The run starts only once that
        // program is ready.
        const AltroUtente altro(DirDati, radice(), 2, c.ripristino);
        ASSERT_TRUE(altro.pronto);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        bool pulisci = true;
        // The refusal still returns success. Employer 3 is not held by the other program, yet it
        // keeps 'T', so nothing is written into either target before the refusal.
        EXPECT_TRUE(corsa(u"002003"_s, tabelle({{10, u"1"_s, u"1"_s}}), pulisci));
        EXPECT_EQ(Fake::messaggi().ultimo(), c.detto);
        for (int codice : {2, 3})
            EXPECT_EQ(righe(archivio(codice), u"SELECT Dett FROM TabOrdEla"_s), QStringList{c.dett}) << codice;
    }
}

// The same run by schema: beside the restore of target 2 begun elsewhere, refused in the same words, no target
// written nor stamped; beside a clerk with employer 2 open, done and stamped.
TEST_F(Automatica, BesideAnotherProgramOnATarget)
{
    const struct Caso {
        const char* nome;
        bool ripristino;
        QString detto;
        QStringList timbri;
        QString dett;   // the targets' row afterwards
    } casi[] = {
        {"a restore begun",
         true,
         AltroUtente::Ripristino(2, u"duplicazione non eseguita"_s),
         {u"1||"_s, u"2||"_s, u"3||"_s},
         u"5|T"_s},
        {"a clerk with it open",
         false,
         u"Duplicazione eseguita."_s,
         {u"1||"_s, u"2|2026-01-15|001L'Uno"_s, u"3|2026-01-15|001L'Uno"_s},
         u"5|S"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (int codice : {2, 3})
            esegui(archivio(codice),
                   {u"DELETE FROM TabOrdEla"_s, u"INSERT INTO TabOrdEla (Nuri, Dett) VALUES (5, 'T')"_s});
        // The other program holds employer 2 while the schema runs.
        const AltroUtente altro(DirDati, radice(), 2, c.ripristino);
        ASSERT_TRUE(altro.pronto);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        corsa(u"002003"_s, u"L'Uno"_s);
        EXPECT_EQ(Fake::messaggi().ultimo(), c.detto);
        // When the run is refused, no employer is stamped. When another program only has employer
        // 2 open, both targets are stamped and copied.
        EXPECT_EQ(timbri(), c.timbri);
        for (int codice : {2, 3})
            EXPECT_EQ(righe(archivio(codice), u"SELECT Nuri, Dett FROM TabOrdEla"_s), QStringList{c.dett}) << codice;
    }
}
