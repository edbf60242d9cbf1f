/*
 * Runs the annual attendance grid of one worker for the year anno_. Row 0 holds the headers. Each
 * later row is one month of ContPresenze in archive 10: a blank column, the month, the hidden
 * hours, the day total, 31 day cells and four pay columns. CaricaDatiPercipiente rebuilds the
 * rows, and CaricaRetribuzioni can then overwrite Ret. Lorda with archive 05's monthly pay.
 * FormattaGriglia lays out and colours whatever rows exist, so it runs after the load. The boxes
 * from regole mark edits and recount a row's days. SalvaDatiPercipienti writes every month in one
 * transaction, and DopoSalvataggio clears the edit flag and formats again.
 */
#include "attendance/GrigliaAnnuale.h"

#include "attendance/ColoriGiorno.h"
#include "attendance/GrigliaPresenze.h"
#include "attendance/MainGesPre.h"
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/Utilita.h"
#include "platform/Clessidra.h"
#include "platform/Servizi.h"
#include "schema/SerieColonne.h"

#include <QSignalBlocker>
#include <QTableWidget>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Widths in twips, as the window was designed.
constexpr int LarghezzaVuota = 150;
constexpr int LarghezzaMese = 1000;
constexpr int LarghezzaGiorni = 800;
constexpr int LarghezzaGiorno = 350;
constexpr int LarghezzaPaga = 1200;

// Thousands separator and two decimals.
const QString FormatoImporto = u"#,##0.00"_s;

const QStringList& CampiPaga()
{
    // The order matters: the load reads these at positions 34 to 37, and the save binds them in
    // this order.
    static const QStringList campi{u"RetSpett"_s, u"nGGnRet"_s, u"RetMens"_s, u"nGGANF"_s};
    return campi;
}

// A stored value as the grid shows it; a Null as the default.
QString TestoLetto(const Valore& v, const QString& predefinito, bool singolo = false)
{
    // A Null becomes the default. Anything that is not a number is shown as stored, and numbers go
    // through TestoSingolo or Vb::Str.
    const Valore valore = ValoreNonNullo(v, predefinito);
    if (!valore.isNumero())
        return valore.toString();
    return singolo ? TestoSingolo(valore.toDouble()) : Vb::Str(valore.toDouble());
}

// The header of a column in row 0.
QString Intestazione(int colonna)
{
    // Columns before PrimoGiorno take fixed headers, the day columns are numbered from 1
    // (PrimoGiorno+4 shows "5"), and the pay columns follow from RetLorda.
    static const QString fisse[4] = {QString(), u"Mensilità: "_s, u"Tot ore"_s, u"Tot GG"_s};
    static const QString paga[4] = {u"Ret. Lorda"_s, u"N GG non ret."_s, u"Ret. Mensile"_s, u"N GG ANF"_s};
    if (colonna < GrigliaAnnuale::PrimoGiorno)
        return fisse[colonna];
    if (colonna < GrigliaAnnuale::RetLorda)
        return QString::number(colonna - GrigliaAnnuale::PrimoGiorno + 1);
    return paga[colonna - GrigliaAnnuale::RetLorda];
}

QString Importo(const Valore& v) { return Vb::Format(ValoreNonNullo(v, 0).toDouble(), FormatoImporto); }

} // namespace

QStringList AnniPresenzeAnnuali(const QDate& oggi)
{
    QStringList anni;
    // Runs from this year down to 2000, newest first; a date before 2000 gives an empty list.
    for (int anno = oggi.year(); anno >= 2000; --anno)
        anni << QString::number(anno);
    return anni;
}

int ContaGiorni(const QStringList& celle, int giorniMese)
{
    int giorni = 0;
    // Only the month's own days count: for February 2023 (28 days), cells 29 to 31 are skipped. A
    // cell counts when, trimmed, it is "X" or ValoreGiorno reads it as a number.
    for (int g = 0; g < giorniMese && g < celle.size(); ++g) {
        const QString cella = celle.at(g).trimmed();
        if (cella == u"X"_s || ValoreGiorno(cella).numero())
            ++giorni;
    }
    return giorni;
}

GrigliaAnnuale::GrigliaAnnuale(QTableWidget* griglia) : griglia_(griglia)
{
    // Only the header row at first; the load appends the month rows.
    griglia_->setColumnCount(Colonne);
    griglia_->setRowCount(1);
}

// The month is the first two characters of the month cell; text that is not a number gives 0.
int GrigliaAnnuale::meseRiga(int riga) const { return LeggiCella(griglia_, riga, ColonnaMese).left(2).toInt(); }

int GrigliaAnnuale::giorniMeseRiga(int riga) const { return GiorniMese(meseRiga(riga), anno_.toInt()); }

QStringList GrigliaAnnuale::giorniRiga(int riga) const
{
    QStringList celle;
    for (int c = PrimoGiorno; c < RetLorda; ++c)
        celle << LeggiCella(griglia_, riga, c);
    return celle;
}

// --- Layout -----------------------------------------------------------------------------------------------------

void GrigliaAnnuale::FormattaGriglia()
{
    // The colouring moves the current cell; no box opens meanwhile.
    const QSignalBlocker blocco(griglia_);
    griglia_->setColumnWidth(0, TwipsInPixel(griglia_, LarghezzaVuota));
    griglia_->setColumnWidth(ColonnaMese, TwipsInPixel(griglia_, LarghezzaMese));
    // Width 0 hides the hours, and casellaPer opens no box in a column of width 0.
    griglia_->setColumnWidth(ColonnaOre, 0);
    griglia_->setColumnWidth(ColonnaGiorni, TwipsInPixel(griglia_, LarghezzaGiorni));
    for (int c = PrimoGiorno; c < RetLorda; ++c)
        griglia_->setColumnWidth(c, TwipsInPixel(griglia_, LarghezzaGiorno));
    for (int c = RetLorda; c <= GiorniANF; ++c)
        griglia_->setColumnWidth(c, TwipsInPixel(griglia_, LarghezzaPaga));
    for (int c = 0; c < Colonne; ++c)
        ScriviCella(griglia_, 0, c, Intestazione(c));

    // Each cell is given an item first, since item() is null for a cell never written and the
    // alignment needs it.
    for (int r = 0; r < griglia_->rowCount(); ++r)
        for (int c = 0; c < Colonne; ++c) {
            if (!griglia_->item(r, c))
                ScriviCella(griglia_, r, c, QString());
            Qt::Alignment allineamento = Qt::AlignRight | Qt::AlignVCenter;
            if (c == ColonnaMese)
                allineamento = Qt::AlignLeft | Qt::AlignVCenter;
            else if (c >= PrimoGiorno && c < RetLorda)
                allineamento = Qt::AlignCenter;
            griglia_->item(r, c)->setTextAlignment(allineamento);
        }

    const int anno = anno_.toInt();
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const int mese = meseRiga(r);
        const int giorni = GiorniMese(mese, anno);
        for (int g = 1; g <= 31; ++g) {
            std::optional<Vb::Colore> colore;
            // Cells past the month's end get colour 0. A day whose date is invalid keeps its
            // colour.
            if (g > giorni)
                colore = 0;
            else if (const QDate data(anno, mese, g); data.isValid())
                colore = ColoriGiorno::ColoreColonna(data);
            if (!colore)
                continue;
            // ColoraRighe needs these out parameters; their values are not used here.
            int ultimaRiga = -1, ultimaColonna = -1;
            ColoraRighe(griglia_, r, PrimoGiorno + g - 1, *colore, ultimaRiga, ultimaColonna);
        }
    }
    // The columns last: they leave the hidden hours of the first month current, with the days scrolled back.
    for (int c = ColonnaMese; c <= ColonnaGiorni; ++c)
        ColoraColonna(griglia_, c, ColoreDescrizioni, ColonnaOre, 1);
    for (int c = RetLorda; c <= GiorniANF; ++c)
        ColoraColonna(griglia_, c, ColoriGiorno::Editabile, ColonnaOre, 1);
    // The header row becomes fixed only when at least one month row lies below it.
    ImpostaFixedRows(griglia_, griglia_->rowCount() > 1 ? 1 : 0);
    griglia_->setProperty("FixedCols", ColonneFisse);
    griglia_->clearSelection();
}

void GrigliaAnnuale::DopoSalvataggio()
{
    {
        const QSignalBlocker blocco(griglia_);
        // Resets the background from row 1 before FormattaGriglia recolours. Signals are blocked
        // only for this step, because FormattaGriglia blocks its own.
        ColoraDaRiga(griglia_, 1, ColonnaOre, Vb::ColoreSistemaSfondoFinestra);
    }
    modifiche_ = false;
    FormattaGriglia();
}

// --- Day count and clean-up -------------------------------------------------------------------------------------

void GrigliaAnnuale::ContaGiorniRiga(int riga)
{
    // The header row and indices outside the grid are ignored.
    if (riga < 1 || riga >= griglia_->rowCount())
        return;
    ScriviCella(griglia_, riga, ColonnaGiorni, QString::number(ContaGiorni(giorniRiga(riga), giorniMeseRiga(riga))));
}

void GrigliaAnnuale::EliminaFestivi(bool sabati)
{
    const int anno = anno_.toInt();
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const int mese = meseRiga(r);
        // Sundays, holidays and, when asked, Saturdays are blanked to " ", then the row's total is
        // counted again.
        for (int g = 1; g <= GiorniMese(mese, anno); ++g) {
            const QDate data(anno, mese, g);
            if (!data.isValid())
                continue;
            if (data.dayOfWeek() == Qt::Sunday || IsFestivo(data) || (sabati && data.dayOfWeek() == Qt::Saturday))
                ScriviCella(griglia_, r, PrimoGiorno + g - 1, u" "_s);
        }
        ContaGiorniRiga(r);
    }
}

// --- Load, pay and save -------------------------------------------------------------------------------------------

bool GrigliaAnnuale::CaricaDatiPercipiente(const QString& percorso10, qint64 dipendente)
{
    const Clessidra clessidra;
    const QSignalBlocker blocco(griglia_);
    PulisciGriglia(griglia_, 1, 1, 0);
    modifiche_ = false;
    // Every return goes through fine, which hides the grid when no month row was loaded.
    const auto fine = [this](bool riuscito) {
        griglia_->setVisible(griglia_->rowCount() > 1);
        return riuscito;
    };
    // A damaged archive is said in the annual archive's words, at its opening (GetADOcn) or at the read.
    Connessione cn = GetADOcn(percorso10, QString());
    if (!cn.aperta())
        return fine(false);
    // Codi is "mm/yyyy", as the save builds it, so its last four characters select the year and
    // its first two order the months.
    const auto rs = GetADOrs(u"SELECT * FROM ContPresenze WHERE CodDipendente = ? AND substr(Codi, -4) = ? "
                             "ORDER BY substr(Codi, 1, 2)"_s,
                             cn, nullptr, {dipendente, anno_});
    if (!rs) {
        MostraErrore(0, DannoArchivio(rs.esito().errore(), percorso10));
        return fine(false);
    }
    // campo(n) indexes this list: 0 Codi, 1 tvmor, 2 tvmgg, from 3 the 31 days read by the loop,
    // then the pay fields at 34 to 37.
    const auto campi =
        PosizioniCampi(*rs, QStringList{u"Codi"_s, u"tvmor"_s, u"tvmgg"_s} + CampiGiorni() + CampiPaga());
    if (!campi) {
        MostraErrore(0, campi.esito().errore());
        return fine(false);
    }
    for (int i = 0; i < rs->conteggio(); ++i) {
        const auto campo = [&](int n) { return rs->valore(i, campi->at(n)); };
        const int riga = griglia_->rowCount();
        griglia_->setRowCount(riga + 1);
        ScriviCella(griglia_, riga, 0, QString());
        ScriviCella(griglia_, riga, ColonnaMese, ValoreNonNullo(campo(0)).toString().left(2));
        ScriviCella(griglia_, riga, ColonnaOre, TestoLetto(campo(1), u" "_s, true));
        ScriviCella(griglia_, riga, ColonnaGiorni, TestoLetto(campo(2), u" "_s, true));
        for (int g = 0; g < 31; ++g)
            ScriviCella(griglia_, riga, PrimoGiorno + g, TestoLetto(campo(3 + g), u" "_s));
        ScriviCella(griglia_, riga, RetLorda, Importo(campo(34)));
        ScriviCella(griglia_, riga, GiorniNonRetribuiti, TestoLetto(campo(35), u"0"_s));
        ScriviCella(griglia_, riga, RetMensile, Importo(campo(36)));
        ScriviCella(griglia_, riga, GiorniANF, TestoLetto(campo(37), u"0"_s));
    }
    return fine(true);
}

bool GrigliaAnnuale::CaricaRetribuzioni(const QString& percorso05, qint64 dipendente)
{
    // Archive 05 opens with the database password; archive 10 opens with an empty one.
    Connessione cn = GetADOcn(percorso05, PasswordDatabase());
    if (!cn.aperta())
        return false;
    // DP1010 for January up to DP1021 for December: one table, named through the series of data fields.
    QStringList colonne;
    // 1009 + month maps January to DP1010 and December to DP1021, so month m is column m-1 of the
    // result.
    for (int mese = 1; mese <= 12; ++mese)
        colonne << SerieColonne::ColonnaCampoDP(1009 + mese);
    const auto rs = GetADOrs(
        u"SELECT %1 FROM %2 WHERE CodDipendente = ?"_s.arg(colonne.join(u", "_s), SerieColonne::TabellaCampoDP(1010)),
        cn, nullptr, {dipendente});
    if (!rs) {
        MostraErrore(0, rs.esito().errore());
        return false;
    }
    // A worker with no row in archive 05 leaves the loaded amounts as they are, and this counts as
    // success.
    if (rs->vuoto())
        return true;
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const int mese = meseRiga(r);
        if (mese < 1 || mese > 12)
            continue;
        // The fourth column from the end is Ret. Lorda in Intestazione's layout. Only the first
        // row of the result is read.
        ScriviCella(griglia_, r, griglia_->columnCount() - 4, Importo(rs->valore(0, mese - 1)));
    }
    return true;
}

namespace {

// A count, total or amount of a month row as the save binds it: a blank is 0; anything else must read as a
// number (a whole one for the counts).
std::optional<QVariant> NumeroCella(const QString& testo, bool intero)
{
    const QString t = testo.trimmed();
    // A blank becomes 0 of the type asked for: a whole number for counts, a double otherwise.
    if (t.isEmpty())
        return intero ? QVariant(qint64(0)) : QVariant(0.0);
    bool ok = false;
    const double numero = Vb::NumeroItaliano(t, &ok, Vb::FormaNumero::VirgolaAlMargine);
    if (!ok || !std::isfinite(numero))
        return std::nullopt;
    if (!intero)
        return QVariant(numero);
    // Counts must be whole and within the 32-bit range, so "2,5" in N GG ANF is refused.
    if (numero != std::floor(numero) || std::fabs(numero) > 2147483647.0)
        return std::nullopt;
    return QVariant(static_cast<qint64>(numero));
}

} // namespace

bool GrigliaAnnuale::SalvaDatiPercipienti(const QString& percorso10, qint64 dipendente) const
{
    const Clessidra clessidra;
    Connessione cn = GetADOcn(percorso10, QString());
    if (!cn.aperta())
        return false;
    Transazione transazione(cn);
    // The box comes after the rollback: no other clerk's save waits on this one's lock while it is up.
    const auto fallito = [&transazione](const Errore& e, const std::optional<QString>& extra = std::nullopt) {
        transazione.rollback();
        MostraErrore(0, e, extra);
        return false;
    };
    if (!transazione.iniziata())
        return fallito(Errore{3246, u"Impossibile avviare la transazione"_s});

    // The placeholders run tvmgg, the days, the pay fields, then CodDipendente and Codi. Each
    // row's valori is filled in that same order.
    QString assegnazioni = u"tvmgg = ?"_s;
    for (const QString& g : CampiGiorni())
        assegnazioni += u", %1 = ?"_s.arg(g);
    for (const QString& p : CampiPaga())
        assegnazioni += u", %1 = ?"_s.arg(p);
    const QString aggiorna = u"UPDATE ContPresenze SET %1 WHERE CodDipendente = ? AND Codi = ?"_s.arg(assegnazioni);

    int errori = 0;
    for (int r = 1; r < griglia_->rowCount(); ++r) {
        const QString mese = LeggiCella(griglia_, r, ColonnaMese);
        QVariantList valori;
        const auto numero = [&](int colonna, bool intero) {
            const std::optional<QVariant> v = NumeroCella(LeggiCella(griglia_, r, colonna), intero);
            if (v)
                valori << *v;
            return v.has_value();
        };
        const auto nonNumero = [&](int colonna) {
            return fallito(Errore{13, u"Tipo non corrispondente"_s},
                           u"Mese %1, colonna \"%2\": \"%3\""_s.arg(mese, Intestazione(colonna),
                                                                    LeggiCella(griglia_, r, colonna).trimmed()));
        };
        // The day total is bound as tvmgg, as a double and not required to be whole.
        if (!numero(ColonnaGiorni, false))
            return nonNumero(ColonnaGiorni);
        // The day cells are bound as text, unchecked, as they appear in the grid.
        for (int c = PrimoGiorno; c < RetLorda; ++c)
            valori << LeggiCella(griglia_, r, c);
        for (int c = RetLorda; c <= GiorniANF; ++c)
            if (!numero(c, c == GiorniNonRetribuiti || c == GiorniANF))
                return nonNumero(c);
        // Codi is rebuilt from the month cell and the year, for example "03/2024". A row whose
        // cell does not match a stored Codi updates nothing.
        valori << dipendente << mese + u"/"_s + anno_;
        qint64 righe = 0;
        // A failing statement rolls back everything written so far and stops the save.
        if (const Esito e = cn.esegui(aggiorna, valori, &righe); !e)
            return fallito(e.errore());
        // A month removed from the table meanwhile: the year is saved whole or not at all.
        if (righe < 1)
            ++errori;
    }
    // Every row was tried first; one missing month undoes the whole year.
    if (errori > 0) {
        transazione.rollback();
        Servizi::messaggi().avviso(u"Errori nel salvataggio. Dati non salvati!"_s);
        return false;
    }
    if (const Esito e = transazione.commit(); !e)
        return fallito(e.errore());
    return true;
}

Esito GrigliaAnnuale::InserisciPeriodo(const QString& percorso10, qint64 dipendente, int mese, const QString& anno)
{
    Connessione cn = GetADOcn(percorso10, QString());
    if (!cn.aperta())
        return Esito::errore(u"Archivio non disponibile: "_s + percorso10, 3024);
    // A new month starts with zero hours and days, under the key ChiaveDelMese builds.
    return cn.esegui(u"INSERT INTO ContPresenze (CodDipendente, Codi, tvmor, tvmgg) VALUES (?, ?, 0, 0)"_s,
                     {dipendente, ChiaveDelMese(mese, anno.toInt())});
}

// --- Input boxes --------------------------------------------------------------------------------------------------

RegoleGriglia GrigliaAnnuale::regole()
{
    RegoleGriglia r;
    r.primaRigaDati = 1;
    r.casellaPer = [this](int, int colonna) -> std::optional<CasellaGriglia> {
        // Column 0 and hidden columns, the hours among them, open no box.
        if (colonna < 0 || colonna >= Colonne || griglia_->columnWidth(colonna) == 0)
            return std::nullopt;
        CasellaGriglia c;
        c.allineamento = Qt::AlignRight | Qt::AlignVCenter;
        c.colonnaRitorno = ColonnaOre;
        // Day cells take up to 5 characters. The amounts return early, so the decimal point and
        // blank handling below apply only to the day and count boxes.
        if (colonna >= PrimoGiorno && colonna < RetLorda) {
            c.famiglia = u"TM"_s;
            c.lunghezzaMassima = 5;
        } else if (colonna == RetLorda || colonna == RetMensile) {
            c.famiglia = u"ND"_s;
            c.attributi.tipo = 2;
            c.lunghezzaMassima = 12;
            c.testoIndietro = TestoDalValidatore::Sempre;
            return c;
        } else if (colonna == GiorniNonRetribuiti || colonna == GiorniANF) {
            c.famiglia = u"TN"_s;
            c.lunghezzaMassima = 2;
        } else {
            // The month and the day total open no box.
            return std::nullopt;
        }
        c.puntoInVirgola = true;
        c.vuotoComeSpazio = true;
        return c;
    };
    r.modificata = [this](int, int) { modifiche_ = true; };
    r.dopoUscita = [this](int riga, int, const CasellaGriglia& casella) {
        // The amounts do not affect the count, so only a day or count box triggers a recount of
        // its row.
        if (casella.famiglia != u"ND"_s)
            ContaGiorniRiga(riga);
    };
    return r;
}
