#pragma once

// Typing into controls in tests, as the keyboard would: a key press and its release.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void Premi(QWidget* w, Qt::Key tasto, const QString& testo = {}, Qt::KeyboardModifiers modificatori = {})
{
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent evento(tipo, tasto, modificatori, testo);
        QApplication::sendEvent(w, &evento);
    }
}

// One key per character; the text of the key is what the controls read.
inline void Digita(QWidget* w, const QString& testo)
{
    for (QChar c : testo)
        Premi(w, Qt::Key_A, QString(c));
}
