/*
 * Nineteen upgrade steps, almost all on archive 04, with a few on archives 09, 10 and 24. Most go
 * through the local colonne(): it builds a CornicePasso, opens one archive and adds each table's
 * columns in list order through aggiungi. Steps that make whole tables call creaOCompleta, which
 * creates a missing table with its key in a single statement or completes an existing one. Steps
 * spanning two archives stop only when the first archive's part failed. esito maps an empty
 * archivio() result to Fatto. Campo here also carries nullability, which only campo() sets to
 * false.
 */
#include "schema/PassiRecenti.h"

#include "data/Database.h"
#include "schema/Catalogo.h"
#include "schema/PassiAntichi.h"
#include "schema/SchemaArchivio.h"

using namespace Qt::StringLiterals;
using Catalogo::Tipo;

namespace AggiornaVersioni {

namespace {

// A column as a step asks the schema routines for it.
struct Campo {
    QString nome;
    Tipo tipo = Tipo::Text;
    int dimensione = 0;
    QVariant predefinito;   // invalid: none
    bool nullable = true;
};

// All other builders take the default nullable = true. Only a direct call can ask for a required
// column, as Progr and Blocco do.
Campo campo(const QString& nome, Tipo tipo, int dimensione = 0, const QVariant& predefinito = {}, bool nullable = true)
{
    return {nome, tipo, dimensione, predefinito, nullable};
}
// Texts and dates are built without a default.
Campo testo(const QString& nome, int n) { return campo(nome, Tipo::Text, n); }
Campo lungo(const QString& nome, const QVariant& predefinito = {}) { return campo(nome, Tipo::Long, 0, predefinito); }
Campo doppio(const QString& nome, const QVariant& predefinito = {})
{
    return campo(nome, Tipo::Double, 0, predefinito);
}
Campo singolo(const QString& nome, const QVariant& predefinito = {})
{
    return campo(nome, Tipo::Single, 0, predefinito);
}
Campo data(const QString& nome) { return campo(nome, Tipo::Date); }

// "prefix" + n for n in da..a, two digits when asked.
QList<Campo> serie(const QString& prefisso, int da, int a, bool dueCifre,
                   const std::function<Campo(const QString&)>& fa)
{
    // With `dueCifre` the numbers are padded to two digits: serie("s", 5, 6, true, …) gives s05,
    // s06. Without it the digits are written as they are, so serie("s", 11, 13, false, …) gives
    // s11, s12, s13.
    QList<Campo> out;
    for (int n = da; n <= a; ++n)
        out << fa(prefisso + (dueCifre ? u"%1"_s.arg(n, 2, 10, QLatin1Char('0')) : QString::number(n)));
    return out;
}

// Maps the catalogue type to the schema routine's code. A value outside the listed cases gives 0.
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
    case Tipo::Text: return SchemaArchivio::TipoTesto;
    case Tipo::Memo: return SchemaArchivio::TipoMemo;
    }
    return 0;
}

// Each column added where the table has none of that name; a shorter text column is widened, nothing is
// narrowed.
Esito aggiungi(const Connessione& cn, const QString& tabella, const QList<Campo>& campi)
{
    // Columns are added in order and the first failure stops the loop. Columns already added stay
    // within the driver's transaction.
    for (const Campo& c : campi)
        if (Esito e = SchemaArchivio::AggiungiColonna(cn, tabella, c.nome, codice(c.tipo), c.dimensione, c.nullable,
                                                      c.predefinito, true);
            !e)
            return e;
    return {};
}

// A missing table made in one statement with its key (a required column without default cannot be added to
// it afterwards); an existing one completed column by column, its key made only when it differs.
Esito creaOCompleta(const Connessione& cn, const QString& tabella, const QList<Campo>& campi, const QStringList& chiave)
{
    // A read error is returned as it is. A value holding no table means the table is created here.
    auto letta = SchemaArchivio::LeggiTabella(cn, tabella);
    if (!letta)
        return letta.esito();
    if (!letta->has_value()) {
        QStringList parti;
        for (const Campo& c : campi) {
            SchemaArchivio::ColonnaFile f;
            f.nome = c.nome;
            f.tipo = c.tipo;
            f.dimensione = c.dimensione;
            // A required column is declared NOT NULL together with its default, if it has one.
            f.obbligatoria = !c.nullable;
            if (c.predefinito.isValid())
                f.predefinito = Catalogo::LetteraleSql(c.predefinito);
            parti << SchemaArchivio::DichiarazioneColonna(f);
        }
        // The key is always declared, so every caller passes at least one key column.
        parti << u"CONSTRAINT PrimaryKey PRIMARY KEY (%1)"_s.arg(chiave.join(u", "_s));
        return cn.esegui(u"CREATE TABLE %1 (%2)"_s.arg(cn.oggetto(tabella), parti.join(u", "_s)));
    }
    // An existing table gets the missing columns first, then the key. A successful key result of
    // either value counts as success.
    if (Esito e = aggiungi(cn, tabella, campi); !e)
        return e;
    auto k = SchemaArchivio::CreaChiavePrimaria(cn, tabella, chiave);
    return k ? Esito::ok() : k.esito();
}

EsitoPasso esito(std::optional<EsitoPasso> r) { return r.value_or(EsitoPasso::Fatto); }

// A step of one archive whose changes are column additions.
EsitoPasso colonne(const ContestoPasso& c, const QString& nome, int archivio,
                   const QList<QPair<QString, QList<Campo>>>& tabelle, EsitoPasso seManca = EsitoPasso::Fatto)
{
    // One frame per step, named by `nome`. Tables are handled in list order and the first failing
    // table stops the rest. `seManca` is what a missing archive gives, Fatto unless the caller
    // says otherwise.
    CornicePasso f(c, nome, true);
    return esito(f.archivio(archivio, true, seManca, [&](const Connessione& cn) -> Esito {
        for (const auto& [tabella, campi] : tabelle)
            if (Esito e = aggiungi(cn, tabella, campi); !e)
                return e;
        return {};
    }));
}

} // namespace

EsitoPasso Aggiorna2_0113(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0113"_s, 4, {{u"TabCauPre"_s, {testo(u"Ope"_s, 1)}}});
}

EsitoPasso Aggiorna2_0114(const ContestoPasso& c)
{
    return colonne(
        c, u"Aggiorna2_0114"_s, 4,
        {{u"TeSCa"_s, {data(u"Modificata"_s), testo(u"Utente"_s, 25), lungo(u"T_Modifica"_s), lungo(u"Origine"_s)}}});
}

EsitoPasso Aggiorna2_0200(const ContestoPasso& c)
{
    // Four tables of archive 04. A failure on one leaves the later tables without their columns.
    return colonne(c, u"Aggiorna2_0200"_s, 4,
                   {{u"TabCollocTesta"_s, {lungo(u"CodProduzione"_s), testo(u"CDL"_s, 15), data(u"DataPaga"_s)}},
                    {u"TabCollocamento"_s,
                     {lungo(u"CodProduzione"_s), doppio(u"DP122"_s), doppio(u"DP428"_s), doppio(u"DP468"_s),
                      doppio(u"DP998"_s), doppio(u"DP1026"_s)}},
                    {u"TabMansioni"_s,
                     {testo(u"CodENPALS"_s, 3), testo(u"Livello"_s, 5), doppio(u"Minimo"_s), testo(u"CodCont"_s, 20)}},
                    {u"AnaDP"_s,
                     {testo(u"Indd31"_s, 40), testo(u"Cmre31"_s, 40), testo(u"Pvre31"_s, 2), testo(u"Capd31"_s, 5),
                      testo(u"Coco31"_s, 5)}}});
}

EsitoPasso Aggiorna2_0201(const ContestoPasso& c)
{
    // Archive 10, table ContPresenze.
    return colonne(
        c, u"Aggiorna2_0201"_s, 10,
        {{u"ContPresenze"_s, {doppio(u"RetSpett"_s), lungo(u"nGGnRet"_s), doppio(u"RetMens"_s), lungo(u"nGGANF"_s)}}});
}

EsitoPasso Aggiorna2_0202(const ContestoPasso& c)
{
    return colonne(
        c, u"Aggiorna2_0202"_s, 4,
        {{u"TabLibroMatricola"_s, {testo(u"Annotazioni"_s, 255)}}, {u"ControlloStato"_s, {testo(u"LibMat"_s, 30)}}});
}

// The branches' legal representative, and a blank in place of an empty representative and sex of every
// employer. Without archive 04 nothing changes, the employers database included.
EsitoPasso Aggiorna2_0205(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0205"_s, true);
    // Adds 15 representative columns to TabFiliali, flst as a Bit. An empty or NULL selr then
    // becomes a single blank: '' → ' '.
    const auto r = f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // s21 and flst are read by the Libro Unico print and stand after Telr in the templates.
        if (Esito e = aggiungi(cn, u"TabFiliali"_s,
                               {testo(u"Cofr"_s, 16), testo(u"Cclr"_s, 2), testo(u"Colr"_s, 30), testo(u"Nolr"_s, 30),
                                testo(u"Selr"_s, 1), testo(u"Dnlr"_s, 10), testo(u"Cnlr"_s, 40), testo(u"Pnlr"_s, 2),
                                testo(u"Inlr"_s, 40), testo(u"Crlr"_s, 40), testo(u"Cplr"_s, 5), testo(u"Prlr"_s, 2),
                                testo(u"Telr"_s, 20), testo(u"s21"_s, 255), campo(u"flst"_s, Tipo::Bit)});
            !e)
            return e;
        return cn.esegui(
            u"UPDATE %1 SET selr = ' ' WHERE selr IS NULL OR selr = ''"_s.arg(cn.oggetto(u"TabFiliali"_s)));
    });
    if (r)
        return *r;   // archive 04 missing (done, nothing changed) or the step failed
    // Reached only when archive 04's work finished. The same blanking is applied to sess and selr
    // of AnaErog in the employers database. A failure there shows the step's box.
    for (const QString& colonna : {u"sess"_s, u"selr"_s})
        if (Esito e = c.cnErog.esegui(u"UPDATE main.AnaErog SET %1 = ' ' WHERE %1 IS NULL OR %1 = ''"_s.arg(colonna));
            !e)
            return f.fallito(e.errore());
    return EsitoPasso::Fatto;
}

EsitoPasso Aggiorna2_0206(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0206"_s, 4,
                   {{u"TabLibroMatricola"_s, {testo(u"Retribuzione"_s, 20), testo(u"Livello"_s, 20)}}});
}

// A DescENPALS already wider than 20 characters stays as it is: the schema routine never narrows.
EsitoPasso Aggiorna2_0209(const ContestoPasso& c)
{
    // Aggiorna2_0210 widens DescENPALS again to 150.
    return colonne(c, u"Aggiorna2_0209"_s, 4,
                   {{u"TabMansioni"_s, {testo(u"DescENPALS"_s, 20), testo(u"Categoria"_s, 10)}}});
}

EsitoPasso Aggiorna2_0210(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0210"_s, 4, {{u"TabMansioni"_s, {testo(u"DescENPALS"_s, 150)}}});
}

EsitoPasso Aggiorna2_0211(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0211"_s, 24, {{u"F24Gen"_s, {testo(u"CFCob"_s, 16), testo(u"CodID"_s, 2)}}});
}

EsitoPasso Aggiorna2_0212(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0212"_s, true);
    return esito(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        // Progr is the only required column. A missing AnaFami is created with it NOT NULL and
        // keyed on CodDipendente and Progr.
        return creaOCompleta(cn, u"AnaFami"_s,
                             {lungo(u"CodDipendente"_s), campo(u"Progr"_s, Tipo::Long, 0, {}, false), lungo(u"C1"_s),
                              lungo(u"C2"_s), lungo(u"C3"_s), testo(u"Cofi"_s, 16), lungo(u"Mesi"_s), lungo(u"Min3"_s),
                              singolo(u"Perc"_s), testo(u"Codi"_s, 5)},
                             {u"CodDipendente"_s, u"Progr"_s});
    }));
}

EsitoPasso Aggiorna2_0301(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0301"_s, 4,
                   {{u"AnaDP"_s,
                     {testo(u"InddAP"_s, 40), testo(u"CmreAP"_s, 40), testo(u"PvreAP"_s, 2), testo(u"CapdAP"_s, 5),
                      testo(u"CocoAP"_s, 4), testo(u"Indd31AP"_s, 40), testo(u"Cmre31AP"_s, 40),
                      testo(u"Pvre31AP"_s, 2), testo(u"Capd31AP"_s, 5), testo(u"Coco31AP"_s, 4),
                      testo(u"Cmre01AS"_s, 40), testo(u"Pvre01AS"_s, 2), testo(u"Coco01AS"_s, 4)}}});
}

// The only step that is not done without its archive. Its path comes from the frame like every step's.
EsitoPasso Aggiorna2_0302(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0302"_s, 24, {{u"F24Comuni"_s, {testo(u"Core"_s, 4)}}}, EsitoPasso::NonFatto);
}

EsitoPasso Aggiorna2_0314(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0314"_s, true);
    return esito(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // TabBanche: ID, five Az texts, s01–s04 (50 wide), s05–s10 (30 wide), s11–s32 (16 wide)
        // and Predefinita, 39 columns in all.
        QList<Campo> banche = {lungo(u"ID"_s),      testo(u"Azcr"_s, 40), testo(u"Azdi"_s, 40),
                               testo(u"Azpr"_s, 2), testo(u"Azco"_s, 5),  testo(u"Azca"_s, 5)};
        banche += serie(u"s"_s, 1, 4, true, [](const QString& n) { return testo(n, 50); });
        banche += serie(u"s"_s, 5, 10, true, [](const QString& n) { return testo(n, 30); });
        banche += serie(u"s"_s, 11, 32, false, [](const QString& n) { return testo(n, 16); });
        banche << lungo(u"Predefinita"_s);
        if (Esito e = creaOCompleta(cn, u"TabBanche"_s, banche, {u"ID"_s}); !e)
            return e;
        // Runs only after TabBanche was made or completed. Blocco gets default 0.
        return aggiungi(cn, u"TabCauPre"_s, {lungo(u"Blocco"_s, 0)});
    }));
}

EsitoPasso Aggiorna2_0315(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0315"_s, 24, {{u"F24Gen"_s, {lungo(u"IDBanca"_s)}}});
}

EsitoPasso Aggiorna2_0318(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0318"_s, true);
    return esito(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // TabDupliche is made before its detail table. A failure on it leaves TabDuplicheDett
        // untouched.
        if (Esito e = creaOCompleta(
                cn, u"TabDupliche"_s,
                {lungo(u"ID"_s), testo(u"Versione"_s, 15), testo(u"Allegato"_s, 255), testo(u"Descrizione"_s, 255)},
                {u"ID"_s});
            !e)
            return e;
        return creaOCompleta(cn, u"TabDuplicheDett"_s,
                             {lungo(u"ID"_s), lungo(u"Nuri"_s), lungo(u"Tabella"_s), testo(u"D1"_s, 5),
                              testo(u"A1"_s, 5), testo(u"D2"_s, 5), testo(u"A2"_s, 5), lungo(u"No"_s, 0),
                              lungo(u"Protette"_s, 0)},
                             {u"ID"_s, u"Nuri"_s});
    }));
}

// Archive 04 when it is there, then the monthly attendance table of archive 09.
EsitoPasso Aggiorna2_0321(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0321"_s, true);
    const auto r04 = f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        // AnaDP gets n21 to n40 as doubles with default 0. Padding is off, but every number has
        // two digits anyway.
        if (Esito e =
                aggiungi(cn, u"AnaDP"_s, serie(u"n"_s, 21, 40, false, [](const QString& n) { return doppio(n, 0); }));
            !e)
            return e;
        return aggiungi(cn, u"TabCauPre"_s,
                        {testo(u"CodExt"_s, 15), testo(u"Caus"_s, 25), testo(u"Stampa"_s, 1), testo(u"Tipo"_s, 1),
                         lungo(u"Evento"_s, 0)});
    });
    // Only Fallito from archive 04 stops the step. A missing archive 04 still lets archive 09 be
    // handled.
    if (r04 && *r04 == EsitoPasso::Fallito)
        return *r04;
    return esito(f.archivio(9, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        // GesPresenzeLU: six head columns plus g01–g31 (five-character texts), keyed on Peri,
        // CodDipendente and Codi.
        QList<Campo> campi = {testo(u"Peri"_s, 7),  lungo(u"Codi"_s, 0),    lungo(u"CodDipendente"_s, 0),
                              testo(u"Cofi"_s, 16), singolo(u"tVmor"_s, 0), singolo(u"tVmgg"_s, 0)};
        campi += serie(u"g"_s, 1, 31, true, [](const QString& n) { return testo(n, 5); });
        return creaOCompleta(cn, u"GesPresenzeLU"_s, campi, {u"Peri"_s, u"CodDipendente"_s, u"Codi"_s});
    }));
}

EsitoPasso Aggiorna2_0400(const ContestoPasso& c)
{
    return colonne(c, u"Aggiorna2_0400"_s, 4, {{u"TabCauPre"_s, {testo(u"cagg"_s, 7)}}});
}

// Archive 09 when it is there, then the reason code made long in archive 04.
EsitoPasso Aggiorna2_0401(const ContestoPasso& c)
{
    CornicePasso f(c, u"Aggiorna2_0401"_s, true);
    // Archive 09 goes first here. Blocco is a required Bit with default false: a required column
    // added to an existing table needs a default.
    const auto r09 = f.archivio(9, true, EsitoPasso::Fatto, [](const Connessione& cn) -> Esito {
        if (Esito e = aggiungi(cn, u"GesPresenzeLU"_s, {campo(u"Blocco"_s, Tipo::Bit, 0, false, false)}); !e)
            return e;
        return creaOCompleta(
            cn, u"GesPresenzeLULavDom"_s,
            {testo(u"Peri"_s, 7), lungo(u"CodDipendente"_s, 0), testo(u"Cofi"_s, 16), campo(u"Presenze"_s, Tipo::Memo)},
            {u"Peri"_s, u"CodDipendente"_s});
    });
    if (r09 && *r09 == EsitoPasso::Fallito)
        return *r09;
    // Converts TabCauPre.Codi to a long column in archive 04, once archive 09's part has not
    // failed.
    return esito(f.archivio(4, true, EsitoPasso::Fatto, [](const Connessione& cn) {
        return SchemaArchivio::ConvertiColonnaLong(cn, u"TabCauPre"_s, u"Codi"_s, SchemaArchivio::TipoLong);
    }));
}

QList<QPair<QString, FunzionePasso>> PassiRecenti()
{
    // Each name matches the one its step gives its CornicePasso.
    return {
        {u"Aggiorna2_0113"_s, Aggiorna2_0113}, {u"Aggiorna2_0114"_s, Aggiorna2_0114},
        {u"Aggiorna2_0200"_s, Aggiorna2_0200}, {u"Aggiorna2_0201"_s, Aggiorna2_0201},
        {u"Aggiorna2_0202"_s, Aggiorna2_0202}, {u"Aggiorna2_0205"_s, Aggiorna2_0205},
        {u"Aggiorna2_0206"_s, Aggiorna2_0206}, {u"Aggiorna2_0209"_s, Aggiorna2_0209},
        {u"Aggiorna2_0210"_s, Aggiorna2_0210}, {u"Aggiorna2_0211"_s, Aggiorna2_0211},
        {u"Aggiorna2_0212"_s, Aggiorna2_0212}, {u"Aggiorna2_0301"_s, Aggiorna2_0301},
        {u"Aggiorna2_0302"_s, Aggiorna2_0302}, {u"Aggiorna2_0314"_s, Aggiorna2_0314},
        {u"Aggiorna2_0315"_s, Aggiorna2_0315}, {u"Aggiorna2_0318"_s, Aggiorna2_0318},
        {u"Aggiorna2_0321"_s, Aggiorna2_0321}, {u"Aggiorna2_0400"_s, Aggiorna2_0400},
        {u"Aggiorna2_0401"_s, Aggiorna2_0401},
    };
}

} // namespace AggiornaVersioni
