#include "printing/StampaLibroUnico.h"

#include "printing/Anteprima.h"
#include "printing/CEDLibroUnico.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"

#include "data/Database.h"
#include "data/ImpostazioniStampa.h"
#include "data/Ordinamenti.h"
#include "data/TabelleDP.h"
#include "data/Utilita.h"
#include "platform/Avanzamento.h"
#include "platform/Clessidra.h"
#include "platform/Vb.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The progress window's labels "Eroganti" and "Percipienti".
constexpr short AvanzamentoEroganti = 0;

Errore NonAperto(const QString& percorso)
{
    return Errore{-2147467259, u"Impossibile aprire il database '%1'."_s.arg(percorso)};
}

// Opens an archive of the employer. One whose opening SQLite refuses (damaged, a read error, no memory, busy past the
// wait) refuses the employer in the run's one box; any other failure (a missing file) is said by the opening's own box
// and ends the run.
Esito ApriArchivioErogante(CEDLibroUnico& lu, Connessione& cn, const QString& percorso)
{
    Errore apertura;
    cn = ApriConnessione(percorso, &apertura);
    if (cn.aperta())
        return {};
    if (CEDLibroUnico::LetturaFallita(apertura)) {
        lu.RifiutaErogante(apertura);
        return {};
    }
    cn = GetADOcn(percorso, PasswordDatabase());
    return cn.aperta() ? Esito() : Esito::errore(NonAperto(percorso));
}

// The sheets of one employer, whose row rsAnaErogLU is on. The employer's connections and tables live in the
// run state until the next employer or the end of the run. All of an employer or nothing: a read of his archives
// that fails refuses him in one box, and the sheets written before are taken back; the run goes on with the next.
Esito StampaErogante(CEDLibroUnico& lu, const QString& elencoErog, QString& elencoPerc, const QString& periodo,
                     Avanzamento* avanzamento, bool& fermata)
{
    const QString arc04 = PercorsoArchivio(lu.CodErogLU, 4);
    const QString arc05 = PercorsoArchivio(lu.CodErogLU, 5);
    const CEDLibroUnico::InizioErogante inizio = lu.IniziaErogante();
    const auto rifiutato = [&lu] { return lu.Rifiutato(lu.CodErogLU); };
    // A failure of a read of his archives refuses the employer, said in its box; any other ends the run.
    const auto fallita = [&lu](const Esito& e, bool percipiente = false) {
        if (!CEDLibroUnico::LetturaFallita(e.errore()))
            return e;
        lu.RifiutaErogante(e.errore(), percipiente);
        return Esito();
    };
    const Esito esito = [&]() -> Esito {
        if (Esito e = ApriArchivioErogante(lu, lu.cnARC04LU, arc04); !e || rifiutato())
            return e;
        if (Esito e = lu.ImpostaPeriodoLibroUnico(periodo); !e)
            return fallita(e);

        // Only the logo scales and the model choice are the sheet's.
        float sn4 = 0, sn5 = 0;
        if (Esito e = LeggiImpostazioniStampa(lu.FattoriImmagine[0], sn4, sn5, lu.FattoriImmagine[1],
                                              u"\\immagini\\inaillogo.gif"_s, lu.ModelloPresenze01);
            !e)
            return e;
        if (Esito e = ElencoCodiciDipendenti(elencoErog, elencoPerc, lu.cnARC04LU); !e)
            return fallita(e);

        if (Esito e = ApriArchivioErogante(lu, lu.cnARC05LU, arc05); !e || rifiutato())
            return e;
        if (Esito e = ApriTabelleDP(lu.TabelleDPLU, lu.cnARC05LU); !e)
            return fallita(e);

        // The sort's failure is the employer's too: said in his one box, not in the sort's own.
        InfoOrdinamento info;
        std::optional<Errore> ordinamento;
        elencoPerc = CreaOrdinamenti(10, arc04, info, elencoPerc, arc05, false, std::nullopt, false, &ordinamento);
        if (ordinamento) {
            lu.RifiutaErogante(*ordinamento);
            return {};
        }
        const int dipendenti = Vb::CInt(elencoPerc.size() / 5.0);
        if (avanzamento)
            avanzamento->impostaBarraP(dipendenti + 1, 0);

        auto anaDP = GetADOrs(u"SELECT * FROM AnaDP"_s, lu.cnARC04LU);
        if (!anaDP)
            return fallita(anaDP.esito());
        lu.rsAnaDPLU = std::move(*anaDP);
        for (int w = 1; w <= dipendenti; ++w) {
            lu.CodDipLU = static_cast<qint32>(Vb::Val(elencoPerc.mid(5 * w - 5, 5)));
            lu.rsAnaDPLU.trova(u"CodDipendente"_s, lu.CodDipLU);
            if (avanzamento)
                avanzamento->incBar(u'P');
            if (Esito e = lu.LeggiDatiPercipiente(); !e)
                return fallita(e, true);
            if (!lu.PrintPresenzeCorpo()) {
                fermata = true;
                return {};
            }
            // Its box has been said; nothing more of his archives is read.
            if (rifiutato())
                break;
        }
        return {};
    }();
    if (!esito || fermata)
        return esito;
    if (rifiutato()) {
        // A page file that cannot be cut back ends the run after its box: the preview would show his sheets.
        if (!lu.TagliaFileStampa(inizio.dimensioneFile)) {
            fermata = true;
            return {};
        }
        if (Esito e = lu.RitiraErogante(inizio); !e)
            return e;
    }

    ChiudiTabelleDP(lu.TabelleDPLU);
    lu.cnARC05LU.chiudi();
    lu.cnARC04LU.chiudi();
    // The next employer's sheets save the stamp again.
    lu.Numerazione->PercorsoBollino.clear();
    return {};
}

// Every employer of the list. The run state, and with it every connection of the run, ends with the call.
// soloRifiutati tells that every employer printed was refused, each in his own box.
Esito StampaEroganti(const QString& elencoErog, const QString& elencoPerc, const QString& periodo, int eroganti,
                     Avanzamento* avanzamento, bool& fermata, bool& soloRifiutati)
{
    soloRifiutati = false;
    int stampati = 0, rifiutati = 0;
    CEDLibroUnico lu;
    QString elenco = elencoPerc;
    if (Esito e = lu.IniziaNumerazione(); !e)
        return e;

    short secondaDimensione = 7;
    if (Esito e = LeggiCaratteriStampa(lu.CarattereTestata, secondaDimensione, lu.GrassettoTestata); !e)
        return e;
    // The footer's authorisation of the data folder: one that cannot be read ends the run in its box, never printed
    // from the settings in its place.
    const Risultato<AutorizzazioniLibroUnico> autorizzazioni = AutorizzazioniLibroUnico::LeggiPerStampa();
    if (!autorizzazioni)
        return autorizzazioni.esito();
    lu.Autorizzazioni = *autorizzazioni;
    auto anaErog = GetADOrs(u"SELECT * FROM AnaErog"_s, cnErog);
    if (!anaErog)
        return anaErog.esito();
    lu.rsAnaErogLU = std::move(*anaErog);

    for (int c = 1; c <= eroganti; ++c) {
        lu.CodErogLU = static_cast<short>(Vb::Val(elencoErog.mid(3 * c - 3, 3)));
        if (avanzamento)
            avanzamento->incBar(u'E');
        if (!lu.rsAnaErogLU.trova(u"Codice"_s, lu.CodErogLU))
            continue;
        if (Esito e = StampaErogante(lu, elencoErog, elenco, periodo, avanzamento, fermata); !e || fermata)
            return e;
        ++stampati;
        if (lu.Rifiutato(lu.CodErogLU))
            ++rifiutati;
    }
    soloRifiutati = stampati > 0 && rifiutati == stampati;
    return {};
}

} // namespace

void StampaLibroUnico(const QString& elencoErog, const QString& elencoPerc, const QString& periodo,
                      Avanzamento* avanzamento)
{
    // The progress window goes on every path, before the preview shows.
    ChiusuraAvanzamento finestra(avanzamento);
    // "Libro Unico 04-2009": a title that is also a file name.
    const QStringList mese = periodo.trimmed().split(u'/');
    if (mese.size() == 2)
        LavoroCorrente().Titolo = u"Libro Unico %1-%2"_s.arg(mese[0].rightJustified(2, u'0'), mese[1]);

    const int eroganti = Vb::CInt(elencoErog.size() / 3.0);
    if (avanzamento)
        avanzamento->init(eroganti, u"LIBRO UNICO"_s, AvanzamentoEroganti);

    // The hourglass while the sheets are written, not over the closing messages.
    bool fermata = false;   // a sheet stopped the run after its own error box
    bool soloRifiutati = false;
    const Esito esito = [&] {
        const Clessidra clessidra;
        return StampaEroganti(elencoErog, elencoPerc, periodo, eroganti, avanzamento, fermata, soloRifiutati);
    }();
    if (fermata) {
        LavoroCorrente().ChiudiFileStampa();
        return;
    }
    if (!esito) {
        // The sheets written so far stay in the page file, but no preview shows a run that failed; the progress
        // window goes before the message.
        LavoroCorrente().ChiudiFileStampa();
        finestra.chiudi();
        MostraErrore(0, esito.errore());
        return;
    }
    // "Non ci sono pagine da stampare!" comes once the progress window is gone, and not after the box of every
    // employer refused, which has said why.
    finestra.chiudi();
    const std::optional<DocumentoStampa> documento = ApriAnteprima(LavoroCorrente(), !soloRifiutati);
    if (documento)
        MostraAnteprima(*documento);
}

bool InizializzaStampaPresenze()
{
    // Only the model choice counts here.
    float scala1 = 0, sn4 = 0, sn5 = 0, scala2 = 0;
    bool o6 = false;
    if (const Esito e = LeggiImpostazioniStampa(scala1, sn4, sn5, scala2, {}, o6); !e) {
        MostraErrore(0, e.errore());
        return false;
    }
    return InizializzaStampa(o6 ? 103 : 104);
}

void MenuStampaLibroUnico(short codErogante, const QString& elencoPerc, int mese, int anno, Avanzamento* avanzamento)
{
    if (elencoPerc.isEmpty() || !InizializzaStampaPresenze())
        return;
    StampaLibroUnico(Vb::Format(codErogante, u"000"_s), elencoPerc, u"%1/%2"_s.arg(mese).arg(anno), avanzamento);
}
