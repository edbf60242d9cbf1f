/*
 * Maps each DP number to one of twelve tables, and keeps that group's open recordsets, row lookups
 * and column positions together. ApriTabelleDP opens all twelve tables into a local group. It
 * builds a worker-to-row hash for each table, then the column of every field, and only then moves
 * the group into the caller's. trova uses the hashes to position every table. valore reads a field
 * from the current row through the column table, or by name when that table is empty.
 */
#include "data/TabelleDP.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int PrimoCodice = 101, UltimoCodice = 250, UltimaData = 300, UltimoNumero = 2000, NumeriPerTabella = 170;

QString nomeNumDP(int i) { return u"NumDP%1"_s.arg(i, 2, 10, QLatin1Char('0')); }

// Position in the group: 0 CodiciDP, 1 DateDP, 2..11 NumDP01..NumDP10; -1 outside the DP numbers.
int posizioneDi(int dp)
{
    if (dp < PrimoCodice || dp > UltimoNumero)
        return -1;
    if (dp <= UltimoCodice)
        return 0;
    if (dp <= UltimaData)
        return 1;
    // This is one plus the ceiling of (dp - 300) / 170. DP301 gives 1 + 170/170 = 2 (NumDP01),
    // DP470 gives 1 + 339/170 = 2, DP471 gives 1 + 340/170 = 3 (NumDP02), and DP2000 gives 1 +
    // 1869/170 = 11 (NumDP10).
    return 1 + (dp - UltimaData + NumeriPerTabella - 1) / NumeriPerTabella;
}

} // namespace

QString TabellaCampoDP(int dp)
{
    const int p = posizioneDi(dp);
    if (p < 0)
        return {};
    if (p == 0)
        return u"CodiciDP"_s;
    if (p == 1)
        return u"DateDP"_s;
    // Position 2 is NumDP01, so the table's number is the position less one.
    return nomeNumDP(p - 1);
}

bool TabelleDP::aperte() const
{
    if (!CodiciDP || !DateDP)
        return false;
    for (const auto& rs : NumDP)
        if (!rs)
            return false;
    return true;
}

bool TabelleDP::trova(qint64 codDipendente)
{
    // Indexed the way posizioneDi numbers positions, so the same index also picks the table's hash
    // in righe.
    std::array<std::optional<Recordset>*, 12> gruppo;
    gruppo[0] = &CodiciDP;
    gruppo[1] = &DateDP;
    for (int i = 0; i < 10; ++i)
        gruppo[2 + i] = &NumDP[i];
    for (int i = 0; i < 12; ++i) {
        std::optional<Recordset>& rs = *gruppo[i];
        if (!rs)
            continue;
        const auto r = righe[i].constFind(codDipendente);
        // A worker missing from the hash puts the table at conteggio(), one past its last row.
        rs->vaiA(r == righe[i].cend() ? rs->conteggio() : r.value());
    }
    return CodiciDP && !CodiciDP->fine();
}

const Recordset* TabelleDP::tabellaDi(int dp) const
{
    const int p = posizioneDi(dp);
    if (p < 0)
        return nullptr;
    const std::optional<Recordset>& rs = p == 0 ? CodiciDP : (p == 1 ? DateDP : NumDP[p - 2]);
    return rs ? &*rs : nullptr;
}

Valore TabelleDP::valore(int dp) const
{
    const Recordset* rs = tabellaDi(dp);
    if (!rs)
        return {};
    if (colonne.empty())
        return (*rs)[u"DP"_s + QString::number(dp)];
    // tabellaDi has already turned away any number outside 101..2000, so the index falls within
    // colonne's entries.
    const int colonna = colonne.at(static_cast<std::size_t>(dp - PrimoCodice));
    return colonna < 0 ? Valore() : rs->valore(rs->posizione(), colonna);
}

Esito ApriTabelleDP(TabelleDP& tabelle, const Connessione& cnArc05)
{
    // Closing first means a failure below leaves the caller's group closed; the half-built local
    // group is discarded.
    ChiudiTabelleDP(tabelle);
    TabelleDP gruppo;
    for (int p = 0; p < 12; ++p) {
        const QString nome = p == 0 ? u"CodiciDP"_s : (p == 1 ? u"DateDP"_s : nomeNumDP(p - 1));
        Risultato<Recordset> rs = GetADOrs(nome, cnArc05);
        if (!rs)
            return Esito::errore(
                u"Impossibile aprire la tabella %1: %2"_s.arg(nome, TestoErroreSqlite(rs.esito().errore())),
                rs.esito().errore().numero);
        const int campo = rs->indiceCampo(u"CodDipendente"_s);
        if (campo < 0)
            return Esito::errore(u"Impossibile aprire la tabella %1: manca la colonna CodDipendente"_s.arg(nome));
        QHash<qint64, int>& indice = gruppo.righe[p];
        indice.reserve(rs->conteggio());
        // The first row of a code wins, as a search from the first row would find it.
        for (int r = 0; r < rs->conteggio(); ++r) {
            const Valore codice = rs->valore(r, campo);
            if (codice.presente() && !indice.contains(codice.toLongLong()))
                indice.insert(codice.toLongLong(), r);
        }
        (p == 0 ? gruppo.CodiciDP : (p == 1 ? gruppo.DateDP : gruppo.NumDP[p - 2])) = std::move(*rs);
    }
    gruppo.colonne.resize(UltimoNumero - PrimoCodice + 1);
    // Every table was opened above, so tabellaDi never returns nullptr inside this loop.
    for (int dp = PrimoCodice; dp <= UltimoNumero; ++dp)
        gruppo.colonne[static_cast<std::size_t>(dp - PrimoCodice)] =
            gruppo.tabellaDi(dp)->indiceCampo(u"DP"_s + QString::number(dp));
    tabelle = std::move(gruppo);
    return Esito::ok();
}

void ChiudiTabelleDP(TabelleDP& tabelle)
{
    tabelle.CodiciDP.reset();
    tabelle.DateDP.reset();
    for (auto& rs : tabelle.NumDP)
        rs.reset();
    for (auto& indice : tabelle.righe)
        indice.clear();
    // valore returns Empty after this anyway, since tabellaDi finds every table closed.
    tabelle.colonne.clear();
}
