/*
 * Checks how the selection controls build, read back and sort their rows. Employer rows pad the
 * code to three digits, and worker rows and the all-workers row pad it to five. Alfabetico puts
 * the code after the name and PerCodice puts it before. It also pins how LeggiBooleano reads a
 * stored value, and that the Quorid factory makes both selection controls by ProgID.
 */
#include "controls/IOSelOnlyDip.h"
#include "controls/IOSelezione.h"
#include "controls/MotoreSelezione.h"
#include "controls/Quorid.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Selezione;

TEST(RigheSelezione, EmployerAndWorkerRowsInBothOrders)
{
    // Each case holds a row already built, the text it must equal, and the digit count and order
    // that CodiceRiga needs to take the code back out.
    struct Caso {
        QString riga;
        QString atteso;
        int cifre;
        Ordine ordine;
        QString codice;
    };
    const QList<Caso> casi = {
        {RigaErogante(u"ROSSI SPA"_s, 7, Alfabetico), u"ROSSI SPA - 007"_s, 3, Alfabetico, u"007"_s},
        {RigaErogante(u"ROSSI SPA"_s, 7, PerCodice), u"007 - ROSSI SPA"_s, 3, PerCodice, u"007"_s},
        // The employer's name as stored: blanks stay.
        {RigaErogante(u" ACME  "_s, 123, PerCodice), u"123 -  ACME  "_s, 3, PerCodice, u"123"_s},
        {RigaErogante(u""_s, 9, Alfabetico), u" - 009"_s, 3, Alfabetico, u"009"_s},
        {RigaPercipiente(u"BIANCHI"_s, u"MARIO"_s, 12, Alfabetico), u"BIANCHI MARIO - 00012"_s, 5, Alfabetico,
         u"00012"_s},
        {RigaPercipiente(u"BIANCHI"_s, u"MARIO"_s, 12, PerCodice), u"00012 - BIANCHI MARIO"_s, 5, PerCodice,
         u"00012"_s},
        // Surname and first name each trimmed, then joined by one blank.
        {RigaPercipiente(u"  DE LUCA "_s, u" ANNA "_s, 3, PerCodice), u"00003 - DE LUCA ANNA"_s, 5, PerCodice,
         u"00003"_s},
        // Null and blank names (Null is read as "").
        {RigaPercipiente(u""_s, u""_s, 20, Alfabetico), u"  - 00020"_s, 5, Alfabetico, u"00020"_s},
        {RigaPercipiente(u"   "_s, u"EVA"_s, 4, PerCodice), u"00004 -  EVA"_s, 5, PerCodice, u"00004"_s},
        {RigaTutti(Alfabetico), u"  (*Tutti) - 00000"_s, 5, Alfabetico, u"00000"_s},
        {RigaTutti(PerCodice), u"00000 - (*Tutti)"_s, 5, PerCodice, u"00000"_s},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.atteso.toStdString());
        // Traced: RigaPercipiente with two empty names joins them by one blank and then adds " -
        // ", so that row starts with two blanks before the dash.
        EXPECT_EQ(c.riga, c.atteso);
        // In these rows the code is the last cifre characters under Alfabetico and the first cifre
        // characters under PerCodice.
        EXPECT_EQ(CodiceRiga(c.riga, c.cifre, c.ordine), c.codice);
    }
}

TEST(RigheSelezione, OneCaseInsensitiveOrderForTheFamily)
{
    QStringList righe = {u"ROSSI SPA - 001"_s, u"bianchi srl - 005"_s, u" - 007"_s, u"Bianchi SRL - 004"_s,
                         RigaTutti(Alfabetico)};
    // The expected order is case-insensitive over the whole text. ROSSI follows bianchi, which a
    // case-sensitive compare would put after it, and the two Bianchi rows differ only at 004 and
    // 005. A blank sorts before the dash, so the all-workers row, with two leading blanks, comes
    // first.
    std::sort(righe.begin(), righe.end(), PrecedeRiga);
    EXPECT_EQ(righe, (QStringList{u"  (*Tutti) - 00000"_s, u" - 007"_s, u"Bianchi SRL - 004"_s, u"bianchi srl - 005"_s,
                                  u"ROSSI SPA - 001"_s}));
}

TEST(RigheSelezione, BooleansAsTheRuntimeReadsThem)
{
    // Non-zero numbers read as true, so -1 and 2.5 are true, and text may be a word or a number;
    // unreadable text, an invalid value and an empty string give no answer.
    const QList<std::pair<QVariant, std::optional<bool>>> casi = {
        {QVariant(true), true},          {QVariant(false), false},        {QVariant(-1), true},
        {QVariant(0), false},            {QVariant(2.5), true},           {QVariant(u"True"_s), true},
        {QVariant(u"falso"_s), false},   {QVariant(u"0"_s), false},       {QVariant(u"-1"_s), true},
        {QVariant(u"forse"_s), std::nullopt}, {QVariant(), std::nullopt}, {QVariant(u""_s), std::nullopt},
    };
    for (const auto& [valore, atteso] : casi)
        EXPECT_EQ(LeggiBooleano(valore), atteso) << valore.toString().toStdString();
}

TEST(RigheSelezione, BothControlsAreMadeByProgId)
{
    QWidget host;
    EXPECT_NE(qobject_cast<IOSelezione*>(Quorid::crea(u"Quorid.IOSelezione"_s, &host)), nullptr);
    // The ProgID is given in lower case here, so the lookup ignores case.
    EXPECT_NE(qobject_cast<IOSelOnlyDip*>(Quorid::crea(u"quorid.ioselonlydip"_s, &host)), nullptr);
}
