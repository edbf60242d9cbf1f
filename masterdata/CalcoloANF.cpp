/*
 * Implements the family-allowance lookups over ANFTabelle and ANFAssegni: the years, a year's
 * tables, the description or notes of a table, the band rows shown in the grid, the band holding
 * an income and the amount for a family size, with every value bound as a parameter.
 * NumeroComponenti decides how many amount columns C1.. the grid rows and Importo use, while
 * CercaFascia always reads all twelve.
 */
#include "masterdata/CalcoloANF.h"

#include "platform/Vb.h"

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace CalcoloANF {

namespace {

// A Null value gives the fallback text instead of a number.
QString formato(const Valore& v, const QString& vuoto)
{
    return v.presente() ? Vb::Format(v.toDouble(), u"#,##0.00"_s) : vuoto;
}

} // namespace

// IDs 401 to 407 inclusive.
bool DodiciComponenti(qint32 idTabella) { return idTabella >= 401 && idTabella <= 407; }

int NumeroComponenti(qint32 idTabella) { return DodiciComponenti(idTabella) ? 12 : 7; }

double TDP608(const QString& codice)
{
    struct Codice {
        const char16_t* testo;
        double numero;
    };
    // The listed codes are compared exactly and case-sensitively first, so "20a" is not matched
    // and falls through to number parsing.
    static constexpr std::array<Codice, 6> elencati = {{
        {u"20A", 200}, {u"20B", 201}, {u"21A", 210}, {u"21B", 211}, {u"21C", 212}, {u"21D", 213},
    }};
    for (const Codice& c : elencati)
        if (codice == QStringView(c.testo))
            return c.numero;
    if (codice.isEmpty())
        return 0;
    bool ok = false;
    const double numero = Vb::NumeroItaliano(codice, &ok);
    // A text that does not parse, or gives a non-finite number, yields 0.
    return ok && std::isfinite(numero) ? numero : 0;
}

int NumeroTabella(const QString& testoTabella)
{
    bool ok = false;
    // "21B - ..." gives "21B", which maps to 211; " 5 - ..." gives " 5 ", trimmed to "5", which is
    // 5; a value CInt rejects gives 0.
    const int numero = Vb::CInt(TDP608(testoTabella.left(3).trimmed()), &ok);
    return ok ? numero : 0;
}

Risultato<QStringList> Anni(const Connessione& cn)
{
    const auto rs = GetADOrs(u"SELECT Distinct Anno FROM ANFTabelle"_s, cn);
    if (!rs)
        return rs.esito();
    QStringList anni;
    // Column 0 as text, in the order the query returns, since there is no ORDER BY.
    for (int r = 0; r < rs->conteggio(); ++r)
        anni << rs->valore(r, 0).toString();
    return anni;
}

Risultato<QList<VoceTabella>> Tabelle(const Connessione& cn, const QString& anno)
{
    const auto rs = GetADOrs(u"SELECT IDTabella, numtabella, Descrizione FROM ANFTabelle WHERE Anno = ?"_s, cn,
                             nullptr, {anno});
    if (!rs)
        return rs.esito();
    QList<VoceTabella> tabelle;
    for (int r = 0; r < rs->conteggio(); ++r)
        tabelle.append({static_cast<qint32>(rs->valore(r, 0).toLongLong()),
                        rs->valore(r, 1).toString() + u" - "_s + rs->valore(r, 2).toString()});
    return tabelle;
}

Risultato<QString> DescNote(const Connessione& cn, int modo, qint32 idTabella)
{
    const auto rs = GetADOrs(u"SELECT Descrizione, note FROM ANFTabelle WHERE IDTabella = ?"_s, cn, nullptr,
                             {idTabella});
    if (!rs)
        return rs.esito();
    // The query always runs; the mode picks column 0 (Descrizione) or 1 (note), and any other mode
    // returns "".
    if (rs->vuoto() || (modo != 0 && modo != 1))
        return QString();
    return rs->valore(0, modo).toString();
}

Risultato<QList<QStringList>> RigheFasce(const Connessione& cn, qint32 idTabella)
{
    const auto rs = GetADOrs(u"SELECT * FROM ANFAssegni WHERE IDTabella = ? ORDER BY Fascia"_s, cn, nullptr,
                             {idTabella});
    if (!rs)
        return rs.esito();
    const int componenti = NumeroComponenti(idTabella);
    QList<QStringList> righe;
    for (int r = 0; r < rs->conteggio(); ++r) {
        // Fascia is shown as stored; only the two limits go through the number format.
        QStringList celle{rs->valore(r, u"Fascia"_s).toString(), formato(rs->valore(r, u"FasciaDA"_s), {}),
                          formato(rs->valore(r, u"FasciaA"_s), {})};
        // Only the first seven or twelve amount columns become cells.
        for (int n = 1; n <= componenti; ++n)
            celle << formato(rs->valore(r, u"C"_s + QString::number(n)), u"-"_s);
        righe.append(celle);
    }
    return righe;
}

Risultato<std::optional<FasciaTrovata>> CercaFascia(const Connessione& cn, qint32 idTabella, double reddito)
{
    // With both limits inclusive, more than one band can match; with no ORDER BY, row 0 is the one
    // returned.
    const auto rs = GetADOrs(u"SELECT * FROM ANFAssegni WHERE IDTabella = ? AND FasciaDA <= ? AND FasciaA >= ?"_s,
                             cn, nullptr, {idTabella, reddito, reddito});
    if (!rs)
        return rs.esito();
    if (rs->vuoto())
        return std::optional<FasciaTrovata>();
    FasciaTrovata trovata;
    trovata.fascia = rs->valore(0, u"Fascia"_s).toInt();
    // All twelve amounts are read, whatever the table's family-size count.
    for (int n = 1; n <= 12; ++n)
        trovata.importi.append(rs->valore(0, u"C"_s + QString::number(n)));
    return std::optional<FasciaTrovata>(trovata);
}

std::optional<double> Importo(const FasciaTrovata& fascia, const QString& componenti, qint32 idTabella)
{
    // The text is compared exactly with "1".."N", so "05" or " 5" name no column; the loop is also
    // bounded by the amounts actually held.
    for (int n = 1; n <= NumeroComponenti(idTabella) && n <= fascia.importi.size(); ++n)
        if (componenti == QString::number(n))
            return fascia.importi.at(n - 1).toDouble();   // an empty amount is 0
    return std::nullopt;
}

} // namespace CalcoloANF
