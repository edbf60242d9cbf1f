#pragma once

// The new-code picker: a small modal dialog that lists the free codes of a mode (ModoCerca) for a record
// about to be created. The caller runs frmCerca::Init and reads NuovoCodice as soon as it returns (0: nothing
// picked). The dialog writes nothing; the caller creates the record.

#include "masterdata/CodiciLiberi.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class frmCerca : public QDialog {
    Q_OBJECT

public:
    // Fills the list of the mode on a fresh dialog and shows it modally; returns when it has closed, the pick in
    // NuovoCodice. codDipendente and anno serve mode 7 only (the others pass 0 and "0000"). When the codes in
    // use cannot be read the common error box shows, no dialog opens and NuovoCodice is 0.
    static void Init(qint32 modo, qint64 codDipendente, const QString& anno);

    // "OK": NuovoCodice becomes the value of the picked code (0 with nothing picked), and the dialog closes.
    void cmdOK_Click();
    // "Annulla" and Esc: NuovoCodice becomes 0, and the dialog closes.
    void cmdCancel_Click();
    // "Serie succ." (mode 2): the next series of free worker codes, from the last code shown on. A failure to
    // read the codes shows the common error box and keeps the list.
    void cmdGenera_Click();
    // Selection events of list `indice` (0 codes, 1 descriptions); they run SelezionaTesto once the list is full.
    void Cerca_Change(int indice);
    void Cerca_Click(int indice);

protected:
    void reject() override;

private:
    explicit frmCerca(QWidget* parent);

    bool prepara(qint32 modo, qint64 codDipendente, const QString& anno);
    void riempi(const QStringList& codici);
    void SelezionaTesto(int indice);

    qint32 modo_ = 0;
    // Off until the list is full, and while SelezionaTesto moves a selection itself.
    bool selezioneAttiva_ = false;
    QLabel* E1_[2] = {};
    QComboBox* Cerca_[2] = {};
    QPushButton* cmdGenera_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
