#pragma once

// The printer-setup dialog class: shows the platform's printer dialog on the program's current printer and
// applies the user's choice (printer by its full name or a PDF file, copies, two sides, orientation) to it,
// for the rest of the run; a chosen printer is also remembered for the user's next runs (StampaCoda.h). The
// four page numbers keep Min <= FromPage <= ToPage <= Max.

#include "platform/Esito.h"
#include "platform/Servizi.h"

#include <optional>

class QPrinter;

// The program's one printer, on which every print runs: A4, drawing from the printable area.
QPrinter& StampanteCorrente();

class clsPrintDialog {
public:
    // The dialog flags (64: the setup form).
    int Flags = 0;
    // A cancelled dialog then leaves error 32755 "Cancel." in errore().
    bool CancelError = false;

    short Min() const { return min_; }
    short FromPage() const { return da_; }
    short ToPage() const { return a_; }
    short Max() const { return max_; }
    void setMin(short valore);
    void setFromPage(short valore);
    void setToPage(short valore);
    void setMax(short valore);

    // True after OK (the choice applied to the current printer), false after Cancel (nothing changed).
    bool ShowPrinter();
    bool ShowPrinter(QPrinter& stampante);

    const std::optional<Errore>& errore() const { return errore_; }

    static constexpr long ErroreAnnullato = 32755;

private:
    short min_ = 0;
    short da_ = 0;
    short a_ = 0;
    short max_ = 0;
    std::optional<Errore> errore_;
};
