/*
 * Runs the archive initialisation of one or more employers and lands, at the next start, a full
 * rebuild that was cut short. Esegui walks ElencoErog in three-character codes and takes each
 * employer's exclusive mark. It checks that the employer is still listed. For box 0 ("Totale") it
 * calls RicreaArchivi, which copies the templates into a run folder, writes a marker and lands
 * them through atterra. For any other box it opens the connections with ApriErogante and sends
 * each ticked box through casella, and passo copies template rows into the archive by column
 * position. Per-employer state (occupato_, motivi_, connections and paths) is reset each time
 * round, while Errori, Rifiuti and Falliti gather the whole run.
 */
#include "schema/InizializzaArchivi.h"

#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/Ordinamenti.h"
#include "data/PresaErogante.h"
#include "data/ScritturaArchivi.h"
#include "data/SegnaleInizializzazione.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/IdentitaFile.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

// Compares in upper case, so "Voldra" and "voldra" both give true; any other name gives false.
bool EdizioneRidotta(const QString& nomeProdotto) { return nomeProdotto.toUpper() == u"VOLDRA"_s; }

namespace {

// Quotes an identifier and doubles any double quote inside it, so a"b becomes "a""b". A dotted
// name such as a05.CodiciDP is quoted as one identifier, not as schema and table.
QString nomeCampo(const QString& nome) { return u'"' + QString(nome).replace(u'"', u"\"\""_s) + u'"'; }

// Column names in table order. An unknown table gives an empty list, which callers report as a
// missing table (error 3078).
QStringList colonne(const Connessione& cn, const QString& tabella)
{
    QStringList nomi;
    const QSqlRecord r = cn.db().record(tabella);
    for (int i = 0; i < r.count(); ++i)
        nomi << r.fieldName(i);
    return nomi;
}

// The key columns in key order; empty when the table has none.
Risultato<QStringList> chiave(const Connessione& cn, const QString& tabella)
{
    QStringList campi;
    if (Esito e = cn.leggi(u"SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"_s, {tabella},
                           [&](const QVariantList& r) {
                               campi << r.at(0).toString();
                               return true;
                           });
        !e)
        return e;
    return campi;
}

// A key that cannot be read is no reason to pair the rows by insertion order.
Risultato<QString> ordine(const Connessione& cn, const QString& tabella)
{
    Risultato<QStringList> k = chiave(cn, tabella);
    if (!k)
        return k.esito();
    // Each key column is quoted for use in ORDER BY: key columns Codice and Riga give "Codice",
    // "Riga". A table with no declared key falls back to rowid.
    for (QString& c : *k)
        c = nomeCampo(c);
    return k->isEmpty() ? u"rowid"_s : k->join(u", "_s);
}

// An archive made again from its template, written in place through SQLite under its write lock, had first. A file
// that is no archive at all holds nobody's transaction: it goes, and the archive is made anew at its place.
class RifattoDaModello {
public:
    RifattoDaModello(QString modello, QString archivio) : modello_(std::move(modello)), archivio_(std::move(archivio))
    {}
    // Locks the archive for rewriting. When the lock fails for a reason other than busy, and the
    // file exists and VerificaDatabase finds it Danneggiato, the file and its -journal are removed
    // and a fresh writer locks again. Any error that remains carries the archive path, so
    // testoOccupato can name the file.
    Esito blocca()
    {
        scrittura_ = std::make_unique<ScritturaArchivio>(modello_, archivio_);
        Esito e = scrittura_->blocca();
        if (!e && !ArchivioOccupato(e.errore()) && QFileInfo::exists(archivio_)
            && VerificaDatabase(archivio_) == StatoDatabase::Danneggiato) {
            scrittura_ = std::make_unique<ScritturaArchivio>(modello_, archivio_);
            QFile::remove(archivio_);
            QFile::remove(archivio_ + u"-journal"_s);
            e = scrittura_->blocca();
        }
        if (e)
            return e;
        Errore errore = e.errore();
        errore.archivio = archivio_;
        return Esito::errore(errore);
    }
    // Precondition: blocca has succeeded, because scrittura_ is only set there. atterra calls
    // scrivi only on entries whose blocca returned success, since it returns at the first failure.
    Esito scrivi() { return scrittura_->scrivi(); }

private:
    QString modello_, archivio_;
    std::unique_ptr<ScritturaArchivio> scrittura_;
};

// Guard for the main connections. The destructor calls RiapriConnessioniERO only when chiudi ran,
// so every exit from Esegui, early return included, restores them.
struct ConnessionePrincipaleChiusa {
    bool chiusa = false;
    void chiudi()
    {
        // Closing cannot fail.
        (void)ApriConnessioniERO(0);
        chiusa = true;
    }
    ~ConnessionePrincipaleChiusa()
    {
        if (chiusa)
            RiapriConnessioniERO();
    }
};

} // namespace

// Box captions indexed by box number. Index 0 is "Totale", and the rest match casella's cases: 11
// is DM 10, 26 is F24 and 29 is TabMalattiaGen's "Parametri indennità INPS".
const QStringList& InizializzazioneArchivi::Didascalie()
{
    static const QStringList testi = {
        u"Totale"_s,
        u"Dati Generali Percipienti"_s,
        u"Campi Dati Generali"_s,
        u"Campi Inserimento Personalizzato"_s,
        u"Varianti Mensili"_s,
        u"Presenze Percipienti"_s,
        u"Storico Annuale O1M/DNA"_s,
        u"Tabella IRE"_s,
        u"Tabella IRE - TFR"_s,
        u"Tabella Date"_s,
        u"Tabella Servizio"_s,
        u"Tabella DM 10"_s,
        u"Tabella Categoria"_s,
        u"Tabella Trascodifica Categoria"_s,
        u"Tabella Codici Tipi Retribuzione"_s,
        u"Tabella Filiali"_s,
        u"Tabella Mansioni"_s,
        u"Tabella Centri di costo"_s,
        u"Tabella Modello INAIL 1031"_s,
        u"Tabella Regioni"_s,
        u"Tabella Ordinamento Elaborati"_s,
        u"Tabella Causali Presenze"_s,
        u"Sistema di Calcolo"_s,
        u"Tabulati Personalizzati"_s,
        u"Comunicazione INAIL"_s,
        u"Ausiliaria Mese"_s,
        u"Tabella F24"_s,
        u"Campi Inser. Pers. Varianti Mensili"_s,
        u"Tabella Qualifiche"_s,
        u"Tabella Parametri indennità INPS"_s,
    };
    return testi;
}

// A fixed list of 14 box numbers. Read through Didascalie, 5 is "Presenze Percipienti" and 29 is
// "Tabella Parametri indennità INPS".
const QList<int>& InizializzazioneArchivi::CaselleRidotte()
{
    static const QList<int> caselle = {5, 6, 8, 9, 11, 13, 14, 15, 17, 18, 20, 21, 24, 29};
    return caselle;
}

// 23 worker tables: AnaDP, two a05 tables, a05.NumDP01 to a05.NumDP10 and a07.VarDP01 to
// a07.VarDP10. The arg padding turns 1 into "01" and 10 into "10". The a05 and a07 prefixes only
// resolve while EliminaPercipiente has those archives attached.
QStringList InizializzazioneArchivi::TabelleDipendente()
{
    QStringList t = {u"AnaDP"_s, u"a05.CodiciDP"_s, u"a05.DateDP"_s};
    for (int n = 1; n <= 10; ++n)
        t << u"a05.NumDP%1"_s.arg(n, 2, 10, QChar(u'0'));
    for (int n = 1; n <= 10; ++n)
        t << u"a07.VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
    return t;
}

// Archive numbers 4, 5 and 7 map to their open connections. Any other number gives a default
// Connessione, which callers see through aperta() as closed.
Connessione InizializzazioneArchivi::archivio(int numero) const
{
    switch (numero) {
    case 4: return cnArc04;
    case 5: return cnArc05;
    case 7: return cnArc07;
    default: return {};
    }
}

// Same mapping as archivio, but for the template connections. Numbers other than 4, 5 and 7 give a
// default Connessione.
Connessione InizializzazioneArchivi::modello(int numero) const
{
    switch (numero) {
    case 4: return cnModello4;
    case 5: return cnModello5;
    case 7: return cnModello7;
    default: return {};
    }
}

// Closes the previous employer's connections first, so reopening never stacks them. It sets the
// template paths in the program folder and the paths of archives 4, 5, 7 and 9, and opens six
// connections. Archive 9 is only given a path here; IniziaTabellaGP opens it on its own.
Esito InizializzazioneArchivi::ApriErogante(short codErog, const QString& elencoPercRun)
{
    ChiudiErogante();
    const QDir programma(Percorsi::CartellaProgramma());
    PathModello4 = programma.filePath(u"TirvoGen4.mdb"_s);
    PathModello5 = programma.filePath(u"TirvoGen5.mdb"_s);
    PathModello7 = programma.filePath(u"TirvoGen7.mdb"_s);
    PathArc04 = PercorsoArchivio(codErog, 4);
    PathArc05 = PercorsoArchivio(codErog, 5);
    PathArc07 = PercorsoArchivio(codErog, 7);
    PathArc09 = PercorsoArchivio(codErog, 9);
    // A file that cannot be opened leaves its connection unset: the operations using it fail and report.
    const auto apri = [](const QString& p) { return Esiste(p) ? GetADOcn(p, PasswordDatabase()) : Connessione(); };
    cnModello4 = apri(PathModello4);
    cnModello5 = apri(PathModello5);
    cnModello7 = apri(PathModello7);
    cnArc04 = apri(PathArc04);
    cnArc05 = apri(PathArc05);
    cnArc07 = apri(PathArc07);
    ElencoPerc = elencoPercRun;
    return ElencoCodiciDipendenti(ElencoErog, ElencoPerc, cnArc04);
}

// Each connection is closed and then replaced by a default one, so aperta() is false afterwards
// and a later step reports through chiusa. This runs at the start of ApriErogante, after each
// employer in Esegui, and from Esegui's Chiusura guard.
void InizializzazioneArchivi::ChiudiErogante()
{
    for (Connessione* cn : {&cnModello4, &cnModello5, &cnModello7, &cnArc04, &cnArc05, &cnArc07}) {
        cn->chiudi();
        *cn = Connessione();
    }
}

// ElencoPerc holds 5-digit codes one after another: "0000100012" gives {1, 12}. A trailing piece
// shorter than 5 characters is ignored, and a chunk that is not a number becomes 0.
QList<qint64> InizializzazioneArchivi::codici() const
{
    QList<qint64> c;
    for (qsizetype i = 0; i + 5 <= ElencoPerc.size(); i += 5)
        c << ElencoPerc.mid(i, 5).toLongLong();
    return c;
}

// Builds the error for a closed connection. When the path is known and the file is missing it
// returns 53, otherwise 3704. diModello picks the template path over the archive path. A number
// other than 4, 5 or 7 has no path and always gives 3704.
Esito InizializzazioneArchivi::chiusa(int numero, bool diModello) const
{
    const QString percorso = numero == 4   ? (diModello ? PathModello4 : PathArc04)
                             : numero == 5 ? (diModello ? PathModello5 : PathArc05)
                             : numero == 7 ? (diModello ? PathModello7 : PathArc07)
                                           : QString();
    if (!percorso.isEmpty() && !Esiste(percorso))
        return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(percorso), 53);
    return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);
}

// tipo 1, 2 and 4 first empty the table. tipo 3 blanks fixed fields of TabDM10 whatever the table
// name. tipo 0 and 1 then copy from the template: 1 inserts the template rows into the emptied
// table, 0 overwrites existing rows in place. primaColonna skips leading columns by position.
Esito InizializzazioneArchivi::passo(int numero, const QString& tabella, int tipo, int primaColonna)
{
    const Connessione arc = archivio(numero);
    const Connessione mod = modello(numero);
    if (!arc.aperta())
        return chiusa(numero);
    const QString t = nomeCampo(tabella);
    if (tipo == 1 || tipo == 2 || tipo == 4)
        if (Esito e = arc.esegui(u"DELETE FROM "_s + t); !e)
            return e;
    if (tipo == 3)
        return arc.esegui(u"UPDATE TabDM10 SET Descri = '', Codi = '', Stam = '', Aliq = 0, Emens = 0"_s);
    // tipo 2 and 4 end after emptying. Any tipo outside 0 to 4 returns success with nothing done.
    if (tipo != 0 && tipo != 1)
        return {};
    if (!mod.aperta())
        return chiusa(numero, true);

    // Fields go by position, as in the template; rows pair in key order (else insertion order).
    const QStringList campiArc = colonne(arc, tabella);
    const QStringList campiMod = colonne(mod, tabella);
    // An empty column list means the template has no such table.
    if (campiMod.isEmpty())
        return Esito::errore(u"Impossibile trovare la tabella '%1'."_s.arg(tabella), 3078);
    // Values go by position, so the archive needs at least the template's column count. Archive
    // columns beyond that count are left untouched.
    if (campiArc.size() < campiMod.size())
        return Esito::errore(u"Elemento non trovato nell'insieme corrispondente al nome o al numero richiesto."_s,
                             3265);
    QStringList daCopiare;
    // Archive names are taken at the template's positions. With primaColonna 1 and a 4-column
    // template, archive columns 1 to 3 receive template columns 1 to 3, whatever they are called.
    for (int i = primaColonna; i < campiMod.size(); ++i)
        daCopiare << nomeCampo(campiArc.at(i));
    // A primaColonna at or past the column count copies nothing and succeeds.
    if (daCopiare.isEmpty())
        return {};
    QList<QVariantList> righeMod;
    QStringList selMod;
    for (int i = primaColonna; i < campiMod.size(); ++i)
        selMod << nomeCampo(campiMod.at(i));
    const Risultato<QString> ordineMod = ordine(mod, tabella);
    if (!ordineMod)
        return ordineMod.esito();
    if (Esito e = mod.leggi(u"SELECT "_s + selMod.join(u", "_s) + u" FROM "_s + t + u" ORDER BY "_s + *ordineMod, {},
                            [&](const QVariantList& r) {
                                righeMod << r;
                                return true;
                            });
        !e)
        return e;

    // The table was emptied above. Each template row becomes one insert with as many placeholders
    // as copied columns: 3 columns give "?, ?, ?".
    if (tipo == 1) {
        const QString segnaposti = QStringList(daCopiare.size(), u"?"_s).join(u", "_s);
        return arc.eseguiMolti(
            u"INSERT INTO "_s + t + u" ("_s + daCopiare.join(u", "_s) + u") VALUES ("_s + segnaposti + u')', righeMod);
    }

    // tipo 0 keeps the archive rows: the i-th template row, in template key order, overwrites the
    // i-th archive row, in archive key order, found by rowid.
    QList<qint64> righeArc;
    const Risultato<QString> ordineArc = ordine(arc, tabella);
    if (!ordineArc)
        return ordineArc.esito();
    if (Esito e = arc.leggi(u"SELECT rowid FROM "_s + t + u" ORDER BY "_s + *ordineArc, {},
                            [&](const QVariantList& r) {
                                righeArc << r.at(0).toLongLong();
                                return true;
                            });
        !e)
        return e;
    // More template rows than archive rows fails with 3021. When the template has fewer rows, the
    // extra archive rows keep their values.
    if (righeMod.size() > righeArc.size())
        return Esito::errore(u"Nessun record corrente."_s, 3021);
    QStringList assegna;
    for (const QString& c : daCopiare)
        assegna << c + u" = ?"_s;
    QList<QVariantList> parametri;
    // Each parameter row holds the template values followed by the archive rowid for the WHERE
    // clause.
    for (qsizetype i = 0; i < righeMod.size(); ++i)
        parametri << (QVariantList(righeMod.at(i)) << righeArc.at(i));
    return arc.eseguiMolti(u"UPDATE "_s + t + u" SET "_s + assegna.join(u", "_s) + u" WHERE rowid = ?"_s, parametri);
}

// Returns 0 on success and 1 on failure, which casella adds to Errori. passo's work is committed
// only when it succeeded. The block ends tr before anything is reported. A busy archive is stored
// in occupato_ without a message; any other failure goes to motivi_ and is shown.
int InizializzazioneArchivi::IniziaTabella(const QString& tabella, int tipo, int archivio, int primaColonna)
{
    Clessidra clessidra;
    const Connessione arc = this->archivio(archivio);
    Esito e;
    {
        Transazione tr(arc);
        e = passo(archivio, tabella, tipo, primaColonna);
        if (e)
            e = tr.commit();
    }
    if (e)
        return 0;
    if (!occupato(e)) {
        fallito(e);
        Servizi::messaggi().semplice(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione));
    }
    return 1;
}

// Runs every step on archive 4 in one transaction and stops at the first failure. sqlFinale runs
// only after all steps succeed: box 22 inserts a default Tesca row after emptying it. The return
// value follows IniziaTabella.
int InizializzazioneArchivi::IniziaTabelle(const QList<Passo>& passi, const QString& sqlFinale)
{
    Clessidra clessidra;
    Esito e;
    {
        Transazione tr(cnArc04);
        for (const Passo& p : passi)
            if (e = passo(4, p.tabella, p.tipo, p.primaColonna); !e)
                break;
        if (e && !sqlFinale.isEmpty())
            e = cnArc04.esegui(sqlFinale);
        if (e)
            e = tr.commit();
    }
    if (e)
        return 0;
    if (!occupato(e)) {
        fallito(e);
        Servizi::messaggi().semplice(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione));
    }
    return 1;
}

// True only for a failed Esito that ArchivioOccupato recognises. The error is stored in occupato_,
// and that makes Esegui stop the employer and report it as busy.
bool InizializzazioneArchivi::occupato(const Esito& e)
{
    if (e || !ArchivioOccupato(e.errore()))
        return false;
    occupato_ = e.errore();
    return true;
}

// Records the description of a failure that is not busy, once per distinct text. A success is
// ignored.
void InizializzazioneArchivi::fallito(const Esito& e)
{
    if (!e && !ArchivioOccupato(e.errore()) && !motivi_.contains(e.descrizione()))
        motivi_ << e.descrizione();
}

// Unlike passo, copies the seven named columns of TabIRPEF by name. The template is read before
// the archive's transaction starts, and the delete and the insert commit together.
int InizializzazioneArchivi::IniziaTabellaIRPEF()
{
    Clessidra clessidra;
    if (!cnArc04.aperta() || !cnModello4.aperta()) {
        // When the archive is open, the template must be the closed one, so diModello is true and
        // the message names the template's path.
        fallito(chiusa(4, cnArc04.aperta()));
        return 1;
    }
    static const QStringList campi = {u"nuta"_s, u"nuri"_s, u"scan"_s, u"scme"_s, u"iman"_s, u"imme"_s, u"perc"_s};
    QList<QVariantList> righe;
    if (Esito e = cnModello4.leggi(u"SELECT "_s + campi.join(u", "_s) + u" FROM TabIRPEF"_s, {},
                                   [&](const QVariantList& r) {
                                       righe << r;
                                       return true;
                                   });
        !e) {
        fallito(e);
        return 1;
    }
    Transazione tr(cnArc04);
    Esito e = cnArc04.esegui(u"DELETE FROM TabIRPEF"_s);
    if (e)
        e = cnArc04.eseguiMolti(u"INSERT INTO TabIRPEF ("_s + campi.join(u", "_s) + u") VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                righe);
    if (e)
        e = tr.commit();
    if (!occupato(e))
        fallito(e);
    return e ? 0 : 1;
}

int InizializzazioneArchivi::IniziaTabellaGP()
{
    Clessidra clessidra;
    // An employer without archive 9 has nothing to clear and counts as success.
    if (!Esiste(PathArc09))
        return 0;
    Errore errore;
    Connessione cn = ApriConnessione(PathArc09, &errore);
    if (!cn.aperta()) {
        if (!occupato(Esito::errore(errore)))
            fallito(Esito::errore(errore));
        return 1;
    }
    // The value 0 closes the list: no worker has it.
    QVariantList valori;
    for (qint64 c : codici())
        valori << c;
    // The closing 0 keeps the IN list from being empty. No workers gives "IN (?)" with 0; codes
    // {1, 12} give "IN (?, ?, ?)" with 1, 12, 0.
    valori << 0;
    const QString sql =
        u"DELETE FROM GesPresenze WHERE CodDipendente IN ("_s + QStringList(valori.size(), u"?"_s).join(u", "_s) + u')';
    const Esito e = cn.esegui(sql, valori);
    cn.chiudi();
    if (!occupato(e))
        fallito(e);
    return e ? 0 : 1;
}

// Replaces archive 24 with a copy of TirvoGen24.mdb through CopiaArchivio. A missing template
// fails with 53, and an archive that ConnessioniAperteSu reports as open fails with 70. The return
// value follows IniziaTabella, but the error is shown through MostraErrore.
int InizializzazioneArchivi::IniziaTabellaF24(short codErog)
{
    Clessidra clessidra;
    // Written in place through SQLite under its lock, as the other archives are.
    const QString modello = QDir(Percorsi::CartellaProgramma()).filePath(u"TirvoGen24.mdb"_s);
    const QString archivio = PercorsoArchivio(codErog, 24);
    Esito e = Esiste(modello) ? Esito::ok() : Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(modello), 53);
    if (e && ConnessioniAperteSu(archivio) > 0)
        e = Esito::errore(u"Il file '%1' è in uso."_s.arg(archivio), 70);
    if (e)
        e = CopiaArchivio(modello, archivio);
    if (e)
        return 0;
    if (!occupato(e)) {
        fallito(e);
        MostraErrore(0, e.errore());
    }
    return 1;
}

// For each worker code, every column after the first is set to 0 on the first row holding that
// CodDipendente. When no row matched, a row with only CodDipendente is inserted. Columns
// CodDipendente, A, B give "A" = 0, "B" = 0. Further rows for the same worker stay as they are.
Esito InizializzazioneArchivi::azzera(const Connessione& cn, const QString& tabella)
{
    if (!cn.aperta())
        return Esito::errore(u"Operazione non consentita se l'oggetto è chiuso."_s, 3704);
    const QStringList campi = colonne(cn, tabella);
    if (campi.isEmpty())
        return Esito::errore(u"Impossibile trovare la tabella '%1'."_s.arg(tabella), 3078);
    const QString t = nomeCampo(tabella);
    QStringList assegna;
    for (qsizetype i = 1; i < campi.size(); ++i)
        assegna << nomeCampo(campi.at(i)) + u" = 0"_s;
    for (qint64 codice : codici()) {
        qint64 righe = 0;
        // A one-column table has nothing to zero, so the rows are counted instead to decide
        // whether to insert.
        if (!assegna.isEmpty()) {
            if (Esito e = cn.esegui(u"UPDATE "_s + t + u" SET "_s + assegna.join(u", "_s)
                                        + u" WHERE rowid = (SELECT rowid FROM "_s + t
                                        + u" WHERE CodDipendente = ? LIMIT 1)"_s,
                                    {codice}, &righe);
                !e)
                return e;
        } else if (Esito e = cn.leggi(u"SELECT COUNT(*) FROM "_s + t + u" WHERE CodDipendente = ?"_s, {codice},
                                      [&](const QVariantList& r) {
                                          righe = r.at(0).toLongLong();
                                          return false;
                                      });
                   !e) {
            // A count that failed is no count of 0: the row would be added twice.
            return e;
        }
        if (righe == 0)
            if (Esito e = cn.esegui(u"INSERT INTO "_s + t + u" (CodDipendente) VALUES (?)"_s, {codice}); !e)
                return e;
    }
    return {};
}

Esito InizializzazioneArchivi::AzzeraTabella(const QString& tabella, int archivio)
{
    return AzzeraTabelle({tabella}, archivio);
}

// All tables are handled in one transaction on the chosen archive. The first failure returns
// before commit is reached.
Esito InizializzazioneArchivi::AzzeraTabelle(const QStringList& tabelle, int archivio)
{
    Clessidra clessidra;
    const Connessione cn = this->archivio(archivio);
    if (!cn.aperta())
        return chiusa(archivio);
    Transazione tr(cn);
    for (const QString& t : tabelle)
        if (Esito e = azzera(cn, t); !e)
            return e;
    return tr.commit();
}

// Archives 5 and 7 are attached to archive 4's connection, so one transaction spans all three
// files. When the second attach fails, the first is detached again. The detaches run after the
// transaction block has closed, whatever the result.
Esito InizializzazioneArchivi::EliminaPercipiente()
{
    Clessidra clessidra;
    if (!cnArc04.aperta())
        return chiusa(4);
    if (Esito e = cnArc04.attacca(PathArc05, u"a05"_s); !e)
        return e;
    if (Esito e = cnArc04.attacca(PathArc07, u"a07"_s); !e) {
        (void)cnArc04.stacca(u"a05"_s);
        return e;
    }
    const QStringList tabelle = TabelleDipendente();
    const QList<qint64> elenco = codici();
    Esito esito;
    {
        Transazione tr(cnArc04);
        QVariantList valori;
        for (qint64 c : elenco)
            valori << c;
        const QString segnaposti = QStringList(valori.size(), u"?"_s).join(u", "_s);
        // An empty worker list deletes nothing, but the step that makes worker 1 again still runs
        // when AnaDP is empty.
        if (!valori.isEmpty()) {
            // AnaFami is emptied of the listed workers but is not among TabelleDipendente, so
            // worker 1 is not made again there.
            QStringList ordineTabelle = {u"AnaDP"_s, u"AnaFami"_s, u"a05.CodiciDP"_s, u"a05.DateDP"_s};
            for (int n = 1; n <= 10; ++n)
                ordineTabelle << u"a05.NumDP%1"_s.arg(n, 2, 10, QChar(u'0'))
                              << u"a07.VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
            for (const QString& t : ordineTabelle)
                if (esito = cnArc04.esegui(u"DELETE FROM "_s + t + u" WHERE CodDipendente IN ("_s + segnaposti + u')',
                                           valori);
                    !esito)
                    break;
        }
        // Worker 1 always exists afterwards: made again in each worker table that lacks him, when he was
        // deleted or when no worker is left.
        if (esito) {
            bool vuota = false;
            // The query gives 1 when AnaDP has no rows.
            esito = cnArc04.leggi(u"SELECT NOT EXISTS (SELECT 1 FROM AnaDP)"_s, {}, [&](const QVariantList& r) {
                vuota = r.at(0).toBool();
                return false;
            });
            // The NOT EXISTS guard keeps a table that already holds worker 1 from gaining a second
            // row. The new row sets only CodDipendente.
            if (esito && (vuota || elenco.contains(1)))
                for (const QString& t : tabelle)
                    if (esito = cnArc04.esegui(u"INSERT INTO "_s + t
                                               + u" (CodDipendente) SELECT 1 WHERE NOT EXISTS "
                                                 u"(SELECT 1 FROM "_s
                                               + t + u" WHERE CodDipendente = 1)"_s);
                        !esito)
                        break;
        }
        if (esito)
            esito = tr.commit();
    }
    (void)cnArc04.stacca(u"a07"_s);
    (void)cnArc04.stacca(u"a05"_s);
    return esito;
}

// Separates "absent" (false) from "unknown" (an error). A failed open or read returns the error,
// and the callback stops at the first match.
Risultato<bool> InizializzazioneArchivi::ErogantePresente(short codErog)
{
    Errore errore;
    Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s), &errore);
    if (!cn.aperta())
        return Esito::errore(errore);
    bool presente = false;
    const Esito e = cn.leggi(u"SELECT 1 FROM AnaErog WHERE Codice = ?"_s, {codErog}, [&](const QVariantList&) {
        presente = true;
        return false;
    });
    cn.chiudi();
    if (!e)
        return e;
    return presente;
}

QString InizializzazioneArchivi::TestoEroganteAssente(short codErog)
{
    // The code is padded to three digits: 7 becomes "007".
    return u"L'erogante %1 non è più presente nell'archivio degli eroganti: inizializzazione non eseguita."_s.arg(
        QString::number(codErog).rightJustified(3, u'0'));
}

namespace {

// Pads to three digits without cutting: 45 gives "045", 1234 stays "1234".
QString codiceTre(int codErog) { return QString::number(codErog).rightJustified(3, u'0'); }

// The landing of a "Totale": every archive held first, the set's through their writes and the others in an
// exclusive transaction of their own until they are gone, so that one another program keeps busy refuses the whole
// before anything moves and no journal of another program's transaction is ever removed; then `prima` (the marker),
// the set written in place from the copies, the others removed with what SQLite left beside them.
Esito atterra(const QString& cartellaDati, const QString& cartellaCopie, const SegnaleInizializzazione::Segnale& s,
              const std::function<Esito()>& prima)
{
    const QDir dati(cartellaDati);
    // The copies are locked in order. The first failure returns, and the writers locked so far are
    // destroyed with set.
    std::vector<std::unique_ptr<RifattoDaModello>> set;
    for (const SegnaleInizializzazione::Copia& c : s.copie) {
        set.push_back(std::make_unique<RifattoDaModello>(QDir(cartellaCopie).filePath(c.nome), dati.filePath(c.nome)));
        if (Esito e = set.back()->blocca(); !e)
            return e;
    }
    QList<Connessione> tenuti;
    // Rolls back and closes every held connection. It runs both when a busy archive refuses and at
    // the end of the landing.
    const auto lascia = [&tenuti] {
        for (Connessione& cn : tenuti) {
            // Nothing was written under it: its file is gone, or stays as it was.
            (void)cn.esegui(u"ROLLBACK"_s);
            cn.chiudi();
        }
    };
    for (const QString& nome : s.tolti) {
        const QString p = dati.filePath(nome);
        if (!QFileInfo::exists(p))
            continue;
        // Opening it rolls back a journal nobody holds; a file that is no archive holds nobody's transaction.
        Errore errore;
        Connessione cn = ApriConnessione(p, &errore);
        Esito e = cn.aperta() ? cn.esegui(u"BEGIN EXCLUSIVE"_s) : Esito::errore(errore);
        // A busy archive refuses the whole landing before anything is written. The error is given
        // the file's path.
        if (!e && ArchivioOccupato(e.errore())) {
            cn.chiudi();
            lascia();
            Errore occupato = e.errore();
            occupato.archivio = p;
            return Esito::errore(occupato);
        }
        // A file that opened and took its exclusive transaction is held until the end. One that
        // failed for another reason is closed, and is still removed below.
        if (e)
            tenuti << cn;
        else
            cn.chiudi();
    }

    // prima runs only once every lock is held. RicreaArchivi passes the marker write;
    // ConcludiInterrotte passes none.
    Esito esito = prima ? prima() : Esito::ok();
    for (const auto& r : set) {
        if (!esito)
            break;
        if (esito = r->scrivi(); esito)
            PuntiControllo::Passa(u"Inizializzazione:scritto"_s);
    }
    // Files are removed only when every write succeeded. A failed removal stops with 75. The
    // -journal, -wal and -shm files are removed without checking whether they exist.
    for (const QString& nome : esito ? s.tolti : QStringList()) {
        const QString p = dati.filePath(nome);
        if (QFileInfo::exists(p) && !QFile::remove(p)) {
            esito = Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(p), 75);
            break;
        }
        for (const QString& accanto : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(p + accanto);
        PuntiControllo::Passa(u"Inizializzazione:tolto"_s);
    }
    lascia();
    return esito;
}

} // namespace

// The exclusive mark of the employer with the usual wait, under the Inizializzazione kind.
PresaErogante InizializzazioneArchivi::Presa(short codErog)
{
    return PresaErogante(codErog, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Usuale,
                         PresaErogante::Interrotto::Inizializzazione);
}

// Refuses unless the mark is taken, exclusive and on the employer's own mark file, and the
// employer is still listed in ArchErog. All three templates must exist, and no open connection may
// be reported on any of the employer's files. Only then does anything on disk change.
Esito InizializzazioneArchivi::RicreaArchivi(const PresaErogante& segno)
{
    const short codErog = segno.codice();
    if (!segno.presa())
        return Esito::errore(segno.perche(u"inizializzazione non eseguita"_s), ErroreEroganteImpegnato);
    if (segno.modo() != PresaErogante::Modo::Esclusiva || !StessoFile(segno.percorso(), SegnoErogante(codErog)))
        return Esito::errore(u"L'erogante %1 non è tenuto in esclusiva: archivi non modificati."_s.arg(
                                 QString::number(codErog).rightJustified(3, u'0')),
                             ErroreEroganteImpegnato);
    if (const Risultato<bool> presente = ErogantePresente(codErog); !presente)
        return presente.esito();
    else if (!*presente)
        return Esito::errore(TestoEroganteAssente(codErog), ErroreEroganteAssente);
    const QDir programma(Percorsi::CartellaProgramma());
    const QList<short> numeri = {4, 5, 7};
    for (short n : numeri)
        if (const QString m = programma.filePath(u"TirvoGen%1.mdb"_s.arg(n)); !Esiste(m))
            return Esito::errore(u"Impossibile trovare il file '%1'."_s.arg(m), 53);
    const QStringList file = FileArchiviErogante(codErog);
    for (const QString& p : file)
        if (ConnessioniAperteSu(p) > 0)
            return Esito::errore(u"Il file '%1' è in uso."_s.arg(p), 70);

    // The templates go first into a folder of the run in the data folder, which the marker names with their
    // fingerprints: from the marker on, a run cut short is landed whole by the next start from these copies.
    const QDir dati(DirDati);
    // 64 random bits in lowercase hex, padded to 16 digits: 0xabc becomes 0000000000000abc.
    // ConcludiInterrotte's folder pattern accepts only lowercase hex digits.
    const QString nomeCartella =
        SegnaleInizializzazione::PrefissoCartella(codErog)
        + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    const QString cartella = dati.filePath(nomeCartella);
    // Another clerk's start lands a run cut short from it: made for the clerks' group.
    if (!PermessiCondivisi::CreaCartella(cartella))
        return Esito::errore(u"Impossibile creare la cartella '%1'."_s.arg(QDir::toNativeSeparators(cartella)), 75);
    // Removes the run folder on every return unless tieni is set.
    struct Pulizia {
        QString cartella;
        bool tieni = false;
        ~Pulizia()
        {
            if (!tieni)
                QDir(cartella).removeRecursively();
        }
    } pulizia{cartella};
    SegnaleInizializzazione::Segnale s;
    s.cartella = nomeCartella;
    for (short n : numeri) {
        const QString nome = QFileInfo(PercorsoArchivio(codErog, n)).fileName();
        const QString copia = QDir(cartella).filePath(nome);
        QString perche;
        if (!CopiaSicura(programma.filePath(u"TirvoGen%1.mdb"_s.arg(n)), copia, &perche))
            return Esito::errore(perche, 75);
        SegnaleInizializzazione::Copia c{nome, 0, {}};
        // The hash and size of each copy go into the marker's entry for that archive.
        if (!ImprontaFile(copia, &c.hash, &c.dimensione))
            return Esito::errore(u"Impossibile leggere il file '%1'."_s.arg(copia), 75);
        s.copie << c;
        PuntiControllo::Passa(u"Inizializzazione:copia"_s);
    }
    if (!ScriviCartellaSuDisco(cartella))
        return Esito::errore(u"Impossibile scrivere la cartella '%1'."_s.arg(QDir::toNativeSeparators(cartella)), 75);
    // Every other archive of the employer goes, and the journals left without their archive.
    const QRegularExpression nome(u"^(%1ARC\\d\\d\\.mdb)(-journal|-wal|-shm)?$"_s.arg(codiceTre(codErog)),
                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString& p : file) {
        const auto m = nome.match(QFileInfo(p).fileName());
        if (!m.hasMatch())
            continue;
        const QString base = m.captured(1);
        const bool nelSet = std::any_of(s.copie.cbegin(), s.copie.cend(), [&](const SegnaleInizializzazione::Copia& c) {
            return c.nome.compare(base, Qt::CaseInsensitive) == 0;
        });
        if (!nelSet && !s.tolti.contains(base, Qt::CaseInsensitive))
            s.tolti << base;
    }

    // A marker an earlier run left is replaced by this run's; its folder goes at the end.
    const SegnaleInizializzazione::Lettura precedente = SegnaleInizializzazione::Leggi(DirDati, codErog);
    const QString segnale = SegnaleInizializzazione::Percorso(DirDati, codErog);
    bool segnato = false;
    Esito esito = atterra(DirDati, cartella, s, [&] {
        if (!SegnaleInizializzazione::Scrivi(DirDati, codErog, s))
            return Esito::errore(u"Impossibile scrivere il file '%1'."_s.arg(segnale), 75);
        segnato = true;
        PuntiControllo::Passa(u"Inizializzazione:segnale"_s);
        return Esito::ok();
    });
    // Once the marker is there, what is not landed yet is landed by the next start.
    pulizia.tieni = !esito && segnato;
    if (esito && !QFile::remove(segnale))
        esito = Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(segnale), 75);
    if (!esito)
        return esito;
    PuntiControllo::Passa(u"Inizializzazione:concluso"_s);
    // The previous run's folder is removed only when its name starts with this employer's prefix
    // and holds no '/' or '\\', so it is a single name inside the data folder.
    if (precedente.presente
        && precedente.segnale.cartella.startsWith(SegnaleInizializzazione::PrefissoCartella(codErog))
        && !precedente.segnale.cartella.contains(u'/') && !precedente.segnale.cartella.contains(u'\\'))
        QDir(dati.filePath(precedente.segnale.cartella)).removeRecursively();
    return esito;
}

// Marker files and run folders both yield employer codes, each kept once and sorted.
// "InizializzazioneInCorso-004.txt" and "Inizializzazione-004-1f" give the single code 4. Each
// employer whose mark can be taken is landed from its marker, and then loose folders are cleared.
// Returns how many landings completed.
int InizializzazioneArchivi::ConcludiInterrotte(const QString& cartellaDati)
{
    const QDir dati(cartellaDati);
    const QRegularExpression segnali(u"^InizializzazioneInCorso-(\\d{3})\\.txt$"_s);
    const QRegularExpression cartelle(u"^Inizializzazione-(\\d{3})-[0-9a-f]+$"_s);
    QList<int> codici;
    for (const QString& n : dati.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        for (const QRegularExpression* re : {&segnali, &cartelle})
            if (const auto m = re->match(n); m.hasMatch() && !codici.contains(m.captured(1).toInt()))
                codici << m.captured(1).toInt();
    std::sort(codici.begin(), codici.end());
    int conclusi = 0;
    for (const int cod : std::as_const(codici)) {
        // Code 000 is never an employer here and is skipped.
        if (cod <= 0)
            continue;
        // Held by a run that is alive, or by another start at the same work: left to it.
        const PresaErogante segno(static_cast<short>(cod), PresaErogante::Modo::Esclusiva,
                                  PresaErogante::Attesa::Usuale, PresaErogante::Interrotto::Inizializzazione,
                                  cartellaDati);
        if (segno.risposta() == PresaErogante::Risposta::Impossibile)
            Servizi::messaggi().avviso(segno.perche(u"inizializzazione interrotta non conclusa"_s));
        if (!segno.presa())
            continue;
        const QString nnn = codiceTre(cod);
        const SegnaleInizializzazione::Lettura l = SegnaleInizializzazione::Leggi(cartellaDati, cod);
        // An unreadable marker is reported and left with its folder, untouched.
        if (l.presente && !l.valido) {
            Servizi::messaggi().avviso(SegnaleInizializzazione::TestoInterrotta(cartellaDati, cod));
            continue;
        }
        if (l.presente) {
            const QString segnale = SegnaleInizializzazione::Percorso(cartellaDati, cod);
            Esito e = atterra(cartellaDati, dati.filePath(l.segnale.cartella), l.segnale, {});
            if (e && !QFile::remove(segnale))
                e = Esito::errore(u"Impossibile eliminare il file '%1'."_s.arg(segnale), 75);
            // On failure, continue skips the cleanup below, so the marker and its folder stay for
            // the next start.
            if (!e) {
                Servizi::messaggi().avviso(
                    u"L'inizializzazione dell'erogante %1 si è interrotta e ora non può essere completata (%2): sarà "
                    u"ritentata al prossimo avvio del programma, oppure eseguire di nuovo l'inizializzazione Totale "
                    u"dell'erogante. Fino ad allora l'erogante non può essere aperto."_s.arg(
                        nnn, TestoErroreSqlite(e.errore())));
                continue;
            }
            ++conclusi;
            Servizi::messaggi().avviso(
                u"L'inizializzazione dell'erogante %1 si era interrotta ed è stata completata."_s.arg(nnn));
        }
        // What a run cut short while it wrote its marker left beside it.
        QFile::remove(SegnaleInizializzazione::Percorso(cartellaDati, cod) + u".tmp"_s);
        // The folders no marker names any longer: a run cut short before its marker, or after it was removed.
        for (const QString& n :
             dati.entryList({SegnaleInizializzazione::PrefissoCartella(cod) + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (cartelle.match(n).hasMatch())
                QDir(dati.filePath(n)).removeRecursively();
    }
    return conclusi;
}

// Most boxes add 0 or 1 to Errori and return success. Only boxes 1 and 4 return a failing Esito,
// which ends the employer and the run. dopoEliminazione is called only after the workers' deletion
// succeeded.
Esito InizializzazioneArchivi::casella(int c, Caselle& caselle, short codice,
                                       const std::function<void()>& dopoEliminazione)
{
    switch (c) {
    case 1:
        // Ticks box 4 in caselle, which Esegui keeps for the later employers. Case 4 then does
        // nothing, because its zeroing runs only while box 1 is not ticked.
        caselle[4] = true;
        if (Esito e = EliminaPercipiente(); !e)
            return e;
        if (dopoEliminazione)
            dopoEliminazione();
        break;
    case 2: Errori += IniziaTabella(u"CampiDP"_s, 0, 4); break;
    case 3: Errori += IniziaTabella(u"CampiPer"_s, 0, 4); break;
    case 4:
        // Zeroes VarDP01 to VarDP10 of archive 7 for each listed worker, in one transaction.
        if (!caselle[1]) {
            QStringList t;
            for (int n = 1; n <= 10; ++n)
                t << u"VarDP%1"_s.arg(n, 2, 10, QChar(u'0'));
            if (Esito e = AzzeraTabelle(t, 7); !e)
                return e;
        }
        break;
    case 5: Errori += IniziaTabellaGP(); break;
    case 6: Errori += IniziaTabella(u"TabO1M"_s, 2, 4); break;
    case 7: Errori += IniziaTabellaIRPEF(); break;
    case 8: Errori += IniziaTabella(u"TabIRPEFTFR"_s, 0, 4); break;
    case 9: Errori += IniziaTabella(u"TabDate"_s, 0, 4); break;
    case 10: Errori += IniziaTabelle({{u"TabSerRiga"_s, 0, 1}, {u"TabSerDati"_s, 0, 0}}); break;
    // tipo 3 blanks the DM 10 fields instead of copying the template.
    case 11: Errori += IniziaTabella(u"TabDM10"_s, 3, 4); break;
    case 12: Errori += IniziaTabelle({{u"TabCatDes"_s, 0, 0}, {u"TabCatDati"_s, 2, 0}}); break;
    case 13: Errori += IniziaTabella(u"TabTrascodifica"_s, 0, 4); break;
    case 14: Errori += IniziaTabella(u"TabCodTR"_s, 0, 4); break;
    case 15: Errori += IniziaTabella(u"TabFiliali"_s, 2, 4); break;
    case 16: Errori += IniziaTabella(u"TabMansioni"_s, 2, 4); break;
    case 17: Errori += IniziaTabella(u"TabCentriCosto"_s, 2, 4); break;
    // tipo 4 only empties the table.
    case 18: Errori += IniziaTabella(u"TabINAIL"_s, 4, 4); break;
    case 19: Errori += IniziaTabella(u"TabRegioni"_s, 0, 4); break;
    case 20: Errori += IniziaTabella(u"TabOrdEla"_s, 0, 4); break;
    case 21: Errori += IniziaTabella(u"TabCauPre"_s, 2, 4); break;
    case 22:
        Errori += IniziaTabelle({{u"Risca"_s, 2, 0}, {u"Tesca"_s, 2, 0}},
                                u"INSERT INTO Tesca (Covo, Devo, Tipo) VALUES (1, 'Voce di default', 'I')"_s);
        break;
    case 23: Errori += IniziaTabelle({{u"TabPersonali"_s, 2, 0}, {u"TabPersonaliEx"_s, 2, 0}}); break;
    // Nothing is written, but the box still advances the bar in Esegui.
    case 24: break;   // "Comunicazione INAIL": no table of its own
    case 25: Errori += IniziaTabelle({{u"AusmeseDes"_s, 0, 0}, {u"AusMeseTab"_s, 0, 0}}); break;
    case 26: Errori += IniziaTabellaF24(codice); break;
    case 27: Errori += IniziaTabella(u"CampiPerVM"_s, 0, 4); break;
    case 28: Errori += IniziaTabella(u"TabQualifiche"_s, 0, 4); break;
    case 29: Errori += IniziaTabella(u"TabMalattiaGen"_s, 4, 4); break;
    default: break;
    }
    return {};
}

namespace {

QString testoOccupato(const QString& nnn, const Errore& errore)
{
    // Names the file when the error carries a path, as " 004ARC04.mdb"; without a path the text
    // just says "archivio".
    const QString archivio = errore.archivio.isEmpty() ? QString() : u" "_s + QFileInfo(errore.archivio).fileName();
    return u"Erogante %1: archivio%2 in uso da un altro utente, inizializzazione non completata. Riprovare tra "
           u"qualche istante."_s.arg(nnn, archivio);
}

QString testoFallito(const QString& nnn, const QStringList& motivi)
{
    // All recorded reasons for the employer are joined by spaces after its three-digit code.
    return u"Erogante %1: %2"_s.arg(nnn, motivi.join(u" "_s));
}

} // namespace

// caselle is a copy, so box 1's ticking of box 4 lasts for the rest of this run only. ElencoErog
// is read in three-character codes: "004012" gives employers 4 and 12. Errori, Rifiuti and Falliti
// start empty on each call.
Esito InizializzazioneArchivi::Esegui(Caselle caselle, const QString& elencoPercRun,
                                      const std::function<void(int)>& avanza,
                                      const std::function<void()>& dopoEliminazione)
{
    Errori = 0;
    Rifiuti.clear();
    Falliti.clear();
    int barra = 0;
    ConnessionePrincipaleChiusa principale;
    struct Chiusura {
        InizializzazioneArchivi& s;
        ~Chiusura() { s.ChiudiErogante(); }
    } chiusura{*this};

    for (qsizetype i = 0; i + 3 <= ElencoErog.size(); i += 3) {
        const QString nnn = ElencoErog.mid(i, 3);
        const auto codice = static_cast<short>(nnn.toInt());
        // The main connections are closed at most once per run, for the employer they are on. The
        // guard reopens them when Esegui ends.
        if (codice == CodErogConnesso && !principale.chiusa)
            principale.chiudi();
        // An employer left, or left halfway, takes the bar where its boxes would have.
        const int inizio = barra;
        const auto saltato = [&] {
            if (caselle[0])
                return;
            // From inizio 0 the bar moves to NumeroCaselle - 1. From an inizio of 1 or more it is
            // capped at NumeroCaselle. A Totale run never moves the bar here.
            barra = std::min(inizio + NumeroCaselle - 1, NumeroCaselle);
            if (avanza)
                avanza(barra);
        };
        // Its boxes wait until its mark is let go; nobody has it open while its archives are rewritten.
        Servizi::MessaggiTrattenuti trattenuti;
        const PresaErogante segno = Presa(codice);
        if (!segno.presa()) {
            Rifiuti << segno.perche(u"inizializzazione non eseguita"_s);
            saltato();
            continue;
        }
        // The busy error and the reasons are kept per employer.
        occupato_.reset();
        motivi_.clear();
        // Deleted by another clerk while this run waited for its mark: nothing of it is written.
        if (const Risultato<bool> presente = ErogantePresente(codice); !presente || !*presente) {
            // An employer that is absent goes to Rifiuti, and one whose presence could not be read
            // goes to Falliti.
            if (presente)
                Rifiuti << TestoEroganteAssente(codice);
            else
                Falliti << testoFallito(nnn, {presente.descrizione()});
            saltato();
            continue;
        }
        if (caselle[0]) {
            // A busy archive goes to Rifiuti. Any other failure counts one error and goes to
            // Falliti. Either way the next employer follows.
            if (const Esito e = RicreaArchivi(segno); occupato(e)) {
                Rifiuti << testoOccupato(nnn, *occupato_);
            } else if (!e) {
                ++Errori;
                Falliti << testoFallito(nnn, {e.descrizione()});
            }
            continue;
        }
        Esito e = ApriErogante(codice, elencoPercRun);
        // Boxes 1 to NumeroCaselle - 1 run in order. The loop stops at a failing Esito or a busy
        // archive. The bar advances once per box, ticked or not, that finished without either.
        for (int c = 1; e && !occupato_ && c < NumeroCaselle; ++c) {
            if (caselle[c])
                e = casella(c, caselle, codice, dopoEliminazione);
            if (e && !occupato_) {
                barra = std::min(barra + 1, NumeroCaselle);
                if (avanza)
                    avanza(barra);
            }
        }
        // The connections are closed before reporting, so no employer stays open into the next
        // iteration.
        ChiudiErogante();
        // Busy refuses only this employer. The bar jumps as if it were skipped and the run goes
        // on.
        if (occupato(e) || occupato_) {
            Rifiuti << testoOccupato(nnn, *occupato_);
            saltato();
            continue;
        }
        // Adds e's own reason, when it failed and was not busy, to the reasons gathered from the
        // counted steps.
        fallito(e);
        if (!motivi_.isEmpty())
            Falliti << testoFallito(nnn, motivi_);
        // A failing Esito from ApriErogante, box 1 or box 4 ends the whole run after reporting.
        // The later employers are left untouched, and both guards still restore the connections.
        if (!e)
            return e;
    }
    return {};
}
