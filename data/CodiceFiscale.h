#pragma once

// The Italian fiscal code (16 characters) and VAT number (11 digits): control characters, the code computed
// from a person's data, the check of a typed code against those data and the search for another worker
// who holds the same code.

#include "platform/Esito.h"

#include <QDate>
#include <QString>

// Twice the digit, with the two digits of the result added when it reaches 10 (0..9 gives 0..9).
int CifraDoppia(int cifra);

// True when the control letter of a 16-character fiscal code, or the control digit of an 11-digit VAT
// number, is right. Only the control character is tested; any other length gives false.
bool VerificaCodiceFiscale(const QString& codice);

// The fiscal code of a person: surname and name letters (only A-Z count, after upper-casing), year, month
// letter, day (plus 40 when the sex is "F" or "f"), the municipality code as given, the control letter.
// An invalid birth date gives the empty text.
QString CalcolaCodiceFiscale(const QString& cognome, const QString& nome, const QDate& nascita,
                             const QString& sesso, const QString& codiceComune);

// Whether a typed fiscal code may be kept: true for codes shorter than 16 characters (nothing to check),
// otherwise true only when it is exactly the code computed from the data. The birth date is "dd/mm/yyyy";
// the municipality of birth is looked up by name and province (a province empty or "EE" is not used).
// With `mostra` a wrong code or wrong data are explained in a warning box; `aggiunta` closes the mismatch
// box (such as "(C.F. Erogante)"). When the municipalities database cannot be read the result is an error
// for the caller to report, never a verdict.
Risultato<bool> ControllaCodiceFiscale(bool mostra, const QString& codice, const QString& cognome,
                                       const QString& nome, const QString& dataNascita, const QString& sesso,
                                       const QString& comune, const QString& provincia, const QString& aggiunta);

// A tax code or VAT number as it is stored and compared: without any blank (clerks copy it in groups) or character
// that shows nothing (a soft hyphen, a zero-width space, a control, a variation selector, a Hangul filler a pasted
// text carries), and in capitals. Cut to a box's length only after that (PrimiCaratteri).
QString FormaCodiceFiscale(const QString& testo);

// The code of another worker of the current employer (cnARC04) holding the fiscal code, both codes taken in
// their form (FormaCodiceFiscale), or -1. A failure is shown in the procedure's error box and gives -1.
qint32 TestaPresenzaCodFisc(qint32 codDipendente, const QString& codiceFiscale);
