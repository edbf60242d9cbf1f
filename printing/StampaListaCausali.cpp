/*
 * Prints the employer's reason table as a list. ScriviLista reads the employer's row from AnaErog
 * for the page header, then walks TabCauPre of cnARC04 in code order and writes one row per
 * reason, ending the page and drawing the header again whenever a page is full. StampaListaCausali
 * runs it under the hourglass and then either closes the page file and shows the error box, or
 * opens the preview. MenuStampaListaCausali must first find the employer's archive 04 open and a
 * plain job started.
 */
#include "printing/StampaListaCausali.h"

#include "printing/Anteprima.h"
#include "printing/DocumentoStampa.h"
#include "printing/LavoroStampa.h"

#include "data/Database.h"
#include "data/PercipientiErogante.h"
#include "data/Utilita.h"
#include "data/ValoriPresenze.h"
#include "platform/Clessidra.h"

using namespace Qt::StringLiterals;

namespace {

const QString Arial = u"Arial"_s;
const QString Courier = u"Courier new"_s;
constexpr short Grassetto = -1;

// Reasons of a page: rows 6 to 60.
constexpr int PrimaRiga = 6;
// Rows 6 to 60 give 55 reasons a page, so 60 reasons fill page 1 and put the last five on rows 6
// to 10 of page 2.
constexpr int UltimaRiga = 60;

// The column pairs of the seven boxes of the headings and of each row.
constexpr float Caselle[7][2] = {{0, 75}, {3, 15}, {15, 35}, {40, 45}, {50, 55}, {60, 65}, {70, 75}};

// The boxes are placed relative to the margin m. The first pair (0 to 75) frames the whole width,
// and the overlapping boxes inside it draw the column edges at 3, 15, 35, 40, 45, 50, 55, 60, 65
// and 70.
void Caselle7(float m, float y1, float y2)
{
    for (const auto& c : Caselle)
        PrintBox(m + c[0], y1, m + c[1], y2);
}

// Begins a new page on every call, so the caller must end the previous page before calling it
// again.
void Testata(float m, const QString& ragioneSociale, const QString& codiceFiscale)
{
    IniziaPagina();
    PrintInSx(m, 2, ragioneSociale, Arial, 9, Grassetto);
    PrintInCen(m + 37.5f, 2, u"LISTA CAUSALI PRESENZE"_s, Arial, 12, Grassetto);
    PrintInSx(m, 3, u"Cod. Fisc "_s + codiceFiscale, Arial, 9, Grassetto);

    Caselle7(m, 4, 6);
    // Each heading sits half a unit inside its column's left edge. Headings with a second text
    // also print it on row 5.
    const struct {
        float x;
        const char16_t* riga4;
        const char16_t* riga5;
    } intestazioni[] = {{0.3f, u"Cod.", nullptr},     {3.3f, u"Codice", u"Esterno"}, {15.5f, u"Descrizione", nullptr},
                        {35.5f, u"VM", u"ore"},       {40.5f, u"VM", u"gg"},         {45.5f, u"Car", u"gg"},
                        {50.5f, u"Operaz.", nullptr}, {55.5f, u"Blocco", nullptr},   {60.5f, u"No", u"Stampa"},
                        {65.5f, u"Tipo", nullptr},    {70.5f, u"Evento", nullptr}};
    for (const auto& i : intestazioni) {
        PrintInSx(m + i.x, 4, QString::fromUtf16(i.riga4), Arial, 9, Grassetto);
        if (i.riga5)
            PrintInSx(m + i.x, 5, QString::fromUtf16(i.riga5), Arial, 9, Grassetto);
    }
}

// A number column where Null counts as 0.
double Numero(const Valore& v) { return v.presente() ? v.toDouble() : 0.0; }

// Blocco shows an "X" only when it is non-zero, and Evento shows its value only when it is
// non-zero. Through Numero, Null counts as 0 for both, so their cells stay empty.
void RigaCausale(float m, float y, const Recordset& rs)
{
    const auto testo = [&rs](const char16_t* campo) {
        return ValoreNonNullo(rs[QString::fromUtf16(campo)]).toString();
    };
    Caselle7(m, y, y + 1);
    PrintInDx(m + 2.7f, y, testo(u"Codi"), Courier, 9, Grassetto);
    PrintInSx(m + 3.5f, y, testo(u"CodExt"), Courier, 9, Grassetto);
    PrintInSx(m + 15.5f, y, testo(u"Caus"), Courier, 9, Grassetto);
    PrintInDx(m + 39.5f, y, testo(u"Vmor"), Courier, 9, Grassetto);
    PrintInDx(m + 44.5f, y, testo(u"Vmgg"), Courier, 9, Grassetto);
    PrintInCen(m + 47.5f, y, testo(u"CaGG").trimmed(), Courier, 9, Grassetto);
    PrintInCen(m + 52.5f, y, testo(u"Ope"), Courier, 9, Grassetto);
    PrintInCen(m + 57.5f, y, Numero(rs[u"Blocco"_s]) != 0 ? u"X"_s : QString(), Courier, 9, Grassetto);
    PrintInCen(m + 62.5f, y, testo(u"Stampa"), Courier, 9, Grassetto);
    PrintInCen(m + 67.5f, y, testo(u"Tipo"), Courier, 9, Grassetto);
    PrintInDx(m + 74.5f, y, Numero(rs[u"Evento"_s]) != 0 ? testo(u"Evento") : QString(), Courier, 9, Grassetto);
}

Esito ScriviLista(short codErogante)
{
    LavoroStampa& lavoro = LavoroCorrente();
    lavoro.Orientamento = 1;
    // The code is bound as a parameter. No row means no page and no error, and CodErogCorrente is
    // set only for an employer that is found.
    auto erogante = GetADOrs(u"SELECT * FROM AnaErog WHERE Codice = ?"_s, cnErog, nullptr, {codErogante});
    if (!erogante)
        return erogante.esito();
    if (erogante->vuoto())
        return {};
    CodErogCorrente = codErogante;
    lavoro.MargineSx = 2;
    const float m = lavoro.MargineSx;
    const QString ragioneSociale = ValoreNonNullo((*erogante)[u"Rags"_s]).toString();
    const QString codiceFiscale = ValoreNonNullo((*erogante)[u"PiCf"_s]).toString();

    auto causali = GetADOrs(u"SELECT * FROM TabCauPre ORDER BY Codi"_s, cnARC04);
    if (!causali)
        return causali.esito();
    // An empty table still gives the page with its headings.
    Testata(m, ragioneSociale, codiceFiscale);
    int y = PrimaRiga;
    for (causali->primo(); !causali->fine(); causali->prossimo()) {
        // The check runs before the row is written, so a page is ended only when another reason
        // follows. Exactly 55 reasons give one page with no empty trailing page.
        if (y > UltimaRiga) {
            FinePagina();
            Testata(m, ragioneSociale, codiceFiscale);
            y = PrimaRiga;
        }
        RigaCausale(m, static_cast<float>(y), *causali);
        ++y;
    }
    // Ends the last page, or the only page when the table was empty.
    FinePagina();
    return {};
}

} // namespace

void StampaListaCausali(short codErogante)
{
    LavoroCorrente().Titolo = u"Lista causali"_s;
    // The hourglass lasts only while the pages are written, and it is gone before the error box or
    // the preview.
    const Esito esito = [&] {
        const Clessidra clessidra;
        return ScriviLista(codErogante);
    }();
    if (!esito) {
        LavoroCorrente().ChiudiFileStampa();
        MostraErrore(0, esito.errore());
        return;
    }
    if (const std::optional<DocumentoStampa> documento = ApriAnteprima())
        MostraAnteprima(*documento);
}

void MenuStampaListaCausali(short codErogante)
{
    // With the archive closed, the box has already named it and no job is started.
    if (!Archivio04Aperto(codErogante, u"le causali non possono essere lette"_s))
        return;
    if (InizializzaStampa(-1))
        StampaListaCausali(codErogante);
}
