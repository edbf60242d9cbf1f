#include "backup/CopiaRipristino.h"

#include "backup/Compressione.h"
#include "backup/CopieRiserva.h"
#include "backup/MesiInsieme.h"
#include "backup/PreparazioneCopia.h"
#include "backup/RipristinoArchivi.h"
#include "backup/ScambioInsieme.h"
#include "backup/VerificaInsieme.h"
#include "data/AttesaArchivi.h"
#include "data/Database.h"
#include "data/MarcaArchivio.h"
#include "data/Utilita.h"
#include "platform/CausaSistema.h"
#include "platform/IdentitaFile.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/PermessiCondivisi.h"
#include "platform/PuntiControllo.h"
#include "platform/Servizi.h"
#include "schema/ControlloIndici.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace Archivi {

namespace {

QString titolo(const StatoOperazioniArchivi& s)
{
    const auto assetto = AssettoPerTipo(s.TipoOperazione);
    return assetto ? assetto->titolo : QString();
}

void mostra(const QString& testo, const QString& titolo, Servizi::Icona icona)
{
    Servizi::messaggi().mostra({testo, titolo, Servizi::Pulsanti::Ok, icona});
}

bool chiedi(const QString& testo, const QString& titolo, Servizi::Icona icona)
{
    return Servizi::messaggi().domanda(testo, Servizi::Pulsanti::SiNo, titolo, icona) == Servizi::Risposta::Si;
}

void clessidra()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

// A refusal: its box, the bar and label hidden again.
Esito rifiuta(ContestoOperazione& ctx, const QString& testo, const QString& controllo = {})
{
    mostra(testo, titolo(ctx.stato), Servizi::Icona::Avviso);
    if (!controllo.isEmpty() && ctx.stato.Fuoco)
        ctx.stato.Fuoco(controllo);
    ctx.progresso.nascondi();
    return Esito::ok();
}

void fine(ContestoOperazione& ctx)
{
    PuntatorePredefinito();
    ctx.progresso.impostaValoreBarra(0);
    ctx.progresso.nascondi();
}

void erroreProcedura(const std::exception& e, const char* procedura)
{
    Servizi::messaggi().semplice(u"Error 0 (%1) in procedure %2 of Form KovFrmDuplica"_s.arg(
        u"Operazione non completata: %1."_s.arg(CausaEccezione(e)), QString::fromLatin1(procedura)));
}

QString elencoCodici(const StatoOperazioniArchivi& s)
{
    QStringList codici;
    for (int k = 0; k < s.NumeroErogSel(); ++k)
        codici << CodiceTre(s.ErogSel(k));
    return codici.join(u", "_s);
}

// The label of a backup, as the floppy rule and the test's answer decide: true when the set may be written, with
// the backup folder held from the test on (PrendiCartellaCopia). The folder is let go while a box waits for the
// clerk; after his Yes it is taken and the label tested again, and the answer stands only for the label it was
// given for.
bool etichettaCopia(ContestoOperazione& ctx, bool dischetto)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString nnn = CodiceTre(s.CodErogElab);
    std::optional<std::pair<int, QString>> risposto;
    for (;;) {
        if (!PrendiCartellaCopia(ctx))
            return false;
        const int esito = TestEtichetta(ctx, true, 0);
        QString domanda;
        switch (esito) {
        case EtichettaPropria: return true;
        case EtichettaAssente: domanda = u"Etichetta disco non presente!\nSi desidera crearla ora?"_s; break;
        case EtichettaAltroErogante:
            domanda = u"Etichetta disco non presente!\nE' presente un'etichetta per l'erogante "_s + s.ErogEtichetta
                      + u"\nSi desidera crearne una per l'erogante prescelto ora?"_s;
            break;
        case EtichettaNonConforme:
            LasciaCartellaCopia(s);
            mostra(u"Etichetta su disco non conforme!\nErogante "_s + nnn, {}, Servizi::Icona::Critico);
            return false;
        case MeseIncongruente:
            LasciaCartellaCopia(s);
            mostra(u"Incongruenza con periododo in ausiliaria mese!"_s, {}, Servizi::Icona::Critico);
            return false;
        default: return false;
        }
        if (!dischetto || risposto == std::pair{esito, s.ErogEtichetta})
            return CreaEtichetta(ctx, true);
        LasciaCartellaCopia(s);
        if (!chiedi(domanda, {}, Servizi::Icona::Avviso))
            return false;
        risposto = std::pair{esito, s.ErogEtichetta};
    }
}

// What an employer's steps hold, let go however they end (an exception included): the run's folder with its work
// files, the backup folder (written or read).
class PassiErogante {
public:
    explicit PassiErogante(StatoOperazioniArchivi& s) : s_(s) {}
    ~PassiErogante()
    {
        LasciaCartellaCopia(s_);
        LasciaCartellaInLettura(s_);
        s_.Lavoro.reset();
        s_.LettureCopie.clear();
        s_.TimbriCopie.clear();
        s_.EtichettaCreata.clear();
    }
    PassiErogante(const PassiErogante&) = delete;
    PassiErogante& operator=(const PassiErogante&) = delete;

private:
    StatoOperazioniArchivi& s_;
};

// The loop of a driver: for each chosen employer, CodErogElab set, the floppy prompt when the folder is on "A:"
// and `richiesta` is given, the bar at 0 (unless the run keeps one bar over all), then its steps. Returns the
// codes of the employers whose steps gave false; `senzaBox`, when given, gets those of them whose steps showed no
// box (nothing told the clerk why). An unexpected error ends the loop with the procedure's box and no closing box
// (nullopt).
std::optional<QStringList> perErogante(ContestoOperazione& ctx, const QString& cartella, const QString& richiesta,
                                       const char* procedura, const std::function<bool(const QString& nnn)>& passi,
                                       bool azzeraBarra = true, QStringList* senzaBox = nullptr)
{
    StatoOperazioniArchivi& s = ctx.stato;
    QStringList falliti;
    try {
        for (int k = 0; k < s.NumeroErogSel(); ++k) {
            s.CodErogElab = s.ErogSel(k);
            const QString nnn = CodiceTre(s.CodErogElab);
            if (!richiesta.isEmpty() && SuDischetto(cartella))
                mostra(richiesta, titolo(s) + u" - Erogante "_s + nnn, Servizi::Icona::Informazione);
            if (azzeraBarra)
                ctx.progresso.impostaValoreBarra(0);
            bool detto = false;
            bool riuscito = false;
            {
                // Looked at, not kept back: the boxes of the steps, those kept while a folder was held included,
                // which are shown once the steps let it go.
                std::optional<Servizi::MessaggiFiltrati> visti;
                if (senzaBox)
                    visti.emplace([&detto](const Servizi::Messaggio&) {
                        detto = true;
                        return false;
                    });
                const PassiErogante passiErogante(s);
                riuscito = passi(nnn);
            }
            if (riuscito)
                continue;
            falliti << nnn;
            if (senzaBox && !detto)
                *senzaBox << nnn;
        }
    } catch (const std::exception& e) {
        erroreProcedura(e, procedura);
        return std::nullopt;
    }
    return falliti;
}

// The loop of a driver that reads a set from the chosen folder.
std::optional<QStringList> perEroganteDallaCopia(ContestoOperazione& ctx, const char* procedura,
                                                 const std::function<bool(const QString& nnn)>& passi,
                                                 QStringList* senzaBox = nullptr)
{
    return perErogante(ctx, ctx.stato.Scelte.percorso[0], u"Inserire il disco origine nell'unità A:"_s, procedura,
                       passi, true, senzaBox);
}

// Asked once before a run that replaces data; No hides the bar again.
bool confermaSostituzione(ContestoOperazione& ctx, const QString& domanda)
{
    if (chiedi(domanda + elencoCodici(ctx.stato) + u"?\nI dati attuali saranno sostituiti."_s, titolo(ctx.stato),
               Servizi::Icona::Domanda))
        return true;
    ctx.progresso.nascondi();
    return false;
}

// The end of a run that got to its end: pointer and bar back, then the closing box (success only when no
// employer failed).
Esito concludi(ContestoOperazione& ctx, const std::optional<QStringList>& falliti, const QString& fallito,
               const QStringList& note = {})
{
    if (!falliti)
        return Esito::ok();
    fine(ctx);
    QStringList righe{TestoConclusivo(*falliti, u"Operazioni eseguite."_s, fallito)};
    righe << note;
    mostra(righe.join(u'\n'), titolo(ctx.stato), Servizi::Icona::Informazione);
    return Esito::ok();
}

// The end of a run whose failed employers may each have had a box of their own (`senzaBox`: those that had none):
// the closing box names only those, and is left out when every failed employer had its box; `fatti` (what the run
// did for the others) and `note` are said below it, or alone. With `tralasciati`, the clerk left some employers out
// (not among `falliti`): the run is not said to be done as asked.
Esito concludiDopoRifiuti(ContestoOperazione& ctx, const std::optional<QStringList>& falliti, const QString& fallito,
                          const QStringList& senzaBox, const QStringList& fatti = {}, const QStringList& note = {},
                          bool tralasciati = false)
{
    if (!falliti || (falliti->isEmpty() && !tralasciati))
        return concludi(ctx, falliti, fallito, note);
    fine(ctx);
    QStringList righe;
    if (!senzaBox.isEmpty())
        righe << TestoConclusivo(senzaBox, {}, fallito);
    righe << fatti << note;
    if (!righe.isEmpty())
        mostra(righe.join(u'\n'), titolo(ctx.stato), Servizi::Icona::Informazione);
    return Esito::ok();
}

// The end of a run that put archives back: the employer lists reloaded when any came back (also when another
// employer failed), then the closing box, with `note` below its first line. Given `senzaBox`, the failed employers
// whose steps showed no box, and `ripristinati`, the employers restored: as concludiDopoRifiuti, the restored named
// when any failed.
Esito concludiRipristino(ContestoOperazione& ctx, const std::optional<QStringList>& falliti, bool riportati,
                         const QStringList& note = {}, const QStringList* senzaBox = nullptr,
                         const QStringList& ripristinati = {})
{
    if (falliti && riportati && ctx.stato.RicaricaEroganti) {
        fine(ctx);
        ctx.stato.RicaricaEroganti();
    }
    const QString fallito = u"Errori durante il ripristino o ripristino non eseguito!"_s;
    if (!senzaBox)
        return concludi(ctx, falliti, fallito, note);
    QStringList fatti;
    if (!ripristinati.isEmpty())
        fatti << u"Eroganti ripristinati: "_s + ripristinati.join(u", "_s);
    return concludiDopoRifiuti(ctx, falliti, fallito, *senzaBox, fatti, note);
}

// The start of a driver: the bar shown; a run without employers, or a monthly copy without its month (when
// `mensilita`), refused. False when refused.
bool avvia(ContestoOperazione& ctx, bool mensilita)
{
    const StatoOperazioniArchivi& s = ctx.stato;
    ctx.progresso.mostraAvanzamento(true);
    // The refusal is its box; the driver ends on false.
    if (s.ElencoErogSel().isEmpty()) {
        (void)rifiuta(ctx, u"Nessun erogante selezionato!"_s);
        return false;
    }
    if (mensilita && s.Scelte.genereCopia == 3 && s.Scelte.mensilita.isEmpty()) {
        (void)rifiuta(ctx, u"Parametro obbligatorio."_s, u"M1"_s);
        return false;
    }
    return true;
}

// Before the loop over the employers: the wait pointer and the program's backup folders.
void inizia()
{
    clessidra();
    CreaCartelleBackup();
}

// The start of a driver that replaces data: asked once for the run (No hides the bar again), then as inizia().
bool avviaSostituzione(ContestoOperazione& ctx, bool mensilita, const QString& domanda)
{
    if (!avvia(ctx, mensilita) || !confermaSostituzione(ctx, domanda))
        return false;
    inizia();
    return true;
}

// An employer's steps that read its archives or write them in place, under its mark held shared as an open
// employer's is: no other clerk's restore or deletion of it runs under them, and clerks who have it open go on.
// False, after the box that says why, when another clerk's operation holds the employer.
bool sottoSegno(const StatoOperazioniArchivi& s, const std::function<bool()>& passi)
{
    const auto segno = SegnoPerOperazione(s.CodErogElab, titolo(s));
    return segno && passi();
}

// An employer's archives put back by its steps: noted, the extract the restore left in the data folder gone (by
// its own name: nothing else there is this run's), then the upgrade check of the restored archives, whose failure
// fails the employer.
bool riportato(const StatoOperazioniArchivi& s, bool passi, bool& riportati)
{
    if (!passi)
        return false;
    riportati = true;
    const QString estratto = NomeCopiaLavoro(CodiceTre(s.CodErogElab) + u"ARC01"_s);
    for (const QString& f : FileCome(DirDati, QRegularExpression::escape(estratto)))
        EliminaFile(QDir(DirDati).filePath(f));
    return ControllaRipristino(s.CodErogElab);
}

// The employer's attendance archive, or his annual one, when the run would read it and it cannot be read whole: the
// line the closing words give the employer (nothing of it has been read or written). Empty when each can be read, or
// is not in the run.
QString presenzeDanneggiate(const StatoOperazioniArchivi& s, const QString& cosa)
{
    const QString nnn = CodiceTre(s.CodErogElab);
    for (const short numero : {9, 10}) {
        if (!s.ListaFile.contains(nnn + u"ARC%1"_s.arg(numero, 2, 10, QChar(u'0')), Qt::CaseInsensitive))
            continue;
        if (const Esito e = ControllaArchivioPresenze(PercorsoArchivio(s.CodErogElab, numero)); !e)
            return u"Erogante %1: %2\n%3"_s.arg(nnn, cosa, e.descrizione());
    }
    return {};
}

// The same line when one of the archives the run would read is no file the program can read (something else at its
// name, or closed to this account): never a missing archive. Empty when it can read each.
QString archivioInservibile(const StatoOperazioniArchivi& s, const QString& cosa)
{
    const QString perche = ArchivioInservibile(s.ListaFile);
    return perche.isEmpty() ? QString() : u"Erogante %1: %2\n%3"_s.arg(CodiceTre(s.CodErogElab), cosa, perche);
}

// What a backup that stopped before any member reached the set folder left there of the employer, as its closing
// words say it: the set there stays as it was, or there is none.
QString copiaNonEseguita(const StatoOperazioniArchivi& s)
{
    return InsiemePrecedente(s) ? u"copia non eseguita, la copia già presente nella cartella è rimasta com'era."_s
                                : u"copia non eseguita, la cartella non contiene una copia dell'erogante."_s;
}

// What the clerk's word, or the look that needed none, covered for one archive of the set: the member as it stood and
// what it held, the archive's mark it was compared with, and what he let go (everything it held, when `tutti`).
struct RispostaMembro {
    short numero = 9;
    QString identita;         // of the member at the look; empty when the set had none
    bool confrontato = false;   // the archive was read at the look (not refused), its mark in `marcaArchivio`
    quint32 marcaArchivio = 0;
    QString identitaArchivio;   // of the archive's file at the look, when it was there and compared
    std::shared_ptr<const LetturaMesi> membro;   // what the member held at the look, when it was looked at
    Perdita consentita;
    bool tutti = false;
};

QString nomeNumero(short numero) { return u"%1"_s.arg(numero, 2, 10, QChar(u'0')); }

QString archivioDelle(short numero)
{
    return numero == 10 ? u"l'archivio annuale delle presenze"_s : u"l'archivio delle presenze"_s;
}

// What a loss holds, for the words around it: "mesi", "giorni" or both.
QString cosaPerde(const Perdita& p, const QString& mesi, const QString& giorni, const QString& entrambi)
{
    return p.giorni.empty() ? mesi : p.mesi.empty() ? giorni : entrambi;
}

// The member read again with its days, when the reading at hand has none.
std::shared_ptr<const LetturaMesi> conGiorni(const std::shared_ptr<const LetturaMesi>& lettura, const QString& membro,
                                             short numero)
{
    if (lettura->giorni)
        return lettura;
    return std::make_shared<const LetturaMesi>(MesiMembro(membro, numero, true));
}

// A backup into a folder whose set of the employer holds, in its attendance (09) or annual (10) member, what the
// employer's archive would take out of it (a worker's month it lacks; when the marks differ, a day with an entry it
// lacks or holds otherwise), or rows where the archive is missing or holds none, or a member that cannot be read, goes
// on only on the clerk's word, asked with the folder let go (No by default). False when he said No (`no` set), a read
// of the archive failed (`lettura`, its words) or the folder could not be had again. An archive the steps will refuse
// (something else at its name, one that cannot be read whole) asks nothing. `risposte` gets what each answer covered,
// which the steps check again under the employer's mark.
bool svuotamentoConsentito(ContestoOperazione& ctx, bool& no, QString& lettura, QList<RispostaMembro>& risposte)
{
    StatoOperazioniArchivi& s = ctx.stato;
    no = false;
    risposte.clear();
    const QString nnn = CodiceTre(s.CodErogElab);
    const QString cartella = QDir::toNativeSeparators(s.Scelte.percorso[0]);
    for (const short numero : {9, 10}) {
        RispostaMembro r;
        r.numero = numero;
        const MembroDellInsieme membro = MembroInsieme(s, numero);
        r.identita = membro.identita;
        if (membro.percorso.isEmpty()) {
            risposte << r;
            continue;
        }
        const QString archivio = PercorsoArchivio(s.CodErogElab, numero);
        const QFileInfo info(archivio);
        const bool manca = !info.exists() && !info.isSymLink();
        const quint64 rifiutate = AttesaArchivi::LettureRifiutate(archivio);
        const bool rifiutato = !manca
                               && (!PermessiCondivisi::CausaFileInutilizzabile(archivio).isEmpty()
                                   || !ControllaArchivioPresenze(archivio));
        // The archive's days are read, in one read transaction with its mark and record, only where they do not say
        // it descends from the member; the member's header tells its mark and stamp.
        const LetturaMesi vivo = manca || rifiutato
                                     ? LetturaMesi{}
                                     : MesiArchivio(archivio, numero, false,
                                                    LineaDelMembro(membro.percorso).value_or(LineaMembro{}));
        // A read the disk refused here is the archive's read error, even if the backup's own reads then get through.
        if (AttesaArchivi::LettureRifiutate(archivio) != rifiutate) {
            lettura = TestoErroreSqlite(AttesaArchivi::ErroreLetturaRifiutata(archivio), FormaErrore::Descrizione);
            return false;
        }
        if (vivo.esito == LetturaMesi::Esito::Illeggibile) {
            lettura = vivo.perche;
            return false;
        }
        auto insieme = std::make_shared<const LetturaMesi>(
            MesiMembro(membro.percorso, numero, vivo.giorni != nullptr && vivo.righe > 0));
        if (insieme->esito == LetturaMesi::Esito::Assente) {
            risposte << r;
            continue;
        }
        r.membro = insieme;
        // Nothing compared: the steps refuse the archive, or check the member again under the employer's mark.
        if (rifiutato) {
            risposte << r;
            continue;
        }
        r.confrontato = true;
        r.marcaArchivio = vivo.marca;
        if (!manca)
            r.identitaArchivio = IdentitaFile(archivio);
        const QString nn = nomeNumero(numero);
        const QString cosa = archivioDelle(numero);
        const QString ugualmente = u"Eseguire ugualmente la copia dell'erogante %1?"_s.arg(nnn);
        QString domanda;
        // The member's days where the marks call for them, and where it holds a month the archive lacks: whether that
        // month held anything, they tell.
        std::optional<Perdita> mesiMancanti;
        if (insieme->letto() && insieme->righe > 0 && !manca && vivo.righe > 0 && !insieme->giorni) {
            if (!vivo.giorni)
                mesiMancanti = PerditaMesi(*insieme, vivo);
            if (vivo.giorni || !mesiMancanti->vuota()) {
                insieme = conGiorni(insieme, membro.percorso, numero);
                r.membro = insieme;
                mesiMancanti.reset();
            }
        }
        Perdita perdita;
        if (insieme->esito == LetturaMesi::Esito::Illeggibile) {
            const QString contiene = manca ? u"manca"_s
                                     : vivo.righe == 0 ? u"non contiene righe"_s
                                                       : u"contiene "_s + ContaRighe(vivo.righe);
            QString cosaFare;
            switch (insieme->causa) {
            case LetturaMesi::Causa::Rifiutata:
                cosaFare = u"Rispondere No, controllare il disco o il collegamento alla cartella condivisa e ripetere "
                           u"la copia; rispondendo Sì la copia %1ARC%2.zdt è sostituita con l'archivio com'è ora."_s.arg(
                               nnn, nn);
                break;
            case LetturaMesi::Causa::Negata:
                cosaFare = u"Rispondere No e chiedere all'ufficio di dare al gruppo degli utenti del programma "
                           u"l'accesso a questo file, poi ripetere la copia; rispondendo Sì la copia %1ARC%2.zdt è "
                           u"sostituita con l'archivio com'è ora."_s.arg(nnn, nn);
                break;
            default:
                cosaFare = u"Eseguendo la copia i mesi che contiene non sarebbero più in questa cartella. Una copia "
                           u"in un'altra cartella lascia com'è questa copia."_s;
            }
            domanda = TestoPerdita(
                u"La copia dell'erogante %1 nella cartella '%2' contiene %3 %1ARC%4.zdt, che non può essere letto: "
                u"%5.\nNon si può sapere quali mesi contiene, mentre %3 dell'erogante nella cartella dei dati "
                u"(%1ARC%4.mdb) %6."_s.arg(nnn, cartella, cosa, nn, insieme->perche, contiene),
                {}, cosaFare + u'\n' + ugualmente);
        } else if (insieme->righe <= 0) {
            risposte << r;
            continue;
        } else if (manca || vivo.righe == 0) {
            domanda = TestoPerdita(
                u"La copia dell'erogante %1 nella cartella '%2' contiene %3 %1ARC%4.zdt con %5, mentre nella "
                u"cartella dei dati %3 dell'erogante (%1ARC%4.mdb) %6.\nEseguendo la copia quelle righe non "
                u"sarebbero più in questa cartella."_s.arg(nnn, cartella, cosa, nn, ContaRighe(insieme->righe),
                                                          manca ? u"manca"_s : u"non contiene righe"_s),
                {}, ugualmente);
        } else {
            perdita = mesiMancanti  ? *std::move(mesiMancanti)
                      : vivo.giorni ? PerditaGiorni(*insieme, vivo)
                                    : PerditaMesi(*insieme, vivo);
            if (perdita.vuota()) {
                risposte << r;
                continue;
            }
            domanda = TestoPerdita(
                u"La copia dell'erogante %1 nella cartella '%2' contiene nel%3 %1ARC%4.zdt %5 che %3 dell'erogante "
                u"nella cartella dei dati (%1ARC%4.mdb) %6:"_s.arg(
                    nnn, cartella, cosa, nn, cosaPerde(perdita, u"mesi"_s, u"giorni"_s, u"mesi e giorni"_s),
                    perdita.giorni.empty() ? u"non contiene"_s : u"non contiene o contiene con un altro valore"_s),
                perdita,
                u"Eseguendo la copia %1 non sarebbero più in questa cartella. Una copia in un'altra cartella lascia "
                u"com'è questa copia.\n"_s.arg(cosaPerde(perdita, u"quei mesi"_s, u"quei giorni"_s,
                                                         u"quei mesi e quei giorni"_s))
                    + ugualmente);
        }
        if (!ChiediSenzaCartella(ctx, [&] {
                no = Servizi::messaggi().mostra({domanda, titolo(s), Servizi::Pulsanti::SiNo, Servizi::Icona::Avviso,
                                                 Servizi::Risposta::No, true})
                     != Servizi::Risposta::Si;
                return !no;
            }))
            return false;
        r.tutti = perdita.vuota();
        r.consentita = std::move(perdita);
        risposte << r;
    }
    return true;
}

// Under the employer's mark, once the compaction found the archives whole and before the work copies are made: an
// attendance or annual archive that carries no mark (one an earlier version made) gets its own; the mark the answer
// was given on is then that one. False with the words of a failed write.
bool marcaArchiviSenza(StatoOperazioniArchivi& s, QList<RispostaMembro>& risposte, QString& perche)
{
    const QString nnn = CodiceTre(s.CodErogElab);
    for (const short numero : {9, 10}) {
        if (!s.ListaFile.contains(nnn + u"ARC"_s + nomeNumero(numero), Qt::CaseInsensitive))
            continue;
        const Risultato<quint32> nuova = MarcaNuovaSeAssente(PercorsoArchivio(s.CodErogElab, numero));
        if (!nuova) {
            perche = TestoErroreSqlite(nuova.esito().errore(), FormaErrore::Descrizione);
            return false;
        }
        if (*nuova == 0)
            continue;
        for (RispostaMembro& r : risposte)
            if (r.numero == numero && r.confrontato && r.marcaArchivio == 0)
                r.marcaArchivio = *nuova;
    }
    return true;
}

// Under the employer's mark, once the compaction found the archives whole and they carry their marks, before the work
// copies are made: the backup's own stamp added to the record of each attendance or annual archive it copies, for its
// member to carry. False with the words of a failed write.
bool timbraArchivi(StatoOperazioniArchivi& s, QString& perche)
{
    s.TimbriCopie.clear();
    const QString nnn = CodiceTre(s.CodErogElab);
    for (const short numero : {9, 10}) {
        const QString voce = nnn + u"ARC"_s + nomeNumero(numero);
        if (!s.ListaFile.contains(voce, Qt::CaseInsensitive) || !EntraNellInsieme(voce, s.Scelte.copiaElaborati))
            continue;
        const Risultato<quint64> timbro = AggiungiTimbro(PercorsoArchivio(s.CodErogElab, numero));
        if (!timbro) {
            perche = TestoErroreSqlite(timbro.esito().errore(), FormaErrore::Descrizione);
            return false;
        }
        s.TimbriCopie.insert(voce, *timbro);
    }
    return true;
}

// Under the employer's mark and the folder's, once the work copies are made: the months of the attendance and annual
// work copies read (and kept for their members' headers), and each answer checked against what is now to be copied
// over what the folder now holds. Empty when the set may be replaced; else why not, its first line saying what
// changed and its last "Ripetere la copia…".
QString rispostaSuperata(ContestoOperazione& ctx, const QList<RispostaMembro>& risposte)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString nnn = CodiceTre(s.CodErogElab);
    const QString ripetere = u"Ripetere la copia: sarà chiesto se sostituirla."_s;
    s.LettureCopie.clear();
    for (const RispostaMembro& r : risposte) {
        const QString nn = nomeNumero(r.numero);
        const QString voce = nnn + u"ARC"_s + nn;
        const QString cosa = archivioDelle(r.numero);
        const bool copiato =
            s.ListaFile.contains(voce, Qt::CaseInsensitive) && EntraNellInsieme(voce, s.Scelte.copiaElaborati);
        const QString lavoro = copiato ? PercorsoCopiaLavoro(s, voce) : QString();
        const auto nonLetta = [&](const LetturaMesi& l) {
            return l.perche.isEmpty() ? u"Impossibile leggere il file %1."_s.arg(NomeCopiaLavoro(voce)) : l.perche;
        };
        const MembroDellInsieme membro = MembroInsieme(s, r.numero);
        const bool cambiata = membro.identita != r.identita;
        // An archive without a mark at the look may carry one now, drawn by another clerk's start or backup: the same
        // file is then compared whole with the member, whatever the answer covered.
        const bool senzaMarcaAlloSguardo =
            copiato && r.confrontato && r.marcaArchivio == 0 && !r.identitaArchivio.isEmpty()
            && IdentitaFile(PercorsoArchivio(s.CodErogElab, r.numero)) == r.identitaArchivio;
        // The member as it is now, where the answer does not cover it whole.
        std::shared_ptr<const LetturaMesi> ora;
        if (!membro.percorso.isEmpty() && (cambiata || !r.tutti || senzaMarcaAlloSguardo))
            ora = cambiata || !r.membro ? std::make_shared<const LetturaMesi>(MesiMembro(membro.percorso, r.numero))
                                        : r.membro;
        LetturaMesi copia;
        copia.esito = LetturaMesi::Esito::Letto;
        if (copiato) {
            copia = MesiArchivio(lavoro, r.numero, false,
                                 ora && ora->letto() && ora->righe > 0
                                     ? std::optional(LineaMembro{ora->marca, ora->timbro})
                                     : std::nullopt);
            if (!copia.letto())
                return nonLetta(copia);
            s.LettureCopie.insert(voce, copia);
        }
        if (membro.percorso.isEmpty())
            continue;
        // Another archive than the one the answer was given on: put in place since, by a restore or by hand.
        if (r.confrontato && copiato && copia.marca != r.marcaArchivio && !senzaMarcaAlloSguardo)
            return u"L%1 dell'erogante (%2ARC%3.mdb) è stato sostituito durante la copia.\n%4"_s.arg(cosa.mid(1), nnn,
                                                                                               nn, ripetere);
        if (!ora || ora->esito == LetturaMesi::Esito::Assente)
            continue;
        const auto illeggibile = [&](const LetturaMesi& l) {
            return cambiata ? u"La copia %1ARC%2.zdt nella cartella è cambiata durante la copia e non può essere "
                              u"letta: %3.\n%4"_s.arg(nnn, nn, l.perche, ripetere)
                            : u"La copia %1ARC%2.zdt nella cartella non può essere letta: %3; non è stato chiesto se "
                              u"sostituirla.\n%4"_s.arg(nnn, nn, l.perche, ripetere);
        };
        if (ora->esito == LetturaMesi::Esito::Illeggibile)
            return illeggibile(*ora);
        if (ora->righe <= 0)
            continue;
        const QString chi =
            cambiata ? u"La copia %1ARC%2.zdt nella cartella è cambiata durante la copia."_s.arg(nnn, nn)
                     : u"%1 dell'erogante (%2ARC%3.mdb) è cambiato durante la copia."_s.arg(cosa, nnn, nn);
        const QString primo = chi.at(0).toUpper() + chi.mid(1);
        if (copia.righe == 0)
            return TestoPerdita(primo + u"\n%1 %2ARC%3.zdt nella cartella contiene %4, mentre %1 dell'erogante %5."_s.arg(
                                            cosa, nnn, nn, ContaRighe(ora->righe),
                                            copiato ? u"non contiene righe"_s : u"manca"_s),
                                {}, ripetere);
        Perdita perdita;
        if (ConfrontoPerGiorni(*ora, copia)) {
            const LetturaMesi copiaGiorni = copia.giorni ? copia : MesiArchivio(lavoro, r.numero, true);
            if (!copiaGiorni.letto())
                return nonLetta(copiaGiorni);
            ora = conGiorni(ora, membro.percorso, r.numero);
            if (!ora->letto())
                return illeggibile(*ora);
            perdita = PerditaGiorni(*ora, copiaGiorni);
        } else {
            perdita = PerditaMesi(*ora, copia);
            // Whether a month the copy lacks held anything, the member's days tell.
            if (!perdita.vuota() && !ora->giorni) {
                ora = conGiorni(ora, membro.percorso, r.numero);
                if (!ora->letto())
                    return illeggibile(*ora);
                perdita = PerditaMesi(*ora, copia);
            }
        }
        if (perdita.compresaIn(r.consentita))
            continue;
        return TestoPerdita(
            primo + u"\n%1 %2ARC%3.zdt nella cartella contiene %4 che %1 dell'erogante nella cartella dei dati %5:"_s.arg(
                        cosa, nnn, nn, cosaPerde(perdita, u"mesi"_s, u"giorni"_s, u"mesi e giorni"_s),
                        perdita.giorni.empty() ? u"non contiene"_s : u"non contiene o contiene con un altro valore"_s),
            perdita, ripetere);
    }
    return {};
}

// The same line once the run's own reads of the whole archive (its compaction) found it damaged.
QString presenzeLetteDanneggiate(const StatoOperazioniArchivi& s, const QString& cosa)
{
    return u"Erogante %1: %2\n%3"_s.arg(CodiceTre(s.CodErogElab), cosa,
                                        TestoArchivioPresenzeDanneggiato(PercorsoArchivio(s.CodErogElab, 9)));
}

// What is wrong with an archive of the employer a restore or an import leaves as it is, as its closing line says it;
// empty while its header and schema read whole.
QString statoArchivio(const QString& archivio)
{
    if (!QFileInfo::exists(archivio))
        return {};
    if (DimensioneSenzaPagine(QFileInfo(archivio).size()))
        return u"vuoto o troncato"_s;
    return ControllaArchivioPresenze(archivio) ? QString() : u"danneggiato"_s;
}

// The lines naming each archive the restore or the import just ended replaced as damaged, empty or cut short, and
// where the file as it was is kept.
QStringList archiviSostituiti(const StatoOperazioniArchivi& s)
{
    return TestoArchiviSostituiti(s.CodErogElab, UltimiArchiviDanneggiati(), UltimaCartellaSicurezza());
}

} // namespace

QString TestoConclusivo(const QStringList& falliti, const QString& riuscito, const QString& fallito)
{
    if (falliti.isEmpty())
        return riuscito;
    return fallito + u"\nEroganti non elaborati: "_s + falliti.join(u", "_s);
}

Esito CopiaRiserva(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString percorso = s.Scelte.percorso[0];
    if (!avvia(ctx, true))
        return Esito::ok();
    if (!Esiste(percorso, nullptr, true))
        return rifiuta(ctx, u"Parametro obbligatorio.\r\nPercorso non valido!"_s, u"txtPercorso(0)"_s);

    inizia();
    const bool dischetto = SuDischetto(percorso);
    QStringList note;
    QStringList senzaBox;
    QStringList etichette;
    QStringList negate;   // label runs: the employers whose question the clerk answered No
    bool senzaSpazio = false;
    const auto falliti = perErogante(
        ctx, percorso, u"Inserire il disco di destinazione nell'unità A:"_s, "CopiaRiserva",
        [&](const QString& nnn) {
            // The label alone, under the folder's mark as a set's copy: a swap left unfinished there is ended first.
            if (s.Scelte.tipoCopia == 0) {
                bool no = false;
                const bool scritta = PrendiCartellaCopia(ctx) && CreaEtichetta(ctx, false, &no);
                if (scritta)
                    etichette << nnn;
                else if (no)
                    negate << nnn;
                return scritta;
            }
            // Once a compaction or the compression found no room (said in its box), no employer after it is
            // compacted or copied: the closing words say what the folder holds of each, read under the folder's mark.
            if (senzaSpazio) {
                if (!PrendiCartellaCopia(ctx))
                    return false;
                note << u"Erogante %1: %2"_s.arg(nnn, copiaNonEseguita(s));
                return false;
            }
            if (!etichettaCopia(ctx, dischetto))
                return false;
            // Said before the question, while the folder is held: what it holds of the employer stays so on a No.
            const QString prima = copiaNonEseguita(s);
            QString lettura;
            QList<RispostaMembro> risposte;
            if (bool no = false; !svuotamentoConsentito(ctx, no, lettura, risposte)) {
                if (no)
                    note << u"Erogante %1: %2"_s.arg(nnn, prima);
                else if (!lettura.isEmpty())
                    note << u"Erogante %1: %2\n%3"_s.arg(nnn, prima, lettura);
                TogliEtichettaCreata(ctx);
                return false;
            }
            PuntiControllo::Passa(u"CopiaRiserva:risposta"_s);
            // The set replaces the earlier one only once every member is read back from the folder as the work copy
            // it was made from (CopiaFiles).
            const bool copiata = sottoSegno(s, [&] {
                if (!PreparaFiles(ctx, 1))
                    return false;
                // Stopped before any member reaches the set folder: the set there stays as it was, or there is none.
                const QString cosa = copiaNonEseguita(s);
                if (const QString inservibile = archivioInservibile(s, cosa); !inservibile.isEmpty()) {
                    note << inservibile;
                    return false;
                }
                if (const QString danno = presenzeDanneggiate(s, cosa); !danno.isEmpty()) {
                    note << danno;
                    return false;
                }
                // The compaction and the work copies stopped: the set stays, as the closing words say, with what no
                // box has said (a read error or damage of a file, in its words).
                QString illeggibile;
                const auto fermata = [&] {
                    note << u"Erogante %1: %2"_s.arg(nnn, cosa)
                                + (illeggibile.isEmpty() ? QString() : u'\n' + illeggibile);
                    return false;
                };
                if (!CompattaFiles(ctx, nullptr, &senzaSpazio, &illeggibile))
                    return fermata();
                // Found whole by the compaction's check: an archive without a mark gets its own, and each the backup's
                // stamp, before its work copy.
                if (QString perche; !marcaArchiviSenza(s, risposte, perche) || !timbraArchivi(s, perche)) {
                    note << u"Erogante %1: %2\n%3"_s.arg(nnn, cosa, perche);
                    return false;
                }
                if (!PreparaCopia(ctx, 1, &illeggibile, &senzaSpazio) || !RegistraCopieLavoro(ctx, &illeggibile))
                    return fermata();
                // What the answer was given for, looked at again on what is now to be copied.
                // The closing words name what changed and what to do; the lists are for the question.
                if (const QString superata = rispostaSuperata(ctx, risposte); !superata.isEmpty()) {
                    const QStringList linee = superata.split(u'\n');
                    note << u"Erogante %1: %2\n%3"_s.arg(nnn, cosa, linee.first())
                                + (linee.size() > 1 ? u'\n' + linee.last() : QString());
                    return false;
                }
                // No room for the compressed archives, as for a compaction: said in its box, and no employer after
                // this one is copied.
                if (!ComprimiFiles(ctx, 0, &senzaSpazio)) {
                    if (senzaSpazio)
                        note << u"Erogante %1: %2"_s.arg(nnn, cosa);
                    return false;
                }
                return CopiaFiles(ctx, 1) && PreparaCopia(ctx, 2);
            });
            // The label written for a set that never came goes with it.
            if (!copiata)
                TogliEtichettaCreata(ctx);
            return copiata;
        },
        true, s.Scelte.tipoCopia == 0 ? &senzaBox : nullptr);
    const QString fallito = u"Errori durante la copia o copia non eseguita!"_s;
    // A run of labels alone asked for no copy: an employer refused in a box of its own is not named again, one the
    // clerk answered No is named nowhere, and the labels it wrote are named when it left any employer out.
    if (s.Scelte.tipoCopia == 0) {
        std::optional<QStringList> lasciati = falliti;
        for (const QString& nnn : std::as_const(negate)) {
            if (lasciati)
                lasciati->removeAll(nnn);
            senzaBox.removeAll(nnn);
        }
        return concludiDopoRifiuti(ctx, lasciati, fallito, senzaBox,
                                   etichette.isEmpty() ? QStringList()
                                                       : QStringList{u"Etichetta disco scritta per gli eroganti: "_s
                                                                     + etichette.join(u", "_s)},
                                   {}, !negate.isEmpty());
    }
    return concludi(ctx, falliti, fallito, note);
}

Esito RipristinoArchivi(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (!avviaSostituzione(ctx, true, u"Si desidera veramente ripristinare gli archivi degli eroganti "_s))
        return Esito::ok();
    bool riportati = false;
    QStringList ripristinati;
    QStringList note;
    const auto passi = [&](const QString& nnn) {
        // The label and the members it stands for are read under the folder's mark, let go before any box.
        if (!PrendiCartellaInLettura(ctx))
            return false;
        switch (TestEtichetta(ctx, true, 0, true)) {
        case EtichettaPropria: break;
        case EtichettaNonConforme:
            LasciaCartellaInLettura(s);
            mostra(u"Etichetta su disco non conforme!\nErogante "_s + nnn, {}, Servizi::Icona::Critico);
            return false;
        case EtichettaNegata: return false;
        default:
            LasciaCartellaInLettura(s);
            if (ScambioInsieme::EtichettaLasciataDaParte(s.Scelte.percorso[0], s.CodErogElab))
                mostra(u"La copia dell'erogante %1 nella cartella '%2' è stata interrotta da una versione precedente "
                       u"del programma mentre sostituiva la copia precedente: la cartella non contiene una copia "
                       u"intera dell'erogante e non può essere ripristinata.\nEseguire di nuovo la copia "
                       u"dell'erogante in questa cartella, oppure ripristinare da un'altra copia."_s.arg(
                           nnn, QDir::toNativeSeparators(s.Scelte.percorso[0])),
                       {}, Servizi::Icona::Critico);
            else
                mostra(u"Etichetta disco non presente!\nImpossibile eseguire l'operazione"_s, {},
                       Servizi::Icona::Critico);
            return false;
        }
        if (!riportato(s, PreparaFiles(ctx, 2) && CopiaFiles(ctx, 2) && ComprimiFiles(ctx, 1), riportati))
            return false;
        ripristinati << nnn;
        note << archiviSostituiti(s);
        // The live attendance archive stays where the set has none: the clerk is told it was not restored, and so is
        // a damaged annual one the set does not hold.
        const QString voce09 = nnn + u"ARC09"_s, voce10 = nnn + u"ARC10"_s;
        if (!s.ListaFile.contains(voce09, Qt::CaseInsensitive)) {
            const QString stato = statoArchivio(PercorsoArchivio(s.CodErogElab, 9));
            note << u"La copia dell'erogante %1 non conteneva l'archivio presenze (%2.zdt): è rimasto quello "
                    u"attuale%3."_s.arg(nnn, voce09, stato.isEmpty() ? QString() : u", "_s + stato);
        }
        if (!s.ListaFile.contains(voce10, Qt::CaseInsensitive))
            if (const QString stato = statoArchivio(PercorsoArchivio(s.CodErogElab, 10)); !stato.isEmpty())
                note << u"La copia dell'erogante %1 non conteneva l'archivio annuale delle presenze (%2.zdt): è "
                        u"rimasto quello attuale, %3."_s.arg(nnn, voce10, stato);
        return true;
    };
    // An employer refused in a box of its own is not named again by the closing box, which names those restored.
    QStringList senzaBox;
    const auto falliti = perEroganteDallaCopia(ctx, "RipristinoArchivi", passi, &senzaBox);
    return concludiRipristino(ctx, falliti, riportati, note, &senzaBox, ripristinati);
}

Esito CompattaArchivi(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (!avvia(ctx, false))
        return Esito::ok();
    inizia();
    // One bar over every employer, from 1.
    ctx.progresso.impostaBarra(8 * s.NumeroErogSel(), 1);
    QStringList note;
    const auto falliti = perErogante(
        ctx, {}, {}, "CompattaArchivi",
        [&](const QString& nnn) {
            const QStringList file = VociCome(DirDati, QRegularExpression::escape(nnn) + u".*\\.mdb"_s);
            // In place, as other clerks who have the employer open may keep it: shared.
            if (file.isEmpty())
                return true;
            return sottoSegno(s, [&] {
                bool esito = true;
                for (const QString& f : file) {
                    s.ListaFile = QStringList{f.left(f.size() - 4)};
                    const QString cosa = u"archivio %1 non compattato."_s.arg(f);
                    if (const QString inservibile = archivioInservibile(s, cosa); !inservibile.isEmpty()) {
                        note << inservibile;
                        esito = false;
                        ctx.progresso.AvanzaBarra();
                        continue;
                    }
                    const bool annuale = f.mid(3, 5).compare(u"ARC10"_s, Qt::CaseInsensitive) == 0;
                    if (const QString danno =
                            presenzeDanneggiate(s, annuale ? u"archivio annuale delle presenze non compattato."_s
                                                           : u"archivio delle presenze non compattato."_s);
                        !danno.isEmpty()) {
                        note << danno;
                        esito = false;
                        ctx.progresso.AvanzaBarra();
                        continue;
                    }
                    ctx.progresso.statoOperazione(u"Compattazione files Erogante "_s + nnn + u" - "_s + f);
                    QCoreApplication::processEvents();
                    bool occupato = false, danneggiato = false;
                    const bool presenze = ArchivioPresenze(f);
                    if (!CompattaDatabase(DirDati, f.left(f.size() - 4), &occupato, presenze ? &danneggiato : nullptr))
                        esito = false;
                    if (danneggiato)
                        note << presenzeLetteDanneggiate(s, u"archivio delle presenze non compattato."_s);
                    ctx.progresso.AvanzaBarra();
                    PuntiControllo::Passa(u"CompattaArchivi:file"_s);
                    // Another clerk is working on the employer: one message, and his other files wait for another
                    // run.
                    if (occupato)
                        return false;
                }
                return esito;
            });
        },
        false);
    return concludi(ctx, falliti, u"Errori durante la compattazione."_s, note);
}

Esito EsportaPresenze(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (!avvia(ctx, false))
        return Esito::ok();
    inizia();
    QStringList note;
    const auto falliti = perErogante(
        ctx, s.Scelte.percorso[0], u"Inserire il disco di destinazione nell'unità A:"_s, "EsportaPresenze",
        [&](const QString& nnn) {
            s.ListaFile = QStringList{nnn + u"ARC09"_s};
            // Its member goes into a set folder, which one copy at a time writes.
            return sottoSegno(s, [&] {
                const QString cosa = u"esportazione non eseguita."_s;
                if (const QString inservibile = archivioInservibile(s, cosa); !inservibile.isEmpty()) {
                    note << inservibile;
                    return false;
                }
                if (const QString danno = presenzeDanneggiate(s, cosa); !danno.isEmpty()) {
                    note << danno;
                    return false;
                }
                bool danneggiato = false;
                if (!CompattaFiles(ctx, &danneggiato)) {
                    if (danneggiato)
                        note << presenzeLetteDanneggiate(s, cosa);
                    return false;
                }
                // The member it leaves in the folder carries the stamp, as a backup's does.
                if (QString perche; !timbraArchivi(s, perche)) {
                    note << u"Erogante %1: %2\n%3"_s.arg(nnn, cosa, perche);
                    return false;
                }
                return PreparaCopia(ctx, 4) && ComprimiFiles(ctx, 0) && PrendiCartellaCopia(ctx) && CopiaFiles(ctx, 4);
            });
        });
    return concludi(ctx, falliti, u"Errori durante la copia o copia non eseguita!"_s, note);
}

Esito ImportaPresenze(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    if (!avviaSostituzione(ctx, false, u"Si desidera veramente importare l'archivio presenze degli eroganti "_s))
        return Esito::ok();
    bool importati = false;
    QStringList note;
    const auto falliti = perEroganteDallaCopia(ctx, "ImportaPresenze", [&](const QString& nnn) {
        s.ListaFile = QStringList{nnn + u"ARC09"_s};
        if (!riportato(s, CopiaFiles(ctx, 2) && ComprimiFiles(ctx, 3), importati))
            return false;
        note << archiviSostituiti(s);
        return true;
    });
    return concludiRipristino(ctx, falliti, importati, note);
}

Esito RecuperoNumerazioniINAIL(ContestoOperazione& ctx)
{
    StatoOperazioniArchivi& s = ctx.stato;
    const QString origine = s.Scelte.percorso[1];
    if (origine.trimmed().isEmpty()) {
        mostra(u"Specificare il percorso di origine dei dati!"_s, {}, Servizi::Icona::Avviso);
        return Esito::ok();
    }
    if (s.ElencoErogSel().isEmpty()) {
        mostra(u"Nessun erogante selezionato!"_s, titolo(s), Servizi::Icona::Avviso);
        return Esito::ok();
    }
    if (!chiedi(u"Si desidera veramente eseguire l'importazione della numerazione INAIL?\n"
                "Le numerazioni esistenti per gli eroganti selezionati \nsaranno eliminate."_s,
                {}, Servizi::Icona::Domanda))
        return Esito::ok();
    ctx.progresso.mostraAvanzamento(true);
    inizia();
    const auto falliti = perErogante(ctx, origine, u"Inserire il disco origine nell'unità A:"_s,
                                     "RecuperoNumerazioniINAIL", [&](const QString& nnn) {
                                         s.ListaFile = QStringList{nnn + u"ARC01"_s};
                                         return CopiaFiles(ctx, 3) && ComprimiFiles(ctx, 2);
                                     });
    if (!falliti)
        return Esito::ok();
    ctx.progresso.impostaValoreBarra(0);
    ctx.progresso.nascondi();
    mostra(TestoConclusivo(*falliti, u"Operazioni eseguite."_s, u"Operazioni non eseguite correttamente!"_s), titolo(s),
           Servizi::Icona::Informazione);
    return Esito::ok();
}

void RegistraOperazioniCopia()
{
    if (!TabellaOperazioni::voce(2, CopiaRiservaArchivi))
        TabellaOperazioni::registra(2, CopiaRiservaArchivi, CopiaRiserva);
    if (!TabellaOperazioni::voce(3, ::RipristinoArchivi))
        TabellaOperazioni::registra(3, ::RipristinoArchivi, RipristinoArchivi);
    if (!TabellaOperazioni::voce(4, CompattazioneArchivi))
        TabellaOperazioni::registra(4, CompattazioneArchivi, CompattaArchivi);
    if (!TabellaOperazioni::voce(2, EsportaFilePresenze))
        TabellaOperazioni::registra(2, EsportaFilePresenze, EsportaPresenze);
    if (!TabellaOperazioni::voce(3, ImportaFilePresenze))
        TabellaOperazioni::registra(3, ImportaFilePresenze, ImportaPresenze);
    if (!TabellaOperazioni::voce(9, ::RecuperoNumerazioniINAIL))
        TabellaOperazioni::registra(9, ::RecuperoNumerazioniINAIL, RecuperoNumerazioniINAIL);
}

} // namespace Archivi
