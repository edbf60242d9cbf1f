/*
 * Reads and writes duplication schemas: one head row per name in TabDupliche and one line per
 * saved table in TabDuplicheDett, numbered by Nuri within the schema's ID. Every value is bound as
 * a parameter. IdSchema returns 0 for an unknown name, and SalvaSchema uses that to decide whether
 * to create a head row or add lines to an existing one. SalvaSchema and EliminaSchema run their
 * statements inside a Transazione and reach the commit only when every statement has succeeded.
 * RigheSchema reads the lines back in Nuri order for the run by schema.
 */
#include "duplication/SchemiDuplicazione.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace Duplicazione {

namespace {

// A value that is not present becomes an empty string, so every column read here yields a QString
// whatever the row holds.
QString testo(const Valore& v) { return v.presente() ? v.toString() : QString(); }

} // namespace

// The text is trimmed before it is cut, so "  Paghe mensili del personale " becomes "Paghe mensili
// d".
QString NomeSchema(const QString& testoCombo) { return testoCombo.trimmed().left(15); }

Risultato<int> IdSchema(const Connessione& cn, const QString& nome)
{
    Risultato<Recordset> rs = GetADOrs(u"SELECT ID FROM TabDupliche WHERE Versione = ?"_s, cn, nullptr, {nome});
    if (!rs)
        return rs.esito();
    // Only the first row's ID is read, and an empty result gives 0, which SalvaSchema takes to
    // mean there is no schema of that name yet.
    return rs->fine() ? 0 : (*rs)[u"ID"_s].toInt();
}

Risultato<std::optional<TestiSchema>> LeggiSchema(const Connessione& cn, const QString& nome)
{
    Risultato<Recordset> rs = GetADOrs(u"SELECT * FROM TabDupliche WHERE Versione = ?"_s, cn, nullptr, {nome});
    if (!rs)
        return rs.esito();
    // A missing schema comes back as an empty optional, while a failed query comes back as the
    // query's Esito, so callers can tell the two apart.
    if (rs->fine())
        return std::optional<TestiSchema>();
    return std::optional<TestiSchema>(TestiSchema{testo((*rs)[u"Allegato"_s]), testo((*rs)[u"Descrizione"_s])});
}

Risultato<QStringList> ElencoSchemi(const Connessione& cn)
{
    Risultato<Recordset> rs = GetADOrs(u"SELECT * FROM TabDupliche ORDER BY ID DESC"_s, cn);
    if (!rs)
        return rs.esito();
    QStringList nomi;
    for (rs->primo(); !rs->fine(); rs->prossimo())
        nomi << testo((*rs)[u"Versione"_s]);
    return nomi;
}

Risultato<QList<int>> SalvaSchema(const Connessione& cn, const QString& nome, const QString& allegato,
                                  const QString& descrizione, const SceltaDuplicazione& scelta, const Limiti& limiti)
{
    Transazione transazione(cn);
    if (!transazione.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione."_s);
    // An existing ID is reused, so saving under a name that is already taken appends lines to that
    // schema instead of replacing them.
    Risultato<int> id = IdSchema(cn, nome);
    if (!id)
        return id.esito();
    if (*id == 0) {
        // The highest ID of both tables: lines left behind by an older delete never join a new schema.
        Risultato<Recordset> rs = GetADOrs(u"SELECT max(m) AS m FROM (SELECT max(ID) AS m FROM TabDupliche "
                                           "UNION ALL SELECT max(ID) FROM TabDuplicheDett)"_s,
                                           cn);
        if (!rs)
            return rs.esito();
        *id = (rs->fine() ? 0 : (*rs)[u"m"_s].toInt()) + 1;
        // Attachment and description are trimmed before they are stored; the name is stored as
        // passed. With highest IDs of 3 and 5 in the two tables, the new schema gets 6.
        if (const Esito e =
                cn.esegui(u"INSERT INTO TabDupliche (ID, Versione, Allegato, Descrizione) VALUES (?, ?, ?, ?)"_s,
                          {*id, nome, allegato.trimmed(), descrizione.trimmed()});
            !e)
            return e;
    }
    Risultato<Recordset> rs =
        GetADOrs(u"SELECT max(nuri) as m FROM TabDuplicheDett WHERE ID = ?"_s, cn, nullptr, {*id});
    if (!rs)
        return rs.esito();
    // New lines continue after the schema's highest Nuri, so a schema whose lines run up to 4 gets
    // its next line as 5.
    int nuri = (rs->fine() ? 0 : (*rs)[u"m"_s].toInt()) + 1;

    QList<int> escluse;
    // Nuri grows only after a line has been written, so tables that are unticked or left out leave
    // no gap in the numbering.
    for (int i = 0; i < NumeroTabelle; ++i) {
        if (!scelta.spuntate[i])
            continue;
        const IntervalliTabella& r = scelta.intervalli[i];
        Esito e;
        // Tables 16, 17 and 22 have no range, so they are saved without testing anything.
        if (i == 16 || i == 17 || i == 22) {
            e = cn.esegui(u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella) VALUES (?, ?, ?)"_s, {*id, nuri, i});
        } else if (!IntervalloValidoSchema(limiti, VoceLimiti(i), r.da, r.a)) {
            escluse << i;
            continue;
        } else if (i >= 4 && i <= 6) {
            // For tables 4 to 6 the first range is saved even when the second range fails its own
            // test; in that case D2 and A2 are stored as empty texts.
            const bool secondo = IntervalloValidoSchema(limiti, VoceLimiti(i, true), r.da2, r.a2);
            e = cn.esegui(
                u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1, D2, A2) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {*id, nuri, i, r.da, r.a, secondo ? r.da2 : QString(u""_s), secondo ? r.a2 : QString(u""_s)});
        } else if (i == 11) {
            // The protected flag is stored as 1 or 0.
            e = cn.esegui(
                u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1, Protette) VALUES (?, ?, ?, ?, ?, ?)"_s,
                {*id, nuri, i, r.da, r.a, Valore(r.protette).toBool() ? 1 : 0});
        } else {
            e = cn.esegui(u"INSERT INTO TabDuplicheDett (ID, Nuri, Tabella, D1, A1) VALUES (?, ?, ?, ?, ?)"_s,
                          {*id, nuri, i, r.da, r.a});
        }
        // The first failing insert returns before the commit, so a partly written schema is never
        // committed.
        if (!e)
            return e;
        ++nuri;
    }
    if (const Esito e = transazione.commit(); !e)
        return e;
    return escluse;
}

Esito EliminaSchema(const Connessione& cn, int id)
{
    Transazione transazione(cn);
    if (!transazione.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione."_s);
    // No row count is checked, so an ID that has no rows still ends in a successful commit.
    if (const Esito e = cn.esegui(u"DELETE FROM TabDuplicheDett WHERE ID = ?"_s, {id}); !e)
        return e;
    if (const Esito e = cn.esegui(u"DELETE FROM TabDupliche WHERE ID = ?"_s, {id}); !e)
        return e;
    return transazione.commit();
}

Risultato<QList<RigaSchema>> RigheSchema(const Connessione& cn, int id)
{
    Risultato<Recordset> rs =
        GetADOrs(u"SELECT * FROM TabDuplicheDett WHERE ID = ? ORDER BY Nuri"_s, cn, nullptr, {id});
    if (!rs)
        return rs.esito();
    QList<RigaSchema> righe;
    for (rs->primo(); !rs->fine(); rs->prossimo()) {
        RigaSchema r;
        const Valore tabella = (*rs)[u"Tabella"_s];
        // A null Tabella becomes -1, the same as RigaSchema's default, so callers can skip a line
        // that has no table.
        r.tabella = tabella.presente() ? tabella.toInt() : -1;
        r.intervalli.da = testo((*rs)[u"D1"_s]);
        r.intervalli.a = testo((*rs)[u"A1"_s]);
        r.intervalli.da2 = testo((*rs)[u"D2"_s]);
        r.intervalli.a2 = testo((*rs)[u"A2"_s]);
        const Valore protette = (*rs)[u"Protette"_s];
        r.intervalli.protette = protette.presente() && protette.toBool();
        righe << r;
    }
    return righe;
}

QString DocumentoAllegato(const QString& cartellaProgramma, const QString& allegato)
{
    const QString nome = allegato.trimmed();
    // An empty name, or one that could leave the folder, gives an empty path. "Guida" gives
    // "<cartella>/Duplicazioni/Guida.pdf".
    if (nome.isEmpty() || nome.contains(u'/') || nome.contains(u'\\') || nome.contains(u".."_s))
        return {};
    return QDir(cartellaProgramma).filePath(u"Duplicazioni/"_s + nome + u".pdf"_s);
}

QString RigaNonSalvate(const QList<int>& tabelle)
{
    // For example, {3, 11} gives "Tabelle non salvate (intervallo non valido): Tabella Date,
    // Sistema di Calcolo".
    return tabelle.isEmpty() ? QString() : u"Tabelle non salvate (intervallo non valido): "_s + Didascalie(tabelle);
}

} // namespace Duplicazione
