/*
 * Implements the monthly auxiliary grid: its column layout, the cell text of a stored value,
 * loading the 40 descriptions and values through the caller's `scrivi`, saving both tables in one
 * transaction, the check of the required values and the rules of the boxes laid over the cells.
 * Load and save address description i as the i-th row of AusMeseDes ordered by IDDeco, and value i
 * as column i - 1 of the first row of AusMeseTab. In RegoleAusMese, casellaPer sets
 * `giornoZeroAmmesso` in the shared state each time it builds a date box, and verifica reads that
 * flag back, so verifica depends on casellaPer having run for the same cell first.
 */
#include "masterdata/AusiliariaMese.h"

#include "data/Utilita.h"
#include "platform/Vb.h"

#include <QDate>
#include <QVariantList>

using namespace Qt::StringLiterals;

namespace AusiliariaMese {

namespace {

constexpr Qt::Alignment Sinistra = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Destra = Qt::AlignRight | Qt::AlignVCenter;

// Thousands grouping and five decimals, used for the numeric values 6 to 40.
const QString FormatoNumeri = u"#,##0.00000"_s;

// Column names come from the file itself (the values are addressed by position): quoted as identifiers.
QString Identificatore(const QString& nome)
{
    // Copied because replace works in place; each embedded quote is doubled, so a"b becomes
    // "a""b".
    QString n = nome;
    return u'"' + n.replace(u'"', u"\"\""_s) + u'"';
}

// True only for a non-empty text made wholly of the digits 0 to 9, so an empty month or year fails
// MeseScritto.
bool Cifre(const QString& testo)
{
    if (testo.isEmpty())
        return false;
    for (QChar c : testo)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Every box built here carries ColValore as its return column, whatever cell it covers.
CasellaGriglia Casella(const QString& famiglia, int lunghezza, Qt::Alignment allineamento)
{
    CasellaGriglia c;
    c.famiglia = famiglia;
    c.lunghezzaMassima = lunghezza;
    c.allineamento = allineamento;
    c.colonnaRitorno = ColValore;
    return c;
}

} // namespace

// Column 0 is a narrow 150-twip column with no header; an empty alignment leaves the grid's
// default.
const QList<DescrizioneColonna>& Colonne()
{
    static const QList<DescrizioneColonna> colonne{
        {{}, 150, {}},
        {u"Cod."_s, 600, {}},
        {u"Descrizione"_s, 4500, Sinistra},
        {u"Valore"_s, 3500, Destra},
    };
    return colonne;
}

// Null gives "" for every value; up to UltimoTesto the stored text is shown unchanged, beyond it
// the value is read as a double and formatted with FormatoNumeri.
QString TestoValore(int valore, const Valore& memorizzato)
{
    if (!memorizzato.presente())
        return {};
    if (valore <= UltimoTesto)
        return memorizzato.toString();
    return Vb::Format(memorizzato.toDouble(), FormatoNumeri);
}

Esito CaricaAusMese(const Connessione& cn, const std::function<void(int, int, const QString&)>& scrivi,
                    bool* completo)
{
    // Reset first, so every early return, including errors, leaves it false; only the end of the
    // loop sets it true.
    if (completo)
        *completo = false;
    // Both tables are read before the empty check, so a read failure of either one is reported
    // even when AusMeseDes has no rows.
    const auto descrizioni = GetADOrs(u"SELECT * FROM AusMeseDes ORDER BY IDDeco"_s, cn);
    if (!descrizioni)
        return descrizioni.esito();
    const auto valori = GetADOrs(u"AusMeseTab"_s, cn);
    if (!valori)
        return valori.esito();
    // An empty description table counts as success with no cells written, and `completo` stays
    // false.
    if (descrizioni->vuoto())
        return {};
    const int deco = descrizioni->indiceCampo(u"Deco"_s);
    if (deco < 0)
        return Esito::errore(u"Campo Deco non trovato in AusMeseDes"_s);
    // The code cell is written before the checks, so a failing row still shows its number: with 38
    // description rows, rows 1 to 38 are filled, row 39 gets only its code and the load stops with
    // an error.
    for (int i = 1; i <= NumeroValori; ++i) {
        scrivi(i, ColCodice, QString::number(i));
        if (i > descrizioni->conteggio())
            return Esito::errore(u"Descrizione %1 non trovata in AusMeseDes"_s.arg(i));
        // A Null description is shown as "".
        scrivi(i, ColDescrizione, ValoreNonNullo(descrizioni->valore(i - 1, deco), u""_s).toString());
        if (valori->vuoto())
            return Esito::errore(u"Nessuna riga in AusMeseTab"_s);
        // Value i comes from column i - 1 of the first row; a row with fewer than 40 columns stops
        // the load at the first missing value.
        if (i > valori->campi())
            return Esito::errore(u"Valore %1 non trovato in AusMeseTab"_s.arg(i));
        scrivi(i, ColValore, TestoValore(i, valori->valore(0, i - 1)));
    }
    if (completo)
        *completo = true;
    return {};
}

Esito SalvaAusMese(const Connessione& cn, const QStringList& descrizioni, const QStringList& valori)
{
    // Both lists must hold exactly 40 entries, value 1 first.
    if (descrizioni.size() != NumeroValori || valori.size() != NumeroValori)
        return Esito::errore(u"Numero di valori errato"_s);
    // Every value is converted before the transaction opens, so a non-numeric text fails with
    // error 13 before either table is touched.
    QVariantList parametri;
    for (int i = 1; i <= NumeroValori; ++i) {
        const QString& testo = valori.at(i - 1);
        if (i <= UltimoTesto) {
            // A null text is bound as "" rather than as Null.
            parametri << (testo.isNull() ? u""_s : testo);
            continue;
        }
        const QString numero = testo.trimmed();
        bool ok = true;
        // `ok` starts true so that a blank number, stored as 0.0, passes the check below.
        parametri << (numero.isEmpty() ? 0.0 : Vb::NumeroItaliano(numero, &ok));
        if (!ok)
            return Esito::errore(u"Valore %1 non numerico: \"%2\""_s.arg(i).arg(numero), 13);
    }

    // Every error return after this point leaves without a commit, so neither table keeps a
    // partial save.
    Transazione transazione(cn);
    if (!transazione.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione"_s);

    // Description i goes to the i-th row by IDDeco, whatever its number.
    const auto righe = GetADOrs(u"SELECT rowid FROM AusMeseDes ORDER BY IDDeco"_s, cn);
    // Fewer than 40 description rows is an error, raised at the first missing row.
    if (!righe)
        return righe.esito();
    for (int i = 1; i <= NumeroValori; ++i) {
        if (i > righe->conteggio())
            return Esito::errore(u"Descrizione %1 non trovata in AusMeseDes"_s.arg(i));
        // Updating by rowid sends description i to the i-th row in IDDeco order, whatever IDDeco
        // values the rows carry.
        if (Esito e = cn.esegui(u"UPDATE AusMeseDes SET Deco = ? WHERE rowid = ?"_s,
                                {descrizioni.at(i - 1).isNull() ? u""_s : descrizioni.at(i - 1),
                                 righe->valore(i - 1, 0).variant()});
            !e)
            return e;
    }

    // LIMIT 0 reads no rows, only the column names, which become the SET list; only the first 40
    // are used.
    const auto tabella = GetADOrs(u"SELECT * FROM AusMeseTab LIMIT 0"_s, cn);
    if (!tabella)
        return tabella.esito();
    if (tabella->campi() < NumeroValori)
        return Esito::errore(u"AusMeseTab ha meno di %1 colonne"_s.arg(NumeroValori));
    QStringList assegnazioni;
    // Names are quoted through Identificatore because they come from the file.
    for (int i = 0; i < NumeroValori; ++i)
        assegnazioni << Identificatore(tabella->nomiCampi().at(i)) + u" = ?"_s;
    // The table has one row and no key: the first one stored is the row the window reads.
    qint64 aggiornate = 0;
    // The SET list and `parametri` are in the same order, so column i - 1 receives value i.
    if (Esito e = cn.esegui(u"UPDATE AusMeseTab SET %1 WHERE rowid = (SELECT min(rowid) FROM AusMeseTab)"_s.arg(
                                assegnazioni.join(u", "_s)),
                            parametri, &aggiornate);
        !e)
        return e;
    // No updated row means AusMeseTab is empty: an error, and the descriptions written above are
    // not committed.
    if (aggiornate != 1)
        return Esito::errore(u"Nessuna riga in AusMeseTab"_s);
    return transazione.commit();
}

// Value numbers are 1-based; an entry missing from a short list counts as blank through value()'s
// default.
QList<int> ValoriObbligatoriVuoti(const QStringList& valori)
{
    QList<int> vuoti;
    for (int i = 1; i <= UltimoObbligatorio; ++i)
        if (valori.value(i - 1).trimmed().isEmpty())
            vuoti << i;
    return vuoti;
}

// For "00/03/2024": "00" matches, the slashes sit at positions 2 and 5, month "03" is 3 and "2024"
// is all digits, so true; "00/13/2024" is false, and the minimum length of 7 requires at least one
// year digit.
bool MeseScritto(const QString& testo)
{
    if (testo.size() < 7 || testo.mid(0, 2) != u"00"_s || testo.at(2) != u'/' || testo.at(5) != u'/')
        return false;
    const QString mese = testo.mid(3, 2);
    if (!Cifre(mese))
        return false;
    const int m = mese.toInt();
    return m >= 1 && m <= 12 && Cifre(testo.mid(6));
}

bool DataScritta(const QString& testo)
{
    // All ten characters are required; QDate rejects day 00, so a month written "00/mm/yyyy" never
    // passes here.
    return testo.size() == 10 && QDate::fromString(testo, u"dd/MM/yyyy"_s).isValid();
}

RegoleGriglia RegoleAusMese(std::shared_ptr<StatoCaselle> stato)
{
    RegoleGriglia regole;
    // Row 0 is the header row.
    regole.primaRigaDati = 1;
    // Entering or clicking opens a box only on the description and value columns.
    const auto descrizioneOValore = [](int colonna) { return colonna == ColDescrizione || colonna == ColValore; };
    regole.apreEntrando = descrizioneOValore;
    regole.apreCliccando = descrizioneOValore;
    regole.casellaPer = [stato](int riga, int colonna) -> std::optional<CasellaGriglia> {
        // The header row and rows beyond 40 get no box.
        if (riga < 1 || riga > NumeroValori)
            return std::nullopt;
        if (colonna == ColDescrizione || (colonna == ColValore && riga == 1)) {
            // Down the same column after Enter.
            CasellaGriglia c = Casella(u"TM"_s, 25, Sinistra);
            c.modo = 1;
            c.vuotoComeSpazio = true;
            return c;
        }
        if (colonna != ColValore)
            return std::nullopt;
        if (riga <= UltimoTesto) {
            // True for rows 2 to 4 and false for row 5 (row 1 is handled above); this is the flag
            // that verifica reads.
            stato->giornoZeroAmmesso = riga != UltimoTesto;
            CasellaGriglia c = Casella(u"DT"_s, 10, Qt::AlignCenter);
            c.attributi.speciale = true;
            c.vuotoComeSpazio = true;
            return c;
        }
        // Rows 6 to 40: an 18-character right-aligned ND box with attribute Tipo 5.
        CasellaGriglia c = Casella(u"ND"_s, 18, Destra);
        c.attributi.tipo = 5;
        return c;
    };
    // The decision is changed only for a date box with the flag set and a text that is not a full
    // date; it is then accepted only for a non-empty month text. For example, "00/05/2023" passes
    // on row 3 and "" is refused there, while on row 5 the validator's own decision stands.
    regole.verifica = [stato](int, int, const CasellaGriglia& casella, Decisione& decisione) {
        // Values 2 to 4 hold a date or a month; the validator alone lets a blank or a zero month through.
        if (casella.famiglia == u"DT"_s && stato->giornoZeroAmmesso && !DataScritta(decisione.testoCella))
            decisione.accettata = !decisione.testoCella.isEmpty() && MeseScritto(decisione.testoCella);
    };
    return regole;
}

} // namespace AusiliariaMese
