#pragma once

// Named points inside the operations that change several files in turn (a deletion, a restore, an upgrade),
// where a test can stop the process as a crash or a kill would, to check what the next start finds. Nothing
// happens at a point unless a test installed an observer.

#include <QString>

#include <functional>

namespace PuntiControllo {

using Osservatore = std::function<void(const QString& punto)>;

// Replaces the observer (an empty one removes it).
void Installa(Osservatore osservatore);
// The operation has reached `punto`.
void Passa(const QString& punto);

} // namespace PuntiControllo
