// The worker's general data and weekly timetable without the window: the h.mm arithmetic of the timetable, the
// write of the shown worker's three rows and the copy of a timetable onto other workers.

#include "FixtureAnagrafica.h"

#include "masterdata/DatiDipendente.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace OrarioSettimanale;

// Times are hours and minutes with a comma; a pair counts only when both ends are valid and the
// end is later than the start, so 0 to 23,59 twice gives 47,58 and the "abc" pair adds nothing to
// the 0,45 of 13,15 to 14.
TEST(OrarioSettimanale, DayTotalsCountOnlyShiftsThatEndLater)
{
    struct Caso {
        QString i1, f1, i2, f2, totale;
    };
    const Caso casi[] = {
        {u"8"_s, u"12"_s, u"14"_s, u"18"_s, u"8,00"_s},
        {u"8"_s, u"12,30"_s, {}, {}, u"4,30"_s},
        {u"7,5"_s, u"12"_s, {}, {}, u"4,10"_s},      // 7,5 is 7 hours 50 minutes
        {u"8"_s, {}, {}, u"18"_s, u"0,00"_s},        // a start without its end, an end without its start
        {u"22"_s, u"6"_s, {}, {}, u"0,00"_s},        // past midnight
        {u"12"_s, u"12"_s, {}, {}, u"0,00"_s},
        {u"0"_s, u"23,59"_s, u"0"_s, u"23,59"_s, u"47,58"_s},
        {u"abc"_s, u"12"_s, u"13,15"_s, u"14"_s, u"0,45"_s},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(TotaleGiorno(c.i1, c.f1, c.i2, c.f2), c.totale) << c.i1.toStdString() << "-" << c.f1.toStdString();
    // Minutes carry over into hours: 4,30 plus 4,45 is 9,15, and adding 47,58 gives 57,13.
    EXPECT_EQ(TotaleSettimana({u"8,00"_s, u"8,00"_s, u"8,00"_s, u"8,00"_s, u"8,00"_s, {}, {}}), u"40,00"_s);
    EXPECT_EQ(TotaleSettimana({u"4,30"_s, u"4,45"_s, {}, {}, {}, {}, u"47,58"_s}), u"57,13"_s);
}

TEST(OrarioSettimanale, TimesLieBetweenZeroAndTwentyThreeFiftyNine)
{
    // Empty and non-numeric texts are accepted; only numbers out of range fail: 60 minutes or
    // more, 24 hours or more, or a negative value.
    for (const QString& t : {u"0"_s, u"23,59"_s, u"7,5"_s, u"12,30"_s, u""_s, u"x"_s})
        EXPECT_TRUE(OraValida(t)) << t.toStdString();
    for (const QString& t : {u"7,60"_s, u"24"_s, u"24,00"_s, u"-1"_s, u"23,99"_s})
        EXPECT_FALSE(OraValida(t)) << t.toStdString();
}

namespace {

// Four workers, 12 to 15, each with a row in AnaDP, DateDP and CodiciDP; n01 is 5 for all of them,
// and only worker 13 has O4 set to -1.
class DatiDipendenteArchivio : public FixtureAnagrafica {
protected:
    void SetUp() override
    {
        FixtureAnagrafica::SetUp();
        for (int c : {12, 13, 14, 15}) {
            esegui(PathARC04, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, O4, n01) VALUES (?, ?, ?, ?, ?)"_s,
                   {c, u"COGNOME%1"_s.arg(c), u"NOME"_s, c == 13 ? -1 : 0, 5});
            esegui(PathARC05, u"INSERT INTO DateDP (CodDipendente, DP267) VALUES (?, ?)"_s, {c, u"01/02/2020"_s});
            esegui(PathARC05, u"INSERT INTO CodiciDP (CodDipendente, DP133) VALUES (?, ?)"_s, {c, u"3"_s});
        }
    }
    // Returns the worker's first row as the named columns joined by '|', with Null for a database
    // null; AnaDP is read from ARC04 and the other tables from ARC05. The result is empty when
    // there is no row.
    QString riga(int codice, const QString& colonne, const QString& tabella = u"AnaDP"_s)
    {
        Connessione cn = ApriConnessione(tabella == u"AnaDP"_s ? PathARC04 : PathARC05);
        const auto rs = GetADOrs(u"SELECT %1 FROM %2 WHERE CodDipendente = ?"_s.arg(colonne, tabella), cn, nullptr,
                                 {codice});
        QStringList campi;
        for (int c = 0; rs && !rs->vuoto() && c < rs->campi(); ++c)
            campi << (rs->valore(0, c).isNull() ? u"Null"_s : rs->valore(0, c).toString());
        return campi.join(u'|');
    }
};

} // namespace

TEST_F(DatiDipendenteArchivio, WritesOnlyTheChangedBoxesOfTheThreeRows)
{
    DatiDipendente dati;
    // carica succeeds only when valore() is true.
    ASSERT_TRUE(dati.carica(cnARC04, PathARC05, 12).valore());
    EXPECT_EQ(dati.testo(u"TX(0)"_s), u"COGNOME12"_s);
    // The stored 5 is shown as 5,00, and a null n01..n36 field is shown empty.
    EXPECT_EQ(dati.testo(u"HR(1)"_s), u"5,00"_s);
    EXPECT_EQ(dati.testo(u"HR(2)"_s), QString());
    EXPECT_EQ(dati.testo(u"DT(0)"_s), u"01/02/2020"_s);
    EXPECT_EQ(dati.testo(u"CTabC(0)"_s), u"3"_s);
    // Someone else changes the name meanwhile: a box left as it was read does not overwrite it.
    esegui(PathARC04, u"UPDATE AnaDP SET Nomd = 'ALTRO' WHERE CodDipendente = 12"_s);
    // The edits start from the loaded texts, so every box not touched compares equal to what was
    // read.
    QHash<QString, QString> mostrati = dati.letti();
    mostrati[u"TX(0)"_s] = u"ROSSI"_s;
    mostrati[u"HR(8)"_s] = u"12,30"_s;
    mostrati[u"HR(1)"_s] = QString();
    mostrati[u"DT(1)"_s] = u"31/12/2025"_s;
    mostrati[u"CTabC(0)"_s] = u"12"_s;
    // The user name and the date are stamped into s08 and d10; the quote in o'neil checks that the
    // text reaches the row unchanged. An emptied HR(1) becomes Null, and 12,30 is stored as the
    // number 12,3.
    ASSERT_TRUE(dati.scrivi(PathARC04, PathARC05, mostrati, true, u"o'neil"_s, QDate(2026, 1, 15)));
    EXPECT_EQ(riga(12, u"Cogd, Nomd, n01, n08, s08, d10"_s), u"ROSSI|ALTRO|Null|12,3|o'neil|2026-01-15"_s);
    EXPECT_EQ(riga(12, u"DP267, DP268"_s, u"DateDP"_s), u"01/02/2020|31/12/2025"_s);
    EXPECT_EQ(riga(12, u"DP133"_s, u"CodiciDP"_s), u"12"_s);
}

// Another clerk saved a box this save writes after the window read it: the clerk is asked before his value goes.
TEST_F(DatiDipendenteArchivio, AnotherUsersNewerValueIsNotOverwrittenWithoutAsking)
{
    const QString domanda = u"Il percipiente è stato modificato da un altro utente dopo il caricamento. Sovrascrivere?"_s;
    DatiDipendente dati;
    ASSERT_TRUE(dati.carica(cnARC04, PathARC05, 12).valore());
    QHash<QString, QString> mostrati = dati.letti();
    mostrati[u"TX(0)"_s] = u"ROSSI"_s;
    mostrati[u"DT(0)"_s] = u"02/02/2020"_s;
    esegui(PathARC05, u"UPDATE DateDP SET DP267 = '03/03/2020' WHERE CodDipendente = 12"_s);

    // No: nothing is written, the edits are still to be saved.
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    // scrivi holds a value when no error occurred; that value is false when the clerk declined.
    auto scritto = dati.scrivi(PathARC04, PathARC05, mostrati, true, u"u"_s, QDate(2026, 1, 15));
    ASSERT_TRUE(scritto);
    EXPECT_FALSE(*scritto);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{domanda});
    EXPECT_EQ(riga(12, u"Cogd, s08"_s), u"COGNOME12|Null"_s);
    EXPECT_EQ(riga(12, u"DP267"_s, u"DateDP"_s), u"03/03/2020"_s);
    // After No, the object still holds the loaded values.
    EXPECT_EQ(dati.testo(u"TX(0)"_s), u"COGNOME12"_s);

    // Yes: the window's values are written.
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    scritto = dati.scrivi(PathARC04, PathARC05, mostrati, true, u"u"_s, QDate(2026, 1, 15));
    ASSERT_TRUE(scritto);
    EXPECT_TRUE(*scritto);
    // Asked again, because DP267 in the archive still differs from the value that was loaded.
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{domanda, domanda}));
    EXPECT_EQ(riga(12, u"Cogd, s08"_s), u"ROSSI|u"_s);
    EXPECT_EQ(riga(12, u"DP267"_s, u"DateDP"_s), u"02/02/2020"_s);

    // Saved again, nothing asks; nor when the other clerk stored the very value typed.
    mostrati[u"TX(1)"_s] = u"ANNA"_s;
    esegui(PathARC04, u"UPDATE AnaDP SET Nomd = 'ANNA' WHERE CodDipendente = 12"_s);
    // After the written save the loaded values equal the archive; the other clerk's Nomd equals
    // the typed ANNA, so no question is shown and the count stays at 2.
    scritto = dati.scrivi(PathARC04, PathARC05, mostrati, true, u"u"_s, QDate(2026, 1, 15));
    ASSERT_TRUE(scritto);
    EXPECT_TRUE(*scritto);
    EXPECT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(riga(12, u"Cogd, Nomd"_s), u"ROSSI|ANNA"_s);
}

TEST_F(DatiDipendenteArchivio, AFailureSavesNoneOfTheRows)
{
    DatiDipendente dati;
    ASSERT_TRUE(dati.carica(cnARC04, PathARC05, 12).valore());
    // Without CodiciDP the third row cannot be written, and the first two rows must stay as they
    // were.
    esegui(PathARC05, u"DROP TABLE CodiciDP"_s);
    QHash<QString, QString> mostrati = dati.letti();
    mostrati[u"TX(0)"_s] = u"ROSSI"_s;
    mostrati[u"DT(0)"_s] = u"02/02/2020"_s;
    mostrati[u"CTabC(0)"_s] = u"4"_s;
    EXPECT_FALSE(dati.scrivi(PathARC04, PathARC05, mostrati, true, u"u"_s, QDate(2026, 1, 15)));
    EXPECT_EQ(riga(12, u"Cogd, s08"_s), u"COGNOME12|Null"_s);
    EXPECT_EQ(riga(12, u"DP267"_s, u"DateDP"_s), u"01/02/2020"_s);
}

TEST_F(DatiDipendenteArchivio, TheTimetableCopyStampsTheChosenWorkersAndKeepsTheirHomeFlag)
{
    // The 36 boxes are stored in n01..n36 by position, causale in n37 and festivi in O3.
    Tabella t;
    for (int i = 1; i <= 36; ++i)
        t.orari << QString();
    t.orari[0] = u"8"_s;
    t.orari[7] = u"12,30"_s;
    t.orari[28] = u"4,30"_s;
    t.orari[35] = u" 4,30 "_s;
    t.causale = u"1"_s;
    t.festivi = true;
    // The codes are five-digit groups put together: 13, 14 and 15.
    ASSERT_TRUE(DuplicaTabellaOraria(cnARC04, u"000130001400015"_s, t, u"collaudo"_s, QDate(2026, 1, 15)));
    // An empty box is stored as Null, " 4,30 " is trimmed to 4,3, and both the user and the date
    // are stamped on each chosen worker.
    for (int c : {13, 14, 15})
        EXPECT_EQ(riga(c, u"n01, n08, n15, n29, n36, n37, O3, s08, d10"_s),
                  u"8|12,3|Null|4,3|4,3|1|-1|collaudo|2026-01-15"_s)
            << c;
    // O4 is not copied: worker 13 keeps -1 and worker 14 keeps 0.
    EXPECT_EQ(riga(13, u"O4"_s), u"-1"_s);
    EXPECT_EQ(riga(14, u"O4"_s), u"0"_s);
    // Worker 12 is not in the list and stays untouched.
    EXPECT_EQ(riga(12, u"n01, s08"_s), u"5|Null"_s);

    // A box that is no number stops the copy before anything is written.
    t.orari[1] = u"8:30"_s;
    const Esito e = DuplicaTabellaOraria(cnARC04, u"00012"_s, t, u"collaudo"_s, QDate(2026, 1, 15));
    ASSERT_FALSE(e);
    // The error carries the number 13, and worker 12 is still untouched.
    EXPECT_EQ(e.errore().numero, 13);
    EXPECT_EQ(riga(12, u"n01, s08"_s), u"5|Null"_s);
}
