#pragma once

// The doors that read the current employer's archive 04, which his pick opened (cnARC04): the attendance windows,
// the worker's general data, the print's worker selection, the attendance imports, the prints of his reasons; and
// those that read his workers' dates in his 05 besides. A door that cannot read them says why in one box and goes no
// further: nothing is shown or written that it could not read.

#include "data/Database.h"

#include <QString>

#include <functional>

// Whether codErog is an employer whose 04 was opened at his pick (one found busy then is opened again by its first
// read). Otherwise one box and false: no employer chosen, or the 04 named with what cannot be read from it
// (`letti`, the workers unless said).
[[nodiscard]] bool Archivio04Aperto(int codErog, const QString& letti = {});
// Archivio04Aperto, then `leggi`, the door's read of his workers from the 04; a failed read is said in one box in
// the 04's words (damage with the employer's restore, a read the disk refused as a read error). True when read.
[[nodiscard]] bool PercipientiLetti(int codErog, const std::function<Esito()>& leggi);
// A door's read of the employer's 05: `leggi` on the 05 opened now with nothing said. Why it cannot be opened or read,
// naming the 05; a read the system refused meanwhile is the 05's read error, never damage.
[[nodiscard]] Esito LettoDal05(int codErog, const std::function<Esito(const Connessione& cn05)>& leggi);
// The workers' dates and codes of a 05 (DateDP, CodiciDP), read through as the general data shows them.
[[nodiscard]] Esito LeggiDateECodici(const Connessione& cn05);
