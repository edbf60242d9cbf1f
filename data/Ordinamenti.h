#pragma once

// Worker sort orders of the reports. A definition is a row of TabOrdEla in the employer's archive 04, one per
// report procedure number: up to three levels, each a worker data field (DP) through TabOEPar of TirvoTab.mdb
// in the program folder, a final key (the worker code when Dett is "C", else the name) and a direction
// (ascending when Cres is "C"). The build writes one row per worker into Ordinamenti of KovTMP.mdb (on cnTMP)
// and reads it back sorted. The Libro Unico print asks for procedure 10.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>

#include <array>
#include <optional>

// The description of the order that a build returns beside its list. Element [L - 1] is level L.
struct InfoOrdinamento {
    // How many level keys the last worker of the build had (not the levels of the definition).
    short NumLivelli = 0;
    std::array<short, 3> DPLivello{};      // the DP number of each level that gave a key
    std::array<QString, 3> NomeLivello;    // its description (Deco of CampiDP)
    std::array<short, 3> CodLivello{};     // the level codes of the definition
    // "Per codice " or "Alfabetico ", then "Crescente" or "Decrescente".
    QString DescrOrdinamento;
};

// Every number to 0, every text empty.
void AzzeraOrdinamento(InfoOrdinamento& info);

// The workers of archive 04 in the order of the definition of the procedure (its last two digits: 107 reads
// definition 7), as five-digit codes without separator; empty when there is none.
// Workers: procedures 1-3, 5-7 and 16 take the processed workers (Flst) only; 10, 13, 14, 20 and 107 take every
// worker, or the processed ones when soloElaborati; any other procedure has no workers. elencoPerc (five digits
// a worker, empty: no restriction) narrows them. Level keys come from the tables of archive 05.
// A missing definition and an empty choice of workers are warnings (unless silenzioso), preceded by
// "Erogante " + erogante + a new line when erogante is given; a failure shows the common error box, or comes back in
// `errore` without a box when that is given (a caller that says it in a box of its own). Damage SQLite meets in an
// archive is that archive's (DannoArchivio). Every one of them returns an empty list.
QString CreaOrdinamenti(short numeroProcedura, const QString& pathArc04, InfoOrdinamento& info,
                        const QString& elencoPerc, const QString& pathArc05, bool soloElaborati = false,
                        const std::optional<QString>& erogante = std::nullopt, bool silenzioso = false,
                        std::optional<Errore>* errore = nullptr);

// With more than one employer in elencoErog (three digits each) the worker list becomes every worker of AnaDP
// on the connection (an archive 04), in table order; otherwise it stays as it is. A failure leaves the list as
// it was and comes back as an error, without a box.
[[nodiscard]] Esito ElencoCodiciDipendenti(const QString& elencoErog, QString& elencoPerc, const Connessione& cnArc04);

// The sortable key of a number field: the value times 100, rounded on its decimal digits, as 16 digits with
// leading zeros (123.45 gives "0000000000012345"); a negative value is "-" and the nines' complement of those
// digits, so that negatives sort before every other key and by value among themselves.
QString ChiaveNumericaOrdinamento(double valore);
