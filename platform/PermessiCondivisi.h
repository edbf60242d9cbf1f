#pragma once

// What the program makes in a shared folder (the data folder, a set folder, a new year's folder, a folder the clerk
// chose for an export) is made through CreaFile or CreaCartella, for the clerks' group whatever the making account's
// umask, so that another clerk's account reads it and can go on from it. A file or folder is never given another
// file's mode, and at no moment carries more access than it ends with; all of it is settled before any content is
// written:
// - where the folder carries a default ACL, a file is created 0660 (a folder 0770) and the ACL decides;
// - where the folder is group-writable, a file gets the folder's group and group read and write (a folder: group
//   rwx, and the setgid bit where the folder has it), and no world bits, also in a folder every account may write;
// - elsewhere it is made as the system makes it (0666, a folder 0777, less the umask);
// - a file that takes another's place (also by a rename of a file written under a temporary name) gets the mode,
//   group and ACL of the one it replaces, less its world bits where the folder is group-writable or has a default ACL.
// The marks (platform/SegnoPresenza.h) hold no data and stay open to every account: they are not made here.
//
// What cannot be given (a group the account is not in, a file system without owners) is left as the system made it.

#include <QString>

class QFile;

namespace PermessiCondivisi {

// Creates the file `percorso` (nothing must have that name) and opens it for writing: its descriptor, -1 with errno
// set. `sostituisce`: the file it is to replace (by a rename), whose access it takes when that one is there.
[[nodiscard]] int CreaFile(const QString& percorso, const QString& sostituisce = {});
// The same into `file` (its name), opened for writing.
[[nodiscard]] bool ApriNuovo(QFile& file, const QString& sostituisce = {});
// Creates the folder `percorso` (its parent must be there); false, errno set, when it cannot be made.
[[nodiscard]] bool CreaCartella(const QString& percorso);
// Copies `sorgente` into the new file `nuovo` made by CreaFile; a copy that fails is removed, errno set.
// `letturaFallita`, when given, says whether what failed was the opening or a read of `sorgente`.
[[nodiscard]] bool CopiaFile(const QString& sorgente, const QString& nuovo, const QString& sostituisce = {},
                             bool* letturaFallita = nullptr);
// Whether the folder carries a default ACL.
bool HaAclPredefinita(const QString& cartella);

// Whether reading `percorso` is refused for its access (EACCES, EPERM): a file that is there and whole, which only
// the office can open to this account. Not so for a file that is missing or that reads.
bool LetturaNegata(const QString& percorso);
// The words for a file that cannot be read for its access, and what to do.
QString TestoAccessoNegato(const QString& percorso);
// The same as a cause within a sentence ("... non può essere concluso ora: <causa>. ...").
QString CausaAccessoNegato(const QString& percorso);

// Whether writing into the file at `percorso` is refused for its access: this account may read it, not change it.
// Asks the system without opening the file, so that the locks this process holds on it stay.
bool ScritturaNegata(const QString& percorso);
// The words for a file that can be read but not written, and what to do; and the same as a cause.
QString TestoScritturaNegata(const QString& percorso);
QString CausaScritturaNegata(const QString& percorso);

// What keeps the program from a file it needs: something that is no file in its place (a folder, a special file,
// a link to nothing), a file (or its folder) this account may not read, or, with `scrittura`, one it may read but
// not write. Such a file is whole and is left as it is: never called damaged or missing, never replaced. Empty
// when none of these holds, a missing file included. Opens nothing.
QString CausaFileInutilizzabile(const QString& percorso, bool scrittura = false);
// The same as a message: the file, the cause and what to do.
QString TestoFileInutilizzabile(const QString& percorso, bool scrittura = false);

// Why the folder `cartella` could not be made, as a cause within a sentence: something that is no folder in its
// place, a parent folder that is missing, or one where this account may not make folders (and what to do).
QString CausaCartellaNonCreata(const QString& cartella);

// Why the file `percorso` could not be made, or put in the place of the one of that name, the system having answered
// `errore` (errno; GetLastError under Windows), as a cause within a sentence ("Impossibile creare il file <percorso>:
// <causa>."): something that is no file in its place, its folder missing or one where this account may not make
// files (and what to do), a file of that name there that this account may not replace; else the system's error in
// the program's words. Said of the file the clerk asked for, whatever temporary name it was being written under.
QString CausaFileNonScritto(const QString& percorso, int errore);

} // namespace PermessiCondivisi
