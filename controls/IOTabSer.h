#pragma once

// The service-row picker: the rows of the service table (TabSerRiga), codes "00".

#include "controls/PickerTabella.h"

class IOTabSer : public PickerTabella {
    Q_OBJECT
    Q_PROPERTY(int CodRiga READ CodRiga WRITE setCodRiga)

public:
    explicit IOTabSer(QWidget* parent = nullptr);

    // Opens the guard and picks the listed row of that code; an unlisted code changes nothing.
    void Sel_Agglista(int Codice) { selAgglista(Codice); }
    // Reloads (CodRiga stays as it was) and picks the first row, which calls the host's Form_Requery.
    Esito Cerca_AggLista(const Connessione& Glob04) { return cercaAggLista(Glob04, false); }
    // Remembers the host and runs Cerca_AggLista on its connection (used during the call only).
    Esito Init(const Connessione& Glob04, QObject* Frm);
    int CodRiga() const { return scelta_.codice(); }
    // Picks the listed row of that code with the guard as it is; an unlisted code changes nothing.
    void setCodRiga(int codice) { scriviCodice(codice, QStringLiteral("CodRiga")); }
};
