#pragma once

// A month's attendance filled from the workers' weekly timetables (TabellaOraria, in AnaDP): the reading of the
// timetable, the month and the worker's eligibility, the day rule, and the two users of them: the compilation
// of many workers straight into archive 09 (CompilaPresenze, declared with the other attendance operations)
// and the schema import of the monthly window, which fills one grid row.

#include "attendance/MainGesPre.h"
#include "platform/Esito.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Avanzamento;
class Connessione;
class Recordset;

// The hours of a timetable value h.mm (the decimals are minutes) in hundredths of an hour, computed on whole
// hundredths so that no floating-point noise enters: 7.30 gives 750, 7.20 gives 733, 7.75 (75 minutes) 825.
qint64 CentesimiOreGiorno(double valore);
// Hundredths of an hour as a day cell shows them, decimal comma and no trailing zeros: "8", "7,5", "7,33".
QString TestoOre(qint64 centesimi);

// The timetable of one worker as the compilation uses it.
struct TabellaOraria {
    std::array<qint64, 8> centesimi{};   // [1] Monday .. [7] Sunday, from n29..n35; [0] unused
    double settimana = 0;                 // n36: above 0, the worker has a timetable
    double destinazione = 0;              // n37: the reason that receives the hours
    bool festivi = false;                 // O3: holidays are filled too
};
// From the row r of an AnaDP recordset; missing values read as 0 and false.
TabellaOraria LeggiTabellaOraria(const Recordset& rs, int r);

// Hiring (DP267) and termination (DP268): set only when the text reads as a date.
struct DateRapporto {
    std::optional<QDate> assunzione;
    std::optional<QDate> cessazione;
};
// The worker's row of DateDP (archive 05); no row: neither date.
Risultato<DateRapporto> LeggiDateRapporto(const Connessione& cn05, qint32 dipendente);

enum class Idoneita { Compilabile, AssunzioneMancante, AssuntoDopo, CessatoPrima };
// Whether the month "mm/yyyy" can be compiled for the worker.
Idoneita IdoneitaMese(const DateRapporto& date, const ChiavePeriodo& periodo);

// The day texts of days 1 to 31 of the month "mm/yyyy" by the day rule; a day that stays empty, and a day past
// the month's last, is "".
QStringList GiorniDaOrario(const TabellaOraria& tabella, const DateRapporto& date, const ChiavePeriodo& periodo);

// Why the compilation passed a worker over, in the order the closing message lists them.
enum class MotivoEsclusione {
    NonTrovato,            // no AnaDP row
    SenzaCausale,          // n37 is 0 or less (every new worker)
    CausaleInesistente,    // n37 names a reason the employer's table does not hold
    AssunzioneMancante,
    AssuntoDopo,
    CessatoPrima,
};
struct EsclusoCompilazione {
    qint32 dipendente = 0;
    MotivoEsclusione motivo = MotivoEsclusione::NonTrovato;
    qint64 causale = 0;   // the unknown reason
};
// What a run did: how many workers got their row, and who was passed over and why.
struct RapportoCompilazione {
    int compilati = 0;
    QList<EsclusoCompilazione> esclusi;
};
// The closing message: "Operazioni eseguite." when every worker was compiled; otherwise that (or, with nothing
// compiled, "Nessun percipiente compilato.") and one line per reason naming the workers passed over, a line of
// its own for each unknown reason code.
QString TestoRapportoCompilazione(const RapportoCompilazione& rapporto);

// Compiles the month "mm/yyyy" for the workers in order: each compilable worker with a destination reason that
// the employer's table holds gets his row of that reason replaced (days past the month not named, empty days
// "0", totals by the reason's rules), his delete and insert in one transaction on one connection to archive 09.
// Workers without an AnaDP row, without a destination, with a reason the table does not hold or outside the
// month are passed over and listed. The rules are read from cnARC04. An error ends the run; the workers written
// before it keep their rows.
Risultato<RapportoCompilazione> CompilaPresenzeMese(const QList<qint32>& dipendenti, const ChiavePeriodo& periodo,
                                                    const QString& percorso05, const QString& percorso09,
                                                    Avanzamento* avanzamento);

// What the schema import of the monthly window gives for one worker.
struct SchemaOrario {
    bool trovato = false;     // the worker has an AnaDP row
    QString avviso;           // a refusal to show; empty when the schema was made
    short riga = 0;           // the grid row of the destination reason
    QStringList giorni;       // 31 texts as GiorniDaOrario
};
// Reads the worker's timetable (cnARC04) and dates (cn05) and checks them in the window's order; causali are
// the window's rules, whose Riga tells the destination's grid row.
Risultato<SchemaOrario> SchemaOrarioDipendente(const Connessione& cn05, qint32 dipendente,
                                               const ChiavePeriodo& periodo, const ArrayCausali& causali);
