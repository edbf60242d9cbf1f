#include "controls/CasellaIO.h"

#include "controls/IOCont.h"
#include "controls/QuoridMod.h"
#include "platform/Servizi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPalette>
#include <QTimer>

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
    IOCont::VisMsgBox(verdetto, titolo);
    return colore_;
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
        // Back after a refusal: the box keeps showing that it is not valid.
        trattenuto_ = false;
        haFocus_ = true;
        return;
    }
    if (cambioFinestra(evento->reason()) && haFocus_)
        return;
    haFocus_ = true;
    setColore(ColoreFocus);
}

void CasellaIO::focusOutEvent(QFocusEvent* evento)
{
    QLineEdit::focusOutEvent(evento);
    if (!haFocus_ || cambioFinestra(evento->reason()))
        return;
    haFocus_ = false;
    const QWidget* verso = QApplication::focusWidget();
    // Only a move to another box of the same window is a leaving that validates.
    if (!verso || finestraDi(verso) != finestraDi(this) || !isVisible() || !isEnabled())
        return;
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
        QTimer::singleShot(0, this, [verdetto, titolo] { IOCont::VisMsgBox(verdetto, titolo); });
    }
}
