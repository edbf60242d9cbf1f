#include "duplication/RegoleDuplicazioneSpeciali.h"

#include "data/Utilita.h"
#include "duplication/Duplicazione.h"
#include "platform/Servizi.h"
#include "platform/Valore.h"
#include "platform/Vb.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace Duplicazione {

namespace {

// The number of a range text: its leading number, 0 for an empty text.
double numero(const QString& testo) { return Vb::Val(testo); }

// A loop bound: the number rounded to a whole number.
int intero(const QString& testo) { return static_cast<int>(Vb::Round(numero(testo))); }

// The plain decimal form of a number ("07" is written 7).
QString testoNumero(double n) { return QString::number(n, 'g', 15); }

Esito nessunRecord() { return Esito::errore(u"Nessun record corrente."_s, 3021); }

Esito elementoMancante(const QString& nome)
{
    return Esito::errore(
        u"Elemento non trovato nell'insieme corrispondente al nome o al numero richiesto. (%1)"_s.arg(nome), 3265);
}

bool vero(const QVariant& valore) { return Valore(valore).toBool(); }

} // namespace

// Monthly auxiliary table: the descriptions and the values of the numbers From..To. Descriptions are matched on
// their number (a description the target lacks is added); the values are the columns at positions From - 1 ..
// To - 1 of the single row.
Esito RegolaTabella1(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(1, iv.da, iv.a))
        return {};
    const double da = numero(iv.da), a = numero(iv.a);

    const auto descrizioni =
        GetADOrs(u"SELECT IDDeco, Deco FROM AusMeseDes WHERE IDDeco >= ? AND IDDeco <= ? ORDER BY IDDeco"_s,
                 ctx.sorgente, nullptr, {da, a});
    if (!descrizioni)
        return descrizioni.esito();
    for (int r = 0; r < descrizioni->conteggio(); ++r) {
        const QVariant id = descrizioni->riga(r).at(0);
        qint64 aggiornate = 0;
        if (Esito e = ctx.destinazione.esegui(u"UPDATE main.AusMeseDes SET Deco = ? WHERE IDDeco = ?"_s,
                                              {descrizioni->riga(r).at(1), id}, &aggiornate);
            !e)
            return e;
        if (aggiornate == 0) {
            if (Esito e = CopiaIntervalloSql(ctx.destinazione, u"AusMeseDes"_s, {u"WHERE IDDeco = ?"_s, {id}}); !e)
                return e;
        }
    }

    const auto valoriSorgente = GetADOrs(u"SELECT * FROM AusMeseTab ORDER BY rowid LIMIT 1"_s, ctx.sorgente);
    if (!valoriSorgente)
        return valoriSorgente.esito();
    const auto valoriDestinazione =
        GetADOrs(u"SELECT rowid, * FROM main.AusMeseTab ORDER BY rowid LIMIT 1"_s, ctx.destinazione);
    if (!valoriDestinazione)
        return valoriDestinazione.esito();
    if (valoriSorgente->vuoto() || valoriDestinazione->vuoto())
        return nessunRecord();

    QStringList assegnazioni;
    QVariantList parametri;
    const QStringList& colonne = valoriDestinazione->nomiCampi();   // rowid first
    for (int i = static_cast<int>(Vb::Round(da)) - 1; i <= static_cast<int>(Vb::Round(a)) - 1; ++i) {
        if (i < 0 || i >= valoriSorgente->campi() || i + 1 >= colonne.size())
            return elementoMancante(QString::number(i));
        assegnazioni << NomeSql(colonne.at(i + 1)) + u" = ?"_s;
        parametri << valoriSorgente->riga(0).at(i);
    }
    if (assegnazioni.isEmpty())
        return {};
    parametri << valoriDestinazione->riga(0).at(0);
    return ctx.destinazione.esegui(u"UPDATE main.AusMeseTab SET %1 WHERE rowid = ?"_s.arg(assegnazioni.join(u", "_s)),
                                   parametri);
}

// Service table: rows a..b (entry 4) and columns c..d (entry 54). With a valid column range only the cells of
// those rows and columns are replaced; otherwise the service rows are replaced with all their cells.
Esito RegolaTabella4(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(4, iv.da, iv.a))
        return {};
    const double da = numero(iv.da), a = numero(iv.a);
    if (ctx.intervalloValido(54, iv.da2, iv.a2)) {
        const Condizione celle{u"WHERE idri BETWEEN ? AND ? AND idco BETWEEN ? AND ?"_s,
                               {da, a, numero(iv.da2), numero(iv.a2)}};
        return CopiaIntervalloRighe(ctx.destinazione, u"TabSerDati"_s, celle, celle);
    }
    const Condizione righe{u"WHERE idri BETWEEN ? AND ?"_s, {da, a}};
    if (Esito e = CopiaIntervalloRighe(ctx.destinazione, u"TabSerRiga"_s, righe, righe); !e)
        return e;
    // The cells of the replaced rows go with them, so that the source's cells are not added to the old ones.
    return CopiaIntervalloRighe(ctx.destinazione, u"TabSerDati"_s, righe, righe);
}

// DM10 table: the target's rows of the branch codes a..b (and rows c..d when that range is valid, entry 55) are
// deleted; the source's rows come back for code 0 (when the range starts at 0) and for the branches that the
// target itself has in the range.
Esito RegolaTabella5(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    const double da = numero(iv.da), a = numero(iv.a);
    const bool righe = ctx.intervalloValido(55, iv.da2, iv.a2);
    QString condizioneRighe;
    QVariantList parametriRighe;
    if (righe) {
        condizioneRighe = u" AND Nuri BETWEEN ? AND ?"_s;
        parametriRighe = {numero(iv.da2), numero(iv.a2)};
    }
    QVariantList codici;
    if (da == 0)
        codici << 0;
    if (Esito e = ctx.destinazione.leggi(u"SELECT Codice FROM main.TabFiliali WHERE Codice BETWEEN ? AND ?"_s, {da, a},
                                         [&](const QVariantList& riga) {
                                             if (!riga.at(0).isNull())
                                                 codici << riga.at(0);
                                             return true;
                                         });
        !e)
        return e;
    const Condizione cancellate{u"WHERE Codice BETWEEN ? AND ?"_s + condizioneRighe,
                                QVariantList{da, a} + parametriRighe};
    // With no code the rows are only deleted.
    Condizione inserite{u"WHERE 0"_s, {}};
    if (!codici.isEmpty()) {
        const QStringList segnaposti(codici.size(), u"?"_s);
        inserite = {u"WHERE Codice IN (%1)"_s.arg(segnaposti.join(u", "_s)) + condizioneRighe, codici + parametriRighe};
    }
    return CopiaIntervalloRighe(ctx.destinazione, u"TabDM10"_s, cancellate, inserite);
}

// Category tables: the categories From..To (entry 6, compared as the text of their numbers) and the amount
// columns c..d (entry 56). With a valid column range the columns IMc..IMd of the matching target rows and the
// descriptions c..d are written; otherwise the categories are replaced whole, with every description.
Esito RegolaTabella6(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(6, iv.da, iv.a))
        return {};
    const QString condizioneCategorie = u"WHERE Qudi BETWEEN ? AND ?"_s;
    const QVariantList categorie{testoNumero(numero(iv.da)), testoNumero(numero(iv.a))};

    if (!ctx.intervalloValido(56, iv.da2, iv.a2)) {
        const Condizione righe{condizioneCategorie, categorie};
        if (Esito e = CopiaIntervalloRighe(ctx.destinazione, u"TabCatDati"_s, righe, righe); !e)
            return e;
        return CopiaIntervalloRighe(ctx.destinazione, u"TabCatDes"_s, {}, {});
    }

    const double c = numero(iv.da2), d = numero(iv.a2);
    QStringList colonne;
    for (int i = 1; i <= 40; ++i)
        if (c <= i && i <= d)
            colonne << u"IM%1"_s.arg(i, 2, 10, QChar(u'0'));
    const auto sorgente =
        GetADOrs(u"SELECT * FROM TabCatDati "_s + condizioneCategorie, ctx.sorgente, nullptr, categorie);
    if (!sorgente)
        return sorgente.esito();
    QList<int> posizioni;
    for (const QString& colonna : colonne) {
        posizioni << sorgente->indiceCampo(colonna);
        if (posizioni.last() < 0)
            return elementoMancante(colonna);
    }
    const QStringList chiave{u"Qudi"_s, u"Lidi"_s, u"Deta"_s, u"aeta"_s, u"Danz"_s, u"aanz"_s};
    QList<int> posizioniChiave;
    for (const QString& colonna : chiave) {
        posizioniChiave << sorgente->indiceCampo(colonna);
        if (posizioniChiave.last() < 0)
            return elementoMancante(colonna);
    }
    QStringList assegnazioni;
    for (const QString& colonna : colonne)
        assegnazioni << colonna + u" = ?"_s;

    for (int r = 0; r < sorgente->conteggio() && !colonne.isEmpty(); ++r) {
        const QVariantList& riga = sorgente->riga(r);
        QVariantList valoriChiave;
        for (int p : posizioniChiave)
            valoriChiave << riga.at(p);
        // The first matching row in storage order.
        QVariant bersaglio;
        if (Esito e =
                ctx.destinazione.leggi(u"SELECT rowid FROM main.TabCatDati WHERE Qudi = ? AND Lidi = ? AND "
                                       u"Deta = ? AND aeta = ? AND Danz = ? AND aanz = ? ORDER BY rowid LIMIT 1"_s,
                                       valoriChiave,
                                       [&](const QVariantList& trovata) {
                                           bersaglio = trovata.at(0);
                                           return false;
                                       });
            !e)
            return e;
        if (!bersaglio.isValid())
            continue;
        QVariantList parametri;
        for (int p : posizioni)
            parametri << riga.at(p);
        parametri << bersaglio;
        if (Esito e = ctx.destinazione.esegui(
                u"UPDATE main.TabCatDati SET %1 WHERE rowid = ?"_s.arg(assegnazioni.join(u", "_s)), parametri);
            !e)
            return e;
    }
    const Condizione descrizioni{u"WHERE IDDeco BETWEEN ? AND ?"_s, {c, d}};
    return CopiaIntervalloRighe(ctx.destinazione, u"TabCatDes"_s, descrizioni, descrizioni);
}

// Calculation system: the pay items From..To (entry 11) with their calculation rows. Without the replace flag
// the target's protected items (Prot not 0) stay with their rows and, in a schema run, are listed.
Esito RegolaTabella11(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(11, iv.da, iv.a))
        return {};
    const double da = numero(iv.da), a = numero(iv.a);
    const bool sostituisci = vero(iv.protette);

    if (ctx.perSchema && !sostituisci && ctx.vociProtette) {
        const QString erogante = QString::number(ctx.codiceDestinazione).rightJustified(3, u'0');
        if (Esito e = ctx.destinazione.leggi(
                u"SELECT Covo FROM main.TeSCa WHERE COALESCE(Prot, 0) <> 0 AND Covo BETWEEN ? AND ? ORDER BY Covo"_s,
                {da, a},
                [&](const QVariantList& riga) {
                    ctx.vociProtette->append(erogante + u'-' + QString::number(riga.at(0).toLongLong()));
                    return true;
                });
            !e)
            return e;
    }

    const QString tenute = sostituisci ? QString() : u"COALESCE(Prot, 0) = 0 AND "_s;
    if (Esito e =
            ctx.destinazione.esegui(u"DELETE FROM main.TeSCa WHERE "_s + tenute + u"Covo BETWEEN ? AND ?"_s, {da, a});
        !e)
        return e;
    const QString righeTenute =
        sostituisci ? QString() : u"Covo NOT IN (SELECT Covo FROM main.TeSCa WHERE Covo IS NOT NULL) AND "_s;
    if (Esito e = ctx.destinazione.esegui(u"DELETE FROM main.RiSCa WHERE "_s + righeTenute + u"Covo BETWEEN ? AND ?"_s,
                                          {da, a});
        !e)
        return e;

    QVariantList voci;
    if (Esito e = ctx.sorgente.leggi(u"SELECT Covo FROM TeSCa WHERE Covo BETWEEN ? AND ? ORDER BY Covo"_s, {da, a},
                                     [&](const QVariantList& riga) {
                                         voci << riga.at(0);
                                         return true;
                                     });
        !e)
        return e;
    const QDate oggi = Servizi::orologio().oggi();
    const QString nomeUtente = NomeUtenteWindows().left(25);

    for (const QVariant& codice : voci) {
        bool presente = false;
        if (Esito e = ctx.destinazione.leggi(u"SELECT 1 FROM main.TeSCa WHERE Covo = ?"_s, {codice},
                                             [&](const QVariantList&) {
                                                 presente = true;
                                                 return false;
                                             });
            !e)
            return e;
        if (presente)
            continue;   // a protected item the target keeps
        const Condizione voce{u"WHERE Covo = ?"_s, {codice}};
        if (Esito e = CopiaIntervalloRighe(ctx.destinazione, u"TeSCa"_s, voce, voce); !e)
            return e;
        if (Esito e = ctx.destinazione.esegui(
                u"UPDATE main.TeSCa SET Modificata = ?, Utente = ?, T_Modifica = 1, Origine = ? WHERE Covo = ?"_s,
                {oggi, nomeUtente, ctx.codiceSorgente, codice});
            !e)
            return e;
        if (Esito e = CopiaIntervalloRighe(ctx.destinazione, u"RiSCa"_s, voce, voce, u"Nuri"_s); !e)
            return e;
    }
    return {};
}

// IRE-TFR table: the n-th rows From..To, both sides in the order of their key `Mese`, take every column of the
// source's n-th row. No row is added or deleted; a missing n-th row is an error.
Esito RegolaTabella13(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(13, iv.da, iv.a))
        return {};
    const int primo = intero(iv.da), ultimo = intero(iv.a);
    if (primo > ultimo)
        return {};
    const auto sorgente = GetADOrs(u"SELECT * FROM TabIRPEFTFR ORDER BY Mese"_s, ctx.sorgente);
    if (!sorgente)
        return sorgente.esito();
    const auto destinazione = GetADOrs(u"SELECT rowid, * FROM main.TabIRPEFTFR ORDER BY Mese"_s, ctx.destinazione);
    if (!destinazione)
        return destinazione.esito();
    if (primo < 1 || ultimo > sorgente->conteggio() || ultimo > destinazione->conteggio())
        return nessunRecord();
    const QStringList& colonne = destinazione->nomiCampi();   // rowid first
    if (sorgente->campi() > colonne.size() - 1)
        return elementoMancante(QString::number(colonne.size() - 1));
    QStringList assegnazioni;
    for (int i = 0; i < sorgente->campi(); ++i)
        assegnazioni << NomeSql(colonne.at(i + 1)) + u" = ?"_s;
    const QString sql = u"UPDATE main.TabIRPEFTFR SET %1 WHERE rowid = ?"_s.arg(assegnazioni.join(u", "_s));
    for (int n = primo; n <= ultimo; ++n) {
        QVariantList parametri = sorgente->riga(n - 1);
        parametri << destinazione->riga(n - 1).at(0);
        if (Esito e = ctx.destinazione.esegui(sql, parametri); !e)
            return e;
    }
    return {};
}

// Payslip fields: the target employer's `cdp`n (n From..To) take the source employer's values. The employers
// database is read and written only through the target connection, where it is attached, so that the fields
// share the target's transaction.
Esito RegolaTabella18(const ContestoDuplicazione& ctx, const IntervalliTabella& iv)
{
    if (!ctx.intervalloValido(18, iv.da, iv.a))
        return {};
    const int primo = intero(iv.da), ultimo = intero(iv.a);
    if (primo > ultimo)
        return {};
    const QString schema = QString::fromUtf16(SchemaEroganti);
    const auto sorgente = GetADOrs(u"SELECT * FROM %1.AnaErog WHERE Codice = ?"_s.arg(schema), ctx.destinazione,
                                   nullptr, {ctx.codiceSorgente});
    if (!sorgente)
        return sorgente.esito();
    if (sorgente->vuoto())
        return nessunRecord();
    for (int n = primo; n <= ultimo; ++n) {
        const QString colonna = u"cdp%1"_s.arg(n);   // composed from the number only
        const int posizione = sorgente->indiceCampo(colonna);
        if (posizione < 0)
            return elementoMancante(colonna);
        qint64 aggiornate = 0;
        if (Esito e = ctx.destinazione.esegui(u"UPDATE %1.AnaErog SET %2 = ? WHERE Codice = ?"_s.arg(schema, colonna),
                                              {sorgente->riga(0).at(posizione), ctx.codiceDestinazione}, &aggiornate);
            !e)
            return e;
        if (aggiornate == 0)
            return nessunRecord();
    }
    return {};
}

} // namespace Duplicazione
