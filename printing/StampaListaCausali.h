#pragma once

// The list "LISTA CAUSALI PRESENZE": every reason of the employer's reason table with all its attributes, one
// reason a row in ascending code order, on portrait pages that repeat the page header.

// Needs a started plain job, cnErog and cnARC04 (the employer's archive 04) open. Sets CodErogCorrente. An
// employer missing from AnaErog writes no page; a read failure shows the common error box and no preview.
// An empty table prints one page with the header and the column headings.
void StampaListaCausali(short codErogante);

// The menu item "Causali presenza", the side-menu item and the reason window's button: an employer whose 04 his
// pick opened (else one box naming it and nothing printed), a plain job, then the list when it started.
void MenuStampaListaCausali(short codErogante);
