/*
 * Takes a presence mark on an employer's signal file, in exclusive or shared mode, and holds it
 * for the lifetime of a PresaErogante. The mark is released on destruction or move-assignment. The
 * constructor settles on one of three answers: taken; held, which includes a pending restore or an
 * interrupted initialisation even when the mark itself was obtained; or impossible to use the
 * file. The texts of a refusal are kept, so that causa, perche and percheErogante can build
 * messages later. PreseEroganti takes several employers in ascending code order, merges duplicates
 * into the stronger mode, and keeps taken and refused holds apart.
 */
#include "data/PresaErogante.h"

#include "data/AttesaArchivi.h"
#include "data/BloccoRipristino.h"
#include "data/Database.h"
#include "data/GuardiaScritture.h"
#include "data/SegnaleInizializzazione.h"
#include "data/SegnaleRipristino.h"
#include "platform/Clessidra.h"
#include "platform/PuntiControllo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Pads a code to three digits, so 7 gives "007".
QString treCifre(int codice) { return QString::number(codice).rightJustified(3, u'0'); }

// What an interrupted restore of the employer leaves to the next start, in the words its saves get.
QString testoInterrotto(const QString& cartella, short codErog)
{
    const QString nnn = treCifre(codErog);
    SegnaleRipristino::LetturaSigillo lettura;
    // The destiny comes from the restore signal's seal. lettura receives why the seal could not be
    // read, and is used only in the undecided case.
    switch (SegnaleRipristino::DestinoDi(cartella, SegnaleRipristino::Leggi(cartella, codErog), &lettura)) {
    case SegnaleRipristino::Destino::Annullare:
        return u"Il ripristino dell'erogante %1 si è interrotto: sarà annullato al prossimo avvio del programma."_s.arg(
            nnn);
    case SegnaleRipristino::Destino::Completare:
        return u"Il ripristino dell'erogante %1 si è interrotto: sarà completato al prossimo avvio del programma."_s
            .arg(nnn);
    case SegnaleRipristino::Destino::Bloccato: return GuardiaScritture::TestoEroganteBloccato(codErog);
    case SegnaleRipristino::Destino::Indeciso: break;
    }
    // Its seal could not be read: only that the restore has not ended is known.
    return u"Il ripristino dell'erogante %1 si è interrotto: sarà annullato o completato a un prossimo avvio del "
           u"programma (ora %2)."_s.arg(nnn, lettura.causa());
}

QString riga(const QString& nonFatto)
{
    // "salvare i dati" gives a new line followed by "Salvare i dati."; an empty text adds nothing.
    return nonFatto.isEmpty() ? QString() : u'\n' + nonFatto.left(1).toUpper() + nonFatto.mid(1) + u'.';
}

} // namespace

// An empty cartellaDati means DirDati, both for the mark and for every later check.
PresaErogante::PresaErogante(short codErog, Modo modo, Attesa attesa, Interrotto interrotto,
                             const QString& cartellaDati)
    : segno_(std::make_unique<SegnoPresenza>(SegnoErogante(codErog, cartellaDati.isEmpty() ? DirDati : cartellaDati))),
      codErog_(codErog), modo_(modo), cartella_(cartellaDati.isEmpty() ? DirDati : cartellaDati)
{
    const auto m = modo == Modo::Esclusiva ? SegnoPresenza::Modo::Esclusivo : SegnoPresenza::Modo::Condiviso;
    SegnoPresenza::Risposta r = segno_->prova(m);
    // Only a mark held by others is retried, with the wait, and only when attesa is Usuale. Any
    // other attesa gives up after one try.
    if (r == SegnoPresenza::Risposta::Tenuto && attesa == Attesa::Usuale) {
        const Clessidra clessidra;
        r = segno_->prova(m, AttesaArchivi::Attesa);
    }
    // The mark object is dropped, so an impossible answer holds nothing and rilascia later does
    // nothing.
    if (r == SegnoPresenza::Risposta::Impossibile) {
        causa_ = segno_->causa();
        risposta_ = Risposta::Impossibile;
        segno_.reset();
        return;
    }
    // A restore not ended yet puts the archives back or completes them whoever holds the mark; its check after a
    // whole run holds its lock without the mark.
    const bool segnale = (interrotto == Interrotto::Rifiutato || interrotto == Interrotto::Inizializzazione)
                         && QFileInfo::exists(GuardiaScritture::PercorsoSegnale(cartella_, codErog));
    // The signal file counts only for Rifiutato and Inizializzazione. The
    // interrupted-initialisation text counts only for Rifiutato and DelRipristino.
    const QString inizializzazione =
        interrotto == Interrotto::Rifiutato || interrotto == Interrotto::DelRipristino
            ? SegnaleInizializzazione::TestoInterrotta(cartella_, codErog)
            : QString();
    // Obtaining the mark is not enough: with a signal or an interrupted initialisation, the answer
    // becomes Tenuta and the mark is dropped.
    if (r == SegnoPresenza::Risposta::Preso && !segnale && inizializzazione.isEmpty()) {
        risposta_ = Risposta::Presa;
        PuntiControllo::Passa(u"PresaErogante:presa"_s);
        return;
    }
    segno_.reset();
    risposta_ = Risposta::Tenuta;
    if (interrotto != Interrotto::DelRipristino) {
        // A live restore lock takes precedence over both interrupted texts. With DelRipristino it
        // is not consulted.
        if (const BloccoRipristino::Titolare t = BloccoRipristino::Stato(cartella_, codErog); t.vivo) {
            ripristino_ = GuardiaScritture::TestoRipristinoInCorso(codErog, t.computer);
            return;
        }
    }
    // Example: Inizializzazione with the mark obtained and the signal file present gives Tenuta
    // with the interrupted-restore text. An initialisation text while the mark is held by others
    // leaves ripristino_ empty, so perche falls back to the general busy message.
    if (segnale) {
        ripristino_ = testoInterrotto(cartella_, codErog);
        interrotto_ = true;
    } else if (!inizializzazione.isEmpty() && r == SegnoPresenza::Risposta::Preso) {
        ripristino_ = inizializzazione;
        interrotto_ = true;
    }
}

PresaErogante::PresaErogante(PresaErogante&&) noexcept = default;

PresaErogante& PresaErogante::operator=(PresaErogante&& altra) noexcept
{
    if (this != &altra) {
        // The mark already held is released before taking the other's, so it is not leaked.
        rilascia();
        segno_ = std::move(altra.segno_);
        codErog_ = altra.codErog_;
        modo_ = altra.modo_;
        risposta_ = altra.risposta_;
        rimuovi_ = altra.rimuovi_;
        cartella_ = std::move(altra.cartella_);
        ripristino_ = std::move(altra.ripristino_);
        interrotto_ = altra.interrotto_;
        causa_ = std::move(altra.causa_);
    }
    return *this;
}

PresaErogante::~PresaErogante() { rilascia(); }

QString PresaErogante::percorso() const { return SegnoErogante(codErog_, cartella_); }

void PresaErogante::rilascia()
{
    if (!segno_)
        return;
    if (rimuovi_)
        segno_->rilasciaERimuovi();
    else
        segno_->rilascia();
    segno_.reset();
}

QString PresaErogante::causa() const
{
    switch (risposta_) {
    case Risposta::Presa: return {};
    case Risposta::Impossibile:
        return u"Impossibile usare il file di segnalazione %1 dell'erogante %2: %3. Controllare i permessi della "
               u"cartella dei dati (ogni utente deve poter scrivere i file che contiene) e riprovare."_s.arg(
                   QDir::toNativeSeparators(percorso()), treCifre(codErog_), causa_);
    case Risposta::Tenuta: break;
    }
    // For Tenuta this is the restore text. It is empty when the mark was simply held by another
    // user.
    return ripristino_;
}

QString PresaErogante::perche(const QString& nonEseguita) const
{
    if (risposta_ == Risposta::Presa)
        return {};
    if (const QString c = causa(); !c.isEmpty())
        return c + riga(nonEseguita);
    // With no specific cause, the message depends on the mode asked: exclusive names another user
    // of the employer, shared names another user's operation.
    if (modo_ == Modo::Esclusiva)
        return u"Erogante %1 in uso da un altro utente: %2. Gli altri utenti devono scegliere un altro erogante o "
               u"chiudere il programma."_s.arg(treCifre(codErog_), nonEseguita);
    return u"L'erogante %1 è impegnato in un'operazione di un altro utente (un ripristino o un'eliminazione): %2. "
           u"Riprovare più tardi."_s.arg(treCifre(codErog_), nonEseguita);
}

QString PresaErogante::percheErogante(const QString& predicato) const
{
    if (risposta_ == Risposta::Presa)
        return {};
    const QString nnn = treCifre(codErog_);
    // A live restore's words say already that nothing of the employer can be used until its end.
    if (risposta_ == Risposta::Tenuta && !ripristino_.isEmpty() && !interrotto_)
        return ripristino_;
    // An interrupted restore or an impossible mark gives its cause, followed by the predicate on a
    // line of its own.
    if (const QString c = causa(); !c.isEmpty())
        return c + u"\nL'erogante %1 %2."_s.arg(nnn, predicato);
    return u"L'erogante %1 è impegnato in un'operazione di un altro utente (un ripristino o un'eliminazione) e %2: "
           u"riprovare più tardi."_s.arg(nnn, predicato);
}

PreseEroganti::PreseEroganti(QList<Voce> voci, PresaErogante::Attesa attesa, PresaErogante::Interrotto interrotto,
                             SeRifiutata seRifiutata, const QString& cartellaDati)
{
    // Sorting groups duplicates together and makes every caller take marks in the same ascending
    // order.
    std::sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) { return a.codice < b.codice; });
    for (qsizetype i = 0; i < voci.size(); ++i) {
        // One employer asked twice is held once, in the stronger mode.
        if (i + 1 < voci.size() && voci[i + 1].codice == voci[i].codice) {
            // The stronger mode moves forward, so the last entry of a run of equal codes is the
            // one taken. For example, 5 shared and 5 exclusive, in either order, take 5 exclusive.
            if (voci[i].modo == PresaErogante::Modo::Esclusiva)
                voci[i + 1].modo = voci[i].modo;
            continue;
        }
        PresaErogante presa(voci[i].codice, voci[i].modo, attesa, interrotto, cartellaDati);
        if (presa.presa()) {
            prese_.push_back(std::move(presa));
            continue;
        }
        rifiutate_.push_back(std::move(presa));
        // With LasciaTutte, one refusal releases every mark taken so far and the remaining codes
        // are not tried. Otherwise the loop goes on.
        if (seRifiutata == SeRifiutata::LasciaTutte) {
            rilascia();
            return;
        }
    }
}

PreseEroganti::PreseEroganti(const QList<short>& codici, PresaErogante::Modo modo, PresaErogante::Attesa attesa,
                             PresaErogante::Interrotto interrotto, SeRifiutata seRifiutata, const QString& cartellaDati)
    : PreseEroganti(
        [&] {
            QList<Voce> voci;
            for (const short c : codici)
                voci.append(Voce{c, modo});
            return voci;
        }(),
        attesa, interrotto, seRifiutata, cartellaDati)
{}

const PresaErogante* PreseEroganti::presa(short codice) const
{
    for (const PresaErogante& p : prese_)
        if (p.codice() == codice)
            return &p;
    return nullptr;
}

PresaErogante* PreseEroganti::presa(short codice)
{
    // The non-const lookup reuses the const one. The object is non-const here, so removing const
    // is allowed.
    return const_cast<PresaErogante*>(std::as_const(*this).presa(codice));
}

QString PreseEroganti::perche(const QString& nonFatto) const
{
    // The first refusal is the one with the lowest code, since codes are tried in sorted order.
    return rifiutate_.empty() ? QString() : rifiutate_.front().perche(nonFatto);
}

// Each PresaErogante destroyed here releases its mark through its destructor.
void PreseEroganti::rilascia()
{
    // The last taken goes first.
    while (!prese_.empty())
        prese_.pop_back();
}
