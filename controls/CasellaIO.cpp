#include "controls/CasellaIO.h"

#include "controls/IOCont.h"
#include "controls/QuoridMod.h"
#include "platform/Servizi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPalette>
#include <QTimer>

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

CasellaIO::CasellaIO(QWidget* parent) : QLineEdit(parent) { setColore(colore_); }

CasellaIO::CasellaIO(const QString& tipoCampo, const Attributi& attributi, QWidget* parent)
    : QLineEdit(parent), tipoCampo_(tipoCampo), attributi_(attributi)
{
    setColore(colore_);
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
        return colore_;
    }
    const Vb::Colore colore = IOCont::Giudica(tipoValidatore(), testo, attributi_.obb, attributi_.speciale,
                                              attributi_.tipo, attributi_.mn, attributi_.mx, titolo);
    if (colore != ColoreNonValido && testo != text())
        setText(testo);
    setColore(colore);
    emit validata(colore);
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
    if (testo != text())
        setText(testo);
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
        trattenuto_ = false;
        haFocus_ = true;
        utenteDentro_ = true;
        return;
    }
    if (cambioFinestra(evento->reason()) && haFocus_)
        return;
    haFocus_ = true;
    utenteDentro_ = mossaUtente(evento->reason());
    coloreAlFocus_ = colore_;
    setColore(ColoreFocus);
}

void CasellaIO::focusOutEvent(QFocusEvent* evento)
{
    QLineEdit::focusOutEvent(evento);
    if (!haFocus_ || cambioFinestra(evento->reason()))
        return;
    haFocus_ = false;
    const bool utenteDentro = std::exchange(utenteDentro_, false);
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
    if (colore_ == ColoreNonValido) {
        trattenuto_ = true;
        setFocus(Qt::OtherFocusReason);
        // The focus may not have come back (a hidden box, an inactive window).
        trattenuto_ = false;
    }
    // The warning comes once the focus has settled, so that its modal box does not run inside the change.
    if (!QuoridMod::VisMsgBoxStop() && !IOCont::TestoMsgBox(verdetto, titolo).isEmpty()) {
        QTimer::singleShot(0, this, [this, verdetto, titolo] { avvisa(verdetto, titolo); });
    }
}
