/*
 * The shared base of the attendance data windows. caricaUnaVolta runs the subclass's Form_Load
 * once, and a failed load unloads the window and deletes it. Form_Load starts with
 * iniziaCaricamento, which records the lock kind and opens the data window, then calls
 * avviaDaPrincipale, which copies the period, employer and archive paths from the main window into
 * globals. Every close passes through closeEvent into Form_Unload, which a flag keeps to one run,
 * so the count taken at load is given back once. showEvent marks the activation that attivata()
 * reports.
 */
#include "attendance/FinestraDatiPresenze.h"

#include "attendance/GrigliaFlex.h"
#include "attendance/KovFrmLegenda.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "controls/ValidazioneQuorid.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/KovFrmAvanzamento.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace Qt::StringLiterals;

FinestraDatiPresenze::FinestraDatiPresenze(const QString& nome)
{
    setObjectName(nome);
    // Closing deletes the widget, so the QPointer kept by FinestraDatiUnica turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    corpo_ = new QVBoxLayout(this);
}

bool FinestraDatiPresenze::caricaUnaVolta()
{
    if (caricata_)
        return true;
    // The flag is set before Form_Load runs, so a call made during the load, or after it, never
    // runs it a second time.
    caricata_ = true;
    if (Form_Load())
        return true;
    // Form_Unload gives back the count that iniziaCaricamento took. deleteLater is used because
    // the caller may still be running on this object.
    Form_Unload();
    deleteLater();
    return false;
}

void FinestraDatiPresenze::iniziaCaricamento(const QString& titolo, Blocco blocco)
{
    // This must come before ApriFinestraDati, because bloccoPrincipale reads blocco_ to choose
    // what to lock.
    blocco_ = blocco;
    ApriFinestraDati(bloccoPrincipale());
    setWindowTitle(titolo);
}

FinestraDatiPresenze::Avvio FinestraDatiPresenze::avviaDaPrincipale(IOSelDip* selDip, short archivio)
{
    const Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    const std::optional<QString> periodo = principale.periodo();
    if (!periodo || !LeggiPeriodo(1, PeriodoCorrente, *periodo))
        return Avvio::SenzaMese;
    // A main window with no employer leaves 0 in CodErogCorrente.
    CodErogCorrente = static_cast<short>(principale.erogante().value_or(0));
    PathARC04 = PercorsoArchivio(CodErogCorrente, 4);
    // A reference to the global that gets the path: archive 10 writes PathARC10; any other number
    // writes PathARC09 and also sets PathARC05 for the exports.
    QString& percorso = archivio == 10 ? PathARC10 : PathARC09;
    if (archivio != 10)
        PathARC05 = PercorsoArchivio(CodErogCorrente, 5);
    percorso = PercorsoArchivio(CodErogCorrente, archivio);
    // A window whose worker list could not be read does not open: whatever was typed in it could not be saved.
    if (!PercipientiLetti(CodErogCorrente, [&] { return selDip->Init(cnARC04, this, false); }))
        return Avvio::DipendentiIlleggibili;
    return VerificaArchivio(CodErogCorrente, percorso, archivio) ? Avvio::Pronto : Avvio::ArchivioMancante;
}

void FinestraDatiPresenze::mostraMassimizzata()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (QMdiArea* area = principale.areaFinestre()) {
        // A window already inside a subwindow is only brought forward; the first show wraps it in
        // a new subwindow.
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
    if (lasciaModifiche())
        lascia();
}

void FinestraDatiPresenze::lascia()
{
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sotto->close();
    else
        close();
}

void FinestraDatiPresenze::Form_Unload()
{
    // closeEvent and the failed load in caricaUnaVolta can both arrive here; the flag makes the
    // second arrival do nothing.
    if (scaricata_)
        return;
    scaricata_ = true;
    // scarica runs first, so a FinestraDatiUnica forgets its instance before the main window is
    // unlocked.
    scarica();
    ChiudiFinestraDati(bloccoPrincipale());
    cursoreNormale();
    attivata_ = false;
}

BloccoFinestra FinestraDatiPresenze::bloccoPrincipale() const
{
    // The windows of a month keep the employer and the period as they are, and the side menu hidden.
    return blocco_ == Blocco::Barre
               ? BloccoFinestra{.erogante = true, .selettori = true, .menu = true, .finestra = this}
               : BloccoFinestra{.finestra = this};
}

void FinestraDatiPresenze::cursoreNormale()
{
    // Override cursors stack, and each restore removes one, so this loops until none is left.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

IOSelDip* FinestraDatiPresenze::creaSelDip()
{
    auto* selDip = new IOSelDip(this);
    selDip->setObjectName(u"SelDip"_s);
    return selDip;
}

GrigliaFlex* FinestraDatiPresenze::aggiungiGriglia()
{
    auto* griglia = new GrigliaFlex(this);
    griglia->setObjectName(u"Grid"_s);
    griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    griglia->setWordWrap(false);
    corpo_->addWidget(griglia, 1);
    return griglia;
}

void FinestraDatiPresenze::aggiungiPulsanti(std::initializer_list<Pulsante> pulsanti, QPushButton** cmdPulsanti,
                                            const std::function<void(short)>& clic)
{
    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(0, 0, 0, 0);
    for (const Pulsante& p : pulsanti) {
        auto* pulsante = new QPushButton(p.titolo, barra);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(p.indice));
        pulsante->setFont(FontArial(8.25));
        pulsante->setMinimumWidth(TwipsInPixel(pulsante, p.larghezza));
        // clic is captured by value, so the lambda stays valid after the caller's function object
        // is gone.
        connect(pulsante, &QPushButton::clicked, this, [clic, i = p.indice] { clic(i); });
        // The array is indexed by p.indice, so it must be large enough for the highest index
        // passed in.
        cmdPulsanti[p.indice] = pulsante;
        fila->addWidget(pulsante);
    }
    fila->addStretch();
    corpo_->addWidget(barra);
}

EditorGriglia* FinestraDatiPresenze::creaEditor(GrigliaFlex* griglia, RegoleGriglia regole,
                                                EditorGrigliaVista::FabbricaCaselle caselle, QPushButton* cmdChiudi)
{
    regole.casellaPer = [griglia, casellaPer = regole.casellaPer](int riga, int colonna) {
        std::optional<CasellaGriglia> casella = casellaPer(riga, colonna);
        if (casella)
            griglia->mostraColonna(colonna);
        return casella;
    };
    auto* editor = new EditorGriglia(griglia, std::move(regole), ValidazioneIOCont(), this);
    auto* vista = new EditorGrigliaVista(editor, std::move(caselle), this);
    vista->sempreAttivo(cmdChiudi);
    return editor;
}

void FinestraDatiPresenze::mostraLegenda(short tipo)
{
    KovFrmLegenda legenda(this);
    legenda.Init(tipo);
}

void FinestraDatiPresenze::esporta(bool (*esportazione)(const QString&, const QString&, Avanzamento*))
{
    // The result is not used here, because the export functions show their own messages.
    AvanzamentoFinestra avanzamento;
    esportazione(PathARC05, PathARC09, &avanzamento);
}

bool FinestraDatiPresenze::registra(const std::function<bool()>& salva, const std::function<void()>& dopo)
{
    if (!ScritturaConsentita(this, windowTitle()))
        return false;
    // The hourglass stays up while salva runs. The status message and dopo follow only when salva
    // succeeds.
    const Clessidra clessidra;
    if (!salva())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    dopo();
    return true;
}

void FinestraDatiPresenze::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    attivata_ = true;
}

void FinestraDatiPresenze::closeEvent(QCloseEvent* evento)
{
    // The event is always accepted. Whether to close was already decided in chiudi, through
    // lasciaModifiche.
    Form_Unload();
    evento->accept();
}
