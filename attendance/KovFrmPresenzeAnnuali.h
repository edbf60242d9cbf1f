#pragma once

// The annual attendance window "Rilevamento presenze": the stored months of one worker of the employer in one
// year, one grid row per month with its days and pay. The grid's rules, load and save live in GrigliaAnnuale;
// this window wires the year list, the picker, the grid, its input boxes and the buttons, and locks the
// employer selector while it is open.

#include "attendance/FinestraDatiPresenze.h"
#include "attendance/GrigliaAnnuale.h"

#include <functional>
#include <memory>

class IOSelDip;
class QComboBox;
class QPushButton;
class QTableWidget;

class KovFrmPresenzeAnnuali : public FinestraDatiUnica<KovFrmPresenzeAnnuali> {
    Q_OBJECT

public:
    // The DL86/88 form of the worker (code as text, no leading zeros) and year, set by the module that prints
    // it; while it is unset the button "&Modello DL86/88" stays disabled.
    using StampaModello = std::function<void(const QString& codiceDipendente, short anno)>;
    static StampaModello& StampaModelloDL8688();

    // Loads and shows the window.
    void Init();
    // The picker's pick, the year's choice and the main window's refresh: reloads the worker's year once the
    // window is active. Unsaved edits are saved or dropped as the user answers; Cancel keeps the worker and year
    // shown.
    Q_INVOKABLE void Form_Requery();
    void cmdPulsanti_Click(short Index);
    // Writes the grid into ContPresenze; true when it did.
    bool SalvaDatiPercipienti();

    GrigliaAnnuale& grigliaAnnuale() { return *griglia_; }
    bool lavoroNonSalvato() const override;

private:
    friend class FinestraDatiUnica<KovFrmPresenzeAnnuali>;
    KovFrmPresenzeAnnuali();

    // The load; false when the window must close at once (archive 10 missing and not made, or the worker's year
    // could not be read).
    bool Form_Load() override;
    bool lasciaModifiche() override;
    // The worker's year of the picker into the grid; false when it could not be read, after its box.
    [[nodiscard]] bool CaricaDatiPercipiente();
    // The worker's year loaded and laid out again, with nothing unsaved; the window closes when it cannot be read.
    void ricarica();
    // "&Conferma": the save, its message and the grid painted again; true when saved.
    bool Conferma();
    void InserisciPeriodo();
    qint64 codiceDipendente() const;
    // The employer of the main window's selector.
    short codiceErogante() const;

    QComboBox* Anno = nullptr;
    IOSelDip* SelDip = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* cmdPulsanti[8] = {};
    std::unique_ptr<GrigliaAnnuale> griglia_;
    qint64 codiceMostrato_ = 0;       // the worker and year the grid shows
    int annoMostrato_ = -1;           // index in Anno
    QStringList salvato_;             // the grid as last loaded or saved
    bool ripristinaScelta_ = false;   // the picker and the year are being put back
};
