/*
 * Builds the SELECT on the municipality table for the list and for the search, and reads one load
 * of its rows. QueryElenco and QueryRicerca gather WHERE parts and their bound values side by
 * side, through aggiungiCondizioneNome for the name, and hand them to componi, which adds the
 * fixed column list and the order. Leggi runs such a query on a connection of its own, turns each
 * row into texts and adds the date of the data read on the same connection.
 */
#include "masterdata/TabComuni.h"

#include "data/Database.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"

using namespace Qt::StringLiterals;

namespace {

const QString selezione = u"SELECT Codice, Comune, Provincia, CAP, Aliquota, Comune1, Comune2 FROM Comuni"_s;
// Codice only settles the order of equal names.
const QString ordine = u" ORDER BY Comune, Codice"_s;

// The text anywhere in the name or in either alternative name; "%", "_" and "\" match only themselves.
void aggiungiCondizioneNome(const QString& testo, QStringList& parti, QVariantList& parametri)
{
    // Three placeholders, one per name column, so the same pattern is bound three times below; the
    // parts and the values must grow in the same order as the ? marks.
    parti << u"(Comune LIKE ? ESCAPE '\\' OR Comune1 LIKE ? ESCAPE '\\' OR Comune2 LIKE ? ESCAPE '\\')"_s;
    // The filter is wrapped in % on both sides, so "ROMA" becomes "%ROMA%" and matches it anywhere
    // in any of the three names.
    const QString modello = u'%' + TestoPerLike(testo) + u'%';
    parametri << modello << modello << modello;
}

InterrogazioneComuni componi(const QStringList& parti, const QVariantList& parametri)
{
    // With no part there is no WHERE and no value, so every row is read in name order.
    if (parti.isEmpty())
        return {selezione + ordine, {}};
    // For example Codice and Provincia give "… WHERE Codice = ? AND Provincia = ? ORDER BY Comune,
    // Codice", with the two values in that order.
    return {selezione + u" WHERE "_s + parti.join(u" AND "_s) + ordine, parametri};
}

} // namespace

namespace TabComuni {

InterrogazioneComuni QueryElenco(const QString& cercaComune)
{
    QStringList parti;
    QVariantList parametri;
    if (!cercaComune.isEmpty())
        aggiungiCondizioneNome(cercaComune, parti, parametri);
    return componi(parti, parametri);
}

InterrogazioneComuni QueryRicerca(const CriteriComune& criteri)
{
    QStringList parti;
    QVariantList parametri;
    if (!criteri.Codice.isEmpty()) {
        parti << u"Codice = ?"_s;
        parametri << criteri.Codice;
    }
    if (!criteri.Comune.isEmpty())
        aggiungiCondizioneNome(criteri.Comune, parti, parametri);
    if (!criteri.Provincia.isEmpty()) {
        parti << u"Provincia = ?"_s;
        parametri << criteri.Provincia;
    }
    if (!criteri.CAP.isEmpty()) {
        parti << u"CAP = ?"_s;
        parametri << criteri.CAP;
    }
    return componi(parti, parametri);
}

Risultato<ElencoComuni> Leggi(const InterrogazioneComuni& interrogazione)
{
    // A connection of this load only: the handle closes it on every way out.
    Connessione cn = GetADOcn(PercorsoComuni(), PasswordDatabase());
    // A failed read returns its Esito at once; the handle then closes the connection.
    const auto rs = GetADOrs(interrogazione.sql, cn, nullptr, interrogazione.parametri);
    if (!rs)
        return rs.esito();
    ElencoComuni elenco;
    elenco.righe.reserve(rs->conteggio());
    for (int r = 0; r < rs->conteggio(); ++r) {
        QStringList riga;
        riga.reserve(NumeroColonne);
        for (int c = 0; c < NumeroColonne; ++c)
            riga << ValoreNonNullo(rs->valore(r, c)).toString();
        elenco.righe << riga;
    }
    // The date is read before the connection closes; a failure here discards the rows already
    // read.
    const auto data = DataAggiornamentoComuni(cn);
    if (!data)
        return data.esito();
    elenco.aggiornamento = *data;
    cn.chiudi();
    return elenco;
}

} // namespace TabComuni
