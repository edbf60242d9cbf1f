#pragma once

// The general helpers every window calls: null defaults, comparisons of values that may be Null, counters,
// rounding, days in a month, SQL literals, the user name, the common error box, the count of open data
// windows, the file helpers and the Italian calendar.

#include "platform/Esito.h"
#include "platform/Valore.h"

#include <QDate>
#include <QString>

class QWidget;

#include <array>
#include <functional>
#include <optional>

// --- Null defaults and comparisons ------------------------------------------------------------------------

// The value itself when neither Empty nor Null, else the default ("" when none is given).
Valore ValoreNonNullo(const Valore& valore);
Valore ValoreNonNullo(const Valore& valore, const Valore& predefinito);

// b when a is Null, a when b is Null, otherwise the larger (a when equal for Maggiore, b for Minore).
Valore ValoreMaggiore(const Valore& a, const Valore& b);
Valore ValoreMinore(const Valore& a, const Valore& b);

// --- Counters ----------------------------------------------------------------------------------------------

template <typename N>
void Incrementa(N& variabile, N passo = N(1))
{
    variabile += passo;
}

template <typename N>
void Decrementa(N& variabile, N passo = N(1))
{
    variabile -= passo;
}

// Steps a bar (anything with value(), maximum() and setValue(int), such as QProgressBar) unless the step
// would pass its maximum, in which case the bar stays where it is.
template <typename Barra>
void AvanzaBarra(Barra& barra, int passo = 1)
{
    const qint64 nuovo = static_cast<qint64>(barra.value()) + passo;
    if (nuovo <= barra.maximum())
        barra.setValue(static_cast<int>(nuovo));
}

// --- Numbers and dates ---------------------------------------------------------------------------------------

// Rounds the decimal value to -4..4 decimals, halves towards plus infinity (1.005 to 2 gives 1.01,
// -2.5 to 0 gives -2); any other number of decimals returns the value unchanged.
double Arrotonda(double valore, short decimali);
// The same rounding for any number of decimals (0.0000005 to 6 gives 0.000001).
double ArrotondaDecimali(double valore, int decimali);

// Days of the month in the Gregorian calendar; month 0 gives 31, a month outside 0..12 gives 0.
int GiorniMese(int mese, int anno);

QDate PrimoDelMese(const QDate& data);

// The first n UTF-16 units of a text, one fewer when the last of them is the first half of a pair: a cut never
// leaves half of a character.
QString PrimiCaratteri(const QString& testo, qsizetype n);

// Long division of a number written as digits by a positive whole divisor (both texts), for numbers far
// longer than any machine integer: element 0 the quotient without leading zeros ("0" when empty), element 1
// the remainder ("" for empty digits). Anything but digits, or a divisor that is not a positive whole number,
// is an error.
Risultato<std::array<QString, 2>> DividiNumeroLungo(const QString& cifre, const QString& divisore);

// --- SQL text ---------------------------------------------------------------------------------------------------
// For the few places that really format text; values reach SQL only as bound parameters.

QString ApiciSql(const Valore& valore);
// The text as a bound value for `LIKE ? ESCAPE '\'`: "%", "_" and "\" match only themselves.
QString TestoPerLike(const QString& testo);
// From a number typed the Italian way: "" gives "0"; thousands dots removed, the first comma after them
// becomes the decimal point. With converti false the text comes back as it is ("" still gives "0").
QString NumeroPerSql(const QString& testo, bool converti = true);
QString DoublePerSql(double numero, bool converti = true);

// --- User and errors ---------------------------------------------------------------------------------------

QString NomeUtenteWindows();

// The common error box for `errore`: mode 0 "Errore: n - description", the description in TestoErroreSqlite's words
// (naming the file), mode 1 the configuration error, other modes an empty text; the extra (procedure and module)
// follows on its own line. In mode 0 a busy archive gives TestoArchivioOccupato (naming the archive the error came
// from) in a warning box instead, and a damaged archive its own words alone.
// A write that failed because the disk (or the archive's size limit) is full.
bool DiscoPieno(const Errore& errore);
void MostraErrore(short modo, const Errore& errore, const std::optional<QString>& extra = std::nullopt);
QString TestoMostraErrore(short modo, const Errore& errore, const std::optional<QString>& extra = std::nullopt);

// --- Open data windows ---------------------------------------------------------------------------------------

// Data windows that lock the employer choice add one when they load.
extern short FinestreDatiAperte;
// What a window open over the main window keeps from the clerk there while it is open: the employer picker, the
// whole bar of the pickers (employer and period), the side menu. `conta`: counted among the open data windows.
// `finestra`: the window, named when another operation must wait for it to close.
struct BloccoFinestra {
    bool erogante = true;
    bool selettori = false;
    bool menu = false;
    bool conta = true;
    const QWidget* finestra = nullptr;
};
// The one place that decides what the main window locks: a window calls ApriFinestraDati as it loads and
// ChiudiFinestraDati with the same lock as it unloads, whatever the order beside the others. What the counted
// windows lock stays locked while any of them is open and comes back, all of it, when the last one closes; the side
// menu stays hidden while a window that is not counted still asks for it. A counted window keeps the employer that
// was open when it loaded: its saves write that employer's archives or none.
void ApriFinestraDati(const BloccoFinestra& blocco);
void ChiudiFinestraDati(const BloccoFinestra& blocco);
// One data window closes: at 0 or below the main window's employer selector is enabled again.
void ChiudiFinestraDati();
// The pickers and the side menu as the open windows ask, the employer picker free only with the employers database
// open: whatever reloads the employer list or reopens the employer calls it after.
void ApplicaBlocchiFinestre();
// The employer the open counted windows show (the one open when the first of them loaded); 0 when none is open.
short EroganteFinestreDati();
// The caption of an open counted window (the archive operations window included); empty when none is open.
QString FinestraDatiAperta();
// An operation that would make another employer current refused, before any question, while a counted window is
// open: the clerk is told which window to close first. True when refused.
bool RifiutaConFinestreDatiAperte(const QString& titolo = {});
// Tests: no window open, nothing locked.
void AzzeraFinestreDati();
// Before a save into the current employer's archives: the archives open are those of the employer the window
// shows (`mostrato`; 0: a window opened with none, nothing to compare). Where none is open (its opening failed after
// an operation) the employer is opened again first, so that a hold that has ended lets the save through. Otherwise
// the error says which employer and why, and nothing may be written.
[[nodiscard]] Esito ArchiviDellErogante(short mostrato);
// The same for the counted window `finestra`, the refusal said in a box titled `titolo`; true when it may write.
[[nodiscard]] bool ScritturaConsentita(const QWidget* finestra, const QString& titolo);
// Before a data window drops unsaved work (closing, showing another record): "I dati sono stati modificati."
// and "Salvare le modifiche?" with Yes, No and Cancel, titled with the window's caption. Yes runs the window's
// own save; true when the window may go on: No, or Yes with a save that succeeded.
bool ConsentiAbbandono(const QString& titolo, const std::function<bool()>& salva);

// --- Files, folders and disks --------------------------------------------------------------------------------

// True when a file of that path exists (a folder when `cartella`); nomeFile receives the name part.
bool Esiste(const QString& percorso, QString* nomeFile = nullptr, bool cartella = false);
// Deletes the file (or the folder with its content) and tells whether it is gone. A folder path that is
// empty, relative or a root is refused.
bool EliminaFile(const QString& percorso, bool cartella = false);
// True when the folder exists or was created now (only the last level), made for its folder's group
// (platform/PermessiCondivisi.h).
bool CreaCartellaSeManca(const QString& percorso);
// Free bytes of the file system of an existing folder; 0 when it does not exist.
double CheckFreeSpace(const QString& cartella);
// Free bytes of the file system holding the path; the block size goes to bytesPerSettore. 0 on failure.
qint64 SpazioLiberoDisco(const QString& radice, qint64* bytesPerSettore = nullptr);
// A figure of room for the clerk: "190 KB" below a megabyte, "5 MB" from one up. What is needed is rounded up and
// what is free rounded down, so that a shortfall never reads as two equal figures, however small it is.
QString SpazioNecessario(qint64 byte);
QString SpazioLibero(qint64 byte);

// --- Italian calendar ----------------------------------------------------------------------------------------

QDate DataPasqua(short anno, bool lunedi);
// The national holidays: ten fixed days, 4 October from 2026, Easter Sunday and Monday.
bool IsFestivo(const QDate& data);
