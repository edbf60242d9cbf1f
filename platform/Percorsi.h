#pragma once

// Where the program keeps its files: the program folder (templates, shipped databases, Modelli, Immagini,
// BakFiles, ZipFiles) and a temporary folder of this run for work files.

#include <QString>
#include <QStringList>

namespace Percorsi {

// The program folder; set at start from the command line, else $VARNEL_PROGRAMMA, else the per-user
// application data folder.
QString CartellaProgramma();
void ImpostaCartellaProgramma(const QString& cartella);
// Resolves the program folder from the arguments ("--cartella-programma DIR") and the environment.
QString RisolviCartellaProgramma(const QStringList& argomenti);

// The read-only copy of the shipped files laid out by the build (next to the executable, "programma").
QString CartellaRisorse();
void ImpostaCartellaRisorse(const QString& cartella);

// A folder of this run for page files and pictures; removed at exit.
QString CartellaTemporanea();

// The extension of every database file of the system.
inline constexpr char16_t EstensioneDatabase[] = u".mdb";

} // namespace Percorsi
