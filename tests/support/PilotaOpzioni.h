#pragma once

// Driving the modal options dialog (File > "Opzioni") as the clerk does, from tests of any folder.

#include "shell/KovFrmOptions.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include <gtest/gtest.h>

// What the clerk does in the folder list: makes a folder current.
inline void scegliCartella(KovFrmOptions& d, const QString& cartella)
{
    auto* dir1 = trova<QTreeView>(&d, QStringLiteral("Dir1"));
    auto* modello = qobject_cast<QFileSystemModel*>(dir1->model());
    ASSERT_NE(modello, nullptr);
    dir1->setCurrentIndex(modello->index(cartella));
    EXPECT_EQ(d.cartellaSelezionata(), QDir(cartella).absolutePath());
}

// Drives the modal options dialog: at each showing a zero-time (then polling) timer runs the next step inside
// its event loop. A step that leaves the dialog open has it closed, so that no test waits for a person.
class PilotaOpzioni : public QObject {
public:
    using Passo = std::function<void(KovFrmOptions&)>;
    explicit PilotaOpzioni(QList<Passo> passi) : passi_(std::move(passi)) { programma(0); }
    ~PilotaOpzioni() override { EXPECT_TRUE(passi_.isEmpty()) << passi_.size() << " showing(s) of the dialog missing"; }
    int mostrati = 0;

private:
    void programma(int ms)
    {
        QTimer::singleShot(ms, this, [this] { controlla(); });
    }
    void controlla()
    {
        KovFrmOptions* dialogo = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<KovFrmOptions*>(w); d && d->isVisible())
                dialogo = d;
        if (dialogo) {
            ++mostrati;
            if (passi_.isEmpty())
                ADD_FAILURE() << "unexpected showing of the options dialog";
            else
                passi_.takeFirst()(*dialogo);
            if (dialogo->isVisible())
                dialogo->reject();
        }
        programma(10);
    }
    QList<Passo> passi_;
};
