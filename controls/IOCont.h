#pragma once

// IOCont, the field validator: the keystroke filter and the validity colour of every field type.
// TestKey, TestColor and VisMsgBox need no instance; the control itself is an invisible placeholder
// that carries the VisMsgBoxStop property.

#include "controls/ColoriValidazione.h"
#include "controls/ControlloQuorid.h"

#include <QString>

class IOCont : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(bool VisMsgBoxStop READ VisMsgBoxStop WRITE setVisMsgBoxStop)
public:
    static QString ProgId() { return QStringLiteral("Quorid.IOCont"); }

    explicit IOCont(QWidget* parent = nullptr);

    // What the caller must do after TestKey besides typing KA (0: type nothing).
    enum class Effetto {
        Nessuno,
        Tab,    // Enter was swallowed: move the focus to the next field
        Beep,   // the key was refused with a beep
    };

    // Keystroke filter of field type Sel: KA is the character code (Enter 13, Backspace 8, Esc 27), changed
    // or set to 0; TXT is the box's text before the key, which the "ND" filter may change.
    static Effetto TestKey(const QString& Sel, int& KA, QString& TXT);
    static Effetto TestKey(const QString& Sel, int& KA);

    // Judges the text of field type Sel, may rewrite it into its normal form, shows the warning box of the
    // verdict (unless silenced) and returns the colour; 0 for an unknown type.
    // Tipo: DT 0 date / 1 month; ND decimals; TM and TN required length. Mn, Mx: TN range.
    static Vb::Colore TestColor(const QString& Sel, QString& TXT, bool obb = false, bool speciale = false, int Tipo = 0,
                                qint32 Mn = 0, qint32 Mx = 0);
    static Vb::Colore TestColor(const QString& Sel);

    // TestColor without the box; titolo receives the title of the box that belongs to the verdict.
    static Vb::Colore Giudica(const QString& Sel, QString& TXT, bool obb, bool speciale, int Tipo, qint32 Mn, qint32 Mx,
                              QString* titolo = nullptr);

    // The warning box of a colour, titled st; nothing while VisMsgBoxStop is set.
    static void VisMsgBox(Vb::Colore colore, const QString& st);
    // Its text; empty when the colour (or, for the fiscal code, the title) has no box.
    static QString TestoMsgBox(Vb::Colore colore, const QString& st);

    // Shared by all validators of the thread; a window that sets it sets it back to false.
    bool VisMsgBoxStop() const;
    void setVisMsgBoxStop(bool valore);

protected:
    void paintEvent(QPaintEvent* evento) override;
};
