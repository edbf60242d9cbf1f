#pragma once

// The data folder of a new year and the folder of a processing month: both are a copy of the data folder's
// databases (every employer's, or the chosen ones' and employer 1's) into another folder. Nothing is put in
// place until every copy is written and checked, so a failure leaves no half folder behind.

#include "backup/OperazioniArchivi.h"

#include <QString>
#include <QStringList>

namespace CartelleAnno {

// Needed plus this margin above the free space gives the warning.
inline constexpr double MargineSpazio = 100.0 * 1024 * 1024;

// What the window shows in Frame4 for the new-year (4) and the month folder (8).
struct ParametriCartella {
    QString utente;          // lblNY(5)
    QString origine;         // lblNY(6)
    QString proposta;        // txtPercorso(3)
    QStringList file;        // the source's *.mdb, by name, case aside
    double necessario = 0;   // bytes
    double libero = 0;       // bytes free where the new folder goes
    bool spazioInsufficiente() const { return necessario + MargineSpazio > libero; }
    QString necessarioMB() const;   // lblNY(8), "#,###.00"
    QString liberoMB() const;       // lblNY(9)
};

// The folder with its last four characters replaced by their number plus one ("...\2024" -> "...\2025";
// "C:\Dati" -> "C:\1").
QString PropostaNuovoAnno(const QString& dirDati);
ParametriCartella CalcolaParametri(int tipo, const QString& dirDati, int utente, const QString& voceMese);
// Free bytes of the drive of the folder, or of its nearest existing parent when it is not there yet.
double SpazioLiberoDestinazione(const QString& cartella);

// The 15 backup subfolders of a new-year folder: "01-gennaio" .. "12-dicembre", "13-Tredicesima",
// "14-Quattordicesima", "Storico annuale".
QStringList SottoCartelleBackup(int anno);

// Copies the listed files of stato.CartellaOrigine into `nuova` (the chosen employers' and employer 1's
// archives, every file without a numeric prefix), prunes the new employers database to the copied employers
// and, when asked, makes the backup subfolders. With `nuovoAnno` the copy must hold a valid data folder.
// True when everything was done; on false nothing of the destination has changed. An archive SQLite finds damaged
// or cut short, or that is no file the program can read (something else at its name, a file closed to this account),
// is not copied, and `danneggiati` (when given) gets its words, each file once, for the caller's box.
bool CreaNuovaCartella(StatoOperazioniArchivi& stato, ProgressoOperazioni& progresso, const QString& nuova,
                       bool nuovoAnno, QStringList* danneggiati = nullptr);

// Button 5 (Tipo 4) and button 8 (Tipo 8).
Esito CreaNuovoAnno(ContestoOperazione& contesto);
Esito CreaCartellaMese(ContestoOperazione& contesto);

} // namespace CartelleAnno
