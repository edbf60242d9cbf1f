/*
 * Shows the current employer's monthly auxiliary values in one grid, loaded by
 * AusiliariaMese::CaricaAusMese and written back by AusiliariaMese::SalvaAusMese. Mostra creates
 * the window once and runs Form_Load, which locks the data window, fills and formats the grid and
 * keeps a copy of its texts in salvato_. Editing goes through an EditorGriglia whose rules share
 * the StatoCaselle object with this window. After each save salvato_ is taken again, and
 * lavoroNonSalvato compares the grid against it. Form_Unload runs from both closeEvent and the
 * destructor, and releases the lock at most once.
 */
#include "masterdata/KovFrmAusMese.h"

#include "controls/ColoriValidazione.h"
#include "controls/ValidazioneQuorid.h"
#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace AusiliariaMese;

KovFrmAusMese* KovFrmAusMese::Mostra(Servizi::FinestraPrincipale& principale)
{
    // When a window of this class is already open it is returned as it is, and no second Form_Load
    // runs.
    if (auto* aperta = principale.attivaFiglia<KovFrmAusMese>())
        return aperta;
    auto* finestra = new KovFrmAusMese;
    // Form_Load runs before the window is shown, so the title and the grid contents are in place
    // when it first appears.
    finestra->Form_Load();
    // No control box: the user leaves through "C&hiudi" or Esc.
    principale.mostraFiglia(finestra, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)->showMaximized();
    // The keyboard starts on the grid, not on the buttons.
    finestra->grid_->setFocus(Qt::OtherFocusReason);
    return finestra;
}

// stato_ is created before the editor rules are built from it in this constructor, so
// RegoleAusMese and GiornoZeroAmmesso read the same object.
KovFrmAusMese::KovFrmAusMese(QWidget* parent) : QWidget(parent), stato_(std::make_shared<StatoCaselle>())
{
    setObjectName(u"KovFrmAusMese"_s);
    setAttribute(Qt::WA_DeleteOnClose);

    grid_ = NuovaGriglia(NumeroRighe, NumeroColonne, this, u"Grid"_s);
    QList<QPushButton*> pulsanti;
    auto* barra = BarraPulsanti(
        this, {u"&Conferma"_s, u"C&hiudi"_s}, 510, [this](int i) { cmdPulsanti_Click(i); }, &pulsanti);
    cmdPulsanti_[0] = pulsanti.at(0);
    cmdPulsanti_[1] = pulsanti.at(1);
    // "C&hiudi" is also the window's cancel button.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context Esc fires only while the focus is inside this window, so another child
    // window's Esc is not taken here.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { cmdPulsanti_Click(1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsInPixel(this, 120), TwipsInPixel(this, 120), 0, 0);
    // The grid keeps its width; its height follows the window.
    grid_->setFixedWidth(TwipsInPixel(this, 9090));
    layout->addWidget(grid_, 1, Qt::AlignLeft);
    layout->addWidget(barra);

    // RegoleAusMese receives the shared state, so its boxes see giornoZeroAmmesso as this window
    // sets it.
    editor_ = new EditorGriglia(grid_, RegoleAusMese(stato_), ValidazioneIOCont(), this);
    vista_ = new EditorGrigliaVista(editor_, {}, this);
    // "C&hiudi" acts even over a box holding a refused value.
    vista_->sempreAttivo(cmdPulsanti_[1]);
    // The three boxes exist from the start, hidden until laid over a cell (which gives them its size).
    for (const int rigaCasella : {1, 2, 6})
        if (const auto casella = editor_->regole().casellaPer(rigaCasella, ColValore))
            vista_->casella(*casella)->setFont(FontArial(9.75));
    stato_->giornoZeroAmmesso = false;
}

KovFrmAusMese::~KovFrmAusMese() { Form_Unload(); }

short KovFrmAusMese::UltimoTasto() const { return editor_->ultimoTasto(); }
bool KovFrmAusMese::ApriEditor() const { return editor_->apriEditor(); }

// --- Opening and closing ---------------------------------------------------------------------------------------

void KovFrmAusMese::Form_Load()
{
    // caricata_ records that the lock was taken, so Form_Unload releases it only when Form_Load
    // ran.
    caricata_ = true;
    // The employer cannot change while the window is open: it offers no requery.
    ApriFinestraDati(BloccoFinestra{.finestra = this});
    CaricaAusMese();
    setWindowTitle(u"Ausiliaria Mese "_s + Servizi::finestraPrincipale().titoloErogante());
    // Set false again after the grid is filled, so the flag is false when editing starts, whatever
    // the load did.
    stato_->giornoZeroAmmesso = false;
    impostaColonne();
    // The copy is taken after impostaColonne, so the headers and blank cells it writes never count
    // as changes.
    salvato_ = TestiGriglia(grid_);
    // The first value cell is current; no box opens until the user moves or clicks.
    grid_->setCurrentCell(1, ColCodice);
}

void KovFrmAusMese::Form_Unload()
{
    // Stops both a release for a window that was never loaded and the second call, which comes
    // from the destructor after closeEvent.
    if (!caricata_ || scaricata_)
        return;
    scaricata_ = true;
    ChiudiFinestraDati(BloccoFinestra{.finestra = this});
}

void KovFrmAusMese::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    evento->accept();
}

void KovFrmAusMese::impostaColonne()
{
    const QList<DescrizioneColonna>& colonne = Colonne();
    for (int c = 0; c < NumeroColonne; ++c) {
        const DescrizioneColonna& d = colonne.at(c);
        grid_->setColumnWidth(c, TwipsInPixel(this, d.larghezza));
        // Row 0 holds the headers: read-only and painted in the button colour.
        ScriviCella(grid_, 0, c, d.intestazione);
        QTableWidgetItem* intestazione = grid_->item(0, c);
        intestazione->setFlags(Qt::ItemIsEnabled);
        ImpostaColoreCella(grid_, 0, c, Vb::ColoreSistemaPulsante);
        for (int r = 1; r < NumeroRighe; ++r) {
            // Cells the load did not write have no item yet; an empty one is made so the item()
            // call below never returns null.
            if (!grid_->item(r, c))
                ScriviCella(grid_, r, c, {});
            QTableWidgetItem* item = grid_->item(r, c);
            if (c == ColVuota) {
                item->setFlags(Qt::ItemIsEnabled);
                ImpostaColoreCella(grid_, r, c, Vb::ColoreSistemaPulsante);
            }
            if (d.allineamento != Qt::Alignment())
                item->setTextAlignment(d.allineamento);
        }
    }
    // The code column gets its own colour and a normal weight, to set it apart from the editable
    // values.
    for (int r = 1; r < NumeroRighe; ++r) {
        QTableWidgetItem* codice = grid_->item(r, ColCodice);
        ImpostaColoreCella(grid_, r, ColCodice, ColoreCodici);
        QFont f = codice->font();
        f.setBold(false);
        codice->setFont(f);
    }
    // Value 1 is a text.
    grid_->item(1, ColValore)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Row 0 is the header, so list index i holds row i + 1.
QStringList KovFrmAusMese::colonna(int colonna) const
{
    QStringList testi;
    for (int r = 1; r <= NumeroValori; ++r)
        testi << LeggiCella(grid_, r, colonna);
    return testi;
}

// --- Loading and saving -------------------------------------------------------------------------------------------

void KovFrmAusMese::CaricaAusMese()
{
    // The hourglass stays for the whole load, until the function returns.
    const Clessidra clessidra;
    bool completo = false;
    const Esito esito = AusiliariaMese::CaricaAusMese(
        cnARC04, [this](int riga, int colonna, const QString& testo) { ScriviCella(grid_, riga, colonna, testo); },
        &completo);
    // A table read only in part (or not at all) is never written back.
    cmdPulsanti_[0]->setEnabled(esito && completo);
    // The error box comes after the button state is set, so the window is already in its final
    // state behind it.
    if (!esito)
        MostraErrore(0, esito.errore());
}

bool KovFrmAusMese::ControllaObbligatori()
{
    // The numbers returned are used directly as grid rows, and those cells are painted in the
    // mandatory colour.
    const QList<int> vuoti = ValoriObbligatoriVuoti(colonna(ColValore));
    for (int riga : vuoti)
        ImpostaColoreCella(grid_, riga, ColValore, ColoriValidazione::ColoreObbligatorio);
    return vuoti.isEmpty();
}

bool KovFrmAusMese::SalvaAusMese()
{
    // Checked before the hourglass appears, so a refusal writes nothing.
    if (!ScritturaConsentita(this, windowTitle()))
        return false;
    const Clessidra clessidra;
    const Esito esito = AusiliariaMese::SalvaAusMese(cnARC04, colonna(ColDescrizione), colonna(ColValore));
    if (!esito)
        MostraErrore(0, esito.errore());
    return esito.riuscito();
}

// --- Buttons -------------------------------------------------------------------------------------------------------

bool KovFrmAusMese::conferma()
{
    // An incomplete load leaves the button disabled, and this stops a confirmation reaching the
    // save by another path.
    if (!cmdPulsanti_[0]->isEnabled())
        return false;
    if (!ControllaObbligatori()) {
        Servizi::messaggi().errore(u"Impossibile confermare!\nDati errati o incompleti."_s, windowTitle());
        return false;
    }
    if (!SalvaAusMese())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    {
        // Only the colours change: the move through the cells opens no box.
        const QSignalBlocker blocco(grid_);
        ColoraDaRiga(grid_, 1, ColDescrizione, Vb::ColoreSistemaSfondoFinestra);
    }
    // The copy is taken again, so closing right after a save asks nothing.
    salvato_ = TestiGriglia(grid_);
    return true;
}

bool KovFrmAusMese::lavoroNonSalvato() const
{
    // A disabled "&Conferma" means the table cannot be saved, so changes to it are never reported
    // as unsaved.
    return cmdPulsanti_[0]->isEnabled() && TestiGriglia(grid_) != salvato_;
}

bool KovFrmAusMese::lasciaLavoro()
{
    // True when nothing changed; otherwise ConsentiAbbandono decides, with conferma offered as the
    // way to save.
    return !lavoroNonSalvato() || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmAusMese::cmdPulsanti_Click(int indice)
{
    switch (indice) {
    case 0: conferma(); break;
    case 1:
        // Unsaved values are saved or dropped as the user answers (a table read only in part is never saved).
        if (!lasciaLavoro())
            break;
        ChiudiFinestraFiglia(this);
        break;
    default: break;
    }
}
