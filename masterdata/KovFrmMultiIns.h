#pragma once

// "Inserimento personalizzato": the employer's own list of up to 200 data fields (mode 0) or monthly
// variables (mode 1), with the picked worker's values, edited through boxes laid over the grid and written
// back by "&Conferma". The list, the values and the save are InsPersonalizzato's; this window shows them.

#include "data/Database.h"
#include "masterdata/InsPersonalizzato.h"

#include "platform/LavoroInSospeso.h"

#include <QWidget>

class CasellaIO;
class EditorGriglia;
class EditorGrigliaVista;
class IOSelDip;
class IOSelOnlyDip;
class QPushButton;
class QTableWidget;
struct CasellaGriglia;
struct Decisione;

class KovFrmMultiIns : public QWidget, public LavoroInSospeso {
    Q_OBJECT

public:
    bool lavoroNonSalvato() const override;
    bool lasciaLavoro() override { return lasciaModifiche(); }
    // The one window of the program: made at the first call, brought forward afterwards.
    static KovFrmMultiIns* finestra();

    // Opens and fills the window in mode Tipo (0 data fields, 1 monthly variables); Elaborazione shows
    // "Elabora cedolino".
    void Init(short Tipo, bool Elaborazione);
    // After every worker pick: the picked worker's values; unsaved changes are saved or dropped as the user
    // answers, and Cancel keeps the worker shown.
    Q_INVOKABLE void Form_Requery();
    // 0 "&Conferma", 1 "C&hiudi", 2 "Elabora cedolino".
    void cmdPulsanti_Click(int Index);

    QTableWidget* Grid() const { return Grid_; }
    const InsPersonalizzato& dati() const { return dati_; }

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    KovFrmMultiIns();

    void Form_Unload();
    void CaricaDescrizioni();
    void CaricaCampi();
    void CaricaValori(qint64 codice);
    void MostraValori();
    // True when the typed number may stand on row riga; a duplicate is refused with its warning.
    bool ControllaChiave(int riga, const QString& testo);
    // Columns 2 and 3 of the row after a new number.
    void CompilaRiga(int riga);
    void decidi(int riga, int colonna, const CasellaGriglia& casella, Decisione& decisione);
    void TN_Validate();
    void TX_Validate();
    // "&Conferma" for the worker shown; true when saved.
    bool conferma();
    // Unsaved changes: the question; true when the window may drop or has saved them.
    bool lasciaModifiche();
    // The texts of a grid column, rows 1 to the last.
    QStringList colonna(int c) const;
    QStringList elenco() const { return colonna(1) + colonna(2); }

    InsPersonalizzato dati_;
    Connessione cnArchivio;
    bool caricata_ = false;
    bool scaricata_ = false;
    qint64 codiceMostrato_ = 0;       // the worker whose values the grid shows
    // The list (numbers and descriptions) as last loaded or saved, and the values as last read or saved: a
    // worker's values are read again at each pick, the list only when saved.
    QStringList elencoSalvato_;
    QStringList valoriSalvati_;
    bool ripristinaScelta_ = false;   // the picker is being put back on the worker shown

    IOSelDip* SelDip = nullptr;
    IOSelOnlyDip* IOSel = nullptr;
    QTableWidget* Grid_ = nullptr;
    EditorGriglia* editor_ = nullptr;
    EditorGrigliaVista* vista_ = nullptr;
    CasellaIO* TN1 = nullptr;
    CasellaIO* TX1 = nullptr;
    QPushButton* cmdPulsanti_[3] = {};
};
