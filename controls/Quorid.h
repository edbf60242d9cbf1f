#pragma once

// The control library: every control is created by its ProgID ("Quorid.IOCont") through the factory, or
// directly by class by code that includes its header. Controls register themselves when the library loads.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

namespace Quorid {

// The branch argument of the bank picker.
enum e_lista { sedeNO = 0, sedeSOLO = 1, sedeANCHE = 2 };

using Costruttore = std::function<QWidget*(QWidget* parent)>;

// Adds a control to the factory; false (and nothing changes) when the ProgID is already taken.
// ProgIDs compare without regard to case, as the registry did.
bool registra(const QString& progId, Costruttore costruttore);

// A new control of that ProgID, owned by parent; null for an unknown ProgID.
QWidget* crea(const QString& progId, QWidget* parent = nullptr);

// The ProgIDs known to the factory, as registered.
QStringList progIdRegistrati();

// Registers T under its ProgID when the library loads: one static object in the control's source file.
template <typename T>
struct Registrazione {
    explicit Registrazione(const QString& progId)
    {
        registra(progId, [](QWidget* parent) -> QWidget* { return new T(parent); });
    }
};

// The pickers' call-back: the host's Form_Requery, by name and without arguments. A host without that
// method, and whatever the call fails with, is ignored: the pick stands. True when the method ran.
bool RichiamaFormRequery(QObject* host);

} // namespace Quorid
