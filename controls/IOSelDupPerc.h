#pragma once

// One employer and several of its workers ("Quorid.IOSelDupPerc"): the family's lists with a single employer
// selection, no all-workers choice, no events, a caption chosen by the host above the archive options, and
// the worker list's tooltip naming the first selected worker.

#include "controls/ControlloSelezione.h"

class IOSelDupPerc : public ControlloSelezione {
    Q_OBJECT
public:
    explicit IOSelDupPerc(QWidget* parent = nullptr);

    // Tipo 0 to 3 as IOSelezione's; any other value changes neither the archive options nor TipoArch.
    // ErogDefault is stored and selects nothing. Dati becomes the caption of Label1(1), empty when missing.
    // Failures come back as the result, with nothing changed.
    Esito Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, const QString& ErogDefault,
               const QString& Extens, bool SceltaPerc, const std::optional<QVariant>& Vuoto = std::nullopt,
               const std::optional<QString>& Dati = std::nullopt);

    QString ErogDefault() const { return erogDefault_; }
    // The archive 04 whose workers are listed.
    QString ArchivioPerc() const;

private:
    void descriviPrimo();

    QLabel* dati_ = nullptr;
    QString erogDefault_;
};
