#pragma once

// The day-kind colours of the attendance grids and of their colour legend (VB values &HBBGGRR).

#include "platform/Vb.h"

#include <QDate>

#include <optional>

namespace ColoriGiorno {

constexpr Vb::Colore Feriale = Vb::ColoreSistemaSfondoFinestra;   // a weekday: the window background
constexpr Vb::Colore Festivo = 0xC0FFFF;                           // a holiday on a weekday
constexpr Vb::Colore Domenica = 0xC0C0FF;                          // a Sunday that is not a holiday
constexpr Vb::Colore DomenicaFestiva = 0xC0FFC0;                   // a Sunday that is a holiday
constexpr Vb::Colore Editabile = 0x80C0FF;                         // an editable column (annual grid)

// The colour a day's column takes: none for a weekday that is not a holiday (the column stays as it is).
std::optional<Vb::Colore> ColoreColonna(const QDate& data);
// The day's kind as its colour, Feriale included.
Vb::Colore Colore(const QDate& data);

} // namespace ColoriGiorno
