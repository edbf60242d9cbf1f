#pragma once

// Control characters of the Italian fiscal code (16 characters) and of the VAT number (11 digits).

#include <QString>

// Twice the digit, with the two digits of the result added when it reaches 10 (0..9 gives 0..9).
int CifraDoppia(int cifra);

// True when the control letter of a 16-character fiscal code, or the control digit of an 11-digit VAT
// number, is right. Only the control character is tested; any other length gives false.
bool VerificaCodiceFiscale(const QString& codice);
