#include "attendance/FinestraDatiPresenze.h"

#include "data/Utilita.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

bool FinestraDatiPresenze::caricaUnaVolta()
{
    if (caricata_)
        return true;
    caricata_ = true;
    if (Form_Load())
        return true;
    Form_Unload();
    deleteLater();
    return false;
}

void FinestraDatiPresenze::iniziaCaricamento(const QString& titolo)
{
    Incrementa(FinestreDatiAperte);
    Servizi::finestraPrincipale().abilitaSelettoreErogante(false);
    setWindowTitle(titolo);
}

void FinestraDatiPresenze::mostraMassimizzata()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (QMdiArea* area = principale.areaFinestre()) {
        if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            area->setActiveSubWindow(sotto);
        } else {
            QMdiSubWindow* nuova = principale.mostraFiglia(this);
            nuova->setWindowFlags(nuova->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
            nuova->showMaximized();
        }
    }
    show();
}

void FinestraDatiPresenze::chiudi()
{
    if (!lasciaModifiche())
        return;
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sotto->close();
    else
        close();
}

void FinestraDatiPresenze::Form_Unload()
{
    if (scaricata_)
        return;
    scaricata_ = true;
    scarica();
    ChiudiFinestraDati();
    cursoreNormale();
    attivata_ = false;
}

void FinestraDatiPresenze::cursoreNormale()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void FinestraDatiPresenze::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    attivata_ = true;
}

void FinestraDatiPresenze::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    evento->accept();
}
