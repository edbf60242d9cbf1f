/*
 * Decides, from SQLite's commit hook, whether a commit into each file a connection is writing must
 * become a rollback, and later turns that refusal into the user's message. controlla walks the
 * connection's files with perOgniFile, asks giudica about each one holding a write transaction,
 * and leaves the first refusal in the thread-local ultimo. Traduci reads it on the same thread
 * after the failed statement, and clears it when it translates. Esenzione adds keys to one
 * process-wide multi-hash, guarded by one mutex, which giudica, TestoArchivioDelRipristino and
 * AttendiRipristini consult to let this process's own restores through. AttendiRipristini is a
 * polling wait run before a transaction begins.
 */
#include "data/GuardiaScritture.h"

#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/SegnaleRipristino.h"
#include "platform/IdentitaFile.h"
#include "platform/PermessiCondivisi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace GuardiaScritture {

namespace {

// Why giudica refused a commit, with Nessuno for a commit that may go on; each other value picks
// one message in Traduci.
enum class Rifiuto {
    Nessuno,
    RipristinoInCorso,
    RipristinoDaAnnullare,
    RipristinoDaCompletare,
    RipristinoDaConcludere,
    RipristinoBloccato,
    FileAssente,
    FileSostituito
};

// The refusal kept from the hook until Traduci reads it: archivio is the full path of the refused
// file, and codErog stays 0 for a file that is not an employer archive.
struct UltimoRifiuto {
    Rifiuto tipo = Rifiuto::Nessuno;
    QString archivio;
    int codErog = 0;
    QString computer;   // the computer running the restore
    QString causa;      // why the start cannot conclude it yet
};
// Per thread because the hook runs on the thread that commits, so Traduci reads only the refusal
// of its own thread's statement.
thread_local UltimoRifiuto ultimo;

// The one lock over esenti(): every read and change of the multi-hash in this code takes it.
QMutex& mutex()
{
    static QMutex m;
    return m;
}

// The markers (the folder's identity + employer) this process's own restores hold.
QMultiHash<QString, int>& esenti()
{
    // A multi-hash so two Esenzione for the same key can coexist: each destructor removes one
    // entry, and the key stays exempt while any entry remains. It is allocated once and never
    // freed.
    static auto* s = new QMultiHash<QString, int>;
    return *s;
}

// The folder's identity, a bar and the employer number without padding: employer 7 gives the
// identity followed by "|7".
QString chiaveEsenzione(const QString& cartellaDati, int codErog)
{
    return IdentitaFile(cartellaDati) + u'|' + QString::number(codErog);
}

// The employer of an archive file of the data folder (NNNARCnn.mdb), 0 for any other file.
int eroganteDi(const QString& percorso)
{
    // Matched on the file name only, in any case: "007ARC01.mdb" and "007arc01.MDB" give 7,
    // "007ARC1.mdb" gives 0. A code 000 also gives 0, so it counts as no employer.
    static const QRegularExpression nome(u"^(\\d{3})ARC\\d\\d\\.mdb$"_s, QRegularExpression::CaseInsensitiveOption);
    const auto m = nome.match(QFileInfo(percorso).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Three digits with leading zeros: 7 gives "007", 123 stays "123"; a longer number keeps all its
// digits.
QString codice(int codErog) { return u"%1"_s.arg(codErog, 3, 10, QChar(u'0')); }

// The file SQLite has open for that schema is no longer the one at its path: deleted, or another file renamed over
// it (a sync tool, an antivirus), whose commits would go into the unlinked file and be lost.
bool spostato(sqlite3* db, const char* schema)
{
    // A failed file control reads as not moved, since mosso then stays 0.
    int mosso = 0;
    return sqlite3_file_control(db, schema, SQLITE_FCNTL_HAS_MOVED, &mosso) == SQLITE_OK && mosso != 0;
}

// Whether a commit into the file must be refused, and why.
Rifiuto giudica(const QString& percorso, int* codErog, QString* computer, QString* causa, bool fileSpostato)
{
    // Existence is tested first, so a deleted file is FileAssente even when SQLite also reports it
    // moved.
    if (!QFileInfo::exists(percorso))
        return Rifiuto::FileAssente;
    if (fileSpostato)
        return Rifiuto::FileSostituito;
    // *codErog is written only after both file checks, so for FileAssente and FileSostituito it
    // keeps the caller's 0.
    const int cod = eroganteDi(percorso);
    *codErog = cod;
    // Files that are not employer archives, and employers with no marker in their folder, pass
    // without reading any lock or marker.
    if (cod == 0)
        return Rifiuto::Nessuno;
    const QString cartella = QFileInfo(percorso).absolutePath();
    if (!QFileInfo::exists(PercorsoSegnale(cartella, cod)))
        return Rifiuto::Nessuno;
    {
        QMutexLocker blocco(&mutex());
        // An exemption held by this process for that folder and employer lets the commit pass even
        // while the marker stands.
        if (esenti().contains(chiaveEsenzione(cartella, cod)))
            return Rifiuto::Nessuno;
    }
    // A live lock holder decides before the marker is read, and its computer goes into the
    // message.
    if (const BloccoRipristino::Titolare t = BloccoRipristino::Stato(cartella, cod); t.vivo) {
        *computer = t.computer;
        return Rifiuto::RipristinoInCorso;
    }
    // What the next start will do with the marker, in the words the start will use: nothing with a damaged one,
    // which only a restore from a backup set mends.
    SegnaleRipristino::LetturaSigillo lettura;
    // Every destination is still a refusal; they differ only in Traduci's wording, and only
    // Indeciso carries a cause, taken from the seal reading.
    switch (SegnaleRipristino::DestinoDi(cartella, SegnaleRipristino::Leggi(cartella, cod), &lettura)) {
    case SegnaleRipristino::Destino::Completare: return Rifiuto::RipristinoDaCompletare;
    case SegnaleRipristino::Destino::Bloccato: return Rifiuto::RipristinoBloccato;
    case SegnaleRipristino::Destino::Indeciso: *causa = lettura.causa(); return Rifiuto::RipristinoDaConcludere;
    case SegnaleRipristino::Destino::Annullare: break;
    }
    return Rifiuto::RipristinoDaAnnullare;
}

// Runs `fai(schema, path)` for each database file of the connection (the main one and the attached ones;
// temporary and in-memory databases have none) until it returns false.
template <class F>
void perOgniFile(sqlite3* db, F fai)
{
    // sqlite3_db_name returns null past the last schema, which ends the walk; index 0 is main and
    // 1 is temp.
    for (int i = 0;; ++i) {
        const char* schema = sqlite3_db_name(db, i);
        if (!schema)
            return;
        const char* file = sqlite3_db_filename(db, schema);
        // An empty filename marks a temporary or in-memory database, which is skipped.
        if (file && *file && !fai(schema, QFile::decodeName(file)))
            return;
    }
}

// Used as the commit hook: SQLite turns a non-zero return into a rollback, and the statement that
// committed then fails with a constraint error.
int controlla(void* argomento)
{
    auto* db = static_cast<sqlite3*>(argomento);
    // Reset at every commit, so a refusal left by an earlier commit and never read by Traduci
    // cannot be told for this one.
    ultimo = {};
    perOgniFile(db, [&](const char* schema, const QString& percorso) {
        // Only schemas holding a write transaction are judged; a file only read in the transaction
        // is not looked at.
        if (sqlite3_txn_state(db, schema) != SQLITE_TXN_WRITE)
            return true;
        int cod = 0;
        QString computer, causa;
        if (const Rifiuto r = giudica(percorso, &cod, &computer, &causa, spostato(db, schema)); r != Rifiuto::Nessuno) {
            ultimo = {r, percorso, cod, computer, causa};
            // The first refused file stops the walk, so later files are not judged and ultimo
            // names only that one.
            return false;
        }
        return true;
    });
    return ultimo.tipo == Rifiuto::Nessuno ? 0 : 1;
}

} // namespace

// Gives the installed hook's 0 or 1, and likewise resets and may set this thread's refusal.
int Controlla(sqlite3* db) { return controlla(db); }

void Installa(sqlite3* db)
{
    // A null handle is ignored. The hook replaces any commit hook already set on the connection.
    if (db)
        sqlite3_commit_hook(db, controlla, db);
}

namespace {

// These two texts keep the constraint code and the full path as the archive, and show only the
// file name in the words.
Errore testoFileAssente(const QString& archivio)
{
    return Errore{SQLITE_CONSTRAINT,
                  u"L'archivio %1 non è più presente (erogante eliminato?): dati non registrati."_s.arg(
                      QFileInfo(archivio).fileName()),
                  archivio};
}

Errore testoFileSostituito(const QString& archivio)
{
    return Errore{SQLITE_CONSTRAINT,
                  u"L'archivio %1 è stato sostituito da un altro programma mentre era aperto: chiudere e riavviare il "
                  u"programma."_s.arg(QFileInfo(archivio).fileName()),
                  archivio};
}

} // namespace

Errore Traduci(const Errore& errore, sqlite3* db)
{
    // Masking with 0xFF matches every extended read-only code through its primary code.
    if (db && (errore.numero & 0xFF) == SQLITE_READONLY) {
        std::optional<Errore> detto;
        perOgniFile(db, [&](const char* schema, const QString& percorso) {
            if (!QFileInfo::exists(percorso))
                detto = testoFileAssente(percorso);
            else if (spostato(db, schema))
                detto = testoFileSostituito(percorso);
            else if (sqlite3_db_readonly(db, schema) == 1 && PermessiCondivisi::ScritturaNegata(percorso))
                // Opened for reading only because this account may not write it: never SQLite's own words.
                detto = Errore{ErroreFileInutilizzabile, PermessiCondivisi::TestoScritturaNegata(percorso), percorso};
            // The walk stops at the first file that explains the error; a connection where none
            // does falls through to the hook's refusal.
            return !detto;
        });
        if (detto)
            return *detto;
    }
    // Only a bare constraint error is taken for the hook's refusal: the plain code or the extended
    // code 531, "constraint failed" in its text, and no ": " in it. Any other error comes back
    // unchanged, and the refusal stays recorded until the next commit on this thread resets it.
    if (ultimo.tipo == Rifiuto::Nessuno || (errore.numero != SQLITE_CONSTRAINT && errore.numero != 531)
        || !errore.descrizione.contains(u"constraint failed"_s, Qt::CaseInsensitive)
        || errore.descrizione.contains(u": "_s))
        return errore;
    // Copied and then cleared, so one refusal is told at most once.
    const UltimoRifiuto r = ultimo;
    ultimo = {};
    const QString nome = QFileInfo(r.archivio).fileName();
    switch (r.tipo) {
    case Rifiuto::RipristinoInCorso:
        return Errore{SQLITE_CONSTRAINT, TestoRipristinoInCorso(r.codErog, r.computer), r.archivio};
    case Rifiuto::RipristinoDaAnnullare:
        return Errore{SQLITE_CONSTRAINT,
                      u"Il ripristino dell'erogante %1 si è interrotto: sarà annullato al prossimo avvio del "
                      u"programma. Dati non registrati (%2)."_s.arg(codice(r.codErog), nome),
                      r.archivio};
    case Rifiuto::RipristinoDaCompletare:
        return Errore{SQLITE_CONSTRAINT,
                      u"Il ripristino dell'erogante %1 si è interrotto: sarà completato al prossimo avvio del "
                      u"programma. Dati non registrati (%2)."_s.arg(codice(r.codErog), nome),
                      r.archivio};
    case Rifiuto::RipristinoDaConcludere:
        return Errore{
            SQLITE_CONSTRAINT,
            u"Il ripristino dell'erogante %1 si è interrotto: sarà annullato o completato a un prossimo "
            u"avvio del programma (ora %3). Dati non registrati (%2)."_s.arg(codice(r.codErog), nome, r.causa),
            r.archivio};
    case Rifiuto::RipristinoBloccato: return Errore{SQLITE_CONSTRAINT, TestoEroganteBloccato(r.codErog), r.archivio};
    case Rifiuto::FileAssente: return testoFileAssente(r.archivio);
    case Rifiuto::FileSostituito: return testoFileSostituito(r.archivio);
    case Rifiuto::Nessuno: break;
    }
    return errore;
}

QString PercorsoSegnale(const QString& cartellaDati, int codErog)
{
    return SegnaleRipristino::Percorso(cartellaDati, codErog);
}

QString PercorsoBlocco(const QString& cartellaDati, int codErog)
{
    return BloccoRipristino::Percorso(cartellaDati, codErog);
}

bool RipristinoVivo(const QString& cartellaDati, int codErog)
{
    return BloccoRipristino::Stato(cartellaDati, codErog).vivo;
}

QString TestoRipristinoInCorso(int codErog, const QString& computer)
{
    // An empty computer is shown as "?".
    return u"Ripristino dell'erogante %1 in corso sul computer %2: i suoi dati non possono essere modificati fino al "
           u"termine."_s.arg(codice(codErog), computer.isEmpty() ? u"?"_s : computer);
}

// Collects the employers that may hold the archive: its own for an employer archive, every
// employer with a marker in the folder for ArchErog.mdb. Any other file gives the empty text.
QString TestoArchivioDelRipristino(const QString& archivio)
{
    const QFileInfo info(archivio);
    const QString cartella = info.absolutePath();
    QList<int> codici;
    if (const int cod = eroganteDi(archivio); cod != 0) {
        codici << cod;
    } else if (info.fileName().compare(u"ArchErog.mdb"_s, Qt::CaseInsensitive) == 0) {
        // Any restore may be holding it, in its merge: those whose marker is there.
        static const QRegularExpression segnale(u"^RipristinoInCorso-(\\d{3})\\.txt$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        // Hidden files are listed too, in name order, so with three-digit codes the employers are
        // tried from the lowest.
        for (const QString& nome : QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (const auto m = segnale.match(nome); m.hasMatch())
                codici << m.captured(1).toInt();
    } else {
        return {};
    }
    // Within this method, true only for ArchErog.mdb.
    const bool archivioEroganti = eroganteDi(archivio) == 0;
    QString interrotto;
    for (const int cod : std::as_const(codici)) {
        {
            // Codes exempted in this process are never named.
            QMutexLocker blocco(&mutex());
            if (esenti().contains(chiaveEsenzione(cartella, cod)))
                continue;
        }
        const BloccoRipristino::Titolare t = BloccoRipristino::Stato(cartella, cod);
        // The first live holder that names its computer decides the message at once.
        if (t.vivo && !t.computer.isEmpty())
            return u"Ripristino dell'erogante %1 in corso sul computer %2: l'archivio %3 è in uso fino al termine del "
                   u"ripristino."_s.arg(codice(cod), t.computer, info.fileName());
        // A whole run interrupted inside its merge (frozen, and taken over or past its limit) may still hold the
        // employers database for as long as its computer stays frozen: no short wait is promised.
        if (!archivioEroganti || t.vivo || !interrotto.isEmpty())
            continue;
        // Only the first employer with a valid, sealed marker and no live lock is kept for the
        // employers database, and a later employer with a live named holder still returns first.
        // The lock's computer is preferred to the marker's.
        if (const SegnaleRipristino::Segnale seg = SegnaleRipristino::Leggi(cartella, cod);
            seg.valido && !seg.sigillo.isEmpty())
            interrotto = TestoArchivioErogantiInterrotto(cod, t.computer.isEmpty() ? seg.computer : t.computer);
    }
    // Empty when no employer qualified.
    return interrotto;
}

QString TestoArchivioErogantiInterrotto(int codErog, const QString& computer)
{
    if (computer.isEmpty())
        return u"Il ripristino dell'erogante %1 interrotto su un altro computer non è concluso e potrebbe tenere "
               u"occupato l'archivio degli eroganti (ArchErog.mdb): chiudere il programma su quel computer o "
               u"riavviarlo, poi avviare di nuovo il programma."_s.arg(codice(codErog));
    return u"Il ripristino dell'erogante %1 interrotto sul computer %2 non è concluso e potrebbe tenere occupato "
           u"l'archivio degli eroganti (ArchErog.mdb): chiudere il programma sul computer %2 o riavviare quel "
           u"computer, poi avviare di nuovo il programma."_s.arg(codice(codErog), computer);
}

QString TestoEroganteBloccato(int codErog)
{
    return u"I dati dell'erogante %1 non possono essere modificati finché l'erogante non viene ripristinato da una "
           u"copia di backup (Oper. Archivi > Ripristino archivi)."_s.arg(codice(codErog));
}

// First gathers the connection's employer archives whose marker exists, then waits on each while
// its marker stands and its lock has a live holder, polling every 50 ms.
void AttendiRipristini(sqlite3* db)
{
    if (!db)
        return;
    QList<QPair<QString, int>> sorvegliati;
    perOgniFile(db, [&](const char*, const QString& percorso) {
        if (const int cod = eroganteDi(percorso); cod != 0)
            if (QFileInfo::exists(PercorsoSegnale(QFileInfo(percorso).absolutePath(), cod)))
                sorvegliati.append({QFileInfo(percorso).absolutePath(), cod});
        return true;
    });
    if (sorvegliati.isEmpty())
        return;
    // One clock for all files: the total wait, not each file's, is bounded by
    // AttesaArchivi::Attesa, and a file reached after that time is not waited on.
    QElapsedTimer attesa;
    attesa.start();
    for (const auto& [cartella, cod] : std::as_const(sorvegliati)) {
        {
            QMutexLocker blocco(&mutex());
            if (esenti().contains(chiaveEsenzione(cartella, cod)))
                continue;
        }
        // Stops as soon as the marker is gone or the lock has no live holder; a marker left
        // without a live lock is left to the commit check.
        while (attesa.elapsed() < AttesaArchivi::Attesa && QFileInfo::exists(PercorsoSegnale(cartella, cod))
               && RipristinoVivo(cartella, cod))
            QThread::msleep(50);
    }
}

// The key is computed once here and kept, so the destructor looks up exactly the entry this
// constructor added.
Esenzione::Esenzione(const QString& cartellaDati, int codErog) : segnale_(chiaveEsenzione(cartellaDati, codErog))
{
    QMutexLocker blocco(&mutex());
    esenti().insert(segnale_, 0);
}

Esenzione::~Esenzione()
{
    QMutexLocker blocco(&mutex());
    // find and erase remove a single entry, so another Esenzione for the same employer keeps it
    // exempt.
    auto it = esenti().find(segnale_);
    if (it != esenti().end())
        esenti().erase(it);
}

} // namespace GuardiaScritture
