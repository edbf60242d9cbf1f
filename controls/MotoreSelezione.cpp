/*
 * Formats the list rows and reads Init's Vuoto as a Boolean. Loads the employer list through the
 * employers connection, and one employer's workers from that employer's archive 04 file. Click
 * handlers then turn the selections into the code strings ElencoErog and ElencoPerc. Loads,
 * PreSeleziona and the Tutti buttons lower clickAbilitato_ while they set rows, so selezioneUtente
 * calls made meanwhile only record the selection. ElencoTabulati keeps its own rows and ElencoTab,
 * apart from the engine.
 */
#include "controls/MotoreSelezione.h"

#include "controls/QuoridMod.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Selezione {

namespace {

// CodiceRiga cuts the code by digit count alone, so the separator never enters a code that is read
// back.
const QString Separatore = u" - "_s;
// ElencoPerc's value when the all-workers row is chosen, at the width of one worker code.
const QString CodiceTutti = u"00000"_s;

QString testo(const Valore& v) { return ValoreNonNullo(v).toString(); }

// Pads with zeros through a mask of that many '0': 7 with 3 digits gives "007".
QString formatta(int codice, int cifre) { return Vb::Format(static_cast<double>(codice), QString(cifre, u'0')); }

// Alfabetico puts the name first, so rows sort by name; PerCodice puts the zero-padded code first,
// so the text sort orders them by code.
QString unisci(const QString& nome, const QString& codice, Ordine ordine)
{
    return ordine == Alfabetico ? nome + Separatore + codice : codice + Separatore + nome;
}

// Init's Vuoto: false when missing; nullopt when it does not read as a Boolean.
std::optional<bool> leggiVuoto(const std::optional<QVariant>& argomento)
{
    return argomento ? LeggiBooleano(*argomento) : std::optional<bool>(false);
}

// The type-mismatch error, number 13, which Init and InitErogante return when Vuoto cannot be
// read.
Esito erroreVuoto() { return Esito::errore(u"Tipo non corrispondente"_s, 13); }

} // namespace

// --- Rows ------------------------------------------------------------------------------------------------------

QString RigaErogante(const QString& debr, int codice, Ordine ordine)
{
    return unisci(debr, formatta(codice, CifreErogante), ordine);
}

QString RigaPercipiente(const QString& cogd, const QString& nomd, int codice, Ordine ordine)
{
    // Each part is trimmed before joining, so "ROSSI  " and " ANNA" give "ROSSI ANNA"; an empty
    // first name still leaves a trailing blank before the separator.
    return unisci(cogd.trimmed() + u' ' + nomd.trimmed(), formatta(codice, CifrePercipiente), ordine);
}

QString RigaTutti(Ordine ordine)
{
    // Two leading blanks sort the row first by name; by code "00000" does.
    return ordine == Alfabetico ? u"  (*Tutti) - 00000"_s : u"00000 - (*Tutti)"_s;
}

QString CodiceRiga(const QString& riga, int cifre, Ordine ordine)
{
    // Works because codes have a fixed width: "ROSSI SPA - 007".right(3) and "007 - ROSSI
    // SPA".left(3) both give "007", and the all-workers row gives "00000" in either order.
    return ordine == Alfabetico ? riga.right(cifre) : riga.left(cifre);
}

bool PrecedeRiga(const QString& a, const QString& b)
{
    // The case-insensitive order comes first, so "rossi" and "ROSSI" sit together; the
    // case-sensitive compare only breaks ties between them.
    if (const int c = a.compare(b, Qt::CaseInsensitive); c != 0)
        return c < 0;
    return a.compare(b, Qt::CaseSensitive) < 0;
}

std::optional<bool> LeggiBooleano(const QVariant& valore)
{
    // Only Boolean, numeric and string variants are read; any other type, an invalid QVariant
    // included, gives nullopt.
    switch (valore.typeId()) {
    case QMetaType::Bool:
        return valore.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Any non-zero number is true, for example 0.5 or -1.
        return valore.toDouble() != 0;
    case QMetaType::QString: {
        // Surrounding blanks are ignored, and the English and Italian words match in any case.
        const QString t = valore.toString().trimmed();
        if (t.compare(u"True"_s, Qt::CaseInsensitive) == 0 || t.compare(u"Vero"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False"_s, Qt::CaseInsensitive) == 0 || t.compare(u"Falso"_s, Qt::CaseInsensitive) == 0)
            return false;
        // A string that Vb::IsNumeroItaliano accepts is read by its value: zero gives false, any
        // other value true.
        if (Vb::IsNumeroItaliano(t))
            return Vb::NumeroItaliano(t) != 0;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> DescriviPercipiente(const QString& archivio, const QString& codice)
{
    // The worker's archive gets a connection of its own; once opened, it is closed before
    // returning, whether or not a row was found.
    Connessione cn = QuoridMod::GetADOcn(archivio, PasswordDatabase());
    if (!cn.aperta())
        return std::nullopt;
    // The code is bound, never written into the text.
    const auto rs = QuoridMod::GetADOrs(
        u"SELECT CodDipendente, Cogd, Nomd, Cofi, Cmna FROM AnaDP WHERE CodDipendente = ?"_s, cn, nullptr,
        {codice.toInt()});
    std::optional<QString> descrizione;
    // Columns follow the SELECT: 1 surname, 2 first name, 3 fiscal code, 4 place of birth. An
    // unknown code leaves the result nullopt.
    if (rs && !rs->vuoto())
        descrizione = u"Percipiente: "_s + testo(rs->valore(0, 1)).trimmed() + u' ' + testo(rs->valore(0, 2)).trimmed()
                      + u" - Cod. Fisc.: "_s + testo(rs->valore(0, 3)) + u" - nato a: "_s + testo(rs->valore(0, 4));
    cn.chiudi();
    return descrizione;
}

void RigheLista::svuota() { imposta({}); }

// Replacing the rows resets every flag to false and the focus to -1; the flags stay as long as the
// rows, which the index loops rely on.
void RigheLista::imposta(const QStringList& nuove)
{
    righe = nuove;
    selezionate = QList<bool>(righe.size(), false);
    corrente = -1;
    ++revisione;
}

// Only the flags clear; the rows and the focus stay.
void RigheLista::deseleziona() { std::fill(selezionate.begin(), selezionate.end(), false); }

// Indices come in display order, so the code strings built from them follow the rows' order.
QList<int> RigheLista::selezionati() const
{
    QList<int> indici;
    for (int i = 0; i < conteggio(); ++i)
        if (selezionate.at(i))
            indici << i;
    return indici;
}

// --- Engine ----------------------------------------------------------------------------------------------------

MotoreSelezione::MotoreSelezione(OpzioniSelezione opzioni)
    : opzioni_(opzioni), ordineErog_(opzioni.ordineIniziale), ordinePerc_(opzioni.ordineIniziale)
{
    // The default handler turns a failed Esito into a warning through TestoErroreSqlite; a control
    // may replace it.
    avvisa = [](const Esito& esito) {
        Servizi::messaggi().avviso(TestoErroreSqlite(esito.errore(), FormaErrore::Descrizione));
    };
}

void MotoreSelezione::evento(const std::function<void()>& segnale) const
{
    if (segnale)
        segnale();
}

QString MotoreSelezione::archivioPercipienti(const QString& codice) const
{
    // For folder P, code "007" and extension E this gives P/007ARC04E.
    return QDir(pathPerc_).filePath(codice + u"ARC04"_s + extens_);
}

// The codes are joined with no separator, each at its fixed width: employers 007 and 012 selected
// give "007012".
QString MotoreSelezione::codici(Lista lista) const
{
    QString elenco;
    const RigheLista& l = liste_[lista];
    for (const int i : l.selezionati())
        elenco += CodiceRiga(l.righe.at(i), cifre(lista), ordine(lista));
    return elenco;
}

// A linear scan; the first row whose code matches wins, and -1 means the code is absent.
int MotoreSelezione::trovaCodice(Lista lista, const QString& codice) const
{
    const RigheLista& l = liste_[lista];
    for (int i = 0; i < l.conteggio(); ++i)
        if (CodiceRiga(l.righe.at(i), cifre(lista), ordine(lista)) == codice)
            return i;
    return -1;
}

Risultato<Recordset> MotoreSelezione::leggiEroganti(const Connessione& cn) const
{
    // The order option only picks which source is read; caricaErogantiDa sorts the rows again
    // itself.
    const QString sql = ordineErog_ == Alfabetico ? u"SELECT debr, codice, Euro FROM AnaErogRags"_s
                                                  : u"SELECT debr, codice, Euro FROM AnaErogCod"_s;
    // A connection whose opening found the database held opens now, or says it is held still.
    if (const Esito pronta = cn.pronta(); !pronta)
        return ArchivioOccupato(pronta.errore()) ? pronta
                                                 : Esito::errore(u"Connessione all'archivio degli eroganti non aperta"_s);
    return QuoridMod::GetADOrs(sql, cn);
}

Esito MotoreSelezione::Init(int Tipo, const Connessione& GlobERO, const QString& PathPerc, int ErogDefault,
                            const QString& Extens, bool SceltaPerc, const std::optional<QVariant>& Vuoto,
                            const std::optional<QString>& ElencoErog, const std::optional<QString>& ElencoPerc,
                            const std::optional<bool>& Tutti)
{
    // Everything that can fail before the list loads is checked first, so that a failure changes nothing.
    const std::optional<bool> vuoto = leggiVuoto(Vuoto);
    if (!vuoto)
        return erroreVuoto();
    const auto rs = leggiEroganti(GlobERO);
    if (!rs)
        return rs.esito();

    // Reset on every Init, so only a Tipo 4 that the options accept filters by state.
    filtroControlloStato_ = false;
    // Any other Tipo keeps the frame, archive and TipoArch that an earlier Init or setTipoArch
    // left.
    switch (Tipo) {
    case 0: frameArchivi_ = true; archivio_ = Elaborato; tipoArch_ = 1; break;
    case 1: frameArchivi_ = false; archivio_ = Permanente; tipoArch_ = 0; break;
    case 2: frameArchivi_ = false; archivio_ = Elaborato; tipoArch_ = 1; break;
    case 3: frameArchivi_ = true; archivio_ = Permanente; tipoArch_ = 0; break;
    case 4:
        if (!opzioni_.filtroStato)
            break;
        frameArchivi_ = false;
        archivio_ = Permanente;
        tipoArch_ = 0;
        filtroControlloStato_ = true;
        break;
    default: break;
    }
    vuoto_ = *vuoto;
    sceltaPerc_ = SceltaPerc;
    // The worker part only ever becomes hidden: a later Init with SceltaPerc true does not show it
    // again.
    if (!SceltaPerc)
        parteNascosta_ = true;
    globERO_ = GlobERO;
    pathPerc_ = PathPerc;
    extens_ = Extens;
    // Stored zero-padded, so 7 becomes "007" and compares directly with row codes; 0 gives "000",
    // which means no default.
    erogDefault_ = formatta(ErogDefault, CifreErogante);
    // Only the presence of Tutti matters: passing false still asks for the all-workers row.
    tutti_ = opzioni_.rigaTutti && Tutti.has_value();

    Esito esito = caricaErogantiDa(*rs);
    if (ElencoErog && ElencoPerc) {
        // Set again because the load just cleared elencoErog_.
        elencoErog_ = *ElencoErog;
        const Esito pre = PreSeleziona(*ElencoErog, *ElencoPerc);
        // A load error wins over a preselection error.
        if (esito && !pre)
            esito = pre;
    }
    return esito;
}

Esito MotoreSelezione::AggiornaLista(const Connessione& GlobERO, const QString& PathPerc,
                                     const std::optional<bool>& Tutti)
{
    // Reading first keeps the stored connection and folder unchanged when the query fails.
    const auto rs = leggiEroganti(GlobERO);
    if (!rs)
        return rs.esito();
    globERO_ = GlobERO;
    pathPerc_ = PathPerc;
    tutti_ = opzioni_.rigaTutti && Tutti.has_value();
    return caricaErogantiDa(*rs);
}

Esito MotoreSelezione::CaricaEroganti()
{
    const auto rs = leggiEroganti(globERO_);
    if (!rs)
        return rs.esito();
    return caricaErogantiDa(*rs);
}

Esito MotoreSelezione::caricaErogantiDa(const Recordset& rs)
{
    // A Clessidra is constructed only when the option asks for it, and lives until the function
    // returns.
    std::optional<Clessidra> clessidra;
    if (opzioni_.clessidraEroganti)
        clessidra.emplace();
    // The hook runs first, so a variant's own list empties in the same step as the two lists here.
    if (primaEroganti)
        primaEroganti();
    liste_[Eroganti].svuota();
    // The worker list empties too, since it belonged to the previously selected employer.
    liste_[Percipienti].svuota();
    rigaTuttiListata_ = false;
    elencoErog_.clear();
    erogSelezionato_.clear();

    QStringList righe;
    for (int r = 0; r < rs.conteggio(); ++r) {
        const int codice = rs.valore(r, u"codice"_s).toInt();
        const QString nome = testo(rs.valore(r, u"debr"_s));
        // The state filter opens each employer's archive in turn, so Tipo 4 costs one database
        // open per employer.
        if (filtroControlloStato_ && !TestControlloStato(codice))
            continue;
        // Unless Vuoto is true, employers with an empty name are left out.
        if (!vuoto_ && nome.isEmpty())
            continue;
        righe << RigaErogante(nome, codice, ordineErog_);
    }
    // stable_sort keeps the query order for rows that compare equal.
    std::stable_sort(righe.begin(), righe.end(), PrecedeRiga);
    liste_[Eroganti].imposta(righe);

    Esito esito;
    clickAbilitato_ = false;
    if (opzioni_.erogantePredefinito && erogDefault_ != u"000"_s) {
        // A default that is not listed, because it was filtered out or its name is empty, leaves
        // nothing selected and the result a success.
        const int i = trovaCodice(Eroganti, erogDefault_);
        if (i >= 0) {
            liste_[Eroganti].corrente = i;
            liste_[Eroganti].selezionate[i] = true;
            elencoErog_ = erogDefault_;
            // With worker choice on, the default employer's workers are listed at once; otherwise
            // only the variant's hook, if set, runs.
            if (sceltaPerc_)
                esito = CaricaPercipienti(erogDefault_);
            else if (predefinitoSenzaPercipienti)
                esito = predefinitoSenzaPercipienti(erogDefault_);
        }
    }
    // Clicks are enabled after every load, also when no default was found or the worker read
    // failed.
    clickAbilitato_ = true;
    return esito;
}

bool MotoreSelezione::TestControlloStato(int codice) const
{
    Connessione cn =
        QuoridMod::GetADOcn(archivioPercipienti(formatta(codice, CifreErogante)), PasswordDatabase());
    if (!cn.aperta())
        return false;
    // Only the first row of ControlloStato is checked, each field read with false as its default.
    const auto rs = QuoridMod::GetADOrs(u"SELECT * FROM ControlloStato"_s, cn);
    bool passa = false;
    if (rs && !rs->vuoto()) {
        const auto vero = [&rs](const QString& campo) { return ValoreNonNullo(rs->valore(0, campo), false).toBool(); };
        // Passes when F9 and F5 are both true and F1 is false; an empty table gives false.
        passa = vero(u"F9"_s) && vero(u"F5"_s) && !vero(u"F1"_s);
    }
    cn.chiudi();
    return passa;
}

Esito MotoreSelezione::CaricaPercipienti(const QString& codice)
{
    std::optional<Clessidra> clessidra;
    if (opzioni_.clessidraPercipienti)
        clessidra.emplace();
    const QString file = archivioPercipienti(codice);
    Connessione cn = QuoridMod::GetADOcn(file, PasswordDatabase());
    // The list and ElencoPerc clear whether or not the connection opened.
    liste_[Percipienti].svuota();
    rigaTuttiListata_ = false;
    elencoPerc_.clear();
    // Recorded even when the read then fails, so that a later order or archive change retries this
    // employer.
    erogSelezionato_ = codice;

    // Workers with Flst 0 are left out only when the option is on and the Elaborato archive is
    // chosen.
    const bool soloElaborati = opzioni_.soloTipoArchivio && archivio_ == Elaborato;
    const QString sql = soloElaborati
                            ? u"SELECT CodDipendente, Cogd, Nomd, Flst FROM AnaDP WHERE Flst <> 0 ORDER BY CodDipendente"_s
                            : u"SELECT CodDipendente, Cogd, Nomd, Flst FROM AnaDP ORDER BY CodDipendente"_s;
    // A connection that did not open becomes a failed result with an empty message, handled like
    // any failed read.
    const auto rs = cn.aperta() ? QuoridMod::GetADOrs(sql, cn) : Risultato<Recordset>(Esito::errore(QString()));
    // Closed before the result is checked, so a failed read closes it too.
    cn.chiudi();
    if (!rs) {
        // The read's failure is the one returned.
        if (dopoPercipienti)
            (void)dopoPercipienti(codice);
        // The archive path is shown with native separators.
        return Esito::errore(u"Impossibile leggere i percipienti dall'archivio %1."_s.arg(QDir::toNativeSeparators(file)));
    }

    QStringList righe;
    righe.reserve(rs->conteggio());
    for (int r = 0; r < rs->conteggio(); ++r) {
        const QString cogd = testo(rs->valore(r, 1));
        const QString nomd = testo(rs->valore(r, 2));
        // As for employers: without Vuoto, a worker whose trimmed surname and first name are both
        // empty is skipped.
        if (!vuoto_ && (cogd.trimmed() + u' ' + nomd.trimmed()).trimmed().isEmpty())
            continue;
        righe << RigaPercipiente(cogd, nomd, rs->valore(r, 0).toInt(), ordinePerc_);
    }
    std::stable_sort(righe.begin(), righe.end(), PrecedeRiga);
    // The all-workers row heads the list whatever the sort would say of it.
    if (tutti_) {
        righe.prepend(RigaTutti(ordinePerc_));
        rigaTuttiListata_ = true;
    }
    liste_[Percipienti].imposta(righe);
    // A successful listing returns the hook's result, so a failing list in a variant fails the
    // whole call.
    if (dopoPercipienti)
        return dopoPercipienti(codice);
    return {};
}

void MotoreSelezione::caricaInClick(const QString& codice)
{
    // Clicks cannot return an error, so a failure reaches the user through avvisa when it is set.
    const Esito esito = CaricaPercipienti(codice);
    if (!esito && avvisa)
        avvisa(esito);
}

Esito MotoreSelezione::PreSeleziona(const QString& elencoErog, const QString& elencoPerc)
{
    clickAbilitato_ = false;
    RigheLista& erog = liste_[Eroganti];
    // Steps three digits at a time and ignores a shorter tail: "007012" selects 007 and 012,
    // "0071" only 007. Unlisted codes are skipped, and the focus ends on the last listed code.
    for (int p = 0; p + CifreErogante <= elencoErog.size(); p += CifreErogante) {
        const int i = trovaCodice(Eroganti, elencoErog.mid(p, CifreErogante));
        if (i >= 0) {
            erog.selezionate[i] = true;
            erog.corrente = i;
        }
    }
    Esito esito;
    // Workers are listed only when elencoErog holds exactly one code; otherwise the worker codes
    // are matched against whatever the worker list already holds.
    if (elencoErog.size() == CifreErogante)
        esito = CaricaPercipienti(elencoErog);
    RigheLista& perc = liste_[Percipienti];
    // Same stepping with five digits; "00000" matches the all-workers row when it is listed.
    for (int p = 0; p + CifrePercipiente <= elencoPerc.size(); p += CifrePercipiente) {
        const int i = trovaCodice(Percipienti, elencoPerc.mid(p, CifrePercipiente));
        if (i >= 0) {
            perc.selezionate[i] = true;
            perc.corrente = i;
        }
    }
    clickAbilitato_ = true;
    // ElencoPerc is rebuilt from the rows actually selected, so codes that were not found drop
    // out.
    clickPercipienti();
    return esito;
}

Esito MotoreSelezione::InitErogante(const QString& Erogante, const QString& PathPerc, const QString& Extens,
                                   const std::optional<QVariant>& Vuoto, const std::optional<bool>& Tutti)
{
    const std::optional<bool> vuoto = leggiVuoto(Vuoto);
    if (!vuoto)
        return erroreVuoto();
    // Only the number changes: archivio_, which decides the Flst filter in CaricaPercipienti,
    // keeps its value.
    tipoArch_ = 0;
    vuoto_ = *vuoto;
    pathPerc_ = PathPerc;
    extens_ = Extens;
    erogante_ = Erogante;
    tutti_ = opzioni_.rigaTutti && Tutti.has_value();
    const Esito esito = CaricaPercipienti(erogante_);
    // Clicks are enabled only when the listing succeeded; a failure leaves clickAbilitato_ as it
    // was.
    if (esito)
        clickAbilitato_ = true;
    return esito;
}

Esito MotoreSelezione::AggiornaErogante(const QString& PathPerc, const std::optional<bool>& Tutti)
{
    pathPerc_ = PathPerc;
    tutti_ = opzioni_.rigaTutti && Tutti.has_value();
    // The employer is still the one InitErogante stored; Vuoto and Extens stay as they were too.
    return CaricaPercipienti(erogante_);
}

// --- Clicks ----------------------------------------------------------------------------------------------------

void MotoreSelezione::selezioneUtente(Lista lista, const QList<int>& selezionate, int corrente)
{
    // The flags always follow the user, whether clicks are enabled or not; indices out of range
    // are dropped.
    RigheLista& l = liste_[lista];
    l.deseleziona();
    for (const int i : selezionate)
        if (i >= 0 && i < l.conteggio())
            l.selezionate[i] = true;
    // A focus past the end becomes -1; a negative focus is kept as given.
    l.corrente = corrente < l.conteggio() ? corrente : -1;
    if (!clickAbilitato_)
        return;
    if (lista == Eroganti)
        clickEroganti();
    else
        clickPercipienti();
}

void MotoreSelezione::clickEroganti()
{
    // Any employer click empties the worker list first; it is refilled only when exactly one
    // employer stays selected.
    liste_[Percipienti].svuota();
    rigaTuttiListata_ = false;
    elencoErog_ = codici(Eroganti);
    // Three characters means one employer: "007" lists its workers, "007012" does not.
    if (elencoErog_.size() == CifreErogante) {
        if (sceltaPerc_) {
            caricaInClick(elencoErog_);
            parteAbilitata_ = true;
        } else {
            erogSelezionato_ = elencoErog_;
        }
    } else {
        // With no employer or several, the worker part is disabled and ElencoPerc emptied.
        erogSelezionato_.clear();
        elencoPerc_.clear();
        parteAbilitata_ = false;
    }
    evento(selErogChange);
}

void MotoreSelezione::clickPercipienti()
{
    RigheLista& l = liste_[Percipienti];
    elencoPerc_.clear();
    // When the focused row 0 is the all-workers row, checking it leaves it the only selection with
    // "00000", and unchecking it leaves ElencoPerc empty.
    if (rigaTuttiListata_ && l.corrente == 0) {
        if (l.selezionate.value(0)) {
            l.deseleziona();
            l.selezionate[0] = true;
            elencoPerc_ = CodiceTutti;
        }
    } else {
        // Otherwise the selected rows give the codes; an all-workers row selected without the
        // focus adds its "00000" among them.
        elencoPerc_ = codici(Percipienti);
    }
    // The hook runs after ElencoPerc is final and before the change signal.
    if (dopoClickPercipienti)
        dopoClickPercipienti();
    evento(selPercChange);
}

void MotoreSelezione::TuttiEroganti()
{
    // Every employer selected means no single employer, so the worker part is emptied and
    // disabled.
    elencoErog_.clear();
    elencoPerc_.clear();
    erogSelezionato_.clear();
    liste_[Percipienti].svuota();
    rigaTuttiListata_ = false;
    parteAbilitata_ = false;
    clickAbilitato_ = false;
    RigheLista& l = liste_[Eroganti];
    std::fill(l.selezionate.begin(), l.selezionate.end(), true);
    elencoErog_ = codici(Eroganti);
    clickAbilitato_ = true;
    evento(selErogChange);
}

void MotoreSelezione::TuttiPercipienti()
{
    elencoPerc_.clear();
    clickAbilitato_ = false;
    RigheLista& l = liste_[Percipienti];
    // With the all-workers row listed, it alone is selected; otherwise every row is selected and
    // its codes are joined. An empty list leaves ElencoPerc empty.
    if (rigaTuttiListata_) {
        l.deseleziona();
        l.selezionate[0] = true;
        l.corrente = 0;
        elencoPerc_ = CodiceTutti;
    } else if (l.conteggio() > 0) {
        std::fill(l.selezionate.begin(), l.selezionate.end(), true);
        elencoPerc_ = codici(Percipienti);
    }
    clickAbilitato_ = true;
    evento(selPercChange);
}

void MotoreSelezione::sceltaArchivio(int indice)
{
    // Index 0 gives Permanente and any other value Elaborato, while TipoArch takes the index as
    // given: 2 gives Elaborato with TipoArch 2.
    archivio_ = indice == 0 ? Permanente : Elaborato;
    tipoArch_ = indice;
    // The workers are listed again because the Flst filter depends on the archive.
    if (parteAbilitata_ && sceltaPerc_ && !erogSelezionato_.isEmpty())
        caricaInClick(erogSelezionato_);
}

void MotoreSelezione::sceltaOrdineEroganti(int indice)
{
    ordineErog_ = indice == 0 ? Alfabetico : PerCodice;
    // The reload clears both lists and selects the default employer only, so the user's employer
    // selection is lost.
    const Esito esito = CaricaEroganti();
    // Before the first Init there is no connection and nothing to reload.
    if (!esito && globERO_.aperta() && avvisa)
        avvisa(esito);
}

void MotoreSelezione::sceltaOrdinePercipienti(int indice)
{
    ordinePerc_ = indice == 0 ? Alfabetico : PerCodice;
    // The order is written into the rows, so the workers are rebuilt and their selection is lost.
    if (!erogSelezionato_.isEmpty())
        caricaInClick(erogSelezionato_);
}

Esito MotoreSelezione::setOrdiPerc(int valore)
{
    // Any value other than 0 or 1 returns error 5 and leaves the order as it is.
    if (valore != 0 && valore != 1)
        return Esito::errore(u"Chiamata di routine o argomento non validi"_s, 5);
    sceltaOrdinePercipienti(valore);
    return {};
}

bool MotoreSelezione::SelPerc(const QString& s)
{
    // The kind of key must match the order: a number with PerCodice, anything else with
    // Alfabetico.
    const bool numero = Vb::IsNumeroItaliano(s);
    QString chiave;
    QString modo;
    if (ordinePerc_ == PerCodice && numero) {
        // A number becomes a five-digit key, "12" giving "00012", which compares with the code at
        // the start of each row.
        chiave = Vb::Format(Vb::NumeroItaliano(s), u"00000"_s);
        modo = u"N"_s;
    } else if (ordinePerc_ == Alfabetico && !numero) {
        chiave = s;
        modo = u"S"_s;
    } else {
        Servizi::messaggi().avviso(
            u"Ordinamento percipienti non valido!\nModificare la modalità di ordinamento e riprovare."_s,
            u"Selezione Percipiente"_s);
        return false;
    }
    RigheLista& l = liste_[Percipienti];
    // The rows reach CercaIndice through an accessor; -1 means no match.
    const int i = QuoridMod::CercaIndice(0, l.conteggio() - 1, chiave, modo, [&l](int n) { return l.righe.at(n); });
    if (i < 0)
        return false;
    // The row is added to the current selection, not put in its place, and takes the focus.
    l.selezionate[i] = true;
    l.corrente = i;
    // ElencoPerc is rebuilt at once unless clicks are off.
    if (clickAbilitato_)
        clickPercipienti();
    return true;
}

// --- Report tables --------------------------------------------------------------------------------------------

QString RigaTabulato(const Valore& idTab, const Valore& tito)
{
    // Null code and Null title read through Nz: code 0, title "0".
    return formatta(QuoridMod::Nz(idTab).toInt(), CifreTabulato) + Separatore + QuoridMod::Nz(tito).toString();
}

void ElencoTabulati::setTabdef(const std::optional<int>& tabdef)
{
    // A missing default becomes "0000", which carica treats as no default; 12 becomes "0012".
    tabdef_ = formatta(tabdef.value_or(0), CifreTabulato);
}

Esito ElencoTabulati::carica(const QString& archivio)
{
    // Both the rows and ElencoTab clear before the read, so a failed read leaves ElencoTab empty.
    righe_.svuota();
    elencoTab_.clear();
    Connessione cn = QuoridMod::GetADOcn(archivio, PasswordDatabase());
    // Every TabPersonali row is kept; TabPersonaliEx adds each distinct pair of code and title
    // once.
    const auto rs = cn.aperta() ? QuoridMod::GetADOrs(u"SELECT IDTab, Tito FROM TabPersonali UNION ALL "
                                                      u"SELECT DISTINCT IDTab, Tito FROM TabPersonaliEx ORDER BY IDTab"_s,
                                                      cn)
                                : Risultato<Recordset>(Esito::errore(QString()));
    cn.chiudi();
    if (!rs)
        return Esito::errore(
            u"Impossibile leggere i tabulati dall'archivio %1."_s.arg(QDir::toNativeSeparators(archivio)));
    QStringList righe;
    for (int r = 0; r < rs->conteggio(); ++r)
        righe << RigaTabulato(rs->valore(r, 0), rs->valore(r, 1));
    // Text order matches code order here, since each row starts with its four-digit code.
    std::stable_sort(righe.begin(), righe.end(), PrecedeRiga);
    righe_.imposta(righe);
    // An unlisted Tabdef leaves no row highlighted: the row shown as chosen is always the one published.
    if (tabdef_ != QString(CifreTabulato, u'0')) {
        for (int i = 0; i < righe_.conteggio(); ++i) {
            // Only the first row with the default code is selected; a second copy of the same code
            // stays unselected.
            if (righe_.righe.at(i).left(CifreTabulato) == tabdef_) {
                righe_.selezionate[i] = true;
                righe_.corrente = i;
                elencoTab_ = tabdef_;
                break;
            }
        }
    }
    return {};
}

void ElencoTabulati::selezioneUtente(const QList<int>& selezionate, int corrente)
{
    righe_.deseleziona();
    elencoTab_.clear();
    // ElencoTab takes the code of the last valid selected index, so with several rows selected it
    // holds one four-digit code, not a list.
    for (const int i : selezionate) {
        if (i >= 0 && i < righe_.conteggio()) {
            righe_.selezionate[i] = true;
            elencoTab_ = righe_.righe.at(i).left(CifreTabulato);
        }
    }
    // A focus past the end becomes -1, as in the engine's lists.
    righe_.corrente = corrente < righe_.conteggio() ? corrente : -1;
}

} // namespace Selezione
