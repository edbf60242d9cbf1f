#include "printing/Anteprima.h"
#include "printing/PrnPrn.h"
#include "printing/PrnPrv.h"
#include "printing/UscitaStampa.h"
#include "printing/clsPrintDialog.h"

#include "platform/CodeStampa.h"

#include "support/Poppler.h"
#include "shell/frmMain.h"
#include "support/AmbienteTest.h"
#include "support/Trova.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

DocumentoStampa CinquePagine()
{
    QByteArray testo;
    for (int i = 1; i <= 5; ++i)
        testo += "#startpage\r\n#txt_l\r\nPAGINA " + QByteArray::number(i) + "\r\n#endpage\r\n";
    return DocumentoStampa(testo);
}

} // namespace

// The print dialog over a preview of five pages.
class StampaPagine : public AmbienteTest {
protected:
    void SetUp() override
    {
        AmbienteTest::SetUp();
        // The program's printer lives as long as the process: no file chosen by an earlier test.
        StampanteCorrente().setOutputFileName(QString());
        finestra_ = std::make_unique<frmMain>();
        finestra_->resize(1000, 700);
        finestra_->show();
        InstallaAnteprima();
        MostraAnteprima(CinquePagine(), -1);
        ASSERT_NE(PrnPrv::aperta(), nullptr);
    }
    void TearDown() override
    {
        if (dialogo_)
            dialogo_->close();
        PrnPrv::Chiudi();
        Anteprima::installaMostra({});
        Anteprima::installaInizioLavoro({});
        finestra_.reset();
        StampaAnnullata = false;
        AmbienteTest::TearDown();
    }

    void comandoAnteprima(int indice) { trova<QToolButton>(PrnPrv::aperta(), u"Cmd(%1)"_s.arg(indice))->click(); }
    PrnPrn* apri()
    {
        comandoAnteprima(3);
        dialogo_ = finestra_->findChild<PrnPrn*>(u"PrnPrn"_s);
        EXPECT_NE(dialogo_, nullptr);
        if (dialogo_) {
            EXPECT_TRUE(dialogo_->isVisible());
            EXPECT_EQ(dialogo_->windowModality(), Qt::ApplicationModal);
        }
        return dialogo_;
    }
    template <typename T>
    T* c(const QString& nome)
    {
        return trova<T>(dialogo_.data(), nome);
    }
    QString copie() { return c<QLineEdit>(u"nP"_s)->text(); }
    void tasto(QWidget* w, Qt::Key k, const QString& testo = {})
    {
        QKeyEvent evento(QEvent::KeyPress, k, Qt::NoModifier, testo);
        QApplication::sendEvent(w, &evento);
    }
    void scrivi(const QString& testo)
    {
        QLineEdit* nP = c<QLineEdit>(u"nP"_s);
        nP->clear();
        for (const QChar ch : testo)
            tasto(nP, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch));
    }
    void lascia()
    {
        QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(c<QLineEdit>(u"nP"_s), &uscita);
    }
    // The current printer writes into this file, chosen through the setup dialog.
    void inFile(const QString& pdf)
    {
        Servizi::ImpostazioneStampante scelta;
        scelta.file = pdf;
        Fake::dialogoStampante().rispondi(scelta);
        c<QPushButton>(u"Command3"_s)->click();
        EXPECT_EQ(Fake::dialogoStampante().flags.value(0), 64);
    }
    bool chiuso()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialogo_;
    }

    std::unique_ptr<frmMain> finestra_;
    QPointer<PrnPrn> dialogo_;
};

TEST_F(StampaPagine, LoadsThePreviewsPagesAndKeepsTheCopiesBetweenOneAndAHundred)
{
    ASSERT_TRUE(apri());
    comandoAnteprima(3);
    EXPECT_EQ(finestra_->findChildren<PrnPrn*>().size(), 1);
    EXPECT_EQ(dialogo_->windowTitle(), u"Stampa"_s);
    EXPECT_EQ(c<QLineEdit>(u"tPag"_s)->text(), u"5"_s);
    EXPECT_FALSE(c<QLineEdit>(u"tPag"_s)->isEnabled());
    EXPECT_EQ(c<QComboBox>(u"sPag"_s)->currentText(), u"1"_s);
    EXPECT_EQ(c<QComboBox>(u"ePag"_s)->currentText(), u"5"_s);
    EXPECT_EQ(c<QComboBox>(u"ePag"_s)->count(), 5);
    EXPECT_EQ(copie(), u"1"_s);
    EXPECT_EQ(c<QComboBox>(u"Risoluzione"_s)->currentText(), u"Media risoluzione"_s);
    EXPECT_FALSE(c<QProgressBar>(u"PBar1"_s)->isVisible());
    EXPECT_EQ(c<QPushButton>(u"Command1"_s)->text(), u"&Stampa"_s);
    EXPECT_EQ(c<QPushButton>(u"Command2"_s)->toolTip(), u"chiude la finestra e annulla la stampa"_s);
    EXPECT_EQ(c<QPushButton>(u"Command3"_s)->text(), u"Sta&mpante"_s);
    EXPECT_EQ(c<QPushButton>(u"Command4"_s)->toolTip(), u"stampa la pagina visualizzata"_s);

    // The spinner's upper arrow raises the copies, the lower one lowers them, within 1..100.
    QScrollBar* VS = c<QScrollBar>(u"VS"_s);
    for (int i = 0; i < 120; ++i)
        VS->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(copie(), u"100"_s);
    for (int i = 0; i < 120; ++i)
        VS->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(copie(), u"1"_s);

    // Typed values are brought back on leaving, also when the spinner already stands at that bound.
    struct Caso { const char16_t* scritto; const char16_t* atteso; };
    for (const Caso& caso : {Caso{u"150", u"100"}, Caso{u"150", u"100"}, Caso{u"0", u"1"}, Caso{u"0", u"1"},
                             Caso{u"7", u"7"}, Caso{u"", u"1"}}) {
        scrivi(QString::fromUtf16(caso.scritto));
        lascia();
        EXPECT_EQ(copie(), QString::fromUtf16(caso.atteso)) << QString::fromUtf16(caso.scritto).toStdString();
        EXPECT_EQ(-VS->value(), copie().toInt());
    }

    // A letter beeps and does not stay; Enter moves on without a beep.
    QLineEdit* nP = c<QLineEdit>(u"nP"_s);
    scrivi(u"2"_s);
    tasto(nP, Qt::Key_A, u"a"_s);
    EXPECT_EQ(copie(), u"2"_s);
    EXPECT_EQ(Fake::desktop().beep_, 1);
    nP->setFocus();
    tasto(nP, Qt::Key_Return, u"\r"_s);
    EXPECT_EQ(copie(), u"2"_s);
    EXPECT_EQ(Fake::desktop().beep_, 1);
    EXPECT_NE(dialogo_->focusWidget(), nP);
}

TEST_F(StampaPagine, TheShownPageAndARangeThatCannotRunBackwards)
{
    comandoAnteprima(7);
    comandoAnteprima(7);
    ASSERT_TRUE(apri());
    c<QPushButton>(u"Command4"_s)->click();
    EXPECT_EQ(c<QComboBox>(u"sPag"_s)->currentText(), u"3"_s);
    EXPECT_EQ(c<QComboBox>(u"ePag"_s)->currentText(), u"3"_s);
    c<QComboBox>(u"sPag"_s)->setCurrentIndex(4);
    EXPECT_EQ(c<QComboBox>(u"ePag"_s)->currentText(), u"5"_s);
    c<QComboBox>(u"ePag"_s)->setCurrentIndex(1);
    EXPECT_EQ(c<QComboBox>(u"sPag"_s)->currentText(), u"2"_s);

    // Esc closes the idle dialog without touching the cancel flag.
    StampaAnnullata = false;
    tasto(dialogo_, Qt::Key_Escape);
    EXPECT_TRUE(chiuso());
    EXPECT_FALSE(StampaAnnullata);
}

TEST_F(StampaPagine, PrintsTheRangeInCopiesIntoAPdfFile)
{
    ASSERT_TRUE(apri());
    const QString pdf = percorso(u"stampa.pdf"_s);
    inFile(pdf);
    c<QComboBox>(u"sPag"_s)->setCurrentIndex(1);
    c<QComboBox>(u"ePag"_s)->setCurrentIndex(3);
    scrivi(u"2"_s);
    c<QComboBox>(u"Risoluzione"_s)->setCurrentIndex(3);
    QProgressBar* barra = c<QProgressBar>(u"PBar1"_s);
    QList<int> avanzamento;
    QList<bool> grassetto;
    QPushButton* chiudi = c<QPushButton>(u"Command2"_s);
    QObject::connect(barra, &QProgressBar::valueChanged, barra, [&](int v) {
        avanzamento.append(v);
        grassetto.append(chiudi->font().bold());
    });
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(barra->minimum(), 0);
    EXPECT_EQ(barra->maximum(), 6);
    EXPECT_EQ(avanzamento, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grassetto.value(1), true);
    EXPECT_EQ(StampanteCorrente().resolution(), 1200);   // "Alta risoluzione" is quality -4
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Stampa terminata."_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, u"Stampa delle pagine"_s);
    EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Servizi::Icona::Informazione);
    EXPECT_TRUE(chiuso());
    EXPECT_EQ(Pdf::Pagine(pdf), 6);
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 1).contains(u"PAGINA 2"_s));
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 4).contains(u"PAGINA 2"_s));
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 6).contains(u"PAGINA 4"_s));
}

TEST_F(StampaPagine, CloseDuringThePrintCancelsItAndNothingElseActsMeanwhile)
{
    ASSERT_TRUE(apri());
    const QString pdf = percorso(u"annullata.pdf"_s);
    inFile(pdf);
    scrivi(u"2"_s);
    QProgressBar* barra = c<QProgressBar>(u"PBar1"_s);
    bool aperto = true;
    QObject::connect(barra, &QProgressBar::valueChanged, barra, [&](int v) {
        if (v != 1)
            return;
        // A second print, a printer change, Esc and the window's close do nothing while it prints.
        c<QPushButton>(u"Command1"_s)->click();
        c<QPushButton>(u"Command3"_s)->click();
        tasto(dialogo_, Qt::Key_Escape);
        dialogo_->close();
        aperto = dialogo_->isVisible();
        c<QPushButton>(u"Command2"_s)->click();
    });
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_TRUE(aperto);
    EXPECT_TRUE(StampaAnnullata);
    EXPECT_EQ(barra->value(), 1);
    EXPECT_EQ(Fake::dialogoStampante().flags.size(), 1);
    // A cancel is no finished print.
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Stampa annullata."_s});
    EXPECT_TRUE(chiuso());
    // The page begun is printed, no further copy.
    EXPECT_EQ(Pdf::Pagine(pdf), 1);
}

TEST_F(StampaPagine, AFailedPrintShowsTheErrorAndNoEnd)
{
    ASSERT_TRUE(apri());
    inFile(percorso(u"manca/stampa.pdf"_s));
    // The progress is gone before the message.
    QList<bool> barraVisibile;
    Fake::messaggi().alMostrare = [this, &barraVisibile](const Servizi::Messaggio&) {
        barraVisibile.append(c<QProgressBar>(u"PBar1"_s)->isVisible());
    };
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(barraVisibile, QList<bool>{false});
    ASSERT_EQ(Fake::messaggi().mostrati.size(), 1);
    EXPECT_TRUE(Fake::messaggi().ultimo().endsWith(u"\nTempStampa of routines_prnPrv"_s))
        << Fake::messaggi().ultimo().toStdString();
    EXPECT_FALSE(Fake::messaggi().testi().contains(u"Stampa terminata."_s));
    EXPECT_FALSE(c<QProgressBar>(u"PBar1"_s)->isVisible());
    // The dialog stays for another printer; its close button closes it.
    EXPECT_FALSE(chiuso());
    EXPECT_TRUE(c<QPushButton>(u"Command1"_s)->isEnabled());
    c<QPushButton>(u"Command2"_s)->click();
    EXPECT_TRUE(chiuso());
}

TEST_F(StampaPagine, ThePreviewsSetupButtonChangesThePrinterNotThePreview)
{
    const int disegni = PrnPrv::aperta()->disegni();
    Servizi::ImpostazioneStampante scelta;
    scelta.file = percorso(u"dall-anteprima.pdf"_s);
    scelta.copie = 4;
    Fake::dialogoStampante().rispondi(scelta);
    comandoAnteprima(4);
    EXPECT_EQ(Fake::dialogoStampante().flags, QList<int>{64});
    EXPECT_EQ(StampanteCorrente().outputFileName(), scelta.file);
    EXPECT_EQ(StampanteCorrente().copyCount(), 4);
    EXPECT_EQ(PrnPrv::aperta()->disegni(), disegni);

    // Cancelled: nothing changes.
    Fake::dialogoStampante().rispondi(std::nullopt);
    comandoAnteprima(4);
    EXPECT_EQ(StampanteCorrente().outputFileName(), scelta.file);
    EXPECT_EQ(StampanteCorrente().copyCount(), 4);
}

// --- Printing on a queue ------------------------------------------------------------------------------------------

namespace {

// The text of a job's file, page by page.
QStringList PagineLavoro(const QByteArray& pdf, const QString& cartella)
{
    const QString file = QDir(cartella).filePath(u"lavoro.pdf"_s);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(pdf);
    f.close();
    QStringList pagine;
    for (int i = 1; i <= Pdf::Pagine(file); ++i)
        pagine << Pdf::TestoPagina(file, i).simplified();
    return pagine;
}

} // namespace

TEST_F(StampaPagine, TheChosenPrinterIsRememberedAcrossRunsAndAskedAtEachPrint)
{
    Fake::codeStampa().aggiungi(u"Magazzino"_s, true);
    // The set-up's choice is remembered for the user, and the set-up opens on it next time.
    Servizi::ImpostazioneStampante scelta;
    scelta.stampante = u"Ufficio"_s;
    Fake::dialogoStampante().rispondi(scelta);
    comandoAnteprima(4);
    EXPECT_EQ(Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, u"Stampante"_s), u"Ufficio"_s);
    StampanteCorrente().setPrinterName(QString());   // as after a restart
    Fake::dialogoStampante().rispondi(std::nullopt);
    comandoAnteprima(4);
    ASSERT_EQ(Fake::dialogoStampante().mostrate.size(), 2);
    EXPECT_EQ(Fake::dialogoStampante().mostrate[1].stampante, u"Ufficio"_s);

    // "Ufficio" is not installed now: the print names it and ends in no job, with the progress gone.
    ASSERT_TRUE(apri());
    QList<bool> barraVisibile;
    Fake::messaggi().alMostrare = [this, &barraVisibile](const Servizi::Messaggio&) {
        barraVisibile.append(c<QProgressBar>(u"PBar1"_s)->isVisible());
    };
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Errore: 482 - La stampante \"Ufficio\" non è installata.\nCopie inviate: 0 di 1.\n"
                          u"TempStampa of routines_prnPrv"_s});
    EXPECT_EQ(Fake::messaggi().mostrati[0].icona, Servizi::Icona::Critico);
    EXPECT_TRUE(Fake::codeStampa().lavori.isEmpty());
    EXPECT_EQ(barraVisibile, QList<bool>{false});
    EXPECT_FALSE(chiuso());

    // The queue comes back: the next print finds it without a restart, all copies in one job named after the
    // print's title.
    Fake::codeStampa().aggiungi(u"Ufficio"_s);
    scrivi(u"3"_s);
    c<QComboBox>(u"sPag"_s)->setCurrentIndex(1);
    c<QComboBox>(u"ePag"_s)->setCurrentIndex(2);
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::codeStampa().chiesteStato, (QStringList{u"Ufficio"_s, u"Ufficio"_s}));
    ASSERT_EQ(Fake::codeStampa().lavori.size(), 1);
    const auto& lavoro = Fake::codeStampa().lavori[0];
    EXPECT_EQ(lavoro.coda, u"Ufficio"_s);
    EXPECT_EQ(lavoro.lavoro.copie, 3);
    EXPECT_EQ(lavoro.lavoro.titolo, u"Stampa"_s);
    EXPECT_EQ(lavoro.lavoro.qualita, -3);
    EXPECT_EQ(PagineLavoro(lavoro.pdf, radice()), (QStringList{u"PAGINA 2"_s, u"PAGINA 3"_s}));
    EXPECT_EQ(Fake::messaggi().ultimo(), u"Stampa terminata."_s);
    EXPECT_EQ(c<QProgressBar>(u"PBar1"_s)->value(), 6);
    EXPECT_TRUE(chiuso());
}

// A PDF file chosen in the set-up serves this run's prints; the printer chosen before it is still the one after a
// restart, until another printer is chosen.
TEST_F(StampaPagine, APdfFileServesThisRunAndKeepsTheChosenPrinter)
{
    Fake::codeStampa().aggiungi(u"Ufficio"_s);
    Fake::codeStampa().aggiungi(u"Magazzino"_s, true);
    const auto ricordata = [] { return Servizi::impostazioni().leggi(u"VARNEL"_s, u"Settings"_s, u"Stampante"_s); };
    const auto riavvia = [] {
        StampanteCorrente().setOutputFileName(QString());
        StampanteCorrente().setPrinterName(QString());
    };
    const auto imposta = [this](const QString& stampante, const QString& file) {
        Servizi::ImpostazioneStampante scelta;
        scelta.stampante = stampante;
        scelta.file = file;
        Fake::dialogoStampante().rispondi(scelta);
        comandoAnteprima(4);
    };
    const auto stampa = [this] {
        EXPECT_TRUE(apri());
        c<QPushButton>(u"Command1"_s)->click();
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Stampa terminata."_s);
        EXPECT_TRUE(chiuso());
    };

    imposta(u"Ufficio"_s, {});
    const QString pdf = percorso(u"in-file.pdf"_s);
    imposta({}, pdf);
    EXPECT_EQ(ricordata(), u"Ufficio"_s);
    stampa();
    EXPECT_EQ(Pdf::Pagine(pdf), 5);
    EXPECT_TRUE(Fake::codeStampa().lavori.isEmpty());

    // After a restart the prints go to the printer chosen, not to the system's default.
    riavvia();
    stampa();
    ASSERT_EQ(Fake::codeStampa().lavori.size(), 1);
    EXPECT_EQ(Fake::codeStampa().lavori[0].coda, u"Ufficio"_s);
    // The set-up opens on it again.
    Fake::dialogoStampante().rispondi(std::nullopt);
    comandoAnteprima(4);
    EXPECT_EQ(Fake::dialogoStampante().mostrate.last().stampante, u"Ufficio"_s);

    // Only another printer replaces it.
    imposta(u"Magazzino"_s, {});
    EXPECT_EQ(ricordata(), u"Magazzino"_s);
    riavvia();
    stampa();
    ASSERT_EQ(Fake::codeStampa().lavori.size(), 2);
    EXPECT_EQ(Fake::codeStampa().lavori[1].coda, u"Magazzino"_s);
}

TEST_F(StampaPagine, WithoutAChoiceTheDefaultPrinterTakesThePrint)
{
    Fake::codeStampa().aggiungi(u"Ufficio"_s);
    Fake::codeStampa().aggiungi(u"Magazzino"_s, true);
    ASSERT_TRUE(apri());
    c<QPushButton>(u"Command1"_s)->click();
    ASSERT_EQ(Fake::codeStampa().lavori.size(), 1);
    EXPECT_EQ(Fake::codeStampa().lavori[0].coda, u"Magazzino"_s);
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Stampa terminata."_s});

    // Printers but no default and no choice: the user is told to choose one.
    EXPECT_TRUE(chiuso());
    Fake::codeStampa().predefinita.clear();
    ASSERT_TRUE(apri());
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_TRUE(Fake::messaggi().ultimo().contains(u"Nessuna stampante predefinita"_s)) << Fake::messaggi().ultimo().toStdString();
    EXPECT_EQ(Fake::codeStampa().lavori.size(), 1);
}

// A queue that refuses jobs, one whose server fails after 16 jobs of a print without a copy count, and one
// that cannot be reached: each ends in an error that names the printer, never in "Stampa terminata.".
TEST_F(StampaPagine, AFailureOfTheQueueIsToldWithThePrinterAndTheCopiesSent)
{
    Fake::codeStampa().aggiungi(u"Ufficio"_s, true);
    Servizi::StatoCoda ferma;
    ferma.esiste = true;
    ferma.accettaLavori = false;
    ferma.motivo = u"stampante in pausa"_s;
    Fake::codeStampa().stati.insert(u"Ufficio"_s, ferma);
    ASSERT_TRUE(apri());
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::messaggi().testi(),
              QStringList{u"Errore: 482 - La stampante \"Ufficio\" non accetta lavori di stampa (stampante in pausa)."
                          u"\nCopie inviate: 0 di 1.\nTempStampa of routines_prnPrv"_s});
    EXPECT_TRUE(Fake::codeStampa().lavori.isEmpty());

    // No copy count: one job per copy; the 17th fails.
    Servizi::StatoCoda senzaCopie;
    senzaCopie.esiste = true;
    senzaCopie.accettaLavori = true;
    senzaCopie.copieMassime = 1;
    Fake::codeStampa().stati.insert(u"Ufficio"_s, senzaCopie);
    Fake::codeStampa().lavoriAccettati = 16;
    Fake::codeStampa().erroreInvio = u"Connection refused"_s;
    scrivi(u"100"_s);
    lascia();
    c<QComboBox>(u"ePag"_s)->setCurrentIndex(0);
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::codeStampa().lavori.size(), 16);
    for (const auto& l : Fake::codeStampa().lavori)
        EXPECT_EQ(l.lavoro.copie, 1);
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Errore: 482 - La stampa sulla stampante \"Ufficio\" non è riuscita (Connection refused).\n"
              u"Copie inviate: 16 di 100.\nTempStampa of routines_prnPrv"_s);
    EXPECT_FALSE(Fake::messaggi().testi().contains(u"Stampa terminata."_s));
    EXPECT_FALSE(c<QProgressBar>(u"PBar1"_s)->isVisible());

    // The print service gone while a printer is chosen.
    Fake::codeStampa().servizioAssente = u"Connection refused"_s;
    Servizi::impostazioni().scrivi(u"VARNEL"_s, u"Settings"_s, u"Stampante"_s, u"Ufficio"_s);
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::messaggi().ultimo(),
              u"Errore: 482 - Il servizio di stampa non risponde: la stampante \"Ufficio\" non è raggiungibile "
              u"(Connection refused).\nTempStampa of routines_prnPrv"_s);
    EXPECT_EQ(Fake::codeStampa().lavori.size(), 16);
    EXPECT_FALSE(chiuso());
}

TEST_F(StampaPagine, ACancelBeforeTheJobLeavesSendsNothing)
{
    Fake::codeStampa().aggiungi(u"Ufficio"_s, true);
    ASSERT_TRUE(apri());
    QProgressBar* barra = c<QProgressBar>(u"PBar1"_s);
    QObject::connect(barra, &QProgressBar::valueChanged, barra, [&](int v) {
        if (v == 2)
            c<QPushButton>(u"Command2"_s)->click();
    });
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_TRUE(Fake::codeStampa().lavori.isEmpty());
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Stampa annullata."_s});
    EXPECT_TRUE(chiuso());
}

// No printer at all: "Stampa" offers to keep the print as a PDF file, named after its title.
TEST_F(StampaPagine, WithoutAnyPrinterThePrintIsOfferedAsAPdfFile)
{
    DocumentoStampa documento = CinquePagine();
    documento.impostaTitolo(u"Libro Unico 04/2024"_s);
    MostraAnteprima(documento, 104);
    ASSERT_TRUE(apri());

    // A cancelled save dialog prints nothing and says nothing.
    Fake::dialoghi().rispondi(QString());
    c<QPushButton>(u"Command1"_s)->click();
    ASSERT_EQ(Fake::dialoghi().richieste.size(), 1);
    const Servizi::RichiestaFile& richiesta = Fake::dialoghi().richieste[0];
    EXPECT_EQ(richiesta.nomeProposto, u"Libro Unico 04-2024.pdf"_s);
    EXPECT_EQ(richiesta.estensioneDefault, u"pdf"_s);
    EXPECT_TRUE(richiesta.titolo.contains(u"PDF"_s));
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
    EXPECT_FALSE(chiuso());

    const QString pdf = percorso(u"libro.pdf"_s);
    Fake::dialoghi().rispondi(pdf);
    scrivi(u"2"_s);
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::messaggi().testi(), QStringList{u"Stampa terminata."_s});
    EXPECT_EQ(Pdf::Pagine(pdf), 10);
    EXPECT_TRUE(Pdf::TestoPagina(pdf, 6).contains(u"PAGINA 1"_s));
    EXPECT_TRUE(chiuso());
    // The file was this print's only: the program's printer stays as it was.
    EXPECT_TRUE(StampanteCorrente().outputFileName().isEmpty());
    EXPECT_TRUE(Fake::codeStampa().lavori.isEmpty());

    // A print service that cannot be reached with no printer chosen is no printer either.
    Fake::codeStampa().servizioAssente = u"Connection refused"_s;
    ASSERT_TRUE(apri());
    Fake::dialoghi().rispondi(QString());
    c<QPushButton>(u"Command1"_s)->click();
    EXPECT_EQ(Fake::dialoghi().richieste.size(), 3);
}
