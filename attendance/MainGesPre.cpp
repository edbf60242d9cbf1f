/*
 * Reads the reason rules of TabCauPre into an array indexed by code, turns column names into
 * positions so that a missing column fails instead of reading blanks, and sums day cells into
 * hours and days totals. Totals come in single precision for the entry grid and in double
 * precision for storage. RicalcolaTotaliLU reads the month's GesPresenzeLU rows first, summing
 * each row's cells with the rules loaded just before, and only then updates TVMor and TVMgg row by
 * row. The updates run under a savepoint that undoes them all on any failure.
 */
#include "attendance/MainGesPre.h"

#include "data/Database.h"
#include "data/IstruzioneSqlite.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/IdentitaFile.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// VB's "subscript out of range", what a reason code outside the rules array raises.
Errore fuoriIntervallo() { return Errore{9, u"Indice non compreso nell'intervallo"_s}; }

// Codes 1 to 99 are the only valid indexes of ArrayCausali; element 0 stays unused.
bool codiceCausaleValido(qint64 codi) { return codi >= 1 && codi <= CausaliMassime; }

} // namespace

// --- Reading the attendance tables ------------------------------------------------------------------------------

QStringList CampiGiorni()
{
    QStringList nomi;
    // Pads the day to two digits: day 5 gives "g05", day 31 gives "g31".
    for (int g = 1; g <= 31; ++g)
        nomi << u"g%1"_s.arg(g, 2, 10, QChar(u'0'));
    return nomi;
}

Risultato<QList<int>> PosizioniCampi(const Recordset& rs, const QStringList& nomi)
{
    QList<int> posizioni;
    posizioni.reserve(nomi.size());
    for (const QString& nome : nomi) {
        // A negative index means the recordset lacks the column; the first missing name stops the
        // loop and appears in error 3265.
        const int i = rs.indiceCampo(nome);
        if (i < 0)
            return Esito::errore(u"Impossibile trovare l'elemento nell'insieme corrispondente al nome o al numero "
                                 "richiesto (%1)."_s.arg(nome),
                                 3265);
        posizioni << i;
    }
    return posizioni;
}

const QString& TestoCella(const QVariant& valore, QString& appoggio)
{
    // A QString variant returns a reference into the variant itself, valid only while `valore`
    // lives. Any other type is converted into `appoggio` and stays valid until `appoggio` is next
    // assigned.
    if (valore.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(valore.constData());
    appoggio = ValoreNonNullo(Valore(valore)).toString();
    return appoggio;
}

Esito VerificaCampi(const Connessione& cn, const QString& tabella, const QStringList& nomi)
{
    // "WHERE 0" selects no row, so only the column list is read.
    const auto rs = GetADOrs(u"SELECT * FROM "_s + tabella + u" WHERE 0"_s, cn);
    if (!rs)
        return rs.esito();
    return PosizioniCampi(*rs, nomi).esito();
}

// --- Reason rules -----------------------------------------------------------------------------------------------

Esito LeggiCausali(const Connessione& cn, ArrayCausali& causali)
{
    const auto rs = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cn);
    if (!rs)
        return rs.esito();
    const auto campi =
        PosizioniCampi(*rs, {u"Codi"_s, u"CodExt"_s, u"Vmor"_s, u"Vmgg"_s, u"CaGG"_s, u"Ope"_s, u"Blocco"_s});
    if (!campi)
        return campi.esito();
    const auto campo = [&](int r, int i) { return rs->valore(r, campi->at(i)); };
    // Riga is the reason's 1-based rank in Codi order, not its code: codes 3 and 7 get Riga 1 and
    // 2.
    short posizione = 1;
    for (int r = 0; r < rs->conteggio(); ++r) {
        const qint64 codi = campo(r, 0).toLongLong();
        // The loop stops here, so the rules of codes read before this one stay filled in
        // `causali`.
        if (!codiceCausaleValido(codi))
            return Esito::errore(fuoriIntervallo());
        DatiCausale& c = causali[static_cast<size_t>(codi)];
        c.Riga = posizione;
        c.Codi = static_cast<qint32>(codi);
        c.CodExt = ValoreNonNullo(campo(r, 1)).toString().trimmed();
        c.Vmor = ValoreNonNullo(campo(r, 2), 0).toInt();
        c.Vmgg = ValoreNonNullo(campo(r, 3), 0).toInt();
        c.CaGG = ValoreNonNullo(campo(r, 4)).toString().trimmed();
        c.Ope = ValoreNonNullo(campo(r, 5)).toString().trimmed();
        // Any non-zero number marks the reason as blocked; Null reads as 0.
        c.Blocco = ValoreNonNullo(campo(r, 6), 0).toDouble() != 0.0;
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

Risultato<TotaliCausale<float>> CalcolaTotaliRiga(const DatiCausale& causale, const QStringList& celleGiorni)
{
    TotaliCausale<float> totali;
    for (const QString& cella : celleGiorni) {
        // A number or a sum beyond single precision is an overflow, never an infinite total.
        const ValoreGiorno v(cella);
        // A non-numeric cell always enters, since it may still count as a CaGG day. A number whose
        // magnitude exceeds the largest float is refused before it is summed.
        const bool entra = !v.numero() || std::fabs(v.valore()) <= std::numeric_limits<float>::max();
        if (entra)
            Totalizza(causale, cella, totali);
        // The totals are checked after each cell: two cells near the float maximum sum to
        // infinity, and the error names the second one.
        if (!entra || !std::isfinite(totali.ore) || !std::isfinite(totali.giorni))
            return Esito::errore(u"Valore troppo grande per il totale: \"%1\""_s.arg(cella.trimmed()), 6);
    }
    return totali;
}

QString TestoTotale(float totale)
{
    // A zero total shows "0" rather than a formatted zero; any other total gets two decimals.
    return totale != 0.0f ? Vb::Format(static_cast<double>(totale), u"0.00"_s) : u"0"_s;
}

TotaliCausale<double> TotaliMemorizzati(const DatiCausale& causale, const QStringList& celle)
{
    TotaliCausale<double> totali;
    // Unlike CalcolaTotaliRiga, each cell is trimmed before the rule reads it.
    for (const QString& cella : celle)
        Totalizza(causale, cella.trimmed(), totali);
    return totali;
}

// --- Month key
// --------------------------------------------------------------------------------------------------------

ChiavePeriodo ChiaveDelMese(int mese, int anno)
{
    // The month is padded to two digits and the year to four: month 4 gives "04/" followed by the
    // year.
    return u"%1/%2"_s.arg(mese, 2, 10, QChar(u'0')).arg(anno, 4, 10, QChar(u'0'));
}

// --- Operations ----------------------------------------------------------------------------------------------------

bool VerificaArchivio(short codErog, const QString& percorsoArchivio, short numeroArchivio)
{
    // The employer's own archive is judged too: the program's own copy whose making never ended is made again.
    const bool fatto = StessoFile(percorsoArchivio, PercorsoArchivio(codErog, numeroArchivio))
                           ? CreaArchivioMancante(codErog, numeroArchivio)
                           : Esiste(percorsoArchivio) || CreaArchivioMancante(codErog, numeroArchivio);
    // An attendance archive that cannot be read whole is left as it is, and no window reads or writes it; nor an
    // annual one that is empty or cut short.
    return fatto
           && !((numeroArchivio == 9 || ArchivioTroncato(percorsoArchivio))
                && AvvisaArchivioPresenzeDanneggiato(percorsoArchivio));
}

bool LeggiPeriodo(short modo, ChiavePeriodo& periodo, const QString& mese)
{
    const Clessidra clessidra;
    if (modo == 0) {
        // Cleared first, so a failed read or an empty AusMeseTab leaves the key empty and ends in
        // the warning below.
        periodo.clear();
        Connessione cn = GetADOcn(PathARC04, QString());
        const auto rs = GetADOrs(u"SELECT * FROM AusMeseTab"_s, cn);
        // The connection closes right after the query; the recordset already holds the rows.
        cn.chiudi();
        if (!rs) {
            MostraErrore(0, rs.esito().errore());
            return false;
        }
        if (!rs->vuoto())
            periodo = ValoreNonNullo(rs->valore(0, u"dat2"_s)).toString().right(7);
    } else if (modo == 1) {
        // "yyyymm" becomes "mm/yyyy" by moving the last two characters before the slash.
        periodo = mese.right(2) + u'/' + mese.left(4);
    }
    // Any mode other than 0 or 1 leaves `periodo` as passed, so a non-empty key still returns
    // true.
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
        // If SAVEPOINT fails, aperto_ stays false and the destructor touches nothing.
        aperto_ = cn_.esegui(u"SAVEPOINT RicalcolaTotaliLU"_s).riuscito();
    }
    ~PuntoDiRipristino()
    {
        // While the savepoint is still open, it is rolled back and then released, so only this
        // call's updates are undone; their results are ignored.
        if (aperto_) {
            (void)cn_.esegui(u"ROLLBACK TO RicalcolaTotaliLU"_s);
            (void)cn_.esegui(u"RELEASE RicalcolaTotaliLU"_s);
        }
    }
    PuntoDiRipristino(const PuntoDiRipristino&) = delete;
    PuntoDiRipristino& operator=(const PuntoDiRipristino&) = delete;

    bool aperto() const { return aperto_; }
    // After a successful release the destructor does nothing. After a failed one the destructor
    // still rolls back.
    Esito conferma()
    {
        Esito e = cn_.esegui(u"RELEASE RicalcolaTotaliLU"_s);
        if (e)
            aperto_ = false;
        return e;
    }

private:
    // A reference only: the connection must outlive this object.
    const Connessione& cn_;
    bool aperto_ = false;
};

// The totaliser rule on a trimmed cell of plain ASCII bytes, as Totalizza reads the same text.
void TotalizzaAscii(const DatiCausale& causale, bool conta, QLatin1String cella, TotaliCausale<double>& totali)
{
    // An empty cell adds nothing, whatever the reason.
    if (cella.isEmpty())
        return;
    bool numero = false;
    const double valore = Vb::NumeroItaliano(cella, &numero, Vb::FormaNumero::VirgolaAlMargine);
    // For a non-counting reason a number goes to days when Vmor is 0 and Vmgg is not, and to hours
    // otherwise. With Vmor 0 and Vmgg 1, a cell "8" adds 8 days. A counting reason, or a
    // non-number, adds one day only when the cell equals CaGG.
    if (!conta && numero) {
        if (causale.Vmor == 0 && causale.Vmgg != 0)
            totali.giorni += valore;
        else
            totali.ore += valore;
    } else if (cella == causale.CaGG) {
        totali.giorni += 1.0;
    }
}

// Space and tab through carriage return: the blanks trimmed from an ASCII cell.
bool spazioAscii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

Esito ricalcola(const Connessione& cn, const ChiavePeriodo& periodo, Avanzamento* avanzamento, qint32 dipendente)
{
    // Value-initialised, so codes missing from TabCauPre keep empty rules.
    ArrayCausali causali{};
    if (const Esito e = LeggiCausali(cnARC04, causali); !e)
        return e;

    // Only the month's own days count: a cell stored past its end (April's 31st) names no day.
    const int giorni = GiorniDelPeriodo(periodo);
    // Only the columns that are summed, and the totals kept per row: the cells are not held in memory. The cells
    // come as their UTF-8 bytes, straight from SQLite.
    const QStringList colonne = QStringList{u"Codi"_s, u"CodDipendente"_s} + CampiGiorni();
    if (const Esito e = VerificaCampi(cn, u"GesPresenzeLU"_s, colonne); !e)
        return e;
    // Read positions: rowid is 0, Codi 1, CodDipendente 2, and g01 onward from 3.
    QString sql = u"SELECT rowid, "_s + colonne.join(u", "_s) + u" FROM GesPresenzeLU WHERE Peri = ?"_s;
    if (dipendente != 0)
        sql += u" AND CodDipendente = ?"_s;
    sql += u" ORDER BY CodDipendente, Codi"_s;
    IstruzioneSqlite lettura;
    if (const Esito e = lettura.prepara(cn, sql); !e)
        return e;
    lettura.legaTesto(1, periodo);
    if (dipendente != 0)
        lettura.legaIntero(2, dipendente);

    struct Riga {
        qint64 rowid;
        qint64 codi;
        // The worker as read: the update names him too, so that a row without one keeps its totals, as ever.
        bool dipendenteIntero;
        qint64 dipendente;
        QVariant altroDipendente;
        TotaliCausale<double> totali;
    };
    std::vector<Riga> righe;
    QString appoggio;
    const Esito letta = lettura.leggi([&] {
        // rowid is always an integer in SQLite, so it is read directly.
        Riga riga{lettura.intero(0), 0, true, 0, {}, {}};
        riga.codi = lettura.tipo(1) == IstruzioneSqlite::Tipo::Intero ? lettura.intero(1)
                                                                      : Valore(lettura.valore(1)).toLongLong();
        // A worker stored as text or Null is kept as its variant and bound back unchanged in the
        // update.
        if (lettura.tipo(2) == IstruzioneSqlite::Tipo::Intero) {
            riga.dipendente = lettura.intero(2);
        } else {
            riga.dipendenteIntero = false;
            riga.altroDipendente = lettura.valore(2);
        }
        // A row with an out-of-range code keeps zero totals here; the update loop then fails on
        // it.
        if (codiceCausaleValido(riga.codi)) {
            const DatiCausale& causale = causali[static_cast<size_t>(riga.codi)];
            const bool conta = causale.Ope == u"C";
            // Only the columns g01 up to the month's last day are read: a 30-day month stops at
            // column index 32, g30.
            for (int i = 3; i < 3 + giorni; ++i) {
                QByteArrayView b;
                const IstruzioneSqlite::Tipo tipo = lettura.tipoEByte(i, b);
                if (tipo == IstruzioneSqlite::Tipo::Nullo)
                    continue;   // the empty text: nothing
                if (tipo == IstruzioneSqlite::Tipo::Testo) {
                    // An all-ASCII text cell is trimmed and read straight from its bytes. Any byte
                    // of 0x80 or more, or any non-text type, goes through the variant below.
                    if (std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                        qsizetype inizio = 0, fine = b.size();
                        while (inizio < fine && spazioAscii(b[inizio]))
                            ++inizio;
                        while (fine > inizio && spazioAscii(b[fine - 1]))
                            --fine;
                        TotalizzaAscii(causale, conta, QLatin1String(b.data() + inizio, fine - inizio), riga.totali);
                        continue;
                    }
                }
                Totalizza(causale, TestoCella(lettura.valore(i), appoggio).trimmed(), riga.totali);
            }
        }
        // Every row read is kept, even with nothing summed, so each one receives fresh totals.
        righe.push_back(std::move(riga));
        return true;
    });
    if (!letta)
        return letta;

    if (avanzamento)
        avanzamento->impostaBarraP(static_cast<int>(righe.size()), 0);

    // The savepoint opens only after all rows are read, just before the first update.
    PuntoDiRipristino ripristino(cn);
    if (!ripristino.aperto())
        return Esito::errore(u"Impossibile aprire il punto di ripristino"_s);

    IstruzioneSqlite aggiorna;
    if (const Esito e = aggiorna.prepara(
            cn, u"UPDATE GesPresenzeLU SET TVMor = ?, TVMgg = ? WHERE rowid = ? AND CodDipendente = ?"_s);
        !e)
        return e;
    for (const Riga& riga : righe) {
        if (avanzamento)
            avanzamento->incBar(u'P');
        // An invalid code fails the whole call; the savepoint's destructor then undoes the rows
        // already updated.
        if (!codiceCausaleValido(riga.codi))
            return Esito::errore(fuoriIntervallo());
        // A cell of more digits than a double holds reads as an infinite number: no total is stored for it.
        if (!std::isfinite(riga.totali.ore) || !std::isfinite(riga.totali.giorni))
            return Esito::errore(u"Overflow"_s, 6);
        aggiorna.legaReale(1, riga.totali.ore);
        aggiorna.legaReale(2, riga.totali.giorni);
        aggiorna.legaIntero(3, riga.rowid);
        // The worker is bound exactly as read, integer or not, so the WHERE matches the same row.
        if (riga.dipendenteIntero)
            aggiorna.legaIntero(4, riga.dipendente);
        else
            aggiorna.lega(4, riga.altroDipendente);
        if (const Esito e = aggiorna.esegui(); !e)
            return e;
    }
    // The result of the release is the call's result; a failed release still rolls back when the
    // savepoint object goes out of scope.
    return ripristino.conferma();
}

} // namespace

Esito RicalcolaTotaliLU(const Connessione& cn, const ChiavePeriodo& periodo, Avanzamento* avanzamento, qint32 dipendente)
{
    return ricalcola(cn, periodo, avanzamento, dipendente);
}

void MostraErroreRicalcolo(const Errore& errore)
{
    // A busy archive gets the common error box; any other error gets its number and the SQLite
    // description.
    if (ArchivioOccupato(errore)) {
        MostraErrore(0, errore);
        return;
    }
    Servizi::messaggi().semplice(u"Error %1 (%2) in procedure RicalcolaTotaliLU of Modulo MainGesPre"_s
                                     .arg(errore.numero)
                                     .arg(TestoErroreSqlite(errore, FormaErrore::Descrizione)));
}
