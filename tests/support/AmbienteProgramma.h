#pragma once

// A test base whose temporary program folder holds every template and shipped database, and a first data
// folder "Dati" with employer 1 (user 1 of KovSetup.mdb and DirDati point at it).

#include "support/AmbienteTest.h"

class AmbienteProgramma : public AmbienteTest {
protected:
    void SetUp() override;

    // The first data folder inside the program folder.
    QString dirDati() const;
    // Another workstation's program folder (`nome` under the test's folder), with every shipped file, for a
    // process of another clerk on the same data folder.
    QString altraCartellaProgramma(const QString& nome) const;

    // Overwrites the tree of an archive's first page (the table of its tables): nothing of it reads, and no
    // compaction mends it.
    static void guastaSenzaRimedio(const QString& archivio);
};
