/*
 * Shows one window that writes a single value into one field of many workers at once: in mode 0 a
 * personal field from List1 or a data field from CodDP, in mode 1 a monthly variable from SelVM.
 * Init picks the mode, fills the field lists and sets up IoSel. A pick in a list shows the
 * matching editor under E1. Conferma then takes the employers and workers from IoSel and hands
 * them, with the field number and the editor's text, to InsSelettivo for checking and writing.
 * listaAttiva_ and tendinaAttiva_ stop each pick handler from reacting when the other handler
 * clears its list.
 */
#include "masterdata/KovFrmInsSelettivo.h"

#include "controls/CasellaIO.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/CodiceFiscale.h"
#include "data/GestGriglie.h"
#include "data/KovFrmElaborazione.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A QPointer empties itself when the window is deleted, which WA_DeleteOnClose does on close, so
// the next finestra() builds a fresh window.
QPointer<KovFrmInsSelettivo> istanza;

// Builds the blue, italic Arial 8.25 caption used over each list and for E1.
QLabel* Etichetta(const QString& testo, QWidget* padre, const QString& nome)
{
    auto* l = new QLabel(testo, padre);
    l->setObjectName(nome);
    QFont f = FontArial(8.25);
    f.setItalic(true);
    l->setFont(f);
    l->setStyleSheet(u"color: blue"_s);
    return l;
}

// The number at the head of a row of the lists ("0101 - ...").
int NumeroInTesta(const QString& testo, int cifre) { return testo.left(cifre).trimmed().toInt(); }

} // namespace

// The window is never parented here; Init decides whether it becomes an MDI child or a top-level
// window.
KovFrmInsSelettivo* KovFrmInsSelettivo::finestra()
{
    if (!istanza)
        istanza = new KovFrmInsSelettivo;
    return istanza;
}

// Every value editor is created hidden in one horizontal row, so showing one of them is all it
// takes to lay the chosen field's editor in place.
KovFrmInsSelettivo::KovFrmInsSelettivo()
{
    setObjectName(u"KovFrmInsSelettivo"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(FontArial(9.75));

    IoSel = new IOSelezione(this);
    IoSel->setObjectName(u"IoSel"_s);

    InserSel = new QFrame(this);
    InserSel->setObjectName(u"InserSel"_s);
    InserSel->hide();
    List1 = new QListWidget(InserSel);
    List1->setObjectName(u"List1"_s);
    // The list sorts itself, so a row's field number comes from its leading digits and not from
    // its position.
    List1->setSortingEnabled(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    CodDP = new QComboBox(InserSel);
    CodDP->setObjectName(u"CodDP"_s);
    auto* sel = new QVBoxLayout(InserSel);
    sel->addWidget(Etichetta(u"Selezione Campi anagrafici"_s, InserSel, u"Label1(0)"_s));
    sel->addWidget(List1, 1);
    sel->addWidget(Etichetta(u"Selezione DP"_s, InserSel, u"Label1(1)"_s));
    sel->addWidget(CodDP);
    connect(List1, &QListWidget::itemSelectionChanged, this, &KovFrmInsSelettivo::List1_Click);
    connect(CodDP, &QComboBox::currentIndexChanged, this, &KovFrmInsSelettivo::CodDP_Click);

    InserVar = new QFrame(this);
    InserVar->setObjectName(u"InserVar"_s);
    InserVar->hide();
    SelVM = new QComboBox(InserVar);
    SelVM->setObjectName(u"SelVM"_s);
    auto* var = new QVBoxLayout(InserVar);
    var->addWidget(Etichetta(u"Selezione Variante Mensile"_s, InserVar, u"Label1(2)"_s));
    var->addWidget(SelVM);
    connect(SelVM, &QComboBox::currentIndexChanged, this, &KovFrmInsSelettivo::SelVM_Click);

    E1 = Etichetta(u"Cognome"_s, this, u"E1"_s);
    E1->hide();

    // The value editors, one family each, all at the editor place under E1.
    CasellaIO::Attributi data;
    data.speciale = true;
    CasellaIO::Attributi decimali;
    decimali.tipo = 5;
    const auto casella = [this](const QString& tipo, const CasellaIO::Attributi& a, int lunghezza) {
        auto* b = new CasellaIO(tipo, a, this);
        b->setObjectName(tipo + u"(0)"_s);
        // A length of 0 leaves the box's default limit, as for TX, TM and TN, whose limit
        // mostraEditor sets per field.
        if (lunghezza > 0)
            b->setMaxLength(lunghezza);
        b->hide();
        return b;
    };
    TX0 = casella(u"TX"_s, {}, 0);
    CF0 = casella(u"CF"_s, {}, 16);
    // A tax code, typed or pasted, is the visible code in capitals, 16 characters at most.
    CF0->setForma(&FormaCodiceFiscale, 16);
    TM0 = casella(u"TM"_s, {}, 0);
    TM0->setAlignment(Qt::AlignCenter);
    TN0 = casella(u"TN"_s, {}, 0);
    DT0 = casella(u"DT"_s, data, 10);
    ND0 = casella(u"ND"_s, decimali, 18);
    ND0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SX0 = new QComboBox(this);
    SX0->setObjectName(u"SX(0)"_s);
    SX0->addItems({u" "_s, u"F"_s, u"M"_s});
    SX0->hide();
    SN0 = new QCheckBox(this);
    SN0->setObjectName(u"SN(0)"_s);
    SN0->hide();
    auto* posto = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{TX0, CF0, TM0, TN0, DT0, SX0, SN0, ND0})
        posto->addWidget(w);
    posto->addStretch();

    auto* frameSel = new QGroupBox(u"Percipiente da ricercare e selezionare"_s, this);
    frameSel->setObjectName(u"FrameSel"_s);
    TM1 = new CasellaIO(u"TM"_s, {}, frameSel);
    TM1->setObjectName(u"TM(1)"_s);
    TM1->setMaxLength(80);
    // Lets eventFilter catch Enter in the search box before the box handles it.
    TM1->installEventFilter(this);
    auto* ricerca = new QVBoxLayout(frameSel);
    ricerca->addWidget(TM1);

    QList<QPushButton*> pulsanti;
    auto* barra = BarraPulsanti(
        this, {u"&Conferma"_s, u"C&hiudi"_s, u"Elabora cedolino"_s}, 600, [this](int i) { cmdPulsanti_Click(i); },
        &pulsanti);
    for (int i = 0; i < 3; ++i)
        cmdPulsanti_[i] = pulsanti.at(i);
    // TwipsInPixel turns 1455 twips into pixels for this widget, so the button keeps its width at
    // any screen density.
    cmdPulsanti_[2]->setFixedWidth(TwipsInPixel(this, 1455));
    cmdPulsanti_[2]->setToolTip(u"Selezione di stampa cedolini elaborati"_s);

    auto* alto = new QHBoxLayout;
    alto->addWidget(IoSel, 2);
    auto* destra = new QVBoxLayout;
    destra->addWidget(InserSel, 1);
    destra->addWidget(InserVar);
    alto->addLayout(destra, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(alto, 1);
    layout->addWidget(E1);
    layout->addLayout(posto);
    layout->addWidget(frameSel);
    layout->addWidget(barra);
}

// --- Opening -----------------------------------------------------------------------------------------------------

void KovFrmInsSelettivo::Init(short Tipo, bool Elaborazione)
{
    // dati_ is replaced by a new InsSelettivo, so a second Init drops whatever the previous mode
    // had loaded.
    tipo_ = Tipo;
    dati_ = InsSelettivo();
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    // Only the first Init places the window; once it is inside an MDI sub-window it already has a
    // parent, and later calls only reconfigure it.
    if (!parentWidget()) {
        if (principale.areaFinestre())
            principale.mostraFiglia(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                ->showMaximized();
        else
            show();
    }
    // Uses the employer picked in the main window and falls back to the connected one when there
    // is none.
    const int erogante = principale.erogante().value_or(CodErogConnesso);
    const QString estensione = QString::fromUtf16(Percorsi::EstensioneDatabase);
    // Only one of the two pick frames is visible; with a Tipo other than 0 or 1 both stay hidden
    // and no list is loaded.
    InserSel->setVisible(Tipo == 0);
    InserVar->setVisible(Tipo == 1);
    if (Tipo == 0) {
        setWindowTitle(u"Inserimento selettivo"_s);
        if (const Esito e = IoSel->Init(3, cnErog, DirDati, erogante, estensione, true, QVariant(false), std::nullopt,
                                        std::nullopt, true);
            !e)
            MostraErrore(0, e.errore());
        CaricaCampiDP();
        // Starts with no field chosen, so Conferma passes 0 to Verifica until the user picks one.
        campo_ = 0;
    } else if (Tipo == 1) {
        setWindowTitle(u"Inserimento Selettivo Varianti Mensili"_s);
        if (const Esito e = IoSel->Init(1, cnErog, DirDati, erogante, estensione, true, QVariant(false)); !e)
            MostraErrore(0, e.errore());
        CaricaVociVM();
        variabile_ = 0;
    }
    cmdPulsanti_[2]->setVisible(Elaborazione);
    // Hides and empties any editor left over from the previous mode.
    NascondiEditor();
}

void KovFrmInsSelettivo::CaricaCampiDP()
{
    const Clessidra clessidra;
    // Both switches go off first, so the pick handlers ignore any signal raised while the lists
    // are refilled.
    listaAttiva_ = tendinaAttiva_ = false;
    // The blockers keep clear() and addItems() from firing List1_Click or CodDP_Click with
    // half-loaded contents.
    const QSignalBlocker b1(List1), b2(CodDP);
    List1->clear();
    CodDP->clear();
    QStringList personali, dp;
    const Esito e = dati_.CaricaCampiDP(cnTab, cnARC04, personali, dp);
    List1->addItems(personali);
    CodDP->addItems(dp);
    // Leaves the combo without a current item, so the user's first pick always changes the index
    // and fires CodDP_Click.
    CodDP->setCurrentIndex(-1);
    if (!e) {
        // The picks do nothing from now on: the switches stay off.
        MostraErrore(0, e.errore());
        return;
    }
    listaAttiva_ = tendinaAttiva_ = true;
}

void KovFrmInsSelettivo::CaricaVociVM()
{
    const Clessidra clessidra;
    // Blocked so that refilling does not run SelVM_Click; index -1 means the first real pick
    // always fires it.
    const QSignalBlocker blocco(SelVM);
    SelVM->clear();
    QStringList voci;
    const Esito e = dati_.CaricaVociVM(cnARC04, voci);
    SelVM->addItems(voci);
    SelVM->setCurrentIndex(-1);
    if (!e)
        MostraErrore(0, e.errore());
}

// --- Picks and editors ---------------------------------------------------------------------------------------------

void KovFrmInsSelettivo::NascondiEditor()
{
    // Each CasellaIO is also cleared, so a value typed for one field never carries over to the
    // next field chosen.
    E1->hide();
    for (CasellaIO* b : {CF0, DT0, ND0, TM0, TN0, TX0}) {
        b->hide();
        b->clear();
    }
    SX0->hide();
    SX0->setCurrentIndex(-1);
    SN0->hide();
    SN0->setChecked(false);
}

void KovFrmInsSelettivo::mostraEditor(const QString& famiglia, int lunghezza)
{
    QWidget* editor = nullptr;
    // Maps the family to its editor; an unknown family shows nothing and leaves the editor place
    // empty.
    if (famiglia == u"CF"_s)
        editor = CF0;
    else if (famiglia == u"DT"_s)
        editor = DT0;
    else if (famiglia == u"ND"_s)
        editor = ND0;
    else if (famiglia == u"SN"_s)
        editor = SN0;
    else if (famiglia == u"SX"_s)
        editor = SX0;
    else if (famiglia == u"TM"_s)
        editor = TM0;
    else if (famiglia == u"TN"_s)
        editor = TN0;
    else if (famiglia == u"TX"_s)
        editor = TX0;
    if (!editor)
        return;
    if (lunghezza >= 0) {
        auto* box = static_cast<CasellaIO*>(editor);
        // 0 means no limit, turned into 32767 characters; the width grows by 150 twips per
        // character plus 200, so a length of 10 gives 1700 twips.
        box->setMaxLength(lunghezza > 0 ? lunghezza : 32767);
        box->setFixedWidth(TwipsInPixel(this, lunghezza * 150 + 200));
    }
    editor->show();
}

void KovFrmInsSelettivo::List1_Click()
{
    // Reads the combo's switch, which CodDP_Click turns off while it clears the list selection, so
    // that clearing is not taken as a new pick.
    const bool attiva = tendinaAttiva_;
    // Turned off while CodDP->setCurrentIndex(-1) below fires CodDP_Click, so that handler does
    // nothing.
    listaAttiva_ = false;
    const QList<QListWidgetItem*> scelti = List1->selectedItems();
    if (!scelti.isEmpty() && attiva) {
        NascondiEditor();
        CodDP->setCurrentIndex(-1);
        // The first three characters give the field number; for example "012 - Cognome" gives 12,
        // and text that is not a number gives 0.
        campo_ = NumeroInTesta(scelti.first()->text(), 3);
        const CampoSelettivo& c = dati_.campo(campo_);
        E1->setText(c.descrizione);
        E1->show();
        const QString famiglia = dati_.editorDi(0, campo_);
        // Only text families take the field's own length; the others show at their built-in size.
        const bool conLunghezza = famiglia == u"TM"_s || famiglia == u"TN"_s || famiglia == u"TX"_s;
        mostraEditor(famiglia, conLunghezza ? c.lunghezza : -1);
    }
    listaAttiva_ = true;
}

void KovFrmInsSelettivo::CodDP_Click()
{
    // The mirror of List1_Click: it reads the list's switch and turns off its own while
    // List1->clearSelection() fires List1_Click.
    const bool attiva = listaAttiva_;
    tendinaAttiva_ = false;
    if (CodDP->currentIndex() >= 0 && attiva) {
        NascondiEditor();
        List1->clearSelection();
        // Data-field rows carry four digits at their head, for example "0105 - ..." gives 105.
        campo_ = NumeroInTesta(CodDP->currentText(), 4);
        E1->setText(u"DP %1 - %2"_s.arg(campo_).arg(dati_.campo(campo_).descrizione));
        E1->show();
        // Fields up to 250 get a one-character editor, and TM0 is then narrowed to 350 twips.
        mostraEditor(dati_.editorDi(0, campo_), campo_ <= 250 ? 1 : -1);
        if (campo_ <= 250)
            TM0->setFixedWidth(TwipsInPixel(this, 350));
    }
    tendinaAttiva_ = true;
}

void KovFrmInsSelettivo::SelVM_Click()
{
    NascondiEditor();
    if (SelVM->currentIndex() < 0)
        return;
    // Any index change, including the reset to -1 done by azzeraScelta outside its blocker, first
    // hides the editor; the variable number comes from the first four characters.
    variabile_ = NumeroInTesta(SelVM->currentText(), 4);
    E1->setText(u"VM %1 - %2"_s.arg(variabile_).arg(dati_.campo(variabile_).descrizione));
    E1->show();
    // Every monthly variable is edited as a decimal number in ND0.
    mostraEditor(u"ND"_s);
}

bool KovFrmInsSelettivo::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Enter in the search box with a text: the worker is looked for and selected in IoSel.
    if (oggetto == TM1 && evento->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if ((tasto == Qt::Key_Return || tasto == Qt::Key_Enter) && !TM1->text().isEmpty()) {
            if (IoSel->SelPerc(TM1->text()))
                TM1->clear();
            else
                Servizi::messaggi().avviso(
                    u"Non è stato trovato nessun record corrispondente alla chiave di ricerca."_s);
            // The key is consumed whether or not a worker was found, so Enter reaches no default
            // button.
            return true;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

// --- Buttons -------------------------------------------------------------------------------------------------------

QString KovFrmInsSelettivo::testoEditor(const QString& famiglia) const
{
    // The sex combo reports nothing while no item is current, so an untouched SX0 gives an empty
    // string.
    if (famiglia == u"SX"_s)
        return SX0->currentIndex() >= 0 ? SX0->currentText() : QString();
    // The first text box whose family matches supplies the text; SN has no box here, and its state
    // is passed to Valore separately through SN0.
    for (CasellaIO* b : {CF0, DT0, ND0, TM0, TN0, TX0})
        if (b->tipoCampo() == famiglia)
            return b->text();
    return {};
}

void KovFrmInsSelettivo::azzeraScelta()
{
    NascondiEditor();
    campo_ = 0;
    variabile_ = 0;
    // Blocked so that resetting the three pickers does not run their click handlers and show an
    // editor again.
    const QSignalBlocker b1(CodDP), b2(SelVM), b3(List1);
    CodDP->setCurrentIndex(-1);
    SelVM->setCurrentIndex(-1);
    List1->clearSelection();
}

void KovFrmInsSelettivo::cmdPulsanti_Click(int Index)
{
    switch (Index) {
    case 0: {
        // A value its box refused is never written.
        if ((tipo_ != 0 && tipo_ != 1) || CasellaIO::PrimaRifiutata(this))
            break;
        // Mode 0 writes the chosen field and mode 1 the chosen variable.
        const int n = tipo_ == 0 ? campo_ : variabile_;
        const Clessidra clessidra;
        // The employer and worker lists are read from IoSel only once a field is chosen; otherwise
        // Verifica gets the lists kept from the previous confirmation.
        if (n >= 1) {
            ElencoErog_ = IoSel->ElencoErog();
            ElencoPerc_ = IoSel->ElencoPerc();
        }
        const InsSelettivo::Rifiuto rifiuto = dati_.Verifica(tipo_, n, ElencoErog_, ElencoPerc_, windowTitle());
        if (!rifiuto.vuoto()) {
            Servizi::messaggi().avviso(rifiuto.testo, rifiuto.titolo);
            // Some refusals also drop the current choice; the others leave it, so the user can
            // correct the value and confirm again.
            if (rifiuto.azzera)
                azzeraScelta();
            break;
        }
        const QString famiglia = dati_.editorDi(tipo_, n);
        const QVariant valore = dati_.Valore(tipo_, n, testoEditor(famiglia), SN0->isChecked());
        // The first employer that fails ends the run: the confirmation only when every employer was written.
        int scritti = 0;
        if (const Esito e =
                dati_.Salva(tipo_, n, valore, ElencoErog_, ElencoPerc_, IoSel->TipoArch(), DirDati, &scritti);
            !e) {
            // The message says which employers hold the value already; the choice and the value stay, so that the
            // same write can be confirmed again once the failing employer is mended.
            Errore errore = e.errore();
            QStringList aggiornati;
            // Each employer code takes three characters in ElencoErog_, so with scritti = 2 and
            // "001002003" the message lists "001, 002".
            for (int i = 0; i < scritti; ++i)
                aggiornati << ElencoErog_.mid(i * 3, 3);
            if (!aggiornati.isEmpty())
                errore.aggiungi(u"Eroganti già aggiornati: "_s + aggiornati.join(u", "_s));
            MostraErrore(0, errore);
            break;
        }
        Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
        // After a write that succeeded, the choice is reset, so a second Conferma cannot write the
        // same value again without a new pick.
        azzeraScelta();
        break;
    }
    case 1: chiudi(); break;
    case 2:
        // The current selections are kept in ElencoErog_ and ElencoPerc_ before the elaboration
        // window opens and this one closes.
        ElencoErog_ = IoSel->ElencoErog();
        ElencoPerc_ = IoSel->ElencoPerc();
        KovFrmElaborazione::Init();
        chiudi();
        break;
    default: break;
    }
}

void KovFrmInsSelettivo::chiudi() { ChiudiFinestraFiglia(this); }
