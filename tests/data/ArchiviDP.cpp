/*
 * Builds the small test databases from the table catalogue and fills them row by row. Every failed
 * statement becomes a std::runtime_error carrying its SQL text. crea replaces the file and makes
 * the listed tables inside one transaction. It throws if the catalogue lacks the database or any
 * of the tables. The other helpers then add workers and field values through the returned
 * connection.
 */
#include "ArchiviDP.h"

#include "data/TabelleDP.h"
#include "schema/Catalogo.h"
#include "support/ArchivioNuovo.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ArchiviDP {

void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri)
{
    const Esito e = cn.esegui(sql, parametri);
    if (!e)
        throw std::runtime_error((sql + u": "_s + e.descrizione()).toStdString());
}

Connessione crea(const QString& percorso, const QString& database, const QStringList& tabelle)
{
    Connessione cn = NuovoArchivioProva(percorso);
    const Catalogo::Database* db = Catalogo::TrovaDatabase(database);
    Transazione tr(cn);
    for (const QString& nome : tabelle) {
        // An unknown database leaves db null, which is reported the same way as a missing table.
        const Catalogo::Tabella* t = db ? db->tabella(nome) : nullptr;
        if (!t)
            throw std::runtime_error("table missing from the catalogue");
        esegui(cn, Catalogo::SqlCreaTabella(*t));
    }
    if (!tr.commit())
        throw std::runtime_error("cannot create the tables");
    return cn;
}

Connessione creaArchivio05(const QString& percorso)
{
    QStringList tabelle = {u"CodiciDP"_s, u"DateDP"_s};
    for (int i = 1; i <= 10; ++i)
        tabelle << u"NumDP%1"_s.arg(i, 2, 10, QLatin1Char('0'));
    return crea(percorso, u"TirvoGen5.mdb"_s, tabelle);
}

Connessione creaArchivio04(const QString& percorso)
{
    return crea(percorso, u"TirvoGen4.mdb"_s, {u"AnaDP"_s, u"CampiDP"_s, u"TabOrdEla"_s});
}

void dipendente(const Connessione& cn04, int codice, const QVariant& cognome, const QVariant& nome, bool elaborato)
{
    // An invalid QVariant becomes a null QVariant of string type, so the column receives Null.
    const auto nullo = [](const QVariant& v) { return v.isValid() ? v : QVariant(QMetaType::fromType<QString>()); };
    esegui(cn04, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Flst) VALUES (?, ?, ?, ?)"_s,
           {codice, nullo(cognome), nullo(nome), elaborato});
}

void campo(const Connessione& cn05, int codice, int dp, const QVariant& valore)
{
    const QString tabella = TabellaCampoDP(dp);
    if (tabella.isEmpty())
        throw std::runtime_error("no such data field");
    // Table and column names are built into the text because parameters bind only values. Like
    // dipendente, the UPDATE binds a null string QVariant when the value is invalid.
    esegui(cn05, u"INSERT OR IGNORE INTO %1 (CodDipendente) VALUES (?)"_s.arg(tabella), {codice});
    esegui(cn05, u"UPDATE %1 SET DP%2 = ? WHERE CodDipendente = ?"_s.arg(tabella).arg(dp),
           {valore.isValid() ? valore : QVariant(QMetaType::fromType<QString>()), codice});
}

} // namespace ArchiviDP
