#pragma once

// The page-file language: a text file of keyword lines, each followed by a fixed number of argument lines.
// The writers produce it, the page list and the interpreter read it with the same keyword-aware reader.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace PrnScript {

enum class Parola {
    StartPage,      // "#startpage"
    EndPage,        // "#endpage"
    Verticale,      // "#PRORPortrait"
    Orizzontale,    // "#PRORLandscape"
    FontName,       // "#fontname"
    FontSize,       // "#fontsize"
    FontBold,       // "#fontbold"
    ForeColor,      // "#forecolor"
    Fill,           // "#fill"
    Color,          // "#color"
    FontEsc,        // "#fontEsc"
    X,              // "#x"
    Y,              // "#y"
    TxtL,           // "#txt_l"
    TxtR,           // "#txt_r"
    TxtC,           // "#txt_c"
    TxtV,           // "#txt_v"
    Line,           // "#line"
    Img             // "#img"
};

// The keyword line of a word.
QString Testo(Parola parola);
// How many argument lines follow the keyword.
int NumeroArgomenti(Parola parola);
// A line is a keyword only when it equals one exactly (case counts, no trimming).
bool Riconosci(const QString& riga, Parola* parola);

// One command: its keyword, its argument lines and the number of its keyword line (0-based).
struct Comando {
    Parola parola;
    QStringList argomenti;
    qsizetype riga = 0;
};

// Splits the bytes of a page file into lines: a line ends at CR LF or at a bare CR, a bare LF stays in the
// line. A final line without its end counts when it is not empty.
QList<QByteArray> DividiRighe(const QByteArray& contenuto);

// The commands of a page file (cp1252). Lines that are no keyword are skipped; a command whose argument
// lines are cut off by the end of the file is dropped.
QList<Comando> LeggiComandi(const QByteArray& contenuto);

// Numeric argument: every "," becomes "." in the line itself, then the leading number in single precision
// (blanks ignored, 0 when the line does not begin with a number), the largest single of its sign beyond.
float LeggiNumero(QString& riga);
// Colours and fill styles: the leading number without the comma replacement, rounded half to even, kept in
// 32 bits.
std::int32_t LeggiIntero(const QString& riga);

// A number as the writers put it in the file: single precision, general form, decimal comma, no grouping.
QString FormattaNumero(float valore);

} // namespace PrnScript
