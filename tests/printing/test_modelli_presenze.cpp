// The two layout models of the Libro Unico sheet, as a generated program folder holds them: page-file language
// that opens a landscape page and leaves its end to the writers, with the rules and boxes in the places where
// the sheet's writers put their texts.

#include "printing/LavoroStampa.h"
#include "printing/LinguaggioStampa.h"

#include "FixtureLibroUnico.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using PrnScript::Parola;
using LibroUnicoProva::LeggiFile;
using LibroUnicoProva::Linea;
using LibroUnicoProva::Linee;

namespace {

// Twips of the sheet's grid.
constexpr double Col = 144;
constexpr double Riga = 240;
// The height of a reason line's text (Courier new 7).
constexpr double AltezzaTesto = 7 * 20;
constexpr double LarghezzaPagina = 16839.9;   // landscape A4
constexpr double AltezzaPagina = 11907;

// A rule across the page (orizzontale) strictly between two heights and running across [da, a], or down the
// page strictly between two columns and running down [da, a].
bool Regola(const QList<Linea>& linee, bool orizzontale, double prima, double dopo, double da, double a)
{
    for (const Linea& l : linee) {
        const double posizione = orizzontale ? l.y1 : l.x1;
        const bool dritta = orizzontale ? l.y1 == l.y2 : l.x1 == l.x2;
        const double inizio = orizzontale ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
        const double fine = orizzontale ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
        if (!l.riquadro && dritta && posizione > prima && posizione < dopo && inizio <= da && fine >= a)
            return true;
    }
    return false;
}

} // namespace

class ModelliPresenze : public AmbienteProgramma, public ::testing::WithParamInterface<QString> {};

TEST_P(ModelliPresenze, IsALandscapePageOpeningWithoutItsEnd)
{
    const QByteArray contenuto = LeggiFile(QDir(Stampa::CartellaModelli()).filePath(GetParam()));
    const QList<QByteArray> righe = PrnScript::DividiRighe(contenuto);
    ASSERT_GE(righe.size(), 2);
    EXPECT_EQ(righe[0], "#startpage");
    EXPECT_EQ(righe[1], "#PRORLandscape");
    EXPECT_TRUE(contenuto.endsWith("\r\n"));
    EXPECT_FALSE(contenuto.contains("\n\n")) << "lines end with CR LF";

    // Every line is a keyword or one of its arguments: nothing is skipped by the readers.
    const QList<PrnScript::Comando> comandi = PrnScript::LeggiComandi(contenuto);
    qsizetype consumate = 0;
    for (const auto& c : comandi) {
        consumate += 1 + c.argomenti.size();
        EXPECT_NE(c.parola, Parola::EndPage);
        EXPECT_NE(c.parola, Parola::Verticale);
        if (c.parola == Parola::StartPage) {
            EXPECT_EQ(c.riga, 0);
        }
    }
    EXPECT_EQ(consumate, righe.size());

    const QList<Linea> linee = Linee(comandi);
    ASSERT_FALSE(linee.isEmpty());
    for (const Linea& l : linee) {
        for (const double x : {l.x1, l.x2})
            EXPECT_TRUE(x >= 0 && x <= LarghezzaPagina) << x;
        for (const double y : {l.y1, l.y2})
            EXPECT_TRUE(y >= 0 && y <= AltezzaPagina) << y;
    }
}

TEST_P(ModelliPresenze, RulesEveryReasonLineAndBoxesTheLegend)
{
    const QList<Linea> linee = Linee(PrnScript::LeggiComandi(LeggiFile(QDir(Stampa::CartellaModelli()).filePath(GetParam()))));
    // From the reason codes (ending at column 9) to the day totals (ending at 112.5).
    const double da = 7 * Col, a = 112.5 * Col;
    for (int n = 0; n < 37; ++n) {
        const double riga = (7.5 + 0.8 * n) * Riga;
        EXPECT_TRUE(Regola(linee, true, riga + AltezzaTesto, riga + 0.8 * Riga, da, a)) << "after line " << n + 1;
    }
    // The legend: rows 37.9 to 44.3, codes from column 9 to descriptions past 88.5.
    bool legenda = false;
    for (const Linea& l : linee)
        legenda = legenda
                  || (l.riquadro && std::min(l.y1, l.y2) < 37.9 * Riga && std::max(l.y1, l.y2) > 44.3 * Riga + AltezzaTesto
                      && std::max(l.y1, l.y2) < 45 * Riga && std::min(l.x1, l.x2) < 7 * Col
                      && std::max(l.x1, l.x2) > 112.5 * Col);
    EXPECT_TRUE(legenda);
}

TEST_P(ModelliPresenze, RulesTheDayColumnsOnlyInTheFirstModel)
{
    const QList<Linea> linee = Linee(PrnScript::LeggiComandi(LeggiFile(QDir(Stampa::CartellaModelli()).filePath(GetParam()))));
    int regole = 0;
    for (int giorno = 1; giorno <= 30; ++giorno) {
        // Day d's numbers end at column 11.5 + 3d; the next day's weekday starts at 11.7 + 3d.
        const double sinistra = (11.5 + 3 * giorno) * Col, destra = (11.7 + 3 * giorno) * Col;
        if (Regola(linee, false, sinistra, destra, 7.5 * Riga, (37.1 * Riga) + AltezzaTesto))
            ++regole;
    }
    EXPECT_EQ(regole, GetParam() == u"Presenze01.Lay"_s ? 30 : 0);
}

INSTANTIATE_TEST_SUITE_P(LibroUnico, ModelliPresenze, ::testing::Values(u"Presenze01.Lay"_s, u"Presenze02.Lay"_s),
                         [](const auto& info) { return info.param.left(10).toStdString(); });
