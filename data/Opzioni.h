#pragma once

// What the options dialog keeps: the data folder of each program user (table Opzioni of the setup database)
// and three settings under the application shared with the payroll package.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QString>
#include <QStringList>

// The address of the information and update site when none is set (the online services use it too).
QString IndirizzoServerPredefinito();

// The settings of the options: one place for every reader and writer.
struct ImpostazioniOpzioni {
    QString server;                           // ServerIPAdress
    bool autoAggiornamento = false;           // AutoAggiornamento
    bool disabilitaControlloIndici = false;   // DisabilitaControlloIndici
};

// The three settings under TIRVO, with their defaults (the site's address, "0", "0").
ImpostazioniOpzioni LeggiImpostazioniOpzioni();
// Writes the three as text ("0"/"1"); the first one that cannot be stored ends the writing with an error.
Esito ScriviImpostazioniOpzioni(const ImpostazioniOpzioni& impostazioni);

// Program users of the table Opzioni.
constexpr int UtentiOpzioni = 10;

// The data folder of users 1 to 10 (element 0 is user 1); a user without a row, or with a Null folder, has
// "". Rows of other user numbers are skipped.
Risultato<QStringList> LeggiCartelleUtenti(const Connessione& cnSetup);

// The folder as it is stored: one trailing separator removed, except from a root ("/", "C:\"), which is
// stored as it is.
QString CartellaDaSalvare(const QString& cartella);

// Records the data folder of a user: its row is updated, or inserted when the table has none.
Esito SalvaCartellaUtente(const Connessione& cnSetup, short utente, const QString& cartella);
