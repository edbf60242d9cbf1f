/*
 * Maps each keyword of the page-file language to its text and argument count through one table,
 * and turns the bytes of a page file into commands. DividiRighe cuts the bytes into lines;
 * LeggiComandi decodes each line from cp1252, matches keywords with Riconosci and takes the fixed
 * number of argument lines after each one. LeggiNumero and LeggiIntero read argument values.
 * FormattaNumero writes numbers with the decimal comma that LeggiNumero turns back into a point.
 */
#include "printing/LinguaggioStampa.h"

#include "platform/Vb.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace PrnScript {

namespace {

struct Voce {
    Parola parola;
    const char16_t* testo;
    int argomenti;
};

// voce() indexes this array by the enum value, so the rows must stay in the order of Parola; a new
// word needs its row at the same position as its enumerator.
constexpr Voce voci[] = {
    {Parola::StartPage, u"#startpage", 0},  {Parola::EndPage, u"#endpage", 0},
    {Parola::Verticale, u"#PRORPortrait", 0}, {Parola::Orizzontale, u"#PRORLandscape", 0},
    {Parola::FontName, u"#fontname", 1},    {Parola::FontSize, u"#fontsize", 1},
    {Parola::FontBold, u"#fontbold", 1},    {Parola::ForeColor, u"#forecolor", 1},
    {Parola::Fill, u"#fill", 1},            {Parola::Color, u"#color", 1},
    {Parola::FontEsc, u"#fontEsc", 1},      {Parola::X, u"#x", 1},
    {Parola::Y, u"#y", 1},                  {Parola::TxtL, u"#txt_l", 1},
    {Parola::TxtR, u"#txt_r", 1},           {Parola::TxtC, u"#txt_c", 1},
    {Parola::TxtV, u"#txt_v", 1},           {Parola::Line, u"#line", 6},
    {Parola::Img, u"#img", 5},
};

const Voce& voce(Parola parola) { return voci[static_cast<int>(parola)]; }

} // namespace

QString Testo(Parola parola) { return QString::fromUtf16(voce(parola).testo); }

int NumeroArgomenti(Parola parola) { return voce(parola).argomenti; }

bool Riconosci(const QString& riga, Parola* parola)
{
    // Built once, on the first call, from the same table that Testo reads, so the recognised text
    // and the written text always agree.
    static const QHash<QString, Parola> tabella = [] {
        QHash<QString, Parola> t;
        for (const Voce& v : voci)
            t.insert(QString::fromUtf16(v.testo), v.parola);
        return t;
    }();
    if (!riga.startsWith(u'#'))
        return false;
    const auto it = tabella.constFind(riga);
    if (it == tabella.cend())
        return false;
    // parola may be null when the caller only needs to know whether the line is a keyword.
    if (parola)
        *parola = it.value();
    return true;
}

QList<QByteArray> DividiRighe(const QByteArray& contenuto)
{
    QList<QByteArray> righe;
    qsizetype inizio = 0;
    // Example: "a\r\nb\rc\nd" gives "a", "b" and "c\nd", because only CR ends a line.
    for (qsizetype i = 0; i < contenuto.size(); ++i) {
        if (contenuto.at(i) != '\r')
            continue;
        righe.append(contenuto.mid(inizio, i - inizio));
        if (i + 1 < contenuto.size() && contenuto.at(i + 1) == '\n')
            ++i;
        inizio = i + 1;
    }
    // After a trailing CR, inizio equals the size, so "a\r" gives the single line "a" and no empty
    // one.
    if (inizio < contenuto.size())
        righe.append(contenuto.mid(inizio));
    return righe;
}

QList<Comando> LeggiComandi(const QByteArray& contenuto)
{
    const QList<QByteArray> grezze = DividiRighe(contenuto);
    QList<Comando> comandi;
    qsizetype i = 0;
    while (i < grezze.size()) {
        Parola parola;
        // A line that is no keyword, such as a stray argument, is skipped one line at a time, so
        // reading picks up again at the next keyword.
        if (!Riconosci(Vb::DaCp1252(grezze.at(i)), &parola)) {
            ++i;
            continue;
        }
        const int n = NumeroArgomenti(parola);
        if (i + n >= grezze.size())
            break;   // the arguments are cut off by the end of the file
        Comando c{parola, {}, i};
        for (int k = 1; k <= n; ++k)
            c.argomenti.append(Vb::DaCp1252(grezze.at(i + k)));
        comandi.append(std::move(c));
        // The argument lines are taken as they are, even when one of them reads like a keyword.
        i += n + 1;
    }
    return comandi;
}

float LeggiNumero(QString& riga)
{
    // The caller's string changes too: "1,5" stays "1.5" after the call.
    riga.replace(u',', u'.');
    // Beyond single precision the number saturates: a double out of its range does not convert.
    constexpr double massimo = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(Vb::Val(riga), -massimo, massimo));
}

std::int32_t LeggiIntero(const QString& riga)
{
    double v = Vb::Round(Vb::Val(riga));
    v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(v);
}

QString FormattaNumero(float valore)
{
    // Both zeros (-0.0f compares equal) and NaN are written as "0".
    if (valore == 0.0f || std::isnan(valore))
        return u"0"_s;
    const double v = static_cast<double>(valore);
    QString s = QString::number(v, 'g', 7);
    // Example: 12345678 in general form is "1.234568e+07", so it is rewritten fixed as "12345678";
    // 0.00001 stays exponential as "1E-05".
    if (s.contains(u'e') && std::fabs(v) >= 1.0)
        s = QString::number(v, 'f', 0);
    else
        s.replace(u'e', u'E');
    s.replace(u'.', u',');
    return s;
}

} // namespace PrnScript
