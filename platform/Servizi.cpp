/*
 * Keeps the process's desktop services in one registry, each built from its Qt default on first
 * request unless one was installed. MessaggiTrattenuti and MessaggiFiltrati push a link onto a
 * chain of message handlers when made, and unlink it when destroyed; messaggi() hands out the top
 * link. A link that does not take a message passes it to the one before, and the last link passes
 * it to the message service. The main window is only pointed to; without one, a window that does
 * nothing answers.
 */
#include "platform/Servizi.h"

#include "platform/MessaggiTrattenuti.h"
#include "platform/ServiziQt.h"

#include <utility>

namespace Servizi {

namespace {

// Used before a main window registers itself: nothing to enable, nowhere to show a message.
class FinestraAssente final : public FinestraPrincipale {
public:
    void abilitaSelettoreErogante(bool) override {}
    void messaggioStato(const QString&) override {}
    QWidget* widget() override { return nullptr; }
};

// Built on the first call to registro(); trattenuti is the top of the chain that both message
// wrappers push onto.
struct Registro {
    std::unique_ptr<Messaggi> messaggi;
    std::unique_ptr<AttesaAltrui> attesaAltrui;
    std::unique_ptr<Dialoghi> dialoghi;
    std::unique_ptr<Impostazioni> impostazioni;
    std::unique_ptr<Orologio> orologio;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<DialogoStampante> dialogoStampante;
    FinestraPrincipale* finestra = nullptr;
    Messaggi* trattenuti = nullptr;   // the innermost MessaggiTrattenuti alive, if any
};

// Counts the live BoxAperto objects, so nested boxes each add one and boxAperto() stays true until
// the last one closes.
int boxAperti = 0;

Registro& registro()
{
    static Registro r;
    return r;
}

// Builds Default from args only when the slot is empty, so after installa(nullptr) the next
// request builds the default again.
template <typename T, typename Default, typename... Args>
T& servizio(std::unique_ptr<T>& slot, Args&&... args)
{
    if (!slot)
        slot = std::make_unique<Default>(std::forward<Args>(args)...);
    return *slot;
}

} // namespace

BoxAperto::BoxAperto() { ++boxAperti; }
BoxAperto::~BoxAperto() { --boxAperti; }
bool boxAperto() { return boxAperti > 0; }

Messaggi& messaggi()
{
    if (registro().trattenuti)
        return *registro().trattenuti;
    return servizio<Messaggi, MessaggiQt>(registro().messaggi);
}

class MessaggiTrattenuti::Raccolta final : public Messaggi {
public:
    Risposta mostra(const Messaggio& messaggio) override
    {
        // Only boxes with just an OK button are kept, and they are answered Ok at once; a question
        // needs a real answer, so it goes on. After prendi() attiva is false, and every box goes
        // on.
        if (attiva && messaggio.pulsanti == Pulsanti::Ok) {
            tenuti.append(messaggio);
            return Risposta::Ok;
        }
        return precedente ? precedente->mostra(messaggio)
                          : servizio<Messaggi, MessaggiQt>(registro().messaggi).mostra(messaggio);
    }

    Messaggi* precedente = nullptr;
    bool attiva = true;
    QList<Messaggio> tenuti;
};

MessaggiTrattenuti::MessaggiTrattenuti() : raccolta_(std::make_unique<Raccolta>())
{
    raccolta_->precedente = registro().trattenuti;
    registro().trattenuti = raccolta_.get();
}

MessaggiTrattenuti::~MessaggiTrattenuti()
{
    // Boxes kept and never taken are shown rather than lost.
    const QList<Messaggio> tenuti = prendi();
    // Unlinks only while still on top; otherwise the pointer is left to the link above.
    if (registro().trattenuti == raccolta_.get())
        registro().trattenuti = raccolta_->precedente;
    // Shown after unlinking, so they reach the outer link: an outer MessaggiTrattenuti still
    // collecting keeps them in its own list.
    for (const Messaggio& m : tenuti)
        messaggi().mostra(m);
}

QList<Messaggio> MessaggiTrattenuti::prendi()
{
    raccolta_->attiva = false;
    return std::exchange(raccolta_->tenuti, {});
}
class MessaggiFiltrati::Filtro final : public Messaggi {
public:
    Risposta mostra(const Messaggio& messaggio) override
    {
        // An OK-only box that the predicate rejects is dropped and answered Ok as if shown; an
        // empty predicate drops nothing.
        if (messaggio.pulsanti == Pulsanti::Ok && scarta && scarta(messaggio))
            return Risposta::Ok;
        return precedente ? precedente->mostra(messaggio)
                          : servizio<Messaggi, MessaggiQt>(registro().messaggi).mostra(messaggio);
    }

    Messaggi* precedente = nullptr;
    std::function<bool(const Messaggio&)> scarta;
};

MessaggiFiltrati::MessaggiFiltrati(std::function<bool(const Messaggio&)> scarta) : filtro_(std::make_unique<Filtro>())
{
    filtro_->scarta = std::move(scarta);
    // Same chain as MessaggiTrattenuti: a filter made inside a collector sees messages first and
    // hands the rest to it.
    filtro_->precedente = registro().trattenuti;
    registro().trattenuti = filtro_.get();
}

MessaggiFiltrati::~MessaggiFiltrati()
{
    if (registro().trattenuti == filtro_.get())
        registro().trattenuti = filtro_->precedente;
}

AttesaAltrui& attesaAltrui() { return servizio<AttesaAltrui, AttesaAltruiQt>(registro().attesaAltrui); }
Dialoghi& dialoghi() { return servizio<Dialoghi, DialoghiQt>(registro().dialoghi); }
Impostazioni& impostazioni()
{
    return servizio<Impostazioni, ImpostazioniIni>(registro().impostazioni, ImpostazioniIni::cartellaUtente());
}
Orologio& orologio() { return servizio<Orologio, OrologioSistema>(registro().orologio); }
Desktop& desktop() { return servizio<Desktop, DesktopQt>(registro().desktop); }
DialogoStampante& dialogoStampante()
{
    return servizio<DialogoStampante, DialogoStampanteQt>(registro().dialogoStampante);
}

FinestraPrincipale& finestraPrincipale()
{
    // Answers as no main window would: FinestraAssente's no-ops plus the base class's empty
    // defaults.
    static FinestraAssente assente;
    return registro().finestra ? *registro().finestra : assente;
}

AvvisiFinestraPrincipale& avvisiFinestraPrincipale()
{
    static AvvisiFinestraPrincipale avvisi;
    return avvisi;
}

// Destroys the previous service; a null pointer leaves the slot empty, so servizio() builds the
// default again.
void installa(std::unique_ptr<Messaggi> s) { registro().messaggi = std::move(s); }
void installa(std::unique_ptr<AttesaAltrui> s) { registro().attesaAltrui = std::move(s); }
void installa(std::unique_ptr<Dialoghi> s) { registro().dialoghi = std::move(s); }
void installa(std::unique_ptr<Impostazioni> s) { registro().impostazioni = std::move(s); }
void installa(std::unique_ptr<Orologio> s) { registro().orologio = std::move(s); }
void installa(std::unique_ptr<Desktop> s) { registro().desktop = std::move(s); }
void installa(std::unique_ptr<DialogoStampante> s) { registro().dialogoStampante = std::move(s); }
void installaFinestraPrincipale(FinestraPrincipale* finestra) { registro().finestra = finestra; }

// --- Convenience forms of the message box -----------------------------------------------------------------

void Messaggi::informazione(const QString& testo, const QString& titolo)
{
    // The four OK-only helpers can be kept by a MessaggiTrattenuti or dropped by a
    // MessaggiFiltrati.
    mostra({testo, titolo, Pulsanti::Ok, Icona::Informazione});
}

void Messaggi::avviso(const QString& testo, const QString& titolo)
{
    mostra({testo, titolo, Pulsanti::Ok, Icona::Avviso});
}

void Messaggi::errore(const QString& testo, const QString& titolo)
{
    mostra({testo, titolo, Pulsanti::Ok, Icona::Critico});
}

void Messaggi::semplice(const QString& testo, const QString& titolo)
{
    mostra({testo, titolo, Pulsanti::Ok, Icona::Nessuna});
}

bool Messaggi::domandaSiNo(const QString& testo, const QString& titolo)
{
    // A Yes/No box passes every link; any answer other than Si gives false.
    return mostra({testo, titolo, Pulsanti::SiNo, Icona::Domanda}) == Risposta::Si;
}

Risposta Messaggi::domanda(const QString& testo, Pulsanti pulsanti, const QString& titolo, Icona icona)
{
    return mostra({testo, titolo, pulsanti, icona});
}

} // namespace Servizi
