/*
 * Checks COleDateTime, which holds a moment as a count of days from 1899-12-30 with the time of
 * day as the fraction. Conversion is tested from values to parts and back, followed by the invalid
 * and null states, formatting and ordering. Before day zero the whole part counts backwards while
 * the fraction still counts forwards from midnight, so a smaller number is not always an earlier
 * time.
 */
#include "Platform/Win/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Expected parts for one value. Weekdays run from Sunday as 1 to Saturday as 7, and the day of the
// year starts at 1.
struct DateCase {
    double value;
    int year, month, day, hour, minute, second;
    int dayOfWeek, dayOfYear;
};

TEST(OleDate, ValuesGiveTheClassLibrarysDates)
{
    // For -1.25 the whole part -1 gives 1899-12-29 and the fraction 0.25 gives 06:00. Rounding
    // decides the cases near midnight: 0.999994 of a day is 86399.48 seconds and stays 23:59:59,
    // while 0.999995 is 86399.57 and becomes the next midnight, which moves the date, weekday and
    // day of the year as well.
    const DateCase cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0, 7, 364},
        {1.0, 1899, 12, 31, 0, 0, 0, 1, 365},
        {-1.25, 1899, 12, 29, 6, 0, 0, 6, 363},
        {-0.5, 1899, 12, 30, 12, 0, 0, 7, 364},
        {2.5, 1900, 1, 1, 12, 0, 0, 2, 1},
        {60.0, 1900, 2, 28, 0, 0, 0, 4, 59},   // 1900 was no leap year
        {36526.0, 2000, 1, 1, 0, 0, 0, 7, 1},
        {36585.75, 2000, 2, 29, 18, 0, 0, 3, 60},
        {45292.0 + 0.999994, 2024, 1, 1, 23, 59, 59, 2, 1},
        {45292.0 + 0.999995, 2024, 1, 2, 0, 0, 0, 3, 2},   // to the nearest second
        // Before 1899-12-30 a time just before midnight rounds forward too.
        {-1.999994, 1899, 12, 29, 23, 59, 59, 6, 363},
        {-1.999995, 1899, 12, 30, 0, 0, 0, 7, 364},
        {-0.999995, 1899, 12, 31, 0, 0, 0, 1, 365},
        {-657434.999995, 100, 1, 2, 0, 0, 0, 7, 2},
        {-657434.0, 100, 1, 1, 0, 0, 0, 6, 1},
        {2958465.5, 9999, 12, 31, 12, 0, 0, 6, 365},
    };
    for (const auto& c : cases) {
        const COleDateTime d(c.value);
        EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(d.GetYear(), c.year) << c.value;
        EXPECT_EQ(d.GetMonth(), c.month) << c.value;
        EXPECT_EQ(d.GetDay(), c.day) << c.value;
        EXPECT_EQ(d.GetHour(), c.hour) << c.value;
        EXPECT_EQ(d.GetMinute(), c.minute) << c.value;
        EXPECT_EQ(d.GetSecond(), c.second) << c.value;
        EXPECT_EQ(d.GetDayOfWeek(), c.dayOfWeek) << c.value;
        EXPECT_EQ(d.GetDayOfYear(), c.dayOfYear) << c.value;
    }
}

TEST(OleDate, PartsGiveValuesThatReadBack)
{
    struct Case {
        int year, month, day, hour, minute, second;
        double value;
    } const cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {1800, 1, 1, 18, 0, 0, -36522.75},
        {2000, 2, 29, 18, 0, 0, 36585.75},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
    };
    for (const auto& c : cases) {
        COleDateTime d(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
        // For 1800-01-01 18:00 the day number is -36522 and the time is subtracted, not added,
        // which gives -36522.75.
        EXPECT_DOUBLE_EQ(d.m_dt, c.value) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(COleDateTime(d.m_dt).GetDay(), c.day);
        EXPECT_EQ(COleDateTime(d.m_dt).GetHour(), c.hour);
    }
    COleDateTime t;
    // A result of 0 means success. 18:30 is 18.5 / 24 = 0.7708333 of a day, with day zero as the
    // date.
    EXPECT_EQ(t.SetTime(18, 30, 0), 0);
    EXPECT_DOUBLE_EQ(t.m_dt, 0.770833333333333333);
    EXPECT_EQ(t.SetDate(2024, 3, 1), 0);
    // SetDate replaces the whole value, so the 18:30 set before is gone and the time reads as
    // midnight.
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-03-01 00:00:00");
}

TEST(OleDate, PartsThatMakeNoDateAreInvalidAndReadAsMinusOne)
{
    // Each row breaks a single limit: years run from 100 to 9999, 1900 and 2023 have no 29
    // February, and hour 24, minute 60 and second 60 are refused rather than carried over.
    struct Case {
        int year, month, day, hour, minute, second;
    } const cases[] = {
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0},
        {2024, 0, 1, 0, 0, 0},  {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        COleDateTime d;
        EXPECT_EQ(d.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), 1) << c.year << "-" << c.month;
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(d.GetYear(), -1);
        EXPECT_EQ(d.GetDayOfWeek(), -1);
        EXPECT_EQ(d.Format("%Y"), "Invalid DateTime");
    }
    EXPECT_EQ(COleDateTime(2024, 2, 29, 0, 0, 0).GetStatus(), COleDateTime::valid);
}

TEST(OleDate, ValuesOutsideTheRangeReadAsErrors)
{
    // The first and last days are -657434 and 2958465. The value 2958465.999995 still lies in the
    // last day but rounds up to the year 10000. A NaN compares false with both limits, so a check
    // that only rejects "below" or "above" would let it through.
    for (double value : {-657435.0, 2958466.0, 2958465.999995, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
        const COleDateTime d(value);
        EXPECT_EQ(d.GetYear(), -1) << value;
        EXPECT_EQ(d.GetSecond(), -1) << value;
        EXPECT_EQ(d.Format("%Y"), "Invalid DateTime") << value;
    }
}

TEST(OleDate, NullFormatsEmpty)
{
    COleDateTime d(45000.0);
    // 45000.0 is a good date by itself, so the status alone decides here: null formats as an empty
    // text, unlike the message for an invalid date.
    d.SetStatus(COleDateTime::null);
    EXPECT_EQ(d.Format("%Y-%m-%d"), "");
    EXPECT_EQ(d.GetMonth(), -1);
}

TEST(OleDate, FormatPatterns)
{
    const COleDateTime morning(2024, 3, 5, 7, 4, 9);    // a Tuesday
    const COleDateTime noon(2007, 11, 30, 12, 0, 0);    // a Friday
    const COleDateTime midnight(1999, 1, 1, 0, 30, 0);  // a Friday
    // A # after the percent sign drops leading zeros, so day 065 becomes 65. On the 12-hour clock
    // both noon and 00:30 show hour 12. An unknown code such as %q and a lone % at the end come
    // out unchanged.
    struct Case {
        const COleDateTime& date;
        const char* pattern;
        const char* text;
    } const cases[] = {
        {morning, "%Y-%m-%d %a %H:%M", "2024-03-05 Tue 07:04"},
        {morning, "%y/%m/%d", "24/03/05"},
        {morning, "%d/%m/%y %I:%M:%S %p", "05/03/24 07:04:09 AM"},
        {morning, "%#d.%#m.%Y %#H:%M", "5.3.2024 7:04"},
        {morning, "%A %B %b %j %#j", "Tuesday March Mar 065 65"},
        {morning, "%Y%m%d", "20240305"},
        {morning, "%H%M%S", "070409"},
        {noon, "%I:%M %p", "12:00 PM"},
        {noon, "%A, %d %B", "Friday, 30 November"},
        {midnight, "%I:%M %p", "12:30 AM"},
        {midnight, "100%% %q %", "100% %q %"},
        {morning, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.date.Format(c.pattern), c.text) << c.pattern;
}

TEST(OleDate, ValuesCompareInTimeOrder)
{
    // Comparing the raw numbers would turn the first row round, since -1.75 is less than -1.25
    // although 18:00 comes after 06:00.
    struct Case {
        double earlier, later;
    } const cases[] = {
        {-1.25, -1.75},     // 1899-12-29 06:00 before 18:00 of the same day
        {-2.75, -1.25},     // 1899-12-28 18:00 before 1899-12-29 06:00
        {-0.25, -0.75},     // 1899-12-30 06:00 before 18:00
        {-1.75, 0.0},
        {0.0, 0.25},
        {36526.25, 36526.75},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(COleDateTime(c.earlier) < COleDateTime(c.later)) << c.earlier << " < " << c.later;
        // The reversed comparison catches an operator that answers true for both orders.
        EXPECT_FALSE(COleDateTime(c.later) < COleDateTime(c.earlier)) << c.later << " < " << c.earlier;
    }
}

TEST(OleDate, CurrentTimeIsValid)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
    EXPECT_GE(now.GetYear(), 2024);
}

} // namespace
