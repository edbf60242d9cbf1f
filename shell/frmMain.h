#pragma once

// The MDI main window: menus, side menu, employer and period selectors, status bar. The windows outside the shell
// reach it through Servizi::finestraPrincipale(); the shell and the tests also through frmMain::istanza().

#include "platform/Servizi.h"
#include "shell/Avvio.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

class IOCont;
class IOSelErog;
class IOSelPeriodo;
class MenuLaterale;
class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QTimer;
class QToolBar;

// " - Erogante: " and the name of the selected employer.
extern QString TitoloErogante;
// True when the program was started with an exactly empty command line.
extern bool AvvioSenzaComando;

class frmMain;

// The text-file picker of the import items: the chosen path, or "" when cancelled.
QString SelezionaFileTesto();

// The import items: the question with its title, the file pick, then `importa` with the current employer and
// the file when it exists. Returns whether the import ran.
bool MenuImporta(frmMain& finestra, const QString& titolo, const std::function<void(short, const QString&)>& importa);

// "&Stampa foglio presenze" once the worker selection gave its list: the sheets of those workers of the
// selected employer for the selected month (nothing for an empty list).
void MenuStampaFoglioPresenze(frmMain& finestra, const QString& elencoPerc);

// Registers what the menu items of the built subsystems run (called once before the main window loads).
void RegistraAzioniMenu();

class frmMain : public QMainWindow, public Servizi::FinestraPrincipale {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    static frmMain* istanza();

    // The load: side menu, connections, data folder (the options dialog when the search rejects it),
    // employers database, selectors, status bar.
    void Carica();
    // A box of the start that says again what the load's look at the restores' markers has said of an archive it
    // met held or unreadable, or what the pick has said of an attendance archive empty or cut short: one box for one
    // cause.
    bool giaDettoAllAvvio(const Servizi::Messaggio& messaggio) const;
    // Status panel 3 from DirDati, and the red warning while DirDati is the default folder.
    void MostraPercorsoDati();
    // Loads the employer selector from the employers connection. Its first load, and a reload after the data
    // folder changed (the same code may be another company there), make the first employer current; any other
    // reload keeps the current employer while it is listed. When the first takes its place, the status bar says so.
    void CaricaEroganti(bool cartellaCambiata = false);

    // Makes the command-line employer current; an invalid or unknown code opens employer 1 and says so. An
    // employer that cannot be opened (another clerk's operation holds it) is said once.
    void ImpostaErogante(const RigaComando& riga);

    // Public members used by the other windows.
    void stBarMsg(const QString& testo);
    void mnuF_Click(int indice);
    Q_INVOKABLE void Form_Requery();
    void VisToolBar(bool visibile);
    void VisToolBarL(bool visibile);
    void Configurazione_MenuDinamico();

    IOSelErog* SelErog() const { return selErog_; }
    IOSelPeriodo* SelPeriodo() const { return selPeriodo_; }
    IOCont* IOC1() const { return ioc1_; }
    QToolBar* Toolbar1() const { return toolbar1_; }
    QToolBar* Toolbar2() const { return toolbar2_; }
    MenuLaterale* MenuSinistro() const { return menuLaterale_; }
    QStatusBar* StBar() const { return statusBar(); }
    QMdiArea* AreaFinestre() const { return mdi_; }
    // Hidden holders of the pictures the attendance sheet prints in its header.
    QLabel* Bollino() const { return bollino_; }
    QLabel* Logo() const { return logo_; }

    using Servizi::FinestraPrincipale::attivaFiglia;

    // The refusal rule of the options and the archive operations: true, after the message, when another
    // window is open.
    bool RifiutaSeFinestreAperte();

    // The size and place the window had at the last exit (its normal geometry; it starts maximised).
    void RipristinaPosizione();

    // The exit procedure; false when the user chose to stay.
    bool Esci();
    // True once the exit has run: the program is ending.
    bool Uscito() const { return uscito_; }

    // A menu item, by its array name and index ("mnuF", 10).
    QAction* voce(const QString& array, int indice) const;
    // Runs the menu item as a click would.
    void esegui(const QString& array, int indice);

    // What menu items do, registered by the subsystems that build their targets; an item without an action
    // is disabled, and so is its side-menu item. An empty action takes the registration back.
    using Azione = std::function<void(frmMain&)>;
    static void registraAzione(const QString& array, int indice, Azione azione);

    // Start-up services that their own subsystems provide (update check, archive verification of all
    // employers, the data folder's global setup database after the options).
    static std::function<void(frmMain&)>& ControlloAggiornamenti();
    static std::function<void(frmMain&)>& ControlloIndici();
    static std::function<void(frmMain&)>& VerificaArchSet();

    // FinestraPrincipale
    void abilitaSelettoreErogante(bool abilitato) override;
    void messaggioStato(const QString& testo) override { stBarMsg(testo); }
    QWidget* widget() override { return this; }
    std::optional<int> erogante() const override;
    QString nomeErogante() const override;
    QString titoloErogante() const override { return TitoloErogante; }
    void impostaErogante(int codice) override;
    void mostraNessunErogante() override;
    void ricaricaElencoEroganti() override;
    std::optional<QString> periodo() const override;
    void ricaricaEroganti() override { CaricaEroganti(); }
    Esito aggiornaEroganti() override;
    void finestreDatiChiuse(short mostrato) override;
    void rinominaErogante(int codice, const QString& nome) override;
    QMdiArea* areaFinestre() const override { return mdi_; }
    QMdiSubWindow* mostraFiglia(QWidget* finestra, Qt::WindowFlags cornice = {}) override;
    QWidget* attivaFiglia(const QMetaObject& classe) override;
    QWidget* barraSelettori() const override;
    QWidget* barraLaterale() const override;
    void mostraMenuLaterale(bool visibile) override { VisToolBarL(visibile); }
    void mostraBarre(bool visibile) override { VisToolBar(visibile); }
    void mostraPercorsoDati() override { MostraPercorsoDati(); }
    QWidget* controlloValidazione() const override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void creaMenu();
    void creaBarre();
    void cliccaLaterale(int gruppo, int voce);
    void aggiornaAbilitazioni();
    void aggiornaVociLaterali();
    void aggiornaDataPannello();
    void eroganteRifiutato(const QString& testo, int codice);
    // The picked employer is no longer in the employers database: the list reloaded, the clerk told.
    void eroganteAssente(int codice);
    // A refused opening's words, kept for the load's pick or said now.
    void avvisaRifiuto(const QString& testo, int codice);

    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    MenuLaterale* menuLaterale_ = nullptr;
    IOSelErog* selErog_ = nullptr;
    IOSelPeriodo* selPeriodo_ = nullptr;
    IOCont* ioc1_ = nullptr;
    QLineEdit* lblGlobalPathDef_ = nullptr;
    QAction* azionePathDef_ = nullptr;   // shows and hides lblGlobalPathDef in Toolbar1
    bool erogantiCaricati_ = false;      // SelErog has had its Init
    // During the load the refusal of its own pick waits for the command line's employer (ImpostaErogante).
    bool rinviaRifiuto_ = false;
    QString rifiutoRinviato_;
    int codiceRifiutato_ = 0;
    // What the load's look at the restores' markers said: a refusal of its pick in the same words is not repeated.
    QStringList dettiAllAvvio_;
    // The archives that look met held or could not read.
    QStringList nonDisponibiliAllAvvio_;
    // What the last pick said of its attendance archive empty or cut short: the start's archive check meeting the
    // same file does not say it again.
    QString troncatoDetto_;
    QLabel* pannelli_[4] = {};
    QLabel* bollino_ = nullptr;
    QLabel* logo_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timerData_ = nullptr;
    QHash<QString, QAction*> voci_;
    bool uscito_ = false;
};
