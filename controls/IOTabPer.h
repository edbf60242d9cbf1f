#pragma once

// The report-table picker: TabPersonali and TabPersonaliEx together (a table in both shows twice),
// codes "0000".

#include "controls/PickerTabella.h"

class IOTabPer : public PickerTabella {
    Q_OBJECT
    Q_PROPERTY(int CodTab READ CodTab WRITE setCodTab)

public:
    explicit IOTabPer(QWidget* parent = nullptr);

    // Opens the guard and picks the listed table of that code; an unlisted code changes nothing.
    void Sel_Agglista(int Codice) { selAgglista(Codice); }
    // Reloads (CodTab 0 first) and picks the first table, which calls the host's Form_Requery.
    Esito Cerca_AggLista(const Connessione& Glob04) { return cercaAggLista(Glob04, true); }
    // Remembers the host and runs Cerca_AggLista on its connection (used during the call only).
    Esito Init(const Connessione& Glob04, QObject* Frm);
    int CodTab() const { return scelta_.codice(); }
    // Picks the listed table of that code with the guard as it is; an unlisted code changes nothing.
    void setCodTab(int codice) { scriviCodice(codice, QStringLiteral("CodTab")); }
};
