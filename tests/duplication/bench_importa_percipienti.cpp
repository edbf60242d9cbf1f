// Benchmark, not a test: the worker import measured in the same run against its limit, for workbooks of 200,
// 2,000 and 20,000 rows (general layout, every row a new worker with a tax code of its own, the municipalities of
// three provinces in turn, every fourth row without a postal code so that the prefix lookup runs), program and
// limit interleaved in rounds, each ratio the median of the rounds' ratios (elapsed time, then processor time):
//   - the program: ImportazionePercipienti::Esegui into employer 1 of a fresh program folder (archives 04, 05
//     and 07 as generated, the workbook as written), results written back into the workbook;
//   - the limit: reading the same workbook's sheet and rows, and inserting the same rows into AnaDP of the same
//     archive 04 with one prepared statement of the raw SQLite C API in one transaction;
//   - a wider limit: the same, inserting every row the import leaves for a worker (AnaDP and 22 rows of archives
//     05 and 07, 3,000 column values in all against AnaDP's 104) with statements prepared once, in one transaction
//     over the three archives.
// It also times the writing of the results back into the workbook alone, the part of the program's time that the
// workbook writer takes.
// Run: ninja -C build bench_importa_percipienti && build/bin/bench_importa_percipienti [rounds, default 5] [rows ...]

#include "attendance/BenchMisure.h"
#include "data/Database.h"
#include "data/TrovaComune.h"
#include "duplication/FoglioPercipienti.h"
#include "duplication/ImportaPercipienti.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "schema/GeneratoreModelli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Bench::fallisce;
using Bench::misura;

namespace {

// No window: the boxes are kept, and shown when something fails.
class MessaggiMuti final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        testi << QString(m.testo).replace(u'\n', u' ').replace(u'\r', u' ');
        return Servizi::Risposta::Ok;
    }
    QStringList testi;
};

struct Comune {
    QByteArray nome, provincia;
};

// The municipalities of three provinces, from the program folder's database.
QList<Comune> comuni()
{
    QList<Comune> c;
    Connessione cn = ApriConnessione(PercorsoComuni());
    const auto rs = GetADOrs(u"SELECT Comune, Provincia FROM Comuni WHERE Provincia IN ('PD', 'VE', 'TV') "
                             "ORDER BY Codice"_s,
                             cn);
    if (!rs || rs->vuoto())
        fallisce(u"no municipalities"_s);
    for (int i = 0; i < rs->conteggio(); ++i)
        c << Comune{rs->valore(i, 0).toString().toUtf8(), rs->valore(i, 1).toString().toUtf8()};
    return c;
}

void scriviLibro(const QString& percorso, int righe, const QList<Comune>& comuni)
{
    lxw_workbook* wb = workbook_new(QFile::encodeName(percorso).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Percipienti");
    worksheet_write_string(ws, 0, 1, "ANAGRAFICA PERCIPIENTI", nullptr);
    worksheet_write_string(ws, 0, 2, "VARNEL", nullptr);
    for (int i = 0; i < righe; ++i) {
        const auto r = lxw_row_t(i + 2);
        const Comune& c = comuni.at(i % comuni.size());
        worksheet_write_string(ws, r, 0, u"COGNOME%1"_s.arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, "NOME", nullptr);
        worksheet_write_string(ws, r, 2, u"CF%1"_s.arg(i, 14, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 5, "01/02/1980", nullptr);
        worksheet_write_string(ws, r, 7, "VIA ROMA 1", nullptr);
        worksheet_write_string(ws, r, 8, c.nome.constData(), nullptr);
        worksheet_write_string(ws, r, 9, c.provincia.constData(), nullptr);
        if (i % 4 != 0)
            worksheet_write_string(ws, r, 10, "35031", nullptr);
        worksheet_write_number(ws, r, 16, 10.5, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        fallisce(u"workbook not written"_s);
}

void copia(const QString& da, const QString& a)
{
    QFile::remove(a);
    if (!QFile::copy(da, a))
        fallisce(u"copy "_s + da);
}

// The limit: the sheet read and its rows converted, then the same rows into AnaDP through the C API.
void importaDiretto(const QString& libro, const QString& archivio04)
{
    const auto foglio = FoglioPercipienti::apri(libro, ImpostazioniImportaPercipienti::leggi());
    if (!foglio)
        fallisce(u"workbook refused"_s);
    Bench::Sqlite db(archivio04);
    db.esegui("BEGIN");
    sqlite3_stmt* st = db.prepara(
        "INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi, cmna, pvna, indd, cmre, pvre, capd, coco, maen, nazi, "
        "nuff, d01, Doba, Fiba, Abib, Cabb, Nuco, S26, S09, indd31, cmre31, pvre31, capd31, coco31) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* massimo = db.prepara("SELECT IFNULL(MAX(CodDipendente), 0) FROM AnaDP");
    if (sqlite3_step(massimo) != SQLITE_ROW)
        fallisce(u"MAX(CodDipendente)"_s);
    int codice = sqlite3_column_int(massimo, 0);
    sqlite3_finalize(massimo);
    for (int riga = 3; riga <= foglio->ultimaRiga(); ++riga) {
        const RigaPercipiente r = foglio->leggiRiga(riga);
        sqlite3_bind_int(st, 1, ++codice);
        const QString* testi[] = {&r.cogd, &r.nomd, &r.cofi, &r.cmna, &r.pvna, &r.indd, &r.cmre,
                                  &r.pvre, &r.capd, &r.capd, &r.maen, &r.nazi, &r.nuff};
        int p = 2;
        for (const QString* t : testi) {
            const QByteArray u = t->toUtf8();
            sqlite3_bind_text(st, p++, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_null(st, p++);
        for (const QString* t : {&r.Doba, &r.Fiba, &r.Abib, &r.Cabb, &r.Nuco, &r.S26, &r.S09, &r.indd, &r.cmre, &r.pvre,
                                 &r.capd, &r.capd}) {
            const QByteArray u = t->toUtf8();
            sqlite3_bind_text(st, p++, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        db.passo(st);
    }
    sqlite3_finalize(st);
    db.esegui("COMMIT");
}

// The wider limit: the sheet read and its rows converted, then every row the import leaves for each worker (AnaDP
// in archive 04; CodiciDP, DateDP and NumDP01 to NumDP10 in 05; VarDP01 to VarDP10 in 07), with its numbers, through
// the C API: statements prepared once, one transaction over the three archives.
void importaSchedeDirette(const QString& libro, const QString& archivio04, const QString& archivio05,
                          const QString& archivio07)
{
    const auto foglio = FoglioPercipienti::apri(libro, ImpostazioniImportaPercipienti::leggi());
    if (!foglio)
        fallisce(u"workbook refused"_s);
    Bench::Sqlite db(archivio04);
    db.esegui(("ATTACH DATABASE '" + QFile::encodeName(archivio05) + "' AS a05").constData());
    db.esegui(("ATTACH DATABASE '" + QFile::encodeName(archivio07) + "' AS a07").constData());
    db.esegui("BEGIN");
    sqlite3_stmt* massimo = db.prepara("SELECT IFNULL(MAX(CodDipendente), 0) FROM AnaDP");
    if (sqlite3_step(massimo) != SQLITE_ROW)
        fallisce(u"MAX(CodDipendente)"_s);
    int codice = sqlite3_column_int(massimo, 0);
    sqlite3_finalize(massimo);
    sqlite3_stmt* ana = db.prepara(
        "INSERT INTO AnaDP (CodDipendente, cogd, nomd, cofi, cmna, pvna, indd, cmre, pvre, capd, coco, maen, nazi, "
        "nuff, d01, Doba, Fiba, Abib, Cabb, Nuco, S26, S09, indd31, cmre31, pvre31, capd31, coco31) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* codici = db.prepara("INSERT INTO a05.CodiciDP (CodDipendente, DP126, DP133, DP134, DP148, DP149, "
                                      "DP155) VALUES (?, ?, '6', '0', '1', '1', ?)");
    sqlite3_stmt* date = db.prepara("INSERT INTO a05.DateDP (CodDipendente, DP266, DP267) VALUES (?, ?, '')");
    sqlite3_stmt* num01 = db.prepara("INSERT INTO a05.NumDP01 (CodDipendente, DP428, DP407, DP468, DP405, DP437) "
                                     "VALUES (?, ?, 0, 0, 0, 0)");
    std::vector<sqlite3_stmt*> num, var;
    for (int i = 2; i <= 10; ++i)
        num.push_back(db.prepara(QByteArray("INSERT INTO a05.NumDP") + (i < 10 ? "0" : "") + QByteArray::number(i)
                                 + " (CodDipendente) VALUES (?)"));
    for (int i = 1; i <= 10; ++i)
        var.push_back(db.prepara(QByteArray("INSERT INTO a07.VarDP") + (i < 10 ? "0" : "") + QByteArray::number(i)
                                 + " (CodDipendente) VALUES (?)"));
    const auto testo = [](sqlite3_stmt* st, int p, const QString& t) {
        const QByteArray u = t.toUtf8();
        sqlite3_bind_text(st, p, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    };
    for (int riga = 3; riga <= foglio->ultimaRiga(); ++riga) {
        const RigaPercipiente r = foglio->leggiRiga(riga);
        sqlite3_bind_int(ana, 1, ++codice);
        int p = 2;
        for (const QString* t : {&r.cogd, &r.nomd, &r.cofi, &r.cmna, &r.pvna, &r.indd, &r.cmre, &r.pvre, &r.capd,
                                 &r.capd, &r.maen, &r.nazi, &r.nuff})
            testo(ana, p++, *t);
        sqlite3_bind_null(ana, p++);
        for (const QString* t :
             {&r.Doba, &r.Fiba, &r.Abib, &r.Cabb, &r.Nuco, &r.S26, &r.S09, &r.indd, &r.cmre, &r.pvre, &r.capd, &r.capd})
            testo(ana, p++, *t);
        db.passo(ana);
        sqlite3_bind_int(codici, 1, codice);
        testo(codici, 2, r.DP126);
        testo(codici, 3, r.DP155);
        db.passo(codici);
        sqlite3_bind_int(date, 1, codice);
        testo(date, 2, r.DP266);
        db.passo(date);
        sqlite3_bind_int(num01, 1, codice);
        sqlite3_bind_double(num01, 2, r.DP428);
        db.passo(num01);
        for (sqlite3_stmt* st : num) {
            sqlite3_bind_int(st, 1, codice);
            db.passo(st);
        }
        for (sqlite3_stmt* st : var) {
            sqlite3_bind_int(st, 1, codice);
            db.passo(st);
        }
    }
    for (sqlite3_stmt* st : {ana, codici, date, num01})
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : num)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : var)
        sqlite3_finalize(st);
    db.esegui("COMMIT");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto messaggi = std::make_unique<MessaggiMuti>();
    MessaggiMuti* box = messaggi.get();
    Servizi::installa(std::move(messaggi));
    QTextStream out(stdout);
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QList<int> misure;
    for (int i = 2; i < argc; ++i)
        misure << std::max(1, std::atoi(argv[i]));
    if (misure.isEmpty())
        misure = {200, 2000, 20000};
    const QString caricoIniziale = Bench::carico();

    QTemporaryDir dir;
    if (!GeneratoreModelli::GeneraCartellaProgramma(dir.path()))
        fallisce(u"program folder not generated"_s);
    Percorsi::ImpostaCartellaProgramma(dir.path());
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);
    const QList<Comune> elenco = comuni();

    // The employer's archives as generated, put back before every run.
    const QString modelli = QDir(dir.path()).filePath(u"modelli"_s);
    QDir().mkpath(modelli);
    for (int n : {4, 5, 7})
        copia(PercorsoArchivio(1, n), QDir(modelli).filePath(QString::number(n)));
    const auto ripristina = [&] {
        for (int n : {4, 5, 7})
            copia(QDir(modelli).filePath(QString::number(n)), PercorsoArchivio(1, n));
        QFile::remove(PercorsoArchivio(1, 4) + u"-journal"_s);
    };
    const QString diretto04 = QDir(dir.path()).filePath(u"diretto04.mdb"_s);
    const QString schede[] = {QDir(dir.path()).filePath(u"schede04.mdb"_s),
                              QDir(dir.path()).filePath(u"schede05.mdb"_s),
                              QDir(dir.path()).filePath(u"schede07.mdb"_s)};

    Bench::Confronto importazione{u"ImportazionePercipienti::Esegui"_s,
                                  u"reading the sheet + inserting the same rows with one prepared statement in one "
                                  "transaction"_s,
                                  3.0,
                                  {},
                                  {}};
    Bench::Confronto schedeIntere{u"ImportazionePercipienti::Esegui"_s,
                                  u"reading the sheet + inserting every row of each worker (23) with statements "
                                  "prepared once in one transaction over the three archives"_s,
                                  3.0,
                                  {},
                                  {}};
    QMap<int, QList<double>> scritturaEsiti;
    bool riuscito = true;
    for (const int righe : misure) {
        const QString originale = QDir(dir.path()).filePath(u"originale%1.xlsx"_s.arg(righe));
        scriviLibro(originale, righe, elenco);
        const QString libro = QDir(dir.path()).filePath(u"Percipienti%1.xlsx"_s.arg(righe));
        const QString libroDiretto = QDir(dir.path()).filePath(u"diretto%1.xlsx"_s.arg(righe));
        for (int giro = 1; giro <= giri; ++giro) {
            ripristina();
            copia(originale, libro);
            copia(originale, libroDiretto);
            copia(QDir(modelli).filePath(u"4"_s), diretto04);
            for (int i = 0; i < 3; ++i)
                copia(QDir(modelli).filePath(QString::number(i == 0 ? 4 : i == 1 ? 5 : 7)), schede[i]);
            std::optional<RiepilogoImportazione> riepilogo;
            const auto programma = [&] { riepilogo = ImportazionePercipienti::Esegui(1, libro, nullptr); };
            const auto limite = [&] { importaDiretto(libroDiretto, diretto04); };
            const auto limiteSchede = [&] { importaSchedeDirette(libroDiretto, schede[0], schede[1], schede[2]); };
            Bench::Tempo p, d, ds;
            // Program first in odd rounds, the limits first in even ones.
            if (giro % 2 == 1) {
                p = misura(programma);
                d = misura(limite);
                ds = misura(limiteSchede);
            } else {
                ds = misura(limiteSchede);
                d = misura(limite);
                p = misura(programma);
            }
            schedeIntere.aggiungi(righe, p, ds);
            // The part of the program that writes the results back into the workbook (the workbook writer), alone.
            copia(originale, libroDiretto);
            auto foglio = FoglioPercipienti::apri(libroDiretto, ImpostazioniImportaPercipienti::leggi());
            if (!foglio)
                fallisce(u"workbook refused"_s);
            for (int riga = 3; riga <= foglio->ultimaRiga(); ++riga) {
                EsitoRigaPercipiente e;
                e.tipo = EsitoRigaPercipiente::Tipo::Importato;
                e.codDipendente = riga + 10;
                foglio->impostaEsito(riga, e);
            }
            scritturaEsiti[righe] << misura([&] {
                                         if (!foglio->salva())
                                             fallisce(u"results not written"_s);
                                     }).trascorso;
            if (!riepilogo || riepilogo->importati != righe || !riepilogo->salvataggio) {
                out << u"import of %1 rows failed: "_s.arg(righe) << box->testi.join(u" | "_s) << u'\n';
                riuscito = false;
            }
            importazione.aggiungi(righe, p, d);
        }
    }

    out << u"Program / limit in the same run, median of %1 interleaved rounds (load average %2 at the start, %3 at the "
           "end); elapsed time, then processor time:\n"_s.arg(giri)
               .arg(caricoIniziale, Bench::carico());
    importazione.stampa(out);
    schedeIntere.stampa(out);
    for (auto it = importazione.programma.cbegin(); it != importazione.programma.cend(); ++it) {
        QList<double> t;
        for (const Bench::Tempo& x : it.value())
            t << x.trascorso;
        out << u"  %1 rows: %2 rows per second; of the program's time, writing the results back into the workbook "
               "(FoglioPercipienti::salva alone) %3 ms\n"_s.arg(it.key())
                   .arg(static_cast<qint64>(it.key() / (Bench::mediana(t) / 1000.0)))
                   .arg(Bench::mediana(scritturaEsiti.value(it.key())), 0, 'f', 1);
    }
    out.flush();
    return riuscito ? 0 : 1;
}
