/*
 * One process-wide observer, replaced by Installa; Passa calls it with the point only when set.
 */
#include "platform/PuntiControllo.h"

namespace PuntiControllo {

namespace {

Osservatore& osservatore()
{
    static Osservatore o;
    return o;
}

} // namespace

void Installa(Osservatore nuovo) { osservatore() = std::move(nuovo); }

void Passa(const QString& punto)
{
    if (osservatore())
        osservatore()(punto);
}

} // namespace PuntiControllo
