#include "attendance/MainGesPre.h"

#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

ChiavePeriodo PeriodoCorrente;
short CodErogCorrente = 0;

namespace {

// VB's "subscript out of range", what a reason code outside the rules array raises.
Errore fuoriIntervallo() { return Errore{9, u"Indice non compreso nell'intervallo"_s}; }

bool codiceCausaleValido(qint64 codi) { return codi >= 1 && codi <= CausaliMassime; }

} // namespace

// --- Reason rules -----------------------------------------------------------------------------------------------

Esito LeggiCausali(const Connessione& cn, ArrayCausali& causali)
{
    const auto rs = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cn);
    if (!rs)
        return rs.esito();
    short posizione = 1;
    for (int r = 0; r < rs->conteggio(); ++r) {
        const qint64 codi = rs->valore(r, u"Codi"_s).toLongLong();
        if (!codiceCausaleValido(codi))
            return Esito::errore(fuoriIntervallo());
        DatiCausale& c = causali[static_cast<size_t>(codi)];
        c.Riga = posizione;
        c.Codi = static_cast<qint32>(codi);
        c.CodExt = ValoreNonNullo(rs->valore(r, u"CodExt"_s)).toString().trimmed();
        c.Vmor = ValoreNonNullo(rs->valore(r, u"Vmor"_s), 0).toInt();
        c.Vmgg = ValoreNonNullo(rs->valore(r, u"Vmgg"_s), 0).toInt();
        c.CaGG = ValoreNonNullo(rs->valore(r, u"CaGG"_s)).toString().trimmed();
        c.Ope = ValoreNonNullo(rs->valore(r, u"Ope"_s)).toString().trimmed();
        c.Blocco = ValoreNonNullo(rs->valore(r, u"Blocco"_s), 0).toDouble() != 0.0;
        ++posizione;
    }
    return {};
}

bool CaricaCausali(ArrayCausali& causali)
{
    const Clessidra clessidra;
    const Esito esito = LeggiCausali(cnARC04, causali);
    if (!esito)
        MostraErrore(0, esito.errore());
    return esito.riuscito();
}

// --- Day cells and the totaliser ------------------------------------------------------------------------------------

ValoreGiorno::ValoreGiorno(const QString& cella) : testo_(cella)
{
    vuoto_ = cella.trimmed().isEmpty();
    if (!vuoto_)
        valore_ = Vb::NumeroItaliano(cella, &numero_);
}

TotaliCausale<float> CalcolaTotaliRiga(const DatiCausale& causale, const QStringList& celleGiorni)
{
    TotaliCausale<float> totali;
    for (const QString& cella : celleGiorni)
        Totalizza(causale, cella, totali);
    return totali;
}

QString TestoTotale(float totale)
{
    return totale != 0.0f ? Vb::Format(static_cast<double>(totale), u"0.00"_s) : u"0"_s;
}

TotaliCausale<double> TotaliMemorizzati(const DatiCausale& causale, const QStringList& celle)
{
    TotaliCausale<double> totali;
    for (const QString& cella : celle)
        Totalizza(causale, cella.trimmed(), totali);
    return totali;
}

// --- Month key --------------------------------------------------------------------------------------------------------

ChiavePeriodo ChiaveDelMese(int mese, int anno)
{
    return u"%1/%2"_s.arg(mese, 2, 10, QChar(u'0')).arg(anno, 4, 10, QChar(u'0'));
}

// --- Operations ----------------------------------------------------------------------------------------------------

bool VerificaArchivio(short codErog, const QString& percorsoArchivio, short numeroArchivio)
{
    if (Esiste(percorsoArchivio))
        return true;
    return CopiaArchivioModello(codErog, numeroArchivio);
}

bool LeggiPeriodo(short modo, ChiavePeriodo& periodo, const QString& mese)
{
    const Clessidra clessidra;
    if (modo == 0) {
        periodo.clear();
        Connessione cn = GetADOcn(PathARC04, QString());
        const auto rs = GetADOrs(u"SELECT * FROM AusMeseTab"_s, cn);
        cn.chiudi();
        if (!rs) {
            MostraErrore(0, rs.esito().errore());
            return false;
        }
        if (!rs->vuoto())
            periodo = ValoreNonNullo(rs->valore(0, u"dat2"_s)).toString().right(7);
    } else if (modo == 1) {
        periodo = mese.right(2) + u'/' + mese.left(4);
    }
    if (!periodo.isEmpty())
        return true;
    Servizi::messaggi().avviso(u"Incongruenza con periododo in ausiliaria mese!"_s);
    return false;
}

namespace {

// Undoes this call's updates on failure, also when the caller holds a transaction of its own.
class PuntoDiRipristino {
public:
    explicit PuntoDiRipristino(const Connessione& cn) : cn_(cn)
    {
        aperto_ = cn_.esegui(u"SAVEPOINT RicalcolaTotaliLU"_s).riuscito();
    }
    ~PuntoDiRipristino()
    {
        if (aperto_) {
            (void)cn_.esegui(u"ROLLBACK TO RicalcolaTotaliLU"_s);
            (void)cn_.esegui(u"RELEASE RicalcolaTotaliLU"_s);
        }
    }
    PuntoDiRipristino(const PuntoDiRipristino&) = delete;
    PuntoDiRipristino& operator=(const PuntoDiRipristino&) = delete;

    bool aperto() const { return aperto_; }
    Esito conferma()
    {
        Esito e = cn_.esegui(u"RELEASE RicalcolaTotaliLU"_s);
        if (e)
            aperto_ = false;
        return e;
    }

private:
    const Connessione& cn_;
    bool aperto_ = false;
};

Esito ricalcola(const Connessione& cn, const ChiavePeriodo& periodo, Avanzamento* avanzamento, qint32 dipendente)
{
    ArrayCausali causali{};
    if (const Esito e = LeggiCausali(cnARC04, causali); !e)
        return e;

    QString sql = u"SELECT * FROM GesPresenzeLU WHERE Peri = ?"_s;
    QVariantList parametri{periodo};
    if (dipendente != 0) {
        sql += u" AND CodDipendente = ?"_s;
        parametri << dipendente;
    }
    sql += u" ORDER BY CodDipendente, Codi"_s;
    const auto rs = GetADOrs(sql, cn, nullptr, parametri);
    if (!rs)
        return rs.esito();

    const int colCodi = rs->indiceCampo(u"Codi"_s);
    const int colDip = rs->indiceCampo(u"CodDipendente"_s);
    std::array<int, 31> colGiorni{};
    for (int g = 1; g <= 31; ++g)
        colGiorni[static_cast<size_t>(g - 1)] = rs->indiceCampo(u"g%1"_s.arg(g, 2, 10, QChar(u'0')));

    if (avanzamento)
        avanzamento->impostaBarraP(rs->conteggio(), 0);

    PuntoDiRipristino ripristino(cn);
    if (!ripristino.aperto())
        return Esito::errore(u"Impossibile aprire il punto di ripristino"_s);

    const QString aggiorna = u"UPDATE GesPresenzeLU SET TVMor = ?, TVMgg = ? "
                             "WHERE Peri = ? AND CodDipendente = ? AND Codi = ?"_s;
    QStringList celle;
    celle.reserve(31);
    for (int r = 0; r < rs->conteggio(); ++r) {
        if (avanzamento)
            avanzamento->incBar(u'P');
        const qint64 codi = rs->valore(r, colCodi).toLongLong();
        if (!codiceCausaleValido(codi))
            return Esito::errore(fuoriIntervallo());
        celle.clear();
        for (const int col : colGiorni)
            celle << ValoreNonNullo(rs->valore(r, col)).toString();
        const auto totali = TotaliMemorizzati(causali[static_cast<size_t>(codi)], celle);
        if (const Esito e = cn.esegui(aggiorna, {totali.ore, totali.giorni, periodo,
                                                 rs->valore(r, colDip).variant(), codi});
            !e)
            return e;
    }
    return ripristino.conferma();
}

} // namespace

bool RicalcolaTotaliLU(const Connessione& cn, const ChiavePeriodo& periodo, Avanzamento* avanzamento,
                       qint32 dipendente)
{
    const Esito esito = ricalcola(cn, periodo, avanzamento, dipendente);
    if (esito)
        return true;
    Servizi::messaggi().semplice(u"Error %1 (%2) in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s
                                     .arg(esito.errore().numero)
                                     .arg(esito.errore().descrizione));
    return false;
}
