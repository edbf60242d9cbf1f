#include "controls/Quorid.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace Quorid {

namespace {

struct Voce {
    QString progId;
    Costruttore costruttore;
};

// Built on first use, so that controls may register from static objects in any order.
QHash<QString, Voce>& registro()
{
    static QHash<QString, Voce> r;
    return r;
}

} // namespace

bool registra(const QString& progId, Costruttore costruttore)
{
    const QString chiave = progId.toLower();
    if (progId.isEmpty() || !costruttore || registro().contains(chiave))
        return false;
    registro().insert(chiave, Voce{progId, std::move(costruttore)});
    return true;
}

QWidget* crea(const QString& progId, QWidget* parent)
{
    const auto it = registro().constFind(progId.toLower());
    if (it == registro().constEnd())
        return nullptr;
    return it->costruttore(parent);
}

QStringList progIdRegistrati()
{
    QStringList elenco;
    for (const Voce& v : std::as_const(registro()))
        elenco << v.progId;
    elenco.sort(Qt::CaseInsensitive);
    return elenco;
}

bool RichiamaFormRequery(QObject* host)
{
    if (!host)
        return false;
    // Looked up first, so that a host without the method passes silently.
    const int indice = host->metaObject()->indexOfMethod("Form_Requery()");
    if (indice < 0)
        return false;
    try {
        return host->metaObject()->method(indice).invoke(host, Qt::DirectConnection);
    } catch (...) {
        return false;
    }
}

} // namespace Quorid
