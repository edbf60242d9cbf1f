#include "data/clsCheckBancari.h"

#include "data/Utilita.h"

using namespace Qt::StringLiterals;

namespace {

// The CIN index of a character: digits 0-9, letters A-Z 0-25, "-" 26, "." 27, blank 28; -1 for any other.
int indiceCin(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z')
        return c.unicode() - u'A';
    if (c == u'-')
        return 26;
    if (c == u'.')
        return 27;
    if (c == u' ')
        return 28;
    return -1;
}

constexpr int valoriDispari[29] = {1,  0,  5,  7,  9,  13, 15, 17, 19, 21, 2,  4,  18, 20, 11,
                                   3,  6,  8,  12, 14, 16, 10, 22, 25, 24, 23, 27, 28, 26};

// VB's Trim: blanks only.
QString senzaSpaziAiLati(const QString& testo)
{
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    while (inizio < fine && testo.at(inizio) == u' ')
        ++inizio;
    while (fine > inizio && testo.at(fine - 1) == u' ')
        --fine;
    return testo.mid(inizio, fine - inizio);
}

// Upper case character by character, so that the length never changes ("ß" stays as it is, not "SS").
QString maiuscole(const QString& testo)
{
    QString out = testo;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// The code with its first four characters moved to the end.
QString ruotato(const QString& codice) { return codice.mid(4) + codice.left(4); }

} // namespace

Esito clsCheckBancari::setDivisore(short valore)
{
    if (valore <= 0)
        return Esito::errore(u"Il divisore deve essere un numero intero positivo."_s);
    divisore_ = valore;
    return Esito::ok();
}

QString clsCheckBancari::RiempiZeri(const QString& testo, int lunghezza)
{
    return (QString(lunghezza, u'0') + senzaSpaziAiLati(testo)).right(lunghezza);
}

QString clsCheckBancari::LettereInNumeri(const QString& testo)
{
    QString out;
    out.reserve(testo.size() * 2);
    for (QChar c : testo) {
        if (c >= u'a' && c <= u'z')
            out += QString::number(c.unicode() - u'a' + 10);
        else if (c >= u'A' && c <= u'Z')
            out += QString::number(c.unicode() - u'A' + 10);
        else
            out += c;
    }
    return out;
}

QString clsCheckBancari::NormalizzaContoCorrente(const QString& conto)
{
    QString s = conto;
    s.remove(u' ');
    return RiempiZeri(maiuscole(s), 12);
}

bool clsCheckBancari::VerificaCin(const QString& cin)
{
    const QString calcolato = CalcolaCin();
    return !calcolato.isEmpty() && cin == calcolato;
}

QString clsCheckBancari::CalcolaCin()
{
    abi_ = RiempiZeri(abi_, 5);
    cab_ = RiempiZeri(cab_, 5);
    contoCorrente_ = NormalizzaContoCorrente(contoCorrente_);
    const QString coordinate = maiuscole(abi_ + cab_ + contoCorrente_);
    int somma = 0;
    for (qsizetype i = 0; i < coordinate.size(); ++i) {
        const int indice = indiceCin(coordinate.at(i));
        if (indice < 0)
            return {};
        // Position i + 1 counted from 1: odd positions through the table, even ones by their index.
        somma += i % 2 == 0 ? valoriDispari[indice] : indice;
    }
    return QString(QChar(u'A' + somma % 26));
}

bool clsCheckBancari::CheckIBAN(const QString& iban) const
{
    const QString codice = NormalizzaIBAN(iban);
    if (codice.size() < 15 || codice.size() > 34)
        return false;
    if (codice.startsWith(u"IT"_s) && codice.size() != 27)
        return false;
    return resto(codice) == 1;
}

QString clsCheckBancari::CalcolaBBAN()
{
    if (!iban_.isEmpty())
        return NormalizzaIBAN(iban_).mid(4);
    const QString cin = cin_.isEmpty() ? CalcolaCin() : cin_;
    return cin + RiempiZeri(abi_, 5) + RiempiZeri(cab_, 5) + NormalizzaContoCorrente(contoCorrente_);
}

QString clsCheckBancari::CalcolaCheckIBAN(const QString& paese, const QString& bban)
{
    return CalcolaIBAN(paese, bban).mid(2, 2);
}

QString clsCheckBancari::CalcolaIBAN(const QString& paese, const QString& bban)
{
    const QString nazione = paese.isEmpty() ? paese_ : paese;
    QString base = bban;
    if (base.isEmpty())
        base = bban_.isEmpty() ? CalcolaBBAN() : bban_;
    base = NormalizzaIBAN(base);
    const qint64 r = resto(nazione + u"00"_s + base);
    if (r < 0)
        return {};
    const qint64 controllo = qint64(divisore_) + 1 - r;
    return nazione + u"%1"_s.arg(controllo, 2, 10, QLatin1Char('0')) + base;
}

QString clsCheckBancari::NormalizzaIBAN(const QString& codice)
{
    QString out;
    out.reserve(codice.size());
    for (QChar c : maiuscole(codice))
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            out += c;
    return out;
}

qint64 clsCheckBancari::resto(const QString& codice) const
{
    // Divisore is kept positive, so only a country code holding something other than letters and digits fails
    // here: -1, for which no check passes and no IBAN is built.
    const auto divisione = DividiNumeroLungo(LettereInNumeri(ruotato(codice)), QString::number(divisore_));
    if (!divisione)
        return -1;
    return divisione->at(1).toLongLong();
}
