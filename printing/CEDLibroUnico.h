#pragma once

// The Libro Unico attendance sheet of one worker: the run state that the print run fills (employer, worker,
// period, its own connections and data-field tables, header settings, model choice), the worker's data that
// the header prints, and the procedures that write the sheet: header, reason lines, weekday row and legend,
// footer. The run owns one CEDLibroUnico for its length; its connections close with it.

#include "data/Database.h"
#include "data/TabelleDP.h"
#include "platform/Esito.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

class LavoroStampa;

// The footer's authorisation of the sheets, from the settings of the program (application "VARNEL", section
// "Settings"). Nothing in the program writes them: as delivered they are empty and the footer is empty.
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

    static AutorizzazioniLibroUnico Leggi();

    // The footer text: the standard text when switched on, else "Codice sede " ... " - ", "Autorizzazione n. "
    // ... " - " and "del " (or "Autorizzazione del ") + date, each part only when its value is not empty.
    QString Testo() const;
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

    // Reason lines above the legend on one page; more go on a further page of the same worker.
    static constexpr int RighePerPagina = 38;
    // Legend entries of a sheet: four columns of nine.
    static constexpr int VociLegenda = 36;

    // Once per employer: warns when the employer's CampiDP is empty, and fixes the period's first day from
    // "m/yyyy". A failure (a period that is no month, an unreadable archive) goes to the run.
    Esito ImpostaPeriodoLibroUnico(const QString& periodo);
    QDate PrimoGiorno() const;
    QString ChiavePeriodo() const { return PrimoGiornoLU.right(7); }

    // Once per worker, with rsAnaDPLU on the worker (CodDipLU): loads the data fields and the header's texts.
    Esito LeggiDatiPercipiente();

    // Writes the sheet of the worker on which rsAnaDPLU stands, or nothing. Reports its own failures; a sheet
    // that fails leaves nothing in the page file.
    void PrintPresenzeCorpo();

    // The header (employer, worker, month, then the weekday row and the legend). Sets MargineSx 3 and
    // MargineSup 3.2 for the rest of the sheet.
    Esito PrintPresenzeTesta();

    // The weekday row of the month at `riga` (with intestazioneGiorni) and the legend of the reasons of the
    // connection's TabCauPre below it; a worker code of 1 or more lists only the reasons with attendance of
    // that worker in the period (through cnARC09LU). Advances riga by 1, and by 29.4 more when the reason
    // table has rows.
    Esito StampaGrigliaCausali(float& riga, const Connessione& cn, bool intestazioneGiorni, qint32 codDipendente);

    // The footer of a landscape sheet.
    void StampaAutorizzazione();

private:
    // The worker as the error boxes name him.
    QString Percipiente() const;
    // The reason lines of one page: the given rows of the worker's attendance.
    Esito PaginaPresenze(const Recordset& presenze, const QList<int>& righe);

    LavoroStampa& lavoro_;
    // Employers whose missing attendance archive has been reported in this run.
    QSet<int> archivioMancanteSegnalato_;
};
