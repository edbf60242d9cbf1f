/*
 * Edits the data fields (mode 0) or the monthly variables (mode 1) of one worker at a time in a
 * grid. Each row holds a number, its description and its value. SelDip picks the worker;
 * Form_Requery loads that worker's values, but first asks whether to drop unsaved edits.
 * EditorGriglia opens a typed editor in the number and value columns and sends every accepted cell
 * to decidi, which updates the InsPersonalizzato rows. Init takes a snapshot of the number list
 * and the values column, conferma renews it, and comparing the grid with this snapshot tells
 * lasciaModifiche whether there is unsaved work.
 */
#include "masterdata/KovFrmMultiIns.h"

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelOnlyDip.h"
#include "controls/ValidazioneQuorid.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/KovFrmElaborazione.h"
#include "data/RicercaGriglia.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Row 0 is the header, so the grid has one row more than the list held by InsPersonalizzato.
constexpr int Righe = InsPersonalizzato::RigheElenco + 1;
constexpr Vb::Colore ColoreDescrizioni = 0xE0E0E0;

// Cleared when the window is deleted on close, so finestra() then builds a new one, and Init runs
// its first-time path again.
QPointer<KovFrmMultiIns> istanza;

} // namespace

KovFrmMultiIns* KovFrmMultiIns::finestra()
{
    if (!istanza)
        istanza = new KovFrmMultiIns;
    return istanza;
}

KovFrmMultiIns::KovFrmMultiIns()
{
    setObjectName(u"KovFrmMultiIns"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(FontArial(9.75));

    SelDip = new IOSelDip(this);
    SelDip->setObjectName(u"SelDip"_s);
    IOSel = new IOSelOnlyDip(this);
    IOSel->setObjectName(u"IOSel"_s);
    IOSel->hide();

    // The grid has four columns: a grey marker column, the number, the description and the value.
    Grid_ = NuovaGriglia(Righe, 4, this, u"Grid"_s);
    Grid_->setFixedWidth(TwipsInPixel(this, 9100));
    Grid_->hide();

    TN1 = new CasellaIO(u"TN"_s, {}, this);
    TN1->setObjectName(u"TN(1)"_s);
    // A jump box: an accepted number scrolls to its row in the grid (see TN_Validate).
    TN1->setToolTip(u"Valori validi: 101 .. 2000"_s);
    TN1->setFixedWidth(TwipsInPixel(this, 855));
    connect(TN1, &CasellaIO::validata, this, &KovFrmMultiIns::TN_Validate);
    TX1 = new CasellaIO(u"TX"_s, {}, this);
    TX1->setObjectName(u"TX(1)"_s);
    TX1->setMaxLength(40);
    TX1->setFixedWidth(TwipsInPixel(this, 3615));
    connect(TX1, &CasellaIO::validata, this, &KovFrmMultiIns::TX_Validate);

    auto* lato = new QGridLayout;
    lato->addWidget(new QLabel(u"Vai a"_s, this), 0, 0);
    lato->addWidget(TN1, 0, 1, Qt::AlignLeft);
    lato->addWidget(new QLabel(u"Cerca"_s, this), 1, 0);
    lato->addWidget(TX1, 1, 1, Qt::AlignLeft);
    lato->setRowStretch(2, 1);
    auto* centro = new QHBoxLayout;
    centro->addWidget(Grid_);
    centro->addLayout(lato, 1);

    QList<QPushButton*> pulsanti;
    auto* barra = BarraPulsanti(
        this, {u"&Conferma"_s, u"C&hiudi"_s, u"Elabora cedolino"_s}, 600, [this](int i) { cmdPulsanti_Click(i); },
        &pulsanti);
    for (int i = 0; i < 3; ++i)
        cmdPulsanti_[i] = pulsanti.at(i);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SelDip);
    layout->addLayout(centro, 1);
    layout->addWidget(barra);

    RegoleGriglia regole;
    // Entering a cell opens an editor only in the value column; a click opens one in the number
    // column too.
    regole.apreEntrando = [](int colonna) { return colonna == 3; };
    regole.apreCliccando = [](int colonna) { return colonna == 1 || colonna == 3; };
    regole.casellaPer = [this](int riga, int colonna) -> std::optional<CasellaGriglia> {
        CasellaGriglia c;
        c.indice = 0;
        if (colonna == 1) {
            c.famiglia = u"TN"_s;
            c.attributi.minimo = dati_.minimo();
            c.attributi.massimo = dati_.massimo();
            // Numbers accept four digits in mode 0 and three in mode 1, the same limits TN1 gets
            // in Init.
            c.lunghezzaMassima = dati_.Tipo() == 0 ? 4 : 3;
            c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
            c.testoIndietro = TestoDalValidatore::Sempre;
            // The typed number reaches decidi even when the validator refuses it, so the cell
            // shows what was typed.
            c.cellaAncheSeRifiutata = true;
            c.colonnaRitorno = 1;
            c.modo = 1;
            return c;
        }
        if (colonna != 3)
            return std::nullopt;
        // The value column opens an editor only for a row whose number is known to dati_; empty or
        // unknown rows stay read-only.
        const int n = LeggiCella(Grid_, riga, 1).toInt();
        if (!dati_.valido(n))
            return std::nullopt;
        c.colonnaRitorno = 3;
        c.modo = 0;
        // The editor follows the number: in mode 0, 1–250 take a one-character TM, 251–300 a date,
        // and the rest a decimal; in mode 1 every variable is a decimal.
        if (dati_.Tipo() == 0 && n <= 250) {
            c.famiglia = u"TM"_s;
            c.attributi.tipo = 1;
            c.lunghezzaMassima = 1;
            c.allineamento = Qt::AlignCenter;
            c.testoIndietro = TestoDalValidatore::Mai;
            c.vuotoComeSpazio = true;
        } else if (dati_.Tipo() == 0 && n <= 300) {
            c.famiglia = u"DT"_s;
            c.attributi.speciale = true;
            c.lunghezzaMassima = 10;
            c.allineamento = Qt::AlignCenter;
            c.vuotoComeSpazio = true;
        } else {
            c.famiglia = u"ND"_s;
            c.attributi.tipo = 5;
            c.lunghezzaMassima = 18;
            c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
            c.testoIndietro = TestoDalValidatore::Sempre;
        }
        return c;
    };
    regole.decidi = [this](int riga, int colonna, const CasellaGriglia& casella, Decisione& decisione) {
        decidi(riga, colonna, casella, decisione);
    };
    editor_ = new EditorGriglia(Grid_, std::move(regole), ValidazioneIOCont(), this);
    vista_ = new EditorGrigliaVista(editor_, {}, this);
    // "C&hiudi" acts even over a box holding a refused value.
    vista_->sempreAttivo(cmdPulsanti_[1]);
}

// --- Opening and closing ---------------------------------------------------------------------------------------

void KovFrmMultiIns::Init(short Tipo, bool Elaborazione)
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    // A second call only brings the existing window forward; the mode and data of the first Init
    // stay.
    if (caricata_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->setFocus();
        return;
    }
    caricata_ = true;
    dati_ = InsPersonalizzato(Tipo);
    // Registers the window as a data window for the main window before it is shown; Form_Unload
    // undoes this.
    ApriFinestraDati(BloccoFinestra{.finestra = this});
    if (principale.areaFinestre()) {
        principale.mostraFiglia(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)->showMaximized();
    } else {
        show();
    }
    {
        // Empties every cell first, so the later calls find a cell item in every position.
        const QSignalBlocker blocco(Grid_);
        for (int r = 0; r < Righe; ++r)
            for (int c = 0; c < 4; ++c)
                ScriviCella(Grid_, r, c, {});
    }
    // The pick of the first worker calls Form_Requery, which reads nothing yet.
    if (const Esito e = SelDip->Init(cnARC04, this, false); !e)
        MostraErrore(0, e.errore());
    if (Tipo == 0 || Tipo == 1) {
        // Mode 0 reads values from PathARC05 and mode 1 from PathARC07; other modes leave the
        // archive closed, and CaricaValori then reads nothing.
        cnArchivio = GetADOcn(Tipo == 0 ? PathARC05 : PathARC07, QString());
        CaricaDescrizioni();
        CaricaCampi();
        CaricaValori(SelDip->CodDipendente());
        const QString titolo = Tipo == 0 ? u"Dati generali percipienti (Inserimento personalizzato)"_s
                                         : u"Varianti Mensili percipienti (Inserimento personalizzato)"_s;
        setWindowTitle(titolo + principale.titoloErogante());
        if (Tipo == 1) {
            // The connected employer is padded to three digits, for example 7 becomes "007".
            const QString erogante = u"%1"_s.arg(CodErogConnesso, 3, 10, QChar(u'0'));
            if (const Esito e = IOSel->Init(erogante, DirDati, QString::fromUtf16(Percorsi::EstensioneDatabase)); !e)
                MostraErrore(0, e.errore());
        }
        TN1->setMaxLength(Tipo == 0 ? 4 : 3);
    }
    cmdPulsanti_[2]->setVisible(Elaborazione);

    const QSignalBlocker blocco(Grid_);
    // Column widths in twips, converted to pixels per column below.
    const int larghezze[4] = {150, 600, 4500, 3500};
    for (int c = 0; c < 4; ++c) {
        Grid_->setColumnWidth(c, TwipsInPixel(this, larghezze[c]));
        // Header cells are only enabled, so they cannot be selected or edited.
        Grid_->item(0, c)->setFlags(Qt::ItemIsEnabled);
        ImpostaColoreCella(Grid_, 0, c, Vb::ColoreSistemaPulsante);
    }
    ScriviCella(Grid_, 0, 1, Tipo == 1 ? u"VM"_s : u"DP"_s);
    ScriviCella(Grid_, 0, 2, u"Descrizione"_s);
    ScriviCella(Grid_, 0, 3, u"Valore"_s);
    for (int r = 1; r < Righe; ++r) {
        ImpostaColoreCella(Grid_, r, 0, Vb::ColoreSistemaPulsante);
        Grid_->item(r, 2)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Grid_->item(r, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ImpostaColoreCella(Grid_, r, 2, ColoreDescrizioni);
        QFont f = Grid_->item(r, 2)->font();
        f.setBold(false);
        Grid_->item(r, 2)->setFont(f);
    }
    Grid_->setCurrentCell(1, 2);
    Grid_->show();
    // The baseline for lavoroNonSalvato: the grid as loaded counts as saved.
    elencoSalvato_ = elenco();
    valoriSalvati_ = colonna(3);
}

void KovFrmMultiIns::Form_Unload()
{
    // Runs once, and only for a window that Init loaded, whether it is reached from closeEvent or
    // called directly.
    if (!caricata_ || scaricata_)
        return;
    scaricata_ = true;
    cnArchivio.chiudi();
    ChiudiFinestraDati(BloccoFinestra{.finestra = this});
}

void KovFrmMultiIns::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    // Closing is always accepted; the question about unsaved edits is asked only by the "Chiudi"
    // button.
    evento->accept();
}

// --- The list and the values ------------------------------------------------------------------------------------

void KovFrmMultiIns::CaricaDescrizioni()
{
    const Clessidra clessidra;
    if (const Esito e = dati_.CaricaDescrizioni(cnARC04); !e)
        MostraErrore(0, e.errore());
}

void KovFrmMultiIns::CaricaCampi()
{
    const Clessidra clessidra;
    QStringList numeri;
    const Esito e = dati_.CaricaCampiPer(cnARC04, numeri);
    const QSignalBlocker blocco(Grid_);
    // Row r shows the (r−1)-th number, with its description looked up from the number.
    for (int r = 1; r <= numeri.size(); ++r) {
        ScriviCella(Grid_, r, 1, numeri.at(r - 1));
        ScriviCella(Grid_, r, 2, dati_.descrizioneRiga(numeri.at(r - 1).toInt()));
    }
    // The list of data fields fails silently, that of the monthly variables with the error box.
    if (!e && dati_.Tipo() == 1)
        MostraErrore(0, e.errore());
}

void KovFrmMultiIns::CaricaValori(qint64 codice)
{
    // Remembered even when nothing can be read, so conferma and Form_Requery know whose values the
    // grid stands for.
    codiceMostrato_ = codice;
    if (!cnArchivio.aperta())
        return;
    const Clessidra clessidra;
    // When the read fails, the grid keeps its previous values; in mode 0 this happens without a
    // message.
    if (const Esito e = dati_.CaricaValori(cnArchivio, codice); !e) {
        if (dati_.Tipo() == 1)
            MostraErrore(0, e.errore());
        return;
    }
    MostraValori();
}

void KovFrmMultiIns::MostraValori()
{
    const QSignalBlocker blocco(Grid_);
    for (int r = 1; r < Righe; ++r) {
        // Only rows with a known number get a value; the value column of empty or unknown rows is
        // left as it is.
        const int n = LeggiCella(Grid_, r, 1).toInt();
        if (dati_.valido(n))
            ScriviCella(Grid_, r, 3, dati_.testoValore(n));
    }
}

QStringList KovFrmMultiIns::colonna(int c) const
{
    QStringList testi;
    // Row 0 is skipped, so the header is never part of the comparison.
    for (int r = 1; r < Grid_->rowCount(); ++r)
        testi << LeggiCella(Grid_, r, c);
    return testi;
}

bool KovFrmMultiIns::lavoroNonSalvato() const
{
    return elenco() != elencoSalvato_ || colonna(3) != valoriSalvati_;
}

bool KovFrmMultiIns::lasciaModifiche()
{
    // With unsaved work, ConsentiAbbandono asks the user and gets conferma to save if the answer
    // calls for it; the result is true when the window may move on.
    return !lavoroNonSalvato()
           || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmMultiIns::Form_Requery()
{
    const int codice = SelDip->CodDipendente();
    // 0 means no worker; ripristinaScelta_ ignores the calls that scegli below causes by moving
    // the picker itself.
    if (codice == 0 || ripristinaScelta_)
        return;
    // The worker shown keeps his unsaved values unless the user lets them go; while the user answers the picker
    // holds him, and Cancel, or a save that fails, leaves it so.
    if (!valoriSalvati_.isEmpty() && (elenco() != elencoSalvato_ || colonna(3) != valoriSalvati_)) {
        const auto scegli = [this](qint64 c) {
            ripristinaScelta_ = true;
            SelDip->setCodDipendente(static_cast<int>(c));
            ripristinaScelta_ = false;
        };
        // The picker is put back on the worker shown while the user answers, and is moved to the
        // new one only when the edits may be dropped or were saved.
        scegli(codiceMostrato_);
        if (!lasciaModifiche())
            return;
        scegli(codice);
    }
    CaricaValori(codice);
    const QSignalBlocker blocco(Grid_);
    // Clears the change colours of the value column from row 1 down, since the values now come
    // from the archive.
    ColoraDaRiga(Grid_, 1, 3, Vb::ColoreSistemaSfondoFinestra);
    // The list's changes are not saved by the pick: they stay pending.
    valoriSalvati_ = colonna(3);
}

// --- Editing ---------------------------------------------------------------------------------------------------

bool KovFrmMultiIns::ControllaChiave(int riga, const QString& testo)
{
    // 0 stands for an empty row and never clashes with another row.
    if (testo.toInt() == 0)
        return true;
    for (int r = 1; r < Righe; ++r) {
        // The check compares the cell text, so typing "105" in row 3 while row 1 holds "105" is
        // refused with a warning.
        if (r != riga && LeggiCella(Grid_, r, 1) == testo) {
            Servizi::messaggi().avviso(u"Chiave già esistente!"_s);
            return false;
        }
    }
    return true;
}

void KovFrmMultiIns::CompilaRiga(int riga)
{
    const int n = LeggiCella(Grid_, riga, 1).toInt();
    const QSignalBlocker blocco(Grid_);
    // Number 0 empties the row; an unknown nonzero number leaves its description and value
    // untouched.
    if (n == 0) {
        ScriviCella(Grid_, riga, 2, {});
        ScriviCella(Grid_, riga, 3, {});
    } else if (dati_.valido(n)) {
        ScriviCella(Grid_, riga, 2, dati_.descrizione(n));
        ScriviCella(Grid_, riga, 3, dati_.testoValore(n));
    }
}

void KovFrmMultiIns::decidi(int riga, int colonna, const CasellaGriglia&, Decisione& decisione)
{
    if (colonna == 3) {
        const int n = LeggiCella(Grid_, riga, 1).toInt();
        // A value made of blanks is stored as empty.
        dati_.impostaValore(n, decisione.testoCella.trimmed().isEmpty() ? QString() : decisione.testoCella);
        return;
    }
    if (colonna != 1)
        return;
    // An emptied number cell becomes "0", which means the row is cleared.
    const QString testo = decisione.testoCella.isEmpty() ? u"0"_s : decisione.testoCella;
    const int n = testo.toInt();
    decisione.testoCella = testo;
    if (n != 0 && !dati_.valido(n))
        return;   // refused by the validator: shown in the cell until the box holds an accepted number
    if (!ControllaChiave(riga, testo)) {
        // The row keeps its number, unmarked.
        decisione.testoCella = LeggiCella(Grid_, riga, 1);
        decisione.marca = false;
        return;
    }
    {
        const QSignalBlocker blocco(Grid_);
        ScriviCella(Grid_, riga, 1, testo);
    }
    // Fills in the description and current value of the new number before the row is flagged for
    // saving.
    CompilaRiga(riga);
    DatoCampo& e = dati_.riga(riga);
    e.RigaModificata = true;
    // IDDP takes the new number, so the save knows which field the row now stands for.
    e.IDDP = static_cast<short>(n);
}

void KovFrmMultiIns::TN_Validate()
{
    // A number the box refused does nothing; a valid number with no matching row does nothing
    // either.
    if (TN1->colore() == ColoriValidazione::ColoreNonValido)
        return;
    const int riga = RigaDelNumero(Grid_, TN1->text());
    if (riga < 0)
        return;
    // Deferred until the box's validation has returned, so moving the grid does not interfere with
    // the box that is still finishing.
    QTimer::singleShot(0, this, [this, riga] { PortaRigaInAlto(Grid_, riga); });
    TN1->clear();
    TN1->setColore(Vb::ColoreSistemaSfondoFinestra);
}

void KovFrmMultiIns::TX_Validate()
{
    if (TX1->text().trimmed().isEmpty())
        return;
    const QString testo = TX1->text();
    // The search also runs later, through the event loop; the box is emptied only when a match is
    // found, so the user can refine the text.
    QTimer::singleShot(0, this, [this, testo] {
        const QString intestazione = u"Trovata ricorrenza in "_s + (dati_.Tipo() == 1 ? u"VM"_s : u"DP"_s);
        if (CercaDescrizione(Grid_, testo, intestazione)) {
            TX1->clear();
            TX1->setColore(Vb::ColoreSistemaSfondoFinestra);
        }
    });
}

// --- Buttons -------------------------------------------------------------------------------------------------------

bool KovFrmMultiIns::conferma()
{
    if (!ScritturaConsentita(this, windowTitle()))
        return false;
    const Clessidra clessidra;
    // The worker whose values the grid shows (the picker may hold the next one already).
    const qint64 codice = codiceMostrato_ != 0 ? codiceMostrato_ : SelDip->CodDipendente();
    // A failing statement ends the save: what was not written keeps its marks and nothing is confirmed.
    if (const Esito e = dati_.Salva(cnARC04, cnArchivio, codice); !e) {
        MostraErrore(0, e.errore());
        return false;
    }
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    // In mode 1 the saved worker is also selected in the hidden IOSel.
    if (dati_.Tipo() == 1)
        IOSel->SelPerc(QString::number(codice));
    const QSignalBlocker blocco(Grid_);
    // Change marks in the number column are cleared from row 1 down, and descriptions get their
    // grey again.
    ColoraDaRiga(Grid_, 1, 1, Vb::ColoreSistemaSfondoFinestra);
    for (int r = 1; r < Righe; ++r)
        ImpostaColoreCella(Grid_, r, 2, ColoreDescrizioni);
    Grid_->setCurrentCell(1, 2);
    // The new baseline, so lavoroNonSalvato reports no changes until the next edit.
    elencoSalvato_ = elenco();
    valoriSalvati_ = colonna(3);
    return true;
}

void KovFrmMultiIns::cmdPulsanti_Click(int Index)
{
    switch (Index) {
    case 0: conferma(); break;
    case 1:
        // Leaving is cancelled when the user keeps the edits or the save fails.
        if (!lasciaModifiche())
            break;
        cnArchivio.chiudi();
        ChiudiFinestraFiglia(this);
        break;
    case 2:
        KovFrmElaborazione::Init();
        ChiudiFinestraFiglia(this);
        break;
    default: break;
    }
}
