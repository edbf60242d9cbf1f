#pragma once

// The two checks that keep an installation workable: the primary keys of an employer's archives, and the
// global setup archive of the data folder.

#include "platform/Esito.h"

#include <QString>

// Gives a primary key to the tables of the employer's archives 04, 05, 07 and 06 that lack one, telling the
// user of each; a table whose values the key refuses is reported for the support service and left as it
// is. True when a table lacked its key (added or not) or an error ended the check; False when every table
// had its key. A missing ARC04 is passed over, a missing ARC06 ends the check silently, a missing ARC05 or
// ARC07 ends it with the opening box; a listed table the archive does not hold is left to the upgrade.
bool VerificaChiaviErogante(int codice);

// Makes sure the data folder holds ArchSet.mdb, copying the program folder's one when it is missing; says
// so when there is nothing to copy or the copy fails.
void VerificaArchSet();

// A key refused for duplicate values (engine codes 1555 and 2067).
bool ChiaveDuplicata(const Errore& e);
// The box of a table left without key because of duplicate values (error 3022), naming table and file.
void MostraChiaveDuplicata(const QString& tabella, const QString& percorso);
