#pragma once

// The worker import: one employer's workers created from the data rows of a worker workbook, each row in one
// transaction over archives 04, 05 and 07, each row's outcome written back into the workbook.

#include "backup/OperazioniArchivi.h"
#include "duplication/FoglioPercipienti.h"
#include "platform/Esito.h"

#include <QMap>
#include <QString>

// The counts and the save of one run.
struct RiepilogoImportazione {
    int analizzati = 0;
    int importati = 0;
    int nonImportati = 0;
    int giaImportati = 0;   // rows of an earlier run whose worker the employer holds: passed over, not analysed
    QString percorso;                            // the workbook
    Risultato<QString> salvataggio{QString()};   // the file holding the results, or why it was not saved
};

// The summary box text, lines separated by a carriage return alone.
QString TestoRiepilogoImportazione(const RiepilogoImportazione& r);

// The side file beside the workbook where each committed row's result is kept until the workbook is saved.
QString PercorsoEsitiInCorso(const QString& percorsoCartella);

class ImportazionePercipienti {
public:
    static constexpr char16_t NessunErogante[] = u"Nessun erogante selezionato!";
    static constexpr char16_t TroppiEroganti[] = u"Troppi eroganti selezionati!";
    static constexpr char16_t FileMancante[] = u"Il file specificato non esiste o non è disponibile!";

    // The checks of the button: one employer, an existing file. A failure shows its box and gives false.
    static bool ControlliIngresso(const StatoOperazioniArchivi& stato, const QString& percorso,
                                  const QString& titoloFinestra);

    // The run on employer `codErog` of the current data folder. `progresso` advances per row (may be null).
    // Shows the invalid-workbook box or the summary; returns the counts (nullopt when the workbook was refused).
    static std::optional<RiepilogoImportazione> Esegui(int codErog, const QString& percorso,
                                                       ProgressoOperazioni* progresso);
};

// The entry of button 7 under Tipo 6.
Esito ImportaPercipientiExcel(ContestoOperazione& contesto);
