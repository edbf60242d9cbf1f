#pragma once

// What the multi-selection list tests share: a temporary data folder whose employers database and
// archives 04 are made from the table catalogue and filled with a few rows, and the user's gestures on a
// list box.

#include "data/Database.h"
#include "support/AmbienteTest.h"

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <ostream>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(u'|').toStdString() << ']'; }

// A worker row of AnaDP: code, surname, first name, Flst (invalid QVariant for Null).
struct Lavoratore {
    int codice;
    QVariant cogd;
    QVariant nomd;
    bool flst = true;
};

// The rows of a list box, and the indices of its selected rows.
QStringList righe(const QListWidget* lista);
QList<int> selezionate(const QListWidget* lista);
// A mouse click on a row, with the modifiers held (Ctrl toggles, Shift extends).
void clic(QListWidget* lista, int riga, Qt::KeyboardModifiers tasti = Qt::NoModifier);
// A key pressed on a list box.
void tasto(QListWidget* lista, int chiave, Qt::KeyboardModifiers tasti = Qt::NoModifier);

class FixtureSelezione : public AmbienteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The data folder (or another one under the temporary root).
    QString dati(const QString& nome = QStringLiteral("Dati")) const;
    // ArchErog.mdb of the data folder with these employers, each {codice, debr}; open for the test.
    Connessione erogatori(const QList<QVariantList>& righe);
    // The employer's archive 04 in the folder with these workers; the state row F1, F5, F9 all false.
    void archivio(int codErog, const QList<Lavoratore>& lavoratori, const QString& cartella = {});
    // Sets the employer's state row; without a row when riga is false.
    void stato(int codErog, const QVariant& f1, const QVariant& f5, const QVariant& f9, bool riga = true);
    void esegui(const QString& file, const QString& sql, const QVariantList& parametri = {});

private:
    QList<Connessione> aperte_;
};
