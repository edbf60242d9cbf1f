#pragma once

// The grid of the ENPALS attendance window without the window: one row per worker of the stored ENPALS month
// (ContPresenze of archive 09), the layout and day colours, the rules of its input boxes, the row totals, the
// clean-up commands, and the load and save of the whole month.

#include "data/EditorGriglia.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>

class Connessione;
class QTableWidget;

// The days total of a row as "Tot GG" shows it: with the operation "C" every non-blank day counts one;
// otherwise a number counts its value and any other mark one day. "0" for nothing, else "#.00" (",50").
QString TotaleGiorniENPALS(const QString& ope, const QStringList& celleGiorni);

// The trimmed Ope of reason 1 read afresh (blank when the row or the table is missing).
QString OperazioneCausale1(const Connessione& cn04);

class GrigliaENPALS {
public:
    static constexpr int ColonnaCodice = 0;
    static constexpr int ColonnaNome = 1;
    static constexpr int ColonnaOre = 2;
    static constexpr int ColonnaGiorni = 3;
    static constexpr int PrimoGiorno = 4;   // column of day 1
    static constexpr int Colonne = 35;
    static constexpr int ColonneFisse = 4;

    static constexpr Vb::Colore ColoreDescrizioni = 0xE0E0E0;

    // Takes the grid as designed: 35 columns, the header row alone.
    explicit GrigliaENPALS(QTableWidget* griglia);

    QTableWidget* griglia() const { return griglia_; }

    // The month "mm/yyyy" of the grid (PeriodoCorrente) and its number of days.
    void impostaPeriodo(const QString& periodo) { periodo_ = periodo; }
    const QString& periodo() const { return periodo_; }
    int giorniMese() const;

    // Headers, widths, day colours and hidden days; row 0 fixed only when worker rows follow.
    void FormattaGriglia();
    // After a save: every worker row from column 2 back to the window background, then the layout.
    void DopoSalvataggio();

    // "Tot GG" of the row from its days of the month, with reason 1's operation read on cn04.
    void CalcolaTotaliRiga(int riga, const Connessione& cn04);
    // Blanks Sundays and holidays (and Saturdays) of the month in every worker row, then the totals.
    void EliminaFestivi(bool sabati, const Connessione& cn04);
    // Empties totals and days of every worker row.
    void Azzera();
    // Removes the rows whose days total reads 0, unless their days hold a counted day. The question is the
    // window's; nothing happens on a grid without worker rows.
    void EliminaVuoti(const Connessione& cn04);

    // Fills the grid from ContPresenze of archive 09 joined with AnaDP of archive 04, in name order; the
    // period becomes the last row's Codi. A failure to read shows "Impossibile accedere ai dati!".
    bool CaricaDatiPercipienti(const QString& percorso04, const QString& percorso09);
    // Replaces ContPresenze with the grid's rows under the header's period, in one transaction. Asks first
    // when the table holds rows of another period or of workers no longer in AnaDP (No: nothing written). A
    // total that is not a number fails the save. True when the month was written.
    bool SalvaDatiPercipienti(const QString& percorso04, const QString& percorso09) const;

    // The rules of the input boxes over totals and days; cn04 gives reason 1's operation for the totals.
    RegoleGriglia regole(std::function<Connessione()> cn04);

private:
    QStringList giorniRiga(int riga) const;

    QTableWidget* griglia_;
    QString periodo_;
};
