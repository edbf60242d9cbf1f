// The monthly attendance window as a clerk meets it: opened from the menu on the generated program folder,
// a worker picked, days typed through the grid's boxes, saved, exported.

#include "ArchiviProva.h"
#include "DialogoSelezione.h"
#include "RighePresenzeProva.h"
#include "attendance/ColoriGiorno.h"
#include "attendance/KovFrmLegenda.h"
#include "attendance/KovFrmPresenze.h"
#include "attendance/KovFrmPresenzeAnnuali.h"
#include "attendance/KovFrmPresenzeENPALS.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "printing/PrnPrv.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/ArchivioDanneggiato.h"
#include "support/ImprontaArchivio.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Record(const char* data, const char* dip, const QByteArray& carattere7, const char* codi, const char* ore,
                  const char* centesimi)
{
    return QByteArray(data) + "00001" + dip + carattere7 + codi + ore + centesimi + QByteArray(94, ' ') + "\r\n";
}

// Reasons of employer 1: 1 hours, 2 holidays locked on F, 3 locked without a character, 4 and 5 free.
const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {2, {}, 2, u"F"_s, u"S"_s, 1, {}, u"FERIE"_s},
    {3, {}, 3, {}, u"S"_s, 1, {}, u"BLOCCATA"_s},
    {4, 4, {}, u"M"_s, u"S"_s, 0, {}, u"MALATTIA"_s},
    {5, 5, {}, {}, u"S"_s, 0, {}, u"PERMESSO"_s},
};

} // namespace

class FinestraPresenze : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        {
            Connessione cn = ApriConnessione(archivio(4));
            ASSERT_TRUE(cn.aperta());
            for (const auto& c : Causali)
                ArchiviProva::inserisci(cn, c);
            ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (42, 'ROSSI', 'MARIO')"_s));
            cn.chiudi();
        }
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->SelPeriodo()->setPeriodo(u"2024/04"_s);   // picked as an item of the list
        principale_->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Unsaved edits a test left are dropped.
        if (KovFrmPresenze* f = KovFrmPresenze::aperta()) {
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            f->cmdPulsanti_Click(1);
            Fake::messaggi().risposte.clear();
        }
        if (principale_)
            principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        AmbienteProgramma::TearDown();
    }

    QString archivio(int numero) const
    {
        return QDir(dirDati()).filePath(u"001ARC%1.mdb"_s.arg(numero, 2, 10, QChar(u'0')));
    }
    KovFrmPresenze* apri(int voce = 2)
    {
        trovaAzione(principale_.get(), u"mnuInsert(%1)"_s.arg(voce))->trigger();
        KovFrmPresenze* f = KovFrmPresenze::aperta();
        if (f) {
            griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
            QApplication::processEvents();
        }
        return f;
    }
    QPushButton* pulsante(int indice) const
    {
        return trova<QPushButton>(KovFrmPresenze::aperta(), u"cmdPulsanti(%1)"_s.arg(indice));
    }
    // Clicks a cell as the user does; the box laid over it, if any.
    QLineEdit* clicca(int riga, int colonna)
    {
        griglia_->scrollTo(griglia_->model()->index(riga, colonna));
        QTest::mouseClick(griglia_->viewport(), Qt::LeftButton, {},
                          griglia_->visualItemRect(griglia_->item(riga, colonna)).center());
        return casellaAperta();
    }
    QLineEdit* casellaAperta() const
    {
        for (const QString& nome : {u"TM(0)"_s, u"ND(0)"_s})
            if (auto* box = griglia_->findChild<QLineEdit*>(nome); box && box->isVisible())
                return box;
        return nullptr;
    }
    QString cella(int riga, int colonna) const { return LeggiCella(griglia_, riga, colonna); }
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }
    QStringList righe(const QString& peri, int dipendente) const
    {
        return RighePresenze(ApriConnessione(archivio(9)), peri, dipendente);
    }

    std::unique_ptr<frmMain> principale_;
    QTableWidget* griglia_ = nullptr;
};

// The main road: a worker's month typed, confirmed and exported.
TEST_F(FinestraPresenze, TypedDaysAreSavedAndExported)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), u"Inserimento presenze su singolo percipiente"_s);
    auto* selDip = trova<IOSelDip>(f, u"SelDip"_s);
    selDip->setCodDipendente(42);
    ASSERT_EQ(selDip->CodDipendente(), 42);

    QLineEdit* box = clicca(1, 4);   // reason 1, day 1
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), u"TM(0)"_s);
    Digita(box, u"7.5"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(1, 4), u"7,5"_s);
    EXPECT_EQ(cella(1, 2), u"7,50"_s);
    box = clicca(2, 5);              // reason 2, day 2
    ASSERT_NE(box, nullptr);
    Digita(box, u"f"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(2, 5), u"F"_s);

    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(ColoreCella(griglia_, 2, 5), Vb::ColoreSistemaSfondoFinestra);   // the marks are gone
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), ColoriGiorno::Festivo);              // Easter Monday

    const QString zeri = u"|0"_s.repeated(29);
    EXPECT_EQ(righe(u"04/2024"_s, 42),
              (QStringList{u"1|7,5|0|7,5"_s + zeri + u"|0"_s, u"2|0|1|0|F"_s + zeri,
                           u"3|0|0|0|0"_s + zeri, u"4|0|0|0|0"_s + zeri, u"5|0|0|0|0"_s + zeri}));

    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(percorso(u"export"_s));
    QDir().mkpath(percorso(u"export"_s));
    trovaAzione(principale_.get(), u"mnuImpExp(0)"_s)->trigger();
    QFile file(QDir(percorso(u"export"_s)).filePath(u"001LU-202404.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Record("20240401", "00042", QByteArray(7, ' '), "01", "00007", "50")
                                  + Record("20240402", "00042", "F      ", "02", "00000", "00"));
}

// The attendance archive damaged after the window read it, as a failing disk does: the save and the export of the
// exchange file say the file, the damage and the ways out in one box, and write nothing into it.
class PresenzeGuastateDopoLApertura : public FinestraPresenze,
                                      public ::testing::WithParamInterface<ArchivioDanneggiato::Caso> {};

INSTANTIATE_TEST_SUITE_P(Danni, PresenzeGuastateDopoLApertura,
                         ::testing::Values(ArchivioDanneggiato::Caso{"aHeaderThatIsNoDatabases",
                                                                     ArchivioDanneggiato::Danno::IntestazioneGuasta},
                                           ArchivioDanneggiato::Caso{"aMalformedSchema",
                                                                     ArchivioDanneggiato::Danno::SchemaMalformato}),
                         ArchivioDanneggiato::Nome);

TEST_P(PresenzeGuastateDopoLApertura, TheSaveAndTheExportSayItInOneBox)
{
    ArchivioDanneggiato::ConRighe(archivio(9));
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    Digita(box, u"8"_s);
    Premi(box, Qt::Key_Return);
    ArchivioDanneggiato::Danneggia(archivio(9), GetParam().danno);
    const QByteArray danneggiato = contenuto(archivio(9));
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio(9));

    principale_->stBarMsg(QString());
    Fake::messaggi().mostrati.clear();
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{parole});
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(contenuto(archivio(9)), danneggiato);

    const QString cartella = percorso(u"export"_s);
    QDir().mkpath(cartella);
    Fake::messaggi().mostrati.clear();
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(cartella);
    trovaAzione(principale_.get(), u"mnuImpExp(0)"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"Si desidera veramente eseguire l'esportazione?\nI dati "
                                                     u"esistenti verranno sovrascritti."_s,
                                                     parole}));
    EXPECT_EQ(QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(contenuto(archivio(9)), danneggiato);
}

// The attendance archive sound at the window's opening (header and schema), with rows the window reads spoilt: the
// table's one page, met by the read of worker 1's month at the opening, or the page of ROSSI's month, met when he
// is picked after worker 1's month was edited (after the question on the edit). One box says the file and the
// damage; no window is left on a month it could not read, and the file stays as it was.
struct CasoMeseIlleggibile {
    const char* nome;
    bool allApertura;
};

inline void PrintTo(const CasoMeseIlleggibile& c, std::ostream* os) { *os << c.nome; }

class PresenzeMeseIlleggibile : public FinestraPresenze, public ::testing::WithParamInterface<CasoMeseIlleggibile> {};

INSTANTIATE_TEST_SUITE_P(Danni, PresenzeMeseIlleggibile,
                         ::testing::Values(CasoMeseIlleggibile{"theTablesPageAtTheOpening", true},
                                           CasoMeseIlleggibile{"aLaterWorkersPageAtAPick", false}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_P(PresenzeMeseIlleggibile, NoWindowIsLeftOnAMonthItCouldNotRead)
{
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 1, 1, {{2, u"8"_s}}, 8, 1);
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 42, 1, {{3, u"7"_s}}, 7, 1);
    }
    if (GetParam().allApertura)
        ArchivioDanneggiato::GuastaTabella(archivio(9), u"GesPresenzeLU"_s);
    else
        ArchivioDanneggiato::GuastaMeseDipendente(archivio(9), u"04/2024"_s, 42);
    const QByteArray danneggiato = contenuto(archivio(9));
    const QString parole = TestoArchivioPresenzeDanneggiato(archivio(9));
    principale_->show();
    QApplication::processEvents();

    KovFrmPresenze* f = apri();
    if (GetParam().allApertura) {
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{parole});
    } else {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{});
        EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 1), u"8"_s);
        QLineEdit* box = clicca(1, GrigliaPresenze::PrimoGiorno + 4);
        ASSERT_NE(box, nullptr);
        Digita(box, u"6"_s);
        Premi(box, Qt::Key_Return);
        Fake::messaggi().rispondi(Servizi::Risposta::No);
        trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
        QApplication::processEvents();
        EXPECT_EQ(Fake::messaggi().testi(),
                  (QStringList{u"I dati sono stati modificati.\nSalvare le modifiche?"_s, parole}));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(KovFrmPresenze::aperta(), nullptr);
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->Toolbar1()->isEnabled());
    EXPECT_EQ(contenuto(archivio(9)), danneggiato);
}

// Another clerk saves the same worker's month after this window loaded it: the save asks before replacing it.
TEST_F(FinestraPresenze, AMonthSavedByAnotherUserSinceTheLoadIsNotReplacedWithoutAsking)
{
    const QString domanda = u"Il mese è stato modificato da un altro utente dopo il caricamento. Sovrascrivere?"_s;
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
    QLineEdit* box = clicca(1, 4);
    ASSERT_NE(box, nullptr);
    Digita(box, u"8"_s);
    Premi(box, Qt::Key_Return);
    {
        Connessione altro = ApriConnessione(archivio(9));
        ASSERT_TRUE(altro.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, tvmor, tvmgg, g03) "
                                 "VALUES ('04/2024', 42, 2, 0, 1, 'F')"_s));
    }
    const QString zeri = u"|0"_s.repeated(29);
    const QStringList suoi = righe(u"04/2024"_s, 42);
    ASSERT_EQ(suoi.size(), 1);

    // No: his month stays, the typed day stays in the grid, still to be saved.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{domanda});
    EXPECT_NE(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(righe(u"04/2024"_s, 42), suoi);
    EXPECT_EQ(cella(1, 4), u"8"_s);
    EXPECT_EQ(ColoreCella(griglia_, 1, 4), ColoreModificato);

    // Yes: the window's month replaces his.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{domanda, domanda}));
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    EXPECT_EQ(righe(u"04/2024"_s, 42),
              (QStringList{u"1|8|0|8"_s + zeri + u"|0"_s, u"2|0|0|0|0"_s + zeri, u"3|0|0|0|0"_s + zeri,
                           u"4|0|0|0|0"_s + zeri, u"5|0|0|0|0"_s + zeri}));

    // What the window saved is what it has loaded: saving again asks nothing.
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);

    // Another worker picked meanwhile is read afresh: his month saved by nobody else asks nothing either.
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(1);
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
}

// What the day and total boxes accept, and what they do to the cell and the row's totals.
TEST_F(FinestraPresenze, DayBoxesFollowTheReasonsRules)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    struct Caso {
        const char* nome;
        int riga;
        int giorno;
        QString digitato;
        QString cella;          // the cell afterwards
        QString ore, giorni;    // the row's totals afterwards
        bool rifiutato = false;
    };
    const Caso casi[] = {
        {"point becomes comma", 1, 2, u"7.5"_s, u"7,5"_s, u"7,50"_s, u"0"_s},
        {"whole hours", 1, 3, u"8"_s, u"8"_s, u"15,50"_s, u"0"_s},
        {"lower-case F is upper-cased", 2, 2, u"f"_s, u"F"_s, u"0"_s, u"1,00"_s},
        {"locked reason refuses another value", 2, 3, u"8"_s, QString(), u"0"_s, u"1,00"_s, true},
        {"locked reason without character refuses all", 3, 2, u"X"_s, QString(), u"0"_s, u"0"_s, true},
        {"free reason takes any text", 4, 2, u"m"_s, u"M"_s, u"0"_s, u"1,00"_s},
        {"h:mm reads as hours", 5, 2, u"8:30"_s, u"8,5"_s, u"8,50"_s, u"0"_s},
        {"minutes are rounded to hundredths", 5, 3, u"8:20"_s, u"8,33"_s, u"16,83"_s, u"0"_s},
        {"hours below 0 refused", 5, 4, u"-2"_s, QString(), u"16,83"_s, u"0"_s, true},
        {"hours above 24 refused", 5, 5, u"30"_s, QString(), u"16,83"_s, u"0"_s, true},
        {"a time past 24 refused", 5, 6, u"24:30"_s, QString(), u"16,83"_s, u"0"_s, true},
        {"minutes past 59 refused", 5, 7, u"7:75"_s, QString(), u"16,83"_s, u"0"_s, true},
        {"24 hours taken", 5, 8, u"24"_s, u"24"_s, u"40,83"_s, u"0"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QLineEdit* box = clicca(c.riga, GrigliaPresenze::PrimoGiorno + c.giorno - 1);
        ASSERT_NE(box, nullptr);
        box->clear();
        Digita(box, c.digitato);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(cella(c.riga, GrigliaPresenze::PrimoGiorno + c.giorno - 1), c.cella);
        if (c.rifiutato) {
            EXPECT_EQ(stato(), u"Valore non valido!"_s);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(ColoreSfondo(box), GrigliaPresenze::ColoreRifiuto);
            EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno + c.giorno - 1);
            // Emptying the box lets it go.
            box->clear();
            Premi(box, Qt::Key_Return);
            EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno + c.giorno);
        } else {
            EXPECT_EQ(ColoreCella(griglia_, c.riga, GrigliaPresenze::PrimoGiorno + c.giorno - 1), ColoreModificato);
        }
        EXPECT_EQ(cella(c.riga, 2), c.ore);
        EXPECT_EQ(cella(c.riga, 3), c.giorni);
    }

    // Ctrl+Shift with any key puts the reason's character into the box; leaving it confirms.
    QLineEdit* box = clicca(2, GrigliaPresenze::PrimoGiorno + 9);
    ASSERT_NE(box, nullptr);
    Premi(box, Qt::Key_Q, {}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box->text(), u"F"_s);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 9), u"F"_s);
    EXPECT_EQ(cella(2, 3), u"2,00"_s);

    // An emptied day clears the cell; an unchanged box marks nothing but still recomputes the totals.
    box = clicca(2, GrigliaPresenze::PrimoGiorno + 1);
    ASSERT_NE(box, nullptr);
    box->clear();
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 1), QString());
    EXPECT_EQ(cella(2, 3), u"1,00"_s);
    ScriviCella(griglia_, 1, 2, u"99"_s);
    ImpostaColoreCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 4, 0);
    box = clicca(1, GrigliaPresenze::PrimoGiorno + 4);
    ASSERT_NE(box, nullptr);
    Premi(box, Qt::Key_Return);
    EXPECT_EQ(ColoreCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 4), 0u);
    EXPECT_EQ(cella(1, 2), u"15,50"_s);

    // The headers of the cell being edited are highlighted, the previous ones given back.
    EXPECT_EQ(ColoreCella(griglia_, 0, GrigliaPresenze::PrimoGiorno + 5), GrigliaPresenze::ColoreEvidenziato);
    EXPECT_EQ(ColoreCella(griglia_, 1, 0), GrigliaPresenze::ColoreEvidenziato);
    EXPECT_EQ(ColoreCella(griglia_, 2, 0), Vb::ColoreSistemaPulsante);
    EXPECT_EQ(ColoreCella(griglia_, 0, GrigliaPresenze::PrimoGiorno + 1), Vb::ColoreSistemaPulsante);
}

// Every way out of a day box keeps what was typed: the value reaches its cell (marked, the row's totals
// recomputed) before the key moves the grid as it does on the grid itself; the save stores it.
TEST_F(FinestraPresenze, EveryWayOutOfADayBoxKeepsWhatWasTyped)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
    const int g = GrigliaPresenze::PrimoGiorno;
    struct Caso {
        const char* nome;
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        int giorno;            // typed into this day of reason 4 (row 4)
        int riga, colonna;     // the current cell afterwards
    };
    const Caso casi[] = {
        {"Tab", Qt::Key_Tab, {}, 2, 4, g + 2},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 4, 4, g + 2},
        {"Up", Qt::Key_Up, {}, 6, 3, g + 5},
        {"Down", Qt::Key_Down, {}, 8, 5, g + 7},
        {"PageUp", Qt::Key_PageUp, {}, 10, 1, g + 9},
        {"PageDown", Qt::Key_PageDown, {}, 12, 5, g + 11},
    };
    QMap<int, QString> attesi;   // day -> stored text
    double ore = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QLineEdit* box = clicca(4, g + c.giorno - 1);
        ASSERT_NE(box, nullptr);
        const QString valore = QString::number(attesi.size() + 1);
        QTest::keyClicks(box, valore);
        QTest::keyClick(QApplication::focusWidget(), c.tasto, c.modificatori);
        attesi.insert(c.giorno, valore);
        ore += valore.toDouble();
        EXPECT_EQ(cella(4, g + c.giorno - 1), valore);
        EXPECT_EQ(ColoreCella(griglia_, 4, g + c.giorno - 1), ColoreModificato);
        EXPECT_EQ(cella(4, 2), Vb::Format(ore, u"0.00"_s));
        EXPECT_EQ(griglia_->currentRow(), c.riga);
        EXPECT_EQ(griglia_->currentColumn(), c.colonna);
        // The key's move opens the box of the day it reached.
        QLineEdit* nuova = casellaAperta();
        ASSERT_NE(nuova, nullptr);
        EXPECT_TRUE(nuova->hasFocus());
        EXPECT_EQ(nuova->text(), cella(c.riga, c.colonna));
        QTest::keyClick(nuova, Qt::Key_Escape);
        EXPECT_EQ(casellaAperta(), nullptr);
    }

    // A click on another cell.
    QLineEdit* box = clicca(4, g + 13);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, u"7"_s);
    box = clicca(1, g + 20);
    attesi.insert(14, u"7"_s);
    EXPECT_EQ(cella(4, g + 13), u"7"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(griglia_->currentRow(), 1);
    QTest::keyClick(box, Qt::Key_Escape);

    // Esc gives the cell back its value; a box left by a button reaches its cell before the save.
    box = clicca(4, g + 13);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, u"9"_s);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(cella(4, g + 13), u"7"_s);
    box = clicca(4, g + 15);
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, u"8"_s);
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    attesi.insert(16, u"8"_s);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);

    QStringList giorni;
    for (int d = 1; d <= 31; ++d)
        giorni << attesi.value(d, u"0"_s);
    const QStringList memorizzate = righe(u"04/2024"_s, 42);
    ASSERT_EQ(memorizzate.size(), 5);
    EXPECT_EQ(memorizzate.at(3), u"4|36|0|"_s + giorni.join(u'|'));
}

// Unsaved days are never dropped unasked: closing the window or picking another worker asks whether to save;
// Yes saves as "&Conferma" does (a save that fails keeps the window and the worker), No drops the edits,
// Cancel stays. Without edits nothing is asked.
TEST_F(FinestraPresenze, UnsavedDaysAreNeverDroppedUnasked)
{
    {
        Connessione cn = ApriConnessione(archivio(4));
        ASSERT_TRUE(cn.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (43, 'VERDI', 'LUCA')"_s));
    }
    const QString domanda = u"I dati sono stati modificati.\nSalvare le modifiche?"_s;
    const int giorno3 = GrigliaPresenze::PrimoGiorno + 2;
    const auto apriSu42 = [&] {
        KovFrmPresenze* f = apri();
        if (f)
            trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
        return f;
    };
    const auto scrivi = [&](const QString& testo) {
        QLineEdit* box = clicca(1, giorno3);
        ASSERT_NE(box, nullptr);
        QTest::keyClicks(box, testo);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(cella(1, giorno3), testo);
    };
    const auto guasto = [&](bool attivo) {
        Connessione cn = ApriConnessione(archivio(9));
        ASSERT_TRUE(cn.esegui(attivo ? u"CREATE TRIGGER guasto BEFORE INSERT ON GesPresenzeLU BEGIN "
                                       "SELECT RAISE(ABORT, 'guasto'); END"_s
                                     : u"DROP TRIGGER guasto"_s));
    };

    struct Caso {
        const char* nome;
        bool modifica;
        std::optional<Servizi::Risposta> risposta;   // none: nothing is asked
        bool saveFails = false;
        bool chiusa;      // the window is gone
        bool salvata;     // worker 42's month is stored with the typed day
    };
    const Caso chiusure[] = {
        {"nothing typed", false, std::nullopt, false, true, false},
        {"No drops the day", true, Servizi::Risposta::No, false, true, false},
        {"Cancel stays", true, Servizi::Risposta::Annulla, false, false, false},
        {"Yes with a failing save stays", true, Servizi::Risposta::Si, true, false, false},
        {"Yes saves, then closes", true, Servizi::Risposta::Si, false, true, true},
    };
    for (const Caso& c : chiusure) {
        SCOPED_TRACE(c.nome);
        KovFrmPresenze* f = apriSu42();
        ASSERT_NE(f, nullptr);
        if (c.modifica)
            scrivi(u"8"_s);
        if (c.saveFails)
            guasto(true);
        Fake::messaggi().mostrati.clear();
        if (c.risposta)
            Fake::messaggi().rispondi(*c.risposta);
        QPointer<KovFrmPresenze> finestra = f;
        QTest::mouseClick(pulsante(1), Qt::LeftButton);
        QApplication::processEvents();
        if (c.saveFails)
            guasto(false);
        if (c.risposta) {
            ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
            const Servizi::Messaggio& m = Fake::messaggi().mostrati.first();
            EXPECT_EQ(m.testo, domanda);
            EXPECT_EQ(m.pulsanti, Servizi::Pulsanti::SiNoAnnulla);
            EXPECT_EQ(m.icona, Servizi::Icona::Domanda);
            EXPECT_EQ(m.titolo, u"Inserimento presenze su singolo percipiente"_s);
        } else {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        }
        EXPECT_EQ(finestra.isNull() || KovFrmPresenze::aperta() == nullptr, c.chiusa);
        const QStringList memorizzate = righe(u"04/2024"_s, 42);
        EXPECT_EQ(!memorizzate.isEmpty() && memorizzate.first().contains(u"|0|0|8|"_s), c.salvata);
        if (!c.chiusa) {
            EXPECT_EQ(cella(1, giorno3), u"8"_s);
            Fake::messaggi().rispondi(Servizi::Risposta::No);
            QTest::mouseClick(pulsante(1), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(KovFrmPresenze::aperta(), nullptr);
        }
        Connessione cn = ApriConnessione(archivio(9));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU"_s));
    }

    // Another worker picked: the same question; Cancel and a failing save keep the worker shown.
    const Caso cambi[] = {
        {"No loads the other worker", true, Servizi::Risposta::No, false, false, false},
        {"Cancel keeps the worker", true, Servizi::Risposta::Annulla, false, false, false},
        {"Yes with a failing save keeps the worker", true, Servizi::Risposta::Si, true, false, false},
        {"Yes saves, then loads the other worker", true, Servizi::Risposta::Si, false, false, true},
    };
    KovFrmPresenze* f = apriSu42();
    ASSERT_NE(f, nullptr);
    auto* selDip = trova<IOSelDip>(f, u"SelDip"_s);
    for (const Caso& c : cambi) {
        SCOPED_TRACE(c.nome);
        scrivi(u"8"_s);
        if (c.saveFails)
            guasto(true);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(*c.risposta);
        selDip->setCodDipendente(43);
        QApplication::processEvents();
        if (c.saveFails)
            guasto(false);
        ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
        EXPECT_EQ(Fake::messaggi().mostrati.first().testo, domanda);
        const bool resta = *c.risposta == Servizi::Risposta::Annulla || c.saveFails;
        EXPECT_EQ(selDip->CodDipendente(), resta ? 42 : 43);
        EXPECT_EQ(cella(1, giorno3), resta ? u"8"_s : QString());
        const QStringList memorizzate = righe(u"04/2024"_s, 42);
        EXPECT_EQ(!memorizzate.isEmpty() && memorizzate.first().contains(u"|0|0|8|"_s), c.salvata);
        // Back to worker 42 without edits: nothing is asked.
        if (!resta) {
            Fake::messaggi().mostrati.clear();
            selDip->setCodDipendente(42);
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
            EXPECT_EQ(cella(1, giorno3), c.salvata ? u"8"_s : QString());
        } else {
            QLineEdit* box = clicca(1, giorno3);
            ASSERT_NE(box, nullptr);
            box->clear();
            QTest::keyClick(box, Qt::Key_Return);
        }
        Connessione cn = ApriConnessione(archivio(9));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM GesPresenzeLU"_s));
        selDip->setCodDipendente(43);
        selDip->setCodDipendente(42);
        ASSERT_EQ(cella(1, giorno3), QString());
    }
}

TEST_F(FinestraPresenze, EnterRunsAcrossTheDaysOfTheMonthThenToTheTotalsOfTheNextRow)
{
    for (const auto& [periodo, giorni] : {std::pair{u"2024/04"_s, 30}, {u"2024/05"_s, 31}, {u"2024/02"_s, 29}}) {
        SCOPED_TRACE(periodo.toStdString());
        principale_->SelPeriodo()->setPeriodo(periodo);
        KovFrmPresenze* f = apri();
        ASSERT_NE(f, nullptr);
        const int ultimo = GrigliaPresenze::PrimoGiorno + giorni - 1;
        QLineEdit* box = clicca(1, ultimo);
        ASSERT_NE(box, nullptr);
        // The last day is in view beside the fixed columns, which stay where they are.
        auto* fisse = griglia_->findChild<QTableView*>(u"GridColonneFisse"_s);
        ASSERT_NE(fisse, nullptr);
        EXPECT_GT(griglia_->horizontalScrollBar()->value(), 0);
        EXPECT_GE(box->geometry().left(), fisse->geometry().right());
        EXPECT_EQ(fisse->columnWidth(1), griglia_->columnWidth(1));
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(griglia_->currentRow(), 2);
        EXPECT_EQ(griglia_->currentColumn(), 2);
        box = casellaAperta();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), u"ND(0)"_s);
        // The totals' box lies on the fixed columns, over its cell.
        EXPECT_EQ(griglia_->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(box->parentWidget(), fisse->viewport());
        EXPECT_TRUE(fisse->visualRect(fisse->model()->index(2, 2)).contains(box->geometry().center()));
        Digita(box, u"7.5"_s);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(cella(2, 2), u"7,50"_s);
        EXPECT_EQ(griglia_->currentColumn(), 3);
        box = casellaAperta();
        ASSERT_NE(box, nullptr);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno);
        EXPECT_EQ(casellaAperta()->objectName(), u"TM(0)"_s);
        // From the last row Enter goes back to the first.
        box = clicca(5, ultimo);
        ASSERT_NE(box, nullptr);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(griglia_->currentRow(), 1);
        EXPECT_EQ(griglia_->currentColumn(), 2);
        Premi(casellaAperta(), Qt::Key_Escape);
        f->cmdPulsanti_Click(1);
        QApplication::processEvents();
    }
}

// A refused value stays selected in its box, as a box just opened does: the next key replaces it, in the day
// boxes and in the totals' box (reached as the clerk does, by Enter past the last day of the row above).
TEST_F(FinestraPresenze, AfterARefusedValueTheNextKeyReplacesIt)
{
    ASSERT_NE(apri(), nullptr);
    const int ultimo = GrigliaPresenze::PrimoGiorno + 29;   // 30 April
    struct Caso {
        const char* nome;
        int riga, colonna;
        QString rifiutato, tasto, cella;
    };
    const Caso casi[] = {
        {"hours above 24", 5, GrigliaPresenze::PrimoGiorno + 3, u"30"_s, u"8"_s, u"8"_s},
        {"another value in a locked reason", 2, GrigliaPresenze::PrimoGiorno + 3, u"8"_s, u"F"_s, u"F"_s},
        {"a total that rounds to nothing", 5, GrigliaPresenze::ColonnaOre, u"0,001"_s, u"9"_s, u"9,00"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QLineEdit* box = nullptr;
        if (c.colonna == GrigliaPresenze::ColonnaOre) {
            box = clicca(c.riga - 1, ultimo);
            ASSERT_NE(box, nullptr);
            Premi(box, Qt::Key_Return);
            box = casellaAperta();
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(griglia_->currentColumn(), c.colonna);
        } else {
            box = clicca(c.riga, c.colonna);
        }
        ASSERT_NE(box, nullptr);
        box->clear();
        Digita(box, c.rifiutato);
        Premi(box, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(box->selectedText(), box->text());
        Digita(box, c.tasto);
        EXPECT_EQ(box->text(), c.tasto);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(cella(c.riga, c.colonna), c.cella);
        if (QLineEdit* aperta = casellaAperta())
            Premi(aperta, Qt::Key_Escape);
    }
}

// A total typed over the days never stays on screen as if it were saved: one worker's save shows the totals
// stored (the sum of the days), a save of many the totals of the days shown.
TEST_F(FinestraPresenze, AfterTheSaveTheTotalsShownAreTheOnesKept)
{
    const int ultimo = GrigliaPresenze::PrimoGiorno + 29;   // 30 April
    for (const bool multiplo : {false, true}) {
        SCOPED_TRACE(multiplo ? "multiple" : "single");
        if (multiplo) {
            // The worker among those the multiple save offers; the single save has stored his month already.
            ASSERT_TRUE(ApriConnessione(archivio(5)).esegui(u"INSERT INTO DateDP (CodDipendente) VALUES (42)"_s));
            ASSERT_TRUE(ApriConnessione(archivio(9)).esegui(u"DELETE FROM GesPresenzeLU"_s));
        }
        trovaAzione(principale_.get(), multiplo ? u"mnuInsert(3)"_s : u"mnuInsert(2)"_s)->trigger();
        KovFrmPresenze* f = KovFrmPresenze::aperta();
        ASSERT_NE(f, nullptr);
        griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
        QApplication::processEvents();
        if (!multiplo)
            trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
        QLineEdit* box = clicca(5, GrigliaPresenze::PrimoGiorno + 1);
        ASSERT_NE(box, nullptr);
        Digita(box, u"8"_s);
        Premi(box, Qt::Key_Return);
        // Enter past the last day of the row above opens this row's "Tot ore".
        box = clicca(4, ultimo);
        ASSERT_NE(box, nullptr);
        Premi(box, Qt::Key_Return);
        box = casellaAperta();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(griglia_->currentColumn(), GrigliaPresenze::ColonnaOre);
        Digita(box, u"99"_s);
        Premi(box, Qt::Key_Return);
        ASSERT_EQ(cella(5, GrigliaPresenze::ColonnaOre), u"99,00"_s);
        if (QLineEdit* aperta = casellaAperta())
            Premi(aperta, Qt::Key_Escape);
        if (multiplo) {
            QuandoAperto([](KovFrmSelDip& d) {
                QTest::mouseClick(trova<QPushButton>(&d, u"cmdTutte"_s), Qt::LeftButton);
                QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s), Qt::LeftButton);
            });
            Fake::messaggi().rispondi(Servizi::Risposta::No);   // every reason of the schema replaced
        }
        principale_->stBarMsg(QString());
        QTest::mouseClick(pulsante(0), Qt::LeftButton);
        ASSERT_EQ(stato(), u"Registrazione eseguita."_s);
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        // Code, hours and days of reason 5 as stored.
        EXPECT_EQ(righe(u"04/2024"_s, 42).filter(QRegularExpression(u"^5\\|"_s)).value(0).section(u'|', 0, 2),
                  u"5|8|0"_s);
        EXPECT_EQ(cella(5, GrigliaPresenze::ColonnaOre), multiplo ? u"8,00"_s : u"8"_s);
        EXPECT_FALSE(f->modificata());
        f->cmdPulsanti_Click(1);
        QApplication::processEvents();
    }
}

TEST_F(FinestraPresenze, FixedColumnsAndHiddenDaysTakeNoBox)
{
    principale_->SelPeriodo()->setPeriodo(u"2024/02"_s);
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, GrigliaPresenze::PrimoGiorno);
    ASSERT_NE(box, nullptr);
    Premi(box, Qt::Key_Return);
    // A click on code, reason or totals leaves the box and moves nothing; the grid keeps the focus.
    for (int colonna : {0, 1, 2, 3}) {
        clicca(2, colonna);
        EXPECT_EQ(griglia_->currentRow(), 1) << colonna;
        EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno + 1) << colonna;
        EXPECT_EQ(casellaAperta(), nullptr);
    }
    EXPECT_TRUE(griglia_->hasFocus());
    // Enter on the grid goes one row down and opens the box there.
    Premi(griglia_, Qt::Key_Return);
    EXPECT_EQ(griglia_->currentRow(), 2);
    box = casellaAperta();
    ASSERT_NE(box, nullptr);
    // The arrows on the grid stop at day 1.
    clicca(2, 1);
    griglia_->setCurrentCell(2, GrigliaPresenze::PrimoGiorno);
    clicca(2, 1);
    QTest::keyClick(griglia_, Qt::Key_Left);
    EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno);
    // No box over a day February does not have.
    clicca(2, 1);
    EXPECT_TRUE(griglia_->isColumnHidden(GrigliaPresenze::PrimoGiorno + 29));
    griglia_->setCurrentCell(2, GrigliaPresenze::PrimoGiorno + 29);
    EXPECT_EQ(casellaAperta(), nullptr);
}

// The grid reached from another control, by Tab or by a click that moves no cell, shows its current cell
// with the box open: the first key typed is kept.
TEST_F(FinestraPresenze, TheFirstKeyTypedAfterEnteringTheGridIsKept)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    auto* selDip = trova<IOSelDip>(f, u"SelDip"_s);
    selDip->setCodDipendente(42);
    // The focus in the picker's last control.
    const auto nelPicker = [&] {
        QWidget* ultimo = nullptr;
        for (QWidget* w : selDip->findChildren<QWidget*>())
            if (w->isVisible() && w->focusPolicy() & Qt::TabFocus)
                ultimo = w;
        ASSERT_NE(ultimo, nullptr);
        ultimo->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    };

    nelPicker();
    for (int i = 0; i < 5 && selDip->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QLineEdit* box = casellaAperta();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(griglia_->currentRow(), 1);
    EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno), u"8"_s);

    // Back to the picker, then a click on the grid's reason column: the current cell (day 2, where Enter went)
    // opens, and the click moves nothing.
    nelPicker();
    ASSERT_EQ(casellaAperta(), nullptr);
    clicca(3, 1);
    QApplication::processEvents();
    box = casellaAperta();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(griglia_->currentRow(), 1);
    EXPECT_EQ(griglia_->currentColumn(), GrigliaPresenze::PrimoGiorno + 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    QTest::mouseClick(pulsante(0), Qt::LeftButton);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);

    EXPECT_EQ(righe(u"04/2024"_s, 42).value(0), u"1|13|0|8|5"_s + u"|0"_s.repeated(29));
}

TEST_F(FinestraPresenze, PickingAWorkerLoadsHisMonth)
{
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 42, 2, {{3, u"F"_s}, {4, u"0"_s}}, 0, 1);
    }
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 2), QString());   // worker 1
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(42);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 2), u"F"_s);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 3), QString());
    EXPECT_EQ(cella(2, 3), u"1"_s);
    trova<IOSelDip>(f, u"SelDip"_s)->setCodDipendente(1);
    EXPECT_EQ(cella(2, GrigliaPresenze::PrimoGiorno + 2), QString());
}

TEST_F(FinestraPresenze, AzzeraThenChiudiLeavesTheArchiveUnchanged)
{
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 1, 1, {{3, u"8"_s}}, 8, 0);
    }
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 2), u"8"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    QTest::mouseClick(pulsante(2), Qt::LeftButton);
    EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 2), u"8"_s);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    QTest::mouseClick(pulsante(2), Qt::LeftButton);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera veramente eseguire la cancellazione?\nLa cancellazione sarà "
                                         "definitiva solo dopo la conferma."_s);
    EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 2), QString());
    EXPECT_EQ(cella(1, 2), QString());
    EXPECT_EQ(cella(1, 1), u"ORE ORDINARIE"_s);
    // The cleared grid is unsaved: closing asks, and No drops it.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    QTest::mouseClick(pulsante(1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().ultimo(), u"I dati sono stati modificati.\nSalvare le modifiche?"_s);
    EXPECT_EQ(KovFrmPresenze::aperta(), nullptr);
    EXPECT_EQ(righe(u"04/2024"_s, 1).size(), 1);
    EXPECT_TRUE(righe(u"04/2024"_s, 1).first().startsWith(u"1|8|0|||8|"_s));
}

// A save that fails keeps the grid and its marks and says nothing of success.
TEST_F(FinestraPresenze, AFailedSaveKeepsTheMarksAndTheArchive)
{
    const QString inneschi[] = {
        u"CREATE TRIGGER guasto BEFORE INSERT ON GesPresenzeLU WHEN (SELECT count(*) FROM GesPresenzeLU "
        "WHERE Peri = NEW.Peri AND CodDipendente = NEW.CodDipendente) >= 4 BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s,
        u"CREATE TRIGGER guasto BEFORE UPDATE ON GesPresenzeLU BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s,
    };
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    QLineEdit* box = clicca(1, GrigliaPresenze::PrimoGiorno + 2);
    ASSERT_NE(box, nullptr);
    Digita(box, u"8"_s);
    Premi(box, Qt::Key_Return);
    for (const QString& innesco : inneschi) {
        {
            Connessione cn = ApriConnessione(archivio(9));
            (void)cn.esegui(u"DROP TRIGGER IF EXISTS guasto"_s);
            ASSERT_TRUE(cn.esegui(innesco));
        }
        Fake::messaggi().mostrati.clear();
        trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->clear();
        f->cmdPulsanti_Click(0);
        EXPECT_EQ(stato(), QString());
        EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
        EXPECT_EQ(ColoreCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 2), ColoreModificato);
        EXPECT_TRUE(righe(u"04/2024"_s, 1).isEmpty());
    }
}

TEST_F(FinestraPresenze, WithoutWorkersTheSaveIsRefused)
{
    {
        Connessione cn = ApriConnessione(archivio(4));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM AnaDP"_s));
    }
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(trova<IOSelDip>(f, u"SelDip"_s)->CodDipendente(), 0);
    EXPECT_FALSE(f->SalvaDatiPercipienti());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun percipiente selezionato!"_s);
    EXPECT_TRUE(righe(u"04/2024"_s, 0).isEmpty());
}

TEST_F(FinestraPresenze, TheWindowLocksSelectorsAndSideMenuWhileOpen)
{
    principale_->show();
    QApplication::processEvents();
    ASSERT_TRUE(principale_->Toolbar2()->isVisible());
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(principale_->Toolbar1()->isEnabled());
    EXPECT_FALSE(principale_->Toolbar2()->isVisible());
    EXPECT_EQ(FinestreDatiAperte, 1);
    f->cmdPulsanti_Click(1);
    QApplication::processEvents();
    EXPECT_TRUE(principale_->Toolbar1()->isEnabled());
    EXPECT_TRUE(principale_->Toolbar2()->isVisible());
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_EQ(FinestreDatiAperte, 0);

    // With another data window open the selectors come back only when that one closes too.
    Incrementa(FinestreDatiAperte);
    principale_->Toolbar1()->setEnabled(false);
    f = apri();
    ASSERT_NE(f, nullptr);
    f->cmdPulsanti_Click(1);
    QApplication::processEvents();
    EXPECT_FALSE(principale_->Toolbar1()->isEnabled());
    EXPECT_FALSE(principale_->Toolbar2()->isVisible());
    EXPECT_EQ(FinestreDatiAperte, 1);
}

TEST_F(FinestraPresenze, MultipleModeIsASchemaWithoutPicker)
{
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 1, 1, {{3, u"8"_s}}, 8, 0);
    }
    trovaAzione(principale_.get(), u"mnuInsert(3)"_s)->trigger();
    KovFrmPresenze* f = KovFrmPresenze::aperta();
    ASSERT_NE(f, nullptr);
    griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
    EXPECT_EQ(f->windowTitle(), u"Inserimento presenze multiplo"_s);
    EXPECT_TRUE(f->multiplo());
    EXPECT_TRUE(trova<IOSelDip>(f, u"SelDip"_s)->isHidden());
    EXPECT_TRUE(pulsante(3)->isHidden());
    EXPECT_TRUE(pulsante(0)->isEnabled());
    EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 2), QString());
    EXPECT_EQ(cella(1, 1), u"ORE ORDINARIE"_s);
    for (int i : {5, 6})
        EXPECT_TRUE(pulsante(i)->isHidden());

    // The menu again on the open window: the mode changes, the grid and the caption stay.
    ScriviCella(griglia_, 1, GrigliaPresenze::PrimoGiorno + 4, u"F"_s);
    trovaAzione(principale_.get(), u"mnuInsert(2)"_s)->trigger();
    EXPECT_EQ(KovFrmPresenze::aperta(), f);
    EXPECT_FALSE(f->multiplo());
    EXPECT_FALSE(trova<IOSelDip>(f, u"SelDip"_s)->isHidden());
    EXPECT_TRUE(pulsante(0)->isEnabled());
    EXPECT_EQ(f->windowTitle(), u"Inserimento presenze multiplo"_s);
    EXPECT_EQ(cella(1, GrigliaPresenze::PrimoGiorno + 4), u"F"_s);
    EXPECT_EQ(FinestreDatiAperte, 1);
}

TEST_F(FinestraPresenze, TheLegendShowsFourSamplesInModeOneAndFiveInModeTwo)
{
    KovFrmPresenze* f = apri();
    ASSERT_NE(f, nullptr);
    QStringList visti;
    const auto leggi = [&visti] {
        auto* legenda = qobject_cast<KovFrmLegenda*>(QApplication::activeModalWidget());
        ASSERT_NE(legenda, nullptr);
        EXPECT_EQ(legenda->windowTitle(), u"Legenda colori"_s);
        QStringList campioni;
        for (int i = 0; i < 5; ++i) {
            auto* campione = legenda->findChild<QFrame*>(u"Campione(%1)"_s.arg(i));
            auto* etichetta = legenda->findChild<QLabel*>(u"Etichetta(%1)"_s.arg(i));
            if (!campione->isHidden())
                campioni << u"%1 %2"_s.arg(etichetta->text()).arg(campione->property("BackColor").toUInt(), 0, 16);
        }
        visti << campioni.join(u", "_s);
        QTest::mouseClick(legenda->findChild<QPushButton*>(u"cmdChiudi"_s), Qt::LeftButton);
    };
    QTimer::singleShot(0, leggi);
    QTest::mouseClick(pulsante(4), Qt::LeftButton);
    QTimer::singleShot(0, leggi);
    KovFrmLegenda(f).Init(2);
    const QString feriale = QString::number(Vb::ColoreSistemaSfondoFinestra, 16);
    EXPECT_EQ(visti, (QStringList{u"Giorno Feriale %1, Giorno Festivo c0ffff, Domenica c0c0ff, Domenica Festiva c0ffc0"_s
                                      .arg(feriale),
                                  u"Giorno Feriale %1, Giorno Festivo c0ffff, Domenica c0c0ff, Domenica Festiva c0ffc0, "
                                  "Campi editabili 80c0ff"_s.arg(feriale)}));
}

TEST_F(FinestraPresenze, WithoutTheAttendanceArchiveTheWindowClosesAtOnce)
{
    ASSERT_TRUE(QFile::remove(archivio(9)));
    ASSERT_TRUE(QFile::remove(QDir(cartellaProgramma()).filePath(u"TirvoGen9.mdb"_s)));
    principale_->show();
    QApplication::processEvents();
    EXPECT_EQ(apri(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(principale_->AreaFinestre()->subWindowList().isEmpty());
    EXPECT_EQ(FinestreDatiAperte, 0);
    EXPECT_TRUE(principale_->Toolbar1()->isEnabled());
    EXPECT_TRUE(principale_->Toolbar2()->isVisible());
}

namespace {

// The doors that read the current employer's 04, as the clerk opens them: the attendance windows (ENPALS through its
// Init: no menu item reaches it), the worker's general data, the print's worker selection and the automatic
// compilation's, which list his workers; the reason list and the blank sheet with the reasons, which print his
// reasons. Some read the workers' dates in his 05 before they show anything.
struct Porta {
    std::string nome;
    std::function<void(frmMain&)> apri;
    bool legge05 = false;
};
const Porta PorteDel04[] = {
    {"Singolo", [](frmMain& p) { trovaAzione(&p, u"mnuInsert(2)"_s)->trigger(); }},
    {"Multiplo", [](frmMain& p) { trovaAzione(&p, u"mnuInsert(3)"_s)->trigger(); }},
    {"ENPALS", [](frmMain&) { KovFrmPresenzeENPALS::finestra()->Init(0); }},
    {"annual", [](frmMain& p) { p.esegui(u"mnuInsert"_s, 7); }},
    {"Dati generali", [](frmMain& p) { trovaAzione(&p, u"mnuPerc(0)"_s)->trigger(); }, true},
    {"foglio presenze", [](frmMain& p) { trovaAzione(&p, u"mnuStampa(1)"_s)->trigger(); }, true},
    {"Automatico", [](frmMain& p) { trovaAzione(&p, u"mnuInsert(5)"_s)->trigger(); }, true},
    {"Causali presenza", [](frmMain& p) { trovaAzione(&p, u"mnuStampa(0)"_s)->trigger(); }},
    {"foglio in bianco con causali", [](frmMain& p) { trovaAzione(&p, u"mnuStampa(4)"_s)->trigger(); }},
};

// Counts the print's worker selection each time it opens, and cancels it, so that nothing waits on it.
class SelezioneContata {
public:
    SelezioneContata()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* dialogo = QApplication::activeModalWidget();
            if (!dialogo || !dialogo->inherits("KovFrmSelDip"))
                return;
            ++aperture;
            trova<QPushButton>(dialogo, u"cmdPulsanti(1)"_s)->click();
        });
        timer_.start(20);
    }
    int aperture = 0;

private:
    QTimer timer_;
};

// Each door once (those that read the 05 only, when `solo05`): exactly one box, which `verifica` judges; no window,
// no worker selection, no preview, the main window as it was.
void ApriOgniPorta(frmMain& principale, const std::function<void(const QString&)>& verifica, bool solo05 = false,
                   std::span<const Porta> porte = PorteDel04)
{
    for (const Porta& porta : porte) {
        if (solo05 && !porta.legge05)
            continue;
        SCOPED_TRACE(porta.nome);
        SelezioneContata selezione;
        Fake::messaggi().mostrati.clear();
        porta.apri(principale);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        const QStringList testi = Fake::messaggi().testi();
        EXPECT_EQ(testi.size(), 1) << testi.join(u" // "_s).toStdString();
        if (!testi.isEmpty())
            verifica(testi.first());
        for (const QString& grezzo : {u"3704"_s, u"Connessione non aperta"_s})
            EXPECT_FALSE(testi.join(u'\n').contains(grezzo)) << testi.join(u" // "_s).toStdString();
        EXPECT_EQ(selezione.aperture, 0);
        EXPECT_EQ(PrnPrv::aperta(), nullptr);
        PrnPrv::Chiudi();
        EXPECT_TRUE(principale.AreaFinestre()->subWindowList().isEmpty());
        EXPECT_EQ(FinestreDatiAperte, 0);
        EXPECT_TRUE(principale.Toolbar1()->isEnabled());
        // A window opened all the same goes, so that the next door opens its own.
        for (QMdiSubWindow* s : principale.AreaFinestre()->subWindowList())
            s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace

// The workers or the reasons of employer 1 cannot be read from his 04 when a door that reads them is opened: the
// pages of the workers' and the reasons' tables spoilt, a read the system refuses after the pick, or the 04 not
// opened at the pick at all (the system refused its reads then, or a folder stands at its name); or the system refuses
// the reads of his 05 to the doors that read the workers' dates there. Each door says it in one box at its click,
// naming the archive and why in the program's words, never "Connessione non aperta", and neither a window, the
// print's worker selection nor a preview opens: none is left to take a month it could not save, to show a worker
// without his dates, or to print nobody.
TEST_F(FinestraPresenze, NoWindowOpensOnWorkersItCouldNotRead)
{
    const QString arc04 = QDir::toNativeSeparators(archivio(4));
    const QString arc05 = QDir::toNativeSeparators(archivio(5));
    const auto avvia = [this] {
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->SelPeriodo()->setPeriodo(u"2024/04"_s);
        principale_->show();
        QApplication::processEvents();
    };
    struct Caso {
        const char* nome;
        std::function<void()> guasta;        // before the program starts
        std::function<void()> dopoLAvvio;    // once the employer is picked
        std::function<void(const QString&)> verifica;
        bool solo05 = false;   // only the doors that read the 05
    };
    const auto nonAperto = [&](const QString& testo) {
        EXPECT_TRUE(testo.contains(arc04)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(u"non è stato aperto"_s)) << testo.toStdString();
    };
    const Caso casi[] = {
        {"the workers' and the reasons' tables spoilt",
         [&] {
             ArchivioDanneggiato::GuastaTabella(archivio(4), u"AnaDP"_s);
             ArchivioDanneggiato::GuastaTabella(archivio(4), u"TabCauPre"_s);
         },
         [] {}, [&](const QString& testo) { EXPECT_EQ(testo, TestoArchivioDanneggiato(archivio(4))); }},
        {"a read refused after the pick", [] {},
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC04.mdb"_s, SQLITE_IOERR_READ, 0); },
         [&](const QString& testo) {
             EXPECT_TRUE(testo.contains(arc04)) << testo.toStdString();
             EXPECT_FALSE(testo.contains(u"danneggiat"_s)) << testo.toStdString();
         }},
        {"the 04 not opened at the pick",
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC04.mdb"_s, SQLITE_IOERR_READ, 0); }, [] {}, nonAperto},
        {"a folder at the 04's name", [&] { ASSERT_TRUE(QFile::remove(archivio(4)) && QDir().mkdir(archivio(4))); },
         [] {}, nonAperto},
        {"the 05's reads refused", [] {},
         [] { AttesaArchivi::SimulaErroreLettura(u"001ARC05.mdb"_s, SQLITE_IOERR_READ, 0); },
         [&](const QString& testo) {
             EXPECT_TRUE(testo.contains(arc05)) << testo.toStdString();
             EXPECT_TRUE(testo.contains(TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(archivio(5)),
                                                          FormaErrore::Descrizione)))
                 << testo.toStdString();
             EXPECT_FALSE(testo.contains(u"danneggiat"_s)) << testo.toStdString();
         },
         true},
    };
    const QByteArray sano = contenuto(archivio(4));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        AttesaArchivi::SimulaErroreLettura({});
        principale_->Esci();
        principale_.reset();
        (void)ApriConnessioniERO(0);
        if (QFileInfo(archivio(4)).isDir()) {
            ASSERT_TRUE(QDir().rmdir(archivio(4)));
        }
        {
            QFile f(archivio(4));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(sano), sano.size());
        }
        c.guasta();
        avvia();
        c.dopoLAvvio();
        const QByteArray prima = contenuto(archivio(4));
        ApriOgniPorta(*principale_, c.verifica, c.solo05);
        AttesaArchivi::SimulaErroreLettura({});
        EXPECT_EQ(contenuto(archivio(4)), prima);
    }
}

// An employers database that holds no employer: each menu item that reads or writes an employer's archives, and each
// door of the 04, says at once that no employer is chosen, as the program says it elsewhere, naming no file (there is
// none), before any question or dialog (the fakes fail on one); nothing opens nor is made in the data folder. The
// blank sheet without reasons needs no employer and still prints.
TEST_F(FinestraPresenze, WithoutEmployersEveryDoorOfTheArchivesSaysNoneIsChosen)
{
    principale_->Esci();
    principale_.reset();
    (void)ApriConnessioniERO(0);
    {
        Connessione cn = ApriConnessione(QDir(dirDati()).filePath(u"ArchErog.mdb"_s));
        ASSERT_TRUE(cn.esegui(u"DELETE FROM AnaErog"_s));
    }
    principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
    principale_->SelPeriodo()->setPeriodo(u"2024/04"_s);
    principale_->show();
    QApplication::processEvents();
    ASSERT_EQ(principale_->SelErog()->CodErogante(), 0);
    const QStringList prima = QDir(dirDati()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QList<Porta> porte(std::begin(PorteDel04), std::end(PorteDel04));
    for (const char16_t* voce : {u"mnuPerc(0)", u"mnuInsert(0)", u"mnuInsert(2)", u"mnuInsert(3)", u"mnuInsert(5)",
                                 u"mnuImpExp(0)", u"mnuImpExp(1)", u"mnuImpExp(3)", u"mnuStampa(0)", u"mnuStampa(1)",
                                 u"mnuStampa(4)"}) {
        const QString nome = QString::fromUtf16(voce);
        porte.append({nome.toStdString(), [nome](frmMain& p) { trovaAzione(&p, nome)->trigger(); }});
    }
    ApriOgniPorta(
        *principale_, [](const QString& testo) { EXPECT_EQ(testo.toStdString(), "Nessun erogante selezionato!"); },
        false, porte);
    EXPECT_EQ(QDir(dirDati()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), prima);

    Fake::messaggi().mostrati.clear();
    trovaAzione(principale_.get(), u"mnuStampa(3)"_s)->trigger();
    PrnPrv* anteprima = PrnPrv::aperta();
    ASSERT_NE(anteprima, nullptr) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(anteprima->numeroPagine(), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
    PrnPrv::Chiudi();
}

// "Esporta su Gestione Presenze" over a 09 whose reads the system refuses, or with no memory for them: it stops at
// its first failure, said in one box naming the 09, and writes no exchange file.
TEST_F(FinestraPresenze, TheExchangeExportStopsAtItsFirstFailureInOneBox)
{
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, 42, 1, {{3, u"7"_s}}, 7, 1);
    }
    const QString domanda =
        u"Si desidera veramente eseguire l'esportazione?\nI dati esistenti verranno sovrascritti."_s;
    const QString cartella = percorso(u"export"_s);
    QDir().mkpath(cartella);
    struct Caso {
        const char* nome;
        int codice;
        qint64 daByte;
    };
    for (const Caso& c : {Caso{"a read error from the first byte", SQLITE_IOERR_READ, 0},
                          Caso{"a read error past the header", SQLITE_IOERR_READ, 4096},
                          Caso{"no memory", SQLITE_NOMEM, 0}}) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        Fake::dialoghi().rispondi(cartella);
        AttesaArchivi::SimulaErroreLettura(u"001ARC09.mdb"_s, c.codice, c.daByte);
        trovaAzione(principale_.get(), u"mnuImpExp(0)"_s)->trigger();
        AttesaArchivi::SimulaErroreLettura({});
        QApplication::processEvents();
        const QStringList testi = Fake::messaggi().testi();
        ASSERT_EQ(testi.size(), 2) << testi.join(u" // "_s).toStdString();
        EXPECT_EQ(testi.first(), domanda);
        EXPECT_TRUE(testi.last().contains(QDir::toNativeSeparators(archivio(9)))) << testi.last().toStdString();
        for (const QString& grezzo : {u"3704"_s, u"Connessione non aperta"_s, u"danneggiat"_s})
            EXPECT_FALSE(testi.last().contains(grezzo)) << testi.last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(cartella).filePath(u"001LU-202404.txt"_s)));
    }
}
