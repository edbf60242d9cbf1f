/*
 * Supports the picker tests by creating SQLite files under the program's archive names, each
 * holding one table filled from the given rows. Every connection it opens is kept in aperte_ and
 * closed in TearDown. The free helpers read and choose combo box entries.
 */
#include "FixturePicker.h"

#include <QFile>
#include <QStringList>

using namespace Qt::StringLiterals;

QStringList voci(const QComboBox* lista)
{
    QStringList testi;
    for (int i = 0; i < lista->count(); ++i)
        testi << lista->itemText(i);
    return testi;
}

// setCurrentIndex does not emit activated, which Qt sends only on user interaction, so it is
// emitted here to act like a user's choice.
void scegliVoce(QComboBox* lista, int indice)
{
    lista->setCurrentIndex(indice);
    emit lista->activated(indice);
}

void FixturePicker::SetUp() { AmbienteTest::SetUp(); }

void FixturePicker::TearDown()
{
    // Connections are closed before the base TearDown runs.
    for (Connessione& cn : aperte_)
        cn.chiudi();
    aperte_.clear();
    AmbienteTest::TearDown();
}

void FixturePicker::esegui(const Connessione& cn, const QString& sql, const QVariantList& parametri)
{
    const Esito esito = cn.esegui(sql, parametri);
    ASSERT_TRUE(esito.riuscito()) << sql.toStdString() << ": " << esito.descrizione().toStdString();
}

// Failures in creating or opening the file are reported as nonfatal, so the connection is still
// returned and kept.
Connessione FixturePicker::crea(const QString& file, const QString& tabella)
{
    Errore errore;
    const QString percorsoFile = percorso(file);
    {
        // ApriConnessione wants an existing file.
        QFile f(percorsoFile);
        // Opening for writing creates the file, or empties one left by an earlier run.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Connessione cn = ApriConnessione(percorsoFile, &errore);
    EXPECT_TRUE(cn.aperta()) << errore.descrizione.toStdString();
    aperte_ << cn;
    esegui(cn, tabella);
    return cn;
}

Connessione FixturePicker::erogatori(const QList<QVariantList>& righe)
{
    Connessione cn = crea(u"ArchErog.mdb"_s,
                          u"CREATE TABLE AnaErog (codice SMALLINT, debr VARCHAR(60) COLLATE NOCASE)"_s);
    for (const QVariantList& r : righe)
        esegui(cn, u"INSERT INTO AnaErog (codice, debr) VALUES (?, ?)"_s, r);
    return cn;
}

Connessione FixturePicker::dipendenti(const QList<QVariantList>& righe)
{
    Connessione cn = crea(u"001ARC04.mdb"_s,
                          u"CREATE TABLE AnaDP (CodDipendente INTEGER, Cogd VARCHAR(30) COLLATE NOCASE, "
                          "Nomd VARCHAR(30) COLLATE NOCASE, cofi VARCHAR(16) COLLATE NOCASE, flst BOOLEAN)"_s);
    // The row is taken by value so it can be padded; missing trailing values bind as NULL.
    for (QVariantList r : righe) {
        while (r.size() < 5)
            r << QVariant();
        esegui(cn, u"INSERT INTO AnaDP (CodDipendente, Cogd, Nomd, cofi, flst) VALUES (?, ?, ?, ?, ?)"_s, r);
    }
    return cn;
}
