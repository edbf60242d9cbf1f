/*
 * Wraps a QVariant in one of three states: the default state left by an invalid variant, Null, or
 * a held value. Every reader checks presente() first and returns an empty or zero result
 * otherwise. Numbers, text and dates convert in the Italian way, with text parsed and booleans
 * treated as in Vb.
 */
#include "platform/Valore.h"

#include "platform/Vb.h"

#include <cmath>

// An invalid variant leaves the default state, which stays distinct from Null: the two never
// compare equal.
Valore::Valore(const QVariant& v)
{
    if (!v.isValid())
        return;
    if (v.isNull()) {
        stato_ = Stato::Null;
        return;
    }
    stato_ = Stato::Valore;
    v_ = v;
}

Valore Valore::null()
{
    Valore v;
    v.stato_ = Stato::Null;
    return v;
}

bool Valore::isNumero() const
{
    if (!presente())
        return false;
    switch (v_.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool Valore::isTesto() const { return presente() && v_.typeId() == QMetaType::QString; }

bool Valore::isData() const
{
    return presente() && (v_.typeId() == QMetaType::QDate || v_.typeId() == QMetaType::QDateTime);
}

QString Valore::toString() const
{
    if (!presente())
        return {};
    switch (v_.typeId()) {
    // Doubles and floats go through Vb::Str, so they are formatted as Vb formats numbers.
    case QMetaType::Bool: return v_.toBool() ? QStringLiteral("Vero") : QStringLiteral("Falso");
    case QMetaType::Double: case QMetaType::Float: return Vb::Str(v_.toDouble());
    case QMetaType::QDate: return v_.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v_.toDateTime();
        // A date-time at exactly 00:00:00 prints as a plain date, the same as a QDate.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: return v_.toString();
    }
}

double Valore::toDouble() const
{
    if (!presente())
        return 0.0;
    // Text is read as an Italian number, and text that does not parse counts as 0.
    if (isTesto()) {
        bool ok = false;
        const double d = Vb::NumeroItaliano(v_.toString(), &ok);
        return ok ? d : 0.0;
    }
    // True is -1, so toLongLong gives -1 and toBool gives true.
    if (v_.typeId() == QMetaType::Bool)
        return v_.toBool() ? -1.0 : 0.0;
    return v_.toDouble();
}

qint64 Valore::toLongLong() const
{
    if (!presente())
        return 0;
    switch (v_.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Long:
        return v_.toLongLong();
    default: {
        // nearbyint follows the current rounding mode, which by default rounds 2.5 to 2 and 3.5 to
        // 4. NaN, infinities and values beyond ±9.2e18 give 0, so the cast is always to a value
        // qint64 can hold.
        const double d = std::nearbyint(toDouble());
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return 0;
        return static_cast<qint64>(d);
    }
    }
}

int Valore::toInt() const { return static_cast<int>(toLongLong()); }

bool Valore::toBool() const
{
    if (!presente())
        return false;
    if (v_.typeId() == QMetaType::Bool)
        return v_.toBool();
    if (isTesto()) {
        const QString t = v_.toString().trimmed();
        if (t.compare(QStringLiteral("vero"), Qt::CaseInsensitive) == 0
            || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return toDouble() != 0.0;
}

QDate Valore::toDate() const { return toDateTime().date(); }

QDateTime Valore::toDateTime() const
{
    if (!presente())
        return {};
    switch (v_.typeId()) {
    case QMetaType::QDate: return v_.toDate().startOfDay();
    case QMetaType::QDateTime: return v_.toDateTime();
    case QMetaType::QString: {
        const QString t = v_.toString().trimmed();
        // The first format that parses wins, and text that matches none gives an invalid
        // date-time.
        for (const auto* formato : {u"yyyy-MM-dd HH:mm:ss", u"yyyy-MM-ddTHH:mm:ss", u"yyyy-MM-dd",
                                    u"dd/MM/yyyy HH:mm:ss", u"dd/MM/yyyy", u"d/M/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromUtf16(formato));
            if (dt.isValid())
                return dt;
        }
        return {};
    }
    default: return {};
    }
}

bool Valore::operator==(const Valore& altro) const
{
    if (stato_ != altro.stato_)
        return false;
    if (!presente())
        return true;
    // Int 1 equals Double 1.0, and a QDate equals a QDateTime at midnight of that day.
    if (isNumero() && altro.isNumero())
        return toDouble() == altro.toDouble();
    if (isData() && altro.isData())
        return toDateTime() == altro.toDateTime();
    return v_ == altro.v_;
}
