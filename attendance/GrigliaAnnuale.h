#pragma once

// The grid of the annual attendance window without the window: one row per stored month of one worker and
// year (ContPresenze of archive 10), with the day count, the 31 day cells and four pay columns; its layout and
// day colours, the rules of its input boxes, the day count of a row, the clean-up of holidays, the pay import
// from the worker's data fields, and the load and save of the worker's year.

#include "data/EditorGriglia.h"
#include "platform/Esito.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QTableWidget;

// The years of the window's list: from the clock's year down to 2000, newest first (none before 2000).
QStringList AnniPresenzeAnnuali(const QDate& oggi);

// The day count of a month row: the cells of the month's days (the first giorniMese of celle) that, trimmed,
// are "X" exactly or a number. Days past the month never count.
int ContaGiorni(const QStringList& celle, int giorniMese);

class GrigliaAnnuale {
public:
    static constexpr int ColonnaMese = 1;
    static constexpr int ColonnaOre = 2;      // hidden: the stored hours total, never written back
    static constexpr int ColonnaGiorni = 3;   // "Tot GG"
    static constexpr int PrimoGiorno = 4;     // column of day 1; day 31 is column 34
    static constexpr int RetLorda = 35;
    static constexpr int GiorniNonRetribuiti = 36;
    static constexpr int RetMensile = 37;
    static constexpr int GiorniANF = 38;
    static constexpr int Colonne = 39;
    static constexpr int ColonneFisse = 4;

    static constexpr Vb::Colore ColoreDescrizioni = 0xE0E0E0;

    // Takes the grid as designed: 39 columns, the header row alone.
    explicit GrigliaAnnuale(QTableWidget* griglia);

    QTableWidget* griglia() const { return griglia_; }

    // The year shown (the text of the window's year list).
    void impostaAnno(const QString& anno) { anno_ = anno; }
    const QString& anno() const { return anno_; }

    // The month of a row (column 1) and its number of days in the year shown.
    int meseRiga(int riga) const;
    int giorniMeseRiga(int riga) const;

    // Headers, widths, alignments, the colours of the descriptions, pay columns and day kinds, colour 0 on the
    // days a month lacks; row 0 fixed only when month rows follow.
    void FormattaGriglia();
    // After a save: every month row from column 2 back to the window background, then the layout.
    void DopoSalvataggio();

    // "Tot GG" of the row from its days.
    void ContaGiorniRiga(int riga);
    // Blanks Sundays and holidays (and Saturdays when asked) of each row's month, then recounts each row. The
    // blanked cells keep their colours and are not marked as changed.
    void EliminaFestivi(bool sabati);
    // True when a box changed a cell since the last load or successful save (the imports and the clean-up
    // change cells unmarked).
    bool modificata() const { return modifiche_; }

    // Fills the grid with the worker's months of the year shown, in month order. A failure shows the common
    // error box, or for a damaged archive the annual archive's words; the rows read before it stay, and the window
    // shows none of them (false). The grid shows only when it has a month row.
    bool CaricaDatiPercipiente(const QString& percorso10, qint64 dipendente);
    // The monthly gross pay of each row's month from DP1010..DP1021 of NumDP05 (archive 05 at percorso05) into
    // "Ret. Lorda", a Null as 0,00, unmarked. A worker without a row changes nothing. False after an error box.
    bool CaricaRetribuzioni(const QString& percorso05, qint64 dipendente);
    // Writes every month row into ContPresenze in one transaction, bound values; a blank count or total writes 0.
    // A month gone from the table rolls back with "Errori nel salvataggio. Dati non salvati!"; a value that is
    // not a number, or a failing statement, rolls back with the common error box. True when committed.
    bool SalvaDatiPercipienti(const QString& percorso10, qint64 dipendente) const;
    // Adds the month (1..12) of the year for the worker: the key, hours and days 0, everything else Null.
    static Esito InserisciPeriodo(const QString& percorso10, qint64 dipendente, int mese, const QString& anno);

    // The rules of the input boxes: "TM" over the days, "ND" over the two amounts, "TN" over the two counts.
    RegoleGriglia regole();

private:
    QStringList giorniRiga(int riga) const;

    QTableWidget* griglia_;
    QString anno_;
    bool modifiche_ = false;
};
