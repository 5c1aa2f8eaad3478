#pragma once

#include <QString>

// File helpers of the browser component. Any thread.
class QzTools final {
public:
    QzTools() = delete;

    // The whole file decoded as UTF-8; empty when it is missing or cannot be read.
    static QString readAllFileContents(const QString& filename);
    // Removes the folder with everything in it; true when it is gone afterwards.
    static bool removeDir(const QString& dir);
    // Removes one file; true when it is gone afterwards (also when it never was there).
    static bool removeFile(const QString& fullFileName);
};
