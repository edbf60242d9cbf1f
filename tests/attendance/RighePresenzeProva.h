#pragma once

// The stored attendance rows of one worker and month as text, for comparing with what a test expects.

#include "attendance/MainGesPre.h"
#include "data/Database.h"

#include <QStringList>

#include <gtest/gtest.h>

// One line per row in code order: code, hours total, days total and the 31 days, joined by "|".
inline QStringList RighePresenze(const Connessione& cn, const QString& peri, int dipendente)
{
    QStringList testo;
    const auto rs = GetADOrs(QStringLiteral("SELECT * FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                                            "ORDER BY Codi"),
                             cn, nullptr, {peri, dipendente});
    EXPECT_TRUE(rs);
    for (int r = 0; rs && r < rs->conteggio(); ++r) {
        QStringList campi{rs->valore(r, QStringLiteral("Codi")).toString(),
                          rs->valore(r, QStringLiteral("tvmor")).toString(),
                          rs->valore(r, QStringLiteral("tvmgg")).toString()};
        for (const QString& g : CampiGiorni())
            campi << rs->valore(r, g).toString();
        testo << campi.join(u'|');
    }
    return testo;
}
