#include "attendance/KovFrmPresenzeAnnuali.h"

#include "attendance/GrigliaFlex.h"
#include "attendance/MainGesPre.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Utilita.h"
#include "masterdata/frmCerca.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "printing/LavoroStampa.h"
#include "printing/StampaControlloAnnuale.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KovFrmPresenzeAnnuali::StampaModello& KovFrmPresenzeAnnuali::StampaModelloDL8688()
{
    static StampaModello stampa;
    return stampa;
}

KovFrmPresenzeAnnuali::KovFrmPresenzeAnnuali() : FinestraDatiUnica(u"KovFrmPresenzeAnnuali"_s)
{
    // Year and worker along the top.
    auto* testata = new QHBoxLayout;
    const auto etichetta = [this](const QString& nome, const QString& testo) {
        auto* label = new QLabel(testo, this);
        label->setObjectName(nome);
        QFont carattere = FontArial(9);
        carattere.setBold(true);
        label->setFont(carattere);
        return label;
    };
    testata->addWidget(etichetta(u"Label1"_s, u"ANNO:"_s));
    auto* frm1 = new QFrame(this);
    frm1->setObjectName(u"frm1"_s);
    auto* cornice = new QHBoxLayout(frm1);
    cornice->setContentsMargins(2, 2, 2, 2);
    Anno = new QComboBox(frm1);
    Anno->setObjectName(u"Anno"_s);
    ImpostaColoreSfondo(Anno, 0xFFC0FF);
    cornice->addWidget(Anno);
    testata->addWidget(frm1);
    testata->addWidget(etichetta(u"Label2"_s, u"PERCIPIENTE:"_s));
    SelDip = creaSelDip();
    testata->addWidget(SelDip, 1);
    corpo()->addLayout(testata);

    GrigliaFlex* flex = aggiungiGriglia();
    Grid = flex;
    griglia_ = std::make_unique<GrigliaAnnuale>(Grid);

    // The button bar along the bottom edge, in the order the window was designed.
    aggiungiPulsanti({{0, u"&Conferma"_s, 1215},
                      {1, u"C&hiudi"_s, 1215},
                      {2, u"&Stampa"_s, 1155},
                      {4, u"&Modello DL86/88"_s, 1455},
                      {6, u"Elimina Festivi"_s, 1335},
                      {7, u"Carica retribuzioni"_s, 1515},
                      {5, u"&Inserisci periodo"_s, 1335},
                      {3, u"&Legenda"_s, 1335}},
                     cmdPulsanti, [this](short i) { cmdPulsanti_Click(i); });

    // Every box lies over the scrolling days and pay: none over the fixed columns.
    creaEditor(
        flex, griglia_->regole(),
        [](const CasellaGriglia& casella, QWidget* padre) {
            auto* box = new QLineEdit(padre);
            box->setObjectName(u"%1(%2)"_s.arg(casella.famiglia).arg(casella.indice));
            box->setFrame(false);
            box->setFont(FontArial(9.75));
            return box;
        },
        cmdPulsanti[1]);

    connect(Anno, &QComboBox::currentIndexChanged, this, [this] { Form_Requery(); });
}

void KovFrmPresenzeAnnuali::Init()
{
    if (!caricaUnaVolta())
        return;
    SelDip->setVisible(true);
    // Enabled only once the module of the DL86/88 form has set its print.
    cmdPulsanti[4]->setEnabled(static_cast<bool>(StampaModelloDL8688()));
    mostraMassimizzata();
}

bool KovFrmPresenzeAnnuali::Form_Load()
{
    iniziaCaricamento(u"Rilevamento presenze"_s);
    if (const Avvio avvio = avviaDaPrincipale(SelDip, 10); avvio != Avvio::Pronto)
        return avvio == Avvio::SenzaMese;
    Anno->addItems(AnniPresenzeAnnuali(Servizi::orologio().oggi()));
    // A year that could not be read is not shown: the window does not open.
    if (!CaricaDatiPercipiente())
        return false;
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
    return true;
}

qint64 KovFrmPresenzeAnnuali::codiceDipendente() const { return SelDip->CodDipendente(); }

short KovFrmPresenzeAnnuali::codiceErogante() const
{
    return static_cast<short>(Servizi::finestraPrincipale().erogante().value_or(CodErogCorrente));
}

bool KovFrmPresenzeAnnuali::CaricaDatiPercipiente()
{
    codiceMostrato_ = codiceDipendente();
    annoMostrato_ = Anno->currentIndex();
    griglia_->impostaAnno(Anno->currentText());
    return griglia_->CaricaDatiPercipiente(PathARC10, codiceMostrato_);
}

bool KovFrmPresenzeAnnuali::lavoroNonSalvato() const { return TestiGriglia(Grid) != salvato_; }

bool KovFrmPresenzeAnnuali::lasciaModifiche()
{
    return TestiGriglia(Grid) == salvato_ || ConsentiAbbandono(windowTitle(), [this] { return Conferma(); });
}

void KovFrmPresenzeAnnuali::Form_Requery()
{
    if (codiceDipendente() == 0 || !attivata() || ripristinaScelta_)
        return;
    // The year shown keeps its unsaved days unless the user lets them go; while the user answers the picker and
    // the year hold what the grid shows, and Cancel, or a save that fails, leaves them so.
    if (TestiGriglia(Grid) != salvato_) {
        const qint64 scelto = codiceDipendente();
        const int anno = Anno->currentIndex();
        const auto scegli = [this](qint64 codice, int indice) {
            ripristinaScelta_ = true;
            SelDip->setCodDipendente(static_cast<int>(codice));
            Anno->setCurrentIndex(indice);
            ripristinaScelta_ = false;
        };
        scegli(codiceMostrato_, annoMostrato_);
        if (!lasciaModifiche())
            return;
        scegli(scelto, anno);
    }
    ricarica();
}

void KovFrmPresenzeAnnuali::ricarica()
{
    const Clessidra clessidra;
    // The rows read before a failure are no year of the archive: the window goes with them.
    if (!CaricaDatiPercipiente()) {
        lascia();
        return;
    }
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
}

// --- Buttons ----------------------------------------------------------------------------------------------------

void KovFrmPresenzeAnnuali::cmdPulsanti_Click(short Index)
{
    const auto anno = [this] { return static_cast<short>(Anno->currentText().toInt()); };
    switch (Index) {
    case 0: Conferma(); break;
    case 1: chiudi(); break;
    case 2:
        // The print reads the archive: edits not yet saved are not in it.
        if (InizializzaStampa(-1)) {
            AvanzamentoFinestra avanzamento;
            StampaControlloAnnuale(QString::number(codiceDipendente()), anno(), codiceErogante(), &avanzamento);
        }
        break;
    case 3: mostraLegenda(1); break;
    case 4: {
        const StampaModello stampa = StampaModelloDL8688();
        if (!stampa || !InizializzaStampa(0))
            break;
        for (int r = 1; r < Grid->rowCount(); ++r)
            griglia_->ContaGiorniRiga(r);
        // The form prints what is stored: only once the grid is.
        if (Conferma())
            stampa(QString::number(codiceDipendente()), anno());
        break;
    }
    case 5: InserisciPeriodo(); break;
    case 6:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente cancellare domeniche e festivi?"_s))
            griglia_->EliminaFestivi(Servizi::messaggi().domandaSiNo(u"Si desidera cancellare anche i sabati?"_s));
        break;
    case 7:
        if (Servizi::messaggi().domandaSiNo(
                u"Si desidera veramente caricare le retribuzioni per il percipiente selezionato?"_s))
            griglia_->CaricaRetribuzioni(PercorsoArchivio(codiceErogante(), 5), codiceDipendente());
        break;
    default: break;
    }
    cursoreNormale();
}

bool KovFrmPresenzeAnnuali::SalvaDatiPercipienti()
{
    // The worker whose year the grid shows (the picker may hold the next one already).
    return griglia_->SalvaDatiPercipienti(PathARC10, codiceMostrato_ != 0 ? codiceMostrato_ : codiceDipendente());
}

bool KovFrmPresenzeAnnuali::Conferma()
{
    return registra([this] { return SalvaDatiPercipienti(); },
                    [this] {
                        griglia_->DopoSalvataggio();
                        salvato_ = TestiGriglia(Grid);
                    });
}

void KovFrmPresenzeAnnuali::InserisciPeriodo()
{
    const qint64 codice = codiceDipendente();
    const QString anno = Anno->currentText();
    if (codice == 0 || anno.isEmpty())
        return;
    // The reload after the insert would drop the edits of the other months.
    if (griglia_->modificata()) {
        const Servizi::Risposta risposta = Servizi::messaggi().domanda(
            u"Ci sono modifiche non salvate. Si desidera salvarle prima di inserire il periodo?"_s,
            Servizi::Pulsanti::SiNo);
        if (risposta == Servizi::Risposta::Si && !Conferma())
            return;
    }
    frmCerca::Init(CercaPeriodo, codice, anno);
    if (NuovoCodice < 1)
        return;
    if (const Esito e = GrigliaAnnuale::InserisciPeriodo(PathARC10, codice, NuovoCodice, anno); !e) {
        MostraErrore(0, e.errore());
        return;
    }
    // The question about the edits was asked above.
    ricarica();
}
