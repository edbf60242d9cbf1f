/*
 * Wraps one prepared SQLite statement. prepara compiles exactly one statement on a Connessione;
 * the lega methods bind parameters, keeping only the first binding failure; esegui and leggi
 * report that failure, or step the statement and reset it so it can run again. The handle sits in
 * a shared_ptr that the connection also receives through registraIstruzione. pronta() checks both
 * the pointer and the handle it holds, and leggi checks it again after each row. Copied texts stay
 * in testi_, one buffer per parameter, so SQLite reads them in place; the column readers need a
 * row from the current step.
 */
#include "data/IstruzioneSqlite.h"

#include "data/AttesaArchivi.h"
#include "data/GuardiaScritture.h"

#include <sqlite3.h>


using namespace Qt::StringLiterals;

namespace {

constexpr long ConnessioneChiusa = 3704;   // the data layer's "connection not open"

// The UTF-8 form of a text into `destinazione`, reusing its memory: plain ASCII byte by byte, the rest through Qt.
void inUtf8(const QString& testo, std::string& destinazione)
{
    // The buffer is sized at one byte per UTF-16 unit, which fits only ASCII. At the first unit of
    // 0x80 or more the whole text is converted again and replaces it: for "aé", 'a' is written,
    // then the three bytes of toUtf8 take its place.
    const qsizetype n = testo.size();
    destinazione.resize(static_cast<std::size_t>(n));
    const QChar* sorgente = testo.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = sorgente[i].unicode();
        if (c >= 0x80) {
            const QByteArray utf8 = testo.toUtf8();
            destinazione.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            return;
        }
        destinazione[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
}

} // namespace

// Finalizes only when a handle is set; a moved-from object has a null st_.
IstruzioneSqlite::~IstruzioneSqlite()
{
    if (st_ && *st_)
        sqlite3_finalize(*st_);
}

// The moved-from object keeps a null st_, so its destructor finalizes nothing; its binding error
// is copied, not cleared.
IstruzioneSqlite::IstruzioneSqlite(IstruzioneSqlite&& altra) noexcept
    : st_(std::move(altra.st_)), sql_(std::move(altra.sql_)), testi_(std::move(altra.testi_)),
      erroreLegame_(altra.erroreLegame_)
{
}

IstruzioneSqlite& IstruzioneSqlite::operator=(IstruzioneSqlite&& altra) noexcept
{
    // The current statement is finalized before it is replaced.
    if (this != &altra) {
        if (st_ && *st_)
            sqlite3_finalize(*st_);
        st_ = std::move(altra.st_);
        sql_ = std::move(altra.sql_);
        testi_ = std::move(altra.testi_);
        erroreLegame_ = altra.erroreLegame_;
    }
    return *this;
}

Esito IstruzioneSqlite::prepara(const Connessione& cn, const QString& sql)
{
    *this = IstruzioneSqlite();
    sql_ = sql;
    sqlite3* db = cn.handleSqlite();
    if (!db)
        return Esito::errore(u"Connessione non aperta"_s, ConnessioneChiusa);
    const QByteArray testo = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* resto = nullptr;
    // The byte length is passed, and resto points just past the first statement.
    const int rc = sqlite3_prepare_v2(db, testo.constData(), static_cast<int>(testo.size()), &st, &resto);
    if (rc != SQLITE_OK) {
        // Codes and message are read from the connection before finalize runs.
        const Errore err{sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), {}, sqlite3_extended_errcode(db)};
        sqlite3_finalize(st);
        return Esito::errore(err);
    }
    // Text holding only whitespace or comments prepares with OK and a null statement.
    if (!st)
        return Esito::errore(u"Nessuna istruzione SQL"_s);
    // One statement only: what follows it would silently not run.
    for (; resto && *resto; ++resto)
        if (*resto != ' ' && *resto != '\t' && *resto != '\n' && *resto != '\r' && *resto != ';') {
            // Anything but spaces, tabs, line ends and semicolons after the statement is refused,
            // a comment included: "SELECT 1;;" passes, "SELECT 1; -- x" does not.
            sqlite3_finalize(st);
            return Esito::errore(u"Una sola istruzione SQL per volta"_s);
        }
    // Registered with the connection only after every check has passed.
    st_ = std::make_shared<sqlite3_stmt*>(st);
    // One text buffer per parameter, at position minus one, since SQLite numbers parameters from
    // 1; testi_ is sized only here.
    testi_.resize(static_cast<std::size_t>(sqlite3_bind_parameter_count(st)));
    cn.registraIstruzione(st_);
    return {};
}

bool IstruzioneSqlite::pronta() const { return st_ && *st_; }

bool IstruzioneSqlite::inTransazione(const Connessione& cn)
{
    sqlite3* db = cn.handleSqlite();
    // Autocommit 0 means a transaction is open; a connection without a handle counts as having
    // none.
    return db && sqlite3_get_autocommit(db) == 0;
}

// --- Binding ----------------------------------------------------------------------------------------------------

namespace {

// Keeps only the first failing code, so esegui or leggi report the earliest binding mistake.
inline int annota(int rc, int& primo)
{
    if (rc != SQLITE_OK && primo == SQLITE_OK)
        primo = rc;
    return rc;
}

} // namespace

// On a statement that is not ready every binding is ignored, and esegui then reports the closed
// connection.
void IstruzioneSqlite::legaNullo(int posizione)
{
    if (pronta())
        annota(sqlite3_bind_null(*st_, posizione), erroreLegame_);
}

void IstruzioneSqlite::legaIntero(int posizione, qint64 valore)
{
    if (pronta())
        annota(sqlite3_bind_int64(*st_, posizione, valore), erroreLegame_);
}

void IstruzioneSqlite::legaReale(int posizione, double valore)
{
    if (pronta())
        annota(sqlite3_bind_double(*st_, posizione, valore), erroreLegame_);
}

template <typename Riempi>
void IstruzioneSqlite::legaCopia(int posizione, bool nullo, Riempi riempi)
{
    if (!pronta())
        return;
    if (nullo) {
        legaNullo(posizione);
        return;
    }
    // A position outside the parameters records SQLITE_RANGE without touching testi_.
    if (posizione < 1 || static_cast<std::size_t>(posizione) > testi_.size()) {
        annota(SQLITE_RANGE, erroreLegame_);
        return;
    }
    // The text lives in this statement until the parameter is bound again: SQLite reads it in place.
    std::string& m = testi_[static_cast<std::size_t>(posizione - 1)];
    riempi(m);
    // SQLITE_STATIC holds because m is rewritten only by the next binding at this position, and
    // testi_ is never resized after prepara.
    annota(sqlite3_bind_text(*st_, posizione, m.data(), static_cast<int>(m.size()), SQLITE_STATIC), erroreLegame_);
}

void IstruzioneSqlite::legaTesto(int posizione, const QString& testo)
{
    // A null QString binds Null; an empty one binds an empty text.
    legaCopia(posizione, testo.isNull(), [&testo](std::string& m) { inUtf8(testo, m); });
}

void IstruzioneSqlite::legaUtf8(int posizione, QByteArrayView utf8)
{
    legaCopia(posizione, utf8.isNull(),
              [utf8](std::string& m) { m.assign(utf8.data(), static_cast<std::size_t>(utf8.size())); });
}

// No copy is made: the caller's bytes must stay alive until that position is bound again or the
// statement is no longer run.
void IstruzioneSqlite::legaUtf8Statico(int posizione, QByteArrayView utf8)
{
    if (!pronta())
        return;
    if (utf8.isNull()) {
        legaNullo(posizione);
        return;
    }
    // An empty text needs a pointer of its own: none would bind Null.
    annota(sqlite3_bind_text(*st_, posizione, utf8.isEmpty() ? "" : utf8.data(), static_cast<int>(utf8.size()),
                             SQLITE_STATIC),
           erroreLegame_);
}

// True is bound as -1, not 1.
void IstruzioneSqlite::legaBooleano(int posizione, bool valore) { legaIntero(posizione, valore ? -1 : 0); }

void IstruzioneSqlite::legaData(int posizione, const QDate& data)
{
    // An invalid date binds Null through a null text; a valid one becomes year-month-day text.
    legaTesto(posizione, data.isValid() ? data.toString(u"yyyy-MM-dd"_s) : QString());
}

void IstruzioneSqlite::legaDataOra(int posizione, const QDateTime& dataOra)
{
    legaTesto(posizione, dataOra.isValid() ? dataOra.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString());
}

void IstruzioneSqlite::lega(int posizione, const QVariant& valore)
{
    // As QtSql's SQLite driver binds what the data layer hands it: numbers of these types as numbers, bytes as a
    // blob, anything else as its text; a null text, bytes or date is Null.
    if (!valore.isValid() || valore.isNull()) {
        legaNullo(posizione);
        return;
    }
    switch (valore.typeId()) {
    case QMetaType::Bool: legaBooleano(posizione, valore.toBool()); return;
    case QMetaType::QDate: legaData(posizione, valore.toDate()); return;
    case QMetaType::QDateTime: legaDataOra(posizione, valore.toDateTime()); return;
    // The integer types listed fit in qint64; ULongLong is not among them and binds as text.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        legaIntero(posizione, valore.toLongLong());
        return;
    case QMetaType::Double: legaReale(posizione, valore.toDouble()); return;
    case QMetaType::QString: legaTesto(posizione, *static_cast<const QString*>(valore.constData())); return;
    case QMetaType::QByteArray: {
        const auto& b = *static_cast<const QByteArray*>(valore.constData());
        // A null array binds Null, an empty non-null one an empty blob; SQLITE_TRANSIENT makes
        // SQLite copy the bytes.
        if (b.isNull())
            legaNullo(posizione);
        else if (pronta())
            annota(sqlite3_bind_blob(*st_, posizione, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT),
                   erroreLegame_);
        return;
    }
    default: legaTesto(posizione, valore.toString()); return;
    }
}

void IstruzioneSqlite::azzeraParametri()
{
    // Sets every parameter to Null; the text buffers are kept for reuse.
    if (pronta())
        sqlite3_clear_bindings(*st_);
}

// --- Running ----------------------------------------------------------------------------------------------------

Esito IstruzioneSqlite::errore() const
{
    // Runs only after a failed step on a ready statement, while the connection's error is that
    // step's.
    sqlite3* db = sqlite3_db_handle(*st_);
    // The file goes with the error, so that a busy archive is named to the user: the one whose lock was refused,
    // also when it is attached.
    const char* file = sqlite3_db_filename(db, "main");
    const int codice = sqlite3_errcode(db);
    QString archivio = file ? QString::fromUtf8(file) : QString();
    // The busy archive recorded by AttesaArchivi replaces main's file only for busy or locked
    // codes, compared on the low byte.
    if (const QString occupato = AttesaArchivi::UltimoOccupato();
        !occupato.isEmpty() && ((codice & 0xFF) == SQLITE_BUSY || (codice & 0xFF) == SQLITE_LOCKED))
        archivio = occupato;
    Errore e{codice, QString::fromUtf8(sqlite3_errmsg(db)), archivio, sqlite3_extended_errcode(db)};
    // A read the system refused during the statement: that file's read error, whatever SQLite made of it.
    if (const QString rifiutata = AttesaArchivi::LetturaRifiutataNellErrore(e); !rifiutata.isEmpty())
        e.archivio = rifiutata;
    // Last, the write guard may turn a read-only or constraint error into its own words.
    return Esito::errore(GuardiaScritture::Traduci(e, db));
}

namespace {

// A binding error has no connection and no file, only SQLite's generic text for its code.
Esito erroreLegame(int rc) { return Esito::errore(Errore{rc, QString::fromUtf8(sqlite3_errstr(rc)), {}, rc}); }

} // namespace

Esito IstruzioneSqlite::esegui(qint64* righe)
{
    // Zeroed first, so it reads 0 on every failure.
    if (righe)
        *righe = 0;
    if (!pronta())
        return Esito::errore(u"Connessione non aperta"_s, ConnessioneChiusa);
    // A recorded binding error is reported once and cleared before anything runs; the bindings
    // stay as they are.
    if (erroreLegame_ != SQLITE_OK) {
        const int rc = erroreLegame_;
        erroreLegame_ = SQLITE_OK;
        return erroreLegame(rc);
    }
    sqlite3_stmt* st = *st_;
    // Cleared before stepping, so a busy archive found later belongs to this run.
    AttesaArchivi::Azzera();
    int rc = sqlite3_step(st);
    // Rows are stepped through and dropped, so a query run here still runs to its end.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        Esito e = errore();
        // The error is read before the reset, and the statement is reset on every path so it can
        // run again.
        sqlite3_reset(st);
        return e;
    }
    if (righe)
        *righe = sqlite3_changes64(sqlite3_db_handle(st));
    sqlite3_reset(st);
    return {};
}

Esito IstruzioneSqlite::leggi(const std::function<bool()>& riga)
{
    if (!pronta())
        return Esito::errore(u"Connessione non aperta"_s, ConnessioneChiusa);
    if (erroreLegame_ != SQLITE_OK) {
        const int rc = erroreLegame_;
        erroreLegame_ = SQLITE_OK;
        return erroreLegame(rc);
    }
    sqlite3_stmt* st = *st_;
    AttesaArchivi::Azzera();
    int rc = SQLITE_ROW;
    // riga reads the current row through the column methods; returning false stops early and still
    // counts as success.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!riga()) {
            rc = SQLITE_DONE;
            break;
        }
        // The row's reader may have closed the connection.
        if (!pronta())
            return Esito::errore(u"Connessione non aperta"_s, ConnessioneChiusa);
    }
    // A step that ended in an error is reported with its file, after the rows already passed to
    // riga.
    if (rc != SQLITE_DONE) {
        Esito e = errore();
        sqlite3_reset(st);
        return e;
    }
    sqlite3_reset(st);
    return {};
}

// --- Columns ----------------------------------------------------------------------------------------------------

int IstruzioneSqlite::colonne() const { return pronta() ? sqlite3_column_count(*st_) : 0; }

// Reads *st_ with no readiness check; Tipo is cast straight from SQLite's type codes.
IstruzioneSqlite::Tipo IstruzioneSqlite::tipo(int colonna) const
{
    return static_cast<Tipo>(sqlite3_column_type(*st_, colonna));
}

qint64 IstruzioneSqlite::intero(int colonna) const { return sqlite3_column_int64(*st_, colonna); }

double IstruzioneSqlite::reale(int colonna) const { return sqlite3_column_double(*st_, colonna); }

// The type is asked first so that a blob is read as blob bytes and any other value as text,
// numbers converted to text.
QByteArrayView IstruzioneSqlite::byte(int colonna) const { return byte(colonna, tipo(colonna)); }

QByteArrayView IstruzioneSqlite::byte(int colonna, Tipo tipo) const
{
    if (tipo == Tipo::Nullo)
        return {};
    const void* dati = tipo == Tipo::Blob ? sqlite3_column_blob(*st_, colonna)
                                          : static_cast<const void*>(sqlite3_column_text(*st_, colonna));
    // The count is asked after the pointer, since reading the text may convert the value and
    // change its length.
    const int n = sqlite3_column_bytes(*st_, colonna);
    // An empty blob has no pointer: it is still no Null.
    return dati ? QByteArrayView(static_cast<const char*>(dati), n) : QByteArrayView("", 0);
}

// Numbers and Null give a null view; only text and blob carry bytes.
IstruzioneSqlite::Tipo IstruzioneSqlite::tipoEByte(int colonna, QByteArrayView& byte) const
{
    // The column's value taken once (the statement's lock once, not for each question), read on this thread only.
    sqlite3_value* v = sqlite3_column_value(*st_, colonna);
    const auto t = static_cast<Tipo>(sqlite3_value_type(v));
    if (t == Tipo::Testo || t == Tipo::Blob) {
        const void* dati = t == Tipo::Blob ? sqlite3_value_blob(v) : static_cast<const void*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        byte = dati ? QByteArrayView(static_cast<const char*>(dati), n) : QByteArrayView("", 0);
    } else {
        byte = {};
    }
    return t;
}

QString IstruzioneSqlite::testo(int colonna) const
{
    const QByteArrayView b = byte(colonna);
    if (b.isNull())
        return {};
    // An empty text gives an empty, non-null QString, so it stays distinct from Null.
    return b.isEmpty() ? QString(u""_s) : QString::fromUtf8(b);
}

QVariant IstruzioneSqlite::valore(int colonna) const
{
    // Integers come back as qlonglong, and Null as a null value of string type rather than an
    // invalid QVariant.
    switch (sqlite3_column_type(*st_, colonna)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(*st_, colonna)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(*st_, colonna));
    case SQLITE_BLOB: {
        const QByteArrayView b = byte(colonna);
        return QVariant(QByteArray(b.data(), b.size()));
    }
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: return QVariant(testo(colonna));
    }
}
