/*
 * Tests how a worker's record is created and deleted across several archives, and how personal
 * field numbers map to AnaDP column names. Creation goes through CreazioneDipendente with a
 * callback that yields the picked code. Each test then compares righeScheda, a per-table row
 * count, with ovunque(n), the same count n in every table, and reads the dialog and status-bar
 * messages captured by Fake::messaggi and Fake::finestra. The tests expect worker 1 to exist
 * before each test. Leftover rows, dropped tables or removed archive files are used to force
 * failures, which must leave the stored data as it was.
 */
#include "FixtureAnagrafica.h"

#include "masterdata/CodiciLiberi.h"
#include "masterdata/SchedaPercipiente.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Lets a test create a fixed code by passing a picker callback that returns that code unchanged.
class SchedaPercipiente_ : public FixtureAnagrafica {
protected:
    // Returns what CreazioneDipendente returns, which the tests expect to be the created code, or
    // 0 when nothing was written.
    qint64 crea(qint64 codice)
    {
        return CreazioneDipendente([codice] { return codice; });
    }
};

} // namespace

TEST_F(SchedaPercipiente_, CreationWritesTheWholeRecordWithUserAndDate)
{
    // The user and clock are set first because creation is expected to store the user in s08 and
    // the clock's date in d10.
    Fake::desktop().utente = u"D'Angelo"_s;
    Fake::orologio().ora = QDateTime(QDate(2026, 3, 9), QTime(8, 30));
    EXPECT_EQ(crea(7), 7);
    EXPECT_EQ(righeScheda(7), ovunque(1));
    Connessione cn = ApriConnessione(PathARC04);
    const auto rs = GetADOrs(u"SELECT Cogd, Nomd, s08, d10 FROM AnaDP WHERE CodDipendente = 7"_s, cn);
    ASSERT_TRUE(rs && rs->conteggio() == 1);
    // Cogd and Nomd must come back as empty text rather than null.
    EXPECT_TRUE(rs->valore(0, 0).isTesto() && rs->valore(0, 0).toString().isEmpty());
    EXPECT_TRUE(rs->valore(0, 1).isTesto() && rs->valore(0, 1).toString().isEmpty());
    EXPECT_EQ(rs->valore(0, 2).toString(), u"D'Angelo"_s);
    EXPECT_EQ(rs->valore(0, 3).toDate(), QDate(2026, 3, 9));
    cn.chiudi();
    // The data tables hold the key only.
    EXPECT_EQ(conta(PathARC05, u"SELECT COUNT(*) FROM NumDP10 WHERE CodDipendente = 7 AND DP2000 IS NULL"_s), 1);
    // Archive 07 is checked the same way as archive 05.
    EXPECT_EQ(conta(PathARC07, u"SELECT COUNT(*) FROM VarDP01 WHERE CodDipendente = 7 AND VM1 IS NULL"_s), 1);
    EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{u"Creazione dipendente 7 eseguita."_s});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(SchedaPercipiente_, CreationCarriesCodesAbove32767)
{
    // 32768 is one past the largest signed 16-bit value, so a code narrowed to 16 bits would not
    // come back as 32768.
    EXPECT_EQ(crea(32768), 32768);
    EXPECT_EQ(righeScheda(32768), ovunque(1));
    EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{u"Creazione dipendente 32768 eseguita."_s});
}

TEST_F(SchedaPercipiente_, AFailingTableLeavesNoRowOfTheNewCode)
{
    // A leftover row of code 7 makes its insert into NumDP05 fail after AnaDP and nine tables were written.
    esegui(PathARC05, u"INSERT INTO NumDP05 (CodDipendente, DP981) VALUES (7, 5)"_s);
    // 0 means the creation was abandoned.
    EXPECT_EQ(crea(7), 0);
    // Every table should be empty for code 7 except NumDP05, which keeps only the leftover row.
    QMap<QString, qint64> attese = ovunque(0);
    attese[u"NumDP05"_s] = 1;
    EXPECT_EQ(righeScheda(7), attese);
    // DP981 still being 5 shows the leftover row itself was not touched when the new rows were
    // undone.
    EXPECT_EQ(conta(PathARC05, u"SELECT DP981 FROM NumDP05 WHERE CodDipendente = 7"_s), 5);
    const QString avviso = u"Creazione dipendente 7 non eseguita!!!"_s;
    // The dialogs come in order: first the error text, then the warning. The same warning also
    // goes to the status bar.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.at(0).testo.startsWith(u"Errore: "_s));
    EXPECT_EQ(Fake::messaggi().mostrati.at(1).testo, avviso);
    EXPECT_EQ(Fake::messaggi().mostrati.at(1).icona, Servizi::Icona::Avviso);
    EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{avviso});
}

TEST_F(SchedaPercipiente_, CreationOfACodeInUseOrMissingArchiveChangesNothing)
{
    // Worker 1 exists: nothing of him is written twice or lost, and the next free code is proposed.
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    EXPECT_EQ(crea(1), 0);
    EXPECT_EQ(righeScheda(1), ovunque(1));
    EXPECT_EQ(righeScheda(2), ovunque(0));
    // Codes in the message are padded to five digits, so 1 is shown as 00001.
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Il codice 00001 è stato appena assegnato da un altro utente: si propone il codice 00002."_s});
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
    // Without archive 07 the record cannot be whole, so AnaDP stays untouched too.
    ASSERT_TRUE(QFile::remove(PathARC07));
    EXPECT_EQ(crea(9), 0);
    EXPECT_EQ(conta(PathARC04, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = 9"_s), 0);
    EXPECT_EQ(conta(PathARC05, u"SELECT COUNT(*) FROM CodiciDP WHERE CodDipendente = 9"_s), 0);
}

// The picker holds no lock: another clerk may create the picked code before this creation writes it.
TEST_F(SchedaPercipiente_, ACodeTakenAfterThePickIsToldAndTheNextFreeOneProposed)
{
    // Each case gives the other clerk's codes, the code picked, the code expected in the proposal
    // and the code finally created.
    struct Caso {
        const char* nome;
        QList<qint64> altri;   // created by the other clerk between the pick and the creation
        qint64 scelto;
        QString proposto;
        qint64 creato;
    };
    // The proposal skips every taken code. With 20, 21 and 22 taken, 23 is proposed. When
    // UltimoCodicePercipiente is taken, the search wraps to the low end, and since 1 is in use it
    // proposes 2.
    const Caso casi[] = {
        {"the next code", {7}, 7, u"00008"_s, 8},
        {"past the taken ones", {20, 21, 22}, 20, u"00023"_s, 23},
        {"round to the lowest", {UltimoCodicePercipiente}, UltimoCodicePercipiente, u"00002"_s, 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The fakes are shared across loop passes, so they are cleared for each case.
        Fake::messaggi().mostrati.clear();
        Fake::finestra().messaggiStato.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Ok);
        // The other clerk's records are created inside the picker callback, which runs after the
        // pick and before this creation writes anything.
        const qint64 creato = CreazioneDipendente([&] {
            for (qint64 altro : c.altri)
                EXPECT_TRUE(CreaSchedaPercipiente(altro, u"altro"_s, QDate(2026, 1, 15)).esito);
            return c.scelto;
        });
        EXPECT_EQ(creato, c.creato);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        // rightJustified(5, '0') turns a picked code of 7 into "00007".
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Il codice %1 è stato appena assegnato da un altro utente: si propone "
                                             "il codice %2."_s.arg(QString::number(c.scelto).rightJustified(5, u'0'),
                                                                   c.proposto));
        // The proposal offers Ok and Annulla, and the Ok answer set above accepts it.
        EXPECT_EQ(Fake::messaggi().mostrati.last().pulsanti, Servizi::Pulsanti::OkAnnulla);
        EXPECT_EQ(righeScheda(c.creato), ovunque(1));
        // The other clerk's AnaDP row for the picked code must still carry 'altro' in s08, so it
        // was not overwritten.
        EXPECT_EQ(conta(PathARC04, u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = ? AND s08 = 'altro'"_s,
                        {c.scelto}),
                  1);
        EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{u"Creazione dipendente %1 eseguita."_s.arg(c.creato)});
    }
}

TEST_F(SchedaPercipiente_, NoCodeChosenChangesNothing)
{
    // Zero and negative codes are treated as no choice, and AnaDP keeps only the row of worker 1.
    for (qint64 codice : {0, -4}) {
        EXPECT_EQ(crea(codice), 0);
        EXPECT_EQ(conta(PathARC04, u"SELECT COUNT(*) FROM AnaDP"_s), 1);
    }
    // An empty picker also returns 0 and shows nothing.
    EXPECT_EQ(CreazioneDipendente({}), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
}

namespace {

// Worker 7 with results, a processed copy, a family member and attendance; worker 8 with one result.
class Eliminazione : public SchedaPercipiente_ {
protected:
    void SetUp() override
    {
        // Worker 7 is created first, and its status message is cleared so each test sees only its
        // own messages.
        SchedaPercipiente_::SetUp();
        ASSERT_EQ(crea(7), 7);
        Fake::finestra().messaggiStato.clear();
        // Worker 7 gets two results and worker 8 one, so the tests can check that deletion removes
        // only worker 7's results.
        for (int dip : {7, 7, 8})
            esegui(PathARC08, u"INSERT INTO TabRisultati (CodDipendente) VALUES (?)"_s, {dip});
        esegui(PathARC06, u"INSERT INTO CodiciDP (CodDipendente) VALUES (7)"_s);
        esegui(PathARC04, u"INSERT INTO AnaFami (CodDipendente, Progr) VALUES (7, 1)"_s);
        esegui(PathARC09, u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi) VALUES ('01/2026', 7, 1)"_s);
    }

    // The title passed here is expected back as the title of the confirmation dialog.
    bool elimina(qint64 codice) { return CancellazioneDipendente(codice, u"Dati Generali Percipiente"_s); }

    // His rows that a deletion keeps: archive 06, AnaFami, attendance.
    QList<qint64> conservate()
    {
        // Counts come in a fixed order: archive 06, AnaFami, attendance.
        return {conta(PathARC06, u"SELECT COUNT(*) FROM CodiciDP WHERE CodDipendente = 7"_s),
                conta(PathARC04, u"SELECT COUNT(*) FROM AnaFami WHERE CodDipendente = 7"_s),
                conta(PathARC09, u"SELECT COUNT(*) FROM GesPresenzeLU WHERE CodDipendente = 7"_s)};
    }
};

} // namespace

TEST_F(Eliminazione, RemovesTheRecordAndResultsAndKeepsTheRest)
{
    // A Si answer confirms the deletion.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_TRUE(elimina(7));
    EXPECT_EQ(righeScheda(7), ovunque(0));
    EXPECT_EQ(conta(PathARC08, u"SELECT COUNT(*) FROM TabRisultati WHERE CodDipendente = 7"_s), 0);
    EXPECT_EQ(conta(PathARC08, u"SELECT COUNT(*) FROM TabRisultati WHERE CodDipendente = 8"_s), 1);
    EXPECT_EQ(conservate(), (QList<qint64>{1, 1, 1}));
    // Worker 1's record must stay whole.
    EXPECT_EQ(righeScheda(1), ovunque(1));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const Servizi::Messaggio& domanda = Fake::messaggi().mostrati.first();
    EXPECT_EQ(domanda.testo,
              u"Si desidera veramente eseguire l'eliminazione?\nNon sarà possibile annullare l'operazione."_s);
    EXPECT_EQ(domanda.titolo, u"Dati Generali Percipiente"_s);
    EXPECT_EQ(domanda.pulsanti, Servizi::Pulsanti::SiNo);
    EXPECT_EQ(domanda.icona, Servizi::Icona::Domanda);
    // No is the default answer, so confirming needs an explicit Si.
    EXPECT_EQ(domanda.predefinita, Servizi::Risposta::No);
    EXPECT_EQ(Fake::finestra().messaggiStato, QStringList{u"Cancellazione dipendente 7 eseguita."_s});
    // The code is free again: creating it anew gives a whole record.
    EXPECT_EQ(crea(7), 7);
    EXPECT_EQ(righeScheda(7), ovunque(1));
}

TEST_F(Eliminazione, WithoutArchive08IsNoError)
{
    // With archive 08 removed, deletion must still succeed without recreating the file. The only
    // dialog expected is the confirmation.
    ASSERT_TRUE(QFile::remove(PathARC08));
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_TRUE(elimina(7));
    EXPECT_EQ(righeScheda(7), ovunque(0));
    EXPECT_FALSE(QFile::exists(PathARC08));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}

TEST_F(Eliminazione, WorkerOneAndTheAnswerNoChangeNothing)
{
    // Worker 1 is never asked about (the fake fails on an unexpected question).
    EXPECT_FALSE(elimina(1));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    // Answering No must leave worker 7 and both of his results in place.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_FALSE(elimina(7));
    EXPECT_EQ(righeScheda(1), ovunque(1));
    EXPECT_EQ(righeScheda(7), ovunque(1));
    EXPECT_EQ(conta(PathARC08, u"SELECT COUNT(*) FROM TabRisultati WHERE CodDipendente = 7"_s), 2);
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
}

TEST_F(Eliminazione, AFailureLeavesTheWorkerWhole)
{
    // VarDP05 is missing: the deletion fails after emptying nine of his tables, and undoes them.
    esegui(PathARC07, u"DROP TABLE VarDP05"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_FALSE(elimina(7));
    QMap<QString, qint64> attese = ovunque(1);
    // -1 is what righeScheda is expected to report for the dropped VarDP05 table.
    attese[u"VarDP05"_s] = -1;
    EXPECT_EQ(righeScheda(7), attese);
    EXPECT_EQ(conta(PathARC08, u"SELECT COUNT(*) FROM TabRisultati WHERE CodDipendente = 7"_s), 2);
    // The two dialogs are the confirmation followed by the error.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    EXPECT_TRUE(Fake::finestra().messaggiStato.isEmpty());
}

TEST_F(SchedaPercipiente_, PersonalFieldsGoThroughTheirCampo)
{
    const QString tirvoTab = QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s);
    // CampiDP is emptied so that only the rows inserted below map numbers to columns.
    esegui(tirvoTab, u"DELETE FROM CampiDP"_s);
    const QList<std::pair<int, QString>> righe = {
        {1, u"cofi"_s}, {2, u"Cogd; DROP TABLE AnaDP"_s}, {3, u"CodDipendente"_s}, {4, u""_s}, {100, u" indd "_s}};
    for (const auto& [iddp, campo] : righe)
        esegui(tirvoTab, u"INSERT INTO CampiDP (IDDP, Campo) VALUES (?, ?)"_s, {iddp, campo});
    Connessione cn = ApriConnessione(tirvoTab);
    struct Caso {
        int n;
        const char16_t* colonna;   // empty: refused
    };
    // Expected results: 1 yields "Cofi", and 100 yields "indd" without the spaces. Rows 2, 3 and 4
    // are refused, and so are 5, 101 and 0, which have no row.
    const Caso casi[] = {{1, u"Cofi"}, {2, u""}, {3, u""}, {4, u""}, {5, u""}, {100, u"indd"}, {101, u""}, {0, u""}};
    for (const Caso& c : casi) {
        const auto colonna = ColonnaCampoAnagrafico(c.n, cn);
        const QString attesa = QString::fromUtf16(c.colonna);
        // riuscito must be false exactly when the case expects a refusal.
        EXPECT_EQ(colonna.riuscito(), !attesa.isEmpty()) << c.n;
        // The column name is compared only when the lookup succeeded.
        if (colonna) {
            EXPECT_EQ(*colonna, attesa) << c.n;
        }
    }
    cn.chiudi();
}
