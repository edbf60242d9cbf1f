#include "controls/CasellaIO.h"
#include "controls/QuoridMod.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

namespace {

void premi(QWidget* w, Qt::Key tasto, const QString& testo = {}, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QKeyEvent giu(QEvent::KeyPress, tasto, mod, testo);
    QApplication::sendEvent(w, &giu);
    QKeyEvent su(QEvent::KeyRelease, tasto, mod, testo);
    QApplication::sendEvent(w, &su);
}

void digita(QWidget* w, const QString& testo)
{
    for (QChar c : testo)
        premi(w, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
}

void invio(QWidget* w) { premi(w, Qt::Key_Return, u"\r"_s); }

// A window with three boxes, shown and active, so that the focus moves as a user moves it.
class CasellaIOTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&finestra);
        importo = new CasellaIO(u"ND"_s, {false, false, 2, 0, 0});
        data = new CasellaIO(u"DT"_s);
        codice = new CasellaIO(u"CF"_s, {true});
        for (QWidget* w : {static_cast<QWidget*>(importo), static_cast<QWidget*>(data), static_cast<QWidget*>(codice)})
            layout->addWidget(w);
        finestra.show();
        QApplication::setActiveWindow(&finestra);
        QApplication::processEvents();
        // The user is in the first box (the window gave it the focus first).
        data->setFocus(Qt::OtherFocusReason);
        importo->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void TearDown() override { QuoridMod::ImpostaVisMsgBoxStop(false); }

    QWidget finestra;
    CasellaIO* importo = nullptr;
    CasellaIO* data = nullptr;
    CasellaIO* codice = nullptr;
};

} // namespace

TEST_F(CasellaIOTest, FocusColourWhileFocused)
{
    ASSERT_EQ(QApplication::focusWidget(), importo);
    EXPECT_EQ(importo->colore(), ColoreFocus);
    EXPECT_EQ(importo->palette().color(QPalette::Base), Vb::InQColor(ColoreFocus));
    EXPECT_EQ(data->colore(), ColoreSfondoFinestra);
    // The grid helpers reach the colour as the property BackColor.
    EXPECT_EQ(importo->property("BackColor").toUInt(), ColoreFocus);
    data->setProperty("BackColor", QVariant::fromValue<uint>(ColoreValido));
    EXPECT_EQ(data->colore(), ColoreValido);
    EXPECT_EQ(data->palette().color(QPalette::Base), Vb::InQColor(ColoreValido));
}

TEST_F(CasellaIOTest, TypingIsFiltered)
{
    digita(importo, u"12"_s);
    digita(importo, u"-"_s);         // puts the minus in front
    digita(importo, u"a.5.,"_s);     // a refused, "." typed as ",", a second separator refused
    digita(importo, u"-"_s);
    EXPECT_EQ(importo->text(), u"-12,5"_s);

    data->setFocus(Qt::OtherFocusReason);
    digita(data, u"01x02/2005"_s);
    EXPECT_EQ(data->text(), u"0102/2005"_s);
    EXPECT_EQ(Fake::desktop().beep_, 1);
    premi(data, Qt::Key_Backspace, u"\b"_s);
    EXPECT_EQ(data->text(), u"0102/200"_s);

    codice->setFocus(Qt::OtherFocusReason);
    digita(codice, u"rss1à"_s);
    EXPECT_EQ(codice->text(), u"RSS1à"_s);
    EXPECT_EQ(codice->ultimoTasto(), 0xE0);
}

TEST_F(CasellaIOTest, InvalidValueKeepsTheFocus)
{
    importo->setText(u"10.000.000.000"_s);
    data->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), importo);
    EXPECT_EQ(importo->colore(), ColoreNonValido);
    EXPECT_EQ(importo->palette().color(QPalette::Base), Vb::InQColor(ColoreNonValido));
    EXPECT_EQ(importo->text(), u"10.000.000.000"_s);   // not rewritten while invalid
    EXPECT_EQ(data->colore(), ColoreSfondoFinestra);  // never had the focus
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
    EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Valore"_s);

    // Enter tries to move on too; still refused.
    invio(importo);
    EXPECT_EQ(QApplication::focusWidget(), importo);
    EXPECT_EQ(importo->colore(), ColoreNonValido);
}

TEST_F(CasellaIOTest, ValidValueLeavesWithItsNormalForm)
{
    digita(importo, u"1234.5"_s);
    invio(importo);
    EXPECT_EQ(QApplication::focusWidget(), data);
    EXPECT_EQ(importo->text(), u"1.234,50"_s);
    EXPECT_EQ(importo->colore(), ColoreValido);
    EXPECT_EQ(importo->palette().color(QPalette::Base), Vb::InQColor(ColoreValido));
    EXPECT_EQ(data->colore(), ColoreFocus);
    EXPECT_EQ(importo->ultimoTasto(), 13);

    digita(data, u"01022005"_s);
    invio(data);
    EXPECT_EQ(QApplication::focusWidget(), codice);
    EXPECT_EQ(data->text(), u"01/02/2005"_s);
    EXPECT_EQ(data->colore(), ColoreValido);
    QApplication::processEvents();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CasellaIOTest, RequiredEmptyBoxWarnsButMayBeLeft)
{
    codice->setFocus(Qt::TabFocusReason);
    importo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), importo);
    EXPECT_EQ(codice->colore(), ColoreObbligatorio);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"CAMPO OBBLIGATORIO!!!"_s});
}

// Only the user leaves a box: where the program moves the focus, or where only the program put the cursor,
// nothing is judged and nothing is said; the message names the field by its caption.
TEST_F(CasellaIOTest, OnlyTheUsersLeavingOfABoxIsJudged)
{
    auto* etichetta = new QLabel(u"Codice &fiscale"_s, &finestra);
    etichetta->setBuddy(codice);
    struct Caso {
        const char* nome;
        Qt::FocusReason entra, esce;
        bool giudicato;
    };
    const Caso casi[] = {
        {"the program in and out", Qt::OtherFocusReason, Qt::OtherFocusReason, false},
        {"the program in, a click out", Qt::OtherFocusReason, Qt::MouseFocusReason, false},
        {"Tab in, the program out", Qt::TabFocusReason, Qt::OtherFocusReason, false},
        {"Tab in and out", Qt::TabFocusReason, Qt::TabFocusReason, true},
        {"a click in, a click out", Qt::MouseFocusReason, Qt::MouseFocusReason, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        codice->setColore(ColoreSfondoFinestra);
        codice->setFocus(c.entra);
        data->setFocus(c.esce);
        QApplication::processEvents();
        EXPECT_EQ(codice->colore(), c.giudicato ? ColoreObbligatorio : ColoreSfondoFinestra);
        if (c.giudicato) {
            ASSERT_EQ(Fake::messaggi().testi(), QStringList{u"CAMPO OBBLIGATORIO!!!"_s});
            EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Codice fiscale"_s);
        } else {
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        }
    }
    // Typing in a box the program entered makes it the user's.
    Fake::messaggi().mostrati.clear();
    codice->setFocus(Qt::OtherFocusReason);
    digita(codice, u"x"_s);
    premi(codice, Qt::Key_Backspace, u"\b"_s);
    data->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"CAMPO OBBLIGATORIO!!!"_s});
}

TEST_F(CasellaIOTest, SilencedValidationStillColours)
{
    QuoridMod::ImpostaVisMsgBoxStop(true);
    importo->setText(u"abc"_s);   // reads as 0: empty and optional
    data->setText(u"31/04/2005"_s);
    codice->setText(u"RSSMRA80A01H501A"_s);
    EXPECT_EQ(importo->valida(), ColoreSfondoFinestra);
    EXPECT_EQ(data->valida(), ColoreNonValido);
    EXPECT_EQ(codice->valida(), ColoreCodFiscErrato);
    data->setFocus(Qt::TabFocusReason);
    data->setText(u"3/4/05"_s);
    codice->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), data);
    QApplication::processEvents();
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CasellaIOTest, WindowMayOverruleTheVerdict)
{
    QObject::connect(codice, &CasellaIO::validata, codice, [this](Vb::Colore c) {
        if (c == ColoreValido && codice->text() != u"12345678903"_s)
            codice->setColore(ColoreNonValido);
    });
    codice->setFocus(Qt::TabFocusReason);
    codice->setText(u"01234567897"_s);
    data->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), codice);
    EXPECT_EQ(codice->colore(), ColoreNonValido);
    codice->setText(u"12345678903"_s);
    data->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), data);
    EXPECT_EQ(codice->colore(), ColoreValido);
}

TEST_F(CasellaIOTest, HoursAreJudgedAsNumbers)
{
    CasellaIO ore(u"HR"_s, {false, false, 2, 0, 0});
    digita(&ore, u"7.3x"_s);
    EXPECT_EQ(ore.text(), u"7,3"_s);
    EXPECT_EQ(ore.valida(), ColoreValido);
    EXPECT_EQ(ore.text(), u"7,30"_s);
}

TEST_F(CasellaIOTest, ShortcutsAndNavigationKeysAreTheLineEdits)
{
    importo->setText(u"12"_s);
    premi(importo, Qt::Key_Home);
    premi(importo, Qt::Key_Delete);
    EXPECT_EQ(importo->text(), u"2"_s);
    premi(importo, Qt::Key_A, u"\x01"_s, Qt::ControlModifier);   // select all
    EXPECT_EQ(importo->selectedText(), u"2"_s);
}
