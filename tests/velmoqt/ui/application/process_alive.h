#pragma once

// Whether a process still runs: a killed child stays a zombie until reaped, so its state letter
// tells, not its /proc entry alone.

#include <QFile>

inline bool ProcessAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
