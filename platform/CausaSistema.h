#pragma once

// The system's error on a file (errno; GetLastError under Windows) in the program's words, the one wording of
// every message that says why a file of the data folder could not be made, opened or locked. With the file's path,
// what stands at it is looked at too: a folder in its place, a link to nothing.

#include <QString>

QString CausaSistema(int errore, const QString& percorso = {});
