#pragma once

// "Tabella Comuni": the modal list of the municipalities, all of them or those whose name contains a filter,
// with the search dialog behind "&Ricerca". The user marks a row by a click; "&Conferma" hands its code, name,
// province and postcode back to the caller, "C&hiudi" four empty texts. It closes only through its buttons.

#include "masterdata/TabComuni.h"
#include "platform/Vb.h"

#include <QDialog>
#include <QString>

class QCloseEvent;
class QPushButton;
class QTableWidget;

class KovFrmTabComuniLista : public QDialog {
    Q_OBJECT

public:
    explicit KovFrmTabComuniLista(QWidget* parent = nullptr);

    // Lists the municipalities matching cercaComune (all of them when it is empty) and waits until the user
    // closes the window; then the four texts hold the chosen row, or are empty. Conferma offers "&Conferma".
    void Init(const QString& cercaComune, QString& Codice, QString& Comune, QString& Provincia, QString& CAP,
              bool Conferma = true);

    // Fills the grid from a search, or with empty criteria from the window's own query. Finding nothing
    // leaves rows and mark as they were.
    void CaricaTabComuni(const CriteriComune& criteri = {});

    void cmdPulsanti_Click(int indice);
    // The user clicked the grid: marks the current row.
    void Grid_Click();

    int RigaMarcata() const { return rigaMarcata_; }
    QTableWidget* Grid() const { return grid_; }

    // The colours of a marked row and of the others.
    static constexpr Vb::Colore ColoreMarcata = 0xFF0000;
    static constexpr Vb::Colore ColoreNonMarcata = 0xFFFFFF;

public slots:
    // Escape does not close the list.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void Form_Load();
    void ImpostaGriglia();
    void coloraRiga(int riga, Vb::Colore colore);

    QTableWidget* grid_ = nullptr;
    QPushButton* pulsanti_[4] = {};

    QString cercaComune_;
    bool conferma_ = true;
    int rigaMarcata_ = 0;
    QString codice_, comune_, provincia_, cap_;
};
