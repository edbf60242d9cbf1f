#include "attendance/KovFrmPresenzeENPALS.h"

#include "attendance/EsportazioniEMENS.h"
#include "attendance/GrigliaFlex.h"
#include "attendance/KovFrmLegenda.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "controls/IOSelErog.h"
#include "controls/IOSelPeriodo.h"
#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "data/EditorGrigliaVista.h"
#include "data/GestGriglie.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Utilita.h"
#include "data/ValidazioneQuorid.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPointer<KovFrmPresenzeENPALS> KovFrmPresenzeENPALS::istanza_;

KovFrmPresenzeENPALS* KovFrmPresenzeENPALS::finestra()
{
    if (!istanza_)
        istanza_ = new KovFrmPresenzeENPALS;
    return istanza_;
}

KovFrmPresenzeENPALS* KovFrmPresenzeENPALS::aperta()
{
    return istanza_ && istanza_->caricata() ? istanza_.data() : nullptr;
}

KovFrmPresenzeENPALS::KovFrmPresenzeENPALS()
{
    setObjectName(u"KovFrmPresenzeENPALS"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    SelDip = new IOSelDip(this);
    SelDip->setObjectName(u"SelDip"_s);
    layout->addWidget(SelDip);

    auto* flex = new GrigliaFlex(this);
    Grid = flex;
    Grid->setObjectName(u"Grid"_s);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setWordWrap(false);
    layout->addWidget(Grid, 1);
    griglia_ = std::make_unique<GrigliaENPALS>(Grid);

    // The button bar along the bottom edge, in the order the window was designed.
    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const std::pair<short, QString> titoli[8] = {
        {0, u"&Conferma"_s},      {1, u"C&hiudi"_s},         {2, u"&Azzera"_s},        {3, u"&Elimina vuoti"_s},
        {7, u"Elimina Festivi"_s}, {4, u"&Legenda"_s},        {5, u"E&sporta EMENS"_s}, {6, u"E&sporta Date"_s}};
    for (const auto& [i, titolo] : titoli) {
        auto* pulsante = new QPushButton(titolo, barra);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        pulsante->setFont(FontArial(8.25));
        pulsante->setMinimumWidth(TwipsInPixel(pulsante, 1335));
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        cmdPulsanti[i] = pulsante;
        pulsanti->addWidget(pulsante);
    }
    pulsanti->addStretch();
    layout->addWidget(barra);

    RegoleGriglia regole = griglia_->regole([] { return cnARC04; });
    // The cell comes into view before its box is laid.
    regole.casellaPer = [flex, casellaPer = regole.casellaPer](int riga, int colonna) {
        std::optional<CasellaGriglia> casella = casellaPer(riga, colonna);
        if (casella)
            flex->mostraColonna(colonna);
        return casella;
    };
    editor_ = new EditorGriglia(Grid, std::move(regole), ValidazioneIOCont(), this);
    vista_ = new EditorGrigliaVista(
        editor_,
        [flex](const CasellaGriglia& casella, QWidget* padre) { return CasellaGrigliaPresenze(casella, padre, flex); },
        this);
    // "C&hiudi" acts even over a box holding a refused value.
    vista_->sempreAttivo(cmdPulsanti[1]);
}

void KovFrmPresenzeENPALS::Init(short multiplo)
{
    if (!caricaUnaVolta())
        return;
    Multiplo = multiplo != 0;
    SelDip->setVisible(!Multiplo);
    mostraMassimizzata();
}

bool KovFrmPresenzeENPALS::Form_Load()
{
    const Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    iniziaCaricamento(u"Rilevamento presenze"_s);
    const std::optional<QString> periodo = principale.periodo();
    if (!periodo || !LeggiPeriodo(1, PeriodoCorrente, *periodo))
        return true;
    CodErogCorrente = static_cast<short>(principale.erogante().value_or(0));
    PathARC04 = PercorsoArchivio(CodErogCorrente, 4);
    PathARC05 = PercorsoArchivio(CodErogCorrente, 5);
    PathARC09 = PercorsoArchivio(CodErogCorrente, 9);
    // The first pick calls Form_Requery, which waits for the activation.
    if (const Esito e = SelDip->Init(cnARC04, this, false); !e)
        MostraErrore(0, e.errore());
    if (!VerificaArchivio(CodErogCorrente, PathARC09, 9))
        return false;
    griglia_->impostaPeriodo(PeriodoCorrente);
    griglia_->CaricaDatiPercipienti(PathARC04, PathARC09);
    PeriodoCorrente = griglia_->periodo();
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
    return true;
}

bool KovFrmPresenzeENPALS::lasciaModifiche()
{
    return TestiGriglia(Grid) == salvato_ || ConsentiAbbandono(windowTitle(), [this] { return salva(); });
}

void KovFrmPresenzeENPALS::Form_Requery()
{
    if (SelDip->CodDipendente() == 0 || !attivata() || !lasciaModifiche())
        return;
    const Clessidra clessidra;
    griglia_->impostaPeriodo(PeriodoCorrente);
    griglia_->CaricaDatiPercipienti(PathARC04, PathARC09);
    PeriodoCorrente = griglia_->periodo();
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
}

void KovFrmPresenzeENPALS::scarica()
{
    if (istanza_ == this)
        istanza_ = nullptr;
}

// --- Buttons ----------------------------------------------------------------------------------------------------

bool KovFrmPresenzeENPALS::conferma() const
{
    return Servizi::messaggi().domandaSiNo(u"Si desidera veramente eseguire la cancellazione?"_s + u"\n"_s +
                                           u"La cancellazione sarà definitiva solo dopo la conferma."_s);
}

void KovFrmPresenzeENPALS::cmdPulsanti_Click(short Index)
{
    switch (Index) {
    case 0:
        salva();
        break;
    case 1:
        chiudi();
        break;
    case 2:
        AzzeraGriglia();
        break;
    case 3:
        EliminaVuoti();
        break;
    case 4: {
        KovFrmLegenda legenda(this);
        legenda.Init(2);
        break;
    }
    case 5: {
        AvanzamentoFinestra avanzamento;
        EsportaEMENS(PathARC05, PathARC09, &avanzamento);
        break;
    }
    case 6: {
        AvanzamentoFinestra avanzamento;
        EsportaDatePeriodo(PathARC05, PathARC09, &avanzamento);
        break;
    }
    case 7:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente cancellare domeniche e festivi?"_s))
            griglia_->EliminaFestivi(Servizi::messaggi().domandaSiNo(u"Si desidera cancellare anche i sabati?"_s),
                                     cnARC04);
        break;
    default:
        break;
    }
    cursoreNormale();
}

bool KovFrmPresenzeENPALS::SalvaDatiPercipienti() { return griglia_->SalvaDatiPercipienti(PathARC04, PathARC09); }

bool KovFrmPresenzeENPALS::salva()
{
    const Clessidra clessidra;
    if (!SalvaDatiPercipienti())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    griglia_->DopoSalvataggio();
    salvato_ = TestiGriglia(Grid);
    return true;
}

void KovFrmPresenzeENPALS::AzzeraGriglia()
{
    if (conferma())
        griglia_->Azzera();
}

void KovFrmPresenzeENPALS::EliminaVuoti()
{
    if (Grid->rowCount() > 1 && conferma())
        griglia_->EliminaVuoti(cnARC04);
}
