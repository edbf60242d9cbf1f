#pragma once

// A window that may hold work the user typed and has not saved. The program's end asks each such window before
// anything closes, so that nothing typed goes unasked.

class LavoroInSospeso {
public:
    virtual ~LavoroInSospeso() = default;
    // Typed work not saved yet.
    virtual bool lavoroNonSalvato() const = 0;
    // The window's own save question ("I dati sono stati modificati." / "Salvare le modifiche?"): true when the
    // window may close, after No or after a save that succeeded.
    virtual bool lasciaLavoro() = 0;
};
