#pragma once

// The start-up procedure: one instance, program folder, main window, command-line employer, start-up
// services, then the event loop.

#include "shell/Avvio.h"

#include <QStringList>

#include <memory>

class frmMain;

// Steps after the single-instance check: creates, loads and shows the main window, makes the command-line
// employer current and runs the start-up services the settings ask for.
std::unique_ptr<frmMain> AvviaFinestraPrincipale(const RigaComando& riga);

// The whole program; returns the exit code.
int EseguiProgramma(const QStringList& argomenti);
