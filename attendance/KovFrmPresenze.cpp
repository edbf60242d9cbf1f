#include "attendance/KovFrmPresenze.h"

#include "attendance/CompilazioneAutomatica.h"
#include "attendance/EsportazioniEMENS.h"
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
#include "shell/frmMain.h"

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

namespace {

// The flex grid of the window. Row 0 holds the headers: it shows as the header bar, so that it stays in view.
// The code, reason and total columns are fixed columns: a view laid over the grid's left edge keeps them in
// view while the days scroll, and neither a click nor an arrow key makes them current (Enter reaches the
// totals, whose box is laid on that view).
class GrigliaFlex : public QTableWidget {
public:
    explicit GrigliaFlex(QWidget* parent) : QTableWidget(parent)
    {
        verticalHeader()->hide();
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsClickable(false);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        fisse_ = new QTableView(this);
        fisse_->setObjectName(u"GridColonneFisse"_s);
        fisse_->setModel(model());
        fisse_->setFocusPolicy(Qt::NoFocus);
        fisse_->verticalHeader()->hide();
        fisse_->horizontalHeader()->setHighlightSections(false);
        fisse_->horizontalHeader()->setSectionsClickable(false);
        fisse_->setSelectionMode(QAbstractItemView::NoSelection);
        fisse_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        fisse_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fisse_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fisse_->setFrameShape(QFrame::NoFrame);
        fisse_->setWordWrap(false);
        fisse_->viewport()->installEventFilter(this);
        viewport()->stackUnder(fisse_);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, fisse_->verticalScrollBar(), &QScrollBar::setValue);
        connect(fisse_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int colonna, int, int larghezza) {
            if (colonna < GrigliaPresenze::ColonneFisse)
                fisse_->setColumnWidth(colonna, larghezza);
            disponi();
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int riga, int, int altezza) { fisse_->setRowHeight(riga, altezza); });
        connect(model(), &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& da, const QModelIndex& a) {
                    if (da.row() == 0)
                        intestazioni(da.column(), a.column());
                });
        connect(model(), &QAbstractItemModel::rowsInserted, this, &GrigliaFlex::disponi);
        connect(model(), &QAbstractItemModel::columnsInserted, this, &GrigliaFlex::disponi);
    }

    // The day columns that scroll start where the fixed ones end.
    int larghezzaFisse() const
    {
        int larghezza = 0;
        for (int c = 0; c < std::min(columnCount(), GrigliaPresenze::ColonneFisse); ++c)
            larghezza += columnWidth(c);
        return larghezza;
    }

    // Brings a column into view before a box is laid over it: the fixed ones with the days scrolled back, a
    // day clear of the fixed columns.
    void mostraColonna(int colonna)
    {
        QScrollBar* barra = horizontalScrollBar();
        if (colonna < GrigliaPresenze::ColonneFisse) {
            barra->setValue(0);
            return;
        }
        const int x = columnViewportPosition(colonna);
        if (x < larghezzaFisse())
            barra->setValue(barra->value() - (larghezzaFisse() - x));
        else if (x + columnWidth(colonna) > viewport()->width())
            barra->setValue(barra->value() + x + columnWidth(colonna) - viewport()->width());
    }

    QTableView* colonneFisse() const { return fisse_; }

    void scrollTo(const QModelIndex& indice, ScrollHint suggerimento) override
    {
        const int orizzontale = horizontalScrollBar()->value();
        QTableWidget::scrollTo(indice, suggerimento);
        if (!indice.isValid())
            return;
        horizontalScrollBar()->setValue(orizzontale);
        mostraColonna(indice.column());
    }

protected:
    QModelIndex moveCursor(CursorAction azione, Qt::KeyboardModifiers modificatori) override
    {
        const QModelIndex corrente = currentIndex();
        const QModelIndex nuovo = QTableWidget::moveCursor(azione, modificatori);
        if (nuovo.isValid() && nuovo.column() < GrigliaPresenze::ColonneFisse) {
            if (corrente.isValid() && corrente.column() >= GrigliaPresenze::ColonneFisse)
                return model()->index(nuovo.row(), corrente.column());
            return model()->index(nuovo.row(), GrigliaPresenze::PrimoGiorno);
        }
        if (nuovo.isValid() && nuovo.row() < 1 && rowCount() > 1)
            return model()->index(1, nuovo.column());
        return nuovo;
    }
    void mousePressEvent(QMouseEvent* evento) override
    {
        // What lies under the fixed columns cannot be clicked.
        const QPoint punto = evento->position().toPoint();
        const QModelIndex cella = indexAt(punto);
        if (punto.x() < larghezzaFisse() || (cella.isValid() && cella.column() < GrigliaPresenze::ColonneFisse)) {
            setFocus(Qt::MouseFocusReason);
            evento->accept();
            return;
        }
        QTableWidget::mousePressEvent(evento);
    }
    void resizeEvent(QResizeEvent* evento) override
    {
        QTableWidget::resizeEvent(evento);
        disponi();
    }
    bool eventFilter(QObject* oggetto, QEvent* evento) override
    {
        // A click on the fixed columns gives the focus to the grid and moves nothing.
        if (oggetto == fisse_->viewport()) {
            switch (evento->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                setFocus(Qt::MouseFocusReason);
                return true;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
                return true;
            default:
                break;
            }
        }
        return QTableWidget::eventFilter(oggetto, evento);
    }

private:
    void intestazioni(int da, int a)
    {
        for (int c = std::max(0, da); c <= a && c < columnCount(); ++c) {
            const QTableWidgetItem* cella = item(0, c);
            QTableWidgetItem* testa = horizontalHeaderItem(c);
            if (!testa) {
                testa = new QTableWidgetItem;
                setHorizontalHeaderItem(c, testa);
            }
            testa->setText(cella ? cella->text() : QString());
            testa->setBackground(cella ? cella->background() : QBrush());
            testa->setTextAlignment(Qt::AlignCenter);
        }
    }
    void disponi()
    {
        if (rowCount() > 0) {
            setRowHidden(0, true);
            fisse_->setRowHidden(0, true);
        }
        for (int c = 0; c < columnCount(); ++c) {
            if (c < GrigliaPresenze::ColonneFisse)
                fisse_->setColumnWidth(c, columnWidth(c));
            else
                fisse_->setColumnHidden(c, true);
        }
        fisse_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        fisse_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        fisse_->setGeometry(frameWidth(), frameWidth(), larghezzaFisse(),
                            horizontalHeader()->height() + viewport()->height());
    }

    QTableView* fisse_ = nullptr;
};

QLineEdit* CasellaGrigliaPresenze(const CasellaGriglia& casella, QWidget* padre, GrigliaFlex* griglia)
{
    // The totals are under the fixed columns' view: their box lies on it, at the same place.
    auto* box = new QLineEdit(casella.famiglia == u"ND"_s ? griglia->colonneFisse()->viewport() : padre);
    box->setObjectName(u"%1(%2)"_s.arg(casella.famiglia).arg(casella.indice));
    box->setFrame(false);
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(9.75);
    box->setFont(carattere);
    return box;
}

} // namespace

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
    frmMain* principale = frmMain::istanza();
    if (!caricata_) {
        caricata_ = true;
        if (!carica()) {
            scarica();
            deleteLater();
            return;
        }
        if (principale) {
            QMdiSubWindow* sotto = principale->mostraFiglia(this);
            sotto->setWindowFlags(sotto->windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
            sotto->showMaximized();
        } else {
            show();
        }
        return;
    }
    if (principale)
        if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()))
            principale->AreaFinestre()->setActiveSubWindow(sotto);
    show();
}

bool KovFrmPresenze::carica()
{
    frmMain* principale = frmMain::istanza();
    Incrementa(FinestreDatiAperte);
    if (principale) {
        principale->Toolbar1()->setEnabled(false);
        principale->Toolbar2()->setVisible(false);
    }
    setWindowTitle(Multiplo ? u"Inserimento presenze multiplo"_s : u"Inserimento presenze su singolo percipiente"_s);
    if (!principale || !LeggiPeriodo(1, PeriodoCorrente, principale->SelPeriodo()->Periodo()))
        return true;
    CodErogCorrente = static_cast<short>(principale->SelErog()->CodErogante());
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
    return true;
}

void KovFrmPresenze::caricaDipendente()
{
    Connessione cn = GetADOcn(PathARC09, QString());
    if (!cn.aperta())
        return;
    if (const Esito e = griglia_->CaricaPresenzeDipendente(cn, SelDip->CodDipendente()); !e)
        MostraErrore(0, e.errore());
}

void KovFrmPresenze::Form_Requery()
{
    if (SelDip->CodDipendente() == 0 || !Attivata)
        return;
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
    if (FinestreDatiAperte < 1)
        if (frmMain* principale = frmMain::istanza()) {
            principale->Toolbar1()->setEnabled(true);
            principale->Toolbar2()->setVisible(true);
        }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    Attivata = false;
}

// --- Buttons and save -----------------------------------------------------------------------------------------

void KovFrmPresenze::cmdPulsanti_Click(short Index)
{
    switch (Index) {
    case 0: {
        const Clessidra clessidra;
        if (SalvaDatiPercipienti()) {
            Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
            griglia_->DopoSalvataggio();
        }
        break;
    }
    case 1:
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
        ricalcolo = SelDip->CodDipendente();
        // Rows under worker 0 would belong to nobody.
        if (ricalcolo == 0) {
            Servizi::messaggi().avviso(u"Nessun percipiente selezionato!"_s);
            return false;
        }
        dipendenti << ricalcolo;
    }
    AvanzamentoFinestra avanzamento;
    return SalvaPresenzeMese(PathARC09, PeriodoCorrente, dipendenti, ricalcolo, griglia_->righe(), &avanzamento,
                             sostituzione, Multiplo ? PathARC05 : QString());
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
