#pragma once

// The interpreter of the page file: it works out what each page draws and hands it to a surface. The
// drawing state (font, fore colour, fill style and colour, angle of rotated texts) a page starts with is the
// state left by every earlier command of the file, applied in order from one fixed initial state; so a page
// looks the same alone, in a range, on the screen or on paper. The position starts at the top left of
// every page. Every coordinate is in twips of the page.

#include "printing/CaratteriStampa.h"
#include "printing/DocumentoStampa.h"

#include "platform/Vb.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct StatoDisegno {
    FontStampa font;                                          // Arial 9.75, normal
    Vb::Colore coloreTesto = Vb::ColoreSistemaTestoFinestra;  // texts and lines
    int riempimento = 1;                                      // fill style of outlined boxes: transparent
    Vb::Colore coloreRiempimento = 0;
    double angolo = 90;                                       // degrees of rotated texts, counter-clockwise
};

// What a backend does with a page. The painter backend paints; tests record.
class SuperficieStampa {
public:
    virtual ~SuperficieStampa() = default;

    // A page of the range begins (the first of them with primo true); false stops the drawing.
    virtual bool iniziaPagina(int voce, const VocePagina& pagina, bool primo) = 0;
    // Width and line height of a text in twips; by default in the font that prints it.
    virtual QSizeF misura(const FontStampa& font, const QString& testo);
    // A text whose cell has its top left corner at the point, turned by angolo degrees counter-clockwise
    // around it; the background stays.
    virtual void testo(const QPointF& punto, const QString& testo, const FontStampa& font, Vb::Colore colore,
                       double angolo) = 0;
    virtual void linea(const QPointF& da, const QPointF& a, Vb::Colore colore) = 0;
    virtual void riquadroPieno(const QRectF& riquadro, Vb::Colore colore) = 0;
    virtual void riquadro(const QRectF& riquadro, Vb::Colore bordo, int riempimento, Vb::Colore coloreRiempimento) = 0;
    virtual void immagine(const QRectF& riquadro, const QString& percorso, const QImage& immagine) = 0;
};

// The page size in twips for an orientation (1 portrait, 2 landscape): A4.
QSizeF DimensionePagina(short orientamento);

// Draws the entries prima..ultima (0-based) of the page list; returns how many pages were begun.
int DisegnaPagine(const DocumentoStampa& documento, int prima, int ultima, SuperficieStampa& superficie);
