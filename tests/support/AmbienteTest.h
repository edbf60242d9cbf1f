#pragma once

// The base of tests that touch files: a temporary program folder and settings file, fresh fakes.

#include "support/Fakes.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class AmbienteTest : public ::testing::Test {
public:
    // A connection name unique in the process, for tests that open databases.
    static QString nomeConnessione(const QString& base = QStringLiteral("test"));

protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary root; the program folder is its subfolder "programma".
    QString radice() const { return dir_.path(); }
    QString cartellaProgramma() const;
    // A path inside the temporary root.
    QString percorso(const QString& relativo) const;

private:
    QTemporaryDir dir_;
};
