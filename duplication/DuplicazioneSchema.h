#pragma once

// The duplication by schema (Tipo 12): a stored schema applied through the copy engine to every chosen
// employer but the current one, each target stamped in AnaErog inside its transaction; and its report
// KovErroriDup of the protected pay items that table 11 kept.

#include "duplication/SchemiDuplicazione.h"

#include <QDate>
#include <QStringList>

#include <functional>

class Avanzamento;
class TirvoDE;

namespace Duplicazione {

// The run. `avanzamento` is the progress window (none in tools); `rapporto` builds and shows the report
// when the user asks for it. Its own errors are shown as "Error n (...) in procedure DuplicazioneAutomatica of
// Form KovFrmDuplica"; the targets before a failing one stay done, the failing one is rolled back.
void DuplicazioneAutomatica(StatoOperazioniArchivi& stato, const QString& testoCombo, int codiceCorrente,
                            const QString& titolo, Avanzamento* avanzamento,
                            const std::function<void(const QString& versione, const QStringList& voci)>& rapporto,
                            MotoreDuplicazione motore = {});

// The run's error box: "Error n (description) in procedure DuplicazioneAutomatica of Form KovFrmDuplica".
void ErroreDuplicazioneAutomatica(const Errore& errore);

// MSGElaborazione emptied, then "Schema duplicazione: " and the name, then a row per kept item ("005-12"):
// the target as "005 - " and its name (the code alone when the employer is gone), "Voce Protetta non
// duplicata" and the item.
Esito PreparaRapportoDuplicazione(TirvoDE& de, const QString& versione, const QStringList& voci,
                                  const Connessione& eroganti);

// The detail rows of a page of KovErroriDup, and its pages for `righe` rows (at least one).
inline constexpr int RighePaginaRapporto = 50;
int PagineRapporto(int righe);

// Writes KovErroriDup into the current job from the rows of MSGElaborazione.
void ScriviKovErroriDup(const Recordset& righe, const QString& proprietario, const QDate& oggi);

// The owner's name of the installation: application VARNEL, section "Installazione", key "Proprietario".
QString ProprietarioInstallazione();

// The report over MSGElaborazione of `de`, in the preview window.
Esito MostraKovErroriDup(TirvoDE& de);

} // namespace Duplicazione
