/*
 * Init drives each use of the single dialog. It calls costruisci to rebuild the form, carica to
 * fill the picker and the months, and dispone to show or hide parts for the mode. Then it runs the
 * dialog and copies what the buttons stored into the caller's variables. Both buttons and Esc go
 * through cmdPulsanti_Click, which sets elenco_ and, on "&Ok" outside mode 2, mese_ before the
 * dialog closes. Enter in the search box reaches cerca through the event filter.
 */
#include "masterdata/KovFrmSelDip.h"

#include "controls/CasellaIO.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "masterdata/IOSelOnlyDipGP.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// A QPointer turns null when the dialog is destroyed, for instance with its parent, so istanza()
// then makes a new one.
QPointer<KovFrmSelDip> KovFrmSelDip::istanza_;

namespace {

// Every font of the form is Arial, at fractional point sizes such as 8.25 and 9.75.
QFont Carattere(qreal punti, bool corsivo = false)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(punti);
    f.setItalic(corsivo);
    return f;
}

// The frames' titles: italic and blue.
QGroupBox* Cornice(const QString& titolo, QWidget* padre)
{
    auto* cornice = new QGroupBox(titolo, padre);
    cornice->setFont(Carattere(8.25, true));
    QPalette p = cornice->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    cornice->setPalette(p);
    return cornice;
}

// A month item "mm/yyyy" as the key "yyyymm".
QString ChiaveMese(const QString& mese) { return mese.right(4) + mese.left(2); }

} // namespace

// Made at the first call, or again after the previous dialog was destroyed.
KovFrmSelDip& KovFrmSelDip::istanza()
{
    if (!istanza_)
        istanza_ = new KovFrmSelDip(Servizi::finestraPrincipale().widget());
    return *istanza_;
}

// The hints give a title bar without a close box, so the user leaves through the buttons or Esc.
KovFrmSelDip::KovFrmSelDip(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"KovFrmSelDip"_s);
    setModal(true);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    // This layout only ever holds corpo_, which costruisci replaces at each use.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Deleting corpo_ deletes every widget built on it. Each member pointer is assigned again below,
// so none is left pointing at a deleted widget. On the first call corpo_ is null and the delete
// does nothing.
void KovFrmSelDip::costruisci()
{
    // The form as designed: what an earlier use set is gone.
    delete corpo_;
    corpo_ = new QWidget(this);
    layout()->addWidget(corpo_);
    setWindowTitle(u"Selezione Percipienti"_s);
    auto* principale = new QVBoxLayout(corpo_);

    auto* sopra = new QHBoxLayout;
    Seldip = new IOSelOnlyDipGP(corpo_);
    Seldip->setObjectName(u"Seldip"_s);
    Seldip->setMinimumSize(289, 305);   // 4335 x 4575 twips
    sopra->addWidget(Seldip, 1);
    auto* destra = new QVBoxLayout;
    Check1 = new QCheckBox(u"Includi cessati"_s, corpo_);
    Check1->setObjectName(u"Check1"_s);
    // The picker's list takes in or leaves out ceased workers as the box is ticked.
    connect(Check1, &QCheckBox::clicked, this, [this](bool spuntato) { Seldip->setIncludiCessati(spuntato); });
    destra->addSpacing(32);
    destra->addWidget(Check1);
    destra->addStretch();
    framePeriodo_ = Cornice(u"Periodo riferimento"_s, corpo_);
    framePeriodo_->setObjectName(u"FramePeriodo"_s);
    auto* mesi = new QVBoxLayout(framePeriodo_);
    Periodo = new QComboBox(framePeriodo_);
    Periodo->setObjectName(u"Periodo"_s);
    Periodo->setEditable(false);
    Periodo->setFont(Carattere(9.75));
    mesi->addWidget(Periodo);
    // It stays hidden unless dispone shows it for the mode.
    framePeriodo_->setVisible(false);
    destra->addWidget(framePeriodo_);
    sopra->addLayout(destra);
    principale->addLayout(sopra, 1);

    FrameSel = Cornice(u"Percipiente da ricercare e selezionare"_s, corpo_);
    FrameSel->setObjectName(u"FrameSel"_s);
    auto* ricerca = new QVBoxLayout(FrameSel);
    TM0 = new CasellaIO(u"TM"_s, CasellaIO::Attributi{}, FrameSel);
    TM0->setObjectName(u"TM(0)"_s);
    TM0->setMaxLength(80);
    TM0->setFont(Carattere(9.75));
    // Enter in this box is handled by eventFilter.
    TM0->installEventFilter(this);
    ricerca->addWidget(TM0);
    principale->addWidget(FrameSel);

    auto* barra = new QWidget(corpo_);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    const QString titoli[2] = {u"&Ok"_s, u"&Annulla"_s};
    for (int i = 0; i < 2; ++i) {
        cmdPulsanti[i] = new QPushButton(titoli[i], barra);
        cmdPulsanti[i]->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        cmdPulsanti[i]->setFont(Carattere(8.25));
        // Without auto-default, Enter does not press a button.
        cmdPulsanti[i]->setAutoDefault(false);
        cmdPulsanti[i]->setMinimumWidth(89);   // 1335 twips
        connect(cmdPulsanti[i], &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        pulsanti->addWidget(cmdPulsanti[i]);
        // "&Ok" stays at the left, and "&Annulla" sits between two equal stretches.
        if (i == 0)
            pulsanti->addStretch();
    }
    pulsanti->addStretch();
    principale->addWidget(barra);
}

void KovFrmSelDip::carica()
{
    // The main window's employer, or CodErogConnesso when it has none, padded to three digits: 7
    // becomes "007".
    const int erogante = Servizi::finestraPrincipale().erogante().value_or(CodErogConnesso);
    Seldip->Init(u"%1"_s.arg(erogante, 3, 10, QChar(u'0')), DirDati, QString::fromUtf16(Percorsi::EstensioneDatabase));

    // Twelve months each side of today's; adding months keeps to the month's last day, so each comes once.
    const QDate oggi = Servizi::orologio().oggi();
    // This gives 25 items with today's month at index 12, the index used below as the fallback.
    for (int scarto = -12; scarto <= 12; ++scarto)
        Periodo->addItem(oggi.addMonths(scarto).toString(u"MM/yyyy"_s));
    // No month is preselected until the table has been read.
    Periodo->setCurrentIndex(-1);

    // The payroll month of AusMeseTab, when it lies among them. A table that cannot be read preselects nothing,
    // as an empty one.
    const auto rs = GetADOrs(u"SELECT dat2 FROM AusMeseTab"_s, cnARC04);
    if (!rs || rs->vuoto())
        return;
    // dat2 is read as "dd/mm/yyyy": the last seven characters give the item "mm/yyyy", and
    // characters 3 and 4 give the month.
    const QString dat2 = ValoreNonNullo(rs->valore(0, u"dat2"_s)).toString();
    // A value that does not read as a date preselects today's month.
    if (!Valore(u"01/"_s + dat2.right(7)).toDate().isValid()) {
        Periodo->setCurrentIndex(12);
        return;
    }
    // Keys "yyyymm" have equal length, so comparing them as text follows time order. A month
    // outside the 25 listed falls back to today's month.
    const QString chiave = dat2.right(4) + dat2.mid(3, 2);
    if (chiave > ChiaveMese(Periodo->itemText(Periodo->count() - 1)) || chiave < ChiaveMese(Periodo->itemText(0)))
        Periodo->setCurrentIndex(12);
    else
        Periodo->setCurrentIndex(Periodo->findText(dat2.right(7), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void KovFrmSelDip::dispone(bool VisTipo)
{
    switch (modo_) {
    case 0:
    case 1: framePeriodo_->setVisible(!VisTipo); break;
    case 2:
        setWindowTitle(u"Vidimazione Preventiva"_s);
        Seldip->setVisible(false);
        Check1->setVisible(false);
        break;
    case 3:
        setWindowTitle(u"Importazione schema orari settimanali"_s);
        framePeriodo_->setVisible(VisTipo);
        break;
    case 4:
        setWindowTitle(u"Compilazione automatica presenze"_s);
        Check1->setVisible(false);
        framePeriodo_->setVisible(VisTipo);
        break;
    default: break;
    }
}

// The order matters: carica fills the new Periodo, and dispone then hides or shows what costruisci
// built.
void KovFrmSelDip::Init(short Tipo, QString& Elenco, short& Ufficiale, qint32& Inizio, QDate& data, bool VisTipo,
                        qint32& Fine, bool& Compressa, bool& Layout)
{
    costruisci();
    carica();
    modo_ = Tipo;
    dispone(VisTipo);
    adjustSize();
    // The size is fixed, at least the designed one.
    setFixedSize(sizeHint().expandedTo(QSize(371, 455)));   // 5565 x 6825 twips
    // The caller's hourglass is not for a dialog waiting for the user.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // It blocks until accept or QDialog::reject ends the dialog.
    exec();
    QGuiApplication::restoreOverrideCursor();

    Elenco = elenco_;
    Ufficiale = 0;
    Inizio = 0;
    Fine = 0;
    if (modo_ == 0) {
        data = QDate();
    } else if (modo_ == 1) {
        // data changes only when mese_ reads as a valid date.
        if (const QDate mese = Valore(mese_).toDate(); mese.isValid())
            data = mese;
    }
    Compressa = false;
    Layout = false;
}

void KovFrmSelDip::cmdPulsanti_Click(int Index)
{
    if (Index == 0) {
        if (modo_ == 2) {
            // Nothing to take: no list of an earlier use goes back either.
            elenco_.clear();
        } else {
            elenco_ = Seldip->ElencoPerc();
            // For example, the item "06/yyyy" gives mese_ "01/06/yyyy".
            mese_ = u"01/"_s + Periodo->currentText();
        }
        accept();
    } else {
        elenco_.clear();
        QDialog::reject();
    }
}

// cmdPulsanti_Click(1) ends with QDialog::reject, so this override is not called again.
void KovFrmSelDip::reject() { cmdPulsanti_Click(1); }

void KovFrmSelDip::cerca()
{
    // A hit clears the box for the next search. A miss keeps the text so it can be corrected.
    if (Seldip->SelPerc(TM0->text()))
        TM0->clear();
    else
        Servizi::messaggi().avviso(u"Non è stato trovato nessun record corrispondente alla chiave di ricerca."_s);
}

bool KovFrmSelDip::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Enter in a box with a key searches; the Enter is then spent. In an empty box it is the validator's.
    if (oggetto == TM0 && evento->type() == QEvent::KeyPress) {
        const auto* tasto = static_cast<QKeyEvent*>(evento);
        if ((tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) && !TM0->text().isEmpty()) {
            cerca();
            // Returning true stops the key from reaching the box.
            return true;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}
