#pragma once

// The print queues of the system, asked at each print: which exist and which is the default, whether one
// takes jobs, and a PDF file sent to one as a job. The program works on CUPS (CodeStampaCups); tests install
// a fake queue that can refuse or fail.

#include "platform/Esito.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Servizi {

struct ElencoCode {
    QStringList code;     // the queues installed ("name" or "name/instance")
    QString predefinita;  // the system's default, empty when none
};

struct StatoCoda {
    bool esiste = false;
    bool accettaLavori = false;
    QString motivo;        // why it takes no jobs, as the system says; may be empty
    int copieMassime = 1;  // the copies one job can carry (1: the printer takes no copy count)
};

// A job: a PDF file whose pages carry their own size and orientation.
struct LavoroCoda {
    QString titolo;        // the job's name in the queue
    int copie = 1;         // collated, one document after another
    int fronteRetro = 0;   // 0 one side, 1 both sides on the long edge, 2 on the short edge
    int qualita = 0;       // -1 draft, -2 low, -3 medium, -4 high; 0 the printer's own
};

class CodeStampa {
public:
    virtual ~CodeStampa() = default;
    // The queues; an error when the print service cannot be reached.
    virtual Risultato<ElencoCode> elenco() = 0;
    // A queue's state; an error when the print service cannot be reached.
    virtual Risultato<StatoCoda> stato(const QString& coda) = 0;
    // Sends the file as one job: the job's number once the queue has taken it, or the error.
    virtual Risultato<int> invia(const QString& coda, const QString& filePdf, const LavoroCoda& lavoro) = 0;
};

CodeStampa& codeStampa();
// Installing replaces the current service; passing null restores the system's.
void installa(std::unique_ptr<CodeStampa> servizio);

} // namespace Servizi
