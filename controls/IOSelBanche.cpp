/*
 * Builds a bank picker with one combo box whose entries live in voci_, kept sorted as they are
 * added. CaricaLista fills voci_ from the optional "00 - Da anagrafica eroganti" entry and the
 * rows of TabBanche, read through a connection opened to path04_ for that load only. mostra copies
 * voci_ and corrente_ into the combo box with its signals blocked. Every pick, from the user, Init
 * or setCodBanca, goes through scegli, which stores the index and the code parsed from the entry
 * and raises ChangeBanche only once guardia_ is set.
 */
#include "controls/IOSelBanche.h"

#include "controls/IOSelErog.h"
#include "controls/MotoreSelezione.h"
#include "controls/QuoridMod.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Its code is 0, the value codiceDiVoce reads from "00".
const QString VoceSede = u"00 - Da anagrafica eroganti"_s;
}

IOSelBanche::IOSelBanche(QWidget* parent) : ControlloQuorid(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cerca_ = new QComboBox(this);
    cerca_->setObjectName(u"Cerca"_s);
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(9.75);
    cerca_->setFont(carattere);
    cerca_->setMinimumWidth(281);              // 4215 twips
    ColoraPicker(cerca_);
    layout->addWidget(cerca_);
    // activated comes only from the user, so the setCurrentIndex calls in mostra never come back
    // here as a pick.
    connect(cerca_, &QComboBox::activated, this, [this](int indice) { scegli(indice); });
}

// Only the text before the first " - " counts: "07 - Banca X" gives 7, and a text with no
// separator is read whole.
int IOSelBanche::codiceDiVoce(const QString& voce)
{
    const int p = voce.indexOf(u" - "_s);
    return static_cast<int>(Vb::Val(p < 0 ? voce : voce.left(p)));
}

void IOSelBanche::aggiungi(const QString& voce)
{
    // Inserting after any entries that compare equal under Selezione::PrecedeRiga keeps voci_ in
    // that order, with equal entries in the order they arrived.
    const auto dopo = std::upper_bound(voci_.begin(), voci_.end(), voce, Selezione::PrecedeRiga);
    voci_.insert(dopo, voce);
}

void IOSelBanche::CaricaLista()
{
    voci_.clear();
    // With corrente_ at -1 the box shows no pick until scegli sets one.
    corrente_ = -1;
    // sedeNO leaves the entry out, sedeSOLO keeps only the entry, and sedeANCHE has both.
    if (sede_ != Quorid::sedeNO)
        aggiungi(VoceSede);
    if (sede_ != Quorid::sedeSOLO) {
        // The library's opener (QuoridMod::GetADOcn) with the error it met; the files carry no password.
        Errore errore;
        Connessione cn = ApriConnessione(path04_, &errore);
        Esito esito = cn.aperta() ? Esito::ok() : Esito::errore(errore);
        if (esito) {
            // Read one row at a time, so that a failing row keeps the banks before it.
            esito = cn.leggi(u"SELECT ID, Azcr FROM TabBanche ORDER BY ID"_s, {}, [this](const QVariantList& riga) {
                const Valore id(riga.value(0));
                // Rows with a Null ID are skipped; ID 5 and Azcr "Banca X" become "05 - Banca X",
                // and a Null Azcr gives an empty name.
                if (id.presente())
                    aggiungi(Vb::Format(id.toDouble(), u"00"_s) + u" - "_s + ValoreNonNullo(Valore(riga.value(1))).toString());
                return true;
            });
        }
        // Closed on every path, whether the open or the read failed.
        cn.chiudi();
        if (!esito) {
            Servizi::messaggi().semplice(u"Error %1 (%2) in procedure CaricaLista of Controllo utente IOSelBanche"_s
                                             .arg(esito.errore().numero)
                                             .arg(TestoErroreSqlite(esito.errore(), FormaErrore::Descrizione)));
        }
    }
    // Runs after a failure too, so the box shows the entries read before it.
    mostra();
}

void IOSelBanche::Init(int Erogante, int sede, const QString& Path04)
{
    erogante_ = Erogante;
    // Any value other than the two named ones becomes sedeANCHE.
    sede_ = sede == Quorid::sedeNO || sede == Quorid::sedeSOLO ? sede : Quorid::sedeANCHE;
    path04_ = Path04;
    CaricaLista();
    // Opened only after loading, so this scegli(0) is the first pick that raises ChangeBanche.
    guardia_ = true;
    if (!voci_.isEmpty())
        scegli(0);
}

void IOSelBanche::setCodBanca(int codice)
{
    int indice = -1;
    if (codice > 0) {
        for (int i = 0; i < voci_.size() && indice < 0; ++i)
            if (codiceDiVoce(voci_.at(i)) == codice)
                indice = i;
    } else if (!voci_.isEmpty()) {
        // A code of 0 or below takes the first entry, whose own code then replaces codice in
        // scegli.
        indice = 0;
    }
    if (indice < 0)
        return;
    codBanca_ = codice;
    // The container is told before scegli raises ChangeBanche.
    notificaProprieta(u"CodBanca"_s);
    scegli(indice);
    // Set after the pick, so a call before the guard is open raises no ChangeBanche.
    guardia_ = true;
}

void IOSelBanche::scegli(int indice)
{
    // Out-of-range indexes, -1 among them, leave the pick as it is.
    if (indice < 0 || indice >= voci_.size())
        return;
    corrente_ = indice;
    codBanca_ = codiceDiVoce(voci_.at(indice));
    mostra();
    if (guardia_)
        emit ChangeBanche();
}

void IOSelBanche::mostra()
{
    const QSignalBlocker blocco(cerca_);
    // The items are rebuilt only when count or text differ from voci_, so an ordinary pick just
    // moves the current index.
    if (cerca_->count() != voci_.size() || [&] {
            for (int i = 0; i < voci_.size(); ++i)
                if (cerca_->itemText(i) != voci_.at(i))
                    return true;
            return false;
        }()) {
        cerca_->clear();
        cerca_->addItems(voci_);
    }
    cerca_->setCurrentIndex(corrente_);
}

namespace {
const Quorid::Registrazione<IOSelBanche> registrazione(u"Quorid.IOSelBanche"_s);
}
