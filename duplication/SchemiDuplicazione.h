#pragma once

// Duplication schemas: a named choice of tables and ranges kept in the current employer's ARC04 (TabDupliche
// and its lines TabDuplicheDett), saved and deleted in the window of the duplication by hand and run by the
// duplication by schema. Every text is a bound value.

#include "duplication/Duplicazione.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Duplicazione {

// The name of a combo: its text trimmed and cut to 15 characters.
QString NomeSchema(const QString& testoCombo);

// The ID of the schema of that name (without regard to case), 0 when there is none.
Risultato<int> IdSchema(const Connessione& cn, const QString& nome);

struct TestiSchema {
    QString allegato, descrizione;
};
// The schema's attachment and description; nullopt when there is no such schema.
Risultato<std::optional<TestiSchema>> LeggiSchema(const Connessione& cn, const QString& nome);

// The names of every schema, newest (highest ID) first.
Risultato<QStringList> ElencoSchemi(const Connessione& cn);

// Saves the ticked tables of `scelta` under `nome` in one transaction: a new name gets a head row, an existing
// one only new lines. Returns the ticked tables left out because a range is below its minimum.
Risultato<QList<int>> SalvaSchema(const Connessione& cn, const QString& nome, const QString& allegato,
                                  const QString& descrizione, const SceltaDuplicazione& scelta, const Limiti& limiti);

// The lines first, the head last, in one transaction.
Esito EliminaSchema(const Connessione& cn, int id);

// The lines of a schema in the order they were saved.
struct RigaSchema {
    int tabella = -1;
    IntervalliTabella intervalli;
};
Risultato<QList<RigaSchema>> RigheSchema(const Connessione& cn, int id);

// The attachment's document "Duplicazioni/<allegato>.pdf" of the program folder; empty for a name holding a
// path separator or "..", which is treated as a missing file.
QString DocumentoAllegato(const QString& cartellaProgramma, const QString& allegato);

// "Tabelle non salvate (intervallo non valido): " and the captions; empty for none.
QString RigaNonSalvate(const QList<int>& tabelle);

} // namespace Duplicazione
