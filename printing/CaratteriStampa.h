#pragma once

// The fonts of the pages. The page file names the fonts of the system ("Arial", "Courier new",
// "Times New Roman"); they print in the metric-compatible Liberation fonts. Sizes are in points; every
// measure is in twips (1440 per inch), the unit of the page file.

#include <QFont>
#include <QSizeF>
#include <QString>

struct FontStampa {
    QString nome = QStringLiteral("Arial");
    float dimensione = 9.75f;   // points
    bool grassetto = false;

    bool operator==(const FontStampa&) const = default;
};

namespace CaratteriStampa {

inline constexpr double TwipPerPollice = 1440.0;
inline constexpr double TwipPerPunto = 20.0;
// The tallest letter a page can show: the longer side of the sheet (A4, in twips). A larger size in the page
// file prints at this height, a size below a twip at one twip.
inline constexpr double AltezzaMassima = 16840.0;

// The family that prints a face of the page file.
QString Famiglia(const QString& nome);

// The font whose pixel size is its height in twips (see AltezzaMassima): drawn on a painter whose unit is the twip.
QFont Font(const FontStampa& font);

// Width and line height of a text in twips, in the font that prints it.
QSizeF Misura(const FontStampa& font, const QString& testo);
double Larghezza(const FontStampa& font, const QString& testo);
// The distance from the top of the text cell to the baseline.
double Ascendente(const FontStampa& font);

} // namespace CaratteriStampa
