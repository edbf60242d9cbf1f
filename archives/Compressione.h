#pragma once

// The compression of a backup set: one file into one gzip file and back, and the step that compresses the
// work copies of an employer's set (and, in the other modes, puts a set back).

#include "archives/OperazioniArchivi.h"

#include <QString>

// One file into one gzip file (level 9), streamed through fixed buffers, written under a temporary name,
// flushed and renamed when complete: no partial output is ever left under `destinazione`. `stato` receives a
// short Italian text for ZipStatus, of success or of what failed.
bool ComprimiFile(const QString& sorgente, const QString& destinazione, QString& stato);
// The reverse: the gzip CRC-32 and length are checked and trailing data is refused.
bool DecomprimiFile(const QString& sorgente, const QString& destinazione, QString& stato);

// The archive numbers a set may hold, and whether an entry of ListaFile enters the set.
bool NumeroInsieme(const QString& nn);
bool EntraNellInsieme(const QString& voce, bool copiaElaborati);

// The work copy of an entry in the data folder: NNNARCnn.mdk.
QString PercorsoCopiaLavoro(const QString& voce);
// The compressed file of an entry in "ZipFiles".
QString PercorsoCompresso(const QString& voce);

// 0 compresses the set's work copies into "ZipFiles"; 1 restores a set, 2 recovers the INAIL numbering from
// its extract, 3 puts back the attendance archive; above 3 nothing, true.
bool ComprimiFiles(ContestoOperazione& ctx, int modo);
