#pragma once

// Typing into controls in tests, as the keyboard would: a key press and its release.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void Premi(QWidget* w, Qt::Key tasto, const QString& testo = {})
{
    QKeyEvent giu(QEvent::KeyPress, tasto, Qt::NoModifier, testo);
    QApplication::sendEvent(w, &giu);
    QKeyEvent su(QEvent::KeyRelease, tasto, Qt::NoModifier, testo);
    QApplication::sendEvent(w, &su);
}

// One key per character; the text of the key is what the controls read.
inline void Digita(QWidget* w, const QString& testo)
{
    for (QChar c : testo)
        Premi(w, Qt::Key_A, QString(c));
}
