#pragma once

// The pieces of the VB runtime whose behaviour the system relies on, with Italian regional settings.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPalette>
#include <QString>

#include <cstdint>

namespace Vb {

// The one locale of the program: Italian (Italy), whatever the system says.
const QLocale& Italiano();

// `Like` with binary compare: * any run, ? one character, # one digit, [list] / [!list] with ranges a-z.
// A malformed pattern (an unclosed bracket) matches nothing.
bool Like(const QString& testo, const QString& modello);

// `Val`: the leading number of a text, "." as decimal point, blanks ignored, &H and &O prefixes; 0 when
// there is none. A number beyond the range of a double gives the largest double of its sign.
double Val(const QString& testo);

// What the Italian number reader accepts around the decimal comma.
enum class FormaNumero {
    // Digits on both sides of a comma: the narrow test of the system's own code.
    Stretta,
    // Also a comma with digits on one side only ("8," and ",5"), as the runtime's own number test reads them:
    // the attendance editor stores a typed "8." and ".5" so.
    VirgolaAlMargine,
};

// The narrow "reads as a number" test: optional sign, digits with "." thousand separators in groups of
// three, at most one "," followed by digits. Blanks around are allowed; the empty text is not a number.
// A run of digits too long for a double is still a number (its value is infinite), for callers to refuse.
bool IsNumeroItaliano(const QString& testo, FormaNumero forma = FormaNumero::Stretta);

// A number typed the Italian way (thousands ".", decimal ","): the test above, then its value (correctly
// rounded; +-infinity past the range of a double).
double NumeroItaliano(const QString& testo, bool* ok = nullptr, FormaNumero forma = FormaNumero::Stretta);
// The same on Latin-1 bytes (as a database gives the text of a cell), without making a text of them.
bool IsNumeroItaliano(QLatin1String testo, FormaNumero forma = FormaNumero::Stretta);
double NumeroItaliano(QLatin1String testo, bool* ok = nullptr, FormaNumero forma = FormaNumero::Stretta);

// `CInt` (16 bits) and `CLng` (32 bits): half to even; ok is false on overflow.
int CInt(double valore, bool* ok = nullptr);
int CLng(double valore, bool* ok = nullptr);

// `Round`: half to even at the given number of decimals (0 to 15).
double Round(double valore, int decimali = 0);

// `CStr` of a double: the general form, at most 15 significant digits, decimal comma, no thousands.
QString Str(double valore);

// `Format` of a number with the patterns the system uses: "0", "00000", "0.00", "#,##0.00", "#,##0", "#0.00",
// "#.00" (no digit before the comma below 1: ",50"), with literal text around. "," is the thousands mark and "."
// the decimal mark in the pattern; the result uses the Italian marks. Rounds half away from zero on the decimal
// value. An infinity or a NaN gives "".
QString Format(double valore, const QString& modello);

// `Format` of a date: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss, with "/" ":" "-" " " literals.
// Italian names in lower case ("gennaio", "lun").
QString Format(const QDateTime& data, const QString& modello);
QString Format(const QDate& data, const QString& modello);

// --- Colours ---------------------------------------------------------------------------------------------

// A VB colour &HBBGGRR; values with the high bit set (&H800000nn) are system colours.
using Colore = std::uint32_t;

constexpr Colore RGB(int r, int g, int b)
{
    return static_cast<Colore>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr Colore ColoreSistemaSfondoFinestra = 0x80000005;   // vbWindowBackground
constexpr Colore ColoreSistemaTestoFinestra = 0x80000008;    // vbWindowText
constexpr Colore ColoreSistemaPulsante = 0x8000000F;         // vbButtonFace
constexpr Colore ColoreSistemaTestoPulsante = 0x80000012;    // vbButtonText
constexpr Colore ColoreSistemaEvidenziato = 0x8000000D;      // vbHighlight
constexpr Colore ColoreSistemaTestoEvidenziato = 0x8000000E; // vbHighlightText

// To paint: system colours through the application palette.
QColor InQColor(Colore colore);
// The same through a given palette.
QColor InQColor(Colore colore, const QPalette& tavolozza);
// The palette of paper: black text on white, whatever the desktop's theme.
const QPalette& TavolozzaCarta();
// Back from a QColor (no system colours).
Colore DaQColor(const QColor& colore);

// --- Windows-1252 ------------------------------------------------------------------------------------------

// Every byte decodes (the five unassigned ones to the control characters of the same value).
QString DaCp1252(const QByteArray& byte);
// ok is false, and errore names the first character, when a character has no cp1252 byte.
QByteArray InCp1252(const QString& testo, bool* ok = nullptr, QString* errore = nullptr);

} // namespace Vb
