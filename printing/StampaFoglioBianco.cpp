#include "printing/StampaFoglioBianco.h"

#include "printing/Anteprima.h"
#include "printing/CEDLibroUnico.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/StampaLibroUnico.h"

#include "data/Database.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"

using namespace Qt::StringLiterals;

void StampaFoglioBianco(bool conCausali)
{
    if (!InizializzaStampaPresenze())
        return;
    LavoroCorrente().Titolo = u"Foglio presenze in bianco"_s;
    // The model draws the whole empty sheet and opens its page.
    if (!AccodaModello())
        return;
    // No month: the day numbers without weekdays.
    CEDLibroUnico foglio;
    foglio.StampaIntestazioneGiorni(QDate());
    if (conCausali) {
        // No period and no worker: every printable reason of the table.
        float riga = 6.7f;
        if (const Esito e = foglio.StampaGrigliaCausali(riga, cnARC04, false, 0); !e) {
            LavoroCorrente().ChiudiFileStampa();
            MostraErrore(0, e.errore());
            return;
        }
    }
    FinePagina();
    if (const std::optional<DocumentoStampa> documento = ApriAnteprima())
        MostraAnteprima(*documento);
}

void MenuStampaFoglioBianco(bool conCausali, short codErogante)
{
    // The sheet without the legend reads nothing of an employer.
    if (conCausali && !Archivio04Aperto(codErogante, u"le causali non possono essere lette"_s))
        return;
    if (InizializzaStampa(-1))
        StampaFoglioBianco(conCausali);
}
