#include "printing/UscitaStampa.h"

#include "data/Utilita.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

bool StampaAnnullata = false;

namespace {

// Lines one device pixel wide, as on the system's surfaces; lines and boxes are drawn without smoothing so
// that an edge on a whole pixel stays one pixel in its colour rather than two half-tone ones.
// Pages are paper: system colours come from a fixed light palette, so that a dark desktop theme cannot print
// light text on white.
QColor Colore(Vb::Colore colore) { return Vb::InQColor(colore, Vb::TavolozzaCarta()); }

QPen Penna(Vb::Colore colore)
{
    QPen penna(Colore(colore), 0);
    penna.setCosmetic(true);
    return penna;
}

Qt::BrushStyle Motivo(int riempimento)
{
    switch (riempimento) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;
    case 5: return Qt::FDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

QPageLayout::Orientation InQt(short orientamento)
{
    return orientamento == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A paged device (printer or PDF): each page of the range on a page of its own, in its orientation.
class SuperficiePaginata : public SuperficiePainter {
public:
    SuperficiePaginata(QPagedPaintDevice& dispositivo, std::function<bool()> prima)
        : dispositivo_(dispositivo), prima_(std::move(prima))
    {
        painter_ = &painter_proprio_;
    }

    bool iniziaPagina(int, const VocePagina& pagina, bool) override
    {
        if (prima_ && !prima_())
            return false;
        // The first page of the document begins it; a document may hold several runs of pages (copies).
        if (!painter_proprio_.isActive()) {
            dispositivo_.setPageOrientation(InQt(pagina.orientamento));
            if (!painter_proprio_.begin(&dispositivo_)) {
                errore_ = true;
                return false;
            }
        } else {
            dispositivo_.setPageOrientation(InQt(pagina.orientamento));
            if (!dispositivo_.newPage()) {
                errore_ = true;
                return false;
            }
        }
        painter_proprio_.resetTransform();
        painter_proprio_.scale(dispositivo_.logicalDpiX() / CaratteriStampa::TwipPerPollice,
                               dispositivo_.logicalDpiY() / CaratteriStampa::TwipPerPollice);
        painter_proprio_.setRenderHint(QPainter::Antialiasing);
        painter_proprio_.setRenderHint(QPainter::TextAntialiasing);
        return true;
    }

    bool fine()
    {
        if (painter_proprio_.isActive())
            return painter_proprio_.end();
        return true;
    }

    bool errore() const { return errore_; }
    bool attiva() const { return painter_proprio_.isActive(); }

private:
    QPagedPaintDevice& dispositivo_;
    std::function<bool()> prima_;
    QPainter painter_proprio_;
    bool errore_ = false;
};

} // namespace

void SuperficiePainter::testo(const QPointF& punto, const QString& testo, const FontStampa& font, Vb::Colore colore,
                              double angolo)
{
    painter_->save();
    painter_->setFont(CaratteriStampa::Font(font));
    painter_->setPen(Colore(colore));
    painter_->translate(punto);
    if (angolo != 0)
        painter_->rotate(-angolo);
    painter_->drawText(QPointF(0, CaratteriStampa::Ascendente(font)), testo);
    painter_->restore();
}

void SuperficiePainter::linea(const QPointF& da, const QPointF& a, Vb::Colore colore)
{
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(Penna(colore));
    painter_->drawLine(da, a);
    painter_->restore();
}

void SuperficiePainter::riquadroPieno(const QRectF& riquadro, Vb::Colore colore)
{
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(Penna(colore));
    painter_->setBrush(Colore(colore));
    painter_->drawRect(riquadro);
    painter_->restore();
}

void SuperficiePainter::riquadro(const QRectF& riquadro, Vb::Colore bordo, int riempimento,
                                 Vb::Colore coloreRiempimento)
{
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setPen(Penna(bordo));
    painter_->setBrush(QBrush(Colore(coloreRiempimento), Motivo(riempimento)));
    painter_->drawRect(riquadro);
    painter_->restore();
}

void SuperficiePainter::immagine(const QRectF& riquadro, const QString&, const QImage& immagine)
{
    painter_->drawImage(riquadro, immagine);
}

QColor ColoreSfondoPagina() { return Colore(Vb::ColoreSistemaSfondoFinestra); }

void DisegnaPagina(const DocumentoStampa& documento, int voce, QPainter& painter, const QRectF& destinazione)
{
    if (voce < 0 || voce >= documento.numeroPagine())
        return;
    const QSizeF pagina = DimensionePagina(documento.pagine().at(voce).orientamento);
    painter.save();
    painter.fillRect(destinazione, ColoreSfondoPagina());
    painter.setClipRect(destinazione, Qt::IntersectClip);
    painter.translate(destinazione.topLeft());
    painter.scale(destinazione.width() / pagina.width(), destinazione.height() / pagina.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    SuperficiePainter superficie(&painter);
    DisegnaPagine(documento, voce, voce, superficie);
    painter.restore();
}

QImage ImmaginePagina(const DocumentoStampa& documento, int voce, int zoom)
{
    if (voce < 0 || voce >= documento.numeroPagine())
        return {};
    const QSizeF pagina = DimensionePagina(documento.pagine().at(voce).orientamento);
    const double pixelPerTwip = zoom / 100.0 / 15.0;
    QImage immagine(QSize(static_cast<int>(std::round(pagina.width() * pixelPerTwip)),
                          static_cast<int>(std::round(pagina.height() * pixelPerTwip))),
                    QImage::Format_ARGB32_Premultiplied);
    immagine.setDotsPerMeterX(3780);   // 96 dpi
    immagine.setDotsPerMeterY(3780);
    QPainter painter(&immagine);
    DisegnaPagina(documento, voce, painter, QRectF(QPointF(0, 0), QSizeF(immagine.size())));
    return immagine;
}

Esito EsportaPdf(const DocumentoStampa& documento, int da, int a, const QString& percorso)
{
    if (da < 1 || a > documento.numeroPagine() || da > a)
        return Esito::errore(u"Nessuna pagina da esportare."_s);
    QPdfWriter pdf(percorso);
    pdf.setCreator(u"Varnel"_s);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    SuperficiePaginata superficie(pdf, {});
    DisegnaPagine(documento, da - 1, a - 1, superficie);
    if (superficie.errore() || !superficie.fine())
        return Esito::errore(u"Impossibile scrivere il file %1."_s.arg(percorso));
    if (!QFileInfo(percorso).isFile())
        return Esito::errore(u"Impossibile scrivere il file %1."_s.arg(percorso));
    return {};
}

Esito TempStampa(const DocumentoStampa& documento, QPrinter& stampante, int da, int a, int copie,
                 std::optional<short> qualita, bool collate, const std::function<void()>& avanza)
{
    QCoreApplication::processEvents();
    const int passate = collate ? copie : 1;
    stampante.setCopyCount(collate ? 1 : copie);
    stampante.setPageSize(QPageSize(QPageSize::A4));
    if (qualita) {
        // The printer's quality codes from the lowest to the highest, as resolutions.
        static constexpr int risoluzioni[] = {150, 300, 600, 1200};
        const int i = std::clamp(-*qualita, 1, 4) - 1;
        stampante.setResolution(risoluzioni[i]);
    }
    // Into a file every copy follows the one before in the same document: a new document would overwrite it.
    const bool inFile = stampante.outputFormat() == QPrinter::PdfFormat;
    const auto prima = [&avanza] {
        if (StampaAnnullata)
            return false;
        if (avanza)
            avanza();
        // A cancel during this yield still lets the page just begun be drawn.
        QCoreApplication::processEvents();
        return true;
    };
    std::unique_ptr<SuperficiePaginata> superficie;
    const auto fallita = [&]() {
        // The begun document is abandoned, so that no half of it reaches the spooler or stays as a file.
        if (superficie && superficie->attiva()) {
            const bool abbandonato = stampante.abort();
            superficie->fine();
            if (!abbandonato && inFile)
                QFile::remove(stampante.outputFileName());
        }
        // Without any printer installed Qt offers only a PDF writer without a file.
        const Errore errore{0, !inFile ? u"Impossibile stampare sulla stampante %1."_s.arg(stampante.printerName())
                               : stampante.outputFileName().isEmpty()
                                   ? u"Nessuna stampante disponibile."_s
                                   : u"Impossibile scrivere il file %1."_s.arg(stampante.outputFileName())};
        return Esito::errore(errore);
    };
    for (int passata = 1; passata <= passate; ++passata) {
        if (!superficie || !inFile)
            superficie = std::make_unique<SuperficiePaginata>(stampante, prima);
        DisegnaPagine(documento, da - 1, a - 1, *superficie);
        if (superficie->errore())
            return fallita();
        if (!inFile && !superficie->fine())
            return fallita();
        if (StampaAnnullata)
            break;
    }
    if (inFile && superficie && !superficie->fine())
        return fallita();
    return {};
}
