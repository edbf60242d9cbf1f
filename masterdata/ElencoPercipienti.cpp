/*
 * Builds the worker list of the selection dialog. LeggiPercipientiElenco joins the AnaDP rows of
 * archive 04 with the DateDP rows of archive 05 and applies the filter. RigheElencoPercipienti
 * then turns each worker into a display row and sorts the rows. RigaPercipiente and
 * CodiceRigaPercipiente are each other's inverse on the five-digit code, so a shown row can be
 * turned back into the code it stands for.
 */
#include "masterdata/ElencoPercipienti.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Vb.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Zero-padded to five digits, so 42 gives "00042"; CodiceRigaPercipiente cuts exactly these five
// characters back out of a row.
QString Cinque(qint32 codice) { return u"%1"_s.arg(codice, 5, 10, QChar(u'0')); }

} // namespace

std::optional<QDate> InizioPeriodoElenco(const QString& periodo)
{
    // 200907 builds the text "01/07/2009": the last two characters are the month, the first four
    // the year.
    const QDate data = Valore(u"01/%1/%2"_s.arg(periodo.right(2), periodo.left(4))).toDate();
    if (!data.isValid())
        return std::nullopt;
    return data;
}

Risultato<QList<PercipienteElenco>> LeggiPercipientiElenco(const Connessione& cn04, const Connessione& cn05,
                                                           const FiltroPercipienti& filtro)
{
    // DateDP is read whole first, so each AnaDP row is matched in the hash below rather than by a
    // query per worker; a failure of either read is returned as it is.
    const auto date = GetADOrs(u"SELECT CodDipendente, DP268 FROM DateDP"_s, cn05);
    if (!date)
        return date.esito();
    const auto anagrafica = GetADOrs(u"SELECT CodDipendente, Cogd, Nomd FROM AnaDP ORDER BY CodDipendente"_s, cn04);
    if (!anagrafica)
        return anagrafica.esito();

    // The termination date of each worker that has a row of dates (the first row, should there be more).
    QHash<qint64, QString> cessazioni;
    for (int r = 0; r < date->conteggio(); ++r) {
        const qint64 codice = date->valore(r, 0).toLongLong();
        if (!cessazioni.contains(codice))
            cessazioni.insert(codice, ValoreNonNullo(date->valore(r, 1)).toString());
    }

    QList<PercipienteElenco> percipienti;
    for (int r = 0; r < anagrafica->conteggio(); ++r) {
        const qint64 codice = anagrafica->valore(r, 0).toLongLong();
        const auto cessazione = cessazioni.constFind(codice);
        // A worker with no DateDP row is never listed, whatever the filter.
        if (cessazione == cessazioni.constEnd())
            continue;
        // The termination date is checked only when ceased workers are excluded and a period start
        // is known.
        if (!filtro.includiCessati && filtro.inizioPeriodo) {
            // An empty or unreadable date never makes him ceased.
            const QDate fine = Valore(*cessazione).toDate();
            if (fine.isValid() && fine < *filtro.inizioPeriodo)
                continue;
        }
        const QString nome = ValoreNonNullo(anagrafica->valore(r, 1)).toString().trimmed() + u' '
                             + ValoreNonNullo(anagrafica->valore(r, 2)).toString().trimmed();
        // A worker with both parts blank leaves a single blank, hence the second trim.
        if (!filtro.vuoto && nome.trimmed().isEmpty())
            continue;
        percipienti.append({static_cast<qint32>(codice), nome});
    }
    return percipienti;
}

QString RigaPercipiente(OrdinePercipienti ordine, qint32 codice, const QString& nome)
{
    // Alfabetico puts the name first, so sorting the rows orders them by name; Per codice puts the
    // code first, so they order by code.
    return ordine == OrdinePercipienti::Alfabetico ? nome + u" - "_s + Cinque(codice)
                                                   : Cinque(codice) + u" - "_s + nome;
}

QString RigaTuttiPercipienti(OrdinePercipienti ordine)
{
    // Its five-digit part reads "00000", which is also the text the control publishes for all
    // workers.
    return ordine == OrdinePercipienti::Alfabetico ? u"  (*Tutti) - 00000"_s : u"00000 - (*Tutti)"_s;
}

QString CodiceRigaPercipiente(OrdinePercipienti ordine, const QString& riga)
{
    return ordine == OrdinePercipienti::Alfabetico ? riga.right(5) : riga.left(5);
}

QStringList RigheElencoPercipienti(const QList<PercipienteElenco>& percipienti, OrdinePercipienti ordine,
                                   bool rigaTutti)
{
    QStringList righe;
    for (const PercipienteElenco& p : percipienti)
        righe << RigaPercipiente(ordine, p.codice, p.nome);
    // Code units, as the search compares: list and search agree on accents and small letters too.
    std::stable_sort(righe.begin(), righe.end(), [](const QString& a, const QString& b) { return a < b; });
    if (rigaTutti)
        righe.prepend(RigaTuttiPercipienti(ordine));
    return righe;
}
