#include "attendance/SalvaPresenze.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QCryptographicHash>
#include <QHash>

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

// A row of the partial replace, its totals left to their default: given the key three times more, it is
// inserted only when the worker has no row of that reason.
QString InserimentoParziale(bool seManca)
{
    QString colonne = u"Peri, CodDipendente, Codi"_s;
    QString valori = u"?, ?, ?"_s;
    for (const QString& giorno : CampiGiorni()) {
        colonne += u", "_s + giorno;
        valori += u", ?"_s;
    }
    if (!seManca)
        return u"INSERT INTO GesPresenzeLU (%1) VALUES (%2)"_s.arg(colonne, valori);
    return u"INSERT INTO GesPresenzeLU (%1) SELECT %2 WHERE NOT EXISTS (SELECT 1 FROM GesPresenzeLU "
           "WHERE Peri = ? AND CodDipendente = ? AND Codi = ?)"_s.arg(colonne, valori);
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

Esito SostituisciParzialePresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                            const QList<RigaPresenze>& righe)
{
    const QString inserimento = InserimentoParziale(false);
    const QString inserimentoSeManca = InserimentoParziale(true);
    const QStringList campi = CampiGiorni();
    for (const RigaPresenze& riga : righe) {
        bool ok = false;
        const qint64 codi = riga.codi.isEmpty() ? 0 : riga.codi.toLongLong(&ok);
        if (!ok && !riga.codi.isEmpty())
            return Esito::errore(TipoNonCorrispondente(riga.codi));
        QStringList assegnazioni;
        QVariantList cambiati;
        QVariantList valori{periodo, dipendente, codi};
        for (int g = 0; g < 31; ++g) {
            const QString cella = g < riga.celle.size() ? riga.celle.at(g).trimmed() : QString();
            valori << (cella.isEmpty() ? u"0"_s : cella);
            if (!cella.isEmpty()) {
                assegnazioni << campi.at(g) + u" = ?"_s;
                cambiati << cella;
            }
        }
        const QVariantList chiave{dipendente, periodo, codi};
        if (assegnazioni.isEmpty()) {
            // Nothing to write over a stored row; a missing one is still made.
            if (const Esito e = cn.esegui(inserimentoSeManca, valori + QVariantList{periodo, dipendente, codi}); !e)
                return e;
            continue;
        }
        // The key is the table's: an update that touches no row means that there is none.
        qint64 aggiornate = 0;
        if (const Esito e = cn.esegui(u"UPDATE GesPresenzeLU SET %1 WHERE CodDipendente = ? AND Peri = ? AND Codi = ?"_s
                                          .arg(assegnazioni.join(u", "_s)),
                                      cambiati + chiave, &aggiornate);
            !e)
            return e;
        if (aggiornate == 0)
            if (const Esito e = cn.esegui(inserimento, valori); !e)
                return e;
    }
    return {};
}

Risultato<QByteArray> ImprontaMeseDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente)
{
    QCryptographicHash impronta(QCryptographicHash::Sha1);
    const Esito e = cn.leggi(u"SELECT * FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ? ORDER BY Codi"_s,
                             {dipendente, periodo}, [&](const QVariantList& riga) {
        for (const QVariant& v : riga) {
            // Type and value: a number and the same digits as text are different contents.
            const QString testo = v.isNull()                          ? u"<null>"_s
                                  : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                     : v.toString();
            impronta.addData(QByteArray::number(v.typeId()) + ':' + testo.toUtf8() + '\x1f');
        }
        impronta.addData("\x1e");
        return true;
    });
    if (!e)
        return e;
    return impronta.result();
}

QList<qint32> DipendentiElenco(const QString& elencoPerc)
{
    QList<qint32> dipendenti;
    for (qsizetype i = 0; i + 5 <= elencoPerc.size(); i += 5)
        dipendenti << elencoPerc.mid(i, 5).toInt();
    return dipendenti;
}

bool SalvaPresenzeMese(const QString& percorso09, const ChiavePeriodo& periodo, const QList<qint32>& dipendenti,
                       qint32 ricalcoloDipendente, const QList<RigaPresenze>& righe, Avanzamento* avanzamento,
                       Sostituzione sostituzione, const QString& percorso05, QByteArray* caricato)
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

    // DP128 of each worker with a row of codes ("N": ceased), for the ceased-worker test.
    QHash<qint64, QString> cessati;
    if (!percorso05.isEmpty()) {
        // GetADOcn shows its own box when the archive cannot be opened.
        Connessione cn05 = GetADOcn(percorso05, QString());
        if (!cn05.aperta())
            return false;
        const auto codici = GetADOrs(u"SELECT CodDipendente, DP128 FROM CodiciDP"_s, cn05);
        if (!codici) {
            MostraErrore(0, codici.esito().errore());
            return false;
        }
        for (int r = 0; r < codici->conteggio(); ++r) {
            const qint64 codice = codici->valore(r, 0).toLongLong();
            if (!cessati.contains(codice))
                cessati.insert(codice, ValoreNonNullo(codici->valore(r, 1)).toString());
        }
    }

    // The ceased workers' questions come before the transaction, so that no lock is held while a box waits.
    QList<qint32> daScrivere;
    for (const qint32 dipendente : dipendenti) {
        if (cessati.value(dipendente) == u"N"_s) {
            if (Servizi::messaggi().domandaSiNo(u"Per il percipiente %1 non è possibile eseguire il caricamento "
                                                "automatico in quanto cessato!\nContinuare ugualmente?"_s
                                                    .arg(dipendente)))
                continue;
            break;
        }
        daScrivere << dipendente;
    }

    Connessione cn = GetADOcn(percorso09, QString());
    if (!cn.aperta())
        return false;
    for (;;) {
        // The write lock from the start: the month compared below stays as read until the commit.
        Transazione transazione(cn, TipoTransazione::Immediata);
        if (!transazione.iniziata()) {
            MostraErrore(0, transazione.erroreInizio());
            return false;
        }
        if (caricato) {
            const auto attuale = ImprontaMeseDipendente(cn, periodo, ricalcoloDipendente);
            if (!attuale) {
                MostraErrore(0, attuale.esito().errore());
                return false;
            }
            if (*attuale != *caricato) {
                // Another user saved the month after the window read it; the question waits without the lock.
                transazione.rollback();
                if (!Servizi::messaggi().domandaSiNo(
                        u"Il mese è stato modificato da un altro utente dopo il caricamento. Sovrascrivere?"_s))
                    return false;
                *caricato = *attuale;
                continue;
            }
        }
        for (const qint32 dipendente : std::as_const(daScrivere)) {
            if (avanzamento)
                avanzamento->incBar(u'P');
            const Esito e = sostituzione == Sostituzione::Parziale
                                ? SostituisciParzialePresenzeDipendente(cn, periodo, dipendente, righe)
                                : SostituisciPresenzeDipendente(cn, periodo, dipendente, righe);
            if (!e) {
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
        Risultato<QByteArray> salvato = QByteArray();
        if (caricato)
            salvato = ImprontaMeseDipendente(cn, periodo, ricalcoloDipendente);
        if (!salvato) {
            MostraErrore(0, salvato.esito().errore());
            return false;
        }
        if (const Esito e = transazione.commit(); !e) {
            MostraErrore(0, e.errore());
            return false;
        }
        // The month as this save stored it: the next save compares with it.
        if (caricato)
            *caricato = *salvato;
        return true;
    }
}
