/*
 * Gives Qt table widgets the behaviour of the system's flex grids. Cell colours live in an item
 * data role as the system's integer and are painted as the item's background. FixedRows and
 * BackColor are dynamic properties of the widget. The unnamed helpers check coordinates, make
 * missing items on demand, select from the current cell to a corner and colour a clamped block;
 * the public routines are built on them. No state is kept outside the widgets and their items.
 */
#include "data/GestGriglie.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Where a cell keeps its colour as the system's integer.
constexpr int RuoloColore = Qt::UserRole + 0x7C0;

// Dynamic property names: reading one that was never set gives an invalid QVariant, which the
// readers below turn into a default.
constexpr const char* ProprietaFixedRows = "FixedRows";
constexpr const char* ProprietaColore = "BackColor";

// Every write checks this first, so a call with a cell outside the grid, or on an empty grid,
// changes nothing.
bool DentroGriglia(const QTableWidget* g, int riga, int colonna)
{
    return riga >= 0 && colonna >= 0 && riga < g->rowCount() && colonna < g->columnCount();
}

// An empty cell has no item until it is written; the table takes the new item through setItem.
// Callers check DentroGriglia first.
QTableWidgetItem* Cella(QTableWidget* g, int riga, int colonna)
{
    QTableWidgetItem* item = g->item(riga, colonna);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(riga, colonna, item);
    }
    return item;
}

// Row/Col then RowSel/ColSel: the current cell, and the range from it to the opposite corner.
void Seleziona(QTableWidget* g, int riga, int colonna, int rigaSel, int colonnaSel)
{
    // Only the current cell must lie inside the grid; the opposite corner is clamped. For example,
    // rigaSel 50 on a 10-row grid becomes 9. When both corners are the same cell, setting the
    // current cell is the whole selection.
    if (!DentroGriglia(g, riga, colonna))
        return;
    g->setCurrentCell(riga, colonna);
    rigaSel = std::clamp(rigaSel, 0, g->rowCount() - 1);
    colonnaSel = std::clamp(colonnaSel, 0, g->columnCount() - 1);
    if (rigaSel != riga || colonnaSel != colonna)
        g->setRangeSelected(QTableWidgetSelectionRange(std::min(riga, rigaSel), std::min(colonna, colonnaSel),
                                                       std::max(riga, rigaSel), std::max(colonna, colonnaSel)),
                            true);
}

// A colour set on a range fills the whole range.
void ColoraBlocco(QTableWidget* g, int riga1, int colonna1, int riga2, int colonna2, Vb::Colore colore)
{
    // The corners may come in either order and are clamped to the grid: rows 5..2 on a 4-row grid
    // colour rows 2..3, and a negative start becomes 0.
    for (int r = std::max(0, std::min(riga1, riga2)); r <= std::min(std::max(riga1, riga2), g->rowCount() - 1); ++r)
        for (int c = std::max(0, std::min(colonna1, colonna2));
             c <= std::min(std::max(colonna1, colonna2), g->columnCount() - 1); ++c)
            ImpostaColoreCella(g, r, c, colore);
}

} // namespace

// --- Flex-grid members -------------------------------------------------------------------------------------

int FixedRows(const QTableWidget* griglia)
{
    const QVariant v = griglia->property(ProprietaFixedRows);
    // An unset property is invalid, so a table that never set FixedRows answers 1.
    return v.isValid() ? v.toInt() : 1;
}

void ImpostaFixedRows(QTableWidget* griglia, int righe) { griglia->setProperty(ProprietaFixedRows, righe); }

Vb::Colore ColoreCella(const QTableWidget* griglia, int riga, int colonna)
{
    const QTableWidgetItem* item = griglia->item(riga, colonna);
    // A missing item, or an item that was never coloured, gives 0: toUInt of an invalid QVariant
    // is 0.
    return item ? item->data(RuoloColore).toUInt() : 0;
}

void ImpostaColoreCella(QTableWidget* griglia, int riga, int colonna, Vb::Colore colore)
{
    if (!DentroGriglia(griglia, riga, colonna))
        return;
    QTableWidgetItem* item = Cella(griglia, riga, colonna);
    item->setData(RuoloColore, QVariant::fromValue<uint>(colore));
    // An empty brush drops the cell's own background, so the grid's standard colour shows again.
    item->setBackground(colore == 0 ? QBrush() : QBrush(Vb::InQColor(colore)));
}

// For example, 1335 twips at 96 logical dpi give qRound(1335 * 96 / 1440.0) = 89 pixels.
int TwipsInPixel(const QWidget* controllo, int twips) { return qRound(twips * controllo->logicalDpiX() / 1440.0); }

bool RigaVisibile(const QTableWidget* griglia, int riga)
{
    if (riga < 0 || riga >= griglia->rowCount() || griglia->isRowHidden(riga))
        return false;
    // The position is relative to the viewport and is negative for a row scrolled above it. A row
    // only partly in view still counts as visible.
    const int y = griglia->rowViewportPosition(riga);
    return y + griglia->rowHeight(riga) > 0 && y < griglia->viewport()->height();
}

// rowAt answers -1 when no row lies at the top edge, for instance on an empty grid; that is
// clamped to 0.
int RigaInAlto(const QTableWidget* griglia) { return std::max(0, griglia->rowAt(0)); }

void ImpostaRigaInAlto(QTableWidget* griglia, int riga)
{
    if (riga < 0 || riga >= griglia->rowCount())
        return;
    // scrollTo needs a model index, so it takes the current column, or column 0 when there is
    // none.
    const int colonna = std::max(0, griglia->currentColumn());
    griglia->scrollTo(griglia->model()->index(riga, colonna), QAbstractItemView::PositionAtTop);
}

Vb::Colore ColoreSfondo(const QWidget* controllo) { return controllo->property(ProprietaColore).toUInt(); }

void ImpostaColoreSfondo(QWidget* controllo, Vb::Colore colore)
{
    // The colour is stored before the check, so ColoreSfondo reads it back even for a control that
    // paints itself. indexOfProperty finds only declared properties, never the dynamic one just
    // set.
    controllo->setProperty(ProprietaColore, QVariant::fromValue<uint>(colore));
    if (controllo->metaObject()->indexOfProperty(ProprietaColore) >= 0)
        return;   // the control paints its own colour
    // Base colours the text area of input boxes; Window colours other widgets.
    QPalette tavolozza = controllo->palette();
    tavolozza.setColor(QPalette::Base, Vb::InQColor(colore));
    tavolozza.setColor(QPalette::Window, Vb::InQColor(colore));
    controllo->setPalette(tavolozza);
}

// --- The routines ----------------------------------------------------------------------------------------------

void EvidenziaFocus(QWidget* controllo, Vb::Colore colore) { ImpostaColoreSfondo(controllo, colore); }

bool ScriviCella(QTableWidget* griglia, int riga, int colonna, const QString& testo)
{
    if (!DentroGriglia(griglia, riga, colonna))
        return false;
    Cella(griglia, riga, colonna)->setText(testo);
    return true;
}

QFont FontArial(double punti)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(punti);
    return f;
}

QString LeggiCella(const QTableWidget* griglia, int riga, int colonna)
{
    const QTableWidgetItem* item = griglia->item(riga, colonna);
    return item ? item->text() : QString();
}

void ColoraRighe(QTableWidget* griglia, int primaRiga, int colonna, Vb::Colore colore, int& ultimaRiga,
                 int& ultimaColonna)
{
    // A negative last row or last column stands for "the first one" and is written back, so the
    // caller sees the values actually used.
    if (ultimaRiga < 0)
        ultimaRiga = primaRiga;
    if (ultimaColonna < 0)
        ultimaColonna = colonna;
    // Each row is selected and then coloured, so the last row's range is the selection that
    // remains.
    for (int r = primaRiga; r <= ultimaRiga; ++r) {
        Seleziona(griglia, r, colonna, r, ultimaColonna);
        ColoraBlocco(griglia, r, colonna, r, ultimaColonna, colore);
    }
}

void ColoraColonna(QTableWidget* griglia, int colonna, Vb::Colore colore, int colonnaDopo, int rigaDopo)
{
    // With no current row (-1), row 0 is used to make the column current.
    const int rigaCorrente = std::max(0, griglia->currentRow());
    Seleziona(griglia, rigaCorrente, colonna, rigaCorrente, colonna);
    // With only the header row there is nothing to colour; the column has still become current.
    if (griglia->rowCount() <= 1)
        return;
    // Colouring starts at row 1, so the header row 0 keeps its colour.
    ColoraBlocco(griglia, 1, colonna, griglia->rowCount() - 1, colonna, colore);
    griglia->clearSelection();
    Seleziona(griglia, 1, colonnaDopo, rigaDopo, colonnaDopo);
}

void ColoraDaRiga(QTableWidget* griglia, int riga, int colonna, Vb::Colore colore, std::optional<int> ultimaColonna)
{
    if (riga >= griglia->rowCount())
        return;
    const int ultima = ultimaColonna.value_or(griglia->columnCount() - 1);
    ColoraBlocco(griglia, riga, colonna, griglia->rowCount() - 1, ultima, colore);
    Seleziona(griglia, riga, colonna, riga, colonna);
}

void PulisciGriglia(QTableWidget* griglia, int primaRiga, int primaColonna, short modo)
{
    if (modo == 0) {
        // Rows are only removed, never added. A negative primaRiga clears every row.
        ImpostaFixedRows(griglia, 0);
        if (griglia->rowCount() > primaRiga)
            griglia->setRowCount(std::max(0, primaRiga));
    } else if (modo == 1) {
        // Only the texts are blanked: the items and their colour role stay, and empty cells are
        // not created.
        for (int r = std::max(0, primaRiga); r < griglia->rowCount(); ++r)
            for (int c = std::max(0, primaColonna); c < griglia->columnCount(); ++c)
                if (QTableWidgetItem* item = griglia->item(r, c))
                    item->setText(QString());
    }
}

void AvanzaConInvio(short tasto, QTableWidget* griglia, short colonnaRitorno, short modo, short colonnaModo2,
                    std::optional<int> ultimaColonna)
{
    // Any key but Enter leaves the grid and the focus as they are.
    if (tasto != 13)
        return;
    griglia->setFocus();
    const int riga = griglia->currentRow();
    int colonna = griglia->currentColumn();
    if (riga < 0 || colonna < 0)
        return;
    switch (modo) {
    case 0:
        // For example, with ultimaColonna 3, Enter at column 2 moves to column 3 of the same row;
        // at column 3 it goes to the next row at colonnaRitorno.
        if (colonna < ultimaColonna.value_or(griglia->columnCount() - 1)) {
            griglia->setCurrentCell(riga, colonna + 1);
            return;
        }
        colonna = colonnaRitorno;
        break;
    case 1:
        break;
    case 2:
        colonna = colonnaModo2;
        break;
    default:
        return;
    }
    // The row step. The row is brought to the top before it becomes current, so that the table does not
    // scroll by itself to a different position.
    const int nuova = riga < griglia->rowCount() - 1 ? riga + 1 : FixedRows(griglia);
    if (!RigaVisibile(griglia, nuova))
        ImpostaRigaInAlto(griglia, nuova);
    griglia->setCurrentCell(nuova, colonna);
}

bool NonInColonna1(const QTableWidget* griglia, const QString& testo)
{
    // Row 0 is skipped as the header, whatever FixedRows says.
    for (int i = 1; i < griglia->rowCount(); ++i)
        if (LeggiCella(griglia, i, 1) == testo)
            return false;
    return true;
}

QTableWidget* NuovaGriglia(int righe, int colonne, QWidget* padre, const QString& nome)
{
    auto* griglia = new QTableWidget(righe, colonne, padre);
    griglia->setObjectName(nome);
    griglia->horizontalHeader()->hide();
    // The narrow first column keeps its width.
    griglia->horizontalHeader()->setMinimumSectionSize(1);
    griglia->verticalHeader()->hide();
    griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    griglia->setWordWrap(false);
    return griglia;
}

QWidget* BarraPulsanti(QWidget* finestra, const QStringList& titoli, int altezza, const std::function<void(int)>& clic,
                       QList<QPushButton*>* pulsanti)
{
    auto* barra = new QWidget(finestra);
    barra->setObjectName(QStringLiteral("Toolbar1"));
    barra->setFixedHeight(TwipsInPixel(finestra, altezza));
    auto* layout = new QHBoxLayout(barra);
    for (int i = 0; i < titoli.size(); ++i) {
        auto* p = new QPushButton(titoli.at(i), barra);
        p->setObjectName(QStringLiteral("cmdPulsanti(%1)").arg(i));
        // Every button has the same fixed size, whatever its title.
        p->setFixedSize(TwipsInPixel(finestra, 1335), TwipsInPixel(finestra, 375));
        p->setFont(FontArial(8.25));
        // The lambda holds its own copy of clic and of i, so each button reports its own index.
        // The connection ends when barra is destroyed.
        QObject::connect(p, &QPushButton::clicked, barra, [clic, i] { clic(i); });
        layout->addWidget(p);
        if (pulsanti)
            pulsanti->append(p);
    }
    layout->addStretch();
    return barra;
}

QStringList TestiGriglia(const QTableWidget* griglia, int primaRiga)
{
    QStringList righe;
    for (int r = std::max(0, primaRiga); r < griglia->rowCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < griglia->columnCount(); ++c)
            celle << LeggiCella(griglia, r, c);
        // Cells with no item read as empty text, so a row of empty cells gives only its tab
        // separators.
        righe << celle.join(u'\t');
    }
    return righe;
}

void ChiudiFinestraFiglia(QWidget* finestra)
{
    // An MDI child's parent is its QMdiSubWindow, and closing the frame closes the child with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(finestra->parentWidget()))
        sub->close();
    else
        finestra->close();
}
