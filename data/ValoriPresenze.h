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

// One reason's rules as the attendance code reads TabCauPre.
struct DatiCausale {
    short Riga = 0;   // position in code order from 1 (grid row); 0 for a code the table lacks
    qint32 Codi = 0;
    QString CodExt;        // trimmed
    qint32 Vmor = 0;       // monthly variable of the hours; 0 none
    qint32 Vmgg = 0;       // monthly variable of the days; 0 none
    QString CaGG;          // the significant character, trimmed
    QString Ope;           // "C" counts, anything else sums
    bool Blocco = false;   // only CaGG may be typed
};

template <typename T>
struct TotaliCausale {
    T ore = 0;
    T giorni = 0;
};

// The totaliser rule for one cell of a row of reason `causale`: a number is summed (into the days for a
// reason with only a days variable, else into the hours) unless the reason counts ("C"); a counting reason's
// number, or any non-blank text, adds one day when the whole cell equals CaGG (case-sensitive).
template <typename T>
void Totalizza(const DatiCausale& causale, const QString& cella, TotaliCausale<T>& totali)
{
    const ValoreGiorno v(cella);
    const bool conta = causale.Ope == u"C";
    if (!conta && v.numero()) {
        if (causale.Vmor == 0 && causale.Vmgg != 0)
            totali.giorni += static_cast<T>(v.valore());
        else
            totali.ore += static_cast<T>(v.valore());
    } else if (!v.vuoto()) {
        if (cella == causale.CaGG)
            totali.giorni += T(1);
    }
}

// The days of the month "mm/yyyy": its cells g01 to that day are days, the others name none (cells stored
// past the end count nowhere). A key that does not read keeps all 31.
int GiorniDelPeriodo(const ChiavePeriodo& periodo);

// A stored total as the system writes a single-precision number: at most 7 significant digits, decimal
// comma ("7,5", "7,33").
QString TestoSingolo(double valore);
