/*
 * A gtest fixture that drives the archive window through the real main window. SetUp gives each
 * test a "copie" folder and a fixed clock. apri starts the main window on first use, opens the
 * window through a menu item or Init, and keeps it in f_. w, scegli, percorsoOperazione and premi
 * then find and work its controls by object name. TearDown closes the window and the main window,
 * then closes the connections, before the base environment is torn down.
 */
#pragma once

// The archive window opened through the main window's "Oper. Archivi" items (or Init where no item exists),
// driven by the names of its controls, with the folders and archives its operations work on.

#include "backup/KovFrmDuplica.h"
#include "backup/PreparazioneCopia.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelezione.h"
#include "data/Database.h"
#include "data/Utilita.h"
#include "shell/Programma.h"
#include "shell/frmMain.h"
#include "support/AmbienteProgramma.h"
#include "support/Fakes.h"
#include "support/FinestreProva.h"
#include "support/ImprontaArchivio.h"
#include "support/Trova.h"
#include "support/PresaProva.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

inline void scrivi(const QString& percorso, const QByteArray& byte)
{
    QFile f(percorso);
    // In a void function ASSERT_TRUE returns on failure, so nothing is written, and the message
    // names the path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << percorso.toStdString();
    f.write(byte);
}

inline QStringList fileIn(const QString& cartella)
{
    // Hidden files (names starting with a dot) are listed too, sorted by name; folders are left
    // out.
    return QDir(cartella).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

using namespace Qt::StringLiterals;

class OperazioniArchiviMenu : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        copie = percorso(u"copie"_s);
        QDir().mkpath(copie);
        // The clock is fixed so that any date or time the operations derive from "now" is the same
        // in every run.
        Fake::orologio().ora = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
    }
    void TearDown() override
    {
        // A window still open when the test ends is closed through its button 1 before the main
        // window exits.
        if (KovFrmDuplica* f = KovFrmDuplica::aperta())
            f->cmdPulsanti_Click(1);
        // Objects queued with deleteLater are destroyed here, before the main window and the
        // connections go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (principale_)
            principale_->Esci();
        principale_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinestreDatiAperte = 0;
        (void)ApriConnessioniERO(0);
        ApriConnessioneErog(0);
        ApriConnessioniGEN(0);
        AmbienteProgramma::TearDown();
    }

    QString dati(const QString& nome) const { return QDir(dirDati()).filePath(nome); }

    // More employers, each with the archives of the numbers given.
    void eroganti(const QList<QPair<short, QList<short>>>& elenco)
    {
        Connessione erog = ApriConnessione(dati(u"ArchErog.mdb"_s));
        for (const auto& [codice, numeri] : elenco) {
            // Employer 1 is not inserted, since its row is taken as already present. Archives that
            // already exist are not copied again, so repeated numbers do no harm.
            if (codice != 1) {
                ASSERT_TRUE(erog.esegui(u"INSERT INTO AnaErog (Codice, Rags, Debr, Euro) VALUES (?, ?, ?, -1)"_s,
                                        {codice, u"Erogante %1"_s.arg(codice), u"E%1"_s.arg(codice)}));
            }
            for (short n : numeri) {
                if (!QFile::exists(PercorsoArchivio(codice, n))) {
                    ASSERT_TRUE(CopiaModelloProva(codice, n)) << codice << " " << n;
                }
            }
        }
        erog.chiudi();
    }

    void avvia()
    {
        principale_ = AvviaFinestraPrincipale(AnalizzaRigaComando({u"varnel"_s}));
        principale_->activateWindow();
        QApplication::processEvents();
    }

    // The item of the main window, or Init for the operations without one.
    KovFrmDuplica* apri(const QString& voce, int tipo = -1)
    {
        if (!principale_)
            avvia();
        if (voce.isEmpty())
            KovFrmDuplica::finestra()->Init(tipo);
        else
            trovaAzione(principale_.get(), voce)->trigger();
        QApplication::processEvents();
        // f_ takes whatever window is open now; a null fails the expectation but is still
        // returned.
        f_ = KovFrmDuplica::aperta();
        EXPECT_NE(f_, nullptr);
        return f_;
    }
    template <typename T = QWidget>
    T* w(const QString& nome) const
    {
        return trova<T>(f_, nome);
    }
    // Chooses exactly the employers at these rows of the list: a click, then Ctrl+clicks.
    void scegli(std::initializer_list<int> righe)
    {
        auto* lista = w<QListWidget>(u"List1(0)"_s);
        // The first row is a plain click, which replaces the selection; later rows are
        // Ctrl+clicks, which add to it. So scegli({0, 2}) leaves rows 0 and 2 chosen.
        bool primo = true;
        for (int r : righe) {
            ASSERT_LT(r, lista->count());
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, primo ? Qt::KeyboardModifiers() : Qt::ControlModifier,
                              lista->visualItemRect(lista->item(r)).center());
            primo = false;
        }
    }
    void percorsoOperazione(const QString& p, int casella = 0)
    {
        w<QLineEdit>(u"txtPercorso(%1)"_s.arg(casella))->setText(p);
    }
    void premi(int pulsante)
    {
        QTest::mouseClick(w<QPushButton>(u"cmdPulsanti(%1)"_s.arg(pulsante)), Qt::LeftButton);
        // Pending events are run so that the click's work is done before the test checks the
        // result.
        QApplication::processEvents();
    }
    QStringList testi() const { return Fake::messaggi().testi(); }

    std::unique_ptr<frmMain> principale_;
    KovFrmDuplica* f_ = nullptr;
    QString copie;
};
