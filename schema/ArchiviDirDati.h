#pragma once

// What makes a folder a data folder beyond the names of its files: each of the five files of the data set is an
// archive holding its own tables. The check of a folder the clerk picks in the options, before it is taken.

#include <QString>

// The first file of the data set in the folder that is not its archive: no regular file (a FIFO, a device, a
// folder, or a link to one, in place of an archive or of the journal or log SQLite keeps beside it; named at
// once, before any file is opened), not an SQLite database, or without its tables (AnaErog in ArchErog.mdb,
// GlobSetup in ArchSet.mdb, AnaDP in 001ARC04.mdb, and the tables archives 05 and 07 have held since their
// templates). Each archive is read from a private copy of its bytes, its journal and its WAL log, taken under
// its shared lock: a journal left by a killed save is rolled back in the copy, and nothing is created or
// changed in the folder. Empty when all five hold their tables; a missing file is FileMancanteDirDati's to name.
QString FileNonArchivioDirDati(const QString& cartella);
