/*
 * Keeps the preview and job-start hooks in function-local statics, which the install functions
 * replace and the call sites invoke only when set. Also works out a preview scroll bar's range.
 */
#include "printing/Anteprima.h"

#include "printing/LavoroStampa.h"

#include "platform/Vb.h"

namespace {

Anteprima::Mostra& mostra()
{
    static Anteprima::Mostra m;
    return m;
}

Anteprima::InizioLavoro& inizio()
{
    static Anteprima::InizioLavoro i;
    return i;
}

} // namespace

// The caption's type is taken from the current job when the caller gives none.
void MostraAnteprima(const DocumentoStampa& documento) { MostraAnteprima(documento, LavoroCorrente().TipoStampa); }

void MostraAnteprima(const DocumentoStampa& documento, short tipoStampa)
{
    if (mostra())
        mostra()(documento, tipoStampa);
}

namespace Anteprima {

void installaMostra(Mostra m) { mostra() = std::move(m); }
void installaInizioLavoro(InizioLavoro i) { inizio() = std::move(i); }

void lavoroIniziato()
{
    if (inizio())
        inizio()();
}

IntervalloBarra IntervalloScorrimento(double pagina, double barra)
{
    IntervalloBarra b;
    // A page that fits its bar keeps the zero range (arrow step still 20). For example, page 15000
    // and bar 10000 give massimo 5000 and grande round(3333.3), which is 3333.
    if (pagina <= barra || pagina <= 0)
        return b;
    const double massimo = Vb::Round(pagina - barra);
    b.massimo = static_cast<int>(massimo);
    b.grande = static_cast<int>(Vb::Round(barra * massimo / pagina));
    return b;
}

} // namespace Anteprima
