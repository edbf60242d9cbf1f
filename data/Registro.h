#pragma once

// Documents open with the program the desktop associates with their kind.

#include <QString>

// False for a file name without an extension; otherwise the desktop opens the document (its path handed over
// as one argument, never joined into a command line), and the result says whether it started.
bool ApriConProgrammaAssociato(const QString& percorso);
