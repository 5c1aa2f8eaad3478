/*
 * Checks the texts made from times, durations and file sizes. The relative formats take the time
 * to show and the current time as arguments, so their cases use fixed dates and do not depend on
 * the clock. RecentSessTimeFormat binds one current time for many values and must agree with
 * FormatRecentSessTime.
 */
#include "time_text.h"

#include <QDateTime>

#include "test_helpers.h"

#include <gtest/gtest.h>

using namespace ClientUtils;

namespace {

// Local time of the test's fixed time zone (TZ is set for the test program).
qint64 At(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch();
}

// One pair of times with both texts expected for it, the longer message form and the short one for
// recent sessions.
struct RelativeCase {
    const char* name;
    qint64 value;
    qint64 now;
    const char* msgTime;
    const char* recentTime;
};

TEST(TimeText, MessageAndRecentSessionTimes)
{
    const qint64 midMarch = At(2024, 3, 15, 10, 0);
    // The year appears only when it is earlier than the current one, so January 2025 seen from
    // March 2024 shows none. "Yesterday" needs the same month and year: 29 February seen on 1
    // March gets its date. The short form prints the year minus 2000 without padding, so 2005
    // gives 5 and 1999 gives -1.
    const std::vector<RelativeCase> cases = {
        {"yesterday 23:59", At(2024, 3, 14, 23, 59), midMarch, "Yesterday 23:59", "Yesterday"},
        {"earlier this month", At(2024, 3, 10, 9, 5), midMarch, "3-10 9:05", "3/10"},
        {"today", At(2024, 3, 15, 9, 5), midMarch, "9:05", "9:05"},
        {"later today (clock skew)", At(2024, 3, 15, 18, 30), midMarch, "18:30", "18:30"},
        {"last day of the previous month", At(2024, 2, 29, 22, 5), At(2024, 3, 1, 8, 0), "2-29 22:05", "2/29"},
        {"31 December seen on 1 January", At(2023, 12, 31, 23, 59), At(2024, 1, 1, 0, 10), "2023-12-31 23:59",
         "23/12/31"},
        {"later year, earlier month", At(2025, 1, 5, 9, 5), midMarch, "1-5 9:05", "1/5"},
        {"year 2005", At(2005, 1, 5, 14, 30), midMarch, "2005-1-5 14:30", "5/1/5"},
        {"midnight", At(2024, 3, 15, 0, 0), midMarch, "0:00", "0:00"},
        {"last century", At(1999, 12, 31, 23, 59), midMarch, "1999-12-31 23:59", "-1/12/31"},
        {"two weeks ago", At(2024, 3, 1, 10, 0), midMarch, "3-1 10:00", "3/1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMsgTime(c.value, c.now), QString::fromUtf8(c.msgTime)) << c.name;
        EXPECT_EQ(FormatRecentSessTime(c.value, c.now), QString::fromUtf8(c.recentTime)) << c.name;
    }
}

// A list formats all its rows against one now: each time as FormatRecentSessTime would.
TEST(TimeText, OneNowForManyRecentSessionTimes)
{
    const qint64 now = At(2024, 3, 15, 10, 0);
    const ClientUtils::RecentSessTimeFormat format(now);
    // The odd step shifts the time of day from one value to the next. The range crosses two
    // changes of year and ends up to an hour after now.
    for (qint64 value = At(2022, 12, 30, 7, 0); value <= now + 3600000; value += 7 * 3600000 + 1234) {
        ASSERT_EQ(format(value), FormatRecentSessTime(value, now)) << value;
    }
    EXPECT_EQ(format(At(2024, 3, 14, 8, 0)), QStringLiteral("Yesterday"));
    EXPECT_EQ(format(At(2024, 3, 15, 9, 5)), QStringLiteral("9:05"));
}

TEST(TimeText, FixedForms)
{
    // Here the hour is padded to two digits, unlike the 9:05 of FormatMsgTime; month and day are
    // not.
    EXPECT_EQ(FormatDateTimeMinutes(At(2024, 1, 5, 9, 5)), QStringLiteral("1-5 09:05"));
    EXPECT_EQ(FormatDateTimeMinutes(At(2024, 12, 25, 23, 45)), QStringLiteral("12-25 23:45"));
    EXPECT_EQ(FormatFullDateTime(At(2024, 1, 5, 9, 5, 7)), QStringLiteral("2024/01/05 09:05:07"));
    // Only whole seconds count in the calendar texts.
    EXPECT_EQ(FormatMsgTime(At(2024, 3, 15, 9, 5) + 999, At(2024, 3, 15, 10, 0)), QStringLiteral("9:05"));
}

TEST(TimeText, CurrentTimeIsNow)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = GetCurrentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now - before, 60000);
}

TEST(TimeText, RemainingTime)
{
    // Hours have two digits, so the text stops at 99 * 3600 + 59 * 60 + 59 = 359999 seconds, and
    // larger values show the same.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "00:00:00"},         {7, "00:00:07"},         {3661, "01:01:01"},     {36000, "10:00:00"},
        {359999, "99:59:59"},    {360000, "99:59:59"},    {1000000000, "99:59:59"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(FormatRemainingTime(seconds), QString::fromLatin1(text)) << seconds;
    }
}

TEST(TimeText, FileSize)
{
    // The qint64 casts come before the shifts, since 3 << 30 does not fit in an int.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0B"},
        {660, "660B"}, // whole bytes: no decimals below 1 KB
        {1023, "1023B"},
        {1024, "1.00KB"},
        {1536, "1.50KB"},
        {1048575, "1024.00KB"}, // the unit comes from the integer quotient, the number is rounded
        {1048576, "1.00MB"},
        {qint64(3) << 30, "3.00GB"},
        {qint64(5) << 40, "5120.00GB"}, // no unit above GB
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(FormatFileSize(bytes), QString::fromLatin1(text)) << bytes;
    }
}

} // namespace
