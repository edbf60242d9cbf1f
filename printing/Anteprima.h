#pragma once

// What the print engine needs of the preview window, which lives with the forms.
//
// A report ends its job so:
//     if (const std::optional<DocumentoStampa> documento = ApriAnteprima())
//         MostraAnteprima(*documento);
// `ApriAnteprima` has already said "Non ci sono pagine da stampare!" when there is nothing to show.
// `MostraAnteprima` opens the preview window on the document (its page list filled, the first page shown,
// the window maximised and active) and returns at once; the user pages, zooms and prints from there. The
// caption follows the type of the current job, or the type given.
//
// `InizializzaStampa` closes an open preview: a new job's page file replaces the one it shows.
//
// The program installs both hooks when it starts; tests install recorders. Without a hook (tools, tests of
// the engine alone) the calls do nothing.

#include "printing/DocumentoStampa.h"

#include <functional>

void MostraAnteprima(const DocumentoStampa& documento);
void MostraAnteprima(const DocumentoStampa& documento, short tipoStampa);

namespace Anteprima {

using Mostra = std::function<void(const DocumentoStampa& documento, short tipoStampa)>;
using InizioLavoro = std::function<void()>;

// Installing replaces the hook; an empty function removes it.
void installaMostra(Mostra mostra);
void installaInizioLavoro(InizioLavoro inizio);

// Called by the job start.
void lavoroIniziato();

// The range of a scroll bar in twips for a page side shown in a bar of the given length: from 0 to the part
// of the page that does not fit, moving 20 twips per arrow and, per page, the bar's share of that part.
struct IntervalloBarra {
    int minimo = 0;
    int massimo = 0;
    int piccolo = 20;
    int grande = 0;
    bool operator==(const IntervalloBarra&) const = default;
};
IntervalloBarra IntervalloScorrimento(double pagina, double barra);

} // namespace Anteprima
