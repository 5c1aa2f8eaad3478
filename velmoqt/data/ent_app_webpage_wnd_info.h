#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A pop-up web window that an enterprise-app notice announces. The application models own the
// record; the info service fills the fields below. A value type.
struct EntAppWebpageWndInfo {
    QString appId;
    QString reqId;
    QString url;
    QString noticeId;
    int64_t duration = 0;
    int32_t position = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Filled by the notice road of the workspace model only.
    int32_t mode = 0;
    QString tip;
    QString title;
};

using EntAppWebpageWndInfoList = std::vector<EntAppWebpageWndInfo>;
