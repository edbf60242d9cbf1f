// The Libro Unico attendance sheet of one worker, written into the page file of a print job on a small
// fixture (employer 1 of a generated program folder, April 2009). Each case's page file is compared with its
// checked-in copy under libro_unico/ (the sheet models are replaced by a two-line stand-in there, so that the
// copies hold what the sheet writes); the exact places the sheet promises are also checked by hand.
//
// To rewrite the checked-in copies after a deliberate change:
//   VARNEL_AGGIORNA_ATTESI=1 QT_QPA_PLATFORM=offscreen build/bin/test_libro_unico

#include "printing/CEDLibroUnico.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/LinguaggioStampa.h"
#include "printing/UscitaStampa.h"

#include "data/Database.h"
#include "data/TabelleDP.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"

#include "FixtureLibroUnico.h"
#include "support/Poppler.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using PrnScript::Parola;
using namespace LibroUnicoProva;

namespace {

// The header's bands (rows) between the models' rules, and the rows of the day header.
struct Fascia {
    // Top and bottom of a band, in rows of 240 twips.
    double alto, basso;
};
// The bands touch: Ditta ends at row 3.82, where Lavoratore begins, and Lavoratore ends at 5.04,
// where Mese begins.
constexpr Fascia Ditta{2.6, 3.82}, Lavoratore{3.82, 5.04}, Mese{5.04, 6.24};
// The day-number row starts just below Mese's bottom at 6.24; the weekday row is 0.56 rows lower.
constexpr double RigaNumeri = 6.26, RigaNomi = 6.82;

// The header text that starts (or ends) at x inside a band: its whole line of text between the band's rules.
const Blocco* InFascia(const QList<Blocco>& blocchi, const QString& x, const Fascia& f)
{
    // Returns the first block at that exact x string whose whole text height lies within the band.
    for (const Blocco& b : blocchi) {
        if (b.x != x)
            continue;
        // The text's top in rows: y in twips divided by 240.
        const double alto = Twips(b.y) / 240;
        // The height is measured in the block's own font. An empty text is measured as "X", so an
        // empty field must still fit. Worked: a block at y 720 starts at row 3, inside Ditta, only
        // if its height stays under 0.82 rows (about 197 twips).
        const double altezza =
            CaratteriStampa::Misura(FontStampa{b.font, b.dimensione.toFloat(), b.grassetto != u"0"_s},
                                    b.testo.isEmpty() ? u"X"_s : b.testo)
                .height()
            / 240;
        if (alto >= f.alto && alto + altezza <= f.basso)
            return &b;
    }
    return nullptr;
}

QString TestoInFascia(const QList<Blocco>& blocchi, const QString& x, const Fascia& f)
{
    const Blocco* b = InFascia(blocchi, x, f);
    // On a miss it returns a marker naming x and the band's rows, so a failed EXPECT_EQ shows
    // where the text was looked for.
    return b ? b->testo : u"<nessun testo in %1 tra le righe %2 e %3>"_s.arg(x).arg(f.alto).arg(f.basso);
}

// The text centred in day d's column on a row of the day header.
QString AlCentroDelGiorno(const QList<Blocco>& blocchi, int d, double riga)
{
    for (const Blocco& b : blocchi) {
        // Only centred texts on that row count.
        if (b.y != Y(riga) || b.parola != Parola::TxtC)
            continue;
        const double larghezza =
            CaratteriStampa::Larghezza(FontStampa{b.font, b.dimensione.toFloat(), b.grassetto != u"0"_s}, b.testo);
        // Day d's column is centred at (10.1 + 3d) columns × 144 twips. The written start plus
        // half the measured width must land within 1 twip of it. Worked: day 1 is centred at 13.1
        // × 144 = 1886.4 twips.
        if (std::abs(Twips(b.x) + larghezza / 2 - (10.1 + 3 * d) * 144) <= 1.0)
            return b.testo;
    }
    return u"<nessun testo al centro del giorno %1>"_s.arg(d);
}

} // namespace

class FoglioLibroUnico : public ArchiviLibroUnico {
public:
    void SetUp() override
    {
        ArchiviLibroUnico::SetUp();
        // The stand-in models: the sheet's own lines only.
        modelliVeri(false);

        // Employer 1 gets an empty Mail, so the Mail box stays empty unless a case sets one.
        esegui(u"ArchErog.mdb"_s,
               u"UPDATE AnaErog SET Rags = 'EDILIZIA LOMBARDA SRL', Picf = '01234567890', Indi = 'VIA ROMA 1', "
               u"Comu = 'MILANO', Mail = '' WHERE Codice = 1"_s);
        // Worker 1 gets names and a fiscal code. Worker 2 is added with an empty code and no
        // attendance, so it prints only when a test gives it a line.
        esegui(4, u"UPDATE AnaDP SET Cogd = 'VERDI', Nomd = 'GIUSEPPE', Cofi = 'VRDGPP80A01F205X' "
                  u"WHERE CodDipendente = 1"_s);
        esegui(4, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Cofi) VALUES (2, 'NERI', 'ANNA', '')"_s);
        // TabCauPre is emptied so that only the five reasons below exist; reason 7, marked "X", is
        // kept off the sheet.
        esegui(4, u"DELETE FROM TabCauPre"_s);
        causale(5, u"FERIE"_s);
        causale(7, u"MALATTIA"_s, u"X"_s);
        causale(9, u"PERMESSO"_s);
        causale(12, u"ORE ORDINARIE"_s);
        causale(15, u"STRAORDINARIO"_s);
        esegui(4, u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('2', 'IMPIEGATO')"_s);
        esegui(4, u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('4', 'OPERAIO SPECIALIZZATO')"_s);
        esegui(4, u"INSERT INTO TabTrascodifica (IDli, deli) VALUES ('3', 'A. LIV. 2')"_s);
        // Qualification code 2 and level code 3 for worker 1, which print together as "IMPIEGATO
        // A. LIV. 2".
        esegui(5, u"UPDATE CodiciDP SET DP133 = '2', DP134 = '3' WHERE CodDipendente = 1"_s);

        // The last two arguments are the stored totals of hours and days. Reason 5 has a day 31,
        // which April lacks.
        presenza(u"04/2009"_s, 1, 5, {{5, u"8,5"_s}, {31, u"8"_s}}, 7.6, 2);
        presenza(u"04/2009"_s, 1, 7, {{6, u"8"_s}}, 8, 1);
        // Reason 9 has stored totals of zero.
        presenza(u"04/2009"_s, 1, 9, {{7, u"1"_s}}, 0, 0);
        // Reason 12 mixes a "0" and an empty cell, and neither prints.
        presenza(u"04/2009"_s, 1, 12, {{1, u"8"_s}, {2, u"0"_s}, {3, u""_s}, {30, u"4,25"_s}}, 12.25, 2);
        // "F" is a character cell, not hours.
        presenza(u"04/2009"_s, 1, 15, {{4, u"F"_s}, {10, u"1,5"_s}}, 1.5, 0);
    }

    // Prints the sheets of the workers for the period as the run does, and returns the page file.
    QByteArray stampa(const QString& periodo = u"4/2009"_s, const QList<int>& dipendenti = {1}, bool modello01 = false)
    {
        // Type 103 is used for model 01 and 104 otherwise. configura runs before the employer,
        // period and workers are set, so it can change any setting of the sheet.
        EXPECT_TRUE(InizializzaStampa(modello01 ? 103 : 104));
        CEDLibroUnico lu;
        lu.ModelloPresenze01 = modello01;
        if (configura)
            configura(lu);
        lu.CodErogLU = 1;
        // All employers are loaded, and the recordset is positioned on code 1.
        lu.rsAnaErogLU = *GetADOrs(u"SELECT * FROM AnaErog"_s, cn(u"ArchErog.mdb"_s));
        EXPECT_TRUE(lu.rsAnaErogLU.trova(u"Codice"_s, 1));
        // Connections to archives 4 and 5 of employer 1.
        lu.cnARC04LU = GetADOcn(PercorsoArchivio(1, 4));
        lu.cnARC05LU = GetADOcn(PercorsoArchivio(1, 5));
        EXPECT_TRUE(lu.ImpostaPeriodoLibroUnico(periodo));
        // The DP tables stay open on archive 5 for the whole run and are closed after the last
        // worker, before the page file is read.
        EXPECT_TRUE(ApriTabelleDP(lu.TabelleDPLU, lu.cnARC05LU));
        lu.rsAnaDPLU = *GetADOrs(u"SELECT * FROM AnaDP"_s, lu.cnARC04LU);
        // A worker may be listed more than once; each entry prints its sheet again, which the
        // failure tests rely on.
        for (const int d : dipendenti) {
            lu.CodDipLU = d;
            EXPECT_TRUE(lu.rsAnaDPLU.trova(u"CodDipendente"_s, d));
            EXPECT_TRUE(lu.LeggiDatiPercipiente());
            lu.PrintPresenzeCorpo();
            // Runs after every sheet, failed ones included, because the loop calls it regardless.
            if (dopoFoglio)
                dopoFoglio(d);
        }
        ChiudiTabelleDP(lu.TabelleDPLU);
        return paginaFile();
    }

    // Called before the sheets, and after each worker's sheet.
    std::function<void(CEDLibroUnico&)> configura;
    // Both callbacks are empty by default, so tests that do not set them skip them.
    std::function<void(int)> dopoFoglio;
};

// --- The whole sheet ---------------------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, WritesTheWholeSheetOfAWorker)
{
    const QByteArray pagina = stampa();
    ConfrontaConAtteso(u"foglio_intero"_s, pagina);
    EXPECT_EQ(pagine(pagina), 1);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().testi().join(u'|').toStdString();

    const QList<Blocco> b = Blocchi(pagina);
    // Header: employer, worker, month, each in its band.
    ASSERT_TRUE(InFascia(b, u"1260"_s, Ditta));
    EXPECT_EQ(TestoInFascia(b, u"1260"_s, Ditta), u"EDILIZIA LOMBARDA SRL"_s);
    // The employer name uses Courier new 7 with bold -1.
    EXPECT_EQ(InFascia(b, u"1260"_s, Ditta)->font, u"Courier new"_s);
    EXPECT_EQ(InFascia(b, u"1260"_s, Ditta)->grassetto, u"-1"_s);
    EXPECT_EQ(InFascia(b, u"1260"_s, Ditta)->dimensione, u"7"_s);
    EXPECT_EQ(TestoInFascia(b, u"9252"_s, Ditta), u"VIA ROMA 1 MILANO"_s);
    // The employer code is padded to five digits.
    EXPECT_EQ(TestoInFascia(b, u"16200"_s, Ditta), u"00001"_s);
    EXPECT_EQ(TestoInFascia(b, u"1692"_s, Lavoratore), u"VERDI GIUSEPPE"_s);
    EXPECT_EQ(TestoInFascia(b, u"6228"_s, Lavoratore), u"VRDGPP80A01F205X"_s);
    EXPECT_EQ(TestoInFascia(b, u"9396"_s, Lavoratore), u"IMPIEGATO A. LIV. 2"_s);
    ASSERT_TRUE(InFascia(b, u"16200"_s, Lavoratore));
    EXPECT_EQ(InFascia(b, u"16200"_s, Lavoratore)->parola, Parola::TxtR);
    EXPECT_EQ(TestoInFascia(b, u"7956"_s, Mese), u"APRILE 2009"_s);
    // The texts of a line share their row.
    EXPECT_EQ(InFascia(b, u"1260"_s, Ditta)->y, InFascia(b, u"16200"_s, Ditta)->y);

    // The line of reason 5: the first line. Its day 31, stored in April before the imports refused it, is neither
    // printed nor counted: the totals stored with it (7,60 hours, 2 days) give way to those of the days printed.
    const QList<Blocco> r5 = AllaRiga(b, u"1800"_s);
    // Three blocks: the code at 1296 twips (column 9), day 5 at 3816 (26.5 = 11.5 + 3 × 5 columns)
    // and the total at 15624.
    ASSERT_EQ(r5.size(), 3) << "no day 31 in a 30-day month";
    EXPECT_EQ(TestoA(r5, u"1296"_s, u"1800"_s), u"5"_s);
    EXPECT_EQ(TestoA(r5, u"3816"_s, u"1800"_s), u"8,50"_s);
    EXPECT_EQ(TestoA(r5, u"15624"_s, u"1800"_s), u"8,50"_s);
    for (const Blocco& x : r5) {
        EXPECT_EQ(x.parola, Parola::TxtR);
        EXPECT_EQ(x.font, u"Courier new"_s);
        EXPECT_EQ(x.dimensione, u"7"_s);
        EXPECT_EQ(x.grassetto, u"0"_s);
    }
    // Reason 12: day 1, no 0 or empty cell, day 30; reason 15: a reason character centred.
    const QList<Blocco> r12 = AllaRiga(b, u"1992"_s);
    QStringList testi;
    for (const Blocco& x : r12)
        testi << x.testo;
    // Day 1 and day 30 print, then the totals 12,25 and 2,00; days 2 and 3 print nothing.
    EXPECT_EQ(testi, (QStringList{u"12"_s, u"8,00"_s, u"4,25"_s, u"12,25"_s, u"2,00"_s}));
    EXPECT_EQ(TestoA(r12, u"14616"_s, u"1992"_s), u"4,25"_s) << "day 30 ends at column 101.5";
    // Reason 15: a reason character centred on its day.
    const QList<Blocco> r15 = AllaRiga(b, u"2184"_s);
    ASSERT_EQ(r15.size(), 4);
    // Index 1 is the first cell after the code: the "F" of day 4, centred rather than
    // right-aligned.
    EXPECT_EQ(r15[1].testo, u"F"_s);
    EXPECT_EQ(r15[1].parola, Parola::TxtC);

    // Day header: each day's number over its weekday, both centred in the day's column. 1 April 2009 was a
    // Wednesday; Sundays, Easter Sunday and Monday, 25 April festive.
    const QList<Blocco> giorni = AllaRiga(b, Y(RigaNomi));
    const QList<Blocco> numeri = AllaRiga(b, Y(RigaNumeri));
    // Weekdays fill all 31 columns, with the filler in the 31st, but numbers stop at 30.
    ASSERT_EQ(giorni.size(), 31);
    ASSERT_EQ(numeri.size(), 30) << "no 31 in a 30-day month";
    for (int d = 1; d <= 30; ++d) {
        EXPECT_EQ(AlCentroDelGiorno(b, d, RigaNumeri), QString::number(d));
        EXPECT_EQ(AlCentroDelGiorno(b, d, RigaNomi), giorni[d - 1].testo) << d;
        EXPECT_EQ(numeri[d - 1].grassetto, giorni[d - 1].grassetto) << d;
        EXPECT_EQ(giorni[d - 1].parola, Parola::TxtC) << d;
    }
    // 1 April 2009 was a Wednesday, "me", in Arial 6 and not bold.
    EXPECT_EQ(giorni[0].testo, u"me"_s);
    EXPECT_EQ(giorni[0].font + giorni[0].dimensione, u"Arial6"_s);
    EXPECT_EQ(numeri[0].font + numeri[0].dimensione, u"Arial6"_s);
    EXPECT_EQ(giorni[0].grassetto, u"0"_s);
    // Sundays 5, 12, 19 and 26, together with 13 and 25, are bold -1 and in upper case.
    for (const int festivo : {5, 12, 13, 19, 25, 26}) {
        EXPECT_EQ(giorni[festivo - 1].grassetto, u"-1"_s) << festivo;
        EXPECT_EQ(giorni[festivo - 1].testo, giorni[festivo - 1].testo.toUpper()) << festivo;
    }
    EXPECT_EQ(giorni[4].testo, u"DO"_s);
    EXPECT_EQ(giorni[11].testo, u"DO"_s);
    EXPECT_EQ(giorni[12].testo, u"LU"_s);
    EXPECT_EQ(giorni[24].testo, u"SA"_s);
    EXPECT_EQ(giorni[5].testo, u"lu"_s);
    EXPECT_EQ(giorni[29].testo, u"gi"_s);
    // Day 31 has the filler alone, in its own column.
    EXPECT_EQ(AlCentroDelGiorno(b, 31, RigaNomi), u"===="_s);
    EXPECT_EQ(giorni[30].grassetto, u"0"_s);

    // Reason 7 is kept off (no line, no legend entry); reason 9 has no positive total.
    for (const Blocco& x : b) {
        EXPECT_NE(x.testo, u"MALATTIA"_s);
        EXPECT_NE(x.testo, u"PERMESSO"_s);
        if (x.y != Y(RigaNumeri)) {
            EXPECT_NE(x.testo, u"7"_s);
        }
    }
    // Footer, empty as delivered.
    ASSERT_TRUE(Trova(b, u"864"_s, u"10800"_s));
    EXPECT_EQ(TestoA(b, u"864"_s, u"10800"_s), QString());
    EXPECT_EQ(Trova(b, u"864"_s, u"10800"_s)->dimensione, u"8"_s);
}

// Cells the totals count as hours ("8," and ",5", as the attendance editor stores a typed "8." and ".5") print
// in the sheet's number format, right-aligned in their day's column.
TEST_F(FoglioLibroUnico, CellsWithTheCommaAtAnEdgePrintInTheNumberFormat)
{
    // The whole attendance is replaced by one line of reason 12.
    esegui(9, u"DELETE FROM GesPresenzeLU"_s);
    // " 7, " is trimmed to 7,00, while a lone "," stays a character; 15.5 hours and 2 days are
    // stored.
    presenza(u"04/2009"_s, 1, 12, {{1, u"8,"_s}, {2, u",5"_s}, {3, u" 7, "_s}, {4, u","_s}}, 15.5, 2);
    const QList<Blocco> b = Blocchi(stampa());
    const QList<Blocco> riga = AllaRiga(b, u"1800"_s);
    QStringList testi;
    for (const Blocco& x : riga)
        testi << x.testo;
    EXPECT_EQ(testi, (QStringList{u"12"_s, u"8,00"_s, u"0,50"_s, u"7,00"_s, u","_s, u"15,50"_s, u"2,00"_s}));
    for (const int giorno : {1, 2, 3}) {
        const Blocco& x = riga.at(giorno);
        EXPECT_EQ(x.parola, Parola::TxtR) << giorno;
        // Worked: day 1 ends at (11.5 + 3) × 144 = 2088 twips, the right edge of its column.
        EXPECT_EQ(x.x, PrnScript::FormattaNumero(static_cast<float>((11.5 + 3 * giorno) * 144))) << giorno;
    }
    EXPECT_EQ(riga.at(4).parola, Parola::TxtC) << "a lone comma stays a character";
}

TEST_F(FoglioLibroUnico, TheHeaderFollowsTheFontSettingsAndCutsALongName)
{
    // A 50-character name that cannot fit the employer box.
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Rags = ? WHERE Codice = 1"_s,
           {u"IMPRESA DI COSTRUZIONI GENERALI E MANUTENZIONI SRL"_s});
    // Header size 9, not bold, applied through the callback before the sheet prints.
    configura = [](CEDLibroUnico& lu) {
        lu.CarattereTestata = 9;
        lu.GrassettoTestata = false;
    };
    const QList<Blocco> b = Blocchi(stampa());
    const Blocco* ditta = InFascia(b, u"1260"_s, Ditta);
    ASSERT_TRUE(ditta);
    // The printed name is a prefix of the stored one, cut to between 11 and 49 characters.
    EXPECT_TRUE(u"IMPRESA DI COSTRUZIONI GENERALI E MANUTENZIONI SRL"_s.startsWith(ditta->testo));
    EXPECT_GT(ditta->testo.size(), 10);
    EXPECT_LT(ditta->testo.size(), 50);
    // Every employer-band text, the right-aligned code included, takes the header's size and
    // weight.
    for (const QString& x : {u"1260"_s, u"6228"_s, u"9252"_s, u"16200"_s}) {
        const Blocco* h = InFascia(b, x, Ditta);
        ASSERT_TRUE(h) << x.toStdString();
        EXPECT_EQ(h->dimensione, u"9"_s);
        EXPECT_EQ(h->grassetto, u"0"_s);
    }
    ASSERT_TRUE(Trova(b, u"3816"_s, u"1800"_s));
    EXPECT_EQ(Trova(b, u"3816"_s, u"1800"_s)->dimensione, u"7"_s) << "the lines keep their own size";
}

// --- Qualification, address and Mail ----------------------------------------------------------------------------

struct CasoLavoratore {
    const char* nome;
    std::function<void(FoglioLibroUnico&)> prepara;
    // Expected texts as UTF-16 literals, turned into QString in the test body.
    const char16_t* qualifica;
    const char16_t* mail;        // as printed (first 8 characters)
    const char16_t* indirizzo;   // the employer line's address
};

// The same sheet fixture, run once per CasoLavoratore.
class DatiLavoratore : public FoglioLibroUnico, public ::testing::WithParamInterface<CasoLavoratore> {};

TEST_P(DatiLavoratore, PrintsTheHeaderTexts)
{
    // The case changes the archives before anything prints.
    GetParam().prepara(*this);
    const QByteArray pagina = stampa();
    // Each case is compared with its own checked-in copy, "lavoratore_" followed by the case name.
    ConfrontaConAtteso(u"lavoratore_"_s + QString::fromLatin1(GetParam().nome), pagina);
    const QList<Blocco> b = Blocchi(pagina);
    ASSERT_TRUE(InFascia(b, u"9396"_s, Lavoratore));
    // Qualification at x 9396 and Mail at x 13428, both in the worker band.
    EXPECT_EQ(TestoInFascia(b, u"9396"_s, Lavoratore), QString::fromUtf16(GetParam().qualifica));
    ASSERT_TRUE(InFascia(b, u"13428"_s, Lavoratore));
    EXPECT_EQ(TestoInFascia(b, u"13428"_s, Lavoratore), QString::fromUtf16(GetParam().mail));
    EXPECT_EQ(TestoInFascia(b, u"9252"_s, Ditta), QString::fromUtf16(GetParam().indirizzo));
}

namespace {

// Pastes the assignments into an UPDATE of worker 1's row in CodiciDP of archive 5.
void Codici(FoglioLibroUnico& f, const QString& assegnazioni)
{
    f.esegui(5, u"UPDATE CodiciDP SET %1 WHERE CodDipendente = 1"_s.arg(assegnazioni));
}

// The employer's Mail code, asked for by DP121 unless conDP121 is false.
void Mail(FoglioLibroUnico& f, const QString& mail, bool conDP121 = true)
{
    // The Mail is passed as a bound value, not pasted into the SQL.
    f.esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Mail = ? WHERE Codice = 1"_s, {mail});
    if (conDP121)
        Codici(f, u"DP121 = 'S'"_s);
}

void Filiale(FoglioLibroUnico& f, int codice)
{
    // Branch 3 has a blank-padded address and a 10-character Mail. Worker 1's DP468 chooses the
    // branch, and code 4 names one that does not exist.
    f.esegui(4,
             u"INSERT INTO TabFiliali (Codice, Indi, Comu, Mail) VALUES (3, ' VIA PO 9 ', 'TORINO', 'FIL12345XY')"_s);
    f.esegui(5, u"UPDATE NumDP01 SET DP468 = ? WHERE CodDipendente = 1"_s, {codice});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    LibroUnico, DatiLavoratore,
    ::testing::Values(
        CasoLavoratore{"qualifica_completa",
                       [](FoglioLibroUnico& f) { Codici(f, u"DP129 = '1', DP138 = 'A', DP158 = '1'"_s); },
                       u"IMPIEGATO A. LIV. 2 (C.F.)", u"", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"qualifica_mancante", [](FoglioLibroUnico& f) { Codici(f, u"DP133 = '9'"_s); }, u" A. LIV. 2",
                       u"", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"qualifica_4", [](FoglioLibroUnico& f) { Codici(f, u"DP133 = '4', DP134 = ''"_s); },
                       u"OPERAIO SPE.", u"", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"qualifica_apostrofo",
                       [](FoglioLibroUnico& f) {
                           // In SQL, '''' is a string holding one apostrophe, so both the code and
                           // the level are a lone apostrophe.
                           f.esegui(4,
                                    u"INSERT INTO TabQualifiche (Codice, Descrizione) VALUES ('''', 'APPRENDISTA')"_s);
                           Codici(f, u"DP133 = '''', DP134 = ''''"_s);
                       },
                       u"APPRENDISTA", u"", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"mail_10", [](FoglioLibroUnico& f) { Mail(f, u"ABCDEFGHIJ"_s); }, u"IMPIEGATO A. LIV. 2",
                       u"ABCDEFGH", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"mail_8", [](FoglioLibroUnico& f) { Mail(f, u"ABCDEFGH"_s); }, u"IMPIEGATO A. LIV. 2",
                       u"ABCDEF G", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"mail_2", [](FoglioLibroUnico& f) { Mail(f, u"AB"_s); }, u"IMPIEGATO A. LIV. 2", u"AB",
                       u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"mail_dp121_vuoto", [](FoglioLibroUnico& f) { Mail(f, u"ABCDEFGHIJ"_s, false); },
                       u"IMPIEGATO A. LIV. 2", u"", u"VIA ROMA 1 MILANO"},
        CasoLavoratore{"filiale",
                       [](FoglioLibroUnico& f) {
                           // Branch 3 replaces both the employer's address, trimmed, and its Mail.
                           Mail(f, u"ABCDEFGHIJ"_s);
                           Filiale(f, 3);
                       },
                       u"IMPIEGATO A. LIV. 2", u"FIL12345", u"VIA PO 9 TORINO"},
        CasoLavoratore{"filiale_mancante",
                       [](FoglioLibroUnico& f) {
                           // Branch 4 does not exist, so the employer's address stays and the Mail
                           // is empty.
                           Mail(f, u"ABCDEFGHIJ"_s);
                           Filiale(f, 4);
                       },
                       u"IMPIEGATO A. LIV. 2", u"", u"VIA ROMA 1 MILANO"}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- Weekday row ---------------------------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, FebruaryOfALeapYearHas29Days)
{
    // February 2008 has 29 days; 24 hours and 3 days are stored.
    presenza(u"02/2008"_s, 1, 12, {{29, u"8"_s}, {30, u"8"_s}, {31, u"8"_s}}, 24, 3);
    const QByteArray pagina = stampa(u"2/2008"_s);
    ConfrontaConAtteso(u"febbraio_bisestile"_s, pagina);
    const QList<Blocco> b = Blocchi(pagina);
    const QList<Blocco> giorni = AllaRiga(b, Y(RigaNomi));
    ASSERT_EQ(giorni.size(), 31);
    // 1 February 2008 and 29 February 2008 are both Fridays, "ve"; columns 30 and 31 get the
    // filler.
    EXPECT_EQ(giorni[0].testo, u"ve"_s);
    EXPECT_EQ(giorni[28].testo, u"ve"_s);
    EXPECT_EQ(giorni[29].testo, u"===="_s);
    EXPECT_EQ(giorni[30].testo, u"===="_s);
    // Numbers for the month's own days only.
    const QList<Blocco> numeri = AllaRiga(b, Y(RigaNumeri));
    ASSERT_EQ(numeri.size(), 29);
    EXPECT_EQ(numeri.last().testo, u"29"_s);
    // Day 29 prints, days 30 and 31 do not, nor do they count in the totals stored with them (24 hours, 3 days).
    const QList<Blocco> riga = AllaRiga(b, u"1800"_s);
    QStringList testi;
    for (const Blocco& x : riga)
        testi << x.testo;
    EXPECT_EQ(testi, (QStringList{u"12"_s, u"8,00"_s, u"8,00"_s}));
    EXPECT_EQ(TestoInFascia(b, u"7956"_s, Mese), u"FEBBRAIO 2008"_s);
}

TEST_F(FoglioLibroUnico, WeekdaysMonthsAndNumbersAreItalianWhateverTheSystemLocale)
{
    // The default locale is restored before any assertion, so a failure cannot leave it set for
    // later tests.
    const QLocale prima;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray pagina = stampa();
    QLocale::setDefault(prima);
    // The sheet printed under English must match, byte for byte, one printed after the restore.
    EXPECT_EQ(Testo(pagina), [this] { return Testo(stampa()); }());
    const QList<Blocco> b = Blocchi(pagina);
    const QList<Blocco> giorni = AllaRiga(b, Y(RigaNomi));
    ASSERT_EQ(giorni.size(), 31);
    EXPECT_EQ(giorni[0].testo, u"me"_s);
    EXPECT_EQ(giorni[4].testo, u"DO"_s);
    EXPECT_EQ(TestoInFascia(b, u"7956"_s, Mese), u"APRILE 2009"_s);
    EXPECT_EQ(TestoA(b, u"3816"_s, u"1800"_s), u"8,50"_s);
}

TEST_F(FoglioLibroUnico, ReadsThePeriodAsMonthAndYear)
{
    // A fresh CEDLibroUnico with only archive 4 connected, which is where CampiDP is read from
    // below.
    CEDLibroUnico lu;
    lu.cnARC04LU = GetADOcn(PercorsoArchivio(1, 4));
    ASSERT_TRUE(lu.ImpostaPeriodoLibroUnico(u"3/2009"_s));
    // The period "3/2009" gives a first day "01/03/2009" and the key "03/2009".
    EXPECT_EQ(lu.PrimoGiornoLU, u"01/03/2009"_s);
    EXPECT_EQ(lu.ChiavePeriodo(), u"03/2009"_s);
    ASSERT_TRUE(lu.ImpostaPeriodoLibroUnico(u"12/2010"_s));
    EXPECT_EQ(lu.ChiavePeriodo(), u"12/2010"_s);
    // A month outside 1 to 12, the reversed order and an empty string each return error 13 without
    // showing a message.
    for (const QString& errato : {u"13/2009"_s, u"0/2009"_s, u"2009/04"_s, u""_s}) {
        const Esito e = lu.ImpostaPeriodoLibroUnico(errato);
        EXPECT_FALSE(e) << errato.toStdString();
        if (!e) {
            EXPECT_EQ(e.errore().numero, 13);
        }
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // An empty CampiDP is told, and the period is set all the same.
    ASSERT_TRUE(lu.cnARC04LU.esegui(u"DELETE FROM CampiDP"_s));
    EXPECT_TRUE(lu.ImpostaPeriodoLibroUnico(u"4/2009"_s));
    EXPECT_EQ(
        Fake::messaggi().testi(),
        QStringList{u"Tabella Campi dati generali non corretta!\nInizializzarla e duplicarla da erogante valido."_s});
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Avviso);
    EXPECT_EQ(lu.ChiavePeriodo(), u"04/2009"_s);
}

// --- Legend ------------------------------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, TheTenthLegendReasonStartsTheSecondColumn)
{
    esegui(9, u"DELETE FROM GesPresenzeLU"_s);
    esegui(4, u"DELETE FROM TabCauPre"_s);
    // Reasons 20 to 30 each get one hour on day 1; reason 22 is kept off, which leaves ten legend
    // entries.
    for (int c = 20; c <= 30; ++c) {
        causale(c, u"CAUSALE %1"_s.arg(c), c == 22 ? u"X"_s : QString());
        presenza(u"04/2009"_s, 1, c, {{1, u"1"_s}}, 1, 0);
    }
    const QByteArray pagina = stampa();
    ConfrontaConAtteso(u"legenda_dieci"_s, pagina);
    const QList<Blocco> b = Blocchi(pagina);
    QList<Blocco> codici;
    for (const Blocco& x : b)
        if (x.parola == Parola::TxtR && (x.x == u"1296"_s || x.x == u"5112"_s)
            && QString(x.y).replace(u',', u'.').toDouble() > 9000)
            codici << x;
    ASSERT_EQ(codici.size(), 10);
    // The first column holds nine codes; the tenth starts the second column at 5112 on the first
    // entry's row, with its description at 5256.
    EXPECT_EQ(codici[8].testo, u"29"_s);
    EXPECT_EQ(codici[8].x, u"1296"_s);
    EXPECT_EQ(codici[9].testo, u"30"_s);
    EXPECT_EQ(codici[9].x, u"5112"_s);
    EXPECT_EQ(codici[9].y, codici[0].y);
    EXPECT_EQ(TestoA(b, u"5256"_s, codici[9].y), u"CAUSALE 30"_s);
}

TEST_F(FoglioLibroUnico, TheBlankSheetLegendListsEveryPrintableReason)
{
    // Called alone on an open page, with false and 0, the legend lists every reason not marked
    // "X", whether or not it has attendance: 9 is listed, 7 is not. The row passed in is moved
    // from 6.7 to 37.1.
    EXPECT_TRUE(InizializzaStampa(104));
    CEDLibroUnico lu;
    IniziaPagina();
    float riga = 6.7f;
    ASSERT_TRUE(lu.StampaGrigliaCausali(riga, GetADOcn(PercorsoArchivio(1, 4)), false, 0));
    EXPECT_FLOAT_EQ(riga, 37.1f);
    FinePagina();
    QStringList testi;
    for (const Blocco& x : Blocchi(paginaFile()))
        testi << x.testo;
    EXPECT_EQ(testi, (QStringList{u"5"_s, u"FERIE"_s, u"9"_s, u"PERMESSO"_s, u"12"_s, u"ORE ORDINARIE"_s, u"15"_s,
                                  u"STRAORDINARIO"_s}));
}

// --- Footer ------------------------------------------------------------------------------------------------------

struct CasoPiede {
    const char* nome;
    // Settings keyed by the AutorizzazioniLibroUnico keys, written before the sheet prints.
    QMap<QString, QString> impostazioni;
    const char16_t* testo;
};

class PiedeFoglio : public FoglioLibroUnico, public ::testing::WithParamInterface<CasoPiede> {};

TEST_P(PiedeFoglio, PrintsTheAuthorisation)
{
    for (auto it = GetParam().impostazioni.begin(); it != GetParam().impostazioni.end(); ++it)
        impostazione(it.key(), it.value());
    const QByteArray pagina = stampa();
    ConfrontaConAtteso(u"piede_"_s + QString::fromLatin1(GetParam().nome), pagina);
    const QList<Blocco> blocchi = Blocchi(pagina);
    const Blocco* piede = Trova(blocchi, u"864"_s, u"10800"_s);
    ASSERT_TRUE(piede);
    EXPECT_EQ(piede->testo, QString::fromUtf16(GetParam().testo));
    EXPECT_EQ(piede->font, u"Courier new"_s);
    EXPECT_EQ(piede->grassetto, u"0"_s);
}

// Cases: code, number and date; date alone; nothing; and an active standard text that replaces the
// number.
INSTANTIATE_TEST_SUITE_P(LibroUnico, PiedeFoglio,
                         ::testing::Values(CasoPiede{"completo",
                                                     {{AutorizzazioniLibroUnico::ChiaveCodiceSede, u"123"_s},
                                                      {AutorizzazioniLibroUnico::ChiaveNumero, u"45"_s},
                                                      {AutorizzazioniLibroUnico::ChiaveData, u"01/02/2009"_s}},
                                                     u"Codice sede 123 - Autorizzazione n. 45 - del 01/02/2009"},
                                           CasoPiede{"solo_data",
                                                     {{AutorizzazioniLibroUnico::ChiaveData, u"01/02/2009"_s}},
                                                     u"Autorizzazione del 01/02/2009"},
                                           CasoPiede{"vuoto", {}, u""},
                                           CasoPiede{"testo_standard",
                                                     {{AutorizzazioniLibroUnico::ChiaveTestoStandardAttivo, u"1"_s},
                                                      {AutorizzazioniLibroUnico::ChiaveTestoStandard,
                                                       u"Aut. INAIL 99/2008"_s},
                                                      {AutorizzazioniLibroUnico::ChiaveNumero, u"45"_s}},
                                                     u"Aut. INAIL 99/2008"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- No sheet ----------------------------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, WritesNoPageWhenEveryTotalIsZero)
{
    // Zero totals everywhere, and worker 2 has no lines, so the page file stays empty and no
    // message is shown.
    esegui(9, u"UPDATE GesPresenzeLU SET tVMor = 0, tVMgg = 0"_s);
    EXPECT_TRUE(stampa(u"4/2009"_s, {1, 2}).isEmpty());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// A line whose only day is past the month's end has nothing to print, whatever total was stored with it.
TEST_F(FoglioLibroUnico, WritesNoPageForDaysPastTheMonthsEndAlone)
{
    esegui(9, u"DELETE FROM GesPresenzeLU"_s);
    // April has no day 31, and February 2009 is not a leap year, so days 29 and 30 both fall past
    // its end.
    presenza(u"04/2009"_s, 1, 12, {{31, u"8"_s}}, 8, 0);
    presenza(u"02/2009"_s, 1, 12, {{29, u"8"_s}, {30, u"F"_s}}, 8, 1);
    EXPECT_TRUE(stampa(u"4/2009"_s).isEmpty());
    EXPECT_TRUE(stampa(u"2/2009"_s).isEmpty());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(FoglioLibroUnico, AMissingAttendanceArchiveIsToldOncePerEmployer)
{
    // Archive 9 is deleted. Worker 1 is asked twice and worker 2 once, but the message appears
    // once, with native separators.
    ASSERT_TRUE(QFile::remove(PercorsoArchivio(1, 9)));
    EXPECT_TRUE(stampa(u"4/2009"_s, {1, 2, 1}).isEmpty());
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"File Gestione presenze Libro unico non presente: "_s
                                                    + QDir::toNativeSeparators(PercorsoArchivio(1, 9))});
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
}

// An attendance archive cut short: no sheet of its employer, its words once, and the file as it was.
TEST_F(FoglioLibroUnico, AnAttendanceArchiveCutShortIsToldOncePerEmployer)
{
    const QString archivio = PercorsoArchivio(1, 9);
    {
        QFile f(archivio);
        // The file is resized by name to half its size; its QFile goes out of scope before the
        // file is read.
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    QFile f(archivio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept to prove that the run leaves the damaged archive exactly as it was.
    const QByteArray prima = f.readAll();
    f.close();
    EXPECT_TRUE(stampa(u"4/2009"_s, {1, 2, 1}).isEmpty());
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{TestoArchivioPresenzeDanneggiato(archivio)});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
}

// --- More lines than a page holds ---------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, LinesBeyondTheLegendsRoomGoOnASecondSheetWithItsOwnLegend)
{
    esegui(9, u"DELETE FROM GesPresenzeLU"_s);
    esegui(4, u"DELETE FROM TabCauPre"_s);
    // 42 reasons with attendance, the first two kept off the sheet: 40 lines, 36 on the first sheet (as many as
    // its legend explains) and 4 on the second.
    for (int c = 1; c <= 42; ++c) {
        // Reasons 1 and 2 are kept off; every reason gets one hour on day 2.
        causale(c, u"CAUSALE %1"_s.arg(c), c <= 2 ? u"X"_s : QString());
        presenza(u"04/2009"_s, 1, c, {{2, u"1"_s}}, 1, 0);
    }
    const QByteArray pagina = stampa();
    ConfrontaConAtteso(u"due_fogli"_s, pagina);
    const DocumentoStampa documento(pagina);
    ASSERT_EQ(documento.numeroPagine(), 2);
    EXPECT_EQ(Testo(pagina).count(u"#startpage\n#PRORLandscape\n"_s), 2);

    // Each page: the header, its lines from row 7.5, the legend of its own lines, the footer.
    const QList<QByteArray> pezzi = pagina.split('\n');
    QByteArray prima, seconda;
    bool dopo = false;
    for (const QByteArray& r : pezzi) {
        (dopo ? seconda : prima) += r + '\n';
        if (r == "#endpage\r")
            dopo = true;
    }
    const struct {
        QByteArray pagina;
        int da, a;
    } fogli[] = {{prima, 3, 38}, {seconda, 39, 42}};
    for (const auto& f : fogli) {
        const QList<Blocco> b = Blocchi(f.pagina);
        EXPECT_EQ(TestoInFascia(b, u"1692"_s, Lavoratore), u"VERDI GIUSEPPE"_s);
        EXPECT_TRUE(Trova(b, u"864"_s, u"10800"_s));
        QStringList legenda, righe, attese;
        for (const Blocco& x : b) {
            if (x.testo.startsWith(u"CAUSALE "_s))
                legenda << x.testo.mid(8);
            // Only the code column at x 1296 counts, and only above row 37.8 (9072 twips), which
            // leaves out the legend codes below.
            if (x.x == u"1296"_s && Twips(x.y) < 37.8 * 240)
                righe << x.testo;
        }
        for (int c = f.da; c <= f.a; ++c)
            attese << QString::number(c);
        EXPECT_EQ(legenda, attese);
        EXPECT_EQ(righe, attese);
    }
    const QList<Blocco> b2 = Blocchi(seconda);
    // The second sheet starts again at 1800; 42 lies at 2376 = 1800 + 3 × 192, and no fifth line
    // follows at 2568.
    EXPECT_EQ(TestoA(b2, u"1296"_s, u"1800"_s), u"39"_s);
    EXPECT_EQ(TestoA(b2, u"1296"_s, u"2376"_s), u"42"_s);
    EXPECT_FALSE(Trova(b2, u"1296"_s, u"2568"_s));
}

// --- Failures ----------------------------------------------------------------------------------------------------

TEST_F(FoglioLibroUnico, AFailedHeaderLeavesNothingOfItsSheet)
{
    // Worker 2 gets a line so that it has a sheet to print.
    presenza(u"04/2009"_s, 2, 12, {{1, u"8"_s}}, 8, 1);
    QByteArray primoFoglio;
    dopoFoglio = [&](int dipendente) {
        if (dipendente == 1) {
            // The page file as it stands after the first sheet.
            primoFoglio = paginaFile();
            // An archive of an older shape: the legend cannot read the descriptions.
            esegui(4, u"ALTER TABLE TabCauPre DROP COLUMN Caus"_s);
        }
    };
    const QByteArray pagina = stampa(u"4/2009"_s, {1, 2});
    EXPECT_FALSE(primoFoglio.isEmpty());
    // The file is unchanged from the first sheet, so the failed header left nothing behind.
    EXPECT_EQ(pagina, primoFoglio);
    EXPECT_EQ(pagine(pagina), 1);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The message names the error, the procedure, the worker and the employer.
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Error 3265 (Elemento non trovato nell'insieme: campo Caus) in procedure PrintPresenzeTesta of Modulo "
              u"CEDLibroUnico\nPercipiente 00002 NERI ANNA - Erogante 001"_s);
}

TEST_F(FoglioLibroUnico, AFailedBodyLeavesNothingOfItsSheetAndTheRunGoesOn)
{
    presenza(u"04/2009"_s, 2, 12, {{1, u"8"_s}}, 8, 1);
    QByteArray primoFoglio;
    // Counts the callback's calls, which distinguishes the two entries for worker 2.
    int fogli = 0;
    dopoFoglio = [&](int dipendente) {
        ++fogli;
        if (dipendente == 1) {
            primoFoglio = paginaFile();
            // Dropping column g15 makes worker 2's body fail on its first entry.
            esegui(9, u"ALTER TABLE GesPresenzeLU DROP COLUMN g15"_s);
        } else if (fogli == 2) {
            // After the second call, the failed sheet, the column is restored, so the third entry
            // prints.
            esegui(9, u"ALTER TABLE GesPresenzeLU ADD COLUMN g15 VARCHAR(5)"_s);
        }
    };
    const QByteArray pagina = stampa(u"4/2009"_s, {1, 2, 2});
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(
        Fake::messaggi().ultimo(),
        u"Errore: 3265 - Elemento non trovato nell'insieme: campo g15\nPercipiente 00002 NERI ANNA - Erogante 001"_s);
    EXPECT_EQ(pagine(pagina), 2);
    EXPECT_TRUE(pagina.startsWith(primoFoglio));
    const QByteArray secondo = pagina.mid(primoFoglio.size());
    EXPECT_TRUE(secondo.startsWith("#startpage\r\n"));
    // The page that follows the first sheet belongs to worker 2.
    EXPECT_EQ(TestoInFascia(Blocchi(secondo), u"1692"_s, Lavoratore), u"NERI ANNA"_s);
}

// --- On paper ----------------------------------------------------------------------------------------------------

// The sheet on the real model, drawn at 100 % and compared with libro_unico/foglio.png (rewritten with
// VARNEL_AGGIORNA_ATTESI set), and as a PDF whose text shows employer, worker, month and totals.
TEST_F(FoglioLibroUnico, PrintsOnItsLandscapeModel)
{
    // The real models, a Mail printed through DP121, and a full authorisation for the footer.
    modelliVeri(true);
    esegui(5, u"UPDATE CodiciDP SET DP121 = 'S' WHERE CodDipendente = 1"_s);
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Mail = '12345678AB' WHERE Codice = 1"_s);
    impostazione(AutorizzazioniLibroUnico::ChiaveCodiceSede, u"123"_s);
    impostazione(AutorizzazioniLibroUnico::ChiaveNumero, u"45"_s);
    impostazione(AutorizzazioniLibroUnico::ChiaveData, u"01/02/2009"_s);
    // Model 01 is used here.
    stampa(u"4/2009"_s, {1}, true);
    const auto documento = ApriAnteprima();
    ASSERT_TRUE(documento);
    ASSERT_EQ(documento->numeroPagine(), 1);
    // The page is marked with orientation 2, and the drawn image is wider than it is tall.
    EXPECT_EQ(documento->pagine()[0].orientamento, 2);

    const QImage immagine = ImmaginePagina(*documento, 0, 100).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(immagine.width(), immagine.height());
    const QString png = QDir(Attesi).filePath(u"foglio.png"_s);
    // When Aggiorna() holds, the image is saved as the new reference and not compared.
    if (Aggiorna()) {
        ASSERT_TRUE(immagine.save(png));
    } else {
        const QImage atteso = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(atteso.isNull()) << "missing " << png.toStdString();
        ASSERT_EQ(atteso.size(), immagine.size());
        // Counting the dark pixels shows that the reference holds a sheet. A pixel differs when
        // its grey levels are more than 64 apart, and under 1/200 may differ: a 1000 × 700 image
        // allows fewer than 3500.
        qint64 diversi = 0, scuri = 0;
        for (int y = 0; y < atteso.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(atteso.constScanLine(y));
            const QRgb* o = reinterpret_cast<const QRgb*>(immagine.constScanLine(y));
            for (int x = 0; x < atteso.width(); ++x) {
                if (qGray(a[x]) < 128)
                    ++scuri;
                if (std::abs(qGray(a[x]) - qGray(o[x])) > 64)
                    ++diversi;
            }
        }
        EXPECT_GT(scuri, 5000) << "the reference shows a sheet";
        EXPECT_LT(diversi, atteso.width() * atteso.height() / 200) << diversi << " pixels differ";
    }

    const QString pdf = percorso(u"foglio.pdf"_s);
    ASSERT_TRUE(EsportaPdf(*documento, 1, 1, pdf));
    // pdftotext -layout keeps each printed line's words together for the contains checks.
    const QString testo = Poppler(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    for (const QString& atteso :
         {u"EDILIZIA LOMBARDA SRL"_s, u"VERDI GIUSEPPE"_s, u"APRILE 2009"_s, u"8,50"_s, u"12,25"_s, u"FERIE"_s,
          u"Codice sede 123 - Autorizzazione n. 45 - del 01/02/2009"_s, u"12345678"_s})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
}

// --- On paper, by position -----------------------------------------------------------------------------------------

// The sheet as it prints: the real models, the pages exported to PDF and read back with pdftotext -bbox.
// Positions in points (a column of the sheet is 7.2 points, a row 12).
class FoglioSuCarta : public FoglioLibroUnico {
public:
    // 7.2 points = 144 twips / 20 and 12 points = 240 twips / 20.
    static constexpr double Colonna = 7.2;
    static constexpr double Riga = 12;

    void SetUp() override
    {
        FoglioLibroUnico::SetUp();
        modelliVeri(true);
        // Each test adds its own attendance on the real models.
        esegui(9, u"DELETE FROM GesPresenzeLU"_s);
    }

    // The sheets of worker 1 as a PDF file.
    QString pdf(const QString& periodo, bool modello01, const QString& nome = u"foglio.pdf"_s)
    {
        // Prints, opens the preview of the current job, and exports every page.
        stampa(periodo, {1}, modello01);
        const auto documento = ApriAnteprima();
        EXPECT_TRUE(documento);
        const QString file = percorso(nome);
        // When the preview fails, the path is still returned, and reading the missing file fails
        // later.
        if (documento) {
            EXPECT_TRUE(EsportaPdf(*documento, 1, documento->numeroPagine(), file));
        }
        return file;
    }

    // Day d's column, in points.
    static double InizioGiorno(int d) { return (8.6 + 3 * d) * Colonna; }
    // Each column is three sheet columns wide. Day 1 runs from 11.6 × 7.2 = 83.52 to 14.6 × 7.2 =
    // 105.12 points, centred on column 13.1, as in AlCentroDelGiorno.
    static double FineGiorno(int d) { return (11.6 + 3 * d) * Colonna; }

    // The words whose centre lies between two rows.
    static QList<Pdf::Parola> TraRighe(const QList<Pdf::Parola>& parole, double da, double a)
    {
        QList<Pdf::Parola> out;
        // The bounds are strict, so a word centred exactly on a row's edge falls in neither range.
        for (const Pdf::Parola& p : parole)
            if (p.centroY() > da * Riga && p.centroY() < a * Riga)
                out.append(p);
        return out;
    }

    // The rules of a model in points: segments, and the four sides of its boxes.
    struct Regola {
        double x1, y1, x2, y2;
    };
    static QList<Regola> Regole(const QString& modello)
    {
        QList<Regola> regole;
        for (const Linea& l :
             Linee(PrnScript::LeggiComandi(LeggiFile(QDir(Stampa::CartellaModelli()).filePath(modello))))) {
            // Twips are divided by 20 to give points.
            const double x1 = l.x1 / 20, y1 = l.y1 / 20, x2 = l.x2 / 20, y2 = l.y2 / 20;
            // A box becomes its four sides.
            if (l.riquadro)
                regole << Regola{x1, y1, x2, y1} << Regola{x1, y2, x2, y2} << Regola{x1, y1, x1, y2}
                       << Regola{x2, y1, x2, y2};
            else
                regole << Regola{x1, y1, x2, y2};
        }
        return regole;
    }

    // A rule that runs through the word's box (touching its edge does not count).
    static bool Attraversa(const Regola& r, const Pdf::Parola& p)
    {
        constexpr double e = 0.05;
        // A rule is horizontal when y1 equals y2; anything else is taken as vertical at x1. The
        // 0.05-point margin keeps a rule that only touches a word's edge from counting.
        if (r.y1 == r.y2)
            return r.y1 > p.yMin + e && r.y1 < p.yMax - e && std::min(r.x1, r.x2) < p.xMax - e
                   && std::max(r.x1, r.x2) > p.xMin + e;
        return r.x1 > p.xMin + e && r.x1 < p.xMax - e && std::min(r.y1, r.y2) < p.yMax - e
               && std::max(r.y1, r.y2) > p.yMin + e;
    }
};

// April 2024: the 25th is the Thursday holiday, the 28th a Sunday. Each day's number and weekday stand
// together in that day's column, on both models, and nothing else does; the month's last column has only
// the filler.
TEST_F(FoglioSuCarta, EachDaysNumberAndWeekdayStandInItsColumn)
{
    // One line, so that a sheet prints.
    presenza(u"04/2024"_s, 1, 12, {{2, u"8"_s}}, 8, 1);
    for (const bool modello01 : {false, true}) {
        const QList<Pdf::Parola> testata =
            TraRighe(Pdf::Parole(pdf(u"4/2024"_s, modello01, modello01 ? u"01.pdf"_s : u"02.pdf"_s), 1), 6.24, 7.4);
        for (int d = 1; d <= 31; ++d) {
            QStringList nellaColonna;
            QList<Pdf::Parola> parole;
            for (const Pdf::Parola& p : testata) {
                // A word wholly inside the column is collected, and any other word that overlaps
                // the column fails.
                if (p.xMin >= InizioGiorno(d) && p.xMax <= FineGiorno(d)) {
                    nellaColonna << p.testo;
                    parole << p;
                } else {
                    EXPECT_FALSE(p.xMax > InizioGiorno(d) && p.xMin < FineGiorno(d))
                        << p.testo.toStdString() << " crosses the column of day " << d << " (model 0"
                        << (modello01 ? 1 : 2) << ")";
                }
            }
            if (d == 31) {
                EXPECT_EQ(nellaColonna, QStringList{u"===="_s});
                continue;
            }
            const QDate giorno(2024, 4, d);
            // Sundays count as festive, and the test also counts days 1 and 25.
            const bool festivo = giorno.dayOfWeek() == 7 || giorno == QDate(2024, 4, 25) || giorno == QDate(2024, 4, 1);
            // The first two letters of Vb::Format with "ddd".
            const QString nome = Vb::Format(giorno, u"ddd"_s).left(2);
            ASSERT_EQ(nellaColonna, (QStringList{QString::number(d), festivo ? nome.toUpper() : nome.toLower()}))
                << "day " << d << " (model 0" << (modello01 ? 1 : 2) << ")";
            // The number over its weekday, both centred in the column.
            EXPECT_LE(parole[0].yMax, parole[1].yMin + 0.5) << d;
            for (const Pdf::Parola& p : parole)
                EXPECT_NEAR(p.centroX(), (InizioGiorno(d) + FineGiorno(d)) / 2, 0.75) << p.testo.toStdString();
        }
    }
}

// Ten hours or more on consecutive days stay in their columns with a gap between them, on both models; cells
// typed "8," and ",5" print as 8,00 and 0,50.
TEST_F(FoglioSuCarta, ValuesOfTenHoursOrMoreKeepToTheirColumns)
{
    QMap<int, QString> giorni;
    for (int d = 2; d <= 6; ++d)
        giorni.insert(d, u"10,75"_s);
    giorni.insert(8, u"8,"_s);
    giorni.insert(9, u",5"_s);
    giorni.insert(10, u"100"_s);
    // Worked: 5 × 10.75 + 8 + 0.5 + 100 = 162.25 hours over 8 days.
    presenza(u"04/2024"_s, 1, 12, giorni, 162.25, 8);
    for (const bool modello01 : {false, true}) {
        // Rows 7.4 to 8.2 hold the first line.
        QList<Pdf::Parola> riga =
            TraRighe(Pdf::Parole(pdf(u"4/2024"_s, modello01, modello01 ? u"01.pdf"_s : u"02.pdf"_s), 1), 7.4, 8.2);
        // Sorted by left edge: index 0 is code 12, indexes 1 to 8 are the day values, then the
        // totals.
        std::sort(riga.begin(), riga.end(), [](const Pdf::Parola& a, const Pdf::Parola& b) { return a.xMin < b.xMin; });
        QStringList testi;
        for (const Pdf::Parola& p : riga)
            testi << p.testo;
        EXPECT_EQ(testi, (QStringList{u"12"_s, u"10,75"_s, u"10,75"_s, u"10,75"_s, u"10,75"_s, u"10,75"_s, u"8,00"_s,
                                      u"0,50"_s, u"100,00"_s, u"162,25"_s, u"8,00"_s}));
        const int giorniParole[] = {2, 3, 4, 5, 6, 8, 9, 10};
        for (int i = 0; i < 8; ++i) {
            const Pdf::Parola& p = riga.at(i + 1);
            const int d = giorniParole[i];
            // Each value lies at least one point inside its column's left edge.
            EXPECT_GE(p.xMin, InizioGiorno(d) + 1) << p.testo.toStdString() << " on day " << d;
            EXPECT_LE(p.xMax, FineGiorno(d)) << p.testo.toStdString() << " on day " << d;
            // The values of a line share its baseline, whatever their size.
            EXPECT_NEAR(p.yMax - (p.yMax - p.yMin) * 0.3 / 1.133,
                        riga.at(0).yMax - (riga.at(0).yMax - riga.at(0).yMin) * 0.3 / 1.133, 0.3)
                << p.testo.toStdString();
        }
        // At least 2 points of gap between the 10,75 values of days 2 to 6.
        for (int i = 1; i < 5; ++i)
            EXPECT_GE(riga.at(i + 1).xMin - riga.at(i).xMax, 2.0) << "gap after the value of day " << i + 1;
    }
}

// A worker with more lines than a sheet explains gets a second sheet whose legend lists that sheet's reasons.
TEST_F(FoglioSuCarta, EachSheetsLegendListsTheReasonsPrintedOnIt)
{
    esegui(4, u"DELETE FROM TabCauPre"_s);
    for (int c = 1; c <= 40; ++c) {
        // Reasons 101 to 140, described DESCR01 to DESCR40 with two digits.
        causale(100 + c, u"DESCR%1"_s.arg(c, 2, 10, QLatin1Char('0')));
        presenza(u"04/2024"_s, 1, 100 + c, {{3, u"1"_s}}, 1, 0);
    }
    const QString file = pdf(u"4/2024"_s, false);
    // 36 lines fit the first sheet and 4 go on the second.
    ASSERT_EQ(Pdf::Pagine(file), 2);
    for (int pagina = 1; pagina <= 2; ++pagina) {
        const QList<Pdf::Parola> parole = Pdf::Parole(file, pagina);
        QStringList righe, legenda, codiciLegenda;
        for (const Pdf::Parola& p : TraRighe(parole, 7.4, 37.8))
            if (p.xMax <= 9 * Colonna + 0.5)
                righe << p.testo;
        // The legend occupies rows 37.8 to 45; its "Legenda" title is skipped.
        for (const Pdf::Parola& p : TraRighe(parole, 37.8, 45)) {
            if (p.testo.startsWith(u"DESCR"_s))
                legenda << p.testo.mid(5);
            else if (p.testo != u"Legenda"_s)
                codiciLegenda << p.testo;
        }
        QStringList attese, codiciAttesi;
        for (int c = pagina == 1 ? 1 : 37; c <= (pagina == 1 ? 36 : 40); ++c) {
            attese << u"%1"_s.arg(c, 2, 10, QLatin1Char('0'));
            codiciAttesi << QString::number(100 + c);
        }
        // Sorting compares only which entries appear, not the order pdftotext reads the legend in.
        std::sort(legenda.begin(), legenda.end());
        std::sort(codiciLegenda.begin(), codiciLegenda.end());
        EXPECT_EQ(legenda, attese) << "page " << pagina;
        EXPECT_EQ(codiciLegenda, codiciAttesi) << "page " << pagina;
        EXPECT_EQ(righe, codiciAttesi) << "page " << pagina;
    }
}

// Every header size the settings allow (7 to 12) keeps every text of the sheet off the model's rules, on both
// models, long names and the short month of February included; the header takes the size asked where it fits.
TEST_F(FoglioSuCarta, NoTextCrossesARuleAtAnyHeaderSize)
{
    // Long names, address and qualification test whether any size pushes a text across a rule.
    esegui(u"ArchErog.mdb"_s, u"UPDATE AnaErog SET Rags = ?, Indi = ?, Comu = ?, Picf = ? WHERE Codice = 1"_s,
           {u"Impresa di costruzioni generali e manutenzioni Lombarde srl"_s, u"Via Giuseppe Garibaldi 123"_s,
            u"San Giovanni in Persiceto"_s, u"01234567890"_s});
    esegui(4, u"UPDATE AnaDP SET Cogd = 'Bartolomeo Massimiliano', Nomd = 'Della Gherardesca' "
              u"WHERE CodDipendente = 1"_s);
    esegui(4, u"UPDATE TabQualifiche SET Descrizione = 'IMPIEGATO AMMINISTRATIVO DI CONCETTO' WHERE Codice = '2'"_s);
    for (int c = 1; c <= 9; ++c)
        causale(60 + c, u"CAUSALE DI PROVA %1"_s.arg(c));
    QMap<int, QString> giorni;
    // Days divisible by 3 hold "F", which leaves 20 days × 10.75 = 215 hours.
    for (int d = 1; d <= 29; ++d)
        giorni.insert(d, d % 3 ? u"10,75"_s : u"F"_s);
    presenza(u"02/2024"_s, 1, 12, giorni, 215, 20);
    // Nine more one-hour lines fill more of the legend.
    for (int c = 1; c <= 9; ++c)
        presenza(u"02/2024"_s, 1, 60 + c, {{1, u"1"_s}}, 1, 0);
    for (const bool modello01 : {false, true}) {
        const QList<Regola> regole = Regole(modello01 ? u"Presenze01.Lay"_s : u"Presenze02.Lay"_s);
        // The model holds more than 40 rules once boxes are split into sides.
        ASSERT_GT(regole.size(), 40);
        for (short dimensione = 7; dimensione <= 12; ++dimensione) {
            // The lambda captures the size and runs before each print.
            configura = [dimensione](CEDLibroUnico& lu) { lu.CarattereTestata = dimensione; };
            // One PDF per size, so files from different runs do not overwrite each other.
            const QString file = pdf(u"2/2024"_s, modello01, u"f%1.pdf"_s.arg(dimensione));
            const QList<Pdf::Parola> parole = Pdf::Parole(file, 1);
            ASSERT_GT(parole.size(), 100);
            // Every word is checked against every rule.
            for (const Pdf::Parola& p : parole)
                for (const Regola& r : regole)
                    EXPECT_FALSE(Attraversa(r, p))
                        << p.testo.toStdString() << " at " << p.xMin << "," << p.yMin << "-" << p.xMax << "," << p.yMax
                        << " crosses the rule " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2 << " (size "
                        << dimensione << ", model 0" << (modello01 ? 1 : 2) << ")";
            // The month and the codes print at the size asked.
            const QList<Blocco> b = Blocchi(paginaFile());
            // The page file of the last print, checked for the month and the employer code at the
            // requested size.
            for (const Blocco& x : b) {
                if (x.testo == u"FEBBRAIO 2024"_s || x.testo == u"00001"_s) {
                    EXPECT_EQ(x.dimensione, QString::number(dimensione)) << x.testo.toStdString();
                }
            }
        }
    }
}
