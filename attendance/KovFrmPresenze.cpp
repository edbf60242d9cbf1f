#include "attendance/KovFrmPresenze.h"

#include "attendance/CompilazioneAutomatica.h"
#include "attendance/EsportazioniEMENS.h"
#include "attendance/GrigliaFlex.h"
#include "attendance/KovFrmLegenda.h"
#include "attendance/KovFrmSelDip.h"
#include "attendance/SalvaPresenze.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Utilita.h"
#include "data/ValidazioneQuorid.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPointer<KovFrmPresenze> KovFrmPresenze::istanza_;


KovFrmPresenze* KovFrmPresenze::finestra()
{
    if (!istanza_)
        istanza_ = new KovFrmPresenze;
    return istanza_;
}

KovFrmPresenze* KovFrmPresenze::aperta() { return istanza_ && istanza_->caricata_ ? istanza_.data() : nullptr; }

KovFrmPresenze::KovFrmPresenze()
{
    setObjectName(u"KovFrmPresenze"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    SelDip = new IOSelDip(this);
    SelDip->setObjectName(u"SelDip"_s);
    layout->addWidget(SelDip);

    Grid = new GrigliaFlex(this);
    Grid->setObjectName(u"Grid"_s);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setWordWrap(false);
    layout->addWidget(Grid, 1);
    griglia_ = std::make_unique<GrigliaPresenze>(Grid);

    // The button bar along the bottom edge.
    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const QString titoli[7] = {u"&Conferma"_s, u"C&hiudi"_s, u"&Azzera"_s, u"&Importa schema"_s,
                               u"&Legenda"_s, u"E&sporta EMENS"_s, u"E&sporta Date"_s};
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(8.25);
    for (short i = 0; i < 7; ++i) {
        auto* pulsante = new QPushButton(titoli[i], barra);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        pulsante->setFont(carattere);
        pulsante->setMinimumWidth(89);   // 1335 twips
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        cmdPulsanti[i] = pulsante;
        pulsanti->addWidget(pulsante);
    }
    pulsanti->addStretch();
    // The EMENS and period-date exports stay hidden as the window was designed: no user reaches them.
    cmdPulsanti[5]->setVisible(false);
    cmdPulsanti[6]->setVisible(false);
    layout->addWidget(barra);

    RegoleGriglia regole = griglia_->regole([](const QString& testo) {
        Servizi::finestraPrincipale().messaggioStato(testo);
    });
    // The cell comes into view before its box is laid.
    regole.casellaPer = [flex = static_cast<GrigliaFlex*>(Grid), casellaPer = regole.casellaPer](int riga, int colonna) {
        std::optional<CasellaGriglia> casella = casellaPer(riga, colonna);
        if (casella)
            flex->mostraColonna(colonna);
        return casella;
    };
    editor_ = new EditorGriglia(Grid, std::move(regole), ValidazioneIOCont(), this);
    vista_ = new EditorGrigliaVista(
        editor_,
        [flex = static_cast<GrigliaFlex*>(Grid)](const CasellaGriglia& casella, QWidget* padre) {
            return CasellaGrigliaPresenze(casella, padre, flex);
        },
        this);
    // "C&hiudi" acts even over a box holding a refused value.
    vista_->sempreAttivo(cmdPulsanti[1]);
    // TM_GotFocus: the row being edited is the box's, and the headers show where it is.
    connect(editor_, &EditorGriglia::apri, this, [this](const AperturaCasella& apertura) {
        if (apertura.colonna >= GrigliaPresenze::PrimoGiorno)
            griglia_->EvidenziaIntestazioni();
    });
}

void KovFrmPresenze::impostaModo()
{
    SelDip->setVisible(!Multiplo);
    cmdPulsanti[3]->setVisible(!Multiplo);
}

void KovFrmPresenze::Init(short multiplo)
{
    Multiplo = multiplo != 0;
    impostaModo();
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (!caricata_) {
        caricata_ = true;
        if (!carica()) {
            scarica();
            deleteLater();
            return;
        }
        if (principale.areaFinestre()) {
            QMdiSubWindow* sotto = principale.mostraFiglia(this);
            sotto->setWindowFlags(sotto->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
            sotto->showMaximized();
        } else {
            show();
        }
        return;
    }
    if (QMdiArea* area = principale.areaFinestre())
        if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
            area->setActiveSubWindow(sotto);
    show();
}

bool KovFrmPresenze::carica()
{
    const Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    Incrementa(FinestreDatiAperte);
    if (QWidget* selettori = principale.barraSelettori())
        selettori->setEnabled(false);
    if (QWidget* laterale = principale.barraLaterale())
        laterale->setVisible(false);
    setWindowTitle(Multiplo ? u"Inserimento presenze multiplo"_s : u"Inserimento presenze su singolo percipiente"_s);
    const std::optional<QString> periodo = principale.periodo();
    if (!periodo || !LeggiPeriodo(1, PeriodoCorrente, *periodo))
        return true;
    CodErogCorrente = static_cast<short>(principale.erogante().value_or(0));
    PathARC04 = PercorsoArchivio(CodErogCorrente, 4);
    PathARC05 = PercorsoArchivio(CodErogCorrente, 5);
    PathARC09 = PercorsoArchivio(CodErogCorrente, 9);
    // The first pick calls Form_Requery, which waits for the activation.
    if (const Esito e = SelDip->Init(cnARC04, this, false); !e)
        MostraErrore(0, e.errore());
    if (!VerificaArchivio(CodErogCorrente, PathARC09, 9))
        return false;
    griglia_->impostaPeriodo(PeriodoCorrente);
    if (const Esito e = griglia_->CaricaRigheCausali(cnARC04); !e)
        MostraErrore(0, e.errore());
    if (!Multiplo)
        caricaDipendente();
    griglia_->ImpostaGrigliaPresenze();
    salvato_ = griglia_->contenuto();
    return true;
}

void KovFrmPresenze::caricaDipendente()
{
    Connessione cn = GetADOcn(PathARC09, QString());
    if (!cn.aperta())
        return;
    dipendenteMostrato_ = SelDip->CodDipendente();
    // The grid and the month's fingerprint from one read of the archive.
    Transazione lettura(cn);
    if (const Esito e = griglia_->CaricaPresenzeDipendente(cn, dipendenteMostrato_); !e)
        MostraErrore(0, e.errore());
    const auto impronta = ImprontaMeseDipendente(cn, PeriodoCorrente, dipendenteMostrato_);
    caricato_ = impronta ? *impronta : QByteArray();
    salvato_ = griglia_->contenuto();
}

bool KovFrmPresenze::modificata() const { return griglia_->contenuto() != salvato_; }

bool KovFrmPresenze::lasciaModifiche()
{
    return !modificata() || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmPresenze::scegliSenzaCaricare(qint32 dipendente)
{
    ripristinaScelta_ = true;
    SelDip->setCodDipendente(dipendente);
    ripristinaScelta_ = false;
}

void KovFrmPresenze::Form_Requery()
{
    const qint32 scelto = SelDip->CodDipendente();
    if (scelto == 0 || !Attivata || ripristinaScelta_)
        return;
    // The month shown is not dropped unasked. While the user answers the picker holds its worker; Cancel, or a
    // save that fails, leaves it so.
    if (modificata()) {
        scegliSenzaCaricare(dipendenteMostrato_);
        if (!lasciaModifiche())
            return;
        scegliSenzaCaricare(scelto);
    }
    const Clessidra clessidra;
    caricaDipendente();
}

void KovFrmPresenze::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    Attivata = true;
}

void KovFrmPresenze::closeEvent(QCloseEvent* evento)
{
    scarica();
    evento->accept();
}

void KovFrmPresenze::scarica()
{
    if (scaricata_)
        return;
    scaricata_ = true;
    // The next Init makes a fresh window, also before this one is gone.
    if (istanza_ == this)
        istanza_ = nullptr;
    ChiudiFinestraDati();
    if (FinestreDatiAperte < 1) {
        const Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
        if (QWidget* selettori = principale.barraSelettori())
            selettori->setEnabled(true);
        if (QWidget* laterale = principale.barraLaterale())
            laterale->setVisible(true);
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    Attivata = false;
}

// --- Buttons and save -----------------------------------------------------------------------------------------

void KovFrmPresenze::cmdPulsanti_Click(short Index)
{
    switch (Index) {
    case 0:
        conferma();
        break;
    case 1:
        if (!lasciaModifiche())
            break;
        if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sotto->close();
        else
            close();
        break;
    case 2:
        AzzeraGriglia();
        break;
    case 3:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente caricare i dati in modo automatico?"_s))
            ImportaSchemaOrario();
        break;
    case 4: {
        KovFrmLegenda legenda(this);
        legenda.Init(1);
        break;
    }
    case 5: {
        AvanzamentoFinestra avanzamento;
        EsportaEMENS(PathARC05, PathARC09, &avanzamento);
        break;
    }
    case 6: {
        AvanzamentoFinestra avanzamento;
        EsportaDatePeriodo(PathARC05, PathARC09, &avanzamento);
        break;
    }
    default:
        break;
    }
}

bool KovFrmPresenze::conferma()
{
    const Clessidra clessidra;
    if (!SalvaDatiPercipienti())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    griglia_->DopoSalvataggio();
    salvato_ = griglia_->contenuto();
    return true;
}

bool KovFrmPresenze::SalvaDatiPercipienti()
{
    QList<qint32> dipendenti;
    qint32 ricalcolo = 0;
    Sostituzione sostituzione = Sostituzione::Completa;
    if (Multiplo) {
        QString elenco;
        short ufficiale = 0;
        qint32 inizio = 0, fine = 0;
        QDate data;
        bool compressa = false, layout = false;
        KovFrmSelDip::istanza().Init(4, elenco, ufficiale, inizio, data, false, fine, compressa, layout);
        // Nobody chosen: nothing is written and nothing is confirmed, so the marks stay.
        if (elenco.isEmpty())
            return false;
        dipendenti = DipendentiElenco(elenco);
        if (Servizi::messaggi().domandaSiNo(u"Si desidera sostituire solo le causali movimentate nello schema?"_s))
            sostituzione = Sostituzione::Parziale;
    } else {
        // The worker whose month the grid shows (the picker may hold the next one already).
        ricalcolo = dipendenteMostrato_ != 0 ? dipendenteMostrato_ : SelDip->CodDipendente();
        // Rows under worker 0 would belong to nobody.
        if (ricalcolo == 0) {
            Servizi::messaggi().avviso(u"Nessun percipiente selezionato!"_s);
            return false;
        }
        dipendenti << ricalcolo;
    }
    AvanzamentoFinestra avanzamento;
    return SalvaPresenzeMese(PathARC09, PeriodoCorrente, dipendenti, ricalcolo, griglia_->righe(), &avanzamento,
                             sostituzione, Multiplo ? PathARC05 : QString(), Multiplo ? nullptr : &caricato_);
}

void KovFrmPresenze::ImportaSchemaOrario()
{
    const Clessidra clessidra;
    Connessione cn05 = GetADOcn(PathARC05, QString());
    if (!cn05.aperta())
        return;
    const auto schema = SchemaOrarioDipendente(cn05, SelDip->CodDipendente(), PeriodoCorrente, griglia_->causali());
    if (!schema) {
        MostraErrore(0, schema.esito().errore());
        return;
    }
    if (!schema->trovato)
        return;
    if (!schema->avviso.isEmpty()) {
        Servizi::messaggi().avviso(schema->avviso);
        return;
    }
    for (int g = 1; g <= griglia_->giorniMese(); ++g)
        ScriviCella(Grid, schema->riga, GrigliaPresenze::PrimoGiorno + g - 1, schema->giorni.at(g - 1));
    griglia_->CalcolaTotaliRiga(schema->riga);
    Servizi::messaggi().informazione(u"Caricamento schema eseguito!"_s);
}

void KovFrmPresenze::AzzeraGriglia()
{
    if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente eseguire la cancellazione?\nLa cancellazione sarà "
                                        "definitiva solo dopo la conferma."_s))
        griglia_->Azzera();
}
