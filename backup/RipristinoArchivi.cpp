#include "backup/RipristinoArchivi.h"

#include "backup/Compressione.h"
#include "backup/PreparazioneCopia.h"
#include "backup/VerificaInsieme.h"
#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/GuardiaScritture.h"
#include "data/MarcaArchivio.h"
#include "data/PresaErogante.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleRipristino.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "schema/ControlloIndici.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QStorageInfo>

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

using SegnaleRipristino::Segnale;

namespace {

QString ultimaSicurezza;
// The archives of the employer the last complete run wrote over that were damaged, empty or cut short.
QList<ArchivioSostituito> ultimiDanneggiati;

// The checks of safety copies (controllaCopia), each by the name of the archive it was taken of.
using ControlliCopie = std::vector<std::pair<QString, std::future<std::optional<ArchivioSostituito>>>>;

constexpr auto prefissoSegnale = u"RipristinoInCorso-";
constexpr qint64 MiB = 1024 * 1024;

qint64 liberiSulDisco(const QString& cartella)
{
    const QStorageInfo disco(cartella);
    return disco.isValid() ? disco.bytesAvailable() : -1;
}

QByteArray hashFile(const QString& percorso, bool* ok)
{
    QFile f(percorso);
    QCryptographicHash h(QCryptographicHash::Sha1);
    *ok = f.open(QIODevice::ReadOnly) && h.addData(&f);
    return h.result();
}

// A copy that reads back equal to its source.
bool copiaControllata(const QString& sorgente, const QString& destinazione)
{
    if (!CopiaSicura(sorgente, destinazione))
        return false;
    bool a = false, b = false;
    return hashFile(sorgente, &a) == hashFile(destinazione, &b) && a && b;
}

// An archive of the data folder (.mdb) is written through SQLite into the live file; a work file (.mdk)
// is only ever this program's own and is copied.
bool eArchivio(const QString& nome)
{
    return nome.endsWith(QString::fromUtf16(Percorsi::EstensioneDatabase), Qt::CaseInsensitive);
}

// A safety copy back into its live file. `continua` is asked between steps of the write.
Esito rimetti(const QString& copia, const QString& vivo, const std::function<bool()>& continua = {})
{
    if (eArchivio(vivo)) {
        // A copy or a live file that is no database (a damaged archive the run replaced, a file it left half written)
        // is written byte for byte under the file's own lock.
        ScritturaArchivio scrittura(copia, vivo);
        if (const Esito e = scrittura.blocca(); !e)
            return e;
        return scrittura.scrivi(continua);
    }
    if (!copiaControllata(copia, vivo))
        return Esito::errore(u"Impossibile copiare '%1' in '%2'."_s.arg(copia, vivo), 75);
    return {};
}

bool contieneNome(const QStringList& nomi, const QString& nome) { return nomi.contains(nome, Qt::CaseInsensitive); }

QString copiaDi(const QString& sicurezza, const QString& nome) { return SegnaleRipristino::CopiaDi(sicurezza, nome); }

// The live files named back as the safety folder holds them: an archive that existed gets its safety copy
// back; one the restore made (not among `esistenti`) is removed. An archive that existed and has no copy is
// never removed (false). A journal a failed write left beside an archive is rolled back.
bool rimettiAPosto(const QString& cartellaDati, const QString& sicurezza, const QStringList& nomi,
                   const QStringList& esistenti)
{
    bool ok = true;
    for (const QString& nome : nomi) {
        const QString vivo = QDir(cartellaDati).filePath(nome);
        const QString copia = copiaDi(sicurezza, nome);
        if (!copia.isEmpty()) {
            if (!rimetti(copia, vivo))
                ok = false;
        } else if (contieneNome(esistenti, nome)) {
            ok = false;
        } else if (!EliminaFile(vivo) || !EliminaFile(vivo + u"-journal"_s)) {
            ok = false;
        }
    }
    return ok;
}

// A live archive whose bytes are those of its safety copy (by the figures the marker keeps of the copy, else by the
// copy's own), read as they stand: reading needs no lock of SQLite's, so a frozen run's locks do not stop it. A
// missing file is not its copy.
bool ugualeAllaCopia(const QString& vivo, const QString& copia, const QList<SegnaleRipristino::Copia>& figure)
{
    const QFileInfo info(vivo);
    if (!info.isFile() || info.isSymLink() || copia.isEmpty())
        return false;
    QByteArray hashCopia;
    qint64 dimCopia = -1;
    const auto f = std::find_if(figure.cbegin(), figure.cend(), [&](const SegnaleRipristino::Copia& c) {
        return c.nome.compare(QFileInfo(copia).fileName(), Qt::CaseInsensitive) == 0;
    });
    if (f != figure.cend()) {
        hashCopia = f->hash;
        dimCopia = f->dimensione;
    } else if (!ImprontaFile(copia, &hashCopia, &dimCopia)) {
        return false;
    }
    QByteArray hashVivo;
    qint64 dimVivo = -1;
    return info.size() == dimCopia && ImprontaFile(vivo, &hashVivo, &dimVivo) && dimVivo == dimCopia
           && hashVivo == hashCopia;
}

// The archives that existed and that the run did not write, as their safety copies hold them: one that another
// program replaced or removed meanwhile is written back. On failure `archivio` names the one that is not back.
Esito rimettiNonScritti(const QString& cartellaDati, const QString& sicurezza, const QStringList& esistenti,
                        const QStringList& scritti, const QList<SegnaleRipristino::Copia>& figure, QString* archivio)
{
    for (const QString& nome : esistenti) {
        if (contieneNome(scritti, nome))
            continue;
        const QStringList spelling = FileCome(cartellaDati, QRegularExpression::escape(nome));
        const QString vivo = QDir(cartellaDati).filePath(spelling.isEmpty() ? nome : spelling.first());
        const QString copia = copiaDi(sicurezza, nome);
        if (ugualeAllaCopia(vivo, copia, figure))
            continue;
        *archivio = vivo;
        if (copia.isEmpty())
            return Esito::errore(u"Manca la copia di sicurezza di %1."_s.arg(nome), 53);
        if (const Esito e = rimetti(copia, vivo); !e)
            return e;
    }
    return {};
}

// The journals that writes which failed left beside the archives, rolled back as any program opening them for
// writing would, so that none keeps room on the disk.
void riprendiGiornali(const QString& cartellaDati, const QStringList& nomi)
{
    for (const QString& nome : nomi)
        if (const QString vivo = QDir(cartellaDati).filePath(nome); QFileInfo(vivo).isFile())
            RiprendiGiornale(vivo);
}

// A name for a new folder: none that exists, nor one of `evitati` (folders a marker still names, even when they
// are gone: a new folder under that name would pass for theirs).
QString cartellaLibera(const QString& base, const QStringList& evitati = {})
{
    QString nome = base;
    for (int n = 2; QFileInfo::exists(nome) || contieneNome(evitati, QFileInfo(nome).fileName()); ++n)
        nome = base + u"-"_s + QString::number(n);
    return nome;
}

// A restore is complete once its seal is committed into the employers database, each employer's apart
// (restores of other employers come and go in between).
constexpr auto TabellaSigilli = u"SigilliRipristino";

// The employer's seal, inside the caller's transaction on the employers database.
Esito scriviSigillo(int codErog, qint32 sigillo)
{
    const QString tabella = QString::fromUtf16(TabellaSigilli);
    if (const Esito e =
            cnErog.esegui(u"CREATE TABLE IF NOT EXISTS %1 (Codice INTEGER NOT NULL, Sigillo INTEGER NOT NULL, "
                          u"CONSTRAINT PrimaryKey PRIMARY KEY (Codice))"_s.arg(tabella));
        !e)
        return e;
    return cnErog.esegui(u"INSERT OR REPLACE INTO %1 (Codice, Sigillo) VALUES (?, ?)"_s.arg(tabella),
                         {codErog, sigillo});
}

// Another program keeps the archive in a write: taken and given up at once.
bool occupatoInScrittura(const QString& archivio)
{
    if (!QFileInfo(archivio).isFile())
        return false;
    Connessione cn = ApriConnessione(archivio);
    if (!cn.aperta())
        return false;
    const Esito e = cn.esegui(u"BEGIN IMMEDIATE"_s);
    const bool occupato = !e && ArchivioOccupato(e.errore());
    // Only a probe: closing ends the transaction as well.
    if (e)
        (void)cn.esegui(u"ROLLBACK"_s);
    cn.chiudi();
    return occupato;
}

// A restore's safety folder lives in the data folder, where every clerk's program that may have to undo or
// complete the restore reaches it. Once the restore is complete or undone it is no longer needed there: it
// goes into this program's BakFiles, where the archives as they were before the restore stay at hand.
QString accantonaSicurezza(const QString& sicurezza)
{
    const QFileInfo info(sicurezza);
    if (!info.isDir() || info.isSymLink()
        || info.absoluteDir().dirName().compare(u"BakFiles"_s, Qt::CaseInsensitive) == 0)
        return sicurezza;
    CreaCartelleBackup();
    const QString destinazione =
        cartellaLibera(QDir(QDir(Percorsi::CartellaProgramma()).filePath(u"BakFiles"_s)).filePath(info.fileName()));
    if (QDir().rename(sicurezza, destinazione))
        return destinazione;
    // Another disk: copied file by file, and removed from the data folder only when every copy is whole.
    if (!QDir().mkpath(destinazione))
        return sicurezza;
    bool ok = true;
    for (const QString& nome : QDir(sicurezza).entryList(QDir::Files | QDir::Hidden))
        ok = ok && copiaControllata(QDir(sicurezza).filePath(nome), QDir(destinazione).filePath(nome));
    if (!ok) {
        EliminaFile(destinazione, true);
        return sicurezza;
    }
    EliminaFile(sicurezza, true);
    return destinazione;
}

// The extract's rows of the employer merged into the employers database, inside the caller's transaction.
Esito unisciEstratto(const QString& estratto, int codErog)
{
    Errore errore;
    Connessione ex = ApriConnessione(estratto, &errore);
    if (!ex.aperta())
        return Esito::errore(errore);
    bool ok = false;
    auto riga = GetADOrs(u"SELECT * FROM AnaErog WHERE Codice = ?"_s, ex, &ok, {codErog});
    if (!ok)
        return riga.esito();
    if (riga->vuoto())
        return Esito::errore(u"L'estratto non contiene l'erogante %1."_s.arg(CodiceTre(codErog)), 3021);
    QStringList assegnazioni;
    QVariantList valori;
    for (int i = 0; i < riga->campi(); ++i) {
        assegnazioni << IdentificatoreSql(riga->nomiCampi().at(i)) + u" = ?"_s;
        valori << riga->riga(0).value(i);
    }
    valori << codErog;
    if (const Esito e =
            cnErog.esegui(u"UPDATE AnaErog SET %1 WHERE Codice = ?"_s.arg(assegnazioni.join(u", "_s)), valori);
        !e)
        return e;
    const QStringList tabelleEstratto = ex.tabelle();
    for (const QString& tabella : {u"RiepINAILnew"_s, u"NumeriLibroUnico"_s, u"MemoEMENS"_s}) {
        // An older extract without the table: skipped.
        bool presente = false;
        for (const QString& t : tabelleEstratto)
            presente = presente || t.compare(tabella, Qt::CaseInsensitive) == 0;
        if (!presente)
            continue;
        auto righe = GetADOrs(u"SELECT * FROM %1 WHERE Codice = ?"_s.arg(tabella), ex, &ok, {codErog});
        if (!ok)
            return righe.esito();
        // No rows of the employer: the employers database keeps its own.
        if (righe->vuoto())
            continue;
        if (const Esito e = cnErog.esegui(u"DELETE FROM %1 WHERE Codice = ?"_s.arg(tabella), {codErog}); !e)
            return e;
        if (const Esito e = InserisciPerNome(cnErog, tabella, righe->nomiCampi(), *righe); !e)
            return e;
    }
    ex.chiudi();
    return Esito::ok();
}

// The employer's hold, exclusive by a restore: once let go nothing of it stays in the data folder.
using SegnoEsclusivo = std::unique_ptr<PresaErogante>;

// The staging folder of a run: removed (a link only unlinked, never followed).
void eliminaPreparazione(const QString& percorso)
{
    if (percorso.isEmpty())
        return;
    const QFileInfo info(percorso);
    if (info.isSymLink())
        QFile::remove(percorso);
    else if (info.isDir())
        EliminaFile(percorso, true);
}

// A folder just made that is a folder of its own, not a link another program planted in its place.
bool cartellaPropria(const QString& percorso)
{
    const QFileInfo info(percorso);
    return info.isDir() && !info.isSymLink();
}

// What the step's message says became of the employer's archives.
const QString StatoComePrima = u"Erogante %1: archivi come prima."_s;
const QString StatoDaCompletare = u"Erogante %1: ripristino da completare: sarà annullato al prossimo avvio."_s;
const QString StatoCopiaComePrima = u"Erogante %1: archivi come prima; la copia nella cartella %2 è rimasta com'era."_s;

bool haErogante(const Connessione& cn, int codErog)
{
    bool ok = false;
    auto rs = GetADOrs(u"SELECT Codice FROM AnaErog WHERE Codice = ?"_s, cn, &ok, {codErog});
    return ok && !rs->vuoto();
}

QString pulito(const QString& percorso) { return QDir::cleanPath(QFileInfo(percorso).absoluteFilePath()); }

// The way out of an employer whose interrupted restore cannot be undone.
QString testoViaDUscita(const QString& nnn)
{
    return u"Per rendere di nuovo integro l'erogante %1 ripristinarlo da una copia di backup (Oper. Archivi > "
           u"Ripristino archivi): a ripristino completato i suoi dati potranno di nuovo essere modificati. Fino ad "
           u"allora i dati dell'erogante non possono essere modificati."_s.arg(nnn);
}

// A restore written and sealed whole keeps its lock, its exemption, the employer's mark and its marker until the
// archive check after it has run to its end: other clerks' saves wait for it as for a running restore, and a
// kill before the end of the check is completed at the next start, check included.
struct Concluso {
    std::unique_ptr<BloccoRipristino> blocco;
    SegnoEsclusivo presenza;
    std::unique_ptr<GuardiaScritture::Esenzione> esenzione;
    QString segnale, sicurezza;
    QList<std::function<void()>> daDire;   // what the run has to say, said once all this is let go
    // Completed by a start: that start's checks of the safety copies, for its closing words (a run has said its own).
    std::optional<ControlliCopie> controlli;
};

std::map<QString, Concluso>& conclusi()
{
    static auto* m = new std::map<QString, Concluso>;
    static const bool pulizia = [] {
        // At the end of the program every lock still held is let go (its marker stays for the next start).
        qAddPostRoutine([] { conclusi().clear(); });
        return true;
    }();
    Q_UNUSED(pulizia);
    return *m;
}

QString chiaveConcluso(const QString& cartellaDati, int codErog)
{
    return pulito(cartellaDati) + u'|' + CodiceTre(codErog);
}

void trattieniConcluso(const QString& cartellaDati, int codErog, std::unique_ptr<BloccoRipristino> blocco,
                       SegnoEsclusivo presenza, const QString& segnale, const QString& sicurezza,
                       QList<std::function<void()>> daDire = {}, std::optional<ControlliCopie> controlli = {})
{
    Concluso concluso;
    concluso.blocco = std::move(blocco);
    concluso.presenza = std::move(presenza);
    concluso.esenzione = std::make_unique<GuardiaScritture::Esenzione>(cartellaDati, codErog);
    concluso.segnale = segnale;
    concluso.sicurezza = sicurezza;
    concluso.daDire = std::move(daDire);
    concluso.controlli = std::move(controlli);
    conclusi()[chiaveConcluso(cartellaDati, codErog)] = std::move(concluso);
}

// The employer's restore ends. When its archive check has run to its end without error the marker goes and the
// safety folder is set aside; otherwise the marker stays (the failed check counted in it, when `conta`) and the
// employer stays refused until a start completes it. The lock is let go either way. True when the marker went;
// `falliti` gets the checks that failed.
bool chiudiConcluso(const QString& cartellaDati, int codErog, bool controlloRiuscito, bool conta = false,
                    int* falliti = nullptr)
{
    const auto it = conclusi().find(chiaveConcluso(cartellaDati, codErog));
    if (it == conclusi().end())
        return false;
    Concluso& c = it->second;
    // A start's checks of the safety copies are over before their folder moves.
    QList<ArchivioSostituito> giudicati;
    if (c.controlli)
        for (auto& controllo : *c.controlli)
            if (const std::optional<ArchivioSostituito> danneggiato = controllo.second.get())
                giudicati << *danneggiato;
    bool finito = false;
    // A holder that lost its lock (frozen past the limit) leaves everything to whoever took it over.
    if (c.blocco && c.blocco->mio()) {
        if (controlloRiuscito) {
            QFile::remove(c.segnale);
            ultimaSicurezza = accantonaSicurezza(c.sicurezza);
            if (c.controlli)
                ultimiDanneggiati = giudicati;
            finito = true;
        } else if (conta) {
            Segnale seg = SegnaleRipristino::Leggi(cartellaDati, codErog);
            if (seg.valido) {
                ++seg.controlliFalliti;
                SegnaleRipristino::Scrivi(c.segnale, SegnaleRipristino::Testo(seg));
                if (falliti)
                    *falliti = seg.controlliFalliti;
            }
        }
    }
    const QList<std::function<void()>> daDire = std::move(c.daDire);
    conclusi().erase(it);
    for (const auto& detto : daDire)
        detto();
    return finito;
}

// Why a start could not look at a restore whose lock it cannot take.
QString testoBloccoImpossibile(int cod, const BloccoRipristino& blocco)
{
    return u"Impossibile verificare il ripristino dell'erogante %1: il file %2 non può essere creato (%3). L'erogante "
           u"non è ancora integro: il ripristino interrotto sarà annullato o completato a un prossimo avvio, e fino "
           u"ad allora i suoi dati non possono essere modificati."_s.arg(
               CodiceTre(cod), QFileInfo(blocco.percorso()).fileName(), blocco.causa());
}

// The end of the check after a run: the run lets go, then the check's boxes kept meanwhile are shown, then what
// became of the restore.
void concludiControllo(int codErog, bool controlloRiuscito, const QList<Servizi::Messaggio>& detti)
{
    const bool tenuto = conclusi().count(chiaveConcluso(DirDati, codErog)) > 0;
    const bool finito = tenuto && chiudiConcluso(DirDati, codErog, controlloRiuscito, true);
    for (const Servizi::Messaggio& m : detti)
        Servizi::messaggi().mostra(m);
    if (tenuto && !finito && !controlloRiuscito)
        Servizi::messaggi().avviso(u"Il controllo degli archivi dopo il ripristino dell'erogante %1 non è riuscito: "
                                   u"sarà ripetuto al prossimo avvio del programma, e fino ad allora i dati "
                                   u"dell'erogante non possono essere modificati."_s.arg(CodiceTre(codErog)));
}

} // namespace

QString UltimaCartellaSicurezza() { return ultimaSicurezza; }

namespace {

// What the archive of the employer is, for the closing words: "delle presenze ", "annuale delle presenze " or
// nothing.
QString dellArchivio(const QString& nome)
{
    const QString nn = QFileInfo(nome).fileName().mid(6, 2);
    return nn == u"09"_s ? u"delle presenze "_s : nn == u"10"_s ? u"annuale delle presenze "_s : QString();
}

} // namespace

QStringList TestoArchiviSostituiti(int codErog, const QList<ArchivioSostituito>& archivi, const QString& sicurezza)
{
    QStringList righe;
    for (const ArchivioSostituito& a : archivi)
        righe << u"Erogante %1: l'archivio %2%3 %4 è stato sostituito; il file com'era è conservato in %5."_s.arg(
            CodiceTre(codErog), dellArchivio(a.nome), a.troncato ? u"vuoto o troncato"_s : u"danneggiato"_s, a.nome,
            QDir::toNativeSeparators(QDir(sicurezza).filePath(a.nome)));
    return righe;
}

QList<ArchivioSostituito> UltimiArchiviDanneggiati() { return ultimiDanneggiati; }

QString TestoArchiviComePrima(const QString& nnn) { return StatoComePrima.arg(nnn); }

QString TestoArchiviECopiaComePrima(const QString& nnn, const QString& cartella)
{
    return StatoCopiaComePrima.arg(nnn, QDir::toNativeSeparators(cartella));
}

namespace {

// A staged member whose header asks for a write-ahead log (file format numbers 2) set to the rollback journal every
// opening of the program uses, before anything opens it: written into a live archive as it is, it would put that
// archive in WAL mode, with files of its own beside it in the shared data folder. False when it cannot be written.
bool senzaWal(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray testa = f.read(20);
    if (testa.size() < 20 || !testa.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return true;   // no database: the check that follows says so
    bool wal = false;
    for (const int i : {18, 19})
        if (testa[i] == 2) {
            testa[i] = 1;
            wal = true;
        }
    return !wal || (f.seek(18) && f.write(testa.mid(18, 2)) == 2 && f.flush());
}

// An archive of the set: decompressed into the staging folder, then written into its live file.
struct Posto {
    QString preparato, finale;
};

// The entries of the set a run puts back: the extract, the archives the choice of processed data takes in, and
// in modo 3 the attendance archive alone.
QStringList vociDaRimettere(const StatoOperazioniArchivi& s, int modo)
{
    QStringList voci;
    for (const QString& voce : std::as_const(s.ListaFile)) {
        const QString nn = voce.right(2);
        if ((nn == u"01"_s || EntraNellInsieme(voce, s.Scelte.copiaElaborati)) && (modo == 1 || nn == u"09"_s))
            voci << voce;
    }
    return voci;
}

// Whether the archive `nome` the run replaces was damaged, empty or cut short, judged on its safety copy: started as
// soon as the copy is on disk, on a thread of its own where one can be had (else when it is waited for), while the run
// goes on writing (or while the start that completes a killed run checks the archives). SQLite's quick check reads the
// copy whole, about a fifth of a second for an attendance archive of 40 MB. `comeFile`: the archive was locked as a
// file, SQLite having found no database or damage at its first page (its quick check finds the same in the copy).
std::future<std::optional<ArchivioSostituito>> controllaCopia(const QString& nome, const QString& copia, bool comeFile)
{
    return std::async(std::launch::async | std::launch::deferred,
                      [nome, copia, comeFile]() -> std::optional<ArchivioSostituito> {
                          // No page, SQLite's header at most (zero bytes included): a shorter one SQLite took for a
                          // sound, empty database.
                          if (DimensioneSenzaPagine(QFileInfo(copia).size()))
                              return ArchivioSostituito{nome, true};
                          if (comeFile || VerificaRapida(copia) == StatoDatabase::Danneggiato)
                              return ArchivioSostituito{nome, false};
                          return std::nullopt;
                      });
}

// One restore of an employer's set: what it holds while it runs (its lock, the employer's mark, the archives'
// write locks, the merge's transaction) and what it has made so far (the marker, the safety folder, the archives
// written), for its steps and for the way it ends. A step returns false once the run is over, tidied and said.
struct Corsa {
    Corsa(ContestoOperazione& contesto, int m)
        : ctx(contesto), modo(m), cod(contesto.stato.CodErogElab), nnn(CodiceTre(cod)),
          staging(QDir(DirDati).filePath(SegnaleRipristino::NomePreparazione(cod))),
          segnale(SegnaleRipristino::Percorso(DirDati, cod)), voci(vociDaRimettere(contesto.stato, m)),
          blocco(std::make_unique<BloccoRipristino>(DirDati, cod)), esenzione(DirDati, cod)
    {}

    bool prendi();
    bool controllaSpazio();
    bool preparaInsieme();
    bool provaUnione();
    bool bloccaArchivi();
    bool copieSicurezza();
    bool scriviSegnale();
    bool scriviArchivi();
    bool unisci();
    bool concludi();

    ContestoOperazione& ctx;
    const int modo, cod;
    const QString nnn, staging, segnale;
    const QStringList voci;
    // Held for the whole run: another clerk's start leaves this run's files alone, and his saves wait for it.
    std::unique_ptr<BloccoRipristino> blocco;
    SegnoEsclusivo presenza;
    // This process's own commits into the employer pass the marker while the run lasts.
    const GuardiaScritture::Esenzione esenzione;
    // The marker of an earlier restore of the employer (one that could not be undone): it goes into this run's
    // marker, so that an undo of this run, here or at any start, puts it back and the employer stays refused.
    QByteArray segnalePrecedente;
    bool precedenteBloccato = false;   // and that marker can only be mended by a restore that completes
    // The room the run needs and the room the disk had when it began, for a refusal for room midway.
    qint64 servono = 0, liberiAllInizio = -1;
    qint64 liberiPrima = -1;            // the room free as the staging began
    QMap<QString, qint64> dimensioni;   // what each member decompresses to
    bool senzaSpazio = false;           // a member did not fit in the staging folder
    QList<Posto> posti;                 // the archives the set puts back
    QString estratto, finaleEstratto;   // the extract, in the staging folder and in the data folder
    QStringList nomi, nuovi, scritti;   // the archives' names: all, those the employer did not have, those written
    // Archives whose commit came as the lock was taken over (ScritturaArchivio::scrittaDopoRevoca): the marker,
    // which names them as touched, stays for the start that took over or the next one.
    QStringList scrittiDopoRevoca;
    bool unitoDopoRevoca = false;   // and the merge into the employers database, committed as it was taken over
    // One for each of `posti`, in their order: the write under its lock, none for an archive the employer did not
    // have (it is landed whole instead).
    std::vector<std::unique_ptr<ScritturaArchivio>> scritture;
    QString sicurezza;
    Segnale seg;   // the marker as last written
    bool segnaleScritto = false;
    std::optional<Transazione> t;
    QList<std::function<void()>> daDire;
    // The check of each safety copy of an archive (controllaCopia), by the archive's name, in the order of `scritture`:
    // waited for before the safety folder is moved or removed (a folder with a file open in it cannot be renamed on
    // every system), and by the end of the run for its closing words.
    ControlliCopie controlli;

private:
    // The lock is still this run's: one frozen past the limit has been taken over by another computer, whose
    // files these now are.
    bool perso() const { return !blocco->mio(); }
    // What the run has to say waits until it has let go of everything others wait for.
    void di(std::function<void()> detto) { daDire << std::move(detto); }
    void avviso(const QString& testo)
    {
        di([testo] { Servizi::messaggi().avviso(testo); });
    }
    void errore(const Errore& e, const QString& righe)
    {
        di([e, righe] { MostraErrore(0, e, righe); });
    }
    bool posa(const Posto& p);
    void attendiControlli();
    void pulisci();
    bool fallisce(const Errore& e, const QString& archivio = {}, const QString& stato = {});
    bool letturaRifiutata(const QString& file);
    bool abbandona();
    bool rinuncia(const Errore& e, const QString& archivio = {});
    bool annulla(const Errore& e, const QString& archivio = {}, const QString& stato = {});
};

void Corsa::attendiControlli()
{
    for (auto& controllo : controlli)
        if (controllo.second.valid())
            controllo.second.wait();
}

// The staging folder and the marker go (the marker found comes back in its place), unless the lock was taken over.
void Corsa::pulisci()
{
    if (!blocco->mio())
        return;
    eliminaPreparazione(staging);
    if (!segnaleScritto)
        return;
    if (segnalePrecedente.isEmpty() || !SegnaleRipristino::Scrivi(segnale, segnalePrecedente))
        QFile::remove(segnale);
}

// The run ends on an error; `stato` (the line whole, else StatoComePrima's) names what became of the employer's
// archives.
bool Corsa::fallisce(const Errore& e, const QString& archivio, const QString& stato)
{
    const qint64 liberiOra = liberiSulDisco(DirDati);
    pulisci();
    ctx.progresso.mostraStatoCompressione(false);
    QString riga = stato.isEmpty() ? StatoComePrima.arg(nnn) : stato;
    // Short of room midway (another program took the room the check found): the room the run needs, and what was
    // free when it began.
    if (liberiAllInizio >= 0 && ((e.numero & 0xFF) == 13 || (liberiOra >= 0 && liberiOra < MiB)))
        riga = u"Spazio su disco esaurito: servono almeno %1, liberi %2 all'inizio del ripristino.\n"_s.arg(
                   SpazioNecessario(servono), SpazioLibero(liberiAllInizio))
               + riga;
    if (precedenteBloccato
        && (stato.isEmpty() || stato == TestoArchiviECopiaComePrima(nnn, ctx.stato.Scelte.percorso[0])))
        riga += u'\n' + testoViaDUscita(nnn);
    if (ArchivioOccupato(e))
        avviso(TestoArchivioOccupato(archivio) + u'\n' + riga);
    else
        errore(e, u"Decompressione Database\n"_s + riga);
    return false;
}

// The lock lost (taken over by another computer, or its file missing or unreadable past a moment): nothing more of
// the restore is written by this program, and the clerk is told all it committed after that moment and what becomes
// of it. The marker it leaves, when it is still there, lets the next start decide on the files as they are.
bool Corsa::abbandona()
{
    attendiControlli();
    ctx.progresso.mostraStatoCompressione(false);
    const BloccoRipristino::Possesso perdita = blocco->possesso();
    const QString fileBlocco = QFileInfo(blocco->percorso()).fileName();
    QString perche, dopo = u"dopo la presa in carico"_s;
    switch (perdita) {
    case BloccoRipristino::Possesso::Illeggibile:
        perche = u"il file %1, che riserva il ripristino a questo programma, non si è potuto leggere"_s.arg(fileBlocco);
        dopo = u"dopo che il file %1 non si è potuto leggere"_s.arg(fileBlocco);
        break;
    case BloccoRipristino::Possesso::Mancante:
        perche = u"il file %1, che riservava il ripristino a questo programma, non è più nella cartella dei dati"_s.arg(
            fileBlocco);
        dopo = u"dopo che il file %1 è sparito"_s.arg(fileBlocco);
        break;
    default:
        perche = u"il programma è rimasto fermo troppo a lungo e il ripristino è stato preso in carico da un altro "
                 u"computer"_s;
        break;
    }
    QString testo = u"Ripristino dell'erogante %1 interrotto: %2. "_s.arg(nnn, perche);
    const Segnale ora = SegnaleRipristino::Leggi(DirDati, cod);
    const bool segnaleRimasto =
        segnaleScritto && ora.valido && ora.nomeSicurezza.compare(seg.nomeSicurezza, Qt::CaseInsensitive) == 0;
    QStringList scrittiDopo = scrittiDopoRevoca;
    if (unitoDopoRevoca)
        scrittiDopo.prepend(u"eroganti (ArchErog.mdb)"_s);
    const QString elenco =
        (scrittiDopo.size() == 1 ? u"L'archivio %1 è stato scritto"_s : u"Gli archivi %1 sono stati scritti"_s)
            .arg(scrittiDopo.join(u", "_s));
    if (scrittiDopo.isEmpty()) {
        testo += u"Questo programma non ha scritto altro."_s;
        if (perdita != BloccoRipristino::Possesso::Altro && segnaleRimasto)
            testo += u" Il ripristino sarà annullato o completato al prossimo avvio del programma; fino ad allora i "
                     u"dati dell'erogante non possono essere modificati."_s;
    } else if (!segnaleRimasto) {
        testo += u"%1 %2, quando il ripristino era già stato concluso altrove: l'erogante %3 va ripristinato di nuovo "
                 u"da una copia di backup (Oper. Archivi > Ripristino archivi). Questo programma non ha scritto "
                 u"altro."_s.arg(elenco, dopo, nnn);
    } else if (unitoDopoRevoca) {
        testo +=
            u"%1 %2: il ripristino sarà completato al prossimo avvio; questo programma non ha scritto altro."_s.arg(
                elenco, dopo);
    } else {
        testo += u"%1 %2 e sarà rimesso com'era al prossimo avvio; questo programma non ha scritto altro."_s.arg(elenco,
                                                                                                                 dopo);
    }
    avviso(testo);
    return false;
}

// A read the system refused of a file the run reads (the set's member, its copy, its staged copy): that file's read
// error, never damage; nothing was written, and the set is as it was, to be tried again.
bool Corsa::letturaRifiutata(const QString& file)
{
    return fallisce(AttesaArchivi::ErroreLetturaRifiutata(file), {},
                    TestoArchiviECopiaComePrima(nnn, ctx.stato.Scelte.percorso[0]));
}

// Before the marker: the write locks let go, the safety folder removed. Nothing was landed yet.
bool Corsa::rinuncia(const Errore& e, const QString& archivio)
{
    scritture.clear();
    attendiControlli();
    if (perso())
        return abbandona();
    riprendiGiornali(DirDati, nomi);
    if (!sicurezza.isEmpty())
        EliminaFile(sicurezza, true);
    ultimaSicurezza.clear();
    return fallisce(e, archivio);
}

// After the marker: the archives written so far back as they were, and those it landed removed (a file it found
// under the name of one it did not land is not its own). The staging folder goes first: the undo does not need it, and
// on a full disk its room is what it needs. When something cannot be put back, the marker and the safety copies stay
// for the next start, which tries again. `stato`: as fallisce's, once everything is back.
bool Corsa::annulla(const Errore& e, const QString& archivio, const QString& stato)
{
    if (t)
        t->rollback();
    scritture.clear();
    attendiControlli();
    if (perso())
        return abbandona();
    eliminaPreparazione(staging);
    PuntiControllo::Passa(u"Ripristino:annulla"_s);
    const bool rimessi = rimettiAPosto(DirDati, sicurezza, scritti, seg.esistenti);
    // The others as their copies hold them too: another program may have replaced or removed one meanwhile.
    QString nonRimesso;
    const Esito resto =
        rimessi ? rimettiNonScritti(DirDati, sicurezza, seg.esistenti, scritti, seg.copie, &nonRimesso) : Esito{};
    riprendiGiornali(DirDati, nomi);
    if (!rimessi || !resto) {
        segnaleScritto = false;
        if (resto)
            return fallisce(e, archivio, StatoDaCompletare.arg(nnn));
        return fallisce(e, archivio,
                        u"Erogante %1: ripristino da completare: l'archivio "_s.arg(nnn)
                            + QFileInfo(nonRimesso).fileName()
                            + (ArchivioOccupato(resto.errore())
                                   ? u" è in uso da un altro programma"_s
                                   : u" non è stato rimesso com'era ("_s + TestoErroreSqlite(resto.errore()) + u')')
                            + u"; sarà rimesso com'era e il ripristino sarà annullato al prossimo avvio."_s);
    }
    const bool esito = fallisce(e, archivio, stato);
    ultimaSicurezza = accantonaSicurezza(sicurezza);
    return esito;
}

// The restore lock, then the employer's mark held exclusive, then the marker an earlier restore left.
bool Corsa::prendi()
{
    if (ctx.stato.ListaFile.isEmpty())
        return fallisce(Errore{53, u"Nessun file da ripristinare per l'erogante %1."_s.arg(nnn)});
    switch (blocco->prendi()) {
    case BloccoRipristino::Presa::Presa: break;
    case BloccoRipristino::Presa::Occupato:
        ctx.progresso.mostraStatoCompressione(false);
        errore(Errore{70, u"Un ripristino dell'erogante %1 è già in corso sul computer %2."_s.arg(
                              nnn, blocco->computerTitolare())},
               u"Decompressione Database\n"_s + StatoComePrima.arg(nnn));
        return false;
    case BloccoRipristino::Presa::Errore:
        ctx.progresso.mostraStatoCompressione(false);
        errore(Errore{75, u"Impossibile creare il file %1 (%2)."_s.arg(QFileInfo(blocco->percorso()).fileName(),
                                                                       blocco->causa())},
               u"Decompressione Database\n"_s + StatoComePrima.arg(nnn));
        return false;
    }
    // Nobody may have the employer open while its archives are replaced, and nobody opens it meanwhile.
    presenza = std::make_unique<PresaErogante>(static_cast<short>(cod), PresaErogante::Modo::Esclusiva,
                                               PresaErogante::Attesa::Subito, PresaErogante::Interrotto::DelRipristino);
    if (!presenza->presa()) {
        ctx.progresso.mostraStatoCompressione(false);
        const QString perche = presenza->perche(u"ripristino non eseguito"_s);
        presenza.reset();
        avviso(perche);
        return false;
    }
    presenza->rimuoviAlRilascio();
    if (QFile precedente(segnale); QFileInfo(segnale).isFile() && precedente.open(QIODevice::ReadOnly))
        segnalePrecedente = precedente.read(1024 * 1024);
    if (!segnalePrecedente.isEmpty()) {
        SegnaleRipristino::LetturaSigillo lettura;
        const SegnaleRipristino::Destino destino = SegnaleRipristino::DestinoDi(
            DirDati, SegnaleRipristino::Analizza(DirDati, nnn, segnalePrecedente), &lettura);
        // What an undo of this run would give back is not known until that seal is read.
        if (destino == SegnaleRipristino::Destino::Indeciso) {
            ctx.progresso.mostraStatoCompressione(false);
            avviso(u"L'erogante %1 ha un ripristino interrotto che non può essere valutato ora: %2. Ripetere il "
                   u"ripristino più tardi.\n"_s.arg(nnn, lettura.causa())
                   + StatoComePrima.arg(nnn));
            return false;
        }
        precedenteBloccato = destino == SegnaleRipristino::Destino::Bloccato;
    }
    PuntiControllo::Passa(u"Ripristino:inizio"_s);
    return true;
}

// Every member decompressed into the staging folder and verified. Whatever stands in its place (a link
// included, removed as a link) goes first, and the folder made must be a folder of its own. A member is written there
// only while its disk keeps its margin free; from the first one that does not fit, each is read through without being
// written, so that a damaged member is said as such before any word about room, and the room is reckoned from the
// sizes the members really decompress to.
bool Corsa::preparaInsieme()
{
    if (perso())
        return abbandona();
    eliminaPreparazione(staging);
    // Another clerk's start removes it after a kill: made for the clerks' group.
    if (QFileInfo(staging).isSymLink() || QFileInfo::exists(staging) || !PermessiCondivisi::CreaCartella(staging)
        || !cartellaPropria(staging))
        return fallisce(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(staging)});
    liberiPrima = liberiSulDisco(DirDati);
    const QDir dati(DirDati);
    const QString estensione = QString::fromUtf16(Percorsi::EstensioneDatabase);
    QSet<QString> numeri;
    for (const QString& voce : std::as_const(ctx.stato.ListaFile)) {
        const QString nn = voce.right(2);
        if (voci.contains(voce)) {
            if (perso())
                return abbandona();
            const QString nome = voce + (nn == u"01"_s ? estensione.left(3) + u"k"_s : estensione);
            const QString preparato = QDir(staging).filePath(nome);
            const QString compresso = PercorsoCompresso(voce);
            ctx.progresso.statoCompressione(u"Compressione file:"_s + compresso.toUpper());
            // The live file keeps the spelling of its name.
            const QStringList vivo = FileCome(DirDati, QRegularExpression::escape(nome));
            const QString finale = dati.filePath(vivo.isEmpty() ? nome : vivo.first());
            QString stato;
            EsitoDecompressione esito;
            if (senzaSpazio) {
                QByteArray hash;
                // Read on to reckon the room: a read the disk refuses is that file's read error here too.
                if (!LeggiDecompresso(compresso, stato, &hash, &esito.dimensione, MassimoDecompresso,
                                      &esito.letturaRifiutata))
                    return esito.letturaRifiutata ? letturaRifiutata(compresso) : fallisce(Errore{3049, stato});
                dimensioni.insert(voce, esito.dimensione);
                ctx.progresso.AvanzaBarra();
                continue;
            }
            // The extract takes the place of the live one by a rename: made with its access.
            const bool ok = DecomprimiFile(compresso, preparato, stato, MassimoDecompresso, liberiSulDisco(staging),
                                           &esito, nn == u"01"_s ? finale : QString());
            ctx.progresso.statoCompressione(stato);
            if (!ok && esito.letturaRifiutata)
                return letturaRifiutata(compresso);
            if (!ok && !esito.senzaSpazio)
                return fallisce(Errore{3049, stato});
            dimensioni.insert(voce, esito.dimensione);
            if (!ok) {
                senzaSpazio = true;
                ctx.progresso.AvanzaBarra();
                continue;
            }
            if (!senzaWal(preparato))
                return fallisce(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(preparato)});
            // A check that met a read the system refused found nothing of the member: said as the staged copy's
            // read error.
            const quint64 rifiutate = AttesaArchivi::LettureRifiutate(preparato);
            if (const QString difetto = DifettoArchivio(preparato, nn); !difetto.isEmpty()) {
                if (AttesaArchivi::LettureRifiutate(preparato) != rifiutate)
                    return letturaRifiutata(preparato);
                return fallisce(Errore{3049, TestoMembroNonIntegro(voce + u".zdt"_s, nn, difetto)});
            }
            // Put in place, the archive starts a line of its own: the staged copy, checked, gets a new mark before
            // anything of it reaches the data folder, so the live archive never carries the member's.
            if (ArchivioConMarca(preparato)) {
                const quint64 primaDellaMarca = AttesaArchivi::LettureRifiutate(preparato);
                if (const Risultato<quint32> marca = ScriviNuovaMarca(preparato); !marca) {
                    if (AttesaArchivi::LettureRifiutate(preparato) != primaDellaMarca)
                        return letturaRifiutata(preparato);
                    return fallisce(marca.esito().errore());
                }
            }
            if (nn == u"01"_s)
                estratto = preparato;
            else
                posti << Posto{preparato, finale};
            numeri << nn;
        }
        ctx.progresso.AvanzaBarra();
    }
    if (senzaSpazio)
        return controllaSpazio();
    const QStringList richiesti = modo == 1 ? MembriSempre() : QStringList{u"09"_s};
    for (const QString& nn : richiesti)
        if (!numeri.contains(nn))
            return fallisce(Errore{53, u"Il file %1ARC%2.zdt manca nella copia."_s.arg(nnn, nn)});
    if (modo == 1) {
        if (!haErogante(cnErog, cod))
            return fallisce(Errore{3021, u"L'erogante %1 non è presente in archivio."_s.arg(nnn)});
        Connessione ex = ApriConnessione(estratto);
        const bool nellEstratto = haErogante(ex, cod);
        ex.chiudi();
        if (!nellEstratto)
            return fallisce(Errore{3021, u"L'estratto non contiene l'erogante %1."_s.arg(nnn)});
    }
    // What is no archive of its own in its place is named for what it is; a link is never written through.
    for (const Posto& p : std::as_const(posti)) {
        QString perche = AlPostoDelFile(p.finale);
        if (perche.isEmpty() && QFileInfo(p.finale).isSymLink())
            perche = u"è un collegamento a un altro file, non l'archivio stesso"_s;
        if (!perche.isEmpty())
            return fallisce(Errore{75, u"Impossibile sostituire '%1': %2."_s.arg(p.finale, perche)});
    }
    if (!estratto.isEmpty()) {
        const QStringList vivo = FileCome(DirDati, QRegularExpression::escape(QFileInfo(estratto).fileName()));
        finaleEstratto = dati.filePath(vivo.isEmpty() ? QFileInfo(estratto).fileName() : vivo.first());
    }
    return controllaSpazio();
}

// The room the run needs on the data folder's disk before an archive is written, reckoned from what the members
// decompress to, as it stands when the last archive is written: the set decompressed in the staging folder, the safety
// copies of the archives it replaces, each archive grown to the size it has in the set, and the journal of the largest
// write; and what a decompression leaves free. Against the room free as the staging began.
bool Corsa::controllaSpazio()
{
    const QDir dati(DirDati);
    qint64 giornale = 0;
    servono = 0;
    for (auto it = dimensioni.cbegin(); it != dimensioni.cend(); ++it) {
        const QString& voce = it.key();
        const qint64 preparato = std::max<qint64>(it.value(), 0);
        const QStringList vivo = FileCome(DirDati, QRegularExpression::escape(voce) + u"\\.md[bk]"_s);
        const qint64 dimensione = vivo.isEmpty() ? 0 : QFileInfo(dati.filePath(vivo.first())).size();
        servono += preparato + dimensione;
        // The extract takes its place by a rename of the staged file; an archive is written into its live file.
        if (voce.right(2) != u"01"_s)
            servono += std::max<qint64>(preparato - dimensione, 0);
        giornale = std::max(giornale, dimensione);
    }
    servono += giornale + MargineDisco;
    liberiAllInizio = liberiPrima;
    if (senzaSpazio || (liberiAllInizio >= 0 && servono > liberiAllInizio)) {
        pulisci();
        ctx.progresso.mostraStatoCompressione(false);
        avviso(u"Spazio insufficiente sul disco della cartella dei dati '%1' per ripristinare l'erogante %2: servono "
               u"%3, liberi %4. Liberare spazio sul disco e ripetere il ripristino.\n"_s.arg(
                   QDir::toNativeSeparators(DirDati), nnn, SpazioNecessario(servono),
                   SpazioLibero(std::max<qint64>(liberiAllInizio, 0)))
               + StatoComePrima.arg(nnn));
        return false;
    }
    return true;
}

// The merge tried before anything is written, and rolled back at once: one the employers database refuses (a row
// it does not take, the database kept busy) refuses the run while nothing has changed. The merge itself comes once
// every archive is written (unisci).
bool Corsa::provaUnione()
{
    if (modo != 1)
        return true;
    Transazione prova(cnErog);
    if (!prova.iniziata())
        return fallisce(Errore{3001, u"Impossibile iniziare una transazione sull'archivio eroganti."_s});
    if (const Esito e = unisciEstratto(estratto, cod); !e)
        return fallisce(e.errore());
    if (const Esito e = scriviSigillo(cod, 0); !e)
        return fallisce(e.errore());
    prova.rollback();
    return true;
}

// Every archive to write taken under its exclusive lock before anything is read or written: one another clerk
// keeps busy refuses the run while nothing has changed, and no commit of his can come between the safety copies
// and the writes. An archive the employer did not have is not made here: nothing stands under its name until its
// staged copy, flushed now, is landed whole once the marker names it (posa).
bool Corsa::bloccaArchivi()
{
    for (const Posto& p : std::as_const(posti)) {
        nomi << QFileInfo(p.finale).fileName();
        if (!QFileInfo::exists(p.finale))
            nuovi << QFileInfo(p.finale).fileName();
    }
    for (const Posto& p : std::as_const(posti)) {
        if (perso())
            return rinuncia(Errore{});
        if (nuovi.contains(QFileInfo(p.finale).fileName())) {
            if (!ScriviSuDisco(p.preparato))
                return rinuncia(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(p.preparato)});
            scritture.push_back(nullptr);
            continue;
        }
        scritture.push_back(std::make_unique<ScritturaArchivio>(p.preparato, p.finale));
        if (const Esito e = scritture.back()->blocca(); !e)
            return rinuncia(e.errore(), p.finale);
    }
    PuntiControllo::Passa(u"Ripristino:bloccati"_s);
    return true;
}

// Safety copies, into a folder of this run, of the live archives the set replaces (their bytes read through the
// locks just taken, their size and hash kept for the marker) and of an older extract.
bool Corsa::copieSicurezza()
{
    if (perso())
        return rinuncia(Errore{});
    // In the data folder: whichever clerk's program starts next may have to undo or complete this run. Never under
    // the name of a safety folder that the marker found here names.
    QStringList nominate;
    for (QByteArray testo = segnalePrecedente; !testo.isEmpty() && nominate.size() < 100;) {
        const Segnale precedente = SegnaleRipristino::Analizza(DirDati, nnn, testo);
        nominate << QFileInfo(precedente.sicurezza).fileName();
        testo = precedente.precedente;
    }
    const QString cartellaSicurezza =
        cartellaLibera(QDir(DirDati).filePath(u"Ripristino-"_s + nnn + u"-"_s
                                              + Servizi::orologio().adesso().toString(u"yyyyMMdd-hhmmss"_s)),
                       nominate);
    // Another clerk's start undoes the restore from it and moves it away: made for the clerks' group.
    if (!PermessiCondivisi::CreaCartella(cartellaSicurezza) || !cartellaPropria(cartellaSicurezza))
        return rinuncia(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(cartellaSicurezza)});
    sicurezza = cartellaSicurezza;
    for (const auto& scrittura : scritture) {
        if (!scrittura)
            continue;
        const QString nome = QFileInfo(scrittura->destinazione()).fileName();
        if (perso())
            return rinuncia(Errore{});
        QByteArray hash;
        const QString copia = QDir(sicurezza).filePath(nome);
        if (const Esito e = scrittura->copiaSicurezza(copia, &hash, [&] { return !perso(); }); !e)
            return rinuncia(Errore{e.errore().numero, u"Impossibile salvare una copia di sicurezza di '%1'. %2"_s.arg(
                                                          scrittura->destinazione(),
                                                          TestoErroreSqlite(e.errore(), FormaErrore::Descrizione))});
        seg.copie << SegnaleRipristino::Copia{nome, QFileInfo(copia).size(), hash};
        controlli.emplace_back(nome, controllaCopia(nome, copia, scrittura->bloccataComeFile()));
    }
    if (!finaleEstratto.isEmpty() && QFileInfo::exists(finaleEstratto)) {
        const QString nome = QFileInfo(finaleEstratto).fileName();
        if (!copiaControllata(finaleEstratto, QDir(sicurezza).filePath(nome)))
            return rinuncia(Errore{75, u"Impossibile salvare una copia di sicurezza di '%1'."_s.arg(finaleEstratto)});
    }
    // The copies' names are on disk before the marker that relies on them.
    if (!ScriviCartellaSuDisco(sicurezza))
        return rinuncia(Errore{75, u"Impossibile scrivere la cartella '%1'."_s.arg(sicurezza)});
    ultimaSicurezza = sicurezza;
    return true;
}

// From here until the run is complete or undone, the marker keeps every other commit out of the employer's
// archives, and a kill is undone at the next start unless the run was sealed: the employer's seal goes into the
// employers database in the merge's own transaction, after the last archive, so the next start can tell the two
// apart. The marker names
// its folders by name within the data folder, the archives that existed with the figures of their copies (an undo
// puts those back and removes only the ones the run made), and the marker it found.
bool Corsa::scriviSegnale()
{
    seg.codice = nnn;
    seg.nomeSicurezza = QFileInfo(sicurezza).fileName();
    seg.sicurezza = sicurezza;
    seg.preparazione = staging;
    seg.nomi = nomi;
    for (const QString& n : std::as_const(nomi))
        if (!nuovi.contains(n))
            seg.esistenti << n;
    if (modo == 1) {
        seg.sigillo = QString::number(QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max()));
        seg.sigilloErogante = true;
    }
    seg.precedente = segnalePrecedente;
    seg.toccati = 0;
    // Named to the clerks of the other computers while the run, interrupted, may still hold the employers database.
    seg.computer = BloccoRipristino::NomeComputer();
    if (perso())
        return rinuncia(Errore{});
    if (!SegnaleRipristino::Scrivi(segnale, SegnaleRipristino::Testo(seg)))
        return rinuncia(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(segnale)});
    segnaleScritto = true;
    PuntiControllo::Passa(u"Ripristino:segnale"_s);
    return true;
}

// The set's archives written into the live files, and those the employer did not have landed; the archives the set
// does not hold stay as they are. Between steps of each write the run makes sure the lock is still its own.
bool Corsa::scriviArchivi()
{
    for (size_t i = 0; i < scritture.size(); ++i) {
        if (perso())
            return annulla(Errore{});
        const auto& scrittura = scritture.at(i);
        if (!scrittura) {
            if (!posa(posti.at(static_cast<qsizetype>(i))))
                return false;
            PuntiControllo::Passa(u"Ripristino:archivio"_s);
            continue;
        }
        // The marker says which archive is about to be written: a start that takes over the run leaves those after
        // it alone, which this run may still hold locked.
        ++seg.toccati;
        if (!SegnaleRipristino::Scrivi(segnale, SegnaleRipristino::Testo(seg)))
            return annulla(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(segnale)});
        // A read of the staged copy the system refused is that copy's read error, not the live archive's.
        const QString& preparato = posti.at(static_cast<qsizetype>(i)).preparato;
        const quint64 rifiutate = AttesaArchivi::LettureRifiutate(preparato);
        if (const Esito e = scrittura->scrivi([&] { return !perso(); }); !e) {
            if (AttesaArchivi::LettureRifiutate(preparato) != rifiutate)
                return annulla(AttesaArchivi::ErroreLetturaRifiutata(preparato), {},
                               TestoArchiviECopiaComePrima(nnn, ctx.stato.Scelte.percorso[0]));
            return annulla(e.errore(), scrittura->destinazione());
        }
        scritti << QFileInfo(scrittura->destinazione()).fileName();
        if (scrittura->scrittaDopoRevoca())
            scrittiDopoRevoca << scritti.last();
        PuntiControllo::Passa(u"Ripristino:archivio"_s);
    }
    scritture.clear();
    // The last archive's commit may have come as the lock was lost: nothing more, the merge least of all.
    if (perso())
        return annulla(Errore{});
    PuntiControllo::Passa(u"Ripristino:scritti"_s);
    return true;
}

// An archive the employer did not have: the set's, whole from its staged copy, lands under its name only where
// nothing has that name, while the employer's mark is held exclusively (no opening of the employer makes it
// meanwhile). The marker counts it as touched before the landing, so that the undo of a run killed or taken over
// after it removes it; a name found taken is another program's file, left as it is: the marker says again that
// the run never touched it, and the run is undone as after a failed write, naming the file.
bool Corsa::posa(const Posto& p)
{
    const QString nome = QFileInfo(p.finale).fileName();
    const auto presente = [&] {
        return Errore{
            58,
            u"Impossibile ripristinare l'archivio '%1': un file con questo nome è comparso nella cartella "
            u"dei dati durante il ripristino ed è stato lasciato com'era."_s.arg(QDir::toNativeSeparators(p.finale))};
    };
    const QFileInfo info(p.finale);
    if (info.exists() || info.isSymLink())
        return annulla(presente(), p.finale);
    ++seg.toccati;
    if (!SegnaleRipristino::Scrivi(segnale, SegnaleRipristino::Testo(seg)))
        return annulla(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(segnale)});
    PuntiControllo::Passa(u"Ripristino:posa"_s);
    if (perso())
        return annulla(Errore{});
    PuntiControllo::Passa(u"Ripristino:posaDecisa"_s);
    // Held: the employer's mark, exclusive, keeps every making of the archive off its name.
    const EsitoPosa esito = PosaSeAssente(p.preparato, p.finale, true);
    if (esito == EsitoPosa::Posato) {
        scritti << nome;
        PuntiControllo::Passa(u"Ripristino:posato"_s);
        // Landed in the moment after the last look, as the lock was taken over: the marker, which counts it as
        // touched, has it removed by the next start.
        if (perso())
            scrittiDopoRevoca << nome;
        return true;
    }
    if (!perso()) {
        --seg.toccati;
        (void)SegnaleRipristino::Scrivi(segnale, SegnaleRipristino::Testo(seg));
    }
    return annulla(esito == EsitoPosa::Esistente
                       ? presente()
                       : Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(QDir::toNativeSeparators(p.finale))},
                   p.finale);
}

// Only a restore of the whole set writes the employers database: its merge and the employer's seal, in one short
// transaction once every archive is written, committed by concludi(). The employers database is never held while
// archives are written, and until that commit nothing of it has changed: an undo, at any moment before, finds the
// employer's rows as they were. One of the attendance archive alone is undone at the next start whenever it was
// killed before its end.
bool Corsa::unisci()
{
    if (modo != 1)
        return true;
    t.emplace(cnErog);
    if (!t->iniziata())
        return annulla(Errore{3001, u"Impossibile iniziare una transazione sull'archivio eroganti."_s});
    if (const Esito e = unisciEstratto(estratto, cod); !e)
        return annulla(e.errore());
    if (const Esito e = scriviSigillo(cod, seg.sigillo.toInt()); !e)
        return annulla(e.errore());
    return true;
}

// While alive, the commits of the employers database's connection look at the run's lock as they are made: a run
// taken over in the instant between its last look and its commit turns that commit into a rollback. The check
// every connection has goes on being made, and is put back in place after.
class CommitSottoBlocco {
public:
    CommitSottoBlocco(const Connessione& cn, const BloccoRipristino& blocco) : blocco_(blocco)
    {
        if (const QVariant h = cn.db().driver()->handle(); h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            db_ = *static_cast<sqlite3* const*>(h.constData());
        if (db_)
            sqlite3_commit_hook(db_, &CommitSottoBlocco::controlla, this);
    }
    ~CommitSottoBlocco()
    {
        if (db_)
            GuardiaScritture::Installa(db_);
    }
    CommitSottoBlocco(const CommitSottoBlocco&) = delete;
    CommitSottoBlocco& operator=(const CommitSottoBlocco&) = delete;

private:
    static int controlla(void* argomento)
    {
        auto* self = static_cast<CommitSottoBlocco*>(argomento);
        PuntiControllo::Passa(u"Ripristino:confermaUnione"_s);
        return self->blocco_.mio() ? GuardiaScritture::Controlla(self->db_) : 1;
    }
    const BloccoRipristino& blocco_;
    sqlite3* db_ = nullptr;
};

// Commit; the extract into the data folder for the driver. Complete: the marker, the lock, the employer's mark and
// this process's exemption stay until the archive check after the run has run to its end
// (ConcludiControlloRipristino).
bool Corsa::concludi()
{
    if (t) {
        if (perso())
            return annulla(Errore{});
        const CommitSottoBlocco sottoBlocco(cnErog, *blocco);
        if (const Esito e = t->commit(); !e)
            return annulla(e.errore());
        // A run frozen inside its commit after the hook's look, and taken over meanwhile, has committed all the same.
        unitoDopoRevoca = perso();
    }
    PuntiControllo::Passa(u"Ripristino:unito"_s);
    if (perso())
        return abbandona();
    if (!finaleEstratto.isEmpty()) {
        QString errore;
        // The extract was decompressed as a work file: on disk before it takes its place in the data folder.
        if (!ScriviSuDisco(estratto) || !SostituisciFile(estratto, finaleEstratto, &errore))
            this->errore(Errore{75, errore.isEmpty() ? u"Impossibile scrivere '%1'."_s.arg(finaleEstratto)
                                                     : u"Impossibile scrivere '%1': %2."_s.arg(finaleEstratto, errore)},
                         u"Decompressione Database"_s);
    }
    eliminaPreparazione(staging);
    // Every archive with a safety copy has been written over.
    for (auto& controllo : controlli)
        if (const std::optional<ArchivioSostituito> danneggiato = controllo.second.get())
            ultimiDanneggiati << *danneggiato;
    trattieniConcluso(DirDati, cod, std::move(blocco), std::move(presenza), segnale, sicurezza, std::move(daDire));
    PuntiControllo::Passa(u"Ripristino:concluso"_s);
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}

} // namespace

bool DecomprimiInsieme(ContestoOperazione& ctx, int modo)
{
    const int cod = ctx.stato.CodErogElab;
    ctx.progresso.statoOperazione(u"Decompressione files Erogante "_s + CodiceTre(cod));
    QCoreApplication::processEvents();
    ctx.progresso.mostraStatoCompressione(true);
    ultimaSicurezza.clear();
    ultimiDanneggiati.clear();
    // An earlier run of this program whose archive check never came: its marker stays, and this run keeps it
    // as the marker it found.
    chiudiConcluso(DirDati, cod, false);
    QList<std::function<void()>> daDire;
    bool riuscito = false;
    {
        Corsa corsa(ctx, modo);
        riuscito = corsa.prendi() && corsa.preparaInsieme() && corsa.provaUnione() && corsa.bloccaArchivi()
                   && corsa.copieSicurezza() && corsa.scriviSegnale() && corsa.scriviArchivi() && corsa.unisci()
                   && corsa.concludi();
        daDire = std::move(corsa.daDire);
    }
    // Lock, mark and write locks let go (a complete run keeps its own until its check, and says its words then).
    for (const auto& detto : std::as_const(daDire))
        detto();
    return riuscito;
}

void ConcludiControlloRipristino(int codErog, bool controlloRiuscito)
{
    concludiControllo(codErog, controlloRiuscito, {});
}

bool ControllaRipristino(int codErog)
{
    Servizi::MessaggiTrattenuti trattenuti;
    const bool ok = AggiornaVersioni::ControlloIndici(codErog, false, true);
    concludiControllo(codErog, ok, trattenuti.prendi());
    return ok;
}

namespace {

// A marker that is not whole, or whose fields contradict each other: nobody acts on it, and it stays, so that the
// employer stays refused until a restore from a backup set mends it.
QString testoSegnaleDanneggiato(const QString& cartellaDati, int cod)
{
    const QString nnn = CodiceTre(cod);
    return u"Il file %1 della cartella dei dati è danneggiato (incompleto o incoerente): il ripristino interrotto "
           u"dell'erogante %2 non può essere né annullato né completato, e nessun file è stato modificato.\n%3"_s.arg(
               QFileInfo(SegnaleRipristino::Percorso(cartellaDati, cod)).fileName(), nnn, testoViaDUscita(nnn));
}

// A marker (or a file it relies on) closed to this account: nothing is known of the restore, and nothing is done.
QString testoNegato(int cod, const QString& file)
{
    return u"Il ripristino interrotto dell'erogante %1 non può essere concluso ora: %2. Poi avviare di nuovo il "
           u"programma; fino ad allora i dati dell'erogante non possono essere modificati."_s.arg(
               CodiceTre(cod), PermessiCondivisi::CausaAccessoNegato(file));
}

// Sets a marker aside that names no employer: never obeyed, kept for the support service.
QString accantonaSegnale(const QString& percorso)
{
    QFile::remove(percorso + u".ignorato"_s);
    QFile::rename(percorso, percorso + u".ignorato"_s);
    return u"Il file %1 della cartella dei dati non descrive un ripristino di questo programma ed è stato "
           u"ignorato."_s.arg(QFileInfo(percorso).fileName());
}

// A start's handling of an employer's marker, under the restore's lock it holds. It decides on what it could read:
// a restore whose seal it read and found is handed on for its completion (`completati`); one whose seal it read
// and did not find (or that has none) is undone from its safety copies, after every copy has been checked against
// the marker and every archive to write has been locked; one whose seal it could not read is left as it is for a
// later start. What the clerk is told comes back (empty when nothing is said).
struct Ripresa {
    Ripresa(const QString& cartella, int codice, std::unique_ptr<BloccoRipristino> b, QList<int>* c, int& a)
        : cartellaDati(cartella), cod(codice), percorso(SegnaleRipristino::Percorso(cartella, codice)),
          blocco(std::move(b)), completati(c), annullati(a)
    {}

    QString tratta();

    const QString cartellaDati;
    const int cod;
    const QString percorso;
    std::unique_ptr<BloccoRipristino> blocco;
    QList<int>* completati;
    int& annullati;
    Segnale seg;
    QString nnn;
    // The other computer whose restore held the lock before this start took it over, if any.
    QString computerPrecedente;
    // Where the archives this start met held or unreadable go, when asked.
    QStringList* nonDisponibili = nullptr;

private:
    QString completa();
    QString nonAncora(const SegnaleRipristino::LetturaSigillo& lettura) const;
    QString annulla();
    std::optional<QString> controllaCopie();
    QString copiaNonControllata(const QString& copia, const QString& causa, bool occupata) const;
    std::optional<QString> rimettiArchivi();
    QString concludiAnnullo();

    // A frozen restore is guessed at only where a restore's lock named another computer: any program may hold an
    // archive.
    QString daTenere(const QString& vivo) const
    {
        if (nonDisponibili)
            nonDisponibili->append(vivo);
        const QString forse = computerPrecedente.isEmpty()
                                  ? QString()
                                  : u" (un ripristino fermo sul computer %1?)"_s.arg(computerPrecedente);
        return u"Il ripristino interrotto dell'erogante %1 non può ancora essere annullato: l'archivio %2 è in uso da "
               u"un altro programma%3. Sarà annullato a un prossimo avvio; fino ad allora i dati dell'erogante non "
               u"possono essere modificati."_s.arg(nnn, QFileInfo(vivo).fileName(), forse);
    }
    QString daRitentare() const
    {
        return u"Impossibile annullare il ripristino interrotto dell'erogante %1: sarà ritentato al prossimo avvio. "
               u"Fino ad allora i dati dell'erogante non possono essere modificati."_s.arg(nnn);
    }
};

QString Ripresa::tratta()
{
    seg = SegnaleRipristino::Leggi(cartellaDati, cod);
    if (seg.negato)
        return testoNegato(cod, percorso);
    if (!seg.valido)
        return testoSegnaleDanneggiato(cartellaDati, cod);
    nnn = seg.codice;
    if (!seg.sigillo.isEmpty()) {
        // A seal found is final. One not found is read once more under the employers database's write lock before
        // anything is undone: a run still inside the commit of its merge holds that lock from its first row to the
        // commit's end, and may yet seal.
        for (const bool sottoBlocco : {false, true}) {
            const SegnaleRipristino::LetturaSigillo lettura =
                SegnaleRipristino::LeggiSigillo(cartellaDati, cod, seg.sigilloErogante, sottoBlocco);
            switch (lettura.confronta(seg.sigillo)) {
            case SegnaleRipristino::LetturaSigillo::Confronto::NonLetto: return nonAncora(lettura);
            case SegnaleRipristino::LetturaSigillo::Confronto::Stesso: return completa();
            case SegnaleRipristino::LetturaSigillo::Confronto::Altro: break;
            }
        }
    }
    return annulla();
}

// Sealed: the restore is complete. Its staging folder goes; the marker and the lock stay until the caller has run
// the archive check after it (ConcludiRipristinoCompletato), as a whole run ends.
QString Ripresa::completa()
{
    eliminaPreparazione(seg.preparazione);
    // Every archive that existed was written over: its copy is judged as the run judges it, beside the archive check
    // that follows, for the closing words.
    ControlliCopie controlli;
    for (const QString& nome : std::as_const(seg.esistenti))
        if (const QString copia = copiaDi(seg.sicurezza, nome); !copia.isEmpty())
            controlli.emplace_back(nome, controllaCopia(nome, copia, false));
    trattieniConcluso(cartellaDati, cod, std::move(blocco), nullptr, percorso, seg.sicurezza, {}, std::move(controlli));
    if (completati)
        completati->append(cod);
    return {};
}

// Nothing is done: the marker, the copies and the staging folder stay, and so does the refusal of every save into
// the employer, until a start reads the seal.
QString Ripresa::nonAncora(const SegnaleRipristino::LetturaSigillo& lettura) const
{
    if (nonDisponibili)
        nonDisponibili->append(QDir(cartellaDati).filePath(u"ArchErog.mdb"_s));
    return u"Il ripristino interrotto dell'erogante %1 non può essere concluso ora: %2, e senza leggerlo non si può "
           u"sapere se il ripristino era arrivato alla fine. Sarà annullato o completato a un prossimo avvio; fino ad "
           u"allora i dati dell'erogante non possono essere modificati."_s.arg(nnn, lettura.causa());
}

QString Ripresa::annulla()
{
    if (const auto testo = controllaCopie())
        return *testo;
    // The staging folder first: the undo does not need it, and on a full disk its room is what it needs. Its staged
    // copies are what a run frozen on another computer would land on waking: while one of them may still be there,
    // the marker stays for a later start, which removes whatever that run landed.
    eliminaPreparazione(seg.preparazione);
    if (!seg.preparazione.isEmpty() && (QFileInfo::exists(seg.preparazione) || QFileInfo(seg.preparazione).isSymLink()))
        return u"Il ripristino interrotto dell'erogante %1 non può ancora essere annullato: la cartella %2 non si è "
               u"potuta eliminare del tutto. Sarà annullato a un prossimo avvio; fino ad allora i dati dell'erogante "
               u"non possono essere modificati."_s.arg(nnn, QDir::toNativeSeparators(seg.preparazione));
    const GuardiaScritture::Esenzione esenzione(cartellaDati, cod);
    if (const auto testo = rimettiArchivi())
        return *testo;
    return concludiAnnullo();
}

// A marker without its safety folder, or whose copy of an archive that existed is missing or is not the archive it
// replaced, cannot be undone: it stays, and so does the refusal of every save into the employer, which would mix
// archives of two times. Nothing is written or removed. A copy is damaged only when it is known to be: of another size
// than the marker's, or read whole with another fingerprint (a marker of an earlier version, without figures: empty,
// or damaged as SQLite judges it). A copy that could not be read or checked (held by another program, a read error,
// no memory) is no answer: the marker stays as it is for a later start, and says nothing of the copy.
std::optional<QString> Ripresa::controllaCopie()
{
    if (!cartellaPropria(seg.sicurezza))
        return u"Il ripristino interrotto dell'erogante %1 non può essere annullato: manca la cartella delle copie di "
               u"sicurezza\n%2\n%3"_s.arg(nnn, seg.sicurezza, testoViaDUscita(nnn));
    if (PermessiCondivisi::LetturaNegata(seg.sicurezza))
        return testoNegato(cod, seg.sicurezza);
    QString danneggiata = seg.danneggiata;
    // The first copy that could not be checked, and why, in words for the clerk.
    QString nonControllata, perche;
    bool occupata = false;
    for (const QString& nome : std::as_const(seg.esistenti)) {
        if (!danneggiata.isEmpty())
            break;
        const QString copia = copiaDi(seg.sicurezza, nome);
        if (copia.isEmpty()) {
            bool link = false;
            for (const QString& v : QDir(seg.sicurezza).entryList(QDir::AllEntries | QDir::System | QDir::Hidden))
                link = link || (v.compare(nome, Qt::CaseInsensitive) == 0);
            if (link) {
                danneggiata = nome;
                break;
            }
            return u"Il ripristino interrotto dell'erogante %1 non può essere annullato: manca la copia di sicurezza "
                   u"di %2 nella cartella\n%3\n%4"_s.arg(nnn, nome, seg.sicurezza, testoViaDUscita(nnn));
        }
        const auto figure = std::find_if(seg.copie.cbegin(), seg.copie.cend(), [&](const SegnaleRipristino::Copia& c) {
            return c.nome.compare(nome, Qt::CaseInsensitive) == 0;
        });
        const auto nonLetta = [&](const QString& causa, bool inUso) {
            if (nonControllata.isEmpty()) {
                nonControllata = copia;
                perche = causa;
                occupata = inUso;
            }
        };
        if (figure != seg.copie.cend()) {
            // Another size is known without reading the copy (as a save's words judge it); the fingerprint only by
            // reading it whole.
            if (QFileInfo(copia).size() != figure->dimensione) {
                danneggiata = nome;
                continue;
            }
            QByteArray hash;
            qint64 dimensione = -1;
            if (const Esito e = ImprontaFileLetto(copia, &hash, &dimensione); !e) {
                if (PermessiCondivisi::LetturaNegata(copia))
                    return testoNegato(cod, copia);
                nonLetta(TestoErroreSqlite(e.errore()), false);
            } else if (dimensione != figure->dimensione || hash != figure->hash) {
                danneggiata = nome;
            }
        } else if (QFileInfo(copia).size() == 0) {
            // A marker of an earlier version has no figures: an empty copy (which SQLite would take for a sound,
            // empty database), or one SQLite finds damaged, is not the archive it replaced.
            danneggiata = nome;
        } else {
            QString causa;
            switch (VerificaDatabase(copia, &causa)) {
            case StatoDatabase::Sano: break;
            case StatoDatabase::Danneggiato: danneggiata = nome; break;
            case StatoDatabase::Occupato: nonLetta({}, true); break;
            case StatoDatabase::Illeggibile:
                if (PermessiCondivisi::LetturaNegata(copia))
                    return testoNegato(cod, copia);
                nonLetta(causa, false);
                break;
            }
        }
    }
    if (danneggiata.isEmpty() && nonControllata.isEmpty())
        return std::nullopt;
    if (danneggiata.isEmpty())
        return copiaNonControllata(nonControllata, perche, occupata);
    // Said in the marker too, so that every save into the employer names the way out.
    if (seg.danneggiata.isEmpty()) {
        seg.danneggiata = danneggiata;
        SegnaleRipristino::Scrivi(percorso, SegnaleRipristino::Testo(seg));
    }
    return u"Il ripristino interrotto dell'erogante %1 non può essere annullato: la copia di sicurezza di %2 "
           u"nella cartella %3 è danneggiata.\n%4"_s.arg(nnn, danneggiata, seg.sicurezza, testoViaDUscita(nnn));
}

// A safety copy the check could not read: nothing is known of it, the marker stays as it is, and a later start checks
// it again.
QString Ripresa::copiaNonControllata(const QString& copia, const QString& causa, bool occupata) const
{
    if (nonDisponibili)
        nonDisponibili->append(copia);
    const QString nome = QFileInfo(copia).fileName();
    const QString perche =
        occupata
            ? u"la copia di sicurezza di %1 nella cartella %2 è in uso da un altro programma"_s.arg(nome, seg.sicurezza)
            : u"non è stato possibile leggere la copia di sicurezza di %1 nella cartella %2 per controllarla (%3)"_s
                  .arg(nome, seg.sicurezza, causa);
    return u"Il ripristino interrotto dell'erogante %1 non può ancora essere annullato: %2. Sarà annullato a un "
           u"prossimo avvio; fino ad allora i dati dell'erogante non possono essere modificati."_s.arg(nnn, perche);
}

// Every archive that existed back as its copy holds it, and every archive the run landed gone. An archive the run
// may have written gets its copy back unless it is still the copy (a restore stopped before it reached it); one it
// never wrote is compared byte for byte with its copy, so that one another program replaced or removed meanwhile is
// written back too. An archive another program keeps in a write (a restore frozen on another computer in the
// middle of it) is not written: the marker waits for a later start.
std::optional<QString> Ripresa::rimettiArchivi()
{
    const QDir dati(cartellaDati);
    struct Passo {
        QString vivo, copia;
    };
    QList<Passo> daRimettere;
    QStringList daTogliere;
    for (qsizetype i = 0; i < seg.nomi.size(); ++i) {
        const QString& nome = seg.nomi.at(i);
        const QStringList spelling = FileCome(cartellaDati, QRegularExpression::escape(nome));
        const QString vivo = dati.filePath(spelling.isEmpty() ? nome : spelling.first());
        const bool toccato = i < seg.toccati;
        if (!contieneNome(seg.esistenti, nome)) {
            // One the employer did not have: the run may have landed it once the marker counted it as touched, and
            // then it goes. Before that the run made nothing under its name: whatever is there is not its own.
            if (toccato && (QFileInfo::exists(vivo) || QFileInfo::exists(vivo + u"-journal"_s)))
                daTogliere << vivo;
            continue;
        }
        const QString copia = copiaDi(seg.sicurezza, nome);
        if (!toccato) {
            // Never written by the run, whoever may still hold its lock: its bytes need no lock to be read.
            if (!ugualeAllaCopia(vivo, copia, seg.copie))
                daRimettere << Passo{vivo, copia};
            continue;
        }
        if (QFileInfo(vivo).isFile() && !QFileInfo(vivo).isSymLink()) {
            QByteArray hashCopia, hashVivo;
            qint64 dimCopia = -1, dimVivo = -2;
            const Esito e = ImprontaFileArchivio(vivo, &hashVivo, &dimVivo);
            if (!e && ArchivioOccupato(e.errore()))
                return daTenere(vivo);
            if (e && ImprontaFile(copia, &hashCopia, &dimCopia) && dimCopia == dimVivo && hashCopia == hashVivo)
                continue;
        }
        daRimettere << Passo{vivo, copia};
    }
    for (const QString& vivo : std::as_const(daTogliere))
        if (occupatoInScrittura(vivo))
            return daTenere(vivo);
    // Every write lock taken before anything is written.
    std::vector<std::unique_ptr<ScritturaArchivio>> scritture;
    QList<Passo> aByte;   // work files, only ever this program's own
    for (const Passo& p : std::as_const(daRimettere)) {
        if (!eArchivio(p.vivo)) {
            aByte << p;
            continue;
        }
        // A copy or a live file that is no database is locked as a file and written byte for byte.
        auto scrittura = std::make_unique<ScritturaArchivio>(p.copia, p.vivo);
        const Esito e = scrittura->blocca();
        if (!e && ArchivioOccupato(e.errore()))
            return daTenere(p.vivo);
        if (!e)
            return daRitentare();
        scritture.push_back(std::move(scrittura));
    }
    bool ok = true;
    for (const auto& scrittura : scritture)
        ok = blocco->mio() && scrittura->scrivi([&] { return blocco->mio(); }) && ok;
    scritture.clear();
    for (const Passo& p : std::as_const(aByte))
        ok = blocco->mio() && copiaControllata(p.copia, p.vivo) && ok;
    for (const QString& vivo : std::as_const(daTogliere))
        ok = blocco->mio() && EliminaFile(vivo) && EliminaFile(vivo + u"-journal"_s) && ok;
    riprendiGiornali(cartellaDati, seg.nomi.mid(0, seg.toccati));
    if (!ok)
        return daRitentare();
    return std::nullopt;
}

// Every archive back: the copies go to BakFiles, and the marker goes (or the one the restore found comes back,
// and is handled in turn).
QString Ripresa::concludiAnnullo()
{
    ++annullati;
    accantonaSicurezza(seg.sicurezza);
    if (!seg.precedente.isEmpty()) {
        // The restore had been asked over an employer that was not whole: its marker comes back, and says what
        // is still to do.
        if (!SegnaleRipristino::Scrivi(percorso, seg.precedente))
            return u"Impossibile scrivere il file %1: sarà ritentato al prossimo avvio."_s.arg(percorso);
        const QString seguito = Ripresa(cartellaDati, cod, std::move(blocco), completati, annullati).tratta();
        return u"Il ripristino dell'erogante %1 si era interrotto ed è stato annullato: l'erogante è com'era prima di "
               u"quel ripristino."_s.arg(nnn)
               + (seguito.isEmpty() ? QString() : u'\n' + seguito);
    }
    QFile::remove(percorso);
    return u"Il ripristino dell'erogante %1 si era interrotto ed è stato annullato: archivi come prima."_s.arg(nnn);
}

// Runs `fai` under the employer's restore lock when nobody alive holds it; the lock of a dead holder goes.
template <class F>
void sottoBlocco(const QString& cartellaDati, int cod, F fai)
{
    BloccoRipristino blocco(cartellaDati, cod);
    if (blocco.prendi() == BloccoRipristino::Presa::Presa)
        fai();
}

} // namespace

int AnnullaRipristiniInterrotti(const QString& cartellaDati, QList<int>* completati, QStringList* nonDisponibili)
{
    int annullati = 0;
    const QDir dati(cartellaDati);
    const QString prefisso = QString::fromUtf16(prefissoSegnale);
    // Nothing of this process restores while the start runs: a run of its own still waiting for its check is over.
    for (auto it = conclusi().begin(); it != conclusi().end();)
        it = it->first.startsWith(pulito(cartellaDati) + u'|') ? conclusi().erase(it) : std::next(it);
    QSet<QString> trattati, danneggiati;
    static const QRegularExpression nomeSegnale(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(prefisso) + u"(\\d{3})\\.txt"_s));
    for (const QString& nome : FileCome(cartellaDati, QRegularExpression::escape(prefisso) + u".*\\.txt"_s)) {
        const auto m = nomeSegnale.match(nome);
        if (!m.hasMatch()) {
            Servizi::messaggi().avviso(accantonaSegnale(dati.filePath(nome)));
            continue;
        }
        const int cod = m.captured(1).toInt();
        trattati << m.captured(1);
        // A damaged marker is not acted on, nor is anything of its restore touched (its lock included), unless a
        // live restore is rewriting it.
        if (const Segnale seg = SegnaleRipristino::Leggi(cartellaDati, cod);
            !seg.valido && !BloccoRipristino::Stato(cartellaDati, cod).vivo) {
            danneggiati << m.captured(1);
            Servizi::messaggi().avviso(seg.negato ? testoNegato(cod, SegnaleRipristino::Percorso(cartellaDati, cod))
                                                  : testoSegnaleDanneggiato(cartellaDati, cod));
            continue;
        }
        // A marker of a restore whose holder is alive, on whichever computer, is not even read: that restore is
        // at work on it. One whose holder is dead (killed, its computer crashed or frozen past the limit) is
        // taken over.
        auto blocco = std::make_unique<BloccoRipristino>(cartellaDati, cod);
        QString precedente = BloccoRipristino::Stato(cartellaDati, cod).computer;
        if (precedente == BloccoRipristino::NomeComputer())
            precedente.clear();
        switch (blocco->prendi()) {
        case BloccoRipristino::Presa::Presa: break;
        case BloccoRipristino::Presa::Occupato:
            Servizi::messaggi().avviso(GuardiaScritture::TestoRipristinoInCorso(cod, blocco->computerTitolare()));
            continue;
        case BloccoRipristino::Presa::Errore:
            // A lock closed to this account may be a live holder's: never taken over, and said as such.
            Servizi::messaggi().avviso(PermessiCondivisi::LetturaNegata(blocco->percorso())
                                           ? testoNegato(cod, blocco->percorso())
                                           : testoBloccoImpossibile(cod, *blocco));
            continue;
        }
        Ripresa ripresa(cartellaDati, cod, std::move(blocco), completati, annullati);
        ripresa.computerPrecedente = precedente;
        ripresa.nonDisponibili = nonDisponibili;
        if (const QString testo = ripresa.tratta(); !testo.isEmpty())
            Servizi::messaggi().avviso(testo);
    }
    // A marker half written belongs to a run killed before it wrote anything.
    for (const QString& nome : FileCome(cartellaDati, QRegularExpression::escape(prefisso) + u"\\d{3}\\.txt\\.tmp"_s))
        if (!danneggiati.contains(nome.mid(prefisso.size(), 3)))
            sottoBlocco(cartellaDati, nome.mid(prefisso.size(), 3).toInt(),
                        [&] { QFile::remove(dati.filePath(nome)); });
    // A run killed before its marker was written leaves only its staging folder.
    for (const QString& nome :
         dati.entryList({u"Ripristino-*.tmp"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        static const QRegularExpression preparazione(u"^Ripristino-(\\d{3})\\.tmp$"_s);
        const auto m = preparazione.match(nome);
        if (!m.hasMatch() || trattati.contains(m.captured(1)))
            continue;
        sottoBlocco(cartellaDati, m.captured(1).toInt(), [&] { eliminaPreparazione(dati.filePath(nome)); });
    }
    // Safety copies no marker relies on (a run killed before it wrote its marker, or one set aside): into
    // BakFiles, as every run's copies end.
    static const QRegularExpression nomeSicurezza(u"^Ripristino-(\\d{3})-[0-9A-Za-z-]+$"_s);
    for (const QString& nome :
         dati.entryList({u"Ripristino-*-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const auto m = nomeSicurezza.match(nome);
        if (!m.hasMatch() || trattati.contains(m.captured(1)) || !cartellaPropria(dati.filePath(nome)))
            continue;
        sottoBlocco(cartellaDati, m.captured(1).toInt(), [&] { accantonaSicurezza(dati.filePath(nome)); });
    }
    // The lock of a run killed with nothing else left (before its staging folder, or as it let go at its end),
    // and what an earlier version's lock left beside it.
    for (const QString& nome : FileCome(cartellaDati, u"Ripristino-\\d{3}\\.lock(\\.rmlock)?"_s)) {
        const int cod = nome.mid(11, 3).toInt();
        if (trattati.contains(CodiceTre(cod)))
            continue;
        sottoBlocco(cartellaDati, cod,
                    [&] { QFile::remove(BloccoRipristino::Percorso(cartellaDati, cod) + u".rmlock"_s); });
    }
    // A take-over mark of a holder killed while it held it, or as it let go, and a lock written under its own name by
    // a holder killed before it renamed it into place: whatever else was found.
    BloccoRipristino::RimuoviAvanzi(cartellaDati);
    return annullati;
}

bool ConcludiRipristinoCompletato(int codErog)
{
    // What the driver does after a whole run: the extract the run left in the data folder goes (by its name alone:
    // the work files of other runs are in folders of their own), then the archives are verified and upgraded; the
    // restore is over once that has run to its end without error.
    for (const QString& estratto :
         FileCome(DirDati, QRegularExpression::escape(NomeCopiaLavoro(CodiceTre(codErog) + u"ARC01"_s))))
        EliminaFile(QDir(DirDati).filePath(estratto));
    // The check's boxes wait until the lock and the employer's mark are let go.
    Servizi::MessaggiTrattenuti trattenuti;
    const bool ok = AggiornaVersioni::ControlloIndici(codErog, false, true);
    const QList<Servizi::Messaggio> detti = trattenuti.prendi();
    int falliti = 0;
    const bool finito = chiudiConcluso(DirDati, codErog, ok, true, &falliti);
    for (const Servizi::Messaggio& m : detti)
        Servizi::messaggi().mostra(m);
    const QString nnn = CodiceTre(codErog);
    if (finito) {
        // As the run would have ended: each archive it replaced as damaged, empty or cut, and where this program keeps
        // it now.
        const QStringList righe =
            QStringList{u"Il ripristino dell'erogante %1 si era interrotto ed è stato completato."_s.arg(nnn)}
            + TestoArchiviSostituiti(codErog, ultimiDanneggiati, ultimaSicurezza);
        Servizi::messaggi().avviso(righe.join(u'\n'));
    } else if (!ok) {
        QString testo =
            u"Il ripristino dell'erogante %1 si era interrotto e non è stato possibile completarlo: il "
            u"controllo degli archivi non è riuscito (vedere il messaggio precedente). Sarà ritentato al "
            u"prossimo avvio; fino ad allora i dati dell'erogante non possono essere modificati."_s.arg(nnn);
        if (falliti >= 2)
            testo += u'\n' + testoViaDUscita(nnn);
        Servizi::messaggi().avviso(testo);
    }
    return ok && finito;
}

namespace {

// The extract's RiepINAIL rows of the employer in place of its rows, renumbered after the highest Nuri
// left; one transaction.
Esito sostituisciRiepINAIL(const QString& estratto, int codErog)
{
    Errore errore;
    Connessione ex = ApriConnessione(estratto, &errore);
    if (!ex.aperta())
        return Esito::errore(errore);
    // An extract without the table, or without rows of the employer, changes nothing; one that cannot be read fails.
    const Risultato<QStringList> colonneEstratto = ColonneTabella(ex, u"RiepINAIL"_s);
    if (!colonneEstratto)
        return colonneEstratto.esito();
    if (colonneEstratto->isEmpty())
        return Esito::ok();
    bool ok = false;
    auto righe = GetADOrs(u"SELECT * FROM RiepINAIL WHERE codice = ?"_s, ex, &ok, {codErog});
    ex.chiudi();
    if (!ok)
        return righe.esito();
    if (righe->vuoto())
        return Esito::ok();

    Transazione t(cnErog);
    if (!t.iniziata())
        return Esito::errore(u"Impossibile iniziare una transazione sull'archivio eroganti."_s, 3001);
    if (const Esito e = cnErog.esegui(u"DELETE FROM RiepINAIL WHERE codice = ?"_s, {codErog}); !e)
        return e;
    auto massimo = GetADOrs(u"SELECT Max(Nuri) AS maxNuri FROM RiepINAIL"_s, cnErog, &ok);
    if (!ok)
        return massimo.esito();
    qint64 m = massimo->valore(0, 0).toLongLong();
    // The columns both tables have, by name; Nuri numbered anew.
    const Risultato<QStringList> colonne = ColonneTabella(cnErog, u"RiepINAIL"_s);
    if (!colonne)
        return colonne.esito();
    QStringList nomi;
    for (const QString& c : *colonne)
        if (c.compare(u"Nuri"_s, Qt::CaseInsensitive) == 0 || righe->indiceCampo(c) >= 0)
            nomi << c;
    Recordset nuove;
    nuove.impostaCampi(nomi);
    for (int r = 0; r < righe->conteggio(); ++r) {
        QVariantList valori;
        for (const QString& c : std::as_const(nomi))
            valori << (c.compare(u"Nuri"_s, Qt::CaseInsensitive) == 0 ? QVariant(++m)
                                                                      : righe->riga(r).value(righe->indiceCampo(c)));
        nuove.aggiungiRiga(std::move(valori));
    }
    if (const Esito e = InserisciPerNome(cnErog, u"RiepINAIL"_s, nomi, nuove); !e)
        return e;
    return t.commit();
}

} // namespace

bool RecuperaNumerazioneINAIL(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    ctx.progresso.statoOperazione(u"Decompressione files Erogante "_s + CodiceTre(s.CodErogElab));
    QCoreApplication::processEvents();
    ctx.progresso.mostraStatoCompressione(true);
    const auto fallisce = [&](const Errore& e) {
        ctx.progresso.mostraStatoCompressione(false);
        MostraErrore(0, e, u"Decompressione Database"_s);
        return false;
    };
    const QString voce = s.ListaFile.value(0);
    // Decompressed into a new folder of the run's own: no other run's file is in its way.
    if (!NuovaCartellaLavoro(s, u"Decompressione Database"_s)) {
        ctx.progresso.mostraStatoCompressione(false);
        return false;
    }
    const QString compresso = PercorsoCompresso(voce), estratto = PercorsoCopiaLavoro(s, voce);
    ctx.progresso.statoCompressione(u"Compressione file:"_s + compresso.toUpper());
    QString stato;
    const bool decompresso = DecomprimiFile(compresso, estratto, stato);
    ctx.progresso.statoCompressione(stato);
    if (!decompresso)
        return fallisce(Errore{3049, stato});
    PuntiControllo::Passa(u"RecuperoINAIL:decompresso"_s);
    // Damaged only as SQLite judges it; an extract that could not be checked is said as what stopped the check.
    QString causa;
    switch (VerificaDatabase(estratto, &causa)) {
    case StatoDatabase::Sano: break;
    case StatoDatabase::Danneggiato:
        return fallisce(Errore{3049, u"Il file %1 non contiene un archivio integro."_s.arg(voce + u".zdt"_s)});
    case StatoDatabase::Occupato:
        return fallisce(Errore{SQLITE_BUSY, TestoArchivioOccupato(estratto), estratto, SQLITE_BUSY});
    case StatoDatabase::Illeggibile:
        return fallisce(Errore{3049, u"Impossibile verificare l'archivio decompresso dal file %1 nella cartella dei "
                                     u"dati: %2."_s.arg(voce + u".zdt"_s, causa)});
    }
    ctx.progresso.AvanzaBarra();
    if (voce.right(2) == u"01"_s)
        if (const Esito e = sostituisciRiepINAIL(estratto, s.CodErogElab); !e)
            return fallisce(e.errore());
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}
