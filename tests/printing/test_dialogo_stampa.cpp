/*
 * Tests clsPrintDialog in two parts. The first part checks that its four page numbers stay ordered
 * as Min ≤ FromPage ≤ ToPage ≤ Max whatever is written to them. The second part checks that
 * ShowPrinter handles a cancel and a confirm coming from the faked printer dialog. The fixture
 * sets up a PDF printer with a file name, two copies and landscape orientation, so a cancel can be
 * seen to leave it unchanged and a confirm to take the queued choice. The last test checks that
 * StampanteCorrente returns one A4 printer shared by the whole run, which a confirmed dialog
 * changes.
 */
#include "printing/clsPrintDialog.h"

#include "platform/ServiziQt.h"
#include "support/AmbienteTest.h"

#include <QPageLayout>
#include <QPrinter>

#include <array>

using namespace Qt::StringLiterals;

TEST(DialogoStampa, PageNumbersKeepTheirOrderWhateverIsWritten)
{
    enum Campo { Min, Da, A, Max };
    // Each step names the field to set and the value to write, then the four values expected
    // afterwards in Min, FromPage, ToPage, Max order. For example, step two writes FromPage 5
    // while Max is 3, so ToPage and Max are pushed up to 5.
    struct Passo { Campo campo; short valore; short min, da, a, max; };
    const Passo passi[] = {
        {Max, 3, 0, 0, 0, 3},
        {Da, 5, 0, 5, 5, 5},    // over Max: ToPage and Max follow
        {Max, 2, 0, 2, 2, 2},   // the others come down
        {Min, -3, 0, 2, 2, 2},  // a negative value is stored as 0
        {Min, 4, 4, 4, 4, 4},
        {A, 1, 1, 1, 1, 4},     // below FromPage and Min: both come down, Max stays
        {Da, -1, 0, 0, 1, 4},
        {A, 9, 0, 0, 9, 9},
    };
    clsPrintDialog d;
    EXPECT_EQ(d.Min() + d.FromPage() + d.ToPage() + d.Max(), 0);
    EXPECT_FALSE(d.CancelError);
    EXPECT_EQ(d.Flags, 0);
    int n = 0;
    for (const Passo& p : passi) {
        switch (p.campo) {
        case Min: d.setMin(p.valore); break;
        case Da: d.setFromPage(p.valore); break;
        case A: d.setToPage(p.valore); break;
        case Max: d.setMax(p.valore); break;
        }
        // All four values are compared at once, so a failing step prints the whole state together
        // with its index.
        EXPECT_EQ((std::array<short, 4>{d.Min(), d.FromPage(), d.ToPage(), d.Max()}),
                  (std::array<short, 4>{p.min, p.da, p.a, p.max}))
            << "step " << n;
        ++n;
    }
}

class ImpostazioneStampante : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(percorso(u"prima.pdf"_s));
        stampante.setCopyCount(2);
        stampante.setPageOrientation(QPageLayout::Landscape);
    }
    // The printer is a member, so it already exists when SetUp adjusts it.
    QPrinter stampante{QPrinter::HighResolution};
};

TEST_F(ImpostazioneStampante, CancelLeavesPrinterAndPropertiesAsTheyWere)
{
    const Servizi::ImpostazioneStampante prima = Servizi::LeggiImpostazione(stampante);
    EXPECT_EQ(prima.file, percorso(u"prima.pdf"_s));
    EXPECT_EQ(prima.copie, 2);
    // The landscape orientation set in SetUp reads back as 2; the confirm test below shows that 1
    // gives portrait.
    EXPECT_EQ(prima.orientamento, 2);
    clsPrintDialog d;
    d.Flags = 64;
    d.setMax(7);
    d.setFromPage(2);
    // Queuing no answer makes the faked dialog act as if the user pressed Cancel.
    Fake::dialogoStampante().rispondi(std::nullopt);
    EXPECT_FALSE(d.ShowPrinter(stampante));
    EXPECT_EQ(Servizi::LeggiImpostazione(stampante), prima);
    // The dialog was shown once, with the printer's settings as they stood and with the caller's
    // Flags passed through unchanged.
    EXPECT_EQ(Fake::dialogoStampante().mostrate, QList<Servizi::ImpostazioneStampante>{prima});
    EXPECT_EQ(Fake::dialogoStampante().flags, QList<int>{64});
    // Cancelling leaves the page numbers as they were set before the dialog opened.
    EXPECT_EQ((std::array<short, 4>{d.Min(), d.FromPage(), d.ToPage(), d.Max()}), (std::array<short, 4>{0, 2, 2, 7}));
    EXPECT_FALSE(d.errore().has_value());

    // With CancelError on, a cancel still returns false and leaves the printer unchanged, but it
    // also records error 32755 with the text "Cancel.".
    d.CancelError = true;
    Fake::dialogoStampante().rispondi(std::nullopt);
    EXPECT_FALSE(d.ShowPrinter(stampante));
    ASSERT_TRUE(d.errore().has_value());
    EXPECT_EQ(d.errore()->numero, 32755);
    EXPECT_EQ(d.errore()->descrizione, u"Cancel."_s);
    EXPECT_EQ(Servizi::LeggiImpostazione(stampante), prima);
}

TEST_F(ImpostazioneStampante, ConfirmAppliesTheChoice)
{
    Servizi::ImpostazioneStampante scelta;
    scelta.file = percorso(u"scelta.pdf"_s);
    scelta.copie = 3;
    scelta.fronteRetro = 1;
    scelta.orientamento = 1;
    Fake::dialogoStampante().rispondi(scelta);
    clsPrintDialog d;
    EXPECT_TRUE(d.ShowPrinter(stampante));
    EXPECT_FALSE(d.errore().has_value());
    // The output stays PDF, while the file name, copy count and orientation all come from the
    // confirmed choice.
    EXPECT_EQ(stampante.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(stampante.outputFileName(), scelta.file);
    EXPECT_EQ(stampante.copyCount(), 3);
    EXPECT_EQ(stampante.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(ImpostazioneStampante, TheProgramPrinterIsA4AndChangesForTheRestOfTheRun)
{
    QPrinter& corrente = StampanteCorrente();
    // Every call returns the same object, which is why a change made to it lasts for the rest of
    // the run.
    EXPECT_EQ(&corrente, &StampanteCorrente());
    EXPECT_EQ(corrente.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_FALSE(corrente.fullPage());
    Servizi::ImpostazioneStampante scelta;
    scelta.file = percorso(u"corrente.pdf"_s);
    Fake::dialogoStampante().rispondi(scelta);
    clsPrintDialog d;
    d.Flags = 64;
    // Without an argument, ShowPrinter works on the program printer, and the chosen file name is
    // still there when it is read afterwards.
    EXPECT_TRUE(d.ShowPrinter());
    EXPECT_EQ(StampanteCorrente().outputFileName(), scelta.file);
}
