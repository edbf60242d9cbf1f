#pragma once

// The menu bar and the side menu of the main window as data: captions, indices, hidden items, and the side
// menu's groups with the menu item each side item stands for.

#include <QList>
#include <QString>

struct VoceMenu {
    QString menu;          // the menu's name ("mnuFil")
    QString titoloMenu;    // its caption ("&File")
    QString array;         // the name of its item array ("mnuF")
    int indice = 0;
    QString titolo;        // "-" for a separator
    bool nascosta = false;
};

// Every item of the menu bar, in order.
const QList<VoceMenu>& VociMenu();

struct VoceLaterale {
    QString titolo;
    int immagine = 0;      // picture number, 0 for none
    QString array;         // the menu item it acts as ("mnuF"), empty for none
    int indice = 0;
};

struct GruppoLaterale {
    QString titolo;
    QList<VoceLaterale> voci;
};

// The side menu's groups; the "ENPALS" group only when enpals is true.
QList<GruppoLaterale> GruppiLaterali(bool enpals);
