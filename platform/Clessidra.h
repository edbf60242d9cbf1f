#pragma once

// The hourglass pointer for the length of a scope, restored also on early returns.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class Clessidra {
public:
    Clessidra()
        : attiva_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (attiva_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~Clessidra()
    {
        if (attiva_)
            QGuiApplication::restoreOverrideCursor();
    }
    Clessidra(const Clessidra&) = delete;
    Clessidra& operator=(const Clessidra&) = delete;

private:
    bool attiva_;
};
