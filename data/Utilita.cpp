#include "data/Utilita.h"

#include "data/Database.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

short FinestreDatiAperte = 0;

// --- Null defaults and comparisons ------------------------------------------------------------------------

Valore ValoreNonNullo(const Valore& valore) { return ValoreNonNullo(valore, Valore(QString())); }

Valore ValoreNonNullo(const Valore& valore, const Valore& predefinito)
{
    return valore.presente() ? valore : predefinito;
}

namespace {

// VB's comparison of two variants: numbers and dates by value, otherwise as texts (binary).
int confronta(const Valore& a, const Valore& b)
{
    if ((a.isNumero() || a.isData() || a.isEmpty()) && (b.isNumero() || b.isData() || b.isEmpty())) {
        if (a.isData() && b.isData()) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.isData() ? static_cast<double>(a.toDateTime().toSecsSinceEpoch()) : a.toDouble();
        const double y = b.isData() ? static_cast<double>(b.toDateTime().toSecsSinceEpoch()) : b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isNumero() && b.isTesto() && Vb::IsNumeroItaliano(b.toString())) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (b.isNumero() && a.isTesto() && Vb::IsNumeroItaliano(a.toString())) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
}

} // namespace

Valore ValoreMaggiore(const Valore& a, const Valore& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return confronta(a, b) >= 0 ? a : b;
}

Valore ValoreMinore(const Valore& a, const Valore& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return confronta(a, b) < 0 ? a : b;
}

// --- Numbers and dates ---------------------------------------------------------------------------------------

double Arrotonda(double valore, short decimali)
{
    if (decimali < -4 || decimali > 4)
        return valore;
    return ArrotondaDecimali(valore, decimali);
}

double ArrotondaDecimali(double valore, int decimali)
{
    if (!std::isfinite(valore) || valore == 0.0)
        return valore;
    // Work on the decimal digits of the value (15 significant), not on its binary image.
    const QString e = QString::number(std::fabs(valore), 'e', 14);
    const qsizetype pe = e.indexOf(u'e');
    QString cifre = e.left(pe);
    cifre.remove(u'.');
    const int punto = e.mid(pe + 1).toInt() + 1 + decimali;   // digits of the scaled whole part
    QString intere, frazione;
    if (punto <= 0) {
        intere = u"0"_s;
        frazione = QString(-punto, u'0') + cifre;
    } else if (punto >= cifre.size()) {
        intere = cifre + QString(punto - cifre.size(), u'0');
    } else {
        intere = cifre.left(punto);
        frazione = cifre.mid(punto);
    }
    while (frazione.endsWith(u'0'))
        frazione.chop(1);
    const bool meta = frazione.startsWith(u'5') && frazione.size() == 1;
    const bool oltreMeta = !frazione.isEmpty() && (frazione.at(0) > u'5' || (frazione.at(0) == u'5' && !meta));
    // Halves go towards plus infinity: up for positive values, towards zero for negative ones.
    bool aggiungi = false;
    if (valore > 0)
        aggiungi = meta || oltreMeta;
    else
        aggiungi = oltreMeta;
    if (aggiungi) {
        int k = static_cast<int>(intere.size()) - 1;
        while (k >= 0 && intere.at(k) == u'9') {
            intere[k] = u'0';
            --k;
        }
        if (k >= 0)
            intere[k] = QChar(intere.at(k).unicode() + 1);
        else
            intere.prepend(u'1');
    }
    const QString testo = (valore < 0 ? u"-"_s : QString()) + intere + u'e' + QString::number(-decimali);
    return testo.toDouble();
}

int GiorniMese(int mese, int anno)
{
    switch (mese) {
    case 0: case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return ((anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0) ? 29 : 28;
    default: return 0;
    }
}

QDate PrimoDelMese(const QDate& data) { return QDate(data.year(), data.month(), 1); }

QString PrimiCaratteri(const QString& testo, qsizetype n)
{
    if (n <= 0)
        return {};
    if (n < testo.size() && testo.at(n - 1).isHighSurrogate() && testo.at(n).isLowSurrogate())
        --n;
    return testo.left(n);
}

Risultato<std::array<QString, 2>> DividiNumeroLungo(const QString& cifre, const QString& divisore)
{
    // The remainder stays below the divisor, so r * 10 + 9 must fit in 64 bits.
    constexpr qint64 massimo = (std::numeric_limits<qint64>::max() - 9) / 10;
    const QString testoDivisore = divisore.trimmed();
    bool ok = !testoDivisore.isEmpty();
    qint64 d = 0;
    for (QChar c : testoDivisore) {
        if (c < u'0' || c > u'9' || d > (massimo - (c.unicode() - u'0')) / 10) {
            ok = false;
            break;
        }
        d = d * 10 + (c.unicode() - u'0');
    }
    if (!ok || d <= 0)
        return Esito::errore(u"Divisore non valido: \"%1\"."_s.arg(divisore));

    QString q;
    q.reserve(cifre.size());
    qint64 r = 0;
    for (QChar c : cifre) {
        if (c < u'0' || c > u'9')
            return Esito::errore(u"Numero non valido: \"%1\"."_s.arg(cifre));
        const qint64 v = r * 10 + (c.unicode() - u'0');
        q.append(QChar(u'0' + static_cast<char16_t>(v / d)));
        r = v % d;
    }
    qsizetype zeri = 0;
    while (zeri < q.size() - 1 && q.at(zeri) == u'0')
        ++zeri;
    q.remove(0, zeri);
    if (q.isEmpty())
        q = u"0"_s;
    return std::array<QString, 2>{q, cifre.isEmpty() ? QString() : QString::number(r)};
}

// --- SQL text ---------------------------------------------------------------------------------------------------

QString ApiciSql(const Valore& valore)
{
    if (valore.isNull())
        return {};
    QString t = valore.toString();
    t.replace(u"'"_s, u"''"_s);
    return t;
}

QString TestoPerLike(const QString& testo)
{
    QString t = testo;
    t.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return t;
}

QString NumeroPerSql(const QString& testo, bool converti)
{
    QString s = testo.isEmpty() ? u"0"_s : testo;
    if (!converti)
        return s;
    const qsizetype ultimoPunto = s.lastIndexOf(u'.');
    // The comma to turn into a point is the first one after the last thousands dot.
    const qsizetype virgola = s.indexOf(u',', ultimoPunto < 0 ? 0 : ultimoPunto);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'.')
            continue;
        out.append(i == virgola ? u'.' : s.at(i));
    }
    return out;
}

QString DoublePerSql(double numero, bool converti) { return NumeroPerSql(Vb::Str(numero), converti); }

// --- User and errors ---------------------------------------------------------------------------------------

QString NomeUtenteWindows() { return Servizi::desktop().nomeUtente().trimmed(); }

bool DiscoPieno(const Errore& errore)
{
    // SQLITE_FULL by SQLite's code kept in the error, or the number of an error of an archive (13 is also the system's
    // "Type mismatch").
    return (errore.codiceSqlite & 0xFF) == SQLITE_FULL || (!errore.archivio.isEmpty() && errore.numero == SQLITE_FULL);
}

QString TestoMostraErrore(short modo, const Errore& errore, const std::optional<QString>& extra)
{
    QString testo;
    // Another clerk holding the archive beyond the busy timeout is no fault of the program: the user is told
    // which archive and to try again.
    if (modo == 0 && ArchivioOccupato(errore))
        testo = TestoArchivioOccupato(errore.archivio)
                + (errore.aggiunta.isEmpty() ? QString() : u'\n' + errore.aggiunta);
    else if (modo == 0
             && (errore.numero == ErrorePresenzeDanneggiate || errore.numero == ErroreArchivioDanneggiatoDetto
                 || (ErroreArchivioDanneggiato(errore) && !errore.archivio.isEmpty())))
        // SQLite met the damage of an archive in its reads: the words of that file, with its way out, alone.
        testo = TestoErroreSqlite(errore, FormaErrore::Descrizione);
    else if (modo == 0 && DiscoPieno(errore))
        // Also an archive's error numbered so without SQLite's code beside it.
        testo = u"Errore: %1 - %2"_s.arg(errore.numero).arg(TestoErroreSqlite(
            Errore{SQLITE_FULL, {}, errore.archivio, SQLITE_FULL, errore.aggiunta}, FormaErrore::Descrizione));
    else if (modo == 0)
        testo = u"Errore: %1 - %2"_s.arg(errore.numero).arg(TestoErroreSqlite(errore, FormaErrore::Descrizione));
    else if (modo == 1)
        testo = u"Si è verificato il seguente errore di configurazione:\n\n%1 - %2"_s.arg(errore.numero)
                    .arg(TestoErroreSqlite(errore, FormaErrore::Descrizione));
    if (extra)
        testo += u'\n' + *extra;
    return testo;
}

void MostraErrore(short modo, const Errore& errore, const std::optional<QString>& extra)
{
    if (modo == 0 && ArchivioOccupato(errore))
        Servizi::messaggi().avviso(TestoMostraErrore(modo, errore, extra));
    else
        Servizi::messaggi().errore(TestoMostraErrore(modo, errore, extra));
}

// --- Open data windows ---------------------------------------------------------------------------------------

namespace {

// What the counted data windows open now have locked, given back when the last of them closes; and how many
// windows that are not counted (they follow the picker) keep the side menu hidden.
bool eroganteBloccato = false;
bool selettoriBloccati = false;
bool menuNascosto = false;
int menuNascostoFuoriConto = 0;
// The counted windows open, each with the employer open when it loaded (a window not named has a null entry).
struct FinestraContata {
    QPointer<const QWidget> finestra;
    short erogante = 0;
};
QList<FinestraContata> finestreContate;
// The employer open when the first counted window loaded: the picker keeps it while any of them is open.
short eroganteFinestre = 0;

void dimenticaFinestre()
{
    FinestreDatiAperte = 0;
    eroganteBloccato = selettoriBloccati = menuNascosto = false;
    finestreContate.clear();
    eroganteFinestre = 0;
}

} // namespace

void ApplicaBlocchiFinestre()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    principale.abilitaSelettoreErogante(!(FinestreDatiAperte > 0 && eroganteBloccato));
    if (QWidget* barra = principale.barraSelettori())
        barra->setEnabled(!(FinestreDatiAperte > 0 && selettoriBloccati));
    // Shown again only by the last window to close: the clerk may have hidden it himself.
    if ((FinestreDatiAperte > 0 && menuNascosto) || menuNascostoFuoriConto > 0)
        principale.mostraMenuLaterale(false);
}

void ApriFinestraDati(const BloccoFinestra& blocco)
{
    if (blocco.conta) {
        // None counted is open: nothing is locked on their behalf (a count a test set by hand included).
        if (FinestreDatiAperte <= 0)
            dimenticaFinestre();
        if (FinestreDatiAperte == 0)
            eroganteFinestre = CodErogConnesso;
        Incrementa(FinestreDatiAperte);
        finestreContate.append({blocco.finestra, CodErogConnesso});
        eroganteBloccato = eroganteBloccato || blocco.erogante;
        selettoriBloccati = selettoriBloccati || blocco.selettori;
        menuNascosto = menuNascosto || blocco.menu;
    } else if (blocco.menu) {
        ++menuNascostoFuoriConto;
    }
    ApplicaBlocchiFinestre();
}

void ChiudiFinestraDati(const BloccoFinestra& blocco)
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (!blocco.conta) {
        if (blocco.menu) {
            menuNascostoFuoriConto = std::max(menuNascostoFuoriConto - 1, 0);
            if (FinestreDatiAperte <= 0 && menuNascostoFuoriConto == 0)
                principale.mostraMenuLaterale(true);
        }
        return;
    }
    for (qsizetype i = 0; i < finestreContate.size(); ++i)
        if (finestreContate.at(i).finestra.data() == blocco.finestra) {
            finestreContate.removeAt(i);
            break;
        }
    Decrementa(FinestreDatiAperte);
    if (FinestreDatiAperte > 0)
        return;
    // The last one: whichever of them locked what, and in whatever order they closed, all of it comes back.
    const short mostrato = eroganteFinestre;
    const bool menu = menuNascosto;
    dimenticaFinestre();
    ApplicaBlocchiFinestre();
    if (menu && menuNascostoFuoriConto == 0)
        principale.mostraMenuLaterale(true);
    // An employer the windows kept while it was gone gives way now.
    principale.finestreDatiChiuse(mostrato);
}

void ChiudiFinestraDati() { ChiudiFinestraDati(BloccoFinestra{}); }

short EroganteFinestreDati() { return FinestreDatiAperte > 0 ? eroganteFinestre : 0; }

QString FinestraDatiAperta()
{
    if (FinestreDatiAperte <= 0)
        return {};
    for (const FinestraContata& f : std::as_const(finestreContate))
        if (const QWidget* w = f.finestra.data())
            return w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
    return u"?"_s;
}

bool RifiutaConFinestreDatiAperte(const QString& titolo)
{
    const QString aperta = FinestraDatiAperta();
    if (aperta.isEmpty())
        return false;
    Servizi::messaggi().avviso(u"Per avviare la funzionalità, è necessario chiudere le finestre dei dati aperte e "
                               "ripetere.\nFinestra: "_s
                                   + aperta,
                               titolo);
    return true;
}

void AzzeraFinestreDati()
{
    dimenticaFinestre();
    menuNascostoFuoriConto = 0;
}

Esito ArchiviDellErogante(short mostrato)
{
    const auto nnn = [](int codice) { return Vb::Format(codice, u"000"_s); };
    if (mostrato <= 0 || CodErogConnesso == mostrato)
        return {};
    if (CodErogConnesso > 0)
        return Esito::errore(u"La finestra mostra i dati dell'erogante %1, ma è aperto l'erogante %2: dati non "
                             "registrati."_s.arg(nnn(mostrato), nnn(CodErogConnesso)),
                             ErroreEroganteImpegnato);
    // None open (its opening failed after an operation): tried again, as a pick would.
    CodErogConnesso = mostrato;
    if (const Esito e = ApriConnessioniERO(-1); !e) {
        // Closing cannot fail.
        (void)ApriConnessioniERO(0);
        CodErogConnesso = 0;
        Errore errore = e.errore();
        errore.aggiungi(u"Dati non registrati."_s);
        return Esito::errore(errore);
    }
    Servizi::finestraPrincipale().ricaricaElencoEroganti();
    return {};
}

bool ScritturaConsentita(const QWidget* finestra, const QString& titolo)
{
    short mostrato = 0;
    if (FinestreDatiAperte > 0)
        for (const FinestraContata& f : std::as_const(finestreContate))
            if (finestra && f.finestra.data() == finestra)
                mostrato = f.erogante;
    const Esito e = ArchiviDellErogante(mostrato);
    if (!e)
        Servizi::messaggi().avviso(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione), titolo);
    return static_cast<bool>(e);
}

bool ConsentiAbbandono(const QString& titolo, const std::function<bool()>& salva)
{
    switch (Servizi::messaggi().domanda(u"I dati sono stati modificati.\nSalvare le modifiche?"_s,
                                        Servizi::Pulsanti::SiNoAnnulla, titolo, Servizi::Icona::Domanda)) {
    case Servizi::Risposta::Si: return salva && salva();
    case Servizi::Risposta::No: return true;
    default: return false;
    }
}

// --- Files, folders and disks --------------------------------------------------------------------------------

bool Esiste(const QString& percorso, QString* nomeFile, bool cartella)
{
    if (percorso.isEmpty())
        return false;
    const QFileInfo info(percorso);
    if (cartella)
        return info.exists() && info.isDir();
    const bool esiste = info.exists() && !info.isDir();
    if (esiste && nomeFile) {
        const qsizetype barra = std::max(percorso.lastIndexOf(u'\\'), percorso.lastIndexOf(u'/'));
        *nomeFile = percorso.mid(barra + 1);
    }
    return esiste;
}

bool EliminaFile(const QString& percorso, bool cartella)
{
    if (percorso.isEmpty())
        return !cartella;
    const QFileInfo info(percorso);
    // A link goes as a link: what it points to is never emptied nor removed.
    if (info.isSymLink())
        return QFile::remove(percorso) || !QFileInfo(percorso).isSymLink();
    if (cartella) {
        if (info.isRelative() || QDir(percorso).isRoot())
            return false;
        if (info.exists() && info.isDir())
            QDir(percorso).removeRecursively();
        return !QFileInfo::exists(percorso) || !QFileInfo(percorso).isDir();
    }
    if (info.exists() && !info.isDir()) {
        QFile file(percorso);
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        file.remove();
    }
    const QFileInfo dopo(percorso);
    return !(dopo.exists() && !dopo.isDir());
}

bool CreaCartellaSeManca(const QString& percorso)
{
    if (percorso.isEmpty())
        return false;
    const QFileInfo info(percorso);
    if (info.exists())
        return info.isDir();
    QDir padre = info.absoluteDir();
    if (!padre.exists())
        return false;
    return PermessiCondivisi::CreaCartella(padre.filePath(info.fileName()));
}

double CheckFreeSpace(const QString& cartella)
{
    if (!Esiste(cartella, nullptr, true))
        return 0.0;
    const QStorageInfo info(cartella);
    if (!info.isValid()) {
        MostraErrore(0, Errore{0, u"Disco non disponibile"_s}, u"CheckFreeSpace of Utilità"_s);
        return 0.0;
    }
    return static_cast<double>(info.bytesAvailable());
}

qint64 SpazioLiberoDisco(const QString& radice, qint64* bytesPerSettore)
{
    if (radice.isEmpty() || !QFileInfo::exists(radice))
        return 0;
    const QStorageInfo info(radice);
    if (!info.isValid() || !info.isReady())
        return 0;
    if (bytesPerSettore)
        *bytesPerSettore = info.blockSize();
    return info.bytesFree();
}

namespace {

constexpr qint64 KiB = 1024, MiB = 1024 * 1024;

QString spazio(qint64 byte, bool perEccesso)
{
    const qint64 b = std::max<qint64>(byte, 0);
    const qint64 unita = b < MiB ? KiB : MiB;
    const qint64 n = perEccesso ? (b + unita - 1) / unita : b / unita;
    return QString::number(n) + (unita == KiB ? u" KB"_s : u" MB"_s);
}

} // namespace

QString SpazioNecessario(qint64 byte) { return spazio(byte, true); }
QString SpazioLibero(qint64 byte) { return spazio(byte, false); }

// --- Italian calendar ----------------------------------------------------------------------------------------

QDate DataPasqua(short anno, bool lunedi)
{
    const int y = anno;
    const int a = y % 19, b = y / 100, c = y % 100;
    const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    const QDate pasqua(y, n / 31, (n % 31) + 1);
    return lunedi ? pasqua.addDays(1) : pasqua;
}

bool IsFestivo(const QDate& data)
{
    static const QStringList fisse = {u"01/01"_s, u"06/01"_s, u"25/04"_s, u"01/05"_s, u"02/06"_s,
                                      u"15/08"_s, u"01/11"_s, u"08/12"_s, u"25/12"_s, u"26/12"_s};
    if (!data.isValid())
        return false;
    if (fisse.contains(data.toString(u"dd/MM"_s)))
        return true;
    // San Francesco d'Assisi, a national holiday again from 2026 (Legge 151/2025).
    if (data.month() == 10 && data.day() == 4 && data.year() >= 2026)
        return true;
    const auto anno = static_cast<short>(data.year());
    return data == DataPasqua(anno, false) || data == DataPasqua(anno, true);
}
