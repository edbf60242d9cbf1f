/*
 * Prints one worker's annual attendance check: a page with a header grid of 31 day columns, one
 * row per month read from the annual archive, and a closing total of days. StampaControlloAnnuale
 * sets the job title and runs ScriviControllo under an hourglass. ScriviControllo looks up the
 * payer's name and hands it to ControlloAnnuale::Stampa. That opens a connection with the annual
 * archive attached, reads the months in order, and draws the header before the first month, then
 * the rows. The header is drawn only once, so every month lands on that one page. Afterwards the
 * progress window closes and the preview opens.
 */
#include "printing/StampaControlloAnnuale.h"

#include "printing/Anteprima.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"

#include "data/Database.h"
#include "data/Utilita.h"
#include "data/ValoriPresenze.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Vb.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Arial = u"Arial"_s;
const QString Courier = u"Courier new"_s;
// Passed where the Print* calls take their bold flag; the day letters and day values of the rows
// pass 0 instead.
constexpr short Grassetto = -1;
constexpr short AvanzamentoEroganti = 0;

// The state of one print, shared by the header and the month rows.
class ControlloAnnuale {
public:
    ControlloAnnuale(qint64 dipendente, QString ragioneSociale)
        : dipendente_(dipendente), ragioneSociale_(std::move(ragioneSociale))
    {}

    Esito Stampa(short anno, Avanzamento* avanzamento);

private:
    void StampaTestataAnnuale();
    void StampaRigaMeseAnnuale();

    qint64 dipendente_;
    QString ragioneSociale_;
    QString anno_;
    Recordset mesi_;
    int pagina_ = 0;
    float riga_ = 0;
    qint32 totaleAnno_ = 0;
    // testataDovuta_ stays true until the header is drawn. paginaIniziata_ records that a page was
    // begun, so the total and FinePagina run only when at least one month was printed.
    bool testataDovuta_ = true;
    bool paginaIniziata_ = false;
};

Esito ControlloAnnuale::Stampa(short anno, Avanzamento* avanzamento)
{
    auto cn = ConnessioneAnnuale();
    if (!cn)
        return cn.esito();
    auto mesi = MesiAnnuali(*cn, dipendente_, anno);
    if (!mesi)
        return mesi.esito();
    mesi_ = std::move(*mesi);
    anno_ = QString::number(anno);
    if (avanzamento)
        avanzamento->impostaBarraP(mesi_.conteggio() + 1, 0);
    for (mesi_.primo(); !mesi_.fine(); mesi_.prossimo()) {
        if (testataDovuta_)
            StampaTestataAnnuale();
        if (avanzamento)
            avanzamento->incBar(u'P');
        StampaRigaMeseAnnuale();
    }
    // With no months no page is begun and nothing is drawn, yet the print still succeeds; the
    // later preview step deals with the empty job.
    if (paginaIniziata_) {
        const float m = LavoroCorrente().MargineSx;
        // The total goes right-aligned in the TOT column, on the row below the last month, since
        // riga_ was already advanced past it.
        PrintInDx(m + 110, riga_, Vb::Format(totaleAnno_, u"0"_s), Courier, 9, Grassetto);
        PrintInSx(m + 0.5f, riga_, u"Il segno '*' nella casella indica giorno festivo"_s, Courier, 6, Grassetto);
        FinePagina();
    }
    return {};
}

void ControlloAnnuale::StampaTestataAnnuale()
{
    IniziaPagina();
    Incrementa(pagina_);
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.MargineSx = 2;
    lavoro.Orientamento = 2;
    const float m = lavoro.MargineSx;

    float y = 1;
    PrintInSx(m, y, ragioneSociale_, Arial, 9, Grassetto);
    PrintInDx(m + 110, y, u"Pagina "_s + QString::number(pagina_), Arial, 9, Grassetto);
    PrintInCen(m + 55, y, u"CONTROLLO PRESENZE ANNUALE "_s + anno_, Arial, 12, Grassetto);

    y = 2.5f;
    // The outer box spans m to m+110 down to 45.5, and the line at m+105.5 closes the day columns.
    // 31 columns of 2.5 starting at m+28 end at m+28+77.5 = m+105.5, leaving the TOT column to the
    // right.
    PrintBox(m, y, m + 110, 45.5f);
    PrintBox(m + 105.5f, y, m + 105.5f, 45.5f);
    PrintBox(m + 28, y, m + 105.5f, y + 1);
    PrintInSx(m + 0.5f, y, u"PERCIPIENTE:"_s, Courier, 9, Grassetto);
    PrintInCen(m + 69, y, u"PERIODO: "_s + anno_, Courier, 12, Grassetto);

    y = 3.5f;
    // The worker code is padded to five digits, then "-" and the name from cono. For example, code
    // "42" prints as "00042-" followed by the name.
    PrintInSx(m + 0.5f, y,
              Vb::Format(Vb::Val(ValoreNonNullo(mesi_[u"CodDipendente"_s]).toString()), u"00000"_s) + u"-"_s
                  + ValoreNonNullo(mesi_[u"cono"_s]).toString(),
              Courier, 9, Grassetto);
    PrintInCen(m + 108, y, u"TOT"_s, Courier, 9, Grassetto);

    y = 4.5f;
    // A worker without a fiscal code prints an empty one.
    PrintInSx(m + 0.5f, y, ValoreNonNullo(mesi_[u"CodFis"_s]).toString(), Courier, 9, Grassetto);
    PrintBox(m + 28, y, m + 105.5f, y + 1);
    PrintInCen(m + 108, y, u"GG"_s, Courier, 9, Grassetto);
    for (int d = 1; d <= 31; ++d) {
        // Each label is centred at 28 + 1.25 + 2.5(d−1), the middle of its 2.5-wide column.
        PrintInCen(m + 29.25f + 2.5f * (d - 1), y, Vb::Format(d, u"00"_s), Courier, 9, Grassetto);
        PrintBox(m + 28 + 2.5f * (d - 1), y, m + 28 + 2.5f * (d - 1), 45.5f);
    }

    // Month rows start one unit below the day labels.
    riga_ = 5.5f;
    testataDovuta_ = false;
    paginaIniziata_ = true;
}

void ControlloAnnuale::StampaRigaMeseAnnuale()
{
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.MargineSx = 2;
    const float m = lavoro.MargineSx;
    const float y = riga_;

    // "mm/yyyy"; names and letters are the Italian ones whatever the system's language.
    const QString codi = ValoreNonNullo(mesi_[u"Codi"_s]).toString();
    // For example, "03/2024" gives month 3 and year 2024.
    const int mese = codi.left(2).toInt();
    const int anno = codi.mid(3, 4).toInt();
    PrintBox(m, y, m + 110, y);
    PrintInDx(m + 27.5f, y, Vb::Format(QDate(anno, mese, 1), u"mmmm"_s).toUpper(), Courier, 9, Grassetto);

    for (int d = 1; d <= 31; ++d) {
        const float x = 2.5f * (d - 1);
        // Days the month lacks, such as 30 February, get no weekday letter or holiday mark, but
        // their cell is still read below.
        if (const QDate giorno(anno, mese, d); giorno.isValid()) {
            PrintInSx(m + 28.3f + x, y, Vb::Format(giorno, u"ddd"_s).left(1).toUpper(), Courier, 6, 0);
            if (IsFestivo(giorno))
                PrintInSx(m + 28.3f + x, y + 0.5f, u"*"_s, Courier, 6, 0);
        }
        // The columns are g01 to g31.
        const Valore v = mesi_[u"g%1"_s.arg(d, 2, 10, QLatin1Char('0'))];
        const QString testo = ValoreNonNullo(v).toString();
        double numero = 0;
        bool numerico = v.isNumero();
        if (numerico)
            numero = v.toDouble();
        else   // as the totals count them: "8," and ",5" are days too
            numero = Vb::NumeroItaliano(testo, &numerico, Vb::FormaNumero::VirgolaAlMargine);
        // A zero value prints nothing. A non-zero number goes right-aligned at the column's right
        // edge, m+28+2.5d. Text that is not a number is centred in bold.
        if (numerico) {
            if (numero != 0)
                PrintInDx(m + 28 + 2.5f * d, y, Vb::Format(numero, u"0"_s), Courier, 7, 0);
        } else if (!testo.trimmed().isEmpty()) {
            PrintInCen(m + 29.5f + x, y, testo, Courier, 9, Grassetto);
        }
    }

    const Valore tvmgg = mesi_[u"tvmgg"_s];
    const double giorni = tvmgg.presente() ? tvmgg.toDouble() : 0.0;
    // The running total is rounded to a whole number after each month, so fractional days are
    // rounded month by month, not once at the end.
    totaleAnno_ = Vb::CLng(totaleAnno_ + giorni);
    if (giorni != 0)
        PrintInDx(m + 110, y, Vb::Format(giorni, u"0"_s), Courier, 9, Grassetto);

    PrintBox(m, y + 1, m + 110, y + 1);
    riga_ += 1;
}

Esito ScriviControllo(const QString& codiceDipendente, short anno, short codErogante, Avanzamento* avanzamento)
{
    // CodErogCorrente is set before the result is checked, so it changes even when the lookup
    // fails. A payer code with no record returns success and prints nothing.
    auto erogante = GetADOrs(u"SELECT * FROM AnaErog WHERE Codice = ?"_s, cnErog, nullptr, {codErogante});
    CodErogCorrente = codErogante;
    if (!erogante)
        return erogante.esito();
    if (erogante->vuoto())
        return {};
    if (avanzamento) {
        avanzamento->init(2, u"CONTROLLO PRESENZE ANNUALE"_s, AvanzamentoEroganti);
        avanzamento->incBar(u'E');
    }
    ControlloAnnuale controllo(static_cast<qint64>(Vb::Val(codiceDipendente)),
                               ValoreNonNullo((*erogante)[u"Rags"_s]).toString());
    return controllo.Stampa(anno, avanzamento);
}

} // namespace

Risultato<Connessione> ConnessioneAnnuale()
{
    // The worker's archive and the annual one, joined on a connection of the caller: the global one keeps no
    // attached file whatever happens there.
    Errore errore;
    // A separate connection to cnARC04's file. If cnARC04 is not open, the result is error 91
    // "Connessione non aperta.".
    const Connessione cn = cnARC04.aperta() ? ApriConnessione(cnARC04.percorso(), &errore) : Connessione();
    if (!cn.aperta())
        return Esito::errore(cnARC04.aperta() ? errore : Errore{91, u"Connessione non aperta."_s});
    // A failed attach is reported as damage of the annual archive file.
    if (Esito e = cn.attacca(PathARC10, AliasArchivioAnnuale); !e)
        return Esito::errore(DannoArchivio(e.errore(), PathARC10));
    return cn;
}

Risultato<Recordset> MesiAnnuali(const Connessione& cn, qint64 dipendente, short anno)
{
    // Damage met on the joined connection is said as the file's it lies in, the worker archive's or the annual one's.
    auto mesi = GetADOrs(u"SELECT ContPresenze.*, trim(trim(AnaDP.Cogd) || ' ' || trim(AnaDP.Nomd)) AS cono, "
                    u"AnaDP.Cofi AS CodFis "
                    u"FROM AnaDP INNER JOIN %1.ContPresenze AS ContPresenze "
                    u"ON AnaDP.CodDipendente = ContPresenze.CodDipendente "
                    u"WHERE AnaDP.CodDipendente = ? AND substr(ContPresenze.Codi, -4) = ? "
                    u"ORDER BY ContPresenze.Codi"_s.arg(AliasArchivioAnnuale),
                    cn, nullptr, {dipendente, QString::number(anno)});
    if (!mesi)
        return Esito::errore(DannoSuConnessione(cn, mesi.esito().errore()));
    return mesi;
}

void StampaControlloAnnuale(const QString& codiceDipendente, short anno, short codErogante, Avanzamento* avanzamento)
{
    LavoroCorrente().Titolo = u"Controllo presenze annuale %1"_s.arg(anno);
    // The progress window goes on every path, before the preview shows.
    ChiusuraAvanzamento finestra(avanzamento);

    const Esito esito = [&] {
        const Clessidra clessidra;
        return ScriviControllo(codiceDipendente, anno, codErogante, avanzamento);
    }();
    if (!esito) {
        // On failure the print file is closed and no preview opens.
        LavoroCorrente().ChiudiFileStampa();
        // The progress window goes before the message.
        finestra.chiudi();
        MostraErrore(0, esito.errore());
        return;
    }
    // "Non ci sono pagine da stampare!" comes once the progress window is gone.
    finestra.chiudi();
    const std::optional<DocumentoStampa> documento = ApriAnteprima();
    if (documento)
        MostraAnteprima(*documento);
}
