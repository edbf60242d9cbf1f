#pragma once

// The workers of one employer, fixed at Init, to select several of them ("Quorid.IOSelOnlyDip"): the worker
// half of IOSelezione, every worker of the archive whatever its Flst, and no events.

#include "controls/ControlloSelezione.h"

class IOSelOnlyDip : public ControlloSelezione {
    Q_OBJECT
public:
    explicit IOSelOnlyDip(QWidget* parent = nullptr);

    using ControlloSelezione::BackCol;
    using ControlloSelezione::ForeCol;
    using ControlloSelezione::OrdiPerc;
    using ControlloSelezione::setBackCol;
    using ControlloSelezione::setForeCol;
    using ControlloSelezione::setOrdiPerc;

    // Lists the workers of the same employer again from PathPerc; PathErog is not used.
    Esito AggiornaLista(const QString& PathErog, const QString& PathPerc,
                        const std::optional<bool>& Tutti = std::nullopt);
    // Erogante is kept as given (the hosts pass three digits). ElencoErog and ElencoPerc are accepted and not
    // used: nothing is preselected. A failure to list the workers comes back as the result.
    Esito Init(const QString& Erogante, const QString& PathPerc, const QString& Extens,
               const std::optional<QVariant>& Vuoto = std::nullopt,
               const std::optional<QString>& ElencoErog = std::nullopt,
               const std::optional<QString>& ElencoPerc = std::nullopt,
               const std::optional<bool>& Tutti = std::nullopt);
};
