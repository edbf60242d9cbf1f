/*
 * Turns one worker's monthly attendance into periods of consecutive worked days and writes them
 * into a fresh xlsx workbook, together with the worker's name, tax code, employer and year.
 * EsportaFoglioExcel runs the steps in order. It makes sure the export folder exists, builds a
 * list of result cells from the data and from PeriodiLavorati, and passes them with the fixed
 * labels of Modello to SalvaFileExcel. SalvaFileExcel writes through ScriviCartellaNuova and
 * retries while the user asks to. Only after a successful write does the export warn about periods
 * left out and open the file.
 */
#include "printing/FoglioPeriodiLavorati.h"

#include "data/CartellaLavoro.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first row of the periods and the last one; each column pair holds 35.
constexpr int PrimaRigaPeriodi = 9;
constexpr int UltimaRigaPeriodi = 43;
constexpr int PeriodiPerColonna = UltimaRigaPeriodi - PrimaRigaPeriodi + 1;

const QString NomeFoglio = u"Mod8688b"_s;

QString Testo(const Valore& v) { return ValoreNonNullo(v).toString(); }

// Month and year of a key "mm/yyyy"; false when the key is no such text.
bool LeggiChiave(const Valore& chiave, int& mese, int& anno)
{
    // Built once and shared by every call. The key is trimmed first: "3/2024" gives month 3 and
    // year 2024, while "13/2024" matches the pattern but fails the range check below.
    static const QRegularExpression forma(u"^(\\d{1,2})/(\\d{4})$"_s);
    const auto m = forma.match(Testo(chiave).trimmed());
    if (!m.hasMatch())
        return false;
    mese = m.captured(1).toInt();
    anno = m.captured(2).toInt();
    return mese >= 1 && mese <= 12 && anno >= 1;
}

void ErroreEsportazione(const Errore& errore)
{
    Servizi::messaggi().semplice(u"Error "_s + QString::number(errore.numero) + u" ("_s
                                 + TestoErroreSqlite(errore, FormaErrore::Descrizione)
                                 + u") in procedure EsportaFoglioExcel of Modulo astGestionePresenze"_s);
}

// Writes the workbook under `nome`, replacing an earlier one. A replacement that fails (the file in use, or
// anything else standing in its place) is asked about again as long as the user answers Yes.
bool SalvaFileExcel(const QString& nome, const FoglioLetto& modello, const QList<CellaRisultato>& celle)
{
    const QString nativo = QDir::toNativeSeparators(nome);
    // The length is counted on the native form of the path, the same form the message shows;
    // nothing is written when it is over the limit.
    if (nativo.size() > LunghezzaMassimaNomeFoglio) {
        Servizi::messaggi().errore(u"Attenzione il nome del File Excel comprensivo del nome cartella è troppo lungo ("_s
                                   + QString::number(nativo.size()) + u") , specificare un'altra destinazione"_s);
        return false;
    }
    // The loop ends only on success, on an error other than a failed replacement, or when the user
    // answers No.
    for (;;) {
        const Esito esito = ScriviCartellaNuova(nome, NomeFoglio, modello, celle);
        if (esito)
            return true;
        // Any other error is shown once, with its number and the text TestoErroreSqlite gives for
        // it, and the export gives up.
        if (esito.errore().numero != CartellaLavoro::ErroreSostituzione) {
            ErroreEsportazione(esito.errore());
            return false;
        }
        const bool riprova = Servizi::messaggi().domandaSiNo(u"Il file "_s + nativo + u" è attualmente aperto!\n"_s
                                                             + u"Chiuderlo e premere [SI] per riprovare.\n"_s
                                                             + u"Premere [NO] per interrompere."_s);
        if (!riprova)
            return false;
    }
}

// The fixed texts of the sheet: what the template of the form held around its cells.
FoglioLetto Modello()
{
    FoglioLetto foglio;
    // Row comes first, then column. The labels sit in column 1, and EsportaFoglioExcel writes the
    // matching values in column 2 of the same rows.
    foglio.imposta(1, 1, u"Lavoratore"_s);
    foglio.imposta(2, 1, u"Codice fiscale"_s);
    foglio.imposta(3, 1, u"Datore di lavoro"_s);
    foglio.imposta(5, 1, u"Periodi di lavoro effettivamente prestato"_s);
    // The year label is at column 6, and its value is written beside it at column 7 of row 6.
    foglio.imposta(6, 6, u"Anno"_s);
    // Row 8 heads both column pairs: start dates go in columns 1 and 5, end dates in columns 3 and
    // 7, which is where EsportaFoglioExcel puts each period.
    for (const int colonna : {1, 5}) {
        foglio.imposta(8, colonna, u"Dal"_s);
        foglio.imposta(8, colonna + 2, u"Al"_s);
    }
    return foglio;
}

} // namespace

QList<PeriodoLavorato> PeriodiLavorati(const QList<MesePeriodi>& mesi)
{
    QList<PeriodoLavorato> periodi;
    for (const auto& mese : mesi) {
        int m = 0;
        int anno = 0;
        // A month with an unreadable key is skipped whole; the months after it still count.
        if (!LeggiChiave(mese.chiave, m, anno))
            continue;
        // Days past the month's end make no date: they are never read, and the period open on the last day
        // closes there.
        const int giorni = GiorniMese(m, anno);
        QDate inizio;
        QDate fine;
        for (int d = 1; d <= giorni; ++d) {
            // Day d reads cell d-1. fine moves only on worked days, so when a blank day closes a
            // period, fine still holds the last worked day.
            const bool lavorato = !Testo(mese.giorni[size_t(d - 1)]).trimmed().isEmpty();
            if (lavorato) {
                if (!inizio.isValid())
                    inizio = QDate(anno, m, d);
                fine = QDate(anno, m, d);
            }
            // Example: in a 30-day month with days 3 to 5 filled, day 6 closes the period 3–5.
            // With days 29 and 30 filled, day 30 is both worked and last, so 29–30 closes there.
            // inizio and fine are declared per month, so no period runs into the next month.
            if (inizio.isValid() && (!lavorato || d >= giorni)) {
                periodi.append({inizio, fine});
                inizio = fine = QDate();
            }
        }
    }
    return periodi;
}

QString NomeFileFoglioPeriodi(const Valore& codiceDipendente)
{
    // ValoreNonNullo is given 0 as its fallback. The number is padded to at least three digits: 7
    // gives "007", while 1234 stays "1234".
    const QString codice = QString::number(ValoreNonNullo(codiceDipendente, 0).toLongLong()).rightJustified(3, u'0');
    return QDir(Percorsi::CartellaProgramma()).filePath(u"Esportazioni/Mod8688b-"_s + codice + u".xlsx"_s);
}

QString EsportaFoglioExcel(const DatiFoglioPeriodi& dati, int anno)
{
    const QString nome = NomeFileFoglioPeriodi(dati.codiceDipendente);
    // Nothing is written when the export folder cannot be made; the empty result tells the caller.
    if (!CreaCartellaSeManca(QDir(Percorsi::CartellaProgramma()).filePath(u"Esportazioni"_s)))
        return {};

    QList<CellaRisultato> celle;
    celle.append({1, 2, Testo(dati.cogd) + u' ' + Testo(dati.nomd)});
    celle.append({2, 2, Testo(dati.cofi)});
    celle.append({3, 2, Testo(dati.rags)});
    celle.append({6, 7, anno});

    const QList<PeriodoLavorato> periodi = PeriodiLavorati(dati.mesi);
    // At most PeriodiPerFoglio periods get cells; the rest are only counted in the warning below.
    const qsizetype scritti = std::min<qsizetype>(periodi.size(), PeriodiPerFoglio);
    for (qsizetype i = 0; i < scritti; ++i) {
        // Periods 0 to 34 fill rows 9 to 43 in columns 1 and 3. Period 35 goes back to row 9 in
        // columns 5 and 7, and period 69 ends at row 43.
        const int riga = PrimaRigaPeriodi + int(i % PeriodiPerColonna);
        const int colonna = i < PeriodiPerColonna ? 1 : 5;
        celle.append({riga, colonna, periodi[i].inizio});
        celle.append({riga, colonna + 2, periodi[i].fine});
    }

    if (!SalvaFileExcel(nome, Modello(), celle))
        return {};
    // The warning comes only after a successful save: with 75 periods the message reports 5 left
    // out.
    if (periodi.size() > PeriodiPerFoglio)
        Servizi::messaggi().avviso(u"Il foglio contiene 70 periodi: "_s
                                   + QString::number(periodi.size() - PeriodiPerFoglio)
                                   + u" periodi successivi non sono stati riportati."_s);
    // The file is opened only when it was written.
    Servizi::desktop().apriDocumento(nome);
    return nome;
}
