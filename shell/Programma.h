#pragma once

// The start-up procedure: one instance, program folder, main window, command-line employer, start-up
// services, then the event loop.

#include "shell/Avvio.h"

#include <QStringList>

#include <memory>

class frmMain;
class QTranslator;

// Qt's Italian catalogue (qtbase_it) from `cartella`, installed in the application, so that the standard
// dialogs, buttons and edit menus speak Italian; null, and nothing installed, when the file is missing.
// The application keeps it as long as the returned object lives.
std::unique_ptr<QTranslator> CaricaTraduzioneQt(const QString& cartella);

// Steps after the single-instance check: creates, loads and shows the main window, makes the command-line
// employer current and runs the start-up services the settings ask for.
std::unique_ptr<frmMain> AvviaFinestraPrincipale(const RigaComando& riga);

// The whole program; returns the exit code. A second start of the same user is refused before anything is
// written to the program folder.
int EseguiProgramma(const QStringList& argomenti);
