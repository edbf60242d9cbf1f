// Benchmark, not a test: exchange files of 100, 1,000 and 10,000 workers for one month (10 reasons in TabCauPre, 22
// days of hours and 2 days of holiday each: 1,000, 10,000 and 100,000 rows, 2,400 to 240,000 records) imported
// into an archive that already holds the month (ImportaPresenzeLU: one transaction with the totals
// recalculation), each against its limit in the same run: the file read record by record and the same statements
// through the raw SQLite C API (the month's DELETE, one INSERT per worker and reason, one UPDATE of a day cell per
// record), the totals by one SQL UPDATE, in one transaction. Program and limit alternate in each round; the ratios
// are medians of the rounds.
// Run: ninja -C build bench_importa && build/bin/bench_importa [rounds, default 5]

#include "ArchiviProva.h"
#include "BenchMisure.h"
#include "attendance/ImportaPresenze.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using Bench::fallisce;
using Bench::misura;

namespace {

// Each worker has one row per reason, so the rows number ten times the workers.
constexpr int Causali = 10;

// Reads n ASCII digits as a decimal number with no checks; for example, "0042" with n = 4 gives
// 42.
int numero(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

void importaDiretto(const QString& percorso09, const QString& percorso04, const QString& file)
{
    std::FILE* f = std::fopen(QFile::encodeName(file).constData(), "rb");
    if (!f)
        fallisce(u"fopen "_s + file);
    Bench::Sqlite db(percorso09);
    // ATTACH must come before BEGIN, because SQLite refuses to attach a database inside a
    // transaction; the DETACH likewise follows the COMMIT.
    Bench::attacca04(db, percorso04);
    db.esegui("BEGIN");
    // Clears the stored month first, as the import replaces it.
    db.esegui("DELETE FROM GesPresenzeLU WHERE Peri = '04/2024'");
    sqlite3_stmt* inserisci = db.prepara("INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi) VALUES (?, ?, ?)");
    // A column name cannot be bound as a parameter, so one UPDATE is prepared for each of the 31
    // day columns and picked by the record's day.
    std::array<sqlite3_stmt*, 31> celle{};
    for (int g = 1; g <= 31; ++g)
        celle[static_cast<std::size_t>(g - 1)] =
            db.prepara("UPDATE GesPresenzeLU SET g" + QByteArray(g < 10 ? "0" : "") + QByteArray::number(g)
                       + " = ? WHERE Peri = ? AND CodDipendente = ? AND Codi = ?");
    char r[TracciatoLU::Lunghezza];
    int ultimo = 0;
    char testo[16];
    // Reads fixed-length records; a short read at the end of the file stops the loop.
    while (std::fread(r, 1, sizeof r, f) == sizeof r) {
        // These are fixed field offsets in the record: day at 6 (2 digits), worker at 13 (5),
        // reason at 25 (2), hours at 27 (5) and hundredths at 32 (2).
        const int giorno = numero(r + 6, 2), dip = numero(r + 13, 5), codi = numero(r + 25, 2);
        const int ore = numero(r + 27, 5), centesimi = numero(r + 32, 2);
        // The first record of each new worker inserts that worker's rows for reasons 1..10. This
        // depends on a worker's records being consecutive, as main writes them.
        if (dip != ultimo) {
            ultimo = dip;
            for (int c = 1; c <= Causali; ++c) {
                sqlite3_bind_text(inserisci, 1, "04/2024", 7, SQLITE_STATIC);
                sqlite3_bind_int(inserisci, 2, dip);
                sqlite3_bind_int(inserisci, 3, c);
                db.passo(inserisci);
            }
        }
        // The cell is either hours and hundredths with a decimal comma, such as ore 8 with
        // centesimi 50 giving "8,50" (n = 4), or the single character at offset 18.
        int n = 0;
        if (ore != 0 || centesimi != 0)
            n = std::snprintf(testo, sizeof testo, "%d,%02d", ore, centesimi);
        else
            testo[n++] = r[18];
        sqlite3_stmt* st = celle[static_cast<std::size_t>(giorno - 1)];
        // SQLITE_TRANSIENT makes SQLite copy the text, because the buffer is overwritten by the
        // next record.
        sqlite3_bind_text(st, 1, testo, n, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, "04/2024", 7, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, dip);
        sqlite3_bind_int(st, 4, codi);
        db.passo(st);
    }
    std::fclose(f);
    for (sqlite3_stmt* st : celle)
        sqlite3_finalize(st);
    sqlite3_finalize(inserisci);
    // The totals are recomputed in the same transaction before COMMIT, as the program does.
    db.esegui(Bench::sqlRicalcolo("04/2024").constData());
    db.esegui("COMMIT");
    db.esegui("DETACH DATABASE a04");
}

// The month already there, one row per worker: the import replaces it.
void meseMemorizzato(const QString& percorso, int lavoratori)
{
    // creaArchivio09 replaces any file already there. Each worker then gets one row of reason 1
    // with "8" on day 1.
    ArchiviProva::creaArchivio09(percorso);
    Connessione cn = ApriConnessione(percorso);
    Transazione tr(cn);
    for (int d = 1; d <= lavoratori; ++d)
        ArchiviProva::inserisciRiga(cn, u"04/2024"_s, d, 1, {{1, u"8"_s}});
    if (const Esito e = tr.commit(); !e)
        fallisce(e.descrizione());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);
    // The number of rounds comes from the first argument, with at least 1; "0" or text that is not
    // a number also gives 1.
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Records the load before any work, for comparison with the load at the end.
    const QString caricoIniziale = Bench::carico();

    QTemporaryDir dir;
    DirDati = dir.path();
    CodErogConnesso = 1;
    PathARC04 = PercorsoArchivio(1, 4);
    ArchiviProva::creaArchivio04(PathARC04);
    cnARC04 = ApriConnessione(PathARC04);
    // Reason 5 counts days only (vmor 0, vmgg 5, significant character "F"). Each other reason
    // counts hours, with vmor equal to its code.
    for (int c = 1; c <= Causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c == 5 ? 0 : c;
        r.vmgg = c == 5 ? c : 0;
        r.cagg = c == 5 ? u"F"_s : QString();
        ArchiviProva::inserisci(cnARC04, r);
    }

    const QList<int> misure = {1000, 10000, 100000};
    QMap<int, QString> files;
    QMap<int, int> records;
    for (const int righe : misure) {
        // For example, 1,000 rows / 10 reasons gives 100 workers.
        const int lavoratori = righe / Causali;
        // The row count prefixes the file name, so the three files do not collide.
        const QString percorso = QDir(dir.path()).filePath(u"%1-%2"_s.arg(righe).arg(NomeFileLU(1, u"202404"_s)));
        QFile file(percorso);
        if (!file.open(QIODevice::WriteOnly))
            fallisce(u"cannot write "_s + percorso);
        // Each worker gets 24 records. Days 1..22 are hours under reasons 1..4 (1 + g % 4), with
        // "00" hundredths on odd days and "50" on even days. Days 23 and 24 are reason 5 with "F".
        // For example, 100 workers make 2,400 records.
        for (int d = 1; d <= lavoratori; ++d)
            for (int g = 1; g <= 24; ++g) {
                TracciatoLU r;
                r.data = u"202404%1"_s.arg(g, 2, 10, QChar(u'0'));
                r.codErog = 1;
                r.codDipendente = d;
                if (g <= 22) {
                    r.codi = 1 + g % 4;
                    r.ore = 8;
                    r.centesimi = g % 2 ? u"00"_s : u"50"_s;
                } else {
                    r.codi = 5;
                    r.carattere = u"F"_s;
                }
                file.write(*r.record());
                ++records[righe];
            }
        files[righe] = percorso;
    }

    // A soglia of 0 sets no goal, so no ratio is ever marked ABOVE.
    Bench::Confronto importazione{u"ImportaPresenzeLU"_s,
                                  u"the file read and the same statements through the C API, the totals by one SQL "
                                  "UPDATE"_s,
                                  0, {}, {}};
    int n = 0;
    bool uguali = true;
    for (int giro = 1; giro <= giri; ++giro) {
        for (const int righe : misure) {
            // Every round and size gets a new, identical pair of archives, so the program and the
            // limit both start from the same stored month.
            const QString p = QDir(dir.path()).filePath(u"p%1.mdb"_s.arg(++n));
            const QString d = QDir(dir.path()).filePath(u"d%1.mdb"_s.arg(n));
            meseMemorizzato(p, righe / Causali);
            meseMemorizzato(d, righe / Causali);
            // PathARC09 is pointed at the program's copy before it runs; the limit is given its
            // own path directly.
            PathARC09 = p;
            EsitoImportazione esito;
            const auto programma = [&] { esito = ImportaPresenzeLU(1, files.value(righe), u"202404"_s); };
            const auto diretto = [&] { importaDiretto(d, PathARC04, files.value(righe)); };
            Bench::Tempo tp, td;
            // The order alternates between rounds, so neither side always runs first.
            if (giro % 2 == 1) {
                tp = misura(programma);
                td = misura(diretto);
            } else {
                td = misura(diretto);
                tp = misura(programma);
            }
            // The result is checked after both are timed, so the check is not counted in either
            // time.
            if (esito.stato != EsitoImportazione::Stato::Eseguita || esito.errori != 0)
                fallisce(u"ImportaPresenzeLU failed"_s);
            importazione.aggiungi(righe, tp, td);
            // Rows and totals are compared over all columns in the first round only.
            if (giro == 1) {
                uguali = uguali && Bench::differenze(p, d) == 0;
            }
            QFile::remove(p);
            QFile::remove(d);
        }
    }
    cnARC04.chiudi();

    out << u"Program / limit in the same run, median of %1 interleaved rounds (load average %2 at the start, %3 at the "
           "end); elapsed time, then processor time:\n"_s.arg(giri).arg(caricoIniziale, Bench::carico());
    importazione.stampa(out);
    // The rate uses the median elapsed time of the program; for example, 2,400 records in 12 ms
    // gives 200,000 records/s.
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        QList<double> ms;
        for (const Bench::Tempo& t : importazione.programma.value(it.key()))
            ms << t.trascorso;
        out << u"  %1 rows: %2 records, %3 records/s\n"_s.arg(it.key()).arg(it.value())
                   .arg(qRound64(it.value() * 1000.0 / Bench::mediana(ms)));
    }
    out << u"Rows and totals of the program and of the limit: "_s << (uguali ? u"the same"_s : u"DIFFERENT"_s) << u'\n';
    out.flush();
    // The exit status is 1 when the program's rows differ from the limit's.
    return uguali ? 0 : 1;
}
