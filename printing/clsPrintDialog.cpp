#include "printing/clsPrintDialog.h"

#include "printing/StampaCoda.h"

#include "platform/ServiziQt.h"

#include <QPageSize>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

QPrinter& StampanteCorrente()
{
    // Made once and kept to the end of the process: a printer must not outlive the application object in a
    // static destructor, so it is never destroyed.
    static QPrinter* stampante = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setFullPage(false);
        return p;
    }();
    return *stampante;
}

// Each write stores the value (a negative one as 0) and moves the others so that the order holds.
void clsPrintDialog::setMin(short valore)
{
    min_ = std::max<short>(valore, 0);
    da_ = std::max(da_, min_);
    a_ = std::max(a_, min_);
    max_ = std::max(max_, min_);
}

void clsPrintDialog::setFromPage(short valore)
{
    da_ = std::max<short>(valore, 0);
    a_ = std::max(a_, da_);
    max_ = std::max(max_, da_);
    min_ = std::min(min_, da_);
}

void clsPrintDialog::setToPage(short valore)
{
    a_ = std::max<short>(valore, 0);
    max_ = std::max(max_, a_);
    da_ = std::min(da_, a_);
    min_ = std::min(min_, a_);
}

void clsPrintDialog::setMax(short valore)
{
    max_ = std::max<short>(valore, 0);
    a_ = std::min(a_, max_);
    da_ = std::min(da_, max_);
    min_ = std::min(min_, max_);
}

bool clsPrintDialog::ShowPrinter() { return ShowPrinter(StampanteCorrente()); }

bool clsPrintDialog::ShowPrinter(QPrinter& stampante)
{
    errore_.reset();
    Servizi::ImpostazioneStampante attuale = Servizi::LeggiImpostazione(stampante);
    // The dialog opens on the printer the user chose last, also in an earlier run.
    if (attuale.file.isEmpty() && !StampanteRicordata().isEmpty())
        attuale.stampante = StampanteRicordata();
    const std::optional<Servizi::ImpostazioneStampante> scelta = Servizi::dialogoStampante().imposta(attuale, Flags);
    if (!scelta) {
        if (CancelError)
            errore_ = Errore{ErroreAnnullato, u"Cancel."_s};
        return false;
    }
    Servizi::ApplicaImpostazione(stampante, *scelta);
    // A printer is remembered for the next runs; a file serves only this one and leaves the printer remembered.
    if (scelta->file.isEmpty() && !scelta->stampante.isEmpty())
        RicordaStampante(scelta->stampante);
    return true;
}
