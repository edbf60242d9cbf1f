#include "controls/IOCont.h"

#include "controls/Quorid.h"
#include "controls/QuoridMod.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QPainter>
#include <QPen>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

namespace {

const Quorid::Registrazione<IOCont> registrazione(IOCont::ProgId());

constexpr int Invio = 13;
constexpr int Backspace = 8;
constexpr int Esc = 27;

const QString TitoloCodFisc = u"Cod. Fisc./P.IVA"_s;

bool cifra(int ka) { return ka >= '0' && ka <= '9'; }

// VB's Trim: blanks only.
QString senzaSpazi(const QString& testo)
{
    qsizetype inizio = 0, fine = testo.size();
    while (inizio < fine && testo.at(inizio) == u' ')
        ++inizio;
    while (fine > inizio && testo.at(fine - 1) == u' ')
        --fine;
    return testo.mid(inizio, fine - inizio);
}

// Empty field: required or simply left blank.
Vb::Colore vuoto(bool obb) { return obb ? ColoreObbligatorio : ColoreSfondoFinestra; }

// AL and ND share the reading of the number: the thousands dots leave TXT.
double numero(QString& txt) { return Vb::Val(QuoridMod::NormalizzaNumero(txt)); }

// AL and ND judge the value as it will be kept, rounded to the field's own decimals however many (the
// general rounding stops at 4): one that rounds into the range is in it, so judging the rewritten text again
// gives the same answer. A value that is not zero but rounds to zero cannot be kept: it is not valid, neither
// an empty field nor a zero.
Vb::Colore giudicaArrotondato(QString& txt, bool obb, int decimali, const QString& modello, double minimo,
                              double limite, bool limiteIncluso)
{
    const double x = numero(txt);
    const double r = ArrotondaDecimali(x, decimali);
    if (std::isnan(r) || r < minimo || r > limite || (!limiteIncluso && r == limite))
        return ColoreNonValido;
    if (r != 0) {
        txt = Vb::Format(r, modello);
        return ColoreValido;
    }
    if (x != 0)
        return ColoreNonValido;
    return vuoto(obb);
}

Vb::Colore giudicaAL(QString& txt, bool obb) { return giudicaArrotondato(txt, obb, 2, u"##0.00"_s, 0, 100, true); }

Vb::Colore giudicaND(QString& txt, bool obb, int tipo)
{
    QString modello = u"#,##0"_s;
    if (tipo > 0)
        modello += u'.' + QString(tipo, u'0');
    return giudicaArrotondato(txt, obb, tipo, modello, -9999999999.0, 10000000000.0, false);
}

// A date box holds a date in its one form or nothing: blanks alone are nothing, a date typed short is
// completed, anything else is refused.
Vb::Colore giudicaDT(QString& txt, bool obb, bool speciale, int tipo)
{
    if (tipo != 0 && tipo != 1)
        return 0;
    txt = senzaSpazi(txt);
    if (txt.isEmpty())
        return vuoto(obb);
    if (tipo == 0)
        txt = QuoridMod::CompletaData(txt);
    return QuoridMod::ControllaData(txt, speciale, tipo) ? ColoreValido : ColoreNonValido;
}

Vb::Colore giudicaCF(const QString& txt, bool obb)
{
    const qsizetype n = senzaSpazi(txt).size();
    if (n == 0)
        return vuoto(obb);
    if (n == 11 || n == 16)
        return QuoridMod::VerificaCodiceFiscale(txt) ? ColoreValido : ColoreCodFiscErrato;
    return ColoreNonValido;
}

// TM and TN: a fixed length when Tipo is not 0.
Vb::Colore lunghezza(const QString& txt, int tipo)
{
    if (tipo != 0)
        return txt.size() == tipo ? ColoreValido : ColoreNonValido;
    return ColoreValido;
}

Vb::Colore giudicaTN(QString& txt, bool obb, int tipo, qint32 mn, qint32 mx)
{
    const bool limiti = mn != 0 || mx != 0;
    Vb::Colore colore;
    if (!senzaSpazi(txt).isEmpty()) {
        colore = lunghezza(txt, tipo);
        if (obb && txt == u"0"_s)
            colore = ColoreObbligatorio;
    } else if (obb) {
        colore = ColoreObbligatorio;
    } else if (limiti) {
        txt = u"0"_s;
        colore = ColoreValido;
    } else {
        colore = ColoreSfondoFinestra;
    }
    if (limiti && colore == ColoreValido) {
        // Both bounds apply once either is set; 0 always passes.
        const double v = Vb::Val(txt);
        if (v != 0 && (v < mn || v > mx))
            colore = ColoreNonValido;
    }
    return colore;
}

} // namespace

IOCont::IOCont(QWidget* parent) : ControlloQuorid(parent)
{
    // 555 x 540 twips, whatever the container asks.
    setFixedSize(37, 36);
}

IOCont::Effetto IOCont::TestKey(const QString& Sel, int& KA)
{
    QString testo;
    return TestKey(Sel, KA, testo);
}

IOCont::Effetto IOCont::TestKey(const QString& Sel, int& KA, QString& TXT)
{
    const bool passa = cifra(KA) || KA == Backspace || KA == Esc;
    if (Sel == u"AL"_s || Sel == u"ND"_s) {
        if (KA == Invio) {
            KA = 0;
            return Effetto::Tab;
        }
        if (passa)
            return Effetto::Nessuno;
        const bool virgola = TXT.contains(u',');
        if (KA == ',' && !virgola)
            return Effetto::Nessuno;
        if (KA == '.' && !virgola) {
            KA = ',';
            return Effetto::Nessuno;
        }
        if (Sel == u"ND"_s && KA == '-') {
            if (TXT.isEmpty())
                return Effetto::Nessuno;
            if (!TXT.contains(u'-'))
                TXT.prepend(u'-');
        }
        KA = 0;
        return Effetto::Nessuno;
    }
    if (Sel == u"DT"_s || Sel == u"TN"_s) {
        if (KA == Invio) {
            KA = 0;
            return Effetto::Tab;
        }
        if (passa || (Sel == u"DT"_s && (KA == '/' || KA == ' ')))
            return Effetto::Nessuno;
        // Refused with a beep; the character is not typed.
        KA = 0;
        return Effetto::Beep;
    }
    if (Sel == u"CF"_s || Sel == u"TM"_s || Sel == u"TX"_s) {
        if (KA == Invio) {
            KA = 0;
            return Effetto::Tab;
        }
        if (Sel != u"TX"_s && KA >= 'a' && KA <= 'z')
            KA -= 32;
        return Effetto::Nessuno;
    }
    return Effetto::Nessuno;
}

Vb::Colore IOCont::Giudica(const QString& Sel, QString& TXT, bool obb, bool speciale, int Tipo, qint32 Mn, qint32 Mx,
                           QString* titolo)
{
    QString t;
    Vb::Colore colore = 0;
    if (Sel == u"AL"_s) {
        t = u"Aliquota"_s;
        colore = giudicaAL(TXT, obb);
    } else if (Sel == u"ND"_s) {
        t = u"Valore"_s;
        colore = giudicaND(TXT, obb, Tipo);
    } else if (Sel == u"DT"_s) {
        t = u"Data"_s;
        colore = giudicaDT(TXT, obb, speciale, Tipo);
    } else if (Sel == u"CF"_s) {
        t = TitoloCodFisc;
        colore = giudicaCF(TXT, obb);
    } else if (Sel == u"TM"_s) {
        t = u"Testo"_s;
        colore = senzaSpazi(TXT).isEmpty() ? vuoto(obb) : lunghezza(TXT, Tipo);
    } else if (Sel == u"TN"_s) {
        t = u"Testo"_s;
        colore = giudicaTN(TXT, obb, Tipo, Mn, Mx);
    } else if (Sel == u"TX"_s) {
        t = u"Testo"_s;
        colore = senzaSpazi(TXT).isEmpty() ? vuoto(obb) : ColoreValido;
    }
    if (titolo)
        *titolo = t;
    return colore;
}

Vb::Colore IOCont::TestColor(const QString& Sel)
{
    QString testo;
    return TestColor(Sel, testo);
}

Vb::Colore IOCont::TestColor(const QString& Sel, QString& TXT, bool obb, bool speciale, int Tipo, qint32 Mn, qint32 Mx)
{
    QString titolo;
    const Vb::Colore colore = Giudica(Sel, TXT, obb, speciale, Tipo, Mn, Mx, &titolo);
    VisMsgBox(colore, titolo);
    return colore;
}

QString IOCont::TestoMsgBox(Vb::Colore colore, const QString& st)
{
    if (colore == ColoreNonValido)
        return u"DATO NON VALIDO!!!"_s;
    if (colore == ColoreObbligatorio)
        return u"CAMPO OBBLIGATORIO!!!"_s;
    if (colore == ColoreCodFiscErrato && st == TitoloCodFisc)
        return u"Codice Fiscale o Partita IVA ERRATO/A!!!"_s;
    return {};
}

void IOCont::VisMsgBox(Vb::Colore colore, const QString& st)
{
    if (QuoridMod::VisMsgBoxStop() || Servizi::boxAperto())
        return;
    const QString testo = TestoMsgBox(colore, st);
    if (testo.isEmpty())
        return;
    Servizi::messaggi().mostra({testo, st, Servizi::Pulsanti::Ok, Servizi::Icona::Critico});
}

bool IOCont::VisMsgBoxStop() const { return QuoridMod::VisMsgBoxStop(); }

void IOCont::setVisMsgBoxStop(bool valore)
{
    QuoridMod::ImpostaVisMsgBoxStop(valore);
    notificaProprieta(u"VisMsgBoxStop"_s);
}

void IOCont::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen bordo(Vb::InQColor(ColoreValido));
    bordo.setWidth(2);
    p.setPen(bordo);
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
