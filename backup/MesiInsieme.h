#pragma once

// What an attendance archive (09: GesPresenzeLU) or an annual one (10: ContPresenze) holds of the workers' months and
// days, read from the archive itself or from a set's member of it. A backup compares the two before it replaces a
// member: what the member holds and the archive does not would leave every file a clerk can restore from.
//
// Each archive carries the mark of its line of history and the record of its backups' stamps (data/MarcaArchivio.h).
// When the member's mark is the archive's and the archive's record holds the stamp of the backup that made the member,
// the archive grew out of the member by the clerk's own work: only a worker's month it lacks is asked about, as a day
// he cleared is that day's new state. Otherwise (the archive was put in place since, or went back to a state from
// before that backup by a program that keeps the mark, or either has no mark), every day the member holds with an
// entry that the archive lacks or holds otherwise is asked about.
//
// Either way a worker's month holding nothing (no day with an entry; in the annual archive, no pay value either) is
// nothing to lose: a month the archive lacks is asked about only when the member's days show something in it.
//
// A member carries its months and rows in its gzip header (an extra field of its own, which every gzip reader skips),
// written when the backup compresses the work copy they were read from, and believed only for the bytes it was written
// for (their size and CRC-32, as the member's trailer states them). The mark of its archive's line and the stamp of the
// backup travel in that field too, which every member of an attendance or annual archive carries, whether or not its
// months fit the field (they do not for an employer of many thousand workers: the field then says so): the member's own
// bytes carry no mark, so that a program that puts them back (an earlier version's restore, a member decompressed by
// hand) brings no mark with them, and the archive is compared by its days. A field not believed gives no mark. A member
// made before (its field of an earlier form, or none) carries its mark in its first bytes, and no stamp. A member made
// by an earlier version, one whose field is not believed or carries no months, and one whose days are needed, is read
// whole, in memory.

#include "data/MarcaArchivio.h"
#include "platform/Esito.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

// A worker's month: CodDipendente and the month as the archive writes it ("MM/AAAA").
using MeseDipendente = std::pair<qint64, QString>;
using MesiDipendenti = std::set<MeseDipendente>;
// Days (1 to 31) of workers' months.
using GiorniDipendenti = std::map<MeseDipendente, std::set<int>>;

// The days with an entry of an archive's rows, kept for a comparison.
struct GiorniLetti;

struct LetturaMesi {
    enum class Esito {
        Assente,       // nothing at the name
        Letto,         // `mesi`, `righe` and `marca` hold what it holds
        Illeggibile,   // there, but not read: `perche` says why, in words that follow a colon
    };
    // Why a reading failed, for what the clerk can do about it.
    enum class Causa {
        Altro,        // damage, a file that is no archive
        Rifiutata,    // a read the disk or the share refused
        Negata,       // closed to this account
        Memoria,      // not enough memory to read it whole
    };
    Esito esito = Esito::Assente;
    Causa causa = Causa::Altro;
    MesiDipendenti mesi;
    qint64 righe = 0;   // the rows of every table (an attendance archive holds only attendance)
    quint32 marca = 0;   // the mark of the archive (of the line a member's archive belongs to); 0: none
    quint64 timbro = 0;   // a member's: the stamp of the backup that made it; 0: none
    TimbriArchivio timbri;   // an archive's: its record of the backups' stamps
    QString perche;
    std::shared_ptr<const GiorniLetti> giorni;   // when read with its days

    bool letto() const { return esito == Esito::Letto; }
};

// What a member says of the line of its archive: the mark, and the stamp of the backup that made it (0: none).
struct LineaMembro {
    quint32 marca = 0;
    quint64 timbro = 0;

    bool operator==(const LineaMembro&) const = default;
};

// The archive at `percorso`, of number 9 or 10 (a work copy too), read through the program's connections in one read
// transaction, its mark and record with it; with its days when `giorni`. A read the system refused there is its read
// error, never an archive without months.
// With `giorniSeNonDiscende`, its days too where it does not descend from a member of that line (as such a member would
// be compared).
LetturaMesi MesiArchivio(const QString& percorso, short numero, bool giorni = false,
                         std::optional<LineaMembro> giorniSeNonDiscende = {});

// The set's member at `membro` (NNNARCnn.zdt), of number 9 or 10; Assente when `membro` is empty or nothing is there.
// With `giorni` it is read whole for its days.
LetturaMesi MesiMembro(const QString& membro, short numero, bool giorni = false);
// The mark of the line of the archive a member holds and the stamp of its backup, from its header's field, else the
// mark from its first bytes; nullopt when they cannot be read (MesiMembro says why).
std::optional<LineaMembro> LineaDelMembro(const QString& membro);

// Tests: the most a member read whole may take in memory (0 or less: the program's own).
void ImpostaMassimoInMemoria(qint64 byte);
// Tests: the most the months may take in a header's field (0 or less: what a gzip header holds).
void ImpostaMassimoCampo(qint64 byte);
// Tests and benchmarks: how many readings of an archive's or a member's days this process has made.
qint64 LettureGiorni();

// The extra field that carries the mark of `lettura`, the stamp `timbro` and, when read and they fit, its months in the
// header of the member compressed from that archive; months that do not fit are left out and said so (the member is
// then read whole for them). `dimensione` and `crc`: of the archive compressed, which the member's trailer must state
// for the field to be believed.
QByteArray CampoMesi(const LetturaMesi& lettura, qint64 dimensione, quint32 crc, quint64 timbro = 0);
// A work copy of an attendance or annual archive made ready to be compressed into its member: its mark taken out of
// its bytes, and the extra field for them as they now are, carrying that mark, `timbro` and `lettura`'s months (none
// without `lettura`); empty only when the copy's CRC-32 cannot be read. An error naming the copy when its mark could
// not be taken out.
Risultato<QByteArray> PreparaMembro(const QString& copia, const LetturaMesi* lettura, quint64 timbro = 0);
// The CRC-32 of a file as gzip states it; nullopt when it cannot be read whole.
std::optional<quint32> Crc32File(const QString& percorso);

// What a member replaced by an archive would take out of the set: the workers' months of which the archive holds no day
// (or no row at all), and the days of their other months that the archive lacks or holds with another entry.
struct Perdita {
    MesiDipendenti mesi;
    GiorniDipendenti giorni;

    bool vuota() const { return mesi.empty() && giorni.empty(); }
    // Whether everything this would take out, `consentita` takes too.
    bool compresaIn(const Perdita& consentita) const;
    qint64 numeroGiorni() const;
    qsizetype numeroPercipienti() const;
};

// The months rule: the worker-months `insieme` holds something in that `archivio` holds no row of. Without the
// member's days every month it holds with a row counts: read them before asking.
Perdita PerditaMesi(const LetturaMesi& insieme, const LetturaMesi& archivio);
// The days rule, on two readings made with their days: a day of a worker's month (1 to the month's last day) with an
// entry in any row of the member that the archive does not hold with the same entry in the same row, and a worker's
// month holding something that the archive lacks whole. The annual archive's pay values are no days: they only make
// a month hold something.
Perdita PerditaGiorni(const LetturaMesi& insieme, const LetturaMesi& archivio);

// The loss for a box: the totals line, then at most `righe` lines (those that lose the most first), each at most
// `larghezza` characters. Workers losing the same share a line naming at most ten codes, their months as runs, the days
// of at most three months as at most six runs each; what is left is counted on a last line.
QString DescriviPerdita(const Perdita& perdita, int righe = 8, int larghezza = 120);
// The totals alone: "3 percipienti, 2 mesi senza alcun giorno nell'archivio, 15 giorni di altri mesi".
QString TotaliPerdita(const Perdita& perdita);

// A box's words about a loss: `prima` (what is asked about), the totals, the loss's lines and `dopo` (what follows
// and the question), every line wrapped as Avvolgi does at 120 characters and the whole within 20 lines whatever the
// loss: the loss's lines give way first, then `prima` is cut ("…"). The box shows these lines as they are, wrapping
// only one wider than the screen.
QString TestoPerdita(const QString& prima, const Perdita& perdita, const QString& dopo);
// Each line of `testo` within `larghezza` characters, broken only between sentences: whole sentences share a line
// where they fit, and a sentence too long for one goes into the fewest lines of about equal length, broken at a
// space (never after a number, nor between a month's "giorni" and its days; a word longer than a line is cut), so that
// none ends in a stub. A name in quotes ('/media/Copie di riserva/2026') is never broken: one longer than a line has a
// line of its own, as long as it is.
QStringList Avvolgi(const QString& testo, int larghezza = 120);
inline constexpr int RigheRiquadro = 20;
inline constexpr int LarghezzaRiquadro = 120;

// "1 riga", "23.003 righe".
QString ContaRighe(qint64 righe);

// Whether the archive read descends from the state a member of `linea` was made of by the clerk's own work: the same
// mark, and the stamp of the member's backup in the archive's record (a member without a stamp: the mark alone).
inline bool Discende(const LineaMembro& linea, const LetturaMesi& archivio)
{
    return StessaMarca(linea.marca, archivio.marca) && (linea.timbro == 0 || archivio.timbri.contains(linea.timbro));
}

// Whether the two readings are compared day by day: the archive does not descend from the member.
inline bool ConfrontoPerGiorni(const LetturaMesi& insieme, const LetturaMesi& archivio)
{
    return !Discende({insieme.marca, insieme.timbro}, archivio);
}
