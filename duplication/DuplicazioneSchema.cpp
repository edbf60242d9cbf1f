/*
 * Runs a stored duplication schema. It finds the schema's id from the combo text, loads its rows,
 * checks that employers are selected and asks the user to confirm, then takes the employers'
 * locks. It passes each selected employer except the current one to the copy engine, with one step
 * per schema row. Each target's AnaErog row gets stamped inside the target's transaction. Pay
 * items the engine leaves untouched go into a local list. If the list is not empty, the caller's
 * `rapporto` may build the report that `PreparaRapportoDuplicazione` fills and
 * `MostraKovErroriDup` previews.
 */
#include "duplication/DuplicazioneSchema.h"

#include "Versione.h"
#include "data/TirvoDE.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"
#include "printing/Anteprima.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Duplicazione {

namespace {

// Zero-pads to at least three digits without cutting: 5 gives "005", 1234 gives "1234".
QString tre(int codice) { return u"%1"_s.arg(codice, 3, 10, QChar(u'0')); }

} // namespace

void ErroreDuplicazioneAutomatica(const Errore& e)
{
    Servizi::messaggi().semplice(
        u"Error %1 (%2) in procedure DuplicazioneAutomatica of Form KovFrmDuplica"_s.arg(e.numero).arg(
            TestoErroreSqlite(e, FormaErrore::Descrizione)));
}

void DuplicazioneAutomatica(StatoOperazioniArchivi& stato, const QString& testoCombo, int codiceCorrente,
                            const QString& titolo, Avanzamento* avanzamento,
                            const std::function<void(const QString&, const QStringList&)>& rapporto,
                            MotoreDuplicazione motore)
{
    const QString versione = NomeSchema(testoCombo);
    // A failed lookup shows the error box. A successful lookup with an id of zero or less means no
    // schema has this version.
    const Risultato<int> id = IdSchema(cnARC04, versione);
    if (!id)
        return ErroreDuplicazioneAutomatica(id.esito().errore());
    if (*id <= 0) {
        Servizi::messaggi().avviso(u"Non esiste nessuno schema con questa versione!"_s, titolo);
        return;
    }
    const Risultato<QList<RigaSchema>> righe = RigheSchema(cnARC04, *id);
    if (!righe)
        return ErroreDuplicazioneAutomatica(righe.esito().errore());
    if (righe->isEmpty()) {
        Servizi::messaggi().avviso(u"Nessun comando da eseguire per lo schema selezionato!"_s, titolo);
        return;
    }
    // Every check that can refuse the run comes before the confirmation question, so the user is
    // never asked for a run that cannot start.
    if (stato.ElencoErogSel().isEmpty()) {
        Servizi::messaggi().avviso(u"Nessun erogante selezionato!"_s, titolo);
        return;
    }
    if (!Servizi::messaggi().domandaSiNo(u"Si desidera eseguire la duplicazione secondo lo schema selezionato?"_s))
        return;
    // A null result means the locks were not all taken. The run ends here, and nothing further is
    // shown from this function.
    std::unique_ptr<PreseEroganti> prese = PreseDuplicazione(stato, codiceCorrente, titolo);
    if (!prese)
        return;

    ChiusuraAvanzamento chiusura(avanzamento);
    if (avanzamento)
        avanzamento->init(stato.NumeroErogSel(), u"Duplicazione Automatica"_s, 10);

    QStringList voci;
    motore.usaArchiviCorrenti(codiceCorrente);
    // The limits come from the caller's engine if it has exactly `VociLimiti` entries. Otherwise
    // they come from the state's limits if those are full-sized, and from the fixed ones as a last
    // resort.
    if (motore.limiti.size() != VociLimiti)
        motore.limiti = stato.Limiti.size() == VociLimiti ? stato.Limiti : LimitiFissi();
    motore.perSchema = true;
    // The engine gets a pointer to the local `voci`, so the list it fills lives only as long as
    // this call.
    motore.vociProtette = &voci;
    motore.dopoPasso = [avanzamento] {
        if (avanzamento)
            avanzamento->incBar(u'P');
    };
    QList<PassoDuplicazione> passi;
    for (const RigaSchema& r : *righe)
        passi << PassoDuplicazione{r.tabella, r.intervalli};

    const QDate oggi = Servizi::orologio().oggi();
    // The stamp's text is the current employer's three-digit code followed by the schema name. For
    // example, employer 7 and schema "A1" give "007A1".
    const QString firma = tre(codiceCorrente) + versione;
    // The hourglass is held only over the loop. It is reset before the closing messages, so they
    // do not show under it.
    std::optional<Clessidra> clessidra(std::in_place);
    for (int j = 0; j < stato.NumeroErogSel(); ++j) {
        // `CodErogElab` is set in the shared state before the current employer is skipped.
        stato.CodErogElab = stato.ErogSel(j);
        if (stato.CodErogElab == codiceCorrente)
            continue;
        if (avanzamento) {
            avanzamento->incBar(u'E');
            // The step bar restarts for each target, with one slot per schema step.
            avanzamento->impostaBarraP(static_cast<int>(passi.size()), 0);
        }
        const int codice = stato.CodErogElab;
        stato.PercorsoDestinazione = PercorsoArchivio(codice, 4);
        // The stamp goes in the target's transaction, through the attached employers database.
        const auto timbro = [&](const Connessione& destinazione) {
            return destinazione.esegui(u"UPDATE eroganti.AnaErog SET d07 = ?, s07 = ? WHERE Codice = ?"_s,
                                       {oggi, firma, codice});
        };
        // On the first failure, the locks are released before the error box, and no later target
        // is processed.
        if (const Esito e = motore.duplica(codice, stato.PercorsoDestinazione, passi, timbro); !e) {
            prese.reset();
            return ErroreDuplicazioneAutomatica(e.errore());
        }
    }

    prese.reset();
    clessidra.reset();
    // With no protected items, only the plain message appears. Otherwise `rapporto` is called only
    // on a Yes answer, and only if it was given.
    if (voci.isEmpty()) {
        Servizi::messaggi().informazione(u"Duplicazione eseguita."_s, titolo);
    } else if (Servizi::messaggi().domanda(
                   u"Duplicazione eseguita.\rSi desidera visualizzare il report di esportazione?"_s,
                   Servizi::Pulsanti::SiNo, titolo)
               == Servizi::Risposta::Si) {
        if (rapporto)
            rapporto(versione, voci);
    }
}

// Stops at the first failing write and returns its result. The header row and any rows already
// added stay in MSGElaborazione.
Esito PreparaRapportoDuplicazione(TirvoDE& de, const QString& versione, const QStringList& voci,
                                  const Connessione& eroganti)
{
    if (const Esito e = de.SvuotaMSGElaborazione(); !e)
        return e;
    if (const Esito e = de.AggiungiMSGElaborazione(u"Schema duplicazione: "_s + versione); !e)
        return e;
    Risultato<Recordset> erog = GetADOrs(u"SELECT rags, codice FROM AnaErog"_s, eroganti);
    if (!erog)
        return erog.esito();
    for (const QString& voce : voci) {
        // Each item starts with the three-digit employer code, and its own text begins at the
        // fifth character. For example, "005-12" gives code 5 and item "12". A non-numeric prefix
        // reads as 0.
        const int codice = voce.left(3).toInt();
        QString testo = tre(codice);
        // If no row of AnaErog has the code, the text stays just "005".
        if (erog->trova(u"Codice"_s, Valore(codice)))
            testo += u" - "_s + ValoreNonNullo((*erog)[u"rags"_s]).toString();
        if (const Esito e = de.AggiungiMSGElaborazione(testo, u"Voce Protetta non duplicata"_s, voce.mid(4)); !e)
            return e;
    }
    return Esito::ok();
}

// 0 rows give 1 page, 50 rows give 1 page, and 51 rows give 2 pages.
int PagineRapporto(int righe) { return righe <= 0 ? 1 : (righe + RighePaginaRapporto - 1) / RighePaginaRapporto; }

void ScriviKovErroriDup(const Recordset& righe, const QString& proprietario, const QDate& oggi)
{
    const QString Arial = u"Arial"_s;
    constexpr short Grassetto = -1, Normale = 0;
    // The current job's orientation and left margin are changed before any page is written.
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.Orientamento = 1;
    lavoro.MargineSx = 2;
    const float m = lavoro.MargineSx;
    const int pagine = PagineRapporto(righe.conteggio());
    const QString data = u"Foglio stampato il "_s + oggi.toString(u"dd/MM/yyyy"_s);
    for (int p = 0; p < pagine; ++p) {
        IniziaPagina();
        // Columns sit at m, m+30 and m+60, and the rules span m to m+75. The title and footer are
        // centred at m+37.5, the midpoint of that span.
        PrintInCen(m + 37.5f, 1, u"RAPPORTO DI DUPLICAZIONE"_s, Arial, 12, Grassetto);
        PrintInSx(m, 2, proprietario, Arial, 9, Grassetto);
        PrintInDx(m + 75, 2, TitoloProgramma(), Arial, 9, Grassetto);
        PrintInSx(m, 3, data, Arial, 9, Normale);
        PrintInSx(m, 5, u"Erogante:"_s, Arial, 9, Grassetto);
        PrintInSx(m + 30, 5, u"Descrizione:"_s, Arial, 9, Grassetto);
        PrintInSx(m + 60, 5, u"Voce:"_s, Arial, 9, Grassetto);
        PrintBox(m, 6, m + 75, 6);
        // Page p holds rows p·50 up to the end of the recordset. For example, 120 rows give 3
        // pages, and the last one prints rows 100 to 119.
        const int da = p * RighePaginaRapporto;
        for (int r = da; r < qMin(da + RighePaginaRapporto, righe.conteggio()); ++r) {
            const float y = static_cast<float>(6 + (r - da));
            // The employer's name is cut at the next column (widths in units of 58 twips).
            PrintInSxTroncato(m, y, ValoreNonNullo(righe.valore(r, u"Erogante"_s)).toString(), Arial, 9, 70, Normale);
            PrintInSx(m + 30, y, ValoreNonNullo(righe.valore(r, u"Messaggio"_s)).toString(), Arial, 9, Normale);
            PrintInSx(m + 60, y, ValoreNonNullo(righe.valore(r, u"Voce"_s)).toString(), Arial, 9, Normale);
            PrintBox(m, y + 1, m + 75, y + 1);
        }
        PrintInCen(m + 37.5f, 6 + RighePaginaRapporto + 2, u"Pag. %1 di %2"_s.arg(p + 1).arg(pagine), Arial, 9,
                   Normale);
        FinePagina();
    }
}

QString ProprietarioInstallazione()
{
    return Servizi::impostazioni().leggi(u"VARNEL"_s, u"Installazione"_s, u"Proprietario"_s, QString());
}

Esito MostraKovErroriDup(TirvoDE& de)
{
    Risultato<Recordset> righe = de.MSGElaboraz();
    if (!righe)
        return righe.esito();
    // If the print setup does not start, this counts as success, and nothing is written or
    // previewed.
    if (!InizializzaStampa(-1))
        return Esito::ok();
    ScriviKovErroriDup(*righe, ProprietarioInstallazione(), Servizi::orologio().oggi());
    // The preview opens only if `ApriAnteprima` returns a document.
    if (const std::optional<DocumentoStampa> documento = ApriAnteprima())
        MostraAnteprima(*documento);
    return Esito::ok();
}

} // namespace Duplicazione
