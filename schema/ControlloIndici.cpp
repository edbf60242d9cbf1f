#include "schema/ControlloIndici.h"

#include "data/AttesaArchivi.h"
#include "data/MarcaArchivio.h"
#include "data/PresaErogante.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"
#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"
#include "schema/PassiAntichi.h"
#include "schema/PassiIntermedi.h"
#include "schema/PassiRecenti.h"
#include "schema/SchemaArchivio.h"
#include "schema/VerificaChiavi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace AggiornaVersioni {

namespace {

constexpr short AvanzamentoVerifiche = 7;   // "Verifica INDICI" / "Aggiornamento VERSIONI"

QString treCifre(int codice) { return QString::number(codice).rightJustified(3, u'0'); }

QList<Passo> tabellaIniziale()
{
    const auto p = [](const char16_t* nome, float soglia, const char16_t* etichetta, bool precedente,
                      QList<int> archivi, int flag = 0) {
        return Passo{QString::fromUtf16(nome), soglia, QString::fromUtf16(etichetta), precedente, archivi, flag, {}};
    };
    return {
        p(u"Aggiorna1_2", 1.2f, u"1.2", true, {4}),
        p(u"Aggiorna1_3", 1.3f, u"1.3", true, {4}),
        p(u"Aggiorna1_4", 1.4f, u"1.4", true, {24}),
        p(u"Aggiorna1_5", 1.5f, u"1.5", true, {4}),
        p(u"Aggiorna1_6", 1.6f, u"1.6", true, {5, 6, 7, 24}),
        p(u"Aggiorna1_7", 1.7f, u"1.7", true, {4}),
        p(u"Aggiorna1_72", 1.72f, u"1.72", true, {4}),
        p(u"Aggiorna1_800", 1.8f, u"1.8", true, {4}),
        p(u"Aggiorna1_804", 1.804f, u"1.804", true, {4}),
        p(u"Aggiorna1_807", 1.87f, u"1.87", true, {4}),
        p(u"Aggiorna1_871", 1.871f, u"1.871", true, {4}),
        p(u"Aggiorna1_88", 1.88f, u"1.88", true, {24}),
        p(u"Aggiorna1_883", 1.883f, u"1.883", true, {4}),
        p(u"Aggiorna1_885", 1.885f, u"1.885", true, {4}),
        p(u"Aggiorna1_98", 1.98f, u"1.98", true, {4}),
        p(u"Aggiorna1_994", 1.994f, u"1.994", true, {4}),
        p(u"Aggiorna1_995", 1.995f, u"1.995", true, {4}),
        p(u"Aggiorna2_00", 2.0f, u"2.0000", true, {4, 8}),
        p(u"Aggiorna2_0001", 2.0001f, u"2.0001", true, {4}),
        p(u"Aggiorna2_0003", 2.0003f, u"2.0003", true, {4}),
        p(u"Aggiorna2_0012", 2.0012f, u"2.0012", true, {4}),
        p(u"Aggiorna2_0021", 2.0021f, u"2.0021", true, {}, 1),
        p(u"Aggiorna2_0100", 2.01f, u"2.0100", true, {}, 2),
        p(u"Aggiorna2_0106", 2.0106f, u"2.0106", true, {4, 24}),
        p(u"Aggiorna2_0113", 2.0113f, u"2.0113", true, {4}),
        p(u"Aggiorna2_0114", 2.0114f, u"2.0114", true, {4}),
        p(u"Aggiorna2_0200", 2.02f, u"2.0200", true, {4}),
        p(u"Aggiorna2_0201", 2.0201f, u"2.0201", true, {10}),
        p(u"Aggiorna2_0202", 2.0202f, u"2.0202", true, {4}),
        p(u"Aggiorna2_0205", 2.0205f, u"2.0205", true, {4}),
        p(u"Aggiorna2_0206", 2.0206f, u"2.0206", true, {4}),
        p(u"Aggiorna2_0209", 2.0209f, u"2.0209", true, {4}),
        p(u"Aggiorna2_0210", 2.021f, u"2.0210", true, {4}),
        p(u"Aggiorna2_0211", 2.0211f, u"2.0211", true, {24}),
        p(u"Aggiorna2_0212", 2.0212f, u"2.0212", true, {4}),
        p(u"Aggiorna2_0301", 2.0301f, u"2.0301", false, {4}),
        p(u"Aggiorna2_0302", 2.0302f, u"2.0302", false, {24}),
        p(u"Aggiorna2_0314", 2.0314f, u"2.0314", false, {4}),
        p(u"Aggiorna2_0315", 2.0315f, u"2.0315", false, {24}),
        p(u"Aggiorna2_0318", 2.0318f, u"2.0318", false, {4}),
        p(u"Aggiorna2_0321", 2.0321f, u"2.0321", false, {4, 9}),
        p(u"Aggiorna2_0400", 2.04f, u"2.04", false, {4}),
        p(u"Aggiorna2_0401", 2.0401f, u"2.0401", false, {9, 4}),
    };
}

// --- Column settings of the general blocks --------------------------------------------------------------------

struct Impostazione {
    int tipo;
    int dimensione;
    QVariant predefinito;
    bool zeroLength;
    bool nullable;
};

Impostazione T(int n) { return {SchemaArchivio::TipoTesto, n, {}, true, true}; }
const Impostazione L{SchemaArchivio::TipoLong, 0, {}, false, true};
const Impostazione Lz{SchemaArchivio::TipoLong, 0, {}, true, true};
const Impostazione L0{SchemaArchivio::TipoLong, 0, 0, false, true};
const Impostazione S{SchemaArchivio::TipoSingle, 0, {}, false, true};
const Impostazione D{SchemaArchivio::TipoDouble, 0, {}, false, true};
const Impostazione Dz{SchemaArchivio::TipoDouble, 0, {}, true, true};
const Impostazione D0{SchemaArchivio::TipoDouble, 0, 0, false, true};
const Impostazione Dt{SchemaArchivio::TipoData, 0, {}, true, true};
const Impostazione B0{SchemaArchivio::TipoByte, 0, 0, false, false};
const Impostazione Y{SchemaArchivio::TipoBit, 0, 0, true, false};

QString numero(int i) { return u"%1"_s.arg(i, 2, 10, QLatin1Char('0')); }

// The calls of one column block. The schema routines report their own failures in a box and the block goes on.
class BloccoColonne {
public:
    explicit BloccoColonne(const Connessione& cn) : cn_(cn) {}

    void tabella(const QString& tabella, const QString& colonna, const Impostazione& i)
    {
        mostra(SchemaArchivio::CreaTabella(cn_, tabella, colonna, i.tipo, i.dimensione, i.predefinito, i.zeroLength));
    }
    void colonna(const QString& tabella, const QString& colonna, const Impostazione& i)
    {
        mostra(SchemaArchivio::AggiungiColonna(cn_, tabella, colonna, i.tipo, i.dimensione, i.nullable, i.predefinito,
                                               i.zeroLength));
    }
    void serie(const QString& tabella, const QString& prefisso, int da, int a, bool dueCifre, const Impostazione& i)
    {
        for (int n = da; n <= a; ++n)
            colonna(tabella, prefisso + (dueCifre ? numero(n) : QString::number(n)), i);
    }
    void chiave(const QString& tabella, const QStringList& colonne)
    {
        auto r = SchemaArchivio::CreaChiavePrimaria(cn_, tabella, colonne);
        if (!r)
            MostraErrore(0, r.esito().errore());
    }

private:
    static void mostra(const Esito& e)
    {
        if (!e)
            MostraErrore(0, e.errore());
    }
    Connessione cn_;
};

// A column block in its own transaction: either all its changes or none of them stay.
Esito bloccoColonne(const Connessione& cn, const std::function<void(BloccoColonne&)>& corpo)
{
    Transazione t(cn);
    if (!t.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione su "_s + cn.percorso());
    BloccoColonne b(cn);
    corpo(b);
    return t.commit();
}

Risultato<bool> esisteTabella(const Connessione& cn, const QString& tabella)
{
    bool ok = false;
    auto rs = GetADOrs(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s, cn, &ok,
                       {tabella});
    if (!ok)
        return rs.esito();
    return !rs->vuoto();
}

// A table block: the table as the catalogue has it now, key included, in one statement, and its seed rows
// only when the table is made here.
Esito bloccoTabella(const Connessione& cn, const QString& database, const QString& tabella)
{
    auto esiste = esisteTabella(cn, tabella);
    if (!esiste)
        return esiste.esito();
    if (esiste.valore())
        return Esito::ok();
    const Catalogo::Database* db = Catalogo::TrovaDatabase(database);
    const Catalogo::Tabella* t = db ? db->tabella(tabella) : nullptr;
    if (!t)
        return Esito::errore(u"Tabella sconosciuta: "_s + tabella);
    Transazione tr(cn);
    if (!tr.iniziata())
        return Esito::errore(u"Impossibile iniziare la transazione su "_s + cn.percorso());
    if (Esito e = cn.esegui(Catalogo::SqlCreaTabella(*t)); !e)
        return e;
    for (const auto& riga : t->righe) {
        QStringList colonne, segnaposto;
        QVariantList valori;
        for (const auto& [c, v] : riga) {
            colonne << u"\"%1\""_s.arg(c);
            segnaposto << u"?"_s;
            valori << v;
        }
        const QString sql =
            u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(t->nome, colonne.join(u", "_s), segnaposto.join(u", "_s));
        if (Esito e = cn.esegui(sql, valori); !e)
            return e;
    }
    return tr.commit();
}

// The version of a general database; a missing row is added holding 0.
Risultato<double> leggiVersioneDatabase(const Connessione& cn)
{
    bool ok = false;
    auto rs = GetADOrs(u"SELECT Versione FROM Versione"_s, cn, &ok);
    if (!ok)
        return rs.esito();
    if (rs->vuoto()) {
        if (Esito e = cn.esegui(u"INSERT INTO Versione (Versione) VALUES ('0')"_s); !e)
            return e;
        return 0.0;
    }
    return LeggiVersione(rs->valore(0, 0).variant());
}

// Whether the table holds rows that a key over these columns would refuse as duplicates: the step that adds
// the key then leaves the table without it, after the key check's box, and that is no defect of the upgrade.
bool valoriDuplicati(const Connessione& cn, const SchemaArchivio::TabellaFile& tabella, const QStringList& chiave)
{
    QStringList colonne;
    for (const QString& c : chiave) {
        if (tabella.indice(c) < 0)
            return false;
        colonne << u'"' + c + u'"';
    }
    bool ok = false;
    auto rs = GetADOrs(u"SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1 LIMIT 1"_s.arg(cn.oggetto(tabella.nome),
                                                                                         colonne.join(u", "_s)),
                       cn, &ok);
    return ok && !rs->vuoto();
}

// What the catalogue says the steps done in this run made in one database, and the file lacks.
QStringList mancanze(const Connessione& cn, const Catalogo::Database& db, const QSet<QString>& origini)
{
    QStringList out;
    for (const Catalogo::Tabella& t : db.tabelle) {
        const bool tabellaNuova = origini.contains(t.origine);
        const bool chiaveNuova = !t.chiave.isEmpty() && origini.contains(t.origineChiave);
        QStringList colonne;
        for (const Catalogo::Colonna& c : t.colonne)
            if (tabellaNuova || origini.contains(c.origine))
                colonne << c.nome;
        if (!tabellaNuova && !chiaveNuova && colonne.isEmpty())
            continue;
        auto letta = SchemaArchivio::LeggiTabella(cn, t.nome);
        if (!letta || !letta.valore()) {
            out << u"tabella "_s + t.nome;
            continue;
        }
        const SchemaArchivio::TabellaFile& f = *letta.valore();
        for (const QString& c : colonne)
            if (f.indice(c) < 0)
                out << u"colonna "_s + t.nome + u'.' + c;
        if (chiaveNuova && f.chiave.join(u',').compare(t.chiave.join(u','), Qt::CaseInsensitive) != 0
            && !valoriDuplicati(cn, f, t.chiave))
            out << u"chiave di "_s + t.nome;
    }
    return out;
}

// The integrity check of an archive of the upgrade's connection and what the steps done must have made in it;
// an empty text when it passes. danneggiato tells that the check found the file itself damaged, integro that it read
// the whole file and found it sound.
QString verificaArchivio(const Connessione& cn, int numero, const QSet<QString>& origini, bool& danneggiato,
                         bool& integro)
{
    danneggiato = false;
    integro = false;
    // A check that met a read the system refused found nothing of the file: its read error.
    const QString file = cn.file(cn.schema());
    const quint64 rifiutate = AttesaArchivi::LettureRifiutate(file);
    bool ok = false;
    auto rs = GetADOrs(u"PRAGMA %1.integrity_check"_s.arg(cn.schema()), cn, &ok);
    if (AttesaArchivi::LettureRifiutate(file) != rifiutate)
        return AttesaArchivi::ErroreLetturaRifiutata(file).descrizione;
    if (!ok) {
        danneggiato = ErroreArchivioDanneggiato(rs.esito().errore());
        return rs.descrizione();
    }
    if (rs->conteggio() != 1 || rs->valore(0, 0).toString() != u"ok"_s) {
        danneggiato = true;
        return u"archivio danneggiato"_s;
    }
    integro = true;
    if (const Catalogo::Database* db = Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(numero)))
        return mancanze(cn, *db, origini).join(u", "_s);
    return {};
}

// Which of the files of a refused lock another process holds: each tried alone without waiting. The first
// when none answers busy now.
QString fileOccupato(const QStringList& percorsi)
{
    for (const QString& p : percorsi) {
        Errore err;
        Connessione cn = ApriConnessione(p, &err);
        if (!cn.aperta()) {
            if (ArchivioOccupato(err))
                return p;
            continue;
        }
        // Without it the probe only waits longer.
        (void)cn.esegui(u"PRAGMA busy_timeout = 0"_s);
        const Esito e = cn.esegui(u"BEGIN EXCLUSIVE"_s);
        if (e)
            // Only a probe: closing ends it as well.
            (void)cn.esegui(u"ROLLBACK"_s);
        cn.chiudi();
        if (!e && ArchivioOccupato(e.errore()))
            return p;
    }
    return percorsi.value(0);
}

class Esecuzione {
public:
    Esecuzione(int codErog, bool forza, bool precedenti, Avanzamento* av)
        : codErog_(codErog), forza_(forza), precedenti_(precedenti), av_(av)
    {}

    bool esegui();

private:
    bool errore(const Errore& e)
    {
        if (eroganteCorrente_.isEmpty())
            MostraErrore(0, e);
        else
            MostraErrore(0, e, u"Erogante: "_s + eroganteCorrente_);
        return false;
    }
    bool errore(const Esito& e) { return errore(e.errore()); }
    void tick()
    {
        if (av_)
            av_->incBar(u'P');
    }
    bool verificaChiavi(Recordset& erogatori);
    bool aggiornaErogante(int codice, float versione);
    void marcaArchivi(int codice);
    bool bloccoGenerale(const Connessione& cn, bool gate, const std::function<void(BloccoColonne&)>& corpo)
    {
        if (!gate)
            return true;
        const Esito e = bloccoColonne(cn, corpo);
        return e ? true : errore(e);
    }
    bool tabellaGenerale(const Connessione& cn, bool gate, const QString& database, const QString& tabella)
    {
        if (!gate)
            return true;
        const Esito e = bloccoTabella(cn, database, tabella);
        return e ? true : errore(e);
    }
    bool blocchiIniziali();
    bool blocchiFinali();
    bool segna(int codice);

    int codErog_;
    bool forza_;
    bool precedenti_;
    Avanzamento* av_;
    Connessione cnSet_;
    double versioneErog_ = 0, versioneSet_ = 0, versioneTmp_ = 0;
    bool passoEseguito_[2] = {false, false};
    QString eroganteCorrente_;
    bool tuttiAggiornati_ = true;
    // The holds of the employers whose archives the run has read, shared to its end as an open employer's are
    // (null: the run left the employer alone).
    std::map<int, std::unique_ptr<PresaErogante>> segni_;
    // The archives the upgrade's integrity check read whole and found sound in this run, as committed.
    QSet<QString> integri_;
};

// The employer's hold before the run's first read of its archives. One that another clerk's restore, deletion or
// initialization holds is left to it at once, without the wait of an opening (a restore ends with its own check of
// the employer, an initialization leaves current archives, a deletion none), and checked again at the next run.
// A mark that could not be asked is nobody's: the clerk is told, since the check cannot run until it is mended.
bool Esecuzione::segna(int codice)
{
    auto [voce, nuova] = segni_.try_emplace(codice);
    if (nuova) {
        auto presa = std::make_unique<PresaErogante>(static_cast<short>(codice), PresaErogante::Modo::Condivisa,
                                                     PresaErogante::Attesa::Subito, PresaErogante::Interrotto::Ammesso);
        if (presa->presa())
            voce->second = std::move(presa);
        else if (presa->risposta() == PresaErogante::Risposta::Impossibile)
            Servizi::messaggi().avviso(presa->percheErogante(u"non è stato controllato"_s));
    }
    return voce->second != nullptr;
}

bool Esecuzione::blocchiIniziali()
{
    const QString erog = u"ArchErog.mdb"_s;
    if (!tabellaGenerale(cnErog, versioneErog_ < 1.83, erog, u"TestIndex"_s))
        return false;
    if (!bloccoGenerale(cnTMP, versioneTmp_ < 1.85, [](BloccoColonne& b) {
            b.tabella(u"RiepVarMe"_s, u"Codice"_s, L);
            b.colonna(u"RiepVarMe"_s, u"CodDipendente"_s, L);
            b.colonna(u"RiepVarMe"_s, u"VM"_s, L);
            b.colonna(u"RiepVarMe"_s, u"Deco"_s, T(26));
            b.colonna(u"RiepVarMe"_s, u"Valore"_s, D);
            b.chiave(u"RiepVarMe"_s, {u"Codice"_s, u"CodDipendente"_s, u"VM"_s});
            b.colonna(u"SpoolStTMP"_s, u"Num"_s, L);
        }))
        return false;
    return bloccoGenerale(cnErog, versioneErog_ < 1.85,
                          [](BloccoColonne& b) { b.colonna(u"Anaerog"_s, u"Boll1"_s, T(255)); });
}

bool Esecuzione::blocchiFinali()
{
    const QString erog = u"ArchErog.mdb"_s;
    const QString tmp = u"KovTMP.mdb"_s;
    const double e = versioneErog_, s = versioneSet_, t = versioneTmp_;
    tick();   // L1
    if (!bloccoGenerale(cnSet_, s < 1.9, [](BloccoColonne& b) {
            for (int i = 1; i <= 5; ++i)
                b.colonna(u"Globsetup"_s, u"sn%1"_s.arg(i), S);
        }))
        return false;
    tick();   // L2
    if (!bloccoGenerale(cnTMP, t < 1.9, [](BloccoColonne& b) { b.colonna(u"031CMCorpo"_s, u"Taal"_s, T(2)); }))
        return false;
    // L3
    if (!bloccoGenerale(cnSet_, s < 1.92, [](BloccoColonne& b) {
            const int n[] = {5, 60, 16, 40, 40, 1, 40, 10, 2, 40};
            for (int i = 1; i <= 10; ++i)
                b.colonna(u"Globsetup"_s, u"st%1"_s.arg(i), T(n[i - 1]));
        }))
        return false;
    tick();   // L4
    if (!bloccoGenerale(cnSet_, s < 1.92, [](BloccoColonne& b) {
            const int n[] = {40, 2, 5, 40, 40, 2, 5, 0, 0, 10};
            for (int i = 11; i <= 20; ++i)
                b.colonna(u"Globsetup"_s, u"st%1"_s.arg(i), (i == 18 || i == 19) ? B0 : T(n[i - 11]));
        }))
        return false;
    // L5, L6
    if (!bloccoGenerale(cnErog, e < 1.98, [](BloccoColonne& b) { b.colonna(u"Anaerog"_s, u"Fiel"_s, T(60)); }))
        return false;
    if (!bloccoGenerale(cnErog, e < 1.999, [](BloccoColonne& b) { b.colonna(u"Anaerog"_s, u"s19"_s, T(15)); }))
        return false;
    tick();   // L7
    if (!bloccoGenerale(cnTMP, t < 2.0001, [](BloccoColonne& b) {
            b.tabella(u"tmpMalattia"_s, u"TyDPVM"_s, T(2));
            b.colonna(u"tmpMalattia"_s, u"CodDipendente"_s, L0);
            b.colonna(u"tmpMalattia"_s, u"Descri"_s, T(255));
            b.colonna(u"tmpMalattia"_s, u"Valore"_s, D0);
            b.colonna(u"tmpMalattia"_s, u"NoExpo"_s, T(1));
            b.colonna(u"tmpMalattia"_s, u"Increm"_s, T(1));
        }))
        return false;
    // L8, L9
    if (!bloccoGenerale(cnErog, e < 2.0002, [](BloccoColonne& b) { b.colonna(u"Anaerog"_s, u"CDP7"_s, L0); }))
        return false;
    if (!tabellaGenerale(cnErog, e < 2.0007, erog, u"RiepINAILNew"_s)
        || !tabellaGenerale(cnTMP, e < 2.0007, tmp, u"RiepINAILNewTmp"_s))
        return false;
    tick();   // L10
    if (!tabellaGenerale(cnErog, e < 2.001, erog, u"SediCollocamento"_s))
        return false;
    tick();   // L11, L12
    if (!tabellaGenerale(cnErog, e < 2.0011, erog, u"MemoEmens"_s)
        || !tabellaGenerale(cnTMP, e < 2.0012, tmp, u"EmensToDM10"_s))
        return false;
    tick();   // L13
    if (!bloccoGenerale(cnSet_, s < 2.0101,
                        [](BloccoColonne& b) { b.serie(u"Globsetup"_s, u"EM"_s, 1, 12, true, T(255)); }))
        return false;
    tick();   // L14
    if (!bloccoGenerale(cnSet_, s < 2.0119, [](BloccoColonne& b) { b.serie(u"Globsetup"_s, u"e"_s, 1, 10, false, S); }))
        return false;
    tick();   // L15
    if (!bloccoGenerale(cnErog, e < 2.0206, [](BloccoColonne& b) {
            b.colonna(u"Anaerog"_s, u"s31"_s, T(5));
            b.colonna(u"Anaerog"_s, u"s32"_s, T(5));
        }))
        return false;
    tick();   // L16
    if (!bloccoGenerale(cnTMP, t < 2.0302, [](BloccoColonne& b) {
            b.tabella(u"F24TMP"_s, u"DP"_s, Lz);
            b.colonna(u"F24TMP"_s, u"Valore"_s, Dz);
            b.colonna(u"F24TMP"_s, u"CodComune"_s, T(10));
            b.colonna(u"F24TMP"_s, u"CodTributo"_s, T(10));
        }))
        return false;
    tick();   // L17
    if (!bloccoGenerale(cnTMP, t <= 2.031, [](BloccoColonne& b) {
            b.tabella(u"F24TMP1"_s, u"Filiale"_s, Lz);
            b.colonna(u"F24TMP1"_s, u"Valore"_s, Dz);
        }))
        return false;
    tick();   // L18
    if (!bloccoGenerale(cnErog, e < 2.0314,
                        [](BloccoColonne& b) { b.serie(u"Anaerog"_s, u"P"_s, 1, 10, true, T(255)); }))
        return false;
    tick();   // L19
    if (!bloccoGenerale(cnErog, e < 2.032, [](BloccoColonne& b) {
            b.serie(u"Anaerog"_s, u"CDP"_s, 8, 14, false, Lz);
            b.serie(u"Anaerog"_s, u"CDP"_s, 15, 17, false, T(50));
            b.serie(u"Anaerog"_s, u"s"_s, 33, 40, false, T(50));
        }))
        return false;
    tick();   // L20
    if (!bloccoGenerale(cnErog, e < 2.0321, [](BloccoColonne& b) {
            const QString n = u"NumeriLibroUnico"_s;
            b.tabella(n, u"Numced"_s, Lz);
            b.colonna(n, u"Codice"_s, Lz);
            b.colonna(n, u"Periodo"_s, T(10));
            b.colonna(n, u"Data"_s, Dt);
            b.colonna(n, u"Tipo"_s, Lz);
            b.colonna(n, u"CodSede"_s, T(10));
            b.colonna(n, u"Prov"_s, T(2));
            b.colonna(n, u"Filiale"_s, Lz);
            b.colonna(n, u"CodPercipiente"_s, Lz);
            b.chiave(n, {u"Numced"_s, u"Codice"_s});
        }))
        return false;
    tick();   // L21
    if (!bloccoGenerale(cnTMP, t < 2.0321,
                        [](BloccoColonne& b) { b.colonna(u"RiepINAILNewTmp"_s, u"CodPercipiente"_s, Lz); }))
        return false;
    tick();   // L22
    if (!bloccoGenerale(cnErog, e < 2.041, [](BloccoColonne& b) {
            b.serie(u"AnaErog"_s, u"O"_s, 6, 10, false, Y);
            b.serie(u"Anaerog"_s, u"s"_s, 41, 50, false, T(50));
            b.chiave(u"NumeriLibroUnico"_s, {u"Numced"_s, u"Codice"_s});
        }))
        return false;
    tick();   // L23
    if (!bloccoGenerale(cnSet_, s < 2.0401,
                        [](BloccoColonne& b) { b.serie(u"Globsetup"_s, u"st"_s, 21, 30, false, T(50)); }))
        return false;
    tick();
    return true;
}

bool Esecuzione::verificaChiavi(Recordset& erogatori)
{
    bool ok = false;
    auto test = GetADOrs(u"SELECT rowid, Data, Errori FROM TestIndex ORDER BY rowid"_s, cnErog, &ok);
    if (!ok)
        return errore(test.esito());
    if (test->vuoto())
        return errore(Errore{3021, u"Nessun record corrente."_s});
    const Valore data = test->valore(0, 1);
    const Valore errori = test->valore(0, 2);
    const QDate oggi = Servizi::orologio().oggi();
    bool verifica = forza_ || !errori.presente() || errori.toBool() || !data.presente();
    if (!verifica) {
        const QDate d = data.toDate();
        verifica = !d.isValid() || d.daysTo(oggi) > 30;
    }
    if (!verifica) {
        if (av_)
            av_->incBar(u'E', erogatori.conteggio() + 1);
        return true;
    }
    bool erroriChiavi = false;
    bool tutti = true;
    int primoErrato = 0;
    for (int i = 0; i < erogatori.conteggio(); ++i) {
        const int codice = erogatori.valore(i, 0).toInt();
        if (!segna(codice)) {
            tutti = false;
            if (av_)
                av_->incBar(u'E');
            continue;
        }
        if (VerificaChiaviErogante(codice)) {
            erroriChiavi = true;
            if (primoErrato == 0)
                primoErrato = codice;
        }
        if (av_)
            av_->incBar(u'E');
    }
    // An employer left unchecked keeps the check due: only errors are written without it.
    if (Esito e = erroriChiavi || tutti
                      ? cnErog.esegui(u"UPDATE TestIndex SET Data = ?, Errori = ? WHERE rowid = ?"_s,
                                      {erroriChiavi ? QVariant() : QVariant(oggi.toString(Qt::ISODate)),
                                       erroriChiavi ? -1 : 0, test->valore(0, 0).variant()})
                      : Esito::ok();
        !e)
        return errore(e);
    if (erroriChiavi && primoErrato != 0)
        Servizi::messaggi().avviso(u"Errori di verifica sull'erogante n. "_s + treCifre(primoErrato)
                                   + u"\nConsultare il servizio di assistenza."_s);
    return true;
}

// The steps of one employer on its archives in place, in one transaction over the employers database and
// the archives under an exclusive lock, verified before the commit. False, after one box, when the employer
// stays as it was.
bool Esecuzione::aggiornaErogante(int codice, float versione)
{
    QList<const Passo*> passi;
    for (bool precedenti : {true, false}) {
        if (precedenti && !precedenti_)
            continue;
        for (const Passo& p : TabellaPassi())
            if (p.precedente == precedenti && p.soglia > versione)
                passi << &p;
    }
    if (passi.isEmpty())
        return true;
    if (!segna(codice))
        return false;
    PuntiControllo::Passa(u"ControlloIndici:erogante"_s);

    QList<int> numeri;
    bool modello = false;
    for (const Passo* p : passi) {
        for (int n : p->archivi)
            if (!numeri.contains(n))
                numeri << n;
        modello = modello || p->nome == u"Aggiorna1_5"_s;
    }
    ContestoPasso contesto;
    contesto.codErog = codice;
    contesto.cartellaProgramma = Percorsi::CartellaProgramma();
    if (Esito e = ApriArchiviPassi(contesto, numeri, modello); !e)
        return errore(e);
    Connessione cn = contesto.cnErog;
    struct Chiusura {
        Connessione cn;
        bool inCorso = false;
        ~Chiusura()
        {
            if (inCorso)
                // Closing the connection rolls back as well.
                (void)cn.esegui(u"ROLLBACK"_s);
            cn.chiudi();
        }
    } chiusura{cn};

    // Every file under an exclusive lock from here to the commit: SQLite rolls a hot journal back before it
    // reads, and another clerk's write either committed before or waits. Still busy after the timeout: the
    // employer stays as it was.
    if (Esito e = cn.esegui(u"BEGIN EXCLUSIVE"_s); !e) {
        if (!ArchivioOccupato(e.errore()))
            return errore(e);
        QStringList file;
        for (auto it = contesto.schemi.cbegin(); it != contesto.schemi.cend(); ++it)
            file << contesto.archivio(it.key());
        file << QDir(DirDati).filePath(u"ArchErog.mdb"_s);
        cn.chiudi();
        Servizi::messaggi().avviso(TestoArchivioOccupato(fileOccupato(file)));
        return false;
    }
    chiusura.inCorso = true;

    QString ultima;
    QSet<QString> origini;
    bool flag[2] = {false, false};
    for (const Passo* p : passi) {
        contesto.passoEseguito = p->flag ? passoEseguito_[p->flag - 1] : false;
        const EsitoPasso e = p->esegui(contesto);
        if (e == EsitoPasso::Fallito)
            return false;   // the step showed its box; the transaction rolls back
        if (e == EsitoPasso::Fatto) {
            ultima = p->etichetta;
            origini << u"step "_s + p->etichetta;
            if (p->flag)
                flag[p->flag - 1] = true;
        }
        PuntiControllo::Passa(u"ControlloIndici:passo"_s);
    }

    QStringList difetti;
    QSet<QString> integri;
    for (auto it = contesto.schemi.cbegin(); it != contesto.schemi.cend(); ++it) {
        bool danneggiato = false, integro = false;
        const QString d = verificaArchivio(cn.suSchema(it.value()), it.key(), origini, danneggiato, integro);
        if (integro)
            integri << contesto.archivio(it.key());
        // The attendance archive found damaged in the words that give its ways out; nothing is committed.
        if (danneggiato && it.key() == 9)
            return errore(ErroreArchivioPresenzeDanneggiato(contesto.archivio(it.key())));
        if (!d.isEmpty())
            difetti << QFileInfo(contesto.archivio(it.key())).fileName() + u": "_s + d;
    }
    if (const Catalogo::Database* db = Catalogo::TrovaDatabase(u"ArchErog.mdb"_s))
        if (const QStringList m = mancanze(cn, *db, origini); !m.isEmpty())
            difetti << u"ArchErog.mdb: "_s + m.join(u", "_s);
    if (!difetti.isEmpty())
        return errore(Errore{0, u"Gli archivi aggiornati non superano la verifica ("_s + difetti.join(u"; "_s)
                                    + u"); gli archivi restano come erano."_s});

    if (!ultima.isEmpty())
        if (Esito e = cn.esegui(u"UPDATE main.AnaErog SET s20 = ? WHERE Codice = ?"_s, {ultima, codice}); !e)
            return errore(e);
    PuntiControllo::Passa(u"ControlloIndici:commit"_s);
    // One commit for every file: with several files SQLite writes them all or none (its super-journal).
    if (Esito e = cn.esegui(u"COMMIT"_s); !e) {
        Errore err = e.errore();
        err.aggiungi(u"Gli archivi restano come erano."_s);
        return errore(err);
    }
    chiusura.inCorso = false;
    integri_ += integri;
    PuntiControllo::Passa(u"ControlloIndici:fatto"_s);
    for (int i = 0; i < 2; ++i)
        passoEseguito_[i] = passoEseguito_[i] || flag[i];
    return true;
}

// An attendance or annual archive an earlier version made carries no mark: it gets one, under the employer's hold,
// only once it was read whole and found sound (by the upgrade's check of this run, else by a quick check now) with
// every read given. One that is damaged, or whose reads the system refused, or that could not be judged, is not
// written; the next start looks again.
void Esecuzione::marcaArchivi(int codice)
{
    for (const int numero : {9, 10}) {
        const QString percorso = PercorsoArchivio(codice, numero);
        if (!QFileInfo(percorso).isFile())
            continue;
        // A marked archive (the usual case) is told by its header alone, before any hold or check.
        QFile intestazione(percorso);
        const std::optional<quint32> vista = intestazione.open(QIODevice::ReadOnly)
                                                 ? MarcaDaIntestazione(intestazione.read(100))
                                                 : std::nullopt;
        intestazione.close();
        if (!vista || *vista != 0)
            continue;
        if (!segna(codice))
            return;
        const quint64 rifiutate = AttesaArchivi::LettureRifiutate(percorso);
        Errore err;
        Connessione cn = ApriConnessione(percorso, &err);
        if (!cn.aperta())
            continue;
        bool integro = integri_.contains(percorso);
        if (!integro) {
            bool ok = false;
            const auto controllo = GetADOrs(u"PRAGMA quick_check"_s, cn, &ok);
            integro = ok && controllo->conteggio() == 1 && controllo->valore(0, 0).toString() == u"ok"_s;
        }
        if (integro && AttesaArchivi::LettureRifiutate(percorso) == rifiutate)
            (void)MarcaSeAssente(cn);
        cn.chiudi();
        PuntiControllo::Passa(u"ControlloIndici:marca"_s);
    }
}

bool Esecuzione::esegui()
{
    Clessidra clessidra;
    // Open, or to be opened at its next use because its opening found it busy: reopened at the end either way.
    const bool arc04Aperta = cnARC04.aperta() || !cnARC04.percorso().isEmpty();
    // Only the connection closes: the current employer stays held here until it is open again, so that no other
    // clerk's restore or deletion of it runs under the check and the selector's employer is still open after it.
    std::unique_ptr<PresaErogante> corrente;
    if (EroganteAperto() > 0)
        corrente = std::make_unique<PresaErogante>(EroganteAperto(), PresaErogante::Modo::Condivisa,
                                                   PresaErogante::Attesa::Subito, PresaErogante::Interrotto::Ammesso);
    // Closing cannot fail.
    (void)ApriConnessioniERO(0);
    struct Fine {
        bool riapri;
        Avanzamento* av;
        Connessione* set;
        ~Fine()
        {
            set->chiudi();
            if (av)
                av->chiudi();
            if (riapri)
                RiapriConnessioniERO();
        }
    } fine{arc04Aperta, nullptr, &cnSet_};

    QDir(CartellaAggiornamento()).removeRecursively();   // what a run killed halfway left
    const QString percorsoSet = QDir(DirDati).filePath(u"ArchSet.mdb"_s);
    cnSet_ = GetADOcn(percorsoSet, PasswordDatabase());
    // Its box has said why, in the file's words (a read the system refused, a busy, missing or unusable file).
    if (!cnSet_.aperta())
        return false;

    for (const Connessione* cn : {&cnTMP, &cnErog, &cnSet_})
        if (Esito e =
                SchemaArchivio::CreaTabella(*cn, u"Versione"_s, u"Versione"_s, SchemaArchivio::TipoTesto, 10, {}, true);
            !e)
            MostraErrore(0, e.errore());
    for (auto [cn, v] :
         {std::pair{&cnErog, &versioneErog_}, std::pair{&cnSet_, &versioneSet_}, std::pair{&cnTMP, &versioneTmp_}}) {
        auto letta = leggiVersioneDatabase(*cn);
        if (!letta)
            return errore(letta.esito());
        *v = letta.valore();
    }
    if (!blocchiIniziali())
        return false;

    // Code order: the key-error box names the lowest code.
    bool ok = false;
    auto erogatori = codErog_ == 0
                         ? GetADOrs(u"SELECT Codice, s20 FROM AnaErog ORDER BY Codice"_s, cnErog, &ok)
                         : GetADOrs(u"SELECT Codice, s20 FROM AnaErog WHERE Codice = ?"_s, cnErog, &ok, {codErog_});
    if (!ok)
        return errore(erogatori.esito());
    const int n = erogatori->conteggio();
    if (av_) {
        av_->init(n + 1, u"VERIFICHE ED AGGIORNAMENTI"_s, AvanzamentoVerifiche);
        av_->impostaBarraP(n + 25, 0);
        fine.av = av_;
    }
    if (!verificaChiavi(*erogatori))
        return false;

    if (av_)
        av_->impostaBarraP(n + 25, 0);
    const bool passiPronti = PassiCompleti();
    for (int i = 0; i < n; ++i) {
        tick();
        const int codice = erogatori->valore(i, 0).toInt();
        if (passiPronti) {
            eroganteCorrente_ = treCifre(codice);
            const float versione = static_cast<float>(LeggiVersione(erogatori->valore(i, 1).variant()));
            if (!aggiornaErogante(codice, versione))
                tuttiAggiornati_ = false;
        }
        marcaArchivi(codice);
    }
    eroganteCorrente_.clear();

    if (!blocchiFinali())
        return false;
    const QString etichetta = GeneratoreModelli::EtichettaProgramma();
    for (const Connessione* cn : {&cnErog, &cnTMP, &cnSet_})
        if (Esito e = cn->esegui(u"UPDATE Versione SET Versione = ?"_s, {etichetta}); !e)
            return errore(e);
    return tuttiAggiornati_;
}

} // namespace

QString ContestoPasso::archivio(int numero) const { return PercorsoArchivio(codErog, numero); }

Connessione ContestoPasso::connessione(int numero) const
{
    return schemi.contains(numero) ? cnErog.suSchema(schemi.value(numero)) : Connessione();
}

Esito ApriArchiviPassi(ContestoPasso& contesto, const QList<int>& numeri, bool modello)
{
    contesto.cnErog.chiudi();
    contesto.schemi.clear();
    contesto.schemaModello.clear();
    Errore err;
    Connessione cn = ApriConnessione(QDir(DirDati).filePath(u"ArchErog.mdb"_s), &err);
    if (!cn.aperta())
        return Esito::errore(err);
    for (int n : numeri) {
        const QString percorso = PercorsoArchivio(contesto.codErog, n);
        if (!QFileInfo::exists(percorso))
            continue;
        const QString schema = u"a%1"_s.arg(n, 2, 10, QLatin1Char('0'));
        // A damaged archive is named in the box; the other employers go on. A damaged attendance archive in the
        // words that give its ways out.
        if (n == 9 || ArchivioTroncato(percorso))
            if (Esito e = ControllaArchivioPresenze(percorso); !e)
                return e;
        // Damage in the words of the archive, anything else as what SQLite met in it (TestoErroreSqlite).
        if (Esito e = cn.attacca(percorso, schema); !e)
            return Esito::errore(DannoArchivio(e.errore(), percorso));
        contesto.schemi.insert(n, schema);
    }
    const QString percorsoModello = QDir(contesto.cartellaProgramma).filePath(u"TirvoGen4.mdb"_s);
    if (modello && QFileInfo::exists(percorsoModello)) {
        if (Esito e = cn.attacca(percorsoModello, u"modello"_s); !e)
            return e;
        contesto.schemaModello = u"modello"_s;
    }
    contesto.cnErog = cn;
    return {};
}

QList<Passo>& TabellaPassi()
{
    static QList<Passo> tabella = [] {
        QList<Passo> t = tabellaIniziale();
        for (const auto& [nome, funzione] : PassiAntichi() + PassiIntermedi() + PassiRecenti())
            for (Passo& p : t)
                if (p.nome == nome)
                    p.esegui = funzione;
        return t;
    }();
    return tabella;
}

bool RegistraPasso(const QString& nome, FunzionePasso funzione)
{
    for (Passo& p : TabellaPassi())
        if (p.nome == nome) {
            p.esegui = std::move(funzione);
            return true;
        }
    return false;
}

bool PassiCompleti()
{
    const QList<Passo>& t = TabellaPassi();
    return std::all_of(t.begin(), t.end(), [](const Passo& p) { return static_cast<bool>(p.esegui); });
}

double LeggiVersione(const QVariant& testo)
{
    if (testo.isNull() || !testo.isValid())
        return 0;
    return Vb::Val(testo.toString());
}

QString CartellaAggiornamento() { return QDir(DirDati).filePath(u"AggiornamentoInCorso"_s); }

bool ControlloIndici(int codErog, bool forzaVerifica, bool aggiornaPrecedenti, Avanzamento* avanzamento)
{
    return Esecuzione(codErog, forzaVerifica, aggiornaPrecedenti, avanzamento).esegui();
}

} // namespace AggiornaVersioni
