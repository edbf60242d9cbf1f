/*
 * Builds the small test archives from the table catalogue and fills them one row at a time. Each
 * create function opens a new file, runs the catalogue's CREATE TABLE statement for every table it
 * needs, and closes the file. Every statement goes through esegui, which turns a failed Esito into
 * a std::runtime_error carrying the SQL and the error text, so a setup error stops the caller. The
 * insert helpers work on a connection the caller already has open and pass every value as a bound
 * parameter.
 */
#include "ArchiviProva.h"

#include "schema/Catalogo.h"
#include "support/ArchivioNuovo.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ArchiviProva {

namespace {

Connessione nuovoFile(const QString& percorso) { return NuovoArchivioProva(percorso); }

void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {})
{
    const Esito e = cn.esegui(sql, parametri);
    if (!e)
        throw std::runtime_error((sql + u": "_s + e.descrizione()).toStdString());
}

// The table as the catalogue defines it for the archive's template (without its seed rows).
QString tabella(int archivio, const QString& nome)
{
    // Throws when the archive's template or the named table is missing from the catalogue, so a
    // misspelt name stops the setup instead of leaving the file without that table.
    const Catalogo::Database* db = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(archivio));
    const Catalogo::Tabella* t = db ? db->tabella(nome) : nullptr;
    if (!t)
        throw std::runtime_error("table missing from the catalogue");
    return Catalogo::SqlCreaTabella(*t);
}

// Pads the day to two digits: 3 gives "g03" and 17 gives "g17".
QString giorno(int g) { return u"g%1"_s.arg(g, 2, 10, QChar(u'0')); }

} // namespace

void creaArchivio04(const QString& percorso)
{
    Connessione cn = nuovoFile(percorso);
    esegui(cn, tabella(4, u"TabCauPre"_s));
    esegui(cn, tabella(4, u"AusMeseTab"_s));
    cn.chiudi();
}

void creaArchivio09(const QString& percorso)
{
    Connessione cn = nuovoFile(percorso);
    esegui(cn, tabella(9, u"GesPresenzeLU"_s));
    cn.chiudi();
}

void inserisci(const Connessione& cn, const Causale& c)
{
    // An invalid QVariant is replaced by a null int, so a Causale with vmor left unset stores Null
    // in Vmor, while vmor = 0 stores 0.
    const auto nullo = [](const QVariant& v) { return v.isValid() ? v : QVariant(QMetaType::fromType<int>()); };
    esegui(cn,
           u"INSERT INTO TabCauPre (Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
           {c.codi, c.codExt, c.caus, nullo(c.vmor), nullo(c.vmgg), c.cagg, c.ope, c.blocco});
}

void inserisciRiga(const Connessione& cn, const QString& peri, int dipendente, int codi,
                   const QMap<int, QVariant>& giorni, double tvmor, double tvmgg)
{
    QString colonne = u"Peri, CodDipendente, Codi, tVmor, tVmgg"_s;
    QString segnaposto = u"?, ?, ?, ?, ?"_s;
    QVariantList valori{peri, dipendente, codi, tvmor, tvmgg};
    // QMap walks its keys in ascending order, so the day columns follow the days. For example,
    // giorni {{1, "8"}} gives the columns "Peri, CodDipendente, Codi, tVmor, tVmgg, g01" and six
    // placeholders.
    for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
        colonne += u", "_s + giorno(it.key());
        segnaposto += u", ?"_s;
        valori << it.value();
    }
    // Only the column names are spliced into the SQL; every value is bound. A day outside 1..31
    // names a column the table lacks, and esegui then throws.
    esegui(cn, u"INSERT INTO GesPresenzeLU ("_s + colonne + u") VALUES ("_s + segnaposto + u')', valori);
}

} // namespace ArchiviProva
