#pragma once

// What one copy rule of the duplication between employers receives. The engine calls a rule per ticked table
// and target, inside the target's transaction; a rule writes only through `destinazione` and returns the first
// database error, which ends the run.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace Duplicazione {

// The range texts of one table as typed in the panel or stored in a schema line.
struct IntervalliTabella {
    QString da, a;       // first range
    QString da2, a2;     // second range (tables 4, 5 and 6)
    QVariant protette;   // table 11: keep the protected pay items (Null or 0: false)
};

struct ContestoDuplicazione {
    // The target's ARC04, in its transaction; the source archive is attached to it as schema "origine".
    Connessione destinazione;
    Connessione sorgente;     // cnARC04, the current employer's ARC04
    Connessione eroganti;     // cnErog, for reading only: writes go through `destinazione`
    int codiceSorgente = 0;   // the employer copied from (the current one)
    int codiceDestinazione = 0;
    bool perSchema = false;                // run by schema (Tipo 12) rather than by hand
    QStringList* vociProtette = nullptr;   // schema run: kept protected items, "005-12"
    // The range test of `Limiti` entry `voce` (i for table i's first range, 50 + i for its second).
    std::function<bool(int voce, const QString& da, const QString& a)> intervalloValido;
};

using RegolaDuplicazione = std::function<Esito(const ContestoDuplicazione&, const IntervalliTabella&)>;

} // namespace Duplicazione
