#pragma once

// The data source of the duplication report: four named files, fixed when the object is created (archive 04
// and archive 24 of the current employer, the employers database of cnErog, the work database KovTMP.mdb of
// the program folder), each opened only when first used, and the report's rows in MSGElaborazione of
// KovTMP.mdb. The duplication by schema empties the table, adds its rows and shows the report over them.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>

#include <array>
#include <optional>

class TirvoDE {
public:
    enum class Collegamento { Arc04, AnaErog, KOVTMP, F24 };

    // Reads PathARC04, the file of cnErog, the program folder and PathARC24 now; opens nothing.
    TirvoDE();

    QString percorso(Collegamento collegamento) const;
    // The connection, opened on first use with the database password (GetADOcn, whose box tells a failure).
    Risultato<Connessione> apri(Collegamento collegamento);

    // The report's rows: Erogante, Messaggio and Voce of every row of MSGElaborazione, in table order.
    Risultato<Recordset> MSGElaboraz();
    // Empties MSGElaborazione.
    Esito SvuotaMSGElaborazione();
    // Adds a row; a message or item not given stays Null.
    Esito AggiungiMSGElaborazione(const QString& erogante, const std::optional<QString>& messaggio = std::nullopt,
                                  const std::optional<QString>& voce = std::nullopt);

private:
    std::array<QString, 4> percorsi_;
    std::array<Connessione, 4> connessioni_;
};
