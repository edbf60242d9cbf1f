#pragma once

// The archive operations window: one MDI child in which every operation on archives runs. Init arranges it for
// one operation (caption, frames, the one action button); every button goes through cmdPulsanti_Click and the
// button table of OperazioniArchivi. The window shows the progress the operations report and locks the main
// window's employer selector while it is open.

#include "backup/OperazioniArchivi.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class IOSelezione;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class KovFrmDuplica : public QWidget, public ProgressoOperazioni {
    Q_OBJECT

public:
    // The one window: made at the first call.
    static KovFrmDuplica* finestra();
    // The window when it is open, else null.
    static KovFrmDuplica* aperta();

    // Loads the window when needed, arranges it for the operation and shows it. mensile (Tipo 1 only): the
    // monthly backup is chosen and the month combo gets the focus.
    void Init(int Tipo, bool mensile = false);

    void TC_Click(int Index);
    void M2_Click();
    void cmdPercorso_Click(int Index);
    void cmdPulsanti_Click(int Index);

    StatoOperazioniArchivi& stato() { return stato_; }
    bool operazioneInCorso() const { return esecutore_.inCorso(); }

    // Steps of Init that the duplication provides; nothing runs while they are unset.
    static std::function<void(KovFrmDuplica&)>& ImpostaLimiti();
    static std::function<void(KovFrmDuplica&)>& RicaricaSchemi();

    // ProgressoOperazioni
    void mostraAvanzamento(bool visibile) override;
    void impostaBarra(int massimo, int valore = 0) override;
    int valoreBarra() const override;
    int massimoBarra() const override;
    void impostaValoreBarra(int valore) override;
    void statoOperazione(const QString& testo) override;
    void mostraStatoCompressione(bool visibile) override;
    void statoCompressione(const QString& testo) override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    KovFrmDuplica();

    void Form_Load();
    void Form_Unload();
    void mostra();
    void mostraPulsante(int indice);
    void scegli(int indice);
    void leggiScelte();
    // Frame4 of the new-year and month folders: the user, the source, the proposal, the files and the space.
    void CalcolaParametri();
    // The free space where the new folder goes, and the warning, whenever the folder changes.
    void aggiornaSpazio();
    // What the finished operation asked of the window.
    void dopoOperazione();
    void bloccaPulsanti(bool inCorso);
    void chiudi();

    StatoOperazioniArchivi stato_;
    EsecutoreOperazioni esecutore_;
    bool caricata_ = false;
    bool scaricata_ = false;
    double necessario_ = 0;

    QVBoxLayout* colonnaSinistra_ = nullptr;
    QVBoxLayout* colonnaDestra_ = nullptr;

    IOSelezione* IOSel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* frDuplAuto[2] = {};
    QRadioButton* TC[6] = {};
    QLabel* lblPercorso = nullptr;
    QLabel* L1 = nullptr;
    QComboBox* M1 = nullptr;
    QCheckBox* CopyEla = nullptr;
    QLabel* lblNY[11] = {};
    QLineEdit* txtPercorso[4] = {};
    QPushButton* cmdPercorso[4] = {};
    QCheckBox* SubFolder = nullptr;
    QLabel* L2 = nullptr;
    QComboBox* M2 = nullptr;
    QProgressBar* PB1 = nullptr;
    QLabel* OpStatus = nullptr;
    QLabel* ZipStatus = nullptr;
    QPushButton* cmdPulsanti[10] = {};

    static QPointer<KovFrmDuplica> istanza_;
};
