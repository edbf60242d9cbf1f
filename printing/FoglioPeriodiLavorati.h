#pragma once

// The worked-periods workbook of the DL86/88 form: one worker's periods of consecutive worked days in a year,
// written as "Esportazioni/Mod8688b-<worker code>.xlsx" in the program folder. There is no Excel to drive: the
// workbook, labels included, is written whole with libxlsxwriter and put in place in one step.

#include "platform/Valore.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

// One period of consecutive worked days, always within one month (a one-day period has equal dates).
struct PeriodoLavorato {
    QDate inizio;
    QDate fine;
    bool operator==(const PeriodoLavorato&) const = default;
};

// One month of the worker's attendance: its key "mm/yyyy" and the day cells g01..g31.
struct MesePeriodi {
    Valore chiave;
    std::array<Valore, 31> giorni;
};

// The periods of the months in their order. A day is worked when its cell, trimmed, is not empty (hours and
// reason characters alike); an empty or Null cell ends the open period, and so does the month's last day.
// A filled cell past the month's last day (31 April) is no date and is skipped; a month whose key is no
// "mm/yyyy" gives nothing.
QList<PeriodoLavorato> PeriodiLavorati(const QList<MesePeriodi>& mesi);

// What the DL86/88 run hands to the export.
struct DatiFoglioPeriodi {
    Valore codiceDipendente;
    Valore cogd;
    Valore nomd;
    Valore cofi;
    Valore rags;          // the employer's name
    QList<MesePeriodi> mesi;
};

// The room of the sheet: 35 periods in A/C and 35 in E/G, rows 9 to 43.
inline constexpr int PeriodiPerFoglio = 70;
// The longest workbook name accepted, folder included.
inline constexpr int LunghezzaMassimaNomeFoglio = 210;

// "<program folder>/Esportazioni/Mod8688b-" + the worker code as "000" + ".xlsx".
QString NomeFileFoglioPeriodi(const Valore& codiceDipendente);

// Writes the workbook of the worker for `anno` and opens it with its program through the desktop service.
// Reports its own errors and warnings through the message service; the path written, or "" when nothing was
// written. The caller's run goes on either way.
QString EsportaFoglioExcel(const DatiFoglioPeriodi& dati, int anno);
