#pragma once

// The grid of the monthly attendance window without the window: its layout and day colours, the reason
// rows and a worker's month read into it, the rules of its input boxes (totals "ND", days "TM" with the lock
// of a reason), the row totals, the highlight of the current row and column, the clearing, and the rows it
// hands to the save. The window wires a table widget and the editor over it to this class.

#include "attendance/MainGesPre.h"
#include "data/EditorGriglia.h"
#include "platform/Esito.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Connessione;
class QTableWidget;

// One grid row as the save writes it: the texts of the code, the two totals and the 31 days.
struct RigaPresenze {
    QString codi;
    QString ore;
    QString giorni;
    QStringList celle;   // 31 texts, days past the month included
};

// The day columns of an attendance grid, day 1 in primaColonna: header "ddd d", width in twips and the day kind's
// colour; the days past the month's length hidden at width 0, keeping their header.
void ImpostaColonneGiorni(QTableWidget* griglia, const ChiavePeriodo& periodo, int primaColonna, int larghezza);

class GrigliaPresenze {
public:
    static constexpr int ColonnaCodice = 0;
    static constexpr int ColonnaCausale = 1;
    static constexpr int ColonnaOre = 2;
    static constexpr int ColonnaGiorni = 3;
    static constexpr int PrimoGiorno = 4;    // column of day 1
    static constexpr int Colonne = 35;       // day 31 is column 34
    static constexpr int ColonneFisse = 4;   // code, reason and the two totals

    static constexpr Vb::Colore ColoreDescrizioni = 0xE0E0E0;
    static constexpr Vb::Colore ColoreEvidenziato = 0x00FF00;
    static constexpr Vb::Colore ColoreRifiuto = 0xC0C0FF;

    // Takes the grid as designed: 35 columns, the header row alone.
    explicit GrigliaPresenze(QTableWidget* griglia);

    QTableWidget* griglia() const { return griglia_; }
    const ArrayCausali& causali() const { return causali_; }

    // The month "mm/yyyy" of the grid (PeriodoCorrente) and its number of days.
    void impostaPeriodo(const ChiavePeriodo& periodo) { periodo_ = periodo; }
    const ChiavePeriodo& periodo() const { return periodo_; }
    int giorniMese() const;

    // One row per reason of TabCauPre (read on cn, archive 04), in code order, and their rules.
    Esito CaricaRigheCausali(const Connessione& cn);
    // Empties totals and days, then fills them from the worker's rows of the month (archive 09): totals as
    // stored, days other than empty and "0" as stored.
    Esito CaricaPresenzeDipendente(const Connessione& cn, qint32 dipendente);
    // Headers, widths, alignments, day colours and hidden days; row 0 the one fixed row.
    void ImpostaGrigliaPresenze();
    // The save is done: every cell from row 1, column 2 back to the window background, then the layout.
    void DopoSalvataggio();
    // After a save of one worker: the totals as the archive now holds them (empty where no row is stored); a total
    // typed over the days does not stay on screen as if it were saved.
    Esito CaricaTotaliDipendente(const Connessione& cn, qint32 dipendente);
    // After a save of many workers, whose stored totals also count days the grid does not show: every row's
    // totals from its days shown.
    void RicalcolaTotaliMostrati();

    // The totals of a row from its days of the month, as the cells "Tot ore" and "Tot GG" show them.
    void CalcolaTotaliRiga(int riga);
    // Paints the code cell of the current row and the header of the current column, and gives the previous
    // ones back the button face.
    void EvidenziaIntestazioni();
    // Blanks totals and days of every row (the question is the window's).
    void Azzera();

    // The rows as the save writes them.
    QList<RigaPresenze> righe() const;
    // What of the rows is the user's data: the codes and the days of the month (the totals follow the days).
    QStringList contenuto() const;

    // The rules of the input boxes; messaggioStato shows the refusal of a locked reason, or of hours outside 0 to
    // 24 in a reason that sums hours (where a time h:mm is taken as hours: 8:30 is 8,5).
    RegoleGriglia regole(std::function<void(const QString&)> messaggioStato);

    // The box families of the grid.
    static CasellaGriglia CasellaTotali();
    CasellaGriglia casellaGiorni() const;

private:
    const DatiCausale& causaleRiga(int riga) const;
    // The worker's rows of the month into the grid: the totals, and the days too when `giorni`.
    Esito leggiMese(const Connessione& cn, qint32 dipendente, bool giorni);

    QTableWidget* griglia_;
    ChiavePeriodo periodo_;
    ArrayCausali causali_{};
    // Current row and column, previous row and column of the highlight.
    int posizioneCorrente_[4] = {0, 0, 0, 0};
};
