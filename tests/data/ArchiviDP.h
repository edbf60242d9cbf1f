#pragma once

// Small databases for the tests of the data-field tables and the worker sort orders, and for their benchmark:
// each table made as the table catalogue defines it, with no seed rows. Failures throw std::runtime_error.

#include "data/Database.h"

#include <QString>
#include <QVariant>

namespace ArchiviDP {

// Creates the file (replacing one there) with the named tables of a catalogue database ("TirvoGen5.mdb").
Connessione crea(const QString& percorso, const QString& database, const QStringList& tabelle);

// Archive 05 with CodiciDP, DateDP and NumDP01..NumDP10.
Connessione creaArchivio05(const QString& percorso);
// Archive 04 with AnaDP, CampiDP and TabOrdEla.
Connessione creaArchivio04(const QString& percorso);

void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {});

// A worker of AnaDP; invalid QVariants are Null.
void dipendente(const Connessione& cn04, int codice, const QVariant& cognome, const QVariant& nome, bool elaborato = false);
// DP n of the worker in archive 05 (the worker's row of that table is added when missing).
void campo(const Connessione& cn05, int codice, int dp, const QVariant& valore);

} // namespace ArchiviDP
