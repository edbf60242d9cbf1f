#include "data/Database.h"

#include "data/AttesaArchivi.h"
#include "data/GuardiaScritture.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QSqlDriver>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Jet's "cannot open" error, kept as the number of every failed open.
constexpr long ErroreApertura = -2147467259;

// Never destroyed: the global connections of the run may close during static destruction, after a
// function-local registry would already be gone.
QHash<QString, int>& registroAperte()
{
    static auto* r = new QHash<QString, int>;
    return *r;
}

QString chiaveFile(const QString& percorso)
{
    const QFileInfo info(percorso);
    const QString canonico = info.canonicalFilePath();
    return canonico.isEmpty() ? info.absoluteFilePath() : canonico;
}

QString nuovoNomeConnessione()
{
    static std::atomic<int> contatore{0};
    return u"varnel-cn-%1"_s.arg(++contatore);
}

// Values as SQLite should keep them: booleans -1/0, dates and times as ISO text.
QVariant perSql(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::QDate: return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime: return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default: return v;
    }
}

Errore erroreDa(const QSqlError& e)
{
    bool ok = false;
    // The driver's own failures (no connection, no statement) carry no code of SQLite: said as a misuse of the engine,
    // so that no error of the engine is without a code to word it by.
    long n = e.nativeErrorCode().toLong(&ok);
    if (!ok || n == 0)
        n = SQLITE_MISUSE;
    QString testo = e.databaseText();
    if (testo.isEmpty())
        testo = e.text();
    return GuardiaScritture::Traduci(Errore{n, testo, {}, n});
}

bool preparaEdEsegui(QSqlQuery& q, const QString& sql, const QVariantList& parametri, Errore* errore)
{
    if (!q.prepare(sql)) {
        if (errore)
            *errore = erroreDa(q.lastError());
        return false;
    }
    for (const QVariant& p : parametri)
        q.addBindValue(perSql(p));
    if (!q.exec()) {
        if (errore)
            *errore = erroreDa(q.lastError());
        return false;
    }
    return true;
}

bool identificatoreValido(const QString& nome)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(nome).hasMatch();
}

} // namespace

// --- Connessione ------------------------------------------------------------------------------------------------

struct Connessione::Impl {
    QString nome;
    QString percorso;
    QString chiave;
    bool aperta = true;
    // Its opening found the archive busy: it opens at its next use.
    bool daRiaprire = false;
    // The files attached to it, by alias: a busy one is named by the path it was given.
    QHash<QString, QString> attaccati;

    // The archive of a busy error: the file whose lock was refused, as the connection knows it.
    void nomina(Errore& err)
    {
        // A write into a file of the connection that is gone (a deleted employer) says so.
        if (const long codice = err.numero; codice > 0 && (codice & 0xFF) == SQLITE_READONLY)
            err = GuardiaScritture::Traduci(err, sqlite());
        // A file SQLite could not make (a journal, a commit's super-journal, a temporary file) is said by where it was
        // refused.
        if ((err.codiceSqlite & 0xFF) == SQLITE_CANTOPEN || err.codiceSqlite == SQLITE_READONLY_DIRECTORY)
            err.nonCreato = AttesaArchivi::UltimoFileNonCreato();
        // A refusal of the commit check names its archive already.
        if (!err.archivio.isEmpty())
            return;
        err.archivio = percorso;
        // A read the system refused during the statement makes its failure that file's read error, whatever SQLite
        // made of it.
        QString file = AttesaArchivi::LetturaRifiutataNellErrore(err);
        if (file.isEmpty() && ArchivioOccupato(err))
            file = AttesaArchivi::UltimoOccupato();
        if (file.isEmpty())
            return;
        const QString k = chiaveFile(file);
        if (k == chiave)
            return;
        for (const QString& p : attaccati)
            if (chiaveFile(p) == k) {
                err.archivio = p;
                return;
            }
        err.archivio = file;
    }

    // Statements prepared once by SQL text, so that a statement run for many rows is parsed once. They live
    // as long as the connection and go before it closes.
    struct Preparata {
        QSqlQuery query;
        qsizetype parametri = -1;   // bound at the first run; another count gets a statement of its own
        QVariantList legati;        // the values bound now, position by position
        bool inLettura = false;     // rows are being read from it: a nested use gets a statement of its own

        bool esegui(const QVariantList& parametri, Errore* errore);
    };
    static constexpr qsizetype PreparateMassime = 64;
    QHash<QString, std::shared_ptr<Preparata>> preparate;

    // The last statement asked for, found without hashing its text again (the usual case: one statement for
    // many rows).
    QString ultimoSql;
    std::shared_ptr<Preparata> ultima;

    // The statement of `sql` for that many parameters, prepared now or before (read forward only); null, with
    // the error, when it does not prepare.
    std::shared_ptr<Preparata> preparata(const QString& sql, qsizetype parametri, Errore* errore)
    {
        const auto adatta = [&](const std::shared_ptr<Preparata>& p) {
            return !p->inLettura && (p->parametri < 0 || p->parametri == parametri);
        };
        if (ultima && sql == ultimoSql && adatta(ultima))
            return ultima;
        auto it = preparate.find(sql);
        if (it != preparate.end() && adatta(*it)) {
            ultimoSql = sql;
            ultima = *it;
            return ultima;
        }
        auto nuova = std::make_shared<Preparata>(Preparata{QSqlQuery(QSqlDatabase::database(nome, false)), -1, {}, false});
        nuova->query.setForwardOnly(true);
        if (!nuova->query.prepare(sql)) {
            if (errore)
                *errore = erroreDa(nuova->query.lastError());
            return {};
        }
        if (it == preparate.end()) {
            if (preparate.size() >= PreparateMassime)
                preparate.clear();
            preparate.insert(sql, nuova);
            ultimoSql = sql;
            ultima = nuova;
        }
        return nuova;
    }

    // Statements prepared on the handle directly (IstruzioneSqlite); each slot goes null once finalised.
    std::vector<std::weak_ptr<sqlite3_stmt*>> dirette;
    sqlite3* handle = nullptr;

    // The SQLite handle under the Qt connection, null when closed.
    sqlite3* sqlite()
    {
        if (!aperta)
            return nullptr;
        if (!handle) {
            const QVariant h = QSqlDatabase::database(nome, false).driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                handle = *static_cast<sqlite3* const*>(h.constData());
        }
        return handle;
    }

    // The open connections of the process. Those still open when the application ends are closed then, while Qt's
    // SQL layer still frees what their statements hold: past that point (the global connections of the run would
    // close in the static destruction) a statement's result is never deleted.
    static QSet<Impl*>& aperte()
    {
        static auto* a = new QSet<Impl*>;
        return *a;
    }
    static QMutex& mutexAperte()
    {
        static auto* m = new QMutex;
        return *m;
    }
    static void chiudiAperte()
    {
        QList<Impl*> daChiudere;
        {
            QMutexLocker blocco(&mutexAperte());
            daChiudere = aperte().values();
        }
        for (Impl* impl : std::as_const(daChiudere))
            impl->chiudi();
    }
    void registra()
    {
        static std::once_flag chiusuraFinale;
        std::call_once(chiusuraFinale, [] { qAddPostRoutine(chiudiAperte); });
        QMutexLocker blocco(&mutexAperte());
        aperte().insert(this);
    }
    void cancella()
    {
        QMutexLocker blocco(&mutexAperte());
        aperte().remove(this);
    }

    void chiudi()
    {
        cancella();
        if (!aperta)
            return;
        aperta = false;
        ultima.reset();
        preparate.clear();
        // SQLite will not close a handle with statements still prepared on it.
        for (const auto& d : dirette)
            if (const auto st = d.lock(); st && *st) {
                sqlite3_finalize(*st);
                *st = nullptr;
            }
        dirette.clear();
        handle = nullptr;
        if (--registroAperte()[chiave] <= 0)
            registroAperte().remove(chiave);
        // At process exit Qt's connection list may already be gone.
        if (!QCoreApplication::instance())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(nome);
    }
    ~Impl() { chiudi(); }
};

bool Connessione::aperta() const { return impl_ && impl_->aperta; }

bool Connessione::pronta(Errore* errore) const
{
    if (aperta())
        return true;
    if (!impl_ || !impl_->daRiaprire) {
        if (errore)
            *errore = Errore{3704, u"Connessione non aperta"_s, percorso()};
        return false;
    }
    Errore err;
    Connessione nuova = ApriConnessione(impl_->percorso, &err);
    if (!nuova.aperta()) {
        if (errore)
            *errore = err;
        return false;
    }
    // Every copy of this handle holds the same state: the new connection takes its place, the closed one goes.
    std::swap(*impl_, *nuova.impl_);
    impl_->registra();
    return true;
}

Esito Connessione::pronta() const
{
    Errore err;
    return pronta(&err) ? Esito::ok() : Esito::errore(err);
}

QString Connessione::percorso() const { return impl_ ? impl_->percorso : QString(); }

QSqlDatabase Connessione::db() const
{
    if (!pronta())
        return {};
    return QSqlDatabase::database(impl_->nome, false);
}

void Connessione::chiudi()
{
    if (impl_)
        impl_->chiudi();
}

sqlite3* Connessione::handleSqlite() const
{
    if (!pronta())
        return nullptr;
    return impl_->sqlite();
}

void Connessione::registraIstruzione(const std::shared_ptr<sqlite3_stmt*>& istruzione) const
{
    if (!aperta())
        return;
    auto& d = impl_->dirette;
    d.erase(std::remove_if(d.begin(), d.end(), [](const auto& w) { return w.expired(); }), d.end());
    d.push_back(istruzione);
}

namespace {

// The same value for the database: same type, same Null, same content (a double bit for bit).
bool identici(const QVariant& a, int tipo, const QVariant& b)
{
    if (tipo != b.typeId())
        return false;
    switch (tipo) {
    case QMetaType::QString: {
        // A null text binds Null whether the variant or the text is null.
        const auto& x = *static_cast<const QString*>(a.constData());
        const auto& y = *static_cast<const QString*>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    case QMetaType::Double: {
        const double x = *static_cast<const double*>(a.constData());
        const double y = *static_cast<const double*>(b.constData());
        return a.isNull() == b.isNull() && std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::QByteArray:
        return a.isNull() == b.isNull() && a == b;
    default:
        return false;
    }
}

} // namespace

// Binds the parameters in order and runs the statement; the caller resets it at once, so that a kept statement
// holds no lock between runs. Qt's binding of one value is costly (it keeps a name for every position) and the
// statement keeps its values between runs: only the values that changed are bound again.
bool Connessione::Impl::Preparata::esegui(const QVariantList& parametri, Errore* errore)
{
    QSqlQuery& q = query;
    const bool nuovi = legati.size() != parametri.size();
    if (nuovi) {
        legati.clear();
        legati.resize(parametri.size());
    }
    for (qsizetype i = 0; i < parametri.size(); ++i) {
        const QVariant& dato = parametri.at(i);
        const int tipo = dato.typeId();
        // Most values go as they are; booleans and dates take the form the house stores.
        const bool converti = tipo == QMetaType::Bool || tipo == QMetaType::QDate || tipo == QMetaType::QDateTime;
        if (!converti) {
            if (nuovi || !identici(dato, tipo, legati.at(i))) {
                q.bindValue(static_cast<int>(i), dato);
                legati[i] = dato;
            }
        } else {
            QVariant v = perSql(dato);
            if (nuovi || !identici(v, v.typeId(), legati.at(i))) {
                q.bindValue(static_cast<int>(i), v);
                legati[i] = std::move(v);
            }
        }
    }
    if (!q.exec()) {
        if (errore)
            *errore = erroreDa(q.lastError());
        q.finish();
        return false;
    }
    return true;
}

Esito Connessione::esegui(const QString& sql, const QVariantList& parametri, qint64* righe) const
{
    Errore err;
    if (!pronta(&err))
        return Esito::errore(err);
    AttesaArchivi::Azzera();
    const auto p = impl_->preparata(sql, parametri.size(), &err);
    if (!p || !p->esegui(parametri, &err)) {
        impl_->nomina(err);
        return Esito::errore(err);
    }
    p->parametri = parametri.size();
    if (righe)
        *righe = p->query.numRowsAffected();
    p->query.finish();
    return Esito::ok();
}

Esito Connessione::eseguiMolti(const QString& sql, const QList<QVariantList>& parametri, qint64* righe) const
{
    if (righe)
        *righe = 0;
    for (const QVariantList& riga : parametri) {
        qint64 n = 0;
        if (const Esito e = esegui(sql, riga, righe ? &n : nullptr); !e)
            return e;
        if (righe)
            *righe += n;
    }
    return aperta() ? Esito::ok() : Esito::errore(u"Connessione non aperta"_s, 3704);
}

Esito Connessione::attacca(const QString& percorsoFile, const QString& alias) const
{
    if (!identificatoreValido(alias))
        return Esito::errore(u"Nome non valido: %1"_s.arg(alias));
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(percorsoFile); !testo.isEmpty())
        return Esito::errore(Errore{ErroreFileInutilizzabile, testo, percorsoFile});
    if (!QFileInfo::exists(percorsoFile))
        return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(percorsoFile), ErroreApertura);
    // As at an opening: SQLite would take it for a sound, empty database, and write into it.
    if (ArchivioTroncato(percorsoFile))
        return Esito::errore(ErroreArchivioTroncato(percorsoFile));
    const Esito e = esegui(u"ATTACH DATABASE ? AS "_s + alias, {percorsoFile});
    if (e)
        impl_->attaccati.insert(alias.toLower(), percorsoFile);
    // What SQLite met attaching it is the attached file's (a busy one is named by the lock that was refused).
    if (!e && !ArchivioOccupato(e.errore())) {
        Errore err = e.errore();
        err.archivio = percorsoFile;
        return Esito::errore(err);
    }
    return e;
}

Esito Connessione::stacca(const QString& alias) const
{
    if (!identificatoreValido(alias))
        return Esito::errore(u"Nome non valido: %1"_s.arg(alias));
    const Esito e = esegui(u"DETACH DATABASE "_s + alias);
    if (e)
        impl_->attaccati.remove(alias.toLower());
    return e;
}

QString Connessione::file(const QString& schema) const
{
    if (!impl_)
        return {};
    if (schema.compare(u"main"_s, Qt::CaseInsensitive) == 0)
        return impl_->percorso;
    return impl_->attaccati.value(schema.toLower());
}

Connessione Connessione::suSchema(const QString& schema) const
{
    Connessione cn = *this;
    cn.schema_ = identificatoreValido(schema) ? schema : QString();
    return cn;
}

QString Connessione::oggetto(const QString& nome) const
{
    return schema() + u".\""_s + QString(nome).replace(u"\""_s, u"\"\""_s) + u'"';
}

QStringList Connessione::tabelle() const { return pronta() ? db().tables(QSql::Tables) : QStringList(); }
QStringList Connessione::viste() const { return pronta() ? db().tables(QSql::Views) : QStringList(); }

Connessione ApriConnessione(const QString& percorso, Errore* errore)
{
    const auto fallisce = [&](const QString& testo, long numero = ErroreApertura, long codiceSqlite = 0) {
        if (errore)
            *errore = Errore{numero, testo, percorso, codiceSqlite};
        return Connessione();
    };
    const QFileInfo info(percorso);
    if (percorso.isEmpty())
        return fallisce(u"Impossibile trovare il file '%1'."_s.arg(percorso));
    // Whole, but not this account's to read, or no file at all: never judged as a database (nor as a damaged one).
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(percorso); !testo.isEmpty())
        return fallisce(testo, ErroreFileInutilizzabile);
    if (!info.exists() || info.isDir())
        return fallisce(u"Impossibile trovare il file '%1'."_s.arg(percorso));

    const QString nome = nuovoNomeConnessione();
    AttesaArchivi::Prepara();
    AttesaArchivi::Azzera();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(AttesaArchivi::Attesa));
        Errore err;
        bool ok = db.open();
        if (!ok) {
            err = erroreDa(db.lastError());
        } else {
            const QVariant h = db.driver()->handle();
            sqlite3* handle = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0
                                  ? *static_cast<sqlite3* const*>(h.constData())
                                  : nullptr;
            // The program's own wait in place of the driver's timeout: longer while another process compacts.
            if (handle)
                AttesaArchivi::Installa(handle);
            // Opening is lazy in SQLite: read the schema to know it is a database at all.
            QSqlQuery q(db);
            ok = preparaEdEsegui(q, u"PRAGMA schema_version"_s, {}, &err)
                 && preparaEdEsegui(q, u"PRAGMA journal_mode=DELETE"_s, {}, &err)
                 && preparaEdEsegui(q, u"PRAGMA foreign_keys=OFF"_s, {}, &err);
            // SQLite takes a file shorter than its header for a sound, empty database: an attendance or annual
            // archive that is so once the reads above rolled back a journal beside it cannot be read whole.
            if (ok && ArchivioTroncato(percorso)) {
                ok = false;
                err = ErroreArchivioTroncato(percorso);
            }
            // No commit of the program goes where a restore may still put the archive back, or into a file
            // that is gone.
            if (ok && handle)
                GuardiaScritture::Installa(handle);
        }
        if (!ok) {
            (void)AttesaArchivi::LetturaRifiutataNellErrore(err);
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            return fallisce(err.descrizione.isEmpty() ? u"Formato di database non riconosciuto."_s : err.descrizione,
                            err.numero == ErrorePresenzeDanneggiate ? err.numero : ErroreApertura, err.codiceSqlite);
        }
    }
    Connessione cn;
    cn.impl_ = std::make_shared<Connessione::Impl>();
    cn.impl_->nome = nome;
    cn.impl_->percorso = percorso;
    cn.impl_->chiave = chiaveFile(percorso);
    ++registroAperte()[cn.impl_->chiave];
    cn.impl_->registra();
    return cn;
}

int ConnessioniAperteSu(const QString& percorso) { return registroAperte().value(chiaveFile(percorso), 0); }

QString PasswordDatabase()
{
    return Servizi::impostazioni().leggi(u"VARNEL"_s, u"Installazione"_s, u"PasswordDatabase"_s,
                                         u"gabbia#orizzonte"_s);
}

Connessione GetADOcn(const QString& percorso, const QString& /*password*/)
{
    // The files carry no password of their own (docs/development.md, "Data design"): the argument is
    // accepted, never used.
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (!cn.aperta() && ArchivioOccupato(err)) {
        Servizi::messaggi().avviso(TestoArchivioOccupato(percorso));
        // Opened again at its first use, which waits again or gives the same message.
        cn.impl_ = std::make_shared<Connessione::Impl>();
        cn.impl_->aperta = false;
        cn.impl_->daRiaprire = true;
        cn.impl_->percorso = percorso;
        cn.impl_->chiave = chiaveFile(percorso);
    } else if (!cn.aperta() && err.numero == ErroreFileInutilizzabile) {
        Servizi::messaggi().errore(err.descrizione);
    } else if (const Errore danno = cn.aperta() ? Errore{} : DannoArchivio(err, percorso);
               danno.numero == ErrorePresenzeDanneggiate || danno.numero == ErroreArchivioDanneggiatoDetto) {
        // An archive that cannot be read whole: the words of that file, with its ways out.
        Servizi::messaggi().errore(danno.descrizione);
    } else if (!cn.aperta()) {
        if (err.archivio.isEmpty())
            err.archivio = percorso;
        // A file that is not there, as SQLite says one it cannot open; the path only on the box's last line.
        if (err.codiceSqlite == 0 && err.numero == ErroreApertura && !QFileInfo::exists(percorso)
            && !QFileInfo(percorso).isSymLink())
            err.codiceSqlite = SQLITE_CANTOPEN;
        Servizi::messaggi().semplice(u"Error %1 (%2) in procedure GetADOcn of Modulo UtilDatabase\n%3"_s
                                         .arg(err.numero)
                                         .arg(TestoErroreSqlite(err, FormaErrore::DescrizioneSenzaFile), percorso));
    }
    return cn;
}

// --- Recordset ---------------------------------------------------------------------------------------------------

int Recordset::indiceCampo(const QString& nome) const
{
    for (int i = 0; i < nomi_.size(); ++i)
        if (nomi_.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Recordset::trova(const QString& campo, const Valore& valore)
{
    const int indice = indiceCampo(campo);
    for (posizione_ = 0; indice >= 0 && posizione_ < conteggio(); ++posizione_) {
        const Valore v = this->valore(posizione_, indice);
        if (v.isTesto() && valore.isTesto() ? v.toString().compare(valore.toString(), Qt::CaseInsensitive) == 0
                                            : v == valore)
            return true;
    }
    posizione_ = conteggio();
    return false;
}

Valore Recordset::valore(int riga, const QString& campo) const { return valore(riga, indiceCampo(campo)); }

Valore Recordset::valore(int riga, int indice) const
{
    if (riga < 0 || riga >= conteggio() || indice < 0 || indice >= campi())
        return {};
    return Valore(righe_.at(riga).at(indice));
}

Esito Connessione::leggiRighe(const QString& sql, const QVariantList& parametri,
                              const std::function<void(const QSqlRecord&)>& campi,
                              const std::function<bool(QVariantList&)>& riga) const
{
    Errore err;
    if (!pronta(&err))
        return Esito::errore(err);
    AttesaArchivi::Azzera();
    const auto p = impl_->preparata(sql, parametri.size(), &err);
    if (!p || !p->esegui(parametri, &err)) {
        impl_->nomina(err);
        return Esito::errore(err);
    }
    p->parametri = parametri.size();
    QSqlQuery& q = p->query;
    p->inLettura = true;
    const auto fineLettura = qScopeGuard([&] { p->inLettura = false; });
    const QSqlRecord rec = q.record();
    if (campi)
        campi(rec);
    const int colonne = rec.count();
    bool avanti = true;
    while (avanti && q.next()) {
        QVariantList valori;
        valori.reserve(colonne);
        for (int i = 0; i < colonne; ++i) {
            valori.append(q.value(i));
            // A database Null comes as a null text: kept apart from the empty text.
            if (valori.constLast().typeId() != QMetaType::QString && valori.constLast().isNull())
                valori.last() = QVariant(QMetaType::fromType<QString>());
        }
        avanti = riga(valori);
    }
    const QSqlError errore = q.lastError();
    q.finish();
    if (errore.isValid()) {
        Errore err = erroreDa(errore);
        impl_->nomina(err);
        return Esito::errore(err);
    }
    return Esito::ok();
}

Esito Connessione::leggi(const QString& sql, const QVariantList& parametri,
                         const std::function<bool(const QVariantList&)>& riga) const
{
    return leggiRighe(sql, parametri, {}, [&](QVariantList& valori) { return riga(valori); });
}

Risultato<Recordset> GetADOrs(const QString& sorgente, const Connessione& cn, bool* ok, const QVariantList& parametri)
{
    const QString s = sorgente.trimmed();
    const QString sql = identificatoreValido(s) ? u"SELECT * FROM [%1]"_s.arg(s) : s;
    Recordset rs;
    const Esito e = cn.leggiRighe(
        sql, parametri,
        [&](const QSqlRecord& rec) {
            QStringList nomi;
            nomi.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                nomi << rec.fieldName(i);
            rs.impostaCampi(nomi);
        },
        [&](QVariantList& riga) {
            rs.aggiungiRiga(std::move(riga));
            return true;
        });
    if (ok)
        *ok = e.riuscito();
    if (!e)
        return e;
    rs.primo();
    return rs;
}

// --- Transazione -------------------------------------------------------------------------------------------------

Transazione::Transazione(const Connessione& cn, TipoTransazione tipo) : cn_(cn)
{
    if (const Esito e = cn_.pronta(); !e) {
        erroreInizio_ = e.errore();
        return;
    }
    // A restore running on one of the connection's archives: waited for as for a busy archive.
    GuardiaScritture::AttendiRipristini(cn_.handleSqlite());
    if (tipo == TipoTransazione::Immediata) {
        // Takes the write lock of every file of the connection now, waiting the busy timeout for it.
        const Esito e = cn_.esegui(u"BEGIN IMMEDIATE"_s);
        iniziata_ = e.riuscito();
        if (!e)
            erroreInizio_ = e.errore();
        return;
    }
    iniziata_ = cn_.db().transaction();
    if (!iniziata_) {
        erroreInizio_ = erroreDa(cn_.db().lastError());
        erroreInizio_.archivio = cn_.percorso();
    }
}

Transazione::~Transazione()
{
    if (iniziata_ && !chiusa_)
        rollback();
}

Esito Transazione::commit()
{
    if (!iniziata_ || chiusa_)
        return Esito::errore(u"Nessuna transazione in corso"_s);
    // Through the connection's own statement, not the driver's commit, which keeps no error code: a commit
    // refused by the commit check is told in words as in any other save.
    if (Esito e = cn_.esegui(u"COMMIT"_s); !e) {
        rollback();
        return e;
    }
    chiusa_ = true;
    return Esito::ok();
}

void Transazione::rollback()
{
    if (!iniziata_ || chiusa_)
        return;
    chiusa_ = true;
    if (cn_.aperta())
        cn_.db().rollback();
}

bool ArchivioOccupato(const Errore& errore)
{
    // SQLITE_BUSY and SQLITE_LOCKED, also as extended codes: by SQLite's code kept in the error, or by the number of
    // an error of an archive; the same numbers are the system's own errors elsewhere (6 "Overflow", 3078 a missing
    // table).
    static constexpr long Codici[] = {5, 6, 261, 262, 517, 518, 773};
    const long codice = errore.codiceSqlite & 0xFF;
    return codice == SQLITE_BUSY || codice == SQLITE_LOCKED
           || (!errore.archivio.isEmpty()
               && std::find(std::begin(Codici), std::end(Codici), errore.numero) != std::end(Codici));
}

QString TestoArchivioOccupato(const QString& percorso)
{
    // Another computer's restore holds it until it ends, however long that computer stays frozen.
    if (!percorso.isEmpty())
        if (QString ripristino = GuardiaScritture::TestoArchivioDelRipristino(percorso); !ripristino.isEmpty())
            return ripristino;
    QString testo = u"Archivio in uso da un altro utente: riprovare tra qualche istante."_s;
    if (!percorso.isEmpty())
        testo += u'\n' + QFileInfo(percorso).fileName();
    return testo;
}

namespace {

// The folder where SQLite makes the temporary files of a handle, as SQLite itself names one; empty when it does not say.
QString temporaneaDi(sqlite3* handle)
{
    QString cartella;
    char* nome = nullptr;
    if (handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_TEMPFILENAME, &nome) == SQLITE_OK && nome)
        cartella = QFileInfo(QFile::decodeName(nome)).absolutePath();
    sqlite3_free(nome);
    return cartella;
}

// Of the archive's folder and SQLite's temporary folder, the one with less room: the one a write ran short in.
QString cartellaSenzaSpazio(const QString& archivio)
{
    const QString temporanea = CartellaTemporaneaSqlite(archivio);
    if (archivio.isEmpty())
        return temporanea;
    const QString cartella = QFileInfo(archivio).absolutePath();
    return SpazioLiberoDisco(temporanea) < SpazioLiberoDisco(cartella) ? temporanea : cartella;
}

} // namespace

QString CartellaTemporaneaSqlite(const Connessione& cn)
{
    QString cartella;
    if (const QVariant h = cn.aperta() ? cn.db().driver()->handle() : QVariant();
        h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        cartella = temporaneaDi(*static_cast<sqlite3* const*>(h.constData()));
    return cartella.isEmpty() ? QDir::tempPath() : cartella;
}

QString CartellaTemporaneaSqlite(const QString& archivio)
{
    QString cartella;
    // A handle of its own, read-only, that reads nothing of the file: it only asks SQLite where it would make them.
    sqlite3* handle = nullptr;
    if (!archivio.isEmpty()
        && sqlite3_open_v2(QFile::encodeName(archivio).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        cartella = temporaneaDi(handle);
    sqlite3_close(handle);
    return cartella.isEmpty() ? QDir::tempPath() : cartella;
}

QString TestoSpazioEsaurito(const QString& archivio) { return TestoSpazioEsauritoIn(cartellaSenzaSpazio(archivio)); }

QString TestoSpazioEsauritoIn(const QString& cartella)
{
    return u"spazio su disco esaurito nella cartella %1 (liberi %2)"_s.arg(QDir::toNativeSeparators(cartella),
                                                                       SpazioLibero(SpazioLiberoDisco(cartella)));
}

namespace {

QString maiuscola(QString testo)
{
    if (!testo.isEmpty())
        testo[0] = testo.at(0).toUpper();
    return testo;
}

// The error is SQLite's as it came (its code, or an opening's number beside it): its words are the engine's, English.
// One the program numbered itself keeps the words it was given.
bool paroleDelMotore(const Errore& errore)
{
    return errore.codiceSqlite != 0
           && (errore.numero == errore.codiceSqlite || errore.numero == (errore.codiceSqlite & 0xFF)
               || errore.numero == ErroreApertura);
}

// What SQLite met, within a sentence, and what the clerk can do about it (empty: no way out to name).
struct Parole {
    QString causa;
    QString rimedio;
};

// A file SQLite could not make for the operation: the folder where the system refused it (beside the archive for a
// journal or a commit's super-journal, SQLite's temporary folder for a temporary file), and why where it is known.
Parole paroleNonCreato(const FileNonCreato& nonCreato, const QString& archivio)
{
    if (nonCreato.percorso.isEmpty()) {
        const QString testo = u"impossibile creare un file temporaneo nella cartella %1"_s.arg(
            QDir::toNativeSeparators(CartellaTemporaneaSqlite(archivio)));
        return {nonCreato.errore == 0 ? testo : testo + u": "_s + CausaSistema(nonCreato.errore), {}};
    }
    const QString testo = u"impossibile creare un file di lavoro nella cartella %1"_s.arg(
        QDir::toNativeSeparators(QFileInfo(nonCreato.percorso).absolutePath()));
    return {nonCreato.errore == 0
                ? testo
                : testo + u": "_s + PermessiCondivisi::CausaFileNonScritto(nonCreato.percorso, nonCreato.errore),
            {}};
}

// `file`: the file as the words name it (its name within a sentence that names its path, else its path; empty where
// a line of its own gives it).
Parole paroleDi(const Errore& errore, const QString& file)
{
    const QString& archivio = errore.archivio;
    const auto delFile = [&](const QString& conFile, const QString& senza) {
        return archivio.isEmpty() || file.isEmpty() ? senza : conFile.arg(file);
    };
    const QString ripetere = u"ripetere l'operazione"_s;
    const QString rimasto = u"il file è rimasto com'è"_s;
    const int codice = static_cast<int>(errore.codiceSqlite);
    switch (codice == SQLITE_IOERR_NOMEM ? SQLITE_NOMEM : codice & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {delFile(u"il file %1 è in uso da un altro utente"_s, u"un archivio è in uso da un altro utente"_s),
                {}};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {delFile(u"il file %1 è danneggiato: il suo contenuto non può essere letto per intero"_s,
                        u"un archivio è danneggiato: il suo contenuto non può essere letto per intero"_s),
                {}};
    case SQLITE_FULL: return {TestoSpazioEsaurito(archivio), u"liberare spazio sul disco e "_s + ripetere};
    case SQLITE_IOERR:
        return {delFile(u"errore di lettura o scrittura del disco o della cartella condivisa che contiene il file %1"_s,
                        u"errore di lettura o scrittura del disco o della cartella condivisa"_s),
                (archivio.isEmpty() ? QString() : rimasto + u". "_s)
                    + u"Verificare il disco o la connessione alla cartella condivisa, poi "_s + ripetere};
    case SQLITE_NOMEM:
        return {delFile(u"memoria del computer insufficiente per leggere o scrivere il file %1"_s,
                        u"memoria del computer insufficiente"_s),
                (archivio.isEmpty() ? QString() : rimasto + u". "_s) + u"Chiudere gli altri programmi aperti, poi "_s
                    + ripetere};
    case SQLITE_CANTOPEN:
        if (errore.nonCreato)
            return paroleNonCreato(*errore.nonCreato, archivio);
        // Why, as the file stands now: missing, closed to this account, something else in its place.
        if (!archivio.isEmpty() && !QFileInfo::exists(archivio) && !QFileInfo(archivio).isSymLink())
            return {delFile(u"impossibile aprire il file %1: il file non esiste"_s, u"il file non esiste"_s),
                    u"Verificare la connessione alla cartella condivisa o il disco che contiene il file, poi "_s
                        + ripetere};
        if (const QString causa = PermessiCondivisi::CausaFileInutilizzabile(archivio); !causa.isEmpty())
            return {causa, {}};
        return {(archivio.isEmpty() || !file.isEmpty()
                     ? delFile(u"impossibile aprire il file %1 o un file temporaneo nella cartella %2"_s,
                               u"impossibile aprire un file: un archivio o un file temporaneo nella cartella %2"_s)
                     : u"impossibile aprire il file o un file temporaneo nella cartella %2"_s)
                    .arg(QDir::toNativeSeparators(CartellaTemporaneaSqlite(archivio))),
                u"Verificare il disco o la connessione alla cartella condivisa, poi "_s + ripetere};
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        if (errore.nonCreato)
            return paroleNonCreato(*errore.nonCreato, archivio);
        if (const QString causa = PermessiCondivisi::CausaFileInutilizzabile(archivio, true); !causa.isEmpty())
            return {causa, {}};
        return {delFile(u"accesso al file %1 negato"_s, u"accesso al file negato"_s),
                rimasto + u". Chiedere all'ufficio di dare al gruppo degli utenti del programma l'accesso a questo "
                          u"file (e alla sua cartella), poi riprovare"_s};
    case SQLITE_CONSTRAINT:
        if (codice == SQLITE_CONSTRAINT_PRIMARYKEY || codice == SQLITE_CONSTRAINT_UNIQUE)
            return {
                delFile(u"un codice è già presente nell'archivio %1"_s, u"un codice è già presente nell'archivio"_s),
                u"Dati non registrati"_s};
        if (codice == SQLITE_CONSTRAINT_NOTNULL)
            return {delFile(u"manca un dato obbligatorio per l'archivio %1"_s,
                            u"manca un dato obbligatorio per l'archivio"_s),
                    u"Dati non registrati"_s};
        return {delFile(u"dati non ammessi dall'archivio %1"_s, u"dati non ammessi dall'archivio"_s),
                u"Dati non registrati"_s};
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT: return {delFile(u"operazione sul file %1 interrotta"_s, u"operazione interrotta"_s), ripetere};
    case SQLITE_SCHEMA:
        return {delFile(u"la struttura dell'archivio %1 è cambiata durante l'operazione"_s,
                        u"la struttura dell'archivio è cambiata durante l'operazione"_s),
                maiuscola(ripetere)};
    case SQLITE_TOOBIG:
        return {delFile(u"dato troppo grande per l'archivio %1"_s, u"dato troppo grande per l'archivio"_s), {}};
    case SQLITE_NOLFS:
        return {delFile(u"il file %1 è troppo grande per il disco o per la cartella condivisa"_s,
                        u"file troppo grande per il disco o per la cartella condivisa"_s),
                {}};
    case SQLITE_PROTOCOL:
        return {delFile(u"impossibile bloccare il file %1 sul disco o sulla cartella condivisa"_s,
                        u"impossibile bloccare un file sul disco o sulla cartella condivisa"_s),
                maiuscola(ripetere)};
    case SQLITE_ERROR:
        return {delFile(u"istruzione non eseguita sull'archivio %1: l'archivio non ha la struttura che il programma "
                        u"si aspetta, o l'istruzione non è valida"_s,
                        u"istruzione non eseguita: l'archivio non ha la struttura che il programma si aspetta, o "
                        u"l'istruzione non è valida"_s),
                {}};
    default:
        return {delFile(u"errore %2 del motore dei database sul file %1"_s, u"errore %2 del motore dei database"_s)
                    .arg(codice),
                {}};
    }
}

enum class DannoNelFile { No, Si, NonLetto };

// SQLite finds the file itself damaged: at its opening, or by its quick check, with every read of it given.
DannoNelFile dannoNelFile(const QString& percorso)
{
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
    const auto giudizio = [&](bool danneggiato) {
        if (AttesaArchivi::LettureRifiutate(percorso) != rifiutate)
            return DannoNelFile::NonLetto;
        return danneggiato ? DannoNelFile::Si : DannoNelFile::No;
    };
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (!cn.aperta())
        return giudizio(ErroreArchivioDanneggiato(err));
    bool ok = false;
    const auto controllo = GetADOrs(u"PRAGMA quick_check"_s, cn, &ok);
    return giudizio(ok ? !(controllo->conteggio() == 1 && controllo->valore(0, 0).toString() == u"ok"_s)
                       : ErroreArchivioDanneggiato(controllo.esito().errore()));
}

QString paroleDelFallimento(const Errore& errore, FormaErrore forma)
{
    // By SQLite's code, never by its words; the program's own errors keep theirs.
    if (!paroleDelMotore(errore))
        return errore.descrizione;
    const long primario = errore.codiceSqlite & 0xFF;
    if (forma == FormaErrore::Descrizione) {
        // The words a busy or a damaged archive has everywhere, naming it.
        if (primario == SQLITE_BUSY || primario == SQLITE_LOCKED)
            return TestoArchivioOccupato(errore.archivio);
        if (ErroreArchivioDanneggiato(errore) && !errore.archivio.isEmpty()) {
            // The file of a connection's error may be another file attached to it: a file whose words send the clerk
            // to a way out of its own is named only once its own check finds the damage.
            const Errore danno = DannoArchivio(errore, errore.archivio);
            const DannoNelFile nelFile =
                danno.numero == ErrorePresenzeDanneggiate ? DannoNelFile::Si : dannoNelFile(errore.archivio);
            if (nelFile == DannoNelFile::Si)
                return danno.descrizione;
            if (nelFile == DannoNelFile::NonLetto)
                return AttesaArchivi::ErroreLetturaRifiutata(errore.archivio).descrizione;
            return u"Un archivio usato insieme al file %1 è danneggiato: il suo contenuto non può essere letto per "
                   u"intero (incompleto o incoerente). I file restano come sono e non vengono modificati."_s.arg(
                       QDir::toNativeSeparators(errore.archivio));
        }
        if ((primario == SQLITE_CANTOPEN || primario == SQLITE_PERM || primario == SQLITE_READONLY
             || primario == SQLITE_AUTH)
            && !errore.archivio.isEmpty() && !errore.nonCreato)
            if (QString testo =
                    PermessiCondivisi::TestoFileInutilizzabile(errore.archivio, primario != SQLITE_CANTOPEN);
                !testo.isEmpty())
                return testo;
    }
    const Parole p = paroleDi(errore, forma == FormaErrore::Causa          ? QFileInfo(errore.archivio).fileName()
                                      : forma == FormaErrore::Descrizione ? QDir::toNativeSeparators(errore.archivio)
                                                                          : QString());
    if (forma == FormaErrore::Causa)
        return p.causa;
    if (primario == SQLITE_FULL)
        // Said as what stopped the operation, the file on a line of its own.
        return maiuscola(p.causa) + u": "_s + p.rimedio + u'.'
               + (errore.archivio.isEmpty() || forma != FormaErrore::Descrizione
                      ? QString()
                      : u"\n"_s + QFileInfo(errore.archivio).fileName());
    if (p.rimedio.isEmpty())
        return maiuscola(p.causa) + u'.';
    // A way out that is a sentence of its own follows a full stop; one that goes on from the cause, a colon.
    return maiuscola(p.causa) + (p.rimedio.at(0).isUpper() ? u". "_s : u": "_s) + p.rimedio + u'.';
}

} // namespace

QString TestoErroreSqlite(const Errore& errore, FormaErrore forma)
{
    const QString parole = paroleDelFallimento(errore, forma);
    // What the operation adds follows the words of the failure; a cause within a sentence is the failure alone.
    return forma == FormaErrore::Causa || errore.aggiunta.isEmpty() ? parole : parole + u'\n' + errore.aggiunta;
}

bool TestDataBase(const QString& percorso, const QString& password)
{
    if (!Esiste(percorso))
        return false;
    Connessione cn = GetADOcn(percorso, password);
    if (!cn.aperta())
        return false;
    cn.chiudi();
    return true;
}
