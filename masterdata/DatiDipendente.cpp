/*
 * Maps the worker window's boxes to columns of AnaDP on archive 04 and of DateDP and CodiciDP on
 * archive 05, reads one worker's texts, and writes back only the boxes the user changed, after
 * checking for changes made concurrently by others. carica must succeed before scrivi: it sets
 * codice_ and letti_ (the texts as read), which scrivi compares with both the shown texts and the
 * archive's current ones. The same file provides the qualification list, the check that a cause
 * exists, and weekly-timetable arithmetic on hours written as h,mm.
 */
#include "masterdata/DatiDipendente.h"

#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Tipo = CampoDatiDipendente::Tipo;

// Built once: ten named boxes, followed by HR(1)..HR(36) mapped to the hour columns n01..n36.
const QList<CampoDatiDipendente>& CampiDatiDipendente()
{
    static const QList<CampoDatiDipendente> campi = [] {
        const QString ana = u"AnaDP"_s;
        QList<CampoDatiDipendente> c = {
            {u"TX(0)"_s, ana, u"Cogd"_s, Tipo::Testo},
            {u"TX(1)"_s, ana, u"Nomd"_s, Tipo::Testo},
            {u"CF(0)"_s, ana, u"Cofi"_s, Tipo::Testo},
            {u"TM(0)"_s, ana, u"s14"_s, Tipo::Testo},
            {u"TN(0)"_s, ana, u"n37"_s, Tipo::Numero},
            {u"Check1(0)"_s, ana, u"O3"_s, Tipo::Booleano},
            {u"Check1(1)"_s, ana, u"O4"_s, Tipo::Booleano},
            {u"DT(0)"_s, u"DateDP"_s, u"DP267"_s, Tipo::Testo},
            {u"DT(1)"_s, u"DateDP"_s, u"DP268"_s, Tipo::Testo},
            {u"CTabC(0)"_s, u"CodiciDP"_s, u"DP133"_s, Tipo::Testo},
        };
        for (int i = 1; i <= 36; ++i)
            c.append({u"HR(%1)"_s.arg(i), ana, u"n%1"_s.arg(i, 2, 10, QChar(u'0')), Tipo::Ora});
        return c;
    }();
    return campi;
}

namespace {

// The alias under which scrivi attaches archive 05, so its tables are addressed as a05.DateDP and
// a05.CodiciDP.
const QString alias05 = u"a05"_s;

// A check box shows "1" for any non-zero value; a number is shown through Vb::Str, and an hour
// value with the format "0.00".
QString testoDi(const Valore& v, Tipo tipo)
{
    // A check box shows Null as not ticked, and leaves it so unless the user ticks it.
    if (tipo == Tipo::Booleano)
        return v.presente() && v.toDouble() != 0 ? u"1"_s : u"0"_s;
    if (!v.presente())
        return {};
    switch (tipo) {
    case Tipo::Testo: return v.toString();
    case Tipo::Numero: return Vb::Str(v.toDouble());
    case Tipo::Ora: return Vb::Format(v.toDouble(), u"0.00"_s);
    case Tipo::Booleano: break;
    }
    return {};
}

// The value a box's text stores; an error 13 for a number box that holds no number.
Risultato<QVariant> valoreDi(const QString& testo, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Testo: return QVariant(testo);
    case Tipo::Booleano: return QVariant(testo == u"1"_s ? -1 : 0);
    case Tipo::Numero:
    case Tipo::Ora: {
        if (testo.trimmed().isEmpty())
            return QVariant(QMetaType::fromType<double>());
        bool ok = false;
        const double v = Vb::NumeroItaliano(testo, &ok);
        if (!ok)
            return Esito::errore(u"Tipo non corrispondente"_s, 13);
        return QVariant(v);
    }
    }
    return QVariant();
}

// AnaDP is left unqualified because it belongs to the connection opened on archive 04.
QString tabellaSql(const QString& tabella) { return tabella == u"AnaDP"_s ? tabella : alias05 + u'.' + tabella; }

// The texts of the boxes of the rows read, by box; the boxes of a table without its row are left out.
void testiDi(const QHash<QString, Recordset>& righe, QHash<QString, QString>& testi)
{
    // A box whose table is missing or has no row keeps the text already in `testi`.
    for (const CampoDatiDipendente& c : CampiDatiDipendente()) {
        const auto it = righe.constFind(c.tabella);
        if (it == righe.constEnd() || it->vuoto())
            continue;
        testi[c.casella] = testoDi(it->valore(0, c.colonna), c.tipo);
    }
}

} // namespace

// The lowest code in AnaDP, or 0 when the table is empty.
Risultato<qint32> DatiDipendente::PrimoDipendente(const Connessione& cn04)
{
    const auto rs = GetADOrs(u"SELECT CodDipendente FROM AnaDP ORDER BY CodDipendente"_s, cn04);
    if (!rs)
        return rs.esito();
    return rs->vuoto() ? 0 : static_cast<qint32>(rs->valore(0, 0).toDouble());
}

// Every box is reset to "" and codice_ to 0, so a failed load leaves no texts of the previous
// worker and scrivi refuses to write.
void DatiDipendente::svuota()
{
    codice_ = 0;
    letti_.clear();
    for (const CampoDatiDipendente& c : CampiDatiDipendente())
        letti_.insert(c.casella, QString());
}

Risultato<bool> DatiDipendente::carica(const Connessione& cn04, const QString& percorso05, qint32 codice)
{
    // Because the reset comes first, an error or a missing row leaves codice_ at 0.
    svuota();
    const auto ana = GetADOrs(u"SELECT * FROM AnaDP WHERE CodDipendente = ?"_s, cn04, nullptr, {codice});
    if (!ana)
        return ana.esito();
    if (ana->vuoto())
        return false;
    QHash<QString, Recordset> righe;
    righe.insert(u"AnaDP"_s, *ana);
    // Without archive 05, the DateDP and CodiciDP boxes stay "".
    if (!percorso05.isEmpty()) {
        const Connessione cn05 = ApriConnessione(percorso05);
        for (const QString& t : {u"DateDP"_s, u"CodiciDP"_s}) {
            const auto rs = GetADOrs(u"SELECT * FROM %1 WHERE CodDipendente = ?"_s.arg(t), cn05, nullptr, {codice});
            if (!rs)
                return rs.esito();
            righe.insert(t, *rs);
        }
    }
    // codice_ is set only after every read has succeeded.
    codice_ = codice;
    testiDi(righe, letti_);
    return true;
}

Risultato<bool> DatiDipendente::scrivi(const QString& percorso04, const QString& percorso05,
                                       const QHash<QString, QString>& mostrati, bool timbro, const QString& utente,
                                       const QDate& oggi)
{
    // A successful carica is required first.
    if (codice_ < 1)
        return Esito::errore(u"Nessun percipiente da registrare"_s);
    // The changed columns by table, in the order of the boxes.
    QList<QString> tabelle = {u"AnaDP"_s, u"DateDP"_s, u"CodiciDP"_s};
    QHash<QString, QStringList> colonne;
    QHash<QString, QVariantList> valori;
    QStringList cambiate;
    // A box missing from `mostrati`, or equal to its read text, is skipped, so unchanged columns
    // are never written; a conversion error aborts before any connection is opened.
    for (const CampoDatiDipendente& c : CampiDatiDipendente()) {
        const auto it = mostrati.constFind(c.casella);
        if (it == mostrati.constEnd() || *it == letti_.value(c.casella))
            continue;
        const auto v = valoreDi(*it, c.tipo);
        if (!v)
            return v.esito();
        colonne[c.tabella] << c.colonna;
        valori[c.tabella] << *v;
        cambiate << c.casella;
    }
    // The stamp writes s08 (user) and d10 (day) to AnaDP even when no box changed.
    if (timbro) {
        colonne[u"AnaDP"_s] << u"s08"_s << u"d10"_s;
        valori[u"AnaDP"_s] << utente << oggi;
    }
    Errore errore;
    // Each save opens its own connection on archive 04.
    const Connessione cn = ApriConnessione(percorso04, &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    // Archive 05 is attached only when one of its tables has changes to write.
    if (!colonne.value(u"DateDP"_s).isEmpty() || !colonne.value(u"CodiciDP"_s).isEmpty())
        if (Esito e = cn.attacca(percorso05, alias05); !e)
            return e;
    // What the archive held when the window read it; after a Yes, what the user chose to write over.
    QHash<QString, QString> base = letti_;
    // After a Yes the loop runs again with `base` set to the values just read, so the question
    // returns only if the row changes once more.
    for (;;) {
        // The write lock from the start: the values compared below stay as read until the commit.
        Transazione transazione(cn, TipoTransazione::Immediata);
        if (!transazione.iniziata())
            return Esito::errore(transazione.erroreInizio());
        QHash<QString, Recordset> righe;
        // Only the tables with columns to write are read.
        for (const QString& t : tabelle) {
            if (colonne.value(t).isEmpty())
                continue;
            const auto rs = GetADOrs(u"SELECT * FROM %1 WHERE CodDipendente = ?"_s.arg(tabellaSql(t)), cn, nullptr,
                                     {codice_});
            if (!rs)
                return rs.esito();
            righe.insert(t, *rs);
        }
        // Starting from `base` keeps the read texts for the tables not read on this pass.
        QHash<QString, QString> attuali = base;
        testiDi(righe, attuali);
        // Another user's newer value in a box this save writes, unless it is the same value.
        const bool sovrascrive = std::any_of(cambiate.cbegin(), cambiate.cend(), [&](const QString& casella) {
            // Read "A", typed "B", archive now "C": "C" differs from both, so the user is asked;
            // an archive value of "A" or "B" writes without asking.
            return attuali.value(casella) != base.value(casella) && attuali.value(casella) != mostrati.value(casella);
        });
        if (sovrascrive) {
            // The question waits without the lock.
            transazione.rollback();
            if (!Servizi::messaggi().domandaSiNo(
                    u"Il percipiente è stato modificato da un altro utente dopo il caricamento. Sovrascrivere?"_s))
                return false;
            base = attuali;
            continue;
        }
        for (const QString& t : tabelle) {
            const QStringList nomi = colonne.value(t);
            if (nomi.isEmpty())
                continue;
            QStringList assegna;
            for (const QString& n : nomi)
                assegna << n + u" = ?"_s;
            // The changed values in column order, followed by the code for the WHERE clause.
            QVariantList parametri = valori.value(t);
            parametri << codice_;
            qint64 modificate = 0;
            if (Esito e = cn.esegui(u"UPDATE %1 SET %2 WHERE CodDipendente = ?"_s.arg(tabellaSql(t), assegna.join(u", "_s)),
                                    parametri, &modificate);
                !e)
                return e;
            // Zero updated rows means the worker has no row in this table; the inserted row
            // carries the code plus the same columns only.
            if (modificate == 0) {
                // A record made elsewhere without this row: the row is added with the worker's values.
                QVariantList nuovi = valori.value(t);
                nuovi.prepend(codice_);
                QStringList segni(nomi.size() + 1, u"?"_s);
                if (Esito e = cn.esegui(u"INSERT INTO %1 (CodDipendente, %2) VALUES (%3)"_s.arg(
                                            tabellaSql(t), nomi.join(u", "_s), segni.join(u", "_s)),
                                        nuovi);
                    !e)
                    return e;
            }
        }
        if (Esito e = transazione.commit(); !e)
            return e;
        // After the commit, letti_ takes the shown texts of the known boxes, so the next save
        // compares against what was just written; keys in `mostrati` that are not boxes are
        // ignored.
        for (auto it = mostrati.constBegin(); it != mostrati.constEnd(); ++it)
            if (letti_.contains(it.key()))
                letti_[it.key()] = *it;
        return true;
    }
}

// A Null or blank Codice is treated as "0"; the numeric code is obtained through Val.
Risultato<QList<VoceQualifica>> LeggiQualifiche(const Connessione& cn04)
{
    const auto rs = GetADOrs(u"SELECT * FROM TabQualifiche"_s, cn04);
    if (!rs)
        return rs.esito();
    QList<VoceQualifica> voci;
    for (int r = 0; r < rs->conteggio(); ++r) {
        const Valore codice = rs->valore(r, u"Codice"_s);
        const QString testoCodice = codice.isNull() || codice.toString().trimmed().isEmpty() ? u"0"_s : codice.toString();
        voci.append({static_cast<int>(Vb::Val(testoCodice)),
                     testoCodice + u" - "_s + rs->valore(r, u"Descrizione"_s).toString()});
    }
    return voci;
}

// Blank gives 0, a non-number -1, and anything else is truncated toward zero.
int CodiceQualifica(const QString& testo)
{
    if (testo.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double v = Vb::NumeroItaliano(testo, &ok);
    return ok ? static_cast<int>(v) : -1;
}

Risultato<bool> CausaleEsistente(const Connessione& cn04, qint64 codi)
{
    // True when at least one TabCauPre row has this Codi.
    const auto rs = GetADOrs(u"SELECT COUNT(*) FROM TabCauPre WHERE Codi = ?"_s, cn04, nullptr, {codi});
    if (!rs)
        return rs.esito();
    return !rs->vuoto() && rs->valore(0, 0).toLongLong() > 0;
}

namespace OrarioSettimanale {

// Hours are written h,mm: "8,30" gives 830 hundredths, that is 8 * 60 + 30 = 510 minutes; a
// negative or non-numeric text gives -1. The minute part is not checked here, so "8,75" gives 555.
int Minuti(const QString& testo)
{
    bool ok = false;
    const double v = Vb::NumeroItaliano(testo, &ok);
    if (!ok || v < 0)
        return -1;
    const qint64 centesimi = std::llround(v * 100);
    return static_cast<int>(centesimi / 100 * 60 + centesimi % 100);
}

// 510 gives "8,30" and 65 gives "1,05".
QString TestoMinuti(int minuti) { return u"%1,%2"_s.arg(minuti / 60).arg(minuti % 60, 2, 10, QChar(u'0')); }

// A text that is not a number counts as valid, so a blank passes; otherwise the value must lie
// between 0 and 23.59 with a minute part of at most 59, so "12,60" fails.
bool OraValida(const QString& testo)
{
    bool ok = false;
    const double v = Vb::NumeroItaliano(testo, &ok);
    if (!ok)
        return true;
    if (v < 0 || v > 23.59)
        return false;
    return std::llround(v * 100) % 100 <= 59;
}

QString TotaleGiorno(const QString& inizio1, const QString& fine1, const QString& inizio2, const QString& fine2)
{
    // A shift counts 0 when either end is invalid or the end is not after the start: "8,00" to
    // "12,30" gives 270 and "14,00" to "18,00" gives 240, for a total of 510, shown as "8,30".
    const auto turno = [](const QString& da, const QString& a) {
        const int inizio = Minuti(da), fine = Minuti(a);
        return inizio >= 0 && fine > inizio ? fine - inizio : 0;
    };
    return TestoMinuti(turno(inizio1, fine1) + turno(inizio2, fine2));
}

QString TotaleSettimana(const QStringList& totaliGiorni)
{
    int minuti = 0;
    // A day total that does not parse counts as 0.
    for (const QString& t : totaliGiorni)
        minuti += std::max(0, Minuti(t));
    return TestoMinuti(minuti);
}

// All 36 times and the cause must be numbers or blank; a blank becomes Null.
Esito VerificaTabella(const Tabella& tabella)
{
    QStringList testi = tabella.orari;
    testi << tabella.causale;
    for (const QString& t : testi)
        if (const auto v = valoreDi(t, Tipo::Numero); !v)
            return v.esito();
    return {};
}

Esito DuplicaTabellaOraria(const Connessione& cn04, const QString& elenco, const Tabella& tabella,
                           const QString& utente, const QDate& oggi)
{
    // The parameter order must follow `assegna`: s08, d10, n37 (the cause), O3 (holidays as -1 or
    // 0), n01..n36, and finally the worker codes.
    QVariantList parametri = {utente, oggi};
    const auto numero = [&](const QString& testo) -> Esito {
        const auto v = valoreDi(testo, Tipo::Numero);
        if (!v)
            return v.esito();
        parametri << *v;
        return {};
    };
    if (Esito e = numero(tabella.causale); !e)
        return e;
    parametri << (tabella.festivi ? -1 : 0);
    QStringList assegna = {u"s08 = ?"_s, u"d10 = ?"_s, u"n37 = ?"_s, u"O3 = ?"_s};
    for (int i = 1; i <= 36; ++i) {
        // A time missing from a short list reads as "" and is stored as Null.
        if (Esito e = numero(tabella.orari.value(i - 1)); !e)
            return e;
        assegna << u"n%1 = ?"_s.arg(i, 2, 10, QChar(u'0'));
    }
    QStringList segni;
    // The list is read in 5-character slices and a trailing partial slice is ignored: "0001200034"
    // gives 12 and 34.
    for (qsizetype p = 0; p + 5 <= elenco.size(); p += 5) {
        parametri << static_cast<qint64>(Vb::Val(elenco.mid(p, 5)));
        segni << u"?"_s;
    }
    // An empty list of codes succeeds without running any query.
    if (segni.isEmpty())
        return {};
    return cn04.esegui(u"UPDATE AnaDP SET %1 WHERE CodDipendente IN (%2)"_s.arg(assegna.join(u", "_s),
                                                                            segni.join(u", "_s)),
                       parametri);
}

} // namespace OrarioSettimanale
