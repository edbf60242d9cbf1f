/*
 * Carries out the system's VB runtime behaviour under Italian settings: pattern matching, number
 * reading and writing, date formatting, colour mapping and the Windows-1252 code page. The Like
 * matcher first turns the pattern into a list of elements, then walks text and elements with one
 * saved star for backtracking. Italian numbers go through one scanner, shared by the QString and
 * Latin-1 overloads, which either only tests the text or also fills a digit record that
 * valoreNumero turns into a double. Format of a number splits the pattern around its digit marks
 * and lays in digits that cifreArrotondate rounds on the decimal text. The only shared state is
 * function-local statics: the Italian locale, the paper palette and the cp1252 table.
 */
#include "platform/Vb.h"

#include <QGuiApplication>
#include <QList>
#include <QPalette>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace Qt::StringLiterals;

namespace Vb {

const QLocale& Italiano()
{
    // A function-local static is built once, on first call, and every caller gets the same object.
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

// --- Like ---------------------------------------------------------------------------------------------------

namespace {

// One compiled piece of a Like pattern; a star is kept as an element but matched by Like itself,
// not by accetta.
struct Elemento {
    enum Tipo { Carattere, Uno, Cifra, Stella, Insieme } tipo = Carattere;
    QChar c;
    // Only read for Insieme: when set, the character must fall outside every range.
    bool negato = false;
    // Each single character in a list is stored as a range from itself to itself.
    QList<std::pair<QChar, QChar>> intervalli;

    // For Insieme the result is true when "inside some range" differs from negato, so "[!a-c]"
    // accepts "d" and refuses "b".
    bool accetta(QChar x) const
    {
        switch (tipo) {
        case Carattere: return x == c;
        case Uno: return true;
        case Cifra: return x >= u'0' && x <= u'9';
        case Insieme: {
            bool dentro = false;
            for (const auto& [da, a] : intervalli)
                if (x >= da && x <= a) {
                    dentro = true;
                    break;
                }
            return dentro != negato;
        }
        case Stella: return false;
        }
        return false;
    }
};

// Returns false, leaving out partly filled, for a '[' with no later ']' or a reversed range such
// as "[z-a]"; a lone ']' outside brackets is an ordinary character.
bool analizzaModello(const QString& m, QList<Elemento>& out)
{
    for (qsizetype i = 0; i < m.size(); ++i) {
        Elemento e;
        const QChar c = m.at(i);
        if (c == u'*') {
            e.tipo = Elemento::Stella;
        } else if (c == u'?') {
            e.tipo = Elemento::Uno;
        } else if (c == u'#') {
            e.tipo = Elemento::Cifra;
        } else if (c == u'[') {
            // The list ends at the first ']' after the '[', so a ']' cannot itself be a member of
            // a list.
            const qsizetype fine = m.indexOf(u']', i + 1);
            if (fine < 0)
                return false;
            QString corpo = m.mid(i + 1, fine - i - 1);
            i = fine;
            if (corpo.isEmpty())
                continue;   // "[]" matches the empty text: no element
            e.tipo = Elemento::Insieme;
            // Only a '!' right after '[' negates; anywhere else it is a member.
            if (corpo.startsWith(u'!')) {
                e.negato = true;
                corpo.remove(0, 1);
            }
            for (qsizetype k = 0; k < corpo.size(); ++k) {
                // A '-' forms a range only with a character on each side; a leading or trailing
                // '-' is a member, as in "[a-]".
                if (k + 2 < corpo.size() && corpo.at(k + 1) == u'-') {
                    if (corpo.at(k) > corpo.at(k + 2))
                        return false;
                    e.intervalli.append({corpo.at(k), corpo.at(k + 2)});
                    k += 2;
                } else {
                    e.intervalli.append({corpo.at(k), corpo.at(k)});
                }
            }
        } else {
            e.c = c;
        }
        out.append(e);
    }
    return true;
}

} // namespace

// Matches the whole text, not a prefix; an empty pattern matches only the empty text.
bool Like(const QString& testo, const QString& modello)
{
    QList<Elemento> el;
    if (!analizzaModello(modello, el))
        return false;
    // stella is the index of the last star seen (-1 for none), and ripresa is the text position
    // from which that star currently absorbs.
    qsizetype t = 0, p = 0, stella = -1, ripresa = 0;
    while (t < testo.size()) {
        if (p < el.size() && el[p].tipo != Elemento::Stella && el[p].accetta(testo.at(t))) {
            ++t;
            ++p;
        } else if (p < el.size() && el[p].tipo == Elemento::Stella) {
            stella = p++;
            ripresa = t;
        } else if (stella >= 0) {
            p = stella + 1;
            t = ++ripresa;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern can match the empty rest of the text.
    while (p < el.size() && el[p].tipo == Elemento::Stella)
        ++p;
    return p == el.size();
}

// --- Numbers ------------------------------------------------------------------------------------------------

double Val(const QString& testo)
{
    // Blanks are removed everywhere, not just at the ends, so " 1 2" reads as 12.
    QString s;
    for (QChar c : testo)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s.append(c);
    // "&H1F" gives 31 and "&O17" gives 15; these texts never take a sign.
    if (s.startsWith(u"&H"_s, Qt::CaseInsensitive) || s.startsWith(u"&O"_s, Qt::CaseInsensitive)) {
        const bool hex = s.at(1).toUpper() == u'H';
        qint64 n = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            // The digit value is computed before the check; an invalid character stops the loop
            // before the value is used.
            const int cifra = hex ? QString(s.at(i)).toInt(nullptr, 16) : s.at(i).digitValue();
            const bool valida = hex ? (s.at(i).isDigit() || (s.at(i).toUpper() >= u'A' && s.at(i).toUpper() <= u'F'))
                                    : (s.at(i) >= u'0' && s.at(i) <= u'7');
            if (!valida)
                break;
            n = n * (hex ? 16 : 8) + cifra;
            // The loop stops at the first digit that takes the value past 32 bits.
            if (n > 0xFFFFFFFFLL)
                break;
        }
        return static_cast<double>(n);
    }
    qsizetype i = 0;
    QString numero;
    // At most one leading sign; a second sign ends the number.
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        numero.append(s.at(i++));
    bool cifre = false, punto = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            numero.append(c);
            cifre = true;
        } else if (c == u'.' && !punto) {
            numero.append(c);
            punto = true;
        } else {
            break;
        }
    }
    if (!cifre)
        return 0.0;
    // 'D' is accepted as an exponent mark like 'E' and rewritten as "e" for the conversion.
    if (i < s.size() && (s.at(i).toUpper() == u'E' || s.at(i).toUpper() == u'D')) {
        qsizetype j = i + 1;
        QString esponente = u"e"_s;
        if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-'))
            esponente.append(s.at(j++));
        const qsizetype inizio = j;
        while (j < s.size() && s.at(j).isDigit() && s.at(j).unicode() < 128)
            esponente.append(s.at(j++));
        // An exponent mark with no digits after it is ignored: "1e" gives 1.
        if (j > inizio)
            numero.append(esponente);
    }
    // Beyond the range of a double VB stops with an overflow; here the value saturates, so that every caller's
    // range check refuses it as too large, and no infinity travels on.
    const double valore = numero.toDouble();
    if (std::isinf(valore))
        return std::copysign(std::numeric_limits<double>::max(), valore);
    return valore;
}

namespace {

// The blanks the narrow test allows around a number (ASCII white space, as the text boxes give it).
template <typename Carattere>
constexpr bool spazio(Carattere c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
template <typename Carattere>
constexpr bool cifra(Carattere c) { return c >= '0' && c <= '9'; }

// What the reader saw of a number: its digits for the C conversion ("-1234.5"; "0" for no whole digits), and,
// while it is small enough, the same as a whole mantissa and a count of decimals.
struct Cifre {
    // The text for std::from_chars: a '-' if negative, the digits, and '.' in place of the comma.
    QVarLengthArray<char, 64> testo;
    std::uint64_t mantissa = 0;
    bool mantissaEsatta = true;   // the mantissa holds every digit and is exact in a double
    int decimali = 0;
    bool negativo = false;

    // Once the mantissa passes 2^53 it stops growing, so it can never exceed 2^53*10+9 and never
    // wraps a 64-bit integer.
    void cifra(char16_t c)
    {
        testo.append(static_cast<char>(c));
        constexpr std::uint64_t Limite = std::uint64_t(1) << 53;
        if (mantissaEsatta) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - u'0');
            mantissaEsatta = mantissa <= Limite;
        }
    }
};

// Reads an Italian number in one pass, without a regular expression: optional sign, digits (with "." in
// groups of three after a first group of one to three digits), an optional "," with digits, blanks around.
template <typename Carattere>
bool scandisciNumero(const Carattere* p, const Carattere* const fine, FormaNumero forma, Cifre* cifre)
{
    const auto aggiungi = [&](Carattere c) {
        if (cifre)
            cifre->cifra(static_cast<char16_t>(c));
    };
    // Blanks are skipped here and after the number; blanks inside the number make it fail.
    while (p < fine && spazio(*p))
        ++p;
    if (p < fine && (*p == u'+' || *p == u'-')) {
        // A '+' is accepted but leaves no mark in the digit record.
        if (*p == u'-' && cifre) {
            cifre->negativo = true;
            cifre->testo.append('-');
        }
        ++p;
    }
    const Carattere* const inizioIntere = p;
    while (p < fine && cifra(*p))
        aggiungi(*p++);
    const qsizetype intere = p - inizioIntere;
    // Thousand groups count only after a first run of one to three digits, so "1.234" passes while
    // "1234.567" leaves the '.' unread and fails.
    if (intere >= 1 && intere <= 3) {
        while (fine - p >= 4 && p[0] == u'.' && cifra(p[1]) && cifra(p[2]) && cifra(p[3])) {
            aggiungi(p[1]);
            aggiungi(p[2]);
            aggiungi(p[3]);
            p += 4;
        }
    }
    // With no whole digits ("‑,5") the record gets a "0", so the C text reads "0.5"; the mantissa
    // is unchanged.
    if (intere == 0)
        aggiungi(u'0');
    qsizetype decimali = 0;
    bool virgola = false;
    // Only one comma; a second one is left unread and makes the text fail.
    if (p < fine && *p == u',') {
        virgola = true;
        ++p;
        if (cifre)
            cifre->testo.append('.');
        const Carattere* const inizioDecimali = p;
        while (p < fine && cifra(*p))
            aggiungi(*p++);
        decimali = p - inizioDecimali;
        // The cap keeps the count inside an int; anything past 22 goes through from_chars anyway.
        if (cifre)
            cifre->decimali = static_cast<int>(qMin<qsizetype>(decimali, 1000));
    }
    while (p < fine && spazio(*p))
        ++p;
    // Any character left over, such as a letter or a second comma, refuses the whole text.
    if (p != fine)
        return false;
    // Stretta needs whole digits and, when there is a comma, digits after it; VirgolaAlMargine
    // accepts "8," and ",5" but still refuses "," alone, a lone sign and the empty text.
    if (forma == FormaNumero::Stretta)
        return intere > 0 && (!virgola || decimali > 0);
    return intere > 0 || decimali > 0;
}

bool scandisciNumero(const QString& testo, FormaNumero forma, Cifre* cifre)
{
    // Both overloads hand raw code units to the same template; the Latin-1 bytes go in as unsigned
    // char so values above 0x7F stay positive.
    const auto* p = reinterpret_cast<const char16_t*>(testo.constData());
    return scandisciNumero(p, p + testo.size(), forma, cifre);
}

bool scandisciNumero(QLatin1String testo, FormaNumero forma, Cifre* cifre)
{
    const auto* p = reinterpret_cast<const unsigned char*>(testo.data());
    return scandisciNumero(p, p + testo.size(), forma, cifre);
}

template <typename Testo>
double valoreNumero(const Testo& testo, bool* ok, FormaNumero forma)
{
    // When the text fails, the partly filled record is dropped and 0 is returned.
    Cifre cifre;
    const bool numero = scandisciNumero(testo, forma, &cifre);
    if (ok)
        *ok = numero;
    if (!numero)
        return 0.0;
    // Up to 2^53 with up to 22 decimals both numbers are exact, and one division rounds correctly.
    static constexpr double Potenze[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Fast path: "1.234,5" leaves mantissa 12345 and one decimal, and 12345 / 10 gives 1234.5.
    if (cifre.mantissaEsatta && cifre.decimali <= 22) {
        const double valore = static_cast<double>(cifre.mantissa) / Potenze[cifre.decimali];
        return cifre.negativo ? -valore : valore;
    }
    double valore = 0.0;
    const char* const inizio = cifre.testo.constData();
    // Used when the digits do not fit the fast path; from_chars reads the prepared text with '.'
    // as decimal point.
    const auto [fineLettura, errore] = std::from_chars(inizio, inizio + cifre.testo.size(), valore);
    if (errore == std::errc::result_out_of_range) {
        // Past the range of a double: too large is infinite, too small is zero (with its sign).
        bool grande = false;
        // A nonzero digit before the '.' means the value was too large; otherwise it was too
        // small, so "0,000…1" past the range gives zero.
        for (const char c : cifre.testo) {
            if (c == '.')
                break;
            if (c >= '1' && c <= '9') {
                grande = true;
                break;
            }
        }
        const double limite = grande ? std::numeric_limits<double>::infinity() : 0.0;
        return cifre.negativo ? -limite : limite;
    }
    (void)fineLettura;
    return valore;
}

} // namespace

bool IsNumeroItaliano(const QString& testo, FormaNumero forma) { return scandisciNumero(testo, forma, nullptr); }
bool IsNumeroItaliano(QLatin1String testo, FormaNumero forma) { return scandisciNumero(testo, forma, nullptr); }

double NumeroItaliano(const QString& testo, bool* ok, FormaNumero forma) { return valoreNumero(testo, ok, forma); }
double NumeroItaliano(QLatin1String testo, bool* ok, FormaNumero forma) { return valoreNumero(testo, ok, forma); }

namespace {

// Rounds with std::nearbyint under the default rounding mode, ties to even, then checks the range
// on the rounded value, so NaN and infinities give 0 with ok false.
int interoConLimiti(double valore, double minimo, double massimo, bool* ok)
{
    const double r = std::nearbyint(valore);
    const bool dentro = std::isfinite(r) && r >= minimo && r <= massimo;
    if (ok)
        *ok = dentro;
    return dentro ? static_cast<int>(r) : 0;
}

} // namespace

// CInt(2.5) gives 2 and CInt(3.5) gives 4; CInt(32767.5) rounds to 32768, which is out of range,
// so it returns 0 with ok false.
int CInt(double valore, bool* ok) { return interoConLimiti(valore, -32768.0, 32767.0, ok); }

int CLng(double valore, bool* ok)
{
    return interoConLimiti(valore, static_cast<double>(std::numeric_limits<int>::min()),
                           static_cast<double>(std::numeric_limits<int>::max()), ok);
}

double Round(double valore, int decimali)
{
    // Zero or negative decimals round to a whole number.
    if (decimali <= 0)
        return std::nearbyint(valore);
    // Beyond 15 decimals the value is returned unchanged, as it is when scaling overflows.
    if (decimali > 15)
        return valore;
    const double scala = std::pow(10.0, decimali);
    const double scalato = valore * scala;
    if (!std::isfinite(scalato))
        return valore;
    // Round(0.125, 2): 12.5 rounds to even 12, giving 0.12.
    return std::nearbyint(scalato) / scala;
}

// 1234.5 gives "1234,5" and 1e20 gives "1E+20".
QString Str(double valore)
{
    if (std::isnan(valore))
        return u"NaN"_s;
    QString s = QString::number(valore, 'g', 15);
    s.replace(u'.', u',');
    s.replace(u'e', u'E');
    return s;
}

namespace {

// The decimal digits of |valore| (15 significant digits) rounded half away from zero at `decimali`.
void cifreArrotondate(double valore, int decimali, QString& intere, QString& frazione)
{
    // Scientific form with 14 digits after the point gives exactly 15 significant digits to round
    // on.
    const QString e = QString::number(std::fabs(valore), 'e', 14);   // d.dddddddddddddde+XX
    const qsizetype pe = e.indexOf(u'e');
    QString cifre = e.left(pe);
    cifre.remove(u'.');
    // Example 0.05: exponent -2, so punto is -1, meaning one zero sits between the point and the
    // first digit.
    int punto = e.mid(pe + 1).toInt() + 1;   // digits before the decimal point
    if (std::fabs(valore) == 0.0)
        punto = 1;
    // With taglio below zero every kept digit is zero; at or past the digit count nothing is cut.
    const int taglio = punto + decimali;   // digits kept
    if (taglio < 0) {
        cifre = u"0"_s;
        punto = 1;
    } else if (taglio < cifre.size()) {
        const bool su = cifre.at(taglio) >= u'5';
        cifre.truncate(taglio);
        // A carry runs left through nines; with all nines a new leading '1' is added and the point
        // moves one place, as in 9.96 at one decimal giving 10.0.
        if (su) {
            int k = static_cast<int>(cifre.size()) - 1;
            while (k >= 0 && cifre.at(k) == u'9') {
                cifre[k] = u'0';
                --k;
            }
            if (k >= 0) {
                cifre[k] = QChar(cifre.at(k).unicode() + 1);
            } else {
                cifre.prepend(u'1');
                ++punto;
            }
        }
    }
    // Lay the digits around the point.
    if (punto <= 0) {
        // 0.05 at one decimal rounds to digits "1" with punto 0, laid out as "0" and "1", that is
        // 0.1.
        intere = u"0"_s;
        frazione = QString(-punto, u'0') + cifre;
    } else if (punto >= cifre.size()) {
        intere = cifre + QString(punto - cifre.size(), u'0');
        frazione.clear();
    } else {
        intere = cifre.left(punto);
        frazione = cifre.mid(punto);
    }
    // Leading zeros are dropped but at least one digit remains; the caller decides whether to show
    // it.
    while (intere.size() > 1 && intere.startsWith(u'0'))
        intere.remove(0, 1);
    if (intere.isEmpty())
        intere = u"0"_s;
    // The fraction is padded or cut to exactly decimali digits.
    if (frazione.size() < decimali)
        frazione += QString(decimali - frazione.size(), u'0');
    frazione.truncate(decimali);
}

} // namespace

QString Format(double valore, const QString& modello)
{
    // An infinity or a NaN has no digits to lay into the pattern.
    if (!std::isfinite(valore))
        return {};
    const auto isSegno = [](QChar c) { return c == u'0' || c == u'#'; };
    qsizetype inizio = -1, fine = -1;
    // The number part runs from the first to the last digit mark; everything around it is copied
    // literally.
    for (qsizetype i = 0; i < modello.size(); ++i)
        if (isSegno(modello.at(i))) {
            if (inizio < 0)
                inizio = i;
            fine = i;
        }
    if (inizio < 0)
        return modello;
    // A decimal point right after the last digit mark belongs to the number ("#." shows the comma).
    if (fine + 1 < modello.size() && modello.at(fine + 1) == u'.')
        ++fine;
    const QString prima = modello.left(inizio);
    const QString dopo = modello.mid(fine + 1);
    const QString numero = modello.mid(inizio, fine - inizio + 1);
    const qsizetype punto = numero.indexOf(u'.');
    const QString parteIntera = punto < 0 ? numero : numero.left(punto);
    const QString parteDecimale = punto < 0 ? QString() : numero.mid(punto + 1);
    // A ',' anywhere in the whole-number part turns on thousand grouping; its position does not
    // matter.
    const bool migliaia = parteIntera.contains(u',');
    const int minimoIntere = static_cast<int>(parteIntera.count(u'0'));
    const int decimali = static_cast<int>(parteDecimale.count(u'0') + parteDecimale.count(u'#'));
    const int minimoDecimali = static_cast<int>(parteDecimale.count(u'0'));

    QString intere, frazione;
    // "#,##0.00" of 1234.5: two decimals, digits "1234" and "50", grouped to "1.234,50".
    cifreArrotondate(valore, decimali, intere, frazione);
    // Trailing zeros are dropped only down to the count of '0' marks, so '#' decimals show only
    // what is needed.
    while (frazione.size() > minimoDecimali && frazione.endsWith(u'0'))
        frazione.chop(1);
    // With no '0' before the point, a zero whole part is left empty: "#.00" of 0.5 gives ",50".
    if (intere == u"0"_s && minimoIntere == 0)
        intere.clear();
    if (intere.size() < minimoIntere)
        intere = QString(minimoIntere - intere.size(), u'0') + intere;
    // Dots go in every three digits from the right, never in front: "1234567" becomes "1.234.567".
    if (migliaia) {
        for (qsizetype i = intere.size() - 3; i > 0; i -= 3)
            intere.insert(i, u'.');
    }
    QString corpo = intere;
    if (punto >= 0)
        corpo += u',' + frazione;
    // A negative value whose shown digits are all zero gets no minus: -0.001 with "0.00" gives
    // "0,00".
    const bool zero = (intere.isEmpty() || QString(intere).remove(u'.').count(u'0') == QString(intere).remove(u'.').size())
                      && frazione.count(u'0') == frazione.size();
    const bool negativo = valore < 0 && !zero;
    return prima + (negativo ? u"-"_s : QString()) + corpo + dopo;
}

QString Format(const QDate& data, const QString& modello) { return Format(data.startOfDay(), modello); }

QString Format(const QDateTime& data, const QString& modello)
{
    if (!data.isValid())
        return {};
    const QLocale& it = Italiano();
    const QDate d = data.date();
    const QTime t = data.time();
    QString out;
    bool dopoOre = false;   // "m" right after an hour means minutes
    qsizetype i = 0;
    // Counts the run of the same letter, in either case, starting at the current position.
    const auto conta = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < modello.size() && modello.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < modello.size()) {
        const QChar c = modello.at(i).toLower();
        qsizetype n = 1;
        if (c == u'd') {
            n = conta(u'd');
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += QString::number(d.day()).rightJustified(2, u'0');
            else if (n == 3) out += it.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += it.dayName(d.dayOfWeek(), QLocale::LongFormat);
            dopoOre = false;
        } else if (c == u'm') {
            n = conta(u'm');
            // Only one or two 'm' right after an hour read as minutes; a literal such as ':'
            // between them keeps the hour flag, so "hh:mm" shows minutes.
            if (dopoOre && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, u'0');
            } else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += QString::number(d.month()).rightJustified(2, u'0');
            else if (n == 3) out += it.monthName(d.month(), QLocale::ShortFormat);
            else out += it.monthName(d.month(), QLocale::LongFormat);
            dopoOre = false;
        } else if (c == u'y') {
            n = conta(u'y');
            // One or two 'y' give the year's last two digits; three or more give the full year
            // padded to four.
            if (n <= 2) out += QString::number(d.year() % 100).rightJustified(2, u'0');
            else out += QString::number(d.year()).rightJustified(4, u'0');
            dopoOre = false;
        } else if (c == u'h') {
            n = conta(u'h');
            out += n == 1 ? QString::number(t.hour()) : QString::number(t.hour()).rightJustified(2, u'0');
            dopoOre = true;
        } else if (c == u'n') {
            n = conta(u'n');
            out += n == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, u'0');
            dopoOre = false;
        } else if (c == u's') {
            n = conta(u's');
            out += n == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, u'0');
            dopoOre = false;
        } else if (c == u'"') {
            // An unclosed quote takes the rest of the pattern as literal text; n also skips the
            // closing quote.
            const qsizetype chiusa = modello.indexOf(u'"', i + 1);
            const qsizetype fineLetterale = chiusa < 0 ? modello.size() : chiusa;
            out += modello.mid(i + 1, fineLetterale - i - 1);
            n = fineLetterale - i + 1;
        } else if (c == u'\\' && i + 1 < modello.size()) {
            // A backslash copies the next character as it is; a backslash at the end is copied
            // itself.
            out += modello.at(i + 1);
            n = 2;
        } else {
            // Any other character is copied and does not reset the hour flag.
            out += modello.at(i);
        }
        i += n;
    }
    return out;
}

// --- Colours ----------------------------------------------------------------------------------------------

QColor InQColor(Colore colore) { return InQColor(colore, QGuiApplication::palette()); }

const QPalette& TavolozzaCarta()
{
    // Built once; Button is set to a light grey, while the remaining roles come from the
    // two-colour constructor.
    static const QPalette carta = [] {
        QPalette p(Qt::black, Qt::white);
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
        p.setColor(QPalette::ButtonText, Qt::black);
        return p;
    }();
    return carta;
}

QColor InQColor(Colore colore, const QPalette& pal)
{
    // With the high bit set, only the low byte selects a palette role, and any unlisted index
    // gives the Window colour.
    if (colore & 0x80000000u) {
        switch (colore & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);
        case 0x08: return pal.color(QPalette::Text);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x12: return pal.color(QPalette::ButtonText);
        case 0x0D: return pal.color(QPalette::Highlight);
        case 0x0E: return pal.color(QPalette::HighlightedText);
        case 0x10: return pal.color(QPalette::Dark);
        case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
        case 0x14: return pal.color(QPalette::Light);
        case 0x15: return pal.color(QPalette::Shadow);
        case 0x16: return pal.color(QPalette::Midlight);
        case 0x17: return pal.color(QPalette::ToolTipText);
        case 0x18: return pal.color(QPalette::ToolTipBase);
        case 0x07: return pal.color(QPalette::WindowText);
        default: return pal.color(QPalette::Window);
        }
    }
    // A plain colour is packed &HBBGGRR, so 0x0000FF gives pure red.
    return QColor(static_cast<int>(colore & 0xFF), static_cast<int>((colore >> 8) & 0xFF),
                  static_cast<int>((colore >> 16) & 0xFF));
}

// Alpha is dropped, and a system colour that went through InQColor comes back as its plain RGB
// value.
Colore DaQColor(const QColor& colore) { return RGB(colore.red(), colore.green(), colore.blue()); }

// --- Windows-1252 -----------------------------------------------------------------------------------------

namespace {

// 0x80-0x9F; the unassigned bytes map to the control character of the same value.
constexpr char16_t tabella80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString DaCp1252(const QByteArray& byte)
{
    QString s;
    s.reserve(byte.size());
    for (char b : byte) {
        const auto u = static_cast<unsigned char>(b);
        // Outside 0x80–0x9F each byte becomes the code point of the same value.
        s.append(u >= 0x80 && u <= 0x9F ? QChar(tabella80[u - 0x80]) : QChar(static_cast<char16_t>(u)));
    }
    return s;
}

// On success ok is set to true; on the first character with no byte the result is empty and the
// rest is not read.
QByteArray InCp1252(const QString& testo, bool* ok, QString* errore)
{
    QByteArray out;
    out.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char16_t u = testo.at(i).unicode();
        int byte = -1;
        // Code points below 0x80 and from 0xA0 to 0xFF are their own byte; the rest are looked up
        // in the 0x80–0x9F table.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = u;
        } else {
            for (int k = 0; k < 32; ++k)
                if (tabella80[k] == u) {
                    byte = 0x80 + k;
                    break;
                }
        }
        // The message gives the character, its code as four hex digits and its position counted
        // from 1.
        if (byte < 0) {
            if (ok)
                *ok = false;
            if (errore)
                *errore = u"Il carattere \"%1\" (U+%2) in posizione %3 non è rappresentabile nel file."_s
                              .arg(testo.at(i))
                              .arg(static_cast<int>(u), 4, 16, QLatin1Char('0'))
                              .arg(i + 1);
            return {};
        }
        out.append(static_cast<char>(byte));
    }
    if (ok)
        *ok = true;
    return out;
}

} // namespace Vb
