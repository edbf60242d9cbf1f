#pragma once

// The workbook of the worker import: the sheet "Percipienti", its identification, its data rows read into
// typed records of the general or the extended layout, and the three result cells of every row written back.
//
// The sheet is protected with the template's password, but that protection encrypts nothing: the cells are
// read and written without it, and the `<sheetProtection>` element is kept as it is. So there is no password
// setting.

#include "data/CartellaLavoro.h"
#include "platform/Esito.h"
#include "platform/Valore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

enum class TracciatoPercipienti { Generale, Esteso };

// The settings of the import (application "VARNEL", section "Settings").
struct ImpostazioniImportaPercipienti {
    static constexpr char16_t ChiaveTesto1[] = u"ImportaPercipientiTestoB1";
    static constexpr char16_t ChiaveTesto2[] = u"ImportaPercipientiTestoC1";
    static constexpr char16_t ChiaveTracciato[] = u"ImportaPercipientiTracciato";   // "esteso" or anything else
    static constexpr char16_t Testo1Predefinito[] = u"ANAGRAFICA PERCIPIENTI";
    static constexpr char16_t Testo2Predefinito[] = u"VARNEL";

    QString testoB1;   // in capitals
    QString testoC1;
    TracciatoPercipienti tracciato = TracciatoPercipienti::Generale;

    static ImpostazioniImportaPercipienti leggi();
};

// One data row, converted, with its values under the names of their destination columns. Texts are cut as
// typed (never Null); a field of the other layout stays empty or 0.
struct RigaPercipiente {
    int riga = 0;
    // A (surname) or B (first name), trimmed, is empty: the row is refused.
    bool cognomeONomeMancante = false;

    // AnaDP
    // cofi: C without blanks and in capitals, its first 16 characters (stored, checked and compared so).
    QString cogd, nomd, cofi, cmna, pvna, indd, cmre, pvre, capd, maen, nazi, nuff;
    QString Doba, Fiba, Abib, Cabb, Nuco, S26, S09;   // general layout
    QString s07, PVla, Cap1, CCon;                    // extended layout
    Valore d01;                                       // a date or Null
    // The whole of I and J: the municipality lookups. `capd` is empty when K is blank: the lookup gives it.
    QString comuneRicerca, provinciaRicerca;
    // CodiciDP
    QString DP126, DP155, DP122, DP146, DP147;
    // DateDP: "dd/mm/yyyy" or ""
    QString DP266, DP267;
    // NumDP01, NumDP02, NumDP05
    double DP428 = 0, DP407 = 0, DP468 = 0, DP405 = 0, DP437 = 0, DP472 = 0, DP1022 = 0, DP1026 = 0, DP998 = 0;
};

// The three result cells of a row.
struct EsitoRigaPercipiente {
    enum class Tipo {
        Mancante,    // surname or first name missing
        Esistente,   // the tax code is already there
        Fallito,     // a write failed and the row was undone
        Importato,   // worker created
    };
    Tipo tipo = Tipo::Fallito;
    long codDipendente = 0;            // Importato
    bool codiceFiscaleValido = true;   // Importato
};

// Conversions of a cell as the import makes them.
namespace CellePercipienti {
// The value as text, as the cell shows it to a program: numbers with the decimal comma, dates "dd/mm/yyyy".
QString Testo(const Valore& cella);
// The first n characters of the value as text.
QString Primi(const Valore& cella, int n);
// A number cell: a number, or a text that reads as a number the Italian way; else 0 (empty 0).
double Numero(const Valore& cella);
// A text that reads as a date ("12/03/2024", "1-3-24", "2024-03-12"); invalid otherwise.
QDate LeggiData(const QString& testo);
// "dd/mm/yyyy" when the cell is a date or its first 10 characters read as a date, else "".
QString DataTesto(const Valore& cella);
// The date of the cell, or Null.
Valore DataONull(const Valore& cella);
// The postal code of K: its first 5 characters formatted "00000" when they are not blank, else "".
QString Cap(const Valore& cella);
} // namespace CellePercipienti

class FoglioPercipienti {
public:
    static constexpr char16_t NomeFoglio[] = u"Percipienti";
    static constexpr char16_t MessaggioNonValido[] = u"Il foglio selezionato non è valido per l'elaborazione!";

    // Opens and identifies the workbook: "Percipienti" the first worksheet, B1 and C1 in capitals equal to the
    // two texts. Any failure gives the error `MessaggioNonValido`, but for an .xls the helper could not read,
    // whose error (`CartellaLavoro::ErroreLettoreXls`) says why.
    static Risultato<FoglioPercipienti> apri(const QString& percorso,
                                             const ImpostazioniImportaPercipienti& impostazioni);

    TracciatoPercipienti tracciato() const { return tracciato_; }
    // The last row: the row of the sheet's last used cell. Data rows run from 3 to it (none below 3).
    int ultimaRiga() const { return foglio_.ultimaRiga; }
    RigaPercipiente leggiRiga(int riga) const;
    // Nothing in any data column of the layout: not a record (a row formatted only).
    bool rigaVuota(int riga) const;
    // The worker code the row's result cells give for a row already imported ("SI" and the code written
    // back), else 0.
    long codiceImportato(int riga) const;

    // Columns of the three result cells in the layout (outcome, worker code, note).
    int colonnaEsito() const { return tracciato_ == TracciatoPercipienti::Esteso ? 34 : 26; }

    // Sets the result cells of a row (written by `salva`).
    void impostaEsito(int riga, const EsitoRigaPercipiente& esito);

    // Writes the result cells: into the workbook itself for an .xlsx; for an .xls, which cannot be written,
    // into the new workbook `percorsoEsiti()` beside it. Returns the file holding the results. On failure the
    // workbook keeps its previous content.
    Risultato<QString> salva() const;
    // Where `salva` writes now: the workbook itself, or for an .xls "<name>-esiti.xlsx" beside it, or when
    // that exists (an earlier run's results) the first free of "<name>-esiti-2.xlsx", "-3", ...
    QString percorsoEsiti() const;

private:
    std::shared_ptr<CartellaLavoro> cartella_;
    FoglioLetto foglio_;
    TracciatoPercipienti tracciato_ = TracciatoPercipienti::Generale;
    QList<CellaRisultato> celle_;
    QHash<int, qsizetype> posizioni_;   // row -> its first result cell in celle_
};
