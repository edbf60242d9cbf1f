#pragma once

// Driving a data window of the started program in tests: the program on its command line's employer, the rows
// of a query as texts, the buttons and the boxes laid over a grid.

#include "data/Database.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>

// Runs azione on the modal dialog of type T once it shows, while the code that opened it waits.
template <typename T>
void QuandoAperto(std::function<void(T&)> azione, int tentativi = 100)
{
    QTimer::singleShot(0, [azione = std::move(azione), tentativi] {
        auto* dialogo = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialogo && tentativi > 0) {
            QuandoAperto<T>(azione, tentativi - 1);
            return;
        }
        ASSERT_NE(dialogo, nullptr);
        azione(*dialogo);
    });
}

// The program as started with no employer on its command line.
inline std::unique_ptr<frmMain> AvviaProgrammaProva()
{
    std::unique_ptr<frmMain> principale = AvviaFinestraPrincipale(AnalizzaRigaComando({QStringLiteral("varnel")}));
    principale->activateWindow();
    QApplication::processEvents();
    return principale;
}

// The rows of a query on a file, each as its fields joined by "|" (Null as "Null").
inline QStringList RigheQuery(const QString& percorso, const QString& sql)
{
    const auto rs = GetADOrs(sql, ApriConnessione(percorso));
    EXPECT_TRUE(rs) << rs.descrizione().toStdString();
    QStringList righe;
    for (int r = 0; rs && r < rs->conteggio(); ++r) {
        QStringList campi;
        for (int c = 0; c < rs->campi(); ++c) {
            const Valore v = rs->valore(r, c);
            campi << (v.isNull() ? QStringLiteral("Null") : v.toString());
        }
        righe << campi.join(u'|');
    }
    return righe;
}

// A click on the button "cmdPulsanti(i)" as the window system sends it: the focus moves first, which leaves an
// open box.
inline void CliccaPulsante(QWidget* finestra, int indice)
{
    QTest::mouseClick(trova<QPushButton>(finestra, QStringLiteral("cmdPulsanti(%1)").arg(indice)), Qt::LeftButton);
    QApplication::processEvents();
}

// The box shown over the grid, if any.
inline QLineEdit* CasellaVisibile(const QWidget* finestra)
{
    for (QLineEdit* b : finestra->findChildren<QLineEdit*>())
        if (b->isVisible())
            return b;
    return nullptr;
}

// A click on a cell, scrolled into view first.
inline void CliccaCella(QTableWidget* griglia, int riga, int colonna)
{
    griglia->scrollToItem(griglia->item(riga, colonna));
    const QRect cella = griglia->visualItemRect(griglia->item(riga, colonna));
    QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, cella.center());
    QApplication::processEvents();
}

// Types a text in place of the named box's own and leaves the box with Enter, as a user does; the focus goes on
// to the next control and whatever the box's exit defers has run.
inline void RiempiCasella(QWidget* finestra, const QString& nome, const QString& testo)
{
    auto* box = trova<QLineEdit>(finestra, nome);
    box->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    box->clear();
    Digita(box, testo);
    Premi(box, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
}

// A fresh program folder on which a test starts the program (principale_); the program exits at the end of the
// test, answering Yes to the question of a window still open, and the general connections are closed.
class ProgrammaProva : public AmbienteProgramma {
protected:
    void TearDown() override
    {
        if (principale_) {
            Fake::messaggi().rispondi(Servizi::Risposta::Si);
            principale_->Esci();
        }
        principale_.reset();
        // Whatever the exit left open (a window that kept the program running) is closed here.
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }

    // The program started, its main window the active one.
    void avvia()
    {
        principale_ = AvviaProgrammaProva();
        QApplication::setActiveWindow(principale_.get());
        QApplication::processEvents();
    }
    // The program ended as the clerk ends it, whatever is left unsaved dropped.
    void chiudiProgramma()
    {
        if (principale_) {
            Fake::messaggi().risposte = {Servizi::Risposta::No, Servizi::Risposta::No, Servizi::Risposta::No};
            principale_->Esci();
            principale_.reset();
            Fake::messaggi().risposte.clear();
        }
        (void)ApriConnessioniERO(0);
    }
    // A file of the data folder, a statement run on it, the first row a query reads from it.
    QString archivio(const QString& nome) const { return QDir(dirDati()).filePath(nome); }
    void esegui(const QString& nome, const QString& sql, const QVariantList& parametri = {}) const
    {
        const Esito e = ApriConnessione(archivio(nome)).esegui(sql, parametri);
        ASSERT_TRUE(e) << sql.toStdString() << ": " << e.descrizione().toStdString();
    }
    QString letto(const QString& nome, const QString& sql) const { return RigheQuery(archivio(nome), sql).value(0); }
    // Types in place of the box's text, as the clerk does after entering it; the box is not left.
    static void digita(QLineEdit* box, const QString& testo)
    {
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        box->selectAll();
        Premi(box, Qt::Key_Backspace);
        Digita(box, testo);
    }
    static void clicca(QPushButton* pulsante)
    {
        QTest::mouseClick(pulsante, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<frmMain> principale_;
};
