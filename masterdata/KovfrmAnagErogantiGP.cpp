#include "masterdata/KovfrmAnagErogantiGP.h"

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOCont.h"
#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/PresaErogante.h"
#include "data/TrovaComune.h"
#include "data/Utilita.h"
#include "masterdata/AnagraficaErogante.h"
#include "masterdata/KovFrmTabComuniLista.h"
#include "masterdata/OperazioniErogante.h"
#include "masterdata/frmCerca.h"
#include "platform/Clessidra.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Servizi.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;
using namespace AnagraficaErogante;

namespace {

const QString Titolo = u"Gestione dati anagrafici Eroganti"_s;
const QString TitoloCF = u"(C.F. Erogante)"_s;
const QString SuggerimentoDoppioClic = u"Doppio clic per il calcolo automatico"_s;

// Where each box sits on the "Generali" tab (twips, as the tab's own coordinates: the tab row is above).
struct Posto {
    const char16_t* nome;
    int left, top, width;
};
constexpr int AltezzaTab = 360;
constexpr int AltezzaCasella = 315;
// clang-format off
const Posto Posti[] = {
    {u"TX(0)", 1980, 540, 6615},  {u"TX(1)", 1980, 900, 2295},  {u"CF(0)", 6300, 900, 2295},
    {u"TX(2)", 1980, 1260, 3495}, {u"TX(3)", 6300, 1260, 3495}, {u"DT(0)", 1980, 1620, 1095},
    {u"SX(0)", 6300, 1620, 615},  {u"TX(4)", 1980, 1980, 4935}, {u"TM(0)", 9180, 1980, 615},
    {u"TX(11)", 1980, 2340, 3495}, {u"TX(12)", 6300, 2340, 3495}, {u"TX(13)", 1980, 2700, 3495},
    {u"CF(1)", 6300, 2700, 1335}, {u"TX(5)", 1980, 3480, 3200}, {u"TX(6)", 5280, 3480, 3200},
    {u"TX(7)", 8580, 3480, 3200}, {u"TX(8)", 1980, 3840, 3200}, {u"TX(9)", 5280, 3840, 3200},
    {u"TX(10)", 8580, 3840, 3200}, {u"TM(1)", 1980, 4200, 615}, {u"TM(2)", 5280, 4200, 615},
    {u"TM(3)", 8580, 4200, 615},  {u"TN(0)", 4380, 4200, 795}, {u"TN(1)", 7680, 4200, 795},
    {u"TN(2)", 10980, 4200, 795}, {u"TX(14)", 1980, 4560, 855}, {u"TX(15)", 5280, 4560, 855},
    {u"TX(16)", 8580, 4560, 855}, {u"TX(18)", 1980, 5160, 1515}, {u"TX(17)", 10980, 5160, 795}};

struct Etichetta {
    const char16_t* testo;
    int left, top, width;
};
const Etichetta Etichette[] = {
    {u"Ragione sociale", 180, 540, 1740},   {u"Descrizione breve", 180, 900, 1740},
    {u"Codice fiscale", 4980, 900, 1260},   {u"Cognome", 180, 1260, 1740},
    {u"Nome", 5580, 1260, 660},             {u"Data di nascita", 180, 1620, 1740},
    {u"Sesso", 5580, 1620, 660},            {u"Comune di nascita", 180, 1980, 1740},
    {u"Provincia di nascita", 7260, 1980, 1860}, {u"Telefono", 180, 2340, 1740},
    {u"Fax", 5580, 2340, 660},              {u"Indirizzo e-mail", 180, 2700, 1740},
    {u"P. IVA", 5580, 2700, 660},           {u"Indirizzo", 180, 3480, 1740},
    {u"Comune", 180, 3840, 1740},           {u"Provincia", 180, 4200, 1740},
    {u"C.A.P.", 3540, 4200, 780},           {u"Codice comune", 180, 4560, 1740},
    {u"Codice applicativo esterno", 180, 5160, 1740}, {u"Versione Archivio", 9180, 5160, 1740}};
// clang-format on

QString Nome(const QString& famiglia, int indice) { return famiglia + u'(' + QString::number(indice) + u')'; }

// The text as a date, when it reads as one (day/month/year).
std::optional<QDate> LeggiData(const QString& testo)
{
    for (const QString& modello : {u"d/M/yyyy"_s, u"d-M-yyyy"_s, u"d.M.yyyy"_s})
        if (const QDate d = QDate::fromString(testo.trimmed(), modello); d.isValid())
            return d;
    return std::nullopt;
}

IOCont* Validatore() { return qobject_cast<IOCont*>(Servizi::finestraPrincipale().controlloValidazione()); }

} // namespace

// --- Opening and closing ---------------------------------------------------------------------------------------

KovfrmAnagErogantiGP* KovfrmAnagErogantiGP::Mostra(Servizi::FinestraPrincipale& principale)
{
    if (auto* aperta = principale.attivaFiglia<KovfrmAnagErogantiGP>())
        return aperta;
    auto* finestra = new KovfrmAnagErogantiGP;
    finestra->Form_Load();
    // The first activation fills the boxes before they are shown and one of them takes the focus.
    finestra->attiva_ = true;
    finestra->Form_Activate();
    // No control box: the user leaves through "C&hiudi".
    QMdiSubWindow* sub =
        principale.mostraFiglia(finestra, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->showMaximized();
    // Every later activation shows the picked employer again.
    QMdiArea* area = principale.areaFinestre();
    connect(area, &QMdiArea::subWindowActivated, finestra, [finestra, sub](QMdiSubWindow* attivata) {
        const bool era = finestra->attiva_;
        finestra->attiva_ = attivata == sub;
        if (finestra->attiva_ && !era)
            finestra->Form_Activate();
    });
    if (area->activeSubWindow() != sub)
        area->setActiveSubWindow(sub);
    finestra->casella(u"TX"_s, 0)->setFocus(Qt::OtherFocusReason);
    return finestra;
}

KovfrmAnagErogantiGP::KovfrmAnagErogantiGP(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"KovfrmAnagErogantiGP"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Titolo);
    const QFont arial = FontArial(9.75);
    const auto tw = [this](int twips) { return TwipsInPixel(this, twips); };

    sstab1_ = new QTabWidget(this);
    sstab1_->setObjectName(u"SSTab1"_s);
    auto* generali = new QWidget;
    sstab1_->addTab(generali, u"Generali"_s);
    const auto posa = [&](QWidget* w, int left, int top, int width) {
        w->setParent(generali);
        w->setGeometry(tw(left), tw(top - AltezzaTab), tw(width), tw(AltezzaCasella));
        w->setFont(arial);
    };

    // The boxes, named by family and index, judged as their attributes say.
    for (const Casella& c : Caselle()) {
        AttributiCasellaIO attributi;
        attributi.obb = Attributo(c.famiglia, c.indice, 0).toBool();
        if (c.famiglia == u"TM"_s || c.famiglia == u"TN"_s)
            attributi.tipo = Attributo(c.famiglia, c.indice, 1).toInt();
        auto* box = new CasellaIO(c.famiglia, attributi);
        box->setObjectName(c.nome());
        box->setMaxLength(c.lunghezza);
        // A tax code or VAT number, typed or pasted, is the visible code in capitals: the length holds for that.
        if (c.famiglia == u"CF"_s)
            box->setForma(&FormaCodiceFiscale, c.lunghezza);
        caselle_.insert(c.nome(), box);
    }
    sx0_ = new QComboBox;
    sx0_->setObjectName(u"SX(0)"_s);
    sx0_->addItems({u" "_s, u"F"_s, u"M"_s});
    for (const Posto& p : Posti) {
        const QString nome = QString::fromUtf16(p.nome);
        posa(nome == u"SX(0)"_s ? static_cast<QWidget*>(sx0_) : caselle_.value(nome), p.left, p.top, p.width);
    }
    for (const Etichetta& e : Etichette) {
        auto* l = new QLabel(QString::fromUtf16(e.testo));
        posa(l, e.left, e.top, e.width);
        // The caption of the box that follows it on its line (the validator's messages name it).
        const Posto* vicino = nullptr;
        for (const Posto& p : Posti)
            if (p.top == e.top && p.left > e.left && (!vicino || p.left < vicino->left))
                vicino = &p;
        if (vicino) {
            const QString nome = QString::fromUtf16(vicino->nome);
            l->setBuddy(nome == u"SX(0)"_s ? static_cast<QWidget*>(sx0_) : caselle_.value(nome));
        }
    }
    // Rules and the headings of the three seats.
    for (const int top : {3120, 4980}) {
        auto* riga = new QFrame(generali);
        riga->setFrameShape(QFrame::HLine);
        riga->setGeometry(tw(60), tw(top - AltezzaTab), tw(11790), tw(30));
    }
    const QString sedi[3] = {u"Sede Operativa"_s, u"Sede Fiscale"_s, u"Sede Legale"_s};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(sedi[i]);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(u"color: blue; font-style: italic;"_s);
        posa(l, 1980 + 3300 * i, 3180, 3200);
    }
    // A row label serves the three seats: each box of the seats is named by its row and its seat.
    // clang-format off
    const struct {
        const char16_t* riga;
        const char16_t* caselle[3];
    } righeSedi[] = {{u"Indirizzo", {u"TX(5)", u"TX(6)", u"TX(7)"}},
                     {u"Comune", {u"TX(8)", u"TX(9)", u"TX(10)"}},
                     {u"Provincia", {u"TM(1)", u"TM(2)", u"TM(3)"}},
                     {u"C.A.P.", {u"TN(0)", u"TN(1)", u"TN(2)"}},
                     {u"Codice comune", {u"TX(14)", u"TX(15)", u"TX(16)"}}};
    // clang-format on
    for (const auto& r : righeSedi)
        for (int i = 0; i < 3; ++i)
            caselle_.value(QString::fromUtf16(r.caselle[i]))
                ->setDidascalia(QString::fromUtf16(r.riga) + u" - "_s + sedi[i]);
    // The version label belongs to the schema upgrade: shown, not edited.
    caselle_.value(u"TX(17)"_s)->setReadOnly(true);
    caselle_.value(u"TX(18)"_s)
        ->setToolTip(u"E' il codice assegnato dall'applicazione esterna. Es.: rilevatore presenze"_s);
    for (const QString& n : {u"TN(0)"_s, u"TN(1)"_s, u"TN(2)"_s, u"TX(14)"_s, u"TX(15)"_s, u"TX(16)"_s})
        caselle_.value(n)->setToolTip(SuggerimentoDoppioClic);
    for (CasellaIO* box : std::as_const(caselle_))
        box->installEventFilter(this);

    // The copy buttons, each beside its boxed label.
    const struct {
        const char16_t* testo;
        int left, top, width;
    } copie[3] = {{u"S.F. = S.O.", 7320, 4560, 1095},
                  {u"S.L. = S.F.", 10620, 4560, 1095},
                  {u"P.IVA = Cod. Fis.", 8100, 2700, 1575}};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromUtf16(copie[i].testo));
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Vb::InQColor(0xC0C000));
        l->setPalette(pal);
        posa(l, copie[i].left, copie[i].top, copie[i].width);
        auto* b = new QPushButton(generali);
        b->setObjectName(u"cmdTab0(%1)"_s.arg(i));
        b->setGeometry(tw(copie[i].left - 300), tw(copie[i].top - AltezzaTab + 30), tw(255), tw(255));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdTab0_Click(i); });
    }

    // The hidden code and import layout boxes.
    codice_ = new QLineEdit(generali);
    codice_->setObjectName(u"Codice"_s);
    codice_->hide();
    tracciato_ = new QLineEdit(generali);
    tracciato_->setObjectName(u"Tracciato"_s);
    tracciato_->hide();
    connect(tracciato_, &QLineEdit::textChanged, this, [this] { Tracciato_Change(); });

    auto* tracciati = new QWidget;
    sstab1_->addTab(tracciati, u"Tracciati"_s);
    auto* cornice = new QGroupBox(u"Tracciato di importazione da file esterno"_s, tracciati);
    cornice->setFont(arial);
    cornice->setStyleSheet(u"QGroupBox { color: blue; font-style: italic; }"_s);
    cornice->setGeometry(tw(120), tw(120), tw(5000), tw(2600));
    oTracciato_ = new QButtonGroup(this);
    const QString opzioni[7] = {
        u"Nessuno"_s,    u"Tipo 11544"_s, u"Tipo 22105"_s, u"Tipo 54072"_s, u"Tipo Tramov Standard 2"_s,
        u"Tipo 11544"_s, u"Tipo 11544"_s};
    for (int i = 0; i < 7; ++i) {
        auto* o = new QRadioButton(opzioni[i], cornice);
        o->setObjectName(u"OTracciato(%1)"_s.arg(i));
        o->setGeometry(tw(300), tw(360 + 300 * i), tw(4000), tw(285));
        o->setVisible(i < 5);
        oTracciato_->addButton(o, i);
        connect(o, &QRadioButton::clicked, this, [this, i] { OTracciato_Click(i); });
    }

    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    barra->setFixedHeight(tw(600));
    auto* pulsanti = new QHBoxLayout(barra);
    const QString titoli[5] = {u"&Conferma"_s, u"C&hiudi"_s, u"&Nuovo"_s, u"&Elimina"_s, u"&Duplica"_s};
    for (int i = 0; i < 5; ++i) {
        auto* p = new QPushButton(titoli[i], barra);
        p->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        p->setFixedSize(tw(1335), tw(375));
        p->setFont(FontArial(8.25));
        connect(p, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        pulsanti->addWidget(p);
        cmdPulsanti_[i] = p;
    }
    pulsanti->addStretch();

    // The tab follows the window's size; the buttons stay at the bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, tw(60), 0, 0);
    layout->addWidget(sstab1_, 1);
    layout->addWidget(barra);
}

KovfrmAnagErogantiGP::~KovfrmAnagErogantiGP() { Form_Unload(); }

void KovfrmAnagErogantiGP::Form_Load()
{
    caricata_ = true;
    // It follows the picker: only the side menu is kept from the clerk.
    ApriFinestraDati(BloccoFinestra{.erogante = false, .selettori = false, .menu = true, .conta = false});
    sstab1_->setCurrentIndex(0);
}

void KovfrmAnagErogantiGP::Form_Activate()
{
    if (salvando_)
        return;
    Form_Requery();
    FormattaDate();
    cmdPulsanti_[3]->setEnabled(!letti_.isEmpty() && codice_->text() != u"1"_s);
}

void KovfrmAnagErogantiGP::Form_Unload()
{
    if (!caricata_ || scaricata_)
        return;
    scaricata_ = true;
    ChiudiFinestraDati(BloccoFinestra{.erogante = false, .selettori = false, .menu = true, .conta = false});
}

void KovfrmAnagErogantiGP::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    evento->accept();
}

// --- The row --------------------------------------------------------------------------------------------------

CasellaIO* KovfrmAnagErogantiGP::casella(const QString& famiglia, int indice) const
{
    return caselle_.value(Nome(famiglia, indice));
}

QString KovfrmAnagErogantiGP::testo(const QString& famiglia, int indice) const
{
    if (famiglia == u"SX"_s)
        return sx0_->currentText();
    return casella(famiglia, indice)->text();
}

void KovfrmAnagErogantiGP::scrivi(const QString& famiglia, int indice, const QString& testo)
{
    casella(famiglia, indice)->setText(testo);
}

QHash<QString, QString> KovfrmAnagErogantiGP::testiCorrenti() const
{
    QHash<QString, QString> testi;
    for (const Casella& c : Caselle())
        testi.insert(c.colonna, testo(c.famiglia, c.indice));
    testi.insert(ColonnaSesso, sx0_->currentText());
    testi.insert(ColonnaTracciato, tracciato_->text());
    return testi;
}

bool KovfrmAnagErogantiGP::Modificato() const { return !letti_.isEmpty() && testiCorrenti() != letti_; }

void KovfrmAnagErogantiGP::mostraRiga(const std::optional<QHash<QString, QString>>& riga)
{
    const QHash<QString, QString> vuota;
    const QHash<QString, QString>& r = riga ? *riga : vuota;
    for (const Casella& c : Caselle())
        scrivi(c.famiglia, c.indice, r.value(c.colonna));
    sx0_->setCurrentIndex(sx0_->findText(r.value(ColonnaSesso)));
    tracciato_->setText(r.value(ColonnaTracciato));
    Tracciato_Change();
    codice_->setText(r.value(u"Codice"_s));
    // Without a row there is nothing to save, delete or duplicate.
    for (const int i : {0, 3, 4})
        cmdPulsanti_[i]->setEnabled(riga.has_value());
}

bool KovfrmAnagErogantiGP::ChiediSalvataggio()
{
    // With no employer shown there is nothing to save into: Conferma says to make one first.
    if (!Modificato() || codice_->text().toInt() < 1)
        return true;
    if (!Servizi::messaggi().domandaSiNo(u"I dati dell'erogante sono stati modificati.\nSalvare le modifiche?"_s,
                                         windowTitle()))
        return true;
    return Salva();
}

bool KovfrmAnagErogantiGP::lasciaLavoro()
{
    return !Modificato() || ConsentiAbbandono(windowTitle(), [this] {
        if (!Salva())
            return false;
        CancColor(true);
        return true;
    });
}

void KovfrmAnagErogantiGP::Form_Requery()
{
    if (ripristinoScelta_)
        return;
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    const std::optional<int> corrente = principale.erogante();
    if (!corrente || *corrente < 1)
        return;
    // Pending edits of the employer shown are saved or dropped as the user says, never dropped unasked. A save
    // that is refused keeps them, also when the window only came forward again: the main window's employer goes
    // back to the one shown.
    const int mostrato = codice_->text().toInt();
    if (!ChiediSalvataggio()) {
        // Not under open data windows, which keep the current employer: the edits stay where they are.
        if (mostrato >= 1 && mostrato != *corrente && EroganteFinestreDati() == 0) {
            ripristinoScelta_ = true;
            principale.impostaErogante(mostrato);
            ripristinoScelta_ = false;
        }
        return;
    }
    const Clessidra clessidra;
    letti_.clear();
    auto riga = LeggiErogante(cnErog, principale.erogante().value_or(0));
    // A row missing is looked for once more, with the code read again.
    if (riga && !riga->has_value())
        riga = LeggiErogante(cnErog, principale.erogante().value_or(0));
    if (!riga)
        MostraErrore(0, riga.esito().errore());
    const std::optional<QHash<QString, QString>> trovata = riga ? *riga : std::nullopt;
    mostraRiga(trovata);
    cmdPulsanti_[3]->setEnabled(trovata.has_value() && codice_->text() != u"1"_s);
    setWindowTitle(Titolo + principale.nomeErogante());
    CancColor(false);
    if (trovata)
        letti_ = testiCorrenti();
}

void KovfrmAnagErogantiGP::RiapriDati()
{
    // The pending edits go with the row as it was.
    letti_.clear();
    const std::optional<int> corrente = Servizi::finestraPrincipale().erogante();
    const int codice = codice_->text().isEmpty() && corrente ? *corrente : codice_->text().toInt();
    const auto riga = LeggiErogante(cnErog, codice);
    if (!riga) {
        MostraErrore(0, riga.esito().errore());
        return;
    }
    mostraRiga(*riga);
    CancColor(false);
    if (riga->has_value())
        letti_ = testiCorrenti();
}

// --- Colours --------------------------------------------------------------------------------------------------

void KovfrmAnagErogantiGP::CancColor(bool show)
{
    IOCont* validatore = Validatore();
    if (validatore)
        validatore->setVisMsgBoxStop(true);
    const auto fine = qScopeGuard([validatore] {
        if (validatore)
            validatore->setVisMsgBoxStop(false);
    });
    QString famigliaPrecedente;
    for (const Casella& c : Caselle()) {
        if (famigliaPrecedente == u"CF"_s && c.famiglia != u"CF"_s) {
            const Risultato<bool> giusto =
                ControllaCodiceFiscale(show, testo(u"CF"_s, 0), testo(u"TX"_s, 2), testo(u"TX"_s, 3), testo(u"DT"_s, 0),
                                       sx0_->currentText(), testo(u"TX"_s, 4), testo(u"TM"_s, 0), TitoloCF);
            if (!giusto) {
                Servizi::messaggi().semplice(u"Error %1 (%2) in procedure CancColor of Form KovfrmAnagEroganti"_s
                                                 .arg(giusto.esito().errore().numero)
                                                 .arg(TestoErroreSqlite(giusto.esito().errore(), FormaErrore::Descrizione)));
                return;
            }
            if (!*giusto)
                casella(u"CF"_s, 0)->setColore(ColoriValidazione::ColoreCodFiscErrato);
        }
        famigliaPrecedente = c.famiglia;
        CasellaIO* box = casella(c.famiglia, c.indice);
        if (c.famiglia == u"DT"_s)
            if (const auto data = LeggiData(box->text()))
                box->setText(data->toString(u"dd/MM/yyyy"_s));
        // Provinces are judged without their length here; postcodes with theirs. The text is never rewritten.
        QString copia = box->text();
        const int tipo = c.famiglia == u"TN"_s ? Attributo(c.famiglia, c.indice, 1).toInt() : 0;
        const Vb::Colore colore =
            IOCont::Giudica(c.famiglia, copia, Attributo(c.famiglia, c.indice, 0).toBool(), false, tipo, 0, 0);
        box->setColore(colore == ColoriValidazione::ColoreValido ? ColoriValidazione::ColoreSfondoFinestra : colore);
    }
}

void KovfrmAnagErogantiGP::FormattaDate()
{
    CasellaIO* box = casella(u"DT"_s, 0);
    if (const auto data = LeggiData(box->text()))
        box->setText(data->toString(u"dd/MM/yyyy"_s));
}

// --- Buttons --------------------------------------------------------------------------------------------------

bool KovfrmAnagErogantiGP::Salva()
{
    const QScopedValueRollback inCorso(salvando_, true);
    // A value a box refused is never stored.
    if (CasellaIO::PrimaRifiutata(this))
        return false;
    const int codice = codice_->text().toInt();
    if (codice < 1) {
        Servizi::messaggi().avviso(u"Nessun erogante da aggiornare: per registrare questi dati premere prima "
                                   u"\"Nuovo\" e creare l'erogante."_s,
                                   windowTitle());
        return false;
    }
    QHash<QString, QString> modifiche;
    const QHash<QString, QString> correnti = testiCorrenti();
    for (auto it = correnti.cbegin(); it != correnti.cend(); ++it)
        if (letti_.value(it.key()) != it.value())
            modifiche.insert(it.key(), it.value());
    const Esito esito = SalvaErogante(cnErog, codice, modifiche, NomeUtenteWindows(), Servizi::orologio().oggi());
    if (!esito) {
        MostraErrore(0, esito.errore());
        return false;
    }
    const QString vecchioNome = letti_.value(u"Debr"_s);
    letti_ = correnti;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (const std::optional<int> corrente = principale.erogante()) {
        const QString nome = testo(u"TX"_s, 1);
        if (*corrente == codice) {
            // The captions built from the current employer's name, this one's and those of the windows opened
            // later, take the new name.
            principale.rinominaErogante(codice, nome);
            setWindowTitle(Titolo + principale.nomeErogante());
        } else if (nome != vecchioNome) {
            // Saved while another employer is being picked: that employer's item keeps the selection.
            principale.rinominaErogante(codice, nome);
        }
    }
    return true;
}

void KovfrmAnagErogantiGP::cmdPulsanti_Click(int indice)
{
    switch (indice) {
    case 0:
        if (!cmdPulsanti_[0]->isEnabled())
            break;
        if (Salva())
            CancColor(true);
        break;
    case 1:
        // Typed work is saved or dropped as the user answers; Cancel, or a refused save, keeps the window.
        if (!lasciaLavoro())
            break;
        letti_.clear();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        break;
    case 2: CreazioneErogante(); break;
    case 3:
        if (cmdPulsanti_[3]->isEnabled())
            EliminazioneErogante();
        break;
    case 4:
        if (cmdPulsanti_[4]->isEnabled())
            DuplicazioneErogante();
        break;
    default: break;
    }
}

namespace {

// A free employer code from the new-code picker; 0 when nothing was chosen.
int SceltaNuovoErogante()
{
    frmCerca::Init(1, 0, u"0000"_s);
    return NuovoCodice >= 1 && NuovoCodice <= 999 ? NuovoCodice : 0;
}

} // namespace

void KovfrmAnagErogantiGP::ConcludiOperazione(const std::function<Esito()>& operazione, const QString& errore,
                                              int corrente, const QString& stato, int ripreso)
{
    Esito esito;
    {
        const Clessidra clessidra;
        esito = operazione();
    }
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (!esito) {
        if (esito.errore().numero == OperazioniErogante::ErroreInUso)
            Servizi::messaggi().avviso(esito.descrizione());
        else if (esito.errore().numero == ErrorePresenzeDanneggiate
                 || esito.errore().numero == ErroreArchivioDanneggiatoDetto)
            // The file, the damage and the ways out say it all.
            Servizi::messaggi().errore(esito.descrizione());
        else if (const QString perche = TestoErroreSqlite(esito.errore(), FormaErrore::Descrizione); !perche.isEmpty())
            // The operation's own words, then the file and what happened to it, in one box.
            Servizi::messaggi().errore(errore + u'\n' + perche);
        else
            Servizi::messaggi().errore(errore);
        // Taken back only while its mark can be had now, so that its opening says nothing more: the refusal
        // above has said why it cannot.
        if (ripreso > 0) {
            const PresaErogante presa(static_cast<short>(ripreso), PresaErogante::Modo::Condivisa,
                                      PresaErogante::Attesa::Subito, PresaErogante::Interrotto::Ammesso);
            if (presa.presa())
                principale.impostaErogante(ripreso);
        }
        return;
    }
    RiapriDati();
    if (principale.erogante()) {
        if (const Esito e = principale.aggiornaEroganti(); !e)
            MostraErrore(0, e.errore());
        if (corrente > 0)
            principale.impostaErogante(corrente);
    }
    principale.messaggioStato(stato);
}

KovfrmAnagErogantiGP::EroganteUno KovfrmAnagErogantiGP::EroganteUnoCorrente(const QString& nonEseguita)
{
    // Whether the folder has employer 001 is read from the employers database, not guessed from the picker's
    // list; a folder without it goes on without the switch.
    const auto uno = LeggiErogante(cnErog, 1);
    if (!uno) {
        MostraErrore(0, uno.esito().errore());
        return EroganteUno::Rifiutato;
    }
    if (!uno->has_value())
        return EroganteUno::Assente;
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    principale.impostaErogante(1);
    if (principale.erogante() == 1)
        return EroganteUno::Corrente;
    // Its opening was refused and said why: the program stays on the employer it had.
    Servizi::messaggi().avviso(u"L'erogante 001 non può essere aperto ora: "_s + nonEseguita, windowTitle());
    return EroganteUno::Rifiutato;
}

void KovfrmAnagErogantiGP::CreazioneErogante()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (!principale.erogante() || RifiutaConFinestreDatiAperte(windowTitle()))
        return;
    const int n = SceltaNuovoErogante();
    if (n == 0 || !OperazioniErogante::ConfermaArchiviPresenti(n, windowTitle()) || !ChiediSalvataggio())
        return;
    // What was typed while no employer was shown is for the one made now, as the box of "&Conferma" says.
    const QHash<QString, QString> digitati = codice_->text().toInt() < 1 ? testiCorrenti() : QHash<QString, QString>{};
    // The row as read stays what the window compares with when the switch is refused.
    const QHash<QString, QString> letti = std::exchange(letti_, {});
    if (EroganteUnoCorrente(u"creazione dell'erogante %1 non eseguita."_s.arg(n, 3, 10, QChar(u'0')))
        == EroganteUno::Rifiutato) {
        letti_ = letti;
        return;
    }
    ConcludiOperazione(
        [n] { return OperazioniErogante::CreaErogante(cnErog, n, NomeUtenteWindows(), Servizi::orologio().oggi()); },
        u"Errore nella creazione dell'erogante!"_s, n, u"Creazione codice %1 eseguita"_s.arg(n));
    if (!digitati.isEmpty() && codice_->text().toInt() == n)
        riportaDigitati(digitati);
}

void KovfrmAnagErogantiGP::riportaDigitati(const QHash<QString, QString>& digitati)
{
    // The row as read stays in letti_: what is shown over it are edits.
    QHash<QString, QString> riga = testiCorrenti();
    riga.insert(u"Codice"_s, codice_->text());
    for (auto it = digitati.cbegin(); it != digitati.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            riga.insert(it.key(), it.value());
    mostraRiga(riga);
    CancColor(false);
}

void KovfrmAnagErogantiGP::EliminazioneErogante()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    const QString testoCodice = codice_->text();
    if (!principale.erogante() || testoCodice.isEmpty() || testoCodice == u"1"_s
        || RifiutaConFinestreDatiAperte(windowTitle()))
        return;
    const int c = testoCodice.toInt();
    Servizi::Messaggio domanda;
    domanda.testo = u"Verranno eliminate anche tutte le informazioni correlate.\nSi desidera veramente eseguire "
                    "l'eliminazione?\nNon sarà possibile annullare l'operazione."_s;
    domanda.titolo = windowTitle();
    domanda.pulsanti = Servizi::Pulsanti::SiNo;
    domanda.icona = Servizi::Icona::Domanda;
    domanda.predefinita = Servizi::Risposta::No;
    if (Servizi::messaggi().mostra(domanda) != Servizi::Risposta::Si)
        return;
    // Held before the switch to employer 1, so that a deletion refused because another clerk has it leaves this
    // clerk on it; the switch's boxes wait until it is let go.
    const QString nonEseguita = u"eliminazione dell'erogante %1 non eseguita"_s.arg(c, 3, 10, QChar(u'0'));
    auto presa = std::make_shared<PresaErogante>(PresaErogante::Esclusiva(static_cast<short>(c)));
    if (!presa->presa()) {
        Servizi::messaggi().avviso(presa->perche(u"eliminazione non eseguita"_s));
        return;
    }
    // The employer's edits go with it; employer 1 is current before anything is removed.
    const QHash<QString, QString> letti = std::exchange(letti_, {});
    EroganteUno uno = EroganteUno::Rifiutato;
    QList<Servizi::Messaggio> detti;
    {
        Servizi::MessaggiTrattenuti trattenuti;
        uno = EroganteUnoCorrente(nonEseguita + u'.');
        if (uno == EroganteUno::Rifiutato)
            presa->rilascia();
        detti = trattenuti.prendi();
    }
    for (const Servizi::Messaggio& m : std::as_const(detti))
        Servizi::messaggi().mostra(m);
    if (uno == EroganteUno::Rifiutato) {
        letti_ = letti;
        return;
    }
    // Without employer 001 the program still has it open: it lets go of its connections and its mark first, so
    // that it does not hold what it deletes, and shows no employer meanwhile.
    int ripreso = 0;
    if (EroganteAperto() == c || CodErogConnesso == c) {
        (void)ApriConnessioniERO(0);
        principale.mostraNessunErogante();
        ripreso = c;
    }
    ConcludiOperazione(
        [c, presa] {
            // What the deletion says waits until its hold is let go.
            const Servizi::MessaggiTrattenuti trattenuti;
            const Esito esito = OperazioniErogante::EliminaErogante(cnErog, c);
            // Let go before any box; nothing of a deleted employer stays in the folder.
            if (esito)
                presa->rimuoviAlRilascio();
            presa->rilascia();
            return esito;
        },
        u"Errore nella cancellazione dell'erogante!"_s, uno == EroganteUno::Corrente ? 1 : 0,
        u"Eliminazione codice %1 eseguita"_s.arg(c, 3, 10, QChar(u'0')), ripreso);
}

void KovfrmAnagErogantiGP::DuplicazioneErogante()
{
    const int s = codice_->text().toInt();
    if (!Servizi::finestraPrincipale().erogante() || s < 1 || RifiutaConFinestreDatiAperte(windowTitle()))
        return;
    const int t = SceltaNuovoErogante();
    if (t == 0 || !OperazioniErogante::ConfermaArchiviPresenti(t, windowTitle()) || !ChiediSalvataggio())
        return;
    // What is copied is the row as stored.
    RiapriDati();
    ConcludiOperazione(
        [s, t] {
            return OperazioniErogante::DuplicaErogante(cnErog, s, t, NomeUtenteWindows(), Servizi::orologio().oggi());
        },
        u"Errore nella duplicazione dell'erogante!"_s, t, u"Duplicazione su codice %1 eseguita"_s.arg(t));
}

void KovfrmAnagErogantiGP::cmdTab0_Click(int indice)
{
    if (!Servizi::messaggi().domandaSiNo(u"Si desidera veramente duplicare i dati?"_s, windowTitle()))
        return;
    QList<std::pair<QString, int>> destinazioni;
    const auto copia = [&](const QString& famiglia, int da, int a) {
        // Held to the target's length, the VAT number's 11 too.
        scrivi(famiglia, a, PrimiCaratteri(testo(famiglia, da), TrovaCasella(famiglia, a)->lunghezza));
        destinazioni.append({famiglia, a});
    };
    switch (indice) {
    case 0:
    case 1: {
        // Fiscal seat from the operating seat, legal seat from the fiscal seat.
        const int s = indice;
        copia(u"TX"_s, 5 + s, 6 + s);
        copia(u"TN"_s, 0 + s, 1 + s);
        copia(u"TX"_s, 8 + s, 9 + s);
        copia(u"TM"_s, 1 + s, 2 + s);
        copia(u"TX"_s, 14 + s, 15 + s);
        break;
    }
    case 2: copia(u"CF"_s, 0, 1); break;
    default: break;
    }
    for (const auto& [famiglia, i] : destinazioni)
        casella(famiglia, i)->setColore(ColoriValidazione::ColoreValido);
}

// --- Lookups ------------------------------------------------------------------------------------------------

bool KovfrmAnagErogantiGP::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::MouseButtonDblClick) {
        if (auto* box = qobject_cast<CasellaIO*>(oggetto)) {
            const QString nome = box->objectName();
            const int indice = nome.mid(3, nome.size() - 4).toInt();
            if (box->tipoCampo() == u"TN"_s) {
                TN_DblClick(indice);
                return true;
            }
            if (box->tipoCampo() == u"TX"_s) {
                TX_DblClick(indice);
                return true;
            }
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

void KovfrmAnagErogantiGP::TN_DblClick(int indice)
{
    bool annullato = false;
    scrivi(u"TN"_s, indice,
           TrovaComune(ModoComune::CAP, testo(u"TX"_s, indice + 8), testo(u"TM"_s, indice + 1), testo(u"TN"_s, indice),
                       annullato));
}

void KovfrmAnagErogantiGP::TX_DblClick(int indice)
{
    if (indice >= 14 && indice <= 16) {
        bool annullato = false;
        scrivi(u"TX"_s, indice,
               TrovaComune(ModoComune::Codice, testo(u"TX"_s, indice - 6), testo(u"TM"_s, indice - 13),
                           testo(u"TX"_s, indice), annullato));
        return;
    }
    // The box of the municipality: province, postcode (seats) and code (operating seat only).
    int provincia = -1, cap = -1, codice = -1;
    switch (indice) {
    case 4: provincia = 0; break;
    case 8:
        provincia = 1;
        cap = 0;
        codice = 14;
        break;
    case 9:
        provincia = 2;
        cap = 1;
        break;
    case 10:
        provincia = 3;
        cap = 2;
        break;
    default: return;
    }
    QString c, comune, prov, valoreCap;
    KovFrmTabComuniLista lista(this);
    lista.Init(testo(u"TX"_s, indice), c, comune, prov, valoreCap, true);
    if (c.isEmpty())
        return;
    scrivi(u"TX"_s, indice, comune);
    scrivi(u"TM"_s, provincia, prov);
    if (cap >= 0)
        scrivi(u"TN"_s, cap, valoreCap);
    if (codice >= 0)
        scrivi(u"TX"_s, codice, c);
}

// --- Import layout ----------------------------------------------------------------------------------------------

void KovfrmAnagErogantiGP::OTracciato_Click(int indice) { tracciato_->setText(QString::number(indice)); }

void KovfrmAnagErogantiGP::Tracciato_Change()
{
    if (QAbstractButton* o = oTracciato_->button(OpzioneTracciato(tracciato_->text())))
        o->setChecked(true);
}
