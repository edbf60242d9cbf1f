#pragma once

// Running the poppler tools (pdftotext, pdfinfo) on the PDF files a test writes.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Output of a poppler tool; empty when it fails.
inline QString Poppler(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace Pdf {

using namespace Qt::StringLiterals;

inline QString TestoPagina(const QString& pdf, int pagina)
{
    return Poppler(u"pdftotext"_s, {u"-f"_s, QString::number(pagina), u"-l"_s, QString::number(pagina), u"-layout"_s,
                                    pdf, u"-"_s});
}

inline int Pagine(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(Poppler(u"pdfinfo"_s, {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page sizes in points as pdfinfo gives them, one per page.
inline QStringList Dimensioni(const QString& pdf, int pagine)
{
    QStringList d;
    const QString info = Poppler(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, QString::number(pagine), pdf});
    const QRegularExpression re(u"Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)"_s);
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        d.append(u"%1x%2"_s.arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble())));
    }
    return d;
}

// A word of a page as pdftotext -bbox places it, in points from the page's top left.
struct Parola {
    QString testo;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double centroX() const { return (xMin + xMax) / 2; }
    double centroY() const { return (yMin + yMax) / 2; }
};

inline QList<Parola> Parole(const QString& pdf, int pagina)
{
    const QString html = Poppler(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, QString::number(pagina), u"-l"_s,
                                                  QString::number(pagina), pdf, u"-"_s});
    static const QRegularExpression re(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<Parola> parole;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString testo = m.captured(5);
        testo.replace(u"&amp;"_s, u"&"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s).replace(u"&apos;"_s, u"'"_s);
        parole.append({testo, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()});
    }
    return parole;
}

} // namespace Pdf
