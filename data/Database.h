#pragma once

// Connections and recordsets over QtSql/SQLite. Every database file keeps its system name (".mdb"); the
// content is SQLite. A Connessione is a shared handle: copies refer to the same open connection, which
// closes when the last copy goes or chiudi() is called. A Recordset is read wholly into memory.

#include "data/FileSicuri.h"
#include "platform/Esito.h"
#include "platform/Valore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class PresaErogante;
#include <memory>

class QSqlRecord;
class Recordset;
class IstruzioneSqlite;
struct sqlite3;
struct sqlite3_stmt;

class Connessione {
public:
    Connessione() = default;   // holds no connection

    bool aperta() const;
    // Open, or opened now when its opening found the archive busy (GetADOcn); else why not: the busy archive,
    // or "Connessione non aperta".
    Esito pronta() const;
    QString percorso() const;
    // The Qt connection; invalid when none is open.
    QSqlDatabase db() const;
    // Closes the connection for every copy of this handle.
    void chiudi();

    // Runs one statement with bound parameters; righe receives the rows it changed. The statement is
    // prepared once per SQL text and kept with the connection, so that the same text for many rows is
    // parsed once: put values in parameters, never in the text.
    Esito esegui(const QString& sql, const QVariantList& parametri = {}, qint64* righe = nullptr) const;
    // The same statement once per row of parameters, stopping at the first failure (the rows before it stay
    // written); righe receives the rows changed in all.
    Esito eseguiMolti(const QString& sql, const QList<QVariantList>& parametri, qint64* righe = nullptr) const;

    // Reads the rows of a SELECT one at a time without keeping them, for long reads that use each row once
    // (name the columns you need): riga receives the values of the current row, a Null as a null text as in a
    // recordset, and returns false to stop early.
    Esito leggi(const QString& sql, const QVariantList& parametri,
                const std::function<bool(const QVariantList&)>& riga) const;

    // Makes another file's tables reachable as alias.Table (call outside a transaction).
    Esito attacca(const QString& percorsoFile, const QString& alias) const;
    Esito stacca(const QString& alias) const;

    // Tables and views of the file (names as stored).
    QStringList tabelle() const;
    QStringList viste() const;

    // The same connection aimed at one of its schemas ("main", or a file attached under that name): the
    // statements of the schema routines and of the upgrade steps name it.
    Connessione suSchema(const QString& schema) const;
    // The file of one of its schemas as it was given ("main": percorso(), else the file attached under that name);
    // empty when it has none such.
    QString file(const QString& schema) const;
    QString schema() const { return schema_.isEmpty() ? QStringLiteral("main") : schema_; }
    // An object of the schema for a statement: main."AnaDP".
    QString oggetto(const QString& nome) const;

    bool operator==(const Connessione& altra) const { return impl_ == altra.impl_; }

private:
    friend class IstruzioneSqlite;
    friend class Transazione;
    bool pronta(Errore* errore) const;
    friend Connessione ApriConnessione(const QString& percorso, Errore* errore);
    friend Connessione GetADOcn(const QString& percorso, const QString& password);
    // The SQLite handle under the Qt connection (null when closed), and the statements prepared on it directly,
    // which are finalised before the connection closes.
    sqlite3* handleSqlite() const;
    void registraIstruzione(const std::shared_ptr<sqlite3_stmt*>& istruzione) const;
    friend Risultato<Recordset> GetADOrs(const QString&, const Connessione&, bool*, const QVariantList&);
    Esito leggiRighe(const QString& sql, const QVariantList& parametri,
                     const std::function<void(const QSqlRecord&)>& campi,
                     const std::function<bool(QVariantList&)>& riga) const;
    struct Impl;
    std::shared_ptr<Impl> impl_;
    QString schema_;
};

// The rows of a query in memory, with a current row as the system's code moves through them.
class Recordset {
public:
    Recordset() = default;

    int conteggio() const { return static_cast<int>(righe_.size()); }   // RecordCount
    bool vuoto() const { return righe_.isEmpty(); }
    int campi() const { return static_cast<int>(nomi_.size()); }
    const QStringList& nomiCampi() const { return nomi_; }
    // Position of a field by name (case-insensitive), -1 when missing.
    int indiceCampo(const QString& nome) const;

    // Cursor.
    bool fine() const { return posizione_ >= conteggio(); }     // EOF
    bool inizio() const { return posizione_ < 0 || vuoto(); }   // BOF
    void primo() { posizione_ = 0; }
    void ultimo() { posizione_ = conteggio() - 1; }
    void prossimo()
    {
        if (posizione_ < conteggio())
            ++posizione_;
    }
    void precedente()
    {
        if (posizione_ >= 0)
            --posizione_;
    }
    void sposta(int righe) { posizione_ += righe; }
    int posizione() const { return posizione_; }
    void vaiA(int riga) { posizione_ = riga; }

    // Moves to the first row, from the first, whose field equals the value (texts without regard to case, as
    // the engine compares them); false, at the end, when there is none.
    bool trova(const QString& campo, const Valore& valore);

    // Fields of the current row; a missing field or a position off the rows gives Empty.
    Valore operator[](const QString& campo) const { return valore(posizione_, campo); }
    Valore operator[](int indice) const { return valore(posizione_, indice); }
    Valore valore(int riga, const QString& campo) const;
    Valore valore(int riga, int indice) const;
    const QVariantList& riga(int riga) const { return righe_.at(riga); }

    // Building (used by the reader, and by tests).
    void impostaCampi(const QStringList& nomi) { nomi_ = nomi; }
    void aggiungiRiga(const QVariantList& valori) { righe_.append(valori); }
    void aggiungiRiga(QVariantList&& valori) { righe_.append(std::move(valori)); }

private:
    QStringList nomi_;
    QList<QVariantList> righe_;
    int posizione_ = 0;
};

// Deferred takes the write lock at the first write; immediate takes it at the start (waiting the busy timeout),
// so that what the transaction reads stays as read until it commits.
enum class TipoTransazione { Differita, Immediata };

// Rolls back on destruction unless committed.
class Transazione {
public:
    explicit Transazione(const Connessione& cn, TipoTransazione tipo = TipoTransazione::Differita);
    ~Transazione();
    Transazione(const Transazione&) = delete;
    Transazione& operator=(const Transazione&) = delete;

    bool iniziata() const { return iniziata_; }
    // Why the transaction did not begin (a busy archive, for one).
    const Errore& erroreInizio() const { return erroreInizio_; }
    Esito commit();
    void rollback();

private:
    Connessione cn_;
    Errore erroreInizio_;
    bool iniziata_ = false;
    bool chiusa_ = false;
};

// The database password, a setting of the installation (default as shipped). Never shown or logged.
QString PasswordDatabase();

// Opens one file; no message. The file must exist. One this account may not read, or something that is no file in
// its place (a folder, a special file, a link to nothing), is not opened: ErroreFileInutilizzabile, with words that
// name the file, the cause and what to do.
Connessione ApriConnessione(const QString& percorso, Errore* errore = nullptr);
constexpr long ErroreFileInutilizzabile = 70;
// Opens one file with the database password (SQLite files carry none; it is accepted for every file);
// on failure shows "Error n (description) in procedure GetADOcn of Modulo UtilDatabase" and the path, the description
// in TestoErroreSqlite's words without the path, or the words alone of a file refused for its access or its place, or damaged. An
// archive busy beyond the timeout gives the busy message and a handle that opens at its first use.
Connessione GetADOcn(const QString& percorso, const QString& password = {});
// A SELECT text or the bare name of a table or view, read into memory; bound parameters in order.
// A failure returns an error and shows nothing; ok (when given) tells the same.
Risultato<Recordset> GetADOrs(const QString& sorgente, const Connessione& cn, bool* ok = nullptr,
                              const QVariantList& parametri = {});
// How many connections of this process hold the file (any spelling of its path).
int ConnessioniAperteSu(const QString& percorso);

bool TestDataBase(const QString& percorso, const QString& password);

// The folder where SQLite makes the temporary files of the connection (a VACUUM's new copy of the archive, a sort),
// or of a connection to the archive, as SQLite itself names one; the system's temporary folder when it does not say.
QString CartellaTemporaneaSqlite(const Connessione& cn);
QString CartellaTemporaneaSqlite(const QString& archivio);
// A write of the archive that ran short of room, as a cause within a sentence: the folder short of it (the archive's
// or SQLite's temporary one, the one with less room) and the room free there.
QString TestoSpazioEsaurito(const QString& archivio);
// The same of a folder known to be the one short of room.
QString TestoSpazioEsauritoIn(const QString& cartella);
// The one wording of a failure the clerk is shown, in Italian, chosen by SQLite's code kept in the error, never by
// SQLite's text: the file, what happened and, as a description, what the clerk can do (a busy file, damage in the
// words of the file that is damaged, no room, a read or write error, no memory, a file that cannot be opened and
// why, a refused access, any other code of the engine). An error of the program's own number keeps its own words.
// Causa: within a sentence of the operation's own (lower case, no full stop); Descrizione: the description a box
// shows ("Errore: n - <description>"); DescrizioneSenzaFile: the same where a line of the box gives the file's path
// (GetADOcn's), without naming it. The descriptions end with what the operation added (Errore::aggiunta).
enum class FormaErrore { Causa, Descrizione, DescrizioneSenzaFile };
QString TestoErroreSqlite(const Errore& errore, FormaErrore forma = FormaErrore::Causa);

// An error of a locked or busy archive: another clerk's process held it beyond the busy timeout.
bool ArchivioOccupato(const Errore& errore);
// What the user is told of a busy archive, naming it (file name only) when the path is known; while another
// computer's restore holds it, the restore's words (GuardiaScritture::TestoArchivioDelRipristino).
QString TestoArchivioOccupato(const QString& percorso = {});

// --- The connections and paths of the run ------------------------------------------------------------------

extern Connessione cnTMP;     // KovTMP.mdb of the program folder
extern Connessione cnTab;     // TirvoTab.mdb of the program folder
extern Connessione cnSetup;   // KovSetup.mdb of the program folder
extern Connessione cnErog;    // ArchErog.mdb of the data folder
extern Connessione cnARC04;   // archive 04 of the current employer

extern QString PathArchErog, PathTab;
extern QString PathARC04, PathARC05, PathARC06, PathARC07, PathARC08, PathARC09, PathARC10, PathARC24;

// -1 opens, 0 closes.
void ApriConnessioniGEN(short modo);
// -1 on a damaged ArchErog.mdb repairs it first; one that cannot be repaired is kept as it is and left unopened,
// with one message, which ArchivioErogantiGuasto() then gives (empty while the file is usable or closed). One the
// system cannot read (an I/O error), and one that opens with no employers to read (emptied, or without its
// employers' table), is neither repaired nor opened, and said so (ArchivioErogantiInutilizzabile() true).
void ApriConnessioneErog(short modo);
QString ArchivioErogantiGuasto();
bool ArchivioErogantiInutilizzabile();
// Whether the employers database at `percorso` cannot be read now: then the clerk is told why in one box (held by
// another program in TestoArchivioOccupato's words, missing, unreadable, empty, without its employers' table,
// damaged by SQLite's code of damage alone, or what else SQLite met, in TestoErroreSqlite's words) and the answer
// is true. False, with nothing said, when its employers can be read.
bool AvvisaArchivioErogantiNonLeggibile(const QString& percorso);
// -1 opens the archives of employer CodErogConnesso, holding its mark (SegnoErogante) shared while they are open;
// the mark is had, within the busy timeout, before the one of the employer open until then is let go. When another
// clerk's operation holds it (a restore, a deletion) nothing changes: the employer open before, if any, stays open
// under its mark, CodErogConnesso names it again (0 when none is open), and the result says why in the clerk's
// words (ErroreEroganteImpegnato). 0 closes and lets the mark go; CodErogConnesso stays the employer to reopen.
Esito ApriConnessioniERO(short modo);
constexpr long ErroreEroganteImpegnato = 3046;
// The employer is no longer in the employers database (another clerk deleted it): nothing is opened, its archive
// 09 is not made, and the mark file the take made is removed.
constexpr long ErroreEroganteAssente = 3047;
// The employer whose archives are open here under its mark in the current data folder; 0 when none is.
short EroganteAperto();
// After an operation that closed the current employer's archives: opens them again. When its mark cannot be had
// the clerk is told why and the main window shows no employer until he picks one.
bool RiapriConnessioniERO();
// The mark in the data folder that says which clerks' programs hold the employer (platform/SegnoPresenza), had only
// through PresaErogante (data/PresaErogante.h).
QString SegnoErogante(short codErog);
// The same mark in another data folder.
QString SegnoErogante(short codErog, const QString& cartellaDati);

// Compacts folder/name.mdb in place (VACUUM, under SQLite's locks, so that other processes holding it open lose
// nothing); the file as it was is kept in the program folder's BakFiles, read through SQLite. A failure shows
// its box and changes nothing; occupato (when given) tells that the archive was busy beyond the timeout. While it
// runs, its mark beside the archive (data/AttesaArchivi.h) makes other clerks' saves wait for it.
// With danneggiato given, an archive SQLite finds damaged in the compaction's reads is told there, not in a box.
// spazio (when given) tells that the disk or the temporary store had no room for a step of it (its box has named the
// folder short of room), so that an operation compacting several archives stops at the first. With illeggibile
// given, damage SQLite finds and a read the system refused (of the archive or of its safety copy) are told there, as
// the error naming the file, not in a box.
bool CompattaDatabase(const QString& cartella, const QString& nome, bool* occupato = nullptr,
                      bool* danneggiato = nullptr, bool* spazio = nullptr, Errore* illeggibile = nullptr);
// The words of a step that found no room on the disk of `cartella` (SQLite's temporary folder, `temporanea`) for
// `perche` and the file's name: the folder, the room the step needs there and the room free, and the way out.
QString TestoSpazioInsufficiente(const QString& cartella, bool temporanea, const QString& perche,
                                 const QString& archivio, qint64 necessari, qint64 liberi);
void CreaCartelleBackup();

// --- Data folder and archive set ------------------------------------------------------------------------------

extern QString DirDati;
extern bool DirDatiDefault;
extern short CodErogConnesso;
// The program user whose data folder is used: always 1.
extern short NumUtente;

// Path of an employer's archive file in the current data folder: 007ARC04.mdb (66: 007ARC66.ela).
QString PercorsoArchivio(int codErog, int numero);

QString CercaDirDati(short utente, bool& valido);
// The search's check of a folder, as for the folder recorded for a user: the folder when it holds the data
// set, else the year's folder of the program folder (DirDatiDefault), else not valid; with their messages.
QString ControllaDirDati(const QString& cartella, bool& valido);
// The first file of the data set that the folder lacks (its path), empty when it holds them all.
QString FileMancanteDirDati(const QString& cartella);
// The functions that replace or remove an employer's archive files run under the hold they are given: the
// employer's, exclusive, in the current data folder, from the caller's first change to its end. Without it they
// change nothing and say so (false).
// The archive made from its template, replacing the file there.
// With `perche` given, a failure is told there instead of in a box: the file and why.
bool CopiaArchivioModello(const PresaErogante& presa, short numero, QString* perche = nullptr);
// A missing archive made from its template beside other programs opening the same employer: written under a name of
// its run and landed whole, never over a file another program landed meanwhile, which is kept and opened instead.
// True when a file is there, for the caller to judge; false when none could be made, said in one box. Only a file
// of at least SQLite's header made of the template's first bytes is made again; any other file is left as it is,
// whatever SQLite finds in it (one shorter than the header included: never the program's own).
bool CreaArchivioMancante(short codErog, short numero);
// The mark held exclusive while an archive is made (.Creazione-<archive>.lck beside it): it keeps other makings off
// the archive's name. Its file proves nothing about a file found there.
QString SegnoCreazione(const QString& archivio);
// The files an earlier version set aside in place of the employer's archives (001ARC09.mdb.incompleto,
// 001ARC09.mdb.incompleto-2): kept, never written nor removed by the program.
QStringList ArchiviAccantonati(short codErog);
// Names those files of the employer with size and date in one box, each once per run.
void NominaArchiviAccantonati(short codErog);
// SQLite found the file malformed or cut short, or no database at all (never a busy file, nor one closed to the
// account, nor an I/O error): judged by SQLite's code kept in the error (SQLITE_CORRUPT, SQLITE_NOTADB and their
// extended codes), never by its words.
bool ErroreArchivioDanneggiato(const Errore& errore);
// The words for an attendance archive (09), or the annual one (10), that cannot be read whole: the file, that it is
// damaged (or empty or cut short, ArchivioTroncato), and the ways out.
QString TestoArchivioPresenzeDanneggiato(const QString& percorso);
// An employer's attendance archive (09) or annual one (10) that is there and holds no page, only SQLite's header at
// most (zero bytes included): SQLite would open a shorter one as a sound, empty database, so its size is looked at by
// every opening.
constexpr qint64 DimensioneTestataSqlite = 100;
bool ArchivioTroncato(const QString& percorso);
// The size of such a file, "vuoto o troncato" wherever it is said: every judge of an archive or a copy of one by its
// size asks this.
constexpr bool DimensioneSenzaPagine(qint64 dimensione) { return dimensione <= DimensioneTestataSqlite; }
// Its words: the file, that it is empty or cut short, and the ways out (for a 10, the annual window makes it again).
QString TestoArchivioTroncato(const QString& percorso);
// Its error: numbered ErrorePresenzeDanneggiate, with SQLite's code of a file that is no database.
Errore ErroreArchivioTroncato(const QString& percorso);
// The error of a damaged attendance archive at `percorso`, in those words: numbered ErrorePresenzeDanneggiate, with
// SQLite's code of damage, and shown as the words alone (MostraErrore).
Errore ErroreArchivioPresenzeDanneggiato(const QString& percorso);
constexpr long ErrorePresenzeDanneggiate = 3048;
// The words for another archive of an employer that cannot be read whole: the file, that it is damaged, and the
// restore of the employer as its way out; an error in those words is numbered ErroreArchivioDanneggiatoDetto, with
// SQLite's code of damage, and shown as the words alone (MostraErrore).
QString TestoArchivioDanneggiato(const QString& percorso);
constexpr long ErroreArchivioDanneggiatoDetto = 3343;
// An error of damage SQLite gave on a connection that has other files attached: said as the file that is damaged,
// found by SQLite's quick check of each file of the connection, run only now. A damaged attendance or annual
// archive in its words (ErroreArchivioPresenzeDanneggiato), another archive in TestoArchivioDanneggiato's. Any other
// error, or one whose damage no file's check finds, as it is.
Errore DannoSuConnessione(const Connessione& cn, const Errore& errore);
// An error SQLite gave reading or writing the archive at `percorso`: in the words of that archive when it is damage
// (DannoArchivioPresenze for an attendance or annual archive, the employers database with its own way out, a file
// of no employer without the employer's restore), else as it is.
Errore DannoArchivio(const Errore& errore, const QString& percorso);
// Whether the path names an attendance archive of an employer (NNNARC09.mdb).
bool ArchivioPresenze(const QString& percorso);
// An error SQLite gave reading or writing the attendance archive at `percorso`: in those words when it is damage,
// else as it is.
Errore DannoArchivioPresenze(const Errore& errore, const QString& percorso);
// An error in those words when the attendance archive there exists and its header or schema cannot be read.
Esito ControllaArchivioPresenze(const QString& percorso);
// The same, said in a box: true when it was damaged (and said).
bool AvvisaArchivioPresenzeDanneggiato(const QString& percorso);
// Every archive of the employer removed, then 04, 05 and 07 from their templates.
bool CreaArchiviErogante(const PresaErogante& presa, QString* perche = nullptr);
bool EliminaArchiviErogante(const PresaErogante& presa);
// Paths of the employer's archive files in the data folder (001ARC04.mdb, with SQLite's journal files).
QStringList FileArchiviErogante(short codErog);
// Every name of the data folder an archive of the employer (or its journal) would have, whatever stands at it: a
// folder, a special file or a link to nothing too, which FileArchiviErogante does not list.
QStringList NomiArchiviErogante(short codErog);
