#include "attendance/KovFrmPresenzeAnnuali.h"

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

QPointer<KovFrmPresenzeAnnuali> KovFrmPresenzeAnnuali::istanza_;

KovFrmPresenzeAnnuali::StampaModello& KovFrmPresenzeAnnuali::StampaModelloDL8688()
{
    static StampaModello stampa;
    return stampa;
}

KovFrmPresenzeAnnuali* KovFrmPresenzeAnnuali::finestra()
{
    if (!istanza_)
        istanza_ = new KovFrmPresenzeAnnuali;
    return istanza_;
}

KovFrmPresenzeAnnuali* KovFrmPresenzeAnnuali::aperta()
{
    return istanza_ && istanza_->caricata() ? istanza_.data() : nullptr;
}

KovFrmPresenzeAnnuali::KovFrmPresenzeAnnuali()
{
    setObjectName(u"KovFrmPresenzeAnnuali"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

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
    SelDip = new IOSelDip(this);
    SelDip->setObjectName(u"SelDip"_s);
    testata->addWidget(SelDip, 1);
    layout->addLayout(testata);

    auto* flex = new GrigliaFlex(this);
    Grid = flex;
    Grid->setObjectName(u"Grid"_s);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setWordWrap(false);
    layout->addWidget(Grid, 1);
    griglia_ = std::make_unique<GrigliaAnnuale>(Grid);

    // The button bar along the bottom edge, in the order the window was designed.
    auto* barra = new QWidget(this);
    barra->setObjectName(u"Toolbar1"_s);
    auto* pulsanti = new QHBoxLayout(barra);
    pulsanti->setContentsMargins(0, 0, 0, 0);
    const std::tuple<short, QString, int> titoli[8] = {
        {0, u"&Conferma"_s, 1215},        {1, u"C&hiudi"_s, 1215},          {2, u"&Stampa"_s, 1155},
        {4, u"&Modello DL86/88"_s, 1455}, {6, u"Elimina Festivi"_s, 1335},  {7, u"Carica retribuzioni"_s, 1515},
        {5, u"&Inserisci periodo"_s, 1335}, {3, u"&Legenda"_s, 1335}};
    for (const auto& [i, titolo, larghezza] : titoli) {
        auto* pulsante = new QPushButton(titolo, barra);
        pulsante->setObjectName(u"cmdPulsanti(%1)"_s.arg(i));
        pulsante->setFont(FontArial(8.25));
        pulsante->setMinimumWidth(TwipsInPixel(pulsante, larghezza));
        connect(pulsante, &QPushButton::clicked, this, [this, i] { cmdPulsanti_Click(i); });
        cmdPulsanti[i] = pulsante;
        pulsanti->addWidget(pulsante);
    }
    pulsanti->addStretch();
    layout->addWidget(barra);

    RegoleGriglia regole = griglia_->regole();
    // The cell comes into view before its box is laid.
    regole.casellaPer = [flex, casellaPer = regole.casellaPer](int riga, int colonna) {
        std::optional<CasellaGriglia> casella = casellaPer(riga, colonna);
        if (casella)
            flex->mostraColonna(colonna);
        return casella;
    };
    editor_ = new EditorGriglia(Grid, std::move(regole), ValidazioneIOCont(), this);
    // Every box lies over the scrolling days and pay: none over the fixed columns.
    vista_ = new EditorGrigliaVista(
        editor_,
        [](const CasellaGriglia& casella, QWidget* padre) {
            auto* box = new QLineEdit(padre);
            box->setObjectName(u"%1(%2)"_s.arg(casella.famiglia).arg(casella.indice));
            box->setFrame(false);
            box->setFont(FontArial(9.75));
            return box;
        },
        this);
    // "C&hiudi" acts even over a box holding a refused value.
    vista_->sempreAttivo(cmdPulsanti[1]);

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
    const Servizi::FinestraPrincipale& principale = Servizi::finestraPrincipale();
    iniziaCaricamento(u"Rilevamento presenze"_s);
    const std::optional<QString> periodo = principale.periodo();
    if (!periodo || !LeggiPeriodo(1, PeriodoCorrente, *periodo))
        return true;
    CodErogCorrente = static_cast<short>(principale.erogante().value_or(0));
    PathARC04 = PercorsoArchivio(CodErogCorrente, 4);
    PathARC10 = PercorsoArchivio(CodErogCorrente, 10);
    // The first pick calls Form_Requery, which waits for the activation.
    if (const Esito e = SelDip->Init(cnARC04, this, false); !e)
        MostraErrore(0, e.errore());
    if (!VerificaArchivio(CodErogCorrente, PathARC10, 10))
        return false;
    Anno->addItems(AnniPresenzeAnnuali(Servizi::orologio().oggi()));
    CaricaDatiPercipiente();
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
    return true;
}

qint64 KovFrmPresenzeAnnuali::codiceDipendente() const { return SelDip->CodDipendente(); }

short KovFrmPresenzeAnnuali::codiceErogante() const
{
    return static_cast<short>(Servizi::finestraPrincipale().erogante().value_or(CodErogCorrente));
}

void KovFrmPresenzeAnnuali::CaricaDatiPercipiente()
{
    codiceMostrato_ = codiceDipendente();
    annoMostrato_ = Anno->currentIndex();
    griglia_->impostaAnno(Anno->currentText());
    griglia_->CaricaDatiPercipiente(PathARC10, codiceMostrato_);
}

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
    CaricaDatiPercipiente();
    griglia_->FormattaGriglia();
    salvato_ = TestiGriglia(Grid);
}

void KovFrmPresenzeAnnuali::scarica()
{
    if (istanza_ == this)
        istanza_ = nullptr;
}

// --- Buttons ----------------------------------------------------------------------------------------------------

void KovFrmPresenzeAnnuali::cmdPulsanti_Click(short Index)
{
    const auto anno = [this] { return static_cast<short>(Anno->currentText().toInt()); };
    switch (Index) {
    case 0:
        Conferma();
        break;
    case 1:
        chiudi();
        break;
    case 2:
        // The print reads the archive: edits not yet saved are not in it.
        if (InizializzaStampa(-1)) {
            AvanzamentoFinestra avanzamento;
            StampaControlloAnnuale(QString::number(codiceDipendente()), anno(), codiceErogante(), &avanzamento);
        }
        break;
    case 3: {
        KovFrmLegenda legenda(this);
        legenda.Init(1);
        break;
    }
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
    case 5:
        InserisciPeriodo();
        break;
    case 6:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente cancellare domeniche e festivi?"_s))
            griglia_->EliminaFestivi(Servizi::messaggi().domandaSiNo(u"Si desidera cancellare anche i sabati?"_s));
        break;
    case 7:
        if (Servizi::messaggi().domandaSiNo(
                u"Si desidera veramente caricare le retribuzioni per il percipiente selezionato?"_s))
            griglia_->CaricaRetribuzioni(PercorsoArchivio(codiceErogante(), 5), codiceDipendente());
        break;
    default:
        break;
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
    const Clessidra clessidra;
    if (!SalvaDatiPercipienti())
        return false;
    Servizi::finestraPrincipale().messaggioStato(u"Registrazione eseguita."_s);
    griglia_->DopoSalvataggio();
    salvato_ = TestiGriglia(Grid);
    return true;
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
