#include "shell/Programma.h"

#include "data/Database.h"
#include "data/Opzioni.h"
#include "platform/MessaggiTrattenuti.h"
#include "platform/Percorsi.h"
#include "platform/Servizi.h"
#include "platform/ServiziQt.h"
#include "printing/PrnPrv.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

std::unique_ptr<frmMain> AvviaFinestraPrincipale(const RigaComando& riga)
{
    NumUtente = 1;
    AvvioSenzaComando = riga.vuota;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QApplication::processEvents();
    RegistraAzioniMenu();
    InstallaAnteprima();
    auto finestra = std::make_unique<frmMain>();
    // What the look at the restores has said of an archive held or unreadable is not said again by the rest of the
    // start.
    const Servizi::MessaggiFiltrati giaDetti(
        [&finestra](const Servizi::Messaggio& m) { return finestra->giaDettoAllAvvio(m); });
    finestra->Carica();
    finestra->RipristinaPosizione();
    finestra->showMaximized();
    finestra->ImpostaErogante(riga);

    // Read where the options dialog keeps them, under the shared application name.
    const ImpostazioniOpzioni opzioni = LeggiImpostazioniOpzioni();
    if (opzioni.autoAggiornamento && frmMain::ControlloAggiornamenti())
        frmMain::ControlloAggiornamenti()(*finestra);
    // An update accepted at start-up has ended the program: nothing more runs.
    if (finestra->Uscito()) {
        QApplication::restoreOverrideCursor();
        return finestra;
    }
    // Without the employers database there is nothing to check: its message has been given.
    if (!opzioni.disabilitaControlloIndici && frmMain::ControlloIndici() && frmMain::istanza() && cnErog.aperta())
        frmMain::ControlloIndici()(*finestra);
    QApplication::restoreOverrideCursor();
    return finestra;
}

std::unique_ptr<QTranslator> CaricaTraduzioneQt(const QString& cartella)
{
    auto traduzione = std::make_unique<QTranslator>();
    if (!traduzione->load(u"qtbase_it"_s, cartella) || !QCoreApplication::installTranslator(traduzione.get()))
        return nullptr;
    return traduzione;
}

int EseguiProgramma(const QStringList& argomenti)
{
    const auto traduzione = CaricaTraduzioneQt(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    IstanzaUnica istanza(IstanzaUnica::fileUtente());
    if (!istanza.acquisita()) {
        Servizi::messaggi().avviso(u"Il programma è già attivo..."_s);
        return 0;
    }
    Percorsi::ImpostaCartellaProgramma(Percorsi::RisolviCartellaProgramma(argomenti));
    if (Esito e = PreparaCartellaProgramma(Percorsi::CartellaProgramma(), Percorsi::CartellaRisorse()); !e) {
        Servizi::messaggi().errore(TestoErroreSqlite(e.errore(), FormaErrore::Descrizione));
        return 1;
    }
    auto finestra = AvviaFinestraPrincipale(AnalizzaRigaComando(argomenti));
    if (finestra->Uscito())
        return 0;
    return QApplication::exec();
}
