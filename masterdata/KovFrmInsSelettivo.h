#pragma once

// "Inserimento selettivo": one value written into one field (a personal field or a data field in mode 0, a
// monthly variable in mode 1) of the workers chosen in IoSel, in every chosen employer. The field table, the
// checks and the writing are InsSelettivo's; this window offers the fields, lays the editor of the chosen one
// and searches workers. It is no data window: the employer selector stays enabled.

#include "masterdata/InsSelettivo.h"

#include <QWidget>

class CasellaIO;
class IOSelezione;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

class KovFrmInsSelettivo : public QWidget {
    Q_OBJECT

public:
    // The one window of the program: made at the first call.
    static KovFrmInsSelettivo* finestra();

    // Sets the window up (again) in mode Tipo; Elaborazione shows "Elabora cedolino".
    void Init(short Tipo, bool Elaborazione);
    // 0 "&Conferma", 1 "C&hiudi", 2 "Elabora cedolino".
    void cmdPulsanti_Click(int Index);

    int CampoScelto() const { return campo_; }
    int VariabileScelta() const { return variabile_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    KovFrmInsSelettivo();

    void CaricaCampiDP();
    void CaricaVociVM();
    void NascondiEditor();
    void List1_Click();
    void CodDP_Click();
    void SelVM_Click();
    // Shows the editor of a family at the editor place; TM, TN and TX take the length (0: no limit).
    void mostraEditor(const QString& famiglia, int lunghezza = -1);
    // The text of the chosen field's editor.
    QString testoEditor(const QString& famiglia) const;
    void azzeraScelta();
    void chiudi();

    InsSelettivo dati_;
    short tipo_ = 0;
    int campo_ = 0;
    int variabile_ = 0;
    bool listaAttiva_ = false;
    bool tendinaAttiva_ = false;
    QString ElencoErog_;
    QString ElencoPerc_;

    IOSelezione* IoSel = nullptr;
    QFrame* InserSel = nullptr;
    QFrame* InserVar = nullptr;
    QListWidget* List1 = nullptr;
    QComboBox* CodDP = nullptr;
    QComboBox* SelVM = nullptr;
    QLabel* E1 = nullptr;
    CasellaIO* CF0 = nullptr;
    CasellaIO* DT0 = nullptr;
    CasellaIO* ND0 = nullptr;
    CasellaIO* TM0 = nullptr;
    CasellaIO* TN0 = nullptr;
    CasellaIO* TX0 = nullptr;
    CasellaIO* TM1 = nullptr;
    QComboBox* SX0 = nullptr;
    QCheckBox* SN0 = nullptr;
    QPushButton* cmdPulsanti_[3] = {};
};
