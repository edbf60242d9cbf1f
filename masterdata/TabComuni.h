#pragma once

// The municipality list and its search over the table Comuni of TirvoComuni.mdb (program folder, read only):
// the queries, always with bound values, and the reading of one load of the list.

#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What the search dialog hands to the list; an empty text takes no part in the search.
struct CriteriComune {
    QString Codice;
    QString Comune;      // contained in the name or in either alternative name
    QString Provincia;
    QString CAP;

    bool vuoti() const { return Codice.isEmpty() && Comune.isEmpty() && Provincia.isEmpty() && CAP.isEmpty(); }
};

// A SELECT on Comuni with its bound values in order.
struct InterrogazioneComuni {
    QString sql;
    QVariantList parametri;
};

// One load of the list.
struct ElencoComuni {
    // Codice, Comune, Provincia, CAP, Aliquota, Comune1, Comune2 as texts (Null as ""), in name order.
    QList<QStringList> righe;
    // The date of the data, "dd/mm/yyyy"; nothing when Aggiornamento has no row.
    std::optional<QString> aggiornamento;
};

namespace TabComuni {

// The columns of a row, in the order of the grid's columns 1 to 7.
inline constexpr int NumeroColonne = 7;

// The list's own query: the municipalities whose name or alternative names contain the filter, or all of them
// when it is empty.
InterrogazioneComuni QueryElenco(const QString& cercaComune);
// The search: the parts of the criteria that are not empty, joined by AND. Empty criteria select every row.
InterrogazioneComuni QueryRicerca(const CriteriComune& criteri);

// Opens the database (GetADOcn shows its own box when it cannot), reads the rows and the date of the data,
// and closes it again. A failure comes back for the common error box.
Risultato<ElencoComuni> Leggi(const InterrogazioneComuni& interrogazione);

} // namespace TabComuni
