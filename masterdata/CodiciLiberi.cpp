/*
 * Computes the free codes a mode proposes: CodiciInUso reads the codes already used from the
 * mode's table, and CodiciLiberi lists the codes of the mode's range that are absent from them,
 * zero-padded. Worker codes (mode 2) are listed in series by SerieCodiciPercipiente instead of
 * through a single range. The global NuovoCodice is defined here, starting at zero.
 */
#include "masterdata/CodiciLiberi.h"

#include "platform/Vb.h"

#include <QSet>

#include <vector>

using namespace Qt::StringLiterals;

// Zero is the "nothing picked" value.
qint32 NuovoCodice = 0;

namespace {

struct Intervallo {
    qint64 primo = 0;
    // The default range (primo 0, ultimo -1) is empty; mode 5 and unknown modes fall back to it.
    qint64 ultimo = -1;   // below primo: the mode lists nothing
    int cifre = 0;
};

Intervallo intervallo(int modo)
{
    switch (modo) {
    case CercaErogante:
    case CercaVoce: return {1, 999, 3};
    case CercaPercipiente: return {1, UltimoCodicePercipiente, 5};
    case CercaTabulato: return {1, 999, 4};
    case CercaFiliale: return {1, 99, 2};
    case CercaPeriodo: return {1, 12, 2};
    default: return {};
    }
}

// 7 with 3 digits gives "007"; a wider code is not truncated.
QString formato(qint64 codice, int cifre) { return u"%1"_s.arg(codice, cifre, 10, QLatin1Char('0')); }

// Reads the first column of each row; text values are trimmed and passed through Val, so a month
// "03" gives 3.
Risultato<QList<qint64>> leggi(const QString& sql, const Connessione& cn, const QVariantList& parametri = {})
{
    auto rs = GetADOrs(sql, cn, nullptr, parametri);
    if (!rs)
        return rs.esito();
    QList<qint64> codici;
    codici.reserve(rs->conteggio());
    for (int r = 0; r < rs->conteggio(); ++r) {
        const Valore v = rs->valore(r, 0);
        // A Null key or a month that is no number names no code.
        if (!v.presente())
            continue;
        // The cast drops any fractional part; a code outside the mode's range is later ignored by
        // the list builders.
        codici << static_cast<qint64>(v.isTesto() ? Vb::Val(v.toString().trimmed()) : v.toDouble());
    }
    return codici;
}

} // namespace

QString TitoloCerca(int modo)
{
    switch (modo) {
    case CercaErogante: return u"Nuovo Erogante"_s;
    case CercaPercipiente: return u"Nuovo Percipiente"_s;
    case CercaVoce: return u"Nuova Voce"_s;
    case CercaTabulato: return u"Nuovo Tabulato Personalizzato"_s;
    case CercaDuplicaErogante: return u"Duplica Erogante su"_s;
    case CercaFiliale: return u"Nuova Filiale"_s;
    case CercaPeriodo: return u"Nuovo Periodo"_s;
    default: return {};
    }
}

Risultato<QList<qint64>> CodiciInUso(int modo, qint64 codDipendente, const QString& anno)
{
    switch (modo) {
    case CercaErogante:
    // Mode 5 reads the same codes as mode 1, even though its list comes out empty.
    case CercaDuplicaErogante: return leggi(u"SELECT Codice FROM AnaErog ORDER BY Codice"_s, cnErog);
    case CercaPercipiente:
        return leggi(u"SELECT CodDipendente FROM AnaDP ORDER BY CodDipendente"_s, cnARC04);
    case CercaVoce: return leggi(u"SELECT Covo FROM TeSCa ORDER BY Covo"_s, cnARC04);
    case CercaTabulato:
        return leggi(u"SELECT IDTab FROM TabPersonali UNION SELECT IDTab FROM TabPersonaliEx WHERE IDTab < 999 "
                     "ORDER BY IDTab"_s,
                     cnARC04);
    case CercaFiliale: return leggi(u"SELECT Codice FROM TabFiliali ORDER BY Codice"_s, cnARC04);
    case CercaPeriodo: {
        // Opened for this call only; GetADOcn shows its own box when it cannot, and the read then fails.
        Connessione cn10 = GetADOcn(PathARC10, PasswordDatabase());
        // The first two characters of Codi are the month, and its last four are compared with the
        // year text.
        auto mesi = leggi(u"SELECT substr(Codi, 1, 2) AS c FROM ContPresenze WHERE CodDipendente = ? "
                          "AND substr(Codi, -4) = ? ORDER BY substr(Codi, -4), substr(Codi, 1, 2)"_s,
                          cn10, {codDipendente, anno});
        cn10.chiudi();
        return mesi;
    }
    default: return QList<qint64>();
    }
}

QStringList CodiciLiberi(int modo, const QList<qint64>& inUso)
{
    // Mode 2 returns only the first series, starting from code 1.
    if (modo == CercaPercipiente)
        return SerieCodiciPercipiente(inUso);
    const Intervallo r = intervallo(modo);
    if (r.ultimo < r.primo)
        return {};
    // A set gives fast lookups inside the range loop, and duplicate codes in use do no harm.
    const QSet<qint64> usati(inUso.cbegin(), inUso.cend());
    QStringList lista;
    for (qint64 c = r.primo; c <= r.ultimo; ++c)
        if (!usati.contains(c))
            lista << formato(c, r.cifre);
    return lista;
}

QStringList SerieCodiciPercipiente(const QList<qint64>& inUso, qint64 inizio)
{
    // Sized 40001 so a code can index its own slot; slot 0 is never used and codes outside
    // 1..40000 are skipped.
    std::vector<bool> libero(static_cast<size_t>(UltimoCodicePercipiente) + 1, true);
    for (qint64 c : inUso)
        if (c >= 1 && c <= UltimoCodicePercipiente)
            libero[static_cast<size_t>(c)] = false;
    QStringList serie;
    // An `inizio` below 1 is clamped to 1; the series stops at 10,000 entries or at 40000. With
    // {1, 2, 5} in use and inizio 1, the series starts "00003", "00004", "00006".
    for (qint64 c = qMax<qint64>(inizio, 1); c <= UltimoCodicePercipiente && serie.size() < CodiciPerSerie; ++c)
        if (libero[static_cast<size_t>(c)])
            serie << formato(c, 5);
    return serie;
}
