#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

// One custom menu entry of the enterprise's configuration (chat message menu, chat toolbar, user
// card menu). A value type copied across threads.
struct CustomMenuInfo {
    QString menuId;
    QString menuName;
    QString logo;
    QString menuType;
    QString menuUrl;
    // A menu that carries a plug-in keeps its menu URL empty.
    QString pluginUrl;
    int32_t openType = 0;
    int32_t popHeight = 0;
    int32_t popWidth = 0;
    int32_t popPosition = 0;
};

using CustomMenuInfoList = std::vector<CustomMenuInfo>;

Q_DECLARE_METATYPE(CustomMenuInfo)
Q_DECLARE_METATYPE(CustomMenuInfoList)
