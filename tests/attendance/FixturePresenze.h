#pragma once

// Employer 7 in a temporary data folder, with archives 04 (cnARC04 open on it) and 09 made by ArchiviProva,
// and a progress window stand-in that records what it was told.

#include "ArchiviProva.h"
#include "platform/Avanzamento.h"
#include "support/AmbienteTest.h"

#include <QStringList>

class AvanzamentoFinto final : public Avanzamento {
public:
    void init(qint32 conteggio, const QString& testo, short tipo) override
    {
        eventi << QStringLiteral("init %1 %2 %3").arg(conteggio).arg(testo).arg(tipo);
    }
    void incBar(QChar barra, int quantita) override
    {
        if (barra == u'E')
            barraE += quantita;
        else
            barraP += quantita;
    }
    void impostaBarraP(int massimo, int valore) override
    {
        eventi << QStringLiteral("P %1 %2").arg(massimo).arg(valore);
        barraP = valore;
    }
    void chiudi() override { eventi << QStringLiteral("chiudi"); }

    QStringList eventi;
    int barraE = 0;
    int barraP = 0;
};

class FixturePresenze : public AmbienteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A connection of the test to archive 09, for inserting and checking rows.
    Connessione cn09() const;
    // Totals stored for one row (NaN when the row is missing).
    std::pair<double, double> totali(const QString& peri, int dipendente, int codi) const;

    QString dati_;
};
