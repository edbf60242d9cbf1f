// Benchmark, not a test: the schema of the monthly window (20 reasons, half of them with days) saved into 50, 500
// and 5,000 workers (1,000, 10,000 and 100,000 rows) as the window's multiple save does it (SalvaPresenzeMese: the
// ceased-worker check, the rows, the month's totals recalculated, one transaction), by full replace into an empty
// month and by partial replace over the stored month, each against its limit in the same run: the same statements
// through the raw SQLite C API (one DELETE per worker and one INSERT per row; the partial replace's UPDATE of the
// filled days, or its insert of a missing row, per row) and the totals by one SQL UPDATE, in one transaction.
// Program and limit alternate in each round; the ratios are medians of the rounds.
// Run: ninja -C build bench_salva_multiplo && build/bin/bench_salva_multiplo [rounds, default 5]

#include "ArchiviDP.h"
#include "ArchiviProva.h"
#include "BenchMisure.h"
#include "attendance/MainGesPre.h"
#include "attendance/SalvaPresenze.h"
#include "data/Database.h"
#include "platform/Servizi.h"
#include "support/MessaggiConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;
using Bench::fallisce;
using Bench::misura;

namespace {

constexpr int Causali = 20;

// The cells of a schema row in UTF-8, an empty day as "0", and the days it fills.
struct RigaC {
    int codi;
    QList<QByteArray> celle;
    QList<int> piene;
};

// The same statements as the save, through the C API: full replace (one DELETE per worker, one INSERT per row)
// or partial replace (per row the UPDATE of its filled days, or the insert of the row when it is missing), then
// the totals by one UPDATE.
void salvaDiretto(const QString& percorso09, const QString& percorso04, const QList<RigaC>& schema, int lavoratori,
                  bool parziale)
{
    Bench::Sqlite db(percorso09);
    Bench::attacca04(db, percorso04);
    db.esegui("BEGIN");
    if (!parziale) {
        sqlite3_stmt* cancella = db.prepara("DELETE FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ?");
        sqlite3_stmt* inserisci = db.prepara(Bench::sqlInserimento());
        for (int d = 1; d <= lavoratori; ++d) {
            sqlite3_bind_int(cancella, 1, d);
            sqlite3_bind_text(cancella, 2, "04/2024", 7, SQLITE_STATIC);
            db.passo(cancella);
            for (const RigaC& r : schema) {
                sqlite3_bind_text(inserisci, 1, "04/2024", 7, SQLITE_STATIC);
                sqlite3_bind_int(inserisci, 2, d);
                sqlite3_bind_int(inserisci, 3, r.codi);
                sqlite3_bind_double(inserisci, 4, 0.0);
                sqlite3_bind_double(inserisci, 5, 0.0);
                for (int g = 0; g < 31; ++g)
                    sqlite3_bind_text(inserisci, 6 + g, r.celle.at(g).constData(), static_cast<int>(r.celle.at(g).size()),
                                      SQLITE_STATIC);
                db.passo(inserisci);
            }
        }
        sqlite3_finalize(cancella);
        sqlite3_finalize(inserisci);
    } else {
        QByteArray colonne = "Peri, CodDipendente, Codi", valori = "?, ?, ?";
        for (int g = 1; g <= 31; ++g) {
            colonne += QByteArray(", g") + (g < 10 ? "0" : "") + QByteArray::number(g);
            valori += ", ?";
        }
        sqlite3_stmt* seManca = db.prepara("INSERT INTO GesPresenzeLU (" + colonne + ") SELECT " + valori
                                           + " WHERE NOT EXISTS (SELECT 1 FROM GesPresenzeLU WHERE Peri = ? AND "
                                             "CodDipendente = ? AND Codi = ?)");
        QList<sqlite3_stmt*> aggiorna;
        for (const RigaC& r : schema) {
            if (r.piene.isEmpty()) {
                aggiorna << nullptr;
                continue;
            }
            QByteArray set;
            for (const int g : r.piene)
                set += (set.isEmpty() ? "g" : ", g") + QByteArray(g < 9 ? "0" : "") + QByteArray::number(g + 1) + " = ?";
            aggiorna << db.prepara("UPDATE GesPresenzeLU SET " + set
                                   + " WHERE CodDipendente = ? AND Peri = ? AND Codi = ?");
        }
        for (int d = 1; d <= lavoratori; ++d)
            for (qsizetype i = 0; i < schema.size(); ++i) {
                const RigaC& r = schema.at(i);
                if (sqlite3_stmt* st = aggiorna.at(i)) {
                    int p = 1;
                    for (const int g : r.piene)
                        sqlite3_bind_text(st, p++, r.celle.at(g).constData(), static_cast<int>(r.celle.at(g).size()),
                                          SQLITE_STATIC);
                    sqlite3_bind_int(st, p++, d);
                    sqlite3_bind_text(st, p++, "04/2024", 7, SQLITE_STATIC);
                    sqlite3_bind_int(st, p, r.codi);
                    db.passo(st);
                    continue;
                }
                sqlite3_bind_text(seManca, 1, "04/2024", 7, SQLITE_STATIC);
                sqlite3_bind_int(seManca, 2, d);
                sqlite3_bind_int(seManca, 3, r.codi);
                for (int g = 0; g < 31; ++g)
                    sqlite3_bind_text(seManca, 4 + g, r.celle.at(g).constData(), static_cast<int>(r.celle.at(g).size()),
                                      SQLITE_STATIC);
                sqlite3_bind_text(seManca, 35, "04/2024", 7, SQLITE_STATIC);
                sqlite3_bind_int(seManca, 36, d);
                sqlite3_bind_int(seManca, 37, r.codi);
                db.passo(seManca);
            }
        for (sqlite3_stmt* st : aggiorna)
            sqlite3_finalize(st);
        sqlite3_finalize(seManca);
    }
    db.esegui(Bench::sqlRicalcolo("04/2024").constData());
    db.esegui("COMMIT");
    db.esegui("DETACH DATABASE a04");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiConsole>());
    QTextStream out(stdout);
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString caricoIniziale = Bench::carico();

    QTemporaryDir dir;
    DirDati = dir.path();
    CodErogConnesso = 1;
    PathARC04 = PercorsoArchivio(1, 4);
    PathARC05 = PercorsoArchivio(1, 5);
    ArchiviProva::creaArchivio04(PathARC04);
    cnARC04 = ApriConnessione(PathARC04);

    QList<RigaPresenze> schema;
    QList<RigaC> schemaC;
    for (int c = 1; c <= Causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c % 4 == 0 ? 0 : c;
        r.vmgg = c % 4 == 0 ? c : 0;
        r.cagg = c % 5 == 0 ? u"F"_s : QString();
        ArchiviProva::inserisci(cnARC04, r);
        // Half of the reasons carry days: hours on the weekdays, or F.
        RigaPresenze riga{QString::number(c), {}, {}, {}};
        RigaC rigaC{c, {}, {}};
        for (int g = 1; g <= 31; ++g) {
            const bool lavorato = c % 2 == 1 && g <= 30 && g % 7 != 6 && g % 7 != 0;
            riga.celle << (lavorato ? (c % 5 == 0 ? u"F"_s : u"7,5"_s) : QString());
            rigaC.celle << (lavorato ? (c % 5 == 0 ? "F" : "7,5") : "0");
            if (lavorato)
                rigaC.piene << g - 1;
        }
        schema << riga;
        schemaC << rigaC;
    }
    const QList<int> misure = {1000, 10000, 100000};
    const int massimo = misure.last() / Causali;
    QList<qint32> tutti;
    {
        Connessione cn05 = ArchiviDP::creaArchivio05(PathARC05);
        Transazione tr(cn05);
        for (int d = 1; d <= massimo; ++d) {
            tutti << d;
            ArchiviDP::campo(cn05, d, 128, u"S"_s);
        }
        if (const Esito e = tr.commit(); !e)
            fallisce(e.descrizione());
    }

    Bench::Confronto completa{u"SalvaPresenzeMese, full replace into an empty month"_s,
                              u"the same statements through the C API and the totals by one SQL UPDATE"_s, 0, {}, {}};
    Bench::Confronto parziale{u"SalvaPresenzeMese, partial replace over the stored month"_s,
                              u"the same statements through the C API and the totals by one SQL UPDATE"_s, 0, {}, {}};
    int n = 0;
    bool uguali = true;
    for (int giro = 1; giro <= giri; ++giro) {
        const bool primaProgramma = giro % 2 == 1;
        const auto coppia = [&](const std::function<void()>& programma, const std::function<void()>& diretto) {
            Bench::Tempo p, d;
            if (primaProgramma) {
                p = misura(programma);
                d = misura(diretto);
            } else {
                d = misura(diretto);
                p = misura(programma);
            }
            return std::pair{p, d};
        };
        for (const int righe : misure) {
            const int lavoratori = righe / Causali;
            const QList<qint32> dipendenti = tutti.mid(0, lavoratori);
            const QString p = QDir(dir.path()).filePath(u"p%1.mdb"_s.arg(++n));
            const QString d = QDir(dir.path()).filePath(u"d%1.mdb"_s.arg(n));
            ArchiviProva::creaArchivio09(p);
            ArchiviProva::creaArchivio09(d);
            for (const bool inParte : {false, true}) {
                bool riuscito = false;
                auto [tp, td] = coppia(
                    [&] {
                        riuscito = SalvaPresenzeMese(p, u"04/2024"_s, dipendenti, 0, schema, nullptr,
                                                     inParte ? Sostituzione::Parziale : Sostituzione::Completa,
                                                     PathARC05);
                    },
                    [&] { salvaDiretto(d, PathARC04, schemaC, lavoratori, inParte); });
                if (!riuscito)
                    fallisce(u"SalvaPresenzeMese failed"_s);
                (inParte ? parziale : completa).aggiungi(righe, tp, td);
                if (giro == 1) {
                    uguali = uguali && Bench::differenze(p, d) == 0;
                }
            }
            QFile::remove(p);
            QFile::remove(d);
        }
    }
    cnARC04.chiudi();

    out << u"Program / limit in the same run, median of %1 interleaved rounds (load average %2 at the start, %3 at the "
           "end); elapsed time, then processor time:\n"_s.arg(giri).arg(caricoIniziale, Bench::carico());
    completa.stampa(out);
    parziale.stampa(out);
    out << u"Rows and totals of the program and of the limits: "_s << (uguali ? u"the same"_s : u"DIFFERENT"_s)
        << u'\n';
    out.flush();
    return uguali ? 0 : 1;
}
