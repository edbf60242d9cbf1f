#pragma once

// The view of the editor over a grid: lays the input box of a field family over the cell that the
// controller opens, passes the box's keys and its exit to the controller, paints the box with the focus
// colour and with the validator's verdict, keeps a refused box focused (the window's other controls do not
// act meanwhile; a button's shortcut leaves the box first), and turns a scroll of the grid or Enter on the
// grid into the controller's events. Every way out of a box runs the same exit as Enter: Tab, Shift+Tab, Up,
// Down, PageUp and PageDown leave it first and then move the grid as they do on the grid itself; Esc closes
// it and the cell keeps its value. The boxes are created on first use by a factory, so that
// a window can give the field validator's own input box in place of the plain line edit.

#include "data/EditorGriglia.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>

#include <functional>

#include <QLineEdit>

// Hands the values of the boxes open over the grids of a window to their cells; false when a box refused its
// value and stays open.
bool ConsegnaCaselleAperte(QWidget* finestra);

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
    // A control that acts even while the box holds a value it refused (a window's "C&hiudi"): going to it drops
    // the refused value as Esc does.
    void sempreAttivo(QWidget* controllo);
    // Before the window is asked about its unsaved work: the open box's value goes to its cell as on leaving the
    // box. False when the value is refused and the box stays open.
    bool consegna();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void apri(const AperturaCasella& apertura);
    // The box is being left: verdict, then hidden and closed, or kept with the focus.
    void lascia();
    // Esc: the box closes and its cell keeps the value it had.
    void ripristina();
    // Leaving for a control that always acts: the value is judged unless refused already, and dropped if refused.
    void lasciaPerSempreAttivo();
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
    QSet<QWidget*> sempreAttivi_;
    // The control that had the focus last: the grid's FocusIn comes before the application tells of the change.
    QPointer<QWidget> fuoco_;
    bool lasciando_ = false;
};
