#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"

#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr Vb::Colore NonValido = 0x8080FF;

// A window with a grid of descriptions (column 2, boxes "TM(0)") and a button.
class VistaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&finestra);
        griglia = new QTableWidget(6, 3, &finestra);
        pulsante = new QPushButton(u"&Conferma"_s, &finestra);
        layout->addWidget(griglia);
        layout->addWidget(pulsante);
        for (int r = 1; r < 6; ++r)
            ScriviCella(griglia, r, 1, QString::number(100 + r));
        ScriviCella(griglia, 2, 2, u"VECCHIA"_s);
        griglia->setCurrentCell(0, 0);

        RegoleGriglia regole;
        regole.apreEntrando = [](int colonna) { return colonna == 2; };
        regole.apreCliccando = [](int colonna) { return colonna == 2; };
        regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
            if (colonna != 2)
                return std::nullopt;
            CasellaGriglia c;
            c.famiglia = u"TM"_s;
            c.lunghezzaMassima = 26;
            return c;
        };
        ValidazioneCampi v;
        v.testKey = [](const QString&, int& tasto, QString&) {
            if (tasto == 13) {
                tasto = 0;
                return true;
            }
            if (tasto >= 'a' && tasto <= 'z')
                tasto -= 32;
            return false;
        };
        // "NO" stands for a value the validator refuses.
        v.testColor = [this](const QString&, QString& testo, const AttributiCampo&) -> Vb::Colore {
            ++giudizi;
            if (testo == u"NO"_s)
                return NonValido;
            return testo.trimmed().isEmpty() ? Vb::ColoreSistemaSfondoFinestra : 0xC0FFC0;
        };
        editor = new EditorGriglia(griglia, regole, v, &finestra);
        vista = new EditorGrigliaVista(editor, {}, &finestra);

        finestra.resize(400, 400);
        finestra.show();
        finestra.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(finestra.isActiveWindow());
    }

    QLineEdit* box() const { return finestra.findChild<QLineEdit*>(u"TM(0)"_s); }

    QWidget finestra;
    QTableWidget* griglia = nullptr;
    QPushButton* pulsante = nullptr;
    EditorGriglia* editor = nullptr;
    EditorGrigliaVista* vista = nullptr;
    int giudizi = 0;   // verdicts asked of the validator (each may show a message)
};

} // namespace

TEST_F(VistaTest, LaCasellaSiPosaSullaCellaEPrendeIlFocus)
{
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->text(), u"VECCHIA"_s);
    EXPECT_EQ(b->selectedText(), u"VECCHIA"_s);
    EXPECT_EQ(b->maxLength(), 26);
    EXPECT_EQ(ColoreSfondo(b), ColoreFocus);
    const QRect cella = griglia->visualItemRect(griglia->item(2, 2));
    EXPECT_EQ(b->geometry().left(), cella.left());
    EXPECT_TRUE(cella.contains(b->geometry().center()));
}

TEST_F(VistaTest, InvioScriveLaCellaEApreLaRigaSeguente)
{
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    b->clear();
    Digita(b, u"ore"_s);
    EXPECT_EQ(b->text(), u"ORE"_s);
    Premi(b, Qt::Key_Return);
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"ORE"_s);
    EXPECT_EQ(ColoreCella(griglia, 2, 2), ColoreModificato);
    EXPECT_EQ(griglia->currentRow(), 3);
    EXPECT_EQ(griglia->currentColumn(), 2);
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->text(), QString());
}

// Every key that leaves the box runs the exit of Enter first (the value is judged and reaches the cell with its
// mark), then the grid makes the key's own move; a refused value keeps the box on its cell and the key does
// nothing. Left and Right stay in the box.
TEST_F(VistaTest, OgniTastoCheLasciaLaCasellaScriveLaCellaPrimaDiMuoversi)
{
    struct Caso {
        const char* nome;
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
        int riga, colonna;   // the current cell afterwards
        bool casellaAperta;  // the move reached column 2, whose box opens
    };
    const Caso casi[] = {
        {"Tab", Qt::Key_Tab, {}, 3, 0, false},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 2, 1, false},
        {"Up", Qt::Key_Up, {}, 1, 2, true},
        {"Down", Qt::Key_Down, {}, 3, 2, true},
        {"PageUp", Qt::Key_PageUp, {}, 0, 2, false},
        {"PageDown", Qt::Key_PageDown, {}, 5, 2, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const bool rifiutato : {true, false}) {
            SCOPED_TRACE(rifiutato ? "refused" : "accepted");
            ScriviCella(griglia, 2, 2, u"VECCHIA"_s);
            ImpostaColoreCella(griglia, 2, 2, Vb::ColoreSistemaSfondoFinestra);
            griglia->setFocus();
            griglia->setCurrentCell(1, 1);
            griglia->setCurrentCell(2, 2);
            QLineEdit* b = box();
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->hasFocus());
            // The whole text is selected: what is typed replaces it.
            QTest::keyClicks(b, rifiutato ? u"no"_s : u"nuova"_s);
            QTest::keyClick(b, Qt::Key_Left);
            QTest::keyClick(b, Qt::Key_Right);
            ASSERT_EQ(b->text(), rifiutato ? u"NO"_s : u"NUOVA"_s);
            QTest::keyClick(QApplication::focusWidget(), c.tasto, c.modificatori);
            QApplication::processEvents();
            if (rifiutato) {
                EXPECT_TRUE(b->isVisible());
                EXPECT_TRUE(b->hasFocus());
                EXPECT_EQ(ColoreSfondo(b), NonValido);
                EXPECT_EQ(LeggiCella(griglia, 2, 2), u"VECCHIA"_s);
                EXPECT_EQ(griglia->currentRow(), 2);
                EXPECT_EQ(griglia->currentColumn(), 2);
                // Esc closes the refused box and the cell keeps its value.
                QTest::keyClick(b, Qt::Key_Escape);
                QApplication::processEvents();
                EXPECT_FALSE(b->isVisible());
                EXPECT_EQ(LeggiCella(griglia, 2, 2), u"VECCHIA"_s);
                EXPECT_EQ(ColoreCella(griglia, 2, 2), Vb::ColoreSistemaSfondoFinestra);
                EXPECT_TRUE(griglia->hasFocus());
                continue;
            }
            EXPECT_EQ(LeggiCella(griglia, 2, 2), u"NUOVA"_s);
            EXPECT_EQ(ColoreCella(griglia, 2, 2), ColoreModificato);
            EXPECT_EQ(griglia->currentRow(), c.riga);
            EXPECT_EQ(griglia->currentColumn(), c.colonna);
            EXPECT_EQ(b->isVisible(), c.casellaAperta);
            if (c.casellaAperta) {
                EXPECT_TRUE(b->hasFocus());
                EXPECT_EQ(b->text(), LeggiCella(griglia, c.riga, 2));
            }
        }
    }
}

// Esc restores the cell's value and leaves the grid where it was.
TEST_F(VistaTest, EscRipristinaLaCella)
{
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    QTest::keyClicks(b, u"altra"_s);
    QTest::keyClick(b, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(griglia->hasFocus());
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"VECCHIA"_s);
    EXPECT_EQ(ColoreCella(griglia, 2, 2), 0u);
    EXPECT_EQ(griglia->currentRow(), 2);
    EXPECT_EQ(griglia->currentColumn(), 2);
    // The grid's own keys move on as before, and the next cell opens its box.
    QTest::keyClick(griglia, Qt::Key_Down);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(griglia->currentRow(), 3);
}

TEST_F(VistaTest, UnValoreRifiutatoTieneLaCasellaAncheSeSiCliccaAltrove)
{
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    b->setText(u"NO"_s);
    Premi(b, Qt::Key_Return);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(ColoreSfondo(b), NonValido);
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"VECCHIA"_s);

    // Another cell: the grid stays on the box's cell and the focus comes back to the box.
    griglia->setFocus();
    griglia->setCurrentCell(4, 2);
    QApplication::processEvents();
    EXPECT_EQ(griglia->currentRow(), 2);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->isVisible());

    b->clear();
    Digita(b, u"si"_s);
    griglia->setFocus();   // leaving by focus (a click elsewhere): accepted, no move
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"SI"_s);
    EXPECT_EQ(griglia->currentRow(), 2);
}

TEST_F(VistaTest, UnaUscitaRifiutataEGiudicataUnaVolta)
{
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    b->setText(u"NO"_s);
    giudizi = 0;
    griglia->setFocus();   // a click elsewhere
    QApplication::processEvents();
    EXPECT_EQ(giudizi, 1);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(ColoreSfondo(b), NonValido);   // the focus came back, the verdict stays
}

TEST_F(VistaTest, InvioSullaGrigliaScendeDiUnaRiga)
{
    griglia->setFocus();
    griglia->setCurrentCell(1, 1);
    EXPECT_FALSE(box() && box()->isVisible());
    Premi(griglia, Qt::Key_Return);
    EXPECT_EQ(griglia->currentRow(), 2);
    EXPECT_EQ(griglia->currentColumn(), 1);
    EXPECT_EQ(griglia->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(VistaTest, ScorrereLaGrigliaLasciaLaCasellaAperta)
{
    griglia->setRowCount(60);
    QApplication::processEvents();
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->hasFocus());
    b->setText(u"NUOVA"_s);
    griglia->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"NUOVA"_s);
    EXPECT_EQ(ColoreCella(griglia, 2, 2), ColoreModificato);
    EXPECT_EQ(griglia->currentRow(), 2);   // not left with Enter: no move

    // The wheel over the grid does the same.
    griglia->setCurrentCell(3, 2);
    ASSERT_TRUE(b->isVisible());
    const QPointF punto = griglia->viewport()->rect().center();
    QWheelEvent rotella(punto, griglia->viewport()->mapToGlobal(punto), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(griglia->viewport(), &rotella);
    QApplication::processEvents();
    EXPECT_FALSE(b->isVisible());
}

TEST_F(VistaTest, UnPulsanteNonAgisceMentreLaCasellaRifiutaIlValore)
{
    int clic = 0;
    QObject::connect(pulsante, &QPushButton::clicked, [&] { ++clic; });
    const auto premi = [this] {
        QTest::mouseClick(pulsante, Qt::LeftButton);   // as the window system sends it: the focus moves first
        QApplication::processEvents();
    };
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    b->setText(u"NO"_s);
    premi();
    EXPECT_EQ(clic, 0);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"VECCHIA"_s);

    b->setText(u"SI"_s);
    premi();
    EXPECT_EQ(clic, 1);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(LeggiCella(griglia, 2, 2), u"SI"_s);
}

TEST_F(VistaTest, LaScorciatoiaDiUnPulsanteLasciaPrimaLaCasella)
{
    QStringList celle;
    QObject::connect(pulsante, &QPushButton::clicked, [&] { celle << LeggiCella(griglia, 2, 2); });
    griglia->setFocus();
    griglia->setCurrentCell(2, 2);
    QLineEdit* b = box();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->hasFocus());

    // A refused value: the shortcut does nothing.
    b->setText(u"NO"_s);
    QTest::keyClick(b, Qt::Key_C, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(celle.isEmpty());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->hasFocus());

    // An accepted value reaches the cell before the button acts.
    b->setText(u"NUOVA"_s);
    QTest::keyClick(b, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(celle.size(), 1, 2000);
    EXPECT_EQ(celle, QStringList{u"NUOVA"_s});
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(ColoreCella(griglia, 2, 2), ColoreModificato);
}

// Closing a window with a box open: the view watches the whole application's events while the window deletes
// its grid, its boxes and its editor, and must read none of them once they are going (the sanitizer build
// reports such a read; a view that outlives its editor would use it after its deletion).
TEST(VistaChiusura, UnaFinestraChiusaConLaCasellaApertaNonLasciaNullaDaLeggere)
{
    for (const bool vistaFiglia : {true, false}) {
        SCOPED_TRACE(vistaFiglia ? "view of the window" : "view that outlives the window");
        auto* finestra = new QWidget;
        auto* layout = new QVBoxLayout(finestra);
        auto* griglia = new QTableWidget(3, 2, finestra);
        layout->addWidget(griglia);
        layout->addWidget(new QPushButton(u"&Conferma"_s, finestra));
        RegoleGriglia regole;
        regole.apreEntrando = [](int) { return true; };
        regole.casellaPer = [](int, int) -> std::optional<CasellaGriglia> {
            CasellaGriglia c;
            c.famiglia = u"TM"_s;
            return c;
        };
        auto* editor = new EditorGriglia(griglia, regole, ValidazioneCampi{}, finestra);
        auto vista = std::make_unique<EditorGrigliaVista>(editor);
        if (vistaFiglia)
            vista.release()->setParent(finestra);
        finestra->show();
        finestra->activateWindow();
        QApplication::processEvents();
        griglia->setFocus();
        griglia->setCurrentCell(1, 1);
        QLineEdit* b = finestra->findChild<QLineEdit*>(u"TM(0)"_s);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->hasFocus());

        delete finestra;
        // Events of other widgets still pass through a view that outlived its window.
        QWidget altra;
        altra.show();
        QTest::mouseClick(&altra, Qt::LeftButton);
        QApplication::processEvents();
        if (vista) {
            EXPECT_EQ(vista->casellaVisibile(), nullptr);
        }
    }
}
