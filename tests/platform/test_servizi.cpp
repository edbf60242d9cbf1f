#include "platform/Clessidra.h"
#include "platform/ServiziQt.h"
#include "support/AmbienteTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class Servizi_ : public AmbienteTest {};

TEST_F(Servizi_, MessageFakeAnswersQuestionsFromItsQueue)
{
    Fake::messaggi().rispondi(Servizi::Risposta::Si);
    EXPECT_TRUE(Servizi::messaggi().domandaSiNo(u"Continuare?"_s));
    Servizi::messaggi().avviso(u"Attenzione"_s, u"Titolo"_s);
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 2);
    EXPECT_EQ(Fake::messaggi().mostrati[1].titolo, u"Titolo"_s);
    EXPECT_EQ(Fake::messaggi().mostrati[1].icona, Servizi::Icona::Avviso);
    EXPECT_EQ(Fake::messaggi().testi(), (QStringList{u"Continuare?"_s, u"Attenzione"_s}));
}

TEST_F(Servizi_, SettingsAreKeptPerApplicationInIniFiles)
{
    Servizi::ImpostazioniIni ini(percorso(u"ini"_s));
    EXPECT_EQ(ini.leggi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"0"_s), u"0"_s);
    ini.scrivi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"1"_s);
    ini.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s, u"120"_s);
    EXPECT_EQ(ini.leggi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s), u"1"_s);
    EXPECT_EQ(ini.leggi(u"VARNEL"_s, u"Settings"_s, u"ENPALS"_s), QString());
    EXPECT_TRUE(QFile::exists(ini.file(u"TIRVO"_s)));
    ini.elimina(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s);
    EXPECT_EQ(ini.leggi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"x"_s), u"x"_s);
}

TEST_F(Servizi_, AFailedSettingsWriteIsReported)
{
    Servizi::ImpostazioniIni ini(percorso(u"ini"_s));
    EXPECT_TRUE(ini.scrivi(u"TIRVO"_s, u"Settings"_s, u"ENPALS"_s, u"1"_s));
    QDir().mkpath(ini.file(u"VARNEL"_s));   // a folder where the file should be: no user can write it
    EXPECT_FALSE(ini.scrivi(u"VARNEL"_s, u"Settings"_s, u"MainLeft"_s, u"120"_s));
}

TEST_F(Servizi_, ClockAndDesktopFakes)
{
    Fake::orologio().ora = QDateTime(QDate(2023, 3, 1), QTime(8, 0));
    EXPECT_EQ(Servizi::orologio().oggi(), QDate(2023, 3, 1));
    EXPECT_TRUE(Servizi::desktop().apriUrl(u"http://127.0.0.1/Index.asp"_s));
    EXPECT_EQ(Fake::desktop().url, QStringList{u"http://127.0.0.1/Index.asp"_s});
    EXPECT_EQ(Servizi::desktop().nomeUtente(), u"collaudo"_s);
}

TEST_F(Servizi_, TheBoxTakesTheDefaultButtonAsked)
{
    Servizi::MessaggiQt messaggi;
    const auto predefinito = [&messaggi](std::optional<Servizi::Risposta> predefinita) {
        QString testo;
        QTimer::singleShot(0, [&testo] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            testo = box->defaultButton()->text();
            box->reject();
        });
        Servizi::Messaggio m;
        m.testo = u"Eliminare?"_s;
        m.pulsanti = Servizi::Pulsanti::SiNo;
        m.predefinita = predefinita;
        messaggi.mostra(m);
        return testo;
    };
    EXPECT_EQ(predefinito(std::nullopt), u"Sì"_s);
    EXPECT_EQ(predefinito(Servizi::Risposta::No), u"No"_s);
    // A button the box does not have leaves the first one.
    EXPECT_EQ(predefinito(Servizi::Risposta::Riprova), u"Sì"_s);
}

// A box or question of the real service shows the normal pointer while it is up, also under busy pointers,
// and gives the callers' pointers back afterwards.
TEST_F(Servizi_, ABoxShowsTheNormalPointerAndGivesTheBusyOneBack)
{
    Servizi::MessaggiQt messaggi;
    const auto puntatoreNelBox = [&messaggi](Servizi::Pulsanti pulsanti) {
        std::optional<Qt::CursorShape> visto;
        QTimer::singleShot(0, [&visto] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (const QCursor* c = QGuiApplication::overrideCursor())
                visto = c->shape();
            box->reject();
        });
        messaggi.mostra({u"Aggiornare?"_s, {}, pulsanti, Servizi::Icona::Domanda});
        return visto;
    };
    const auto puntatore = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? std::optional<Qt::CursorShape>(c->shape()) : std::nullopt;
    };

    EXPECT_EQ(puntatoreNelBox(Servizi::Pulsanti::Ok), Qt::ArrowCursor);
    EXPECT_EQ(puntatore(), std::nullopt);
    {
        const Clessidra esterna;
        {
            const Clessidra interna;
            EXPECT_EQ(puntatoreNelBox(Servizi::Pulsanti::SiNo), Qt::ArrowCursor);
            EXPECT_EQ(puntatore(), Qt::WaitCursor);
        }
        EXPECT_EQ(puntatoreNelBox(Servizi::Pulsanti::SiNoAnnulla), Qt::ArrowCursor);
        EXPECT_EQ(puntatore(), Qt::WaitCursor);
    }
    EXPECT_EQ(puntatore(), std::nullopt);
}

// A box is wide enough for its whole title, whatever its text: the title bar shows it uncut.
TEST_F(Servizi_, TheBoxIsWideEnoughForItsTitle)
{
    Servizi::MessaggiQt messaggi;
    for (const QString& titolo : {u"Esportazione ad altro Gestione Presenze"_s, u"Copie di riserva Archivi"_s,
                                  u"Stampa delle pagine"_s}) {
        int larghezza = 0;
        QTimer::singleShot(0, [&larghezza] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            larghezza = box->width();
            box->accept();
        });
        messaggi.informazione(u"Fatto."_s, titolo);
        QFont grassetto = QApplication::font();
        grassetto.setBold(true);
        // The title, the window icon and the title bar's buttons.
        EXPECT_GE(larghezza, QFontMetrics(grassetto).horizontalAdvance(titolo) + 100) << titolo.toStdString();
    }
}

// The notice of a wait for another clerk: modal over the program while the wait lasts, so that a window's buttons
// take no click; the program paints meanwhile (timers run); its Annulla ends the wait as given up; closed, it goes.
TEST_F(Servizi_, TheWaitNoticeIsModalPaintsAndCanBeGivenUp)
{
    QWidget finestra;
    auto* pulsante = new QPushButton(u"Salva"_s, &finestra);
    int clic = 0;
    QObject::connect(pulsante, &QPushButton::clicked, [&clic] { ++clic; });
    finestra.show();

    Servizi::AttesaAltruiQt attesa;
    int giri = 0;
    QTimer battito;
    QObject::connect(&battito, &QTimer::timeout, [&giri] { ++giri; });
    battito.start(5);
    // A click as the system gives it to the window.
    const auto clicSulPulsante = [&] {
        QTest::mouseClick(finestra.windowHandle(), Qt::LeftButton, {},
                          pulsante->mapTo(&finestra, pulsante->rect().center()));
    };
    QString testo;
    // The window under the notice takes no click.
    QTimer::singleShot(20, clicSulPulsante);
    for (int passo = 0; passo < 5; ++passo)
        ASSERT_TRUE(attesa.attendi(u"Archivio in compattazione"_s, 40));
    auto* avviso = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(avviso, nullptr);
    EXPECT_EQ(avviso->objectName(), u"AttesaAltrui"_s);
    EXPECT_TRUE(avviso->isVisible());
    EXPECT_GT(giri, 3);
    EXPECT_EQ(clic, 0);

    QTimer::singleShot(20, [&testo] {
        auto* a = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(a, nullptr);
        testo = a->labelText();
        auto* annulla = a->findChild<QPushButton*>();
        ASSERT_NE(annulla, nullptr);
        EXPECT_EQ(annulla->text(), u"Annulla"_s);
        QTest::mouseClick(annulla, Qt::LeftButton);
    });
    bool avanti = true;
    for (int passo = 0; passo < 50 && avanti; ++passo)
        avanti = attesa.attendi(u"Archivio in compattazione"_s, 40);
    EXPECT_FALSE(avanti);
    EXPECT_EQ(testo, u"Archivio in compattazione"_s);
    attesa.chiudi();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    clicSulPulsante();
    EXPECT_EQ(clic, 1);
}
