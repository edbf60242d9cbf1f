#pragma once

// Stand-ins for the desktop services. The test main installs fresh ones before every test.

#include "platform/CodeStampa.h"
#include "platform/Servizi.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

namespace Fake {

class Messaggi final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& messaggio) override;

    // Queues the answer of the next question (any box with more than the OK button).
    void rispondi(Servizi::Risposta risposta) { risposte.append(risposta); }

    QStringList testi() const;
    QString ultimo() const { return mostrati.isEmpty() ? QString() : mostrati.last().testo; }

    QList<Servizi::Messaggio> mostrati;
    QList<Servizi::Risposta> risposte;
    // Called while each box is up, to look at the program meanwhile.
    std::function<void(const Servizi::Messaggio&)> alMostrare;
};

// The notice of a wait for another clerk: each step sleeps as asked; the clerk gives up at a chosen step.
class AttesaAltrui final : public Servizi::AttesaAltrui {
public:
    bool attendi(const QString& testo, int millisecondi) override;
    void chiudi() override;

    QStringList avvisi;      // the text of each notice put up
    int passi = 0;           // steps waited, in all
    int rinunciaAl = -1;     // the step (1 for the first) at which the clerk gives up; -1: never
    bool aperto = false;     // a notice is up now
    int chiusi = 0;
};

class Dialoghi final : public Servizi::Dialoghi {
public:
    QString apriFile(const Servizi::RichiestaFile& richiesta) override;
    QString salvaFile(const Servizi::RichiestaFile& richiesta) override;
    QString scegliCartella(const QString& titolo, const QString& cartellaIniziale) override;

    // Answers given in order to the next dialogs of any kind; "" is a cancel.
    void rispondi(const QString& percorso) { risposte.append(percorso); }

    QList<Servizi::RichiestaFile> richieste;   // file dialogs
    QStringList titoliCartella;                // folder dialogs
    QStringList risposte;

private:
    QString prossima(const QString& cosa);
};

class Orologio final : public Servizi::Orologio {
public:
    QDate oggi() const override { return ora.date(); }
    QDateTime adesso() const override { return ora; }
    QDateTime ora{QDate(2026, 1, 15), QTime(10, 0)};
};

class Desktop final : public Servizi::Desktop {
public:
    bool apriUrl(const QString& indirizzo) override
    {
        url.append(indirizzo);
        return true;
    }
    bool apriDocumento(const QString& percorso) override
    {
        documenti.append(percorso);
        return true;
    }
    QString nomeUtente() const override { return utente; }
    void beep() override { ++beep_; }

    QStringList url;
    QStringList documenti;
    QString utente = QStringLiteral("collaudo");
    int beep_ = 0;
};

class DialogoStampante final : public Servizi::DialogoStampante {
public:
    std::optional<Servizi::ImpostazioneStampante> imposta(const Servizi::ImpostazioneStampante& attuale,
                                                          int flags) override;

    // The next dialog's answer: the user's choice, or nothing for a cancel.
    void rispondi(std::optional<Servizi::ImpostazioneStampante> scelta) { risposte.append(std::move(scelta)); }

    QList<Servizi::ImpostazioneStampante> mostrate;   // the settings each dialog was shown
    QList<int> flags;
    QList<std::optional<Servizi::ImpostazioneStampante>> risposte;
};

// The print queues: none installed unless a test adds them. Each queue exists, takes jobs and a copy count up
// to 999 unless its state says otherwise; every job sent is kept with a copy of its file.
class CodeStampa final : public Servizi::CodeStampa {
public:
    Risultato<Servizi::ElencoCode> elenco() override;
    Risultato<Servizi::StatoCoda> stato(const QString& coda) override;
    Risultato<int> invia(const QString& coda, const QString& filePdf, const Servizi::LavoroCoda& lavoro) override;

    // Adds a queue that takes jobs.
    void aggiungi(const QString& coda, bool predefinita = false);

    struct Lavoro {
        QString coda;
        Servizi::LavoroCoda lavoro;
        QByteArray pdf;
    };

    QStringList code;
    QString predefinita;
    QMap<QString, Servizi::StatoCoda> stati;   // a queue's own state; any other queue of `code` takes jobs
    std::optional<QString> servizioAssente;    // the print service cannot be reached: its error
    int lavoriAccettati = -1;                  // jobs taken before every further one fails (-1: all)
    QString erroreInvio = QStringLiteral("The printer or class does not exist.");
    QStringList chiesteStato;                  // the queues asked, in order
    QList<Lavoro> lavori;
};

class FinestraPrincipale final : public Servizi::FinestraPrincipale {
public:
    void abilitaSelettoreErogante(bool abilitato) override { selettoreAbilitato = abilitato; }
    void messaggioStato(const QString& testo) override { messaggiStato.append(testo); }
    QWidget* widget() override { return nullptr; }

    bool selettoreAbilitato = true;
    QStringList messaggiStato;
};

// The fakes installed for the running test.
Messaggi& messaggi();
AttesaAltrui& attesaAltrui();
Dialoghi& dialoghi();
Orologio& orologio();
Desktop& desktop();
DialogoStampante& dialogoStampante();
CodeStampa& codeStampa();
FinestraPrincipale& finestra();

// Installs fresh fakes and settings in `cartellaImpostazioni`.
void installaTutti(const QString& cartellaImpostazioni);

} // namespace Fake
