/*
 * Reads spreadsheet workbooks into FoglioLetto maps of cell values and writes result cells back
 * into them. An .xlsx package is read with libzip and a streaming XML reader that stops at any
 * document type declaration. The package and workbook relationships lead to the sheets, the shared
 * strings and the cell formats, and the number formats decide which numbers are dates. An old
 * binary workbook is read by a helper process, which is asked once for the sheet names and then
 * once per sheet. Writing either copies the package beside itself, rewrites the sheet part and
 * adds left-aligned cell formats, or builds a new workbook with libxlsxwriter; either way the
 * finished file is read back and only then renamed over the target.
 */
#include "data/CartellaLavoro.h"

#include "platform/CausaSistema.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The largest row and column of an .xlsx sheet; addresses, rows and columns beyond them are
// refused both when reading and when writing.
constexpr int MassimoRighe = 1048576;
constexpr int MassimoColonne = 16384;

QString invalido(const QString& dettaglio) { return u"Cartella di lavoro non valida: "_s + dettaglio; }

// The old binary workbooks are read by the helper varnel-xls, in a process of its own with limits on its time
// and memory: a workbook that crashes it or runs past a limit is an error here, never harm to the program.
QString& programmaXls()
{
    // Stays empty until impostaLettoreXls names a program; while empty, the helper is looked for
    // beside the executable.
    static QString programma;
    return programma;
}
// The helper's time limit in milliseconds; impostaLettoreXls sets it back to 60000 when given 0 or
// less.
int tempoXls = 60000;

// The helper gave no answer to go by: the workbook itself was not judged.
Esito illeggibile(const QString& percorso, const QString& motivo)
{
    // The ErroreLettoreXls code lets a caller tell a helper failure from a workbook that was found
    // invalid, which comes back without that code.
    return Esito::errore(u"Impossibile leggere la cartella di lavoro '%1': %2."_s.arg(percorso, motivo),
                         CartellaLavoro::ErroreLettoreXls);
}

QString rispostaNonValida() { return u"risposta non valida del programma di lettura dei file .xls"_s; }

// The helper's answer after its header: an error when it could not be had, the library's refusal of the file.
// The wait runs an event loop (user input held back), so that the windows repaint while the helper works.
Risultato<QByteArray> chiediXls(const QString& percorso, const QStringList& argomenti)
{
    const QString programma = programmaXls().isEmpty()
                                  ? QDir(QCoreApplication::applicationDirPath()).filePath(u"varnel-xls"_s)
                                  : programmaXls();
    QProcess figlio;
    // Nothing is kept of the helper's error output, and its input is empty.
    figlio.setStandardErrorFile(QProcess::nullDevice());
    figlio.setStandardInputFile(QProcess::nullDevice());
    QEventLoop attesa;
    QTimer limite;
    limite.setSingleShot(true);
    bool scaduto = false;
    // The loop ends on the first of three events: the helper finishes, it fails to start, or the
    // timer runs out.
    QObject::connect(&figlio, &QProcess::finished, &attesa, &QEventLoop::quit);
    QObject::connect(&figlio, &QProcess::errorOccurred, &attesa, [&](QProcess::ProcessError errore) {
        if (errore == QProcess::FailedToStart)
            attesa.quit();
    });
    QObject::connect(&limite, &QTimer::timeout, &attesa, [&] {
        scaduto = true;
        attesa.quit();
    });
    figlio.start(programma, argomenti, QIODevice::ReadOnly);
    limite.start(tempoXls);
    // When the start has already failed there is nothing to wait for, so the loop is skipped; a
    // failure reported later ends the loop through errorOccurred.
    if (figlio.error() != QProcess::FailedToStart)
        attesa.exec(QEventLoop::ExcludeUserInputEvents);
    limite.stop();
    // A program that is not found and one that cannot be started are told apart only by whether
    // the program file exists.
    if (figlio.error() == QProcess::FailedToStart)
        return illeggibile(percorso, QFileInfo::exists(programma)
                                         ? u"programma di lettura dei file .xls non avviabile"_s
                                         : u"programma di lettura dei file .xls non trovato"_s);
    // After a timeout the helper is killed and waited for before returning. The seconds in the
    // message are rounded up, with 1 as the minimum: 1500 ms shows 2 s and 200 ms shows 1 s.
    if (scaduto) {
        figlio.kill();
        figlio.waitForFinished();
        return illeggibile(percorso, u"programma di lettura dei file .xls fermato, tempo scaduto (%1 s)"_s.arg(
                                         std::max(1, (tempoXls + 999) / 1000)));
    }
    const QByteArray risposta = figlio.readAllStandardOutput();
    // A crash or a kill counts as an interruption, whatever output came before it.
    if (figlio.exitStatus() != QProcess::NormalExit)
        return illeggibile(percorso, u"programma di lettura dei file .xls interrotto"_s);
    // A usable answer needs exit code 0, then the five bytes VXLS1 and a status byte; anything
    // shorter or different gives no answer.
    if (figlio.exitCode() != 0 || !risposta.startsWith("VXLS1") || risposta.size() < 6)
        return illeggibile(percorso, rispostaNonValida());
    // A non-zero status byte means the helper read the workbook and refused it, so the error is an
    // invalid workbook and carries no helper error code.
    if (risposta.at(5) != 0)
        return Esito::errore(invalido(u"file .xls illeggibile"_s));
    return risposta.mid(6);
}

// --- Cell addresses -------------------------------------------------------------------------------------------

// "AB12" -> row 12, column 28; false when the text is no address within the sheet's limits.
bool LeggiIndirizzo(QStringView testo, IndirizzoCella& cella)
{
    int i = 0;
    int colonna = 0;
    // The letters form a bijective base-26 number (A=1 … Z=26, AA=27). The limit is checked at
    // each step, so a long run of letters cannot overflow: XFD is 16384 and XFE already fails.
    // Only ASCII letters and digits count.
    while (i < testo.size() && testo[i].isLetter() && testo[i].unicode() < 128) {
        colonna = colonna * 26 + (testo[i].toUpper().unicode() - u'A' + 1);
        if (colonna > MassimoColonne)
            return false;
        ++i;
    }
    int riga = 0;
    const int inizioRiga = i;
    while (i < testo.size() && testo[i].isDigit() && testo[i].unicode() < 128) {
        riga = riga * 10 + (testo[i].unicode() - u'0');
        if (riga > MassimoRighe)
            return false;
        ++i;
    }
    // Refused: trailing characters (a $ or a range), no letters, no digits, or row 0; '1A' fails
    // too because the letters must come first.
    if (i != testo.size() || colonna == 0 || i == inizioRiga || riga == 0)
        return false;
    cella = {riga, colonna};
    return true;
}

QString Indirizzo(int riga, int colonna) { return LettereColonna(colonna) + QString::number(riga); }

// --- Package parts -------------------------------------------------------------------------------------------

struct ZipLettura {
    // Discards the archive on every way out of a read, so an archive opened read-only is never
    // written back.
    zip_t* zip = nullptr;
    ~ZipLettura()
    {
        if (zip)
            zip_discard(zip);
    }
};

// A part of the package, uncompressed, no larger than the cap. Part names are compared without case, as the
// package format wants.
Risultato<QByteArray> LeggiParte(zip_t* zip, const QString& nome)
{
    const zip_int64_t indice = zip_name_locate(zip, nome.toUtf8().constData(), ZIP_FL_NOCASE);
    if (indice < 0)
        return Esito::errore(invalido(u"manca la parte "_s + nome));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, zip_uint64_t(indice), 0, &stat) != 0)
        return Esito::errore(invalido(nome));
    // The declared size is checked first, so an oversized part is refused before anything is
    // decompressed.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(CartellaLavoro::MassimoParte))
        return Esito::errore(invalido(u"la parte "_s + nome + u" è troppo grande"_s));
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(indice), 0);
    if (!file)
        return Esito::errore(invalido(nome));
    QByteArray dati;
    // Reads the decompressing stream in 64 KiB blocks; each block is appended only after the cap
    // check.
    char blocco[65536];
    for (;;) {
        const zip_int64_t letti = zip_fread(file, blocco, sizeof blocco);
        if (letti < 0) {
            zip_fclose(file);
            return Esito::errore(invalido(nome));
        }
        if (letti == 0)
            break;
        // The declared size is not trusted: the cap holds for what really comes out.
        if (dati.size() + letti > CartellaLavoro::MassimoParte) {
            zip_fclose(file);
            return Esito::errore(invalido(u"la parte "_s + nome + u" è troppo grande"_s));
        }
        dati.append(blocco, qsizetype(letti));
    }
    zip_fclose(file);
    return dati;
}

// The local name of an element whatever its prefix, also with namespace processing off.
QStringView Locale(const QXmlStreamReader& x)
{
    const QStringView q = x.qualifiedName();
    const qsizetype dp = q.indexOf(u':');
    return dp < 0 ? q : q.mid(dp + 1);
}

// One step of a reader of outside XML: false at the end, on an error and on a document type declaration, which
// is refused (no entity of any kind is ever expanded).
bool Avanza(QXmlStreamReader& x, bool& dtd)
{
    if (x.atEnd())
        return false;
    const auto token = x.readNext();
    if (token == QXmlStreamReader::DTD) {
        dtd = true;
        return false;
    }
    return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
}

Esito EsitoXml(const QXmlStreamReader& x, bool dtd, const QString& parte)
{
    // The declaration is checked first because Avanza stops on it without the reader recording an
    // error of its own.
    if (dtd)
        return Esito::errore(invalido(u"dichiarazione di tipo di documento in "_s + parte));
    // Said where the part stops being well-formed: the reader's own text is English.
    if (x.hasError())
        return Esito::errore(invalido(u"%1: contenuto XML non valido alla riga %2, colonna %3"_s.arg(parte)
                                          .arg(x.lineNumber())
                                          .arg(x.columnNumber())));
    return {};
}

// The text of a run of rich text (a shared string, an inline string): every <t> but those of phonetic runs.
QString TestoRicco(QXmlStreamReader& x, bool& dtd)
{
    // Called on the start tag of the run's element (si or is). Reading stops at the end tag with
    // the same qualified name, so the texts of several rich-text runs are joined in order.
    const QString fine = x.qualifiedName().toString();
    QString testo;
    while (Avanza(x, dtd)) {
        if (x.isEndElement() && x.qualifiedName() == fine)
            break;
        if (x.isStartElement()) {
            if (Locale(x) == u"t")
                testo += x.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (Locale(x) == u"rPh")
                x.skipCurrentElement();
        }
    }
    return testo;
}

struct Relazione {
    QString tipo;
    QString destinazione;   // the part's name inside the package, without a leading "/"
};

// The folder of a part, with its final slash: 'xl/workbook.xml' gives 'xl/', and a name without a
// slash gives ''.
QString CartellaDi(const QString& parte)
{
    const qsizetype barra = parte.lastIndexOf(u'/');
    return barra < 0 ? QString() : parte.left(barra + 1);
}

// The relationships of 'xl/workbook.xml' are in 'xl/_rels/workbook.xml.rels'; the empty name of
// the package itself gives '_rels/.rels'.
QString RelazioniDi(const QString& parte)
{
    return CartellaDi(parte) + u"_rels/"_s + parte.mid(CartellaDi(parte).size()) + u".rels"_s;
}

Risultato<QHash<QString, Relazione>> LeggiRelazioni(zip_t* zip, const QString& parteOrigine)
{
    const QString nome = RelazioniDi(parteOrigine);
    auto dati = LeggiParte(zip, nome);
    if (!dati)
        return dati.esito();
    QHash<QString, Relazione> relazioni;
    QXmlStreamReader x(*dati);
    bool dtd = false;
    while (Avanza(x, dtd)) {
        if (!x.isStartElement() || Locale(x) != u"Relationship")
            continue;
        const auto a = x.attributes();
        // Links outside the package are never followed.
        if (a.value(u"TargetMode"_s) == u"External")
            continue;
        QString dest = a.value(u"Target"_s).toString();
        // A target that starts with '/' counts from the package root, and any other from the
        // source part's folder: 'worksheets/sheet1.xml' seen from 'xl/workbook.xml' becomes
        // 'xl/worksheets/sheet1.xml'. A target that still climbs above the root after cleaning is
        // dropped.
        dest = dest.startsWith(u'/') ? dest.mid(1) : CartellaDi(parteOrigine) + dest;
        dest = QDir::cleanPath(dest);
        if (dest.startsWith(u"../"_s) || dest == u".."_s)
            continue;
        // Keyed by Id; when an Id repeats, the last one is kept.
        relazioni.insert(a.value(u"Id"_s).toString(), {a.value(u"Type"_s).toString(), dest});
    }
    if (auto e = EsitoXml(x, dtd, nome); !e)
        return e;
    return relazioni;
}

// Only the last segment of the type URI is compared, so '…/relationships/worksheet' matches
// 'worksheet' whatever namespace comes before it.
bool DiTipo(const Relazione& r, QStringView tipo) { return r.tipo.endsWith(u'/' + tipo.toString()); }

// --- Dates ---------------------------------------------------------------------------------------------------------

// A number format that shows a date: the built-in ones 14 to 22, or a code of days, months and years (outside
// quoted text, escapes and bracketed parts; "m" alone counts only without hours and seconds).
bool FormatoData(int id, const QString& codice)
{
    // The built-in ids 14 to 22 need no code. Any other id takes its code from the numFmt
    // elements; an id that has none gets an empty code and so is no date.
    if (id >= 14 && id <= 22)
        return true;
    bool d = false, m = false, y = false, h = false, s = false;
    for (qsizetype i = 0; i < codice.size(); ++i) {
        const QChar c = codice[i].toLower();
        // Only the first section of the code counts.
        if (c == u';')
            break;
        if (c == u'"') {
            i = codice.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'[') {
            i = codice.indexOf(u']', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'd') {
            d = true;
        } else if (c == u'm') {
            m = true;
        } else if (c == u'y') {
            y = true;
        } else if (c == u'h') {
            h = true;
        } else if (c == u's') {
            s = true;
        }
    }
    // 'dd/mm/yyyy' and 'mmm' count as dates. 'hh:mm' and 'mm:ss' do not, because their m stands
    // for minutes; '0.00' has none of these letters.
    return d || y || (m && !h && !s);
}

// A serial day number of the workbook as the date it shows. In the 1900 system day 60 is the 29th of February
// 1900 that never was (Excel keeps it for an old compatibility); it is shown as the 28th.
Valore DaSeriale(double n, bool data1904)
{
    // A value outside the range of serials taken as dates, or one that is not finite, stays a
    // number.
    if (!std::isfinite(n) || n < 0 || n > 2958466)
        return n;
    double giorni = std::floor(n);
    const double frazione = n - giorni;
    QDate data;
    // In the 1904 system, day 0 is 1 January 1904. In the 1900 system, days 1 to 59 count from 31
    // December 1899 (day 1 is 1 January 1900). Days from 61 on count from 30 December 1899, which
    // steps over the phantom day (day 61 is 1 March 1900), and day 0 falls on 30 December 1899.
    if (data1904)
        data = QDate(1904, 1, 1).addDays(qint64(giorni));
    else if (giorni >= 61 || giorni < 1)
        data = QDate(1899, 12, 30).addDays(qint64(giorni));
    else if (giorni == 60)
        data = QDate(1900, 2, 28);
    else
        data = QDate(1899, 12, 31).addDays(qint64(giorni));
    // The fraction of the day becomes milliseconds, rounded: 0.5 is 12:00. A whole number stays a
    // plain date.
    const qint64 ms = qint64(std::llround(frazione * 86400000.0));
    if (ms == 0)
        return data;
    return QDateTime(data, QTime(0, 0)).addMSecs(ms);
}

} // namespace

// --- Column letters ------------------------------------------------------------------------------------------------

int NumeroColonna(const QString& lettere)
{
    // Only ASCII letters are let through; the check keeps a text such as 'A1' from passing as the
    // address 'A11'. The letters are then read as the address of their row 1, so 'AB' gives 28,
    // and an empty text or one past XFD gives 0.
    for (const QChar c : lettere)
        if (!(c.isLetter() && c.unicode() < 128))
            return 0;
    IndirizzoCella c;
    return LeggiIndirizzo(QString(lettere + u'1'), c) ? c.colonna : 0;
}

QString LettereColonna(int colonna)
{
    // The inverse, in bijective base 26. For 28, (28-1)%26 = 1 puts 'B' and (28-1)/26 = 1 is left;
    // then (1-1)%26 = 0 puts 'A' in front, giving 'AB'. A column of 0 or less gives ''.
    QString lettere;
    while (colonna > 0) {
        const int resto = (colonna - 1) % 26;
        lettere.prepend(QChar(u'A' + resto));
        colonna = (colonna - 1) / 26;
    }
    return lettere;
}

// --- FoglioLetto ---------------------------------------------------------------------------------------------------

Valore FoglioLetto::valore(int riga, int colonna) const { return celle_.value(chiave(riga, colonna)); }

void FoglioLetto::imposta(int riga, int colonna, const Valore& valore)
{
    // Only present values are stored, and setting an absent value clears the cell, so the map
    // holds only cells that have values.
    if (valore.presente())
        celle_.insert(chiave(riga, colonna), valore);
    else
        celle_.remove(chiave(riga, colonna));
}

QList<IndirizzoCella> FoglioLetto::celle() const
{
    QList<IndirizzoCella> out;
    out.reserve(celle_.size());
    for (auto it = celle_.cbegin(); it != celle_.cend(); ++it)
        out.append({int(it.key() >> 32), int(it.key() & 0xFFFFFFFFu)});
    return out;
}

// --- The .xlsx package ---------------------------------------------------------------------------------------------

struct CartellaLavoro::Xlsx {
    // partiFogli is filled together with the names that leggi appends, so the same index names the
    // same sheet in both.
    QStringList partiFogli;     // the sheets' parts, in workbook order
    QString parteStili;         // empty when the package has none
    QStringList condivise;      // the shared strings
    // Indexed by a cell's s attribute, one entry per xf element of cellXfs, in order.
    std::vector<bool> xfData;   // per cell format: shows a date
    bool data1904 = false;

    static Risultato<std::unique_ptr<Xlsx>> leggi(zip_t* zip, QStringList& nomi);
    Risultato<FoglioLetto> leggiFoglio(zip_t* zip, int indice, const QString& nome) const;
};

Risultato<std::unique_ptr<CartellaLavoro::Xlsx>> CartellaLavoro::Xlsx::leggi(zip_t* zip, QStringList& nomi)
{
    auto pacchetto = std::make_unique<Xlsx>();
    // The package's own relationships (_rels/.rels) name the workbook part; when several
    // officeDocument relationships exist, the last one wins.
    auto radice = LeggiRelazioni(zip, QString());
    if (!radice)
        return radice.esito();
    QString parteCartella;
    for (const auto& r : *radice)
        if (DiTipo(r, u"officeDocument"))
            parteCartella = r.destinazione;
    if (parteCartella.isEmpty())
        return Esito::errore(invalido(u"nessuna cartella di lavoro nel pacchetto"_s));
    auto relazioni = LeggiRelazioni(zip, parteCartella);
    if (!relazioni)
        return relazioni.esito();
    QString parteCondivise;
    // Shared strings and styles are both optional, and both are found through the workbook's
    // relationships rather than by fixed names.
    for (const auto& r : *relazioni) {
        if (DiTipo(r, u"sharedStrings"))
            parteCondivise = r.destinazione;
        else if (DiTipo(r, u"styles"))
            pacchetto->parteStili = r.destinazione;
    }

    auto dati = LeggiParte(zip, parteCartella);
    if (!dati)
        return dati.esito();
    {
        QXmlStreamReader x(*dati);
        bool dtd = false;
        while (Avanza(x, dtd)) {
            if (!x.isStartElement())
                continue;
            if (Locale(x) == u"workbookPr") {
                const auto v = x.attributes().value(u"date1904"_s);
                // date1904 decides how every date serial of the workbook becomes a date.
                pacchetto->data1904 = v == u"1" || v == u"true";
            } else if (Locale(x) == u"sheet") {
                QString id;
                // The sheet's relationship id is the attribute whose local name is id and which
                // sits in a namespace; an id attribute without a namespace does not count.
                for (const auto& a : x.attributes())
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                const auto r = relazioni->constFind(id);
                // Chart sheets and dialog sheets are not worksheets.
                if (r == relazioni->cend() || !DiTipo(*r, u"worksheet"))
                    continue;
                // Names and parts are appended together, so fogli_ and partiFogli keep the same
                // index for the same sheet.
                nomi.append(x.attributes().value(u"name"_s).toString());
                pacchetto->partiFogli.append(r->destinazione);
            }
        }
        if (auto e = EsitoXml(x, dtd, parteCartella); !e)
            return e;
    }

    if (!parteCondivise.isEmpty()) {
        auto condivise = LeggiParte(zip, parteCondivise);
        if (!condivise)
            return condivise.esito();
        QXmlStreamReader x(*condivise);
        bool dtd = false;
        while (Avanza(x, dtd))
            if (x.isStartElement() && Locale(x) == u"si")
                pacchetto->condivise.append(TestoRicco(x, dtd));
        if (auto e = EsitoXml(x, dtd, parteCondivise); !e)
            return e;
    }

    if (!pacchetto->parteStili.isEmpty()) {
        auto stili = LeggiParte(zip, pacchetto->parteStili);
        if (!stili)
            return stili.esito();
        QXmlStreamReader x(*stili);
        bool dtd = false;
        QHash<int, QString> formati;
        bool inXf = false;
        while (Avanza(x, dtd)) {
            if (x.isStartElement()) {
                // Custom number formats are collected as they are met. Each xf inside cellXfs adds
                // one flag, and xf elements elsewhere add none, so the flags follow the cells' s
                // indices.
                if (Locale(x) == u"numFmt")
                    formati.insert(x.attributes().value(u"numFmtId"_s).toInt(),
                                   x.attributes().value(u"formatCode"_s).toString());
                else if (Locale(x) == u"cellXfs")
                    inXf = true;
                else if (inXf && Locale(x) == u"xf") {
                    const int id = x.attributes().value(u"numFmtId"_s).toInt();
                    pacchetto->xfData.push_back(FormatoData(id, formati.value(id)));
                }
            } else if (x.isEndElement() && Locale(x) == u"cellXfs") {
                inXf = false;
            }
        }
        if (auto e = EsitoXml(x, dtd, pacchetto->parteStili); !e)
            return e;
    }
    return pacchetto;
}

Risultato<FoglioLetto> CartellaLavoro::Xlsx::leggiFoglio(zip_t* zip, int indice, const QString& nome) const
{
    // The caller has already checked the index.
    const QString parte = partiFogli.value(indice);
    auto dati = LeggiParte(zip, parte);
    if (!dati)
        return dati.esito();
    FoglioLetto foglio;
    foglio.nome = nome;
    QXmlStreamReader x(*dati);
    bool dtd = false;
    int riga = 0;
    int colonna = 0;
    bool fuoriLimiti = false;
    while (Avanza(x, dtd)) {
        if (!x.isStartElement())
            continue;
        const QStringView n = Locale(x);
        // The end of the dimension range can only raise the last row; a sheet whose cells stop
        // earlier keeps the declared row.
        if (n == u"dimension") {
            const QStringView ref = x.attributes().value(u"ref"_s);
            IndirizzoCella fine;
            if (LeggiIndirizzo(ref.mid(ref.lastIndexOf(u':') + 1), fine))
                foglio.ultimaRiga = std::max(foglio.ultimaRiga, fine.riga);
        } else if (n == u"row") {
            bool ok = false;
            const int r = x.attributes().value(u"r"_s).toInt(&ok);
            // A row without a readable r follows the previous row, and its column count restarts.
            // A row outside 1 to 1048576 makes the whole sheet refused.
            riga = ok ? r : riga + 1;
            colonna = 0;
            if (riga < 1 || riga > MassimoRighe) {
                fuoriLimiti = true;
                break;
            }
        } else if (n == u"c") {
            const auto a = x.attributes();
            // A cell without r takes the next column of the current row (row 1 before any row
            // element); an r that is not a valid address makes the sheet refused.
            IndirizzoCella cella{std::max(riga, 1), colonna + 1};
            if (a.hasAttribute(u"r"_s) && !LeggiIndirizzo(a.value(u"r"_s), cella)) {
                fuoriLimiti = true;
                break;
            }
            // Needed for the implied column, which LeggiIndirizzo has not checked.
            if (cella.colonna > MassimoColonne) {
                fuoriLimiti = true;
                break;
            }
            colonna = cella.colonna;
            foglio.ultimaRiga = std::max(foglio.ultimaRiga, cella.riga);
            const QString tipo = a.value(u"t"_s).toString();
            const int stile = a.value(u"s"_s).toInt();
            QString v;
            QString inLinea;
            bool conV = false;
            bool conIs = false;
            // Reads the cell's children up to its end tag. Only the value and the inline text are
            // kept; anything else, formulas included, is skipped, so a formula cell gives its
            // stored result.
            while (Avanza(x, dtd)) {
                if (x.isEndElement() && Locale(x) == u"c")
                    break;
                if (!x.isStartElement())
                    continue;
                if (Locale(x) == u"v") {
                    v = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    conV = true;
                } else if (Locale(x) == u"is") {
                    inLinea = TestoRicco(x, dtd);
                    conIs = true;
                } else {
                    x.skipCurrentElement();
                }
            }
            Valore valore;
            // An inline string prefers its is text to a v; with neither, the cell has no value.
            if (tipo == u"inlineStr") {
                if (conIs || conV)
                    valore = conIs ? inLinea : v;
            } else if (!conV) {
                // a cell with only a style: no value
            } else if (tipo == u"s") {
                bool ok = false;
                const int i = v.trimmed().toInt(&ok);
                // An index outside the shared strings makes the whole sheet invalid; the cell is
                // not just left empty.
                if (!ok || i < 0 || i >= condivise.size())
                    return Esito::errore(invalido(u"stringa condivisa inesistente in "_s + parte));
                valore = condivise.at(i);
            } else if (tipo == u"str" || tipo == u"e") {
                valore = v;
            } else if (tipo == u"b") {
                valore = v.trimmed() == u"1" || v.trimmed() == u"true";
            } else if (tipo == u"d") {
                // An ISO date-time at midnight becomes a plain date; text that is not a date-time
                // is tried as a date alone.
                const QDateTime dt = QDateTime::fromString(v.trimmed(), Qt::ISODate);
                if (dt.isValid())
                    valore = dt.time() == QTime(0, 0) ? Valore(dt.date()) : Valore(dt);
                else
                    valore = QDate::fromString(v.trimmed(), Qt::ISODate);
            } else {
                bool ok = false;
                const double numero = v.trimmed().toDouble(&ok);
                if (!ok)
                    return Esito::errore(invalido(u"numero non valido in "_s + parte));
                // A number is a date only when its s index names a cell format flagged as a date;
                // an s beyond the list, or a package without styles, leaves it a number.
                const bool data = stile >= 0 && size_t(stile) < xfData.size() && xfData[size_t(stile)];
                valore = data ? DaSeriale(numero, data1904) : Valore(numero);
            }
            if (valore.presente())
                foglio.imposta(cella.riga, cella.colonna, valore);
        }
    }
    // A cell or row outside the sheet's limits makes the sheet refused, even though the cells
    // before it were already read.
    if (fuoriLimiti)
        return Esito::errore(invalido(u"cella fuori dai limiti del foglio in "_s + parte));
    if (auto e = EsitoXml(x, dtd, parte); !e)
        return e;
    return foglio;
}

// --- CartellaLavoro ------------------------------------------------------------------------------------------------

CartellaLavoro::~CartellaLavoro() = default;

void CartellaLavoro::impostaLettoreXls(const QString& programma, int millisecondi)
{
    // Takes effect for every later call of chiediXls.
    programmaXls() = programma;
    tempoXls = millisecondi > 0 ? millisecondi : 60000;
}

Risultato<std::shared_ptr<CartellaLavoro>> CartellaLavoro::apri(const QString& percorso)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        return Esito::errore(u"Impossibile aprire il file "_s + percorso);
    // Eight bytes are enough to tell the two signatures apart.
    const QByteArray firma = file.read(8);
    file.close();

    std::shared_ptr<CartellaLavoro> cartella(new CartellaLavoro);
    cartella->percorso_ = percorso;
    const QByteArray percorsoLocale = QFile::encodeName(percorso);
    // A zip package is taken as .xlsx. Its structure is read now and the archive is closed again;
    // leggiFoglio opens it anew for each sheet.
    if (firma.startsWith("PK")) {
        cartella->formato_ = Formato::Xlsx;
        ZipLettura zip;
        int errore = 0;
        zip.zip = zip_open(percorsoLocale.constData(), ZIP_RDONLY, &errore);
        if (!zip.zip)
            return Esito::errore(invalido(u"non è un pacchetto zip"_s));
        auto pacchetto = Xlsx::leggi(zip.zip, cartella->fogli_);
        if (!pacchetto)
            return pacchetto.esito();
        cartella->xlsx_ = std::move(*pacchetto);
        return cartella;
    }
    // The eight-byte signature of Formato::Xls. The helper is asked for the sheet names, which
    // come back as a QDataStream string list.
    if (firma == QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        cartella->formato_ = Formato::Xls;
        auto risposta = chiediXls(percorso, {u"nomi"_s, percorso});
        if (!risposta)
            return risposta.esito();
        QDataStream s(*risposta);
        // The stream version is fixed, so the bytes are decoded the same way whatever this build's
        // default is.
        s.setVersion(QDataStream::Qt_6_4);
        s >> cartella->fogli_;
        if (s.status() != QDataStream::Ok)
            return illeggibile(percorso, rispostaNonValida());
        return cartella;
    }
    return Esito::errore(invalido(u"formato sconosciuto"_s));
}

Risultato<FoglioLetto> CartellaLavoro::leggiFoglio(int indice) const
{
    // Checked here because both Xlsx::leggiFoglio and the code that reads the helper's answer rely
    // on a valid index.
    if (indice < 0 || indice >= fogli_.size())
        return Esito::errore(invalido(u"foglio inesistente"_s));
    const QByteArray percorsoLocale = QFile::encodeName(percorso_);
    if (formato_ == Formato::Xlsx) {
        ZipLettura zip;
        int errore = 0;
        zip.zip = zip_open(percorsoLocale.constData(), ZIP_RDONLY, &errore);
        if (!zip.zip)
            return Esito::errore(invalido(u"non è un pacchetto zip"_s));
        return xlsx_->leggiFoglio(zip.zip, indice, fogli_.at(indice));
    }

    // The helper's answer holds the row count, the cell count, then per cell its row (32 bits),
    // column (16 bits), a type byte and the value. Type 1 carries a double; any other type carries
    // a string, read as text (2), a date (3) or a date-time (4), and other types give no value.
    auto risposta = chiediXls(percorso_, {u"foglio"_s, percorso_, QString::number(indice)});
    if (!risposta)
        return risposta.esito();
    QDataStream s(*risposta);
    s.setVersion(QDataStream::Qt_6_4);
    FoglioLetto foglio;
    foglio.nome = fogli_.at(indice);
    quint32 righe = 0, quante = 0;
    s >> righe >> quante;
    // The declared rows are capped at 1 << 20, which equals MassimoRighe, so ultimaRiga never
    // passes a sheet's limit.
    foglio.ultimaRiga = int(std::min<quint32>(righe, 1u << 20));
    for (quint32 i = 0; i < quante && s.status() == QDataStream::Ok; ++i) {
        quint32 riga = 0;
        quint16 colonna = 0;
        quint8 tipo = 0;
        s >> riga >> colonna >> tipo;
        Valore valore;
        if (tipo == 1) {
            double numero = 0;
            s >> numero;
            valore = numero;
        } else {
            QString testo;
            s >> testo;
            if (tipo == 2) {
                valore = testo;
            } else if (tipo == 3) {
                valore = QDate::fromString(testo, u"yyyy-MM-dd"_s);
            } else if (tipo == 4) {
                const QDateTime dt = QDateTime::fromString(testo, u"yyyy-MM-dd HH:mm:ss"_s);
                valore = dt.time() == QTime(0, 0) ? Valore(dt.date()) : Valore(dt);
            }
        }
        // A cell with row 0, a row past the declared count, or column 0 ends the reading; the
        // cells before it are kept and the sheet is returned.
        if (riga == 0 || riga > righe || colonna == 0)
            break;
        if (valore.presente())
            foglio.imposta(int(riga), int(colonna), valore);
    }
    // A stream that ran out or broke anywhere makes the answer invalid.
    if (s.status() != QDataStream::Ok)
        return illeggibile(percorso_, rispostaNonValida());
    return foglio;
}

// --- Writing back into an .xlsx ------------------------------------------------------------------------------------

namespace {

// The start of the reader's element as it stands, less the attributes `salta` names.
void ScriviInizio(const QXmlStreamReader& x, QXmlStreamWriter& w, const QList<QStringView>& salta = {})
{
    // Written by qualified name, so with namespace processing off the prefix passes through
    // unchanged. Namespace declarations come first as xmlns attributes, then every attribute that
    // salta does not name.
    w.writeStartElement(x.qualifiedName().toString());
    for (const auto& d : x.namespaceDeclarations())
        w.writeAttribute(d.prefix().isEmpty() ? u"xmlns"_s : u"xmlns:"_s + d.prefix().toString(),
                         d.namespaceUri().toString());
    for (const auto& a : x.attributes())
        if (!salta.contains(a.qualifiedName()))
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// A copy of XML that keeps every token as it is: the reader runs without namespace processing, so prefixes
// and namespace declarations pass through as written.
void CopiaToken(const QXmlStreamReader& x, QXmlStreamWriter& w)
{
    // The document declaration is written again with its version (1.0 when it had none) and its
    // standalone flag. Any other token kind is dropped; a DTD never reaches this point because
    // Avanza stops at it.
    switch (x.tokenType()) {
    case QXmlStreamReader::StartDocument:
        w.writeStartDocument(x.documentVersion().isEmpty() ? u"1.0"_s : x.documentVersion().toString(),
                             x.isStandaloneDocument());
        break;
    case QXmlStreamReader::EndDocument: w.writeEndDocument(); break;
    case QXmlStreamReader::StartElement: ScriviInizio(x, w); break;
    case QXmlStreamReader::EndElement: w.writeEndElement(); break;
    case QXmlStreamReader::Characters:
        if (x.isCDATA())
            w.writeCDATA(x.text().toString());
        else
            w.writeCharacters(x.text().toString());
        break;
    case QXmlStreamReader::Comment: w.writeComment(x.text().toString()); break;
    case QXmlStreamReader::ProcessingInstruction:
        w.writeProcessingInstruction(x.processingInstructionTarget().toString(),
                                     x.processingInstructionData().toString());
        break;
    default: break;
    }
}

// A cell format of the styles part, as far as the left-aligned copies need it.
struct Xf {
    // The xf element's own attributes, then those of its alignment child and of its protection
    // child; conProtezione tells a protection element without attributes apart from no protection
    // element.
    QXmlStreamAttributes attributi;
    QXmlStreamAttributes allineamento;
    QXmlStreamAttributes protezione;
    bool conProtezione = false;
};

QString ChiaveAttributi(const QXmlStreamAttributes& attributi)
{
    // Sorted 'name=value' pairs, so attribute order never matters: b=2 a=1 and a=1 b=2 give the
    // same key.
    QStringList parti;
    for (const auto& a : attributi)
        parti << a.qualifiedName().toString() + u'=' + a.value().toString();
    parti.sort();
    return parti.join(u' ');
}

QString ChiaveXf(const Xf& xf)
{
    // '-' stands for no protection element, so it differs from an empty one, which gives an empty
    // text.
    return ChiaveAttributi(xf.attributi) + u'|' + ChiaveAttributi(xf.allineamento) + u'|'
           + (xf.conProtezione ? ChiaveAttributi(xf.protezione) : u"-"_s);
}

// The cell formats of the workbook and the left-aligned, not wrapped copies the result cells need. A format
// that is already so, or a copy made by an earlier run, is used again: writing the same results twice gives
// the same workbook.
class FormatiAllineati {
public:
    // Only xf elements inside cellXfs count, and each alignment or protection goes to the xf read
    // last. Namespace processing is off, as in the writers below.
    static Risultato<FormatiAllineati> leggi(const QByteArray& stili, const QString& parte)
    {
        FormatiAllineati f;
        QXmlStreamReader x(stili);
        x.setNamespaceProcessing(false);
        bool dtd = false;
        bool inXf = false;
        while (Avanza(x, dtd)) {
            if (x.isStartElement()) {
                if (Locale(x) == u"cellXfs")
                    inXf = true;
                else if (inXf && Locale(x) == u"xf")
                    f.esistenti_.push_back({x.attributes(), {}, {}, false});
                else if (inXf && Locale(x) == u"alignment" && !f.esistenti_.empty())
                    f.esistenti_.back().allineamento = x.attributes();
                else if (inXf && Locale(x) == u"protection" && !f.esistenti_.empty()) {
                    f.esistenti_.back().protezione = x.attributes();
                    f.esistenti_.back().conProtezione = true;
                }
            } else if (x.isEndElement() && Locale(x) == u"cellXfs") {
                inXf = false;
            }
        }
        if (auto e = EsitoXml(x, dtd, parte); !e)
            return e;
        // Each format can be found by its key; among identical formats, the last index is kept.
        for (size_t i = 0; i < f.esistenti_.size(); ++i)
            f.indici_.insert(ChiaveXf(f.esistenti_[i]), int(i));
        return f;
    }

    int quanti() const { return int(esistenti_.size()); }
    const std::vector<Xf>& nuovi() const { return nuovi_; }

    // The format to give a cell whose format is `base`.
    int allineato(int base)
    {
        // The base is an existing format, a copy added during this run (indices from quanti() on),
        // or, for any other number, an empty format.
        const Xf xf = base >= 0 && size_t(base) < esistenti_.size()                 ? esistenti_[size_t(base)]
                      : base >= quanti() && size_t(base - quanti()) < nuovi_.size() ? nuovi_[size_t(base - quanti())]
                                                                                    : Xf{};
        const auto a = xf.allineamento;
        // A base that is already left-aligned with wrapping off is used as it is, and nothing is
        // added.
        if (a.value(u"horizontal"_s) == u"left"
            && (!a.hasAttribute(u"wrapText"_s) || a.value(u"wrapText"_s) == u"0" || a.value(u"wrapText"_s) == u"false"))
            return base;
        // The copy keeps every attribute of the base but sets applyAlignment=1, horizontal=left
        // and wrapText=0; the other alignment attributes and the protection stay as they are.
        Xf copia;
        for (const auto& at : xf.attributi)
            if (at.qualifiedName() != u"applyAlignment")
                copia.attributi.append(at);
        copia.attributi.append(u"applyAlignment"_s, u"1"_s);
        copia.allineamento.append(u"horizontal"_s, u"left"_s);
        for (const auto& at : a)
            if (at.qualifiedName() != u"horizontal" && at.qualifiedName() != u"wrapText")
                copia.allineamento.append(at);
        copia.allineamento.append(u"wrapText"_s, u"0"_s);
        copia.protezione = xf.protezione;
        copia.conProtezione = xf.conProtezione;
        const QString chiave = ChiaveXf(copia);
        // A format with the same key that is already in the workbook, from an earlier run for
        // instance, is used again instead of adding another.
        if (auto it = indici_.constFind(chiave); it != indici_.cend())
            return *it;
        // New formats are numbered after the existing ones: with 10 formats, the first copy is 10
        // and the next is 11.
        const int indice = quanti() + int(nuovi_.size());
        nuovi_.push_back(copia);
        indici_.insert(chiave, indice);
        return indice;
    }

private:
    // esistenti_ holds the workbook's formats in order, nuovi_ the copies still to be added to the
    // styles part, and indici_ maps a format's key to its index in either list.
    std::vector<Xf> esistenti_;
    std::vector<Xf> nuovi_;
    QHash<QString, int> indici_;
};

// Rewrites the sheet's XML with the result cells in place; without `formati` (a package without styles) the
// cells keep their format.
Risultato<QByteArray> RiscriviFoglio(const QByteArray& origine, const QList<CellaRisultato>& celle,
                                     FormatiAllineati* formati, const QString& parte)
{
    // Result cells by row and then by column, both in ascending order; a cell named twice keeps
    // its last entry. The largest row and column also widen the dimension.
    QMap<int, QMap<int, CellaRisultato>> daScrivere;
    int maxRiga = 0, maxColonna = 0;
    for (const auto& c : celle) {
        daScrivere[c.riga][c.colonna] = c;
        maxRiga = std::max(maxRiga, c.riga);
        maxColonna = std::max(maxColonna, c.colonna);
    }

    QByteArray out;
    // The style of each column that a col element gives one.
    QMap<int, int> stiliColonne;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    QXmlStreamReader x(origine);
    x.setNamespaceProcessing(false);
    bool dtd = false;
    QString prefisso;
    int riga = 0;
    int colonna = 0;
    // The current row's style when the row has customFormat set, otherwise -1.
    int stileRiga = -1;

    auto scriviCella = [&](const CellaRisultato& c, int stile, const QXmlStreamAttributes* originali) {
        // prefisso is the prefix of sheetData, so new elements match a prefixed sheet.
        w.writeStartElement(prefisso + u"c"_s);
        w.writeAttribute(u"r"_s, Indirizzo(c.riga, c.colonna));
        // Only left-aligned cells in a package with styles get a copied format; a missing style
        // counts as format 0.
        if (c.allineaSinistra && formati)
            stile = formati->allineato(std::max(stile, 0));
        // Format 0 is left implicit.
        if (stile > 0)
            w.writeAttribute(u"s"_s, QString::number(stile));
        if (originali)
            for (const auto& a : *originali) {
                const QStringView n = a.qualifiedName();
                // The type, the value metadata and the phonetic flag belong to the old value.
                if (n != u"r" && n != u"s" && n != u"t" && n != u"cm" && n != u"vm" && n != u"ph")
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
        const Valore& v = c.valore;
        // A number is written with 17 significant digits, enough for the double to read back
        // equal, as Verifica requires. Any other present value, dates included, becomes an inline
        // string of its text with spaces preserved. An absent value leaves a cell with only its
        // address and style.
        if (v.isNumero()) {
            w.writeTextElement(prefisso + u"v"_s, QString::number(v.toDouble(), 'g', 17));
        } else if (v.presente()) {
            w.writeAttribute(u"t"_s, u"inlineStr"_s);
            w.writeStartElement(prefisso + u"is"_s);
            w.writeStartElement(prefisso + u"t"_s);
            w.writeAttribute(u"xml:space"_s, u"preserve"_s);
            w.writeCharacters(v.toString());
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    };
    auto stileNuovaCella = [&](int col) {
        // A new cell takes its row's custom style, else the style of the nearest styled column not
        // after it, else 0: with a col element min=2 max=3 style=4, a new cell in column 3 gets 4.
        if (stileRiga >= 0)
            return stileRiga;
        auto it = stiliColonne.upperBound(col);
        if (it == stiliColonne.begin())
            return 0;
        --it;
        return it.value();
    };
    // The cells of row `r` still to write whose column is below `limite`.
    auto scriviFinoA = [&](int r, int limite) {
        // Each cell written is removed, and so is the row once it is empty, so that at the end
        // only the cells that found no place remain.
        auto itRiga = daScrivere.find(r);
        if (itRiga == daScrivere.end())
            return;
        auto& colonne = *itRiga;
        while (!colonne.isEmpty() && colonne.firstKey() < limite) {
            const CellaRisultato c = colonne.first();
            colonne.erase(colonne.begin());
            scriviCella(c, stileNuovaCella(c.colonna), nullptr);
        }
        if (colonne.isEmpty())
            daScrivere.erase(itRiga);
    };
    // Whole rows still to write that come before row `limite`.
    auto righeFinoA = [&](int limite) {
        // Each such row is written as a new row element with all its cells and no style of its
        // own.
        while (!daScrivere.isEmpty() && daScrivere.firstKey() < limite) {
            const int r = daScrivere.firstKey();
            w.writeStartElement(prefisso + u"row"_s);
            w.writeAttribute(u"r"_s, QString::number(r));
            stileRiga = -1;
            scriviFinoA(r, MassimoColonne + 1);
            w.writeEndElement();
        }
    };

    while (Avanza(x, dtd)) {
        const QStringView n = Locale(x);
        // Column styles are recorded up to the last column a sheet can have, and the col element
        // is copied unchanged.
        if (x.isStartElement() && n == u"col") {
            const auto a = x.attributes();
            if (a.hasAttribute(u"style"_s))
                for (int c = a.value(u"min"_s).toInt(); c <= std::min(a.value(u"max"_s).toInt(), MassimoColonne); ++c)
                    stiliColonne.insert(c, a.value(u"style"_s).toInt());
            CopiaToken(x, w);
        } else if (x.isStartElement() && n == u"dimension") {
            // The range is widened to include every result cell: A1:C5 with a result at E8 becomes
            // A1:E8. An unreadable start stays A1, and a ref without a colon serves as both start
            // and end. Only ref is written, so any other attribute of dimension is dropped.
            IndirizzoCella inizio{1, 1}, fine{1, 1};
            const QString ref = x.attributes().value(u"ref"_s).toString();
            const qsizetype dp = ref.indexOf(u':');
            LeggiIndirizzo(QStringView(ref).left(dp < 0 ? ref.size() : dp), inizio);
            if (!LeggiIndirizzo(QStringView(ref).mid(dp + 1), fine))
                fine = inizio;
            fine = {std::max(fine.riga, maxRiga), std::max(fine.colonna, maxColonna)};
            w.writeStartElement(x.qualifiedName().toString());
            w.writeAttribute(u"ref"_s,
                             Indirizzo(inizio.riga, inizio.colonna) + u':' + Indirizzo(fine.riga, fine.colonna));
        } else if (x.isStartElement() && n == u"sheetData") {
            const qsizetype dp = x.qualifiedName().indexOf(u':');
            // 'x:sheetData' gives 'x:', which is used for every element written inside it.
            prefisso = dp < 0 ? QString() : x.qualifiedName().left(dp + 1).toString();
            CopiaToken(x, w);
        } else if (x.isStartElement() && n == u"row") {
            const auto a = x.attributes();
            bool ok = false;
            const int r = a.value(u"r"_s).toInt(&ok);
            // A row without r follows the previous one. Result rows that come before this row are
            // written first, which keeps the rows in ascending order.
            riga = ok ? r : riga + 1;
            colonna = 0;
            // A row's own style applies to new cells only when customFormat is set.
            stileRiga = a.value(u"customFormat"_s) == u"1" || a.value(u"customFormat"_s) == u"true"
                            ? a.value(u"s"_s).toInt()
                            : -1;
            righeFinoA(riga);
            // The span of the row's cells is a hint that new cells could contradict.
            ScriviInizio(x, w, daScrivere.contains(riga) ? QList<QStringView>{u"spans"} : QList<QStringView>{});
        } else if (x.isStartElement() && n == u"c") {
            const auto a = x.attributes();
            // Result cells of earlier columns go in before this cell, which keeps the columns in
            // order. A result for this same column replaces the cell and keeps its style and its
            // other attributes.
            IndirizzoCella cella{riga, colonna + 1};
            if (a.hasAttribute(u"r"_s))
                LeggiIndirizzo(a.value(u"r"_s), cella);
            colonna = cella.colonna;
            scriviFinoA(riga, cella.colonna);
            auto itRiga = daScrivere.find(riga);
            if (itRiga != daScrivere.end() && itRiga->contains(cella.colonna)) {
                const CellaRisultato c = itRiga->take(cella.colonna);
                if (itRiga->isEmpty())
                    daScrivere.erase(itRiga);
                scriviCella(c, a.value(u"s"_s).toInt(), &a);
                // Consumes the old cell up to its end tag, so that tag is never copied;
                // scriviCella has already closed the new cell.
                x.skipCurrentElement();
            } else {
                CopiaToken(x, w);
            }
        } else if (x.isEndElement() && n == u"row") {
            // The rest of the row's result cells close the row, and the row's style then stops
            // applying.
            scriviFinoA(riga, MassimoColonne + 1);
            stileRiga = -1;
            CopiaToken(x, w);
        } else if (x.isEndElement() && n == u"sheetData") {
            // Whatever rows are left, all of them after the last existing row, are written at the
            // end of sheetData.
            righeFinoA(MassimoRighe + 1);
            CopiaToken(x, w);
        } else {
            CopiaToken(x, w);
        }
    }
    if (auto e = EsitoXml(x, dtd, parte); !e)
        return e;
    // Cells left over mean the sheet had no sheetData to hold them.
    if (!daScrivere.isEmpty())
        return Esito::errore(invalido(u"il foglio non ha dati dove scrivere"_s));
    w.writeEndDocument();
    return out;
}

// The styles part with the formats `nuovi` added at the end of the cell formats. A copy keeps everything of
// its base, its protection (the result cells are unlocked) included.
Risultato<QByteArray> AggiungiStili(const QByteArray& origine, const std::vector<Xf>& nuovi, int quantiXf,
                                    const QString& parte)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    QXmlStreamReader x(origine);
    x.setNamespaceProcessing(false);
    bool dtd = false;
    QString prefisso;
    while (Avanza(x, dtd)) {
        // The count of cellXfs becomes the existing formats plus the new ones; its other
        // attributes stay.
        if (x.isStartElement() && Locale(x) == u"cellXfs") {
            const qsizetype dp = x.qualifiedName().indexOf(u':');
            prefisso = dp < 0 ? QString() : x.qualifiedName().left(dp + 1).toString();
            w.writeStartElement(x.qualifiedName().toString());
            for (const auto& a : x.attributes())
                w.writeAttribute(a.qualifiedName().toString(), a.qualifiedName() == u"count"
                                                                   ? QString::number(quantiXf + int(nuovi.size()))
                                                                   : a.value().toString());
        } else if (x.isEndElement() && Locale(x) == u"cellXfs") {
            // New formats go at the end, so their indices follow the existing ones just as
            // allineato numbered them.
            for (const Xf& xf : nuovi) {
                w.writeStartElement(prefisso + u"xf"_s);
                for (const auto& a : xf.attributi)
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                w.writeStartElement(prefisso + u"alignment"_s);
                for (const auto& a : xf.allineamento)
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                w.writeEndElement();
                if (xf.conProtezione) {
                    w.writeStartElement(prefisso + u"protection"_s);
                    for (const auto& a : xf.protezione)
                        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        } else {
            CopiaToken(x, w);
        }
    }
    if (auto e = EsitoXml(x, dtd, parte); !e)
        return e;
    return out;
}

// Puts a finished temporary file in the place of the workbook in one step: the workbook is never half written.
Esito Sostituisci(const QString& temporaneo, const QString& destinazione)
{
    // The temporary file takes the permissions of the workbook it replaces.
    if (QFileInfo::exists(destinazione))
        QFile::setPermissions(temporaneo, QFileInfo(destinazione).permissions());
    // The file lies beside the target, so the rename stays within one folder; on failure, the code
    // ErroreSostituzione lets a caller tell this case apart.
    if (std::rename(QFile::encodeName(temporaneo).constData(), QFile::encodeName(destinazione).constData()) != 0)
        return Esito::errore(u"Impossibile sostituire il file "_s + destinazione, CartellaLavoro::ErroreSostituzione);
    return {};
}

// Reads the written cells back from the finished file.
Esito Verifica(const QString& percorso, const QString& nomeFoglio, const QList<CellaRisultato>& celle)
{
    auto cartella = CartellaLavoro::apri(percorso);
    if (!cartella)
        return cartella.esito();
    // A sheet that is not found gives index -1, which leggiFoglio refuses.
    const int indice = (*cartella)->fogli().indexOf(nomeFoglio);
    auto foglio = (*cartella)->leggiFoglio(indice);
    if (!foglio)
        return foglio.esito();
    // A cell named twice gets its last value.
    QMap<QPair<int, int>, CellaRisultato> ultime;
    for (const auto& c : celle)
        ultime.insert({c.riga, c.colonna}, c);
    // A number must read back exactly equal, a text as the same text, and an absent value as no
    // value.
    for (const auto& c : ultime) {
        const Valore letto = foglio->valore(c.riga, c.colonna);
        const bool uguale = c.valore.isNumero() ? letto.isNumero() && letto.toDouble() == c.valore.toDouble()
                            // A new workbook holds dates as dates; a written-back sheet holds them as their text.
                            : c.valore.isData() && letto.isData() ? letto.toDateTime() == c.valore.toDateTime()
                            : c.valore.presente() ? letto.isTesto() && letto.toString() == c.valore.toString()
                                                  : !letto.presente();
        if (!uguale)
            return Esito::errore(u"La cella "_s + Indirizzo(c.riga, c.colonna) + u" non è stata scritta"_s);
    }
    return {};
}

QString ModelloTemporaneo(const QString& percorso)
{
    const QFileInfo info(percorso);
    // '/dir/book.xlsx' gives '/dir/.book.xlsx-XXXXXX': a hidden name in the same folder, whose X's
    // QTemporaryFile fills in.
    return info.absolutePath() + u"/."_s + info.fileName() + u"-XXXXXX"_s;
}

} // namespace

Esito ScriviCelleXlsx(const QString& percorso, const QString& nomeFoglio, const QList<CellaRisultato>& celle)
{
    // Every cell is checked first, so a bad address stops the write before any file is made.
    for (const auto& c : celle)
        if (c.riga < 1 || c.riga > MassimoRighe || c.colonna < 1 || c.colonna > MassimoColonne)
            return Esito::errore(u"Cella fuori dai limiti del foglio"_s);
    auto cartella = CartellaLavoro::apri(percorso);
    if (!cartella)
        return cartella.esito();
    const CartellaLavoro& cl = **cartella;
    const int indice = cl.fogli().indexOf(nomeFoglio);
    // Only an .xlsx package that has the named sheet can be written into.
    if (cl.formato() != CartellaLavoro::Formato::Xlsx || indice < 0)
        return Esito::errore(invalido(u"manca il foglio "_s + nomeFoglio));

    // Copy the package to a temporary file beside it and replace the two parts there: libzip copies every
    // other entry as it is, compressed data included.
    QTemporaryFile temporaneo(ModelloTemporaneo(percorso));
    {
        // The temporary file is removed when it goes out of scope, so every early return leaves
        // the workbook itself untouched.
        QFile originale(percorso);
        if (!temporaneo.open() || !originale.open(QIODevice::ReadOnly))
            return Esito::errore(u"Impossibile creare il file temporaneo accanto a "_s + percorso);
        while (!originale.atEnd()) {
            // Copied in blocks of 1 MiB; an empty block before the end counts as a read error.
            const QByteArray blocco = originale.read(1 << 20);
            if (blocco.isEmpty() || temporaneo.write(blocco) != blocco.size())
                return Esito::errore(u"Impossibile scrivere il file temporaneo accanto a "_s + percorso);
        }
        if (!temporaneo.flush())
            return Esito::errore(u"Impossibile scrivere il file temporaneo accanto a "_s + percorso);
        temporaneo.close();
    }

    int errore = 0;
    // Opened for writing this time; annulla discards the archive, so none of its changes are
    // written.
    zip_t* zip = zip_open(QFile::encodeName(temporaneo.fileName()).constData(), 0, &errore);
    if (!zip)
        return Esito::errore(invalido(u"non è un pacchetto zip"_s));
    auto annulla = [&](const Esito& e) {
        zip_discard(zip);
        return e;
    };
    const QString parteFoglio = cl.xlsx_->partiFogli.at(indice);
    const QString parteStili = cl.xlsx_->parteStili;
    auto foglioXml = LeggiParte(zip, parteFoglio);
    if (!foglioXml)
        return annulla(foglioXml.esito());
    std::optional<FormatiAllineati> formati;
    QByteArray stiliXml;
    if (!parteStili.isEmpty()) {
        auto stili = LeggiParte(zip, parteStili);
        if (!stili)
            return annulla(stili.esito());
        stiliXml = *stili;
        auto letti = FormatiAllineati::leggi(stiliXml, parteStili);
        if (!letti)
            return annulla(letti.esito());
        formati = std::move(*letti);
    }
    auto riscritto = RiscriviFoglio(*foglioXml, celle, formati ? &*formati : nullptr, parteFoglio);
    if (!riscritto)
        return annulla(riscritto.esito());
    // The part must stay within the cap that LeggiParte applies, or reading the file back would
    // refuse it.
    if (riscritto->size() > CartellaLavoro::MassimoParte)
        return annulla(Esito::errore(invalido(u"la parte "_s + parteFoglio + u" è troppo grande"_s)));
    // The styles part is rewritten only when a copy has been added.
    const bool nuoviStili = formati && !formati->nuovi().empty();
    if (nuoviStili) {
        auto nuovi = AggiungiStili(stiliXml, formati->nuovi(), formati->quanti(), parteStili);
        if (!nuovi)
            return annulla(nuovi.esito());
        stiliXml = *nuovi;
    }
    auto sostituisciParte = [&](const QString& nome, const QByteArray& dati) {
        const zip_int64_t i = zip_name_locate(zip, nome.toUtf8().constData(), ZIP_FL_NOCASE);
        // With freep set to 0, the source does not take ownership of the bytes; they stay in the
        // caller's QByteArray.
        zip_source_t* sorgente = zip_source_buffer(zip, dati.constData(), zip_uint64_t(dati.size()), 0);
        if (i < 0 || !sorgente)
            return false;
        // A source that failed to replace the part is freed here; one that succeeded now belongs
        // to the archive.
        if (zip_file_replace(zip, zip_uint64_t(i), sorgente, 0) != 0) {
            zip_source_free(sorgente);
            return false;
        }
        return true;
    };
    if (!sostituisciParte(parteFoglio, *riscritto) || (nuoviStili && !sostituisciParte(parteStili, stiliXml)))
        return annulla(Esito::errore(u"Impossibile scrivere il foglio "_s + nomeFoglio));
    // The buffers above stay alive until here, where libzip reads them.
    if (zip_close(zip) != 0) {
        // libzip's own text is English: the system's error in the program's words, else libzip's number.
        const zip_error_t* errore = zip_get_error(zip);
        const QString testo = zip_error_system_type(errore) == ZIP_ET_SYS && zip_error_code_system(errore) != 0
                                  ? CausaSistema(zip_error_code_system(errore))
                                  : u"errore %1 della libreria zip"_s.arg(zip_error_code_zip(errore));
        // On failure zip_close leaves the archive open, so it is discarded here.
        zip_discard(zip);
        return Esito::errore(u"Impossibile salvare la cartella di lavoro: "_s + testo);
    }
    // Only a file that reads back every written cell replaces the workbook.
    if (auto e = Verifica(temporaneo.fileName(), nomeFoglio, celle); !e)
        return e;
    return Sostituisci(temporaneo.fileName(), percorso);
}

Esito ScriviCartellaNuova(const QString& percorsoNuovo, const QString& nomeFoglio, const FoglioLetto& foglio,
                          const QList<CellaRisultato>& celle)
{
    // The given sheet's cells with the results laid over them; a result without a value clears its
    // cell.
    FoglioLetto finale = foglio;
    QSet<quint64> allineate;
    for (const auto& c : celle) {
        if (c.riga < 1 || c.riga > MassimoRighe || c.colonna < 1 || c.colonna > MassimoColonne)
            return Esito::errore(u"Cella fuori dai limiti del foglio"_s);
        finale.imposta(c.riga, c.colonna, c.valore);
        // Cell keys are built as in FoglioLetto: the row in the high 32 bits and the column in the
        // low 32 bits.
        if (c.allineaSinistra)
            allineate.insert((quint64(c.riga) << 32) | quint32(c.colonna));
    }

    QTemporaryFile temporaneo(ModelloTemporaneo(percorsoNuovo));
    if (!temporaneo.open())
        return Esito::errore(u"Impossibile creare il file temporaneo accanto a "_s + percorsoNuovo);
    // Only the name is needed. The file is closed so libxlsxwriter can write at that name, and it
    // is still removed if anything fails.
    temporaneo.close();

    lxw_workbook* cartella = workbook_new(QFile::encodeName(temporaneo.fileName()).constData());
    if (!cartella)
        return Esito::errore(u"Impossibile creare la cartella di lavoro "_s + percorsoNuovo);
    lxw_worksheet* ws = workbook_add_worksheet(cartella, nomeFoglio.toUtf8().constData());
    // Dates without a time get dd/mm/yyyy and the others dd/mm/yyyy hh:mm:ss; date cells never
    // take the left alignment.
    lxw_format* formatoData = workbook_add_format(cartella);
    format_set_num_format(formatoData, "dd/mm/yyyy");
    lxw_format* formatoDataOra = workbook_add_format(cartella);
    format_set_num_format(formatoDataOra, "dd/mm/yyyy hh:mm:ss");
    lxw_format* sinistra = workbook_add_format(cartella);
    format_set_align(sinistra, LXW_ALIGN_LEFT);
    // A sheet name that libxlsxwriter refuses leaves ws null, and then no cell is written.
    bool ok = ws != nullptr;
    for (const auto& c : finale.celle()) {
        if (!ok)
            break;
        const Valore v = finale.valore(c.riga, c.colonna);
        const auto r = lxw_row_t(c.riga - 1);
        const auto col = lxw_col_t(c.colonna - 1);
        const bool alSinistra = allineate.contains((quint64(c.riga) << 32) | quint32(c.colonna));
        lxw_format* formato = alSinistra ? sinistra : nullptr;
        lxw_error e = LXW_NO_ERROR;
        // Booleans are tested before numbers, so that they are written as booleans.
        if (v.variant().typeId() == QMetaType::Bool) {
            e = worksheet_write_boolean(ws, r, col, v.toBool(), formato);
        } else if (v.isNumero()) {
            e = worksheet_write_number(ws, r, col, v.toDouble(), formato);
        } else if (v.isData()) {
            const QDateTime dt = v.toDateTime();
            // The milliseconds become the fraction of the seconds field.
            lxw_datetime d{dt.date().year(), dt.date().month(),  dt.date().day(),
                           dt.time().hour(), dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
            e = worksheet_write_datetime(ws, r, col, &d, dt.time() == QTime(0, 0) ? formatoData : formatoDataOra);
        } else {
            e = worksheet_write_string(ws, r, col, v.toString().toUtf8().constData(), formato);
        }
        ok = e == LXW_NO_ERROR;
    }
    // A left-aligned result without a value still gets a blank cell that carries the alignment.
    for (const auto& c : celle)
        if (ok && c.allineaSinistra && !c.valore.presente())
            ok = worksheet_write_blank(ws, lxw_row_t(c.riga - 1), lxw_col_t(c.colonna - 1), sinistra) == LXW_NO_ERROR;
    // The workbook is always closed, which also frees it, before any error is judged.
    const lxw_error chiusura = workbook_close(cartella);
    if (!ok || chiusura != LXW_NO_ERROR)
        return Esito::errore(u"Impossibile scrivere la cartella di lavoro "_s + percorsoNuovo);
    if (auto e = Verifica(temporaneo.fileName(), nomeFoglio, celle); !e)
        return e;
    return Sostituisci(temporaneo.fileName(), percorsoNuovo);
}
