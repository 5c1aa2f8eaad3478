#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One line of a user's profile as the profile views show it. The application models own the
// record; the info service sends the lines the user changed. A value type.
struct DisplayUserInfoAttr {
    enum Kind : int32_t { kStandardField = 0, kCustomAttr = 1, kDeptPosition = 3 };

    QString label;
    QString value;
    int32_t kind = kStandardField;
    // The profile field number (standard field), the attribute key, or the department id.
    QString id;
    bool editable = false;
    bool visible = false;
};

using DisplayUserInfoAttrList = std::vector<DisplayUserInfoAttr>;
