#pragma once

// Base of the library's controls: every property set tells the container which property changed.

#include <QString>
#include <QWidget>

class ControlloQuorid : public QWidget {
    Q_OBJECT
public:
    explicit ControlloQuorid(QWidget* parent = nullptr);

signals:
    // Raised after every property set, with the property's name.
    void proprietaCambiata(const QString& nome);

protected:
    void notificaProprieta(const QString& nome) { emit proprietaCambiata(nome); }
};
