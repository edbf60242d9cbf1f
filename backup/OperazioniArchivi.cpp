/*
 * Implements the archive window's operation table and the runner of its buttons. AssettoPerTipo
 * and the month-folder helpers give what the window shows for an operation. Operations register
 * under a button and a Tipo in one process-wide static hash, where -1 stands for every Tipo.
 * esegui looks up the entry for the pressed button, refuses a press that comes while another runs,
 * and runs the entry between closing and reopening the current employer's connection. While the
 * connection is closed it holds that employer's mark, and a returned error or a thrown exception
 * ends in the same box.
 */
#include "backup/OperazioniArchivi.h"

#include "data/BloccoRipristino.h"
#include "platform/CausaSistema.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QHash>

#include <exception>

using namespace Qt::StringLiterals;

std::optional<AssettoOperazione> AssettoPerTipo(int tipo)
{
    // Tipo 9 has no case, so it falls to the default like any unknown value. The two file-presence
    // operations reuse button indexes 2 and 3.
    switch (tipo) {
    case DuplicazioneManuale: return AssettoOperazione{u"Duplicazione Archivi"_s, 0, u"&Duplica"_s};
    case CopiaRiservaArchivi: return AssettoOperazione{u"Copie di riserva Archivi"_s, 2, u"&Copia"_s};
    case RipristinoArchivi: return AssettoOperazione{u"Ripristino Archivi"_s, 3, u"&Ripristina"_s};
    case CompattazioneArchivi: return AssettoOperazione{u"Compattazione Archivi"_s, 4, u"&Compatta"_s};
    case NuovoAnno: return AssettoOperazione{u"Crea cartella per nuovo anno"_s, 5, u"&Crea"_s};
    case AzzeramentoAnno: return AssettoOperazione{u"Azzeramento dati Anno Prececente"_s, 6, u"&Azzera"_s};
    case ImportaPercipienti: return AssettoOperazione{u"Importazione percipienti da File Excel"_s, 7, u"&Importa"_s};
    case RecuperoNumerazioniINAIL: return AssettoOperazione{u"Recupera Numerazioni INAIL"_s, 9, u"&Importa"_s};
    case CartellaMese: return AssettoOperazione{u"Crea cartella per mese di elaborazione"_s, 8, u"&Crea"_s};
    case EsportaFilePresenze: return AssettoOperazione{u"Esportazione File Presenze"_s, 2, u"Esporta"_s};
    case ImportaFilePresenze: return AssettoOperazione{u"Importazione File Presenze"_s, 3, u"Importa"_s};
    case DuplicazioneAutomatica: return AssettoOperazione{u"Duplicazione Archivi Automatica"_s, 0, u"&Duplica"_s};
    default: return std::nullopt;
    }
}

QStringList VociMeseElaborazione(int anno)
{
    QStringList voci;
    // Items 1 to 12 get the month name of `anno` after the two digits, so i = 3 gives "03 -
    // marzo". Items 13 to 15 stay bare two-digit numbers.
    for (int i = 1; i <= 15; ++i) {
        QString voce = Vb::Format(static_cast<double>(i), u"00"_s);
        if (i <= 12)
            voce += u" - "_s + Vb::Format(QDate(anno, i, 1), u"mmmm"_s);
        voci << voce;
    }
    return voci;
}

QString CartellaElaborazione(const QString& cartella, const QString& voceMese)
{
    // Only the two leading digits are used, so "03 - marzo" gives "Elaborazione-03" and "13" gives
    // "Elaborazione-13".
    return QDir(cartella).filePath(u"Elaborazione-"_s + voceMese.left(2));
}

// --- Progress --------------------------------------------------------------------------------------------------

void ProgressoOperazioni::AvanzaBarra(int passo)
{
    // The sum is widened to qint64 so a large step cannot overflow int before the comparison. A
    // step that would pass the maximum is dropped whole, not clamped: value 9, maximum 10 and step
    // 2 leave 9.
    const qint64 nuovo = static_cast<qint64>(valoreBarra()) + passo;
    if (nuovo <= massimoBarra())
        impostaValoreBarra(static_cast<int>(nuovo));
}

// --- State -----------------------------------------------------------------------------------------------------

void StatoOperazioniArchivi::LeggiElencoErog(const QString& elencoErog)
{
    elencoErogSel_ = elencoErog == u"000"_s ? QString() : elencoErog;
}

int StatoOperazioniArchivi::ErogSel(int n) const
{
    if (n < 0 || n >= NumeroErogSel())
        return 0;
    // Each employer takes three characters, so "012045" gives ErogSel(1) = 45. A triple that is
    // not a number also gives 0, through toInt.
    return elencoErogSel_.mid(n * 3, 3).toInt();
}

void StatoOperazioniArchivi::ChiudiFileAperti()
{
    for (auto& file : FileAperti)
        if (file)
            file->close();
    // Clearing destroys the owned QFile objects, so a second call finds nothing to close.
    FileAperti.clear();
}

// --- Dispatch --------------------------------------------------------------------------------------------------

namespace {

// Key: button and Tipo; Tipo -1 stands for every Tipo.
QHash<QPair<int, int>, VoceOperazione>& tabella()
{
    static QHash<QPair<int, int>, VoceOperazione> voci;
    return voci;
}

} // namespace

void TabellaOperazioni::registra(int pulsante, std::optional<int> tipo, VoceOperazione voce)
{
    // A missing Tipo is stored under the wildcard -1. An empty VoceOperazione removes the key, and
    // a later registration for the same key replaces the earlier one.
    const QPair<int, int> chiave{pulsante, tipo.value_or(-1)};
    if (voce)
        tabella().insert(chiave, std::move(voce));
    else
        tabella().remove(chiave);
}

VoceOperazione TabellaOperazioni::voce(int pulsante, int tipo)
{
    // The exact (button, Tipo) entry wins, then the (button, -1) one. When neither exists,
    // QHash::value returns an empty std::function, and esegui then runs nothing.
    if (const auto it = tabella().constFind({pulsante, tipo}); it != tabella().constEnd())
        return it.value();
    return tabella().value({pulsante, -1});
}

bool PulsanteSuArchivi(int pulsante) { return pulsante >= 2 && pulsante <= 6; }

std::unique_ptr<PresaErogante> SegnoPerOperazione(int codErog, const QString& titolo)
{
    auto presa = std::make_unique<PresaErogante>(static_cast<short>(codErog), PresaErogante::Modo::Condivisa,
                                                 PresaErogante::Attesa::Usuale, PresaErogante::Interrotto::Ammesso);
    // When the shared hold is not had within the usual wait, the box explains why and nullptr
    // tells the operation to skip this employer.
    if (presa->presa())
        return presa;
    Servizi::messaggi().mostra(
        {presa->percheErogante(u"non è stato elaborato"_s), titolo, Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
    return nullptr;
}

void PuntatorePredefinito()
{
    // This runs only under a QGuiApplication. Override cursors stack, and each restore pops only
    // one, hence the loop.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

QString TestoOperazioneNonEseguita(const Errore& errore)
{
    return u"%1 - %2\nOperazione non eseguita correttamente!"_s.arg(errore.numero).arg(
        TestoErroreSqlite(errore, FormaErrore::Descrizione));
}

bool EsecutoreOperazioni::esegui(int pulsante, StatoOperazioniArchivi& stato, ProgressoOperazioni& progresso,
                                 const QString& titolo)
{
    // The operations yield to the event loop: a second press must not start another one inside the first.
    if (inCorso_)
        return false;
    inCorso_ = true;
    if (cambioStato)
        cambioStato(true);

    const bool suArchivi = PulsanteSuArchivi(pulsante);
    // Reopened after it only when one was open: an employer that could not be opened leaves none (code 0).
    const bool riapri = suArchivi && CodErogConnesso > 0;
    // Only the connection closes: the employer stays held here (a second holder of its mark, had at once in this
    // process) until it is open again, so that it is still the employer the selector shows and no other clerk's
    // restore or deletion of it runs under the operation. Released after the reopening, which it lets through.
    std::unique_ptr<PresaErogante> corrente;
    if (suArchivi && EroganteAperto() > 0)
        corrente = std::make_unique<PresaErogante>(EroganteAperto(), PresaErogante::Modo::Condivisa,
                                                   PresaErogante::Attesa::Subito, PresaErogante::Interrotto::Ammesso);
    if (suArchivi)
        (void)ApriConnessioniERO(0);

    std::optional<Errore> errore;
    // With no entry, nothing runs and no box appears, yet the press still counts as run.
    if (const VoceOperazione voce = TabellaOperazioni::voce(pulsante, stato.TipoOperazione)) {
        ContestoOperazione contesto{stato, progresso};
        try {
            if (const Esito esito = voce(contesto); !esito)
                errore = esito.errore();
        } catch (const std::exception& e) {
            // An exception is turned into an Errore numbered 0 so that it reaches the same box as
            // a returned failure.
            errore = Errore{0, u"L'operazione si è interrotta: %1."_s.arg(CausaEccezione(e))};
        }
    }
    if (errore) {
        Servizi::messaggi().mostra(
            {TestoOperazioneNonEseguita(*errore), titolo, Servizi::Pulsanti::Ok, Servizi::Icona::Avviso});
        progresso.nascondi();
    }

    // The connection is reopened whether or not the entry failed.
    if (riapri)
        RiapriConnessioniERO();
    PuntatorePredefinito();

    inCorso_ = false;
    if (cambioStato)
        cambioStato(false);
    return true;
}
