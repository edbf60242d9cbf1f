/*
 * Builds SQLite database files from the table catalogue and fills a program folder with them. For
 * each database, creaDatabase replaces the file and, in one transaction on a private connection
 * from conDatabase, creates every table, inserts its fixed rows, then the rows righeCalcolate
 * derives (version label, data-field lists, municipalities read from CSV files), and finally the
 * views. A failed build deletes the partial file. GeneraCartellaProgramma runs the program
 * databases first, then layout models and pictures, then the data folder (which copies from the
 * program databases just written), and finally points user 1 of KovSetup.mdb at that data folder.
 */
#include "schema/GeneratoreModelli.h"

#include "Versione.h"
#include "platform/PermessiCondivisi.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringConverter>
#include <QTextStream>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;
using Catalogo::Colonna;
using Catalogo::Database;
using Catalogo::Tabella;
using Catalogo::Tipo;

namespace GeneratoreModelli {

namespace {

using Riga = QList<QPair<QString, QVariant>>;

// Each call gives a new connection name ("varnel-modelli-1", "varnel-modelli-2", …), so nested or
// concurrent connections never share one entry in Qt's connection registry. The atomic counter
// keeps the names distinct across threads.
QString nomeConnessione()
{
    static std::atomic<int> contatore{0};
    return u"varnel-modelli-%1"_s.arg(++contatore);
}

Esito erroreSql(const QString& cosa, const QSqlError& e) { return Esito::errore(u"%1: %2"_s.arg(cosa, e.text())); }

// Inserts rows given as (column, value) pairs with bound values.
Esito inserisci(QSqlDatabase& db, const QString& tabella, const QList<Riga>& righe)
{
    // One query object serves every row, so a statement already prepared can be reused by the next
    // row.
    QSqlQuery q(db);
    QString preparata;
    for (const Riga& riga : righe) {
        QStringList colonne, segnaposto;
        for (const auto& [c, v] : riga) {
            colonne << u"\"%1\""_s.arg(c);
            segnaposto << u"?"_s;
        }
        const QString sql =
            u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(tabella, colonne.join(u", "_s), segnaposto.join(u", "_s));
        // Re-prepares only when the column list changes. The 1900 CampiDP rows share four columns
        // and are prepared once. The Comuni insert is prepared at the first municipality (8
        // columns) and again at the first foreign state (3 columns). An empty `righe` inserts
        // nothing and succeeds.
        if (sql != preparata) {
            if (!q.prepare(sql))
                return erroreSql(tabella, q.lastError());
            preparata = sql;
        }
        // Values are bound by position, in the same order as the column pairs that built the
        // placeholders.
        for (int i = 0; i < riga.size(); ++i)
            q.bindValue(i, riga.at(i).second);
        if (!q.exec())
            return erroreSql(tabella, q.lastError());
    }
    return {};
}

// What a personal field of the data-field catalogue says about an AnaDP column.
struct CampoPersonale {
    // Both point at the UTF-16 literals of the table below, which live for the whole program.
    const char16_t* colonna;
    const char16_t* descrizione;
};

// Descriptions of the personal columns whose meaning the system states; the others show their name.
const CampoPersonale descrizioniPersonali[] = {
    {u"Cogd", u"Cognome"},
    {u"Nomd", u"Nome"},
    {u"Cofi", u"Codice fiscale"},
    {u"Flst", u"In forza"},
    {u"s14", u"Codice esterno"},
    {u"indd", u"Indirizzo di residenza"},
    {u"cmre", u"Comune di residenza"},
    {u"pvre", u"Provincia di residenza"},
    {u"capd", u"CAP di residenza"},
    {u"coco", u"Codice comune di residenza"},
    {u"cmna", u"Comune di nascita"},
    {u"pvna", u"Provincia di nascita"},
    {u"Indd31", u"Indirizzo al 31/12"},
    {u"Cmre31", u"Comune al 31/12"},
    {u"Pvre31", u"Provincia al 31/12"},
    {u"Capd31", u"CAP al 31/12"},
    {u"Coco31", u"Codice comune al 31/12"},
    {u"InddAP", u"Indirizzo anno precedente"},
    {u"CmreAP", u"Comune anno precedente"},
    {u"PvreAP", u"Provincia anno precedente"},
    {u"CapdAP", u"CAP anno precedente"},
    {u"CocoAP", u"Codice comune anno precedente"},
    {u"Indd31AP", u"Indirizzo al 31/12 anno precedente"},
    {u"Cmre31AP", u"Comune al 31/12 anno precedente"},
    {u"Pvre31AP", u"Provincia al 31/12 anno precedente"},
    {u"Capd31AP", u"CAP al 31/12 anno precedente"},
    {u"Coco31AP", u"Codice comune al 31/12 anno precedente"},
};

// AnaDP columns that are not personal fields: the key, the timetable, the flags and audit pair of the
// windows, and the memos.
bool campoPersonale(const Colonna& c)
{
    // Matched without regard to case, so "coddipendente" is excluded too.
    static const QStringList esclusi = {u"CodDipendente"_s, u"O3"_s, u"O4"_s, u"s08"_s, u"d10"_s};
    if (c.tipo == Tipo::Memo || esclusi.contains(c.nome, Qt::CaseInsensitive))
        return false;
    // Checked with a lowercase 'n' only, unlike the list above. "Nomd" has four characters and
    // stays a personal field.
    if (c.nome.size() == 3 && c.nome.startsWith(u'n') && c.nome.at(1).isDigit())
        return false;   // n01..n40
    return true;
}

QString tipoCampo(const Colonna& c)
{
    // Cofi is decided by name before its type, so it is "CF" whatever its column type. Other
    // non-text, non-date, non-bit columns fall to "ND".
    if (c.nome.compare(u"Cofi"_s, Qt::CaseInsensitive) == 0)
        return u"CF"_s;
    switch (c.tipo) {
    case Tipo::Text: return u"TX"_s;
    case Tipo::Date: return u"DT"_s;
    case Tipo::Bit: return u"SN"_s;
    default: return u"ND"_s;
    }
}

// Rows 1..n of the general CampiDP: one per personal AnaDP column, in column order.
QList<Riga> righeCampiPersonali()
{
    QList<Riga> righe;
    const Tabella* anaDP = Catalogo::TrovaDatabase(u"TirvoGen4.mdb"_s)->tabella(u"AnaDP"_s);
    // IDDP counts only the kept columns, so the numbers stay 1..n with no gaps where columns are
    // skipped.
    int id = 0;
    for (const Colonna& c : anaDP->colonne) {
        if (!campoPersonale(c))
            continue;
        QString deco = c.nome;
        for (const CampoPersonale& p : descrizioniPersonali)
            if (c.nome.compare(QString::fromUtf16(p.colonna), Qt::CaseInsensitive) == 0)
                deco = QString::fromUtf16(p.descrizione);
        // Text uses the column's size, dates 10 and every other type 0.
        const int lung = c.tipo == Tipo::Text ? c.dimensione : (c.tipo == Tipo::Date ? 10 : 0);
        righe.append(Riga{
            {u"IDDP"_s, ++id}, {u"Deco"_s, deco}, {u"Campo"_s, c.nome}, {u"Tipo"_s, tipoCampo(c)}, {u"Lung"_s, lung}});
    }
    return righe;
}

// Descriptions of the data fields whose meaning the system states.
QString descrizioneCampoDP(int n)
{
    static const QMap<int, QString> fisse = {
        {121, u"Codice Mail"_s},
        {128, u"Codice cessazione"_s},
        {133, u"Qualifica"_s},
        {134, u"Codice trascodifica qualifica"_s},
        {267, u"Data assunzione"_s},
        {268, u"Data cessazione"_s},
        {269, u"Data ulteriore periodo"_s},
        {404, u"Assegno"_s},
        {468, u"Codice filiale"_s},
        {474, u"Codice regione"_s},
        {606, u"Fascia reddito"_s},
        {607, u"Componenti Famiglia"_s},
        {608, u"Tabella INPS"_s},
        {1026, u"Codice filiale DL86/88"_s},
        {1159, u"Aliquota comunale"_s},
    };
    if (fisse.contains(n))
        return fisse.value(n);
    // Six EMENS weeks: 213 gives "Settimana 3 EMENS".
    if (n >= 211 && n <= 216)
        return u"Settimana %1 EMENS"_s.arg(n - 210);
    // Month zero-padded to two digits: 1015 gives "Retribuzione lorda mese 06".
    if (n >= 1010 && n <= 1021)
        return u"Retribuzione lorda mese %1"_s.arg(n - 1009, 2, 10, QLatin1Char('0'));
    return {};
}

QList<Riga> righeCampiDP()
{
    QList<Riga> righe;
    // IDDP 101..2000, so 1900 rows. 101..250 are text of length 1, 251..300 dates of length 10,
    // the rest ND of length 0. For example, 267 gives DT, 10, "Data assunzione".
    for (int n = 101; n <= 2000; ++n) {
        const QString tipo = n <= 250 ? u"TX"_s : (n <= 300 ? u"DT"_s : u"ND"_s);
        const int lung = n <= 250 ? 1 : (n <= 300 ? 10 : 0);
        const QString deco = descrizioneCampoDP(n);
        // A field with no stated description gets a NULL Deco, not an empty string.
        righe.append(Riga{{u"IDDP"_s, n},
                          {u"Deco"_s, deco.isEmpty() ? QVariant() : QVariant(deco)},
                          {u"Tipo"_s, tipo},
                          {u"Lung"_s, lung}});
    }
    return righe;
}

QList<Riga> righeElenco200()
{
    QList<Riga> righe;
    // 200 slots with IDCampo 1..200, each starting with IDDP 0.
    for (int i = 1; i <= 200; ++i)
        righe.append(Riga{{u"IDCampo"_s, i}, {u"IDDP"_s, 0}});
    return righe;
}

// Reads a ";"-separated UTF-8 file with a header line; rows as maps of header -> value.
Risultato<QList<QHash<QString, QString>>> leggiCsv(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return Esito::errore(u"File non leggibile: %1"_s.arg(percorso));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    // The first line gives the keys. An empty file yields no rows.
    const QStringList intestazione = in.readLine().split(u';');
    QList<QHash<QString, QString>> righe;
    while (!in.atEnd()) {
        const QString linea = in.readLine();
        if (linea.trimmed().isEmpty())
            continue;
        // A plain split, so a ";" inside a value starts a new field.
        const QStringList campi = linea.split(u';');
        QHash<QString, QString> r;
        // Pairs by position up to the shorter list: extra fields are dropped, and missing ones are
        // absent, so value() later returns an empty string rather than NULL.
        for (int i = 0; i < intestazione.size() && i < campi.size(); ++i)
            r.insert(intestazione.at(i), campi.at(i));
        righe.append(r);
    }
    return righe;
}

Esito riempiComuni(QSqlDatabase& db, const QString& cartella)
{
    if (cartella.isEmpty())
        return Esito::errore(u"Cartella dei dati dei comuni non indicata"_s);
    const QDir dir(cartella);
    auto comuni = leggiCsv(dir.filePath(u"comuni.csv"_s));
    if (!comuni)
        return comuni.esito();
    auto stati = leggiCsv(dir.filePath(u"stati-esteri.csv"_s));
    if (!stati)
        return stati.esito();
    QList<Riga> righe;
    // Missing CSV columns are stored as empty strings.
    for (const auto& c : *comuni)
        righe.append(Riga{{u"Codice"_s, c.value(u"Codice"_s)},
                          {u"Comune"_s, c.value(u"Comune"_s)},
                          {u"Provincia"_s, c.value(u"Provincia"_s)},
                          {u"CAP"_s, c.value(u"CAP"_s)},
                          {u"Comune1"_s, c.value(u"Comune1"_s)},
                          {u"CodReg"_s, c.value(u"CodReg"_s)},
                          {u"CodIstat"_s, c.value(u"CodIstat"_s)},
                          {u"Regione"_s, c.value(u"Regione"_s)}});
    // Foreign states go into the same table, with the state name in Comune and Provincia "EE".
    for (const auto& s : *stati)
        righe.append(
            Riga{{u"Codice"_s, s.value(u"Codice"_s)}, {u"Comune"_s, s.value(u"Stato"_s)}, {u"Provincia"_s, u"EE"_s}});
    return inserisci(db, u"Comuni"_s, righe);
}

// The date of the municipality data.
Esito riempiAggiornamento(QSqlDatabase& db, const QString& cartella)
{
    QFile f(QDir(cartella).filePath(u"aggiornamento.txt"_s));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return Esito::errore(u"File non leggibile: %1"_s.arg(f.fileName()));
    // The whole file, trimmed, must be an ISO date. It is stored back as ISO text, so surrounding
    // whitespace or newlines are dropped.
    const QDate data = QDate::fromString(QString::fromUtf8(f.readAll()).trimmed(), Qt::ISODate);
    if (!data.isValid())
        return Esito::errore(u"Data non valida in %1"_s.arg(f.fileName()));
    return inserisci(db, u"Aggiornamento"_s, {Riga{{u"Aggiornamento"_s, data.toString(Qt::ISODate)}}});
}

// Seed rows of one table beyond its fixed rows; a version table holds `versione`.
Esito righeCalcolate(QSqlDatabase& db, const Database& d, const Tabella& t, const QString& cartellaComuni,
                     const QString& versione)
{
    // Tables with no row origin get only their fixed rows. A row origin on a table not named below
    // adds nothing.
    if (t.origineRighe.isEmpty())
        return {};
    if (t.nome == u"Versione"_s)
        return inserisci(db, t.nome, {Riga{{u"Versione"_s, versione}}});
    if (t.nome == u"CampiDP"_s)
        return inserisci(db, t.nome, d.nome == u"TirvoTab.mdb"_s ? righeCampiPersonali() : righeCampiDP());
    if (t.nome == u"CampiPer"_s || t.nome == u"CampiPerVM"_s)
        return inserisci(db, t.nome, righeElenco200());
    if (t.nome == u"Comuni"_s)
        return riempiComuni(db, cartellaComuni);
    if (t.nome == u"Aggiornamento"_s)
        return riempiAggiornamento(db, cartellaComuni);
    return {};
}

Esito conDatabase(const QString& percorso, const std::function<Esito(QSqlDatabase&)>& lavoro)
{
    const QString nome = nomeConnessione();
    Esito esito;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome);
        db.setDatabaseName(percorso);
        if (!db.open()) {
            esito = erroreSql(percorso, db.lastError());
        } else {
            {
                QSqlQuery q(db);
                q.exec(u"PRAGMA journal_mode=DELETE"_s);
            }
            // Closing with a transaction still open discards it. That is how the early returns in
            // creaDatabase undo their work.
            esito = lavoro(db);
            db.close();
        }
    }
    // Reached on the open-failure path as well, so a failed open leaves no registered connection
    // behind.
    QSqlDatabase::removeDatabase(nome);
    return esito;
}

bool copia(const QString& da, const QString& a)
{
    // The result of the removal is ignored. The copy's result alone decides success.
    QFile::remove(a);
    // Made for its folder, never with the mode of the template (read-only in the resources).
    return PermessiCondivisi::CopiaFile(da, a);
}

} // namespace

QString EtichettaVersione(const QString& versione) { return TestiDellaVersione(versione).sito; }

QString EtichettaProgramma() { return EtichettaVersione(VersioneProgramma()); }

QString CartellaComuniPredefinita()
{
#ifdef VARNEL_RISORSE_COMUNI
    // Without the build macro the folder is empty, and riempiComuni then fails with its "not
    // indicated" error.
    return QStringLiteral(VARNEL_RISORSE_COMUNI);
#else
    return {};
#endif
}

QString CartellaModelliPredefinita()
{
#ifdef VARNEL_RISORSE_MODELLI
    return QStringLiteral(VARNEL_RISORSE_MODELLI);
#else
    return {};
#endif
}

QString CartellaImmaginiPredefinita()
{
#ifdef VARNEL_RISORSE_IMMAGINI
    return QStringLiteral(VARNEL_RISORSE_IMMAGINI);
#else
    return {};
#endif
}

namespace {

// Copies the files of a resource folder that match the filter into a folder of the program folder.
Esito CopiaRisorse(const QString& cartella, const QStringList& filtro, const QString& destinazioneCartella,
                   const QString& cosa)
{
    const QDir sorgente(cartella);
    // Only plain files matching the filter, in name order, without subfolders. A folder with no
    // matches is an error.
    const QStringList file = sorgente.entryList(filtro, QDir::Files, QDir::Name);
    if (file.isEmpty())
        return Esito::errore(u"Nessun %1 in %2"_s.arg(cosa, cartella));
    const QDir destinazione(destinazioneCartella);
    if (!QDir().mkpath(destinazione.path()))
        return Esito::errore(u"Impossibile creare la cartella %1"_s.arg(destinazione.path()));
    // Stops at the first failed copy. Files already copied stay in place.
    for (const QString& f : file)
        if (!copia(sorgente.filePath(f), destinazione.filePath(f)))
            return Esito::errore(u"Copia non riuscita: %1"_s.arg(destinazione.filePath(f)));
    return {};
}

} // namespace

Esito CopiaModelliStampa(const QString& dirProgramma, const QString& cartellaModelli)
{
    return CopiaRisorse(cartellaModelli, {u"*.Lay"_s}, QDir(dirProgramma).filePath(u"Modelli"_s),
                        u"modello di stampa"_s);
}

Esito CopiaImmaginiStampa(const QString& dirProgramma, const QString& cartellaImmagini)
{
    return CopiaRisorse(cartellaImmagini, {u"*.jpg"_s}, QDir(dirProgramma).filePath(u"Immagini"_s),
                        u"immagine di stampa"_s);
}

namespace {

Esito creaDatabase(const Database& d, const QString& percorso, const QString& cartellaComuni, const QString& versione)
{
    // An existing file that cannot be removed stops the build before any connection opens.
    if (QFile::exists(percorso) && !QFile::remove(percorso))
        return Esito::errore(u"Impossibile sostituire il file %1"_s.arg(percorso));
    const Esito esito = conDatabase(percorso, [&](QSqlDatabase& db) -> Esito {
        if (!db.transaction())
            return erroreSql(percorso, db.lastError());
        QSqlQuery q(db);
        // Per table: create it, then fixed rows, then derived rows, so seed rows always find their
        // table.
        for (const Tabella& t : d.tabelle) {
            if (!q.exec(Catalogo::SqlCreaTabella(t)))
                return erroreSql(t.nome, q.lastError());
            if (Esito e = inserisci(db, t.nome, t.righe); !e)
                return e;
            if (Esito e = righeCalcolate(db, d, t, cartellaComuni, versione); !e)
                return e;
        }
        // Views come after every table, so a view may read any table of the database.
        for (const Catalogo::Vista& v : d.viste)
            if (!q.exec(Catalogo::SqlCreaVista(v)))
                return erroreSql(v.nome, q.lastError());
        if (!db.commit())
            return erroreSql(percorso, db.lastError());
        return {};
    });
    // Any failure, from opening to commit, removes the partial file, so a failed build leaves no
    // file at `percorso`.
    if (!esito)
        QFile::remove(percorso);
    return esito;
}

} // namespace

Esito CreaDatabase(const Database& d, const QString& percorso, const QString& cartellaComuni)
{
    return creaDatabase(d, percorso, cartellaComuni, EtichettaProgramma());
}

Esito CreaDatabaseAllaVersione(const Database& d, const QString& etichetta, const QString& percorso,
                               const QString& cartellaComuni)
{
    // AllaVersione reshapes the catalogue to the label, and the same label goes into the Versione
    // table.
    return creaDatabase(Catalogo::AllaVersione(d, etichetta), percorso, cartellaComuni, etichetta);
}

QStringList FileProgramma()
{
    QStringList out;
    for (const Database& d : Catalogo::Databases())
        if (d.luogo == Catalogo::Luogo::Programma)
            out << d.nome;
    return out;
}

Esito CreaCartellaDati(const QString& dirProgramma, const QString& dirDati)
{
    if (!QDir().mkpath(dirDati))
        return Esito::errore(u"Impossibile creare la cartella %1"_s.arg(dirDati));
    const QDir programma(dirProgramma), dati(dirDati);
    const QString erog = dati.filePath(u"ArchErog.mdb"_s);
    // ArchErog.mdb is written and committed first. Employer 1 is added afterwards through a second
    // connection, so a failure at 520 leaves the file with no employer.
    if (Esito e = CreaDatabase(*Catalogo::TrovaDatabase(u"ArchErog.mdb"_s), erog); !e)
        return e;
    // Employer 1, with the values the employer form gives a new employer (no user name or date: the file
    // is made at build time).
    Esito e = conDatabase(erog, [](QSqlDatabase& db) {
        return inserisci(db, u"AnaErog"_s,
                         {Riga{{u"Codice"_s, 1},
                               {u"Rags"_s, u""_s},
                               {u"Debr"_s, u""_s},
                               {u"s20"_s, EtichettaProgramma()},
                               {u"Euro"_s, -1},
                               {u"s28"_s, u"2"_s},
                               {u"s29"_s, u"2"_s},
                               {u"s30"_s, u"2"_s}}});
    });
    if (!e)
        return e;
    // Read from the program folder, so the program databases and archive templates must already
    // exist there. The copies take the employer prefix "001".
    const QList<QPair<QString, QString>> copie = {{u"ArchSet.mdb"_s, u"ArchSet.mdb"_s},
                                                  {Catalogo::ModelloArchivio(4), u"001ARC04.mdb"_s},
                                                  {Catalogo::ModelloArchivio(5), u"001ARC05.mdb"_s},
                                                  {Catalogo::ModelloArchivio(7), u"001ARC07.mdb"_s}};
    for (const auto& [da, a] : copie)
        if (!copia(programma.filePath(da), dati.filePath(a)))
            return Esito::errore(u"Copia non riuscita: %1"_s.arg(dati.filePath(a)));
    return {};
}

Esito GeneraCartellaProgramma(const QString& dir, const QString& cartellaComuni)
{
    if (!QDir().mkpath(dir))
        return Esito::errore(u"Impossibile creare la cartella %1"_s.arg(dir));
    // An absolute path, so DirDati stored at 561 does not depend on the working directory.
    const QDir programma(QFileInfo(dir).absoluteFilePath());
    for (const Database& d : Catalogo::Databases()) {
        if (d.luogo != Catalogo::Luogo::Programma)
            continue;
        // Written before the models, pictures and data folder, because CreaCartellaDati copies
        // from these files.
        if (Esito e = CreaDatabase(d, programma.filePath(d.nome), cartellaComuni); !e)
            return e;
    }
    if (Esito e = CopiaModelliStampa(programma.path(), CartellaModelliPredefinita()); !e)
        return e;
    if (Esito e = CopiaImmaginiStampa(programma.path(), CartellaImmaginiPredefinita()); !e)
        return e;
    const QString dati = programma.filePath(u"Dati"_s);
    if (Esito e = CreaCartellaDati(programma.path(), dati); !e)
        return e;
    return conDatabase(programma.filePath(u"KovSetup.mdb"_s), [&](QSqlDatabase& db) {
        // Stored with native separators. Expects KovSetup.mdb with its Opzioni table among the
        // databases written at 550.
        return inserisci(db, u"Opzioni"_s, {Riga{{u"idutente"_s, 1}, {u"DirDati"_s, QDir::toNativeSeparators(dati)}}});
    });
}

} // namespace GeneratoreModelli
