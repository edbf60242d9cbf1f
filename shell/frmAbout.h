#pragma once

// The about box: title, version, description and the support panels, and a read-only summary of the system.

#include "platform/Vb.h"

#include <QDialog>
#include <QPair>
#include <QStringList>

class QLabel;
class QPushButton;

// What the system summary shows, as (caption, value) pairs; values that cannot be read are left out.
QList<QPair<QString, QString>> InformazioniSistema();

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    // The back colours of the support panels Label3, Label1 and Label2, top to bottom (&HBBGGRR).
    static constexpr Vb::Colore ColoreLabel3 = 0xC0FFFF;   // light yellow
    static constexpr Vb::Colore ColoreLabel1 = 0xFFC0FF;   // light magenta
    static constexpr Vb::Colore ColoreLabel2 = 0xC0C0FF;   // light red

    // Shows the box modal over `owner` (the main window).
    static void Mostra(QWidget* owner);

    // Shows the system summary, or says that nothing can be read now.
    void StartSysInfo();
};

// The system summary: a small modal, read-only dialog.
class frmInfoSistema : public QDialog {
    Q_OBJECT
public:
    frmInfoSistema(const QList<QPair<QString, QString>>& righe, QWidget* owner);
};
