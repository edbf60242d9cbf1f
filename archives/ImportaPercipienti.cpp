/*
 * Imports workers from a spreadsheet into one employer's archives. Each row from the third on is
 * checked for a name and for a duplicate, by tax code or else by surname, first name and birth
 * date. A new row gets the next free worker code and is written by ImportazioneRiga into ARC04,
 * ARC05 and ARC07, over one connection with one transaction per row. Each row's outcome goes back
 * into the sheet, which is saved at the end. Every committed row is also appended to a side file
 * beside the sheet, so recuperaEsiti can apply those outcomes at the start of the next run after a
 * kill, and the run skips those rows.
 */
#include "archives/ImportaPercipienti.h"

#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Archives 05 and 07 join the run's connection on archive 04 under these names, so that one transaction
// (one rollback journal set) covers the three files.
const QString A05 = u"a05"_s;
const QString A07 = u"a07"_s;

// One committed row recovered from the side file: the worker code it was given and whether its tax
// code passed the check. Its sheet cell can then be written again without importing the row a
// second time.
struct EsitoRecuperato {
    long codice = 0;
    bool cfValido = true;
};

// Side file lines: "row;code;tax-code flag".
QMap<int, EsitoRecuperato> leggiEsitiInCorso(const QString& percorso)
{
    // A missing or unreadable side file gives an empty map, which the caller reads as nothing to
    // recover. Rows below 3 and codes of 0 or less are dropped, since data rows start at 3 and
    // codes start at 1. A later line for the same row replaces the earlier one.
    QMap<int, EsitoRecuperato> esiti;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return esiti;
    while (!f.atEnd()) {
        const QStringList parti = QString::fromUtf8(f.readLine()).trimmed().split(u';');
        if (parti.size() != 3)
            continue;   // a line cut by a kill
        bool okRiga = false, okCodice = false;
        const int riga = parti.at(0).toInt(&okRiga);
        const long codice = parti.at(1).toLong(&okCodice);
        if (okRiga && okCodice && riga >= 3 && codice > 0)
            esiti.insert(riga, {codice, parti.at(2) == u"1"_s});
    }
    return esiti;
}

// The outcome written into the sheet for a committed row, used both by this run and for recovered
// rows.
EsitoRigaPercipiente importato(long codice, bool cfValido)
{
    EsitoRigaPercipiente e;
    e.tipo = EsitoRigaPercipiente::Tipo::Importato;
    e.codDipendente = codice;
    e.codiceFiscaleValido = cfValido;
    return e;
}

// The rate and the region code come from the municipalities database as text or number.
double numeroDi(const Valore& v)
{
    // Numbers pass through; text is trimmed and parsed, so " 1.5 " gives 1.5. Text that does not
    // parse falls back to the value's own conversion.
    if (v.isNumero())
        return v.toDouble();
    QString t = v.toString().trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : v.toDouble();
}

// Writes one sheet row as a new worker across the three archives of the run's connection. It keeps
// a reference to that connection, which must outlive it.
class ImportazioneRiga {
public:
    ImportazioneRiga(const Connessione& cn, TracciatoPercipienti tracciato) : cn_(cn), tracciato_(tracciato) {}

    // Runs the row's statements in one transaction; the code of the worker created, or 0 when rolled back.
    bool scrivi(const RigaPercipiente& r, long codice, const QString& cofi, const QString& coco,
                const QString& capd, const Valore& regione, const Valore& aliquota)
    {
        // Every statement below runs inside this transaction, and returning before the commit
        // leaves it uncommitted. A row is therefore written to all three archives or to none.
        Transazione transazione(cn_);
        if (!transazione.iniziata())
            return false;
        if (!inserisciAnaDP(r, codice, cofi, coco, capd))
            return false;   // the transaction rolls back as it goes
        // Statements after the AnaDP insert do not stop at the first failure. Each one that fails
        // or touches no row is counted, and any count aborts the row before the commit.
        int fallimenti = 0;
        const auto esegui = [&](const QString& sql, const QVariantList& parametri) {
            qint64 righe = 0;
            if (!cn_.esegui(sql, parametri, &righe) || righe < 1)
                ++fallimenti;
        };
        const bool esteso = tracciato_ == TracciatoPercipienti::Esteso;
        // The extended layout fills four more CodiciDP columns and the second date of DateDP; the
        // standard layout stores empty text as DP267.
        if (esteso)
            esegui(u"INSERT INTO %1.CodiciDP (CodDipendente, DP126, DP133, DP134, DP148, DP149, DP155, DP122, DP146, "
                   "DP147) VALUES (?, ?, '6', '0', '1', '1', ?, ?, ?, ?)"_s.arg(A05),
                   {qint64(codice), r.DP126, r.DP155, r.DP122, r.DP146, r.DP147});
        else
            esegui(u"INSERT INTO %1.CodiciDP (CodDipendente, DP126, DP133, DP134, DP148, DP149, DP155) "
                   "VALUES (?, ?, '6', '0', '1', '1', ?)"_s.arg(A05),
                   {qint64(codice), r.DP126, r.DP155});
        esegui(u"INSERT INTO %1.DateDP (CodDipendente, DP266, DP267) VALUES (?, ?, ?)"_s.arg(A05),
               {qint64(codice), r.DP266, esteso ? r.DP267 : u""_s});
        // NumDP01..NumDP10 in ARC05 and VarDP01..VarDP10 in ARC07 each get a bare row for the
        // worker. The UPDATEs below depend on these rows, because an update that finds no row
        // counts as a failure.
        for (int i = 1; i <= 10; ++i) {
            const QString n = u"%1"_s.arg(i, 2, 10, QLatin1Char('0'));
            esegui(u"INSERT INTO %1.NumDP%2 (CodDipendente) VALUES (?)"_s.arg(A05, n), {qint64(codice)});
            esegui(u"INSERT INTO %1.VarDP%2 (CodDipendente) VALUES (?)"_s.arg(A07, n), {qint64(codice)});
        }
        esegui(u"UPDATE %1.NumDP01 SET DP428 = ?, DP407 = ?, DP468 = ?, DP405 = ?, DP437 = ? "
               "WHERE CodDipendente = ?"_s.arg(A05),
               {r.DP428, r.DP407, r.DP468, r.DP405, r.DP437, qint64(codice)});
        // NumDP02 is updated only when there is a region or a DP472 amount; an empty region with a
        // non-zero DP472 stores 0 as DP474. NumDP05 is updated only when one of its three values
        // is non-zero, and NumDP06 only when the lookup gave a rate.
        const bool conRegione = !regione.toString().trimmed().isEmpty();
        if (conRegione || r.DP472 != 0)
            esegui(u"UPDATE %1.NumDP02 SET DP474 = ?, DP472 = ? WHERE CodDipendente = ?"_s.arg(A05),
                   {conRegione ? numeroDi(regione) : 0.0, r.DP472, qint64(codice)});
        if (r.DP998 != 0 || r.DP1022 != 0 || r.DP1026 != 0)
            esegui(u"UPDATE %1.NumDP05 SET DP998 = ?, DP1022 = ?, DP1026 = ? WHERE CodDipendente = ?"_s.arg(A05),
                   {r.DP998, r.DP1022, r.DP1026, qint64(codice)});
        if (!aliquota.toString().trimmed().isEmpty())
            esegui(u"UPDATE %1.NumDP06 SET DP1159 = ? WHERE CodDipendente = ?"_s.arg(A05),
                   {numeroDi(aliquota), qint64(codice)});
        if (fallimenti != 0)
            return false;
        return static_cast<bool>(transazione.commit());
    }

private:
    bool inserisciAnaDP(const RigaPercipiente& r, long codice, const QString& cofi, const QString& coco,
                        const QString& capd)
    {
        // A d01 cell that is not present goes in as a null value, not as an empty one.
        const QVariant d01 = r.d01.presente() ? r.d01.variant() : QVariant();
        // Columns and values are collected in step, so the placeholder list below matches them in
        // count and order.
        QStringList colonne;
        QVariantList valori;
        const auto metti = [&](const QString& colonna, const QVariant& valore) {
            colonne << colonna;
            valori << valore;
        };
        metti(u"CodDipendente"_s, qint64(codice));
        metti(u"cogd"_s, r.cogd);
        metti(u"nomd"_s, r.nomd);
        metti(u"cofi"_s, cofi);
        metti(u"cmna"_s, r.cmna);
        metti(u"pvna"_s, r.pvna);
        metti(u"indd"_s, r.indd);
        metti(u"cmre"_s, r.cmre);
        metti(u"pvre"_s, r.pvre);
        metti(u"capd"_s, capd);
        metti(u"coco"_s, coco);
        metti(u"maen"_s, r.maen);
        // The layouts differ after maen: the extended one adds s07, PVla, Cap1 and CCon, and the
        // standard one adds the seven columns from Doba to S09.
        if (tracciato_ == TracciatoPercipienti::Esteso) {
            metti(u"s07"_s, r.s07);
            metti(u"nazi"_s, r.nazi);
            metti(u"nuff"_s, r.nuff);
            metti(u"d01"_s, d01);
            metti(u"PVla"_s, r.PVla);
            metti(u"Cap1"_s, r.Cap1);
            metti(u"CCon"_s, r.CCon);
        } else {
            metti(u"nazi"_s, r.nazi);
            metti(u"nuff"_s, r.nuff);
            metti(u"d01"_s, d01);
            for (const auto& [colonna, valore] : {std::pair{u"Doba"_s, r.Doba}, {u"Fiba"_s, r.Fiba},
                                                  {u"Abib"_s, r.Abib}, {u"Cabb"_s, r.Cabb}, {u"Nuco"_s, r.Nuco},
                                                  {u"S26"_s, r.S26}, {u"S09"_s, r.S09}})
                metti(colonna, valore);
        }
        // The same indd, cmre, pvre, capd and coco values are written a second time into the
        // columns ending in 31.
        metti(u"indd31"_s, r.indd);
        metti(u"cmre31"_s, r.cmre);
        metti(u"pvre31"_s, r.pvre);
        metti(u"capd31"_s, capd);
        metti(u"coco31"_s, coco);
        const QString segnaposti = QStringList(colonne.size(), u"?"_s).join(u", "_s);
        qint64 righe = 0;
        const Esito e = cn_.esegui(u"INSERT INTO AnaDP (%1) VALUES (%2)"_s.arg(colonne.join(u", "_s), segnaposti),
                                   valori, &righe);
        // Success needs exactly one inserted row.
        return e && righe == 1;
    }

    const Connessione& cn_;
    TracciatoPercipienti tracciato_;
};

// The run's connection: ARC04 of the employer with its ARC05 and ARC07 attached. An archive that cannot be
// opened has shown its box; the rows then fail one by one.
Connessione apriArchivi(int codErog)
{
    Connessione cn = GetADOcn(PercorsoArchivio(codErog, 4), PasswordDatabase());
    if (!cn.aperta())
        return cn;
    // If attaching either ARC05 or ARC07 fails, the whole connection is closed, so no row can
    // reach ARC04 alone.
    for (const auto& [numero, alias] : {std::pair{5, A05}, {7, A07}})
        if (Esito e = cn.attacca(PercorsoArchivio(codErog, numero), alias); !e) {
            MostraErrore(0, e.errore(), PercorsoArchivio(codErog, numero));
            cn.chiudi();
            return cn;
        }
    return cn;
}

// Applies the results kept by a run that did not reach its end, then removes the side file when they are
// saved. Returns them, so that this run does not import those rows again.
QMap<int, EsitoRecuperato> recuperaEsiti(const QString& percorso, const ImpostazioniImportaPercipienti& imp)
{
    const QString lato = PercorsoEsitiInCorso(percorso);
    const QMap<int, EsitoRecuperato> esiti = leggiEsitiInCorso(lato);
    // With no side file, or no valid line in it, there is nothing to recover; the file is removed
    // so a leftover of cut lines does not linger.
    if (esiti.isEmpty()) {
        QFile::remove(lato);
        return esiti;
    }
    auto foglio = FoglioPercipienti::apri(percorso, imp);
    // If the sheet cannot be opened, the side file stays for a later run, and the rows are still
    // returned so they are not imported twice.
    if (!foglio)
        return esiti;
    for (auto it = esiti.cbegin(); it != esiti.cend(); ++it)
        foglio->impostaEsito(it.key(), importato(it->codice, it->cfValido));
    // The side file goes only once the sheet holding its outcomes is saved. If the save fails the
    // file stays, and this run appends to it.
    if (foglio->salva())
        QFile::remove(lato);
    return esiti;
}

} // namespace

// The side file lies beside the sheet: "lista.xlsx" gives "lista.xlsx.importazione".
QString PercorsoEsitiInCorso(const QString& percorsoCartella) { return percorsoCartella + u".importazione"_s; }

QString TestoRiepilogoImportazione(const RiepilogoImportazione& r)
{
    // Lines are broken with carriage returns. An unset salvataggio means the sheet was not saved;
    // a saved path different from the source means the results went to another file.
    QString testo = u"Sono stati analizzati n. %1 records.\rdi cui n. %2 sono stati importati,\r"
                    "e n. %3 non sono stati importati.\r\r"_s.arg(r.analizzati).arg(r.importati).arg(r.nonImportati);
    if (!r.salvataggio)
        return testo + u"Impossibile salvare i risultati sul file:\r"_s + r.percorso;
    if (*r.salvataggio != r.percorso)
        return testo + u"I risultati sono stati salvati sul file:\r"_s + *r.salvataggio;
    return testo + u"I risultati sono stati salvati sul file originale.\r"_s + r.percorso;
}

bool ImportazionePercipienti::ControlliIngresso(const StatoOperazioniArchivi& stato, const QString& percorso,
                                                const QString& titoloFinestra)
{
    // Between one and three employers must be chosen and the sheet must exist. Each failed check
    // shows its warning and stops; the missing-file warning has no window title.
    if (stato.ElencoErogSel().isEmpty()) {
        Servizi::messaggi().avviso(QString::fromUtf16(NessunErogante), titoloFinestra);
        return false;
    }
    if (stato.ElencoErogSel().size() > 3) {
        Servizi::messaggi().avviso(QString::fromUtf16(TroppiEroganti), titoloFinestra);
        return false;
    }
    if (percorso.trimmed().isEmpty() || !Esiste(percorso)) {
        Servizi::messaggi().avviso(QString::fromUtf16(FileMancante));
        return false;
    }
    return true;
}

std::optional<RiepilogoImportazione> ImportazionePercipienti::Esegui(int codErog, const QString& percorso,
                                                                     ProgressoOperazioni* progresso)
{
    Clessidra clessidra;
    const ImpostazioniImportaPercipienti imp = ImpostazioniImportaPercipienti::leggi();
    // Recovery comes first, so a killed run's outcomes are in the sheet and their rows are known
    // before any new row is looked at.
    const QMap<int, EsitoRecuperato> recuperati = recuperaEsiti(percorso, imp);

    auto aperto = FoglioPercipienti::apri(percorso, imp);
    if (!aperto) {
        Servizi::messaggi().avviso(QString::fromUtf16(FoglioPercipienti::MessaggioNonValido));
        return std::nullopt;
    }
    FoglioPercipienti& foglio = *aperto;
    const int ultima = foglio.ultimaRiga();

    // Data rows start at 3, so a last row of 12 gives 10 rows. The bar gets at least one step, so
    // an empty sheet never sets a zero range.
    const int righe = std::max(0, ultima - 2);
    RiepilogoImportazione riepilogo;
    riepilogo.percorso = percorso;

    // A connection that failed to open is kept: each row then fails through the aperta() check
    // below, and the run still goes on.
    Connessione cn = apriArchivi(codErog);
    ImportazioneRiga scrittura(cn, foglio.tracciato());

    // The side file is opened only on the first committed row, in append mode, so lines left by a
    // failed save are kept.
    QFile lato(PercorsoEsitiInCorso(percorso));
    if (progresso) {
        progresso->impostaBarra(std::max(1, righe));
        progresso->mostraAvanzamento(true);
    }

    for (int riga = 3; riga <= ultima; ++riga) {
        if (progresso) {
            progresso->statoOperazione(u"Riga %1 di %2"_s.arg(riga - 2).arg(righe));
            progresso->AvanzaBarra();
        }
        if (const auto it = recuperati.constFind(riga); it != recuperati.cend()) {
            // Committed by the run that did not reach its end.
            foglio.impostaEsito(riga, importato(it->codice, it->cfValido));
            ++riepilogo.importati;
            continue;
        }
        // A row imported by an earlier run, and a row with nothing typed in it (only formatted), are no
        // records of this run: not counted, and their cells stay as they are.
        if (foglio.rigaVuota(riga) || foglio.codiceImportato(riga) != 0)
            continue;
        const RigaPercipiente r = foglio.leggiRiga(riga);
        EsitoRigaPercipiente esito;
        if (r.cognomeONomeMancante) {
            esito.tipo = EsitoRigaPercipiente::Tipo::Mancante;
            foglio.impostaEsito(riga, esito);
            ++riepilogo.nonImportati;
            continue;
        }
        // The tax code stored, checked and compared in one form.
        const QString cofi = r.cofiConfronto.isEmpty() ? u""_s : r.cofiConfronto.left(16);
        long conteggio = 0;
        // Without a tax code the worker is known by surname, first name and birth date.
        auto uguali = cofi.isEmpty()
            ? GetADOrs(u"SELECT COUNT(*) FROM AnaDP AS a LEFT JOIN %1.DateDP AS d ON d.CodDipendente = "
                       "a.CodDipendente WHERE TRIM(a.cogd) = TRIM(?) COLLATE NOCASE AND TRIM(a.nomd) = TRIM(?) "
                       "COLLATE NOCASE AND TRIM(COALESCE(d.DP266, '')) = ?"_s.arg(A05),
                       cn, nullptr, {r.cogd, r.nomd, r.DP266})
            : GetADOrs(u"SELECT COUNT(*) FROM AnaDP WHERE UPPER(TRIM(cofi)) = ? AND cofi <> ''"_s, cn, nullptr,
                       {cofi});
        // A query that fails or returns nothing leaves the count at 0, so the row is treated as
        // new.
        if (uguali && !uguali->vuoto())
            conteggio = static_cast<long>(ValoreNonNullo(uguali->valore(0, 0), 0).toLongLong());
        // The next code is one above the highest in AnaDP; an empty table gives a null maximum,
        // read as 0, so the first worker gets 1. It is read again for each row, so codes committed
        // earlier in this run are counted.
        long codice = 1;
        if (auto rs = GetADOrs(u"SELECT MAX(CodDipendente) FROM AnaDP"_s, cn); rs && !rs->vuoto())
            codice = static_cast<long>(ValoreNonNullo(rs->valore(0, 0), 0).toLongLong()) + 1;
        if (conteggio != 0) {
            esito.tipo = EsitoRigaPercipiente::Tipo::Esistente;
            foglio.impostaEsito(riga, esito);
            ++riepilogo.nonImportati;
            continue;
        }
        bool annullato = false;
        Valore aliquota, regione;
        // One lookup by the sheet's town and province gives the town code, the rate and the
        // region. The postal code is looked up only when the sheet has none.
        const QString coco = TrovaComune(ModoComune::CodiceAliquotaRegione, r.comuneRicerca, r.provinciaRicerca,
                                         QString(), annullato, &aliquota, &regione);
        QString capd = r.capd;
        if (capd.trimmed().isEmpty())
            capd = TrovaComune(ModoComune::PrimoCAP, r.comuneRicerca, r.provinciaRicerca, QString(), annullato);
        // A lookup that finds nothing gives a null text, which would go in as NULL: the columns take "".
        if (capd.isNull())
            capd = u""_s;
        const QString codiceComune = coco.isNull() ? u""_s : coco;
        // The check runs on the stored 16-character form and is only recorded in the outcome; an
        // invalid tax code does not stop the import.
        const bool cfValido = VerificaCodiceFiscale(cofi);

        if (cn.aperta() && scrittura.scrivi(r, codice, cofi, codiceComune, capd, regione, aliquota)) {
            ++riepilogo.importati;
            foglio.impostaEsito(riga, importato(codice, cfValido));
            // Each committed row is written and flushed at once, so a kill between rows leaves
            // every committed code recoverable. If the file cannot be opened, the import goes on
            // without it.
            if (lato.isOpen() || lato.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
                lato.write(u"%1;%2;%3\n"_s.arg(riga).arg(codice).arg(cfValido ? 1 : 0).toUtf8());
                lato.flush();
            }
        } else {
            ++riepilogo.nonImportati;
            esito.tipo = EsitoRigaPercipiente::Tipo::Fallito;
            foglio.impostaEsito(riga, esito);
        }
    }
    cn.chiudi();
    lato.close();
    // Rows left empty or already imported are not counted as analysed; recovered rows are counted
    // as imported.
    riepilogo.analizzati = riepilogo.importati + riepilogo.nonImportati;

    // The side file goes only after the sheet is saved; otherwise it stays for the next run's
    // recovery.
    riepilogo.salvataggio = foglio.salva();
    if (riepilogo.salvataggio)
        QFile::remove(lato.fileName());
    if (progresso)
        progresso->mostraAvanzamento(false);
    Servizi::messaggi().informazione(TestoRiepilogoImportazione(riepilogo));
    return riepilogo;
}

Esito ImportaPercipientiExcel(ContestoOperazione& contesto)
{
    // The sheet path is the second entry of the choices. The import runs for the first chosen
    // employer, its result is not passed on, and the function returns an empty Esito whether or
    // not it ran.
    const QString percorso = contesto.stato.Scelte.percorso[1];
    if (!ImportazionePercipienti::ControlliIngresso(contesto.stato, percorso, AssettoPerTipo(ImportaPercipienti)->titolo))
        return {};
    ImportazionePercipienti::Esegui(contesto.stato.ErogSel(0), percorso, &contesto.progresso);
    return {};
}
