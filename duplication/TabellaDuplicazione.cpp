/*
 * Builds once, on first use, the static array of the 23 duplicable tables: each entry holds its
 * caption, the tables it copies, its key and key kind, its fixed default range and its copy rule.
 * The range pairs `Limiti` come from this array. LimitiFissi fills the fixed defaults and the
 * second-range entries, and ImpostaLimiti then replaces some of them with the lowest and highest
 * keys of the current archive. IntervalloValido and IntervalloValidoSchema test a From/To pair
 * against the minimum only. Didascalie turns table indexes into captions.
 */
#include "duplication/TabellaDuplicazione.h"

#include "duplication/Duplicazione.h"
#include "duplication/RegoleDuplicazioneSpeciali.h"
#include "platform/Vb.h"

using namespace Qt::StringLiterals;

namespace Duplicazione {

namespace {

using G = GenereChiave;

// The From box index is 2i, so table 3 gets 6 and table 11 gets 22. Only tables 4, 5 and 6 get a
// second range.
VoceTabella voce(int i, const QString& didascalia, const QStringList& tabelle, const QString& chiave, G genere,
                 const QString& minimo, const QString& massimo, RegolaDuplicazione regola)
{
    VoceTabella v;
    v.indice = i;
    v.didascalia = didascalia;
    v.tabelle = tabelle;
    v.chiave = chiave;
    v.genere = genere;
    v.casellaDa = i == 7 ? 14 : 2 * i;
    v.secondoIntervallo = i >= 4 && i <= 6;
    v.minimo = minimo;
    v.massimo = massimo;
    v.regola = std::move(regola);
    return v;
}

// Each entry must sit at the position equal to its index: Didascalie looks entries up by position,
// while LimitiFissi writes by `indice`, so reordering the list would make the two disagree. Table
// 6 has empty defaults here, and LimitiFissi sets its pair itself.
std::array<VoceTabella, NumeroTabelle> costruisci()
{
    // Tables 1, 4, 5, 6, 11, 13, 18: rules of their own (RegoleDuplicazioneSpeciali.h).
    return {
        voce(0, u"Campi Percipienti"_s, {u"CampiDP"_s}, u"IDDP"_s, G::Numero, u"101"_s, u"2000"_s,
             RegolaIntervalloSql(0, u"CampiDP"_s, u"IDDP"_s)),
        voce(1, u"Ausiliaria Mese"_s, {u"AusMeseDes"_s, u"AusMeseTab"_s}, u"IDDeco"_s, G::Numero, u"1"_s, u"40"_s,
             RegolaTabella1),
        voce(2, u"Tabella IRE"_s, {u"TabIRPEF"_s}, u"NuTa"_s, G::Numero, u"1"_s, u"6"_s, RegolaTabella2),
        voce(3, u"Tabella Date"_s, {u"TabDate"_s}, u"Nuri"_s, G::Numero, u"1"_s, u"20"_s,
             RegolaIntervalloRighe(3, u"TabDate"_s, u"Nuri"_s)),
        voce(4, u"Tabella Servizio"_s, {u"TabSerRiga"_s, u"TabSerDati"_s}, u"IDRi"_s, G::Numero, u"1"_s, u"60"_s,
             RegolaTabella4),
        voce(5, u"Tabella DM10"_s, {u"TabDM10"_s}, u"Codice"_s, G::Numero, u"0"_s, u"0"_s, RegolaTabella5),
        voce(6, u"Tabella Categoria"_s, {u"TabCatDati"_s, u"TabCatDes"_s}, u"Qudi"_s, G::Numero, {}, {},
             RegolaTabella6),
        voce(7, u"Tab. Trascodifica Categoria"_s, {u"TabTrascodifica"_s}, u"IDLi"_s, G::Carattere, u"0"_s, u"^"_s,
             RegolaTabella7),
        voce(8, u"Tab. Cod. Tipi di Retribuzione"_s, {u"TabCodTR"_s}, u"Nuri"_s, G::Numero, u"1"_s, u"60"_s,
             RegolaIntervalloRighe(8, u"TabCodTR"_s, u"Nuri"_s)),
        voce(9, u"Tabella Mansioni"_s, {u"TabMansioni"_s}, u"IDMans"_s, G::Numero, u"0"_s, u"0"_s,
             RegolaIntervalloRighe(9, u"TabMansioni"_s, u"IDMans"_s)),
        voce(10, u"Tab. Ordinamento Elaborati"_s, {u"TabOrdEla"_s}, u"Nuri"_s, G::Numero, u"1"_s, u"20"_s,
             RegolaIntervalloSql(10, u"TabOrdEla"_s, u"Nuri"_s)),
        voce(11, u"Sistema di Calcolo"_s, {u"TeSCa"_s, u"RiSCa"_s}, u"Covo"_s, G::Numero, u"1"_s, u"900"_s,
             RegolaTabella11),
        voce(12, u"Tabulati Personalizzati"_s, {u"TabPersonali"_s}, u"IDTab"_s, G::Numero, u"0"_s, u"0"_s,
             RegolaIntervalloSql(12, u"TabPersonali"_s, u"IDTab"_s)),
        voce(13, u"Tabella IRE-TFR"_s, {u"TabIRPEFTFR"_s}, {}, G::Posizione, u"1"_s, u"11"_s, RegolaTabella13),
        voce(14, u"Tabella Regioni"_s, {u"TabRegioni"_s}, u"IDReg"_s, G::Numero, u"1"_s, u"40"_s,
             RegolaIntervalloSql(14, u"TabRegioni"_s, u"IDReg"_s)),
        voce(15, u"Tab. Causali Presenze"_s, {u"TabCauPre"_s}, u"Codi"_s, G::Numero, u"0"_s, u"0"_s,
             RegolaIntervalloSql(15, u"TabCauPre"_s, u"Codi"_s)),
        voce(16, u"Inserimento Personalizzato"_s, {u"CampiPer"_s}, {}, G::Nessuna, {}, {},
             RegolaTabellaIntera(u"CampiPer"_s)),
        voce(17, u"Inser. Person. Varianti Mens."_s, {u"CampiPerVM"_s}, {}, G::Nessuna, {}, {},
             RegolaTabellaIntera(u"CampiPerVM"_s)),
        voce(18, u"Campi Personalizzati Cedolino"_s, {u"AnaErog"_s}, {}, G::Posizione, u"1"_s, u"17"_s,
             RegolaTabella18),
        voce(19, u"Tabella Centri di Costo"_s, {u"TabCentriCosto"_s}, u"IDCent"_s, G::Numero, u"0"_s, u"0"_s,
             RegolaIntervalloSql(19, u"TabCentriCosto"_s, u"IDCent"_s)),
        voce(20, u"Tabella Qualifiche"_s, {u"TabQualifiche"_s}, u"Codice"_s, G::Testo, u"7"_s, u"9"_s,
             RegolaIntervalloSql(20, u"TabQualifiche"_s, u"Codice"_s, G::Testo)),
        voce(21, u"Tabulati person. Export Excel"_s, {u"TabPersonaliEx"_s}, u"IDTab"_s, G::Numero, u"0"_s, u"0"_s,
             RegolaIntervalloSql(21, u"TabPersonaliEx"_s, u"IDTab"_s)),
        voce(22, u"Parametri indennità INPS"_s, {u"TabMalattiaGen"_s}, {}, G::Nessuna, u"0"_s, u"0"_s, RegolaTabella22),
    };
}

// An aggregate with no value, such as the min and max of an empty table, becomes "0", so that
// entry's pair reads "0", "0".
QString testoLimite(const Valore& v) { return v.presente() ? v.toString() : u"0"_s; }

} // namespace

const std::array<VoceTabella, NumeroTabelle>& TabellaDuplicazione()
{
    // A function-local static is built exactly once, and its initialisation is thread-safe under
    // C++11. The returned reference stays valid for the rest of the program.
    static const std::array<VoceTabella, NumeroTabelle> tabella = costruisci();
    return tabella;
}

QString Didascalie(const QList<int>& tabelle)
{
    QStringList nomi;
    // std::array::at throws std::out_of_range for an index outside 0-22.
    for (int i : tabelle)
        nomi << TabellaDuplicazione().at(i).didascalia;
    return nomi.join(u", "_s);
}

Limiti LimitiFissi()
{
    // All 57 entries start as pairs of empty strings. Entry i belongs to table i and entry 50 + i
    // to its second range, so entries 23-49 and 51-53 stay empty.
    Limiti limiti(VociLimiti);
    for (const VoceTabella& v : TabellaDuplicazione())
        limiti[v.indice] = {v.minimo, v.massimo};
    limiti[6] = {u"1"_s, u"9"_s};
    limiti[VoceLimiti(4, true)] = {u"0"_s, u"0"_s};
    limiti[VoceLimiti(5, true)] = {u"0"_s, u"0"_s};
    limiti[VoceLimiti(6, true)] = {u"1"_s, u"40"_s};
    return limiti;
}

Limiti ImpostaLimiti(const Connessione& cnARC04, bool tabelleExport, std::optional<Errore>* errore)
{
    // Each query below replaces the fixed pair of its entry only when the query succeeds and
    // returns a row. For example, TabMansioni IDs 3 to 12 give entry 9 the pair "3", "12".
    Limiti limiti = LimitiFissi();
    struct Interrogazione {
        int voce;
        QString sql;
    };
    QList<Interrogazione> interrogazioni = {
        {9, u"Select min(idmans) as minimo, max(idmans) as massimo from TabMansioni"_s},
        {12, u"Select min(idTab) as minimo, max(idTab) as massimo from TabPersonali"_s},
        {15, u"Select min(Codi) as minimo, max(Codi) as massimo from TabCauPre"_s},
        {19, u"Select min(idcent) as minimo, max(idcent) as massimo from TabCentriCosto"_s},
    };
    // Without the export switch, entry 21 keeps its fixed pair "0", "0".
    if (tabelleExport)
        interrogazioni << Interrogazione{21,
                                         u"Select min(idTab) as minimo, max(idTab) as massimo from TabPersonaliEx"_s};
    // Entries 54 and 55 are the second ranges of tables 4 and 5. Entry 55 counts only the TabDM10
    // rows whose Codice is 0.
    interrogazioni << Interrogazione{54, u"Select min(IDCO) as minimo, max(IDCO) as massimo from TabSerDati"_s}
                   << Interrogazione{
                          55, u"Select min(Nuri) as minimo, max(Nuri) as massimo from TabDM10 WHERE Codice = 0"_s};
    for (const Interrogazione& q : interrogazioni) {
        Risultato<Recordset> rs = GetADOrs(q.sql, cnARC04);
        if (!rs) {
            // The entry keeps its fixed pair; the first failure is the one reported.
            if (errore && !*errore)
                *errore = rs.esito().errore();
            continue;
        }
        // An empty recordset keeps the fixed pair.
        if (!rs->fine())
            limiti[q.voce] = {testoLimite((*rs)[u"Minimo"_s]), testoLimite((*rs)[u"massimo"_s])};
    }
    return limiti;
}

Risultato<QString> MassimoFiliali(const QString& percorsoARC04)
{
    Errore err;
    Connessione cn = ApriConnessione(percorsoARC04, &err);
    // A failed open returns the open error. A successful query with no row gives "0", and so does
    // a null maximum, through testoLimite.
    if (!cn.aperta())
        return Esito::errore(err);
    Risultato<Recordset> rs = GetADOrs(u"Select Max(codice) as Massimo From Tabfiliali"_s, cn);
    cn.chiudi();
    if (!rs)
        return rs.esito();
    return rs->fine() ? u"0"_s : testoLimite((*rs)[u"massimo"_s]);
}

bool IntervalloValido(const Limiti& limiti, int voce, const QString& da, const QString& a)
{
    // An entry outside `Limiti` is never valid, which also covers a negative index.
    if (voce < 0 || voce >= limiti.size())
        return false;
    const QString& minimo = limiti.at(voce).first;
    // For table 7 the comparison is by UTF-16 code units: with a minimum of "0", "A" passes, while
    // an empty From fails because it sorts below "0".
    if (voce == 7)
        return da.compare(minimo, Qt::CaseSensitive) >= 0 && a.compare(minimo, Qt::CaseSensitive) >= 0;
    // Numeric entries compare values, so with a minimum of "101" the pair "150"/"90" fails on To.
    const double min = Vb::Val(minimo);
    return min <= Vb::Val(da) && min <= Vb::Val(a);
}

bool IntervalloValidoSchema(const Limiti& limiti, int voce, const QString& da, const QString& a)
{
    if (voce < 0 || voce >= limiti.size())
        return false;
    // Unlike IntervalloValido, table 7 has no special case here, so its characters are read
    // through Vb::Val like any other entry.
    const double min = Vb::Val(limiti.at(voce).first);
    return min <= Vb::Val(da) && min <= Vb::Val(a);
}

} // namespace Duplicazione
