#include "platform/app_info.h"

#include <QDateTime>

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
    return QStringLiteral("%1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__));
}

QString GetCurrentDateString()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString GetCurrentTimeString()
{
    return QTime::currentTime().toString(QStringLiteral("hhmmss"));
}
