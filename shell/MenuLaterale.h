#pragma once

// The side menu: groups of items with a caption and a picture; one group is open at a time. A click on an
// item reports the group and the item, both counted from 1. Its content scrolls vertically when the window
// is short, so the side menu never asks the window for more height.

#include <QIcon>
#include <QList>
#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

class MenuLaterale : public QWidget {
    Q_OBJECT
public:
    // The size every item picture is drawn at.
    static constexpr int LatoImmagine = 32;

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
    // A disabled item is greyed and its click does nothing.
    void abilitaVoce(int gruppo, int voce, bool abilitata);
    bool voceAbilitata(int gruppo, int voce) const;
    // What a click on the item does (tests and keyboard use it too).
    void clicca(int gruppo, int voce);

    QScrollArea* scorrimento() const { return scorrimento_; }

signals:
    void voceCliccata(int gruppo, int voce);

private:
    struct Gruppo {
        QToolButton* intestazione = nullptr;
        QWidget* corpo = nullptr;
        QVBoxLayout* voci = nullptr;
        QList<QToolButton*> pulsanti;
    };
    QToolButton* pulsante(int gruppo, int voce) const;
    // Wide enough for the widest caption and the vertical scroll bar: no caption is ever cut.
    void adattaLarghezza();

    QList<Gruppo> gruppi_;
    QScrollArea* scorrimento_ = nullptr;
    QWidget* contenuto_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    int corrente_ = 0;
};
