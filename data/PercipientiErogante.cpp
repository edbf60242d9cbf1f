#include "data/PercipientiErogante.h"

#include "data/Utilita.h"
#include "platform/Servizi.h"

#include <QDir>

using namespace Qt::StringLiterals;

bool Archivio04Aperto(int codErog, const QString& letti)
{
    // No employer has no 04: none is named.
    if (codErog <= 0) {
        Servizi::messaggi().avviso(u"Nessun erogante selezionato!"_s);
        return false;
    }
    if (cnARC04.aperta() || !cnARC04.percorso().isEmpty())
        return true;
    Servizi::messaggi().errore(u"Il file %1 non è stato aperto alla scelta dell'erogante: %2. Scegliere di nuovo "
                               u"l'erogante quando il file è di nuovo disponibile."_s.arg(
                                   QDir::toNativeSeparators(PercorsoArchivio(codErog, 4)),
                                   letti.isEmpty() ? u"i percipienti non possono essere letti"_s : letti));
    return false;
}

bool PercipientiLetti(int codErog, const std::function<Esito()>& leggi)
{
    if (!Archivio04Aperto(codErog))
        return false;
    if (const Esito e = leggi(); !e) {
        MostraErrore(0, e.errore());
        return false;
    }
    return true;
}
