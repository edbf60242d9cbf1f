// The reason-code list and the annual attendance control, on a generated program folder: page files compared
// with checked-in copies under elenchi/, the promised cells read back by position, and both exported to PDF.

#include "printing/Anteprima.h"
#include "printing/StampaControlloAnnuale.h"
#include "printing/StampaListaCausali.h"
#include "printing/UscitaStampa.h"

#include "FixtureLibroUnico.h"
#include "attendance/MainGesPre.h"
#include "support/AvanzamentoFinto.h"
#include "support/Poppler.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace LibroUnicoProva;

// Fixture for both prints. SetUp gives employer 1 a name and tax code, empties the reason table
// and adds worker 7. Each print helper starts a fresh job and returns the page file it wrote, so a
// test can print several times and compare each result on its own.
class StampeElenchi : public ArchiviAnnuali {
protected:
    void SetUp() override
    {
        // The base set-up runs before the statements below, which edit its archives.
        ArchiviAnnuali::SetUp();
        // The list's page header prints this name and tax code, as the first test reads back at
        // rows 2 and 3.
        esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Rags = 'PRIMA SRL', PiCf = '01234567890' WHERE Codice = 1"_s);
        // Emptied so each test sees only the reasons it inserts; the empty-table test depends on
        // this.
        esegui(4, u"DELETE FROM TabCauPre"_s);
        // The surname carries spaces on both sides, and the annual header expects "00007-VERDI
        // LUCA", so the print trims it.
        esegui(4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi) VALUES (7, ' VERDI ', 'LUCA', 'VRDLCU80A01H501U')"_s);
    }

    // Builds the eleven values of one INSERT row in column order: Codi, CodExt as "EXT" plus the
    // code (3 gives "EXT3"), Caus, then the eight given in altri or defaults. Defaults: Vmor 1,
    // Vmgg 2, cagg "H", Ope "S", Blocco 0, a null Stampa, Tipo "X", Evento 0. A non-empty altri
    // must supply all eight, since nothing pads it.
    static QVariantList valoriCausale(int codi, const QString& caus, const QVariantList& altri = {})
    {
        QVariantList v{codi, u"EXT%1"_s.arg(codi), caus};
        v += altri.isEmpty() ? QVariantList{1, 2, u"H"_s, u"S"_s, 0, QString(), u"X"_s, 0} : altri;
        return v;
    }
    // Reasons in one transaction, in the order given.
    void causali(const QList<QVariantList>& righe) const
    {
        // One connection and one transaction for every row. A failed ASSERT here leaves only this
        // helper, not the calling test.
        const Connessione c = cn(PercorsoArchivio(1, 4));
        Transazione t(c);
        // Runs the statement once per row, in list order, so the insertion order the first test
        // builds reaches the table unchanged.
        ASSERT_TRUE(c.eseguiMolti(u"INSERT INTO TabCauPre (Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco, Stampa, "
                                  u"Tipo, Evento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                  righe));
        ASSERT_TRUE(t.commit());
    }
    void riga(int codi, const QString& caus, const QVariantList& altri = {}) const
    {
        causali({valoriCausale(codi, caus, altri)});
    }

    // Turns the day-to-text map into the cells meseAnnuale writes for month codi ("MM/YYYY") of
    // worker dip, default 7. tvmgg is the month's total, printed at x 110.
    void mese(const QString& codi, const QMap<int, QString>& giorni, const QVariant& tvmgg, int dip = 7) const
    {
        QMap<int, QVariant> celle;
        for (auto it = giorni.begin(); it != giorni.end(); ++it)
            celle.insert(it.key(), it.value());
        meseAnnuale(codi, celle, {{u"tvmgg"_s, tvmgg}}, dip);
    }

    // InizializzaStampa must run before each print so the page file holds only this list. EXPECT
    // rather than ASSERT lets the print still run and its outcome be checked.
    QByteArray lista()
    {
        EXPECT_TRUE(InizializzaStampa(-1));
        StampaListaCausali(1);
        return paginaFile();
    }

    // Worker codes pass as text; employer 1; the fake progress window records every call for the
    // assertions.
    QByteArray annuale(short anno, const QString& dip = u"7"_s)
    {
        EXPECT_TRUE(InizializzaStampa(-1));
        StampaControlloAnnuale(dip, anno, 1, &avanzamento);
        return paginaFile();
    }

    // Records the page count of each preview opened: {2} after one two-page print, unchanged when
    // a print opens none.
    Anteprime anteprime;
    // Keeps the progress window's events as text, plus its bar values barraE and barraP.
    AvanzamentoFinto avanzamento;
};

// --- The reason-code list ----------------------------------------------------------------------------------------

TEST_F(StampeElenchi, FiftySixReasonsEnteredInAnyOrderFillAPageAndPutTheLastOnASecond)
{
    // Entered from the highest down, every third one first.
    QList<int> codici;
    // Walking from 56 down, multiples of three are prepended and the rest appended. This gives 3,
    // 6, …, 54, 56, 55, 53, 52, …, 2, 1, so only a sort by code can yield the order checked below.
    for (int c = 56; c >= 1; --c)
        if (c % 3 == 0)
            codici.prepend(c);
        else
            codici.append(c);
    QList<QVariantList> righe;
    for (const int c : codici)
        righe.append(valoriCausale(c, u"CAUSALE %1"_s.arg(c)));
    causali(righe);

    const QByteArray file = lista();
    ConfrontaConAtteso(u"lista_causali_56"_s, file);
    const QList<QByteArray> pagine = Pagine(file);
    // Fifty-six reasons need two pages; page one takes 55 of them.
    ASSERT_EQ(pagine.size(), 2);
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
    // Orientation 1 is the portrait page, 595x842 in the PDF test; the annual control uses 2.
    EXPECT_EQ(LavoroCorrente().Orientamento, 1);

    const QList<Blocco> primo = Blocchi(pagine[0]);
    // Code c sits on row 5 + c: code 1 on row 6, code 55 on row 60, the last body row.
    for (int c = 1; c <= 55; ++c)
        EXPECT_EQ(TestoIn(primo, 2.7, 5 + c), QString::number(c)) << c;
    // Row 61 is empty, so the 56th reason did not spill onto page one.
    EXPECT_TRUE(AllaRiga(primo, Y(61)).isEmpty());

    const QList<Blocco> secondo = Blocchi(pagine[1]);
    // Code 56 opens page two on row 6, the first body row after the repeated header.
    EXPECT_EQ(TestoIn(secondo, 2.7, 6), u"56"_s);
    EXPECT_EQ(TestoIn(secondo, 15.5, 6), u"CAUSALE 56"_s);
    EXPECT_TRUE(AllaRiga(secondo, Y(7)).isEmpty());
    // The page header and the headings again.
    EXPECT_EQ(TestoIn(secondo, 0, 2), u"PRIMA SRL"_s);
    EXPECT_EQ(TestoIn(secondo, 37.5, 2), u"LISTA CAUSALI PRESENZE"_s);
    EXPECT_EQ(TestoIn(secondo, 0, 3), u"Cod. Fisc 01234567890"_s);
    EXPECT_EQ(TestoIn(secondo, 60.5, 5), u"Stampa"_s);
    EXPECT_EQ(TestoIn(secondo, 70.5, 4), u"Evento"_s);
    // A print that succeeds shows no message box.
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(StampeElenchi, EachCellOfAReasonPrintsAsItsColumnSays)
{
    // Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco, Stampa, Tipo, Evento.
    riga(3, u"FERIE"_s, {0, 12, u"  F "_s, u"C"_s, 1, u"X"_s, u"1"_s, 0});
    // Every extra column is null except Evento, which is 17.
    riga(4, u"MALATTIA"_s, {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 17});
    // valoriCausale always fills CodExt and Caus, so they are nulled afterwards to test null
    // texts.
    esegui(4, u"UPDATE TabCauPre SET CodExt = NULL, Caus = NULL WHERE Codi = 4"_s);

    const QList<Blocco> b = Blocchi(lista());
    // Each case names a row, an x in the list's units, the alignment and the text expected there.
    // An empty text means the block exists but prints nothing.
    const struct {
        int riga;
        double x;
        Parola parola;
        QString testo;
    } casi[] = {
        {6, 2.7, Parola::TxtR, u"3"_s},          {6, 3.5, Parola::TxtL, u"EXT3"_s},
        {6, 15.5, Parola::TxtL, u"FERIE"_s},     {6, 39.5, Parola::TxtR, u"0"_s},   // Vmor 0 prints "0"
        {6, 44.5, Parola::TxtR, u"12"_s},        {6, 47.5, Parola::TxtC, u"F"_s},   // cagg trimmed, centred
        {6, 52.5, Parola::TxtC, u"C"_s},         {6, 57.5, Parola::TxtC, u"X"_s},   // Blocco not 0
        {6, 62.5, Parola::TxtC, u"X"_s},         {6, 67.5, Parola::TxtC, u"1"_s},
        {6, 74.5, Parola::TxtR, QString()},      // Evento 0: blank
        {7, 3.5, Parola::TxtL, QString()},       {7, 15.5, Parola::TxtL, QString()},  // Null texts
        {7, 39.5, Parola::TxtR, QString()},      {7, 47.5, Parola::TxtC, QString()},
        {7, 57.5, Parola::TxtC, QString()},      // Blocco Null counts as 0
        {7, 62.5, Parola::TxtC, QString()},      {7, 74.5, Parola::TxtR, u"17"_s},
    };
    // Every data cell, null or not, is a block in Courier new 9; only its text and alignment vary.
    for (const auto& c : casi) {
        const Blocco* blocco = Cerca(b, c.x, c.riga);
        ASSERT_NE(blocco, nullptr) << c.riga << " " << c.x;
        EXPECT_EQ(blocco->testo, c.testo) << c.riga << " " << c.x;
        EXPECT_EQ(blocco->parola, c.parola) << c.riga << " " << c.x;
        EXPECT_EQ(blocco->font, u"Courier new"_s);
        EXPECT_EQ(blocco->dimensione, u"9"_s);
    }
    // Headings in Arial 9 bold, the title in 12.
    const Blocco* titolo = Cerca(b, 37.5, 2);
    ASSERT_NE(titolo, nullptr);
    EXPECT_EQ(titolo->parola, Parola::TxtC);
    // Font, size and bold flag are joined as text; the bold flag reads as "-1".
    EXPECT_EQ(titolo->font + titolo->dimensione + titolo->grassetto, u"Arial12-1"_s);
    // This heading is split over rows 4 and 5 at the same x, so the two parts are joined before
    // comparing.
    EXPECT_EQ(TestoIn(b, 35.5, 4) + TestoIn(b, 35.5, 5), u"VMore"_s);
}

TEST_F(StampeElenchi, AnEmptyTablePrintsTheHeaderAndTheHeadingsAndAMissingEmployerNoPage)
{
    // An empty table still gives one page, holding the header and the headings.
    const QByteArray file = lista();
    ConfrontaConAtteso(u"lista_causali_vuota"_s, file);
    EXPECT_EQ(pagine(file), 1);
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    // The print records the employer it used.
    EXPECT_EQ(CodErogCorrente, 1);

    // An employer missing from AnaErog: no page, the engine's message, no preview.
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Codice = 9 WHERE Codice = 1"_s);
    // With code 1 renamed to 9, employer 1 no longer exists: zero pages, the engine's message, and
    // no new preview.
    EXPECT_EQ(pagine(lista()), 0);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Non ci sono pagine da stampare!"_s);
    // Still {1}: the failed print added no preview.
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
}

TEST_F(StampeElenchi, AnUnreadableReasonTableShowsTheCommonErrorBoxAndNoPreview)
{
    // Without the table the read fails. The error box starting "Errore: " appears and no preview
    // opens.
    esegui(4, u"DROP TABLE TabCauPre"_s);
    lista();
    ASSERT_FALSE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_TRUE(anteprime.pagine.isEmpty());
}

// --- The annual attendance control ----------------------------------------------------------------------------------

TEST_F(StampeElenchi, ThreeMonthsInCalendarOrderAndTheYearTotal)
{
    // Months go in out of calendar order. The 2010 month and worker 8's month must not reach the
    // 2009 page of worker 7.
    mese(u"12/2009"_s, {{1, u"8"_s}}, 20);
    mese(u"01/2009"_s, {{31, u"8"_s}, {2, u"7,4"_s}, {5, u"F"_s}, {7, u"0"_s}}, 21.5);
    mese(u"03/2009"_s, {}, 0);
    mese(u"03/2010"_s, {{1, u"9"_s}}, 9);   // another year
    mese(u"02/2009"_s, {{1, u"9"_s}}, 9, 8);   // another worker

    const QByteArray file = annuale(2009);
    ConfrontaConAtteso(u"controllo_annuale"_s, file);
    // One page, landscape, holding all three 2009 months of worker 7.
    ASSERT_EQ(pagine(file), 1);
    EXPECT_EQ(LavoroCorrente().Orientamento, 2);
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    // The whole sequence of progress calls for one print, ending with the window closed.
    EXPECT_EQ(avanzamento.eventi,
              (QStringList{u"init 2 CONTROLLO PRESENZE ANNUALE 0"_s, u"P 4 0"_s, u"chiudi"_s}));
    EXPECT_EQ(avanzamento.barraE, 1);
    // Three, as many as the 2009 months of worker 7.
    EXPECT_EQ(avanzamento.barraP, 3);

    const QList<Blocco> b = Blocchi(file);
    EXPECT_EQ(TestoIn(b, 110, 1), u"Pagina 1"_s);
    EXPECT_EQ(TestoIn(b, 55, 1), u"CONTROLLO PRESENZE ANNUALE 2009"_s);
    EXPECT_EQ(TestoIn(b, 69, 2.5), u"PERIODO: 2009"_s);
    // The worker code is padded to five digits and joined to the trimmed surname and the name.
    EXPECT_EQ(TestoIn(b, 0.5, 3.5), u"00007-VERDI LUCA"_s);
    EXPECT_EQ(TestoIn(b, 0.5, 4.5), u"VRDLCU80A01H501U"_s);
    // Day headers start at 29.25 and step 2.5, so day 31 sits 30 steps on, at 104.25.
    EXPECT_EQ(TestoIn(b, 29.25, 4.5), u"01"_s);
    EXPECT_EQ(TestoIn(b, 29.25 + 75, 4.5), u"31"_s);
    // Rows follow calendar order (January, March, December), not insertion order.
    EXPECT_EQ(TestoIn(b, 27.5, 5.5), u"GENNAIO"_s);
    EXPECT_EQ(TestoIn(b, 27.5, 6.5), u"MARZO"_s);
    EXPECT_EQ(TestoIn(b, 27.5, 7.5), u"DICEMBRE"_s);
    // 21.5 + 20 with the sum rounded half to even after each month: 22 + 20.
    EXPECT_EQ(TestoIn(b, 110, 8.5), u"42"_s);
    EXPECT_EQ(TestoIn(b, 0.5, 8.5), u"Il segno '*' nella casella indica giorno festivo"_s);
    // March has no total of its own.
    EXPECT_EQ(Cerca(b, 110, 6.5), nullptr);
    // January's 21.5 prints as 22.
    EXPECT_EQ(TestoIn(b, 110, 5.5), u"22"_s);

    // Within a day's column, numbers align right at 28 + 2.5 × day, its right edge. Weekday
    // letters align left 0.3 after its left edge. Characters are centred at 29.5 + 2.5 × (day −
    // 1).
    const struct {
        double x;
        Parola parola;
        QString testo, font, dimensione;
    } gennaio[] = {
        {28 + 2.5 * 31, Parola::TxtR, u"8"_s, u"Courier new"_s, u"7"_s},   // day 31, last column
        {28.3 + 2.5 * 30, Parola::TxtL, u"S"_s, u"Courier new"_s, u"6"_s},  // 31 January 2009: Saturday
        {28 + 2.5 * 2, Parola::TxtR, u"7"_s, u"Courier new"_s, u"7"_s},     // "7,4" as a whole number
        {29.5 + 2.5 * 4, Parola::TxtC, u"F"_s, u"Courier new"_s, u"9"_s},   // a character, centred
        {28.3, Parola::TxtL, u"G"_s, u"Courier new"_s, u"6"_s},              // 1 January: Thursday
    };
    for (const auto& c : gennaio) {
        const Blocco* blocco = Cerca(b, c.x, 5.5);
        ASSERT_NE(blocco, nullptr) << c.x;
        EXPECT_EQ(blocco->testo, c.testo) << c.x;
        EXPECT_EQ(blocco->parola, c.parola) << c.x;
        EXPECT_EQ(blocco->font + blocco->dimensione, c.font + c.dimensione) << c.x;
    }
    // Day 7's "0" prints nothing; nothing between the last day column and the total.
    EXPECT_EQ(Cerca(b, 28 + 2.5 * 7, 5.5), nullptr);
    // Every block on January's row is checked in twips: none lies past day 31's edge (105.5) and
    // more than 1000 twips before the total's x.
    for (const Blocco& blocco : AllaRiga(b, Y(5.5)))
        EXPECT_FALSE(Twips(blocco.x) > Twips(X(105.5)) && Twips(blocco.x) < Twips(X(110)) - 1000) << blocco.testo.toStdString();
}

// Cells the totals count as hours ("8," and ",5", as the attendance editor stores a typed "8." and ".5") are
// numbers here too: whole numbers in their day's column, never a character centred in it.
TEST_F(StampeElenchi, CellsWithTheCommaAtAnEdgePrintAsNumbers)
{
    // Day 2 "8," prints 8, day 3 ",5" prints 1 and day 4 " 7, " prints 7, all right-aligned in
    // size 7. Day 5's lone comma stays a centred character.
    mese(u"01/2009"_s, {{2, u"8,"_s}, {3, u",5"_s}, {4, u" 7, "_s}, {5, u","_s}}, 3);
    const QList<Blocco> b = Blocchi(annuale(2009));
    const struct {
        int giorno;
        QString testo;
    } casi[] = {{2, u"8"_s}, {3, u"1"_s}, {4, u"7"_s}};
    for (const auto& c : casi) {
        const Blocco* blocco = Cerca(b, 28 + 2.5 * c.giorno, 5.5);
        ASSERT_NE(blocco, nullptr) << c.giorno;
        EXPECT_EQ(blocco->testo, c.testo) << c.giorno;
        EXPECT_EQ(blocco->parola, Parola::TxtR) << c.giorno;
        EXPECT_EQ(blocco->dimensione, u"7"_s) << c.giorno;
    }
    // A lone comma is no number: it stays a character.
    const Blocco* virgola = Cerca(b, 29.5 + 2.5 * 4, 5.5);
    ASSERT_NE(virgola, nullptr);
    EXPECT_EQ(virgola->testo, u","_s);
    EXPECT_EQ(virgola->parola, Parola::TxtC);
}

TEST_F(StampeElenchi, WeekdayLettersAndHolidaysFollowTheItalianCalendarWhateverTheLocale)
{
    // The default locale is saved and switched to US English, then restored right after the print,
    // before any assertion runs.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    mese(u"02/2009"_s, {}, 0);
    mese(u"04/2009"_s, {}, 0);
    mese(u"05/2009"_s, {}, 0);
    const QList<Blocco> b = Blocchi(annuale(2009));
    QLocale::setDefault(prima);

    // lettera reads the weekday letter at a day's left edge. festivo looks half a row lower for
    // the holiday mark.
    const auto lettera = [&b](double riga, int giorno) { return TestoA(b, X(28.3 + 2.5 * (giorno - 1)), Y(riga)); };
    const auto festivo = [&b](double riga, int giorno) {
        return Trova(b, X(28.3 + 2.5 * (giorno - 1)), Y(riga + 0.5)) != nullptr;
    };
    EXPECT_EQ(TestoIn(b, 27.5, 5.5), u"FEBBRAIO"_s);
    EXPECT_EQ(TestoIn(b, 27.5, 6.5), u"APRILE"_s);
    QString settimana;
    // 6 to 12 April 2009 runs Monday to Sunday, so the seven letters must read LMMGVSD.
    for (int g = 6; g <= 12; ++g)   // Monday 6 to Sunday 12 April 2009
        settimana += lettera(6.5, g);
    EXPECT_EQ(settimana, u"LMMGVSD"_s);
    // 28 February 2009 is a Saturday. Days 29 to 31 do not exist that month and print no letter.
    EXPECT_EQ(lettera(5.5, 28), u"S"_s);
    for (const int g : {29, 30, 31})
        EXPECT_EQ(Trova(b, X(28.3 + 2.5 * (g - 1)), Y(5.5)), nullptr) << g;
    // Easter Sunday and Monday, Liberation Day, Labour Day; Sunday 5 April is no holiday.
    EXPECT_TRUE(festivo(6.5, 12));
    EXPECT_TRUE(festivo(6.5, 13));
    EXPECT_TRUE(festivo(6.5, 25));
    EXPECT_TRUE(festivo(7.5, 1));
    EXPECT_EQ(lettera(6.5, 5), u"D"_s);
    EXPECT_FALSE(festivo(6.5, 5));
    EXPECT_FALSE(festivo(6.5, 14));
    // Every month 0: no month total, a year total of "0".
    EXPECT_EQ(Cerca(b, 110, 6.5), nullptr);
    EXPECT_EQ(TestoIn(b, 110, 8.5), u"0"_s);
}

TEST_F(StampeElenchi, ASecondPrintForAYearWithoutMonthsWritesNoPage)
{
    // The first print proves the data works, so the empty 2008 print below is due to the year
    // alone.
    mese(u"01/2009"_s, {{1, u"8"_s}}, 1);
    EXPECT_EQ(pagine(annuale(2009)), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // 2008 has no months for worker 7: an empty page file, the engine's message, no preview, and
    // the progress window still closed.
    const QByteArray file = annuale(2008);
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Non ci sono pagine da stampare!"_s);
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    EXPECT_EQ(avanzamento.eventi.last(), u"chiudi"_s);

    // A worker missing from AnaDP has no page either.
    mese(u"01/2009"_s, {{1, u"8"_s}}, 1, 9);
    // Worker 9 has a month but no AnaDP row, and gets no page.
    EXPECT_TRUE(annuale(2009, u"9"_s).isEmpty());
}

TEST_F(StampeElenchi, AWorkerWithoutFiscalCodePrintsAnEmptyOne)
{
    // Fiscal code and first name set to null.
    esegui(4, u"UPDATE AnaDP SET Cofi = NULL, Nomd = NULL WHERE CodDipendente = 7"_s);
    mese(u"01/2009"_s, {{1, u"8"_s}}, 1);
    const QList<Blocco> b = Blocchi(annuale(2009));
    EXPECT_EQ(TestoIn(b, 0.5, 4.5), QString());
    // The header keeps the padded code and trimmed surname, with nothing after it.
    EXPECT_EQ(TestoIn(b, 0.5, 3.5), u"00007-"_s);
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

TEST_F(StampeElenchi, TheAnnualArchiveIsReachedByItsPathOnly)
{
    // A folder name with a quote and a bracket works as it is.
    const QString cartella = percorso(u"l'anno [10]"_s);
    // The folder name holds a quote and brackets, which must pass through as part of the path.
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString altro = QDir(cartella).filePath(u"001ARC10.mdb"_s);
    // The annual archive moves there and PathARC10 follows it, so only the path can find it.
    ASSERT_TRUE(QFile::rename(PathARC10, altro));
    PathARC10 = altro;
    mese(u"01/2009"_s, {{1, u"8"_s}}, 1);
    EXPECT_EQ(pagine(annuale(2009)), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // No path, or no file there: the common error box, no page, no preview, the progress window unloaded.
    for (const QString& p : {QString(), QDir(cartella).filePath(u"manca.mdb"_s)}) {
        // First an empty path, then one to a file that does not exist.
        PathARC10 = p;
        // Cleared so the size and last-event checks below see only this print.
        Fake::messaggi().mostrati.clear();
        avanzamento.eventi.clear();
        // The box comes once the progress window is gone.
        bool chiusa = false;
        // Fires when the box shows and notes whether the progress window had already logged
        // "chiudi".
        Fake::messaggi().alMostrare = [this, &chiusa](const Servizi::Messaggio&) {
            chiusa = avanzamento.eventi.contains(u"chiudi"_s);
        };
        EXPECT_TRUE(annuale(2009).isEmpty());
        // Messaggi is shared across tests, so the callback is dropped before the next iteration or
        // test.
        Fake::messaggi().alMostrare = {};
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1) << p.toStdString();
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_TRUE(chiusa) << p.toStdString();
        EXPECT_EQ(avanzamento.eventi.last(), u"chiudi"_s);
    }
    EXPECT_EQ(anteprime.pagine, QList<int>{1});
    // The program's own connection to archive 04 holds no attached file.
    EXPECT_EQ(ConnessioniAperteSu(altro), 0);
}

// --- Both in PDF ---------------------------------------------------------------------------------------------------

TEST_F(StampeElenchi, BothExportToPdfInTheirOrientation)
{
    // One reason and one month, so each print has a page to export.
    riga(1, u"ORE ORDINARIE"_s);
    mese(u"01/2009"_s, {{1, u"8"_s}}, 1);
    // Each case holds the print to run, a title its first page must contain, and the page size in
    // points.
    const struct {
        std::function<QByteArray()> stampa;
        QString titolo, dimensioni;
    } casi[] = {
        {[this] { return lista(); }, u"LISTA CAUSALI PRESENZE"_s, u"595x842"_s},
        {[this] { return annuale(2009); }, u"CONTROLLO PRESENZE ANNUALE 2009"_s, u"842x595"_s},
    };
    for (const auto& c : casi) {
        // The page file is not used; ApriAnteprima opens the job this print just wrote.
        c.stampa();
        const std::optional<DocumentoStampa> documento = ApriAnteprima();
        ASSERT_TRUE(documento);
        const QString pdf = percorso(u"stampa.pdf"_s);
        ASSERT_TRUE(EsportaPdf(*documento, 1, 1, pdf));
        // A4 is 595x842 points upright. The list exports portrait and the annual control
        // landscape.
        EXPECT_EQ(Pdf::Dimensioni(pdf, 1), QStringList{c.dimensioni});
        EXPECT_TRUE(Pdf::TestoPagina(pdf, 1).contains(c.titolo)) << c.titolo.toStdString();
    }
}
