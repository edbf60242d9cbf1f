#pragma once

// The steps on one employer's backup set that the backup, restore, export, import and INAIL drivers chain:
// the test, creation and refresh of the disk label, and the copy of the compressed archives between the
// program folder's "ZipFiles" and a backup folder. Each step shows its own message when it fails.

#include "backup/OperazioniArchivi.h"

#include <QString>

#include <functional>

// The result of TestEtichetta.
enum EsitoEtichetta : int {
    EtichettaAssente = 0,         // none, of no known kind (with the kind compared), or an error
    EtichettaPropria = 1,         // the employer's own (of the chosen kind and month when compared)
    EtichettaAltroErogante = 2,   // only another employer's; ErogEtichetta holds its code
    EtichettaNonConforme = 3,     // the employer's own, of another kind or month
    MeseIncongruente = 4,         // backup only: monthly copy of a month other than the auxiliary table's
    EtichettaNegata = 5,          // there, but closed to this account (its box shown)
};

// Tests the label of CodErogElab in the folder of path box `casella` (0 the operation's, 1 the origin). A
// restore (`perRipristino`) compares the label with the chosen kind and month only, without the month check
// against the live archive (which has moved on since a monthly set was made).
int TestEtichetta(ContestoOperazione& ctx, bool controllaTipo, int casella, bool perRipristino = false);
// Writes the employer's label in the folder of txtPercorso(0), asking first unless `silenzioso`. The question waits
// with the backup folder let go (ChiediSenzaCartella). False, with `negata` (when given) set, when the clerk answered
// No.
bool CreaEtichetta(ContestoOperazione& ctx, bool silenzioso, bool* negata = nullptr);
// Rewrites date and version of the employer's label in the folder of txtPercorso(0).
bool AggiornaEtichetta(ContestoOperazione& ctx);
// Whether the folder of txtPercorso(0) holds a set of the employer from before this backup: members of it beside a
// label this backup did not write.
bool InsiemePrecedente(const StatoOperazioniArchivi& s);
// A backup of the employer that gave up before its swap: the label it wrote into a folder that held none of it is
// removed, under the folder's mark (taken again when a question let it go), so that no label stands there without a
// set. A label another copy wrote or replaced meanwhile stays.
void TogliEtichettaCreata(ContestoOperazione& ctx);

// The member of archive `numero` (NNNARCnn.zdt) of the employer's set in the folder of txtPercorso(0), whatever stands
// at its name: its path, empty when the set has none, and what tells it from a member that later takes its place.
struct MembroDellInsieme {
    QString percorso;
    QString identita;
};
MembroDellInsieme MembroInsieme(const StatoOperazioniArchivi& s, short numero);

// The backup folder of txtPercorso(0) held for the backup or the export of the employer in hand, so that one of
// them at a time writes a set there: the mark ".CopiaInCorso.lck" in the folder, exclusive, taken with the busy wait.
// False, after the box that names the folder, when another program's copy keeps it beyond the wait (or the mark
// cannot be made there). True when the state already holds it.
bool PrendiCartellaCopia(ContestoOperazione& ctx);
// Lets the folder go (the mark's file removed).
void LasciaCartellaCopia(StatoOperazioniArchivi& s);
// A question to the clerk with the backup folder let go while the box waits, and taken again after it: another
// clerk's copy never waits on a box here. False when `domanda` gives false, or when the folder cannot be had again.
bool ChiediSenzaCartella(ContestoOperazione& ctx, const std::function<bool()>& domanda);
// The backup folder of txtPercorso(0) held shared while a restore or an import reads the employer's set there, from
// before its members are listed until they are copied into "ZipFiles": several may read one set at once, and no
// backup or export writes it meanwhile. A backup or an export writing there is waited for the busy wait, then the
// reading is refused in words that name the folder; where the mark cannot be made (a folder this account may only
// read, a read-only file system) the set is read unmarked, each member's identity noted for LasciaLetturaInsieme;
// any other mark that cannot be asked is said with its file. False after the box that says why; true when the state
// already holds the folder, or when there is no folder.
bool PrendiCartellaInLettura(ContestoOperazione& ctx);
// The end of the reading, the folder let go: why the set read cannot be trusted (a set read unmarked whose members
// are no longer those listed, by identity, size or time), or empty.
QString LasciaLetturaInsieme(StatoOperazioniArchivi& s);
// Lets the folder go without looking at it.
void LasciaCartellaInLettura(StatoOperazioniArchivi& s);
// Why the member at `percorso` cannot be read as a file (a folder, a link to nothing, a FIFO, a file this account
// may not read), in words that follow a colon; empty when it can.
QString DifettoFileMembro(const QString& percorso);

// The mark's file in a backup folder.
QString SegnoCartellaCopia(const QString& cartella);

// Copies the employer's compressed archives: 1 backup, 2 restore, 3 INAIL recovery, 4 export. Any other
// mode does nothing and gives true. The backup's set takes the place of the earlier one only once every member,
// under a temporary name in the folder, has been read back against the work copy it was made from
// (StatoOperazioniArchivi::ImpronteCopie); otherwise the earlier set and its label stay as they were, and the box
// says why.
bool CopiaFiles(ContestoOperazione& ctx, int modo);

// The space estimate of a copy out: true when the free blocks are fewer than the blocks of the compressed
// total plus the last index of the list.
bool SpazioForseInsufficiente(qint64 byteLiberi, qint64 byteBlocco, qint64 totaleCompressi, int ultimoIndice);

// The folder "ZipFiles" of the program folder.
QString CartellaZipFiles();
