/*
 * Modal dialog that looks up a family allowance amount from tables read through CalcoloANF on
 * cnTab. It hands back the amount, income band, family size, table number and income in its
 * members. Init resets the values and loads the years; selecting the last year fills the tables,
 * and selecting a table builds the band grid with its description and notes. Leaving the
 * family-size or income box with a valid value schedules CalcolaAssegno through ricercaSospesa_,
 * and every other handler runs a scheduled lookup before it changes the inputs; a click on an
 * amount cell takes the values from the grid instead. Conferma asks whether to apply the values
 * and records the answer in confermato_.
 */
#include "masterdata/KovFrmANF.h"

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "masterdata/CalcoloANF.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString TooltipCalcolo = u"Doppio clic per il calcolo automatico"_s;
// Warning shown when no band matches, when the income is not a number, or when the amount is 0.
const QString MsgNonSpettanti = u"Assegni non spettanti o dati incongruenti!"_s;

// Header rows and columns of the band grid; the amounts start at row 2 and column 3.
constexpr int PrimaRigaFasce = 2;
// Column 3 is a family of one, so column c stands for c - 2 members; CalcolaAssegno looks for band
// f on row f + 1.
constexpr int PrimaColonnaImporti = 3;
// The grid's fixed columns, kept beside the helpers' FixedRows.
constexpr const char* ProprietaFixedCols = "FixedCols";

// Label in Arial 9.75, always vertically centred; allineamento sets only the horizontal part.
QLabel* etichetta(const QString& testo, Qt::Alignment allineamento, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setFont(FontArial(9.75));
    l->setAlignment(allineamento | Qt::AlignVCenter);
    return l;
}

// Read-only monospaced box for the table's description or notes, 720 twips high, with a vertical
// scroll bar always shown.
QPlainTextEdit* riquadroTesto(const QString& nome, QWidget* parent)
{
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(nome);
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont carattere(u"Courier New"_s);
    carattere.setStyleHint(QFont::TypeWriter);
    carattere.setPointSizeF(9.75);
    t->setFont(carattere);
    t->setToolTip(TooltipCalcolo);
    t->setFixedHeight(TwipsInPixel(t, 720));
    return t;
}

} // namespace

// The window hints leave a title bar without a close button, and closeEvent also refuses close
// requests.
KovFrmANF::KovFrmANF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"KovFrmANF"_s);
    setWindowTitle(u"Gestione ANF"_s);
    setModal(true);

    const QFont arial = FontArial(9.75);
    auto* principale = new QVBoxLayout(this);
    auto* campi = new QGridLayout;
    principale->addLayout(campi);

    anno_ = new QComboBox(this);
    anno_->setObjectName(u"Anno"_s);
    anno_->setFont(arial);
    // Family size 0..12, at most two characters; the income box has no bounds and takes up to 18
    // characters.
    tn_ = new CasellaIO(u"TN"_s, {.obb = false, .speciale = false, .tipo = 0, .mn = 0, .mx = 12}, this);
    tn_->setObjectName(u"TN(0)"_s);
    tn_->setFont(arial);
    tn_->setMaxLength(2);
    tn_->setToolTip(TooltipCalcolo);
    nd_ = new CasellaIO(u"ND"_s, {.obb = false, .speciale = false, .tipo = 2, .mn = 0, .mx = 0}, this);
    nd_->setObjectName(u"ND(0)"_s);
    nd_->setFont(arial);
    nd_->setMaxLength(18);
    nd_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The event filter selects the whole income text when the box gets the focus.
    nd_->installEventFilter(this);
    tabella_ = new QComboBox(this);
    tabella_->setObjectName(u"Tabella"_s);
    tabella_->setFont(arial);
    tbDesc_ = riquadroTesto(u"TBdesc"_s, this);
    tbNote_ = riquadroTesto(u"TBNote"_s, this);

    campi->addWidget(etichetta(u"Anno riferimento reddito"_s, Qt::AlignLeft, this), 0, 0);
    campi->addWidget(anno_, 0, 1);
    campi->addWidget(etichetta(u"Componenti il nucleo familiare"_s, Qt::AlignRight, this), 0, 2);
    campi->addWidget(tn_, 0, 3);
    campi->addWidget(etichetta(u"Reddito complessivo"_s, Qt::AlignRight, this), 0, 4);
    campi->addWidget(nd_, 0, 5);
    campi->addWidget(etichetta(u"Tabella di riferimento"_s, Qt::AlignRight, this), 1, 0);
    campi->addWidget(tabella_, 1, 1, 1, 5);
    campi->addWidget(tbDesc_, 2, 1, 1, 5);
    campi->addWidget(etichetta(u"Note"_s, Qt::AlignRight, this), 3, 0, Qt::AlignTop);
    campi->addWidget(tbNote_, 3, 1, 1, 5);
    campi->setColumnStretch(1, 1);
    campi->setColumnStretch(5, 1);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(u"Grid"_s);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->hide();
    principale->addWidget(grid_, 1);
    principale->addStretch();

    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    barra->setFixedHeight(TwipsInPixel(this, 600));
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const QString testi[2] = {u"&Conferma"_s, u"C&hiudi"_s};
    for (int i = 0; i < 2; ++i) {
        auto* p = new QPushButton(testi[i], barra);
        p->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        p->setAutoDefault(false);
        p->setFixedSize(TwipsInPixel(this, 1335), TwipsInPixel(this, 375));
        // Index 0 is Conferma and 1 is Chiudi; cmdPulsanti_Click switches on it.
        connect(p, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        pulsanti->addWidget(p);
        pulsanti_[i] = p;
    }
    pulsanti->addStretch();
    principale->addWidget(barra);

    // Index changes drive the cascade from year to table to grid. The refills elsewhere block
    // these signals, so only the final selection runs a handler.
    connect(anno_, &QComboBox::currentIndexChanged, this, [this] { Anno_Click(); });
    connect(tabella_, &QComboBox::currentIndexChanged, this, [this] { Tabella_Click(); });
    connect(grid_, &QTableWidget::cellClicked, this, [this] { Grid_Click(); });
    // An empty income left reads as a zero with two decimals (the validator gives both the same colour); so it
    // does when a save judges the box.
    connect(nd_, &CasellaIO::validata, this, [this] {
        // Connected before the lookup handler below, so Qt runs it first and the lookup sees 0.00
        // rather than an empty box.
        if (nd_->text().isEmpty())
            nd_->setText(Vb::Format(0, u"0.00"_s));
    });
    // A box that was left with a valid value runs the lookup once the focus has settled.
    for (CasellaIO* casella : {tn_, nd_}) {
        connect(casella, &CasellaIO::validata, this, [this](Vb::Colore colore) {
            // An invalid box or a lookup already pending adds nothing. Otherwise the zero-delay
            // timer runs the lookup after the current focus change finishes, and the flag keeps
            // the two boxes from queuing it twice.
            if (colore == ColoriValidazione::ColoreNonValido || ricercaSospesa_)
                return;
            ricercaSospesa_ = true;
            QTimer::singleShot(0, this, [this] { eseguiRicercaSospesa(); });
        });
    }

    // Window size is given in twips and converted through TwipsInPixel.
    resize(TwipsInPixel(this, 11850), TwipsInPixel(this, 8460));
}

bool KovFrmANF::Init(qint32 codDipendente)
{
    // Each call starts from zeroed values and no pending lookup; the values stay in the members
    // after exec returns, whatever the answer.
    codDipendente_ = codDipendente;
    azzeraValori();
    confermato_ = false;
    ricercaSospesa_ = false;
    Form_Load();
    // exec blocks until a button calls accept.
    exec();
    return confermato_;
}

// Delegates to CalcoloANF with the same code.
double KovFrmANF::TDP608(const QString& codice) { return CalcoloANF::TDP608(codice); }

void KovFrmANF::closeEvent(QCloseEvent* evento)
{
    // No close box: only the two buttons end the dialog.
    evento->ignore();
}

bool KovFrmANF::eventFilter(QObject* oggetto, QEvent* evento)
{
    // The income box offers its whole text for retyping.
    if (oggetto == nd_ && evento->type() == QEvent::FocusIn)
        QTimer::singleShot(0, nd_, [this] { nd_->selectAll(); });
    // The select-all is deferred until the focus-in has been handled, and the event still goes on
    // to the base filter.
    return QDialog::eventFilter(oggetto, evento);
}

void KovFrmANF::mostraErrore(long numero, const QString& descrizione, const QString& procedura)
{
    // Message of the form "Error <number> (<description>) in procedure <name> of Form KovFrmANF".
    Servizi::messaggi().semplice(
        u"Error %1 (%2) in procedure %3 of Form KovFrmANF"_s.arg(numero).arg(descrizione, procedura));
}

// Zeroes the five values handed back; it runs at Init, on a failed or fruitless lookup, and on a
// non-numeric grid cell.
void KovFrmANF::azzeraValori()
{
    reddito_ = 0;
    assegno_ = 0;
    tbl_ = 0;
    fascia_ = 0;
    componenti_ = 0;
}

// Returns the table id stored as item data by Anno_Click; with no current item, this is 0.
qint32 KovFrmANF::idTabella() const { return tabella_->currentData().toInt(); }

void KovFrmANF::Form_Load()
{
    {
        // Cleared under a blocker so that Anno_Click does not run on an emptying list.
        const QSignalBlocker blocco(anno_);
        anno_->clear();
    }
    const auto anni = CalcoloANF::Anni(cnTab);
    // On failure the year list stays empty and no table is loaded.
    if (!anni) {
        const Errore e = anni.esito().errore();
        mostraErrore(e.numero, TestoErroreSqlite(e, FormaErrore::Descrizione), u"Form_Load"_s);
        return;
    }
    {
        const QSignalBlocker blocco(anno_);
        anno_->addItems(*anni);
        // Index -1 after the refill makes the next selection a real change, so Anno_Click always
        // runs for it.
        anno_->setCurrentIndex(-1);
    }
    // The last year of the list, which fills the tables.
    if (anno_->count() > 0)
        anno_->setCurrentIndex(anno_->count() - 1);
}

void KovFrmANF::Anno_Click()
{
    // A lookup still pending runs with the old year's inputs before they are cleared.
    eseguiRicercaSospesa();
    {
        const QSignalBlocker blocco(tabella_);
        tabella_->clear();
    }
    grid_->clear();
    grid_->clearSpans();
    grid_->hide();
    tbDesc_->clear();
    tn_->clear();
    nd_->clear();
    const QString anno = anno_->currentText();
    // A "-" year or no selection leaves the tables empty and the grid hidden.
    if (anno == u"-"_s || anno_->currentIndex() < 0)
        return;
    const auto tabelle = CalcoloANF::Tabelle(cnTab, anno);
    if (!tabelle) {
        const Errore e = tabelle.esito().errore();
        mostraErrore(e.numero, TestoErroreSqlite(e, FormaErrore::Descrizione), u"Anno_Click"_s);
        return;
    }
    {
        const QSignalBlocker blocco(tabella_);
        for (const CalcoloANF::VoceTabella& voce : *tabelle)
            tabella_->addItem(voce.testo, voce.id);
        // The same -1 step makes selecting the first table always run Tabella_Click.
        tabella_->setCurrentIndex(-1);
    }
    if (tabella_->count() > 0)
        tabella_->setCurrentIndex(0);
}

void KovFrmANF::Tabella_Click()
{
    // A pending lookup runs first; then the boxes are emptied, since they belonged to the previous
    // table.
    eseguiRicercaSospesa();
    grid_->clearContents();
    grid_->clearSpans();
    tn_->clear();
    nd_->clear();
    if (tabella_->currentIndex() < 0) {
        grid_->hide();
        return;
    }
    const qint32 id = idTabella();
    const int componenti = CalcoloANF::NumeroComponenti(id);
    // Tables for twelve members use narrower amount columns, 850 twips against 1000.
    const int larghezza = CalcoloANF::DodiciComponenti(id) ? 850 : 1000;
    // A row count of 0 drops the previous bands before the two header rows are recreated; fixed
    // rows and columns stay at 0 while the grid is rebuilt.
    grid_->setRowCount(0);
    grid_->setColumnCount(PrimaColonnaImporti + componenti);
    grid_->setRowCount(2);
    ImpostaFixedRows(grid_, 0);
    grid_->setProperty(ProprietaFixedCols, 0);
    grid_->show();

    ScriviCella(grid_, 0, 0, u"Fascia"_s);
    ScriviCella(grid_, 1, 0, u"Fascia"_s);
    ScriviCella(grid_, 0, 1, u"Reddito"_s);
    ScriviCella(grid_, 0, 2, u"Reddito"_s);
    ScriviCella(grid_, 1, 1, u"DA"_s);
    ScriviCella(grid_, 1, 2, u"A"_s);
    for (int c = PrimaColonnaImporti; c < grid_->columnCount(); ++c) {
        ScriviCella(grid_, 0, c, u"Componenti"_s);
        // Header row 1 numbers the members: with 8 members, columns 3..10 read 1..8.
        ScriviCella(grid_, 1, c, QString::number(c - 2));
        grid_->setColumnWidth(c, TwipsInPixel(grid_, larghezza));
    }
    // Equal neighbours merge: "Fascia" over both header rows, "Reddito" and "Componenti" across their columns.
    grid_->setSpan(0, 0, 2, 1);
    grid_->setSpan(0, 1, 1, 2);
    grid_->setSpan(0, PrimaColonnaImporti, 1, componenti);
    grid_->setColumnWidth(0, TwipsInPixel(grid_, 700));
    grid_->setColumnWidth(1, TwipsInPixel(grid_, 950));
    grid_->setColumnWidth(2, TwipsInPixel(grid_, 950));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            grid_->item(r, c)->setTextAlignment(Qt::AlignCenter);

    // A failure here is shown like the others of the window; the grid keeps its header rows.
    const auto fasce = CalcoloANF::RigheFasce(cnTab, id);
    if (!fasce) {
        const Errore e = fasce.esito().errore();
        mostraErrore(e.numero, TestoErroreSqlite(e, FormaErrore::Descrizione), u"Tabella_Click"_s);
    } else {
        for (const QStringList& celle : *fasce) {
            const int r = grid_->rowCount();
            grid_->insertRow(r);
            // Cells beyond the grid's columns are dropped, and a short row leaves its last columns
            // empty. Column 0 is centred and the other cells are right-aligned.
            for (int c = 0; c < celle.size() && c < grid_->columnCount(); ++c) {
                ScriviCella(grid_, r, c, celle.at(c));
                grid_->item(r, c)->setTextAlignment(c == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    }
    // The grid gets two fixed header rows and three fixed columns only when at least one band was
    // loaded.
    if (grid_->rowCount() > 2) {
        ImpostaFixedRows(grid_, 2);
        grid_->setProperty(ProprietaFixedCols, PrimaColonnaImporti);
        // Fixed cells look like headers.
        for (int r = 0; r < grid_->rowCount(); ++r)
            for (int c = 0; c < grid_->columnCount(); ++c)
                if ((r < PrimaRigaFasce || c < PrimaColonnaImporti) && grid_->item(r, c))
                    grid_->item(r, c)->setBackground(grid_->palette().button());
    }
    // The description and notes load even when the bands failed.
    tbDesc_->setPlainText(CaricaDescNote(0, id));
    tbNote_->setPlainText(CaricaDescNote(1, id));
}

QString KovFrmANF::CaricaDescNote(int modo, qint32 idTabella)
{
    // modo 0 gives the description and 1 the notes; a failure shows its message and yields an
    // empty text.
    const auto testo = CalcoloANF::DescNote(cnTab, modo, idTabella);
    if (!testo) {
        const Errore e = testo.esito().errore();
        mostraErrore(e.numero, TestoErroreSqlite(e, FormaErrore::Descrizione), u"CaricaDescNote"_s);
        return {};
    }
    return *testo;
}

void KovFrmANF::eseguiRicercaSospesa()
{
    if (!ricercaSospesa_)
        return;
    // The flag is cleared before the lookup, so the lookup runs once each time it is scheduled.
    ricercaSospesa_ = false;
    CalcolaAssegno();
}

void KovFrmANF::CalcolaAssegno()
{
    // The amount is zeroed first, so any early return leaves it at 0 while the other values keep
    // what they held.
    assegno_ = 0;
    // Incomplete inputs: the focus goes to the first empty one, without a message.
    const std::pair<QWidget*, bool> ingressi[] = {
        {anno_, anno_->currentText().isEmpty()},
        {tabella_, tabella_->currentText().isEmpty()},
        {tn_, tn_->text().isEmpty()},
        {nd_, nd_->text().isEmpty()},
    };
    // Checked in the order year, table, family size, income; the focus goes to the first empty
    // one, with no lookup and no message.
    for (const auto& [controllo, vuoto] : ingressi) {
        if (vuoto) {
            controllo->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const qint32 id = idTabella();
    bool numero = false;
    // A text that is not an Italian-format number skips the band search and ends in the not-due
    // warning with the values zeroed.
    const double reddito = Vb::NumeroItaliano(nd_->text(), &numero);
    std::optional<CalcoloANF::FasciaTrovata> trovata;
    if (numero) {
        const auto ricerca = CalcoloANF::CercaFascia(cnTab, id, reddito);
        // A query failure shows its error and zeroes all values, without the not-due warning.
        if (!ricerca) {
            const Errore e = ricerca.esito().errore();
            mostraErrore(e.numero, TestoErroreSqlite(e, FormaErrore::Descrizione), u"CalcolaAssegno"_s);
            azzeraValori();
            return;
        }
        trovata = *ricerca;
    }
    if (!trovata) {
        Servizi::messaggi().avviso(MsgNonSpettanti);
        azzeraValori();
        return;
    }
    // The table number comes from the table's text, and the family size from the box through Val
    // and CInt.
    tbl_ = CalcoloANF::NumeroTabella(tabella_->currentText());
    fascia_ = trovata->fascia;
    componenti_ = Vb::CInt(Vb::Val(tn_->text()));
    reddito_ = reddito;
    // Importo uses the band found and the box's family size. When it gives an amount, the cell at
    // row fascia_ + 1, column componenti_ + 2 is marked (band 3 with 4 members marks row 4, column
    // 6); otherwise the amount colours are only reset.
    const std::optional<double> importo = CalcoloANF::Importo(*trovata, tn_->text(), id);
    assegno_ = importo.value_or(0);
    // A family size without an amount column has no cell to mark.
    if (importo)
        marcaCella(fascia_ + 1, componenti_ + 2);
    else
        ColoraDaRiga(grid_, PrimaRigaFasce, PrimaColonnaImporti, ColoreImporto);
    // An amount of 0, whether found or not, still ends with the not-due warning.
    MostraRiepilogo();
}

void KovFrmANF::MostraRiepilogo()
{
    if (assegno_ == 0)
        Servizi::messaggi().avviso(MsgNonSpettanti);
}

void KovFrmANF::marcaCella(int riga, int colonna)
{
    // Every amount cell gets its plain colour back before the new mark; a row or column outside
    // the grid leaves nothing marked.
    ColoraDaRiga(grid_, PrimaRigaFasce, PrimaColonnaImporti, ColoreImporto);
    if (riga < PrimaRigaFasce || riga >= grid_->rowCount() || colonna >= grid_->columnCount())
        return;
    grid_->setCurrentCell(riga, colonna);
    ImpostaColoreCella(grid_, riga, colonna, ColoreScelta);
}

void KovFrmANF::Grid_Click()
{
    eseguiRicercaSospesa();
    const int riga = grid_->currentRow();
    const int colonna = grid_->currentColumn();
    // The header rows and the band and income columns are ignored.
    if (riga < PrimaRigaFasce || colonna < PrimaColonnaImporti)
        return;
    marcaCella(riga, colonna);
    const QString testo = LeggiCella(grid_, riga, colonna);
    bool numero = false;
    const double importo = Vb::NumeroItaliano(testo, &numero);
    // A blank or non-numeric amount empties both boxes and zeroes the values.
    if (!numero) {
        tn_->clear();
        nd_->clear();
        azzeraValori();
        return;
    }
    // The family size comes from the column (c - 2 members). The income box and reddito_ take the
    // band's upper limit from column 2, and the band number comes from column 0.
    tn_->setText(QString::number(colonna - 2));
    nd_->setText(LeggiCella(grid_, riga, 2));
    tbl_ = CalcoloANF::NumeroTabella(tabella_->currentText());
    fascia_ = Vb::CInt(Vb::Val(LeggiCella(grid_, riga, 0)));
    componenti_ = Vb::CInt(Vb::Val(tn_->text()));
    assegno_ = importo;
    reddito_ = Vb::NumeroItaliano(LeggiCella(grid_, riga, 2));
    // The amount is taken from the cell itself without a band search; a 0 cell still gets the
    // warning.
    MostraRiepilogo();
}

void KovFrmANF::cmdPulsanti_Click(int indice)
{
    if (indice == 0) {
        // The values handed back belong to what the boxes show: none while a box refuses its value.
        if (CasellaIO::PrimaRifiutata(this))
            return;
        // A lookup still due shows its warning before the question.
        eseguiRicercaSospesa();
        // The question lists the four values under DP numbers 404, 606, 607 and 608.
        const QString testo = u"Si conferma la modifica dei seguenti DP?\n"_s
                              + u"404 = "_s + Vb::Str(assegno_) + u" (Assegno) \n"_s
                              + u"606 = "_s + QString::number(fascia_) + u" (Fascia reddito)\n"_s
                              + u"607 = "_s + QString::number(componenti_) + u" (Componenti Famiglia)\n"_s
                              + u"608 = "_s + QString::number(tbl_) + u" (Tabella INPS)"_s;
        // The dialog closes on either answer; confermato_ holds which one was given.
        confermato_ = Servizi::messaggi().domandaSiNo(testo);
        accept();
    } else if (indice == 1) {
        // Chiudi drops a pending lookup and makes Init return false.
        ricercaSospesa_ = false;
        confermato_ = false;
        accept();
    }
}
