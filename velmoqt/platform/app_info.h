#pragma once

#include <QString>

// Version and clock texts of this build. Any thread.

// The application version, set as the Qt application version at start-up: "242.8.9".
QString GetAppVersion();
// The product version shown in the About window: "2024.1.4".
QString GetDisplayVersion();
// The compiler's build date and time, such as "Aug  9 2024 12:36:11".
QString GetBuildDateTime();
// The local date as "yyyyMMdd" and the local time as "hhmmss" (24-hour).
QString GetCurrentDateString();
QString GetCurrentTimeString();
