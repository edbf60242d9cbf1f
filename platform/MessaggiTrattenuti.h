#pragma once

// Boxes kept back while an operation holds what other clerks wait for (a lock, a mark) and runs code that may
// tell something: it shows them once it has let go.

#include "platform/Servizi.h"

#include <QList>

#include <functional>
#include <memory>

namespace Servizi {

// While one lives, the plain boxes (OK alone) are kept instead of shown; a question is still asked at once.
class MessaggiTrattenuti {
public:
    MessaggiTrattenuti();
    ~MessaggiTrattenuti();   // shows what was kept and never taken
    MessaggiTrattenuti(const MessaggiTrattenuti&) = delete;
    MessaggiTrattenuti& operator=(const MessaggiTrattenuti&) = delete;

    // The boxes kept so far, taken away; from here nothing more is kept.
    QList<Messaggio> prendi();

private:
    class Raccolta;
    std::unique_ptr<Raccolta> raccolta_;
};

// While one lives, the plain boxes `scarta` answers true for are not shown: what the program has already told the
// clerk in other words. Questions are always asked.
class MessaggiFiltrati {
public:
    explicit MessaggiFiltrati(std::function<bool(const Messaggio&)> scarta);
    ~MessaggiFiltrati();
    MessaggiFiltrati(const MessaggiFiltrati&) = delete;
    MessaggiFiltrati& operator=(const MessaggiFiltrati&) = delete;

private:
    class Filtro;
    std::unique_ptr<Filtro> filtro_;
};

} // namespace Servizi
