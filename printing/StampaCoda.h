#pragma once

// Where a print goes and how it gets there: the printer the user chose in the printer set-up, remembered for
// the user across runs and looked up again at each print, else the system's default; a PDF file when no
// printer exists at all. On a printer the queue is asked first whether it takes jobs, the range is drawn once
// into a PDF file and sent as a job named after the print's title, the copies as one job where the printer
// takes a copy count; the print has succeeded only when the queue has taken every job.

#include "printing/DocumentoStampa.h"

#include "platform/Esito.h"

#include <QString>

#include <functional>
#include <optional>

class QPrinter;

// The setting (application "VARNEL", section "Settings") that remembers the printer chosen in the set-up.
inline constexpr char16_t ChiaveStampante[] = u"Stampante";

// The printer chosen last in the printer set-up, or "" when the user chose none (a file chosen after it does not
// replace it).
QString StampanteRicordata();
// Remembers the printer chosen in the set-up for the next prints and runs.
void RicordaStampante(const QString& nome);

struct DestinazioneStampa {
    enum class Tipo {
        File,      // the PDF file chosen in the set-up of this run (the program's printer writes it)
        Coda,      // a printer's queue
        Nessuna,   // no printer exists at all: the print can only be saved as a PDF file
    };
    Tipo tipo = Tipo::Nessuna;
    QString nome;   // the file or the queue
};

// Looked up at each print: the file of the set-up when the program's printer writes one; else the remembered
// printer; else the system's default. No printer installed (or the print service unreachable while the user
// chose none) is Nessuna. An error when printers exist but none is chosen nor default, or when the print service
// cannot be reached for the chosen one.
Risultato<DestinazioneStampa> CercaDestinazione(const QPrinter& stampante);

// A PDF file name for the print's title: characters no file name may hold become "-".
QString NomeFilePdf(const QString& titolo);

// How a print on a queue ended: the error (naming the printer and the copies that went out), a cancel, or done.
struct EsitoCoda {
    Esito esito;
    bool annullata = false;
    int copieInviate = 0;
};

// Prints the pages da..a (1-based positions) in copies on the queue. avanza is called once per page drawn and
// once per page of every further copy taken by the queue; the print stops before sending once StampaAnnullata
// is set, and between jobs when the copies go one job each. quality: -1 draft .. -4 high; fronteRetro as the
// set-up gives it.
EsitoCoda StampaSuCoda(const DocumentoStampa& documento, const QString& coda, int da, int a, int copie,
                       std::optional<short> qualita, int fronteRetro, const std::function<void()>& avanza = {});
