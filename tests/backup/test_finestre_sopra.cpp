// The archive operations window and a data window open together over the main window, opened through the menus
// and closed in either order: while one of them is open the employer picker stays locked (and what the data window
// locks with it), and once the last one has closed the pickers and the side menu are the clerk's again.

#include "FinestraOperazioni.h"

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
