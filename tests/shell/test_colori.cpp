// The colours of the tree that come from VB values (&HBBGGRR, red in the low byte): each constant holds the
// value the system gives, and paints as the colour the system means by it.

#include "attendance/ColoriGiorno.h"
#include "attendance/GrigliaAnnuale.h"
#include "attendance/GrigliaENPALS.h"
#include "attendance/GrigliaPresenze.h"
#include "controls/ColoriValidazione.h"
#include "data/GestGriglie.h"
#include "masterdata/AusiliariaMese.h"
#include "masterdata/KovFrmANF.h"
#include "masterdata/KovFrmTabComuniLista.h"
#include "platform/Vb.h"
#include "shell/frmAbout.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row per colour constant: a name for failure output, the constant, the literal the system
// writes, and the colour expected on screen.
struct ColoreVb {
    const char* nome;
    Vb::Colore costante;   // as the code holds it
    Vb::Colore vb;         // as the system writes it
    // Upper-case "#RRGGBB", the VB value's bytes in reverse order: 0x80C0FF paints as #FFC080.
    const char16_t* rgb;   // what it paints
};

// Values with three equal bytes, such as 0xE0E0E0 or 0xFFFFFF, read the same both ways. 0xFF0000
// shows the swap plainly: blue, not red.
const ColoreVb Colori[] = {
    {"about box Label3 (call centre)", frmAbout::ColoreLabel3, 0x00C0FFFF, u"#FFFFC0"},
    {"about box Label1 (operations support)", frmAbout::ColoreLabel1, 0x00FFC0FF, u"#FFC0FF"},
    {"about box Label2 (software support)", frmAbout::ColoreLabel2, 0x00C0C0FF, u"#FFC0C0"},
    {"ColoreFocus, light cyan", ColoreFocus, 0xFFFFC0, u"#C0FFFF"},
    {"ColoreModificato", ColoreModificato, 0xC0FFC0, u"#C0FFC0"},
    {"ColoreValido, light green", ColoriValidazione::ColoreValido, 0xC0FFC0, u"#C0FFC0"},
    {"ColoreNonValido, red", ColoriValidazione::ColoreNonValido, 0x8080FF, u"#FF8080"},
    {"ColoreObbligatorio, light red", ColoriValidazione::ColoreObbligatorio, 0xC0C0FF, u"#FFC0C0"},
    {"ColoreCodFiscErrato, light yellow", ColoriValidazione::ColoreCodFiscErrato, 0xC0FFFF, u"#FFFFC0"},
    {"holiday", ColoriGiorno::Festivo, 0xC0FFFF, u"#FFFFC0"},
    {"Sunday", ColoriGiorno::Domenica, 0xC0C0FF, u"#FFC0C0"},
    {"Sunday holiday", ColoriGiorno::DomenicaFestiva, 0xC0FFC0, u"#C0FFC0"},
    {"editable column, light orange", ColoriGiorno::Editabile, 0x80C0FF, u"#FFC080"},
    {"attendance grid leading columns, light grey", GrigliaPresenze::ColoreDescrizioni, 0xE0E0E0, u"#E0E0E0"},
    {"attendance grid highlight, green", GrigliaPresenze::ColoreEvidenziato, 0x00FF00, u"#00FF00"},
    {"attendance grid refused value", GrigliaPresenze::ColoreRifiuto, 0xC0C0FF, u"#FFC0C0"},
    {"annual grid leading columns", GrigliaAnnuale::ColoreDescrizioni, 0xE0E0E0, u"#E0E0E0"},
    {"ENPALS grid leading columns", GrigliaENPALS::ColoreDescrizioni, 0xE0E0E0, u"#E0E0E0"},
    {"monthly auxiliary table codes", AusiliariaMese::ColoreCodici, 0xE0E0E0, u"#E0E0E0"},
    {"allowance band chosen, green", KovFrmANF::ColoreScelta, 0x00FF00, u"#00FF00"},
    {"allowance amounts, white", KovFrmANF::ColoreImporto, 0xFFFFFF, u"#FFFFFF"},
    {"municipality marked row, blue", KovFrmTabComuniLista::ColoreMarcata, 0xFF0000, u"#0000FF"},
    {"municipality unmarked row, white", KovFrmTabComuniLista::ColoreNonMarcata, 0xFFFFFF, u"#FFFFFF"},
};

} // namespace

// Three checks per row: the constant equals the system literal, InQColor swaps red and blue, and
// DaQColor brings the QColor back to the same literal.
TEST(ColoriVb, EachConstantHoldsTheSystemsValueAndPaintsItsColour)
{
    for (const ColoreVb& c : Colori) {
        EXPECT_EQ(c.costante, c.vb) << c.nome;
        // Upper-cased because QColor::name gives lower-case hex digits.
        EXPECT_EQ(Vb::InQColor(c.costante).name(QColor::HexRgb).toUpper(), QString::fromUtf16(c.rgb)) << c.nome;
        EXPECT_EQ(Vb::DaQColor(Vb::InQColor(c.costante)), c.vb) << c.nome;
    }
}
