/*
 * Implements the ENPALS month grid: one row per worker with code, name, hidden hours total, "Tot
 * GG" and the days of the month. Loading attaches archive 09 to a connection on archive 04, fills
 * the rows in name order and sets periodo_ from their Codi; FormattaGriglia then uses periodo_ for
 * the header and the day columns. The row totals come from TotaleGiorniENPALS, with reason 1's Ope
 * read again on cn04 at each call. Saving reads the period back from the header, asks before
 * overwriting foreign rows, then deletes and reinserts the whole table in one transaction.
 */
#include "attendance/GrigliaENPALS.h"

#include "attendance/GrigliaPresenze.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"

#include <QSignalBlocker>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// Widths in twips, as the window was designed.
constexpr int LarghezzaCodice = 800;
constexpr int LarghezzaNome = 2800;
constexpr int LarghezzaNumeri = 800;

// The alias of archive 04 on the save's connection, of archive 09 on the load's.
const QString Alias04 = u"a04"_s;
const QString Alias09 = u"a09"_s;

// Numbers go through Vb::Str and any other value goes out as its text, so both totals and day
// marks load as strings.
QString TestoLetto(const Valore& v)
{
    const Valore valore = ValoreNonNullo(v);
    return valore.isNumero() ? Vb::Str(valore.toDouble()) : valore.toString();
}

} // namespace

// With ope "C", the cells "4", "X" and "" count 2 days; with any other ope, the number counts its
// value, so the same cells count 5. A number cell worth 0 adds nothing unless ope is "C".
QString TotaleGiorniENPALS(const QString& ope, const QStringList& celleGiorni)
{
    float totale = 0.0f;
    const bool conta = ope == u"C"_s;
    for (const QString& cella : celleGiorni) {
        const ValoreGiorno v(cella);
        if (!conta && v.numero())
            totale += static_cast<float>(v.valore());
        else if (!v.vuoto())
            totale += 1.0f;
    }
    // A zero total gives the bare "0" that EliminaVuoti compares against; any other total goes
    // through the "#.00" format.
    return totale == 0.0f ? u"0"_s : Vb::Format(static_cast<double>(totale), u"#.00"_s);
}

// Runs the query on every call, with no cache. When the query fails or finds no row it returns
// blank, so totals then count the value of numbered days.
QString OperazioneCausale1(const Connessione& cn04)
{
    const auto rs = GetADOrs(u"SELECT * FROM TabCauPre WHERE Codi = 1"_s, cn04);
    if (!rs || rs->vuoto())
        return {};
    return ValoreNonNullo((*rs)[u"Ope"_s]).toString().trimmed();
}

GrigliaENPALS::GrigliaENPALS(QTableWidget* griglia) : griglia_(griglia)
{
    // Leaves only the header row; worker rows are appended by the load.
    griglia_->setColumnCount(Colonne);
    griglia_->setRowCount(1);
}

// periodo_ is "mm/yyyy": the first two characters are the month and the last four are the year.
int GrigliaENPALS::giorniMese() const { return GiorniMese(periodo_.left(2).toInt(), periodo_.right(4).toInt()); }

// Reads only the month's days, so cells past the month's end never reach a total.
QStringList GrigliaENPALS::giorniRiga(int riga) const
{
    QStringList celle;
    for (int g = 1; g <= giorniMese(); ++g)
        celle << LeggiCella(griglia_, riga, PrimoGiorno + g - 1);
    return celle;
}

// --- Layout -----------------------------------------------------------------------------------------------------

void GrigliaENPALS::FormattaGriglia()
{
    // The colouring moves the current cell; no box opens meanwhile.
    const QSignalBlocker blocco(griglia_);
    const Qt::Alignment sinistra = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment destra = Qt::AlignRight | Qt::AlignVCenter;
    griglia_->setColumnWidth(ColonnaCodice, TwipsInPixel(griglia_, LarghezzaCodice));
    griglia_->setColumnWidth(ColonnaNome, TwipsInPixel(griglia_, LarghezzaNome));
    // Width 0 hides the hours total, which is still loaded and saved.
    griglia_->setColumnWidth(ColonnaOre, 0);
    griglia_->setColumnWidth(ColonnaGiorni, TwipsInPixel(griglia_, LarghezzaNumeri));
    ScriviCella(griglia_, 0, ColonnaCodice, u"Cod."_s);
    // The header must end with the 7-character period, because SalvaDatiPercipienti reads it back
    // with right(7).
    ScriviCella(griglia_, 0, ColonnaNome, u"Percip. -> Mensilità: "_s + periodo_);
    ScriviCella(griglia_, 0, ColonnaOre, u"Tot ore"_s);
    ScriviCella(griglia_, 0, ColonnaGiorni, u"Tot GG"_s);

    ImpostaColonneGiorni(griglia_, periodo_, PrimoGiorno, LarghezzaNumeri);
    for (int colonna = ColonnaNome; colonna <= ColonnaGiorni; ++colonna)
        ColoraColonna(griglia_, colonna, ColoreDescrizioni, 2, 1);

    // Creates an item in every empty cell first, so that setTextAlignment never meets a missing
    // item.
    for (int r = 0; r < griglia_->rowCount(); ++r)
        for (int c = 0; c < Colonne; ++c) {
            if (!griglia_->item(r, c))
                ScriviCella(griglia_, r, c, QString());
            if (c >= ColonnaNome)
                griglia_->item(r, c)->setTextAlignment(c == ColonnaNome ? sinistra : destra);
        }
    // Row 0 is fixed only when worker rows follow it.
    ImpostaFixedRows(griglia_, griglia_->rowCount() > 1 ? 1 : 0);
    griglia_->clearSelection();
}

void GrigliaENPALS::DopoSalvataggio()
{
    {
        const QSignalBlocker blocco(griglia_);
        // The blocker's scope ends before FormattaGriglia, which sets up its own.
        ColoraDaRiga(griglia_, 1, ColonnaOre, Vb::ColoreSistemaSfondoFinestra);
    }
    // Lays the headers and day colours back over the reset background.
    FormattaGriglia();
}

// --- Totals and clean-up ------------------------------------------------------------------------------------------

void GrigliaENPALS::CalcolaTotaliRiga(int riga, const Connessione& cn04)
{
    // Ignores the header row and any index outside the grid.
    if (riga < 1 || riga >= griglia_->rowCount())
        return;
    ScriviCella(griglia_, riga, ColonnaGiorni, TotaleGiorniENPALS(OperazioneCausale1(cn04), giorniRiga(riga)));
}

void GrigliaENPALS::EliminaFestivi(bool sabati, const Connessione& cn04)
{
    const int mese = periodo_.left(2).toInt();
    const int anno = periodo_.right(4).toInt();
    for (int g = 1; g <= giorniMese(); ++g) {
        const QDate data(anno, mese, g);
        // A day is blanked when it is a Sunday, a holiday by IsFestivo, or a Saturday when sabati
        // is set.
        const bool blank = data.dayOfWeek() == Qt::Sunday || IsFestivo(data) ||
                           (sabati && data.dayOfWeek() == Qt::Saturday);
        if (!blank)
            continue;
        // Row 0 keeps its headers. The cell gets a single space rather than an empty string.
        for (int r = 1; r < griglia_->rowCount(); ++r)
            ScriviCella(griglia_, r, PrimoGiorno + g - 1, u" "_s);
    }
    // Reads Ope once for all rows instead of once per row.
    const QString ope = OperazioneCausale1(cn04);
    for (int r = 1; r < griglia_->rowCount(); ++r)
        ScriviCella(griglia_, r, ColonnaGiorni, TotaleGiorniENPALS(ope, giorniRiga(r)));
}

void GrigliaENPALS::Azzera()
{
    // Does nothing on a grid that has only the header row.
    if (griglia_->rowCount() > 1)
        PulisciGriglia(griglia_, 1, ColonnaOre, 1);
}

void GrigliaENPALS::EliminaVuoti(const Connessione& cn04)
{
    if (griglia_->rowCount() <= 1)
        return;
    const QSignalBlocker blocco(griglia_);
    // No rows are fixed while rows are removed; the fixed row is restored at the end, only if
    // worker rows remain.
    ImpostaFixedRows(griglia_, 0);
    const QString ope = OperazioneCausale1(cn04);
    // Walks backwards, so that a removal never shifts a row that has not been checked yet.
    for (int r = griglia_->rowCount() - 1; r >= 1; --r) {
        bool numero = false;
        // A total that does not parse, such as a blank one, is treated like 0.
        const double mostrato = Vb::NumeroItaliano(LeggiCella(griglia_, r, ColonnaGiorni).trimmed(), &numero,
                                                   Vb::FormaNumero::VirgolaAlMargine);
        // A row whose days still count is kept, whatever stale total it shows.
        const bool vuota = (!numero || mostrato == 0.0) && TotaleGiorniENPALS(ope, giorniRiga(r)) == u"0"_s;
        if (vuota)
            griglia_->removeRow(r);
    }
    ImpostaFixedRows(griglia_, griglia_->rowCount() > 1 ? 1 : 0);
}

// --- Load and save ------------------------------------------------------------------------------------------------

bool GrigliaENPALS::CaricaDatiPercipienti(const QString& percorso04, const QString& percorso09)
{
    // Keeps the hourglass up until the function returns.
    const Clessidra clessidra;
    {
        const QSignalBlocker blocco(griglia_);
        PulisciGriglia(griglia_, 1, 1, 0);
    }
    // Shows the generic message and gives false, for every failure that is not a damaged archive.
    const auto impossibile = [] {
        Servizi::messaggi().avviso(u"Impossibile accedere ai dati!"_s);
        return false;
    };
    Errore errore;
    // Attaching a missing file would make an empty one.
    if (!Esiste(percorso09))
        return impossibile();
    // AnaDP is read from the main schema on 04; ContPresenze is read through the a09 alias.
    Connessione cn = ApriConnessione(percorso04, &errore);
    if (!cn.aperta())
        return impossibile();
    // A damaged 09 gets its own message; any other attach failure gets the generic one.
    if (const Esito e = cn.attacca(percorso09, Alias09); !e) {
        if (!ErroreArchivioDanneggiato(e.errore()))
            return impossibile();
        MostraErrore(0, DannoArchivioPresenze(e.errore(), percorso09));
        return false;
    }
    // cono joins the trimmed surname and name; ties in name fall back to the code, which keeps the
    // order stable.
    const auto rs = GetADOrs(u"SELECT c.*, trim(trim(a.Cogd) || ' ' || trim(a.Nomd)) AS cono "
                             "FROM AnaDP AS a INNER JOIN a09.ContPresenze AS c ON a.CodDipendente = c.CodDipendente "
                             "ORDER BY cono COLLATE NOCASE, c.CodDipendente"_s,
                             cn);
    // Only read through it, and the connection closes on return: detached or not changes nothing.
    if (!rs) {
        // Damage is said as the file's that is damaged, the 09 or the 04, in its own words.
        const Errore danno = DannoSuConnessione(cn, rs.esito().errore());
        (void)cn.stacca(Alias09);
        if (!ErroreArchivioDanneggiato(danno))
            return impossibile();
        MostraErrore(0, danno);
        return false;
    }
    // Field positions by name: 0 code, 1 Codi, 2 tvmor, 3 tvmgg, 4 cono, then the days from
    // CampiGiorni at 5 onwards; the loop below reads positions 5 to 35.
    const auto campi = PosizioniCampi(*rs, QStringList{u"CodDipendente"_s, u"Codi"_s, u"tvmor"_s, u"tvmgg"_s,
                                                       u"cono"_s} + CampiGiorni());
    // A field missing from the result shows its error and loads nothing.
    if (!campi) {
        (void)cn.stacca(Alias09);
        MostraErrore(0, campi.esito().errore());
        return false;
    }
    const QSignalBlocker blocco(griglia_);
    // Appends after the header, since the grid was cleared above.
    for (int r = 0; r < rs->conteggio(); ++r) {
        const int riga = griglia_->rowCount();
        griglia_->setRowCount(riga + 1);
        // Pads the code to five digits, so 42 shows as "00042"; the save parses it back to 42.
        ScriviCella(griglia_, riga, ColonnaCodice, Vb::Format(rs->valore(r, campi->at(0)).toDouble(), u"00000"_s));
        ScriviCella(griglia_, riga, ColonnaNome, ValoreNonNullo(rs->valore(r, campi->at(4))).toString());
        ScriviCella(griglia_, riga, ColonnaOre, TestoLetto(rs->valore(r, campi->at(2))));
        ScriviCella(griglia_, riga, ColonnaGiorni, TestoLetto(rs->valore(r, campi->at(3))));
        for (int g = 1; g <= 31; ++g)
            ScriviCella(griglia_, riga, PrimoGiorno + g - 1, TestoLetto(rs->valore(r, campi->at(4 + g))));
        // Every row overwrites the period, so the last row's Codi wins. With no rows, periodo_
        // keeps its earlier value.
        periodo_ = ValoreNonNullo(rs->valore(r, campi->at(1))).toString();
    }
    (void)cn.stacca(Alias09);
    return true;
}

bool GrigliaENPALS::SalvaDatiPercipienti(const QString& percorso04, const QString& percorso09) const
{
    const Clessidra clessidra;
    // The period comes from the header text, not from periodo_.
    const QString periodo = LeggiCella(griglia_, 0, ColonnaNome).right(7);
    Errore errore;
    Connessione cn = ApriConnessione(percorso09, &errore);
    if (!cn.aperta()) {
        MostraErrore(0, errore);
        return false;
    }

    // The table holds one month: rows of another month, or of workers gone from AnaDP, would be replaced
    // without a word.
    {
        // Checked before attaching, since attaching a missing file would create it.
        if (!Esiste(percorso04)) {
            MostraErrore(0, Errore{3024, u"File non trovato: "_s + percorso04});
            return false;
        }
        if (const Esito e = cn.attacca(percorso04, Alias04); !e) {
            // The 04 is the one opened here: its damage is not the 09's.
            MostraErrore(0, DannoArchivio(e.errore(), percorso04));
            return false;
        }
        // Counts the rows with a null or different Codi, and the rows whose worker is not in
        // AnaDP; the period is a bound value.
        const auto rs = GetADOrs(u"SELECT COUNT(*) FROM ContPresenze WHERE Codi IS NULL OR Codi <> ? "
                                 "OR CodDipendente NOT IN (SELECT CodDipendente FROM a04.AnaDP "
                                 "WHERE CodDipendente IS NOT NULL)"_s,
                                 cn, nullptr, {periodo});
        // Damage met here is the file's that is damaged, the 09 or the 04: found while the 04 is attached.
        const Errore letto = rs ? Errore{} : DannoSuConnessione(cn, rs.esito().errore());
        // Only read: left attached, nothing the save writes reaches it.
        (void)cn.stacca(Alias04);
        if (!rs) {
            MostraErrore(0, letto);
            return false;
        }
        if (rs->valore(0, 0).toLongLong() > 0 &&
            !Servizi::messaggi().domandaSiNo(
                u"L'archivio contiene righe di altri periodi o di percipienti non più in anagrafica: il salvataggio "
                "le sostituirà con quelle della griglia (periodo "_s +
                periodo + u")."_s + u"\n"_s + u"Si desidera continuare?"_s))
            return false;
    }

    // Everything below runs inside this transaction; each failure goes through fallito, which
    // rolls back before showing its box.
    Transazione transazione(cn);
    // The box comes after the rollback: no other clerk's save waits on this one's lock while it is up.
    const auto fallito = [&transazione](const Errore& e, const std::optional<QString>& extra = std::nullopt) {
        transazione.rollback();
        MostraErrore(0, e, extra);
        return false;
    };
    if (!transazione.iniziata())
        return fallito(Errore{3246, u"Impossibile avviare la transazione"_s});
    // Empties the whole table: any stored row that is not in the grid is lost, which is what the
    // question above covers.
    if (const Esito e = cn.esegui(u"DELETE FROM ContPresenze"_s); !e)
        return fallito(e.errore());

    QString colonne = u"CodDipendente, Codi, tvmor, tvmgg"_s;
    QString segnaposti = u"?, ?, ?, ?"_s;
    // Builds g01..g31 (g = 7 gives "g07"), so the statement has 4 + 31 = 35 placeholders.
    for (int g = 1; g <= 31; ++g) {
        colonne += u", g%1"_s.arg(g, 2, 10, QChar(u'0'));
        segnaposti += u", ?"_s;
    }
    const QString inserisci = u"INSERT INTO ContPresenze (%1) VALUES (%2)"_s.arg(colonne, segnaposti);
    // Indexed by c - ColonnaOre: 0 is the hours total and 1 the day total.
    const QString nomiTotali[2] = {u"Tot ore"_s, u"Tot GG"_s};
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const QString codice = LeggiCella(griglia_, r, ColonnaCodice).trimmed();
        bool ok = false;
        const qint64 dipendente = codice.toLongLong(&ok);
        if (!ok)
            return fallito(Errore{13, u"Tipo non corrispondente"_s}, u"Percipiente \"%1\""_s.arg(codice));
        QVariantList valori{dipendente, periodo};
        for (int c = ColonnaOre; c <= ColonnaGiorni; ++c) {
            const QString testo = LeggiCella(griglia_, r, c).trimmed();
            // A blank total is written as 0.
            if (testo.isEmpty()) {
                valori << 0.0;
                continue;
            }
            // Parses the Italian number format, the same way EliminaVuoti does.
            const double numero = Vb::NumeroItaliano(testo, &ok, Vb::FormaNumero::VirgolaAlMargine);
            if (!ok)
                return fallito(Errore{13, u"Tipo non corrispondente"_s},
                               u"Percipiente %1, colonna \"%2\": \"%3\""_s.arg(codice, nomiTotali[c - ColonnaOre],
                                                                                testo));
            valori << numero;
        }
        // Columns 4 to 34 give 31 day values, even for a shorter month; a blank day is stored as a
        // single space.
        for (int c = PrimoGiorno; c < Colonne; ++c) {
            const QString testo = LeggiCella(griglia_, r, c).trimmed();
            valori << (testo.isEmpty() ? u" "_s : testo);
        }
        if (const Esito e = cn.esegui(inserisci, valori); !e)
            return fallito(e.errore());
    }
    // A failed commit also rolls back and shows the error.
    if (const Esito e = transazione.commit(); !e)
        return fallito(e.errore());
    return true;
}

// --- Input boxes --------------------------------------------------------------------------------------------------

RegoleGriglia GrigliaENPALS::regole(std::function<Connessione()> cn04)
{
    RegoleGriglia r;
    // Row 0 holds the headers and never gets a box.
    r.primaRigaDati = 1;
    r.casellaPer = [this](int, int colonna) -> std::optional<CasellaGriglia> {
        CasellaGriglia c;
        c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
        // Both kinds of box return to the hours column.
        c.colonnaRitorno = ColonnaOre;
        // The two totals take the ND box, six characters long.
        if (colonna == ColonnaOre || colonna == ColonnaGiorni) {
            c.famiglia = u"ND"_s;
            c.attributi.tipo = 2;
            c.lunghezzaMassima = 6;
            c.testoIndietro = TestoDalValidatore::Sempre;
            c.cellaAncheSeRifiutata = true;
            return c;
        }
        // No box over a day the month does not have.
        if (colonna >= PrimoGiorno && colonna < PrimoGiorno + giorniMese()) {
            // Day cells take the TM box, five characters long, with puntoInVirgola set.
            c.famiglia = u"TM"_s;
            c.lunghezzaMassima = 5;
            c.puntoInVirgola = true;
            return c;
        }
        return std::nullopt;
    };
    // cn04 is called only when a day box is left, so each recount reads Ope on the connection it
    // returns.
    r.dopoUscita = [this, cn04](int riga, int colonna, const CasellaGriglia&) {
        // Leaving a totals box keeps the typed value, with no recount.
        if (colonna >= PrimoGiorno)
            CalcolaTotaliRiga(riga, cn04());
    };
    return r;
}
