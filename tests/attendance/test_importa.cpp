/*
 * Tests for importing monthly attendance into GesPresenzeLU from three file layouts, and for
 * ImportaDatiGP, which picks a layout from the employer's n14 field. The exchange file is made of
 * 130-byte records, is read by ImportaPresenzeLU and is also produced by EsportaPresenzeLU. Layout
 * 3 uses 55-byte lines, and layout 4 uses 323-byte records whose workers, reasons and employer are
 * matched through outside codes. Helpers build records field by field, and the Importazione
 * fixture seeds three reasons and rows of two months. archivio renders the whole table, so each
 * test can compare the archive before and after. The tests check that a refused, failed or empty
 * import leaves the archive unchanged, that errors are counted with the first bad line and field
 * named, and which boxes the user sees.
 */
#include "FixturePresenze.h"
#include "attendance/ImportaPresenze.h"
#include "attendance/LettoriTracciati.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/PermessiCondivisi.h"
#include "schema/Catalogo.h"
#include "support/AltroUtente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cstdio>
#include <functional>
#include <utility>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using ArchiviProva::inserisciRiga;
using Stato = EsitoImportazione::Stato;

namespace {

// --- Records written field by field ------------------------------------------------------------------------------

QByteArray recLU(const char* data, const char* erog, const char* dip, const char* carattere7, const char* codi,
                 const char* ore, const char* centesimi)
{
    // The field widths add up to 8+5+5+7+2+5+2 = 34, plus 94 blanks and CR LF gives 130. An
    // argument of the wrong width therefore fails the size check.
    QByteArray r = QByteArray(data) + erog + dip + carattere7 + codi + ore + centesimi + QByteArray(94, ' ') + "\r\n";
    EXPECT_EQ(r.size(), 130);
    return r;
}

// These are seven blanks for the seventh field. The reason-characters case shows this field
// carrying text such as "FE", and blanks write nothing.
const char* const sette = "       ";

// Layout 3: 17 unread, worker (6), reason (2), 7 unused, hours (2), hundredths (2), date yymmdd, filler, CR LF.
QByteArray riga3(const char* dip, const char* codi, const char* ore, const char* centesimi, const char* data)
{
    // The widths are 17 + 6 + 2 + 7 + 2 + 2 + 6 = 42 bytes, padded with blanks to 53, and CR LF
    // makes 55.
    QByteArray r = QByteArray(17, 'x') + dip + codi + "1234567" + ore + centesimi + data;
    r += QByteArray(53 - r.size(), ' ') + "\r\n";
    EXPECT_EQ(r.size(), 55);
    return r;
}

// Layout 4: employer, worker and reason outside codes, month, and the day entries given (day -> "hhhhcc").
QByteArray rec4(const char* erog6, const char* dip7, const char* mese, const char* causale7,
                const QMap<int, QByteArray>& giorni = {})
{
    // The header is employer 6 + 2 blanks + worker 7 = 15 bytes. The 107 blanks bring it to 122,
    // and month 6 + reason 7 make 135. Then come 31 day entries of 6 bytes (186), and CR LF gives
    // 323.
    QByteArray r = QByteArray(erog6) + "  " + dip7 + QByteArray(122 - 15, ' ') + mese + causale7;
    EXPECT_EQ(r.size(), 135);
    for (int g = 1; g <= 31; ++g)
        r += giorni.value(g, "000000");
    r += "\r\n";
    EXPECT_EQ(r.size(), 323);
    return r;
}

// WriteOnly truncates the file, so each case replaces the previous content. The ASSERT only
// returns from this helper.
void scrivi(const QString& percorso, const QByteArray& contenuto)
{
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenuto);
}

QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    // A missing file reads as "<missing>" rather than as empty bytes, so it can never equal an
    // empty file that was expected.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {})
{
    // The message shows the statement and the connection's description of the failure.
    const Esito e = cn.esegui(sql, parametri);
    ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
}

// The catalogue's table in a file (made when missing).
void creaTabella(const QString& file, const QString& database, const QString& tabella)
{
    // An empty file is made first when none exists, and then the catalogue's CREATE statement for
    // the table runs on it.
    if (!QFile::exists(file)) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The ASSERT_NE checks stop the helper before a null database or table can be dereferenced.
    const Catalogo::Database* db = Catalogo::TrovaDatabase(database);
    ASSERT_NE(db, nullptr);
    const Catalogo::Tabella* t = db->tabella(tabella);
    ASSERT_NE(t, nullptr);
    esegui(ApriConnessione(file), Catalogo::SqlCreaTabella(*t));
}

} // namespace

// The fixture for all import tests. Every worker an import touches ends up with one row per seeded
// reason (1, 5 and 9), which is why the expected months list three rows per worker.
class Importazione : public FixturePresenze {
protected:
    void SetUp() override
    {
        FixturePresenze::SetUp();
        // Reason 1 counts hours and has the outside code "ORD". Reason 5 counts days, writes "F"
        // and has the outside code "fer". Layout 4 reaches them through these outside codes.
        ArchiviProva::Causale ore;
        ore.codi = 1;
        ore.vmor = 1;
        ore.codExt = u"ORD"_s;
        ArchiviProva::inserisci(cnARC04, ore);
        ArchiviProva::Causale ferie;
        ferie.codi = 5;
        ferie.vmgg = 5;
        ferie.cagg = u"F"_s;
        ferie.codExt = u"fer"_s;
        ArchiviProva::inserisci(cnARC04, ferie);
        ArchiviProva::Causale senza;   // a reason no file mentions
        senza.codi = 9;
        senza.vmor = 9;
        ArchiviProva::inserisci(cnARC04, senza);

        const Connessione cn = cn09();
        // The April row of worker 77 and the March row of worker 3 let the tests check that other
        // workers and other months survive an import.
        inserisciRiga(cn, u"04/2024"_s, 77, 1, {{1, u"3"_s}}, 3, 0);
        inserisciRiga(cn, u"03/2024"_s, 3, 1, {{2, u"4"_s}}, 4, 0);
        file_ = percorso(u"presenze.txt"_s);
    }
    void TearDown() override
    {
        // The employers connection and its path are reset, so a later test does not see the
        // database made by eroganteEsterno.
        cnErog.chiudi();
        cnErog = Connessione();
        PathArchErog.clear();
        FixturePresenze::TearDown();
    }

    // Every row of GesPresenzeLU with its totals and the cells that are not Null, in key order.
    QStringList archivio() const
    {
        // The rows are ordered by key so that two renderings compare line by line.
        const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU ORDER BY Peri, CodDipendente, Codi"_s, cn09());
        EXPECT_TRUE(rs);
        QStringList righe;
        for (int r = 0; rs && r < rs->conteggio(); ++r) {
            // Each line reads "period worker code hours/days", e.g. "04/2024 3 1 8.5/0 g03=8,50".
            // Totals are printed as doubles with a dot, while day cells keep their stored text.
            QString t = u"%1 %2 %3 %4/%5"_s.arg(rs->valore(r, u"Peri"_s).toString())
                            .arg(rs->valore(r, u"CodDipendente"_s).toInt())
                            .arg(rs->valore(r, u"Codi"_s).toInt())
                            .arg(rs->valore(r, u"tVmor"_s).toDouble())
                            .arg(rs->valore(r, u"tVmgg"_s).toDouble());
            // Null cells are left out, so a day the file never carried does not appear in the line
            // at all.
            for (const QString& g : CampiGiorni())
                if (!rs->valore(r, g).isNull())
                    t += u' ' + g + u'=' + rs->valore(r, g).toString();
            righe << t;
        }
        return righe;
    }
    // The rows of one month only.
    QStringList mese(const QString& peri) const
    {
        // The ^ anchor means only lines that start with the period match.
        return archivio().filter(QRegularExpression(u'^' + QRegularExpression::escape(peri)));
    }

    // Archive 04 with workers' outside codes, and the employers database with employer 7's layout and code.
    void eroganteEsterno(const QVariant& n14, const QString& vasl = u"ABC12"_s)
    {
        // The workers' outside codes (s14) are: worker 3 is '1234', 42 is '77' and 43 is '0012'.
        // Layout 4 records name workers by these codes.
        creaTabella(PathARC04, Catalogo::ModelloArchivio(4), u"AnaDP"_s);
        esegui(cnARC04, u"INSERT INTO AnaDP (CodDipendente, s14) VALUES (3, '1234'), (42, '77'), (43, '0012')"_s);
        PathArchErog = QDir(dati_).filePath(u"ArchErog.mdb"_s);
        creaTabella(PathArchErog, u"ArchErog.mdb"_s, u"AnaErog"_s);
        cnErog = ApriConnessione(PathArchErog);
        ASSERT_TRUE(cnErog.aperta());
        // Employer 7 gets the given n14 and vasl. They are bound as parameters, so n14 may be a
        // Null QVariant, as in the dispatch test.
        esegui(cnErog, u"INSERT INTO AnaErog (Codice, n14, vasl) VALUES (7, ?, ?)"_s, {n14, vasl});
    }

    QString file_;
};

// --- Round trip ---------------------------------------------------------------------------------------------------

TEST_F(Importazione, AnExportedMonthComesBackAndExportsToTheSameBytes)
{
    // The archive's mark is read before the round trip and compared at the end.
    const quint32 marca = marca09Nuova();
    const Connessione cn = cn09();
    // Day 30's "0" is not exported, so after the import day 30 is Null. The other days come back
    // as "8,00", "8,50" and "0,05", which gives 16.55 hours.
    inserisciRiga(cn, u"04/2024"_s, 3, 1, {{1, u"8"_s}, {2, u"8,5"_s}, {3, u"0,05"_s}, {30, u"0"_s}});
    inserisciRiga(cn, u"04/2024"_s, 3, 5, {{4, u"F"_s}, {5, u"FE"_s}});
    inserisciRiga(cn, u"04/2024"_s, 42, 1, {{30, u"7,25"_s}});   // April's last day
    // The rows were inserted without totals, so they are recalculated before the export.
    ASSERT_TRUE(RicalcolaTotaliLU(cn, u"04/2024"_s, nullptr));
    const QString uscita = percorso(u"uscita"_s);
    ASSERT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita));
    const QString esportato = QDir(uscita).filePath(NomeFileLU(7, u"202404"_s));
    const QByteArray prima = leggi(esportato);
    // The exported file is moved to file_ before the import, so the second export can write afresh
    // without touching what was imported.
    ASSERT_TRUE(QFile::rename(esportato, file_));
    esegui(cn, u"DELETE FROM GesPresenzeLU WHERE Peri = '04/2024'"_s);
    const QStringList marzo = mese(u"03/2024"_s);
    Fake::messaggi().mostrati.clear();

    AvanzamentoFinto av;
    // The file holds 7 records: worker 3 days 1–3 and 4–5, worker 42 day 30, and worker 77 day 1.
    // Day 30's "0" gives no record. The progress bar ends at the same 7.
    const EsitoImportazione esito = ImportaPresenzeLU(7, file_, u"202404"_s, &av);
    EXPECT_EQ(esito.stato, Stato::Eseguita);
    EXPECT_EQ(esito.record, 7);
    EXPECT_EQ(esito.errori, 0);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().mostrati[0].testo, u"Operazioni eseguite."_s);
    EXPECT_EQ(Fake::messaggi().mostrati[0].titolo, u"Importazione Dati"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Informazione);
    EXPECT_EQ(av.eventi.first(), u"init 7 IMPORTAZIONE FILE PRESENZE 3"_s);
    EXPECT_EQ(av.eventi.last(), u"chiudi"_s);
    EXPECT_EQ(av.barraE, 7);

    // One row per reason per worker; days the file does not carry stay Null; totals recalculated.
    EXPECT_EQ(mese(u"04/2024"_s), (QStringList{
                                      u"04/2024 3 1 16.55/0 g01=8,00 g02=8,50 g03=0,05"_s,
                                      u"04/2024 3 5 0/2 g04=F g05=F"_s,
                                      u"04/2024 3 9 0/0"_s,
                                      u"04/2024 42 1 7.25/0 g30=7,25"_s,
                                      u"04/2024 42 5 0/0"_s,
                                      u"04/2024 42 9 0/0"_s,
                                      u"04/2024 77 1 3/0 g01=3,00"_s,
                                      u"04/2024 77 5 0/0"_s,
                                      u"04/2024 77 9 0/0"_s,
                                  }));
    // Deleting and importing April does not change March.
    EXPECT_EQ(mese(u"03/2024"_s), marzo);

    ASSERT_TRUE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita));
    // A second export of the imported month matches the first one byte for byte.
    EXPECT_EQ(leggi(esportato), prima);
    // An exchange import is the clerk's own work: the archive keeps its line of history.
    EXPECT_EQ(marca09(), marca);
}

// --- The exchange file, case by case ------------------------------------------------------------------------------

TEST_F(Importazione, ExchangeFileCases)
{
    // This is the good record: 3 April 2024, employer 7, worker 3, reason 01, hours 00008 and
    // hundredths 50, which become 8,50 on day 3.
    const QByteArray buono = recLU("20240403", "00007", "00003", sette, "01", "00008", "50");
    const QString domandaErogante8 = u"Il codice azienda del file di origine non coincide con quello selezionato.\n"
                                     "Codice erogante su file: 008\nSi desidera continuare ugualmente?"_s;
    const QString domandaSenzaErogante =
        u"Non è possibile effettuare il controllo di congruità del codice erogante per l'azienda selezionata.\n"
        "Si desidera continuare ugualmente?"_s;
    const QString domandaLunghezza =
        u"La lunghezza del file non corrisponde ad un multiplo della lunghezza del record standard!\n"
        "L'elaborazione continuerà ma i risultati potrebbero non essere attendibili.\n"
        "Si desidera continuare ugualmente?"_s;
    const QString eseguite = u"Operazioni eseguite."_s;
    const QString interrotta = u"Importazione interrotta."_s;
    const auto errori = [](int riga, const QString& campo) {
        return u"Si sono verificati degli errori di importazione\n"
               "a causa di incongruenza dei dati o di errori sul file di origine.\n"
               "Riga %1 del file di origine.\nCampo: %2"_s.arg(riga)
                   .arg(campo);
    };
    const QString importato = u"04/2024 3 1 8.5/0 g03=8,50"_s;

    struct Caso {
        const char* nome;
        QByteArray contenuto;
        QList<Servizi::Risposta> risposte;
        QStringList messaggi;
        Stato stato;
        QStringList aprile;   // empty: April as it was
    };
    using R = Servizi::Risposta;
    const QString mesePrima = u"Il periodo di riferimento non corrisponde a quello selezionato:\nSul file: 03/2024\n\n"
                              "Impossibile importare."_s;
    const Caso casi[] = {
        {"129 bytes", buono.left(129), {}, {}, Stato::NonImportato, {}},
        {"131 bytes, No", buono + " ", {R::No}, {domandaLunghezza}, Stato::NonImportato, {}},
        {"131 bytes, Yes",
         buono + " ",
         {R::Si},
         {domandaLunghezza, errori(2, u"lunghezza del record"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"employer 8, No",
         recLU("20240403", "00008", "00003", sette, "01", "00008", "50"),
         {R::No},
         {domandaErogante8, interrotta},
         Stato::Interrotta,
         {}},
        {"employer 8, Yes",
         recLU("20240403", "00008", "00003", sette, "01", "00008", "50"),
         {R::Si},
         {domandaErogante8, eseguite},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"blank employer",
         recLU("20240403", "     ", "00003", sette, "01", "00008", "50"),
         {R::Si},
         {domandaSenzaErogante, eseguite},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"March on the file",
         recLU("20240303", "00007", "00003", sette, "01", "00008", "50") + buono,
         {},
         {mesePrima, interrotta},
         Stato::Interrotta,
         {}},
        {"first date not a number",
         recLU("2024040X", "00007", "00003", sette, "01", "00008", "50") + buono,
         {},
         {errori(1, u"data"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"reason 00 is skipped",
         buono + recLU("20240404", "00007", "00003", sette, "00", "00008", "00"),
         {},
         {eseguite},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"letters in the hours",
         buono + recLU("20240404", "00007", "00003", sette, "01", "0000A", "00"),
         {},
         {errori(2, u"ore"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"reason not in TabCauPre",
         buono + recLU("20240404", "00007", "00003", sette, "02", "00008", "00"),
         {},
         {errori(2, u"causale"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"day 32",
         buono + recLU("20240432", "00007", "00003", sette, "01", "00008", "00"),
         {},
         {errori(2, u"data"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"day 00",
         buono + recLU("20240400", "00007", "00003", sette, "01", "00008", "00"),
         {},
         {errori(2, u"data"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"value wider than a cell",
         buono + recLU("20240404", "00007", "00003", sette, "01", "00100", "00"),
         {},
         {errori(2, u"ore"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"another month later on",
         buono + recLU("20240504", "00007", "00042", sette, "01", "00008", "00"),
         {},
         {errori(2, u"data"_s)},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"reason characters, blanks write nothing",
         recLU("20240401", "00007", "00003", "FE     ", "05", "00000", "00")
             + recLU("20240402", "00007", "00003", "  FERIE", "05", "00000", "00")
             + recLU("20240403", "00007", "00003", sette, "05", "00000", "00"),
         {},
         {eseguite},
         Stato::Eseguita,
         {u"04/2024 3 1 0/0"_s, u"04/2024 3 5 0/0 g01=FE g02=FERIE"_s, u"04/2024 3 9 0/0"_s}},
        {"a worker met again after another",
         buono + recLU("20240401", "00007", "00042", sette, "01", "00001", "00")
             + recLU("20240410", "00007", "00003", sette, "05", "00000", "05"),
         {},
         {eseguite},
         Stato::Eseguita,
         {importato, u"04/2024 3 5 0/0.05 g10=0,05"_s, u"04/2024 3 9 0/0"_s, u"04/2024 42 1 1/0 g01=1,00"_s,
          u"04/2024 42 5 0/0"_s, u"04/2024 42 9 0/0"_s}},
    };
    // April is snapshotted once. Each case restores the same single row for worker 77, so an April
    // that is left alone compares equal to this snapshot.
    const QStringList aprilePrima = mese(u"04/2024"_s);
    const QStringList marzo = mese(u"03/2024"_s);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case starts from the same archive.
        esegui(cn09(), u"DELETE FROM GesPresenzeLU WHERE Peri = '04/2024'"_s);
        inserisciRiga(cn09(), u"04/2024"_s, 77, 1, {{1, u"3"_s}}, 3, 0);
        Fake::messaggi().mostrati.clear();
        Fake::messaggi().risposte = c.risposte;
        scrivi(file_, c.contenuto);

        const EsitoImportazione esito = ImportaPresenzeLU(7, file_, u"202404"_s);
        EXPECT_EQ(esito.stato, c.stato);
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        EXPECT_TRUE(Fake::messaggi().risposte.isEmpty());
        EXPECT_EQ(mese(u"04/2024"_s), c.aprile.isEmpty() ? aprilePrima : c.aprile);
        EXPECT_EQ(mese(u"03/2024"_s), marzo);
        for (const auto& m : Fake::messaggi().mostrati) {
            // Boxes that end the import (errors, interrupted, done) carry the title "Importazione
            // Dati" and an Ok button. Questions have no title and Si/No buttons. The period
            // refusal has no title, the question icon and Ok. Only "done" uses the information
            // icon, and closing boxes and the length question use the warning icon.
            const bool chiusura = m.testo.startsWith(u"Si sono"_s) || m.testo == interrotta || m.testo == eseguite;
            const Servizi::Icona icona = m.testo == eseguite                       ? Servizi::Icona::Informazione
                                         : chiusura || m.testo == domandaLunghezza ? Servizi::Icona::Avviso
                                                                                   : Servizi::Icona::Domanda;
            EXPECT_EQ(m.icona, icona) << m.testo.toStdString();
            EXPECT_EQ(m.titolo, chiusura ? u"Importazione Dati"_s : QString()) << m.testo.toStdString();
            EXPECT_EQ(m.pulsanti, chiusura || m.testo == mesePrima ? Servizi::Pulsanti::Ok : Servizi::Pulsanti::SiNo)
                << m.testo.toStdString();
        }
    }
}

TEST_F(Importazione, ErrorsAreCountedAndTheFirstIsNamed)
{
    scrivi(file_, recLU("20240403", "00007", "00003", sette, "01", "00008", "50")
                      + recLU("20240404", "00007", "00003", sette, "01", "00008", "0X")
                      + recLU("20240405", "00007", "00003", sette, "33", "00008", "00"));
    const EsitoImportazione esito = ImportaPresenzeLU(7, file_, u"202404"_s);
    EXPECT_EQ(esito.errori, 2);
    EXPECT_EQ(esito.primaRigaErrata, 2);
    EXPECT_EQ(esito.campoErrato, u"centesimi"_s);
    // The exchange file's box does not count them; layout 3's does.
    EXPECT_FALSE(Fake::messaggi().ultimo().contains(u"Errori rilevati"_s));
}

// Something that is no file at the exchange file's name is said as such, and the month stays as it was; a FIFO is
// never opened (its reading would wait for a writer).
TEST_F(Importazione, AnExchangeFileThatIsNoFileIsSaidAsSuch)
{
    // Each case puts something that is not a regular file at file_. The import must fail with the
    // "Errore: 75" box that names what is there, and must leave the archive as it was.
    const struct Caso {
        const char* nome;
        std::function<bool(const QString&)> metti;
        QString alPosto;
    } casi[] = {
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, u"al suo posto c'è una cartella"_s},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
         u"al suo posto c'è un file speciale, non un file ordinario"_s},
        {"dangling link", [](const QString& p) { return QFile::link(p + u".manca"_s, p); },
         u"è un collegamento a un file che non esiste"_s},
    };
    const QStringList prima = archivio();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Both a file and a folder left by the previous case are cleared.
        QFile::remove(file_);
        QDir(file_).removeRecursively();
        ASSERT_TRUE(c.metti(file_));
        Fake::messaggi().mostrati.clear();
        EXPECT_EQ(ImportaPresenzeLU(7, file_, u"202404"_s).stato, Stato::Fallita);
        EXPECT_EQ(
            Fake::messaggi().testi(),
            QStringList{u"Errore: 75 - Impossibile usare il file %1: %2. Non è stato modificato nulla: chiedere "
                        u"all'ufficio di controllare che cosa occupa quel nome nella cartella, poi riprovare."_s.arg(
                            file_, c.alPosto)});
        EXPECT_EQ(archivio(), prima);
    }
}

// In a child process, run as another account: the import of the exchange file VARNEL_PROVA_FILE; prints "detto:"
// and its boxes.
TEST(FiglioImportazione, DISABLED_Importa)
{
    (void)ImportaPresenzeLU(7, qEnvironmentVariable("VARNEL_PROVA_FILE"), u"202404"_s);
    // The boxes are printed after "detto:" joined by '|', so the parent can find them in the
    // child's output. The DISABLED_ prefix keeps this test out of an ordinary run.
    std::printf("detto:%s\n", qPrintable(Fake::messaggi().testi().join(u'|')));
}

// An exchange file another clerk's account made and this one may not read: named, with what to do, not the
// system's bare "permission denied".
TEST_F(Importazione, AnExchangeFileClosedToThisAccountIsSaidAsSuch)
{
    QString perche;
    const AltroUtente altro = AltroUtente::prepara(&perche);
    // The test is skipped, with the reason, when no other account can be prepared.
    if (!altro)
        GTEST_SKIP() << perche.toStdString();
    scrivi(file_, recLU("20240403", "00007", "00003", sette, "01", "00008", "50"));
    // The folder is left open to every account, while the file can be read by its owner only.
    ASSERT_EQ(::chmod(QFile::encodeName(radice()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file_).constData(), 0600), 0);
    // The child test runs through the other account's launcher with the arguments shown, getting
    // the file's path and a TMPDIR inside the test folder.
    const EsitoFiglio figlio = EseguiFiglio(
        u"FiglioImportazione.DISABLED_Importa"_s, {{u"VARNEL_PROVA_FILE"_s, file_}, {u"TMPDIR"_s, radice()}},
        altro.lanciatore({u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s}), altro.programma());
    // The 6 is the length of "detto:". Only the rest of that line is compared with the
    // access-denied text.
    const qsizetype i = figlio.uscita.indexOf(u"detto:"_s);
    ASSERT_GE(i, 0) << figlio.uscita.toStdString();
    EXPECT_EQ(figlio.uscita.mid(i + 6).section(u'\n', 0, 0).toStdString(),
              (u"Errore: 75 - "_s + PermessiCondivisi::TestoAccessoNegato(file_)).toStdString());
}

// An attendance archive cut short (by one page, or to half): the month's import and the exchange file's export are
// refused in the words that name it and the ways out, and it stays byte for byte; no exchange file is written.
TEST_F(Importazione, AnArchiveCutShortIsNeitherReadNorWritten)
{
    scrivi(file_, recLU("20240403", "00007", "00003", sette, "01", "00008", "50"));
    const QString uscita = percorso(u"Uscita"_s);
    // One copy loses 4096 bytes from its end and the other is halved.
    for (const bool meta : {false, true}) {
        SCOPED_TRACE(meta);
        const QString archivio = percorso(meta ? u"meta.mdb"_s : u"pagina.mdb"_s);
        ASSERT_TRUE(QFile::copy(PathARC09, archivio));
        {
            QFile f(archivio);
            ASSERT_TRUE(f.resize(meta ? f.size() / 2 : f.size() - 4096));
        }
        // PathARC09 points at the damaged copy, and the scope guard puts the good path back even
        // when an ASSERT leaves the loop early.
        const QString sano = std::exchange(PathARC09, archivio);
        const auto rimetti = qScopeGuard([&] { PathARC09 = sano; });
        const QByteArray prima = leggi(archivio);
        const QStringList parole{TestoArchivioPresenzeDanneggiato(archivio)};

        Fake::messaggi().mostrati.clear();
        // The import and the export must each show exactly the one box from
        // TestoArchivioPresenzeDanneggiato.
        EXPECT_EQ(ImportaPresenzeLU(7, file_, u"202404"_s).stato, EsitoImportazione::Stato::Fallita);
        EXPECT_EQ(Fake::messaggi().testi(), parole);
        Fake::messaggi().mostrati.clear();
        EXPECT_FALSE(EsportaPresenzeLU(7, u"04/2024"_s, u"202404"_s, uscita));
        EXPECT_EQ(Fake::messaggi().testi(), parole);
        // The damaged copy is unchanged byte for byte, and no exchange file appears in the output
        // folder.
        EXPECT_EQ(leggi(archivio), prima);
        EXPECT_FALSE(QFileInfo::exists(QDir(uscita).filePath(NomeFileLU(7, u"202404"_s))));
    }
}

// --- All or nothing -------------------------------------------------------------------------------------------------

TEST_F(Importazione, AFailureMidwayOrInTheRecalculationLeavesTheArchiveAsItWas)
{
    const QByteArray file = recLU("20240403", "00007", "00003", sette, "01", "00008", "50")
                            + recLU("20240404", "00007", "00042", sette, "01", "00008", "00")
                            + recLU("20240410", "00007", "00042", sette, "01", "00008", "00")
                            + recLU("20240411", "00007", "00042", sette, "01", "00008", "00");
    scrivi(file_, file);
    const QStringList prima = archivio();

    esegui(cn09(), u"CREATE TRIGGER guasto BEFORE UPDATE OF g10 ON GesPresenzeLU "
                   "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"_s);
    AvanzamentoFinto av;
    EXPECT_EQ(ImportaPresenzeLU(7, file_, u"202404"_s, &av).stato, Stato::Fallita);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Errore: "_s));
    // The archive's refusal in the program's words, naming it; not the refusal's own text.
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Dati non ammessi dall'archivio %1. Dati non registrati."_s.arg(
        QDir::toNativeSeparators(cn09().percorso()))))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(Fake::messaggi().ultimo().contains(u"disco pieno"_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nRiga 3 del file di origine."_s));
    EXPECT_EQ(av.eventi.last(), u"chiudi"_s);
    EXPECT_EQ(archivio(), prima);

    esegui(cn09(), u"DROP TRIGGER guasto"_s);
    // This time the trigger fires only on tVmor, so every record is written and the recalculation
    // fails.
    esegui(cn09(), u"CREATE TRIGGER guasto BEFORE UPDATE OF tVmor ON GesPresenzeLU "
                   "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"_s);
    Fake::messaggi().mostrati.clear();
    // The box comes after the rollback: meanwhile another save could take the archive's write lock at once.
    std::optional<Esito> altroSalvataggio;
    // The hook runs while the box is shown. BEGIN IMMEDIATE on a second connection takes the
    // SQLite write lock, and it only succeeds if the import's transaction has already ended.
    Fake::messaggi().alMostrare = [&](const Servizi::Messaggio&) {
        Connessione altro = ApriConnessione(PathARC09);
        altroSalvataggio = altro.esegui(u"BEGIN IMMEDIATE"_s);
        // Only a probe: closing ends it as well.
        (void)altro.esegui(u"ROLLBACK"_s);
    };
    EXPECT_EQ(ImportaPresenzeLU(7, file_, u"202404"_s).stato, Stato::Fallita);
    // The hook is cleared so that later boxes do not open connections.
    Fake::messaggi().alMostrare = {};
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u") in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s));
    ASSERT_TRUE(altroSalvataggio);
    EXPECT_TRUE(*altroSalvataggio) << altroSalvataggio->descrizione().toStdString();
    EXPECT_EQ(archivio(), prima);
}

// Valid files of each layout are cut, shifted, filled with random bytes or sprinkled with digits.
// Whatever an import reports, it must either leave the archive unchanged or commit a whole April.
TEST_F(Importazione, TruncatedShiftedAndRandomFilesNeverLeaveAPartialMonth)
{
    // Layout 4 needs employer 7 with vasl "ABC12" and the workers' outside codes.
    eroganteEsterno(4);
    QByteArray lu;
    for (int d = 1; d <= 6; ++d)
        lu += recLU("20240403", "00007", QByteArray::number(d).rightJustified(5, '0').constData(), sette, "01", "00008",
                    "00");
    QByteArray t3;
    for (int d = 1; d <= 6; ++d)
        t3 += riga3(QByteArray::number(d).rightJustified(6, '0').constData(), "01", "08", "00", "240403");
    QByteArray t4;
    // The three layout 4 records use the outside codes 1234, 77 and 12.
    for (const char* dip : {"0001234", "0000077", "0000012"})
        t4 += rec4("ABC12 ", dip, "202404", "ORD    ", {{3, "000800"}});

    QRandomGenerator casuale(24);   // fixed seed: the same files every run
    // This makes n random bytes, each in 0–255.
    const auto casuali = [&casuale](qsizetype n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(casuale.bounded(256));
        return b;
    };
    const auto cifre = [&casuale](QByteArray b) {   // digits in random places, so that more fields read
        // About a third of the positions are overwritten with digits, so that more numeric fields
        // read as numbers.
        for (int i = 0; i < b.size() / 3; ++i)
            b[casuale.bounded(static_cast<int>(b.size()))] = static_cast<char>('0' + casuale.bounded(10));
        return b;
    };

    using Importa = EsitoImportazione (*)(short, const QString&, const QString&, Avanzamento*);
    // Each importer is paired with its valid file.
    const std::pair<Importa, QByteArray> tracciati[] = {
        {&ImportaPresenzeLU, lu}, {&ImportaTracciato3, t3}, {&ImportaTracciato4, t4}};
    for (const auto& [importa, valido] : tracciati) {
        QList<QByteArray> file;
        // The cuts fall just around each record length (129 and 131 for 130, 54 for 55, 322 for
        // 323), so every layout meets a partial last record.
        for (const int taglio : {1, 7, 54, 129, 131, 200, 322})
            file << valido.left(valido.size() - taglio);
        // Leading blanks, or dropped leading bytes, move every field boundary.
        for (const int spostamento : {1, 3, 17, 60})
            file << QByteArray(spostamento, ' ') + valido << valido.mid(spostamento);
        for (int i = 0; i < 12; ++i) {
            // The random files are 1 to 1499 bytes long.
            file << casuali(casuale.bounded(1, 1500));
            file << cifre(valido);
        }
        for (const QByteArray& contenuto : file) {
            const QStringList prima = archivio();
            scrivi(file_, contenuto);
            // Three Yes answers let any question continue. They are cleared afterwards so that an
            // unused answer does not reach the next file.
            Fake::messaggi().risposte = {Servizi::Risposta::Si, Servizi::Risposta::Si, Servizi::Risposta::Si};
            const EsitoImportazione esito = importa(7, file_, u"202404"_s, nullptr);
            Fake::messaggi().risposte.clear();
            const QStringList dopo = archivio();
            if (esito.stato != Stato::Eseguita) {
                EXPECT_EQ(dopo, prima);
                continue;
            }
            // Committed: only April changed, and every worker in it has a row per reason.
            EXPECT_EQ(dopo.filter(u"03/2024"_s), prima.filter(u"03/2024"_s));
            // Three reasons per worker mean April's row count is always a multiple of 3.
            EXPECT_EQ(mese(u"04/2024"_s).size() % 3, 0);
        }
    }
    // And each reader alone, on pieces of every length.
    for (int n = 0; n < 400; ++n) {
        const QByteArray b = casuali(n);
        (void)LettoreRecordLU(b).leggi();
        (void)LettoreRecordTipo3(b).leggi();
        (void)LettoreRecordTipo4(b).leggi();
    }
}

// --- Layout 3 -------------------------------------------------------------------------------------------------------

TEST_F(Importazione, Layout3FirstLineDecidesTheMonth)
{
    // Only the first line's yymmdd date decides the month. 240315 names March and gets the period
    // refusal. 24AB15 and 241315 do not read as a month and are only interrupted. 240415 imports.
    const QStringList aprilePrima = mese(u"04/2024"_s);
    struct Caso {
        const char* data;
        QStringList messaggi;
        Stato stato;
    };
    const Caso casi[] = {
        {"240315",
         {u"Il periodo di riferimento non corrisponde a quello selezionato:\nSul file: 03/2024\n\nImpossibile importare."_s,
          u"Importazione interrotta."_s},
         Stato::Interrotta},
        {"24AB15", {u"Importazione interrotta."_s}, Stato::Interrotta},
        {"241315", {u"Importazione interrotta."_s}, Stato::Interrotta},
        {"240415", {u"Operazioni eseguite."_s}, Stato::Eseguita},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.data);
        Fake::messaggi().mostrati.clear();
        // Worker 000003 with reason 01 and 08,00 hours on day 15 is stored as "8", without the
        // exchange file's ",00".
        scrivi(file_, riga3("000003", "01", "08", "00", c.data));
        EXPECT_EQ(ImportaTracciato3(7, file_, u"202404"_s).stato, c.stato);
        EXPECT_EQ(Fake::messaggi().testi(), c.messaggi);
        if (c.stato == Stato::Eseguita)
            EXPECT_EQ(mese(u"04/2024"_s),
                      (QStringList{u"04/2024 3 1 8/0 g15=8"_s, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}));
        else
            EXPECT_EQ(mese(u"04/2024"_s), aprilePrima);
    }
}

TEST_F(Importazione, Layout3AddsHoursAndCountsItsErrors)
{
    // Day 2 adds 4,00 and 3,50 to get 7,5. The reasons 02, 03 and 04 are not among 1, 5 and 9, so
    // each of them is an error. Day 5 adds 99,99 and 23,46, which gives 123,45 and does not fit,
    // so that line is an error too. The last line, with reason 00, adds nothing.
    scrivi(file_, riga3("000003", "01", "04", "00", "240402") + riga3("000003", "01", "03", "50", "240402")
                      + riga3("000003", "01", "00", "00", "240403") + riga3("000003", "02", "01", "00", "240404")
                      + riga3("000003", "03", "01", "00", "240404") + riga3("000003", "01", "99", "99", "240405")
                      + riga3("000003", "01", "23", "46", "240405") + riga3("000003", "04", "01", "00", "240404")
                      + riga3("000003", "00", "01", "00", "240404"));
    const EsitoImportazione esito = ImportaTracciato3(7, file_, u"202404"_s);
    EXPECT_EQ(esito.stato, Stato::Eseguita);
    EXPECT_EQ(esito.errori, 4);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si sono verificati degli errori di importazione\n"
                                         "a causa di incongruenza dei dati o di errori sul file di origine.\n"
                                         "Errori rilevati n. 4\n"
                                         "Riga 4 del file di origine.\nCampo: causale"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Importazione Dati"_s);
    // 4,00 and 3,50 give 7,5; zero hours still write 0; a sum of 123,45 does not fit the cell.
    EXPECT_EQ(mese(u"04/2024"_s), (QStringList{u"04/2024 3 1 107.49/0 g02=7,5 g03=0 g05=99,99"_s, u"04/2024 3 5 0/0"_s,
                                               u"04/2024 3 9 0/0"_s}));
}

TEST_F(Importazione, Layout3ErrorsOfTheUnknownReasons)
{
    scrivi(file_, riga3("000003", "01", "08", "00", "240401") + riga3("000003", "02", "08", "00", "240402")
                      + riga3("000003", "03", "08", "00", "240402") + riga3("000003", "04", "08", "00", "240402"));
    EXPECT_EQ(ImportaTracciato3(7, file_, u"202404"_s).errori, 3);
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"\nErrori rilevati n. 3\nRiga 2 del file di origine."_s));
}

// --- Layout 4 -------------------------------------------------------------------------------------------------------

TEST_F(Importazione, Layout4StoresDaysThroughTheOutsideCodes)
{
    eroganteEsterno(4);
    scrivi(file_, rec4("ABC12 ", "0001234", "202404", "ORD    ", {{1, "000805"}, {2, "000030"}, {3, "000000"}})
                      + rec4("ABC12 ", "77     ", "202404", " FER   ", {{10, "000100"}})
                      + rec4("ABC12 ", "0001234", "202404", "XYZ    ", {{4, "000800"}})
                      + rec4("ABC12 ", "12     ", "202404", "ORD    ", {{5, "010000"}})
                      + rec4("ABC12 ", "99     ", "202404", "ORD    ", {{6, "000800"}})
                      // Another month: one error, however many days it carries.
                      + rec4("ABC12 ", "77     ", "202405", "ORD    ", {{6, "000800"}, {7, "000800"}}));
    const EsitoImportazione esito = ImportaTracciato4(7, file_, u"202404"_s);
    EXPECT_EQ(esito.stato, Stato::Eseguita);
    EXPECT_EQ(esito.errori, 4);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Si sono verificati degli errori di importazione\n"
                                         "a causa di incongruenza dei dati o di errori sul file di origine.\n"
                                         "Riga 3 del file di origine.\nCampo: causale"_s);
    EXPECT_EQ(mese(u"04/2024"_s),
              (QStringList{u"04/2024 3 1 8.35/0 g01=8,05 g02=0,30"_s, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s,
                           u"04/2024 42 1 0/0"_s, u"04/2024 42 5 0/1 g10=1,00"_s, u"04/2024 42 9 0/0"_s}));
}

TEST_F(Importazione, Layout4LengthEmployerAndMonthChecks)
{
    eroganteEsterno(4);
    const QByteArray buono = rec4("ABC12 ", "0001234", "202404", "ORD    ", {{1, "000800"}});
    const QStringList aprilePrima = mese(u"04/2024"_s);

    // At 322 bytes, one byte short of a record, nothing is imported and no box is shown.
    scrivi(file_, buono.left(322));
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).stato, Stato::NonImportato);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    scrivi(file_, buono + " ");
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).stato, Stato::NonImportato);
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"La lunghezza del file non corrisponde ad un multiplo della lunghezza del record "
                          "standard!\nL'elaborazione continuerà ma i risultati potrebbero non essere attendibili.\n"
                          "Si desidera continuare ugualmente?"_s});

    Fake::messaggi().mostrati.clear();
    // The employer on the file, "XY9   ", differs from vasl "ABC12". The question quotes both, and
    // No interrupts the import.
    scrivi(file_, rec4("XY9   ", "0001234", "202404", "ORD    "));
    Fake::messaggi().rispondi(Servizi::Risposta::No);
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).stato, Stato::Interrotta);
    EXPECT_EQ(Fake::messaggi().testi(),
              (QStringList{u"Il codice azienda del file di origine non coincide con quello selezionato.\n"
                           "Codice esterno erogante: ABC12\nCodice erogante su file: XY9   \n\n"
                           "Si desidera continuare ugualmente?"_s,
                           u"Importazione interrotta."_s}));

    Fake::messaggi().mostrati.clear();
    scrivi(file_, rec4("ABC12 ", "0001234", "202403", "ORD    "));
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).stato, Stato::Interrotta);
    EXPECT_EQ(Fake::messaggi().mostrati.first().testo,
              u"Il periodo di riferimento non corrisponde a quello selezionato:\nSul file: 03/2024\n\n"
              "Impossibile importare."_s);
    EXPECT_EQ(mese(u"04/2024"_s), aprilePrima);

    // A day entry that does not read, or is wider than a cell, is a record error: nothing of the record stays.
    Fake::messaggi().mostrati.clear();
    scrivi(file_, buono + rec4("ABC12 ", "77     ", "202404", "ORD    ", {{2, "000800"}, {3, "00A800"}})
                      + rec4("ABC12 ", "77     ", "202404", "ORD    ", {{2, "000800"}, {4, "010000"}}));
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).errori, 2);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"Riga 2 del file di origine.\nCampo: giorno 03"_s));
    EXPECT_EQ(mese(u"04/2024"_s).first(), u"04/2024 3 1 8/0 g01=8,00"_s);

    // Without the employer's row nothing is imported and nothing is shown.
    esegui(cnErog, u"DELETE FROM AnaErog"_s);
    Fake::messaggi().mostrati.clear();
    const QStringList tutto = archivio();
    scrivi(file_, buono);
    EXPECT_EQ(ImportaTracciato4(7, file_, u"202404"_s).stato, Stato::NonImportato);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_EQ(archivio(), tutto);
}

// --- Days past the end of the month -------------------------------------------------------------------------------

// Day 31 names a column of every month: of April, or February's 30, only the file says it. Such a day is refused
// like any other bad day, and nothing of it is stored (layout 4 carries the month in one record: only that day).
TEST_F(Importazione, ADayPastTheEndOfTheMonthIsRefused)
{
    // Layout 4 needs the employer and the outside codes.
    eroganteEsterno(4);
    using Importa = EsitoImportazione (*)(short, const QString&, const QString&, Avanzamento*);
    const struct {
        const char* nome;
        Importa importa;
        QString periodo;
        QByteArray contenuto;
        int errori, primaRiga;
        QString campo;
        QStringList mese;
    } casi[] = {
        {"exchange file, 31 April",
         ImportaPresenzeLU,
         u"202404"_s,
         recLU("20240403", "00007", "00003", sette, "01", "00008", "50")
             + recLU("20240431", "00007", "00003", sette, "01", "00008", "00"),
         1,
         2,
         u"data"_s,
         {u"04/2024 3 1 8.5/0 g03=8,50"_s, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"exchange file, 30 February of a leap year",
         ImportaPresenzeLU,
         u"202402"_s,
         recLU("20240229", "00007", "00003", sette, "01", "00008", "00")
             + recLU("20240230", "00007", "00003", "FE     ", "05", "00000", "00"),
         1,
         2,
         u"data"_s,
         {u"02/2024 3 1 8/0 g29=8,00"_s, u"02/2024 3 5 0/0"_s, u"02/2024 3 9 0/0"_s}},
        {"layout 3, 31 April",
         ImportaTracciato3,
         u"202404"_s,
         riga3("000003", "01", "08", "00", "240415") + riga3("000003", "01", "02", "00", "240431"),
         1,
         2,
         u"data"_s,
         {u"04/2024 3 1 8/0 g15=8"_s, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"layout 3, 29 February of another year",
         ImportaTracciato3,
         u"202302"_s,
         riga3("000003", "01", "08", "00", "230228") + riga3("000003", "01", "02", "00", "230229"),
         1,
         2,
         u"data"_s,
         {u"02/2023 3 1 8/0 g28=8"_s, u"02/2023 3 5 0/0"_s, u"02/2023 3 9 0/0"_s}},
        {"layout 4, 31 April",
         ImportaTracciato4,
         u"202404"_s,
         rec4("ABC12 ", "0001234", "202404", "ORD    ", {{1, "000800"}, {31, "000800"}}),
         1,
         1,
         u"giorno 31"_s,
         {u"04/2024 3 1 8/0 g01=8,00"_s, u"04/2024 3 5 0/0"_s, u"04/2024 3 9 0/0"_s}},
        {"layout 4, February: 30 and 31 refused, 29 and an empty 31 not",
         ImportaTracciato4,
         u"202402"_s,
         rec4("ABC12 ", "0001234", "202402", "ORD    ", {{29, "000800"}, {30, "000100"}, {31, "000200"}})
             + rec4("ABC12 ", "77     ", "202402", "ORD    ", {{2, "000400"}}),
         2,
         1,
         u"giorno 30"_s,
         {u"02/2024 3 1 8/0 g29=8,00"_s, u"02/2024 3 5 0/0"_s, u"02/2024 3 9 0/0"_s, u"02/2024 42 1 4/0 g02=4,00"_s,
          u"02/2024 42 5 0/0"_s, u"02/2024 42 9 0/0"_s}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        scrivi(file_, c.contenuto);
        const EsitoImportazione esito = c.importa(7, file_, c.periodo, nullptr);
        EXPECT_EQ(esito.stato, Stato::Eseguita);
        EXPECT_EQ(esito.errori, c.errori);
        EXPECT_EQ(esito.primaRigaErrata, c.primaRiga);
        EXPECT_EQ(esito.campoErrato, c.campo);
        EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Si sono verificati degli errori di importazione"_s))
            << Fake::messaggi().ultimo().toStdString();
        // "202404" becomes "04/2024" through its last two characters, a slash and its first four.
        EXPECT_EQ(mese(c.periodo.right(2) + u'/' + c.periodo.left(4)), c.mese);
    }
}

// A file of which nothing can be stored leaves the month typed before as it was, in every layout, and says that
// nothing was imported (with the errors that kept it out, if any).
TEST_F(Importazione, AFileOfWhichNothingIsStoredLeavesTheMonthAsItWas)
{
    // Each file has nothing storable. The result is NessunDato, with one box that says the month
    // was not changed and quotes the first error when there is one.
    eroganteEsterno(4);
    const QString nessuno = u"Nessun dato importato: nessun record del file è stato memorizzato.\n"
                            "I dati del mese 04/2024 non sono stati modificati."_s;
    const QString errori = u"\n\nSi sono verificati degli errori di importazione\n"
                           "a causa di incongruenza dei dati o di errori sul file di origine.\n"_s;
    using Importa = EsitoImportazione (*)(short, const QString&, const QString&, Avanzamento*);
    const struct {
        const char* nome;
        Importa importa;
        QByteArray contenuto;
        QString messaggio;
    } casi[] = {
        {"exchange file, only 31 April", ImportaPresenzeLU,
         recLU("20240431", "00007", "00003", sette, "01", "00008", "00"),
         nessuno + errori + u"Riga 1 del file di origine.\nCampo: data"_s},
        {"exchange file, only reasons without a row", ImportaPresenzeLU,
         recLU("20240402", "00007", "00003", sette, "02", "00008", "00")
             + recLU("20240403", "00007", "00003", sette, "01", "00008", "0X"),
         nessuno + errori + u"Riga 1 del file di origine.\nCampo: causale"_s},
        {"exchange file, only reason 00", ImportaPresenzeLU,
         recLU("20240402", "00007", "00003", sette, "00", "00008", "00"), nessuno},
        {"layout 3, only 31 April", ImportaTracciato3, riga3("000003", "01", "08", "00", "240431"),
         nessuno + errori + u"Errori rilevati n. 1\nRiga 1 del file di origine.\nCampo: data"_s},
        {"layout 4, only 31 April", ImportaTracciato4,
         rec4("ABC12 ", "0001234", "202404", "ORD    ", {{31, "000800"}}),
         nessuno + errori + u"Riga 1 del file di origine.\nCampo: giorno 31"_s},
        {"layout 4, an unknown worker", ImportaTracciato4,
         rec4("ABC12 ", "99     ", "202404", "ORD    ", {{2, "000800"}}),
         nessuno + errori + u"Riga 1 del file di origine.\nCampo: percipiente"_s},
    };
    const QStringList aprile = mese(u"04/2024"_s);
    // The check needs an April that is not empty, so that "left as it was" cannot pass vacuously.
    ASSERT_FALSE(aprile.isEmpty());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Fake::messaggi().mostrati.clear();
        scrivi(file_, c.contenuto);
        const EsitoImportazione esito = c.importa(7, file_, u"202404"_s, nullptr);
        // Even when errors occurred, a file with nothing stored reports NessunDato and not
        // Eseguita.
        EXPECT_EQ(esito.stato, Stato::NessunDato);
        EXPECT_EQ(Fake::messaggi().testi(), QStringList{c.messaggio});
        if (!Fake::messaggi().mostrati.isEmpty()) {
            EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Importazione Dati"_s);
            EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Avviso);
        }
        EXPECT_EQ(mese(u"04/2024"_s), aprile);
    }
}

// Cells stored before the imports refused them (April's 31st, a February's 29th to 31st) name no day: the export
// writes no record of them, so that its file comes back without an error, and the recalculation leaves them out of
// the totals stored before with them; nothing stored is deleted.
TEST_F(Importazione, DaysPastTheMonthsEndNeverCount)
{
    const Connessione cn = cn09();
    const struct {
        const char* nome;
        QString peri;
        int codi;
        QMap<int, QVariant> giorni;
        double ore, gg;          // stored with the days past the end
        QStringList record;      // date and reason of each record exported
        QString dopo;            // the row once recalculated
    } casi[] = {
        {"April", u"04/2023"_s, 1, {{30, u"8"_s}, {31, u"8"_s}}, 16, 0, {u"20230430 01"_s},
         u"04/2023 3 1 8/0 g30=8 g31=8"_s},
        {"a reason character on April's 31st", u"04/2023"_s, 5, {{1, u"F"_s}, {31, u"F"_s}}, 0, 2,
         {u"20230401 05"_s}, u"04/2023 3 5 0/1 g01=F g31=F"_s},
        {"February", u"02/2023"_s, 1, {{28, u"8"_s}, {29, u"8"_s}, {30, u"7"_s}, {31, u"-1"_s}}, 22, 0,
         {u"20230228 01"_s}, u"02/2023 3 1 8/0 g28=8 g29=8 g30=7 g31=-1"_s},
        {"February of a leap year", u"02/2024"_s, 1, {{29, u"8"_s}, {30, u"8"_s}}, 16, 0, {u"20240229 01"_s},
         u"02/2024 3 1 8/0 g29=8 g30=8"_s},
    };
    // The rows are stored with cells past the month's end and with totals that count them: April
    // 2023 has 16 hours from days 30 and 31.
    for (const auto& c : casi)
        inserisciRiga(cn, c.peri, 3, c.codi, c.giorni, c.ore, c.gg);
    const QString uscita = percorso(u"uscita"_s);
    for (const QString& peri : {u"04/2023"_s, u"02/2023"_s, u"02/2024"_s}) {
        SCOPED_TRACE(peri.toStdString());
        // "04/2023" becomes "202304".
        const QString aaaamm = peri.right(4) + peri.left(2);
        ASSERT_TRUE(EsportaPresenzeLU(7, peri, aaaamm, uscita));
        const QByteArray file = leggi(QDir(uscita).filePath(NomeFileLU(7, aaaamm)));
        QStringList record, attesi;
        // Each record is read at TracciatoLU::Lunghezza steps, taking the 8-byte date and the
        // reason at offset 25, which is 8 + 5 + 5 + 7.
        for (qsizetype i = 0; i + TracciatoLU::Lunghezza <= file.size(); i += TracciatoLU::Lunghezza)
            record << QString::fromLatin1(file.mid(i, 8) + ' ' + file.mid(i + 25, 2));
        for (const auto& c : casi)
            if (c.peri == peri)
                attesi << c.record;
        EXPECT_EQ(record, attesi);

        // The file comes back without errors.
        scrivi(file_, file);
        // The month is deleted and then imported to check for zero errors. It is then deleted
        // again and the original rows are put back, cells past the end included, before
        // recalculating.
        const QStringList prima = mese(peri);
        esegui(cn, u"DELETE FROM GesPresenzeLU WHERE Peri = ?"_s, {peri});
        EXPECT_EQ(ImportaPresenzeLU(7, file_, aaaamm, nullptr).errori, 0);
        esegui(cn, u"DELETE FROM GesPresenzeLU WHERE Peri = ?"_s, {peri});
        for (const auto& c : casi)
            if (c.peri == peri)
                inserisciRiga(cn, c.peri, 3, c.codi, c.giorni, c.ore, c.gg);
        ASSERT_EQ(mese(peri), prima);

        // The recalculation keeps the stored cells but counts only real days. February 2023's 22 =
        // 8+8+7−1 becomes 8, from the 28th alone.
        ASSERT_TRUE(RicalcolaTotaliLU(cn, peri, nullptr));
        QStringList dopo;
        for (const auto& c : casi)
            if (c.peri == peri)
                dopo << c.dopo;
        EXPECT_EQ(mese(peri), dopo);
    }
}

// --- Dispatch -------------------------------------------------------------------------------------------------------

TEST_F(Importazione, DispatchByTheEmployersLayout)
{
    // Employer 7 starts with n14 0 and an empty vasl. Each case then sets only n14.
    eroganteEsterno(0, QString());
    // Long enough for every layout, a whole number of 130- and 323-byte records but not of 55-byte lines: each
    // import shows a different first box.
    scrivi(file_, QByteArray(130 * 323, ' '));
    struct Caso {
        QVariant n14;
        QString primo;
    };
    // With 0 or Null for n14, the box says no layout is set. The values 2, 3 and 4 show the first
    // box of the exchange file, layout 3 and layout 4 respectively. For 1, 5 and 6 no box is
    // shown.
    const Caso casi[] = {
        {0, u"Per l'erogante 007 non è stato specificato nessun tracciato di importazione!\n"
            "Vedere apposita sezione in anagrafica eroganti."_s},
        {QVariant(QMetaType::fromType<int>()), u"Per l'erogante 007 non è stato specificato nessun tracciato di "
                                               "importazione!\nVedere apposita sezione in anagrafica eroganti."_s},
        {1, QString()},
        {2, u"Non è possibile effettuare il controllo di congruità del codice erogante per l'azienda selezionata.\n"
            "Si desidera continuare ugualmente?"_s},
        {3, u"La lunghezza del file non corrisponde ad un multiplo della lunghezza del record standard!\n"
            "L'elaborazione continuerà ma i risultati potrebbero non essere attendibili.\n"
            "Si desidera continuare ugualmente?"_s},
        {4, u"Nessun dato importato: nessun record del file è stato memorizzato.\n"
            "I dati del mese 04/2024 non sono stati modificati.\n\n"
            "Si sono verificati degli errori di importazione\n"
            "a causa di incongruenza dei dati o di errori sul file di origine.\nRiga 1 del file di origine.\n"
            "Campo: mese"_s},
        {5, QString()},
        {6, QString()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.n14.toString().toStdString());
        // Every employer row gets the case's n14.
        esegui(cnErog, u"UPDATE AnaErog SET n14 = ?"_s, {c.n14});
        Fake::messaggi().mostrati.clear();
        // A single No stops at the first question, so only the first box is compared.
        Fake::messaggi().risposte = {Servizi::Risposta::No};
        ImportaDatiGP(7, file_, u"202404"_s);
        EXPECT_EQ(Fake::messaggi().mostrati.isEmpty() ? QString() : Fake::messaggi().mostrati.first().testo, c.primo);
        if (c.primo.startsWith(u"Per l'erogante"_s)) {
            // The "no layout" box carries its own title.
            EXPECT_EQ(Fake::messaggi().mostrati.first().titolo, u"Importazione dati da file esterno"_s);
        }
    }
    Fake::messaggi().risposte.clear();

    // An employer without a row: nothing at all.
    Fake::messaggi().mostrati.clear();
    // Employer 8 has no row, so nothing is imported and nothing is shown.
    EXPECT_EQ(ImportaDatiGP(8, file_, u"202404"_s).stato, Stato::NonImportato);
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());

    // A failure reading the employer.
    cnErog.chiudi();
    // With the employers connection closed, reading employer 7 fails, and the single box names
    // ImportaDatiGP.
    ImportaDatiGP(7, file_, u"202404"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().startsWith(u"Error "_s));
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u") in procedure ImportaDatiGP of Modulo MainGesPre"_s));
}
