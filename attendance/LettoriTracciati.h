#pragma once

// The record readers of the attendance imports: the exchange file (130 bytes), the text-line layout 3 (55 bytes
// a line) and the fixed-record layout 4 with outside codes (323 bytes). Each splits one record into its fields
// and, when a field does not read, names it, so that the user knows what to correct in the file.

#include "attendance/MainGesPre.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A field "reads as a number" when, without its surrounding blanks, it is made of digits only.
std::optional<qint64> NumeroCampo(const QString& campo);

// A day cell a record writes: the day of the month (1 to its last day) and its text.
struct CellaImportata {
    int giorno = 0;
    QString testo;
};

// One record once read.
struct LetturaRecord {
    enum class Stato {
        Letto,     // the fields below hold the record
        Saltato,   // nothing to store and no error (reason code 0)
        Errato,    // `campo` names the first field that does not read
    };
    Stato stato = Stato::Errato;
    QString campo;

    qint32 codDipendente = 0;   // exchange file and layout 3
    qint32 codi = 0;            // exchange file and layout 3
    ChiavePeriodo mese;         // "mm/yyyy"
    QString campoMese;          // the field to name when the month is not the selected one
    QList<CellaImportata> celle;   // exchange file: at most one; layout 4: the days with hours
    double ore = 0.0;              // layout 3: the hours to add to the day `celle[0].giorno`

    QList<int> giorniOltreMese;    // layout 4: days past the month's end that carry hours, each an error

    QString dipendenteEsterno;  // layout 4: the worker's outside code as a number without leading zeros
    QString causaleEsterna;     // layout 4: the reason's outside code, trimmed
};

// The common ground: the record as cp1252 text (one character a byte) and its fields by position from 1.
class LettoreRecord {
public:
    explicit LettoreRecord(const QByteArray& record);

    qsizetype lunghezza() const { return testo_.size(); }
    // The field as it stands; the part past the end of a short record is empty.
    QString campo(int posizione, int larghezza) const { return testo_.mid(posizione - 1, larghezza); }

protected:
    QString testo_;
};

// The attendance exchange file: 1-8 date yyyymmdd, 9-13 employer, 14-18 worker, 19-25 reason character,
// 26-27 reason code, 28-32 whole hours, 33-34 hundredths.
class LettoreRecordLU : public LettoreRecord {
public:
    static constexpr int Lunghezza = 130;
    using LettoreRecord::LettoreRecord;

    QString data() const { return campo(1, 8); }
    QString erogante() const { return campo(9, 5); }

    LetturaRecord leggi() const;
};

// Layout 3, one line: 18-23 worker, 24-25 reason code, 33-34 whole hours, 35-36 hundredths, 37-42 date yymmdd
// (year 20yy).
class LettoreRecordTipo3 : public LettoreRecord {
public:
    static constexpr int Lunghezza = 55;
    using LettoreRecord::LettoreRecord;

    QString data() const { return campo(37, 6); }

    LetturaRecord leggi() const;
};

// Layout 4: 1-6 employer's outside code, 9-15 worker's outside code, 123-128 month yyyymm, 129-135 reason's
// outside code, 136-321 thirty-one day entries of whole hours (4) and hundredths (2).
class LettoreRecordTipo4 : public LettoreRecord {
public:
    static constexpr int Lunghezza = 323;
    using LettoreRecord::LettoreRecord;

    QString erogante() const { return campo(1, 6); }
    QString mese() const { return campo(123, 6); }

    LetturaRecord leggi() const;
};
