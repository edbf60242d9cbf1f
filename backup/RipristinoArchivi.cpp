#include "backup/RipristinoArchivi.h"

#include "backup/Compressione.h"
#include "backup/PreparazioneCopia.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/GuardiaScritture.h"
#include "data/ScritturaArchivi.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "schema/ControlloIndici.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString ultimaSicurezza;

constexpr auto prefissoSegnale = u"RipristinoInCorso-";

// A restore holds the lock file of its employer (Ripristino-NNN.lock) while it runs. One left by a process
// that died on this computer is stale at once; one of another computer only after this long, since its
// process cannot be asked.
constexpr int DurataMassimaRipristino = 24 * 60 * 60 * 1000;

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

Esito rimetti(const QString& copia, const QString& vivo)
{
    if (eArchivio(vivo)) {
        const Esito e = CopiaArchivio(copia, vivo);
        // A live file that is no database at all (an older run's half-written file) holds nobody's data.
        if (e || (e.errore().numero & 0xff) != 26)
            return e;
    }
    if (!copiaControllata(copia, vivo))
        return Esito::errore(u"Impossibile copiare '%1' in '%2'."_s.arg(copia, vivo), 75);
    return {};
}

bool contieneNome(const QStringList& nomi, const QString& nome) { return nomi.contains(nome, Qt::CaseInsensitive); }

// The safety copy of an archive in the safety folder (a plain file), empty when there is none.
QString copiaDi(const QString& sicurezza, const QString& nome)
{
    for (const QString& c : FileCome(sicurezza, u".*"_s))
        if (c.compare(nome, Qt::CaseInsensitive) == 0) {
            const QFileInfo info(QDir(sicurezza).filePath(c));
            return info.isFile() && !info.isSymLink() ? info.filePath() : QString();
        }
    return {};
}

// The first archive that existed before the restore and has no safety copy: an undo cannot put it back, and
// must not remove it.
QString copiaMancante(const QString& sicurezza, const QStringList& esistenti)
{
    for (const QString& nome : esistenti)
        if (copiaDi(sicurezza, nome).isEmpty())
            return nome;
    return {};
}

// The live files named back as the safety folder holds them: an archive that existed gets its safety copy
// back; one the restore made (not among `esistenti`) is removed. An archive that existed and has no copy is
// never removed (false).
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

bool scriviSegnale(const QString& percorso, const QStringList& righe)
{
    const QString temporaneo = percorso + u".tmp"_s;
    QFile f(temporaneo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray testo = righe.join(u'\n').toUtf8() + '\n';
    const bool scritto = f.write(testo) == testo.size() && f.flush();
    f.close();
    if (!scritto || !ScriviSuDisco(temporaneo) || !SostituisciFile(temporaneo, percorso)) {
        QFile::remove(temporaneo);
        return false;
    }
    return true;
}

QString cartellaLibera(const QString& base)
{
    QString nome = base;
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = base + u"-"_s + QString::number(n);
    return nome;
}

// A restore is complete once its seal is committed into the employers database, each employer's apart
// (restores of other employers come and go in between); an older version kept one seal for the whole folder in
// the file's user_version.
constexpr auto TabellaSigilli = u"SigilliRipristino";

// The seal of the employer's last complete restore (`perErogante`), or the folder's older one; empty when
// there is none.
QString sigilloNellArchivio(const QString& cartellaDati, int codErog, bool perErogante)
{
    const QStringList nomi = QDir(cartellaDati).entryList({u"ArchErog.mdb"_s}, QDir::Files);
    if (nomi.isEmpty())
        return {};
    Connessione cn = ApriConnessione(QDir(cartellaDati).filePath(nomi.first()));
    QString valore;
    const auto leggi = [&](const QVariantList& r) {
        valore = r.value(0).toString();
        return false;
    };
    if (!perErogante)
        cn.leggi(u"PRAGMA user_version"_s, {}, leggi);
    else if (cn.tabelle().contains(QString::fromUtf16(TabellaSigilli), Qt::CaseInsensitive))
        cn.leggi(u"SELECT Sigillo FROM %1 WHERE Codice = ?"_s.arg(QString::fromUtf16(TabellaSigilli)), {codErog},
                 leggi);
    cn.chiudi();
    return valore;
}

// The employer's seal, inside the caller's transaction on the employers database.
Esito scriviSigillo(int codErog, qint32 sigillo)
{
    const QString tabella = QString::fromUtf16(TabellaSigilli);
    if (const Esito e = cnErog.esegui(
            u"CREATE TABLE IF NOT EXISTS %1 (Codice INTEGER NOT NULL, Sigillo INTEGER NOT NULL, "
            u"CONSTRAINT PrimaryKey PRIMARY KEY (Codice))"_s.arg(tabella));
        !e)
        return e;
    return cnErog.esegui(u"INSERT OR REPLACE INTO %1 (Codice, Sigillo) VALUES (?, ?)"_s.arg(tabella),
                         {codErog, sigillo});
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

// The staging folder of a run: removed (a link only unlinked, never followed).
void eliminaPreparazione(const QString& percorso)
{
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

bool haErogante(const Connessione& cn, int codErog)
{
    bool ok = false;
    auto rs = GetADOrs(u"SELECT Codice FROM AnaErog WHERE Codice = ?"_s, cn, &ok, {codErog});
    return ok && !rs->vuoto();
}

QString pulito(const QString& percorso) { return QDir::cleanPath(QFileInfo(percorso).absoluteFilePath()); }

// A restore written and sealed whole keeps its lock, its exemption and its marker until the archive check after
// it has run to its end: other clerks' saves wait for it as for a running restore, and a kill before the end
// of the check is completed at the next start, check included.
struct Concluso {
    std::unique_ptr<QLockFile> blocco;
    std::unique_ptr<GuardiaScritture::Esenzione> esenzione;
    QString segnale, sicurezza;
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

// The employer's restore is sealed whole: its lock, an exemption for this process's commits and its marker are
// kept until chiudiConcluso.
void trattieniConcluso(const QString& cartellaDati, int codErog, std::unique_ptr<QLockFile> blocco,
                       const QString& segnale, const QString& sicurezza)
{
    Concluso concluso;
    concluso.blocco = std::move(blocco);
    concluso.esenzione = std::make_unique<GuardiaScritture::Esenzione>(cartellaDati, codErog);
    concluso.segnale = segnale;
    concluso.sicurezza = sicurezza;
    conclusi()[chiaveConcluso(cartellaDati, codErog)] = std::move(concluso);
}

// The employer's restore ends: marker removed, then the safety folder set aside and the lock let go.
void chiudiConcluso(const QString& cartellaDati, int codErog)
{
    const auto it = conclusi().find(chiaveConcluso(cartellaDati, codErog));
    if (it == conclusi().end())
        return;
    QFile::remove(it->second.segnale);
    ultimaSicurezza = accantonaSicurezza(it->second.sicurezza);
    conclusi().erase(it);
}

// Why a restore's lock file could not be taken when no live process holds it (a full disk, a folder in its
// place, no right to write).
QString causaBlocco(const QLockFile& blocco, const QString& percorso)
{
    if (blocco.error() == QLockFile::PermissionError)
        return u"accesso negato"_s;
    const QFileInfo info(percorso);
    if (info.exists() && !info.isFile())
        return u"al suo posto c'è una cartella"_s;
    const QStorageInfo disco(info.absolutePath());
    if (disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < 1024 * 1024)
        return u"disco pieno"_s;
    return u"errore %1 del sistema"_s.arg(static_cast<int>(blocco.error()));
}

} // namespace

QString UltimaCartellaSicurezza() { return ultimaSicurezza; }

bool DecomprimiInsieme(ContestoOperazione& ctx, int modo)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString nnn = CodiceTre(s.CodErogElab);
    const QString estensione = QString::fromUtf16(Percorsi::EstensioneDatabase);
    ctx.progresso.statoOperazione(u"Decompressione files Erogante "_s + nnn);
    QCoreApplication::processEvents();
    ctx.progresso.mostraStatoCompressione(true);
    ultimaSicurezza.clear();

    const QDir dati(DirDati);
    const QString staging = dati.filePath(u"Ripristino-"_s + nnn + u".tmp"_s);
    const QString segnale = GuardiaScritture::PercorsoSegnale(DirDati, s.CodErogElab);
    // An earlier run of this program whose archive check never came: it ends here.
    chiudiConcluso(DirDati, s.CodErogElab);
    // Held for the whole run: another clerk's start leaves this run's files alone, and his saves wait for it.
    const QString percorsoBlocco = GuardiaScritture::PercorsoBlocco(DirDati, s.CodErogElab);
    auto inCorso = std::make_unique<QLockFile>(percorsoBlocco);
    inCorso->setStaleLockTime(DurataMassimaRipristino);
    // This process's own commits into the employer pass the marker while the run lasts.
    const GuardiaScritture::Esenzione esenzione(DirDati, s.CodErogElab);
    bool segnaleScritto = false;
    // The marker of an earlier restore that could not be undone: a new restore of the employer makes it whole,
    // and one that fails leaves that marker (and the refusal of every save) as it found it.
    QByteArray segnalePrecedente;
    const auto pulisci = [&] {
        eliminaPreparazione(staging);
        if (!segnaleScritto)
            return;
        const QStringList precedente = QString::fromUtf8(segnalePrecedente).split(u'\n', Qt::SkipEmptyParts);
        if (precedente.isEmpty() || !scriviSegnale(segnale, precedente))
            QFile::remove(segnale);
    };
    // `stato` names what became of the employer's archives.
    const auto fallisce = [&](const Errore& e, const QString& archivio = {}, const QString& stato = {}) {
        pulisci();
        ctx.progresso.mostraStatoCompressione(false);
        const QString riga = (stato.isEmpty() ? StatoComePrima : stato).arg(nnn);
        if (ArchivioOccupato(e))
            Servizi::messaggi().avviso(TestoArchivioOccupato(archivio) + u'\n' + riga);
        else
            MostraErrore(0, e, u"Decompressione Database\n"_s + riga);
        return false;
    };

    if (s.ListaFile.isEmpty())
        return fallisce(Errore{53, u"Nessun file da ripristinare per l'erogante %1."_s.arg(nnn)});
    if (!inCorso->tryLock(0)) {
        if (GuardiaScritture::RipristinoVivo(DirDati, s.CodErogElab))
            return fallisce(Errore{70, u"Un ripristino dell'erogante %1 è già in corso."_s.arg(nnn)});
        return fallisce(Errore{75, u"Impossibile creare il file %1 (%2)."_s.arg(
                                       QFileInfo(percorsoBlocco).fileName(), causaBlocco(*inCorso, percorsoBlocco))});
    }
    if (QFile precedente(segnale); precedente.open(QIODevice::ReadOnly))
        segnalePrecedente = precedente.read(64 * 1024);
    PuntiControllo::Passa(u"Ripristino:inizio"_s);

    // 1. Every member decompressed into the staging folder and verified. Whatever stands in its place (a link
    // included, removed as a link) goes first, and the folder made must be a folder of its own.
    eliminaPreparazione(staging);
    if (QFileInfo(staging).isSymLink() || QFileInfo::exists(staging) || !QDir().mkpath(staging)
        || !cartellaPropria(staging))
        return fallisce(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(staging)});
    struct Posto {
        QString preparato, finale;
    };
    QList<Posto> posti;   // the archives the set puts back
    QSet<QString> numeri;
    QString estratto;
    for (const QString& voce : std::as_const(s.ListaFile)) {
        const QString nn = voce.right(2);
        const bool daRipristinare = nn == u"01"_s || EntraNellInsieme(voce, s.Scelte.copiaElaborati);
        if (daRipristinare && (modo == 1 || nn == u"09"_s)) {
            const QString nome = voce + (nn == u"01"_s ? estensione.left(3) + u"k"_s : estensione);
            const QString preparato = QDir(staging).filePath(nome);
            const QString compresso = PercorsoCompresso(voce);
            ctx.progresso.statoCompressione(u"Compressione file:"_s + compresso.toUpper());
            QString stato;
            const bool ok = DecomprimiFile(compresso, preparato, stato);
            ctx.progresso.statoCompressione(stato);
            if (!ok)
                return fallisce(Errore{3049, stato});
            if (VerificaDatabase(preparato) != StatoDatabase::Sano)
                return fallisce(Errore{3049, u"Il file %1 non contiene un archivio integro."_s.arg(voce + u".zdt"_s)});
            // The live file keeps the spelling of its name.
            const QStringList vivo = FileCome(DirDati, QRegularExpression::escape(nome));
            const QString finale = dati.filePath(vivo.isEmpty() ? nome : vivo.first());
            if (nn == u"01"_s)
                estratto = preparato;
            else
                posti << Posto{preparato, finale};
            numeri << nn;
        }
        ctx.progresso.AvanzaBarra();
    }
    const QStringList richiesti = modo == 1 ? QStringList{u"01"_s, u"04"_s, u"05"_s, u"07"_s} : QStringList{u"09"_s};
    for (const QString& nn : richiesti)
        if (!numeri.contains(nn))
            return fallisce(Errore{53, u"Il file %1ARC%2.zdt manca nella copia."_s.arg(nnn, nn)});
    if (modo == 1) {
        if (!haErogante(cnErog, s.CodErogElab))
            return fallisce(Errore{3021, u"L'erogante %1 non è presente in archivio."_s.arg(nnn)});
        Connessione ex = ApriConnessione(estratto);
        const bool nellEstratto = haErogante(ex, s.CodErogElab);
        ex.chiudi();
        if (!nellEstratto)
            return fallisce(Errore{3021, u"L'estratto non contiene l'erogante %1."_s.arg(nnn)});
    }
    for (const Posto& p : std::as_const(posti))
        if (QFileInfo(p.finale).isDir() || QFileInfo(p.finale).isSymLink())
            return fallisce(Errore{75, u"Impossibile sostituire '%1': al suo posto c'è una cartella."_s.arg(p.finale)});

    // 2. Every archive to write taken under its exclusive lock before anything is read or written: one another
    // clerk keeps busy refuses the run while nothing has changed, and no commit of his can come between the
    // safety copies and the writes. An archive the employer did not have yet is made empty by its lock, and
    // goes again if the run does not complete.
    QStringList nomi, nuovi, scritti;
    for (const Posto& p : std::as_const(posti)) {
        nomi << QFileInfo(p.finale).fileName();
        if (!QFileInfo::exists(p.finale))
            nuovi << QFileInfo(p.finale).fileName();
    }
    std::vector<std::unique_ptr<ScritturaArchivio>> scritture;
    const auto togliNuovi = [&] {
        bool ok = true;
        for (const QString& n : std::as_const(nuovi))
            if (!scritti.contains(n))
                ok = EliminaFile(dati.filePath(n)) && EliminaFile(dati.filePath(n) + u"-journal"_s) && ok;
        return ok;
    };
    QString sicurezza;
    const auto rinuncia = [&](const Errore& e, const QString& archivio = {}) {
        scritture.clear();
        togliNuovi();
        if (!sicurezza.isEmpty())
            EliminaFile(sicurezza, true);
        ultimaSicurezza.clear();
        return fallisce(e, archivio);
    };
    for (const Posto& p : std::as_const(posti)) {
        scritture.push_back(std::make_unique<ScritturaArchivio>(p.preparato, p.finale));
        if (const Esito e = scritture.back()->blocca(); !e)
            return rinuncia(e.errore(), p.finale);
    }

    // 3. Safety copies, into a folder of this run, of the live archives the set replaces (their bytes read
    // through the locks just taken) and of an older extract.
    QString finaleEstratto;
    if (!estratto.isEmpty()) {
        const QStringList vivo = FileCome(DirDati, QRegularExpression::escape(QFileInfo(estratto).fileName()));
        finaleEstratto = dati.filePath(vivo.isEmpty() ? QFileInfo(estratto).fileName() : vivo.first());
    }
    // In the data folder: whichever clerk's program starts next may have to undo or complete this run.
    const QString cartellaSicurezza = cartellaLibera(
        dati.filePath(u"Ripristino-"_s + nnn + u"-"_s + Servizi::orologio().adesso().toString(u"yyyyMMdd-hhmmss"_s)));
    if (!QDir().mkpath(cartellaSicurezza) || !cartellaPropria(cartellaSicurezza))
        return rinuncia(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(cartellaSicurezza)});
    sicurezza = cartellaSicurezza;
    for (const auto& scrittura : scritture) {
        const QString nome = QFileInfo(scrittura->destinazione()).fileName();
        if (nuovi.contains(nome))
            continue;
        if (const Esito e = scrittura->copiaSicurezza(QDir(sicurezza).filePath(nome)); !e)
            return rinuncia(Errore{75, u"Impossibile salvare una copia di sicurezza di '%1'. %2"_s.arg(
                                           scrittura->destinazione(), e.descrizione())});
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

    // From here until the run is complete or undone, the marker keeps every other commit out of the
    // employer's archives, and a kill is undone at the next start unless the run was sealed: the employer's seal
    // goes into the employers database in the merge's own transaction, so the next start can tell the two apart.
    // The marker names the archives that existed: an undo puts those back and removes only the ones the run made.
    const qint32 sigillo = QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max());
    QStringList esistenti;
    for (const QString& n : std::as_const(nomi))
        if (!nuovi.contains(n))
            esistenti << n;
    QStringList righe{u"sicurezza="_s + sicurezza, u"preparazione="_s + staging, u"archivi="_s + nomi.join(u','),
                      u"esistenti="_s + esistenti.join(u',')};
    if (modo == 1)
        righe << u"sigilloErogante="_s + QString::number(sigillo);
    if (!scriviSegnale(segnale, righe))
        return rinuncia(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(segnale)});
    segnaleScritto = true;
    PuntiControllo::Passa(u"Ripristino:segnale"_s);

    // Only a restore of the whole set writes the employers database: its merge and the employer's seal. One of
    // the attendance archive alone is undone at the next start whenever it was killed before its end.
    std::optional<Transazione> t;
    if (modo == 1)
        t.emplace(cnErog);
    // The archives written so far back as they were, the new ones that were not written removed. The staging
    // folder goes first: the undo does not need it, and on a full disk its room is what the undo needs. When
    // something cannot be put back, the marker and the safety copies stay for the next start, which tries again.
    const auto annulla = [&](const Errore& e, const QString& archivio = {}) {
        if (t)
            t->rollback();
        scritture.clear();
        eliminaPreparazione(staging);
        PuntiControllo::Passa(u"Ripristino:annulla"_s);
        const bool rimessi = rimettiAPosto(DirDati, sicurezza, scritti, esistenti) && togliNuovi();
        if (!rimessi) {
            segnaleScritto = false;
            return fallisce(e, archivio, StatoDaCompletare);
        }
        const bool esito = fallisce(e, archivio);
        ultimaSicurezza = accantonaSicurezza(sicurezza);
        return esito;
    };
    // 4. The merge and the seal, in one transaction that ends after the archives are written.
    if (modo == 1) {
        if (!t->iniziata())
            return annulla(Errore{3001, u"Impossibile iniziare una transazione sull'archivio eroganti."_s});
        if (const Esito e = unisciEstratto(estratto, s.CodErogElab); !e)
            return annulla(e.errore());
        if (const Esito e = scriviSigillo(s.CodErogElab, sigillo); !e)
            return annulla(e.errore());
    }
    // 5. The set's archives written into the live files; the archives the set does not hold stay as they are.
    for (const auto& scrittura : scritture) {
        if (const Esito e = scrittura->scrivi(); !e)
            return annulla(e.errore(), scrittura->destinazione());
        scritti << QFileInfo(scrittura->destinazione()).fileName();
        PuntiControllo::Passa(u"Ripristino:archivio"_s);
    }
    scritture.clear();
    // 6. Commit; the extract stays in the data folder for the driver.
    if (t)
        if (const Esito e = t->commit(); !e)
            return annulla(e.errore());
    PuntiControllo::Passa(u"Ripristino:unito"_s);
    if (!finaleEstratto.isEmpty()) {
        QString errore;
        // The extract was decompressed as a work file: on disk before it takes its place in the data folder.
        if (!ScriviSuDisco(estratto) || !SostituisciFile(estratto, finaleEstratto, &errore))
            MostraErrore(0, Errore{75, u"Impossibile scrivere '%1'. %2"_s.arg(finaleEstratto, errore)},
                         u"Decompressione Database"_s);
    }
    // Complete: the marker, the lock and this process's exemption stay until the archive check after the run
    // has run to its end (ConcludiControlloRipristino).
    eliminaPreparazione(staging);
    trattieniConcluso(DirDati, s.CodErogElab, std::move(inCorso), segnale, sicurezza);
    PuntiControllo::Passa(u"Ripristino:concluso"_s);
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}

void ConcludiControlloRipristino(int codErog) { chiudiConcluso(DirDati, codErog); }

namespace {

// What a marker may name: only employer NNN's own restore files. Empty when the marker holds anything else.
struct Segnale {
    QString codice;         // NNN
    QString sicurezza;      // Dati/Ripristino-NNN-... (an older version: BakFiles/Ripristino-NNN-... of its program)
    QString preparazione;   // Dati/Ripristino-NNN.tmp
    QStringList nomi;       // archive names of NNN the run writes (an older marker: its pattern's files)
    QStringList esistenti;  // those that existed before the run (an older marker: all of them)
    QString sigillo;
    bool sigilloErogante = false;   // the employer's own seal (an older marker: the folder's)
    bool valido = false;
};

// A safety folder that a restore of employer NNN of this data folder may have written: its own in the data
// folder, or (an older version) one under the BakFiles folder of the program that ran it.
bool sicurezzaAmmessa(const QString& cartellaDati, const QString& sicurezza, const QString& nnn)
{
    if (sicurezza.isEmpty())
        return false;
    const QFileInfo info(pulito(sicurezza));
    static const QRegularExpression nome(u"^Ripristino-\\d{3}-[0-9A-Za-z-]+$"_s);
    if (!info.fileName().startsWith(u"Ripristino-"_s + nnn + u'-') || !nome.match(info.fileName()).hasMatch())
        return false;
    return info.absolutePath() == pulito(cartellaDati)
           || info.absoluteDir().dirName().compare(u"BakFiles"_s, Qt::CaseInsensitive) == 0;
}

Segnale leggiSegnale(const QString& cartellaDati, const QString& nome)
{
    Segnale seg;
    static const QRegularExpression nomeSegnale(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QString::fromUtf16(prefissoSegnale)) + u"(\\d{3})\\.txt"_s));
    const auto m = nomeSegnale.match(nome);
    if (!m.hasMatch())
        return seg;
    seg.codice = m.captured(1);
    QFile f(QDir(cartellaDati).filePath(nome));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return seg;
    QString modello, archivi, esistenti;
    bool conArchivi = false, conEsistenti = false, sigilloVecchio = false;
    for (const QString& riga : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QString chiave = riga.section(u'=', 0, 0), valore = riga.section(u'=', 1);
        if (chiave == u"sicurezza"_s)
            seg.sicurezza = valore;
        else if (chiave == u"preparazione"_s)
            seg.preparazione = valore;
        else if (chiave == u"modello"_s)
            modello = valore;
        else if (chiave == u"archivi"_s) {
            archivi = valore;
            conArchivi = true;
        } else if (chiave == u"esistenti"_s) {
            esistenti = valore;
            conEsistenti = true;
        } else if (chiave == u"sigillo"_s) {
            seg.sigillo = valore;
            sigilloVecchio = true;
        } else if (chiave == u"sigilloErogante"_s) {
            seg.sigillo = valore;
            seg.sigilloErogante = true;
        } else
            return seg;
    }
    const QString nnn = seg.codice;
    // The staging folder and the safety folder of this employer, nowhere else.
    if (!seg.preparazione.isEmpty()
        && pulito(seg.preparazione) != pulito(QDir(cartellaDati).filePath(u"Ripristino-"_s + nnn + u".tmp"_s)))
        return seg;
    if (!sicurezzaAmmessa(cartellaDati, seg.sicurezza, nnn))
        return seg;
    if (sigilloVecchio && seg.sigilloErogante)
        return seg;
    if (!seg.sigillo.isEmpty() && !QRegularExpression(u"^\\d{1,10}$"_s).match(seg.sigillo).hasMatch())
        return seg;
    // The archives: named one by one (NNN's own), or by an older marker's pattern, which must be one of the
    // two a restore writes for NNN.
    const QRegularExpression archivio(QRegularExpression::anchoredPattern(nnn + u"ARC\\d\\d\\.md[bk]"_s),
                                      QRegularExpression::CaseInsensitiveOption);
    if (conArchivi == !modello.isEmpty() || (conEsistenti && !conArchivi))
        return seg;
    if (conArchivi) {
        for (const QString& n : archivi.split(u',', Qt::SkipEmptyParts)) {
            if (!archivio.match(n).hasMatch())
                return seg;
            seg.nomi << n;
        }
    } else {
        const QString radice = QRegularExpression::escape(nnn + u"ARC"_s);
        if (modello != radice + u".*\\.md.*"_s && modello != radice + u"09\\.md.*"_s)
            return seg;
        for (const QString& n : FileCome(cartellaDati, modello) + FileCome(seg.sicurezza, modello))
            if (archivio.match(n).hasMatch() && !seg.nomi.contains(n, Qt::CaseInsensitive))
                seg.nomi << n;
    }
    if (conEsistenti) {
        for (const QString& n : esistenti.split(u',', Qt::SkipEmptyParts)) {
            if (!contieneNome(seg.nomi, n))
                return seg;
            seg.esistenti << n;
        }
    } else {
        // Written by an earlier version, which did not say: every archive it names existed.
        seg.esistenti = seg.nomi;
    }
    seg.valido = true;
    return seg;
}

// The way out of an employer whose interrupted restore cannot be undone.
QString testoViaDUscita(const QString& nnn)
{
    return u"Per rendere di nuovo integro l'erogante %1 ripristinarlo da una copia di backup (Oper. Archivi > "
           u"Ripristino archivi): a ripristino completato i suoi dati potranno di nuovo essere modificati. Fino ad "
           u"allora i dati dell'erogante non possono essere modificati."_s.arg(nnn);
}

// Takes the lock of employer `cod`'s restore for the start's work on its files. False when a live restore holds
// it (left alone, silently) or when it cannot be taken for another reason (said, with its cause).
bool bloccaPerAvvio(QLockFile& blocco, const QString& cartellaDati, int cod)
{
    blocco.setStaleLockTime(DurataMassimaRipristino);
    if (blocco.tryLock(0))
        return true;
    if (GuardiaScritture::RipristinoVivo(cartellaDati, cod))
        return false;
    const QString percorso = GuardiaScritture::PercorsoBlocco(cartellaDati, cod);
    Servizi::messaggi().avviso(
        u"Impossibile verificare il ripristino dell'erogante %1: il file %2 non può essere creato (%3). L'erogante "
        u"non è ancora integro: il ripristino interrotto sarà annullato o completato a un prossimo avvio, e fino "
        u"ad allora i suoi dati non possono essere modificati."_s.arg(CodiceTre(cod), QFileInfo(percorso).fileName(),
                                                                      causaBlocco(blocco, percorso)));
    return false;
}

} // namespace

int AnnullaRipristiniInterrotti(const QString& cartellaDati, QList<int>* completati)
{
    int annullati = 0;
    const QDir dati(cartellaDati);
    const QString prefisso = QString::fromUtf16(prefissoSegnale);
    // Nothing of this process restores while the start runs: a run of its own still waiting for its check is over.
    for (auto it = conclusi().begin(); it != conclusi().end();)
        it = it->first.startsWith(pulito(cartellaDati) + u'|') ? conclusi().erase(it) : std::next(it);
    QSet<QString> trattati;
    static const QRegularExpression nomeSegnale(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefisso) + u"(\\d{3})\\.txt"_s));
    for (const QString& nome : FileCome(cartellaDati, QRegularExpression::escape(prefisso) + u".*\\.txt"_s)) {
        const QString percorso = dati.filePath(nome);
        // A marker of a restore that is running, from whichever program folder, is not even read: that restore
        // is at work on it.
        const auto m = nomeSegnale.match(nome);
        auto inCorso = m.hasMatch() ? std::make_unique<QLockFile>(
                                          GuardiaScritture::PercorsoBlocco(cartellaDati, m.captured(1).toInt()))
                                    : nullptr;
        if (m.hasMatch()) {
            trattati << m.captured(1);
            if (!bloccaPerAvvio(*inCorso, cartellaDati, m.captured(1).toInt()))
                continue;
        }
        const Segnale seg = leggiSegnale(cartellaDati, nome);
        if (!seg.valido) {
            // Never obeyed; told once, and kept aside for the support service.
            QFile::remove(percorso + u".ignorato"_s);
            QFile::rename(percorso, percorso + u".ignorato"_s);
            Servizi::messaggi().avviso(u"Il file %1 della cartella dei dati non descrive un ripristino di questo "
                                       u"programma ed è stato ignorato."_s.arg(nome));
            continue;
        }
        const int cod = seg.codice.toInt();
        // Sealed: the restore is complete. Its staging folder goes; the marker and the lock stay until the
        // caller has run the archive check after it (ConcludiRipristinoCompletato), as a whole run ends.
        if (!seg.sigillo.isEmpty() && sigilloNellArchivio(cartellaDati, cod, seg.sigilloErogante) == seg.sigillo) {
            eliminaPreparazione(seg.preparazione);
            trattieniConcluso(cartellaDati, cod, std::move(inCorso), percorso, seg.sicurezza);
            if (completati)
                completati->append(cod);
            continue;
        }
        // A marker without its safety folder, or without the copy of an archive that existed, cannot be undone:
        // it stays, and so does the refusal of every save into the employer, which would mix archives of two
        // times. Nothing that existed is removed.
        if (!QFileInfo(seg.sicurezza).isDir() || QFileInfo(seg.sicurezza).isSymLink()) {
            Servizi::messaggi().avviso(u"Il ripristino interrotto dell'erogante %1 non può essere annullato: manca "
                                       u"la cartella delle copie di sicurezza\n%2\n%3"_s.arg(
                                           seg.codice, seg.sicurezza, testoViaDUscita(seg.codice)));
            continue;
        }
        if (const QString manca = copiaMancante(seg.sicurezza, seg.esistenti); !manca.isEmpty()) {
            Servizi::messaggi().avviso(u"Il ripristino interrotto dell'erogante %1 non può essere annullato: manca "
                                       u"la copia di sicurezza di %2 nella cartella\n%3\n%4"_s.arg(
                                           seg.codice, manca, seg.sicurezza, testoViaDUscita(seg.codice)));
            continue;
        }
        // The staging folder first: the undo does not need it, and on a full disk its room is what it needs.
        eliminaPreparazione(seg.preparazione);
        const GuardiaScritture::Esenzione esenzione(cartellaDati, cod);
        if (!rimettiAPosto(cartellaDati, seg.sicurezza, seg.nomi, seg.esistenti)) {
            Servizi::messaggi().avviso(u"Impossibile annullare il ripristino interrotto dell'erogante %1: sarà "
                                       u"ritentato al prossimo avvio. Fino ad allora i dati dell'erogante non possono "
                                       u"essere modificati."_s.arg(seg.codice));
            continue;
        }
        QFile::remove(percorso);
        accantonaSicurezza(seg.sicurezza);
        Servizi::messaggi().avviso(
            u"Il ripristino dell'erogante %1 si era interrotto ed è stato annullato: archivi come prima."_s.arg(
                seg.codice));
        ++annullati;
    }
    // A marker half written belongs to a run killed before it wrote anything.
    for (const QString& nome : FileCome(cartellaDati, QRegularExpression::escape(prefisso) + u"\\d{3}\\.txt\\.tmp"_s)) {
        QLockFile inCorso(GuardiaScritture::PercorsoBlocco(cartellaDati, nome.mid(prefisso.size(), 3).toInt()));
        inCorso.setStaleLockTime(DurataMassimaRipristino);
        if (inCorso.tryLock(0))
            QFile::remove(dati.filePath(nome));
    }
    // A run killed before its marker was written leaves only its staging folder.
    for (const QString& nome :
         dati.entryList({u"Ripristino-*.tmp"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        static const QRegularExpression preparazione(u"^Ripristino-(\\d{3})\\.tmp$"_s);
        const auto m = preparazione.match(nome);
        if (!m.hasMatch() || trattati.contains(m.captured(1)))
            continue;
        QLockFile inCorso(GuardiaScritture::PercorsoBlocco(cartellaDati, m.captured(1).toInt()));
        inCorso.setStaleLockTime(DurataMassimaRipristino);
        if (inCorso.tryLock(0))
            eliminaPreparazione(dati.filePath(nome));
    }
    // Safety copies no marker relies on (a run killed before it wrote its marker, or one set aside): into
    // BakFiles, as every run's copies end.
    const QStringList sicurezze =
        dati.entryList({u"Ripristino-*-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& nome : sicurezze) {
        const QString cartella = dati.filePath(nome);
        const QString nnn = nome.mid(11, 3);
        if (trattati.contains(nnn) || !sicurezzaAmmessa(cartellaDati, cartella, nnn))
            continue;
        QLockFile inCorso(GuardiaScritture::PercorsoBlocco(cartellaDati, nnn.toInt()));
        inCorso.setStaleLockTime(DurataMassimaRipristino);
        if (inCorso.tryLock(0))
            accantonaSicurezza(cartella);
    }
    // The lock of a run killed with nothing else left (before its staging folder, or as it let go at its end).
    for (const QString& nome : FileCome(cartellaDati, u"Ripristino-\\d{3}\\.lock"_s)) {
        QLockFile inCorso(dati.filePath(nome));
        inCorso.setStaleLockTime(DurataMassimaRipristino);
        if (inCorso.tryLock(0))
            inCorso.unlock();
    }
    return annullati;
}

bool ConcludiRipristinoCompletato(int codErog)
{
    // What the driver does after a whole run: the work copies go, then the archives are verified and upgraded;
    // the restore is over once that has run to its end.
    for (const QString& copia :
         FileCome(DirDati, QRegularExpression::escape(CodiceTre(codErog) + u"ARC"_s) + u"\\d\\d\\.mdk"_s))
        EliminaFile(QDir(DirDati).filePath(copia));
    const bool ok = AggiornaVersioni::ControlloIndici(codErog, false, true);
    chiudiConcluso(DirDati, codErog);
    return ok;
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
    // An extract without the table, or without rows of the employer, changes nothing.
    if (ColonneTabella(ex, u"RiepINAIL"_s).isEmpty())
        return Esito::ok();
    bool ok = false;
    auto righe = GetADOrs(u"SELECT * FROM RiepINAIL WHERE codice = ?"_s, ex, &ok, {codErog});
    ex.chiudi();
    if (!ok || righe->vuoto())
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
    QStringList nomi;
    for (const QString& c : ColonneTabella(cnErog, u"RiepINAIL"_s))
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
    const QString compresso = PercorsoCompresso(voce), estratto = PercorsoCopiaLavoro(voce);
    CreaCartelleBackup();
    const QString copia = QDir(QDir(Percorsi::CartellaProgramma()).filePath(u"BakFiles"_s)).filePath(voce + u".bak"_s);
    if (Esiste(copia))
        EliminaFile(copia);
    if (Esiste(estratto) && !copiaControllata(estratto, copia))
        return fallisce(Errore{75, u"Impossibile salvare una copia di sicurezza di '%1'."_s.arg(estratto)});
    ctx.progresso.statoCompressione(u"Compressione file:"_s + compresso.toUpper());
    QString stato;
    const bool decompresso = DecomprimiFile(compresso, estratto, stato);
    ctx.progresso.statoCompressione(stato);
    if (!decompresso)
        return fallisce(Errore{3049, stato});
    if (VerificaDatabase(estratto) != StatoDatabase::Sano)
        return fallisce(Errore{3049, u"Il file %1 non contiene un archivio integro."_s.arg(voce + u".zdt"_s)});
    ctx.progresso.AvanzaBarra();
    if (voce.right(2) == u"01"_s)
        if (const Esito e = sostituisciRiepINAIL(estratto, s.CodErogElab); !e)
            return fallisce(e.errore());
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}
