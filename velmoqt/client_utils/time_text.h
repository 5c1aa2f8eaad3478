#pragma once

// Display texts of times, durations and sizes, in local time. Any thread; "Yesterday" is
// translated in the context "QObject".

#include <QString>
#include <QtGlobal>

namespace ClientUtils {

// Milliseconds since 1970-01-01 00:00 UTC.
qint64 GetCurrentMSecsSinceEpoch();

// "2023-1-5 9:05", "1-5 9:05", "Yesterday 9:05" or "9:05", by how far back the time lies.
QString FormatMsgTime(qint64 msecs);
QString FormatMsgTime(qint64 msecs, qint64 nowMsecs);
// "23/1/5", "1/5", "Yesterday" or "9:05".
QString FormatRecentSessTime(qint64 msecs);
QString FormatRecentSessTime(qint64 msecs, qint64 nowMsecs);

// FormatRecentSessTime for many times against one now, which is converted once.
class RecentSessTimeFormat {
public:
    explicit RecentSessTimeFormat(qint64 nowMsecs);
    [[nodiscard]] QString operator()(qint64 msecs) const;

private:
    int m_year = 0; // local calendar date of now, as std::tm counts
    int m_month = 0;
    int m_day = 0;
};

// "1-5 09:05": no year.
QString FormatDateTimeMinutes(qint64 msecs);
// "yyyy/MM/dd hh:mm:ss".
QString FormatFullDateTime(qint64 msecs);
// "hh:mm:ss", "99:59:59" from 360000 seconds on.
QString FormatRemainingTime(qint64 seconds);
// "1.50KB": two decimals, units up to GB.
QString FormatFileSize(qint64 bytes);

} // namespace ClientUtils
