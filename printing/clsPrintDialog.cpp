#include "printing/clsPrintDialog.h"

#include <QPageLayout>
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

Servizi::ImpostazioneStampante LeggiImpostazione(const QPrinter& stampante)
{
    Servizi::ImpostazioneStampante i;
    if (stampante.outputFormat() == QPrinter::PdfFormat)
        i.file = stampante.outputFileName();
    else
        i.stampante = stampante.printerName();
    i.copie = stampante.copyCount();
    switch (stampante.duplex()) {
    case QPrinter::DuplexLongSide: i.fronteRetro = 1; break;
    case QPrinter::DuplexShortSide: i.fronteRetro = 2; break;
    default: i.fronteRetro = 0; break;
    }
    i.orientamento = stampante.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return i;
}

void ApplicaImpostazione(QPrinter& stampante, const Servizi::ImpostazioneStampante& i)
{
    if (!i.file.isEmpty()) {
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(i.file);
    } else if (!i.stampante.isEmpty()) {
        // The full name: no cut to the length of an old device-name field.
        stampante.setOutputFormat(QPrinter::NativeFormat);
        stampante.setPrinterName(i.stampante);
    }
    stampante.setCopyCount(std::max(1, i.copie));
    stampante.setDuplex(i.fronteRetro == 1   ? QPrinter::DuplexLongSide
                        : i.fronteRetro == 2 ? QPrinter::DuplexShortSide
                                             : QPrinter::DuplexNone);
    stampante.setPageOrientation(i.orientamento == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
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
    const std::optional<Servizi::ImpostazioneStampante> scelta =
        Servizi::dialogoStampante().imposta(LeggiImpostazione(stampante), Flags);
    if (!scelta) {
        if (CancelError)
            errore_ = Errore{ErroreAnnullato, u"Cancel."_s};
        return false;
    }
    ApplicaImpostazione(stampante, *scelta);
    return true;
}
