#pragma once

// Getting one employer's archives ready for a backup set: the list of its files, their compaction, the work
// copies and the archive extract of its rows of the employers database.

#include "backup/OperazioniArchivi.h"
#include "data/Database.h"

#include <QString>
#include <QStringList>

// 1: the data folder's NNNARC*.mdb, whatever stands at each name (ArchivioInservibile tells); 2: the set members
// NNNARCnn.zdt of the backup folder. False with fewer than two files; with 2, false after a box naming the folder
// and the members missing when the folder lacks any of those every backup writes (MembriSempre).
bool PreparaFiles(ContestoOperazione& ctx, int modo);
// Compacts every listed archive of the data folder; false when any failed (the others are still compacted, unless
// another clerk held one). No room for a compaction stops it there after the one box that says so, and sets `spazio`
// when given: the next archive would find no more. With presenzeDanneggiate given, an attendance archive SQLite finds
// damaged stops it there, without a box, and sets it. With illeggibile given, any archive SQLite finds damaged or
// whose read the system refused (or its safety copy's) stops it there without a box: illeggibile gets the words that
// name the file and say so (a read error as a read error, never damage).
bool CompattaFiles(ContestoOperazione& ctx, bool* presenzeDanneggiate = nullptr, bool* spazio = nullptr,
                   QString* illeggibile = nullptr);
// 1: work copies and the extract; 4: work copies only; 2: the history marks in the live ARC04. A failure of modes 1
// and 4 is said in a box naming the file and why: no room on the data folder's disk with the folder, the room needed
// and free, and `spazio` set when given (the next copy would find none either). With illeggibile given, a read the
// system refused or damage SQLite found (of an archive, a work copy, the employers database) is said there instead,
// in the words that name the file. False also, with nothing said, when the employers database has no row of him.
bool PreparaCopia(ContestoOperazione& ctx, int modo, QString* illeggibile = nullptr, bool* spazio = nullptr);

// The numbers of the members every backup of an employer writes (the extract 01 and archives 04, 05, 07): a set
// without any of them is not whole. The others (06, 08, 09, 10, 24, 77) only some employers or copies have.
const QStringList& MembriSempre();

// The names in the folder that stand for a member of the employer's set (NNNARCnn.zdt, any case, nn a number a set
// holds), whatever stands under them (a folder, a link to nothing, a FIFO included), in name order.
QStringList MembriInsieme(const QString& cartella, const QString& nnn);

// The files of the folder whose whole name matches the expression, case aside, in name order.
QStringList FileCome(const QString& cartella, const QString& espressione);
// The same of every name, whatever stands at it (a folder, a special file, a link to nothing included).
QStringList VociCome(const QString& cartella, const QString& espressione);

// The words of the first of the listed archives (NNNARCnn, of the data folder) that the program cannot read as a file:
// something else at its name, or a file closed to this account (PermessiCondivisi::TestoFileInutilizzabile). Empty
// when each is a file it can read.
QString ArchivioInservibile(const QStringList& voci);

// The columns of a table in the file's order; empty when there is no such table, an error when they cannot be read.
Risultato<QStringList> ColonneTabella(const Connessione& cn, const QString& tabella);
// Adds every row of `righe` to the table, writing the columns `nomi` from the row's fields of the same names
// (values bound). A name the rows lack is an error.
Esito InserisciPerNome(const Connessione& cn, const QString& tabella, const QStringList& nomi, const Recordset& righe);
// A name between double quotes, as SQL writes an identifier.
QString IdentificatoreSql(const QString& nome);

// A floppy path: its first two characters are exactly "A:". No path of this platform is one.
bool SuDischetto(const QString& percorso);

// The employer code as it is written in names and messages: "007".
QString CodiceTre(int codice);
