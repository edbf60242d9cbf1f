#include "data/Database.h"

#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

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
    const long n = e.nativeErrorCode().toLong(&ok);
    QString testo = e.databaseText();
    if (testo.isEmpty())
        testo = e.text();
    return Errore{ok ? n : 0, testo};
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

    void chiudi()
    {
        if (!aperta)
            return;
        aperta = false;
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
QString Connessione::percorso() const { return impl_ ? impl_->percorso : QString(); }

QSqlDatabase Connessione::db() const
{
    if (!aperta())
        return {};
    return QSqlDatabase::database(impl_->nome, false);
}

void Connessione::chiudi()
{
    if (impl_)
        impl_->chiudi();
}

Esito Connessione::esegui(const QString& sql, const QVariantList& parametri, qint64* righe) const
{
    if (!aperta())
        return Esito::errore(u"Connessione non aperta"_s, 3704);
    QSqlQuery q(db());
    Errore err;
    if (!preparaEdEsegui(q, sql, parametri, &err))
        return Esito::errore(err);
    if (righe)
        *righe = q.numRowsAffected();
    return Esito::ok();
}

Esito Connessione::attacca(const QString& percorsoFile, const QString& alias) const
{
    if (!identificatoreValido(alias))
        return Esito::errore(u"Nome non valido: %1"_s.arg(alias));
    if (!QFileInfo::exists(percorsoFile))
        return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(percorsoFile), ErroreApertura);
    return esegui(u"ATTACH DATABASE ? AS "_s + alias, {percorsoFile});
}

Esito Connessione::stacca(const QString& alias) const
{
    if (!identificatoreValido(alias))
        return Esito::errore(u"Nome non valido: %1"_s.arg(alias));
    return esegui(u"DETACH DATABASE "_s + alias);
}

QStringList Connessione::tabelle() const { return aperta() ? db().tables(QSql::Tables) : QStringList(); }
QStringList Connessione::viste() const { return aperta() ? db().tables(QSql::Views) : QStringList(); }

Connessione ApriConnessione(const QString& percorso, Errore* errore)
{
    const auto fallisce = [&](const QString& testo, long numero = ErroreApertura) {
        if (errore)
            *errore = Errore{numero, testo};
        return Connessione();
    };
    const QFileInfo info(percorso);
    if (percorso.isEmpty() || !info.exists() || info.isDir())
        return fallisce(u"Impossibile trovare il file '%1'."_s.arg(percorso));

    const QString nome = nuovoNomeConnessione();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        Errore err;
        bool ok = db.open();
        if (!ok) {
            err = erroreDa(db.lastError());
        } else {
            // Opening is lazy in SQLite: read the schema to know it is a database at all.
            QSqlQuery q(db);
            ok = preparaEdEsegui(q, u"PRAGMA schema_version"_s, {}, &err)
                 && preparaEdEsegui(q, u"PRAGMA journal_mode=DELETE"_s, {}, &err)
                 && preparaEdEsegui(q, u"PRAGMA foreign_keys=OFF"_s, {}, &err);
        }
        if (!ok) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            return fallisce(err.descrizione.isEmpty() ? u"Formato di database non riconosciuto."_s : err.descrizione,
                            ErroreApertura);
        }
    }
    Connessione cn;
    cn.impl_ = std::make_shared<Connessione::Impl>();
    cn.impl_->nome = nome;
    cn.impl_->percorso = percorso;
    cn.impl_->chiave = chiaveFile(percorso);
    ++registroAperte()[cn.impl_->chiave];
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
    // The files carry no password of their own (see the README): the argument is accepted, never used.
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (!cn.aperta()) {
        Servizi::messaggi().semplice(u"Error %1 (%2) in procedure GetADOcn of Modulo UtilDatabase\n%3"_s
                                         .arg(err.numero)
                                         .arg(err.descrizione, percorso));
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

Risultato<Recordset> GetADOrs(const QString& sorgente, const Connessione& cn, bool* ok, const QVariantList& parametri)
{
    const auto esito = [&](bool riuscito) {
        if (ok)
            *ok = riuscito;
    };
    if (!cn.aperta()) {
        esito(false);
        return Esito::errore(u"Connessione non aperta"_s, 3704);
    }
    const QString s = sorgente.trimmed();
    const QString sql = identificatoreValido(s) ? u"SELECT * FROM [%1]"_s.arg(s) : s;
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    Errore err;
    if (!preparaEdEsegui(q, sql, parametri, &err)) {
        esito(false);
        return Esito::errore(err);
    }
    Recordset rs;
    const QSqlRecord rec = q.record();
    QStringList nomi;
    for (int i = 0; i < rec.count(); ++i)
        nomi << rec.fieldName(i);
    rs.impostaCampi(nomi);
    while (q.next()) {
        QVariantList riga;
        riga.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            riga.append(q.isNull(i) ? QVariant(QMetaType::fromType<QString>()) : q.value(i));
        rs.aggiungiRiga(riga);
    }
    if (q.lastError().isValid()) {
        esito(false);
        return Esito::errore(erroreDa(q.lastError()));
    }
    rs.primo();
    esito(true);
    return rs;
}

// --- Transazione -------------------------------------------------------------------------------------------------

Transazione::Transazione(const Connessione& cn) : cn_(cn)
{
    if (cn_.aperta())
        iniziata_ = cn_.db().transaction();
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
    QSqlDatabase db = cn_.db();
    if (!db.commit()) {
        const Errore err = erroreDa(db.lastError());
        rollback();
        return Esito::errore(err);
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
