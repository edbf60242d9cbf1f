/*
 * Tests the fixed-width LU attendance file: how one grid cell becomes a 130-byte record
 * (RecordGiornoLU, TracciatoLU), how a whole month is exported (EsportaPresenzeLU), and how the
 * menu item asks before exporting (MenuEsportaPresenze). Record tests call the builders directly
 * and compare with records assembled by rec(). Export tests insert rows with inserisciRiga into
 * the archive opened by the fixture, run the export, read the file back and compare it byte for
 * byte with concatenated records. Message boxes, folder dialogs and the progress window are fakes,
 * so each test also checks which boxes were shown and which progress events were recorded.
 */
#include "FixturePresenze.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace Qt::StringLiterals;
using ArchiviProva::inserisciRiga;

namespace {

// A record written out field by field, as the exchange file lays it.
QByteArray rec(const char* data, const char* erog, const char* dip, const QByteArray& carattere7, const char* codi,
               const char* ore, const char* centesimi)
{
    // Widths are date 8, issuer 5, worker 5, reason characters 7, reason code 2, hours 5 and
    // hundredths 2, then 94 blanks and CR LF: 8+5+5+7+2+5+2+94+2 = 130.
    QByteArray r = QByteArray(data) + erog + dip + carattere7 + codi + ore + centesimi + QByteArray(94, ' ') + "\r\n";
    // A wrongly sized argument shows up here, not as a confusing mismatch in a later comparison.
    EXPECT_EQ(r.size(), 130);
    return r;
}

// Seven blanks: the reason-character field of every record that carries hours.
const QByteArray sette(7, ' ');

QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    // An unreadable or absent file gives a marker that no expected content equals, so it is never
    // mistaken for an empty export.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void scrivi(const QString& percorso, const QByteArray& contenuto)
{
    QFile f(percorso);
    // ASSERT in a void helper only leaves the helper; the calling test goes on and fails on its
    // own comparison of the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

} // namespace

// --- Records ---------------------------------------------------------------------------------------------------

TEST(TracciatoLU_, FileName)
{
    // The issuer code is zero-padded to three digits ahead of "LU-" and the period key.
    EXPECT_EQ(NomeFileLU(7, u"202404"_s), u"007LU-202404.txt"_s);
    EXPECT_EQ(NomeFileLU(123, u"200903"_s), u"123LU-200903.txt"_s);
}

TEST(TracciatoLU_, OneRecordPerKindOfCell)
{
    struct Caso {
        QString cella;
        QByteArray atteso;
    };
    // Hours and hundredths come from one figure rounded to two places, so 7,999 rounds to 8,00
    // instead of 7 hours with 100 hundredths. Non-numeric cells send their first non-blank
    // character (as its cp1252 byte) to the reason field, with zero hours. Zero, negative zero,
    // blank and null cells succeed with an empty record, which the export writes as nothing.
    const Caso casi[] = {
        {u"8"_s, rec("20240403", "00007", "00042", sette, "05", "00008", "00")},
        {u"8,5"_s, rec("20240403", "00007", "00042", sette, "05", "00008", "50")},
        {u"7,25"_s, rec("20240403", "00007", "00042", sette, "05", "00007", "25")},
        {u"0,05"_s, rec("20240403", "00007", "00042", sette, "05", "00000", "5 ")},
        {u"1,05"_s, rec("20240403", "00007", "00042", sette, "05", "00001", "05")},
        {u"12"_s, rec("20240403", "00007", "00042", sette, "05", "00012", "00")},
        {u" 8,00 "_s, rec("20240403", "00007", "00042", sette, "05", "00008", "00")},
        {u"1.234,5"_s, rec("20240403", "00007", "00042", sette, "05", "01234", "50")},
        // One rounded figure gives both fields: no hour lost, no overflow past 327,67.
        {u"7,999"_s, rec("20240403", "00007", "00042", sette, "05", "00008", "00")},
        {u"327,68"_s, rec("20240403", "00007", "00042", sette, "05", "00327", "68")},
        {u"99999"_s, rec("20240403", "00007", "00042", sette, "05", "99999", "00")},
        {u"F"_s, rec("20240403", "00007", "00042", "F      ", "05", "00000", "00")},
        {u"FE"_s, rec("20240403", "00007", "00042", "F      ", "05", "00000", "00")},
        {u"  F"_s, rec("20240403", "00007", "00042", "F      ", "05", "00000", "00")},
        // A comma with digits on one side only is a number (the editor stores a typed "8." and ".5" so).
        {u"8,"_s, rec("20240403", "00007", "00042", sette, "05", "00008", "00")},
        {u",5"_s, rec("20240403", "00007", "00042", sette, "05", "00000", "50")},
        {u"é"_s, rec("20240403", "00007", "00042", "\xE9      ", "05", "00000", "00")},
        {u"€"_s, rec("20240403", "00007", "00042", "\x80      ", "05", "00000", "00")},
        {u"0"_s, {}},
        {u"0,00"_s, {}},
        {u"-0"_s, {}},
        {u"   "_s, {}},
        {QString(), {}},
    };
    for (const Caso& c : casi) {
        // Arguments are issuer 7, period key, worker 42, reason 5, day 3 and the cell; every case
        // below therefore shares the same first 27 bytes.
        const auto r = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, c.cella);
        // ASSERT stops at the first refused cell, naming it and the refusal text.
        ASSERT_TRUE(r) << c.cella.toStdString() << ": " << r.descrizione().toStdString();
        EXPECT_EQ(*r, c.atteso) << '"' << c.cella.toStdString() << '"';
    }
}

TEST(TracciatoLU_, DayThirtyOneAndLargeCodes)
{
    // Every code at its field's full width: 999, 32767 and 99. Day 31 is written even for
    // February, because the record builder does not check the month's length.
    const auto r = RecordGiornoLU(999, u"202402"_s, 32767, 99, 31, u"8"_s);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, rec("20240231", "00999", "32767", sette, "99", "00008", "00"));
}

TEST(TracciatoLU_, CellsThatCannotTravelAreRefusedNamingWorkerReasonAndDay)
{
    // Negative hours are refused, not written. The refusal names worker, reason and day padded as
    // in the record, plus the cell's text, so the user can find the cell.
    for (const QString& cella : {u"-8"_s, u"-0,5"_s}) {
        const auto r = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, cella);
        ASSERT_FALSE(r) << cella.toStdString();
        EXPECT_TRUE(r.descrizione().contains(u"percipiente 00042, causale 05, giorno 03"_s))
            << r.descrizione().toStdString();
        EXPECT_TRUE(r.descrizione().contains(cella));
    }
    // 100000 needs six digits in the five-digit hours field.
    const auto grande = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, u"100000"_s);   // would push the record
    ASSERT_FALSE(grande);
    EXPECT_TRUE(grande.descrizione().contains(u"giorno 03"_s));
    // Omega has no single-byte cp1252 form, so it cannot fill the reason field.
    const auto fuori = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, u"Ω"_s);          // no cp1252 byte
    ASSERT_FALSE(fuori);
    EXPECT_TRUE(fuori.descrizione().contains(u"percipiente 00042"_s));
}

// A number that does not fit the hours field is refused as too large, however long it is: never written as
// a reason character (its first digit) nor as a wrapped figure.
TEST(TracciatoLU_, NumbersBeyondTheFieldAreTooLarge)
{
    // Six digits, thirty-nine digits, and a twenty-one-digit number with a fraction: each must
    // yield error 6 and not be read as a reason character or cut to five digits.
    for (const QString& cella : {u"100000"_s, QString(39, u'9'), u"1"_s + QString(20, u'0') + u",5"_s}) {
        const auto r = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, cella);
        ASSERT_FALSE(r) << cella.toStdString();
        EXPECT_TRUE(r.descrizione().startsWith(u"Valore troppo grande per il tracciato"_s)) << cella.toStdString();
        EXPECT_EQ(r.esito().errore().numero, 6);
    }
}

TEST(TracciatoLU_, ANumberBeyondADoubleIsTooLarge)
{
    // 309 nines is about 1e309, past the largest double (about 1.8e308).
    const QString cella(309, u'9');
    bool numero = false;
    (void)Vb::NumeroItaliano(cella, &numero);
    // Such a number is refused as too large once the reading of Italian numbers gives it a value (infinite or
    // huge); a reading that calls it no number makes the cell a reason character, which this export cannot
    // tell from a typed "9".
    if (!numero)
        GTEST_SKIP() << "NumeroItaliano reads 309 nines as no number";
    // Reached only when NumeroItaliano took the cell as a number.
    const auto r = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, cella);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.descrizione().startsWith(u"Valore troppo grande per il tracciato"_s));
    EXPECT_EQ(r.esito().errore().numero, 6);
    // The grid's total refuses it likewise.
    DatiCausale ore;
    // Only Vmor is set before the single cell is totalled; the test expects the total to fail for
    // this cell.
    ore.Vmor = 3;
    EXPECT_FALSE(CalcolaTotaliRiga(ore, {cella}));
}

TEST(TracciatoLU_, FieldsOutsideTheirWidthAreRefused)
{
    // A record built straight from fields, so each width check can be tried by changing one field
    // at a time.
    TracciatoLU r;
    r.data = u"20240403"_s;
    r.codErog = 7;
    r.codDipendente = 42;
    r.codi = 5;
    ASSERT_TRUE(r.record());
    EXPECT_EQ(r.record()->size(), TracciatoLU::Lunghezza);
    // Each case starts from the valid copy r and breaks only one field.
    TracciatoLU c = r;
    c.codi = 100;
    // 100 needs three digits for a two-digit field.
    EXPECT_FALSE(c.record());
    c = r;
    c.codDipendente = 100000;
    EXPECT_FALSE(c.record());
    c = r;
    // A negative code is refused though it would fit in five characters.
    c.codErog = -1;
    EXPECT_FALSE(c.record());
    c = r;
    // A seven-character date is refused, since the date field is eight wide.
    c.data = u"2024043"_s;
    EXPECT_FALSE(c.record());
}

// --- Export of a month --------------------------------------------------------------------------------------------

class Esportazione : public FixturePresenze {
protected:
    void SetUp() override
    {
        FixturePresenze::SetUp();
        // A fatal failure in the base setup (no archive) leaves the members unset; the test body
        // then fails on its own.
        if (HasFatalFailure())
            return;
        cn_ = cn09();
        // The folder is left unmade so that the export must create it; several tests then check
        // whether it exists.
        uscita_ = percorso(u"Uscita"_s);   // missing: the export creates it
        // The export names the file from issuer 7 and key 202404, following the rule checked in
        // FileName.
        file_ = QDir(uscita_).filePath(u"007LU-202404.txt"_s);
    }
    void TearDown() override
    {
        // The connection to the archive is closed before the base fixture's teardown runs.
        cn_.chiudi();
        FixturePresenze::TearDown();
    }

    // Two workers, two reasons each way round, rows to leave out, cells of every kind.
    void meseCompleto()
    {
        // Rows go in out of order (worker 43 before 42, reason 5 before 1, day 2 before day 1), so
        // the expected order in atteso() can only come from the export itself. The last two
        // arguments are the row's totals.
        inserisciRiga(cn_, u"04/2024"_s, 43, 2, {{1, u"8"_s}}, 8, 0);
        // Days 5 to 9 hold zero, zero with decimals, blanks, a database null and an empty string:
        // none of them yields a record.
        inserisciRiga(cn_, u"04/2024"_s, 42, 5,
                      {{3, u"8"_s}, {4, u"F"_s}, {5, u"0"_s}, {6, u"0,00"_s}, {7, u"   "_s}, {8, QVariant()},
                       {9, QString()}, {31, u"FE"_s}},
                      8, 1);
        inserisciRiga(cn_, u"04/2024"_s, 42, 1, {{2, u"8,5"_s}, {1, u"0,05"_s}}, 8.55, 0);
        // Both totals are zero, so the row is skipped even though its cell X would give a record.
        inserisciRiga(cn_, u"04/2024"_s, 42, 9, {{1, u"X"_s}}, 0, 0);          // zero totals: left out
        // A non-zero total but only a zero cell: the row is read and adds no bytes.
        inserisciRiga(cn_, u"04/2024"_s, 44, 3, {{1, u"0"_s}}, 0, 5);          // nothing to write
        // March rows must not appear in an April export.
        inserisciRiga(cn_, u"03/2024"_s, 42, 1, {{1, u"8"_s}}, 8, 0);          // another month
    }

    QByteArray atteso() const
    {
        // Worker 42 reason 1 (days 1 and 2), then worker 42 reason 5 (days 3 and 4), then worker
        // 43 reason 2: worker, then reason, then day.
        return rec("20240401", "00007", "00042", sette, "01", "00000", "5 ")
               + rec("20240402", "00007", "00042", sette, "01", "00008", "50")
               + rec("20240403", "00007", "00042", sette, "05", "00008", "00")
               + rec("20240404", "00007", "00042", "F      ", "05", "00000", "00")
               // April's 31st ("FE") names no day: no record.
               + rec("20240401", "00007", "00043", sette, "02", "00008", "00");
    }

    Connessione cn_;
    QString uscita_;
    QString file_;
};

TEST_F(Esportazione, WholeFileInWorkerReasonDayOrder)
{
    meseCompleto();
    AvanzamentoFinto av;
    // av collects the progress window's events so their order can be checked.
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_, &av));
    EXPECT_EQ(leggi(file_), atteso());
    // One box, the closing one: a successful export shows nothing else.
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const auto& m = Fake::messaggi().mostrati.first();
    // The path in the message uses the platform's separators, so on Windows it shows backslashes.
    EXPECT_EQ(m.testo, u"Operazioni eseguite.\nFile generato: "_s + QDir::toNativeSeparators(file_));
    EXPECT_EQ(m.titolo, u"Esportazione Dati"_s);
    EXPECT_EQ(m.icona, Servizi::Icona::Informazione);
    // The progress window is opened once and closed once, with nothing else recorded in between.
    EXPECT_EQ(av.eventi, (QStringList{u"init 4 ESPORTAZIONE FILE PRESENZE 3"_s, u"chiudi"_s}));
    EXPECT_EQ(av.barraE, 4);
    // Only the final file is in the folder, with no leftover file next to it.
    EXPECT_EQ(QDir(uscita_).entryList(QDir::Files), QStringList{u"007LU-202404.txt"_s});
    // The export restores the cursor it overrode.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Esportazione, FolderWithAClosingSeparator)
{
    meseCompleto();
    // A closing separator on the folder still yields the same file name and content.
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_ + u"/"_s));
    EXPECT_EQ(leggi(file_), atteso());
}

TEST_F(Esportazione, NothingToExportTouchesNoFile)
{
    QDir().mkpath(uscita_);
    scrivi(file_, "vecchio");
    inserisciRiga(cn_, u"04/2024"_s, 42, 9, {{1, u"F"_s}, {2, u"8"_s}}, 0, 0);
    inserisciRiga(cn_, u"03/2024"_s, 42, 1, {{1, u"8"_s}}, 8, 0);
    AvanzamentoFinto av;
    // Only a zero-total April row and a March row: nothing is exported and the call reports
    // failure.
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_, &av));
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Nessun dato da esportare!"_s});
    EXPECT_EQ(Fake::messaggi().mostrati.first().icona, Servizi::Icona::Informazione);
    // The old file keeps its content: with no data, the export does not open the file at all.
    EXPECT_EQ(leggi(file_), "vecchio");
    // The "no data" case is settled before any progress window opens.
    EXPECT_TRUE(av.eventi.isEmpty());
}

TEST_F(Esportazione, NothingToExportCreatesNoFile)
{
    EXPECT_FALSE(EsportaPresenzeLU(7, u"05/2024"_s, u"202405"_s, uscita_));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Nessun dato da esportare!"_s);
    // Not even the folder is created when there is nothing to write.
    EXPECT_FALSE(QDir(uscita_).exists());
}

TEST_F(Esportazione, RowsWithTotalsButNoCellsGiveAnEmptyFile)
{
    inserisciRiga(cn_, u"04/2024"_s, 44, 3, {{1, u"0"_s}, {2, u" "_s}}, 0, 5);
    // Rows that pass the totals filter make the export write a file, even when the file ends up
    // with zero bytes.
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(leggi(file_), QByteArray());
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Operazioni eseguite."_s));
}

TEST_F(Esportazione, ASecondExportReplacesTheFirst)
{
    QDir().mkpath(uscita_);
    // The old file is longer than the new content, so a file that kept its old tail would fail the
    // comparison.
    scrivi(file_, QByteArray(1000, 'x'));
    inserisciRiga(cn_, u"04/2024"_s, 42, 5, {{3, u"8"_s}}, 8, 0);
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    // Running it twice must give the same single record, not two appended copies.
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(leggi(file_), rec("20240403", "00007", "00042", sette, "05", "00008", "00"));
}

TEST_F(Esportazione, AFailureKeepsThePreviousFileWhole)
{
    QDir().mkpath(uscita_);
    scrivi(file_, "vecchio");
    meseCompleto();
    // Worker 45's day 12 holds a negative figure, refused as in CellsThatCannotTravel; it comes
    // after every good record in worker order.
    inserisciRiga(cn_, u"04/2024"_s, 45, 2, {{1, u"8"_s}, {12, u"-8"_s}}, 8, 0);
    AvanzamentoFinto av;
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_, &av));
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);   // no closing message
    const QString errore = Fake::messaggi().ultimo();
    // Negative cells surface as error 5 in the error box, while the too-large cells above carry 6.
    EXPECT_TRUE(errore.startsWith(u"Errore: 5 - "_s)) << errore.toStdString();
    EXPECT_TRUE(errore.contains(u"percipiente 00045, causale 02, giorno 12"_s)) << errore.toStdString();
    EXPECT_EQ(leggi(file_), "vecchio");
    // Listing hidden files as well proves no partial file was left behind next to the kept one.
    EXPECT_EQ(QDir(uscita_).entryList(QDir::Files | QDir::Hidden), QStringList{u"007LU-202404.txt"_s});
    // On failure the progress window is still closed last.
    EXPECT_EQ(av.eventi.last(), u"chiudi"_s);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Esportazione, AFailureWithoutAPreviousFileLeavesNone)
{
    inserisciRiga(cn_, u"04/2024"_s, 45, 2, {{1, u"8"_s}, {12, u"-8"_s}}, 8, 0);
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    // With nothing there before, a failed export must not leave a partial file.
    EXPECT_FALSE(QFile::exists(file_));
}

// The opening's box says it, naming the file; the export stops there, with no box of a statement on no connection.
TEST_F(Esportazione, AMissingArchiveFailsInTheOpeningsBoxAlone)
{
    // The fixture's connection is closed first, so the archive file can be removed.
    cn_.chiudi();
    QFile::remove(PathARC09);
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    const QStringList testi = Fake::messaggi().testi();
    // Exactly one box: the opening reports the missing archive and the export shows nothing more
    // after it.
    ASSERT_EQ(testi.size(), 1) << testi.join(u" // "_s).toStdString();
    EXPECT_TRUE(testi.at(0).contains(u"in procedure GetADOcn of Modulo UtilDatabase"_s));
    // The box names the archive by its native path.
    EXPECT_TRUE(testi.at(0).contains(QDir::toNativeSeparators(PathARC09))) << testi.at(0).toStdString();
    EXPECT_FALSE(QFile::exists(file_));
}

TEST_F(Esportazione, AnArchiveShortOfADayColumnFailsAndKeepsThePreviousFile)
{
    QDir().mkpath(uscita_);
    scrivi(file_, "vecchio");
    meseCompleto();
    // April has 30 days, yet the export still reads a g31 column and fails when it is gone.
    ASSERT_TRUE(cn_.esegui(u"ALTER TABLE GesPresenzeLU DROP COLUMN g31"_s));
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The missing column surfaces as error 3265, and the old file is left as it was.
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 3265 - "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(leggi(file_), "vecchio");
}

TEST_F(Esportazione, FolderThatCannotBeMadeFailsThroughTheErrorBox)
{
    inserisciRiga(cn_, u"04/2024"_s, 42, 5, {{3, u"8"_s}}, 8, 0);
    AvanzamentoFinto av;
    // Two folder levels are missing here, where uscita_ lacks one; the test expects error 75 and
    // the progress window closed.
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, percorso(u"manca/ancora"_s), &av));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 75 - "_s));
    EXPECT_EQ(av.eventi.last(), u"chiudi"_s);
}

TEST_F(Esportazione, MismatchedPeriodFormsAreRefused)
{
    inserisciRiga(cn_, u"04/2024"_s, 42, 5, {{3, u"8"_s}}, 8, 0);
    // The period 04/2024 and the key 202405 name different months, so the export refuses them.
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202405"_s, uscita_));
    // A key that is no six-digit period is refused before it can form a file name.
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"../../x"_s, uscita_));
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
    // Both refusals happen before the output folder is made.
    EXPECT_FALSE(QDir(uscita_).exists());
}

TEST_F(Esportazione, CellsWithACommaAtTheMarginAreHoursInTheTotalsAndTheFile)
{
    // As the editor stores a typed "8." and ".5": hours, not the reason characters "8" and ",".
    inserisciRiga(cn_, u"04/2024"_s, 42, 1, {{1, u"8,"_s}, {2, u",5"_s}, {3, u" 7, "_s}}, 0, 0);
    // The recalculation reads "8," as 8, ",5" as 0,5 and " 7, " as 7: 8 + 0,5 + 7 = 15,5.
    ASSERT_TRUE(RicalcolaTotaliLU(cn_, u"04/2024"_s, nullptr, 0));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), std::make_pair(15.5, 0.0));
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(leggi(file_), rec("20240401", "00007", "00042", sette, "01", "00008", "00")
                                + rec("20240402", "00007", "00042", sette, "01", "00000", "50")
                                + rec("20240403", "00007", "00042", sette, "01", "00007", "00"));
}

TEST_F(Esportazione, CellsBeyondPlainLettersTravelAsTheirRecordsSay)
{
    // A no-break space counts as blank: before 8 it is dropped, and alone it gives no record, like
    // a plain blank.
    inserisciRiga(cn_, u"04/2024"_s, 42, 1,
                  {{1, u"é"_s}, {2, u" € "_s}, {3, u"\u00A08"_s}, {4, u"\t7,5\n"_s}, {5, u"\u00A0"_s}}, 1, 0);
    // The row's totals are 1 and 0, so it is exported even though the cells add up to something
    // else.
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(leggi(file_), rec("20240401", "00007", "00042", "\xE9      ", "01", "00000", "00")
                                + rec("20240402", "00007", "00042", "\x80      ", "01", "00000", "00")
                                + rec("20240403", "00007", "00042", sette, "01", "00008", "00")
                                + rec("20240404", "00007", "00042", sette, "01", "00007", "50"));

    // The blank before Omega is skipped, and Omega still has no cp1252 byte, so the whole export
    // fails, naming worker 43, reason 1, day 6.
    inserisciRiga(cn_, u"04/2024"_s, 43, 1, {{6, u" Ω"_s}}, 1, 0);
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"percipiente 00043, causale 01, giorno 06"_s))
        << Fake::messaggi().ultimo().toStdString();
}

// The export reads the cells as bytes, plain hours by a shorter way: every kind of cell gives the record that the
// cell as text gives, over a month of more records than one written block holds.
TEST_F(Esportazione, ALargeMonthMatchesTheRecordOfEachCell)
{
    // Thirty cells mixing plain hours, fractions, leading zeros, thousands dots, signs, trailing
    // text, reason characters and blanks.
    const QStringList celle = {u"8"_s,     u"7,5"_s,   u"12,25"_s, u"0,5"_s,      u"0,05"_s,   u"99999,99"_s,
                               u"007,5"_s, u"0,0"_s,   u"00"_s,    u"0"_s,        u"5,"_s,     u",5"_s,
                               u"7,555"_s, u"7,005"_s, u"1.234"_s, u"1.234,5"_s,  u"99999"_s,  u"F"_s,
                               u"é"_s,     u" 8 "_s,   u"8,5 "_s,  u"+3"_s,       u"12,"_s,    u"0,29"_s,
                               u"-0"_s,    u"8,5,"_s,  u"12345,6"_s, u"1,2a"_s,   u"0,295"_s,  QString()};
    QByteArray atteso;
    {
        Transazione tr(cn_);
        // 40 workers times 10 reasons gives 400 rows of 31 days, inserted inside one transaction.
        for (int dip = 1; dip <= 40; ++dip)
            for (int codi = 1; codi <= 10; ++codi) {
                QMap<int, QVariant> giorni;
                for (int g = 1; g <= 31; ++g) {
                    // For one row, days 1 to 30 run through 30 consecutive indices modulo 30, so
                    // each of the 30 cells appears exactly once per row.
                    const QString cella = celle.at((dip * 7 + codi * 3 + g) % celle.size());
                    giorni.insert(g, cella);
                    // The expected bytes come from RecordGiornoLU itself, so the export's faster
                    // path for the same cell is checked against the per-cell builder.
                    const auto record = RecordGiornoLU(7, u"202404"_s, dip, codi, g, cella);
                    ASSERT_TRUE(record) << cella.toStdString();
                    if (g <= 30)   // April's 31st names no day
                        atteso += *record;
                }
                // Totals 1 and 0 make every row pass the export's filter.
                inserisciRiga(cn_, u"04/2024"_s, dip, codi, giorni, 1, 0);
            }
        ASSERT_TRUE(tr.commit());
    }
    // 8192 records of 130 bytes is 1,064,960 bytes; the expected file must be larger than that.
    ASSERT_GT(atteso.size(), 8192 * TracciatoLU::Lunghezza);
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    const QByteArray scritto = leggi(file_);
    ASSERT_EQ(scritto.size(), atteso.size());
    // Comparing record by record reports the first differing record's index instead of one huge
    // byte-array mismatch.
    for (qsizetype i = 0; i < atteso.size(); i += TracciatoLU::Lunghezza)
        ASSERT_EQ(scritto.mid(i, TracciatoLU::Lunghezza), atteso.mid(i, TracciatoLU::Lunghezza)) << "record " << i / 130;
}

// Large months are read in pieces of whole workers by several connections: the file keeps the order of one
// query over the month (a worker without code first, a code that is no number last), and of two bad cells the
// one reported is the first in the file's order.
TEST_F(Esportazione, PiecesOfALargeMonthKeepTheOrderAndTheFirstError)
{
    {
        Transazione tr(cn_);
        // 600 rows, each with its single cell on day dip % 28 + 1, so days vary but stay within 1
        // to 28.
        for (int dip = 1; dip <= 300; ++dip)
            for (int codi = 1; codi <= 2; ++codi)
                inserisciRiga(cn_, u"04/2024"_s, dip, codi, {{dip % 28 + 1, u"8"_s}}, 8, 0);
        // Three odd worker codes: a null, the text 'A' and 150.25. Each holds one cell on day 2.
        ASSERT_TRUE(cn_.esegui(u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi, tVmor, g02) "
                               "VALUES ('04/2024', NULL, 3, 7, '7'), ('04/2024', 'A', 4, 1, 'F'), "
                               "('04/2024', 150.25, 5, 5, '5')"_s));
        ASSERT_TRUE(tr.commit());
    }
    const auto record = [](qint32 dip, qint32 codi, int giorno, const QString& cella) {
        const auto r = RecordGiornoLU(7, u"202404"_s, dip, codi, giorno, cella);
        EXPECT_TRUE(r);
        return r ? *r : QByteArray();
    };
    // The null worker is written as 0 and comes before all others.
    QByteArray atteso = record(0, 3, 2, u"7"_s);
    for (int dip = 1; dip <= 300; ++dip) {
        for (int codi = 1; codi <= 2; ++codi)
            atteso += record(dip, codi, dip % 28 + 1, u"8"_s);
        // Worker 150.25 is written as 150 and sorts after worker 150's own rows, before 151.
        if (dip == 150)
            atteso += record(150, 5, 2, u"5"_s);
    }
    // The text code 'A' also writes 0, but sorts after every number.
    atteso += record(0, 4, 2, u"F"_s);
    ASSERT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    EXPECT_EQ(leggi(file_), atteso);

    // Two negative cells: worker 250 is inserted first, but worker 20 comes first in the file's
    // order.
    inserisciRiga(cn_, u"04/2024"_s, 250, 9, {{5, u"-1"_s}}, 1, 0);
    inserisciRiga(cn_, u"04/2024"_s, 20, 9, {{6, u"-2"_s}}, 1, 0);
    // Cleared so that the only box left is the one from this failing export.
    Fake::messaggi().mostrati.clear();
    EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    // The refusal names worker 20, the first bad cell in the file's order, not the first one
    // inserted.
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"percipiente 00020, causale 09, giorno 06"_s))
        << Fake::messaggi().ultimo().toStdString();
    // The failed run leaves the previous run's file as it was.
    EXPECT_EQ(leggi(file_), atteso);
}

TEST(TracciatoLU_, ARunOfDigitsPastADoubleIsRefusedAsTooLarge)
{
    // Unlike ANumberBeyondADoubleIsTooLarge, this refusal is expected whatever NumeroItaliano
    // makes of the cell.
    const auto r = RecordGiornoLU(7, u"202404"_s, 42, 5, 3, QString(309, u'9'));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.esito().errore().numero, 6);
    EXPECT_TRUE(r.descrizione().startsWith(u"Valore troppo grande per il tracciato (percipiente 00042"_s))
        << r.descrizione().toStdString();
}

TEST_F(Esportazione, DayColumnsWithoutTextAffinityReadAsBefore)
{
    // An archive whose day columns keep numbers as numbers: 8.5 is read as the program shows it, 8,5.
    QString colonne;
    for (int g = 1; g <= 31; ++g)
        colonne += u", g%1 NUMERIC"_s.arg(g, 2, 10, QChar(u'0'));
    ASSERT_TRUE(cn_.esegui(u"DROP TABLE GesPresenzeLU"_s));
    // The table is rebuilt with NUMERIC day columns, so SQLite keeps 8.5 as a number instead of
    // the text the editor would store.
    ASSERT_TRUE(cn_.esegui(u"CREATE TABLE GesPresenzeLU (Peri VARCHAR(7), Codi INTEGER, CodDipendente INTEGER, "
                           "Cofi VARCHAR(16), tVmor FLOAT, tVmgg FLOAT"_s + colonne + u", Blocco BOOLEAN)"_s));
    // 8.5 is passed as a double, not as the string "8,5"; the text "F" stays text even in a
    // NUMERIC column.
    inserisciRiga(cn_, u"04/2024"_s, 42, 1, {{5, 8.5}, {6, u"F"_s}}, 1, 0);
    EXPECT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita_));
    // The stored 8.5 is read as 8,5 and written as 8 hours and 50 hundredths.
    EXPECT_EQ(leggi(file_), rec("20240405", "00007", "00042", sette, "01", "00008", "50")
                                + rec("20240406", "00007", "00042", "F      ", "01", "00000", "00"));
}

// --- The menu item ---------------------------------------------------------------------------------------------

class MenuEsporta : public Esportazione {};

TEST_F(MenuEsporta, NoAtTheQuestionEndsIt)
{
    // The confirmation box is answered No, so the menu item shows only the question and stops.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    MenuEsportaPresenze(7, 4, 2024, u"202404"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    const auto& d = Fake::messaggi().mostrati.first();
    EXPECT_EQ(d.testo, u"Si desidera veramente eseguire l'esportazione?\nI dati esistenti verranno sovrascritti."_s);
    EXPECT_EQ(d.titolo, u"Esportazione ad altro Gestione Presenze"_s);
    EXPECT_EQ(d.pulsanti, Servizi::Pulsanti::SiNo);
    EXPECT_EQ(d.icona, Servizi::Icona::Domanda);
    // No folder was asked for.
    EXPECT_TRUE(Fake::dialoghi().titoliCartella.isEmpty());
}

TEST_F(MenuEsporta, NoFolderEndsIt)
{
    inserisciRiga(cn_, u"04/2024"_s, 42, 5, {{3, u"8"_s}}, 8, 0);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    // Yes to the question, then an empty folder choice, which cancels the export.
    Fake::dialoghi().rispondi(QString());
    MenuEsportaPresenze(7, 4, 2024, u"202404"_s);
    EXPECT_EQ(Fake::dialoghi().titoliCartella, QStringList{u"Selezionare la destinazione dati!"_s});
    // Only the question box is shown: neither a "no data" box nor a completion box follows a
    // cancelled folder choice.
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 1);
}

TEST_F(MenuEsporta, PassesTheKeyWithATwoDigitMonth)
{
    // The row is filed under "03/2009", so the export finds it only if the menu item turns month 3
    // into "03" when it builds the period.
    inserisciRiga(cn_, u"03/2009"_s, 42, 5, {{3, u"8"_s}}, 8, 0);
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    Fake::dialoghi().rispondi(uscita_);
    MenuEsportaPresenze(7, 3, 2009, u"200903"_s);
    // The file takes its name from the passed key, 200903.
    EXPECT_EQ(leggi(QDir(uscita_).filePath(u"007LU-200903.txt"_s)),
              rec("20090303", "00007", "00042", sette, "05", "00008", "00"));
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Operazioni eseguite."_s));
}
