/*
 * Checks the calendar helpers against dates fixed by hand. DataPasqua with false gives Easter
 * Sunday of the year, and with true the Monday after it. IsFestivo answers for fixed holidays,
 * both Easter days, ordinary days and an invalid date.
 */
#include "data/Utilita.h"

#include <gtest/gtest.h>

TEST(DataPasqua, KnownYears)
{
    struct Caso { short anno; QDate pasqua; };
    // The years include 1818 and 2038, whose Easters fall on the earliest and latest possible
    // days, 22 March and 25 April.
    const Caso casi[] = {{2008, QDate(2008, 3, 23)}, {2009, QDate(2009, 4, 12)}, {2010, QDate(2010, 4, 4)},
                         {2011, QDate(2011, 4, 24)}, {2000, QDate(2000, 4, 23)}, {2038, QDate(2038, 4, 25)},
                         {2026, QDate(2026, 4, 5)}, {1818, QDate(1818, 3, 22)}};
    for (const auto& c : casi)
        EXPECT_EQ(DataPasqua(c.anno, false), c.pasqua) << c.anno;
    EXPECT_EQ(DataPasqua(2009, true), QDate(2009, 4, 13));
}

TEST(IsFestivo, FixedAndEasterDays)
{
    struct Caso { QDate data; bool festivo; };
    const Caso casi[] = {
        {QDate(2011, 4, 25), true}, {QDate(2026, 6, 2), true}, {QDate(1999, 6, 2), true},
        {QDate(2009, 4, 13), true}, {QDate(2009, 4, 12), true}, {QDate(2026, 11, 4), false},
        {QDate(2026, 8, 14), false}, {QDate(2026, 8, 15), true}, {QDate(2026, 12, 26), true},
        {QDate(2026, 1, 6), true}, {QDate(2026, 4, 6), true}, {QDate(2026, 4, 7), false}, {QDate(), false},
        // 4 October is a holiday from 2026 on.
        {QDate(2025, 10, 4), false}, {QDate(2026, 10, 4), true}, {QDate(2027, 10, 4), true},
        {QDate(2026, 10, 3), false}, {QDate(2026, 10, 5), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(IsFestivo(c.data), c.festivo) << c.data.toString(Qt::ISODate).toStdString();
}
