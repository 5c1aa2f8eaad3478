#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

// One enterprise application, as the app list of the server describes it. A value type copied
// across threads. The enterprise-app side of the client owns the record; the stores and services
// fill the fields below and leave the local ones (logo path, icon name) to it.
struct EntAppInfo {
    bool isSso = false;
    bool enable = false;
    bool edit = false;
    bool isSysApp = false;
    int32_t sortId = 0;
    int32_t appType = 0;
    QString appName;
    QString logoId;
    QString appId;
    // From the app's parameters ("param": Base64 of a JSON object).
    int32_t clickGoUrl = 0;
    // Seconds a pop-up notice stays; only system apps keep a non-zero value.
    int32_t popDuration = 6;
    QString url;
    int32_t openType = 0;
    int32_t popWidth = 0;
    int32_t popHeight = 0;
    int32_t popPosition = 0;
    // The raw "param" text as the server sent it.
    QString param;
    // The local picture of the app (an empty text when there is none yet).
    QString logoPath;
    QString iconName;
    QString intro;
};

using EntAppInfoList = std::vector<EntAppInfo>;

Q_DECLARE_METATYPE(EntAppInfo)
