/*
 * Writes the page file of a print job as plain command lines: each PrnScript keyword on its own
 * line, followed by its arguments one per line, in cp1252 with CRLF endings. InizializzaStampa
 * empties the file; every writer then opens it lazily in append mode through apri. FinePagina or
 * ChiudiFileStampa closes it so readers see complete content. The first failure closes the file,
 * shows one message and marks the job failed, and every writer then does nothing until the next
 * InizializzaStampa. The free functions at the end forward to the single job kept by
 * LavoroCorrente.
 */
#include "printing/LavoroStampa.h"

#include "printing/Anteprima.h"
#include "printing/CaratteriStampa.h"
#include "printing/LinguaggioStampa.h"

#include "platform/CausaSistema.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cmath>

using namespace Qt::StringLiterals;
using PrnScript::FormattaNumero;
using PrnScript::Parola;
using PrnScript::Testo;

namespace {

// The print file that could not be made or written, named, and why in the program's words (`errore`: errno taken
// right after the failing call).
QString nonScritto(const QFileDevice& file, int errore)
{
    return u"Impossibile scrivere il file di stampa %1: %2."_s.arg(QDir::toNativeSeparators(file.fileName()),
                                                                   CausaFile(file, errore));
}

// One x unit is 144 page-file units and one y unit is 240: x 10 gives 1440, and y 3 gives 720.
constexpr float Colonna = 144.0f;
constexpr float Riga = 240.0f;

// cp1252 as the system wrote its files: a character without a byte becomes "?".
QByteArray InCp1252Sostituendo(const QString& testo)
{
    // The whole text is tried first. Only when some character has no cp1252 byte is the text
    // encoded again character by character.
    bool ok = true;
    QByteArray byte = Vb::InCp1252(testo, &ok);
    if (ok)
        return byte;
    byte.clear();
    for (const QChar c : testo) {
        bool ok1 = true;
        const QByteArray b = Vb::InCp1252(QString(c), &ok1);
        byte += ok1 ? b : QByteArray("?");
    }
    return byte;
}

QString Numero(long valore) { return QString::number(valore); }

std::atomic<int> taglioFallito{0};

} // namespace

namespace Stampa {

QString CartellaModelli() { return QDir(Percorsi::CartellaProgramma()).filePath(u"Modelli"_s); }

QString PercorsoModello(const QString& nome)
{
    const QDir cartella(CartellaModelli());
    // An exact name wins. Otherwise the first file in the folder listing that matches ignoring
    // case is used; otherwise the name is joined to the folder, whether or not it exists.
    if (!cartella.exists(nome)) {
        for (const QString& f : cartella.entryList(QDir::Files))
            if (f.compare(nome, Qt::CaseInsensitive) == 0)
                return cartella.filePath(f);
    }
    return cartella.filePath(nome);
}

void SimulaTaglioFallito(int errore) { taglioFallito.store(errore); }

QString UnaRiga(const QString& testo)
{
    QString t = testo;
    // CRLF is replaced before lone CR and LF, so "a\r\nb" gives "a b" with one blank, not two.
    t.replace(u"\r\n"_s, u" "_s);
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t;
}

} // namespace Stampa

LavoroStampa::~LavoroStampa() { ChiudiFileStampa(); }

bool LavoroStampa::InizializzaStampa(int tipo)
{
    // Nothing of an earlier job survives: its open page, its failure, its model, margins and orientation.
    ChiudiFileStampa();
    fallito_ = false;
    TipoStampa = static_cast<short>(tipo);
    Titolo = tipo == 103 || tipo == 104 ? u"Libro Unico"_s : tipo == 0 ? u"Tabulati personalizzati"_s : u"Stampa"_s;
    Orientamento = 1;
    ModelloStampa.clear();
    MargineSx = 0;
    MargineSup = 0;
    RigaIniziale = 0;
    switch (tipo) {
    case 0:
        MargineSx = 1.5f;
        break;
    case 103:
    case 104:
        // The model path is only stored here; AccodaModello reads it when called without a path.
        ModelloStampa = QDir(Stampa::CartellaModelli())
                            .filePath(tipo == 103 ? u"Presenze01.Lay"_s : u"Presenze02.Lay"_s);
        MargineSx = 2;
        MargineSup = 1;
        RigaIniziale = 1;
        break;
    default:
        break;
    }
    FileStampa = QDir(Percorsi::CartellaTemporanea()).filePath(QString::fromUtf16(Stampa::NomeFileStampa));
    QFile file(FileStampa);
    // Opening with Truncate empties what an earlier job wrote. The file is closed again, and later
    // writes reopen it in append mode through apri.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Servizi::messaggi().semplice(u"001"_s + nonScritto(file, errno));
        fallito_ = true;
        return false;
    }
    file.close();
    // The preview of an earlier job shows a page file that is no more.
    Anteprima::lavoroIniziato();
    return true;
}

void LavoroStampa::interrompi(const QString& testo, Servizi::Icona icona)
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    // The message is shown only for the first failure of a job; later failures just close the
    // file.
    if (fallito_)
        return;
    fallito_ = true;
    Servizi::messaggi().mostra({testo, {}, Servizi::Pulsanti::Ok, icona});
}

bool LavoroStampa::apri()
{
    if (fallito_)
        return false;
    // An already open file is reused until a page end or ChiudiFileStampa closes it.
    if (file_)
        return true;
    auto file = std::make_unique<QFile>(FileStampa);
    // An empty FileStampa means no job was set up; the message then names the missing job instead
    // of a file.
    if (FileStampa.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        interrompi(u"002"_s + (FileStampa.isEmpty() ? u"Nessun lavoro di stampa avviato"_s : nonScritto(*file, errno)));
        return false;
    }
    file_ = std::move(file);
    return true;
}

void LavoroStampa::ChiudiFileStampa()
{
    if (!file_)
        return;
    const bool ok = file_->flush();
    // errno is read before close, which may change it.
    const QString errore = ok ? QString() : nonScritto(*file_, errno);
    file_->close();
    file_.reset();
    if (!ok)
        interrompi(u"002"_s + errore);
}

bool LavoroStampa::TagliaFileStampa(qint64 dimensione)
{
    // Closing first flushes pending bytes, so nothing buffered lands in the file after the cut.
    ChiudiFileStampa();
    QFile file(FileStampa);
    if (!file.exists())
        return true;
    // errno is cleared so the value reported is the one resize leaves. A simulated error skips the
    // resize and is reported as if the system had set it.
    errno = 0;
    const int simulato = taglioFallito.load();
    if (simulato == 0 && file.resize(dimensione))
        return true;
    interrompi(u"002"_s + nonScritto(file, simulato != 0 ? simulato : errno));
    return false;
}

void LavoroStampa::ScriviRigaStampa(const QString& testo)
{
    if (!apri())
        return;
    // Every line ends in CRLF; a short write abandons the job.
    const QByteArray byte = InCp1252Sostituendo(testo) + "\r\n";
    if (file_->write(byte) != byte.size())
        interrompi(u"002"_s + nonScritto(*file_, errno));
}

void LavoroStampa::IniziaPagina()
{
    ScriviRigaStampa(Testo(Parola::StartPage));
}

void LavoroStampa::FinePagina()
{
    ScriviRigaStampa(Testo(Parola::EndPage));
    // Closing at every page end leaves the file complete on disk between pages.
    ChiudiFileStampa();
}

void LavoroStampa::bloccoTesto(const QString& xScritto, float y, const QString& testo, const QString& font,
                               short dimensione, short grassetto, std::optional<Vb::Colore> colore,
                               const QString& parola)
{
    // Font, size, bold and Y are written for every text, because the interpreter otherwise keeps
    // whatever earlier commands set.
    ScriviRigaStampa(Testo(Parola::FontName));
    ScriviRigaStampa(Stampa::UnaRiga(font));
    ScriviRigaStampa(Testo(Parola::FontSize));
    ScriviRigaStampa(Numero(dimensione));
    ScriviRigaStampa(Testo(Parola::FontBold));
    ScriviRigaStampa(Numero(grassetto));
    ScriviRigaStampa(Testo(Parola::Y));
    ScriviRigaStampa(FormattaNumero(y * Riga));
    ScriviRigaStampa(Testo(Parola::X));
    ScriviRigaStampa(xScritto);
    // The colour is set only around this text and reset to ColoreTestoIniziale after it, because
    // the interpreter carries the fore colour on to every later command.
    if (colore) {
        ScriviRigaStampa(Testo(Parola::ForeColor));
        ScriviRigaStampa(Numero(static_cast<qint32>(*colore)));
    }
    ScriviRigaStampa(parola);
    ScriviRigaStampa(Stampa::UnaRiga(testo));
    if (colore) {
        ScriviRigaStampa(Testo(Parola::ForeColor));
        ScriviRigaStampa(Numero(static_cast<qint32>(Stampa::ColoreTestoIniziale)));
    }
}

void LavoroStampa::PrintInSx(float x, float y, const QString& testo, const QString& font, short dimensione,
                             short grassetto, std::optional<Vb::Colore> colore)
{
    bloccoTesto(FormattaNumero(x * Colonna), y, testo, font, dimensione, grassetto, colore,
                Testo(Parola::TxtL));
}

void LavoroStampa::PrintInDx(float x, float y, const QString& testo, const QString& font, short dimensione,
                             short grassetto, std::optional<Vb::Colore> colore)
{
    bloccoTesto(FormattaNumero(x * Colonna), y, testo, font, dimensione, grassetto, colore,
                Testo(Parola::TxtR));
}

void LavoroStampa::PrintInCen(float x, float y, const QString& testo, const QString& font, short dimensione,
                              short grassetto, std::optional<Vb::Colore> colore)
{
    const QString riga = Stampa::UnaRiga(testo);
    // Measured in the font that prints it, bold included.
    const double larghezza = CaratteriStampa::Larghezza(FontStampa{font, static_cast<float>(dimensione),
                                                                   grassetto != 0},
                                                        riga);
    // Example: x 10 and a measured width of 301 give a half of 150 and a start of 1440 - 150 =
    // 1290.
    const float meta = static_cast<float>(std::floor(larghezza / 2.0));
    const float inizio = x * Colonna - meta;
    // A text that would start left of the page edge is not written; an error box is shown and the
    // job goes on.
    if (inizio < 0) {
        Servizi::messaggi().errore(u"ATTENZIONE: errore nelle coordinate!!!!"_s, u"PrintInCen"_s);
        return;
    }
    bloccoTesto(FormattaNumero(inizio), y, riga, font, dimensione, grassetto, colore, Testo(Parola::TxtC));
}

void LavoroStampa::PrintInSxTroncato(float x, float y, const QString& testo, const QString& font,
                                     short dimensione, float larghezza, short grassetto)
{
    QString riga = Stampa::UnaRiga(testo);
    const FontStampa f{font, static_cast<float>(dimensione), grassetto != 0};
    // The limit is larghezza times 58, so larghezza 10 allows 580. The last character is dropped
    // until the text fits or nothing is left.
    const double limite = static_cast<double>(larghezza * 58.0f);
    while (!riga.isEmpty() && CaratteriStampa::Larghezza(f, riga) > limite)
        riga.chop(1);
    PrintInSx(x, y, riga, font, dimensione, grassetto);
}

void LavoroStampa::PrintBoxPieno(float x1, float y1, float x2, float y2, Vb::Colore colore)
{
    // Fill 1 and Color 0 are written before the box, so they also stay in force for later boxes.
    // The colour in the fifth argument, with "BF", makes the interpreter draw a filled box.
    for (const QString& riga :
         {Testo(Parola::Fill), u"1"_s, Testo(Parola::Color), u"0"_s, Testo(Parola::Line), FormattaNumero(x1 * Colonna),
          FormattaNumero(y1 * Riga), FormattaNumero(x2 * Colonna), FormattaNumero(y2 * Riga),
          Numero(static_cast<qint32>(colore)), u"BF"_s})
        ScriviRigaStampa(riga);
}

void LavoroStampa::PrintBox(float x1, float y1, float x2, float y2)
{
    // The empty fifth argument with "B" makes the interpreter draw an outline, filled with the
    // Fill and Color just written.
    for (const QString& riga :
         {Testo(Parola::Fill), u"1"_s, Testo(Parola::Color), u"0"_s, Testo(Parola::Line), FormattaNumero(x1 * Colonna),
          FormattaNumero(y1 * Riga), FormattaNumero(x2 * Colonna), FormattaNumero(y2 * Riga), QString(), u"B"_s})
        ScriviRigaStampa(riga);
}

QString LavoroStampa::PrintImmagine(const QImage& immagine, float x, float y, float larghezza, float altezza,
                                    const QString& percorso)
{
    // A failed job writes no picture lines and makes no work file.
    if (fallito_)
        return {};
    QString p = Stampa::UnaRiga(percorso);
    if (p.isEmpty()) {
        // Work pictures live in the folder of this run, under names no other picture of the run has.
        const QDir cartella(Percorsi::CartellaTemporanea());
        // A six-digit number from 100000 to 999999 is drawn again until no file with that name
        // exists in the temporary folder.
        do {
            const int cifre = static_cast<int>(QRandomGenerator::global()->bounded(100000, 1000000));
            p = cartella.filePath(u"_$$_%1.tmp"_s.arg(cifre, 6, 10, QLatin1Char('0')));
        } while (QFile::exists(p));
        // The picture is saved as PNG despite the .tmp name. A failed save abandons the job before
        // any picture line is written.
        if (!immagine.save(p, "PNG")) {
            interrompi(u"002"_s + u"Impossibile salvare l'immagine %1"_s.arg(QDir::toNativeSeparators(p)));
            return {};
        }
    }
    // Width and height use the same units as x and y; the interpreter reads them as the size of
    // the picture's box.
    for (const QString& riga : {Testo(Parola::Img), p, FormattaNumero(x * Colonna), FormattaNumero(y * Riga),
                                FormattaNumero(larghezza * Colonna), FormattaNumero(altezza * Riga)})
        ScriviRigaStampa(riga);
    return p;
}

void LavoroStampa::StampaValoriD(double valore, float x, float y, const QString& formato, short dimensione,
                                 bool stampaZero, short grassetto, std::optional<bool> rigaAssoluta)
{
    // Any value in rigaAssoluta, true or false, takes y as it is; only without one is MargineSup
    // added.
    const float riga = rigaAssoluta.has_value() ? y : MargineSup + y;
    if (valore == 0.0 && !stampaZero)
        return;
    // The column is the left margin plus a quarter of an x unit plus x. The value is right-aligned
    // in Courier new, so numbers line up by their last digit.
    const float colonna = MargineSx + 0.25f + x;
    PrintInDx(colonna, riga, Vb::Format(valore, formato), u"Courier new"_s, dimensione, grassetto);
}

bool LavoroStampa::AccodaModello(const QString& percorso)
{
    // An empty path takes the job's model. apri comes first, so a failed job reads nothing.
    const QString modello = percorso.isEmpty() ? ModelloStampa : percorso;
    if (!apri())
        return false;
    QFile file(modello);
    QByteArray contenuto;
    bool letto = !modello.isEmpty() && file.open(QIODevice::ReadOnly);
    if (letto) {
        contenuto = file.readAll();
        // A read error after opening counts as unreadable, the same as a missing file.
        letto = file.error() == QFileDevice::NoError;
    }
    if (!letto) {
        // A page without its model would print as a blank form: the job stops here.
        interrompi(u"Modello di stampa non trovato o non leggibile:\n%1"_s
                                  .arg(QDir::toNativeSeparators(modello)),
                   Servizi::Icona::Critico);
        return false;
    }
    // Model lines are copied as bytes, without the cp1252 conversion of ScriviRigaStampa, and each
    // is ended with CRLF.
    for (const QByteArray& riga : PrnScript::DividiRighe(contenuto)) {
        if (file_->write(riga + "\r\n") != riga.size() + 2) {
            interrompi(u"002"_s + nonScritto(*file_, errno));
            return false;
        }
    }
    return true;
}

// --- The current job ------------------------------------------------------------------------------------

LavoroStampa& LavoroCorrente()
{
    // Made on first use and kept for the life of the program; every free function below acts on
    // it.
    static LavoroStampa lavoro;
    return lavoro;
}

bool InizializzaStampa(int tipo) { return LavoroCorrente().InizializzaStampa(tipo); }
void IniziaPagina() { LavoroCorrente().IniziaPagina(); }
void FinePagina() { LavoroCorrente().FinePagina(); }
void ScriviRigaStampa(const QString& testo) { LavoroCorrente().ScriviRigaStampa(testo); }

void PrintInSx(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
               std::optional<Vb::Colore> colore)
{
    LavoroCorrente().PrintInSx(x, y, testo, font, dimensione, grassetto, colore);
}

void PrintInDx(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
               std::optional<Vb::Colore> colore)
{
    LavoroCorrente().PrintInDx(x, y, testo, font, dimensione, grassetto, colore);
}

void PrintInCen(float x, float y, const QString& testo, const QString& font, short dimensione, short grassetto,
                std::optional<Vb::Colore> colore)
{
    LavoroCorrente().PrintInCen(x, y, testo, font, dimensione, grassetto, colore);
}

void PrintInSxTroncato(float x, float y, const QString& testo, const QString& font, short dimensione,
                       float larghezza, short grassetto)
{
    LavoroCorrente().PrintInSxTroncato(x, y, testo, font, dimensione, larghezza, grassetto);
}

void PrintBoxPieno(float x1, float y1, float x2, float y2, Vb::Colore colore)
{
    LavoroCorrente().PrintBoxPieno(x1, y1, x2, y2, colore);
}

void PrintBox(float x1, float y1, float x2, float y2) { LavoroCorrente().PrintBox(x1, y1, x2, y2); }

QString PrintImmagine(const QImage& immagine, float x, float y, float larghezza, float altezza,
                      const QString& percorso)
{
    return LavoroCorrente().PrintImmagine(immagine, x, y, larghezza, altezza, percorso);
}

void StampaValoriD(double valore, float x, float y, const QString& formato, short dimensione, bool stampaZero,
                   short grassetto, std::optional<bool> rigaAssoluta)
{
    LavoroCorrente().StampaValoriD(valore, x, y, formato, dimensione, stampaZero, grassetto, rigaAssoluta);
}

bool AccodaModello(const QString& percorso) { return LavoroCorrente().AccodaModello(percorso); }
