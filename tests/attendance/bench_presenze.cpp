// Benchmark, not a test: the bulk paths of the attendance archive measured in the same run against their limits,
// for months of 1,000, 10,000 and 100,000 rows (20 reasons for each worker), program and limit interleaved in
// rounds, each ratio the median of the rounds' ratios (elapsed time, then processor time):
//   - the month fill: the rows of a save written by full replace of each worker (ScritturaPresenze, the path of
//     the monthly window's save), in one transaction, against a raw SQLite C API insert of the same rows (the two
//     tables are compared);
//   - RicalcolaTotaliLU over the month, against one SQL UPDATE computing the same totals (compared);
//   - EsportaPresenzeLU of the month, against writing the same bytes, fsync and rename;
//   - for the general data layer at 10,000 rows: Connessione::esegui inserting, and GetADOrs reading into memory,
//     against the raw C API.
// Then the exchange file of a month of 1,000 workers is checked byte for byte against the one the export wrote
// before it was made faster.
// Run: ninja -C build bench_presenze && build/bin/bench_presenze [rounds, default 5] [rows ...]

#include "ArchiviProva.h"
#include "BenchMisure.h"
#include "attendance/MainGesPre.h"
#include "attendance/SalvaPresenze.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Bench::fallisce;
using Bench::differenze;
using Bench::misura;

namespace {

// The SHA-1 of the exchange file of 1,000 workers as the export wrote it before it was made faster.
constexpr char ImprontaFile[] = "fac1b23fc743ff2b9eb59dfaa892ae00ddcc266e";

constexpr int Causali = 20;
const QString Mese = u"04/2024"_s;

// No window: the boxes of the operations are kept, and shown when something fails.
class MessaggiConsole final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        testi << QString(m.testo).replace(u'\n', u' ');
        return Servizi::Risposta::Ok;
    }
    QStringList testi;
};

// The cell of day g of reason c, as the month is laid out: weekends "0", reasons 5, 10, 15, 20 a character, day 31
// empty (stored as "0" by the save).
const char* cellaC(int c, int g)
{
    if (g > 30)
        return "0";
    const bool festivo = g % 7 == 6 || g % 7 == 0;
    return festivo ? "0" : (c % 5 == 0 ? "F" : "7,5");
}

// The grid of the monthly window that gives those rows.
QList<RigaPresenze> griglia()
{
    QList<RigaPresenze> righe;
    for (int c = 1; c <= Causali; ++c) {
        RigaPresenze r{QString::number(c), {}, {}, {}};
        for (int g = 1; g <= 31; ++g)
            r.celle << (g > 30 ? QString() : QString::fromLatin1(cellaC(c, g)));
        righe << r;
    }
    return righe;
}

// --- Limits: the raw C API ------------------------------------------------------------------------------------

void inserisciDiretto(const QString& percorso, int righe)
{
    Bench::Sqlite db(percorso);
    db.esegui("BEGIN");
    sqlite3_stmt* st = db.prepara(Bench::sqlInserimento());
    for (int i = 0; i < righe; ++i) {
        const int c = i % Causali + 1;
        sqlite3_bind_text(st, 1, "04/2024", 7, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, i / Causali + 1);
        sqlite3_bind_int(st, 3, c);
        sqlite3_bind_double(st, 4, 0.0);
        sqlite3_bind_double(st, 5, 0.0);
        for (int g = 1; g <= 31; ++g)
            sqlite3_bind_text(st, 5 + g, cellaC(c, g), -1, SQLITE_STATIC);
        db.passo(st);
    }
    sqlite3_finalize(st);
    db.esegui("COMMIT");
}

// A C loop reading the rows into memory: numbers as they are, texts copied.
struct CellaC {
    int tipo;
    union {
        sqlite3_int64 intero;
        double reale;
        char* testo;
    };
};

std::size_t leggiDiretto(const QString& percorso)
{
    Bench::Sqlite db(percorso);
    sqlite3_stmt* st = db.prepara("SELECT * FROM GesPresenzeLU WHERE Peri = ?");
    sqlite3_bind_text(st, 1, "04/2024", 7, SQLITE_STATIC);
    std::vector<CellaC> celle;
    std::size_t righe = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int colonne = sqlite3_column_count(st);
        for (int i = 0; i < colonne; ++i) {
            CellaC c{};
            c.tipo = sqlite3_column_type(st, i);
            if (c.tipo == SQLITE_INTEGER) {
                c.intero = sqlite3_column_int64(st, i);
            } else if (c.tipo == SQLITE_FLOAT) {
                c.reale = sqlite3_column_double(st, i);
            } else if (c.tipo == SQLITE_TEXT) {
                const auto* t = sqlite3_column_text(st, i);
                const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
                c.testo = static_cast<char*>(std::malloc(n + 1));
                std::memcpy(c.testo, t, n + 1);
            }
            celle.push_back(c);
        }
        ++righe;
    }
    sqlite3_finalize(st);
    for (const CellaC& c : celle)
        if (c.tipo == SQLITE_TEXT)
            std::free(c.testo);
    return righe;
}

// The same bytes written in blocks of a megabyte into a new file, flushed to the disk and renamed into place, as
// a file that must never be left half written is.
void scriviDiretto(const QString& percorso, const QByteArray& contenuto)
{
    const QByteArray finale = QFile::encodeName(percorso), temporaneo = finale + ".tmp";
    const int fd = ::open(temporaneo.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fallisce(u"open "_s + percorso);
    constexpr qsizetype Blocco = 8192 * TracciatoLU::Lunghezza;
    for (qsizetype i = 0; i < contenuto.size(); i += Blocco) {
        const auto n = static_cast<std::size_t>(std::min(Blocco, contenuto.size() - i));
        if (::write(fd, contenuto.constData() + i, n) != static_cast<ssize_t>(n))
            fallisce(u"write "_s + percorso);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temporaneo.constData(), finale.constData()) != 0)
        fallisce(u"fsync/rename "_s + percorso);
}

// --- The program's paths ----------------------------------------------------------------------------------------

void riempiProgramma(const QString& percorso, int righe, const QList<RigaPresenze>& schema)
{
    Connessione cn = ApriConnessione(percorso);
    Transazione tr(cn);
    ScritturaPresenze scrittura(cn, Mese, schema);
    for (int d = 1; d <= righe / Causali; ++d)
        if (const Esito e = scrittura.completa(d); !e)
            fallisce(u"fill: "_s + e.descrizione());
    if (const Esito e = tr.commit(); !e)
        fallisce(u"commit: "_s + e.descrizione());
}

void inserisciGenerico(const QString& percorso, int righe)
{
    Connessione cn = ApriConnessione(percorso);
    const QString sql = QString::fromLatin1(Bench::sqlInserimento());
    Transazione tr(cn);
    for (int i = 0; i < righe; ++i) {
        const int c = i % Causali + 1;
        QVariantList p;
        p.reserve(36);
        p << Mese << i / Causali + 1 << c << 0.0 << 0.0;
        for (int g = 1; g <= 31; ++g)
            p << QString::fromLatin1(cellaC(c, g));
        if (const Esito e = cn.esegui(sql, p); !e)
            fallisce(u"insert: "_s + e.descrizione());
    }
    if (const Esito e = tr.commit(); !e)
        fallisce(u"commit: "_s + e.descrizione());
}

int leggiGenerico(const QString& percorso)
{
    Connessione cn = ApriConnessione(percorso);
    const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ?"_s, cn, nullptr, {Mese});
    if (!rs)
        fallisce(u"read: "_s + rs.descrizione());
    return rs->conteggio();
}

QByteArray leggiFile(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        fallisce(u"cannot read "_s + percorso);
    return f.readAll();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto messaggi = std::make_unique<MessaggiConsole>();
    MessaggiConsole* box = messaggi.get();
    Servizi::installa(std::move(messaggi));
    QTextStream out(stdout);
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString caricoIniziale = Bench::carico();

    QTemporaryDir dir;
    DirDati = dir.path();
    CodErogConnesso = 1;
    PathARC04 = PercorsoArchivio(1, 4);
    ArchiviProva::creaArchivio04(PathARC04);
    cnARC04 = ApriConnessione(PathARC04);
    for (int c = 1; c <= Causali; ++c) {
        ArchiviProva::Causale r;
        r.codi = c;
        r.vmor = c % 4 == 0 ? 0 : c;
        r.vmgg = c % 4 == 0 ? c : 0;
        r.cagg = c % 5 == 0 ? u"F"_s : QString();
        r.ope = c % 10 == 0 ? u"C"_s : u"S"_s;
        ArchiviProva::inserisci(cnARC04, r);
    }
    const QList<RigaPresenze> schema = griglia();
    QList<int> misure;
    for (int i = 2; i < argc; ++i)
        misure << std::atoi(argv[i]) / Causali * Causali;
    if (misure.isEmpty())
        misure = {1000, 10000, 100000};
    constexpr int RigheGeneriche = 10000;

    Bench::Confronto riempimento{u"Month fill (the save's rows, full replace of each worker)"_s,
                                 u"a raw SQLite C API insert of the same rows"_s, 1.5, {}, {}};
    Bench::Confronto ricalcolo{u"RicalcolaTotaliLU over the month"_s, u"one SQL UPDATE computing the same totals"_s,
                               1.5, {}, {}};
    Bench::Confronto esportazione{u"EsportaPresenzeLU of the month"_s, u"write + fsync + rename of the same bytes"_s,
                                  1.5, {}, {}};
    Bench::Confronto inserimento{u"Connessione::esegui inserting (the general data layer)"_s,
                                 u"a raw SQLite C API insert"_s, 0, {}, {}};
    Bench::Confronto lettura{u"GetADOrs reading into memory (the general data layer)"_s, u"a C loop"_s, 0, {}, {}};
    bool uguali = true;
    QMap<int, qint64> byteFile;

    int n = 0;
    const auto nuovo = [&] {
        const QString p = QDir(dir.path()).filePath(u"a%1.mdb"_s.arg(++n));
        ArchiviProva::creaArchivio09(p);
        return p;
    };
    for (int giro = 1; giro <= giri; ++giro) {
        // Program first in odd rounds, the limit first in even ones.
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
            const QString p = nuovo(), d = nuovo();
            auto [pr, dr] = coppia([&] { riempiProgramma(p, righe, schema); }, [&] { inserisciDiretto(d, righe); });
            riempimento.aggiungi(righe, pr, dr);
            if (giro == 1)
                uguali = uguali && differenze(p, d, u"*"_s) == 0;

            bool riuscito = false;
            auto [pt, dt] = coppia(
                [&] {
                    Connessione cn = ApriConnessione(p);
                    riuscito = RicalcolaTotaliLU(cn, Mese, nullptr, 0).riuscito();
                },
                [&] {
                    Bench::Sqlite db(d);
                    Bench::ricalcolaDiretto(db, PathARC04, Mese.toLatin1());
                });
            if (!riuscito)
                fallisce(u"RicalcolaTotaliLU: "_s + box->testi.join(u" | "_s));
            ricalcolo.aggiungi(righe, pt, dt);
            if (giro == 1)
                uguali = uguali && differenze(p, d, u"CodDipendente, Codi, tVmor, tVmgg"_s) == 0;

            // The limit writes what the export wrote in the round before (the first round measures the export
            // first).
            PathARC09 = p;
            const QString uscita = QDir(dir.path()).filePath(u"Uscita%1"_s.arg(righe));
            const QString file = QDir(uscita).filePath(NomeFileLU(1, u"202404"_s));
            const QString copia = QDir(dir.path()).filePath(u"diretto%1.txt"_s.arg(righe));
            QByteArray contenuto = QFile::exists(file) ? leggiFile(file) : QByteArray();
            const auto esporta = [&] {
                riuscito = EsportaPresenzeLU(1, Mese, u"202404"_s, uscita);
            };
            Bench::Tempo pe, de;
            if (contenuto.isEmpty()) {
                pe = misura(esporta);
                contenuto = leggiFile(file);
                de = misura([&] { scriviDiretto(copia, contenuto); });
            } else {
                // Both write a new file: replacing the last round's would add the removal of its blocks, which on
                // this file system costs as much as a tenth of a second per 300 MB, to one side only.
                QFile::remove(file);
                std::tie(pe, de) = coppia(esporta, [&] { scriviDiretto(copia, contenuto); });
            }
            if (!riuscito)
                fallisce(u"EsportaPresenzeLU: "_s + box->testi.join(u" | "_s));
            esportazione.aggiungi(righe, pe, de);
            byteFile[righe] = contenuto.size();
            // Every round exports the same bytes.
            if (giro == 2 && leggiFile(file) != contenuto)
                uguali = false;
            QFile::remove(copia);
            QFile::remove(p);
            QFile::remove(d);
        }

        const QString p = nuovo(), d = nuovo();
        auto [pi, di] = coppia([&] { inserisciGenerico(p, RigheGeneriche); },
                               [&] { inserisciDiretto(d, RigheGeneriche); });
        inserimento.aggiungi(RigheGeneriche, pi, di);
        int lette = 0;
        std::size_t letteC = 0;
        auto [pl, dl] = coppia([&] { lette = leggiGenerico(p); }, [&] { letteC = leggiDiretto(p); });
        if (lette != RigheGeneriche || letteC != static_cast<std::size_t>(RigheGeneriche))
            fallisce(u"read %1 and %2 rows"_s.arg(lette).arg(letteC));
        lettura.aggiungi(RigheGeneriche, pl, dl);
        QFile::remove(p);
        QFile::remove(d);
    }

    // The month of 1,000 workers exported as before.
    const QString p = nuovo();
    riempiProgramma(p, 1000 * Causali, schema);
    {
        Connessione cn = ApriConnessione(p);
        if (!RicalcolaTotaliLU(cn, Mese, nullptr, 0))
            fallisce(u"RicalcolaTotaliLU: "_s + box->testi.join(u" | "_s));
    }
    PathARC09 = p;
    const QString uscita = QDir(dir.path()).filePath(u"Uscita"_s);
    if (!EsportaPresenzeLU(1, Mese, u"202404"_s, uscita))
        fallisce(u"EsportaPresenzeLU: "_s + box->testi.join(u" | "_s));
    const QByteArray impronta =
        QCryptographicHash::hash(leggiFile(QDir(uscita).filePath(NomeFileLU(1, u"202404"_s))), QCryptographicHash::Sha1)
            .toHex();
    cnARC04.chiudi();

    out << u"Program / limit in the same run, median of %1 interleaved rounds (load average %2 at the start, %3 at the "
           "end); elapsed time, then processor time:\n"_s.arg(giri).arg(caricoIniziale, Bench::carico());
    for (const Bench::Confronto* c : {&riempimento, &ricalcolo, &esportazione, &inserimento, &lettura})
        c->stampa(out);
    out << u"Exchange files: "_s;
    for (auto it = byteFile.cbegin(); it != byteFile.cend(); ++it)
        out << u"%1 rows %2 MB; "_s.arg(it.key()).arg(static_cast<double>(it.value()) / 1e6, 0, 'f', 1);
    out << u"\nRows and totals of the program and of the limits: "_s << (uguali ? u"the same"_s : u"DIFFERENT"_s)
        << u'\n';
    const bool fileUguale = impronta == ImprontaFile;
    out << u"Exchange file of 1,000 workers, SHA-1 %1: "_s.arg(QString::fromLatin1(impronta))
        << (fileUguale ? u"byte-identical to the file written before the export was made faster"_s
                       : u"DIFFERENT from before"_s)
        << u'\n';
    out.flush();
    return uguali && fileUguale ? 0 : 1;
}
