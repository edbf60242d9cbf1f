#pragma once

// A value as the system's variables and recordset fields hold it: Empty (never assigned), Null (a database
// Null) or a value (number, date, text, Boolean). The empty text is a value, not Null.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class Valore {
public:
    enum class Stato { Empty, Null, Valore };

    Valore() = default;                       // Empty
    Valore(const QVariant& v);                // invalid: Empty; null (e.g. a database Null): Null
    Valore(const QString& testo) : stato_(Stato::Valore), v_(testo) {}
    Valore(const char16_t* testo) : Valore(QString::fromUtf16(testo)) {}
    Valore(int n) : stato_(Stato::Valore), v_(n) {}
    Valore(qint64 n) : stato_(Stato::Valore), v_(n) {}
    Valore(double n) : stato_(Stato::Valore), v_(n) {}
    Valore(bool b) : stato_(Stato::Valore), v_(b) {}
    Valore(const QDate& d) : stato_(Stato::Valore), v_(d) {}
    Valore(const QDateTime& d) : stato_(Stato::Valore), v_(d) {}

    static Valore null();

    Stato stato() const { return stato_; }
    bool isEmpty() const { return stato_ == Stato::Empty; }
    bool isNull() const { return stato_ == Stato::Null; }
    // Neither Empty nor Null.
    bool presente() const { return stato_ == Stato::Valore; }
    const QVariant& variant() const { return v_; }

    bool isNumero() const;   // integer, floating or Boolean content
    bool isTesto() const;
    bool isData() const;

    // Conversions as the system makes them. Empty and Null give "" and 0.
    QString toString() const;     // numbers with the decimal comma, dates "dd/MM/yyyy"
    double toDouble() const;      // texts read the Italian way; a text that is no number gives 0
    qint64 toLongLong() const;    // rounded half to even
    int toInt() const;
    bool toBool() const;          // true when not 0 (stored booleans are -1 and 0)
    QDate toDate() const;
    QDateTime toDateTime() const;

    // Same state and equal content (numbers compare by value).
    bool operator==(const Valore& altro) const;

private:
    Stato stato_ = Stato::Empty;
    QVariant v_;
};
