#pragma once

// The mark of an archive's line of history: a random number kept in the SQLite header of the employer's attendance
// (09) and annual (10) archives, as the database's application id, so that every copy, VACUUM, VACUUM INTO and online
// backup carries it and no table holds it. An archive put in place (a restore, an import, one made from its template,
// a new or duplicated employer, a rebuild, a new year's or month's folder) gets a new one before it lands; the clerk's
// own work and the program's upkeep keep it. Two archives with one mark share their history since it was drawn:
// what the later one lacks of the earlier was taken out by the clerk's own work.
//
// 0 is no mark: an absent or zero mark equals no other mark, not even another absent one. The templates carry none.

#include "data/Database.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>

// A new mark, drawn from the system's random source: never 0, never derived from another.
[[nodiscard]] quint32 NuovaMarca();

// Whether two marks say one line of history (neither is 0).
[[nodiscard]] constexpr bool StessaMarca(quint32 a, quint32 b) { return a != 0 && a == b; }

// The mark in the first bytes of a database file (its 100-byte header); nullopt when they are no SQLite header.
[[nodiscard]] std::optional<quint32> MarcaDaIntestazione(const QByteArray& primiByte);

// The mark of the database open on `cn` (its main schema), read through SQLite (inside the caller's read transaction
// when it has one); an error naming the file when the read failed.
[[nodiscard]] Risultato<quint32> LeggiMarca(const Connessione& cn);

// Writes a new mark into the database open on `cn` (main schema), in a transaction of its own, and gives it.
[[nodiscard]] Risultato<quint32> ScriviNuovaMarca(const Connessione& cn);

// The same on the file at `percorso`, opened for it alone: for a copy not yet in its place (a staged copy, one made
// from a template) or an archive nobody else can have open.
[[nodiscard]] Risultato<quint32> ScriviNuovaMarca(const QString& percorso);

// The mark taken out of a copy that is the caller's own (a set's work copy about to be compressed into its member): 0
// written, without waiting for the disk, which the member's own check covers. Gives the mark it carried (0: none, the
// file left as it was).
[[nodiscard]] Risultato<quint32> TogliMarca(const QString& percorso);

// Whether the file is, by its name, an archive that carries a mark: an employer's 09 or 10 (NNNARC09.mdb,
// NNNARC10.mdb), in any folder (a staged copy keeps the name of the archive it becomes).
[[nodiscard]] bool ArchivioConMarca(const QString& percorso);

// A live archive that carries no mark (made by an earlier version) gets one: under the write lock of one transaction
// the mark is read again, and a new one is written only while it is still 0 (another clerk's start may have marked it
// meanwhile). Gives the mark the archive carries afterwards, `scritta` (when given) whether it is the one written
// here. Only for an archive the caller found whole.
[[nodiscard]] Risultato<quint32> MarcaSeAssente(const Connessione& cn, bool* scritta = nullptr);

// The same on the archive at `percorso`, opened for it: the mark written here, or 0 when it already had one (left as
// it is).
[[nodiscard]] Risultato<quint32> MarcaNuovaSeAssente(const QString& percorso);

// The archive's record of its line's backups: each backup of the archive adds a stamp of its own (a random, non-zero
// 64-bit number) before its work copy is taken, and its member carries that stamp. Every later state of the archive
// holds the stamp; a state from before that backup (an earlier version's restore, an older copy put back by hand, both
// of which keep the mark) lacks it, whatever was saved after it. The record is a table of the program's own, made by
// the first backup, outside the catalogue and never counted among the archive's rows.
inline constexpr auto TabellaTimbri = u"TimbriCopie";
using TimbriArchivio = std::set<quint64>;

// Whether `tabella` is the record of the backups (compared without regard to case, as SQLite names tables).
[[nodiscard]] bool TabellaDeiTimbri(const QString& tabella);

// The stamps of the archive open on `cn` (main schema), inside the caller's read transaction when it has one; none
// when it has no record.
[[nodiscard]] Risultato<TimbriArchivio> LeggiTimbri(const Connessione& cn);

// A new stamp, drawn from the system's random source: never 0.
[[nodiscard]] quint64 NuovoTimbro();

// A new stamp added to the record of the archive at `percorso` (the record made when it has none), in a transaction of
// its own; gives it. Where the program refuses commits into the archive (a restore of its employer not ended), the
// stamp is given all the same and stays out of the record: a set that carries it is compared by its days.
[[nodiscard]] Risultato<quint64> AggiungiTimbro(const QString& percorso);
