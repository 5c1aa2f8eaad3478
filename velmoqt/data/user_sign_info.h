#pragma once

#include <QString>

#include <QtGlobal>

// One colleague's signature with the server's version of it. A value type.
struct UserSignInfo {
    qint64 gid = 0;
    qint64 version = 0;
    QString sign;
};
