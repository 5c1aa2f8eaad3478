/*
 * Converts between UTF-8 and QString, measuring with strlen, so "ab", NUL, "c" gives just "ab" in
 * either direction.
 */
#include "platform/string_conv.h"

#include <QByteArray>

#include <cstring>

QString StdStringToQString(const std::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(std::strlen(text.c_str())));
}

std::string QStringToStdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::strlen(bytes.constData()));
}
