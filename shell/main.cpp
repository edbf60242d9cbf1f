/*
 * Starts the Qt widget application under its name and the build's version, then returns the exit
 * code that EseguiProgramma gives for the command-line arguments.
 */
#include "Versione.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "shell/Avvio.h"
#include "shell/Programma.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationVersion(VersioneProgramma());
    return EseguiProgramma(QApplication::arguments());
}
