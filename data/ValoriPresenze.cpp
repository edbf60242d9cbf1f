/*
 * Holds the month and employer shared by the attendance code, reads a day cell as blank, number or
 * text, counts a month key's days and writes a total as a single-precision number.
 */
#include "data/ValoriPresenze.h"

#include "data/Utilita.h"
#include "platform/Vb.h"

#include <algorithm>
#include <cmath>

ChiavePeriodo PeriodoCorrente;
short CodErogCorrente = 0;

ValoreGiorno::ValoreGiorno(const QString& cella) : testo_(cella)
{
    // An empty cell, or one of only white space, is blank and keeps the value 0.
    vuoto_ = std::all_of(cella.cbegin(), cella.cend(), [](QChar c) { return c.isSpace(); });
    // "8," and ",5" are numbers: the editor stores a typed "8." and ".5" so.
    if (!vuoto_)
        valore_ = Vb::NumeroItaliano(cella, &numero_, Vb::FormaNumero::VirgolaAlMargine);
}

int GiorniDelPeriodo(const ChiavePeriodo& periodo)
{
    bool okMese = false, okAnno = false;
    const int mese = periodo.left(2).toInt(&okMese);
    const int anno = periodo.mid(3).toInt(&okAnno);
    // "02/2024" gives 29; "2/2024" or "13/2024" give 31.
    return periodo.size() == 7 && periodo.at(2) == u'/' && okMese && okAnno && mese >= 1 && mese <= 12
               ? GiorniMese(mese, anno)
               : 31;
}

QString TestoSingolo(double valore)
{
    // The float cast keeps only the digits a single value holds, so 7.33 gives "7,33".
    const auto singolo = static_cast<float>(valore);
    if (std::isnan(singolo) || std::isinf(singolo))
        return QString::number(static_cast<double>(singolo));
    QString testo = QString::number(static_cast<double>(singolo), 'g', 7).toUpper();
    testo.replace(u'.', u',');
    return testo;
}
