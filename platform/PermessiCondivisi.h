#pragma once

// What the program makes in a shared folder (the data folder, a set folder) is made for the clerks' group, whatever
// the making account's umask, so that another clerk's account reads it and can go on from it:
// - a new file or folder takes the folder's group (the folder's setgid bit gives it, or it is given where the account
//   belongs to that group); where the folder is group-writable it gets group read and write (a folder: group rwx,
//   its setgid bit kept) and no world bits; elsewhere its group and world bits are only cut to what the folder gives;
// - a file that replaces another takes the mode and group of the one it replaces;
// - a folder that carries a default ACL decides alone: nothing is changed over it.
// The marks (platform/SegnoPresenza.h) hold no data and stay open to every account: they are not made here.
//
// Nothing here fails a caller: what cannot be given (a group the account is not in, a file system without owners)
// is left as the system made it.

#include <QString>

namespace PermessiCondivisi {

// A file or folder just made, adapted to the folder it is in.
void AdattaAllaCartella(const QString& percorso);
// `nuovo`, about to take the name `destinazione`: the access of the file there, else that of the folder.
void AccessoPerDestinazione(const QString& nuovo, const QString& destinazione);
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

} // namespace PermessiCondivisi
