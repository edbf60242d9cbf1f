#pragma once

// The free codes that the new-code picker frmCerca proposes for a record about to be created: the codes of a
// mode's range that no record uses yet, as fixed-width texts in ascending order. Codes are carried as 32-bit
// numbers throughout; a code in use outside a mode's range is ignored.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>

// The modes of frmCerca::Init.
enum ModoCerca : int {
    CercaErogante = 1,          // employers 1..999 ("000"), AnaErog on cnErog
    CercaPercipiente = 2,       // workers 1..40000 ("00000") in series of 10,000, AnaDP on cnARC04
    CercaVoce = 3,              // monthly variables 1..999 ("000"), TeSCa on cnARC04
    CercaTabulato = 4,          // custom reports 1..999 ("0000"), TabPersonali and TabPersonaliEx on cnARC04
    CercaDuplicaErogante = 5,   // reads AnaErog and lists nothing
    CercaFiliale = 6,           // branches 1..99 ("00"), TabFiliali on cnARC04
    CercaPeriodo = 7,           // months 1..12 ("00") of a worker and year, ContPresenze of archive 10
};

// What frmCerca leaves when it closes: the picked code, 0 when nothing was picked. Callers read it as soon as
// frmCerca::Init returns and take 0 (or anything below 1) as nothing chosen.
extern qint32 NuovoCodice;

// Worker codes: the range of mode 2 and the size of one series.
inline constexpr qint32 UltimoCodicePercipiente = 40000;
inline constexpr int CodiciPerSerie = 10000;

// The caption of a mode ("Nuovo Percipiente"); empty for an unknown mode.
QString TitoloCerca(int modo);

// The codes in use of a mode, read on its connection: cnErog (modes 1, 5), cnARC04 (2, 3, 4, 6) or a
// connection opened for the call on PathARC10 (7: the months of codDipendente whose period ends with the
// year text). An unknown mode uses nothing. A failure to read is an error and shows nothing.
Risultato<QList<qint64>> CodiciInUso(int modo, qint64 codDipendente = 0, const QString& anno = {});

// The whole free list of modes 1, 3, 4, 6 and 7 (mode 5: empty); for mode 2 its first series.
QStringList CodiciLiberi(int modo, const QList<qint64>& inUso);

// Up to 10,000 free worker codes from `inizio` on (inizio itself included when free), as "00000".
QStringList SerieCodiciPercipiente(const QList<qint64>& inUso, qint64 inizio = 1);
