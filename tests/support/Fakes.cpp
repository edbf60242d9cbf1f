/*
 * Implements the fake desktop services and the registry through which tests reach them.
 * installaTutti builds one fresh object of each fake, stores raw pointers to them in a
 * function-static Correnti, then moves them into Servizi::installa, so the accessors such as
 * messaggi() only work after installaTutti has run. Each fake records every request and replies
 * from a queue the test fills in advance. A question that finds its queue empty fails the test
 * through ADD_FAILURE and gets a cancel-like reply.
 */
#include "support/Fakes.h"

#include "platform/ServiziQt.h"

#include <QFile>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Fake {

namespace {

// These are raw pointers to fakes that Servizi owns. Only the main window is owned here, because
// installaFinestraPrincipale receives a bare pointer.
struct Correnti {
    Messaggi* messaggi = nullptr;
    AttesaAltrui* attesaAltrui = nullptr;
    Dialoghi* dialoghi = nullptr;
    Orologio* orologio = nullptr;
    Desktop* desktop = nullptr;
    DialogoStampante* dialogoStampante = nullptr;
    CodeStampa* codeStampa = nullptr;
    std::unique_ptr<FinestraPrincipale> finestra;
};

// Built on first use. Each installaTutti overwrites its pointers and replaces the previous window.
Correnti& correnti()
{
    static Correnti c;
    return c;
}

} // namespace

Servizi::Risposta Messaggi::mostra(const Servizi::Messaggio& messaggio)
{
    mostrati.append(messaggio);
    const Servizi::BoxAperto aperto;
    if (alMostrare)
        alMostrare(messaggio);
    // An OK-only box never takes a queued reply, so queued replies line up with questions only.
    if (messaggio.pulsanti == Servizi::Pulsanti::Ok)
        return Servizi::Risposta::Ok;
    if (risposte.isEmpty()) {
        ADD_FAILURE() << "Unexpected question: " << messaggio.testo.toStdString();
        // With nothing queued, a Yes/No box gets No and any other box gets Annulla.
        return messaggio.pulsanti == Servizi::Pulsanti::SiNo ? Servizi::Risposta::No : Servizi::Risposta::Annulla;
    }
    return risposte.takeFirst();
}

bool AttesaAltrui::attendi(const QString& testo, int millisecondi)
{
    if (!aperto) {
        aperto = true;
        avvisi.append(testo);
    }
    // The counter is incremented before the check. With rinunciaAl 2, the first call sleeps and
    // returns true, and the second returns false without sleeping.
    if (++passi == rinunciaAl)
        return false;
    // Negative waits are clamped to 0 before the unsigned cast.
    QThread::msleep(static_cast<unsigned long>(std::max(millisecondi, 0)));
    return true;
}

void AttesaAltrui::chiudi()
{
    // Only an open notice counts, so repeated calls raise chiusi once.
    if (!aperto)
        return;
    aperto = false;
    ++chiusi;
}

QStringList Messaggi::testi() const
{
    QStringList t;
    for (const auto& m : mostrati)
        t << m.testo;
    return t;
}

QString Dialoghi::prossima(const QString& cosa)
{
    // All three dialog kinds share this queue, so replies are used in call order whatever the
    // kind.
    if (risposte.isEmpty()) {
        ADD_FAILURE() << "Unexpected dialog: " << cosa.toStdString();
        return {};
    }
    return risposte.takeFirst();
}

QString Dialoghi::apriFile(const Servizi::RichiestaFile& richiesta)
{
    richieste.append(richiesta);
    return prossima(u"open "_s + richiesta.titolo);
}

QString Dialoghi::salvaFile(const Servizi::RichiestaFile& richiesta)
{
    richieste.append(richiesta);
    return prossima(u"save "_s + richiesta.titolo);
}

QString Dialoghi::scegliCartella(const QString& titolo, const QString&)
{
    titoliCartella.append(titolo);
    return prossima(u"folder "_s + titolo);
}

std::optional<Servizi::ImpostazioneStampante> DialogoStampante::imposta(const Servizi::ImpostazioneStampante& attuale,
                                                                        int f)
{
    mostrate.append(attuale);
    flags.append(f);
    if (risposte.isEmpty()) {
        ADD_FAILURE() << "Unexpected printer dialog";
        return std::nullopt;
    }
    return risposte.takeFirst();
}

Risultato<Servizi::ElencoCode> CodeStampa::elenco()
{
    // servizioAssente takes precedence over every other setting of this fake.
    if (servizioAssente)
        return Esito::errore(*servizioAssente, 1283);
    return Servizi::ElencoCode{code, predefinita};
}

Risultato<Servizi::StatoCoda> CodeStampa::stato(const QString& coda)
{
    chiesteStato.append(coda);
    if (servizioAssente)
        return Esito::errore(*servizioAssente, 1283);
    // A state set in stati replaces the default built from code.
    if (stati.contains(coda))
        return stati.value(coda);
    Servizi::StatoCoda s;
    s.esiste = code.contains(coda);
    s.accettaLavori = s.esiste;
    s.copieMassime = 999;
    return s;
}

Risultato<int> CodeStampa::invia(const QString& coda, const QString& filePdf, const Servizi::LavoroCoda& lavoro)
{
    if (servizioAssente)
        return Esito::errore(*servizioAssente, 1283);
    // With lavoriAccettati 2, the first two jobs are kept and the third fails with erroreInvio.
    if (lavoriAccettati >= 0 && lavori.size() >= lavoriAccettati)
        return Esito::errore(erroreInvio, 1030);
    QFile f(filePdf);
    // The file must be readable at send time. Its bytes are copied, so the test can check them
    // later.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << filePdf.toStdString();
    lavori.append({coda, lavoro, f.readAll()});
    // Job ids start at 101: the first job gives 1 + 100.
    return static_cast<int>(lavori.size()) + 100;
}

void CodeStampa::aggiungi(const QString& coda, bool predefinitaAnche)
{
    // Duplicates are not checked, so adding a queue twice lists it twice.
    code.append(coda);
    if (predefinitaAnche)
        predefinita = coda;
}

// Precondition: installaTutti has run, or these dereference null pointers.
Messaggi& messaggi() { return *correnti().messaggi; }
AttesaAltrui& attesaAltrui() { return *correnti().attesaAltrui; }
Dialoghi& dialoghi() { return *correnti().dialoghi; }
Orologio& orologio() { return *correnti().orologio; }
Desktop& desktop() { return *correnti().desktop; }
DialogoStampante& dialogoStampante() { return *correnti().dialogoStampante; }
CodeStampa& codeStampa() { return *correnti().codeStampa; }
FinestraPrincipale& finestra() { return *correnti().finestra; }

void installaTutti(const QString& cartellaImpostazioni)
{
    auto m = std::make_unique<Messaggi>();
    auto a = std::make_unique<AttesaAltrui>();
    auto d = std::make_unique<Dialoghi>();
    auto o = std::make_unique<Orologio>();
    auto k = std::make_unique<Desktop>();
    auto s = std::make_unique<DialogoStampante>();
    auto q = std::make_unique<CodeStampa>();
    // The pointers are taken before the moves below, which empty the unique_ptrs.
    correnti().messaggi = m.get();
    correnti().attesaAltrui = a.get();
    correnti().dialoghi = d.get();
    correnti().orologio = o.get();
    correnti().desktop = k.get();
    correnti().dialogoStampante = s.get();
    correnti().codeStampa = q.get();
    Servizi::installa(std::move(m));
    Servizi::installa(std::move(a));
    Servizi::installa(std::move(d));
    Servizi::installa(std::move(o));
    Servizi::installa(std::move(k));
    Servizi::installa(std::move(s));
    Servizi::installa(std::move(q));
    Servizi::installa(std::make_unique<Servizi::ImpostazioniIni>(cartellaImpostazioni));
    // The window is created after the services, and replacing the unique_ptr destroys the previous
    // window.
    correnti().finestra = std::make_unique<FinestraPrincipale>();
    Servizi::installaFinestraPrincipale(correnti().finestra.get());
}

} // namespace Fake
