#include "shell/frmAbout.h"

#include "Versione.h"
#include "data/Database.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "shell/mdlInternet.h"

#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStorageInfo>
#include <QSysInfo>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A word-wrapped label whose object name lets the dialog's parts be found by name.
QLabel* etichetta(QWidget* padre, const QString& nome, const QString& testo)
{
    auto* l = new QLabel(testo, padre);
    l->setObjectName(nome);
    l->setWordWrap(true);
    return l;
}

// A support panel: framed, centred, on its own back colour.
QLabel* pannello(QWidget* padre, const QString& nome, const QString& testo, Vb::Colore sfondo)
{
    // The back colour only shows because autoFillBackground is on; the text is set to black
    // because the dialog's palette makes it white, and white would not read on the light panel
    // colours.
    QLabel* l = etichetta(padre, nome, testo);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Vb::InQColor(sfondo));
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

// Drawn into a 64×64 transparent pixmap, so no picture file is needed: a rounded square with a
// bold "V" centred in it.
QPixmap logo()
{
    QPixmap px(64, 64);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xF0, 0xC0, 0x30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QColor(0x10, 0x30, 0x60));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(40);
    p.setFont(f);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, u"V"_s);
    return px;
}

// Gives "folder (liberi N MB)" with native separators, or an empty string for an empty path or a
// volume Qt cannot read. The megabytes come from integer division: 1,572,864,000 free bytes /
// 1,048,576 gives 1500.
QString spazio(const QString& cartella)
{
    const QStorageInfo volume(cartella);
    if (cartella.isEmpty() || !volume.isValid())
        return {};
    return u"%1 (liberi %2 MB)"_s.arg(QDir::toNativeSeparators(cartella))
        .arg(volume.bytesAvailable() / (1024 * 1024));
}

} // namespace

QList<QPair<QString, QString>> InformazioniSistema()
{
    // Values are read fresh on each call, so free space reflects the moment the button is pressed.
    const QList<QPair<QString, QString>> tutte = {
        {u"Sistema"_s, QSysInfo::prettyProductName()},
        {u"Kernel"_s, QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion()},
        {u"Qt"_s, QString::fromLatin1(qVersion())},
        {u"Programma"_s, TitoloProgramma() + u' ' + TestiDellaVersione(VersioneInUso()).didascalia},
        {u"Cartella del programma"_s, spazio(Percorsi::CartellaProgramma())},
        {u"Cartella dei dati"_s, spazio(DirDati)},
    };
    // A row is kept only when its value is not blank after trimming: an empty result of spazio is
    // dropped, and so is a Kernel value that is just the joining space.
    QList<QPair<QString, QString>> righe;
    for (const auto& r : tutte)
        if (!r.second.trimmed().isEmpty())
            righe.append(r);
    return righe;
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"Informazioni su "_s + TitoloProgramma());
    // Title bar and close button only; the fixed-size hint keeps the box from being resized on
    // Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setAutoFillBackground(true);
    // The dark back and white text pass to the child labels; the panels set their own.
    QPalette sfondo = palette();
    sfondo.setColor(QPalette::Window, QColor(0x1C, 0x3A, 0x5E));
    sfondo.setColor(QPalette::WindowText, Qt::white);
    setPalette(sfondo);

    auto* picture1 = new QLabel(this);
    picture1->setObjectName(u"Picture1"_s);
    picture1->setPixmap(logo());
    QLabel* prodotto = etichetta(this, u"lblProductName"_s, TitoloProgramma());
    // The larger font goes to the product name only.
    QFont f(u"Arial"_s);
    f.setPointSizeF(14.25);
    prodotto->setFont(f);
    QLabel* versione =
        etichetta(this, u"lblVersion"_s, u"Versione "_s + TestiDellaVersione(VersioneInUso()).didascalia);
    QLabel* descrizione =
        etichetta(this, u"lblDescription"_s, u"GESTIONE PRESENZE\nModulo aggiuntivo di TirvoWin"_s);

    // Created in the order Label3, Label1, Label2, the order the layout stacks them in, to match
    // the colour constants declared for them.
    QLabel* label3 = pannello(this, u"Label3"_s,
                              u"CALL CENTER\nIl numero e gli orari sono indicati nel contratto di assistenza."_s,
                              ColoreLabel3);
    QLabel* label1 = pannello(this, u"Label1"_s,
                              u"ASSISTENZA OPERATIVA\nRivolgersi al proprio rivenditore autorizzato."_s,
                              ColoreLabel1);
    QLabel* label2 = pannello(this, u"Label2"_s,
                              u"ASSISTENZA SOFTWARE\nAggiornamenti e avvisi: ? > Aggiornamenti su internet."_s,
                              ColoreLabel2);

    auto* lineaBianca = new QFrame(this);
    lineaBianca->setFrameShape(QFrame::HLine);
    lineaBianca->setStyleSheet(u"color: white"_s);
    auto* lineaGrigia = new QFrame(this);
    lineaGrigia->setFrameShape(QFrame::HLine);
    lineaGrigia->setStyleSheet(u"color: gray"_s);
    QLabel* avvertenza = etichetta(
        this, u"lblDisclaimer"_s,
        u"Attenzione: questo programma è tutelato dalle leggi sul diritto d'autore. La riproduzione o la "
        "distribuzione non autorizzata, anche parziale, è perseguibile a norma di legge."_s);

    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    // Default, so Enter closes the box.
    ok->setDefault(true);
    auto* sysInfo = new QPushButton(u"&System Info..."_s, this);
    sysInfo->setObjectName(u"cmdSysInfo"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    auto* testa = new QHBoxLayout;
    testa->addWidget(picture1, 0, Qt::AlignTop);
    auto* titoli = new QVBoxLayout;
    titoli->addWidget(prodotto);
    titoli->addWidget(versione);
    titoli->addWidget(descrizione);
    testa->addLayout(titoli, 1);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(sysInfo);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(testa);
    tutto->addWidget(label3);
    tutto->addWidget(label1);
    tutto->addWidget(label2);
    tutto->addWidget(lineaBianca);
    tutto->addWidget(lineaGrigia);
    tutto->addWidget(avvertenza);
    tutto->addLayout(pulsanti);
    // Only the width is fixed; the height follows the layout and the wrapped text.
    setFixedWidth(460);
}

void frmAbout::Mostra(QWidget* owner)
{
    // exec() blocks until the box closes; the box is destroyed on return.
    frmAbout box(owner);
    box.exec();
}

void frmAbout::StartSysInfo()
{
    const auto righe = InformazioniSistema();
    // Empty only when every value in InformazioniSistema came back blank.
    if (righe.isEmpty()) {
        Servizi::messaggi().semplice(u"Informazioni di sistema non disponibili in questo momento"_s);
        return;
    }
    frmInfoSistema dialogo(righe, this);
    dialogo.exec();
}

frmInfoSistema::frmInfoSistema(const QList<QPair<QString, QString>>& righe, QWidget* owner) : QDialog(owner)
{
    setObjectName(u"frmInfoSistema"_s);
    setWindowTitle(u"Informazioni di sistema"_s);
    auto* modulo = new QFormLayout;
    // One read-only line per row, in the order InformazioniSistema gives.
    for (const auto& [titolo, valore] : righe) {
        auto* campo = new QLineEdit(valore, this);
        // Each field is named after its caption, so it can be found by that name.
        campo->setObjectName(titolo);
        campo->setReadOnly(true);
        // The cursor goes back to the start, so a long path shows its beginning rather than its
        // end.
        campo->setCursorPosition(0);
        modulo->addRow(titolo + u':', campo);
    }
    auto* chiudi = new QPushButton(u"OK"_s, this);
    chiudi->setObjectName(u"cmdOK"_s);
    chiudi->setDefault(true);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(modulo);
    tutto->addWidget(chiudi, 0, Qt::AlignRight);
    setMinimumWidth(420);
}
