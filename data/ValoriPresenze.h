#pragma once

// What the attendance module shares with the prints that read its archives: the month key, the month and the
// employer being worked on, the content of a day cell and the text of a stored total. The attendance windows set
// the current values when they load, the prints when they start.

#include <QString>

// A month as "mm/yyyy" (04/2024), the value of GesPresenzeLU.Peri.
using ChiavePeriodo = QString;

// The month being edited or printed, and the employer whose archives the attendance windows and prints use.
extern ChiavePeriodo PeriodoCorrente;
extern short CodErogCorrente;

// The content of a day cell (g01..g31): nothing (blank), a number with the decimal comma (hours, or days;
// also "8," and ",5", as the editor stores a typed "8." and ".5"), or text (a reason character).
class ValoreGiorno {
public:
    explicit ValoreGiorno(const QString& cella);

    bool vuoto() const { return vuoto_; }
    bool numero() const { return numero_; }
    double valore() const { return valore_; }   // the number; 0 for text and blanks
    const QString& testo() const { return testo_; }

private:
    QString testo_;
    bool vuoto_ = true;
    bool numero_ = false;
    double valore_ = 0.0;
};

// A stored total as the system writes a single-precision number: at most 7 significant digits, decimal
// comma ("7,5", "7,33").
QString TestoSingolo(double valore);
