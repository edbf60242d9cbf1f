/*
 * Creates and deletes a worker's record across archives 04, 05 and 07, plus archive 08's results
 * when present. It works through one connection on archive 04 with the other archives attached, so
 * each operation is a single transaction. Creation writes the AnaDP row and one row for the code
 * in each table of TabelleScheda. If the code turns out to be taken under the write lock, it
 * returns the next free code instead, and CreazioneDipendente asks the user to accept it and
 * retries. Deletion removes the code's rows from the same tables, from AnaDP and, when archive 08
 * is attached, from TabRisultati.
 */
#include "masterdata/SchedaPercipiente.h"

#include "data/Utilita.h"
#include "masterdata/CodiciLiberi.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"
#include "schema/SerieColonne.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The other archives join the connection on archive 04 under these names.
QString alias(int archivio) { return u"a%1"_s.arg(archivio, 2, 10, QLatin1Char('0')); }

// One connection on archive 04 with archives 05 and 07 (and 08 when asked and present) attached, so that one
// transaction covers every file. The attached names are released with the connection.
Risultato<Connessione> apriArchivi(bool conArchivio08, bool* con08 = nullptr)
{
    Errore errore;
    const Connessione cn = ApriConnessione(PathARC04, &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    const QList<std::pair<int, QString>> altri = {{5, PathARC05}, {7, PathARC07}};
    for (const auto& [numero, percorso] : altri)
        if (Esito e = cn.attacca(percorso, alias(numero)); !e)
            return e;
    // Archive 08 is optional: with no path set or no file there, it is simply not attached and
    // con08 reports false, so the deletion skips TabRisultati rather than failing.
    const bool allega08 = conArchivio08 && !PathARC08.isEmpty() && Esiste(PathARC08);
    if (allega08)
        if (Esito e = cn.attacca(PathARC08, alias(8)); !e)
            return e;
    if (con08)
        *con08 = allega08;
    return cn;
}

// For example, the archive-5 table CodiciDP is reached as a05.CodiciDP on this connection.
QString tabellaDi(const TabellaScheda& t) { return alias(t.archivio) + u'.' + t.nome; }

// The first code after `codice` that no worker has, going round to the lowest; 0 when every code is taken.
Risultato<qint64> codiceSuccessivoLibero(const Connessione& cn, qint64 codice)
{
    // Only codes from 1 to UltimoCodicePercipiente are read; with codes 3 and 4 taken and codice
    // 3, the first loop below returns 5.
    const auto rs = GetADOrs(u"SELECT CodDipendente FROM AnaDP WHERE CodDipendente BETWEEN 1 AND ? "
                             "ORDER BY CodDipendente"_s,
                             cn, nullptr, {UltimoCodicePercipiente});
    if (!rs)
        return rs.esito();
    QSet<qint64> presi;
    for (int r = 0; r < rs->conteggio(); ++r)
        presi.insert(rs->valore(r, 0).toLongLong());
    for (qint64 c = codice + 1; c <= UltimoCodicePercipiente; ++c)
        if (!presi.contains(c))
            return c;
    // The wrap-around ends at codice, which the caller just found taken, so every code in the
    // range is tried once.
    for (qint64 c = 1; c <= std::min<qint64>(codice, UltimoCodicePercipiente); ++c)
        if (!presi.contains(c))
            return c;
    return qint64{0};
}

EsitoCreazione scriviScheda(const Connessione& cn, qint64 codice, const QString& utente, const QDate& oggi)
{
    // The write lock of the three archives first: the code checked here stays free until the commit.
    Transazione transazione(cn, TipoTransazione::Immediata);
    if (!transazione.iniziata())
        return {Esito::errore(transazione.erroreInizio())};
    const auto preso = GetADOrs(u"SELECT COUNT(*) FROM AnaDP WHERE CodDipendente = ?"_s, cn, nullptr, {codice});
    if (!preso)
        return {preso.esito()};
    if (preso->valore(0, 0).toLongLong() > 0) {
        // Another clerk created it since it was picked.
        const auto libero = codiceSuccessivoLibero(cn, codice);
        if (!libero)
            return {libero.esito()};
        // Success with occupato set and the proposed code, 0 when none is free; nothing was
        // inserted and no commit is made.
        return {Esito::ok(), true, *libero};
    }
    // Each insert must add exactly one row; any other count becomes an error quoting the
    // statement, and the caller returns before the commit.
    const auto inserisci = [&](const QString& sql, const QVariantList& parametri) -> Esito {
        qint64 righe = 0;
        if (Esito e = cn.esegui(sql, parametri, &righe); !e)
            return e;
        if (righe != 1)
            return Esito::errore(u"Nessuna riga inserita: %1"_s.arg(sql));
        return {};
    };
    if (Esito e = inserisci(u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, s08, d10) VALUES (?, ?, ?, ?, ?)"_s,
                            {codice, u""_s, u""_s, utente, oggi});
        !e)
        return {e};
    // Every other table of the record gets a row holding only the code.
    for (const TabellaScheda& t : TabelleScheda())
        if (Esito e = inserisci(u"INSERT INTO %1 (CodDipendente) VALUES (?)"_s.arg(tabellaDi(t)), {codice}); !e)
            return {e};
    return {transazione.commit()};
}

Esito cancellaScheda(const Connessione& cn, qint64 codice, bool con08)
{
    Transazione transazione(cn, TipoTransazione::Immediata);
    if (!transazione.iniziata())
        return Esito::errore(transazione.erroreInizio());
    QStringList tabelle;
    for (const TabellaScheda& t : TabelleScheda())
        tabelle << tabellaDi(t);
    tabelle << u"AnaDP"_s;
    if (con08)
        tabelle << alias(8) + u".TabRisultati"_s;
    // Row counts are not checked here: a table that has no row for the code is no error.
    for (const QString& tabella : std::as_const(tabelle))
        if (Esito e = cn.esegui(u"DELETE FROM %1 WHERE CodDipendente = ?"_s.arg(tabella), {codice}); !e)
            return e;
    return transazione.commit();
}

} // namespace

const QList<TabellaScheda>& TabelleScheda()
{
    // Built once on first use: CodiciDP and DateDP, then for i from 1 to 10 a field table from
    // 300+170i (470 up to 2000) in archive 05 and a variable table from 100i (100 up to 1000) in
    // archive 07, 22 tables in all.
    static const QList<TabellaScheda> tabelle = [] {
        QList<TabellaScheda> t{{u"CodiciDP"_s, 5}, {u"DateDP"_s, 5}};
        for (int i = 1; i <= 10; ++i) {
            t << TabellaScheda{SerieColonne::TabellaCampoDP(300 + 170 * i), 5};
            t << TabellaScheda{SerieColonne::TabellaVariabile(100 * i), 7};
        }
        return t;
    }();
    return tabelle;
}

EsitoCreazione CreaSchedaPercipiente(qint64 codice, const QString& utente, const QDate& oggi)
{
    const auto cn = apriArchivi(false);
    if (!cn)
        return {cn.esito()};
    return scriviScheda(*cn, codice, utente, oggi);
}

Esito EliminaSchedaPercipiente(qint64 codice)
{
    bool con08 = false;
    const auto cn = apriArchivi(true, &con08);
    if (!cn)
        return cn.esito();
    return cancellaScheda(*cn, codice, con08);
}

qint64 CreazioneDipendente(const SceltaNuovoCodice& scelta)
{
    // With no chooser, or a returned code below 1, the call ends with 0 and writes nothing.
    qint64 codice = scelta ? scelta() : 0;
    if (codice < 1)
        return 0;
    for (;;) {
        EsitoCreazione creazione;
        {
            Clessidra clessidra;
            creazione = CreaSchedaPercipiente(codice, NomeUtenteWindows(), Servizi::orologio().oggi());
        }
        // A taken code with a proposal asks the user to accept it; Ok retries with the proposed
        // code, which may in turn be taken again, and Annulla returns 0.
        if (creazione.esito && creazione.occupato && creazione.proposto > 0) {
            // The picker holds no lock while it is open: another clerk may create the same code meanwhile.
            const QString testo =
                u"Il codice %1 è stato appena assegnato da un altro utente: si propone il codice %2."_s.arg(
                    Vb::Format(static_cast<double>(codice), u"00000"_s),
                    Vb::Format(static_cast<double>(creazione.proposto), u"00000"_s));
            if (Servizi::messaggi().domanda(testo, Servizi::Pulsanti::OkAnnulla, {}, Servizi::Icona::Avviso)
                != Servizi::Risposta::Ok)
                return 0;
            codice = creazione.proposto;
            continue;
        }
        // A failure, or a taken code with no free one left (proposto 0), shows the error when
        // there is one, then the warning and the status text.
        if (!creazione.esito || creazione.occupato) {
            if (!creazione.esito)
                MostraErrore(0, creazione.esito.errore());
            const QString testo = u"Creazione dipendente %1 non eseguita!!!"_s.arg(codice);
            Servizi::messaggi().avviso(testo);
            Servizi::finestraPrincipale().messaggioStato(testo);
            return 0;
        }
        Servizi::finestraPrincipale().messaggioStato(u"Creazione dipendente %1 eseguita."_s.arg(codice));
        return codice;
    }
}

bool CancellazioneDipendente(qint64 codice, const QString& titoloFinestra)
{
    // Codes 1 and below are never deleted: false without asking.
    if (codice <= 1)
        return false;
    Servizi::Messaggio domanda;
    domanda.testo = u"Si desidera veramente eseguire l'eliminazione?\nNon sarà possibile annullare l'operazione."_s;
    domanda.titolo = titoloFinestra;
    domanda.pulsanti = Servizi::Pulsanti::SiNo;
    domanda.icona = Servizi::Icona::Domanda;
    // No is the default answer, so confirming by the default button deletes nothing.
    domanda.predefinita = Servizi::Risposta::No;
    if (Servizi::messaggi().mostra(domanda) != Servizi::Risposta::Si)
        return false;
    Esito esito;
    {
        Clessidra clessidra;
        esito = EliminaSchedaPercipiente(codice);
    }
    if (!esito) {
        MostraErrore(0, esito.errore());
        return false;
    }
    Servizi::finestraPrincipale().messaggioStato(u"Cancellazione dipendente %1 eseguita."_s.arg(codice));
    return true;
}

Risultato<QString> ColonnaCampoAnagrafico(int n, const Connessione& cnTabelle)
{
    // Only DP1 to DP100 are fields of the record.
    if (n < 1 || n > 100)
        return Esito::errore(u"DP%1 non è un campo anagrafico"_s.arg(n));
    const auto rs = GetADOrs(u"SELECT Campo FROM CampiDP WHERE IDDP = ?"_s, cnTabelle, nullptr, {n});
    if (!rs)
        return rs.esito();
    // A DP number with no row in CampiDP passes an empty name to ColonnaAnagraficaDP; an empty
    // column back from it is an error quoting that name.
    const QString campo = rs->vuoto() ? QString() : rs->valore(0, 0).toString();
    const QString colonna = SerieColonne::ColonnaAnagraficaDP(n, campo);
    if (colonna.isEmpty())
        return Esito::errore(u"Il campo DP%1 non indica una colonna di AnaDP: '%2'"_s.arg(n).arg(campo));
    return colonna;
}
