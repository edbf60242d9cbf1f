#pragma once

// The panel of the duplicable tables inside Frame1 of the archive operations window (Tipo 0 and 12): the
// check boxes C1(0)..C1(22), their range frames F(i) with the boxes TN and TM, "Sostituisci voci protette", the
// two buttons that tick or clear all. It fills the window's `Limiti` and reads the choice for the run.

#include "duplication/Duplicazione.h"

#include <QMap>
#include <QWidget>

class CasellaIO;
class KovFrmDuplica;
class QCheckBox;
class QLabel;
class QPushButton;

class PannelloDuplicazione : public QWidget {
    Q_OBJECT

public:
    // The window's panel, made inside Frame1 at the first call.
    static PannelloDuplicazione* di(KovFrmDuplica& finestra);

    void ImpostaLimiti();
    void C1_Click(int Index);
    void cmdTutto_Click(int Index);
    void TN_DblClick(int Index);
    void TM_DblClick(int Index);
    // The validator's attributes of a box: kind 0 required, 1 length, 2 lowest, 3 highest.
    QVariant LimiteCampoTN(int Index, int tipo) const;
    QVariant LimiteCampoTM(int Index, int tipo) const;

    // The ticks and ranges as the run and the schema save read them.
    Duplicazione::SceltaDuplicazione scelta() const;
    // Every box unticked, then "Sostituisci voci protette".
    void pulisci();

    // The export-tables switch: nothing in this program turns it on.
    static constexpr bool TabelleExport = false;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    PannelloDuplicazione(KovFrmDuplica& finestra, QWidget* padre);

    CasellaIO* casella(int indice, const QString& famiglia, QWidget* padre);
    void svuota(CasellaIO* c);
    void aggiornaAttributi();
    void lasciaTN(int Index);
    void lasciaTM(int Index);

    KovFrmDuplica& finestra_;
    QCheckBox* C1[Duplicazione::NumeroTabelle] = {};
    QWidget* F[Duplicazione::NumeroTabelle] = {};
    QMap<int, CasellaIO*> TN;
    QMap<int, CasellaIO*> TM;
    QLabel* lblTS = nullptr;
    QLabel* lblDM10 = nullptr;
    QLabel* lblTC = nullptr;
    QCheckBox* Protette = nullptr;
    QPushButton* cmdTutto[2] = {};
};

// Wires the duplication into the archive operations window: the panel's steps of Init and the "&Duplica" button
// of Tipo 0.
void RegistraDuplicazione();
