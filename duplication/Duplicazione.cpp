/*
 * Copies chosen tables from the current employer's ARC04 into other employers' archives. Small SQL
 * builders feed two copy primitives, which delete the target's rows and insert the source's rows
 * with INSERT ... SELECT across an attached database. Rules are closures indexed by table number,
 * collected in MotoreDuplicazione::regole. For each target, duplica opens the archive, attaches
 * the source, and runs every step inside one transaction. Its range-test closure records skipped
 * tables in saltate_, which nonDuplicate reads afterwards. DuplicazioneAMano drives a whole run:
 * it checks the choices, takes the employer holds, loops over the targets and reports the skipped
 * tables.
 */
#include "duplication/Duplicazione.h"

#include "data/Database.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace Duplicazione {

namespace {

// The target's columns in their order, quoted, joined by commas.
Risultato<QString> colonne(const Connessione& cn, const QString& tabella)
{
    QStringList nomi;
    const Esito e = cn.leggi(u"SELECT name FROM pragma_table_info(?, 'main')"_s, {tabella}, [&](const QVariantList& r) {
        nomi << NomeSql(r.value(0).toString());
        return true;
    });
    if (!e)
        return e;
    if (nomi.isEmpty())
        return Esito::errore(u"Tabella '%1' non trovata."_s.arg(tabella));
    return nomi.join(u","_s);
}

Esito inserisciDaOrigine(const Connessione& cn, const QString& tabella, const QString& coda, const QVariantList& par)
{
    const Risultato<QString> c = colonne(cn, tabella);
    if (!c)
        return c.esito();
    const QString t = NomeSql(tabella);
    // Example: with columns "A","B" and a range tail, this gives INSERT INTO main."T" ("A","B")
    // SELECT "A","B" FROM origine."T" WHERE "K" BETWEEN ? AND ?. The unqualified key resolves
    // against origine's table.
    return cn.esegui(u"INSERT INTO main.%1 (%2) SELECT %2 FROM origine.%1 %3"_s.arg(t, *c, coda), par);
}

Esito cancella(const Connessione& cn, const QString& tabella, const Condizione& w)
{
    // An empty condition deletes the whole table.
    return cn.esegui(u"DELETE FROM main.%1 %2"_s.arg(NomeSql(tabella), w.testo), w.parametri);
}

} // namespace

// Embedded quotes are doubled: a"b becomes "a""b".
QString NomeSql(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

Condizione TraNumeri(const QString& chiave, const QString& da, const QString& a)
{
    // Both bounds go through Vb::Val, so the comparison is numeric.
    return {u"WHERE %1 BETWEEN ? AND ?"_s.arg(NomeSql(chiave)), {Vb::Val(da), Vb::Val(a)}};
}

Esito CopiaIntervalloSql(const Connessione& destinazione, const QString& tabella, const Condizione& w)
{
    // Deleting the range first keeps the insert from duplicating rows already in the target.
    if (const Esito e = cancella(destinazione, tabella, w); !e)
        return e;
    return inserisciDaOrigine(destinazione, tabella, w.testo, w.parametri);
}

Esito CopiaIntervalloRighe(const Connessione& destinazione, const QString& tabella, const Condizione& cancellate,
                           const Condizione& sorgente, const QString& ordine)
{
    if (const Esito e = cancella(destinazione, tabella, cancellate); !e)
        return e;
    // rowid breaks ties and keeps the stored order. For example, ordine "Cod" gives ORDER BY
    // "Cod", rowid.
    const QString per = ordine.isEmpty() ? u"rowid"_s : NomeSql(ordine) + u", rowid"_s;
    return inserisciDaOrigine(destinazione, tabella, sorgente.testo + u" ORDER BY "_s + per, sorgente.parametri);
}

RegolaDuplicazione RegolaIntervalloSql(int tabella, const QString& nome, const QString& chiave, GenereChiave genere)
{
    return [=](const ContestoDuplicazione& c, const IntervalliTabella& r) -> Esito {
        // A failed range test skips the table without error; the engine's closure marks it as
        // skipped.
        if (!c.intervalloValido(tabella, r.da, r.a))
            return Esito::ok();
        // A text key (table 20) is compared as text: "10" lies outside "7"-"9".
        const Condizione w = genere == GenereChiave::Testo
                                 ? Condizione{u"WHERE %1 BETWEEN ? AND ?"_s.arg(NomeSql(chiave)), {r.da, r.a}}
                                 : TraNumeri(chiave, r.da, r.a);
        return CopiaIntervalloSql(c.destinazione, nome, w);
    };
}

RegolaDuplicazione RegolaIntervalloRighe(int tabella, const QString& nome, const QString& chiave)
{
    return [=](const ContestoDuplicazione& c, const IntervalliTabella& r) -> Esito {
        if (!c.intervalloValido(tabella, r.da, r.a))
            return Esito::ok();
        // The same condition both clears the target and selects from the source.
        const Condizione w = TraNumeri(chiave, r.da, r.a);
        return CopiaIntervalloRighe(c.destinazione, nome, w, w);
    };
}

RegolaDuplicazione RegolaTabellaIntera(const QString& nome)
{
    // Ignores the ranges and runs no range test, so this rule never marks its table as skipped.
    return [=](const ContestoDuplicazione& c, const IntervalliTabella&) -> Esito {
        return CopiaIntervalloSql(c.destinazione, nome, {});
    };
}

Esito RegolaTabella2(const ContestoDuplicazione& c, const IntervalliTabella& r)
{
    if (!c.intervalloValido(2, r.da, r.a))
        return Esito::ok();
    // One round per tax table from round(From) to round(To); the seven named columns, the others take their
    // defaults. The keys are whole numbers, so the rounds are one range.
    const double primo = Vb::Round(Vb::Val(r.da)), ultimo = Vb::Round(Vb::Val(r.a));
    if (primo > ultimo)
        return Esito::ok();
    const QVariantList par{primo, ultimo};
    if (const Esito e = c.destinazione.esegui(u"DELETE FROM main.TabIRPEF WHERE NuTa BETWEEN ? AND ?"_s, par); !e)
        return e;
    // Only these seven columns are copied.
    const QString campi = u"nuta, nuri, scan, scme, iman, imme, perc"_s;
    return c.destinazione.esegui(u"INSERT INTO main.TabIRPEF (%1) SELECT %1 FROM origine.TabIRPEF "
                                 "WHERE NuTa BETWEEN ? AND ? ORDER BY NuTa, rowid"_s.arg(campi),
                                 par);
}

QStringList ChiaviCarattere(const QString& da, const QString& a)
{
    QStringList chiavi;
    if (da.isEmpty() || a.isEmpty())
        return chiavi;
    // Only the first characters count. "A" to "C" gives "A", "B", "C"; a From after To gives an
    // empty list.
    for (int codice = da.at(0).unicode(); codice <= a.at(0).unicode(); ++codice)
        chiavi << QString(QChar(static_cast<char16_t>(codice)));
    return chiavi;
}

Esito RegolaTabella7(const ContestoDuplicazione& c, const IntervalliTabella& r)
{
    if (!c.intervalloValido(7, r.da, r.a))
        return Esito::ok();
    const QStringList chiavi = ChiaviCarattere(r.da, r.a);
    // The keys go as bound values, a few hundred per statement.
    constexpr int Blocco = 500;
    // For example, 1200 keys take three statements of 500, 500 and 200 keys, each deleting and
    // copying its own keys.
    for (qsizetype inizio = 0; inizio < chiavi.size(); inizio += Blocco) {
        const QStringList parte = chiavi.mid(inizio, Blocco);
        QStringList segni(parte.size(), u"?"_s);
        QVariantList par;
        for (const QString& k : parte)
            par << k;
        const Condizione w{u"WHERE IDLi IN (%1)"_s.arg(segni.join(u","_s)), par};
        if (const Esito e = CopiaIntervalloRighe(c.destinazione, u"TabTrascodifica"_s, w, w); !e)
            return e;
    }
    return Esito::ok();
}

Esito RegolaTabella22(const ContestoDuplicazione& c, const IntervalliTabella&)
{
    // Clears the whole table whatever the ranges, then copies a single row.
    if (const Esito e = c.destinazione.esegui(u"DELETE FROM main.TabMalattiaGen"_s); !e)
        return e;
    // The first row stored.
    return inserisciDaOrigine(c.destinazione, u"TabMalattiaGen"_s, u"ORDER BY rowid LIMIT 1"_s, {});
}

// --- The engine ------------------------------------------------------------------------------------------------

MotoreDuplicazione::MotoreDuplicazione()
{
    // Tables missing from the catalogue keep a null rule, so their steps copy nothing.
    for (const VoceTabella& v : TabellaDuplicazione())
        regole[v.indice] = v.regola;
}

void MotoreDuplicazione::usaArchiviCorrenti(int codice)
{
    sorgente = cnARC04;
    percorsoSorgente = PathARC04;
    eroganti = cnErog;
    percorsoEroganti = PathArchErog;
    codiceSorgente = codice;
}

Esito MotoreDuplicazione::duplica(int codice, const QString& percorso, const QList<PassoDuplicazione>& passi,
                                  const std::function<Esito(const Connessione&)>& finale)
{
    // Every later exit goes through chiudi so the target is closed.
    Connessione destinazione = GetADOcn(percorso, PasswordDatabase());
    if (!destinazione.aperta())
        return Esito::errore(u"Impossibile aprire l'archivio '%1'."_s.arg(percorso));
    const auto chiudi = [&](const Esito& e) {
        destinazione.chiudi();
        return e;
    };
    // Attached by bound path, outside the transaction.
    if (const Esito e = destinazione.attacca(percorsoSorgente, u"origine"_s); !e)
        return chiudi(e);
    if (!percorsoEroganti.isEmpty())
        if (const Esito e = destinazione.attacca(percorsoEroganti, u"eroganti"_s); !e)
            return chiudi(e);

    ContestoDuplicazione contesto;
    contesto.destinazione = destinazione;
    contesto.sorgente = sorgente;
    contesto.eroganti = eroganti;
    contesto.codiceSorgente = codiceSorgente;
    contesto.codiceDestinazione = codice;
    contesto.perSchema = perSchema;
    contesto.vociProtette = vociProtette;
    // Captures this, so skips accumulate in saltate_ across every duplica call on the same engine,
    // and a table skipped for any target is reported.
    contesto.intervalloValido = [this](int voce, const QString& da, const QString& a) {
        const bool valido = IntervalloValido(limiti, voce, da, a);
        if (!valido && voce >= 0 && voce < NumeroTabelle)
            saltate_[voce] = true;
        return valido;
    };

    Esito esito;
    {
        // Scoped so that commit or rollback happens before the detaches below.
        Transazione transazione(destinazione);
        if (!transazione.iniziata())
            return chiudi(Esito::errore(u"Impossibile iniziare la transazione."_s));
        for (const PassoDuplicazione& passo : passi) {
            // Inactive steps, out-of-range indices and null rules copy nothing, but still call
            // dopoPasso so the progress advances once per step.
            if (passo.attivo && passo.tabella >= 0 && passo.tabella < NumeroTabelle && regole[passo.tabella]) {
                esito = regole[passo.tabella](contesto, passo.intervalli);
                if (!esito)
                    break;
            }
            if (dopoPasso)
                dopoPasso();
        }
        if (esito && finale)
            esito = finale(destinazione);
        // A failing commit becomes the result, so it is reported like a failing step.
        if (esito)
            esito = transazione.commit();
        else
            transazione.rollback();
    }
    // The connection is closed next, which detaches them as well.
    (void)destinazione.stacca(u"origine"_s);
    if (!percorsoEroganti.isEmpty())
        (void)destinazione.stacca(u"eroganti"_s);
    return chiudi(esito);
}

QList<int> MotoreDuplicazione::nonDuplicate() const
{
    QList<int> tabelle;
    for (int i = 0; i < NumeroTabelle; ++i)
        if (saltate_[i])
            tabelle << i;
    return tabelle;
}

QString RigaNonDuplicate(const QList<int>& tabelle)
{
    return tabelle.isEmpty() ? QString() : u"Tabelle non duplicate (intervallo non valido): "_s + Didascalie(tabelle);
}

bool SceltaDuplicazione::nessuna() const
{
    for (bool s : spuntate)
        if (s)
            return false;
    return true;
}

std::unique_ptr<PreseEroganti> PreseDuplicazione(const StatoOperazioniArchivi& stato, int codiceCorrente,
                                                 const QString& titolo)
{
    // The current employer comes first, then each chosen one once. For example, current 3 with
    // chosen 5, 3, 7 gives 3, 5, 7.
    QList<short> codici{static_cast<short>(codiceCorrente)};
    for (int j = 0; j < stato.NumeroErogSel(); ++j)
        if (const auto codice = static_cast<short>(stato.ErogSel(j)); !codici.contains(codice))
            codici << codice;
    auto prese =
        std::make_unique<PreseEroganti>(codici, PresaErogante::Modo::Condivisa, PresaErogante::Attesa::Usuale,
                                        PresaErogante::Interrotto::Rifiutato, PreseEroganti::SeRifiutata::LasciaTutte);
    if (prese->tutte())
        return prese;
    const QString perche = prese->perche(u"duplicazione non eseguita"_s);
    // The holds are released before the warning box, so none stays taken while it is open.
    prese.reset();
    Servizi::messaggi().avviso(perche, titolo);
    return nullptr;
}

Esito DuplicazioneAMano(ContestoOperazione& contesto, const SceltaDuplicazione& scelta, int codiceCorrente,
                        const QString& titolo, bool& pulisci)
{
    StatoOperazioniArchivi& stato = contesto.stato;
    ProgressoOperazioni& progresso = contesto.progresso;
    // Stays false for the two early refusals. From here on a No at the question clears the panel.
    pulisci = false;
    if (scelta.nessuna()) {
        Servizi::messaggi().avviso(u"Nessuna tabella selezionata!"_s, titolo);
        return Esito::ok();
    }
    if (stato.ElencoErogSel().isEmpty()) {
        Servizi::messaggi().avviso(u"Nessun erogante selezionato!"_s, titolo);
        return Esito::ok();
    }
    pulisci = true;
    if (!Servizi::messaggi().domandaSiNo(u"Si desidera eseguire la duplicazione degli archivi selezionati?"_s))
        return Esito::ok();
    std::unique_ptr<PreseEroganti> prese = PreseDuplicazione(stato, codiceCorrente, titolo);
    if (!prese) {
        pulisci = false;
        return Esito::ok();
    }

    progresso.mostraAvanzamento(true);
    // One step per table and chosen employer; the current employer is counted although it is skipped.
    progresso.impostaBarra(stato.NumeroErogSel() * NumeroTabelle, 0);
    // Lets the bar appear before the blocking copy starts.
    QCoreApplication::processEvents();

    MotoreDuplicazione motore;
    motore.usaArchiviCorrenti(codiceCorrente);
    // A stored list of the wrong size falls back to the fixed limits.
    motore.limiti = stato.Limiti.size() == VociLimiti ? stato.Limiti : LimitiFissi();
    motore.dopoPasso = [&progresso] { progresso.AvanzaBarra(); };

    QList<PassoDuplicazione> passi;
    // One step per table in index order, ticked or not, so every target advances the bar by
    // NumeroTabelle.
    for (int i = 0; i < NumeroTabelle; ++i)
        passi << PassoDuplicazione{i, scelta.intervalli[i], scelta.spuntate[i]};

    {
        const Clessidra clessidra;
        for (int j = 0; j < stato.NumeroErogSel(); ++j) {
            // CodErogElab and PercorsoDestinazione in the shared state track the target in
            // progress.
            stato.CodErogElab = stato.ErogSel(j);
            if (stato.CodErogElab == codiceCorrente)
                continue;
            stato.PercorsoDestinazione = PercorsoArchivio(stato.CodErogElab, 4);
            // Each target commits on its own, so the targets before a failing one keep their
            // copies.
            if (const Esito e = motore.duplica(stato.CodErogElab, stato.PercorsoDestinazione, passi); !e) {
                // The catch-all box follows; the panel keeps its choice.
                pulisci = false;
                return e;
            }
        }
    }
    // The holds last until every target is done, and are released before the closing box.
    prese.reset();
    progresso.mostraAvanzamento(false);
    QString testo = u"Duplicazione eseguita."_s;
    if (const QString riga = RigaNonDuplicate(motore.nonDuplicate()); !riga.isEmpty())
        testo += u"\n"_s + riga;
    Servizi::messaggi().informazione(testo, titolo);
    return Esito::ok();
}

} // namespace Duplicazione
