#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Lets log statements write Qt texts: ZLOG_INFO << "path:" << path; (UTF-8).
inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return out.write(bytes.constData(), bytes.size());
}

inline std::ostream& operator<<(std::ostream& out, const QByteArray& bytes)
{
    return out.write(bytes.constData(), bytes.size());
}
