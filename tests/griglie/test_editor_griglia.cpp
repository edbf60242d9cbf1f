#include "data/EditorGriglia.h"
#include "data/GestGriglie.h"

#include "platform/Vb.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

static std::ostream& operator<<(std::ostream& os, const AperturaCasella& a)
{
    return os << a.casella.famiglia.toStdString() << '(' << a.riga << ',' << a.colonna << ')';
}

namespace {

constexpr Vb::Colore Valido = 0xC0FFC0;
constexpr Vb::Colore NonValido = 0x8080FF;
constexpr Vb::Colore Bloccato = 0xC0C0FF;

// A validator as the grids use it: TM upper-cases letters, ND takes a number and writes it with two
// decimals; Enter leaves the box.
ValidazioneCampi Validatore()
{
    ValidazioneCampi v;
    v.testKey = [](const QString& tipo, int& tasto, QString& testo) {
        if (tasto == 13) {
            tasto = 0;
            return true;
        }
        if (tipo == u"TM"_s && tasto >= 'a' && tasto <= 'z')
            tasto -= 32;
        if (tipo == u"ND"_s && tasto == '-' && !testo.isEmpty() && !testo.contains(u'-')) {
            testo.prepend(u'-');
            tasto = 0;
        }
        return false;
    };
    v.testColor = [](const QString& tipo, QString& testo, const AttributiCampo&) -> Vb::Colore {
        if (testo.trimmed().isEmpty())
            return Vb::ColoreSistemaSfondoFinestra;
        if (tipo == u"ND"_s) {
            bool ok = false;
            const double x = Vb::NumeroItaliano(testo, &ok);
            if (!ok || x >= 1e10)
                return NonValido;
            testo = Vb::Format(x, u"#,##0.00"_s);
        }
        return Valido;
    };
    return v;
}

// The attendance grid: code, name, two totals, 31 days; rows 1 to 30 are workers, row 2 has a reason locked
// to "F". The days after the 30th are hidden.
class EditorGrigliaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        griglia = std::make_unique<QTableWidget>(31, 35);
        griglia->horizontalHeader()->hide();
        griglia->verticalHeader()->hide();
        griglia->verticalHeader()->setMinimumSectionSize(5);
        griglia->verticalHeader()->setDefaultSectionSize(20);
        griglia->horizontalHeader()->setDefaultSectionSize(30);
        griglia->setColumnWidth(34, 0);
        griglia->resize(600, 200);
        griglia->show();
        QApplication::processEvents();
        griglia->resize(600, 200 + griglia->height() - griglia->viewport()->height());
        QApplication::processEvents();
        for (int r = 1; r < 31; ++r)
            ScriviCella(griglia.get(), r, 0, r == 2 ? u"7"_s : u"1"_s);
        ScriviCella(griglia.get(), 1, 4, u"8"_s);
        griglia->setCurrentCell(0, 0);

        RegoleGriglia regole;
        regole.casellaPer = [this](int, int colonna) -> std::optional<CasellaGriglia> {
            CasellaGriglia c;
            if (colonna == 2 || colonna == 3) {
                c.famiglia = u"ND"_s;
                c.attributi.tipo = 2;
                c.lunghezzaMassima = 6;
                c.testoIndietro = TestoDalValidatore::Sempre;
                c.cellaAncheSeRifiutata = true;
                return c;
            }
            if (colonna >= 4 && colonna <= 34 && griglia->columnWidth(colonna) > 0) {
                c.famiglia = u"TM"_s;
                c.lunghezzaMassima = 5;
                c.testoIndietro = TestoDalValidatore::Mai;
                c.puntoInVirgola = true;
                return c;
            }
            return std::nullopt;
        };
        regole.decidi = [this](int riga, int, const CasellaGriglia& casella, Decisione& d) {
            if (casella.famiglia == u"TM"_s && !d.testoCella.isEmpty() && LeggiCella(griglia.get(), riga, 0) == u"7"_s
                && d.testoCella.trimmed() != u"F"_s) {
                d.accettata = false;
                d.coloreCasella = Bloccato;
            }
        };
        regole.modificata = [this](int riga, int colonna) { modificate.append({riga, colonna}); };
        regole.dopoUscita = [this](int riga, int colonna, const CasellaGriglia&) { uscite.append({riga, colonna}); };
        editor = std::make_unique<EditorGriglia>(griglia.get(), regole, Validatore());
        QObject::connect(editor.get(), &EditorGriglia::apri,
                         [this](const AperturaCasella& a) { aperture.append(a); });
    }

    // The click as the grid raises it: the cell becomes current, then the click.
    void clic(int riga, int colonna)
    {
        griglia->setCurrentCell(riga, colonna);
        emit griglia->cellClicked(riga, colonna);
    }

    // Types into the open box the way the view does; true when the box asked to be left.
    bool digita(QString& testo, const QString& tasti)
    {
        for (QChar ch : tasti) {
            int codice = ch.unicode();
            if (editor->tasto(codice, testo))
                return true;
            if (codice != 0)
                testo += QChar(codice);
        }
        return false;
    }

    // Leaves the open box with Enter and, when it lets go, closes it.
    EsitoUscita invio(const QString& testo)
    {
        int codice = 13;
        QString t = testo;
        EXPECT_TRUE(editor->tasto(codice, t));
        const EsitoUscita esito = editor->esci(t);
        if (esito.lascia)
            editor->chiusa();
        return esito;
    }

    struct Cella {
        int riga, colonna;
        bool operator==(const Cella&) const = default;
    };
    Cella corrente() const { return {griglia->currentRow(), griglia->currentColumn()}; }
    Cella ultimaApertura() const
    {
        return aperture.isEmpty() ? Cella{-1, -1} : Cella{aperture.last().riga, aperture.last().colonna};
    }

    std::unique_ptr<QTableWidget> griglia;
    std::unique_ptr<EditorGriglia> editor;
    QList<AperturaCasella> aperture;
    QList<Cella> modificate;
    QList<Cella> uscite;
};

} // namespace

TEST_F(EditorGrigliaTest, UnClicOUnArrivoApronoSoloDoveSiPuoScrivere)
{
    struct Caso {
        const char* nome;
        bool click;
        int riga, colonna;
        QString famiglia;   // empty: no box
    };
    const QList<Caso> casi = {
        {"click on a day", true, 1, 4, u"TM"_s},
        {"click on a total", true, 3, 2, u"ND"_s},
        {"move onto a day", false, 5, 10, u"TM"_s},
        {"move onto a total", false, 5, 3, u"ND"_s},
        {"click on the name", true, 1, 1, QString()},
        {"click on the code", true, 1, 0, QString()},
        {"move onto the name", false, 4, 1, QString()},
        {"click on the header row", true, 0, 6, QString()},
        {"click on a hidden day", true, 1, 34, QString()},
        {"move onto a row out of view", false, 25, 6, QString()},
    };
    for (const Caso& caso : casi) {
        aperture.clear();
        griglia->setCurrentCell(caso.riga == 25 ? 9 : 0, 0);   // the far row stays out of view
        if (caso.riga == 25) {
            griglia->scrollToTop();
            // A move by code that does not scroll: the table scrolls by itself only for the current cell.
            griglia->setAutoScroll(false);
        }
        aperture.clear();
        if (caso.click)
            clic(caso.riga, caso.colonna);
        else
            griglia->setCurrentCell(caso.riga, caso.colonna);
        griglia->setAutoScroll(true);
        if (caso.famiglia.isEmpty()) {
            EXPECT_TRUE(aperture.isEmpty()) << caso.nome << ": " << aperture.value(0);
        } else {
            ASSERT_FALSE(aperture.isEmpty()) << caso.nome;
            EXPECT_EQ(aperture.last().casella.famiglia, caso.famiglia) << caso.nome;
            EXPECT_EQ(ultimaApertura(), (Cella{caso.riga, caso.colonna})) << caso.nome;
        }
        EXPECT_EQ(editor->ultimoTasto(), 0);
        EXPECT_FALSE(editor->apriEditor());
    }
}

TEST_F(EditorGrigliaTest, LaCasellaPrendeIlTestoDellaCella)
{
    clic(1, 4);
    ASSERT_EQ(aperture.size(), 1);
    EXPECT_EQ(aperture[0].testo, u"8"_s);
    EXPECT_EQ(aperture[0].casella.lunghezzaMassima, 5);
}

TEST_F(EditorGrigliaTest, InvioAvanzaEDallUltimoGiornoVaAllaRigaSeguente)
{
    griglia->setColumnWidth(34, 30);   // a 31-day month
    clic(1, 33);
    EXPECT_TRUE(invio(u"8"_s).lascia);
    EXPECT_EQ(corrente(), (Cella{1, 34}));
    EXPECT_EQ(ultimaApertura(), (Cella{1, 34}));
    EXPECT_TRUE(invio(u""_s).lascia);
    // From the last day to "Tot ore" of the next row, then "Tot GG", then day 1.
    EXPECT_EQ(corrente(), (Cella{2, 2}));
    EXPECT_EQ(ultimaApertura(), (Cella{2, 2}));
    EXPECT_EQ(aperture.last().casella.famiglia, u"ND"_s);
    EXPECT_TRUE(invio(u""_s).lascia);
    EXPECT_EQ(ultimaApertura(), (Cella{2, 3}));
    EXPECT_TRUE(invio(u""_s).lascia);
    EXPECT_EQ(ultimaApertura(), (Cella{2, 4}));
    EXPECT_EQ(uscite, (QList<Cella>{{1, 33}, {1, 34}, {2, 2}, {2, 3}}));
}

TEST_F(EditorGrigliaTest, InvioSullUltimaRigaTornaAllaPrimaRigaDati)
{
    griglia->setColumnWidth(34, 30);
    griglia->setCurrentCell(30, 0);
    clic(30, 34);
    EXPECT_TRUE(invio(u""_s).lascia);
    EXPECT_EQ(corrente(), (Cella{1, 2}));
    EXPECT_EQ(ultimaApertura(), (Cella{1, 2}));
}

TEST_F(EditorGrigliaTest, InvioVersoUnGiornoNascostoNonApreNulla)
{
    clic(1, 33);
    aperture.clear();
    EXPECT_TRUE(invio(u""_s).lascia);
    EXPECT_EQ(corrente(), (Cella{1, 34}));
    EXPECT_TRUE(aperture.isEmpty());
    // The next Enter is the grid's own: one row down, where the hidden day opens nothing either.
    editor->invioSullaGriglia();
    EXPECT_EQ(corrente(), (Cella{2, 34}));
    EXPECT_TRUE(aperture.isEmpty());
}

TEST_F(EditorGrigliaTest, InvioSullaGrigliaScendeSenzaPassareLUltimaRiga)
{
    griglia->setCurrentCell(9, 6);
    aperture.clear();
    editor->invioSullaGriglia();
    EXPECT_EQ(corrente(), (Cella{10, 6}));
    EXPECT_EQ(RigaInAlto(griglia.get()), 10);   // was out of view: now the top row
    EXPECT_EQ(ultimaApertura(), (Cella{10, 6}));
    griglia->setCurrentCell(30, 1);
    editor->invioSullaGriglia();
    EXPECT_EQ(corrente(), (Cella{30, 1}));
}

TEST_F(EditorGrigliaTest, IlValoreTornaNellaCellaEDLaMarca)
{
    clic(3, 5);
    QString testo;
    EXPECT_FALSE(digita(testo, u"7.5"_s));
    const EsitoUscita esito = invio(testo);
    EXPECT_TRUE(esito.lascia);
    EXPECT_EQ(esito.colore, Valido);
    EXPECT_EQ(LeggiCella(griglia.get(), 3, 5), u"7,5"_s);
    EXPECT_EQ(ColoreCella(griglia.get(), 3, 5), ColoreModificato);
    EXPECT_EQ(modificate, (QList<Cella>{{3, 5}}));

    // Leaving without a change marks nothing but still runs what follows the exit.
    modificate.clear();
    uscite.clear();
    clic(1, 4);
    const EsitoUscita uguale = editor->esci(u"8"_s);
    EXPECT_TRUE(uguale.lascia);
    editor->chiusa();
    EXPECT_EQ(ColoreCella(griglia.get(), 1, 4), 0u);
    EXPECT_TRUE(modificate.isEmpty());
    EXPECT_EQ(uscite, (QList<Cella>{{1, 4}}));
    EXPECT_EQ(corrente(), (Cella{1, 4}));   // not left with Enter: no move
}

TEST_F(EditorGrigliaTest, IlFiltroDeiTastiCambiaILettereEIlTesto)
{
    clic(1, 6);
    QString testo;
    digita(testo, u"x"_s);
    EXPECT_EQ(testo, u"X"_s);
    EXPECT_EQ(editor->ultimoTasto(), 'x');

    clic(1, 2);
    QString numero = u"12"_s;
    digita(numero, u"-"_s);
    EXPECT_EQ(numero, u"-12"_s);
}

TEST_F(EditorGrigliaTest, UnValoreRifiutatoTieneLaCasellaELaCella)
{
    clic(2, 6);   // the reason of row 2 is locked to F
    QString testo;
    digita(testo, u"8"_s);
    EsitoUscita esito = invio(testo);
    EXPECT_FALSE(esito.lascia);
    EXPECT_EQ(esito.colore, Bloccato);
    EXPECT_TRUE(editor->trattenuta());
    EXPECT_EQ(LeggiCella(griglia.get(), 2, 6), QString());
    EXPECT_EQ(ColoreCella(griglia.get(), 2, 6), 0u);
    EXPECT_TRUE(modificate.isEmpty());

    // Neither a move nor a click takes the grid away from the refused box.
    aperture.clear();
    griglia->setCurrentCell(5, 8);
    EXPECT_EQ(corrente(), (Cella{2, 6}));
    emit griglia->cellClicked(5, 8);
    editor->fuocoGriglia();
    EXPECT_TRUE(aperture.isEmpty());

    // The significant character lets it go and moves on.
    QString f;
    digita(f, u"f"_s);
    esito = invio(f);
    EXPECT_TRUE(esito.lascia);
    EXPECT_FALSE(editor->trattenuta());
    EXPECT_EQ(LeggiCella(griglia.get(), 2, 6), u"F"_s);
    EXPECT_EQ(ColoreCella(griglia.get(), 2, 6), ColoreModificato);
    EXPECT_EQ(corrente(), (Cella{2, 7}));
    EXPECT_EQ(ultimaApertura(), (Cella{2, 7}));

    // Emptying a locked day is accepted.
    EXPECT_TRUE(invio(u""_s).lascia);
}

TEST_F(EditorGrigliaTest, IlValidatoreRifiutaEdIlTotaleVaComunqueNellaCella)
{
    clic(4, 3);
    EsitoUscita esito = invio(u"12345678901"_s);
    EXPECT_FALSE(esito.lascia);
    EXPECT_EQ(esito.colore, NonValido);
    EXPECT_TRUE(editor->trattenuta());
    // This box hands even a refused text to the cell, which a valid value then replaces.
    EXPECT_EQ(LeggiCella(griglia.get(), 4, 3), u"12345678901"_s);

    esito = invio(u"1234,5"_s);
    EXPECT_TRUE(esito.lascia);
    EXPECT_EQ(esito.testo, u"1.234,50"_s);
    EXPECT_EQ(LeggiCella(griglia.get(), 4, 3), u"1.234,50"_s);
    EXPECT_EQ(corrente(), (Cella{4, 4}));
}

TEST_F(EditorGrigliaTest, ScorrereOIlFuocoAllaGrigliaNonRiapronoLaCasella)
{
    clic(1, 6);
    aperture.clear();
    // The grid takes the focus while the box is open (a scroll): the box's exit decides, not the grid.
    editor->fuocoGriglia();
    EXPECT_TRUE(aperture.isEmpty());
    EXPECT_TRUE(editor->esci(u""_s).lascia);
    editor->chiusa();
    editor->fuocoGriglia();
    EXPECT_TRUE(aperture.isEmpty());
    EXPECT_FALSE(editor->aperta().has_value());
}

TEST(EditorGriglia, CasellaTestoVuotoComeSpazioEInvioGiuPerLaColonna)
{
    // A description column walked down with Enter (mode 1), as the monthly auxiliary table does.
    QTableWidget g(5, 4);
    g.resize(300, 400);
    g.show();
    QApplication::processEvents();
    RegoleGriglia regole;
    regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
        if (colonna != 2)
            return std::nullopt;
        CasellaGriglia c;
        c.famiglia = u"TM"_s;
        c.vuotoComeSpazio = true;
        c.modo = 1;
        return c;
    };
    EditorGriglia editor(&g, regole, Validatore());
    QList<int> righe;
    QObject::connect(&editor, &EditorGriglia::apri, [&](const AperturaCasella& a) { righe << a.riga; });
    g.setCurrentCell(4, 2);
    ScriviCella(&g, 4, 2, u"ORE"_s);
    emit g.cellClicked(4, 2);
    int invio = 13;
    QString testo;
    EXPECT_TRUE(editor.tasto(invio, testo));
    EXPECT_TRUE(editor.esci(testo).lascia);
    editor.chiusa();
    EXPECT_EQ(LeggiCella(&g, 4, 2), u" "_s);
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(g.currentColumn(), 2);
    EXPECT_EQ(righe.last(), 1);
}

TEST(EditorGriglia, UnControlloSuOgniValoreRifiutaAncheSenzaModifica)
{
    // The monthly auxiliary table: values 2 to 4 take a date or a month written 00/mm/yyyy and cannot be
    // left empty, even when the cell was empty already; value 5 may stay empty.
    QTableWidget g(6, 4);
    g.resize(300, 400);
    g.show();
    QApplication::processEvents();
    RegoleGriglia regole;
    regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
        if (colonna != 3)
            return std::nullopt;
        CasellaGriglia c;
        c.famiglia = u"DT"_s;
        c.vuotoComeSpazio = true;
        return c;
    };
    regole.verifica = [](int riga, int, const CasellaGriglia&, Decisione& d) {
        if (riga <= 4 && (d.testoCella.isEmpty() || d.testoCella == u"00/00/2024"_s))
            d.accettata = false;
    };
    EditorGriglia editor(&g, regole, Validatore());
    struct Caso {
        int riga;
        QString testo;
        bool lascia;
        QString cella;
    };
    const QList<Caso> casi = {
        {2, u""_s, false, u""_s},
        {2, u"00/00/2024"_s, false, u""_s},
        {3, u"00/05/2024"_s, true, u"00/05/2024"_s},
        {5, u""_s, true, u""_s},   // unchanged: nothing written
    };
    for (const Caso& caso : casi) {
        g.setCurrentCell(caso.riga, 3);
        emit g.cellClicked(caso.riga, 3);
        ASSERT_TRUE(editor.aperta().has_value()) << caso.riga;
        const EsitoUscita esito = editor.esci(caso.testo);
        EXPECT_EQ(esito.lascia, caso.lascia) << caso.riga << ' ' << caso.testo.toStdString();
        EXPECT_EQ(editor.trattenuta(), !caso.lascia);
        if (!caso.lascia) {
            EXPECT_EQ(esito.colore, NonValido);
            EXPECT_TRUE(editor.esci(u"01/05/2024"_s).lascia);   // a real date lets it go
        }
        editor.chiusa();
        EXPECT_FALSE(editor.trattenuta());
        if (caso.lascia) {
            EXPECT_EQ(LeggiCella(&g, caso.riga, 3), caso.cella);
        }
    }
    EXPECT_EQ(ColoreCella(&g, 5, 3), 0u);
}

TEST(EditorGriglia, UnControlloPuoRiscrivereIlTestoPrimaDelConfrontoConLaCella)
{
    // The reason-code table's optional numbers: the validator turns an empty box into "0", which the window
    // shows as an empty cell; leaving an empty cell empty changes nothing.
    QTableWidget g(4, 6);
    g.resize(300, 300);
    g.show();
    QApplication::processEvents();
    RegoleGriglia regole;
    regole.casellaPer = [](int, int colonna) -> std::optional<CasellaGriglia> {
        CasellaGriglia c;
        c.famiglia = u"TN"_s;
        c.testoIndietro = TestoDalValidatore::Sempre;
        return colonna == 4 ? std::optional<CasellaGriglia>(c) : std::nullopt;
    };
    regole.verifica = [](int, int, const CasellaGriglia&, Decisione& d) {
        if (d.testoCella == u"0"_s)
            d.testoCella.clear();
    };
    QList<int> modificate;
    regole.modificata = [&](int riga, int) { modificate << riga; };
    ValidazioneCampi v = Validatore();
    v.testColor = [](const QString&, QString& testo, const AttributiCampo&) -> Vb::Colore {
        if (testo.isEmpty())
            testo = u"0"_s;
        return Valido;
    };
    EditorGriglia editor(&g, regole, v);

    g.setCurrentCell(1, 4);
    emit g.cellClicked(1, 4);
    EsitoUscita esito = editor.esci(u""_s);
    EXPECT_TRUE(esito.lascia);
    EXPECT_EQ(esito.testo, u""_s);   // the box shows the empty text
    editor.chiusa();
    EXPECT_EQ(ColoreCella(&g, 1, 4), 0u);
    EXPECT_TRUE(modificate.isEmpty());

    ScriviCella(&g, 2, 4, u"15"_s);
    g.setCurrentCell(2, 4);
    emit g.cellClicked(2, 4);
    esito = editor.esci(u"0"_s);
    EXPECT_TRUE(esito.lascia);
    editor.chiusa();
    EXPECT_EQ(LeggiCella(&g, 2, 4), u""_s);
    EXPECT_EQ(ColoreCella(&g, 2, 4), ColoreModificato);
    EXPECT_EQ(modificate, QList<int>{2});
}
