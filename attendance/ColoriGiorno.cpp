/*
 * Maps a date to its day-kind colour, testing the holiday-Sunday case first so it is not taken for
 * a plain holiday or Sunday.
 */
#include "attendance/ColoriGiorno.h"

#include "data/Utilita.h"

namespace ColoriGiorno {

std::optional<Vb::Colore> ColoreColonna(const QDate& data)
{
    const bool festivo = IsFestivo(data);
    const bool domenica = data.dayOfWeek() == Qt::Sunday;
    if (domenica && festivo)
        return DomenicaFestiva;
    if (festivo)
        return Festivo;
    if (domenica)
        return Domenica;
    return std::nullopt;
}

// A weekday that is not a holiday gives Feriale instead of no colour.
Vb::Colore Colore(const QDate& data) { return ColoreColonna(data).value_or(Feriale); }

} // namespace ColoriGiorno
