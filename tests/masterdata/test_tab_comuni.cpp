/*
 * Tests the municipality list window KovFrmTabComuniLista. Each test opens it through Init, which
 * runs a modal loop, so the test's actions are queued on a zero-delay timer and run inside that
 * loop. SetUp adds eight rows to the Comuni table in the file at PercorsoComuni, using the
 * fixture's own SQLite connection. The helpers reuse that connection to compute the expected
 * codes, and TearDown closes it. Results are checked on column texts, cell colours, the messages
 * the message fake recorded and the four texts Init writes back.
 */
#include "data/Database.h"
#include "data/GestGriglie.h"
#include "data/TrovaComune.h"
#include "masterdata/KovFrmTabComuniCerca.h"
#include "masterdata/KovFrmTabComuniLista.h"
#include "support/AmbienteProgramma.h"
#include "support/Tastiera.h"
#include "support/Trova.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;
using Servizi::Icona;

// Texts in failure reports as text.
inline void PrintTo(const QString& testo, std::ostream* os) { *os << '"' << testo.toStdString() << '"'; }

namespace {

// What Init hands back.
struct Scelta {
    // Each field starts as "?" so a text Init never wrote can be told apart from an empty one it
    // returned.
    QString Codice = u"?"_s, Comune = u"?"_s, Provincia = u"?"_s, CAP = u"?"_s;
};

// Starts at row 1 because row 0 holds the column headers, so only data rows are listed; a grid
// with just the header row gives an empty list.
QStringList colonna(const QTableWidget* g, int c)
{
    QStringList testi;
    for (int r = 1; r < g->rowCount(); ++r)
        testi << LeggiCella(g, r, c);
    return testi;
}

// Includes column 0, which the tests expect to stay at colour 0 while columns 1 to 7 take the mark
// colour.
QList<Vb::Colore> coloriRiga(const QTableWidget* g, int r)
{
    QList<Vb::Colore> colori;
    for (int c = 0; c < g->columnCount(); ++c)
        colori << ColoreCella(g, r, c);
    return colori;
}

// Buttons are found by object name "cmdPulsanti(n)". A failed ASSERT_TRUE here returns only from
// this helper, so the calling test goes on.
void clicca(QWidget* finestra, int indice)
{
    auto* pulsante = trova<QPushButton>(finestra, u"cmdPulsanti(%1)"_s.arg(indice));
    ASSERT_TRUE(pulsante);
    QTest::mouseClick(pulsante, Qt::LeftButton);
}

// A click on a data row, as the user makes it.
void cliccaRiga(QTableWidget* g, int r, int c = 2)
{
    // Scrolling first brings the item into the viewport; otherwise its visual rect could fall
    // outside the viewport and the click would miss the row. Column 2 by default is the name
    // column.
    g->scrollToItem(g->item(r, c));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(r, c)).center());
}

} // namespace

class ListaComuni : public AmbienteProgramma {
protected:
    void SetUp() override
    {
        AmbienteProgramma::SetUp();
        // Rows that show the alternative names and the characters LIKE would take as wildcards.
        esegui(u"INSERT INTO Comuni (Codice, Comune, Provincia, CAP, Comune1, Comune2) VALUES "
               "('Y001', 'BORGO ALTO', 'ZZ', '99001', 'BORGO DI ROMAVECCHIA', NULL), "
               "('Y002', 'BORGO BASSO', 'ZZ', '99002', NULL, 'NUOVA ROMA'), "
               "('Y003', 'SCONTO 50% PROVA', 'ZZ', '99003', NULL, NULL), "
               "('Y004', 'SCONTO 500 PROVA', 'ZZ', '99004', NULL, NULL), "
               "('Y005', 'A_B', 'ZZ', '99005', NULL, NULL), "
               "('Y006', 'AXB', 'ZZ', '99006', NULL, NULL), "
               "('Y007', 'BARRA \\ PROVA', 'ZZ', '99007', NULL, NULL), "
               "('Y008', 'BARRA X PROVA', 'ZZ', '99008', NULL, NULL)"_s);
    }

    // Opens the named connection on first use and keeps it for later calls. A failed statement
    // adds a nonfatal failure showing the SQL, and the query is still returned.
    QSqlQuery interroga(const QString& sql)
    {
        if (!QSqlDatabase::contains(nome_)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nome_);
            db.setDatabaseName(PercorsoComuni());
            EXPECT_TRUE(db.open());
        }
        QSqlQuery q(QSqlDatabase::database(nome_));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q;
    }
    void esegui(const QString& sql) { interroga(sql); }
    // Gives the first column of every result row as text, in the order the query returns them.
    QStringList codici(const QString& sql)
    {
        QSqlQuery q = interroga(sql);
        QStringList risultato;
        while (q.next())
            risultato << q.value(0).toString();
        return risultato;
    }

    // Closes and removes the named connection so this fixture no longer holds the file open; the
    // missing-database test needs this before it deletes the file.
    void chiudiProva()
    {
        if (QSqlDatabase::contains(nome_)) {
            QSqlDatabase::database(nome_).close();
            QSqlDatabase::removeDatabase(nome_);
        }
    }
    // The fixture's connection is closed before the base class tears down its environment.
    void TearDown() override
    {
        chiudiProva();
        AmbienteProgramma::TearDown();
    }

    // Opens the list through Init and runs `azioni` inside its modal loop; they must end it with a button.
    Scelta apri(const QString& filtro, const std::function<void(KovFrmTabComuniLista&)>& azioni,
                bool conferma = true)
    {
        // The window lives on this stack frame, and Init writes the four texts into `s` through
        // its reference parameters.
        KovFrmTabComuniLista lista;
        Scelta s;
        // A zero-delay timer fires only once Init's modal loop is processing events, so the lambda
        // runs with the window shown. If the actions leave the window open, button 1 ends the loop
        // so the test cannot hang.
        QTimer::singleShot(0, &lista, [&] {
            EXPECT_TRUE(lista.isVisible());
            EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 0);
            azioni(lista);
            if (lista.isVisible()) {
                ADD_FAILURE() << "the list is still open";
                lista.cmdPulsanti_Click(1);
            }
        });
        lista.Init(filtro, s.Codice, s.Comune, s.Provincia, s.CAP, conferma);
        return s;
    }

    // "&Ricerca" with the four boxes typed in; `chiudi` 0 "&Cerca", 1 "C&hiudi", 2 the close box.
    void cerca(KovFrmTabComuniLista& lista, const QStringList& testi, int chiudi = 0)
    {
        // Records whether the dialog was visible when the timer fired, which shows that clicking
        // "&Ricerca" opened it.
        bool aperta = false;
        // The dialog runs its own modal loop inside clicca(&lista, 2), so the typing must be
        // queued before that click.
        QTimer::singleShot(0, &lista, [&] {
            auto* dialogo = lista.findChild<KovFrmTabComuniCerca*>();
            ASSERT_TRUE(dialogo);
            aperta = dialogo->isVisible();
            EXPECT_EQ(dialogo->windowTitle(), u"Ricerca Comune"_s);
            // The box order is code, name, province and CAP. testi.value(i) gives an empty string
            // past the end of the list, so a shorter list leaves the remaining boxes empty.
            const QString nomi[4] = {u"TM(0)"_s, u"TM(1)"_s, u"TM(2)"_s, u"TN(0)"_s};
            for (int i = 0; i < 4; ++i) {
                auto* casella = trova<QLineEdit>(dialogo, nomi[i]);
                // Focus first, so the typed key events reach this box.
                casella->setFocus();
                Digita(casella, testi.value(i));
            }
            if (chiudi == 2)
                dialogo->close();
            else
                clicca(dialogo, chiudi);
            if (dialogo->isVisible()) {
                ADD_FAILURE() << "the search dialog is still open";
                dialogo->done(0);
            }
        });
        // This call blocks until the dialog's loop ends, so the checks below see the list after
        // the search.
        clicca(&lista, 2);
        EXPECT_TRUE(aperta);
        EXPECT_EQ(ConnessioniAperteSu(PercorsoComuni()), 0);
    }

    // Formats the update date as dd/mm/yyyy from the first row of Aggiornamento. It is empty when
    // the table has no rows.
    QString data() { return codici(u"SELECT strftime('%d/%m/%Y', Aggiornamento) FROM Aggiornamento"_s).value(0); }

    QString nome_ = nomeConnessione(u"comuni"_s);
};

// The expected codes come from a case-insensitive substring match on the name and both alternative
// names, ordered by name and then code.
TEST_F(ListaComuni, AFilterListsEveryNameOrAlternativeNameThatContainsItInNameOrder)
{
    const QStringList attesi = codici(
        u"SELECT Codice FROM Comuni WHERE instr(upper(Comune), 'ROMA') OR instr(upper(ifnull(Comune1, '')), 'ROMA') "
        "OR instr(upper(ifnull(Comune2, '')), 'ROMA') ORDER BY Comune, Codice"_s);
    // Guards against a near-empty table that would make the comparison below meaningless.
    ASSERT_GT(attesi.size(), 40);
    EXPECT_TRUE(attesi.contains(u"Y001"_s) && attesi.contains(u"Y002"_s) && attesi.contains(u"H501"_s));
    apri(u"ROMA"_s, [&](KovFrmTabComuniLista& lista) {
        QTableWidget* g = lista.Grid();
        EXPECT_EQ(colonna(g, 1), attesi);
        QStringList nomi = colonna(g, 2);
        EXPECT_TRUE(std::is_sorted(nomi.begin(), nomi.end(),
                                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
        // Adds 1 because grid row 0 is the header row.
        const int roma = static_cast<int>(attesi.indexOf(u"H501"_s)) + 1;
        // Expected cells of the Roma row: column 0 and Aliquota are empty, Alternativa 1 holds
        // "Roma" and Alternativa 2 is empty.
        EXPECT_EQ((QStringList{LeggiCella(g, roma, 0), LeggiCella(g, roma, 2), LeggiCella(g, roma, 3),
                               LeggiCella(g, roma, 4), LeggiCella(g, roma, 5), LeggiCella(g, roma, 6),
                               LeggiCella(g, roma, 7)}),
                  (QStringList{{}, u"ROMA"_s, u"RM"_s, u"00118"_s, {}, u"Roma"_s, {}}));
        // The layout: header row fixed, the headers, alignments and widths of the columns.
        EXPECT_EQ(FixedRows(g), 1);
        QStringList intestazioni;
        for (int c = 0; c < g->columnCount(); ++c)
            intestazioni << LeggiCella(g, 0, c);
        EXPECT_EQ(intestazioni, (QStringList{{}, u"Codice"_s, u"Comune"_s, u"Provincia"_s, u"CAP"_s, u"Aliquota"_s,
                                             u"Alternativa 1"_s, u"Alternativa 2"_s}));
        EXPECT_EQ(g->horizontalHeaderItem(6)->text(), u"Alternativa 1"_s);
        EXPECT_EQ(g->item(roma, 3)->textAlignment(), int(Qt::AlignCenter));
        EXPECT_EQ(g->item(roma, 2)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
        // Widths are given in twips and converted to pixels for this grid.
        EXPECT_EQ(g->columnWidth(2), TwipsInPixel(g, 3000));
        EXPECT_EQ(g->columnWidth(1), TwipsInPixel(g, 800));
        EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(lista.windowTitle(), u"Tabella Comuni - Aggiornata al "_s + data());
        EXPECT_FALSE(lista.windowFlags() & Qt::WindowCloseButtonHint);
        // Button 0 is shown because apri passes conferma as true by default.
        EXPECT_TRUE(trova<QPushButton>(&lista, u"cmdPulsanti(0)"_s)->isVisible());
        clicca(&lista, 1);
    });
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(ListaComuni, FiltersOnTheGeneratedData)
{
    struct Caso {
        QString filtro;
        QStringList attesi;   // codes, in order; empty: every row
    };
    const Caso casi[] = {
        {u"L'AQUILA"_s, {u"A345"_s}},
        {u"l'aquila"_s, {u"A345"_s}},
        {u"50%"_s, {u"Y003"_s}},
        {u"A_B"_s, {u"Y005"_s}},
        {u"\\"_s, {u"Y007"_s}},
        {{}, {}},
    };
    const int tutti = codici(u"SELECT count(*) FROM Comuni"_s).value(0).toInt();
    // The last 8 rows are the ones SetUp inserts.
    ASSERT_EQ(tutti, 7904 + 278 + 8);
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.filtro.toStdString());
        apri(caso.filtro, [&](KovFrmTabComuniLista& lista) {
            if (caso.attesi.isEmpty()) {
                // The extra row is the header row; with no filter every municipality is listed.
                EXPECT_EQ(lista.Grid()->rowCount(), tutti + 1);
                // With no filter, "A_B" sorts before every other name, so it fills the first data
                // row.
                EXPECT_EQ(LeggiCella(lista.Grid(), 1, 2), u"A_B"_s);
            } else {
                EXPECT_EQ(colonna(lista.Grid(), 1), caso.attesi);
            }
            clicca(&lista, 1);
        });
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

// Every case first opens the list filtered on "SAN"; the search then replaces those rows with its
// own result.
TEST_F(ListaComuni, TheSearchDialogCombinesItsBoxes)
{
    struct Caso {
        QString codice, comune, provincia, cap;   // as typed
        QStringList attesi;
    };
    const Caso casi[] = {
        {u"h501"_s, {}, u"rm"_s, {}, {u"H501"_s}},
        {{}, u"roma"_s, u"zz"_s, {}, {u"Y001"_s, u"Y002"_s}},
        {{}, {}, {}, u"00x118"_s, {u"H501"_s}},
        {u"H501"_s, u"ROMA"_s, u"RM"_s, u"00118"_s, {u"H501"_s}},
        {{}, u"50%"_s, {}, {}, {u"Y003"_s}},
        {{}, u"a_b"_s, {}, {}, {u"Y005"_s}},
        {{}, u"L'AQUILA"_s, u"AQ"_s, {}, {u"A345"_s}},
        // The boxes keep to their lengths.
        {u"Y0011"_s, {}, u"ZZZ"_s, u"990011"_s, {u"Y001"_s}},
    };
    for (const Caso& caso : casi) {
        const QStringList caselle{caso.codice, caso.comune, caso.provincia, caso.cap};
        SCOPED_TRACE(caselle.join(u'|').toStdString());
        apri(u"SAN"_s, [&](KovFrmTabComuniLista& lista) {
            cerca(lista, caselle);
            EXPECT_EQ(colonna(lista.Grid(), 1), caso.attesi);
            clicca(&lista, 1);
        });
    }
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(ListaComuni, ConfirmingNeedsAClickedRowAndReturnsItsTexts)
{
    const QString avviso = u"Eseguire una selezione per confermare!"_s;
    const Scelta s = apri(u"ROMA"_s, [&](KovFrmTabComuniLista& lista) {
        QTableWidget* g = lista.Grid();
        // Confirming with no marked row shows the warning and leaves the window open.
        clicca(&lista, 0);
        EXPECT_TRUE(lista.isVisible());
        ASSERT_EQ(Fake::messaggi().testi(), QStringList{avviso});
        EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Icona::Avviso);
        EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, QString());

        // A click marks the row; another paints the first one back to white.
        cliccaRiga(g, 2);
        EXPECT_EQ(lista.RigaMarcata(), 2);
        // Seven entries cover columns 1 to 7; column 0 stays at 0, hence the {0} prefix below.
        const QList<Vb::Colore> blu(7, KovFrmTabComuniLista::ColoreMarcata);
        const QList<Vb::Colore> bianco(7, KovFrmTabComuniLista::ColoreNonMarcata);
        EXPECT_EQ(coloriRiga(g, 2), QList<Vb::Colore>{0} + blu);
        cliccaRiga(g, 4, 0);
        EXPECT_EQ(coloriRiga(g, 2), QList<Vb::Colore>{0} + bianco);
        EXPECT_EQ(coloriRiga(g, 4), QList<Vb::Colore>{0} + blu);
        // A click on the header marks nothing.
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(g->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        EXPECT_EQ(lista.RigaMarcata(), 4);
        EXPECT_EQ(g->currentRow(), 4);
        EXPECT_EQ(coloriRiga(g, 4), QList<Vb::Colore>{0} + blu);

        // "&Tutti" and "&Ricerca" reload the list and take the mark away.
        clicca(&lista, 3);
        EXPECT_EQ(lista.RigaMarcata(), 0);
        // After the reload all eight columns of the old row are back to 0, not painted white.
        EXPECT_EQ(coloriRiga(g, 4), QList<Vb::Colore>(8, 0));
        // The second warning comes from confirming after "&Tutti". The third comes from confirming
        // after a search that reloads the list and drops the mark set by the click on row 1.
        clicca(&lista, 0);
        cliccaRiga(g, 1);
        cerca(lista, QStringList{QString(), u"ROMA"_s, u"RM"_s});
        clicca(&lista, 0);
        EXPECT_EQ(Fake::messaggi().testi(), (QStringList{avviso, avviso, avviso}));
        EXPECT_TRUE(lista.isVisible());

        // The Roma row is looked up again because the search reloaded the grid.
        const int roma = static_cast<int>(colonna(g, 1).indexOf(u"H501"_s)) + 1;
        ASSERT_GT(roma, 0);
        // A click in column 6 marks the whole row just as a click on the name does.
        cliccaRiga(g, roma, 6);
        clicca(&lista, 0);
        EXPECT_FALSE(lista.isVisible());
    });
    // The four returned texts are those of the confirmed row.
    EXPECT_EQ(s.Codice, u"H501"_s);
    EXPECT_EQ(s.Comune, u"ROMA"_s);
    EXPECT_EQ(s.Provincia, u"RM"_s);
    EXPECT_EQ(s.CAP, u"00118"_s);
}

TEST_F(ListaComuni, ClosingReturnsFourEmptyTextsAndNothingElseClosesTheList)
{
    const Scelta s = apri(u"ROMA"_s, [&](KovFrmTabComuniLista& lista) {
        cliccaRiga(lista.Grid(), 1);
        QTest::keyClick(&lista, Qt::Key_Escape);
        lista.close();
        // Neither Escape nor close() ends the list, so it is still shown.
        EXPECT_TRUE(lista.isVisible());
        clicca(&lista, 1);
    });
    // The texts come back empty rather than "?", so closing writes an empty string to each of the
    // four outputs.
    EXPECT_EQ(s.Codice, QString());
    EXPECT_EQ(s.Comune, QString());
    EXPECT_EQ(s.Provincia, QString());
    EXPECT_EQ(s.CAP, QString());
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}

TEST_F(ListaComuni, AllShowsTheFilteredListTheWindowOpenedWith)
{
    // LIKE can compute the expected list here because "BORGO" has no wildcard characters.
    const QStringList attesi = codici(u"SELECT Codice FROM Comuni WHERE Comune LIKE '%BORGO%' OR Comune1 LIKE "
                                      "'%BORGO%' OR Comune2 LIKE '%BORGO%' ORDER BY Comune, Codice"_s);
    apri(u"BORGO"_s, [&](KovFrmTabComuniLista& lista) {
        EXPECT_EQ(colonna(lista.Grid(), 1), attesi);
        cerca(lista, QStringList{u"H501"_s});
        EXPECT_EQ(colonna(lista.Grid(), 1), QStringList{u"H501"_s});
        clicca(&lista, 3);
        // "&Tutti" brings back the list for the filter Init got, not every row.
        EXPECT_EQ(colonna(lista.Grid(), 1), attesi);
        clicca(&lista, 1);
    });
}

TEST_F(ListaComuni, SearchesThatChangeNothing)
{
    // Nothing found, no box filled, the dialog closed by "C&hiudi" or its close box: rows and mark stay.
    struct Caso {
        const char* caso;
        QStringList caselle;
        int chiudi;
        QStringList messaggi;
        QString titolo;
    };
    const Caso casi[] = {
        {"nothing found", {u"Q999"_s}, 0, {u"Comune non trovato!!!"_s}, u"Non Trovato!!!"_s},
        {"empty boxes", {}, 0, {u"Compilare almeno un campo!!!"_s}, u"Errore!!!"_s},
        {"closed by its button", {u"H501"_s}, 1, {}, {}},
        {"closed by its close box", {u"H501"_s}, 2, {}, {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.caso);
        // The message fake is cleared for each case because all cases run in one fixture.
        Fake::messaggi().mostrati.clear();
        const Scelta s = apri(u"BORGO"_s, [&](KovFrmTabComuniLista& lista) {
            // An earlier search in the same run.
            cerca(lista, QStringList{QString(), u"ROMA"_s, u"ZZ"_s});
            const QStringList prima = colonna(lista.Grid(), 1);
            ASSERT_EQ(prima, (QStringList{u"Y001"_s, u"Y002"_s}));
            cliccaRiga(lista.Grid(), 2);
            cerca(lista, caso.caselle, caso.chiudi);
            EXPECT_EQ(Fake::messaggi().testi(), caso.messaggi);
            if (!caso.messaggi.isEmpty()) {
                EXPECT_EQ(Fake::messaggi().mostrati.last().titolo, caso.titolo);
                EXPECT_EQ(Fake::messaggi().mostrati.last().icona, Icona::Critico);
            }
            EXPECT_EQ(colonna(lista.Grid(), 1), prima);
            EXPECT_EQ(lista.RigaMarcata(), 2);
            EXPECT_EQ(ColoreCella(lista.Grid(), 2, 1), KovFrmTabComuniLista::ColoreMarcata);
            clicca(&lista, 0);
        });
        // Row 2 of the Y001/Y002 result is Y002, so the mark set before the failed search is what
        // gets confirmed.
        EXPECT_EQ(s.Codice, u"Y002"_s);
        EXPECT_EQ(s.Comune, u"BORGO BASSO"_s);
    }
}

TEST_F(ListaComuni, AMissingDatabaseLeavesTheListEmptyAndOpen)
{
    // The fixture's connection is closed first so that removing the file below can succeed.
    chiudiProva();
    ASSERT_TRUE(QFile::remove(PercorsoComuni()));
    const Scelta s = apri(u"ROMA"_s, [&](KovFrmTabComuniLista& lista) {
        const QStringList testi = Fake::messaggi().testi();
        ASSERT_EQ(testi.size(), 2);
        EXPECT_TRUE(testi.at(0).startsWith(u"Error "_s)) << testi.at(0).toStdString();
        EXPECT_TRUE(testi.at(0).contains(u"GetADOcn"_s));
        EXPECT_TRUE(testi.at(1).startsWith(u"Errore: "_s)) << testi.at(1).toStdString();
        EXPECT_EQ(lista.windowTitle(), u"Tabella Comuni"_s);
        // Only the header row remains when the database cannot be opened.
        EXPECT_EQ(lista.Grid()->rowCount(), 1);
        clicca(&lista, 0);
        EXPECT_EQ(Fake::messaggi().ultimo(), u"Eseguire una selezione per confermare!"_s);
        clicca(&lista, 1);
    });
    EXPECT_EQ(s.Codice, QString());
}

TEST_F(ListaComuni, WithoutConfermaOnlyCloseEndsTheList)
{
    apri(
        u"ROMA"_s,
        [&](KovFrmTabComuniLista& lista) {
            // With conferma false the confirm button is hidden, so button 1 is the only way out.
            EXPECT_FALSE(trova<QPushButton>(&lista, u"cmdPulsanti(0)"_s)->isVisible());
            clicca(&lista, 1);
        },
        false);
}

TEST_F(ListaComuni, WithoutADateTheCaptionStaysAsItWas)
{
    // Removing the update-date row makes data() empty, so the caption must keep its base text.
    esegui(u"DELETE FROM Aggiornamento"_s);
    apri(u"ROMA"_s, [&](KovFrmTabComuniLista& lista) {
        EXPECT_EQ(lista.windowTitle(), u"Tabella Comuni"_s);
        EXPECT_GT(lista.Grid()->rowCount(), 40);
        clicca(&lista, 1);
    });
    EXPECT_TRUE(Fake::messaggi().mostrati.isEmpty());
}
