/*
 * Builds and runs a single-instance window that edits one worker at a time. The edited boxes are
 * CF, DT, TM, TN and TX text boxes, a qualification list mirrored by a hidden code box, two check
 * boxes, and a 7-day by 5-column timetable. Boxes are found by object name through testi_:
 * mostraTesti fills them from the texts dati_ read, and testiMostrati collects them back, both for
 * change detection and for writing. Init loads the window once through carica, then Form_Requery
 * shows each worker the picker holds, but only while Attivata is set and no picker restore is
 * running. Timetable boxes recompute their day total and the week total when they are left, and
 * each button reaches its action by index.
 */
#include "masterdata/KovFrmDatiDipendenti.h"

#include "controls/CasellaIO.h"
#include "controls/IOCont.h"
#include "controls/IOSelDip.h"
#include "controls/QuoridMod.h"
#include "data/CodiceFiscale.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/SchedaPercipiente.h"
#include "masterdata/frmCerca.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ColoriValidazione;

// QPointer turns null by itself when the window is deleted on close, so finestra() then builds a
// new one.
QPointer<KovFrmDatiDipendenti> KovFrmDatiDipendenti::istanza_;

namespace {

// The order of this array is the order in which the constructor fills caselle_, and so the order
// CancColor recolours in.
const QString Famiglie[] = {u"CF"_s, u"DT"_s, u"HR"_s, u"TM"_s, u"TN"_s, u"TX"_s};

// nomeCasella("HR", 12) gives "HR(12)". These names are the keys of testi_ and of the text hashes
// exchanged with dati_.
QString nomeCasella(const QString& famiglia, int indice) { return u"%1(%2)"_s.arg(famiglia).arg(indice); }

// Passes the flag to the main window's IOCont when it has one, otherwise to QuoridMod. CancColor
// sets it to true before testing every box and back to false afterwards.
void silenziaValidatore(bool silenzia)
{
    if (auto* validatore = qobject_cast<IOCont*>(Servizi::finestraPrincipale().controlloValidazione()))
        validatore->setVisMsgBoxStop(silenzia);
    else
        QuoridMod::ImpostaVisMsgBoxStop(silenzia);
}

} // namespace

// The window is built lazily. istanza_ is also cleared by Init when loading fails and by scarica,
// so the next call builds afresh.
KovFrmDatiDipendenti* KovFrmDatiDipendenti::finestra()
{
    if (!istanza_)
        istanza_ = new KovFrmDatiDipendenti;
    return istanza_;
}

// A window that has been built but has not finished carica does not count as open.
KovFrmDatiDipendenti* KovFrmDatiDipendenti::aperta()
{
    return istanza_ && istanza_->caricata_ ? istanza_.data() : nullptr;
}

// --- Attributes ------------------------------------------------------------------------------------------------

int KovFrmDatiDipendenti::AttributiCF(int, int attributo) { return attributo == 0 ? 1 : 0; }

// Only index 1, the termination date, has attribute 1 set. Every DT attribute 0 is 0, so neither
// date is required.
int KovFrmDatiDipendenti::AttributiDT(int indice, int attributo)
{
    // The termination date may have a zero day and month; both are dates "dd/mm/yyyy".
    return attributo == 1 && indice == 1 ? 1 : 0;
}

// Each timetable box returns 2 for attribute 2, which the constructor's attributi lambda puts
// third. No timetable box is required.
int KovFrmDatiDipendenti::AttributiHR(int, int attributo) { return attributo == 2 ? 2 : 0; }
// The external code and the reason code are not required and get no further attributes from here.
int KovFrmDatiDipendenti::AttributiTM(int, int) { return 0; }
int KovFrmDatiDipendenti::AttributiTN(int, int) { return 0; }
// Surname and first name are both required; their other attributes are 0.
int KovFrmDatiDipendenti::AttributiTX(int, int attributo) { return attributo == 0 ? 1 : 0; }

// --- Form ------------------------------------------------------------------------------------------------------

KovFrmDatiDipendenti::KovFrmDatiDipendenti()
{
    setObjectName(u"KovFrmDatiDipendenti"_s);
    // Closing deletes the widget, which nulls istanza_ through the QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Dati Generali"_s);
    auto* layout = new QVBoxLayout(this);

    SelDip = new IOSelDip(this);
    SelDip->setObjectName(u"SelDip"_s);
    layout->addWidget(SelDip);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(u"SSTab1"_s);
    layout->addWidget(SSTab1, 1);
    auto* pagina = new QWidget;
    SSTab1->addTab(pagina, u"Dati generali"_s);
    auto* corpo = new QVBoxLayout(pagina);

    using Attr = CasellaIO::Attributi;
    // DT and HR: 1 the zero parts, 2 the date kind or the decimals.
    const auto attributi = [](int (*funzione)(int, int), int indice) {
        // Attributes 0 and 1 become flags and 2 to 4 become numbers. For example, AttributiHR
        // gives {false, false, 2, 0, 0}.
        return Attr{funzione(indice, 0) != 0, funzione(indice, 1) != 0, funzione(indice, 2), funzione(indice, 3),
                    funzione(indice, 4)};
    };
    // Every box made here is registered in testi_ under its object name. This is what lets
    // mostraTesti, testiMostrati and modificata reach it without a separate field.
    const auto casella = [&](const QString& famiglia, int indice, const Attr& a, int lunghezza, QWidget* padre) {
        auto* box = new CasellaIO(famiglia, a, padre);
        box->setObjectName(nomeCasella(famiglia, indice));
        box->setMaxLength(lunghezza);
        testi_.insert(box->objectName(), box);
        return box;
    };

    // Personal data.
    auto* anagrafica = new QGridLayout;
    corpo->addLayout(anagrafica);
    // Each label goes in even grid column c*2 and its box right after it. The buddy lets the
    // label's mnemonic move focus to the box.
    const auto riga = [&](int r, int c, const QString& etichetta, QWidget* box) {
        auto* didascalia = new QLabel(etichetta, pagina);
        didascalia->setBuddy(box);
        anagrafica->addWidget(didascalia, r, c * 2);
        anagrafica->addWidget(box, r, c * 2 + 1);
    };
    // TM, TN and TX count their length in attribute 1 and their range in 2 and 3.
    const auto attributiTesto = [](int (*funzione)(int, int), int indice) {
        // The second flag is always false here, and attributes 1 to 3 shift into the three
        // numbers. For example, AttributiTX(0, n) gives {true, false, 0, 0, 0}.
        return Attr{funzione(indice, 0) != 0, false, funzione(indice, 1), funzione(indice, 2), funzione(indice, 3)};
    };
    riga(0, 0, u"Cognome"_s, casella(u"TX"_s, 0, attributiTesto(&AttributiTX, 0), 40, pagina));
    riga(0, 1, u"Nome"_s, casella(u"TX"_s, 1, attributiTesto(&AttributiTX, 1), 40, pagina));
    CasellaIO* codiceFiscale = casella(u"CF"_s, 0, attributiTesto(&AttributiCF, 0), 16, pagina);
    // A code copied in groups or in small letters is the same code.
    codiceFiscale->setForma(&FormaCodiceFiscale, 16);
    riga(1, 0, u"Codice fiscale"_s, codiceFiscale);
    riga(1, 1, u"Cod. Esterno"_s, casella(u"TM"_s, 0, attributiTesto(&AttributiTM, 0), 15, pagina));
    riga(2, 0, u"Data assunzione"_s, casella(u"DT"_s, 0, attributi(&AttributiDT, 0), 10, pagina));
    riga(2, 1, u"Data cessazione"_s, casella(u"DT"_s, 1, attributi(&AttributiDT, 1), 10, pagina));
    // Each list item carries its qualification code as item data, which qualificaCambiata looks up
    // with findData.
    CTab0 = new QComboBox(pagina);
    CTab0->setObjectName(u"CTab(0)"_s);
    CTab0->setEditable(false);
    riga(3, 0, u"Qualifica"_s, CTab0);
    // This hidden box is in testi_, so it is the one that actually carries the qualification code
    // in and out of dati_; the visible list only mirrors it.
    CTabC0 = new QLineEdit(pagina);
    CTabC0->setObjectName(u"CTabC(0)"_s);
    CTabC0->setVisible(false);
    testi_.insert(CTabC0->objectName(), CTabC0);
    // This hidden box is not in testi_. mostraDipendente fills it with the shown worker's code,
    // and Conferma, Elimina and aggiornaElimina read it back.
    Codice = new QLineEdit(pagina);
    Codice->setObjectName(u"Codice"_s);
    Codice->setVisible(false);
    // Text changes in the hidden code move the list. A user choice in the list writes the code
    // back, and sincronizzaQualifica_ stops that write from echoing back into qualificaCambiata.
    connect(CTabC0, &QLineEdit::textChanged, this, &KovFrmDatiDipendenti::qualificaCambiata);
    connect(CTab0, &QComboBox::activated, this, &KovFrmDatiDipendenti::qualificaScelta);

    // The weekly timetable.
    auto* orario = new QGroupBox(u"ORARIO SETTIMANALE"_s, pagina);
    orario->setObjectName(u"FrameOrario"_s);
    corpo->addWidget(orario);
    auto* griglia = new QGridLayout(orario);
    const QString colonne[] = {u"Inizio"_s, u"Fine"_s, u"Inizio"_s, u"Fine"_s, u"Totale"_s};
    for (int c = 0; c < 5; ++c)
        griglia->addWidget(new QLabel(colonne[c], orario), 0, c + 1, Qt::AlignCenter);
    const QString didascalieOrario[] = {u"Inizio 1° turno"_s, u"Fine 1° turno"_s, u"Inizio 2° turno"_s,
                                        u"Fine 2° turno"_s, u"Totale"_s};
    const QString giorni[] = {u"Lunedì"_s,  u"Martedì"_s, u"Mercoledì"_s, u"Giovedì"_s,
                              u"Venerdì"_s, u"Sabato"_s,  u"Domenica"_s};
    // HR[0] keeps the timetable indices 1-based. It is hidden and removed from testi_, so it is
    // never loaded or saved, but findChild below still adds it to caselle_.
    HR[0] = casella(u"HR"_s, 0, attributi(&AttributiHR, 0), 5, orario);
    HR[0]->setVisible(false);
    testi_.remove(HR[0]->objectName());
    for (int g = 1; g <= 7; ++g) {
        griglia->addWidget(new QLabel(giorni[g - 1], orario), g, 0);
        for (int c = 0; c < 5; ++c) {
            // Column c holds days 1 to 7 at offset 7*c: first-shift starts are 1 to 7, first-shift
            // ends 8 to 14, second-shift starts 15 to 21, second-shift ends 22 to 28, and day
            // totals 29 to 35. For example, Wednesday (g=3), second-shift start (c=2) is 3 + 14 =
            // 17.
            const int i = g + 7 * c;
            HR[i] = casella(u"HR"_s, i, attributi(&AttributiHR, i), 5, orario);
            // The headings repeat over the two shifts: the messages name the day and the shift.
            HR[i]->setDidascalia(giorni[g - 1] + u" - "_s + didascalieOrario[c]);
            // The filter selects the whole text on focus; see eventFilter.
            HR[i]->installEventFilter(this);
            // Each box from 1 to 35 reports its own index when validated. HR[36] is never
            // connected.
            connect(HR[i], &CasellaIO::validata, this, [this, i] { orarioLasciato(i); });
            griglia->addWidget(HR[i], g, c + 1);
        }
        // Only days from Tuesday on get a copy button. Its index is g-1, so Tuesday's button is
        // cmdTab0[1] and Sunday's is cmdTab0[6].
        if (g > 1) {
            const QString suggerimento = u"Copia i dati presenti nelle caselle del giorno precedente"_s;
            auto* copia = new QPushButton(orario);
            copia->setObjectName(u"cmdTab0(%1)"_s.arg(g - 1));
            copia->setToolTip(suggerimento);
            copia->setFixedWidth(20);
            auto* etichetta = new QLabel(u"Come "_s + giorni[g - 2].toLower(), orario);
            etichetta->setToolTip(suggerimento);
            etichetta->setAutoFillBackground(true);
            QPalette p = etichetta->palette();
            p.setColor(QPalette::Window, QColor(0xC0, 0xE0, 0xFF));
            etichetta->setPalette(p);
            griglia->addWidget(copia, g, 6);
            griglia->addWidget(etichetta, g, 7);
            cmdTab0[g - 1] = copia;
        }
        // The clear buttons take indices 7 to 13, with Monday's at 7. cmdTab0[0] stays null, which
        // is why the loop below starts at 1.
        auto* azzera = new QPushButton(u"x"_s, orario);
        azzera->setObjectName(u"cmdTab0(%1)"_s.arg(g + 6));
        azzera->setToolTip(u"Cancella gli orari del giorno"_s);
        azzera->setFixedWidth(20);
        griglia->addWidget(azzera, g, 8);
        cmdTab0[g + 6] = azzera;
    }
    for (int i = 1; i <= 13; ++i)
        connect(cmdTab0[i], &QPushButton::clicked, this, [this, i] { cmdTab0_Click(i); });
    // The week total is computed only, yet it is in testi_, so it is loaded and saved like the
    // other boxes.
    HR[36] = casella(u"HR"_s, 36, attributi(&AttributiHR, 36), 5, orario);
    HR[36]->setEnabled(false);
    HR[36]->setReadOnly(true);
    griglia->addWidget(new QLabel(u"Totale settimanale"_s, orario), 8, 4, Qt::AlignRight);
    griglia->addWidget(HR[36], 8, 5);

    auto* sotto = new QGridLayout;
    corpo->addLayout(sotto);
    auto* etichettaCausale = new QLabel(u"Codice causale "_s, orario);
    sotto->addWidget(etichettaCausale, 0, 0);
    CasellaIO* causale = casella(u"TN"_s, 0, attributiTesto(&AttributiTN, 0), 2, pagina);
    etichettaCausale->setBuddy(causale);
    sotto->addWidget(causale, 0, 1);
    // The check boxes are not in testi_. mostraTesti and testiMostrati exchange them as "1" or "0"
    // under the key "Check1(i)".
    Check1[0] = new QCheckBox(u"Comprendi festivi"_s, pagina);
    Check1[1] = new QCheckBox(u"Lavoratore a domicilio"_s, pagina);
    for (int i = 0; i < 2; ++i) {
        Check1[i]->setObjectName(u"Check1(%1)"_s.arg(i));
        sotto->addWidget(Check1[i], 1, i);
    }
    corpo->addStretch();

    // The recolouring order: CF, DT, HR, TM, TN, TX, each by index.
    for (const QString& famiglia : Famiglie)
        for (int i = 0; i <= 36; ++i)
            if (auto* box = findChild<CasellaIO*>(nomeCasella(famiglia, i)))
                caselle_ << box;

    // The button bar along the bottom edge; "Azzera tutti gli orari" and "Copia su altri percipienti" belong to
    // the timetable.
    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const QString titoli[6] = {u"&Conferma"_s,
                               u"C&hiudi"_s,
                               u"&Nuovo"_s,
                               u"&Elimina"_s,
                               u"Azzera tutti gli orari"_s,
                               u"Copia su altri percipienti"_s};
    for (int i = 0; i < 6; ++i) {
        // Buttons 0 to 3 go into the bottom bar. Buttons 4 and 5 are made children of the
        // timetable frame and placed in its grid below.
        auto* pulsante = new QPushButton(titoli[i], i < 4 ? barra : static_cast<QWidget*>(orario));
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        // Every button reaches cmdPulsanti_Click with its own index, so the order of titoli
        // decides which action each title triggers.
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        cmdPulsanti[i] = pulsante;
        if (i < 4)
            pulsanti->addWidget(pulsante);
    }
    cmdPulsanti[4]->setToolTip(u"Cancella il contenuto di tutte le celle di orario"_s);
    cmdPulsanti[5]->setToolTip(u"Copia la tabella oraria su altri percipienti a scelta"_s);
    // Row 9 sits under the week total in row 8. "Azzera" spans columns 1 to 3 and "Copia" spans
    // columns 4 to 7.
    griglia->addWidget(cmdPulsanti[4], 9, 1, 1, 3);
    griglia->addWidget(cmdPulsanti[5], 9, 4, 1, 4);
    pulsanti->addStretch();
    layout->addWidget(barra);
}

void KovFrmDatiDipendenti::Init(qint32 codice)
{
    // This is stored before loading because carica reads it to preselect the worker.
    preseleziona_ = codice;
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    if (!caricata_) {
        // A worker list that could not be read opens no window: nothing typed in it could be saved. The next
        // click makes a window of its own.
        if (!carica()) {
            // Setting scaricata_ keeps scarica from unlocking a lock that ApriFinestraDati never
            // took, and clearing istanza_ lets finestra() build a new window.
            scaricata_ = true;
            if (istanza_ == this)
                istanza_ = nullptr;
            deleteLater();
            return;
        }
        caricata_ = true;
        // Inside the main window's MDI area, the window becomes a maximized sub-window that reruns
        // attivazione each time it is about to be activated. Without that area it is shown as a
        // plain top-level widget.
        if (principale.areaFinestre()) {
            QMdiSubWindow* sub = principale.mostraFiglia(this);
            // No control box: the user leaves through "C&hiudi".
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            sub->showMaximized();
            connect(sub, &QMdiSubWindow::aboutToActivate, this, &KovFrmDatiDipendenti::attivazione);
        } else {
            show();
        }
        attivazione();
        return;
    }
    // On later calls the window is only brought forward; nothing is reloaded.
    if (QMdiArea* area = principale.areaFinestre())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            area->setActiveSubWindow(sub);
    show();
}

bool KovFrmDatiDipendenti::carica()
{
    // The first pick calls Form_Requery, which waits for the activation. The workers' dates and codes in the 05 are
    // read before the window opens: it does not show a worker without them.
    const int erogante = Servizi::finestraPrincipale().erogante().value_or(0);
    // The picker is initialised and the 05 dates and codes are read inside the callback. If either
    // fails, its Esito makes PercipientiLetti fail and the window is not opened.
    if (!PercipientiLetti(erogante, [this, erogante] {
            if (Esito e = SelDip->Init(cnARC04, this, false); !e)
                return e;
            return LettoDal05(erogante, LeggiDateECodici);
        }))
        return false;
    // The same BloccoFinestra is passed to ChiudiFinestraDati in scarica, so the lock taken here
    // is released there.
    ApriFinestraDati(BloccoFinestra{.erogante = true, .selettori = false, .menu = true, .finestra = this});
    CaricaQualifiche();
    SSTab1->setCurrentIndex(0);
    setWindowTitle(u"Dati generali "_s + Servizi::finestraPrincipale().titoloErogante());
    // If this connection did not open, mostraDipendente passes an empty path for the 05.
    cn05_ = GetADOcn(PathARC05, PasswordDatabase());
    RiapriDati();
    // Attivata is raised before attivazione runs because Form_Requery returns while it is false.
    // With it set, the preselected worker is shown as soon as the picker moves to him.
    if (dati_.codice() >= 1 && preseleziona_ >= 1) {
        Attivata = true;
        SelDip->setCodDipendente(preseleziona_);
    }
    return true;
}

void KovFrmDatiDipendenti::RiapriDati()
{
    // The picker's worker, or the first one when the picker has none.
    qint32 codice = SelDip->CodDipendente();
    // The picker holds no worker, so the first worker in the 04 is shown. If that read fails, the
    // boxes are left unchanged and the error is shown.
    if (codice < 1) {
        const auto primo = DatiDipendente::PrimoDipendente(cnARC04);
        if (!primo) {
            MostraErrore(0, primo.esito().errore());
            return;
        }
        codice = *primo;
    }
    mostraDipendente(codice);
}

void KovFrmDatiDipendenti::mostraDipendente(qint32 codice)
{
    // The 05 path is passed only while cn05_ is open.
    const auto letto = dati_.carica(cnARC04, cn05_.aperta() ? PathARC05 : QString(), codice);
    if (!letto) {
        // After a failed read, dati_ is emptied, so the mostraTesti below blanks every box and
        // modificata reports nothing until a worker is read.
        dati_.svuota();
        MostraErrore(0, letto.esito().errore());
    }
    mostraTesti(dati_.letti());
    // A code of 0 or less leaves the hidden code empty, which makes aggiornaElimina enable
    // "Elimina".
    Codice->setText(dati_.codice() > 0 ? QString::number(dati_.codice()) : QString());
}

void KovFrmDatiDipendenti::mostraTesti(const QHash<QString, QString>& testi)
{
    // A key missing from the hash gives an empty QString, so every box absent from what was read
    // is blanked.
    for (auto it = testi_.constBegin(); it != testi_.constEnd(); ++it)
        it.value()->setText(testi.value(it.key()));
    for (int i = 0; i < 2; ++i)
        Check1[i]->setChecked(testi.value(u"Check1(%1)"_s.arg(i)) == u"1"_s);
}

QHash<QString, QString> KovFrmDatiDipendenti::testiMostrati() const
{
    QHash<QString, QString> testi;
    for (auto it = testi_.constBegin(); it != testi_.constEnd(); ++it)
        testi.insert(it.key(), it.value()->text());
    for (int i = 0; i < 2; ++i)
        testi.insert(u"Check1(%1)"_s.arg(i), Check1[i]->isChecked() ? u"1"_s : u"0"_s);
    return testi;
}

// Without a worker there is nothing to lose. Only keys that dati_ actually read are compared: for
// example, if "TX(0)" was read as "Rossi" and the box shows "Rossi ", the window is modified.
bool KovFrmDatiDipendenti::modificata() const
{
    if (dati_.codice() < 1)
        return false;
    const QHash<QString, QString> mostrati = testiMostrati();
    for (auto it = mostrati.constBegin(); it != mostrati.constEnd(); ++it)
        if (dati_.letti().contains(it.key()) && dati_.letti().value(it.key()) != *it)
            return true;
    return false;
}

bool KovFrmDatiDipendenti::lasciaModifiche()
{
    // With no changes the user is not asked. Otherwise ConsentiAbbandono decides, and it gets
    // Conferma as the way to save.
    return !modificata() || ConsentiAbbandono(windowTitle(), [this] { return Conferma(); });
}

void KovFrmDatiDipendenti::scegliSenzaMostrare(qint32 codice)
{
    // The flag makes Form_Requery return at once if the picker's change calls it.
    ripristinaScelta_ = true;
    SelDip->setCodDipendente(codice);
    ripristinaScelta_ = false;
}

void KovFrmDatiDipendenti::Form_Requery()
{
    const qint32 codice = SelDip->CodDipendente();
    // Form_Requery does nothing in three cases: the picker is empty, the window is not yet active,
    // or a restore is running.
    if (codice == 0 || !Attivata || ripristinaScelta_)
        return;
    // The worker shown is not dropped unasked. While the user answers, and while his texts are saved (which
    // renames his entry in the picker), the picker holds him; Cancel, or a refused save, leaves it so.
    if (modificata()) {
        // The picker goes back to the worker whose texts are on screen, so a refused question or a
        // failed save leaves the picker and the boxes in step.
        scegliSenzaMostrare(dati_.codice());
        if (!lasciaModifiche())
            return;
        // The user dropped or saved the changes, so the picker moves again to the worker that was
        // asked for.
        scegliSenzaMostrare(codice);
    }
    const Clessidra clessidra;
    mostraDipendente(codice);
    CancColor();
    aggiornaElimina();
}

// Worker code 1 cannot be deleted. An empty code also enables the button, because only the exact
// text "1" disables it.
void KovFrmDatiDipendenti::aggiornaElimina() { cmdPulsanti[3]->setEnabled(Codice->text() != u"1"_s); }

void KovFrmDatiDipendenti::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // Before the first load completes, caricata_ is false and Init runs attivazione itself.
    if (caricata_)
        attivazione();
}

void KovFrmDatiDipendenti::attivazione()
{
    Attivata = true;
    CancColor();
    aggiornaElimina();
}

void KovFrmDatiDipendenti::closeEvent(QCloseEvent* evento)
{
    // Nothing is asked here. Questions about changes happen in chiudi before close is called.
    scarica();
    evento->accept();
}

void KovFrmDatiDipendenti::scarica()
{
    // scarica can be reached both by close and by the failed load in Init; this guard runs its
    // body once.
    if (scaricata_)
        return;
    scaricata_ = true;
    if (istanza_ == this)
        istanza_ = nullptr;
    ChiudiFinestraDati(BloccoFinestra{.erogante = true, .selettori = false, .menu = true, .finestra = this});
    cn05_.chiudi();
    cn05_ = Connessione();
    // With Attivata false, Form_Requery ignores any further change in the picker.
    Attivata = false;
}

void KovFrmDatiDipendenti::CancColor()
{
    silenziaValidatore(true);
    for (CasellaIO* box : std::as_const(caselle_)) {
        QString testo = box->text();
        const CasellaIO::Attributi& a = box->attributi();
        // Timetable boxes are tested under the type "ND" rather than their own family name.
        const QString tipo = box->tipoCampo() == u"HR"_s ? u"ND"_s : box->tipoCampo();
        const Vb::Colore colore = IOCont::TestColor(tipo, testo, a.obb, a.speciale, a.tipo, a.mn, a.mx);
        // A valid value takes the window background, so only a colour other than valid stands out.
        box->setColore(colore == ColoreValido ? ColoreSfondoFinestra : colore);
    }
    silenziaValidatore(false);
}

void KovFrmDatiDipendenti::CaricaQualifiche()
{
    CTab0->clear();
    // This item stays even when the qualifications cannot be read, so code 0 always has a matching
    // entry.
    CTab0->addItem(u"0 - Non Specificata"_s, 0);
    const auto voci = LeggiQualifiche(cnARC04);
    if (!voci) {
        MostraErrore(0, voci.esito().errore());
        return;
    }
    for (const VoceQualifica& v : *voci)
        CTab0->addItem(v.testo, v.codice);
}

void KovFrmDatiDipendenti::qualificaCambiata()
{
    if (sincronizzaQualifica_)
        return;
    // The entry of the code DP133 holds; a code with no entry leaves the list as it was.
    const int voce = CTab0->findData(CodiceQualifica(CTabC0->text()));
    // findData returns -1 for a code with no item, and the list is then left unchanged.
    if (voce >= 0)
        CTab0->setCurrentIndex(voce);
}

void KovFrmDatiDipendenti::qualificaScelta(int voce)
{
    const int codice = CTab0->itemData(voce).toInt();
    sincronizzaQualifica_ = true;
    // Code 0 ("Non Specificata") writes empty text; for example, choosing the item with data 12
    // writes "12".
    CTabC0->setText(codice == 0 ? QString() : QString::number(codice));
    sincronizzaQualifica_ = false;
}

// --- Buttons ---------------------------------------------------------------------------------------------------

void KovFrmDatiDipendenti::cmdPulsanti_Click(int Index)
{
    switch (Index) {
    case 0: Conferma(); break;
    case 1: chiudi(); break;
    case 2: Nuovo(); break;
    case 3: Elimina(); break;
    case 4:
        // All 37 boxes are cleared, including HR[0] and the week total, so no total needs
        // recomputing.
        for (CasellaIO* box : HR)
            box->clear();
        break;
    case 5: CopiaOrari(); break;
    default: break;
    }
}

void KovFrmDatiDipendenti::chiudi()
{
    if (!lasciaModifiche())
        return;
    // Once the user has allowed leaving, the read texts are put back, so modificata, and with it
    // lavoroNonSalvato, reports nothing from here on.
    mostraTesti(dati_.letti());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool KovFrmDatiDipendenti::Conferma()
{
    if (dati_.codice() < 1)
        return false;
    // A value a box refused is never stored.
    if (CasellaIO::PrimaRifiutata(this))
        return false;
    if (!ScritturaConsentita(this, windowTitle()))
        return false;
    // The destination reason of the timetable must be one of the employer's reasons.
    const QString causale = testi_.value(u"TN(0)"_s)->text().trimmed();
    // Vb::Val gives 0 for an empty or zero reason, and in that case no lookup is made.
    if (Vb::Val(causale) != 0) {
        const auto esiste = CausaleEsistente(cnARC04, static_cast<qint64>(Vb::Val(causale)));
        if (!esiste) {
            MostraErrore(0, esiste.esito().errore());
            return false;
        }
        if (!*esiste) {
            Servizi::messaggi().avviso(u"Causale %1 non presente nella tabella causali!"_s.arg(causale), windowTitle());
            return false;
        }
    }
    const QString cf = testi_.value(u"CF(0)"_s)->text();
    if (!cf.isEmpty()) {
        // The worker shown, whom the picker may have left already.
        const qint32 altro = TestaPresenzaCodFisc(dati_.codice(), cf);
        if (altro >= 0) {
            Servizi::Messaggio domanda;
            domanda.testo = u"Il codice fiscale relativo al percipiente è già presente in archivio,\nassegnato al "
                            "percipiente n. "_s
                            + Vb::Format(altro, u"00000"_s) + u"\n\nSi desidera salvare ugualmente?"_s;
            domanda.pulsanti = Servizi::Pulsanti::SiNo;
            domanda.icona = Servizi::Icona::Avviso;
            domanda.predefinita = Servizi::Risposta::Si;
            if (Servizi::messaggi().mostra(domanda) != Servizi::Risposta::Si)
                return false;
        }
    }
    // This is read before the write, from the hidden box mostraDipendente filled.
    const qint32 codice = Codice->text().toInt();
    const Clessidra clessidra;
    // true together with the user name and today's date stamps the write; CopiaOrari writes
    // without these.
    const auto scritto = dati_.scrivi(PathARC04, PathARC05, testiMostrati(), true, Servizi::desktop().nomeUtente(),
                                      Servizi::orologio().oggi());
    if (!scritto) {
        MostraErrore(0, scritto.esito().errore());
        return false;
    }
    // Another user's newer save kept: the edits stay in the boxes, unsaved.
    if (!*scritto)
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    const QString cognome = testi_.value(u"TX(0)"_s)->text(), nome = testi_.value(u"TX(1)"_s)->text();
    // When the picker's entry does not read "Surname Name - 00042", for example, it is rebuilt
    // from the saved names.
    if (SelDip->Dipendente() != cognome + u' ' + nome + u" - "_s + Vb::Format(codice, u"00000"_s))
        SelDip->AggDip(codice, cognome, nome);
    CancColor();
    return true;
}

void KovFrmDatiDipendenti::Nuovo()
{
    // The new worker takes the place of the one shown: his texts are not dropped unasked.
    if (!lasciaModifiche() || !ScritturaConsentita(this, windowTitle()))
        return;
    // The user has already allowed leaving, so the read texts are put back, and the Form_Requery
    // below then finds nothing modified and asks nothing.
    mostraTesti(dati_.letti());
    // The callback opens frmCerca in mode 2 and returns NuovoCodice. A result below 1 means no
    // worker was created.
    const qint64 codice = CreazioneDipendente([] {
        frmCerca::Init(2, 0, u"0000"_s);
        return static_cast<qint64>(NuovoCodice);
    });
    if (codice < 1)
        return;
    const Clessidra clessidra;
    if (const Esito e = SelDip->AggiornaLista(cnARC04, false, 2); !e)
        MostraErrore(0, e.errore());
    SelDip->setCodDipendente(static_cast<int>(codice));
    // This is called explicitly after the picker moves, so the new worker is shown and recoloured.
    Form_Requery();
}

void KovFrmDatiDipendenti::Elimina()
{
    // Until the user says yes nothing on screen changes: No keeps the typed texts and their colours.
    if (!ScritturaConsentita(this, windowTitle()) || !CancellazioneDipendente(Codice->text().toInt(), windowTitle()))
        return;
    // The worker is gone: his texts are not asked about.
    mostraTesti(dati_.letti());
    const Clessidra clessidra;
    if (const Esito e = SelDip->AggiornaLista(cnARC04, false, 2); !e)
        MostraErrore(0, e.errore());
    // Worker 1, which can never be deleted, is shown next.
    SelDip->setCodDipendente(1);
    Form_Requery();
}

// --- Timetable -------------------------------------------------------------------------------------------------

bool KovFrmDatiDipendenti::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<CasellaIO*>(oggetto)) {
            // The selection is posted for after the focus event has been handled, and it is
            // skipped if the box has lost focus by then.
            QTimer::singleShot(0, box, [box] {
                if (box->hasFocus())
                    box->selectAll();
            });
        }
    // The base result is returned, so the focus event still reaches the box.
    return QWidget::eventFilter(oggetto, evento);
}

void KovFrmDatiDipendenti::orarioLasciato(int indice)
{
    CasellaIO* box = HR[indice];
    // A box already coloured invalid is neither checked again nor totalled.
    if (box->colore() == ColoreNonValido)
        return;
    // Against what this box held when the user entered it: a save judges boxes the focus has long left.
    const bool digitato = box->text() != box->testoAllIngresso();
    // A day total computed from two shifts may pass 23,59; one typed may not.
    const bool limitato = indice <= 28 || (indice <= 35 && digitato);
    if (limitato && !OrarioSettimanale::OraValida(box->text())) {
        box->rifiuta();
        return;
    }
    if (!digitato)
        return;
    // This finds the day of a shift box: for example, 17 gives (17-1)%7+1 = 3, Wednesday.
    if (indice <= 28)
        CalcolaTotaliOrario((indice - 1) % 7 + 1, 0);
    // Any change from 1 to 35, day totals included, refreshes the week total.
    if (indice <= 35)
        CalcolaTotaliOrario(1, 1);
}

void KovFrmDatiDipendenti::CalcolaTotaliOrario(int giorno, int modo)
{
    if (modo == 0) {
        // For example, day 3 sums HR[3], HR[10], HR[17] and HR[24] into HR[31].
        HR[giorno + 28]->setText(OrarioSettimanale::TotaleGiorno(HR[giorno]->text(), HR[giorno + 7]->text(),
                                                                 HR[giorno + 14]->text(), HR[giorno + 21]->text()));
        return;
    }
    // In mode 1, giorno is not used; HR[29] to HR[35] are summed into HR[36].
    QStringList totali;
    for (int i = 29; i <= 35; ++i)
        totali << HR[i]->text();
    HR[36]->setText(OrarioSettimanale::TotaleSettimana(totali));
}

void KovFrmDatiDipendenti::cmdTab0_Click(int Index)
{
    if (Index >= 1 && Index <= 6) {
        // For example, Index 1 copies Monday onto Tuesday: HR[1] to HR[2], HR[8] to HR[9], and so
        // on through the day total HR[29] to HR[30].
        const int g = Index + 1;
        for (int c = 0; c < 5; ++c)
            HR[g + 7 * c]->setText(HR[g - 1 + 7 * c]->text());
        // The copied day total is taken as it stands, so only the week total is recomputed.
        CalcolaTotaliOrario(g, 1);
    } else if (Index >= 7 && Index <= 13) {
        // For example, Index 7 clears Monday (g=1), boxes 1, 8, 15, 22 and 29.
        const int g = Index - 6;
        for (int c = 0; c < 5; ++c)
            HR[g + 7 * c]->clear();
        CalcolaTotaliOrario(g, 1);
    }
}

void KovFrmDatiDipendenti::CopiaOrari()
{
    // The shown worker's texts are saved with the copy.
    if (CasellaIO::PrimaRifiutata(this))
        return;
    QString elenco;
    short ufficiale = 0;
    qint32 inizio = 0, fine = 0;
    QDate data;
    bool compressa = false, layout = false;
    // KovFrmSelDip in mode 3 fills elenco with the chosen workers. An empty list means the user
    // chose no one.
    KovFrmSelDip::istanza().Init(3, elenco, ufficiale, inizio, data, false, fine, compressa, layout);
    if (elenco.isEmpty())
        return;
    const Clessidra clessidra;
    // A box that is not a number stops the copy before anything is written.
    if (const Esito e = OrarioSettimanale::VerificaTabella(tabellaMostrata()); !e) {
        erroreDuplica(e);
        return;
    }
    // Without a worker on screen, nothing is saved before the copy.
    if (dati_.codice() >= 1) {
        // The shown worker's edits first, without the audit stamp.
        const auto scritto = dati_.scrivi(PathARC04, PathARC05, testiMostrati(), false, QString(), QDate());
        if (!scritto) {
            MostraErrore(0, scritto.esito().errore());
            return;
        }
        // If the write was refused because a newer save by another user was kept, the copy does
        // not run.
        if (!*scritto)
            return;
    }
    if (!DuplicaTabellaOraria(elenco))
        return;
    // The picker's worker is kept across the list refresh and shown again afterwards.
    const int codice = SelDip->CodDipendente();
    if (const Esito e = SelDip->AggiornaLista(cnARC04, false, 2); !e) {
        MostraErrore(0, e.errore());
        return;
    }
    SelDip->setCodDipendente(codice);
    Form_Requery();
    Servizi::finestraPrincipale().messaggioStato(u"Duplicazione tabella eseguita."_s);
}

OrarioSettimanale::Tabella KovFrmDatiDipendenti::tabellaMostrata() const
{
    OrarioSettimanale::Tabella tabella;
    // orari holds HR[1] to HR[36] in index order: the four shift columns, then the seven day
    // totals, then the week total.
    for (int i = 1; i <= 36; ++i)
        tabella.orari << HR[i]->text();
    tabella.causale = testi_.value(u"TN(0)"_s)->text();
    // Only "Comprendi festivi" goes into the table; the home-worker check box does not.
    tabella.festivi = Check1[0]->isChecked();
    return tabella;
}

void KovFrmDatiDipendenti::erroreDuplica(const Esito& esito)
{
    // A busy archive gets the standard error box. Any other failure gets a plain message with the
    // error number and its description.
    if (ArchivioOccupato(esito.errore())) {
        MostraErrore(0, esito.errore());
        return;
    }
    Servizi::messaggi().semplice(
        u"Error %1 (%2) in procedure DuplicaTabellaOraria of Form KovFrmDatiDipendenti"_s.arg(esito.errore().numero)
            .arg(TestoErroreSqlite(esito.errore(), FormaErrore::Descrizione)));
}

bool KovFrmDatiDipendenti::DuplicaTabellaOraria(const QString& elenco)
{
    const Clessidra clessidra;
    // The copy is stamped with the user name and today's date.
    const Esito e = OrarioSettimanale::DuplicaTabellaOraria(
        cnARC04, elenco, tabellaMostrata(), Servizi::desktop().nomeUtente(), Servizi::orologio().oggi());
    if (!e) {
        erroreDuplica(e);
        return false;
    }
    return true;
}
