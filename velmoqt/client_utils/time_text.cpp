/*
 * Turns times, durations and sizes into short display texts. The relative formats convert both the
 * time and now to local calendar fields and compare year, month and day in that order, so each
 * test can rely on the larger units not lying in the past. The overloads without a now read the
 * clock and pass it on. Short date and time parts are put together in a fixed buffer, which
 * becomes a string at the end.
 */
#include "time_text.h"

#include <QCoreApplication>
#include <QDateTime>

#include <ctime>

namespace ClientUtils {

namespace {

std::tm LocalTime(qint64 msecs)
{
    const std::time_t seconds = static_cast<std::time_t>(msecs / 1000);
    // localtime_r fills the caller's own struct, so threads do not share a buffer. The fields
    // count years from 1900 and months from 0, which is why the formatters add 1900 and 1.
    std::tm broken{};
    localtime_r(&seconds, &broken);
    return broken;
}

// 10 and more as they are; anything else with a "0" in front.
QString Padded(qint64 value)
{
    return value >= 10 ? QString::number(value) : QLatin1Char('0') + QString::number(value);
}

// A short text built in place and made a string once: a list formats a time for each of its
// rows, and a string for every number and separator costs more than the time conversion.
class ShortText {
public:
    ShortText& Number(int value)
    {
        if (value < 0) {
            Char('-');
        }
        char digits[12];
        int count = 0;
        // Negating as unsigned also works for the smallest int, whose positive value does not fit
        // an int. Its ten digits fit the buffer.
        unsigned magnitude = value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        // Digits come out lowest first and are written in reverse: 305 is stored as 5, 0, 3.
        // Testing at the end lets 0 yield one digit.
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) {
            Char(digits[--count]);
        }
        return *this;
    }

    ShortText& TwoDigits(int value) { return value < 10 ? Char('0').Number(value) : Number(value); }

    ShortText& Char(char c)
    {
        // Characters beyond the 48 the buffer holds are dropped.
        if (m_size < static_cast<int>(sizeof(m_text))) {
            m_text[m_size++] = c;
        }
        return *this;
    }

    [[nodiscard]] QString ToString() const { return QString::fromLatin1(m_text, m_size); }

private:
    char m_text[48];
    int m_size = 0;
};

ShortText& HourMinute(ShortText& text, const std::tm& t)
{
    return text.Number(t.tm_hour).Char(':').TwoDigits(t.tm_min);
}

QString HourMinute(const std::tm& t)
{
    ShortText text;
    return HourMinute(text, t).ToString();
}

QString Yesterday()
{
    return QCoreApplication::translate("QObject", "Yesterday");
}

// Compares the day of the month alone, so both times must already be known to lie in the same
// month.
bool IsDayBefore(const std::tm& value, const std::tm& now)
{
    return value.tm_mday == now.tm_mday - 1;
}

ShortText& MonthDay(ShortText& text, const std::tm& t, char separator)
{
    return text.Number(t.tm_mon + 1).Char(separator).Number(t.tm_mday);
}

QString MonthDay(const std::tm& t, char separator)
{
    ShortText text;
    return MonthDay(text, t, separator).ToString();
}

} // namespace

qint64 GetCurrentMSecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString FormatMsgTime(qint64 msecs)
{
    return FormatMsgTime(msecs, GetCurrentMSecsSinceEpoch());
}

// Whatever does not lie on an earlier date by these tests shows the time alone.
QString FormatMsgTime(qint64 msecs, qint64 nowMsecs)
{
    const std::tm value = LocalTime(msecs);
    const std::tm now = LocalTime(nowMsecs);
    const QString time = HourMinute(value);
    if (value.tm_year < now.tm_year) {
        return QString::number(value.tm_year + 1900) + QLatin1Char('-') + MonthDay(value, '-') + QLatin1Char(' ') +
               time;
    }
    if (value.tm_mon < now.tm_mon) {
        return MonthDay(value, '-') + QLatin1Char(' ') + time;
    }
    if (value.tm_mday < now.tm_mday) {
        if (IsDayBefore(value, now)) {
            return Yesterday() + QLatin1Char(' ') + time;
        }
        return MonthDay(value, '-') + QLatin1Char(' ') + time;
    }
    return time;
}

QString FormatRecentSessTime(qint64 msecs)
{
    return FormatRecentSessTime(msecs, GetCurrentMSecsSinceEpoch());
}

QString FormatRecentSessTime(qint64 msecs, qint64 nowMsecs)
{
    return RecentSessTimeFormat(nowMsecs)(msecs);
}

// Keeps just the date of now, so an object held past midnight goes on measuring against the old
// day.
RecentSessTimeFormat::RecentSessTimeFormat(qint64 nowMsecs)
{
    const std::tm now = LocalTime(nowMsecs);
    m_year = now.tm_year;
    m_month = now.tm_mon;
    m_day = now.tm_mday;
}

QString RecentSessTimeFormat::operator()(qint64 msecs) const
{
    const std::tm value = LocalTime(msecs);
    if (value.tm_year < m_year) {
        ShortText text;
        // tm_year counts from 1900, so 2023 is 123 and minus 100 gives the "23" of "23/1/5".
        return MonthDay(text.Number(value.tm_year - 100).Char('/'), value, '/').ToString();
    }
    if (value.tm_mon < m_month) {
        return MonthDay(value, '/');
    }
    if (value.tm_mday < m_day) {
        return value.tm_mday == m_day - 1 ? Yesterday() : MonthDay(value, '/');
    }
    return HourMinute(value);
}

QString FormatDateTimeMinutes(qint64 msecs)
{
    const std::tm value = LocalTime(msecs);
    return MonthDay(value, '-') + QLatin1Char(' ') + Padded(value.tm_hour) + QLatin1Char(':') + Padded(value.tm_min);
}

QString FormatFullDateTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString FormatRemainingTime(qint64 seconds)
{
    // 360000 seconds are 100 hours, the first value that would need three digits for the hours.
    if (seconds >= 360000) {
        return QStringLiteral("99:59:59");
    }
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    // Takes off the whole minutes: for 3725 seconds, 3725 - 62 * 60 leaves 5, and the text is
    // "01:02:05".
    const qint64 rest = seconds - (seconds / 60) * 60;
    return QStringLiteral("%1:%2:%3").arg(Padded(hours), Padded(minutes), Padded(rest));
}

QString FormatFileSize(qint64 bytes)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    float value = static_cast<float>(bytes);
    int unit = 0;
    qint64 quotient = bytes;
    // The unit follows from whole division, so the rounding of the float cannot change it: 1536
    // divides once and gives "1.50KB", while 1048575 stays in KB and shows as "1024.00KB". After
    // three steps the unit stays GB, however large the number.
    for (int step = 0; step < 3; ++step) {
        quotient /= 1024;
        if (quotient == 0) {
            break;
        }
        unit = step + 1;
        value *= 1.0f / 1024.0f;
    }
    // Bytes are whole: a size under 1 KB has no decimals to show.
    const QString number = unit == 0 ? QString::number(bytes) : QString::number(value, 'f', 2);
    return QStringLiteral("%1%2").arg(number, QLatin1String(kUnits[unit]));
}

} // namespace ClientUtils
