/*
 * Row 0 of the grid is a hidden copy of the header, column 0 is an empty marking column, and the
 * data rows start at 1. Init stores the filter and the offer of "&Conferma", loads the list
 * through Form_Load, and runs the dialog. When it ends, Init copies out the four texts that the
 * buttons set. CaricaTabComuni reads the list through TabComuni and rebuilds the rows, and
 * ImpostaGriglia then rewrites the header row and the fixed rows. Grid_Click colours the marked
 * row, and "&Conferma" reads columns 1 to 4 of the current or marked row.
 */
#include "masterdata/KovFrmTabComuniLista.h"

#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmTabComuniCerca.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// One column is added for the marking column 0.
constexpr int NumeroColonne = 1 + TabComuni::NumeroColonne;
// Column 0 only marks rows.
constexpr int PrimaColonnaDati = 1;

struct Colonna {
    const char16_t* intestazione;
    int larghezza;   // twips
    Qt::Alignment allineamento;
};

constexpr Qt::Alignment Sinistra = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Centro = Qt::AlignCenter;

// There is one entry per grid column, in order. Widths are in twips and are turned into pixels by
// ImpostaGriglia.
const std::array<Colonna, NumeroColonne> colonne = {{
    {u"", 150, Sinistra},
    {u"Codice", 800, Sinistra},
    {u"Comune", 3000, Sinistra},
    {u"Provincia", 800, Centro},
    {u"CAP", 800, Centro},
    {u"Aliquota", 800, Centro},
    {u"Alternativa 1", 3000, Sinistra},
    {u"Alternativa 2", 3000, Sinistra},
}};

const QString titolo = u"Tabella Comuni"_s;

} // namespace

// There is no close box, and closeEvent also refuses to close.
KovFrmTabComuniLista::KovFrmTabComuniLista(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"KovFrmTabComuniLista"_s);
    setWindowTitle(titolo);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    auto* principale = new QVBoxLayout(this);
    // The grid starts with the header row alone.
    grid_ = new QTableWidget(1, NumeroColonne, this);
    grid_->setObjectName(u"Grid"_s);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    // Row 0 is the header row; it shows as the grid's own header, which stays in view while the rows scroll
    // and marks nothing when clicked.
    grid_->horizontalHeader()->setSectionsClickable(false);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setRowHidden(0, true);
    connect(grid_, &QTableWidget::cellClicked, this, [this] { Grid_Click(); });
    principale->addWidget(grid_);

    auto* barra = new QHBoxLayout;
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(8.25);
    const QString testi[4] = {u"&Conferma"_s, u"C&hiudi"_s, u"&Ricerca"_s, u"&Tutti"_s};
    for (int i = 0; i < 4; ++i) {
        auto* pulsante = new QPushButton(testi[i], this);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        pulsante->setFont(carattere);
        pulsante->setAutoDefault(false);
        // All four buttons have the same fixed size.
        pulsante->setFixedSize(TwipsInPixel(this, 1335), TwipsInPixel(this, 375));
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        barra->addWidget(pulsante);
        pulsanti_[i] = pulsante;
    }
    barra->addStretch();
    principale->addLayout(barra);
    // The header is in place before any data is read.
    ImpostaGriglia();
    resize(TwipsInPixel(this, 12870), TwipsInPixel(this, 7245));
}

// rigaMarcata_ is reset so that a mark from an earlier use cannot be confirmed. The dialog ends
// only through "&Conferma" or "C&hiudi", and both set the four texts before accept.
void KovFrmTabComuniLista::Init(const QString& cercaComune, QString& Codice, QString& Comune, QString& Provincia,
                                QString& CAP, bool Conferma)
{
    conferma_ = Conferma;
    cercaComune_ = cercaComune;
    rigaMarcata_ = 0;
    Form_Load();
    exec();
    Codice = codice_;
    Comune = comune_;
    Provincia = provincia_;
    CAP = cap_;
}

void KovFrmTabComuniLista::Form_Load()
{
    setWindowTitle(titolo);
    pulsanti_[0]->setVisible(conferma_);
    CaricaTabComuni();
}

void KovFrmTabComuniLista::closeEvent(QCloseEvent* evento)
{
    // No close box: only "&Conferma" and "C&hiudi" end the list.
    evento->ignore();
}

void KovFrmTabComuniLista::CaricaTabComuni(const CriteriComune& criteri)
{
    const Clessidra clessidra;
    // Empty criteria run the window's own query for cercaComune_, and others run the search.
    const auto elenco = TabComuni::Leggi(criteri.vuoti() ? TabComuni::QueryElenco(cercaComune_)
                                                         : TabComuni::QueryRicerca(criteri));
    if (!elenco) {
        // On a read error the grid, the mark and the title stay as they were.
        MostraErrore(0, elenco.esito().errore());
        return;
    }
    if (elenco->righe.isEmpty()) {
        Servizi::messaggi().errore(u"Comune non trovato!!!"_s, u"Non Trovato!!!"_s);
    } else {
        grid_->setUpdatesEnabled(false);
        // Fixed rows are dropped before the grid is cut back to the header row. ImpostaGriglia
        // sets one again once data rows exist.
        ImpostaFixedRows(grid_, 0);
        grid_->clearContents();
        grid_->setRowCount(1);
        // The old mark disappears with its row.
        rigaMarcata_ = 0;
        grid_->setRowCount(1 + static_cast<int>(elenco->righe.size()));
        int riga = 1;
        for (const QStringList& dati : elenco->righe) {
            for (int c = 0; c < NumeroColonne; ++c) {
                // Grid column c shows field c - 1 of the row, and column 0 stays empty.
                auto* cella = new QTableWidgetItem(c < PrimaColonnaDati ? QString() : dati.at(c - PrimaColonnaDati));
                cella->setTextAlignment(colonne[static_cast<size_t>(c)].allineamento);
                grid_->setItem(riga, c, cella);
            }
            ++riga;
        }
        // With no current row, nothing looks chosen until the user clicks.
        grid_->setCurrentCell(-1, -1);
        grid_->setUpdatesEnabled(true);
    }
    // The title gains the update text only when the result has one.
    if (elenco->aggiornamento)
        setWindowTitle(titolo + u" - Aggiornata al "_s + *elenco->aggiornamento);
    ImpostaGriglia();
}

// The texts are written into both hidden row 0 and the view's own header.
void KovFrmTabComuniLista::ImpostaGriglia()
{
    QStringList intestazioni;
    for (int c = 0; c < NumeroColonne; ++c) {
        const Colonna& colonna = colonne[static_cast<size_t>(c)];
        grid_->setColumnWidth(c, TwipsInPixel(grid_, colonna.larghezza));
        ScriviCella(grid_, 0, c, QString::fromUtf16(colonna.intestazione));
        grid_->item(0, c)->setTextAlignment(colonna.allineamento);
        intestazioni << QString::fromUtf16(colonna.intestazione);
    }
    grid_->setHorizontalHeaderLabels(intestazioni);
    for (int c = 0; c < NumeroColonne; ++c)
        grid_->horizontalHeaderItem(c)->setTextAlignment(colonne[static_cast<size_t>(c)].allineamento);
    if (grid_->rowCount() > 1)
        ImpostaFixedRows(grid_, 1);
}

// Column 0 is left uncoloured.
void KovFrmTabComuniLista::coloraRiga(int riga, Vb::Colore colore)
{
    for (int c = PrimaColonnaDati; c < grid_->columnCount(); ++c)
        ImpostaColoreCella(grid_, riga, c, colore);
}

void KovFrmTabComuniLista::Grid_Click()
{
    const int riga = grid_->currentRow();
    // The header row marks nothing and leaves the mark where it is.
    if (riga <= 0 || riga < FixedRows(grid_))
        return;
    // The previous mark goes back to the plain colour. Clicking the marked row again only colours
    // it again.
    if (rigaMarcata_ > 0 && rigaMarcata_ != riga)
        coloraRiga(rigaMarcata_, ColoreNonMarcata);
    coloraRiga(riga, ColoreMarcata);
    rigaMarcata_ = riga;
}

void KovFrmTabComuniLista::cmdPulsanti_Click(int indice)
{
    switch (indice) {
    case 0: {
        if (rigaMarcata_ == 0) {
            Servizi::messaggi().avviso(u"Eseguire una selezione per confermare!"_s);
            return;
        }
        // The current row, unless the keyboard has left the rows for the header: then the marked one.
        int riga = grid_->currentRow();
        if (riga <= 0 || riga < FixedRows(grid_))
            riga = rigaMarcata_;
        // Columns 1 to 4 are code, name, province and postcode.
        codice_ = LeggiCella(grid_, riga, 1);
        comune_ = LeggiCella(grid_, riga, 2);
        provincia_ = LeggiCella(grid_, riga, 3);
        cap_ = LeggiCella(grid_, riga, 4);
        accept();
        break;
    }
    case 1:
        codice_.clear();
        comune_.clear();
        provincia_.clear();
        cap_.clear();
        // This uses accept, because reject is overridden to do nothing.
        accept();
        break;
    case 2: {
        // A closed or empty search leaves the list as it was.
        KovFrmTabComuniCerca cerca(this);
        const CriteriComune criteri = cerca.Init();
        if (!criteri.vuoti())
            CaricaTabComuni(criteri);
        break;
    }
    case 3:
        // This reloads with the window's own query for cercaComune_.
        CaricaTabComuni();
        break;
    default:
        break;
    }
}
