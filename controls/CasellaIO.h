#pragma once

// The input box of every data window: keystrokes go through the validator's filter of its field type
// (Enter moves to the next box), the box shows ColoreFocus while it has the focus, takes the validator's
// colour when the user leaves it, and cannot be left while that colour is ColoreNonValido. Only the user's
// leaving (keyboard, mouse, shortcut) of a box the user was in (entered that way, or typed in) is judged: the
// focus moves of the program (a load, a requery) give the box back its colour and say nothing. The
// validator's messages are titled with the caption of the box (the label whose buddy it is) when it has one;
// none is shown while another message box or question is up. A box that refuses its value keeps the focus with
// its text selected, so that the next key replaces it. Before a save a window asks PrimaRifiutata, which judges
// every box the user typed in and did not leave as if he left it then, its warning included: a click on a button
// still reaches the button after the box took the focus back.

#include "controls/ColoriValidazione.h"
#include "data/GestGriglie.h"

#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The field's attributes as the validator takes them (see IOCont::TestColor).
struct AttributiCasellaIO {
    bool obb = false;
    bool speciale = false;
    int tipo = 0;
    qint32 mn = 0;
    qint32 mx = 0;
};

class CasellaIO : public QLineEdit {
    Q_OBJECT
    // The back colour under the name the grid helpers read and set.
    Q_PROPERTY(uint BackColor READ colore WRITE setColore)
public:
    // The back colour while the box has the focus (a light cyan), the grid helpers' focus colour.
    static constexpr Vb::Colore ColoreFocus = ::ColoreFocus;   // the one focus colour of the program

    using Attributi = AttributiCasellaIO;

    explicit CasellaIO(QWidget* parent = nullptr);
    explicit CasellaIO(const QString& tipoCampo, const Attributi& attributi = {}, QWidget* parent = nullptr);

    // "AL", "CF", "DT", "ND", "TM", "TN", "TX", or "HR" (a time h.mm, judged as "ND").
    QString tipoCampo() const { return tipoCampo_; }
    void setTipoCampo(const QString& tipoCampo) { tipoCampo_ = tipoCampo; }
    const Attributi& attributi() const { return attributi_; }
    void setAttributi(const Attributi& attributi) { attributi_ = attributi; }

    // The back colour, which is the verdict windows test again before saving; painted, kept as the integer.
    Vb::Colore colore() const { return colore_; }
    void setColore(Vb::Colore colore);

    // Judges the text as on leaving the box: the text takes its normal form (unless it is not valid), the
    // box its colour, and the warning box appears unless silenced. Returns the colour.
    Vb::Colore valida();
    // The caption of the field: the one the window gave, else the text of the label whose buddy the box is;
    // empty when none.
    QString didascalia() const;
    // For a box whose label does not name it alone (a row label over several columns).
    void setDidascalia(const QString& didascalia) { didascalia_ = didascalia; }

    // A text that passes unjudged while the box holds it: a value stored before the box judged its field, shown
    // and kept until the user changes it. A null text: none.
    void setTestoAmmesso(const QString& testo) { ammesso_ = testo; }

    // The code of the last key typed (13 for Enter), for the grids that move on after Enter.
    int ultimoTasto() const { return ultimoTasto_; }

    // The text the box held when it was last entered, for a window whose leaving compares with it. Coming back from
    // another window or a message, or after a refusal, is no new entry; nor is a return to a box whose typed text is
    // still to be judged.
    QString testoAllIngresso() const { return testoAllIngresso_; }

    // What the user types or pastes is taken in the form `forma` gives it (a tax code without its blanks), and
    // only then held to `lunghezza` characters.
    void setForma(std::function<QString(const QString&)> forma, int lunghezza);

    // A window's own rule refuses the value just judged (from a slot of validata): the box keeps the focus as
    // for the validator's refusal, and says "DATO NON VALIDO!!!" once.
    void rifiuta();

    // Before a window saves: the first of its boxes (shown or on another tab, editable) that refuses the value
    // the user typed, or null. Every box whose typed text was not judged on its leaving (the box with the focus, or
    // one left for another window, a tab, a message or a move of the program's) is judged now as on leaving it:
    // its text takes its form and the window's slots of validata run, so that what the save reads is what Tab
    // would have left, and the warning Tab would give (a wrong check character, a required box empty) is shown
    // before the save goes on; a warning of a box left just before is shown now too. Each warning once: the box
    // the user stays in gives none when he leaves it with the text the save judged. A text the program put in a
    // box is not judged. The box found takes the focus with its text selected (its tab made current) and its
    // message is shown, once.
    static CasellaIO* PrimaRifiutata(QWidget* finestra);

signals:
    // After every judgement; a window may still change the colour with setColore (ColoreNonValido then
    // keeps the focus in the box).
    void validata(Vb::Colore colore);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

private:
    QString tipoValidatore() const;
    Vb::Colore giudica(QString* titolo);
    // The validator's warning of a verdict (titolo: the validator's title), titled with the caption.
    void avvisa(Vb::Colore verdetto, const QString& titolo) const;
    // The warning of the last judgement, shown once the focus has settled (its modal box must not run inside
    // the focus change), or earlier by mostraAvviso.
    void accodaAvviso(Vb::Colore verdetto, const QString& titolo);
    // Shows the queued warning now; false when none was queued.
    bool mostraAvviso();
    // The focus back in the box after a refusal, its text selected.
    void trattieni();
    void applicaForma();
    bool modificabile(const QWidget* finestra) const;
    // The text was typed and not judged since.
    bool daGiudicare() const;

    QString tipoCampo_ = QStringLiteral("TX");
    QString didascalia_;
    Attributi attributi_;
    QString ammesso_;
    Vb::Colore colore_ = ColoriValidazione::ColoreSfondoFinestra;
    int ultimoTasto_ = 0;
    bool haFocus_ = false;      // the box holds the focus as far as validation goes
    bool trattenuto_ = false;   // the focus is being taken back after a refusal
    bool utenteDentro_ = false; // the user entered the box or typed in it
    Vb::Colore coloreAlFocus_ = ColoriValidazione::ColoreSfondoFinestra;   // given back when the program moves on
    QString testoAllIngresso_;
    std::optional<QString> testoGiudicato_;   // the text of the last judgement on leaving
    bool ultimoRifiuto_ = false;              // that judgement refused it
    QString titoloGiudizio_ = QStringLiteral("Testo");   // the validator's title of that judgement
    std::optional<std::pair<Vb::Colore, QString>> avviso_;   // queued warning: verdict and validator's title
    // The text and verdict whose warning a save gave while the user stayed in the box.
    std::optional<std::pair<QString, Vb::Colore>> dettoAlSalvataggio_;
    std::function<QString(const QString&)> forma_;
    int lunghezzaForma_ = 0;
};
