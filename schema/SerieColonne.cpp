/*
 * Builds and bounds the names of the numbered column series (day cells, worker data fields,
 * monthly variables), so callers can compose SQL only from validated numbers. Each function checks
 * its range first and returns an empty text, 0 or -1 outside it. The table, column and position
 * functions for one number agree with each other: NumeroTabellaNumDP is the split shared by
 * TabellaCampoDP and PosizioneCampoDP, and the same division by 100 drives TabellaVariabile and
 * PosizioneVariabile.
 */
#include "schema/SerieColonne.h"

#include "schema/Catalogo.h"

using namespace Qt::StringLiterals;

namespace SerieColonne {

QString ColonnaGiorno(int giorno)
{
    if (giorno < 1 || giorno > 31)
        return {};
    // Two digits with zero padding, so day 5 gives "g05".
    return u"g%1"_s.arg(giorno, 2, 10, QLatin1Char('0'));
}

int NumeroTabellaNumDP(int n)
{
    if (n < 301 || n > 2000)
        return 0;
    // Splits 301..2000 into groups of 170 by rounding up: 301 and 470 give 1, 471 gives 2, 2000
    // gives 10.
    return (n - 300 + 169) / 170;
}

QString TabellaCampoDP(int n)
{
    if (n >= 1 && n <= 100)
        return u"AnaDP"_s;
    if (n >= 101 && n <= 250)
        return u"CodiciDP"_s;
    if (n >= 251 && n <= 300)
        return u"DateDP"_s;
    const int t = NumeroTabellaNumDP(n);
    if (t == 0)
        return {};
    return u"NumDP%1"_s.arg(t, 2, 10, QLatin1Char('0'));
}

QString ColonnaCampoDP(int n)
{
    if (n < 101 || n > 2000)
        return {};
    return u"DP%1"_s.arg(n);
}

int PosizioneCampoDP(int n)
{
    if (n >= 101 && n <= 250)
        return n - 100;
    if (n >= 251 && n <= 300)
        return n - 250;
    const int t = NumeroTabellaNumDP(n);
    if (t == 0)
        return -1;
    // Offset within its NumDP table, starting at 1: field 471 is table 2, position 471-300-170 =
    // 1.
    return n - 300 - 170 * (t - 1);
}

QString ColonnaAnagraficaDP(int n, const QString& campo)
{
    if (n < 1 || n > 100 || campo.trimmed().isEmpty())
        return {};
    // The AnaDP table is looked up once, on the first call, and then kept for every later call.
    static const Catalogo::Tabella* anaDP = Catalogo::TrovaDatabase(u"TirvoGen4.mdb"_s)->tabella(u"AnaDP"_s);
    const Catalogo::Colonna* colonna = anaDP->colonna(campo.trimmed());
    // The key is no data field: writing "through" it would renumber the worker.
    if (!colonna || colonna->nome == u"CodDipendente"_s)
        return {};
    // Returns the catalogue's spelling rather than the caller's text.
    return colonna->nome;
}

QString TabellaVariabile(int n)
{
    if (n < 1 || n > 1000)
        return {};
    // Rounds up to groups of 100: 100 gives VarDP01, 101 gives VarDP02.
    return u"VarDP%1"_s.arg((n + 99) / 100, 2, 10, QLatin1Char('0'));
}

QString ColonnaVariabile(int n)
{
    if (n < 1 || n > 1000)
        return {};
    return u"VM%1"_s.arg(n);
}

int PosizioneVariabile(int n)
{
    if (n < 1 || n > 1000)
        return -1;
    // Position within its table: 101 gives 101-100 = 1, 100 gives 100.
    return n - 100 * ((n + 99) / 100 - 1);
}

} // namespace SerieColonne
