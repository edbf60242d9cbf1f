/*
 * Tests the employer picker IOSelErog, made directly on the host or through the Quorid factory,
 * and then SceltaCodiceNome, the code-and-name list pair, on its own. The fixture keeps the host's
 * reading of CodErogante and Erogante at each call-back and each property-changed notification, so
 * the tests can check what is set, what is notified and how often the host runs. Picker tests
 * cover Init's pick of the first code, picks in either list, the code and name properties,
 * reloads, an empty table, failing queries, item edits and Enabled. The tests without widgets
 * drive loading, picking, adding, removing and renaming rows, the item texts, and the guard that
 * decides whether a pick calls the host.
 */
#include "FixturePicker.h"

#include "controls/IOSelErog.h"
#include "controls/Quorid.h"
#include "support/Trova.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// An invalid QVariant, written as a Null column.
const QVariant Null;

class SelErog : public FixturePicker {
protected:
    void SetUp() override
    {
        FixturePicker::SetUp();
        // Made directly on the host; the lists are found by the same object names the worker
        // picker uses.
        picker = new IOSelErog(&ospite);
        codici = trova<QComboBox>(picker, u"Cerca(0)"_s);
        nomi = trova<QComboBox>(picker, u"Cerca(1)"_s);
        // Erogante is read next to the code at each call-back, so the readings show both were set
        // before the host ran.
        ospite.leggi = [this] { return u"%1|%2"_s.arg(picker->CodErogante()).arg(picker->Erogante()); };
        // Records only property names, in the order they are notified.
        QObject::connect(picker, &ControlloQuorid::proprietaCambiata, &ospite,
                         [this](const QString& nome) { notifiche << nome; });
    }

    // Four employers, one without a code and one without a name, two with the same name.
    Connessione quattro()
    {
        // Five rows, but the one with a Null code never reaches the lists. That leaves 3, 5, 7 and
        // 12, where 12 has no name.
        return erogatori({{7, u"ACME SRL"_s}, {3, u"BETA SPA"_s}, {12, Null}, {Null, u"SENZA CODICE"_s},
                          {5, u"ACME SRL"_s}});
    }

    OspiteProva ospite;
    IOSelErog* picker = nullptr;
    QComboBox* codici = nullptr;
    QComboBox* nomi = nullptr;
    QStringList notifiche;
};

} // namespace

TEST_F(SelErog, InitListsTheEmployersAndPicksTheFirstCodeCallingTheHostOnce)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());

    // Three-digit codes in numeric order.
    EXPECT_EQ(voci(codici), (QStringList{u"003"_s, u"005"_s, u"007"_s, u"012"_s}));
    // A Null name leaves the bare tail; one name twice is ordered by the code tails.
    EXPECT_EQ(voci(nomi), (QStringList{u" - 012"_s, u"ACME SRL - 005"_s, u"ACME SRL - 007"_s, u"BETA SPA - 003"_s}));
    // Init picks the first code, 003, not the first name " - 012".
    EXPECT_EQ(codici->currentText(), u"003"_s);
    EXPECT_EQ(nomi->currentText(), u"BETA SPA - 003"_s);
    EXPECT_EQ(picker->CodErogante(), 3);
    // Erogante holds the bare name, not the item text.
    EXPECT_EQ(picker->Erogante(), u"BETA SPA"_s);
    // The properties are set before the host runs.
    EXPECT_EQ(ospite.letture, QStringList{u"3|BETA SPA"_s});
    // The host's connection stays open.
    EXPECT_TRUE(cn.aperta());
}

TEST_F(SelErog, APickInEitherListAlignsThePartnerAndCallsTheHostOnce)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());

    scegliVoce(nomi, 2);   // ACME SRL - 007
    EXPECT_EQ(codici->currentText(), u"007"_s);
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(picker->Erogante(), u"ACME SRL"_s);
    // One more host call on top of Init's.
    EXPECT_EQ(ospite.chiamate, 2);

    scegliVoce(codici, 3);   // 012, no name
    EXPECT_EQ(nomi->currentText(), u" - 012"_s);
    EXPECT_EQ(picker->CodErogante(), 12);
    // A Null name reads back as an empty Erogante.
    EXPECT_EQ(picker->Erogante(), u""_s);
    EXPECT_EQ(ospite.chiamate, 3);

    scegliVoce(codici, 1);   // 005: the first of the two ACME SRL
    EXPECT_EQ(nomi->currentText(), u"ACME SRL - 005"_s);
    EXPECT_EQ(ospite.letture.last(), u"5|ACME SRL"_s);
    EXPECT_EQ(ospite.chiamate, 4);
}

TEST_F(SelErog, SettingTheCodePicksTheListedEmployerOnly)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());

    picker->setCodErogante(7);
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(picker->Erogante(), u"ACME SRL"_s);
    EXPECT_EQ(codici->currentText(), u"007"_s);
    EXPECT_EQ(nomi->currentText(), u"ACME SRL - 007"_s);
    EXPECT_EQ(ospite.chiamate, 2);
    // Only CodErogante is notified; Erogante changes through the pick without a notification of
    // its own.
    EXPECT_EQ(notifiche, QStringList{u"CodErogante"_s});

    // The current code again: a pick again, and the host again.
    picker->setProperty("CodErogante", 7);
    // Setting the current code again still picks and still calls the host.
    EXPECT_EQ(ospite.chiamate, 3);

    // A code that is not listed: the picker keeps naming the employer it shows.
    picker->setCodErogante(99);
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(picker->Erogante(), u"ACME SRL"_s);
    EXPECT_EQ(codici->currentText(), u"007"_s);
    EXPECT_EQ(ospite.chiamate, 3);
    // Two notifications, for the two sets of 7; the unlisted 99 adds none.
    EXPECT_EQ(notifiche.size(), 2);
}

TEST_F(SelErog, AggiornaListaReloadsAndPicksTheFirstCode)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    picker->setCodErogante(12);
    esegui(cn, u"INSERT INTO AnaErog (codice, debr) VALUES (1, 'ALFA')"_s);
    esegui(cn, u"DELETE FROM AnaErog WHERE codice = 3"_s);

    // With no code given, the reload picks the first code, now 001. This is the third host call,
    // after Init and setCodErogante(12).
    ASSERT_TRUE(picker->AggiornaLista(cn).riuscito());
    EXPECT_EQ(voci(codici), (QStringList{u"001"_s, u"005"_s, u"007"_s, u"012"_s}));
    EXPECT_EQ(picker->CodErogante(), 1);
    EXPECT_EQ(picker->Erogante(), u"ALFA"_s);
    EXPECT_EQ(nomi->currentText(), u"ALFA - 001"_s);
    EXPECT_EQ(ospite.chiamate, 3);
}

TEST_F(SelErog, AggiornaListaWaitingForACodeLoadsOnce)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    // A code that never shows up, and one that never goes: one query, no wait (a wait would meet the test's
    // timeout).
    ASSERT_TRUE(picker->AggiornaLista(cn, 1, 44).riuscito());
    ASSERT_TRUE(picker->AggiornaLista(cn, 2, 7).riuscito());
    // The reloads leave the same four employers.
    EXPECT_EQ(codici->count(), 4);
    // Both reloads end on the first code, 3, and each calls the host once: Init's call plus two
    // makes 3.
    EXPECT_EQ(picker->CodErogante(), 3);
    EXPECT_EQ(ospite.chiamate, 3);
}

TEST_F(SelErog, AnEmptyTablePicksNothing)
{
    const Connessione cn = erogatori({});
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    EXPECT_EQ(codici->count(), 0);
    EXPECT_EQ(nomi->count(), 0);
    EXPECT_EQ(picker->CodErogante(), 0);
    EXPECT_EQ(picker->Erogante(), u""_s);
    EXPECT_EQ(ospite.chiamate, 0);
    // With nothing listed, setting a code changes nothing and calls no host.
    picker->setCodErogante(1);
    EXPECT_EQ(picker->CodErogante(), 0);
    EXPECT_EQ(ospite.chiamate, 0);
}

TEST_F(SelErog, AFailingQueryReachesTheCallerWithEmptyLists)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    Connessione chiusa;
    // The failed reload empties both lists and calls no host, so the count stays at Init's one.
    EXPECT_FALSE(picker->AggiornaLista(chiusa).riuscito());
    EXPECT_EQ(codici->count(), 0);
    EXPECT_EQ(nomi->count(), 0);
    EXPECT_EQ(ospite.chiamate, 1);

    // Without the table, Init's query fails before any pick, so the host count does not change.
    esegui(cn, u"DROP TABLE AnaErog"_s);
    EXPECT_FALSE(picker->Init(cn, &ospite).riuscito());
    EXPECT_EQ(ospite.chiamate, 1);
}

TEST_F(SelErog, AddDelAndRenameChangeTheItemsOnly)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    picker->setCodErogante(7);
    ASSERT_EQ(ospite.chiamate, 2);

    // The new 004 is put in order in both lists, and the current rows stay on 007, without a host
    // call.
    picker->AddErog(4, u"DELTA"_s);
    EXPECT_EQ(voci(codici), (QStringList{u"003"_s, u"004"_s, u"005"_s, u"007"_s, u"012"_s}));
    EXPECT_EQ(voci(nomi),
              (QStringList{u" - 012"_s, u"ACME SRL - 005"_s, u"ACME SRL - 007"_s, u"BETA SPA - 003"_s, u"DELTA - 004"_s}));
    EXPECT_EQ(codici->currentText(), u"007"_s);
    EXPECT_EQ(nomi->currentText(), u"ACME SRL - 007"_s);

    // Removing 004 leaves the four items and the current row on 007.
    picker->DelErog(4);
    EXPECT_EQ(voci(codici), (QStringList{u"003"_s, u"005"_s, u"007"_s, u"012"_s}));
    EXPECT_EQ(nomi->count(), 4);
    EXPECT_EQ(codici->currentText(), u"007"_s);

    // The rename changes the name item and Erogante. The code list, the code and the host count
    // stay as they were.
    picker->AggErog(7, u"ACME ITALIA SRL"_s);
    EXPECT_EQ(picker->Erogante(), u"ACME ITALIA SRL"_s);
    EXPECT_EQ(nomi->currentText(), u"ACME ITALIA SRL - 007"_s);
    EXPECT_EQ(voci(codici), (QStringList{u"003"_s, u"005"_s, u"007"_s, u"012"_s}));
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(ospite.chiamate, 2);

    // The renamed item is found again by the host's later picks.
    scegliVoce(codici, 0);
    // Moving away and back to 007 reads the new name, so the rename reached the stored data as
    // well as the item text.
    scegliVoce(codici, 2);
    EXPECT_EQ(picker->Erogante(), u"ACME ITALIA SRL"_s);
}

TEST_F(SelErog, SettingTheNameSelectsOnlyAWholeItem)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    // A whole item text picks 007, and Erogante becomes the bare name.
    picker->setErogante(u"ACME SRL - 007"_s);
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(picker->Erogante(), u"ACME SRL"_s);
    EXPECT_EQ(codici->currentText(), u"007"_s);
    EXPECT_EQ(ospite.chiamate, 2);

    // A bare name matches no item: nothing moves and the host is not called, yet Erogante is
    // notified both times.
    picker->setErogante(u"BETA SPA"_s);
    EXPECT_EQ(picker->CodErogante(), 7);
    EXPECT_EQ(nomi->currentText(), u"ACME SRL - 007"_s);
    EXPECT_EQ(ospite.chiamate, 2);
    EXPECT_EQ(notifiche, (QStringList{u"Erogante"_s, u"Erogante"_s}));
}

TEST_F(SelErog, EnabledStartsFalseWithTheListsEnabled)
{
    // Enabled reads false before any set while the lists start enabled. Each later set moves both
    // lists and is notified.
    EXPECT_FALSE(picker->Enabled());
    EXPECT_TRUE(codici->isEnabled());
    picker->impostaEnabled(false);
    EXPECT_FALSE(codici->isEnabled());
    EXPECT_FALSE(nomi->isEnabled());
    picker->setProperty("Enabled", true);
    EXPECT_TRUE(picker->Enabled());
    EXPECT_TRUE(nomi->isEnabled());
    EXPECT_EQ(notifiche, (QStringList{u"Enabled"_s, u"Enabled"_s}));
}

TEST_F(SelErog, AHostWithoutFormRequeryIsIgnored)
{
    const Connessione cn = quattro();
    QWidget altro;
    // Made through the factory on a plain QWidget, which has no Form_Requery; Init still picks the
    // first code.
    auto* p = qobject_cast<IOSelErog*>(Quorid::crea(u"Quorid.IOSelErog"_s, &altro));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Init(cn, &altro).riuscito());
    EXPECT_EQ(p->CodErogante(), 3);
    // A null host works too, and the pick still fills Erogante.
    ASSERT_TRUE(p->Init(cn, nullptr).riuscito());
    EXPECT_EQ(p->Erogante(), u"BETA SPA"_s);
}

// --- The two lists without widgets ----------------------------------------------------------------------------

TEST(SceltaCodiceNome, BeforeTheGuardOpensAPickOnlyStoresTheCode)
{
    // Three-digit codes. Until scegliPrimo opens the guard, a pick only stores the code: no
    // description, no partner row and no host call.
    SceltaCodiceNome s(3, false);
    int chiamate = 0;
    s.richiamaHost = [&chiamate] { ++chiamate; };
    // carica takes {code, name} pairs. The names sort ACME SRL then BETA, so name row 0 has code
    // 7.
    s.carica({{7, u"ACME SRL"_s}, {3, u"BETA"_s}});
    s.scegli(SceltaCodiceNome::Nomi, 0);
    EXPECT_EQ(s.codice(), 7);
    EXPECT_EQ(s.descrizione(), u""_s);
    EXPECT_EQ(s.correnteCodici(), -1);
    EXPECT_EQ(chiamate, 0);

    // scegliPrimo opens the guard and picks the first code, 3, which is name row 1, with one host
    // call.
    s.scegliPrimo();
    EXPECT_TRUE(s.guardiaAperta());
    EXPECT_EQ(s.codice(), 3);
    EXPECT_EQ(s.correnteNomi(), 1);
    EXPECT_EQ(s.descrizione(), u"BETA"_s);
    EXPECT_EQ(chiamate, 1);
}

TEST(SceltaCodiceNome, ItemsAndTheirCodes)
{
    const SceltaCodiceNome erog(3, false);
    EXPECT_EQ(erog.voceCodice(7), u"007"_s);
    EXPECT_EQ(erog.voceNome(u"ACME SRL"_s, 7), u"ACME SRL - 007"_s);
    const SceltaCodiceNome dip(5, true);
    EXPECT_EQ(dip.voceNome(u"ROSSI MARIO"_s, 12), u"ROSSI MARIO - 00012"_s);
    // The code is taken from the tail after the last " - ", so a name with a dash of its own still
    // gives 12.
    EXPECT_EQ(SceltaCodiceNome::codiceDiVoceNome(u"ROSSI - BIANCHI - 00012"_s), 12);
    // The tail may be longer than the padding.
    EXPECT_EQ(SceltaCodiceNome::codiceDiVoceNome(u"X - 123456"_s), 123456);
}

TEST(SceltaCodiceNome, AddingAndRemovingKeepTheCurrentRows)
{
    SceltaCodiceNome s(3, false);
    s.carica({{5, u"MEDIO"_s}, {9, u"ZETA"_s}});
    s.scegliPrimo();
    ASSERT_EQ(s.codici().at(s.correnteCodici()), u"005"_s);
    // Adding 1 ahead of 5 shifts the rows, yet both current rows still point at 005.
    s.aggiungi(1, u"ALFA"_s);
    EXPECT_EQ(s.codici().at(s.correnteCodici()), u"005"_s);
    EXPECT_EQ(s.nomi().at(s.correnteNomi()), u"MEDIO - 005"_s);
    s.rimuovi(1);
    EXPECT_EQ(s.codici().at(s.correnteCodici()), u"005"_s);
    EXPECT_EQ(s.nomi().at(s.correnteNomi()), u"MEDIO - 005"_s);
    // Removing the current employer leaves no current row, and the last pick's properties.
    s.rimuovi(5);
    EXPECT_EQ(s.correnteCodici(), -1);
    EXPECT_EQ(s.correnteNomi(), -1);
    // The code property keeps the removed 5.
    EXPECT_EQ(s.codice(), 5);
    EXPECT_EQ(s.codici(), QStringList{u"009"_s});
}

TEST(SceltaCodiceNome, ANameWithoutItsCodeReportsTheFailureAndLeavesTheGuardClosed)
{
    SceltaCodiceNome s(3, false);
    int chiamate = 0;
    s.richiamaHost = [&chiamate] { ++chiamate; };
    s.carica({{5, u"MEDIO"_s}, {9, u"ZETA"_s}});
    s.scegliPrimo();
    // Renamed with a code that the code list does not have.
    s.rinominaCorrente(44, u"ALTRO"_s);
    // Picking name row 0 leaves the code list nothing to follow: a message is shown and the guard
    // closes.
    s.scegli(SceltaCodiceNome::Nomi, 0);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Valore della proprietà non valido"_s});
    EXPECT_FALSE(s.guardiaAperta());
    // The pick itself stands.
    EXPECT_EQ(s.codice(), 44);
    EXPECT_EQ(s.descrizione(), u"ALTRO"_s);
    // Two calls, one from scegliPrimo and one from this pick.
    EXPECT_EQ(chiamate, 2);
    // With the guard closed a pick only stores its code, until a selection by code opens it again.
    s.scegli(SceltaCodiceNome::Codici, 1);
    EXPECT_EQ(s.codice(), 9);
    EXPECT_EQ(chiamate, 2);
    // scegliCodice with a listed code returns true and opens the guard again.
    EXPECT_TRUE(s.scegliCodice(9));
    EXPECT_TRUE(s.guardiaAperta());
    s.scegli(SceltaCodiceNome::Codici, 1);
    EXPECT_EQ(s.descrizione(), u"ZETA"_s);
    EXPECT_EQ(chiamate, 3);
}

TEST_F(SelErog, APropertySetIsStoredAndNotifiedBeforeThePickCallsTheHost)
{
    const Connessione cn = quattro();
    ASSERT_TRUE(picker->Init(cn, &ospite).riuscito());
    QStringList diario;
    QObject::connect(picker, &ControlloQuorid::proprietaCambiata, &ospite, [this, &diario](const QString& nome) {
        diario << nome + u'=' + picker->property(nome.toUtf8().constData()).toString();
    });
    ospite.leggi = [this, &diario] {
        diario << u"host %1|%2"_s.arg(picker->CodErogante()).arg(picker->Erogante());
        return QString();
    };

    struct Caso {
        const char* proprieta;
        QVariant valore;
        QStringList atteso;
    };
    // The item "ACME SRL - 005" picks 5 and the host reads the bare name. The unlisted 99 logs
    // nothing. A bare "BETA SPA" is stored and notified but picks nothing.
    const Caso casi[] = {
        {"CodErogante", 7, {u"CodErogante=7"_s, u"host 7|ACME SRL"_s}},
        {"CodErogante", 99, {}},
        {"Erogante", u"ACME SRL - 005"_s, {u"Erogante=ACME SRL - 005"_s, u"host 5|ACME SRL"_s}},
        {"Erogante", u"BETA SPA"_s, {u"Erogante=BETA SPA"_s}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.valore.toString().toStdString());
        diario.clear();
        picker->setProperty(caso.proprieta, caso.valore);
        EXPECT_EQ(diario, caso.atteso);
    }
}
