#pragma once

// Drives the modal worker selection dialog from a test while the code that opened it waits.

#include "masterdata/KovFrmSelDip.h"

#include <QApplication>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// Runs azione on the selection dialog once it shows.
inline void QuandoAperto(std::function<void(KovFrmSelDip&)> azione, int tentativi = 100)
{
    QTimer::singleShot(0, [azione = std::move(azione), tentativi] {
        auto* dialogo = qobject_cast<KovFrmSelDip*>(QApplication::activeModalWidget());
        if (!dialogo && tentativi > 0) {
            QuandoAperto(azione, tentativi - 1);
            return;
        }
        ASSERT_NE(dialogo, nullptr);
        azione(*dialogo);
    });
}
