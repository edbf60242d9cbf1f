#pragma once

// A program folder whose employer 1 is current (archive paths set, cnARC04 and cnErog open), with his
// archives 06, 08, 09 and 10 added to the 04, 05 and 07 of the first data folder.

#include "data/Database.h"
#include "support/AmbienteProgramma.h"

#include <QMap>
#include <QString>
#include <QVariantList>

class FixtureAnagrafica : public AmbienteProgramma {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement on a new connection to the file.
    void esegui(const QString& file, const QString& sql, const QVariantList& parametri = {});
    // SELECT COUNT(*) ... on a new connection to the file; -1 when it fails.
    qint64 conta(const QString& file, const QString& sql, const QVariantList& parametri = {});
    // Rows of the worker in each of the 23 tables of his record, by table.
    QMap<QString, qint64> righeScheda(qint64 codice);
    // The same map with n rows in every table.
    static QMap<QString, qint64> ovunque(qint64 n);
};
