/*
 * Paints a control in a colour given as a Vb integer, setting the Base role and, only where
 * needed, the Window role too.
 */
#include "controls/ColoriValidazione.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

void EvidenziaFocus(QWidget& controllo, Vb::Colore colore)
{
    QPalette p = controllo.palette();
    const QColor c = Vb::InQColor(colore);
    p.setColor(QPalette::Base, c);
    // Line edits, spin boxes, scroll areas and combo boxes fill their field from Base; any other
    // widget gets Window and auto-fill.
    const bool haBase = qobject_cast<QLineEdit*>(&controllo) || qobject_cast<QAbstractSpinBox*>(&controllo)
                        || qobject_cast<QAbstractScrollArea*>(&controllo) || qobject_cast<QComboBox*>(&controllo);
    if (!haBase) {
        p.setColor(QPalette::Window, c);
        controllo.setAutoFillBackground(true);
    }
    controllo.setPalette(p);
}
