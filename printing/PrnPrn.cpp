/*
 * Runs the print dialog: page range, number of copies and quality come from its controls, the
 * current printer's destination is looked up, and the pages go to TempStampa or StampaSuCoda. A
 * callback moves the progress bar by one step for each page. impostaInStampa sets stampando_
 * around the print; while it is set the controls are disabled, and Esc, closing and a second print
 * are refused. Command2_Click raises the shared StampaAnnullata flag, which is read after the
 * print to mark it as cancelled. The copies box and the scroll bar mirror each other; nP_Validate
 * brings both back into range, and Mostra keeps a single dialog open.
 */
#include "printing/PrnPrn.h"

#include "printing/PrnPrv.h"
#include "printing/StampaCoda.h"
#include "printing/UscitaStampa.h"
#include "printing/clsPrintDialog.h"

#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Upper limit of the copies, shared by the box check and the spinner range.
constexpr int CopieMassime = 100;

QLabel* etichetta(const QString& nome, const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

// The copies as the box leaves them: 1 to 100, 1 for no number.
int CopieValide(const QString& testo)
{
    // Vb::Val takes the leading number and the cast truncates. Examples: "7x" gives 7, "2.9" gives
    // 2, "250" gives 100, and "abc" gives 1.
    const double valore = Vb::Val(testo);
    if (valore > CopieMassime)
        return CopieMassime;
    if (valore < 1)
        return 1;
    return static_cast<int>(valore);
}

} // namespace

PrnPrn::PrnPrn(PrnPrv* anteprima, QWidget* parent)
    : QDialog(parent), anteprima_(anteprima), documento_(anteprima ? anteprima->documento() : DocumentoStampa())
{
    setObjectName(u"PrnPrn"_s);
    setWindowTitle(u"Stampa"_s);
    // A fixed tool window without system buttons, out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    creaControlli();
    // Form_Load fills the combo boxes and the spinner, so it must run after they are created.
    Form_Load();
}

PrnPrn* PrnPrn::Mostra(PrnPrv* anteprima)
{
    // One dialog at a time.
    static QPointer<PrnPrn> aperto;
    if (aperto) {
        aperto->raise();
        return aperto;
    }
    // Parented to the preview's window, so the tool window stays over it.
    auto* dialogo = new PrnPrn(anteprima, anteprima ? anteprima->window() : nullptr);
    aperto = dialogo;
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowModality(Qt::ApplicationModal);
    dialogo->show();
    return dialogo;
}

void PrnPrn::creaControlli()
{
    auto* colonna = new QVBoxLayout(this);
    // The dialog keeps its size hint and cannot be resized.
    colonna->setSizeConstraint(QLayout::SetFixedSize);

    auto* totale = new QHBoxLayout;
    totale->addWidget(etichetta(u"Label1"_s, u"Totale pagine nell'anteprima:"_s, this));
    tPag_ = new QLineEdit(this);
    tPag_->setObjectName(u"tPag"_s);
    tPag_->setReadOnly(true);
    // Disabled so it never takes the focus; the palette below keeps it looking like a filled box.
    tPag_->setEnabled(false);
    tPag_->setFixedWidth(50);
    {
        QPalette p = tPag_->palette();
        p.setColor(QPalette::Base, Vb::InQColor(0xFFFFC0));
        p.setColor(QPalette::Disabled, QPalette::Base, Vb::InQColor(0xFFFFC0));
        // The disabled text takes the active text colour, so the count is not greyed out.
        p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
        tPag_->setPalette(p);
    }
    totale->addWidget(tPag_);
    colonna->addLayout(totale);

    auto* linea = new QFrame(this);
    linea->setObjectName(u"Line1"_s);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    colonna->addWidget(linea);

    auto* modulo = new QFormLayout;
    sPag_ = new QComboBox(this);
    sPag_->setObjectName(u"sPag"_s);
    ePag_ = new QComboBox(this);
    ePag_->setObjectName(u"ePag"_s);
    modulo->addRow(etichetta(u"Label2"_s, u"stampa da pagina:"_s, this), sPag_);
    modulo->addRow(etichetta(u"Label3"_s, u"a pagina:"_s, this), ePag_);

    auto* copie = new QHBoxLayout;
    nP_ = new QLineEdit(u"1"_s, this);
    nP_->setObjectName(u"nP"_s);
    nP_->setAlignment(Qt::AlignCenter);
    nP_->setFixedWidth(50);
    QFont grassetto = nP_->font();
    grassetto.setBold(true);
    nP_->setFont(grassetto);
    // Routes the box's key presses and focus loss to eventFilter.
    nP_->installEventFilter(this);
    // The spinner: its values are the copies with the sign turned, so that the upper arrow raises them.
    VS_ = new QScrollBar(Qt::Vertical, this);
    VS_->setObjectName(u"VS"_s);
    VS_->setFixedHeight(nP_->sizeHint().height());
    copie->addWidget(nP_);
    copie->addWidget(VS_);
    copie->addStretch(1);
    modulo->addRow(etichetta(u"Label4"_s, u"N. copie"_s, this), copie);

    risoluzione_ = new QComboBox(this);
    risoluzione_->setObjectName(u"Risoluzione"_s);
    risoluzione_->addItems({u"Bozza"_s, u"Bassa risoluzione"_s, u"Media risoluzione"_s, u"Alta risoluzione"_s});
    modulo->addRow(etichetta(u"Label6"_s, u"qualità di stampa"_s, this), risoluzione_);

    command4_ = new QPushButton(this);
    command4_->setObjectName(u"Command4"_s);
    command4_->setToolTip(u"stampa la pagina visualizzata"_s);
    command4_->setFixedSize(24, 20);
    QLabel* label5 = etichetta(u"Label5"_s, u"Seleziona la pagina &visualizzata"_s, this);
    label5->setBuddy(command4_);
    modulo->addRow(label5, command4_);
    colonna->addLayout(modulo);

    PBar1_ = new QProgressBar(this);
    PBar1_->setObjectName(u"PBar1"_s);
    PBar1_->setVisible(false);
    colonna->addWidget(PBar1_);

    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const auto pulsante = [barra, pulsanti](const QString& nome, const QString& testo, const QString& suggerimento) {
        auto* b = new QPushButton(testo, barra);
        b->setObjectName(nome);
        b->setToolTip(suggerimento);
        b->setAutoDefault(false);
        pulsanti->addWidget(b);
        return b;
    };
    command1_ = pulsante(u"Command1"_s, u"&Stampa"_s, u"effettua la stampa"_s);
    command2_ = pulsante(u"Command2"_s, u"C&hiudi"_s, u"chiude la finestra e annulla la stampa"_s);
    command3_ = pulsante(u"Command3"_s, u"Sta&mpante"_s, u"impostazione stampante"_s);
    colonna->addWidget(barra);

    connect(command1_, &QPushButton::clicked, this, &PrnPrn::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &PrnPrn::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &PrnPrn::Command3_Click);
    connect(command4_, &QPushButton::clicked, this, &PrnPrn::Command4_Click);
    // Example: the bar at -5 shows "5"; the upper arrow lowers the value to -6 and the box shows
    // 6.
    connect(VS_, &QScrollBar::valueChanged, this, [this](int valore) { nP_->setText(QString::number(-valore)); });
    // The last page is never before the first.
    connect(sPag_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Moving ePag_ runs its own handler, which finds nothing to change, so the two handlers do
        // not loop.
        if (i > ePag_->currentIndex())
            ePag_->setCurrentIndex(i);
    });
    connect(ePag_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // -1 arrives while a list is empty and is ignored.
        if (i >= 0 && i < sPag_->currentIndex())
            sPag_->setCurrentIndex(i);
    });
}

void PrnPrn::Form_Load()
{
    const int pagine = anteprima_ ? anteprima_->numeroPagine() : documento_.numeroPagine();
    tPag_->setText(QString::number(pagine));
    for (int i = 1; i <= pagine; ++i) {
        sPag_->addItem(QString::number(i));
        ePag_->addItem(QString::number(i));
    }
    // The end is set before the start, so the start's handler never pulls the end back to the
    // first page.
    ePag_->setCurrentIndex(pagine - 1);
    sPag_->setCurrentIndex(0);
    risoluzione_->setCurrentIndex(2);
    // -100 to -1 stands for 1 to 100 copies; -1 matches the "1" the box was created with.
    VS_->setRange(-CopieMassime, -1);
    VS_->setSingleStep(1);
    VS_->setPageStep(1);
    VS_->setValue(-1);
}

// --- Copies ---------------------------------------------------------------------------------------------------

bool PrnPrn::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (oggetto == nP_) {
        if (evento->type() == QEvent::KeyPress)
            return nP_KeyPress(static_cast<QKeyEvent*>(evento));
        if (evento->type() == QEvent::FocusOut)
            nP_Validate();
    }
    return QDialog::eventFilter(oggetto, evento);
}

bool PrnPrn::nP_KeyPress(QKeyEvent* tasto)
{
    switch (tasto->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Moving the focus away also makes the box lose focus, which validates it; the key never
        // reaches the default button.
        focusNextChild();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        break;
    }
    const QString testo = tasto->text();
    // Keys without a character (arrows, Home, End) move in the box.
    if (testo.isEmpty())
        return false;
    // Only a single digit is typed; any other character, such as "-" or ".", beeps and is dropped.
    if (testo.size() == 1 && testo.at(0) >= u'0' && testo.at(0) <= u'9')
        return false;
    Servizi::desktop().beep();
    return true;
}

void PrnPrn::nP_Validate()
{
    const int copie = CopieValide(nP_->text());
    // Both, also when the bar already stands on that value.
    nP_->setText(QString::number(copie));
    // The text is already set, so the bar's valueChanged must not write it again.
    const QSignalBlocker blocco(VS_);
    VS_->setValue(-copie);
}

// --- Commands ---------------------------------------------------------------------------------------------------

void PrnPrn::Command4_Click()
{
    if (stampando_ || !anteprima_)
        return;
    // The shown page is an index into the same page list, so it is also the index of both combo
    // boxes.
    const int mostrata = anteprima_->paginaMostrata();
    sPag_->setCurrentIndex(mostrata);
    ePag_->setCurrentIndex(mostrata);
}

void PrnPrn::Command3_Click()
{
    if (stampando_)
        return;
    clsPrintDialog dialogo;
    dialogo.Flags = 64;
    dialogo.ShowPrinter();
}

void PrnPrn::Command2_Click()
{
    // Raised even when idle; Command1_Click lowers it again before each print.
    StampaAnnullata = true;
    // During a print the cancel only: the dialog closes once the print has stopped.
    if (!stampando_)
        close();
}

void PrnPrn::impostaInStampa(bool inStampa)
{
    stampando_ = inStampa;
    QFont f = command2_->font();
    f.setBold(inStampa);
    command2_->setFont(f);
    // command2_ is left enabled as the only way to cancel, and its bold font marks it.
    for (QWidget* w : std::initializer_list<QWidget*>{command1_, command3_, command4_, sPag_, ePag_, nP_, VS_,
                                                      risoluzione_})
        w->setEnabled(!inStampa);
}

// The range was set to pages × copies in Command1_Click.
void PrnPrn::AvanzaBarraStampa() { PBar1_->setValue(PBar1_->value() + 1); }

void PrnPrn::Command1_Click()
{
    if (stampando_)
        return;
    // The box can still hold unchecked text, for example when the print is started by its
    // mnemonic. After validation, toInt gets a value from 1 to 100.
    nP_Validate();
    const int prima = sPag_->currentIndex() + 1;
    const int ultima = ePag_->currentIndex() + 1;
    const int copie = nP_->text().toInt();
    // Qualities are negative from the list index: "Bozza" gives -1 and "Media risoluzione" gives
    // -3.
    const short qualita = static_cast<short>(-(risoluzione_->currentIndex() + 1));
    const QString titoloMessaggi = u"Stampa delle pagine"_s;
    const QString origine = u"TempStampa of routines_prnPrv"_s;

    // Looked up at each print: a printer that came back is found, one that went is told.
    const Risultato<DestinazioneStampa> destinazione = CercaDestinazione(StampanteCorrente());
    if (!destinazione) {
        // A failed lookup stops before the dialog changes state.
        MostraErrore(0, destinazione.esito().errore(), origine);
        return;
    }
    QString filePdf;
    if (destinazione->tipo == DestinazioneStampa::Tipo::Nessuna) {
        // No printer at all: the print can still be kept, as a PDF file.
        Servizi::RichiestaFile richiesta;
        richiesta.titolo = u"Nessuna stampante installata: salva la stampa in un file PDF"_s;
        richiesta.filtro = u"File PDF (*.pdf)"_s;
        richiesta.estensioneDefault = u"pdf"_s;
        richiesta.cartellaIniziale = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        richiesta.nomeProposto = NomeFilePdf(documento_.titolo());
        filePdf = Servizi::dialoghi().salvaFile(richiesta);
        // An empty name means the save dialog was cancelled; nothing is printed.
        if (filePdf.isEmpty())
            return;
    }

    StampaAnnullata = false;
    // Example: pages 3 to 5 in 2 copies give a range of 0 to 6.
    PBar1_->setRange(0, (ultima - prima + 1) * copie);
    PBar1_->setValue(0);
    PBar1_->setVisible(true);
    impostaInStampa(true);
    EsitoCoda esito;
    {
        // The busy cursor ends with this block, before any message box.
        const Clessidra clessidra;
        const auto avanza = [this] { AvanzaBarraStampa(); };
        switch (destinazione->tipo) {
        case DestinazioneStampa::Tipo::File:
            esito.esito = TempStampa(documento_, StampanteCorrente(), prima, ultima, copie, qualita, true, avanza);
            break;
        case DestinazioneStampa::Tipo::Nessuna: {
            QPrinter file(QPrinter::HighResolution);
            file.setOutputFormat(QPrinter::PdfFormat);
            file.setOutputFileName(filePdf);
            file.setDocName(documento_.titolo());
            esito.esito = TempStampa(documento_, file, prima, ultima, copie, qualita, true, avanza);
            break;
        }
        case DestinazioneStampa::Tipo::Coda: {
            const QPrinter& stampante = StampanteCorrente();
            // Duplex is passed as a code: long side 1, short side 2, otherwise 0.
            const int fronteRetro = stampante.duplex() == QPrinter::DuplexLongSide    ? 1
                                    : stampante.duplex() == QPrinter::DuplexShortSide ? 2
                                                                                      : 0;
            esito = StampaSuCoda(documento_, destinazione->nome, prima, ultima, copie, qualita, fronteRetro, avanza);
            break;
        }
        }
        // A print counts as cancelled when the queue reports it, or when it succeeded but the flag
        // came up while it ran.
        esito.annullata = esito.annullata || (esito.esito && StampaAnnullata);
    }
    // The progress goes before any message.
    impostaInStampa(false);
    PBar1_->setVisible(false);
    // A failure leaves the dialog for another printer or a close.
    if (!esito.esito) {
        MostraErrore(0, esito.esito.errore(), origine);
        return;
    }
    if (esito.annullata) {
        QString testo = u"Stampa annullata."_s;
        // The copies already sent are reported only when at least one has left.
        if (esito.copieInviate > 0)
            testo += u"\nCopie già inviate alla stampante \"%1\": %2 di %3."_s.arg(destinazione->nome)
                         .arg(esito.copieInviate)
                         .arg(copie);
        Servizi::messaggi().informazione(testo, titoloMessaggi);
    } else {
        Servizi::messaggi().informazione(u"Stampa terminata."_s, titoloMessaggi);
    }
    // stampando_ is already false here, so closeEvent accepts the close.
    close();
}

// --- Closing ----------------------------------------------------------------------------------------------------

void PrnPrn::reject()
{
    // Esc closes the dialog when idle; the cancel flag is not touched.
    if (stampando_)
        return;
    QDialog::reject();
}

void PrnPrn::closeEvent(QCloseEvent* evento)
{
    if (stampando_) {
        // Window close requests are refused while printing, so the dialog outlives the running
        // print.
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}
