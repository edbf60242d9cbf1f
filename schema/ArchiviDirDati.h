#pragma once

// What makes a folder a data folder beyond the names of its files: each of the five files of the data set is an
// archive holding its own tables. The check of a folder the clerk picks in the options, before it is taken.

#include <QString>

// The first file of the data set in the folder that is not its archive: not an SQLite database, or without its
// tables (AnaErog in ArchErog.mdb, GlobSetup in ArchSet.mdb, AnaDP in 001ARC04.mdb, and the tables archives 05
// and 07 have held since their templates). Each is opened read only, so nothing is written into the folder, not
// even a journal. Empty when all five hold their tables; a missing file is FileMancanteDirDati's to name.
QString FileNonArchivioDirDati(const QString& cartella);
