// The weekly timetable as the clerk uses it: "&Importa schema" of the monthly window, and the menu's automatic
// compilation through the worker selection dialog, on the generated program folder.

#include "ArchiviProva.h"
#include "DialogoSelezione.h"
#include "RighePresenzeProva.h"
#include "attendance/GrigliaPresenze.h"
#include "attendance/KovFrmPresenze.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "shell/MenuLaterale.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Trova.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// 1 hours (grid row 1), 4 free (grid row 2).
const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {4, 4, {}, u"M"_s, u"S"_s, 0, {}, u"MALATTIA"_s},
};

} // namespace

// Fixture running the whole program over the generated archives `001ARCnn.mdb`. Worker 42 has the
// standard timetable with destination 1 and was hired in 2000. The fake clock is set to 15 May
// 2009, and the main window opens on period 2009/05.
class CompilazioneFinestra : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        {
            // The inner block closes both connections before the main window opens its own.
            Connessione cn04 = ApriConnessione(archivio(4));
            for (const auto& c : Causali)
                ArchiviProva::inserisci(cn04, c);
            // Monday to Friday 8.00, Saturday 4.00, Sunday nothing; reason 1; holidays not filled.
            ASSERT_TRUE(cn04.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, n29, n30, n31, n32, n33, n34, n35, "
                                    "n36, n37, O3) VALUES (42, 'ROSSI', 'MARIO', 8, 8, 8, 8, 8, 4, 0, 44, 1, 0)"_s));
            Connessione cn05 = ApriConnessione(archivio(5));
            ASSERT_TRUE(cn05.esegui(u"INSERT INTO DateDP (CodDipendente, DP267) VALUES (42, '01/01/2000')"_s));
        }
        Fake::orologio().ora = QDateTime(QDate(2009, 5, 15), QTime(10, 0));
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        // The selector takes the period as "yyyy/MM", while stored rows and `PeriodoCorrente` use
        // "MM/yyyy".
        principale_->SelPeriodo()->setPeriodo(u"2009/05"_s);
        principale_->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Unsaved cells a test left are dropped.
        if (KovFrmPresenze* f = KovFrmPresenze::aperta()) {
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            f->cmdPulsanti_Click(1);
            Fake::messaggi().risposte.clear();
        }
        // The window is told to exit before its pointer is released.
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(int numero) const
    {
        // For example, archive 4 is "001ARC04.mdb" in the data folder.
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    void modifica(int numero, const QString& sql)
    {
        // Each change opens its own connection, which is closed on return, so the program reads
        // the change on its next access.
        Connessione cn = ApriConnessione(archivio(numero));
        ASSERT_TRUE(cn.esegui(sql)) << sql.toStdString();
    }
    // Opens the monthly window from the menu and picks worker 42. Returns null when no window
    // opened; otherwise it also stores the grid in `griglia_` for `riga`.
    KovFrmPresenze* apri()
    {
        trovaAzione(principale_.get(), u"mnuInsert(2)"_s)->trigger();
        KovFrmPresenze* f = KovFrmPresenze::aperta();
        if (!f)
            return nullptr;
        griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
        trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
        QApplication::processEvents();
        return f;
    }
    // The answer is queued before the click, so the confirmation question shown by button 3 gets
    // Yes or No from `si`.
    void importa(KovFrmPresenze* f, bool si = true)
    {
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(si ? Servizi::Risposta::Si : Servizi::Risposta::No);
        QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(3)"_s), Qt::LeftButton);
    }
    // A grid row: totals and days joined by "|".
    QString riga(int r) const
    {
        QStringList celle;
        for (int c = GrigliaPresenze::ColonnaOre; c < GrigliaPresenze::Colonne; ++c)
            celle << LeggiCella(griglia_, r, c);
        return celle.join(u'|');
    }

    std::unique_ptr<frmMain> principale_;
    QTableWidget* griglia_ = nullptr;
};

// The changes accumulate, so each case starts from the previous case's archive. A case without a
// warning only repairs the previous fault, so the next case fails for one reason alone. After each
// refusal, grid row 1 must still hold the typed 5.
TEST_F(CompilazioneFinestra, EveryRefusalOfTheSchemaImportIsExplained)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(trova<QPushButton>(f, u"cmdPulsanti(3)"_s)->isEnabled());
    // Day 3 of May is a Sunday, which the timetable leaves empty. If the 5 is still there
    // afterwards, nothing was imported.
    ScriviCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 2, u"5"_s);
    const QString prima = riga(1);
    struct Caso {
        const char* nome;
        int archivio;
        QString sql;
        QString avviso;
    };
    const Caso casi[] = {
        {"no week total", 4, u"UPDATE AnaDP SET n36 = 0 WHERE CodDipendente = 42"_s,
         u"Non è stato specificato nessun orario settimanale!"_s},
        {"no destination", 4, u"UPDATE AnaDP SET n36 = 44, n37 = NULL WHERE CodDipendente = 42"_s,
         u"Non è stata specificata nessuna causale di destinazione!"_s},
        {"a reason without a row", 4, u"UPDATE AnaDP SET n37 = 9 WHERE CodDipendente = 42"_s,
         u"Nessuna causale corrisponde a quella indicata!\nCausale 9"_s},
        {"a reason beyond the table", 4, u"UPDATE AnaDP SET n37 = 150 WHERE CodDipendente = 42"_s,
         u"Nessuna causale corrisponde a quella indicata!\nCausale 150"_s},
        {"no hiring date", 4, u"UPDATE AnaDP SET n37 = 1 WHERE CodDipendente = 42"_s, {}},
        {"no hiring date", 5, u"UPDATE DateDP SET DP267 = NULL WHERE CodDipendente = 42"_s,
         u"Impossibile caricare!\nData di assunzione non specificata!"_s},
        {"hired after", 5, u"UPDATE DateDP SET DP267 = '01/06/2009' WHERE CodDipendente = 42"_s,
         u"Impossibile caricare!\nData di assunzione successiva al periodo di riferimento!"_s},
        {"left before", 5, u"UPDATE DateDP SET DP267 = '01/01/2000', DP268 = '30/04/2009' WHERE CodDipendente = 42"_s,
         u"Impossibile caricare!\nData di cessazione precedente al periodo specificato!"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        modifica(c.archivio, c.sql);
        if (c.avviso.isEmpty())
            continue;
        importa(f);
        // Two messages are expected: the confirmation and then the warning.
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
        EXPECT_EQ(Fake::messaggi().mostrati.at(0).testo, u"Si desidera veramente caricare i dati in modo automatico?"_s);
        EXPECT_EQ(Fake::messaggi().mostrati.at(1).testo, c.avviso);
        EXPECT_EQ(Fake::messaggi().mostrati.at(1).icona, Servizi::Icona::Avviso);
        EXPECT_EQ(riga(1), prima);
    }
}

TEST_F(CompilazioneFinestra, TheSchemaReplacesTheDaysOfTheDestinationRowOnly)
{
    // The Monday is set to 7.20, which the grid must show as "7,33".
    modifica(4, u"UPDATE AnaDP SET n29 = 7.20 WHERE CodDipendente = 42"_s);
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    ScriviCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 2, u"5"_s);    // a Sunday
    ScriviCella(griglia_, 2, GrigliaPresenze::PrimoGiorno + 4, u"M"_s);
    const QString altra = riga(2);

    // Answering No leaves the grid untouched.
    importa(f, false);
    EXPECT_EQ(LeggiCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 2), u"5"_s);

    // Answering Yes replaces every day of row 1. The typed Sunday and 1 May become empty, and the
    // total becomes 177,32.
    importa(f);
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"Si desidera veramente caricare i dati in modo automatico?"_s,
                                                     u"Caricamento schema eseguito!"_s}));
    QStringList attese{u"177,32"_s, u"0"_s};
    for (int g = 1; g <= 31; ++g) {
        const QDate d(2009, 5, g);
        attese << (g == 1 || d.dayOfWeek() == Qt::Sunday ? QString()
                   : d.dayOfWeek() == Qt::Saturday       ? u"4"_s
                   : d.dayOfWeek() == Qt::Monday         ? u"7,33"_s
                                                         : u"8"_s);
    }
    EXPECT_EQ(riga(1), attese.join(u'|'));
    // Row 2, reason 4 with "M" on day 5, is unchanged.
    EXPECT_EQ(riga(2), altra);
}

// Runs the menu's compilation twice. The first time the selection dialog is closed with button 1,
// and nothing is written or said. The second time all workers are picked and confirmed, and worker
// 42 is compiled into archive 9.
TEST_F(CompilazioneFinestra, TheMenuCompilesThePickedWorkers)
{
    ASSERT_TRUE(trovaAzione(principale_.get(), u"mnuInsert(5)"_s)->isEnabled());
    ASSERT_TRUE(principale_->MenuSinistro()->voceAbilitata(2, 4));

    QuandoAperto([](KovFrmSelDip& d) { QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(1)"_s), Qt::LeftButton); });
    trovaAzione(principale_.get(), u"mnuInsert(5)"_s)->trigger();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(RighePresenze(ApriConnessione(archivio(9)), u"05/2009"_s, 42).isEmpty());

    QString titolo;
    QuandoAperto([&titolo](KovFrmSelDip& d) {
        titolo = d.windowTitle();
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdTutte"_s), Qt::LeftButton);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    });
    trovaAzione(principale_.get(), u"mnuInsert(5)"_s)->trigger();
    EXPECT_EQ(titolo, u"Compilazione automatica presenze"_s);
    EXPECT_EQ(KovFrmSelDip::istanza().testoElenco(), u"00042"_s);
    EXPECT_EQ(PeriodoCorrente, u"05/2009"_s);
    EXPECT_EQ(PathARC09, archivio(9));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Operazioni eseguite."_s});
    const QStringList righe = RighePresenze(ApriConnessione(archivio(9)), u"05/2009"_s, 42);
    ASSERT_EQ(righe.size(), 1);
    // The expected start of the row is reason 1, 180 hours and 0 days, then day 1 (the holiday)
    // "0", Saturday 4, Sunday 0 and Monday 8.
    EXPECT_TRUE(righe.first().startsWith(u"1|180|0|0|4|0|8|"_s)) << righe.first().toStdString();
}

// A schema loaded into the grid is unsaved work like typed days: closing asks, and Yes stores it.
TEST_F(CompilazioneFinestra, AnImportedSchemaIsNotDroppedUnasked)
{
    // Cancel keeps the window open and stores nothing. Yes stores the grid and closes the window.
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    importa(f);
    ASSERT_EQ(Fake::messaggi().ultimo(), u"Caricamento schema eseguito!"_s);
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    auto* chiudi = trova<QPushButton>(f, u"cmdPulsanti(1)"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Annulla);
    QTest::mouseClick(chiudi, Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().ultimo(), domanda);
    ASSERT_EQ(KovFrmPresenze::aperta(), f);
    EXPECT_TRUE(RighePresenze(ApriConnessione(archivio(9)), u"05/2009"_s, 42).isEmpty());

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    QTest::mouseClick(chiudi, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(KovFrmPresenze::aperta(), nullptr);
    const QStringList righe = RighePresenze(ApriConnessione(archivio(9)), u"05/2009"_s, 42);
    // Two rows are expected for May, and the first must be reason 1 with the imported days.
    ASSERT_EQ(righe.size(), 2);
    EXPECT_TRUE(righe.first().startsWith(u"1|180|0|0|4|0|8|"_s)) << righe.first().toStdString();
}

// Workers the compilation passes over are named with the reason; a reason the employer's table does not hold
// gets no row; with nothing compiled the run does not say it was done.
TEST_F(CompilazioneFinestra, TheCompilationNamesTheWorkersItPassedOver)
{
    {
        Connessione cn04 = ApriConnessione(archivio(4));
        Connessione cn05 = ApriConnessione(archivio(5));
        // 2 without a destination reason (a new worker), 3 with a reason the table does not hold, 5 hired after
        // the month.
        for (const auto& [codice, causale] : {std::pair{2, 0}, {3, 99}, {5, 1}}) {
            ASSERT_TRUE(cn04.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, n29, n36, n37) "
                                    "VALUES (?, 'NUOVO', 'PERCIPIENTE', 8, 8, ?)"_s,
                                    {codice, causale}));
            ASSERT_TRUE(cn05.esegui(u"INSERT INTO DateDP (CodDipendente, DP267) VALUES (?, ?)"_s,
                                    {codice, codice == 5 ? u"01/06/2009"_s : u"01/01/2000"_s}));
        }
    }
    QuandoAperto([](KovFrmSelDip& d) {
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdTutte"_s), Qt::LeftButton);
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    });
    trovaAzione(principale_.get(), u"mnuInsert(5)"_s)->trigger();
    // "All" lists every worker as five-digit codes in ascending order.
    ASSERT_EQ(KovFrmSelDip::istanza().testoElenco(), u"00002000030000500042"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // Worker 42 was compiled, so the message opens with "Operazioni eseguite.". Each passed-over
    // worker then gets one line, and the icon is still a warning.
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Operazioni eseguite.\n\n"
              "Percipienti non compilati (nessuna causale nell'orario settimanale): 00002\n"
              "Percipienti non compilati (causale 99 non presente nella tabella causali): 00003\n"
              "Percipienti non compilati (data di assunzione successiva al periodo): 00005"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
    const Connessione cn09 = ApriConnessione(archivio(9));
    EXPECT_EQ(RighePresenze(cn09, u"05/2009"_s, 42).size(), 1);
    for (int codice : {2, 3, 5})
        EXPECT_TRUE(RighePresenze(cn09, u"05/2009"_s, codice).isEmpty()) << codice;

    // Nothing compiled: no word of operations done.
    Fake::messaggi().mostrati.clear();
    // Called directly with no progress object, and for the two workers who cannot be compiled.
    CompilaPresenze(u"0000200003"_s, 5, 2009, nullptr);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Nessun percipiente compilato.\n\n"
              "Percipienti non compilati (nessuna causale nell'orario settimanale): 00002\n"
              "Percipienti non compilati (causale 99 non presente nella tabella causali): 00003"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
}
