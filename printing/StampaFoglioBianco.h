#pragma once

// The blank attendance sheet: the empty page of the Libro Unico sheets, for attendance recorded by hand,
// with or without the legend of the current employer's reasons.

// Starts the job of the sheet (103 with the print setting o6 set, else 104), copies its model, writes the day
// numbers 1 to 31 in the day header, adds the legend of the printable reasons of cnARC04 when conCausali, ends
// the page and shows the preview. Nothing else goes on the page. A failure (settings or reason table unreadable) shows the common error box, a
// missing model the engine's message; no preview follows.
void StampaFoglioBianco(bool conCausali);

// The menu items "Stampa foglio presenze in &bianco" and "... con &causali": with the legend, an employer whose 04
// his pick opened (else one box naming it and nothing printed); a plain job, then the sheet when it started.
void MenuStampaFoglioBianco(bool conCausali, short codErogante = 0);
