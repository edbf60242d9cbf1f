// The table pickers (pay items, report tables, branches, service rows) and the bank picker, on an archive 04
// made from the templates, with a host that counts its call-backs.

#include "FixturePicker.h"

#include "controls/IOSelBanche.h"
#include "controls/IOSistCal.h"
#include "controls/IOTabFil.h"
#include "controls/IOTabPer.h"
#include "controls/IOTabSer.h"
#include "controls/Quorid.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Trova.h"

#include <QComboBox>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A default QVariant, placed in a parameter row wherever a column is to be written as NULL.
const QVariant Null;

// Fixture for the picker tests. It opens archive 04 of branch 1, empties every table a picker
// reads, and keeps a host that counts its call-backs. The names sent by proprietaCambiata are
// gathered in notifiche, in the order they arrive.
class Tabelle : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // A fatal failure here stops gtest from running the test body, so no test works on a
        // closed connection.
        cn = ApriConnessione(PercorsoArchivio(1, 4));
        ASSERT_TRUE(cn.aperta());
        // The tables are emptied so that every list a test checks holds only the rows that test
        // inserts.
        for (const QString& t : {u"TeSCa"_s, u"TabPersonali"_s, u"TabPersonaliEx"_s, u"TabFiliali"_s, u"TabSerRiga"_s,
                                 u"TabBanche"_s})
            scrivi(u"DELETE FROM "_s + t);
    }
    void TearDown() override
    {
        cn.chiudi();
        AmbienteProgramma::TearDown();
    }
    // Runs the statement once per parameter row. The default single empty row runs a statement
    // without placeholders exactly once. The ASSERT here returns only from this helper, so the
    // calling test carries on after a failed write.
    void scrivi(const QString& sql, const QList<QVariantList>& righe = {{}})
    {
        const Esito e = cn.eseguiMolti(sql, righe);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    // Builds the control from its program id with the fixture host. It returns nullptr when the
    // widget is not a T, so the caller's ASSERT_TRUE ends the test. The connection has ospite as
    // its context, so it is dropped when ospite is destroyed.
    template <typename T>
    T* crea(const QString& progId)
    {
        QWidget* w = Quorid::crea(progId, &ospite);
        EXPECT_NE(qobject_cast<T*>(w), nullptr) << progId.toStdString();
        if (auto* c = qobject_cast<ControlloQuorid*>(w))
            QObject::connect(c, &ControlloQuorid::proprietaCambiata, &ospite, [this](const QString& p) { notifiche << p; });
        return qobject_cast<T*>(w);
    }

    Connessione cn;
    OspiteProva ospite;
    QStringList notifiche;
};

// --- IOSistCal ---------------------------------------------------------------------------------------------------

TEST_F(Tabelle, VociDelSistemaDiCalcolo)
{
    // The codes are out of order, and the descriptions are padded, plain and NULL. This checks
    // sorting, trimming and the empty description in one load.
    scrivi(u"INSERT INTO TeSCa (Covo, Devo) VALUES (?, ?)"_s, {{12, u"  ALFA  "_s}, {1, u"BETA"_s}, {7, Null}});
    auto* p = crea<IOSistCal>(u"Quorid.IOSistCal"_s);
    ASSERT_TRUE(p);
    auto* codici = trova<QComboBox>(p, u"Cerca(0)"_s);
    auto* nomi = trova<QComboBox>(p, u"Cerca(1)"_s);
    // Each host call-back stores this string in letture, so letture shows what the picker held at
    // every call.
    ospite.leggi = [p] { return u"%1|%2"_s.arg(p->CodVoce()).arg(p->Voce()); };

    ASSERT_TRUE(p->Init(cn, &ospite));
    // The codes are zero-padded to three digits and sorted as text.
    EXPECT_EQ(voci(codici), (QStringList{u"001"_s, u"007"_s, u"012"_s}));
    // Descriptions are trimmed; a Null one leaves the bare tail.
    EXPECT_EQ(voci(nomi), (QStringList{u" - 007"_s, u"ALFA - 012"_s, u"BETA - 001"_s}));
    // Init selects the first code, 001, rather than the first description. The description list
    // follows it to "BETA - 001", and the host is called once.
    EXPECT_EQ(ospite.letture, QStringList{u"1|BETA"_s});
    EXPECT_EQ(nomi->currentText(), u"BETA - 001"_s);
    EXPECT_TRUE(cn.aperta());

    // A pick in the description list aligns the code list and calls the host once.
    scegliVoce(nomi, 1);
    EXPECT_EQ(codici->currentText(), u"012"_s);
    EXPECT_EQ(ospite.letture, (QStringList{u"1|BETA"_s, u"12|ALFA"_s}));

    // The picked description is no item: writing it back selects nothing.
    p->setVoce(p->Voce());
    p->setCodVoce(99);
    EXPECT_EQ(p->CodVoce(), 12);
    EXPECT_TRUE(notifiche.isEmpty());
    EXPECT_EQ(ospite.chiamate, 2);

    // The full item text " - 007" does match. The host then reads code 7 and an empty description.
    p->setVoce(u" - 007"_s);
    EXPECT_EQ(ospite.letture.last(), u"7|"_s);
    p->setCodVoce(1);
    EXPECT_EQ(nomi->currentText(), u"BETA - 001"_s);
    EXPECT_EQ(ospite.letture.last(), u"1|BETA"_s);
    // Each successful write notifies its own property once.
    EXPECT_EQ(notifiche, (QStringList{u"Voce"_s, u"CodVoce"_s}));

    // A reload picks the first item again.
    scrivi(u"DELETE FROM TeSCa WHERE Covo = 1"_s);
    // After the reload the first remaining code, 007, is selected and reported to the host.
    ASSERT_TRUE(p->AggiornaLista(cn, 2, 1));
    EXPECT_EQ(voci(codici), (QStringList{u"007"_s, u"012"_s}));
    EXPECT_EQ(ospite.letture.last(), u"7|"_s);
}

// --- IOTabPer and IOTabSer ---------------------------------------------------------------------------------------

TEST_F(Tabelle, TabulatiDelleDueTabelle)
{
    scrivi(u"INSERT INTO TabPersonali (IDTab, Tito) VALUES (?, ?)"_s, {{12, u"ORE"_s}});
    scrivi(u"INSERT INTO TabPersonaliEx (IDTab, Riga, Tito) VALUES (?, ?, ?)"_s,
           {{12, 1, u"ORE"_s}, {12, 2, u"ORE"_s}, {3, 1, u"ASSENZE "_s}, {Null, 1, u"SENZA CODICE"_s}});
    auto* p = crea<IOTabPer>(u"Quorid.IOTabPer"_s);
    ASSERT_TRUE(p);
    auto* codici = trova<QComboBox>(p, u"Cerca(0)"_s);
    auto* nomi = trova<QComboBox>(p, u"Cerca(1)"_s);
    // The host call-back records CodTab as plain decimal text.
    ospite.leggi = [p] { return QString::number(p->CodTab()); };

    ASSERT_TRUE(p->Init(cn, &ospite));
    // A table in both report tables shows twice; a row without a code shows nowhere.
    EXPECT_EQ(voci(codici), (QStringList{u"0003"_s, u"0012"_s, u"0012"_s}));
    EXPECT_EQ(voci(nomi), (QStringList{u"ASSENZE - 0003"_s, u"ORE - 0012"_s, u"ORE - 0012"_s}));
    // Init selects the first code, 3, and calls the host once.
    EXPECT_EQ(ospite.letture, QStringList{u"3"_s});
    for (int i : {1, 2}) {
        scegliVoce(nomi, i);
        EXPECT_EQ(p->CodTab(), 12);
        scegliVoce(codici, i);
        EXPECT_EQ(p->CodTab(), 12);
    }
    // The count of 5 is the Init call plus one for each of the four picks. A pick therefore calls
    // the host even when CodTab stays at 12.
    EXPECT_EQ(ospite.chiamate, 5);

    // An unknown code changes nothing and notifies nobody. The write of 3 that follows notifies
    // once and is call 6.
    p->setCodTab(99);
    EXPECT_EQ(p->CodTab(), 12);
    EXPECT_TRUE(notifiche.isEmpty());
    p->setCodTab(3);
    EXPECT_EQ(nomi->currentText(), u"ASSENZE - 0003"_s);
    EXPECT_EQ(notifiche, QStringList{u"CodTab"_s});
    // Sel_Agglista selects code 12 and makes call 7.
    p->Sel_Agglista(12);
    EXPECT_EQ(codici->currentText(), u"0012"_s);
    EXPECT_EQ(ospite.letture.last(), u"12"_s);
    EXPECT_EQ(ospite.chiamate, 7);

    // Empty tables: CodTab 0 and no call.
    scrivi(u"DELETE FROM TabPersonali"_s);
    scrivi(u"DELETE FROM TabPersonaliEx"_s);
    ASSERT_TRUE(p->Cerca_AggLista(cn));
    // Unlike IOTabSer below, an empty reload resets the code to 0.
    EXPECT_EQ(p->CodTab(), 0);
    EXPECT_TRUE(voci(codici).isEmpty());
    EXPECT_EQ(ospite.chiamate, 7);
}

TEST_F(Tabelle, RigheDiServizio)
{
    scrivi(u"INSERT INTO TabSerRiga (IDRi, Deri) VALUES (?, ?)"_s, {{5, u"PASTI"_s}, {123, u"TRASFERTE"_s}});
    auto* p = crea<IOTabSer>(u"Quorid.IOTabSer"_s);
    ASSERT_TRUE(p);
    auto* codici = trova<QComboBox>(p, u"Cerca(0)"_s);
    ASSERT_TRUE(p->Init(cn, &ospite));
    // A wider code keeps its digits.
    EXPECT_EQ(voci(codici), (QStringList{u"05"_s, u"123"_s}));
    // This write is the second host call, after Init, and it sends the only notification.
    p->setCodRiga(123);
    EXPECT_EQ(p->CodRiga(), 123);
    p->setCodRiga(7);   // no row of that code: nothing changes
    EXPECT_EQ(p->CodRiga(), 123);
    EXPECT_EQ(notifiche, QStringList{u"CodRiga"_s});
    EXPECT_EQ(ospite.chiamate, 2);

    // An empty table keeps CodRiga and calls nobody.
    scrivi(u"DELETE FROM TabSerRiga"_s);
    ASSERT_TRUE(p->Cerca_AggLista(cn));
    // An empty reload leaves the last selected row code in place.
    EXPECT_EQ(p->CodRiga(), 123);
    EXPECT_EQ(ospite.chiamate, 2);
}

TEST_F(Tabelle, UnaTabellaMancanteLasciaLeListeVuote)
{
    scrivi(u"DROP TABLE TabSerRiga"_s);
    auto* p = crea<IOTabSer>(u"Quorid.IOTabSer"_s);
    ASSERT_TRUE(p);
    // A failed query makes Init return false, with the lists left empty and the host never called.
    EXPECT_FALSE(p->Init(cn, &ospite));
    EXPECT_TRUE(voci(trova<QComboBox>(p, u"Cerca(0)"_s)).isEmpty());
    EXPECT_EQ(ospite.chiamate, 0);
}

// --- IOTabFil ----------------------------------------------------------------------------------------------------

TEST_F(Tabelle, FilialiConESenzaSede)
{
    scrivi(u"INSERT INTO TabFiliali (Codice) VALUES (?)"_s, {{4}, {2}});
    // sede is passed to Init as given, with nullopt for no sede. scritto is the code written after
    // Init. codice and chiamate are what the picker and its host show after that write.
    struct Caso {
        const char* nome;
        std::optional<QVariant> sede;
        int scritto;
        QStringList voci;
        int codice;
        int chiamate;   // after Init and the write
    };
    // Any sede value, false included, puts "000" first. Writing 0 calls the host even without a
    // "000" item, where it leaves the code at 2. An unknown code such as 9 makes no call.
    const QList<Caso> casi = {
        {"sede False, codice 0", QVariant(false), 0, {u"000"_s, u"002"_s, u"004"_s}, 0, 2},
        {"senza sede, codice 0", std::nullopt, 0, {u"002"_s, u"004"_s}, 2, 2},
        {"senza sede, codice 4", std::nullopt, 4, {u"002"_s, u"004"_s}, 4, 2},
        {"con sede, codice sconosciuto", QVariant(true), 9, {u"000"_s, u"002"_s, u"004"_s}, 0, 1},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A separate host per case keeps each call count starting from zero.
        OspiteProva host;
        auto* p = new IOTabFil(&host);
        auto* lista = trova<QComboBox>(p, u"Cerca"_s);
        ASSERT_TRUE(p->Init(cn, &host, caso.sede));
        EXPECT_EQ(voci(lista), caso.voci);
        // Init selects the first item and calls the host once in every case.
        EXPECT_EQ(lista->currentIndex(), 0);
        EXPECT_EQ(host.chiamate, 1);
        p->setCodTabFil(caso.scritto);
        EXPECT_EQ(p->CodTabFil(), caso.codice);
        EXPECT_EQ(host.chiamate, caso.chiamate);
    }
}

TEST_F(Tabelle, FilialiCaricaListaNonSceglie)
{
    scrivi(u"INSERT INTO TabFiliali (Codice) VALUES (?)"_s, {{4}, {2}});
    auto* p = crea<IOTabFil>(u"Quorid.IOTabFil"_s);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->CaricaLista(cn));
    // CaricaLista fills the list without selecting an item and without calling the host.
    EXPECT_EQ(trova<QComboBox>(p, u"Cerca"_s)->currentIndex(), -1);
    // An empty list stays without a selection.
    scrivi(u"DELETE FROM TabFiliali"_s);
    ASSERT_TRUE(p->AggiornaLista(cn, 1, 4));
    // With no items, writing 0 neither notifies nor calls the host, unlike the filled list above.
    p->setCodTabFil(0);
    EXPECT_TRUE(notifiche.isEmpty());
    EXPECT_EQ(ospite.chiamate, 0);
}

// --- IOSelBanche -------------------------------------------------------------------------------------------------

class Banche : public Tabelle {
protected:
    void SetUp() override
    {
        Tabelle::SetUp();
        p = crea<IOSelBanche>(u"Quorid.IOSelBanche"_s);
        ASSERT_TRUE(p);
        lista = trova<QComboBox>(p, u"Cerca"_s);
        // eventi records CodBanca each time ChangeBanche is emitted, so it shows both the order
        // and the number of changes.
        QObject::connect(p, &IOSelBanche::ChangeBanche, &ospite, [this] { eventi << p->CodBanca(); });
    }
    // A path under a folder that does not exist, for the missing-file cases.
    QString mancante() const { return percorso(u"manca/999ARC04.mdb"_s); }

    IOSelBanche* p = nullptr;
    QComboBox* lista = nullptr;
    QList<int> eventi;
};

TEST_F(Banche, SedeEBanche)
{
    scrivi(u"INSERT INTO TabBanche (ID, Azcr) VALUES (?, ?)"_s,
           {{7, u"BANCA SETTE  "_s}, {120, u"GRANDE"_s}, {12, u"DODICI"_s}, {3, Null}});
    p->Init(1, Quorid::sedeANCHE, PercorsoArchivio(1, 4));
    // Sorted by text; blanks kept; a code of three digits keeps them.
    EXPECT_EQ(voci(lista), (QStringList{u"00 - Da anagrafica eroganti"_s, u"03 - "_s, u"07 - BANCA SETTE  "_s,
                                        u"12 - DODICI"_s, u"120 - GRANDE"_s}));
    // Init selects the "00" entry and emits once. A normal load shows no message.
    EXPECT_EQ(eventi, QList<int>{0});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // The writes of 120 and 0 notify CodBanca, but the pick of item 3 ("12 - DODICI") only emits
    // ChangeBanche. Code 99 matches no bank, so it neither emits nor notifies.
    p->setCodBanca(120);
    EXPECT_EQ(lista->currentText(), u"120 - GRANDE"_s);
    scegliVoce(lista, 3);
    p->setCodBanca(99);   // no bank of that code: nothing changes
    EXPECT_EQ(p->CodBanca(), 12);
    p->setCodBanca(0);
    EXPECT_EQ(lista->currentIndex(), 0);
    EXPECT_EQ(eventi, (QList<int>{0, 120, 12, 0}));
    EXPECT_EQ(notifiche, (QStringList{u"CodBanca"_s, u"CodBanca"_s}));
    // Any value other than 0 and 1 lists as sedeANCHE.
    p->AggiornaLista(1, 7, PercorsoArchivio(1, 4));
    EXPECT_EQ(lista->count(), 5);
}

TEST_F(Banche, CasiDiCaricamento)
{
    struct Caso {
        const char* nome;
        int sede;
        bool archivioMancante;
        QStringList voci;
        QList<int> eventi;
        bool messaggio;
    };
    // sedeSOLO lists only the "00" entry, even without a file, and shows no message. sedeNO on the
    // table emptied by SetUp gives no items and no event. sedeANCHE with a missing file shows one
    // error message and still lists "00".
    const QList<Caso> casi = {
        {"solo sede, file mancante", Quorid::sedeSOLO, true, {u"00 - Da anagrafica eroganti"_s}, {0}, false},
        {"senza sede, tabella vuota", Quorid::sedeNO, false, {}, {}, false},
        {"anche sede, file mancante", Quorid::sedeANCHE, true, {u"00 - Da anagrafica eroganti"_s}, {0}, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // The cases share one picker, so the events and messages of the previous case are cleared
        // first.
        eventi.clear();
        Fake::messaggi().mostrati.clear();
        p->Init(1, caso.sede, caso.archivioMancante ? mancante() : PercorsoArchivio(1, 4));
        EXPECT_EQ(voci(lista), caso.voci);
        // As standard vectors: two empty lists compare through a null pointer.
        EXPECT_EQ(std::vector<int>(eventi.cbegin(), eventi.cend()),
                  std::vector<int>(caso.eventi.cbegin(), caso.eventi.cend()));
        // The message count is asserted first, so ultimo is read only when exactly one message was
        // shown.
        ASSERT_EQ(Fake::messaggi().mostrati.size(), caso.messaggio ? 1 : 0);
        if (caso.messaggio) {
            const QString testo = Fake::messaggi().ultimo();
            EXPECT_TRUE(testo.startsWith(u"Error "_s)) << testo.toStdString();
            EXPECT_TRUE(testo.endsWith(u") in procedure CaricaLista of Controllo utente IOSelBanche"_s))
                << testo.toStdString();
        }
    }
}

TEST_F(Banche, TabellaVuotaTieneIlCodice)
{
    scrivi(u"INSERT INTO TabBanche (ID, Azcr) VALUES (?, ?)"_s, {{7, u"SETTE"_s}});
    p->Init(1, Quorid::sedeNO, PercorsoArchivio(1, 4));
    // With sedeNO, Init selects the only bank, 7, and emits once.
    EXPECT_EQ(p->CodBanca(), 7);
    scrivi(u"DELETE FROM TabBanche"_s);
    p->AggiornaLista(1, Quorid::sedeNO, PercorsoArchivio(1, 4));
    EXPECT_EQ(lista->count(), 0);
    // An empty reload keeps the code at 7. Writing 0 matches no item, so it changes nothing and
    // emits nothing.
    EXPECT_EQ(p->CodBanca(), 7);
    p->setCodBanca(0);
    EXPECT_EQ(p->CodBanca(), 7);
    EXPECT_EQ(eventi, QList<int>{7});
}

} // namespace
