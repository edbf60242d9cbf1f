#pragma once

// Small archives 04 and 09 for the attendance tests and the benchmark: TabCauPre and AusMeseTab in archive 04,
// GesPresenzeLU in archive 09, each made as the table catalogue defines it, and nothing else.

#include "data/Database.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace ArchiviProva {

// Creates the file (replacing one there) and its tables.
void creaArchivio04(const QString& percorso);
void creaArchivio09(const QString& percorso);

struct Causale {
    int codi = 0;
    QVariant vmor;                   // invalid: Null
    QVariant vmgg;
    QString cagg;
    QString ope = QStringLiteral("S");
    int blocco = 0;
    QString codExt;
    QString caus;
};
void inserisci(const Connessione& cn, const Causale& c);

// One row of GesPresenzeLU; giorni maps day (1..31) to the cell, the days not given stay Null.
void inserisciRiga(const Connessione& cn, const QString& peri, int dipendente, int codi,
                   const QMap<int, QVariant>& giorni, double tvmor = 0, double tvmgg = 0);

} // namespace ArchiviProva
