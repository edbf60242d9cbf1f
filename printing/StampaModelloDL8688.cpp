/*
 * Writes the two pages of model DL86-88 for one worker and one year, then exports the same data to
 * a workbook. LeggiDatiModelloDL8688 gathers the employer row from cnErog, the worker from AnaDP
 * of cnARC04, the worker's tables from archive 05, and the year's sums and monthly rows from the
 * annual archive. StampaModelloDL8688 reads these into one DatiModelloDL8688, then draws page 1
 * (identification and total days) and page 2 (the month grid and totals), each over its layout
 * model, and exports datiFoglio only when the worker and employer were found. Any failure closes
 * the page file and shows the common error box instead of the preview. Positions are in page units
 * counted from MargineSx.
 */
#include "printing/StampaModelloDL8688.h"

#include "printing/Anteprima.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"
#include "printing/StampaControlloAnnuale.h"

#include "data/Utilita.h"
#include "data/ValoriPresenze.h"
#include "platform/Clessidra.h"
#include "platform/Percorsi.h"
#include "platform/Vb.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Arial = u"Arial"_s;
const QString Courier = u"Courier new"_s;
constexpr short Grassetto = -1;

// The layout files queued by AccodaModello before each page's text.
const QString ModelloPagina1 = u"ModDL8688-1.Lay"_s;
const QString ModelloPagina2 = u"ModDL8688-2.Lay"_s;

QString Testo(const Valore& v) { return ValoreNonNullo(v).toString(); }
// Null counts as 0, so a sum over no rows prints as zero.
double Numero(const Valore& v) { return ValoreNonNullo(v, 0).toDouble(); }

// The identification codes at row 14.5, from the employer's row or the branch's.
void StampaIdentificazione(const Recordset& rs, float m, float y)
{
    PrintInSx(m + 4, y, Testo(rs[u"Main"_s]), Arial, 9, Grassetto);
    PrintInSx(m + 22, y, Testo(rs[u"csc1"_s]), Arial, 9, Grassetto);
    PrintInSx(m + 37, y, Testo(rs[u"coau"_s]), Arial, 9, Grassetto);
    PrintInSx(m + 52, y, Testo(rs[u"sein"_s]), Arial, 9, Grassetto);
}

// A failure of a read of one of the employer's archives: its damage said as that archive's.
Esito DettoDelSuoArchivio(const Esito& esito)
{
    // A success, or a failure that names no archive, passes through unchanged. Otherwise the error
    // is reworded by DannoArchivio as damage to the archive it names.
    if (esito || esito.errore().archivio.isEmpty())
        return esito;
    return Esito::errore(DannoArchivio(esito.errore(), esito.errore().archivio));
}

} // namespace

// Copies the worker's identification, the employer's name, and for each month row its Codi key and
// the 31 day cells, in the order the rows were read.
DatiFoglioPeriodi DatiModelloDL8688::datiFoglio() const
{
    DatiFoglioPeriodi foglio;
    foglio.codiceDipendente = Valore(codiceDipendente);
    foglio.cogd = dipendente[u"cogd"_s];
    foglio.nomd = dipendente[u"nomd"_s];
    foglio.cofi = dipendente[u"cofi"_s];
    foglio.rags = erogante[u"rags"_s];
    for (int r = 0; r < mesi.conteggio(); ++r) {
        MesePeriodi mese;
        mese.chiave = mesi.valore(r, u"Codi"_s);
        for (int d = 1; d <= 31; ++d)
            mese.giorni[size_t(d - 1)] = mesi.valore(r, u"g%1"_s.arg(d, 2, 10, QLatin1Char('0')));
        foglio.mesi.append(std::move(mese));
    }
    return foglio;
}

Esito LeggiDatiModelloDL8688(DatiModelloDL8688& dati, const QString& codiceDipendente, short anno, short codErogante)
{
    dati.codiceDipendente = codiceDipendente;
    // The code as the system reads a number from text; one that is no worker code finds no worker.
    bool valido = true;
    // A text that does not convert to a valid long becomes 0, which matches no worker.
    qint64 dipendente = Vb::CLng(Vb::Val(codiceDipendente), &valido);
    if (!valido)
        dipendente = 0;

    auto erogante = GetADOrs(u"SELECT * FROM AnaErog WHERE Codice = ?"_s, cnErog, nullptr, {codErogante});
    if (!erogante)
        return erogante.esito();
    dati.erogante = std::move(*erogante);
    auto lavoratore = GetADOrs(u"SELECT * FROM AnaDP WHERE CodDipendente = ?"_s, cnARC04, nullptr, {dipendente});
    if (!lavoratore)
        return DettoDelSuoArchivio(lavoratore.esito());
    dati.dipendente = std::move(*lavoratore);
    // A missing employer or worker ends the read with success and nothing more read. The caller
    // then writes no page.
    if (!dati.trovati())
        return {};

    {
        // The tables are read whole: the connection is not needed once they are.
        Errore errore;
        // The block scope closes cn05 as soon as the tables are loaded.
        const Connessione cn05 = ApriConnessione(PercorsoArchivio(codErogante, 5), &errore);
        if (!cn05.aperta())
            return DettoDelSuoArchivio(Esito::errore(errore));
        if (Esito e = ApriTabelleDP(dati.tabelleDP, cn05); !e)
            return DettoDelSuoArchivio(e);
        // Positions the tables on this worker, which the later valore(...) reads depend on.
        dati.tabelleDP.trova(dipendente);
    }

    // Sums and months from the one annual archive the window loaded.
    auto cn = ConnessioneAnnuale();
    if (!cn)
        return cn.esito();
    // Sums only the rows whose Codi ends in the year written as four characters. SQL's Sum over no
    // rows gives Null, which Numero turns into 0.
    auto somme = GetADOrs(u"SELECT Sum(tvmgg) AS TotGG, Sum(RetSpett) AS TotRS, Sum(nGGnRet) AS TotnGGr, "
                          u"Sum(RetMens) AS TotRM, Sum(nGGANF) AS TotANF FROM %1.ContPresenze "
                          u"WHERE CodDipendente = ? AND substr(Codi, -4) = ?"_s.arg(AliasArchivioAnnuale),
                          *cn, nullptr, {dipendente, QString::number(anno)});
    // The first read of the annual archive: damage met there is said as the file's it lies in.
    if (!somme)
        return Esito::errore(DannoSuConnessione(*cn, somme.esito().errore()));
    bool ok = true;
    // Only the total days must fit a long. A larger value fails with "Overflow" (error 6) before
    // any page is written.
    dati.TotGG = Vb::CLng(Numero((*somme)[u"TotGG"_s]), &ok);
    if (!ok)
        return Esito::errore(u"Overflow"_s, 6);
    dati.TotRS = Numero((*somme)[u"TotRS"_s]);
    dati.TotnGGr = Numero((*somme)[u"TotnGGr"_s]);
    dati.TotRM = Numero((*somme)[u"TotRM"_s]);
    dati.TotANF = Numero((*somme)[u"TotANF"_s]);

    // The months are read on the same annual connection and come ordered by Codi.
    auto mesi = MesiAnnuali(*cn, dipendente, anno);
    if (!mesi)
        return mesi.esito();
    dati.mesi = std::move(*mesi);
    return {};
}

Esito StampaDL8688Pagina1(const DatiModelloDL8688& dati)
{
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.MargineSx = 2;
    lavoro.RigaIniziale = 0;
    // The model is queued before the logo and text so that they are drawn over it. The logo is
    // placed at 3, 2 with size 5 by 5 only when a path was set.
    AccodaModello(Stampa::PercorsoModello(ModelloPagina1));
    if (!dati.logo.isEmpty())
        PrintImmagine(QImage(), 3, lavoro.RigaIniziale + 2, 5, 5, dati.logo);

    const float m = lavoro.MargineSx;
    const Recordset& erogante = dati.erogante;
    const Recordset& dipendente = dati.dipendente;
    const auto testo = [m](float k, float y, const QString& t) { PrintInSx(m + k, y, t, Arial, 9, Grassetto); };

    float y = 12.5f;
    testo(4, y, Testo(erogante[u"rags"_s]));
    testo(47, y, Testo(erogante[u"Picf"_s]));

    y += 2;
    // The worker's branch, when DP1026 names one, stands in for the employer; a branch that is not there
    // leaves the four codes empty.
    if (const double filiale = Numero(dati.tabelleDP.valore(1026)); filiale == 0) {
        StampaIdentificazione(erogante, m, y);
    } else {
        auto rs = GetADOrs(u"SELECT * FROM TabFiliali WHERE Codice = ?"_s, cnARC04, nullptr,
                           {static_cast<qint64>(std::trunc(filiale))});
        if (!rs)
            return DettoDelSuoArchivio(rs.esito());
        if (!rs->vuoto())
            StampaIdentificazione(*rs, m, y);
    }

    // Each following row is placed relative to the one before it. The fixed "X" marks fall at the
    // given offsets of the layout.
    y += 3;
    testo(18.5f, y - 0.2f, u"X"_s);
    y += 1.8f;
    testo(9, y, Testo(erogante[u"ntel"_s]));
    testo(33, y, Testo(erogante[u"nfax"_s]));

    y += 5.7f;
    testo(4, y, Testo(dipendente[u"cogd"_s]));
    testo(38, y, Testo(dipendente[u"nomd"_s]));
    y += 2;
    testo(38, y, Testo(dipendente[u"cofi"_s]));
    testo(61, y, Testo(dati.tabelleDP.valore(126)));
    y += 2;
    testo(4, y, Testo(dati.tabelleDP.valore(266)));
    testo(20, y, Testo(dipendente[u"cmna"_s]));
    testo(63, y, Testo(dipendente[u"pvna"_s]));
    y += 2;
    testo(4, y, Testo(dipendente[u"indd"_s]));
    testo(39, y, Testo(dipendente[u"cmre"_s]));
    testo(69, y, Testo(dipendente[u"pvre"_s]));

    y += 5;
    testo(32.5f, y + 0.4f, u"X"_s);
    y += 2.5f;
    // "0" for a year without days.
    StampaValoriD(dati.TotGG, m + 69, y, u"0"_s, 9, true);
    y += 4;
    testo(37, y + 0.5f, u"X"_s);
    y += 9.5f;
    testo(17, y + 0.4f, u"X"_s);
    y += 6.5f;
    testo(5, y + 0.4f, u"VEDI"_s);
    testo(12, y + 0.4f, u"ALLEGATO"_s);
    testo(21, y + 0.4f, u"SI"_s);
    testo(52, y + 0.4f, u"LICENZ. FINE CONTRATTO"_s);

    // The page mark sits at a fixed row, not after y.
    PrintInDx(m + 75, 65.5f, u"Pag. 1 di 3"_s, Arial, 9, Grassetto);
    FinePagina();
    return {};
}

// The four totals come in as arguments. The caller passes those already stored in dati.
void StampaDL8688Pagina2(const DatiModelloDL8688& dati, double TotRS, double TotnGGr, double TotRM, double TotANF)
{
    AccodaModello(Stampa::PercorsoModello(ModelloPagina2));
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.MargineSx = 2;
    lavoro.RigaIniziale = 0;
    const float m = lavoro.MargineSx;
    const Recordset& dipendente = dati.dipendente;

    float y = 4.5f;
    PrintInSx(m + 59, y,
              Testo(dipendente[u"cogd"_s]) + u" "_s + Testo(dipendente[u"nomd"_s]) + u" - (C.F.:"_s
                  + Testo(dipendente[u"cofi"_s]) + u")"_s,
              Arial, 9, Grassetto);

    // base is 9.5, so month m prints on row 9.5 + m: month 1 on row 10.5, month 12 on row 21.5.
    // The totals go on row 22.5, just below month 12.
    const float base = y + 5;
    const Recordset& mesi = dati.mesi;
    for (int r = 0; r < mesi.conteggio(); ++r) {
        // Each month at its own row, whatever the order of the rows.
        const QString codi = Testo(mesi.valore(r, u"Codi"_s));
        // Month and year are taken from the first two and last four characters of Codi, matching
        // the year filter used on the sums.
        const int mese = static_cast<int>(Vb::Val(codi.left(2)));
        const int anno = static_cast<int>(Vb::Val(codi.right(4)));
        const float riga = base + static_cast<float>(mese);
        for (int d = 1; d <= 31; ++d) {
            // Happens once per February row, when d reaches 30, and only when GiorniMese says
            // February has fewer than 29 days. The filled box runs from 77 to 82.5 and covers the
            // centres of days 29 (78) and 30 (80.5).
            if (mese == 2 && d == 30 && GiorniMese(2, anno) < 29)
                PrintBoxPieno(m + 77, riga, m + 82.5f, riga + 1, 0);
            // An empty or Null cell has no mark, as in the workbook; hours and days are an "X", a reason its
            // own character.
            const QString cella = Testo(mesi.valore(r, u"g%1"_s.arg(d, 2, 10, QLatin1Char('0')))).trimmed();
            if (cella.isEmpty())
                continue;
            // Day d is centred at 8 + 2.5·(d−1), from 8 for day 1 to 83 for day 31.
            PrintInCen(m + 8 + 2.5f * static_cast<float>(d - 1), riga, ValoreGiorno(cella).numero() ? u"X"_s : cella,
                       Courier, 9, Grassetto);
        }

        // The days and the two counts print only when they are non-zero. Both pay columns always
        // go through StampaValoriD with "#,##0.00".
        if (const double giorni = Numero(mesi.valore(r, u"tvmgg"_s)); giorni != 0)
            PrintInDx(m + 87.5f, riga, TestoSingolo(giorni), Courier, 9, Grassetto);
        StampaValoriD(Numero(mesi.valore(r, u"RetSpett"_s)), m + 94, riga, u"#,##0.00"_s, 8);
        if (const double nonRetribuiti = Numero(mesi.valore(r, u"nGGnRet"_s)); nonRetribuiti != 0)
            PrintInDx(m + 98.5f, riga, Vb::Str(nonRetribuiti), Courier, 8, Grassetto);
        StampaValoriD(Numero(mesi.valore(r, u"RetMens"_s)), m + 104.5f, riga, u"#,##0.00"_s, 8);
        if (const double anf = Numero(mesi.valore(r, u"nGGANF"_s)); anf != 0)
            PrintInDx(m + 109, riga, Vb::Str(anf), Courier, 8, Grassetto);
    }

    const float totali = base + 13;
    // The year's totals come from the summed query, not from adding up the printed rows.
    StampaValoriD(dati.TotGG, m + 85, totali, u"0"_s, 8);
    StampaValoriD(TotRS, m + 94, totali, u"#,##0.00"_s, 8);
    StampaValoriD(TotnGGr, m + 96.5f, totali, u"0"_s, 8);
    StampaValoriD(TotRM, m + 104.5f, totali, u"#,##0.00"_s, 8);
    StampaValoriD(TotANF, m + 107, totali, u"0"_s, 8);

    PrintInDx(m + 110, 41.5f, u"Pag. 2 di 3"_s, Arial, 9, Grassetto);
    FinePagina();
}

void StampaModelloDL8688(const QString& codiceDipendente, short anno)
{
    LavoroCorrente().Titolo = u"Modello DL86-88 %1"_s.arg(anno);
    // The employer is always the connected one, whatever was current before.
    CodErogCorrente = CodErogConnesso;
    DatiModelloDL8688 dati;
    const Esito esito = [&] {
        const Clessidra clessidra;
        // Without the picture no logo is placed at all.
        const QString logo = QDir(Percorsi::CartellaProgramma()).filePath(u"Immagini/INPS.jpg"_s);
        if (Esiste(logo))
            dati.logo = logo;
        // When nothing is found, the lambda returns success without pages. The preview below is
        // still requested.
        if (Esito e = LeggiDatiModelloDL8688(dati, codiceDipendente, anno, CodErogCorrente); !e || !dati.trovati())
            return e;
        if (Esito e = StampaDL8688Pagina1(dati); !e)
            return e;
        StampaDL8688Pagina2(dati, dati.TotRS, dati.TotnGGr, dati.TotRM, dati.TotANF);
        return Esito();
    }();
    if (!esito) {
        // Closed before the box: no workbook is exported and no preview opens.
        LavoroCorrente().ChiudiFileStampa();
        MostraErrore(0, esito.errore());
        return;
    }
    // The workbook reports its own failures and the preview shows all the same.
    if (dati.trovati())
        EsportaFoglioExcel(dati.datiFoglio(), anno);
    if (const std::optional<DocumentoStampa> documento = ApriAnteprima())
        MostraAnteprima(*documento);
}
