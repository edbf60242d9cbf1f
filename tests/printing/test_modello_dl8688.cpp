// The DL86/88 form of a worker's year on a generated program folder: the run's data, its two pages (a page file
// compared with its checked-in copy under dl8688/, the promised cells read back by position), both pages in
// PDF, the two layout models, and the worked-periods workbook the run writes.

#include "printing/StampaModelloDL8688.h"
#include "printing/UscitaStampa.h"

#include "FixtureLibroUnico.h"
#include "attendance/MainGesPre.h"
#include "data/CartellaLavoro.h"
#include "data/Utilita.h"
#include "support/Poppler.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace LibroUnicoProva;

namespace {

// Each output page starts with the bytes of its model file: page one uses this one, page two the
// next.
const QString Modello1 = u"ModDL8688-1.Lay"_s;
const QString Modello2 = u"ModDL8688-2.Lay"_s;

// What the writers put on a page after its model.
QByteArray Variabile(const QByteArray& pagina, const QString& modello)
{
    // The page must begin with the model's exact bytes. What follows them is what the writers
    // appended.
    const QByteArray m = LeggiFile(QDir(Stampa::CartellaModelli()).filePath(modello));
    EXPECT_TRUE(pagina.startsWith(m)) << modello.toStdString();
    // If the prefix check fails, the cut still happens at the model's length, so later checks see
    // shifted text.
    return pagina.mid(m.size());
}

// Empty lines are dropped, so indexes count only non-empty lines.
QStringList Righe(const QByteArray& parte) { return Testo(parte).split(u'\n', Qt::SkipEmptyParts); }

// No text at a place, or an empty one.
bool Vuoto(const QList<Blocco>& blocchi, double colonne, double riga)
{
    // Covers both no block at the position and a block whose text is empty.
    const Blocco* b = Cerca(blocchi, colonne, riga);
    return !b || b->testo.isEmpty();
}

// The page file is open in this process (as one of its file descriptors).
bool FileAperto(const QString& percorso)
{
    // Resolving the path lets it match the targets of the /proc/self/fd links. A file that does
    // not exist gives an empty path, and then nothing matches.
    const QString cercato = QFileInfo(percorso).canonicalFilePath();
    for (QDirIterator it(u"/proc/self/fd"_s, QDir::System | QDir::Files | QDir::NoDotAndDotDot); it.hasNext();) {
        it.next();
        if (!cercato.isEmpty() && QFileInfo(it.filePath()).symLinkTarget() == cercato)
            return true;
    }
    return false;
}

} // namespace

// Builds on the yearly archives: employer 1 is connected, worker 7 has full personal data, branch
// 3 exists, and workers 8 and 7 both have data-field rows.
class ModelloDL8688 : public ArchiviAnnuali {
protected:
    void SetUp() override
    {
        ArchiviAnnuali::SetUp();
        // The run reads the employer from CodErogConnesso. TearDown sets it back to 0 after each
        // test.
        CodErogConnesso = 1;
        esegui(u"ArchErog.mdb"_s,
               u"UPDATE AnaErog SET Rags = ?, PiCf = ?, Main = ?, csc1 = ?, coau = ?, sein = ?, ntel = ?, nfax = ? "
               u"WHERE Codice = 1"_s,
               {u"PRIMA SRL"_s, u"01234567890"_s, u"7012345678"_s, u"70101"_s, u"AUT-01"_s, u"ROMA CENTRO"_s,
                u"06 1234567"_s, u"06 7654321"_s});
        esegui(4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi, cmna, pvna, indd, cmre, pvre) "
                  u"VALUES (7, 'VERDI', 'LUCA', 'VRDLCU80A01H501U', 'ROMA', 'RM', 'VIA APPIA 1', 'FRASCATI', 'RM')"_s);
        esegui(4, u"INSERT INTO TabFiliali (Codice, Main, Csc1, Coau, Sein) "
                  u"VALUES (3, 'FIL3MATR', '40102', 'AUT-3', 'MILANO NORD')"_s);
        // Worker 8 stands before worker 7 in every data-field table, so a table left on its first row shows.
        for (const int dip : {8, 7}) {
            // Worker 8's rows are inserted first and hold different values (Z, 01/01/1970, branch
            // 3), so reading the first row instead of worker 7's shows up in the output.
            esegui(5, u"INSERT INTO CodiciDP (CodDipendente, DP126) VALUES (?, ?)"_s,
                   {dip, dip == 7 ? u"B"_s : u"Z"_s});
            esegui(5, u"INSERT INTO DateDP (CodDipendente, DP266) VALUES (?, ?)"_s,
                   {dip, dip == 7 ? u"15/03/1980"_s : u"01/01/1970"_s});
            // DP1026 is 0 for worker 7, which keeps the employer's own identifiers on page one.
            esegui(5, u"INSERT INTO NumDP05 (CodDipendente, DP1026) VALUES (?, ?)"_s, {dip, dip == 7 ? 0 : 3});
        }
    }

    void TearDown() override
    {
        CodErogConnesso = 0;
        ArchiviAnnuali::TearDown();
    }

    // Adds one month for a worker (7 unless given). giorni maps day numbers to marks, and valori
    // holds the month's extra fields.
    void mese(const QString& codi, const QMap<int, QVariant>& giorni, const QVariantMap& valori = {}, int dip = 7) const
    {
        meseAnnuale(codi, giorni, valori, dip);
    }

    QByteArray stampa(short anno = 2009, const QString& dip = u"7"_s)
    {
        // Each run opens job 0 first, then prints, and returns the page file it wrote.
        EXPECT_TRUE(InizializzaStampa(0));
        StampaModelloDL8688(dip, anno);
        return paginaFile();
    }

    // The writers' texts of each page after its model.
    QList<QList<Blocco>> blocchi(const QByteArray& file) const
    {
        // Exactly two pages are expected. On any other count, two empty lists keep b[0] and b[1]
        // in range for the callers.
        const QList<QByteArray> p = Pagine(file);
        EXPECT_EQ(p.size(), 2);
        if (p.size() != 2)
            return {{}, {}};
        return {Blocchi(Variabile(p[0], Modello1)), Blocchi(Variabile(p[1], Modello2))};
    }

    QString foglio(const QString& codice) const
    {
        // The file name carries the worker code padded to three digits ("007" for worker 7).
        return QDir(cartellaProgramma()).filePath(u"Esportazioni/Mod8688b-"_s + codice + u".xlsx"_s);
    }

    // Records the previews opened: their page counts and types.
    Anteprime anteprime;
};

// --- The run's data ----------------------------------------------------------------------------------------------

TEST_F(ModelloDL8688, TheDataHoldTheWorkersMonthsOfTheYearAndTheirSums)
{
    // Months are added out of order, plus one from 2008 and one for worker 8. Only worker 7's
    // January and March 2009 count, sorted by Codi.
    mese(u"03/2009"_s, {{2, u"8"_s}}, {{u"tvmgg"_s, 20.25}, {u"RetSpett"_s, 500.25}});
    mese(u"01/2009"_s, {{1, u"8"_s}},
         {{u"tvmgg"_s, 230.25}, {u"RetSpett"_s, 1000.5}, {u"nGGnRet"_s, 2}, {u"RetMens"_s, 1500}, {u"nGGANF"_s, 20}});
    mese(u"12/2008"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 99}, {u"RetSpett"_s, 99}});
    mese(u"02/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 99}, {u"RetSpett"_s, 99}}, 8);

    DatiModelloDL8688 dati;
    // The last argument is the employer code. A true result only says the read succeeded; trovati
    // tells whether data were found.
    ASSERT_TRUE(LeggiDatiModelloDL8688(dati, u"7"_s, 2009, 1));
    ASSERT_TRUE(dati.trovati());
    EXPECT_EQ(dati.codiceDipendente, u"7"_s);
    EXPECT_EQ(dati.erogante[u"Rags"_s].toString(), u"PRIMA SRL"_s);
    EXPECT_EQ(dati.dipendente[u"Cogd"_s].toString(), u"VERDI"_s);
    // 250.5 days: halves to even.
    EXPECT_EQ(dati.TotGG, 250);
    // The days are 230.25 + 20.25 = 250.5, stored as 250 by halving to even. The pay is 1000.5 +
    // 500.25 = 1500.75.
    EXPECT_DOUBLE_EQ(dati.TotRS, 1500.75);
    EXPECT_DOUBLE_EQ(dati.TotnGGr, 2);
    EXPECT_DOUBLE_EQ(dati.TotRM, 1500);
    EXPECT_DOUBLE_EQ(dati.TotANF, 20);
    ASSERT_EQ(dati.mesi.conteggio(), 2);
    EXPECT_EQ(dati.mesi.valore(0, u"Codi"_s).toString(), u"01/2009"_s);
    EXPECT_EQ(dati.mesi.valore(1, u"Codi"_s).toString(), u"03/2009"_s);
    EXPECT_EQ(dati.tabelleDP.valore(126).toString(), u"B"_s);
    EXPECT_EQ(dati.tabelleDP.valore(266).toString(), u"15/03/1980"_s);

    // Workbook data: giorni is zero-based, so March's day 2 mark sits at index 1 and day 1 is
    // null.
    const DatiFoglioPeriodi f = dati.datiFoglio();
    EXPECT_EQ(f.codiceDipendente.toString(), u"7"_s);
    EXPECT_EQ(f.cogd.toString(), u"VERDI"_s);
    EXPECT_EQ(f.cofi.toString(), u"VRDLCU80A01H501U"_s);
    EXPECT_EQ(f.rags.toString(), u"PRIMA SRL"_s);
    ASSERT_EQ(f.mesi.size(), 2);
    EXPECT_EQ(f.mesi[1].chiave.toString(), u"03/2009"_s);
    EXPECT_EQ(f.mesi[1].giorni[1].toString(), u"8"_s);
    EXPECT_TRUE(f.mesi[1].giorni[0].isNull());

    // Nothing stays open on the archives read.
    EXPECT_EQ(ConnessioniAperteSu(PercorsoArchivio(1, 5)), 0);
    EXPECT_EQ(ConnessioniAperteSu(PathARC10), 0);
}

TEST_F(ModelloDL8688, AMissingEmployerOrWorkerLeavesTheDataEmpty)
{
    // Worker 9 has a month but no personal record, and employer 5 does not exist. In both cases
    // the read succeeds with nothing found and zero totals.
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}}, 9);
    for (const auto& [dip, erogante] : {std::pair{u"9"_s, 1}, std::pair{u"7"_s, 5}}) {
        DatiModelloDL8688 dati;
        ASSERT_TRUE(LeggiDatiModelloDL8688(dati, dip, 2009, static_cast<short>(erogante)));
        EXPECT_FALSE(dati.trovati());
        EXPECT_TRUE(dati.mesi.vuoto());
        EXPECT_EQ(dati.TotGG, 0);
    }
}

// --- The pages ---------------------------------------------------------------------------------------------------

TEST_F(ModelloDL8688, AYearMatchesItsCheckedInPageFile)
{
    // January has days 1 to 3 worked, F on day 5 and half a day on day 6. February's day 3 is null
    // and day 4 is blank. March has only day 31.
    mese(u"01/2009"_s, {{1, u"8"_s}, {2, u"8"_s}, {3, u"8"_s}, {5, u"F"_s}, {6, u"0,5"_s}},
         {{u"tvmgg"_s, 4.5}, {u"RetSpett"_s, 1234.56}, {u"nGGnRet"_s, 1}, {u"RetMens"_s, 1500}, {u"nGGANF"_s, 3}});
    mese(u"02/2009"_s, {{2, u"8"_s}, {3, QVariant()}, {4, u"  "_s}}, {{u"tvmgg"_s, 1}});
    mese(u"03/2009"_s, {{31, u"8"_s}}, {{u"tvmgg"_s, 1}, {u"RetSpett"_s, 10}});
    const QByteArray file = stampa();

    // The logo is the program folder's picture, handed over by its path.
    QStringList righe = Testo(file).split(u'\n');
    const qsizetype img = righe.indexOf(u"#img"_s);
    ASSERT_GE(img, 0);
    // The #img arguments are the picture's full path and then four numbers.
    EXPECT_EQ(righe[img + 1], QDir(cartellaProgramma()).filePath(u"Immagini/INPS.jpg"_s));
    EXPECT_FALSE(QImage(righe[img + 1]).isNull());
    EXPECT_EQ(righe.mid(img + 2, 4), (QStringList{u"432"_s, u"480"_s, u"720"_s, u"1200"_s}));
    // The path depends on the temporary program folder, so it is replaced before comparing. The
    // lines are joined with CR LF and encoded as Windows-1252, like the page file.
    righe[img + 1] = u"<logo>"_s;
    ConfrontaConAtteso(u"anno_2009"_s, Vb::InCp1252(righe.join(u"\r\n"_s)));

    // One preview of two pages is opened, and no message box appears.
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
    EXPECT_EQ(anteprime.tipi, QList<short>{0});
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    // The workbook follows the pages, and opens.
    ASSERT_TRUE(QFile::exists(foglio(u"007"_s)));
    // The workbook is handed to the desktop exactly once after the pages.
    EXPECT_EQ(Fake::desktop().documenti, QStringList{foglio(u"007"_s)});
    auto cartella = CartellaLavoro::apri(foglio(u"007"_s));
    ASSERT_TRUE(cartella);
    auto f = (*cartella)->leggiFoglio(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->valore(1, 2).toString(), u"VERDI LUCA"_s);
    EXPECT_EQ(f->valore(3, 2).toString(), u"PRIMA SRL"_s);
    EXPECT_EQ(f->valore(6, 7).toInt(), 2009);
    // Consecutive marked days merge into one period. Day 4's gap splits January into 1 to 3 and 5
    // to 6, and the F on day 5 counts as a marked day here. February's null and blank days end its
    // period at day 2.
    const QList<std::pair<QDate, QDate>> periodi{{QDate(2009, 1, 1), QDate(2009, 1, 3)},
                                                 {QDate(2009, 1, 5), QDate(2009, 1, 6)},
                                                 {QDate(2009, 2, 2), QDate(2009, 2, 2)},
                                                 {QDate(2009, 3, 31), QDate(2009, 3, 31)}};
    for (int i = 0; i < periodi.size(); ++i) {
        EXPECT_EQ(f->valore(9 + i, 1).toDate(), periodi[i].first) << i;
        EXPECT_EQ(f->valore(9 + i, 3).toDate(), periodi[i].second) << i;
    }
    // After the four periods, row 13 holds nothing.
    EXPECT_FALSE(f->valore(13, 1).presente());
}

TEST_F(ModelloDL8688, PageOneCarriesTheEmployerTheWorkerAndTheFixedMarks)
{
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 21}});
    const auto b = blocchi(stampa());
    const QList<Blocco>& p = b[0];
    const struct {
        double colonna, riga;
        QString testo;
    } celle[] = {
        {4, 12.5, u"PRIMA SRL"_s},
        {47, 12.5, u"01234567890"_s},
        {4, 14.5, u"7012345678"_s},
        {22, 14.5, u"70101"_s},
        {37, 14.5, u"AUT-01"_s},
        {52, 14.5, u"ROMA CENTRO"_s},
        {18.5, 17.3, u"X"_s},
        {9, 19.3, u"06 1234567"_s},
        {33, 19.3, u"06 7654321"_s},
        {4, 25, u"VERDI"_s},
        {38, 25, u"LUCA"_s},
        {38, 27, u"VRDLCU80A01H501U"_s},
        {61, 27, u"B"_s},
        {4, 29, u"15/03/1980"_s},
        {20, 29, u"ROMA"_s},
        {63, 29, u"RM"_s},
        {4, 31, u"VIA APPIA 1"_s},
        {39, 31, u"FRASCATI"_s},
        {69, 31, u"RM"_s},
        {32.5, 36.4, u"X"_s},
        {37, 43, u"X"_s},
        {17, 52.4, u"X"_s},
        {5, 58.9, u"VEDI"_s},
        {12, 58.9, u"ALLEGATO"_s},
        {21, 58.9, u"SI"_s},
        {52, 58.9, u"LICENZ. FINE CONTRATTO"_s},
    };
    // Every fixed cell is written left-aligned in Arial 9 with the bold flag "-1".
    for (const auto& c : celle) {
        EXPECT_EQ(TestoIn(p, c.colonna, c.riga), c.testo) << c.colonna << "," << c.riga;
        if (const Blocco* blocco = Cerca(p, c.colonna, c.riga)) {
            EXPECT_EQ(blocco->font, u"Arial"_s);
            EXPECT_EQ(blocco->dimensione, u"9"_s);
            EXPECT_EQ(blocco->grassetto, u"-1"_s);
            EXPECT_EQ(blocco->parola, Parola::TxtL);
        }
    }
    // The days right-aligned 2.25 columns further right than margin + 69, the page number at margin + 75.
    EXPECT_EQ(TestoIn(p, 71.25, 38.5), u"21"_s);
    EXPECT_EQ(Cerca(p, 71.25, 38.5)->font, u"Courier new"_s);
    EXPECT_EQ(TestoIn(p, 75, 65.5), u"Pag. 1 di 3"_s);
    EXPECT_EQ(Cerca(p, 75, 65.5)->parola, Parola::TxtR);
    // The count is the listed cells plus the days and page number, so nothing else is written on
    // page one.
    EXPECT_EQ(p.size(), std::size(celle) + 2);
}

TEST_F(ModelloDL8688, AWorkerWithoutMonthsShowsNoDaysAndAnEmptyTable)
{
    mese(u"01/2008"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}, {u"RetSpett"_s, 10}});
    const QByteArray file = stampa();
    const auto b = blocchi(file);
    // Trova matches raw twips: 10548 = (2 + 71.25) * 144 and 9240 = 38.5 * 240. The 2008 month
    // falls outside the year, so the days total is 0.
    const Blocco* giorni = Trova(b[0], u"10548"_s, u"9240"_s);
    ASSERT_TRUE(giorni);
    EXPECT_EQ(giorni->parola, Parola::TxtR);
    EXPECT_EQ(giorni->testo, u"0"_s);

    // With no months, page two holds only its header and page number and draws no table rules.
    ASSERT_EQ(b[1].size(), 2);
    EXPECT_EQ(TestoIn(b[1], 59, 4.5), u"VERDI LUCA - (C.F.:VRDLCU80A01H501U)"_s);
    EXPECT_EQ(TestoIn(b[1], 110, 41.5), u"Pag. 2 di 3"_s);
    EXPECT_FALSE(Variabile(Pagine(file)[1], Modello2).contains("#line"));
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
}

TEST_F(ModelloDL8688, DaysAndPayPrintOnTheirColumnsWithTheTotals)
{
    // January has 230.25 days and February 20.25. The total, 250.5, prints 250 by halving to even.
    mese(u"01/2009"_s, {{1, u"8"_s}},
         {{u"tvmgg"_s, 230.25}, {u"RetSpett"_s, 1234.5}, {u"nGGnRet"_s, 2}, {u"RetMens"_s, 0}, {u"nGGANF"_s, 0}});
    mese(u"02/2009"_s, {{1, u"8"_s}},
         {{u"tvmgg"_s, 20.25}, {u"RetSpett"_s, 1000000}, {u"nGGnRet"_s, 0}, {u"RetMens"_s, 1500.5}, {u"nGGANF"_s, 4}});
    const auto b = blocchi(stampa());
    // 250.5 days print 250 on both pages.
    EXPECT_EQ(TestoIn(b[0], 71.25, 38.5), u"250"_s);
    const QList<Blocco>& p = b[1];
    const struct {
        double colonna, riga;
        QString testo, font, dimensione;
    } celle[] = {
        {87.5, 10.5, u"230,25"_s, u"Courier new"_s, u"9"_s},
        {96.25, 10.5, u"1.234,50"_s, u"Courier new"_s, u"8"_s},
        {98.5, 10.5, u"2"_s, u"Courier new"_s, u"8"_s},
        {87.5, 11.5, u"20,25"_s, u"Courier new"_s, u"9"_s},
        {96.25, 11.5, u"1.000.000,00"_s, u"Courier new"_s, u"8"_s},
        {106.75, 11.5, u"1.500,50"_s, u"Courier new"_s, u"8"_s},
        {109, 11.5, u"4"_s, u"Courier new"_s, u"8"_s},
        // Totals: right edges 2 x margin + k + 0.25.
        {87.25, 22.5, u"250"_s, u"Courier new"_s, u"8"_s},
        {96.25, 22.5, u"1.001.234,50"_s, u"Courier new"_s, u"8"_s},
        {98.75, 22.5, u"2"_s, u"Courier new"_s, u"8"_s},
        {106.75, 22.5, u"1.500,50"_s, u"Courier new"_s, u"8"_s},
        {109.25, 22.5, u"4"_s, u"Courier new"_s, u"8"_s},
    };
    for (const auto& c : celle) {
        EXPECT_EQ(TestoIn(p, c.colonna, c.riga), c.testo) << c.colonna << "," << c.riga;
        if (const Blocco* blocco = Cerca(p, c.colonna, c.riga)) {
            EXPECT_EQ(blocco->parola, Parola::TxtR);
            EXPECT_EQ(blocco->font, c.font);
            EXPECT_EQ(blocco->dimensione, c.dimensione);
        }
    }
    // Zero values write nothing: January's monthly pay and allowance days, February's unpaid days.
    EXPECT_TRUE(Vuoto(p, 106.75, 10.5));
    EXPECT_TRUE(Vuoto(p, 109, 10.5));
    EXPECT_TRUE(Vuoto(p, 98.5, 11.5));
}

TEST_F(ModelloDL8688, MonthsStandAtTheirOwnRows)
{
    mese(u"05/2009"_s, {{1, u"F"_s}}, {{u"tvmgg"_s, 1}});
    mese(u"03/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 2}});
    const auto b = blocchi(stampa());
    // Month m sits on row 9.5 + m, so March is at 12.5 and May at 14.5. Column 8 holds day 1's
    // mark and 87.5 the month's days.
    EXPECT_EQ(TestoIn(b[1], 8, 12.5), u"X"_s);
    EXPECT_EQ(TestoIn(b[1], 87.5, 12.5), u"2"_s);
    EXPECT_EQ(TestoIn(b[1], 8, 14.5), u"F"_s);
    EXPECT_EQ(TestoIn(b[1], 87.5, 14.5), u"1"_s);
    for (int m = 1; m <= 12; ++m)
        if (m != 3 && m != 5) {
            EXPECT_TRUE(AllaRiga(b[1], Y(9.5 + m)).isEmpty()) << m;
        }
}

TEST_F(ModelloDL8688, DayMarksShowWorkAsXAndReasonsAsThemselves)
{
    // Any number, even "0", "0,5" or a padded " 7 ", marks X. Letters print trimmed, and blank or
    // null marks print nothing.
    const QList<std::pair<QVariant, QString>> casi{{u"8"_s, u"X"_s},   {u"0"_s, u"X"_s}, {u"0,5"_s, u"X"_s},
                                                   {u" 7 "_s, u"X"_s}, {u"F"_s, u"F"_s}, {u" M "_s, u"M"_s},
                                                   {u""_s, {}},        {u"   "_s, {}},   {QVariant(), {}}};
    QMap<int, QVariant> giorni;
    for (int i = 0; i < casi.size(); ++i)
        giorni[i + 1] = casi[i].first;
    mese(u"01/2009"_s, giorni, {{u"tvmgg"_s, 1}});
    const auto b = blocchi(stampa());
    for (int i = 0; i < casi.size(); ++i) {
        // Day marks are centred 2.5 columns apart starting at column 8.
        const double colonna = 8 + 2.5 * i;
        if (casi[i].second.isEmpty()) {
            EXPECT_FALSE(Cerca(b[1], colonna, 10.5)) << i + 1;
            continue;
        }
        EXPECT_EQ(TestoIn(b[1], colonna, 10.5), casi[i].second) << i + 1;
        if (const Blocco* blocco = Cerca(b[1], colonna, 10.5)) {
            EXPECT_EQ(blocco->parola, Parola::TxtC);
            EXPECT_EQ(blocco->font, u"Courier new"_s);
            EXPECT_EQ(blocco->dimensione, u"9"_s);
        }
    }
}

TEST_F(ModelloDL8688, OnlyACommonYearsFebruaryGetsTheFillerBox)
{
    // The box is filled style 1 in colour 0. Its top 2760 is February's row (11.5 * 240) and its
    // bottom 3000 is March's (12.5 * 240).
    const QStringList box{u"#fill"_s, u"1"_s,     u"#color"_s, u"0"_s, u"#line"_s, u"11376"_s,
                          u"2760"_s,  u"12168"_s, u"3000"_s,   u"0"_s, u"BF"_s};
    for (const short anno : {2009, 2008}) {
        for (int m = 1; m <= 12; ++m)
            mese(u"%1/%2"_s.arg(m, 2, 10, QLatin1Char('0')).arg(anno), {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
        const QList<QByteArray> pagine = Pagine(stampa(anno));
        ASSERT_EQ(pagine.size(), 2);
        const QStringList righe = Righe(Variabile(pagine[1], Modello2));
        const qsizetype riempiti = righe.count(u"BF"_s);
        if (anno == 2009) {
            // In common year 2009 exactly one filled box follows February. Leap year 2008 gets
            // none.
            EXPECT_EQ(riempiti, 1);
            const qsizetype i = righe.indexOf(u"BF"_s);
            // At least ten lines must come before "BF" for the eleven-line window to exist.
            ASSERT_GE(i, 10);
            EXPECT_EQ(righe.mid(i - 10, 11), box);
        } else {
            EXPECT_EQ(riempiti, 0);
        }
    }
}

TEST_F(ModelloDL8688, TheWorkersBranchStandsInForTheEmployer)
{
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    const struct {
        double dp1026;
        QStringList attesi;   // empty: the four positions stay empty
    } casi[] = {
        {0, {u"7012345678"_s, u"70101"_s, u"AUT-01"_s, u"ROMA CENTRO"_s}},
        {3, {u"FIL3MATR"_s, u"40102"_s, u"AUT-3"_s, u"MILANO NORD"_s}},
        {3.7, {u"FIL3MATR"_s, u"40102"_s, u"AUT-3"_s, u"MILANO NORD"_s}},
        {5, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.dp1026);
        // DP1026 0 keeps the employer's identifiers, and 3 takes branch 3's. 3.7 gives the same as
        // 3, so the value is truncated, not rounded. 5 names no branch, so the four cells stay
        // empty.
        esegui(5, u"UPDATE NumDP05 SET DP1026 = ? WHERE CodDipendente = 7"_s, {c.dp1026});
        const auto b = blocchi(stampa());
        const double colonne[] = {4, 22, 37, 52};
        for (int i = 0; i < 4; ++i) {
            if (c.attesi.isEmpty())
                EXPECT_TRUE(Vuoto(b[0], colonne[i], 14.5)) << colonne[i];
            else
                EXPECT_EQ(TestoIn(b[0], colonne[i], 14.5), c.attesi[i]);
        }
        // The rest of the page prints all the same.
        EXPECT_EQ(TestoIn(b[0], 4, 12.5), u"PRIMA SRL"_s);
        EXPECT_EQ(TestoIn(b[0], 75, 65.5), u"Pag. 1 di 3"_s);
    }
}

TEST_F(ModelloDL8688, AWorkerMissingFromTheDataFieldTablesHasThemEmpty)
{
    // Only worker 7's rows go; worker 8's stay. The empty cells show no other worker's values leak
    // in, and the identifiers fall back to the employer's.
    for (const QString& tabella : {u"CodiciDP"_s, u"DateDP"_s, u"NumDP05"_s})
        esegui(5, u"DELETE FROM %1 WHERE CodDipendente = 7"_s.arg(tabella));
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    const auto b = blocchi(stampa());
    EXPECT_TRUE(Vuoto(b[0], 61, 27));
    EXPECT_TRUE(Vuoto(b[0], 4, 29));
    EXPECT_EQ(TestoIn(b[0], 4, 14.5), u"7012345678"_s);
    EXPECT_EQ(TestoIn(b[0], 52, 14.5), u"ROMA CENTRO"_s);
}

TEST_F(ModelloDL8688, AMissingEmployerOrWorkerPrintsNoPageAndWritesNoWorkbook)
{
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}}, 9);
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    const struct {
        QString dipendente;
        short erogante;
    } casi[] = {{u"9"_s, 1}, {u"7"_s, 5}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.dipendente.toStdString());
        // The connected employer changes per case: worker 9 under employer 1, then worker 7 under
        // the missing employer 5.
        CodErogConnesso = c.erogante;
        Fake::messaggi().mostrati.clear();
        EXPECT_TRUE(stampa(2009, c.dipendente).isEmpty());
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        // Each case writes no page file and shows one message. CodErogCorrente takes the connected
        // code even so.
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Non ci sono pagine da stampare!"_s);
        EXPECT_EQ(CodErogCorrente, c.erogante);
    }
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    // No Esportazioni folder is created, so no workbook attempt happened.
    EXPECT_FALSE(QDir(cartellaProgramma()).exists(u"Esportazioni"_s));
}

TEST_F(ModelloDL8688, AnArchiveThatCannotBeOpenedShowsTheCommonErrorBoxAndNoPreview)
{
    // The check sees a page file a job holds open.
    ASSERT_TRUE(InizializzaStampa(0));
    // Writing a line to an open job makes FileAperto see the page file, which gives the later "not
    // open" checks meaning.
    ScriviRigaStampa(u"#startpage"_s);
    EXPECT_TRUE(FileAperto(LavoroCorrente().FileStampa));

    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    const QString arc05 = PercorsoArchivio(1, 5);
    const QString altrove = percorso(u"arc05.mdb"_s);
    // The first fault moves archive 5 away. The second puts it back but empties PathARC10, so each
    // pass fails on a different archive.
    const std::function<void()> guasti[] = {
        [&] { ASSERT_TRUE(QFile::rename(arc05, altrove)); },
        [&] {
            ASSERT_TRUE(QFile::rename(altrove, arc05));
            PathARC10.clear();
        },
    };
    for (const auto& guasto : guasti) {
        guasto();
        Fake::messaggi().mostrati.clear();
        EXPECT_TRUE(InizializzaStampa(0));
        StampaModelloDL8688(u"7"_s, 2009);
        ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
        // The common error box starts with "Errore: ", holds " - ", and uses the critical icon.
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
        EXPECT_TRUE(Fake::messaggi().ultimo().contains(u" - "_s));
        EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Critico);
        // After the error, the page file is closed and archive 5 has no open connection.
        EXPECT_FALSE(FileAperto(LavoroCorrente().FileStampa));
        EXPECT_EQ(ConnessioniAperteSu(arc05), 0);
    }
    EXPECT_TRUE(anteprime.pagine.isEmpty());
    EXPECT_FALSE(QFile::exists(foglio(u"007"_s)));
}

TEST_F(ModelloDL8688, WithoutThePictureNoLogoIsPlaced)
{
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    // Without the picture, the page file has no #img but still two pages and a preview.
    ASSERT_TRUE(QFile::remove(QDir(cartellaProgramma()).filePath(u"Immagini/INPS.jpg"_s)));
    const QByteArray file = stampa();
    EXPECT_EQ(Pagine(file).size(), 2);
    EXPECT_FALSE(file.contains("#img"));
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
}

TEST_F(ModelloDL8688, AWorkbookThatCannotBeWrittenStillLeavesThePreview)
{
    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    // A folder with content stands at the workbook's name: the question is answered No.
    ASSERT_TRUE(QDir().mkpath(foglio(u"007"_s)));
    QFile dentro(QDir(foglio(u"007"_s)).filePath(u"x"_s));
    ASSERT_TRUE(dentro.open(QIODevice::WriteOnly));
    dentro.close();
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_EQ(Pagine(stampa()).size(), 2);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"è attualmente aperto!"_s));
    EXPECT_EQ(anteprime.pagine, QList<int>{2});
}

// --- PDF and models ---------------------------------------------------------------------------------------------

TEST_F(ModelloDL8688, BothPagesExportToPdfPortraitThenLandscape)
{
    mese(u"01/2009"_s, {{1, u"8"_s}, {2, u"F"_s}}, {{u"tvmgg"_s, 2}, {u"RetSpett"_s, 1234.56}});
    stampa();
    const std::optional<DocumentoStampa> documento = ApriAnteprima();
    ASSERT_TRUE(documento);
    ASSERT_EQ(documento->numeroPagine(), 2);
    const QString pdf = percorso(u"dl8688.pdf"_s);
    ASSERT_TRUE(EsportaPdf(*documento, 1, 2, pdf));
    // The sizes are A4 in points: page one portrait, page two landscape.
    EXPECT_EQ(Pdf::Dimensioni(pdf, 2), (QStringList{u"595x842"_s, u"842x595"_s}));
    const QString prima = Pdf::TestoPagina(pdf, 1);
    for (const QString& t :
         {u"MODELLO DL 86/88"_s, u"PRIMA SRL"_s, u"VRDLCU80A01H501U"_s, u"LICENZ. FINE CONTRATTO"_s, u"Pag. 1 di 3"_s})
        EXPECT_TRUE(prima.contains(t)) << t.toStdString();
    const QString seconda = Pdf::TestoPagina(pdf, 2);
    for (const QString& t :
         {u"VERDI LUCA - (C.F.:VRDLCU80A01H501U)"_s, u"Gennaio"_s, u"TOTALE"_s, u"1.234,56"_s, u"Pag. 2 di 3"_s})
        EXPECT_TRUE(seconda.contains(t)) << t.toStdString();
}

TEST_F(ModelloDL8688, ModelNamesAreFoundWhateverTheirCase)
{
    const QDir modelli(Stampa::CartellaModelli());
    // After the rename, PercorsoModello finds the model whatever its case. A name with no file
    // comes back joined to the models folder as given.
    ASSERT_TRUE(QFile::rename(modelli.filePath(Modello1), modelli.filePath(u"MODDL8688-1.LAY"_s)));
    EXPECT_EQ(Stampa::PercorsoModello(Modello1), modelli.filePath(u"MODDL8688-1.LAY"_s));
    EXPECT_EQ(Stampa::PercorsoModello(Modello2), modelli.filePath(Modello2));
    EXPECT_EQ(Stampa::PercorsoModello(u"manca.lay"_s), modelli.filePath(u"manca.lay"_s));

    mese(u"01/2009"_s, {{1, u"8"_s}}, {{u"tvmgg"_s, 1}});
    EXPECT_EQ(Pagine(stampa()).size(), 2);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();
}

// The models open their page in its orientation and leave its end to the writers, as the sheet's models do.
TEST_F(ModelloDL8688, TheModelsOpenTheirPageInTheirOrientation)
{
    const struct {
        QString nome;
        QByteArray orientamento;
        double larghezza, altezza;
    } casi[] = {{Modello1, "#PRORPortrait", 11906, 16838}, {Modello2, "#PRORLandscape", 16838, 11906}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        const QByteArray contenuto = LeggiFile(QDir(Stampa::CartellaModelli()).filePath(c.nome));
        const QList<QByteArray> righe = PrnScript::DividiRighe(contenuto);
        ASSERT_GE(righe.size(), 2);
        EXPECT_EQ(righe[0], "#startpage");
        EXPECT_EQ(righe[1], c.orientamento);
        EXPECT_TRUE(contenuto.endsWith("\r\n"));
        EXPECT_FALSE(contenuto.contains("\n\n"));
        const QList<PrnScript::Comando> comandi = PrnScript::LeggiComandi(contenuto);
        qsizetype consumate = 0;
        for (const auto& comando : comandi) {
            consumate += 1 + comando.argomenti.size();
            EXPECT_NE(comando.parola, Parola::EndPage);
        }
        // Every line must be consumed as a keyword or one of its arguments, so the readers skip
        // nothing.
        EXPECT_EQ(consumate, righe.size());
        const QList<Linea> linee = Linee(comandi);
        ASSERT_FALSE(linee.isEmpty());
        for (const Linea& l : linee) {
            EXPECT_TRUE(std::max(l.x1, l.x2) <= c.larghezza && std::min(l.x1, l.x2) >= 0);
            EXPECT_TRUE(std::max(l.y1, l.y2) <= c.altezza && std::min(l.y1, l.y2) >= 0);
        }
    }
}

// Each element falls in its box: the crosses of page 1 in their squares, the day marks of page 2 between the
// rules of their column.
TEST_F(ModelloDL8688, TheModelsBoxTheirElements)
{
    const QList<Linea> pagina1 =
        Linee(PrnScript::LeggiComandi(LeggiFile(QDir(Stampa::CartellaModelli()).filePath(Modello1))));
    const QList<std::pair<double, double>> croci{{18.5, 17.3}, {32.5, 36.4}, {37, 43}, {17, 52.4}};
    for (const auto& [colonna, riga] : croci) {
        // An "X" of Arial 9 bold: about 0.85 columns wide and 0.8 rows high.
        const double x = (2 + colonna) * 144, y = riga * 240;
        bool dentro = false;
        for (const Linea& l : pagina1)
            dentro = dentro
                     || (l.riquadro && std::min(l.x1, l.x2) < x && std::max(l.x1, l.x2) > x + 0.85 * 144
                         && std::min(l.y1, l.y2) < y && std::max(l.y1, l.y2) > y + 0.8 * 240
                         && std::max(l.x1, l.x2) - std::min(l.x1, l.x2) < 3 * 144);
        EXPECT_TRUE(dentro) << colonna << "," << riga;
    }

    const QList<Linea> pagina2 =
        Linee(PrnScript::LeggiComandi(LeggiFile(QDir(Stampa::CartellaModelli()).filePath(Modello2))));
    // A vertical rule within one twip of x must span rows 10.5 (January) to 22.5 (totals).
    const auto regola = [&](double x) {
        for (const Linea& l : pagina2)
            if (!l.riquadro && l.x1 == l.x2 && std::abs(l.x1 - x) < 1 && std::min(l.y1, l.y2) <= 10.5 * 240
                && std::max(l.y1, l.y2) >= 22.5 * 240)
                return true;
        return false;
    };
    for (int d = 1; d <= 31; ++d) {
        // Day d's mark is centred at margin 2 + 8 + 2.5(d - 1) columns, with rules 1.25 columns
        // either side. For day 1 that is 8.75 * 144 = 1260 and 11.25 * 144 = 1620.
        const double centro = 2 + 8 + 2.5 * (d - 1);
        EXPECT_TRUE(regola((centro - 1.25) * 144)) << d;
        EXPECT_TRUE(regola((centro + 1.25) * 144)) << d;
    }
}
