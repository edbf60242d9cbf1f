#include "data/Registro.h"

#include "platform/Servizi.h"

#include <QFileInfo>

bool ApriConProgrammaAssociato(const QString& percorso)
{
    // The extension belongs to the file name: a point in a folder's name does not count.
    if (QFileInfo(percorso).suffix().isEmpty())
        return false;
    return Servizi::desktop().apriDocumento(percorso);
}
