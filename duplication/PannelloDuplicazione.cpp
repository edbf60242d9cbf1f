/*
 * Builds and runs the duplication panel inside the duplication window: one check box per table
 * from TabellaDuplicazione, each with a hidden From/To pair of range boxes and, for tables 4 to 6,
 * a second pair. The limits read by ImpostaLimiti live in the window's state; aggiornaAttributi
 * copies them into the boxes, and double-clicks, select-all and the second-pair lookups read them
 * again. Leaving a box keeps its pair ordered, and scelta() gathers boxes and ranges into the
 * choice that RegistraDuplicazione's manual operation hands to DuplicazioneAMano. ImpostaLimiti
 * must run before the double-click fills do anything, since they return when the limit list is too
 * short.
 */
#include "duplication/PannelloDuplicazione.h"

#include "backup/KovFrmDuplica.h"
#include "controls/CasellaIO.h"
#include "controls/ColoriValidazione.h"
#include "controls/IOSelErog.h"
#include "data/Database.h"
#include "data/KovFrmAvanzamento.h"
#include "data/TirvoDE.h"
#include "data/Utilita.h"
#include "duplication/DuplicazioneSchema.h"
#include "duplication/PannelloSchemi.h"
#include "platform/Servizi.h"
#include "platform/Vb.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace Duplicazione;

namespace {

// Builds the object names the panel uses, e.g. nome("TN", 5) gives "TN(5)".
QString nome(const QString& controllo, int indice) { return u"%1(%2)"_s.arg(controllo).arg(indice); }

// Tables 4, 5 and 6 are the ones with a second range, held in boxes 100 + 2i and 101 + 2i.
bool conSecondo(int i) { return i >= 4 && i <= 6; }

// The source of a duplication: the employer picked in the main window.
int codiceCorrente() { return Servizi::finestraPrincipale().erogante().value_or(CodErogConnesso); }

} // namespace

// Creates the panel only once per window: a later call finds it by the object name set in the
// constructor. A new panel goes to the top of Frame1 only when Frame1's layout is a vertical box
// layout.
PannelloDuplicazione* PannelloDuplicazione::di(KovFrmDuplica& finestra)
{
    if (auto* p = finestra.findChild<PannelloDuplicazione*>(u"PannelloDuplicazione"_s))
        return p;
    auto* frame1 = finestra.findChild<QGroupBox*>(u"Frame1"_s);
    auto* p = new PannelloDuplicazione(finestra, frame1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(frame1->layout()))
        layout->insertWidget(0, p);
    return p;
}

PannelloDuplicazione::PannelloDuplicazione(KovFrmDuplica& finestra, QWidget* padre)
    : QWidget(padre), finestra_(finestra)
{
    // This name is what di() searches for; changing it would make every call build a second panel.
    setObjectName(u"PannelloDuplicazione"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* griglia = new QGridLayout;
    layout->addLayout(griglia);

    for (const VoceTabella& v : TabellaDuplicazione()) {
        const int i = v.indice;
        // Two columns: 0 to 11 on the left, 12 to 22 on the right.
        const int riga = i < 12 ? i : i - 12;
        const int colonna = i < 12 ? 0 : 2;
        C1[i] = new QCheckBox(v.didascalia, this);
        C1[i]->setObjectName(nome(u"C1"_s, i));
        griglia->addWidget(C1[i], riga, colonna);

        F[i] = new QWidget(this);
        F[i]->setObjectName(nome(u"F"_s, i));
        auto* righe = new QVBoxLayout(F[i]);
        righe->setContentsMargins(0, 0, 0, 0);
        auto* prima = new QHBoxLayout;
        righe->addLayout(prima);
        // Table 7 uses the text family TM for its boxes 14 and 15, so TN has no keys 14 and 15.
        if (i == 7) {
            prima->addWidget(casella(14, u"TM"_s, F[i]));
            prima->addWidget(casella(15, u"TM"_s, F[i]));
        } else {
            // Even index is From, odd is To: table 3 gets TN(6) and TN(7).
            prima->addWidget(casella(2 * i, u"TN"_s, F[i]));
            prima->addWidget(casella(2 * i + 1, u"TN"_s, F[i]));
        }
        if (i == 11) {
            Protette = new QCheckBox(u"Sostituisci voci protette"_s, F[i]);
            Protette->setObjectName(u"Protette"_s);
            Protette->hide();
            prima->addWidget(Protette);
        }
        if (conSecondo(i)) {
            auto* seconda = new QHBoxLayout;
            righe->addLayout(seconda);
            auto* etichetta = new QLabel(i == 5 ? u"Dalla riga alla riga"_s : u"Dalla colonna alla colonna"_s, F[i]);
            etichetta->setObjectName(i == 4 ? u"lblTS"_s : i == 5 ? u"lblDM10"_s : u"lblTC"_s);
            etichetta->hide();
            (i == 4 ? lblTS : i == 5 ? lblDM10 : lblTC) = etichetta;
            seconda->addWidget(etichetta);
            // Table 4 gets TN(108) and TN(109), table 5 TN(110) and TN(111), table 6 TN(112) and
            // TN(113).
            seconda->addWidget(casella(100 + 2 * i, u"TN"_s, F[i]));
            seconda->addWidget(casella(101 + 2 * i, u"TN"_s, F[i]));
        }
        F[i]->hide();
        griglia->addWidget(F[i], riga, colonna + 1);

        // The handler also runs when a box is ticked or cleared in code, which is how select-all
        // and pulisci reach C1_Click.
        connect(C1[i], &QCheckBox::toggled, this, [this, i] { C1_Click(i); });
    }
    // Box 21 shows only under the export-tables switch.
    C1[21]->setVisible(TabelleExport);

    auto* pulsanti = new QHBoxLayout;
    layout->addLayout(pulsanti);
    const QString didascalie[2] = {u"&Seleziona tutto"_s, u"&Annulla selezione"_s};
    for (int k = 0; k < 2; ++k) {
        cmdTutto[k] = new QPushButton(didascalie[k], this);
        cmdTutto[k]->setObjectName(nome(u"cmdTutto"_s, k));
        connect(cmdTutto[k], &QPushButton::clicked, this, [this, k] { cmdTutto_Click(k); });
        pulsanti->addWidget(cmdTutto[k]);
    }
    pulsanti->addStretch();
}

// Filed in TN or TM by family, keyed by index; these maps are how the double-click, leave and
// choice code find a box again.
CasellaIO* PannelloDuplicazione::casella(int indice, const QString& famiglia, QWidget* padre)
{
    auto* c = new CasellaIO(famiglia, {}, padre);
    c->setObjectName(nome(famiglia, indice));
    c->setMaxLength(4);
    c->setAlignment(Qt::AlignRight);
    c->setFrame(false);
    c->setMaximumWidth(48);
    c->setToolTip(indice % 2 == 0 ? u"Doppio clic per impostare il valore minimo"_s
                                  : u"Doppio clic per impostare il valore massimo"_s);
    c->installEventFilter(this);
    if (famiglia == u"TM"_s) {
        TM.insert(indice, c);
        connect(c, &CasellaIO::validata, this, [this, indice] { lasciaTM(indice); });
    } else {
        TN.insert(indice, c);
        connect(c, &CasellaIO::validata, this, [this, indice] { lasciaTN(indice); });
    }
    return c;
}

bool PannelloDuplicazione::eventFilter(QObject* oggetto, QEvent* evento)
{
    // Any double-clicked CasellaIO is consumed, even one in neither map; TN is searched before TM.
    if (evento->type() == QEvent::MouseButtonDblClick) {
        if (auto* c = qobject_cast<CasellaIO*>(oggetto)) {
            const int indice = TN.key(c, -1);
            if (indice >= 0)
                TN_DblClick(indice);
            else if (const int m = TM.key(c, -1); m >= 0)
                TM_DblClick(m);
            return true;
        }
    }
    return QWidget::eventFilter(oggetto, evento);
}

void PannelloDuplicazione::svuota(CasellaIO* c)
{
    // Tolerates null because callers pass TN.value()/TM.value(), which give null for an absent
    // key.
    if (!c)
        return;
    c->clear();
    c->setColore(ColoriValidazione::ColoreSfondoFinestra);
}

// --- Limits ----------------------------------------------------------------------------------------------------

void PannelloDuplicazione::ImpostaLimiti()
{
    std::optional<Errore> errore;
    // Reads the limits from archive 04; any error is shown only after the boxes have taken
    // whatever limits came back.
    finestra_.stato().Limiti = Duplicazione::ImpostaLimiti(cnARC04, TabelleExport, &errore);
    if (TabelleExport)
        C1[21]->setVisible(true);
    aggiornaAttributi();
    if (errore)
        MostraErrore(0, *errore);
}

// Kind 0 is required, 1 the field type, 2 and 3 the min and max of limit entry Index/2. Only boxes
// 0 to 45 are first-range boxes; boxes 10 and 11, table 5's first pair, are not required, and
// second-range boxes get false and 0. E.g. box 9, kind 3, gives the max of entry 4.
QVariant PannelloDuplicazione::LimiteCampoTN(int Index, int tipo) const
{
    const bool primo = Index >= 0 && Index <= 45;
    const Limiti& limiti = finestra_.stato().Limiti;
    switch (tipo) {
    case 0: return primo && Index != 10 && Index != 11;
    case 1: return 0;
    case 2:
    case 3:
        if (!primo || Index / 2 >= limiti.size())
            return 0;
        return tipo == 2 ? limiti.at(Index / 2).first : limiti.at(Index / 2).second;
    default: return {};
    }
}

// TM boxes are never required and get no limits.
QVariant PannelloDuplicazione::LimiteCampoTM(int /*Index*/, int tipo) const
{
    return tipo == 0 ? QVariant(false) : QVariant();
}

void PannelloDuplicazione::aggiornaAttributi()
{
    for (auto it = TN.cbegin(); it != TN.cend(); ++it) {
        const int n = it.key();
        AttributiCasellaIO a;
        a.obb = LimiteCampoTN(n, 0).toBool();
        a.tipo = LimiteCampoTN(n, 1).toInt();
        // Every kind 2/3 value passes through toString and Vb::Val, so the 0 of an out-of-range
        // box becomes a limit of 0.
        a.mn = static_cast<qint32>(Vb::Val(LimiteCampoTN(n, 2).toString()));
        a.mx = static_cast<qint32>(Vb::Val(LimiteCampoTN(n, 3).toString()));
        it.value()->setAttributi(a);
    }
    for (CasellaIO* c : TM)
        c->setAttributi({});
}

// --- Boxes -----------------------------------------------------------------------------------------------------

void PannelloDuplicazione::C1_Click(int Index)
{
    const int i = Index;
    // Tables 16, 17 and 22 only carry their tick: no frame or boxes are shown or cleared.
    if (i < 0 || i >= NumeroTabelle || i == 16 || i == 17 || i == 22)
        return;
    const bool spuntata = C1[i]->isChecked();
    if (conSecondo(i)) {
        F[i]->setVisible(spuntata);
        (i == 4 ? lblTS : i == 5 ? lblDM10 : lblTC)->setVisible(spuntata);
        if (i == 5 && spuntata) {
            // The branch codes of the current archive, read afresh; a failure keeps the previous limits.
            const Risultato<QString> massimo = MassimoFiliali(PathARC04);
            if (massimo) {
                finestra_.stato().Limiti[5] = {u"0"_s, *massimo};
                aggiornaAttributi();
            } else {
                MostraErrore(0, massimo.esito().errore());
            }
        }
        // Unticking clears both pairs and resets their colour, so scelta() later reads empty
        // ranges.
        if (!spuntata)
            for (int n : {2 * i, 2 * i + 1, 100 + 2 * i, 101 + 2 * i})
                svuota(TN.value(n));
        return;
    }
    if (i == 7) {
        F[7]->setVisible(spuntata);
        if (!spuntata) {
            svuota(TM.value(14));
            svuota(TM.value(15));
        }
        return;
    }
    // Table 21's frame opens only under the export-tables switch.
    if (i != 21 || TabelleExport)
        F[i]->setVisible(spuntata);
    if (i == 11)
        Protette->setVisible(spuntata);
    if (!spuntata) {
        svuota(TN.value(2 * i));
        svuota(TN.value(2 * i + 1));
    }
}

void PannelloDuplicazione::cmdTutto_Click(int Index)
{
    for (int i = 0; i < NumeroTabelle; ++i) {
        // Select-all ticks each enabled box and fills its first pair with the limits through the
        // double-click handlers; boxes that are disabled, and every box for Annulla, are unticked.
        // Second pairs of tables 4 to 6 are left as they are.
        if (Index == 0 && C1[i]->isEnabled()) {
            C1[i]->setChecked(true);
            if (i == 7) {
                TM_DblClick(14);
                TM_DblClick(15);
            } else {
                TN_DblClick(2 * i);
                TN_DblClick(2 * i + 1);
            }
        } else {
            C1[i]->setChecked(false);
        }
    }
}

void PannelloDuplicazione::TN_DblClick(int Index)
{
    CasellaIO* c = TN.value(Index);
    const Limiti& limiti = finestra_.stato().Limiti;
    // First-range boxes map to entry Index/2, second-range ones to SecondoIntervallo + (Index -
    // 100)/2: box 111 reads entry SecondoIntervallo + 5, its max because the index is odd.
    const int voce = Index >= 100 ? SecondoIntervallo + (Index - 100) / 2 : Index / 2;
    if (!c || voce >= limiti.size())
        return;
    c->setText(Index % 2 == 0 ? limiti.at(voce).first : limiti.at(voce).second);
}

void PannelloDuplicazione::TM_DblClick(int Index)
{
    CasellaIO* c = TM.value(Index);
    const Limiti& limiti = finestra_.stato().Limiti;
    if (!c || limiti.size() <= 7)
        return;
    // Both TM boxes read limit entry 7: box 14 its min, box 15 its max.
    c->setText(Index == 14 ? limiti.at(7).first : limiti.at(7).second);
}

// Leaving a box pulls its partner so that From <= To; the box left keeps its value.
void PannelloDuplicazione::lasciaTN(int Index)
{
    CasellaIO* questa = TN.value(Index);
    // The partner of an even box is the next one and of an odd box the previous one, which also
    // pairs 108 with 109.
    CasellaIO* compagna = TN.value(Index % 2 == 0 ? Index + 1 : Index - 1);
    if (!questa || !compagna)
        return;
    const double v = Vb::Val(questa->text()), w = Vb::Val(compagna->text());
    // Compared as numbers: leaving From = 50 with To = 20 sets To to 50; leaving To = 20 with From
    // = 50 sets From to 20.
    if (Index % 2 == 0 ? w < v : w > v)
        compagna->setText(questa->text());
}

void PannelloDuplicazione::lasciaTM(int Index)
{
    CasellaIO* questa = TM.value(Index);
    CasellaIO* compagna = TM.value(Index == 14 ? 15 : 14);
    if (!questa || !compagna)
        return;
    // Unlike TN, the codes are compared as case-sensitive text: leaving box 14 at "B" with box 15
    // at "A" gives a negative result, so box 15 becomes "B".
    const int confronto = compagna->text().compare(questa->text(), Qt::CaseSensitive);
    if (Index == 14 ? confronto < 0 : confronto > 0)
        compagna->setText(questa->text());
}

// --- The choice ------------------------------------------------------------------------------------------------

SceltaDuplicazione PannelloDuplicazione::scelta() const
{
    SceltaDuplicazione s;
    for (int i = 0; i < NumeroTabelle; ++i) {
        s.spuntate[i] = C1[i]->isChecked();
        IntervalliTabella& r = s.intervalli[i];
        if (i == 7) {
            r.da = TM.value(14)->text();
            r.a = TM.value(15)->text();
        } else {
            r.da = TN.value(2 * i)->text();
            r.a = TN.value(2 * i + 1)->text();
        }
        if (conSecondo(i)) {
            r.da2 = TN.value(100 + 2 * i)->text();
            r.a2 = TN.value(101 + 2 * i)->text();
        }
        if (i == 11)
            r.protette = Protette->isChecked() ? 1 : 0;
    }
    return s;
}

void PannelloDuplicazione::pulisci()
{
    // Unticking every box clears the ranges through C1_Click; the protected-entries box is not
    // touched by that, so it is reset here.
    cmdTutto_Click(1);
    Protette->setChecked(false);
}

// --- Wiring ----------------------------------------------------------------------------------------------------

void RegistraDuplicazione()
{
    // Routes the window's hooks to its panels, each created at first use through di().
    KovFrmDuplica::ImpostaLimiti() = [](KovFrmDuplica& f) { PannelloDuplicazione::di(f)->ImpostaLimiti(); };
    KovFrmDuplica::RicaricaSchemi() = [](KovFrmDuplica& f) { PannelloSchemi::di(f)->RicaricaSchemi(); };
    TabellaOperazioni::registra(0, DuplicazioneManuale, [](ContestoOperazione& c) -> Esito {
        KovFrmDuplica* f = KovFrmDuplica::aperta();
        // With no duplication window open, nothing is run and the operation succeeds.
        if (!f)
            return Esito::ok();
        PannelloDuplicazione* pannello = PannelloDuplicazione::di(*f);
        bool pulisci = false;
        const Esito esito = DuplicazioneAMano(c, pannello->scelta(), codiceCorrente(), f->windowTitle(), pulisci);
        // The panel is cleared only when DuplicazioneAMano sets the flag.
        if (pulisci)
            pannello->pulisci();
        return esito;
    });
    TabellaOperazioni::registra(0, OperazioneArchivi::DuplicazioneAutomatica, [](ContestoOperazione& c) -> Esito {
        KovFrmDuplica* f = KovFrmDuplica::aperta();
        if (!f)
            return Esito::ok();
        AvanzamentoFinestra avanzamento;
        Duplicazione::DuplicazioneAutomatica(c.stato, PannelloSchemi::di(*f)->schemaScelto(), codiceCorrente(),
                                             f->windowTitle(), &avanzamento,
                                             [](const QString& versione, const QStringList& voci) {
                                                 TirvoDE de;
                                                 // The report is shown only when it was prepared; a
                                                 // failure of either step goes to
                                                 // ErroreDuplicazioneAutomatica.
                                                 Esito e = PreparaRapportoDuplicazione(de, versione, voci, cnErog);
                                                 if (e)
                                                     e = MostraKovErroriDup(de);
                                                 if (!e)
                                                     ErroreDuplicazioneAutomatica(e.errore());
                                             });
        // This entry gives ok once the run returns; failures reported through the callback do not
        // change it.
        return Esito::ok();
    });
}
