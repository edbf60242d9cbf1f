// What the menu items run, for the targets that are built.

#include "attendance/ImportaPresenze.h"
#include "attendance/KovFrmCauPre.h"
#include "attendance/KovFrmPresenze.h"
#include "attendance/KovFrmPresenzeAnnuali.h"
#include "attendance/MainGesPre.h"
#include "attendance/TracciatoLU.h"
#include "backup/AzzeramentoAnno.h"
#include "backup/CartelleAnno.h"
#include "backup/CopiaRipristino.h"
#include "backup/KovFrmDuplica.h"
#include "backup/OperazioniArchivi.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/GestioneFiles.h"
#include "data/KovFrmAvanzamento.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"
#include "duplication/ImportaPercipienti.h"
#include "duplication/PannelloDuplicazione.h"
#include "masterdata/ElencoPercipienti.h"
#include "masterdata/KovFrmAusMese.h"
#include "masterdata/KovFrmCampiDP.h"
#include "masterdata/KovFrmDatiDipendenti.h"
#include "masterdata/KovFrmInsSelettivo.h"
#include "masterdata/KovFrmMultiIns.h"
#include "masterdata/KovFrmSelDip.h"
#include "masterdata/KovfrmAnagErogantiGP.h"
#include "printing/StampaFoglioBianco.h"
#include "printing/StampaLibroUnico.h"
#include "printing/StampaListaCausali.h"
#include "printing/StampaModelloDL8688.h"
#include "schema/ControlloIndici.h"
#include "schema/Inizializza.h"
#include "schema/VerificaChiavi.h"
#include "shell/KovFrmOptions.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "shell/mdlInternet.h"

using namespace Qt::StringLiterals;

QString SelezionaFileTesto()
{
    QString percorso = ApriFileDialog(u"File di testo (*.txt)|*.txt|Tutti i file (*.*) | *.*"_s,
                                      u"Selezionare un file."_s, u"*.txt"_s);
    if (const qsizetype nul = percorso.indexOf(QChar(0)); nul >= 0)
        percorso.truncate(nul);
    return percorso;
}

bool MenuImporta(frmMain& finestra, const QString& titolo, const std::function<void(short, const QString&)>& importa)
{
    if (!Servizi::messaggi().domandaSiNo(
            u"Si desidera veramente eseguire l'importazione?\nI dati esistenti verranno sovrascritti."_s, titolo))
        return false;
    const QString file = SelezionaFileTesto();
    if (file.isEmpty() || !Esiste(file))
        return false;
    importa(static_cast<short>(finestra.SelErog()->CodErogante()), file);
    return true;
}

namespace {

// The read of the workers the selection dialog lists: those of the 04 with their dates in the 05, as it reads them,
// so that it never opens on a list it could not read.
bool ElencoSelezioneLetto(int codErog)
{
    return PercipientiLetti(codErog, [codErog] {
        return LettoDal05(codErog,
                          [](const Connessione& cn05) { return LeggiPercipientiElenco(cnARC04, cn05, {}).esito(); });
    });
}

} // namespace

void MenuStampaFoglioPresenze(frmMain& finestra, const QString& elencoPerc)
{
    AvanzamentoFinestra avanzamento;
    MenuStampaLibroUnico(static_cast<short>(finestra.SelErog()->CodErogante()), elencoPerc,
                         finestra.SelPeriodo()->mese(), finestra.SelPeriodo()->Anno(), &avanzamento);
}

void RegistraAzioniMenu()
{
    // Start-up and the options: the global setup archive first (the run needs it), then keys and upgrades.
    // A hook already set (a test's) is kept.
    if (!frmMain::VerificaArchSet())
        frmMain::VerificaArchSet() = [](frmMain&) { ::VerificaArchSet(); };
    if (!frmMain::ControlloIndici())
        frmMain::ControlloIndici() = [](frmMain&) {
            ::VerificaArchSet();
            AvanzamentoFinestra avanzamento;
            AggiornaVersioni::ControlloIndici(0, false, false, &avanzamento);
        };

    // The update check at start-up asks the site named under TIRVO, where the options keep it; an accepted
    // offer ends the program through the exit item.
    if (!frmMain::ControlloAggiornamenti())
        frmMain::ControlloAggiornamenti() = [](frmMain& f) {
            ApriPaginaWeb(11, {}, u"TIRVO"_s, [&f] { f.mnuF_Click(10); });
        };
    // ?: the site's index in the browser (also Varie > Aggiornamenti), and the about box.
    frmMain::registraAzione(QStringLiteral("mnuInfo"), 0, [](frmMain&) { ApriPaginaWeb(0, {}, u"TIRVO"_s); });
    frmMain::registraAzione(QStringLiteral("mnuInfo"), 10, [](frmMain& f) { frmAbout::Mostra(&f); });

    // Archive operations window: the worker import (Tipo 6, opened through Init only: no menu item).
    if (!TabellaOperazioni::voce(7, ImportaPercipienti))
        TabellaOperazioni::registra(7, ImportaPercipienti, ImportaPercipientiExcel);
    // The new-year and month folders and the year-end reset (Tipo 4, 8 and 5, opened through Init only).
    if (!TabellaOperazioni::voce(5, NuovoAnno))
        TabellaOperazioni::registra(5, NuovoAnno, CartelleAnno::CreaNuovoAnno);
    if (!TabellaOperazioni::voce(8, CartellaMese))
        TabellaOperazioni::registra(8, CartellaMese, CartelleAnno::CreaCartellaMese);
    if (!TabellaOperazioni::voce(6, AzzeramentoAnno))
        TabellaOperazioni::registra(6, AzzeramentoAnno, AzzeramentoAnnuale::AzzeramentoAnnoPrecedente);
    // The duplication between employers (Tipo 0 and 12, opened through Init only).
    if (!TabellaOperazioni::voce(0, DuplicazioneManuale))
        RegistraDuplicazione();

    // File: the options (mnuF_Click applies the refusal rule first; Varie > Opzioni comes here too).
    frmMain::registraAzione(QStringLiteral("mnuF"), 3, [](frmMain& f) { PercorsoOpzioni(f); });

    // Oper. Archivi: the archive initialization (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuOA"), 0, [](frmMain&) { Inizializza::Mostra(); });
    // Oper. Archivi: backup and restore of employers' archives in the archive operations window.
    Archivi::RegistraOperazioniCopia();
    frmMain::registraAzione(QStringLiteral("mnuOA"), 4,
                            [](frmMain&) { KovFrmDuplica::finestra()->Init(CopiaRiservaArchivi); });
    frmMain::registraAzione(QStringLiteral("mnuOA"), 5,
                            [](frmMain&) { KovFrmDuplica::finestra()->Init(RipristinoArchivi); });
    // Oper. Archivi: export and import of the attendance archive (their items stay hidden).
    frmMain::registraAzione(QStringLiteral("mnuOA"), 7,
                            [](frmMain&) { KovFrmDuplica::finestra()->Init(EsportaFilePresenze); });
    frmMain::registraAzione(QStringLiteral("mnuOA"), 8,
                            [](frmMain&) { KovFrmDuplica::finestra()->Init(ImportaFilePresenze); });

    // Eroganti: the master data of the picked employer.
    frmMain::registraAzione(QStringLiteral("mnuAE"), 0, [](frmMain& f) { KovfrmAnagErogantiGP::Mostra(f); });
    // Eroganti: the monthly auxiliary table (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuAE"), 2, [](frmMain& f) { KovFrmAusMese::Mostra(f); });

    // Percipienti: the worker's general data and weekly timetable.
    frmMain::registraAzione(QStringLiteral("mnuPerc"), 0, [](frmMain&) { KovFrmDatiDipendenti::finestra()->Init(0); });
    // Percipienti: the data-field catalogue (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuPerc"), 1, [](frmMain& f) { KovFrmCampiDP::Mostra(f); });
    // Percipienti: the selective entry of the fields (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuPerc"), 3,
                            [](frmMain&) { KovFrmInsSelettivo::finestra()->Init(0, false); });
    // Percipienti: the personalised entry of the data fields (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuPerc"), 4, [](frmMain&) { KovFrmMultiIns::finestra()->Init(0, false); });

    // Inserimento: the reason codes.
    frmMain::registraAzione(QStringLiteral("mnuInsert"), 0, [](frmMain& f) { KovFrmCauPre::Mostra(f); });

    // Inserimento: the monthly attendance window, for one worker or as a schema for many.
    frmMain::registraAzione(QStringLiteral("mnuInsert"), 2, [](frmMain&) { KovFrmPresenze::finestra()->Init(0); });
    frmMain::registraAzione(QStringLiteral("mnuInsert"), 3, [](frmMain&) { KovFrmPresenze::finestra()->Init(1); });

    // Inserimento: the annual attendance grid of one worker (its item stays hidden).
    frmMain::registraAzione(QStringLiteral("mnuInsert"), 7,
                            [](frmMain&) { KovFrmPresenzeAnnuali::finestra()->Init(); });
    // Its "&Modello DL86/88": the window starts the job and saves first, then the form prints.
    if (!KovFrmPresenzeAnnuali::StampaModelloDL8688())
        KovFrmPresenzeAnnuali::StampaModelloDL8688() = [](const QString& codice, short anno) {
            ::StampaModelloDL8688(codice, anno);
        };

    // The ENPALS attendance window has no menu item: KovFrmPresenzeENPALS::Init is its only way in, so the side
    // menu's "ENPALS" items, which have no menu twin, stay greyed and do nothing.

    // Inserimento: the month compiled from the weekly timetables of the workers picked in the selection dialog, which
    // does not open on workers it could not read, as the print's.
    frmMain::registraAzione(QStringLiteral("mnuInsert"), 5, [](frmMain& f) {
        if (!ElencoSelezioneLetto(f.SelErog()->CodErogante()))
            return;
        QString elenco;
        short ufficiale = 0;
        qint32 inizio = 0, fine = 0;
        QDate data;
        bool compressa = false, layout = false;
        KovFrmSelDip::istanza().Init(4, elenco, ufficiale, inizio, data, false, fine, compressa, layout);
        if (elenco.isEmpty())
            return;
        AvanzamentoFinestra avanzamento;
        CompilaPresenze(elenco, f.SelPeriodo()->mese(), f.SelPeriodo()->Anno(), &avanzamento);
    });

    // Import/Export: the month to the payroll package.
    frmMain::registraAzione(QStringLiteral("mnuImpExp"), 0, [](frmMain& f) {
        AvanzamentoFinestra avanzamento;
        MenuEsportaPresenze(static_cast<short>(f.SelErog()->CodErogante()), f.SelPeriodo()->mese(),
                            f.SelPeriodo()->Anno(), f.SelPeriodo()->Periodo(), &avanzamento);
    });
    // Import/Export: a month from the payroll package's file, or from the employer's outside layout.
    frmMain::registraAzione(QStringLiteral("mnuImpExp"), 1, [](frmMain& f) {
        MenuImporta(f, u"Importazione da Gestione Presenze"_s, [&f](short codErog, const QString& file) {
            AvanzamentoFinestra avanzamento;
            ImportaPresenzeLU(codErog, file, f.SelPeriodo()->Periodo(), &avanzamento);
        });
    });
    frmMain::registraAzione(QStringLiteral("mnuImpExp"), 3, [](frmMain& f) {
        MenuImporta(f, u"Importazione da Tracciato esterno"_s, [&f](short codErog, const QString& file) {
            AvanzamentoFinestra avanzamento;
            ImportaDatiGP(codErog, file, f.SelPeriodo()->Periodo(), &avanzamento);
        });
    });

    // Stampa: the reason-code list of the current employer.
    frmMain::registraAzione(QStringLiteral("mnuStampa"), 0,
                            [](frmMain& f) { MenuStampaListaCausali(static_cast<short>(f.SelErog()->CodErogante())); });
    // Stampa: the month's Libro Unico sheets of the workers picked in the selection dialog, which does not open
    // on workers it could not read: it would list nobody, and its "&Ok" print nothing.
    frmMain::registraAzione(QStringLiteral("mnuStampa"), 1, [](frmMain& f) {
        if (!ElencoSelezioneLetto(f.SelErog()->CodErogante()))
            return;
        QString elenco;
        short ufficiale = 0;
        qint32 inizio = 0, fine = 0;
        QDate data;
        bool compressa = true, layout = false;
        KovFrmSelDip::istanza().Init(0, elenco, ufficiale, inizio, data, true, fine, compressa, layout);
        MenuStampaFoglioPresenze(f, elenco);
    });
    // Stampa: the blank attendance sheet, without and with the reason legend.
    frmMain::registraAzione(QStringLiteral("mnuStampa"), 3, [](frmMain&) { MenuStampaFoglioBianco(false); });
    frmMain::registraAzione(QStringLiteral("mnuStampa"), 4, [](frmMain& f) {
        MenuStampaFoglioBianco(true, static_cast<short>(f.SelErog()->CodErogante()));
    });
}
