/*
 * Holds one worker's personalised field list, for data fields (mode 0) or monthly variables (mode
 * 1): the descriptions, the 200 list rows, the field values and their change marks. A caller loads
 * descriptions, list rows and values from the employer and archive connections, then reads and
 * edits through descrizioneRiga, testoValore and impostaValore, and writes back with Salva. In
 * mode 0 the list rows share entries 101..300 of dp_ with the code and date fields, and each
 * DatoCampo keeps its row members and value members apart. Each load stops at its first failing
 * query and keeps what it had already set.
 */
#include "masterdata/InsPersonalizzato.h"

#include "platform/Vb.h"
#include "schema/SerieColonne.h"

using namespace Qt::StringLiterals;

namespace {

// Display pattern for numeric values in testoValore, applied through Vb::Format.
const QString FormatoNumeri = u"#,##0.00000"_s;

// Code fields are 101..250 and date fields 251..300; callers use both tests only together with a
// mode 0 check.
bool IsCodice(int n) { return n >= 101 && n <= 250; }
bool IsData(int n) { return n >= 251 && n <= 300; }

} // namespace

// Every entry of dp_ and vm_ is primed in both modes, so each field already holds the type its
// display and save expect: texts for 101..300, 0.0 for the numeric fields, empty texts for the
// variables. descrizioni_ has 2001 entries in mode 0 and 1001 in mode 1, indexed by field number.
InsPersonalizzato::InsPersonalizzato(short tipo)
    : tipo_(tipo), descrizioni_(tipo == 0 ? 2001 : 1001), dp_(2001), vm_(1001)
{
    for (int n = 101; n <= 300; ++n)
        dp_[n].Valore = QString();
    for (int n = 301; n <= 2000; ++n)
        dp_[n].Valore = 0.0;
    for (int n = 1; n <= 1000; ++n)
        vm_[n].Valore = QString();
}

Esito InsPersonalizzato::CaricaDescrizioni(const Connessione& cn04)
{
    const bool dp = tipo_ == 0;
    const Risultato<Recordset> rs = GetADOrs(
        dp ? u"SELECT IDDP, Deco FROM CampiDP ORDER BY IDDP"_s : u"SELECT Covo, Devo FROM TeSCa ORDER BY Covo"_s, cn04);
    if (!rs)
        return rs.esito();
    // Accepted numbers are 101..2000 in mode 0 and 1..1000 in mode 1. A number outside them ends
    // the load with error 9, and the descriptions read before it stay.
    const int primo = dp ? 101 : 1, ultimo = dp ? 2000 : 1000;
    for (int i = 0; i < rs->conteggio(); ++i) {
        const qint64 n = rs->valore(i, 0).toLongLong();
        if (n < primo || n > ultimo)
            return Esito::errore(u"Subscript out of range"_s, 9);
        const Valore d = rs->valore(i, 1);
        // A null description becomes an empty text.
        descrizioni_[static_cast<size_t>(n)] = d.presente() ? d.toString() : QString();
    }
    return Esito::ok();
}

Esito InsPersonalizzato::CaricaCampiPer(const Connessione& cn04, QStringList& numeri)
{
    numeri.clear();
    // All 200 rows are emptied first, so rows beyond the records read stay at 0 and unmarked.
    for (int r = 1; r <= RigheElenco; ++r) {
        riga(r).IDDP = 0;
        riga(r).RigaModificata = false;
    }
    const QString elenco = tipo_ == 0 ? u"CampiPer"_s : u"CampiPerVM"_s;
    const Risultato<Recordset> rs = GetADOrs(u"SELECT IDDP FROM %1 ORDER BY IDCampo"_s.arg(elenco), cn04);
    if (!rs)
        return rs.esito();
    for (int r = 1; r <= RigheElenco && r <= rs->conteggio(); ++r) {
        const Valore v = rs->valore(r - 1, 0);
        const qint64 n = v.presente() ? v.toLongLong() : 0;
        // Mode 0 refuses a nonzero number outside 101..2000 with error 9. Mode 1 goes on, putting
        // 0 on the row while numeri still gets the number's text, which descrizioneRiga then words
        // as invalid.
        if (tipo_ == 0 && n != 0 && !valido(static_cast<int>(n)))
            return Esito::errore(u"Subscript out of range"_s, 9);
        numeri << QString::number(n);
        riga(r).IDDP = valido(static_cast<int>(n)) ? static_cast<short>(n) : 0;
    }
    // Fewer than 200 records still fill the rows they cover before error 3021 is returned: with
    // 150 records, rows 1..150 are set and 151..200 stay 0.
    if (rs->conteggio() < RigheElenco)
        return Esito::errore(u"Either BOF or EOF is True, or the current record has been deleted."_s, 3021);
    return Esito::ok();
}

Esito InsPersonalizzato::CaricaValori(const Connessione& cnArchivio, qint64 codice)
{
    // Twelve tables in mode 0 (CodiciDP, DateDP, NumDP01..10), ten in mode 1 (VarDP01..10); columns by position.
    struct Tabella {
        QString nome;
        int primo, quanti;
    };
    std::vector<Tabella> tabelle;
    // Each numeric table holds 170 fields and is named by its last one: t = 1 covers 301..470
    // through TabellaCampoDP(470), and t = 10 covers 1831..2000. In mode 1 each table holds 100
    // variables, so t = 10 covers 901..1000.
    if (tipo_ == 0) {
        tabelle.push_back({u"CodiciDP"_s, 101, 150});
        tabelle.push_back({u"DateDP"_s, 251, 50});
        for (int t = 1; t <= 10; ++t)
            tabelle.push_back({SerieColonne::TabellaCampoDP(300 + 170 * t), 301 + 170 * (t - 1), 170});
    } else {
        for (int t = 1; t <= 10; ++t)
            tabelle.push_back({SerieColonne::TabellaVariabile(100 * t), 1 + 100 * (t - 1), 100});
    }
    for (const Tabella& t : tabelle) {
        const Risultato<Recordset> rs =
            GetADOrs(u"SELECT * FROM %1 WHERE CodDipendente = ?"_s.arg(t.nome), cnArchivio, nullptr, {codice});
        if (!rs)
            return rs.esito();
        // Only the first record is used: column k holds field primo + k - 1, and column 0 is
        // skipped. A table without the worker's record gives each of its fields the empty value of
        // its kind.
        const bool haRiga = !rs->vuoto();
        for (int k = 1; k <= t.quanti; ++k) {
            const int n = t.primo + k - 1;
            DatoCampo& d = campo(n);
            const Valore v = haRiga ? rs->valore(0, k) : Valore::null();
            // Mode 1 stores an empty text, not a null, for a missing value; testoValore shows both
            // as empty.
            if (tipo_ == 1)
                d.Valore = v.presente() ? QVariant(v.toDouble()) : QVariant(QString());
            else if (n <= 300)
                d.Valore = v.presente() ? v.toString() : QString();
            else
                d.Valore = v.presente() ? v.toDouble() : 0.0;
            d.ValoreModificato = false;
        }
    }
    return Esito::ok();
}

QString InsPersonalizzato::descrizione(int n) const
{
    // Numbers outside the table, including 0 and negatives, give an empty text.
    return n >= 1 && static_cast<size_t>(n) < descrizioni_.size() ? descrizioni_[static_cast<size_t>(n)] : QString();
}

QString InsPersonalizzato::descrizioneRiga(int numero) const
{
    // In mode 1, a number above 999 (which CaricaCampiPer put on the row as 0) is shown as invalid
    // rather than blank.
    if (tipo_ == 1 && numero > 999)
        return u"CODICE VOCE NON VALIDO!!!"_s;
    return valido(numero) ? descrizione(numero) : QString();
}

QString InsPersonalizzato::testoValore(int n) const
{
    if (!valido(n))
        return {};
    const QVariant& v = campo(n).Valore;
    // Mode 0 codes and dates come back as stored. Numbers, a 0.0 included, go through
    // FormatoNumeri, while a null or an empty text reads as empty.
    if (tipo_ == 0 && n <= 300)
        return v.toString();
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return {};
    return Vb::Format(v.toDouble(), FormatoNumeri);
}

void InsPersonalizzato::impostaValore(int n, const QString& testo)
{
    if (!valido(n))
        return;
    DatoCampo& d = campo(n);
    if (tipo_ == 0 && n <= 300) {
        // A blank date becomes an empty text; a code keeps the text exactly as typed, blanks
        // included.
        d.Valore = testo.trimmed().isEmpty() && IsData(n) ? QString() : testo;
    } else if (testo.trimmed().isEmpty()) {
        // Blank numeric input stores 0.0 in mode 0 and a null in mode 1, which Salva then writes
        // as a null.
        d.Valore = tipo_ == 0 ? QVariant(0.0) : QVariant();
    } else {
        d.Valore = Vb::NumeroItaliano(testo.trimmed());
    }
    // The mark is set even when the value equals the stored one, so Salva writes it anyway.
    d.ValoreModificato = true;
}

Esito InsPersonalizzato::Salva(const Connessione& cn04, const Connessione& cnArchivio, qint64 codice)
{
    const QString elenco = tipo_ == 0 ? u"CampiPer"_s : u"CampiPerVM"_s;
    for (int r = 1; r <= RigheElenco; ++r) {
        DatoCampo& e = riga(r);
        const int n = e.IDDP;
        // The row number goes to the list table at IDCampo r, a 0 included. The row mark is
        // cleared before the value write, so a later failure leaves the row counted as saved.
        if (e.RigaModificata) {
            if (Esito esito = cn04.esegui(u"UPDATE %1 SET IDDP = ? WHERE IDCampo = ?"_s.arg(elenco), {n, r}); !esito)
                return esito;
            e.RigaModificata = false;
        }
        // Only fields that stand on a list row are written; a marked field on no row keeps its
        // mark. A field on two rows is written once, because its mark is cleared after the first
        // write.
        if (!valido(n) || !campo(n).ValoreModificato)
            continue;
        DatoCampo& d = campo(n);
        const QString tabella = tipo_ == 0 ? SerieColonne::TabellaCampoDP(n) : SerieColonne::TabellaVariabile(n);
        const QString colonna = tipo_ == 0 ? SerieColonne::ColonnaCampoDP(n) : SerieColonne::ColonnaVariabile(n);
        // The stored value is converted to the column's kind: dates and codes to text, numbers to
        // double. A null mode 1 value stays null.
        QVariant valore = d.Valore;
        if (tipo_ == 0 && IsData(n))
            // Dates stay "dd/mm/yyyy" texts; an emptied date leaves the column without a value.
            valore = valore.toString().trimmed().isEmpty() ? QVariant() : QVariant(valore.toString());
        else if (tipo_ == 0 && IsCodice(n))
            valore = valore.toString();
        else if (!valore.isNull())
            valore = valore.toDouble();
        // The archive connection is checked before each value write. A closed one ends the save
        // with error 3704, and the remaining marks stay.
        if (!cnArchivio.aperta())
            return Esito::errore(u"Connessione non aperta"_s, 3704);
        if (Esito esito = cnArchivio.esegui(u"UPDATE %1 SET %2 = ? WHERE CodDipendente = ?"_s.arg(tabella, colonna),
                                            {valore, codice});
            !esito)
            return esito;
        d.ValoreModificato = false;
    }
    return Esito::ok();
}
