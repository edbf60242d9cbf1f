#pragma once

// The flex grid of the attendance windows (monthly and ENPALS), and the input boxes laid over it.

#include "data/EditorGriglia.h"

#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

// Code, name or reason, and the two totals; the first day follows them.
inline constexpr int ColonneFisseFlex = 4;

// The flex grid of a window. Row 0 holds the headers: it shows as the header bar, so that it stays in view.
// The code, reason (or name) and total columns are fixed columns: a view laid over the grid's left edge keeps
// them in view while the days scroll, and neither a click nor an arrow key makes them current (Enter reaches
// the totals, whose box is laid on that view).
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
        fisse_->setObjectName(QStringLiteral("GridColonneFisse"));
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
            if (colonna < ColonneFisseFlex)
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
        for (int c = 0; c < std::min(columnCount(), ColonneFisseFlex); ++c)
            larghezza += columnWidth(c);
        return larghezza;
    }

    // Brings a column into view before a box is laid over it: the fixed ones with the days scrolled back, a
    // day clear of the fixed columns.
    void mostraColonna(int colonna)
    {
        QScrollBar* barra = horizontalScrollBar();
        if (colonna < ColonneFisseFlex) {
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
        if (nuovo.isValid() && nuovo.column() < ColonneFisseFlex) {
            if (corrente.isValid() && corrente.column() >= ColonneFisseFlex)
                return model()->index(nuovo.row(), corrente.column());
            return model()->index(nuovo.row(), ColonneFisseFlex);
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
        if (punto.x() < larghezzaFisse() || (cella.isValid() && cella.column() < ColonneFisseFlex)) {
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
            if (c < ColonneFisseFlex)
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

inline QLineEdit* CasellaGrigliaPresenze(const CasellaGriglia& casella, QWidget* padre, GrigliaFlex* griglia)
{
    // The totals are under the fixed columns' view: their box lies on it, at the same place.
    auto* box = new QLineEdit(casella.famiglia == QStringLiteral("ND") ? griglia->colonneFisse()->viewport() : padre);
    box->setObjectName(QStringLiteral("%1(%2)").arg(casella.famiglia).arg(casella.indice));
    box->setFrame(false);
    QFont carattere(QStringLiteral("Arial"));
    carattere.setPointSizeF(9.75);
    box->setFont(carattere);
    return box;
}

