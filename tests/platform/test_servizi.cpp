#include "platform/Clessidra.h"
#include "platform/ServiziQt.h"
#include "support/AmbienteTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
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
