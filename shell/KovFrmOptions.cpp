#include "shell/KovFrmOptions.h"

#include "data/Database.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Opzioni.h"
#include "data/Utilita.h"
#include "platform/IdentitaFile.h"
#include "platform/Percorsi.h"
#include "platform/PermessiCondivisi.h"
#include "platform/Servizi.h"
#include "schema/ArchiviDirDati.h"
#include "shell/PaginaLibroUnico.h"
#include "shell/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

KovFrmOptions::KovFrmOptions(QWidget* parent, bool applicaSempre)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      applicaSempre_(applicaSempre), cartelle_(UtentiOpzioni)
{
    setObjectName(u"KovFrmOptions"_s);
    setWindowTitle(u"Opzioni"_s);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    creaControlli();
}

void KovFrmOptions::creaControlli()
{
    auto* principale = new QVBoxLayout(this);
    principale->setSizeConstraint(QLayout::SetFixedSize);
    SSTab1_ = new QTabWidget(this);
    SSTab1_->setObjectName(u"SSTab1"_s);
    principale->addWidget(SSTab1_);

    // Tab 0: the data folder.
    auto* percorso = new QWidget(SSTab1_);
    auto* griglia = new QGridLayout(percorso);
    auto* label1 = new QLabel(u"Impostare il disco e la cartella di lavoro per l'utente indicato a lato"_s, percorso);
    label1->setObjectName(u"Label1(0)"_s);
    label1->setWordWrap(true);
    griglia->addWidget(label1, 0, 0, 1, 2);
    Drive1_ = new QComboBox(percorso);
    Drive1_->setObjectName(u"Drive1"_s);
    griglia->addWidget(Drive1_, 1, 0);
    Dir1_ = new QTreeView(percorso);
    Dir1_->setObjectName(u"Dir1"_s);
    Dir1_->setMinimumSize(260, 220);
    griglia->addWidget(Dir1_, 2, 0);
    File1_ = new QListWidget(percorso);
    File1_->setObjectName(u"File1"_s);
    File1_->setEnabled(false);   // for display only
    File1_->setMinimumSize(170, 220);
    griglia->addWidget(File1_, 1, 1, 2, 1);
    SSTab1_->addTab(percorso, u"Percorso Dati comuni"_s);

    modello_ = new QFileSystemModel(this);
    modello_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    modello_->setOption(QFileSystemModel::DontWatchForChanges);
    Dir1_->setModel(modello_);
    // The model reads the folders in the background and sorts them as they come: the folder shown is kept in
    // view until the user moves in the tree.
    connect(modello_, &QFileSystemModel::rowsInserted, this, &KovFrmOptions::mostraSelezionata);
    connect(modello_, &QFileSystemModel::layoutChanged, this, &KovFrmOptions::mostraSelezionata);
    for (QObject* o : {static_cast<QObject*>(Dir1_), static_cast<QObject*>(Dir1_->viewport()),
                       static_cast<QObject*>(Dir1_->verticalScrollBar())})
        o->installEventFilter(this);
    for (int c = 1; c < modello_->columnCount(); ++c)
        Dir1_->hideColumn(c);
    Dir1_->header()->hide();
    connect(Dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this, &KovFrmOptions::Dir1_Change);
    riempiVolumi();
    connect(Drive1_, &QComboBox::currentIndexChanged, this, &KovFrmOptions::Drive1_Change);

    // Tab 1: the update site and the start-up checks.
    auto* internet = new QWidget(SSTab1_);
    auto* colonna = new QVBoxLayout(internet);
    auto* label19 = new QLabel(
        u"Modificare l'URL sotto riportato solo su indicazione del personale tecnico di assistenza"_s, internet);
    label19->setObjectName(u"Label19"_s);
    label19->setWordWrap(true);
    colonna->addWidget(label19);
    auto* label17 = new QLabel(u"URL per aggiornamenti su internet"_s, internet);
    label17->setObjectName(u"Label17"_s);
    colonna->addWidget(label17);
    TX200_ = new QLineEdit(internet);
    TX200_->setObjectName(u"TX(200)"_s);
    TX200_->setMaxLength(50);
    colonna->addWidget(TX200_);
    pwdchk2_ = new QCheckBox(u"Abilita verifica automatica aggiornamenti"_s, internet);
    pwdchk2_->setObjectName(u"pwdchk(2)"_s);
    colonna->addWidget(pwdchk2_);
    pwdchk3_ = new QCheckBox(u"Disabilita verifica automatica indici e tabelle"_s, internet);
    pwdchk3_->setObjectName(u"pwdchk(3)"_s);
    pwdchk3_->setVisible(false);
    colonna->addWidget(pwdchk3_);
    colonna->addStretch();
    SSTab1_->addTab(internet, u"Internet / Controlli"_s);

    // Tab 2: the footer of the Libro Unico sheets.
    libroUnico_ = new PaginaLibroUnico(SSTab1_);
    SSTab1_->addTab(libroUnico_, u"Libro Unico"_s);

    auto* toolbar1 = new QWidget(this);
    toolbar1->setObjectName(u"Toolbar1"_s);
    auto* barra = new QHBoxLayout(toolbar1);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->addStretch();
    cmdPercorsoDati_ = new QPushButton(u"Applica"_s, toolbar1);
    cmdPercorsoDati_->setObjectName(u"cmdPercorsoDati"_s);
    cmdPercorsoDati_->setAutoDefault(false);
    cmdPercorsoDati_->setEnabled(false);
    barra->addWidget(cmdPercorsoDati_);
    cmdOK_ = new QPushButton(u"&Chiudi"_s, toolbar1);
    cmdOK_->setObjectName(u"cmdOK"_s);
    cmdOK_->setAutoDefault(false);
    barra->addWidget(cmdOK_);
    principale->addWidget(toolbar1);
    connect(cmdPercorsoDati_, &QPushButton::clicked, this, &KovFrmOptions::cmdPercorsoDati_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &KovFrmOptions::cmdOK_Click);
}

void KovFrmOptions::riempiVolumi()
{
    interno_ = true;
    Drive1_->clear();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid())
            continue;
        const QString nome = v.displayName();
        Drive1_->addItem(nome.isEmpty() || nome == v.rootPath() ? v.rootPath() : u"%1 [%2]"_s.arg(v.rootPath(), nome),
                         v.rootPath());
    }
    interno_ = false;
}

std::optional<QString> KovFrmOptions::Mostra(QWidget* proprietario, bool applicaSempre)
{
    KovFrmOptions dialogo(proprietario, applicaSempre);
    // The normal pointer while the user chooses, whatever the caller shows.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    dialogo.Carica();
    dialogo.adjustSize();
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        dialogo.move(schermo->availableGeometry().center() - dialogo.rect().center());
    dialogo.exec();
    QGuiApplication::restoreOverrideCursor();
    if (!dialogo.applicato())
        return std::nullopt;
    return dialogo.cartellaApplicata();
}

void KovFrmOptions::Carica()
{
    SSTab1_->setCurrentIndex(0);
    cmdPercorsoDati_->setEnabled(false);
    libroUnico_->Carica();
    const auto cartelle = LeggiCartelleUtenti(cnSetup);
    if (!cartelle) {
        // Nothing to show, so nothing may be written.
        MostraErrore(1, cartelle.esito().errore());
        return;
    }
    cartelle_ = *cartelle;
    MostraCartellaUtente(1);
    const ImpostazioniOpzioni impostazioni = LeggiImpostazioniOpzioni();
    TX200_->setText(impostazioni.server);
    pwdchk2_->setChecked(impostazioni.autoAggiornamento);
    pwdchk3_->setChecked(impostazioni.disabilitaControlloIndici);
    cmdPercorsoDati_->setEnabled(AvvioSenzaComando || applicaSempre_);
}

void KovFrmOptions::MostraCartellaUtente(short n)
{
    if (n < 1 || n > UtentiOpzioni)
        return;
    const QString cartella = cartelle_.value(n - 1);
    if (Esiste(cartella, nullptr, true)) {
        mostraCartella(cartella);
        return;
    }
    mostraCartella(Percorsi::CartellaProgramma());
    MostraErrore(1, Errore{76, u"Impossibile trovare il percorso"_s},
                 u"Il percorso "_s + cartella
                     + u" non esiste o il disco specificato non è valido!\nViene impostata la cartella di default."_s);
}

void KovFrmOptions::mostraCartella(const QString& cartella)
{
    const QString assoluta = QDir(cartella).absolutePath();
    const QStorageInfo info(assoluta);
    volume_ = info.isValid() ? info.rootPath() : QDir::rootPath();
    interno_ = true;
    int indice = Drive1_->findData(volume_);
    if (indice < 0) {
        Drive1_->addItem(volume_, volume_);
        indice = Drive1_->count() - 1;
    }
    Drive1_->setCurrentIndex(indice);
    modello_->setRootPath(volume_);
    Dir1_->setRootIndex(modello_->index(volume_));
    Dir1_->setCurrentIndex(modello_->index(assoluta));
    interno_ = false;
    selezionata_ = assoluta;
    seguiSelezionata_ = true;
    mostraSelezionata();
    aggiornaFile();
}

void KovFrmOptions::mostraSelezionata()
{
    if (seguiSelezionata_ && Dir1_->currentIndex().isValid())
        Dir1_->scrollTo(Dir1_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool KovFrmOptions::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Once the user moves in the tree, it stays where the user takes it.
    if (oggetto == Dir1_ || oggetto == Dir1_->viewport() || oggetto == Dir1_->verticalScrollBar()) {
        const QEvent::Type tipo = evento->type();
        if (tipo == QEvent::MouseButtonPress || tipo == QEvent::KeyPress || tipo == QEvent::Wheel)
            seguiSelezionata_ = false;
    }
    return QDialog::eventFilter(oggetto, evento);
}

void KovFrmOptions::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    mostraSelezionata();
}

void KovFrmOptions::aggiornaFile()
{
    File1_->clear();
    File1_->addItems(QDir(selezionata_).entryList({u"Arc*.mdb"_s}, QDir::Files, QDir::Name));
}

void KovFrmOptions::Drive1_Change(int indice)
{
    if (interno_ || indice < 0)
        return;
    const QString radice = Drive1_->itemData(indice).toString();
    const QStorageInfo info(radice);
    if (!info.isValid() || !info.isReady() || !QDir(radice).isReadable()) {
        // The list goes back to the volume of the folder shown.
        interno_ = true;
        Drive1_->setCurrentIndex(Drive1_->findData(volume_));
        interno_ = false;
        MostraErrore(1, Errore{68, u"Periferica non disponibile"_s});
        return;
    }
    mostraCartella(info.rootPath());
}

void KovFrmOptions::Dir1_Change()
{
    if (interno_ || !Dir1_->currentIndex().isValid())
        return;
    selezionata_ = modello_->filePath(Dir1_->currentIndex());
    aggiornaFile();
}

bool KovFrmOptions::cmdPercorsoDati_Click()
{
    // A footer date that is no date is refused before anything is applied.
    if (QLineEdit* data = libroUnico_->DataNonValida()) {
        SSTab1_->setCurrentWidget(libroUnico_);
        data->setFocus(Qt::OtherFocusReason);
        data->selectAll();
        return false;
    }
    // Recorded by the options path once the search accepts it.
    cartelle_[0] = CartellaDaSalvare(selezionata_);
    applicato_ = true;
    const ImpostazioniOpzioni impostazioni{TX200_->text(), pwdchk2_->isChecked(), pwdchk3_->isChecked()};
    if (Esito e = ScriviImpostazioniOpzioni(impostazioni); !e)
        Servizi::messaggi().errore(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione)
                                   + u"\nLe impostazioni non sono state salvate."_s);
    if (Esito e = libroUnico_->Salva(); !e) {
        MostraErrore(0, e.errore(), u"L'autorizzazione del Libro Unico non è stata salvata."_s);
        return false;
    }
    return true;
}

bool KovFrmOptions::lasciaModifiche()
{
    // Without "Applica" (a start with a command line) there is nothing the clerk could do with the answer.
    if (!cmdPercorsoDati_->isEnabled() || !libroUnico_->modificata())
        return true;
    return ConsentiAbbandono(windowTitle(), [this] { return cmdPercorsoDati_Click(); });
}

void KovFrmOptions::cmdOK_Click()
{
    if (lasciaModifiche())
        accept();
}

void KovFrmOptions::reject()
{
    if (lasciaModifiche())
        QDialog::reject();
}

// --- The options path ------------------------------------------------------------------------------------------

namespace {

QString testoNonDisponibile(const QString& cartella, const QString& file)
{
    // There but closed to this account, or no file in its place: said as such, never as missing.
    if (const QString testo = PermessiCondivisi::TestoFileInutilizzabile(file); !testo.isEmpty())
        return u"La cartella %1 non può essere usata.\n%2"_s.arg(QDir::toNativeSeparators(cartella), testo);
    return u"La cartella %1 non contiene dati validi!\nIl file %2 non esiste o non è disponibile."_s.arg(
        QDir::toNativeSeparators(cartella), QDir::toNativeSeparators(file));
}

// A figure of room for the clerk: in MB, or in KB below one MB; the need rounded up, the room free down.
QString spazio(qint64 byte, bool perEccesso)
{
    const qint64 unita = byte >= 1024 * 1024 ? 1024 * 1024 : 1024;
    return u"%1 %2"_s.arg((byte + (perEccesso ? unita - 1 : 0)) / unita).arg(unita == 1024 ? u"KB"_s : u"MB"_s);
}

// The refusal of a picked folder the check did not accept, in words that say why.
void rifiutaCartella(const QString& cartella, const ControlloDirDati& controllo)
{
    using Esito = ControlloDirDati::Esito;
    const QString nativa = QDir::toNativeSeparators(cartella);
    const QString file = QDir::toNativeSeparators(controllo.file);
    const QString temporanea = QDir::toNativeSeparators(controllo.temporanea);
    switch (controllo.esito) {
    case Esito::Valida: return;
    case Esito::NonArchivio:
        Servizi::messaggi().errore(
            u"La cartella %1 non contiene dati validi!\nIl file %2 non è un archivio valido."_s.arg(nativa, file));
        return;
    case Esito::NonLeggibile:
        // A file there that could not be read is said as what was met reading it.
        Servizi::messaggi().errore(
            controllo.dettaglio.isEmpty() || !QFileInfo::exists(controllo.file)
                ? testoNonDisponibile(cartella, controllo.file)
                : u"La cartella %1 non può essere usata.\nIl file %2 non si può leggere (%3)."_s.arg(nativa, file,
                                                                                                 controllo.dettaglio));
        return;
    case Esito::Occupato: Servizi::messaggi().avviso(TestoArchivioOccupato(controllo.file)); return;
    case Esito::SenzaSpazio: {
        // A need never shown as no more than the room free; a room free that could not be read is not shown.
        const qint64 liberi = std::max<qint64>(controllo.liberi, 0);
        const QString figure = spazio(std::max(controllo.necessari, liberi + 1), true)
                               + (controllo.liberi >= 0 ? u", liberi "_s + spazio(liberi, false) : QString());
        Servizi::messaggi().errore(
            u"Impossibile controllare la cartella %1: spazio insufficiente nella cartella temporanea %2 per le "
            u"copie degli archivi da controllare (servono %3).\nLiberare spazio nella cartella temporanea e "
            u"ripetere la scelta."_s.arg(nativa, temporanea, figure));
        return;
    }
    case Esito::TemporaneaInutilizzabile:
        Servizi::messaggi().errore(
            u"Impossibile controllare la cartella %1: la cartella temporanea %2 non è utilizzabile (%3)."_s.arg(
                nativa, temporanea, controllo.dettaglio));
        return;
    }
}

} // namespace

bool ScegliCartellaDati(QWidget* proprietario, bool giaRifiutata)
{
    const QString prima = DirDati;
    const bool primaDefault = DirDatiDefault;
    bool rifiutata = giaRifiutata;
    for (;;) {
        const std::optional<QString> applicata = KovFrmOptions::Mostra(proprietario, rifiutata);
        // Without a new folder the search would only reject again: the repetition ends here.
        if (rifiutata && !applicata) {
            DirDati = prima;
            DirDatiDefault = primaDefault;
            return false;
        }
        // A folder the clerk picked is taken only when it holds the data set itself: the year folder's fallback
        // serves a stored folder that cannot be reached, never a choice, which would be stored and then fall
        // back at every start.
        if (applicata) {
            if (const QString mancante = FileMancanteDirDati(*applicata); !mancante.isEmpty()) {
                Servizi::messaggi().errore(testoNonDisponibile(*applicata, mancante));
                rifiutata = true;
                continue;
            }
            // Files that only bear the names would be taken, stored and then written into at every start; a
            // folder that could not be checked is refused for what stopped the check.
            AvanzamentoFinestra avanzamento;
            if (const ControlloDirDati controllo = ControllaArchiviDirDatiInAttesa(*applicata, &avanzamento);
                !controllo.valida()) {
                rifiutaCartella(*applicata, controllo);
                rifiutata = true;
                continue;
            }
        }
        bool valida = false;
        const QString cartella = applicata ? ControllaDirDati(*applicata, valida) : CercaDirDati(NumUtente, valida);
        if (valida && applicata) {
            if (Esito e = SalvaCartellaUtente(cnSetup, 1, *applicata); !e) {
                MostraErrore(0, e.errore(), u"Il percorso dei dati non è stato salvato."_s);
                valida = false;   // nothing changed: the dialog comes back
            }
        }
        if (valida) {
            DirDati = cartella;
            return true;
        }
        rifiutata = true;
    }
}

void PercorsoOpzioni(frmMain& finestra)
{
    const QString prima = DirDati;
    if (!ScegliCartellaDati(&finestra, false))
        return;
    const ImpostazioniOpzioni impostazioni = LeggiImpostazioniOpzioni();
    ApriConnessioneErog(0);
    ApriConnessioneErog(-1);
    finestra.MostraPercorsoDati();
    // A folder whose employers database could not be opened has no employer to check or open (its message has
    // been given).
    if (!impostazioni.disabilitaControlloIndici && frmMain::ControlloIndici() && cnErog.aperta())
        frmMain::ControlloIndici()(finestra);
    finestra.CaricaEroganti(!StessoFile(DirDati, prima));
    if (frmMain::VerificaArchSet())
        frmMain::VerificaArchSet()(finestra);
    // The pick opens the employer under its mark, or says why not and shows the one still open, or none.
    if (cnErog.aperta()) {
        finestra.Form_Requery();
    } else {
        // Closing cannot fail.
        (void)ApriConnessioniERO(0);
        finestra.mostraNessunErogante();
    }
}
