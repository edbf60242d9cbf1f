#pragma once

// The view of the editor over a grid: lays the input box of a field family over the cell that the
// controller opens, passes the box's keys and its exit to the controller, paints the box with the focus
// colour and with the validator's verdict, keeps a refused box focused (the window's other controls do not
// act meanwhile; a button's shortcut leaves the box first), and turns a scroll of the grid or Enter on the
// grid into the controller's events. The boxes are created on first use by a factory, so that
// a window can give the field validator's own input box in place of the plain line edit.

#include "data/EditorGriglia.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

#include <QLineEdit>

class EditorGrigliaVista : public QObject {
    Q_OBJECT

public:
    // Makes the box of a family and index, a child of padre (it gets the name "TM(0)" and the like).
    using FabbricaCaselle = std::function<QLineEdit*(const CasellaGriglia& casella, QWidget* padre)>;

    EditorGrigliaVista(EditorGriglia* editor, FabbricaCaselle fabbrica = {}, QObject* parent = nullptr);

    // The box of a family and index, created when first needed.
    QLineEdit* casella(const CasellaGriglia& casella);
    // The box shown now, if any.
    QLineEdit* casellaVisibile() const;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void apri(const AperturaCasella& apertura);
    // The box is being left: verdict, then hidden and closed, or kept with the focus.
    void lascia();
    // An event of another control of the box's window while the box is open: true when it must not happen.
    bool altroControllo(QObject* oggetto, QEvent* evento);

    // Guarded: a window deletes its children in order of creation, so the editor, the grid and the box may go
    // while this view is still watching the application's events.
    QPointer<EditorGriglia> editor_;
    FabbricaCaselle fabbrica_;
    QHash<QString, QLineEdit*> caselle_;
    // Held as a widget: while the box is being destroyed it is no longer a line edit (see casellaVisibile).
    QPointer<QWidget> visibile_;
    QObject* sorveglianza_ = nullptr;   // the application filter while a box is open
    bool lasciando_ = false;
};
