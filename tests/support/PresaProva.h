#pragma once

// Fixtures lay an employer's archives out as the program's own operations do: under the employer's exclusive hold,
// taken whatever marker stands (a fixture sets the folder up before anything runs on it). A mark file the hold made
// goes with it.

#include "data/Database.h"
#include "data/PresaErogante.h"

#include <QFileInfo>

inline PresaErogante PresaProva(short codErog)
{
    const bool cera = QFileInfo::exists(SegnoErogante(codErog));
    PresaErogante presa(codErog, PresaErogante::Modo::Esclusiva, PresaErogante::Attesa::Usuale,
                        PresaErogante::Interrotto::Ammesso);
    if (!cera)
        presa.rimuoviAlRilascio();
    return presa;
}
inline bool CopiaModelloProva(int codErog, short numero)
{
    return CopiaArchivioModello(PresaProva(static_cast<short>(codErog)), numero);
}
inline bool CreaArchiviProva(int codErog) { return CreaArchiviErogante(PresaProva(static_cast<short>(codErog))); }
inline bool EliminaArchiviProva(int codErog) { return EliminaArchiviErogante(PresaProva(static_cast<short>(codErog))); }
