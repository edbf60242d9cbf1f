#pragma once

// The swap by which a backup's new set takes the place of the employer's earlier set in a set folder, recoverable
// from any point a kill can leave.
//
// Before the swap the new set lies whole beside the earlier one: every member as NAME.nuovo, read back. Then the
// list NNNcopia.elenco names the members of both sets, and the new label, stamped, is written as NNNcopia.txt.nuovo:
// that label is what says the new set is whole. From there on the swap only goes forward: the earlier members aside
// as NAME.vecchio, the new ones into their names, the label into its name, then the earlier members and the list
// removed. The earlier label stays under its name until the new one replaces it in one rename.
//
// A swap found unfinished is ended by Completa, only under the set folder's mark held exclusively: forward where the
// new label is there with every member it names, otherwise back to the earlier set and its label. Either way the
// folder then holds the members of one set and that set's label.

#include <QString>
#include <QStringList>

namespace ScambioInsieme {

// The new label under its temporary name, and the list of the two sets, of the employer in the folder.
QString EtichettaNuova(const QString& cartella, int codErog);
QString Elenco(const QString& cartella, int codErog);

// What an interrupted backup of the employer left in the folder (one listing of the folder): nothing; only new
// members or a list not yet in place, beside the earlier set as it was (Avanzi); or a swap begun and not ended, its
// list or its new label there (Interrotto), a set that cannot be read as one until a holder of the folder's mark ends
// it.
enum class Tracce { Nessuna, Avanzi, Interrotto };
Tracce TracceInterruzione(const QString& cartella, int codErog);

// What the folder holds after a completion or a swap.
enum class Esito {
    Niente,       // no swap to end (what a backup stopped before its swap left is removed)
    Nuovo,        // the new set and its label
    Precedente,   // the earlier set and its label
    Fallito,      // the swap stays unfinished (`perche` says why); the next holder of the mark ends it
};
struct Completamento {
    Esito esito = Esito::Niente;
    QString perche;
};

// Ends a swap of the employer found unfinished, or removes the new members of a backup stopped before its swap.
// Only under the folder's mark held exclusively; nothing of another employer is touched.
[[nodiscard]] Completamento Completa(const QString& cartella, int codErog);

// The list of the swap a backup is about to make: the new set's member names (each written and read back as
// NAME.nuovo) and the employer's members now in the folder. Empty, or why it could not be written.
[[nodiscard]] QString ScriviElenco(const QString& cartella, int codErog, const QStringList& nuovi);

// Whether the employer's label stands aside under NNNcopia.txt.vecchio with none under its name: what an earlier
// version of the program left when a kill stopped its swap, keeping no list of which member was whose. Such a folder
// holds no set that can be told whole; the next backup of the employer there replaces what is left.
bool EtichettaLasciataDaParte(const QString& cartella, int codErog);

// A backup that gives up before its new label is written: its new members and its list removed, the earlier set as
// it was.
void Rinuncia(const QString& cartella, int codErog);

} // namespace ScambioInsieme
