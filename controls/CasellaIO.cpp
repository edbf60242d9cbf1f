#include "controls/CasellaIO.h"

#include "controls/IOCont.h"
#include "controls/QuoridMod.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

namespace {

// The window a widget belongs to: an MDI child counts as a window of its own.
const QWidget* finestraDi(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w))
            return w;
    return nullptr;
}

// Switching windows or opening a popup is not leaving the box.
bool cambioFinestra(Qt::FocusReason motivo)
{
    return motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason;
}

// A move of the focus the user made (keyboard, mouse, shortcut), not one the program made while it loads,
// requeries or places the cursor.
bool mossaUtente(Qt::FocusReason motivo)
{
    return motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason || motivo == Qt::MouseFocusReason
           || motivo == Qt::ShortcutFocusReason;
}

} // namespace

CasellaIO::CasellaIO(QWidget* parent) : CasellaIO(u"TX"_s, {}, parent) {}

CasellaIO::CasellaIO(const QString& tipoCampo, const Attributi& attributi, QWidget* parent)
    : QLineEdit(parent), tipoCampo_(tipoCampo), attributi_(attributi)
{
    setColore(colore_);
    // A text the program puts in the box (another record shown) ends what was judged of the one before: the same
    // text typed again is judged again.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!isModified()) {
            testoGiudicato_.reset();
            dettoAlSalvataggio_.reset();
        }
    });
}

void CasellaIO::setColore(Vb::Colore colore)
{
    colore_ = colore;
    QPalette p = palette();
    p.setColor(QPalette::Base, Vb::InQColor(colore));
    setPalette(p);
}

QString CasellaIO::tipoValidatore() const { return tipoCampo_ == u"HR"_s ? u"ND"_s : tipoCampo_; }

Vb::Colore CasellaIO::giudica(QString* titolo)
{
    QString testo = text();
    if (!ammesso_.isNull() && testo == ammesso_) {
        setColore(ColoreSfondoFinestra);
        emit validata(colore_);
        testoGiudicato_ = text();
        ultimoRifiuto_ = colore_ == ColoreNonValido;
        return colore_;
    }
    const Vb::Colore colore = IOCont::Giudica(tipoValidatore(), testo, attributi_.obb, attributi_.speciale,
                                              attributi_.tipo, attributi_.mn, attributi_.mx, titolo);
    if (colore != ColoreNonValido && testo != text())
        setText(testo);
    setColore(colore);
    titoloGiudizio_ = *titolo;
    emit validata(colore);
    // The window's rule may have refused what the validator let pass.
    testoGiudicato_ = text();
    ultimoRifiuto_ = colore_ == ColoreNonValido;
    return colore;
}

Vb::Colore CasellaIO::valida()
{
    QString titolo;
    const Vb::Colore verdetto = giudica(&titolo);
    avvisa(verdetto, titolo);
    return colore_;
}

QString CasellaIO::didascalia() const
{
    if (!didascalia_.isEmpty())
        return didascalia_;
    if (const QWidget* finestra = window())
        for (const QLabel* etichetta : finestra->findChildren<QLabel*>())
            if (etichetta->buddy() == this)
                return etichetta->text().remove(u'&').trimmed();
    return {};
}

void CasellaIO::accodaAvviso(Vb::Colore verdetto, const QString& titolo)
{
    if (QuoridMod::VisMsgBoxStop() || IOCont::TestoMsgBox(verdetto, titolo).isEmpty())
        return;
    const bool inCoda = avviso_.has_value();
    avviso_ = std::pair{verdetto, titolo};
    if (!inCoda)
        QTimer::singleShot(0, this, [this] { mostraAvviso(); });
}

bool CasellaIO::mostraAvviso()
{
    if (!avviso_)
        return false;
    const auto [verdetto, titolo] = *std::exchange(avviso_, std::nullopt);
    avvisa(verdetto, titolo);
    return true;
}

void CasellaIO::rifiuta()
{
    setColore(ColoreNonValido);
    ultimoRifiuto_ = true;
    accodaAvviso(ColoreNonValido, titoloGiudizio_);
}

void CasellaIO::trattieni()
{
    // Whatever brings the box forward (its tab, its window) may hand it the focus on the way: each focus it gets
    // meanwhile is the focus back after the refusal, and the box keeps the verdict's colour.
    const Vb::Colore verdetto = colore_;
    trattenuto_ = true;
    // A box on a tab that is not shown: its tab comes forward.
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        auto* pila = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!pila)
            continue;
        if (auto* schede = qobject_cast<QTabWidget*>(pila->parentWidget()))
            schede->setCurrentWidget(w);
        else
            pila->setCurrentWidget(w);
    }
    if (!hasFocus()) {
        // A window of the main window's area behind another comes forward first: its activation would otherwise
        // move the focus on from the box.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
                    area->setActiveSubWindow(sub);
                break;
            }
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    }
    // The focus may not have come back (a hidden box, an inactive window).
    trattenuto_ = false;
    setColore(verdetto);
    // The next key replaces the refused text.
    selectAll();
}

bool CasellaIO::daGiudicare() const
{
    return isModified() && (ammesso_.isNull() || text() != ammesso_) && testoGiudicato_ != text();
}

bool CasellaIO::modificabile(const QWidget* finestra) const
{
    if (!isEnabled() || isReadOnly())
        return false;
    // Hidden by its window, not merely on a tab that is not shown.
    for (const QWidget* w = this; w && w != finestra; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    return true;
}

CasellaIO* CasellaIO::PrimaRifiutata(QWidget* finestra)
{
    if (!finestra)
        return nullptr;
    const QList<CasellaIO*> caselle = finestra->findChildren<CasellaIO*>();
    // The warning of a box left just before the save (a click on the button moves the focus) comes before the
    // save's own words, not after them.
    for (CasellaIO* box : caselle)
        if (box->avviso_ && !(box->ultimoRifiuto_ && box->testoGiudicato_ == box->text()))
            box->mostraAvviso();
    // The box the user is in may not have been left yet: a click on a button that takes no focus, a shortcut.
    auto* attiva = qobject_cast<CasellaIO*>(QApplication::focusWidget());
    if (attiva && caselle.contains(attiva) && attiva->modificabile(finestra)) {
        if (attiva->daGiudicare()) {
            QString titolo;
            const Vb::Colore verdetto = attiva->giudica(&titolo);
            if (attiva->colore_ == ColoreNonValido) {
                attiva->accodaAvviso(verdetto, titolo);
            } else {
                // As if left and entered again: the user is still in it. Its warning is said now, and not again
                // when he leaves it with the same text.
                attiva->setColore(ColoreFocus);
                attiva->testoAllIngresso_ = attiva->text();
                attiva->avvisa(verdetto, titolo);
                attiva->dettoAlSalvataggio_ = std::pair{attiva->text(), verdetto};
            }
        }
        if (attiva->ultimoRifiuto_ && attiva->testoGiudicato_ == attiva->text()) {
            attiva->setColore(ColoreNonValido);
            attiva->trattieni();
            // The warning of its leaving when it is still to come, else its own: one box.
            if (!attiva->mostraAvviso())
                attiva->avvisa(ColoreNonValido, attiva->titoloGiudizio_);
            return attiva;
        }
    }
    for (CasellaIO* box : caselle) {
        if (box == attiva || !box->modificabile(finestra))
            continue;
        bool rifiutata = box->ultimoRifiuto_ && box->testoGiudicato_ == box->text();
        QString titolo = box->titoloGiudizio_;
        // Only what the user typed: a text the program put there (read from the archive, copied) is its own.
        // However the box was left (another window, a tab, a message, the program), its text is judged and
        // followed through as on leaving it.
        if (!rifiutata && box->daGiudicare()) {
            const Vb::Colore verdetto = box->giudica(&titolo);
            rifiutata = box->colore_ == ColoreNonValido;
            // A warning (a wrong check character, a required box empty) lets the save go on.
            if (!rifiutata)
                box->avvisa(verdetto, titolo);
        }
        if (!rifiutata)
            continue;
        box->setColore(ColoreNonValido);
        box->testoGiudicato_ = box->text();
        box->ultimoRifiuto_ = true;
        box->titoloGiudizio_ = titolo;
        box->avviso_.reset();
        box->trattieni();
        box->avvisa(ColoreNonValido, titolo);
        return box;
    }
    return nullptr;
}

void CasellaIO::setForma(std::function<QString(const QString&)> forma, int lunghezza)
{
    forma_ = std::move(forma);
    lunghezzaForma_ = lunghezza;
    // The limit holds for the text in its form: the line edit's own would cut a pasted text before that.
    setMaxLength(32767);
    connect(this, &QLineEdit::textEdited, this, &CasellaIO::applicaForma, Qt::UniqueConnection);
}

void CasellaIO::applicaForma()
{
    if (!forma_)
        return;
    const QString testo = text();
    const QString inForma = PrimiCaratteri(forma_(testo), lunghezzaForma_);
    if (inForma == testo)
        return;
    const qsizetype cursore = std::min(forma_(testo.left(cursorPosition())).size(), inForma.size());
    setText(inForma);
    // Still the user's text.
    setModified(true);
    setCursorPosition(static_cast<int>(cursore));
}

void CasellaIO::avvisa(Vb::Colore verdetto, const QString& titolo) const
{
    // Over a question or another message it would stand as a second box; the user is answering that one.
    if (QuoridMod::VisMsgBoxStop() || Servizi::boxAperto())
        return;
    // The validator's title chooses the message; the box shows the caption of the field it is about.
    const QString testo = IOCont::TestoMsgBox(verdetto, titolo);
    if (testo.isEmpty())
        return;
    const QString nome = didascalia();
    Servizi::messaggi().mostra({testo, nome.isEmpty() ? titolo : nome, Servizi::Pulsanti::Ok, Servizi::Icona::Critico});
}

void CasellaIO::keyPressEvent(QKeyEvent* evento)
{
    // Shortcuts (copy, paste, ...) and keys that type nothing are the line edit's own.
    const Qt::KeyboardModifiers comandi = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    int ka = -1;
    switch (evento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ka = 13; break;
    case Qt::Key_Backspace: ka = 8; break;
    case Qt::Key_Escape: ka = 27; break;
    default:
        if (!(evento->modifiers() & comandi) && evento->text().size() == 1 && evento->text().at(0).isPrint())
            ka = evento->text().at(0).unicode();
    }
    utenteDentro_ = true;
    if (ka < 0) {
        QLineEdit::keyPressEvent(evento);
        return;
    }
    ultimoTasto_ = ka;
    const int digitato = ka;
    QString testo = text();
    const IOCont::Effetto effetto = IOCont::TestKey(tipoValidatore(), ka, testo);
    if (testo != text()) {
        setText(testo);
        setModified(true);
    }
    if (ka == digitato)
        QLineEdit::keyPressEvent(evento);
    else if (ka != 0)
        insert(QString(QChar(ka)));
    else
        evento->accept();
    if (effetto == IOCont::Effetto::Beep)
        Servizi::desktop().beep();
    else if (effetto == IOCont::Effetto::Tab)
        focusNextChild();
}

void CasellaIO::focusInEvent(QFocusEvent* evento)
{
    QLineEdit::focusInEvent(evento);
    if (trattenuto_) {
        // Back after a refusal: the box keeps showing that it is not valid, and is still the user's.
        haFocus_ = true;
        utenteDentro_ = true;
        return;
    }
    if (cambioFinestra(evento->reason()) && haFocus_)
        return;
    haFocus_ = true;
    utenteDentro_ = mossaUtente(evento->reason());
    coloreAlFocus_ = colore_;
    // Back to a text still to be judged, or refused, the box keeps what it held when the user entered it.
    if (!daGiudicare() && !(ultimoRifiuto_ && testoGiudicato_ == text()))
        testoAllIngresso_ = text();
    setColore(ColoreFocus);
}

void CasellaIO::focusOutEvent(QFocusEvent* evento)
{
    QLineEdit::focusOutEvent(evento);
    if (!haFocus_ || cambioFinestra(evento->reason()))
        return;
    haFocus_ = false;
    const bool utenteDentro = std::exchange(utenteDentro_, false);
    const auto detto = std::exchange(dettoAlSalvataggio_, std::nullopt);
    const QWidget* verso = QApplication::focusWidget();
    // Only a move to another box of the same window is a leaving that validates.
    if (!verso || finestraDi(verso) != finestraDi(this) || !isVisible() || !isEnabled())
        return;
    // Only the user leaves a box the user was in (entered or typed in): the program's focus moves (a load, a
    // requery, a new record) judge nothing and say nothing, and neither does a click away from a box where only
    // the program put the cursor.
    if (!utenteDentro || !mossaUtente(evento->reason())) {
        setColore(coloreAlFocus_);
        return;
    }
    QString titolo;
    const Vb::Colore verdetto = giudica(&titolo);
    if (colore_ == ColoreNonValido)
        trattieni();
    else if (detto == std::pair{text(), verdetto})
        return;
    accodaAvviso(verdetto, titolo);
}
