#pragma once

// Finding named controls and menu actions of a window in tests.

#include <QAction>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

template <typename T>
T* trova(QObject* radice, const QString& nome)
{
    T* o = radice->findChild<T*>(nome);
    EXPECT_NE(o, nullptr) << "missing " << nome.toStdString();
    return o;
}

inline QAction* trovaAzione(QObject* radice, const QString& nome) { return trova<QAction>(radice, nome); }
