#pragma once

// The compaction of one archive (CompattaDatabase, data/Database.h) telling besides whether it failed for lack of
// room, so that an operation compacting several archives stops at the first.

#include <QString>

// As CompattaDatabase; `spazio` (when given) tells that the disk or the temporary store had no room for a step of it
// (its box has named the folder short of room, with the figures).
bool CompattaDatabase(const QString& cartella, const QString& nome, bool* occupato, bool* danneggiato, bool* spazio);
