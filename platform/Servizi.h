#pragma once

// The services through which the program reaches the desktop: message boxes, file dialogs, settings, the
// clock, the desktop (browser, user name, beep) and the main window. The application installs the Qt
// implementations at start; tests install fakes, so that no window ever waits for a person.

#include "platform/Esito.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace Servizi {

// --- Messages -------------------------------------------------------------------------------------------

enum class Icona { Nessuna, Informazione, Avviso, Critico, Domanda };
enum class Pulsanti { Ok, OkAnnulla, SiNo, SiNoAnnulla, RiprovaAnnulla };
enum class Risposta { Ok, Annulla, Si, No, Riprova };

struct Messaggio {
    QString testo;
    QString titolo;   // empty: the program's title
    Pulsanti pulsanti = Pulsanti::Ok;
    Icona icona = Icona::Nessuna;
    std::optional<Risposta> predefinita{};   // the default button; empty: the first one
    // The text is laid out in lines of its own: the box shows each whole, wrapping them only where the screen has
    // no room for them.
    bool righeProprie = false;
};

class Messaggi {
public:
    virtual ~Messaggi() = default;
    // Shows the box and returns the button pressed (Ok for a plain box).
    virtual Risposta mostra(const Messaggio& messaggio) = 0;

    void informazione(const QString& testo, const QString& titolo = {});
    void avviso(const QString& testo, const QString& titolo = {});
    void errore(const QString& testo, const QString& titolo = {});
    // A box with only the OK button and no icon.
    void semplice(const QString& testo, const QString& titolo = {});
    // Yes/No with the question icon; true for Yes.
    bool domandaSiNo(const QString& testo, const QString& titolo = {});
    Risposta domanda(const QString& testo, Pulsanti pulsanti, const QString& titolo = {}, Icona icona = Icona::Domanda);
};

// Held by a Messaggi implementation while its box is up: a message that would stand over it is not shown.
class BoxAperto {
public:
    BoxAperto();
    ~BoxAperto();
    BoxAperto(const BoxAperto&) = delete;
    BoxAperto& operator=(const BoxAperto&) = delete;
};
// Whether a message box or a question is up now.
bool boxAperto();

// --- Waiting for another clerk ---------------------------------------------------------------------------------

// The notice of a wait for an archive another clerk's program is compacting. While it is up the program stays
// painted, its windows take no command (buttons, menus and closing wait with it), and the clerk may give the
// wait up.
class AttesaAltrui {
public:
    virtual ~AttesaAltrui() = default;
    // Puts the notice up with the text (or shows the new text), then lets the program go on painting and take the
    // notice's answer for about `millisecondi`. False once the clerk has given the wait up.
    virtual bool attendi(const QString& testo, int millisecondi) = 0;
    // The wait is over: the notice goes.
    virtual void chiudi() = 0;
};

// --- File and folder dialogs ----------------------------------------------------------------------------

struct RichiestaFile {
    QString titolo;
    QString filtro;              // Qt filter syntax: "File di testo (*.txt);;Tutti i file (*.*)"
    QString estensioneDefault;   // without the dot
    QString cartellaIniziale;
    QString nomeProposto;   // save dialog: the file name offered
};

class Dialoghi {
public:
    virtual ~Dialoghi() = default;
    // Each returns the chosen path, or "" when the user cancels.
    virtual QString apriFile(const RichiestaFile& richiesta) = 0;
    virtual QString salvaFile(const RichiestaFile& richiesta) = 0;
    virtual QString scegliCartella(const QString& titolo, const QString& cartellaIniziale = {}) = 0;
};

// --- Settings (per-user, application name / section / key) ----------------------------------------------

class Impostazioni {
public:
    virtual ~Impostazioni() = default;
    virtual QString leggi(const QString& applicazione, const QString& sezione, const QString& chiave,
                          const QString& predefinito = {}) const = 0;
    // True when the value is stored; a store that cannot be written answers false.
    virtual bool scrivi(const QString& applicazione, const QString& sezione, const QString& chiave,
                        const QString& valore) = 0;
    virtual void elimina(const QString& applicazione, const QString& sezione, const QString& chiave) = 0;
};

// --- Clock ----------------------------------------------------------------------------------------------

class Orologio {
public:
    virtual ~Orologio() = default;
    virtual QDate oggi() const = 0;
    virtual QDateTime adesso() const = 0;
};

// --- Desktop --------------------------------------------------------------------------------------------

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool apriUrl(const QString& indirizzo) = 0;
    virtual bool apriDocumento(const QString& percorso) = 0;
    virtual QString nomeUtente() const = 0;
    virtual void beep() = 0;
};

// --- Printer setup ------------------------------------------------------------------------------------------

// What the printer-setup dialog shows and returns of a printer.
struct ImpostazioneStampante {
    QString stampante;   // the printer's full name; empty when printing into a file
    QString file;        // printing into a file: the PDF file
    int copie = 1;
    int fronteRetro = 0;    // 0 one side, 1 both sides on the long edge, 2 on the short edge
    int orientamento = 1;   // 1 portrait, 2 landscape
    bool operator==(const ImpostazioneStampante&) const = default;
};

class DialogoStampante {
public:
    virtual ~DialogoStampante() = default;
    // Shows the platform's printer dialog on the settings given (page ranges hidden, printing into a file
    // allowed); the user's choice, or nothing when cancelled. flags: the caller's dialog flags (64 asks for
    // the setup form).
    virtual std::optional<ImpostazioneStampante> imposta(const ImpostazioneStampante& attuale, int flags) = 0;
};

// --- Main window ----------------------------------------------------------------------------------------
// What the windows and the services of the data layer need of the main window: the current employer and
// period, the MDI host, the bars and the status message. The main window implements it once it exists; until
// then (and in tests without a window) calls go to a harmless default, which answers as no main window would.

class FinestraPrincipale {
public:
    virtual ~FinestraPrincipale() = default;
    virtual void abilitaSelettoreErogante(bool abilitato) = 0;
    virtual void messaggioStato(const QString& testo) = 0;   // the status bar's message panel
    virtual QWidget* widget() = 0;                           // owner of modal windows, may be null

    // The employer selector's current code and name; no code without a main window.
    virtual std::optional<int> erogante() const { return std::nullopt; }
    virtual QString nomeErogante() const { return {}; }
    // " - Erogante: " and the current employer's name, as the windows end their captions.
    virtual QString titoloErogante() const { return {}; }
    // Picks the listed employer of that code; a code that is not listed changes nothing.
    virtual void impostaErogante(int /*codice*/) {}
    // No employer shown as current until the clerk picks one: the current one could not be opened again.
    virtual void mostraNessunErogante() {}
    // The employer list again without a pick: the employer open here shown as current, or none (an employer just
    // picked or reopened is no longer listed).
    virtual void ricaricaElencoEroganti() {}
    // The period selector's month; none without a main window.
    virtual std::optional<QString> periodo() const { return std::nullopt; }

    // The employer list again from the employers database, the current employer kept while it is listed.
    virtual void ricaricaEroganti() {}
    // The employer list again, the first employer picked.
    virtual Esito aggiornaEroganti() { return {}; }
    // The last counted data window has closed over the employer `mostrato` it showed: gone meanwhile, another
    // becomes current as a reload makes it.
    virtual void finestreDatiChiuse(short /*mostrato*/) {}
    // An employer's new name in the selector's list (the current one's also in the captions).
    virtual void rinominaErogante(int /*codice*/, const QString& /*nome*/) {}

    // The MDI host; null without a main window.
    virtual QMdiArea* areaFinestre() const { return nullptr; }
    // Shows a child window in the MDI host (its caption and name as given by the window); flags choose the
    // frame's buttons (none: the usual ones). Null without a main window.
    virtual QMdiSubWindow* mostraFiglia(QWidget* /*finestra*/, Qt::WindowFlags /*cornice*/ = {}) { return nullptr; }
    // The open child window of the class, made the active one; null when none is open.
    virtual QWidget* attivaFiglia(const QMetaObject& /*classe*/) { return nullptr; }
    template <typename T>
    T* attivaFiglia()
    {
        return static_cast<T*>(attivaFiglia(T::staticMetaObject));
    }

    // The top bar with the selectors and the side menu's bar; null without a main window.
    virtual QWidget* barraSelettori() const { return nullptr; }
    virtual QWidget* barraLaterale() const { return nullptr; }
    // The side menu shown or hidden, its menu item ticked to match.
    virtual void mostraMenuLaterale(bool /*visibile*/) {}
    // Both bars shown or hidden, the side menu's item ticked to match.
    virtual void mostraBarre(bool /*visibile*/) {}
    // The status bar's panel of the data folder, after the folder changed.
    virtual void mostraPercorsoDati() {}
    // The main window's validation control (a Quorid IOCont); null without a main window.
    virtual QWidget* controlloValidazione() const { return nullptr; }
};

// Tells who listens when the main window's employer or period changes. One for the process, so that a window
// may connect whether or not the main window exists yet.
class AvvisiFinestraPrincipale : public QObject {
    Q_OBJECT
signals:
    void eroganteCambiato(int codice);
    void periodoCambiato(const QString& periodo);
};

// --- Access -------------------------------------------------------------------------------------------------

Messaggi& messaggi();
AttesaAltrui& attesaAltrui();
Dialoghi& dialoghi();
Impostazioni& impostazioni();
Orologio& orologio();
Desktop& desktop();
DialogoStampante& dialogoStampante();
FinestraPrincipale& finestraPrincipale();
AvvisiFinestraPrincipale& avvisiFinestraPrincipale();

// Installing replaces the current service (the process owns it); passing null restores the default.
void installa(std::unique_ptr<Messaggi> servizio);
void installa(std::unique_ptr<AttesaAltrui> servizio);
void installa(std::unique_ptr<Dialoghi> servizio);
void installa(std::unique_ptr<Impostazioni> servizio);
void installa(std::unique_ptr<Orologio> servizio);
void installa(std::unique_ptr<Desktop> servizio);
void installa(std::unique_ptr<DialogoStampante> servizio);
// The main window is not owned: it unregisters itself (passing null) when it is destroyed.
void installaFinestraPrincipale(FinestraPrincipale* finestra);

} // namespace Servizi
