#pragma once

// The monthly attendance window: one month of one worker (single mode) or a schema for many workers
// (multiple mode), a grid with one row per reason code and one column per day. The grid's rules live in
// GrigliaPresenze and the save in SalvaPresenze; this window wires the picker, the grid, its input boxes
// and the buttons, and locks the employer and period while it is open.

#include "attendance/FinestraDatiPresenze.h"
#include "attendance/GrigliaPresenze.h"

#include <QByteArray>

#include <memory>

class IOSelDip;
class QPushButton;
class QTableWidget;

class KovFrmPresenze : public FinestraDatiUnica<KovFrmPresenze> {
    Q_OBJECT

public:
    // Init on the one window (finestra()) opens it (mode 0 single, other values multiple), or, when it is open,
    // changes its mode and shows it again without reloading.
    void Init(short Multiplo);
    // The picker's pick (and the main window's refresh): reloads the grid for the picked worker once the
    // window is active. Unsaved days are saved or dropped as the user answers; Cancel keeps the worker shown.
    Q_INVOKABLE void Form_Requery();
    void cmdPulsanti_Click(short Index);
    // Writes the grid for the worker it shows, or in multiple mode for the workers chosen in the selection
    // dialog; true when the save ended without failure (false also when no worker was chosen).
    bool SalvaDatiPercipienti();
    // The grid differs from what was last loaded or saved (typed days, a schema loaded by "&Importa schema").
    bool modificata() const;
    bool lavoroNonSalvato() const override { return modificata(); }

    bool multiplo() const { return Multiplo; }
    GrigliaPresenze& grigliaPresenze() { return *griglia_; }

private:
    friend class FinestraDatiUnica<KovFrmPresenze>;
    KovFrmPresenze();

    // The load; false when the window must close at once (archive 09 missing and not made, or the worker's month
    // could not be read).
    bool Form_Load() override;
    // The picked worker's month into the grid; false when it could not be read, after its box.
    [[nodiscard]] bool caricaDipendente();
    // "&Conferma": the save, its confirmation and the fresh layout; true when saved.
    bool conferma();
    // Unsaved days: the question; true when the window may drop or has saved them.
    bool lasciaModifiche() override;
    // Puts the picker on a worker without loading him (Form_Requery does nothing meanwhile).
    void scegliSenzaCaricare(qint32 dipendente);
    void AzzeraGriglia();
    // "&Importa schema": the destination reason's row filled from the worker's weekly timetable.
    void ImportaSchemaOrario();
    void impostaModo();

    bool Multiplo = false;
    // The worker's month as loaded (single mode), for the save's check on another user's newer save.
    QByteArray caricato_;
    qint32 dipendenteMostrato_ = 0;
    QStringList salvato_;             // the grid's codes and days as last loaded or saved
    bool ripristinaScelta_ = false;   // the picker is being put back on the worker shown

    IOSelDip* SelDip = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* cmdPulsanti[7] = {};
    std::unique_ptr<GrigliaPresenze> griglia_;
};
