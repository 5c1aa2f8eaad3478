#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One button offered for online documents. The message items own the record; the info service
// fills the first three fields in the interface language. A value type.
struct OnlineDocBtnInfo {
    QString url;
    int32_t openWay = 0;
    QString name;
    // The message items' own text; the service leaves it empty.
    QString extra;
};

using OnlineDocBtnInfoList = std::vector<OnlineDocBtnInfo>;
