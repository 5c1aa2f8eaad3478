#pragma once

#include <QString>

// File helpers of the browser component. Any thread.
class QzTools final {
public:
    QzTools() = delete;

    // The whole file decoded as UTF-8; empty when it is missing or cannot be read.
    static QString readAllFileContents(const QString& filename);
};
