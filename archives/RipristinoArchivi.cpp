/*
 * Restores an employer's backup set into the data folder and recovers the INAIL numbering from an
 * extract. DecomprimiInsieme stages and checks each decompressed member, makes sure no live file
 * is open, and copies the live files into a new safety folder under BakFiles. It then writes a
 * marker, merges the extract and swaps the staged files in under one transaction, and puts the
 * safety copies back on any failure. The marker, together with a random seal stored as the
 * employers database's user_version, lets AnnullaRipristiniInterrotti tell a killed restore to
 * undo from one that had committed. RecuperaNumerazioneINAIL decompresses one entry as a work copy
 * and, for the extract, replaces the employer's RiepINAIL rows.
 */
#include "archives/RipristinoArchivi.h"

#include "archives/Compressione.h"
#include "archives/PreparazioneCopia.h"
#include "data/Database.h"
#include "data/FileSicuri.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The safety folder of the latest DecomprimiInsieme run that finished its copies. It is cleared
// when each run starts, so it stays empty after a run that failed before that point;
// UltimaCartellaSicurezza reads it.
QString ultimaSicurezza;

// A marker's name is this prefix, the employer code from CodiceTre and ".txt", in the data folder;
// AnnullaRipristiniInterrotti finds markers by the same prefix.
constexpr auto prefissoSegnale = u"RipristinoInCorso-";

// SHA-1 is used only to compare two files. *ok is false when the file cannot be opened or read,
// and the hash is then not to be used.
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
    // Both hashes must be read and equal. Two unreadable files give equal hashes but still fail on
    // their flags.
    return hashFile(sorgente, &a) == hashFile(destinazione, &b) && a && b;
}

// The live files of the removal pattern: NNNARC*.md* (modo 1) or NNNARC09.md* (modo 3).
QStringList fileDelModello(const QString& cartella, const QString& modello)
{
    return FileCome(cartella, modello);
}

// Live files back as the safety folder holds them: the pattern's files removed, the copies put back.
bool rimettiAPosto(const QString& cartellaDati, const QString& sicurezza, const QString& modello)
{
    // Each step goes on after a failure, so as much as possible is put back, and the result is
    // false if anything failed. Live files that have a copy are overwritten by it rather than
    // deleted.
    bool ok = true;
    const QStringList copie = FileCome(sicurezza, u".*"_s);
    for (const QString& f : fileDelModello(cartellaDati, modello))
        if (!copie.contains(f) && !EliminaFile(QDir(cartellaDati).filePath(f)))
            ok = false;
    for (const QString& f : copie)
        if (!copiaControllata(QDir(sicurezza).filePath(f), QDir(cartellaDati).filePath(f)))
            ok = false;
    return ok;
}

bool scriviSegnale(const QString& percorso, const QStringList& righe)
{
    // The marker is written to a temporary file, forced to disk and then put over its final name,
    // so it is never seen half written. On any failure the temporary file is removed and no marker
    // exists.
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

// The seal of the last committed merge in the folder's employers database; empty when there is none.
QString sigilloNellArchivio(const QString& cartellaDati)
{
    // Without an employers database the result is empty text, which never equals a written seal.
    const QStringList nomi = QDir(cartellaDati).entryList({u"ArchErog.mdb"_s}, QDir::Files);
    if (nomi.isEmpty())
        return {};
    Connessione cn = ApriConnessione(QDir(cartellaDati).filePath(nomi.first()));
    QString valore;
    // user_version stays 0 until a merge writes its seal, and seals are drawn from 1 upward, so a
    // database no merge has touched never matches.
    cn.leggi(u"PRAGMA user_version"_s, {}, [&](const QVariantList& r) {
        valore = r.value(0).toString();
        return false;
    });
    cn.chiudi();
    return valore;
}

QString cartellaLibera(const QString& base)
{
    // The first of base, base-2, base-3 and so on that does not exist, so two runs in the same
    // second get separate folders.
    QString nome = base;
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = base + u"-"_s + QString::number(n);
    return nome;
}

// The extract's rows of the employer merged into the employers database, inside the caller's transaction.
Esito unisciEstratto(const QString& estratto, int codErog)
{
    // The extract must hold the employer's AnaErog row. Each of its columns overwrites the
    // same-named column of the employer's row in the employers database, so that database must
    // have every column the extract has.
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
    if (const Esito e = cnErog.esegui(u"UPDATE AnaErog SET %1 WHERE Codice = ?"_s.arg(assegnazioni.join(u", "_s)),
                                      valori);
        !e)
        return e;
    const QStringList tabelleEstratto = ex.tabelle();
    // For each of the three tables, the employer's rows are replaced by the extract's only when
    // the extract has some. The delete and the insert share the caller's transaction, so on
    // failure the caller rolls them back.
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

// Also false when the query fails, so a read error counts as a missing employer.
bool haErogante(const Connessione& cn, int codErog)
{
    bool ok = false;
    auto rs = GetADOrs(u"SELECT Codice FROM AnaErog WHERE Codice = ?"_s, cn, &ok, {codErog});
    return ok && !rs->vuoto();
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
    // The staging folder and the marker are named by employer code; a staging folder left by an
    // earlier restore of the same employer is deleted below before use.
    const QString staging = dati.filePath(u"Ripristino-"_s + nnn + u".tmp"_s);
    const QString segnale = dati.filePath(QString::fromUtf16(prefissoSegnale) + nnn + u".txt"_s);
    QString sicurezza;
    bool segnaleScritto = false;
    // Removes the staging folder and, once it is written, the marker; used both on failure and
    // after the commit.
    const auto pulisci = [&] {
        if (QFileInfo::exists(staging))
            EliminaFile(staging, true);
        if (segnaleScritto)
            QFile::remove(segnale);
    };
    const auto fallisce = [&](const Errore& e) {
        pulisci();
        ctx.progresso.mostraStatoCompressione(false);
        MostraErrore(0, e, u"Decompressione Database"_s);
        return false;
    };

    if (s.ListaFile.isEmpty())
        return fallisce(Errore{53, u"Nessun file da ripristinare per l'erogante %1."_s.arg(nnn)});
    // Entries are NNNARCnn, so the first six characters are the employer's prefix. Mode 1 matches
    // every archive file of that prefix; the other modes match only archive 09.
    const QString prefisso = s.ListaFile.first().left(6);
    const QString modello = QRegularExpression::escape(prefisso) + (modo == 1 ? u".*\\.md.*"_s : u"09\\.md.*"_s);

    // 1. Every member decompressed into the staging folder and verified.
    if (QFileInfo::exists(staging))
        EliminaFile(staging, true);
    if (!QDir().mkpath(staging))
        return fallisce(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(staging)});
    struct Posto {
        QString preparato, finale;
    };
    QList<Posto> posti;
    QSet<QString> numeri;
    QString estratto;
    for (const QString& voce : std::as_const(s.ListaFile)) {
        const QString nn = voce.right(2);
        // Archive 01, the extract, always belongs to a whole-set restore; the other modes take
        // only 09. The extract is staged with the first three characters of the database extension
        // plus "k", the work-copy form, and the other members with the database extension.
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
            // A member that decompresses but fails the database check stops the run before any
            // live file is touched.
            if (VerificaDatabase(preparato) != StatoDatabase::Sano)
                return fallisce(Errore{3049, u"Il file %1 non contiene un archivio integro."_s.arg(voce + u".zdt"_s)});
            posti << Posto{preparato, dati.filePath(nome)};
            numeri << nn;
            if (nn == u"01"_s)
                estratto = preparato;
        }
        // The bar advances for every entry, whether it is taken or not.
        ctx.progresso.AvanzaBarra();
    }
    // A whole-set restore needs the extract and archives 04, 05 and 07; the other modes need 09.
    const QStringList richiesti = modo == 1 ? QStringList{u"01"_s, u"04"_s, u"05"_s, u"07"_s} : QStringList{u"09"_s};
    for (const QString& nn : richiesti)
        if (!numeri.contains(nn))
            return fallisce(Errore{53, u"Il file %1ARC%2.zdt manca nella copia."_s.arg(nnn, nn)});
    if (modo == 1) {
        // The employer must already be in the employers database and also in the extract, since
        // the merge only updates its existing row.
        if (!haErogante(cnErog, s.CodErogElab))
            return fallisce(Errore{3021, u"L'erogante %1 non è presente in archivio."_s.arg(nnn)});
        Connessione ex = ApriConnessione(estratto);
        const bool nellEstratto = haErogante(ex, s.CodErogElab);
        ex.chiudi();
        if (!nellEstratto)
            return fallisce(Errore{3021, u"L'estratto non contiene l'erogante %1."_s.arg(nnn)});
    }

    // 2. No live file to replace or remove may be held; each is opened once so that no stale journal is left.
    QStringList vivi = fileDelModello(DirDati, modello);
    QStringList toccati = vivi;
    for (const Posto& p : std::as_const(posti))
        toccati << QFileInfo(p.finale).fileName();
    for (const QString& f : std::as_const(toccati))
        if (ConnessioniAperteSu(dati.filePath(f)) > 0)
            return fallisce(Errore{70, u"Il file '%1' è in uso."_s.arg(dati.filePath(f))});
    // Only files with the database extension, or its "k" form, are opened.
    for (const QString& f : std::as_const(vivi)) {
        const QString suffisso = f.section(u'.', -1).toLower();
        if (suffisso == estensione.mid(1) || suffisso == estensione.mid(1, 2) + u"k"_s) {
            Connessione cn = ApriConnessione(dati.filePath(f));
            if (cn.aperta())
                cn.leggi(u"SELECT count(*) FROM sqlite_master"_s, {}, [](const QVariantList&) { return true; });
            cn.chiudi();
        }
    }
    // The files are listed again after the opens, since opening may change which files match the
    // pattern. This list is what is copied now and deleted later.
    vivi = fileDelModello(DirDati, modello);

    // 3. Safety copies into a folder of this run, each verified.
    CreaCartelleBackup();
    // A new folder under the program folder's BakFiles, named by employer code and the current
    // time as yyyyMMdd-hhmmss.
    sicurezza = cartellaLibera(QDir(QDir(Percorsi::CartellaProgramma()).filePath(u"BakFiles"_s))
                                   .filePath(u"Ripristino-"_s + nnn + u"-"_s
                                             + Servizi::orologio().adesso().toString(u"yyyyMMdd-hhmmss"_s)));
    if (!QDir().mkpath(sicurezza))
        return fallisce(Errore{75, u"Impossibile creare la cartella '%1'."_s.arg(sicurezza)});
    // Every live file is copied and read back. If one copy fails, the partial safety folder is
    // deleted, and no live file has changed yet.
    for (const QString& f : std::as_const(vivi))
        if (!copiaControllata(dati.filePath(f), QDir(sicurezza).filePath(f))) {
            EliminaFile(sicurezza, true);
            return fallisce(Errore{75, u"Impossibile salvare una copia di sicurezza di '%1'."_s.arg(dati.filePath(f))});
        }
    ultimaSicurezza = sicurezza;

    // From here a kill is undone at the next start, unless the merge was committed: the seal goes into the
    // employers database in the merge's own transaction, so the next start can tell the two apart.
    const qint32 sigillo = QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max());
    // The marker records the safety folder, the staging folder, the pattern and the seal. From
    // here on, a failure or a kill is undone from the safety copies.
    if (!scriviSegnale(segnale, {u"sicurezza="_s + sicurezza, u"preparazione="_s + staging, u"modello="_s + modello,
                                 u"sigillo="_s + QString::number(sigillo)}))
        return fallisce(Errore{75, u"Impossibile scrivere il file '%1'."_s.arg(segnale)});
    segnaleScritto = true;

    // Only a restore of the whole set writes the employers database.
    std::optional<Transazione> t;
    if (modo == 1)
        t.emplace(cnErog);
    // Rolls back the database first, then puts the live files back from the safety copies, then
    // cleans up and reports.
    const auto annulla = [&](const Errore& e) {
        if (t)
            t->rollback();
        rimettiAPosto(DirDati, sicurezza, modello);
        return fallisce(e);
    };
    // 4. The merge, in one transaction with the swap.
    if (modo == 1) {
        if (!t->iniziata())
            return annulla(Errore{3001, u"Impossibile iniziare una transazione sull'archivio eroganti."_s});
        if (const Esito e = unisciEstratto(estratto, s.CodErogElab); !e)
            return annulla(e.errore());
        if (const Esito e = cnErog.esegui(u"PRAGMA user_version = %1"_s.arg(sigillo)); !e)
            return annulla(e.errore());
    }
    // 5. The staged files over their live names, then the pattern's files the set does not replace.
    QSet<QString> finali;
    // A directory standing on a final name makes the swap fail. Names are kept in lower case for
    // the comparison below.
    for (const Posto& p : std::as_const(posti)) {
        QString errore;
        if (QFileInfo(p.finale).isDir() || !SostituisciFile(p.preparato, p.finale, &errore))
            return annulla(Errore{75, u"Impossibile sostituire '%1'. %2"_s.arg(p.finale, errore)});
        finali << QFileInfo(p.finale).fileName().toLower();
    }
    // Live files of the pattern that the set does not replace are deleted, so afterwards the
    // prefix's files are exactly the set's; a live NNNARC12 file absent from the set, for one, is
    // removed.
    for (const QString& f : std::as_const(vivi))
        if (!finali.contains(f.toLower()) && !EliminaFile(dati.filePath(f)))
            return annulla(Errore{75, u"Impossibile eliminare il file '%1'."_s.arg(dati.filePath(f))});
    // 6. Commit.
    if (t)
        if (const Esito e = t->commit(); !e)
            return annulla(e.errore());
    // The safety folder is kept after success; only the staging folder and the marker are removed.
    pulisci();
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}

// Returns how many markers were undone from their safety copies; markers of committed restores are
// removed but not counted.
int AnnullaRipristiniInterrotti(const QString& cartellaDati)
{
    int annullati = 0;
    const QString prefisso = QString::fromUtf16(prefissoSegnale);
    for (const QString& nome : FileCome(cartellaDati, QRegularExpression::escape(prefisso) + u"\\d+\\.txt"_s)) {
        const QString percorso = QDir(cartellaDati).filePath(nome);
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString sicurezza, preparazione, modello, sigillo;
        // Each line is key=value, where the value keeps everything after the first '='; unknown
        // keys are ignored.
        for (const QString& riga : QString::fromUtf8(f.readAll()).split(u'\n')) {
            const QString chiave = riga.section(u'=', 0, 0), valore = riga.section(u'=', 1);
            if (chiave == u"sicurezza"_s)
                sicurezza = valore;
            else if (chiave == u"preparazione"_s)
                preparazione = valore;
            else if (chiave == u"modello"_s)
                modello = valore;
            else if (chiave == u"sigillo"_s)
                sigillo = valore;
        }
        f.close();
        // Killed after the merge was committed: the restore is complete, only its leftovers go.
        if (!sigillo.isEmpty() && sigilloNellArchivio(cartellaDati) == sigillo) {
            if (!preparazione.isEmpty() && QFileInfo(preparazione).isDir())
                EliminaFile(preparazione, true);
            QFile::remove(percorso);
            continue;
        }
        // A marker without its safety folder cannot be undone; it is left for the user to see.
        if (sicurezza.isEmpty() || modello.isEmpty() || !QFileInfo(sicurezza).isDir())
            continue;
        // When the files cannot all be put back, the marker and the staging folder stay, so the
        // next call tries again.
        if (!rimettiAPosto(cartellaDati, sicurezza, modello))
            continue;
        if (!preparazione.isEmpty() && QFileInfo(preparazione).isDir())
            EliminaFile(preparazione, true);
        QFile::remove(percorso);
        ++annullati;
    }
    return annullati;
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

    // The delete and the insert share one transaction on the employers database, and each early
    // return leaves it uncommitted.
    Transazione t(cnErog);
    if (!t.iniziata())
        return Esito::errore(u"Impossibile iniziare una transazione sull'archivio eroganti."_s, 3001);
    if (const Esito e = cnErog.esegui(u"DELETE FROM RiepINAIL WHERE codice = ?"_s, {codErog}); !e)
        return e;
    // Read after the delete, so this is the highest Nuri among the other rows; an empty table
    // gives a null maximum, read as 0.
    auto massimo = GetADOrs(u"SELECT Max(Nuri) AS maxNuri FROM RiepINAIL"_s, cnErog, &ok);
    if (!ok)
        return massimo.esito();
    qint64 m = massimo->valore(0, 0).toLongLong();
    // The columns both tables have, by name; Nuri numbered anew.
    QStringList nomi;
    // The columns are those of the live table, in its order, that are Nuri or also exist in the
    // extract; Nuri is taken even when the extract lacks it. With a highest Nuri of 40 and three
    // rows, the rows get 41, 42 and 43.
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
    // Only the first entry of ListaFile is used; it is decompressed over its work copy in the data
    // folder.
    const QString voce = s.ListaFile.value(0);
    const QString compresso = PercorsoCompresso(voce), estratto = PercorsoCopiaLavoro(voce);
    CreaCartelleBackup();
    // The current work copy is kept as BakFiles/<entry>.bak, replacing an older one; when there is
    // no work copy nothing is saved.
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
    // Only entry 01, the extract, changes the employers database; for any other entry the work
    // copy is replaced and checked, nothing more.
    if (voce.right(2) == u"01"_s)
        if (const Esito e = sostituisciRiepINAIL(estratto, s.CodErogElab); !e)
            return fallisce(e.errore());
    ctx.progresso.mostraStatoCompressione(false);
    return true;
}
