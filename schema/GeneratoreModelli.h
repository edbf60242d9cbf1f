#pragma once

// Makes the template and shipped databases of the program folder from the table catalogue, and a first
// data folder: used by the tool varnel-modelli at build time and by the test fixtures.

#include "platform/Esito.h"
#include "schema/Catalogo.h"

#include <QString>

namespace GeneratoreModelli {

// The schema label of a version text "M.m.r": major, ".", minor and revision as two digits each
// ("2.0.3" -> "2.0003").
QString EtichettaVersione(const QString& versione);
// The label of the running program.
QString EtichettaProgramma();

// The folder of the municipality data files known to the build (comuni.csv, stati-esteri.csv,
// aggiornamento.txt).
QString CartellaComuniPredefinita();

// The folder of the layout models (*.Lay) known to the build.
QString CartellaModelliPredefinita();
// Copies the layout models into the folder "Modelli" of the program folder.
Esito CopiaModelliStampa(const QString& dirProgramma, const QString& cartellaModelli = CartellaModelliPredefinita());

// The folder of the pictures of the prints (*.jpg) known to the build.
QString CartellaImmaginiPredefinita();
// Copies those pictures into the folder "Immagini" of the program folder.
Esito CopiaImmaginiStampa(const QString& dirProgramma, const QString& cartellaImmagini = CartellaImmaginiPredefinita());

// Writes one database of the catalogue into `percorso`, replacing the file, with its seed rows.
// The municipalities database reads its rows from `cartellaComuni`.
Esito CreaDatabase(const Catalogo::Database& db, const QString& percorso, const QString& cartellaComuni = {});
// Writes it in the shape it had at the label `etichetta` (Catalogo::AllaVersione): an employer archive at a
// step label, a general database at its own version, whose table Versione then holds the label. At the
// program's label the file is what CreaDatabase writes; at "0" it holds nothing a step or a block made.
Esito CreaDatabaseAllaVersione(const Catalogo::Database& db, const QString& etichetta, const QString& percorso,
                               const QString& cartellaComuni = {});

// Writes every template and shipped database, the layout models and the pictures into the program folder `dir`,
// then the first data folder
// `dir`/Dati with employer 1, and points user 1 of KovSetup.mdb at it.
Esito GeneraCartellaProgramma(const QString& dir, const QString& cartellaComuni = CartellaComuniPredefinita());

// A data folder made from the templates of program folder `dirProgramma`: ArchErog.mdb with employer 1,
// ArchSet.mdb and the archives 001ARC04, 001ARC05 and 001ARC07.
Esito CreaCartellaDati(const QString& dirProgramma, const QString& dirDati);

// The files every program folder holds after GeneraCartellaProgramma (without the data folder).
QStringList FileProgramma();

} // namespace GeneratoreModelli
