#include "time_text.h"

#include <QCoreApplication>
#include <QDateTime>

#include <ctime>

namespace ClientUtils {

namespace {

std::tm LocalTime(qint64 msecs)
{
    const std::time_t seconds = static_cast<std::time_t>(msecs / 1000);
    std::tm broken{};
    localtime_r(&seconds, &broken);
    return broken;
}

// 10 and more as they are; anything else with a "0" in front.
QString Padded(qint64 value)
{
    return value >= 10 ? QString::number(value) : QLatin1Char('0') + QString::number(value);
}

QString HourMinute(const std::tm& t)
{
    return QString::number(t.tm_hour) + QLatin1Char(':') + Padded(t.tm_min);
}

QString Yesterday()
{
    return QCoreApplication::translate("QObject", "Yesterday");
}

bool IsDayBefore(const std::tm& value, const std::tm& now)
{
    return value.tm_mday == now.tm_mday - 1;
}

QString MonthDay(const std::tm& t, QChar separator)
{
    return QString::number(t.tm_mon + 1) + separator + QString::number(t.tm_mday);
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

QString FormatMsgTime(qint64 msecs, qint64 nowMsecs)
{
    const std::tm value = LocalTime(msecs);
    const std::tm now = LocalTime(nowMsecs);
    const QString time = HourMinute(value);
    if (value.tm_year < now.tm_year) {
        return QString::number(value.tm_year + 1900) + QLatin1Char('-') + MonthDay(value, QLatin1Char('-')) +
               QLatin1Char(' ') + time;
    }
    if (value.tm_mon < now.tm_mon) {
        return MonthDay(value, QLatin1Char('-')) + QLatin1Char(' ') + time;
    }
    if (value.tm_mday < now.tm_mday) {
        if (IsDayBefore(value, now)) {
            return Yesterday() + QLatin1Char(' ') + time;
        }
        return MonthDay(value, QLatin1Char('-')) + QLatin1Char(' ') + time;
    }
    return time;
}

QString FormatRecentSessTime(qint64 msecs)
{
    return FormatRecentSessTime(msecs, GetCurrentMSecsSinceEpoch());
}

QString FormatRecentSessTime(qint64 msecs, qint64 nowMsecs)
{
    const std::tm value = LocalTime(msecs);
    const std::tm now = LocalTime(nowMsecs);
    if (value.tm_year < now.tm_year) {
        return QString::number(value.tm_year - 100) + QLatin1Char('/') + MonthDay(value, QLatin1Char('/'));
    }
    if (value.tm_mon < now.tm_mon) {
        return MonthDay(value, QLatin1Char('/'));
    }
    if (value.tm_mday < now.tm_mday) {
        return IsDayBefore(value, now) ? Yesterday() : MonthDay(value, QLatin1Char('/'));
    }
    return HourMinute(value);
}

QString FormatDateTimeMinutes(qint64 msecs)
{
    const std::tm value = LocalTime(msecs);
    return MonthDay(value, QLatin1Char('-')) + QLatin1Char(' ') + Padded(value.tm_hour) + QLatin1Char(':') +
           Padded(value.tm_min);
}

QString FormatFullDateTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString FormatRemainingTime(qint64 seconds)
{
    if (seconds >= 360000) {
        return QStringLiteral("99:59:59");
    }
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    const qint64 rest = seconds - (seconds / 60) * 60;
    return QStringLiteral("%1:%2:%3").arg(Padded(hours), Padded(minutes), Padded(rest));
}

QString FormatFileSize(qint64 bytes)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
    float value = static_cast<float>(bytes);
    int unit = 0;
    qint64 quotient = bytes;
    for (int step = 0; step < 3; ++step) {
        quotient /= 1024;
        if (quotient == 0) {
            break;
        }
        unit = step + 1;
        value *= 1.0f / 1024.0f;
    }
    return QStringLiteral("%1%2").arg(QString::number(value, 'f', 2), QLatin1String(kUnits[unit]));
}

} // namespace ClientUtils
