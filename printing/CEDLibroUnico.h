#pragma once

// The Libro Unico attendance sheet of one worker: the run state that the print run fills (employer, worker,
// period, its own connections and data-field tables, header settings, model choice), the worker's data that
// the header prints, and the procedures that write the sheet: header, reason lines, weekday row and legend,
// footer. The run owns one CEDLibroUnico for its length; its connections close with it.

#include "data/Database.h"
#include "data/TabelleDP.h"
#include "data/ValoriPresenze.h"
#include "platform/Esito.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

class LavoroStampa;

// The footer's authorisation of the sheets: the data folder's own, in ArchSet.mdb, so that every clerk of the
// folder prints the same footer (the options dialog edits them); when the folder holds none, the user's
// settings (application "VARNEL", section "Settings"). As delivered both are empty and the footer is empty.
struct AutorizzazioniLibroUnico {
    bool testoStandardAttivo = false;   // on: the footer prints testoStandard unchanged
    QString testoStandard;
    QString numero;
    QString data;
    QString codiceSede;

    // The setting keys.
    static const QString ChiaveTestoStandardAttivo;   // "AutorizzazioneLUTestoStandardAttivo": "1" or "-1" is on
    static const QString ChiaveTestoStandard;         // "AutorizzazioneLUTestoStandard"
    static const QString ChiaveNumero;                // "AutorizzazioneLUNumero"
    static const QString ChiaveData;                  // "AutorizzazioneLUData"
    static const QString ChiaveCodiceSede;            // "AutorizzazioneLUCodiceSede"
    // The single-numbering authorisation of the numbered sheets.
    QString numeroNumerazione;
    QString dataNumerazione;
    static const QString ChiaveNumeroNumerazione;     // "AutorizzazioneLUNumerazioneNumero"
    static const QString ChiaveDataNumerazione;       // "AutorizzazioneLUNumerazioneData"

    // The data folder's values, else the settings' when the folder holds none; the error when the folder's cannot be
    // read (a print never puts the settings' in their place).
    static Risultato<AutorizzazioniLibroUnico> LeggiPerStampa();
    // The same, the settings' also when the folder's cannot be read.
    static AutorizzazioniLibroUnico Leggi();
    // The settings' values alone.
    static AutorizzazioniLibroUnico LeggiImpostazioni();
    // The values the data folder holds (ArchSet.mdb of DirDati), nothing when it holds none, or the error.
    static Risultato<std::optional<AutorizzazioniLibroUnico>> LeggiCartellaDati();
    // Stores the values in the data folder for every clerk of it.
    Esito SalvaCartellaDati() const;
    // The program's own table of ArchSet.mdb, made the first time values are stored there.
    static const QString TabellaCartellaDati;   // "AutorizzazioniLibroUnico"

    bool operator==(const AutorizzazioniLibroUnico&) const = default;

    // The footer text: the standard text when switched on, else "Codice sede " ... " - ", "Autorizzazione n. "
    // ... " - " and "del " (or "Autorizzazione del ") + date, each part only when its value is not empty.
    QString Testo() const;

    // The authorisation line of a numbered sheet: "Autorizzazione Numerazione Unica " + number + " - " and
    // "del " + date (or "Autorizzazione Numerazione Unica del " + date); empty when both are empty.
    QString TestoNumerazione() const;
};

// One entry of the numbering summary of a run.
struct RecordNumerazione {
    qint32 NumCed = 0;
    QString Periodo;
};

// The official numbering of the sheets. It lives as long as the program (the numbers go on across runs) and
// is off as delivered: nothing in the program switches it on or sets its values.
struct NumerazioneLibroUnico {
    bool NumerazioneUfficiale = false;
    qint32 NumCedLU = 0;                 // the next sheet's number
    QString DataStampaUfficiale;         // "dd/mm/yyyy" (first ten characters), or "-": no print date
    QString CodSedeUfficiale;
    QList<RecordNumerazione> RiepilogoNumerazione;
    QString PercorsoBollino;             // the stamp's work file, saved once per employer
    QImage Bollino;                      // the stamp picture, and the size it is printed at (twips)
    int LarghezzaBollino = 1000;
    int AltezzaBollino = 1000;

    // The block is written when the mode is on and there is a stamp to print.
    bool Attiva() const { return NumerazioneUfficiale && !Bollino.isNull(); }
    // "-" (trimmed): the sheets carry no print date and the records none.
    bool SenzaData() const { return DataStampaUfficiale.trimmed() == u"-"; }
    // The print date of the records; invalid with "-".
    QDate DataStampa() const;

    // The program's own.
    static NumerazioneLibroUnico& Programma();
};

class CEDLibroUnico {
public:
    explicit CEDLibroUnico(LavoroStampa& lavoro);
    CEDLibroUnico();   // on the current print job

    // --- Run state, filled by the run ------------------------------------------------------------------
    short CodErogLU = 0;
    qint32 CodDipLU = 0;
    QString PrimoGiornoLU;               // "dd/mm/yyyy"; its last seven characters are the period key
    Recordset rsAnaErogLU;               // every employer, positioned on the one being printed
    Connessione cnARC04LU;               // the employer's archive 04
    Connessione cnARC05LU;               // the employer's archive 05
    Connessione cnARC09LU;               // the attendance archive, for the time of one sheet
    Recordset rsAnaDPLU;                 // every worker of the employer, positioned on the one being printed
    TabelleDP TabelleDPLU;               // CodiciDP, DateDP, NumDP01..NumDP10 of cnARC05LU
    short CarattereTestata = 7;
    bool GrassettoTestata = true;
    bool ModelloPresenze01 = false;      // true: Presenze01.Lay, false: Presenze02.Lay
    float FattoriImmagine[2] = {14.4f, 14.4f};
    AutorizzazioniLibroUnico Autorizzazioni = AutorizzazioniLibroUnico::Leggi();
    NumerazioneLibroUnico* Numerazione = &NumerazioneLibroUnico::Programma();

    // --- The worker's data ---------------------------------------------------------------------------------
    // DP101..DP250 (an empty value is one blank) and DP301..DP2000.
    const QString& ValoreCodiceDP(int dp) const { return ValoriCodiciDP.at(static_cast<std::size_t>(dp - 101)); }
    double ValoreNumDP(int dp) const { return ValoriNumDP.at(static_cast<std::size_t>(dp - 301)); }
    std::array<QString, 150> ValoriCodiciDP;
    std::array<double, 1700> ValoriNumDP{};
    QString QualificaLU;
    QString IndirizzoLU;
    QString ComuneLU;
    QString MailLU;

    // Legend entries of a sheet: four columns of nine.
    static constexpr int VociLegenda = 36;
    // Reason lines of one sheet: as many as its legend explains; more go on a further sheet of the same worker.
    static constexpr int RighePerPagina = VociLegenda;

    // Once per employer: warns when the employer's CampiDP is empty, and fixes the period's first day from
    // "m/yyyy". A failure (a period that is no month, an unreadable archive) goes to the run.
    Esito ImpostaPeriodoLibroUnico(const QString& periodo);
    QDate PrimoGiorno() const;
    QString ChiavePeriodo() const { return PrimoGiornoLU.right(7); }

    // Once per worker, with rsAnaDPLU on the worker (CodDipLU): loads the data fields and the header's texts.
    Esito LeggiDatiPercipiente();

    // At the start of a run: the numbering summary becomes one empty record and, when the sheets are to be
    // numbered, the print date is checked and the next number goes past those stored in RiepINAILNewtmp.
    Esito IniziaNumerazione();

    // Writes the sheet of the worker on which rsAnaDPLU stands, or nothing. Reports its own failures; a sheet
    // that fails leaves nothing in the page file (nor its numbering records). False when the run must stop
    // (a numbering record that could not be stored, a page file that could not be cut back), after the error box. A
    // read of the employer's archives that fails refuses him (RifiutaErogante).
    bool PrintPresenzeCorpo();
    // Whether the employer's sheets were refused in this run, in one box: a read of his archives failed, or his
    // attendance archive could not be opened (closed to the account).
    bool Rifiutato(int codErog) const { return rifiutati_.contains(codErog); }
    // A failure that SQLite gave reading an archive (damage, a read error, no memory, a file busy past the wait, a
    // table or column it lacks), as against one of the program's own.
    static bool LetturaFallita(const Errore& errore) { return errore.codiceSqlite != 0; }
    // Refuses the employer CodErogLU for the run, once, in one box: the failure (an archive's damage in that
    // archive's words, by DannoArchivio), the worker whose data were being read when `percipiente`, and that none of
    // the employer's sheets is printed. The run takes back those already written (RitiraErogante).
    void RifiutaErogante(const Errore& errore, bool percipiente = false);

    // Where the sheets of the employer about to be printed begin: the page file's size, the next number and the
    // numbering summary.
    struct InizioErogante {
        qint64 dimensioneFile = 0;
        qint32 numero = 0;
        QList<RecordNumerazione> riepilogo;
    };
    InizioErogante IniziaErogante();
    // The page file cut back to a size it had; false after the job's box when it could not be (the run ends: the
    // preview would show what was to be taken back).
    [[nodiscard]] bool TagliaFileStampa(qint64 dimensione);
    // Every sheet of the employer written since `inizio` taken back, so that nothing read of an archive that could
    // not be read whole is shown: once the page file is cut back (TagliaFileStampa), the numbers given back and
    // their records removed.
    Esito RitiraErogante(const InizioErogante& inizio);

    // The header (employer, worker, month, then the weekday row and the legend). Sets MargineSx 3 and
    // MargineSup 3.2 for the rest of the sheet.
    Esito PrintPresenzeTesta();

    // The day header of the month (with intestazioneGiorni) and the legend of the reasons of the connection's
    // TabCauPre below it; a worker code of 1 or more lists only the reasons with attendance of that worker in
    // the period (through cnARC09LU), and causaliFoglio, when given, only those of the sheet's own lines.
    // Advances riga by 1, and by 29.4 more when the reason table has rows.
    Esito StampaGrigliaCausali(float& riga, const Connessione& cn, bool intestazioneGiorni, qint32 codDipendente,
                               const QSet<qint64>* causaliFoglio = nullptr);

    // The day header of a month: each day's number over its weekday label (capitals and bold on Sundays and
    // holidays), centred in the day's column, and "====" in the columns of the days the month lacks. Without a
    // month (an invalid date) the numbers 1 to 31 alone.
    void StampaIntestazioneGiorni(const QDate& primo);

    // The footer of a landscape sheet.
    void StampaAutorizzazione();

    // The single-numbering authorisation line of a numbered landscape sheet.
    void StampaNumerazioneUnica();

    // Stores the record of the numbered sheet being written (NumCedLU) in RiepINAILNewtmp of cnTMP.
    Esito MemoNumCed(qint32 tipo);

private:
    // The worker as the error boxes name him.
    QString Percipiente() const;
    // The reason lines of one page: the given rows of the worker's attendance; `totali` holds the totals counted
    // again of the rows that have cells past the month's end (by row), the others print the stored ones.
    Esito PaginaPresenze(const Recordset& presenze, const QList<int>& righe,
                         const QHash<int, TotaliCausale<double>>& totali);
    // The stamp, the number, the authorisation line and the print date of a numbered sheet, and its record.
    Esito BloccoNumerazione();

    LavoroStampa& lavoro_;
    // The reasons of the lines of the sheet being written, which its legend explains (while one is written).
    std::optional<QSet<qint64>> causaliFoglio_;

    // Employers whose missing attendance archive, or refusal, has been reported in this run.
    QSet<int> archivioMancanteSegnalato_;
    // Those refused.
    QSet<int> rifiutati_;
    // The numbering record of the sheet being written could not be stored.
    std::optional<Errore> erroreMemoNumCed_;
};
