#pragma once

// The save of the monthly attendance window: the grid's rows written into GesPresenzeLU of archive 09 for
// the month and each listed worker, and the month's totals recalculated, all in one transaction.

#include "attendance/GrigliaPresenze.h"
#include "attendance/MainGesPre.h"

#include "data/IstruzioneSqlite.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class Avanzamento;
class Connessione;

// The writing of one save: the grid's rows turned once into the values they store, and the statements prepared
// once on cn, then written for each worker (on cn, inside the caller's transaction) by full or partial replace as
// the two functions below describe. A row that cannot be written gives its error when a worker reaches it.
class ScritturaPresenze {
public:
    ScritturaPresenze(const Connessione& cn, const ChiavePeriodo& periodo, const QList<RigaPresenze>& righe);

    Esito completa(qint32 dipendente);
    Esito parziale(qint32 dipendente);

private:
    // One grid row as it is stored: the reason, the totals and the 31 days in UTF-8 (an empty day as "0").
    struct Riga {
        qint64 codi = 0;
        double ore = 0.0, giorni = 0.0;
        std::array<QByteArray, 31> celle;
        QList<int> piene;              // the days (0 to 30) that the grid fills, for the partial replace
        std::optional<Errore> errore;  // the reason or a total is not a number
        std::optional<Errore> erroreParziale;
    };
    void preparaRighe();
    void legaChiave(IstruzioneSqlite& st, int primo, qint32 dipendente, qint64 codi);

    Connessione cn_;
    ChiavePeriodo periodo_;
    QList<RigaPresenze> grezze_;
    QList<Riga> righe_;
    bool pronte_ = false;
    IstruzioneSqlite cancella_, inserisci_, inserisciParziale_, inserisciSeManca_;
    std::vector<IstruzioneSqlite> aggiorna_;   // the partial update of each grid row, prepared at its first use
};

// Replaces the worker's rows of the month by one row per grid row (on cn, inside the caller's transaction).
// Empty totals are written as 0 and empty days as "0". A code that is not a whole number is an error.
Esito SostituisciPresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                    const QList<RigaPresenze>& righe);

// Writes the grid's non-empty day cells into the worker's rows of the month (on cn, inside the caller's
// transaction): a stored row keeps its other days and totals; a missing row is inserted with its empty days as
// "0" and totals 0, also for a reason whose grid row is empty.
Esito SostituisciParzialePresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                            const QList<RigaPresenze>& righe);

enum class Sostituzione { Completa, Parziale };

// The workers of a list in the form of ElencoPerc (five digits each, no separator).
QList<qint32> DipendentiElenco(const QString& elencoPerc);

// The stored rows of one worker's month (all their columns, in code order) as one fingerprint: what a window
// loaded, to tell later whether another user saved the month since.
Risultato<QByteArray> ImprontaMeseDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente);

// Writes the rows for every worker of the list into the archive 09 at percorso09, in the list's order and the
// chosen replace, and recalculates the month's totals (of the one worker when ricalcoloDipendente is not 0,
// else of the whole month), in one transaction that holds the archive's write lock from its start. With
// percorso05 (the archive 05 of the workers' codes) a worker whose DP128 is "N" is ceased: a question names him,
// Yes skips him, No ends the writing there and keeps the workers before him. With caricato (the fingerprint of
// ricalcoloDipendente's month as the window loaded it) a month that another user saved since asks "Il mese è
// stato modificato da un altro utente dopo il caricamento. Sovrascrivere?": No writes nothing and returns false,
// Yes writes; after a save caricato holds the fingerprint of what was saved. Shows the progress "FOGLIO
// PRESENZE" while it runs. A failure rolls everything back, shows its box (the recalculation shows its own; a
// busy archive the busy message) and returns false. An empty list writes nothing and is a success.
bool SalvaPresenzeMese(const QString& percorso09, const ChiavePeriodo& periodo, const QList<qint32>& dipendenti,
                       qint32 ricalcoloDipendente, const QList<RigaPresenze>& righe, Avanzamento* avanzamento,
                       Sostituzione sostituzione = Sostituzione::Completa, const QString& percorso05 = {},
                       QByteArray* caricato = nullptr);
