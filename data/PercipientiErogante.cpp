/*
 * Guards the reads that a screen makes of the current employer's archives. Archivio04Aperto checks
 * that an employer is chosen and that cnARC04 is open or at least has a path. PercipientiLetti
 * runs its read only after that check and shows any failure in the common error box. LettoDal05
 * opens archive 05 for the one read and compares the refused-read counter of AttesaArchivi before
 * and after it.
 */
#include "data/PercipientiErogante.h"

#include "data/AttesaArchivi.h"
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
    // A connection that has a path but is not open counts as available here.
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

Esito LettoDal05(int codErog, const std::function<Esito(const Connessione& cn05)>& leggi)
{
    const QString percorso = PercorsoArchivio(codErog, 5);
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    const Esito letto = [&]() -> Esito {
        Errore errore;
        const Connessione cn05 = ApriConnessione(percorso, &errore);
        if (!cn05.aperta())
            return Esito::errore(errore);
        return leggi(cn05);
    }();
    // A changed counter means a read of this 05 was refused during the call. That error replaces
    // the read's own result, even a success.
    if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
        return Esito::errore(AttesaArchivi::ErroreLetturaRifiutata(percorso));
    return letto;
}

Esito LeggiDateECodici(const Connessione& cn05)
{
    // DateDP is read before CodiciDP, and the first failure stops the reading.
    for (const QString& tabella : {u"DateDP"_s, u"CodiciDP"_s})
        if (Esito e = cn05.leggi(u"SELECT * FROM %1"_s.arg(tabella), {}, [](const QVariantList&) { return true; }); !e)
            return e;
    return {};
}
