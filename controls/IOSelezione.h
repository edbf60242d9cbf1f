#pragma once

// The multi-selection list of employers and of one employer's workers ("Quorid.IOSelezione"): the host lends
// its employers connection, and reads ElencoErog, ElencoPerc and TipoArch when it starts its operation.

#include "controls/ControlloSelezione.h"

class IOSelezione : public ControlloSelezione {
    Q_OBJECT
public:
    explicit IOSelezione(QWidget* parent = nullptr);

    using ControlloSelezione::BackCol;
    using ControlloSelezione::ForeCol;
    using ControlloSelezione::OrdiPerc;
    using ControlloSelezione::setBackCol;
    using ControlloSelezione::setForeCol;
    using ControlloSelezione::setOrdiPerc;

    // Stores the connection, the folder and Tutti (present: true, whatever its value), then reloads the
    // employer list as Init does.
    Esito AggiornaLista(const Connessione& GlobERO, const QString& PathPerc,
                        const std::optional<bool>& Tutti = std::nullopt);
    // Tipo: 0 archive options shown on "Elaborato"; 1 hidden on "Permanente"; 2 hidden on "Elaborato"; 3
    // shown on "Permanente"; 4 as 1, listing only the employers whose state allows it. ElencoErog and
    // ElencoPerc preselect only when both are given. Failures come back as the result.
    Esito Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault, const QString& Extens,
               bool SceltaPerc, const std::optional<QVariant>& Vuoto = std::nullopt,
               const std::optional<QString>& ElencoErog = std::nullopt,
               const std::optional<QString>& ElencoPerc = std::nullopt,
               const std::optional<bool>& Tutti = std::nullopt);

signals:
    void SelErogChange();
    void SelPercChange();
};
