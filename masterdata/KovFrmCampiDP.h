#pragma once

// "Campi dati generali": the descriptions of the current employer's numbered data fields, DP101 to DP2000, in
// three grids (codes, dates, numbers), edited through a box over the cell and written back by "&Conferma".
// The load and the save are CaricaGriglieCampiDP and SalvaGriglieCampiDP; this window shows the grids, the
// "Vai a" and "Cerca" boxes and locks the employer selector while it is open.

#include <QStringList>
#include "platform/LavoroInSospeso.h"

#include <QWidget>

class CasellaIO;
class EditorGriglia;
class EditorGrigliaVista;
class QPushButton;
class QTabWidget;
class QTableWidget;
namespace Servizi {
class FinestraPrincipale;
}

class KovFrmCampiDP : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    bool lavoroNonSalvato() const override;
    bool lasciaLavoro() override;
    // Shows the one window of the program, or brings it forward when it is open already.
    static KovFrmCampiDP* Mostra(Servizi::FinestraPrincipale& principale);

    explicit KovFrmCampiDP(QWidget* parent = nullptr);
    ~KovFrmCampiDP() override;

    // 0 "&Conferma", 1 "C&hiudi".
    void cmdPulsanti_Click(int Index);

    QTableWidget* Grid(int indice) const { return Grid_[indice]; }
    // The grids that received a changed description: bit 1, 2, 4 for grid 0, 1, 2.
    short Maschera() const { return maschera_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void Form_Load();
    void Form_Unload();
    void impostaGriglia(QTableWidget* griglia);
    // The three grids' texts, to tell unsaved descriptions.
    QStringList testi() const;
    // "&Conferma": the save and its confirmation; true when saved.
    bool conferma();
    // After a go-to box was judged: an accepted number above 0 brings its row to the top.
    void TN_Validate(int Index);
    // After a search box was judged: a text not blank searches its grid.
    void TX_Validate(int Index);

    QTabWidget* SSTab1 = nullptr;
    QTableWidget* Grid_[3] = {};
    EditorGriglia* editor_[3] = {};
    EditorGrigliaVista* vista_[3] = {};
    CasellaIO* TN_[3] = {};   // TN(9..11)
    CasellaIO* TX_[3] = {};   // TX(25..27)
    QPushButton* cmdPulsanti_[2] = {};
    short maschera_ = 0;
    QStringList salvate_;   // testi() as last loaded or saved
    bool caricata_ = false;
    bool scaricata_ = false;
};
