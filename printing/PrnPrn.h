#pragma once

// The print dialog "Stampa", modal over the preview: a range of the preview's pages in copies at a print
// quality on the current printer, with a progress bar; its close button cancels a print under way. While it
// prints nothing else of it acts: no second print, no printer change, no closing under the running print.

#include "printing/DocumentoStampa.h"

#include <QDialog>
#include <QPointer>

class PrnPrv;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

class PrnPrn : public QDialog {
    Q_OBJECT
public:
    explicit PrnPrn(PrnPrv* anteprima, QWidget* parent = nullptr);

    // Opens the dialog over the preview, application-modal, and returns at once; it deletes itself on closing.
    static PrnPrn* Mostra(PrnPrv* anteprima);

    bool stampando() const { return stampando_; }
    // One more printed page on the progress bar.
    void AvanzaBarraStampa();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaControlli();
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void nP_Validate();
    bool nP_KeyPress(QKeyEvent* tasto);
    void impostaInStampa(bool inStampa);

    QPointer<PrnPrv> anteprima_;
    DocumentoStampa documento_;
    bool stampando_ = false;

    QLineEdit* tPag_ = nullptr;
    QComboBox* sPag_ = nullptr;
    QComboBox* ePag_ = nullptr;
    QLineEdit* nP_ = nullptr;
    QScrollBar* VS_ = nullptr;
    QComboBox* risoluzione_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command4_ = nullptr;
    QProgressBar* PBar1_ = nullptr;
};
