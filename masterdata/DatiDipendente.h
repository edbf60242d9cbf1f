#pragma once

// What the worker general-data window shows of one worker: his AnaDP row (archive 04) and his DateDP and
// CodiciDP rows (archive 05), read as the texts of the window's boxes. Typed texts stay in the boxes until they
// are written; only the boxes whose text differs from the one read are written, all three rows in one
// transaction. Also the weekly timetable's arithmetic (times and totals as h.mm, the minutes being the two
// decimals) and its copy onto other workers.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A box of the window and the column it shows.
struct CampoDatiDipendente {
    enum class Tipo { Testo, Numero, Ora, Booleano };
    QString casella;   // object name of the box: "TX(0)", "HR(12)", "Check1(0)", "CTabC(0)"
    QString tabella;   // "AnaDP", "DateDP" or "CodiciDP"
    QString colonna;
    Tipo tipo = Tipo::Testo;
};
const QList<CampoDatiDipendente>& CampiDatiDipendente();

class DatiDipendente {
public:
    // Reads the worker's three rows (a missing DateDP or CodiciDP row shows empty boxes). false when he has
    // no AnaDP row: the boxes are then empty and nothing can be written.
    Risultato<bool> carica(const Connessione& cn04, const QString& percorso05, qint32 codice);
    // The code of the first worker of AnaDP in code order, 0 when there is none.
    static Risultato<qint32> PrimoDipendente(const Connessione& cn04);

    qint32 codice() const { return codice_; }
    // The text of a box as read ("" for Null; numbers of the timetable with two decimals, booleans "1"/"0").
    QString testo(const QString& casella) const { return letti_.value(casella); }
    const QHash<QString, QString>& letti() const { return letti_; }

    // Writes the boxes whose text differs from the one read, in one transaction on archive 04 with archive 05
    // attached that holds their write lock from its start; with `timbro` also s08 (user) and d10 (date).
    // Afterwards those texts count as read. When another user stored a different value since the read in a box
    // this save writes, asks "Il percipiente è stato modificato da un altro utente dopo il caricamento.
    // Sovrascrivere?": No writes nothing and gives false (the edits stay in the boxes), Yes writes. True when
    // written.
    Risultato<bool> scrivi(const QString& percorso04, const QString& percorso05, const QHash<QString, QString>& mostrati,
                           bool timbro, const QString& utente, const QDate& oggi);

    void svuota();

private:
    qint32 codice_ = 0;
    QHash<QString, QString> letti_;
};

// The entries of the qualification list after "0 - Non Specificata": "code - description" with the code.
struct VoceQualifica {
    int codice = 0;
    QString testo;
};
Risultato<QList<VoceQualifica>> LeggiQualifiche(const Connessione& cn04);
// The code that the text of DP133 names, -1 when the text is no number ("" is 0).
int CodiceQualifica(const QString& testo);
// Whether the employer's reason table (TabCauPre of archive 04) holds the code.
Risultato<bool> CausaleEsistente(const Connessione& cn04, qint64 codi);

namespace OrarioSettimanale {

// Minutes of a box text h.mm (8,30: 510); -1 when the text is not a number.
int Minuti(const QString& testo);
// "h,mm" of a number of minutes: 480 gives "8,00".
QString TestoMinuti(int minuti);
// A time typed into a box: a number from 0 to 23,59 whose decimals are at most 59. A text that is no number
// is the validator's to judge, and counts as valid here.
bool OraValida(const QString& testo);
// The day's total of its two shifts; a shift counts only when both ends hold a time and the end is later.
QString TotaleGiorno(const QString& inizio1, const QString& fine1, const QString& inizio2, const QString& fine2);
// The week's total of the seven day totals (texts that are no number add nothing).
QString TotaleSettimana(const QStringList& totaliGiorni);

// The timetable of the window: the texts of HR(1) to HR(36), TN(0) and "Comprendi festivi".
struct Tabella {
    QStringList orari;   // 36 texts
    QString causale;
    bool festivi = false;
};

// Error 13 when a box of the timetable (or the reason) holds a text that is not a number.
Esito VerificaTabella(const Tabella& tabella);

// Writes the timetable into the AnaDP rows of the workers of `elenco` (five-digit codes) with one UPDATE,
// stamping s08 and d10. An empty box writes Null; a box that is not a number stops the copy before anything is
// written (error 13). O4 is left alone.
Esito DuplicaTabellaOraria(const Connessione& cn04, const QString& elenco, const Tabella& tabella,
                           const QString& utente, const QDate& oggi);

} // namespace OrarioSettimanale
