/*
 * Chooses where a print goes and sends it to a printer queue. CercaDestinazione prefers a PDF file
 * already set on the printer, then the printer remembered in the settings, then the queue
 * service's default. StampaSuCoda first asks the queue's state, then draws the page range once
 * into a temporary PDF through TempStampa, then submits that one file in as many jobs as the
 * queue's copy limit needs. It checks StampaAnnullata after drawing and between jobs. Every
 * failure comes back as the runtime's printer error 482, with the copies already sent appended.
 */
#include "printing/StampaCoda.h"

#include "printing/UscitaStampa.h"

#include "platform/CausaSistema.h"
#include "platform/CodeStampa.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// The runtime's "Printer error".
constexpr long ErroreStampante = 482;

Esito ErroreStampa(const QString& testo) { return Esito::errore(testo, ErroreStampante); }

// A non-empty reason becomes " (reason)" so it can sit right before a sentence's full stop; an
// empty reason adds nothing.
QString Motivo(const QString& motivo) { return motivo.isEmpty() ? QString() : u" (%1)"_s.arg(motivo); }

} // namespace

QString StampanteRicordata()
{
    // Trimmed, so a value stored with surrounding spaces still names the queue; an empty result
    // means no printer was chosen.
    return Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, QString::fromUtf16(ChiaveStampante)).trimmed();
}

void RicordaStampante(const QString& nome)
{
    // Not remembered is only a choice to make again next time: nothing to tell.
    Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, QString::fromUtf16(ChiaveStampante), nome.trimmed());
}

Risultato<DestinazioneStampa> CercaDestinazione(const QPrinter& stampante)
{
    if (stampante.outputFormat() == QPrinter::PdfFormat && !stampante.outputFileName().isEmpty())
        return DestinazioneStampa{DestinazioneStampa::Tipo::File, stampante.outputFileName()};
    const QString scelta = StampanteRicordata();
    const Risultato<Servizi::ElencoCode> elenco = Servizi::codeStampa().elenco();
    // When the queues cannot be listed, having no remembered printer counts as no printer at all
    // (Nessuna) rather than an error.
    if (!elenco) {
        if (scelta.isEmpty())
            return DestinazioneStampa{};
        return ErroreStampa(u"Il servizio di stampa non risponde: la stampante \"%1\" non è raggiungibile%2."_s.arg(
            scelta, Motivo(elenco.descrizione())));
    }
    // No installed queue gives Nessuna even when a printer is remembered.
    if (elenco->code.isEmpty())
        return DestinazioneStampa{};
    // A chosen printer that is gone is told by its state, not replaced by another.
    if (!scelta.isEmpty())
        return DestinazioneStampa{DestinazioneStampa::Tipo::Coda, scelta};
    if (!elenco->predefinita.isEmpty())
        return DestinazioneStampa{DestinazioneStampa::Tipo::Coda, elenco->predefinita};
    return ErroreStampa(u"Nessuna stampante predefinita: sceglierne una con \"Stampante\"."_s);
}

QString NomeFilePdf(const QString& titolo)
{
    // Backslash, slash, colon, asterisk, question mark, double quote, angle brackets, pipe and the
    // control characters 0x00–0x1F. For example, "Ore: 3/4" becomes "Ore- 3-4.pdf".
    static const QRegularExpression vietati(u"[\\\\/:*?\"<>|\\x00-\\x1F]"_s);
    // Trimmed after the replacement, so a title of only spaces falls back to "Stampa.pdf".
    QString nome = QString(titolo).replace(vietati, u"-"_s).trimmed();
    if (nome.isEmpty())
        nome = u"Stampa"_s;
    return nome + u".pdf"_s;
}

EsitoCoda StampaSuCoda(const DocumentoStampa& documento, const QString& coda, int da, int a, int copie,
                       std::optional<short> qualita, int fronteRetro, const std::function<void()>& avanza)
{
    EsitoCoda fine;
    // Every failure says what reached the printer.
    const auto fallita = [&](const QString& testo) {
        // For example, failing on the second of three one-copy jobs reads "Copie inviate: 1 di
        // 3.".
        fine.esito = ErroreStampa(u"%1\nCopie inviate: %2 di %3."_s.arg(testo).arg(fine.copieInviate).arg(copie));
        return fine;
    };
    const auto nonRiuscita = [&](const QString& motivo) {
        return fallita(u"La stampa sulla stampante \"%1\" non è riuscita%2."_s.arg(coda, Motivo(motivo)));
    };

    // Asked now, so that a queue that came back is found and one that went is told.
    const Risultato<Servizi::StatoCoda> stato = Servizi::codeStampa().stato(coda);
    if (!stato)
        return fallita(u"Il servizio di stampa non risponde: la stampante \"%1\" non è raggiungibile%2."_s.arg(
            coda, Motivo(stato.descrizione())));
    if (!stato->esiste)
        return fallita(u"La stampante \"%1\" non è installata."_s.arg(coda));
    if (!stato->accettaLavori)
        return fallita(u"La stampante \"%1\" non accetta lavori di stampa%2."_s.arg(coda, Motivo(stato->motivo)));

    // The range drawn once; every job sends the same file.
    QTemporaryFile pdf(QDir(Percorsi::CartellaTemporanea()).filePath(u"stampa-XXXXXX.pdf"_s));
    if (!pdf.open())
        return fallita(
            u"Impossibile preparare la stampa per la stampante \"%1\": impossibile creare un file nella cartella %2: %3"_s
                .arg(coda, QDir::toNativeSeparators(Percorsi::CartellaTemporanea()), CausaFile(pdf, errno)));
    // Closed so the PDF writer can open the path by name; the QTemporaryFile object still removes
    // the file when it goes out of scope at any return, after the jobs have been sent.
    pdf.close();
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(pdf.fileName());
    file.setCreator(u"Varnel"_s);
    if (const Esito e = TempStampa(documento, file, da, a, 1, qualita, true, avanza); !e)
        return nonRiuscita(e.descrizione());
    // A cancel while drawing returns with no copy sent and esito left at its default.
    if (StampaAnnullata) {
        fine.annullata = true;
        return fine;
    }

    const int pagine = std::max(0, a - da + 1);
    // Example: copieMassime 1 with copie 3 gives three one-copy jobs; copieMassime 100 with copie
    // 3 gives one job of 3.
    const int perLavoro = std::clamp(stato->copieMassime, 1, copie);
    Servizi::LavoroCoda lavoro;
    lavoro.titolo = documento.titolo().isEmpty() ? u"Stampa"_s : documento.titolo();
    lavoro.fronteRetro = fronteRetro;
    // No quality given is sent as 0.
    lavoro.qualita = qualita.value_or(0);
    while (fine.copieInviate < copie) {
        if (fine.copieInviate > 0) {
            // Between jobs the cancel can still stop the copies not yet sent.
            QCoreApplication::processEvents();
            if (StampaAnnullata) {
                fine.annullata = true;
                return fine;
            }
        }
        // The last job takes the remainder: copieMassime 2 with copie 5 sends jobs of 2, 2 and 1.
        lavoro.copie = std::min(perLavoro, copie - fine.copieInviate);
        const Risultato<int> numero = Servizi::codeStampa().invia(coda, pdf.fileName(), lavoro);
        if (!numero)
            return nonRiuscita(numero.descrizione());
        // The first copy's pages were counted while drawing.
        const int nuove = fine.copieInviate == 0 ? lavoro.copie - 1 : lavoro.copie;
        fine.copieInviate += lavoro.copie;
        if (avanza)
            for (int i = 0; i < nuove * pagine; ++i)
                avanza();
    }
    return fine;
}
