/*
 * Lists the workers of anadp in a SceltaCodiceNome shared in form with the employer picker: a code
 * list and a name list in two combo boxes on a cool bar, plus a box on their right for searching.
 * Typed letters go into the box in upper case; the search runs only when the focus leaves the box
 * for another control, and the box is emptied afterwards. Picks from either list or from the
 * search go through SceltaCodiceNome::scegli, which aligns the other list and, with its guard
 * open, calls richiamaHost, which redraws the lists and then calls the host's Form_Requery.
 */
#include "controls/IOSelDip.h"

#include "controls/Quorid.h"
#include "controls/QuoridMod.h"
#include "data/Utilita.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

// --- Loading and search -----------------------------------------------------------------------------------------

Risultato<QList<VoceScelta>> LeggiDipendenti(const Connessione& cn, bool Tipo)
{
    const QString sql =
        Tipo ? u"SELECT coddipendente, cogd, nomd, cofi, flst FROM anadp WHERE (flst <> 0) ORDER BY coddipendente"_s
             : u"SELECT coddipendente, cogd, nomd, cofi FROM anadp ORDER BY coddipendente"_s;
    auto rs = QuoridMod::GetADOrs(sql, cn);
    if (!rs)
        return rs.esito();
    QList<VoceScelta> voci;
    for (int r = 0; r < rs->conteggio(); ++r) {
        const Valore codice = rs->valore(r, 0);
        // Rows with a Null code are skipped, so they appear in neither list.
        if (!codice.presente())
            continue;
        voci.append({codice.toInt(), ValoreNonNullo(rs->valore(r, 1)).toString() + u' ' +
                                         ValoreNonNullo(rs->valore(r, 2)).toString()});
    }
    return voci;
}

bool CercaDipendente(SceltaCodiceNome& scelta, const QString& testo)
{
    if (Vb::IsNumeroItaliano(testo)) {
        // The code as the code list writes it, compared by value so that codes wider than five digits match.
        const double codice = Vb::Val(Vb::Format(Vb::NumeroItaliano(testo), u"00000"_s));
        const QStringList& codici = scelta.codici();
        for (int i = 0; i < codici.size(); ++i) {
            if (Vb::Val(codici.at(i)) == codice) {
                // A pick in the code list, which the open guard aligns with the name list.
                scelta.scegli(SceltaCodiceNome::Codici, i);
                return true;
            }
        }
        return false;
    }
    // The shared search cuts a five-digit code tail from each item; wider codes are shown to it in that form.
    const QStringList& nomi = scelta.nomi();
    const int i = QuoridMod::CercaIndice(0, static_cast<int>(nomi.size()) - 1, testo, u"S"_s, [&nomi](int n) {
        const QString& voce = nomi.at(n);
        // For instance "ROSSI MARIO - 123456" is shown to the search as "ROSSI MARIO - 00000".
        return voce.left(voce.lastIndexOf(u" - "_s)) + u" - 00000"_s;
    });
    if (i < 0)
        return false;
    scelta.scegli(SceltaCodiceNome::Nomi, i);
    return true;
}

// --- IOSelDip --------------------------------------------------------------------------------------------------

IOSelDip::IOSelDip(QWidget* parent) : ControlloQuorid(parent)
{
    coolBar_ = CreaCoolBar(this);
    // CreaCoolBar gives the frame a QHBoxLayout, which the cast relies on.
    auto* banda = static_cast<QHBoxLayout*>(coolBar_->layout());

    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(8.25);
    // The two lists are added before the box, so the box sits to their right; a pick from a list
    // runs scelta_.scegli and then sincronizza.
    CreaListeScelta(this, coolBar_, scelta_, {u"Cerca(0)"_s, u"Cerca(1)"_s}, cerca_, [this] { sincronizza(); });
    for (QComboBox* c : cerca_)
        c->setFont(carattere);
    tx_ = new QLineEdit(coolBar_);
    tx_->setObjectName(u"TX(0)"_s);
    tx_->setMaxLength(80);
    tx_->setMinimumWidth(257);
    tx_->setFont(carattere);
    ColoraPicker(tx_);
    // The filter is what lets eventFilter turn Enter into Tab, upper-case letters and search on
    // leaving.
    tx_->installEventFilter(this);
    banda->addWidget(tx_, 1);

    // Set last, so nothing in construction reaches the host.
    scelta_.richiamaHost = [this] { richiamaHost(); };
}

Esito IOSelDip::carica(const Connessione& cn, bool tipo)
{
    const auto voci = LeggiDipendenti(cn, tipo);
    // A failed read empties both lists instead of keeping the old ones.
    scelta_.carica(voci ? *voci : QList<VoceScelta>{});
    sincronizza();
    return voci.esito();
}

Esito IOSelDip::CaricaLista(const Connessione& Glob04, bool Tipo) { return carica(Glob04, Tipo); }

Esito IOSelDip::Init(const Connessione& Glob04, QObject* Frm, bool Tipo)
{
    host_ = Frm;
    const Esito esito = carica(Glob04, Tipo);
    // After a failure nothing is picked; host_ is already stored.
    if (!esito)
        return esito;
    // scegliPrimo opens the guard, so this pick calls the host through richiamaHost.
    scelta_.scegliPrimo();
    sincronizza();
    return esito;
}

Esito IOSelDip::AggiornaLista(const Connessione& Glob04, bool Tipo, int Ope, int Cod)
{
    ope_ = Ope;
    cod_ = Cod;
    // host_ is a QPointer, so a host destroyed since Init is passed on as null.
    return Init(Glob04, host_.data(), Tipo);
}

void IOSelDip::AggDip(int Cod, const QString& Cogd, const QString& Nomd)
{
    // Only the name item changes and it stays where it was, unsorted; with no current name item
    // nothing changes.
    scelta_.rinominaCorrente(Cod, Cogd + u' ' + Nomd);
    sincronizza();
}

int IOSelDip::CodDipendente() const { return scelta_.codice(); }

void IOSelDip::setCodDipendente(int codice)
{
    // The container hears of the new code before the pick calls the host.
    if (scelta_.scegliCodice(codice, [this] { notificaProprieta(u"CodDipendente"_s); }))
        sincronizza();
}

QString IOSelDip::Dipendente() const { return scelta_.descrizione(); }

void IOSelDip::setDipendente(const QString& testo)
{
    // The text is stored as the description even when no name item equals it; only an exact match
    // with a whole item such as "ROSSI MARIO - 00012" picks it.
    scelta_.impostaDescrizione(testo, [this] { notificaProprieta(u"Dipendente"_s); });
    sincronizza();
}

bool IOSelDip::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Events of other watched objects go straight to the base class.
    if (oggetto != tx_)
        return ControlloQuorid::eventFilter(oggetto, evento);
    if (evento->type() == QEvent::KeyPress) {
        auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) {
            // Enter moves on, as Tab does; leaving the box runs the search.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(tx_, &tab);
            return true;
        }
        const QString testo = tasto->text();
        // Only a to z are raised, so "r" is typed as "R"; accented letters and keys with Ctrl, Alt
        // or Meta pass through unchanged.
        if (testo.size() == 1 && testo.at(0) >= u'a' && testo.at(0) <= u'z' &&
            !(tasto->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            tx_->insert(testo.toUpper());
            return true;
        }
    } else if (evento->type() == QEvent::FocusOut) {
        // Only a move to another control leaves the box: a popup (its own context menu) or another window
        // taking the activation keeps the text being typed.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            cercaDallaCasella();
    }
    return ControlloQuorid::eventFilter(oggetto, evento);
}

void IOSelDip::cercaDallaCasella()
{
    const QString testo = tx_->text();
    // A miss leaves the current pick as it was, yet the box is emptied either way.
    CercaDipendente(scelta_, testo);
    tx_->clear();
    sincronizza();
}

// The combo boxes are rebuilt only when scelta_'s revision differs from revisioneMostrata_;
// otherwise only their current indexes move.
void IOSelDip::sincronizza() { MostraScelta(scelta_, cerca_, revisioneMostrata_); }

void IOSelDip::richiamaHost()
{
    sincronizza();
    Quorid::RichiamaFormRequery(host_.data());
}

namespace {
const Quorid::Registrazione<IOSelDip> registrazione(u"Quorid.IOSelDip"_s);
}
