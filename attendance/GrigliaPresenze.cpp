/*
 * Drives a QTableWidget as a monthly attendance grid. Row 0 holds the headers, and each later row
 * is one reason read from TabCauPre, with its code, description, two totals and 31 day columns
 * starting at PrimoGiorno. CaricaRigheCausali must run before anything else, because it both
 * appends the rows and fills causali_, and causaleRiga looks reasons up through the code cell of a
 * row. Loading a worker's month, computing totals and the input rules all depend on that lookup.
 * The editor calls the functions returned by regole to choose a box per column, to accept or
 * refuse a day's text by trying the row totals with it, and to refresh the totals after a day box
 * is left.
 */
#include "attendance/GrigliaPresenze.h"

#include "attendance/ColoriGiorno.h"
#include "attendance/CompilazioneAutomatica.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"

#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableWidget>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Widths in twips, as the window was designed.
constexpr int LarghezzaCodice = 500;
constexpr int LarghezzaCausale = 2800;
constexpr int LarghezzaNumeri = 800;

// VB's "subscript out of range", what a reason code outside the rules array raises.
Errore FuoriIntervallo() { return Errore{9, u"Indice non compreso nell'intervallo"_s}; }

// A reason whose numbers are hours: it does not count ("C") and has more than a days variable.
bool SommaOre(const DatiCausale& causale) { return causale.Ope != u"C" && !(causale.Vmor == 0 && causale.Vmgg != 0); }

// A day of a reason that sums hours holds at most a day's hours; a time h:mm is taken as hours and hundredths
// (8:30 is 8,5, 8:20 is 8,33, as the timetables are). Nothing when the text is neither, so the reason's
// characters keep working; false when it is hours that cannot be.
std::optional<bool> OreDelGiorno(QString& testo)
{
    if (testo.contains(u':')) {
        // One or two hour digits, a colon and exactly two minute digits, with spaces allowed
        // around; "8:5" or "108:00" do not match and are refused.
        static const QRegularExpression ora(u"^\\s*(\\d{1,2}):(\\d{2})\\s*$"_s);
        const QRegularExpressionMatch m = ora.match(testo);
        if (!m.hasMatch())
            return false;
        const int ore = m.captured(1).toInt();
        const int minuti = m.captured(2).toInt();
        // Minutes of 60 or more are refused, and the whole time may reach 24:00 but not pass it:
        // 24:00 is 1440 minutes and is accepted, 24:01 is 1441 and refused.
        if (minuti >= 60 || ore * 60 + minuti > 24 * 60)
            return false;
        // The text is replaced in place, so the editor goes on with the converted hours rather
        // than the typed time; the minutes are handed on as hundredths, so 8:30 is passed as 8.30.
        testo = TestoOre(CentesimiOreGiorno(ore + minuti / 100.0));
        return true;
    }
    const ValoreGiorno valore(testo);
    if (!valore.numero())
        return std::nullopt;
    // A plain number is a valid day only from 0 to 24 inclusive; negative values and values above
    // a day are refused.
    return valore.valore() >= 0 && valore.valore() <= 24;
}

// A null stored total becomes ValoreNonNullo's default, a number goes through TestoSingolo, and
// anything else is shown as its own text.
QString TestoValore(const Valore& v)
{
    const Valore valore = ValoreNonNullo(v);
    return valore.isNumero() ? TestoSingolo(valore.toDouble()) : valore.toString();
}

} // namespace

// Month and year come from the first two and last four characters of the "mm/yyyy" key, and each
// of the 31 columns is then either shown or hidden; when the month has 30 days, only the column of
// day 31, primaColonna + 30, is hidden.
void ImpostaColonneGiorni(QTableWidget* griglia, const ChiavePeriodo& periodo, int primaColonna, int larghezza)
{
    const int mese = periodo.left(2).toInt();
    const int anno = periodo.right(4).toInt();
    const int giorni = GiorniMese(mese, anno);
    for (int g = 1; g <= 31; ++g) {
        const int colonna = primaColonna + g - 1;
        // A day past the month keeps whatever header it had.
        if (g > giorni) {
            griglia->setColumnWidth(colonna, 0);
            griglia->setColumnHidden(colonna, true);
            continue;
        }
        const QDate data(anno, mese, g);
        griglia->setColumnHidden(colonna, false);
        ScriviCella(griglia, 0, colonna, u"%1 %2"_s.arg(Vb::Format(data, u"ddd"_s)).arg(g));
        // Only days for which ColoriGiorno returns a colour are painted; the other columns keep
        // the colour they already had.
        if (const auto colore = ColoriGiorno::ColoreColonna(data))
            ColoraColonna(griglia, colonna, *colore);
        // The width is set again on every call, which restores a column that an earlier, shorter
        // month left at width 0.
        griglia->setColumnWidth(colonna, TwipsInPixel(griglia, larghezza));
    }
}

// Only the header row exists at first; the reason rows are appended later by CaricaRigheCausali.
GrigliaPresenze::GrigliaPresenze(QTableWidget* griglia) : griglia_(griglia)
{
    griglia_->setColumnCount(Colonne);
    griglia_->setRowCount(1);
}

// Computed from periodo_ on every call, so a later impostaPeriodo changes the visible days, the
// totals and the box rules at once.
int GrigliaPresenze::giorniMese() const { return GiorniMese(periodo_.left(2).toInt(), periodo_.right(4).toInt()); }

const DatiCausale& GrigliaPresenze::causaleRiga(int riga) const
{
    // A shared empty reason, used for the header row, for a blank or non-numeric code and for a
    // code outside 1 to CausaliMassime; the reference it returns stays valid for the life of the
    // program.
    static const DatiCausale nessuna;
    const int codi = LeggiCella(griglia_, riga, ColonnaCodice).trimmed().toInt();
    // A code is its own index into causali_, so this lookup never reaches index 0.
    return codi >= 1 && codi <= CausaliMassime ? causali_[static_cast<size_t>(codi)] : nessuna;
}

// --- Loading ----------------------------------------------------------------------------------------------------

Esito GrigliaPresenze::CaricaRigheCausali(const Connessione& cn)
{
    const Clessidra clessidra;
    const auto rs = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cn);
    if (!rs)
        return rs.esito();
    const auto campi = PosizioniCampi(
        *rs, {u"Codi"_s, u"Caus"_s, u"CodExt"_s, u"Vmor"_s, u"Vmgg"_s, u"CaGG"_s, u"Ope"_s, u"Blocco"_s});
    if (!campi)
        return campi.esito();
    const auto campo = [&](int r, int i) { return ValoreNonNullo(rs->valore(r, campi->at(i))); };
    // Without the blocker, every appended row and written cell would signal the editor while the
    // load runs.
    const QSignalBlocker blocco(griglia_);
    for (int r = 0; r < rs->conteggio(); ++r) {
        // Rows are appended after those already present, so the first reason lands on row 1, just
        // below the header.
        const int riga = griglia_->rowCount();
        griglia_->setRowCount(riga + 1);
        const qint64 codi = rs->valore(r, campi->at(0)).toLongLong();
        ScriviCella(griglia_, riga, ColonnaCodice, QString::number(codi));
        ScriviCella(griglia_, riga, ColonnaCausale, campo(r, 1).toString());
        // An out-of-range code stops the load after its row and two cells have been written; the
        // rows read before it stay in the grid.
        if (codi < 1 || codi > CausaliMassime)
            return Esito::errore(FuoriIntervallo());
        DatiCausale& c = causali_[static_cast<size_t>(codi)];
        // The grid row of the reason, which is never 0 here, because row 0 is the header.
        c.Riga = static_cast<short>(riga);
        c.Codi = static_cast<qint32>(codi);
        c.CodExt = campo(r, 2).toString().trimmed();
        c.Vmor = campo(r, 3).toInt();
        c.Vmgg = campo(r, 4).toInt();
        c.CaGG = campo(r, 5).toString().trimmed();
        c.Ope = campo(r, 6).toString();   // as stored
        // A null Blocco counts as 0, which means unlocked; any nonzero number locks the reason to
        // its CaGG text.
        c.Blocco = ValoreNonNullo(rs->valore(r, campi->at(7)), 0).toDouble() != 0.0;
    }
    return {};
}

Esito GrigliaPresenze::CaricaPresenzeDipendente(const Connessione& cn, qint32 dipendente)
{
    const Clessidra clessidra;
    // The totals and days are cleared first, so a worker with no stored month is left showing an
    // empty grid.
    PulisciGriglia(griglia_, 1, ColonnaOre, 1);
    return leggiMese(cn, dipendente, true);
}

Esito GrigliaPresenze::CaricaTotaliDipendente(const Connessione& cn, qint32 dipendente)
{
    // Only the two total cells are blanked and the typed days stay; rows with no stored record
    // keep empty totals.
    for (int r = 1; r < griglia_->rowCount(); ++r)
        for (const int c : {ColonnaOre, ColonnaGiorni})
            ScriviCella(griglia_, r, c, QString());
    return leggiMese(cn, dipendente, false);
}

void GrigliaPresenze::RicalcolaTotaliMostrati()
{
    for (int r = 1; r < griglia_->rowCount(); ++r)
        CalcolaTotaliRiga(r);
}

Esito GrigliaPresenze::leggiMese(const Connessione& cn, qint32 dipendente, bool giorni)
{
    // One query per call; after it, each grid row searches the records linearly for its reason
    // code, and the first matching record wins.
    const auto rs = GetADOrs(u"SELECT * FROM GesPresenzeLU WHERE CodDipendente = ? AND Peri = ?"_s, cn, nullptr,
                             {dipendente, periodo_});
    if (!rs)
        return rs.esito();
    // With no stored month, the grid stays as the caller cleared it.
    if (rs->vuoto())
        return {};
    // Positions: 0 is Codi, 1 is tvmor, 2 is tvmgg, and the 31 day fields follow from 3, so day g
    // is at 2 + g.
    const auto campi = PosizioniCampi(*rs, QStringList{u"Codi"_s, u"tvmor"_s, u"tvmgg"_s} + CampiGiorni());
    if (!campi)
        return campi.esito();
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const QString codice = LeggiCella(griglia_, r, ColonnaCodice).trimmed();
        int trovata = -1;
        for (int i = 0; i < rs->conteggio() && trovata < 0; ++i)
            if (ValoreNonNullo(rs->valore(i, campi->at(0))).toString() == codice)
                trovata = i;
        if (trovata < 0)
            continue;
        ScriviCella(griglia_, r, ColonnaOre, TestoValore(rs->valore(trovata, campi->at(1))));
        ScriviCella(griglia_, r, ColonnaGiorni, TestoValore(rs->valore(trovata, campi->at(2))));
        for (int g = 1; giorni && g <= 31; ++g) {
            const QString cella = ValoreNonNullo(rs->valore(trovata, campi->at(2 + g))).toString();
            // Empty and "0" cells are skipped, so a stored zero day shows as blank.
            if (!cella.isEmpty() && cella != u"0"_s)
                ScriviCella(griglia_, r, PrimoGiorno + g - 1, cella);
        }
    }
    return {};
}

// --- Layout -----------------------------------------------------------------------------------------------------

void GrigliaPresenze::ImpostaGrigliaPresenze()
{
    // The layout moves the current cell while it colours; no box opens meanwhile.
    const QSignalBlocker blocco(griglia_);
    const Qt::Alignment sinistra = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment destra = Qt::AlignRight | Qt::AlignVCenter;
    griglia_->setColumnWidth(ColonnaCodice, TwipsInPixel(griglia_, LarghezzaCodice));
    griglia_->setColumnWidth(ColonnaCausale, TwipsInPixel(griglia_, LarghezzaCausale));
    griglia_->setColumnWidth(ColonnaOre, TwipsInPixel(griglia_, LarghezzaNumeri));
    griglia_->setColumnWidth(ColonnaGiorni, TwipsInPixel(griglia_, LarghezzaNumeri));
    ScriviCella(griglia_, 0, ColonnaCodice, u"Cod."_s);
    ScriviCella(griglia_, 0, ColonnaCausale, u"Causali -> Mensilità: "_s + periodo_);
    ScriviCella(griglia_, 0, ColonnaOre, u"Tot ore"_s);
    ScriviCella(griglia_, 0, ColonnaGiorni, u"Tot GG"_s);

    ImpostaColonneGiorni(griglia_, periodo_, PrimoGiorno, LarghezzaNumeri);
    for (int colonna = ColonnaCausale; colonna <= ColonnaGiorni; ++colonna)
        ColoraColonna(griglia_, colonna, ColoreDescrizioni, 2, 1);

    // Every cell, the headers included, gets an item, so the alignment below and later colour
    // calls never meet a null item; code and reason are aligned left, totals and days right.
    for (int r = 0; r < griglia_->rowCount(); ++r)
        for (int c = 0; c < Colonne; ++c) {
            if (!griglia_->item(r, c))
                ScriviCella(griglia_, r, c, QString());
            griglia_->item(r, c)->setTextAlignment(c <= ColonnaCausale ? sinistra : destra);
        }
    // Row 0 is frozen as the header.
    ImpostaFixedRows(griglia_, 1);
    griglia_->clearSelection();
}

void GrigliaPresenze::DopoSalvataggio()
{
    {
        const QSignalBlocker blocco(griglia_);
        // Signals are blocked only while the colours are reset, because ImpostaGrigliaPresenze
        // blocks them itself.
        ColoraDaRiga(griglia_, 1, ColonnaOre, Vb::ColoreSistemaSfondoFinestra);
    }
    ImpostaGrigliaPresenze();
}

// --- Editing ----------------------------------------------------------------------------------------------------

void GrigliaPresenze::CalcolaTotaliRiga(int riga)
{
    // The header row and rows past the end are ignored, so editor callbacks may pass any row.
    if (riga < 1 || riga >= griglia_->rowCount())
        return;
    QStringList celle;
    // Only the days of the month are passed, so values left in hidden columns never reach the
    // totals.
    for (int g = 1; g <= giorniMese(); ++g)
        celle << LeggiCella(griglia_, riga, PrimoGiorno + g - 1);
    // The row's reason decides how its cells count; a row without a known code uses the empty
    // reason.
    const auto totali = ::CalcolaTotaliRiga(causaleRiga(riga), celle);
    // A stored value too large for a total shows no total; a typed one is refused before it gets here.
    ScriviCella(griglia_, riga, ColonnaOre, totali ? TestoTotale(totali->ore) : QString());
    ScriviCella(griglia_, riga, ColonnaGiorni, totali ? TestoTotale(totali->giorni) : QString());
}

void GrigliaPresenze::EvidenziaIntestazioni()
{
    const int riga = griglia_->currentRow();
    const int colonna = griglia_->currentColumn();
    // Slots 0 and 1 take the new position; slots 2 and 3 still hold the last highlight, which is
    // reset before it is overwritten, so on the first call the header cell (0,0) is reset.
    posizioneCorrente_[0] = riga;
    posizioneCorrente_[1] = colonna;
    ImpostaColoreCella(griglia_, posizioneCorrente_[2], ColonnaCodice, Vb::ColoreSistemaPulsante);
    ImpostaColoreCella(griglia_, 0, posizioneCorrente_[3], Vb::ColoreSistemaPulsante);
    posizioneCorrente_[2] = riga;
    posizioneCorrente_[3] = colonna;
    ImpostaColoreCella(griglia_, 0, colonna, ColoreEvidenziato);
    ImpostaColoreCella(griglia_, riga, ColonnaCodice, ColoreEvidenziato);
}

// Clears the same range that CaricaPresenzeDipendente clears before reading.
void GrigliaPresenze::Azzera() { PulisciGriglia(griglia_, 1, ColonnaOre, 1); }

QList<RigaPresenze> GrigliaPresenze::righe() const
{
    QList<RigaPresenze> righe;
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        RigaPresenze riga{LeggiCella(griglia_, r, ColonnaCodice).trimmed(),
                          LeggiCella(griglia_, r, ColonnaOre).trimmed(),
                          LeggiCella(griglia_, r, ColonnaGiorni).trimmed(),
                          {}};
        // Days past the month hold nothing, whatever their hidden cells say.
        for (int g = 1; g <= 31; ++g)
            riga.celle << (g <= giorniMese() ? LeggiCella(griglia_, r, PrimoGiorno + g - 1).trimmed() : QString());
        righe << riga;
    }
    return righe;
}

QStringList GrigliaPresenze::contenuto() const
{
    QStringList testi;
    for (const RigaPresenze& riga : righe())
        testi << riga.codi + u'|' + riga.celle.join(u'|');
    return testi;
}

CasellaGriglia GrigliaPresenze::CasellaTotali()
{
    // Static because it depends on no month; regole adds the last column for Enter.
    CasellaGriglia c;
    c.famiglia = u"ND"_s;
    c.attributi.tipo = 2;
    c.lunghezzaMassima = 6;
    c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
    c.testoIndietro = TestoDalValidatore::Sempre;
    c.cellaAncheSeRifiutata = true;
    c.colonnaRitorno = ColonnaOre;
    return c;
}

CasellaGriglia GrigliaPresenze::casellaGiorni() const
{
    CasellaGriglia c;
    c.famiglia = u"TM"_s;
    c.lunghezzaMassima = 5;
    c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
    c.puntoInVirgola = true;
    c.colonnaRitorno = ColonnaOre;
    // After the month's last day Enter goes on to the next row, not into the hidden days.
    c.ultimaColonna = PrimoGiorno + giorniMese() - 1;
    return c;
}

RegoleGriglia GrigliaPresenze::regole(std::function<void(const QString&)> messaggioStato)
{
    RegoleGriglia r;
    r.primaRigaDati = 1;
    r.colonnaAlFuoco = PrimoGiorno;
    // The row is ignored, because the box depends only on the column.
    r.casellaPer = [this](int, int colonna) -> std::optional<CasellaGriglia> {
        if (colonna == ColonnaOre || colonna == ColonnaGiorni) {
            CasellaGriglia c = CasellaTotali();
            // Totals boxes also stop Enter at the last day of the month, as the day boxes do.
            c.ultimaColonna = PrimoGiorno + giorniMese() - 1;
            return c;
        }
        // No box over a day the month does not have.
        if (colonna >= PrimoGiorno && colonna < PrimoGiorno + giorniMese())
            return casellaGiorni();
        return std::nullopt;
    };
    r.decidi = [this, messaggioStato](int riga, int colonna, const CasellaGriglia&, Decisione& d) {
        // Columns before PrimoGiorno, which include both totals, and empty texts pass without
        // checks.
        if (colonna < PrimoGiorno || d.testoCella.isEmpty())
            return;
        const DatiCausale& causale = causaleRiga(riga);
        // Hours are checked only for reasons that sum hours, and a text that is neither hours nor
        // a time counts as valid here; OreDelGiorno may rewrite d.testoCella before the totals
        // below see it.
        const bool oreValide = !SommaOre(causale) || OreDelGiorno(d.testoCella).value_or(true);
        QStringList celle;
        for (int g = 1; g <= giorniMese(); ++g)
            celle << (PrimoGiorno + g - 1 == colonna ? d.testoCella : LeggiCella(griglia_, riga, PrimoGiorno + g - 1));
        const bool entraNelTotale = static_cast<bool>(::CalcolaTotaliRiga(causale, celle));
        // Three refusals: hours that cannot be, a row whose totals cannot be computed, or a locked
        // reason given any text other than its CaGG after trimming. With Blocco set and CaGG "F",
        // typing "8" is refused.
        if (!oreValide || !entraNelTotale || (causale.Blocco && d.testoCella.trimmed() != causale.CaGG)) {
            if (messaggioStato)
                messaggioStato(u"Valore non valido!"_s);
            // The refusal travels back through d, and the colour marks the box.
            d.accettata = false;
            d.coloreCasella = ColoreRifiuto;
        }
    };
    r.dopoUscita = [this](int riga, int colonna, const CasellaGriglia&) {
        // Leaving a day box recomputes the row totals; leaving a totals box keeps what was typed.
        if (colonna >= PrimoGiorno)
            CalcolaTotaliRiga(riga);
    };
    r.tastoPremuto = [this](int riga, int colonna, int, Qt::KeyboardModifiers modificatori, QString& testo) {
        const Qt::KeyboardModifiers maiuscoloControllo = Qt::ShiftModifier | Qt::ControlModifier;
        // Only Ctrl+Shift without Alt, and only on a day column; any other chord or column leaves
        // the key to the editor.
        if (colonna < PrimoGiorno || (modificatori & (maiuscoloControllo | Qt::AltModifier)) != maiuscoloControllo)
            return false;
        // The box gets the reason's CaGG, which is the one text a locked reason accepts.
        testo = causaleRiga(riga).CaGG;
        return true;
    };
    return r;
}
