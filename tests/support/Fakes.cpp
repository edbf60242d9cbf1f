#include "support/Fakes.h"

#include "platform/ServiziQt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Fake {

namespace {

struct Correnti {
    Messaggi* messaggi = nullptr;
    Dialoghi* dialoghi = nullptr;
    Orologio* orologio = nullptr;
    Desktop* desktop = nullptr;
    DialogoStampante* dialogoStampante = nullptr;
    std::unique_ptr<FinestraPrincipale> finestra;
};

Correnti& correnti()
{
    static Correnti c;
    return c;
}

} // namespace

Servizi::Risposta Messaggi::mostra(const Servizi::Messaggio& messaggio)
{
    mostrati.append(messaggio);
    if (messaggio.pulsanti == Servizi::Pulsanti::Ok)
        return Servizi::Risposta::Ok;
    if (risposte.isEmpty()) {
        ADD_FAILURE() << "Unexpected question: " << messaggio.testo.toStdString();
        return messaggio.pulsanti == Servizi::Pulsanti::SiNo ? Servizi::Risposta::No : Servizi::Risposta::Annulla;
    }
    return risposte.takeFirst();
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

Messaggi& messaggi() { return *correnti().messaggi; }
Dialoghi& dialoghi() { return *correnti().dialoghi; }
Orologio& orologio() { return *correnti().orologio; }
Desktop& desktop() { return *correnti().desktop; }
DialogoStampante& dialogoStampante() { return *correnti().dialogoStampante; }
FinestraPrincipale& finestra() { return *correnti().finestra; }

void installaTutti(const QString& cartellaImpostazioni)
{
    auto m = std::make_unique<Messaggi>();
    auto d = std::make_unique<Dialoghi>();
    auto o = std::make_unique<Orologio>();
    auto k = std::make_unique<Desktop>();
    auto s = std::make_unique<DialogoStampante>();
    correnti().messaggi = m.get();
    correnti().dialoghi = d.get();
    correnti().orologio = o.get();
    correnti().desktop = k.get();
    correnti().dialogoStampante = s.get();
    Servizi::installa(std::move(m));
    Servizi::installa(std::move(d));
    Servizi::installa(std::move(o));
    Servizi::installa(std::move(k));
    Servizi::installa(std::move(s));
    Servizi::installa(std::make_unique<Servizi::ImpostazioniIni>(cartellaImpostazioni));
    correnti().finestra = std::make_unique<FinestraPrincipale>();
    Servizi::installaFinestraPrincipale(correnti().finestra.get());
}

} // namespace Fake
