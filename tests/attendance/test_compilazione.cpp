// The automatic compilation of a month from the weekly timetables, on small archives of employer 7.

#include "ArchiviDP.h"
#include "FixturePresenze.h"
#include "RighePresenzeProva.h"
#include "attendance/CompilazioneAutomatica.h"
#include "schema/Catalogo.h"
#include "support/Fakes.h"

using namespace Qt::StringLiterals;

namespace {

// 1 hours, 2 counts the days whose text is "8".
const ArchiviProva::Causale Causali[] = {
    {1, 1, {}, {}, u"S"_s, 0, {}, u"ORE ORDINARIE"_s},
    {2, {}, 2, u"8"_s, u"C"_s, 0, {}, u"GIORNI"_s},
};

// A worker's weekly timetable as `lavoratore` stores it, with one member per stored column. The
// defaults give Monday to Friday 8, Saturday 4 and Sunday 0, which sum to the week's 44 (5 × 8 +
// 4). They send the hours to reason 1, leave holidays unfilled and hire the worker long before any
// tested month. Each case copies the defaults and changes only what it tests.
struct Orario {
    QList<QVariant> giorni{8.0, 8.0, 8.0, 8.0, 8.0, 4.0, 0.0};   // n29..n35, Monday to Sunday
    QVariant settimana = 44.0;                                   // n36
    QVariant destinazione = 1;                                   // n37
    bool festivi = false;                                        // O3
    QVariant assunzione = u"01/01/2000"_s;                       // DP267; invalid: Null
    QVariant cessazione;                                         // DP268
};

// A stored row: code, totals, then the days given (day: cell), every other day `altro`.
QString Riga(int codi, const QString& ore, const QString& gg, const QMap<int, QString>& giorni,
             const QString& altro = u"0"_s)
{
    // The row begins with the reason code, the hours total and the days total, in the order the
    // stored rows use.
    QStringList campi{QString::number(codi), ore, gg};
    // All 31 day cells are always written, even for shorter months. A day missing from `giorni`
    // gets `altro`. Passing `QString()` as `altro` yields empty cells, which is how the February
    // test expects untouched days 29 to 31 to read.
    for (int g = 1; g <= 31; ++g)
        campi << giorni.value(g, altro);
    return campi.join(u'|');
}

// May 2009 from the standard timetable: 1 May and the Sundays empty, Saturdays 4, other days 8.
QMap<int, QString> Maggio2009(int dal = 1, int al = 31, bool primoMaggio = false)
{
    QMap<int, QString> giorni;
    // Only days from `dal` to `al` get an entry, so `Riga` fills the rest with `altro`. For
    // example, `Maggio2009(15)` sets days 15 to 31: eleven weekdays at 8 and three Saturdays at 4,
    // giving the 100 hours of the "hired on the 15th" case.
    for (int g = dal; g <= al; ++g) {
        const QDate d(2009, 5, g);
        // 1 May 2009 is a Friday, so leaving it out drops 8 hours. The default month is 20 × 8 + 5
        // Saturdays × 4 = 180; with `primoMaggio` it becomes 188.
        if (d.dayOfWeek() == Qt::Sunday || (g == 1 && !primoMaggio))
            continue;
        giorni.insert(g, d.dayOfWeek() == Qt::Saturday ? u"4"_s : u"8"_s);
    }
    return giorni;
}

// Builds the named table in archive `cn` from the catalogue's model for archive number `archivio`.
// The ASSERTs in this void helper only end the helper early, so callers go on after a failure.
void CreaTabella(const Connessione& cn, int archivio, const QString& nome)
{
    const Catalogo::Tabella* t = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(archivio))->tabella(nome);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(cn.esegui(Catalogo::SqlCreaTabella(*t)));
}

} // namespace

// Fixture for the compilation on small archives. Archive 4 gets the reason table and an empty
// `AnaDP`, and archive 5 is created with `DateDP`. `lavoratore` fills both for one worker code,
// and `righe` reads back what the run wrote.
class CompilazioneTest : public FixturePresenze {
protected:
    void SetUp() override
    {
        FixturePresenze::SetUp();
        // Only reasons 1 and 2 exist, so destinations 5 and 150 in the tests find no row.
        for (const auto& c : Causali)
            ArchiviProva::inserisci(cnARC04, c);
        CreaTabella(cnARC04, 4, u"AnaDP"_s);
        // `PathARC05` is set before archive 5 is created at that path.
        PathARC05 = PercorsoArchivio(7, 5);
        cn05_ = ArchiviDP::crea(PathARC05, u"TirvoGen5.mdb"_s, {u"DateDP"_s});
    }
    void TearDown() override
    {
        // The archive 5 connection is closed before the base fixture's teardown runs.
        cn05_.chiudi();
        FixturePresenze::TearDown();
    }

    // Stores one worker: the timetable goes into archive 4 and the dates into archive 5, both
    // under the same `codice`. Columns n29 to n35 take the seven days in order.
    void lavoratore(int codice, const Orario& o)
    {
        // An invalid `QVariant` is replaced by a null QString-typed one, so the bound parameter
        // writes a Null into the column.
        const auto nullo = [](const QVariant& v) { return v.isValid() ? v : QVariant(QMetaType::fromType<QString>()); };
        QVariantList valori{codice};
        for (const QVariant& g : o.giorni)
            valori << nullo(g);
        // The holiday flag is stored as -1 for true and 0 for false.
        valori << nullo(o.settimana) << nullo(o.destinazione) << (o.festivi ? -1 : 0);
        ASSERT_TRUE(
            cnARC04.esegui(u"INSERT INTO AnaDP (CodDipendente, n29, n30, n31, n32, n33, n34, n35, n36, n37, O3) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                           valori));
        ASSERT_TRUE(cn05_.esegui(u"INSERT INTO DateDP (CodDipendente, DP267, DP268) VALUES (?, ?, ?)"_s,
                                 {codice, nullo(o.assunzione), nullo(o.cessazione)}));
    }
    // Every run reports to the fixture's fake progress, so a test can read `avanzamento_.eventi`
    // afterwards.
    bool compila(const QString& elenco, int mese = 5, int anno = 2009)
    {
        return CompilaPresenze(elenco, mese, anno, &avanzamento_);
    }
    QStringList righe(int dipendente, const QString& peri = u"05/2009"_s) const
    {
        return RighePresenze(cn09(), peri, dipendente);
    }

    Connessione cn05_;
    AvanzamentoFinto avanzamento_;
};

TEST(OrarioSettimanale, TimetableValuesBecomeHoursAndDayTexts)
{
    struct Caso {
        double valore;
        qint64 centesimi;
        QString testo;
    };
    // Each value's fraction is read as minutes and turned into hundredths of an hour, rounded.
    // 7.30 is 7 h 30 min = 750, 7.20 gives 7 + 20/60 = 733, 7.75 is 7 h 75 min = 825, and 0.05
    // gives 5/60 = 8. The text uses a decimal comma and drops trailing zeros, so 750 reads "7,5"
    // and 800 reads "8".
    const Caso casi[] = {{8, 800, u"8"_s},       {7.30, 750, u"7,5"_s},  {7.45, 775, u"7,75"_s}, {7.20, 733, u"7,33"_s},
                         {6.10, 617, u"6,17"_s}, {7.75, 825, u"8,25"_s}, {0.05, 8, u"0,08"_s},   {0, 0, u"0"_s}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.valore);
        EXPECT_EQ(CentesimiOreGiorno(c.valore), c.centesimi);
        EXPECT_EQ(TestoOre(c.centesimi), c.testo);
    }
}

// Each case stores a new worker and runs the compilation for that worker alone. It then checks the
// single closing message, that message's icon, and the rows written for May.
TEST_F(CompilazioneTest, MayFromTheTimetable)
{
    struct Caso {
        const char* nome;
        Orario orario;
        QStringList attese;     // the worker's rows afterwards
        QString escluso = {};   // why the closing message says he was passed over; empty when compiled
    };
    Orario festivi;
    festivi.festivi = true;
    Orario assunto15;
    assunto15.assunzione = u"15/05/2009"_s;
    Orario cessato10;
    cessato10.cessazione = u"10/05/2009"_s;
    Orario cessatoPrima;
    cessatoPrima.cessazione = u"30/04/2009"_s;
    Orario assuntoDopo;
    assuntoDopo.assunzione = u"01/06/2009"_s;
    Orario senzaAssunzione;
    senzaAssunzione.assunzione = QVariant();
    Orario assunzioneIllegibile;
    assunzioneIllegibile.assunzione = u"15/13/2009"_s;
    Orario giorni;
    giorni.destinazione = 2;
    Orario minuti;
    minuti.giorni[0] = 7.20;
    Orario senzaOre;
    // All seven days are Null and the week total is 0, but a destination is set. The worker is
    // still compiled, and the expected row holds zero totals and "0" in every day cell.
    senzaOre.giorni = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    senzaOre.settimana = 0;
    senzaOre.destinazione = 1;
    Orario senzaCausale;
    senzaCausale.destinazione = 0;
    Orario senzaRiga;
    senzaRiga.destinazione = 5;
    Orario fuoriTabella;
    fuoriTabella.destinazione = 150;

    // The Monday 7.20 of the "minutes" case appears on the four Mondays as "7,33". That cuts the
    // total to 180 − 4 × 0.67 = 177,32.
    QMap<int, QString> lunedi733 = Maggio2009();
    for (int g : {4, 11, 18, 25})
        lunedi733[g] = u"7,33"_s;
    // The counting reason's days total is the number of cells reading "8": the 20 weekdays of May
    // other than the 1st.
    QMap<int, QString> conta = Maggio2009();
    int otto = 0;
    for (const QString& t : std::as_const(conta))
        otto += t == u"8"_s;

    const Caso casi[] = {
        {"holidays and Sundays stay empty", Orario{}, {Riga(1, u"180"_s, u"0"_s, Maggio2009())}},
        {"holidays filled too", festivi, {Riga(1, u"188"_s, u"0"_s, Maggio2009(1, 31, true))}},
        {"hired on the 15th", assunto15, {Riga(1, u"100"_s, u"0"_s, Maggio2009(15))}},
        {"left on the 10th", cessato10, {Riga(1, u"48"_s, u"0"_s, Maggio2009(1, 10))}},
        {"left before the month", cessatoPrima, {}, u"data di cessazione precedente al periodo"_s},
        {"hired after the month", assuntoDopo, {}, u"data di assunzione successiva al periodo"_s},
        {"no hiring date", senzaAssunzione, {}, u"data di assunzione non specificata"_s},
        {"a hiring date that is no date", assunzioneIllegibile, {}, u"data di assunzione non specificata"_s},
        {"a counting reason counts the days", giorni, {Riga(2, u"0"_s, QString::number(otto), Maggio2009())}},
        {"minutes", minuti, {Riga(1, u"177,32"_s, u"0"_s, lunedi733)}},
        {"no hours, a destination", senzaOre, {Riga(1, u"0"_s, u"0"_s, {})}},
        {"no destination", senzaCausale, {}, u"nessuna causale nell'orario settimanale"_s},
        {"a destination the table does not hold", senzaRiga, {}, u"causale 5 non presente nella tabella causali"_s},
        {"a destination beyond the table", fuoriTabella, {}, u"causale 150 non presente nella tabella causali"_s},
    };
    // The first worker gets code 11, so each case has its own code and rows.
    int codice = 10;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        lavoratore(++codice, c.orario);
        // Messages are cleared so each case compares only its own closing message.
        Fake::messaggi().mostrati.clear();
        // The list is the code padded to five digits; for example, 11 gives "00011".
        const QString elenco = u"%1"_s.arg(codice, 5, 10, QChar(u'0'));
        EXPECT_TRUE(compila(elenco));
        // A passed-over worker changes the whole message: the reason is given in brackets and
        // followed by the list.
        const QString atteso =
            c.escluso.isEmpty()
                ? u"Operazioni eseguite."_s
                : u"Nessun percipiente compilato.\n\nPercipienti non compilati (%1): %2"_s.arg(c.escluso, elenco);
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{atteso});
        EXPECT_EQ(Fake::messaggi().mostrati.value(0).icona,
                  c.escluso.isEmpty() ? Servizi::Icona::Informazione : Servizi::Icona::Avviso);
        EXPECT_EQ(righe(codice), c.attese);
    }
    // The run leaves `PeriodoCorrente` set to the compiled month, as "MM/yyyy".
    EXPECT_EQ(PeriodoCorrente, u"05/2009"_s);
}

// Compiles February 2009, whose first day is a Sunday. That gives 20 weekdays × 8 + 4 Saturdays ×
// 4 = 176 hours.
TEST_F(CompilazioneTest, FebruaryNamesItsDaysOnly)
{
    lavoratore(1, {});
    ASSERT_TRUE(compila(u"00001"_s, 2, 2009));
    QMap<int, QString> giorni;
    for (int g = 1; g <= 28; ++g) {
        const QDate d(2009, 2, g);
        // February has no excluded holiday, so only the day of the week decides each cell. Sundays
        // are written as "0".
        giorni.insert(g, d.dayOfWeek() == Qt::Sunday ? u"0"_s : d.dayOfWeek() == Qt::Saturday ? u"4"_s : u"8"_s);
    }
    // Days 29 to 31 are not written: they keep the column's Null.
    EXPECT_EQ(righe(1, u"02/2009"_s), QStringList{Riga(1, u"176"_s, u"0"_s, giorni, QString())});
}

// Prepares rows for May reasons 1 and 2 and for April reason 1, then compiles worker 1 with
// destination 1. Only the May reason 1 row is rewritten, both with new totals and with new days.
TEST_F(CompilazioneTest, OnlyTheDestinationRowIsReplacedAndTwiceIsOnce)
{
    // The archive's mark is read before the run so the test can check at the end that compiling
    // leaves it unchanged.
    const quint32 marca = marca09Nuova();
    lavoratore(1, {});
    ArchiviProva::inserisciRiga(cn09(), u"05/2009"_s, 1, 1, {{1, u"X"_s}, {2, u"3"_s}}, 3, 1);
    ArchiviProva::inserisciRiga(cn09(), u"05/2009"_s, 1, 2, {{5, u"8"_s}}, 0, 1);
    ArchiviProva::inserisciRiga(cn09(), u"04/2009"_s, 1, 1, {{6, u"8"_s}}, 8, 0);
    const QStringList aprile = righe(1, u"04/2009"_s);
    ASSERT_TRUE(compila(u"00001"_s));
    const QStringList dopo = righe(1);
    EXPECT_EQ(dopo, (QStringList{Riga(1, u"180"_s, u"0"_s, Maggio2009()),
                                 Riga(2, u"0"_s, u"1"_s, {{5, u"8"_s}}, QString())}));
    // The list names worker 1 twice, and the rows must equal those after the single run.
    ASSERT_TRUE(compila(u"0000100001"_s));
    EXPECT_EQ(righe(1), dopo);
    EXPECT_EQ(righe(1, u"04/2009"_s), aprile);
    // This event is expected from the second run, whose list holds two codes.
    EXPECT_TRUE(avanzamento_.eventi.contains(u"init 2 COMPILAZIONE AUTOMATICA PRESENZE 5"_s));
    EXPECT_EQ(avanzamento_.eventi.last(), u"chiudi"_s);
    // The compilation is the clerk's own work: the archive keeps its line of history.
    EXPECT_EQ(marca09(), marca);
}

// Worker 99 has no record and is passed over. Worker 1 is compiled. The trigger makes the insert
// fail only for worker 2.
TEST_F(CompilazioneTest, WorkersWithoutARecordArePassedOverAndAFailedInsertKeepsTheOldRow)
{
    lavoratore(1, {});
    lavoratore(2, {});
    lavoratore(3, {});
    ArchiviProva::inserisciRiga(cn09(), u"05/2009"_s, 2, 1, {{1, u"X"_s}}, 0, 1);
    const QStringList vecchia = righe(2);
    ASSERT_TRUE(cn09().esegui(u"CREATE TRIGGER guasto BEFORE INSERT ON GesPresenzeLU WHEN NEW.CodDipendente = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'guasto'); END"_s));
    // The run reports failure as `false`.
    EXPECT_FALSE(compila(u"00099000010000200003"_s));
    EXPECT_EQ(righe(1).size(), 1);
    // Worker 2's earlier row is still there after the failed insert.
    EXPECT_EQ(righe(2), vecchia);
    EXPECT_TRUE(righe(3).isEmpty());   // the run ended at the failure
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(avanzamento_.eventi.last(), u"chiudi"_s);
}

// A reason code of 120 in the table makes the run fail before worker 1 gets any row.
TEST_F(CompilazioneTest, AReasonCodeBeyondTheTableStopsTheRunBeforeAnyWorker)
{
    lavoratore(1, {});
    ArchiviProva::inserisci(cnARC04, {120, 1, {}, {}, u"S"_s, 0, {}, u"FUORI"_s});
    EXPECT_FALSE(compila(u"00001"_s));
    EXPECT_TRUE(righe(1).isEmpty());
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    // The single message must begin with "Errore: 9".
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: 9"_s)) << Fake::messaggi().ultimo().toStdString();
}
