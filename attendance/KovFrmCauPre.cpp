/*
 * Edits the current employer's reason table in one grid. Mostra reuses an open window or builds
 * one, and Form_Load opens the archives and appends the stored rows below the two header rows; if
 * that fails the window is deleted before it is shown. An EditorGriglia and its view lay boxes
 * over the cells. The grid's text is kept in salvate_ after each load and save, and modificata
 * compares against it. The buttons all go through cmdPulsanti_Click, and Form_Unload undoes the
 * data-window setup once, whether it is reached from closeEvent or from the destructor.
 */
#include "attendance/KovFrmCauPre.h"

#include "attendance/MainGesPre.h"
#include "controls/IOSelErog.h"
#include "controls/ValidazioneQuorid.h"
#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "printing/StampaListaCausali.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace TabellaCausali;

KovFrmCauPre* KovFrmCauPre::Mostra(Servizi::FinestraPrincipale& principale)
{
    // An open window is only activated and returned; a second one is never built.
    if (auto* aperta = principale.attivaFiglia<KovFrmCauPre>())
        return aperta;
    auto* finestra = new KovFrmCauPre;
    // Form_Load sets caricata_ before anything can fail, so even an early failure leaves
    // Form_Unload something to undo.
    if (!finestra->Form_Load()) {
        delete finestra;   // its closing steps run on the way out
        return nullptr;
    }
    QMdiSubWindow* sub = principale.mostraFiglia(finestra);
    // No control box: the user leaves through "C&hiudi".
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->showMaximized();
    return finestra;
}

KovFrmCauPre::KovFrmCauPre(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"KovFrmCauPre"_s);
    // Closing deletes the widget, so the destructor's Form_Unload follows closeEvent's and finds
    // scaricata_ already set.
    setAttribute(Qt::WA_DeleteOnClose);

    // The grid starts with the header rows only; reason rows are appended after them by
    // aggiungiRiga.
    grid_ = new QTableWidget(RigheIntestazione, NumeroColonne, this);
    grid_->setObjectName(u"Grid"_s);
    grid_->setToolTip(u"Selezionare una colonna e premere \"?\" per una breve descrizione del campo."_s);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setFont(FontArial(8.25));

    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    barra->setFixedHeight(TwipsInPixel(this, 600));
    auto* pulsanti = new QHBoxLayout(barra);
    const QString titoli[6] = {u"&Conferma"_s, u"C&hiudi"_s, u"&Nuovo"_s, u"&Elimina"_s, u"&Stampa"_s, u"?"_s};
    for (int i = 0; i < 6; ++i) {
        auto* p = new QPushButton(titoli[i], barra);
        p->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        p->setFixedSize(TwipsInPixel(this, 1335), TwipsInPixel(this, 375));
        // Only the first two buttons, Conferma and Chiudi, take this font.
        if (i < 2)
            p->setFont(FontArial(8.25));
        // Each button passes its own index, and the switch in cmdPulsanti_Click picks the action.
        connect(p, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        pulsanti->addWidget(p);
        cmdPulsanti_[i] = p;
    }
    pulsanti->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsInPixel(this, 60), 0, 0, 0);
    layout->addWidget(grid_, 1);
    layout->addWidget(barra);

    // The lambda reads the grid's codes each time it is called, so the rules see rows added or
    // removed after construction.
    editor_ = new EditorGriglia(grid_, RegoleCausali([this] { return codiciGriglia(); }), ValidazioneIOCont(), this);
    vista_ = new EditorGrigliaVista(editor_, {}, this);
    // The window can always be closed, and the row of a refused box removed.
    vista_->sempreAttivo(cmdPulsanti_[1]);
    vista_->sempreAttivo(cmdPulsanti_[3]);
    // The three boxes exist from the start, hidden until laid over a cell (which gives them its size).
    for (int colonna : {int(ColCodi), int(ColCodExt), int(ColVmor)})
        if (const auto casella = editor_->regole().casellaPer(PrimaRigaCausale, colonna)) {
            vista_->casella(*casella)->setFont(FontArial(9.75));
        }
}

// Form_Unload guards itself, so running it here after closeEvent has no further effect.
KovFrmCauPre::~KovFrmCauPre() { Form_Unload(); }

short KovFrmCauPre::UltimoTasto() const { return editor_->ultimoTasto(); }
bool KovFrmCauPre::ApriEditor() const { return editor_->apriEditor(); }

// --- Opening and closing ---------------------------------------------------------------------------------------

bool KovFrmCauPre::Form_Load()
{
    caricata_ = true;
    // Form_Unload passes the same flags to ChiudiFinestraDati, so the two calls pair up.
    ApriFinestraDati(BloccoFinestra{.erogante = true, .selettori = false, .menu = true, .finestra = this});
    Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    setWindowTitle(u"Tabella Causali Presenze"_s);

    // With no employer from the main window, CodErogCorrente keeps the value it already had.
    if (const std::optional<int> erogante = principale.erogante())
        CodErogCorrente = static_cast<short>(*erogante);
    PathARC04 = PercorsoArchivio(CodErogCorrente, 4);
    PathARC09 = PercorsoArchivio(CodErogCorrente, 9);
    // A failure here returns before any column or row is set up.
    if (!VerificaArchivio(CodErogCorrente, PathARC09, 9))
        return false;

    CaricaNoteColonne();
    impostaColonne();
    // A table that could not be read whole is not shown: a save would write it over with what the grid holds.
    if (!CaricaTabCauPre(grid_))
        return false;
    // The loaded text becomes the baseline that modificata and lasciaLavoro compare against.
    salvate_ = righeGriglia();
    ImpostaFixedRows(grid_, RigheIntestazione);
    // No reason row is current until the user moves into the grid.
    grid_->setCurrentCell(1, ColCodi);
    return true;
}

void KovFrmCauPre::Form_Unload()
{
    // Nothing is undone if Form_Load never ran, and a second call does nothing.
    if (!caricata_ || scaricata_)
        return;
    scaricata_ = true;
    ChiudiFinestraDati(BloccoFinestra{.erogante = true, .selettori = false, .menu = true, .finestra = this});
}

void KovFrmCauPre::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    evento->accept();
}

void KovFrmCauPre::CaricaNoteColonne() { noteColonne_ = TabellaCausali::NoteColonne(); }

void KovFrmCauPre::impostaColonne()
{
    // Each column gets its width converted from twips and two header cells that are enabled only
    // (neither selectable nor editable), centred and painted in the button colour.
    for (int c = 0; c < NumeroColonne; ++c) {
        const DescrizioneColonna& d = Colonne()[static_cast<size_t>(c)];
        grid_->setColumnWidth(c, TwipsInPixel(this, d.larghezza));
        const QString testi[RigheIntestazione] = {d.intestazione0, d.intestazione1};
        for (int r = 0; r < RigheIntestazione; ++r) {
            ScriviCella(grid_, r, c, testi[r]);
            QTableWidgetItem* item = grid_->item(r, c);
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignCenter);
            ImpostaColoreCella(grid_, r, c, Vb::ColoreSistemaPulsante);
        }
    }
}

// The row is appended at the bottom; a column whose description has no alignment keeps the item's
// default.
void KovFrmCauPre::aggiungiRiga(QTableWidget* griglia, const RigaCausale& celle)
{
    const int riga = griglia->rowCount();
    griglia->insertRow(riga);
    for (int c = 0; c < NumeroColonne; ++c) {
        ScriviCella(griglia, riga, c, celle[static_cast<size_t>(c)]);
        if (const Qt::Alignment a = Colonne()[static_cast<size_t>(c)].allineamento; a != Qt::Alignment())
            griglia->item(riga, c)->setTextAlignment(a);
    }
}

// Only the columns from ColCodi on are joined, with '|' between them; for example, cells "01",
// "Ferie" and "0" give "01|Ferie|0".
QStringList KovFrmCauPre::righeGriglia() const
{
    QStringList righe;
    for (int r = PrimaRigaCausale; r < grid_->rowCount(); ++r) {
        QStringList celle;
        for (int c = ColCodi; c < NumeroColonne; ++c)
            celle << LeggiCella(grid_, r, c);
        righe << celle.join(u'|');
    }
    return righe;
}

// A row added and then deleted again leaves the text as it was, so no change is reported.
bool KovFrmCauPre::modificata() const { return righeGriglia() != salvate_; }

bool KovFrmCauPre::conferma()
{
    // After a failed save the baseline and colours stay as they were, so the grid still counts as
    // modified.
    if (!SalvaTabCauPre())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    ColoraDaRiga(grid_, PrimaRigaCausale, ColCodi, Vb::ColoreSistemaSfondoFinestra);
    salvate_ = righeGriglia();
    return true;
}

// The header rows are included, so an index in the list matches the grid row number that
// CodiceUnico receives as riga.
QStringList KovFrmCauPre::codiciGriglia() const
{
    QStringList codici;
    for (int r = 0; r < grid_->rowCount(); ++r)
        codici << LeggiCella(grid_, r, ColCodi);
    return codici;
}

bool KovFrmCauPre::CodiceUnico(const QString& testo, int riga) const
{
    return TabellaCausali::CodiceUnico(codiciGriglia(), testo, riga);
}

// --- Loading and saving -------------------------------------------------------------------------------------------

bool KovFrmCauPre::CaricaTabCauPre(QTableWidget* griglia)
{
    const Clessidra clessidra;
    QList<RigaCausale> righe;
    // Rows are read into a local list and appended only on success, so a failed read leaves just
    // the header rows in the grid.
    const Esito esito = LeggiTabCauPre(PathARC04, righe);
    if (!esito) {
        MostraErrore(0, esito.errore());
        return false;
    }
    for (const RigaCausale& riga : std::as_const(righe))
        aggiungiRiga(griglia, riga);
    return true;
}

bool KovFrmCauPre::SalvaTabCauPre()
{
    // A refusal returns false before anything is read from the grid.
    if (!ScritturaConsentita(this, windowTitle()))
        return false;
    const Clessidra clessidra;
    QList<RigaCausale> righe;
    // Unlike righeGriglia, this copies every column from 0 into each row.
    for (int r = PrimaRigaCausale; r < grid_->rowCount(); ++r) {
        RigaCausale riga;
        for (int c = 0; c < NumeroColonne; ++c)
            riga[static_cast<size_t>(c)] = LeggiCella(grid_, r, c);
        righe << riga;
    }
    const Esito esito = ScriviTabCauPre(PathARC04, PathARC09, righe);
    if (!esito)
        MostraErrore(0, esito.errore());
    return esito.riuscito();
}

// --- Buttons -------------------------------------------------------------------------------------------------------

bool KovFrmCauPre::lasciaLavoro()
{
    // An unchanged grid lets the window go at once. Otherwise ConsentiAbbandono decides, and
    // conferma is the save it may run.
    return !modificata() || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmCauPre::cmdPulsanti_Click(int indice)
{
    switch (indice) {
    case 0: conferma(); break;
    case 1:
        // Unconfirmed changes are saved or dropped as the user answers.
        if (!lasciaLavoro())
            break;
        // Inside the MDI area it is the sub-window that is closed; otherwise the widget closes
        // itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        break;
    case 2: {
        // The limit counts the header rows as well. With RigheIntestazione + CausaliMassime rows
        // already present, no row is added.
        if (grid_->rowCount() >= RigheIntestazione + CausaliMassime) {
            Servizi::messaggi().avviso(u"Raggiunto il numero massimo di righe!"_s);
            break;
        }
        // A new row is empty except for two columns set to "0".
        RigaCausale nuova;
        nuova[ColVmor] = u"0"_s;
        nuova[ColVmgg] = u"0"_s;
        aggiungiRiga(grid_, nuova);
        const int riga = grid_->rowCount() - 1;
        grid_->setFocus(Qt::OtherFocusReason);
        grid_->setCurrentCell(riga, ColCodi);
        // As a click on the code cell: its box opens.
        emit grid_->cellClicked(riga, ColCodi);
        break;
    }
    case 3:
        // The question comes before the row check, so when the current row is a header row or
        // there is none (-1), Yes removes nothing.
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente eseguire l'eliminazione?"_s)
            && grid_->currentRow() >= PrimaRigaCausale)
            grid_->removeRow(grid_->currentRow());
        break;
    case 4:
        // The list reads the stored table: unconfirmed edits are not in it.
        MenuStampaListaCausali(CodErogCorrente);
        break;
    // With no current column (-1) the note of column 0 is shown; QStringList::value gives an empty
    // string past the end of the notes.
    case 5: Servizi::messaggi().informazione(noteColonne_.value(std::max(0, grid_->currentColumn()))); break;
    default: break;
    }
}
