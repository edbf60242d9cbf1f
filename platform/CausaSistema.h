#pragma once

// The system's error on a file (errno; GetLastError under Windows) in the program's words, the one wording of
// every message that says why a file of the data folder could not be made, opened or locked. With the file's path,
// what stands at it is looked at too: a folder in its place, a special file, a link to nothing; and a file not found
// is said as the missing file where its folder is there, as a missing folder only where that is not.

#include <QString>

#include <exception>

class QFileDevice;

QString CausaSistema(int errore, const QString& percorso = {});

// Why a file's open, read or write failed, in the same words: the system's error `errore` (errno taken right after the
// failing call; 0 when there is none), else the kind of failure the file reports. Never the system's English text.
QString CausaFile(const QFileDevice& file, int errore);

// What stands at `percorso` where a file is expected, when it is no file: a folder, a special file (a FIFO, a
// socket, a device), a link to nothing. Empty for a file, and where nothing is. Opens nothing.
QString AlPostoDelFile(const QString& percorso);

// What stopped an operation that threw, in the same words: no memory for std::bad_alloc, the system's error of a
// failed call by its number (and of the file named by a filesystem error), else a fault of the program itself. Never
// what() (the library's English).
QString CausaEccezione(const std::exception& eccezione);
