// Every box the clerk typed in counts before a save, whatever moved the focus: another window opened, a message box
// put up over the window, a move of the program's, or the box not left at all. Each row types into one box family
// of a data window opened from its menu, moves the focus so, saves as the clerk saves ("&Conferma", "C&hiudi" or a
// pick answered Sì, the program's end answered Sì, "Copia su altri percipienti"), and reads the save back from the
// archive: what is stored is what Tab would have left, the window's own leaving (the timetable's totals) included,
// and a value the box refuses stops the save as on leaving it.

#include "controls/CasellaIO.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmANF.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Servizi::Risposta;

// Texts in the failures as texts.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

const QString NonValido = u"DATO NON VALIDO!!!"_s;

enum class Via { AltraFinestra, Messaggio, Programma, NonLasciata };
enum class Salvataggio { Conferma, ChiudiSi, SceltaSi, FineSi, Copia };

// A box typed and left with Tab before the row's own box.
struct Lasciata {
    const char16_t* casella;
    const char16_t* testo;
};

struct Caso {
    const char* nome;
    Lasciata prima;            // a null box: none
    const char16_t* casella;   // typed and not left by the clerk
    const char16_t* testo;
    Via via;
    Salvataggio salvataggio;
    const char16_t* colonne;   // read back for worker 12: "table: columns"
    const char16_t* attesi;    // what the save stores; null: refused, with the box showing `mostrato`
    const char16_t* mostrato;
};

QString testoDi(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

class CaselleSalvate : public ProgrammaProva {
protected:
    void TearDown() override
    {
        chiudiProgramma();
        ProgrammaProva::TearDown();
    }

    // A message box of the program put up over the window while the clerk is in a box: it takes the focus, and
    // gives it back when closed with its OK.
    void messaggio()
    {
        QWidget* prima = QApplication::focusWidget();
        QMessageBox box(QMessageBox::Information, u"Varnel"_s, u"Avviso"_s, QMessageBox::Ok, principale_.get());
        bool presoIlFocus = false;
        QTimer::singleShot(0, &box, [&] {
            QApplication::setActiveWindow(&box);
            QApplication::processEvents();
            QWidget* w = QApplication::focusWidget();
            presoIlFocus = w && w->window() == &box;
            if (presoIlFocus)
                QTest::keyClick(w, Qt::Key_Return);
            else
                box.accept();
        });
        box.exec();
        QApplication::setActiveWindow(principale_.get());
        QApplication::processEvents();
        EXPECT_TRUE(presoIlFocus);
        EXPECT_EQ(QApplication::focusWidget(), prima);
    }
    // The window of the main window's area that holds `finestra` comes forward again, as by its title bar.
    static void riporta(QWidget* finestra)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(finestra->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
    }
    static int contaNonValido() { return static_cast<int>(Fake::messaggi().testi().count(NonValido)); }
};

}   // namespace

// The worker window: the weekly timetable's times and totals, the reason code, the external code, the tax code,
// the name and a date.
TEST_F(CaselleSalvate, TheWorkerWindowStoresWhatTabWouldHaveLeft)
{
    // clang-format off
    const Caso casi[] = {
        {"time, another window, Conferma", {u"HR(1)", u"8"}, u"HR(8)", u"12", Via::AltraFinestra,
         Salvataggio::Conferma, u"AnaDP: n01, n08, n29, n36", u"8|12|4|4", nullptr},
        {"time past 23,59, another window, Conferma", {}, u"HR(3)", u"25", Via::AltraFinestra,
         Salvataggio::Conferma, u"AnaDP: n03, n31, n36", nullptr, u"25,00"},
        {"time, a message box, the program's end Sì", {u"HR(15)", u"14"}, u"HR(22)", u"18,30", Via::Messaggio,
         Salvataggio::FineSi, u"AnaDP: n15, n22, n29, n36", u"14|18,3|4,3|4,3", nullptr},
        {"time with 60 minutes, not left, a pick Sì", {u"HR(2)", u"9"}, u"HR(9)", u"7,60", Via::NonLasciata,
         Salvataggio::SceltaSi, u"AnaDP: n02, n09, n30", nullptr, u"7,60"},
        {"a day's total, the program, Copia su altri percipienti", {}, u"HR(30)", u"6", Via::Programma,
         Salvataggio::Copia, u"AnaDP: n30, n36", u"6|6", nullptr},
        {"time, the program, C&hiudi Sì", {u"HR(7)", u"22"}, u"HR(14)", u"23,59", Via::Programma,
         Salvataggio::ChiudiSi, u"AnaDP: n07, n14, n35, n36", u"22|23,59|1,59|1,59", nullptr},
        {"number, a message box, C&hiudi Sì", {}, u"TN(0)", u"5", Via::Messaggio, Salvataggio::ChiudiSi,
         u"AnaDP: n37", u"5", nullptr},
        {"code, not left, the program's end Sì", {}, u"TM(0)", u"ab12", Via::NonLasciata, Salvataggio::FineSi,
         u"AnaDP: s14", u"AB12", nullptr},
        {"tax code, another window, a pick Sì", {}, u"CF(0)", u"bnc lra 70a41 f205e", Via::AltraFinestra,
         Salvataggio::SceltaSi, u"AnaDP: Cofi", u"BNCLRA70A41F205E", nullptr},
        {"text, the program, Conferma", {}, u"TX(1)", u"LUIGI", Via::Programma, Salvataggio::Conferma,
         u"AnaDP: Nomd", u"LUIGI", nullptr},
        {"date, a message box, Conferma", {}, u"DT(1)", u"31122024", Via::Messaggio, Salvataggio::Conferma,
         u"DateDP: DP268", u"31/12/2024", nullptr},
        {"date that is none, a message box, the program's end Sì", {}, u"DT(0)", u"31/02/2024", Via::Messaggio,
         Salvataggio::FineSi, u"DateDP: DP267", nullptr, u"31/02/2024"},
    };
    // clang-format on
    for (int c : {12, 13}) {
        esegui(u"001ARC04.mdb"_s, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, 'ROSSI', 'MARIO')"_s, {c});
        esegui(u"001ARC05.mdb"_s, u"INSERT INTO DateDP (CodDipendente) VALUES (?)"_s, {c});
        esegui(u"001ARC05.mdb"_s, u"INSERT INTO CodiciDP (CodDipendente) VALUES (?)"_s, {c});
    }
    esegui(u"001ARC04.mdb"_s, u"INSERT INTO TabCauPre (Codi, Caus) VALUES (5, 'ORE ORDINARIE')"_s);
    QString primaDelCaso;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString colonne = QString::fromUtf16(caso.colonne).section(u": "_s, 1);
        const QString tabella = QString::fromUtf16(caso.colonne).section(u": "_s, 0, 0);
        const QString file = tabella == u"AnaDP"_s ? u"001ARC04.mdb"_s : u"001ARC05.mdb"_s;
        const QString lettura = u"SELECT %1 FROM %2 WHERE CodDipendente = 12"_s.arg(colonne, tabella);
        const QString stored = letto(file, lettura);
        Fake::messaggi().mostrati.clear();
        avvia();
        trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
        QApplication::processEvents();
        auto* f = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
        ASSERT_NE(f, nullptr);
        trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(12);
        QApplication::processEvents();
        if (caso.prima.casella) {
            CasellaIO* prima = trova<CasellaIO>(f, QString::fromUtf16(caso.prima.casella));
            digita(prima, QString::fromUtf16(caso.prima.testo));
            QTest::keyClick(prima, Qt::Key_Tab);
            QApplication::processEvents();
        }
        CasellaIO* box = trova<CasellaIO>(f, QString::fromUtf16(caso.casella));
        const QString digitato = QString::fromUtf16(caso.testo);
        digita(box, digitato);

        switch (caso.via) {
        case Via::AltraFinestra:
            principale_->esegui(u"mnuAE"_s, 0);
            QApplication::processEvents();
            riporta(f);
            break;
        case Via::Messaggio: messaggio(); break;
        case Via::Programma: trova<CasellaIO>(f, u"TX(0)"_s)->setFocus(Qt::OtherFocusReason); break;
        case Via::NonLasciata: break;
        }
        QApplication::processEvents();
        ASSERT_EQ(contaNonValido(), 0);

        bool resta = true;   // the window still shows worker 12
        switch (caso.salvataggio) {
        case Salvataggio::Conferma: clicca(trova<QPushButton>(f, u"cmdPulsanti(0)"_s)); break;
        case Salvataggio::ChiudiSi:
            Fake::messaggi().rispondi(Risposta::Si);
            clicca(trova<QPushButton>(f, u"cmdPulsanti(1)"_s));
            resta = !caso.attesi;
            break;
        case Salvataggio::SceltaSi:
            Fake::messaggi().rispondi(Risposta::Si);
            trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(13);
            QApplication::processEvents();
            resta = !caso.attesi;
            break;
        case Salvataggio::FineSi:
            Fake::messaggi().rispondi(Risposta::Si);
            EXPECT_EQ(principale_->Esci(), caso.attesi != nullptr);
            QApplication::processEvents();
            resta = !caso.attesi;
            if (!resta)
                principale_.reset();
            break;
        case Salvataggio::Copia:
            if (caso.attesi)
                QuandoAperto<KovFrmSelDip>([](KovFrmSelDip& dialogo) {
                    QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdTutte"_s), Qt::LeftButton);
                    QTest::mouseClick(trova<QPushButton>(&dialogo, u"cmdPulsanti(0)"_s), Qt::LeftButton);
                });
            clicca(trova<QPushButton>(f, u"cmdPulsanti(5)"_s));
            break;
        }
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        const QString memorizzato = letto(file, lettura);
        if (caso.attesi) {
            EXPECT_EQ(memorizzato, QString::fromUtf16(caso.attesi));
            EXPECT_EQ(contaNonValido(), 0) << Fake::messaggi().testi().join(u" / "_s).toStdString();
            if (caso.salvataggio == Salvataggio::Copia) {
                EXPECT_EQ(letto(file, u"SELECT %1 FROM %2 WHERE CodDipendente = 13"_s.arg(colonne, tabella)),
                          memorizzato);
            }
        } else {
            // Refused as for a box left by the clerk: said once, nothing stored, the text kept and selected.
            EXPECT_EQ(memorizzato, stored);
            EXPECT_EQ(contaNonValido(), 1) << Fake::messaggi().testi().join(u" / "_s).toStdString();
            ASSERT_TRUE(resta);
            EXPECT_EQ(box->text(), testoDi(caso.mostrato));
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->selectedText(), testoDi(caso.mostrato));
        }
        chiudiProgramma();
        // Each row starts from the worker as the fixture left him.
        esegui(u"001ARC04.mdb"_s,
               u"UPDATE AnaDP SET Nomd = 'MARIO', Cofi = NULL, s14 = NULL, n01 = NULL, n02 = NULL, n03 = NULL, "
               u"n07 = NULL, n08 = NULL, n09 = NULL, n14 = NULL, n15 = NULL, n22 = NULL, n29 = NULL, n30 = NULL, "
               u"n31 = NULL, n35 = NULL, n36 = NULL, n37 = NULL"_s);
        esegui(u"001ARC05.mdb"_s, u"UPDATE DateDP SET DP267 = NULL, DP268 = NULL"_s);
    }
}

// The family-allowance calculator looks its band up when a box is left (and reads an empty income as a zero): an
// income typed and not left by the clerk is looked up so before "&Conferma" hands the values back. The calculator
// is a dialog that no menu opens: it is opened through its Init.
TEST_F(CaselleSalvate, TheAllowanceCalculatorLooksUpAnIncomeNotLeft)
{
    cnTab = GetADOcn(QDir(cartellaProgramma()).filePath(u"TirvoTab.mdb"_s));
    ASSERT_TRUE(cnTab.aperta());
    ASSERT_TRUE(cnTab.esegui(u"INSERT INTO ANFTabelle (IDTabella, Anno, numtabella, Descrizione, note) VALUES "
                             "(401, '2024', '21B', 'Dodici componenti', NULL)"_s));
    const double limiti[3][2] = {{0, 10000}, {10000.01, 20000}, {20000.01, 30000}};
    for (int fascia = 1; fascia <= 3; ++fascia) {
        QVariantList valori{401, fascia, limiti[fascia - 1][0], limiti[fascia - 1][1]};
        for (int n = 1; n <= 12; ++n)
            valori << fascia * 100 + n;
        ASSERT_TRUE(cnTab.esegui(u"INSERT INTO ANFAssegni (IDTabella, Fascia, FasciaDA, FasciaA, C1, C2, C3, C4, "
                                 "C5, C6, C7, C8, C9, C10, C11, C12) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?)"_s,
                                 valori));
    }
    const struct {
        const char* nome;
        const char16_t* reddito;
        Via via;
        int fascia;
        double assegno;
        const char16_t* mostrato;
    } casi[] = {
        {"the program", u"25000", Via::Programma, 3, 304, u"25.000,00"},
        {"the program, an empty income", u"", Via::Programma, 1, 104, u"0,00"},
        {"a message box", u"15000", Via::Messaggio, 2, 204, u"15.000,00"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Risposta::Si);
        KovFrmANF f;
        QString mostrato;
        QTimer::singleShot(0, &f, [&] {
            QApplication::setActiveWindow(&f);
            auto* tn = trova<CasellaIO>(&f, u"TN(0)"_s);
            auto* nd = trova<CasellaIO>(&f, u"ND(0)"_s);
            digita(tn, u"4"_s);
            QTest::keyClick(tn, Qt::Key_Tab);
            QApplication::processEvents();
            digita(nd, u"1"_s);   // something to erase, so that an empty income is typed too
            digita(nd, QString::fromUtf16(caso.reddito));
            switch (caso.via) {
            case Via::Programma: trova<QComboBox>(&f, u"Anno"_s)->setFocus(Qt::OtherFocusReason); break;
            case Via::Messaggio: {
                QMessageBox box(QMessageBox::Information, u"Varnel"_s, u"Avviso"_s, QMessageBox::Ok, &f);
                QTimer::singleShot(0, &box, [&box] {
                    QApplication::setActiveWindow(&box);
                    QApplication::processEvents();
                    QWidget* w = QApplication::focusWidget();
                    EXPECT_TRUE(w && w->window() == &box);
                    if (w && w->window() == &box)
                        QTest::keyClick(w, Qt::Key_Return);
                    else
                        box.accept();
                });
                box.exec();
                QApplication::setActiveWindow(&f);
                break;
            }
            case Via::AltraFinestra:
            case Via::NonLasciata: break;
            }
            QApplication::processEvents();
            clicca(trova<QPushButton>(&f, u"cmdPulsanti(0)"_s));
            mostrato = nd->text();
            if (f.isVisible())
                f.cmdPulsanti_Click(1);
        });
        EXPECT_TRUE(f.Init(42));
        EXPECT_EQ(mostrato, QString::fromUtf16(caso.mostrato));
        EXPECT_EQ(f.Fascia(), caso.fascia);
        EXPECT_EQ(f.Componenti(), 4);
        EXPECT_EQ(f.Assegno(), caso.assegno);
        EXPECT_EQ(Fake::messaggi().testi().size(), 1) << Fake::messaggi().testi().join(u" / "_s).toStdString();
    }
    cnTab.chiudi();
    cnTab = Connessione();
}
