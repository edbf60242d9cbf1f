/*
 * Checks that the grid boxes' validator filters keys and fixes amounts. Enter is accepted and a
 * letter is refused in an HR box. Type-2 values get thousands dots and two decimals.
 */
#include "controls/ColoriValidazione.h"
#include "controls/ValidazioneQuorid.h"
#include "support/AmbienteTest.h"

using namespace Qt::StringLiterals;

class ValidazioneQuorid : public AmbienteTest {};

TEST_F(ValidazioneQuorid, GridBoxesUseTheProgramsValidator)
{
    const ValidazioneCampi v = ValidazioneIOCont();
    int tasto = 13;
    QString testo = u"8"_s;
    EXPECT_TRUE(v.testKey(u"ND"_s, tasto, testo));   // Enter leaves the box
    tasto = 'x';
    v.testKey(u"HR"_s, tasto, testo);   // times filter as numbers
    EXPECT_EQ(tasto, 0);

    AttributiCampo due;
    due.tipo = 2;
    testo = u"1234,5"_s;
    EXPECT_EQ(v.testColor(u"ND"_s, testo, due), ColoriValidazione::ColoreValido);
    // 1234,5 gains a dot before the hundreds and a second decimal digit.
    EXPECT_EQ(testo, u"1.234,50"_s);
    testo = u"8,5"_s;
    EXPECT_EQ(v.testColor(u"HR"_s, testo, due), ColoriValidazione::ColoreValido);
    EXPECT_EQ(testo, u"8,50"_s);
    EXPECT_EQ(v.coloreNonValido, ColoriValidazione::ColoreNonValido);
}
