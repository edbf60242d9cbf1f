#pragma once

// The colour legend of the attendance grids: the day kinds of ColoriGiorno, with the editable columns in
// mode 2 only.

#include <QDialog>

class KovFrmLegenda : public QDialog {
    Q_OBJECT

public:
    explicit KovFrmLegenda(QWidget* parent = nullptr);

    // Mode 1 hides the fifth sample "Campi editabili", mode 2 shows it; then shows the dialog modally.
    void Init(short modo);

private:
    void carica();

    short modo_ = 0;
};
