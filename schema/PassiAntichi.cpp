/*
 * Upgrade steps for older archives, one function per step, each taking a ContestoPasso and giving
 * Fatto, NonFatto or Fallito. Each step builds a CornicePasso, which picks the connection of one
 * numbered archive, runs the step's work on it and turns a failed Esito into a shown error and
 * Fallito. The helpers in the unnamed namespace read a table's current shape through
 * SchemaArchivio and build CREATE TABLE and ALTER TABLE text. With them, most steps create a
 * table, column or key only where the file lacks it. PassiAntichi pairs each step's name with its
 * function.
 */
#include "schema/PassiAntichi.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "schema/Catalogo.h"
#include "schema/SchemaArchivio.h"
#include "schema/VerificaChiavi.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using Catalogo::Tipo;

namespace AggiornaVersioni {

// conCoda chooses whether a failure's message box is titled with the employer code and the step
// name, or shows the error alone.
CornicePasso::CornicePasso(const ContestoPasso& contesto, QString nome, bool conCoda)
    : contesto_(contesto), nome_(std::move(nome)), coda_(conCoda)
{}

// The employer code padded to three digits, so 7 gives "007", as in the "Erogante NNN" titles.
QString CornicePasso::codice() const { return QString::number(contesto_.codErog).rightJustified(3, u'0'); }

QString CornicePasso::percorso(int numero) const { return contesto_.archivio(numero); }

// Every failure ends here: the error is shown once, and Fallito is what the step returns.
EsitoPasso CornicePasso::fallito(const Errore& e) const
{
    if (coda_)
        MostraErrore(0, e, u"Erogante "_s + codice() + u" - "_s + nome_);
    else
        MostraErrore(0, e);
    return EsitoPasso::Fallito;
}

// Gives nullopt when the work succeeded, seManca when the archive is not open and verifica is set,
// and Fallito otherwise. Callers pass the result through esito(), which turns nullopt into Fatto.
std::optional<EsitoPasso> CornicePasso::archivio(int numero, bool verifica, EsitoPasso seManca,
                                                 const std::function<Esito(const Connessione&)>& lavoro) const
{
    const QString file = percorso(numero);
    const Connessione cn = contesto_.connessione(numero);
    if (!cn.aperta()) {
        // With verifica, an archive that is not open makes the step not apply to it, and no box is
        // shown; the caller chooses whether that counts as done or not done.
        if (verifica)
            return seManca;
        GetADOcn(file, PasswordDatabase());   // its box names the file
        return fallito(Errore{3044, u"Impossibile aprire il file '"_s + file + u"'."_s});
    }
    // The work's own error is shown and the step fails. Whatever the work wrote is not undone
    // here.
    if (const Esito esito = lavoro(cn); !esito)
        return fallito(esito.errore());
    return std::nullopt;
}

namespace {

// A column declaration as the archives write the statement's type word.
QString col(const QString& nome, Tipo tipo, int dimensione = 0)
{
    // Joins the name and Catalogo's type word. For example, col("DeMa", Text, 20) gives "DeMa "
    // followed by TipoSql(Text, 20).
    return nome + u' ' + Catalogo::TipoSql(tipo, dimensione);
}

QString creaTabella(const Connessione& cn, const QString& nome, const QStringList& colonne, const QStringList& chiave)
{
    QStringList parti = colonne;
    // The key is a named constraint after the columns. An empty key list, as for CampiPerVM, makes
    // a table without a primary key.
    if (!chiave.isEmpty())
        parti << u"CONSTRAINT PrimaryKey PRIMARY KEY (%1)"_s.arg(chiave.join(u", "_s));
    return u"CREATE TABLE %1 (%2)"_s.arg(cn.oggetto(nome), parti.join(u", "_s));
}

// The outer result fails when the file cannot be read; an empty optional inside means the table
// does not exist.
Risultato<std::optional<SchemaArchivio::TabellaFile>> leggi(const Connessione& cn, const QString& tabella)
{
    return SchemaArchivio::LeggiTabella(cn, tabella);
}

Errore tabellaMancante(const QString& tabella)
{
    // Used wherever a step needs a table that the file lacks, so such archives fail with this code
    // and text.
    return Errore{3078, u"Il motore di database non trova la tabella di input o la query '"_s + tabella + u"'."_s};
}

// Makes the table in one statement (its key included) when the file has none of that name. `creata` says
// whether it did.
Esito creaSeManca(const Connessione& cn, const QString& nome, const QStringList& colonne, const QStringList& chiave,
                  bool* creata = nullptr)
{
    // creata is reset first, so a caller reading it after any early return, a read error included,
    // sees false.
    if (creata)
        *creata = false;
    auto t = leggi(cn, nome);
    if (!t)
        return t.esito();
    // A table that already exists is left as it is, even if its columns differ from the ones
    // given.
    if (t->has_value())
        return {};
    if (creata)
        *creata = true;
    return cn.esegui(creaTabella(cn, nome, colonne, chiave));
}

Esito aggiungiSeManca(const Connessione& cn, const QString& tabella, const QString& colonna, Tipo tipo, int dim = 0)
{
    auto t = leggi(cn, tabella);
    if (!t)
        return t.esito();
    // Unlike creaSeManca, a missing table is an error here and is not created.
    if (!t->has_value())
        return Esito::errore(tabellaMancante(tabella));
    // A column already present is kept, whatever its type.
    if ((*t)->indice(colonna) >= 0)
        return {};
    return cn.esegui(u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(cn.oggetto(tabella), col(colonna, tipo, dim)));
}

Esito chiave(const Connessione& cn, const QString& tabella, const QStringList& colonne)
{
    auto r = SchemaArchivio::CreaChiavePrimaria(cn, tabella, colonne);
    if (!r)
        return r.esito();
    // A false result from CreaChiavePrimaria means the table was not found; it becomes the same
    // 3078 error.
    if (!*r)
        return Esito::errore(tabellaMancante(tabella));
    return {};
}

// A nullopt means the work ran without error, so it counts as Fatto; seManca or Fallito pass
// through unchanged.
EsitoPasso esito(std::optional<EsitoPasso> r) { return r.value_or(EsitoPasso::Fatto); }

// The 23 worker data fields of the occupational tables (step 1.7's first table, then TabO1M).
QStringList campiO1M()
{
    // Twenty-three declarations in this order: DP009 (2), DP016 (4), DP017 (1), DP051 (4), the bit
    // DP052, nine one-character fields, then DP268 to DP276 of 10 characters. That is 4 + 1 + 9 +
    // 9.
    QStringList out;
    const auto testo = [&out](int n, int dim) {
        out << col(u"DP%1"_s.arg(n, 3, 10, QLatin1Char('0')), Tipo::Text, dim);
    };
    testo(9, 2);
    testo(16, 4);
    testo(17, 1);
    testo(51, 4);
    out << col(u"DP052"_s, Tipo::Bit);
    for (int n : {121, 134, 149, 152, 156, 160, 161, 162, 163})
        testo(n, 1);
    for (int n = 268; n <= 276; ++n)
        testo(n, 10);
    return out;
}

QStringList serieDP(int da, int a, Tipo tipo)
{
    QStringList out;
    // Numbers are padded to four digits, so serieDP(1002, 1099, …) gives DP1002 to DP1099, which
    // is 98 columns.
    for (int n = da; n <= a; ++n)
        out << col(u"DP%1"_s.arg(n, 4, 10, QLatin1Char('0')), tipo);
    return out;
}

} // namespace

// TabIRPEF numbered: the rows present become table 1 (numbered in rowid order), tables 2 to 6 of 15 zero rows.
EsitoPasso Aggiorna1_2(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_2"_s, false);
    // An archive 04 that is not open leaves this step NonFatto.
    return esito(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) -> Esito {
        auto t = leggi(cn, u"TabIRPEF"_s);
        if (!t)
            return t.esito();
        if (!t->has_value())
            return Esito::errore(tabellaMancante(u"TabIRPEF"_s));
        // Decided before any change: a table without Nuri has never been numbered. When Nuri
        // exists, only NuTa may be added and the key made, and no rows are added.
        const bool numerare = (*t)->indice(u"Nuri"_s) < 0;
        if (Esito e = aggiungiSeManca(cn, u"TabIRPEF"_s, u"NuTa"_s, Tipo::Long); !e)
            return e;
        if (numerare) {
            const QString irpef = cn.oggetto(u"TabIRPEF"_s);
            if (Esito e = cn.esegui(u"ALTER TABLE %1 ADD COLUMN "_s.arg(irpef) + col(u"Nuri"_s, Tipo::Long)); !e)
                return e;
            // Every row already present becomes table 1.
            if (Esito e = cn.esegui(u"UPDATE %1 SET NuTa = 1"_s.arg(irpef)); !e)
                return e;
            // Nuri follows rowid order. For example, rows with rowids 3, 7 and 9 get Nuri 1, 2 and
            // 3, so (NuTa, Nuri) is unique before the key is made.
            if (Esito e = cn.esegui(u"UPDATE %1 SET Nuri = n.numero FROM (SELECT rowid AS r, "
                                    u"row_number() OVER (ORDER BY rowid) AS numero FROM %1) AS n "
                                    u"WHERE TabIRPEF.rowid = n.r"_s.arg(irpef));
                !e)
                return e;
        }
        if (Esito e = chiave(cn, u"TabIRPEF"_s, {u"NuTa"_s, u"Nuri"_s}); !e)
            return e;
        // The zero rows are added only in the run that numbered the table, so a later run never
        // inserts them a second time.
        if (!numerare)
            return {};
        // Tables 2 to 6 with 15 rows each, 75 rows in all, every amount zero.
        QList<QVariantList> righe;
        for (int nuta = 2; nuta <= 6; ++nuta)
            for (int nuri = 1; nuri <= 15; ++nuri)
                righe.append({nuta, nuri});
        return cn.eseguiMolti(u"INSERT INTO %1 (nuta, nuri, scan, scme, iman, imme, perc) "
                              u"VALUES (?, ?, 0, 0, 0, 0, 0)"_s.arg(cn.oggetto(u"TabIRPEF"_s)),
                              righe);
    }));
}

EsitoPasso Aggiorna1_3(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_3"_s, false);
    return esito(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) {
        return creaSeManca(cn, u"TabMansioni"_s, {col(u"IDMans"_s, Tipo::Long), col(u"DeMa"_s, Tipo::Text, 20)},
                           {u"IDMans"_s});
    }));
}

EsitoPasso Aggiorna1_4(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_4"_s, false);
    // Archive 24 holds the F24 tables. When it is not open the step counts as done. The loop
    // checks three tables times two columns, six columns in all.
    return esito(f.archivio(24, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        for (const QString& t : {u"F24Erario"_s, u"F24Regioni"_s, u"F24Comuni"_s})
            for (const QString& colonna : {u"Rest"_s, u"Cred"_s})
                if (Esito e = aggiungiSeManca(cn, t, colonna, Tipo::Double); !e)
                    return e;
        return {};
    }));
}

// Seven tables, six filled from the template's tables of the same names, and the key of TabTrascodifica.
EsitoPasso Aggiorna1_5(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_5"_s, false);
    struct Nuova {
        QString nome;
        QStringList colonne;
        QStringList chiave;
        bool copia;
    };
    // Seven tables. All but TabFiliali are filled from the template when this run creates them.
    const QList<Nuova> nuove = {
        {u"TabIRPEFTFR"_s,
         {col(u"Mese"_s, Tipo::Long), col(u"RIDU"_s, Tipo::Single), col(u"COEF"_s, Tipo::Single)},
         {u"Mese"_s},
         true},
        {u"TabFiliali"_s,
         {col(u"Codice"_s, Tipo::Long),   col(u"Rags"_s, Tipo::Text, 50), col(u"Indi"_s, Tipo::Text, 40),
          col(u"Coap"_s, Tipo::Text, 5),  col(u"Comu"_s, Tipo::Text, 40), col(u"Prov"_s, Tipo::Text, 2),
          col(u"Main"_s, Tipo::Text, 13), col(u"Sein"_s, Tipo::Text, 30), col(u"Tiat"_s, Tipo::Text, 50),
          col(u"Csap"_s, Tipo::Text, 4),  col(u"Fila"_s, Tipo::Text, 17), col(u"Dmqi"_s, Tipo::Bit),
          col(u"Cois"_s, Tipo::Text, 10), col(u"Csc1"_s, Tipo::Text, 5),  col(u"Coau"_s, Tipo::Text, 15),
          col(u"CCin"_s, Tipo::Text, 4),  col(u"Sias"_s, Tipo::Text, 1),  col(u"Mail"_s, Tipo::Text, 15),
          col(u"Vota"_s, Tipo::Text, 4),  col(u"Gein"_s, Tipo::Text, 1),  col(u"Maen"_s, Tipo::Text, 15),
          col(u"Caim"_s, Tipo::Text, 3),  col(u"Csen"_s, Tipo::Text, 5),  col(u"Inpd"_s, Tipo::Text, 10)},
         {u"Codice"_s},
         false},
        {u"TabDM10"_s,
         {col(u"Codice"_s, Tipo::Short), col(u"Nuri"_s, Tipo::Short), col(u"Descri"_s, Tipo::Text, 20),
          col(u"Codi"_s, Tipo::Text, 4), col(u"Stam"_s, Tipo::Text, 1), col(u"Aliq"_s, Tipo::Single),
          col(u"DP1"_s, Tipo::Short), col(u"DP2"_s, Tipo::Short), col(u"DP3"_s, Tipo::Short),
          col(u"DP4"_s, Tipo::Short)},
         {u"Codice"_s, u"Nuri"_s},
         true},
        {u"TabOrdEla"_s,
         {col(u"Nuri"_s, Tipo::Short), col(u"Liv1"_s, Tipo::Short), col(u"Liv2"_s, Tipo::Short),
          col(u"Liv3"_s, Tipo::Short), col(u"Dett"_s, Tipo::Text, 1), col(u"Cres"_s, Tipo::Text, 1)},
         {u"Nuri"_s},
         true},
        {u"TabCodTR"_s,
         {col(u"Nuri"_s, Tipo::Short), col(u"Codi"_s, Tipo::Text, 2), col(u"Descri"_s, Tipo::Text, 30)},
         {u"Nuri"_s},
         true},
        {u"TabDate"_s,
         {col(u"Nuri"_s, Tipo::Short), col(u"Descri"_s, Tipo::Text, 25), col(u"Data"_s, Tipo::Text, 10)},
         {u"Nuri"_s},
         true},
        {u"CampiPerVM"_s, {col(u"IDCampo"_s, Tipo::Long), col(u"IDDP"_s, Tipo::Long)}, {}, true},
    };
    // The name through which the template's tables are reached from this connection; it prefixes
    // the table in the INSERT … SELECT below.
    const QString modello = c.schemaModello;
    const auto r = f.archivio(4, true, EsitoPasso::NonFatto, [&](const Connessione& cn) -> Esito {
        for (const Nuova& n : nuove) {
            bool creata = false;
            if (Esito e = creaSeManca(cn, n.nome, n.colonne, n.chiave, &creata); !e)
                return e;
            // The TabTrascodifica key is made at the TabFiliali entry whether or not TabFiliali
            // was just created; a missing TabTrascodifica fails the step.
            if (n.nome == u"TabFiliali"_s)
                if (Esito e = chiave(cn, u"TabTrascodifica"_s, {u"IDLi"_s}); !e)
                    return e;
            // Only a table this run created gets the template rows, so existing rows are never
            // doubled.
            if (!creata || !n.copia)
                continue;
            // By name: the template's table may have columns added by later steps (TabDM10.Emens).
            QStringList nomi;
            // The first word of each declaration is its column name, so "DeMa …" gives "DeMa".
            for (const QString& d : n.colonne)
                nomi << d.section(u' ', 0, 0);
            const QString elenco = nomi.join(u", "_s);
            // Checked only when a copy is due, so an archive that already has every table does not
            // need the template.
            if (modello.isEmpty())
                return Esito::errore(
                    u"Impossibile trovare il file '%1'."_s.arg(QDir(c.cartellaProgramma).filePath(u"TirvoGen4.mdb"_s)),
                    3024);
            if (Esito e = cn.esegui(
                    u"INSERT INTO %1 (%2) SELECT %2 FROM %3.%4"_s.arg(cn.oggetto(n.nome), elenco, modello, n.nome));
                !e)
                return e;
        }
        return {};
    });
    return esito(r);
}

// The per-worker keys of the data-field archives, added only where missing. Duplicate workers leave the
// table without key after the key check's box; the step goes on.
EsitoPasso Aggiorna1_6(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_6"_s, true);
    // Builds the work for one archive. It copies numero and the table list into the closure, and
    // holds c by reference for the call that follows at once.
    const auto chiavi = [&c](int numero, const QStringList& tabelle) {
        return [&c, numero, tabelle](const Connessione& cn) -> Esito {
            for (const QString& t : tabelle) {
                auto letta = leggi(cn, t);
                if (!letta)
                    return letta.esito();
                // A missing table, or one that already has a key, is skipped.
                if (!letta->has_value() || !(*letta)->chiave.isEmpty())
                    continue;
                auto fatta = SchemaArchivio::CreaChiavePrimaria(cn, t, {u"CodDipendente"_s});
                if (fatta)
                    continue;
                // A duplicate-worker failure is shown for that table and file and the loop goes
                // on; any other error ends the step.
                if (!ChiaveDuplicata(fatta.esito().errore()))
                    return fatta.esito();
                MostraChiaveDuplicata(t, PercorsoArchivio(c.codErog, numero));
            }
            return {};
        };
    };
    // Archives 05 and 06 get the twelve tables CodiciDP, DateDP and NumDP01 to NumDP10; archive 07
    // gets VarDP01 to VarDP10.
    QStringList dati = {u"CodiciDP"_s, u"DateDP"_s};
    QStringList variabili;
    for (int n = 1; n <= 10; ++n) {
        dati << u"NumDP%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        variabili << u"VarDP%1"_s.arg(n, 2, 10, QLatin1Char('0'));
    }
    // Only a failure stops the step. An archive that is not open counts as done, and the next one
    // is tried.
    for (const auto& [numero, tabelle] : QList<QPair<int, QStringList>>{{5, dati}, {6, dati}, {7, variabili}})
        if (auto r = f.archivio(numero, true, EsitoPasso::Fatto, chiavi(numero, tabelle));
            r && *r == EsitoPasso::Fallito)
            return *r;
    // The same archive 24 as step 1.4; F24Gen gains the bit column Euro.
    if (auto r =
            f.archivio(24, true, EsitoPasso::Fatto,
                       [](const Connessione& cn) { return aggiungiSeManca(cn, u"F24Gen"_s, u"Euro"_s, Tipo::Bit); });
        r && *r == EsitoPasso::Fallito)
        return *r;
    return EsitoPasso::Fatto;
}

EsitoPasso Aggiorna1_7(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_7"_s, true);
    // Without verifica, an archive 04 that is not open is a failure shown with its file name, not
    // a skip.
    return esito(f.archivio(4, false, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        if (Esito e =
                creaSeManca(cn, u"TabCauPre"_s,
                            {col(u"Codi"_s, Tipo::Long), col(u"Caus"_s, Tipo::Text, 10), col(u"Vmor"_s, Tipo::Long),
                             col(u"Vmgg"_s, Tipo::Long), col(u"cagg"_s, Tipo::Text, 1)},
                            {u"Codi"_s});
            !e)
            return e;
        // The two tables lived until step 1.72 made TabO1M of them; an archive that has it needs neither.
        auto o1m = leggi(cn, u"TabO1M"_s);
        if (!o1m)
            return o1m.esito();
        // TabO1MA holds the two base columns and the 23 fields; TabO1MB holds the base columns,
        // DP468 and 98 Single columns. Both are keyed on (Nuri, CodDipendente).
        if (!o1m->has_value()) {
            const QStringList base = {col(u"Nuri"_s, Tipo::Long), col(u"CodDipendente"_s, Tipo::Long)};
            const QStringList k = {u"Nuri"_s, u"CodDipendente"_s};
            if (Esito e = creaSeManca(cn, u"TabO1MA"_s, base + campiO1M(), k); !e)
                return e;
            if (Esito e = creaSeManca(
                    cn, u"TabO1MB"_s,
                    base + QStringList{col(u"DP468"_s, Tipo::Double)} + serieDP(1002, 1099, Tipo::Single), k);
                !e)
                return e;
        }
        return creaSeManca(cn, u"TabCentriCosto"_s, {col(u"IDCent"_s, Tipo::Long), col(u"Decc"_s, Tipo::Text, 30)},
                           {u"IDCent"_s});
    }));
}

EsitoPasso Aggiorna1_72(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_72"_s, true);
    return esito(f.archivio(4, false, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // Both tables are dropped whether they exist or not; IF EXISTS makes their absence
        // harmless.
        for (const QString& t : {u"TabO1MA"_s, u"TabO1MB"_s})
            if (Esito e = cn.esegui(u"DROP TABLE IF EXISTS "_s + cn.oggetto(t)); !e)
                return e;
        // Unlike the two tables it replaces, TabO1M is keyed on Nuri alone, and its DP1002 to
        // DP1099 series is Double instead of Single.
        return creaSeManca(cn, u"TabO1M"_s,
                           QStringList{col(u"Nuri"_s, Tipo::Long), col(u"CodDipendente"_s, Tipo::Long)} + campiO1M()
                               + QStringList{col(u"DP468"_s, Tipo::Double)} + serieDP(1002, 1099, Tipo::Double),
                           {u"Nuri"_s});
    }));
}

// AnaDP.Numa re-made as text(15) after the other columns, keeping its values. Inside the archive's
// transaction, so the values never live in the scratch column alone.
EsitoPasso Aggiorna1_800(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_800"_s, true);
    return esito(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) -> Esito {
        auto t = leggi(cn, u"AnaDP"_s);
        if (!t)
            return t.esito();
        if (!t->has_value())
            return Esito::errore(tabellaMancante(u"AnaDP"_s));
        const int i = (*t)->indice(u"Numa"_s);
        if (i >= 0) {
            const SchemaArchivio::ColonnaFile& numa = (*t)->colonne.at(i);
            // Numa already of type text(15) means the step has nothing to do.
            if (numa.tipo == Tipo::Text && numa.dimensione == 15)
                return {};
        }
        const QString anadp = cn.oggetto(u"AnaDP"_s);
        // A NumaNew already present is dropped first, so the ADD COLUMN below does not fail on a
        // duplicate name.
        if ((*t)->indice(u"NumaNew"_s) >= 0)
            if (Esito e = cn.esegui(u"ALTER TABLE %1 DROP COLUMN NumaNew"_s.arg(anadp)); !e)
                return e;
        if (Esito e = cn.esegui(u"ALTER TABLE %1 ADD COLUMN "_s.arg(anadp) + col(u"NumaNew"_s, Tipo::Text, 15)); !e)
            return e;
        // Values are copied only when Numa exists; without it, the new Numa starts out empty.
        if (i >= 0) {
            if (Esito e = cn.esegui(u"UPDATE %1 SET NumaNew = Numa"_s.arg(anadp)); !e)
                return e;
            if (Esito e = cn.esegui(u"ALTER TABLE %1 DROP COLUMN Numa"_s.arg(anadp)); !e)
                return e;
        }
        // The rename takes the place of the dropped Numa. The column keeps its position as the
        // last one added, which puts it after the others.
        return cn.esegui(u"ALTER TABLE %1 RENAME COLUMN NumaNew TO Numa"_s.arg(anadp));
    }));
}

// Empties the second address only in an archive that is really older than step 1.98.
EsitoPasso Aggiorna1_804(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_804"_s, true);
    return esito(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) -> Esito {
        auto t = leggi(cn, u"AnaDP"_s);
        if (!t)
            return t.esito();
        // A column M1 in AnaDP marks the archive as not older than step 1.98, so the addresses
        // stay.
        if (t->has_value() && (*t)->indice(u"M1"_s) >= 0)
            return {};
        return cn.esegui(
            u"UPDATE %1 SET Cap2 = NULL, Pev2 = NULL, Pcf2 = NULL, Pca2 = NULL"_s.arg(cn.oggetto(u"AnaDP"_s)));
    }));
}

QList<QPair<QString, FunzionePasso>> PassiAntichi()
{
    // Each name is the same as its function's name, in step order from 1.2 to 1.804.
    return {
        {u"Aggiorna1_2"_s, Aggiorna1_2},   {u"Aggiorna1_3"_s, Aggiorna1_3},     {u"Aggiorna1_4"_s, Aggiorna1_4},
        {u"Aggiorna1_5"_s, Aggiorna1_5},   {u"Aggiorna1_6"_s, Aggiorna1_6},     {u"Aggiorna1_7"_s, Aggiorna1_7},
        {u"Aggiorna1_72"_s, Aggiorna1_72}, {u"Aggiorna1_800"_s, Aggiorna1_800}, {u"Aggiorna1_804"_s, Aggiorna1_804},
    };
}

} // namespace AggiornaVersioni
