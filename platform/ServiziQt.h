#pragma once

// The real services on Qt, installed by the program at start.

#include "platform/Servizi.h"

class QPrinter;
class QProgressDialog;

namespace Servizi {

class MessaggiQt final : public Messaggi {
public:
    Risposta mostra(const Messaggio& messaggio) override;
};

// A modal notice with a progress bar that runs without end and an "Annulla" button, over the main window; on
// another thread than the program's, or without a widget application, a plain sleep that never gives up.
class AttesaAltruiQt final : public AttesaAltrui {
public:
    ~AttesaAltruiQt() override;
    bool attendi(const QString& testo, int millisecondi) override;
    void chiudi() override;

private:
    QProgressDialog* avviso_ = nullptr;
    bool rinuncia_ = false;
};

class DialoghiQt final : public Dialoghi {
public:
    QString apriFile(const RichiestaFile& richiesta) override;
    QString salvaFile(const RichiestaFile& richiesta) override;
    QString scegliCartella(const QString& titolo, const QString& cartellaIniziale) override;
};

// One INI file per application name inside a folder: the user's configuration folder in the program,
// a temporary folder in tests.
class ImpostazioniIni final : public Impostazioni {
public:
    explicit ImpostazioniIni(QString cartella);
    QString leggi(const QString& applicazione, const QString& sezione, const QString& chiave,
                  const QString& predefinito = {}) const override;
    bool scrivi(const QString& applicazione, const QString& sezione, const QString& chiave,
                const QString& valore) override;
    void elimina(const QString& applicazione, const QString& sezione, const QString& chiave) override;
    QString file(const QString& applicazione) const;

    // The folder the program uses: the per-user configuration folder, subfolder "Varnel".
    static QString cartellaUtente();

private:
    QString cartella_;
};

class OrologioSistema final : public Orologio {
public:
    QDate oggi() const override;
    QDateTime adesso() const override;
};

class DesktopQt final : public Desktop {
public:
    bool apriUrl(const QString& indirizzo) override;
    bool apriDocumento(const QString& percorso) override;
    QString nomeUtente() const override;
    void beep() override;
};

// A printer's settings as the setup dialog shows them, and their application to a printer (a printer by its
// full name, or a PDF file).
ImpostazioneStampante LeggiImpostazione(const QPrinter& stampante);
void ApplicaImpostazione(QPrinter& stampante, const ImpostazioneStampante& impostazione);

// QPrintDialog on a printer set up as given.
class DialogoStampanteQt final : public DialogoStampante {
public:
    std::optional<ImpostazioneStampante> imposta(const ImpostazioneStampante& attuale, int flags) override;
};

} // namespace Servizi
