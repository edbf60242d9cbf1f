/*
 * Holds the behaviour behind the reason-code grid: how its columns are laid out, the help text for
 * each column, the rules that check each edited cell, and the reading and writing of TabCauPre.
 * LeggiTabCauPre turns the stored rows of archive 04 into grid texts, one string per column.
 * ScriviTabCauPre turns those texts back into typed values. In the same transaction it replaces
 * the whole table and removes the archive 09 GesPresenze rows whose reason code was dropped.
 * RegoleCausali ties ChiaveCodice, through CodiceUnico, to the grid's current codes, so that a
 * duplicate code is refused while it is being typed.
 */
#include "attendance/TabellaCausali.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

namespace TabellaCausali {

namespace {

// These alignments are shared by the column set-up in Colonne and by the boxes that Casella
// builds.
constexpr Qt::Alignment Destra = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Sinistra = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Centro = Qt::AlignCenter;

// The alias of archive 09 on the save's connection.
const QString Alias09 = u"arc09"_s;

// A number cell as stored: Null when it reads as 0.
QVariant NumeroONull(const QString& testo)
{
    // A value Val reads as 0, including empty text, becomes a Null of type qint32. Any other value
    // is truncated by the cast, so a value read as 12.7 is stored as 12.
    const double v = Vb::Val(testo);
    return v == 0 ? QVariant(QMetaType::fromType<qint32>()) : QVariant(static_cast<qint64>(v));
}

// The key a code is compared by: its number when it is all digits, else the text itself.
QString ChiaveCodice(const QString& testo)
{
    // Leading zeros are dropped but one digit is always kept: "005" gives "5" and "000" gives "0".
    // A text holding any non-digit, such as "0A", is kept as trimmed. Empty text is not a number
    // and gives "".
    const QString t = testo.trimmed();
    bool numero = !t.isEmpty();
    for (QChar c : t)
        numero = numero && c.isDigit();
    if (!numero)
        return t;
    qsizetype zeri = 0;
    while (zeri < t.size() - 1 && t.at(zeri) == u'0')
        ++zeri;
    return t.mid(zeri);
}

CasellaGriglia Casella(const QString& famiglia, int indice, int lunghezza, Qt::Alignment allineamento)
{
    CasellaGriglia c;
    c.famiglia = famiglia;
    c.indice = indice;
    c.lunghezzaMassima = lunghezza;
    c.allineamento = allineamento;
    // Every box built here sets ColCodExt as its colonnaRitorno, whatever column it sits on.
    c.colonnaRitorno = ColCodExt;
    return c;
}

} // namespace

const std::array<DescrizioneColonna, NumeroColonne>& Colonne()
{
    // Built once on the first call. The entries follow the Colonna enum, so entry 0 is the empty
    // narrow column and entry 11 is Evento.
    static const std::array<DescrizioneColonna, NumeroColonne> colonne{{
        {{}, {}, 150, {}},
        {u"Cod."_s, {}, 500, Destra},
        {u"Cod."_s, u"Esterno"_s, 1000, Sinistra},
        {u"Causale"_s, u"Descrizione"_s, 2900, {}},
        {u"VM"_s, u"(ore)"_s, 850, Destra},
        {u"VM"_s, u"(gg)"_s, 850, Destra},
        {u"Car."_s, u"gg"_s, 850, Centro},
        {u"Operaz."_s, {}, 850, Centro},
        {u"Blocco"_s, {}, 850, Centro},
        {u"No"_s, u"Stampa"_s, 850, Centro},
        {u"Tipo"_s, {}, 850, Centro},
        {u"Evento"_s, {}, 850, Destra},
    }};
    return colonne;
}

QStringList NoteColonne()
{
    // Vmor and Vmgg share this text, so the list keeps one entry per Colonna value, in enum order.
    const QString variante = u"Variante mensile di destinazione in fase di esportazione.\n"
                             "Il codice può essere numerico con un massimo di 3 cifre."_s;
    return {
        u"Nessuna nota di rilevo."_s,
        u"Codice interno di causale.\nIl codice può essere numerico con un massimo di 2 cifre."_s,
        u"Codice esterno di causale, proveniente da altro applicativo.\n"
        "Il codice può essere alfanumerico con un massimo di 15 caratteri."_s,
        u"La descrizione può essere lunga al massimo 25 caratteri."_s,
        variante,
        variante,
        u"Il campo Car. gg contiene il carattere significativo, utilizzato dal totalizzatore.\n"
        "E' possibile inserire lettere o cifre"_s,
        u"Operazione accetta i caratteri 'C' o 'S'.\n"
        "Con 'C' il totalizzatore conterà le ricorrenze del carattere inserito in 'Car. gg' ancorché sia un "
        "valore numerico.\n"
        "Con 'S', il totalizzatore eseguirà la somma dei valori inseriti in tabella."_s,
        u"Nella colonna BLOCCO inserire 'X' per indicare carattere bloccato.\n"
        "Il carattere specificato nella corrispondente casella 'Car gg.' sarà l'unico consentito per "
        "l'inserimento. \n"
        "In caso contrario sarà possibile inserire qualunque carattere, ma solamente quello indicato nella "
        "colonna 'Car. gg' sarà utilizzato per i conteggi e le sommatorie."_s,
        u"Se impostato, il campo impedisce che la causale venga stampata sul libro presenze.\n"
        "Il libro presenze prevede un massimo di 36 causali stampate, ma il limite delle causali utilizzate è "
        "di 99"_s,
        u"Valori accettati per il campo Tipo: 'X', '1', '2'"_s,
        u"Inserire un valore di tipo numerico."_s,
    };
}

Esito LeggiTabCauPre(const QString& percorso04, QList<RigaCausale>& righe)
{
    Errore errore;
    const Connessione cn = ApriConnessione(percorso04, &errore);
    if (!cn.aperta())
        return Esito::errore(DannoArchivio(errore, percorso04));
    const auto rs = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cn);
    if (!rs)
        return Esito::errore(DannoArchivio(rs.esito().errore(), percorso04));
    // The field names are listed in column order from Codi, which is why a column is found at
    // campi index colonna - ColCodi.
    const auto campi = PosizioniCampi(*rs, {u"Codi"_s, u"CodExt"_s, u"Caus"_s, u"Vmor"_s, u"Vmgg"_s, u"cagg"_s,
                                            u"Ope"_s, u"Blocco"_s, u"Stampa"_s, u"Tipo"_s, u"Evento"_s});
    if (!campi)
        return campi.esito();
    for (int r = 0; r < rs->conteggio(); ++r) {
        const auto testo = [&](int colonna) {
            return ValoreNonNullo(rs->valore(r, campi->at(colonna - ColCodi))).toString();
        };
        RigaCausale riga;
        riga[ColCodi] = testo(ColCodi);
        riga[ColCodExt] = testo(ColCodExt).trimmed();
        riga[ColCaus] = testo(ColCaus).trimmed();
        riga[ColVmor] = testo(ColVmor);
        riga[ColVmgg] = testo(ColVmgg);
        riga[ColCagg] = testo(ColCagg).trimmed();
        riga[ColOpe] = testo(ColOpe);
        // Blocco is read as a number, with Null taken as 0. Any value other than 0 shows as "X",
        // and 0 shows as an empty cell.
        riga[ColBlocco] = ValoreNonNullo(rs->valore(r, campi->at(ColBlocco - ColCodi)), 0).toDouble() != 0
                              ? u"X"_s
                              : QString();
        riga[ColStampa] = testo(ColStampa);
        riga[ColTipo] = testo(ColTipo);
        riga[ColEvento] = testo(ColEvento);
        righe << riga;
    }
    // Every early return happens before the loop, so on failure no row has been appended.
    return {};
}

Esito ScriviTabCauPre(const QString& percorso04, const QString& percorso09, const QList<RigaCausale>& righe)
{
    QList<QVariantList> inserimenti;
    QVariantList codici;
    for (const RigaCausale& riga : righe) {
        // Rows whose code is empty after trimming are neither written nor counted among the codes
        // that survive the purge.
        const QString codice = riga[ColCodi].trimmed();
        if (codice.isEmpty())
            continue;
        // The code is stored as Val's number truncated, so "05" and "5" both become 5, which is
        // the same equivalence ChiaveCodice applies in the grid.
        const QVariant codi = static_cast<qint64>(Vb::Val(codice));
        codici << codi;
        // An empty cell is written as empty text, not as Null.
        const auto cella = [&riga](int colonna) {
            const QString testo = riga[static_cast<size_t>(colonna)].trimmed();
            // Trimming a null QString gives a null string, which would bind as Null. Turning it
            // into "" keeps the empty cell as empty text.
            return testo.isNull() ? u""_s : testo;
        };
        inserimenti << QVariantList{codi,
                                    cella(ColCodExt),
                                    cella(ColCaus),
                                    NumeroONull(cella(ColVmor)),
                                    NumeroONull(cella(ColVmgg)),
                                    cella(ColCagg),
                                    cella(ColOpe),
                                    cella(ColBlocco).isEmpty() ? 0 : 1,
                                    cella(ColStampa),
                                    cella(ColTipo),
                                    static_cast<qint64>(Vb::Val(cella(ColEvento)))};
    }

    Errore errore;
    const Connessione cn = ApriConnessione(percorso04, &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    // The purge belongs to the same unit of work: archive 09 joins the connection before the transaction.
    const bool purga = !codici.isEmpty();
    // Archive 09 is attached only when some code is saved. With no code the purge is skipped, and
    // GesPresenze keeps all its rows.
    if (purga)
        if (Esito e = cn.attacca(percorso09, Alias09); !e)
            return Esito::errore(DannoArchivioPresenze(e.errore(), percorso09));
    Esito esito = [&]() -> Esito {
        // Each early return below leaves without reaching commit, so the delete, the inserts and
        // the purge are committed only together.
        Transazione transazione(cn);
        if (!transazione.iniziata())
            return Esito::errore(u"Impossibile iniziare la transazione"_s);
        // The table is emptied first, so a stored code that is missing from the grid disappears
        // and the inserts cannot collide with old rows.
        if (Esito e = cn.esegui(u"DELETE FROM TabCauPre"_s); !e)
            return e;
        for (const QVariantList& valori : std::as_const(inserimenti))
            if (Esito e = cn.esegui(u"INSERT INTO TabCauPre (Codi, CodExt, Caus, Vmor, Vmgg, Cagg, Ope, Blocco, "
                                    "Stampa, Tipo, Evento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                                    valori);
                !e)
                return e;
        if (purga) {
            QStringList segnaposto;
            // Each saved code gets one placeholder: three codes give "?, ?, ?", bound in the same
            // order as codici.
            segnaposto.fill(u"?"_s, codici.size());
            if (Esito e = cn.esegui(u"DELETE FROM %1.GesPresenze WHERE Codi NOT IN (%2)"_s.arg(
                                        Alias09, segnaposto.join(u", "_s)),
                                    codici);
                !e)
                return e;
        }
        return transazione.commit();
    }();
    // Damage met on this connection is said as the file's that is damaged, the 09 or the 04.
    if (!esito)
        esito = Esito::errore(DannoSuConnessione(cn, esito.errore()));
    // The connection closes on return, which detaches it as well.
    if (purga)
        (void)cn.stacca(Alias09);
    return esito;
}

bool CodiceUnico(const QStringList& codiciGriglia, const QString& testo, int riga)
{
    const QString chiave = ChiaveCodice(testo);
    // The loop starts at row 1, so row 0 is never compared. Header row 1 has an empty code, which
    // makes an empty text count as taken. For example, "07" on row 4 clashes with "7" on row 2.
    for (int r = 1; r < codiciGriglia.size(); ++r)
        if (r != riga && ChiaveCodice(codiciGriglia.at(r)) == chiave)
            return false;
    return true;
}

RegoleGriglia RegoleCausali(std::function<QStringList()> codiciGriglia)
{
    RegoleGriglia regole;
    regole.primaRigaDati = PrimaRigaCausale;
    // The row is ignored, so the box depends only on the column. Column 0, and any column outside
    // the list, gets no box.
    regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
        switch (colonna) {
        case ColCodi: {
            CasellaGriglia c = Casella(u"TN"_s, 0, 2, Destra);
            c.attributi.obbligatorio = true;
            c.attributi.minimo = 1;
            c.attributi.massimo = 999;
            return c;
        }
        case ColCodExt: return Casella(u"TM"_s, 0, 15, Sinistra);
        case ColCaus: return Casella(u"TM"_s, 0, 25, Sinistra);
        case ColCagg: return Casella(u"TM"_s, 0, 2, Centro);
        case ColOpe:
        case ColBlocco:
        case ColStampa:
        case ColTipo: return Casella(u"TM"_s, 0, 1, Centro);
        case ColVmor:
        case ColVmgg:
        case ColEvento: {
            // Index 1 of the TN family marks these as optional numbers, as against index 0 used
            // for the required code.
            CasellaGriglia c = Casella(u"TN"_s, 1, 3, Destra);
            c.attributi.massimo = 999;
            return c;
        }
        default: return std::nullopt;
        }
    };
    regole.verifica = [codiciGriglia](int riga, int, const CasellaGriglia& casella, Decisione& decisione) {
        // Only number boxes are checked here. Text boxes pass to decidi unchanged.
        if (casella.famiglia != u"TN"_s)
            return;
        if (casella.indice == 0) {
            // Empty and 0 have had the validator's message; 0 written otherwise ("00") and a code another row
            // holds are refused with the reason.
            decisione.accettata = Vb::Val(decisione.testoCella) != 0;
            const QString codice = decisione.testoCella.trimmed();
            // The warning is shown only for a non-empty text other than "0", since those two cases
            // have already had the validator's message. For example, "00" has Val 0 and is trimmed
            // to "00", so it is warned about here.
            if (!decisione.accettata && !codice.isEmpty() && codice != u"0"_s)
                Servizi::messaggi().avviso(u"Il codice causale deve essere compreso tra 1 e 999!"_s);
            // Uniqueness is checked only after the range check has passed, and it reads the grid's
            // codes afresh on every edit through codiciGriglia.
            if (decisione.accettata && !CodiceUnico(codiciGriglia(), decisione.testoCella, riga)) {
                decisione.accettata = false;
                Servizi::messaggi().avviso(u"Codice causale già presente!"_s);
            }
        } else if (Vb::Val(decisione.testoCella) == 0) {
            // A number that reads as 0 is cleared. When saved it becomes Null through NumeroONull.
            decisione.testoCella.clear();
        }
    };
    regole.decidi = [](int, int colonna, const CasellaGriglia&, Decisione& decisione) {
        QString& testo = decisione.testoCella;
        // An empty cell is always accepted, which is how a flag or a type gets cleared.
        if (testo.isEmpty())
            return;
        switch (colonna) {
        case ColOpe:
            // Ope is upper-cased before the check, so "s" is accepted and stored as "S". Tipo is
            // checked as typed, without changing case.
            testo = testo.toUpper();
            decisione.accettata = testo == u"S"_s || testo == u"C"_s;
            break;
        case ColTipo:
            decisione.accettata = testo == u"X"_s || testo == u"1"_s || testo == u"2"_s;
            break;
        case ColBlocco:
        case ColStampa:
            // Any text in Blocco or Stampa becomes "X", so these cells hold only "X" or nothing.
            testo = u"X"_s;
            break;
        default:
            break;
        }
    };
    return regole;
}

} // namespace TabellaCausali
