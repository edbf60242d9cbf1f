#include "ArchiviProva.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ArchiviProva {

namespace {

Connessione nuovoFile(const QString& percorso)
{
    QFile::remove(percorso);
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot create the archive file");
    f.close();
    Errore err;
    Connessione cn = ApriConnessione(percorso, &err);
    if (!cn.aperta())
        throw std::runtime_error(err.descrizione.toStdString());
    return cn;
}

void esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri = {})
{
    const Esito e = cn.esegui(sql, parametri);
    if (!e)
        throw std::runtime_error((sql + u": "_s + e.descrizione()).toStdString());
}

QString giorno(int g) { return u"g%1"_s.arg(g, 2, 10, QChar(u'0')); }

} // namespace

void creaArchivio04(const QString& percorso)
{
    Connessione cn = nuovoFile(percorso);
    esegui(cn, u"CREATE TABLE TabCauPre (Codi INTEGER NOT NULL DEFAULT 0, CodExt VARCHAR(15) COLLATE NOCASE, "
               "Caus VARCHAR(25) COLLATE NOCASE, Vmor INTEGER, Vmgg INTEGER, cagg VARCHAR(7) COLLATE NOCASE, "
               "Ope VARCHAR(1) COLLATE NOCASE, Blocco INTEGER DEFAULT 0, Stampa VARCHAR(1) COLLATE NOCASE, "
               "Tipo VARCHAR(1) COLLATE NOCASE, Evento INTEGER DEFAULT 0, "
               "CONSTRAINT PrimaryKey PRIMARY KEY (Codi))"_s);
    esegui(cn, u"CREATE TABLE AusMeseTab (dat1 VARCHAR(10) COLLATE NOCASE, dat2 VARCHAR(10) COLLATE NOCASE)"_s);
    cn.chiudi();
}

void creaArchivio09(const QString& percorso)
{
    Connessione cn = nuovoFile(percorso);
    QStringList giorni;
    for (int g = 1; g <= 31; ++g)
        giorni << giorno(g) + u" VARCHAR(5) COLLATE NOCASE"_s;
    esegui(cn, u"CREATE TABLE GesPresenzeLU (Peri VARCHAR(7) COLLATE NOCASE NOT NULL, Codi INTEGER NOT NULL DEFAULT 0, "
               "CodDipendente INTEGER NOT NULL DEFAULT 0, Cofi VARCHAR(16) COLLATE NOCASE, tVmor FLOAT DEFAULT 0, "
               "tVmgg FLOAT DEFAULT 0, "_s
                   + giorni.join(u", "_s)
                   + u", Blocco BOOLEAN NOT NULL DEFAULT 0, "
                     "CONSTRAINT PrimaryKey PRIMARY KEY (Peri, CodDipendente, Codi))"_s);
    cn.chiudi();
}

void inserisci(const Connessione& cn, const Causale& c)
{
    const auto nullo = [](const QVariant& v) { return v.isValid() ? v : QVariant(QMetaType::fromType<int>()); };
    esegui(cn, u"INSERT INTO TabCauPre (Codi, CodExt, Caus, Vmor, Vmgg, cagg, Ope, Blocco) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
           {c.codi, c.codExt, c.caus, nullo(c.vmor), nullo(c.vmgg), c.cagg, c.ope, c.blocco});
}

void inserisciRiga(const Connessione& cn, const QString& peri, int dipendente, int codi,
                   const QMap<int, QVariant>& giorni, double tvmor, double tvmgg)
{
    QString colonne = u"Peri, CodDipendente, Codi, tVmor, tVmgg"_s;
    QString segnaposto = u"?, ?, ?, ?, ?"_s;
    QVariantList valori{peri, dipendente, codi, tvmor, tvmgg};
    for (auto it = giorni.cbegin(); it != giorni.cend(); ++it) {
        colonne += u", "_s + giorno(it.key());
        segnaposto += u", ?"_s;
        valori << it.value();
    }
    esegui(cn, u"INSERT INTO GesPresenzeLU ("_s + colonne + u") VALUES ("_s + segnaposto + u')', valori);
}

} // namespace ArchiviProva
