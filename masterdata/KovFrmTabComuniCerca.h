#pragma once

// "Ricerca Comune": the search dialog of the municipality list. It hands back the texts of its four boxes as
// the criteria of the search, and no criteria when it is closed without one.

#include "masterdata/TabComuni.h"

#include <QDialog>

class CasellaIO;

class KovFrmTabComuniCerca : public QDialog {
    Q_OBJECT

public:
    explicit KovFrmTabComuniCerca(QWidget* parent = nullptr);

    // Shows the dialog modally; after it has closed, the criteria of "&Cerca" (empty after "C&hiudi", the close
    // box, or "&Cerca" with every box empty).
    CriteriComune Init();

    void cmdPulsanti_Click(int indice);

    const CriteriComune& CondizioneRicerca() const { return condizioneRicerca_; }

public slots:
    // Escape and the close box (through QDialog's close event) act as "C&hiudi".
    void reject() override;

private:
    CriteriComune ComponiRicerca();

    CasellaIO* tm_[3] = {};
    CasellaIO* tn_ = nullptr;
    CriteriComune condizioneRicerca_;
};
