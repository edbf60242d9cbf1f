#include "attendance/SalvaPresenze.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

namespace {

// The statement of one row: the key, the totals and the 31 days, all bound.
QString InserimentoRiga()
{
    QString colonne = u"Peri, CodDipendente, Codi, tvmor, tvmgg"_s;
    QString valori = u"?, ?, ?, ?, ?"_s;
    for (const QString& giorno : CampiGiorni()) {
        colonne += u", "_s + giorno;
        valori += u", ?"_s;
    }
    return u"INSERT INTO GesPresenzeLU (%1) VALUES (%2)"_s.arg(colonne, valori);
}

Errore TipoNonCorrispondente(const QString& testo)
{
    return Errore{13, u"Tipo non corrispondente: \"%1\""_s.arg(testo)};
}

// A total as the SQL number form gives it (thousands points removed, comma as the decimal point).
Risultato<double> Totale(const QString& testo)
{
    bool ok = false;
    const double valore = NumeroPerSql(testo).toDouble(&ok);
    if (!ok)
        return Esito::errore(TipoNonCorrispondente(testo));
    return valore;
}

} // namespace

Esito SostituisciPresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                    const QList<RigaPresenze>& righe)
{
    if (const Esito e = cn.esegui(u"DELETE FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ?"_s,
                                  {dipendente, periodo});
        !e)
        return e;
    const QString inserimento = InserimentoRiga();
    for (const RigaPresenze& riga : righe) {
        bool ok = false;
        const qint64 codi = riga.codi.toLongLong(&ok);
        if (!ok)
            return Esito::errore(TipoNonCorrispondente(riga.codi));
        const auto ore = Totale(riga.ore);
        if (!ore)
            return ore.esito();
        const auto giorni = Totale(riga.giorni);
        if (!giorni)
            return giorni.esito();
        QVariantList valori{periodo, dipendente, codi, *ore, *giorni};
        for (int g = 0; g < 31; ++g) {
            const QString cella = g < riga.celle.size() ? riga.celle.at(g).trimmed() : QString();
            valori << (cella.isEmpty() ? u"0"_s : cella);
        }
        if (const Esito e = cn.esegui(inserimento, valori); !e)
            return e;
    }
    return {};
}

QList<qint32> DipendentiElenco(const QString& elencoPerc)
{
    QList<qint32> dipendenti;
    for (qsizetype i = 0; i + 5 <= elencoPerc.size(); i += 5)
        dipendenti << elencoPerc.mid(i, 5).toInt();
    return dipendenti;
}

bool SalvaPresenzeMese(const QString& percorso09, const ChiavePeriodo& periodo, const QList<qint32>& dipendenti,
                       qint32 ricalcoloDipendente, const QList<RigaPresenze>& righe, Avanzamento* avanzamento)
{
    const Clessidra clessidra;
    if (avanzamento)
        avanzamento->init(2, u"FOGLIO PRESENZE"_s, 0);
    // The progress window closes however the save ends.
    struct Chiusura {
        Avanzamento* a;
        ~Chiusura()
        {
            if (a)
                a->chiudi();
        }
    } chiusura{avanzamento};

    if (dipendenti.isEmpty())
        return true;
    if (avanzamento) {
        avanzamento->incBar(u'E');
        avanzamento->impostaBarraP(static_cast<int>(dipendenti.size()) + 1, 0);
    }

    // GetADOcn shows its own box when the archive cannot be opened.
    Connessione cn = GetADOcn(percorso09, QString());
    if (!cn.aperta())
        return false;
    Transazione transazione(cn);
    if (!transazione.iniziata()) {
        MostraErrore(0, Errore{3246, u"Impossibile avviare la transazione"_s});
        return false;
    }
    for (const qint32 dipendente : dipendenti) {
        if (avanzamento)
            avanzamento->incBar(u'P');
        if (const Esito e = SostituisciPresenzeDipendente(cn, periodo, dipendente, righe); !e) {
            transazione.rollback();
            MostraErrore(0, e.errore());
            return false;
        }
    }
    // Totals that could not be recalculated would leave the month short in the export: nothing is kept.
    if (!RicalcolaTotaliLU(cn, periodo, avanzamento, ricalcoloDipendente)) {
        transazione.rollback();
        return false;
    }
    if (const Esito e = transazione.commit(); !e) {
        MostraErrore(0, e.errore());
        return false;
    }
    return true;
}
