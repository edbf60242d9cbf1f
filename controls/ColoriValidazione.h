#pragma once

// The validation colours (VB values &HBBGGRR): a box's back colour is its verdict, kept as the integer and
// compared later, so they stay integers and become QColor only to paint.

#include "platform/Vb.h"

namespace ColoriValidazione {

inline constexpr Vb::Colore ColoreValido = 0xC0FFC0;          // valid (maybe reformatted)
inline constexpr Vb::Colore ColoreNonValido = 0x8080FF;       // not valid: the box keeps the focus
inline constexpr Vb::Colore ColoreObbligatorio = 0xC0C0FF;    // required and empty
inline constexpr Vb::Colore ColoreCodFiscErrato = 0xC0FFFF;   // fiscal code / VAT of the right length, wrong check
inline constexpr Vb::Colore ColoreSfondoFinestra = Vb::ColoreSistemaSfondoFinestra;   // optional and empty

} // namespace ColoriValidazione
