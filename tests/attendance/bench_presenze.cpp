// Benchmark, not a test: the data layer, the totals and the exchange export measured side by side with the same
// work done directly, in the same run, as ratios (the program's path / the direct path), median of three rounds:
//   - writing 10,000 attendance rows (and the 20,000 rows of a month) in one transaction through
//     Connessione::esegui, against a raw SQLite prepared insert of the same rows into the same table;
//   - reading 10,000 rows into memory with GetADOrs, against a C loop reading the same rows;
//   - RicalcolaTotaliLU over the month (1,000 workers, 20 reasons), against one SQL UPDATE computing the same
//     totals (the two results are compared);
//   - EsportaPresenzeLU of the month (440,000 records), against a plain buffered write of the same bytes (the
//     file is compared with the one the export wrote before it was made faster).
// Run: ninja -C build bench_presenze && build/bin/bench_presenze

#include "ArchiviProva.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "data/Database.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The SHA-1 of the month's exchange file as the export wrote it before it was made faster.
constexpr char ImprontaFile[] = "fac1b23fc743ff2b9eb59dfaa892ae00ddcc266e";

constexpr int Lavoratori = 1000;
constexpr int Causali = 20;
constexpr int RigheLettura = 10000;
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

[[noreturn]] void fallisce(const QString& testo)
{
    QTextStream(stderr) << u"bench_presenze: "_s << testo.left(300) << u'\n';
    std::_Exit(1);
}

// The cell of day g of reason c, as the month is laid out: weekends "0", reasons 5, 10, 15, 20 a character.
QString cella(int c, int g)
{
    if (g > 30)
        return {};   // Null
    const bool festivo = g % 7 == 6 || g % 7 == 0;
    return festivo ? u"0"_s : (c % 5 == 0 ? u"F"_s : u"7,5"_s);
}

// --- Direct SQLite --------------------------------------------------------------------------------------------

class Sqlite {
public:
    explicit Sqlite(const QString& percorso)
    {
        if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fallisce(u"sqlite3_open_v2 "_s + percorso);
        sqlite3_busy_timeout(db_, 5000);
        esegui("PRAGMA journal_mode=DELETE");
        esegui("PRAGMA foreign_keys=OFF");
    }
    ~Sqlite() { sqlite3_close_v2(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void esegui(const char* sql)
    {
        char* errore = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &errore) != SQLITE_OK)
            fallisce(QString::fromUtf8(sql) + u": "_s + QString::fromUtf8(errore));
    }
    sqlite3_stmt* prepara(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            fallisce(QString::fromUtf8(sql) + u": "_s + QString::fromUtf8(sqlite3_errmsg(db_)));
        return st;
    }

private:
    sqlite3* db_ = nullptr;
};

QByteArray sqlInserimento()
{
    QByteArray colonne = "Peri, CodDipendente, Codi, tVmor, tVmgg", segnaposto = "?, ?, ?, ?, ?";
    for (int g = 1; g <= 31; ++g) {
        colonne += QByteArray(", g") + (g < 10 ? "0" : "") + QByteArray::number(g);
        segnaposto += ", ?";
    }
    return "INSERT INTO GesPresenzeLU (" + colonne + ") VALUES (" + segnaposto + ")";
}

// The raw prepared insert: the same rows, bound from C strings.
void inserisciDiretto(const QString& percorso, int righe)
{
    static const char* const testi[] = {"0", "F", "7,5"};
    const auto testoCella = [](int c, int g) -> const char* {
        if (g > 30)
            return nullptr;
        const bool festivo = g % 7 == 6 || g % 7 == 0;
        return festivo ? testi[0] : (c % 5 == 0 ? testi[1] : testi[2]);
    };
    Sqlite db(percorso);
    db.esegui("BEGIN");
    sqlite3_stmt* st = db.prepara(sqlInserimento());
    for (int i = 0; i < righe; ++i) {
        const int c = i % Causali + 1;
        sqlite3_bind_text(st, 1, "04/2024", 7, SQLITE_STATIC);
        sqlite3_bind_int(st, 2, i / Causali + 1);
        sqlite3_bind_int(st, 3, c);
        sqlite3_bind_double(st, 4, 0.0);
        sqlite3_bind_double(st, 5, 0.0);
        for (int g = 1; g <= 31; ++g) {
            const char* t = testoCella(c, g);
            if (t)
                sqlite3_bind_text(st, 5 + g, t, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(st, 5 + g);
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            fallisce(u"raw insert"_s);
        sqlite3_reset(st);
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
    Sqlite db(percorso);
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

// One UPDATE computing the same totals as RicalcolaTotaliLU for the cells of this month ("0", "7,5", "F", Null;
// no blanks, no numeric significant character): per row the sum of its numbers and the count of its cells equal
// to the significant character, given to the hours or the days by the reason's rules.
void ricalcolaDiretto(const QString& percorso09, const QString& percorso04)
{
    QByteArray numeri = "0.0", uguali = "0";
    for (int g = 1; g <= 31; ++g) {
        const QByteArray v = "g" + QByteArray(g < 10 ? "0" : "") + QByteArray::number(g);
        numeri += " + CASE WHEN " + v + " GLOB '[0-9]*' THEN replace(" + v + ", ',', '.') + 0 ELSE 0 END";
        uguali += " + ifnull(" + v + " = c.cagg COLLATE BINARY, 0)";
    }
    const QByteArray sql =
        "UPDATE GesPresenzeLU SET"
        " tVmor = CASE WHEN t.conta OR t.soloGiorni THEN 0 ELSE t.numeri END,"
        " tVmgg = CASE WHEN t.conta THEN t.uguali WHEN t.soloGiorni THEN t.numeri + t.uguali ELSE t.uguali END"
        " FROM (SELECT g.rowid AS id, " + numeri + " AS numeri, " + uguali + " AS uguali,"
        " ifnull(c.Ope = 'C' COLLATE BINARY, 0) AS conta, (ifnull(c.Vmor, 0) = 0 AND ifnull(c.Vmgg, 0) <> 0) AS soloGiorni"
        " FROM GesPresenzeLU AS g LEFT JOIN a04.TabCauPre AS c ON c.Codi = g.Codi WHERE g.Peri = '04/2024') AS t"
        " WHERE GesPresenzeLU.rowid = t.id";
    Sqlite db(percorso09);
    db.esegui(("ATTACH DATABASE '" + QFile::encodeName(percorso04) + "' AS a04").constData());
    db.esegui(sql.constData());
    db.esegui("DETACH DATABASE a04");
}

// A plain buffered write of the same bytes, record by record.
void scriviDiretto(const QString& percorso, const QByteArray& contenuto)
{
    std::FILE* f = std::fopen(QFile::encodeName(percorso).constData(), "wb");
    if (!f)
        fallisce(u"fopen "_s + percorso);
    for (qsizetype i = 0; i < contenuto.size(); i += TracciatoLU::Lunghezza)
        std::fwrite(contenuto.constData() + i, 1, TracciatoLU::Lunghezza, f);
    if (std::fclose(f) != 0)
        fallisce(u"fclose "_s + percorso);
}

// --- The program's path -----------------------------------------------------------------------------------------

void inserisciProgramma(const QString& percorso, int righe)
{
    Connessione cn = ApriConnessione(percorso);
    const QString sql = QString::fromLatin1(sqlInserimento());
    Transazione tr(cn);
    for (int i = 0; i < righe; ++i) {
        const int c = i % Causali + 1;
        QVariantList p;
        p.reserve(36);
        p << Mese << i / Causali + 1 << c << 0.0 << 0.0;
        for (int g = 1; g <= 31; ++g) {
            const QString t = cella(c, g);
            p << (t.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t));
        }
        if (const Esito e = cn.esegui(sql, p); !e)
            fallisce(u"insert: "_s + e.descrizione());
    }
    if (const Esito e = tr.commit(); !e)
        fallisce(u"commit: "_s + e.descrizione());
}

int leggiProgramma(const QString& percorso)
{
    Connessione cn = ApriConnessione(percorso);
    const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE Peri = ?"_s, cn, nullptr, {Mese});
    if (!rs)
        fallisce(u"read: "_s + rs.descrizione());
    return rs->conteggio();
}

// The totals of the month, row by row, to compare the two recalculations.
QList<QVariantList> totaliDelMese(const QString& percorso)
{
    Connessione cn = ApriConnessione(percorso);
    const auto rs = GetADOrs(u"SELECT CodDipendente, Codi, tVmor, tVmgg FROM GesPresenzeLU ORDER BY CodDipendente, Codi"_s, cn);
    if (!rs)
        fallisce(u"totals: "_s + rs.descrizione());
    QList<QVariantList> righe;
    for (int r = 0; r < rs->conteggio(); ++r)
        righe << rs->riga(r);
    return righe;
}

QByteArray leggiFile(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        fallisce(u"cannot read "_s + percorso);
    return f.readAll();
}

// Elapsed and processor time of one piece of work, in milliseconds. On a busy machine the processor time
// tells more than the clock.
struct Tempo {
    double trascorso = 0, processore = 0;
};

double processore()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Tempo millisecondi(const std::function<void()>& lavoro)
{
    QElapsedTimer t;
    const double inizio = processore();
    t.start();
    lavoro();
    return {static_cast<double>(t.nsecsElapsed()) / 1e6, processore() - inizio};
}

struct Misura {
    QString nome;
    double soglia;
    QList<Tempo> programma, diretto;
};

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto messaggi = std::make_unique<MessaggiConsole>();
    MessaggiConsole* box = messaggi.get();
    Servizi::installa(std::move(messaggi));
    QTextStream out(stdout);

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

    const int righeMese = Lavoratori * Causali;
    Misura inserimento{u"insert %1 rows in one transaction"_s.arg(RigheLettura), 3.0, {}, {}};
    Misura inserimentoMese{u"insert the month's %1 rows in one transaction"_s.arg(righeMese), 3.0, {}, {}};
    Misura lettura{u"read %1 rows into memory"_s.arg(RigheLettura), 2.5, {}, {}};
    Misura ricalcolo{u"RicalcolaTotaliLU over %1 rows"_s.arg(righeMese), 3.0, {}, {}};
    Misura esportazione{u"EsportaPresenzeLU"_s, 2.0, {}, {}};
    QByteArray impronta;
    qsizetype byteFile = 0;
    bool totaliUguali = true;

    for (int giro = 1; giro <= 3; ++giro) {
        const auto file = [&](const QString& nome) {
            const QString p = QDir(dir.path()).filePath(u"%1-%2.mdb"_s.arg(nome).arg(giro));
            ArchiviProva::creaArchivio09(p);
            return p;
        };
        const QString p10 = file(u"p10"_s), d10 = file(u"d10"_s), p20 = file(u"p20"_s), d20 = file(u"d20"_s);

        inserimento.programma << millisecondi([&] { inserisciProgramma(p10, RigheLettura); });
        inserimento.diretto << millisecondi([&] { inserisciDiretto(d10, RigheLettura); });
        int lette = 0;
        std::size_t letteC = 0;
        lettura.programma << millisecondi([&] { lette = leggiProgramma(p10); });
        lettura.diretto << millisecondi([&] { letteC = leggiDiretto(p10); });
        if (lette != RigheLettura || letteC != static_cast<std::size_t>(RigheLettura))
            fallisce(u"read %1 and %2 rows"_s.arg(lette).arg(letteC));

        inserimentoMese.programma << millisecondi([&] { inserisciProgramma(p20, righeMese); });
        inserimentoMese.diretto << millisecondi([&] { inserisciDiretto(d20, righeMese); });

        bool riuscito = false;
        ricalcolo.programma << millisecondi([&] {
            Connessione cn = ApriConnessione(p20);
            riuscito = RicalcolaTotaliLU(cn, Mese, nullptr, 0);
        });
        ricalcolo.diretto << millisecondi([&] { ricalcolaDiretto(d20, PathARC04); });
        if (!riuscito)
            fallisce(u"RicalcolaTotaliLU: "_s + box->testi.join(u" | "_s));
        totaliUguali = totaliUguali && totaliDelMese(p20) == totaliDelMese(d20);

        PathARC09 = p20;
        const QString uscita = QDir(dir.path()).filePath(u"Uscita%1"_s.arg(giro));
        esportazione.programma << millisecondi([&] { riuscito = EsportaPresenzeLU(1, Mese, u"202404"_s, uscita); });
        if (!riuscito)
            fallisce(u"EsportaPresenzeLU: "_s + box->testi.join(u" | "_s));
        const QByteArray contenuto = leggiFile(QDir(uscita).filePath(NomeFileLU(1, u"202404"_s)));
        byteFile = contenuto.size();
        impronta = QCryptographicHash::hash(contenuto, QCryptographicHash::Sha1).toHex();
        const QString copia = QDir(dir.path()).filePath(u"diretto%1.txt"_s.arg(giro));
        esportazione.diretto << millisecondi([&] { scriviDiretto(copia, contenuto); });
    }
    esportazione.nome = u"EsportaPresenzeLU, %1 records (%2 MB)"_s.arg(byteFile / TracciatoLU::Lunghezza)
                            .arg(static_cast<double>(byteFile) / 1e6, 0, 'f', 1);
    cnARC04.chiudi();

    out << u"Program's path / direct path, median of 3 rounds (mark in brackets); elapsed time, then processor time:\n"_s;
    for (const Misura* m : {&inserimento, &inserimentoMese, &lettura, &ricalcolo, &esportazione}) {
        QList<double> rapporti, rapportiProcessore, programma, diretto;
        for (qsizetype i = 0; i < m->programma.size(); ++i) {
            rapporti << m->programma.at(i).trascorso / m->diretto.at(i).trascorso;
            rapportiProcessore << m->programma.at(i).processore / m->diretto.at(i).processore;
            programma << m->programma.at(i).trascorso;
            diretto << m->diretto.at(i).trascorso;
        }
        const double r = mediana(rapporti);
        out << u"  %1: %2 ms / %3 ms = %4x (%5x)%6; processor %7x\n"_s.arg(m->nome)
                   .arg(mediana(programma), 0, 'f', 1)
                   .arg(mediana(diretto), 0, 'f', 1)
                   .arg(r, 0, 'f', 1)
                   .arg(m->soglia, 0, 'f', 1)
                   .arg(r <= m->soglia ? QString() : u" ABOVE"_s)
                   .arg(mediana(rapportiProcessore), 0, 'f', 1);
    }
    out << u"  totals of RicalcolaTotaliLU and of the single UPDATE: "_s
        << (totaliUguali ? u"the same"_s : u"DIFFERENT"_s) << u'\n';
    const bool fileUguale = impronta == ImprontaFile;
    out << u"  exchange file SHA-1 %1: "_s.arg(QString::fromLatin1(impronta))
        << (fileUguale ? u"byte-identical to the file written before the change"_s : u"DIFFERENT from before"_s)
        << u'\n';
    out.flush();
    return totaliUguali && fileUguale ? 0 : 1;
}
