/*
 * Edits the descriptions of the numbered data fields in three tabbed grids, one for each entry of
 * Schede. In the description column a TM box opens, and each change sets that tab's bit in
 * maschera_, which SalvaGriglieCampiDP receives on "&Conferma". Form_Load blanks the grids, fills
 * them through CaricaGriglieCampiDP, formats them, clears the mask and keeps the texts in salvate_
 * for the unsaved-work check. Each tab also has a "Vai a" box, which brings a DP's row to the top,
 * and a "Cerca" box, which searches the descriptions; both wait on a zero timer until the focus
 * has moved.
 */
#include "masterdata/KovFrmCampiDP.h"

#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/ValidazioneQuorid.h"
#include "data/CampiDPGriglie.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/RicercaGriglia.h"
#include "data/Utilita.h"
#include "platform/Servizi.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One tab. Row r of its grid is DP primoDP + r; for example Codici has 151 rows, the header and
// 150 data rows, DP 101 to 250.
struct Scheda {
    QString titolo;
    int righe;     // with the header row
    int primoDP;   // the DP of data row r is primoDP + r
    int ultimoDP;
    // The longest input of the go-to box: 3 digits up to DP 300, 4 up to DP 2000.
    int lunghezzaVaiA;
};

// The three ranges follow each other: 101 to 250, 251 to 300, 301 to 2000.
const Scheda Schede[3] = {
    {u"&Codici"_s, 151, 100, 250, 3},
    {u"&Date"_s, 51, 250, 300, 3},
    {u"&Numeri"_s, 1701, 300, 2000, 4},
};

// The colour of the DP number column.
constexpr Vb::Colore ColoreNumeri = 0xE0E0E0;

// The description editor TM(0) over column 2: 26 characters, capitals, Enter walks down the descriptions.
RegoleGriglia RegoleCampiDP(std::function<void()> modificata)
{
    RegoleGriglia regole;
    // Only column 2 opens a box, whether the user moves into the cell or clicks it.
    regole.apreEntrando = [](int colonna) { return colonna == 2; };
    regole.apreCliccando = [](int colonna) { return colonna == 2; };
    regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
        if (colonna != 2)
            return std::nullopt;
        CasellaGriglia casella;
        casella.famiglia = u"TM"_s;
        casella.indice = 0;
        casella.lunghezzaMassima = 26;
        casella.testoIndietro = TestoDalValidatore::Mai;
        casella.colonnaRitorno = 2;
        casella.modo = 0;
        return casella;
    };
    // Row and column are ignored: any change in the grid counts for the whole grid.
    regole.modificata = [modificata = std::move(modificata)](int, int) { modificata(); };
    return regole;
}

} // namespace

KovFrmCampiDP* KovFrmCampiDP::Mostra(Servizi::FinestraPrincipale& principale)
{
    if (auto* aperta = principale.attivaFiglia<KovFrmCampiDP>())
        return aperta;
    auto* finestra = new KovFrmCampiDP;
    finestra->Form_Load();
    // No control box: the user leaves through "C&hiudi".
    principale.mostraFiglia(finestra, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint)->showMaximized();
    // The keyboard starts on the first tab's grid.
    finestra->Grid_[0]->setFocus(Qt::OtherFocusReason);
    return finestra;
}

KovFrmCampiDP::KovFrmCampiDP(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"KovFrmCampiDP"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(FontArial(9.75));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(u"SSTab1"_s);
    for (int k = 0; k < 3; ++k) {
        const Scheda& s = Schede[k];
        auto* pagina = new QWidget(SSTab1);
        // Three columns: 0 a marker column, 1 the DP number and 2 the description.
        auto* griglia = NuovaGriglia(s.righe, 3, pagina, u"Grid(%1)"_s.arg(k));
        griglia->setFixedWidth(TwipsInPixel(this, 7095));
        Grid_[k] = griglia;

        // The numbers used in the box names, 9 to 11 and 25 to 27; the validate handlers subtract
        // them back to k.
        const int tn = 9 + k, tx = 25 + k;
        CasellaIO::Attributi intervallo;
        // Row 1 is the first data row, so the lowest DP is primoDP + 1; the Date tab accepts 251
        // to 300.
        intervallo.mn = s.primoDP + 1;
        intervallo.mx = s.ultimoDP;
        TN_[k] = new CasellaIO(u"TN"_s, intervallo, pagina);
        TN_[k]->setObjectName(u"TN(%1)"_s.arg(tn));
        TN_[k]->setMaxLength(s.lunghezzaVaiA);
        TN_[k]->setToolTip(u"Valori validi: %1 .. %2"_s.arg(intervallo.mn).arg(intervallo.mx));
        TN_[k]->setFixedWidth(TwipsInPixel(this, 855));
        connect(TN_[k], &CasellaIO::validata, this, [this, k] { TN_Validate(9 + k); });
        TX_[k] = new CasellaIO(u"TX"_s, {}, pagina);
        TX_[k]->setObjectName(u"TX(%1)"_s.arg(tx));
        TX_[k]->setMaxLength(40);
        TX_[k]->setFixedWidth(TwipsInPixel(this, 3615));
        connect(TX_[k], &CasellaIO::validata, this, [this, k] { TX_Validate(25 + k); });

        auto* lato = new QGridLayout;
        lato->addWidget(new QLabel(u"Vai a"_s, pagina), 0, 0);
        lato->addWidget(TN_[k], 0, 1, Qt::AlignLeft);
        lato->addWidget(new QLabel(u"Cerca"_s, pagina), 1, 0);
        lato->addWidget(TX_[k], 1, 1, Qt::AlignLeft);
        lato->setRowStretch(2, 1);
        auto* layout = new QHBoxLayout(pagina);
        layout->addWidget(griglia);
        layout->addLayout(lato, 1);
        SSTab1->addTab(pagina, s.titolo);

        // k is captured by value, so each lambda keeps its own tab; a change in grid 1 sets bit 2.
        editor_[k] = new EditorGriglia(griglia, RegoleCampiDP([this, k] { maschera_ |= short(1 << k); }),
                                       ValidazioneIOCont(), this);
        vista_[k] = new EditorGrigliaVista(editor_[k], {}, this);
    }

    QList<QPushButton*> pulsanti;
    auto* barra = BarraPulsanti(
        this, {u"&Conferma"_s, u"C&hiudi"_s}, 600, [this](int i) { cmdPulsanti_Click(i); }, &pulsanti);
    cmdPulsanti_[0] = pulsanti.at(0);
    cmdPulsanti_[1] = pulsanti.at(1);
    // "C&hiudi" acts even over a box holding a refused value.
    for (EditorGrigliaVista* vista : vista_)
        vista->sempreAttivo(cmdPulsanti_[1]);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsInPixel(this, 120), TwipsInPixel(this, 120), 0, 0);
    layout->addWidget(SSTab1, 1);
    layout->addWidget(barra);
}

KovFrmCampiDP::~KovFrmCampiDP() { Form_Unload(); }

void KovFrmCampiDP::Form_Load()
{
    caricata_ = true;
    // The employer cannot change under the window.
    ApriFinestraDati(BloccoFinestra{.finestra = this});
    // Every cell is blanked with signals blocked, so the clearing marks no grid and opens no box.
    for (QTableWidget* griglia : Grid_) {
        const QSignalBlocker blocco(griglia);
        for (int r = 0; r < griglia->rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                ScriviCella(griglia, r, c, {});
    }
    CaricaGriglieCampiDP(0, Grid_[0], Grid_[1], Grid_[2]);
    SSTab1->setCurrentIndex(0);
    setWindowTitle(u"Campi dati generali "_s + Servizi::finestraPrincipale().titoloErogante());
    for (QTableWidget* griglia : Grid_)
        impostaGriglia(griglia);
    // Cleared after the load, so cells written by the load do not count as changes.
    maschera_ = 0;
    salvate_ = testi();
}

QStringList KovFrmCampiDP::testi() const
{
    QStringList t;
    for (const QTableWidget* griglia : Grid_)
        t << TestiGriglia(griglia);
    return t;
}

bool KovFrmCampiDP::conferma()
{
    // A save that did not complete wrote nothing: every mark stays for the next "&Conferma".
    if (!ScritturaConsentita(this, windowTitle()) || !SalvaGriglieCampiDP(Grid_[0], Grid_[1], Grid_[2], maschera_))
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    for (QTableWidget* griglia : Grid_) {
        const QSignalBlocker blocco(griglia);
        // Only column 2, from row 1 down, goes back to the window colour; signals are blocked, so
        // no box opens.
        ColoraDaRiga(griglia, 1, 2, Vb::ColoreSistemaSfondoFinestra);
    }
    salvate_ = testi();
    return true;
}

void KovFrmCampiDP::impostaGriglia(QTableWidget* griglia)
{
    const QSignalBlocker blocco(griglia);
    // The widths are in twips and become pixels through TwipsInPixel.
    const int larghezze[3] = {150, 600, 5300};
    for (int c = 0; c < 3; ++c)
        griglia->setColumnWidth(c, TwipsInPixel(this, larghezze[c]));
    ScriviCella(griglia, 0, 1, u"DP"_s);
    ScriviCella(griglia, 0, 2, u"Descrizione"_s);
    for (int c = 0; c < 3; ++c) {
        griglia->item(0, c)->setFlags(Qt::ItemIsEnabled);
        ImpostaColoreCella(griglia, 0, c, Vb::ColoreSistemaPulsante);
    }
    for (int r = 1; r < griglia->rowCount(); ++r) {
        ImpostaColoreCella(griglia, r, 0, Vb::ColoreSistemaPulsante);
        QTableWidgetItem* numero = griglia->item(r, 1);
        ImpostaColoreCella(griglia, r, 1, ColoreNumeri);
        QFont f = numero->font();
        f.setBold(false);
        numero->setFont(f);
        griglia->item(r, 2)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The first DP row is current when the grid is first shown.
    griglia->setCurrentCell(1, 1);
}

void KovFrmCampiDP::Form_Unload()
{
    // Releases the lock only once, and only after Form_Load ran; the destructor calls it again
    // after closeEvent.
    if (!caricata_ || scaricata_)
        return;
    scaricata_ = true;
    ChiudiFinestraDati(BloccoFinestra{.finestra = this});
}

void KovFrmCampiDP::closeEvent(QCloseEvent* evento)
{
    Form_Unload();
    evento->accept();
}

void KovFrmCampiDP::TN_Validate(int Index)
{
    const int k = Index - 9;
    CasellaIO* box = TN_[k];
    // A refused number keeps its colour and its text, so the user can correct it.
    if (box->colore() == ColoriValidazione::ColoreNonValido)
        return;
    // An empty box gives 0, so it is cleared with no jump.
    const int dp = box->text().toInt();
    if (dp > 0) {
        // After the focus has settled on where the user went: the grid takes it from there.
        QTimer::singleShot(0, this, [this, k, dp] {
            SSTab1->setCurrentIndex(k);
            // The row is dp minus primoDP; for example DP 275 on the Date tab is row 275 - 250 =
            // 25.
            PortaRigaInAlto(Grid_[k], dp - Schede[k].primoDP);
        });
    }
    // Runs whether or not a jump was queued, so the box is empty again for the next number.
    box->clear();
    box->setColore(Vb::ColoreSistemaSfondoFinestra);
}

void KovFrmCampiDP::TX_Validate(int Index)
{
    const int k = Index - 25;
    CasellaIO* box = TX_[k];
    // Blank text does nothing and leaves the box as it is.
    if (box->text().trimmed().isEmpty())
        return;
    // The text is copied now, because the box can change before the timer fires.
    const QString testo = box->text();
    // The questions come once the focus has left the box.
    QTimer::singleShot(0, this, [this, k, testo] {
        if (CercaDescrizione(Grid_[k], testo, u"Trovata ricorrenza in DP "_s)) {
            // The box is cleared only when CercaDescrizione returns true; otherwise the text stays
            // for another try.
            TX_[k]->clear();
            TX_[k]->setColore(Vb::ColoreSistemaSfondoFinestra);
        }
    });
}

// Compares the texts of all three grids, so a description changed and then typed back counts as
// unchanged, while its bit in maschera_ stays set.
bool KovFrmCampiDP::lavoroNonSalvato() const { return testi() != salvate_; }

bool KovFrmCampiDP::lasciaLavoro()
{
    // True when nothing changed; otherwise ConsentiAbbandono decides, with conferma offered as the
    // way to save.
    return !lavoroNonSalvato() || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmCampiDP::cmdPulsanti_Click(int Index)
{
    switch (Index) {
    case 0: conferma(); break;
    case 1:
        // Unsaved descriptions are saved or dropped as the user answers.
        if (!lasciaLavoro())
            break;
        ChiudiFinestraFiglia(this);
        break;
    default: break;
    }
}
