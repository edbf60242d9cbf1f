#pragma once

// "Ausiliaria Mese": the current employer's 40 monthly auxiliary values and their descriptions in one grid,
// edited through boxes laid over the cells and written back whole by "&Conferma". The rules live in
// AusiliariaMese; this window shows the grid and wires its buttons and boxes.

#include "masterdata/AusiliariaMese.h"

#include "platform/LavoroInSospeso.h"

#include <QWidget>

#include <memory>

class EditorGriglia;
class EditorGrigliaVista;
class QPushButton;
class QTableWidget;
namespace Servizi {
class FinestraPrincipale;
}

class KovFrmAusMese : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    // A table read only in part is never saved, so never asked about.
    bool lavoroNonSalvato() const override;
    bool lasciaLavoro() override;
    // Shows the one window of the program, or brings it forward when it is open already.
    static KovFrmAusMese* Mostra(Servizi::FinestraPrincipale& principale);

    explicit KovFrmAusMese(QWidget* parent = nullptr);
    ~KovFrmAusMese() override;

    // 0 "&Conferma", 1 "C&hiudi".
    void cmdPulsanti_Click(int indice);

    QTableWidget* Grid() const { return grid_; }
    bool GiornoZeroAmmesso() const { return stato_->giornoZeroAmmesso; }
    short UltimoTasto() const;
    bool ApriEditor() const;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void Form_Load();
    // The closing: the count of data windows and the selector. Runs once.
    void Form_Unload();
    void impostaColonne();
    // Fills the grid; "&Conferma" stays enabled only when every row was read.
    void CaricaAusMese();
    // True when the values 1 to 4 are filled; the blank ones are painted.
    bool ControllaObbligatori();
    // False after the error box.
    bool SalvaAusMese();
    // "&Conferma": the checks, the save and its confirmation; true when saved.
    bool conferma();
    QStringList colonna(int colonna) const;

    QTableWidget* grid_ = nullptr;
    QPushButton* cmdPulsanti_[2] = {};
    std::shared_ptr<AusiliariaMese::StatoCaselle> stato_;
    EditorGriglia* editor_ = nullptr;
    EditorGrigliaVista* vista_ = nullptr;
    bool caricata_ = false;
    bool scaricata_ = false;
    QStringList salvato_;   // the grid as last loaded or saved
};
