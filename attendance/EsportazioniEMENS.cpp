/*
 * Walks every ContPresenze row of archive 09 and writes fields derived from its filled days back
 * to archive 05. EsportaEMENS marks which weeks of the month hold any filled day, in DP211..DP216.
 * EsportaDatePeriodo turns the first and last filled day into period dates in DateDP. PerOgniRiga
 * does the shared opening, reading and single transaction. Each export passes a setup step, run
 * once before the transaction, and a per-row step; an error from either stops the walk before the
 * commit. Progresso closes the progress window when the export returns.
 */
#include "attendance/EsportazioniEMENS.h"

#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QHash>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The progress window of a run, closed however the run ends.
class Progresso {
public:
    Progresso(Avanzamento* a, const QString& testo) : a_(a)
    {
        if (a_) {
            a_->init(2, testo, 0);
            a_->incBar(u'E');
        }
    }
    ~Progresso()
    {
        if (a_)
            a_->chiudi();
    }
    Progresso(const Progresso&) = delete;
    Progresso& operator=(const Progresso&) = delete;

    void righe(int n)
    {
        // The P bar is sized one step beyond the row count.
        if (a_)
            a_->impostaBarraP(n + 1, 0);
    }
    void passo()
    {
        if (a_)
            a_->incBar(u'P');
    }

private:
    Avanzamento* a_;
};

// The month of a ContPresenze row: its first day.
Risultato<QDate> MeseRiga(const Recordset& rs, int r, int colCodi)
{
    // Codi holds the month as "mm/yyyy"; an unreadable value fails with code 13 and stops the
    // whole export.
    const QString mese = ValoreNonNullo(rs.valore(r, colCodi)).toString();
    const QDate primo = Valore(u"01/"_s + mese).toDate();
    if (!primo.isValid())
        return Esito::errore(u"Tipo non corrispondente: \"%1\""_s.arg(mese), 13);
    return primo;
}

// Any non-blank text counts as filled, so a cell holding "0" is a filled day.
bool Compilato(const Valore& cella) { return !ValoreNonNullo(cella).toString().trimmed().isEmpty(); }

// Opens both archives and reads ContPresenze in Codi order, then hands each row to `riga` inside one
// transaction on archive 05.
Esito PerOgniRiga(const QString& percorso05, const QString& percorso09, Progresso& progresso,
                  const std::function<Esito(const Connessione&)>& prima,
                  const std::function<Esito(const Connessione&, const Recordset&, int, const QList<int>&)>& riga)
{
    Errore errore;
    Connessione cn05 = ApriConnessione(percorso05, &errore);
    if (!cn05.aperta())
        return Esito::errore(errore);
    Connessione cn09 = ApriConnessione(percorso09, &errore);
    if (!cn09.aperta())
        return Esito::errore(errore);
    // Codi is text "mm/yyyy", so the order is by month number before year; a worker with several
    // rows ends with what the last of them writes.
    const auto rs = GetADOrs(u"SELECT * FROM ContPresenze ORDER BY Codi"_s, cn09);
    if (!rs)
        return rs.esito();
    // Positions come back in the order asked: 0 CodDipendente, 1 Codi, then the days, so day i
    // sits at index 1 + i.
    const auto campi = PosizioniCampi(*rs, QStringList{u"CodDipendente"_s, u"Codi"_s} + CampiGiorni());
    if (!campi)
        return campi.esito();
    // An empty table succeeds without running the setup step or opening a transaction.
    if (rs->vuoto())
        return {};
    progresso.righe(rs->conteggio());
    // The setup runs before the transaction starts, so its reads see archive 05 as it was before
    // this run.
    if (const Esito e = prima(cn05); !e)
        return e;
    Transazione transazione(cn05);
    if (!transazione.iniziata())
        return Esito::errore(u"Impossibile avviare la transazione"_s, 3246);
    for (int r = 0; r < rs->conteggio(); ++r) {
        if (const Esito e = riga(cn05, *rs, r, *campi); !e)
            return e;
        progresso.passo();
    }
    return transazione.commit();
}

} // namespace

int SettimanaDelMese(const QDate& data)
{
    int settimana = 1;
    // Weeks start on Sunday, but a Sunday on day 1 stays in week 1; with the 1st on a Saturday,
    // the Sundays fall on days 2, 9, 16, 23 and 30, so days 30 and 31 are week 6, the most there
    // can be.
    for (QDate d = PrimoDelMese(data); d <= data; d = d.addDays(1))
        if (d.dayOfWeek() == Qt::Sunday && d.day() != 1)
            ++settimana;
    return settimana;
}

bool EsportaEMENS(const QString& percorso05, const QString& percorso09, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    Progresso progresso(avanzamento, u"ESPORTAZIONE DATI PER EMENS INPS"_s);
    const QString aggiorna = u"UPDATE CodiciDP SET DP211 = ?, DP212 = ?, DP213 = ?, DP214 = ?, DP215 = ?, DP216 = ? "
                             "WHERE CodDipendente = ?"_s;
    const Esito esito = PerOgniRiga(
        percorso05, percorso09, progresso, [](const Connessione&) { return Esito(); },
        [&](const Connessione& cn05, const Recordset& rs, int r, const QList<int>& campi) -> Esito {
            const auto primo = MeseRiga(rs, r, campi.at(1));
            if (!primo)
                return primo.esito();
            // Indexed by week 1..6; slot 0 is never set.
            std::array<bool, 7> settimane{};
            for (int i = 1; i <= primo->daysInMonth(); ++i)
                if (Compilato(rs.valore(r, campi.at(1 + i))))
                    settimane[static_cast<size_t>(SettimanaDelMese(primo->addDays(i - 1)))] = true;
            QVariantList valori;
            for (size_t w = 1; w <= 6; ++w)
                valori << (settimane[w] ? u"X"_s : u" "_s);
            valori << rs.valore(r, campi.at(0)).variant();
            return cn05.esegui(aggiorna, valori);
        });
    if (!esito) {
        MostraErrore(0, esito.errore());
        return false;
    }
    return true;
}

bool EsportaDatePeriodo(const QString& percorso05, const QString& percorso09, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    Progresso progresso(avanzamento, u"ESPORTAZIONE DATE PERIODO"_s);

    // The workers that have both rows, and their fields as this run leaves them.
    struct Campi {
        qint64 codice = 0;
        Valore dp133, dp134, dp267, dp268, dp269;
    };
    QList<Campi> lavoratori;
    QHash<qint64, qsizetype> posizione;
    // Reads the joined rows once; for a code that appears more than once, only its first row is
    // kept.
    const auto leggi = [&](const Connessione& cn05) -> Esito {
        const auto rs = GetADOrs(u"SELECT c.CodDipendente, c.DP133, c.DP134, d.DP267, d.DP268, d.DP269 "
                                 "FROM CodiciDP AS c INNER JOIN DateDP AS d ON c.CodDipendente = d.CodDipendente"_s,
                                 cn05);
        if (!rs)
            return rs.esito();
        for (int r = 0; r < rs->conteggio(); ++r) {
            Campi c{rs->valore(r, 0).toLongLong(), rs->valore(r, 1), rs->valore(r, 2), rs->valore(r, 3),
                    rs->valore(r, 4), rs->valore(r, 5)};
            if (!posizione.contains(c.codice)) {
                posizione.insert(c.codice, lavoratori.size());
                lavoratori.append(c);
            }
        }
        return {};
    };
    // An absent value never equals any text, so it fails the DP133/DP134 test below.
    const auto uguale = [](const Valore& v, const QString& testo) { return v.presente() && v.toString() == testo; };
    const auto data = [](const Valore& v) { return Valore(ValoreNonNullo(v).toString()).toDate().isValid(); };

    const Esito esito = PerOgniRiga(
        percorso05, percorso09, progresso, leggi,
        [&](const Connessione& cn05, const Recordset& rs, int r, const QList<int>& campi) -> Esito {
            const auto trovato = posizione.constFind(rs.valore(r, campi.at(0)).toLongLong());
            if (trovato == posizione.constEnd())
                return {};
            // A reference into the in-memory copy, so changes made by one row are seen by the
            // worker's later rows.
            Campi& c = lavoratori[*trovato];
            if (!uguale(c.dp133, u"6"_s) || !uguale(c.dp134, u"0"_s))
                return {};
            const auto primo = MeseRiga(rs, r, campi.at(1));
            if (!primo)
                return primo.esito();
            QDate inizio, fine;
            for (int i = 1; i <= primo->daysInMonth(); ++i) {
                if (!Compilato(rs.valore(r, campi.at(1 + i))))
                    continue;
                const QDate giorno = primo->addDays(i - 1);
                if (!inizio.isValid())
                    inizio = giorno;
                fine = giorno;
            }
            // DP128 is set for every matching worker, even one whose row has no filled day.
            if (const Esito e = cn05.esegui(u"UPDATE CodiciDP SET DP128 = 'C' WHERE CodDipendente = ?"_s, {c.codice});
                !e)
                return e;
            if (!inizio.isValid())
                return {};
            const Valore testoInizio(inizio.toString(u"dd/MM/yyyy"_s));
            // If DP267 already reads as a date, the start goes to DP269. A worker whose DP267 was
            // empty gets it from the first row. Later rows then see that value and put their start
            // in DP269. DP268 is always replaced by the last filled day.
            if (data(c.dp267))
                c.dp269 = testoInizio;
            else
                c.dp267 = testoInizio;
            c.dp268 = Valore(fine.toString(u"dd/MM/yyyy"_s));
            return cn05.esegui(u"UPDATE DateDP SET DP267 = ?, DP268 = ?, DP269 = ? WHERE CodDipendente = ?"_s,
                               {c.dp267.variant(), c.dp268.variant(), c.dp269.variant(), c.codice});
        });
    if (!esito) {
        MostraErrore(0, esito.errore());
        return false;
    }
    // Only this export announces success; EsportaEMENS returns silently.
    Servizi::messaggi().informazione(u"Esportazione date eseguita!"_s);
    return true;
}
