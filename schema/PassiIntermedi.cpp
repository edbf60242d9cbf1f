/*
 * Fifteen upgrade steps, each checking what is already in place before changing it. Most steps
 * build a CornicePasso and pass archive 04, 08 or 24 to its archivio() with a lambda. The lambda
 * calls the local helper colonne to add columns or tabella to create or complete a table, and
 * fatto turns "nothing to report" into Fatto. Steps that touch two archives run archive 04 first
 * and go on to the second unless the first failed. Aggiorna2_0021 and Aggiorna2_0100 work on the
 * employers connection `cnErog` directly and do nothing once `passoEseguito` is set.
 * PassiIntermedi() pairs each step with the same name it gives its frame.
 */
#include "schema/PassiIntermedi.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "schema/Catalogo.h"
#include "schema/PassiAntichi.h"
#include "schema/SchemaArchivio.h"

using namespace Qt::StringLiterals;
using Catalogo::Tipo;
using SchemaArchivio::ColonnaFile;

namespace AggiornaVersioni {

namespace {

// A column as a step asks for it.
struct Campo {
    QString nome;
    Tipo tipo = Tipo::Text;
    int dimensione = 0;
    QVariant predefinito;   // invalid: none
};

// One builder per type. Dt and M take no default, and T also takes the text width.
Campo L(const QString& n, const QVariant& def = {}) { return {n, Tipo::Long, 0, def}; }
Campo D(const QString& n, const QVariant& def = {}) { return {n, Tipo::Double, 0, def}; }
Campo Sg(const QString& n, const QVariant& def = {}) { return {n, Tipo::Single, 0, def}; }
Campo By(const QString& n, const QVariant& def = {}) { return {n, Tipo::Byte, 0, def}; }
Campo Dt(const QString& n) { return {n, Tipo::Date, 0, {}}; }
Campo M(const QString& n) { return {n, Tipo::Memo, 0, {}}; }
Campo T(const QString& n, int dim, const QVariant& def = {}) { return {n, Tipo::Text, dim, def}; }

// prefix + number in two digits, from..to.
QList<Campo> serie(const QString& prefisso, int da, int a, const std::function<Campo(const QString&)>& fa)
{
    // Builds the names prefix+NN for every number from `da` to `a` inclusive: serie("DT", 1, 3, …)
    // gives DT01, DT02, DT03. A number from 100 up keeps all its digits, since the width of 2 is
    // only a minimum. With `a` below `da` the list is empty.
    QList<Campo> out;
    for (int i = da; i <= a; ++i)
        out << fa(prefisso + u"%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    return out;
}

// Maps the catalogue type to the schema routine's type code. Text, and any value outside the
// listed cases, falls through to TipoTesto.
int codice(Tipo t)
{
    switch (t) {
    case Tipo::Long: return SchemaArchivio::TipoLong;
    case Tipo::Short: return SchemaArchivio::TipoShort;
    case Tipo::Byte: return SchemaArchivio::TipoByte;
    case Tipo::Single: return SchemaArchivio::TipoSingle;
    case Tipo::Double: return SchemaArchivio::TipoDouble;
    case Tipo::Date: return SchemaArchivio::TipoData;
    case Tipo::Bit: return SchemaArchivio::TipoBit;
    case Tipo::Memo: return SchemaArchivio::TipoMemo;
    case Tipo::Text: break;
    }
    return SchemaArchivio::TipoTesto;
}

// Double-quotes a column name for the key clause of CREATE TABLE.
QString virgolette(const QString& nome) { return u"\""_s + nome + u"\""_s; }

// Adds the columns the table lacks; a text asked wider is widened, never narrowed. A missing table is an error.
Esito colonne(const Connessione& cn, const QString& tabella, const QList<Campo>& campi)
{
    // Columns are added in list order, each asked as nullable. The first failure ends the loop,
    // and columns already added stay inside the driver's transaction.
    for (const Campo& c : campi)
        if (Esito e =
                SchemaArchivio::AggiungiColonna(cn, tabella, c.nome, codice(c.tipo), c.dimensione, true, c.predefinito);
            !e)
            return e;
    return {};
}

// A missing table is made whole in one statement, its key included. An existing one (an older shape) gets the
// columns it lacks and the key. `fatte` receives the columns made here.
Esito tabella(const Connessione& cn, const QString& nome, const QList<Campo>& campi, const QStringList& chiave,
              QStringList* fatte = nullptr)
{
    // An error result means the table could not be read. A value holding no table means the table
    // does not exist and is created below.
    auto letta = SchemaArchivio::LeggiTabella(cn, nome);
    if (!letta)
        return letta.esito();
    QStringList nuove;
    // Creation branch: every asked column counts as new, and its default is written as an SQL
    // literal in the declaration.
    if (!letta->has_value()) {
        QStringList parti;
        for (const Campo& c : campi) {
            ColonnaFile f;
            f.nome = c.nome;
            f.tipo = c.tipo;
            f.dimensione = c.dimensione;
            if (c.predefinito.isValid())
                f.predefinito = Catalogo::LetteraleSql(c.predefinito);
            parti << SchemaArchivio::DichiarazioneColonna(f);
            nuove << c.nome;
        }
        // An empty key list makes the table without a primary key, as TabCollocTesta and
        // TabMalattiaGen are made.
        if (!chiave.isEmpty()) {
            QStringList k;
            for (const QString& c : chiave)
                k << virgolette(c);
            parti << u"CONSTRAINT PrimaryKey PRIMARY KEY (%1)"_s.arg(k.join(u", "_s));
        }
        if (Esito e = cn.esegui(u"CREATE TABLE %1 (%2)"_s.arg(cn.oggetto(nome), parti.join(u", "_s))); !e)
            return e;
    } else {
        // The new columns are listed before colonne runs: once they are added, indice() would find
        // them and the list would always be empty.
        for (const Campo& c : campi)
            if ((*letta)->indice(c.nome) < 0)
                nuove << c.nome;
        if (Esito e = colonne(cn, nome, campi); !e)
            return e;
        // An existing table gets its primary key only when a key is asked.
        if (!chiave.isEmpty())
            if (auto k = SchemaArchivio::CreaChiavePrimaria(cn, nome, chiave); !k)
                return k.esito();
    }
    // `fatte` is written only on success, so a caller reading it after a failure sees what it held
    // before.
    if (fatte)
        *fatte = nuove;
    return {};
}

// An empty result means the archive's work was done, which counts as Fatto. A result with a value
// (missing archive or Fallito) passes through unchanged.
EsitoPasso fatto(std::optional<EsitoPasso> r) { return r.value_or(EsitoPasso::Fatto); }

// The sick-leave practice columns; the general table gives every data column a default ("0" for texts).
QList<Campo> colonneMalattia(bool generale)
{
    // `def` keeps the default only for the general table, so TabMalattia's data columns get no
    // default. Counts: 10 base columns + DT01–DT60 + ND01–ND60 + TN01–TN40 + TX01–TX20 + AL01–AL20
    // = 210. The general table adds FamCar, making 211.
    const auto def = [generale](const QVariant& v) { return generale ? v : QVariant(); };
    QList<Campo> c = {L(u"IDPratica"_s),  L(u"CodDipendente"_s), T(u"CFis"_s, 16), T(u"Qualifica"_s, 25),
                      T(u"CoNo"_s, 60),   T(u"Mese"_s, 2),       T(u"Anno"_s, 4),  L(u"CodEvento"_s),
                      L(u"TipoEvento"_s), L(u"FineEvento"_s)};
    if (generale)
        c << By(u"FamCar"_s, 0);
    c += serie(u"DT"_s, 1, 60, [&](const QString& n) { return T(n, 10, def(u"0"_s)); });
    c += serie(u"ND"_s, 1, 60, [&](const QString& n) { return D(n, def(0)); });
    c += serie(u"TN"_s, 1, 40, [&](const QString& n) { return L(n, def(0)); });
    c += serie(u"TX"_s, 1, 20, [&](const QString& n) { return T(n, 25, def(u"0"_s)); });
    c += serie(u"AL"_s, 1, 20, [&](const QString& n) { return Sg(n, def(0)); });
    return c;
}

// The pay-slip print flags of the cost items and of the results.
QList<Campo> flagStampa() { return {By(u"STCe"_s, 0), By(u"STBo"_s, 0)}; }

} // namespace

// The three placement tables. TabLibroMatricola.Cofi gets no default: a Boolean is no value for a tax code.
EsitoPasso Aggiorna1_807(const ContestoPasso& c)
{
    // A missing archive 04 counts as done. The three tables are made in order, and a failure on
    // one leaves the ones after it untouched.
    CornicePasso f(c, u"Aggiorna1_807"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        if (Esito e = tabella(
                cn, u"TabCollocTesta"_s,
                {L(u"IDRec"_s), T(u"Settore"_s, 50), T(u"Produzione"_s, 50), T(u"SedeProd"_s, 50), By(u"Ordina"_s)},
                {});
            !e)
            return e;
        if (Esito e = tabella(cn, u"TabCollocamento"_s,
                              {L(u"Matr"_s), L(u"CodDipendente"_s), T(u"CoNo"_s, 80), Dt(u"Inizio1"_s), Dt(u"Inizio"_s),
                               Dt(u"Fine"_s), T(u"Tipodich"_s, 3), D(u"Importo"_s), T(u"TipoRet"_s, 1),
                               T(u"Cate"_s, 20), L(u"CodCat"_s), T(u"Maen"_s, 10), T(u"Nuff"_s, 15), Dt(u"Dnas"_s),
                               T(u"Indd"_s, 40), T(u"Cmre"_s, 40)},
                              {u"Matr"_s});
            !e)
            return e;
        return tabella(cn, u"TabLibroMatricola"_s,
                       {L(u"Matr"_s), By(u"Flst"_s), L(u"CodDipendente"_s), T(u"Cogd"_s, 40), T(u"Nomd"_s, 40),
                        T(u"Cofi"_s, 16), T(u"Nasc"_s, 40), T(u"pNasc"_s, 2), Dt(u"dNasc"_s), T(u"Indd"_s, 40),
                        T(u"Cmre"_s, 40), Dt(u"Inizio"_s), Dt(u"Fine"_s), T(u"Cate"_s, 20), T(u"Ente"_s, 15),
                        T(u"Maen"_s, 10), T(u"ComComu"_s, 40), T(u"ComNume"_s, 15), Dt(u"ComData"_s)},
                       {u"Matr"_s});
    }));
}

EsitoPasso Aggiorna1_871(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_871"_s, true);
    // TabINAIL: Codice, DT00, DT01, ND00–ND51 (52 doubles), AL00–AL03 (4 singles) and TX03–TX17
    // (15 one-character texts), keyed on Codice.
    return fatto(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        QList<Campo> campi = {L(u"Codice"_s), T(u"DT00"_s, 10), T(u"DT01"_s, 10)};
        campi += serie(u"ND"_s, 0, 51, [](const QString& n) { return D(n); });
        campi += serie(u"AL"_s, 0, 3, [](const QString& n) { return Sg(n); });
        campi += serie(u"TX"_s, 3, 17, [](const QString& n) { return T(n, 1); });
        return tabella(cn, u"TabINAIL"_s, campi, {u"Codice"_s});
    }));
}

EsitoPasso Aggiorna1_88(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_88"_s, true);
    // Archive 24. A missing file gives NonFatto, so the step stays pending. F24Gen gets Detra
    // before F24Comuni gets its six columns.
    return fatto(f.archivio(24, true, EsitoPasso::NonFatto, [](const Connessione& cn) -> Esito {
        if (Esito e = colonne(cn, u"F24Gen"_s, {D(u"Detra"_s)}); !e)
            return e;
        return colonne(
            cn, u"F24Comuni"_s,
            {T(u"Core"_s, 4), T(u"Ravv"_s, 1), T(u"Varia"_s, 1), T(u"Acc"_s, 1), T(u"Saldo"_s, 1), Sg(u"Nimm"_s)});
    }));
}

// Descri asked as text(14) never narrows the 45 characters step 2.00 gave it.
EsitoPasso Aggiorna1_883(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_883"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        return tabella(cn, u"TabPersonaliEx"_s,
                       {L(u"IDTab"_s), L(u"Riga"_s), T(u"Tito"_s, 30), T(u"Descri"_s, 14), L(u"DP"_s)},
                       {u"IDTab"_s, u"Riga"_s});
    }));
}

EsitoPasso Aggiorna1_885(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_885"_s, true);
    // A missing archive 04 gives NonFatto here, as in Aggiorna1_98.
    return fatto(f.archivio(4, true, EsitoPasso::NonFatto,
                            [](const Connessione& cn) { return colonne(cn, u"TabCollocTesta"_s, {L(u"Ordina1"_s)}); }));
}

EsitoPasso Aggiorna1_98(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_98"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) {
        return colonne(cn, u"AnaDP"_s, {M(u"M1"_s), M(u"M2"_s)});
    }));
}

// The four counts move into ND47 to ND50 only when those columns are made here: run again, or on a current
// archive, the move would write the emptied counts over the amounts.
EsitoPasso Aggiorna1_994(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_994"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // After tabella, `fatte` holds only the columns this run added to TabMalattia.
        QStringList fatte;
        if (Esito e = tabella(cn, u"TabMalattia"_s, colonneMalattia(false), {u"IDPratica"_s}, &fatte); !e)
            return e;
        // Unless all four of ND47–ND50 were added now, the step ends without moving anything.
        // Names are compared case-insensitively.
        for (const QString& meta : {u"ND47"_s, u"ND48"_s, u"ND49"_s, u"ND50"_s})
            if (!fatte.contains(meta, Qt::CaseInsensitive))
                return {};
        const QString malattia = cn.oggetto(u"TabMalattia"_s);
        // Copies first (TN31→ND47, TN33→ND48, TN35→ND49, TN37→ND50) and clears the four TN columns
        // only after the copy succeeded.
        if (Esito e = cn.esegui(u"UPDATE %1 SET ND47 = TN31, ND48 = TN33, ND49 = TN35, ND50 = TN37"_s.arg(malattia));
            !e)
            return e;
        return cn.esegui(u"UPDATE %1 SET TN31 = NULL, TN33 = NULL, TN35 = NULL, TN37 = NULL"_s.arg(malattia));
    }));
}

// Rows 61 to 100 of every branch code, all or none. A refused row rolls them all back: the warning is shown
// and the step is not done, so that it is tried again.
EsitoPasso Aggiorna1_995(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna1_995"_s, true);
    // Set inside the lambda when the inserts are refused. It is read after archivio() returns to
    // choose between the warning and Fatto.
    bool rifiutate = false;
    const auto r = f.archivio(4, true, EsitoPasso::Fatto, [&rifiutate](const Connessione& cn) -> Esito {
        bool ok = false;
        const QString dm10 = cn.oggetto(u"TabDM10"_s);
        // One row per distinct Codice of TabDM10, with the count of its rows whose Nuri is between
        // 61 and 100.
        auto codici = GetADOrs(u"SELECT d.Codice, (SELECT COUNT(*) FROM %1 AS r WHERE r.Codice = d.Codice "
                               u"AND r.Nuri BETWEEN 61 AND 100) FROM (SELECT DISTINCT Codice FROM %1) AS d"_s.arg(dm10),
                               cn, &ok);
        if (!ok)
            return codici.esito();
        QList<QVariantList> righe;
        bool completi = true;
        // The step is complete only if every code already has at least 40 such rows. An empty
        // TabDM10 has no codes, so it counts as complete and nothing is written.
        for (int i = 0; i < codici->conteggio(); ++i) {
            completi = completi && codici->valore(i, 1).toInt() >= 40;
            // Forty rows per code. DP1–DP4 are 4·Nuri+1257 to 4·Nuri+1260: Nuri 61 gives
            // 1501–1504, and Nuri 100 gives 1657–1660.
            for (int nuri = 61; nuri <= 100; ++nuri)
                righe.append({codici->valore(i, 0).variant(), nuri, 4 * nuri + 1257, 4 * nuri + 1258, 4 * nuri + 1259,
                              4 * nuri + 1260});
        }
        if (completi)
            return {};
        // The savepoint lets the inserts be undone without undoing the rest of the driver's
        // transaction.
        if (Esito e = cn.esegui(u"SAVEPOINT righeDM10"_s); !e)
            return e;
        qint64 scritte = 0;
        const Esito inserite = cn.eseguiMolti(u"INSERT INTO %1 (Codice, Nuri, aliq, DP1, DP2, DP3, DP4) "
                                              u"VALUES (?, ?, 0, ?, ?, ?, ?)"_s.arg(dm10),
                                              righe, &scritte);
        // A failed batch, or fewer rows written than asked, rolls back every insert of this step.
        // RELEASE below then runs on both paths so the savepoint does not stay open.
        if (!inserite || scritte < righe.size()) {
            rifiutate = true;
            if (Esito e = cn.esegui(u"ROLLBACK TO righeDM10"_s); !e)
                return e;
        }
        return cn.esegui(u"RELEASE righeDM10"_s);
    });
    // A value here means archive 04 is missing (Fatto) or the step failed (Fallito after its box).
    // An empty result means the lambda finished.
    if (r)
        return *r;
    if (rifiutate) {
        Servizi::messaggi().avviso(u"Erogante "_s + f.codice()
                                   + u"\nErrori nell'aggiornamento Tabella DM10!\nAggiornamento 1.995 "
                                     u"Avvisare il servizio di assistenza."_s);
        return EsitoPasso::NonFatto;
    }
    return EsitoPasso::Fatto;
}

// Archive 04, then archive 08, in the driver's one transaction: the pair changes together.
EsitoPasso Aggiorna2_00(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_00"_s, true);
    // Only Fallito from archive 04 stops the step. A missing or finished archive 04 still goes on
    // to archive 08.
    const auto r = f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        if (Esito e = colonne(cn, u"TabMalattia"_s, {By(u"FamCar"_s, 0)}); !e)
            return e;
        if (Esito e = tabella(cn, u"TabMalattiaGen"_s, colonneMalattia(true), {}); !e)
            return e;
        // One seed row: the table has no key to keep a second one out.
        if (Esito e = cn.esegui(
                u"INSERT INTO %1 (IDPratica) SELECT 0 "
                u"WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE IDPratica = 0)"_s.arg(cn.oggetto(u"TabMalattiaGen"_s)));
            !e)
            return e;
        if (Esito e = colonne(cn, u"TeSCa"_s, flagStampa()); !e)
            return e;
        // Adds descriptions De01–De10 to TabPersonali, each 45 characters wide.
        const auto descrizione = [](const QString& n) { return T(n, 45); };
        if (Esito e = colonne(cn, u"TabPersonali"_s, serie(u"De"_s, 1, 10, descrizione)); !e)
            return e;
        // Widens the Descri made by Aggiorna1_883 to 45 characters.
        return colonne(cn, u"TabPersonaliEx"_s, {T(u"Descri"_s, 45)});
    });
    if (r && *r == EsitoPasso::Fallito)
        return *r;
    return fatto(f.archivio(8, true, EsitoPasso::Fatto,
                            [](const Connessione& cn) { return colonne(cn, u"TabRisultati"_s, flagStampa()); }));
}

// AL00 to AL03 exist since step 1.871 and keep their shape, without a default.
EsitoPasso Aggiorna2_0001(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0001"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        // AL00–AL15 (16 singles) and ND52–ND70 (19 doubles), all with default 0, on TabINAIL.
        return colonne(cn, u"TabINAIL"_s, serie(u"AL"_s, 0, 15, [](const QString& n) {
                                              return Sg(n, 0);
                                          }) + serie(u"ND"_s, 52, 70, [](const QString& n) { return D(n, 0); }));
    }));
}

EsitoPasso Aggiorna2_0003(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0003"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) {
        return colonne(cn, u"TabCollocamento"_s, {T(u"LNas"_s, 40)});
    }));
}

// Emens and its first values. With the column there nothing is written, so values edited since stay. True is
// stored as -1. The first letter is compared case aside, as the engine compared it: a function's result
// carries no collation of its own.
EsitoPasso Aggiorna2_0012(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0012"_s, true);
    return fatto(f.archivio(4, true, EsitoPasso::NonFatto, [](const Connessione& cn) -> Esito {
        // Reads TabDM10 first: with Emens already present the step returns before adding anything.
        auto t = SchemaArchivio::LeggiTabella(cn, u"TabDM10"_s);
        if (!t)
            return t.esito();
        if (t->has_value() && (*t)->indice(u"Emens"_s) >= 0)
            return {};
        if (Esito e = colonne(cn, u"TabDM10"_s, {L(u"Emens"_s)}); !e)
            return e;
        // The three updates run in this order, each overriding the previous one. Every row starts
        // at 0. A leading digit, a first letter O/R/W/Y, or P430 sets -1. The last update puts 0
        // back: 'W020' becomes -1 and then 0, and ' 22' becomes -1 (leading digit after trim? no,
        // the first character is a space) and then 0 through trim.
        for (const QString& sql : {u"UPDATE %1 SET Emens = 0"_s,
                                   u"UPDATE %1 SET Emens = -1 WHERE substr(Codi, 1, 1) GLOB '[0-9]' "
                                   u"OR substr(Codi, 1, 1) COLLATE NOCASE IN ('O', 'R', 'W', 'Y') OR Codi = 'P430'"_s,
                                   u"UPDATE %1 SET Emens = 0 WHERE trim(Codi) = '22' OR Codi IN ('W020', 'W030')"_s})
            if (Esito e = cn.esegui(sql.arg(cn.oggetto(u"TabDM10"_s))); !e)
                return e;
        return {};
    }));
}

// On the employers database, inside the driver's transaction; the run flag keeps it to the first employer.
EsitoPasso Aggiorna2_0021(const ContestoPasso& c)
{
    // Once the flag is set the employers database has already been handled in this run, so later
    // employers get NonFatto without any change.
    if (c.passoEseguito)
        return EsitoPasso::NonFatto;
    // The key is on NumCED and Codice of RiepINAILNew in the employers database. A failure builds
    // a frame only to show its box.
    const auto r = SchemaArchivio::CreaChiavePrimaria(c.cnErog, u"RiepINAILNew"_s, {u"NumCED"_s, u"Codice"_s});
    if (!r)
        return CornicePasso(c, u"Aggiorna2_0021"_s, true).fallito(r.esito().errore());
    // On success, the value held by the result chooses Fatto or NonFatto.
    return *r ? EsitoPasso::Fatto : EsitoPasso::NonFatto;
}

// Without the table the step is not done: a later block of the same run makes it whole, Modello included.
EsitoPasso Aggiorna2_0100(const ContestoPasso& c)
{
    if (c.passoEseguito)
        return EsitoPasso::NonFatto;
    const CornicePasso f(c, u"Aggiorna2_0100"_s, true);
    // A read error fails the step with its box. A missing table gives NonFatto, leaving the step
    // pending.
    const auto t = SchemaArchivio::LeggiTabella(c.cnErog, u"SediCollocamento"_s);
    if (!t)
        return f.fallito(t.esito().errore());
    if (!t->has_value())
        return EsitoPasso::NonFatto;
    // Modello is added with default 1.
    if (Esito e = colonne(c.cnErog, u"SediCollocamento"_s, {L(u"Modello"_s, 1)}); !e)
        return f.fallito(e.errore());
    return EsitoPasso::Fatto;
}

// Archive 04, then archive 24. Core is only ever widened to 4 characters.
EsitoPasso Aggiorna2_0106(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0106"_s, true);
    // As in Aggiorna2_00, only Fallito from archive 04 keeps archive 24 from being visited.
    const auto r = f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        if (Esito e = colonne(cn, u"TabPersonaliEx"_s, {T(u"Conto"_s, 15), T(u"DaAv"_s, 1)}); !e)
            return e;
        return colonne(cn, u"TabCollocamento"_s, {T(u"Pvre"_s, 2)});
    });
    if (r && *r == EsitoPasso::Fallito)
        return *r;
    return fatto(f.archivio(24, true, EsitoPasso::Fatto,
                            [](const Connessione& cn) { return colonne(cn, u"F24Comuni"_s, {T(u"Core"_s, 4)}); }));
}

QList<QPair<QString, FunzionePasso>> PassiIntermedi()
{
    // Each name matches the one its step gives its CornicePasso, so the error box names the same
    // procedure.
    return {
        {u"Aggiorna1_807"_s, Aggiorna1_807},   {u"Aggiorna1_871"_s, Aggiorna1_871},
        {u"Aggiorna1_88"_s, Aggiorna1_88},     {u"Aggiorna1_883"_s, Aggiorna1_883},
        {u"Aggiorna1_885"_s, Aggiorna1_885},   {u"Aggiorna1_98"_s, Aggiorna1_98},
        {u"Aggiorna1_994"_s, Aggiorna1_994},   {u"Aggiorna1_995"_s, Aggiorna1_995},
        {u"Aggiorna2_00"_s, Aggiorna2_00},     {u"Aggiorna2_0001"_s, Aggiorna2_0001},
        {u"Aggiorna2_0003"_s, Aggiorna2_0003}, {u"Aggiorna2_0012"_s, Aggiorna2_0012},
        {u"Aggiorna2_0021"_s, Aggiorna2_0021}, {u"Aggiorna2_0100"_s, Aggiorna2_0100},
        {u"Aggiorna2_0106"_s, Aggiorna2_0106},
    };
}

} // namespace AggiornaVersioni
