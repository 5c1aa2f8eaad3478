#pragma once

#include <QString>

#include <string>

// The core library speaks UTF-8 std::string; the client QString. Both stop at the first NUL.
// Any thread.
QString StdStringToQString(const std::string& text);
std::string QStringToStdString(const QString& text);
