#pragma once

// Whole employers: the row of AnaErog, its INAIL numbering rows and its archive set in the data folder are
// created, deleted and copied together. Each operation leaves the employer whole or absent: the rows go in one
// transaction on the given connection, committed only once the files are in place (or, for a deletion, set
// aside), and any failure puts the rows and the files back as they were.

#include "data/Database.h"

#include <QDate>
#include <QString>

namespace OperazioniErogante {

// Archive files already in the data folder for a free code (left by a failure, or copied by hand) are
// deleted only when the user says so: false when there are some and the answer is No.
bool ConfermaArchiviPresenti(int codice, const QString& titolo);

// The error of an employer whose hold cannot be had: another clerk's program has it open, a restore or a deletion
// of it runs, an interrupted restore of it waits for the next start, or its mark could not be asked (the text says
// which, in PresaErogante's words).
constexpr long ErroreInUso = 3045;

// Each operation holds the employer whose archives it writes or removes exclusive (PresaErogante, refused over an
// interrupted restore), from before its first change to its end, and refuses with ErroreInUso, touching nothing,
// when it cannot have it within the busy timeout.

// Row n with the values a new employer gets (the program's version label in s20), and its archives 04, 05
// and 07 from their templates, in place of any left under the code.
Esito CreaErogante(const Connessione& cn, int codice, const QString& utente, const QDate& giorno);

// The row, its RiepINAILNew rows and every archive file of the code. Refused also while a connection of the
// program holds one of the files: its own program lets go of the employer first.
Esito EliminaErogante(const Connessione& cn, int codice);

// Row t as a copy of row s (s08 and d10 for t), s's numbering rows under t, and every archive file of s
// copied under t through SQLite, so that a file open on another connection is read consistently; any archive
// left under t is replaced. The source's mark is held shared meanwhile.
Esito DuplicaErogante(const Connessione& cn, int sorgente, int destinazione, const QString& utente,
                      const QDate& giorno);

// Clears what an interrupted deletion or duplication left in the data folder: a duplication's copies, and a
// deletion's files set aside, removed when their employer is no longer listed and put back when it still is.
void RimuoviArchiviAccantonati();

} // namespace OperazioniErogante
