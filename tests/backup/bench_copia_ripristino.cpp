// Benchmark, not a test: a data folder over four employers (each attendance archive holding about 400,000 rows of
// GesPresenzeLU: thousands of workers over two years, four reasons, weekdays filled, the other days "0") backed up into
// a folder and restored from it through the drivers of the archive window, each measured in the same run against its
// limit, program and limit alternating in rounds. A restore gives the archives new marks, so each round's restore is
// followed by a backup that is not measured: the measured backups go over a set whose marks are the archives' (no day
// read; the days' readings are counted and printed). Once, a backup goes over a set whose members' months did not fit
// their headers (the field's bound lowered), with no change since, and prints the days it read. One more backup, once,
// goes over the set as an earlier version made it (no marks, no months in the headers),
// which reads every day of both:
//   - the backup against the compaction it runs (per archive: VACUUM INTO a safety copy, its integrity check,
//     fsync, VACUUM in place) plus zlib level 9 of the compacted archives into files, one fsync each, and the
//     read-back of each file (gunzip in a stream and BLAKE2b-256 of its output, nothing written);
//   - the restore against gunzip of the set's files into staging files, a safety copy of each live archive the
//     set replaces with one fsync, a copy of each staging file into its place with one fsync, and
//     PRAGMA integrity_check of each archive.
// The limits go through SQLite's C API and zlib directly. Prints the medians of the times, and of the rounds'
// ratios of elapsed and of processor time (the latter steadier while other builds load the machine).
// Run: ninja -C build bench_copia_ripristino && build/bin/bench_copia_ripristino [rounds, default 5]

#include "attendance/BenchMisure.h"
#include "backup/CopiaRipristino.h"
#include "backup/MesiInsieme.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "schema/GeneratoreModelli.h"
#include "support/PresaProva.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <sodium.h>
#include <sqlite3.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Bench::fallisce;
using Bench::misura;

namespace {

// Every question answered Yes; the boxes kept, the last one checked.
class MessaggiSi final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        testi << QString(m.testo).replace(u'\n', u' ');
        return m.pulsanti == Servizi::Pulsanti::Ok ? Servizi::Risposta::Ok : Servizi::Risposta::Si;
    }
    QStringList testi;
};

class Progresso final : public ProgressoOperazioni {
public:
    void mostraAvanzamento(bool) override {}
    void impostaBarra(int m, int v) override { massimo = m, valore = v; }
    int valoreBarra() const override { return valore; }
    int massimoBarra() const override { return massimo; }
    void impostaValoreBarra(int v) override { valore = v; }
    void statoOperazione(const QString&) override {}
    void mostraStatoCompressione(bool) override {}
    void statoCompressione(const QString&) override {}
    int massimo = 0, valore = 0;
};

constexpr int Eroganti = 4;
// About 400,000 attendance rows an employer: workers, months, four reasons each.
constexpr int Dipendenti = 4200;
constexpr int MesiPresenze = 24;
constexpr size_t Blocco = 1 << 20;

QStringList archiviEroganti()
{
    QStringList percorsi;
    for (const QFileInfo& fi : QDir(DirDati).entryInfoList({u"0*.mdb"_s}, QDir::Files, QDir::Name))
        percorsi << fi.absoluteFilePath();
    return percorsi;
}

qint64 byteArchivi()
{
    qint64 totale = 0;
    for (const QString& p : archiviEroganti())
        totale += QFileInfo(p).size();
    return totale;
}

class Fd {
public:
    Fd(const QString& percorso, int flag) : fd_(::open(QFile::encodeName(percorso).constData(), flag, 0644))
    {
        if (fd_ < 0)
            fallisce(u"open "_s + percorso);
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    size_t leggi(unsigned char* dati, size_t n)
    {
        const ssize_t r = ::read(fd_, dati, n);
        if (r < 0)
            fallisce(u"read"_s);
        return static_cast<size_t>(r);
    }
    void scrivi(const unsigned char* dati, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(fd_, dati, n);
            if (w <= 0)
                fallisce(u"write"_s);
            dati += w;
            n -= static_cast<size_t>(w);
        }
    }
    void sincronizza()
    {
        if (::fsync(fd_) != 0)
            fallisce(u"fsync"_s);
    }

private:
    int fd_;
};

void esegui(sqlite3* db, const QByteArray& sql)
{
    char* errore = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &errore) != SQLITE_OK)
        fallisce(QString::fromUtf8(sql) + u": "_s + QString::fromUtf8(errore));
}

sqlite3* apri(const QString& percorso)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fallisce(u"sqlite3_open_v2 "_s + percorso);
    sqlite3_busy_timeout(db, 5000);
    esegui(db, "PRAGMA journal_mode=DELETE");
    return db;
}

QByteArray citato(const QString& percorso) { return "'" + QFile::encodeName(percorso).replace("'", "''") + "'"; }

void gzip(const QString& sorgente, const QString& destinazione)
{
    Fd in(sorgente, O_RDONLY), out(destinazione, O_WRONLY | O_CREAT | O_TRUNC);
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fallisce(u"deflateInit2"_s);
    std::vector<unsigned char> bi(Blocco), bo(Blocco);
    int flush = Z_NO_FLUSH;
    do {
        const size_t n = in.leggi(bi.data(), Blocco);
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = bi.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = bo.data();
            z.avail_out = static_cast<uInt>(Blocco);
            deflate(&z, flush);
            out.scrivi(bo.data(), Blocco - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    out.sincronizza();
}

void gunzip(const QString& sorgente, const QString& destinazione)
{
    Fd in(sorgente, O_RDONLY), out(destinazione, O_WRONLY | O_CREAT | O_TRUNC);
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        fallisce(u"inflateInit2"_s);
    std::vector<unsigned char> bi(Blocco), bo(Blocco);
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        const size_t n = in.leggi(bi.data(), Blocco);
        if (n == 0)
            fallisce(u"gunzip: short file "_s + sorgente);
        z.next_in = bi.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = bo.data();
            z.avail_out = static_cast<uInt>(Blocco);
            r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                fallisce(u"inflate "_s + sorgente);
            out.scrivi(bo.data(), Blocco - z.avail_out);
        } while (r != Z_STREAM_END && (z.avail_out == 0 || z.avail_in > 0));
    }
    inflateEnd(&z);
}

void copiaSincronizzata(const QString& sorgente, const QString& destinazione)
{
    Fd in(sorgente, O_RDONLY), out(destinazione, O_WRONLY | O_CREAT | O_TRUNC);
    std::vector<unsigned char> b(Blocco);
    for (size_t n; (n = in.leggi(b.data(), Blocco)) > 0;)
        out.scrivi(b.data(), n);
    out.sincronizza();
}

void controllaIntegrita(const QString& percorso)
{
    sqlite3* db = apri(percorso);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    const bool sano =
        sqlite3_step(st) == SQLITE_ROW && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (!sano)
        fallisce(u"integrity_check "_s + percorso);
}

// The read-back of a compressed file: gunzip in a stream and BLAKE2b-256 of what it gives, nothing written.
void rileggi(const QString& compresso)
{
    Fd in(compresso, O_RDONLY);
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        fallisce(u"inflateInit2"_s);
    crypto_generichash_state h;
    crypto_generichash_init(&h, nullptr, 0, 32);
    std::vector<unsigned char> bi(Blocco), bo(Blocco);
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        const size_t n = in.leggi(bi.data(), Blocco);
        if (n == 0)
            fallisce(u"read-back: short file "_s + compresso);
        z.next_in = bi.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = bo.data();
            z.avail_out = static_cast<uInt>(Blocco);
            r = inflate(&z, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                fallisce(u"inflate "_s + compresso);
            crypto_generichash_update(&h, bo.data(), Blocco - z.avail_out);
        } while (r != Z_STREAM_END && (z.avail_out == 0 || z.avail_in > 0));
    }
    inflateEnd(&z);
    unsigned char impronta[32];
    crypto_generichash_final(&h, impronta, sizeof impronta);
}

// The compaction the backup runs, then zlib level 9 of the compacted bytes, and the read-back of what it wrote.
void copiaLimite(const QString& limite)
{
    for (const QString& archivio : archiviEroganti()) {
        const QString nome = QFileInfo(archivio).completeBaseName();
        const QString sicurezza = QDir(limite).filePath(nome + u".bak"_s);
        QFile::remove(sicurezza);
        sqlite3* db = apri(archivio);
        esegui(db, "VACUUM INTO " + citato(sicurezza));
        controllaIntegrita(sicurezza);
        Fd(sicurezza, O_RDWR).sincronizza();
        esegui(db, "VACUUM");
        sqlite3_close_v2(db);
        gzip(archivio, QDir(limite).filePath(nome + u".zdt"_s));
        rileggi(QDir(limite).filePath(nome + u".zdt"_s));
    }
}

// gunzip of every file of the set, a safety copy of the live archive it replaces with one fsync, a copy of it into
// place with one fsync, the integrity check of the copy.
void ripristinoLimite(const QString& copie, const QString& limite)
{
    for (const QFileInfo& fi : QDir(copie).entryInfoList({u"*.zdt"_s}, QDir::Files, QDir::Name)) {
        const QString preparato = QDir(limite).filePath(fi.completeBaseName() + u".tmp"_s);
        const QString posto = QDir(limite).filePath(fi.completeBaseName() + u".mdb"_s);
        const QString vivo = QDir(DirDati).filePath(fi.completeBaseName() + u".mdb"_s);
        gunzip(fi.absoluteFilePath(), preparato);
        if (QFileInfo::exists(vivo))
            copiaSincronizzata(vivo, QDir(limite).filePath(fi.completeBaseName() + u".bak"_s));
        copiaSincronizzata(preparato, posto);
        QFile::remove(preparato);
        controllaIntegrita(posto);
    }
}

void pulisci(const QString& cartella)
{
    QDir(cartella).removeRecursively();
    QDir().mkpath(cartella);
}

qint64 righePresenze(short codice)
{
    Connessione cn = ApriConnessione(PercorsoArchivio(codice, 9));
    qint64 n = -1;
    if (const Esito e = cn.leggi(u"SELECT COUNT(*) FROM GesPresenzeLU"_s, {}, [&](const QVariantList& r) {
            n = r.value(0).toLongLong();
            return false;
        });
        !e)
        fallisce(e.descrizione());
    cn.chiudi();
    return n;
}

struct Serie {
    QList<Bench::Tempo> programma, limite;

    void stampa(QTextStream& out, const QString& nome, const QString& descrizione, double soglia, double mb) const
    {
        QList<double> tp, tl, r, rp;
        for (qsizetype i = 0; i < programma.size(); ++i) {
            tp << programma.at(i).trascorso;
            tl << limite.at(i).trascorso;
            r << programma.at(i).trascorso / limite.at(i).trascorso;
            rp << programma.at(i).processore / limite.at(i).processore;
        }
        const double rapporto = Bench::mediana(r);
        out << nome << u" against "_s << descrizione << u" (goal %1x):\n"_s.arg(soglia, 0, 'f', 1)
            << u"  %1 ms (%2 MB/s) / %3 ms = %4x, processor %5x%6\n"_s.arg(Bench::mediana(tp), 0, 'f', 0)
                   .arg(mb / Bench::mediana(tp) * 1000.0, 0, 'f', 1)
                   .arg(Bench::mediana(tl), 0, 'f', 0)
                   .arg(rapporto, 0, 'f', 2)
                   .arg(Bench::mediana(rp), 0, 'f', 2)
                   .arg(rapporto > soglia ? u"  ABOVE"_s : QString());
        out.flush();
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // As the program's fingerprints: the processor's own implementation of BLAKE2b.
    if (sodium_init() < 0)
        fallisce(u"sodium_init"_s);
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto messaggi = std::make_unique<MessaggiSi>();
    MessaggiSi* boxes = messaggi.get();
    Servizi::installa(std::move(messaggi));
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!GeneratoreModelli::GeneraCartellaProgramma(dir.path()))
        fallisce(u"program folder not generated"_s);
    Percorsi::ImpostaCartellaProgramma(dir.path());
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);
    // As the running program has them: the general databases (the upgrade check after a restore reads them).
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);

    QRandomGenerator gen(56);
    for (short codice = 1; codice <= Eroganti; ++codice) {
        if (codice > 1) {
            // At the program's version, as a new employer is: the upgrade check after the restore has no step to run.
            if (const Esito e = cnErog.esegui(
                    u"INSERT INTO AnaErog (Codice, Rags, Debr, s20, Euro) VALUES (?, ?, ?, ?, -1)"_s,
                    {codice, u"Erogante %1"_s.arg(codice), u"E%1"_s.arg(codice), GeneratoreModelli::EtichettaProgramma()});
                !e)
                fallisce(e.descrizione());
            CreaArchiviProva(codice);
        }
        CopiaModelloProva(codice, 9);
        Connessione cn = ApriConnessione(PercorsoArchivio(codice, 9));
        Transazione t(cn);
        QList<QVariantList> righe;
        QStringList celle;
        for (int g = 1; g <= 31; ++g)
            celle << u"g%1"_s.arg(g, 2, 10, QChar(u'0'));
        const QString sql = u"INSERT INTO GesPresenzeLU (Peri, Codi, CodDipendente, Cofi, tVmor, tVmgg, %1, Blocco) "
                            u"VALUES (?, ?, ?, ?, 0, 0, %2, 0)"_s.arg(celle.join(u", "_s),
                                                                    QStringList(31, u"?"_s).join(u", "_s));
        for (int mese = 0; mese < MesiPresenze; ++mese) {
            const QDate primo(2025, 1, 1);
            const QDate inizio = primo.addMonths(mese);
            const QString peri = inizio.toString(u"MM/yyyy"_s);
            for (int dipendente = 1; dipendente <= Dipendenti; ++dipendente)
                for (int causale = 1; causale <= 4; ++causale) {
                    QVariantList r{peri, causale, dipendente, u"RSSMRA80A01H501U"_s};
                    for (int g = 1; g <= 31; ++g) {
                        const QDate giorno = inizio.addDays(g - 1);
                        const bool feriale = giorno.month() == inizio.month() && giorno.dayOfWeek() <= 5;
                        // Reason 1 the hours worked, the others a few hours here and there.
                        const bool voce = feriale && (causale == 1 || (gen.generate() % 29) == 0);
                        r << (voce ? (causale == 1 ? u"8"_s : QString::number(1 + gen.generate() % 4)) : u"0"_s);
                    }
                    righe << r;
                    if (righe.size() == 10000) {
                        if (const Esito e = cn.eseguiMolti(sql, righe); !e)
                            fallisce(e.descrizione());
                        righe.clear();
                    }
                }
        }
        if (!righe.isEmpty())
            if (const Esito e = cn.eseguiMolti(sql, righe); !e)
                fallisce(e.descrizione());
        if (const Esito e = t.commit(); !e)
            fallisce(e.descrizione());
        cn.chiudi();
    }
    const double mb = static_cast<double>(byteArchivi()) / (1024.0 * 1024.0);
    out << "data folder: " << Eroganti << " employers, " << QString::number(mb, 'f', 1) << " MB of archives; " << giri
        << " rounds, load " << Bench::carico() << "\n";
    out.flush();

    const QString copie = QDir(dir.path()).filePath(u"Copie"_s);
    const QString limite = QDir(dir.path()).filePath(u"Limite"_s);
    QDir().mkpath(copie);
    StatoOperazioniArchivi stato;
    Progresso progresso;
    ContestoOperazione ctx{stato, progresso};
    QString elenco;
    for (int codice = 1; codice <= Eroganti; ++codice)
        elenco += QString::number(codice).rightJustified(3, u'0');
    stato.LeggiElencoErog(elenco);
    stato.Scelte.percorso[0] = copie;
    stato.Scelte.genereCopia = 2;

    const auto riuscito = [&](const char* cosa) {
        if (boxes->testi.value(boxes->testi.size() - 1) != u"Operazioni eseguite."_s)
            fallisce(QString::fromLatin1(cosa) + u": "_s + boxes->testi.join(u" | "_s));
        boxes->testi.clear();
    };
    const auto copia = [&] {
        stato.TipoOperazione = CopiaRiservaArchivi;
        stato.Scelte.tipoCopia = 1;
        if (const Esito e = Archivi::CopiaRiserva(ctx); !e)
            fallisce(e.descrizione());
    };
    const auto ripristino = [&] {
        stato.TipoOperazione = RipristinoArchivi;
        stato.Scelte.tipoCopia = 5;
        if (const Esito e = Archivi::RipristinoArchivi(ctx); !e)
            fallisce(e.descrizione());
    };

    Serie copiaSerie, ripristinoSerie;
    qint64 giorniLetti = 0;   // by the measured backups
    for (int giro = 0; giro < giri; ++giro) {
        // Program first in even rounds, limit first in odd ones.
        const bool primo = giro % 2 == 0;
        Bench::Tempo p, l;
        pulisci(limite);
        if (!primo)
            l = misura([&] { copiaLimite(limite); });
        const qint64 letture = LettureGiorni();
        p = misura(copia);
        giorniLetti += LettureGiorni() - letture;
        riuscito("backup");
        if (primo)
            l = misura([&] { copiaLimite(limite); });
        copiaSerie.programma << p;
        copiaSerie.limite << l;

        pulisci(limite);
        if (!primo)
            l = misura([&] { ripristinoLimite(copie, limite); });
        p = misura(ripristino);
        riuscito("restore");
        if (primo)
            l = misura([&] { ripristinoLimite(copie, limite); });
        ripristinoSerie.programma << p;
        ripristinoSerie.limite << l;
        for (short codice = 1; codice <= Eroganti; ++codice)
            if (righePresenze(codice) != qint64(Dipendenti) * MesiPresenze * 4)
                fallisce(u"restore: rows of employer %1"_s.arg(codice));
        // The restored archives carry new marks: a backup not measured makes the set theirs again.
        copia();
        riuscito("backup after the restore");
        out << u"round %1: backup %2 ms / %3 ms, restore %4 ms / %5 ms (load %6)\n"_s.arg(giro + 1)
                   .arg(copiaSerie.programma.last().trascorso, 0, 'f', 0)
                   .arg(copiaSerie.limite.last().trascorso, 0, 'f', 0)
                   .arg(p.trascorso, 0, 'f', 0)
                   .arg(l.trascorso, 0, 'f', 0)
                   .arg(Bench::carico());
        out.flush();
    }
    out << u"days read by the measured backups: %1\n"_s.arg(giorniLetti);
    // Once, a large employer's set: months that do not fit a member's header (about 10,000 workers with a few years of
    // history), the field's bound lowered for it. One backup writes the members without them; the next, with no change
    // since, reads each member whole for its months and no day.
    {
        ImpostaMassimoCampo(32);
        copia();
        riuscito("backup without months in the headers");
        pulisci(limite);
        const qint64 letture = LettureGiorni();
        const Bench::Tempo grande = misura(copia);
        const qint64 giorni = LettureGiorni() - letture;
        riuscito("backup over a set without months in the headers");
        const Bench::Tempo grandeLimite = misura([&] { copiaLimite(limite); });
        ImpostaMassimoCampo(0);
        out << u"backup over a set without months in the headers: %1 ms / %2 ms = %3x, days read %4\n"_s
                   .arg(grande.trascorso, 0, 'f', 0)
                   .arg(grandeLimite.trascorso, 0, 'f', 0)
                   .arg(grande.trascorso / grandeLimite.trascorso, 0, 'f', 2)
                   .arg(giorni);
        // The members with their months again, for what follows.
        copia();
        riuscito("backup with months in the headers");
    }
    // Once, the set as an earlier version wrote it: members with no months in their headers, of archives with no mark
    // (the live archives' marks taken away too), so that the backup reads every day of both.
    Bench::Tempo precedente, precedenteLimite;
    {
        for (const QFileInfo& fi : QDir(copie).entryInfoList({u"*ARC09.zdt"_s}, QDir::Files, QDir::Name)) {
            const QString mdb = QDir(limite).filePath(u"membro.mdb"_s);
            gunzip(fi.absoluteFilePath(), mdb);
            sqlite3* db = apri(mdb);
            esegui(db, "PRAGMA application_id = 0");
            sqlite3_close_v2(db);
            gzip(mdb, fi.absoluteFilePath());
            QFile::remove(mdb);
        }
        for (short codice = 1; codice <= Eroganti; ++codice) {
            sqlite3* db = apri(PercorsoArchivio(codice, 9));
            esegui(db, "PRAGMA application_id = 0");
            sqlite3_close_v2(db);
        }
        pulisci(limite);
        precedente = misura(copia);
        riuscito("backup over an earlier version's set");
        precedenteLimite = misura([&] { copiaLimite(limite); });
        out << u"backup over an earlier version's set (every day read): %1 ms / %2 ms = %3x\n"_s
                   .arg(precedente.trascorso, 0, 'f', 0)
                   .arg(precedenteLimite.trascorso, 0, 'f', 0)
                   .arg(precedente.trascorso / precedenteLimite.trascorso, 0, 'f', 2);
    }
    copiaSerie.stampa(
        out, u"backup"_s,
        u"VACUUM INTO + integrity_check + fsync + VACUUM + zlib level 9 + streamed read-back per archive"_s, 1.2, mb);
    ripristinoSerie.stampa(out, u"restore"_s, u"gunzip + safety copy with fsync + copy with fsync + integrity_check per file"_s, 1.3, mb);
    pulisci(limite);
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
    return 0;
}
