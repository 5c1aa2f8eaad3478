#pragma once

#include <QString>

#include <cstdio>

// The XXH3 128-bit digest of a file's content as 32 lower-case hexadecimal digits (high half
// first); empty when the file is missing or unreadable. A cache key, not a security digest.
// Any thread.
QString GetFileXxh128Hex(const QString& path);

// fopen for UTF-8 path and mode texts; null when either is null or the open fails.
FILE* Utf8FOpen(const char* pathUtf8, const char* modeUtf8);
