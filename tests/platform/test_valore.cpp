/*
 * Checks Valore, which keeps three states apart: empty (no value given), Null (a typed but null
 * value) and present. It also checks its conversions, which read and write numbers with a comma
 * decimal mark and dates as day/month/year or ISO text.
 */
#include "platform/Valore.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Valore, EmptyNullAndValue)
{
    EXPECT_TRUE(Valore().isEmpty());
    EXPECT_TRUE(Valore(QVariant()).isEmpty());
    EXPECT_TRUE(Valore(QVariant(QMetaType::fromType<QString>())).isNull());
    EXPECT_TRUE(Valore::null().isNull());
    EXPECT_TRUE(Valore(QString()).presente());   // the empty text is a value
    EXPECT_TRUE(Valore(0).presente());
    EXPECT_EQ(Valore::null().toString(), QString());
    EXPECT_EQ(Valore::null().toDouble(), 0.0);
}

TEST(Valore, Conversions)
{
    EXPECT_EQ(Valore(u"1.234,5"_s).toDouble(), 1234.5);
    EXPECT_EQ(Valore(u"abc"_s).toDouble(), 0.0);
    EXPECT_EQ(Valore(2.5).toString(), u"2,5"_s);
    EXPECT_EQ(Valore(2.5).toInt(), 2);
    EXPECT_EQ(Valore(-1).toBool(), true);
    EXPECT_EQ(Valore(0).toBool(), false);
    EXPECT_EQ(Valore(u"2026-03-02"_s).toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(Valore(u"02/03/2026"_s).toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(Valore(QDate(2026, 3, 2)).toString(), u"02/03/2026"_s);
    EXPECT_TRUE(Valore(3) == Valore(3.0));
    // Equality compares by value across types, so 3 equals 3.0, but an empty Valore never equals a
    // Null one.
    EXPECT_FALSE(Valore::null() == Valore());
}
