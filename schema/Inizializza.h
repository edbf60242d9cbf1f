#pragma once

// The archive initialization window: employers (and the workers of one) in IOSel, the tables to initialize in
// the boxes C1, and the run of InizializzazioneArchivi with its bar.

#include "schema/InizializzaArchivi.h"

#include <QPointer>
#include <QWidget>

class IOSelezione;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class Inizializza : public QWidget {
    Q_OBJECT

public:
    // Makes the window when needed and shows it in the main window's area, maximised.
    static Inizializza* Mostra();
    static Inizializza* aperta() { return istanza_; }

    void C1_Click(int Index);
    void cmdPulsanti_Click(int Index);

    InizializzazioneArchivi& operazioni() { return operazioni_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    Inizializza();
    void Form_Load();
    void Esegui();

    InizializzazioneArchivi operazioni_;
    bool inCorso_ = false;

    IOSelezione* IOSel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* C1[InizializzazioneArchivi::NumeroCaselle] = {};
    QProgressBar* PB1 = nullptr;
    QLabel* lblPB1 = nullptr;
    QPushButton* cmdPulsanti[2] = {};

    static QPointer<Inizializza> istanza_;
};
