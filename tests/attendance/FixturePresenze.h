#pragma once

// Employer 7 in a temporary data folder, with archives 04 (cnARC04 open on it) and 09 made by ArchiviProva.

#include "ArchiviProva.h"
#include "support/AmbienteTest.h"
#include "support/AvanzamentoFinto.h"

#include <QStringList>

class FixturePresenze : public AmbienteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A connection of the test to archive 09, for inserting and checking rows.
    Connessione cn09() const;
    // Archive 09 given a mark of its line of history (data/MarcaArchivio.h), and the mark it carries, read through
    // SQLite.
    quint32 marca09Nuova() const;
    quint32 marca09() const;
    // Totals stored for one row (NaN when the row is missing).
    std::pair<double, double> totali(const QString& peri, int dipendente, int codi) const;

    QString dati_;
};
