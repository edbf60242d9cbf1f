/*
 * Tests the progress window that the class's own accessor hands out: each test drives it with Init
 * and IncBar and checks its title, label texts, bar ranges and visibility. Init(n, titolo, tipo)
 * shows the window application-modal with the title "Avanzamento: " plus titolo, sets the top
 * bar's maximum to n + 1, and picks the two label texts from tipo. IncBar moves the bar named "E"
 * or "P" only while it stays between 0 and its maximum, and can append a text to that bar's label.
 * Scarica unloads the window, so the next istanza() starts from the design texts; state such as a
 * hidden lower row otherwise survives repeated Init calls.
 */
#include "data/KovFrmAvanzamento.h"

#include "support/Trova.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FinestraAvanzamento : public ::testing::Test {
protected:
    // Unloading after every test keeps texts, hidden rows and bar values from leaking into the
    // next test.
    void TearDown() override { KovFrmAvanzamento::Scarica(); }
    // After a Scarica the next call returns a window in its design state, as the last test checks.
    KovFrmAvanzamento* f() { return KovFrmAvanzamento::istanza(); }
};

} // namespace

TEST_F(FinestraAvanzamento, InitPreparaEMostraLaFinestra)
{
    f()->Init(3, u"LIBRO UNICO"_s, 0);
    EXPECT_TRUE(f()->isVisible());
    EXPECT_EQ(f()->windowTitle(), u"Avanzamento: LIBRO UNICO"_s);
    EXPECT_EQ(f()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(f()->PBErog()->minimum(), 0);
    // The maximum is the count plus one, here 3 + 1 = 4, so three steps of 1 fit below it.
    EXPECT_EQ(f()->PBErog()->maximum(), 4);
    EXPECT_EQ(f()->PBErog()->value(), 0);
    EXPECT_EQ(f()->PBPerc()->maximum(), 100);
    EXPECT_EQ(f()->PBPerc()->value(), 0);
    EXPECT_EQ(trova<QLabel>(f(), u"OpStatus(0)"_s)->text(), u"Eroganti"_s);
    EXPECT_EQ(trova<QLabel>(f(), u"OpStatus(1)"_s)->text(), u"Percipienti"_s);
    EXPECT_EQ(trova<QProgressBar>(f(), u"PBErog"_s)->property("ColoreBarra").toUInt(), 0x0000FFu);
    EXPECT_EQ(trova<QProgressBar>(f(), u"PBPerc"_s)->property("ColoreBarra").toUInt(), 0x00C000u);
}

TEST_F(FinestraAvanzamento, TestiDiOgniTipo)
{
    struct Caso {
        short tipo;
        QString superiore, inferiore;
        bool inferioreVisibile;
    };
    // Types 0 to 10 each have their own pair of texts, and an empty lower text hides the lower
    // label together with the percent bar; 11 and -1 have no entry and leave both labels empty
    // with the lower row shown.
    const QList<Caso> casi = {
        {0, u"Eroganti"_s, u"Percipienti"_s, true},
        {1, u"Voci"_s, u"Istruzioni"_s, true},
        {2, u"Files"_s, u""_s, false},
        {3, u"Importazione"_s, u"Ricalcolo"_s, true},
        {4, u"Collocamento"_s, u"ENPALS"_s, true},
        {5, u"Percipienti"_s, u""_s, false},
        {6, u"Fogli"_s, u""_s, false},
        {7, u"Verifica INDICI"_s, u"Aggiornamento VERSIONI"_s, true},
        {8, u"Eroganti"_s, u""_s, false},
        {9, u"Eroganti"_s, u"Numerazioni"_s, true},
        {10, u"Eroganti"_s, u"Istruzioni"_s, true},
        {11, u""_s, u""_s, true},
        {-1, u""_s, u""_s, true},
    };
    for (const Caso& caso : casi) {
        f()->Init(2, u"X"_s, caso.tipo);
        EXPECT_EQ(f()->OpStatus(0)->text(), caso.superiore) << caso.tipo;
        EXPECT_EQ(f()->OpStatus(1)->text(), caso.inferiore) << caso.tipo;
        EXPECT_EQ(f()->OpStatus(1)->isVisible(), caso.inferioreVisibile) << caso.tipo;
        EXPECT_EQ(f()->PBPerc()->isVisible(), caso.inferioreVisibile) << caso.tipo;
        KovFrmAvanzamento::Scarica();   // the next load starts from the design state
    }
}

TEST_F(FinestraAvanzamento, LaRigaInferioreNascostaRestaTaleFinoAlloScaricamento)
{
    // Type 5 hides the lower row; the Init with type 0 that follows writes "Percipienti" into the
    // label but does not show it again, and only Scarica does.
    f()->Init(2, u"COMPILAZIONE AUTOMATICA PRESENZE"_s, 5);
    EXPECT_FALSE(f()->OpStatus(1)->isVisible());
    f()->Init(2, u"LIBRO UNICO"_s, 0);
    EXPECT_FALSE(f()->OpStatus(1)->isVisible());
    EXPECT_FALSE(f()->PBPerc()->isVisible());
    EXPECT_EQ(f()->OpStatus(1)->text(), u"Percipienti"_s);
    KovFrmAvanzamento::Scarica();
    f()->Init(2, u"LIBRO UNICO"_s, 0);
    EXPECT_TRUE(f()->OpStatus(1)->isVisible());
    EXPECT_TRUE(f()->PBPerc()->isVisible());
}

TEST_F(FinestraAvanzamento, LeBarreNonRaggiungonoMaiIlMassimo)
{
    // With a count of 0 the maximum is 1, so the first step would reach it and the value stays 0.
    f()->Init(0, u"X"_s, 0);
    f()->IncBar(u"E"_s);
    EXPECT_EQ(f()->PBErog()->maximum(), 1);
    EXPECT_EQ(f()->PBErog()->value(), 0);

    f()->Init(3, u"X"_s, 0);
    QList<int> valori;
    for (int i = 0; i < 4; ++i) {
        f()->IncBar(u"E"_s);
        valori << f()->PBErog()->value();
    }
    // Four steps on a maximum of 4 give 1, 2, 3 and then 3, because the fourth would reach the
    // maximum.
    EXPECT_EQ(valori, (QList<int>{1, 2, 3, 3}));

    struct Caso {
        QString barra;
        int da, passo, atteso;
    };
    // A step is applied only if the result stays below the maximum (100 for P, 4 here for E) and
    // above 0. For example, P from 97 by 5 would give 102 and stays 97, P from 94 by 5 gives 99,
    // and E from 2 by 2 would give 4 and stays 2; the bar name X moves no bar.
    const QList<Caso> casi = {
        {u"P"_s, 97, 5, 97}, {u"P"_s, 94, 5, 99}, {u"P"_s, 98, 1, 99}, {u"P"_s, 99, 1, 99},
        {u"E"_s, 1, -1, 1},   // would not stay above 0
        {u"E"_s, 2, -1, 1},   {u"E"_s, 1, 2, 3}, {u"E"_s, 2, 2, 2},
        {u"X"_s, 1, 1, 1},
    };
    for (const Caso& caso : casi) {
        f()->Init(3, u"X"_s, 0);
        // The bar under test starts at caso.da and the other bar at 0; for X the top bar is
        // preloaded to show it does not move.
        f()->PBErog()->setValue(caso.barra == u"E"_s || caso.barra == u"X"_s ? caso.da : 0);
        f()->PBPerc()->setValue(caso.barra == u"P"_s ? caso.da : 0);
        f()->IncBar(caso.barra, caso.passo);
        QProgressBar* barra = caso.barra == u"P"_s ? f()->PBPerc() : f()->PBErog();
        EXPECT_EQ(barra->value(), caso.atteso) << caso.barra.toStdString() << " from " << caso.da << " by " << caso.passo;
    }
}

TEST_F(FinestraAvanzamento, IncBarConUnTestoRiscriveLEtichetta)
{
    f()->Init(5, u"X"_s, 0);
    // For E the third argument becomes the top label as its base text, " - " and the argument.
    f()->IncBar(u"E"_s, 1, u"002"_s);
    EXPECT_EQ(f()->OpStatus(0)->text(), u"Eroganti - 002"_s);
    EXPECT_EQ(f()->OpStatus(1)->text(), u"Percipienti"_s);
    // For P only the fourth argument is used; the third is ignored and the top label keeps its
    // last text.
    f()->IncBar(u"P"_s, 1, u"ignorato"_s, u"00015"_s);
    EXPECT_EQ(f()->OpStatus(1)->text(), u"Percipienti - 00015"_s);
    EXPECT_EQ(f()->OpStatus(0)->text(), u"Eroganti - 002"_s);
    // The label is rewritten even when the bar cannot move.
    f()->PBPerc()->setValue(99);
    f()->IncBar(u"P"_s, 1, std::nullopt, u"00016"_s);
    EXPECT_EQ(f()->OpStatus(1)->text(), u"Percipienti - 00016"_s);
    // Any other bar name: no relabelling either.
    f()->IncBar(u"Q"_s, 1, u"003"_s, u"003"_s);
    EXPECT_EQ(f()->OpStatus(0)->text(), u"Eroganti - 002"_s);

    f()->Init(5, u"X"_s, 42);
    f()->IncBar(u"E"_s, 1, u"002"_s);
    // Type 42 has no base text, so only the separator and the argument remain.
    EXPECT_EQ(f()->OpStatus(0)->text(), u" - 002"_s);
}

TEST_F(FinestraAvanzamento, NonSiChiudeDaSolaESiScarica)
{
    f()->Init(1, u"X"_s, 0);
    // close() is refused and reject() leaves the window shown; only Scarica unloads it, which
    // caricata() reports.
    EXPECT_FALSE(f()->close());
    f()->reject();
    EXPECT_TRUE(f()->isVisible());
    EXPECT_TRUE(KovFrmAvanzamento::caricata());
    KovFrmAvanzamento::Scarica();
    EXPECT_FALSE(KovFrmAvanzamento::caricata());
    // A new load starts from the design texts.
    EXPECT_EQ(f()->windowTitle(), u"Avanzamento"_s);
    EXPECT_EQ(f()->OpStatus(0)->text(), u"Stato Eroganti"_s);
    EXPECT_EQ(f()->OpStatus(1)->text(), u"Stato Percipienti"_s);
}
