/*
 * Tests the GestGriglie grid helpers on real QTableWidget instances: writing, reading and
 * colouring cells, painting blocks, columns and ranges, clearing, moving the current cell on
 * Enter, and searching column 1. Griglia builds a shown table with fixed row and column sizes and
 * fills every cell with "row.column" text, so a cleared or untouched cell can be told apart by its
 * text. Posizione and Corrente turn the current cell into a value that gtest can compare and
 * print. Each case builds its own table, so no state passes between cases.
 */
#include "data/GestGriglie.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A table shown offscreen with rows of 20 pixels and about ten rows in view.
std::unique_ptr<QTableWidget> Griglia(int righe, int colonne)
{
    // No headers are shown, so row 0 starts at the top of the viewport.
    auto g = std::make_unique<QTableWidget>(righe, colonne);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    // Lowering the minimum keeps it from exceeding the 20 pixel default row height.
    g->verticalHeader()->setMinimumSectionSize(5);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultSectionSize(40);
    // The first size only lets the table lay out; the real height is set below.
    g->resize(400, 205);
    g->show();
    QApplication::processEvents();   // lets the table lay out its rows and scroll bars
    // Exactly ten rows in view.
    g->resize(400, 200 + g->height() - g->viewport()->height());
    QApplication::processEvents();
    // Cell (3,2) holds "3.2", which later checks compare against.
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c)
            ScriviCella(g.get(), r, c, u"%1.%2"_s.arg(r).arg(c));
    return g;
}

struct Posizione {
    int riga;
    int colonna;
    // The defaulted equality lets EXPECT_EQ and QList::contains work on positions.
    bool operator==(const Posizione&) const = default;
};

Posizione Corrente(const QTableWidget& g) { return {g.currentRow(), g.currentColumn()}; }

// Lets gtest failure messages print a position as (row,column) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Posizione& p) { return os << '(' << p.riga << ',' << p.colonna << ')'; }

} // namespace

// The stored colour keeps red in the low byte: 0x8080FF reads back as red FF, green 80, blue 80.
TEST(GestGriglie, EvidenziaFocusDaIlColoreDelFocusOQuelloDato)
{
    QLineEdit casella;
    EvidenziaFocus(&casella);
    EXPECT_EQ(ColoreSfondo(&casella), 0xFFFFC0u);
    EXPECT_EQ(casella.palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xFF));
    EvidenziaFocus(&casella, 0x8080FF);
    EXPECT_EQ(ColoreSfondo(&casella), 0x8080FFu);
    EXPECT_EQ(casella.palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x80));
}

TEST(GestGriglie, ScriveELeggeLeCelle)
{
    QTableWidget g(3, 3);
    EXPECT_EQ(LeggiCella(&g, 1, 1), QString());
    EXPECT_TRUE(ScriviCella(&g, 1, 1, u"Data dell'evento"_s));
    EXPECT_EQ(LeggiCella(&g, 1, 1), u"Data dell'evento"_s);
    // Row 3 equals rowCount and column -1 is negative, so both writes fail and return false.
    EXPECT_FALSE(ScriviCella(&g, 3, 0, u"x"_s));
    EXPECT_FALSE(ScriviCella(&g, 0, -1, u"x"_s));
    // A cell that was never coloured reads colour 0.
    EXPECT_EQ(ColoreCella(&g, 1, 1), 0u);
}

// A limit of -1 is replaced by the first row or column and written back: case 4 (4,0,-1,1) paints
// (4,0) and (4,1) and leaves the row limit at 4.
TEST(GestGriglie, ColoraRigheColoraIlBloccoEScriveIndietroIlimiti)
{
    struct Caso {
        int prima, colonna, ultimaRiga, ultimaColonna;
        int attesaRiga, attesaColonna;   // the caller's variables afterwards
        QList<Posizione> colorate;
    };
    const QList<Caso> casi = {
        {2, 1, -1, -1, 2, 1, {{2, 1}}},
        {1, 1, 2, 3, 2, 3, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}},
        {3, 2, 1, 2, 1, 2, {}},   // last row above the first: nothing
        {4, 0, -1, 1, 4, 1, {{4, 0}, {4, 1}}},
    };
    for (const Caso& caso : casi) {
        auto g = Griglia(6, 4);
        int ultimaRiga = caso.ultimaRiga;
        int ultimaColonna = caso.ultimaColonna;
        // The last two arguments are references; their values after the call are checked.
        ColoraRighe(g.get(), caso.prima, caso.colonna, 0xE0E0E0, ultimaRiga, ultimaColonna);
        EXPECT_EQ(ultimaRiga, caso.attesaRiga);
        EXPECT_EQ(ultimaColonna, caso.attesaColonna);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(ColoreCella(g.get(), r, c), caso.colorate.contains(Posizione{r, c}) ? 0xE0E0E0u : 0u)
                    << "first row " << caso.prima << " cell " << Posizione{r, c};
    }
}

TEST(GestGriglie, ColoraColonnaDallaRiga1EPoiSpostaLaCellaCorrente)
{
    auto g = Griglia(5, 6);
    g->setCurrentCell(3, 4);
    // Row 0 is skipped and every later row of column 3 is painted; the current cell then becomes
    // (1,1).
    ColoraColonna(g.get(), 3, 0xC0C0FF);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(ColoreCella(g.get(), r, 3), r == 0 ? 0u : 0xC0C0FFu) << r;
    EXPECT_EQ(Corrente(*g), (Posizione{1, 1}));

    // With the extra arguments the current cell ends at (1,2) and a single selection range
    // remains.
    ColoraColonna(g.get(), 1, 0xE0E0E0, 2, 1);
    EXPECT_EQ(Corrente(*g), (Posizione{1, 2}));
    EXPECT_EQ(g->selectedRanges().size(), 1);
    EXPECT_EQ(ColoreCella(g.get(), 4, 1), 0xE0E0E0u);

    // Only the header row: the column becomes current, nothing is painted.
    auto vuota = Griglia(1, 6);
    vuota->setCurrentCell(0, 0);
    ColoraColonna(vuota.get(), 4, 0xC0C0FF);
    EXPECT_EQ(vuota->currentColumn(), 4);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(ColoreCella(vuota.get(), 0, c), 0u);
}

TEST(GestGriglie, ColoraDaRigaFinoInFondoESelezionaLaCella)
{
    auto g = Griglia(5, 4);
    // Paints from (2,2) to the bottom-right corner, then selects just that starting cell.
    ColoraDaRiga(g.get(), 2, 2, Vb::ColoreSistemaSfondoFinestra);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(ColoreCella(g.get(), r, c), r >= 2 && c >= 2 ? Vb::ColoreSistemaSfondoFinestra : 0u);
    EXPECT_EQ(Corrente(*g), (Posizione{2, 2}));
    EXPECT_EQ(g->selectedItems().size(), 1);

    // The last argument 2 bounds the painted columns, so column 3 keeps the colour of the first
    // call.
    ColoraDaRiga(g.get(), 1, 1, 0xC0FFC0, 2);
    EXPECT_EQ(ColoreCella(g.get(), 4, 2), 0xC0FFC0u);
    EXPECT_EQ(ColoreCella(g.get(), 4, 3), Vb::ColoreSistemaSfondoFinestra);

    // Row equal to Rows: nothing.
    auto h = Griglia(5, 4);
    h->setCurrentCell(1, 1);
    // Row 5 equals rowCount: no paint and the current cell stays.
    ColoraDaRiga(h.get(), 5, 0, 0xC0FFC0);
    EXPECT_EQ(Corrente(*h), (Posizione{1, 1}));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ColoreCella(h.get(), 4, c), 0u);
}

TEST(GestGriglie, PulisciGrigliaTogieLeRigheOSvuotaLeCelle)
{
    auto g = Griglia(20, 5);
    ImpostaFixedRows(g.get(), 1);
    // The rows after the first are removed and fixed rows fall to 0; row 0 keeps its text.
    PulisciGriglia(g.get(), 1, 1, 0);
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(FixedRows(g.get()), 0);
    EXPECT_EQ(LeggiCella(g.get(), 0, 3), u"0.3"_s);

    auto h = Griglia(20, 5);
    ImpostaColoreCella(h.get(), 5, 3, 0xC0FFC0);
    // With third argument 1 the rows stay and only cells from row 1, column 2 onwards are emptied;
    // their colours are kept.
    PulisciGriglia(h.get(), 1, 2, 1);
    EXPECT_EQ(h->rowCount(), 20);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(LeggiCella(h.get(), r, c).isEmpty(), r >= 1 && c >= 2) << Posizione{r, c};
    EXPECT_EQ(ColoreCella(h.get(), 5, 3), 0xC0FFC0u);

    auto k = Griglia(4, 3);
    // Third argument 2 changes neither the rows nor the text.
    PulisciGriglia(k.get(), 1, 1, 2);
    EXPECT_EQ(k->rowCount(), 4);
    EXPECT_EQ(LeggiCella(k.get(), 3, 2), u"3.2"_s);
}

// Only key 13 moves; wrapping goes to column 2 of the next row, and past the last row back to row
// 1, the first row after the fixed one.
TEST(GestGriglie, AvanzaConInvioSpostaLaCellaCorrente)
{
    struct Caso {
        const char* nome;
        short tasto, modo;
        Posizione da, a;
    };
    // 5 rows (row 0 header) by 6 columns, wrap column 2, column for mode 2 is 4.
    const QList<Caso> casi = {
        {"mode 0 moves right", 13, 0, {2, 3}, {2, 4}},
        {"mode 0 last column wraps to next row", 13, 0, {2, 5}, {3, 2}},
        {"mode 0 last column of last row goes to the top", 13, 0, {4, 5}, {1, 2}},
        {"mode 1 moves down", 13, 1, {2, 3}, {3, 3}},
        {"mode 1 last row goes to the top", 13, 1, {4, 3}, {1, 3}},
        {"mode 2 down to its column", 13, 2, {2, 1}, {3, 4}},
        {"other mode: no move", 13, 3, {2, 1}, {2, 1}},
        {"other key: no move", 9, 0, {2, 3}, {2, 3}},
    };
    for (const Caso& caso : casi) {
        auto g = Griglia(5, 6);
        // One fixed row makes the wrap return to row 1 instead of 0.
        ImpostaFixedRows(g.get(), 1);
        g->setCurrentCell(caso.da.riga, caso.da.colonna);
        AvanzaConInvio(caso.tasto, g.get(), 2, caso.modo, 4);
        EXPECT_EQ(Corrente(*g), caso.a) << caso.nome;
    }
}

TEST(GestGriglie, AvanzaConInvioDaIlFocusSoloDopoInvio)
{
    QWidget finestra;
    auto* g = new QTableWidget(5, 6, &finestra);
    auto* casella = new QLineEdit(&finestra);
    finestra.show();
    finestra.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(finestra.isActiveWindow());
    casella->setFocus();
    g->setCurrentCell(1, 1);
    // Any key other than 13 leaves the focus where it was.
    AvanzaConInvio(65, g, 2);
    EXPECT_FALSE(g->hasFocus());
    AvanzaConInvio(13, g, 2);
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(Corrente(*g), (Posizione{1, 2}));
}

TEST(GestGriglie, AvanzaConInvioPortaInAltoUnaRigaFuoriVista)
{
    auto g = Griglia(100, 6);
    ImpostaFixedRows(g.get(), 1);
    // Rows 0 to 9 fill the 200 pixel viewport, so row 10 is just out of view.
    const int ultimaVisibile = 9;
    ASSERT_EQ(g->rowAt(g->viewport()->height() - 1), ultimaVisibile);
    g->setCurrentCell(ultimaVisibile, 5);
    ASSERT_FALSE(RigaVisibile(g.get(), ultimaVisibile + 1));
    // From (9,5) Enter wraps to (10,2), which is out of view, so row 10 is scrolled to the top.
    AvanzaConInvio(13, g.get(), 2);
    EXPECT_EQ(Corrente(*g), (Posizione{ultimaVisibile + 1, 2}));
    EXPECT_EQ(RigaInAlto(g.get()), ultimaVisibile + 1);

    // A row in view does not scroll.
    auto h = Griglia(100, 6);
    h->setCurrentCell(2, 3);
    AvanzaConInvio(13, h.get(), 2, 1);
    EXPECT_EQ(RigaInAlto(h.get()), 0);
    EXPECT_EQ(Corrente(*h), (Posizione{3, 3}));
}

TEST(GestGriglie, NonInColonna1CercaIlTestoEsatto)
{
    QTableWidget soloIntestazione(1, 3);
    ScriviCella(&soloIntestazione, 0, 1, u"5"_s);
    // A table with only the header row has nothing to search and returns true.
    EXPECT_TRUE(NonInColonna1(&soloIntestazione, u"5"_s));

    QTableWidget g(4, 3);
    ScriviCella(&g, 0, 1, u"Cod"_s);
    ScriviCella(&g, 1, 1, u"5"_s);
    ScriviCella(&g, 3, 1, u"ab"_s);
    EXPECT_FALSE(NonInColonna1(&g, u"5"_s));
    EXPECT_FALSE(NonInColonna1(&g, u"ab"_s));
    // The match is exact and case sensitive, row 0 is not searched, and "05" does not match "5".
    EXPECT_TRUE(NonInColonna1(&g, u"AB"_s));
    EXPECT_TRUE(NonInColonna1(&g, u"Cod"_s));
    EXPECT_TRUE(NonInColonna1(&g, u"05"_s));
}
