#include "attendance/KovFrmPresenze.h"

#include "attendance/CompilazioneAutomatica.h"
#include "attendance/EsportazioniEMENS.h"
#include "attendance/GrigliaFlex.h"
#include "attendance/SalvaPresenze.h"
#include "controls/IOSelDip.h"
#include "data/Database.h"
#include "data/EditorGriglia.h"
#include "data/GestGriglie.h"
#include "data/KovFrmAvanzamento.h"
#include "data/Utilita.h"
#include "masterdata/KovFrmSelDip.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KovFrmPresenze::KovFrmPresenze() : FinestraDatiUnica(u"KovFrmPresenze"_s)
{
    SelDip = creaSelDip();
    corpo()->addWidget(SelDip);

    GrigliaFlex* flex = aggiungiGriglia();
    Grid = flex;
    griglia_ = std::make_unique<GrigliaPresenze>(Grid);

    // The button bar along the bottom edge.
    aggiungiPulsanti({{0, u"&Conferma"_s},
                      {1, u"C&hiudi"_s},
                      {2, u"&Azzera"_s},
                      {3, u"&Importa schema"_s},
                      {4, u"&Legenda"_s},
                      {5, u"E&sporta EMENS"_s},
                      {6, u"E&sporta Date"_s}},
                     cmdPulsanti, [this](short i) { cmdPulsanti_Click(i); });
    // The EMENS and period-date exports stay hidden as the window was designed: no user reaches them.
    cmdPulsanti[5]->setVisible(false);
    cmdPulsanti[6]->setVisible(false);

    EditorGriglia* editor = creaEditor(
        flex, griglia_->regole([](const QString& testo) { Servizi::finestraPrincipale().messaggioStato(testo); }),
        [flex](const CasellaGriglia& casella, QWidget* padre) { return CasellaGrigliaPresenze(casella, padre, flex); },
        cmdPulsanti[1]);
    // TM_GotFocus: the row being edited is the box's, and the headers show where it is.
    connect(editor, &EditorGriglia::apri, this, [this](const AperturaCasella& apertura) {
        if (apertura.colonna >= GrigliaPresenze::PrimoGiorno)
            griglia_->EvidenziaIntestazioni();
    });
}

void KovFrmPresenze::impostaModo()
{
    SelDip->setVisible(!Multiplo);
    cmdPulsanti[3]->setVisible(!Multiplo);
}

void KovFrmPresenze::Init(short multiplo)
{
    Multiplo = multiplo != 0;
    impostaModo();
    if (caricaUnaVolta())
        mostraMassimizzata();
}

bool KovFrmPresenze::Form_Load()
{
    // While the window is open the employer and the period stay as they are, and the side menu hidden.
    iniziaCaricamento(Multiplo ? u"Inserimento presenze multiplo"_s : u"Inserimento presenze su singolo percipiente"_s,
                      Blocco::Barre);
    if (const Avvio avvio = avviaDaPrincipale(SelDip, 9); avvio != Avvio::Pronto)
        return avvio == Avvio::SenzaMese;
    griglia_->impostaPeriodo(PeriodoCorrente);
    if (const Esito e = griglia_->CaricaRigheCausali(cnARC04); !e)
        MostraErrore(0, e.errore());
    // A month that could not be read is not shown: the window does not open.
    if (!Multiplo && !caricaDipendente())
        return false;
    griglia_->ImpostaGrigliaPresenze();
    salvato_ = griglia_->contenuto();
    return true;
}

bool KovFrmPresenze::caricaDipendente()
{
    Connessione cn = GetADOcn(PathARC09, QString());
    if (!cn.aperta())
        return false;
    dipendenteMostrato_ = SelDip->CodDipendente();
    // The grid and the month's fingerprint from one read of the archive.
    Transazione lettura(cn);
    const Esito caricamento = griglia_->CaricaPresenzeDipendente(cn, dipendenteMostrato_);
    const auto impronta = ImprontaMeseDipendente(cn, PeriodoCorrente, dipendenteMostrato_);
    // The read ends before any box: its lock would hold back every other clerk's save while the box is up.
    lettura.rollback();
    if (!caricamento) {
        MostraErrore(0, caricamento.errore());
        return false;
    }
    caricato_ = impronta ? *impronta : QByteArray();
    salvato_ = griglia_->contenuto();
    return true;
}

bool KovFrmPresenze::modificata() const { return griglia_->contenuto() != salvato_; }

bool KovFrmPresenze::lasciaModifiche()
{
    return !modificata() || ConsentiAbbandono(windowTitle(), [this] { return conferma(); });
}

void KovFrmPresenze::scegliSenzaCaricare(qint32 dipendente)
{
    ripristinaScelta_ = true;
    SelDip->setCodDipendente(dipendente);
    ripristinaScelta_ = false;
}

void KovFrmPresenze::Form_Requery()
{
    const qint32 scelto = SelDip->CodDipendente();
    if (scelto == 0 || !attivata() || ripristinaScelta_)
        return;
    // The month shown is not dropped unasked. While the user answers the picker holds its worker; Cancel, or a
    // save that fails, leaves it so.
    if (modificata()) {
        scegliSenzaCaricare(dipendenteMostrato_);
        if (!lasciaModifiche())
            return;
        scegliSenzaCaricare(scelto);
    }
    // The rows read before a failure are no month of the archive: the window goes with them.
    if (const Clessidra clessidra; !caricaDipendente())
        lascia();
}

// --- Buttons and save -----------------------------------------------------------------------------------------

void KovFrmPresenze::cmdPulsanti_Click(short Index)
{
    switch (Index) {
    case 0: conferma(); break;
    case 1: chiudi(); break;
    case 2: AzzeraGriglia(); break;
    case 3:
        if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente caricare i dati in modo automatico?"_s))
            ImportaSchemaOrario();
        break;
    case 4: mostraLegenda(1); break;
    case 5: esporta(EsportaEMENS); break;
    case 6: esporta(EsportaDatePeriodo); break;
    default: break;
    }
}

bool KovFrmPresenze::conferma()
{
    return registra([this] { return SalvaDatiPercipienti(); },
                    [this] {
                        // The totals shown are the ones kept, never a typed one the save recalculated.
                        if (Multiplo) {
                            griglia_->RicalcolaTotaliMostrati();
                        } else if (Connessione cn = GetADOcn(PathARC09, QString()); cn.aperta()) {
                            const qint32 salvato =
                                dipendenteMostrato_ != 0 ? dipendenteMostrato_ : SelDip->CodDipendente();
                            if (const Esito e = griglia_->CaricaTotaliDipendente(cn, salvato); !e)
                                MostraErrore(0, e.errore());
                        }
                        griglia_->DopoSalvataggio();
                        salvato_ = griglia_->contenuto();
                    });
}

bool KovFrmPresenze::SalvaDatiPercipienti()
{
    QList<qint32> dipendenti;
    qint32 ricalcolo = 0;
    Sostituzione sostituzione = Sostituzione::Completa;
    if (Multiplo) {
        QString elenco;
        short ufficiale = 0;
        qint32 inizio = 0, fine = 0;
        QDate data;
        bool compressa = false, layout = false;
        KovFrmSelDip::istanza().Init(4, elenco, ufficiale, inizio, data, false, fine, compressa, layout);
        // Nobody chosen: nothing is written and nothing is confirmed, so the marks stay.
        if (elenco.isEmpty())
            return false;
        dipendenti = DipendentiElenco(elenco);
        if (Servizi::messaggi().domandaSiNo(u"Si desidera sostituire solo le causali movimentate nello schema?"_s))
            sostituzione = Sostituzione::Parziale;
    } else {
        // The worker whose month the grid shows (the picker may hold the next one already).
        ricalcolo = dipendenteMostrato_ != 0 ? dipendenteMostrato_ : SelDip->CodDipendente();
        // Rows under worker 0 would belong to nobody.
        if (ricalcolo == 0) {
            Servizi::messaggi().avviso(u"Nessun percipiente selezionato!"_s);
            return false;
        }
        dipendenti << ricalcolo;
    }
    AvanzamentoFinestra avanzamento;
    return SalvaPresenzeMese(PathARC09, PeriodoCorrente, dipendenti, ricalcolo, griglia_->righe(), &avanzamento,
                             sostituzione, Multiplo ? PathARC05 : QString(), Multiplo ? nullptr : &caricato_);
}

void KovFrmPresenze::ImportaSchemaOrario()
{
    const Clessidra clessidra;
    Connessione cn05 = GetADOcn(PathARC05, QString());
    if (!cn05.aperta())
        return;
    const auto schema = SchemaOrarioDipendente(cn05, SelDip->CodDipendente(), PeriodoCorrente, griglia_->causali());
    if (!schema) {
        MostraErrore(0, schema.esito().errore());
        return;
    }
    if (!schema->trovato)
        return;
    if (!schema->avviso.isEmpty()) {
        Servizi::messaggi().avviso(schema->avviso);
        return;
    }
    for (int g = 1; g <= griglia_->giorniMese(); ++g)
        ScriviCella(Grid, schema->riga, GrigliaPresenze::PrimoGiorno + g - 1, schema->giorni.at(g - 1));
    griglia_->CalcolaTotaliRiga(schema->riga);
    Servizi::messaggi().informazione(u"Caricamento schema eseguito!"_s);
}

void KovFrmPresenze::AzzeraGriglia()
{
    if (Servizi::messaggi().domandaSiNo(u"Si desidera veramente eseguire la cancellazione?\nLa cancellazione sarà "
                                        "definitiva solo dopo la conferma."_s))
        griglia_->Azzera();
}
