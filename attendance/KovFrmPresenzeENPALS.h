#pragma once

// The ENPALS attendance window "Rilevamento presenze": the stored ENPALS month of every worker of the employer,
// one grid row per worker. The grid's rules, load and save live in GrigliaENPALS; this window wires the picker,
// the grid, its input boxes and the buttons, and locks the employer selector while it is open. No menu item
// opens it: callers reach it through Init.

#include "attendance/FinestraDatiPresenze.h"
#include "attendance/GrigliaENPALS.h"

#include <memory>

class IOSelDip;
class QPushButton;
class QTableWidget;

class KovFrmPresenzeENPALS : public FinestraDatiUnica<KovFrmPresenzeENPALS> {
    Q_OBJECT

public:
    // Loads and shows the window; Multiplo hides the worker picker (the rows are the same).
    void Init(short Multiplo);
    // The picker's pick (and the main window's refresh): reloads every row once the window is active. Unsaved
    // edits are saved or dropped as the user answers; Cancel keeps them.
    Q_INVOKABLE void Form_Requery();
    void cmdPulsanti_Click(short Index);
    // Writes the grid into ContPresenze; true when it did.
    bool SalvaDatiPercipienti();

    bool multiplo() const { return Multiplo; }
    GrigliaENPALS& grigliaENPALS() { return *griglia_; }
    bool lavoroNonSalvato() const override;

private:
    friend class FinestraDatiUnica<KovFrmPresenzeENPALS>;
    KovFrmPresenzeENPALS();

    // The load; false when the window must close at once (archive 09 missing and not made).
    bool Form_Load() override;
    bool lasciaModifiche() override;
    // "&Conferma": the save, its message and the grid painted again; true when saved.
    bool salva();
    void AzzeraGriglia();
    void EliminaVuoti();
    bool conferma() const;

    bool Multiplo = false;

    IOSelDip* SelDip = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* cmdPulsanti[8] = {};
    std::unique_ptr<GrigliaENPALS> griglia_;
    QStringList salvato_;   // the grid as last loaded or saved
};
