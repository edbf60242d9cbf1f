/*
 * Looks municipalities up in TirvoComuni.mdb in two ways that share the same columns, order and
 * answer rules. TrovaComune opens the database on each call and runs one query: exact name, name
 * prefix through LIKE, or the update date. For a partial name it asks the user to confirm each row
 * in turn. RicercaComuni keeps one connection and a cache of each province's rows, and matches
 * names in memory with ASCII-only case folding. It hands the asking modes to TrovaComune, and both
 * paths build their exact-mode answers through rispostaEsatta.
 */
#include "data/TrovaComune.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString sorgenteErrore = u"TrovaComune of UtilDatabase"_s;

// A field of a row as text; Empty and Null give the default.
QString campo(const Recordset& rs, int riga, const QString& nome, const Valore& predefinito = QString())
{
    // ValoreNonNullo swaps Empty or Null for the default before the text is taken, so a missing
    // Aliquota in mode 8 reads as "0".
    return ValoreNonNullo(rs.valore(riga, nome), predefinito).toString();
}

QString domanda(const Recordset& rs, int riga, short modo)
{
    QString testo = u"Si conferma il dato trovato?"_s + u"\nComune: "_s + campo(rs, riga, u"Comune"_s)
                    + u"\nProv.: "_s + campo(rs, riga, u"Provincia"_s) + u"\nCodice: "_s
                    + campo(rs, riga, u"Codice"_s) + u"\nCAP: "_s + campo(rs, riga, u"CAP"_s)
                    + u"\nRegione: "_s + campo(rs, riga, u"regcod"_s);
    // Only mode 4 hands back the rate, so only its question shows it.
    if (modo == ModoComune::CodiceEAliquota)
        testo += u"\nAliquota: "_s + campo(rs, riga, u"Aliquota"_s);
    return testo;
}

void imposta(Valore* destinazione, const Valore& valore)
{
    if (destinazione)
        *destinazione = valore;
}

// The answer of the modes by exact name from the row found (-1: none).
QString rispostaEsatta(short modo, const Recordset& rs, int riga, Valore* altro1, Valore* altro2)
{
    // With no row, mode 8 still answers "0" and sets out 2 to an empty text; the other modes
    // answer empty and leave their outs untouched.
    if (riga < 0) {
        if (modo == ModoComune::Aliquota) {
            imposta(altro2, QString());
            return u"0"_s;
        }
        return {};
    }
    switch (modo) {
    // Mode 6 fills neither out value.
    case ModoComune::Regione:
        return campo(rs, riga, u"CodReg"_s);
    case ModoComune::CodiceAliquotaRegione:
        imposta(altro1, ValoreNonNullo(rs.valore(riga, u"Aliquota"_s)));
        imposta(altro2, ValoreNonNullo(rs.valore(riga, u"CodReg"_s)));
        return campo(rs, riga, u"Codice"_s);
    case ModoComune::Aliquota:
        imposta(altro2, ValoreNonNullo(rs.valore(riga, u"Codice"_s)));
        return campo(rs, riga, u"Aliquota"_s, u"0"_s);
    default:
        return campo(rs, riga, u"Codice"_s);
    }
}

const QString ColonneComuni = u"SELECT Comune, Provincia, Codice, CAP, CodReg, regcod, Aliquota FROM comuniQ "_s;
const QString OrdineComuni = u" ORDER BY Comune, Codice"_s;

// Texts compared as the database's NOCASE and LIKE compare them: letters A to Z without regard to case, every
// other character as it is.
char16_t minuscolaAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool iniziaCon(QStringView testo, QStringView inizio)
{
    // A prefix longer than the text can never match, and this check keeps testo[i] within bounds
    // below.
    if (inizio.size() > testo.size())
        return false;
    for (qsizetype i = 0; i < inizio.size(); ++i)
        if (minuscolaAscii(testo[i].unicode()) != minuscolaAscii(inizio[i].unicode()))
            return false;
    return true;
}

} // namespace

RicercaComuni::RicercaComuni() = default;
RicercaComuni::~RicercaComuni() = default;

QString RicercaComuni::trova(short modo, const QString& comune, const QString& provincia, const QString& precedente,
                             bool& annullato, Valore* altro1, Valore* altro2)
{
    const bool esatta = modo >= ModoComune::Regione && modo <= ModoComune::CodiceEsatto;
    // Modes 1 to 5, and any mode outside the list, either ask the user or read the date, so they
    // go to TrovaComune unchanged.
    if (!esatta && modo != ModoComune::PrimoCAP)
        return TrovaComune(modo, comune, provincia, precedente, annullato, altro1, altro2);
    annullato = false;
    const QString nome = comune.trimmed();
    if (provincia.isEmpty() || nome.isEmpty())
        return {};

    if (!aperta_) {
        // nonApribile_ records a failed open for the object's whole life: later calls return
        // precedente without trying again.
        if (!cn_.aperta() && !nonApribile_) {
            cn_ = GetADOcn(PercorsoComuni(), PasswordDatabase());
            nonApribile_ = !cn_.aperta();
        }
        if (nonApribile_)
            return precedente;
        aperta_ = true;
    }
    // The municipalities of the province in the order of the lookup, read once per province.
    QString chiave = provincia;
    // Folding only A-Z keeps "RM" and "rm" in one cache entry; the query itself still uses the
    // province as given.
    for (QChar& c : chiave)
        c = QChar(minuscolaAscii(c.unicode()));
    auto it = province_.find(chiave);
    if (it == province_.end()) {
        const auto rs = GetADOrs(ColonneComuni + u"WHERE Provincia = ?"_s + OrdineComuni, cn_, nullptr, {provincia});
        // A failed read is not cached, so the next call for the same province queries again.
        if (!rs) {
            MostraErrore(0, rs.esito().errore(), sorgenteErrore);
            return precedente;
        }
        it = province_.insert(chiave, *rs);
    }
    const Recordset& rs = *it;
    const int campoComune = rs.indiceCampo(u"Comune"_s);
    int trovata = -1;
    // Rows come in Comune, Codice order, and the first match in that order is kept, as TrovaComune
    // takes its first row.
    for (int riga = 0; riga < rs.conteggio() && trovata < 0; ++riga) {
        const Valore v = rs.valore(riga, campoComune);
        if (v.isNull())
            continue;
        const QString c = v.toString();
        // An exact match needs the same length and a case-folded prefix, that is equal apart from
        // ASCII case: "ROMA" matches "Roma" but not "Romano". Otherwise a prefix is enough, so
        // "Rom" matches both.
        if (esatta ? c.size() == nome.size() && iniziaCon(c, nome) : iniziaCon(c, nome))
            trovata = riga;
    }
    if (esatta)
        return rispostaEsatta(modo, rs, trovata, altro1, altro2);
    // Mode 20 gives the CAP of the first prefix match, or an empty text, without any message.
    return trovata < 0 ? QString() : campo(rs, trovata, u"CAP"_s);
}

QString PercorsoComuni() { return QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoComuni.mdb"_s); }

Risultato<std::optional<QString>> DataAggiornamentoComuni(const Connessione& cn)
{
    const auto rs = GetADOrs(u"SELECT * FROM Aggiornamento"_s, cn);
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return std::optional<QString>();
    const Valore data = ValoreNonNullo(rs->valore(0, 0));
    const QDate giorno = data.toDate();
    // A stored date is shown as dd/MM/yyyy; anything that does not read as a date comes back as
    // its text.
    return std::optional<QString>(giorno.isValid() ? giorno.toString(u"dd/MM/yyyy"_s) : data.toString());
}

QString TrovaComune(short modo, const QString& comune, const QString& provincia, const QString& precedente,
                    bool& annullato, Valore* altro1, Valore* altro2)
{
    annullato = false;
    const QString nome = comune.trimmed();
    // Mode 5 reads only the Aggiornamento table, so it needs neither a name nor a province.
    if (modo != ModoComune::DataAggiornamento && (provincia.isEmpty() || nome.isEmpty()))
        return {};

    // Opened per call; the handle closes the connection on every way out.
    Connessione cn = GetADOcn(PercorsoComuni(), PasswordDatabase());
    if (!cn.aperta())
        return precedente;

    // Every failed query shows its error box here, and the caller then returns precedente.
    const auto leggi = [&](const QString& sql, const QVariantList& parametri) -> std::optional<Recordset> {
        auto rs = GetADOrs(sql, cn, nullptr, parametri);
        if (!rs) {
            MostraErrore(0, rs.esito().errore(), sorgenteErrore);
            return std::nullopt;
        }
        return *rs;
    };

    if (modo == ModoComune::DataAggiornamento) {
        const auto data = DataAggiornamentoComuni(cn);
        if (!data) {
            MostraErrore(0, data.esito().errore(), sorgenteErrore);
            return precedente;
        }
        // An empty Aggiornamento table gives an empty answer rather than precedente.
        return data->value_or(QString());
    }

    // Name order: an exact name comes before the longer names that begin with it.
    const QString& colonne = ColonneComuni;
    const QString& ordine = OrdineComuni;

    if (modo >= ModoComune::Regione && modo <= ModoComune::CodiceEsatto) {
        const auto rs = leggi(colonne + u"WHERE Comune = ? AND Provincia = ?"_s + ordine, {nome, provincia});
        if (!rs)
            return precedente;
        // When several rows have the exact name, only the first row counts.
        return rispostaEsatta(modo, *rs, rs->vuoto() ? -1 : 0, altro1, altro2);
    }

    // The name goes through TestoPerLike for the ESCAPE '\\' clause, and the trailing % makes it a
    // starts-with match.
    const auto rs = leggi(colonne + u"WHERE Comune LIKE ? ESCAPE '\\' AND Provincia = ?"_s + ordine,
                          {TestoPerLike(nome) + u'%', provincia});
    if (!rs)
        return precedente;
    if (rs->vuoto()) {
        // Mode 20 asks nothing, so it does not show the not-found message either.
        if (modo != ModoComune::PrimoCAP)
            Servizi::messaggi().mostra(
                {u"Il dato non è stato trovato."_s, {}, Servizi::Pulsanti::Ok, Servizi::Icona::Domanda});
        return {};
    }
    if (modo == ModoComune::PrimoCAP)
        return campo(*rs, 0, u"CAP"_s);

    QString risultato;
    for (int riga = 0; riga < rs->conteggio(); ++riga) {
        const auto risposta =
            Servizi::messaggi().domanda(domanda(*rs, riga, modo), Servizi::Pulsanti::SiNoAnnulla);
        if (risposta == Servizi::Risposta::Si) {
            switch (modo) {
            case ModoComune::Codice:
                return campo(*rs, riga, u"Codice"_s);
            case ModoComune::CAP:
                return campo(*rs, riga, u"CAP"_s);
            case ModoComune::Nome:
                return campo(*rs, riga, u"Comune"_s);
            case ModoComune::CodiceEAliquota:
                imposta(altro1, ValoreNonNullo(rs->valore(riga, u"Aliquota"_s), u"0"_s));
                return campo(*rs, riga, u"Codice"_s);
            // A Yes on the first row returns empty; after a No it returns precedente, which
            // risultato took at that No.
            default:
                // A mode without a value of its own: the Yes only ends the walk.
                return risultato;
            }
        }
        // Reached on No and on any answer other than Yes. A Cancel returns precedente at once; a
        // No moves on to the next row with precedente as the fallback.
        annullato = true;
        if (risposta != Servizi::Risposta::No)
            return precedente;
        risultato = precedente;
    }
    // Every row was refused, so the answer is precedente, with annullato already true.
    return precedente;
}
