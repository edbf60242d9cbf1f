// Benchmark, not a test: a data folder of about 200 MB over four employers (each attendance archive holding
// about 50 MB of rows) backed up into a folder and restored from it, through the drivers of the archive
// window. Prints the seconds and the MB/s of each, over the bytes of the employers' archives.
// Run: build/bin/bench_copia_ripristino

#include "backup/CopiaRipristino.h"
#include "schema/GeneratoreModelli.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every box to the standard output; every question answered Yes.
class MessaggiSi final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        QTextStream(stdout) << u"[box] "_s << QString(m.testo).replace(u'\n', u' ') << u'\n';
        return m.pulsanti == Servizi::Pulsanti::Ok ? Servizi::Risposta::Ok : Servizi::Risposta::Si;
    }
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

qint64 byteArchivi()
{
    qint64 totale = 0;
    for (const QFileInfo& fi : QDir(DirDati).entryInfoList({u"0*.mdb"_s}, QDir::Files))
        totale += fi.size();
    return totale;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Servizi::installa(std::make_unique<MessaggiSi>());
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!GeneratoreModelli::GeneraCartellaProgramma(dir.path())) {
        out << "program folder not generated\n";
        return 1;
    }
    Percorsi::ImpostaCartellaProgramma(dir.path());
    DirDati = QDir(dir.path()).filePath(u"Dati"_s);
    // As the running program has them: the general databases (the upgrade check after a restore reads them).
    ApriConnessioniGEN(-1);
    ApriConnessioneErog(-1);

    const int eroganti = 4;
    QRandomGenerator gen(56);
    for (short codice = 1; codice <= eroganti; ++codice) {
        if (codice > 1) {
            cnErog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (?, ?, ?, -1)"_s,
                          {codice, u"Erogante %1"_s.arg(codice), u"E%1"_s.arg(codice)});
            CreaArchiviErogante(codice);
        }
        CopiaArchivioModello(codice, 9);
        Connessione cn = ApriConnessione(PercorsoArchivio(codice, 9));
        cn.esegui(u"CREATE TABLE Riempimento (id INTEGER PRIMARY KEY, testo TEXT)"_s);
        Transazione t(cn);
        QList<QVariantList> righe;
        for (int i = 0; i < 200000; ++i) {
            // Half words that repeat, half random digits: roughly as compressible as real archives.
            QString testo = u"Presenza ordinaria giorno %1 causale %2 "_s.arg(i % 31).arg(i % 17);
            for (int k = 0; k < 12; ++k)
                testo += QString::number(gen.generate() % 100000000u, 16);
            testo += QString(120 - testo.size() % 120, u' ');
            righe << QVariantList{i, testo.left(240)};
            if (righe.size() == 10000) {
                cn.eseguiMolti(u"INSERT INTO Riempimento (id, testo) VALUES (?, ?)"_s, righe);
                righe.clear();
            }
        }
        t.commit();
        cn.chiudi();
    }
    const double mb = static_cast<double>(byteArchivi()) / (1024.0 * 1024.0);
    out << "data folder: " << eroganti << " employers, " << QString::number(mb, 'f', 1) << " MB of archives\n";

    const QString copie = QDir(dir.path()).filePath(u"Copie"_s);
    QDir().mkpath(copie);
    StatoOperazioniArchivi stato;
    Progresso progresso;
    ContestoOperazione ctx{stato, progresso};
    QString elenco;
    for (int codice = 1; codice <= eroganti; ++codice)
        elenco += QString::number(codice).rightJustified(3, u'0');
    stato.LeggiElencoErog(elenco);
    stato.Scelte.percorso[0] = copie;
    stato.Scelte.genereCopia = 2;

    stato.TipoOperazione = CopiaRiservaArchivi;
    stato.Scelte.tipoCopia = 1;
    QElapsedTimer t;
    t.start();
    Archivi::CopiaRiserva(ctx);
    const double copia = static_cast<double>(t.elapsed()) / 1000.0;

    stato.TipoOperazione = RipristinoArchivi;
    stato.Scelte.tipoCopia = 5;
    t.restart();
    Archivi::RipristinoArchivi(ctx);
    const double ripristino = static_cast<double>(t.elapsed()) / 1000.0;

    out << "backup:  " << QString::number(copia, 'f', 1) << " s, " << QString::number(mb / copia, 'f', 1) << " MB/s\n";
    out << "restore: " << QString::number(ripristino, 'f', 1) << " s, " << QString::number(mb / ripristino, 'f', 1)
        << " MB/s\n";
    ApriConnessioneErog(0);
    ApriConnessioniGEN(0);
    return 0;
}
