#include "shell/MenuLaterale.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MenuLaterale::MenuLaterale(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(1);
    layout_->addStretch(1);
}

void MenuLaterale::pulisci()
{
    for (Gruppo& g : gruppi_) {
        delete g.intestazione;
        delete g.corpo;
    }
    gruppi_.clear();
    corrente_ = 0;
}

int MenuLaterale::aggiungiGruppo(const QString& titolo)
{
    Gruppo g;
    const int numero = static_cast<int>(gruppi_.size()) + 1;
    g.intestazione = new QToolButton(this);
    g.intestazione->setText(titolo);
    g.intestazione->setObjectName(u"Gruppo(%1)"_s.arg(numero));
    g.intestazione->setToolButtonStyle(Qt::ToolButtonTextOnly);
    g.intestazione->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(g.intestazione, &QToolButton::clicked, this, [this, numero] { apriGruppo(numero); });
    g.corpo = new QWidget(this);
    g.voci = new QVBoxLayout(g.corpo);
    g.voci->setContentsMargins(0, 4, 0, 4);
    g.voci->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    g.corpo->setVisible(false);
    // Before the closing stretch.
    layout_->insertWidget(layout_->count() - 1, g.intestazione);
    layout_->insertWidget(layout_->count() - 1, g.corpo);
    gruppi_.append(g);
    return numero;
}

void MenuLaterale::aggiungiVoce(int gruppo, const QString& titolo, const QIcon& immagine)
{
    if (gruppo < 1 || gruppo > gruppi_.size())
        return;
    Gruppo& g = gruppi_[gruppo - 1];
    auto* b = new QToolButton(g.corpo);
    const int voce = static_cast<int>(g.pulsanti.size()) + 1;
    b->setObjectName(u"Voce(%1,%2)"_s.arg(gruppo).arg(voce));
    b->setText(titolo);
    b->setIcon(immagine);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, gruppo, voce] { clicca(gruppo, voce); });
    g.voci->addWidget(b, 0, Qt::AlignHCenter);
    g.pulsanti.append(b);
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
    if (voce < 1 || voce > numeroVoci(gruppo))
        return {};
    return gruppi_[gruppo - 1].pulsanti[voce - 1]->text();
}

void MenuLaterale::apriGruppo(int gruppo)
{
    if (gruppo < 1 || gruppo > gruppi_.size())
        return;
    corrente_ = gruppo;
    for (int i = 0; i < gruppi_.size(); ++i)
        gruppi_[i].corpo->setVisible(i + 1 == gruppo);
}

void MenuLaterale::clicca(int gruppo, int voce)
{
    if (voce >= 1 && voce <= numeroVoci(gruppo))
        emit voceCliccata(gruppo, voce);
}
