/*
 * Edits one cell of a QTableWidget at a time through a box the caller shows. Cell changes, clicks,
 * focus and Enter ask the rules whether to open a box, and apri hands over the cell, its box and
 * the text and colour it had. While the box is open, tasto and tastoPremuto pass keys to the
 * validator and the rules. esci checks the text, lets verifica and decidi accept or refuse it,
 * writes it to the cell and says whether the box may close. aperta_ holds the box until chiusa
 * moves on as Enter does, or annulla puts back the cell's text and colour; a refused exit sets
 * trattenuta_, which keeps the grid on that cell.
 */
#include "data/EditorGriglia.h"

#include "data/GestGriglie.h"

#include <QTableWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Key code of Enter, compared with the codes tasto records in ultimoTasto_.
constexpr short Invio = 13;

} // namespace

EditorGriglia::EditorGriglia(QTableWidget* griglia, RegoleGriglia regole, ValidazioneCampi validazione,
                             QObject* parent)
    : QObject(parent), griglia_(griglia), regole_(std::move(regole)), validazione_(std::move(validazione))
{
    // Defaults: moving onto a cell opens its box from column 2 on, and a click opens it on any
    // column but 0.
    if (!regole_.apreEntrando)
        regole_.apreEntrando = [](int colonna) { return colonna >= 2; };
    if (!regole_.apreCliccando)
        regole_.apreCliccando = [](int colonna) { return colonna != 0; };
    connect(griglia_, &QTableWidget::currentCellChanged, this,
            [this](int riga, int colonna, int, int) { cellaCambiata(riga, colonna); });
    connect(griglia_, &QTableWidget::cellClicked, this, [this](int, int) { cellaCliccata(); });
}

void EditorGriglia::cellaCambiata(int riga, int colonna)
{
    // Set while the grid is moved back below, so the currentCellChanged that move raises is
    // ignored instead of re-entering here.
    if (ripristinando_)
        return;
    if (trattenuta_ && aperta_) {
        // A refused box keeps the grid on its cell: whatever took the focus away does not happen.
        ripristinando_ = true;
        griglia_->setCurrentCell(aperta_->riga, aperta_->colonna);
        ripristinando_ = false;
        return;
    }
    // Qt gives -1 when the grid has no current cell.
    if (riga < 0 || colonna < 0)
        return;
    apriEditor_ = regole_.apreEntrando(colonna);
    apriSeRichiesto();
}

void EditorGriglia::cellaCliccata()
{
    if (trattenuta_)
        return;
    apriEditor_ = regole_.apreCliccando(griglia_->currentColumn());
    apriSeRichiesto();
}

void EditorGriglia::fuocoGriglia(bool daAltroControllo)
{
    // While a box is open (or closing) its own exit decides; during the move after Enter the new cell does.
    if (aperta_ || avanzando_)
        return;
    // Focus coming from another control is moved to at least primaRigaDati and colonnaAlFuoco:
    // current cell (0,0) with primaRigaDati 1 and colonnaAlFuoco 2 becomes (1,2). A cell off the
    // grid opens nothing.
    if (daAltroControllo && regole_.colonnaAlFuoco && !trattenuta_) {
        const int riga = std::max(griglia_->currentRow(), regole_.primaRigaDati);
        const int colonna = std::max(griglia_->currentColumn(), *regole_.colonnaAlFuoco);
        if (riga >= griglia_->rowCount() || colonna >= griglia_->columnCount())
            return;
        if (riga != griglia_->currentRow() || colonna != griglia_->currentColumn()) {
            // Entering the cell opens its box, as a move onto it does.
            griglia_->setCurrentCell(riga, colonna);
            // The move raised cellaCambiata, which may already have opened the box; a second
            // opening is avoided.
            if (aperta_)
                return;
        }
        apriEditor_ = true;
    }
    apriSeRichiesto();
}

void EditorGriglia::apriSeRichiesto()
{
    const int riga = griglia_->currentRow();
    const int colonna = griglia_->currentColumn();
    // A box opens only after Enter or a request, on a visible data row, and when casellaPer is
    // set. Both flags are cleared on every path, so a request counts for one attempt only.
    if ((ultimoTasto_ == Invio || apriEditor_) && riga >= regole_.primaRigaDati && colonna >= 0
        && RigaVisibile(griglia_, riga) && regole_.casellaPer) {
        if (aperta_ && aperta_->riga == riga && aperta_->colonna == colonna) {
            // Already laid there (the click that follows the cell change): one opening per move.
            ultimoTasto_ = 0;
            apriEditor_ = false;
            return;
        }
        if (std::optional<CasellaGriglia> casella = regole_.casellaPer(riga, colonna)) {
            // The cell's text and colour are kept now: esci compares with them, and annulla
            // restores them.
            aperta_ = AperturaCasella{riga, colonna, *casella, LeggiCella(griglia_, riga, colonna),
                                      ColoreCella(griglia_, riga, colonna)};
            trattenuta_ = false;
            ultimoTasto_ = 0;
            apriEditor_ = false;
            emit apri(*aperta_);
            return;
        }
    }
    ultimoTasto_ = 0;
    apriEditor_ = false;
}

void EditorGriglia::invioSullaGriglia()
{
    const int riga = griglia_->currentRow();
    const int colonna = griglia_->currentColumn();
    // On the last row, or with no current cell, Enter stays put. Otherwise a hidden next row is
    // first scrolled to the top.
    if (riga < 0 || colonna < 0 || riga >= griglia_->rowCount() - 1)
        return;
    if (!RigaVisibile(griglia_, riga + 1))
        ImpostaRigaInAlto(griglia_, riga + 1);
    griglia_->setCurrentCell(riga + 1, colonna);
}

bool EditorGriglia::tasto(int& codice, QString& testo)
{
    // Every key is recorded, so that the Enter which closes a box decides how chiusa advances.
    // Without a box or a testKey, the result is true for Enter only.
    ultimoTasto_ = static_cast<short>(codice);
    if (!aperta_ || !validazione_.testKey)
        return codice == Invio;
    // testKey may change codice and testo, which are passed by reference.
    return validazione_.testKey(aperta_->casella.famiglia, codice, testo);
}

bool EditorGriglia::tastoPremuto(int tasto, Qt::KeyboardModifiers modificatori, QString& testo)
{
    if (!aperta_ || !regole_.tastoPremuto)
        return false;
    return regole_.tastoPremuto(aperta_->riga, aperta_->colonna, tasto, modificatori, testo);
}

EsitoUscita EditorGriglia::esci(const QString& testo)
{
    // With no box open, the exit is allowed and the text is unchanged.
    if (!aperta_)
        return {true, 0, testo};
    const CasellaGriglia& casella = aperta_->casella;
    const int riga = aperta_->riga;
    const int colonna = aperta_->colonna;

    QString verificato = testo;
    // The text is accepted exactly when the validator's colour differs from coloreNonValido.
    // Without testColor the colour is 0.
    const Vb::Colore colore = validazione_.testColor
                                  ? validazione_.testColor(casella.famiglia, verificato, casella.attributi)
                                  : Vb::Colore(0);
    EsitoUscita esito{colore != validazione_.coloreNonValido, colore, testo};
    // testoIndietro decides whether the validator's rewritten text replaces the typed one: Sempre
    // always, SeAccettato only when it was accepted.
    if (casella.testoIndietro == TestoDalValidatore::Sempre
        || (casella.testoIndietro == TestoDalValidatore::SeAccettato && esito.lascia))
        esito.testo = verificato;

    if (esito.lascia && regole_.verifica) {
        Decisione verifica;
        verifica.testoCella = esito.testo;
        regole_.verifica(riga, colonna, casella, verifica);
        // A refusal keeps the box open, coloured as verifica says or else with coloreNonValido.
        if (verifica.accettata) {
            esito.testo = verifica.testoCella;
        } else {
            esito.lascia = false;
            esito.colore = verifica.coloreCasella.value_or(validazione_.coloreNonValido);
        }
    }

    // A box left as it opened changes nothing and marks nothing, whatever form the checks would give its text
    // ("0" and empty keep the meaning they had).
    const QString cella = LeggiCella(griglia_, riga, colonna);
    const bool invariata = testo == aperta_->testo && cella == aperta_->testo;
    // The value goes back to the cell under the box, which is not always the current one.
    if ((esito.lascia || casella.cellaAncheSeRifiutata) && !invariata && esito.testo != cella) {
        Decisione decisione;
        decisione.testoCella = esito.testo;
        // For example, "3.5" is written as "3,5"; with vuotoComeSpazio, an empty text is written
        // as a single space.
        if (casella.puntoInVirgola)
            decisione.testoCella.replace(u'.', u',');
        if (casella.vuotoComeSpazio && decisione.testoCella.isEmpty())
            decisione.testoCella = u" "_s;
        if (regole_.decidi)
            regole_.decidi(riga, colonna, casella, decisione);
        if (decisione.accettata) {
            ScriviCella(griglia_, riga, colonna, decisione.testoCella);
            if (decisione.marca)
                ImpostaColoreCella(griglia_, riga, colonna, ColoreModificato);
            if (regole_.modificata)
                regole_.modificata(riga, colonna);
        } else {
            esito.lascia = false;
            esito.colore = decisione.coloreCasella.value_or(validazione_.coloreNonValido);
        }
    }
    // A refused exit holds the grid on this cell until the next opening, chiusa or annulla.
    trattenuta_ = !esito.lascia;
    return esito;
}

void EditorGriglia::chiusa()
{
    if (!aperta_)
        return;
    // aperta_ and trattenuta_ are cleared before the move, so the cell change it causes can open
    // the next cell's box. avanzando_ keeps fuocoGriglia out while it runs.
    const AperturaCasella chiusa = *aperta_;
    aperta_.reset();
    trattenuta_ = false;
    avanzando_ = true;
    AvanzaConInvio(ultimoTasto_, griglia_, chiusa.casella.colonnaRitorno, chiusa.casella.modo,
                   chiusa.casella.colonnaModo2, chiusa.casella.ultimaColonna);
    avanzando_ = false;
    if (regole_.dopoUscita)
        regole_.dopoUscita(chiusa.riga, chiusa.colonna, chiusa.casella);
}

void EditorGriglia::annulla()
{
    if (!aperta_)
        return;
    const AperturaCasella chiusa = *aperta_;
    aperta_.reset();
    trattenuta_ = false;
    ultimoTasto_ = 0;
    apriEditor_ = false;
    // Only a cell changed while the box was open is rewritten, together with its colour.
    if (LeggiCella(griglia_, chiusa.riga, chiusa.colonna) != chiusa.testo) {
        ScriviCella(griglia_, chiusa.riga, chiusa.colonna, chiusa.testo);
        ImpostaColoreCella(griglia_, chiusa.riga, chiusa.colonna, chiusa.coloreCella);
    }
}
