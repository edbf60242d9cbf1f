#include "schema/SchemaArchivio.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace SchemaArchivio {

namespace {

using Catalogo::Tipo;

QString virgolette(const QString& identificatore)
{
    return u"\""_s + QString(identificatore).replace(u"\""_s, u"\"\""_s) + u"\""_s;
}

Esito nessunaTabella(const QString& tabella) { return Esito::errore(u"no such table: %1"_s.arg(tabella), 1); }

Esito nessunaColonna(const QString& tabella, const QString& colonna)
{
    return Esito::errore(u"no such column: %1.%2"_s.arg(tabella, colonna), 1);
}

// The catalogue type a declaration reads as: the declarations of Catalogo::TipoSql, and the text sizes
// older files may carry as CHAR(n) or TEXT(n).
std::optional<Tipo> tipoDichiarato(const QString& dichiarato, int& dimensione)
{
    static const QRegularExpression testo(u"^(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)$|^TEXT\\s*\\(\\s*(\\d+)\\s*\\)$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QString t = dichiarato.trimmed();
    const auto m = testo.match(t);
    if (m.hasMatch()) {
        dimensione = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
        return Tipo::Text;
    }
    dimensione = 0;
    // The other declarations are the catalogue's own, read back without their collation.
    for (Tipo tipo :
         {Tipo::Long, Tipo::Short, Tipo::Byte, Tipo::Single, Tipo::Double, Tipo::Date, Tipo::Bit, Tipo::Memo}) {
        const QString sql = Catalogo::TipoSql(tipo, 0);
        if (t.compare(sql.left(sql.indexOf(u" COLLATE"_s)), Qt::CaseInsensitive) == 0)
            return tipo;
    }
    return std::nullopt;
}

// Restores the connection's legacy_alter_table flag when the rebuild ends. With it set, renaming the new
// table does not re-check every view of the file, so one stale view elsewhere cannot stop the rebuild.
class AlterLegacy {
public:
    explicit AlterLegacy(const Connessione& cn) : cn_(cn)
    {
        auto rs = GetADOrs(u"PRAGMA legacy_alter_table"_s, cn_);
        prima_ = rs && !rs->vuoto() && rs->valore(0, 0).toInt() != 0;
    }
    // Only the setting as it was is put back: the steps' result stands either way.
    ~AlterLegacy() { (void)imposta(prima_); }
    AlterLegacy(const AlterLegacy&) = delete;
    AlterLegacy& operator=(const AlterLegacy&) = delete;

    Esito imposta(bool acceso) const
    {
        return cn_.esegui(acceso ? u"PRAGMA legacy_alter_table = ON"_s : u"PRAGMA legacy_alter_table = OFF"_s);
    }

private:
    Connessione cn_;
    bool prima_ = false;
};

struct OggettoSchema {
    QString tipo, nome, tabella, sql;
};

// True when `sql` names `nome` as a whole identifier (quoted, bracketed or bare), case aside.
bool nomina(const QString& sql, const QString& nome)
{
    const QRegularExpression re(u"(?<![A-Za-z0-9_])"_s + QRegularExpression::escape(nome) + u"(?![A-Za-z0-9_])"_s,
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// A name no object of the file has, for the table being built.
QString nomeLibero(const Connessione& cn, const QString& base)
{
    for (int n = 1;; ++n) {
        const QString nome = base + u"_ricostruita"_s + (n > 1 ? QString::number(n) : QString());
        auto rs = GetADOrs(u"SELECT 1 FROM %1.sqlite_master WHERE name = ? COLLATE NOCASE"_s.arg(cn.schema()), cn,
                           nullptr, {nome});
        if (!rs || rs->vuoto())
            return nome;
    }
}

using VerificaCopia = std::function<Esito(const QString& tabellaNuova)>;

// A stored CREATE INDEX, TRIGGER or VIEW made again in the connection's schema (the stored text names none).
QString nelloSchema(const QString& sql, const Connessione& cn)
{
    if (cn.schema() == u"main"_s)
        return sql;
    static const QRegularExpression testa(
        u"^(\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:INDEX|TRIGGER|VIEW)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto m = testa.match(sql);
    if (!m.hasMatch())
        return sql;
    return sql.left(m.capturedEnd(1)) + cn.schema() + u'.' + sql.mid(m.capturedEnd(1));
}

// The rebuild inside its savepoint, which the caller opens and closes.
Esito ricostruisci(const Connessione& cn, const TabellaFile& vecchia, const TabellaFile& nuova,
                   const VerificaCopia& verifica)
{
    // The indexes and triggers of the table, and the views that name it or name such a view, in the order
    // the file made them (a view can only be made after what it reads).
    auto rs =
        GetADOrs(u"SELECT type, name, tbl_name, sql FROM %1.sqlite_master "
                 "WHERE sql IS NOT NULL AND type IN ('index', 'trigger', 'view') ORDER BY rowid"_s.arg(cn.schema()),
                 cn);
    if (!rs)
        return rs.esito();
    QList<OggettoSchema> oggetti;
    for (int i = 0; i < rs->conteggio(); ++i) {
        const QVariantList& r = rs->riga(i);
        oggetti.append({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString()});
    }
    QList<OggettoSchema> daRifare;
    QStringList nominati = {vecchia.nome};
    for (bool aggiunto = true; aggiunto;) {
        aggiunto = false;
        for (const OggettoSchema& o : oggetti) {
            if (o.tipo != u"view"_s || nominati.contains(o.nome, Qt::CaseInsensitive))
                continue;
            if (std::any_of(nominati.cbegin(), nominati.cend(), [&](const QString& n) { return nomina(o.sql, n); })) {
                nominati << o.nome;
                aggiunto = true;
            }
        }
    }
    for (const OggettoSchema& o : oggetti)
        if (o.tipo == u"view"_s ? nominati.contains(o.nome, Qt::CaseInsensitive)
                                : o.tabella.compare(vecchia.nome, Qt::CaseInsensitive) == 0)
            daRifare << o;

    for (auto it = daRifare.crbegin(); it != daRifare.crend(); ++it)
        if (it->tipo == u"view"_s)
            if (Esito e = cn.esegui(u"DROP VIEW "_s + cn.oggetto(it->nome)); !e)
                return e;

    const QString temporanea = nomeLibero(cn, vecchia.nome);
    QStringList dichiarazioni, nomi;
    for (const ColonnaFile& c : nuova.colonne) {
        dichiarazioni << DichiarazioneColonna(c);
        nomi << virgolette(c.nome);
    }
    if (!nuova.chiave.isEmpty()) {
        QStringList k;
        for (const QString& c : nuova.chiave)
            k << virgolette(c);
        dichiarazioni << u"CONSTRAINT PrimaryKey PRIMARY KEY (%1)"_s.arg(k.join(u", "_s));
    }
    const QString elenco = nomi.join(u", "_s);
    const QStringList passi = {
        u"CREATE TABLE %1 (%2)"_s.arg(cn.oggetto(temporanea), dichiarazioni.join(u", "_s)),
        u"INSERT INTO %1 (%2) SELECT %2 FROM %3"_s.arg(cn.oggetto(temporanea), elenco, cn.oggetto(vecchia.nome))};
    for (const QString& sql : passi)
        if (Esito e = cn.esegui(sql); !e)
            return e;
    if (verifica)
        if (Esito e = verifica(temporanea); !e)
            return e;

    AlterLegacy legacy(cn);
    if (Esito e = legacy.imposta(true); !e)
        return e;
    for (const QString& sql : {u"DROP TABLE "_s + cn.oggetto(vecchia.nome),
                               u"ALTER TABLE %1 RENAME TO %2"_s.arg(cn.oggetto(temporanea), virgolette(vecchia.nome))})
        if (Esito e = cn.esegui(sql); !e)
            return e;
    // Indexes and triggers first: a view is made last, as it was.
    for (const QString& tipo : {u"index"_s, u"trigger"_s, u"view"_s})
        for (const OggettoSchema& o : daRifare)
            if (o.tipo == tipo)
                if (Esito e = cn.esegui(nelloSchema(o.sql, cn)); !e)
                    return e;
    return Esito::ok();
}

Esito ricostruisciConVerifica(const Connessione& cn, const TabellaFile& nuova, const VerificaCopia& verifica)
{
    auto letta = LeggiTabella(cn, nuova.nome);
    if (!letta)
        return letta.esito();
    if (!letta.valore())
        return nessunaTabella(nuova.nome);
    const TabellaFile& vecchia = *letta.valore();
    if (vecchia.colonne.size() != nuova.colonne.size())
        return Esito::errore(u"La ricostruzione di %1 deve mantenerne le colonne."_s.arg(vecchia.nome));
    for (qsizetype i = 0; i < vecchia.colonne.size(); ++i)
        if (vecchia.colonne.at(i).nome.compare(nuova.colonne.at(i).nome, Qt::CaseInsensitive) != 0)
            return Esito::errore(u"La ricostruzione di %1 deve mantenerne le colonne."_s.arg(vecchia.nome));
    for (const QString& c : nuova.chiave)
        if (vecchia.indice(c) < 0)
            return nessunaColonna(vecchia.nome, c);

    // A key column holding Null is refused, as the engine the archives came from refused it: copied into a
    // single INTEGER key it would silently become a new row number.
    if (!nuova.chiave.isEmpty()) {
        QStringList nulli;
        for (const QString& c : nuova.chiave)
            nulli << virgolette(c) + u" IS NULL"_s;
        auto rs =
            GetADOrs(u"SELECT count(*) FROM %1 WHERE %2"_s.arg(cn.oggetto(vecchia.nome), nulli.join(u" OR "_s)), cn);
        if (!rs)
            return rs.esito();
        if (rs->valore(0, 0).toInt() > 0)
            return Esito::errore(u"La chiave primaria di %1 non può contenere valori Null."_s.arg(vecchia.nome), 3058);
    }

    const QString savepoint = u"RicostruisciTabella"_s;
    if (Esito e = cn.esegui(u"SAVEPOINT "_s + savepoint); !e)
        return e;
    Esito esito = ricostruisci(cn, vecchia, nuova, verifica);
    if (!esito)
        // The error returned rolls back the enclosing transaction.
        (void)cn.esegui(u"ROLLBACK TO "_s + savepoint);
    if (Esito e = cn.esegui(u"RELEASE "_s + savepoint); !e && esito)
        esito = e;
    return esito;
}

Risultato<TabellaFile> tabellaEsistente(const Connessione& cn, const QString& tabella)
{
    auto letta = LeggiTabella(cn, tabella);
    if (!letta)
        return letta.esito();
    if (!letta.valore())
        return nessunaTabella(tabella);
    return *letta.valore();
}

} // namespace

std::optional<Catalogo::Tipo> TipoDaCodice(int codice)
{
    switch (codice) {
    case TipoShort: return Tipo::Short;
    case TipoLong: return Tipo::Long;
    case TipoSingle: return Tipo::Single;
    case TipoDouble: return Tipo::Double;
    case TipoData: return Tipo::Date;
    case TipoBit: return Tipo::Bit;
    case TipoByte: return Tipo::Byte;
    case TipoTesto: return Tipo::Text;
    case TipoMemo: return Tipo::Memo;
    default: return std::nullopt;
    }
}

int TabellaFile::indice(const QString& colonna) const
{
    for (qsizetype i = 0; i < colonne.size(); ++i)
        if (colonne.at(i).nome.compare(colonna, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

namespace {

// A default as table_info reports it: a literal stays as it is, an expression loses its parentheses there and
// gets them back.
QString testoPredefinito(const QString& sql)
{
    static const QRegularExpression letterale(
        u"^(?:[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?|'(?:[^']|'')*'|[xX]'[0-9A-Fa-f]*'"
        "|NULL|TRUE|FALSE|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return letterale.match(sql).hasMatch() ? sql : u"("_s + sql + u")"_s;
}

} // namespace

QString DichiarazioneColonna(const ColonnaFile& c)
{
    QString d = virgolette(c.nome) + u' ' + (c.tipo ? Catalogo::TipoSql(*c.tipo, c.dimensione) : c.tipoDichiarato);
    if (c.obbligatoria)
        d += u" NOT NULL"_s;
    if (!c.predefinito.isNull())
        d += u" DEFAULT "_s + testoPredefinito(c.predefinito.toString());
    return d.trimmed();
}

Risultato<std::optional<TabellaFile>> LeggiTabella(const Connessione& cn, const QString& tabella)
{
    auto nome = GetADOrs(
        u"SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s.arg(cn.schema()), cn,
        nullptr, {tabella});
    if (!nome)
        return nome.esito();
    if (nome->vuoto())
        return std::optional<TabellaFile>{};
    TabellaFile t;
    t.nome = nome->valore(0, 0).toString();
    auto info = GetADOrs(u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?) ORDER BY cid"_s,
                         cn, nullptr, {t.nome, cn.schema()});
    if (!info)
        return info.esito();
    QList<QPair<int, QString>> chiave;
    for (int i = 0; i < info->conteggio(); ++i) {
        const QVariantList& r = info->riga(i);
        ColonnaFile c;
        c.nome = r.at(0).toString();
        c.tipoDichiarato = r.at(1).toString();
        c.tipo = tipoDichiarato(c.tipoDichiarato, c.dimensione);
        c.obbligatoria = r.at(2).toInt() != 0;
        c.predefinito = r.at(3).isNull() ? QVariant() : QVariant(r.at(3).toString());
        c.posizioneChiave = r.at(4).toInt();
        if (c.posizioneChiave > 0)
            chiave.append({c.posizioneChiave, c.nome});
        t.colonne.append(c);
    }
    std::sort(chiave.begin(), chiave.end());
    for (const auto& k : chiave)
        t.chiave << k.second;
    return std::optional<TabellaFile>(t);
}

Esito RicostruisciTabella(const Connessione& cn, const TabellaFile& nuova)
{
    return ricostruisciConVerifica(cn, nuova, {});
}

Esito AggiungiColonna(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo, int dimensione,
                      bool nullable, const QVariant& predefinito, bool /*zeroLength*/)
{
    const auto tipoCatalogo = TipoDaCodice(tipo);
    if (!tipoCatalogo)
        return Esito::errore(u"Tipo di colonna non previsto: %1"_s.arg(tipo));
    if (tipoCatalogo == Tipo::Text && (dimensione < 1 || dimensione > 255))
        return Esito::errore(u"Dimensione non valida per la colonna %1: %2"_s.arg(colonna).arg(dimensione));
    // Most calls find the column in place (every run repeats the general blocks): read that column alone.
    {
        auto c = GetADOrs(
            u"SELECT p.type FROM %1.sqlite_master AS m, pragma_table_info(m.name, ?) AS p "
            u"WHERE m.type = 'table' AND m.name = ? COLLATE NOCASE AND p.name = ? COLLATE NOCASE"_s.arg(cn.schema()),
            cn, nullptr, {cn.schema(), tabella, colonna});
        if (!c)
            return c.esito();
        if (!c->vuoto()) {
            int presente = 0;
            if (tipoCatalogo != Tipo::Text || tipoDichiarato(c->valore(0, 0).toString(), presente) != Tipo::Text
                || dimensione <= presente)
                return Esito::ok();
        }
    }
    auto t = tabellaEsistente(cn, tabella);
    if (!t)
        return t.esito();
    const int i = t->indice(colonna);
    if (i < 0) {
        ColonnaFile c;
        c.nome = colonna;
        c.tipo = tipoCatalogo;
        c.dimensione = tipoCatalogo == Tipo::Text ? dimensione : 0;
        c.obbligatoria = !nullable;
        if (predefinito.isValid() && !predefinito.isNull())
            c.predefinito = Catalogo::LetteraleSql(predefinito);
        return cn.esegui(u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(cn.oggetto(t->nome), DichiarazioneColonna(c)));
    }
    // Only a wider text: a repeated older step must not cut stored values, nor turn a number into text.
    ColonnaFile& esistente = t->colonne[i];
    if (tipoCatalogo != Tipo::Text || esistente.tipo != Tipo::Text || dimensione <= esistente.dimensione)
        return Esito::ok();
    esistente.dimensione = dimensione;
    return RicostruisciTabella(cn, *t);
}

Esito CreaTabella(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo, int dimensione,
                  const QVariant& predefinito, bool zeroLength)
{
    auto letta = LeggiTabella(cn, tabella);
    if (!letta)
        return letta.esito();
    if (letta.valore())
        return AggiungiColonna(cn, letta.valore()->nome, colonna, tipo, dimensione, true, predefinito, zeroLength);
    const auto tipoCatalogo = TipoDaCodice(tipo);
    if (!tipoCatalogo)
        return Esito::errore(u"Tipo di colonna non previsto: %1"_s.arg(tipo));
    if (tipoCatalogo == Tipo::Text && (dimensione < 1 || dimensione > 255))
        return Esito::errore(u"Dimensione non valida per la colonna %1: %2"_s.arg(colonna).arg(dimensione));
    ColonnaFile c;
    c.nome = colonna;
    c.tipo = tipoCatalogo;
    c.dimensione = tipoCatalogo == Tipo::Text ? dimensione : 0;
    if (predefinito.isValid() && !predefinito.isNull())
        c.predefinito = Catalogo::LetteraleSql(predefinito);
    return cn.esegui(u"CREATE TABLE %1 (%2)"_s.arg(cn.oggetto(tabella), DichiarazioneColonna(c)));
}

Risultato<bool> CreaChiavePrimaria(const Connessione& cn, const QString& tabella, const QStringList& colonne)
{
    auto letta = LeggiTabella(cn, tabella);
    if (!letta)
        return letta.esito();
    if (!letta.valore())
        return false;
    TabellaFile t = *letta.valore();
    if (colonne.isEmpty())
        return Esito::errore(u"La chiave di %1 non ha colonne."_s.arg(t.nome));
    QStringList chiave;
    for (const QString& c : colonne) {
        const int i = t.indice(c);
        if (i < 0)
            return nessunaColonna(t.nome, c);
        chiave << t.colonne.at(i).nome;
    }
    // SQLite keeps no key name: the same columns in the same order are the same key, and rebuilding at
    // every start would copy big tables for nothing.
    if (chiave == t.chiave)
        return true;
    t.chiave = chiave;
    if (Esito e = RicostruisciTabella(cn, t); !e)
        return e;
    return true;
}

Esito EliminaChiavePrimaria(const Connessione& cn, const QString& tabella)
{
    auto t = tabellaEsistente(cn, tabella);
    if (!t)
        return t.esito();
    if (t->chiave.isEmpty())
        return Esito::ok();
    t->chiave.clear();
    return RicostruisciTabella(cn, *t);
}

Risultato<bool> HaChiavePrimaria(const Connessione& cn, const QString& tabella)
{
    auto t = tabellaEsistente(cn, tabella);
    if (!t)
        return t.esito();
    return !t->chiave.isEmpty();
}

Esito ConvertiColonnaLong(const Connessione& cn, const QString& tabella, const QString& colonna, int tipo)
{
    if (tipo != TipoLong)
        return Esito::ok();
    auto t = tabellaEsistente(cn, tabella);
    if (!t)
        return t.esito();
    const int i = t->indice(colonna);
    if (i < 0 || t->colonne.at(i).tipo == Tipo::Long)
        return Esito::ok();
    ColonnaFile& c = t->colonne[i];
    c.tipo = Tipo::Long;
    c.dimensione = 0;
    c.tipoDichiarato = Catalogo::TipoSql(Tipo::Long, 0);
    // The copy turns every whole number (also "12" and 12.0) into an integer; anything left of another kind,
    // or out of the long range, refuses the conversion and the table stays as it was.
    const QString nome = c.nome;
    return ricostruisciConVerifica(cn, *t, [&](const QString& nuova) {
        auto rs =
            GetADOrs(u"SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND (typeof(%2) <> 'integer' "
                     "OR %2 < ? OR %2 > ?)"_s.arg(cn.oggetto(nuova), virgolette(nome)),
                     cn, nullptr,
                     {qlonglong(std::numeric_limits<qint32>::min()), qlonglong(std::numeric_limits<qint32>::max())});
        if (!rs)
            return rs.esito();
        if (rs->valore(0, 0).toInt() > 0)
            return Esito::errore(u"Conversione impossibile: la colonna %1 di %2 contiene valori che non sono numeri "
                                 "interi lunghi."_s.arg(nome, t->nome),
                                 3421);
        return Esito::ok();
    });
}

} // namespace SchemaArchivio
