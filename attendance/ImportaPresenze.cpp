/*
 * Imports a month of attendance from an external file into GesPresenzeLU, using one of three
 * record layouts that ImportaDatiGP picks from the employer's n14 field. Importazione::esegui runs
 * the checks that need no transaction (archive state, file access, archive 04, file length and
 * prepara), opens archive 09, calls importa and reports the outcome. Inside one transaction,
 * importa reads every record, checks the first with accettaPrimo, deletes the selected month,
 * stores each record through leggi and memorizza, then recalculates the totals and commits.
 * Subclasses supply the record length, the reading mode and the layout checks. assicuraRighe and
 * scriviCella share prepared statements and the set of workers already given rows for the whole
 * run.
 */
#include "attendance/ImportaPresenze.h"

#include "attendance/LettoriTracciati.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/IstruzioneSqlite.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/CausaSistema.h"
#include "platform/Clessidra.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <array>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr long ErroreFile = 75;   // VB's "path/file access error"

QString titoloImportazione() { return u"Importazione Dati"_s; }

// The month of "01/mm/yyyy" is a date: month 1 to 12 of a four-digit year.
bool meseValido(const QString& mese, const QString& anno)
{
    // Both parts must parse as integers; for example "03" with "2024" passes, while "13" or a
    // blank year fails.
    bool okMese = false, okAnno = false;
    const int m = mese.toInt(&okMese);
    const int a = anno.toInt(&okAnno);
    return okMese && okAnno && m >= 1 && m <= 12 && a >= 100 && a <= 9999;
}

// "Il periodo di riferimento non corrisponde..." with the month found on the file.
void periodoDiverso(const QString& meseSulFile)
{
    // A question with OK only; the caller then returns false, which ends the run as interrupted.
    Servizi::messaggi().domanda(u"Il periodo di riferimento non corrisponde a quello selezionato:\nSul file: "_s
                                    + meseSulFile + u"\n\nImpossibile importare."_s,
                                Servizi::Pulsanti::Ok);
}

// What storing a record came to: the errors it counts (0 when stored) and the field to name.
struct Memorizzazione {
    // When above 0, campo names what went wrong, for the message about the first failing record.
    int errori = 0;
    QString campo;
};

// The frame shared by the imports: length check, first-record checks, replacement of the selected month, one
// row per reason for each worker, record errors, recalculation and closing boxes, all in one transaction.
class Importazione {
public:
    // mese_ turns "yyyymm" into the "mm/yyyy" key, so "202403" becomes "03/2024".
    Importazione(short codErog, QString percorso, const QString& periodoAAAAMM, Avanzamento* avanzamento)
        : codErog_(codErog), percorso_(std::move(percorso)), periodoAAAAMM_(periodoAAAAMM),
          mese_(periodoAAAAMM.right(2) + u'/' + periodoAAAAMM.left(4)), avanzamento_(avanzamento)
    {
    }
    virtual ~Importazione() = default;
    Importazione(const Importazione&) = delete;
    Importazione& operator=(const Importazione&) = delete;

    EsitoImportazione esegui();

protected:
    // Bytes per record; this is also the minimum file length and the divisor for the length check
    // and the progress steps.
    virtual int lunghezzaRecord() const = 0;
    // Layout 3 is read by lines, the others by fixed records.
    virtual bool perRighe() const { return false; }
    // Before the archive is opened: false stops silently; an error takes the failure path.
    virtual Risultato<bool> prepara() { return true; }
    // The checks of the first record, with their questions; false ends with "Importazione interrotta.".
    virtual bool accettaPrimo(const QByteArray& record) = 0;
    virtual LetturaRecord leggi(const QByteArray& record) const = 0;
    virtual Risultato<Memorizzazione> memorizza(const LetturaRecord& lettura);
    // Layout 3 says how many errors there were.
    virtual bool dichiaraErrori() const { return false; }

    // One row for every reason of TabCauPre, for a worker met for the first time.
    Esito assicuraRighe(qint32 dipendente);
    // The day cell of the selected month's row; righe receives the rows changed.
    Esito scriviCella(qint32 dipendente, qint32 codi, int giorno, const QString& testo, qint64& righe);

    const short codErog_;
    const QString percorso_;
    const QString periodoAAAAMM_;
    const ChiavePeriodo mese_;
    Avanzamento* const avanzamento_;
    // Opened by esegui on archive 09 and closed at its end; the transaction and all statements of
    // the run use it.
    Connessione cn_;
    // Filled by importa from archive 04 before the transaction begins.
    ArrayCausali causali_{};

private:
    // Prepared once per run on cn_, at their first use; the connection finalises them when it closes.
    IstruzioneSqlite inserisciRiga_;
    // Indexed by day minus 1, each updating its own column, because a column name cannot be a
    // bound parameter.
    std::array<IstruzioneSqlite, 31> scriviCella_;   // one per day column

    Esito importa(QFile& file, EsitoImportazione& esito);
    void annotaErrore(EsitoImportazione& esito, int riga, int errori, const QString& campo) const;
    void chiusura(const EsitoImportazione& esito) const;

    // Workers whose reason rows this run has already inserted, so assicuraRighe inserts them only
    // once.
    QSet<qint32> conRighe_;
    // Running count of rows changed by scriviCella; it tells whether a record with errors still
    // wrote anything.
    qint64 celleScritte_ = 0;
};

EsitoImportazione Importazione::esegui()
{
    const Clessidra clessidra;
    EsitoImportazione esito;
    // Nothing is written into an attendance archive that cannot be read whole.
    if (AvvisaArchivioPresenzeDanneggiato(PathARC09)) {
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }

    // Closed to this account, or no file in its place (a FIFO would keep the reading waiting): said as such.
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(percorso_); !testo.isEmpty()) {
        MostraErrore(0, Errore{ErroreFile, testo});
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }
    QFile file(percorso_);
    if (!file.open(QIODevice::ReadOnly)) {
        // errno is saved at once, before another call can change it, so CausaFile gets the cause
        // of this failure.
        const int errore = errno;
        MostraErrore(0, Errore{ErroreFile, u"Impossibile leggere il file %1: %2."_s.arg(
                                               QDir::toNativeSeparators(percorso_), CausaFile(file, errore))});
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }
    // The reasons (and layout 4's workers) are read from the 04 of the employer's pick.
    if (!Archivio04Aperto(codErog_, u"le causali non possono essere lette"_s)) {
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }
    const qint64 lunghezza = file.size();
    const int lunghezzaRecord = this->lunghezzaRecord();
    // A file shorter than one record returns esito as it is, with no message and nothing written.
    if (lunghezza < lunghezzaRecord)
        return esito;
    // With records of 100 bytes, a file of 250 bytes asks this question, and only Si goes on.
    if (lunghezza % lunghezzaRecord != 0
        && Servizi::messaggi().domanda(
               u"La lunghezza del file non corrisponde ad un multiplo della lunghezza del record standard!\n"
               "L'elaborazione continuerà ma i risultati potrebbero non essere attendibili.\n"
               "Si desidera continuare ugualmente?"_s,
               Servizi::Pulsanti::SiNo, {}, Servizi::Icona::Avviso)
               != Servizi::Risposta::Si)
        return esito;
    // prepara runs before archive 09 is opened; layout 4 reads the employer and its workers here.
    const Risultato<bool> avanti = prepara();
    if (!avanti) {
        MostraErrore(0, avanti.esito().errore());
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }
    // A false from prepara ends the run with no message and esito as it was.
    if (!*avanti)
        return esito;

    cn_ = GetADOcn(PathARC09, QString());
    // Not opened (unreadable, something else at its name, missing): the opening's box has said why, nothing more
    // follows. A busy one is opened again by the transaction.
    if (!cn_.aperta() && cn_.percorso().isEmpty()) {
        esito.stato = EsitoImportazione::Stato::Fallita;
        return esito;
    }
    if (avanzamento_) {
        bool ok = false;
        // Steps are the file length over the record length; when that cannot be converted, the bar
        // gets 0 steps.
        const int passi = Vb::CLng(static_cast<double>(lunghezza) / lunghezzaRecord, &ok);
        avanzamento_->init(ok ? passi : 0, u"IMPORTAZIONE FILE PRESENZE"_s, AvanzamentoImportazione);
    }

    const Esito fatto = importa(file, esito);
    if (!fatto) {
        esito.stato = EsitoImportazione::Stato::Fallita;
        // An empty description means the box was already shown; otherwise the error is shown here,
        // with the file row when a record was read.
        if (!fatto.errore().descrizione.isEmpty())
            MostraErrore(0, fatto.errore(),
                         esito.record > 0 ? std::optional(u"Riga %1 del file di origine."_s.arg(esito.record))
                                          : std::nullopt);
    } else {
        // Also reached after an interruption or when nothing was stored, so that chiusura can
        // report those outcomes.
        chiusura(esito);
    }

    if (avanzamento_)
        avanzamento_->chiudi();
    // Closed on success and on failure alike.
    cn_.chiudi();
    return esito;
}

// An error with an empty text means that its box was already shown.
Esito Importazione::importa(QFile& file, EsitoImportazione& esito)
{
    // The reasons are read before the transaction starts, so a failure here leaves archive 09
    // untouched.
    if (const Esito e = LeggiCausali(cnARC04, causali_); !e)
        return e;
    Transazione transazione(cn_);
    if (!transazione.iniziata())
        return !transazione.erroreInizio().descrizione.isEmpty()
                   ? Esito::errore(transazione.erroreInizio())
                   : Esito::errore(u"Impossibile iniziare la transazione"_s, 3246);

    const int lunghezzaRecord = this->lunghezzaRecord();
    int memorizzati = 0;
    while (!file.atEnd()) {
        QByteArray record;
        // Line mode strips every trailing CR and LF, so CRLF and LF files read the same; fixed
        // mode reads lunghezzaRecord bytes, and the last read may be shorter.
        if (perRighe()) {
            record = file.readLine();
            while (record.endsWith('\n') || record.endsWith('\r'))
                record.chop(1);
        } else {
            record = file.read(lunghezzaRecord);
        }
        if (file.error() != QFileDevice::NoError) {
            const int errore = errno;
            return Esito::errore(u"Impossibile leggere il file %1: %2."_s.arg(QDir::toNativeSeparators(file.fileName()),
                                                                             CausaFile(file, errore)),
                                 ErroreFile);
        }
        // Counts every record read, skipped ones included; it is the file row named in error
        // messages.
        ++esito.record;
        if (avanzamento_)
            avanzamento_->incBar(u'E');

        // The deletion runs only after the first record has passed its checks, and inside the
        // transaction, so declining a question leaves the month as it was.
        if (esito.record == 1) {
            if (!accettaPrimo(record)) {
                esito.stato = EsitoImportazione::Stato::Interrotta;
                return {};
            }
            if (const Esito e = cn_.esegui(u"DELETE FROM GesPresenzeLU WHERE Peri = ?"_s, {mese_}); !e)
                return e;
        }

        const LetturaRecord lettura = leggi(record);
        switch (lettura.stato) {
        case LetturaRecord::Stato::Saltato:
            break;
        case LetturaRecord::Stato::Errato:
            annotaErrore(esito, esito.record, 1, lettura.campo);
            break;
        case LetturaRecord::Stato::Letto:
            // Only the selected month is written, and recalculated.
            if (lettura.mese != mese_) {
                annotaErrore(esito, esito.record, 1, lettura.campoMese);
                break;
            }
            // A record counts as stored when it had no error or wrote at least one cell. For
            // example, three cells of which one matches no row give one error, but celleScritte_
            // grows by 2, so the record still counts.
            const qint64 celle = celleScritte_;
            const auto memorizzato = memorizza(lettura);
            // A database failure aborts the whole import, not only this record.
            if (!memorizzato)
                return memorizzato.esito();
            if (memorizzato->errori > 0)
                annotaErrore(esito, esito.record, memorizzato->errori, memorizzato->campo);
            if (memorizzato->errori == 0 || celleScritte_ > celle)
                ++memorizzati;
            break;
        }
    }
    // Nothing of the file stored: the month's deletion is not kept either.
    if (memorizzati == 0) {
        esito.stato = EsitoImportazione::Stato::NessunDato;
        return {};
    }

    // Totals are recalculated inside the same transaction; when that fails, the transaction is
    // rolled back and the empty error tells esegui that the box was already shown.
    if (const Esito e = RicalcolaTotaliLU(cn_, mese_, avanzamento_, 0); !e) {
        transazione.rollback();
        MostraErroreRicalcolo(e.errore());
        return Esito::errore(QString());
    }
    if (const Esito e = transazione.commit(); !e)
        return e;
    esito.stato = EsitoImportazione::Stato::Eseguita;
    return {};
}

void Importazione::annotaErrore(EsitoImportazione& esito, int riga, int errori, const QString& campo) const
{
    // Only the first failing record and its field are kept for the message, while the count adds
    // up the errors of every record.
    if (esito.primaRigaErrata == 0) {
        esito.primaRigaErrata = riga;
        esito.campoErrato = campo;
    }
    esito.errori += errori;
}

void Importazione::chiusura(const EsitoImportazione& esito) const
{
    if (esito.stato == EsitoImportazione::Stato::Interrotta) {
        Servizi::messaggi().avviso(u"Importazione interrotta."_s, titoloImportazione());
        return;
    }
    // The message combines the no-data text with the error details; with neither of them, a plain
    // confirmation is shown instead.
    QString testo;
    if (esito.stato == EsitoImportazione::Stato::NessunDato)
        testo = u"Nessun dato importato: nessun record del file è stato memorizzato.\n"
                "I dati del mese %1 non sono stati modificati."_s.arg(mese_);
    if (esito.errori == 0 && testo.isEmpty()) {
        Servizi::messaggi().informazione(u"Operazioni eseguite."_s, titoloImportazione());
        return;
    }
    if (esito.errori > 0) {
        if (!testo.isEmpty())
            testo += u"\n\n"_s;
        testo += u"Si sono verificati degli errori di importazione\n"
                 "a causa di incongruenza dei dati o di errori sul file di origine.\n"_s;
        // Only layout 3 states the number of errors.
        if (dichiaraErrori())
            testo += u"Errori rilevati n. %1\n"_s.arg(esito.errori);
        testo += u"Riga %1 del file di origine."_s.arg(esito.primaRigaErrata);
        testo += u"\nCampo: "_s + esito.campoErrato;
    }
    Servizi::messaggi().avviso(testo, titoloImportazione());
}

Esito Importazione::assicuraRighe(qint32 dipendente)
{
    // The month was deleted before any record was stored, so a worker met for the first time in
    // this run has no rows yet.
    if (conRighe_.contains(dipendente))
        return {};
    // Prepared at first use with the month bound once; later calls rebind only the worker and the
    // code.
    if (!inserisciRiga_.pronta()) {
        if (const Esito e = inserisciRiga_.prepara(
                cn_, u"INSERT INTO GesPresenzeLU (Peri, CodDipendente, Codi) VALUES (?, ?, ?)"_s);
            !e)
            return e;
        inserisciRiga_.legaTesto(1, mese_);
    }
    inserisciRiga_.legaIntero(2, dipendente);
    for (const DatiCausale& c : causali_) {
        // Entries whose Riga is 0 are skipped, so each worker gets one row per loaded reason.
        if (c.Riga == 0)
            continue;
        inserisciRiga_.legaIntero(3, c.Codi);
        if (const Esito e = inserisciRiga_.esegui(); !e)
            return e;
    }
    // A worker is marked only after all its rows are inserted; a failure midway returns the error,
    // which stops the run.
    conRighe_.insert(dipendente);
    return {};
}

Esito Importazione::scriviCella(qint32 dipendente, qint32 codi, int giorno, const QString& testo, qint64& righe)
{
    // The day was checked (1 to 31) by the reader: only then does it name a column.
    IstruzioneSqlite& st = scriviCella_.at(static_cast<std::size_t>(giorno - 1));
    if (!st.pronta()) {
        const QString colonna = CampiGiorni().at(giorno - 1);
        // The column name is concatenated into the text because it cannot be bound; CampiGiorni
        // gives it at index day minus 1.
        if (const Esito e = st.prepara(cn_, u"UPDATE GesPresenzeLU SET "_s + colonna
                                                + u" = ? WHERE Peri = ? AND CodDipendente = ? AND Codi = ?"_s);
            !e)
            return e;
        st.legaTesto(2, mese_);
    }
    // Parameter 2, the month, stays bound from preparation; text, worker and code are rebound on
    // every call.
    st.legaTesto(1, testo);
    st.legaIntero(3, dipendente);
    st.legaIntero(4, codi);
    // righe receives the number of rows changed; 0 means no row has that worker and code.
    const Esito e = st.esegui(&righe);
    celleScritte_ += righe;
    return e;
}

// The exchange file's way: the rows, then the record's one cell; a reason without a row is an error.
Risultato<Memorizzazione> Importazione::memorizza(const LetturaRecord& lettura)
{
    // Used as is by the exchange file and by layout 4; each cell of the record is its own update.
    if (const Esito e = assicuraRighe(lettura.codDipendente); !e)
        return e;
    Memorizzazione m;
    for (const CellaImportata& cella : lettura.celle) {
        qint64 righe = 0;
        if (const Esito e = scriviCella(lettura.codDipendente, lettura.codi, cella.giorno, cella.testo, righe); !e)
            return e;
        // A cell that matches no row counts as one error under "causale"; the record's other cells
        // are still written.
        if (righe == 0) {
            ++m.errori;
            m.campo = u"causale"_s;
        }
    }
    return m;
}

// --- Exchange file ---------------------------------------------------------------------------------------------------

class ImportazioneLU final : public Importazione {
public:
    using Importazione::Importazione;

protected:
    int lunghezzaRecord() const override { return LettoreRecordLU::Lunghezza; }
    LetturaRecord leggi(const QByteArray& record) const override { return LettoreRecordLU(record).leggi(); }

    bool accettaPrimo(const QByteArray& record) override
    {
        const LettoreRecordLU lettore(record);
        // The employer field is compared as a number; when it is not a number, the user is asked
        // whether to go on without the check.
        const auto erogante = NumeroCampo(lettore.erogante());
        if (erogante) {
            if (*erogante != codErog_
                && !Servizi::messaggi().domandaSiNo(
                    u"Il codice azienda del file di origine non coincide con quello selezionato.\n"
                    "Codice erogante su file: %1\nSi desidera continuare ugualmente?"_s.arg(*erogante, 3, 10,
                                                                                           QChar(u'0'))))
                return false;
        } else if (!Servizi::messaggi().domandaSiNo(
                       u"Non è possibile effettuare il controllo di congruità del codice erogante per l'azienda "
                       "selezionata.\nSi desidera continuare ugualmente?"_s)) {
            return false;
        }
        const QString data = lettore.data();
        // Only a numeric date with a valid month is compared, so an unreadable date passes. For
        // example, "20240315" with "202403" selected goes on, while "20240415" stops and names
        // "04/2024".
        if (NumeroCampo(data) && meseValido(data.mid(4, 2), data.left(4)) && data.left(6) != periodoAAAAMM_) {
            periodoDiverso(data.mid(4, 2) + u'/' + data.left(4));
            return false;
        }
        return true;
    }
};

// --- Layout 3 --------------------------------------------------------------------------------------------------------

class ImportazioneTipo3 final : public Importazione {
public:
    using Importazione::Importazione;

protected:
    int lunghezzaRecord() const override { return LettoreRecordTipo3::Lunghezza; }
    bool perRighe() const override { return true; }
    bool dichiaraErrori() const override { return true; }
    LetturaRecord leggi(const QByteArray& record) const override { return LettoreRecordTipo3(record).leggi(); }

    bool accettaPrimo(const QByteArray& record) override
    {
        // The date starts yymm and gets a "20" prefix: "240315" gives month "03" of year "2024"
        // and compares as "202403". A non-numeric or invalid date here refuses without a question.
        const QString data = LettoreRecordTipo3(record).data();
        if (!NumeroCampo(data) || !meseValido(data.mid(2, 2), u"20"_s + data.left(2)))
            return false;
        if (u"20"_s + data.left(4) != periodoAAAAMM_) {
            periodoDiverso(data.mid(2, 2) + u"/20"_s + data.left(2));
            return false;
        }
        return true;
    }

    // Hours add to what the day holds; the sum is written with the decimal comma and no trailing zeros.
    Risultato<Memorizzazione> memorizza(const LetturaRecord& lettura) override
    {
        if (const Esito e = assicuraRighe(lettura.codDipendente); !e)
            return e;
        // Each record of this layout carries one day, which is the first cell of the reading.
        const int giorno = lettura.celle.at(0).giorno;
        IstruzioneSqlite& leggiCella = leggiCella_.at(static_cast<std::size_t>(giorno - 1));
        if (!leggiCella.pronta()) {
            const QString colonna = CampiGiorni().at(giorno - 1);
            if (const Esito e = leggiCella.prepara(
                    cn_, u"SELECT "_s + colonna + u" FROM GesPresenzeLU WHERE Peri = ? AND CodDipendente = ? AND Codi = ?"_s);
                !e)
                return e;
            leggiCella.legaTesto(1, mese_);
        }
        leggiCella.legaIntero(2, lettura.codDipendente);
        leggiCella.legaIntero(3, lettura.codi);
        std::optional<QString> cella;
        // The callback keeps the value of the row it receives; when no row has this worker and
        // code, cella stays unset and the record is one "causale" error.
        if (const Esito e = leggiCella.leggi([&] {
                cella = ValoreNonNullo(Valore(leggiCella.valore(0))).toString();
                return false;
            });
            !e)
            return e;
        if (!cella)
            return Memorizzazione{1, u"causale"_s};
        const ValoreGiorno attuale(*cella);
        if (!attuale.vuoto() && !attuale.numero())
            return Memorizzazione{1, u"ore"_s};   // the day holds a reason character
        // The hours are added to what the cell holds; for example, a cell holding 4,5 plus 3.25
        // hours gives 7,75. An empty cell counts from its ValoreGiorno value.
        const QString testo = Vb::Str(Vb::Round(attuale.valore() + lettura.ore, 2));
        // A sum longer than five characters is refused as hours; for example, 123,45 has six.
        if (testo.size() > 5)
            return Memorizzazione{1, u"ore"_s};
        qint64 righe = 0;
        if (const Esito e = scriviCella(lettura.codDipendente, lettura.codi, giorno, testo, righe); !e)
            return e;
        return righe == 0 ? Memorizzazione{1, u"causale"_s} : Memorizzazione{};
    }

private:
    std::array<IstruzioneSqlite, 31> leggiCella_;   // the day's cell of a row, one per day column
};

// --- Layout 4 --------------------------------------------------------------------------------------------------------

class ImportazioneTipo4 final : public Importazione {
public:
    using Importazione::Importazione;

protected:
    int lunghezzaRecord() const override { return LettoreRecordTipo4::Lunghezza; }
    LetturaRecord leggi(const QByteArray& record) const override { return LettoreRecordTipo4(record).leggi(); }

    // The employer's outside code; without its AnaErog row nothing is imported. Then the workers' outside codes.
    Risultato<bool> prepara() override
    {
        const auto erog = GetADOrs(u"SELECT vasl FROM AnaErog WHERE Codice = ?"_s, cnErog, nullptr, {codErog_});
        if (!erog)
            return erog.esito();
        if (erog->vuoto())
            return false;
        vasl_ = ValoreNonNullo(erog->valore(0, 0)).toString().trimmed();

        const auto dip = GetADOrs(u"SELECT CodDipendente, s14 FROM AnaDP ORDER BY CodDipendente"_s, cnARC04);
        if (!dip)
            return dip.esito();
        // Workers are keyed by trimmed s14 and blank codes are ignored; when a code repeats, the
        // first and lowest CodDipendente is kept.
        for (int r = 0; r < dip->conteggio(); ++r) {
            const QString codice = ValoreNonNullo(dip->valore(r, 1)).toString().trimmed();
            if (!codice.isEmpty() && !dipendenti_.contains(codice))
                dipendenti_.insert(codice, dip->valore(r, 0).variant().toInt());
        }
        return true;
    }

    bool accettaPrimo(const QByteArray& record) override
    {
        const LettoreRecordTipo4 lettore(record);
        const QString erogante = lettore.erogante();
        // The trimmed code from the file is compared with vasl_, while the message shows that code
        // as read.
        if (erogante.trimmed() != vasl_
            && !Servizi::messaggi().domandaSiNo(
                u"Il codice azienda del file di origine non coincide con quello selezionato.\n"
                "Codice esterno erogante: "_s
                + vasl_ + u"\nCodice erogante su file: "_s + erogante + u"\n\nSi desidera continuare ugualmente?"_s))
            return false;
        const QString mese = lettore.mese();
        if (NumeroCampo(mese) && meseValido(mese.mid(4, 2), mese.left(4)) && mese.left(6) != periodoAAAAMM_) {
            periodoDiverso(mese.mid(4, 2) + u'/' + mese.left(4));
            return false;
        }
        return true;
    }

    Risultato<Memorizzazione> memorizza(const LetturaRecord& lettura) override
    {
        // Outside codes are translated to internal ones first; an unknown reason or worker counts
        // as one error and writes nothing.
        const qint32 codi = causaleEsterna(lettura.causaleEsterna);
        if (codi == 0)
            return Memorizzazione{1, u"causale"_s};
        const qint32 dipendente = dipendenti_.value(lettura.dipendenteEsterno, 0);
        if (dipendente == 0)
            return Memorizzazione{1, u"percipiente"_s};
        LetturaRecord interno = lettura;
        interno.codDipendente = dipendente;
        interno.codi = codi;
        auto memorizzato = Importazione::memorizza(interno);
        // Every day past the month adds one error, and the field names the first such day; for
        // example, days 30 and 31 in a 29-day month add 2 with field "giorno 30".
        if (memorizzato && !lettura.giorniOltreMese.isEmpty()) {
            memorizzato->errori += static_cast<int>(lettura.giorniOltreMese.size());
            memorizzato->campo = u"giorno %1"_s.arg(lettura.giorniOltreMese.first(), 2, 10, QChar(u'0'));
        }
        return memorizzato;
    }

private:
    // The first reason in code order with that outside code (compared as the archive compares text); a blank
    // code is no code.
    qint32 causaleEsterna(const QString& codice) const
    {
        if (codice.isEmpty())
            return 0;
        for (const DatiCausale& c : causali_)
            if (c.Riga != 0 && c.CodExt.compare(codice, Qt::CaseInsensitive) == 0)
                return c.Codi;
        return 0;
    }

    QString vasl_;
    QHash<QString, qint32> dipendenti_;
};

} // namespace

EsitoImportazione ImportaPresenzeLU(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento)
{
    return ImportazioneLU(codErog, percorso, periodoAAAAMM, avanzamento).esegui();
}

EsitoImportazione ImportaTracciato3(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento)
{
    return ImportazioneTipo3(codErog, percorso, periodoAAAAMM, avanzamento).esegui();
}

EsitoImportazione ImportaTracciato4(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                    Avanzamento* avanzamento)
{
    return ImportazioneTipo4(codErog, percorso, periodoAAAAMM, avanzamento).esegui();
}

EsitoImportazione ImportaDatiGP(short codErog, const QString& percorso, const QString& periodoAAAAMM,
                                Avanzamento* avanzamento)
{
    // n14 chooses the layout: 2 is the exchange file, 3 and 4 are the other layouts, and 0 tells
    // the user that none is set.
    const auto rs = GetADOrs(u"SELECT n14 FROM AnaErog WHERE Codice = ?"_s, cnErog, nullptr, {codErog});
    if (!rs) {
        Servizi::messaggi().semplice(u"Error %1 (%2) in procedure ImportaDatiGP of Modulo MainGesPre"_s
                                         .arg(rs.esito().errore().numero)
                                         .arg(TestoErroreSqlite(rs.esito().errore(), FormaErrore::Descrizione)));
        EsitoImportazione fallita;
        fallita.stato = EsitoImportazione::Stato::Fallita;
        return fallita;
    }
    // An employer without an AnaErog row returns the default result with no message, as does any
    // n14 value not handled below.
    if (rs->vuoto())
        return {};
    // A null n14 counts as 0.
    switch (ValoreNonNullo(rs->valore(0, 0), 0).variant().toInt()) {
    case 0:
        Servizi::messaggi().informazione(u"Per l'erogante %1 non è stato specificato nessun tracciato di importazione!\n"
                                         "Vedere apposita sezione in anagrafica eroganti."_s
                                             .arg(codErog, 3, 10, QChar(u'0')),
                                         u"Importazione dati da file esterno"_s);
        return {};
    case 2:
        return ImportaPresenzeLU(codErog, percorso, periodoAAAAMM, avanzamento);
    case 3:
        return ImportaTracciato3(codErog, percorso, periodoAAAAMM, avanzamento);
    case 4:
        return ImportaTracciato4(codErog, percorso, periodoAAAAMM, avanzamento);
    default:
        return {};
    }
}
