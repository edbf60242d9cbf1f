/*
 * Builds a vertical side menu: a scroll area holds a content widget that stacks each group's
 * header button and its hidden body of item buttons above a closing stretch. Groups and items are
 * numbered from 1 by their position when added, and the click lambdas keep those numbers, so
 * pulisci removes everything at once rather than single entries. Every addition recomputes the
 * fixed width from the widest size hint. apriGruppo shows one body and hides the others, and
 * clicca emits voceCliccata only for an existing, enabled item.
 */
#include "shell/MenuLaterale.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The picture at exactly LatoImmagine pixels: a picture that comes only in a smaller size is scaled up, so
// that every item looks alike.
QIcon aLatoFisso(const QIcon& immagine)
{
    const int lato = MenuLaterale::LatoImmagine;
    if (immagine.isNull())
        return {};
    QPixmap pixmap = immagine.pixmap(QSize(lato, lato));
    if (pixmap.isNull())
        return {};
    const QSize dimensione = pixmap.deviceIndependentSize().toSize();
    // Only a picture whose logical size differs is redrawn: for example a 16x16 picture at ratio 2
    // is scaled to 64x64 physical pixels, keeping its aspect, and then drawn on a transparent
    // 32x32 logical canvas.
    if (dimensione != QSize(lato, lato)) {
        const QPixmap scalata = pixmap.scaled(QSize(lato, lato) * pixmap.devicePixelRatio(), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
        pixmap = QPixmap(QSize(lato, lato) * pixmap.devicePixelRatio());
        pixmap.setDevicePixelRatio(scalata.devicePixelRatio());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // The leftover space is split in half to centre a picture that is not square; a 32x24
        // result leaves 8 pixels of height and is drawn at y 4.
        const QSizeF resto = QSizeF(lato, lato) - scalata.deviceIndependentSize();
        p.drawPixmap(QPointF(resto.width() / 2, resto.height() / 2), scalata);
    }
    return QIcon(pixmap);
}

} // namespace

MenuLaterale::MenuLaterale(QWidget* parent) : QWidget(parent)
{
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    scorrimento_ = new QScrollArea(this);
    scorrimento_->setObjectName(u"ScorrimentoMenuLaterale"_s);
    scorrimento_->setFrameShape(QFrame::NoFrame);
    scorrimento_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimento_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scorrimento_->setWidgetResizable(true);
    esterno->addWidget(scorrimento_);

    contenuto_ = new QWidget(scorrimento_);
    contenuto_->setObjectName(u"ContenutoMenuLaterale"_s);
    layout_ = new QVBoxLayout(contenuto_);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(1);
    // The stretch starts as the only item, and aggiungiGruppo always inserts before the last item,
    // so the stretch stays at the bottom and keeps the groups at the top.
    layout_->addStretch(1);
    scorrimento_->setWidget(contenuto_);
    // Any height will do: what does not fit scrolls.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    adattaLarghezza();
}

void MenuLaterale::pulisci()
{
    for (Gruppo& g : gruppi_) {
        delete g.intestazione;
        delete g.corpo;
    }
    gruppi_.clear();
    // Zero means no group is open. The item buttons go with their body, since they are its
    // children.
    corrente_ = 0;
    adattaLarghezza();
}

int MenuLaterale::aggiungiGruppo(const QString& titolo)
{
    Gruppo g;
    // The number is fixed when the group is added and captured by the header's lambda below.
    const int numero = static_cast<int>(gruppi_.size()) + 1;
    g.intestazione = new QToolButton(contenuto_);
    g.intestazione->setText(titolo);
    g.intestazione->setObjectName(u"Gruppo(%1)"_s.arg(numero));
    g.intestazione->setToolButtonStyle(Qt::ToolButtonTextOnly);
    g.intestazione->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(g.intestazione, &QToolButton::clicked, this, [this, numero] { apriGruppo(numero); });
    g.corpo = new QWidget(contenuto_);
    g.voci = new QVBoxLayout(g.corpo);
    g.voci->setContentsMargins(0, 4, 0, 4);
    g.voci->setSpacing(2);
    // A new group stays closed until apriGruppo opens it, even when it is the only one.
    g.corpo->setVisible(false);
    // Before the closing stretch.
    layout_->insertWidget(layout_->count() - 1, g.intestazione);
    layout_->insertWidget(layout_->count() - 1, g.corpo);
    gruppi_.append(g);
    adattaLarghezza();
    return numero;
}

void MenuLaterale::aggiungiVoce(int gruppo, const QString& titolo, const QIcon& immagine)
{
    // An unknown group number adds nothing.
    if (gruppo < 1 || gruppo > gruppi_.size())
        return;
    Gruppo& g = gruppi_[gruppo - 1];
    auto* b = new QToolButton(g.corpo);
    // The item's number is its position within the group, counted from 1, as used by clicca and
    // pulsante.
    const int voce = static_cast<int>(g.pulsanti.size()) + 1;
    b->setObjectName(u"Voce(%1,%2)"_s.arg(gruppo).arg(voce));
    b->setText(titolo);
    b->setIcon(aLatoFisso(immagine));
    b->setIconSize(QSize(LatoImmagine, LatoImmagine));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // Every item as wide as the menu, so that the widest caption sets the width of all.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [this, gruppo, voce] { clicca(gruppo, voce); });
    g.voci->addWidget(b);
    g.pulsanti.append(b);
    adattaLarghezza();
}

void MenuLaterale::adattaLarghezza()
{
    // At least the 1380 twips of the original control.
    int larghezza = 92;
    for (const Gruppo& g : std::as_const(gruppi_)) {
        larghezza = qMax(larghezza, g.intestazione->sizeHint().width() + 4);
        for (const QToolButton* b : g.pulsanti)
            larghezza = qMax(larghezza, b->sizeHint().width() + 4);
    }
    // The scroll bar's width is always reserved, even while it is hidden, so its appearance on a
    // short window cannot cut a caption; horizontal scrolling is off.
    const int barra = scorrimento_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scorrimento_);
    setFixedWidth(larghezza + barra);
}

QToolButton* MenuLaterale::pulsante(int gruppo, int voce) const
{
    // numeroVoci gives 0 for a group out of range, so this single test also rejects a bad group
    // before the list is indexed.
    if (voce < 1 || voce > numeroVoci(gruppo))
        return nullptr;
    return gruppi_[gruppo - 1].pulsanti[voce - 1];
}

int MenuLaterale::numeroVoci(int gruppo) const
{
    return gruppo >= 1 && gruppo <= gruppi_.size() ? static_cast<int>(gruppi_[gruppo - 1].pulsanti.size()) : 0;
}

QString MenuLaterale::titoloGruppo(int gruppo) const
{
    return gruppo >= 1 && gruppo <= gruppi_.size() ? gruppi_[gruppo - 1].intestazione->text() : QString();
}

QString MenuLaterale::titoloVoce(int gruppo, int voce) const
{
    const QToolButton* b = pulsante(gruppo, voce);
    return b ? b->text() : QString();
}

void MenuLaterale::apriGruppo(int gruppo)
{
    if (gruppo < 1 || gruppo > gruppi_.size())
        return;
    corrente_ = gruppo;
    // Indices here start at 0 while group numbers start at 1, hence the i + 1.
    for (int i = 0; i < gruppi_.size(); ++i)
        gruppi_[i].corpo->setVisible(i + 1 == gruppo);
}

void MenuLaterale::abilitaVoce(int gruppo, int voce, bool abilitata)
{
    if (QToolButton* b = pulsante(gruppo, voce))
        b->setEnabled(abilitata);
}

bool MenuLaterale::voceAbilitata(int gruppo, int voce) const
{
    const QToolButton* b = pulsante(gruppo, voce);
    return b && b->isEnabled();
}

void MenuLaterale::clicca(int gruppo, int voce)
{
    // A call from code respects the disabled state just as a click on the greyed button would.
    if (voceAbilitata(gruppo, voce))
        emit voceCliccata(gruppo, voce);
}
