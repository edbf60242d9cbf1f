#pragma once

// Several employers, several workers of one of them and one of that employer's report tables
// ("Quorid.IOSelTabPer"): the family's lists without the all-workers row and without events, and a third
// list, "Selezione Tabulato", that follows each listing of workers.

#include "controls/ControlloSelezione.h"

class IOSelTabPer : public ControlloSelezione {
    Q_OBJECT
public:
    explicit IOSelTabPer(QWidget* parent = nullptr);

    // Tipo 0 to 3 as IOSelezione's; any other value changes nothing. Tabdef is the report table chosen after
    // each listing when the employer has it ("0000", none, when missing). ElencoErog and ElencoPerc
    // preselect only when both are given. Failures, the report tables' included, come back as the result.
    Esito Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault, const QString& Extens,
               bool SceltaPerc, const std::optional<QVariant>& Vuoto = std::nullopt,
               const std::optional<QString>& ElencoErog = std::nullopt,
               const std::optional<QString>& ElencoPerc = std::nullopt, const std::optional<int>& Tabdef = std::nullopt);

    QString ElencoTab() const { return tabulati_.ElencoTab(); }
    // Replaces the text only: the list's selection stays.
    void setElencoTab(const QString& testo);

protected:
    void sincronizza() override;

private:
    Esito caricaTabulati(const QString& codice);

    Selezione::ElencoTabulati tabulati_;
    QLabel* etichettaT_ = nullptr;
    QListWidget* listaT_ = nullptr;
    quint64 revisioneT_ = ~quint64(0);
};
