#include "controls/CasellaIO.h"
#include "controls/QuoridMod.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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

// What a date box makes of a typed text on leaving: one form "dd/mm/yyyy", nothing, or a refusal that keeps
// the focus with the text selected.
TEST_F(CasellaIOTest, TypedDatesTakeTheOneFormOrAreRefused)
{
    const struct {
        const char16_t* digitato;
        const char16_t* testo;   // after leaving; for a refusal the text as typed
        bool rifiutato;
    } casi[] = {
        {u"01022009", u"01/02/2009", false},   {u"1/2/2009", u"01/02/2009", false},
        {u"1/12/2009", u"01/12/2009", false},  {u"12/1/2009", u"12/01/2009", false},
        {u"29/02/2024", u"29/02/2024", false}, {u" 1/2/2009 ", u"01/02/2009", false},
        {u"   ", u"", false},                  {u"", u"", false},
        {u"31022020", u"31022020", true},      {u"32/13/2020", u"32/13/2020", true},
        {u"29/2/2023", u"29/2/2023", true},    {u"1/2/09", u"1/2/09", true},
        {u"1//2//2009", u"1//2//2009", true},  {u"1 2 2009", u"1 2 2009", true},
        {u"0102200", u"0102200", true},        {u"010220091", u"010220091", true},
        {u"1/2/2009/", u"1/2/2009/", true},    {u"123/1/2009", u"123/1/2009", true},
    };
    for (const auto& c : casi) {
        const QString digitato = QString::fromUtf16(c.digitato);
        SCOPED_TRACE(digitato.toStdString());
        Fake::messaggi().mostrati.clear();
        // Back from the next box as the program moves (that box is not judged).
        data->setFocus(Qt::OtherFocusReason);
        data->clear();
        digita(data, digitato);
        premi(data, Qt::Key_Tab, u"\t"_s);
        QApplication::processEvents();
        EXPECT_EQ(data->text(), QString::fromUtf16(c.testo));
        EXPECT_EQ(data->hasFocus(), c.rifiutato);
        if (c.rifiutato) {
            EXPECT_EQ(data->colore(), ColoreNonValido);
            EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
            EXPECT_EQ(data->selectedText(), data->text());
        } else {
            EXPECT_NE(data->colore(), ColoreNonValido);
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        }
    }
}

// However the user leaves a box that refuses its value, the box keeps the focus with its whole text selected:
// the next key replaces it instead of being swallowed by the length limit.
TEST_F(CasellaIOTest, ARefusedBoxKeepsItsTextSelectedSoTheNextKeyReplacesIt)
{
    data->setMaxLength(10);
    const struct {
        const char* via;
        std::function<void()> esci;
    } vie[] = {
        {"Tab", [this] { premi(data, Qt::Key_Tab, u"\t"_s); }},
        {"Enter", [this] { invio(data); }},
        {"a click on another box", [this] { codice->setFocus(Qt::MouseFocusReason); }},
    };
    for (const auto& v : vie) {
        SCOPED_TRACE(v.via);
        data->setFocus(Qt::TabFocusReason);
        data->clear();
        digita(data, u"32/13/2020"_s);
        v.esci();
        QApplication::processEvents();
        ASSERT_TRUE(data->hasFocus());
        EXPECT_EQ(data->selectedText(), u"32/13/2020"_s);
        digita(data, u"0"_s);
        EXPECT_EQ(data->text(), u"0"_s);
    }
}

// A click on a button still reaches it after the box refused its value and took the focus back; a key that
// runs the button leaves no box at all. Before saving the window asks PrimaRifiutata.
class CasellaIOSalvataggio : public CasellaIOTest {
protected:
    void SetUp() override
    {
        CasellaIOTest::SetUp();
        conferma = new QPushButton(u"&Conferma"_s, &finestra);
        finestra.layout()->addWidget(conferma);
        QObject::connect(conferma, &QPushButton::clicked, conferma, [this] {
            ++salvataggi;
            rifiutata = CasellaIO::PrimaRifiutata(&finestra);
        });
        QApplication::processEvents();
    }
    void clicca()
    {
        QTest::mouseClick(conferma, Qt::LeftButton);
        QApplication::processEvents();
    }

    QPushButton* conferma = nullptr;
    int salvataggi = 0;
    CasellaIO* rifiutata = nullptr;
};

TEST_F(CasellaIOSalvataggio, AClickOnTheButtonOverARefusedBoxFindsIt)
{
    data->setFocus(Qt::TabFocusReason);
    digita(data, u"31022020"_s);
    clicca();
    EXPECT_EQ(salvataggi, 1);
    EXPECT_EQ(rifiutata, data);
    // Said once: the box's leaving and the save speak of one refusal.
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
    EXPECT_TRUE(data->hasFocus());
    EXPECT_EQ(data->text(), u"31022020"_s);
    EXPECT_EQ(data->selectedText(), u"31022020"_s);
    EXPECT_EQ(data->colore(), ColoreNonValido);

    // Mended, the box lets the save go on, in its one form.
    data->clear();
    digita(data, u"1/2/2009"_s);
    Fake::messaggi().mostrati.clear();
    clicca();
    EXPECT_EQ(rifiutata, nullptr);
    EXPECT_EQ(data->text(), u"01/02/2009"_s);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CasellaIOSalvataggio, ABoxNotLeftIsJudgedAsOnLeaving)
{
    conferma->setFocusPolicy(Qt::NoFocus);
    data->setFocus(Qt::TabFocusReason);
    digita(data, u"32/13/2020"_s);
    clicca();
    EXPECT_EQ(rifiutata, data);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
    EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Data"_s);
    EXPECT_EQ(data->selectedText(), u"32/13/2020"_s);

    // The program puts another text in the box (a worker read again): the refusal went with the typed text.
    data->setText(u"31/04/2005"_s);
    Fake::messaggi().mostrati.clear();
    clicca();
    EXPECT_EQ(rifiutata, nullptr);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A valid text not left yet takes its form before the save reads it; the box keeps its focus colour.
    data->clear();
    digita(data, u"1/2/2009"_s);
    clicca();
    EXPECT_EQ(rifiutata, nullptr);
    EXPECT_EQ(data->text(), u"01/02/2009"_s);
    EXPECT_EQ(data->colore(), ColoreFocus);
}

TEST_F(CasellaIOSalvataggio, ABoxTheProgramMovedAwayFromIsJudgedByWhatTheUserTyped)
{
    conferma->setFocusPolicy(Qt::NoFocus);
    // Typed, then left by a move of the program: not judged on the way out.
    data->setFocus(Qt::TabFocusReason);
    digita(data, u"1//2//2009"_s);
    importo->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(Fake::messaggi().mostrati.isEmpty());
    clicca();
    EXPECT_EQ(rifiutata, data);
    EXPECT_TRUE(data->hasFocus());
    EXPECT_EQ(data->selectedText(), u"1//2//2009"_s);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});

    // A text the program put there (read from the archive) is the program's own.
    data->setText(u"31/04/2005"_s);
    importo->setFocus(Qt::OtherFocusReason);
    Fake::messaggi().mostrati.clear();
    clicca();
    EXPECT_EQ(rifiutata, nullptr);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(CasellaIOSalvataggio, AWindowsOwnRuleRefusesAsTheValidatorDoes)
{
    QObject::connect(importo, &CasellaIO::validata, importo, [this](Vb::Colore c) {
        if (c == ColoreValido && importo->text() != u"1,00"_s)
            importo->rifiuta();
    });
    importo->setFocus(Qt::TabFocusReason);
    digita(importo, u"2"_s);
    clicca();
    EXPECT_EQ(rifiutata, importo);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
    EXPECT_TRUE(importo->hasFocus());
    EXPECT_EQ(importo->selectedText(), importo->text());
}

// A box the save judges gives the warning its leaving would give, once, and lets the save go on: a tax code with a
// wrong check character, a required box emptied, however the box was left. The same code typed again after the
// program put another text in the box is judged again.
TEST_F(CasellaIOSalvataggio, ABoxJudgedByTheSaveWarnsAsItsLeavingWouldAndLetsTheSaveGoOn)
{
    enum class Via { NonLasciata, Programma, Clic };
    const struct {
        const char* nome;
        Via via;
    } vie[] = {{"not left", Via::NonLasciata}, {"left by the program", Via::Programma}, {"a click", Via::Clic}};
    const struct {
        const char16_t* digitato;
        const char16_t* avviso;
        Vb::Colore colore;   // once the box is left
    } codici[] = {
        {u"RSSMRA80A01H501X", u"Codice Fiscale o Partita IVA ERRATO/A!!!", ColoreCodFiscErrato},
        {u"", u"CAMPO OBBLIGATORIO!!!", ColoreObbligatorio},
    };
    for (const auto& c : codici)
        for (const auto& v : vie) {
            const QString digitato = QString::fromUtf16(c.digitato);
            SCOPED_TRACE(std::string(v.nome) + " \"" + digitato.toStdString() + '"');
            conferma->setFocusPolicy(v.via == Via::Clic ? Qt::StrongFocus : Qt::NoFocus);
            // A code of the archive, shown by the program.
            codice->setText(u"RSSMRA80A01H501U"_s);
            codice->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            codice->selectAll();
            premi(codice, Qt::Key_Backspace, u"\b"_s);
            digita(codice, digitato);
            if (v.via == Via::Programma)
                importo->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            Fake::messaggi().mostrati.clear();
            salvataggi = 0;
            clicca();
            EXPECT_EQ(salvataggi, 1);
            EXPECT_EQ(rifiutata, nullptr);
            EXPECT_EQ(Fake::messaggi().testi(), QStringList{QString::fromUtf16(c.avviso)});
            EXPECT_EQ(Fake::messaggi().mostrati.value(0).titolo, u"Cod. Fisc./P.IVA"_s);
            EXPECT_EQ(codice->text(), digitato);
            // The user still in it keeps the focus colour.
            EXPECT_EQ(codice->colore(), v.via == Via::NonLasciata ? ColoreFocus : c.colore);

            // Judged: a second save says nothing more.
            Fake::messaggi().mostrati.clear();
            clicca();
            EXPECT_EQ(rifiutata, nullptr);
            EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
        }
}

// A box the save judged while the user stayed in it: leaving it with the same text says nothing more; with another
// text, its own warning.
TEST_F(CasellaIOSalvataggio, LeavingABoxTheSaveJudgedDoesNotRepeatItsWarning)
{
    conferma->setFocusPolicy(Qt::NoFocus);
    codice->setFocus(Qt::TabFocusReason);
    digita(codice, u"RSSMRA80A01H501X"_s);
    clicca();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Codice Fiscale o Partita IVA ERRATO/A!!!"_s});
    ASSERT_TRUE(codice->hasFocus());
    premi(codice, Qt::Key_Tab, u"\t"_s);
    QApplication::processEvents();
    EXPECT_FALSE(codice->hasFocus());
    EXPECT_EQ(codice->colore(), ColoreCodFiscErrato);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);

    // Entered again and left again: a leaving of its own, which warns as every leaving does.
    codice->setFocus(Qt::TabFocusReason);
    premi(codice, Qt::Key_Tab, u"\t"_s);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);

    // Saved while the user is in it, then typed again before he leaves: the new text is judged and said.
    codice->setFocus(Qt::TabFocusReason);
    codice->selectAll();
    digita(codice, u"RSSMRA80A01H501Y"_s);
    clicca();
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 3);
    codice->selectAll();
    digita(codice, u"RSSMRA80A01H501Z"_s);
    premi(codice, Qt::Key_Tab, u"\t"_s);
    QApplication::processEvents();
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 4);
}

// A box with a form of its text (a tax code): typed or pasted, the text takes the form before the length limit.
TEST_F(CasellaIOTest, TypedAndPastedTextTakesTheFormBeforeTheLengthLimit)
{
    const auto forma = [](const QString& t) { return QString(t).remove(u' ').toUpper(); };
    codice->setForma(forma, 16);
    codice->setFocus(Qt::TabFocusReason);
    digita(codice, u"RSSMRA 80A01H501U"_s);
    EXPECT_EQ(codice->text(), u"RSSMRA80A01H501U"_s);
    digita(codice, u"X"_s);
    EXPECT_EQ(codice->text(), u"RSSMRA80A01H501U"_s);

    codice->clear();
    QApplication::clipboard()->setText(u"rssmra 80a01 h501u"_s);
    premi(codice, Qt::Key_V, u"\x16"_s, Qt::ControlModifier);
    EXPECT_EQ(codice->text(), u"RSSMRA80A01H501U"_s);
    EXPECT_EQ(codice->cursorPosition(), 16);
    // What the program puts in the box stays as it is.
    codice->setText(u"rss 1"_s);
    EXPECT_EQ(codice->text(), u"rss 1"_s);
}

// Before a save every date the user typed takes its form, however its box was left: a move of the program's, a
// tab switched, another window of the main window's area, or not left at all. A date that is no date is refused
// as on leaving: said once, the box back in front with the focus and its text selected.
TEST(CasellaIODate, BeforeTheSaveATypedDateTakesItsFormHoweverItsBoxWasLeft)
{
    enum class Via { Programma, Scheda, AltraFinestra, NonLasciata };
    const struct {
        const char* nome;
        Via via;
    } vie[] = {
        {"the program", Via::Programma},
        {"a tab", Via::Scheda},
        {"another window", Via::AltraFinestra},
        {"not left", Via::NonLasciata},
    };
    const struct {
        const char16_t* digitato;
        const char16_t* forma;   // null: refused
    } date[] = {
        {u"1/2/1980", u"01/02/1980"},  {u"01021980", u"01/02/1980"}, {u"   ", u""},
        {u"1/2/1980 ", u"01/02/1980"}, {u"31/02/1980", nullptr},
    };
    for (const auto& v : vie)
        for (const auto& d : date) {
            const QString digitato = QString::fromUtf16(d.digitato);
            SCOPED_TRACE(std::string(v.nome) + " \"" + digitato.toStdString() + '"');
            Fake::messaggi().mostrati.clear();
            QMdiArea area;
            auto* finestra = new QWidget;
            auto* schede = new QTabWidget(finestra);
            auto* pagina = new QWidget;
            auto* data = new CasellaIO(u"DT"_s, {}, pagina);
            auto* testo = new CasellaIO(u"TX"_s, {}, pagina);
            auto* disposizione = new QVBoxLayout(pagina);
            disposizione->addWidget(data);
            disposizione->addWidget(testo);
            schede->addTab(pagina, u"Uno"_s);
            auto* seconda = new QWidget;
            new QLineEdit(seconda);
            schede->addTab(seconda, u"Due"_s);
            auto* sotto = new QVBoxLayout(finestra);
            sotto->addWidget(schede);
            QMdiSubWindow* sub = area.addSubWindow(finestra);
            auto* altra = new QLineEdit;
            area.addSubWindow(altra);
            area.show();
            QApplication::setActiveWindow(&area);
            area.setActiveSubWindow(sub);
            QApplication::processEvents();

            data->setFocus(Qt::TabFocusReason);
            digita(data, digitato);
            switch (v.via) {
            case Via::Programma: testo->setFocus(Qt::OtherFocusReason); break;
            case Via::Scheda: schede->setCurrentIndex(1); break;
            case Via::AltraFinestra: altra->setFocus(Qt::MouseFocusReason); break;
            case Via::NonLasciata: break;
            }
            QApplication::processEvents();
            ASSERT_TRUE(Fake::messaggi().mostrati.isEmpty());
            ASSERT_EQ(data->text(), digitato);

            CasellaIO* rifiutata = CasellaIO::PrimaRifiutata(finestra);
            if (d.forma) {
                EXPECT_EQ(rifiutata, nullptr);
                EXPECT_EQ(data->text(), QString::fromUtf16(d.forma));
                EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
            } else {
                EXPECT_EQ(rifiutata, data);
                EXPECT_EQ(data->text(), digitato);
                EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"DATO NON VALIDO!!!"_s});
                EXPECT_EQ(area.activeSubWindow(), sub);
                EXPECT_EQ(schede->currentIndex(), 0);
                EXPECT_TRUE(data->hasFocus());
                EXPECT_EQ(data->selectedText(), digitato);
                EXPECT_EQ(data->colore(), ColoreNonValido);
            }
        }
}
