#pragma once

// The attendance-sheet settings of the first row of GlobSetup in ArchSet.mdb of the data folder (DirDati),
// shared by the attendance prints. The program never writes these values; a missing one takes its default.
// Without a row every output keeps the value the caller gave it. A failure to open the file or of the query comes
// back as an error naming the file (a read the system refused as its read error), with no box: the caller says it.

#include "platform/Esito.h"

#include <QString>

// The logo scales and the sheet options, used by the print menu, the blank sheet and the Libro Unico sheet.
// The logo file "inaillogo.gif" or "\immagini\inaillogo.gif" (in any case) always gets the scales 14.4 and 5.0;
// any other logo gets sn3 (14.4 when missing) as both scales. sn4 defaults to 17, sn5 to 13, o6 to false
// (o6 chooses the Libro Unico sheet model: 103 when true, 104 when false).
[[nodiscard]] Esito LeggiImpostazioniStampa(float& primaScala, float& sn4, float& sn5, float& secondaScala,
                                            const QString& fileLogo, bool& o6);

// The font of the Libro Unico sheet: the size from sn1 and a second size from sn2, each a whole number from
// 7 to 12 (7 when missing or outside that range); bold is the negation of o3 (o3 missing: bold).
[[nodiscard]] Esito LeggiCaratteriStampa(short& dimensione, short& secondaDimensione, bool& grassetto);
