/*
 * SceltaCodiceNome keeps one set of entries in two lists: code items at a fixed width in numeric
 * order, and "name - code" items in name order, each with its own current index, plus the picked
 * code, its description and a revision that tells MostraScelta when to rebuild the combo boxes. A
 * pick in either list goes through scegli and scelta, which, while the guard is open, picks the
 * matching item of the other list, refreshes the description and calls richiamaHost. Free
 * functions read the employers of AnaErog, colour the pickers, build the cool bar and wire two
 * combo boxes to scegli. IOSelErog joins them: Init loads and picks the first employer, which
 * calls the host, while the add, remove, rename and show methods leave the host alone.
 */
#include "controls/IOSelErog.h"

#include "controls/Quorid.h"
#include "controls/QuoridMod.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString Separatore = u" - "_s;

// The numeric value of an item's code text, kept within the integers a code can be.
int valoreCodice(const QString& testo)
{
    const double v = Vb::Val(testo);
    // Out-of-range values are clamped, so "99999999999" gives the largest int instead of an
    // overflowing cast.
    if (v >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

QString parteNome(const QString& voce)
{
    // The last separator counts, so in "A - B - 00012" the name part is "A - B" and the code tail
    // "00012".
    const int p = voce.lastIndexOf(Separatore);
    return p < 0 ? voce : voce.left(p);
}

QString codaCodice(const QString& voce)
{
    const int p = voce.lastIndexOf(Separatore);
    return p < 0 ? QString() : voce.mid(p + Separatore.size());
}

// The order of the name list: the name part without regard to case, then as written, then the code.
bool precedeNome(const QString& nomeA, int codiceA, const QString& nomeB, int codiceB)
{
    // For instance "ROSSI" comes before "rossi": they are equal ignoring case, and then upper case
    // sorts first by code unit.
    if (const int c = nomeA.compare(nomeB, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (const int c = nomeA.compare(nomeB, Qt::CaseSensitive); c != 0)
        return c < 0;
    return codiceA < codiceB;
}

// Keeps a current index on its item when an item is inserted or removed before it.
void dopoInserimento(int& corrente, int posizione)
{
    // For instance a current 3 becomes 4 after an insert at 2 or at 3; -1 never moves because
    // positions are never negative.
    if (corrente >= posizione)
        ++corrente;
}

void dopoRimozione(int& corrente, int posizione)
{
    // Removing the current item leaves that list with no current item.
    if (corrente == posizione)
        corrente = -1;
    else if (corrente > posizione)
        --corrente;
}

} // namespace

// --- SceltaCodiceNome ------------------------------------------------------------------------------------------

SceltaCodiceNome::SceltaCodiceNome(int cifre, bool descrizioneIntera)
    : cifre_(cifre), descrizioneIntera_(descrizioneIntera)
{
}

QString SceltaCodiceNome::voceCodice(int codice) const
{
    // With cifre_ 5 the mask is "00000": 12 becomes "00012", and wider codes keep all their
    // digits.
    return Vb::Format(static_cast<double>(codice), QString(cifre_, u'0'));
}

QString SceltaCodiceNome::voceNome(const QString& nome, int codice) const
{
    return nome + Separatore + voceCodice(codice);
}

int SceltaCodiceNome::codiceDiVoceNome(const QString& voce) { return valoreCodice(codaCodice(voce)); }

int SceltaCodiceNome::posizioneNome(const QString& nome, int codice) const
{
    // Linear scan for the first item that the new entry precedes, so it lands after equal entries,
    // or at the end.
    int i = 0;
    while (i < nomi_.size()) {
        const QString& voce = nomi_.at(i);
        if (precedeNome(nome, codice, parteNome(voce), codiceDiVoceNome(voce)))
            break;
        ++i;
    }
    return i;
}

void SceltaCodiceNome::carica(const QList<VoceScelta>& voci)
{
    QList<VoceScelta> perCodice = voci;
    // Stable sorts keep the read order among equal codes, and among entries equal in name and
    // code.
    std::stable_sort(perCodice.begin(), perCodice.end(),
                     [](const VoceScelta& a, const VoceScelta& b) { return a.codice < b.codice; });
    QList<VoceScelta> perNome = voci;
    std::stable_sort(perNome.begin(), perNome.end(), [](const VoceScelta& a, const VoceScelta& b) {
        return precedeNome(a.nome, a.codice, b.nome, b.codice);
    });
    codici_.clear();
    nomi_.clear();
    for (const VoceScelta& v : perCodice)
        codici_.append(voceCodice(v.codice));
    for (const VoceScelta& v : perNome)
        nomi_.append(voceNome(v.nome, v.codice));
    // Both indexes are cleared, but codice_ and descrizione_ keep their old values until the next
    // pick.
    correnteCodici_ = -1;
    correnteNomi_ = -1;
    ++revisione_;
}

void SceltaCodiceNome::aggiungi(int codice, const QString& nome)
{
    int pc = 0;
    // After every code less than or equal, so a duplicate code follows those already listed.
    while (pc < codici_.size() && valoreCodice(codici_.at(pc)) <= codice)
        ++pc;
    codici_.insert(pc, voceCodice(codice));
    dopoInserimento(correnteCodici_, pc);

    const int pn = posizioneNome(nome, codice);
    nomi_.insert(pn, voceNome(nome, codice));
    dopoInserimento(correnteNomi_, pn);
    ++revisione_;
}

void SceltaCodiceNome::rimuovi(int codice)
{
    // Only the first item with that code is removed from each list; the revision grows even when
    // nothing matched.
    for (int i = 0; i < codici_.size(); ++i) {
        if (valoreCodice(codici_.at(i)) == codice) {
            codici_.removeAt(i);
            dopoRimozione(correnteCodici_, i);
            break;
        }
    }
    for (int i = 0; i < nomi_.size(); ++i) {
        if (codiceDiVoceNome(nomi_.at(i)) == codice) {
            nomi_.removeAt(i);
            dopoRimozione(correnteNomi_, i);
            break;
        }
    }
    ++revisione_;
}

void SceltaCodiceNome::rinominaCorrente(int codice, const QString& nome)
{
    if (correnteNomi_ < 0)
        return;
    const QString voce = voceNome(nome, codice);
    // The item is replaced in place and not re-sorted, and the code list is left as it is.
    nomi_[correnteNomi_] = voce;
    descrizione_ = descrizioneIntera_ ? voce : nome;
    ++revisione_;
}

void SceltaCodiceNome::scegliPrimo()
{
    // The guard opens even when the lists are empty and nothing is picked.
    guardia_ = true;
    if (!codici_.isEmpty())
        scegli(Codici, 0);
}

void SceltaCodiceNome::scegli(Lista lista, int indice)
{
    const QStringList& voci = lista == Codici ? codici_ : nomi_;
    // An out-of-range index leaves both the index and the code unchanged.
    if (indice < 0 || indice >= voci.size())
        return;
    (lista == Codici ? correnteCodici_ : correnteNomi_) = indice;
    scelta(lista);
}

int SceltaCodiceNome::indiceCodice(int codice) const
{
    for (int i = 0; i < codici_.size(); ++i)
        if (valoreCodice(codici_.at(i)) == codice)
            return i;
    return -1;
}

// Sets both indexes, the code and the description directly, without scelta: no alignment, no host
// call, and the revision is unchanged.
bool SceltaCodiceNome::mostraCodice(int codice)
{
    const int i = indiceCodice(codice);
    if (i < 0)
        return false;
    correnteCodici_ = i;
    correnteNomi_ = -1;
    for (int j = 0; j < nomi_.size(); ++j)
        if (codiceDiVoceNome(nomi_.at(j)) == codice) {
            correnteNomi_ = j;
            break;
        }
    codice_ = codice;
    // The description comes from the name item with the same code value, or is empty when there is
    // none.
    descrizione_ = correnteNomi_ < 0    ? QString()
                   : descrizioneIntera_ ? nomi_.at(correnteNomi_)
                                        : parteNome(nomi_.at(correnteNomi_));
    return true;
}

void SceltaCodiceNome::nessuna()
{
    // The revision stays as it is, so MostraScelta only clears the current indexes of the boxes.
    correnteCodici_ = -1;
    correnteNomi_ = -1;
    codice_ = 0;
    descrizione_.clear();
}

bool SceltaCodiceNome::scegliCodice(int codice, const std::function<void()>& prima, bool apri)
{
    const int i = indiceCodice(codice);
    if (i < 0)
        return false;
    // Stored before prima, so a property read inside the notification already sees the new code.
    codice_ = codice;
    if (prima)
        prima();
    scegli(Codici, i);
    // Opened after the pick, so only a guard that was already open lets this pick align and call
    // the host.
    if (apri)
        guardia_ = true;
    return true;
}

void SceltaCodiceNome::impostaDescrizione(const QString& testo, const std::function<void()>& prima)
{
    // Stored before prima runs, even when no name item matches.
    descrizione_ = testo;
    if (prima)
        prima();
    const int i = nomi_.indexOf(testo);
    if (i >= 0)
        scegli(Nomi, i);
}

void SceltaCodiceNome::scelta(Lista lista)
{
    if (lista == Codici)
        codice_ = valoreCodice(codici_.at(correnteCodici_));
    else
        codice_ = codiceDiVoceNome(nomi_.at(correnteNomi_));
    // While the guard is closed (during an alignment) the partner's pick only stores the same code.
    if (!guardia_)
        return;
    allinea(lista);
    if (correnteNomi_ >= 0) {
        const QString& voce = nomi_.at(correnteNomi_);
        descrizione_ = descrizioneIntera_ ? voce : parteNome(voce);
    }
    // Also runs when allinea found no partner; the guard is then left closed for later picks until
    // scegliPrimo, apriGuardia or scegliCodice with apri opens it again.
    if (richiamaHost)
        richiamaHost();
}

void SceltaCodiceNome::allinea(Lista lista)
{
    // Closing the guard makes the partner's scegli only store the code and return, so the two
    // lists do not call each other back, and the host is called once.
    guardia_ = false;
    if (lista == Codici) {
        const QString testo = codici_.at(correnteCodici_);
        for (int i = 0; i < nomi_.size(); ++i) {
            // The code tail and the code item are both made by voceCodice, so "00012" matches
            // "00012" as text.
            if (codaCodice(nomi_.at(i)) == testo) {
                scegli(Nomi, i);
                guardia_ = true;
                return;
            }
        }
        return;   // no partner: the guard stays closed
    }
    // The name item's code tail must equal a code item exactly; if none does, the message is shown
    // and the guard stays closed.
    const int j = codici_.indexOf(codaCodice(nomi_.at(correnteNomi_)));
    if (j < 0) {
        Servizi::messaggi().semplice(u"Valore della proprietà non valido"_s);
        return;
    }
    scegli(Codici, j);
    guardia_ = true;
}

// --- Loading ------------------------------------------------------------------------------------------------------

Risultato<QList<VoceScelta>> LeggiErogatori(const Connessione& cn)
{
    // No ORDER BY: SceltaCodiceNome::carica does the sorting.
    auto rs = QuoridMod::GetADOrs(u"SELECT codice, debr FROM AnaErog"_s, cn);
    if (!rs)
        return rs.esito();
    QList<VoceScelta> voci;
    for (int r = 0; r < rs->conteggio(); ++r) {
        const Valore codice = rs->valore(r, 0);
        if (!codice.presente())
            continue;
        voci.append({codice.toInt(), ValoreNonNullo(rs->valore(r, 1)).toString()});
    }
    return voci;
}

// --- Showing -----------------------------------------------------------------------------------------------------

void MostraScelta(const SceltaCodiceNome& scelta, QComboBox* const liste[2], quint64& revisioneMostrata)
{
    const QStringList* voci[2] = {&scelta.codici(), &scelta.nomi()};
    const int correnti[2] = {scelta.correnteCodici(), scelta.correnteNomi()};
    // Rebuilt only when the revision differs from the one last shown, so plain picks just move the
    // indexes.
    const bool ricostruisci = revisioneMostrata != scelta.revisione();
    for (int i = 0; i < 2; ++i) {
        // Blocks currentIndexChanged and the other signals while items and indexes are set.
        const QSignalBlocker blocco(liste[i]);
        if (ricostruisci) {
            liste[i]->clear();
            liste[i]->addItems(*voci[i]);
        }
        // An index of -1 shows no current item.
        liste[i]->setCurrentIndex(correnti[i]);
    }
    revisioneMostrata = scelta.revisione();
}

void ColoraPicker(QWidget* controllo)
{
    const QColor colore = Vb::InQColor(0xFFC0FF);
    QPalette p = controllo->palette();
    p.setColor(QPalette::Base, colore);
    // The colour is set on both roles so that editable and plain combo boxes, and line edits, show
    // the same background.
    p.setColor(QPalette::Button, colore);
    controllo->setPalette(p);
}

QFrame* CreaCoolBar(QWidget* controllo)
{
    auto* esterno = new QHBoxLayout(controllo);
    // The outer layout has no margins, so the frame fills the control; callers reach the inner
    // QHBoxLayout through coolBar->layout().
    esterno->setContentsMargins(0, 0, 0, 0);
    auto* coolBar = new QFrame(controllo);
    coolBar->setObjectName(u"CoolBar1"_s);
    coolBar->setFrameShape(QFrame::StyledPanel);
    esterno->addWidget(coolBar);
    auto* banda = new QHBoxLayout(coolBar);
    banda->setContentsMargins(2, 2, 2, 2);
    return coolBar;
}

void CreaListeScelta(QWidget* controllo, QFrame* coolBar, SceltaCodiceNome& scelta, const QStringList& nomi,
                     QComboBox** liste, const std::function<void()>& mostra)
{
    auto* banda = static_cast<QHBoxLayout*>(coolBar->layout());
    const int larghezze[2] = {81, 257};   // 1215 and 3855 twips
    // At most two lists are made, so liste needs room for two pointers.
    for (int i = 0; i < nomi.size() && i < 2; ++i) {
        auto* c = new QComboBox(coolBar);
        c->setObjectName(nomi.at(i));
        c->setMinimumWidth(larghezze[i]);
        ColoraPicker(c);
        // Only the name list stretches.
        banda->addWidget(c, i == 0 ? 0 : 1);
        liste[i] = c;
        // scelta is held by reference, so it has to outlive the combo boxes; both callers pass a
        // member of controllo.
        QObject::connect(c, &QComboBox::activated, controllo, [&scelta, mostra, i](int indice) {
            // The cast needs the Lista values to match the positions MostraScelta uses: 0 for
            // codes, 1 for names.
            scelta.scegli(static_cast<SceltaCodiceNome::Lista>(i), indice);
            mostra();
        });
    }
}

// --- IOSelErog ----------------------------------------------------------------------------------------------------

IOSelErog::IOSelErog(QWidget* parent) : ControlloQuorid(parent)
{
    coolBar_ = CreaCoolBar(this);
    CreaListeScelta(this, coolBar_, scelta_, {u"Cerca(0)"_s, u"Cerca(1)"_s}, cerca_, [this] { sincronizza(); });
    scelta_.richiamaHost = [this] { richiamaHost(); };
}

Esito IOSelErog::carica(const Connessione& cn)
{
    const auto voci = [&cn] {
        // The hourglass covers only the read, not the sort or the redraw.
        const Clessidra clessidra;
        return LeggiErogatori(cn);
    }();
    // A failed read empties both lists, and its error is returned.
    scelta_.carica(voci ? *voci : QList<VoceScelta>{});
    sincronizza();
    return voci.esito();
}

Esito IOSelErog::Init(const Connessione& GlobDB, QObject* Frm)
{
    host_ = Frm;
    const Esito esito = carica(GlobDB);
    if (!esito)
        return esito;
    // scegliPrimo opens the guard, so the first employer's pick calls the host.
    scelta_.scegliPrimo();
    sincronizza();
    return esito;
}

Esito IOSelErog::AggiornaLista(const Connessione& GlobDB, int Ope, int Cod)
{
    ope_ = Ope;
    cod_ = Cod;
    return Init(GlobDB, host_.data());
}

Risultato<bool> IOSelErog::RicaricaLista(const Connessione& GlobDB, int Cod)
{
    ope_ = 0;
    cod_ = 0;
    if (const Esito esito = carica(GlobDB); !esito)
        return esito;
    // A listed code is picked with the guard open, so the container is notified and the host
    // called; true is returned. Otherwise the first employer is picked and false is returned.
    if (Cod > 0 && scelta_.indiceCodice(Cod) >= 0) {
        scelta_.apriGuardia();
        setCodErogante(Cod);
        return true;
    }
    scelta_.scegliPrimo();
    sincronizza();
    return false;
}

Risultato<bool> IOSelErog::RicaricaMostrando(const Connessione& GlobDB, int Cod)
{
    ope_ = 0;
    cod_ = 0;
    const Esito esito = carica(GlobDB);
    // After a failed read the lists are empty, so this fails and the error comes back after
    // AzzeraScelta. Neither path calls the host.
    if (Cod > 0 && MostraErogante(Cod))
        return esito ? Risultato<bool>(true) : Risultato<bool>(esito);
    AzzeraScelta();
    return esito ? Risultato<bool>(false) : Risultato<bool>(esito);
}

bool IOSelErog::MostraErogante(int Cod)
{
    if (!scelta_.mostraCodice(Cod))
        return false;
    // mostraCodice calls nothing itself, so the container is told here.
    notificaProprieta(u"CodErogante"_s);
    sincronizza();
    return true;
}

void IOSelErog::AzzeraScelta()
{
    scelta_.nessuna();
    notificaProprieta(u"CodErogante"_s);
    sincronizza();
}

void IOSelErog::DelErog(int Cod)
{
    // Neither this, AddErog nor AggErog calls the host; the boxes are rebuilt because the revision
    // has grown.
    scelta_.rimuovi(Cod);
    sincronizza();
}

void IOSelErog::AddErog(int Cod, const QString& Erog)
{
    scelta_.aggiungi(Cod, Erog);
    sincronizza();
}

void IOSelErog::AggErog(int Cod, const QString& Erog)
{
    scelta_.rinominaCorrente(Cod, Erog);
    sincronizza();
}

int IOSelErog::CodErogante() const { return scelta_.codice(); }

void IOSelErog::setCodErogante(int codice)
{
    // The container hears of the new code before the pick calls the host.
    if (scelta_.scegliCodice(codice, [this] { notificaProprieta(u"CodErogante"_s); }))
        sincronizza();
}

QString IOSelErog::Erogante() const { return scelta_.descrizione(); }

void IOSelErog::setErogante(const QString& testo)
{
    scelta_.impostaDescrizione(testo, [this] { notificaProprieta(u"Erogante"_s); });
    sincronizza();
}

void IOSelErog::impostaEnabled(bool abilitato)
{
    // Only the two combo boxes are enabled or disabled; the control itself keeps its state.
    enabled_ = abilitato;
    notificaProprieta(u"Enabled"_s);
    for (QComboBox* c : cerca_)
        c->setEnabled(abilitato);
}

void IOSelErog::sincronizza() { MostraScelta(scelta_, cerca_, revisioneMostrata_); }

void IOSelErog::richiamaHost()
{
    // The host reads the properties, and may look at the lists, so they show the pick first.
    sincronizza();
    Quorid::RichiamaFormRequery(host_.data());
}

namespace {
const Quorid::Registrazione<IOSelErog> registrazione(u"Quorid.IOSelErog"_s);
}
