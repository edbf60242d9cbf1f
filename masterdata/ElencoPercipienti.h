#pragma once

// What the worker list of the selection dialog shows: the workers of archive 04 that have a row of dates in
// archive 05, without the ceased ones unless asked, as rows "ROSSI MARIO - 00042" or "00042 - ROSSI MARIO".
// The rows are kept in code-unit order, the order in which the search compares them.

#include "platform/Esito.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Connessione;

enum class OrdinePercipienti : short { Alfabetico = 0, PerCodice = 1 };

struct PercipienteElenco {
    qint32 codice = 0;
    QString nome;   // surname and first name, each trimmed, joined by one blank
};

struct FiltroPercipienti {
    // The first day of the period: a worker whose termination (DP268) comes before it is ceased. None: nobody is.
    std::optional<QDate> inizioPeriodo;
    bool includiCessati = false;
    bool vuoto = false;   // list the workers whose name is blank too
};

// The first day of a month "yyyymm" (200907 gives 1 July 2009); nothing when it is not a date.
std::optional<QDate> InizioPeriodoElenco(const QString& periodo);

// The listed workers in code order: those of AnaDP (cn04) with a row in DateDP (cn05), filtered.
Risultato<QList<PercipienteElenco>> LeggiPercipientiElenco(const Connessione& cn04, const Connessione& cn05,
                                                           const FiltroPercipienti& filtro);

// A worker's row, the all-workers row, and the five-digit code a row stands for.
QString RigaPercipiente(OrdinePercipienti ordine, qint32 codice, const QString& nome);
QString RigaTuttiPercipienti(OrdinePercipienti ordine);
QString CodiceRigaPercipiente(OrdinePercipienti ordine, const QString& riga);

// The rows to show: the all-workers row first when asked, then the workers' rows in code-unit order.
QStringList RigheElencoPercipienti(const QList<PercipienteElenco>& percipienti, OrdinePercipienti ordine,
                                   bool rigaTutti);
