#pragma once

// Keystrokes sent to a widget as a user types them.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// One key pressed and released, with the text it types and the modifiers held.
inline void Premi(QWidget* w, Qt::Key tasto, const QString& testo = {}, Qt::KeyboardModifiers modificatori = {})
{
    QKeyEvent giu(QEvent::KeyPress, tasto, modificatori, testo);
    QApplication::sendEvent(w, &giu);
    QKeyEvent su(QEvent::KeyRelease, tasto, modificatori, testo);
    QApplication::sendEvent(w, &su);
}

// Each character typed as its own key.
inline void Digita(QWidget* w, const QString& testo)
{
    for (QChar c : testo)
        Premi(w, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
}
