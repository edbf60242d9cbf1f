/*
 * Keeps what a test can check about progress: init, impostaBarraP and chiudi each add one line to
 * eventi in call order, while incBar only adds to a counter, so bar steps leave no event.
 */
#pragma once

// A progress window stand-in that records what it was told.

#include "platform/Avanzamento.h"

#include <QStringList>

class AvanzamentoFinto final : public Avanzamento {
public:
    void init(qint32 conteggio, const QString& testo, short tipo) override
    {
        eventi << QStringLiteral("init %1 %2 %3").arg(conteggio).arg(testo).arg(tipo);
    }
    void incBar(QChar barra, int quantita) override
    {
        // Any bar other than 'E' counts toward barraP.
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
