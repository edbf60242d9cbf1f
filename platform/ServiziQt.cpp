#include "platform/ServiziQt.h"

#include "Versione.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Servizi {

// --- Messages ---------------------------------------------------------------------------------------------

namespace {

// The normal pointer while a box is up, over any busy pointers of its callers, which come back after it: no
// question is answered under an hourglass.
class PuntatoreNormale {
public:
    PuntatoreNormale() : attivo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (attivo_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~PuntatoreNormale()
    {
        if (attivo_)
            QGuiApplication::restoreOverrideCursor();
    }
    PuntatoreNormale(const PuntatoreNormale&) = delete;
    PuntatoreNormale& operator=(const PuntatoreNormale&) = delete;

private:
    bool attivo_;
};

// A box that fits the screen it shows on, frame included: a text too tall or too wide for it goes into a
// scrollable area of the box, selectable and read-only, over the buttons as ever. A box that fits stays as Qt lays
// it out, but for a text of its own lines: Qt wraps a text wider than about half the screen, and such a text keeps
// its lines whole wherever the screen has room for them.
class BoxMessaggio final : public QMessageBox {
public:
    BoxMessaggio(QWidget* genitore, bool righeProprie) : QMessageBox(genitore), righeProprie_(righeProprie) {}

protected:
    void showEvent(QShowEvent* evento) override
    {
        QMessageBox::showEvent(evento);   // sizes the box for its text and places it
        if (!evento->spontaneous() && !area_ && !intere_)
            adatta();
    }

    bool event(QEvent* evento) override
    {
        // QMessageBox sizes itself again for its label on a layout request, wrapping it: the size made here stands.
        if ((area_ || intere_) && evento->type() == QEvent::LayoutRequest)
            return QDialog::event(evento);
        return QMessageBox::event(evento);
    }

private:
    void adatta();

    const bool righeProprie_;
    bool intere_ = false;   // the text's own lines shown whole in the label, the box sized for them
    QScrollArea* area_ = nullptr;
};

void BoxMessaggio::adatta()
{
    auto* griglia = qobject_cast<QGridLayout*>(layout());
    auto* etichetta = findChild<QLabel*>(u"qt_msgbox_label"_s);
    if (!griglia || !etichetta || !screen())
        return;
    // Room for the frame the window manager adds, not known before it shows the box: the largest frame of the
    // program's windows, at least a usual one.
    QMargins cornice(10, 40, 10, 10);
    for (const QWindow* finestra : QGuiApplication::topLevelWindows())
        if (finestra->isVisible() || finestra == windowHandle()) {
            const QMargins m = finestra->frameMargins();
            cornice = QMargins(std::max(cornice.left(), m.left()), std::max(cornice.top(), m.top()),
                               std::max(cornice.right(), m.right()), std::max(cornice.bottom(), m.bottom()));
        }
    const QSize schermo = screen()->availableGeometry().marginsRemoved(cornice).size();
    if (righeProprie_ && etichetta->wordWrap()) {
        etichetta->setWordWrap(false);
        griglia->invalidate();
        const QSize intero = griglia->totalMinimumSize();
        if (intero.width() <= schermo.width() && intero.height() <= schermo.height()) {
            intere_ = true;
            setFixedSize(intero);
            adjustPosition(parentWidget());
            setAttribute(Qt::WA_Moved, false);
            return;
        }
        etichetta->setWordWrap(true);   // as Qt laid it out; the scrolled text below keeps the lines if they fit
        griglia->invalidate();
    }
    if (width() <= schermo.width() && height() <= schermo.height())
        return;

    auto* testo = new QLabel(etichetta->text());
    testo->setObjectName(u"TestoMessaggio"_s);
    testo->setTextFormat(etichetta->textFormat());
    testo->setAlignment(etichetta->alignment());
    testo->setContentsMargins(etichetta->contentsMargins());
    testo->setOpenExternalLinks(etichetta->openExternalLinks());
    testo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area_ = new QScrollArea(this);
    area_->setObjectName(u"AreaTestoMessaggio"_s);
    area_->setWidgetResizable(true);
    area_->setWidget(testo);
    int riga = 0, colonna = 0, righe = 0, colonne = 0;
    griglia->getItemPosition(griglia->indexOf(etichetta), &riga, &colonna, &righe, &colonne);
    etichetta->hide();
    griglia->addWidget(area_, riga, colonna, righe, colonne);
    area_->show();   // the layout counts it from now, not from the next turn of the event loop

    // What the box takes besides the text: the area asks more than the icon, the buttons and the title's room.
    constexpr int Sonda = 100000;
    area_->setMinimumSize(Sonda, Sonda);
    griglia->invalidate();
    const QSize resto = griglia->totalMinimumSize() - QSize(Sonda, Sonda);
    const int bordo = 2 * area_->frameWidth();
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    // The lines as they are, as wide as a box may be (Qt's own ceiling, or what Qt made it; the screen for a text
    // of its own lines) and never narrower than Qt made it; wrapped beyond.
    constexpr int LarghezzaBox = 1000;
    const int tetto = righeProprie_ ? schermo.width() : std::min(schermo.width(), std::max(width(), LarghezzaBox));
    const int massima = std::max(tetto - resto.width(), 1);
    const int altezzaMassima = std::max(schermo.height() - resto.height(), 1);
    testo->setWordWrap(false);
    const int naturale = testo->sizeHint().width() + bordo;
    const bool scorre = testo->sizeHint().height() + bordo > altezzaMassima;
    // A text of its own lines is wrapped only where the screen has no room for its widest line.
    testo->setWordWrap(!righeProprie_ || naturale + (scorre ? barra : 0) > massima);
    const auto altezzaPer = [testo](int larghezza) {
        return testo->wordWrap() ? testo->heightForWidth(larghezza) : testo->sizeHint().height();
    };
    int larghezza = std::clamp(naturale, std::min(width() - resto.width(), massima), massima);
    int vista = larghezza - bordo;
    if (altezzaPer(vista) + bordo > altezzaMassima) {   // a vertical scroll bar beside the text
        larghezza = std::min(larghezza + barra, massima);
        vista = larghezza - bordo - barra;
    }
    const int contenuto = std::max(vista, testo->minimumSizeHint().width());
    const int altezza = altezzaPer(contenuto) + bordo + (contenuto > vista ? barra : 0);
    area_->setMinimumSize(larghezza, std::min(altezza, altezzaMassima));
    griglia->invalidate();
    setFixedSize(griglia->totalMinimumSize().boundedTo(schermo));
    adjustPosition(parentWidget());
    setAttribute(Qt::WA_Moved, false);   // placed as a dialog is, not by the program
}

} // namespace

// --- Waiting for another clerk ---------------------------------------------------------------------------------

AttesaAltruiQt::~AttesaAltruiQt() { chiudi(); }

bool AttesaAltruiQt::attendi(const QString& testo, int millisecondi)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(static_cast<unsigned long>(std::max(millisecondi, 0)));
        return true;
    }
    if (!avviso_) {
        rinuncia_ = false;
        avviso_ = new QProgressDialog(testo, u"Annulla"_s, 0, 0, finestraPrincipale().widget());
        avviso_->setObjectName(u"AttesaAltrui"_s);
        avviso_->setWindowTitle(TitoloProgramma());
        // Modal to the whole program: the windows wait with the save that waits.
        avviso_->setWindowModality(Qt::ApplicationModal);
        avviso_->setAutoClose(false);
        avviso_->setAutoReset(false);
        avviso_->setMinimumDuration(0);
        QObject::connect(avviso_, &QProgressDialog::canceled, avviso_, [this] { rinuncia_ = true; });
        avviso_->show();
    } else if (avviso_->labelText() != testo) {
        avviso_->setLabelText(testo);
    }
    if (!rinuncia_) {
        // The program paints and the notice takes its answer meanwhile; nothing else takes input.
        QEventLoop attesa;
        QTimer::singleShot(std::max(millisecondi, 0), &attesa, &QEventLoop::quit);
        QObject::connect(avviso_, &QProgressDialog::canceled, &attesa, &QEventLoop::quit);
        attesa.exec();
    }
    return !rinuncia_;
}

void AttesaAltruiQt::chiudi()
{
    if (!avviso_)
        return;
    QProgressDialog* avviso = std::exchange(avviso_, nullptr);
    avviso->hide();
    avviso->deleteLater();
}

Risposta MessaggiQt::mostra(const Messaggio& m)
{
    const PuntatoreNormale puntatore;
    const BoxAperto aperto;
    BoxMessaggio box(finestraPrincipale().widget(), m.righeProprie);
    box.setWindowTitle(m.titolo.isEmpty() ? TitoloProgramma() : m.titolo);
    box.setText(m.testo);
    switch (m.icona) {
    case Icona::Nessuna: box.setIcon(QMessageBox::NoIcon); break;
    case Icona::Informazione: box.setIcon(QMessageBox::Information); break;
    case Icona::Avviso: box.setIcon(QMessageBox::Warning); break;
    case Icona::Critico: box.setIcon(QMessageBox::Critical); break;
    case Icona::Domanda: box.setIcon(QMessageBox::Question); break;
    }
    // Italian captions whatever the system's translation.
    struct Bottone { QMessageBox::StandardButton tasto; QString testo; };
    QList<Bottone> bottoni;
    switch (m.pulsanti) {
    case Pulsanti::Ok: bottoni = {{QMessageBox::Ok, u"OK"_s}}; break;
    case Pulsanti::OkAnnulla: bottoni = {{QMessageBox::Ok, u"OK"_s}, {QMessageBox::Cancel, u"Annulla"_s}}; break;
    case Pulsanti::SiNo: bottoni = {{QMessageBox::Yes, u"Sì"_s}, {QMessageBox::No, u"No"_s}}; break;
    case Pulsanti::SiNoAnnulla:
        bottoni = {{QMessageBox::Yes, u"Sì"_s}, {QMessageBox::No, u"No"_s}, {QMessageBox::Cancel, u"Annulla"_s}};
        break;
    case Pulsanti::RiprovaAnnulla:
        bottoni = {{QMessageBox::Retry, u"Riprova"_s}, {QMessageBox::Cancel, u"Annulla"_s}};
        break;
    }
    QMessageBox::StandardButtons tasti;
    for (const auto& b : bottoni)
        tasti |= b.tasto;
    box.setStandardButtons(tasti);
    for (const auto& b : bottoni)
        box.button(b.tasto)->setText(b.testo);
    QMessageBox::StandardButton predefinito = bottoni.first().tasto;
    if (m.predefinita)
        switch (*m.predefinita) {
        case Risposta::Ok: predefinito = QMessageBox::Ok; break;
        case Risposta::Annulla: predefinito = QMessageBox::Cancel; break;
        case Risposta::Si: predefinito = QMessageBox::Yes; break;
        case Risposta::No: predefinito = QMessageBox::No; break;
        case Risposta::Riprova: predefinito = QMessageBox::Retry; break;
        }
    box.setDefaultButton(tasti.testFlag(predefinito) ? predefinito : bottoni.first().tasto);
    // Wide enough for the whole title beside the title bar's icon and buttons, which the window manager would
    // cut otherwise (the box lays itself out again when its icon changes: this comes last).
    if (auto* griglia = qobject_cast<QGridLayout*>(box.layout())) {
        QFont titolo = QApplication::font();
        titolo.setBold(true);
        const int larghezza = QFontMetrics(titolo).horizontalAdvance(box.windowTitle()) + 120;
        griglia->addItem(new QSpacerItem(larghezza, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                         griglia->rowCount(), 0, 1, griglia->columnCount());
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Risposta::Si;
    case QMessageBox::No: return Risposta::No;
    case QMessageBox::Cancel: return Risposta::Annulla;
    case QMessageBox::Retry: return Risposta::Riprova;
    default: return m.pulsanti == Pulsanti::Ok ? Risposta::Ok
                    : (m.pulsanti == Pulsanti::SiNo ? Risposta::No : Risposta::Annulla);
    }
}

// --- Dialogs ----------------------------------------------------------------------------------------------

QString DialoghiQt::apriFile(const RichiestaFile& r)
{
    QFileDialog dlg(finestraPrincipale().widget(), r.titolo, r.cartellaIniziale, r.filtro);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(r.estensioneDefault);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dlg.selectedFiles().first());
}

QString DialoghiQt::salvaFile(const RichiestaFile& r)
{
    QFileDialog dlg(finestraPrincipale().widget(), r.titolo, r.cartellaIniziale, r.filtro);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(r.estensioneDefault);
    if (!r.nomeProposto.isEmpty())
        dlg.selectFile(r.nomeProposto);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dlg.selectedFiles().first());
}

QString DialoghiQt::scegliCartella(const QString& titolo, const QString& cartellaIniziale)
{
    const QString scelta = QFileDialog::getExistingDirectory(finestraPrincipale().widget(), titolo,
                                                             cartellaIniziale, QFileDialog::ShowDirsOnly);
    return scelta.isEmpty() ? QString() : QDir::toNativeSeparators(scelta);
}

// --- Printer setup --------------------------------------------------------------------------------------

ImpostazioneStampante LeggiImpostazione(const QPrinter& stampante)
{
    ImpostazioneStampante i;
    if (stampante.outputFormat() == QPrinter::PdfFormat)
        i.file = stampante.outputFileName();
    else
        i.stampante = stampante.printerName();
    i.copie = stampante.copyCount();
    switch (stampante.duplex()) {
    case QPrinter::DuplexLongSide: i.fronteRetro = 1; break;
    case QPrinter::DuplexShortSide: i.fronteRetro = 2; break;
    default: i.fronteRetro = 0; break;
    }
    i.orientamento = stampante.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    return i;
}

void ApplicaImpostazione(QPrinter& stampante, const ImpostazioneStampante& i)
{
    if (!i.file.isEmpty()) {
        stampante.setOutputFormat(QPrinter::PdfFormat);
        stampante.setOutputFileName(i.file);
    } else if (!i.stampante.isEmpty()) {
        // The full name: no cut to the length of an old device-name field.
        stampante.setOutputFormat(QPrinter::NativeFormat);
        stampante.setPrinterName(i.stampante);
    }
    stampante.setCopyCount(std::max(1, i.copie));
    stampante.setDuplex(i.fronteRetro == 1   ? QPrinter::DuplexLongSide
                        : i.fronteRetro == 2 ? QPrinter::DuplexShortSide
                                             : QPrinter::DuplexNone);
    stampante.setPageOrientation(i.orientamento == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::optional<ImpostazioneStampante> DialogoStampanteQt::imposta(const ImpostazioneStampante& attuale, int)
{
    // Qt has one print dialog: it serves as the setup form too, without the page ranges.
    QPrinter stampante(QPrinter::HighResolution);
    ApplicaImpostazione(stampante, attuale);
    QPrintDialog dlg(&stampante, finestraPrincipale().widget());
    dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return LeggiImpostazione(stampante);
}

// --- Settings ---------------------------------------------------------------------------------------------

ImpostazioniIni::ImpostazioniIni(QString cartella) : cartella_(std::move(cartella)) {}

QString ImpostazioniIni::file(const QString& applicazione) const
{
    return QDir(cartella_).filePath(applicazione + u".ini"_s);
}

QString ImpostazioniIni::leggi(const QString& applicazione, const QString& sezione, const QString& chiave,
                               const QString& predefinito) const
{
    QSettings s(file(applicazione), QSettings::IniFormat);
    return s.value(sezione + u'/' + chiave, predefinito).toString();
}

bool ImpostazioniIni::scrivi(const QString& applicazione, const QString& sezione, const QString& chiave,
                             const QString& valore)
{
    QDir().mkpath(cartella_);
    QSettings s(file(applicazione), QSettings::IniFormat);
    s.setValue(sezione + u'/' + chiave, valore);
    // QSettings keeps a value it could not write in memory only: the status after sync tells.
    s.sync();
    return s.status() == QSettings::NoError;
}

void ImpostazioniIni::elimina(const QString& applicazione, const QString& sezione, const QString& chiave)
{
    QSettings s(file(applicazione), QSettings::IniFormat);
    s.remove(sezione + u'/' + chiave);
    s.sync();
}

QString ImpostazioniIni::cartellaUtente()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(u"Varnel"_s);
}

// --- Clock and desktop ------------------------------------------------------------------------------------

QDate OrologioSistema::oggi() const { return QDate::currentDate(); }
QDateTime OrologioSistema::adesso() const { return QDateTime::currentDateTime(); }

bool DesktopQt::apriUrl(const QString& indirizzo) { return QDesktopServices::openUrl(QUrl(indirizzo)); }

bool DesktopQt::apriDocumento(const QString& percorso)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(percorso));
}

QString DesktopQt::nomeUtente() const
{
    QString nome = qEnvironmentVariable("USER");
    if (nome.isEmpty())
        nome = qEnvironmentVariable("USERNAME");
    return nome.trimmed();
}

void DesktopQt::beep() { QApplication::beep(); }

} // namespace Servizi
