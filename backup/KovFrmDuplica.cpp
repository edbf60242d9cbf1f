/*
 * Hosts the archive operations in one window: duplication, backup, restore, compaction, the
 * new-year and month folders, the reset, the imports, the INAIL recovery and the attendance
 * export. Init arranges the frames for a Tipo and shows that operation's action button. A click
 * reads the employer list and the panel's choices into stato_, hands the button index to
 * esecutore_, and then dopoOperazione refreshes the space check and the employer list, and may
 * re-Init for a follow-up Tipo. istanza_ keeps one window at a time. The progress methods let a
 * running operation update the bar and labels, pumping events, while closeEvent refuses to close
 * mid-operation.
 */
#include "backup/KovFrmDuplica.h"

#include "backup/CartelleAnno.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "data/GestioneFiles.h"
#include "data/Opzioni.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"
#include "schema/InizializzaArchivi.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

// QPointer turns null once the window is deleted (WA_DeleteOnClose), so finestra then builds a
// fresh one.
QPointer<KovFrmDuplica> KovFrmDuplica::istanza_;

namespace {

// Builds control-array names such as "TC(3)". They serve both as objectName and as the key for
// findChild, as with "C1(n)" in Init.
QString nome(const QString& controllo, int indice) { return u"%1(%2)"_s.arg(controllo).arg(indice); }

// The tables that the reduced edition does not duplicate.
constexpr int TabelleEscluseRidotta[] = {3, 5, 7, 8, 13, 15, 19, 22};

} // namespace

KovFrmDuplica* KovFrmDuplica::finestra()
{
    if (!istanza_)
        istanza_ = new KovFrmDuplica;
    return istanza_;
}

// Null until the first Init has run Form_Load, so a window that was only constructed does not
// count as open.
KovFrmDuplica* KovFrmDuplica::aperta() { return istanza_ && istanza_->caricata_ ? istanza_.data() : nullptr; }

// A function-local static hook, shared by every instance and empty until assigned elsewhere. Init
// calls it only when set.
std::function<void(KovFrmDuplica&)>& KovFrmDuplica::ImpostaLimiti()
{
    static std::function<void(KovFrmDuplica&)> passo;
    return passo;
}

// Same arrangement as ImpostaLimiti: shared and optional, and called by Init only when non-empty.
std::function<void(KovFrmDuplica&)>& KovFrmDuplica::RicaricaSchemi()
{
    static std::function<void(KovFrmDuplica&)> passo;
    return passo;
}

// --- Form ------------------------------------------------------------------------------------------------------

KovFrmDuplica::KovFrmDuplica()
{
    setObjectName(u"KovFrmDuplica"_s);
    // Closing deletes the window, which also nulls istanza_.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Duplicazione Archivi"_s);
    resize(792, 566);

    auto* layout = new QVBoxLayout(this);
    auto* corpo = new QHBoxLayout;
    layout->addLayout(corpo, 1);
    colonnaSinistra_ = new QVBoxLayout;
    colonnaDestra_ = new QVBoxLayout;
    corpo->addLayout(colonnaSinistra_);
    corpo->addLayout(colonnaDestra_, 1);

    // The employer list.
    IOSel = new IOSelezione(this);
    IOSel->setObjectName(u"IOSel"_s);
    IOSel->setMinimumSize(249, 313);
    colonnaSinistra_->addWidget(IOSel, 1);

    const auto frame = [this](const QString& nomeFrame, const QString& titolo) {
        auto* f = new QGroupBox(titolo, this);
        f->setObjectName(nomeFrame);
        return f;
    };
    const auto pulsanteSfoglia = [this](int indice, QWidget* padre) {
        cmdPercorso[indice] = new QPushButton(u"..."_s, padre);
        cmdPercorso[indice]->setObjectName(nome(u"cmdPercorso"_s, indice));
        connect(cmdPercorso[indice], &QPushButton::clicked, this, [this, indice] { cmdPercorso_Click(indice); });
        return cmdPercorso[indice];
    };
    const auto casellaPercorso = [this](int indice, QWidget* padre) {
        txtPercorso[indice] = new QLineEdit(padre);
        txtPercorso[indice]->setObjectName(nome(u"txtPercorso"_s, indice));
        return txtPercorso[indice];
    };
    // The design's chosen option is set before its click handler is connected.
    const auto opzione = [this](int indice, const QString& testo, QWidget* padre, bool scelta = false) {
        TC[indice] = new QRadioButton(testo, padre);
        TC[indice]->setObjectName(nome(u"TC"_s, indice));
        TC[indice]->setChecked(scelta);
        // toggled fires for the button leaving the group as well as the one entering it. Only the
        // newly checked one runs TC_Click.
        connect(TC[indice], &QRadioButton::toggled, this, [this, indice](bool scelto) {
            if (scelto)
                TC_Click(indice);
        });
        return TC[indice];
    };

    // Frame1: the tables of the duplication (filled by the duplication itself); out of sight until Tipo 0.
    Frame1 = frame(u"Frame1"_s, {});
    auto* layout1 = new QVBoxLayout(Frame1);
    frDuplAuto[0] = new QGroupBox(u"Creazione Duplicazioni automatiche"_s, Frame1);
    frDuplAuto[0]->setObjectName(u"frDuplAuto(0)"_s);
    new QVBoxLayout(frDuplAuto[0]);
    frDuplAuto[0]->hide();
    layout1->addWidget(frDuplAuto[0]);
    layout1->addStretch();
    Frame1->hide();
    colonnaDestra_->addWidget(Frame1);

    frDuplAuto[1] = frame(u"frDuplAuto(1)"_s, u"Esecuzione Duplicazioni automatiche"_s);
    new QVBoxLayout(frDuplAuto[1]);
    frDuplAuto[1]->hide();
    colonnaDestra_->addWidget(frDuplAuto[1]);

    // Frame2: what the backup does and its folder.
    Frame2 = frame(u"Frame2"_s, u"Operazione da eseguire"_s);
    auto* layout2 = new QGridLayout(Frame2);
    layout2->addWidget(opzione(0, u"Etichetta disco"_s, Frame2), 0, 0);
    layout2->addWidget(opzione(1, u"Copia di riserva"_s, Frame2), 0, 1);
    layout2->addWidget(opzione(5, u"Ripristino dati"_s, Frame2, true), 0, 2);
    lblPercorso = new QLabel(u"Percorso destinazione"_s, Frame2);
    lblPercorso->setObjectName(u"lblPercorso"_s);
    layout2->addWidget(lblPercorso, 1, 0, 1, 3);
    layout2->addWidget(casellaPercorso(0, Frame2), 2, 0, 1, 3);
    layout2->addWidget(pulsanteSfoglia(0, Frame2), 2, 3);
    colonnaDestra_->addWidget(Frame2);

    // Frame3: the kind of backup set.
    Frame3 = frame(u"Frame3"_s, u"Tipo di copia"_s);
    auto* layout3 = new QGridLayout(Frame3);
    layout3->addWidget(opzione(2, u"Transitoria"_s, Frame3, true), 0, 0);
    layout3->addWidget(opzione(3, u"Storico mensile"_s, Frame3), 1, 0);
    layout3->addWidget(opzione(4, u"Storico annuale"_s, Frame3), 2, 0);
    L1 = new QLabel(u"Mensilità"_s, Frame3);
    L1->setObjectName(u"L1"_s);
    M1 = new QComboBox(Frame3);
    M1->setObjectName(u"M1"_s);
    // Months 1 to 15 with none selected. leggiScelte then reads an empty mensilita until the clerk
    // picks one.
    for (int i = 1; i <= 15; ++i)
        M1->addItem(QString::number(i));
    M1->setCurrentIndex(-1);
    L1->hide();
    M1->hide();
    layout3->addWidget(L1, 1, 1);
    layout3->addWidget(M1, 1, 2);
    CopyEla = new QCheckBox(u"Copia Elaborati"_s, Frame3);
    CopyEla->setObjectName(u"CopyEla"_s);
    CopyEla->hide();
    layout3->addWidget(CopyEla, 3, 0, 1, 3);
    colonnaDestra_->addWidget(Frame3);

    // Frame5: the workbook of the worker import or the origin folder of the INAIL recovery.
    Frame5 = frame(u"Frame5"_s, u"Percorso origine"_s);
    auto* layout5 = new QHBoxLayout(Frame5);
    layout5->addWidget(pulsanteSfoglia(1, Frame5));
    layout5->addWidget(casellaPercorso(1, Frame5), 1);
    layout5->addWidget(casellaPercorso(2, Frame5), 1);
    // txtPercorso(2) is never shown. The INAIL recovery shows cmdPercorso(2) in place of
    // cmdPercorso(1), and cmdPercorso_Click still writes its folder into txtPercorso(1).
    txtPercorso[2]->hide();
    layout5->addWidget(pulsanteSfoglia(2, Frame5));
    cmdPercorso[2]->hide();
    Frame5->hide();
    colonnaDestra_->addWidget(Frame5);
    colonnaDestra_->addStretch();

    // Frame4: the new-year and month folders; below the list until an operation places it.
    Frame4 = frame(u"Frame4"_s, u"Creazione cartella anno nuovo"_s);
    auto* layout4 = new QGridLayout(Frame4);
    const auto etichetta = [this](int indice, const QString& testo) {
        lblNY[indice] = new QLabel(testo, Frame4);
        lblNY[indice]->setObjectName(nome(u"lblNY"_s, indice));
        return lblNY[indice];
    };
    const auto valore = [&](int indice) {
        QLabel* l = etichetta(indice, {});
        l->setAutoFillBackground(true);
        l->setStyleSheet(u"background-color: white;"_s);
        return l;
    };
    layout4->addWidget(etichetta(0, u"Utente corrente:"_s), 0, 0);
    layout4->addWidget(valore(5), 0, 1, 1, 2);
    layout4->addWidget(etichetta(1, u"Cartella origine:"_s), 1, 0);
    layout4->addWidget(valore(6), 1, 1, 1, 2);
    layout4->addWidget(etichetta(2, u"Nuova cartella:"_s), 2, 0);
    layout4->addWidget(casellaPercorso(3, Frame4), 2, 1);
    // Each edit of the new folder rechecks the space. aggiornaSpazio returns at once outside
    // NuovoAnno and CartellaMese.
    connect(txtPercorso[3], &QLineEdit::textChanged, this, [this] { aggiornaSpazio(); });
    layout4->addWidget(pulsanteSfoglia(3, Frame4), 2, 2);
    layout4->addWidget(etichetta(3, u"Spazio su disco necessario:"_s), 3, 0);
    layout4->addWidget(valore(8), 3, 1, 1, 2);
    layout4->addWidget(etichetta(10, u"Spazio su disco disponbile:"_s), 4, 0);
    layout4->addWidget(valore(9), 4, 1, 1, 2);
    // The warning stays hidden until aggiornaSpazio finds the free space short.
    etichetta(4, u"Verificare la disponibilità di spazio sul disco di destinazione"_s);
    lblNY[4]->setStyleSheet(u"background-color: red; color: palette(highlighted-text);"_s);
    lblNY[4]->hide();
    layout4->addWidget(lblNY[4], 5, 0, 1, 3);
    SubFolder = new QCheckBox(u"Crea sottocartelle per copie di riserva"_s, Frame4);
    SubFolder->setObjectName(u"SubFolder"_s);
    SubFolder->setChecked(true);
    layout4->addWidget(SubFolder, 6, 0, 1, 3);
    L2 = new QLabel(u"Mensilità"_s, Frame4);
    L2->setObjectName(u"L2"_s);
    M2 = new QComboBox(Frame4);
    M2->setObjectName(u"M2"_s);
    L2->hide();
    M2->hide();
    // activated fires only on a choice by the clerk, not on the clear() or setCurrentIndex(-1)
    // that Init performs.
    connect(M2, &QComboBox::activated, this, [this](int) { M2_Click(); });
    layout4->addWidget(L2, 7, 0);
    layout4->addWidget(M2, 7, 1, 1, 2);
    Frame4->hide();
    colonnaSinistra_->addWidget(Frame4);

    // The progress of the running operation.
    OpStatus = new QLabel(u"Stato operazioni"_s, this);
    OpStatus->setObjectName(u"OpStatus"_s);
    OpStatus->setStyleSheet(u"background-color: blue; color: white;"_s);
    OpStatus->hide();
    PB1 = new QProgressBar(this);
    PB1->setObjectName(u"PB1"_s);
    PB1->setTextVisible(false);
    PB1->setRange(0, 100);
    PB1->setValue(0);
    PB1->hide();
    ZipStatus = new QLabel(u"Stato compressione"_s, this);
    ZipStatus->setObjectName(u"ZipStatus"_s);
    ZipStatus->setStyleSheet(u"background-color: #C0FFFF;"_s);
    ZipStatus->hide();
    colonnaSinistra_->addWidget(OpStatus);
    colonnaSinistra_->addWidget(PB1);
    colonnaSinistra_->addWidget(ZipStatus);

    // The button bar: the action buttons, one shown per operation, then "C&hiudi".
    auto* barra = new QHBoxLayout;
    layout->addLayout(barra);
    // The index is the operation: 0 duplicate, 1 close, 2 copy or export, 3 restore or import, 4
    // compact, 5 new year, 6 reset, 7 worker import, 8 month folder, 9 INAIL. Init's
    // mostraPulsante uses the same numbers.
    const QString didascalie[10] = {u"&Duplica"_s, u"C&hiudi"_s, u"&Copia"_s,   u"&Ripristina"_s, u"&Compatta"_s,
                                    u"&Crea"_s,    u"&Azzera"_s, u"&Importa"_s, u"&Crea"_s,       u"&Importa"_s};
    for (int i = 0; i < 10; ++i) {
        cmdPulsanti[i] = new QPushButton(didascalie[i], this);
        cmdPulsanti[i]->setObjectName(nome(u"cmdPulsanti"_s, i));
        cmdPulsanti[i]->setMinimumHeight(40);
        connect(cmdPulsanti[i], &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        // Every action button starts hidden. "C&hiudi" is added after the loop, so it sits at the
        // end of the bar, before the stretch.
        if (i != 1) {
            cmdPulsanti[i]->hide();
            barra->addWidget(cmdPulsanti[i]);
        }
    }
    barra->addWidget(cmdPulsanti[1]);
    barra->addStretch();

    // Esc presses "C&hiudi", the Cancel button (not while it is disabled).
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc acts only while the focus is inside this window.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        if (cmdPulsanti[1]->isEnabled())
            cmdPulsanti[1]->click();
    });

    // While an operation runs, every button is disabled, "C&hiudi" included, so Esc does nothing
    // then either.
    esecutore_.cambioStato = [this](bool inCorso) { bloccaPulsanti(inCorso); };
    // Lets an operation move the focus by control name. Any name other than these two is ignored.
    stato_.Fuoco = [this](const QString& controllo) {
        if (controllo == u"M1"_s)
            M1->setFocus();
        else if (controllo == u"txtPercorso(0)"_s)
            txtPercorso[0]->setFocus();
    };
    // Reloads the main window's employer list first, then re-inits the selector from the same data
    // folder.
    stato_.RicaricaEroganti = [this] {
        // The same data folder: the current employer stays current while it exists.
        Servizi::finestraPrincipale().ricaricaEroganti();
        if (const Esito e = IOSel->Init(1, cnErog, DirDati, 0, u".mdb"_s, false, QVariant(true)); !e)
            MostraErrore(0, e.errore());
    };
}

void KovFrmDuplica::Form_Load()
{
    ApriFinestraDati(BloccoFinestra{.finestra = this});
    CopyEla->setVisible(true);
}

void KovFrmDuplica::Form_Unload()
{
    // Guards against a second unload, since closeEvent and other closing paths may both reach
    // here. istanza_ is cleared only if it still points at this window.
    if (scaricata_)
        return;
    scaricata_ = true;
    if (istanza_ == this)
        istanza_ = nullptr;
    stato_.ChiudiFileAperti();
    stato_.cnDestinazione.chiudi();
    stato_.cnDestinazione05.chiudi();
    ChiudiFinestraDati(BloccoFinestra{.finestra = this});
}

void KovFrmDuplica::closeEvent(QCloseEvent* evento)
{
    // A running operation yields to the event loop; the window must outlive it.
    if (esecutore_.inCorso()) {
        evento->ignore();
        return;
    }
    Form_Unload();
    evento->accept();
}

void KovFrmDuplica::mostra()
{
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    // Already inside an MDI subwindow: the window is only brought to the front.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (QMdiArea* area = principale.areaFinestre())
            area->setActiveSubWindow(sub);
        show();
        return;
    }
    if (principale.areaFinestre()) {
        // On its first showing under an MDI area, the window is wrapped in a maximized subwindow.
        // With no area it opens as a top-level window.
        QMdiSubWindow* sub = principale.mostraFiglia(this);
        // No control box: the window closes only through "C&hiudi".
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->showMaximized();
    } else {
        show();
    }
}

void KovFrmDuplica::mostraPulsante(int indice) { cmdPulsanti[indice]->setVisible(true); }

void KovFrmDuplica::scegli(int indice) { TC[indice]->setChecked(true); }

void KovFrmDuplica::Init(int Tipo, bool mensile)
{
    // Form_Load runs once per instance, on the first Init.
    if (!caricata_) {
        caricata_ = true;
        Form_Load();
    }

    // The employer selector is re-initialized on every Init, so the list reflects the current data
    // folder.
    if (const Esito e = IOSel->Init(1, cnErog, DirDati, 0, u".mdb"_s, false, QVariant(true)); !e) {
        // An employers database that cannot be read is said by its cause, once.
        if (!AvvisaArchivioErogantiNonLeggibile(QDir(DirDati).filePath(u"ArchErog.mdb"_s)))
            MostraErrore(0, e.errore());
        // The new year's folder lists no employers: it is arranged all the same, and its button says why nothing
        // can be made while the database cannot be read. Any other operation is shown as it is, since a loaded
        // window out of sight would keep the employer selector locked.
        if (Tipo != NuovoAnno) {
            mostra();
            return;
        }
    }
    // Reached only when the list loaded or Tipo is NuovoAnno. The early return above leaves the
    // previous operation in stato_.
    stato_.TipoOperazione = Tipo;
    stato_.NumUtente = NumUtente;

    const std::optional<AssettoOperazione> assetto = AssettoPerTipo(Tipo);
    // An unknown Tipo keeps the previous title.
    if (assetto)
        setWindowTitle(assetto->titolo);
    bool fuocoMese = false;

    switch (Tipo) {
    case DuplicazioneManuale:
        Frame1->show();
        Frame2->hide();
        Frame3->hide();
        if (ImpostaLimiti())
            ImpostaLimiti()(*this);
        // In the reduced edition, the tables' checkboxes "C1(n)" are disabled by name. A table
        // with no such box is skipped.
        if (EdizioneRidotta(QCoreApplication::applicationName()))
            for (int tabella : TabelleEscluseRidotta)
                if (auto* c = Frame1->findChild<QCheckBox*>(nome(u"C1"_s, tabella)))
                    c->setEnabled(false);
        mostraPulsante(0);
        frDuplAuto[0]->show();
        if (RicaricaSchemi())
            RicaricaSchemi()(*this);
        break;
    case CopiaRiservaArchivi:
        Frame1->hide();
        Frame2->show();
        Frame3->show();
        mostraPulsante(2);
        lblPercorso->setText(u"Percorso destinazione"_s);
        TC[0]->setEnabled(true);
        TC[1]->setEnabled(true);
        // Checking TC(1) runs TC_Click(1), which captions button 2 "&Copia" and hides the month. A
        // monthly request then also checks TC(3), in Frame3's separate radio group, and M1 takes
        // the focus after mostra.
        scegli(1);
        txtPercorso[0]->clear();
        // A backup cannot be switched to "Ripristino dati".
        TC[5]->setEnabled(false);
        if (mensile) {
            scegli(3);
            fuocoMese = true;
        }
        break;
    case RipristinoArchivi:
        Frame1->hide();
        Frame2->show();
        Frame3->show();
        mostraPulsante(3);
        lblPercorso->setText(u"Percorso origine"_s);
        txtPercorso[0]->clear();
        TC[0]->setEnabled(false);
        TC[1]->setEnabled(false);
        TC[5]->setEnabled(true);
        // A restore is always TC(5) with the other two kinds disabled, and the chosen path box is
        // labelled as the origin.
        scegli(5);
        break;
    case CompattazioneArchivi:
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        mostraPulsante(4);
        TC[0]->setEnabled(false);
        TC[1]->setEnabled(false);
        TC[5]->setEnabled(true);
        scegli(5);
        break;
    case NuovoAnno:
        IOSel->hide();
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        // Frame4 is taken out of whichever column holds it and put at the top of the left column,
        // in place of the hidden employer list. removeWidget on a layout that does not hold it
        // does nothing.
        colonnaDestra_->removeWidget(Frame4);
        colonnaSinistra_->removeWidget(Frame4);
        colonnaSinistra_->insertWidget(0, Frame4);
        Frame4->show();
        mostraPulsante(5);
        CalcolaParametri();
        break;
    case AzzeramentoAnno:
        IOSel->show();
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        Frame4->hide();
        mostraPulsante(6);
        // Hides the new-year "&Crea" in case an earlier Init in this window showed it.
        cmdPulsanti[5]->hide();
        break;
    case ImportaPercipienti:
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        Frame5->show();
        mostraPulsante(7);
        break;
    case RecuperoNumerazioniINAIL:
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        Frame5->show();
        mostraPulsante(9);
        cmdPercorso[1]->hide();
        cmdPercorso[2]->show();
        break;
    // Frame4 moves to the top of the right column for the month folder, with subfolders off.
    // CalcolaParametri runs after M2 is reset, so no month is chosen yet.
    case CartellaMese: {
        IOSel->show();
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        Frame4->setTitle(u"Crea cartella per mese di elaborazione"_s);
        colonnaSinistra_->removeWidget(Frame4);
        colonnaDestra_->removeWidget(Frame4);
        colonnaDestra_->insertWidget(0, Frame4);
        Frame4->show();
        mostraPulsante(8);
        SubFolder->hide();
        SubFolder->setChecked(false);
        L2->show();
        M2->clear();
        // The month entries depend on the current year of the program's clock.
        M2->addItems(VociMeseElaborazione(Servizi::orologio().oggi().year()));
        M2->setCurrentIndex(-1);
        M2->show();
        CalcolaParametri();
        break;
    }
    case EsportaFilePresenze:
        Frame1->hide();
        Frame2->show();
        Frame3->hide();
        mostraPulsante(2);
        lblPercorso->setText(u"Percorso destinazione"_s);
        TC[0]->hide();
        TC[1]->setEnabled(true);
        scegli(1);
        TC[1]->setText(u"Esportazione file presenze"_s);
        txtPercorso[0]->clear();
        TC[5]->hide();
        // After TC(1) was chosen, whose click captions the button "&Copia".
        cmdPulsanti[2]->setText(u"Esporta"_s);
        break;
    case ImportaFilePresenze:
        Frame1->hide();
        Frame2->show();
        Frame3->hide();
        mostraPulsante(3);
        cmdPulsanti[3]->setText(u"Importa"_s);
        lblPercorso->setText(u"Percorso origine"_s);
        TC[0]->hide();
        TC[1]->setEnabled(true);
        scegli(1);
        TC[1]->setText(u"Importazione file presenze"_s);
        txtPercorso[0]->clear();
        TC[5]->hide();
        break;
    case DuplicazioneAutomatica:
        Frame1->hide();
        Frame2->hide();
        Frame3->hide();
        if (ImpostaLimiti())
            ImpostaLimiti()(*this);
        mostraPulsante(0);
        frDuplAuto[1]->show();
        if (RicaricaSchemi())
            RicaricaSchemi()(*this);
        break;
    default:
        // Tipo 9 and unknown values: the list refreshed, nothing else.
        break;
    }

    // The focus is set after mostra, once the window and the M1 made visible by TC_Click(3) are
    // shown.
    mostra();
    if (fuocoMese)
        M1->setFocus();
}

void KovFrmDuplica::TC_Click(int Index)
{
    // The month combo appears only for "Storico mensile", and is reset on every change so the
    // month must be chosen again. Choices 2 to 4 leave button 2's caption as it was.
    const bool mese = Index == 3;
    L1->setVisible(mese);
    M1->setVisible(mese);
    M1->setCurrentIndex(-1);
    if (Index == 0)
        cmdPulsanti[2]->setText(u"&Crea etichetta"_s);
    else if (Index == 1 || Index == 5)
        cmdPulsanti[2]->setText(u"&Copia"_s);
}

void KovFrmDuplica::M2_Click()
{
    // Outside CartellaMese, a month choice does not touch the new folder.
    if (stato_.TipoOperazione == CartellaMese)
        txtPercorso[3]->setText(CartellaElaborazione(DirDati, M2->currentText()));
}

void KovFrmDuplica::cmdPercorso_Click(int Index)
{
    switch (Index) {
    case 1: {
        QString file = ApriFileDialog(u"File di Excel (*.xls;*.xlsx)|*.xls;*.xlsx|Tutti i file (*.*) | *.*"_s,
                                      u"Selezionare un file."_s, u"*.xlsx"_s);
        // Anything from the first NUL character onward is dropped from the chosen file name.
        if (const qsizetype nul = file.indexOf(QChar(0)); nul >= 0)
            file.truncate(nul);
        if (!file.isEmpty())
            txtPercorso[1]->setText(file);
        break;
    }
    case 3: {
        const QString cartella = SelezionaCartella(u"0"_s);
        if (cartella.isEmpty())
            return;
        // NuovoAnno takes the folder as chosen, while CartellaMese takes the month's folder under
        // it. For either, or any other Tipo, CartellaDaSalvare is then applied to the box's text.
        if (stato_.TipoOperazione == NuovoAnno)
            txtPercorso[3]->setText(cartella);
        else if (stato_.TipoOperazione == CartellaMese)
            txtPercorso[3]->setText(CartellaElaborazione(cartella, M2->currentText()));
        txtPercorso[3]->setText(CartellaDaSalvare(txtPercorso[3]->text()));
        break;
    }
    case 0:
    case 2: {
        // The chosen folder is a destination for a backup or an export and an origin otherwise.
        // Button 2 writes into txtPercorso(1), not txtPercorso(2).
        const bool destinazione =
            stato_.TipoOperazione == CopiaRiservaArchivi || stato_.TipoOperazione == EsportaFilePresenze;
        const QString cartella = SelezionaCartella(destinazione ? u"0"_s : u"1"_s);
        if (cartella.isEmpty())
            return;
        txtPercorso[Index == 0 ? 0 : 1]->setText(CartellaDaSalvare(cartella));
        break;
    }
    default: break;
    }
}

void KovFrmDuplica::leggiScelte()
{
    SceltePannello& s = stato_.Scelte;
    // TC(0,1,5) and TC(2,3,4) are two separate radio groups, one per frame. If none is checked in
    // a group, the earlier value in Scelte stays.
    for (int i : {0, 1, 5})
        if (TC[i]->isChecked())
            s.tipoCopia = i;
    for (int i : {2, 3, 4})
        if (TC[i]->isChecked())
            s.genereCopia = i;
    // With no month selected, the field is empty rather than holding the combo's text.
    s.mensilita = M1->currentIndex() < 0 ? QString() : M1->currentText();
    s.copiaElaborati = CopyEla->isChecked();
    for (int i = 0; i < 4; ++i)
        s.percorso[i] = txtPercorso[i]->text();
    s.sottocartelle = SubFolder->isChecked();
    s.meseCartella = M2->currentIndex() < 0 ? QString() : M2->currentText();
}

void KovFrmDuplica::cmdPulsanti_Click(int Index)
{
    // Indices outside 0 to 9 are ignored, as is a click that arrives while an operation is pumping
    // events.
    if (Index < 0 || Index > 9 || esecutore_.inCorso())
        return;
    if (Index == 1) {
        stato_.ChiudiFileAperti();
        chiudi();
        PuntatorePredefinito();
        return;
    }
    // The employer list and the panel's choices are read fresh on each click, before the operation
    // starts.
    stato_.LeggiElencoErog(IOSel->ElencoErog());
    leggiScelte();
    esecutore_.esegui(Index, stato_, *this, windowTitle());
    dopoOperazione();
}

void KovFrmDuplica::dopoOperazione()
{
    Servizi::finestraPrincipale().mostraPercorsoDati();
    // The buttons were unlocked as the operation ended: not enough space locks "&Crea" again.
    aggiornaSpazio();
    // A new employer list from the operation is applied once and then dropped.
    if (stato_.NuovoElencoErog) {
        IOSel->setElencoErog(*stato_.NuovoElencoErog);
        stato_.NuovoElencoErog.reset();
    }
    // std::exchange puts -1 (none) back, so the follow-up Init runs only once. For example,
    // TipoSuccessivo=NuovoAnno re-arranges the window for the new year after this operation.
    if (const int tipo = std::exchange(stato_.TipoSuccessivo, -1); tipo >= 0)
        Init(tipo);
}

void KovFrmDuplica::CalcolaParametri()
{
    // The month is passed empty when none is selected.
    const CartelleAnno::ParametriCartella p = CartelleAnno::CalcolaParametri(
        stato_.TipoOperazione, DirDati, NumUtente, M2->currentIndex() < 0 ? QString() : M2->currentText());
    lblNY[5]->setText(p.utente);
    lblNY[6]->setText(p.origine);
    stato_.CartellaOrigine = p.origine;
    stato_.ListaFile = p.file;
    // The bar counts one step per file of the list.
    PB1->setRange(0, static_cast<int>(p.file.size()));
    necessario_ = p.necessario;
    lblNY[8]->setText(p.necessarioMB());
    {
        // Blocking the signal keeps the proposal from running aggiornaSpazio through textChanged.
        // It is run once, explicitly, below.
        const QSignalBlocker blocco(txtPercorso[3]);
        txtPercorso[3]->setText(p.proposta);
    }
    aggiornaSpazio();
}

void KovFrmDuplica::aggiornaSpazio()
{
    if (stato_.TipoOperazione != NuovoAnno && stato_.TipoOperazione != CartellaMese)
        return;
    CartelleAnno::ParametriCartella p;
    p.necessario = necessario_;
    const QString cartella = txtPercorso[3]->text().trimmed();
    // A blank folder is measured by the free space of DirDati.
    p.libero = CartelleAnno::SpazioLiberoDestinazione(cartella.isEmpty() ? DirDati : cartella);
    const bool poco = p.spazioInsufficiente();
    lblNY[4]->setVisible(poco);
    // Both "&Crea" buttons lock when space is short. dopoOperazione calls this after the
    // operation's end has unlocked every button.
    cmdPulsanti[5]->setEnabled(!poco);
    cmdPulsanti[8]->setEnabled(!poco);
    lblNY[9]->setStyleSheet(poco ? u"background-color: #FFC0C0;"_s : u"background-color: white;"_s);
    lblNY[9]->setText(p.liberoMB());
}

void KovFrmDuplica::bloccaPulsanti(bool inCorso)
{
    // All ten buttons are covered, "C&hiudi" included.
    for (QPushButton* p : cmdPulsanti)
        p->setEnabled(!inCorso);
}

void KovFrmDuplica::chiudi()
{
    // Inside MDI, the subwindow is closed. Otherwise the window closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// --- Progress --------------------------------------------------------------------------------------------------

void KovFrmDuplica::mostraAvanzamento(bool visibile)
{
    PB1->setVisible(visibile);
    OpStatus->setVisible(visibile);
}

void KovFrmDuplica::impostaBarra(int massimo, int valore)
{
    // The range is reset before the value, so a value above the old maximum is not clamped.
    PB1->setRange(0, massimo);
    PB1->setValue(valore);
}

int KovFrmDuplica::valoreBarra() const { return PB1->value(); }
int KovFrmDuplica::massimoBarra() const { return PB1->maximum(); }
void KovFrmDuplica::impostaValoreBarra(int valore) { PB1->setValue(valore); }

void KovFrmDuplica::statoOperazione(const QString& testo)
{
    OpStatus->setText(testo);
    // The window repaints between the steps of an operation.
    QApplication::processEvents();
}

void KovFrmDuplica::mostraStatoCompressione(bool visibile) { ZipStatus->setVisible(visibile); }

void KovFrmDuplica::statoCompressione(const QString& testo)
{
    // As in statoOperazione, events are pumped so the new text is painted between steps.
    ZipStatus->setText(testo);
    QApplication::processEvents();
}
