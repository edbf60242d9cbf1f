#pragma once

// What the attendance data windows (monthly, ENPALS, annual) share as data windows of the main window's MDI area:
// the one window of each kind, the load that counts the window among the open data windows and locks the main
// window's selectors, the period, employer and archives taken from the main window, the activation that
// Form_Requery waits for, the grid with its boxes and the bottom button bar, the show maximised without a
// control box, the close of "C&hiudi", and the unload that gives the count back once.

#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/Utilita.h"
#include "platform/LavoroInSospeso.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>

class Avanzamento;
class GrigliaFlex;
class IOSelDip;
class QPushButton;
class QVBoxLayout;

class FinestraDatiPresenze : public QWidget, public LavoroInSospeso {
public:
    // Loaded and not yet unloaded.
    bool caricata() const { return caricata_ && !scaricata_; }
    // By default there is nothing to lose; the program's end asks lasciaModifiche.
    bool lavoroNonSalvato() const override { return false; }
    bool lasciaLavoro() override { return lasciaModifiche(); }
    // The activation has come: Form_Requery may reload.
    bool attivata() const { return attivata_; }

protected:
    // The window of that name, deleted when it closes, its parts laid top to bottom in corpo().
    explicit FinestraDatiPresenze(const QString& nome);

    // What the window locks of the main window while it is open: the employer selector, or the whole bar of the
    // selectors with the side menu hidden (the monthly window).
    enum class Blocco { Erogante, Barre };
    // How the start from the main window went: no month (no main window: the window stays empty), no employer or
    // the employer's workers not read from his 04, or the attendance archive missing and not made (the window must
    // close, its box said), or the archives ready.
    enum class Avvio { SenzaMese, DipendentiIlleggibili, ArchivioMancante, Pronto };
    // A button of the bottom bar: its index (the name "cmdPulsanti(i)" and the click), caption and width in twips.
    struct Pulsante {
        short indice;
        QString titolo;
        int larghezza = 1335;
    };

    // The window's Form_Load; false when it must close at once.
    virtual bool Form_Load() = 0;
    // What the window lets go when it unloads, before the count is given back.
    virtual void scarica() {}

    // The first call runs Form_Load; a load that fails unloads the window, which is deleted unshown: false. Later
    // calls do nothing.
    bool caricaUnaVolta();
    // The start of every Form_Load: counted among the open data windows, the main window locked, the caption.
    void iniziaCaricamento(const QString& titolo, Blocco blocco = Blocco::Erogante);
    // After iniziaCaricamento: the main window's month into PeriodoCorrente and its employer into
    // CodErogCorrente; the paths of the employer's archive 04 and of the attendance archive `archivio` (9, with
    // archive 05 of the exports, or 10); the picker's first load (its first pick calls Form_Requery, which waits
    // for the activation); the attendance archive made from its template when missing. No employer, or workers
    // that could not be read (the 04 not opened at the pick, or its read failed), are said in one box
    // (PercipientiLetti), and nothing more is tried.
    Avvio avviaDaPrincipale(IOSelDip* selDip, short archivio);
    // Shows the window in the main window's MDI area maximised, without a control box, or brings it forward.
    void mostraMassimizzata();
    // "C&hiudi": the window closes, which unloads it, once lasciaModifiche lets it.
    void chiudi();
    // The window closes without asking: what it showed could not be read again.
    void lascia();
    // Before unsaved work is dropped (closing, another record): true when the window may go on. By default
    // there is nothing to lose.
    virtual bool lasciaModifiche() { return true; }
    // Form_Unload, once: scarica, the count given back, the main window unlocked with the last data window, the
    // normal pointer.
    void Form_Unload();
    // The pointer back to normal after every button.
    static void cursoreNormale();

    QVBoxLayout* corpo() const { return corpo_; }
    // The worker picker "SelDip", for the caller to lay.
    IOSelDip* creaSelDip();
    // The grid "Grid" next in corpo(), stretched.
    GrigliaFlex* aggiungiGriglia();
    // The button bar "Toolbar1" next in corpo(), along the bottom edge, the buttons in the order given; a click
    // calls `clic` with the button's index.
    void aggiungiPulsanti(std::initializer_list<Pulsante> pulsanti, QPushButton** cmdPulsanti,
                          const std::function<void(short)>& clic);
    // The grid's editor on the rules, with its boxes from `caselle`: the cell comes into view before its box is
    // laid, and "C&hiudi" acts even over a box holding a refused value.
    EditorGriglia* creaEditor(GrigliaFlex* griglia, RegoleGriglia regole, EditorGrigliaVista::FabbricaCaselle caselle,
                              QPushButton* cmdChiudi);
    // "&Legenda": the legend of that kind over the window.
    void mostraLegenda(short tipo);
    // "E&sporta EMENS" and "E&sporta Date": the export of the month from archives 05 and 09, with its progress.
    static void esporta(bool (*esportazione)(const QString&, const QString&, Avanzamento*));
    // "&Conferma": the save under the hourglass; when it succeeds, the status message and `dopo`. True when saved.
    bool registra(const std::function<bool()>& salva, const std::function<void()>& dopo);

    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    BloccoFinestra bloccoPrincipale() const;

    QVBoxLayout* corpo_ = nullptr;
    Blocco blocco_ = Blocco::Erogante;
    bool attivata_ = false;
    bool caricata_ = false;
    bool scaricata_ = false;
};

// The one window of kind T: made on first use, known until it unloads.
template <typename T>
class FinestraDatiUnica : public FinestraDatiPresenze {
public:
    // The one window, made on first use.
    static T* finestra()
    {
        if (!istanza_)
            istanza_ = new T;
        return istanza_;
    }
    // The window when it is open, else null.
    static T* aperta() { return istanza_ && istanza_->caricata() ? istanza_.data() : nullptr; }

protected:
    using FinestraDatiPresenze::FinestraDatiPresenze;

    // The next finestra() makes a fresh window, also before this one is gone.
    void scarica() override
    {
        if (istanza_ == this)
            istanza_ = nullptr;
    }

private:
    static inline QPointer<T> istanza_;
};
