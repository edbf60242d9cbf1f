#pragma once

// The copy engine of the duplication between employers, shared by the run by hand and the run by schema, the
// two copy methods and the rules that are plain range copies.
//
// Per target the engine opens the target's ARC04, attaches the source ARC04 as "origine" and the employers
// database as "eroganti" (before the transaction), runs every step in one transaction and rolls the target back
// on the first error. Every bound reaches the SQL as a bound parameter; only table and column names of the
// catalogue are written into the statements.

#include "backup/OperazioniArchivi.h"
#include "duplication/RegoleDuplicazione.h"
#include "duplication/TabellaDuplicazione.h"

#include "data/PresaErogante.h"

#include <QList>
#include <QVariantList>

#include <array>
#include <memory>

namespace Duplicazione {

// A range condition: "WHERE ..." with its bound values, on the key column unqualified, so that it reads the
// same on the target's table and on the attached source's.
struct Condizione {
    QString testo;
    QVariantList parametri;
};

// The numeric range of a key: between the numbers (`Val`) of From and To.
Condizione TraNumeri(const QString& chiave, const QString& da, const QString& a);

// A table or column name quoted for SQL.
QString NomeSql(const QString& nome);

// Deletes the target's rows of W and inserts the source's rows of W in one statement, by the target's column
// names (an empty W: the whole table).
Esito CopiaIntervalloSql(const Connessione& destinazione, const QString& tabella, const Condizione& w);
// Deletes the target's rows of `cancella`, then adds the source rows of `sorgente` one by one, by the target's
// column names, in the order of the source's columns `ordine` (empty: the order stored).
Esito CopiaIntervalloRighe(const Connessione& destinazione, const QString& tabella, const Condizione& cancella,
                           const Condizione& sorgente, const QString& ordine = {});

// The plain range-copy rules, as data: table i, its table name and key.
RegolaDuplicazione RegolaIntervalloSql(int tabella, const QString& nome, const QString& chiave,
                                       GenereChiave genere = GenereChiave::Numero);
RegolaDuplicazione RegolaIntervalloRighe(int tabella, const QString& nome, const QString& chiave);
RegolaDuplicazione RegolaTabellaIntera(const QString& nome);

Esito RegolaTabella2(const ContestoDuplicazione& c, const IntervalliTabella& r);    // TabIRPEF per NuTa
Esito RegolaTabella7(const ContestoDuplicazione& c, const IntervalliTabella& r);    // TabTrascodifica
Esito RegolaTabella22(const ContestoDuplicazione& c, const IntervalliTabella& r);   // first row of TabMalattiaGen

// Table 7's keys: every character from the code of From's first character to that of To's first.
QStringList ChiaviCarattere(const QString& da, const QString& a);

// One step of a target: the rule of `tabella` with its ranges; an inactive step only counts (an unticked box).
struct PassoDuplicazione {
    int tabella = -1;
    IntervalliTabella intervalli;
    bool attivo = true;
};

class MotoreDuplicazione {
public:
    MotoreDuplicazione();

    Connessione sorgente;       // cnARC04
    QString percorsoSorgente;   // PathARC04
    Connessione eroganti;       // cnErog
    QString percorsoEroganti;   // ArchErog.mdb of the data folder
    int codiceSorgente = 0;     // the current employer, whose archive is the source
    Limiti limiti;
    bool perSchema = false;
    QStringList* vociProtette = nullptr;
    // The rule of each table (from TabellaDuplicazione); a null rule copies nothing.
    std::array<RegolaDuplicazione, NumeroTabelle> regole;
    // After each step, copied or not (the progress).
    std::function<void()> dopoPasso;

    // The source of the program's runs: the connected ARC04 and the employers database, `codice` the current
    // employer.
    void usaArchiviCorrenti(int codice);

    // One target, `percorso` its ARC04: the steps, then `finale` (the stamp of the run by schema) in the same
    // transaction. A target that cannot be opened is an error too (GetADOcn has shown its box).
    Esito duplica(int codice, const QString& percorso, const QList<PassoDuplicazione>& passi,
                  const std::function<Esito(const Connessione&)>& finale = {});

    // The tables whose first range failed the range test, in index order.
    QList<int> nonDuplicate() const;

private:
    std::array<bool, NumeroTabelle> saltate_{};
};

// "Tabelle non duplicate (intervallo non valido): " and the captions; empty for none.
QString RigaNonDuplicate(const QList<int>& tabelle);

// The source employer and every chosen target held shared, in ascending order, within the usual wait and refused
// over an interrupted restore, from before a run's first write to its last: a restore of any of them runs wholly
// before or after the run, while a clerk who only has one open goes on. Null, once the clerk has been told which
// employer could not be had and why, when one cannot be.
std::unique_ptr<PreseEroganti> PreseDuplicazione(const StatoOperazioniArchivi& stato, int codiceCorrente,
                                                 const QString& titolo);

// What the panel holds when "&Duplica" is pressed.
struct SceltaDuplicazione {
    std::array<bool, NumeroTabelle> spuntate{};
    std::array<IntervalliTabella, NumeroTabelle> intervalli;
    bool nessuna() const;
};

// The run by hand (Tipo 0): the refusals, the question, every chosen employer but `codiceCorrente`, the progress
// and the closing box. `pulisci` tells whether the panel is cleared (after a complete run or a No). An error
// comes back for the window's catch-all box, after the failing target was rolled back.
Esito DuplicazioneAMano(ContestoOperazione& contesto, const SceltaDuplicazione& scelta, int codiceCorrente,
                        const QString& titolo, bool& pulisci);

} // namespace Duplicazione
