#pragma once

// A statement prepared once on a connection's own SQLite handle, for the bulk paths (the month's rows, the
// imports, the totals, the export's reads): values are bound as UTF-8 texts, integers and doubles and rows are
// read as bytes, with no QVariant per value and no UTF-16 on the way. It runs on the same handle as every other
// statement of the connection, so it takes part in its transactions (Transazione), under the same busy timeout
// and journal mode; the connection finalises it when it closes.
//
// Parameters count from 1 and columns from 0, as SQLite counts them. A value stays bound until it is bound
// again, so a statement run for many rows binds only what changes. Binding never fails on its own: a wrong
// position is reported by the run that follows.

#include "data/Database.h"
#include "platform/Esito.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

class IstruzioneSqlite {
public:
    // The storage class of a column of the current row (SQLite's codes).
    enum class Tipo { Intero = 1, Reale = 2, Testo = 3, Blob = 4, Nullo = 5 };

    IstruzioneSqlite() = default;
    ~IstruzioneSqlite();
    IstruzioneSqlite(IstruzioneSqlite&& altra) noexcept;
    IstruzioneSqlite& operator=(IstruzioneSqlite&& altra) noexcept;
    IstruzioneSqlite(const IstruzioneSqlite&) = delete;
    IstruzioneSqlite& operator=(const IstruzioneSqlite&) = delete;

    // Prepares one SQL statement on the open connection, in place of any statement held before.
    Esito prepara(const Connessione& cn, const QString& sql);
    // Prepared, and its connection still open.
    bool pronta() const;

    // --- Binding ---
    void legaNullo(int posizione);
    void legaIntero(int posizione, qint64 valore);
    void legaReale(int posizione, double valore);
    // A null text binds Null; the empty text stays an empty text.
    void legaTesto(int posizione, const QString& testo);
    // A text already in UTF-8; a null view binds Null, an empty one the empty text. The bytes are copied.
    void legaUtf8(int posizione, QByteArrayView utf8);
    // The same without a copy, for texts prepared once for many rows: the bytes must stay as they are until the
    // parameter is bound again or the statement goes.
    void legaUtf8Statico(int posizione, QByteArrayView utf8);
    // The house's forms: True -1 and False 0; dates "yyyy-MM-dd" and times "yyyy-MM-dd HH:mm:ss" (an invalid one
    // binds Null).
    void legaBooleano(int posizione, bool valore);
    void legaData(int posizione, const QDate& data);
    void legaDataOra(int posizione, const QDateTime& dataOra);
    // A value of the general data layer, bound as Connessione::esegui binds it (for the few parameters of a
    // statement that the bulk values do not cross).
    void lega(int posizione, const QVariant& valore);
    // Every parameter back to Null.
    void azzeraParametri();

    // Runs a statement that returns no rows to its end and makes it ready for the next run; righe receives the
    // rows it changed.
    Esito esegui(qint64* righe = nullptr);
    // Runs a query: riga is called at each row (read it with the column functions below) and returns false to
    // stop early. The statement is ready for the next run afterwards.
    Esito leggi(const std::function<bool()>& riga);

    // --- Columns of the current row (inside leggi) ---
    int colonne() const;
    Tipo tipo(int colonna) const;
    bool nullo(int colonna) const { return tipo(colonna) == Tipo::Nullo; }
    qint64 intero(int colonna) const;
    double reale(int colonna) const;
    // The bytes of a text (UTF-8) or of a blob, valid until the next row; a Null gives a null view. The second
    // form takes the column's type as tipo() gave it, for loops that read it first.
    QByteArrayView byte(int colonna) const;
    QByteArrayView byte(int colonna, Tipo tipo) const;
    // The type of the column and, for a text or a blob, its bytes in one step: the loop over many cells.
    Tipo tipoEByte(int colonna, QByteArrayView& byte) const;
    // The text of the column; a Null gives the null text.
    QString testo(int colonna) const;
    // The value as a recordset of the data layer holds it (numbers as numbers, a blob as bytes, a Null as the
    // null text), for the rare cell that is not a text.
    QVariant valore(int colonna) const;

    // The SQL text as prepared.
    QString sql() const { return sql_; }

    // A transaction is open on the connection: false once an error made SQLite roll it back by itself, after
    // which every statement would commit on its own.
    static bool inTransazione(const Connessione& cn);

private:
    Esito errore() const;
    // Binds a UTF-8 copy of a parameter's text that `riempi` writes, kept until the parameter is bound again;
    // `nullo` binds Null.
    template <typename Riempi>
    void legaCopia(int posizione, bool nullo, Riempi riempi);

    std::shared_ptr<sqlite3_stmt*> st_;   // shared with the connection, which finalises it when it closes
    QString sql_;
    std::vector<std::string> testi_;   // one per parameter, sized once: SQLite reads them in place
    int erroreLegame_ = 0;   // the first binding that failed since the last run
};
