#pragma once

// The attendance exchange file: one fixed record of 130 bytes (cp1252, CR LF at the end) per worker, reason
// and day that holds something, and its export of one month.

#include "platform/Esito.h"

#include <QByteArray>
#include <QString>

class Avanzamento;

// One record, field by field. Positions from 1:
//   1-8 date yyyymmdd, 9-13 employer, 14-18 worker, 19-25 reason character and six blanks (seven blanks for
//   hours), 26-27 reason code, 28-32 whole hours, 33-34 hundredths (left-aligned), 35-128 blanks, 129-130 CR LF.
struct TracciatoLU {
    static constexpr int Lunghezza = 130;

    QString data;            // yyyymmdd
    qint32 codErog = 0;
    qint32 codDipendente = 0;
    QString carattere;       // the reason character, empty for an hours record
    qint32 codi = 0;
    qint32 ore = 0;          // whole hours
    QString centesimi = QStringLiteral("00");

    // The 130 bytes; an error when a field does not fit its width or has no cp1252 byte.
    Risultato<QByteArray> record() const;
};

// "007LU-202404.txt" for employer 7 and April 2024.
QString NomeFileLU(short codErog, const QString& periodoAAAAMM);

// The record of one day cell, or an empty array when the cell writes nothing (blank, or a number equal to 0).
// A negative number, or one too large for the hours field, is an error naming worker, reason and day.
Risultato<QByteArray> RecordGiornoLU(short codErog, const QString& periodoAAAAMM, qint32 codDipendente,
                                     qint32 codi, int giorno, const QString& cella);

// Writes the month's exchange file into `cartella` from GesPresenzeLU of PathARC09: rows with a non-zero
// total, by worker and reason, each day with something. Shows "Nessun dato da esportare!" when no row
// qualifies, the closing message when done, the common error box on failure. The file is replaced only when
// complete. True when the file was written.
bool EsportaPresenzeLU(short codErog, const QString& periodo, const QString& periodoAAAAMM,
                       const QString& cartella, Avanzamento* avanzamento = nullptr);

// The menu's "&Esporta su Gestione Presenze": confirmation, choice of the destination folder, then the export
// of month/anno (periodoAAAAMM is the period selector's own text) for employer codErogante.
void MenuEsportaPresenze(short codErogante, int mese, int anno, const QString& periodoAAAAMM,
                         Avanzamento* avanzamento = nullptr);
