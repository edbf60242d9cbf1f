/*
 * Tests ControlloIndici, which upgrades each employer's archives through numbered steps chosen by
 * the employer's s20 label, updates the employers, work and setup databases in general blocks
 * chosen by their Versione rows, and runs a key check whose date and error count are kept in
 * TestIndex. ControlloIndiciTest opens the connections, saves and restores the shared step table,
 * and can replace every step with a fake that records each call as a pair of step number and
 * employer code. AggiornamentoConcorrente builds on it with archives that each lack one column.
 * Its tests start the disabled FiglioAggiornamento tests as child processes of this same
 * executable. Those children hold a lock or an employer's mark, leave a hot journal, or are killed
 * at a named checkpoint. The assertions read back labels, versions, file contents and the boxes
 * recorded by Fake::messaggi.
 */
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "platform/SegnoPresenza.h"
#include "schema/ControlloIndici.h"
#include "schema/GeneratoreModelli.h"
#include "schema/PassiRecenti.h"
#include "schema/SchemaArchivio.h"
#include "support/AmbienteProgramma.h"

#include "support/AltroUtente.h"
#include "support/AvanzamentoFinto.h"
#include "support/CartellaImmutabile.h"
#include "support/Figlio.h"
#include "support/ImprontaArchivio.h"
#include "support/PresaProva.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace AggiornaVersioni;

namespace {

// Fixture shared by every ControlloIndici test; the AggiornamentoConcorrente fixture extends it.
class ControlloIndiciTest : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // The step table is one shared list that passiFinti edits in place, so a copy is kept here
        // and written back in TearDown.
        salvata_ = TabellaPassi();
        // Called with -1 here and with 0 in TearDown; the assertions below require the employers
        // and work connections to be open afterwards.
        ApriConnessioniGEN(-1);
        ApriConnessioneErog(-1);
        ASSERT_TRUE(cnErog.aperta());
        ASSERT_TRUE(cnTMP.aperta());
    }
    void TearDown() override
    {
        // The table is restored before the connections are closed, so a later test never sees this
        // test's fake steps.
        TabellaPassi() = salvata_;
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    // Every step a fake that records its call and answers by its number (default: done).
    void passiFinti(std::function<EsitoPasso(int, const ContestoPasso&)> risposta = {})
    {
        // Index i stands for step i + 1, so the numbers recorded and passed to risposta are
        // 1-based. The lambda captures this, which is sound because TearDown puts back the saved
        // table before the fixture is destroyed.
        QList<Passo>& t = TabellaPassi();
        for (int i = 0; i < t.size(); ++i)
            t[i].esegui = [this, i, risposta](const ContestoPasso& c) {
                chiamate_.append({i + 1, c.codErog});
                // With no risposta, every fake step answers Fatto, so the employer's label moves
                // on to the last step.
                return risposta ? risposta(i + 1, c) : EsitoPasso::Fatto;
            };
    }
    // Keeps the order in which the calls were made, so comparing with daA checks both which steps
    // ran and their sequence.
    QList<int> passiChiamati(int codErog = 1) const
    {
        QList<int> out;
        for (const auto& [n, c] : chiamate_)
            if (c == codErog)
                out << n;
        return out;
    }
    // Both ends are included, so daA(36, 43) gives eight numbers. When da is greater than a the
    // list is empty: daA(44, 43) is the "no step called" case of the first test.
    static QList<int> daA(int da, int a)
    {
        QList<int> out;
        for (int i = da; i <= a; ++i)
            out << i;
        return out;
    }

    // Gives the first column of the first row, or a null QVariant when the query fails or returns
    // no rows.
    static QVariant valore(const Connessione& cn, const QString& sql)
    {
        auto rs = GetADOrs(sql, cn);
        return rs && !rs->vuoto() ? rs->valore(0, 0).variant() : QVariant();
    }
    // ASSERT_TRUE inside a void helper ends only this helper. The test goes on, with the failure
    // and the SQL in its report.
    static void esegui(const Connessione& cn, const QString& sql, const QVariantList& p = {})
    {
        ASSERT_TRUE(cn.esegui(sql, p)) << sql.toStdString();
    }
    static QVariant s20(int codice)
    {
        return valore(cnErog, u"SELECT s20 FROM AnaErog WHERE Codice = %1"_s.arg(codice));
    }
    QString percorsoSet() const { return QDir(dirDati()).filePath(u"ArchSet.mdb"_s); }
    QString percorsoTmp() const { return QDir(cartellaProgramma()).filePath(u"KovTMP.mdb"_s); }
    // Opens its own connection to the file for one statement and closes it again, so no connection
    // is left holding the file.
    static void inFile(const QString& percorso, const QString& sql)
    {
        Connessione cn = ApriConnessione(percorso);
        ASSERT_TRUE(cn.esegui(sql)) << sql.toStdString();
        cn.chiudi();
    }
    // Looks the name up in sqlite_master, so a view or an index with that name also counts.
    static bool haTabella(const Connessione& cn, const QString& t)
    {
        return valore(cn, u"SELECT count(*) FROM sqlite_master WHERE name = '%1'"_s.arg(t)).toInt() == 1;
    }

    // Filled only by the fakes of passiFinti, in call order. Tests that run several cases clear it
    // between them.
    QList<QPair<int, int>> chiamate_;   // step number, employer
    QList<Passo> salvata_;
};

} // namespace

TEST_F(ControlloIndiciTest, GatesByTheEmployersVersion)
{
    // One row per starting label: whether steps before 36 are allowed, the first step expected to
    // run, and the label after the run.
    struct Caso {
        QVariant s20;
        bool precedenti;
        int primo;       // first step called; 44: none
        QVariant fine;   // s20 after the run
    };
    // The label of the last step, 43; each upgraded case ends on it.
    const QString ultima = u"2.0401"_s;
    // Empty, null, "abc" and "1,9" all count as no label: they start at 1, or at 36 when older
    // steps are not allowed. "2.0003" starts at 21 only with the flag, and 36 without it. "2.01"
    // and "2.0100" give the same start, so the label is compared by value, not as text. The
    // current "2.0401" runs nothing and keeps its label.
    const QList<Caso> casi = {
        {u""_s, true, 1, ultima},         {u""_s, false, 36, ultima},      {QVariant(), true, 1, ultima},
        {QVariant(), false, 36, ultima},  {u"abc"_s, true, 1, ultima},     {u"abc"_s, false, 36, ultima},
        {u"2.0003"_s, false, 36, ultima}, {u"2.0003"_s, true, 21, ultima}, {u"2.0401"_s, true, 44, u"2.0401"_s},
        {u"1.85"_s, true, 10, ultima},    {u"2.01"_s, true, 24, ultima},   {u"2.0100"_s, true, 24, ultima},
        {u"1,9"_s, true, 1, ultima},
    };
    // Set once for every case; each fake answers Fatto.
    passiFinti();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.s20.toString().toStdString() + (c.s20.isNull() ? " (Null)" : "")
                     + (c.precedenti ? " older" : ""));
        chiamate_.clear();
        esegui(cnErog, u"UPDATE AnaErog SET s20 = ? WHERE Codice = 1"_s, {c.s20});
        // The first argument 0 takes every employer, the second leaves the key check to its
        // schedule, and the third is the case's permission to run steps older than 36.
        EXPECT_TRUE(ControlloIndici(0, false, c.precedenti));
        EXPECT_EQ(passiChiamati(), daA(c.primo, 43));
        EXPECT_EQ(s20(1), c.fine);
    }
    // No case shows a box, not even those with an unreadable label.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
}

TEST_F(ControlloIndiciTest, AStepNotDoneIsPassedByTheNextOneAndNotTriedAgain)
{
    // Only step 31 answers Fatto; every other step answers NonFatto.
    passiFinti([](int n, const ContestoPasso&) { return n == 31 ? EsitoPasso::Fatto : EsitoPasso::NonFatto; });
    esegui(cnErog, u"UPDATE AnaErog SET s20 = '2.0204' WHERE Codice = 1"_s);
    EXPECT_TRUE(ControlloIndici(0, false, true));
    // Label 2.0204 makes the run start at step 30 and call every step through 43.
    EXPECT_EQ(passiChiamati(), daA(30, 43));
    // The label becomes 2.0206, that of step 31, the last step done. None of 32 to 43 was done, so
    // it moves no further.
    EXPECT_EQ(s20(1), u"2.0206"_s);
    chiamate_.clear();
    // Because step 31 passed step 30, the second run starts at 32: a step left undone is not tried
    // again once a later step is done.
    EXPECT_TRUE(ControlloIndici(0, false, true));
    EXPECT_EQ(passiChiamati(), daA(32, 43));
}

TEST_F(ControlloIndiciTest, ARunFlagStepActsForTheFirstEmployerOnly)
{
    // Three employers, all on label 2.0012 after the next statement; that label starts every one
    // of them at step 22.
    esegui(cnErog, u"INSERT INTO AnaErog (Codice, Rags) VALUES (3, 'Tre'), (2, 'Due')"_s);
    esegui(cnErog, u"UPDATE AnaErog SET s20 = '2.0012'"_s);
    QList<int> lavoro;
    passiFinti([&lavoro](int n, const ContestoPasso& c) {
        // passoEseguito is set for the employers after the first to do step 22. Only employer 1
        // reaches the work, and 2 and 3 are answered NonFatto.
        if (n != 22 || c.passoEseguito)
            return EsitoPasso::NonFatto;
        lavoro << c.codErog;
        return EsitoPasso::Fatto;
    });
    EXPECT_TRUE(ControlloIndici(0, false, true));
    EXPECT_EQ(lavoro, QList<int>{1});
    for (int codice : {1, 2, 3})
        EXPECT_EQ(passiChiamati(codice), daA(22, 43)) << codice;
    EXPECT_EQ(s20(1), u"2.0021"_s);
    // Employers 2 and 3 had no step done, so their labels stay where they were.
    EXPECT_EQ(s20(2), u"2.0012"_s);
    EXPECT_EQ(s20(3), u"2.0012"_s);
}

TEST_F(ControlloIndiciTest, OneEmployerAndStillTheGeneralPhase)
{
    // Employer 5 has an empty label. Since older steps are not allowed, it starts at 36.
    esegui(cnErog, u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (5, 'Cinque', '')"_s);
    esegui(cnErog, u"UPDATE AnaErog SET s20 = '' WHERE Codice = 1"_s);
    esegui(cnErog, u"UPDATE Versione SET Versione = '2.0003'"_s);
    inFile(percorsoSet(), u"UPDATE Versione SET Versione = '2.0003'"_s);
    esegui(cnTMP, u"UPDATE Versione SET Versione = '2.0003'"_s);
    // Taking F24TMP1 out of the work database shows whether the work database's blocks ran.
    esegui(cnTMP, u"DROP TABLE F24TMP1"_s);
    passiFinti();
    // Passing 5 limits the steps to employer 5. The general blocks still run on all three
    // databases, from their 2.0003 versions.
    EXPECT_TRUE(ControlloIndici(5, false, false));
    EXPECT_EQ(passiChiamati(5), daA(36, 43));
    // Employer 1, also empty-labelled, is neither called nor relabelled.
    EXPECT_TRUE(passiChiamati(1).isEmpty());
    EXPECT_EQ(s20(1), u""_s);
    EXPECT_EQ(s20(5), u"2.0401"_s);
    EXPECT_TRUE(haTabella(cnTMP, u"F24TMP1"_s));
    EXPECT_EQ(valore(cnErog, u"SELECT Versione FROM Versione"_s).toString(), u"2.0401"_s);
    EXPECT_EQ(valore(cnTMP, u"SELECT Versione FROM Versione"_s).toString(), u"2.0401"_s);
    Connessione set = ApriConnessione(percorsoSet());
    EXPECT_EQ(valore(set, u"SELECT Versione FROM Versione"_s).toString(), u"2.0401"_s);
}

TEST_F(ControlloIndiciTest, UpgradedArchivesChangeOnlyWhenEverythingSucceeds)
{
    // The byte image of this archive is compared before and after each failing case.
    const QString arc04 = PercorsoArchivio(1, 4);
    struct Caso {
        const char* nome;
        EsitoPasso passo40;
        // When set, the step removes a column of AnaDP that the check after the steps expects, so
        // the check fails on it.
        bool rompiCopia;   // the step "done" leaves a column of its own missing in the copy
        bool aggiornato;
    };
    const QList<Caso> casi = {
        {"a step fails", EsitoPasso::Fallito, false, false},
        {"the copy fails the check", EsitoPasso::Fatto, true, false},
        {"everything succeeds", EsitoPasso::Fatto, false, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        esegui(cnErog, u"UPDATE AnaErog SET s20 = '2.0212', Rags = 'Prima' WHERE Codice = 1"_s);
        const QByteArray prima = contenuto(arc04);
        // Step 36 writes to the employer's archive 04 through the step's connection, and changes
        // the employer's name through ctx.cnErog. Whether those writes last depends on the outcome
        // of the whole run.
        passiFinti([&c](int n, const ContestoPasso& ctx) {
            if (n == 36) {
                const Connessione cn = ctx.connessione(4);
                EXPECT_TRUE(cn.esegui(u"CREATE TABLE %1 (x INTEGER)"_s.arg(cn.oggetto(u"Aggiunta"_s))));
                if (c.rompiCopia) {
                    EXPECT_TRUE(cn.esegui(u"ALTER TABLE %1 DROP COLUMN InddAP"_s.arg(cn.oggetto(u"AnaDP"_s))));
                }
                EXPECT_TRUE(ctx.cnErog.esegui(u"UPDATE AnaErog SET Rags = 'Dopo' WHERE Codice = 1"_s));
            }
            // A failing step shows its own box, and the test expects no other.
            if (n == 40 && c.passo40 == EsitoPasso::Fallito)
                Servizi::messaggi().errore(u"passo 40"_s);
            return n == 40 ? c.passo40 : EsitoPasso::Fatto;
        });
        EXPECT_EQ(ControlloIndici(0, false, false), c.aggiornato);
        // In every case, success or failure, the run removes its working folder.
        EXPECT_FALSE(QDir(CartellaAggiornamento()).exists());
        if (c.aggiornato) {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
            EXPECT_EQ(s20(1), u"2.0401"_s);
            // On success, the name written by step 36 through cnErog is kept, together with the
            // new table in archive 04.
            EXPECT_EQ(valore(cnErog, u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s).toString(), u"Dopo"_s);
            Connessione cn = ApriConnessione(arc04);
            EXPECT_TRUE(haTabella(cn, u"Aggiunta"_s));
        } else {
            // On failure exactly one box is shown. The archive's bytes, the label and the name
            // written by step 36 are all as before the run.
            EXPECT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
            EXPECT_EQ(contenuto(arc04), prima);
            EXPECT_EQ(s20(1), u"2.0212"_s);
            EXPECT_EQ(valore(cnErog, u"SELECT Rags FROM AnaErog WHERE Codice = 1"_s).toString(), u"Prima"_s);
        }
        if (c.rompiCopia) {
            // The check's box names the missing column and ends with the employer code, padded to
            // three digits.
            EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"InddAP"_s));
            EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nErogante: 001"_s))
                << Fake::messaggi().ultimo().toStdString();
        }
    }
}

TEST_F(ControlloIndiciTest, KeyCheckEveryThirtyDays)
{
    // Dates come from the fake clock, so the thirty-day limit is exact.
    const QDate oggi = Fake::orologio().oggi();
    struct Caso {
        QVariant data;
        QVariant errori;
        bool verifica;
    };
    // 30 days ago is not due and 31 is. An error count that is null or -1 makes the check due even
    // after one day, as does a date that is null or cannot be read.
    const QList<Caso> casi = {
        {oggi.addDays(-30).toString(Qt::ISODate), 0, false},
        {oggi.addDays(-31).toString(Qt::ISODate), 0, true},
        {oggi.addDays(-1).toString(Qt::ISODate), QVariant(), true},
        {oggi.addDays(-1).toString(Qt::ISODate), -1, true},
        {QVariant(), 0, true},
        {u"non una data"_s, 0, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.data.toString().toStdString());
        esegui(cnErog, u"UPDATE TestIndex SET Data = ?, Errori = ?"_s, {c.data, c.errori});
        EXPECT_TRUE(ControlloIndici(0, false, false));
        const QVariant data = valore(cnErog, u"SELECT Data FROM TestIndex"_s);
        // A check that ran writes today's date, so the date tells whether it ran.
        EXPECT_EQ(Valore(data).toDate() == oggi, c.verifica);
        if (c.verifica) {
            // After a check that finds nothing, the error count goes back to 0.
            EXPECT_EQ(valore(cnErog, u"SELECT Errori FROM TestIndex"_s).toInt(), 0);
        }
    }
    // Forced, whatever the date.
    esegui(cnErog, u"UPDATE TestIndex SET Data = ?, Errori = 0"_s, {oggi.addDays(-2).toString(Qt::ISODate)});
    // The second argument forces the check; the date is only two days old.
    EXPECT_TRUE(ControlloIndici(0, true, false));
    EXPECT_EQ(Valore(valore(cnErog, u"SELECT Data FROM TestIndex"_s)).toDate(), oggi);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
}

TEST_F(ControlloIndiciTest, KeyErrorsGiveOneBoxNamingTheFirstEmployer)
{
    // Employers 1 and 2 both with an unkeyed table.
    const QStringList archivi = QDir(dirDati()).entryList({u"001ARC*"_s}, QDir::Files);
    // a.mid(3) drops the "001" prefix, so employer 2 gets a copy of every archive of employer 1.
    for (const QString& a : archivi)
        ASSERT_TRUE(QFile::copy(QDir(dirDati()).filePath(a), QDir(dirDati()).filePath(u"002"_s + a.mid(3))));
    esegui(cnErog, u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (2, 'Due', '2.0401')"_s);
    // Both employers lose the primary key of TabMalattia in archive 04, so the check finds errors
    // in both.
    for (int codice : {2, 1}) {
        Connessione cn = ApriConnessione(PercorsoArchivio(codice, 4));
        ASSERT_TRUE(SchemaArchivio::EliminaChiavePrimaria(cn, u"TabMalattia"_s));
        cn.chiudi();
    }
    EXPECT_TRUE(ControlloIndici(0, false, false));
    const QString avviso = u"Errori di verifica sull'erogante n. 001\nConsultare il servizio di assistenza."_s;
    // The two employers in error give one box, naming only employer 001.
    EXPECT_EQ(Fake::messaggi().testi().count(avviso), 1);
    EXPECT_EQ(Fake::messaggi().mostrati.last().testo, avviso);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    // After errors the date is cleared and the count set to -1. In KeyCheckEveryThirtyDays either
    // value makes the next check due.
    EXPECT_TRUE(valore(cnErog, u"SELECT Data FROM TestIndex"_s).isNull());
    EXPECT_EQ(valore(cnErog, u"SELECT Errori FROM TestIndex"_s).toInt(), -1);
}

TEST_F(ControlloIndiciTest, WorkDatabaseBlocksByItsVersion)
{
    struct Caso {
        const char* versione;
        bool f24;
        bool f24uno;
    };
    // The cases bracket each block: F24TMP is made only below a limit between 2.0301 and 2.0302,
    // F24TMP1 only below one between 2.0310 and 2.0311. "2.031" reads as 2.0310.
    for (const Caso& c : {Caso{"2.0301", true, true}, Caso{"2.0302", false, true}, Caso{"2.031", false, true},
                          Caso{"2.0311", false, false}}) {
        SCOPED_TRACE(c.versione);
        // Both tables are dropped first, so their presence after the run shows only what this run
        // made.
        esegui(cnTMP, u"DROP TABLE IF EXISTS F24TMP"_s);
        esegui(cnTMP, u"DROP TABLE IF EXISTS F24TMP1"_s);
        esegui(cnTMP, u"UPDATE Versione SET Versione = ?"_s, {QString::fromLatin1(c.versione)});
        EXPECT_TRUE(ControlloIndici(0, false, false));
        EXPECT_EQ(haTabella(cnTMP, u"F24TMP"_s), c.f24);
        EXPECT_EQ(haTabella(cnTMP, u"F24TMP1"_s), c.f24uno);
    }
}

TEST_F(ControlloIndiciTest, EmployersDatabaseTableBlocks)
{
    // 2.0007: L9 does not run, L10 to L12 do; the tables come back as the catalogue has them, seeds included.
    for (const char* t : {"RiepINAILNew", "SediCollocamento", "MemoEmens"})
        esegui(cnErog, u"DROP TABLE "_s + QString::fromLatin1(t));
    esegui(cnTMP, u"DROP TABLE EmensToDM10"_s);
    esegui(cnErog, u"UPDATE Versione SET Versione = '2.0007'"_s);
    EXPECT_TRUE(ControlloIndici(0, false, false));
    // RiepINAILNew, dropped above, stays missing because its block is not run from 2.0007.
    EXPECT_FALSE(haTabella(cnErog, u"RiepINAILNew"_s));
    EXPECT_TRUE(haTabella(cnErog, u"MemoEmens"_s));
    EXPECT_TRUE(haTabella(cnTMP, u"EmensToDM10"_s));
    // SediCollocamento comes back with the catalogue's two seed rows and its key on IDSede.
    EXPECT_EQ(valore(cnErog, u"SELECT count(*) FROM SediCollocamento"_s).toInt(), 2);
    EXPECT_EQ(valore(cnErog, u"SELECT Modello FROM SediCollocamento WHERE IDSede = 2"_s).toInt(), 1);
    auto chiave = SchemaArchivio::LeggiTabella(cnErog, u"SediCollocamento"_s);
    ASSERT_TRUE(chiave && chiave.valore());
    EXPECT_EQ(chiave.valore()->chiave, QStringList{u"IDSede"_s});

    // An existing table without rows gets no seed rows.
    esegui(cnErog, u"DELETE FROM SediCollocamento"_s);
    // Going back to 2.0003 runs the block again on a table that exists but is empty.
    esegui(cnErog, u"UPDATE Versione SET Versione = '2.0003'"_s);
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_EQ(valore(cnErog, u"SELECT count(*) FROM SediCollocamento"_s).toInt(), 0);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
}

TEST_F(ControlloIndiciTest, SetupDatabaseWithoutVersionRowAndANarrowColumn)
{
    {
        Connessione set = ApriConnessione(percorsoSet());
        // With no Versione row, the setup database carries no version for the run to read.
        esegui(set, u"DELETE FROM Versione"_s);
        auto t = SchemaArchivio::LeggiTabella(set, u"GlobSetup"_s);
        ASSERT_TRUE(t && t.valore());
        SchemaArchivio::TabellaFile nuova = *t.valore();
        auto& st2 = nuova.colonne[nuova.indice(u"st2"_s)];
        // st2 is rebuilt as a text column of 40, narrower than the run leaves it.
        st2.tipoDichiarato = Catalogo::TipoSql(Catalogo::Tipo::Text, 40);
        st2.dimensione = 40;
        ASSERT_TRUE(SchemaArchivio::RicostruisciTabella(set, nuova));
        set.chiudi();
    }
    EXPECT_TRUE(ControlloIndici(0, false, false));
    Connessione set = ApriConnessione(percorsoSet());
    EXPECT_EQ(valore(set, u"SELECT Versione FROM Versione"_s).toString(), u"2.0401"_s);
    // The run writes exactly one version row, not a second one.
    EXPECT_EQ(valore(set, u"SELECT count(*) FROM Versione"_s).toInt(), 1);
    auto t = SchemaArchivio::LeggiTabella(set, u"GlobSetup"_s);
    ASSERT_TRUE(t && t.valore());
    // The run widens the column back to 60.
    EXPECT_EQ(t.valore()->colonne[t.valore()->indice(u"st2"_s)].dimensione, 60);
}

TEST_F(ControlloIndiciTest, CurrentArchivesAndASecondRunChangeNothing)
{
    // Every database the run can touch: three archives of employer 1, the setup, work and
    // employers databases.
    QStringList file = {PercorsoArchivio(1, 4), PercorsoArchivio(1, 5), PercorsoArchivio(1, 9),
                        percorsoSet(),          percorsoTmp(),          QDir(dirDati()).filePath(u"ArchErog.mdb"_s)};
    // TestIndex is left out of each fingerprint because a due key check writes its date there.
    auto impronte = [&file] {
        QStringList out;
        for (const QString& f : file)
            out << impronta(f, {u"TestIndex"_s});
        return out;
    };
    passiFinti();   // a current employer runs no step
    const QStringList generate = impronte();
    // Everything is already current, so no step is called and no file's fingerprint changes.
    EXPECT_TRUE(ControlloIndici(0, false, true));
    EXPECT_TRUE(chiamate_.isEmpty());
    EXPECT_EQ(impronte(), generate);

    // An older general version: the blocks run and find their changes in place.
    esegui(cnErog, u"UPDATE Versione SET Versione = '0'"_s);
    esegui(cnTMP, u"UPDATE Versione SET Versione = '0'"_s);
    inFile(percorsoSet(), u"UPDATE Versione SET Versione = '0'"_s);
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_EQ(impronte(), generate);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
}

TEST_F(ControlloIndiciTest, ProgressOfARunWithAndWithoutTheKeyCheck)
{
    // A second employer, already current, so the run goes through two employers.
    esegui(cnErog, u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (2, 'Due', '2.0401')"_s);
    for (bool verifica : {false, true}) {
        SCOPED_TRACE(verifica ? "key check" : "no key check");
        // A null date makes the key check due, and today's date keeps it from running.
        esegui(cnErog, u"UPDATE TestIndex SET Data = ?, Errori = 0"_s,
               {verifica ? QVariant() : QVariant(Fake::orologio().oggi().toString(Qt::ISODate))});
        AvanzamentoFinto av;
        EXPECT_TRUE(ControlloIndici(0, false, false, &av));
        EXPECT_EQ(av.eventi,
                  (QStringList{u"init 3 VERIFICHE ED AGGIORNAMENTI 7"_s, u"P 27 0"_s, u"P 27 0"_s, u"chiudi"_s}));
        EXPECT_EQ(av.barraE, verifica ? 2 : 3);   // one per employer, or straight to one below the end (0 to 4)
        EXPECT_EQ(av.barraP, 2 + 18);             // one per employer, 18 through the general blocks
    }
}

TEST_F(ControlloIndiciTest, WithoutTheSetupDatabaseTheRunStopsBeforeAnyBlock)
{
    // The setup database is removed before the run starts.
    ASSERT_TRUE(QFile::remove(percorsoSet()));
    esegui(cnErog, u"UPDATE Versione SET Versione = '2.0003'"_s);
    esegui(cnTMP, u"DROP TABLE F24TMP1"_s);
    passiFinti();
    // The run returns false before any step or general block. F24TMP1 is not remade, the version
    // stays 2.0003, and the box names ArchSet.mdb.
    EXPECT_FALSE(ControlloIndici(0, false, true));
    EXPECT_TRUE(chiamate_.isEmpty());
    EXPECT_FALSE(haTabella(cnTMP, u"F24TMP1"_s));
    EXPECT_EQ(valore(cnErog, u"SELECT Versione FROM Versione"_s).toString(), u"2.0003"_s);
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"ArchSet.mdb"_s)) << Fake::messaggi().ultimo().toStdString();
    // The run does not create the missing setup database.
    EXPECT_FALSE(QFile::exists(percorsoSet()));
}

TEST_F(ControlloIndiciTest, LeftoversOfAnInterruptedRunAreRemoved)
{
    // A partial archive file in the working folder stands for a run interrupted while copying.
    ASSERT_TRUE(QDir().mkpath(CartellaAggiornamento()));
    QFile avanzo(QDir(CartellaAggiornamento()).filePath(u"001ARC04.mdb"_s));
    ASSERT_TRUE(avanzo.open(QIODevice::WriteOnly));
    avanzo.write("mezzo");
    avanzo.close();
    // The leftover does not stop the run, which succeeds and removes the folder.
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_FALSE(QDir(CartellaAggiornamento()).exists());
}

TEST_F(ControlloIndiciTest, AFailingGeneralBlockEndsTheRunAndKeepsTheVersions)
{
    // A view in the way of the table the block makes: the statement is refused.
    esegui(cnErog, u"DROP TABLE MemoEmens"_s);
    // A view takes the name of the table that the 2.0003 block creates, so creating the table is
    // refused.
    esegui(cnErog, u"CREATE VIEW MemoEmens AS SELECT 1 AS Codice"_s);
    esegui(cnErog, u"UPDATE Versione SET Versione = '2.0003'"_s);
    esegui(cnTMP, u"UPDATE Versione SET Versione = '2.0003'"_s);
    esegui(cnTMP, u"DROP TABLE EmensToDM10"_s);
    // The failing block ends the run with one box that names no employer.
    EXPECT_FALSE(ControlloIndici(0, false, false));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_FALSE(Fake::messaggi().ultimo().contains(u"Erogante"_s));
    // The next block, which would remake EmensToDM10 in the work database, never runs, and neither
    // version moves.
    EXPECT_FALSE(haTabella(cnTMP, u"EmensToDM10"_s));   // the next block was not reached
    EXPECT_EQ(valore(cnErog, u"SELECT Versione FROM Versione"_s).toString(), u"2.0003"_s);
    EXPECT_EQ(valore(cnTMP, u"SELECT Versione FROM Versione"_s).toString(), u"2.0003"_s);
}

// --- Archives that other processes hold or left behind ---------------------------------------------------------

// The children of the tests below, each on the archive or folders it is given.
TEST(FiglioAggiornamento, DISABLED_ScriveESiFerma)
{
    // A writer killed before its COMMIT, with part of its changes already in the file: a hot journal.
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    // A cache of one page makes SQLite spill changed pages into the file before COMMIT, which
    // leaves the file holding uncommitted data.
    ASSERT_TRUE(cn.esegui(u"PRAGMA cache_size = 1"_s));
    ASSERT_TRUE(cn.esegui(u"BEGIN"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE Grande SET t = 'Fantasma ' || t"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Fantasma'"_s));
    // SIGKILL ends the process with no destructors and no rollback, so the journal is left hot
    // beside the file.
    std::raise(SIGKILL);
}

// Started by AnotherClerksWriteIsNeverLost with the archive and a ready file given in the
// environment.
TEST(FiglioAggiornamento, DISABLED_TieneOccupato)
{
    // Another clerk's save: a write transaction kept open for longer than the busy timeout, then committed.
    Connessione cn = ApriConnessione(qEnvironmentVariable("VARNEL_PROVA_ARCHIVIO"));
    // BEGIN IMMEDIATE takes the write lock at once, before the ready file exists, so the parent's
    // run always meets the lock.
    ASSERT_TRUE(cn.esegui(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(cn.esegui(u"UPDATE AnaDP SET cogd = 'Altro utente' WHERE CodDipendente = 101"_s));
    QFile pronto(qEnvironmentVariable("VARNEL_PROVA_PRONTO"));
    ASSERT_TRUE(pronto.open(QIODevice::WriteOnly));
    pronto.close();
    // Eight seconds, so the transaction outlasts the busy timeout of the parent's run. The COMMIT
    // comes after the parent has given up on the archive.
    QThread::sleep(8);
    ASSERT_TRUE(cn.esegui(u"COMMIT"_s));
}

TEST(FiglioAggiornamento, DISABLED_TieneErogante)
{
    // Another clerk's restore, deletion or initialization of employer 1: its mark held exclusive until told.
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    // Holds employer 1's mark exclusively. It signals readiness and keeps the mark until the
    // parent signals the end file.
    SegnoPresenza segno(SegnoErogante(1));
    ASSERT_TRUE(segno.prendi(SegnoPresenza::Modo::Esclusivo));
    Segnala(qEnvironmentVariable("VARNEL_PROVA_PRONTO"));
    AttendiSegnale(qEnvironmentVariable("VARNEL_PROVA_FINE"));
}

TEST(FiglioAggiornamento, DISABLED_Aggiorna)
{
    // The parent gives the checkpoint in VARNEL_PROVA_PUNTO and requires this child to be killed,
    // even at ControlloIndici:fatto:1.
    FermaAlPunto();
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    EXPECT_TRUE(ControlloIndici(0, false, false));
}

TEST(FiglioAggiornamento, DISABLED_AggiornaConCartellaChiusa)
{
    // The data folder, this account's own, closed to new files as the commit begins; what the run said on a line.
    Percorsi::ImpostaCartellaProgramma(qEnvironmentVariable("VARNEL_PROVA_PROGRAMMA"));
    DirDati = qEnvironmentVariable("VARNEL_PROVA_DATI");
    // At the commit checkpoint, the data folder becomes read-only for its owner, so nothing new
    // can be made in it.
    PuntiControllo::Installa([](const QString& punto) {
        if (punto.startsWith(u"ControlloIndici:commit"_s)) {
            ASSERT_EQ(::chmod(QFile::encodeName(DirDati).constData(), 0555), 0);
        }
    });
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    ASSERT_TRUE(cnErog.aperta());
    // The run must fail; the boxes it showed are printed on one line after "detto:", joined by
    // '|', for the parent to parse.
    EXPECT_FALSE(ControlloIndici(0, false, false));
    PuntiControllo::Installa({});
    std::printf("detto:%s\n", Fake::messaggi().testi().join(u'|').toUtf8().constData());
}

namespace {

// Employer 1 at label 2.0003 with archives 04, 09 and 24, each lacking a column that one of the steps from
// 2.0301 on adds back, and a worker.
class AggiornamentoConcorrente : public ControlloIndiciTest {
protected:
    // Archive 04 exists already; 09 and 24 are copied in, and employee 101 is written so the tests
    // can check that row is kept.
    void SetUp() override
    {
        ControlloIndiciTest::SetUp();
        ASSERT_TRUE(CopiaModelloProva(1, 9));
        ASSERT_TRUE(CopiaModelloProva(1, 24));
        inFile(arc(4), u"INSERT INTO AnaDP (CodDipendente, cogd) VALUES (101, 'Rossi')"_s);
        togliColonne();
        // The key check is not due: only the upgrade touches the archives.
        esegui(cnErog, u"UPDATE TestIndex SET Data = ?, Errori = 0"_s, {Fake::orologio().oggi().toString(Qt::ISODate)});
    }
    QString arc(int n) const { return PercorsoArchivio(1, n); }
    // Used again between killed runs: it takes the three columns out and sets the label back to
    // 2.0003 through a fresh connection, which brings stato() back to Prima.
    void togliColonne()
    {
        inFile(arc(4), u"ALTER TABLE AnaDP DROP COLUMN Cmre01AS"_s);
        inFile(arc(9), u"ALTER TABLE GesPresenzeLU DROP COLUMN Blocco"_s);
        inFile(arc(24), u"ALTER TABLE F24Gen DROP COLUMN IDBanca"_s);
        inFile(QDir(dirDati()).filePath(u"ArchErog.mdb"_s), u"UPDATE AnaErog SET s20 = '2.0003' WHERE Codice = 1"_s);
    }
    // Which of the three columns the archives have, and the employer's label.
    static bool haColonna(const QString& percorso, const QString& tabella, const QString& colonna)
    {
        // False when the table is missing, when reading it fails, or when the column is absent.
        Connessione cn = ApriConnessione(percorso);
        auto t = SchemaArchivio::LeggiTabella(cn, tabella);
        const bool c = t && t->has_value() && (*t)->indice(colonna) >= 0;
        cn.chiudi();
        return c;
    }
    // "0 0 0 2.0003": which of the three columns are there, and the label.
    std::string stato() const
    {
        // Opened separately, so the label is read from the file even while the fixture's own
        // connections are closed.
        Connessione erog = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        const QString s = valore(erog, u"SELECT s20 FROM AnaErog WHERE Codice = 1"_s).toString();
        erog.chiudi();
        return u"%1 %2 %3 %4"_s.arg(int(haColonna(arc(4), u"AnaDP"_s, u"Cmre01AS"_s)))
            .arg(int(haColonna(arc(9), u"GesPresenzeLU"_s, u"Blocco"_s)))
            .arg(int(haColonna(arc(24), u"F24Gen"_s, u"IDBanca"_s)))
            .arg(s)
            .toStdString();
    }
    static QString integrita(const QString& percorso)
    {
        Connessione cn = ApriConnessione(percorso);
        // The first row of integrity_check is "ok" for a sound file.
        const QString r = valore(cn, u"PRAGMA integrity_check"_s).toString();
        cn.chiudi();
        return r;
    }
};

// Gives the surname of employee 101, or an empty string when the row is missing.
QString RigaAnaDP(const QString& percorso)
{
    Connessione cn = ApriConnessione(percorso);
    auto rs = GetADOrs(u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s, cn);
    const QString r = rs && !rs->vuoto() ? rs->valore(0, 0).toString() : QString();
    cn.chiudi();
    return r;
}

// None of the three columns and the old label: the employer before an upgrade.
const std::string Prima = "0 0 0 2.0003";

// All three columns back and the last label: the employer fully upgraded.
const std::string Dopo = "1 1 1 2.0401";

} // namespace

// An employer that another clerk's operation holds (his restore, deletion or initialization takes its mark
// exclusive) is left to it: neither its keys nor its steps are run over its archives, nothing is said, and the key
// check stays due. The next run, once the operation is over, checks and upgrades it.
TEST_F(AggiornamentoConcorrente, AnEmployerAnotherClerksOperationHoldsIsLeftToItAndCheckedAtTheNextRun)
{
    // A null date makes the key check due, so the test also shows the check is skipped for the
    // held employer.
    esegui(cnErog, u"UPDATE TestIndex SET Data = NULL, Errori = 0"_s);
    const QString pronto = percorso(u"pronto"_s), fine = percorso(u"fine"_s);
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VARNEL_PROVA_DATI"_s, dirDati());
    env.insert(u"VARNEL_PROVA_PRONTO"_s, pronto);
    env.insert(u"VARNEL_PROVA_FINE"_s, fine);
    // The child runs with no display, and TMPDIR keeps its temporary files under the test's own
    // root.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TMPDIR"_s, radice());
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioAggiornamento.DISABLED_TieneErogante"_s});
    // The run starts only once the child holds the mark.
    ASSERT_TRUE(AttendiSegnale(pronto)) << figlio.readAll().toStdString();

    // With the employer held, the run returns false, shows no box, leaves the archives and label
    // as they were, and keeps the key check due.
    EXPECT_FALSE(ControlloIndici(0, false, false));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(stato(), Prima);
    EXPECT_TRUE(valore(cnErog, u"SELECT Data FROM TestIndex"_s).isNull());

    Segnala(fine);
    ASSERT_TRUE(figlio.waitForFinished(30000));
    // Once the child has let go, the same run upgrades the employer and records today's check.
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(stato(), Dopo);
    EXPECT_EQ(Valore(valore(cnErog, u"SELECT Data FROM TestIndex"_s)).toDate(), Fake::orologio().oggi());
}

// An archive left with a hot journal by a writer killed before its COMMIT: the upgrade reads it only after
// SQLite has rolled that writer back, so the archive is sound, holds none of the uncommitted values, and is
// upgraded.
TEST_F(AggiornamentoConcorrente, AHotJournalIsRolledBackBeforeTheUpgradeReadsAnything)
{
    {
        Connessione cn = ApriConnessione(arc(4));
        ASSERT_TRUE(cn.esegui(u"CREATE TABLE Grande (n INTEGER, t TEXT)"_s));
        QList<QVariantList> righe;
        // 3000 rows of 300 characters are far more than one page of cache, so the child's update
        // has to spill into the file.
        for (int i = 0; i < 3000; ++i)
            righe.append({i, QString(300, QChar(u'a' + i % 26))});
        ASSERT_TRUE(cn.esegui(u"BEGIN"_s));
        ASSERT_TRUE(cn.eseguiMolti(u"INSERT INTO Grande VALUES (?, ?)"_s, righe));
        ASSERT_TRUE(cn.esegui(u"COMMIT"_s));
        cn.chiudi();
    }
    const QByteArray primaDelFiglio = contenuto(arc(4));
    const EsitoFiglio figlio = EseguiFiglio(u"FiglioAggiornamento.DISABLED_ScriveESiFerma"_s,
                                            {{u"VARNEL_PROVA_ARCHIVIO"_s, arc(4)}, {u"TMPDIR"_s, radice()}});
    // The child has to die from the signal; an ordinary exit would not leave the journal hot.
    ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
    // The file itself holds uncommitted pages, and its journal is hot.
    ASSERT_TRUE(QFile::exists(arc(4) + u"-journal"_s));
    // The file's bytes differ from the committed ones, so reading it without the journal's
    // rollback would see the child's values.
    ASSERT_NE(contenuto(arc(4)), primaDelFiglio);

    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(stato(), Dopo);
    EXPECT_EQ(integrita(arc(4)), u"ok"_s);
    Connessione cn = ApriConnessione(arc(4));
    // No 'Fantasma' rows in Grande, all 3000 rows present, and Rossi's AnaDP row unchanged, so
    // both of the child's updates were rolled back.
    EXPECT_EQ(valore(cn, u"SELECT count(*) FROM Grande WHERE t LIKE 'Fantasma%'"_s).toInt(), 0);
    EXPECT_EQ(valore(cn, u"SELECT count(*) FROM Grande"_s).toInt(), 3000);
    EXPECT_EQ(valore(cn, u"SELECT cogd FROM AnaDP WHERE CodDipendente = 101"_s).toString(), u"Rossi"_s);
}

// Another clerk's process keeps archive 04 in a write transaction beyond the busy timeout: the upgrade of the
// employer waits, then says the archive is in use and leaves it as it was; the clerk's save commits and stays,
// and the next run upgrades the employer with it.
TEST_F(AggiornamentoConcorrente, AnotherClerksWriteIsNeverLost)
{
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VARNEL_PROVA_ARCHIVIO"_s, arc(4));
    const QString pronto = percorso(u"pronto"_s);
    env.insert(u"VARNEL_PROVA_PRONTO"_s, pronto);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TMPDIR"_s, radice());
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=FiglioAggiornamento.DISABLED_TieneOccupato"_s});
    QElapsedTimer attesa;
    attesa.start();
    // Polls every 20 ms for at most 30 seconds and stops early if the child has exited, so a child
    // that failed does not hang the test.
    while (!QFile::exists(pronto) && attesa.elapsed() < 30000 && figlio.state() != QProcess::NotRunning)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(pronto)) << figlio.readAll().toStdString();

    // The locked archive makes the run fail with exactly the "archive in use" box and no change to
    // the employer.
    EXPECT_FALSE(ControlloIndici(0, false, false));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{TestoArchivioOccupato(arc(4))});
    EXPECT_EQ(stato(), Prima);

    ASSERT_TRUE(figlio.waitForFinished(30000));
    // Exit code 0 means the child's COMMIT succeeded after the parent's failed run.
    EXPECT_EQ(figlio.exitCode(), 0) << figlio.readAll().toStdString();
    Fake::messaggi().mostrati.clear();
    // The second run upgrades the employer and keeps the clerk's 'Altro utente' row.
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_EQ(stato(), Dopo);
    EXPECT_EQ(RigaAnaDP(arc(4)), u"Altro utente"_s);
}

// The upgrade killed at any point leaves the employer's archives and its label all as they were or all
// upgraded, and the next run completes it.
TEST_F(AggiornamentoConcorrente, AnUpgradeKilledAnywhereLeavesAllOrNone)
{
    // Killed before step 1, before step 6 and at commit, the employer stays as it was; killed once
    // the run is done, it is fully upgraded.
    const struct Punto {
        const char* punto;
        bool fatto;
    } punti[] = {{"ControlloIndici:passo:1", false},
                 {"ControlloIndici:passo:6", false},
                 {"ControlloIndici:commit:1", false},
                 {"ControlloIndici:fatto:1", true}};
    // This process closes its connections so the child runs against files it holds no connection
    // to.
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
    for (const Punto& p : punti) {
        SCOPED_TRACE(p.punto);
        // After the fatto:1 point the employer is upgraded, so the columns and label are taken
        // back before the next case.
        if (stato() != Prima)
            togliColonne();
        ASSERT_EQ(stato(), Prima);
        const EsitoFiglio figlio = EseguiFiglio(u"FiglioAggiornamento.DISABLED_Aggiorna"_s,
                                                {{u"VARNEL_PROVA_PUNTO"_s, QString::fromLatin1(p.punto)},
                                                 {u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                                 {u"VARNEL_PROVA_DATI"_s, dirDati()},
                                                 {u"TMPDIR"_s, radice()}});
        ASSERT_TRUE(figlio.ucciso) << figlio.uscita.toStdString();
        EXPECT_EQ(stato(), p.fatto ? Dopo : Prima);
        // Each archive has to pass integrity_check after every kill.
        for (int n : {4, 9, 24})
            EXPECT_EQ(integrita(arc(n)), u"ok"_s) << n;
    }
    // The fixture's connections are reopened for the last run, which upgrades the employer from
    // Prima.
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);
    togliColonne();
    EXPECT_TRUE(ControlloIndici(0, false, false));
    EXPECT_EQ(stato(), Dopo);
}

// A damaged archive of one employer: its box names the archive and the reason, the employer stays as it was,
// and the other employers are upgraded.
TEST_F(AggiornamentoConcorrente, ADamagedArchiveIsNamedAndTheOthersAreUpgraded)
{
    esegui(cnErog, u"INSERT INTO AnaErog (Codice, Rags, s20) VALUES (5, 'Cinque', '2.0003')"_s);
    {
        // 8192 bytes of 'x' replace archive 04 of employer 5, so the file is not a SQLite
        // database.
        QFile f(PercorsoArchivio(5, 4));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    // The run returns false for employer 5 alone: its box starts with the damaged-archive text and
    // ends with "Erogante: 005", and its label stays.
    EXPECT_FALSE(ControlloIndici(0, false, false));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(TestoArchivioDanneggiato(PercorsoArchivio(5, 4))))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"Erogante: 005"_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(s20(5), u"2.0003"_s);
    // Employer 1 is still upgraded completely.
    EXPECT_EQ(stato(), Dopo);
}

// A disk that fills up during a step: the step's box names the full disk, and the employer's archives and label
// stay all as they were.
TEST_F(AggiornamentoConcorrente, AFullDiskIsNamedAndNothingIsHalfDone)
{
    // The table goes, and VACUUM shrinks the file to its pages in use, so remaking the table needs
    // new pages.
    inFile(arc(9), u"DROP TABLE GesPresenzeLU"_s);
    inFile(arc(9), u"VACUUM"_s);
    // Only the step named Aggiorna2_0321 is wrapped. The real step still runs, after the archive's
    // file has been capped.
    for (Passo& p : TabellaPassi())
        if (p.nome == u"Aggiorna2_0321"_s)
            p.esegui = [](const ContestoPasso& c) {
                // The archive's file may not grow any more, as on a full disk.
                const Connessione cn = c.connessione(9);
                // The current page count becomes the maximum, so any growth of archive 09 fails as
                // on a full disk.
                const int pagine = GetADOrs(u"PRAGMA %1.page_count"_s.arg(cn.schema()), cn)->valore(0, 0).toInt();
                EXPECT_TRUE(cn.esegui(u"PRAGMA %1.max_page_count = %2"_s.arg(cn.schema()).arg(pagine)));
                return Aggiorna2_0321(c);
            };
    // The fingerprints of all three archives before the run have to match after it.
    const QString prima = impronta(arc(4)) + impronta(arc(9)) + impronta(arc(24));
    EXPECT_FALSE(ControlloIndici(0, false, false));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Spazio su disco esaurito"_s))
        << Fake::messaggi().ultimo().toStdString();
    // The box ends with the employer and the step's name.
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"Erogante 001 - Aggiorna2_0321"_s));
    EXPECT_EQ(impronta(arc(4)) + impronta(arc(9)) + impronta(arc(24)), prima);
    EXPECT_EQ(stato(), Prima);
}

// The commit itself refused (nothing can be made in the data folder by then, not even SQLite's journal of the
// files): the box says what SQLite met in the program's words, then that the archives stayed as they were.
TEST_F(AggiornamentoConcorrente, ACommitThatFailsSaysTheArchivesStayedAsTheyWere)
{
    // The flag is set only at the commit checkpoint. fissata records whether the folder took it,
    // so a system that refuses the flag skips the test.
    std::optional<CartellaImmutabile> fissa;
    bool fissata = true;
    PuntiControllo::Installa([&](const QString& punto) {
        if (punto.startsWith(u"ControlloIndici:commit"_s))
            fissata = static_cast<bool>(fissa.emplace(dirDati()));
    });
    // The guard removes the hook even if an assertion leaves the test early.
    const auto togli = qScopeGuard([] { PuntiControllo::Installa({}); });
    const bool aggiornato = ControlloIndici(0, false, false);
    // Hook removed and flag dropped before the assertions, so the data folder is writable again
    // whatever they find.
    PuntiControllo::Installa({});
    fissa.reset();
    if (!fissata)
        GTEST_SKIP() << "il flag immutabile non si può dare alla cartella dei dati";
    EXPECT_FALSE(aggiornato);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << Fake::messaggi().testi().join(u"\n"_s).toStdString();
    const QString testo = Fake::messaggi().ultimo();
    // The box begins with "Errore: ", names the data folder, says the archives stayed as they were
    // and gives the employer. It does not name a temporary folder or repeat SQLite's own "unable
    // to open" text.
    EXPECT_TRUE(testo.startsWith(u"Errore: "_s)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QDir::toNativeSeparators(dirDati()))) << testo.toStdString();
    // Where the file SQLite could not make was refused: the data folder, never its temporary folder.
    EXPECT_TRUE(testo.contains(u"nella cartella %1:"_s.arg(QDir::toNativeSeparators(dirDati()))))
        << testo.toStdString();
    EXPECT_FALSE(testo.contains(u"temporane"_s)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(u"\nGli archivi restano come erano.\nErogante: 001"_s)) << testo.toStdString();
    EXPECT_FALSE(testo.contains(u"unable to open"_s, Qt::CaseInsensitive)) << testo.toStdString();
    EXPECT_EQ(stato(), Prima);
}

// The same commit as another account, for whom the data folder is closed to new files when the commit begins (the
// folder's access, not its flag): the box names the data folder, where SQLite could not make the commit's journal of
// the files beside the employers database, never SQLite's temporary folder; the archives stay as they were.
TEST_F(AggiornamentoConcorrente, ACommitRefusedItsJournalNamesTheDataFolder)
{
    QString perche;
    // Without another account to run the child, the test is skipped with the reason prepara gave.
    const AltroUtente altro = AltroUtente::prepara(&perche);
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    // An account no one has: it owns the program folder (the data folder within it) and its home.
    constexpr int Impiegato = 47121;
    const QString casa = percorso(u"casa"_s);
    ASSERT_TRUE(QDir().mkpath(casa));
    // True only for a normal exit with code 0 within a minute.
    const auto comando = [](const QStringList& argomenti) {
        QProcess p;
        p.start(argomenti.first(), argomenti.mid(1));
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // The account gets the program folder, with the data folder inside it, and its home, so only
    // the commit's chmod can stop its writes.
    ASSERT_TRUE(comando({u"chown"_s, u"-R"_s, u"%1:%1"_s.arg(Impiegato), cartellaProgramma(), casa}));
    // The test root has to be traversable by the other account to reach the folders below it.
    ASSERT_EQ(::chmod(QFile::encodeName(radice()).constData(), 0755), 0);
    const QStringList opzioni{u"--reuid=%1"_s.arg(Impiegato), u"--regid=%1"_s.arg(Impiegato), u"--clear-groups"_s};
    // A shell under the other account tests that it can write both the data folder and its home;
    // if not, the test is skipped.
    if (!comando(altro.lanciatore(opzioni) << u"/bin/sh"_s << u"-c"_s << u"test -w \"$1\" && test -w \"$2\""_s
                                           << u"sh"_s << dirDati() << casa))
        GTEST_SKIP() << "la cartella " << radice().toStdString() << " non è raggiungibile da un altro utente";
    // The fixture's connections are closed so this process holds none of the files while the child
    // runs.
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);

    QMap<QString, QString> variabili{{u"VARNEL_PROVA_PROGRAMMA"_s, cartellaProgramma()},
                                     {u"VARNEL_PROVA_DATI"_s, dirDati()}};
    // The child's home, temporary, runtime, config and cache folders all point to casa, so a box
    // naming a temporary folder would show casa.
    for (const char* v : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        variabili.insert(QString::fromLatin1(v), casa);
    const EsitoFiglio figlio = EseguiFiglio(u"FiglioAggiornamento.DISABLED_AggiornaConCartellaChiusa"_s, variabili,
                                            altro.lanciatore(opzioni), altro.programma());
    // The child left the data folder at 0555; it is opened again before anything else is read.
    ASSERT_EQ(::chmod(QFile::encodeName(dirDati()).constData(), 0755), 0);
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    // mid(i + 6) skips "detto:". The text ends at the next line that starts with '[', the test
    // framework's output, and splits into the boxes shown.
    const QStringList detti = figlio.uscita.mid(i + 6).section(u"\n["_s, 0, 0).trimmed().split(u'|');
    // Exactly one box, which has to name the data folder and never casa or a temporary folder.
    ASSERT_EQ(detti.size(), 1) << figlio.uscita.toStdString();
    const QString& testo = detti.first();
    EXPECT_TRUE(testo.contains(u"nella cartella %1:"_s.arg(QDir::toNativeSeparators(dirDati()))))
        << testo.toStdString();
    EXPECT_FALSE(testo.contains(QDir::toNativeSeparators(casa))) << testo.toStdString();
    EXPECT_FALSE(testo.contains(u"temporane"_s)) << testo.toStdString();
    EXPECT_FALSE(testo.contains(u"accesso al file"_s)) << testo.toStdString();
    EXPECT_TRUE(testo.contains(u"\nGli archivi restano come erano.\nErogante: 001"_s)) << testo.toStdString();
    EXPECT_EQ(stato(), Prima);
}
