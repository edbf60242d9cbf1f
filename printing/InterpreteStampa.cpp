/*
 * Replays the commands of a page file onto a surface for a range of the file's page entries.
 * DisegnaPagine reads the commands from the very first one up to the end of the last entry asked
 * for. As it goes it keeps the font, colours, fill and angle, and it calls the surface's drawing
 * methods only for commands on a page of the range. Each such page is announced through
 * iniziaPagina before anything is drawn on it. Texts are measured through CaratteriStampa unless a
 * surface overrides misura.
 */
#include "printing/InterpreteStampa.h"

#include <cmath>

using PrnScript::Parola;

QSizeF SuperficieStampa::misura(const FontStampa& font, const QString& testo)
{
    return CaratteriStampa::Misura(font, testo);
}

QSizeF DimensionePagina(short orientamento)
{
    const QSizeF verticale(11907.0, 16839.9);
    // Landscape is the same size with width and height swapped; any value other than 2 gives
    // portrait.
    return orientamento == 2 ? verticale.transposed() : verticale;
}

namespace {

float Numero(const QString& argomento)
{
    QString riga = argomento;
    return PrnScript::LeggiNumero(riga);
}

Vb::Colore Colore(const QString& argomento) { return static_cast<Vb::Colore>(PrnScript::LeggiIntero(argomento)); }

QRectF Riquadro(const QStringList& a)
{
    // The corners may come in any order, because normalizing makes width and height positive:
    // 2000,1000,500,300 gives the box from 500,300 to 2000,1000.
    return QRectF(QPointF(Numero(a.at(0)), Numero(a.at(1))), QPointF(Numero(a.at(2)), Numero(a.at(3)))).normalized();
}

} // namespace

int DisegnaPagine(const DocumentoStampa& documento, int prima, int ultima, SuperficieStampa& superficie)
{
    const QList<VocePagina>& pagine = documento.pagine();
    // The range is clamped to the list. An empty list makes ultima -1, so prima is greater than
    // ultima and no page is begun.
    if (prima < 0)
        prima = 0;
    if (ultima >= pagine.size())
        ultima = static_cast<int>(pagine.size()) - 1;
    if (prima > ultima)
        return 0;

    const QList<PrnScript::Comando>& comandi = documento.comandi();
    StatoDisegno stato;
    QPointF posizione;
    qint32 contatore = 0;
    int voce = 0;             // the entry whose stretch of the file is being read
    int iniziata = -1;        // the entry whose page has begun
    int iniziate = 0;
    // Every command from the first up to the end of the last entry is read, so state set before
    // the range still applies inside it.
    const qsizetype fine = pagine.at(ultima).fine;

    for (qsizetype i = 0; i <= fine; ++i) {
        const PrnScript::Comando& c = comandi.at(i);
        // Entries are expected in the order of their stretches; voce moves forward to the entry
        // whose stretch holds command i.
        while (pagine.at(voce).fine < i)
            ++voce;
        // contatore counts the StartPage commands seen so far, this one included, so it names the
        // page the command belongs to.
        if (c.parola == Parola::StartPage)
            ++contatore;
        // A command draws when it lies in the stretch of an entry of the range and on that entry's page.
        const bool disegnata = voce >= prima && contatore == pagine.at(voce).numero;
        // The first drawn command of an entry begins its page. If the surface refuses, the count
        // of pages begun before it is returned.
        if (disegnata && iniziata != voce) {
            if (!superficie.iniziaPagina(voce, pagine.at(voce), iniziate == 0))
                return iniziate;
            iniziata = voce;
            ++iniziate;
            // The position goes back to the top left with each begun page.
            posizione = QPointF();
        }
        const QStringList& a = c.argomenti;
        switch (c.parola) {
        // The state goes on from command to command, drawn or not.
        case Parola::FontName:
            stato.font.nome = a.at(0);
            break;
        case Parola::FontSize:
            stato.font.dimensione = Numero(a.at(0));
            break;
        case Parola::FontBold:
            stato.font.grassetto = a.at(0) != QLatin1String("0");
            break;
        case Parola::ForeColor:
            stato.coloreTesto = Colore(a.at(0));
            break;
        case Parola::Fill:
            stato.riempimento = PrnScript::LeggiIntero(a.at(0));
            break;
        case Parola::Color:
            stato.coloreRiempimento = Colore(a.at(0));
            break;
        case Parola::FontEsc:
            stato.angolo = std::floor(Numero(a.at(0)));
            break;
        // The rest acts on the drawn pages only.
        case Parola::X:
            if (disegnata)
                posizione.setX(Numero(a.at(0)));
            break;
        case Parola::Y:
            if (disegnata)
                posizione.setY(Numero(a.at(0)));
            break;
        case Parola::TxtL:
        case Parola::TxtC:
        case Parola::TxtR:
            if (disegnata) {
                const QSizeF m = superficie.misura(stato.font, a.at(0));
                // TxtR ends at the position, so it starts one text width to the left. TxtC is not
                // shifted here, because PrintInCen already writes the left edge of the centred
                // text.
                if (c.parola == Parola::TxtR)
                    posizione.rx() -= m.width();
                superficie.testo(posizione, a.at(0), stato.font, stato.coloreTesto, 0);
                // After a text, the next one starts at x 0 on the line below, one measured line
                // height down.
                posizione = QPointF(0, posizione.y() + m.height());
            }
            break;
        case Parola::TxtV:
            if (disegnata)
                superficie.testo(posizione, a.at(0), stato.font, stato.coloreTesto, stato.angolo);
            break;
        case Parola::Line:
            if (disegnata) {
                const QRectF r = Riquadro(a);
                // A colour in the fifth argument means a filled box, as PrintBoxPieno writes it
                // with "BF". An empty fifth argument with a sixth, as PrintBox writes with "B",
                // means an outlined box in the current fill. With neither, a plain line is drawn
                // between the two points.
                if (!a.at(4).isEmpty())
                    superficie.riquadroPieno(r, Colore(a.at(4)));
                else if (!a.at(5).isEmpty())
                    superficie.riquadro(r, stato.coloreTesto, stato.riempimento, stato.coloreRiempimento);
                else
                    superficie.linea(QPointF(Numero(a.at(0)), Numero(a.at(1))),
                                     QPointF(Numero(a.at(2)), Numero(a.at(3))), stato.coloreTesto);
            }
            break;
        case Parola::Img:
            if (disegnata) {
                // The picture is read from its path when the page is drawn. A path that yields no
                // picture is reported to the document, and the command draws nothing.
                const QImage immagine(a.at(0));
                if (immagine.isNull())
                    documento.segnalaImmagineMancante(a.at(0));
                else
                    superficie.immagine(QRectF(Numero(a.at(1)), Numero(a.at(2)), Numero(a.at(3)), Numero(a.at(4))),
                                        a.at(0), immagine);
            }
            break;
        case Parola::StartPage:
        case Parola::EndPage:
        case Parola::Verticale:
        case Parola::Orizzontale:
            break;
        }
    }
    return iniziate;
}
