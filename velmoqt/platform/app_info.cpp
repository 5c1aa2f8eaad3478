/*
 * Returns version texts fixed at compile time and clock texts read at each call; date and time are
 * read separately, so a pair taken across midnight may not match.
 */
#include "platform/app_info.h"

#include <QDateTime>

#include "velmo_build_date.h"

QString GetAppVersion()
{
    return QStringLiteral(VELMO_APP_VERSION);
}

QString GetDisplayVersion()
{
    return QStringLiteral("2024.1.4");
}

QString GetBuildDateTime()
{
    return QStringLiteral(VELMO_BUILD_DATE " " VELMO_BUILD_TIME);
}

QString GetCurrentDateString()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString GetCurrentTimeString()
{
    return QTime::currentTime().toString(QStringLiteral("hhmmss"));
}
