#include "printing/CaratteriStampa.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace CaratteriStampa {

QString Famiglia(const QString& nome)
{
    const QString n = nome.trimmed();
    if (n.compare(u"Arial"_s, Qt::CaseInsensitive) == 0)
        return u"Liberation Sans"_s;
    if (n.compare(u"Courier new"_s, Qt::CaseInsensitive) == 0)
        return u"Liberation Mono"_s;
    if (n.compare(u"Times New Roman"_s, Qt::CaseInsensitive) == 0)
        return u"Liberation Serif"_s;
    return n;
}

QFont Font(const FontStampa& font)
{
    QFont f(Famiglia(font.nome));
    // Whole twips are fine enough: 1/20 of a point. Within what a page can show, before the conversion.
    double twip = std::round(static_cast<double>(font.dimensione) * TwipPerPunto);
    if (!(twip >= 1.0))
        twip = 1.0;
    twip = std::min(twip, AltezzaMassima);
    f.setPixelSize(static_cast<int>(twip));
    f.setBold(font.grassetto);
    // Unhinted outlines: the same advances on the screen image, the printer and the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    f.setKerning(false);
    return f;
}

QSizeF Misura(const FontStampa& font, const QString& testo)
{
    const QFontMetricsF m(Font(font));
    return {m.horizontalAdvance(testo), m.height()};
}

double Larghezza(const FontStampa& font, const QString& testo) { return Misura(font, testo).width(); }

double Ascendente(const FontStampa& font) { return QFontMetricsF(Font(font)).ascent(); }

} // namespace CaratteriStampa
