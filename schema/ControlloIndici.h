#pragma once

// The verification and upgrade run: the key check of the employers' archives every thirty days, the versioned
// upgrade steps each employer's archive set has not passed yet, and the additions of the three general
// databases (employers, global setup, work). An employer's archives are upgraded in place through SQLite: the
// employers database and the employer's archives in one connection (the archives attached to it), every step
// in one transaction under an exclusive lock, verified before the commit. A hot journal is rolled back before
// anything is read, another clerk's committed writes are never lost (a busy archive is waited for, then
// refused), and the employer's archives are upgraded all or none.

#include "data/Database.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class Avanzamento;

namespace AggiornaVersioni {

// What a step is given: its employer, the program folder, the upgrade's connection (the employers database
// as its main schema, each archive of the employer that exists attached under its own schema, all inside the
// employer's one transaction) and, for the two steps that change the employers database, their run flag.
struct ContestoPasso {
    int codErog = 0;
    QString cartellaProgramma;
    Connessione cnErog;           // the employers database: schema main
    QMap<int, QString> schemi;    // archive number -> its schema on cnErog ("a04"), only for the archives there
    QString schemaModello;        // the template TirvoGen4.mdb, read only, when attached
    bool passoEseguito = false;   // the step already did its work for an earlier employer of this run

    QString archivio(int numero) const;   // path of archive `numero` in the data folder
    // Archive `numero` on the connection, its statements naming its schema; no connection when it is missing.
    Connessione connessione(int numero) const;
};

// Opens the upgrade's connection of one employer into `contesto`: the data folder's employers database, the
// archives of `numeri` that exist, and the template when `modello`. Nothing is locked yet.
Esito ApriArchiviPassi(ContestoPasso& contesto, const QList<int>& numeri, bool modello);

enum class EsitoPasso {
    Fatto,      // its changes are in place
    NonFatto,   // nothing to do here (a missing archive, the run flag set)
    Fallito,    // an error, already shown in its own box
};

using FunzionePasso = std::function<EsitoPasso(const ContestoPasso&)>;

struct Passo {
    QString nome;              // "Aggiorna2_0021"
    float soglia = 0;          // runs when above the employer's version
    QString etichetta;         // written into AnaErog.s20 when done
    bool precedente = false;   // runs only when the older steps are asked for
    QList<int> archivi;        // archive numbers it changes
    int flag = 0;              // 1 or 2 for the steps with a run flag
    FunzionePasso esegui;      // empty until the step is registered
};

// The 43 steps in gate order. Tests may replace the functions.
QList<Passo>& TabellaPassi();
// Registers the function of a step by name; false when the table has no such step.
bool RegistraPasso(const QString& nome, FunzionePasso funzione);
// Every step has its function (until then the employer phase is skipped).
bool PassiCompleti();

// A version label read as the upgrade reads it: the leading number with "." as the decimal point; Null,
// empty or no number is 0.
double LeggiVersione(const QVariant& testo);

// The work folder where an older version upgraded copies; what a run killed there left is removed.
QString CartellaAggiornamento();

// One run: keys of the selected employers (0: all) when due or forced, the steps of each employer (the older
// ones too when asked), the general blocks and the version rewrites. True when the run got to its end and
// every selected employer with steps to run was upgraded.
bool ControlloIndici(int codErog, bool forzaVerifica, bool aggiornaPrecedenti, Avanzamento* avanzamento = nullptr);

} // namespace AggiornaVersioni
