#include "shell/frmMain.h"

#include "Versione.h"
#include "backup/RipristinoArchivi.h"
#include "controls/IOCont.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/EditorGrigliaVista.h"
#include "data/GuardiaScritture.h"
#include "data/Utilita.h"
#include "masterdata/OperazioniErogante.h"
#include "platform/LavoroInSospeso.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Vb.h"
#include "schema/InizializzaArchivi.h"
#include "shell/KovFrmOptions.h"
#include "shell/MenuLaterale.h"
#include "shell/TabellaMenu.h"
#include "shell/mdlInternet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <utility>

using namespace Qt::StringLiterals;

QString TitoloErogante;
bool AvvioSenzaComando = false;

namespace {

frmMain* globale = nullptr;

QHash<QString, frmMain::Azione>& azioni()
{
    static QHash<QString, frmMain::Azione> a;
    return a;
}

QString chiave(const QString& array, int indice) { return u"%1(%2)"_s.arg(array).arg(indice); }

// The commands that work with no employer: the file menu (its options choose another data folder), the help menu
// and the blank sheet without reasons.
bool senzaErogante(const QString& array, int indice)
{
    return array == u"mnuF"_s || array == u"mnuInfo"_s || (array == u"mnuStampa"_s && indice == 3);
}

// The commands that read or write the current employer's archives: his workers, his monthly table, the attendance,
// its exchanges and prints. The employer's master data makes the first employer; the blank sheet without reasons
// reads none of his.
bool archiviErogante(const QString& array, int indice)
{
    return array == u"mnuPerc"_s || array == u"mnuInsert"_s || array == u"mnuImpExp"_s
           || (array == u"mnuStampa"_s && indice != 3) || (array == u"mnuAE"_s && indice != 0);
}

// The side menu's twelve pictures, drawn from the style so that nothing has to ship.
QIcon immagine(int numero)
{
    const QStyle* s = QApplication::style();
    switch (numero) {
    case 1: return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 2: return s->standardIcon(QStyle::SP_BrowserReload);
    case 3: return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case 4: return s->standardIcon(QStyle::SP_DialogCloseButton);
    case 5: return s->standardIcon(QStyle::SP_FileDialogListView);
    case 6: return s->standardIcon(QStyle::SP_FileIcon);
    case 7: return s->standardIcon(QStyle::SP_DirIcon);
    case 8: return s->standardIcon(QStyle::SP_ArrowUp);
    case 9: return s->standardIcon(QStyle::SP_ArrowDown);
    case 10: return s->standardIcon(QStyle::SP_DialogSaveButton);
    case 11: return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 12: return s->standardIcon(QStyle::SP_MediaPlay);
    default: return {};
    }
}

QLineEdit* etichetta(const QString& testo, QWidget* parent)
{
    auto* t = new QLineEdit(testo, parent);
    t->setReadOnly(true);
    t->setFrame(false);
    t->setFocusPolicy(Qt::NoFocus);
    QFont f(u"Arial"_s);
    f.setPointSizeF(9.75);
    f.setBold(true);
    t->setFont(f);
    QPalette p = t->palette();
    p.setColor(QPalette::Base, Vb::InQColor(Vb::ColoreSistemaPulsante));
    t->setPalette(p);
    t->setFixedWidth(t->fontMetrics().horizontalAdvance(testo) + 12);
    return t;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    globale = this;
    setObjectName(u"frmMain"_s);
    // Caption: title, " - ", major.minor(2).revision(2).
    setWindowTitle(TitoloProgramma() + u" - "_s + TestiDellaVersione(VersioneInUso()).didascalia);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(u"AreaFinestre"_s);
    mdi_->setBackground(QApplication::palette().color(QPalette::Dark));
    setCentralWidget(mdi_);
    creaMenu();
    creaBarre();
    aggiornaAbilitazioni();
    Servizi::installaFinestraPrincipale(this);
}

frmMain::~frmMain()
{
    Servizi::installaFinestraPrincipale(nullptr);
    if (globale == this)
        globale = nullptr;
}

frmMain* frmMain::istanza() { return globale; }

// --- Building ----------------------------------------------------------------------------------------------------

void frmMain::creaMenu()
{
    QMenu* corrente = nullptr;
    QString nomeCorrente;
    for (const VoceMenu& v : VociMenu()) {
        if (v.menu != nomeCorrente) {
            corrente = menuBar()->addMenu(v.titoloMenu);
            corrente->setObjectName(v.menu);
            corrente->menuAction()->setObjectName(v.menu);
            nomeCorrente = v.menu;
        }
        QAction* a = corrente->addAction(v.titolo == u"-"_s ? QString() : v.titolo);
        a->setObjectName(chiave(v.array, v.indice));
        a->setSeparator(v.titolo == u"-"_s);
        a->setVisible(!v.nascosta);
        const QString array = v.array;
        const int indice = v.indice;
        connect(a, &QAction::triggered, this, [this, array, indice] { esegui(array, indice); });
        connect(a, &QAction::changed, this, &frmMain::aggiornaVociLaterali);
        voci_.insert(a->objectName(), a);
    }
    QAction* barra = voce(u"mnuF"_s, 0);
    barra->setCheckable(true);
    barra->setChecked(true);
    // The "&?" menu also lists the open child windows.
    QMenu* info = menuBar()->findChild<QMenu*>(u"mnuInf"_s);
    connect(info, &QMenu::aboutToShow, this, [this, info] {
        for (QAction* a : info->actions())
            if (a->property("finestra").isValid())
                info->removeAction(a), a->deleteLater();
        const auto finestre = mdi_->subWindowList();
        if (!finestre.isEmpty()) {
            QAction* sep = info->addSeparator();
            sep->setProperty("finestra", true);
        }
        int n = 0;
        for (QMdiSubWindow* w : finestre) {
            QAction* a = info->addAction(u"&%1 %2"_s.arg(++n).arg(w->windowTitle()));
            a->setProperty("finestra", true);
            a->setCheckable(true);
            a->setChecked(w == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
        }
    });
}

void frmMain::creaBarre()
{
    toolbar1_ = new QToolBar(this);
    toolbar1_->setObjectName(u"Toolbar1"_s);
    toolbar1_->setMovable(false);
    toolbar1_->setFloatable(false);
    toolbar1_->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolbar1_);
    auto* text1 = etichetta(u"EROGANTE"_s, toolbar1_);
    text1->setObjectName(u"Text1"_s);
    toolbar1_->addWidget(text1);
    selErog_ = new IOSelErog(toolbar1_);
    selErog_->setObjectName(u"SelErog"_s);
    toolbar1_->addWidget(selErog_);
    auto* text2 = etichetta(u"PERIODO"_s, toolbar1_);
    text2->setObjectName(u"Text2"_s);
    toolbar1_->addWidget(text2);
    selPeriodo_ = new IOSelPeriodo(toolbar1_);
    selPeriodo_->setObjectName(u"SelPeriodo"_s);
    toolbar1_->addWidget(selPeriodo_);
    connect(selPeriodo_, &IOSelPeriodo::PeriodoCambiato, this,
            [this] { emit Servizi::avvisiFinestraPrincipale().periodoCambiato(selPeriodo_->Periodo()); });
    lblGlobalPathDef_ = new QLineEdit(u"ATTENZIONE: PERCORSO DI DEFAULT - Verificare gli archivi"_s, toolbar1_);
    lblGlobalPathDef_->setObjectName(u"lblGlobalPathDef"_s);
    lblGlobalPathDef_->setReadOnly(true);
    lblGlobalPathDef_->setAlignment(Qt::AlignCenter);
    {
        QFont f(u"Arial"_s);
        f.setPointSizeF(9.75);
        lblGlobalPathDef_->setFont(f);
        QPalette p = lblGlobalPathDef_->palette();
        p.setColor(QPalette::Base, Vb::InQColor(0x0000FF));
        p.setColor(QPalette::Text, Qt::white);
        lblGlobalPathDef_->setPalette(p);
    }
    azionePathDef_ = toolbar1_->addWidget(lblGlobalPathDef_);
    azionePathDef_->setVisible(false);

    toolbar2_ = new QToolBar(this);
    toolbar2_->setObjectName(u"Toolbar2"_s);
    toolbar2_->setMovable(false);
    toolbar2_->setFloatable(false);
    toolbar2_->toggleViewAction()->setVisible(false);
    menuLaterale_ = new MenuLaterale(toolbar2_);
    menuLaterale_->setObjectName(u"MenuLaterale"_s);
    toolbar2_->addWidget(menuLaterale_);
    addToolBar(Qt::LeftToolBarArea, toolbar2_);
    connect(menuLaterale_, &MenuLaterale::voceCliccata, this, &frmMain::cliccaLaterale);

    // The one validator of every input box; it has no face in the window.
    ioc1_ = new IOCont(this);
    ioc1_->setObjectName(u"IOC1"_s);
    ioc1_->setVisible(false);

    bollino_ = new QLabel(this);
    bollino_->setObjectName(u"Bollino"_s);
    bollino_->setVisible(false);
    logo_ = new QLabel(this);
    logo_->setObjectName(u"Logo"_s);
    logo_->setVisible(false);

    statusBar()->setObjectName(u"StBar"_s);
    for (int i = 0; i < 4; ++i) {
        pannelli_[i] = new QLabel(this);
        pannelli_[i]->setObjectName(u"Pannello(%1)"_s.arg(i + 1));
        statusBar()->addWidget(pannelli_[i], i == 1 ? 1 : 0);
    }
    pannelli_[0]->setText(u"TirvoWin Gestione Presenze"_s);
    pannelli_[0]->setToolTip(u"Gestione Presenze del personale"_s);
    pannelli_[3]->setToolTip(u"Data corrente"_s);
    aggiornaDataPannello();
    timerData_ = new QTimer(this);
    timerData_->start(60 * 1000);
    connect(timerData_, &QTimer::timeout, this, &frmMain::aggiornaDataPannello);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(u"Timer1"_s);
    timer1_->setInterval(5000);
    timer1_->start();
    connect(timer1_, &QTimer::timeout, this, [this] {
        pannelli_[1]->clear();
        timer1_->stop();
    });
}

void frmMain::aggiornaDataPannello() { pannelli_[3]->setText(Vb::Format(Servizi::orologio().oggi(), u"dd/mm/yyyy"_s)); }

void frmMain::Configurazione_MenuDinamico()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool enpals = Servizi::impostazioni().leggi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"0"_s).toInt() != 0;
    menuLaterale_->pulisci();
    for (const GruppoLaterale& g : GruppiLaterali(enpals)) {
        const int n = menuLaterale_->aggiungiGruppo(g.titolo);
        for (const VoceLaterale& v : g.voci)
            menuLaterale_->aggiungiVoce(n, v.titolo, immagine(v.immagine));
    }
    menuLaterale_->apriGruppo(2);
    aggiornaVociLaterali();
    QApplication::restoreOverrideCursor();
}

void frmMain::Carica()
{
    Configurazione_MenuDinamico();
    ApriConnessioniGEN(-1);
    bool valido = false;
    DirDati = CercaDirDati(NumUtente, valido);
    // The search has announced the set-up function: the options dialog, until a folder is accepted or the
    // user gives up (then the program starts without employers).
    if (!valido)
        ScegliCartellaDati(this, true);
    // What a deletion or duplication cut short left behind.
    OperazioniErogante::RimuoviArchiviAccantonati();
    // A restore killed midway: the live archives back from its safety copies, before anything opens them. What
    // it says is kept, so that the load's pick refused for the same cause (a restore running on another computer)
    // does not say it again.
    QList<int> completati;
    QList<Servizi::Messaggio> detti;
    {
        Servizi::MessaggiTrattenuti trattenuti;
        nonDisponibiliAllAvvio_.clear();
        AnnullaRipristiniInterrotti(DirDati, &completati, &nonDisponibiliAllAvvio_);
        // An initialization "Totale" cut short after it decided: landed whole before anything opens the employer.
        InizializzazioneArchivi::ConcludiInterrotte(DirDati);
        detti = trattenuti.prendi();
    }
    dettiAllAvvio_.clear();
    for (const Servizi::Messaggio& m : std::as_const(detti)) {
        dettiAllAvvio_ << m.testo;
        Servizi::messaggi().mostra(m);
    }
    ApriConnessioneErog(-1);
    // A restore killed after its merge is ended as a whole run ends.
    if (cnErog.aperta())
        for (const int codErog : std::as_const(completati))
            ConcludiRipristinoCompletato(codErog);
    rinviaRifiuto_ = true;
    CaricaEroganti();
    rinviaRifiuto_ = false;
    selPeriodo_->Init();
    MostraPercorsoDati();
}

bool frmMain::giaDettoAllAvvio(const Servizi::Messaggio& messaggio) const
{
    if (!troncatoDetto_.isEmpty() && messaggio.testo.startsWith(troncatoDetto_))
        return true;
    for (const QString& archivio : nonDisponibiliAllAvvio_) {
        if (messaggio.testo == TestoArchivioOccupato(archivio))
            return true;
        if (QFileInfo(archivio).fileName().compare(u"ArchErog.mdb"_s, Qt::CaseInsensitive) == 0
            && ArchivioErogantiInutilizzabile() && messaggio.testo == ArchivioErogantiGuasto())
            return true;
    }
    return false;
}

void frmMain::CaricaEroganti(bool cartellaCambiata)
{
    // The pickers as the open windows ask: without the employers database no employer can be picked, not even one
    // an earlier folder left in the list.
    const auto blocchi = qScopeGuard([] { ApplicaBlocchiFinestre(); });
    if (!cnErog.aperta())
        return;
    // The picker's pick already runs Form_Requery.
    if (!erogantiCaricati_) {
        if (const Esito e = selErog_->Init(cnErog, this); !e) {
            MostraErrore(0, e.errore(), u"Caricamento eroganti"_s);
            return;
        }
        erogantiCaricati_ = true;
        return;
    }
    // Open data windows show their employer's data: the list is read again without a pick, their employer kept
    // (none shown when it is gone: their saves say so, and the last of them to close moves on).
    if (const short mostrato = EroganteFinestreDati(); mostrato > 0 && !cartellaCambiata) {
        if (const auto tenuto = selErog_->RicaricaMostrando(cnErog, CodErogConnesso == mostrato ? mostrato : 0);
            !tenuto)
            MostraErrore(0, tenuto.esito().errore(), u"Caricamento eroganti"_s);
        return;
    }
    const int prima = selErog_->CodErogante();
    const auto tenuto = selErog_->RicaricaLista(cnErog, cartellaCambiata ? 0 : prima);
    if (!tenuto) {
        MostraErrore(0, tenuto.esito().errore(), u"Caricamento eroganti"_s);
        return;
    }
    const QString corrente = Vb::Format(selErog_->CodErogante(), u"000"_s);
    if (*tenuto || selErog_->CodErogante() == 0)
        return;
    if (cartellaCambiata)
        stBarMsg(u"Cartella dati cambiata: erogante corrente %1."_s.arg(corrente));
    else if (prima > 0)
        stBarMsg(
            u"L'erogante %1 non è più presente: erogante corrente %2."_s.arg(Vb::Format(prima, u"000"_s), corrente));
}

void frmMain::finestreDatiChiuse(short mostrato)
{
    // After the closing window has gone: the pick requeries whatever window is active then.
    QMetaObject::invokeMethod(
        this,
        [this, mostrato] {
            if (uscito_ || !erogantiCaricati_ || !cnErog.aperta() || mostrato <= 0 || selErog_->CodErogante() > 0
                || FinestreDatiAperte > 0)
                return;
            if (selErog_->scelta().codici().contains(selErog_->scelta().voceCodice(mostrato)))
                return;
            const auto tenuto = selErog_->RicaricaLista(cnErog, 0);
            if (!tenuto) {
                MostraErrore(0, tenuto.esito().errore(), u"Caricamento eroganti"_s);
                return;
            }
            if (selErog_->CodErogante() > 0)
                stBarMsg(u"L'erogante %1 non è più presente: erogante corrente %2."_s.arg(
                    Vb::Format(mostrato, u"000"_s), Vb::Format(selErog_->CodErogante(), u"000"_s)));
        },
        Qt::QueuedConnection);
}

void frmMain::aggiornaAbilitazioni()
{
    // Items whose window or operation is not there have nothing to run; their side-menu twins follow.
    for (QAction* a : std::as_const(voci_))
        if (!a->isSeparator())
            a->setEnabled(azioni().contains(a->objectName()) || a->objectName() == u"mnuF(0)"_s
                          || a->objectName() == u"mnuF(10)"_s);
}

void frmMain::aggiornaVociLaterali()
{
    // One state per target: a side item is enabled exactly when the menu item it stands for is; an item that
    // stands for none is greyed for good.
    if (!menuLaterale_)
        return;
    const auto gruppi = GruppiLaterali(menuLaterale_->numeroGruppi() > 4);
    for (int g = 1; g <= menuLaterale_->numeroGruppi() && g <= gruppi.size(); ++g)
        for (int v = 1; v <= menuLaterale_->numeroVoci(g) && v <= gruppi[g - 1].voci.size(); ++v) {
            const VoceLaterale& laterale = gruppi[g - 1].voci[v - 1];
            const QAction* gemella = laterale.array.isEmpty() ? nullptr : voce(laterale.array, laterale.indice);
            menuLaterale_->abilitaVoce(g, v, gemella && gemella->isEnabled());
        }
}

void frmMain::MostraPercorsoDati()
{
    pannelli_[2]->setText(u"Utente: %1 - %2..%3"_s.arg(NumUtente).arg(DirDati.left(3), DirDati.right(10)));
    pannelli_[2]->setToolTip(u"Percorso dati corrente: "_s + DirDati);
    azionePathDef_->setVisible(DirDatiDefault);
}

// --- Public members ------------------------------------------------------------------------------------------

void frmMain::stBarMsg(const QString& testo)
{
    Servizi::desktop().beep();
    pannelli_[1]->setText(testo);
    // Each message stays its full time: a timer left running by an earlier one would clear it at once.
    timer1_->start();
}

void frmMain::mnuF_Click(int indice)
{
    switch (indice) {
    case 0: VisToolBarL(!toolbar2_->isVisible()); break;
    case 10: Esci(); break;
    default:
        if (const auto a = azioni().value(chiave(u"mnuF"_s, indice))) {
            // The options start only with no other window open.
            if (indice == 3 && RifiutaSeFinestreAperte())
                break;
            a(*this);
        }
        break;
    }
}

void frmMain::ImpostaErogante(const RigaComando& riga)
{
    // The load's pick refused: said here, unless another employer is asked for (the clerk did not ask for that
    // one) or the load has said it already, and the same one is not waited for twice.
    const QString rinviato = std::exchange(rifiutoRinviato_, QString());
    const int rifiutato = std::exchange(codiceRifiutato_, 0);
    const QStringList detti = std::exchange(dettiAllAvvio_, {});
    // An employer whose interrupted restore the look has said it cannot undo yet, for an archive held: the same
    // cause keeps it from being opened.
    bool dettoDallaRipresa = false;
    for (const QString& archivio : std::as_const(nonDisponibiliAllAvvio_))
        dettoDallaRipresa = dettoDallaRipresa
                            || QFileInfo(archivio).fileName().startsWith(
                                u"%1ARC"_s.arg(rifiutato, 3, 10, QChar(u'0')), Qt::CaseInsensitive);
    const auto diciRinviato = [&rinviato, &detti, dettoDallaRipresa] {
        if (!rinviato.isEmpty() && !detti.contains(rinviato) && !dettoDallaRipresa)
            Servizi::messaggi().avviso(rinviato);
    };
    // Without the employers database there is no employer to open; its own message has been given.
    if (!cnErog.aperta())
        return;
    // The selector, the connection and every export must agree on one employer: an unusable code opens
    // employer 1, and the user is told.
    int codice = riga.codice;
    if (!riga.codiceValido) {
        Servizi::messaggi().avviso(u"La riga di comando non indica un erogante valido (\"%1\"): viene aperto "
                                   "l'erogante 001."_s.arg(riga.codiceTesto));
    } else if (!selErog_->scelta().codici().contains(selErog_->scelta().voceCodice(codice))) {
        // No command line named it: a folder without employer 001 keeps the selector's own pick, unasked.
        if (riga.vuota) {
            diciRinviato();
            return;
        }
        Servizi::messaggi().avviso(u"L'erogante %1 indicato nella riga di comando non esiste: viene aperto "
                                   "l'erogante 001."_s.arg(codice, 3, 10, QLatin1Char('0')));
        codice = 1;
    }
    if (codice == rifiutato)
        diciRinviato();
    else if (selErog_->CodErogante() != codice)
        selErog_->setCodErogante(codice);
}

void frmMain::Form_Requery()
{
    // Nothing shown (an employer that could not be opened): nothing is open either.
    const int scelto = selErog_->CodErogante();
    if (scelto <= 0) {
        (void)ApriConnessioniERO(0);
        CodErogConnesso = 0;
        return;
    }
    // The start opens no employer whose restore runs on another computer, or is being concluded there by a start
    // that holds the restore's lock and leaves the employer's mark to its archive check: the start has said so.
    if (rinviaRifiuto_) {
        if (const BloccoRipristino::Titolare titolare = BloccoRipristino::Stato(DirDati, scelto); titolare.vivo) {
            eroganteRifiutato(GuardiaScritture::TestoRipristinoInCorso(scelto, titolare.computer), scelto);
            return;
        }
    }
    CodErogConnesso = static_cast<short>(scelto);
    if (const Esito e = ApriConnessioniERO(-1); !e) {
        if (e.errore().numero == ErroreEroganteAssente)
            eroganteAssente(scelto);
        else
            eroganteRifiutato(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione), scelto);
        return;
    }
    TitoloErogante = u" - Erogante: "_s + selErog_->Erogante();
    // A making that failed (another computer making it past the wait, a file closed to this account) has said why.
    const bool presenze = CreaArchivioMancante(CodErogConnesso, 9);
    // One shorter than SQLite's header is never the program's own: left as it is and said; the employer opens all
    // the same, so that its restore stays reachable.
    troncatoDetto_.clear();
    if (presenze && ArchivioTroncato(PathARC09)) {
        const QString testo = TestoArchivioTroncato(PathARC09);
        Servizi::messaggi().errore(testo);
        troncatoDetto_ = testo;
    }
    NominaArchiviAccantonati(CodErogConnesso);
    // The active child is refreshed when it has a Form_Requery; others are passed over.
    if (QMdiSubWindow* attiva = mdi_->activeSubWindow();
        attiva && attiva->widget() && attiva->widget()->metaObject()->indexOfMethod("Form_Requery()") >= 0)
        QMetaObject::invokeMethod(attiva->widget(), "Form_Requery", Qt::DirectConnection);
    emit Servizi::avvisiFinestraPrincipale().eroganteCambiato(CodErogConnesso);
}

void frmMain::eroganteRifiutato(const QString& testo, int codice)
{
    // The selector goes back to the employer still open, which the active child already shows; one of a data
    // folder left behind is closed, and then none is shown until the clerk picks one.
    if (const short aperto = EroganteAperto(); aperto > 0 && selErog_->MostraErogante(aperto)) {
        CodErogConnesso = aperto;
    } else {
        // Closing cannot fail.
        (void)ApriConnessioniERO(0);
        mostraNessunErogante();
    }
    avvisaRifiuto(testo, codice);
}

void frmMain::eroganteAssente(int codice)
{
    // Another clerk deleted it after this list was read: the list as it is now, on the employer still open.
    ricaricaElencoEroganti();
    const QString nnn = Vb::Format(codice, u"000"_s);
    avvisaRifiuto(
        CodErogConnesso > 0
            ? u"L'erogante %1 non è più presente (eliminato da un altro utente?): erogante corrente %2."_s.arg(
                nnn, Vb::Format(CodErogConnesso, u"000"_s))
            : u"L'erogante %1 non è più presente (eliminato da un altro utente?): scegliere un erogante "
              "dall'elenco."_s.arg(nnn),
        codice);
}

void frmMain::avvisaRifiuto(const QString& testo, int codice)
{
    if (rinviaRifiuto_) {
        rifiutoRinviato_ = testo;
        codiceRifiutato_ = codice;
        return;
    }
    Servizi::messaggi().avviso(testo);
}

void frmMain::ricaricaElencoEroganti()
{
    const short aperto = EroganteAperto();
    if (cnErog.aperta())
        if (const auto tenuto = selErog_->RicaricaMostrando(cnErog, aperto); !tenuto)
            MostraErrore(0, tenuto.esito().errore(), u"Caricamento eroganti"_s);
    if (aperto > 0 && selErog_->CodErogante() == aperto) {
        CodErogConnesso = aperto;
        TitoloErogante = u" - Erogante: "_s + selErog_->Erogante();
    } else {
        // Closing cannot fail.
        (void)ApriConnessioniERO(0);
        mostraNessunErogante();
    }
    ApplicaBlocchiFinestre();
}

void frmMain::mostraNessunErogante()
{
    CodErogConnesso = 0;
    TitoloErogante.clear();
    selErog_->AzzeraScelta();
}

void frmMain::VisToolBar(bool visibile)
{
    toolbar1_->setVisible(visibile);
    toolbar2_->setVisible(visibile);
    voce(u"mnuF"_s, 0)->setChecked(visibile);
}

void frmMain::VisToolBarL(bool visibile)
{
    toolbar2_->setVisible(visibile);
    voce(u"mnuF"_s, 0)->setChecked(visibile);
}

void frmMain::abilitaSelettoreErogante(bool abilitato)
{
    // Without the employers database no employer can be picked, whatever the windows allow.
    selErog_->impostaEnabled(abilitato && cnErog.aperta());
}

std::optional<int> frmMain::erogante() const { return selErog_->CodErogante(); }

QString frmMain::nomeErogante() const { return selErog_->Erogante(); }

void frmMain::impostaErogante(int codice) { selErog_->setCodErogante(codice); }

std::optional<QString> frmMain::periodo() const { return selPeriodo_->Periodo(); }

Esito frmMain::aggiornaEroganti() { return selErog_->AggiornaLista(cnErog); }

void frmMain::rinominaErogante(int codice, const QString& nome)
{
    if (selErog_->CodErogante() == codice) {
        // The picker renames its selected item; a few rounds at most.
        for (int giro = 0; giro < 3 && nome != selErog_->Erogante(); ++giro)
            selErog_->AggErog(codice, nome);
        TitoloErogante = u" - Erogante: "_s + selErog_->Erogante();
    } else {
        // Another employer is being picked: that employer's item keeps the selection.
        selErog_->DelErog(codice);
        selErog_->AddErog(codice, nome);
    }
}

QWidget* frmMain::attivaFiglia(const QMetaObject& classe)
{
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (QWidget* aperta = sub->widget(); aperta && classe.cast(aperta)) {
            mdi_->setActiveSubWindow(sub);
            return aperta;
        }
    return nullptr;
}

QWidget* frmMain::barraSelettori() const { return toolbar1_; }

QWidget* frmMain::barraLaterale() const { return toolbar2_; }

QWidget* frmMain::controlloValidazione() const { return ioc1_; }

QMdiSubWindow* frmMain::mostraFiglia(QWidget* finestra, Qt::WindowFlags cornice)
{
    QMdiSubWindow* sub = mdi_->addSubWindow(finestra, cornice);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    finestra->show();
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

bool frmMain::RifiutaSeFinestreAperte()
{
    const auto finestre = mdi_->subWindowList();
    if (finestre.isEmpty())
        return false;
    QWidget* w = finestre.first()->widget() ? finestre.first()->widget() : finestre.first();
    const QString nome = w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
    Servizi::messaggi().avviso(u"Per avviare la funzionalità, è necessario chiudere tutte le finestre aperte e "
                               "ripetere.\nFinestra: "_s
                               + nome);
    return true;
}

void frmMain::RipristinaPosizione()
{
    auto& imp = Servizi::impostazioni();
    const double pixel = logicalDpiX() / 1440.0;
    bool ok[4] = {};
    const QString chiavi[4] = {u"MainLeft"_s, u"MainTop"_s, u"MainWidth"_s, u"MainHeight"_s};
    int valori[4] = {};
    for (int i = 0; i < 4; ++i)
        valori[i] = qRound(imp.leggi(u"VARNEL"_s, u"Settings"_s, chiavi[i]).toDouble(&ok[i]) * pixel);
    std::optional<QRect> salvata;
    if (ok[0] && ok[1] && ok[2] && ok[3] && valori[2] > 0 && valori[3] > 0)
        salvata = QRect(valori[0], valori[1], valori[2], valori[3]);
    QList<QRect> schermi;
    for (const QScreen* s : QGuiApplication::screens())
        schermi << s->availableGeometry();
    const QScreen* primario = QGuiApplication::primaryScreen();
    setGeometry(GeometriaIniziale(salvata, schermi, primario ? primario->availableGeometry() : QRect()));
}

bool frmMain::Esci()
{
    // Each window with typed work asks its own question first; then the general one would only repeat them.
    bool chiesto = false;
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* lavoro = dynamic_cast<LavoroInSospeso*>(sub->widget());
        if (!lavoro)
            continue;
        // A value still in a box over a grid is typed work too; a refused one keeps the program open.
        if (!ConsegnaCaselleAperte(sub->widget()))
            return false;
        if (!lavoro->lavoroNonSalvato())
            continue;
        // The question carries the window's caption; the window is not activated, which would run its requery.
        if (!lavoro->lasciaLavoro())
            return false;
        chiesto = true;
    }
    if (!chiesto && !mdi_->subWindowList().isEmpty()) {
        const auto r = Servizi::messaggi().domanda(
            u"Si desidera veramente uscire dall'applicazione?\nI dati non salvati verranno persi."_s,
            Servizi::Pulsanti::SiNo, {}, Servizi::Icona::Avviso);
        if (r != Servizi::Risposta::Si)
            return false;
    }
    if (!isMinimized()) {
        const double twips = 1440.0 / logicalDpiX();
        // Maximised (as it starts), the place to keep is the one it takes when the user restores it.
        const QRect g = isMaximized() ? normalGeometry() : geometry();
        auto& imp = Servizi::impostazioni();
        imp.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s, QString::number(qRound(g.x() * twips)));
        imp.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainTop"_s, QString::number(qRound(g.y() * twips)));
        imp.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainWidth"_s, QString::number(qRound(g.width() * twips)));
        imp.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainHeight"_s, QString::number(qRound(g.height() * twips)));
    }
    // The employer's archive goes with the others: no global connection is left for static destruction.
    (void)ApriConnessioniERO(0);
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
    uscito_ = true;
    {
        // Every window has had its say: none is activated again on the way out (the employer window would read
        // its row again and ask about edits the user chose to drop).
        const QSignalBlocker blocco(mdi_);
        mdi_->closeAllSubWindows();
    }
    close();
    return true;
}

void frmMain::closeEvent(QCloseEvent* evento)
{
    if (uscito_ || Esci())
        evento->accept();
    else
        evento->ignore();
}

// --- Menu dispatch -------------------------------------------------------------------------------------------

QAction* frmMain::voce(const QString& array, int indice) const { return voci_.value(chiave(array, indice)); }

void frmMain::esegui(const QString& array, int indice)
{
    if (array == u"mnuF"_s) {
        mnuF_Click(indice);
        return;
    }
    const auto a = azioni().value(chiave(array, indice));
    if (!a)
        return;
    // An employers database left damaged, unreadable or missing: what needs an employer says why there is none.
    if (const QString guasto = ArchivioErogantiGuasto(); !guasto.isEmpty() && !senzaErogante(array, indice)) {
        Servizi::messaggi().errore(guasto);
        return;
    }
    // An employer that could not be opened leaves none current: what needs one waits for the clerk's pick.
    if (!senzaErogante(array, indice) && selErog_->CodErogante() <= 0 && !selErog_->scelta().codici().isEmpty()) {
        Servizi::messaggi().avviso(u"Nessun erogante è aperto: sceglierne uno nell'elenco EROGANTE e ripetere."_s);
        return;
    }
    // No employer at all: said before any question, dialog or file of the command.
    if (archiviErogante(array, indice) && selErog_->CodErogante() <= 0) {
        Servizi::messaggi().avviso(u"Nessun erogante selezionato!"_s);
        return;
    }
    // The archive operations start only with no other window open.
    if (array == u"mnuOA"_s && RifiutaSeFinestreAperte())
        return;
    a(*this);
}

void frmMain::cliccaLaterale(int gruppo, int voce)
{
    const auto gruppi = GruppiLaterali(menuLaterale_->numeroGruppi() > 4);
    if (gruppo >= 1 && gruppo <= gruppi.size() && voce >= 1 && voce <= gruppi[gruppo - 1].voci.size()) {
        const VoceLaterale& v = gruppi[gruppo - 1].voci[voce - 1];
        if (!v.array.isEmpty())
            esegui(v.array, v.indice);
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void frmMain::registraAzione(const QString& array, int indice, Azione azione)
{
    if (azione)
        azioni().insert(chiave(array, indice), std::move(azione));
    else
        azioni().remove(chiave(array, indice));
    if (globale)
        globale->aggiornaAbilitazioni();
}

std::function<void(frmMain&)>& frmMain::ControlloAggiornamenti()
{
    static std::function<void(frmMain&)> f;
    return f;
}

std::function<void(frmMain&)>& frmMain::ControlloIndici()
{
    static std::function<void(frmMain&)> f;
    return f;
}

std::function<void(frmMain&)>& frmMain::VerificaArchSet()
{
    static std::function<void(frmMain&)> f;
    return f;
}
