#pragma once

// The frame every per-employer upgrade step follows, and the nine oldest steps (labels 1.2 to 1.804), which
// the driver runs only when the older steps are asked for (after a restore or an import). Each step checks
// what is already in place and passes over it, so a current archive goes through all nine unchanged.

#include "platform/Esito.h"
#include "schema/ControlloIndici.h"

#include <functional>
#include <optional>

namespace AggiornaVersioni {

// One step's work on the archives of one employer, inside the driver's transaction: the archive's schema, the
// error box.
class CornicePasso {
public:
    // `nome` is the step's procedure name ("Aggiorna1_6"); with `conCoda` the error box ends with
    // "\nErogante 007 - <nome>".
    CornicePasso(const ContestoPasso& contesto, QString nome, bool conCoda);

    QString codice() const;   // the employer in three digits
    QString percorso(int numero) const;

    // Works on archive `numero`: when `verifica` is set and the file is missing, returns `seManca` at once
    // and shows nothing. A missing archive not tested shows the opening box, then the step's box. Otherwise
    // runs `lavoro` on the archive's schema of the driver's connection.
    // Nothing: the archive's work is done; otherwise the step's result (Fallito after its box).
    std::optional<EsitoPasso> archivio(int numero, bool verifica, EsitoPasso seManca,
                                       const std::function<Esito(const Connessione&)>& lavoro) const;

    // Shows the step's error box and gives Fallito.
    EsitoPasso fallito(const Errore& e) const;

private:
    const ContestoPasso& contesto_;
    QString nome_;
    bool coda_;
};

EsitoPasso Aggiorna1_2(const ContestoPasso& c);
EsitoPasso Aggiorna1_3(const ContestoPasso& c);
EsitoPasso Aggiorna1_4(const ContestoPasso& c);
EsitoPasso Aggiorna1_5(const ContestoPasso& c);
EsitoPasso Aggiorna1_6(const ContestoPasso& c);
EsitoPasso Aggiorna1_7(const ContestoPasso& c);
EsitoPasso Aggiorna1_72(const ContestoPasso& c);
EsitoPasso Aggiorna1_800(const ContestoPasso& c);
EsitoPasso Aggiorna1_804(const ContestoPasso& c);

// The nine steps by procedure name, for the driver's table.
QList<QPair<QString, FunzionePasso>> PassiAntichi();

} // namespace AggiornaVersioni
