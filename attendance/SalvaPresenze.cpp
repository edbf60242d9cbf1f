#include "attendance/SalvaPresenze.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QCryptographicHash>
#include <QHash>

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

ScritturaPresenze::ScritturaPresenze(const Connessione& cn, const ChiavePeriodo& periodo,
                                     const QList<RigaPresenze>& righe)
    : cn_(cn), periodo_(periodo), grezze_(righe)
{
}

void ScritturaPresenze::preparaRighe()
{
    if (pronte_)
        return;
    pronte_ = true;
    righe_.reserve(grezze_.size());
    for (const RigaPresenze& grezza : std::as_const(grezze_)) {
        Riga riga;
        for (int g = 0; g < 31; ++g) {
            const QString cella = g < grezza.celle.size() ? grezza.celle.at(g).trimmed() : QString();
            riga.celle[static_cast<std::size_t>(g)] = cella.isEmpty() ? QByteArray("0") : cella.toUtf8();
            if (!cella.isEmpty())
                riga.piene << g;
        }
        // The full replace refuses a reason that is no whole number, then a total that is no number; the partial
        // one reads an empty reason as 0 and writes no total.
        bool ok = false;
        riga.codi = grezza.codi.toLongLong(&ok);   // 0 when it is no number
        if (!ok) {
            riga.errore = TipoNonCorrispondente(grezza.codi);
            if (!grezza.codi.isEmpty())
                riga.erroreParziale = riga.errore;
        } else {
            const auto ore = Totale(grezza.ore);
            const auto giorni = Totale(grezza.giorni);
            if (!ore)
                riga.errore = ore.esito().errore();
            else if (!giorni)
                riga.errore = giorni.esito().errore();
            else {
                riga.ore = *ore;
                riga.giorni = *giorni;
            }
        }
        righe_.append(std::move(riga));
    }
    aggiorna_.resize(static_cast<std::size_t>(righe_.size()));
}

// Worker and month of the statement's WHERE (CodDipendente = ? AND Peri = ? AND Codi = ?) from position primo.
void ScritturaPresenze::legaChiave(IstruzioneSqlite& st, int primo, qint32 dipendente, qint64 codi)
{
    st.legaIntero(primo, dipendente);
    st.legaTesto(primo + 1, periodo_);
    st.legaIntero(primo + 2, codi);
}

Esito ScritturaPresenze::completa(qint32 dipendente)
{
    preparaRighe();
    if (!cancella_.pronta())
        if (const Esito e = cancella_.prepara(cn_, u"DELETE FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ?"_s);
            !e)
            return e;
    cancella_.legaIntero(1, dipendente);
    cancella_.legaTesto(2, periodo_);
    if (const Esito e = cancella_.esegui(); !e)
        return e;
    if (!inserisci_.pronta() && !righe_.isEmpty()) {
        if (const Esito e = inserisci_.prepara(cn_, InserimentoRiga()); !e)
            return e;
        inserisci_.legaTesto(1, periodo_);
    }
    for (const Riga& riga : std::as_const(righe_)) {
        if (riga.errore)
            return Esito::errore(*riga.errore);
        inserisci_.legaIntero(2, dipendente);
        inserisci_.legaIntero(3, riga.codi);
        inserisci_.legaReale(4, riga.ore);
        inserisci_.legaReale(5, riga.giorni);
        for (int g = 0; g < 31; ++g)
            inserisci_.legaUtf8Statico(6 + g, riga.celle[static_cast<std::size_t>(g)]);
        if (const Esito e = inserisci_.esegui(); !e)
            return e;
    }
    return {};
}

Esito ScritturaPresenze::parziale(qint32 dipendente)
{
    preparaRighe();
    for (qsizetype r = 0; r < righe_.size(); ++r) {
        const Riga& riga = righe_.at(r);
        if (riga.erroreParziale)
            return Esito::errore(*riga.erroreParziale);
        const qint64 codi = riga.codi;
        // All 31 days from position primo, the key before them.
        const auto legaRiga = [&](IstruzioneSqlite& st) {
            st.legaTesto(1, periodo_);
            st.legaIntero(2, dipendente);
            st.legaIntero(3, codi);
            for (int g = 0; g < 31; ++g)
                st.legaUtf8Statico(4 + g, riga.celle[static_cast<std::size_t>(g)]);
        };
        if (riga.piene.isEmpty()) {
            // Nothing to write over a stored row; a missing one is still made.
            if (!inserisciSeManca_.pronta())
                if (const Esito e = inserisciSeManca_.prepara(cn_, InserimentoParziale(true)); !e)
                    return e;
            legaRiga(inserisciSeManca_);
            inserisciSeManca_.legaTesto(35, periodo_);
            inserisciSeManca_.legaIntero(36, dipendente);
            inserisciSeManca_.legaIntero(37, codi);
            if (const Esito e = inserisciSeManca_.esegui(); !e)
                return e;
            continue;
        }
        IstruzioneSqlite& aggiorna = aggiorna_[static_cast<std::size_t>(r)];
        if (!aggiorna.pronta()) {
            const QStringList campi = CampiGiorni();
            QStringList assegnazioni;
            for (const int g : riga.piene)
                assegnazioni << campi.at(g) + u" = ?"_s;
            if (const Esito e = aggiorna.prepara(
                    cn_, u"UPDATE GesPresenzeLU SET %1 WHERE CodDipendente = ? AND Peri = ? AND Codi = ?"_s.arg(
                             assegnazioni.join(u", "_s)));
                !e)
                return e;
            for (int i = 0; i < riga.piene.size(); ++i)
                aggiorna.legaUtf8Statico(i + 1, riga.celle[static_cast<std::size_t>(riga.piene.at(i))]);
        }
        // The key is the table's: an update that touches no row means that there is none.
        legaChiave(aggiorna, static_cast<int>(riga.piene.size()) + 1, dipendente, codi);
        qint64 aggiornate = 0;
        if (const Esito e = aggiorna.esegui(&aggiornate); !e)
            return e;
        if (aggiornate == 0) {
            if (!inserisciParziale_.pronta())
                if (const Esito e = inserisciParziale_.prepara(cn_, InserimentoParziale(false)); !e)
                    return e;
            legaRiga(inserisciParziale_);
            if (const Esito e = inserisciParziale_.esegui(); !e)
                return e;
        }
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

Esito SostituisciPresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                    const QList<RigaPresenze>& righe)
{
    return ScritturaPresenze(cn, periodo, righe).completa(dipendente);
}

Esito SostituisciParzialePresenzeDipendente(const Connessione& cn, const ChiavePeriodo& periodo, qint32 dipendente,
                                            const QList<RigaPresenze>& righe)
{
    return ScritturaPresenze(cn, periodo, righe).parziale(dipendente);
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
    ScritturaPresenze scrittura(cn, periodo, righe);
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
                // Every box of the save comes after its rollback: no other clerk waits on the lock meanwhile.
                transazione.rollback();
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
            const Esito e = sostituzione == Sostituzione::Parziale ? scrittura.parziale(dipendente)
                                                                   : scrittura.completa(dipendente);
            if (!e) {
                transazione.rollback();
                MostraErrore(0, e.errore());
                return false;
            }
        }
        // Totals that could not be recalculated would leave the month short in the export: nothing is kept.
        if (const Esito e = RicalcolaTotaliLU(cn, periodo, avanzamento, ricalcoloDipendente); !e) {
            transazione.rollback();
            MostraErroreRicalcolo(e.errore());
            return false;
        }
        Risultato<QByteArray> salvato = QByteArray();
        if (caricato)
            salvato = ImprontaMeseDipendente(cn, periodo, ricalcoloDipendente);
        if (!salvato) {
            transazione.rollback();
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
