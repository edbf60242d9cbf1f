#pragma once

// The branch picker: the codes of TabFiliali, "000", headed by the head office "000" when Init asks.
// One list, Cerca.

#include "controls/PickerTabella.h"

#include <QVariant>

#include <optional>

class IOTabFil : public PickerTabella {
    Q_OBJECT
    Q_PROPERTY(int CodTabFil READ CodTabFil WRITE setCodTabFil)

public:
    explicit IOTabFil(QWidget* parent = nullptr);

    // Loads only: no pick, the guard as it is.
    Esito CaricaLista(const Connessione& Glob04) { return carica(Glob04, sede_); }
    // Reloads and picks the first code. Ope and Cod are kept; one query already sees every committed change, so
    // nothing waits.
    Esito AggiornaLista(const Connessione& Glob04, int Ope = 0, int Cod = 0);
    // Remembers the host; sede, passed with any value, heads the list with the head office "000". Loads and
    // picks the first code, which calls the host's Form_Requery.
    Esito Init(const Connessione& Glob04, QObject* Frm, const std::optional<QVariant>& sede = std::nullopt);
    int CodTabFil() const { return scelta_.codice(); }
    // Above 0 the listed branch of that code, else the first item; the guard opens. Nothing changes when there
    // is no such item.
    void setCodTabFil(int codice) { scegliCodiceOPrimo(codice, QStringLiteral("CodTabFil")); }

private:
    bool sede_ = false;
    int ope_ = 0;
    int cod_ = 0;
};
