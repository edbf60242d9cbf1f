/*
 * A single-instance MDI form for reinitialising the archives of selected employers. IOSelezione
 * supplies the employer list and the percorso list. A grid of check boxes chooses which tables to
 * reset, and a progress bar tracks the run. Mostra creates or reactivates the form and calls
 * Form_Load, which enables the boxes allowed by the edition and loads the selector. Esegui
 * confirms the run and sets inCorso_, which holds off Chiudi and the close event. It then hands
 * the box states to InizializzazioneArchivi::Esegui and reports refused or failed employers.
 */
#include "schema/Inizializza.h"

#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace Servizi;

// QPointer clears itself when the form is deleted on close (WA_DeleteOnClose), so the next Mostra
// builds a new form.
QPointer<Inizializza> Inizializza::istanza_;

namespace {
// Object names in the form "C1(3)" or "cmdPulsanti(0)".
QString nome(const QString& base, int indice) { return u"%1(%2)"_s.arg(base).arg(indice); }
} // namespace

Inizializza::Inizializza()
{
    setObjectName(u"Inizializza"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Inizializzazione Archivi"_s);

    auto* layout = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;
    layout->addLayout(corpo, 1);

    IOSel = new IOSelezione(this);
    IOSel->setObjectName(u"IOSel"_s);
    IOSel->setMinimumSize(249, 313);
    corpo->addWidget(IOSel);

    Frame1 = new QGroupBox(u"Selezione tabelle da inizializzare"_s, this);
    Frame1->setObjectName(u"Frame1"_s);
    QFont carattere(u"Arial"_s);
    carattere.setPointSizeF(8.25);
    carattere.setItalic(true);
    Frame1->setFont(carattere);
    Frame1->setStyleSheet(u"QGroupBox { color: blue; }"_s);
    auto* griglia = new QGridLayout(Frame1);
    const QStringList& didascalie = InizializzazioneArchivi::Didascalie();
    for (int i = 0; i < InizializzazioneArchivi::NumeroCaselle; ++i) {
        C1[i] = new QCheckBox(didascalie.at(i), Frame1);
        C1[i]->setObjectName(nome(u"C1"_s, i));
        QFont diritto = C1[i]->font();
        diritto.setItalic(false);
        C1[i]->setFont(diritto);
        C1[i]->setStyleSheet(u"color: black;"_s);
        // Only a user's click ties the boxes together, as the click event does.
        connect(C1[i], &QCheckBox::clicked, this, [this, i] { C1_Click(i); });
        // Fifteen boxes per column: box 17 lands at row 2, column 1.
        griglia->addWidget(C1[i], i % 15, i / 15);
    }
    corpo->addWidget(Frame1, 1);

    lblPB1 = new QLabel(u"Inizializzazione in corso..."_s, this);
    lblPB1->setObjectName(u"lblPB1"_s);
    lblPB1->setStyleSheet(u"color: white; background-color: blue;"_s);
    lblPB1->hide();
    layout->addWidget(lblPB1);
    PB1 = new QProgressBar(this);
    PB1->setObjectName(u"PB1"_s);
    PB1->hide();
    layout->addWidget(PB1);

    auto* barra = new QHBoxLayout;
    barra->addStretch();
    const QString testi[2] = {u"&Inizializza"_s, u"C&hiudi"_s};
    for (int i = 0; i < 2; ++i) {
        cmdPulsanti[i] = new QPushButton(testi[i], this);
        cmdPulsanti[i]->setObjectName(nome(u"cmdPulsanti"_s, i));
        connect(cmdPulsanti[i], &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        barra->addWidget(cmdPulsanti[i]);
    }
    layout->addLayout(barra);
}

Inizializza* Inizializza::Mostra()
{
    if (!istanza_) {
        istanza_ = new Inizializza;
        // Form_Load runs once per instance. Later calls only bring the existing form forward.
        istanza_->Form_Load();
    }
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    // A form already inside a subwindow is only activated. Without an MDI area the form is shown
    // as a top-level window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(istanza_->parentWidget())) {
        if (QMdiArea* area = principale.areaFinestre())
            area->setActiveSubWindow(sub);
    } else if (principale.areaFinestre()) {
        QMdiSubWindow* sub = principale.mostraFiglia(istanza_);
        // No control box: the window closes through "C&hiudi".
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->showMaximized();
        return istanza_;
    }
    istanza_->show();
    return istanza_;
}

void Inizializza::Form_Load()
{
    const bool ridotta = EdizioneRidotta(QCoreApplication::applicationName());
    for (int i = 0; i < InizializzazioneArchivi::NumeroCaselle; ++i)
        C1[i]->setEnabled(!(ridotta && InizializzazioneArchivi::CaselleRidotte().contains(i)));
    // 0 when the main window has no current employer.
    const int erogante = Servizi::finestraPrincipale().erogante().value_or(0);
    if (const Esito e = IOSel->Init(1, cnErog, DirDati, erogante, u".mdb"_s, true, QVariant(true)); !e)
        MostraErrore(0, e.errore());
}

void Inizializza::C1_Click(int Index)
{
    if (Index == 0) {
        // Box 0 checks every enabled box, but unchecking it leaves the others as they are.
        if (C1[0]->isChecked())
            for (int i = 1; i < InizializzazioneArchivi::NumeroCaselle; ++i)
                if (C1[i]->isEnabled())
                    C1[i]->setChecked(true);
        return;
    }
    // Clearing any other box clears box 0, since the selection is no longer total.
    if (!C1[Index]->isChecked())
        C1[0]->setChecked(false);
}

void Inizializza::cmdPulsanti_Click(int Index)
{
    // Runs even during a run, because Esegui itself returns while inCorso_ is set. Chiudi is
    // ignored until the run ends.
    if (Index == 0)
        Esegui();
    else if (Index == 1 && !inCorso_)
        close();
}

void Inizializza::Esegui()
{
    if (inCorso_)
        return;
    InizializzazioneArchivi& op = operazioni_;
    op.ElencoErog = IOSel->ElencoErog();
    const QString elencoPerc = IOSel->ElencoPerc();
    op.ElencoPerc = elencoPerc;
    const QString titolo = windowTitle();
    if (op.ElencoErog.isEmpty()) {
        Servizi::messaggi().mostra({u"Nessun erogante selezionato!"_s, titolo, Pulsanti::Ok, Icona::Avviso});
        return;
    }
    if (!Servizi::messaggi().domandaSiNo(u"Si desidera eseguire l'inizializzazione degli archivi selezionati?"_s))
        return;
    InizializzazioneArchivi::Caselle caselle{};
    for (int i = 0; i < InizializzazioneArchivi::NumeroCaselle; ++i)
        caselle[static_cast<size_t>(i)] = C1[i]->isChecked();
    if (caselle[0]) {
        // Totale deletes every archive of the employers, attendance included: asked once more, No by default.
        QStringList codici;
        // ElencoErog is read as three-character codes: "001002" gives "001, 002", and a trailing
        // shorter group is dropped.
        for (qsizetype i = 0; i + 3 <= op.ElencoErog.size(); i += 3)
            codici << op.ElencoErog.mid(i, 3);
        const Messaggio domanda{u"Con Totale tutti gli archivi degli eroganti "_s + codici.join(u", "_s)
                                    + u" verranno cancellati e ricreati vuoti, presenze comprese."_s + u"\n"_s
                                    + u"Si desidera continuare?"_s,
                                {},
                                Pulsanti::SiNo,
                                Icona::Domanda,
                                Risposta::No};
        if (Servizi::messaggi().mostra(domanda) != Risposta::Si)
            return;
    }
    if (caselle[1])
        C1[4]->setChecked(true);

    inCorso_ = true;
    // The range matches the number of boxes, and op advances it through the callback at 817.
    PB1->setRange(0, InizializzazioneArchivi::NumeroCaselle);
    PB1->setValue(0);
    PB1->show();
    lblPB1->show();
    // Paints the bar and label before the blocking run starts.
    repaint();
    // Its destructor hides the progress widgets and clears inCorso_ on every exit from the block
    // at 815, exceptions included.
    struct Fine {
        Inizializza& f;
        ~Fine()
        {
            f.PB1->hide();
            f.lblPB1->hide();
            f.inCorso_ = false;
        }
    };
    Esito esito;
    {
        Fine fine{*this};
        // The second callback reloads the boxes and the employer selector through Form_Load.
        esito = op.Esegui(
            caselle, elencoPerc, [this](int valore) { PB1->setValue(valore); }, [this] { Form_Load(); });
    }
    // The employers left as they were, then those where something failed, each named with why.
    QStringList righe = op.Rifiuti + op.Falliti;
    // The general error is added only when no per-employer failure line already explains it.
    if (!esito && op.Falliti.isEmpty())
        righe << QString::number(esito.errore().numero) + u" - "_s
                     + TestoErroreSqlite(esito.errore(), FormaErrore::Descrizione);
    if (!righe.isEmpty()) {
        Servizi::messaggi().mostra({u"Inizializzazione non eseguita correttamente!\n"_s + righe.join(u'\n'), titolo,
                                    Pulsanti::Ok, Icona::Avviso});
        return;
    }
    Servizi::messaggi().mostra(
        {op.Errori != 0 ? u"Inizializzazione non eseguita correttamente!"_s : u"Inizializzazione eseguita."_s, titolo,
         Pulsanti::Ok, Icona::Informazione});
}

void Inizializza::closeEvent(QCloseEvent* evento)
{
    if (inCorso_) {
        // Closing is refused while a run is in progress. Otherwise the form hides and, being
        // WA_DeleteOnClose, is deleted.
        evento->ignore();
        return;
    }
    hide();
    evento->accept();
}
