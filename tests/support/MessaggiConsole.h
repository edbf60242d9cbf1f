#pragma once

// For the benchmarks, which run without a window: every box goes to the standard output and is answered OK.

#include "platform/Servizi.h"

#include <QTextStream>

class MessaggiConsole final : public Servizi::Messaggi {
public:
    Servizi::Risposta mostra(const Servizi::Messaggio& m) override
    {
        QTextStream(stdout) << QStringLiteral("[box] ") << QString(m.testo).replace(u'\n', u' ') << u'\n';
        return Servizi::Risposta::Ok;
    }
};
