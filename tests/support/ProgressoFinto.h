/*
 * Records the progress that archive operations report, so tests can read back the bar, whether it
 * was shown, and each status text in order.
 */
#pragma once

// The archive window's progress as the operations see it, recorded for the tests.

#include "backup/OperazioniArchivi.h"

#include <QStringList>

class ProgressoFinto final : public ProgressoOperazioni {
public:
    void mostraAvanzamento(bool v) override { visibile = v; }
    // Omitting the value resets the bar to 0 along with the new maximum.
    void impostaBarra(int m, int v = 0) override { massimo = m, valore = v; }
    int valoreBarra() const override { return valore; }
    int massimoBarra() const override { return massimo; }
    void impostaValoreBarra(int v) override { valore = v; }
    void statoOperazione(const QString& t) override { fasi << t; }
    void mostraStatoCompressione(bool) override {}
    void statoCompressione(const QString&) override {}
    bool visibile = false;
    int massimo = 0, valore = 0;
    QStringList fasi;
};
