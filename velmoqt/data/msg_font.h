#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// The font of the chat window's input. A value type; each thread works on its own copy.
struct CMsgFont {
    QString family = QStringLiteral("微软雅黑");
    int32_t pointSize = 9;
    int32_t weight = 50; // QFont::Normal
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};
