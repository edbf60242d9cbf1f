#include "platform/Clessidra.h"
#include "platform/ServiziQt.h"
#include "support/AmbienteTest.h"
#include "support/Figlio.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// A box fits the screen whatever its text: on a laptop's 1366x768 screen a question of 20 lines of 120 characters
// and a list of 3,000 lines show their last line and both buttons inside the box, the box inside the screen, and
// take their answer from the keyboard, also after the box lays itself out again; so does a path too long to break,
// and a short text keeps the plain box. A text in lines of its own shows each line whole where the screen has room
// for it. The screen is the child process's own.
TEST_F(Servizi_, TheBoxFitsTheScreenWhateverItsText)
{
    const QString configurazione = percorso(u"schermo.json"_s);
    QFile f(configurazione);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"windowFrameMargins": true,
                "screens": [{"name": "Portatile", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
    f.close();
    const EsitoFiglio figlio = EseguiFiglio(u"Servizi_.DISABLED_BoxSulloSchermoPiccolo"_s,
                                            {{u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + configurazione}});
    EXPECT_EQ(figlio.codice, 0) << figlio.uscita.toStdString();
    EXPECT_TRUE(figlio.uscita.contains(u"[  PASSED  ] 1 test"_s)) << figlio.uscita.toStdString();
}

// In the child, on the small screen.
TEST_F(Servizi_, DISABLED_BoxSulloSchermoPiccolo)
{
    const QRect schermo = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(schermo.size(), QSize(1366, 768));
    // The font of a usual desktop, a size up from the bare platform's.
    QFont carattere = QApplication::font();
    carattere.setPointSize(11);
    QApplication::setFont(carattere);

    // Lines of worker codes as a large employer's backup question lists them.
    const auto righe = [](int quante, int larghezza) {
        QStringList r;
        for (int i = 1; i <= quante; ++i) {
            QString riga = u"Riga %1:"_s.arg(i);
            for (int codice = i * 100; riga.size() < larghezza; ++codice)
                riga += u" %1"_s.arg(codice, 5, 10, QChar(u'0'));
            r << riga.left(larghezza);
        }
        return r;
    };
    struct Caso {
        const char* nome;
        QStringList righe;
        std::optional<Servizi::Risposta> predefinita;
        Qt::Key tasto;
        Servizi::Risposta attesa;
        std::optional<bool> scorre;   // whether the text is in a scroll area; none: either, if it all shows
        bool righeProprie = false;
        bool intere = false;   // each of its lines shown whole, none wrapped
    };
    // Sentences as a question in lines of its own has them, each line within `larghezza` characters.
    const auto frasi = [](int quante, int larghezza) {
        const QStringList parole =
            u"la copia dell'erogante nella cartella contiene nell'archivio delle presenze mesi e giorni che "
            u"l'archivio dell'erogante nella cartella dei dati non contiene o contiene con un altro valore"_s.split(
                u' ');
        QStringList r;
        for (int i = 1; i <= quante; ++i) {
            QString riga = u"Riga %1:"_s.arg(i);
            for (int p = i; riga.size() + 1 + parole[p % parole.size()].size() < larghezza; ++p)
                riga += u' ' + parole[p % parole.size()];
            r << riga + u'.';
        }
        return r;
    };
    const QList<Caso> casi{
        {"domanda di 20 righe", righe(19, 120) << u"Eseguire la copia di riserva degli archivi sopra elencati?"_s,
         Servizi::Risposta::No, Qt::Key_Return, Servizi::Risposta::No, std::nullopt},
        {"3.000 righe", righe(3000, 60) << u"Ultima riga dell'elenco."_s, Servizi::Risposta::No, Qt::Key_Escape,
         Servizi::Risposta::No, true},
        {"percorso lungo",
         {u"Impossibile leggere il file"_s, u"/srv/dati"_s + QString(40, u'x').repeated(10) + u".mdb"_s}, std::nullopt,
         Qt::Key_Return, Servizi::Risposta::Si, std::nullopt},
        {"testo breve", {u"Eliminare?"_s}, std::nullopt, Qt::Key_Return, Servizi::Risposta::Si, false},
        // A text laid out in lines of its own shows them whole where the screen has room, wraps them where not.
        {"domanda a righe proprie", frasi(19, 120) << u"Eseguire ugualmente la copia dell'erogante 001?"_s,
         Servizi::Risposta::No, Qt::Key_Return, Servizi::Risposta::No, false, true, true},
        {"3.000 righe proprie", righe(3000, 60) << u"Ultima riga dell'elenco."_s, Servizi::Risposta::No, Qt::Key_Escape,
         Servizi::Risposta::No, true, true, true},
        {"riga propria più larga dello schermo",
         {frasi(1, 400).first(), u"Continuare?"_s},
         std::nullopt,
         Qt::Key_Return,
         Servizi::Risposta::Si,
         std::nullopt,
         true,
         false},
        {"testo breve a righe proprie",
         {u"Eliminare?"_s},
         std::nullopt,
         Qt::Key_Return,
         Servizi::Risposta::Si,
         false,
         true,
         true},
    };
    // The box within the screen, its buttons within the box, its text's last line within what it shows.
    const auto controlla = [&schermo](QMessageBox* box, const QString& testo, std::optional<bool> scorre, bool intere) {
        EXPECT_TRUE(schermo.contains(box->frameGeometry()))
            << box->frameGeometry().width() << "x" << box->frameGeometry().height();
        const QRect interno = box->rect();
        const QList<QPushButton*> pulsanti = box->findChildren<QPushButton*>();
        EXPECT_EQ(pulsanti.size(), 2);
        for (QPushButton* p : pulsanti) {
            EXPECT_TRUE(p->isVisible()) << p->text().toStdString();
            EXPECT_TRUE(interno.contains(QRect(p->mapTo(box, QPoint(0, 0)), p->size()))) << p->text().toStdString();
        }
        QLabel* etichetta = nullptr;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == testo)
                etichetta = l;
        ASSERT_NE(etichetta, nullptr);
        auto* area = box->findChild<QScrollArea*>();
        if (scorre) {
            EXPECT_EQ(area != nullptr, *scorre);
        }
        QRect vista = interno;
        if (area) {
            EXPECT_TRUE(area->isAncestorOf(etichetta));
            EXPECT_TRUE(etichetta->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
            EXPECT_FALSE(etichetta->textInteractionFlags().testFlag(Qt::TextEditable));
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            area->horizontalScrollBar()->setValue(0);
            QCoreApplication::processEvents();
            vista = QRect(area->viewport()->mapTo(box, QPoint(0, 0)), area->viewport()->size());
            EXPECT_TRUE(interno.contains(vista));
        }
        if (intere) {
            // Each line as wide as it is in the label's font, within the label and what the box shows of it.
            EXPECT_FALSE(etichetta->wordWrap());
            for (const QString& l : testo.split(u'\n'))
                EXPECT_LE(etichetta->fontMetrics().horizontalAdvance(l), etichetta->contentsRect().width())
                    << l.toStdString();
            if (area) {
                EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
            }
        }
        // The last line, scrolled to: its start and its height lie in what the box shows.
        const QPoint fine = etichetta->mapTo(box, QPoint(0, etichetta->height()));
        const int riga = etichetta->fontMetrics().lineSpacing();
        EXPECT_TRUE(vista.contains(QRect(fine.x(), fine.y() - riga - etichetta->margin(), 1, riga)))
            << "riga " << fine.y() - riga << ", vista " << vista.top() << "-" << vista.bottom();
    };
    Servizi::MessaggiQt messaggi;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const QString testo = caso.righe.join(u'\n');
        bool visto = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // A check that stops here leaves no box waiting.
            const auto chiudi = qScopeGuard([box] {
                if (box->isVisible())
                    box->reject();
            });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            visto = true;
            controlla(box, testo, caso.scorre, caso.intere);
            // Laid out again, as when a control in it changes its size: it still fits.
            SCOPED_TRACE("di nuovo disposto");
            box->layout()->invalidate();
            QCoreApplication::processEvents();
            controlla(box, testo, caso.scorre, caso.intere);
            QTest::keyClick(box->windowHandle(), caso.tasto);
            EXPECT_FALSE(box->isVisible()) << "the key left the box up";
        });
        Servizi::Messaggio m;
        m.testo = testo;
        m.pulsanti = Servizi::Pulsanti::SiNo;
        m.icona = Servizi::Icona::Domanda;
        m.predefinita = caso.predefinita;
        m.righeProprie = caso.righeProprie;
        EXPECT_EQ(messaggi.mostra(m), caso.attesa);
        EXPECT_TRUE(visto);
        if (QWidget* rimasto = QApplication::activeModalWidget())
            rimasto->close();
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
