#pragma once

// The schema frames of the archive operations window: "Creazione Duplicazioni automatiche" (Tipo 0: the
// schema combo, description, attachment, "Salva schema", "Elimina schema") and "Esecuzione Duplicazioni
// automatiche" (Tipo 12: the schema list, its texts, "Vedi allegato"), and the run by schema of "&Duplica".

#include <QObject>

class KovFrmDuplica;
class QComboBox;
class QLineEdit;
class QPushButton;

class PannelloSchemi : public QObject {
    Q_OBJECT

public:
    // The window's schema frames, made at the first call.
    static PannelloSchemi* di(KovFrmDuplica& finestra);

    void cmbAuto_Click(int Index);
    void cmdAuto_Click(int Index);
    void CaricaSchemi();
    void RicaricaSchemi();
    // The name of the execution list (Tipo 12).
    QString schemaScelto() const;

private:
    PannelloSchemi(KovFrmDuplica& finestra);

    KovFrmDuplica& finestra_;
    QComboBox* cmbAuto[2] = {};
    QLineEdit* txtAuto[5] = {};
    QPushButton* cmdAuto[3] = {};
};
