/*
 * Fills the CampiDP grids of archive 04 and writes edited descriptions back. Loading maps each
 * field number to a grid and row by its range and stops at the first number that has no row.
 * Saving walks only the rows whose description cell carries ColoreModificato, inside one
 * transaction on cnARC04 that commits only after every update has succeeded. The two public
 * functions report any failure in the common error box under their own names.
 */
#include "data/CampiDPGriglie.h"

#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"

#include <QTableWidget>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// What the grid raises when a number needs a row it does not have.
Errore RigaMancante() { return Errore{381, u"Subscript out of range"_s}; }

// A row a number may write into: at least 1, so the header row 0 is never written, below the row
// count, and with column 2 present.
bool HaLaRiga(const QTableWidget* griglia, int riga)
{
    return griglia && riga >= 1 && riga < griglia->rowCount() && griglia->columnCount() >= 3;
}

Esito CaricaCampi(QTableWidget* griglia1, QTableWidget* griglia2, QTableWidget* griglia3)
{
    const Risultato<Recordset> rs = GetADOrs(u"SELECT * From CampiDP ORDER BY IDDP;"_s, cnARC04);
    if (!rs)
        return rs.esito();
    for (int i = 0; i < rs->conteggio(); ++i) {
        const int n = rs->valore(i, u"IDDP"_s).toInt();
        QTableWidget* griglia = nullptr;
        int riga = 0;
        // The ranges are tested from the bottom. DP 260 goes to grid 2, row 10, and DP 420 to grid
        // 3, row 120; a number of 100 or less gives a row below 1 and so the subscript error.
        if (n <= 250) {
            griglia = griglia1;
            riga = n - 100;
        } else if (n <= 300) {
            griglia = griglia2;
            riga = n - 250;
        } else if (n <= 2000) {
            griglia = griglia3;
            riga = n - 300;
        } else {
            continue;
        }
        // A number without its row ends the load, and the cells written before it stay in the
        // grids.
        if (!HaLaRiga(griglia, riga))
            return Esito::errore(RigaMancante());
        ScriviCella(griglia, riga, 1, QString::number(n));
        ScriviCella(griglia, riga, 2, ValoreNonNullo(rs->valore(i, u"Deco"_s)).toString());
    }
    return Esito::ok();
}

Esito CaricaVariabili(QTableWidget* griglia1)
{
    const Risultato<Recordset> rs = GetADOrs(u"SELECT covo, devo From TeSCa ORDER BY covo;"_s, cnARC04);
    if (!rs)
        return rs.esito();
    if (!griglia1 || griglia1->columnCount() < 3)
        return Esito::errore(RigaMancante());
    // Every row of grid 1 first gets its own number, so rows that TeSCa does not name still show
    // one.
    for (int r = 1; r < griglia1->rowCount(); ++r)
        ScriviCella(griglia1, r, 1, QString::number(r));
    for (int i = 0; i < rs->conteggio(); ++i) {
        const int riga = rs->valore(i, u"Covo"_s).toInt();
        if (!HaLaRiga(griglia1, riga))
            return Esito::errore(RigaMancante());
        ScriviCella(griglia1, riga, 2, ValoreNonNullo(rs->valore(i, u"Devo"_s)).toString());
    }
    return Esito::ok();
}

// The field number of a row, as written in column 1: only a whole number reaches the statement.
bool NumeroCampo(const QTableWidget* griglia, int riga, qint64& numero)
{
    const QString testo = LeggiCella(griglia, riga, 1).trimmed();
    if (testo.isEmpty())
        return false;
    // Digits only: a sign, a decimal point or an inner space is refused before the conversion,
    // which then fails only on a value too large for 64 bits.
    for (QChar c : testo)
        if (!c.isDigit())
            return false;
    bool ok = false;
    numero = testo.toLongLong(&ok);
    return ok;
}

Esito Salva(const std::array<QTableWidget*, 3>& griglie, short maschera)
{
    // The connection is checked before the transaction; the transaction's guard undoes every
    // update on any early return.
    if (const Esito e = cnARC04.pronta(); !e)
        return e;
    Transazione transazione(cnARC04);
    if (!transazione.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione"_s);
    for (int k = 0; k < 3; ++k) {
        QTableWidget* griglia = griglie[k];
        // Bit k of the mask (1, 2, 4) selects grid k; an unset bit or a null grid is skipped.
        if (!(maschera & (1 << k)) || !griglia)
            continue;
        for (int r = 1; r < griglia->rowCount(); ++r) {
            if (ColoreCella(griglia, r, 2) != ColoreModificato)
                continue;
            qint64 numero = 0;
            if (!NumeroCampo(griglia, r, numero))
                return Esito::errore(u"Numero del campo mancante o non valido alla riga %1"_s.arg(r), 3075);
            const Esito esito = cnARC04.esegui(u"UPDATE CampiDP SET Deco = ? WHERE IDDP = ?"_s,
                                               {LeggiCella(griglia, r, 2), numero});
            if (!esito)
                return esito;   // the guard rolls back what was written
        }
    }
    return transazione.commit();
}

} // namespace

bool CaricaGriglieCampiDP(short modo, QTableWidget* griglia1, QTableWidget* griglia2, QTableWidget* griglia3)
{
    const Clessidra clessidra;
    Esito esito;
    // Any mode other than 0 and 1 loads nothing, and the function returns true.
    if (modo == 0)
        esito = CaricaCampi(griglia1, griglia2, griglia3);
    else if (modo == 1)
        esito = CaricaVariabili(griglia1);
    if (!esito) {
        MostraErrore(0, esito.errore(), u"CaricaGriglieCampiDP of GestGriglie"_s);
        return false;
    }
    return true;
}

bool SalvaGriglieCampiDP(QTableWidget* griglia1, QTableWidget* griglia2, QTableWidget* griglia3, short maschera)
{
    const Clessidra clessidra;
    const Esito esito = Salva({griglia1, griglia2, griglia3}, maschera);
    if (!esito) {
        MostraErrore(0, esito.errore(), u"SalvaGriglieCampiDP of GestGriglie"_s);
        return false;
    }
    return true;
}
