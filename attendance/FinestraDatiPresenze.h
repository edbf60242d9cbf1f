#pragma once

// What the attendance windows of subsystem 9 share as data windows of the main window's MDI area: the load that
// counts the window among the open data windows and locks the employer selector, the activation that
// Form_Requery waits for, the show maximised without a control box, the close of "C&hiudi", and the unload that
// gives the count back once.

#include <QWidget>

class FinestraDatiPresenze : public QWidget {
public:
    // Loaded and not yet unloaded.
    bool caricata() const { return caricata_ && !scaricata_; }

protected:
    using QWidget::QWidget;

    // The window's Form_Load; false when it must close at once.
    virtual bool Form_Load() = 0;
    // What the window lets go when it unloads, before the count is given back.
    virtual void scarica() {}

    // The first call runs Form_Load; a load that fails unloads the window, which is deleted unshown: false. Later
    // calls do nothing.
    bool caricaUnaVolta();
    // The start of every Form_Load: counted among the open data windows, the employer selector locked, the caption.
    void iniziaCaricamento(const QString& titolo);
    // Shows the window in the main window's MDI area maximised, without a control box, or brings it forward.
    void mostraMassimizzata();
    // "C&hiudi": the window closes, which unloads it, once lasciaModifiche lets it.
    void chiudi();
    // Before unsaved work is dropped (closing, another record): true when the window may go on. By default
    // there is nothing to lose.
    virtual bool lasciaModifiche() { return true; }
    // Form_Unload, once: scarica, the count given back, the normal pointer.
    void Form_Unload();
    // The activation has come: Form_Requery may reload.
    bool attivata() const { return attivata_; }
    // The pointer back to normal after every button.
    static void cursoreNormale();

    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    bool attivata_ = false;
    bool caricata_ = false;
    bool scaricata_ = false;
};
