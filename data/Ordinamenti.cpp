/*
 * Builds worker sort orders for the reports by staging keys in a work table and letting SQL sort
 * them. CreaOrdinamenti reads the definition from archive 04 with TirvoTab attached and chooses
 * the workers. It then caches each level's field values from archive 05 in a Livello, inserts one
 * row per worker into Ordinamenti on cnTMP inside a transaction, and reads the codes back in
 * order. Number fields become fixed-width text keys, so that text order matches numeric order.
 * Every failure goes through one lambda that either fills the caller's error or shows the common
 * box, and that returns an empty list.
 */
#include "data/Ordinamenti.h"

#include "data/TabelleDP.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString Procedura = u"CreaOrdinamenti of astOrdinamenti"_s;
// Width of a numeric key, in digits, after the value is scaled to hundredths.
constexpr int CifreChiave = 16;

// Pads a code to five digits, so 42 gives "00042". This is the unit width both of the worker list
// passed in and of the list returned.
QString cinqueCifre(qint64 codice) { return QString::number(codice).rightJustified(5, u'0'); }

enum class TipoCampo { Nessuno, Codice, Data, Numero, Fuori };

// Maps a DP number to the kind of key it gives: 0 is no level, 101-250 a code kept as text,
// 251-300 a date, 301-2000 a number. Anything else, 1-100 included, is refused by leggiLivello.
TipoCampo tipoCampo(int dp)
{
    if (dp == 0)
        return TipoCampo::Nessuno;
    if (dp >= 101 && dp <= 250)
        return TipoCampo::Codice;
    if (dp >= 251 && dp <= 300)
        return TipoCampo::Data;
    if (dp >= 301 && dp <= 2000)
        return TipoCampo::Numero;
    return TipoCampo::Fuori;
}

// The worker query of a procedure; empty for a procedure that has none.
QString queryDipendenti(short procedura, bool soloElaborati)
{
    // The joined surname and name are what the final key uses when the definition does not sort by
    // code.
    const QString base = u"SELECT CodDipendente, trim(Cogd) || trim(Nomd) AS CoNo FROM AnaDP"_s;
    switch (procedura) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 16:
        return base + u" WHERE (Flst <> 0)"_s;
    case 10: case 13: case 14: case 20: case 107:
        return soloElaborati ? base + u" WHERE (Flst <> 0)"_s : base;
    default:
        return {};
    }
}

void avviso(const QString& testo, const std::optional<QString>& erogante, bool silenzioso)
{
    if (silenzioso)
        return;
    Servizi::messaggi().avviso(erogante ? u"Erogante "_s + *erogante + u'\n' + testo : testo);
}

// One level of the definition: its field and, for every worker that has a row in the field's table, the value.
struct Livello {
    int dp = 0;
    TipoCampo tipo = TipoCampo::Nessuno;
    QHash<qint64, Valore> valori;
};

Esito leggiLivello(Livello& livello, const Connessione& cn05)
{
    // Date and empty levels read nothing, so their map stays empty and no worker gets a key from
    // them.
    if (livello.tipo == TipoCampo::Nessuno || livello.tipo == TipoCampo::Data)
        return Esito::ok();
    if (livello.tipo == TipoCampo::Fuori)
        return Esito::errore(u"Il campo DP%1 non può essere un livello di ordinamento."_s.arg(livello.dp));
    // The field number is checked above: only a validated number enters the SQL text.
    const Risultato<Recordset> rs = GetADOrs(
        u"SELECT CodDipendente, DP%1 FROM %2"_s.arg(livello.dp).arg(TabellaCampoDP(livello.dp)), cn05);
    if (!rs)
        return rs.esito();
    for (int r = 0; r < rs->conteggio(); ++r) {
        const Valore codice = rs->valore(r, 0);
        // Rows without a code are skipped. For a worker with several rows, only the first one read
        // is kept.
        if (codice.presente() && !livello.valori.contains(codice.toLongLong()))
            livello.valori.insert(codice.toLongLong(), rs->valore(r, 1));
    }
    return Esito::ok();
}

} // namespace

void AzzeraOrdinamento(InfoOrdinamento& info) { info = InfoOrdinamento(); }

QString ChiaveNumericaOrdinamento(double valore)
{
    // Example: 123.456 rounds to 123.46 and gives 12346 hundredths. -0.004 rounds to 0, so the
    // zero test below gives it the plain zero key rather than a negative one.
    const qint64 centesimi = std::llround(Arrotonda(std::fabs(valore), 2) * 100.0);
    QString cifre = QString::number(centesimi).rightJustified(CifreChiave, u'0');
    if (valore >= 0 || centesimi == 0)
        return cifre;
    // Each digit d becomes 9 - d. For -1.5, 150 hundredths give "...0150", which becomes
    // "...9849". So -2 ("...9799") sorts before -1.5, as its value requires.
    for (QChar& c : cifre)
        c = QChar(u'9' - c.unicode() + u'0');
    return u'-' + cifre;
}

QString CreaOrdinamenti(short numeroProcedura, const QString& pathArc04, InfoOrdinamento& info,
                        const QString& elencoPerc, const QString& pathArc05, bool soloElaborati,
                        const std::optional<QString>& erogante, bool silenzioso, std::optional<Errore>* errore)
{
    // The info and any earlier error are cleared first, so an early return leaves nothing from a
    // previous build.
    AzzeraOrdinamento(info);
    if (errore)
        errore->reset();
    const auto fallisce = [errore](const Errore& e) {
        if (errore)
            *errore = e;
        else
            MostraErrore(0, e, Procedura);
        return QString();
    };
    const auto nonAperto = [](const QString& percorso) {
        return Errore{-2147467259, u"Impossibile aprire il database '%1'."_s.arg(percorso)};
    };
    // A caller that says the failure itself has the opening's error, not the opening's own box.
    const auto apri = [errore](const QString& percorso, Errore& apertura) {
        return errore ? ApriConnessione(percorso, &apertura) : GetADOcn(percorso, PasswordDatabase());
    };

    if (!cnTMP.aperta())
        return fallisce(Errore{3704, u"Il database di lavoro KovTMP.mdb non è aperto."_s});
    // The work table is emptied before anything else is read, so rows of an earlier build never
    // mix with this one.
    if (const Esito e = cnTMP.esegui(u"DELETE FROM Ordinamenti"_s); !e)
        return fallisce(e.errore());

    Errore apertura;
    Connessione cn04 = apri(pathArc04, apertura);
    if (!cn04.aperta())
        return fallisce(errore ? DannoArchivio(apertura, pathArc04) : nonAperto(pathArc04));
    // The general tables are attached to the 04: damage met on it is found in the file it lies in.
    const auto fallisce04 = [&](const Errore& e) { return fallisce(DannoSuConnessione(cn04, e)); };

    // The definition, with the level fields from the general tables of the program folder.
    const int definizione = std::abs(numeroProcedura) % 100;
    const QString tirvoTab = QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoTab.mdb"_s);
    if (const Esito e = cn04.attacca(tirvoTab, u"TirvoTab"_s); !e)
        return fallisce(DannoArchivio(e.errore(), tirvoTab));
    // The definition row is found by the last two digits of the procedure (107 gives 7), while
    // queryDipendenti below gets the full number. The LEFT JOINs keep the definition even when a
    // level code has no row in TabOEPar.
    const Risultato<Recordset> def = GetADOrs(
        u"SELECT TabOrdEla.Nuri, T_1.NumDP AS NDP1, T_2.NumDP AS NDP2, T_3.NumDP AS NDP3, "
        "TabOrdEla.Dett, TabOrdEla.Cres, TabOrdEla.Liv1, TabOrdEla.Liv2, TabOrdEla.Liv3 "
        "FROM ((TabOrdEla LEFT JOIN TirvoTab.TabOEPar AS T_1 ON TabOrdEla.Liv1 = T_1.Nuri) "
        "LEFT JOIN TirvoTab.TabOEPar AS T_2 ON TabOrdEla.Liv2 = T_2.Nuri) "
        "LEFT JOIN TirvoTab.TabOEPar AS T_3 ON TabOrdEla.Liv3 = T_3.Nuri "
        "WHERE TabOrdEla.Nuri = ?"_s,
        cn04, nullptr, {definizione});
    if (!def)
        return fallisce04(def.esito().errore());
    if (def->vuoto()) {
        avviso(u"Nessun ordinamento definito per la procedura %1 nella Tabella Ordinamento Elaborati!"_s
                   .arg(definizione),
               erogante, silenzioso);
        return {};
    }

    QString sql = queryDipendenti(numeroProcedura, soloElaborati);
    // A procedure with no worker query ends with an empty list and no warning.
    if (sql.isEmpty())
        return {};
    QVariantList parametri;
    if (!elencoPerc.isEmpty()) {
        // elencoPerc holds five digits per worker. "0001200034" gives two parameters, 12 and 34,
        // and the clause "IN (?,?)". The clause is joined with AND when the query already filters
        // on Flst; otherwise it starts the WHERE.
        const int pezzi = Vb::CInt(elencoPerc.size() / 5.0);
        QStringList segnaposto;
        for (int i = 0; i < pezzi; ++i) {
            parametri << Vb::Val(elencoPerc.mid(5 * i, 5));
            segnaposto << u"?"_s;
        }
        sql += (sql.contains(u"WHERE"_s) ? u" AND (CodDipendente IN ("_s : u" WHERE (CodDipendente IN ("_s)
               + segnaposto.join(u',') + u"))"_s;
    }
    const Risultato<Recordset> dipendenti = GetADOrs(sql, cn04, nullptr, parametri);
    if (!dipendenti)
        return fallisce04(dipendenti.esito().errore());
    if (dipendenti->vuoto()) {
        avviso(u"Nessun percipiente valido!"_s, erogante, silenzioso);
        return {};
    }

    // Archive 05 is opened only after workers were found. It is closed as soon as the three levels
    // are cached, since the inserts below use only the cached values.
    Connessione cn05 = apri(pathArc05, apertura);
    if (!cn05.aperta())
        return fallisce(errore ? DannoArchivio(apertura, pathArc05) : nonAperto(pathArc05));
    std::array<Livello, 3> livelli;
    for (int l = 0; l < 3; ++l) {
        const QString n = QString::number(l + 1);
        livelli[l].dp = static_cast<int>((*def)[u"NDP"_s + n].toLongLong());
        livelli[l].tipo = tipoCampo(livelli[l].dp);
        // The level code is kept in CodLivello even when its field never gives a key.
        info.CodLivello[l] = static_cast<short>((*def)[u"Liv"_s + n].toInt());
        if (const Esito e = leggiLivello(livelli[l], cn05); !e)
            return fallisce(DannoArchivio(e.errore(), pathArc05));
    }
    cn05.chiudi();

    const bool perCodice = (*def)[u"Dett"_s].toString() == u"C"_s;
    const bool crescente = (*def)[u"Cres"_s].toString() == u"C"_s;
    int chiaviUltimo = 0;
    {
        // All inserts go through one transaction on cnTMP, committed only after every worker's row
        // is written.
        Transazione tr(cnTMP);
        for (int r = 0; r < dipendenti->conteggio(); ++r) {
            const qint64 codice = dipendenti->valore(r, 0).toLongLong();
            QVariantList riga{codice};
            // The count restarts for each worker. After the loop it is the last worker's count,
            // which alone sets NumLivelli and how many level names are looked up.
            chiaviUltimo = 0;
            for (int l = 0; l < 3; ++l) {
                const Livello& livello = livelli[l];
                const auto v = livello.valori.constFind(codice);
                // A worker with no value at this level stores an empty key, which is not counted.
                if (v == livello.valori.cend()) {
                    riga << QString();
                    continue;
                }
                riga << (livello.tipo == TipoCampo::Codice ? v->toString()
                                                           : ChiaveNumericaOrdinamento(v->toDouble()));
                ++chiaviUltimo;
                // Only workers with a key at this level set DPLivello, so a level no worker has
                // stays 0.
                info.DPLivello[l] = static_cast<short>(livello.dp);
            }
            // The final key is the five-digit code when Dett is "C"; otherwise it is up to 20
            // characters of surname and name.
            riga << (perCodice ? cinqueCifre(codice) : dipendenti->valore(r, 1).toString().left(20));
            if (const Esito e = cnTMP.esegui(
                    u"INSERT INTO Ordinamenti (CodDipendente, Liv1, Liv2, Liv3, Dipe) VALUES (?, ?, ?, ?, ?)"_s, riga);
                !e)
                return fallisce(e.errore());
        }
        // A transaction the caller already holds on cnTMP keeps the rows in its own.
        if (tr.iniziata())
            if (const Esito e = tr.commit(); !e)
                return fallisce(e.errore());
    }
    info.DescrOrdinamento = (perCodice ? u"Per codice "_s : u"Alfabetico "_s)
                            + (crescente ? u"Crescente"_s : u"Decrescente"_s);

    // Rows with equal keys come by worker code, in the same direction.
    const QString verso = crescente ? u"ASC"_s : u"DESC"_s;
    const Risultato<Recordset> ordinati = GetADOrs(
        u"SELECT CodDipendente FROM Ordinamenti ORDER BY Liv1 %1, Liv2 %1, Liv3 %1, Dipe %1, CodDipendente %1"_s.arg(verso),
        cnTMP);
    if (!ordinati)
        return fallisce(ordinati.esito().errore());
    QString risultato;
    // Five characters per worker, so 3 workers give a 15-character list.
    risultato.reserve(ordinati->conteggio() * 5);
    for (int r = 0; r < ordinati->conteggio(); ++r)
        risultato += cinqueCifre(ordinati->valore(r, 0).toLongLong());

    if (chiaviUltimo > 0) {
        const Risultato<Recordset> campi = GetADOrs(u"SELECT IDDP, Deco FROM CampiDP"_s, cn04);
        if (!campi)
            return fallisce04(campi.esito().errore());
        // Only the first chiaviUltimo levels are named, from level 1 upward. A DP without a row in
        // CampiDP keeps an empty name.
        for (int l = 0; l < chiaviUltimo; ++l) {
            Recordset rs = *campi;
            if (rs.trova(u"IDDP"_s, Valore(static_cast<int>(info.DPLivello[l]))))
                info.NomeLivello[l] = ValoreNonNullo(rs[u"Deco"_s]).toString();
        }
    }
    info.NumLivelli = static_cast<short>(chiaviUltimo);
    return risultato;
}

Esito ElencoCodiciDipendenti(const QString& elencoErog, QString& elencoPerc, const Connessione& cnArc04)
{
    // Fewer than four characters means at most one three-digit employer. "012" leaves the list
    // untouched, while "012015" rebuilds it.
    if (elencoErog.size() < 4)
        return Esito::ok();
    const Risultato<Recordset> rs = GetADOrs(u"SELECT CodDipendente FROM AnaDP"_s, cnArc04);
    if (!rs)
        return rs.esito();
    QString elenco;
    for (int r = 0; r < rs->conteggio(); ++r)
        elenco += cinqueCifre(rs->valore(r, 0).toLongLong());
    elencoPerc = elenco;
    return Esito::ok();
}
