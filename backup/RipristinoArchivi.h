#pragma once

// Putting a backup set back without ever losing the live archives: every member is decompressed into a
// staging folder and verified, the live files get safety copies of their own run, and only then are the
// employers database merged and the files swapped, all or nothing. A marker file in the data folder lets the
// next start undo a restore that was killed midway.

#include "backup/OperazioniArchivi.h"

#include <QList>
#include <QString>

// 1: the whole set of ListaFile, with the extract merged into the employers database; 3: the attendance
// archive ARC09 alone.
bool DecomprimiInsieme(ContestoOperazione& ctx, int modo);
// The INAIL numbering of the employer's extract (ListaFile(0) = NNNARC01) back into RiepINAIL.
bool RecuperaNumerazioneINAIL(ContestoOperazione& ctx);

// Undoes every restore of the data folder that stopped before its end (live files back from their safety
// copies, each checked first against the marker), and says so; one that cannot be put back yet keeps its marker
// and is tried again at the next start, one that cannot be undone at all (a safety copy missing or damaged) says
// how to get out. A restore whose holder is alive, on any computer, is left alone and said; one whose holder is
// dead is taken over. A restore killed after it was sealed is complete: its employer goes into `completati`, for
// ConcludiRipristinoCompletato once the employers database is open. Call before any archive of the folder is
// opened. Returns how many it undid. `nonDisponibili` gets the archives (or safety copies) it found held or could not
// read, which its words have named: nothing more need be said of them at this start.
int AnnullaRipristiniInterrotti(const QString& cartellaDati, QList<int>* completati = nullptr,
                                QStringList* nonDisponibili = nullptr);
// Ends a restore found complete at the start as a whole run ends: work copies removed, archives verified and
// upgraded, then its marker removed, and says so, naming as the run does each archive it replaced as damaged, empty
// or cut short and where this program's BakFiles keep it (its safety copies judged as the run judges them). False
// when the verification failed: the marker stays and the employer stays refused until a later start completes it.
bool ConcludiRipristinoCompletato(int codErog);
// After the archive check that follows a restore: the restore is over (marker removed, lock let go) when the
// check ran without error; otherwise the marker stays for the next start, which completes it. Until then other
// clerks' saves into the employer are refused, and a kill is completed, check included, at the next start.
void ConcludiControlloRipristino(int codErog, bool controlloRiuscito = true);
// The archive check after a restore of the employer (ControlloIndici), then ConcludiControlloRipristino; the
// check's boxes are shown once the restore has let go of its lock and the employer's mark. True when the check ran
// without error.
bool ControllaRipristino(int codErog);

// The line a refused restore or import ends its words with: "Erogante 001: archivi come prima."
QString TestoArchiviComePrima(const QString& nnn);
// The same where a read the system refused stopped it: the set in `cartella` stays as it was too, to be tried again.
QString TestoArchiviECopiaComePrima(const QString& nnn, const QString& cartella);

// An archive the last DecomprimiInsieme wrote over that was damaged (SQLite found no database or damage in it), or
// empty or cut to SQLite's header at most (`troncato`, DimensioneSenzaPagine), by its name in the data folder.
struct ArchivioSostituito {
    QString nome;
    bool troncato = false;
};
// Those archives of the last complete DecomprimiInsieme (or the last restore a start completed), judged on the files as
// they were, kept among its safety copies (UltimaCartellaSicurezza()): each read whole once by SQLite's quick check,
// beside the run's writes or the start's archive check.
QList<ArchivioSostituito> UltimiArchiviDanneggiati();
// The lines naming each of `archivi` of the employer, replaced as damaged, or empty or cut short, and where the file as
// it was is kept, in the safety folder `sicurezza`.
QStringList TestoArchiviSostituiti(int codErog, const QList<ArchivioSostituito>& archivi, const QString& sicurezza);

// The safety folder of the last DecomprimiInsieme (in the data folder while the run lasts, then in BakFiles), for the
// caller and the tests.
QString UltimaCartellaSicurezza();
