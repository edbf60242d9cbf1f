#pragma once

// The imports of a month's attendance into GesPresenzeLU of the current employer (archive PathARC09): the
// exchange file of the payroll package and the two outside layouts, with the dispatch by the employer's layout.
// All or nothing: one transaction holds the replacement of the selected month, the rows, the day cells and the
// totals, and it is committed before the closing message. Records that cannot be stored are counted and reported;
// a failure of the archive or of the file, or a file of which no record can be stored, leaves the month as it was.

#include <QString>

class Avanzamento;

struct EsitoImportazione {
    enum class Stato {
        NonImportato,   // nothing read: file too short, length question answered No, no layout
        Interrotta,     // the first record was not accepted
        Eseguita,       // committed (with or without record errors)
        NessunDato,     // no record could be stored: rolled back, the month as it was
        Fallita,        // rolled back after a failure, or the file could not be opened
    };
    Stato stato = Stato::NonImportato;
    int record = 0;            // records read
    int errori = 0;
    int primaRigaErrata = 0;   // 0 while there is none
    QString campoErrato;       // the field of the first erroneous record
};

// The exchange file (130-byte records) for the month periodoAAAAMM ("yyyymm", the period selector's text) of
// employer codErog.
EsitoImportazione ImportaPresenzeLU(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento = nullptr);
// Layout 3: text lines of 55 bytes; no employer in the file.
EsitoImportazione ImportaTracciato3(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento = nullptr);
// Layout 4: 323-byte records with the outside codes of employer (AnaErog.vasl of codErog, the current
// employer), worker (AnaDP.s14) and reason (TabCauPre.CodExt).
EsitoImportazione ImportaTracciato4(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento = nullptr);

// The import of the employer's layout (AnaErog.n14 on cnErog): 0 says that none was chosen, 2, 3 and 4 import,
// anything else and a missing employer do nothing.
EsitoImportazione ImportaDatiGP(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                Avanzamento* avanzamento = nullptr);
