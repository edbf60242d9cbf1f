/*
 * Builds the on-disk data and the simulated user gestures that the selection-list tests use. The
 * free helpers read a QListWidget's rows and selected indices, and send synthetic mouse clicks and
 * key presses to it. SetUp creates the "Dati" folder under the temporary root. erogatori and
 * archivio create databases from the catalogue templates, empty their tables and insert rows one
 * at a time through esegui, which opens and closes its own connection for each statement. The
 * connection that erogatori returns is kept in aperte_ so TearDown closes it before the base
 * environment's TearDown runs.
 */
#include "FixtureSelezione.h"

#include "schema/Catalogo.h"
#include "schema/GeneratoreModelli.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

// Walks the items in row order, so a test can compare the whole list with one QStringList.
QStringList righe(const QListWidget* lista)
{
    QStringList testi;
    for (int i = 0; i < lista->count(); ++i)
        testi << lista->item(i)->text();
    return testi;
}

// Indices come out in row order, not in the order the rows were selected.
QList<int> selezionate(const QListWidget* lista)
{
    QList<int> indici;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->isSelected())
            indici << i;
    return indici;
}

void clic(QListWidget* lista, int riga, Qt::KeyboardModifiers tasti)
{
    QListWidgetItem* voce = lista->item(riga);
    // A fatal assertion in a void helper returns from the helper only: no event is sent and the
    // calling test goes on.
    ASSERT_NE(voce, nullptr);
    // Scrolling first brings the item's rectangle into the viewport, so its centre lands on the
    // item; the global point gives the event both positions.
    lista->scrollToItem(voce);
    const QPointF punto = lista->visualItemRect(voce).center();
    const QPointF globale = lista->viewport()->mapToGlobal(punto);
    // The press carries LeftButton as the held button and the release carries none. Both carry the
    // modifiers, so Ctrl and Shift reach the list's selection handling.
    QMouseEvent premi(QEvent::MouseButtonPress, punto, globale, Qt::LeftButton, Qt::LeftButton, tasti);
    QApplication::sendEvent(lista->viewport(), &premi);
    QMouseEvent rilascia(QEvent::MouseButtonRelease, punto, globale, Qt::LeftButton, Qt::NoButton, tasti);
    QApplication::sendEvent(lista->viewport(), &rilascia);
}

void tasto(QListWidget* lista, int chiave, Qt::KeyboardModifiers tasti)
{
    QKeyEvent premi(QEvent::KeyPress, chiave, tasti);
    // The key goes to the list itself, not to its viewport as the mouse events do.
    QApplication::sendEvent(lista, &premi);
}

void FixtureSelezione::SetUp()
{
    AmbienteTest::SetUp();
    // The default data folder must exist before erogatori or archivio write a file into it.
    QDir(radice()).mkpath(u"Dati"_s);
}

void FixtureSelezione::TearDown()
{
    // Connections handed out by erogatori are closed before the base TearDown.
    for (Connessione& cn : aperte_)
        cn.chiudi();
    aperte_.clear();
    AmbienteTest::TearDown();
}

// Maps a folder name under the temporary root; the default gives the data folder.
QString FixtureSelezione::dati(const QString& nome) const { return percorso(nome); }

void FixtureSelezione::esegui(const QString& file, const QString& sql, const QVariantList& parametri)
{
    // Each statement gets its own connection, closed before the result is checked, so no file
    // stays open between calls.
    Connessione cn = ApriConnessione(file);
    ASSERT_TRUE(cn.aperta()) << file.toStdString();
    const Esito esito = cn.esegui(sql, parametri);
    cn.chiudi();
    // On failure the message carries the SQL and the database's description, and only esegui
    // returns.
    ASSERT_TRUE(esito.riuscito()) << sql.toStdString() << ": " << esito.descrizione().toStdString();
}

Connessione FixtureSelezione::erogatori(const QList<QVariantList>& righe)
{
    const QString file = QDir(dati()).filePath(u"ArchErog.mdb"_s);
    // EXPECT rather than ASSERT lets the method go on to fill and return a connection even when
    // creation failed.
    const Esito creato = GeneratoreModelli::CreaDatabase(*Catalogo::TrovaDatabase(u"ArchErog.mdb"_s), file);
    EXPECT_TRUE(creato.riuscito()) << creato.descrizione().toStdString();
    // Template rows are removed so the table holds exactly the given rows, each bound as {Codice,
    // Debr}.
    esegui(file, u"DELETE FROM AnaErog"_s);
    for (const QVariantList& r : righe)
        esegui(file, u"INSERT INTO AnaErog (Codice, Debr) VALUES (?, ?)"_s, r);
    // A fresh connection for the control, remembered for TearDown.
    Connessione cn = ApriConnessione(file);
    aperte_ << cn;
    return cn;
}

void FixtureSelezione::archivio(int codErog, const QList<Lavoratore>& lavoratori, const QString& cartella)
{
    // An empty folder means the data folder; mkpath also makes any other folder that is asked for.
    const QString dir = cartella.isEmpty() ? dati() : cartella;
    QDir().mkpath(dir);
    // The employer code is zero-padded to three digits: codErog 5 gives "005ARC04.mdb".
    const QString file = QDir(dir).filePath(u"%1ARC04.mdb"_s.arg(codErog, 3, 10, QChar(u'0')));
    const Esito creato = GeneratoreModelli::CreaDatabase(*Catalogo::TrovaDatabase(Catalogo::ModelloArchivio(4)), file);
    ASSERT_TRUE(creato.riuscito()) << creato.descrizione().toStdString();
    esegui(file, u"DELETE FROM AnaDP"_s);
    for (const Lavoratore& l : lavoratori)
        esegui(file, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, Flst) VALUES (?, ?, ?, ?)"_s,
               {l.codice, l.cogd, l.nomd, l.flst ? -1 : 0});
}

void FixtureSelezione::stato(int codErog, const QVariant& f1, const QVariant& f5, const QVariant& f9, bool riga)
{
    // The same three-digit name as archivio, so the archive must already exist.
    const QString file = QDir(dati()).filePath(u"%1ARC04.mdb"_s.arg(codErog, 3, 10, QChar(u'0')));
    // After the call the state table holds only the row given here, or none when riga is false.
    esegui(file, u"DELETE FROM ControlloStato"_s);
    if (riga)
        esegui(file, u"INSERT INTO ControlloStato (F1, F5, F9) VALUES (?, ?, ?)"_s, {f1, f5, f9});
}
