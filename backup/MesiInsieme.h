#pragma once

// The workers' months an attendance archive (09: GesPresenzeLU) or an annual one (10: ContPresenze) holds, read from
// the archive itself or from a set's member of it. A backup compares the two before it replaces a member: a month the
// member holds and the archive does not would leave every file a clerk can restore from.
//
// A member carries its months in its gzip header (an extra field of its own, which every gzip reader skips), written
// when the backup compresses the work copy they were read from: reading them takes the header alone. A member made
// by an earlier version, or whose months did not fit the field, is read whole, in memory.

#include <QByteArray>
#include <QString>

#include <set>
#include <utility>

// A worker's month: CodDipendente and the month as the archive writes it ("MM/AAAA").
using MeseDipendente = std::pair<qint64, QString>;
using MesiDipendenti = std::set<MeseDipendente>;

struct LetturaMesi {
    enum class Esito {
        Assente,       // nothing at the name
        Letto,         // `mesi` and `righe` hold what it holds
        Illeggibile,   // there, but not read: `perche` says why, in words that follow a colon
    };
    Esito esito = Esito::Assente;
    MesiDipendenti mesi;
    qint64 righe = 0;   // the rows of every table (an attendance archive holds only attendance)
    QString perche;

    bool letto() const { return esito == Esito::Letto; }
};

// The archive at `percorso`, of number 9 or 10 (a work copy too), read through the program's connections: a read the
// system refused there is its read error, never an archive without months.
LetturaMesi MesiArchivio(const QString& percorso, short numero);

// The set's member at `membro` (NNNARCnn.zdt), of number 9 or 10; Assente when `membro` is empty or nothing is there.
LetturaMesi MesiMembro(const QString& membro, short numero);

// The extra field that carries a reading's months in the header of the member compressed from that archive; empty
// when they do not fit one (the member is then read whole). `dimensioneArchivio`: the size of the archive compressed,
// which the member's trailer must state for the field to be believed.
QByteArray CampoMesi(const LetturaMesi& lettura, qint64 dimensioneArchivio);

// The months `insieme` holds that `archivio` does not.
MesiDipendenti MesiMancanti(const MesiDipendenti& insieme, const MesiDipendenti& archivio);

// Those months for a box: one line for each group of workers that lack the same months, the months as runs with a
// count where three or more follow each other ("da 01/2012 a 10/2026, 178 mesi"); at most `righe` lines, then how
// many workers are left.
QString DescriviMesi(const MesiDipendenti& mesi, int righe = 8);

// "1 riga", "23.003 righe".
QString ContaRighe(qint64 righe);
