/*
 * Tests the worker picker IOSelDip, made through the Quorid factory inside a host that counts its
 * Form_Requery call-backs and records the code and item shown at each one. The fixture lays the
 * picker out above a line edit, so focus has somewhere to move, and finds the code list, the name
 * list and the search box by object name. The tests cover Init's first pick, picks from either
 * list, the code and name properties, the search box typed key by key and then left, reloads, an
 * empty table, codes beyond five digits, a failing query, and the order of property notification
 * and host call.
 */
#include "FixturePicker.h"

#include "controls/IOSelDip.h"
#include "controls/Quorid.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An invalid QVariant, which the fixture writes as a Null column.
const QVariant Null;

class SelDip : public FixturePicker {
protected:
    void SetUp() override
    {
        FixturePicker::SetUp();
        auto* layout = new QVBoxLayout(&ospite);
        // If the factory name does not give an IOSelDip, the cast yields null and the assertion
        // stops the test.
        picker = qobject_cast<IOSelDip*>(Quorid::crea(u"Quorid.IOSelDip"_s, &ospite));
        ASSERT_NE(picker, nullptr);
        layout->addWidget(picker);
        // A second focusable widget after the picker, so Enter in the search box has a control to
        // move to.
        dopo = new QLineEdit(&ospite);
        layout->addWidget(dopo);
        codici = trova<QComboBox>(picker, u"Cerca(0)"_s);
        nomi = trova<QComboBox>(picker, u"Cerca(1)"_s);
        casella = trova<QLineEdit>(picker, u"TX(0)"_s);
        // The host reads code and item at each call-back, so letture shows whether the properties
        // were already set when the host ran.
        ospite.leggi = [this] { return u"%1|%2"_s.arg(picker->CodDipendente()).arg(picker->Dipendente()); };
    }

    Connessione archivio()
    {
        // Worker 20 has a Null first name and the Null-coded row never reaches the lists. Only 12,
        // 3 and the Null-coded row have flst set.
        return dipendenti({
            {12, u"ROSSI"_s, u"MARIO"_s, u"RSSMRA80A01H501U"_s, true},
            {7, u"VERDI"_s, u"ANNA"_s, Null, false},
            {3, u"BIANCHI"_s, u"LUCA"_s, Null, true},
            {20, u"ROSSI"_s, Null, Null, false},
            {Null, u"SENZA"_s, u"CODICE"_s, Null, true},
            {15, u"D'ANGELO"_s, u"LUCA"_s, Null, false},
        });
    }

    // Types the text into the search box and leaves it.
    void cerca(const QString& testo)
    {
        // Starting empty makes the typed text the whole content of the box.
        casella->clear();
        for (const QChar c : testo) {
            // A key press with no key code but with a text inserts that character, as typing
            // would. The box holds it in upper case, as digitato later shows.
            QKeyEvent tasto(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(casella, &tasto);
        }
        // Taken before the focus-out, because leaving the box runs the search and empties it.
        digitato = casella->text();
        // Tab is one of the focus-out reasons that run the search.
        QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(casella, &uscita);
    }

    OspiteProva ospite;
    IOSelDip* picker = nullptr;
    QLineEdit* dopo = nullptr;
    QComboBox* codici = nullptr;
    QComboBox* nomi = nullptr;
    QLineEdit* casella = nullptr;
    QString digitato;
};

} // namespace

TEST_F(SelDip, InitListsTheWorkersAndPicksTheFirst)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    // The Null-coded row is missing. Codes are padded to five digits and ordered by number.
    EXPECT_EQ(voci(codici), (QStringList{u"00003"_s, u"00007"_s, u"00012"_s, u"00015"_s, u"00020"_s}));
    // Names sort as text: the empty first name leaves two spaces in "ROSSI  - 00020", and a space
    // sorts before the M of "ROSSI MARIO".
    EXPECT_EQ(voci(nomi), (QStringList{u"BIANCHI LUCA - 00003"_s, u"D'ANGELO LUCA - 00015"_s, u"ROSSI  - 00020"_s,
                                       u"ROSSI MARIO - 00012"_s, u"VERDI ANNA - 00007"_s}));
    EXPECT_EQ(picker->CodDipendente(), 3);
    EXPECT_EQ(picker->Dipendente(), u"BIANCHI LUCA - 00003"_s);
    EXPECT_EQ(nomi->currentText(), u"BIANCHI LUCA - 00003"_s);
    // One host call, made after both properties were set.
    EXPECT_EQ(ospite.letture, QStringList{u"3|BIANCHI LUCA - 00003"_s});
    // Init leaves the caller's connection open.
    EXPECT_TRUE(cn.aperta());
}

TEST_F(SelDip, TipoTrueListsOnlyTheFlaggedWorkers)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, true).riuscito());
    // Only flagged rows that have a code: 3 and 12. The flagged Null-coded row is still left out.
    EXPECT_EQ(voci(codici), (QStringList{u"00003"_s, u"00012"_s}));
    EXPECT_EQ(voci(nomi), (QStringList{u"BIANCHI LUCA - 00003"_s, u"ROSSI MARIO - 00012"_s}));
}

TEST_F(SelDip, PicksAndTheCodeProperty)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());

    // Name index 3 is ROSSI MARIO. The pick moves the code list to 00012 and makes the second host
    // call, after Init's.
    scegliVoce(nomi, 3);
    EXPECT_EQ(codici->currentText(), u"00012"_s);
    EXPECT_EQ(picker->CodDipendente(), 12);
    EXPECT_EQ(picker->Dipendente(), u"ROSSI MARIO - 00012"_s);
    EXPECT_EQ(ospite.chiamate, 2);

    // Code index 4 is 00020, and the name list follows it.
    scegliVoce(codici, 4);
    EXPECT_EQ(nomi->currentText(), u"ROSSI  - 00020"_s);
    EXPECT_EQ(picker->Dipendente(), u"ROSSI  - 00020"_s);
    EXPECT_EQ(ospite.chiamate, 3);

    // Setting a listed code is a pick, so the host is called with the new values.
    picker->setCodDipendente(7);
    EXPECT_EQ(picker->Dipendente(), u"VERDI ANNA - 00007"_s);
    EXPECT_EQ(ospite.letture.last(), u"7|VERDI ANNA - 00007"_s);
    EXPECT_EQ(ospite.chiamate, 4);

    // Not listed: the picker keeps the worker it shows.
    picker->setCodDipendente(8);
    EXPECT_EQ(picker->CodDipendente(), 7);
    EXPECT_EQ(codici->currentText(), u"00007"_s);
    EXPECT_EQ(ospite.chiamate, 4);

    // A whole item text picks that item.
    picker->setDipendente(u"ROSSI MARIO - 00012"_s);
    EXPECT_EQ(picker->CodDipendente(), 12);
    EXPECT_EQ(ospite.chiamate, 5);
}

TEST_F(SelDip, TheSearchBoxPicksByCodeOrByNamePattern)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());

    struct Caso {
        const char16_t* testo;
        int codice;   // 0: nothing found, the worker stays
    };
    // "rossi mario" is upper-cased and matches ROSSI MARIO. A bare "ROSSI" finds nothing while
    // "ROSSI M*" finds 12, so a name without * must match in full. "DANGELO LUCA" still finds
    // D'ANGELO LUCA. "00020" finds code 20, and "", "99" and an unlisted code find nothing.
    const Caso casi[] = {
        {u"12", 12}, {u"rossi mario", 12}, {u"7", 7}, {u"ROSSI", 0}, {u"ROSSI M*", 12}, {u"D'ANGELO LUCA", 15},
        {u"DANGELO LUCA", 15}, {u"99", 0}, {u"", 0}, {u"B*", 3}, {u"00020", 20},
    };
    for (const Caso& caso : casi) {
        const QString testo = QString::fromUtf16(caso.testo);
        SCOPED_TRACE(testo.toStdString());
        // Each case starts at worker 20, so a failed search shows as a code that stays 20. The
        // "00020" case finds that same worker and still calls the host once.
        picker->setCodDipendente(20);
        const int prima = ospite.chiamate;
        cerca(testo);
        EXPECT_EQ(digitato, testo.toUpper());
        // Every search, found or not, empties the box.
        EXPECT_EQ(casella->text(), u""_s);
        if (caso.codice == 0) {
            EXPECT_EQ(picker->CodDipendente(), 20);
            EXPECT_EQ(ospite.chiamate, prima);
        } else {
            EXPECT_EQ(picker->CodDipendente(), caso.codice);
            // The code read back from the item's tail agrees with the property.
            EXPECT_EQ(SceltaCodiceNome::codiceDiVoceNome(picker->Dipendente()), caso.codice);
            EXPECT_EQ(codici->currentText().toInt(), caso.codice);
            EXPECT_EQ(ospite.chiamate, prima + 1);
        }
    }
}

TEST_F(SelDip, OnlyAMoveToAnotherControlRunsTheSearch)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    struct Caso {
        Qt::FocusReason motivo;
        bool cerca;
    };
    // Popup and window activation focus-outs leave the box alone: no search, no host call, and the
    // text stays.
    const Caso casi[] = {
        {Qt::TabFocusReason, true},           {Qt::BacktabFocusReason, true},
        {Qt::MouseFocusReason, true},         {Qt::ShortcutFocusReason, true},
        {Qt::OtherFocusReason, true},         {Qt::PopupFocusReason, false},
        {Qt::ActiveWindowFocusReason, false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(static_cast<int>(caso.motivo));
        picker->setCodDipendente(20);
        const int prima = ospite.chiamate;
        // setText skips the key events. The text is given in upper case already.
        casella->setText(u"VERDI ANNA"_s);
        QFocusEvent uscita(QEvent::FocusOut, caso.motivo);
        QCoreApplication::sendEvent(casella, &uscita);
        EXPECT_EQ(picker->CodDipendente(), caso.cerca ? 7 : 20);
        EXPECT_EQ(ospite.chiamate, prima + (caso.cerca ? 1 : 0));
        EXPECT_EQ(casella->text(), caso.cerca ? u""_s : u"VERDI ANNA"_s);
    }
}

TEST_F(SelDip, EnterInTheSearchBoxMovesOnAndSearches)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    ospite.show();
    QApplication::setActiveWindow(&ospite);
    casella->setFocus();
    QCoreApplication::processEvents();
    // Without a focused box the Enter key can't be checked, so the test is skipped rather than
    // failed.
    if (!casella->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    casella->setText(u"VERDI ANNA"_s);
    // Return, with its carriage-return text, moves focus out of the box, and the search finds
    // VERDI ANNA, code 7.
    QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(casella, &invio);
    QCoreApplication::processEvents();
    EXPECT_FALSE(casella->hasFocus());
    EXPECT_EQ(picker->CodDipendente(), 7);
    EXPECT_EQ(casella->text(), u""_s);
}

TEST_F(SelDip, AggDipRenamesTheCurrentItemWithoutCallingTheHost)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    picker->setCodDipendente(12);
    const int chiamate = ospite.chiamate;
    // Renames worker 12's item in place, and the host count does not change.
    picker->AggDip(12, u"ROSSINI"_s, u"MARIO"_s);
    EXPECT_EQ(picker->Dipendente(), u"ROSSINI MARIO - 00012"_s);
    EXPECT_EQ(nomi->currentText(), u"ROSSINI MARIO - 00012"_s);
    EXPECT_EQ(picker->CodDipendente(), 12);
    EXPECT_EQ(ospite.chiamate, chiamate);
}

TEST_F(SelDip, AggiornaListaAndCaricaLista)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    picker->setCodDipendente(12);

    // After a new worker: reload waiting for it, then select it.
    esegui(cn, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (1, 'ALBERTI', 'ADA')"_s);
    // The reload finds the newly inserted worker 1 and picks it. This is the third host call,
    // after Init and setCodDipendente(12).
    ASSERT_TRUE(picker->AggiornaLista(cn, false, 1, 1).riuscito());
    EXPECT_EQ(picker->CodDipendente(), 1);
    EXPECT_EQ(picker->Dipendente(), u"ALBERTI ADA - 00001"_s);
    EXPECT_EQ(ospite.chiamate, 3);

    // After a deletion, with no code: the first worker again.
    esegui(cn, u"DELETE FROM AnaDP WHERE CodDipendente = 1"_s);
    // With no code given, the reload falls back to the first worker, 3, and the list has five rows
    // again.
    ASSERT_TRUE(picker->AggiornaLista(cn, false, 2).riuscito());
    EXPECT_EQ(picker->CodDipendente(), 3);
    EXPECT_EQ(codici->count(), 5);
    EXPECT_EQ(ospite.chiamate, 4);

    // CaricaLista only loads: no current row, no host call, the properties stay.
    ASSERT_TRUE(picker->CaricaLista(cn, true).riuscito());
    EXPECT_EQ(codici->count(), 2);
    EXPECT_EQ(codici->currentIndex(), -1);
    EXPECT_EQ(nomi->currentIndex(), -1);
    // CodDipendente still reads 3 from the last pick, although no row is selected.
    EXPECT_EQ(picker->CodDipendente(), 3);
    EXPECT_EQ(ospite.chiamate, 4);
    // The guard is still open: a user's pick is complete.
    scegliVoce(nomi, 1);
    // Index 1 of the flagged names is ROSSI MARIO, code 12.
    EXPECT_EQ(picker->CodDipendente(), 12);
    EXPECT_EQ(codici->currentText(), u"00012"_s);
    EXPECT_EQ(ospite.chiamate, 5);
}

TEST_F(SelDip, AnEmployerWithoutWorkers)
{
    const Connessione cn = dipendenti({});
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    EXPECT_EQ(codici->count(), 0);
    EXPECT_EQ(picker->CodDipendente(), 0);
    EXPECT_EQ(picker->Dipendente(), u""_s);
    EXPECT_EQ(ospite.chiamate, 0);
    // Searches on an empty list find nothing and never call the host.
    cerca(u""_s);
    cerca(u"12"_s);
    cerca(u"ROSSI*"_s);
    EXPECT_EQ(picker->CodDipendente(), 0);
    EXPECT_EQ(ospite.chiamate, 0);
}

TEST_F(SelDip, WorkerCodesAreThirtyTwoBit)
{
    const Connessione cn = dipendenti({{40000, u"ALTI"_s, u"ALDO"_s}, {123456, u"ZANI"_s, u"ZENO"_s}, {9, u"BASSI"_s, u"BRUNO"_s}});
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    // Codes longer than five digits keep all their digits and sort by number: as text, 123456
    // would come before 40000.
    EXPECT_EQ(voci(codici), (QStringList{u"00009"_s, u"40000"_s, u"123456"_s}));
    picker->setCodDipendente(123456);
    EXPECT_EQ(picker->CodDipendente(), 123456);
    EXPECT_EQ(picker->Dipendente(), u"ZANI ZENO - 123456"_s);
    // Code index 1 is 40000.
    scegliVoce(codici, 1);
    EXPECT_EQ(picker->CodDipendente(), 40000);
    EXPECT_EQ(picker->Dipendente(), u"ALTI ALDO - 40000"_s);
    cerca(u"123456"_s);
    EXPECT_EQ(picker->CodDipendente(), 123456);
    cerca(u"ZANI ZENO"_s);
    EXPECT_EQ(picker->CodDipendente(), 123456);
    // Names sort ALTI, BASSI, ZANI, so index 2 is ZANI ZENO.
    scegliVoce(nomi, 2);
    EXPECT_EQ(picker->CodDipendente(), 123456);
    EXPECT_EQ(codici->currentText(), u"123456"_s);
}

TEST_F(SelDip, AFailingQueryFailsTheCall)
{
    // A default-made connection is not open. Init's query fails, nothing is loaded and the host is
    // not called.
    Connessione chiusa;
    EXPECT_FALSE(picker->Init(chiusa, &ospite, false).riuscito());
    EXPECT_EQ(codici->count(), 0);
    EXPECT_EQ(ospite.chiamate, 0);
    EXPECT_FALSE(picker->CaricaLista(chiusa, false).riuscito());
}

TEST_F(SelDip, APropertySetIsStoredAndNotifiedBeforeThePickCallsTheHost)
{
    const Connessione cn = archivio();
    ASSERT_TRUE(picker->Init(cn, &ospite, false).riuscito());
    QStringList diario;
    // Logs each notification together with the property's value at that moment.
    QObject::connect(picker, &ControlloQuorid::proprietaCambiata, &ospite, [this, &diario](const QString& nome) {
        diario << nome + u'=' + picker->property(nome.toUtf8().constData()).toString();
    });
    // Logs each host call with what the host reads; the reading itself is an empty string.
    ospite.leggi = [this, &diario] {
        diario << u"host %1|%2"_s.arg(picker->CodDipendente()).arg(picker->Dipendente());
        return QString();
    };

    struct Caso {
        const char* proprieta;
        QVariant valore;
        QStringList atteso;
    };
    // A listed code or a whole item is stored and notified, then picked with one host call. The
    // unlisted code 8 logs nothing. A bare name is stored and notified but picks nothing.
    const Caso casi[] = {
        {"CodDipendente", 12, {u"CodDipendente=12"_s, u"host 12|ROSSI MARIO - 00012"_s}},
        {"CodDipendente", 8, {}},
        {"Dipendente", u"VERDI ANNA - 00007"_s, {u"Dipendente=VERDI ANNA - 00007"_s, u"host 7|VERDI ANNA - 00007"_s}},
        {"Dipendente", u"VERDI ANNA"_s, {u"Dipendente=VERDI ANNA"_s}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.valore.toString().toStdString());
        diario.clear();
        picker->setProperty(caso.proprieta, caso.valore);
        EXPECT_EQ(diario, caso.atteso);
    }
}
