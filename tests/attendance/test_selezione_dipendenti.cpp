// The worker list control and the worker selection dialog as the user meets them, on the generated program
// folder with the main window's employer and period; and the multiple save of the attendance window through
// the dialog.

#include "ArchiviProva.h"
#include "DialogoSelezione.h"
#include "RighePresenzeProva.h"
#include "attendance/GrigliaPresenze.h"
#include "attendance/KovFrmPresenze.h"
#include "controls/CasellaIO.h"
#include "controls/IOSelPeriodo.h"
#include "controls/Quorid.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "masterdata/IOSelOnlyDipGP.h"
#include "masterdata/KovFrmSelDip.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct Lavoratore {
    int codice;
    QString cognome, nome;
    QVariant cessazione;   // DP268; invalid: Null
    bool date = true;      // has a row in DateDP
};

// What Init hands back, started from values it must overwrite.
struct Uscita {
    QString Elenco = u"99999"_s;
    short Ufficiale = 7;
    qint32 Inizio = 7;
    QDate data{2001, 1, 1};
    qint32 Fine = 7;
    bool Compressa = true;
    bool Layout = true;
};

QStringList Righe(const QListWidget* lista)
{
    QStringList righe;
    for (int r = 0; r < lista->count(); ++r)
        righe << lista->item(r)->text();
    return righe;
}

QStringList Selezionate(const QListWidget* lista)
{
    QStringList righe;
    for (int r = 0; r < lista->count(); ++r)
        if (lista->item(r)->isSelected())
            righe << lista->item(r)->text();
    return righe;
}

void Clicca(QListWidget* lista, int riga, Qt::KeyboardModifiers modificatori = {})
{
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, modificatori,
                      lista->visualItemRect(lista->item(riga)).center());
}

} // namespace

class SelezioneDipendenti : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        Fake::orologio().ora = QDateTime(QDate(2009, 3, 15), QTime(10, 0));
        {
            Connessione cn04 = ApriConnessione(archivio(4));
            Connessione cn05 = ApriConnessione(archivio(5));
            ASSERT_TRUE(cn04.esegui(u"DELETE FROM AnaDP"_s));
            ASSERT_TRUE(cn05.esegui(u"DELETE FROM DateDP"_s));
            ASSERT_TRUE(cn05.esegui(u"DELETE FROM CodiciDP"_s));
        }
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->SelPeriodo()->setPeriodo(u"2009/07"_s);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // A schema a test left unsaved is dropped.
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
    void aggiungi(const QList<Lavoratore>& lavoratori)
    {
        Connessione cn04 = ApriConnessione(archivio(4));
        Connessione cn05 = ApriConnessione(archivio(5));
        for (const Lavoratore& l : lavoratori) {
            ASSERT_TRUE(cn04.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd) VALUES (?, ?, ?)"_s,
                                    {l.codice, l.cognome, l.nome}));
            if (l.date) {
                ASSERT_TRUE(cn05.esegui(
                    u"INSERT INTO DateDP (CodDipendente, DP268) VALUES (?, ?)"_s,
                    {l.codice, l.cessazione.isValid() ? l.cessazione : QVariant(QMetaType::fromType<QString>())}));
            }
        }
    }
    // A list control of employer 1, loaded as the dialog loads it.
    std::unique_ptr<IOSelOnlyDipGP> lista(const std::optional<QVariant>& tutti = std::nullopt)
    {
        auto controllo = std::make_unique<IOSelOnlyDipGP>();
        controllo->Init(u"001"_s, dirDati(), u".mdb"_s, false, {}, {}, tutti);
        controllo->show();
        QApplication::processEvents();
        return controllo;
    }
    static QListWidget* righeDi(QObject* controllo) { return trova<QListWidget>(controllo, u"List1"_s); }

    // The dialog in mode tipo; azione runs while it shows.
    Uscita apri(short tipo, bool visTipo, std::function<void(KovFrmSelDip&)> azione)
    {
        Uscita u;
        QuandoAperto(std::move(azione));
        KovFrmSelDip::istanza().Init(tipo, u.Elenco, u.Ufficiale, u.Inizio, u.data, visTipo, u.Fine, u.Compressa,
                                     u.Layout);
        return u;
    }
    static void clicca(KovFrmSelDip& d, int pulsante)
    {
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdPulsanti(%1)"_s.arg(pulsante)), Qt::LeftButton);
    }

    std::unique_ptr<frmMain> principale_;
};

// --- The list control -----------------------------------------------------------------------------------------

TEST_F(SelezioneDipendenti, TheListLeavesOutCeasedDatelessAndBlankWorkersOfTheMainWindowsMonth)
{
    aggiungi({{10, u"ROSSI"_s, u"MARIO"_s, u"30/06/2009"_s},
              {11, u"VERDI"_s, u"ANNA"_s, u"01/07/2009"_s},
              {12, u"BIANCHI"_s, u"LUCA"_s, {}},
              {13, u"NERI"_s, u"PIA"_s, {}, false},
              {14, u""_s, u""_s, {}},
              {15, u"GIALLI"_s, u"UGO"_s, u"31/07/2009"_s}});
    auto controllo = lista();
    QListWidget* righe = righeDi(controllo.get());
    struct Caso {
        const char* nome;
        std::function<void()> azione;
        QStringList attese;
    };
    const Caso casi[] = {
        {"July", [] {}, {u"00011 - VERDI ANNA"_s, u"00012 - BIANCHI LUCA"_s, u"00015 - GIALLI UGO"_s}},
        {"with the ceased",
         [&] { controllo->setIncludiCessati(true); },
         {u"00010 - ROSSI MARIO"_s, u"00011 - VERDI ANNA"_s, u"00012 - BIANCHI LUCA"_s, u"00015 - GIALLI UGO"_s}},
        {"the month became August, reloaded",
         [&] {
             principale_->SelPeriodo()->setPeriodo(u"2009/08"_s);
             controllo->setIncludiCessati(false);
         },
         {u"00012 - BIANCHI LUCA"_s}},
        {"by name",
         [&] { QTest::mouseClick(trova<QRadioButton>(controllo.get(), u"OrdinP(0)"_s), Qt::LeftButton); },
         {u"BIANCHI LUCA - 00012"_s}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.azione();
        EXPECT_EQ(Righe(righe), c.attese);
    }
    EXPECT_EQ(controllo->inizioPeriodo(), QDate(2009, 8, 1));
    EXPECT_EQ(controllo->OrdiPerc(), 0);

    // A month that is not a date: the box, and the start of the last readable one stays.
    principale_->SelPeriodo()->setPeriodo(u"2009/8"_s);
    controllo->setIncludiCessati(false);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Error 13 (Tipo non corrispondente) in procedure CaricaPeriodo of Controllo utente IOSelOnlyDipGP"_s);
    EXPECT_EQ(Righe(righe), QStringList{u"BIANCHI LUCA - 00012"_s});
}

TEST_F(SelezioneDipendenti, TheAllRowAndTuttiIPercipienti)
{
    aggiungi({{42, u"ROSSI"_s, u"MARIO"_s, {}}, {117, u"VERDI"_s, u"ANNA"_s, {}}, {305, u"BIANCHI"_s, u"LUCA"_s, {}}});
    {
        // Given, even as false: the row heads the list.
        auto controllo = lista(QVariant(false));
        QListWidget* righe = righeDi(controllo.get());
        ASSERT_EQ(Righe(righe), (QStringList{u"00000 - (*Tutti)"_s, u"00042 - ROSSI MARIO"_s, u"00117 - VERDI ANNA"_s,
                                             u"00305 - BIANCHI LUCA"_s}));
        Clicca(righe, 1);
        Clicca(righe, 2, Qt::ControlModifier);
        EXPECT_EQ(controllo->ElencoPerc(), u"0004200117"_s);
        Clicca(righe, 0, Qt::ControlModifier);
        EXPECT_EQ(Selezionate(righe), QStringList{u"00000 - (*Tutti)"_s});
        EXPECT_EQ(controllo->ElencoPerc(), u"00000"_s);
        Clicca(righe, 3);
        EXPECT_EQ(controllo->ElencoPerc(), u"00305"_s);
        QTest::mouseClick(trova<QPushButton>(controllo.get(), u"cmdTutte"_s), Qt::LeftButton);
        EXPECT_EQ(Selezionate(righe), QStringList{u"00000 - (*Tutti)"_s});
        EXPECT_EQ(controllo->ElencoPerc(), u"00000"_s);
        controllo->setOrdiPerc(0);
        EXPECT_EQ(righe->item(0)->text(), u"  (*Tutti) - 00000"_s);
        EXPECT_EQ(controllo->ElencoPerc(), QString());
        // The list is reloaded without the row when AggiornaLista is not given it.
        controllo->AggiornaLista(u"ignorata"_s, dirDati());
        EXPECT_EQ(righe->count(), 3);
    }
    // Without it: every code in row order; Ctrl+click publishes row order, not click order.
    auto controllo = lista();
    QListWidget* righe = righeDi(controllo.get());
    QTest::mouseClick(trova<QPushButton>(controllo.get(), u"cmdTutte"_s), Qt::LeftButton);
    EXPECT_EQ(controllo->ElencoPerc(), u"000420011700305"_s);
    EXPECT_EQ(Selezionate(righe).size(), 3);
    controllo->setOrdiPerc(0);
    ASSERT_EQ(Righe(righe),
              (QStringList{u"BIANCHI LUCA - 00305"_s, u"ROSSI MARIO - 00042"_s, u"VERDI ANNA - 00117"_s}));
    EXPECT_EQ(controllo->ElencoPerc(), QString());
    Clicca(righe, 2);
    Clicca(righe, 0, Qt::ControlModifier);
    EXPECT_EQ(controllo->ElencoPerc(), u"0030500117"_s);
    Clicca(righe, 2, Qt::ControlModifier);
    EXPECT_EQ(controllo->ElencoPerc(), u"00305"_s);

    // An empty list publishes nothing.
    {
        Connessione cn05 = ApriConnessione(archivio(5));
        ASSERT_TRUE(cn05.esegui(u"DELETE FROM DateDP"_s));
    }
    controllo->setIncludiCessati(true);
    ASSERT_EQ(righe->count(), 0);
    QTest::mouseClick(trova<QPushButton>(controllo.get(), u"cmdTutte"_s), Qt::LeftButton);
    EXPECT_EQ(controllo->ElencoPerc(), QString());
}

TEST_F(SelezioneDipendenti, TheSearchFindsByPatternOrByCode)
{
    aggiungi({{7, u"BIANCHI"_s, u"LUCA"_s, {}},
              {42, u"ROSSI"_s, u"MARIO"_s, {}},
              {3, u"VERDI"_s, u"ANNA"_s, {}},
              {8, u"D'ANGELO"_s, u"PIA"_s, {}, false}});
    auto controllo = lista();
    QListWidget* righe = righeDi(controllo.get());
    const QString avviso = u"Ordinamento percipienti non valido!\nModificare la modalità di ordinamento e riprovare."_s;

    // By code: the row joins those selected.
    Clicca(righe, 0);
    EXPECT_TRUE(controllo->SelPerc(u"42"_s));
    EXPECT_EQ(Selezionate(righe), (QStringList{u"00003 - VERDI ANNA"_s, u"00042 - ROSSI MARIO"_s}));
    EXPECT_EQ(controllo->ElencoPerc(), u"0000300042"_s);
    EXPECT_FALSE(controllo->SelPerc(u"43"_s));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_FALSE(controllo->SelPerc(u"ROSSI"_s));
    EXPECT_EQ(Fake::messaggi().ultimo(), avviso);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Selezione Percipiente"_s);

    controllo->setOrdiPerc(0);
    ASSERT_EQ(Righe(righe),
              (QStringList{u"BIANCHI LUCA - 00007"_s, u"ROSSI MARIO - 00042"_s, u"VERDI ANNA - 00003"_s}));
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(controllo->SelPerc(u"ROSSI"_s));   // the whole key must fit
    EXPECT_TRUE(controllo->SelPerc(u"ROSSI*"_s));
    EXPECT_EQ(Selezionate(righe), QStringList{u"ROSSI MARIO - 00042"_s});
    EXPECT_TRUE(controllo->SelPerc(u"*ANNA"_s));   // a pattern that a halving search would miss
    EXPECT_EQ(controllo->ElencoPerc(), u"0004200003"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_FALSE(controllo->SelPerc(u"42"_s));
    EXPECT_EQ(Fake::messaggi().ultimo(), avviso);

    // Apostrophes count on neither side.
    {
        Connessione cn05 = ApriConnessione(archivio(5));
        ASSERT_TRUE(cn05.esegui(u"INSERT INTO DateDP (CodDipendente) VALUES (8)"_s));
    }
    for (const QString& chiave : {u"D'ANGELO*"_s, u"DANGELO*"_s}) {
        controllo->setOrdiPerc(0);
        EXPECT_TRUE(controllo->SelPerc(chiave)) << chiave.toStdString();
        EXPECT_EQ(controllo->ElencoPerc(), u"00008"_s);
    }
    EXPECT_EQ(controllo->EliChar(u"L'ARIA'"_s, u"'"_s), u"LARIA"_s);

    // An empty list finds nothing and says nothing.
    {
        Connessione cn05 = ApriConnessione(archivio(5));
        ASSERT_TRUE(cn05.esegui(u"DELETE FROM DateDP"_s));
    }
    controllo->setIncludiCessati(true);
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(controllo->SelPerc(u"ROSSI*"_s));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(SelezioneDipendenti, EveryPropertyWriteIsNotifiedByName)
{
    auto* creato = Quorid::crea(u"Varnel.IOSelOnlyDipGP"_s);
    ASSERT_NE(qobject_cast<IOSelOnlyDipGP*>(creato), nullptr);
    delete creato;

    aggiungi({{42, u"ROSSI"_s, u"MARIO"_s, {}}});
    auto controllo = lista();
    QStringList nomi;
    QObject::connect(controllo.get(), &ControlloQuorid::proprietaCambiata, [&](const QString& nome) { nomi << nome; });
    Clicca(righeDi(controllo.get()), 0);
    controllo->setTipoArch(1);
    controllo->setOrdiPerc(0);
    controllo->setElencoErog(u"001"_s);
    controllo->setElencoPerc(u"00099"_s);
    controllo->setBackCol(0xC0FFC0);
    controllo->setForeCol(0x0000FF);
    controllo->setIncludiCessati(true);
    EXPECT_EQ(nomi, (QStringList{u"TipoArch"_s, u"OrdiPerc"_s, u"ElencoErog"_s, u"ElencoPerc"_s, u"BackCol"_s,
                                 u"ForeCol"_s, u"Cesati"_s}));
    EXPECT_EQ(controllo->TipoArch(), 1);
    EXPECT_EQ(controllo->ElencoErog(), u"001"_s);
    EXPECT_EQ(controllo->BackCol(), 0xC0FFC0u);
    EXPECT_EQ(controllo->ForeCol(), 0x0000FFu);
    EXPECT_TRUE(controllo->IncludiCessati());
    // The order frame and the label take both colours; the options the back colour only.
    const auto* cornice = trova<QGroupBox>(controllo.get(), u"FrameOrdinamento"_s);
    EXPECT_EQ(cornice->palette().color(QPalette::Window), Vb::InQColor(0xC0FFC0));
    EXPECT_EQ(trova<QLabel>(controllo.get(), u"Label1"_s)->palette().color(QPalette::WindowText),
              Vb::InQColor(0x0000FF));
    EXPECT_EQ(trova<QRadioButton>(controllo.get(), u"OrdinP(1)"_s)->palette().color(QPalette::WindowText), Qt::black);
    // Written, the list text leaves the selection alone; every reload empties it.
    controllo->setOrdiPerc(1);
    Clicca(righeDi(controllo.get()), 0);
    controllo->setElencoPerc(u"00099"_s);
    EXPECT_EQ(Selezionate(righeDi(controllo.get())).size(), 1);
    EXPECT_EQ(controllo->ElencoPerc(), u"00099"_s);
    controllo->setOrdiPerc(1);
    EXPECT_EQ(controllo->ElencoPerc(), QString());
}

// --- The dialog ---------------------------------------------------------------------------------------------------

TEST_F(SelezioneDipendenti, TheMonthsAroundTodayAndThePayrollMonth)
{
    struct Caso {
        const char* nome;
        std::optional<QString> dat2;   // none: AusMeseTab has no row
        int indice;                    // the month preselected, -1 none
    };
    const Caso casi[] = {
        {"payroll month among them", u"15/03/2009"_s, 12},
        {"a month after today's", u"01/01/2010"_s, 22},
        {"outside the 25 months", u"15/03/2007"_s, 12},
        {"not a date", u"prossimo"_s, 12},
        {"empty", QString(), 12},
        {"no row", std::nullopt, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(cnARC04.esegui(u"DELETE FROM AusMeseTab"_s));
        if (c.dat2) {
            ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO AusMeseTab (dat2) VALUES (?)"_s, {*c.dat2}));
        }
        QStringList mesi;
        int corrente = -2;
        apri(1, false, [&](KovFrmSelDip& d) {
            auto* periodo = trova<QComboBox>(&d, u"Periodo"_s);
            for (int i = 0; i < periodo->count(); ++i)
                mesi << periodo->itemText(i);
            corrente = periodo->currentIndex();
            clicca(d, 0);
        });
        ASSERT_EQ(mesi.size(), 25);
        EXPECT_EQ(mesi.first(), u"03/2008"_s);
        EXPECT_EQ(mesi.at(12), u"03/2009"_s);
        EXPECT_EQ(mesi.last(), u"03/2010"_s);
        EXPECT_EQ(corrente, c.indice);
        EXPECT_EQ(KovFrmSelDip::istanza().testoMese(), c.indice < 0 ? u"01/"_s : u"01/"_s + mesi.at(c.indice));
    }

    // On the 31st every month still comes once.
    Fake::orologio().ora = QDateTime(QDate(2009, 1, 31), QTime(10, 0));
    QStringList mesi;
    apri(0, false, [&](KovFrmSelDip& d) {
        auto* periodo = trova<QComboBox>(&d, u"Periodo"_s);
        for (int i = 0; i < periodo->count(); ++i)
            mesi << periodo->itemText(i);
        clicca(d, 1);
    });
    QStringList attesi;
    for (int i = -12; i <= 12; ++i)
        attesi << QDate(2009, 1, 1).addMonths(i).toString(u"MM/yyyy"_s);
    EXPECT_EQ(mesi, attesi);
}

TEST_F(SelezioneDipendenti, EachModeShowsItsCaptionAndParts)
{
    struct Caso {
        short tipo;
        bool visTipo;
        QString titolo;
        bool lista, cessati, mese;
    };
    const Caso casi[] = {
        {0, true, u"Selezione Percipienti"_s, true, true, false},
        {0, false, u"Selezione Percipienti"_s, true, true, true},
        {1, false, u"Selezione Percipienti"_s, true, true, true},
        {2, false, u"Vidimazione Preventiva"_s, false, false, false},
        {3, true, u"Importazione schema orari settimanali"_s, true, true, true},
        {3, false, u"Importazione schema orari settimanali"_s, true, true, false},
        {4, false, u"Compilazione automatica presenze"_s, true, false, false},
        {4, true, u"Compilazione automatica presenze"_s, true, false, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(u"%1 %2"_s.arg(c.tipo).arg(c.visTipo).toStdString());
        apri(c.tipo, c.visTipo, [&](KovFrmSelDip& d) {
            EXPECT_EQ(d.windowTitle(), c.titolo);
            EXPECT_EQ(trova<IOSelOnlyDipGP>(&d, u"Seldip"_s)->isVisible(), c.lista);
            EXPECT_EQ(trova<QCheckBox>(&d, u"Check1"_s)->isVisible(), c.cessati);
            EXPECT_FALSE(trova<QCheckBox>(&d, u"Check1"_s)->isChecked());
            EXPECT_EQ(trova<QGroupBox>(&d, u"FramePeriodo"_s)->isVisible(), c.mese);
            EXPECT_TRUE(trova<QGroupBox>(&d, u"FrameSel"_s)->isVisible());
            EXPECT_EQ(trova<QGroupBox>(&d, u"FrameSel"_s)->title(), u"Percipiente da ricercare e selezionare"_s);
            EXPECT_EQ(trova<QPushButton>(&d, u"cmdPulsanti(0)"_s)->text(), u"&Ok"_s);
            EXPECT_EQ(trova<QPushButton>(&d, u"cmdPulsanti(1)"_s)->text(), u"&Annulla"_s);
            clicca(d, 1);
        });
        EXPECT_EQ(KovFrmSelDip::istanza().modo(), c.tipo);
    }
}

TEST_F(SelezioneDipendenti, WhatInitHandsBack)
{
    aggiungi({{42, u"ROSSI"_s, u"MARIO"_s, {}}, {43, u"VERDI"_s, u"ANNA"_s, u"30/06/2009"_s}});
    // Two rows picked and "&Ok": the list; the other outputs 0 or false; mode 0 gives no date.
    Uscita u = apri(0, false, [](KovFrmSelDip& d) {
        auto* righe = trova<QListWidget>(&d, u"List1"_s);
        ASSERT_EQ(righe->count(), 1);   // 43 ceased before July
        QTest::mouseClick(trova<QCheckBox>(&d, u"Check1"_s), Qt::LeftButton);
        ASSERT_EQ(righe->count(), 2);
        Clicca(righe, 0);
        Clicca(righe, 1, Qt::ControlModifier);
        clicca(d, 0);
    });
    EXPECT_EQ(u.Elenco, u"0004200043"_s);
    EXPECT_EQ(u.data, QDate());
    EXPECT_EQ(std::tuple(u.Ufficiale, u.Inizio, u.Fine, u.Compressa, u.Layout), std::tuple(0, 0, 0, false, false));

    // Ticking "Includi cessati" drops what was selected.
    u = apri(0, false, [](KovFrmSelDip& d) {
        Clicca(trova<QListWidget>(&d, u"List1"_s), 0);
        QTest::mouseClick(trova<QCheckBox>(&d, u"Check1"_s), Qt::LeftButton);
        clicca(d, 0);
    });
    EXPECT_EQ(u.Elenco, QString());

    // "&Annulla" with rows selected, and "&Ok" with none, give nothing; the month stays from the last "&Ok".
    u = apri(1, false, [](KovFrmSelDip& d) {
        trova<QComboBox>(&d, u"Periodo"_s)->setCurrentIndex(14);   // 05/2009
        clicca(d, 0);
    });
    EXPECT_EQ(u.Elenco, QString());
    EXPECT_EQ(u.data, QDate(2009, 5, 1));
    u = apri(1, false, [](KovFrmSelDip& d) {
        Clicca(trova<QListWidget>(&d, u"List1"_s), 0);
        trova<QComboBox>(&d, u"Periodo"_s)->setCurrentIndex(15);
        clicca(d, 1);
    });
    EXPECT_EQ(u.Elenco, QString());
    EXPECT_EQ(u.data, QDate(2009, 5, 1));
    // Esc is "&Annulla".
    u = apri(4, false, [](KovFrmSelDip& d) {
        Clicca(trova<QListWidget>(&d, u"List1"_s), 0);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(u.Elenco, QString());
    EXPECT_EQ(u.data, QDate(2001, 1, 1));

    // Mode 2 takes nothing, nor hands back the list of an earlier use.
    u = apri(4, false, [](KovFrmSelDip& d) {
        Clicca(trova<QListWidget>(&d, u"List1"_s), 0);
        clicca(d, 0);
    });
    EXPECT_EQ(u.Elenco, u"00042"_s);
    u = apri(2, false, [](KovFrmSelDip& d) { clicca(d, 0); });
    EXPECT_EQ(u.Elenco, QString());
}

TEST_F(SelezioneDipendenti, EnterInTheSearchBoxSelectsTheWorker)
{
    aggiungi({{7, u"BIANCHI"_s, u"LUCA"_s, {}}, {42, u"ROSSI"_s, u"MARIO"_s, {}}});
    const QString nonTrovato = u"Non è stato trovato nessun record corrispondente alla chiave di ricerca."_s;
    Uscita u = apri(0, true, [&](KovFrmSelDip& d) {
        auto* righe = trova<QListWidget>(&d, u"List1"_s);
        auto* box = trova<CasellaIO>(&d, u"TM(0)"_s);
        EXPECT_EQ(box->maxLength(), 80);
        QApplication::setActiveWindow(&d);
        box->setFocus();
        Clicca(righe, 0);
        box->setFocus();
        EXPECT_EQ(box->colore(), CasellaIO::ColoreFocus);
        Digita(box, u"42"_s);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), QString());
        EXPECT_EQ(Selezionate(righe), (QStringList{u"00007 - BIANCHI LUCA"_s, u"00042 - ROSSI MARIO"_s}));
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        // Not found: the message, the text stays.
        Digita(box, u"43"_s);
        Premi(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), u"43"_s);
        EXPECT_EQ(Fake::messaggi().ultimo(), nonTrovato);
        EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
        // A key that does not suit the order: the list's warning, then the dialog's message.
        box->clear();
        Fake::messaggi().mostrati.clear();
        Digita(box, u"rossi"_s);   // the box types capitals
        EXPECT_EQ(box->text(), u"ROSSI"_s);
        Premi(box, Qt::Key_Return);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
        EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Selezione Percipiente"_s);
        EXPECT_EQ(Fake::messaggi().ultimo(), nonTrovato);
        // Enter in an empty box is no search: the validator moves on.
        box->clear();
        Fake::messaggi().mostrati.clear();
        Premi(box, Qt::Key_Return);
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
        EXPECT_FALSE(box->hasFocus());
        clicca(d, 0);
    });
    EXPECT_EQ(u.Elenco, u"0000700042"_s);
}

// --- The multiple save through the dialog ----------------------------------------------------------------------------

class SalvataggioMultiplo : public SelezioneDipendenti {
protected:
    void SetUp() override
    {
        SelezioneDipendenti::SetUp();
        principale_->SelPeriodo()->setPeriodo(u"2009/04"_s);
        Connessione cn = ApriConnessione(archivio(4));
        for (const ArchiviProva::Causale& c : {ArchiviProva::Causale{1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
                                               ArchiviProva::Causale{5, 5, {}, u"F"_s, u"S"_s, 0, {}, u"PERMESSO"_s}})
            ArchiviProva::inserisci(cn, c);
        aggiungi({{42, u"ROSSI"_s, u"MARIO"_s, {}}, {43, u"VERDI"_s, u"ANNA"_s, {}}});
    }
    // The schema window with F typed on day 3 of reason 5.
    KovFrmPresenze* schema()
    {
        trovaAzione(principale_.get(), u"mnuInsert(3)"_s)->trigger();
        KovFrmPresenze* f = KovFrmPresenze::aperta();
        if (!f)
            return nullptr;
        griglia_ = f->findChild<QTableWidget*>(u"Grid"_s);
        QApplication::processEvents();
        const int colonna = GrigliaPresenze::PrimoGiorno + 2;
        griglia_->scrollTo(griglia_->model()->index(2, colonna));
        QTest::mouseClick(griglia_->viewport(), Qt::LeftButton, {},
                          griglia_->visualItemRect(griglia_->item(2, colonna)).center());
        auto* box = griglia_->findChild<QLineEdit*>(u"TM(0)"_s);
        if (!box || !box->isVisible())
            return nullptr;
        Digita(box, u"f"_s);
        Premi(box, Qt::Key_Return);
        return f;
    }
    QStringList righe(int dipendente) const
    {
        return RighePresenze(ApriConnessione(archivio(9)), u"04/2009"_s, dipendente);
    }
    QString stato() const { return trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(); }

    QTableWidget* griglia_ = nullptr;
};

TEST_F(SalvataggioMultiplo, TheSchemaGoesIntoTheWorkersChosen)
{
    KovFrmPresenze* f = schema();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(LeggiCella(griglia_, 2, GrigliaPresenze::PrimoGiorno + 2), u"F"_s);
    {
        Connessione cn = ApriConnessione(archivio(9));
        ArchiviProva::inserisciRiga(cn, u"04/2009"_s, 42, 5, {{1, u"8"_s}}, 8, 0);
    }
    QString titolo;
    bool cessati = true;
    QuandoAperto([&](KovFrmSelDip& d) {
        titolo = d.windowTitle();
        cessati = trova<QCheckBox>(&d, u"Check1"_s)->isVisible();
        QTest::mouseClick(trova<QPushButton>(&d, u"cmdTutte"_s), Qt::LeftButton);
        clicca(d, 0);
    });
    Fake::messaggi().rispondi(Servizi::Risposta::Si);   // only the reasons of the schema
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    EXPECT_EQ(titolo, u"Compilazione automatica presenze"_s);
    EXPECT_FALSE(cessati);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si desidera sostituire solo le causali movimentate nello schema?"_s);
    EXPECT_EQ(stato(), u"Registrazione eseguita."_s);
    const QString zeri = u"|0"_s.repeated(28);
    EXPECT_EQ(righe(42),
              (QStringList{u"1|0|0"_s + u"|0"_s.repeated(31), u"5|8|1|8||F"_s + QString(u"|"_s).repeated(28)}));
    EXPECT_EQ(righe(43), (QStringList{u"1|0|0"_s + u"|0"_s.repeated(31), u"5|0|1|0|0|F"_s + zeri}));
    EXPECT_EQ(ColoreCella(griglia_, 2, GrigliaPresenze::PrimoGiorno + 2), Vb::ColoreSistemaSfondoFinestra);

    // No to the question: the schema replaces the month.
    QuandoAperto([&](KovFrmSelDip& d) {
        Clicca(trova<QListWidget>(&d, u"List1"_s), 0);
        clicca(d, 0);
    });
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(0)"_s), Qt::LeftButton);
    EXPECT_EQ(righe(42), (QStringList{u"1|0|0"_s + u"|0"_s.repeated(31), u"5|0|1|0|0|F"_s + zeri}));
}

TEST_F(SalvataggioMultiplo, ACancelledChoiceWritesAndConfirmsNothing)
{
    KovFrmPresenze* f = schema();
    ASSERT_NE(f, nullptr);
    trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->clear();
    for (int pulsante : {1, 0}) {   // cancelled; confirmed with no worker
        SCOPED_TRACE(pulsante);
        QuandoAperto([&](KovFrmSelDip& d) { clicca(d, pulsante); });
        QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(0)"_s), Qt::LeftButton);
        EXPECT_EQ(stato(), QString());
        EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        EXPECT_EQ(ColoreCella(griglia_, 2, GrigliaPresenze::PrimoGiorno + 2), ColoreModificato);
        EXPECT_TRUE(righe(42).isEmpty());
        EXPECT_TRUE(righe(43).isEmpty());
    }
}
