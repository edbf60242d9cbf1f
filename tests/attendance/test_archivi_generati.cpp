// The attendance operations on the archives as the templates make them, written the way the other
// writers of the subsystem write them: only the columns they name, the rest left to the table's defaults.

#include "FixturePresenze.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "support/AmbienteProgramma.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Tests the attendance operations against archives built from their templates, with rows written
// the way the imports write them: only the named columns, the rest left to the table defaults. The
// fixture opens archive 04 in SetUp and creates archive 09 on demand. Tests first add reasons to
// TabCauPre, then call creaArchivio09, then add rows. The totals helper is how each test reads
// back what RicalcolaTotaliLU stored. TearDown closes both connections before the base environment
// is torn down.
class ArchiviGenerati : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // If the base setup failed, the paths and the connection below would point into an
        // environment that is not there.
        if (HasFatalFailure())
            return;
        CodErogConnesso = 1;
        PathARC04 = PercorsoArchivio(1, 4);
        PathARC09 = PercorsoArchivio(1, 9);
        // Archive 04 must already be present in the base environment; only archive 09 is created
        // by the tests.
        ASSERT_TRUE(QFile::exists(PathARC04));
        cnARC04 = ApriConnessione(PathARC04);
        ASSERT_TRUE(cnARC04.aperta());
    }
    void TearDown() override
    {
        cn09_.chiudi();
        cnARC04.chiudi();
        // cnARC04 is a global also read by the code under test, so it is reset to an empty
        // connection and not only closed.
        cnARC04 = Connessione();
        AmbienteProgramma::TearDown();
    }

    // Archive 09 of employer 1 from its template, as the attendance windows make it on loading.
    void creaArchivio09()
    {
        // The archive must not exist yet, so VerificaArchivio builds it from its template instead
        // of checking an existing one.
        ASSERT_FALSE(QFile::exists(PathARC09));
        ASSERT_TRUE(VerificaArchivio(1, PathARC09, 9));
        cn09_ = ApriConnessione(PathARC09);
        ASSERT_TRUE(cn09_.aperta());
    }

    void causale(int codi, const QVariant& vmor, const QVariant& vmgg, const QString& cagg, const QString& ope)
    {
        ASSERT_TRUE(cnARC04.esegui(u"INSERT INTO TabCauPre (Codi, Caus, Vmor, Vmgg, CaGG, Ope, Blocco, CodExt) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 0, '')"_s,
                                   {codi, u"Causale %1"_s.arg(codi), vmor, vmgg, cagg, ope}));
    }

    // A row as the imports insert it: key columns and the days they carry; the totals take their default.
    void riga(const QString& peri, int dipendente, int codi, const QMap<int, QString>& giorni)
    {
        QString colonne = u"Peri, CodDipendente, Codi"_s;
        QString segnaposto = u"?, ?, ?"_s;
        QVariantList valori{peri, dipendente, codi};
        for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
            // The day number becomes a two-digit column name, so 2 becomes g02.
            colonne += u", g%1"_s.arg(it.key(), 2, 10, QChar(u'0'));
            segnaposto += u", ?"_s;
            valori << it.value();
        }
        ASSERT_TRUE(cn09_.esegui(u"INSERT INTO GesPresenzeLU ("_s + colonne + u") VALUES ("_s + segnaposto + u')',
                                 valori));
    }

    std::pair<double, double> totali(const QString& peri, int dipendente, int codi) const
    {
        const auto rs = GetADOrs(u"SELECT TVMor, TVMgg FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? "
                                 "AND Codi = ?"_s,
                                 cn09_, nullptr, {peri, dipendente, codi});
        // Returning -1, -1 tells a missing row apart from one whose totals are zero.
        if (!rs || rs->vuoto())
            return {-1, -1};
        return {rs->valore(0, 0).toDouble(), rs->valore(0, 1).toDouble()};
    }

    Connessione cn09_;
};

QByteArray rec(const char* inizio, const QByteArray& carattere7, const char* resto)
{
    // With the 18-character starts and 9-character tails used below, each record is 128 characters
    // before the CRLF.
    return QByteArray(inizio) + carattere7 + resto + QByteArray(94, ' ') + "\r\n";
}

} // namespace

TEST_F(ArchiviGenerati, TotalsAndExportOfAMonth)
{
    causale(1, 3, QVariant(QMetaType::fromType<int>()), u"F"_s, u"S"_s);   // hours, Vmgg Null
    causale(5, 0, 5, u"F"_s, u"S"_s);                                     // days
    causale(7, 4, 0, u"1"_s, u"C"_s);                                     // counts its character
    creaArchivio09();
    riga(u"04/2024"_s, 42, 1, {{2, u"8,5"_s}, {1, u"0,05"_s}, {3, u"0"_s}});
    riga(u"04/2024"_s, 42, 5, {{4, u" F "_s}, {5, u"0,5"_s}, {6, u"f"_s}});
    riga(u"04/2024"_s, 42, 7, {{1, u"1"_s}, {2, u"8"_s}});
    riga(u"04/2024"_s, 43, 1, {{30, u"12"_s}});
    riga(u"04/2024"_s, 44, 1, {{1, u"X"_s}});     // totals stay zero: left out of the file
    riga(u"03/2024"_s, 42, 1, {{1, u"8"_s}});     // another month

    AvanzamentoFinto ricalcolo;
    ASSERT_TRUE(RicalcolaTotaliLU(cn09_, u"04/2024"_s, &ricalcolo, 0));
    EXPECT_EQ(ricalcolo.barraP, 5);
    using Totali = std::pair<double, double>;
    // Reason 1 sums its hour cells: 8,5 + 0,05 + 0 = 8.55, hence the floating-point comparison.
    EXPECT_DOUBLE_EQ(totali(u"04/2024"_s, 42, 1).first, 8.55);
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1).second, 0);
    EXPECT_EQ(totali(u"04/2024"_s, 42, 5), Totali(0, 1.5));
    EXPECT_EQ(totali(u"04/2024"_s, 42, 7), Totali(0, 1));
    EXPECT_EQ(totali(u"04/2024"_s, 43, 1), Totali(12, 0));
    EXPECT_EQ(totali(u"04/2024"_s, 44, 1), Totali(0, 0));
    // The March row keeps its default totals because only April was recalculated.
    EXPECT_EQ(totali(u"03/2024"_s, 42, 1), Totali(0, 0));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty()) << Fake::messaggi().ultimo().toStdString();

    const QString cartella = percorso(u"Uscita"_s);
    AvanzamentoFinto esportazione;
    ASSERT_TRUE(EsportaPresenzeLU(1, u"04/2024"_s, u"202404"_s, cartella, &esportazione));
    QFile f(QDir(cartella).filePath(u"001LU-202404.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sette(7, ' ');
    // Each record begins with the month 202404, the day, 00001 and the worker 00042. Then comes a
    // 7-character field, which carries F or f on the F days, then the reason in two digits. For
    // example, 8,5 is written as 0000850 and 12 as 0001200. Day 3, whose cell is "0", gets no
    // record.
    EXPECT_EQ(f.readAll(), rec("202404010000100042", sette, "0100000" "5 ")
                               + rec("202404020000100042", sette, "010000850")
                               + rec("202404040000100042", "F      ", "050000000")
                               + rec("202404050000100042", sette, "050000050")
                               + rec("202404060000100042", "f      ", "050000000")
                               + rec("202404010000100042", sette, "070000100")
                               + rec("202404020000100042", sette, "070000800")
                               + rec("202404300000100043", sette, "010001200"));
    // The progress count is four, as many as the rows that reach the file, since worker 44 is left
    // out.
    EXPECT_EQ(esportazione.barraE, 4);
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Operazioni eseguite.\nFile generato: "_s + QDir::toNativeSeparators(f.fileName())});
}

TEST_F(ArchiviGenerati, OneWorkerInsideTheSaveTransaction)
{
    causale(1, 3, 0, QString(), u"S"_s);
    creaArchivio09();
    riga(u"04/2024"_s, 42, 1, {{1, u"8"_s}});
    riga(u"04/2024"_s, 43, 1, {{1, u"4"_s}});
    {
        Transazione tr(cn09_);
        ASSERT_TRUE(tr.iniziata());
        ASSERT_TRUE(cn09_.esegui(u"UPDATE GesPresenzeLU SET g02 = '7,5' WHERE CodDipendente = 42"_s));
        // Passing 42 recalculates only that worker, inside the open transaction, so it sees the
        // uncommitted g02.
        ASSERT_TRUE(RicalcolaTotaliLU(cn09_, u"04/2024"_s, nullptr, 42));
        ASSERT_TRUE(tr.commit());
    }
    // Worker 42 totals 8 + 7,5 = 15.5. Worker 43 is not recalculated and keeps the default zeros.
    EXPECT_EQ(totali(u"04/2024"_s, 42, 1), std::make_pair(15.5, 0.0));
    EXPECT_EQ(totali(u"04/2024"_s, 43, 1), std::make_pair(0.0, 0.0));
}

TEST_F(ArchiviGenerati, ReasonRulesFromTheTemplateTable)
{
    causale(3, QVariant(QMetaType::fromType<int>()), 5, u" F "_s, u" C"_s);
    ArrayCausali c{};
    ASSERT_TRUE(CaricaCausali(c));
    EXPECT_EQ(c[3].Riga, 1);
    // The Null Vmor loads as 0, and CaGG " F " and Ope " C" load trimmed.
    EXPECT_EQ(c[3].Vmor, 0);
    EXPECT_EQ(c[3].Vmgg, 5);
    EXPECT_EQ(c[3].CaGG, u"F"_s);
    EXPECT_EQ(c[3].Ope, u"C"_s);
    EXPECT_FALSE(c[3].Blocco);
}

TEST_F(ArchiviGenerati, MonthOfTheAuxiliaryTable)
{
    // The template's single row has no month yet.
    ChiavePeriodo p;
    // LeggiPeriodo fails and shows the message while dat2 is unset. Once dat2 is 01/04/2024, it
    // reads the month as 04/2024.
    EXPECT_FALSE(LeggiPeriodo(0, p));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Incongruenza con periododo in ausiliaria mese!"_s);
    ASSERT_TRUE(cnARC04.esegui(u"UPDATE AusMeseTab SET dat2 = ?"_s, {u"01/04/2024"_s}));
    EXPECT_TRUE(LeggiPeriodo(0, p));
    EXPECT_EQ(p, u"04/2024"_s);
}
