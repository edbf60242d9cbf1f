#include "data/EditorGrigliaVista.h"

#include "data/GestGriglie.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString NomeCasella(const CasellaGriglia& casella) { return u"%1(%2)"_s.arg(casella.famiglia).arg(casella.indice); }

QLineEdit* CasellaSemplice(const CasellaGriglia& casella, QWidget* padre)
{
    auto* box = new QLineEdit(padre);
    box->setObjectName(NomeCasella(casella));
    box->setFrame(false);
    return box;
}

// The key code the validator filters: Enter, Backspace, Esc and the typed characters; 0 for the other keys.
int CodiceTasto(const QKeyEvent* tasto)
{
    switch (tasto->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    const QString testo = tasto->text();
    return testo.size() == 1 && testo.at(0).isPrint() ? testo.at(0).unicode() : 0;
}

// The keys that leave the box as Enter does and then move the grid's cursor as they do on the grid itself.
bool TastoCheLascia(const QKeyEvent* tasto)
{
    if (tasto->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (tasto->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Watches every control of the program while a box is open. It is an object of its own: the box and the grid
// have the view's own filter, and an application filter that were the view too would handle their events twice.
class Sorveglianza final : public QObject {
public:
    Sorveglianza(std::function<bool(QObject*, QEvent*)> filtro, QObject* parent)
        : QObject(parent), filtro_(std::move(filtro))
    {
    }
    bool eventFilter(QObject* oggetto, QEvent* evento) override { return filtro_(oggetto, evento); }

private:
    std::function<bool(QObject*, QEvent*)> filtro_;
};

} // namespace

EditorGrigliaVista::EditorGrigliaVista(EditorGriglia* editor, FabbricaCaselle fabbrica, QObject* parent)
    : QObject(parent), editor_(editor), fabbrica_(fabbrica ? std::move(fabbrica) : FabbricaCaselle(CasellaSemplice))
{
    QTableWidget* griglia = editor_->griglia();
    // The grid is never edited in place: its boxes do that.
    griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    griglia->installEventFilter(this);
    // A scroll by the user gives the grid the focus, so that an open box is left.
    for (QScrollBar* barra : {griglia->verticalScrollBar(), griglia->horizontalScrollBar()})
        connect(barra, &QAbstractSlider::actionTriggered, this, [this, griglia](int) {
            if (visibile_)
                griglia->setFocus(Qt::OtherFocusReason);
        });
    connect(editor_, &EditorGriglia::apri, this, &EditorGrigliaVista::apri);
    fuoco_ = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ora) { fuoco_ = ora; });
    sorveglianza_ = new Sorveglianza([this](QObject* o, QEvent* e) { return altroControllo(o, e); }, this);
}

QLineEdit* EditorGrigliaVista::casellaVisibile() const
{
    // Null also while the box is being destroyed with its window: its line edit part is gone by then.
    return qobject_cast<QLineEdit*>(visibile_.data());
}

QLineEdit* EditorGrigliaVista::casella(const CasellaGriglia& casella)
{
    const QString nome = NomeCasella(casella);
    QLineEdit*& box = caselle_[nome];
    if (!box) {
        box = fabbrica_(casella, editor_->griglia()->viewport());
        box->hide();
        box->installEventFilter(this);
    }
    return box;
}

void EditorGrigliaVista::apri(const AperturaCasella& apertura)
{
    QTableWidget* griglia = editor_->griglia();
    QLineEdit* box = casella(apertura.casella);
    if (visibile_ && visibile_ != box)
        visibile_->hide();
    box->setMaxLength(apertura.casella.lunghezzaMassima > 0 ? apertura.casella.lunghezzaMassima : 32767);
    box->setAlignment(apertura.casella.allineamento);
    box->setText(apertura.testo);
    // Over the cell, a little inside it; over a column without width the box keeps the width it had.
    const int larghezza = griglia->columnWidth(apertura.colonna) - 2;
    box->setGeometry(griglia->columnViewportPosition(apertura.colonna),
                     griglia->rowViewportPosition(apertura.riga) + 2,
                     larghezza > 0 ? larghezza : box->width(), std::max(1, griglia->rowHeight(apertura.riga) - 2));
    visibile_ = box;
    // Watches the other controls of the window while the box is open (see altroControllo).
    qApp->installEventFilter(sorveglianza_);
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    EvidenziaFocus(box);
    // What is typed first replaces the cell's text.
    box->selectAll();
}

void EditorGrigliaVista::ripristina()
{
    QLineEdit* box = casellaVisibile();
    if (!box || !editor_ || lasciando_)
        return;
    visibile_ = nullptr;
    qApp->removeEventFilter(sorveglianza_);
    if (box->hasFocus())
        editor_->griglia()->setFocus(Qt::OtherFocusReason);
    box->hide();
    editor_->annulla();
}

void EditorGrigliaVista::sempreAttivo(QWidget* controllo) { sempreAttivi_.insert(controllo); }

bool EditorGrigliaVista::consegna()
{
    if (!casellaVisibile())
        return true;
    lascia();
    return !casellaVisibile();
}

bool ConsegnaCaselleAperte(QWidget* finestra)
{
    bool consegnate = true;
    if (finestra)
        for (EditorGrigliaVista* vista : finestra->findChildren<EditorGrigliaVista*>())
            consegnate = vista->consegna() && consegnate;
    return consegnate;
}

void EditorGrigliaVista::lasciaPerSempreAttivo()
{
    // A value refused already has had its word: it goes. A new one is judged first, and goes only if refused.
    if (editor_ && !editor_->trattenuta())
        lascia();
    ripristina();
}

void EditorGrigliaVista::lascia()
{
    QLineEdit* box = casellaVisibile();
    if (!box || !editor_ || lasciando_)
        return;
    lasciando_ = true;
    const EsitoUscita esito = editor_->esci(box->text());
    ImpostaColoreSfondo(box, esito.colore);
    if (box->text() != esito.testo)
        box->setText(esito.testo);
    if (!esito.lascia) {
        lasciando_ = false;
        // The refused text stays selected, as in a box just opened: the next key replaces it.
        box->selectAll();
        // The box cannot be left: the focus comes back once the event that took it is over (unless the box
        // was closed meanwhile).
        QTimer::singleShot(0, box, [this, box, vista = QPointer<EditorGrigliaVista>(this)] {
            if (vista && visibile_ == box) {
                box->setFocus(Qt::OtherFocusReason);
                box->selectAll();
            }
        });
        return;
    }
    visibile_ = nullptr;
    qApp->removeEventFilter(sorveglianza_);
    // The grid takes the focus first: a focused box that hides would hand it on as a Tab, moving the cell.
    if (box->hasFocus())
        editor_->griglia()->setFocus(Qt::OtherFocusReason);
    box->hide();
    lasciando_ = false;
    editor_->chiusa();
}

bool EditorGrigliaVista::altroControllo(QObject* oggetto, QEvent* evento)
{
    const QLineEdit* box = casellaVisibile();
    if (!box || !editor_ || oggetto == box || !oggetto->isWidgetType())
        return false;
    auto* controllo = static_cast<QWidget*>(oggetto);
    if (controllo->window() != box->window() || box->isAncestorOf(controllo))
        return false;
    const bool sempreAttivo = sempreAttivi_.contains(controllo);
    switch (evento->type()) {
    case QEvent::Shortcut:
        // A button's shortcut takes no focus: the box is left here, so that its value reaches the cell first.
        if (sempreAttivo) {
            lasciaPerSempreAttivo();
            return false;
        }
        lascia();
        return casellaVisibile() != nullptr;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The press has already moved the focus and so run the box's exit; a refused box keeps the click.
        if (sempreAttivo) {
            lasciaPerSempreAttivo();
            return false;
        }
        return editor_->trattenuta();
    default:
        return false;
    }
}

bool EditorGrigliaVista::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (!editor_)
        return false;
    QTableWidget* griglia = editor_->griglia();
    if (oggetto == griglia) {
        if (evento->type() == QEvent::FocusIn) {
            const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
            const bool daFuori = !(fuoco_ && (fuoco_ == griglia || griglia->isAncestorOf(fuoco_)));
            if (daFuori && motivo == Qt::MouseFocusReason) {
                // The click may move the cell, which opens its own box; one that moves nothing opens the current.
                QTimer::singleShot(0, this, [this, griglia = QPointer<QTableWidget>(griglia)] {
                    if (editor_ && griglia && griglia->hasFocus())
                        editor_->fuocoGriglia(true);
                });
            } else {
                editor_->fuocoGriglia(daFuori && (motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason));
            }
        } else if (evento->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(evento)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                editor_->invioSullaGriglia();
                return true;
            }
        }
        return false;
    }

    auto* box = qobject_cast<QLineEdit*>(oggetto);
    if (!box || box != casellaVisibile())
        return false;
    switch (evento->type()) {
    case QEvent::FocusIn:
        // A refused box that gets the focus back keeps the colour of its verdict.
        if (!editor_->trattenuta())
            EvidenziaFocus(box);
        break;
    case QEvent::FocusOut: {
        // A message box or a menu over the window does not leave the box.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            if (sempreAttivi_.contains(QApplication::focusWidget()))
                lasciaPerSempreAttivo();
            else
                lascia();
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // Esc belongs to the box (it restores the cell) before any shortcut of the window.
        if (static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
            evento->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto* tasto = static_cast<QKeyEvent*>(evento);
        if (tasto->key() == Qt::Key_Escape && !(tasto->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            ripristina();
            return true;
        }
        if (TastoCheLascia(tasto)) {
            // The box's own exit first; the key moves the grid only once the value is in its cell.
            lascia();
            if (casellaVisibile() == box)
                return true;
            QKeyEvent mossa(QEvent::KeyPress, tasto->key(), tasto->modifiers(), tasto->text());
            QApplication::sendEvent(editor_->griglia(), &mossa);
            return true;
        }
        if (QString testo = box->text(); editor_->tastoPremuto(tasto->key(), tasto->modifiers(), testo)) {
            box->setText(testo);
            return true;
        }
        const int originale = CodiceTasto(tasto);
        if (originale == 0)
            return false;
        int codice = originale;
        QString testo = box->text();
        const bool esce = editor_->tasto(codice, testo);
        if (testo != box->text())
            box->setText(testo);
        if (esce) {
            lascia();
            return true;
        }
        if (codice == 0)
            return true;
        if (codice != originale) {
            box->insert(QString(QChar(codice)));
            return true;
        }
        return false;
    }
    default:
        break;
    }
    return false;
}
