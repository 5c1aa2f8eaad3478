#pragma once

// Office-type documents told by the suffix of their name (after the last ".", any case).
// Any thread.

#include <QFileInfo>

bool IsPowerPointFile(const QFileInfo& file);
bool IsWordFile(const QFileInfo& file);
bool IsExcelFile(const QFileInfo& file);
