/*
 * Tests the building of worker sort orders. ChiaveNumericaOrdinamento turns values into text keys.
 * CreaOrdinamenti reads a procedure's definition from TabOrdEla in archive 04 and maps each level
 * code through TabOEPar in TirvoTab.mdb to a DP number. It fetches that DP's value per worker from
 * archive 05, writes the keys into Ordinamenti on cnTMP, and returns the sorted codes as
 * five-digit pieces while filling InfoOrdinamento. The fixture builds six workers with mixed
 * values; further tests cover empty results, broken archives, ElencoCodiciDipendenti and a fresh
 * program folder.
 */
#include "ArchiviDP.h"

#include "data/Ordinamenti.h"
#include "data/Utilita.h"
#include "support/AmbienteProgramma.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A null QVariant, so a field such as worker 5's surname is stored as NULL rather than an empty
// string.
const QVariant Null;

// The codes of a result, "00012" -> 12.
QList<int> codici(const QString& elenco)
{
    QList<int> out;
    // A trailing piece shorter than five characters is dropped, e.g. "000120003" gives just 12.
    for (int i = 0; i + 5 <= elenco.size(); i += 5)
        out << elenco.mid(i, 5).toInt();
    return out;
}

std::string testo(const QList<int>& l)
{
    QStringList s;
    for (int c : l)
        s << QString::number(c);
    // Codes joined by spaces make a failing comparison print both orders readably.
    return s.join(u' ').toStdString();
}

} // namespace

TEST(ChiaveNumericaOrdinamento, CentesimiSuSediciCifre)
{
    // Values become cents on sixteen digits. A negative gets a minus and the complement of its
    // cents to 9999999999999999, e.g. -5 is 500 cents and 9999999999999999 - 500 =
    // 9999999999999499. Values that round to zero cents, as 0.004 and -0.001, give the all-zero
    // key with no sign.
    const QList<QPair<double, QString>> casi = {
        {0, u"0000000000000000"_s},          {5, u"0000000000000500"_s},
        {40, u"0000000000004000"_s},         {123.45, u"0000000000012345"_s},
        {1.005, u"0000000000000101"_s},      {0.004, u"0000000000000000"_s},
        {-0.001, u"0000000000000000"_s},     {-5, u"-9999999999999499"_s},
        {-40, u"-9999999999995999"_s},       {-123.45, u"-9999999999987654"_s},
        {9999999.99, u"0000000999999999"_s}};
    for (const auto& [valore, chiave] : casi)
        EXPECT_EQ(ChiaveNumericaOrdinamento(valore), chiave) << valore;

    // Keys compared as texts keep the order of the values.
    const QList<double> valori = {-1000.5, -40, -5, -0.01, 0, 0.01, 5, 40, 1000.5};
    // As '-' sorts before '0', every negative key precedes the others, and a larger magnitude
    // gives a smaller complement: -40 gives ...5999, below -5's ...9499.
    for (qsizetype i = 1; i < valori.size(); ++i)
        EXPECT_LT(ChiaveNumericaOrdinamento(valori[i - 1]), ChiaveNumericaOrdinamento(valori[i])) << valori[i];
}

// Archives 04 and 05, TirvoTab.mdb with the level codes and KovTMP.mdb on cnTMP, each made from the catalogue.
class Ordinamenti_ : public AmbienteTest {
public:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        cn04_ = ArchiviDP::creaArchivio04(percorso(u"001ARC04.mdb"_s));
        cn05_ = ArchiviDP::creaArchivio05(percorso(u"001ARC05.mdb"_s));
        // Made in the program folder; removing it there makes the build fail, as the
        // TirvoTabMancante case shows.
        Connessione tab = ArchiviDP::crea(QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s), u"TirvoTab.mdb"_s,
                                          {u"TabOEPar"_s});
        // Level code -> DP number.
        for (const auto& [codice, dp] : QList<QPair<int, int>>{
                 {1, 470}, {2, 471}, {3, 2000}, {4, 101}, {5, 251}, {6, 50}, {7, 2100}})
            ArchiviDP::esegui(tab, u"INSERT INTO TabOEPar (Nuri, NumDP) VALUES (?, ?)"_s, {codice, dp});
        cnTMP = ArchiviDP::crea(QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s), u"KovTMP.mdb"_s,
                                {u"Ordinamenti"_s, u"MSGElaborazione"_s});

        // Both transactions are committed at the end of SetUp, so every test sees the workers and
        // fields.
        Transazione tr04(cn04_), tr05(cn05_);
        // Workers: code, surname, name, processed.
        ArchiviDP::dipendente(cn04_, 1, u"Rossi"_s, u"Mario"_s, true);
        ArchiviDP::dipendente(cn04_, 2, u"Bianchi"_s, u"Anna"_s);
        ArchiviDP::dipendente(cn04_, 3, u" Verdi "_s, u"Luca"_s, true);
        ArchiviDP::dipendente(cn04_, 4, u"D'Amico"_s, u"Pia"_s);
        // Worker 5 has a NULL surname; worker 12 repeats worker 2's name so that ties are broken
        // by code.
        ArchiviDP::dipendente(cn04_, 5, Null, u"Neri"_s, true);
        ArchiviDP::dipendente(cn04_, 12, u"Bianchi"_s, u"Anna"_s);
        // DP470 (NumDP01): 5, 40, -5, -40, none, 40. DP101 (CodiciDP): B, A, A, none, none, none.
        for (const auto& [codice, valore] : QList<QPair<int, double>>{{1, 5}, {2, 40}, {3, -5}, {4, -40}, {12, 40}})
            ArchiviDP::campo(cn05_, codice, 470, valore);
        for (const auto& [codice, valore] : QList<QPair<int, QString>>{{1, u"B"_s}, {2, u"A"_s}, {3, u"A"_s}})
            ArchiviDP::campo(cn05_, codice, 101, valore);
        // A date field, for level code 5, which maps to DP251.
        ArchiviDP::campo(cn05_, 1, 251, u"01/01/2026"_s);
        // These descriptions come back as the level names in NomeLivello.
        ArchiviDP::esegui(cn04_, u"INSERT INTO CampiDP (IDDP, Deco) VALUES (470, 'Ore lavorate'), (101, 'Reparto')"_s);
        ASSERT_TRUE(tr04.commit());
        ASSERT_TRUE(tr05.commit());
    }
    void TearDown() override
    {
        // TearDown closes and replaces cnTMP before the base teardown, so no open connection to
        // KovTMP.mdb outlives the test.
        cnTMP.chiudi();
        cnTMP = Connessione();
        AmbienteTest::TearDown();
    }

    void definizione(int nuri, const QList<int>& livelli, const QString& dett, const QString& cres)
    {
        // Missing levels read as 0 through QList::value, so a definition with fewer than three
        // levels stores zeros.
        ArchiviDP::esegui(cn04_, u"INSERT INTO TabOrdEla (Nuri, Liv1, Liv2, Liv3, Dett, Cres) VALUES (?, ?, ?, ?, ?, ?)"_s,
                          {nuri, livelli.value(0), livelli.value(1), livelli.value(2), dett, cres});
    }

    QString programma() const { return cartellaProgramma(); }
    QString percorso05() const { return percorso(u"001ARC05.mdb"_s); }

    QString crea(short procedura, InfoOrdinamento& info, const QString& elenco = {}, bool solo = false,
                 const std::optional<QString>& erogante = std::nullopt, bool silenzioso = false)
    {
        // Passes the fixture's two archive paths, so each test names only the procedure, the list
        // and the flags.
        return CreaOrdinamenti(procedura, cn04_.percorso(), info, elenco, cn05_.percorso(), solo, erogante, silenzioso);
    }

    Connessione cn04_, cn05_;
};

TEST_F(Ordinamenti_, CasiDellaDefinizione)
{
    struct Caso {
        const char* nome;
        QList<int> livelli;
        QString dett, cres;
        QList<int> attesi;
        QString descrizione;
        short numLivelli;
        QString elenco = {};
        bool solo = false;
    };
    // In these cases a Dett of C gives "Per codice" and A or X "Alfabetico". A Cres of C gives
    // ascending, while D and x give descending, where ties also reverse, e.g. 12 before 2. Unknown
    // level codes 90 to 92 fall back to the plain name order with no levels. In "codice e numero",
    // 5, 4 and 12 have no code and go by number (none, -40, 40). Then A holds 3 (-5) before 2
    // (40), and B holds 1.
    const QList<Caso> casi = {
        // By name: a missing surname gives an empty name first; equal names come by code.
        {"nome crescente", {}, u"A"_s, u"C"_s, {5, 2, 12, 4, 1, 3}, u"Alfabetico Crescente"_s, 0},
        {"nome decrescente", {}, u"A"_s, u"D"_s, {3, 1, 4, 12, 2, 5}, u"Alfabetico Decrescente"_s, 0},
        {"livelli senza parametri", {90, 91, 92}, u"X"_s, u"C"_s, {5, 2, 12, 4, 1, 3}, u"Alfabetico Crescente"_s, 0},
        {"solo elaborati", {}, u"A"_s, u"C"_s, {5, 1, 3}, u"Alfabetico Crescente"_s, 0, {}, true},
        {"elenco", {}, u"A"_s, u"C"_s, {12, 3}, u"Alfabetico Crescente"_s, 0, u"0000300012"_s},
        {"elenco ed elaborati", {}, u"A"_s, u"C"_s, {3}, u"Alfabetico Crescente"_s, 0, u"0000300012"_s, true},
        // Numbers: no row first, negatives by value, then the rest; equal keys by code.
        {"numero crescente", {1}, u"C"_s, u"C"_s, {5, 4, 3, 1, 2, 12}, u"Per codice Crescente"_s, 1},
        {"numero decrescente", {1}, u"C"_s, u"x"_s, {12, 2, 1, 3, 4, 5}, u"Per codice Decrescente"_s, 1},
        // A code level: workers without a row first, by name; the last worker (12) has no row, so 0 levels.
        {"codice", {4}, u"A"_s, u"C"_s, {5, 12, 4, 2, 3, 1}, u"Alfabetico Crescente"_s, 0},
        // A date level gives no key; the number level beside it still sorts.
        {"data e numero", {5, 1}, u"C"_s, u"C"_s, {5, 4, 3, 1, 2, 12}, u"Per codice Crescente"_s, 1},
        {"codice e numero", {4, 1}, u"C"_s, u"C"_s, {5, 4, 12, 3, 2, 1}, u"Per codice Crescente"_s, 1},
    };
    for (const Caso& c : casi) {
        ArchiviDP::esegui(cn04_, u"DELETE FROM TabOrdEla"_s);
        definizione(10, c.livelli, c.dett, c.cres);
        InfoOrdinamento info;
        // Stale values, so each case proves the call overwrites both.
        info.NumLivelli = 9;
        info.DescrOrdinamento = u"vecchia"_s;
        const QString risultato = crea(10, info, c.elenco, c.solo);
        EXPECT_EQ(testo(codici(risultato)), testo(c.attesi)) << c.nome;
        // The length check catches any characters beyond whole five-digit codes.
        EXPECT_EQ(risultato.size(), c.attesi.size() * 5) << c.nome;
        EXPECT_EQ(info.DescrOrdinamento, c.descrizione) << c.nome;
        EXPECT_EQ(info.NumLivelli, c.numLivelli) << c.nome;
        // CodLivello keeps the definition's level codes even when they map to no DP, as in the 90,
        // 91, 92 case.
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(info.CodLivello[l], c.livelli.value(l)) << c.nome;
    }
    // No case may show a message box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();
}

TEST_F(Ordinamenti_, RigheDiOrdinamentiENomeDelLivello)
{
    definizione(10, {1, 4}, u"A"_s, u"C"_s);
    // A 20-character surname fills Dipe, so the name Zeta is cut off entirely.
    ArchiviDP::dipendente(cn04_, 20, u"Abcdefghijklmnopqrst"_s, u"Zeta"_s);
    // A lone quote is stored as the code and must come back unchanged in Liv2.
    ArchiviDP::campo(cn05_, 20, 101, u"'"_s);
    ArchiviDP::campo(cn05_, 20, 470, 123.45);
    InfoOrdinamento info;
    crea(10, info);
    auto rs = GetADOrs(u"SELECT CodDipendente, Liv1, Liv2, Liv3, Dipe FROM Ordinamenti ORDER BY CodDipendente"_s, cnTMP);
    ASSERT_TRUE(rs);
    // The six fixture workers plus worker 20.
    ASSERT_EQ(rs->conteggio(), 7);
    ASSERT_TRUE(rs->trova(u"CodDipendente"_s, 4));
    EXPECT_EQ((*rs)[u"Liv1"_s].toString(), u"-9999999999995999"_s);
    // Worker 4 has no DP101 row, so its second key is empty.
    EXPECT_EQ((*rs)[u"Liv2"_s].toString(), u""_s);
    EXPECT_EQ((*rs)[u"Liv3"_s].toString(), u""_s);
    EXPECT_EQ((*rs)[u"Dipe"_s].toString(), u"D'AmicoPia"_s);
    ASSERT_TRUE(rs->trova(u"CodDipendente"_s, 3));
    // The surname's surrounding spaces are trimmed before the name is appended.
    EXPECT_EQ((*rs)[u"Dipe"_s].toString(), u"VerdiLuca"_s);
    ASSERT_TRUE(rs->trova(u"CodDipendente"_s, 20));
    EXPECT_EQ((*rs)[u"Liv1"_s].toString(), u"0000000000012345"_s);
    EXPECT_EQ((*rs)[u"Liv2"_s].toString(), u"'"_s);
    EXPECT_EQ((*rs)[u"Dipe"_s].toString(), u"Abcdefghijklmnopqrst"_s);

    // The last worker (20) has both keys.
    EXPECT_EQ(info.NumLivelli, 2);
    // Level codes 1 and 4 map to DP470 and DP101; the unused third slot is 0.
    EXPECT_EQ(info.DPLivello, (std::array<short, 3>{470, 101, 0}));
    EXPECT_EQ(info.NomeLivello[0], u"Ore lavorate"_s);
    EXPECT_EQ(info.NomeLivello[1], u"Reparto"_s);
    EXPECT_EQ(info.NomeLivello[2], u""_s);

    AzzeraOrdinamento(info);
    EXPECT_EQ(info.NumLivelli, 0);
    EXPECT_EQ(info.DPLivello, (std::array<short, 3>{}));
    EXPECT_EQ(info.NomeLivello[0], u""_s);
    EXPECT_EQ(info.DescrOrdinamento, u""_s);

    // The next build empties the table first.
    crea(10, info, u"00001"_s);
    rs = GetADOrs(u"SELECT CodDipendente FROM Ordinamenti"_s, cnTMP);
    EXPECT_EQ(rs->conteggio(), 1);
}

TEST_F(Ordinamenti_, DentroUnaTransazioneDelChiamante)
{
    definizione(10, {}, u"A"_s, u"C"_s);
    // The caller's open transaction on cnTMP must not stop CreaOrdinamenti; its rows are counted
    // after the caller commits.
    Transazione tr(cnTMP);
    ASSERT_TRUE(tr.iniziata());
    InfoOrdinamento info;
    EXPECT_EQ(testo(codici(crea(10, info))), testo({5, 2, 12, 4, 1, 3}));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    ASSERT_TRUE(tr.commit());
    EXPECT_EQ(GetADOrs(u"SELECT CodDipendente FROM Ordinamenti"_s, cnTMP)->conteggio(), 6);
}

TEST_F(Ordinamenti_, TabelleDeiCampiNumerici)
{
    // DP471 lies in NumDP02 and DP2000 in NumDP10: reading the wrong table would give no key at all.
    definizione(10, {2, 3}, u"C"_s, u"C"_s);
    ArchiviDP::campo(cn05_, 1, 471, 3);
    ArchiviDP::campo(cn05_, 2, 471, 2);
    ArchiviDP::campo(cn05_, 3, 471, 2);
    ArchiviDP::campo(cn05_, 2, 2000, 9);
    ArchiviDP::campo(cn05_, 3, 2000, 8);
    InfoOrdinamento info;
    // Workers 4, 5 and 12 have neither value and come first by code. The rest follow by DP471 then
    // DP2000: 3 (2, 8) before 2 (2, 9), then 1 (3).
    EXPECT_EQ(testo(codici(crea(10, info))), testo({4, 5, 12, 3, 2, 1}));
}

TEST_F(Ordinamenti_, NumeroDiProcedura)
{
    // Definition 7 is descending, so procedure 107 gives the name order reversed.
    definizione(7, {}, u"A"_s, u"x"_s);
    definizione(1, {}, u"A"_s, u"C"_s);
    definizione(4, {}, u"A"_s, u"C"_s);
    InfoOrdinamento info;
    // 107 reads definition 7 and takes every worker.
    EXPECT_EQ(testo(codici(crea(107, info))), testo({3, 1, 4, 12, 2, 5}));
    // 1 takes the processed workers only.
    EXPECT_EQ(testo(codici(crea(1, info))), testo({5, 1, 3}));
    // 4 has a definition but no worker query: nothing, and nothing said.
    EXPECT_EQ(crea(4, info), QString());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(Ordinamenti_, NessunPercipienteEDefinizioneMancante)
{
    definizione(10, {}, u"A"_s, u"C"_s);
    struct Caso {
        short procedura;
        QString elenco;
        std::optional<QString> erogante;
        bool silenzioso;
        QString messaggio;   // empty: none
    };
    // An erogante puts "Erogante <text>" and a line break before the warning, and silenzioso shows
    // nothing. "00000" lists only code 0, which no fixture worker has.
    const QList<Caso> casi = {
        {10, u"00000"_s, std::nullopt, false, u"Nessun percipiente valido!"_s},
        {10, u"00000"_s, u"001 - Ditta"_s, false, u"Erogante 001 - Ditta\nNessun percipiente valido!"_s},
        {10, u"00000"_s, u"001 - Ditta"_s, true, {}},
        // Fewer than three characters make no piece: no worker.
        {10, u"12"_s, std::nullopt, false, u"Nessun percipiente valido!"_s},
        {13, {}, std::nullopt, false,
         u"Nessun ordinamento definito per la procedura 13 nella Tabella Ordinamento Elaborati!"_s},
        {13, {}, u"002 - Altra"_s, false,
         u"Erogante 002 - Altra\nNessun ordinamento definito per la procedura 13 nella Tabella Ordinamento Elaborati!"_s},
        {13, {}, std::nullopt, true, {}},
    };
    for (const Caso& c : casi) {
        Fake::messaggi().mostrati.clear();
        InfoOrdinamento info;
        info.NumLivelli = 3;
        EXPECT_EQ(CreaOrdinamenti(c.procedura, cn04_.percorso(), info, c.elenco, cn05_.percorso(), false, c.erogante,
                                  c.silenzioso),
                  QString());
        // NumLivelli is reset to 0 even though nothing is built.
        EXPECT_EQ(info.NumLivelli, 0);
        if (c.messaggio.isEmpty()) {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << c.procedura;
        } else {
            ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << c.messaggio.toStdString();
            EXPECT_EQ(Fake::messaggi().ultimo(), c.messaggio);
            EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
        }
    }
}

// A broken setup: prepara damages the fixture, and contiene is a piece the error box must hold.
struct CasoGuasto {
    const char* nome;
    void (*prepara)(Ordinamenti_&);
    const char16_t* contiene;
    int boxGetADOcn = 0;   // an archive that does not open shows GetADOcn's box first
};

class OrdinamentiGuasti : public Ordinamenti_, public ::testing::WithParamInterface<CasoGuasto> {};

TEST_P(OrdinamentiGuasti, MostranoLErroreComuneEDannoUnElencoVuoto)
{
    const CasoGuasto& c = GetParam();
    c.prepara(*this);
    InfoOrdinamento info;
    EXPECT_EQ(crea(10, info), QString());
    // Exactly one critical box from CreaOrdinamenti, preceded by GetADOcn's own box when an
    // archive cannot be opened.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1 + c.boxGetADOcn);
    if (c.boxGetADOcn) {
        EXPECT_TRUE(Fake::messaggi().testi().first().contains(u"in procedure GetADOcn"_s));
    }
    const QString m = Fake::messaggi().ultimo();
    // Every failure shares one frame: "Errore: " first and the routine's name last.
    EXPECT_TRUE(m.startsWith(u"Errore: "_s)) << m.toStdString();
    EXPECT_TRUE(m.endsWith(u"\nCreaOrdinamenti of astOrdinamenti"_s)) << m.toStdString();
    EXPECT_TRUE(m.contains(QString::fromUtf16(c.contiene))) << m.toStdString();
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
    EXPECT_EQ(info.NumLivelli, 0);
    EXPECT_EQ(info.DescrOrdinamento, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Casi, OrdinamentiGuasti,
    ::testing::Values(
        CasoGuasto{"ColonnaMancante",
                   [](Ordinamenti_& t) {
                       t.definizione(10, {1}, u"A"_s, u"C"_s);
                       // With the DP470 column gone, reading level 1 fails as a structure error on
                       // archive 05.
                       ArchiviDP::esegui(t.cn05_, u"ALTER TABLE NumDP01 DROP COLUMN DP470"_s);
                   },
                   u"001ARC05.mdb: l'archivio non ha la struttura che il programma si aspetta"},
        CasoGuasto{"CampoAnagrafico", [](Ordinamenti_& t) { t.definizione(10, {6}, u"A"_s, u"C"_s); }, u"DP50"},
        CasoGuasto{"CampoOltreDP2000", [](Ordinamenti_& t) { t.definizione(10, {0, 7}, u"A"_s, u"C"_s); },
                   u"DP2100"},
        CasoGuasto{"TabOrdElaMancante",
                   [](Ordinamenti_& t) { ArchiviDP::esegui(t.cn04_, u"DROP TABLE TabOrdEla"_s); },
                   u"001ARC04.mdb: l'archivio non ha la struttura che il programma si aspetta"},
        CasoGuasto{"TirvoTabMancante",
                   [](Ordinamenti_& t) {
                       t.definizione(10, {}, u"A"_s, u"C"_s);
                       QFile::remove(QDir(t.programma()).filePath(u"TirvoTab.mdb"_s));
                   },
                   u"TirvoTab.mdb"},
        CasoGuasto{"Archivio05Mancante",
                   [](Ordinamenti_& t) {
                       t.definizione(10, {}, u"A"_s, u"C"_s);
                       // Closed first so no open handle remains on the file; CreaOrdinamenti then
                       // cannot open archive 05, and GetADOcn shows its box.
                       t.cn05_.chiudi();
                       QFile::remove(t.percorso05());
                   },
                   u"001ARC05.mdb", 1}),
    [](const ::testing::TestParamInfo<CasoGuasto>& info) { return std::string(info.param.nome); });

TEST_F(Ordinamenti_, ElencoCodiciDipendenti)
{
    struct Caso {
        QString erogatori;
        QString atteso;
    };
    // An erogatori text of three characters or fewer leaves the list as given. A longer one
    // replaces it with every worker's code in code order.
    const QList<Caso> casi = {
        {u""_s, u"00003"_s},
        {u"001"_s, u"00003"_s},
        {u"0010"_s, u"000010000200003000040000500012"_s},
        {u"001002"_s, u"000010000200003000040000500012"_s},
    };
    for (const Caso& c : casi) {
        QString elenco = u"00003"_s;
        ASSERT_TRUE(ElencoCodiciDipendenti(c.erogatori, elenco, cn04_));
        EXPECT_EQ(elenco, c.atteso) << c.erogatori.toStdString();
    }
    ArchiviDP::esegui(cn04_, u"DROP TABLE AnaDP"_s);
    QString elenco = u"00003"_s;
    // Without AnaDP the call fails, keeps the list as it was and shows no box.
    EXPECT_FALSE(ElencoCodiciDipendenti(u"001002"_s, elenco, cn04_));
    EXPECT_EQ(elenco, u"00003"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// The catalogue's template of archive 04 ships the definition of procedure 10: by name, ascending.
class OrdinamentiProgramma : public AmbienteProgramma {
protected:
    void TearDown() override
    {
        // Calls ApriConnessioniGEN(0) before the base teardown, pairing the test's
        // ApriConnessioniGEN(-1).
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }
};

TEST_F(OrdinamentiProgramma, LibroUnicoDiUnaCartellaNuovaPerNome)
{
    ApriConnessioniGEN(-1);
    ASSERT_TRUE(cnTMP.aperta());
    const QString arc04 = QDir(dirDati()).filePath(u"001ARC04.mdb"_s);
    {
        // The block limits this connection to the inserts, before CreaOrdinamenti opens the
        // archive by path.
        Connessione cn = ApriConnessione(arc04);
        ArchiviDP::dipendente(cn, 2, u"Verdi"_s, u"Luca"_s);
        ArchiviDP::dipendente(cn, 3, u"Bianchi"_s, u"Anna"_s);
        ArchiviDP::dipendente(cn, 4, u"Rossi"_s, u"Mario"_s);
    }
    InfoOrdinamento info;
    // Worker 1 is not added here, yet comes first. The three added follow by name: Bianchi 3,
    // Rossi 4, Verdi 2.
    EXPECT_EQ(CreaOrdinamenti(10, arc04, info, {}, QDir(dirDati()).filePath(u"001ARC05.mdb"_s)),
              u"00001000030000400002"_s);
    EXPECT_EQ(info.DescrOrdinamento, u"Alfabetico Crescente"_s);
    EXPECT_EQ(info.NumLivelli, 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}
