#pragma once

// The side menu: groups of items with a caption and a picture; one group is open at a time. A click on an
// item reports the group and the item, both counted from 1.

#include <QIcon>
#include <QList>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

class MenuLaterale : public QWidget {
    Q_OBJECT
public:
    explicit MenuLaterale(QWidget* parent = nullptr);

    void pulisci();
    // Returns the new group's number.
    int aggiungiGruppo(const QString& titolo);
    void aggiungiVoce(int gruppo, const QString& titolo, const QIcon& immagine);

    int numeroGruppi() const { return static_cast<int>(gruppi_.size()); }
    int numeroVoci(int gruppo) const;
    QString titoloGruppo(int gruppo) const;
    QString titoloVoce(int gruppo, int voce) const;
    int gruppoCorrente() const { return corrente_; }
    void apriGruppo(int gruppo);
    // What a click on the item does (tests and keyboard use it too).
    void clicca(int gruppo, int voce);

signals:
    void voceCliccata(int gruppo, int voce);

private:
    struct Gruppo {
        QToolButton* intestazione = nullptr;
        QWidget* corpo = nullptr;
        QVBoxLayout* voci = nullptr;
        QList<QToolButton*> pulsanti;
    };
    QList<Gruppo> gruppi_;
    QVBoxLayout* layout_ = nullptr;
    int corrente_ = 0;
};
