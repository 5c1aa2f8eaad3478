#pragma once

#include <QByteArray>
#include <QString>

namespace velmo::native {

// The fields of os-release(5) that the client reports.
struct OsRelease {
    QString id;        // "debian"
    QString versionId; // "12"
    QString prettyName;
};

// Parses the text of an os-release file: KEY=value lines, values optionally quoted.
OsRelease ParseOsRelease(const QByteArray& text);

// /etc/os-release, else /usr/lib/os-release; empty fields when neither can be read.
// Any thread.
OsRelease ReadOsRelease();

// The operating system family as the server knows it: "linux".
QString OsName();

// A compact text of the distribution and its version, such as "debian12"; "linux" when the
// os-release file tells nothing.
QString OsVersionText();
QString OsVersionText(const OsRelease& release);

} // namespace velmo::native
