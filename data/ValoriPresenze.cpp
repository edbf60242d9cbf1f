#include "data/ValoriPresenze.h"

#include "platform/Vb.h"

#include <algorithm>
#include <cmath>

ChiavePeriodo PeriodoCorrente;
short CodErogCorrente = 0;

ValoreGiorno::ValoreGiorno(const QString& cella) : testo_(cella)
{
    vuoto_ = std::all_of(cella.cbegin(), cella.cend(), [](QChar c) { return c.isSpace(); });
    // "8," and ",5" are numbers: the editor stores a typed "8." and ".5" so.
    if (!vuoto_)
        valore_ = Vb::NumeroItaliano(cella, &numero_, Vb::FormaNumero::VirgolaAlMargine);
}

QString TestoSingolo(double valore)
{
    const auto singolo = static_cast<float>(valore);
    if (std::isnan(singolo) || std::isinf(singolo))
        return QString::number(static_cast<double>(singolo));
    QString testo = QString::number(static_cast<double>(singolo), 'g', 7).toUpper();
    testo.replace(u'.', u',');
    return testo;
}
