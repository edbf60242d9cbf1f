/*
 * Turns a page file into a command list and page index for the preview and the printer, and opens
 * a finished job's file for the preview. The constructor parses the bytes once, then walks the
 * commands, counting starts and recording each end with the orientation then in force.
 * ApriAnteprima closes the job's file first, creates an empty one when none exists, reads it under
 * the hourglass and gives the document the job's title. Copies of a document share one set of
 * reported picture paths, so each path is warned about once.
 */
#include "printing/DocumentoStampa.h"

#include "printing/LavoroStampa.h"

#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/Clessidra.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QFile>

#include <cerrno>

using namespace Qt::StringLiterals;
using PrnScript::Parola;

DocumentoStampa::DocumentoStampa(const QByteArray& contenuto, short orientamentoIniziale)
    : comandi_(PrnScript::LeggiComandi(contenuto))
{
    // Starts seen so far: an "#endpage" takes this count as its number, so one read before any
    // "#startpage" is page 0, and two ends without a start between share a number.
    qint32 contatore = 0;
    short orientamento = orientamentoIniziale;
    for (qsizetype i = 0; i < comandi_.size(); ++i) {
        switch (comandi_.at(i).parola) {
        case Parola::StartPage:
            ++contatore;
            break;
        case Parola::EndPage:
            // The end's index into comandi_, kept as where the page's commands stop.
            pagine_.append(VocePagina{contatore, orientamento, i});
            break;
        case Parola::Verticale:
            orientamento = 1;
            break;
        case Parola::Orizzontale:
            orientamento = 2;
            break;
        default:
            break;
        }
    }
}

Risultato<DocumentoStampa> DocumentoStampa::Leggi(const QString& percorso, short orientamentoIniziale)
{
    QFile file(percorso);
    // Takes errno as passed at the failing call, before later calls can change it.
    const auto nonLetto = [&file](int errore) {
        return Esito::errore(u"Impossibile leggere il file di stampa %1: %2."_s.arg(
            QDir::toNativeSeparators(file.fileName()), CausaFile(file, errore)));
    };
    if (!file.open(QIODevice::ReadOnly))
        return nonLetto(errno);
    const QByteArray contenuto = file.readAll();
    // A read that fails partway is reported, rather than yielding a document cut short.
    if (file.error() != QFileDevice::NoError)
        return nonLetto(errno);
    return DocumentoStampa(contenuto, orientamentoIniziale);
}

QStringList DocumentoStampa::etichette() const
{
    QStringList testi;
    for (const VocePagina& p : pagine_)
        testi.append(QString::number(p.numero));
    return testi;
}

void DocumentoStampa::segnalaImmagineMancante(const QString& percorso) const
{
    // A const method can still record the path, because the set sits behind the shared pointer.
    if (immaginiSegnalate_->contains(percorso))
        return;
    immaginiSegnalate_->insert(percorso);
    Servizi::messaggi().avviso(u"Immagine non trovata o non leggibile:\n%1"_s.arg(QDir::toNativeSeparators(percorso)));
}

std::optional<DocumentoStampa> ApriAnteprima(LavoroStampa& lavoro, bool avvisaSenzaPagine)
{
    lavoro.ChiudiFileStampa();
    // A job that lost lines has said so already; its pages would be incomplete.
    if (lavoro.fallito())
        return std::nullopt;
    // A job that wrote nothing may have no file; an empty one reads as a document with no pages,
    // so the run ends in the message below.
    if (!QFile::exists(lavoro.FileStampa)) {
        QFile vuoto(lavoro.FileStampa);
        if (!vuoto.open(QIODevice::WriteOnly)) {
            MostraErrore(0, Errore{0, u"Impossibile creare il file di stampa %1: %2."_s.arg(
                                      QDir::toNativeSeparators(vuoto.fileName()), CausaFile(vuoto, errno))});
            return std::nullopt;
        }
    }
    // The file may go between its check and its reading (a cleaner of temporary files, another program).
    PuntiControllo::Passa(u"Anteprima:lettura"_s);
    // The hourglass while counting, not over the messages.
    Risultato<DocumentoStampa> documento = [&lavoro] {
        const Clessidra clessidra;
        return DocumentoStampa::Leggi(lavoro.FileStampa, lavoro.Orientamento);
    }();
    if (!documento) {
        MostraErrore(0, documento.esito().errore());
        return std::nullopt;
    }
    if (documento->numeroPagine() == 0) {
        if (avvisaSenzaPagine)
            Servizi::messaggi().informazione(u"Non ci sono pagine da stampare!"_s, u"Anteprima non disponibile"_s);
        return std::nullopt;
    }
    documento->impostaTitolo(lavoro.Titolo);
    return std::move(*documento);
}

// The current job, with the no-pages message on.
std::optional<DocumentoStampa> ApriAnteprima() { return ApriAnteprima(LavoroCorrente()); }
