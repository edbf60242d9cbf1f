// The archive operations window and a data window open together over the main window, opened through the menus
// and closed in either order: while one of them is open the employer picker stays locked (and what the data window
// locks with it), and once the last one has closed the pickers and the side menu are the clerk's again.

#include "FinestraOperazioni.h"
#include "controls/IOSelDip.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "support/Tastiera.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

struct CasoSopra {
    const char* nome;
    const char* operazioni;   // "Copia archivi" or "Ripristino archivi"
    const char* dati;         // the data window's menu item
    bool barre;               // the data window locks the whole bar of the pickers
    bool datiPrima;           // the data window is closed first
    bool conEsc;              // the operations window is closed by Esc, else by its "Chiudi"
};

void PrintTo(const CasoSopra& c, std::ostream* os) { *os << c.nome; }

class FinestreSopra : public OperazioniArchiviMenu, public ::testing::WithParamInterface<CasoSopra> {
protected:
    void SetUp() override
    {
        OperazioniArchiviMenu::SetUp();
        eroganti({{1, {9}}});
        avvia();
        principale_->show();
        QApplication::processEvents();
    }

    bool eroganteLibero() const { return principale_->SelErog()->Enabled(); }
    bool barraLibera() const { return principale_->Toolbar1()->isEnabled(); }
    bool menuLaterale() const { return principale_->Toolbar2()->isVisibleTo(principale_.get()); }

    // The data windows open in the MDI area (the operations window is one of the area's too).
    QList<QMdiSubWindow*> finestreDati() const
    {
        QList<QMdiSubWindow*> out;
        for (QMdiSubWindow* s : principale_->AreaFinestre()->subWindowList())
            if (!qobject_cast<KovFrmDuplica*>(s->widget()))
                out << s;
        return out;
    }

    void chiudiOperazioni(bool conEsc)
    {
        KovFrmDuplica* f = KovFrmDuplica::aperta();
        ASSERT_NE(f, nullptr);
        if (conEsc) {
            // The clerk's Esc goes to the window he is in.
            if (auto* sotto = qobject_cast<QMdiSubWindow*>(f->parentWidget()))
                principale_->AreaFinestre()->setActiveSubWindow(sotto);
            auto* sel = trova<QWidget>(f, u"IOSel"_s);
            sel->setFocus();
            QTest::keyClick(sel, Qt::Key_Escape);
        }
        else
            QTest::mouseClick(trova<QPushButton>(f, u"cmdPulsanti(1)"_s), Qt::LeftButton);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(KovFrmDuplica::aperta(), nullptr);
    }

    void chiudiDati()
    {
        const QList<QMdiSubWindow*> aperte = finestreDati();
        ASSERT_EQ(aperte.size(), 1);
        aperte.first()->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(finestreDati().isEmpty());
    }
};

} // namespace

TEST_P(FinestreSopra, GiveThePickersAndTheSideMenuBackWhenTheLastOneCloses)
{
    const CasoSopra& c = GetParam();
    ASSERT_TRUE(eroganteLibero() && barraLibera() && menuLaterale());
    trovaAzione(principale_.get(), QString::fromLatin1(c.operazioni))->trigger();
    QApplication::processEvents();
    ASSERT_NE(KovFrmDuplica::aperta(), nullptr);
    trovaAzione(principale_.get(), QString::fromLatin1(c.dati))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(finestreDati().size(), 1) << Fake::messaggi().testi().join(u'\n').toStdString();

    EXPECT_FALSE(eroganteLibero());
    EXPECT_EQ(barraLibera(), !c.barre);
    EXPECT_FALSE(menuLaterale());

    // One of the two closed: the other keeps the employer picker locked.
    if (c.datiPrima)
        chiudiDati();
    else
        chiudiOperazioni(c.conEsc);
    EXPECT_FALSE(eroganteLibero());

    if (c.datiPrima)
        chiudiOperazioni(c.conEsc);
    else
        chiudiDati();
    EXPECT_TRUE(eroganteLibero());
    EXPECT_TRUE(barraLibera());
    EXPECT_TRUE(menuLaterale());
    EXPECT_EQ(FinestreDatiAperte, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, FinestreSopra,
    ::testing::Values(
        CasoSopra{"backupThenMultipleClosedFirst", "mnuOA(4)", "mnuInsert(3)", true, true, true},
        CasoSopra{"backupThenMultipleClosedLast", "mnuOA(4)", "mnuInsert(3)", true, false, false},
        CasoSopra{"restoreThenWorkerDataClosedFirst", "mnuOA(5)", "mnuPerc(0)", false, true, false},
        CasoSopra{"restoreThenWorkerDataClosedLast", "mnuOA(5)", "mnuPerc(0)", false, false, true},
        CasoSopra{"backupThenReasonsClosedFirst", "mnuOA(4)", "mnuInsert(0)", false, true, true},
        CasoSopra{"restoreThenReasonsClosedLast", "mnuOA(5)", "mnuInsert(0)", false, false, false}),
    [](const ::testing::TestParamInfo<CasoSopra>& i) { return std::string(i.param.nome); });

// --- The current employer under open windows --------------------------------------------------------------------

namespace {

// Employers 1 and 2, each with worker 12, a set of employer 1 in the backup folder; the program started on 1.
class EroganteSotto : public OperazioniArchiviMenu {
protected:
    void SetUp() override
    {
        OperazioniArchiviMenu::SetUp();
        eroganti({{1, {9}}, {2, {4, 5, 7, 9}}});
        for (const short codice : {1, 2}) {
            const QString nome = u"Erogante%1"_s.arg(codice);
            Connessione a04 = ApriConnessione(PercorsoArchivio(codice, 4));
            ASSERT_TRUE(a04.esegui(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Flst) VALUES (12, ?, 'MARIO', -1)"_s,
                                   {nome}));
            a04.chiudi();
            Connessione a05 = ApriConnessione(PercorsoArchivio(codice, 5));
            ASSERT_TRUE(a05.esegui(u"INSERT INTO DateDP (CodDipendente) VALUES (12)"_s));
            ASSERT_TRUE(a05.esegui(u"INSERT INTO CodiciDP (CodDipendente) VALUES (12)"_s));
            a05.chiudi();
        }
        avvia();
        principale_->show();
        QApplication::processEvents();
        apri(u"mnuOA(4)"_s);
        scegli({0});
        percorsoOperazione(copie);
        premi(2);
        ASSERT_EQ(testi(), QStringList{u"Operazioni eseguite."_s});
        premi(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Fake::messaggi().mostrati.clear();
    }

    QString cognome(short codice) const
    {
        return RigheQuery(PercorsoArchivio(codice, 4), u"SELECT Cogd FROM AnaDP WHERE CodDipendente = 12"_s).value(0);
    }
    // The restore window, then "Dati generali" over it on worker 12, his surname typed.
    KovFrmDatiDipendenti* apriDatiSopraRipristino()
    {
        apri(u"mnuOA(5)"_s);
        trovaAzione(principale_.get(), u"mnuPerc(0)"_s)->trigger();
        QApplication::processEvents();
        auto* dati = principale_->findChild<KovFrmDatiDipendenti*>(u"KovFrmDatiDipendenti"_s);
        EXPECT_NE(dati, nullptr);
        if (!dati)
            return nullptr;
        trova<IOSelDip>(dati, u"SelDip"_s)->setCodDipendente(12);
        QApplication::processEvents();
        auto* box = trova<QLineEdit>(trova<QWidget>(dati, u"SSTab1"_s), u"TX(0)"_s);
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        Premi(box, Qt::Key_Backspace);
        Digita(box, u"CAMBIATO"_s);
        return dati;
    }
    // Back to the restore window, employer 1's set restored.
    void ripristinaUno()
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(f_->parentWidget()))
            principale_->AreaFinestre()->setActiveSubWindow(sub);
        QApplication::processEvents();
        scegli({0});
        percorsoOperazione(copie);
        Fake::messaggi().rispondi(Servizi::Risposta::Si);
        premi(3);
    }
    // "&Conferma" in the worker window; any question answered Yes, as the clerk of the fault did.
    void conferma(KovFrmDatiDipendenti* dati)
    {
        Fake::messaggi().risposte = {Servizi::Risposta::Si, Servizi::Risposta::Si};
        if (auto* sub = qobject_cast<QMdiSubWindow*>(dati->parentWidget()))
            principale_->AreaFinestre()->setActiveSubWindow(sub);
        QApplication::processEvents();
        CliccaPulsante(dati, 0);
        Fake::messaggi().risposte.clear();
    }
};

} // namespace

// The restore's reload of the list leaves the pickers locked while "Dati generali" is open, on the employer it
// shows: the clerk cannot pick 002 and save 001's worker into it.
TEST_F(EroganteSotto, ARestoreUnderADataWindowKeepsThePickersLockedAndTheEmployer)
{
    KovFrmDatiDipendenti* dati = apriDatiSopraRipristino();
    ASSERT_NE(dati, nullptr);
    ripristinaUno();
    ASSERT_TRUE(testi().contains(u"Operazioni eseguite."_s)) << testi().join(u'\n').toStdString();
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_FALSE(principale_->Toolbar2()->isVisibleTo(principale_.get()));
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(CodErogConnesso, 1);
    // Where the picker were free, the clerk would take 002 now.
    if (principale_->SelErog()->Enabled())
        principale_->SelErog()->setCodErogante(2);
    conferma(dati);
    EXPECT_EQ(cognome(1), u"CAMBIATO"_s);
    EXPECT_EQ(cognome(2), u"Erogante2"_s);
    // Both closed: the pickers and the side menu are the clerk's again.
    dati->parentWidget()->close();
    premi(1);
    QApplication::processEvents();
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_TRUE(principale_->Toolbar2()->isVisibleTo(principale_.get()));
}

// The windows' employer deleted by another clerk once this program's hold of it had ended (its reopening after an
// operation found it gone): the restore's reload moves to no other employer, the save is refused in words that
// say which and why, nothing is written into employer 1, and the entries stay. When the last window closes the
// program moves on, as a reload does.
TEST_F(EroganteSotto, ASaveAfterItsEmployerWasDeletedElsewhereIsRefusedAndWritesNoOther)
{
    principale_->SelErog()->setCodErogante(2);
    QApplication::processEvents();
    ASSERT_EQ(CodErogConnesso, 2);
    KovFrmDatiDipendenti* finestra = apriDatiSopraRipristino();
    ASSERT_NE(finestra, nullptr);
    (void)ApriConnessioniERO(0);
    {
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        ASSERT_TRUE(erog.esegui(u"DELETE FROM AnaErog WHERE Codice = 2"_s));
    }
    ripristinaUno();
    ASSERT_TRUE(testi().contains(u"Operazioni eseguite."_s)) << testi().join(u'\n').toStdString();
    EXPECT_FALSE(principale_->SelErog()->Enabled());
    EXPECT_NE(CodErogConnesso, 1);
    const QString prima1 = impronta(PercorsoArchivio(1, 4));

    Fake::messaggi().mostrati.clear();
    conferma(finestra);
    const QString gone = u"L'erogante 002 non è più presente (eliminato da un altro utente?): non può essere aperto.\n"
                         "Dati non registrati."_s;
    EXPECT_EQ(testi(), QStringList{gone});
    EXPECT_EQ(impronta(PercorsoArchivio(1, 4)), prima1);
    EXPECT_EQ(cognome(1), u"Erogante1"_s);
    EXPECT_EQ(cognome(2), u"Erogante2"_s);
    EXPECT_EQ(trova<QLineEdit>(trova<QWidget>(finestra, u"SSTab1"_s), u"TX(0)"_s)->text(), u"CAMBIATO"_s);

    Fake::messaggi().risposte = {Servizi::Risposta::No};
    CliccaPulsante(finestra, 1);
    Fake::messaggi().risposte.clear();
    premi(1);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(principale_->SelErog()->CodErogante(), 1);
    EXPECT_EQ(EroganteAperto(), 1);
    EXPECT_TRUE(principale_->SelErog()->Enabled());
    EXPECT_EQ(trova<QLabel>(principale_.get(), u"Pannello(2)"_s)->text(),
              u"L'erogante 002 non è più presente: erogante corrente 001."_s);
}
