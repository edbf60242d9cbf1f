#pragma once

// The one painting backend of the page file, on any QPainter whose unit is the twip of the page, and what is
// built on it: a page drawn into a rectangle of any painter, a page as an image (the preview), a range of
// pages to PDF, and the printing of a range in copies.

#include "printing/DocumentoStampa.h"
#include "printing/InterpreteStampa.h"

#include "platform/Esito.h"

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <functional>
#include <optional>

class QPrinter;

class SuperficiePainter : public SuperficieStampa {
public:
    // The painter must already map twips of the page to its device.
    explicit SuperficiePainter(QPainter* painter = nullptr) : painter_(painter) {}

    bool iniziaPagina(int, const VocePagina&, bool) override { return true; }
    void testo(const QPointF& punto, const QString& testo, const FontStampa& font, Vb::Colore colore,
               double angolo) override;
    void linea(const QPointF& da, const QPointF& a, Vb::Colore colore) override;
    void riquadroPieno(const QRectF& riquadro, Vb::Colore colore) override;
    void riquadro(const QRectF& riquadro, Vb::Colore bordo, int riempimento, Vb::Colore coloreRiempimento) override;
    void immagine(const QRectF& riquadro, const QString& percorso, const QImage& immagine) override;

protected:
    QPainter* painter_;
};

// The colour of the page's background on the screen.
QColor ColoreSfondoPagina();

// Draws an entry (0-based) of the page list stretched into a rectangle of the painter.
void DisegnaPagina(const DocumentoStampa& documento, int voce, QPainter& painter, const QRectF& destinazione);

// An entry (0-based) as an image at a zoom in percent: at 100 a twip of the page is a twip of a 96 dpi screen.
QImage ImmaginePagina(const DocumentoStampa& documento, int voce, int zoom = 100);

// Writes the pages da..a (1-based positions in the page list) to a PDF file, each page in its orientation.
Esito EsportaPdf(const DocumentoStampa& documento, int da, int a, const QString& percorso);

// The cancel of the running print, set by the print window.
extern bool StampaAnnullata;

// Prints the pages da..a (1-based positions in the page list) in copies on the printer. With collate each copy
// is a document of its own (into a PDF file, the copies follow one another in the one file); otherwise the
// printer makes the copies. quality: -1 draft .. -4 high. avanza is called once per printed page; the print
// stops at the next page once StampaAnnullata is set. A failure abandons the begun document and comes back as
// the error, which the caller shows once its progress is gone.
Esito TempStampa(const DocumentoStampa& documento, QPrinter& stampante, int da, int a, int copie,
                 std::optional<short> qualita, bool collate, const std::function<void()>& avanza = {});
