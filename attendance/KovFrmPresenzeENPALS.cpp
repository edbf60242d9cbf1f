/*
 * Shows and edits one grid of ENPALS attendance rows for the employer and the current period, with
 * a worker picker that is hidden in multiple mode. The constructor builds the picker, the grid
 * with its GrigliaENPALS rules, the input boxes and the buttons. Form_Load and Form_Requery load
 * the rows through GrigliaENPALS and then take a snapshot of the grid's texts in salvato_.
 * lavoroNonSalvato and lasciaModifiche compare the grid against that snapshot, and salva refreshes
 * the snapshot after each successful write.
 */
#include "attendance/KovFrmPresenzeENPALS.h"

#include "attendance/EsportazioniEMENS.h"
#include "attendance/GrigliaFlex.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KovFrmPresenzeENPALS::KovFrmPresenzeENPALS() : FinestraDatiUnica(u"KovFrmPresenzeENPALS"_s)
{
    SelDip = creaSelDip();
    corpo()->addWidget(SelDip);

    GrigliaFlex* flex = aggiungiGriglia();
    Grid = flex;
    griglia_ = std::make_unique<GrigliaENPALS>(Grid);

    // The button bar along the bottom edge, in the order the window was designed.
    aggiungiPulsanti({{0, u"&Conferma"_s},
                      {1, u"C&hiudi"_s},
                      {2, u"&Azzera"_s},
                      {3, u"&Elimina vuoti"_s},
                      {7, u"Elimina Festivi"_s},
                      {4, u"&Legenda"_s},
                      {5, u"E&sporta EMENS"_s},
                      {6, u"E&sporta Date"_s}},
                     cmdPulsanti, [this](short i) { cmdPulsanti_Click(i); });

    // The rules reach cnARC04 through a lambda, so they get the connection's value when they run,
    // not the one held at construction.
    creaEditor(
        flex, griglia_->regole([] { return cnARC04; }),
        [flex](const CasellaGriglia& casella, QWidget* padre) { return CasellaGrigliaPresenze(casella, padre, flex); },
        cmdPulsanti[1]);
}

void KovFrmPresenzeENPALS::Init(short multiplo)
{
    // Mode and picker are set only after a successful load, so Form_Load never reads Multiplo.
    if (!caricaUnaVolta())
        return;
    Multiplo = multiplo != 0;
    SelDip->setVisible(!Multiplo);
    mostraMassimizzata();
}

bool KovFrmPresenzeENPALS::Form_Load()
{
    iniziaCaricamento(u"Rilevamento presenze"_s);
    // Any start other than Pronto ends the load, and it counts as success only for SenzaMese.
    if (const Avvio avvio = avviaDaPrincipale(SelDip, 9); avvio != Avvio::Pronto)
        return avvio == Avvio::SenzaMese;
    griglia_->impostaPeriodo(PeriodoCorrente);
    // A month that could not be read is not shown: the window does not open.
    if (!griglia_->CaricaDatiPercipienti(PathARC04, PathARC09))
        return false;
    // The grid may settle on a period other than the one it was given; the window adopts it so the
    // next Form_Requery passes the same one back.
    PeriodoCorrente = griglia_->periodo();
    griglia_->FormattaGriglia();
    // This snapshot is the baseline that lavoroNonSalvato and lasciaModifiche compare the grid
    // against.
    salvato_ = TestiGriglia(Grid);
    return true;
}

bool KovFrmPresenzeENPALS::lavoroNonSalvato() const { return TestiGriglia(Grid) != salvato_; }

bool KovFrmPresenzeENPALS::lasciaModifiche()
{
    // An unchanged grid lets go without a question; otherwise ConsentiAbbandono gets salva as the
    // way to keep the edits.
    return TestiGriglia(Grid) == salvato_ || ConsentiAbbandono(windowTitle(), [this] { return salva(); });
}

void KovFrmPresenzeENPALS::Form_Requery()
{
    // lasciaModifiche comes last, so the question appears only for an active window with a picked
    // worker; Cancel returns before any reload.
    if (SelDip->CodDipendente() == 0 || !attivata() || !lasciaModifiche())
        return;
    const Clessidra clessidra;
    griglia_->impostaPeriodo(PeriodoCorrente);
    // The rows read before a failure are no month of the archive: the window goes with them.
    if (!griglia_->CaricaDatiPercipienti(PathARC04, PathARC09)) {
        lascia();
        return;
    }
    PeriodoCorrente = griglia_->periodo();
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
}

// --- Buttons ----------------------------------------------------------------------------------------------------

bool KovFrmPresenzeENPALS::conferma() const
{
    // One question shared by Azzera and Elimina vuoti.
    return Servizi::messaggi().domandaSiNo(u"Si desidera veramente eseguire la cancellazione?"_s + u"\n"_s
                                           + u"La cancellazione sarà definitiva solo dopo la conferma."_s);
}

void KovFrmPresenzeENPALS::cmdPulsanti_Click(short Index)
{
    switch (Index) {
    case 0: salva(); break;
    case 1: chiudi(); break;
    case 2: AzzeraGriglia(); break;
    case 3: EliminaVuoti(); break;
    case 4: mostraLegenda(2); break;
    case 5: esporta(EsportaEMENS); break;
    case 6: esporta(EsportaDatePeriodo); break;
    case 7:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente cancellare domeniche e festivi?"_s))
            griglia_->EliminaFestivi(Servizi::messaggi().domandaSiNo(u"Si desidera cancellare anche i sabati?"_s),
                                     cnARC04);
        break;
    default: break;
    }
    // Every button ends here, whichever branch it took.
    cursoreNormale();
}

bool KovFrmPresenzeENPALS::SalvaDatiPercipienti() { return griglia_->SalvaDatiPercipienti(PathARC04, PathARC09); }

bool KovFrmPresenzeENPALS::salva()
{
    return registra([this] { return SalvaDatiPercipienti(); },
                    [this] {
                        griglia_->DopoSalvataggio();
                        // The saved grid becomes the new baseline, so lavoroNonSalvato reads false
                        // until the next edit.
                        salvato_ = TestiGriglia(Grid);
                    });
}

void KovFrmPresenzeENPALS::AzzeraGriglia()
{
    if (conferma())
        griglia_->Azzera();
}

void KovFrmPresenzeENPALS::EliminaVuoti()
{
    // With only the first row there is nothing to delete, and the short-circuit keeps the question
    // from being asked.
    if (Grid->rowCount() > 1 && conferma())
        griglia_->EliminaVuoti(cnARC04);
}
