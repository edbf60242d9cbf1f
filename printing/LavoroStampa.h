#pragma once

// A print job: its type, model, margins, start row and orientation, the page file it writes, and the
// writers that append page-file lines. One job is current at a time; `InizializzaStampa` replaces it with
// a fresh one. The free functions below act on the current job, as the reports call them.

#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class LavoroStampa {
public:
    LavoroStampa() = default;
    ~LavoroStampa();
    LavoroStampa(const LavoroStampa&) = delete;
    LavoroStampa& operator=(const LavoroStampa&) = delete;

    // Sets the job up for the type and empties the page file; false after the "001" box.
    bool InizializzaStampa(int tipo);

    void IniziaPagina();
    void FinePagina();
    void ScriviRigaStampa(const QString& testo);

    void PrintInSx(float x, float y, const QString& testo, const QString& font, short dimensione,
                   short grassetto, std::optional<Vb::Colore> colore = std::nullopt);
    void PrintInDx(float x, float y, const QString& testo, const QString& font, short dimensione,
                   short grassetto, std::optional<Vb::Colore> colore = std::nullopt);
    void PrintInCen(float x, float y, const QString& testo, const QString& font, short dimensione,
                    short grassetto, std::optional<Vb::Colore> colore = std::nullopt);
    // larghezza in units of 58 twips.
    void PrintInSxTroncato(float x, float y, const QString& testo, const QString& font, short dimensione,
                           float larghezza, short grassetto);
    void PrintBoxPieno(float x1, float y1, float x2, float y2, Vb::Colore colore);
    void PrintBox(float x1, float y1, float x2, float y2);
    // Writes a picture block; a picture without a path is saved to a work file first. Returns the path
    // written, or "" when the picture could not be saved (nothing is written then).
    QString PrintImmagine(const QImage& immagine, float x, float y, float larghezza, float altezza,
                          const QString& percorso = {});
    void StampaValoriD(double valore, float x, float y, const QString& formato, short dimensione = 7,
                       bool stampaZero = false, short grassetto = 1, std::optional<bool> rigaAssoluta = std::nullopt);
    // Copies the model's lines into the page file; a missing model aborts the job with a message.
    bool AccodaModello(const QString& percorso = {});

    // Flushes and closes the page file (readers call it before reading).
    void ChiudiFileStampa();
    // Cuts the page file back to `dimensione` bytes, dropping what was written since. False when it could not be
    // cut, after the "002" box that names it and why: the job is abandoned.
    [[nodiscard]] bool TagliaFileStampa(qint64 dimensione);
    // True once a write failed or a model was missing: the job is abandoned and shows no preview.
    bool fallito() const { return fallito_; }

    // The job state the reports read and overwrite.
    short TipoStampa = -1;
    // The print's title (the job's name in a queue, the name of a PDF copy): by the type at the start, the
    // report's own once it sets one.
    QString Titolo;
    QString ModelloStampa;
    QString FileStampa;
    float MargineSx = 0;
    float MargineSup = 0;
    float RigaIniziale = 0;
    short Orientamento = 1;

private:
    void bloccoTesto(const QString& xScritto, float y, const QString& testo, const QString& font,
                     short dimensione, short grassetto, std::optional<Vb::Colore> colore, const QString& parola);
    bool apri();
    // Shows the message once and abandons the job.
    void interrompi(const QString& testo, Servizi::Icona icona = Servizi::Icona::Nessuna);

    std::unique_ptr<QFile> file_;
    bool fallito_ = false;
};

namespace Stampa {

// The page file's name and the folder of the layout models.
inline constexpr char16_t NomeFileStampa[] = u"_$$_TEMP.TMP";
QString CartellaModelli();
// A model of that folder by its file name, found whatever the case of the name on disk; the name as given
// in the folder when no file matches.
QString PercorsoModello(const QString& nome);

// The fore colour the text writers restore after a coloured text: the initial fore colour of every page.
inline constexpr Vb::Colore ColoreTestoIniziale = Vb::ColoreSistemaTestoFinestra;

// A text argument is one line: line breaks become blanks.
QString UnaRiga(const QString& testo);

// Tests: every cut of a page file fails with this system error (0: as the system does).
void SimulaTaglioFallito(int errore);

} // namespace Stampa

// The current job and the calls of the reports on it.
LavoroStampa& LavoroCorrente();
bool InizializzaStampa(int tipo);
void IniziaPagina();
void FinePagina();
void ScriviRigaStampa(const QString& testo);
void PrintInSx(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
               std::optional<Vb::Colore> colore = std::nullopt);
void PrintInDx(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
               std::optional<Vb::Colore> colore = std::nullopt);
void PrintInCen(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
                std::optional<Vb::Colore> colore = std::nullopt);
void PrintInSxTroncato(float x, float y, const QString& testo, const QString& font, short dimensione,
                       float larghezza, short grassetto);
void PrintBoxPieno(float x1, float y1, float x2, float y2, Vb::Colore colore);
void PrintBox(float x1, float y1, float x2, float y2);
QString PrintImmagine(const QImage& immagine, float x, float y, float larghezza, float altezza,
                      const QString& percorso = {});
void StampaValoriD(double valore, float x, float y, const QString& formato, short dimensione = 7,
                   bool stampaZero = false, short grassetto = 1, std::optional<bool> rigaAssoluta = std::nullopt);
bool AccodaModello(const QString& percorso = {});
